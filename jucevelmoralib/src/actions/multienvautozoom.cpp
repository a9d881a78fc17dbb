/*
 * Gathers the furthest last-point position over a set of envelope editors and sends it out on
 * request. Create resolves the comp children of an XML node to components already registered in
 * the context, and AddEditor stores them as plain pointers that this class does not own. A call on
 * the LastPtPositionAsked slot is answered through the SendLastPtPosition signal. AddEditor also
 * registers this object as a listener, so the deletion callback can drop an editor before its
 * pointer goes stale.
 */
#include "jucevelmoralib/src/actions/multienvautozoom.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <algorithm>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kLocation = "Velmora::JuceVelmoraLib::MultiEnvAutoZoom::Create";
// Built with the explicit size because rapidxml strings need not be zero-terminated.
std::string Name(const XmlNode* node) { return std::string(node->name(), node->name_size()); }
std::string Value(const XmlAttribute* attribute) { return std::string(attribute->value(), attribute->value_size()); }

} // namespace

MultiEnvAutoZoom::MultiEnvAutoZoom(const std::string& name)
    : ISmartComponentListener(name)
{
    RegisterSignal("SendLastPtPosition", &mSendLastPtPosition);
    RegisterSlot<void()>("LastPtPositionAsked", [this] { OnLastPtPositionAsked(); });
}

std::unique_ptr<MultiEnvAutoZoom> MultiEnvAutoZoom::Create(const XmlNode* node, const std::string& title,
                                                           UIBuilderContext& context)
{
    auto zoom = std::make_unique<MultiEnvAutoZoom>(title);
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling())
    {
        // Comments and text between elements are passed over; only real elements must be comp
        // nodes.
        if (child->type() != rapidxml::node_element)
            continue;
        const XmlAttribute* nameAttr = child->first_attribute("name");
        if (Name(child) != "comp" || nameAttr == nullptr)
            throw CException("[MultiEnvAutoZoom] Unknown node " + Name(child) + ", or missing name attribute",
                             kLocation, __LINE__);
        const std::string name = Value(nameAttr);
        const auto found = context.mComponents.find(name);
        if (found == context.mComponents.end() || found->second == nullptr)
            throw CException("The component " + name + " has not been found.", kLocation, __LINE__);
        // AddEditor does not test for this interface, and the slot handler silently skips editors
        // lacking it, so a wrong component is reported here.
        if (dynamic_cast<ILastPointOwner*>(found->second) == nullptr)
            throw CException("[MultiEnvAutoZoom] Node " + Name(child) + " is not a DraggablePoint::Owner", kLocation,
                             __LINE__);
        zoom->AddEditor(found->second);
    }
    return zoom;
}

void MultiEnvAutoZoom::AddEditor(SmartComponent* editor)
{
    mEditors.push_back(editor);
    editor->AddSmartComponentListener(this);
}

void MultiEnvAutoZoom::OnLastPtPositionAsked()
{
    // Starting from 0.0 means that an empty list, or positions below zero, still gives an answer
    // of 0. Positions 1.5, 4.0 and 2.5 give 4.0.
    double last = 0.0;
    for (SmartComponent* editor : mEditors)
        if (const auto* owner = dynamic_cast<const ILastPointOwner*>(editor))
            last = std::max(last, owner->GetLastPointPosition());
    mSendLastPtPosition(last);
}

void MultiEnvAutoZoom::onSmartComponentDeleted(SmartComponent* component)
{
    // Compares addresses only and never uses the dying component. An editor listed twice loses
    // both entries.
    mEditors.erase(std::remove(mEditors.begin(), mEditors.end(), component), mEditors.end());
}

} // namespace Velmora::JuceVelmoraLib
