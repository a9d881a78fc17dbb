/*
 * Shows the selected presets in editable fields and writes the changes back to the preset
 * database. Data runs from the selected rows, or from the manager's loaded preset when no row is
 * selected, into the editor's record, then through FillFields into the widgets, and back through
 * ApplyEdits. The record's keys name the presets an edit or a deletion touches, and MayEdit
 * decides from the record whether the fields are unlocked. The widgets must be wired by
 * UpdateAfterChildrenLoading and the popup by InitAfterAllGUILoaded before a save or delete can be
 * carried through. The slots, clicks, keys and manager notifications run inside Guarded.
 */
#include "jucevelmoralib/src/presetbrowser/screens/presetinfoviewer.h"

#include "basictools/clog.h"
#include "jucevelmoralib/src/widgets/dialogs/messagepopup.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/presetbrowser/screens/browsercombobox.h"
#include "jucevelmoralib/src/presetbrowser/screens/filteritem.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"
#include "jucevelmoralib/src/presetbrowser/screens/presetbrowserpanel.h"
#include "jucevelmoralib/src/presetbrowser/screens/smartfilledcomponent.h"
#include "jucevelmoralib/src/presetbrowser/screens/smartsearchbar.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"
#include "jucevelmoralib/src/widgets/labels/textbox.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <stdexcept>

namespace Velmora::JuceVelmoraLib {

namespace {

const char* const kNoController = "The preset Browser Controller hasn't been created yet";
// Accepted in the comments field on top of kBrowserNameCharacters; the other fields do not take
// them.
const char* const kCommentExtraCharacters = ",;:!?=<>#/\\\"";

PresetBrowserController& ControllerOf(IPresetManager* manager)
{
    // Throws rather than returning null, so callers can use the reference unchecked.
    if (manager == nullptr || !manager->HasPresetBrowserController())
        throw std::runtime_error(kNoController);
    return manager->GetPresetBrowserController();
}

std::string WithoutTrailingStar(const std::string& text)
{
    // Removes one star at most: "Pad*" becomes "Pad", "Pad**" becomes "Pad*", and empty text stays
    // empty. OnPresetLoadRequested lets a star into the name field, and it must not end up in a
    // saved name.
    return !text.empty() && text.back() == '*' ? text.substr(0, text.size() - 1) : text;
}

bool Mixed(const PresetInfoEditData& record, int field)
{
    // The field number is a bit position: a mask of 20 has bits 2 and 4 set, which marks the type
    // and the bank as mixed. The number must stay below 32 for the shift to be defined.
    return (record.mixedMask & (1u << field)) != 0;
}

} // namespace

// The controller must exist before the viewer does. ControllerOf throws during member
// initialisation if the manager is null or has no controller, which is before the body adds this
// object as a listener, so a failed construction leaves no registration behind.
PresetInfoViewer::PresetInfoViewer(const std::string& name, IPresetManager* manager)
    : SmartComponent(name)
    , DirovirarizOV::ISmartComponentListener(name + "_Listener")
    , mManager(manager)
    , mController(&ControllerOf(manager))
    , mEditor(*mController)
{
    mManager->AddListener(this);
    RegisterSignal("SaveAs", &mSignalSaveAs);
    RegisterSignal("Save", &mSignalSave);
    RegisterSlot("UpdateInfo", [this] { Guarded("UpdateInfo", [&] { UpdateInfo(); }); });
    // Both arguments are ignored: whatever the event, the whole view is refreshed.
    RegisterSlotStringInt("component-event",
                          [this](const std::string&, int) { Guarded("component-event", [&] { UpdateInfo(); }); });
    RegisterSlotInt("SavePreset", [this](int flag) { Guarded("SavePreset", [&] { SavePreset(flag); }); });
    RegisterSlotInt("delete-preset", [this](int flag) { Guarded("delete-preset", [&] { DeletePresets(flag); }); });
}

PresetInfoViewer::~PresetInfoViewer()
{
    // The slots capture this, so their tracking is released first, before any member is torn down.
    ReleaseSlotTracking();
    if (mCharacteristics != nullptr)
        mCharacteristics->removeComponentListener(this);
    if (mManager != nullptr)
        mManager->RemoveListener(this);
}

std::unique_ptr<SmartComponent> PresetInfoViewer::Create(const XmlNode*, const std::string& name,
                                                         DirovirarizOV::UIBuilderContext& context)
{
    // A context without a builder yields a null manager, which the constructor answers by
    // throwing.
    IPresetManager* manager = context.mBuilder != nullptr ? context.mBuilder->GetPresetManager() : nullptr;
    return std::make_unique<PresetInfoViewer>(name, manager);
}

PresetBrowserController& PresetInfoViewer::Controller()
{
    return ControllerOf(mManager);
}

// ---- wiring -------------------------------------------------------------------------------

void PresetInfoViewer::UpdateAfterChildrenLoading()
{
    mCharacteristics = dynamic_cast<SmartFilledComponent*>(FindDescendant(*this, "preset_viewer_characteristics"));
    if (mCharacteristics == nullptr)
        throw std::runtime_error("Mandatory component preset_viewer_characteristics for the characteristics not found");
    // Each text field is mandatory, so a missing one throws at load time. The enabled state set
    // here is provisional: RefreshEditState sets it again from MayEdit.
    const auto editor = [this](const char* name, int length, const std::string& characters) {
        auto* box = dynamic_cast<TextBox*>(FindSmartChild(name, true, 1));
        if (box == nullptr)
            throw std::runtime_error(std::string("Mandatory component ") + name + " not found");
        box->SetInputRestrictions(length, characters);
        box->setWantsKeyboardFocus(false);
        box->setEnabled(true);
        box->SetEditable(true);
        box->AddSmartComponentListener(this);
        return box;
    };
    mNameEditor = editor("Preset Name Editor", 32, kBrowserNameCharacters);
    mDesignerEditor = editor("Preset Sound Designer Editor", 21, kBrowserNameCharacters);
    mCommentsEditor =
        editor("Preset Comments Editor", 250, std::string(kBrowserNameCharacters) + kCommentExtraCharacters);
    // Selectors start disabled until RefreshEditState finds the record editable. The combobox is
    // mandatory, but its inner text box may be absent.
    const auto selector = [this](const char* name, int length) {
        auto* box = dynamic_cast<BrowserCombobox*>(FindSmartChild(name, true, 1));
        if (box == nullptr)
            throw std::runtime_error(std::string("Mandatory component ") + name + " not found");
        box->AddSmartComponentListener(this);
        box->setEnabled(false);
        if (box->GetTextBox() != nullptr)
            box->GetTextBox()->SetInputRestrictions(length, kBrowserNameCharacters);
        return box;
    };
    mTypeSelector = selector("Preset Type Selector", 16);
    mPackSelector = selector("Preset Pack Selector", 21);
    mFavouriteButton = dynamic_cast<Button*>(FindSmartChild("Preset Favorite Selector", true, 1));
    if (mFavouriteButton == nullptr)
        throw std::runtime_error("Mandatory component Preset Favorite Selector for the favorite button not found");
    mFavouriteButton->setEnabled(true);
    mFavouriteButton->AddSmartComponentListener(this);
    // No click listener is added for save and delete: their presses arrive as the int slots
    // registered in the constructor. They are still mandatory, because RefreshFromSelection does
    // nothing without both.
    mSaveButton = dynamic_cast<Button*>(FindSmartChild("edit save preset view button", true, 1));
    if (mSaveButton == nullptr)
        throw std::runtime_error("Mandatory component edit save preset view button not found");
    mDeleteButton = dynamic_cast<Button*>(FindSmartChild("delete cancel preset button", true, 1));
    if (mDeleteButton == nullptr)
        throw std::runtime_error("Mandatory component delete cancel preset button not found");
    mCharacteristics->SetTextEntryLimits();
    mCharacteristics->setEnabled(false);
    mCharacteristics->AddSmartComponentListener(this);
    // This second subscription is JUCE's own: it reports new children of the column to
    // componentChildrenChanged, and the destructor has to undo it.
    mCharacteristics->addComponentListener(this);
}

void PresetInfoViewer::InitAfterAllGUILoaded(SmartComponent* root)
{
    SmartComponent* top = root;
    // With no root given, the outermost SmartComponent among this viewer and its parents is where
    // the popup search starts.
    if (top == nullptr)
        for (juce::Component* c = this; c != nullptr; c = c->getParentComponent())
            if (auto* smart = dynamic_cast<SmartComponent*>(c))
                top = smart;
    mPopup = top != nullptr ? dynamic_cast<MessagePopup*>(top->FindSmartChild("MessagePopup", true)) : nullptr;
    if (mPopup == nullptr)
        throw std::runtime_error(std::string("Mandatory component ") + "MessagePopup" + " not found");
    LoadCharacteristicKeys();
}

void PresetInfoViewer::LoadCharacteristicKeys()
{
    // The query callback fills the map row by row, so it is emptied first or names no longer in
    // the table would linger. ApplyEdits calls this again after writing characteristics.
    mEditor.CharacteristicKeys().clear();
    Controller().GetDatabase().execute("SELECT key_id, name FROM Characteristics", {}, NameKeyMapCallback,
                                       &mEditor.CharacteristicKeys());
}

void PresetInfoViewer::onSmartComponentDeleted(SmartComponent* component)
{
    for (SmartComponent** member :
         {reinterpret_cast<SmartComponent**>(&mFavouriteButton), reinterpret_cast<SmartComponent**>(&mSaveButton),
          reinterpret_cast<SmartComponent**>(&mDeleteButton), reinterpret_cast<SmartComponent**>(&mCharacteristics),
          reinterpret_cast<SmartComponent**>(&mPopup), reinterpret_cast<SmartComponent**>(&mNameEditor),
          reinterpret_cast<SmartComponent**>(&mDesignerEditor), reinterpret_cast<SmartComponent**>(&mCommentsEditor),
          reinterpret_cast<SmartComponent**>(&mTypeSelector), reinterpret_cast<SmartComponent**>(&mPackSelector)})
        if (*member == component)
            *member = nullptr;
}

// ---- showing ------------------------------------------------------------------------------

std::vector<std::int32_t> PresetInfoViewer::SelectedRows()
{
    // No browser counts as an empty selection, which makes RefreshFromSelection show the loaded
    // preset instead.
    PresetBrowserScreen* browser = Controller().GetBrowser();
    return browser != nullptr ? browser->GetSelectedRows() : std::vector<std::int32_t>{};
}

bool PresetInfoViewer::MayEdit() const
{
    // Three things must hold together: it is not a new multi, it is user content or sound design
    // mode is on, and it has at least one database key. A factory preset is therefore read-only
    // outside sound design mode, and a record without keys is read-only in both modes.
    const PresetInfoEditData& record = const_cast<PresetInfoEditor&>(mEditor).Data();
    return !mNewMulti && (mController->IsSoundDesignMode() || record.factoryContent == 0) && !record.keys.empty();
}

void PresetInfoViewer::UpdateInfo()
{
    const PresetDataId& current = mManager->mState.mPreset.mId;
    // Name and instrument must both match, so a preset of another instrument that happens to be
    // called "New Multi" is treated as an ordinary one.
    mNewMulti = current.mName == "New Multi" && current.mInstrumentIndex == kSonariumInstrumentIndex;
    // Runs before any loading so that a new multi, which stops here, gets its fields locked. For
    // other presets RefreshFromSelection calls it again once it has loaded the record.
    RefreshEditState();
    if (!mNewMulti)
        RefreshFromSelection();
}

void PresetInfoViewer::RefreshFromSelection()
{
    PresetBrowserController& controller = Controller();
    if (mSaveButton == nullptr || mDeleteButton == nullptr || !controller.IsBrowserAttached())
        return;
    if (mEditMode)
        mSaveButton->SetState(false);
    const std::vector<std::int32_t> rows = SelectedRows();
    if (!rows.empty())
    {
        // With rows selected in a multi mode, the record and the fields keep what they already
        // hold.
        if (controller.GetMultiMode() != 0)
            return;
        mEditor.LoadFromRows(rows);
    }
    else
    {
        // The loaded preset, found by its path among the database rows.
        const PresetDataId& current = mManager->mState.mPreset.mId;
        PresetInfoEditData& record = mEditor.Data();
        record.Clear();
        record.mixedMask = 0;
        record.factoryContent = current.mIsFactory ? 1 : 0;
        record.name = current.mName;
        // An index of 37 or more gets an empty instrument name, for which InstrumentCategory later
        // returns 0.
        record.instrumentName = current.mInstrumentIndex < 37
            ? GetInstrumentName(static_cast<std::uint32_t>(current.mInstrumentIndex))
            : std::string();
        record.comment = current.mComment;
        record.typeName = current.mType;
        record.typeKey = mEditor.GetTypeKeyId(current.mType);
        record.packName = current.mPack;
        record.packKey = mEditor.GetPackKeyId(current.mPack);
        record.favorite = current.mIsFavorite ? "1" : "0";
        record.soundDesigner = current.mSoundDesigner;
        // Its key from the database: the list may have filtered it out.
        const std::string path = controller.GetPresetFilePath(current);
        std::string key;
        if (!path.empty())
            controller.GetDatabase().executeText("SELECT key_id FROM Preset_Id WHERE file_path = ?", {path}, key);
        // A preset with no path, or with a path the table does not hold, leaves the record without
        // keys, and MayEdit then refuses it.
        if (!key.empty())
        {
            record.keys.push_back(key);
            // The favourite as stored: another instance may have set it since this one loaded it.
            std::string favourite;
            controller.GetDatabase().executeText("SELECT favorite FROM Preset_Id WHERE key_id = ?", {key}, favourite);
            // Just the stored text "0" means off; any other non-empty value becomes "1", and an
            // empty one keeps the flag of the loaded preset.
            if (!favourite.empty())
                record.favorite = favourite == "0" ? "0" : "1";
        }
    }
    FillFields(mEditor.Data());
    // Edit mode is switched on here but not off; leaving it is up to DeletePresets,
    // PrepareNewMulti and the z key.
    if (MayEdit() && !mEditMode)
        mEditMode = true;
    RefreshEditState();
    UpdateCommentsVisibility();
}

void PresetInfoViewer::UpdateCommentsVisibility()
{
    // In the manager's sound design mode the visibility stays as it was.
    if (mCommentsEditor == nullptr || mManager->IsSoundDesignMode())
        return;
    // Hides the container around the comments when a factory preset has none to show and the
    // controller is not in sound design mode. The viewer itself is left out, so an editor placed
    // directly in it cannot hide the whole view.
    if (juce::Component* parent = mCommentsEditor->getParentComponent(); parent != nullptr && parent != this)
        parent->setVisible(Controller().IsSoundDesignMode() || mEditor.Data().factoryContent == 0
                           || !mManager->mState.mPreset.mId.mComment.empty());
}

void PresetInfoViewer::FillFields(const PresetInfoEditData& record)
{
    // Two or more keys give the hint; with one key or none the hint is cleared, so an empty field
    // just looks empty.
    const std::string placeholder = record.keys.size() >= 2 ? "Multiple Selection" : "";
    for (TextBox* box : {mNameEditor, mDesignerEditor, mCommentsEditor})
        if (box != nullptr)
            box->SetEmptyText(placeholder);
    for (BrowserCombobox* box : {mTypeSelector, mPackSelector})
        if (box != nullptr && box->GetTextBox() != nullptr)
            box->GetTextBox()->SetEmptyText(placeholder);
    const auto show = [](TextBox* box, const std::string& text) {
        if (box == nullptr)
            return;
        box->SetText(text);
        // Passing false tells the JUCE editor not to send a text change message, so filling a
        // field is not reported as typing.
        box->GetTextEditor().setText(juce::String::fromUTF8(text.c_str()), false);
    };
    show(mNameEditor, record.name);
    show(mDesignerEditor, record.soundDesigner);
    show(mCommentsEditor, record.comment);
    // An editable column keeps every characteristic of the category listed.
    if (!mNewMulti)
        RefreshCharacteristics(!MayEdit());
    const std::int32_t category = 0;
    if (mTypeSelector != nullptr)
    {
        mTypeSelector->SetInstrumentCategory(category);
        // A mixed type or bank is shown empty, which lets the hint appear and marks the field as
        // untouched when ApplyEdits reads it back.
        mTypeSelector->SetText(Mixed(record, 2) ? std::string() : record.typeName);
    }
    if (mPackSelector != nullptr)
    {
        mPackSelector->SetInstrumentCategory(category);
        mPackSelector->SetText(Mixed(record, 4) ? std::string() : record.packName);
    }
    if (mFavouriteButton != nullptr)
        mFavouriteButton->SetState(record.favorite == "1");
}

void PresetInfoViewer::RefreshEditState()
{
    const bool allowed = MayEdit();
    const size_t count = mEditor.Data().keys.size();
    if (mNameEditor != nullptr)
    {
        // Restores the normal limit of 32 characters without a star, after OnPresetLoadRequested
        // has widened it.
        mNameEditor->SetInputRestrictions(32, kBrowserNameCharacters);
        // A name can be edited for exactly one preset, whereas the designer, comment, type, bank
        // and characteristics may be set for several at once.
        mNameEditor->setEnabled(allowed && count == 1);
    }
    for (SmartComponent* component : {static_cast<SmartComponent*>(mDesignerEditor),
                                      static_cast<SmartComponent*>(mCommentsEditor),
                                      static_cast<SmartComponent*>(mTypeSelector),
                                      static_cast<SmartComponent*>(mPackSelector),
                                      static_cast<SmartComponent*>(mCharacteristics)})
        if (component != nullptr)
            component->setEnabled(allowed);
    if (mCharacteristics != nullptr)
    {
        if (allowed)
        {
            // Every characteristic of the category, then the entry that adds one.
            std::vector<std::string> names;
            // The order counts: the full list with the new-item entry last is set first, then the
            // children that stand for it are marked, and only then are the presets' own
            // characteristics ticked without listing again.
            Controller().GetCharacteristicNames(names, InstrumentCategory());
            names.push_back(mCharacteristics->GetNewItemText());
            mCharacteristics->SetItems(names);
            MarkAddedItems();
            RefreshCharacteristics(false);
        }
        else
            RefreshCharacteristics(true);
    }
    for (Button* button : {mSaveButton, mDeleteButton})
        if (button != nullptr)
        {
            button->setEnabled(allowed);
            button->setVisible(allowed);
        }
    if (mSaveButton != nullptr)
        mSaveButton->SetText("Save");
    if (mDeleteButton != nullptr)
        mDeleteButton->SetText("Delete");
    // The favourite does not depend on MayEdit, so it stays clickable for factory presets too.
    if (mFavouriteButton != nullptr)
        mFavouriteButton->setEnabled(true);
}

std::int32_t PresetInfoViewer::InstrumentCategory() const
{
    const std::string& instrument = const_cast<PresetInfoEditor&>(mEditor).Data().instrumentName;
    const std::int32_t index = GetInstrumentIndexFromName(instrument);
    // The lookup's answer is checked by turning the index back into a name: it counts only if that
    // gives the same instrument. Empty, unknown or out-of-range names fall back to category 0.
    if (instrument.empty() || index < 0 || index >= 37
        || GetInstrumentName(static_cast<std::uint32_t>(index)) != instrument)
        return 0;
    return GetInstrumentCategory(static_cast<std::uint32_t>(index));
}

void PresetInfoViewer::RefreshCharacteristics(bool relist)
{
    if (mCharacteristics == nullptr)
        return;
    std::vector<std::string> names;
    mEditor.GetCharacteristicsOfPresets(names, -1);
    // Listing again narrows the column to the characteristics the presets have, which is the
    // read-only look. Without it the listed items stay and just their ticks change.
    if (relist)
        mCharacteristics->SetItems(names);
    mCharacteristics->CheckItemsByName(names);
    // Kept as the baseline that WriteCharacteristics compares the ticks with, so it has to be
    // renewed whenever the record or the stored characteristics change.
    mShownCharacteristics = names;
}

void PresetInfoViewer::MarkAddedItems()
{
    if (mCharacteristics == nullptr)
        return;
    // Children rather than the pool: a new item is a child before it joins the pool.
    for (juce::Component* child : mCharacteristics->getChildren())
        if (auto* item = dynamic_cast<FilterItem*>(child))
            item->SetStateAfterEdit(true);
}

void PresetInfoViewer::componentChildrenChanged(juce::Component& component)
{
    // The column grows its pool of items when a name is added through its entry.
    if (&component == mCharacteristics)
        MarkAddedItems();
}

void PresetInfoViewer::componentBeingDeleted(juce::Component& component)
{
    // Drops the pointer so that the destructor does not try to unsubscribe from a column that is
    // already gone.
    if (&component == mCharacteristics)
        mCharacteristics = nullptr;
}

bool PresetInfoViewer::WriteCharacteristics()
{
    if (mCharacteristics == nullptr)
        return false;
    const std::vector<std::string> ticked = mCharacteristics->GetSelectedItems();
    const std::set<std::string> now(ticked.begin(), ticked.end());
    const std::set<std::string> before(mShownCharacteristics.begin(), mShownCharacteristics.end());
    const size_t count = mEditor.Data().keys.size();
    // With several presets and no tick changed there is nothing to write. A single preset skips
    // this test and has its whole ticked list applied below.
    if (count >= 2 && now == before)
        return false;
    if (count == 1)
        return mEditor.ApplyCharacteristics(ticked, {});
    // Several presets: only what was toggled changes, each keeps the rest of its own.
    std::vector<DisplayedCharacteristic> toggled;
    std::vector<std::string> added;
    std::set<std::string> all = now;
    all.insert(before.begin(), before.end());
    for (const std::string& name : all)
    {
        const bool on = now.count(name) != 0;
        // If {Bright, Warm} was shown and {Warm, Soft} is ticked now, Bright is recorded as
        // switched off, Soft as switched on and added, and Warm is left out because it did not
        // change.
        if (on != (before.count(name) != 0))
        {
            toggled.push_back({name, on});
            if (on)
                added.push_back(name);
        }
    }
    return mEditor.ApplyCharacteristics(added, toggled);
}

// ---- editing ------------------------------------------------------------------------------

void PresetInfoViewer::ShowPopup(const std::string& title, const std::string& text, bool withCancel,
                                 std::function<void()> onOk)
{
    // Without a popup the request is dropped and onOk never runs, so a deletion cannot go ahead
    // unconfirmed.
    if (mPopup == nullptr)
        return;
    mPopup->Reset();
    mPopup->SetTitle(title);
    mPopup->SetMessage(text);
    mPopup->SetButton(0, "Ok", std::move(onOk), true);
    if (withCancel)
        mPopup->SetButton(1, "Cancel", [] {}, true);
    mPopup->OpenComponent("");
}

void PresetInfoViewer::FocusResultList()
{
    // JUCE expects a component to be showing when it grabs the keyboard focus, hence the isShowing
    // test. A browser screen of another type is ignored.
    if (auto* panel = dynamic_cast<PresetBrowser*>(Controller().GetBrowser()))
        if (PresetBrowserResultList* list = panel->GetResultList(); list != nullptr && list->isShowing())
            list->grabKeyboardFocus();
}

// Writes the fields to each preset in the record and returns true only if every update succeeded.
// It builds an edited copy, works out the identity the edit leads to and refuses clashes, then
// writes the characteristics and the presets, and finally refreshes the list. A detached browser,
// a record without keys or a clash returns false before anything is written.
bool PresetInfoViewer::ApplyEdits()
{
    PresetBrowserController& controller = Controller();
    PresetInfoEditData& record = mEditor.Data();
    if (!controller.IsBrowserAttached() || record.keys.empty())
        return false;
    // Edits go into a copy, so the old record is still there to refill the fields when the save is
    // refused or fails.
    PresetInfoEditData edited = record;
    const std::string typed = mNameEditor != nullptr ? WithoutTrailingStar(mNameEditor->GetEditorText()) : record.name;
    // "New Multi" is the name UpdateInfo uses to recognise an unsaved multi, so typing it keeps
    // the old name.
    edited.name = typed == "New Multi" ? record.name : typed;
    const auto take = [&](int field, std::string& target, const std::string& text) {
        // A field that was mixed and is still empty stays as it is in every preset.
        target = Mixed(record, field) && text.empty() ? std::string() : text;
    };
    take(9, edited.comment, mCommentsEditor != nullptr ? mCommentsEditor->GetEditorText() : record.comment);
    take(5, edited.soundDesigner, mDesignerEditor != nullptr ? mDesignerEditor->GetEditorText() : record.soundDesigner);
    take(2, edited.typeName, mTypeSelector != nullptr ? mTypeSelector->GetComboText() : record.typeName);
    take(4, edited.packName, mPackSelector != nullptr ? mPackSelector->GetComboText() : record.packName);
    edited.typeKey = mEditor.GetTypeKeyId(edited.typeName);
    edited.packKey = mEditor.GetPackKeyId(edited.packName);
    edited.favorite = mFavouriteButton != nullptr && mFavouriteButton->GetState() ? "1" : "0";
    const bool nameMixed = record.keys.size() >= 2;
    // Several presets keep their own names: the emptied name leaves the target's name alone below.
    if (nameMixed)
        edited.name.clear();

    // The identity the edit leads to, checked against the edited preset itself.
    PresetDataId target;
    std::int64_t firstKey = std::atoll(record.keys.front().c_str());
    for (const PresetResultRow& row : controller.GetResultRows())
        if (row.key == firstKey)
            target = row.id;
    // Saved before target takes the edited values; comparing the two later tells a rename or move
    // from a save in place.
    const std::string ownName = target.mName;
    const std::string ownPack = target.mPack;
    if (!edited.name.empty())
        target.mName = edited.name;
    if (!edited.packName.empty())
        target.mPack = edited.packName;
    target.mIsFactory = mManager->IsSoundDesignMode();
    // The target counts as existing when a file path is found for it. For several presets the test
    // is skipped, as no single new identity exists.
    const bool targetExists = !nameMixed && !controller.GetPresetFilePath(target).empty();
    // In sound design mode the target was marked as factory, so a hit means a factory preset with
    // that name and bank. A user preset is refused here even if it kept both.
    if (mManager->IsSoundDesignMode() && record.factoryContent == 0 && targetExists)
    {
        ShowPopup("Overwriting (SD Mode)",
                  "You are trying to save a modified USER preset under a FACTORY preset with the SAME PRESET and BANK "
                  "name.\nOperation not permitted.",
                  false, [] {});
        FillFields(record);
        return false;
    }
    // A preset that kept its name and bank finds its own path, which is no clash. Renaming "Pad"
    // to "Lead" is refused if the bank already has a "Lead".
    if (targetExists && (target.mName != ownName || target.mPack != ownPack))
    {
        ShowPopup("Overwriting", "You are trying to update to an existing preset.\nOperation not permitted.", false,
                  [] {});
        FillFields(record);
        return false;
    }
    // A rename (or a move to another bank) of one preset: the selection is not loaded while the
    // list follows, and whatever shows the preset hears of its new name.
    if (!nameMixed && (edited.name != ownName || (!edited.packName.empty() && edited.packName != ownPack)))
        mManager->mInfoEditFlag = true;
    // For one preset an empty comment means the text was cleared and is written. For several it
    // may be a mixed field left alone, so it is not.
    const bool applyComment = !edited.comment.empty() || record.keys.size() == 1;
    // Must run before the loop, which hands its result to updatePreset for each key.
    const bool applyCharacteristics = WriteCharacteristics();
    bool written = true;
    for (const std::string& key : record.keys)
    {
        std::string message;
        // A failed key does not stop the loop: the remaining presets are still written, but the
        // call as a whole returns false.
        if (!controller.updatePreset(edited, std::atoll(key.c_str()), applyComment, applyCharacteristics, &message))
        {
            written = false;
            if (!message.empty())
                ShowPopup("Preset information", message, false, [] {});
        }
    }
    if (!written)
        FillFields(record);
    controller.RemoveUnusedPacksAndTypes(true);
    controller.UpdateSmartFilledControllers(false);
    controller.SavePlaylists();
    if (nameMixed || !mManager->mInfoEditFlag)
        controller.filterResultList(true, true);
    else
    {
        // The flag stays up while the list follows the rename and comes down just before the
        // manager's listeners are told, so they run with it cleared.
        controller.SetPlaylistMode(false);
        controller.filterResultList(true, false);
        mManager->mInfoEditFlag = false;
        mManager->NotifyListeners();
    }
    // Brings the record in line with the written name, so a later refill of the fields does not
    // bring the old one back.
    if (!nameMixed && written)
        record.name = edited.name;
    if (applyCharacteristics)
    {
        // The edit may have introduced new characteristics, so the key map is reloaded before the
        // ticks and their baseline are taken again.
        LoadCharacteristicKeys();
        RefreshCharacteristics(false);
    }
    FocusResultList();
    return written;
}

void PresetInfoViewer::SavePreset(int flag)
{
    // Only a press asks: the button's release (0) is no request.
    if (flag == 0)
        return;
    // A new multi has no stored preset to update, so the request becomes SaveAs and the fields are
    // not applied.
    if (mNewMulti)
    {
        if (mSaveButton != nullptr)
            mSaveButton->SetState(false);
        mSignalSaveAs();
        return;
    }
    // The button that asked is released (its release asks nothing).
    if (mSaveButton != nullptr)
        mSaveButton->SetState(false);
    // Outside edit mode the Save signal goes out directly. In edit mode it depends on ApplyEdits,
    // so a refused rename sends no Save.
    if (!mEditMode || ApplyEdits())
        mSignalSave();
    std::string name = mNameEditor != nullptr ? WithoutTrailingStar(mNameEditor->GetEditorText()) : std::string();
    if (name == "New Multi")
        name = mEditor.Data().name;
    if (mManager->mInfoEditFlag)
        Emit(mSignalComponentChanged, name);
    mManager->mInfoEditFlag = false;
}

void PresetInfoViewer::DeletePresets(int flag)
{
    if (!Controller().IsBrowserAttached() || flag == 0)
        return;
    if (mDeleteButton != nullptr)
        mDeleteButton->SetState(false);
    // Asking to delete drops edits that were not saved: the fields are refilled from the record
    // before the question appears, even if the user then cancels.
    if (mEditMode)
    {
        FillFields(mEditor.Data());
        mEditMode = false;
        RefreshEditState();
    }
    const size_t n = mEditor.Data().keys.size();
    // Factory presets can be deleted in sound design mode only. The deletion waits for Ok, and
    // ConfirmDelete then works on the keys the record holds at that moment.
    if (Controller().IsSoundDesignMode() || mEditor.Data().factoryContent == 0)
    {
        if (n == 0)
            return;
        ShowPopup("Delete Presets",
                  "Are you sure you want to delete " + std::to_string(n) + (n == 1 ? " preset ?" : " presets ?"), true,
                  [this] { ConfirmDelete(); });
    }
    else
        ShowPopup("Delete Presets", "You are not allowed to delete the selected presets", false, [] {});
}

void PresetInfoViewer::ConfirmDelete()
{
    PresetBrowserController& controller = Controller();
    for (const std::string& key : mEditor.Data().keys)
    {
        const std::int64_t k = std::atoll(key.c_str());
        // The path is looked up as part of the call, while the preset is still in the database.
        controller.DeletePreset(k, controller.GetFilePathOfKey(k));
    }
    controller.RemoveUnusedPacksAndTypes(true);
    // Multi mode has to end before the final refresh, because RefreshFromSelection returns early
    // when rows are selected in it.
    if (controller.GetMultiMode() != 0)
        controller.SetMultiMode(0);
    controller.UpdateSmartFilledControllers(false);
    controller.SavePlaylists();
    controller.filterResultList(true, false);
    // Selected after the list has been filtered again, so row 0 is one that remains; the record is
    // then reloaded and no longer holds the deleted keys.
    if (PresetBrowserScreen* browser = controller.GetBrowser())
        browser->SetSelectedRow(0);
    RefreshFromSelection();
}

// ---- events -------------------------------------------------------------------------------

void PresetInfoViewer::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    Guarded("onSmartComponentClicked", [&] {
        // Of the components listened to, only the favourite button acts on a click, and it does so
        // at once: the new state is written for each preset in the record without waiting for
        // Save.
        if (component == nullptr || component != mFavouriteButton || mNewMulti)
            return;
        std::vector<std::int64_t> keys;
        for (const std::string& key : mEditor.Data().keys)
            keys.push_back(std::atoll(key.c_str()));
        Controller().SetFavorites(keys, mFavouriteButton->GetState());
    });
}

void PresetInfoViewer::onSmartComponentTextValidated(SmartComponent*, bool validated)
{
    Guarded("onSmartComponentTextValidated", [&] {
        // Validating one text field saves all of them, since ApplyEdits reads every widget.
        // Otherwise the focus just returns to the list.
        if (validated)
            ApplyEdits();
        else
            FocusResultList();
    });
}

void PresetInfoViewer::PrepareNewMulti()
{
    // Set first because MayEdit reads it: the RefreshEditState below then locks the fields.
    mNewMulti = true;
    if (!Controller().IsBrowserAttached())
        return;
    if (mEditMode || MayEdit())
    {
        mEditMode = false;
        RefreshEditState();
    }
    const PresetDataId& current = mManager->mState.mPreset.mId;
    PresetInfoEditData& record = mEditor.Data();
    // The record is built by hand and gets no database key, so no edit or deletion can reach a
    // stored preset through it.
    record.Clear();
    record.mixedMask = 0;
    record.name = "New Multi";
    record.instrumentName = "Sonarium";
    record.typeName = current.mType;
    record.typeKey = mEditor.GetTypeKeyId(current.mType);
    record.packName = "User";
    record.packKey = mEditor.GetPackKeyId("User");
    record.favorite = current.mIsFavorite ? "1" : "0";
    record.soundDesigner = "User";
    FillFields(record);
}

bool PresetInfoViewer::keyPressed(const juce::KeyPress& key)
{
    // Stays false for other keys, outside sound design mode and while hidden, which lets JUCE
    // offer the key to the parent components.
    bool consumed = false;
    Guarded("keyPressed", [&] {
        if (!mManager->IsSoundDesignMode() || !isVisible())
            return;
        // Lower-casing makes the shortcuts work with Shift or Caps Lock on.
        const juce::juce_wchar letter = juce::CharacterFunctions::toLowerCase(key.getTextCharacter());
        if (letter == 'q')
        {
            if ((mEditor.Data().factoryContent == 0 || Controller().IsSoundDesignMode()) && !mEditMode)
            {
                mEditMode = true;
                RefreshEditState();
            }
            if (mPackSelector != nullptr && mPackSelector->GetTextBox() != nullptr)
                mPackSelector->GetTextBox()->SetEditing(false);
            consumed = true;
        }
        else if (letter == 'z')
        {
            // Edit mode is left afterwards whether or not the edits were accepted.
            ApplyEdits();
            if (mEditMode || MayEdit())
            {
                mEditMode = false;
                RefreshEditState();
            }
            consumed = true;
        }
        else if (letter == 'd')
        {
            Controller().ScheduleDatabaseRefresh();
            consumed = true;
        }
    });
    return consumed;
}

void PresetInfoViewer::OnCurrentPresetChanged()
{
    Guarded("OnCurrentPresetChanged", [&] {
        const PresetDataId& current = mManager->mState.mPreset.mId;
        if (current.mName == "New Multi" && current.mInstrumentIndex == kSonariumInstrumentIndex)
            PrepareNewMulti();
        else
            UpdateInfo(); // the record of what is shown now, not of the previous selection
        // Needed on top of the call in RefreshFromSelection, which can return before reaching it,
        // and because PrepareNewMulti does not make it.
        UpdateCommentsVisibility();
    });
}

void PresetInfoViewer::OnPresetLoadRequested(const PresetDataId& id, int, int)
{
    Guarded("OnPresetLoadRequested", [&] {
        if (mNameEditor == nullptr)
            return;
        // The limit is widened before the text is set: 33 characters and the star let a full
        // 32-character name carry a trailing star.
        mNameEditor->SetInputRestrictions(33, std::string(kBrowserNameCharacters) + "*");
        mNameEditor->SetText(id.mName);
    });
}

} // namespace Velmora::JuceVelmoraLib
