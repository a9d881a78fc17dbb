#pragma once

// The preset toolbar of the editor ("browser_toolbar_preset"): the current preset's name on its
// Preset button, next and previous steps through the browser's result list, the preset and type
// menus, the settings menu with save, export and import, and the slot and multi commands of the
// GUI's actions. It reports every load the browser controller starts.

#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/preset/ipresetmanager.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowserscreen.h"
#include "jucevelmoralib/src/presetbrowser/screens/presetpopupmenu.h"
#include "jucevelmoralib/src/presetbrowser/screens/savepopuplistener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

class Button;
class ButtonControlled;
class MessagePopup;
class PresetSavePopup;
class PresetBrowserController;
namespace DirovirarizOV {
class UIBuilder;
}

struct BrowserToolbarAttributes
{
    std::string extension;       // "extension", without dot
    bool inlineDelete = false;   // "inline-delete"
    bool showPlaylistIo = true;  // "show-playlist-io"
    bool enableSave = true;      // "enable-save"
};

class BrowserToolbarPreset : public SmartComponent,
                             public DirovirarizOV::ISmartComponentListener,
                             public IPresetManager::IListener,
                             public SavePopupListener,
                             public BrowserToolbar,
                             public juce::Timer
{
public:
    static constexpr int kReloadDelayMs = 150;
    static constexpr const char* kTypeButtonName = "Toolbar_Preset_Type";
    static constexpr const char* kPresetButtonName = "Toolbar_Preset_Preset";
    static constexpr const char* kSettingsButtonName = "Toolbar_Settings_Button";
    static constexpr const char* kPreviousButtonName = "Toolbar_Preset_Previous";
    static constexpr const char* kNextButtonName = "Toolbar_Preset_Next";
    static constexpr const char* kShowLegacyButtonName = "Toolbar_Preset_ShowLegacy";
    static constexpr const char* kAllTypes = "ALL TYPES";
    static constexpr const char* kDateStampFormat = "%Y%m%d_%Hh%M";

    // Settings menu ids; banks from kFirstBankId, then the resolutions.
    enum SettingsItem : int
    {
        kItemSave = 1,
        kItemSaveAs = 2,
        kItemImport = 3,
        kItemExportPreset = 4,
        kItemAudioSettings = 5,
        kItemAbout = 6,
        kItemExportPlaylists = 8,
        kFirstBankId = 10
    };

    // Throws std::runtime_error for the main toolbar (slot 0) when the manager has no controller.
    BrowserToolbarPreset(const std::string& name, IPresetManager* manager, const BrowserToolbarAttributes& attributes,
                         std::int32_t slotIndex, DirovirarizOV::UIBuilder* builder);
    ~BrowserToolbarPreset() override;

    // Factory of "browser_toolbar_preset".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);
    static BrowserToolbarAttributes ReadAttributes(const XmlNode* node, DirovirarizOV::UIBuilderContext& context);

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(SmartComponent* root) override;
    // The Type button's menu: the type-grouped preset menu here, a filter menu in the simple toolbar.
    virtual void ShowTypeMenu();

    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void OnCurrentPresetChanged() override;
    // A load request is also what an edit of the sound posts: the name takes the edit mark.
    void OnPresetLoadRequested(const PresetDataId& id, int slot, int index) override;
    bool PopupSaveOk(const PresetDataId& id) override;
    void OnSavePopupClosed() override;
    void ShowLoadResult(int code) override { OnPresetLoadResult(code); }
    void RefreshPresetDisplay() override { ResultListChanged(); }
    void timerCallback() override;

    // 0 loaded, 1 file not found, 2 made by a newer version.
    void OnPresetLoadResult(int result);
    void OnPresetLoaded();
    void OnPresetDataChanged(const PresetDataId& id, int slot, int index);
    void LoadNextPreset(double value);
    void LoadPreviousPreset(double value);
    void ResultListChanged();
    void BroadcastPresetNames();
    void ShowPresetMenu();
    void ShowSettingsMenu();
    void RunSettingsChoice(int id);
    void SavePreset(bool saveAs, int slot);
    void Import(const std::string& filter);
    void ImportFile(const std::string& path);
    void ExportPreset();
    void ExportPlaylists();
    void ExportBank(const std::string& bank);

    // Slot and multi commands.
    void NewPresetToLoad(const std::string& path, int slot);
    void ResetSlot(int slot);
    void SetHotswappedSlot(int slot);
    void SetSlotEdited(int slot);
    void SetPresetName(const std::string& name, int slot);
    void CopySlot(int slot);
    void ConvertSingleToMultiUsingSlots();
    void ConvertMultiToSingleRemovingSlot(int slot);

    // The toolbar's preset: the current preset, or the slot's for a slot toolbar.
    PresetDataId GetToolbarPresetId();
    std::string GetDateStamp() const;
    std::string GetPresetFileFilter() const;
    std::string GetImportFilter();
    // The preset's catalogue entry with the preset-player host's (1) replaced by every instrument (37).
    std::int32_t GetMenuInstrument();
    std::vector<std::string> GetExportBanks();

    PresetBrowserController& Controller();
    IPresetManager* GetManager() const { return mManager; }
    std::int32_t GetSlotIndex() const { return mSlotIndex; }
    const BrowserToolbarAttributes& GetAttributes() const { return mAttributes; }
    Button* GetTypeButton() const { return mTypeButton; }
    Button* GetPresetButton() const { return mPresetButton; }
    Button* GetSettingsButton() const { return mSettingsButton; }
    Button* GetNextButton() const { return mNextButton; }
    Button* GetPreviousButton() const { return mPreviousButton; }
    MessagePopup* GetMessagePopup() const { return mMessagePopup; }
    PresetSavePopup* GetSavePopup() const { return mSavePopup; }
    const std::string& GetPendingPresetPath() const { return mPendingPresetPath; }
    const std::string& GetLastFolder() const { return mLastFolder; }
    void SetLastFolder(const std::string& folder) { mLastFolder = folder; }
    PresetPopupMenu& GetTypeMenu() { return mTypeMenu; }
    // The seven menu icons, by name ("save", "save as", "export", "import", "info", "zoom", "settings").
    juce::Drawable* GetMenuIcon(const std::string& name) const;
    // The current date and time, replaceable in tests.
    std::function<std::time_t()> mNow;

protected:
    void ScheduleReload();
    void StartSettingsChoice(int id);
    // The save flow of the toolbar: the slot to save and the identity.
    int SavedSlotFor(int slot);
    // Common frame of the three exports; gather fills the presets and playlists to write.
    void RunExport(const std::string& popupTitle, const std::string& popupMessage, const std::string& defaultName,
                   const std::string& dialogTitle, const std::string& filter, const std::string& failure,
                   std::function<bool(std::vector<PresetData>&, SPlaylists&)> gather);
    void ShowMessage(const std::string& title, const std::string& message);
    void WithMessagePopup(const std::function<void(MessagePopup&)>& fill);
    void DeleteCurrentPreset();
    // False for a factory preset outside sound-design mode.
    bool CanDeleteToolbarPreset();
    void ConnectControlledButton(ButtonControlled* button, const char* which, const char* slot);
    void RegisterSignalsAndSlots();
    // Runs the function; an exception is logged and goes no further.
    void Safely(const char* where, const std::function<void()>& function);

    IPresetManager* mManager = nullptr;
    BrowserToolbarAttributes mAttributes;
    std::int32_t mSlotIndex = 0;
    DirovirarizOV::UIBuilder* mBuilder = nullptr;
    Button* mTypeButton = nullptr;
    Button* mPresetButton = nullptr;
    Button* mSettingsButton = nullptr;
    Button* mNextButton = nullptr;
    Button* mPreviousButton = nullptr;
    ButtonControlled* mShowLegacyButton = nullptr;
    bool mAudioSettingsEnabled = false;
    // The settings menu is showing; its button's own toggle state may be off meanwhile.
    bool mSettingsMenuOpen = false;
    std::string mLastFolder;
    PresetSavePopup* mSavePopup = nullptr;
    int mSavedSlot = 0;
    std::string mCopyPath;
    PresetPopupMenu mTypeMenu;
    MessagePopup* mMessagePopup = nullptr;
    std::array<std::unique_ptr<juce::Drawable>, 7> mMenuIcons;
    std::string mPendingPresetPath;
    std::unique_ptr<juce::FileChooser> mFileChooser;

    DirovirarizOV::SignalVoid mLoadPreset, mLoadPresetMulti, mStartLoadPreset, mStartLoadPresetMulti, mStopLoadPreset,
        mStopLoadPresetMulti, mStartLoadingOnAnotherInstrument, mOpenAudioSettings, mOpenAbout, mImportSuccessful,
        mSaveDone;
    DirovirarizOV::SignalString mChangeCurrentPresetName, mChangeCurrentPresetMultiName, mChangeCurrentInstrumentName;
    DirovirarizOV::SignalStringInt mSlotPresetNameChanged, mSlotInstrumentNameChanged, mSlotVariationNameChanged;
    DirovirarizOV::SignalIntInt mSlotVariationChanged;
    DirovirarizOV::SignalInt mSave;
};

} // namespace Velmora::JuceVelmoraLib
