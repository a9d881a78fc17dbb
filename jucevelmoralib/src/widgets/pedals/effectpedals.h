#pragma once

// A chain of effect pedals: the head pedal, a row of effect slots and the cable pieces (images)
// joining the occupied positions from the input to the output. Each slot parameter's index
// selects the effect shown there; an effect sits in one slot at most.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

struct EffectPedalsAttributes
{
    std::string inCable;
    std::vector<std::string> outCables;
    std::vector<std::string> directOutCables;
    std::vector<std::string> linkCables;
    std::string noStomp;
    std::string noStompDirect;
    int slotWidth = 0;
    int nbSlots = 0;
};

class EffectPedals : public SmartComponent, public IViewControlled
{
public:
    // Parameters: output mode, head pedal, then one per slot; nbSlots (head plus slots) must be
    // one less than their number.
    EffectPedals(const std::string& name, IParameterControllerGenerator* generator,
                 const std::vector<std::uint32_t>& paramIds, const EffectPedalsAttributes& attributes);
    ~EffectPedals() override;

    // Factory of "effect-pedals".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);
    static EffectPedalsAttributes ReadAttributes(const XmlNode* node, DirovirarizOV::UIBuilderContext& context);

    void UpdateAfterChildrenLoading() override;
    void resizedChildren() override;
    void UpdateViewFromModel(std::uint32_t paramId) override;
    void UpdateCables();

    const std::vector<int>& GetChain() const { return mChain; }
    int GetNbPositions() const { return mNbPositions; }
    SmartComponent* GetInCable(int position) const;
    SmartComponent* GetLinkCable(int position, int to) const;
    SmartComponent* GetOutCable(int position) const;
    SmartComponent* GetDirectOutCable(int position) const;
    SmartComponent* GetNoStompCable() const { return mNoStomp; }
    SmartComponent* GetNoStompDirectCable() const { return mNoStompDirect; }
    const std::vector<SmartComponent*>& GetPedals() const { return mPedals; }
    const std::vector<SmartComponent*>& GetEffects() const { return mEffects; }

private:
    int IndexOf(int position);
    // A piece drawn by its image at origin (its bottom there when it hangs above), grown by
    // (20, 10) when asked; null when the image is missing.
    SmartComponent* MakePiece(const std::string& name, const std::string& image, juce::Point<int> origin, bool grow,
                              bool onTop, bool hangsAbove);

    EffectPedalsAttributes mAttributes;
    int mNbPositions;
    float mSlotRatio;
    std::vector<SmartComponent*> mPedals;
    std::vector<SmartComponent*> mEffects;
    std::vector<SmartComponent*> mInCables;
    std::vector<SmartComponent*> mOutCables;
    std::vector<SmartComponent*> mDirectOutCables;
    std::vector<std::vector<SmartComponent*>> mLinkCables; // [position][later position - position - 1]
    SmartComponent* mNoStomp = nullptr;
    SmartComponent* mNoStompDirect = nullptr;
    std::vector<int> mChain;
};

} // namespace Velmora::JuceVelmoraLib
