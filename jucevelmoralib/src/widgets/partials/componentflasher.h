#pragma once

// Briefly tints one colour (background, foreground or text) of a set of components towards a
// flash colour and back: a fade-in of a few timer ticks, then a fade-out to the component's own
// colour. A component whose colour someone else changes meanwhile keeps that colour.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/signals.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <map>
#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

class SmartComponent;

class ComponentFlasher : public DirovirarizOV::ISmartComponentListener,
                         public DirovirarizOV::Slots,
                         public juce::Timer
{
public:
    // Which colour of a component flashes.
    enum Property : int
    {
        kBackground = 0,
        kForeground = 1,
        kText = 2
    };

    struct FlashSettings
    {
        juce::Colour colour{0xffffffff}; // alpha always 255
        float amount = 1.0f;             // largest blend towards the colour, 0..1
        int fadeInSteps = 0;
        int fadeOutSteps = 20;
        int refreshRate = 20; // ticks per second
        int step = 0;
        bool fadingIn = true;
    };

    struct FlashEntry
    {
        int property = kBackground;
        juce::Colour colour;
        float amount = 1.0f;
        juce::Colour base;
        juce::Colour current;
        bool active = false;
    };

    // A refresh rate below 1 or negative step counts throw CException.
    ComponentFlasher(const std::string& name, const FlashSettings& settings);
    ~ComponentFlasher() override;

    // Factory of "component-flasher".
    static std::unique_ptr<ComponentFlasher> Create(const XmlNode* node, const std::string& name,
                                                    DirovirarizOV::UIBuilderContext& context);

    // Transparent white takes the flasher's colour and amount; another colour flashes opaque
    // with its alpha as the amount.
    void AddComponent(SmartComponent* component, int property, juce::Colour colour);
    void FlashComponents();
    void FlashComponent(SmartComponent* component);
    void RestoreComponents();

    void timerCallback() override;
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentDeleted(SmartComponent* component) override;

    const FlashSettings& GetSettings() const { return mSettings; }
    const std::map<SmartComponent*, FlashEntry>& GetEntries() const { return mEntries; }
    // The colour of that property, transparent white for an unknown one.
    static juce::Colour ReadColour(SmartComponent& component, int property);

private:
    void Flash(SmartComponent* only);
    juce::Colour Blend(const FlashEntry& entry, int divisor) const;
    static void WriteColour(SmartComponent& component, int property, juce::Colour colour);

    FlashSettings mSettings;
    std::map<SmartComponent*, FlashEntry> mEntries;
};

} // namespace Velmora::JuceVelmoraLib
