#include "oscillatormappers.h"

#include "engine/src/kernel/kernelprogram.h"
#include "parametertable.h"

using halcyonx::HalcyonKernelProgram;

namespace {

constexpr int kOsc1 = 2;
constexpr int kOsc2 = 3;
constexpr int kNoiseSlot = 26;
constexpr int kVoiceControl = 1;
constexpr int kPortamentoWord = 20;

std::string ProgramPrefix(int program) {
    return program == 2 ? "PROG2_" : "PROG1_";
}

std::string ChoiceText(const char* const (&texts)[4], float value) {
    const int i = ParameterMapper::Nearest(3.0 * static_cast<double>(value));
    return i >= 0 && i < 4 ? texts[i] : std::string();
}

// Reads a value the way the audio filter does: the mapper's own when it has one
// (then stored in the table), else the table's stored value.
float ReadParameter(HalcyonParameters* table, int id) {
    if (table == nullptr || !ParameterMapping::Valid(id))
        return 0.0f;
    if (ParameterMapper* m = table->Mapper(id)) {
        const float x = m->GetValue(id);
        if (x >= 0.0f)
            table->Value(id) = x;
        if (x != ParameterMapper::kNoValue)
            return x;
    }
    return table->Value(id);
}

} // namespace

// ---------------------------------------------------------------------------
// Waveform and range choices

Vco1Range::Vco1Range(std::string key, std::string name, HalcyonKernelProgram* kernelProgram, int program)
    : ParameterMapperDiscrete(std::move(key), std::move(name), kernelProgram, program, kOsc1, 7, 4, 0) {
    SetRawValue(0, -1);
    SetRawValue(1, 0);
    SetRawValue(2, 1);
    SetRawValue(3, 2);
}

std::string Vco1Range::ValueToText(int /*id*/, float value) const {
    static constexpr const char* kTexts[4] = {"16'", "8'", "4'", "2'"};
    return ChoiceText(kTexts, value);
}

Vco1WaveMapper::Vco1WaveMapper(std::string key, std::string name, HalcyonParameters* table,
                               HalcyonKernelProgram* kernelProgram, int program)
    : ParameterMapperDiscrete(std::move(key), std::move(name), kernelProgram, program, kOsc1, 12, 4, 0),
      mTable(table) {
    SetRawValue(0, 3);
    SetRawValue(1, 0);
    SetRawValue(2, 1);
    SetRawValue(3, 1);
}

void Vco1WaveMapper::Apply(int id, float value) {
    const int i = ChoiceOf(value);
    mKernelProgram->SetModuleParameterRaw(mProgram, kOsc1, 12, static_cast<std::int16_t>(RawValue(i)), -1, id);
    if (i > 1) {
        // Rectangle or Square: the pulse-width section decides oscillator 1's modulation.
        if (mTable != nullptr) {
            mTable->ReapplyParameter(11 * mProgram + 206);
            mTable->ReapplyParameter(92 * mProgram - 84);
        }
        return;
    }
    const MapperConnection envelope{7, 0, 0, kOsc1, 2};
    const MapperConnection lfo{29, 0, 0, kOsc1, 2};
    if (envelope.Exists(*mKernelProgram, mProgram))
        envelope.Remove(*mKernelProgram, mProgram);
    if (lfo.Exists(*mKernelProgram, mProgram))
        lfo.Remove(*mKernelProgram, mProgram);
    mKernelProgram->SetModuleParameter(mProgram, kOsc1, 8, 0.0f, 0.0f, -1);
}

float Vco1WaveMapper::GetValue(int /*id*/) {
    int count = 0;
    const std::uint16_t* words = mKernelProgram->GetModuleParameters(mProgram, kOsc1, &count);
    if (words == nullptr || count <= 12)
        return kNoValue;
    switch (words[12]) {
    case 0:
        return 1.0f / 3.0f;   // Saw
    case 3:
        return 0.0f;          // Triangle
    default:
        return kNoValue;      // the two pulse choices cannot be told apart
    }
}

std::string Vco1WaveMapper::ValueToText(int /*id*/, float value) const {
    static constexpr const char* kTexts[4] = {"Triangle", "Saw", "Rectangle", "Square"};
    return ChoiceText(kTexts, value);
}

Vco2WaveMapper::Vco2WaveMapper(std::string key, std::string name, HalcyonKernelProgram* kernelProgram, int program)
    : ParameterMapperDiscrete(std::move(key), std::move(name), kernelProgram, program, kOsc2, 12, 4, 0) {
    SetRawValue(0, 2);
    SetRawValue(1, 0);
    SetRawValue(2, 1);
    SetRawValue(3, 5);
}

std::string Vco2WaveMapper::ValueToText(int /*id*/, float value) const {
    static constexpr const char* kTexts[4] = {"Sine", "Saw", "Rectangle", "Noise"};
    return ChoiceText(kTexts, value);
}

// ---------------------------------------------------------------------------
// Oscillator 2 low-frequency mode

Vco2LowFreq::Vco2LowFreq(std::string key, std::string name, int program, HalcyonKernelProgram* kernelProgram)
    : ParameterMapper(std::move(key), std::move(name)), mProgram(program), mKernelProgram(kernelProgram) {}

void Vco2LowFreq::Apply(int id, float value) {
    const int on = Nearest(value);
    mKernelProgram->SetModuleParameterRaw(mProgram, kOsc2, 17, static_cast<std::int16_t>(on), -1, id);
    mKernelProgram->SetModuleParameterRaw(mProgram, kNoiseSlot, 13, on != 0 ? 1 : 0, -1, -1);
}

float Vco2LowFreq::GetValue(int /*id*/) {
    std::int16_t word = 0;
    if (!ReadModuleWord(*mKernelProgram, mProgram, kOsc2, 17, word))
        return kNoValue;
    return static_cast<float>(word);
}

std::string Vco2LowFreq::ValueToText(int /*id*/, float value) const {
    return Nearest(value) == 1 ? "On" : "Off";
}

// ---------------------------------------------------------------------------
// Pulse-width section

ParameterMapperPWMMod::ParameterMapperPWMMod(HalcyonParameters* table, int program,
                                             HalcyonKernelProgram* kernelProgram)
    : mTable(table), mProgram(program), mKernelProgram(kernelProgram) {}

int ParameterMapperPWMMod::LocalId(int id) const {
    if (id == KnobId())
        return 8;
    if (id == SourceId())
        return 217;
    return -1;
}

int ParameterMapperPWMMod::CurrentWave() {
    return Nearest(3.0 * static_cast<double>(ReadParameter(mTable, WaveId())));
}

MapperConnection ParameterMapperPWMMod::EnvelopeTo(int oscillatorSlot) const {
    return MapperConnection{mEnvelopeSlot, mEnvelopeOutput, mKind, oscillatorSlot,
                            oscillatorSlot == mDest1Slot ? mDest1Input : mDest2Input};
}

MapperConnection ParameterMapperPWMMod::LfoTo(int oscillatorSlot) const {
    return MapperConnection{mLfoSlot, mLfoOutput, mKind, oscillatorSlot,
                            oscillatorSlot == mDest1Slot ? mDest1Input : mDest2Input};
}

void ParameterMapperPWMMod::SetWidth(int oscillatorSlot, float width, int tag) {
    mKernelProgram->SetModuleParameter(mProgram, oscillatorSlot, 8, width, 0.0f, tag);
}

void ParameterMapperPWMMod::ClearOscillator1() {
    const MapperConnection envelope = EnvelopeTo(mDest1Slot);
    const MapperConnection lfo = LfoTo(mDest1Slot);
    if (envelope.Exists(*mKernelProgram, mProgram))
        envelope.Remove(*mKernelProgram, mProgram);
    if (lfo.Exists(*mKernelProgram, mProgram))
        lfo.Remove(*mKernelProgram, mProgram);
    SetWidth(mDest1Slot, 0.0f, -1);
}

// Width 0, then the modulation connection from the chosen source (moved from the
// other source when that one is connected).
void ParameterMapperPWMMod::RouteTo(int oscillatorSlot, bool lfo) {
    const std::int16_t f = ToFixed(mAmount);
    const MapperConnection wanted = lfo ? LfoTo(oscillatorSlot) : EnvelopeTo(oscillatorSlot);
    const MapperConnection other = lfo ? EnvelopeTo(oscillatorSlot) : LfoTo(oscillatorSlot);
    const std::uint16_t shape = lfo ? mLfoShape : mEnvelopeShape;
    SetWidth(oscillatorSlot, 0.0f, -1);
    if (other.Exists(*mKernelProgram, mProgram))
        mKernelProgram->ModifyConnection(mProgram, other.sourceSlot, other.sourceOutput, wanted.sourceSlot,
                                         wanted.sourceOutput, mKind, wanted.destSlot, wanted.destInput, f, shape);
    else if (!wanted.Exists(*mKernelProgram, mProgram))
        wanted.Add(*mKernelProgram, mProgram, f, shape);
}

void ParameterMapperPWMMod::ManualTo(int oscillatorSlot) {
    if (EnvelopeTo(oscillatorSlot).Remove(*mKernelProgram, mProgram) < 0)
        LfoTo(oscillatorSlot).Remove(*mKernelProgram, mProgram);
    SetWidth(oscillatorSlot, mAmount, -1);
}

void ParameterMapperPWMMod::Apply(int id, float value) {
    const int w = CurrentWave();
    const int local = LocalId(id);
    if (local == 217) {
        mSourceMode = Nearest(2.0 * static_cast<double>(value));
        switch (mSourceMode) {
        case 0:
        case 2: {
            const bool lfo = mSourceMode == 2;
            RouteTo(mDest2Slot, lfo);
            if (w == 2)
                RouteTo(mDest1Slot, lfo);
            else
                ClearOscillator1();
            break;
        }
        case 1:
            ManualTo(mDest2Slot);
            if (w == 2)
                ManualTo(mDest1Slot);
            else
                ClearOscillator1();
            break;
        default:
            if (w != 2)
                ClearOscillator1();
            break;
        }
        return;
    }
    if (local == 8) {
        switch (mSourceMode) {
        case 0:
            EnvelopeTo(mDest2Slot).SetAmount(*mKernelProgram, mProgram, ToFixed(value));
            if (w == 2)
                EnvelopeTo(mDest1Slot).SetAmount(*mKernelProgram, mProgram, ToFixed(value));
            break;
        case 1:
            SetWidth(mDest2Slot, value, id);
            if (w == 2)
                SetWidth(mDest1Slot, value, id);
            break;
        case 2:
            LfoTo(mDest2Slot).SetAmount(*mKernelProgram, mProgram, ToFixed(value));
            if (w == 2)
                LfoTo(mDest1Slot).SetAmount(*mKernelProgram, mProgram, ToFixed(value));
            break;
        default:
            break;
        }
        mAmount = value;
        if (w != 2)
            ClearOscillator1();
        return;
    }
    if (w != 2)
        ClearOscillator1();
}

float ParameterMapperPWMMod::GetValue(int id) {
    const int local = LocalId(id);
    const MapperConnection envelope = EnvelopeTo(mDest2Slot);
    const MapperConnection lfo = LfoTo(mDest2Slot);
    if (local == 8) {
        std::int16_t word = 0;
        switch (mSourceMode) {
        case -1:
            if (envelope.Exists(*mKernelProgram, mProgram))
                word = envelope.Amount(*mKernelProgram, mProgram);
            else if (lfo.Exists(*mKernelProgram, mProgram))
                word = lfo.Amount(*mKernelProgram, mProgram);
            else
                ReadModuleWord(*mKernelProgram, mProgram, mDest2Slot, 8, word);
            break;
        case 0:
            word = envelope.Amount(*mKernelProgram, mProgram);
            break;
        case 2:
            word = lfo.Amount(*mKernelProgram, mProgram);
            break;
        case 1:
            ReadModuleWord(*mKernelProgram, mProgram, mDest2Slot, 8, word);
            break;
        default:
            return mAmount;
        }
        mAmount = FromFixed(word);
        return mAmount;
    }
    if (local == 217) {
        if (envelope.Exists(*mKernelProgram, mProgram)) {
            mSourceMode = 0;
            return 0.0f;
        }
        if (lfo.Exists(*mKernelProgram, mProgram)) {
            mSourceMode = 2;
            return 1.0f;
        }
        mSourceMode = 1;
        return 0.5f;
    }
    return kNoValue;
}

std::string ParameterMapperPWMMod::GetKey(int id) const {
    switch (LocalId(id)) {
    case 8:
        return ProgramPrefix(mProgram) + "OscPwmM";
    case 217:
        return ProgramPrefix(mProgram) + "OscPwmS";
    default:
        return std::string();
    }
}

std::string ParameterMapperPWMMod::GetName(int id) const {
    if (LocalId(id) != 8)
        return "VCO PW Mode";
    switch (mSourceMode) {
    case 0:
        return "Env1 PW Mod Amount";
    case 1:
        return "PW";
    case 2:
        return "LFO PW Mod Amount";
    default:
        return std::string();
    }
}

std::string ParameterMapperPWMMod::ValueToText(int id, float value) const {
    if (LocalId(id) == 217) {
        switch (Nearest(2.0 * static_cast<double>(value))) {
        case 0:
            return "Env 1 Mod";
        case 1:
            return "Manual";
        case 2:
            return "LFO Mod";
        default:
            break;
        }
    }
    return FormatFixed(value, 3);
}

// ---------------------------------------------------------------------------
// Portamento

ParameterMapperPortamentoAmount::ParameterMapperPortamentoAmount(HalcyonKernelProgram* kernelProgram)
    : ParameterMapper("Port", "Portamento"), mKernelProgram(kernelProgram) {}

void ParameterMapperPortamentoAmount::Apply(int id, float value) {
    if (mSwitchMode == 0 || mSwitchMode == 2)
        mKernelProgram->SetModuleParameter(1, kVoiceControl, kPortamentoWord, value, 0.0f, id);
    if (mSwitchMode == 0)
        mKernelProgram->SetModuleParameter(2, kVoiceControl, kPortamentoWord, value, 0.0f, id);
}

float ParameterMapperPortamentoAmount::GetValue(int /*id*/) {
    return kNoValue;
}

ParameterMapperPortamentoIncrement::ParameterMapperPortamentoIncrement(ParameterMapperPortamentoAmount* amount,
                                                                       HalcyonParameters* table,
                                                                       HalcyonKernelProgram* kernelProgram)
    : ParameterMapper("PortSw", "Portamento Switch"), mAmount(amount), mTable(table), mKernelProgram(kernelProgram) {}

float ParameterMapperPortamentoIncrement::PortamentoTime() {
    return ReadParameter(mTable, mAmountId);
}

void ParameterMapperPortamentoIncrement::Apply(int /*id*/, float value) {
    const int m = Nearest(2.0 * static_cast<double>(value));
    if (mAmount != nullptr)
        mAmount->SetSwitchMode(m);
    switch (m) {
    case 0:
        for (int program = 1; program <= HalcyonKernelProgram::kNumParts; ++program)
            mKernelProgram->SetModuleParameter(program, kVoiceControl, kPortamentoWord, PortamentoTime(), 0.0f, -1);
        break;
    case 1:
        for (int program = 1; program <= HalcyonKernelProgram::kNumParts; ++program)
            mKernelProgram->SetModuleParameterRaw(program, kVoiceControl, kPortamentoWord, 0, -1, -1);
        break;
    case 2:
        mKernelProgram->SetModuleParameter(1, kVoiceControl, kPortamentoWord, PortamentoTime(), 0.0f, -1);
        mKernelProgram->SetModuleParameterRaw(2, kVoiceControl, kPortamentoWord, 0, -1, -1);
        break;
    default:
        break;
    }
}

float ParameterMapperPortamentoIncrement::GetValue(int /*id*/) {
    return kNoValue;
}

std::string ParameterMapperPortamentoIncrement::ValueToText(int /*id*/, float value) const {
    if (value < 0.25f)
        return "On";
    if (value < 0.75f)
        return "Off";
    return "Up";
}
