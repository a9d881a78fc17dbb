/*
 * Runs the dialog that saves a preset under a chosen identity. Open copies the identity into the
 * text fields; the Ok button or a confirmed text sends them through Validate, which refuses with a
 * message, asks before an overwrite, or passes the finished id to Hand. Hand gives the id to the
 * listener and closes the dialog if the listener accepts. mIdentity carries what the form does not
 * show from Open to BuildPresetId, so Open has to come before a save. The children must be loaded
 * before fields can be read or filled, and the message popup is looked up in a later step.
 */
#include "jucevelmoralib/src/presetbrowser/screens/presetsavepopup.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/xmltools.h"
#include "jucevelmoralib/src/widgets/dialogs/messagepopup.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/preset/ipresetmanager.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"
#include "jucevelmoralib/src/presetbrowser/screens/savepopuplistener.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"
#include "jucevelmoralib/src/widgets/labels/textbox.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

// Open clears this name for the host instrument, and Validate refuses it as a name to save under.
// The comparison is case-sensitive, so "new multi" passes.
constexpr const char* kNewMulti = "New Multi";
constexpr std::int32_t kPlayerHostInstrument = 1;

// Strips spaces at the end and nothing else: "  Pad  " becomes "  Pad". A text made of spaces
// becomes empty, which IsBlank relies on.
std::string TrimEnd(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

bool IsBlank(const std::string& text)
{
    return TrimEnd(text).empty();
}

std::string Lower(std::string text)
{
    // The unsigned char parameter matters: std::tolower is undefined for most negative values, and
    // a plain char holding a non-ASCII byte can be negative.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

PresetSavePopup::PresetSavePopup(const std::string& name, IPresetManager* manager, bool darkeningParent)
    : ATopLevelComponent(name, true, true, darkeningParent, true, true)
    , mManager(manager)
{
    // A replaceable clock that gives whole seconds since the epoch. BuildPresetId stamps 0 if the
    // function is empty.
    mNow = [] {
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    };
}

PresetSavePopup::~PresetSavePopup()
{
    stopTimer();
    // The pointers may be null when loading never ran or stopped at a missing child. Unregistering
    // keeps the children from calling a destroyed popup, and the casts give the braced list the
    // single element type it needs.
    for (SmartComponent* child : {mNameEditor, mAuthorEditor, mPackSelector, mTypeSelector, mCommentEditor,
                                  static_cast<SmartComponent*>(mCancelButton), static_cast<SmartComponent*>(mOkButton)})
        if (child != nullptr)
            child->RemoveSmartComponentListener(this);
}

std::unique_ptr<SmartComponent> PresetSavePopup::Create(const XmlNode* node, const std::string& name,
                                                        UIBuilderContext& context)
{
    // A missing manager is stopped here because Open, BuildPresetId and Validate use it without a
    // check of their own.
    IPresetManager* manager = context.mBuilder != nullptr ? context.mBuilder->GetPresetManager() : nullptr;
    if (manager == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    bool darkening = true;
    if (const XmlAttribute* a = node->first_attribute("darkening-parent"))
        darkening = XmlTools::ReadBoolAttribute(a, std::string(node->name(), node->name_size()));
    return std::make_unique<PresetSavePopup>(name, manager, darkening);
}

void PresetSavePopup::UpdateAfterChildrenLoading()
{
    ATopLevelComponent::UpdateAfterChildrenLoading();
    mNameEditor = FindSmartChild(kNameEditor, true);
    mAuthorEditor = FindSmartChild(kAuthorEditor, true);
    mPackSelector = FindSmartChild(kPackSelector, true);
    mTypeSelector = FindSmartChild(kTypeSelector, true);
    mCommentEditor = FindSmartChild(kCommentEditor, true);
    mCharacteristicsViewer = FindSmartChild(kCharacteristicsViewer, true);
    mCancelButton = dynamic_cast<Button*>(FindSmartChild(kCancelButton, true));
    mOkButton = dynamic_cast<Button*>(FindSmartChild(kOkButton, true));
    mTitle = dynamic_cast<Button*>(FindSmartChild(kTitle, true));
    // A button of another class counts as missing too, since its dynamic_cast gives null. The
    // throw comes before the listeners are added, so a failed load leaves no registrations behind.
    if (mNameEditor == nullptr || mAuthorEditor == nullptr || mPackSelector == nullptr || mTypeSelector == nullptr
        || mCommentEditor == nullptr || mCharacteristicsViewer == nullptr || mCancelButton == nullptr
        || mOkButton == nullptr || mTitle == nullptr)
        throw CException("Missing mandatory button in PresetSavePopup",
                         "Velmora::JuceVelmoraLib::PresetSavePopup::UpdateAfterChildrenLoading", __LINE__);
    // A field that is not a text box gets no typing limit here; the same limits reach it through
    // IsAllowedText in Validate.
    const auto restrict = [](SmartComponent* field, int limit, const std::string& characters) {
        if (auto* box = dynamic_cast<TextBox*>(field))
            box->SetInputRestrictions(limit, characters);
    };
    restrict(mNameEditor, kNameLimit, kAllowedCharacters);
    restrict(mAuthorEditor, kAuthorLimit, kAllowedCharacters);
    restrict(mPackSelector, kBankLimit, kAllowedCharacters);
    restrict(mTypeSelector, kTypeLimit, kAllowedCharacters);
    restrict(mCommentEditor, kCommentLimit, std::string(kAllowedCharacters) + kCommentExtraCharacters);
    for (SmartComponent* child : {mNameEditor, mAuthorEditor, mPackSelector, mTypeSelector, mCommentEditor,
                                  static_cast<SmartComponent*>(mCancelButton), static_cast<SmartComponent*>(mOkButton)})
        child->AddSmartComponentListener(this);
}

void PresetSavePopup::InitAfterAllGUILoaded(SmartComponent* root)
{
    OpenGLRenderedSmartComponent::InitAfterAllGUILoaded(root);
    // Searching from the root finds a message popup that is not a child of this dialog. Without a
    // root the search covers this component alone.
    SmartComponent* top = root != nullptr ? root : this;
    mMessagePopup = dynamic_cast<MessagePopup*>(top->FindSmartChild("MessagePopup", true));
    if (mMessagePopup == nullptr)
        throw std::runtime_error("Mandatory component MessagePopup not found");
}

// Searches the five cached pointers, not the component tree, so other names give null, as does a
// call before UpdateAfterChildrenLoading. GetFieldText then answers an empty text and SetFieldText
// does nothing.
SmartComponent* PresetSavePopup::Field(const char* childName) const
{
    const std::string name(childName);
    for (SmartComponent* field : {mNameEditor, mAuthorEditor, mPackSelector, mTypeSelector, mCommentEditor})
        if (field != nullptr && field->GetName() == name)
            return field;
    return nullptr;
}

std::string PresetSavePopup::GetFieldText(const char* childName) const
{
    SmartComponent* field = Field(childName);
    if (field == nullptr)
        return {};
    if (auto* box = dynamic_cast<TextBox*>(field))
        return box->GetEditorText();
    return field->GetText();
}

void PresetSavePopup::SetFieldText(const char* childName, const std::string& text)
{
    if (SmartComponent* field = Field(childName))
        field->SetText(text);
}

// The limit is inclusive and counts bytes, so a character that takes two bytes in UTF-8 counts
// twice. Empty text passes, which lets a preset go without a comment; the mandatory fields are
// tested for blanks before.
bool PresetSavePopup::IsAllowedText(const std::string& text, int limit, bool comment)
{
    if (static_cast<int>(text.size()) > limit)
        return false;
    const std::string allowed = std::string(kAllowedCharacters) + (comment ? kCommentExtraCharacters : "");
    return text.find_first_not_of(allowed) == std::string::npos;
}

// Fills the form without calling OpenComponent, which is a separate step. The listener and the
// identity stay in place until the next Open, and the save path reads both.
void PresetSavePopup::Open(const PresetDataId& id, SavePopupListener* listener, int slot)
{
    mListener = listener;
    mIdentity = id;
    // A new multi starts without a name, so Validate turns it down until the user types one.
    if (mIdentity.mName == kNewMulti && mIdentity.mInstrumentIndex == kPlayerHostInstrument)
    {
        mIdentity.mName.clear();
        mIdentity.mComment.clear();
        mIdentity.mSoundDesigner = "User";
    }
    SetFieldText(kAuthorEditor, mIdentity.mSoundDesigner);
    std::string bank = "User";
    if (mManager->HasPresetBrowserController())
    {
        // The preset's own bank is offered if the list for the current mode holds it; otherwise
        // "User" stays. Outside sound design mode the list is that of kind 1, the user packs, so
        // the bank of a factory preset falls back to "User" unless a user pack has the same name.
        // Instrument 0 is asked for as 37, as in PresetPopupMenu.
        const std::vector<std::string> packs = mManager->GetPresetBrowserController().GetPackNamesFor(
            mManager->IsSoundDesignMode() ? 2 : 1, 2, mIdentity.mInstrumentIndex == 0 ? 37 : mIdentity.mInstrumentIndex);
        if (std::find(packs.begin(), packs.end(), mIdentity.mPack) != packs.end())
            bank = mIdentity.mPack;
    }
    SetFieldText(kPackSelector, bank);
    std::string title = "Save As";
    // Slots count from 1 here and from 0 in GetSlotNames: slot 3 takes the label of index 2. Slot
    // 0 stands for the preset as a whole.
    if (slot > 0)
        title = "Save As (" + GetSlotNames(slot - 1, mIdentity.mInstrumentIndex).label + ")";
    else if (mIdentity.mMode == 1 && mIdentity.mInstrumentIndex == kPlayerHostInstrument)
        title = "Save As (Multi)";
    if (mTitle != nullptr)
        mTitle->SetText(title);
    SetFieldText(kTypeSelector, mIdentity.mType);
    SetFieldText(kCommentEditor, mIdentity.mComment);
    SetFieldText(kNameEditor, mIdentity.mName);
    if (auto* box = dynamic_cast<TextBox*>(mNameEditor))
    {
        box->ApplyEditingLook(true);
        // JUCE expects a component to be showing when it grabs the focus. If the dialog is not up
        // yet, timerCallback tries again.
        if (box->isShowing())
            box->GetTextEditor().grabKeyboardFocus();
    }
}

// Schedules one delayed pass that focuses the name and selects it whole, so that typing replaces
// it.
void PresetSavePopup::OpenComponent(const std::string& text)
{
    ATopLevelComponent::OpenComponent(text);
    startTimer(kFocusDelayMs);
}

void PresetSavePopup::timerCallback()
{
    // JUCE timers repeat until stopped. Without this the pass would run again and again and
    // reselect the name while the user types.
    stopTimer();
    if (auto* box = dynamic_cast<TextBox*>(mNameEditor))
    {
        box->ApplyEditingLook(true);
        if (box->isShowing())
            box->GetTextEditor().grabKeyboardFocus();
        box->GetTextEditor().selectAll();
        box->repaint();
    }
}

// Cancelling and a successful save both end here, so OnSavePopupClosed alone does not mean that
// something was saved; after a save it follows PopupSaveOk. Stopping the timer keeps a quick close
// from being followed by a late grab of the focus.
void PresetSavePopup::CloseComponent(const std::string& text)
{
    stopTimer();
    if (SmartComponent* panel = GetTransparentPanel())
        panel->setVisible(false);
    ATopLevelComponent::CloseComponent(text);
    if (mListener != nullptr)
        mListener->OnSavePopupClosed();
}

PresetDataId PresetSavePopup::BuildPresetId() const
{
    // Starting from the opened identity keeps what the form does not edit, such as the instrument
    // and the mode.
    PresetDataId id = mIdentity;
    id.mName = TrimEnd(GetFieldText(kNameEditor));
    id.mSoundDesigner = TrimEnd(GetFieldText(kAuthorEditor));
    id.mPack = TrimEnd(GetFieldText(kPackSelector));
    id.mType = TrimEnd(GetFieldText(kTypeSelector));
    // Unlike the four texts above, the comment keeps its trailing spaces.
    id.mComment = GetFieldText(kCommentEditor);
    id.mTimeLastSave = mNow ? mNow() : 0;
    // The current mode decides, not the origin of the preset: a user preset saved in sound design
    // mode becomes a factory one.
    id.mIsFactory = mManager->IsSoundDesignMode();
    if (id.mIsFactory)
        VLOG("preset", kLogNotice, "Sound Design Mode : save into Factory");
    return id;
}

// Answers false in every case, so a check in Validate can show its message and leave with one
// return. Without a message popup the refusal is silent.
bool PresetSavePopup::Refuse(const std::string& title, const std::string& message)
{
    if (mMessagePopup != nullptr)
    {
        mMessagePopup->Reset();
        mMessagePopup->SetTitle(title);
        mMessagePopup->SetMessage(message);
        mMessagePopup->OpenComponent(std::string());
    }
    return false;
}

// With no listener the answer is false and the dialog stays open, as after a failed save.
bool PresetSavePopup::Hand(const PresetDataId& id)
{
    // A failed save keeps the dialog open with what was typed; the listener told the user.
    if (mListener == nullptr || !mListener->PopupSaveOk(id))
        return false;
    CloseComponent(std::string());
    return true;
}

void PresetSavePopup::Ask(const std::string& title, const std::string& message)
{
    if (mMessagePopup == nullptr)
        return;
    // A button may be pressed after this dialog is gone. The SafePointer turns null when its
    // component is deleted, which a captured this would not.
    juce::Component::SafePointer<PresetSavePopup> alive(this);
    mMessagePopup->Reset();
    mMessagePopup->SetTitle(title);
    mMessagePopup->SetMessage(message);
    // The id is built anew when Ok is pressed, so it carries the field texts and the save time of
    // that moment.
    mMessagePopup->SetButton(0, "Ok", [alive] {
        if (alive != nullptr)
            alive->Guarded("PresetSavePopup::Ok", [&] { alive->Hand(alive->BuildPresetId()); });
    }, true);
    mMessagePopup->SetButton(1, "Cancel", [alive] {
        if (alive != nullptr)
            VLOG("preset", kLogInfo, "save action canceled by the user to not overwrite another preset ",
                 alive->BuildPresetId().ToDebugString());
    }, true);
    mMessagePopup->OpenComponent(std::string());
}

// The first failed check ends the run, so the user sees one message at a time. True means saved
// and closed; false also covers an open overwrite question, whose Ok button can still save.
bool PresetSavePopup::Validate()
{
    const std::string name = GetFieldText(kNameEditor);
    const std::string author = GetFieldText(kAuthorEditor);
    const std::string bank = GetFieldText(kPackSelector);
    const std::string type = GetFieldText(kTypeSelector);
    const std::string comment = GetFieldText(kCommentEditor);
    const auto missing = [this](const std::string& label) {
        return Refuse("Missing information", label + "'s name is mandatory.");
    };
    if (IsBlank(name))
        return missing("Preset Name");
    if (TrimEnd(name) == kNewMulti)
        return Refuse("Reserved Name", std::string("Preset Name") + " '" + kNewMulti + "' is a reserved name.");
    if (IsBlank(author))
        return missing("Author");
    if (IsBlank(bank))
        return missing("Bank");
    if (IsBlank(type))
        return missing("Type");
    const bool soundDesign = mManager->IsSoundDesignMode();
    // Trimming and lower-casing first makes "FACTORY" and "Factory " count as the same reserved
    // name. Sound design mode may use it.
    if (!soundDesign && Lower(TrimEnd(bank)) == "factory")
        return Refuse("Reserved bank name", bank + " is a reserved bank name");
    // Texts set from outside the editors are checked as typed ones are limited.
    struct Check
    {
        // A reference is enough, since the five strings read at the top outlive the loop.
        const std::string& text;
        const char* label;
        int limit;
        bool comment;
    };
    // The untrimmed texts are tested, so trailing spaces count towards the limit even though
    // BuildPresetId drops them from all but the comment.
    for (const Check& check : {Check{name, "Preset Name", kNameLimit, false}, Check{author, "Author", kAuthorLimit, false},
                               Check{bank, "Bank", kBankLimit, false}, Check{type, "Type", kTypeLimit, false},
                               Check{comment, "Comment", kCommentLimit, true}})
        if (!IsAllowedText(check.text, check.limit, check.comment))
            return Refuse("Invalid information", std::string(check.label) + " holds characters that are not allowed"
                                                     + " or more than " + std::to_string(check.limit) + " characters.");

    const PresetDataId id = BuildPresetId();
    // A preset is known when the controller has a file path for its id. Without a controller
    // nothing is known, and the save goes ahead without a question.
    const bool known = mManager->HasPresetBrowserController()
                       && !mManager->GetPresetBrowserController().GetPresetFilePath(id).empty();
    // Must come before the general question, which would match as well: here a preset opened as a
    // user one is about to replace a factory one.
    if (soundDesign && !mIdentity.mIsFactory && known)
    {
        Ask("Overwrite Factory file ?",
            "You are trying to save a modified USER preset under a FACTORY preset with the SAME PRESET and BANK name. "
            "This will erase the FACTORY preset. Are you sure you want to overwrite it ? This operation can not be "
            "reverted.");
        return false;
    }
    if (known)
    {
        Ask("Overwrite existing file ?",
            "The preset you chose already exists"
                + (soundDesign ? std::string(" (") + (id.mIsFactory ? "FACTORY" : "USER") + ")" : std::string())
                + ". Are you sure you want to overwrite it ? This operation can not be reverted.");
        return false;
    }
    return Hand(id);
}

void PresetSavePopup::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    Guarded("PresetSavePopup::onSmartComponentClicked", [&] {
        if (component == mCancelButton)
            CloseComponent(std::string());
        else if (component == mOkButton)
            Validate();
        else
            ATopLevelComponent::onSmartComponentClicked(component, event);
    });
}

// An edit that is given up closes the whole dialog, whichever field it was in. Confirming a bank
// or a type does nothing more, so choosing one does not save a half-filled form; confirming
// another field works like Ok.
void PresetSavePopup::onSmartComponentTextValidated(SmartComponent* component, bool validated)
{
    Guarded("PresetSavePopup::onSmartComponentTextValidated", [&] {
        if (!validated)
            CloseComponent(std::string());
        else if (component != mPackSelector && component != mTypeSelector)
            Validate();
    });
}

} // namespace Velmora::JuceVelmoraLib
