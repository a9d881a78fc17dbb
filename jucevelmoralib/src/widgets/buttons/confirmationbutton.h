#pragma once

// A parameter-bound button that asks first: a click opens the editor's shared "MessagePopup"
// with a warning, and only its "Ok" performs the click (press and release); "Cancel" leaves the
// button and its parameter as they were.

#include "jucevelmoralib/src/widgets/buttons/buttoncontrolled.h"

namespace Velmora::JuceVelmoraLib {

class MessagePopup;

class ConfirmationButton : public ButtonControlled
{
public:
    ConfirmationButton(const std::string& name, bool toggle, IParameterControllerGenerator* generator,
                       std::uint32_t paramId);

    // Factory of "confirmationbutton".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    // Finds the popup; throws std::runtime_error when the GUI has none.
    void InitAfterAllGUILoaded(SmartComponent* root) override;

    MessagePopup* GetPopup() const { return mPopup; }
    void SetPopup(MessagePopup* popup) { mPopup = popup; }
    const std::string& GetConfirmationMessage() const { return mMessage; }

protected:
    void DoMouseDown(const juce::MouseEvent& event) override;

private:
    MessagePopup* mPopup = nullptr; // not owned
    std::string mMessage;
};

} // namespace Velmora::JuceVelmoraLib
