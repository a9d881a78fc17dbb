#pragma once

// The MIDI-learn record of one parameter entry of a widget: the mode flags that the GUI
// parameter controllers keep up to date, the selection, the "MidiCCLabel" child that shows the
// assigned controller and channel, and the translucent colour the widget lays over itself.

#include "jucevelmoralib/src/dirovirarizov/iparametercontroller.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/midi/imidiassignmentmanager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

class MidiAssignable
{
public:
    static constexpr juce::uint8 kHalfAlpha = 0x7F;
    static constexpr juce::uint8 kMappableAlpha = 0xD9;
    // The label (light text on a dark band over the tinted widget) and the selection frame grow
    // with the widget, so that they stay readable from the smallest GUI size to the largest.
    static constexpr float kMinLabelFontHeight = 11.0f;
    static constexpr float kMaxLabelFontHeight = 18.0f;
    static constexpr float kLabelFontRatio = 0.22f; // of the widget's height
    static int LabelFontHeight(int ownerHeight)
    {
        return static_cast<int>(std::clamp(kLabelFontRatio * static_cast<float>(ownerHeight), kMinLabelFontHeight,
                                           kMaxLabelFontHeight));
    }
    static int LabelHeight(int ownerHeight) { return LabelFontHeight(ownerHeight) * 4 / 3 + 1; }
    static int FrameThickness(int width, int height) { return std::max(2, std::min(width, height) / 25); }

    MidiAssignable() = default;
    MidiAssignable(MidiAssignable&&) = default;
    MidiAssignable& operator=(MidiAssignable&&) = default;
    // The label goes with the record (a JUCE child removes itself from its parent).
    virtual ~MidiAssignable() = default;

    // Re-reads the record from the entry's controller: whether it takes part in MIDI learn, the
    // label (created once, the first time the parameter is found assignable; later calls hide it)
    // and its text from the manager's current assignment.
    void UpdateLearnState(IParameterController* controller)
    {
        mMidiAssignable = mOwner != nullptr && controller != nullptr && controller->IsMidiAssignable();
        if (mMidiAssignable && mCCLabel == nullptr)
        {
            mCCLabel = std::make_unique<SmartComponent>("MidiCCLabel");
            mCCLabel->SetFont(mCCLabel->GetFont().boldened());
            mCCLabel->SetTextColour(juce::Colours::white);
            mCCLabel->SetJustification(juce::Justification::centred);
            mCCLabel->setInterceptsMouseClicks(false, false);
            mOwner->addChildComponent(mCCLabel.get());
            mCCLabel->toFront(false);
            // Widgets are often sized after they are bound: the label keeps to the bottom edge.
            mLabelFollower = std::make_unique<LabelFollower>(*mOwner, *mCCLabel);
        }
        else if (mCCLabel != nullptr)
        {
            mCCLabel->setVisible(false);
        }
        if (mCCLabel != nullptr && mManager != nullptr && controller != nullptr)
        {
            std::int32_t assignedController = -1;
            std::int32_t assignedChannel = -1;
            mManager->GetMIDICCAssigned(static_cast<std::int32_t>(controller->GetParamId()), assignedController,
                                        assignedChannel);
            UpdateCCLabel(assignedController, assignedChannel);
        }
        mMappable = controller != nullptr && controller->IsMappable();
        mAutomatable = controller != nullptr && controller->IsAutomatable();
        mAssignSelectionActive = false;
        mSelected = false;
    }

    // Stores the flag and repaints the owner, when the record takes part in MIDI learn or mapping.
    void SetSelected(bool selected)
    {
        if (!mMidiAssignable && !mMappable)
            return;
        mSelected = selected;
        RepaintOwner();
    }

    // Stores the assigned controller and channel and rewrites the label ("74[1]", empty for -1).
    void UpdateCCLabel(std::int32_t controller, std::int32_t channel)
    {
        if (!mMidiAssignable)
            return;
        mController = controller;
        mChannel = channel;
        mLabelText = controller == -1 ? std::string()
                                      : std::to_string(controller) + "[" + std::to_string(channel + 1) + "]";
        if (mCCLabel != nullptr)
        {
            // A dark band under an assignment's text only.
            mCCLabel->SetBackgroundColour(mLabelText.empty() ? juce::Colours::transparentBlack
                                                             : juce::Colours::black.withAlpha(static_cast<juce::uint8>(0xB0)));
            mCCLabel->SetText(mLabelText);
            mCCLabel->repaint();
        }
        RepaintOwner();
    }

    bool IsAnyModeOn() const { return mMidiLearnOn || mMapAssignOn || mMacroAssignOn; }

    // Transparent white (nothing shown) unless a mode is on and the owner is enabled.
    juce::Colour GetOverlayColour() const
    {
        juce::Colour colour = juce::Colours::white.withAlpha(static_cast<juce::uint8>(0));
        if (!IsAnyModeOn() || mOwner == nullptr || !mOwner->isEnabled())
            return colour;
        if (mMappable && mMapAssignOn)
            colour = mSelected ? juce::Colours::red.withAlpha(kHalfAlpha)
                               : juce::Colours::darkcyan.withAlpha(kMappableAlpha);
        else if (mAutomatable && (mMapAssignOn || mMacroAssignOn) && mAssignSelectionActive)
            colour = (mIsMapAssignTarget ? juce::Colours::red : juce::Colours::darkcyan).withAlpha(kHalfAlpha);
        if (mMidiAssignable && mMidiLearnOn)
            colour = (mController == -1 ? juce::Colours::blueviolet : juce::Colours::red).withAlpha(kHalfAlpha);
        return colour;
    }

    // False when nothing is to be laid over the widget. Otherwise draws the selection frame when
    // selected, leaves the overlay colour in the context and returns true: the widget then fills
    // its own shape with it.
    bool PaintOverlay(juce::Graphics& graphics) const
    {
        if (mManager == nullptr || mOwner == nullptr || !IsAnyModeOn() || !mOwner->isEnabled())
            return false;
        if (mSelected)
        {
            graphics.setColour(juce::Colours::white);
            graphics.drawRect(0, 0, mOwner->getWidth(), mOwner->getHeight(),
                              FrameThickness(mOwner->getWidth(), mOwner->getHeight()));
        }
        graphics.setColour(GetOverlayColour());
        return true;
    }

    void RepaintOwner()
    {
        if (mOwner != nullptr)
            mOwner->repaint();
    }

    bool mMidiAssignable = false;
    bool mMappable = false;
    bool mAutomatable = false;
    bool mAssignSelectionActive = false;
    bool mIsMapAssignTarget = false;
    IMidiAssignmentManager* mManager = nullptr;
    SmartComponent* mOwner = nullptr;
    bool mSelected = false;
    bool mMidiLearnOn = false;
    bool mMapAssignOn = false;
    bool mMacroAssignOn = false;
    std::unique_ptr<SmartComponent> mCCLabel;
    std::int32_t mController = -1;
    std::int32_t mChannel = -1;
    std::string mLabelText;

private:
    class LabelFollower : public juce::ComponentListener
    {
    public:
        LabelFollower(juce::Component& owner, SmartComponent& label)
            : mOwner(&owner)
            , mLabel(label)
        {
            owner.addComponentListener(this);
            Place();
        }
        ~LabelFollower() override
        {
            if (mOwner != nullptr)
                mOwner->removeComponentListener(this);
        }
        void componentMovedOrResized(juce::Component&, bool, bool wasResized) override
        {
            if (wasResized)
                Place();
        }
        void Place()
        {
            if (mOwner == nullptr)
                return;
            const int height = LabelHeight(mOwner->getHeight());
            mLabel.SetFont(mLabel.GetFont().withHeight(static_cast<float>(LabelFontHeight(mOwner->getHeight()))));
            mLabel.setBounds(0, mOwner->getHeight() - height, mOwner->getWidth(), height);
        }

    private:
        juce::Component::SafePointer<juce::Component> mOwner;
        SmartComponent& mLabel;
    };
    // Destroyed before the label it moves.
    std::unique_ptr<LabelFollower> mLabelFollower;
};

} // namespace Velmora::JuceVelmoraLib
