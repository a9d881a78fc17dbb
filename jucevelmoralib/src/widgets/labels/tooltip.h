#pragma once

// Help for the component under the mouse: the floating bubble (Tooltip) or the message
// manager's notification, driven by the tooltip managers that listen to the recorded
// components. TextTooltipManager shows a component's "tooltip" text; ParamTooltipManager shows
// the name and value of the parameter bound to a widget (with the message manager only).

#include "basictools/clog.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/widgets/labels/messagemanager.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace Velmora::JuceVelmoraLib {

class Tooltip : public juce::BubbleComponent, public juce::Timer
{
public:
    static constexpr int kTimerMs = 77;
    static constexpr int kFadeMs = 150;
    static constexpr int kMaxWidth = 256;

    Tooltip();
    ~Tooltip() override;

    void Show(juce::Component* target, const std::string& text);
    void HideAfter(int milliseconds);
    void timerCallback() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void getContentSize(int& width, int& height) override;
    void paintContent(juce::Graphics& graphics, int width, int height) override;

    const std::string& GetText() const { return mText; }
    juce::uint32 GetHideTime() const { return mHideTime; }
    // The millisecond counter (tests drive their own).
    std::function<juce::uint32()> mClock = [] { return juce::Time::getMillisecondCounter(); };
    // Puts the bubble on the desktop when shown (tests paint it off-screen instead).
    bool mUseDesktop = true;

protected:
    // Fades the bubble out and hides it.
    virtual void FadeOut(int milliseconds);

private:
    juce::TextLayout mLayout;
    std::string mText;
    juce::uint32 mHideTime = 0;
};

// The "text_tooltip" shared component: holds the bubble that the UI builder's text tooltip
// manager shows in. Its own text also drives the bubble: a text shows it beside the component
// under the mouse; an empty text hides it after 50 ms.
class TooltipDisplay : public SmartComponent
{
public:
    explicit TooltipDisplay(const std::string& name) : SmartComponent(name) {}
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);
    void SetText(const std::string& text) override;
    Tooltip& GetBubble() { return mBubble; }

private:
    Tooltip mBubble;
};

template <class T>
class TooltipManager : public juce::Timer, public DirovirarizOV::ISmartComponentListener
{
public:
    static constexpr int kTimerMs = 50;

    explicit TooltipManager(juce::Component* display)
        : DirovirarizOV::ISmartComponentListener("Tooltip_Listener")
        , mDisplay(display)
    {
    }
    ~TooltipManager() override
    {
        stopTimer();
        for (auto& [component, value] : mRecorded)
            component->RemoveSmartComponentListener(this);
    }

    virtual void ShowTooltip(T* value) = 0;

    // False (logged) when the component was recorded already; the first record stays.
    bool RecordComponent(SmartComponent* component, T* value)
    {
        if (mRecorded.count(component) != 0)
        {
            VLOG("gui", kLogError, "Component already recorded in tooltip manager", component->GetName());
            return false;
        }
        component->AddSmartComponentListener(this);
        mRecorded.emplace(component, value);
        return true;
    }

    void Hide()
    {
        stopTimer();
        if (auto* manager = dynamic_cast<MessageManager*>(mDisplay))
            manager->GetNotification()->setVisible(false);
        else if (auto* bubble = dynamic_cast<Tooltip*>(mDisplay))
            bubble->HideAfter(50);
        mCurrent = nullptr;
    }

    void timerCallback() override
    {
        try
        {
            if (mCurrent != nullptr)
            {
                const auto it = mRecorded.find(mCurrent);
                if (it != mRecorded.end())
                {
                    if (mEnabled)
                        ShowTooltip(it->second);
                }
                else
                    VLOG("gui", kLogError, "Component " + mCurrent->GetName() + " not found in map, should never happened");
            }
        }
        catch (const std::exception& error)
        {
            VLOG("gui", kLogError, "Tooltip: ", error.what());
        }
        startTimer(kTimerMs);
    }

    void onSmartComponentDeleted(SmartComponent* component) override
    {
        Hide();
        mRecorded.erase(component);
    }

    bool IsRecorded(SmartComponent* component) const { return mRecorded.count(component) != 0; }
    std::size_t GetRecordedCount() const { return mRecorded.size(); }
    SmartComponent* GetCurrent() const { return mCurrent; }
    juce::Component* GetDisplay() const { return mDisplay; }
    void SetEnabled(bool enabled) { mEnabled = enabled; }
    bool IsEnabled() const { return mEnabled; }

protected:
    void MakeCurrentAndShow(SmartComponent* component)
    {
        mCurrent = component;
        timerCallback();
    }

    bool mEnabled = true;
    juce::Component* mDisplay; // not owned
    std::map<SmartComponent*, T*> mRecorded;
    SmartComponent* mCurrent = nullptr;
};

class TextTooltipManager : public TooltipManager<SmartComponent>
{
public:
    using TooltipManager<SmartComponent>::TooltipManager;

    void ShowTooltip(SmartComponent* component) override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDoubleClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent& event) override;
};

class ParamTooltipManager : public TooltipManager<IViewControlled>
{
public:
    using TooltipManager<IViewControlled>::TooltipManager;

    // Tells which recorded components are combo boxes (a click on one hides the help).
    std::function<bool(SmartComponent*)> mIsComboBox = [](SmartComponent*) { return false; };

    void ShowTooltip(IViewControlled* binding) override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDoubleClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseMove(SmartComponent* component, const juce::MouseEvent& event) override;

private:
    MessageManagerControlled* Following() const { return dynamic_cast<MessageManagerControlled*>(mDisplay); }
    void Follow(SmartComponent* component);
};

} // namespace Velmora::JuceVelmoraLib
