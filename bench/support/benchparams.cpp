/*
 * Backs widget parameters with plain maps instead of a real plug-in. The generator hands out
 * controllers that all refer to its one store and its own copy of the options. A write goes into
 * the store first and then, if notification applies, calls the bound view, which can read the new
 * value back through its controller. Changing the maps directly reaches no view.
 */
#include "bench/support/benchparams.h"

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace Velmora::Bench {

BenchParamController::BenchParamController(std::uint32_t id, JuceVelmoraLib::IViewControlled* view,
                                           BenchParams& params, const BenchParamOptions& options)
    : IParameterController(id, view)
    , mParams(params)
    , mOptions(options)
{
}

// Without data storage the caller's pointer and size stay untouched. Otherwise the pointer is
// borrowed from the store and holds only until that block is next changed.
void BenchParamController::GetData(const void*& data, std::uint32_t& size)
{
    if (!mOptions.storesData)
        return;
    const std::string& block = mParams.data[mControllerParamId];
    data = block.data();
    size = static_cast<std::uint32_t>(block.size());
}

std::string BenchParamController::GetDataAsString()
{
    return mOptions.storesData ? mParams.data[mControllerParamId] : std::string();
}

int BenchParamController::GetNbDiscreteValues() const
{
    const auto found = mParams.discreteCounts.find(mControllerParamId);
    return found == mParams.discreteCounts.end() ? 0 : found->second;
}

// Repeats one text for each value: a count of 3 gives three equal strings, a count of 0 an empty
// list.
std::vector<std::string> BenchParamController::GetDiscreteValues() const
{
    return std::vector<std::string>(static_cast<std::size_t>(GetNbDiscreteValues()), mOptions.discreteValueText);
}

const MappingTools::Mapping& BenchParamController::GetMapping() const
{
    const auto found = mParams.mappings.find(mControllerParamId);
    return found == mParams.mappings.end() ? mOptions.mapping : found->second;
}

// Notification needs both the argument and the option here, while SetData asks for the argument
// alone.
void BenchParamController::SetValue(float value, bool notify)
{
    mParams.values[mControllerParamId] = value;
    if (notify && mOptions.notifyOnSetValue && mView != nullptr)
        mView->UpdateViewFromModel(mControllerParamId);
}

void BenchParamController::SetData(const void* bytes, std::uint32_t size, bool notify)
{
    if (!mOptions.storesData)
        return;
    mParams.data[mControllerParamId].assign(static_cast<const char*>(bytes), size);
    if (notify && mView != nullptr)
        mView->UpdateViewFromModel(mControllerParamId);
}

BenchParamGenerator::BenchParamGenerator(BenchParams& params, BenchParamOptions options)
    : mParams(params)
    , mOptions(std::move(options))
{
}

JuceVelmoraLib::IParameterController* BenchParamGenerator::CreateParameterController(
    std::uint32_t id, JuceVelmoraLib::SmartComponent*, JuceVelmoraLib::IViewControlled* view)
{
    return new BenchParamController(id, view, mParams, mOptions);
}

void EnsureJuce()
{
    static juce::ScopedJuceInitialiser_GUI* init = new juce::ScopedJuceInitialiser_GUI();
    (void)init;
}

} // namespace Velmora::Bench
