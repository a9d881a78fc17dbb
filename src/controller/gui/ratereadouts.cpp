#include "src/controller/gui/ratereadouts.h"

#include "jucevelmoralib/src/dirovirarizov/iparametercontroller.h"

#include <array>
#include <cmath>
#include <numeric>

namespace Velmora::Halx::RateReadOuts {

using JuceVelmoraLib::IParameterController;
using JuceVelmoraLib::IViewControlled;

int ArpSyncDivision(float rate)
{
    // The engine's rows of a sixteenth of the control each.
    static constexpr std::array<int, 16> kDivisions = {-8, -7, -6, -5, -4, -3, -2, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (std::size_t row = 0; row + 1 < kDivisions.size(); ++row)
        if (rate < 0.0625f * static_cast<float>(row + 1))
            return kDivisions[row];
    return kDivisions.back();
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

// The parameter's own text without the blank an empty unit leaves.
std::string PlainText(IViewControlled& view, std::uint32_t id)
{
    std::string text = view.IViewControlled::GetValueText(id);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

} // namespace

TextFunction Make(const std::string& kind, IViewControlled& control, std::shared_ptr<IParameterController> sync)
{
    IViewControlled* const view = &control;
    if (kind == "seq-quantize")
        return [view](std::uint32_t id) { return SeqStepText(view->GetParamController(id)->GetDiscreteIndex()); };
    if (kind == "seq-rate")
        return [view, sync](std::uint32_t id) {
            return SyncOn(sync) ? std::string("host tempo") : PlainText(*view, id) + " BPM";
        };
    if (kind == "degrees")
        return [view](std::uint32_t id) { return PlainText(*view, id) + "\u00b0"; };
    if (kind == "arp-rate")
        return [view, sync](std::uint32_t id) {
            if (!SyncOn(sync))
                return view->IViewControlled::GetValueText(id);
            return NoteOfDivision(ArpSyncDivision(view->GetParamController(id)->GetValue())) + " note";
        };
    return {};
}

} // namespace Velmora::Halx::RateReadOuts
