#pragma once

// The editor's shared message display: a message window centred over the parent and sized to
// its text, and a notification area whose rectangle and font grow with the parent's width.
// MessageManagerControlled follows the parameter under the mouse: it writes a code for it into
// one parameter and shows the text that comes back in another (a data parameter).

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

class ATopLevelComponent;

class MessageManager : public SmartComponent, public DirovirarizOV::ISmartComponentListener
{
public:
    explicit MessageManager(const std::string& name);
    ~MessageManager() override;

    // Factory of the shared component "messagemanager".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    // The text of the window and of the notification.
    void SetText(const std::string& text) override;
    void ShowMessageWindow(const std::string& text);
    virtual void ShowNotification(const std::string& text);
    void ShowNotificationScaled(const std::string& text);

    void UpdateAfterChildrenLoading() override;
    void parentHierarchyChanged() override;
    void Paint(juce::Graphics&) override {}
    bool GetSlotLazily(const std::string& name) override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;

    ATopLevelComponent* GetWindow() const { return mWindow.get(); }
    SmartComponent* GetNotification() const { return mNotification.get(); }
    SmartComponent* GetParentSmart() const { return mParent; }
    float GetFontRatio() const { return mFontRatio; }

protected:
    void OnParentChanged();
    // Shows the text in the notification (when the parent is known).
    void ShowText(const std::string& text);
    void ApplyNotificationFontHeight();
    // The font, made smaller when the notification's text would not fit its width.
    juce::Font FontToFit(juce::Font font) const;
    // "Name: value" too wide for the field at the font: the name loses its first words ("Upper
    // Filter Cutoff" becomes "Filter Cutoff", then "Cutoff") until the text fits, one is left or
    // the next word is a number that needs it ("Step 3").
    std::string ShortenedToFit(const std::string& text, const juce::Font& font) const;

    float mFontRatio = 0.0f;
    // The text last given to SetText, before it was shortened to fit.
    std::string mShownFrom;
    std::unique_ptr<ATopLevelComponent> mWindow;
    std::unique_ptr<SmartComponent> mNotification;
    SmartComponent* mParent = nullptr; // not owned
};

class MessageManagerControlled : public MessageManager, public IViewControlled, public juce::Timer
{
public:
    static constexpr int kFollowMs = 20;

    MessageManagerControlled(const std::string& name, IParameterControllerGenerator* generator,
                             const std::vector<std::uint32_t>& paramIds);
    ~MessageManagerControlled() override;

    void WatchParameter(IViewControlled* binding);
    void timerCallback() override;
    void UpdateViewFromModel(std::uint32_t paramId) override;
    void ShowNotification(const std::string& text) override;

    int GetWatchedCode() const { return mWatchedCode; }
    const std::string& GetValueText() const { return mValueText; }
    const std::string& GetNameText() const { return mNameText; }

private:
    std::string mNameText;
    std::string mValueText;
    int mWatchedCode = -1;
};

} // namespace Velmora::JuceVelmoraLib
