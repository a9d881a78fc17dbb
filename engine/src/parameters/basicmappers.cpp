/*
 * Turns control values into edits of a kernel program and reads them back from it. Apply writes a
 * module word or a connection, and GetValue decodes or searches the program again, giving kNoValue
 * when nothing matches. The router keeps lists of sources and destinations and takes the first
 * pairing that exists in the program as its current route. The lists must be filled before use,
 * since an empty one leaves no usable route. Selector changes remove the old route and add a new
 * one, while amount changes edit it in place.
 */
#include "basicmappers.h"

#include "engine/src/kernel/kernelprogram.h"
#include "parametertable.h"

using halcyonx::HalcyonKernelProgram;

// ---------------------------------------------------------------------------
// MapperConnection

int MapperConnection::Find(const HalcyonKernelProgram& kp, int program) const {
    return kp.FindConnection(program, sourceSlot, sourceOutput, kind, destSlot, destInput);
}

std::int16_t MapperConnection::Amount(const HalcyonKernelProgram& kp, int program) const {
    return kp.GetConnectionAmount(program, sourceSlot, sourceOutput, kind, destSlot, destInput);
}

int MapperConnection::SetAmount(HalcyonKernelProgram& kp, int program, std::int16_t amount) const {
    return kp.SetConnectionAmount(program, sourceSlot, sourceOutput, kind, destSlot, destInput, amount);
}

int MapperConnection::Add(HalcyonKernelProgram& kp, int program, std::int16_t amount, std::uint16_t shape) const {
    return kp.AddConnection(program, sourceSlot, sourceOutput, kind, destSlot, destInput, amount, shape);
}

int MapperConnection::Remove(HalcyonKernelProgram& kp, int program) const {
    return kp.RemoveConnection(program, sourceSlot, sourceOutput, kind, destSlot, destInput);
}

// A parameter number past the end of the slot's array gives false, just like a missing array, and
// leaves word untouched. The cast makes the stored bits signed: 0xFFFF becomes -1.
bool ReadModuleWord(const HalcyonKernelProgram& kp, int program, int slot, int parameter, std::int16_t& word) {
    int count = 0;
    const std::uint16_t* words = kp.GetModuleParameters(program, slot, &count);
    if (words == nullptr || parameter < 0 || parameter >= count)
        return false;
    word = static_cast<std::int16_t>(words[parameter]);
    return true;
}

// ---------------------------------------------------------------------------
// ParameterMapperNormal

ParameterMapperNormal::ParameterMapperNormal(std::string key, std::string name, HalcyonKernelProgram* kernelProgram,
                                             int program, int slot, int parameter)
    : ParameterMapper(std::move(key), std::move(name)),
      mKernelProgram(kernelProgram),
      mSlot(slot),
      mParameter(parameter),
      mProgram(program) {
    SetFlag(0);
}

void ParameterMapperNormal::Apply(int id, float value) {
    mKernelProgram->SetModuleParameter(mProgram, mSlot, mParameter, value, 0.0f, id);
}

float ParameterMapperNormal::GetValue(int /*id*/) {
    std::int16_t word = 0;
    if (!ReadModuleWord(*mKernelProgram, mProgram, mSlot, mParameter, word))
        return kNoValue;
    return FromFixed(word);
}

// ---------------------------------------------------------------------------
// ParameterMapperDiscrete

ParameterMapperDiscrete::ParameterMapperDiscrete(std::string key, std::string name,
                                                 HalcyonKernelProgram* kernelProgram, int program, int slot,
                                                 int parameter, int stepCount, int textOffset)
    : ParameterMapper(std::move(key), std::move(name)),
      mKernelProgram(kernelProgram),
      mSlot(slot),
      mParameter(parameter),
      mProgram(program),
      mStepCount(stepCount < 1 ? 1 : stepCount),
      mRawValues(static_cast<std::size_t>(mStepCount)),
      mTextOffset(textOffset) {
    for (int i = 0; i < mStepCount; ++i)
        mRawValues[static_cast<std::size_t>(i)] = i;
}

// A raw value has to fit a signed 16-bit word: Apply narrows it, while GetValue compares the full
// int with the word read back.
void ParameterMapperDiscrete::SetRawValue(int choice, int raw) {
    if (choice >= 0 && choice < mStepCount)
        mRawValues[static_cast<std::size_t>(choice)] = raw;
}

void ParameterMapperDiscrete::Apply(int id, float value) {
    const int i = ChoiceOf(value);
    mKernelProgram->SetModuleParameterRaw(mProgram, mSlot, mParameter, static_cast<std::int16_t>(RawValue(i)), -1,
                                          id);
}

float ParameterMapperDiscrete::GetValue(int /*id*/) {
    std::int16_t word = 0;
    if (!ReadModuleWord(*mKernelProgram, mProgram, mSlot, mParameter, word))
        return kNoValue;
    // Searches by raw word, so two choices with the same raw value read back as the lower one.
    // With 5 choices, a match at i = 2 gives 2 / 4 = 0.5; a single choice returns 0 to avoid
    // dividing by zero.
    for (int i = 0; i < mStepCount; ++i)
        if (RawValue(i) == word)
            return mStepCount == 1 ? 0.0f : static_cast<float>(i) / static_cast<float>(mStepCount - 1);
    return kNoValue;
}

std::string ParameterMapperDiscrete::ValueToText(int /*id*/, float value) const {
    // The text follows the raw value, not the choice number. A two-step parameter ignores
    // mTextOffset; otherwise raw 2 with offset 1 shows as "3".
    const int raw = RawValue(ChoiceOf(value));
    if (mStepCount == 2)
        return raw != 0 ? "On" : "Off";
    return std::to_string(raw + mTextOffset);
}

// ---------------------------------------------------------------------------
// ParameterMapperRouter

ParameterMapperRouter::ParameterMapperRouter(std::string key, std::string name, HalcyonParameters* table,
                                             HalcyonKernelProgram* kernelProgram, int program, int sourceSelectorId,
                                             int destinationSelectorId, int amountId, int kind)
    : ParameterMapper(std::move(key), std::move(name)),
      mTable(table),
      mKernelProgram(kernelProgram),
      mKind(kind),
      mProgram(program),
      mSourceSelectorId(sourceSelectorId),
      mDestinationSelectorId(destinationSelectorId),
      mAmountId(amountId) {}

// Entries beyond kMaxEntries are dropped silently. The order of adding is the order of the
// selector's steps, and it also decides which route a search finds first.
void ParameterMapperRouter::AddSource(int slot, int output) {
    if (mSourceCount < kMaxEntries)
        mSources[mSourceCount++] = Source{slot, output};
}

void ParameterMapperRouter::AddDestination(int slot, int input, std::uint16_t shape) {
    if (mDestinationCount < kMaxEntries)
        mDestinations[mDestinationCount++] = Destination{slot, input, shape};
}

float ParameterMapperRouter::StoredValue(int id) const {
    return ParameterMapping::Valid(id) ? mTable->Value(id) : 0.0f;
}

MapperConnection ParameterMapperRouter::RouteConnection(int s, int d) const {
    return MapperConnection{mSources[s].slot, mSources[s].output, mKind, mDestinations[d].slot,
                            mDestinations[d].input};
}

// Guards both the list index and the entry itself: a source or destination added with a negative
// slot or port keeps its selector step but gets no connection.
bool ParameterMapperRouter::RouteUsable(int s, int d) const {
    return s >= 0 && s < mSourceCount && d >= 0 && d < mDestinationCount && mSources[s].slot >= 0 &&
           mSources[s].output >= 0 && mDestinations[d].slot >= 0 && mDestinations[d].input >= 0;
}

// When no route is found, s, d and amount are left as they came, which lets Apply preload them
// with the table's values as a fallback.
bool ParameterMapperRouter::FindActiveRoute(int& s, int& d, float& amount, bool tryGiven) const {
    if (tryGiven && RouteUsable(s, d)) {
        const MapperConnection c = RouteConnection(s, d);
        if (c.Exists(*mKernelProgram, mProgram)) {
            amount = FromFixed(c.Amount(*mKernelProgram, mProgram));
            return true;
        }
    }
    // Sources form the outer loop, so route (0, 3) is found before (1, 0) if both connections
    // exist.
    for (int si = 0; si < mSourceCount; ++si)
        for (int di = 0; di < mDestinationCount; ++di) {
            if (!RouteUsable(si, di))
                continue;
            const MapperConnection c = RouteConnection(si, di);
            if (c.Exists(*mKernelProgram, mProgram)) {
                s = si;
                d = di;
                amount = FromFixed(c.Amount(*mKernelProgram, mProgram));
                return true;
            }
        }
    return false;
}

void ParameterMapperRouter::AddRoute(int s, int d, float amount) {
    if (RouteUsable(s, d))
        RouteConnection(s, d).Add(*mKernelProgram, mProgram, ToFixed(amount), mDestinations[d].shape);
}

void ParameterMapperRouter::RemoveRoute(int s, int d) {
    if (RouteUsable(s, d))
        RouteConnection(s, d).Remove(*mKernelProgram, mProgram);
}

void ParameterMapperRouter::SetRouteAmount(int s, int d, float amount) {
    if (RouteUsable(s, d))
        RouteConnection(s, d).SetAmount(*mKernelProgram, mProgram, ToFixed(amount));
}

// Preloads the stored selections and amount, then lets FindActiveRoute replace them with what the
// program really holds. A selector change can thus remove the existing connection even where it
// differs from the stored selection, and carry its amount over to the new one.
void ParameterMapperRouter::Apply(int id, float value) {
    int s = mSourceSelectorId >= 0 ? Choice(mSourceCount, StoredValue(mSourceSelectorId)) : 0;
    int d = mDestinationSelectorId >= 0 ? Choice(mDestinationCount, StoredValue(mDestinationSelectorId)) : 0;
    float amount = mAmountId >= 0 ? StoredValue(mAmountId) : 1.0f;
    const bool found = FindActiveRoute(s, d, amount, true);

    if (id == mSourceSelectorId && mSourceSelectorId >= 0) {
        // Removing comes first: with the order reversed, choosing the source already in use would
        // end with its route removed. If the new pairing is unusable, nothing is added and this
        // route is gone.
        if (found)
            RemoveRoute(s, d);
        AddRoute(Choice(mSourceCount, value), d, amount);
    } else if (id == mDestinationSelectorId && mDestinationSelectorId >= 0) {
        if (found)
            RemoveRoute(s, d);
        AddRoute(s, Choice(mDestinationCount, value), amount);
    } else if (id == mAmountId && mAmountId >= 0) {
        SetRouteAmount(s, d, value);
    }
}

// Asks the program, not the stored selections, so with several routes present it reports the first
// in list order. Index 2 of 5 sources gives 2 / 4 = 0.5, and a one-entry list gives 0.
float ParameterMapperRouter::GetValue(int id) {
    int s = 0;
    int d = 0;
    float amount = 0.0f;
    if (!FindActiveRoute(s, d, amount, false))
        return kNoValue;
    if (id == mSourceSelectorId && mSourceSelectorId >= 0)
        return mSourceCount > 1 ? static_cast<float>(s) / static_cast<float>(mSourceCount - 1) : 0.0f;
    if (id == mDestinationSelectorId && mDestinationSelectorId >= 0)
        return mDestinationCount > 1 ? static_cast<float>(d) / static_cast<float>(mDestinationCount - 1) : 0.0f;
    if (id == mAmountId && mAmountId >= 0)
        return amount;
    return kNoValue;
}

// The three controls share one stored key, so a suffix keeps them apart: key "X" becomes "XS",
// "XD" and "XA".
std::string ParameterMapperRouter::GetKey(int id) const {
    const std::string& key = StoredKey();
    if (id == mSourceSelectorId && mSourceSelectorId >= 0)
        return key + "S";
    if (id == mDestinationSelectorId && mDestinationSelectorId >= 0)
        return key + "D";
    if (id == mAmountId && mAmountId >= 0)
        return key + "A";
    return key;
}

std::string ParameterMapperRouter::ValueToText(int /*id*/, float value) const {
    if (mTextMode == 0)
        return FormatFixed(value, 3);
    // Shows 0 to 1 as -1 to +1: 0.75 gives 2 x 0.75 - 1, shown as "+0.500".
    if (mTextMode == 1)
        return FormatFixed(2.0 * static_cast<double>(value) - 1.0, 3, true);
    return std::string();
}
