/*
 * Supplies the GUI description strings, the preference store and the fixture with which tests put
 * together a working preset browser. SetUp prepares fonts, presets, preferences and the
 * controller; a test then calls Build or BuildPanel, and only after that do Panel, List, Header
 * and RowNames have something to look up. Loads asked for through the controller end up as text in
 * mLoads, and Build moves the fixture's clock by hand. Click and ItemNamed act on the widgets
 * built this way.
 */
#pragma once

// The browser panel built from a GUI description by the UI builder, over a preset manager whose
// browser controller reads a database of the product's factory presets. Loads are recorded.

#include "../../widgets/resultlist/tests/resultlisttestsupport.h"
#include "presetbrowsertestutil.h"

#include "jucevelmoralib/src/widgets/dialogs/messagepopup.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/preset/ipresetmanager.h"
#include "jucevelmoralib/src/presetbrowser/screens/filteritem.h"
#include "jucevelmoralib/src/presetbrowser/screens/presetbrowserpanel.h"
#include "jucevelmoralib/src/presetbrowser/screens/smartfilledcomponent.h"
#include "jucevelmoralib/src/presetbrowser/screens/smartsearchbar.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace BrowserPanelTest {

using namespace Velmora::JuceVelmoraLib;

// The constants of the browser's look.
inline const char* BrowserConstants()
{
    // The result list header in BrowserPanelXml gives its bg-color as the name
    // BROWSER_RL_BG_COLOR, so a description with the panel needs this block too; Build puts it
    // ahead of the components.
    return R"(
  <constants>
    <string name="BROWSER_FONT" value="Roboto-Regular.ttf"/>
    <double name="BROWSER_FONTSIZE_TITLE_2" value="18"/>
    <double name="BROWSER_FONTSIZE_TEXT" value="15"/>
    <double name="BROWSER_SCROLLBAR_WIDTH" value="12"/>
    <double name="BROWSER_LINE_HEIGHT" value="28"/>
    <color name="BROWSER_RL_BG_COLOR" value="ff15191d"/>
    <color name="BROWSER_GLOB_COLOR_1" value="ffd7e0e6"/>
    <color name="BROWSER_INFO_BG_COLOR" value="ff262b30"/>
    <color name="BROWSER_SPEC_COLOR_1" value="ffffffff"/>
    <color name="BROWSER_SPEC_COLOR_2" value="ff4fc3f7"/>
    <color name="BROWSER_SPEC_COLOR_3" value="ff1f5f86"/>
    <color name="BROWSER_SPEC_COLOR_4" value="ff232a31"/>
    <color name="BROWSER_GREY_TEXT_COLOR" value="ff7d8a94"/>
  </constants>)";
}

// The panel's children with the fixed names; extra goes inside the panel.
inline std::string BrowserPanelXml(const std::string& extra = "", bool withBody = true)
{
    // The viewport names the list in attached_comp, so withBody leaves out both together; the
    // header and the search fields stay either way.
    const std::string body = withBody ? R"(
      <zoomablecomponent title="PRL Viewport" x="20" y="140" w="572" h="470" attached_comp="PRL Body">
        <presetbrowserresultlist title="PRL Body" x="0" y="0" w="560" h="470"/>
      </zoomablecomponent>)"
                                      : "";
    // Titles are lookup keys: Panel finds the browser as "PresetBrowser", so a title changed here
    // must change there too. The header covers y 64 to 136 and the viewport starts below it at
    // 140; the viewport is 572 wide and the list 560, which leaves 12, the same as
    // BROWSER_SCROLLBAR_WIDTH.
    return R"(
    <presetbrowser title="PresetBrowser" x="0" y="0" w="960" h="640" bg-color="ff1b1f23" highlight-color="ff4fc3f7"
                   darker-color-coef="0.4">
      <smartsearchbar title="searchbar" x="20" y="16" w="300" h="36" font="Roboto-Regular.ttf" fontsize="16"
                      text-color="ffd7e0e6" bg-color="ff111417" refresh-delay="250"/>
      <button title="clear_searchbar_button" x="326" y="16" w="36" h="36" text="x" font="Roboto-Regular.ttf"
              fontsize="16" text-color="ff7d8a94" monostable="1"/>
      <textbox title="searchbarSD" x="380" y="16" w="200" h="36" font="Roboto-Regular.ttf" fontsize="14"
               text-color="ffd7e0e6" bg-color="ff111417" editable="1"/>
      <presetbrowserresultlistheader title="PRL Header" x="20" y="64" w="572" h="72" bg-color="BROWSER_RL_BG_COLOR">
        <button title="PRL Header Sort Button 1" x="20" y="40" w="24" h="28" monostable="1"/>
        <button title="PRL Header Sel Button 1" x="48" y="40" w="200" h="28" monostable="1"/>
        <button title="PRL Header Sort Button 2" x="290" y="40" w="24" h="28" monostable="1"/>
        <button title="PRL Header Sel Button 2" x="318" y="40" w="200" h="28" monostable="1"/>
        <button title="PRL Header Fav Button" x="520" y="8" w="28" h="28" text="*" font="Roboto-Regular.ttf"
                fontsize="18" text-color="ff7d8a94" text-color-active="ff4fc3f7"/>
        <button title="PRL Header Fold Button" x="490" y="8" w="28" h="28" text="=" font="Roboto-Regular.ttf"
                fontsize="18" text-color="ff7d8a94" monostable="1"/>
      </presetbrowserresultlistheader>)"
           + body + extra + R"(
    </presetbrowser>)";
}

inline const char* PopupXml()
{
    // BuildPanel appends this after the panel's closing tag, so the popup is a sibling of the
    // browser and not one of its children.
    return R"(
    <message-popup title="MessagePopup" x="300" y="200" w="360" h="200" bg-color="ff262b30">
      <button title="MessagePopup Title" x="0" y="0" w="360" h="30"/>
      <smartcomponent title="MessagePopup Message" x="10" y="40" w="340" h="100"/>
      <button title="MessagePopup Buttons 1" x="10" y="160" w="100" h="30" monostable="1"/>
      <button title="MessagePopup Buttons 2" x="130" y="160" w="100" h="30" monostable="1"/>
      <button title="MessagePopup Buttons 3" x="250" y="160" w="100" h="30" monostable="1"/>
    </message-popup>)";
}

// Preferences live in a plain map for the length of one test. Both fields are public so that a
// test can set them directly or read back what the browser stored.
class PanelManager : public IPresetManager
{
public:
    bool GetPreference(const std::string& name, float& value) override
    {
        // A find instead of operator[] keeps a mere query from adding an entry of 0; for an
        // unknown name the caller's value stays untouched.
        const auto found = preferences.find(name);
        if (found == preferences.end())
            return false;
        value = found->second;
        return true;
    }
    void SetPreference(const std::string& name, float value) override { preferences[name] = value; }
    bool IsSoundDesignMode() override { return soundDesign; }
    std::map<std::string, float> preferences;
    bool soundDesign = false;
};

// Members are destroyed in reverse order, so mPresets, declared first, outlives the manager and
// the controller handed to it. mController is only a plain pointer to that controller.
class PanelFixture : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        // The previous services are kept because the stubs replace shared state; TearDown puts
        // them back.
        mSaved = WidgetTest::StubLookAndFeelServices();
        std::filesystem::create_directories(mRes + "fonts");
        std::error_code ignored;
        // With an error code passed, a failed font copy doesn't throw and set-up goes on; the
        // recursive copy of the presets has no such argument and does throw.
        std::filesystem::copy_file(HALX_ICON_FONT, mRes + "fonts/Velmora.ttf",
                                   std::filesystem::copy_options::overwrite_existing, ignored);
        std::filesystem::copy_file(std::string(HALX_GUI_FONT_DIR) + "/Roboto-Regular.ttf",
                                   mRes + "fonts/Roboto-Regular.ttf", std::filesystem::copy_options::overwrite_existing,
                                   ignored);
        // Tests work on their own copy of the factory presets. It has to be in place before the
        // controller is created over this folder.
        std::filesystem::copy(std::filesystem::path(HALX_FACTORY_PRESETS) / "Halx V3", mPresets / "Halx V3",
                              std::filesystem::copy_options::recursive);
        // Set before the controller and any panel exist, so that the two columns find a stored
        // sort type from the start.
        mManager.preferences["Pref_presetbrowserresultlist_column1_type"] = kSortName;
        mManager.preferences["Pref_presetbrowserresultlist_column2_type"] = kSortType;
        BrowserControllerOptions options;
        // Each load becomes one entry of slot and path, so slot 1 with path "a" gives "1:a". The
        // third argument is dropped and the result is 0 every time.
        options.loadPreset = [this](int slot, const std::string& path, int) {
            mLoads.push_back(std::to_string(slot) + ":" + path);
            return 0;
        };
        auto controller = std::make_unique<PresetBrowserController>(mPresets / "db.db3", &mManager,
                                                                    BrowserTest::Instruments(), std::move(options));
        // Tests query the database directly through Sql, so the update must be over before a test
        // body runs.
        BrowserTest::WaitForUpdate(*controller);
        // Taken before the move below, which leaves the local pointer null.
        mController = controller.get();
        mManager.SetPresetBrowserController(std::move(controller));
        mRoot.setSize(960, 640);
    }
    void TearDown() override
    {
        // The builder holds pointers to mRoot and mManager and goes first, while the stubbed
        // services are still in place; the base class is torn down last, mirroring SetUp.
        mBuilder.reset();
        mRoot.setVisible(false);
        DirovirarizOV::UIBuilderServices::Get() = mSaved;
        WidgetFixture::TearDown();
    }
    // Builds the description below the root; false with the builder's error.
    bool Build(const std::string& components, const std::string& actions = "")
    {
        mBuilder = std::make_unique<WidgetTest::FakeParamBuilder>(&mRoot, mParams, &mManager);
        const bool built = mBuilder->BuildText(mDir / "build", std::string("<rootnode>") + BrowserConstants()
                                                                      + R"(<components x="0" y="0" w="960" h="640">)"
                                                                      + components + "</components><actions>" + actions
                                                                      + "</actions></rootnode>");
        // The clock moves whether or not the build succeeded, hence the result held in a local
        // until the return.
        mClock.Advance(1000); // well past the lists' construction
        return built;
    }
    bool BuildPanel(const std::string& extra = "", const std::string& actions = "")
    {
        return Build(BrowserPanelXml(extra) + PopupXml(), actions);
    }
    // Null if the component found is not a PresetBrowser. List, Header and RowNames dereference
    // the result, so they need a successful build that contains the panel.
    PresetBrowser* Panel() const { return dynamic_cast<PresetBrowser*>(mBuilder->FindComponent("PresetBrowser")); }
    PresetBrowserResultList* List() const { return Panel()->GetResultList(); }
    PresetBrowserResultListHeader* Header() const { return Panel()->GetHeader(); }
    // Names come in the order of the list's rows with duplicates kept, so a test can check sorting
    // as well as content.
    std::vector<std::string> RowNames() const
    {
        std::vector<std::string> names;
        for (const SBrowserRow& row : List()->GetRows())
            names.push_back(row.name);
        return names;
    }
    std::string Sql(const std::string& sql) { return BrowserTest::Text(mController->GetDatabase(), sql); }

    BrowserTest::TempDir mPresets;
    PanelManager mManager;
    PresetBrowserController* mController = nullptr;
    ResultListTest::HandClock mClock;
    SmartComponent mRoot{"root"};
    std::unique_ptr<WidgetTest::FakeParamBuilder> mBuilder;
    DirovirarizOV::UIBuilderServices mSaved;
    std::vector<std::string> mLoads;
};

// A real press and release on a component (its pointer forced over it).
inline void Click(SmartComponent& component, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    // The hover is forced through both press and release, since no real pointer stands over the
    // component. One event serves for both, so the position does not change between them and no
    // drag is simulated.
    component.SetForcedHover(true);
    const auto event = WidgetTest::MouseAt(component, 4.0f, 4.0f, mods);
    component.mouseDown(event);
    component.mouseUp(event);
    component.SetForcedHover(false);
}

// The shown item of a column with that text, or null.
inline FilterItem* ItemNamed(const SmartFilledComponent& column, const std::string& text)
{
    // The search stops at the visible count, so an item beyond it is not matched; of several with
    // equal text the first is returned.
    for (size_t i = 0; i < column.GetVisibleCount(); ++i)
        if (column.GetItem(i)->GetText() == text)
            return column.GetItem(i);
    return nullptr;
}

} // namespace BrowserPanelTest
