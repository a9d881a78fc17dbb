#pragma once

// Components that change size: a corner handle that resizes its parent when dragged (within
// limits that keep the parent on the screen), and tabbed groups that resize a base component
// to hold the page shown.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/widgets/containers/tabbedgroup.h"

#include <functional>
#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

struct BoundsConstrainer
{
    static constexpr int kUnlimited = (1 << 30) - 1;

    int minimumWidth = 0;
    int maximumWidth = kUnlimited;
    int minimumHeight = 0;
    int maximumHeight = kUnlimited;
    double aspectRatio = 0.0; // 0: free

    // The size a drag to (width, height) gives, from a previous size.
    juce::Point<int> Constrain(int width, int height, int previousWidth, int previousHeight) const;
};

class ResizableCornerComponent : public SmartComponent, public DirovirarizOV::ISmartComponentListener
{
public:
    enum class Mode
    {
        free,
        uniform,
        vertical,
        horizontal
    };

    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    ResizableCornerComponent(const std::string& name, Mode mode, int minWidth, int minHeight, int maxHeight);
    ~ResizableCornerComponent() override;

    void UpdateAfterChildrenLoading() override;
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentResized(SmartComponent* component) override;
    void onSmartComponentDeleted(SmartComponent* component) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void Paint(juce::Graphics& graphics) override;

    void OnParentBoundsChanged();
    void BeginResize();
    // Resizes the parent for a mouse offset from where the drag began.
    void DragBy(juce::Point<float> offset);

    // The screen area the parent must stay in (tests replace it).
    void SetScreenAreaProvider(std::function<juce::Rectangle<int>()> provider) { mScreenArea = std::move(provider); }
    const BoundsConstrainer& GetConstrainer() const { return mConstrainer; }

private:
    SmartComponent* GetSmartParent() const;

    bool mUniform = false;
    bool mVertical = false;
    bool mHorizontal = false;
    int mMinWidth = 0;
    int mMinHeight = 0;
    int mMaxHeight = BoundsConstrainer::kUnlimited;
    juce::Rectangle<int> mStartBounds;
    BoundsConstrainer mConstrainer;
    SmartComponent* mWatchedParent = nullptr;
    std::function<juce::Rectangle<int>()> mScreenArea;
};

class ResizableTabbedGroupBase
{
public:
    // "resizable_tabbed_group": the group with its tabbed-group and resize attributes read.
    static std::unique_ptr<TabbedGroup> Create(const XmlNode* node, const std::string& name,
                                               DirovirarizOV::UIBuilderContext& context);

    virtual ~ResizableTabbedGroupBase() = default;
    virtual void SetBaseComponent(SmartComponent* component, int width, int height);
    void ReadResizeAttributes(const XmlNode* node, DirovirarizOV::UIBuilderContext& context);
    void ResizeForPage(SmartComponent* page);

    SmartComponent* GetBaseComponent() const { return mBase; }
    void SetResizeFlags(int flags) { mResizeFlags = flags; }

protected:
    virtual DirovirarizOV::ISmartComponentListener& AsListener() = 0;
    // The page on show, from the group's connections.
    static SmartComponent* ShownPage(const TabbedGroup& group);

    SmartComponent* mBase = nullptr;
    int mBaseWidth = 0;
    int mBaseHeight = 0;
    int mResizeFlags = 2;
    SmartComponent* mCurrentPage = nullptr;
};

class ResizableTabbedGroup : public TabbedGroup, public ResizableTabbedGroupBase
{
public:
    using TabbedGroup::TabbedGroup;

    void SetActiveTab(int index, bool byClick) override;
    void SetSingleToggle(bool on) override;
    void onSmartComponentResized(SmartComponent* component) override;
    void onSmartComponentDeleted(SmartComponent* component) override;

protected:
    DirovirarizOV::ISmartComponentListener& AsListener() override { return *this; }
    // A click resizes the base too.
    void ActivateFromClick(int index) override { ResizableTabbedGroup::SetActiveTab(index, true); }
};

class ResizableTabbedGroupControlled : public TabbedGroupControlled, public ResizableTabbedGroupBase
{
public:
    using TabbedGroupControlled::TabbedGroupControlled;

    void UpdateViewFromModel(std::uint32_t paramId) override;
    void onSmartComponentResized(SmartComponent* component) override;
    void onSmartComponentDeleted(SmartComponent* component) override;

protected:
    DirovirarizOV::ISmartComponentListener& AsListener() override { return *this; }
};

} // namespace Velmora::JuceVelmoraLib
