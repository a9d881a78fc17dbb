/*
 * Turns key presses and text changes into the "SearchChanged" signal. Each key press restarts a
 * one-shot timer, and the signal fires when the timer runs out; OnTextChanged cancels a waiting
 * timer and fires directly. The bar listens to its inner text editor for keys, from construction
 * until destruction.
 */
#include "jucevelmoralib/src/presetbrowser/screens/smartsearchbar.h"

#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"


namespace Velmora::JuceVelmoraLib {

using DirovirarizOV::GetNodeAttribute;
using DirovirarizOV::GetPredefinedStyleNode;

const char* const kBrowserNameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";

namespace {

TextBoxAttributes SearchAttributes(TextBoxAttributes attributes)
{
    attributes.editable = true;
    // Typing only restarts the pause timer; the text is taken when the timer fires.
    attributes.immediateTextUpdate = false;
    return attributes;
}

} // namespace

SmartSearchBar::SmartSearchBar(const std::string& name, TextBoxAttributes attributes, int refreshDelayMs)
    : TextBox(name, SearchAttributes(std::move(attributes)))
    , mRefreshDelayMs(refreshDelayMs)
{
    RegisterSignal("SearchChanged", &mSignalSearchChanged);
    GetTextEditor().addKeyListener(this);
    SetInputRestrictions(kMaxLength, kBrowserNameCharacters);
}

SmartSearchBar::~SmartSearchBar()
{
    stopTimer();
    // The editor holds a plain pointer to this listener, so it is removed before the object goes
    // away.
    GetTextEditor().removeKeyListener(this);
}

std::unique_ptr<SmartComponent> SmartSearchBar::Create(const XmlNode* node, const std::string& name,
                                                       DirovirarizOV::UIBuilderContext& context)
{
    int delay = kDefaultRefreshDelayMs;
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    // A missing attribute, or one that gives no integer from 0 to 60000, leaves the delay at 250
    // ms.
    if (const XmlAttribute* attribute = GetNodeAttribute("refresh-delay", node, style))
        delay = DirovirarizOV::ReadLeadingIntegerWithin(attribute, 0, 60000).value_or(delay);
    return std::make_unique<SmartSearchBar>(name, TextBox::GetTextBoxAttribute(node, context), delay);
}

bool SmartSearchBar::keyPressed(const juce::KeyPress&, juce::Component*)
{
    stopTimer();
    startTimer(mRefreshDelayMs);
    // Returning false marks the key as unhandled, so the editor still receives it and types the
    // character.
    return false;
}

void SmartSearchBar::timerCallback()
{
    // JUCE timers repeat until stopped; stopping first gives one signal for each pause.
    stopTimer();
    try
    {
        mSignalSearchChanged();
    }
    catch (const std::exception&)
    {
        // The search is refreshed again on the next pause.
    }
}

void SmartSearchBar::OnTextChanged()
{
    stopTimer();
    mSignalSearchChanged();
}

} // namespace Velmora::JuceVelmoraLib
