#pragma once

// Parameters for widget benchmarks: a store of values and data blocks by parameter id, the
// controllers that read and write it, their generator, and the JUCE start-up a widget needs.

#include "jucevelmoralib/src/dirovirarizov/iparametercontroller.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Velmora::Bench {

// An id never written reads as 0, an empty block, continuous, and the options' mapping.
struct BenchParams
{
    std::map<std::uint32_t, float> values;
    std::map<std::uint32_t, std::string> data;
    std::map<std::uint32_t, int> discreteCounts;
    std::map<std::uint32_t, MappingTools::Mapping> mappings;
};

// What every controller of one generator answers, and which writes reach the view.
struct BenchParamOptions
{
    bool resetable = false;
    float defaultValue = 0.0f;
    bool notifyOnSetValue = false; // SetValue with notify updates the bound view
    bool storesData = false;       // SetData keeps the block (notify updates the view); otherwise ignored
    bool dataParam = false;        // what IsDataParam answers
    bool automatable = false;
    const char* name = ""; // HasName when not empty
    const char* displayName = "";
    const char* valueText = "";
    const char* discreteValueText = ""; // the text of each value of a discrete parameter
    MappingTools::Mapping mapping = {}; // for ids without a mapping in the store
};

class BenchParamController : public JuceVelmoraLib::IParameterController
{
public:
    BenchParamController(std::uint32_t id, JuceVelmoraLib::IViewControlled* view, BenchParams& params,
                         const BenchParamOptions& options);
    float GetValue() override { return mParams.values[mControllerParamId]; }
    void GetData(const void*& data, std::uint32_t& size) override;
    std::string GetDataAsString() override;
    bool HasName() const override { return mOptions.name[0] != '\0'; }
    bool IsDiscrete() const override { return GetNbDiscreteValues() > 0; }
    int GetNbDiscreteValues() const override;
    int GetDiscreteIndex() override { return 0; }
    bool IsResetable() const override { return mOptions.resetable; }
    float GetDefaultValue() override { return mOptions.defaultValue; }
    int GetProcessorParamId() const override { return -1; }
    std::string GetName() const override { return mOptions.name; }
    std::string GetDisplayName() override { return mOptions.displayName; }
    std::string GetValueText() override { return mOptions.valueText; }
    std::string GetUnitName() const override { return {}; }
    std::vector<std::string> GetDiscreteValues() const override;
    const MappingTools::Mapping& GetMapping() const override;
    bool IsMidiAssignable() const override { return false; }
    bool IsMappable() const override { return false; }
    bool IsAutomatable() const override { return mOptions.automatable; }
    bool MarksPresetModified() const override { return false; }
    bool IsDataParam() const override { return mOptions.dataParam; }
    bool BeginEdit() override { return true; }
    bool EndEdit() override { return true; }
    bool Select(bool) override { return false; }
    void SetValue(float value, bool notify) override;
    void SetData(const void* bytes, std::uint32_t size, bool notify) override;

private:
    BenchParams& mParams;
    const BenchParamOptions& mOptions;
};

// Makes controllers on the store; the store and the generator outlive the controllers.
class BenchParamGenerator : public JuceVelmoraLib::IParameterControllerGenerator
{
public:
    explicit BenchParamGenerator(BenchParams& params, BenchParamOptions options = {});
    JuceVelmoraLib::IParameterController* CreateParameterController(std::uint32_t id, JuceVelmoraLib::SmartComponent*,
                                                                    JuceVelmoraLib::IViewControlled* view) override;
    void Rebind(JuceVelmoraLib::IParameterController* controller, std::uint32_t id) override
    {
        controller->SetParamId(id);
    }

private:
    BenchParams& mParams;
    BenchParamOptions mOptions;
};

// Starts JUCE's GUI once for the run; it is never shut down, so static widgets may outlive main.
void EnsureJuce();

} // namespace Velmora::Bench
