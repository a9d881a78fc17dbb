/*
 * Keeps a dragged point in view by shifting the ruler whenever the drag position gets too close to
 * either visible edge. Create resolves both components from XML, and the constructor then listens
 * to the dragged one. Drag events run a step at once and start a timer, which repeats the step
 * while the mouse rests near an edge. Each step first moves the point by the shift left from the
 * previous step, then computes and applies a new ruler shift.
 */
#include "jucevelmoralib/src/actions/mouseboundsscroll.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kLocation = "Velmora::JuceVelmoraLib::MouseBoundsScroll::Create";
std::string Value(const XmlAttribute* attribute) { return std::string(attribute->value(), attribute->value_size()); }

} // namespace

MouseBoundsScroll::MouseBoundsScroll(const std::string& name, IScrollRuler* ruler, SmartComponent* dragged)
    : ISmartComponentListener(name)
    , mRuler(ruler)
{
    if (dragged == nullptr)
        throw CException("Dragged Comp  is NULL ", kLocation, __LINE__);
    if (ruler == nullptr)
        throw CException("TimeRuler is NULL " + name, kLocation, __LINE__);
    mDraggedScroll = dynamic_cast<IMouseBoundsScrollComp*>(dragged);
    if (mDraggedScroll == nullptr)
        throw CException(dragged->GetName().empty()
                             ? std::string("Component dragged is not a IMouseDragAutoComp ")
                             : "Dragged Comp " + dragged->GetName() + " is not a IMouseDragAutoComp ",
                         kLocation, __LINE__);
    // Registration comes after every check because a throwing constructor never runs the
    // destructor, which would leave a dangling listener behind.
    mDragged = dragged;
    mDragged->AddSmartComponentListener(this);
}

MouseBoundsScroll::~MouseBoundsScroll()
{
    stopTimer();
    // The pointer is null once the component has reported its own deletion, so nothing is
    // unregistered from a dead object.
    if (mDragged != nullptr)
        mDragged->RemoveSmartComponentListener(this);
}

std::unique_ptr<MouseBoundsScroll> MouseBoundsScroll::Create(const XmlNode* node, const std::string& title,
                                                             UIBuilderContext& context)
{
    const XmlAttribute* draggedAttr = node->first_attribute("dragged-comp");
    XmlTools::RequireAttribute(draggedAttr, kLocation, __LINE__, "dragged-comp");
    const std::string draggedName = ResolveConstants(Value(draggedAttr), context.mStringConstants);
    const auto dragged = context.mComponents.find(draggedName);
    if (dragged == context.mComponents.end() || dragged->second == nullptr)
        throw CException("Dragged Comp " + draggedName + " not found for MouseBoundsScroll " + title, kLocation,
                         __LINE__);
    // The constructor repeats this test; here the message can use the name looked up in the XML.
    if (dynamic_cast<IMouseBoundsScrollComp*>(dragged->second) == nullptr)
        throw CException("Dragged Comp " + draggedName + " is not a IMouseDragAutoComp ", kLocation, __LINE__);
    const XmlAttribute* rulerAttr = node->first_attribute("time-ruler");
    XmlTools::RequireAttribute(rulerAttr, kLocation, __LINE__, "time-ruler");
    const std::string rulerName = ResolveConstants(Value(rulerAttr), context.mStringConstants);
    const auto ruler = context.mComponents.find(rulerName);
    if (ruler == context.mComponents.end() || ruler->second == nullptr)
        throw CException("TimeRuler " + rulerName + " not found for MouseBoundsScroll " + title, kLocation, __LINE__);
    auto* scrollRuler = dynamic_cast<IScrollRuler*>(ruler->second);
    if (scrollRuler == nullptr)
        throw CException("TimerRuler " + Value(rulerAttr) + " is not a TimeRuler ", kLocation, __LINE__);
    return std::make_unique<MouseBoundsScroll>(title, scrollRuler, dragged->second);
}

// The ruler position runs from min(V - W, 0) to 0. With x = -100, V = 500, W = 1200, margin 5 and
// drag position 650, the position is 550, past 495, so the shift is -55. At x = -690 and drag
// position 1200 the wanted -15 is cut to -10, because the ruler stops at -700.
int MouseBoundsScroll::ClampScrollOffset(const IScrollRuler& ruler, int dragPosition, int margin)
{
    const int x = ruler.GetRulerX();
    const int visible = ruler.GetVisibleWidth();
    const int width = ruler.GetRulerWidth();
    const int position = dragPosition + x;
    int shift = 0;
    if (position < margin)
        shift = margin - position;
    else if (position > visible - margin)
        shift = (visible - margin) - position;
    // The cap at 0 keeps the clamp bounds ordered when the ruler is narrower than the visible
    // width.
    const int lowest = std::min(visible - width, 0);
    return std::clamp(x + shift, lowest, 0) - x;
}

// Half the dragged point's width, rounded down, or 0 when there is no such point.
int MouseBoundsScroll::Margin()
{
    if (mDraggedScroll == nullptr)
        return 0;
    const IScrollPoint* point = mDraggedScroll->GetPoint(mDraggedScroll->GetDraggedPointIndex());
    return point != nullptr ? point->GetPointWidth() / 2 : 0;
}

void MouseBoundsScroll::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent&)
{
    if (mDragged == nullptr || component != mDragged)
        return;
    // A drag event arriving while a step is running must not start a nested one.
    if (!mInStep)
        timerCallback();
    if (!isTimerRunning())
    {
        mPendingShift = ClampScrollOffset(*mRuler, mDraggedScroll->GetDragPosition(), Margin());
        // The interval is in milliseconds, so about 30 steps a second.
        startTimer(33);
    }
}

void MouseBoundsScroll::onSmartComponentMouseUp(SmartComponent*, const juce::MouseEvent&) { stopTimer(); }

void MouseBoundsScroll::onSmartComponentDeleted(SmartComponent* component)
{
    if (component != mDragged)
        return;
    stopTimer();
    // Both pointers refer to the same object and must be cleared together.
    mDragged = nullptr;
    mDraggedScroll = nullptr;
}

void MouseBoundsScroll::timerCallback()
{
    try
    {
        Step();
        return;
    }
    catch (const std::exception& error)
    {
        VLOG_LOC("gui", kLogError, "scroll step failed: ", error.what());
    }
    catch (...)
    {
        VLOG_LOC("gui", kLogError, "scroll step failed");
    }
    // Scrolling stops until the next drag.
    stopTimer();
    mPendingShift = 0;
    // An exception skips the reset at the end of Step; left set, the flag would keep later drags
    // from stepping.
    mInStep = false;
}

void MouseBoundsScroll::Step()
{
    if (mDraggedScroll == nullptr)
        return;
    mInStep = true;
    if (mPendingShift != 0)
        if (IScrollPoint* point = mDraggedScroll->GetPoint(mDraggedScroll->GetDraggedPointIndex()))
        {
            // The point moves opposite to the ruler: after a shift of -55 its x grows by 55, so it
            // stays at the same place on screen.
            point->SetPointX(point->GetPointX() - mPendingShift);
            point->NotifyPointMoved();
        }
    mPendingShift = ClampScrollOffset(*mRuler, mDraggedScroll->GetDragPosition(), Margin());
    if (mPendingShift != 0)
    {
        const int lowest = std::min(mRuler->GetVisibleWidth() - mRuler->GetRulerWidth(), 0);
        mRuler->SetRulerX(std::clamp(mRuler->GetRulerX() + mPendingShift, lowest, 0));
        mRuler->AddScrollOffset(mPendingShift);
    }
    mInStep = false;
}

} // namespace Velmora::JuceVelmoraLib
