/*
 * Runs a timed tint over the colours of registered components. Create turns the XML settings from
 * milliseconds into timer ticks and fills the entries; a flash first restores earlier tints, then
 * records each component's own colour and starts the timer. Each tick moves one shared step
 * counter, up during the fade-in and down during the fade-out, and writes the blend for that step.
 * Before writing, it compares the component's colour with the one last written, which is how a
 * change from elsewhere ends that component's flash. The entries are keyed by raw pointers and
 * rely on the deletion callback to stay valid.
 */
#include "jucevelmoralib/src/widgets/partials/componentflasher.h"

#include "basictools/cexception.h"
#include "basictools/expr/arithmeticexpression.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>
#include <cstring>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kLocation = "Velmora::JuceVelmoraLib::ComponentFlasher";
constexpr juce::uint32 kNoColour = 0x00ffffff;

// Built from pointer and size, so it does not depend on a terminating zero after the value.
std::string Text(const XmlAttribute* attribute) { return std::string(attribute->value(), attribute->value_size()); }

// The attribute may hold an expression over the number constants. A missing one gives the default
// without any evaluation.
int Number(const XmlNode* node, const char* name, int defaultValue, const UIBuilderContext& context)
{
    const XmlAttribute* attribute = node->first_attribute(name);
    if (attribute == nullptr)
        return defaultValue;
    return ToBoundedInt(ArithmeticExpression::evaluate(Text(attribute), context.mNumberConstants), name);
}

} // namespace

ComponentFlasher::ComponentFlasher(const std::string& name, const FlashSettings& settings)
    : ISmartComponentListener(name)
    , mSettings(settings)
{
    // Checked here as well as in Create, since PartialSelector builds a flasher directly from
    // settings. A rate of 0 would reach the division in Flash.
    if (settings.refreshRate < 1)
        throw CException("ComponentFlasher " + name + ": refresh-rate must be at least 1, not "
                             + std::to_string(settings.refreshRate),
                         kLocation, __LINE__);
    if (settings.fadeInSteps < 0 || settings.fadeOutSteps < 0)
        throw CException("ComponentFlasher " + name + ": fade-in and fade-out must not be negative", kLocation,
                         __LINE__);
    RegisterSlot("FlashComponents", [this] { FlashComponents(); });
    RegisterSlotInt("FlashComponentsInt", [this](int) { FlashComponents(); });
}

ComponentFlasher::~ComponentFlasher()
{
    // Slots go first, so no signal can start a flash while the object is being taken down. Then
    // the timer stops, and the components still in the map lose their pointer to this listener;
    // deleted ones have already left the map.
    ReleaseSlotTracking();
    stopTimer();
    for (auto& [component, entry] : mEntries)
        component->RemoveSmartComponentListener(this);
}

std::unique_ptr<ComponentFlasher> ComponentFlasher::Create(const XmlNode* node, const std::string& name,
                                                           UIBuilderContext& context)
{
    FlashSettings settings;
    // With the defaults the timer ticks every 50 ms, there is no fade-in, and the fade-out takes
    // 20 * 1000 / 1000 = 20 steps.
    settings.refreshRate = Number(node, "refresh-rate", 20, context);
    const int fadeIn = Number(node, "fade-in", 0, context);
    const int fadeOut = Number(node, "fade-out", 1000, context);
    // Refused before they divide: the timer interval is 1000 / rate, the blends divide by the steps.
    if (settings.refreshRate < 1)
        throw CException("ComponentFlasher " + name + ": refresh-rate must be at least 1, not "
                             + std::to_string(settings.refreshRate),
                         kLocation, __LINE__);
    if (fadeIn < 0 || fadeOut < 0)
        throw CException("ComponentFlasher " + name + ": fade-in and fade-out must not be negative", kLocation,
                         __LINE__);
    // Rounds down: at rate 20, 250 ms give 5 steps, and 30 ms give 600 / 1000 = 0, which means no
    // fade-in. The product is formed in long long because two large int values could overflow.
    settings.fadeInSteps = static_cast<int>(static_cast<long long>(settings.refreshRate) * fadeIn / 1000);
    // At least one step, because the components get their own colour back on the step from 1 to 0.
    settings.fadeOutSteps =
        std::max(1, static_cast<int>(static_cast<long long>(settings.refreshRate) * fadeOut / 1000));
    if (const XmlAttribute* colour = node->first_attribute("flash-color"))
    {
        const juce::Colour c = AColour::GetColourFromAttribute(colour, context);
        // The alpha is not drawn but becomes the strength of the tint: 80ffffff flashes opaque
        // white with an amount of 128 / 255, about 0.5.
        settings.colour = c.withAlpha(static_cast<juce::uint8>(255));
        settings.amount = static_cast<float>(c.getAlpha()) / 255.0f;
    }
    auto flasher = std::make_unique<ComponentFlasher>(name, settings);
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (std::string(child->name(), child->name_size()) != "smartcomponent")
            continue;
        const XmlAttribute* title = child->first_attribute("title");
        XmlTools::RequireAttribute(title, kLocation, __LINE__, "title");
        const std::string componentName = ResolveConstants(Text(title), context.mStringConstants);
        // Components are looked up while the flasher is being built, so those it names must
        // already be in the context.
        const auto found = context.mComponents.find(componentName);
        if (found == context.mComponents.end() || found->second == nullptr)
            throw CException("[ComponentFlasher] Unknown component " + componentName, kLocation, __LINE__);
        const XmlAttribute* type = child->first_attribute("flash-type");
        XmlTools::RequireAttribute(type, kLocation, __LINE__, "flash-type");
        const std::string typeText = Text(type);
        int property = kBackground;
        if (typeText == "bg-color")
            property = kBackground;
        else if (typeText == "fg-color")
            property = kForeground;
        else if (typeText == "text-color")
            property = kText;
        else
            throw CException("Unknown " + std::string("flash-type") + " in " + "component-flasher" + " " + name
                                 + ": " + typeText,
                             kLocation, __LINE__);
        // Transparent white means that no own colour was given, and AddComponent then falls back
        // to the flasher's colour. Writing 00ffffff in the XML has the same effect.
        juce::Colour colour(kNoColour);
        if (const XmlAttribute* own = child->first_attribute("flash-color"))
            colour = AColour::GetColourFromAttribute(own, context);
        flasher->AddComponent(found->second, property, colour);
    }
    return flasher;
}

juce::Colour ComponentFlasher::ReadColour(SmartComponent& component, int property)
{
    switch (property)
    {
    case kBackground:
        return component.GetBackgroundColour();
    case kForeground:
        return component.GetForegroundColour();
    case kText:
        return component.GetTextColour();
    default:
        return juce::Colour(kNoColour);
    }
}

void ComponentFlasher::WriteColour(SmartComponent& component, int property, juce::Colour colour)
{
    switch (property)
    {
    case kBackground:
        component.SetBackgroundColour(colour);
        break;
    case kForeground:
        component.SetForegroundColour(colour);
        break;
    case kText:
        component.SetTextColour(colour);
        break;
    default:
        // An unknown property returns before the repaint, since nothing has changed.
        return;
    }
    component.repaint();
}

void ComponentFlasher::AddComponent(SmartComponent* component, int property, juce::Colour colour)
{
    if (component == nullptr)
        return;
    FlashEntry entry;
    entry.property = property;
    if (colour.getARGB() == kNoColour)
    {
        entry.colour = mSettings.colour;
        entry.amount = mSettings.amount;
    }
    else
    {
        entry.colour = colour.withAlpha(static_cast<juce::uint8>(255));
        entry.amount = static_cast<float>(colour.getAlpha()) / 255.0f;
    }
    entry.base = entry.current = ReadColour(*component, property);
    // One entry per component: adding the same component again replaces its property and colour.
    mEntries[component] = entry;
    // Listening is what brings the call to onSmartComponentDeleted, without which the map would
    // keep a dangling pointer.
    component->AddSmartComponentListener(this);
}

// The share of the flash colour is step * amount / divisor. With amount 1 and four fade-out steps
// it falls through 0.75, 0.5 and 0.25 to 0, which is the base colour itself. A divisor of 0 gives
// the full amount instead of a division by zero.
juce::Colour ComponentFlasher::Blend(const FlashEntry& entry, int divisor) const
{
    const float proportion =
        divisor > 0 ? static_cast<float>(mSettings.step) * entry.amount / static_cast<float>(divisor) : entry.amount;
    return entry.base.interpolatedWith(entry.colour, proportion);
}

void ComponentFlasher::RestoreComponents()
{
    stopTimer();
    mSettings.step = 0;
    // Entries whose fade-out has finished are inactive and are left alone, so a colour set on them
    // since then stays.
    for (auto& [component, entry] : mEntries)
        if (entry.active)
            WriteColour(*component, entry.property, entry.base);
}

void ComponentFlasher::FlashComponents()
{
    Flash(nullptr);
}

void ComponentFlasher::FlashComponent(SmartComponent* component)
{
    // An unregistered component is turned away before Flash, so it does not cut short a flash that
    // is running.
    if (component == nullptr || mEntries.count(component) == 0)
        return;
    Flash(component);
}

void ComponentFlasher::Flash(SmartComponent* only)
{
    // Must come before the colours are read. Otherwise a flash started during another would take a
    // half-tinted colour as the base and leave the component in it.
    RestoreComponents();
    mSettings.fadingIn = mSettings.fadeInSteps != 0;
    // Without a fade-in the flash opens at its strongest: step equals the divisor, so the share is
    // the whole amount.
    mSettings.step = mSettings.fadingIn ? 0 : mSettings.fadeOutSteps;
    const int divisor = mSettings.fadingIn ? mSettings.fadeInSteps : mSettings.fadeOutSteps;
    for (auto& [component, entry] : mEntries)
    {
        if (only != nullptr && component != only)
            continue;
        entry.base = ReadColour(*component, entry.property);
        entry.current = Blend(entry, divisor);
        entry.active = true;
        WriteColour(*component, entry.property, entry.current);
    }
    startTimer(static_cast<int>(1000.0f / static_cast<float>(mSettings.refreshRate)));
}

// With 2 steps in and 4 out, the ticks write shares of 0.5 and 1, then 0.75, 0.5, 0.25 and 0 of
// the amount; a seventh tick finds step 0 and stops the timer.
void ComponentFlasher::timerCallback()
{
    // The switch waits for the tick after the peak, so the full tint stays on screen for one whole
    // period.
    if (mSettings.fadingIn && mSettings.step >= mSettings.fadeInSteps)
    {
        mSettings.step = mSettings.fadeOutSteps;
        mSettings.fadingIn = false;
    }
    int divisor = 0;
    if (mSettings.fadingIn)
    {
        ++mSettings.step;
        divisor = mSettings.fadeInSteps;
    }
    else
    {
        if (mSettings.step == 0)
        {
            stopTimer();
            return;
        }
        --mSettings.step;
        divisor = mSettings.fadeOutSteps;
    }
    for (auto& [component, entry] : mEntries)
    {
        if (entry.active && ReadColour(*component, entry.property) == entry.current)
        {
            entry.current = Blend(entry, divisor);
            WriteColour(*component, entry.property, entry.current);
            // The base colour has just been written, so the entry is finished and later restores
            // pass it by.
            if (!mSettings.fadingIn && mSettings.step == 0)
                entry.active = false;
        }
        else
            entry.active = false;
    }
}

void ComponentFlasher::onSmartComponentDeleted(SmartComponent* component)
{
    // Only the entry goes. The timer runs on for the remaining components.
    mEntries.erase(component);
}

} // namespace Velmora::JuceVelmoraLib
