/*
 * Shows one attached child inside a viewport and lets the user zoom and pan it.
 * UpdateAfterChildrenLoading must run before there is anything to zoom: it takes the child out of
 * the normal children and hands it to the viewport. Zooming then means giving that child new
 * bounds, from drags, zoom buttons, a double-click or a resize. Since the child has left the child
 * list, context, image and rendering calls are passed to it by hand. One timer serves both the
 * scrolling signal and scrolling after a dragged child.
 */
#include "jucevelmoralib/src/widgets/containers/zoomablecomponent.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/glclipstack.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>
#include <cmath>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kLocation = "Velmora::JuceVelmoraLib::ZoomableComponent::UpdateAfterChildrenLoading";

bool Flag(const XmlNode* node, const char* name, bool fallback, const UIBuilderContext& context)
{
    const OptionalNumber number = GetOptionalNumberAttribute(name, node, nullptr, context.mNumberConstants);
    return number.mPresent ? number.mValue != 0.0 : fallback;
}

} // namespace

// Keeps the content under the anchor in place by moving the left edge away from it in proportion.
// With x = -100, anchor 100 and factor 1.5, x becomes -200; the point 200 into the content is now
// 300 into it, still at 100. The width does not fall below minWidth.
juce::Rectangle<int> ZoomableComponent::ZoomHorizontally(juce::Rectangle<int> bounds, double factor, int anchor,
                                                         int minWidth)
{
    const int x = bounds.getX();
    const int newX = static_cast<int>(x - (anchor - x) * (factor - 1.0));
    const int newWidth = std::max(static_cast<int>(bounds.getWidth() * factor), minWidth);
    return {newX, bounds.getY(), newWidth, bounds.getHeight()};
}

// The result is centred whatever the old y was, and is at least as high as the view, so y is 0 or
// negative: height 400 times 1.5 in a view of 300 gives 600 at y = -150.
juce::Rectangle<int> ZoomableComponent::ZoomVertically(juce::Rectangle<int> bounds, double factor, int viewHeight)
{
    const int newHeight = std::max(static_cast<int>(bounds.getHeight() * factor), viewHeight);
    return {bounds.getX(), (viewHeight - newHeight) / 2, bounds.getWidth(), newHeight};
}

std::unique_ptr<SmartComponent> ZoomableComponent::Create(const XmlNode* node, const std::string& name,
                                                          UIBuilderContext& context)
{
    Settings settings;
    const XmlAttribute* attached = node->first_attribute("attached_comp");
    XmlTools::RequireAttribute(attached, __FILE__, __LINE__, "attached_comp", std::string(node->name(), node->name_size()));
    settings.attachedName =
        ResolveConstants(std::string(attached->value(), attached->value_size()), context.mStringConstants);
    if (const XmlAttribute* controller = node->first_attribute("controller_comp"))
        settings.controllerName =
            ResolveConstants(std::string(controller->value(), controller->value_size()), context.mStringConstants);
    settings.zooming = Flag(node, "zooming", true, context);
    settings.stretchWidth = Flag(node, "stretch-width", false, context);
    settings.buttonCombos = Flag(node, "button-combos", true, context);
    settings.scrollOnDrag = Flag(node, "scroll-x-on-drag", true, context);
    settings.useKeyboard = Flag(node, "use-keyboard", true, context);
    settings.scrollWithoutBar = Flag(node, "scroll-without-bar", true, context);
    // Naming one direction hides the other bar. Any other value is read as a number that switches
    // both bars together.
    if (const XmlAttribute* show = node->first_attribute("show-scrollbar"))
    {
        const std::string value(show->value(), show->value_size());
        if (value == "vertical")
            settings.showHorizontal = false;
        else if (value == "horizontal")
            settings.showVertical = false;
        else
            settings.showVertical = settings.showHorizontal = Flag(node, "show-scrollbar", true, context);
    }
    const OptionalNumber width = GetOptionalNumberAttribute("scrollbar-width", node, nullptr, context.mNumberConstants);
    // 0 means not given; the constructor then keeps the viewport's own thickness.
    settings.scrollbarWidth = width.mPresent ? static_cast<int>(width.mValue) : 0;
    return std::make_unique<ZoomableComponent>(name, settings);
}

ZoomableComponent::ZoomableComponent(const std::string& name, const Settings& settings)
    : SmartComponent(name)
    , DirovirarizOV::ISmartComponentListener(name + "_Listener")
    , mViewport(std::make_unique<VelmoraViewport>())
    , mSettings(settings)
{
    mViewport->AddListener(this);
    // The last two arguments allow scrolling while a bar is hidden, first vertical, then
    // horizontal. The horizontal one also needs scroll-x-on-drag.
    mViewport->setScrollBarsShown(settings.showVertical, settings.showHorizontal,
                                  settings.scrollWithoutBar, settings.scrollWithoutBar && settings.scrollOnDrag);
    if (settings.scrollbarWidth > 0)
        mViewport->setScrollBarThickness(settings.scrollbarWidth);
    mViewport->setWantsKeyboardFocus(settings.useKeyboard);
    RegisterSignalInt("IsScrolling", &mSignalIsScrolling);
    RegisterSlotInt("ChildDraggedY", [this](int y) { ChildDraggedY(y); });
}

ZoomableComponent::~ZoomableComponent()
{
    stopTimer();
    if (mController != nullptr)
        mController->removeMouseListener(this);
    // Stops listening first, because detaching the content can change the visible area and would
    // call back into an object being destroyed. The content is detached so that the viewport holds
    // no pointer to it while the members go.
    mViewport->RemoveListener(this);
    mViewport->setViewedComponent(nullptr, false);
}

void ZoomableComponent::UpdateAfterChildrenLoading()
{
    SmartComponent* attached = FindSmartChild(mSettings.attachedName, false);
    if (attached == nullptr)
        throw CException("ZoomableComponent " + SmartComponent::GetName() + " : undefined attached_comp " +
                             mSettings.attachedName,
                         kLocation, __LINE__);
    // Taken before the child is removed, so the viewport can go in at the same place in the
    // z-order.
    const int index = getIndexOfChildComponent(attached);
    // This component's size in the units of the attached component's bounds, from the ratios
    // taken when it was added: the first layout scales it from there.
    mLastLayoutSize = getLocalBounds();
    for (const ChildEntry& entry : GetSmartChildren())
        if (entry.mChild.get() == attached && entry.mRatioW > 0.0 && entry.mRatioH > 0.0)
            mLastLayoutSize = {juce::roundToInt(attached->getWidth() / entry.mRatioW),
                               juce::roundToInt(attached->getHeight() / entry.mRatioH)};
    // Ownership moves to this member, which keeps the raw pointer valid. The viewport is later
    // given the component with false, so it does not delete it.
    mAttachedOwned = RemoveSmartChild(mSettings.attachedName);
    removeChildComponent(attached);
    mAttached = attached;
    if (!mSettings.controllerName.empty())
    {
        mController = attached->FindSmartChild(mSettings.controllerName, true);
        if (mController == nullptr)
            throw CException("ZoomableComponent " + SmartComponent::GetName() + " : undefined controller_comp " +
                                 mSettings.controllerName,
                             kLocation, __LINE__);
    }
    else
        mController = attached;
    // With true, events from nested children arrive as well, so the mouse handlers can see an
    // eventComponent other than this one. The destructor undoes the registration.
    mController->addMouseListener(this, true);
    mViewport->setViewedComponent(attached, false);
    mViewport->setBounds(getLocalBounds());
    addChildComponent(*mViewport, index);
    mViewport->setVisible(true);
    // Both zoom buttons are optional; a missing one leaves its pointer null. They are brought to
    // the front so that the viewport does not cover them.
    for (auto [name, slot] : {std::pair<const char*, SmartComponent**>{"h_zoom_in", &mZoomIn}, {"h_zoom_out", &mZoomOut}})
    {
        SmartComponent* button = FindSmartChild(name, false);
        if (button == nullptr)
            continue;
        *slot = button;
        button->setWantsKeyboardFocus(false);
        button->toFront(false);
        button->AddSmartComponentListener(this);
    }
}

void ZoomableComponent::resizedChildren()
{
    SmartComponent::resizedChildren();
    const juce::Rectangle<int> size = getLocalBounds();
    // An empty size is skipped and not remembered, so a layout at zero size does not lose the
    // proportions. From 800 to 1200 wide, content at x = -100 with width 1600 goes to -150 and
    // 2400.
    if (mAttached != nullptr && !mSettings.stretchWidth && !mLastLayoutSize.isEmpty() && !size.isEmpty()
        && size != mLastLayoutSize)
    {
        // Keeps the attached component's proportions to this one (and so its zoom); a stretched
        // one is fitted to the width below.
        const double fx = static_cast<double>(size.getWidth()) / mLastLayoutSize.getWidth();
        const double fy = static_cast<double>(size.getHeight()) / mLastLayoutSize.getHeight();
        const juce::Rectangle<int> a = mAttached->getBounds();
        mAttached->setBounds(juce::roundToInt(a.getX() * fx), juce::roundToInt(a.getY() * fy),
                             juce::roundToInt(a.getWidth() * fx), juce::roundToInt(a.getHeight() * fy));
    }
    if (mAttached != nullptr && !size.isEmpty())
        mLastLayoutSize = size;
    mViewport->setBounds(getLocalBounds());
    // A negative ratio means not measured yet; the first layout with a width sets it. A bar of 8
    // at width 800 gives 0.01, so at width 1200 it becomes 12, provided a scrollbar width was
    // configured.
    if (mScrollbarRatio < 0.0 && getWidth() > 0)
        mScrollbarRatio = static_cast<double>(mViewport->getScrollBarThickness()) / getWidth();
    if (mSettings.scrollbarWidth > 0 && mScrollbarRatio > 0.0)
        mViewport->setScrollBarThickness(static_cast<int>(getWidth() * mScrollbarRatio + 0.5));
    if (mSettings.stretchWidth)
        StretchWidth();
}

void ZoomableComponent::StretchWidth()
{
    if (mAttached == nullptr || mAttached->getHeight() <= 0)
        return;
    const double c = static_cast<double>(mAttached->getWidth()) / mAttached->getHeight();
    // -1 marks that no ratio has been seen. Keeping the smallest width to height ratio means
    // keeping the tallest shape: a usable width of 600 at ratio 1.5 gives a height of 400.
    if (mSmallestAspectRatio == -1.0 || mSmallestAspectRatio > c)
        mSmallestAspectRatio = c;
    if (mSmallestAspectRatio <= 0.0)
        return;
    int usable = getWidth();
    if (mSettings.showVertical && mSettings.showHorizontal)
        usable -= mViewport->getScrollBarThickness();
    int height = static_cast<int>(usable / mSmallestAspectRatio);
    // A difference of up to 2 pixels is taken as rounding, so that it does not make the content
    // scroll.
    if (std::abs(height - getHeight()) <= 2)
        height = getHeight();
    mAttached->setSize(usable, height);
    mLastAspectRatio = static_cast<double>(usable) / std::max(height, 1);
}

void ZoomableComponent::mouseDown(const juce::MouseEvent& raw)
{
    // Events heard from the controller also come through here; only this component's own go to the
    // base class.
    if (raw.eventComponent == this)
        SmartComponent::mouseDown(raw);
    Guarded("ZoomableComponent::mouseDown", [&] {
        const juce::MouseEvent event = raw.getEventRelativeTo(this);
        juce::Point<float> screen = event.source.getScreenPosition();
        const float scale = juce::Desktop::getInstance().getGlobalScaleFactor();
        if (scale != 1.0f)
            screen /= scale;
        mMouseDownScreen = screen;
        mLastMouse = event.getPosition();
        // With button-combos a zoom needs Ctrl; without them any press starts one. Unbounded
        // movement lets the drag go on past the screen edge.
        if (mSettings.zooming && (!mSettings.buttonCombos || event.mods.isCtrlDown()))
        {
            mZoomDragging = true;
            if (event.source.canDoUnboundedMovement())
                event.source.enableUnboundedMouseMovement(true);
        }
    });
}

void ZoomableComponent::mouseDrag(const juce::MouseEvent& raw)
{
    if (raw.eventComponent == this)
        SmartComponent::mouseDrag(raw);
    Guarded("ZoomableComponent::mouseDrag", [&] {
        if (mAttached == nullptr)
            return;
        const juce::MouseEvent event = raw.getEventRelativeTo(this);
        const juce::Point<int> at = event.getPosition();
        if (mZoomDragging)
        {
            const int dy = at.y - mLastMouse.y;
            if (mSettings.buttonCombos && event.mods.isShiftDown())
            {
                // Dividing by the content's own height makes it grow by about dy pixels.
                const double height = std::max(mAttached->getHeight(), 1);
                mAttached->setBounds(ZoomVertically(mAttached->getBounds(), dy / height + 1.0, getHeight()));
            }
            else if (getHeight() > 0)
            {
                // Dragging down enlarges: 20 pixels in a view 400 high give 1.05. The factor
                // covers one event only, as mLastMouse advances each time.
                const double factor = static_cast<double>(dy) / getHeight() + 1.0;
                const int anchor = juce::roundToInt(raw.mouseDownPosition.x);
                mAttached->setBounds(ZoomHorizontally(mAttached->getBounds(), factor, anchor, getWidth()));
            }
        }
        // With button-combos a drag either zooms or pans; without them it does both. The view
        // moves against the pointer, so the content follows it.
        if (mSettings.scrollOnDrag && !event.mods.isShiftDown() && (!mSettings.buttonCombos || !mZoomDragging))
        {
            const juce::Point<int> view = mViewport->getViewPosition();
            mViewport->setViewPosition(view.x + mLastMouse.x - at.x, view.y);
        }
        mLastMouse = at;
    });
}

void ZoomableComponent::mouseUp(const juce::MouseEvent& raw)
{
    if (raw.eventComponent == this)
        SmartComponent::mouseUp(raw);
    Guarded("ZoomableComponent::mouseUp", [&] {
        if (!mZoomDragging)
            return;
        mZoomDragging = false;
        juce::MouseInputSource source = raw.source;
        // Puts the pointer back where the press began, since an unbounded drag can leave it far
        // away.
        if (source.isUnboundedMouseMovementEnabled())
        {
            source.enableUnboundedMouseMovement(false);
            source.setScreenPosition(mMouseDownScreen);
        }
    });
}

void ZoomableComponent::mouseDoubleClick(const juce::MouseEvent& raw)
{
    if (raw.eventComponent == this)
        SmartComponent::mouseDoubleClick(raw);
    if (mSettings.zooming && raw.mods.isCtrlDown() && mAttached != nullptr)
        mAttached->setBounds(0, 0, getWidth(), getHeight());
}

void ZoomableComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    // The null test matters because an absent zoom button is null too and would match a null
    // component.
    if (mAttached == nullptr || component == nullptr || (component != mZoomIn && component != mZoomOut))
        return;
    // The two steps are not exact inverses: 1000 goes to 1100 and back to 990.
    const double factor = component == mZoomIn ? 1.1 : 0.9;
    const int anchor = juce::roundToInt(event.mouseDownPosition.x);
    mAttached->setBounds(ZoomHorizontally(mAttached->getBounds(), factor, anchor, getWidth()));
}

void ZoomableComponent::OnVisibleAreaChanged(const juce::Rectangle<int>& area)
{
    // A visible area as large as this component is not reported as scrolling. Otherwise each
    // change restarts the timer, so the closing 0 is sent only after a pause in the scrolling.
    if (area.getWidth() == getWidth() && area.getHeight() == getHeight())
        return;
    startTimer(kScrollingSignalMs);
    mSignalIsScrolling(1);
    mScrolling = true;
}

// The attached component is no longer among the children that the base class reaches, so this and
// the following overrides forward the call to it.
void ZoomableComponent::OpenGLContextCreated()
{
    SmartComponent::OpenGLContextCreated();
    if (mAttached != nullptr)
        mAttached->OpenGLContextCreated();
}

void ZoomableComponent::OpenGLContextClosing()
{
    SmartComponent::OpenGLContextClosing();
    if (mAttached != nullptr)
        mAttached->OpenGLContextClosing();
}

void ZoomableComponent::ScaleChanged()
{
    SmartComponent::ScaleChanged();
    if (mAttached != nullptr)
        mAttached->ScaleChanged();
}

void ZoomableComponent::ReloadImages()
{
    SmartComponent::ReloadImages();
    if (mAttached != nullptr)
        mAttached->ReloadImages();
}

void ZoomableComponent::RefreshFrozenSnapshot()
{
    SmartComponent::RefreshFrozenSnapshot();
    if (mAttached != nullptr && mAttached->isVisible() && !IsFrozen())
        mAttached->RefreshFrozenSnapshot();
}

bool ZoomableComponent::HasOpenGLDescendant()
{
    if (SmartComponent::HasOpenGLDescendant())
        return true;
    return mAttached != nullptr && mAttached->isVisible() && mAttached->HasOpenGLDescendant();
}

void ZoomableComponent::RenderOpenGLChildren(juce::Point<int> offset)
{
    UpdateAncestorFrozen();
    if (mFrozen || mAncestorFrozen || mRootView == nullptr)
        return;
    if (IsOpenGLRendered())
        RenderOpenGL();
    const SmartComponent* root = mRootView->mRootComponent;
    // One child at its offset, with its area pushed as viewport and clip; nothing of a child
    // that the clip leaves empty.
    const auto renderChild = [&](SmartComponent& child, juce::Point<int> position) {
        const juce::Point<int> at = offset + position;
        if (root == nullptr)
        {
            child.RenderOpenGLChildren(at);
            return;
        }
        // OpenGL counts y from the bottom, so the rectangle is flipped: in a root 600 high, a
        // child 100 high at y = 50 starts at 450. Each Push needs its Pop, even when the child is
        // skipped.
        mRootView->Push({at.x, root->getHeight() - child.getHeight() - at.y, child.getWidth(), child.getHeight()});
        const juce::Rectangle<int> top = mRootView->mClips.back();
        if (top.getWidth() >= 1 && top.getHeight() >= 1)
            child.RenderOpenGLChildren(at);
        mRootView->Pop();
    };
    if (root != nullptr)
        mRootView->Push({offset.x, root->getHeight() - getHeight() - offset.y, getWidth(), getHeight()});
    // Drawn first, so the zoom buttons end up on top. Its parent is inside the viewport, hence the
    // conversion to local coordinates.
    if (mAttached != nullptr && mAttached->isVisible())
        renderChild(*mAttached, getLocalPoint(mAttached, juce::Point<int>()));
    for (int i = 0; i < getNumChildComponents(); ++i)
    {
        // The viewport is a child here but no SmartComponent, so the cast passes over it and the
        // attached component is not drawn twice.
        auto* child = dynamic_cast<SmartComponent*>(getChildComponent(i));
        if (child != nullptr && child->isVisible())
            renderChild(*child, child->getPosition());
    }
    if (root != nullptr)
        mRootView->Pop();
}

void ZoomableComponent::ChildDraggedY(int y)
{
    stopTimer();
    mDraggedChildY = y;
    startTimer(kAutoScrollMs);
}

void ZoomableComponent::timerCallback()
{
    Guarded("ZoomableComponent::timerCallback", [this] {
        // A pending scrolling signal takes precedence: this tick reports the end and does no
        // auto-scroll.
        if (mScrolling)
        {
            mSignalIsScrolling(0);
            mScrolling = false;
            stopTimer();
            return;
        }
        const juce::Point<int> before = mViewport->getViewPosition();
        // The dragged y is relative to the content, so the view position is subtracted; half the
        // width keeps the point away from the side edges. The borders are 10 pixels and a step is
        // at most 100.
        mViewport->autoScroll(getWidth() / 2, mDraggedChildY - before.y, 10, 100);
        const juce::Point<int> after = mViewport->getViewPosition();
        if (after == before)
        {
            stopTimer();
            return;
        }
        // Keeps the point fixed in the view while the content moves: with y 500 and the view at
        // 200 it is at 300, and after scrolling to 210 it is 510, still at 300.
        mDraggedChildY += after.y - before.y;
    });
}

} // namespace Velmora::JuceVelmoraLib
