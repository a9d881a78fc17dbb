#pragma once

// A circular badge with a text for one copyable slot ("index", from 1): the copy selector sets
// its status (0 default, 1 selected, 2 default with hover colouring, 3 active) through the slot
// "UpdateStatus" (slot, status), its copy mode and text, and makes it pulse three times when a
// copy happens. Show-on-copy icons are visible only while active or pasting.

#include "jucevelmoralib/src/actions/copyselector.h"
#include "jucevelmoralib/src/dirovirarizov/animtimer.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <cstdint>
#include <memory>

namespace Velmora::JuceVelmoraLib {

struct CopyIconColours
{
    juce::Colour defaultText{0u};
    juce::Colour selectedText{0u};
    juce::Colour activeText{0u};
    juce::Colour defaultCircle{0u};
    juce::Colour activeCircle{0u}; // the attribute; drawn darkened by 1 / 1.3
};

class CopyIcon : public SmartComponent, public ICopyIcon
{
public:
    // Pulse steps of 0.04 per 20 ms tick; three cycles of 26 ticks per copy.
    static constexpr int kPulseCycles = 3;

    CopyIcon(const std::string& name, std::uint64_t index, bool hover, bool showOnCopy,
             const CopyIconColours& colours);
    ~CopyIcon() override;

    // Factory of "copyicon".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);
    // The colour's red, green and blue multiplied by 1 / 1.3 (truncated), alpha kept.
    static juce::Colour Darkened(juce::Colour colour);

    // ---- ICopyIcon ----
    void SetCopyText(const std::string& text) override;
    void SetCopyMode(int mode) override { mCopyMode = mode; }
    void Flash(int intervalMs) override;
    int GetCopyStatus() const override { return mStatus; }

    void UpdateStatus(int slot, int status);
    void UpdateColours();
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void Paint(juce::Graphics& graphics) override;
    // One pulse tick.
    void TimerCallback();

    std::uint64_t GetIndex() const { return mIndex; }
    int GetPulseCycle() const { return mPulseCycle; }
    AnimTimer& GetTimer() { return *mTimer; }
    juce::Colour GetSelectedCircleColour() const { return mSelectedCircleColour; }
    juce::Colour GetActiveCircleColour() const { return mActiveCircleColour; }

private:
    std::uint64_t mIndex = 1;
    bool mAnimating = false;
    int mPulseCycle = 0;
    int mPulseStep = 0;
    int mStatus = 0;
    int mCopyMode = 0;
    bool mHoverEnabled = false;
    bool mShowOnCopy = false;
    juce::Colour mDefaultTextColour;
    juce::Colour mSelectedTextColour;
    juce::Colour mActiveTextColour;
    juce::Colour mDefaultCircleColour;
    juce::Colour mSelectedCircleColour;
    juce::Colour mActiveCircleColour;
    juce::Colour mCurrentCircleColour{0u};
    juce::Colour mCurrentTextColour{0u};
    std::unique_ptr<AnimTimer> mTimer;
};

} // namespace Velmora::JuceVelmoraLib
