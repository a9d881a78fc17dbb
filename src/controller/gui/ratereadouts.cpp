#include "src/controller/gui/ratereadouts.h"

#include "engine/src/parameters/unitcurves.h"
#include "jucevelmoralib/src/dirovirarizov/iparametercontroller.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace Velmora::Halx::RateReadOuts {

using JuceVelmoraLib::IParameterController;
using JuceVelmoraLib::IViewControlled;

int SyncDivision(float rate)
{
    // The engine's rows of a sixteenth of the control each.
    static constexpr std::array<int, 16> kDivisions = {-8, -7, -6, -5, -4, -3, -2, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (std::size_t row = 0; row + 1 < kDivisions.size(); ++row)
        if (rate < 0.0625f * static_cast<float>(row + 1))
            return kDivisions[row];
    return kDivisions.back();
}

int ArpSyncDivision(float rate)
{
    return SyncDivision(rate);
}

int DelayTimeMs(float time)
{
    return static_cast<int>(halcyonx::units::StereoDelayTimeMs(static_cast<double>(time)));
}

std::string NoteOfDivision(int division)
{
    if (division == 0)
        return "Off";
    // A step lasts 1 / (4 d) of a whole note, or |d| / 4 of one.
    int numerator = division > 0 ? 1 : -division;
    int denominator = division > 0 ? 4 * division : 4;
    const int common = std::gcd(numerator, denominator);
    numerator /= common;
    denominator /= common;
    return std::to_string(numerator) + "/" + std::to_string(denominator);
}

std::string SeqStepText(int item)
{
    return item <= 0 ? std::string("Off") : "1/" + std::to_string(item) + " note";
}

namespace {

bool SyncOn(const std::shared_ptr<IParameterController>& sync)
{
    return sync != nullptr && sync->GetDiscreteIndex() > 0;
}

// The item of a value (0..1) of a stepped parameter of count items, as the host parameters take it.
int ItemOf(float value, int count)
{
    return std::clamp(static_cast<int>(static_cast<float>(count) * value), 0, count - 1);
}

// How the text of a parameter follows others.
enum class Following
{
    kNone,
    kSyncedRate,  // Hz, or the note value of the sync division
    kNebuloRate,  // likewise, stopped at the control's bottom while synced
    kSeqRate,     // BPM, or the host's tempo
    kSeqQuantize, // the note value of a step
    kArpRate,     // %, or the note value of the sync division
    kDelayTime,   // an FX unit's parameter: while the unit is a delay, ms or the note value
};

struct FollowingRow
{
    Following mKind = Following::kNone;
    std::vector<std::string> mFollowed;
};

// The FX unit types ("Off", "Chorus", "Delay", "Reverb", "Phaser"); a delay's times are its
// parameters 1 and 4.
constexpr int kFxTypeCount = 5;
constexpr int kFxTypeDelay = 2;

FollowingRow RowOf(const std::string& name)
{
    for (const char* program : {"PROG1_", "PROG2_"})
    {
        if (name.rfind(program, 0) != 0)
            continue;
        const std::string key = name.substr(6);
        const std::string p = program;
        if (key == "LfoRate")
            return {Following::kSyncedRate, {p + "LfoSync"}};
        if (key == "NebRat1" || key == "NebRat2" || key == "NebRat3")
            return {Following::kNebuloRate, {p + "NebSync"}};
        if (key == "SeqRate")
            return {Following::kSeqRate, {p + "SeqSync"}};
        if (key == "SeqQ")
            return {Following::kSeqQuantize, {}};
        return {};
    }
    if (name == "ArpRate")
        return {Following::kArpRate, {"ArpSync"}};
    for (const char* unit : {"FX1", "FX2"})
        if (name == std::string(unit) + "P1" || name == std::string(unit) + "P4")
            return {Following::kDelayTime, {std::string(unit) + "Typ", std::string(unit) + "Dsync"}};
    return {};
}

// The followed value at an index, 0 when missing; a two-item switch is on from 0.5.
float Followed(const FollowingValue& value, std::size_t index)
{
    return index < value.mFollowed.size() ? value.mFollowed[index] : 0.0f;
}
bool FollowedOn(const FollowingValue& value, std::size_t index)
{
    return ItemOf(Followed(value, index), 2) > 0;
}

std::string NoteText(int division)
{
    return division == 0 ? NoteOfDivision(0) : NoteOfDivision(division) + " note";
}

std::string KindText(Following kind, const FollowingValue& value)
{
    switch (kind)
    {
    case Following::kSyncedRate:
    case Following::kNebuloRate:
        if (!FollowedOn(value, 0))
            return value.mNumber + " Hz";
        return NoteText(kind == Following::kNebuloRate && !(value.mValue > 0.0f) ? 0 : SyncDivision(value.mValue));
    case Following::kSeqRate:
        return FollowedOn(value, 0) ? std::string("host tempo") : value.mNumber + " BPM";
    case Following::kSeqQuantize:
        return SeqStepText(value.mItem);
    case Following::kArpRate:
        return FollowedOn(value, 0) ? NoteText(ArpSyncDivision(value.mValue)) : value.mNumber + " %";
    case Following::kDelayTime:
        if (ItemOf(Followed(value, 0), kFxTypeCount) != kFxTypeDelay)
            return value.mNumber + " %";
        return FollowedOn(value, 1) ? NoteText(SyncDivision(value.mValue))
                                    : std::to_string(DelayTimeMs(value.mValue)) + " ms";
    case Following::kNone:
        break;
    }
    return {};
}

// The parameter's own text without the blank an empty unit leaves.
std::string PlainText(IViewControlled& view, std::uint32_t id)
{
    std::string text = view.IViewControlled::GetValueText(id);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// The parameter's number as the view shows it, without a unit.
std::string PlainNumber(IViewControlled& view, std::uint32_t id)
{
    std::string text = view.GetValueAsText(id);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

} // namespace

bool HasFollowingText(const std::string& name)
{
    return RowOf(name).mKind != Following::kNone;
}

std::vector<std::string> FollowedNames(const std::string& name)
{
    return RowOf(name).mFollowed;
}

std::string FollowingText(const std::string& name, const FollowingValue& value)
{
    return KindText(RowOf(name).mKind, value);
}

TextFunction Make(const std::string& kind, IViewControlled& control, std::shared_ptr<IParameterController> sync)
{
    IViewControlled* const view = &control;
    if (kind == "degrees")
        return [view](std::uint32_t id) { return PlainText(*view, id) + "\u00b0"; };
    const Following following = kind == "seq-quantize" ? Following::kSeqQuantize
                                : kind == "seq-rate"   ? Following::kSeqRate
                                : kind == "arp-rate"   ? Following::kArpRate
                                                       : Following::kNone;
    if (following == Following::kNone)
        return {};
    return [view, sync, following](std::uint32_t id) {
        IParameterController* controller = view->GetParamController(id);
        FollowingValue value{controller->GetValue(), controller->GetDiscreteIndex(), {}, {}};
        if (following != Following::kSeqQuantize)
            value.mNumber = PlainNumber(*view, id);
        value.mFollowed.push_back(SyncOn(sync) ? 1.0f : 0.0f);
        return KindText(following, value);
    };
}

TextFunction MakeFollowing(const std::string& name, IViewControlled& control,
                           std::vector<std::shared_ptr<IParameterController>> followed)
{
    if (!HasFollowingText(name))
        return {};
    IViewControlled* const view = &control;
    return [view, name, followed = std::move(followed)](std::uint32_t id) {
        IParameterController* controller = view->GetParamController(id);
        FollowingValue value{controller->GetValue(), controller->GetDiscreteIndex(), PlainNumber(*view, id), {}};
        for (const auto& other : followed)
            value.mFollowed.push_back(other != nullptr ? other->GetValue() : 0.0f);
        return FollowingText(name, value);
    };
}

} // namespace Velmora::Halx::RateReadOuts
