/*
 * Carries a press on one child over to the siblings the pointer crosses before release. Create
 * resolves the parent and the children by name, and AddChild subscribes to each child, so the
 * components must already exist in the context. The click callback records the pressed value, the
 * drag callback finds the component under the pointer and applies the value or a synthetic press
 * to it, and the release callback closes the gestures and clears the stroke. Parent and children
 * are plain pointers that are not owned; the deletion callback makes the selector let go of them.
 */
#include "jucevelmoralib/src/widgets/selectors/clickanddragselector.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/dirovirarizov/xmlpreprocess.h"
#include "jucevelmoralib/src/widgets/sliders/slider.h"

#include <algorithm>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {
const char* const kClassName = "Velmora::JuceVelmoraLib::ClickAndDragSelector";
}

std::unique_ptr<ClickAndDragSelector> ClickAndDragSelector::Create(const XmlNode* node, const std::string& name,
                                                                   UIBuilderContext& context)
{
    const XmlAttribute* parentAttribute = node->first_attribute("parent-name");
    XmlTools::RequireAttribute(parentAttribute, __FILE__, __LINE__, "parent-name");
    const std::string written(parentAttribute->value(), parentAttribute->value_size());
    const std::string parentName = ResolveConstants(written, context.mStringConstants);
    const auto found = context.mComponents.find(parentName);
    // A name registered with a null component is treated like an unknown one.
    if (found == context.mComponents.end() || found->second == nullptr)
        throw CException("Parentcomponent " + written + " not found for ClickAndDragSelector " + name,
                         std::string(kClassName) + "::Create", 207);
    auto selector = std::make_unique<ClickAndDragSelector>(name, found->second);

    for (const AliasMapEntry& entry : ReplaceNodeGetListOfAliasMap(node, context))
    {
        // A fresh copy for each entry keeps its aliases from leaking into the next one. An alias
        // replaces a constant of the same name.
        StringConstants constants = context.mStringConstants;
        for (const auto& [alias, value] : entry.aliases)
            constants[alias] = value;
        for (const XmlNode* child = entry.node->first_node("children"); child != nullptr;
             child = child->next_sibling("children"))
        {
            const XmlAttribute* component = child->first_attribute("component");
            if (component == nullptr)
                throw CException("Attribute (component) required not defined", "clickanddragselector", 224);
            const std::string childName =
                ResolveConstants(std::string(component->value(), component->value_size()), constants);
            // The search starts at the selector's parent, so a component elsewhere in the
            // interface is rejected even if its name exists.
            SmartComponent* target = selector->GetParent()->FindSmartChild(childName, true);
            if (target == nullptr)
                throw CException("Child component " + childName + " not found for ClickAndDragSelector " + name,
                                 "clickanddragselector", 228);
            selector->AddChild(target);
        }
    }
    return selector;
}

ClickAndDragSelector::ClickAndDragSelector(const std::string& name, SmartComponent* parent)
    : ISmartComponentListener(name)
    , mParent(parent)
{
}

ClickAndDragSelector::~ClickAndDragSelector()
{
    // The children may outlive the selector, and without this they would go on calling a destroyed
    // listener.
    for (SmartComponent* child : mChildren)
        child->RemoveSmartComponentListener(this);
}

void ClickAndDragSelector::AddChild(SmartComponent* component)
{
    // The drag needs the value recorded by the click. If the click came on release, mValue would
    // still be -1 during the drag and each button crossed would be switched off.
    if (!component->IsClickOnMouseDown())
        throw CException("Button " + component->GetName() + " should be trigonmousedown to be used on ClickAndDragSelector",
                         std::string(kClassName) + "::AddChild", 36);
    mChildren.push_back(component);
    component->AddSmartComponentListener(this);
}

void ClickAndDragSelector::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    try
    {
        if (auto* button = dynamic_cast<IDragSelectableButton*>(component))
        {
            mValue = button->GetButtonState() ? 1.0f : 0.0f;
            VLOG_LOC("gui", kLogDebug, "Click on button ", component->GetName(), " on the ClickAndDragSelector : ", mValue);
        }
        else if (auto* slider = dynamic_cast<Slider*>(component))
        {
            // An earlier stroke may have disabled dragging on this slider, and the release does
            // not restore it, so each new press does.
            slider->SetDragDisabled(false);
            slider->SetJumpOnlyOutsideCursor(true);
            // Cleared at the press and not at the release, so GetLastSlider still answers after a
            // stroke has ended.
            mLastSlider = nullptr;
            mValue = slider->GetQuantizedValue();
            VLOG_LOC("gui", kLogDebug, "Click on slider ", component->GetName(), " on the ClickAndDragSelector : ", mValue);
        }
    }
    catch (const std::exception& error)
    {
        VLOG_LOC("gui", kLogError, GetListenerName(), ": ", error.what());
    }
}

SmartComponent* ClickAndDragSelector::SmartAt(juce::Point<int> point) const
{
    if (mParent == nullptr)
        return nullptr;
    // The deepest component at the point may be a plain inner part, so the walk climbs to the
    // nearest SmartComponent. It stops before the parent, which means the parent's own background
    // gives null.
    for (juce::Component* c = mParent->getComponentAt(point); c != nullptr && c != mParent; c = c->getParentComponent())
        if (auto* smart = dynamic_cast<SmartComponent*>(c))
            return smart;
    return nullptr;
}

Slider* ClickAndDragSelector::SliderAt(juce::Point<int> point) const
{
    return dynamic_cast<Slider*>(SmartAt(point));
}

void ClickAndDragSelector::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event)
{
    try
    {
        if (mParent == nullptr)
            return;
        // JUCE keeps sending drags to the component that was pressed, with positions relative to
        // it. They are converted to the parent's space to find what is really under the pointer.
        const juce::Point<int> p = mParent->getLocalPoint(component, event.getPosition());
        SmartComponent* target = SmartAt(p);
        if (auto* button = dynamic_cast<IDragSelectableButton*>(target))
        {
            const bool state = mValue > 0.0f;
            // Drag events repeat while the pointer rests on a button; comparing first means the
            // parameter is written once per change.
            if (button->GetButtonState() != state)
            {
                VLOG_LOC("gui", kLogInfo, "Drag on button ", component->GetName(), "->", target->GetName(),
                         " on the ClickAndDragSelector : ", mValue);
                button->SetButtonState(state);
                button->ApplyStateToParameter();
            }
        }
        auto* pressed = dynamic_cast<Slider*>(component);
        if (pressed == nullptr)
            return;
        Slider* candidate = dynamic_cast<Slider*>(target);
        // With shift held, the stroke stays on the last slider played, even when the pointer is
        // over another one.
        if (event.mods.isShiftDown())
        {
            if (mLastSlider != nullptr)
                candidate = mLastSlider;
            if (candidate == nullptr)
                return;
        }
        else if (candidate == nullptr)
        {
            // Off the sliders, the point is moved back onto the row where the press began. For
            // vertical kinds, a press at (10, 50) and a pointer at (60, 200) give (60, 50), so
            // dragging past the end of a fader still reaches its column. Horizontal kinds keep the
            // pressed x instead.
            const juce::Point<int> press = mParent->getLocalPoint(component, event.getMouseDownPosition());
            juce::Point<int> projected(0, 0);
            switch (pressed->GetKind())
            {
            case kVerticalFader:
            case kVerticalBar:
            case kVerticalFaderAndBar:
            case kDraggableIcon:
                projected = {p.x, press.y};
                break;
            case kHorizontalFader:
            case kHorizontalBar:
            case kHorizontalFaderAndBar:
                projected = {press.x, p.y};
                break;
            default:
                break;
            }
            candidate = SliderAt(projected);
            // In a gap between sliders the last one played goes on following the pointer.
            if (candidate == nullptr)
                candidate = mLastSlider;
            if (candidate == nullptr)
                return;
        }
        // On leaving the pressed slider, its own drag handling and binding are turned off, because
        // it still receives the mouse events.
        if (candidate != pressed)
        {
            mSwitchedSlider = true;
            pressed->SetDragDisabled(true);
            pressed->SetBindingEnabled(false);
            pressed->mouseExit(event);
        }
        // Until the first switch the pressed slider handles its own drag. Afterwards this stays
        // true up to the release, so even coming back to that slider goes through a synthetic
        // press.
        if (mSwitchedSlider)
        {
            candidate->SetDragDisabled(true);
            candidate->SetJumpOnlyOutsideCursor(false);
            const auto open = std::find_if(mOpenGestures.begin(), mOpenGestures.end(),
                                           [&](const auto& pointer) { return pointer.getComponent() == candidate; });
            if (open != mOpenGestures.end())
                candidate->EndParameterGesture();
            else
                mOpenGestures.emplace_back(candidate);
            // The event is re-expressed in the candidate's coordinates, so the press lands where
            // the pointer is on that slider.
            candidate->mouseDown(event.getEventRelativeTo(candidate));
        }
        mLastSlider = candidate;
    }
    catch (const std::exception& error)
    {
        VLOG_LOC("gui", kLogError, GetListenerName(), ": ", error.what());
    }
}

void ClickAndDragSelector::EndOpenGestures()
{
    // A slider deleted during the stroke leaves a null pointer and is skipped. Each call has its
    // own try block, so one failure does not keep the remaining gestures open.
    for (const auto& pointer : mOpenGestures)
        if (auto* slider = dynamic_cast<Slider*>(pointer.getComponent()))
        {
            try
            {
                slider->EndParameterGesture();
            }
            catch (const std::exception& error)
            {
                VLOG_LOC("gui", kLogError, GetListenerName(), ": ", error.what());
            }
        }
    mOpenGestures.clear();
}

void ClickAndDragSelector::onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent&)
{
    EndOpenGestures();
    // -1 means that no press is active, as distinct from 0 for a button that was switched off.
    mValue = -1.0f;
    mSwitchedSlider = false;
    if (auto* slider = dynamic_cast<Slider*>(component))
        slider->SetBindingEnabled(true);
}

void ClickAndDragSelector::onSmartComponentDeleted(SmartComponent*)
{
    // The deletion of one component dissolves the whole group. With no parent and no children,
    // later drags return early and the destructor has no pointers left to touch.
    for (SmartComponent* child : mChildren)
        child->RemoveSmartComponentListener(this);
    mParent = nullptr;
    mChildren.clear();
    mLastSlider = nullptr;
    EndOpenGestures();
}

} // namespace Velmora::JuceVelmoraLib
