/*
 * Drives the preset toolbar: stepping through the browser's result list, choosing or deleting
 * presets from menus, reporting load results, and handling the commands for the parts of a multi
 * preset. The toolbar with slot index 0 is the main one; it alone looks up buttons, icons and
 * popups and registers with the controller, while the others speak for the preset in their slot. A
 * choice is written into the controller's model and loaded after a short delay by a timer. Manager
 * callbacks then refresh the button text and emit signals. UpdateAfterChildrenLoading has to run
 * before InitAfterAllGUILoaded.
 */
#include "jucevelmoralib/src/presetbrowser/screens/browsertoolbarpreset.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "jucevelmoralib/src/widgets/dialogs/messagepopup.h"
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"
#include "jucevelmoralib/src/presetbrowser/screens/presetsavepopup.h"
#include "jucevelmoralib/src/presetbrowser/screens/toolbarseams.h"
#include "jucevelmoralib/src/velmoraimagemanager.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"
#include "jucevelmoralib/src/widgets/buttons/buttoncontrolled.h"

#include <ctime>
#include <filesystem>
#include <stdexcept>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kLocation = "Velmora::JuceVelmoraLib::BrowserToolbarPreset";

// The name is the key GetMenuIcon compares with, and undefined is the text of the exception thrown
// when the image manager has no path for predefinedId.
struct IconSpec
{
    const char* name;
    int predefinedId;
    const char* undefined;
};
// Save, save as, export, import, info, zoom, settings.
constexpr std::array<IconSpec, 7> kIcons = {{{"save", 6, "save_icon_path is undefined"},
                                             {"save as", 7, "save_as_icon_path is undefined"},
                                             {"export", 3, "export_icon_path is undefined"},
                                             {"import", 4, "import_icon_path is undefined"},
                                             {"info", 5, "info_icon_path is undefined"},
                                             {"zoom", 9, "zoom_icon_path is undefined"},
                                             {"settings", 8, "settings_icon_path is undefined"}}};

// The fallback counts only when no attribute is found; one that is present is parsed, with
// constants resolved, whatever the fallback says.
bool ReadFlag(const XmlNode* node, const XmlNode* style, const char* name, bool fallback, UIBuilderContext& context)
{
    const XmlAttribute* attribute = GetNodeAttribute(name, node, style);
    if (attribute == nullptr)
        return fallback;
    return XmlTools::ReadBoolAttributeResolved(attribute, std::string(node->name(), node->name_size()), context,
                                               context.mStringConstants);
}

} // namespace

BrowserToolbarAttributes BrowserToolbarPreset::ReadAttributes(const XmlNode* node, UIBuilderContext& context)
{
    BrowserToolbarAttributes attributes;
    // Without the attribute the extension keeps the default of the struct.
    if (const XmlAttribute* extension = node->first_attribute("extension"))
        attributes.extension =
            ResolveConstants(std::string(extension->value(), extension->value_size()), context.mStringConstants);
    // The first two flags are looked up without a style, so they have to stand on the node itself.
    // Only enable-save is also given the predefined style.
    attributes.inlineDelete = ReadFlag(node, nullptr, "inline-delete", false, context);
    attributes.showPlaylistIo = ReadFlag(node, nullptr, "show-playlist-io", true, context);
    attributes.enableSave = ReadFlag(node, GetPredefinedStyleNode(node, context), "enable-save", true, context);
    return attributes;
}

std::unique_ptr<SmartComponent> BrowserToolbarPreset::Create(const XmlNode* node, const std::string& name,
                                                             UIBuilderContext& context)
{
    IPresetManager* manager = context.mBuilder != nullptr ? context.mBuilder->GetPresetManager() : nullptr;
    if (manager == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    return std::make_unique<BrowserToolbarPreset>(name, manager, ReadAttributes(node, context), context.mSlotIndex,
                                                  context.mBuilder);
}

// The manager and the builder are kept as raw pointers. The manager has to outlive the toolbar,
// because the destructor still unregisters there.
BrowserToolbarPreset::BrowserToolbarPreset(const std::string& name, IPresetManager* manager,
                                           const BrowserToolbarAttributes& attributes, std::int32_t slotIndex,
                                           UIBuilder* builder)
    : SmartComponent(name)
    , DirovirarizOV::ISmartComponentListener(name + "_Listener")
    , mManager(manager)
    , mAttributes(attributes)
    , mSlotIndex(slotIndex)
    , mBuilder(builder)
    , mTypeMenu(manager, 2, true)
{
    mNow = [] { return std::time(nullptr); };
    mLastFolder = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory).getFullPathName().toStdString();
    // Only the main toolbar presents itself to the controller, so one built for a slot does not
    // take its place.
    if (mSlotIndex == 0)
        Controller().SetToolbar(this);
    mManager->AddListener(this);
    RegisterSignalsAndSlots();
}

BrowserToolbarPreset::~BrowserToolbarPreset()
{
    ReleaseSlotTracking();
    // A reload may still be pending, and its callback would use a toolbar that is being torn down.
    stopTimer();
    // These stay null in a toolbar built for a slot, since UpdateAfterChildrenLoading returns
    // early there.
    for (Button* button : {mTypeButton, mPresetButton, mSettingsButton, mNextButton, mPreviousButton})
        if (button != nullptr)
            button->RemoveSmartComponentListener(this);
    mManager->RemoveListener(this);
    // Cleared only while the controller still points here: if another toolbar has registered
    // since, its entry must survive.
    if (mManager->HasPresetBrowserController() && mManager->GetPresetBrowserController().GetToolbar() == this)
        mManager->GetPresetBrowserController().SetToolbar(nullptr);
}

// The names are what connections refer to, as "GetNext" and "GetPrevious" are used in
// ConnectControlledButton, so a renamed slot has to be renamed there too.
void BrowserToolbarPreset::RegisterSignalsAndSlots()
{
    RegisterSignal("LoadPreset", &mLoadPreset);
    RegisterSignal("LoadPresetMulti", &mLoadPresetMulti);
    RegisterSignal("StartLoadPreset", &mStartLoadPreset);
    RegisterSignal("StartLoadPresetMulti", &mStartLoadPresetMulti);
    RegisterSignal("StopLoadPreset", &mStopLoadPreset);
    RegisterSignal("StopLoadPresetMulti", &mStopLoadPresetMulti);
    RegisterSignal("StartLoadingSingleSonariumOnAnotherInstrument", &mStartLoadingOnAnotherInstrument);
    RegisterSignalString("ChangeCurrentPresetName", &mChangeCurrentPresetName);
    RegisterSignalString("ChangeCurrentPresetMultiName", &mChangeCurrentPresetMultiName);
    RegisterSignalString("ChangeCurrentInstrumentName", &mChangeCurrentInstrumentName);
    RegisterSignalStringInt("SlotX_PresetNameChanged", &mSlotPresetNameChanged);
    RegisterSignalStringInt("SlotX_InstrumentNameChanged", &mSlotInstrumentNameChanged);
    RegisterSignalIntInt("SlotX_VariationChanged", &mSlotVariationChanged);
    RegisterSignalStringInt("SlotX_VariationNameChanged", &mSlotVariationNameChanged);
    RegisterSignal("OpenAudioSettings", &mOpenAudioSettings);
    RegisterSignal("OpenAbout", &mOpenAbout);
    RegisterSignal("ImportSuccessful", &mImportSuccessful);
    RegisterSignalInt("Save", &mSave);
    RegisterSignal("SaveDone", &mSaveDone);

    RegisterSlotInt("SetAudioSettingsEnabled", [this](int value) { mAudioSettingsEnabled = value > 0; });
    // The button's value is passed along, and LoadNextPreset ignores anything not above zero, so a
    // button going back to 0 loads nothing.
    RegisterSlotDouble("GetNext", [this](double value) {
        if (!Controller().IsNextBlocked())
            LoadNextPreset(value);
    });
    RegisterSlotDouble("GetPrevious", [this](double value) {
        if (!Controller().IsPreviousBlocked())
            LoadPreviousPreset(value);
    });
    RegisterSlot("ResultListChanged", [this] { ResultListChanged(); });
    RegisterSlotStringInt("NewPresetToLoad", [this](const std::string& path, int slot) { NewPresetToLoad(path, slot); });
    RegisterSlotInt("ResetSlot", [this](int slot) { ResetSlot(slot); });
    RegisterSlotInt("SetHotswappedSlot", [this](int slot) { SetHotswappedSlot(slot); });
    RegisterSlotInt("SetSlotEdited", [this](int slot) { SetSlotEdited(slot); });
    RegisterSlotInt("CopySlot", [this](int slot) { CopySlot(slot); });
    RegisterSlotStringInt("SetPresetName", [this](const std::string& name, int slot) { SetPresetName(name, slot); });
    RegisterSlot("ConvertSingleToMulti", [this] { mManager->ConvertCurrentEditedPresetFromSingleToMulti(true); });
    RegisterSlot("ConvertSingleToMultiWithoutDuplicatingChild",
                 [this] { mManager->ConvertCurrentEditedPresetFromSingleToMulti(false); });
    RegisterSlot("ConvertSingleToMultiUsingSlots", [this] { ConvertSingleToMultiUsingSlots(); });
    RegisterSlot("ConvertMultiToSingle", [this] { mManager->ConvertCurrentEditedPresetFromMultiToSingle(); });
    RegisterSlotInt("ConvertMultiToSingleRemovingSlot", [this](int slot) { ConvertMultiToSingleRemovingSlot(slot); });
    RegisterSlot("Save", [this] { SavePreset(false, 0); });
    RegisterSlot("SaveAs", [this] { SavePreset(true, 0); });
    // Same first argument as "SaveAs", but for a given slot: saving one part goes the save-as way.
    RegisterSlotInt("SaveSlot", [this](int slot) { SavePreset(true, slot); });
}

// Asked from the manager at each call instead of being stored, so the toolbar holds no controller
// pointer of its own.
PresetBrowserController& BrowserToolbarPreset::Controller()
{
    return mManager->GetPresetBrowserController();
}

void BrowserToolbarPreset::Safely(const char* where, const std::function<void()>& function)
{
    Guarded(where, function);
}

void BrowserToolbarPreset::UpdateAfterChildrenLoading()
{
    // Toolbars for a slot keep null buttons, which is why the other methods test them before use.
    if (mSlotIndex != 0)
        return;
    const auto find = [this](const char* name) {
        // The true asks for a search through nested children, so the buttons may sit inside other
        // containers. A miss is merely logged here; the test below decides whether it is fatal.
        SmartComponent* child = FindSmartChild(name, true);
        if (child == nullptr)
            VLOG("gui", kLogInfo, "Child ", name, " not found for component ", GetName(), " - recursive search : ", 1);
        return child;
    };
    mTypeButton = dynamic_cast<Button*>(find(kTypeButtonName));
    mPresetButton = dynamic_cast<Button*>(find(kPresetButtonName));
    mSettingsButton = dynamic_cast<Button*>(find(kSettingsButtonName));
    mPreviousButton = dynamic_cast<Button*>(find(kPreviousButtonName));
    mNextButton = dynamic_cast<Button*>(find(kNextButtonName));
    mShowLegacyButton = dynamic_cast<ButtonControlled*>(find(kShowLegacyButtonName));
    // The legacy button is not in this test and may be absent.
    if (mTypeButton == nullptr || mPresetButton == nullptr || mPreviousButton == nullptr || mNextButton == nullptr
        || mSettingsButton == nullptr)
    {
        VLOG_LOC("internal", kLogError, "Missing mandatory button in toolbar. ",
                 "BrowserToolbarPreset::IsMandatoryButtonsDefined");
        throw CException("Missing at least one mandatory button", std::string(kLocation) + "::UpdateAfterChildrenLoading",
                         __LINE__);
    }
    // Controlled buttons report a parameter value through a signal, so they are wired to the
    // slots. If either one is a plain button neither is wired, and both still work through the
    // click listener added below.
    auto* next = dynamic_cast<ButtonControlled*>(mNextButton);
    auto* previous = dynamic_cast<ButtonControlled*>(mPreviousButton);
    if (next != nullptr && previous != nullptr)
    {
        ConnectControlledButton(next, "Next", "GetNext");
        ConnectControlledButton(previous, "Previous", "GetPrevious");
    }
    // No null test is needed, since the check above has thrown if one of the five is missing.
    for (Button* button : {mTypeButton, mPresetButton, mSettingsButton, mNextButton, mPreviousButton})
        button->AddSmartComponentListener(this);
    mTypeButton->SetText(kAllTypes);
    mTypeButton->repaint();

    VelmoraImageManager* images = VelmoraImageManager::GetInstance();
    for (std::size_t i = 0; i < kIcons.size(); ++i)
    {
        const std::string path = images->GetPredefinedImagePath(kIcons[i].predefinedId);
        // An undefined path stops the loading with an exception, while a defined path whose file
        // does not exist just leaves that icon null.
        if (path.empty())
            throw CException(kIcons[i].undefined, std::string(kLocation) + "::UpdateAfterChildrenLoading", __LINE__);
        const juce::File file(ToJuceString(images->GetImageFullPath(path)));
        mMenuIcons[i] = file.existsAsFile() ? juce::Drawable::createFromImageFile(file) : nullptr;
    }
}

// The button is the sender and the toolbar the receiver. A failed connection throws, so a button
// that does nothing cannot go unnoticed.
void BrowserToolbarPreset::ConnectControlledButton(ButtonControlled* button, const char* which, const char* slot)
{
    SignalConnector connector(button, this);
    if (!connector.Connect("ParameterValueChanged", slot))
        throw CException(std::string("Cannot connect signal ParameterValueChanged from ButtonControlled ") + which
                             + " to slot " + slot + " from BrowserToolbarPreset",
                         std::string(kLocation) + "::UpdateAfterChildrenLoading", __LINE__);
}

// The toolbar keeps ownership of the drawable. Null comes back for an unknown name and also for an
// icon whose file was not found, so callers have to cope with it.
juce::Drawable* BrowserToolbarPreset::GetMenuIcon(const std::string& name) const
{
    for (std::size_t i = 0; i < kIcons.size(); ++i)
        if (name == kIcons[i].name)
            return mMenuIcons[i].get();
    return nullptr;
}

void BrowserToolbarPreset::InitAfterAllGUILoaded(SmartComponent* root)
{
    if (mSlotIndex == 0)
    {
        PresetBrowserController& controller = Controller();
        controller.SetSoundDesignMode(mManager->IsSoundDesignMode());
        // The popups are not the toolbar's own children, so the search starts at the root, which
        // works only when the whole GUI exists. Without a root it falls back to the toolbar
        // itself.
        SmartComponent* top = root != nullptr ? root : this;
        mSavePopup = dynamic_cast<PresetSavePopup*>(top->FindSmartChild("PresetSavePopup", true));
        if (mSavePopup == nullptr)
            throw std::runtime_error("Mandatory component preset save popup not found in BrowserToolbarPreset");
        mMessagePopup = dynamic_cast<MessagePopup*>(top->FindSmartChild("MessagePopup", true));
        if (mMessagePopup == nullptr)
            throw std::runtime_error("Mandatory component MessagePopup not found  in BrowserToolbarPreset");
    }
    // Shows the preset the manager already holds and sends the first round of signals; toolbars
    // for a slot do this too.
    OnCurrentPresetChanged();
    // The popup pointer is set for slot 0 only, so the other toolbars do not repeat this message.
    if (isVisible() && mMessagePopup != nullptr && !Controller().GetDatabase().IsBound())
        ShowMessage("Error", "Some critical files are corrupted. Please reinstall your plugin.");
}

PresetDataId BrowserToolbarPreset::GetToolbarPresetId()
{
    const PresetData& preset = mManager->mState.mPreset;
    // Slots count from 1 and the array from 0: toolbar 2 reads mSlots[1]. With two slots, toolbar
    // 3 is out of range and falls back to the id of the whole preset.
    if (mSlotIndex > 0 && static_cast<std::size_t>(mSlotIndex) <= preset.mSlots.size())
        return preset.mSlots[static_cast<std::size_t>(mSlotIndex - 1)];
    return preset.mId;
}

void BrowserToolbarPreset::WithMessagePopup(const std::function<void(MessagePopup&)>& fill)
{
    // Without a popup, as in a toolbar for a slot, fill is not run and nothing is asked or shown.
    if (mMessagePopup == nullptr)
        return;
    // The reset comes before fill so that it cannot wipe the new content, and the popup opens
    // last, when it is complete.
    mMessagePopup->Reset();
    fill(*mMessagePopup);
    mMessagePopup->OpenComponent(std::string());
}

void BrowserToolbarPreset::ShowMessage(const std::string& title, const std::string& message)
{
    WithMessagePopup([&](MessagePopup& popup) {
        popup.SetTitle(title);
        popup.SetMessage(message);
    });
}

// ---- next and previous ---------------------------------------------------------------------

void BrowserToolbarPreset::LoadNextPreset(double value)
{
    // Stepping is also refused while the save popup is visible, so the current preset does not
    // change under it.
    if (value <= 0.0 || (mSavePopup != nullptr && mSavePopup->isVisible()))
        return;
    VLOG("preset", kLogNotice, "Load Next Preset - val:", value);
    PresetBrowserController& controller = Controller();
    PresetBrowserModel& model = controller.GetModel();
    const auto count = static_cast<std::int32_t>(controller.GetResultRows().size());
    if (!model.mCurrentPreset.mName.empty() || count == 0)
    {
        // The position is looked up from the preset's id together with the last known row; a
        // negative result means the preset is not in the list.
        const std::int32_t row = controller.FindResultRow(model.mCurrentPreset, model.mCurrentRow);
        if (row >= 0)
        {
            // There is no wrap-around. With five rows, row 3 continues the search at 4, while row
            // 4 is the last and nothing happens.
            if (row + 1 < count)
            {
                // Path and row are remembered because the search may end without moving; a reload
                // is scheduled only if one of them differs afterwards.
                const std::string before = model.mCurrentPresetPath;
                const std::int32_t beforeRow = model.mCurrentRow;
                controller.SelectNextPresetFrom(row + 1);
                if (model.mCurrentRow != beforeRow || model.mCurrentPresetPath != before)
                    ScheduleReload();
            }
            return;
        }
        if (count == 0)
            return;
    }
    // Reached when there is no current preset or the list does not contain it, so stepping begins
    // at the first row.
    controller.SelectNextPresetFrom(0);
    if (!model.mCurrentPresetPath.empty())
        ScheduleReload();
}

void BrowserToolbarPreset::LoadPreviousPreset(double value)
{
    if (value <= 0.0 || (mSavePopup != nullptr && mSavePopup->isVisible()))
        return;
    VLOG("preset", kLogNotice, "Load Previous Preset - val:", value);
    PresetBrowserController& controller = Controller();
    PresetBrowserModel& model = controller.GetModel();
    const auto count = static_cast<std::int32_t>(controller.GetResultRows().size());
    if (!model.mCurrentPreset.mName.empty() || count == 0)
    {
        const std::int32_t row = controller.FindResultRow(model.mCurrentPreset, model.mCurrentRow);
        // The mirror of the next case: from row 3 the search starts at 2.
        if (row > 0 && row < count)
        {
            const std::string before = model.mCurrentPresetPath;
            const std::int32_t beforeRow = model.mCurrentRow;
            controller.SelectPreviousPresetFrom(row - 1);
            if (model.mCurrentRow != beforeRow || model.mCurrentPresetPath != before)
                ScheduleReload();
            return;
        }
        // On the first row there is nothing before it, and an empty list offers nothing to select.
        if (row == 0 || count == 0)
            return;
    }
    controller.SelectPreviousPresetFrom(0);
    if (!model.mCurrentPresetPath.empty())
        ScheduleReload();
}

// Shows the new name at once but delays the loading. Each call restarts the timer, so five quick
// clicks load just the fifth file. The path is copied, so a later change to the model does not
// alter what this timer loads.
void BrowserToolbarPreset::ScheduleReload()
{
    PresetBrowserModel& model = Controller().GetModel();
    mPendingPresetPath = model.mCurrentPresetPath;
    VLOG("preset", kLogNotice, "PreviousNextReloadTimer Selected : ", model.mCurrentPreset.mPack, ",",
         model.mCurrentPreset.mName);
    if (mPresetButton != nullptr)
    {
        mPresetButton->SetText(model.mCurrentPreset.mName);
        mPresetButton->repaint();
    }
    stopTimer();
    startTimer(kReloadDelayMs);
}

void BrowserToolbarPreset::timerCallback()
{
    // JUCE timers repeat until they are stopped, so this makes it a single shot.
    stopTimer();
    Safely("BrowserToolbarPreset::timerCallback", [this] { Controller().LoadPresetFile(0, mPendingPresetPath, 1); });
}

// ---- menus ---------------------------------------------------------------------------------

void BrowserToolbarPreset::ShowPresetMenu()
{
    PresetBrowserController& controller = Controller();
    const std::vector<PresetResultRow>& rows = controller.GetResultRows();
    juce::PopupMenu menu;
    // Unnamed rows are left out but still use up an id: if row 1 has no name, rows 0 and 2 get ids
    // 1 and 3. An id minus one is therefore still the row index.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].id.mName.empty())
            menu.addItem(static_cast<int>(i) + 1, ToJuceString(rows[i].id.mName), true,
                         static_cast<std::int32_t>(i) == controller.GetModel().mCurrentRow);
    // A preset that may not be deleted is not offered for deletion.
    if (mAttributes.inlineDelete && !rows.empty() && CanDeleteToolbarPreset())
    {
        menu.addSeparator(); // JUCE drops a separator that follows another
        // Row ids are positive and 0 means dismissed, so -1 cannot clash with either.
        menu.addItem(-1, "Delete current");
    }
    // The button stays on while the menu is open; the callback switches it off whatever was
    // chosen.
    if (mPresetButton != nullptr)
        mPresetButton->SetState(true);
    // The menu is answered later, and this pointer turns null if the toolbar is deleted in the
    // meantime.
    juce::Component::SafePointer<BrowserToolbarPreset> alive(this);
    PresetScreenSeams::Get().showMenu(menu, mPresetButton, [alive](int result) {
        if (alive == nullptr)
            return;
        alive->Safely("BrowserToolbarPreset::ShowPresetMenu", [&] {
            if (alive->mPresetButton != nullptr)
                alive->mPresetButton->SetState(false);
            if (result == -1)
            {
                alive->DeleteCurrentPreset();
                return;
            }
            // The rows are fetched anew, since the list can change while the menu is open. That is
            // why the id is checked against the present size, and why the row is then copied.
            PresetBrowserController& controller = alive->Controller();
            const std::vector<PresetResultRow>& rows = controller.GetResultRows();
            if (result <= 0 || static_cast<std::size_t>(result) > rows.size())
                return;
            const PresetResultRow row = rows[static_cast<std::size_t>(result - 1)];
            // A row that cannot be loaded changes nothing: no reload of the previous selection.
            if (row.id.mInstrumentIndex == 0 || row.path.empty())
                return;
            PresetBrowserModel& model = controller.GetModel();
            model.mCurrentPreset = row.id;
            model.mCurrentPresetPath = row.path;
            // With the old row and browse position dropped, the next step finds its place by the
            // preset's id instead of a position from the earlier selection.
            model.mCurrentRow = -1;
            model.mBrowsePosition = -1;
            alive->ScheduleReload();
        });
    });
}

bool BrowserToolbarPreset::CanDeleteToolbarPreset()
{
    // Judged on this toolbar's own preset, so a toolbar for a slot looks at its slot. Factory
    // presets can be deleted in sound design mode only.
    return !GetToolbarPresetId().mIsFactory || mManager->IsSoundDesignMode();
}

void BrowserToolbarPreset::DeleteCurrentPreset()
{
    // The id is copied into the Ok callback, so the preset named in the question is the one
    // deleted, even if another has been loaded by then.
    const PresetDataId id = GetToolbarPresetId();
    // Tested again although the menu already hides the entry, because the preset can change while
    // the menu is open.
    if (!CanDeleteToolbarPreset())
    {
        WithMessagePopup([](MessagePopup& popup) {
            popup.SetTitle("Delete Presets");
            popup.SetMessage("You are not allowed to delete the selected preset");
            popup.SetButton(0, "Ok", [] {}, true);
        });
        return;
    }
    juce::Component::SafePointer<BrowserToolbarPreset> alive(this);
    WithMessagePopup([&](MessagePopup& popup) {
        popup.SetTitle("Delete Presets");
        popup.SetMessage("Are you sure you want to delete preset " + id.mName + "?");
        popup.SetButton(0, "Ok", [alive, id] {
            if (alive == nullptr)
                return;
            alive->Safely("BrowserToolbarPreset::DeleteCurrentPreset", [&] {
                PresetBrowserController& controller = alive->Controller();
                // The path is looked up when Ok is pressed. If it comes back empty nothing is
                // deleted, but the result list is still filtered again.
                const std::string path = controller.GetPresetFilePath(id);
                if (!path.empty())
                    controller.DeletePresetByPath(path);
                controller.filterResultList(true, false);
            });
        }, true);
        popup.SetButton(1, "Cancel", [] {}, true);
    });
}

void BrowserToolbarPreset::ShowTypeMenu()
{
    PresetBrowserController& controller = Controller();
    // The menu object is a member, because the callback later reads the counts and the pick from
    // the same object that Build was called on.
    mTypeMenu.mTarget = mTypeButton;
    mTypeMenu.mCurrentPreset = controller.GetModel().mCurrentPreset;
    const juce::PopupMenu menu = mTypeMenu.Build(PresetPopupMenu::kTypesMenu);
    if (mTypeButton != nullptr)
        mTypeButton->SetState(true);
    juce::Component::SafePointer<BrowserToolbarPreset> alive(this);
    PresetScreenSeams::Get().showMenu(menu, mTypeButton, [alive](int result) {
        if (alive == nullptr)
            return;
        alive->Safely("BrowserToolbarPreset::ShowTypeMenu", [&] {
            BrowserToolbarPreset& self = *alive;
            if (self.mTypeButton != nullptr)
                self.mTypeButton->SetState(false);
            // Pick has to run before mCurrentPreset is read below, since the chosen preset is
            // taken from there.
            const int id = self.mTypeMenu.Pick(result);
            if (id <= 0)
                return;
            PresetBrowserController& controller = self.Controller();
            // The two counts split the ids into three ranges. With 3 and 10, ids 1 to 3 leave the
            // filters alone, 4 to 13 clear them, and 14 upwards clear them and then select the
            // type of the chosen preset. The chosen preset is loaded in each case.
            const int first = self.mTypeMenu.mFilterCount;
            const int second = self.mTypeMenu.mAllTypesCount;
            const PresetDataId chosen = self.mTypeMenu.mCurrentPreset;
            if (id > first && id <= first + second)
            {
                if (self.mTypeButton != nullptr)
                {
                    self.mTypeButton->SetText(kAllTypes);
                    self.mTypeButton->repaint();
                }
                controller.ClearAllFilters(true);
            }
            else if (id > first + second)
            {
                controller.ClearAllFilters(false);
                // The type is selected before the list is filtered, so that the new rows reflect
                // it.
                controller.GetTypesColumn().SetSelectedItems({chosen.mType}, false);
                controller.filterResultList(true, false);
                if (self.mTypeButton != nullptr)
                {
                    self.mTypeButton->SetText(chosen.mType);
                    self.mTypeButton->repaint();
                }
            }
            const std::string path = controller.GetPresetFilePath(chosen);
            // Nothing to load: the previous selection is not reloaded.
            if (chosen.mInstrumentIndex == 0 || path.empty())
                return;
            PresetBrowserModel& model = controller.GetModel();
            model.mCurrentPreset = chosen;
            model.mCurrentPresetPath = path;
            model.mCurrentRow = -1;
            model.mBrowsePosition = -1;
            self.ScheduleReload();
        });
    });
}

void BrowserToolbarPreset::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // While the settings menu is open, a click on its button matches none of the tests and does
    // nothing. Next and previous pass 1.0 because the load methods ignore values that are not
    // positive.
    Safely("BrowserToolbarPreset::onSmartComponentClicked", [&] {
        // Every click opens the menu: the button's toggle state is not a reliable witness, a
        // popup or a dialog opened by the last choice can leave it on.
        if (component == mSettingsButton && !mSettingsMenuOpen)
            ShowSettingsMenu();
        else if (component == mNextButton)
            LoadNextPreset(1.0);
        else if (component == mPreviousButton)
            LoadPreviousPreset(1.0);
        else if (component == mTypeButton)
            ShowTypeMenu();
        else if (component == mPresetButton)
            ShowPresetMenu();
    });
}

// The type button sums up the filter, and the order of the tests is the priority: a selected
// playlist, then a filter wider than one type, then the selected type, then the text for all
// types.
void BrowserToolbarPreset::ResultListChanged()
{
    if (mTypeButton == nullptr)
        return;
    PresetBrowserController& controller = Controller();
    std::string text;
    if (const std::int32_t playlist = controller.GetSelectedPlaylist(); playlist >= 0)
    {
        // From the database: the column's items lag behind a playlist made or renamed since.
        for (const PlaylistSummary& summary : controller.GetPlaylists())
            if (summary.idx == playlist)
                text = summary.name;
    }
    else if (controller.IsFilteredBeyondOneType())
        text = "FILTER";
    else
    {
        const std::vector<std::string> types = controller.GetTypesColumn().GetSelectedItems();
        // At most one type matters here, as wider filters were caught above, so the first item is
        // enough.
        text = types.empty() ? std::string(kAllTypes) : types.front();
    }
    mTypeButton->SetText(text);
    mTypeButton->repaint();
}

// ---- load results and names ----------------------------------------------------------------

void BrowserToolbarPreset::OnPresetLoadResult(int result)
{
    // A result of 0 marks the start of a load: the pending preset is ready while the manager's
    // state still holds the old one. 1 and 2 are failures with a message, and other values stay
    // silent.
    if (result == 0)
    {
        for (Button* button : {mNextButton, mPreviousButton})
            if (button != nullptr)
                button->SetState(false);
        const PresetData& pending = mManager->mPresetLoader.GetPendingPreset();
        // Only a multi preset loaded as a whole counts as multi. One that goes into a slot
        // announces the single start.
        if (pending.mId.mMode == 1 && mManager->mPresetLoader.GetSlot() == 0)
            mStartLoadPresetMulti();
        else
            mStartLoadPreset();
        PresetBrowserController& controller = Controller();
        // Comparing pending with current works only before the new preset replaces the old. The
        // signal is held back while sounds of the store are being browsed.
        if (!(controller.IsSoundStoreController() && controller.IsStoreBrowsing())
            && PresetData::GetSingleInstrumentId(pending) != PresetData::GetSingleInstrumentId(mManager->mState.mPreset))
            mStartLoadingOnAnotherInstrument();
        return;
    }
    // A hidden toolbar raises no error popup.
    if (!isVisible())
        return;
    if (result == 1)
        ShowMessage("Error", "The preset can't be found.");
    else if (result == 2)
        ShowMessage("Error", std::string("This preset can't be opened in this version of ") + kProductDisplayName
                                 + ".\nPlease update to the latest version.");
}

void BrowserToolbarPreset::OnCurrentPresetChanged()
{
    Safely("BrowserToolbarPreset::OnCurrentPresetChanged", [this] {
        if (mSlotIndex == 0)
            repaint();
        OnPresetLoaded();
    });
}

void BrowserToolbarPreset::OnPresetLoadRequested(const PresetDataId& id, int slot, int index)
{
    Safely("BrowserToolbarPreset::OnPresetLoadRequested", [&] { OnPresetDataChanged(id, slot, index); });
}

// Closes what OnPresetLoadResult opened: a stop signal first, then the signal that the preset is
// loaded, then the names, and at last the buttons and the toolbar are enabled again.
void BrowserToolbarPreset::OnPresetLoaded()
{
    const PresetDataId id = GetToolbarPresetId();
    if (mPresetButton != nullptr)
    {
        mPresetButton->SetText(id.mName + mManager->GetEditStateLabel());
        mPresetButton->repaint();
    }
    // The stop signal follows the whole preset and the main toolbar, while the loaded signal below
    // follows the mode of this toolbar's own id. For a slot holding a single preset both are the
    // single ones.
    const bool multi = mManager->mState.mPreset.mId.mMode == 1 && mSlotIndex == 0;
    if (multi)
        mStopLoadPresetMulti();
    else
        mStopLoadPreset();
    if (id.mMode == 1)
        mLoadPresetMulti();
    else
        mLoadPreset();
    BroadcastPresetNames();
    for (Button* button : {mNextButton, mPreviousButton})
        if (button != nullptr)
            button->setEnabled(true);
    setEnabled(true);
}

void BrowserToolbarPreset::OnPresetDataChanged(const PresetDataId& changed, int slot, int index)
{
    // Slot 0 with index -1 concerns the whole preset, and the id passed in is shown directly. In
    // the other cases the name is read from the manager's state.
    const PresetDataId id = slot == 0 && index == -1 ? changed : GetToolbarPresetId();
    if (mPresetButton != nullptr)
    {
        const std::string text = id.mName + mManager->GetEditStateLabel();
        // The button is redrawn only when its text differs, as this can be called without a change
        // of name.
        if (text != mPresetButton->GetText())
        {
            mPresetButton->SetText(text);
            mPresetButton->repaint();
        }
    }
    BroadcastPresetNames();
}

void BrowserToolbarPreset::BroadcastPresetNames()
{
    const PresetDataId id = GetToolbarPresetId();
    // The edit state label is part of the name that is sent, so receivers show the same text as
    // the preset button.
    const std::string name = id.mName + mManager->GetEditStateLabel();
    if (id.mMode == 1)
        mChangeCurrentPresetMultiName(name);
    else
        mChangeCurrentPresetName(name);
    // The signals below describe the whole preset, so the main toolbar alone sends them; otherwise
    // each toolbar for a slot would repeat them.
    if (mSlotIndex != 0)
        return;
    const PresetData& preset = mManager->mState.mPreset;
    const auto catalogueName = [](std::int32_t instrument) {
        // Valid indices are 0 to 36. Anything else gives an empty name, and the test for negative
        // values has to come before the cast, which would turn -1 into a huge number.
        return instrument >= 0 && instrument < 37 ? GetInstrumentName(static_cast<std::uint32_t>(instrument))
                                                  : std::string();
    };
    if (preset.mId.mMode == 1)
        for (std::size_t i = 0; i < preset.mSlots.size(); ++i)
        {
            // These signals count slots from 0, unlike commands such as SetPresetName, which count
            // from 1: the first slot is sent as 0.
            mSlotPresetNameChanged(preset.mSlots[i].mName, static_cast<int>(i));
            mSlotInstrumentNameChanged(catalogueName(preset.mSlots[i].mInstrumentIndex), static_cast<int>(i));
        }
    else
        mChangeCurrentInstrumentName(catalogueName(preset.mId.mInstrumentIndex));
    for (std::size_t i = 0; i < preset.mSlots.size(); ++i)
    {
        mSlotVariationChanged(preset.mSlots[i].mVariationIndex, static_cast<int>(i));
        // An empty name goes out with each variation index.
        mSlotVariationNameChanged(std::string(), static_cast<int>(i));
    }
}

void BrowserToolbarPreset::OnSavePopupClosed()
{
    // Presses are ignored while the save popup is visible, so a button left on by one is switched
    // off here.
    for (Button* button : {mNextButton, mPreviousButton})
        if (button != nullptr)
            button->SetState(false);
}

// ---- slot and multi commands ---------------------------------------------------------------

void BrowserToolbarPreset::NewPresetToLoad(const std::string& path, int slot)
{
    // For a toolbar with its own slot, slot 0 means that slot: on toolbar 2, slot 0 loads into 2,
    // but slot 1 still loads into 1. An empty path is passed on in this branch, as ResetSlot does
    // too, and ignored in the one below.
    if (slot != 0 || mSlotIndex == 0)
    {
        Controller().LoadPresetFile(slot, path, 1);
        return;
    }
    if (path.empty())
        return;
    VLOG("preset", kLogNotice, "New preset to load goes to slot ", mSlotIndex, " : ", path);
    Controller().LoadPresetFile(mSlotIndex, path, 1);
}

void BrowserToolbarPreset::ResetSlot(int slot)
{
    // An empty path stands for a reset of the slot.
    Controller().LoadPresetFile(slot, std::string(), 1);
}

void BrowserToolbarPreset::SetHotswappedSlot(int slot)
{
    VLOG("preset", kLogWarning, "Hotswap mode for slot ", slot);
    Controller().SetMultiMode(slot);
}

void BrowserToolbarPreset::SetSlotEdited(int slot)
{
    mManager->SetCurrentSlot(slot);
}

void BrowserToolbarPreset::SetPresetName(const std::string& name, int slot)
{
    PresetData& preset = mManager->mState.mPreset;
    // Slots count from 1, so slot 0, the whole preset, cannot be renamed here.
    if (slot <= 0 || static_cast<std::size_t>(slot) > preset.mSlots.size())
        return;
    PresetDataId& id = preset.mSlots[static_cast<std::size_t>(slot - 1)];
    if (name == id.mName)
        return;
    // An empty name is not stored, but the toolbars are still notified below and show the stored
    // name again.
    if (!name.empty())
    {
        if (!IsValidPresetName(name))
        {
            VLOG("preset", kLogWarning, "Slot preset name refused : ", name);
            return;
        }
        id.mName = name;
        mManager->mState.mModified = true;
    }
    const PresetDataId changed = id;
    // The loop runs over a copy of the set, so a listener that is added or removed during a call
    // does not disturb it. Listeners that are not toolbars are skipped.
    for (IPresetManager::IListener* listener : std::set<IPresetManager::IListener*>(mManager->GetListeners()))
        if (auto* toolbar = dynamic_cast<BrowserToolbarPreset*>(listener))
            toolbar->OnPresetDataChanged(changed, slot, -1);
}

void BrowserToolbarPreset::CopySlot(int slot)
{
    if (slot == 0)
        return;
    // The target is the other part: slot 1 goes to 2, and any other slot goes to 1.
    mSavedSlot = slot == 1 ? 2 : 1;
    mCopyPath.clear();
    if (!mManager->WriteSlotPresetToTemporaryFile(mCopyPath, slot))
        return;
    // Keeps what follows the last separator, so "a/b.x" gives "b.x". Without a separator npos plus
    // 1 wraps to 0 and the whole string remains.
    const std::string file = mCopyPath.substr(mCopyPath.find_last_of("\\/") + 1);
    // The root is captured by value, so the clean-up works even after the toolbar is gone. The
    // error code overload reports a failure without throwing out of a button callback.
    const auto removeTemporary = [root = mManager->mPresetsRoot] {
        std::error_code error;
        std::filesystem::remove_all(std::filesystem::path(root) / "tmp", error);
        if (error)
            VLOG("preset", kLogWarning, "Could not remove the temporary folder : ", error.message());
    };
    juce::Component::SafePointer<BrowserToolbarPreset> alive(this);
    WithMessagePopup([&](MessagePopup& popup) {
        popup.SetTitle("Copy to other part ?");
        popup.SetMessage("Are you sure you want to copy the preset " + file + " to the other part ?");
        popup.SetButton(0, "Ok", [alive, removeTemporary] {
            // The load comes before the clean-up because the file lies among what is removed. If
            // the toolbar no longer exists, only the clean-up runs.
            if (alive != nullptr)
                alive->Safely("BrowserToolbarPreset::CopySlot",
                              [&] { alive->Controller().LoadPresetFile(alive->mSavedSlot, alive->mCopyPath, 0); });
            removeTemporary();
        }, true);
        popup.SetButton(1, "Cancel", removeTemporary, true);
    });
}

void BrowserToolbarPreset::ConvertSingleToMultiUsingSlots()
{
    // If the conversion is refused, the mode, the browser and the names stay as they are.
    if (!mManager->ConvertSingleToMulti())
        return;
    PresetBrowserController& controller = Controller();
    controller.SetMultiMode(2);
    if (PresetBrowserScreen* browser = controller.GetBrowser())
        browser->ShowCurrentPreset();
    // Sent last, so that the signals are chosen by the mode the preset has after the conversion.
    BroadcastPresetNames();
}

void BrowserToolbarPreset::ConvertMultiToSingleRemovingSlot(int slot)
{
    // Slot 0 names no part to remove, so it is rejected before the manager is asked; a refused
    // conversion ends here as well.
    if (slot == 0 || !mManager->ConvertMultiToSingle(slot))
        return;
    PresetBrowserController& controller = Controller();
    // The mode returns to 0, the counterpart of the 2 set when slots are created.
    controller.SetMultiMode(0);
    if (PresetBrowserScreen* browser = controller.GetBrowser())
        browser->ShowCurrentPreset();
    BroadcastPresetNames();
}

} // namespace Velmora::JuceVelmoraLib
