/*
 * Shows the name of the preset loaded into one manager target and runs the menu that loads, saves
 * and deletes presets. A click goes through mouseDown, which builds a menu with FillMenu, runs it
 * through mMenuRunner and hands the chosen id to ActOnChoice. Save As and delete finish later,
 * through a save popup and a message popup looked up in InitAfterAllGUILoaded, so a manager has to
 * be linked before that call. One index space covers both preset lists, factory names first and
 * user names after them, and a preset's menu id is its index plus 1. mSelectedIndex,
 * mCurrentPresetName and the ids kept by the last FillMenu tie these steps together.
 */
#include "jucevelmoralib/src/widgets/presets/localpresetcomboboxbrowser.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/widgets/dialogs/messagepopup.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"
#include "jucevelmoralib/src/widgets/presets/localpresetpopupmenu.h"
#include "jucevelmoralib/src/widgets/labels/textbox.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <stdexcept>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kLocation = "Velmora::JuceVelmoraLib::LocalPresetComboboxBrowser";
// These names are looked up as exact strings in the component tree by InitAfterAllGUILoaded, so a
// GUI description that names a part differently fails to build.
constexpr const char* kSavePopup = "LocalPresetSavePopup";
constexpr const char* kNameEditor = "Save LocalPreset Name Editor";
constexpr const char* kOkButton = "LocalPreset Save Buttons Ok";
constexpr const char* kCancelButton = "LocalPreset Save Buttons Cancel";
constexpr const char* kMessagePopup = "MessagePopup";
// Stands for the id of a fixed entry that was not added. Menu ids count up from 1, so no choice
// from the menu comes near it.
constexpr int kNever = INT_MAX;

// The size is passed along, so the conversion does not rely on a terminating null after the
// attribute's value.
std::string Text(const XmlAttribute* attribute) { return std::string(attribute->value(), attribute->value_size()); }

// The codes are the manager's last error cast to int, so the cases must keep the numbering of that
// enumeration. An unknown code gives an empty text.
const char* ErrorMessage(int code)
{
    switch (code)
    {
    case 0: return "No error.";
    case 1: return "Could not load/save parameters.";
    case 2: return "File not found.";
    case 3: return "Could not open file.";
    case 4: return "Corrupted file.";
    case 5: return "Could not read file.";
    case 6: return "Preset already existing. Please choose another name.";
    case 7: return "Could not create file.";
    case 8: return "Could not write in file.";
    case 9: return "Removing factory presets is not allowed.";
    default: return "";
    }
}

// A typed name becomes one file of the user folder: no separator, no "..", not empty.
bool IsAcceptableSaveName(const std::string& name)
{
    // The second test looks for two dots anywhere, so "Bass..2" is refused as well as a plain
    // "..".
    return LocalPresetManager::IsValidPresetName(name) && name.find("..") == std::string::npos;
}

// Gives the zero-based position of the first match, or -1 when the name is not in the list.
int PositionOf(const std::vector<std::string>& names, const std::string& name)
{
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

} // namespace

LocalPresetComboboxBrowser::LocalPresetComboboxBrowser(const std::string& name)
    : SmartComponent(name)
    , DirovirarizOV::ISmartComponentListener(name)
{
    RegisterSlot("UnselectPreset", [this] {
        // The index has to go before UpdatePresetName runs: with an empty target name, that method
        // falls back to the name at mSelectedIndex and would show the old preset again.
        mSelectedIndex = -1;
        Manager().SetPresetNameParam(Target(), std::string());
        UpdatePresetName();
    });
    // Default runner, replaceable through SetMenuRunner. showMenu blocks until the menu closes and
    // returns 0 when nothing was chosen, which is the contract mouseDown relies on.
    mMenuRunner = [](LocalPresetPopupMenu& menu, juce::Component& target) {
        return menu.GetMenu().showMenu(juce::PopupMenu::Options()
                                           .withTargetComponent(&target)
                                           .withStandardItemHeight(menu.GetStyle().itemHeight));
    };
}

LocalPresetComboboxBrowser::~LocalPresetComboboxBrowser()
{
    ReleaseSlotTracking();
    // The buttons belong to the save popup and keep a pointer to this listener, so it is withdrawn
    // here. A button that died first has already been set to null by onSmartComponentDeleted.
    if (mOkButton != nullptr)
        mOkButton->RemoveSmartComponentListener(this);
    if (mCancelButton != nullptr)
        mCancelButton->RemoveSmartComponentListener(this);
    mManager = nullptr;
}

std::unique_ptr<SmartComponent> LocalPresetComboboxBrowser::Create(const XmlNode* node, const std::string& name,
                                                                   UIBuilderContext& context)
{
    auto browser = std::make_unique<LocalPresetComboboxBrowser>(name);
    browser->ReadAttributes(node, context);
    return browser;
}

// The two colours are written only when their attribute is found. Otherwise they keep the value 0,
// which mouseDown reads as "take the look-and-feel colour".
void LocalPresetComboboxBrowser::ReadAttributes(const XmlNode* node, UIBuilderContext& context)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    const std::string nodeName(node->name(), node->name_size());
    if (const XmlAttribute* colour = GetNodeAttribute("browser-text-color", node, style))
        mAttributes.selectedTextColour = AColour::GetColourFromAttribute(colour, context);
    if (const XmlAttribute* colour = GetNodeAttribute("browser-hover-color", node, style))
        mAttributes.hoverColour = AColour::GetColourFromAttribute(colour, context);
    if (const XmlAttribute* header = GetNodeAttribute("browser-header", node, style))
        mAttributes.header = Text(header);
    mAttributes.noneText = GetAttributeStringOrDefault("none-text", node, style, "None", context.mStringConstants);
    mAttributes.itemFontSize =
        GetBoundedFloatAttribute("item-fontsize", node, context, std::numeric_limits<float>::max(), -1.0f);
    if (const XmlAttribute* flag = GetNodeAttribute("show-preset-name", node, style))
        mAttributes.showPresetName = XmlTools::ReadBoolAttributeWithConstants(flag, nodeName, context.mNumberConstants);
    if (const XmlAttribute* flag = GetNodeAttribute("show-save", node, style))
        mAttributes.showSave = XmlTools::ReadBoolAttributeWithConstants(flag, nodeName, context.mNumberConstants);
    mAttributes.customItem = GetAttributeStringOrDefault("custom-item", node, style, "", context.mStringConstants);
    // The upper bound is the largest 32-bit signed value, because the manager is addressed with an
    // int target.
    mAttributes.targetIndex = ParseAttributeWithMax("target-id", node, style, 0, context.mNumberConstants,
                                                    static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()));
}

// Gives callers a reference they need not test, by throwing when no manager is linked.
// UpdatePresetName and ShowManagerError test mManager themselves instead, so they also work
// without one.
LocalPresetManager& LocalPresetComboboxBrowser::Manager() const
{
    if (mManager == nullptr)
        throw CException("Local Preset Combo Browser : no manager linked.", kLocation, __LINE__);
    return *mManager;
}

int LocalPresetComboboxBrowser::Target() const
{
    // SetTargetIndex takes any 64-bit value, so the index is capped before the cast and can't wrap
    // into a negative target.
    return static_cast<int>(std::min<std::uint64_t>(mAttributes.targetIndex, INT_MAX));
}

// Turns pixel sizes into fractions of the widget's height, so that the menu scales with the
// widget. Loaded at height 26, the item ratio is 52 / 26 = 2; if the widget later grows to 39,
// mouseDown computes items 78 high. An item font size of 13 becomes 0.5 in the same way. The
// height test avoids a division by zero.
void LocalPresetComboboxBrowser::UpdateAfterChildrenLoading()
{
    mCurrentPresetName.clear();
    mSelectedIndex = -1;
    if (getHeight() > 0)
    {
        mItemHeightRatio = 52.0f / static_cast<float>(getHeight());
        if (mAttributes.itemFontSize > 0.0f)
            mAttributes.itemFontSize /= static_cast<float>(getHeight());
    }
}

// Resolves the popups by name once the whole GUI exists. A missing part throws, so after a normal
// return the popup pointers are all set.
void LocalPresetComboboxBrowser::InitAfterAllGUILoaded(SmartComponent* root)
{
    if (mManager == nullptr)
        throw CException("Local Preset Combo Browser : no manager linked.", kLocation, __LINE__);
    mSavePopup = root != nullptr ? root->FindSmartChild(kSavePopup, true) : nullptr;
    if (mSavePopup == nullptr)
        throw std::runtime_error("Mandatory component local preset save popup not found");
    // The save popup is useless without any of its parts: fail the build naming the missing one.
    const auto part = [this](const char* name, const char* kind) {
        // Searches inside the save popup rather than from the root, so only parts belonging to
        // that popup are accepted.
        SmartComponent* found = mSavePopup->FindSmartChild(name, true);
        if (found == nullptr)
            throw CException("Local Preset Combo Browser " + GetName() + ": " + kind + " \"" + name
                                 + "\" not found in " + kSavePopup,
                             kLocation, __LINE__);
        return found;
    };
    mNameEditor = dynamic_cast<TextBox*>(part(kNameEditor, "text box"));
    mOkButton = dynamic_cast<Button*>(part(kOkButton, "button"));
    mCancelButton = dynamic_cast<Button*>(part(kCancelButton, "button"));
    if (mNameEditor == nullptr || mOkButton == nullptr || mCancelButton == nullptr)
    {
        // A part was found but has the wrong type. The pointers are cleared before throwing
        // because no listener has been added yet, and the destructor would otherwise try to remove
        // one from a button.
        mNameEditor = nullptr;
        mOkButton = mCancelButton = nullptr;
        throw CException("Local Preset Combo Browser " + GetName() + ": the parts of " + kSavePopup
                             + " must be a text box \"" + kNameEditor + "\" and the buttons \"" + kOkButton
                             + "\" and \"" + kCancelButton + "\"",
                         kLocation, __LINE__);
    }
    mOkButton->AddSmartComponentListener(this);
    mCancelButton->AddSmartComponentListener(this);
    // root can't be null here: a null root leaves mSavePopup null, which has already thrown above.
    mMessagePopup = dynamic_cast<MessagePopup*>(root->FindSmartChild(kMessagePopup, true));
    if (mMessagePopup == nullptr)
        throw std::runtime_error(std::string("Mandatory component ") + kMessagePopup + " not found");
    UpdatePresetName();
}

// Creates the custom entry's signal on the first request for it and keeps the same object for
// later requests. Until then the pointer is null, which is why ActOnChoice tests it before firing.
bool LocalPresetComboboxBrowser::GetSignalLazily(const std::string& name)
{
    if (name != "CustomItemClicked")
        return SmartComponent::GetSignalLazily(name);
    if (!mSignalCustomItemClicked)
        mSignalCustomItemClicked = std::make_unique<SignalVoid>();
    RegisterSignal("CustomItemClicked", mSignalCustomItemClicked.get());
    return true;
}

// With show-preset-name off the widget's text is left alone, while callers still keep
// mCurrentPresetName up to date.
void LocalPresetComboboxBrowser::ShowNameOrNone(const std::string& name)
{
    if (!mAttributes.showPresetName)
        return;
    SetText(name.empty() ? mAttributes.noneText : name);
    repaint();
}

// The manager's name for the target comes first; the name at mSelectedIndex is only a fallback for
// when that is empty. Without a manager the name is empty and the none text is shown.
void LocalPresetComboboxBrowser::UpdatePresetName()
{
    std::string name = mManager != nullptr ? mManager->GetTargetPresetName(Target()) : std::string();
    if (name.empty() && mSelectedIndex != -1 && mManager != nullptr)
        name = mManager->GetPresetNameFromIdx(mSelectedIndex);
    mCurrentPresetName = name;
    ShowNameOrNone(name);
}

void LocalPresetComboboxBrowser::OnPresetNameChanged(int targetIndex, const std::string& name)
{
    // The sign is tested before the cast, since a negative target would turn into a huge unsigned
    // number. Notices for other targets are ignored.
    if (targetIndex < 0 || static_cast<std::uint64_t>(targetIndex) != mAttributes.targetIndex)
        return;
    mCurrentPresetName = name;
    const LocalPresetManager& manager = Manager();
    // The factory list wins when a name is in both lists. With 4 factory presets, a name at user
    // position 1 gives index 4 + 1 = 5; a name in neither list gives -1.
    const int factory = PositionOf(manager.GetFactoryNames(), name);
    const int user = PositionOf(manager.GetUserNames(), name);
    mSelectedIndex = factory >= 0 ? factory
                                  : (user >= 0 ? static_cast<int>(manager.GetFactoryNames().size()) + user : -1);
    ShowNameOrNone(name);
}

// Numbers the entries in the order they are added. With 2 factory and 3 user presets the ids 1 to
// 5 are presets, Save is 6, Save As is 7 and the custom entry is 8; with showSave off, the custom
// entry is 6.
void LocalPresetComboboxBrowser::FillMenu(LocalPresetPopupMenu& menu)
{
    LocalPresetManager& manager = Manager();
    manager.AddPresetEntries();
    menu.Clear();
    if (!mAttributes.header.empty())
        menu.AddSectionHeader(mAttributes.header);
    mSaveId = mSaveAsId = mCustomId = kNever;
    // The rescan may have shifted the lists, so the index is kept only if it still leads to the
    // current name. Otherwise the wrong entry would be ticked and Save could be enabled for it.
    if (mSelectedIndex != -1 && manager.GetPresetNameFromIdx(mSelectedIndex) != mCurrentPresetName)
        mSelectedIndex = -1;
    int id = 1;
    const auto addList = [&](const std::vector<std::string>& names, bool user) {
        // Kept per list, so a folder found among both factory and user presets gets a header in
        // each section.
        std::string lastFolder;
        for (const std::string& name : names)
        {
            std::string text = name;
            // Only the first slash splits the name: "Bass/Deep/Sub" goes under the header "Bass"
            // with the text "Deep/Sub". The id still refers to the full name in the manager's
            // list.
            const std::size_t slash = name.find('/');
            if (slash != std::string::npos)
            {
                const std::string folder = name.substr(0, slash);
                if (folder != lastFolder)
                {
                    menu.AddSectionHeader(folder);
                    lastFolder = folder;
                }
                text = name.substr(slash + 1);
            }
            menu.AddPresetItem(id, text, user, id == mSelectedIndex + 1);
            ++id;
        }
    };
    addList(manager.GetFactoryNames(), false);
    menu.AddSeparator();
    addList(manager.GetUserNames(), true);
    if (mAttributes.showSave)
    {
        menu.AddSeparator();
        mSaveId = id++;
        mSaveAsId = id++;
        // Save is enabled only for a user preset. With 3 factory presets that means index 3 or
        // higher, and -1 for no selection disables it too.
        menu.AddItem(mSaveId, "Save", mSelectedIndex >= static_cast<int>(manager.GetFactoryNames().size()));
        menu.AddItem(mSaveAsId, "Save As", true);
    }
    if (!mAttributes.customItem.empty())
    {
        menu.AddSeparator();
        mCustomId = id++;
        menu.AddItem(mCustomId, mAttributes.customItem, true);
    }
}

void LocalPresetComboboxBrowser::mouseDown(const juce::MouseEvent&)
{
    Guarded("LocalPresetComboboxBrowser::mouseDown", [&] {
        if (!IsEnabledWithAncestors())
            return;
        LocalPresetPopupMenu::Style style;
        style.hoverColour = mAttributes.hoverColour.getARGB() != 0
                                ? mAttributes.hoverColour
                                : findColour(juce::PopupMenu::highlightedBackgroundColourId);
        style.textColour = findColour(juce::PopupMenu::textColourId);
        style.selectedTextColour = mAttributes.selectedTextColour.getARGB() != 0
                                       ? mAttributes.selectedTextColour
                                       : findColour(juce::PopupMenu::highlightedTextColourId);
        // At least 1, so a tiny or zero-height widget can't produce items without height.
        style.itemHeight = std::max(1, static_cast<int>(static_cast<float>(getHeight()) * mItemHeightRatio));
        style.font = getLookAndFeel().getPopupMenuFont();
        // A configured size is by now a fraction of the widget's height. Without one the font
        // takes 65% of the item height, for example 33.8 for items of 52.
        style.font.setHeight(mAttributes.itemFontSize > 0.0f ? static_cast<float>(getHeight()) * mAttributes.itemFontSize
                                                             : 0.65f * static_cast<float>(style.itemHeight));
        LocalPresetPopupMenu menu(style);
        FillMenu(menu);
        const int choice = mMenuRunner ? mMenuRunner(menu, *this) : 0;
        // The delete request is read after the runner has returned, because the entry raises it
        // while the menu is open. It lives in the local menu object, so it can't carry over to the
        // next click.
        ActOnChoice(choice, menu.TakeDeleteRequest());
    });
}

// The ids are compared with those of the last FillMenu, so that method must have run for the same
// menu. The fixed entries are tested before the preset path, where choice - 1 is taken as a preset
// index.
void LocalPresetComboboxBrowser::ActOnChoice(int choice, bool deleteRequested)
{
    if (choice == mSaveId)
    {
        Save(mCurrentPresetName, false);
        return;
    }
    if (choice == mSaveAsId)
    {
        if (mSavePopup != nullptr)
            mSavePopup->OpenComponent(std::string());
        // Tells onSmartComponentClicked that the next button click answers this request; clicks
        // while the flag is off are ignored.
        mSavePopupOpen = true;
        return;
    }
    if (choice == mCustomId)
    {
        if (mSignalCustomItemClicked)
            (*mSignalCustomItemClicked)();
        return;
    }
    if (choice == 0)
        return;
    if (deleteRequested)
    {
        // The index is stored because the confirmation is answered later, from the popup's button,
        // when this call has already returned.
        mPendingDeleteIndex = choice - 1;
        if (mMessagePopup != nullptr)
        {
            const std::string message = "Are you sure you want to remove this preset ?";
            mMessagePopup->Reset();
            mMessagePopup->SetTitle("Delete Preset");
            mMessagePopup->SetMessage(message);
            mMessagePopup->UpdateMessageLayout(message);
            mMessagePopup->SetButton(0, "Ok", [this] { DeletePending(); }, true);
            mMessagePopup->SetButton(1, "Cancel", [] {}, true);
            mMessagePopup->OpenComponent(std::string());
        }
        return;
    }
    if (Manager().LoadPreset(choice - 1, Target()))
    {
        // Set only after a successful load, so a failed one keeps the previous selection and shows
        // the error.
        mSelectedIndex = choice - 1;
        UpdatePresetName();
    }
    else
        ShowManagerError();
}

bool LocalPresetComboboxBrowser::DeletePending()
{
    if (mPendingDeleteIndex < 0)
        return false;
    if (Manager().DeletePreset(mPendingDeleteIndex))
        return true;
    ShowManagerError();
    return false;
}

// With mustBeNew false an existing preset may be overwritten, as the Save entry needs; Save As
// passes true.
bool LocalPresetComboboxBrowser::Save(const std::string& name, bool mustBeNew)
{
    if (mNameEditor != nullptr)
        mNameEditor->SetTextBoxText(std::string());
    LocalPresetManager& manager = Manager();
    if (!manager.SavePreset(name, Target(), mustBeNew))
    {
        ShowManagerError();
        return false;
    }
    // Looked up after saving, so that a newly listed preset is found. With 3 factory presets and
    // user position 2 the index becomes 5; a name not in the user list leaves the selection as it
    // was.
    const int user = PositionOf(manager.GetUserNames(), name);
    if (user >= 0)
        mSelectedIndex = static_cast<int>(manager.GetFactoryNames().size()) + user;
    UpdatePresetName();
    return true;
}

void LocalPresetComboboxBrowser::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (!mSavePopupOpen)
        return;
    if (component != nullptr && component == mCancelButton && mSavePopup != nullptr)
        mSavePopup->CloseComponent(std::string());
    else if (component != nullptr && component == mOkButton)
    {
        if (mSavePopup != nullptr)
            mSavePopup->CloseComponent(std::string());
        // Copied into a local string before Save runs, because Save empties the editor.
        const std::string name = mNameEditor != nullptr ? mNameEditor->GetEditorText() : std::string();
        if (IsAcceptableSaveName(name))
            Save(name, true);
        else
        {
            if (mNameEditor != nullptr)
                mNameEditor->SetTextBoxText(std::string());
            ShowMessage("Error", name.empty() ? "Please enter a preset name."
                                              : "A preset name cannot contain \"/\", \"\\\" or \"..\".");
        }
    }
    // Cleared after any click reported while the flag was set, so each opening of the popup is
    // answered once. After a refused name the user has to choose Save As again.
    mSavePopupOpen = false;
}

// Forgets a button that is going away, so that the destructor does not call into a deleted object.
void LocalPresetComboboxBrowser::onSmartComponentDeleted(SmartComponent* component)
{
    if (component == mOkButton)
        mOkButton = nullptr;
    if (component == mCancelButton)
        mCancelButton = nullptr;
}

// Does nothing until InitAfterAllGUILoaded has found the message popup, so earlier errors are not
// displayed.
void LocalPresetComboboxBrowser::ShowMessage(const std::string& title, const std::string& message)
{
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->Reset();
    mMessagePopup->SetTitle(title);
    mMessagePopup->SetMessage(message);
    mMessagePopup->UpdateMessageLayout(message);
    mMessagePopup->SetButton(0, "Ok", [] {}, true);
    mMessagePopup->OpenComponent(std::string());
}

// Reads the manager's last error, so call it right after the failing operation, before another
// manager call can replace that code.
void LocalPresetComboboxBrowser::ShowManagerError()
{
    ShowMessage("Error", ErrorMessage(mManager != nullptr ? static_cast<int>(mManager->GetLastError()) : 0));
}

} // namespace Velmora::JuceVelmoraLib
