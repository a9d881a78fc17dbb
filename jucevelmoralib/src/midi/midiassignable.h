#pragma once

// The MIDI-learn record of one parameter entry of a widget: the mode flags that the GUI
// parameter controllers keep up to date, the selection and the controller label.

#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

class IMidiAssignmentManager;

class MidiAssignable
{
public:
    MidiAssignable() = default;
    MidiAssignable(MidiAssignable&&) = default;
    MidiAssignable& operator=(MidiAssignable&&) = default;
    virtual ~MidiAssignable() = default;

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
            mCCLabel->repaint();
        RepaintOwner();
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
};

} // namespace Velmora::JuceVelmoraLib
