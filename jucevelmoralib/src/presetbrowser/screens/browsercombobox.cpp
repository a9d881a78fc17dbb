/*
 * Joins a text box and a button into a selector whose menu entries come from the preset browser
 * controller. The two children are found by name once they are loaded, and their events come back
 * through the listener callbacks. A click on the button refills the item list and hands a menu to
 * the menu runner; the answer arrives later and goes through Choose into the text box. Validated
 * text is passed on to this component's own listeners with the combo box as sender. The item list
 * and the selected index are shared by the menu, Choose and SetText, so an index has meaning only
 * for the list it was taken from.
 */
#include "jucevelmoralib/src/presetbrowser/screens/browsercombobox.h"
#include "basictools/cexception.h"

#include "jucevelmoralib/src/dirovirarizov/jucestring.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/preset/ipresetmanager.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"
#include "jucevelmoralib/src/presetbrowser/screens/smartsearchbar.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"
#include "jucevelmoralib/src/widgets/labels/textbox.h"

#include <algorithm>
#include <stdexcept>

namespace Velmora::JuceVelmoraLib {

// The controller is kept as a raw pointer and not owned, so it has to stay valid for as long as
// items may be refreshed.
BrowserCombobox::BrowserCombobox(const std::string& name, PresetBrowserController* controller, int kind)
    : SmartComponent(name)
    , DirovirarizOV::ISmartComponentListener(name + "_Listener")
    , mController(controller)
    , mKind(kind)
{
    if (mController == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    RegisterSlot("SetEllipsis", [this] { SetEllipsis(); });
    RegisterSlot("SetNoEllipsis", [this] { SetNoEllipsis(); });
    mMenuRunner = [](juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void(int)> done) {
        menu.showMenuAsync(options, std::move(done));
    };
}

// The flag is cleared before anything else, so a menu answer that still arrives returns before it
// touches a member.
BrowserCombobox::~BrowserCombobox()
{
    *mAlive = false;
    ReleaseSlotTracking();
    // The cast to the common base gives the list one element type. Either pointer can be null: the
    // button is optional, and onSmartComponentDeleted drops a child that went first.
    for (SmartComponent* child : {static_cast<SmartComponent*>(mTextBox), static_cast<SmartComponent*>(mButton)})
        if (child != nullptr)
            child->RemoveSmartComponentListener(this);
}

int BrowserCombobox::KindOf(const std::string& itemType)
{
    // The comparison is exact, so "types" gives kNone. RefreshItems has no branch for that kind,
    // and the menu then has no entries.
    return itemType == "Types" ? kTypes : itemType == "Packs" ? kPacks : kNone;
}

std::unique_ptr<SmartComponent> BrowserCombobox::Create(const XmlNode* node, const std::string& name,
                                                        DirovirarizOV::UIBuilderContext& context)
{
    IPresetManager* manager = context.mBuilder != nullptr ? context.mBuilder->GetPresetManager() : nullptr;
    if (manager == nullptr || !manager->HasPresetBrowserController())
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    const XmlNode* style = DirovirarizOV::GetPredefinedStyleNode(node, context);
    const XmlAttribute* itemType = DirovirarizOV::GetNodeAttribute("item-type", node, style);
    if (itemType == nullptr)
        throw CException(name + ": missing attribute item-type", "BrowserCombobox::Create", __LINE__);
    // The value is taken with its explicit length, so it need not end in a zero.
    return std::make_unique<BrowserCombobox>(name, &manager->GetPresetBrowserController(),
                                             KindOf(std::string(itemType->value(), itemType->value_size())));
}

void BrowserCombobox::UpdateAfterChildrenLoading()
{
    // Children are told apart by a part of their name, and "text" is tested first: a child called
    // "text_button" has to be a TextBox, otherwise this throws.
    for (const ChildEntry& entry : GetSmartChildren())
    {
        const std::string& name = entry.mName;
        if (name.find("text") != std::string::npos)
        {
            mTextBox = dynamic_cast<TextBox*>(entry.mChild.get());
            if (mTextBox == nullptr)
                throw std::runtime_error("TextBox is nullptr");
            mTextBox->SetInputRestrictions(0, kBrowserNameCharacters);
            mTextBox->setWantsKeyboardFocus(false);
            mTextBox->setEnabled(true);
            mTextBox->AddSmartComponentListener(this);
        }
        else if (name.find("button") != std::string::npos)
        {
            mButton = dynamic_cast<Button*>(entry.mChild.get());
            if (mButton == nullptr)
                throw std::runtime_error("button is nullptr");
            mButton->AddSmartComponentListener(this);
        }
    }
    // The text box is mandatory while the button is not, which is why the other methods test
    // mButton before using it.
    if (mTextBox == nullptr)
        throw std::runtime_error("TextBox is nullptr");
}

void BrowserCombobox::RefreshItems()
{
    if (mKind == kTypes)
    {
        // The type names are written into the vector that is passed in, so the old ones go first.
        // The pack names arrive as a whole new list and need no clearing.
        mItems.clear();
        mController->GetCategoryTypeNames(mItems, mCategory);
    }
    else if (mKind == kPacks)
        mItems = mController->GetPackNames(mController->IsSoundDesignMode() ? 2 : 1);
}

void BrowserCombobox::SetText(const std::string& text)
{
    RefreshItems();
    // A name outside the list is allowed: it is shown, and the selected index keeps its value.
    // With the items "A" and "B", the text "B" gives index 1.
    const auto found = std::find(mItems.begin(), mItems.end(), text);
    if (found != mItems.end())
        mSelected = static_cast<int>(found - mItems.begin());
    if (mTextBox != nullptr)
    {
        mTextBox->SetText(text);
        // The false keeps JUCE from sending a text change message, so text set by code is not
        // taken for typing.
        mTextBox->GetTextEditor().setText(ToJuceString(text), false);
        mTextBox->GetTextEditor().moveCaretToEnd();
        mTextBox->repaint();
    }
}

std::string BrowserCombobox::GetComboText() const
{
    return mTextBox != nullptr ? mTextBox->GetEditorText() : std::string();
}

void BrowserCombobox::OpenMenu()
{
    mItems.clear();
    RefreshItems();
    juce::PopupMenu menu;
    // Ids start at 1 because 0 stands for a dismissed menu. Item 0 gets id 1, and Choose subtracts
    // the one again.
    for (size_t i = 0; i < mItems.size(); ++i)
        menu.addItem(static_cast<int>(i) + 1, ToJuceString(mItems[i]), true, static_cast<int>(i) == mSelected);
    const juce::PopupMenu::Options options =
        juce::PopupMenu::Options().withTargetComponent(this).withMaximumNumColumns(1).withMinimumWidth(getWidth());
    // The callback holds a weak reference and tests it before using this, since the menu can be
    // answered after the combo box is gone.
    std::weak_ptr<bool> alive = mAlive;
    mMenuRunner(menu, options, [this, alive](int result) {
        if (alive.expired() || !*alive.lock())
            return;
        Guarded("menu", [&] { Choose(result); });
    });
}

void BrowserCombobox::Choose(int result)
{
    // The id is checked against the list as it is now, not as it was when the menu opened. With
    // three items, 1 to 3 pass, while 0 and 4 change nothing.
    if (result <= 0 || static_cast<size_t>(result) > mItems.size())
        return;
    mSelected = result - 1;
    if (mTextBox == nullptr)
        return;
    // A copy, so the name stays valid even if one of the calls below leads to a refill of mItems.
    const std::string text = mItems[static_cast<size_t>(mSelected)];
    mTextBox->SetText(text);
    mTextBox->GetTextEditor().setText(ToJuceString(text), false);
    mTextBox->NotifyTextBoxListeners(true);
}

void BrowserCombobox::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    Guarded("onSmartComponentClicked", [&] {
        // The null test matters: without a button mButton is null too, and a null component would
        // compare equal to it.
        if (component != nullptr && component == mButton)
            OpenMenu();
    });
}

void BrowserCombobox::onSmartComponentDoubleClicked(SmartComponent*, const juce::MouseEvent& event)
{
    // The event carries the child's coordinates, so it is converted to this component's before the
    // base class handles it.
    Guarded("onSmartComponentDoubleClicked", [&] { SmartComponent::mouseDoubleClick(event.getEventRelativeTo(this)); });
}

void BrowserCombobox::onSmartComponentTextValidated(SmartComponent* component, bool validated)
{
    if (component != mTextBox)
        return;
    CallListeners([this, validated](DirovirarizOV::ISmartComponentListener* listener) {
        listener->onSmartComponentTextValidated(this, validated);
    });
}

// Forgetting the pointer keeps later calls and the destructor away from a deleted child.
void BrowserCombobox::onSmartComponentDeleted(SmartComponent* component)
{
    if (component == mTextBox)
        mTextBox = nullptr;
    if (component == mButton)
        mButton = nullptr;
}

void BrowserCombobox::SetEllipsis()
{
    // The flag makes a second call do nothing; otherwise each call would take another strip off
    // the text box.
    if (mShortened || mTextBox == nullptr)
        return;
    mShortened = true;
    // One combo box height is given up for a square button. At height 20 a text box 100 wide
    // becomes 80, and the lower bound of 0 prevents a negative width.
    mTextBox->setSize(std::max(0, mTextBox->getWidth() - getHeight()), mTextBox->getHeight());
    if (mButton != nullptr)
        mButton->setSize(getHeight(), mButton->getHeight());
}

void BrowserCombobox::SetNoEllipsis()
{
    if (!mShortened || mTextBox == nullptr)
        return;
    mShortened = false;
    // Gives back the height that SetEllipsis took, so 80 becomes 100 again at height 20. The
    // button keeps its width.
    mTextBox->setSize(mTextBox->getWidth() + getHeight(), mTextBox->getHeight());
}

void BrowserCombobox::enablementChanged()
{
    SmartComponent::enablementChanged();
    Guarded("enablementChanged", [&] {
        const bool enabled = isEnabled();
        if (mTextBox != nullptr)
        {
            // Editing ends before the text box is disabled, and the editing look is applied after
            // it is enabled, so neither call works against the enabled state being set.
            if (!enabled)
                mTextBox->SetEditing(false);
            mTextBox->setEnabled(enabled);
            if (enabled)
                mTextBox->ApplyEditingLook(true);
        }
        if (mButton != nullptr)
        {
            mButton->setEnabled(enabled);
            mButton->setVisible(enabled);
        }
        repaint();
    });
}

} // namespace Velmora::JuceVelmoraLib
