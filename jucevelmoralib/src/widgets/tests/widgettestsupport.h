#pragma once

#include "../../dirovirarizov/tests/guitestsupport.h"

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/signals.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"

#include <boost/any.hpp>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace WidgetTest {

using Velmora::JuceVelmoraLib::IParameterController;
using Velmora::JuceVelmoraLib::IParameterControllerGenerator;
using Velmora::JuceVelmoraLib::IViewControlled;
using Velmora::JuceVelmoraLib::SmartComponent;

// A parameter store whose controllers record every edit as "begin <id>", "perform <id> <value>"
// and "end <id>", and notify the bound view on a performed change.
struct FakeParameterManager
{
    std::map<std::uint32_t, float> values;
    std::map<std::uint32_t, int> discrete;
    std::map<std::uint32_t, std::string> data;
    std::map<std::uint32_t, std::vector<std::string>> items; // item names of discrete parameters
    std::map<std::uint32_t, std::string> names;              // names other than "param<id>"
    std::map<std::uint32_t, Velmora::MappingTools::Mapping> mappings; // display mappings other than 0..1
    std::vector<std::string> edits;
    std::vector<std::string> touches;
    std::vector<IViewControlled*> views;

    // Sets a value as the host would, notifying every bound view.
    void SetFromHost(std::uint32_t id, float value);
};

class FakeController : public GuiTest::InertParameterController
{
public:
    FakeController(std::uint32_t id, IViewControlled* view, FakeParameterManager& manager);
    ~FakeController() override;
    float GetValue() override { return mManager.values[mControllerParamId]; }
    std::string GetDataAsString() override { return mManager.data[mControllerParamId]; }
    // Data blocks live in the manager's data map; a set block is recorded as "data <id> <size>".
    void GetData(const void*& data, std::uint32_t& size) override;
    void SetData(const void* bytes, std::uint32_t size, bool notify) override;
    bool HasName() const override { return true; }
    bool IsDiscrete() const override { return GetNbDiscreteValues() > 0; }
    int GetNbDiscreteValues() const override;
    std::vector<std::string> GetDiscreteValues() const override;
    std::string GetName() const override;
    std::string GetDisplayName() override { return "Param " + std::to_string(mControllerParamId); }
    const Velmora::MappingTools::Mapping& GetMapping() const override;
    std::string GetValueText() override;
    bool BeginEdit() override;
    bool EndEdit() override;
    bool Select(bool rightButton) override;
    void SetValue(float value, bool notify) override;

private:
    FakeParameterManager& mManager;
};

class FakeGenerator : public IParameterControllerGenerator
{
public:
    explicit FakeGenerator(FakeParameterManager& manager) : mManager(manager) {}
    IParameterController* CreateParameterController(std::uint32_t id, SmartComponent*, IViewControlled* view) override;
    void Rebind(IParameterController* controller, std::uint32_t id) override { controller->SetParamId(id); }

private:
    FakeParameterManager& mManager;
};

// Every "perform" of the log lies inside an edit of its parameter ("begin" .. "end"), no
// parameter's edit begins again while open, and every edit is closed at the end.
::testing::AssertionResult WritesInsideGestures(const std::vector<std::string>& edits);
// The writes of the log ("perform <id> <value>"), in order.
std::vector<std::string> Performs(const std::vector<std::string>& edits);

// Connects a recorder to a named signal of a component: each emission appends "<name>" or
// "<name>(<value>)" to the log.
void Record(SmartComponent& component, const std::string& signalName, std::vector<std::string>& log);

// A mouse event on the component at (x, y) with the modifiers (left button by default).
juce::MouseEvent MouseAt(juce::Component& component, float x, float y,
                         juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier));

// A logged test with its own resources folder (images written there resolve by name).
class WidgetFixture : public GuiTest::LoggedTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes a PNG below the resources folder; the pixel function gives each pixel's colour.
    void Png(const std::string& relative, int width, int height, const std::function<juce::Colour(int, int)>& pixel);
    void Png(const std::string& relative, int width, int height, juce::Colour colour);

    std::string mRes;
    Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilderContext mContext;
    FakeParameterManager mParams;
    FakeGenerator mGenerator{mParams};
};

// Builds without the bundle's look and feel and skins: stubs those two builder services and
// gives back the services as they were, for the test's tear-down to put back.
Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilderServices StubLookAndFeelServices();

// Writes the image as PNG into <folder>/reference (for a person to look at).
void SaveReferenceIn(const std::string& folder, const juce::Image& image, const std::string& fileName);

#ifdef HALX_TEST_OUTPUT_DIR
// The same into the test program's output folder.
inline void SaveReference(const juce::Image& image, const std::string& fileName)
{
    SaveReferenceIn(HALX_TEST_OUTPUT_DIR, image, fileName);
}
#endif

// A UI builder whose parameter controllers are the fake manager's; a parameter text "p<N>"
// names parameter N.
class FakeParamBuilder : public Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilder
{
public:
    // With a preset manager the builder hands it to the widgets that ask for one.
    FakeParamBuilder(SmartComponent* root, FakeParameterManager& parameters,
                     Velmora::JuceVelmoraLib::IPresetManager* presetManager = nullptr);
    IParameterController* CreateParameterController(std::uint32_t id, SmartComponent* owner,
                                                    IViewControlled* view) override;
    void Rebind(IParameterController* controller, std::uint32_t id) override { controller->SetParamId(id); }
    std::uint32_t GetParamIdFromName(const std::string&, const std::string& text, bool&) override;
    // Writes the description into the folder and builds it below the root.
    bool BuildText(const std::string& folder, const std::string& xml);

private:
    FakeGenerator mFakeGenerator;
};

// A mouse event on the component pressed at down and now at now (a drag; left button by default).
juce::MouseEvent MouseFrom(juce::Component& component, juce::Point<float> down, juce::Point<float> now,
                           juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier));

} // namespace WidgetTest
