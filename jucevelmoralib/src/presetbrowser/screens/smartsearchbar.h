#pragma once

// The browser's search field: a text box that reports a changed search text only once the
// user paused typing, and at once when the text is set or committed.

#include "jucevelmoralib/src/widgets/labels/textbox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

// Characters of names typed in the browser.
extern const char* const kBrowserNameCharacters;

class SmartSearchBar : public TextBox, public juce::Timer, public juce::KeyListener
{
public:
    static constexpr int kDefaultRefreshDelayMs = 250;
    static constexpr int kMaxLength = 32;

    SmartSearchBar(const std::string& name, TextBoxAttributes attributes, int refreshDelayMs);
    ~SmartSearchBar() override;

    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    int GetRefreshDelay() const { return mRefreshDelayMs; }

    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
    using TextBox::keyPressed;
    void timerCallback() override;
    void OnTextChanged() override;

private:
    int mRefreshDelayMs;
    DirovirarizOV::SignalVoid mSignalSearchChanged;
};

} // namespace Velmora::JuceVelmoraLib
