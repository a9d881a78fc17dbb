#include "wrapperlib/src/gui/clickfocuskeeper.h"

namespace Velmora::WrapperLib {

namespace {

// The window's focus-in follows the click within a few event round trips; a later focus move is
// the user's or the GUI's own.
constexpr juce::uint32 kFocusInDelayMs = 1000;

} // namespace

ClickFocusKeeper::ClickFocusKeeper(juce::Component& window) : mWindow(window)
{
    mWindow.addMouseListener(this, true);
    mWindow.addKeyListener(this);
}

ClickFocusKeeper::~ClickFocusKeeper()
{
    if (mListening)
        juce::Desktop::getInstance().removeFocusChangeListener(this);
    mWindow.removeKeyListener(this);
    mWindow.removeMouseListener(this);
}

void ClickFocusKeeper::Forget()
{
    mClicked = nullptr;
    mRestored = nullptr;
}

void ClickFocusKeeper::Keep(juce::Component* focused)
{
    auto* peer = mWindow.getPeer();
    if (peer == nullptr || focused == nullptr || !mWindow.isParentOf(focused))
        return;
    // What the window's focus-in would give the focus to. The window itself stands for nothing
    // kept: then the focus-in leaves the focus where it is inside.
    auto* restored = peer->getLastFocusedSubcomponent();
    if (restored == focused || restored == &mWindow)
        return;
    // The desktop exists once the window has a peer: listened to from the first click kept on.
    if (!mListening)
    {
        juce::Desktop::getInstance().addFocusChangeListener(this);
        mListening = true;
    }
    mClicked = focused;
    mRestored = restored;
    mClickTime = juce::Time::getMillisecondCounter();
}

void ClickFocusKeeper::mouseDown(const juce::MouseEvent& event)
{
    Forget();
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    mPressFocus = focused;
    // Kept: the focus a click took (a field may hand it to its own editor), and the focus the
    // press gave elsewhere (a button that opens a question as it is pressed); the focus is
    // reported after the events, so one not reported yet moved with this press.
    juce::Component* clickedOn = event.eventComponent;
    if (focused == nullptr)
        return;
    const bool takenByTheClicked = focused == clickedOn || focused->isParentOf(clickedOn) || clickedOn->isParentOf(focused);
    if (!takenByTheClicked && focused == mReported.get())
        return;
    Keep(focused);
}

void ClickFocusKeeper::mouseUp(const juce::MouseEvent&)
{
    // The release may give the focus too: a label that opens its editor, a button that opens a
    // question.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != nullptr && focused != mPressFocus.get())
        Keep(focused);
    mPressFocus = nullptr;
}

bool ClickFocusKeeper::keyPressed(const juce::KeyPress&, juce::Component*)
{
    Forget();
    return false;
}

void ClickFocusKeeper::globalFocusChanged(juce::Component* focused)
{
    mReported = focused;
    juce::Component* clicked = mClicked.get();
    if (clicked == nullptr || focused == clicked)
        return;
    const bool restoredByWindow = focused != nullptr && focused == mRestored.get();
    const bool inTime = juce::Time::getMillisecondCounter() - mClickTime <= kFocusInDelayMs;
    Forget();
    if (restoredByWindow && inTime && clicked->isShowing() && clicked->getWantsKeyboardFocus())
        clicked->grabKeyboardFocus();
}

} // namespace Velmora::WrapperLib
