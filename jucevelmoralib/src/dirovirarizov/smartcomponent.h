#pragma once

// The base of every visual element: a JUCE component with the element's name.

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace Velmora::JuceVelmoraLib {

class SmartComponent : public juce::Component
{
public:
    explicit SmartComponent(const std::string& name)
        : juce::Component(juce::String(name))
        , mName(name)
    {
    }
    ~SmartComponent() override = default;

    const std::string& GetName() const { return mName; }

private:
    std::string mName;
};

} // namespace Velmora::JuceVelmoraLib
