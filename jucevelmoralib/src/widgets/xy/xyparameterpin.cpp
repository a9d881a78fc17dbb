/*
 * Keeps a component's position and two parameter values in step, in both directions. Updates from
 * the model, resizes and drags all end in UpdatePosition, which reads both values afresh and
 * either places the pin at once or starts a glide that GlideTick carries on. A drag first writes
 * the parameters and then places the pin from what they hold. Gliding needs SetGlideTime, which
 * creates the timer.
 */
#include "jucevelmoralib/src/widgets/xy/xyparameterpin.h"

#include "basictools/cexception.h"
#include "basictools/math/clamp01.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>
#include <cmath>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

XYParameterPin::XYParameterPin(const std::string& name, IParameterControllerGenerator* generator,
                               const std::vector<std::uint32_t>& paramIds)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , mIds(paramIds)
{
    // The first two ids are read by index everywhere else, so fewer cannot be accepted; further
    // ids are not used for the position.
    if (mIds.size() < 2)
        throw CException("xyparameterpin " + name + " needs an X and a Y parameter",
                         "Velmora::JuceVelmoraLib::XYParameterPin::XYParameterPin", __LINE__);
}

XYParameterPin::~XYParameterPin()
{
    if (mGlideTimer != nullptr)
        mGlideTimer->Stop();
}

std::unique_ptr<SmartComponent> XYParameterPin::Create(const XmlNode* node, const std::string& name,
                                                       UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    std::vector<std::uint32_t> ids = parameters.ids;
    // A lone "param" arrives as a single id, which the constructor then refuses with its own
    // message.
    if (ids.empty())
        ids.push_back(static_cast<std::uint32_t>(parameters.id));
    auto pin = std::make_unique<XYParameterPin>(name, context.mParamControllerGenerator, ids);
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    if (const XmlAttribute* time = GetNodeAttribute("time-ms", node, style))
        pin->SetGlideTime(StoiOrThrow(std::string(time->value(), time->value_size()),
                                      "Velmora::JuceVelmoraLib::XYParameterPin::Create"));
    return pin;
}

void XYParameterPin::SetGlideTime(int milliseconds)
{
    mGlideMs = milliseconds;
    // The timer is made once; a later call only changes the duration. Zero or less makes changes
    // immediate again.
    if (mGlideTimer == nullptr)
    {
        mGlideTimer = MakeAnimTimer();
        mGlideTimer->SetCallback([this] { GlideTick(); });
    }
}

SmartComponent* XYParameterPin::Parent()
{
    // Looked up until a SmartComponent parent is found, then kept.
    if (mParent == nullptr)
        mParent = dynamic_cast<SmartComponent*>(getParentComponent());
    return mParent;
}

juce::Point<int> XYParameterPin::TargetPosition(float x, float y) const
{
    const juce::Component* parent = getParentComponent();
    if (parent == nullptr)
        return getPosition();
    // The values span the parent less the pin, so the pin stays inside. A 10 x 10 pin in a 110 x
    // 60 parent at (0.25, 0.5) lands at x = 25 and y = 60 - 25 - 10 = 25.
    const int roomX = parent->getWidth() - getWidth();
    const int roomY = parent->getHeight() - getHeight();
    return {static_cast<int>(static_cast<float>(roomX) * x),
            parent->getHeight() - static_cast<int>(static_cast<float>(roomY) * y) - getHeight()};
}

void XYParameterPin::UpdatePosition(bool glide)
{
    Parent();
    mX = Clamp01(GetParamController(mIds[0])->GetValue());
    mY = Clamp01(GetParamController(mIds[1])->GetValue());
    // Returning before mPositioned is set keeps the first real placement immediate.
    if (mParent == nullptr)
        return;
    const juce::Point<int> target = TargetPosition(mX, mY);
    if (!glide || mGlideMs <= 0 || !mPositioned)
    {
        // A glide still running would pull the pin away from the new place at its next tick.
        if (mGlideTimer != nullptr)
            mGlideTimer->Stop();
        setTopLeftPosition(target);
    }
    else
    {
        // A change during a glide starts anew from where the pin is now, with the full time ahead.
        mGlideStart = getPosition();
        mGlideTarget = target;
        mGlideStartNs = AnimNowNs();
        if (mGlideTimer != nullptr)
            mGlideTimer->Start(kGlideTickMs);
    }
    mPositioned = true;
}

void XYParameterPin::GlideTick()
{
    // Progress comes from the clock and not from counting ticks, so a late tick catches up instead
    // of lengthening the glide.
    const std::int64_t elapsedMs = (AnimNowNs() - mGlideStartNs) / 1000000;
    const double t = mGlideMs > 0 ? static_cast<double>(elapsedMs) / mGlideMs : 1.0;
    if (t >= 1.0)
    {
        // Lands on the exact target, free of the truncation in the steps below.
        setTopLeftPosition(mGlideTarget);
        mGlideTimer->Stop();
        return;
    }
    setTopLeftPosition(static_cast<int>(mGlideStart.x * (1.0 - t) + mGlideTarget.x * t),
                       static_cast<int>(mGlideStart.y * (1.0 - t) + mGlideTarget.y * t));
}

void XYParameterPin::mouseDown(const juce::MouseEvent& event)
{
    mDragStart = getPosition();
    SmartComponent::mouseDown(event);
}

void XYParameterPin::mouseDrag(const juce::MouseEvent& event)
{
    Guarded("mouseDrag", [&] {
        // The offset is the whole movement since the press and is added to mDragStart, so rounding
        // does not add up over many drag events.
        const int dx = juce::roundToInt(event.position.x - event.mouseDownPosition.x);
        const int dy = juce::roundToInt(event.position.y - event.mouseDownPosition.y);
        float x = mX;
        float y = mY;
        if (const juce::Component* parent = Parent())
        {
            // An axis with no room (a pin as large as its parent) keeps its value.
            const int roomX = parent->getWidth() - getWidth();
            const int roomY = parent->getHeight() - getHeight();
            if (roomX > 0)
                x = Clamp01(static_cast<float>(mDragStart.x + dx) / static_cast<float>(roomX));
            if (roomY > 0)
                y = 1.0f - Clamp01(static_cast<float>(mDragStart.y + dy) / static_cast<float>(roomY));
        }
        SetValueOfParam(mIds[0], x, false);
        SetValueOfParam(mIds[1], y, false);
        // Places the pin without gliding and stops a glide the two writes may have started, so it
        // follows the mouse directly.
        UpdatePosition(false);
    });
    SmartComponent::mouseDrag(event);
}

void XYParameterPin::parentSizeChanged()
{
    Guarded("parentSizeChanged", [&] { UpdatePosition(false); });
}

void XYParameterPin::resizedChildren()
{
    SmartComponent::resizedChildren();
    // The pin's own size is part of the room, so the same values can mean another position.
    UpdatePosition(false);
}

void XYParameterPin::UpdateViewFromModel(std::uint32_t /*paramId*/)
{
    // The id is not needed, as both values are read again.
    UpdatePosition(true);
}

} // namespace Velmora::JuceVelmoraLib
