#pragma once

// A built GUI with the preset toolbar, its save dialog and the message popup over a real
// browser controller and preset database in a temporary presets folder; menus and file
// choosers answer through the screens' seams.

#include "presetbrowsertestutil.h"

#include "jucevelmoralib/src/widgets/dialogs/messagepopup.h"
#include "jucevelmoralib/src/preset/tests/presetmanagertestutil.h"
#include "jucevelmoralib/src/presetbrowser/screens/browsertoolbarpreset.h"
#include "jucevelmoralib/src/presetbrowser/screens/presetsavepopup.h"
#include "jucevelmoralib/src/presetbrowser/screens/toolbarseams.h"
#include "jucevelmoralib/src/widgets/tests/widgettestsupport.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ToolbarTest {

using namespace Velmora::JuceVelmoraLib;
namespace fs = std::filesystem;

struct MenuLine
{
    std::string text;
    int id = 0;
    bool enabled = true;
    bool ticked = false;
    bool operator==(const MenuLine&) const = default;
};
std::ostream& operator<<(std::ostream& out, const MenuLine& line);
// The items of a menu, sub-menus flattened after a line "> name"; separators are "-".
std::vector<MenuLine> Flatten(const juce::PopupMenu& menu);

class Manager : public IPresetManager
{
public:
    bool IsSoundDesignMode() override { return soundDesign; }
    bool SupportsSysExImport() override { return sysEx; }
    void ImportSysExFile(const fs::path& file, std::vector<PresetData>&, const std::string&) override
    {
        sysExFiles.push_back(file.filename().string());
    }
    bool Save(const PresetData& preset, std::uint32_t slot) override
    {
        if (failSaves)
            return false;
        return IPresetManager::Save(preset, slot);
    }
    bool soundDesign = false;
    bool sysEx = false;
    bool LoadPresetIntoChild(const PresetDataId& id, std::int32_t part, std::int32_t child) override
    {
        childLoads.push_back(id.mName + ":" + std::to_string(part) + ">" + std::to_string(child));
        return true;
    }
    bool failSaves = false;
    std::vector<std::string> sysExFiles;
    std::vector<std::string> childLoads;
};

// The manager's database operations through the controller.
class ControllerAccess : public PresetBrowserAccess
{
public:
    explicit ControllerAccess(PresetBrowserController& c) : mC(c) {}
    std::string GetPresetFilePath(const PresetDataId& id) override { return mC.GetPresetFilePath(id); }
    bool PresetNameExists(const std::string& name) override { return mC.PresetNameExists(name); }
    bool PackExists(const std::string& name) override { return mC.PackExists(name); }
    int AddOrUpdatePreset(const PresetDataId& id, const std::string& path, std::uint64_t time, bool t) override
    {
        return mC.AddOrUpdatePreset(id, path, time, t);
    }
    void UpdatePlaylist(const std::string& name, std::int32_t idx, bool notify) override
    {
        mC.UpdatePlaylist(name, idx, notify);
    }
    void SetPlaylistEntry(const std::string& path, std::int32_t p, std::int32_t e, bool notify) override
    {
        mC.SetPlaylistEntry(path, p, e, notify);
    }
    void UpdateSmartFilledControllers(bool first) override { mC.UpdateSmartFilledControllers(first); }

private:
    PresetBrowserController& mC;
};

// A manager, its controller and database over one presets folder.
struct PresetWorld
{
    explicit PresetWorld(const std::string& folder);
    ~PresetWorld();
    PresetBrowserController& Controller() { return manager.GetPresetBrowserController(); }
    std::string Folder() const { return folder; }

    std::string folder;
    Manager manager;
    std::unique_ptr<ControllerAccess> access;
    std::vector<std::string> loads;
    int loadCode = 0;
};

class ToolbarFixture : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Builds the description: the toolbar element's attributes and children, the save dialog
    // and the message popup; false with the builder's error.
    bool Build(const std::string& toolbarAttributes = "extension=\"halx\" inline-delete=\"1\"",
               const std::string& element = "browser_toolbar_preset", bool withNext = true,
               const std::string& extra = "");
    std::string LastError() const;
    BrowserToolbarPreset& Toolbar();
    PresetSavePopup& SavePopup();
    MessagePopup& Popup();
    std::string PopupTitle();
    std::string PopupMessage();
    PresetBrowserController& Controller() { return mWorld->Controller(); }
    // Loads the result row as the current preset (file read, manager current).
    void MakeCurrent(int row);

    std::unique_ptr<PresetWorld> mWorld;
    // The builder goes before the root it built into.
    void Reset();
    std::unique_ptr<SmartComponent> mRoot;
    std::unique_ptr<Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilder> mBuilder;
    Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilderServices mSavedServices;
    // Menus shown (flattened) and the answer given to the next one.
    std::vector<std::vector<MenuLine>> mMenus;
    int mChoice = 0;
    std::vector<PresetScreenSeams::FileRequest> mRequests;
    std::string mChosenFile;
    // The element and attributes of the previous and next buttons.
    std::string mStepElement = "button";
    std::string mPreviousAttributes, mNextAttributes;
};

} // namespace ToolbarTest
