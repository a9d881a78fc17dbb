#include "jucevelmoralib/src/alookandfeelcaret.h"

namespace Velmora::JuceVelmoraLib {

ALookAndFeelCaret::ALookAndFeelCaret(juce::Component* keyFocusOwner)
    : juce::CaretComponent(keyFocusOwner), mOwner(keyFocusOwner)
{
}

ALookAndFeelCaret::~ALookAndFeelCaret()
{
    mBlink.stopTimer();
}

bool ALookAndFeelCaret::OwnerHasFocus() const
{
    return mOwner == nullptr || mOwner->hasKeyboardFocus(false);
}

bool ALookAndFeelCaret::ShouldBeShown() const
{
    return mOwner == nullptr || (mOwner->hasKeyboardFocus(false) && !mOwner->isCurrentlyBlockedByAnotherModalComponent());
}

void ALookAndFeelCaret::setCaretPosition(const juce::Rectangle<int>& characterArea)
{
    setVisible(ShouldBeShown());
    setBounds(characterArea.withWidth(2));
    // Unfocused, the caret stays hidden until the editor gains the focus and moves it again.
    if (OwnerHasFocus())
        mBlink.startTimer(kBlinkMs);
    else
        mBlink.stopTimer();
}

void ALookAndFeelCaret::Toggle()
{
    setVisible(ShouldBeShown() && !isVisible());
    if (!OwnerHasFocus())
        mBlink.stopTimer();
}

} // namespace Velmora::JuceVelmoraLib
