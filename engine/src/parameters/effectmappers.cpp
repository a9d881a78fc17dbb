/*
 * Turns parameter values from 0 to 1 into kernel connections and module words for the effect lines
 * of a program, and reads them back. A selector rewires its line to one of five effects or to a
 * direct wire, then forwards effect ids to the mapper of the effect in place. That mapper
 * normalises the id, looks it up in its row table and acts by the kind of the row. Settings live
 * in the kernel, while the selector remembers just the current choice, which must agree with the
 * wiring because the same id means different things in different effects. Modulation amounts sit
 * on the connections themselves, so changing a source has to be followed by re-applying its
 * amount.
 */
#include "effectmappers.h"

#include "engine/src/kernel/kernelprogram.h"
#include "parametertable.h"

#include <cmath>

namespace {

int TruncWord(float v) {
    const double t = std::trunc(static_cast<double>(v));
    // True just for NaN, which would pass both range tests below and reach the cast.
    if (!(t == t))
        return 0;
    if (t > 32767.0)
        return 32767;
    if (t < -32768.0)
        return -32768;
    return static_cast<int>(t);
}

// Index 0 is program 1; any other index is treated as program 2.
std::string ProgramKeyPrefix(int programIndex) { return programIndex == 0 ? "PROG1_" : "PROG2_"; }

// Breakpoints for the displayed text; the kernel receives the plain 0 to 1 value. They are spread
// evenly over that range, so adding or removing one shifts the position of the others.
constexpr float kChorusDelay[] = {1, 10, 50, 100, 150, 200, 250, 300, 400, 500, 1000, 1500, 2250, 3500};
constexpr float kChorusRate[] = {0.01f, 0.03f, 0.1f, 0.4f, 0.7f, 1.0f, 1.8f, 2.9f, 5.0f};
constexpr float kEqFrequency[] = {20, 50, 100, 500, 1000, 3500, 7000, 12000, 15000, 18000, 20000};
// Linear gains, shown in dB. The tenth of the 19 points is 1.0, so a control at 0.5 lands on it
// exactly (0.5 * 18 = 9) and shows 0 dB, with -20 dB and +20 dB at the ends. An entry of 0 would
// break the logarithm.
constexpr float kEqGain[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f,
                             2, 3, 4, 5, 6, 7, 8, 9, 10};
constexpr float kPhaserRate[] = {0.001f, 0.02f, 0.05f, 0.1f, 0.5f, 1.0f, 3.5f, 9, 15, 30, 50};

// Takes the point count from the array type, so a table can change length without a separate
// constant to keep in step.
template <std::size_t N>
float CurveOf(const float (&points)[N], float v) {
    return EffectLineMapper::Curve(points, static_cast<int>(N), v);
}

} // namespace

// --- ModuleSelectorMapper ----------------------------------------------------------

ModuleSelectorMapper::ModuleSelectorMapper(halcyonx::HalcyonKernelProgram* kernelProgram, int programNumber,
                                           int sourceSlot, int sourceOutput, int destSlot, int destInput,
                                           std::vector<ChoiceEntry> choices)
    : mKernelProgram(kernelProgram), mProgramNumber(programNumber), mSourceSlot(sourceSlot),
      mSourceOutput(sourceOutput), mDestSlot(destSlot), mDestInput(destInput), mChoices(std::move(choices)) {}

// An effect choice counts as active only when both halves of its path exist, source to effect and
// effect to destination. A half-wired effect is therefore inactive, and Apply will not clear its
// remaining half. A negative slot stands for the direct wire, which is a single connection.
bool ModuleSelectorMapper::IsChoiceActive(int i) const {
    if (i < 0 || i >= ChoiceCount())
        return false;
    const ChoiceEntry& c = mChoices[static_cast<std::size_t>(i)];
    const auto& kp = *mKernelProgram;
    if (c.slot < 0)
        return kp.FindConnection(mProgramNumber, mSourceSlot, mSourceOutput, 0, mDestSlot, mDestInput) >= 0;
    return kp.FindConnection(mProgramNumber, mSourceSlot, mSourceOutput, 0, c.slot, c.input) >= 0 &&
           kp.FindConnection(mProgramNumber, c.slot, c.output, 0, mDestSlot, mDestInput) >= 0;
}

// Scales the value to a choice index: with six choices, 0.4 gives 5 * 0.4 = 2. If that choice is
// already wired nothing is touched, so existing connections keep their amounts. The range test
// also covers an empty choice list.
void ModuleSelectorMapper::Apply(int /*id*/, float value) {
    const int k = Nearest(static_cast<double>(ChoiceCount() - 1) * static_cast<double>(value));
    if (k < 0 || k >= ChoiceCount() || IsChoiceActive(k))
        return;
    auto& kp = *mKernelProgram;
    // Goes through the whole list and does not stop at the first hit, so several complete paths
    // between the same two ends are all taken out before the new one is added.
    for (int i = 0; i < ChoiceCount(); ++i) {
        if (!IsChoiceActive(i))
            continue;
        const ChoiceEntry& c = mChoices[static_cast<std::size_t>(i)];
        if (c.slot < 0) {
            kp.RemoveConnection(mProgramNumber, mSourceSlot, mSourceOutput, 0, mDestSlot, mDestInput);
        } else {
            kp.RemoveConnection(mProgramNumber, mSourceSlot, mSourceOutput, 0, c.slot, c.input);
            kp.RemoveConnection(mProgramNumber, c.slot, c.output, 0, mDestSlot, mDestInput);
        }
    }
    const ChoiceEntry& c = mChoices[static_cast<std::size_t>(k)];
    if (c.slot < 0) {
        // 16384 is 1.0 in the fixed-point scale used here, so the signal passes at full level.
        kp.AddConnection(mProgramNumber, mSourceSlot, mSourceOutput, 0, mDestSlot, mDestInput, 16384, 0);
    } else {
        kp.AddConnection(mProgramNumber, c.slot, c.output, 0, mDestSlot, mDestInput, 16384, 0);
        kp.AddConnection(mProgramNumber, mSourceSlot, mSourceOutput, 0, c.slot, c.input, 16384, 0);
    }
}

// Inverse of Apply, worked out from the wiring: choice 2 of six returns 2 / 5 = 0.4. The lowest
// active index wins. With no complete path the result is 0, the same as for choice 0, and a
// single-entry list also returns 0 to avoid dividing by zero.
float ModuleSelectorMapper::GetValue(int /*id*/) {
    for (int i = 0; i < ChoiceCount(); ++i)
        if (IsChoiceActive(i))
            return ChoiceCount() > 1 ? static_cast<float>(i) / static_cast<float>(ChoiceCount() - 1) : 0.0f;
    return 0.0f;
}

// --- EffectLineMapper ------------------------------------------------------------------

EffectLineMapper::EffectLineMapper(HalcyonParameters* table, halcyonx::HalcyonKernelProgram* kernelProgram,
                                   int programIndex, int line, int slot)
    : mTable(table), mKernelProgram(kernelProgram), mProgramIndex(programIndex), mLine(line), mSlot(slot) {}

// Three straight segments that meet at their limits: 0 gives -100 dB, 0.05 gives -80, 0.5 gives
// -12 and 1 gives +12. Unity, 0 dB, is at 0.75. A change to one segment must keep the joins equal
// or the display will jump.
float EffectLineMapper::OutputLevelDb(float v) {
    if (v < 0.05f)
        return 400.0f * v - 100.0f;
    if (v < 0.5f)
        return 151.11111f * v - 87.55556f;
    return 48.0f * v - 36.0f;
}

// Linear interpolation over m evenly spaced points. For the 14 chorus delays, v = 0.5 gives x =
// 6.5, halfway between points 6 and 7 (250 and 300), so 275. Values outside 0 to 1 are held at the
// end points.
float EffectLineMapper::Curve(const float* points, int m, float v) {
    // Handled first because at v = 1 the interpolation below would read points[m], one past the
    // end.
    if (v >= 1.0f)
        return points[m - 1];
    // Written as a negated comparison so that NaN also ends up here and not in the integer cast.
    if (!(v >= 0.0f))
        return points[0];
    const float x = v * static_cast<float>(m - 1);
    const int i = static_cast<int>(x);
    const float f = x - static_cast<float>(i);
    return (1.0f - f) * points[i] + f * points[i + 1];
}

// Text shared by the effects: dry/wet in percent, output in dB, anything else with three decimals.
// The derived versions handle their own ids and fall back to this one.
std::string EffectLineMapper::ValueToText(int id, float value) const {
    switch (ParameterIdRules::NormalisedEffectId(id)) {
    case 48: return FormatFixed(100.0 * static_cast<double>(value), 0) + "%";
    case 69: return FormatFixed(OutputLevelDb(value), 0) + " dB";
    default: return FormatFixed(value, 3);
    }
}

// Stores the value in fixed point, the form that GetParam divides by 16384. The tag is handed on
// to the kernel unchanged.
void EffectLineMapper::SetParam(int p, float value, std::int32_t tag) {
    mKernelProgram->SetModuleParameterRaw(ProgramNumber(), mSlot, p, ToFixed(value), -1, tag);
}

// Reads a stored word as signed, so 0xC000 comes back as -16384. Failure is reported through ok
// because 0 is a valid word; a null word array and an index outside the module's count both clear
// it.
int EffectLineMapper::Word(int p, bool& ok) const {
    int count = 0;
    const std::uint16_t* words = mKernelProgram->GetModuleParameters(ProgramNumber(), mSlot, &count);
    ok = words != nullptr && p >= 0 && p < count;
    return ok ? static_cast<std::int16_t>(words[p]) : 0;
}

float EffectLineMapper::GetParam(int p) const {
    bool ok = false;
    const int w = Word(p, ok);
    return ok ? static_cast<float>(w) / 16384.0f : kNoValue;
}

// Spreads the words 0 to n - 1 over 0 to 1: with n = 4, word 3 reads as 1.0. An n of 1 or less
// returns 0 to avoid dividing by zero.
float EffectLineMapper::GetDiscreteParam(int p, int n) const {
    bool ok = false;
    const int w = Word(p, ok);
    if (!ok)
        return kNoValue;
    return n <= 1 ? 0.0f : static_cast<float>(w) / static_cast<float>(n - 1);
}

// Writes an integer as it stands, without fixed-point scaling. The value is narrowed to 16 bits,
// so callers must pass something that already fits.
void EffectLineMapper::SetRaw(int p, int raw, std::int32_t tag) {
    mKernelProgram->SetModuleParameterRaw(ProgramNumber(), mSlot, p, static_cast<std::int16_t>(raw), -1, tag);
}

// Keeps one modulation source on an input by removing the others before adding the chosen one. A
// table entry with a negative slot means no source, and choosing it just disconnects the input. A
// new connection starts at the full amount, 16384, so the caller has to restore the user's amount
// afterwards.
void EffectLineMapper::SetModSource(int input, float value) {
    const int k = Choice(10, value);
    auto& kp = *mKernelProgram;
    const int program = ProgramNumber();
    const ModSource& chosen = kModulationSources[static_cast<std::size_t>(k)];
    // Choosing the source already in place must leave it alone, since removing and adding it again
    // would reset its amount to 16384.
    if (chosen.slot >= 0 && kp.FindConnection(program, chosen.slot, chosen.output, 0, mSlot, input) >= 0)
        return;
    // Starts at 1 because entry 0 is not a connection that could be found; the read and amount
    // methods below skip it too.
    for (std::size_t e = 1; e < kModulationSources.size(); ++e) {
        const ModSource& s = kModulationSources[e];
        if (kp.FindConnection(program, s.slot, s.output, 0, mSlot, input) >= 0)
            kp.RemoveConnection(program, s.slot, s.output, 0, mSlot, input);
    }
    if (chosen.slot >= 0)
        kp.AddConnection(program, chosen.slot, chosen.output, 0, mSlot, input, 16384, 0);
}

// Returns k / 9 for the first connected source, so ten choices fill 0 to 1 and source 3 reads as
// 0.333. An input without a source reads as 0, the position of entry 0.
float EffectLineMapper::GetModSource(int input) const {
    for (std::size_t k = 1; k < kModulationSources.size(); ++k) {
        const ModSource& s = kModulationSources[k];
        if (mKernelProgram->FindConnection(ProgramNumber(), s.slot, s.output, 0, mSlot, input) >= 0)
            return static_cast<float>(k) * 0.11111111f;
    }
    return 0.0f;
}

// The amount belongs to the connection, so with no source connected this writes nothing. The value
// reaches the kernel later, when picking a source re-applies the amount parameter.
void EffectLineMapper::SetModAmount(int input, float value) {
    auto& kp = *mKernelProgram;
    for (std::size_t k = 1; k < kModulationSources.size(); ++k) {
        const ModSource& s = kModulationSources[k];
        if (kp.FindConnection(ProgramNumber(), s.slot, s.output, 0, mSlot, input) >= 0)
            kp.SetConnectionAmount(ProgramNumber(), s.slot, s.output, 0, mSlot, input, ToFixed(value));
    }
}

// Without a source there is no connection to hold an amount, so the answer is kNoValue and not 0,
// which would be a real setting.
float EffectLineMapper::GetModAmount(int input) const {
    for (std::size_t k = 1; k < kModulationSources.size(); ++k) {
        const ModSource& s = kModulationSources[k];
        if (mKernelProgram->FindConnection(ProgramNumber(), s.slot, s.output, 0, mSlot, input) >= 0)
            return static_cast<float>(
                       mKernelProgram->GetConnectionAmount(ProgramNumber(), s.slot, s.output, 0, mSlot, input)) /
                   16384.0f;
    }
    return kNoValue;
}

// --- EffectTableMapper --------------------------------------------------------------------

const EffectTableMapper::Row* EffectTableMapper::Find(int normalisedId) const {
    // The first match wins, so an id should appear once per effect. The returned pointer refers
    // into mRows and is valid only until that vector changes.
    for (const Row& r : mRows)
        if (r.id == normalisedId)
            return &r;
    return nullptr;
}

// Sets the flag of the listed rows to 0 and leaves the others at their default. It changes
// existing rows only, so the constructors call it after filling mRows; an id without a row is
// skipped.
void EffectTableMapper::SetFlags(std::initializer_list<int> ids) {
    for (int id : ids)
        for (Row& r : mRows)
            if (r.id == id)
                r.flag = 0;
}

// Ids without a row are ignored, and the selector relies on this when it forwards an id the
// current effect does not use. For Amount and Source rows the index is a module input; for the
// other kinds it is a module word.
void EffectTableMapper::Apply(int id, float value) {
    const Row* r = Find(ParameterIdRules::NormalisedEffectId(id));
    if (r == nullptr)
        return;
    switch (r->kind) {
    case Kind::Parameter: SetParam(r->index, value, id); break;
    // Truncated, not rounded: a switch turns on at 1.0, and 0.99 still writes 0.
    case Kind::Switch: SetRaw(r->index, TruncWord(value), id); break;
    case Kind::Amount: SetModAmount(r->index, value); break;
    case Kind::Source:
        SetModSource(r->index, value);
        mTable->ReapplyParameter(HalcyonParameters::ProgramParameterId(22 * mLine + r->amountId, mProgramIndex));
        break;
    case Kind::ChorusType: SetRaw(r->index, Choice(4, value), -1); break;
    case Kind::PhaserShape: SetRaw(r->index, Choice(4, value), id); break;
    // The word holds the real stage count, 2 to 6, so the choice index is offset by 2 here, in
    // GetValue and in the displayed text.
    case Kind::PhaserStages: SetRaw(r->index, Choice(5, value) + 2, -1); break;
    }
}

// Undoes Apply for each kind. An unknown id, an unreadable word, or a chorus type or stage count
// outside its valid range gives kNoValue, so a strange word is not shown as a legal setting.
float EffectTableMapper::GetValue(int id) {
    const Row* r = Find(ParameterIdRules::NormalisedEffectId(id));
    if (r == nullptr)
        return kNoValue;
    bool ok = false;
    switch (r->kind) {
    case Kind::Parameter: return GetParam(r->index);
    case Kind::Switch: {
        const int w = Word(r->index, ok);
        return ok ? static_cast<float>(w) : kNoValue;
    }
    case Kind::Amount: return GetModAmount(r->index);
    case Kind::Source: return GetModSource(r->index);
    case Kind::ChorusType: {
        const int w = Word(r->index, ok);
        return ok && w >= 0 && w <= 3 ? static_cast<float>(w) / 3.0f : kNoValue;
    }
    case Kind::PhaserShape: return GetDiscreteParam(r->index, 4);
    case Kind::PhaserStages: {
        const int w = Word(r->index, ok);
        // Five stage counts in steps of a quarter: word 5 gives (5 - 2) * 0.25 = 0.75.
        return ok && w >= 2 && w <= 6 ? static_cast<float>(w - 2) * 0.25f : kNoValue;
    }
    }
    return kNoValue;
}

std::string EffectTableMapper::GetName(int id) const {
    const Row* r = Find(ParameterIdRules::NormalisedEffectId(id));
    return r != nullptr ? r->name : std::string();
}

// An id the effect does not have gets the base class flag.
std::uint8_t EffectTableMapper::GetFlag(int id) const {
    const Row* r = Find(ParameterIdRules::NormalisedEffectId(id));
    return r != nullptr ? r->flag : ParameterMapper::GetFlag(id);
}

// --- the five effects ----------------------------------------------------------------------

using K = EffectTableMapper::Kind;

EffectChorusFlangerMapper::EffectChorusFlangerMapper(HalcyonParameters* table,
                                                     halcyonx::HalcyonKernelProgram* kernelProgram, int programIndex,
                                                     int line, int slot)
    : EffectTableMapper(table, kernelProgram, programIndex, line, slot) {
    // Columns are normalised id, name, kind, word or input index and, for sources, the id of the
    // matching amount. A source row and its amount row must name the same input: 250 and 50 both
    // use input 2, otherwise the re-applied amount would go to another connection.
    mRows = {
        {48, "Chorus Flanger Dry/Wet", K::Parameter, 17},
        {49, "Chorus Flanger Delay", K::Parameter, 8},
        {50, "Chorus Flanger Delay Modulation Amount", K::Amount, 2},
        {51, "Chorus Flanger Feedback", K::Parameter, 12},
        {52, "Chorus Flanger Feedback Modulation Amount", K::Amount, 5},
        {53, "Chorus Flanger Rate", K::Parameter, 9},
        {54, "Chorus Flanger Rate Modulation Amount", K::Amount, 3},
        {55, "Chorus Flanger Amount", K::Parameter, 10},
        {56, "Chorus Flanger Amount Modulation Amount", K::Amount, 4},
        {57, "Chorus Flanger Spread", K::Parameter, 13},
        {69, "Chorus Flanger Output", K::Parameter, 18},
        {250, "Chorus Flanger Delay Modulation Source", K::Source, 2, 50},
        {251, "Chorus Flanger Feedback  Modulation Source", K::Source, 5, 52},
        {252, "Chorus Flanger Rate  Modulation Source", K::Source, 3, 54},
        {253, "Chorus Flanger Amount  Modulation Source", K::Source, 4, 56},
        {318, "Chorus Flanger Bypass", K::Switch, 19},
        {319, "Chorus Flanger Sync", K::Switch, 16},
        {320, "Chorus Flanger Type", K::ChorusType, 7},
    };
    SetFlags({49, 53, 69, 318, 319});
}

std::string EffectChorusFlangerMapper::ValueToText(int id, float value) const {
    switch (ParameterIdRules::NormalisedEffectId(id)) {
    case 49: return FormatFixed(CurveOf(kChorusDelay, value), 0) + " ms";
    case 53: return FormatFixed(CurveOf(kChorusRate, value), 2) + " Hz";
    case 320: {
        // The stored type starts at 0 but the text counts from 1, so word 0 reads "1 Stage" and
        // word 3 "4 Stages".
        const int stages = Choice(4, value) + 1;
        return std::to_string(stages) + (stages == 1 ? " Stage" : " Stages");
    }
    default: return EffectLineMapper::ValueToText(id, value);
    }
}

EffectDistoMapper::EffectDistoMapper(HalcyonParameters* table, halcyonx::HalcyonKernelProgram* kernelProgram,
                                     int programIndex, int line, int slot)
    : EffectTableMapper(table, kernelProgram, programIndex, line, slot) {
    // Ids are reused between effects with other kinds: 67 is a switch here but a continuous gain
    // in the equaliser. A value kept for one effect therefore has no meaning for another.
    mRows = {
        {48, "Distortion Dry/Wet", K::Parameter, 14},
        {49, "Distortion Drive", K::Parameter, 8},
        {50, "Distortion Drive Modulation Amount", K::Amount, 2},
        {51, "Distortion Feedback", K::Parameter, 7},
        {52, "Distortion Feedback Modulation Amount", K::Amount, 3},
        {53, "Distortion Symetry", K::Parameter, 15},
        {67, "Distortion Quality", K::Switch, 12},
        {69, "Distortion Output", K::Parameter, 17},
        {270, "Distortion Drive Modulation Source", K::Source, 2, 50},
        {271, "Distortion Feedback Modulation Source", K::Source, 3, 52},
        {321, "Distortion Bypass", K::Switch, 18},
    };
    SetFlags({69, 321});
}

EffectParamEQMapper::EffectParamEQMapper(HalcyonParameters* table, halcyonx::HalcyonKernelProgram* kernelProgram,
                                         int programIndex, int line, int slot)
    : EffectTableMapper(table, kernelProgram, programIndex, line, slot) {
    // The position in this list fixes the ids, the word and the input of each control, so
    // reordering the names would attach them to the wrong controls.
    static const char* const kNames[] = {"EQ LF shelf cutoff", "EQ LF shelf gain", "EQ Peak 1 frequency",
                                         "EQ Peak 1 gain",     "EQ Peak 1 Q",      "EQ Peak 2 frequency",
                                         "EQ Peak 2 gain",     "EQ Peak 2 Q",      "EQ HF shelf cutoff",
                                         "EQ HF shelf gain"};
    mRows.push_back({48, "EQ Dry/Wet", K::Parameter, 21});
    // Each control i gets three rows. For i = 3, the peak 1 gain, these are id 55 on word 10,
    // amount id 56 on input 5, and source id 293 on input 5 pointing back to amount 56. The last
    // control ends at id 68 and word 16, just below the output id 69 and the first switch word 17.
    for (int i = 0; i < 10; ++i) {
        mRows.push_back({49 + 2 * i, kNames[i], K::Parameter, 7 + i});
        mRows.push_back({50 + 2 * i, std::string(kNames[i]) + " Modulation Amount", K::Amount, 2 + i});
        mRows.push_back({290 + i, std::string(kNames[i]) + " Modulation Source", K::Source, 2 + i, 50 + 2 * i});
    }
    mRows.push_back({69, "EQ Output", K::Parameter, 23});
    mRows.push_back({323, "EQ bypass", K::Switch, 24});
    mRows.push_back({324, "EQ LF Shelf On/Off", K::Switch, 17});
    mRows.push_back({325, "EQ Peak 1 On/Off", K::Switch, 18});
    mRows.push_back({326, "EQ Peak 2 On/Off", K::Switch, 19});
    mRows.push_back({327, "EQ HF Shelf On/Off", K::Switch, 20});
    SetFlags({49, 51, 53, 55, 57, 59, 61, 63, 65, 67, 69, 323, 324, 325, 326, 327});
}

// The ids follow the order of kNames, so frequencies and gains are not evenly spaced. The two Q
// controls, 57 and 63, take the default three-decimal text.
std::string EffectParamEQMapper::ValueToText(int id, float value) const {
    switch (ParameterIdRules::NormalisedEffectId(id)) {
    case 49:
    case 53:
    case 59:
    case 65: return FormatFixed(CurveOf(kEqFrequency, value), 2) + " Hz";
    case 51:
    case 55:
    case 61:
    case 67: return FormatFixed(20.0 * std::log10(static_cast<double>(CurveOf(kEqGain, value))), 1) + " dB";
    default: return EffectLineMapper::ValueToText(id, value);
    }
}

EffectPhaserMapper::EffectPhaserMapper(HalcyonParameters* table, halcyonx::HalcyonKernelProgram* kernelProgram,
                                       int programIndex, int line, int slot)
    : EffectTableMapper(table, kernelProgram, programIndex, line, slot) {
    // Inputs and words do not follow id order here: the rate, id 55, is modulated through input 2,
    // while the sweep start, id 49, uses input 3.
    mRows = {
        {48, "Phaser Dry/Wet", K::Parameter, 13},
        {49, "Phaser Sweep Start", K::Parameter, 9},
        {50, "Phaser Sweep Start Modulation Amount", K::Amount, 3},
        {51, "Phaser Feedback", K::Parameter, 8},
        {52, "Phaser Feedback Modulation Amount", K::Amount, 4},
        {53, "Phaser Sweep Amount", K::Parameter, 10},
        {54, "Phaser Sweep Amount Modulation Amount", K::Amount, 5},
        {55, "Phaser Sweep Rate", K::Parameter, 11},
        {56, "Phaser Sweep Rate Modulation Amount", K::Amount, 2},
        {69, "Phaser Output", K::Parameter, 18},
        {300, "Phaser Sweep Start Modulation Source", K::Source, 3, 50},
        {301, "Phaser Feedback Modulation Source", K::Source, 4, 52},
        {302, "Phaser Sweep Amount Modulation Source", K::Source, 5, 54},
        {303, "Phaser Sweep Rate Modulation Source", K::Source, 2, 56},
        {328, "Phaser Bypass", K::Switch, 19},
        {329, "Phaser LFO Shape", K::PhaserShape, 14},
        {330, "Phaser Stages Number", K::PhaserStages, 7},
        {331, "Phaser Sync", K::Switch, 17},
    };
    SetFlags({49, 55, 69, 328, 329, 330, 331});
}

// Sweep start is shown on a straight line from 20 to 1020, so 0.5 reads 520 ms. The stage text
// adds the same 2 as the stored word.
std::string EffectPhaserMapper::ValueToText(int id, float value) const {
    switch (ParameterIdRules::NormalisedEffectId(id)) {
    case 49: return FormatFixed(1000.0 * static_cast<double>(value) + 20.0, 0) + " ms";
    case 55: return FormatFixed(CurveOf(kPhaserRate, value), 2) + " Hz";
    case 330: return std::to_string(Choice(5, value) + 2) + " Stages";
    default: return EffectLineMapper::ValueToText(id, value);
    }
}

EffectRingModMapper::EffectRingModMapper(HalcyonParameters* table, halcyonx::HalcyonKernelProgram* kernelProgram,
                                         int programIndex, int line, int slot)
    : EffectTableMapper(table, kernelProgram, programIndex, line, slot) {
    // There is no row for id 54, so writing it does nothing and reading it gives kNoValue.
    mRows = {
        {48, "RingMod Dry/Wet", K::Parameter, 15},
        {49, "Ring Mod freq", K::Parameter, 7},
        {50, "Ring Mod Mod freq Modulation Amount", K::Amount, 3},
        {51, "Ring Mod amount", K::Parameter, 8},
        {52, "Ring Mod Mod amount Modulation Amount", K::Amount, 4},
        {53, "Ring Mod Attack", K::Parameter, 10},
        {55, "Ring Mod Decay", K::Parameter, 12},
        {69, "Ring Mod Output", K::Parameter, 16},
        {310, "Ring Mod Mod freq Modulation Source", K::Source, 3, 50},
        {311, "Ring Mod Mod amount Modulation Source", K::Source, 4, 52},
        {332, "", K::Switch, 17},
    };
    SetFlags({49, 69, 332});
}

// Adds a feed from slot 0 into input 0 of the module, beyond the path the selector wires.
// Deactivate removes exactly this connection, so the two must keep the same end points.
void EffectRingModMapper::Activate() {
    mKernelProgram->AddConnection(ProgramNumber(), 0, 0, 0, mSlot, 0, 16384, 0);
}

void EffectRingModMapper::Deactivate() { mKernelProgram->RemoveConnection(ProgramNumber(), 0, 0, 0, mSlot, 0); }

// --- EffectSelectorMapper ---------------------------------------------------------------------

namespace {
std::vector<ModuleSelectorMapper::ChoiceEntry> LineChoices(int line) {
    return {{-1, -1, -1}, {12 + line, 0, 0}, {14 + line, 0, 0}, {16 + line, 0, 0}, {18 + line, 0, 0}, {10 + line, 1, 0}};
}
} // namespace

EffectSelectorMapper::EffectSelectorMapper(HalcyonParameters* table, halcyonx::HalcyonKernelProgram* kernelProgram,
                                           int programIndex, int line)
    : ModuleSelectorMapper(kernelProgram, programIndex + 1, line == 0 ? 9 : 5, 0, line == 0 ? 4 : 8, 0,
                           LineChoices(line)),
      mTable(table), mProgramIndex(programIndex), mLine(line) {
    // Each mapper gets the slot its choice is wired through in LineChoices; a mismatch would edit
    // a module that is not in the signal path. Element 0 stays empty because the direct wire has
    // no parameters.
    mEffects[1] = std::make_unique<EffectChorusFlangerMapper>(table, kernelProgram, programIndex, line, 12 + line);
    mEffects[2] = std::make_unique<EffectDistoMapper>(table, kernelProgram, programIndex, line, 14 + line);
    mEffects[3] = std::make_unique<EffectParamEQMapper>(table, kernelProgram, programIndex, line, 16 + line);
    mEffects[4] = std::make_unique<EffectPhaserMapper>(table, kernelProgram, programIndex, line, 18 + line);
    mEffects[5] = std::make_unique<EffectRingModMapper>(table, kernelProgram, programIndex, line, 10 + line);
}

EffectSelectorMapper::~EffectSelectorMapper() = default;

// Null for choice 0 and for anything out of range, so callers must test the result.
EffectLineMapper* EffectSelectorMapper::EffectMapper(int choice) const {
    return choice >= 1 && choice < kChoices ? mEffects[static_cast<std::size_t>(choice)].get() : nullptr;
}

// On a change the order matters: the old effect drops its extra connections while it is still
// current, the path is rewired, the new choice is stored, and only then is the new effect
// activated.
void EffectSelectorMapper::Apply(int id, float value) {
    if (ParameterIdRules::NormalisedEffectId(id) == kSelectorId) {
        const int c = Nearest(5.0 * static_cast<double>(value));
        if (c != mCurrentChoice)
            if (EffectLineMapper* old = Current())
                old->Deactivate();
        // Called even when the remembered choice is unchanged, so wiring that no longer matches it
        // is still put right.
        ModuleSelectorMapper::Apply(id, value);
        if (c != mCurrentChoice) {
            mCurrentChoice = c;
            if (EffectLineMapper* now = Current())
                now->Activate();
            if (mTable != nullptr) {
                // Once another effect is in place, the ids of this line stand for other controls.
                // Each entry of this line and program in the two ranges is therefore set to -1,
                // outside the normal 0 to 1 range.
                auto notify = [&](int b) {
                    mTable->SetParameterValue(HalcyonParameters::ProgramParameterId(
                                                  HalcyonParameters::InstanceParameterId(b, mLine), mProgramIndex),
                                              -1.0f);
                };
                for (int b = 48; b <= 69; ++b)
                    notify(b);
                for (int b = 249; b <= 332; ++b)
                    notify(b);
            }
        }
    }
    // Reached for the selector id as well; the effect tables ignore an id they have no row for.
    // With the direct wire there is no mapper and the value is dropped.
    if (EffectLineMapper* m = Current())
        m->Apply(id, value);
}

float EffectSelectorMapper::GetValue(int id) {
    if (ParameterIdRules::NormalisedEffectId(id) == kSelectorId) {
        const float v = ModuleSelectorMapper::GetValue(id);
        // Reading the selector also brings the remembered choice into line with the kernel. After
        // wiring is changed elsewhere, read the selector before the other ids, or they will be
        // answered by the previous effect's mapper.
        mCurrentChoice = Nearest(5.0 * static_cast<double>(v));
        return v;
    }
    EffectLineMapper* m = Current();
    return m != nullptr ? m->GetValue(id) : kNoValue;
}

// Builds the part of the key that depends on the normalised id alone, so keys stay the same
// whichever effect is selected. Controls and amounts alternate from 49: 49 is "Pr1", 50 is "Md1"
// and 68 is "Md10". Ids outside the handled ranges give an empty suffix.
std::string EffectSelectorMapper::KeySuffix(int n) {
    if (n == 48)
        return "DW";
    if (n >= 49 && n <= 68)
        return ((n - 49) % 2 == 0 ? "Pr" : "Md") + std::to_string((n - 49) / 2 + 1);
    if (n == 69)
        return "Out";
    if (n == 249)
        return "Typ";
    static const char* const kGroups[] = {"ChorusFlangerModSource", "DelayModSource", "DistortionModSource",
                                          "FxReverbModSource",      "ParamEqModSource", "PhaserModSource",
                                          "RingModModSource"};
    // Ten ids per group: 271 falls in group 2 as its second entry, giving "DistortionModSource2".
    // Id 317 still lies in group 6, the last name in the list.
    if (n >= 250 && n <= 317)
        return std::string(kGroups[(n - 250) / 10]) + std::to_string((n - 250) % 10 + 1);
    static const char* const kOptions[] = {"ChorusFlangerByPass", "ChorusFlangerSync", "ChorusFlangerType",
                                           "DistortionByPass",    "FxReverbByPass",    "ParamEqByPass",
                                           "ParamEqFilter1On",    "ParamEqFilter2On",  "ParamEqFilter3On",
                                           "ParamEqFilter4On",    "PhaserByPass",      "PhaserLfoShape",
                                           "PhaserStages",        "PhaserSync",        "RingModByPass"};
    // The list needs one name for each of the 15 ids from 318 to 332, in id order.
    if (n >= 318 && n <= 332)
        return kOptions[n - 318];
    return std::string();
}

std::string EffectSelectorMapper::GetKey(int id) const {
    return ProgramKeyPrefix(mProgramIndex) + "Ef" + (mLine == 0 ? "1" : "2") +
           KeySuffix(ParameterIdRules::NormalisedEffectId(id));
}

// Apart from the selector's fixed name, the name follows the current effect and changes with it,
// unlike the key. With the direct wire it is empty.
std::string EffectSelectorMapper::GetName(int id) const {
    if (ParameterIdRules::NormalisedEffectId(id) == kSelectorId)
        return "Effect Selector";
    EffectLineMapper* m = Current();
    return m != nullptr ? m->GetName(id) : std::string();
}

std::uint8_t EffectSelectorMapper::GetFlag(int id) const {
    EffectLineMapper* m = Current();
    return m != nullptr ? m->GetFlag(id) : ParameterMapper::GetFlag(id);
}

std::string EffectSelectorMapper::ValueToText(int id, float value) const {
    EffectLineMapper* m = Current();
    return m != nullptr ? m->ValueToText(id, value) : std::string();
}
