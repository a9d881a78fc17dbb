#include "multimapper.h"

#include "engine/src/kernel/kernel.h"
#include "engine/src/kernel/kernelprogram.h"
#include "parametertable.h"

#include <charconv>
#include <cmath>
#include <cstdint>

using halcyonx::HalcyonKernelProgram;

namespace {

constexpr int kMasterSlot = 34;

struct KeyName {
    int id;
    const char* key;
    const char* name;
};

constexpr KeyName kKeyNames[] = {
    {184, "Volume", "Volume"},
    {185, "Balance", "Balance"},
    {187, "MasTune", "Master Tune"},
    {188, "MasDTune", "Detune"},
    {234, "PROG1_Hhold", "Hold"},   // stored states use this key as written
    {235, "PROG2_Hold", "Hold"},
    {932, "PlPrio", "PlPrio"},
    {933, "UniVPN", "UniVPN"},
    {934, "PWheel", "Pitch Wheel"},
    {935, "HoldPedal", "Hold Pedal"},
    {966, "Polyphon", "Polyphon"},
    {968, "A440on", "A440on"},
    {981, "TOOLTIP_TEXT", "TOOLTIP_TEXT"},
    {982, "TOOLTIP_UPDATE", "TOOLTIP_UPDATE"},
    {983, "AFTERTOUCH", "AFTERTOUCH"},
    {984, "PANIC", "PANIC"},
    {985, "PresetLoading", "PresetLoading"},
};

const KeyName* Find(int id) {
    for (const KeyName& k : kKeyNames)
        if (k.id == id)
            return &k;
    return nullptr;
}

// trunc(32768 x) as a 16-bit word.
std::int16_t Word32768(double x) {
    const double t = std::trunc(32768.0 * x);
    if (!(t > -2147483648.0 && t < 2147483648.0))
        return 0;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::int64_t>(t) & 0xFFFF));
}

float TuningOf(float value) {
    return (value - 0.5f) * 26.0f + 440.0f;
}

} // namespace

HalcyonMultiParamsMapper::HalcyonMultiParamsMapper(HalcyonKernelProgram* kernelProgram, HalcyonParameters* table)
    : mKernelProgram(kernelProgram), mTable(table) {}

float HalcyonMultiParamsMapper::DriftAmount(float value) {
    const double v = value;
    double x;
    if (v < 0.05)
        x = 20.0 * v - 5.0;
    else if (v < 0.5)
        x = 7.555556 * v - 4.377778;
    else
        x = 2.4 * v - 1.8;
    return static_cast<float>(std::pow(10.0, x));
}

float HalcyonMultiParamsMapper::DriftValue(float amount) {
    const float d = amount > 0.0f ? 20.0f * std::log10(amount) : 0.0f;
    if (d < -80.0f)
        return (d + 100.0f) * 0.0025f;
    if (d < -12.0f)
        return (d + 87.55556f) / 151.11111f;
    return (d + 36.0f) / 48.0f;
}

void HalcyonMultiParamsMapper::SetHoldPair(int id, float value) {
    const bool on = value > 0.5f;
    const int own = id == kHoldProgram1 ? 0 : 1;
    mKernelProgram->SetHold(own, on);
    const bool dual = mTable != nullptr && Nearest(2.0 * static_cast<double>(mTable->Value(kMultiModeId))) == 1;
    if (dual) {
        mKernelProgram->SetHold(1 - own, on);
        mTable->SetParameterValue(id == kHoldProgram1 ? kHoldProgram2 : kHoldProgram1, value);
    }
}

void HalcyonMultiParamsMapper::Apply(int id, float value) {
    HalcyonKernelProgram& kp = *mKernelProgram;
    switch (id) {
    case kVolume:
    case kBalance: {
        int count = 0;
        std::uint16_t* master = kp.GetModuleParameters(0, kMasterSlot, &count);
        if (master == nullptr || count <= 28)
            return;
        if (id == kVolume) {
            master[28] = static_cast<std::uint16_t>(ToFixed(value));
        } else if (value < 0.5f) {
            master[7] = static_cast<std::uint16_t>(Word32768(value));
            master[11] = 16384;
        } else {
            master[7] = 16384;
            master[11] = static_cast<std::uint16_t>(Word32768(1.0 - static_cast<double>(value)));
        }
        kp.SendModuleData(0, kMasterSlot);
        return;
    }
    case kMasterTune:
        if (auto* k = kp.Kernel())
            k->Context().tuningReference.store(TuningOf(value), std::memory_order_relaxed);
        return;
    case kDetune:
        if (auto* k = kp.Kernel())
            k->Context().driftAmount.store(DriftAmount(value), std::memory_order_relaxed);
        return;
    case kHoldProgram1:
    case kHoldProgram2:
        SetHoldPair(id, value);
        return;
    case kPlayPriority:
        kp.monoPriority = Choice(3, value);
        kp.ApplyPlayMode();
        return;
    case kUnisonVoices:
        kp.unisonVoices = Choice(3, value) + 2;
        kp.ApplyPlayMode();
        return;
    case kPitchWheel: {
        kp.pitchWheel = value;
        double w = std::trunc(32768.0 * static_cast<double>(value));
        w = w < 0.0 ? 0.0 : (w > 65535.0 ? 65535.0 : w);   // unsigned 16-bit word
        if (auto* k = kp.Kernel())
            for (int program = 1; program <= 2; ++program)
                k->PostMessage(halcyonx::KernelMessage::Make(halcyonx::kOpPitchBend, program,
                                                             {static_cast<std::uint16_t>(w)}));
        return;
    }
    case kHoldPedal: {
        const bool on = value > 0.5f;
        kp.SetHold(0, on);
        kp.SetHold(1, on);
        if (mTable != nullptr) {
            mTable->SetParameterValue(kHoldProgram2, value);
            mTable->SetParameterValue(kHoldProgram1, value);
        }
        return;
    }
    case kPolyphony:
        kp.partVoices = Choice(31, value) + 2;
        kp.ApplyPlayMode();
        return;
    case kTestTone:
        if (auto* k = kp.Kernel())
            k->SetTestTone(value > 0.5f);
        return;
    default:
        return;
    }
}

void HalcyonMultiParamsMapper::ApplyWrite(int id, float value, float previous) {
    if (id == kHoldPedal && (value > 0.5f) == (previous > 0.5f))
        return;
    ParameterMapper::ApplyWrite(id, value, previous);
}

float HalcyonMultiParamsMapper::GetValue(int id) {
    const HalcyonKernelProgram& kp = *mKernelProgram;
    switch (id) {
    case kVolume:
    case kBalance: {
        int count = 0;
        const std::uint16_t* master = kp.GetModuleParameters(0, kMasterSlot, &count);
        if (master == nullptr || count <= 28)
            return kNoValue;
        if (id == kVolume)
            return FromFixed(static_cast<std::int16_t>(master[28]));
        const float b = FromFixed(static_cast<std::int16_t>(master[11]));
        if (b != 1.0f)
            return 1.0f - b / 2.0f;
        return static_cast<float>(static_cast<std::int16_t>(master[7])) / 32768.0f;
    }
    case kMasterTune:
        if (auto* k = kp.Kernel())
            return (k->Context().tuningReference.load(std::memory_order_relaxed) - 440.0f) * 0.03846154f + 0.5f;
        return kNoValue;
    case kDetune:
        if (auto* k = kp.Kernel())
            return DriftValue(k->Context().driftAmount.load(std::memory_order_relaxed));
        return kNoValue;
    case kHoldProgram1:
        return kp.Hold(0) ? 0.75f : 0.25f;
    case kHoldProgram2:
        return kp.Hold(1) ? 0.75f : 0.25f;
    case kPlayPriority:
        return static_cast<float>(kp.monoPriority) * 0.5f;
    case kUnisonVoices:
        return static_cast<float>(kp.unisonVoices - 2) * 0.5f;
    case kPitchWheel:
        return kp.pitchWheel;
    case kHoldPedal:
        return kp.Hold(0) && kp.Hold(1) ? 1.0f : 0.0f;
    case kPolyphony:
        return static_cast<float>(kp.partVoices - 2) * 0.033333335f;
    case kTestTone:
        if (auto* k = kp.Kernel())
            return k->TestToneOn() ? 0.75f : 0.25f;
        return kNoValue;
    default:
        return kNoValue;
    }
}

std::string HalcyonMultiParamsMapper::GetKey(int id) const {
    const KeyName* k = Find(id);
    return k != nullptr ? k->key : std::string();
}

std::string HalcyonMultiParamsMapper::GetName(int id) const {
    const KeyName* k = Find(id);
    return k != nullptr ? k->name : std::string();
}

std::string HalcyonMultiParamsMapper::ValueToText(int id, float value) const {
    if (id == kMasterTune)
        return FormatFixed(TuningOf(value), 2) + " Hz";
    if (id == kPitchWheel) {
        const double percent = std::trunc(static_cast<double>((value - 0.5f) * 200.0f));
        const int p = percent > 1e9 ? 1000000000 : (percent < -1e9 ? -1000000000 : static_cast<int>(percent));
        char text[24];
        char* end = text;
        if (p >= 0)
            *end++ = '+';
        end = std::to_chars(end, text + sizeof text - 1, p).ptr;
        *end++ = '%';
        return std::string(text, end);
    }
    return FormatFixed(value, 3);
}
