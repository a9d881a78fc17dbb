#pragma once

// Tabbed groups: non-drawing listeners that couple a row of toggle buttons with a set of pages,
// showing the page of the pressed button and hiding the others. The controlled group keeps
// the page in a discrete parameter; the sliding group slides the new page in over the old one.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/signals.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/tabbedgrouptoggle.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/widgets/containers/islideblur.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class TabbedGroup : public DirovirarizOV::ISmartComponentListener,
                    public DirovirarizOV::Signals,
                    public DirovirarizOV::Slots
{
public:
    struct Connection
    {
        SmartComponent* button = nullptr;
        SmartComponent* page = nullptr;
    };

    // "tabbed_group" and "sliding_tabbed_group" (the kind is the element name given, which a
    // legacy build may have changed from the node's own): the group with its attributes read.
    // The builder then connects the "controller" and "default" children.
    static std::unique_ptr<TabbedGroup> Create(const XmlNode* node, const std::string& elementName,
                                               const std::string& name, DirovirarizOV::UIBuilderContext& context);

    // True for a component that can be a tab: a button with a toggle state.
    static bool IsButton(SmartComponent* component);

    explicit TabbedGroup(const std::string& name);
    ~TabbedGroup() override;

    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(SmartComponent* component) override;

    virtual void CheckConnections() {}
    virtual void SetActiveTab(int index, bool byClick);
    virtual void OnButtonClicked(SmartComponent* component);
    virtual void SetSingleToggle(bool on);
    virtual void ReadAttributes(const XmlNode* node, DirovirarizOV::UIBuilderContext& context);

    void AddConnection(SmartComponent* button, SmartComponent* page, SmartComponent* offComponent);
    void HidePage(int index);
    void ShowAll();

    const std::string& GetGroupName() const { return mName; }
    const std::vector<Connection>& GetConnections() const { return mConnections; }
    SmartComponent* GetOffComponent() const { return mOffComponent; }
    int GetAllOffIdx() const { return mAllOffIdx; }
    bool IsSetActiveOnShow() const { return mSetActiveOnShow; }
    bool IsSelectOnMouseEntry() const { return mSelectOnMouseEntry; }
    void SetAllOffIdx(int index) { mAllOffIdx = index; }
    void SetSelectOnMouseEntry(bool on) { mSelectOnMouseEntry = on; }

protected:
    // The page change of a click: the plain switch (the controlled groups ignore indices in
    // their SetActiveTab); groups that add to the switch extend this.
    virtual void ActivateFromClick(int index) { TabbedGroup::SetActiveTab(index, true); }
    static void SetToggle(SmartComponent* button, bool on);
    static bool GetToggle(SmartComponent* button);
    void RegisterPageSlots(int index);
    void Subscribe(SmartComponent* component);

    std::string mName;
    DirovirarizOV::SignalInt mSignalSwitchVisible;
    DirovirarizOV::SignalInt mSignalSwitchVisibleByClick;
    DirovirarizOV::SignalVoid mSignalChangeFinished;
    DirovirarizOV::SignalInt mSignalChangeFinishedForComponent;
    std::vector<Connection> mConnections;
    SmartComponent* mOffComponent = nullptr;
    bool mSelectOnMouseEntry = false;
    int mAllOffIdx = -1;
    bool mSetActiveOnShow = true;
    std::vector<SmartComponent*> mSubscribed;
};

class TabbedGroupControlled : public TabbedGroup, public IViewControlled
{
public:
    TabbedGroupControlled(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId);

    void CheckConnections() override;
    void SetActiveTab(int index, bool byClick) override;
    void OnButtonClicked(SmartComponent* component) override;
    void ReadAttributes(const XmlNode* node, DirovirarizOV::UIBuilderContext& context) override;
    void InitAfterAllGUILoaded() override;
    void UpdateViewFromModel(std::uint32_t paramId) override;

    // The page index the parameter's value selects.
    int GetParameterIndex();
    // Writes a page index into the parameter inside a gesture.
    void WriteParameterIndex(int index);
    bool IsBuildFinished() const { return mBuildFinished; }
    void SetNoChangeAfterInit(bool on) { mNoChangeAfterInit = on; }

protected:
    bool FollowsParameter() const { return !(mBuildFinished && mNoChangeAfterInit); }

    bool mBuildFinished = false;
    bool mNoChangeAfterInit = false;
};

class SlidingTabbedGroupControlled : public TabbedGroupControlled, public juce::Timer
{
public:
    static constexpr int kFrameIntervalMs = 50;

    SlidingTabbedGroupControlled(const std::string& name, IParameterControllerGenerator* generator,
                                 std::uint32_t paramId);
    ~SlidingTabbedGroupControlled() override;

    void SetActiveTab(int index, bool byClick) override;
    void ReadAttributes(const XmlNode* node, DirovirarizOV::UIBuilderContext& context) override;
    void UpdateViewFromModel(std::uint32_t paramId) override;
    void timerCallback() override;

    void SetSlideTime(int timeMs);
    void SetEasing(int easing) { mEasing = easing; }
    void SetCircularOrder(bool on) { mCircularOrder = on; }
    void SetHorizontalSliding(bool on) { mHorizontalSliding = on; }
    int GetFrameCount() const { return mFrameCount; }
    int GetCurrentIndex() const { return mCurrentIndex; }
    int GetTargetIndex() const { return mTargetIndex; }
    bool IsBackward() const { return mBackward; }
    bool IsSliding() const { return isTimerRunning(); }

private:
    SmartComponent* PageAt(int index) const;
    // The motion blur of one slide step on a page that can blur, and its end.
    void BlurPage(SmartComponent* page, float progressStep);
    static void ClearBlur(SmartComponent* page);
    // A slide too short to animate: the new page replaces the old one at once.
    void SwitchWithoutSlide();

    int mSlideTimeMs = 0;
    int mFrameCount = 1;
    int mEasing = 0;
    int mCurrentIndex = 0;
    int mTargetIndex = 0;
    int mFrameCounter = 0;
    float mPreviousProgress = 0.0f;
    bool mBackward = true;
    bool mInitialised = false;
    bool mCircularOrder = false;
    bool mHorizontalSliding = false;
};

} // namespace Velmora::JuceVelmoraLib
