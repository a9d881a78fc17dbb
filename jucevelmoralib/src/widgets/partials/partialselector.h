#pragma once

// A row of up to twelve item buttons, one per partial of a sound: it names the partial being
// edited (parameter 0), switches each partial on or off and shows its mute and solo state.
// Each item shows one of five looks (default, hover, on, edited, disabled) as a colour or an
// image of a numbered set, can blink on request, and reports its look through a signal.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/widgets/containers/sclist.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class ComponentFlasher;

class PartialSelector : public SCList, public IViewControlled, public juce::Timer
{
public:
    // The look an item reports.
    enum Look : int
    {
        kLookDefault = 0,
        kLookOn = 1,
        kLookHover = 2,
        kLookEdited = 3
    };
    static constexpr int kMaxBlinkingItems = 12;

    struct Looks
    {
        juce::Colour defaultColour{0}, hoverColour{0}, selectedColour{0}, activeColour{0};
        std::string imagePath; // empty: colour looks
        std::string defaultImg, selectedImg, disabledImg, activeImg;
    };

    // ids: the edited partial, then one on/off id per partial, then optionally nb mute ids and
    // nb solo ids; fewer than nb + 1 ids or nb outside 1..kMaxItems throw CException.
    PartialSelector(const std::string& name, IParameterControllerGenerator* generator,
                    const std::vector<std::uint32_t>& ids, const SCList::Options& options, const Looks& looks,
                    bool usesAlphas, int partialCount, bool flashPartial);
    ~PartialSelector() override;

    static constexpr int kMaxItems = 128;

    // Factory of "partialselector".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void SetLastActive(int item);
    void UpdateItemStatus(int item);
    void Blink(int item, int counterMs, int periodMs);

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(std::uint32_t paramId) override;
    void onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent& event) override;
    void timerCallback() override;

    // The edited item (value index of parameter 0 minus 1), -1 for none.
    int GetEditedItem();
    const std::array<int, kMaxBlinkingItems>& GetBlinkCounters() const { return mBlinkCounters; }
    ComponentFlasher* GetFlasher() const { return mFlasher.get(); }
    int GetPartialCount() const { return mPartialCount; }

private:
    float ValueOf(std::size_t index);
    bool HasIndex(std::size_t index) const { return index < mParamIds.size(); }
    SmartComponent* Item(int item) const;
    int ItemOf(const SmartComponent* component) const;
    void ShowImage(SmartComponent& item, int item1, const std::string& suffix);

    std::vector<std::uint32_t> mParamIds;
    std::array<int, kMaxBlinkingItems> mBlinkCounters{};
    std::unique_ptr<ComponentFlasher> mFlasher;
    std::size_t mMuteOffset;
    std::size_t mSoloOffset;
    DirovirarizOV::SignalIntInt mSignalItemStatus;
    DirovirarizOV::SignalInt mSignalLastActive;
    bool mFlashPartial;
    bool mUsesAlphas;
    bool mAnySolo = false;
    int mPartialCount;
    Looks mLooks;
    std::vector<juce::Colour> mSavedFgColours;
    std::vector<juce::Colour> mSavedBgColours;
};

} // namespace Velmora::JuceVelmoraLib
