/*
 * Builds a component that carries two slot numbers, both read by Create from required attributes
 * and fixed at construction.
 */
#include "jucevelmoralib/src/widgets/pedals/stompcable.h"

#include "basictools/xmltools.h"

#include <cstdlib>

namespace Velmora::JuceVelmoraLib {

StompCable::StompCable(const std::string& name, int fromSlot, int toSlot)
    : SmartComponent(name)
    , mFromSlot(fromSlot)
    , mToSlot(toSlot)
{
}

StompCable::~StompCable() = default;

std::unique_ptr<SmartComponent> StompCable::Create(const XmlNode* node, const std::string& name,
                                                   DirovirarizOV::UIBuilderContext&)
{
    // The value is copied by length because strtol needs a terminated string. Parsing stops at the
    // first non-digit, so "3a" gives 3 and text without a leading number gives 0.
    auto read = [node](const char* attributeName) {
        const XmlAttribute* attribute = node->first_attribute(attributeName);
        XmlTools::RequireAttribute(attribute, "Velmora::JuceVelmoraLib::StompCable::Create", __LINE__, attributeName);
        return static_cast<int>(std::strtol(std::string(attribute->value(), attribute->value_size()).c_str(), nullptr, 10));
    };
    const int from = read("from-slot");
    const int to = read("to-slot");
    return std::make_unique<StompCable>(name, from, to);
}

} // namespace Velmora::JuceVelmoraLib
