/*
 * Runs a form dialog from creation through display to the reading of its fields. The Add methods
 * fill lists of widgets that resizedChildren lays out, and OpenComponent puts the dialog into a
 * fresh TempDialog window, either blocking in a modal loop or returning at once. Modal closing
 * ends the loop through the runner, and ShowInWindow then tears the window down; non-modal closing
 * hides the window, which leads by way of a posted message to CloseNonModal. Both paths copy the
 * widget states into mValues before the window goes, so GetAttributeValue can be asked afterwards.
 * Toolkit callbacks mostly run inside GuardedCall, which logs exceptions instead of passing them
 * on.
 */
#include "jucevelmoralib/src/dialogs/velmoradialog.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/xmltools.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Velmora::JuceVelmoraLib {

namespace {

std::string PanelName(const std::string& name)
{
    std::string result = name;
    result.append("_TransparentPanel");
    return result;
}

constexpr const char* kCreateLocation = "Velmora::JuceVelmoraLib::VelmoraDialog::Create";

class ToolkitModalRunner : public IDialogModalRunner
{
public:
    // The last argument keeps JUCE from deleting the window when it is dismissed; mWindow owns it,
    // and a second delete would follow otherwise.
    void EnterModal(juce::Component& window) override { window.enterModalState(true, nullptr, false); }
    int RunModalLoop(juce::Component& window) override
    {
#if JUCE_MODAL_LOOPS_PERMITTED
        return window.runModalLoop();
#else
        // Without modal loops there is nothing to wait in, so ShowInWindow gets 0 at once and goes
        // straight on to its closing steps.
        juce::ignoreUnused(window);
        return 0;
#endif
    }
    void ExitModal(juce::Component& window, int result) override { window.exitModalState(result); }
};

// Copies by the stored size, so it does not depend on a terminating zero. The attribute must not
// be null; optional attributes are tested before the call.
std::string Text(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

// Leading decimal digits; 0 when there are none.
int LeadingInt(const std::string& text)
{
    // Trailing text is ignored: "12px" gives 12, and "wide" gives 0.
    return std::atoi(text.c_str());
}

// Runs the function at once, so lambdas that capture by reference are fine here. An exception ends
// the rest of that function, is logged under the given name and goes no further, which keeps it
// from unwinding through JUCE's event dispatch.
template <class Function>
void GuardedCall(const char* what, Function&& function)
{
    try
    {
        function();
    }
    catch (const std::exception& error)
    {
        VLOG("gui", kLogError, what, ": ", error.what());
    }
    catch (...)
    {
        VLOG("gui", kLogError, what, ": unknown exception");
    }
}

} // namespace

// One stateless runner serves every dialog that has not been given its own; it is built on first
// use.
IDialogModalRunner& GetToolkitModalRunner()
{
    static ToolkitModalRunner runner;
    return runner;
}

// ---- window -------------------------------------------------------------------------------

VelmoraDialog::TempDialog::TempDialog(const juce::String& title, juce::Colour background, VelmoraDialog& dialog)
    : juce::DialogWindow(title, background, true, true), mDialog(dialog)
{
    setUsingNativeTitleBar(false);
    setTitleBarButtonsRequired(juce::DocumentWindow::closeButton, false);
    // Inside a host application the window could otherwise disappear behind the host's own
    // windows.
    if (!juce::JUCEApplicationBase::isStandaloneApp())
        setAlwaysOnTop(true);
}

void VelmoraDialog::TempDialog::paint(juce::Graphics& g)
{
    GuardedCall("VelmoraDialog::TempDialog::paint", [&] {
        getLookAndFeel().fillResizableWindowBackground(g, getWidth(), getHeight(), getBorderThickness(), *this);
        const int titleHeight = getTitleBarHeight();
        // The saved state restores origin and clip region on leaving the block, so moving them to
        // the title bar does not affect later drawing.
        juce::Graphics::ScopedSaveState state(g);
        const juce::Rectangle<int> bar = getTitleBarArea();
        g.setOrigin(bar.getPosition());
        g.reduceClipRegion(0, 0, bar.getWidth(), titleHeight);
        // The title text gets 6 pixels of space on either side: a bar 300 wide leaves 288. The
        // lower limit of 1 keeps the width positive on a very narrow window.
        getLookAndFeel().drawDocumentWindowTitleBar(*this, g, bar.getWidth(), titleHeight, 6,
                                                    std::max(bar.getWidth() - 12, 1), nullptr, true);
    });
}

// Takes the same route as a programmatic close, so a modal dialog ends with -1 and a non-modal one
// hides its window.
void VelmoraDialog::TempDialog::closeButtonPressed()
{
    GuardedCall("VelmoraDialog::TempDialog::closeButtonPressed", [&] { mDialog.CloseComponent(std::string()); });
}

// ---- dialog -------------------------------------------------------------------------------

VelmoraDialog::VelmoraDialog(const std::string& name, int baseWidth, int baseHeight, juce::Component* centreAround)
    : SmartComponent(name),
      mBaseWidth(baseWidth),
      mBaseHeight(baseHeight),
      mCentreAround(centreAround),
      mTransparentPanel(PanelName(name)),
      mSignalButtonClosePressed(std::make_unique<DirovirarizOV::SignalVoid>()),
      mRunner(&GetToolkitModalRunner())
{
    mDescription.setName("DialogDescription");
    mDescription.setText({}, juce::dontSendNotification);
    mDescription.setVisible(true);
    addAndMakeVisible(mDescription);
    // The panel starts without a colour and hidden; Create may give it a darkening colour, and the
    // Show methods make it visible.
    mTransparentPanel.SetBackgroundColour(kColourNotSet);
    mTransparentPanel.setVisible(false);
    RegisterSignal("ButtonClosePressed", mSignalButtonClosePressed.get());
    setBounds(getX(), getY(), baseWidth, baseHeight);
}

// The window's listener goes first, so that taking the window apart cannot call back into a
// half-destroyed dialog. The window is then emptied before deletion because the dialog is its
// content but not its property.
VelmoraDialog::~VelmoraDialog()
{
    if (mWindow != nullptr)
    {
        mWindow->removeComponentListener(this);
        mWindow->setContentNonOwned(nullptr, false);
        mWindow.reset();
    }
    // The panel is a child of the declaring component, not of the dialog, and has to be taken out
    // there.
    if (juce::Component* parent = mTransparentPanel.getParentComponent())
        parent->removeChildComponent(&mTransparentPanel);
    for (EditorEntry& entry : mEditors)
        entry.mEditor->removeListener(this);
    for (ButtonEntry& entry : mButtons)
        entry.mButton->removeListener(this);
    for (ToggleEntry& entry : mToggles)
        entry.mButton->removeListener(this);
    for (auto& box : mComboBoxes)
        box->removeListener(this);
}

// Builds the dialog from its XML element. The attribute "title" becomes the component name,
// falling back to "dialog", while "window-title" becomes the caption. Optional attributes that are
// absent leave the member defaults, such as modal being true.
std::unique_ptr<VelmoraDialog> VelmoraDialog::Create(const XmlNode* node, UIBuilderContext& context)
{
    const XmlAttribute* title = node->first_attribute("window-title");
    XmlTools::RequireAttribute(title, kCreateLocation, __LINE__, "window-title", "");
    const XmlAttribute* nameAttribute = node->first_attribute("title");
    const std::string name = nameAttribute != nullptr ? Text(nameAttribute) : std::string("dialog");
    auto dialog = std::make_unique<VelmoraDialog>(name, 0, 0, context.mRootComponent);
    dialog->mTitle = Text(title);
    if (const XmlAttribute* a = node->first_attribute("padding-w"))
        dialog->mPaddingW = LeadingInt(Text(a));
    if (const XmlAttribute* a = node->first_attribute("comp-h"))
        dialog->mCompH = static_cast<float>(LeadingInt(Text(a)));
    if (const XmlAttribute* a = node->first_attribute("edit-length"))
        dialog->mEditLength = LeadingInt(Text(a));
    // True gives black at about half opacity (127 of 255); false leaves the panel colourless,
    // though it is still shown over the parent.
    if (const XmlAttribute* a = node->first_attribute("darkening-parent"))
        dialog->mTransparentPanel.SetBackgroundColour(
            XmlTools::ReadBoolAttributeWithConstants(a, "dialog", context.mNumberConstants)
                ? juce::Colour::fromRGBA(0, 0, 0, 127)
                : kColourNotSet);
    if (const XmlAttribute* a = node->first_attribute("modal"))
        dialog->mModal = XmlTools::ReadBoolAttributeWithConstants(a, "dialog", context.mNumberConstants);
    return dialog;
}

void VelmoraDialog::SetDescription(const std::string& text, int height)
{
    mDescription.setText(ToJuceString(text), juce::dontSendNotification);
    // For a dialog 200 high this gives 200 - 32 - 5 = 163.
    if (height == -1)
        height = getHeight() - kButtonRowHeight - kMarginH;
    mDescription.setBounds(kMarginW, kMarginH, getWidth() - 2 * kMarginW, height);
    // An empty text keeps the label's position but takes no room, so the stacked editors begin at
    // 5 + 0 + 5 = 10.
    if (text.empty())
        mDescription.setSize(0, 0);
    // The stack starts below the label, so its new height has to be carried through to the editors
    // and the content.
    resizedChildren();
}

// Red and bold stay set on the label, so a text given later through SetDescription appears in them
// too. The flag has no effect at this level; OkCancelDialog overrides the method to use it.
void VelmoraDialog::SetErrorMessage(const std::string& text, bool /*flag*/)
{
    mDescription.setColour(juce::Label::textColourId, juce::Colours::red);
    mDescription.setFont(mDescription.getFont().boldened());
    SetDescription(text, 30);
}

// Finds the editor by address and runs its callback, if it has one. The callback must not add text
// editors, since that could reallocate mEditors during this loop.
void VelmoraDialog::RunComponentCallback(juce::Component* component)
{
    for (EditorEntry& entry : mEditors)
        if (entry.mEditor.get() == component && entry.mCallback)
            entry.mCallback(*this);
}

// The order of calls fixes each button's index, which is also its modal result and the argument of
// GetButton. OkCancelDialog's button constants depend on that order.
void VelmoraDialog::AddButton(const std::string& text, ButtonCallback callback)
{
    auto button = std::make_unique<juce::TextButton>(ToJuceString(text));
    button->addListener(this);
    addAndMakeVisible(*button);
    mButtons.push_back({std::move(button), std::move(callback)});
    resizedChildren();
}

// Adds an editor limited to 32 characters, with its label attached on the left. Its name is the
// key under which CollectValues stores the text.
void VelmoraDialog::AddTextEditor(const std::string& editorName, const std::string& labelText,
                                  const std::string& initialText, DialogCallback callback)
{
    auto editor = std::make_unique<juce::TextEditor>(ToJuceString(editorName));
    addAndMakeVisible(*editor);
    mEditLength = 32;
    editor->setInputRestrictions(32);
    editor->addListener(this);
    editor->setText(ToJuceString(initialText), true);
    editor->setBounds(editor->getX(), editor->getY(), getWidth() - 2 * mPaddingW, 25);
    auto label = std::make_unique<juce::Label>(ToJuceString(labelText),
                                               ToJuceString(labelText));
    label->attachToComponent(editor.get(), true);
    addAndMakeVisible(*label);
    mEditorLabels.push_back(std::move(label));
    // Must come before the move below, which leaves the local pointer empty. mStacked does not own
    // the editor; mEditors does.
    mStacked.push_back(editor.get());
    mEditors.push_back({std::move(editor), std::move(callback), false});
    resizedChildren();
}

void VelmoraDialog::AddToggleButton(const std::string& name, const std::string& text, DialogCallback callback)
{
    auto button = std::make_unique<juce::ToggleButton>(ToJuceString(text));
    // JUCE names a toggle button after its text, so the name is set separately; CollectValues uses
    // it as the key.
    button->setName(ToJuceString(name));
    button->addListener(this);
    addAndMakeVisible(*button);
    mToggles.push_back({std::move(button), std::move(callback)});
}

void VelmoraDialog::AddComboBox(const std::string& name, const juce::StringArray& items, int selectedId)
{
    auto box = std::make_unique<juce::ComboBox>(ToJuceString(name));
    // Item ids count from 1, so a selectedId of 2 picks the second item; JUCE uses 0 for no
    // selection.
    box->addItemList(items, 1);
    box->setSelectedId(selectedId, juce::dontSendNotification);
    box->addListener(this);
    addAndMakeVisible(*box);
    mComboBoxes.push_back(std::move(box));
}

// The content is neither owned nor deleted here, and null removes it. The caller must keep it
// alive while it is set, because layout and visibility changes go through the bare pointer.
void VelmoraDialog::SetContent(juce::Component* content, std::function<void()> callback)
{
    if (mContent != nullptr)
        removeChildComponent(mContent);
    mContent = content;
    mContentCallback = std::move(callback);
    if (mContent != nullptr)
        addAndMakeVisible(mContent);
    resizedChildren();
}

juce::TextButton* VelmoraDialog::GetButton(std::size_t index) const
{
    return index < mButtons.size() ? mButtons[index].mButton.get() : nullptr;
}
juce::TextEditor* VelmoraDialog::GetTextEditor(std::size_t index) const
{
    return index < mEditors.size() ? mEditors[index].mEditor.get() : nullptr;
}
juce::ToggleButton* VelmoraDialog::GetToggleButton(std::size_t index) const
{
    return index < mToggles.size() ? mToggles[index].mButton.get() : nullptr;
}
juce::ComboBox* VelmoraDialog::GetComboBox(std::size_t index) const
{
    return index < mComboBoxes.size() ? mComboBoxes[index].get() : nullptr;
}

std::string VelmoraDialog::GetAttributeValue(const std::string& name) const
{
    if (const auto it = mValues.find(name); it != mValues.end())
        return it->second;
    VLOG_LOC("gui", kLogError, "Attribute ", name, " not found for dialog ", GetName());
    return {};
}

// Writes the widget states into one map keyed by component name; toggles become "1" or "0".
// Editors come last, so under a shared name the editor's text replaces that of a toggle or combo
// box.
void VelmoraDialog::CollectValues()
{
    for (const ToggleEntry& entry : mToggles)
        mValues[entry.mButton->getName().toStdString()] = std::string(1, entry.mButton->getToggleState() ? '1' : '0');
    for (const auto& box : mComboBoxes)
        mValues[box->getName().toStdString()] = box->getText().toStdString();
    for (const EditorEntry& entry : mEditors)
        mValues[entry.mEditor->getName().toStdString()] = entry.mEditor->getText().toStdString();
}

// ---- layout -------------------------------------------------------------------------------

void VelmoraDialog::resizedChildren()
{
    SmartComponent::resizedChildren();
    // With content set, the dialog's height follows it: a base of 300 x 80 and content 200 high
    // give 300 x 280. This comes before reading W and H, which the steps below rely on.
    if (mContent != nullptr)
        setSize(mBaseWidth, mContent->getHeight() + mBaseHeight);
    const int W = getWidth();
    const int H = getHeight();
    const int n = static_cast<int>(mButtons.size());
    if (n > 0)
    {
        // Buttons are 80 wide with a gap of 20 unless the row is too narrow. Two buttons in W =
        // 400 start at 200 and 300; in W = 150 they shrink to 150 / 2 - 20 = 55 and start at 0 and
        // 75.
        const int w = W < (kButtonGap + kButtonWidth) * n ? W / n - kButtonGap : kButtonWidth;
        for (int i = 0; i < n; ++i)
            mButtons[static_cast<std::size_t>(i)].mButton->setBounds(W - (n - i) * (w + kButtonGap),
                                                                     H - kButtonRowHeight + kMarginH, w, 22);
    }
    // Each editor keeps its own height and moves the next one down by that plus 5: editors 25 high
    // starting at 10 sit at 10, 40 and so on.
    int y = mDescription.getY() + mDescription.getHeight() + kMarginH;
    for (juce::Component* stacked : mStacked)
    {
        stacked->setBounds(mPaddingW, y, W - 2 * mPaddingW, stacked->getHeight());
        y += stacked->getHeight() + kMarginH;
    }
    if (mContent != nullptr)
        mContent->setTopLeftPosition(kMarginW, y);

    // Centres the dialog in its parent, or on the primary display when it has none; an empty area
    // leaves the position alone. In an area 1000 wide, a dialog 400 wide goes to x = 500 - 200 =
    // 300.
    juce::Rectangle<int> area;
    if (juce::Component* parent = getParentComponent())
        area = parent->getLocalBounds();
    else if (const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        area = display->userArea;
    if (!area.isEmpty())
        setTopLeftPosition(juce::roundToInt(area.getWidth() * 0.5) - W / 2,
                           juce::roundToInt(area.getHeight() * 0.5) - H / 2);
}

void VelmoraDialog::childBoundsChanged(juce::Component* child)
{
    GuardedCall("VelmoraDialog::childBoundsChanged", [&] {
        if (child != nullptr && child == mContent)
            setSize(getWidth(), mContent->getHeight() + (mButtons.empty() ? 0 : 30));
    });
}

void VelmoraDialog::visibilityChanged()
{
    GuardedCall("VelmoraDialog::visibilityChanged", [&] {
        if (mContent != nullptr)
            mContent->setVisible(isVisible());
        repaint();
    });
}

// ---- opening and closing ------------------------------------------------------------------

void VelmoraDialog::OpenComponent(const std::string&)
{
    // The modal branch blocks until the dialog is closed, and its result is dropped here; callers
    // who need it use ShowInWindow directly.
    if (mModal)
        ShowInWindow();
    else
        ShowNonModal();
}

// Shows the dialog and blocks until it closes. Returns the index of the closing button, or -1 when
// CloseComponent ended the loop.
int VelmoraDialog::ShowInWindow()
{
    // The panel takes the parent's current size on each opening, as the parent may have been
    // resized since. Without a remembered parent the dialog opens without a panel.
    if (mParentSmart != nullptr)
    {
        mTransparentPanel.setSize(mParentSmart->getWidth(), mParentSmart->getHeight());
        mTransparentPanel.setVisible(true);
        mTransparentPanel.toFront(false);
    }
    // The old window must not report to the dialog while it is being replaced.
    if (mWindow != nullptr)
        mWindow->removeComponentListener(this);
    mWindow = std::make_unique<TempDialog>(ToJuceString(mTitle),
                                           AColour::GetInstance()->GetColour("window-bg"), *this);
    // Makes the dialog a child of the window without giving up ownership, and sizes the window to
    // fit it.
    mWindow->setContentNonOwned(this, true);
    mWindow->setName(ToJuceString(mTitle));
    mWindow->centreAroundComponent(mCentreAround, mWindow->getWidth(), mWindow->getHeight());
    mWindow->addComponentListener(this);
    setVisible(true);
    mRunner->EnterModal(*mWindow);
    Emit(mSignalIsVisible);
    if (!mEditors.empty())
        mEditors.front().mEditor->grabKeyboardFocus();

    // While this is set, a button or CloseComponent may end the loop through the runner.
    mInModalLoop = true;
    const int result = mRunner->RunModalLoop(*mWindow);
    mInModalLoop = false;
    // The window may have been deleted from within the loop, hence the test. Where the loop
    // returned without ExitModal, this ends the modal state that EnterModal began.
    if (mWindow != nullptr)
        mRunner->ExitModal(*mWindow, 0);

    // Done before mSignalIsNotVisible goes out, so that its slots can already read the new values.
    CollectValues();
    if (mWindow != nullptr)
    {
        mWindow->removeComponentListener(this);
        mWindow->removeFromDesktop();
        // Takes the dialog out of the window before the window is deleted, so it can be opened
        // again in a new one.
        mWindow->setContentNonOwned(nullptr, false);
    }
    mTransparentPanel.setVisible(false);
    setVisible(false);
    mWindow.reset();
    Emit(mSignalIsNotVisible);
    return result;
}

// Prepares the window like ShowInWindow but returns at once. What follows the closing happens
// later, in componentVisibilityChanged and handleMessage.
void VelmoraDialog::ShowNonModal()
{
    if (mParentSmart != nullptr)
    {
        mTransparentPanel.setSize(mParentSmart->getWidth(), mParentSmart->getHeight());
        mTransparentPanel.setVisible(true);
        mTransparentPanel.toFront(false);
    }
    if (mWindow != nullptr)
        mWindow->removeComponentListener(this);
    mWindow = std::make_unique<TempDialog>(ToJuceString(mTitle),
                                           AColour::GetInstance()->GetColour("window-bg"), *this);
    mWindow->setContentNonOwned(this, true);
    mWindow->setName(ToJuceString(mTitle));
    mWindow->centreAroundComponent(mCentreAround, mWindow->getWidth(), mWindow->getHeight());
    mWindow->addComponentListener(this);
    setVisible(true);
    mWindow->setVisible(true);
    Emit(mSignalIsVisible);
    if (!mEditors.empty())
        mEditors.front().mEditor->grabKeyboardFocus();
}

// Takes the window down at once and does nothing when there is none. It neither collects values
// nor emits a signal; on the usual route componentVisibilityChanged and handleMessage do that
// around it.
void VelmoraDialog::CloseNonModal()
{
    if (mWindow == nullptr)
        return;
    mWindow->removeComponentListener(this);
    mWindow->removeFromDesktop();
    mWindow->setContentNonOwned(nullptr, false);
    mTransparentPanel.setVisible(false);
    setVisible(false);
    mWindow.reset();
}

void VelmoraDialog::CloseComponent(const std::string&)
{
    setVisible(false);
    Emit(mSignalButtonClosePressed);
    // Tested after the signal, because a slot may have removed the window and the dialog may never
    // have been shown.
    if (mWindow == nullptr)
        return;
    if (mModal)
    {
        // The result -1 cannot be confused with a button index. ShowInWindow does the remaining
        // cleanup once its loop returns.
        if (mInModalLoop)
            mRunner->ExitModal(*mWindow, -1);
    }
    else
    {
        // Hiding is enough to start the closing: the window reports it to
        // componentVisibilityChanged.
        mWindow->setVisible(false);
    }
}

void VelmoraDialog::componentVisibilityChanged(juce::Component& component)
{
    GuardedCall("VelmoraDialog::componentVisibilityChanged", [&] {
        // Showing the window is reported here as well, so a visible one is ignored. Modal dialogs
        // are left out because ShowInWindow collects and closes by itself.
        if (!mModal && mWindow != nullptr && &component == mWindow.get() && !component.isVisible())
        {
            CollectValues();
            // Deletion waits for a later message, as the window is still in the middle of its own
            // visibility change here.
            postMessage(new CloseNonModalMessage());
        }
    });
}

void VelmoraDialog::handleMessage(const juce::Message& message)
{
    GuardedCall("VelmoraDialog::handleMessage", [&] {
        // A direct CloseNonModal may have come first; the message then finds no window and no
        // second closing signal is sent.
        if (dynamic_cast<const CloseNonModalMessage*>(&message) != nullptr && mWindow != nullptr)
        {
            CloseNonModal();
            Emit(mSignalIsNotVisible);
        }
    });
}

// Needs the dialog to be a child of a SmartComponent already. That parent is remembered here
// because opening the dialog moves it into its window, after which getParentComponent would give
// another component.
void VelmoraDialog::UpdateAfterChildrenLoading()
{
    auto* parent = dynamic_cast<SmartComponent*>(getParentComponent());
    if (parent == nullptr)
        throw CException("The parent component of toplevel " + GetName() + " should be a smartcomponent",
                         "Velmora::JuceVelmoraLib::VelmoraDialog::UpdateAfterChildrenLoading", __LINE__);
    mParentSmart = parent;
    parent->addChildComponent(mTransparentPanel);
}

// ---- events -------------------------------------------------------------------------------

void VelmoraDialog::textEditorTextChanged(juce::TextEditor& editor)
{
    GuardedCall("VelmoraDialog::textEditorTextChanged", [&] { RunComponentCallback(&editor); });
}

void VelmoraDialog::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    GuardedCall("VelmoraDialog::textEditorReturnKeyPressed", [&] { RunComponentCallback(&editor); });
}

void VelmoraDialog::textEditorEscapeKeyPressed(juce::TextEditor& editor)
{
    GuardedCall("VelmoraDialog::textEditorEscapeKeyPressed", [&] { RunComponentCallback(&editor); });
}

void VelmoraDialog::comboBoxChanged(juce::ComboBox*) {}

void VelmoraDialog::buttonClicked(juce::Button* button)
{
    GuardedCall("VelmoraDialog::buttonClicked", [&] { HandleButtonClicked(button); });
}

// Serves toggles and text buttons, which share one listener. A text button's callback decides
// whether to close: clicking the third button with a callback returning true ends the modal loop
// with 2. Without a callback, or outside the modal loop, the window stays open.
void VelmoraDialog::HandleButtonClicked(juce::Button* button)
{
    for (ToggleEntry& entry : mToggles)
        if (entry.mButton.get() == button && entry.mCallback)
            entry.mCallback(*this);
    for (std::size_t i = 0; i < mButtons.size(); ++i)
    {
        if (mButtons[i].mButton.get() != button)
            continue;
        const bool close = mButtons[i].mCallback ? mButtons[i].mCallback(*this) : false;
        // mWindow is read after the callback, which may itself have closed the dialog.
        if (close && mWindow != nullptr && mInModalLoop)
            mRunner->ExitModal(*mWindow, static_cast<int>(i));
        return;
    }
}

} // namespace Velmora::JuceVelmoraLib
