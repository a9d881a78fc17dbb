#pragma once

// An image component carrying the two slot numbers it joins.

#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

namespace Velmora::JuceVelmoraLib {

class StompCable : public SmartComponent
{
public:
    StompCable(const std::string& name, int fromSlot, int toSlot);
    ~StompCable() override;

    // Factory of "stomp-cable".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    int GetFromSlot() const { return mFromSlot; }
    int GetToSlot() const { return mToSlot; }

private:
    int mFromSlot;
    int mToSlot;
};

} // namespace Velmora::JuceVelmoraLib
