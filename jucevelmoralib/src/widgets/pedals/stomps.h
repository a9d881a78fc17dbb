#pragma once

// The editor panels of a row of effect slots: each slot parameter's index selects the effect
// panel shown in it, a choice already held by another slot swaps the two, and the end of a batch
// of slot changes (the stop-loading parameter) fills empty slots and resets unused effects.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <map>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class Stomps : public SmartComponent, public IViewControlled
{
public:
    Stomps(const std::string& name, IParameterControllerGenerator* generator,
           const std::vector<std::uint32_t>& paramIds, int nbEffects, int emptyIndex);
    ~Stomps() override;

    // Factory of "stomps".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void UpdateAfterChildrenLoading() override;
    void resizedChildren() override;
    void UpdateViewFromModel(std::uint32_t paramId) override;
    void ShowSelectedEffects();

    const std::vector<std::vector<SmartComponent*>>& GetSlotLists() const { return mSlots; }
    bool IsLoading() const { return mLoading; }
    int GetStartLoadingId() const { return mStartLoadingId; }
    int GetStopLoadingId() const { return mStopLoadingId; }

private:
    int IndexOf(std::uint32_t paramId);
    bool IsSelected(int index);
    void ResetEffect(int index);

    int mNbEffects;
    std::vector<std::uint32_t> mSlotIds;
    int mStartLoadingId = -1;
    int mStopLoadingId = -1;
    int mEmptyIndex;
    std::vector<std::vector<SmartComponent*>> mSlots;
    std::map<std::uint32_t, float> mRemembered;
    bool mLoaded = false;
    bool mLoading = false;
};

} // namespace Velmora::JuceVelmoraLib
