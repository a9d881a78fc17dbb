#pragma once

// Puts one child (the attached component) into a scrolling viewport and lets the user zoom it
// with mouse drags and zoom buttons, pan it by dragging and auto-scroll it while a child is
// dragged near the edge.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/widgets/containers/velmoraviewport.h"

#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

class ZoomableComponent : public SmartComponent,
                          public DirovirarizOV::ISmartComponentListener,
                          public juce::Timer,
                          public VelmoraViewport::IListener
{
public:
    struct Settings
    {
        std::string attachedName = "attached_comp";
        std::string controllerName;
        bool zooming = true;
        bool stretchWidth = false;
        bool buttonCombos = true;
        bool scrollOnDrag = true;
        bool useKeyboard = true;
        bool showVertical = true;
        bool showHorizontal = true;
        bool scrollWithoutBar = true;
        int scrollbarWidth = 0;
    };

    static constexpr int kAutoScrollMs = 20;
    static constexpr int kScrollingSignalMs = 500;

    // Horizontal zoom of bounds by a factor around an anchor x, never narrower than minWidth.
    static juce::Rectangle<int> ZoomHorizontally(juce::Rectangle<int> bounds, double factor, int anchor, int minWidth);
    // Vertical zoom by a factor, centred in a view of that height, never lower than it.
    static juce::Rectangle<int> ZoomVertically(juce::Rectangle<int> bounds, double factor, int viewHeight);

    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    ZoomableComponent(const std::string& name, const Settings& settings);
    ~ZoomableComponent() override;

    void UpdateAfterChildrenLoading() override;
    void resizedChildren() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void OnVisibleAreaChanged(const juce::Rectangle<int>& area) override;
    void timerCallback() override;

    // The attached component left the named children and sits inside the viewport: it hears
    // the context hooks, the scale and skin broadcasts and the OpenGL pass from here.
    void OpenGLContextCreated() override;
    void OpenGLContextClosing() override;
    void ScaleChanged() override;
    void ReloadImages() override;
    void RefreshFrozenSnapshot() override;
    bool HasOpenGLDescendant() override;
    // Clipped to this component: the attached component where the view has scrolled it to,
    // then the other visible children.
    void RenderOpenGLChildren(juce::Point<int> offset) override;

    void ChildDraggedY(int y);

    VelmoraViewport& GetViewport() { return *mViewport; }
    SmartComponent* GetAttached() const { return mAttached; }
    bool IsScrolling() const { return mScrolling; }
    bool IsZoomDragging() const { return mZoomDragging; }

private:
    void StretchWidth();

    std::unique_ptr<SmartComponent> mAttachedOwned; // taken from the named children
    std::unique_ptr<VelmoraViewport> mViewport;
    Settings mSettings;
    SmartComponent* mAttached = nullptr;
    SmartComponent* mController = nullptr;
    bool mZoomDragging = false;
    juce::Point<float> mMouseDownScreen;
    juce::Point<int> mLastMouse;
    int mDraggedChildY = 0;
    SmartComponent* mZoomIn = nullptr;
    SmartComponent* mZoomOut = nullptr;
    double mSmallestAspectRatio = -1.0;
    double mLastAspectRatio = -1.0;
    double mScrollbarRatio = -1.0;
    // This component's size at the last layout: the attached component, no longer one of the
    // laid-out children, is scaled with it (a change of GUI size, a resized parent).
    juce::Rectangle<int> mLastLayoutSize;
    bool mScrolling = false;
    DirovirarizOV::SignalInt mSignalIsScrolling;
};

} // namespace Velmora::JuceVelmoraLib
