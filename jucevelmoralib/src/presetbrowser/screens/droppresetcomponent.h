#pragma once

// An area of the editor onto which a preset dragged from the result list is dropped (a slot):
// it flashes when such a drag starts, lights while the preset is over it and asks, through its
// signal, that the preset's file be loaded into its slot. The drag-only variant only reports
// that a preset was dragged over it.

#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

class IPresetManager;

namespace DirovirarizOV {
struct UIBuilderContext;
}

class DropPresetComponent : public SmartComponent, public juce::DragAndDropTarget, public juce::Timer
{
public:
    static constexpr int kFlashSteps = 10;

    DropPresetComponent(const std::string& name, IPresetManager* manager, int slot, bool dragOnly,
                        juce::Colour dragColour);
    ~DropPresetComponent() override;

    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    // The alpha of the flash step with that many steps left.
    static juce::uint8 FlashAlpha(juce::Colour dragColour, int stepsLeft);

    void StartDraggingPreset(int hostMulti);
    int GetStepsLeft() const { return mStepsLeft; }
    int GetSlot() const { return mSlot; }

    void UpdateAfterChildrenLoading() override;
    void timerCallback() override;
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

private:
    IPresetManager* mManager;
    int mSlot;
    int mStepsLeft = kFlashSteps;
    bool mDragOnly;
    juce::Colour mDragColour;
    juce::Colour mSavedBackground = juce::Colour(0x00FFFFFFu);
    DirovirarizOV::SignalStringInt mSignalSlotToLoad;
    DirovirarizOV::SignalInt mSignalDragEnteredOnDragOnly;
};

} // namespace Velmora::JuceVelmoraLib
