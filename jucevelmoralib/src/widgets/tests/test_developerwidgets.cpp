// The wave drawer's sliders and drawing, the developer toolbar's buttons and the web view's
// logic with a view that loads nothing; the registry entries of the panel widgets.

#include "paneltestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/debugtoolbar.h"
#include "jucevelmoralib/src/widgets/panelregistration.h"
#include "jucevelmoralib/src/widgets/vellonwavedrawer.h"
#include "jucevelmoralib/src/widgets/webbrowser.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace PanelTest;
using namespace Velmora::JuceVelmoraLib;
using Velmora::JuceVelmoraLib::DirovirarizOV::ComponentRegistry;
using Velmora::JuceVelmoraLib::DirovirarizOV::SignalSlotEntry;
using Velmora::JuceVelmoraLib::DirovirarizOV::SignalString;
using Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilderContext;

class WaveDrawerTest : public GuiTest::LoggedTest
{
protected:
    // Bound to the parameters low..high.
    std::unique_ptr<VellonWaveDrawer> Make(int sliders, int low, int high)
    {
        mContext.mParamControllerGenerator = &mGenerator;
        mContext.mStringConstants["PARAM_IDX"] = "0";
        GuiTest::XmlFragment fragment("<vellon-wavedrawer image=\"" + mDir.Path() + "/bars/bar.png\" nb-sliders=\"" +
                                      std::to_string(sliders) + "\" multi-param=\"PARAM_IDX\" param-idx-min=\"" +
                                      std::to_string(low) + "\" param-idx-max=\"" + std::to_string(high) + "\"/>");
        auto created = VellonWaveDrawer::Create(fragment.Root(), "wave", mContext);
        std::unique_ptr<VellonWaveDrawer> drawer(static_cast<VellonWaveDrawer*>(created.release()));
        drawer->setBounds(0, 0, 400, 200);
        drawer->UpdateAfterChildrenLoading();
        return drawer;
    }
    void SetUp() override
    {
        LoggedTest::SetUp();
        std::filesystem::create_directories(mDir.Path() + "/bars");
        for (int i = 1; i <= 8; ++i)
            GuiTest::WritePng(mDir.Path() + "/bars/" + std::to_string(i) + ".png", 20, 40, juce::Colours::orange);
    }
    juce::MouseEvent Event(juce::Component& on, float x, float y, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        const juce::Time now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, y}, mods, 0.0f, 0.0f, 0.0f,
                                0.0f, 0.0f, &on, &on, now, {x, y}, now, clicks, false);
    }

    Parameters mParameters;
    Generator mGenerator{mParameters};
    UIBuilderContext mContext;
};

TEST_F(WaveDrawerTest, DrawingAcrossSetsEveryParameter)
{
    auto drawer = Make(8, 1, 8);
    ASSERT_FALSE(drawer->IsUnbound());
    ASSERT_NE(drawer->GetSlider(7), nullptr);
    EXPECT_EQ(drawer->GetSlider(7)->getWidth(), 20) << "sized from its image";
    drawer->mouseDown(Event(*drawer, 1.0f, 100.0f));
    for (float x = 1.0f; x < 400.0f; x += 10.0f)
        drawer->mouseDrag(Event(*drawer, x, 100.0f));
    for (std::uint32_t id = 1; id <= 8; ++id)
        EXPECT_FLOAT_EQ(mParameters.values[id], 0.5f) << id;
    // Value 1 puts a slider at the top, value 0 at the bottom, pushed right by 1.5 %.
    mParameters.Change(3, 1.0f);
    EXPECT_EQ(drawer->GetSlider(2)->getY(), 0);
    mParameters.Change(3, 0.0f);
    EXPECT_EQ(drawer->GetSlider(2)->getY(), 200 - 40);
    EXPECT_EQ(drawer->GetSlider(2)->getX(), static_cast<int>(1.015 * 98));

    // Control keeps the first slider while the drag wanders.
    drawer->mouseDown(Event(*drawer, 5.0f, 20.0f, juce::ModifierKeys::ctrlModifier));
    drawer->mouseDrag(Event(*drawer, 200.0f, 0.0f, juce::ModifierKeys::ctrlModifier));
    EXPECT_FLOAT_EQ(mParameters.values[1], 1.0f);
    EXPECT_FLOAT_EQ(mParameters.values[5], 0.5f);

    drawer->mouseDoubleClick(Event(*drawer, 5.0f, 20.0f, juce::ModifierKeys::shiftModifier, 2));
    for (std::uint32_t id = 1; id <= 8; ++id)
        EXPECT_FLOAT_EQ(mParameters.values[id], 0.0f) << "reset " << id;
}

TEST_F(WaveDrawerTest, UnboundDrawerAndMissingImage)
{
    auto drawer = Make(4, 1, 2);
    EXPECT_TRUE(drawer->IsUnbound());
    EXPECT_EQ(drawer->GetSlider(0)->getY(), (200 - 40) / 2) << "shown at mid height";
    drawer->mouseDown(Event(*drawer, 1.0f, 0.0f));
    EXPECT_TRUE(mParameters.values.empty() || mParameters.values[1] == 0.0f);

    std::filesystem::remove(mDir.Path() + "/bars/3.png");
    try
    {
        Make(4, 1, 4);
        FAIL() << "missing image accepted";
    }
    catch (const Velmora::CException& error)
    {
        EXPECT_NE(std::string(error.what())
                      .find("Can't find image " + mDir.Path() + "/bars/3.png for vellon-wavedrawer wave"),
                  std::string::npos);
    }
}

TEST(DebugToolbarTest, ButtonsSitInARow)
{
    DebugToolbar toolbar;
    EXPECT_EQ(toolbar.getWidth(), 1000);
    EXPECT_EQ(toolbar.getHeight(), 30);
    for (const char* name : {"Save", "Rebuild", "Third"})
        toolbar.AddButton(name);
    std::vector<juce::Rectangle<int>> bounds;
    for (const auto& button : toolbar.GetButtons())
        bounds.push_back(button->getBounds());
    EXPECT_EQ(bounds, (std::vector<juce::Rectangle<int>>{{550, 0, 100, 30}, {652, 0, 100, 30}, {754, 0, 100, 30}}));
    EXPECT_EQ(toolbar.GetButtons()[1]->GetName(), "Rebuild_Button");
    EXPECT_EQ(toolbar.GetButtons()[1]->GetText(), "Rebuild");
    toolbar.RemoveButtons();
    toolbar.setSize(1000, 40);
    EXPECT_EQ(toolbar.AddButton("Save")->getBounds(), juce::Rectangle<int>(550, 0, 100, 40));
}

class WebBrowserTest : public GuiTest::LoggedTest
{
protected:
    void SetUp() override
    {
        LoggedTest::SetUp();
        WebBrowser::SetViewFactory([](WebBrowser& owner) { return std::make_unique<NullWebView>(owner); });
    }
    void TearDown() override
    {
        WebBrowser::SetViewFactory({});
        LoggedTest::TearDown();
    }
};

TEST_F(WebBrowserTest, ViewExistsOnlyWhileShown)
{
    WebBrowser browser("store");
    std::vector<std::string> urls;
    SignalSlotEntry entry;
    ASSERT_TRUE(browser.GetSignal("newurl", entry));
    boost::any_cast<SignalString*>(entry.mValue)->connect([&](const std::string& url) { urls.push_back(url); });
    EXPECT_EQ(browser.GetText(), "Loading...");
    EXPECT_EQ(browser.GetBackgroundColour(), juce::Colours::white);

    browser.SetUrl("https://example.org/a");
    EXPECT_EQ(browser.GetView(), nullptr) << "hidden: the url is only stored";
    browser.setSize(300, 200);
    browser.setVisible(true);
    ASSERT_NE(browser.GetView(), nullptr);
    EXPECT_EQ(browser.GetView()->GetComponent().getBounds(), juce::Rectangle<int>(0, 0, 300, 200));
    browser.LoadUrl("https://example.org/b", {"X-Test: 1"});
    EXPECT_EQ(urls, (std::vector<std::string>{"https://example.org/a", "https://example.org/b"}));
    EXPECT_EQ(CountMessages("[WebBrowser] Trying to load url https://example.org/b"), 1);

    browser.setVisible(false);
    EXPECT_EQ(browser.GetView(), nullptr);
    browser.setVisible(true);
    EXPECT_EQ(urls.back(), "https://example.org/b") << "showing again reloads the stored page";
}

TEST(PanelRegistrationTest, RegistersEveryPanelWidget)
{
    ComponentRegistry& registry = ComponentRegistry::Instance();
    RegisterPanelWidgets(registry);
    for (const char* name : {"logger_output", "vumeter", "paramtext", "resizablecornercomponent", "sclist",
                             "file_navigator", "zoomablecomponent", "vellon-wavedrawer", "webbrowser"})
        EXPECT_TRUE(registry.Has(name)) << name;
    UIBuilderContext context;
    GuiTest::XmlFragment fragment(R"(<webbrowser/>)");
    auto created = registry.Create("webbrowser", fragment.Root(), "web", context);
    EXPECT_NE(dynamic_cast<WebBrowser*>(created.get()), nullptr);
    registry.ResetToStandIns();
}

} // namespace
