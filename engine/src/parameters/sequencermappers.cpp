/*
 * Turns the sequencer controls of one program into raw module words and routes. The step buttons
 * and their mode share 32 words of the sequencer slot, where 0 stands for a button that is on, and
 * the buttons are read back from there only while the mode is on. The trigger source and the
 * output routings build on ParameterMapperRouter; the first also clears the manual gate, the
 * second makes the amount depend on the chosen source.
 */
#include "sequencermappers.h"

#include "engine/src/kernel/kernelprogram.h"
#include "parametertable.h"

namespace {
std::string Prefix(int program) { return program == 2 ? "PROG2_" : "PROG1_"; }
constexpr int kSequencerSlot = 24;
constexpr int kManualGateSlot = 22;
} // namespace

// --- SeqTrigStepMapper ----------------------------------------------------------------

SeqTrigStepMapper::SeqTrigStepMapper(HalcyonParameters* table, halcyonx::HalcyonKernelProgram* kernelProgram,
                                     int program)
    : mTable(table), mKernelProgram(kernelProgram), mProgram(program) {}

// Takes the mode from its mapper when that gives 0 or more, otherwise from the table. mProgram
// counts from 1 and the table's program index from 0, hence the - 1.
float SeqTrigStepMapper::ModeValue() const {
    if (mTable == nullptr)
        return 0.0f;
    const int modeId = HalcyonParameters::ProgramParameterId(kModeId, mProgram - 1);
    float v = -1.0f;
    if (ParameterMapper* m = mTable->Mapper(modeId))
        v = m->GetValue(modeId);
    return v >= 0.0f ? v : mTable->Value(modeId);
}

void SeqTrigStepMapper::Apply(int id, float value) {
    const int local = ParameterIdRules::ProgramBaseId(id);
    if (local >= kFirstStepId && local < kFirstStepId + 32) {
        const int step = local - kFirstStepId;
        const int on = Nearest(value);
        // With the mode on, a button at 1 writes 0 and a button at 0 writes 1; with the mode off
        // both write 0.
        const int raw = Nearest(ModeValue()) != 0 && on == 0 ? 1 : 0;
        mKernelProgram->SetModuleParameterRaw(mProgram, kSequencerSlot, kFirstTriggerParameter + step,
                                              static_cast<std::int16_t>(raw), -1, id);
        return;
    }
    if (local != kModeId)
        return;
    const int mode = Nearest(value);
    // Turning the mode on writes 1 to all 32 words, which reads back as every button off.
    const std::int16_t raw = mode != 0 ? 1 : 0;
    for (int s = 0; s < 32; ++s)
        mKernelProgram->SetModuleParameterRaw(mProgram, kSequencerSlot, kFirstTriggerParameter + s, raw, -1, -1);
    // The buttons have just changed without a write of their own, so the listener is told of each;
    // -1 leaves their stored values alone.
    if (mode != 0 && mTable != nullptr)
        for (int l = kFirstStepId; l < kFirstStepId + 32; ++l)
            mTable->SetParameterValue(HalcyonParameters::ProgramParameterId(l, mProgram - 1), -1.0f);
}

void SeqTrigStepMapper::ApplyWrite(int id, float value, float previous) {
    // Compares only on against off. Without this a resent mode would overwrite all 32 step words.
    // The old value has to be passed in because the table already holds the new one.
    if (ParameterIdRules::ProgramBaseId(id) == kModeId && (Nearest(value) != 0) == (Nearest(previous) != 0))
        return;
    Apply(id, value);
}

float SeqTrigStepMapper::GetValue(int id) {
    const int local = ParameterIdRules::ProgramBaseId(id);
    if (local < kFirstStepId || local >= kFirstStepId + 32 || mTable == nullptr)
        return kNoValue;
    const int modeId = HalcyonParameters::ProgramParameterId(kModeId, mProgram - 1);
    // With the mode off the words are 0 and would all read as on, so no value is given.
    if (Nearest(mTable->Value(modeId)) == 0)
        return kNoValue;
    std::int16_t word = 0;
    if (!ReadModuleWord(*mKernelProgram, mProgram, kSequencerSlot, kFirstTriggerParameter + local - kFirstStepId,
                        word))
        return kNoValue;
    return word == 0 ? 1.0f : 0.0f;
}

std::string SeqTrigStepMapper::GetKey(int id) const {
    const int local = ParameterIdRules::ProgramBaseId(id);
    // Steps count from 0 and keys from 1: local id 460 of program 1 is PROG1_SeqTg1.
    if (local >= kFirstStepId && local < kFirstStepId + 32)
        return Prefix(mProgram) + "SeqTg" + std::to_string(local - kFirstStepId + 1);
    if (local == kModeId)
        return Prefix(mProgram) + "SeqTgMd";
    return StoredKey();
}

// --- SeqTrigMapper ----------------------------------------------------------------------

SeqTrigMapper::SeqTrigMapper(HalcyonParameters* table, halcyonx::HalcyonKernelProgram* kernelProgram, int program,
                             int sourceSelectorId)
    : ParameterMapperRouter(Prefix(program) + "SqPlM", Prefix(program) + "SqPlM", table, kernelProgram, program,
                            sourceSelectorId, -1, -1, 0) {
    AddSource(22, 0);
    AddSource(20, 0);
    AddSource(32, 0);
    AddDestination(kSequencerSlot, 0, 0);
}

void SeqTrigMapper::Apply(int id, float value) {
    const int m = Nearest(2.0 * static_cast<double>(value));
    if (m == 0) {
        ParameterMapperRouter::Apply(id, value);
    } else if (m == 1 || m == 2) {
        // On leaving the manual gate, the parameter the manual button writes goes to 0 before the
        // route moves, so the gate is not left set.
        if (mPreviousChoice == 0)
            mKernelProgram->SetModuleParameterRaw(mProgram, kManualGateSlot, 5, 0, -1, -1);
        ParameterMapperRouter::Apply(id, value);
    }
    mPreviousChoice = m;
}

// --- SeqOutConnMapper ----------------------------------------------------------------------

SeqOutConnMapper::SeqOutConnMapper(HalcyonParameters* table, halcyonx::HalcyonKernelProgram* kernelProgram,
                                   int program, int sourceSelectorId, int destinationSelectorId, int amountId,
                                   int routing)
    : ParameterMapperRouter("", "", table, kernelProgram, program, sourceSelectorId, destinationSelectorId, amountId,
                            routing),
      mRouting(routing) {
    AddSource(kSequencerSlot, 0);
    AddSource(kSequencerSlot, 1);
    // Row order is the order of the choices. Choice gets the row count along with the selector's
    // value, so an added or moved row can change which destination a stored value picks.
    static constexpr int kDestinations[9][3] = {{-1, -1, 0}, {2, 0, 49}, {3, 0, 49}, {2, 2, 1}, {3, 2, 1},
                                                {4, 1, 65},  {5, 1, 65}, {5, 2, 0},  {8, 2, 1}};
    for (const auto& d : kDestinations)
        AddDestination(d[0], d[1], static_cast<std::uint16_t>(d[2]));
}

void SeqOutConnMapper::Apply(int id, float value) {
    if (id != mAmountId) {
        ParameterMapperRouter::Apply(id, value);
        // The amount sent depends on the source, so a new selection needs it sent again; this
        // comes back here with the amount's id.
        if (mTable != nullptr)
            mTable->ReapplyParameter(mAmountId);
        return;
    }
    int s = mSourceSelectorId >= 0 ? Choice(mSourceCount, StoredValue(mSourceSelectorId)) : 0;
    int d = mDestinationSelectorId >= 0 ? Choice(mDestinationCount, StoredValue(mDestinationSelectorId)) : 0;
    float amount = StoredValue(mAmountId);
    FindActiveRoute(s, d, amount, true);
    // Only source 0 follows the amount control: at 0.3 it gets 0.3, while source 1 gets 1.0.
    SetRouteAmount(s, d, s != 0 ? 1.0f : value);
}

std::string SeqOutConnMapper::GetKey(int id) const {
    const char* letter = id == mSourceSelectorId ? "S" : (id == mDestinationSelectorId ? "D" : "A");
    return Prefix(mProgram) + "SqOut" + std::to_string(mRouting + 1) + letter;
}

std::string SeqOutConnMapper::GetName(int id) const {
    if (id == mAmountId)
        return "Ouput " + std::to_string(mRouting + 1) + " Amount";
    return StoredName();
}

// --- ParameterMapperSeqManualButton ------------------------------------------------------------

ParameterMapperSeqManualButton::ParameterMapperSeqManualButton(std::string key, std::string name,
                                                               halcyonx::HalcyonKernelProgram* kernelProgram,
                                                               int program)
    : ParameterMapper(std::move(key), std::move(name)), mKernelProgram(kernelProgram), mProgram(program) {}

void ParameterMapperSeqManualButton::Apply(int id, float value) {
    mKernelProgram->SetModuleParameter(mProgram, kManualGateSlot, 5, value, 0.0f, id);
}
