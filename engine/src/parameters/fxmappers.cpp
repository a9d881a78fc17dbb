#include "fxmappers.h"

#include "engine/src/kernel/kernelprogram.h"
#include "parametertable.h"

#include <cmath>

namespace {
int TruncWord(float v) {
    const double t = std::trunc(static_cast<double>(v));
    if (!(t == t))
        return 0;
    return t > 32767.0 ? 32767 : (t < -32768.0 ? -32768 : static_cast<int>(t));
}
} // namespace

// --- FxMapper ---------------------------------------------------------------------------

void FxMapper::SetFxParameter(int p, float value, std::int32_t tag) {
    mKernelProgram->SetModuleParameterRaw(0, Slot(), p, ToFixed(value), p + 10, tag);
}

bool FxMapper::FxWord(int p, int& word) const {
    int count = 0;
    const std::uint16_t* words = mKernelProgram->GetModuleParameters(0, Slot(), &count);
    if (words == nullptr || p + 10 < 0 || p + 10 >= count)
        return false;
    word = static_cast<std::int16_t>(words[p + 10]);
    return true;
}

float FxMapper::GetFxParameter(int p) const {
    int w = 0;
    return FxWord(p, w) ? static_cast<float>(w) / 16384.0f : kNoValue;
}

void FxMapper::SetFxChoice(int p, float value, std::int32_t tag) {
    mKernelProgram->SetModuleParameterRaw(0, Slot(), p, static_cast<std::int16_t>(Nearest(3.0 * value)), p + 10,
                                          tag);
}

void FxMapper::SetFxSwitch(int p, float value, std::int32_t tag) {
    mKernelProgram->SetModuleParameterRaw(0, Slot(), p, static_cast<std::int16_t>(TruncWord(value)), p + 10, tag);
}

// --- FxTableMapper ----------------------------------------------------------------------

FxTableMapper::FxTableMapper(halcyonx::HalcyonKernelProgram* kernelProgram, int unit, std::vector<Row> rows,
                             std::initializer_list<int> flagZero)
    : FxMapper(kernelProgram, unit), mRows(std::move(rows)) {
    for (int id : flagZero)
        for (Row& r : mRows)
            if (r.id == id)
                r.flag = 0;
}

const FxTableMapper::Row* FxTableMapper::Find(int n) const {
    for (const Row& r : mRows)
        if (r.id == n)
            return &r;
    return nullptr;
}

void FxTableMapper::Apply(int id, float value) {
    const Row* r = Find(ParameterIdRules::NormalisedFxUnitId(id));
    if (r == nullptr)
        return;
    switch (r->kind) {
    case Kind::Parameter: SetFxParameter(r->p, value, id); break;
    case Kind::Pair:
        SetFxParameter(r->p, value, id);
        SetFxParameter(r->p + 1, value, id);
        break;
    case Kind::Switch:
    case Kind::SwitchWriteOnly: SetFxSwitch(r->p, value, id); break;
    case Kind::Choice: SetFxChoice(r->p, value, id); break;
    case Kind::Nothing: break;
    }
}

float FxTableMapper::GetValue(int id) {
    const Row* r = Find(ParameterIdRules::NormalisedFxUnitId(id));
    if (r == nullptr)
        return kNoValue;
    int w = 0;
    switch (r->kind) {
    case Kind::Parameter:
    case Kind::Pair: return GetFxParameter(r->p);
    case Kind::Switch: return FxWord(r->p, w) ? static_cast<float>(w) : kNoValue;
    case Kind::Choice: return FxWord(r->p, w) ? static_cast<float>(w) / 3.0f : kNoValue;
    case Kind::SwitchWriteOnly:
    case Kind::Nothing: return kNoValue;
    }
    return kNoValue;
}

std::string FxTableMapper::GetName(int id) const {
    const Row* r = Find(ParameterIdRules::NormalisedFxUnitId(id));
    return r != nullptr ? std::string(r->name) : std::string();
}

std::uint8_t FxTableMapper::GetFlag(int id) const {
    const Row* r = Find(ParameterIdRules::NormalisedFxUnitId(id));
    return r != nullptr ? r->flag : ParameterMapper::GetFlag(id);
}

std::string FxTableMapper::ValueToText(int id, float value) const {
    if (ParameterIdRules::NormalisedFxUnitId(id) == 189)
        return FormatFixed(100.0 * static_cast<double>(value), 1) + "%";
    return FormatFixed(value, 3);
}

using FK = FxTableMapper::Kind;

FxChorusMapper::FxChorusMapper(halcyonx::HalcyonKernelProgram* kernelProgram, int unit)
    : FxTableMapper(kernelProgram, unit,
                    {{189, "Chorus Dry/Wet", FK::Parameter, 17},
                     {190, "Chorus Depth", FK::Parameter, 10},
                     {191, "Chorus Rate", FK::Parameter, 9},
                     {192, "Chorus Delay Time", FK::Parameter, 8},
                     {193, "Chorus Feedback", FK::Parameter, 12},
                     {194, "Chorus Spread", FK::Parameter, 13},
                     {199, "Chorus Output", FK::Parameter, 18},
                     {943, "Chorus Bypass", FK::Switch, 19},
                     {944, "Chorus Midi Sync", FK::Switch, 16}},
                    {191, 192, 199, 943, 944}) {}

FxDelayMapper::FxDelayMapper(halcyonx::HalcyonKernelProgram* kernelProgram, int unit)
    : FxTableMapper(kernelProgram, unit,
                    {{189, "Delay Dry/Wet", FK::Parameter, 17},
                     {190, "Delay Time 1", FK::Parameter, 7},
                     {191, "Delay Feedback 1", FK::Parameter, 9},
                     {192, "Delay Cross Feedback 1", FK::Parameter, 11},
                     {193, "Delay Time 2", FK::Parameter, 8},
                     {194, "Delay Feedback 2", FK::Parameter, 10},
                     {195, "Delay Cross Feedback 2", FK::Parameter, 12},
                     {196, "Delay Damping", FK::Parameter, 14},
                     {197, "Delay ?? ", FK::Nothing, 0},
                     {199, "Delay Output", FK::Parameter, 19},
                     {937, "Delay Bypass", FK::Switch, 20},
                     {940, "Delay Sync", FK::Switch, 18},
                     {941, "", FK::SwitchWriteOnly, 16}},
                    {196, 199, 937, 940}) {}

std::string FxDelayMapper::ValueToText(int id, float value) const {
    const int n = ParameterIdRules::NormalisedFxUnitId(id);
    if (n == 190 || n == 193)
        return FormatFixed(4000.0 * static_cast<double>(value), 0) + " ms";
    return FxTableMapper::ValueToText(id, value);
}

FxReverbMapper::FxReverbMapper(halcyonx::HalcyonKernelProgram* kernelProgram, int unit)
    : FxTableMapper(kernelProgram, unit,
                    {{189, "Reverb Dry/Wet", FK::Parameter, 13},
                     {190, "Reverb Size", FK::Pair, 7},
                     {191, "Reverb High Damping", FK::Pair, 9},
                     {192, "Reverb Pre-Delay", FK::Parameter, 12},
                     {193, "Reverb Low Damping", FK::Parameter, 11},
                     {199, "Reverb Output", FK::Parameter, 15},
                     {950, "Reverb Bypass", FK::Switch, 16}},
                    {191, 192, 193, 199, 950}) {}

FxPhaserMapper::FxPhaserMapper(halcyonx::HalcyonKernelProgram* kernelProgram, int unit)
    : FxTableMapper(kernelProgram, unit,
                    {{189, "Phaser Dry/Wet", FK::Parameter, 25},
                     {190, "Phaser Rate 1", FK::Parameter, 12},
                     {191, "Phaser Depth 1", FK::Parameter, 10},
                     {192, "Phaser Feedback 1", FK::Parameter, 8},
                     {193, "Phaser Rate 2", FK::Parameter, 17},
                     {194, "Phaser Depth 2", FK::Parameter, 15},
                     {195, "Phaser Feedback 2", FK::Parameter, 13},
                     {199, "Phaser Output", FK::Parameter, 28},
                     {945, "Phaser ", FK::Switch, 29},
                     {946, "Phaser ", FK::Choice, 11},
                     {947, "Phaser ", FK::Choice, 16},
                     {948, "Phaser Link", FK::Switch, 22},
                     {949, "Phaser Midi Sync", FK::Switch, 20}},
                    {190, 193, 199, 945, 946, 947, 948, 949}) {}

// --- FxSelectorMapper -------------------------------------------------------------------

FxSelectorMapper::FxSelectorMapper(HalcyonParameters* table, halcyonx::HalcyonKernelProgram* kernelProgram, int unit)
    : mTable(table), mKernelProgram(kernelProgram), mUnit(unit) {
    mMappers[0] = std::make_unique<FxBypassMapper>(kernelProgram, unit);
    mMappers[1] = std::make_unique<FxChorusMapper>(kernelProgram, unit);
    mMappers[2] = std::make_unique<FxDelayMapper>(kernelProgram, unit);
    mMappers[3] = std::make_unique<FxReverbMapper>(kernelProgram, unit);
    mMappers[4] = std::make_unique<FxPhaserMapper>(kernelProgram, unit);
}

FxSelectorMapper::~FxSelectorMapper() = default;

int FxSelectorMapper::TypeOfModule(int moduleType) {
    switch (moduleType) {
    case 24: return 1;
    case 28: return 2;
    case 29: return 3;
    case 40: return 4;
    default: return 0;
    }
}

void FxSelectorMapper::Apply(int id, float value) {
    if (ParameterIdRules::NormalisedFxUnitId(id) == kTypeId) {
        int c = Nearest(4.0 * static_cast<double>(value));
        c = c < 0 ? 0 : (c > 4 ? 4 : c);
        // The type the unit already holds (a state, a preset, a host resending its values)
        // keeps the unit's values: the defaults are for a newly chosen type.
        int count = 0;
        const std::uint16_t* words = mKernelProgram->GetModuleParameters(0, 35 + mUnit, &count);
        const bool holds = words != nullptr && count > 11 && words[10] == 0x0103 &&
                           TypeOfModule((words[11] >> 8) & 0xFF) == c;
        mCurrentType = c;
        if (!holds)
            mKernelProgram->SetFxType(mUnit, c);
        if (mTable != nullptr && !holds) {
            auto refresh = [&](int b) {
                const int i = HalcyonParameters::FxUnitParameterId(b, mUnit);
                float x = -1.0f;
                if (ParameterMapper* m = mTable->Mapper(i))
                    x = m->GetValue(i);
                if (x >= 0.0f)
                    mTable->Value(i) = x;
                else
                    x = mTable->Value(i);
                mTable->SetParameterValue(i, x);
            };
            for (int b = 189; b <= 199; ++b)
                refresh(b);
            for (int b = 937; b <= 950; ++b)
                refresh(b);
        }
    }
    Current().Apply(id, value);
}

float FxSelectorMapper::GetValue(int id) {
    if (ParameterIdRules::NormalisedFxUnitId(id) == kTypeId) {
        int count = 0;
        const std::uint16_t* words = mKernelProgram->GetModuleParameters(0, 35 + mUnit, &count);
        const int moduleType = words != nullptr && count > 11 ? (words[11] >> 8) & 0xFF : 0;
        mCurrentType = TypeOfModule(moduleType);
        return static_cast<float>(mCurrentType) * 0.25f;
    }
    return Current().GetValue(id);
}

std::string FxSelectorMapper::KeySuffix(int n) {
    if (n == 189)
        return "DW";
    if (n >= 190 && n <= 198)
        return std::string{'P', static_cast<char>('0' + (n - 189))};
    if (n == 199)
        return "Out";
    static const char* const kOptions[] = {"Typ", "Dbp", "Don1", "Don2", "Dsync", "Dlink", "Ddisp", "Fbp",
                                           "Fsync", "Pbp", "Pshp1", "Pshp2", "Plink", "Psync", "Rbp"};
    if (n >= 936 && n <= 950)
        return kOptions[n - 936];
    return std::string();
}

std::string FxSelectorMapper::GetKey(int id) const {
    return std::string("FX") + (mUnit == 0 ? "1" : "2") + KeySuffix(ParameterIdRules::NormalisedFxUnitId(id));
}

std::string FxSelectorMapper::GetName(int id) const { return Current().GetName(id); }
std::uint8_t FxSelectorMapper::GetFlag(int id) const { return Current().GetFlag(id); }
std::string FxSelectorMapper::ValueToText(int id, float value) const { return Current().ValueToText(id, value); }
