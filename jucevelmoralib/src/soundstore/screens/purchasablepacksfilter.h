#pragma once

// The sound store's list of packs: a filter column whose items are packs, each filled from the
// store's catalogue (name, preset count, price or "Installed", a struck base price on offer).

#include "jucevelmoralib/src/presetbrowser/screens/smartfilledcomponent.h"

#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

class SoundStoreController;
class ZoomableComponent;

class PurchasablePacksFilter : public SmartFilledComponent
{
public:
    PurchasablePacksFilter(const std::string& name, const SmartFilledAttributes& attributes,
                           SoundStoreController* controller);

    // Factory of "purchasablepacksfilter"; CException without a sound store controller.
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    // Red, green and blue each become 255 - (255 - channel) * 10/11 (single precision, truncated).
    static juce::Colour Lighten(juce::Colour colour);

    void UpdateAfterChildrenLoading() override;
    void UpdateItem(FilterItem* item, const std::string& name, bool selected, bool matching) override;

    juce::Colour GetPriceColour() const { return mPriceColour; }
    juce::Colour GetSelectedPriceColour() const { return mSelectedPriceColour; }

private:
    SoundStoreController* mStore;
    juce::Colour mPriceColour;
    juce::Colour mSelectedPriceColour;
    ZoomableComponent* mZoomable = nullptr;
};

} // namespace Velmora::JuceVelmoraLib
