#pragma once

// An overlay declared in the GUI description with a title, a message and three buttons, which
// code fills at run time; it grows or shrinks vertically to fit the message while its buttons
// keep their distance from the bottom edge.

#include "jucevelmoralib/src/widgets/containers/atoplevelcomponent.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

class Button;

class MessagePopup : public ATopLevelComponent
{
public:
    using Callback = std::function<void()>;

    MessagePopup(const std::string& name, bool darkeningParent);
    ~MessagePopup() override;

    // Factory of "message-popup".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void Reset();
    void SetTitle(const std::string& text);
    void SetMessage(const std::string& text);
    // Index 0..2; a larger index throws.
    void SetButton(std::size_t index, const std::string& text, Callback callback, bool visible);
    void UpdateMessageLayout(const std::string& text);
    // The height of the text laid out in the message's font and width.
    float MeasureMessageHeight(const std::string& text) const;

    void UpdateAfterChildrenLoading() override;
    void resizedChildren() override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;

    Button* GetTitleButton() const { return mTitle; }
    SmartComponent* GetMessage() const { return mMessage; }
    Button* GetButton(std::size_t index) const { return index < mButtons.size() ? mButtons[index].button : nullptr; }
    int GetFixedHeight() const { return mFixedHeight; }

private:
    struct Entry
    {
        Button* button = nullptr;
        Callback callback;
    };

    Button* mTitle = nullptr;
    SmartComponent* mMessage = nullptr;
    std::array<Entry, 3> mButtons;
    int mFixedHeight = 0;
    bool mLayoutInProgress = false;
};

} // namespace Velmora::JuceVelmoraLib
