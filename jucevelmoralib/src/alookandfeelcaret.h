#pragma once

// The text caret the look and feel gives text editors: it is placed, shown and blinks as JUCE's
// own while its editor has the keyboard focus, and its blink timer stops when the editor loses
// it, so that the editors of a GUI that no one types into wake nothing.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Velmora::JuceVelmoraLib {

class ALookAndFeelCaret : public juce::CaretComponent
{
public:
    static constexpr int kBlinkMs = 380;

    explicit ALookAndFeelCaret(juce::Component* keyFocusOwner);
    ~ALookAndFeelCaret() override;

    // The editor moves the caret on every change of text, place and focus.
    void setCaretPosition(const juce::Rectangle<int>& characterArea) override;
    bool IsBlinking() const { return mBlink.isTimerRunning(); }

private:
    struct Blink : juce::Timer
    {
        explicit Blink(ALookAndFeelCaret& caret) : mCaret(caret) {}
        void timerCallback() override { mCaret.Toggle(); }
        ALookAndFeelCaret& mCaret;
    };

    void Toggle();
    bool OwnerHasFocus() const;
    bool ShouldBeShown() const;

    juce::Component* mOwner;
    Blink mBlink{*this};
};

} // namespace Velmora::JuceVelmoraLib
