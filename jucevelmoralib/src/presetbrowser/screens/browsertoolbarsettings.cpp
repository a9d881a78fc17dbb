// The settings menu of the preset toolbar: save entries, export of a preset, a bank or the
// playlists, import of bundles and SysEx files, the editor's size, audio settings and about.
#include "jucevelmoralib/src/presetbrowser/screens/browsertoolbarpreset.h"

#include "basictools/clog.h"
#include "jucevelmoralib/src/widgets/dialogs/messagepopup.h"
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/preset/presetbundle.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"
#include "jucevelmoralib/src/presetbrowser/screens/toolbarseams.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace Velmora::JuceVelmoraLib {

namespace fs = std::filesystem;
using DirovirarizOV::UIResolution;

namespace {

std::unique_ptr<juce::Drawable> Copy(juce::Drawable* icon)
{
    return icon != nullptr ? icon->createCopy() : nullptr;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string FolderOf(const std::string& path)
{
    return fs::path(path).parent_path().generic_string();
}

// The names left out of an import, for the message box: a few, each cut to a readable length.
std::string LeftOutList(const std::vector<std::string>& names)
{
    constexpr std::size_t kShown = 5, kLength = 48;
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < kShown; ++i)
    {
        juce::String name = ToJuceString(names[i]);
        if (name.length() > static_cast<int>(kLength))
            name = name.substring(0, static_cast<int>(kLength) - 3) + "...";
        text += (i == 0 ? "" : ", ") + name.toStdString();
    }
    if (names.size() > kShown)
        text += " and " + std::to_string(names.size() - kShown) + " more";
    return text;
}

} // namespace

std::string BrowserToolbarPreset::GetDateStamp() const
{
    const std::time_t now = mNow ? mNow() : std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof(text), kDateStampFormat, &local);
    return text;
}

std::string BrowserToolbarPreset::GetPresetFileFilter() const
{
    return mAttributes.extension.empty() ? std::string("*") : "*." + mAttributes.extension;
}

std::string BrowserToolbarPreset::GetImportFilter()
{
    std::string filter = GetPresetFileFilter();
    if (mAttributes.showPlaylistIo)
        filter += ";*.playlist";
    if (mManager->SupportsSysExImport())
        filter += ";*.syx";
    return filter;
}

std::int32_t BrowserToolbarPreset::GetMenuInstrument()
{
    const std::int32_t instrument = mManager->mState.mPreset.mId.mInstrumentIndex;
    return instrument == 1 ? 37 : instrument;
}

std::vector<std::string> BrowserToolbarPreset::GetExportBanks()
{
    return Controller().GetPackNamesFor(mManager->IsSoundDesignMode() ? 2 : 1, 2, GetMenuInstrument());
}

void BrowserToolbarPreset::ShowSettingsMenu()
{
    const bool soundDesign = mManager->IsSoundDesignMode();
    const std::vector<std::string> banks = GetExportBanks();
    const std::vector<UIResolution> resolutions =
        mBuilder != nullptr ? mBuilder->GetResolutions() : std::vector<UIResolution>{};
    const std::string current = mBuilder != nullptr ? mBuilder->GetContext().mCurrentResolution : std::string();

    juce::PopupMenu bankMenu;
    for (std::size_t i = 0; i < banks.size(); ++i)
        bankMenu.addItem(kFirstBankId + static_cast<int>(i), ToJuceString(banks[i]));
    juce::PopupMenu sizeMenu;
    const int firstResolution = kFirstBankId + static_cast<int>(banks.size());
    for (std::size_t i = 0; i < resolutions.size(); ++i)
        sizeMenu.addItem(firstResolution + static_cast<int>(i), ToJuceString(resolutions[i].name), true,
                         resolutions[i].name == current);

    juce::PopupMenu menu;
    if (mAttributes.enableSave)
    {
        const bool factory = mManager->mState.mPreset.mId.mIsFactory;
        menu.addItem(kItemSave, soundDesign ? "Save (SD)" : "Save", soundDesign || !factory, false,
                     Copy(GetMenuIcon("save")));
        menu.addItem(kItemSaveAs, "Save As...", true, false, Copy(GetMenuIcon("save as")));
        menu.addItem(kItemImport, "Import...", true, false, Copy(GetMenuIcon("import")));
        juce::PopupMenu exportMenu;
        exportMenu.addItem(kItemExportPreset, "Export Preset...", true, false, Copy(GetMenuIcon("export")));
        if (mAttributes.showPlaylistIo)
            exportMenu.addItem(kItemExportPlaylists, "Export All Playlists", true, false, Copy(GetMenuIcon("export")));
        exportMenu.addSubMenu("Export Bank", bankMenu, !banks.empty(), Copy(GetMenuIcon("export")));
        menu.addSubMenu("Export", exportMenu, true, Copy(GetMenuIcon("export")));
        menu.addSeparator();
    }
    menu.addSubMenu("Resize Window", sizeMenu, true, Copy(GetMenuIcon("zoom")));
    if (mAudioSettingsEnabled)
        menu.addItem(kItemAudioSettings, "Audio Settings", true, false, Copy(GetMenuIcon("settings")));
    menu.addItem(kItemAbout, "About", true, false, Copy(GetMenuIcon("info")));

    if (mSettingsButton != nullptr)
        mSettingsButton->SetState(true);
    mSettingsMenuOpen = true;
    juce::Component::SafePointer<BrowserToolbarPreset> alive(this);
    PresetScreenSeams::Get().showMenu(menu, mSettingsButton, [alive](int result) {
        if (alive == nullptr)
            return;
        alive->mSettingsMenuOpen = false;
        if (alive->mSettingsButton != nullptr)
            alive->mSettingsButton->SetState(false);
        alive->Safely("BrowserToolbarPreset::ShowSettingsMenu", [&] { alive->RunSettingsChoice(result); });
    });
}

void BrowserToolbarPreset::RunSettingsChoice(int id)
{
    if (id <= 0)
        return;
    switch (id)
    {
    case kItemSave: mSave(1); return;
    case kItemSaveAs: SavePreset(true, 0); return;
    case kItemImport: Import(GetPresetFileFilter()); return;
    case kItemExportPreset: ExportPreset(); return;
    case kItemAudioSettings: mOpenAudioSettings(); return;
    case kItemAbout: mOpenAbout(); return;
    case kItemExportPlaylists: ExportPlaylists(); return;
    default: break;
    }
    const std::vector<std::string> banks = GetExportBanks();
    const int bank = id - kFirstBankId;
    if (bank >= 0 && bank < static_cast<int>(banks.size()))
    {
        ExportBank(banks[static_cast<std::size_t>(bank)]);
        return;
    }
    const int resolution = bank - static_cast<int>(banks.size());
    if (mBuilder != nullptr && resolution >= 0)
    {
        const std::vector<UIResolution> resolutions = mBuilder->GetResolutions();
        if (resolution < static_cast<int>(resolutions.size()))
            mBuilder->SetResolution(resolutions[static_cast<std::size_t>(resolution)].name);
    }
}

// ---- export --------------------------------------------------------------------------------

void BrowserToolbarPreset::RunExport(const std::string& popupTitle, const std::string& popupMessage,
                                     const std::string& defaultName, const std::string& dialogTitle,
                                     const std::string& filter, const std::string& failure,
                                     std::function<bool(std::vector<PresetData>&, SPlaylists&)> gather)
{
    WithMessagePopup([&](MessagePopup& popup) {
        popup.SetTitle(popupTitle);
        popup.SetMessage(popupMessage);
        popup.SetButton(0, "Please wait", nullptr, false);
    });
    PresetScreenSeams::FileRequest request;
    request.save = true;
    request.title = dialogTitle;
    request.start = (fs::path(mLastFolder) / defaultName).generic_string();
    request.filter = filter;
    juce::Component::SafePointer<BrowserToolbarPreset> alive(this);
    PresetScreenSeams::Get().chooseFile(request, mFileChooser, [alive, failure, gather](const std::string& path) {
        if (alive == nullptr)
            return;
        BrowserToolbarPreset& self = *alive;
        if (path.empty())
        {
            if (self.mMessagePopup != nullptr)
                self.mMessagePopup->CloseComponent(std::string());
            return;
        }
        self.mLastFolder = FolderOf(path);
        bool written = false;
        try
        {
            std::vector<PresetData> presets;
            SPlaylists playlists;
            written = gather(presets, playlists) && self.mManager->ExportPresets(path, presets, playlists);
        }
        catch (const std::exception& error)
        {
            VLOG_LOC("preset", kLogError, "Export to ", path, " : ", error.what());
        }
        if (written)
        {
            if (self.mMessagePopup != nullptr)
                self.mMessagePopup->CloseComponent(std::string());
        }
        else
            self.ShowMessage("Error", failure);
    });
}

void BrowserToolbarPreset::ExportPreset()
{
    const PresetData preset = mManager->mState.mPreset;
    const PresetDataId& id = preset.mId;
    const std::string instrument =
        GetInstrumentName(static_cast<std::uint32_t>(std::max(0, PresetData::GetSingleInstrumentId(preset))));
    RunExport("Export Preset", "Exporting , please wait . . .", instrument + "_Preset_" + id.mName + "_" + GetDateStamp(),
              std::string("Export Preset ") + (id.mIsFactory ? "Factory" : "User") + "/" + id.mPack + "/" + id.mName,
              GetPresetFileFilter(), "An error occured while exporting the preset(s).",
              [preset](std::vector<PresetData>& presets, SPlaylists&) {
                  presets.push_back(preset);
                  return true;
              });
}

void BrowserToolbarPreset::ExportPlaylists()
{
    if (Controller().GetPlaylists().empty())
    {
        // Nothing failed: no file dialog for a file that would hold nothing.
        WithMessagePopup([](MessagePopup& popup) {
            popup.SetTitle("Export Playlists");
            popup.SetMessage("There is no playlist to export.");
            popup.SetButton(0, "Ok", [] {}, true);
        });
        return;
    }
    juce::Component::SafePointer<BrowserToolbarPreset> alive(this);
    RunExport("Export Playlists", "Exporting, please wait . . .",
              std::string(kProductDisplayName) + "_Playlists_" + GetDateStamp(), "Export All Playlists", "*.playlist",
              "An error occured while exporting the playlist.",
              [alive](std::vector<PresetData>& presets, SPlaylists& playlists) {
                  if (alive == nullptr)
                      return false;
                  alive->Controller().ExportPlaylists(presets, playlists.playlists);
                  return !playlists.playlists.empty();
              });
}

void BrowserToolbarPreset::ExportBank(const std::string& bank)
{
    const bool soundDesign = mManager->IsSoundDesignMode();
    const std::int32_t instrument = GetMenuInstrument();
    juce::Component::SafePointer<BrowserToolbarPreset> alive(this);
    RunExport("Export Bank", "Exporting, please wait . . .",
              std::string(kProductDisplayName) + "_Bank_" + bank + "_" + GetDateStamp(),
              std::string("Export Bank ") + (mManager->mState.mPreset.mId.mIsFactory ? "Factory" : "User") + "/" + bank,
              GetPresetFileFilter(), "An error occured while exporting the bank.",
              [alive, bank, soundDesign, instrument](std::vector<PresetData>& presets, SPlaylists&) {
                  if (alive == nullptr)
                      return false;
                  const std::vector<PresetDataId> ids =
                      alive->Controller().GetPresetNames(2, bank, soundDesign ? 2 : 1, std::string(), instrument);
                  for (const PresetDataId& id : ids)
                  {
                      PresetData preset;
                      if (alive->mManager->ReadPresetOfId(id, preset))
                          presets.push_back(std::move(preset));
                      else
                          VLOG_LOC("preset", kLogError, "Export Bank : could not read ", id.ToDebugString());
                  }
                  // A bank whose presets cannot all be read is not written half.
                  return !presets.empty() && presets.size() == ids.size();
              });
}

// ---- import --------------------------------------------------------------------------------

void BrowserToolbarPreset::Import(const std::string& filter)
{
    std::string patterns = filter;
    if (mAttributes.showPlaylistIo)
        patterns += ";*.playlist";
    if (mManager->SupportsSysExImport())
        patterns += ";*.syx";
    WithMessagePopup([](MessagePopup& popup) {
        popup.SetTitle("Import");
        popup.SetMessage("Importing, please wait . . .");
        popup.SetButton(0, "Please wait", nullptr, false);
    });
    PresetScreenSeams::FileRequest request;
    request.title = "Import Presets";
    request.start = mLastFolder;
    request.filter = patterns;
    juce::Component::SafePointer<BrowserToolbarPreset> alive(this);
    PresetScreenSeams::Get().chooseFile(request, mFileChooser, [alive](const std::string& path) {
        if (alive == nullptr)
            return;
        if (path.empty())
        {
            if (alive->mMessagePopup != nullptr)
                alive->mMessagePopup->CloseComponent(std::string());
            return;
        }
        alive->mLastFolder = FolderOf(path);
        alive->ImportFile(path);
    });
}

void BrowserToolbarPreset::ImportFile(const std::string& path)
{
    const std::string shown = fs::path(path).generic_string();
    std::vector<std::string> leftOut;
    std::size_t stored = 0;
    try
    {
        if (Lower(fs::path(path).extension().string()) == ".syx")
        {
            std::vector<PresetData> presets;
            std::ifstream file(path, std::ios::binary);
            if (file.is_open())
            {
                file.close();
                mManager->ImportSysExFile(fs::path(path), presets, fs::path(path).stem().string());
            }
            if (presets.empty())
            {
                ShowMessage("Error", "The Sysex file could not be converted.");
                return;
            }
        }
        else
        {
            std::vector<PresetData> presets;
            SPlaylists playlists;
            std::string error;
            const std::string dataFolder = fs::path(mManager->mPresetsRoot).parent_path().string();
            if (!Velmora::JuceVelmoraLib::Import(path, presets, playlists,
                                                 [this](PresetData& preset, std::vector<FileToImport>& files) {
                                                     mManager->ProcessImportedFiles(preset, files);
                                                 },
                                                 dataFolder, &error, &leftOut))
                throw std::runtime_error(error.empty() ? std::string("not a preset bundle") : error);
            if (presets.empty())
                throw std::runtime_error("the bundle holds no preset that can be stored");
            if (!playlists.playlists.empty() && !Controller().PrepareImportedPlaylists(presets, playlists.playlists))
                throw std::runtime_error("not enough free playlist positions");
            const std::vector<std::string> notStored = mManager->AddPresetsToDataBase(presets, playlists, false);
            leftOut.insert(leftOut.end(), notStored.begin(), notStored.end());
            stored = presets.size() - notStored.size();
            if (stored == 0)
                throw std::runtime_error("no preset could be stored");
        }
    }
    catch (const std::exception& error)
    {
        std::string message = "An error occured while importing " + shown;
        if (!leftOut.empty())
            message += "\nNot imported: " + LeftOutList(leftOut);
        ShowMessage("Error", message);
        VLOG_LOC("preset", kLogError, "BrowserToolbarPreset::Import", " An error occured while importing ", shown, " : ",
                 error.what());
        return;
    }
    // Success is said only when nothing was left out.
    std::string message = "Presets imported successfully.";
    if (!leftOut.empty())
        message = std::to_string(stored) + (stored == 1 ? " preset" : " presets") + " imported.\nNot imported: "
                  + LeftOutList(leftOut);
    juce::Component::SafePointer<BrowserToolbarPreset> alive(this);
    WithMessagePopup([alive, &message](MessagePopup& popup) {
        popup.SetTitle("Import");
        popup.SetMessage(message);
        popup.SetButton(0, "Ok", [alive] {
            if (alive != nullptr)
                alive->mImportSuccessful();
        }, true);
    });
    Controller().filterResultList(true, false);
}

} // namespace Velmora::JuceVelmoraLib
