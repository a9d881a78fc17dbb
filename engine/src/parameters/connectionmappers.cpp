/*
 * Maps controls onto modulation connections and onto a few module parameters that need more than
 * one plain write. Amount mappers set the strength of connections, while switches add, remove or
 * re-source them. The double switches add a connection with amount 0 and then have the table
 * reapply the amount parameter, so adding has to come before reapplying. Some amount mappers cache
 * the last value so that it survives while their connection is absent. The double variants write
 * program 1, and program 2 as well in multi mode, but read back from program 1 alone.
 */
#include "connectionmappers.h"

#include "engine/src/kernel/kernelprogram.h"
#include "parametertable.h"

using halcyonx::HalcyonKernelProgram;

namespace {

// Checked on each Apply, so program 2 receives an edit only if multi mode is set at that moment;
// these mappers do not copy earlier edits over when it is switched on later.
bool BothPrograms(const HalcyonKernelProgram& kp) {
    return kp.multiMode != 0;
}

std::string OnOff(bool on) {
    return on ? "On" : "Off";
}

} // namespace

// ---------------------------------------------------------------------------
// Amounts

ParameterMapperConnectionAmount::ParameterMapperConnectionAmount(std::string key, std::string name,
                                                                 HalcyonKernelProgram* kernelProgram, int program,
                                                                 MapperConnection connection)
    : ParameterMapper(std::move(key), std::move(name)),
      mProgram(program),
      mConnection(connection),
      mKernelProgram(kernelProgram) {}

// The value is cached whether or not the connection exists, so that GetValue can still report it
// while the connection is absent.
void ParameterMapperConnectionAmount::Apply(int /*id*/, float value) {
    mCachedValue = value;
    mConnection.SetAmount(*mKernelProgram, mProgram, ToFixed(value));
}

float ParameterMapperConnectionAmount::GetValue(int /*id*/) {
    if (mConnection.Exists(*mKernelProgram, mProgram))
        mCachedValue = FromFixed(mConnection.Amount(*mKernelProgram, mProgram));
    return mCachedValue;
}

ParameterMapper2ConnectionAmount::ParameterMapper2ConnectionAmount(std::string key, std::string name,
                                                                   HalcyonKernelProgram* kernelProgram, int program,
                                                                   MapperConnection a, MapperConnection b)
    : ParameterMapper(std::move(key), std::move(name)), mProgram(program), mA(a), mB(b), mKernelProgram(kernelProgram) {}

// Selected() decides which of the two connections is written. One fixed-point cache serves both
// selections, so GetValue has an amount to return even if the selected connection does not exist.
void ParameterMapper2ConnectionAmount::Apply(int /*id*/, float value) {
    mCachedAmount = ToFixed(value);
    Selected().SetAmount(*mKernelProgram, mProgram, mCachedAmount);
}

float ParameterMapper2ConnectionAmount::GetValue(int /*id*/) {
    if (Selected().Exists(*mKernelProgram, mProgram))
        mCachedAmount = Selected().Amount(*mKernelProgram, mProgram);
    return FromFixed(mCachedAmount);
}

ParameterMapperDoubleConnectionAmount::ParameterMapperDoubleConnectionAmount(std::string key, std::string name,
                                                                             HalcyonKernelProgram* kernelProgram,
                                                                             MapperConnection connection)
    : ParameterMapper(std::move(key), std::move(name)), mConnection(connection), mKernelProgram(kernelProgram) {}

// One knob for two programs: the amount is converted once and the same word goes to both, which is
// why GetValue can read program 1 alone.
void ParameterMapperDoubleConnectionAmount::Apply(int /*id*/, float value) {
    mCachedValue = value;
    const std::int16_t f = ToFixed(value);
    mConnection.SetAmount(*mKernelProgram, 1, f);
    if (BothPrograms(*mKernelProgram))
        mConnection.SetAmount(*mKernelProgram, 2, f);
}

float ParameterMapperDoubleConnectionAmount::GetValue(int /*id*/) {
    if (mConnection.Exists(*mKernelProgram, 1))
        mCachedValue = FromFixed(mConnection.Amount(*mKernelProgram, 1));
    return mCachedValue;
}

ParameterMapper2DoubleConnectionAmount::ParameterMapper2DoubleConnectionAmount(std::string key, std::string name,
                                                                               HalcyonKernelProgram* kernelProgram,
                                                                               MapperConnection a, MapperConnection b)
    : ParameterMapper(std::move(key), std::move(name)), mA(a), mB(b), mKernelProgram(kernelProgram) {}

void ParameterMapper2DoubleConnectionAmount::Apply(int /*id*/, float value) {
    mCachedValue = value;
    const std::int16_t f = ToFixed(value);
    mA.SetAmount(*mKernelProgram, 1, f);
    mB.SetAmount(*mKernelProgram, 1, f);
    if (BothPrograms(*mKernelProgram)) {
        mA.SetAmount(*mKernelProgram, 2, f);
        mB.SetAmount(*mKernelProgram, 2, f);
    }
}

// A in program 1 stands for all the connections written. If only B's connection is present, the
// cached value is returned, not B's amount.
float ParameterMapper2DoubleConnectionAmount::GetValue(int /*id*/) {
    if (mA.Exists(*mKernelProgram, 1))
        mCachedValue = FromFixed(mA.Amount(*mKernelProgram, 1));
    return mCachedValue;
}

namespace {

constexpr float kOneTwentyFourth = 1.0f / 24.0f;

// Snaps a 0 to 1 knob to whole semitones out of 24: 0.3 gives 7.2, rounded to 7, and so 7 / 24 =
// 0.2917.
float BendSemitones(float value) {
    return static_cast<float>(ParameterMapper::Nearest(static_cast<double>(value) * 24.0)) * kOneTwentyFourth;
}

std::string BendText(float value) {
    return "+/- " + std::to_string(ParameterMapper::Nearest(static_cast<double>(value) * 24.0)) + " semi-tones";
}

} // namespace

HqVCFBendAmount::HqVCFBendAmount(HalcyonKernelProgram* kernelProgram)
    : ParameterMapperDoubleConnectionAmount("VCFBndAm", "VCFBendAmt", kernelProgram, MapperConnection{1, 5, 0, 5, 1}) {}

// Snapping happens before the base class sees the value, so the cache and the connections both
// receive whole semitone steps.
void HqVCFBendAmount::Apply(int id, float value) {
    ParameterMapperDoubleConnectionAmount::Apply(id, BendSemitones(value));
}

std::string HqVCFBendAmount::ValueToText(int /*id*/, float value) const {
    return BendText(value);
}

// One source, slot 1 output 5, feeds input 0 of slots 2 and 3.
// ParameterMapperDoubleConnectionSwitchVCO builds the same keys for one slot at a time, so either
// connection may be absent; with slot 2's missing, the base class reports its cached value.
HalqVCOBendAmount::HalqVCOBendAmount(HalcyonKernelProgram* kernelProgram)
    : ParameterMapper2DoubleConnectionAmount("VCOBndAm", "VCOBendAmt", kernelProgram, MapperConnection{1, 5, 0, 2, 0},
                                             MapperConnection{1, 5, 0, 3, 0}) {}

void HalqVCOBendAmount::Apply(int id, float value) {
    ParameterMapper2DoubleConnectionAmount::Apply(id, BendSemitones(value));
}

std::string HalqVCOBendAmount::ValueToText(int /*id*/, float value) const {
    return BendText(value);
}

// ---------------------------------------------------------------------------
// Switches

ParameterMapper2ConnectionSwitch::ParameterMapper2ConnectionSwitch(
    std::string key, std::string name, HalcyonKernelProgram* kernelProgram, int program, int source0Slot,
    int source0Output, int source1Slot, int source1Output, int kind, int destSlot, int destInput, std::uint16_t shape,
    ParameterMapper2ConnectionAmount* amountMapper)
    : ParameterMapper(std::move(key), std::move(name)),
      mProgram(program),
      mSource1Slot(source1Slot),
      mSource1Output(source1Output),
      mSource0Slot(source0Slot),
      mSource0Output(source0Output),
      mKind(kind),
      mDestSlot(destSlot),
      mDestInput(destInput),
      mShape(shape),
      mAmountMapper(amountMapper),
      mKernelProgram(kernelProgram) {}

// Moves one connection between two sources and keeps its amount. The early return makes a repeated
// choice do nothing, so the connection is rewritten only on a change.
void ParameterMapper2ConnectionSwitch::Apply(int /*id*/, float value) {
    const int c = Choice(2, value);
    if (c == mCurrentChoice)
        return;
    mCurrentChoice = c;
    // Has to be read before SetSelection: afterwards the amount mapper looks at the other source's
    // connection, which ModifyConnection has not yet set up.
    const float amount = mAmountMapper != nullptr ? mAmountMapper->GetValue(0) : 0.0f;
    if (mAmountMapper != nullptr)
        mAmountMapper->SetSelection(c != 0 ? 1 : 0);
    if (c != 0)
        mKernelProgram->ModifyConnection(mProgram, mSource0Slot, mSource0Output, mSource1Slot, mSource1Output, mKind,
                                         mDestSlot, mDestInput, ToFixed(amount), mShape);
    else
        mKernelProgram->ModifyConnection(mProgram, mSource1Slot, mSource1Output, mSource0Slot, mSource0Output, mKind,
                                         mDestSlot, mDestInput, ToFixed(amount), mShape);
    // Applied after the move, so the amount mapper writes to the connection now selected and its
    // cache agrees.
    if (mAmountMapper != nullptr)
        mAmountMapper->Apply(0, amount);
}

// Reads the choice from the program and stores it in mCurrentChoice, so the next Apply compares
// with what is really there. Whenever source 0's connection is missing, choice 1 is reported, even
// if source 1 has none either.
float ParameterMapper2ConnectionSwitch::GetValue(int /*id*/) {
    const MapperConnection choice0{mSource0Slot, mSource0Output, mKind, mDestSlot, mDestInput};
    if (choice0.Exists(*mKernelProgram, mProgram)) {
        mCurrentChoice = 0;
        return 0.0f;
    }
    mCurrentChoice = 1;
    return 1.0f;
}

std::string ParameterMapper2ConnectionSwitch::ValueToText(int /*id*/, float value) const {
    return Nearest(value) == 1 ? "Env2" : "Env1";
}

ParameterMapperDoubleConnectionSwitch::ParameterMapperDoubleConnectionSwitch(std::string key, std::string name,
                                                                             HalcyonParameters* table,
                                                                             HalcyonKernelProgram* kernelProgram,
                                                                             MapperConnection connection,
                                                                             std::uint16_t shape, int amountId)
    : ParameterMapper(std::move(key), std::move(name)),
      mConnection(connection),
      mShape(shape),
      mAmountId(amountId),
      mTable(table),
      mKernelProgram(kernelProgram) {}

// Off removes the connection outright, amount included. On adds it with amount 0 and leaves the
// strength to the parameter mAmountId; without a table the new connection stays at 0 and modulates
// nothing.
void ParameterMapperDoubleConnectionSwitch::Apply(int /*id*/, float value) {
    const bool both = BothPrograms(*mKernelProgram);
    if (Nearest(value) == 0) {
        mConnection.Remove(*mKernelProgram, 1);
        if (both)
            mConnection.Remove(*mKernelProgram, 2);
        return;
    }
    mConnection.Add(*mKernelProgram, 1, 0, mShape);
    if (both)
        mConnection.Add(*mKernelProgram, 2, 0, mShape);
    // Comes after the adds so that the amount parameter finds the connections in place, in program
    // 2 as well in multi mode.
    if (mTable != nullptr)
        mTable->ReapplyParameter(mAmountId);
}

float ParameterMapperDoubleConnectionSwitch::GetValue(int /*id*/) {
    return mConnection.Exists(*mKernelProgram, 1) ? 1.0f : 0.0f;
}

std::string ParameterMapperDoubleConnectionSwitch::ValueToText(int /*id*/, float value) const {
    return OnOff(value > 0.5f);
}

ParameterMapperDoubleConnectionSwitchVCF::ParameterMapperDoubleConnectionSwitchVCF(
    std::string key, std::string name, HalcyonParameters* table, HalcyonKernelProgram* kernelProgram, int sourceSlot,
    int sourceOutput, std::uint16_t shape, int amountId)
    : ParameterMapperDoubleConnectionSwitch(std::move(key), std::move(name), table, kernelProgram,
                                            MapperConnection{sourceSlot, sourceOutput, 0, 5, 1}, shape, amountId) {}

// Only the destination slot varies: source slot 1 output 5, kind 0, input 0, shape 160 and amount
// parameter 238 are fixed. Switches for different slots thus share one amount parameter.
ParameterMapperDoubleConnectionSwitchVCO::ParameterMapperDoubleConnectionSwitchVCO(std::string key, std::string name,
                                                                                   HalcyonParameters* table,
                                                                                   HalcyonKernelProgram* kernelProgram,
                                                                                   int destSlot)
    : ParameterMapperDoubleConnectionSwitch(std::move(key), std::move(name), table, kernelProgram,
                                            MapperConnection{1, 5, 0, destSlot, 0}, 160, 238) {}

ParameterMapper2DoubleConnectionSwitch::ParameterMapper2DoubleConnectionSwitch(std::string key, std::string name,
                                                                               HalcyonParameters* table,
                                                                               HalcyonKernelProgram* kernelProgram,
                                                                               MapperConnection a, MapperConnection b,
                                                                               std::uint16_t shape, int amountId)
    : ParameterMapper(std::move(key), std::move(name)),
      mA(a),
      mB(b),
      mShape(shape),
      mAmountId(amountId),
      mTable(table),
      mKernelProgram(kernelProgram) {}

void ParameterMapper2DoubleConnectionSwitch::Apply(int /*id*/, float value) {
    const bool both = BothPrograms(*mKernelProgram);
    if (Nearest(value) == 0) {
        // The bound picks the programs: 1 alone normally, 1 and 2 in multi mode. Both connections
        // are removed in each, so one off switch clears up to four.
        for (int p = 1; p <= (both ? 2 : 1); ++p) {
            mB.Remove(*mKernelProgram, p);
            mA.Remove(*mKernelProgram, p);
        }
        return;
    }
    for (int p = 1; p <= (both ? 2 : 1); ++p) {
        mB.Add(*mKernelProgram, p, 0, mShape);
        mA.Add(*mKernelProgram, p, 0, mShape);
    }
    if (mTable != nullptr)
        mTable->ReapplyParameter(mAmountId);
}

// B in program 1 stands for the whole set, since Apply adds and removes A and B together.
float ParameterMapper2DoubleConnectionSwitch::GetValue(int /*id*/) {
    return mB.Exists(*mKernelProgram, 1) ? 1.0f : 0.0f;
}

std::string ParameterMapper2DoubleConnectionSwitch::ValueToText(int /*id*/, float value) const {
    return OnOff(value > 0.5f);
}

KeyFollow2EnvMapper::KeyFollow2EnvMapper(std::string key, std::string name, HalcyonKernelProgram* kernelProgram,
                                         int envelopeSlot, int program)
    : ParameterMapper(std::move(key), std::move(name)),
      mKernelProgram(kernelProgram),
      mEnvelopeSlot(envelopeSlot),
      mProgram(program) {}

// Adds or removes three connections as a group, each with the fixed amount 16384 and shape 176; a
// value that does not round to 1 removes them.
void KeyFollow2EnvMapper::Apply(int /*id*/, float value) {
    static constexpr int kInputs[] = {2, 3, 5};   // attack, decay, release shortening
    const bool on = Nearest(value) == 1;
    for (int input : kInputs) {
        if (on)
            Connection(input).Add(*mKernelProgram, mProgram, 16384, 176);
        else
            Connection(input).Remove(*mKernelProgram, mProgram);
    }
}

// Input 2 speaks for all three inputs, because Apply changes them together.
float KeyFollow2EnvMapper::GetValue(int /*id*/) {
    return Connection(2).Exists(*mKernelProgram, mProgram) ? 1.0f : 0.0f;
}

std::string KeyFollow2EnvMapper::ValueToText(int /*id*/, float value) const {
    return OnOff(Nearest(value) == 1);
}

// ---------------------------------------------------------------------------
// Oscillator modulation

ParameterMapperOscModAmount::ParameterMapperOscModAmount(std::string key, std::string name,
                                                         HalcyonKernelProgram* kernelProgram, int program,
                                                         MapperConnection a, MapperConnection b)
    : ParameterMapper(std::move(key), std::move(name)),
      mKernelProgram(kernelProgram),
      mProgramA(program),
      mProgramB(program),
      mA(a),
      mB(b) {}

// Splits one amount over two connections by target mode: mode 0 writes 0 to A and f to B, mode 1
// writes f to both, and mode 2 writes f to A and 0 to B. The unused connection is set to 0 rather
// than left alone, or the oscillator just deselected would keep its old modulation.
void ParameterMapperOscModAmount::Apply(int /*id*/, float value) {
    const std::int16_t f = ToFixed(value);
    switch (mTargetMode) {
    case 0:
        mA.SetAmount(*mKernelProgram, mProgramA, 0);
        mB.SetAmount(*mKernelProgram, mProgramB, f);
        break;
    case 1:
        mA.SetAmount(*mKernelProgram, mProgramA, f);
        mB.SetAmount(*mKernelProgram, mProgramB, f);
        break;
    case 2:
        mA.SetAmount(*mKernelProgram, mProgramA, f);
        mB.SetAmount(*mKernelProgram, mProgramB, 0);
        break;
    default:
        break;
    }
}

// The knob reads the connection that carries its value: oscillator 2's while only
// oscillator 2 is modulated (oscillator 1's amount is then 0), else oscillator 1's.
// Reading oscillator 1's in that mode would report 0, and the audio filter would
// store that 0 and re-apply it on the next target switch, losing the amount.
float ParameterMapperOscModAmount::GetValue(int /*id*/) {
    const MapperConnection& carrier = mTargetMode == 0 ? mB : mA;
    const int program = mTargetMode == 0 ? mProgramB : mProgramA;
    if (carrier.Exists(*mKernelProgram, program))
        return FromFixed(carrier.Amount(*mKernelProgram, program));
    return 0.0f;
}

ParameterMapperOscMod3Switch::ParameterMapperOscMod3Switch(std::string key, std::string name,
                                                           ParameterMapperOscModAmount* lfoAmount,
                                                           ParameterMapperOscModAmount* envelopeAmount, int program,
                                                           HalcyonKernelProgram* kernelProgram,
                                                           HalcyonParameters* table)
    : ParameterMapper(std::move(key), std::move(name)),
      mLfoAmount(lfoAmount),
      mEnvelopeAmount(envelopeAmount),
      mProgram(program),
      mKernelProgram(kernelProgram),
      mTable(table) {}

// Picks the mode by rounding 2 x value: 0 gives mode 0, 0.5 mode 1 and 1 mode 2. Each mode is set
// before the reapply that follows it, because ParameterMapperOscModAmount::Apply distributes the
// amount by the mode in force when it runs.
void ParameterMapperOscMod3Switch::Apply(int /*id*/, float value) {
    const int m = Nearest(2.0 * static_cast<double>(value));
    if (mLfoAmount != nullptr)
        mLfoAmount->SetTargetMode(m);
    // Parameter ids lie 92 apart between programs: this one is 6 for program 1 and 98 for program
    // 2, and the one reapplied below is 7 or 99.
    if (mTable != nullptr)
        mTable->ReapplyParameter(92 * mProgram - 86);
    if (mEnvelopeAmount != nullptr)
        mEnvelopeAmount->SetTargetMode(m);
    if (mTable != nullptr)
        mTable->ReapplyParameter(92 * mProgram - 85);
}

// The choice is taken from the envelope mapper's target mode, not from program data: mode 1 gives
// 0.5. Apply hands both amount mappers the same mode, so asking one is enough.
float ParameterMapperOscMod3Switch::GetValue(int /*id*/) {
    return mEnvelopeAmount != nullptr ? static_cast<float>(mEnvelopeAmount->TargetMode()) * 0.5f : kNoValue;
}

std::string ParameterMapperOscMod3Switch::ValueToText(int /*id*/, float value) const {
    switch (Nearest(2.0 * static_cast<double>(value))) {
    case 0:
        return "VCO 2";
    case 1:
        return "VCO 1 & 2";
    case 2:
        return "VCO 1";
    default:
        return std::string();
    }
}

// ---------------------------------------------------------------------------
// Parameter pairs and modes

ParameterMapperPanAmount::ParameterMapperPanAmount(std::string key, std::string name,
                                                   HalcyonKernelProgram* kernelProgram, int program)
    : ParameterMapper(std::move(key), std::move(name)), mKernelProgram(kernelProgram), mProgram(program) {}

// Keeps one level at full and lowers the other: 0.25 gives levels 1 and 0.5, 0.75 gives 0.5 and 1,
// and the centre at 0.5 leaves both at 1.
void ParameterMapperPanAmount::Apply(int /*id*/, float value) {
    float level1 = 1.0f;
    float level2 = 1.0f;
    if (value < 0.5f)
        level2 = 2.0f * value;
    else
        level1 = 2.0f * (1.0f - value);
    mKernelProgram->SetModuleParameter(mProgram, 9, 7, level1, 0.0f, -1);
    mKernelProgram->SetModuleParameter(mProgram, 9, 8, level2, 0.0f, -1);
}

float ParameterMapperPanAmount::GetValue(int /*id*/) {
    std::int16_t w7 = 0;
    std::int16_t w8 = 0;
    if (!ReadModuleWord(*mKernelProgram, mProgram, 9, 7, w7) || !ReadModuleWord(*mKernelProgram, mProgram, 9, 8, w8))
        return kNoValue;
    const float l1 = FromFixed(w7);
    // A first level other than 1 means the upper half, and this undoes level1 = 2 x (1 - value):
    // for 0.75 the level is 0.5, and (1 - 0.5 + 1) x 0.5 = 0.75.
    if (l1 != 1.0f)
        return (1.0f - l1 + 1.0f) * 0.5f;
    return static_cast<float>(w8) / 32768.0f;
}

ParameterMapperIncrementFilterSlope::ParameterMapperIncrementFilterSlope(std::string key, std::string name, int slot,
                                                                         int program, HalcyonParameters* table,
                                                                         HalcyonKernelProgram* kernelProgram)
    : ParameterMapper(std::move(key), std::move(name)),
      mSlot(slot),
      mProgram(program),
      mTable(table),
      mKernelProgram(kernelProgram) {}

// Apply and GetValue both go through this function, so the words written and the words recognised
// stay in step. A slot other than 4 uses 0 and 1.
int ParameterMapperIncrementFilterSlope::ModeWord(int slot, int choice) {
    // Slot 4 (high-pass) modes 4/5, slot 5 (low-pass) 12 dB / 24 dB.
    if (slot == 4)
        return choice == 0 ? 4 : 5;
    return choice == 0 ? 0 : 1;
}

// Writes the mode word to parameter 11 before asking the table to reapply id 92 x mProgram - 79,
// which is 13 for program 1 and 105 for program 2; that parameter is thus applied with the new
// mode in place.
void ParameterMapperIncrementFilterSlope::Apply(int /*id*/, float value) {
    const int i = Choice(2, value);
    mKernelProgram->SetModuleParameterRaw(mProgram, mSlot, 11, static_cast<std::int16_t>(ModeWord(mSlot, i)), -1, -1);
    if (mTable != nullptr)
        mTable->ReapplyParameter(92 * mProgram - 79);
}

float ParameterMapperIncrementFilterSlope::GetValue(int /*id*/) {
    std::int16_t word = 0;
    if (!ReadModuleWord(*mKernelProgram, mProgram, mSlot, 11, word))
        return kNoValue;
    // Only the first mode is compared, so any other word counts as choice 1: in slot 4, word 4
    // gives 0 and word 5 gives 1.
    return word == ModeWord(mSlot, 0) ? 0.0f : 1.0f;
}

std::string ParameterMapperIncrementFilterSlope::ValueToText(int /*id*/, float value) const {
    return Nearest(value) == 1 ? "24dB" : "12dB";
}

LfoSyncMapper::LfoSyncMapper(std::string key, std::string name, HalcyonKernelProgram* kernelProgram, int program,
                             HalcyonParameters* table)
    : ParameterMapperDiscrete(std::move(key), std::move(name), kernelProgram, program, 23, 11, 2, 0), mTable(table) {}

// The base class writes the sync word first; the reapplied parameter, id 0 for program 1 and 92
// for program 2, then meets the new word.
void LfoSyncMapper::Apply(int id, float value) {
    ParameterMapperDiscrete::Apply(id, value);
    if (mTable != nullptr)
        mTable->ReapplyParameter(92 * mProgram - 92);
}

ParameterMapperLFOButton::ParameterMapperLFOButton(std::string key, std::string name,
                                                   HalcyonKernelProgram* kernelProgram)
    : ParameterMapper(std::move(key), std::move(name)), mKernelProgram(kernelProgram) {}

// Writes both programs regardless of multiMode, unlike the double connection mappers above.
void ParameterMapperLFOButton::Apply(int /*id*/, float value) {
    mKernelProgram->SetModuleParameter(1, 21, 5, value, 0.0f, -1);
    mKernelProgram->SetModuleParameter(2, 21, 5, value, 0.0f, -1);
}

// Nothing is read back, so callers get kNoValue whatever was last applied.
float ParameterMapperLFOButton::GetValue(int /*id*/) {
    return kNoValue;
}
