/*
 * Three listeners attach themselves to SmartComponents and react to them: one forwards mouse
 * events from a mask to targets, one places a component relative to another, and one signals which
 * watched component is the first visible. Each Create reads its XML node and looks up names in
 * context.mComponents, so the components must be registered there beforehand; an unknown name
 * throws CException. The constructors then register the listener, and the deletion callbacks drop
 * the stored pointers so that later events find nothing to act on.
 */
#include "jucevelmoralib/src/actions/componentwatchers.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/numbertools.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/dirovirarizov/xmlpreprocess.h"

#include <cmath>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

// Both helpers use the stored sizes, because rapidxml names and values need not be
// zero-terminated.
std::string Name(const XmlNode* node) { return std::string(node->name(), node->name_size()); }
std::string Value(const XmlAttribute* attribute) { return std::string(attribute->value(), attribute->value_size()); }

std::string Required(const XmlNode* node, const char* attribute, const char* location, UIBuilderContext& context)
{
    const XmlAttribute* found = node->first_attribute(attribute);
    // Value() below reads the attribute without a test, so this call must not return when it is
    // missing. The location names the Create that asked, while the line number is that of this
    // helper.
    XmlTools::RequireAttribute(found, location, __LINE__, attribute);
    return ResolveConstants(Value(found), context.mStringConstants);
}

// Gives null for an unknown name instead of adding it to the map; the callers turn that into an
// exception naming the component.
SmartComponent* FindComponent(UIBuilderContext& context, const std::string& name)
{
    const auto found = context.mComponents.find(name);
    return found != context.mComponents.end() ? found->second : nullptr;
}

// Rounds halves upwards for negative values too: 2.5 gives 3 and -2.5 gives -2. A plain cast would
// cut towards zero.
int Round(float value) { return static_cast<int>(std::floor(value + 0.5f)); }

} // namespace

// ---- MouseDispatcher ----------------------------------------------------------------------------

MouseDispatcher::MouseDispatcher(const std::string& name, SmartComponent* mask, std::vector<MouseTarget> targets)
    : ISmartComponentListener(name)
    , mMask(mask)
    , mTargets(std::move(targets))
{
    if (mMask != nullptr)
        mMask->AddSmartComponentListener(this);
}

std::unique_ptr<MouseDispatcher> MouseDispatcher::Create(const XmlNode* node, const std::string& title,
                                                         UIBuilderContext& context)
{
    constexpr const char* kLocation = "Velmora::JuceVelmoraLib::MouseDispatcher::Create";
    const std::string maskName = Required(node, "mask-name", kLocation, context);
    SmartComponent* mask = FindComponent(context, maskName);
    if (mask == nullptr)
        throw CException("Maskcomponent " + maskName + " not found for MouseDispatcher " + title, kLocation, __LINE__);
    std::vector<MouseTarget> targets;
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        // Strict on purpose of the format: any element other than "smartcomponent" stops the
        // build, while comments and text were skipped above.
        if (Name(child) != "smartcomponent")
            throw CException("[MOUSE DISPATCHER] Unknown node " + Name(child), kLocation, __LINE__);
        const std::string targetName = Required(child, "title", kLocation, context);
        const std::string eventType = Required(child, "event_type", kLocation, context);
        SmartComponent* target = FindComponent(context, targetName);
        if (target == nullptr)
            throw CException("The MouseDispatcher target component " + targetName + " has not been found.", kLocation,
                             __LINE__);
        // Only the exact text "right_click" makes a right-button target; every other event type
        // puts the target in the left-button group.
        targets.push_back({target, eventType != "right_click"});
    }
    return std::make_unique<MouseDispatcher>(title, mask, std::move(targets));
}

template <class Action>
void MouseDispatcher::ForChosen(const juce::MouseEvent& event, Action action)
{
    if (mMask == nullptr)
        return;
    const bool right = event.mods.isRightButtonDown();
    const bool left = event.mods.isLeftButtonDown();
    // Handles the right-button group before the left one. With both buttons down both groups are
    // served in that order; with only the middle button down neither is.
    for (bool rightGroup : {true, false})
    {
        if ((rightGroup && !right) || (!rightGroup && !left))
            continue;
        // The flag is the opposite of the group: the right group takes targets whose
        // allButRightClick is false, the left group those where it is true.
        for (MouseTarget& target : mTargets)
            if (target.component != nullptr && target.allButRightClick != rightGroup)
                action(*target.component);
    }
}

void MouseDispatcher::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    if (component == mMask)
        ForChosen(event, [&](juce::Component& target) { target.mouseDown(event); });
}

void MouseDispatcher::onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent& event)
{
    if (component == mMask)
        ForChosen(event, [&](juce::Component& target) { target.mouseUp(event); });
}

void MouseDispatcher::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event)
{
    if (component != mMask)
        return;
    // Bringing a target to the front would leave it above the mask, so the mask is raised again
    // after each target to keep receiving the next press. mMask is tested again because the calls
    // before it may have led to its deletion, which clears the pointer.
    ForChosen(event, [&](juce::Component& target) {
        target.toFront(true);
        target.mouseDrag(event);
        if (mMask != nullptr)
            mMask->toFront(true);
    });
}

void MouseDispatcher::onSmartComponentDeleted(SmartComponent* component)
{
    if (component != mMask)
        return;
    // A null mask makes ForChosen return at once, so the dispatcher stays inert from here on.
    mMask = nullptr;
    mTargets.clear();
}

// ---- Positionner --------------------------------------------------------------------------------

Positionner::Positionner(const std::string& name, SmartComponent* placed, SmartComponent* reference,
                         Settings settings)
    : ISmartComponentListener(name)
    , mPlaced(placed)
    , mReference(reference)
    , mSettings(settings)
{
    // Only the reference is listened to. Loss of the placed component is noticed in Reposition,
    // where mPlaced.getComponent() is tested before use.
    RegisterSlot<void()>("reposition", [this] { Reposition(); });
    if (mReference != nullptr)
        mReference->AddSmartComponentListener(this);
}

std::unique_ptr<Positionner> Positionner::Create(const XmlNode* node, const std::string& title,
                                                 UIBuilderContext& context)
{
    constexpr const char* kLocation = "Velmora::JuceVelmoraLib::Positionner::Create";
    const std::string placedName = Required(node, "comp", kLocation, context);
    const std::string referenceName = Required(node, "reference_comp", kLocation, context);
    const std::string direction = Required(node, "direction", kLocation, context);
    SmartComponent* placed = FindComponent(context, placedName);
    if (placed == nullptr)
        throw CException("Component " + placedName + " not found for Positionner " + title, kLocation, __LINE__);
    SmartComponent* reference = FindComponent(context, referenceName);
    if (reference == nullptr)
        throw CException("Component " + referenceName + " not found for Positionner " + title, kLocation, __LINE__);
    // Attributes that are absent leave the defaults of Settings in place; only the direction is
    // mandatory.
    Settings settings;
    static const std::pair<const char*, PositionnerDirection> kDirections[] = {
        {"top", e_positionner_top},   {"bottom", e_positionner_bottom},          {"left", e_positionner_left},
        {"right", e_positionner_right}, {"replacelast", e_positionner_replacelast}};
    bool known = false;
    for (const auto& [text, value] : kDirections)
        if (direction == text)
        {
            settings.direction = value;
            known = true;
        }
    if (!known)
        throw CException("Direction " + direction + " unknown for Positionner " + title, kLocation, __LINE__);
    // Checked while building, so a wrong reference is reported with its name here; Reposition
    // would merely treat it as a list with nothing shown.
    if (settings.direction == e_positionner_replacelast && dynamic_cast<IFilledList*>(reference) == nullptr)
        throw CException("Direction replacelast enabled only for smartfilledcomponent, but " + referenceName +
                             " is not a smartfilledcomponent" + title,
                         kLocation, __LINE__);
    if (const XmlAttribute* offset = node->first_attribute("offset"))
        settings.offset = Velmora::Stof(Value(offset));
    if (const XmlAttribute* flag = node->first_attribute("adapt_size"))
        settings.adaptSize = XmlTools::ReadBoolAttributeWithConstants(flag, title, context.mNumberConstants);
    if (const XmlAttribute* flag = node->first_attribute("adapt_visibility"))
        settings.adaptVisibility = XmlTools::ReadBoolAttributeWithConstants(flag, title, context.mNumberConstants);
    return std::make_unique<Positionner>(title, placed, reference, settings);
}

void Positionner::Reposition()
{
    SmartComponent* placed = mPlaced.getComponent();
    if (placed == nullptr || mReference == nullptr)
        return;
    // Has to come before the visibility test: a component hidden along with its reference then
    // keeps its old bounds, and one shown again is placed in the same call.
    if (mSettings.adaptVisibility)
        placed->setVisible(mReference->isVisible());
    if (!placed->isVisible())
        return;
    // Bounds are relative to each component's parent, so the arithmetic below assumes that both
    // share the same parent or an equal origin.
    const juce::Rectangle<int> r = mReference->getBounds();
    juce::Rectangle<int> bounds = placed->getBounds();
    const int w = bounds.getWidth();
    const int h = bounds.getHeight();
    switch (mSettings.direction)
    {
    case e_positionner_top:
    case e_positionner_bottom:
        // Adapting copies position and size on the axis across the direction only. Without it,
        // that axis keeps the placed component's current values.
        if (mSettings.adaptSize)
            bounds.setX(r.getX()), bounds.setWidth(r.getWidth());
        // The offset is a fraction of the placed component's own height, and a positive one moves
        // it down in both directions. With a height of 40 and offset 0.5, a reference top of 100
        // gives 100 - 40 + 20 = 80, and a reference bottom of 150 gives 150 + 20 = 170.
        bounds.setY(mSettings.direction == e_positionner_top ? r.getY() - h + Round(static_cast<float>(h) * mSettings.offset)
                                                              : r.getBottom() + Round(static_cast<float>(h) * mSettings.offset));
        break;
    case e_positionner_left:
    case e_positionner_right:
        if (mSettings.adaptSize)
            bounds.setY(r.getY()), bounds.setHeight(r.getHeight());
        // The same on the horizontal axis, as a fraction of the width: width 50 and offset 0.5
        // give 200 - 50 + 25 = 175 for a reference starting at x 200, and 325 for one whose right
        // edge is at 300.
        bounds.setX(mSettings.direction == e_positionner_left ? r.getX() - w + Round(static_cast<float>(w) * mSettings.offset)
                                                               : r.getRight() + Round(static_cast<float>(w) * mSettings.offset));
        break;
    case e_positionner_replacelast:
    {
        const auto* list = dynamic_cast<IFilledList*>(mReference);
        // Item indices start at 0, so with three items shown the component covers item 2. With
        // none shown it gets an empty rectangle, which leaves nothing to see although its visible
        // flag stays set.
        const int shown = list != nullptr ? list->GetShownItemCount() : 0;
        placed->setBounds(shown > 0 ? list->GetShownItemBounds(shown - 1) : juce::Rectangle<int>());
        // Raises the component over the item it replaces; false leaves the keyboard focus where it
        // is.
        placed->toFront(false);
        // Returns rather than breaks, since the setBounds after the switch would put the old
        // bounds back. Offset and adapt_size have no effect in this direction.
        return;
    }
    }
    placed->setBounds(bounds);
}

void Positionner::onSmartComponentDeleted(SmartComponent*)
{
    // Clearing both pointers turns every later Reposition into a no-op.
    mPlaced = nullptr;
    mReference = nullptr;
}

// ---- MultiComponentListener ---------------------------------------------------------------------

MultiComponentListener::MultiComponentListener(const std::string& name, std::vector<SmartComponent*> watched)
    : ISmartComponentListener(name)
    , mWatched(std::move(watched))
{
    RegisterSignal("sendfirstvisible", &mSendFirstVisible);
    // No null test here: the list must hold valid components, which Create ensures by throwing for
    // any name it cannot find.
    for (SmartComponent* component : mWatched)
        component->AddSmartComponentListener(this);
}

std::unique_ptr<MultiComponentListener> MultiComponentListener::Create(const XmlNode* node, const std::string& title,
                                                                       UIBuilderContext& context)
{
    constexpr const char* kLocation = "Velmora::JuceVelmoraLib::MultiComponentListener::Create";
    std::vector<SmartComponent*> watched;
    ForEachChildNode(
        node, context,
        [&](const XmlNode& child) {
            if (Name(&child) != "smartcomponent")
                throw CException("[MultiComponentListener] Unknown node " + Name(&child), kLocation, __LINE__);
            const std::string name = Required(&child, "title", kLocation, context);
            SmartComponent* component = FindComponent(context, name);
            if (component == nullptr)
                throw CException("The component " + name + " has not been found.", kLocation, __LINE__);
            // The order of the XML nodes becomes the order of the list, and so decides both the
            // priority and the number that is signalled.
            watched.push_back(component);
        },
        0);
    return std::make_unique<MultiComponentListener>(title, std::move(watched));
}

// The arguments are ignored and the whole list is scanned again, because hiding one component can
// make a later one the first visible. If the first of three is hidden and the other two are
// visible, 1 is sent. The same index may be sent repeatedly, and nothing is sent when none is
// visible.
void MultiComponentListener::onSmartComponentVisibilityChanged(SmartComponent*, bool)
{
    for (std::size_t i = 0; i < mWatched.size(); ++i)
        if (mWatched[i]->isVisible())
        {
            mSendFirstVisible(static_cast<int>(i));
            return;
        }
}

// Deregisters from every component before the list is cleared, as the list is the only record here
// of where this listener is attached.
void MultiComponentListener::Forget()
{
    for (SmartComponent* component : mWatched)
        component->RemoveSmartComponentListener(this);
    mWatched.clear();
}

// Losing one component ends the watch on all of them, so no index is ever sent for a list with a
// gap in it.
void MultiComponentListener::onSmartComponentDeleted(SmartComponent*) { Forget(); }

} // namespace Velmora::JuceVelmoraLib
