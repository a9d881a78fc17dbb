// The work a multi-band EQ display repeats while a band is dragged (one band's response, then
// the curve of all eight) at 1000 columns, and an LFO screen's geometry rebuilt at 1000 columns.

#include "jucevelmoralib/src/dirovirarizov/iparametercontroller.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/widgets/eq/multibandeq.h"
#include "jucevelmoralib/src/widgets/lfo/lfoshapescreen.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace Velmora::JuceVelmoraLib;
using Velmora::MappingTools::Mapping;

// Serves as the component width and as the item count, so the reported items per second are
// columns per second.
constexpr int kColumns = 1000;
constexpr int kBands = 8;

void EnsureJuce()
{
    // Created on the first call and never deleted, so JUCE stays initialised until the process
    // ends and later calls cost nothing.
    static juce::ScopedJuceInitialiser_GUI* init = new juce::ScopedJuceInitialiser_GUI();
    (void)init;
}

// Plain values and display ranges by parameter id.
std::map<std::uint32_t, float> gValues;
// Ids run in fours per band. The fourth id of a band gets no entry in MakeEq; a lookup through
// operator[] would insert a default Mapping for it.
std::map<std::uint32_t, Mapping> gMappings;

// Keeps no value of its own: reads and writes go to the global maps under the inherited id, so two
// controllers with the same id see the same value.
class ValueController : public IParameterController
{
public:
    using IParameterController::IParameterController;
    // An id without a value reads as 0, and the read inserts that entry.
    float GetValue() override { return gValues[mControllerParamId]; }
    void GetData(const void*&, std::uint32_t&) override {}
    std::string GetDataAsString() override { return {}; }
    bool HasName() const override { return false; }
    bool IsDiscrete() const override { return false; }
    int GetNbDiscreteValues() const override { return 0; }
    int GetDiscreteIndex() override { return 0; }
    bool IsResetable() const override { return false; }
    float GetDefaultValue() override { return 0.0f; }
    int GetProcessorParamId() const override { return -1; }
    std::string GetName() const override { return {}; }
    std::string GetDisplayName() override { return {}; }
    std::string GetValueText() override { return {}; }
    std::string GetUnitName() const override { return {}; }
    std::vector<std::string> GetDiscreteValues() const override { return {}; }
    // Returns a reference into the map. It stays valid while other ids are added, because std::map
    // does not move its nodes.
    const Mapping& GetMapping() const override { return gMappings[mControllerParamId]; }
    bool IsMidiAssignable() const override { return false; }
    bool IsMappable() const override { return false; }
    bool IsAutomatable() const override { return false; }
    bool MarksPresetModified() const override { return false; }
    bool IsDataParam() const override { return false; }
    bool BeginEdit() override { return true; }
    bool EndEdit() override { return true; }
    bool Select(bool) override { return false; }
    void SetValue(float value, bool) override { gValues[mControllerParamId] = value; }
    void SetData(const void*, std::uint32_t, bool) override {}
};

class ValueGenerator : public IParameterControllerGenerator
{
public:
    IParameterController* CreateParameterController(std::uint32_t id, SmartComponent*, IViewControlled* view) override
    {
        // The generator keeps no pointer to the new controller, so releasing it is up to the
        // caller.
        return new ValueController(id, view);
    }
    void Rebind(IParameterController* controller, std::uint32_t id) override { controller->SetParamId(id); }
};

// Eight bands (shelves at the ends, peaks between), laid out at 1000 x 301.
std::unique_ptr<MultiBandEQ> MakeEq(ValueGenerator& generator)
{
    std::string xml = "<multibandeq>";
    for (int b = 0; b < kBands; ++b)
    {
        // Band b owns ids 4b to 4b + 3 in the order frequency, gain, Q, active; band 3 has 12 to
        // 15. The titles below must keep this order.
        const std::uint32_t first = static_cast<std::uint32_t>(4 * b);
        gMappings[first] = Mapping(20.0f, 20000.0f, "linear");
        gMappings[first + 1] = Mapping(-15.0f, 15.0f, "linear");
        gMappings[first + 2] = Mapping(0.1f, 10.0f, "linear");
        // Spreads the bands evenly, from 0.02 for the first to 0.86 for the eighth.
        gValues[first] = 0.02f + 0.12f * static_cast<float>(b);
        gValues[first + 1] = b % 2 == 0 ? 0.7f : 0.35f;
        gValues[first + 2] = 0.1f;
        gValues[first + 3] = 1.0f;
        const char* type = b == 0 ? "LowShelf" : (b == kBands - 1 ? "HiShelf" : "Peak");
        xml += std::string("<band type='") + type + "'>";
        const char* titles[] = {"Freq", "Gain", "Q", "Active"};
        for (std::uint32_t k = 0; k < 4; ++k)
            xml += "<multiple_params param='" + std::to_string(first + k) + "' title='" + titles[k] + "'/>";
        xml += "</band>";
    }
    xml += "</multibandeq>";
    Velmora::XmlDocument document;
    // Parsing takes the writable buffer of xml, and the nodes may point into it, so xml must stay
    // alive and unchanged while the document is read.
    document.parse<0>(xml.data());
    DirovirarizOV::UIBuilderContext context;
    // Must be set before Create, which receives the generator only through this context.
    context.mParamControllerGenerator = &generator;
    auto component = MultiBandEQ::Create(document.first_node(), "eq", context);
    // The cast is unchecked and holds only because the root element describes a multi-band EQ.
    // Ownership moves from the base pointer to the returned one.
    std::unique_ptr<MultiBandEQ> eq(static_cast<MultiBandEQ*>(component.release()));
    eq->setSize(kColumns, 301);
    // Pushes ids 0 to 31, each to the band that owns it, so the widget holds the values above
    // before any timing starts.
    for (int b = 0; b < kBands; ++b)
        for (std::uint32_t k = 0; k < 4; ++k)
            eq->GetBand(b)->UpdateViewFromModel(static_cast<std::uint32_t>(4 * b) + k);
    return eq;
}

void BM_ComputeResponse(benchmark::State& state)
{
    EnsureJuce();
    // Declared before eq, so it outlives the widget built with it.
    ValueGenerator generator;
    auto eq = MakeEq(generator);
    // A peak band with ids 12 to 15, frequency value 0.38 and gain value 0.35.
    Band* band = eq->GetBand(3);
    for (auto _ : state)
    {
        band->ComputeResponse(false);
        benchmark::DoNotOptimize(band->GetMagnitudes().data());
    }
    state.SetItemsProcessed(state.iterations() * kColumns);
}
BENCHMARK(BM_ComputeResponse);

void BM_UpdateCurve(benchmark::State& state)
{
    EnsureJuce();
    ValueGenerator generator;
    auto eq = MakeEq(generator);
    // The loop repeats only the curve; it does not itself ask any band to recompute its response.
    for (auto _ : state)
    {
        eq->UpdateCurve();
        benchmark::DoNotOptimize(eq->GetCurve().data());
    }
    state.SetItemsProcessed(state.iterations() * kColumns);
}
BENCHMARK(BM_UpdateCurve);

void BM_LfoBuildGeometry(benchmark::State& state)
{
    // BuildGeometry is static and works from this state alone, so no component is built and
    // EnsureJuce is not called.
    LfoShapeScreen::State lfo;
    lfo.mShapes = {LfoShapeScreen::kSine, LfoShapeScreen::kTriangle, LfoShapeScreen::kSampleAndHold};
    lfo.mMorph = 1.4f;
    lfo.mSkew = 0.3f;
    lfo.mWidth = kColumns;
    lfo.mHeight = 200;
    for (auto _ : state)
    {
        // A new Geometry is built and destroyed in each pass, so its allocations are part of the
        // measured time.
        LfoShapeScreen::Geometry geometry = LfoShapeScreen::BuildGeometry(lfo);
        benchmark::DoNotOptimize(geometry.mCurveStrip.data());
    }
    state.SetItemsProcessed(state.iterations() * kColumns);
}
BENCHMARK(BM_LfoBuildGeometry);

} // namespace
