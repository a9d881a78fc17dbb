/*
 * Builds a throwaway preset browser and an XML-described toolbar around it, so that toolbar tests
 * run against real preset files without opening menus or file dialogs. SetUp writes the preset
 * files, starts a PresetWorld on them and replaces the global screen seams with recorders that
 * answer at once. A test then calls Build, which generates the markup and creates the widgets
 * bound to the world's manager, and reaches them through the accessors. The seams and UI builder
 * services are process-wide state, so TearDown puts both back after the widgets and the world are
 * gone.
 */
#include "toolbartestsupport.h"

#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/velmoraimagemanager.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"

#include "basictools/resources.h"

namespace ToolbarTest {

// Lets failed comparisons print readable lines. With default stream flags the bools appear as 1 or
// 0, for example {Open,3,1,0}.
std::ostream& operator<<(std::ostream& out, const MenuLine& line)
{
    return out << "{" << line.text << "," << line.id << "," << line.enabled << "," << line.ticked << "}";
}

// Turns a menu tree into a flat list in display order, so a test can compare it with one literal
// vector. An item "Open" with id 3, a separator and a submenu "Sort" holding a ticked "Name" with
// id 7 give "Open", "-", "> Sort" and "  Name".
std::vector<MenuLine> Flatten(const juce::PopupMenu& menu)
{
    std::vector<MenuLine> lines;
    // The iterator stays on one level by default; the recursion below supplies the nested items,
    // so none is listed twice.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const juce::PopupMenu::Item& item = it.getItem();
        if (item.isSeparator)
            lines.push_back({"-", 0, false, false});
        else if (item.subMenu != nullptr)
        {
            // The header gets id 0 in place of the item's own id, so expected lists must use 0
            // here.
            lines.push_back({"> " + item.text.toStdString(), 0, item.isEnabled, item.isTicked});
            // Each level adds two spaces to lines already indented by deeper calls, so an item two
            // submenus down starts with four.
            for (const MenuLine& line : Flatten(*item.subMenu))
                lines.push_back({"  " + line.text, line.id, line.enabled, line.ticked});
        }
        else
            lines.push_back({item.text.toStdString(), item.itemID, item.isEnabled, item.isTicked});
    }
    return lines;
}

// The steps depend on each other: the folder and parameters come first, then the controller, then
// the access object that wraps it.
PresetWorld::PresetWorld(const std::string& presetsFolder) : folder(presetsFolder)
{
    fs::create_directories(folder);
    manager.mPresetsRoot = folder;
    manager.SetPresetParamWrapper(std::make_unique<PresetTest::FakeParamWrapper>(
        std::vector<PresetTest::FakeParamWrapper::Param>{{"Cutoff", 0, 0.25f, 0.0f}, {"Reso", 0, 0.75f, 0.0f}}));
    BrowserControllerOptions options;
    // Stands in for the host's loading. Each request is logged before the result is returned, so
    // failed loads show up too, as slot and bare file name such as "0:Alpha" plus the extension.
    // loadCode is read at call time, so a test can change it between loads. The captured this
    // means the world must stay at one address.
    options.loadPreset = [this](int slot, const std::string& path, int) {
        loads.push_back(std::to_string(slot) + ":" + fs::path(path).filename().string());
        return loadCode;
    };
    manager.SetPresetBrowserController(std::make_unique<PresetBrowserController>(
        folder + "/db.db3", &manager, BrowserTest::Instruments(), options));
    // The manager receives only a raw pointer; ownership stays in this member.
    access = std::make_unique<ControllerAccess>(Controller());
    manager.SetPresetBrowserAccess(access.get());
    // Waiting first means the sort click is applied after the initial update has finished, which
    // keeps row numbers predictable for the tests.
    BrowserTest::WaitForUpdate(Controller());
    Controller().OnSortColumnClicked(false, 1, true);
}

// Detaches in reverse order of setup: the access object refers to the controller, so the manager
// lets go of it before the controller is replaced by null.
PresetWorld::~PresetWorld()
{
    manager.SetPresetBrowserAccess(nullptr);
    manager.SetPresetBrowserController(nullptr);
}

namespace {

class Builder : public WidgetTest::FakeParamBuilder
{
public:
    Builder(SmartComponent* root, WidgetTest::FakeParameterManager& params, IPresetManager* manager)
        : FakeParamBuilder(root, params)
    {
        // An inherited member can't be set in the initializer list, so it is assigned here, before
        // any BuildText call creates widgets.
        mPresetManager = manager;
    }
};

const char* const kButtonStyle =
    "bg-color=\"ff2b3036\" text-color=\"ffdfe6ea\" fontsize=\"14\" border-color=\"ff3d444b\" border-thickness=\"1\"";

} // namespace

void ToolbarFixture::SetUp()
{
    WidgetFixture::SetUp();
    mSavedServices = WidgetTest::StubLookAndFeelServices();
    // The predefined icons drawn by imagegen.
    Velmora::Resources::GetInstance()->AddNewResourcesPath(std::string(HALX_BUNDLE_RES_DIR) + "/");
    // The files must exist before PresetWorld is constructed, because its constructor waits for
    // the update that picks them up. The set mixes two packs, three types and both values of the
    // flag.
    for (const auto& fixture : std::vector<BrowserTest::PresetFixture>{{"Alpha", "Factory", true, "Lead"},
                                                                       {"Bravo", "Factory", true, "Pad"},
                                                                       {"Charlie", "Factory", true, "Lead"},
                                                                       {"Delta", "Mine", false, "Bass"},
                                                                       {"Echo", "Mine", false, "Pad"}})
        BrowserTest::WritePreset(mDir / "presets", fixture);
    mWorld = std::make_unique<PresetWorld>(mDir / "presets");
    PresetScreenSeams& seams = PresetScreenSeams::Get();
    // Records the flattened menu and answers with mChoice before returning, so the caller's
    // callback runs synchronously. Set mChoice before triggering the menu.
    seams.showMenu = [this](const juce::PopupMenu& menu, juce::Component*, PresetScreenSeams::MenuDone done) {
        mMenus.push_back(Flatten(menu));
        done(mChoice);
    };
    // Works the same way for file dialogs: the request is kept for inspection and mChosenFile is
    // the answer. The chooser pointer is left untouched.
    seams.chooseFile = [this](const PresetScreenSeams::FileRequest& request, std::unique_ptr<juce::FileChooser>&,
                              PresetScreenSeams::FileDone done) {
        mRequests.push_back(request);
        done(mChosenFile);
    };
}

// Widgets go first because the builder was given a pointer to the world's manager. Restoring the
// seams drops the lambdas that capture this fixture.
void ToolbarFixture::TearDown()
{
    Reset();
    mWorld.reset();
    PresetScreenSeams::Get() = PresetScreenSeams::Defaults();
    Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilderServices::Get() = mSavedServices;
    WidgetFixture::TearDown();
}

// Returns whether the markup was built; LastError gives the reason if not. The element name is
// used for the toolbar's opening and closing tags, withNext false omits the next button, and extra
// is placed after the popups. All strings are inserted unescaped, so they must already be valid
// XML.
bool ToolbarFixture::Build(const std::string& toolbarAttributes, const std::string& element, bool withNext,
                           const std::string& extra)
{
    const std::string button = kButtonStyle;
    const std::string xml = R"(<rootnode>
  <resolutions>
    <resolution name="100%" path="100%" w="900" h="420"/>
    <resolution name="150%" path="150%" w="1350" h="630"/>
  </resolutions>
  <components x="0" y="0" w="900" h="420" bg-color="ff15181b">
    <)" + element + R"( title="Toolbar" x="0" y="0" w="900" h="48" bg-color="ff1d2126" )" + toolbarAttributes + R"(>
      <)" + mStepElement + R"( title="Toolbar_Preset_Previous" x="10" y="8" w="32" h="32" monostable="1" text="&lt;" )" + button + " " + mPreviousAttributes + R"(/>
      )" + (withNext ? "<" + mStepElement + R"( title="Toolbar_Preset_Next" x="46" y="8" w="32" h="32" monostable="1" text="&gt;" )" + button + " " + mNextAttributes + "/>" : std::string()) + R"(
      <button title="Toolbar_Preset_Preset" x="90" y="8" w="420" h="32" monostable="1" )" + button + R"(/>
      <button title="Toolbar_Preset_Type" x="520" y="8" w="200" h="32" monostable="1" )" + button + R"(/>
      <button title="Toolbar_Settings_Button" x="730" y="8" w="150" h="32" text="SETTINGS" )" + button + R"(/>
    </)" + element + R"(>
    <preset-save-popup title="PresetSavePopup" x="200" y="60" w="500" h="340" hide="1" bg-color="ff23282e"
                       border-color="ff4a535c" border-thickness="2">
      <button title="Toolbar_Save_Title" x="20" y="10" w="460" h="30" text-color="ffeef3f6" fontsize="18"/>
      <textbox title="Save Preset Name Editor" x="20" y="50" w="460" h="30" )" + button + R"(/>
      <textbox title="Save Author Name Editor" x="20" y="90" w="220" h="30" )" + button + R"(/>
      <textbox title="Save Pack Selector" x="260" y="90" w="220" h="30" )" + button + R"(/>
      <textbox title="Save Type Selector" x="20" y="130" w="220" h="30" )" + button + R"(/>
      <smartcomponent title="Save Viewer Characteristics" x="260" y="130" w="220" h="30" )" + button + R"(/>
      <textbox title="Save Comment Name Editor" x="20" y="170" w="460" h="100" )" + button + R"(/>
      <button title="Save Buttons Cancel" x="260" y="290" w="100" h="32" monostable="1" text="Cancel" )" + button + R"(/>
      <button title="Save Buttons Ok" x="380" y="290" w="100" h="32" monostable="1" text="Ok" )" + button + R"(/>
    </preset-save-popup>
    <message-popup title="MessagePopup" x="250" y="100" w="400" h="200" hide="1" bg-color="ff2b3036">
      <button title="MessagePopup Title" x="10" y="10" w="380" h="30" text-color="ffeef3f6"/>
      <smartcomponent title="MessagePopup Message" x="10" y="50" w="380" h="90" text-color="ffdfe6ea"/>
      <button title="MessagePopup Buttons 1" x="10" y="155" w="110" h="32" monostable="1" )" + button + R"(/>
      <button title="MessagePopup Buttons 2" x="145" y="155" w="110" h="32" monostable="1" )" + button + R"(/>
      <button title="MessagePopup Buttons 3" x="280" y="155" w="110" h="32" monostable="1" )" + button + R"(/>
    </message-popup>
    )" + extra + R"(
  </components>
</rootnode>)";
    // Discards widgets from an earlier Build, so references obtained from the accessors before
    // this call are no longer valid.
    Reset();
    mRoot = std::make_unique<SmartComponent>("root");
    mRoot->setBounds(0, 0, 900, 420);
    mBuilder = std::make_unique<Builder>(mRoot.get(), mParams, &mWorld->manager);
    return static_cast<Builder*>(mBuilder.get())->BuildText(mRes, xml);
}

void ToolbarFixture::Reset()
{
    // The builder holds a raw pointer to the root component, so it is destroyed first.
    mBuilder.reset();
    mRoot.reset();
}

// Gives an empty string when no builder exists, as before the first Build or after Reset.
std::string ToolbarFixture::LastError() const
{
    return mBuilder != nullptr ? mBuilder->GetLastError() : std::string();
}

// Throws if the component is absent or has another type, so a wrong element name passed to Build
// surfaces as a test error.
BrowserToolbarPreset& ToolbarFixture::Toolbar()
{
    auto* toolbar = dynamic_cast<BrowserToolbarPreset*>(mBuilder->FindComponent("Toolbar"));
    if (toolbar == nullptr)
        throw std::runtime_error("no toolbar");
    return *toolbar;
}

PresetSavePopup& ToolbarFixture::SavePopup()
{
    return *dynamic_cast<PresetSavePopup*>(mBuilder->FindComponent("PresetSavePopup"));
}

MessagePopup& ToolbarFixture::Popup()
{
    return *dynamic_cast<MessagePopup*>(mBuilder->FindComponent("MessagePopup"));
}

std::string ToolbarFixture::PopupTitle()
{
    return Popup().GetTitleButton()->GetText();
}

std::string ToolbarFixture::PopupMessage()
{
    return Popup().GetMessage()->GetText();
}

// Makes a result row the current preset by reading its file directly, not through the loadPreset
// option. The row indexes the present result order; a negative one converts to a huge index, and
// at() throws.
void ToolbarFixture::MakeCurrent(int row)
{
    const PresetResultRow& result = Controller().GetResultRows().at(static_cast<std::size_t>(row));
    PresetData preset;
    // On failure this returns from the helper only, leaving manager and model unchanged, while the
    // calling test continues by default.
    ASSERT_TRUE(PresetData::ReadPresetFile(result.path, preset, true, true)) << result.path;
    mWorld->manager.OnPresetLoaded(preset, 0);
    // The manager and the browser model are told separately, so both must be updated for them to
    // agree on the current preset.
    Controller().GetModel().SetCurrentPreset(result.id, result.path, row);
}

} // namespace ToolbarTest
