#pragma once

#include "basictools/clog.h"
#include "basictools/tests/testutil.h"
#include "jucevelmoralib/src/dirovirarizov/animtimer.h"
#include "jucevelmoralib/src/dirovirarizov/iparametercontroller.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace GuiTest {

using Velmora::JuceVelmoraLib::SmartComponent;
using Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilderContext;

// An animation timer that fires only when the test says so.
class HandTimer : public Velmora::JuceVelmoraLib::AnimTimer
{
public:
    void Start(int intervalMs) override
    {
        mInterval = intervalMs;
        mRunning = true;
    }
    void Stop() override { mRunning = false; }
    bool IsRunning() const override { return mRunning; }
    void FireNow() { Fire(); }

    int mInterval = 0;
    bool mRunning = false;
};

// A parameter controller that answers "nothing" to everything; tests override what they use.
class InertParameterController : public Velmora::JuceVelmoraLib::IParameterController
{
public:
    InertParameterController(std::uint32_t id, Velmora::JuceVelmoraLib::IViewControlled* view = nullptr)
        : IParameterController(id, view)
    {
    }
    float GetValue() override { return 0.0f; }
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
    const Velmora::MappingTools::Mapping& GetMapping() const override { return mMapping; }
    bool IsMidiAssignable() const override { return false; }
    bool IsMappable() const override { return false; }
    bool IsAutomatable() const override { return false; }
    bool MarksPresetModified() const override { return false; }
    bool IsDataParam() const override { return false; }
    bool BeginEdit() override { return false; }
    bool EndEdit() override { return false; }
    bool Select(bool) override { return false; }
    void SetValue(float, bool) override {}
    void SetData(const void*, std::uint32_t, bool) override {}

protected:
    Velmora::MappingTools::Mapping mMapping{};
};

// Every GUI library category enabled down to debug; a fresh logger per test whose lines are
// recorded.
class LoggedTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Messages (without the logger's prefix) that contain the text.
    std::vector<std::string> MessagesWith(const std::string& text) const;
    int CountMessages(const std::string& text) const { return static_cast<int>(MessagesWith(text).size()); }

    BtTest::RecordingSink mSink;
    BtTest::TempDir mDir;
};

// An XML fragment parsed in place (the text is kept alive with the document).
class XmlFragment
{
public:
    explicit XmlFragment(const std::string& text);
    Velmora::XmlNode* Root() const { return mDocument.first_node(); }
    Velmora::XmlDocument* Document() { return &mDocument; }

private:
    std::string mText;
    Velmora::XmlDocument mDocument;
};

// Builds every child element of node below parent as a plain component, the way the builder
// does: JUCE child, attributes, named child, then its own children.
void BuildChildren(SmartComponent& parent, Velmora::XmlNode* node, UIBuilderContext& context);

// The ARGB value of a pixel.
juce::uint32 Pixel(const juce::Image& image, int x, int y);
// The component painted with its children into a new image of its size.
juce::Image PaintToImage(juce::Component& component);

// A PNG file of that size, filled with one colour.
void WritePng(const std::string& path, int width, int height, juce::Colour colour);

// Why a test that shows desktop windows or draws with OpenGL cannot run here; empty when DISPLAY
// names a display (one that does not open fails the whole run).
std::string NoDesktop();

} // namespace GuiTest

// At the start of a test that shows desktop windows or draws with OpenGL: skips it when no X
// display is named (a developer's run outside xvfb-run).
#define GUI_TEST_SKIP_WITHOUT_DESKTOP()                                                                                \
    do                                                                                                                 \
    {                                                                                                                  \
        if (const std::string reason = ::GuiTest::NoDesktop(); !reason.empty())                                        \
            GTEST_SKIP() << reason;                                                                                    \
    } while (false)
