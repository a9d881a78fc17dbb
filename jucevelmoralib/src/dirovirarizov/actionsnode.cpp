// The "actions" section: signal connections, many-to-many connections, the listeners made by
// the listener factory and the discrete converters with their wiring.

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "jucevelmoralib/src/dirovirarizov/discreteconverter.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/dirovirarizov/xmlpreprocess.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace Velmora::JuceVelmoraLib::DirovirarizOV {

namespace {

constexpr const char* kActionsLocation =
    "Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilder::BuildActionsNode::ActionStep";

std::string Name(const XmlNode* node) { return std::string(node->name(), node->name_size()); }
std::string Value(const XmlAttribute* attribute) { return std::string(attribute->value(), attribute->value_size()); }

} // namespace

// Components whose outgoing connections are left out when mSlotIndex is not 0.
bool UIBuilder::IsMainEditorOnlyComponentName(const std::string& name)
{
    return name == "Smart_preset_browser" || name == "Toolbar_Preset_Lib" || name == "Toolbar_MidiConfig_AssignOn";
}

// Looks a name up among the components first, then among the listeners. The result is null when
// the name is unknown or when the listener found has no Signals base.
Signals* UIBuilder::FindSignalSource(const std::string& name) const
{
    if (SmartComponent* component = FindComponent(name))
        return component;
    return dynamic_cast<Signals*>(FindListener(name));
}

// The receiving counterpart of FindSignalSource, with the same precedence; a listener qualifies if
// it also derives from Slots.
Slots* UIBuilder::FindSlotDestination(const std::string& name) const
{
    if (SmartComponent* component = FindComponent(name))
        return component;
    return dynamic_cast<Slots*>(FindListener(name));
}

// Reads a mandatory attribute and replaces constants in it, so names in the XML may be written
// through string constants. Callers compare and look up the resolved text.
std::string UIBuilder::RequiredResolved(const XmlNode* element, const char* attributeName)
{
    const XmlAttribute* attribute = element->first_attribute(attributeName);
    XmlTools::RequireAttribute(attribute, __FILE__, __LINE__, attributeName);
    return ResolveConstants(Value(attribute), mContext.mStringConstants);
}

// Builds the children in document order, descending into nested "actions" elements. Each other
// child needs a title, which then becomes its key in mListeners. A null element counts as an empty
// section and gives true.
bool UIBuilder::BuildActionsNode(const XmlNode* element)
{
    mLayouts.clear();
    if (element == nullptr)
        return true;
    bool ok = true;
    ForEachChildNode(
        element, mContext,
        [this, &ok](const XmlNode& child) {
            std::string name = Name(&child);
            if (name == "actions")
            {
                BuildActionsNode(&child);
                return;
            }
            // Recorded before the renaming below, so the set holds the name as written in the XML.
            if (mContext.mRecordElementNames)
                mContext.mUsedElementNames.insert(name);
            const auto t0 = std::chrono::steady_clock::now();
            // In a legacy editor build the sliding variant is created as a plain "tabbed_group",
            // and its loading time is counted under that name as well.
            if (IsLegacyEditorBuild() && name == "sliding_tabbed_group")
                name = "tabbed_group";
            const std::string title = RequiredResolved(&child, "title");
            VLOG("gui", kLogNotice, "[XML] Add actions ", name, " (", title, ")");
            ISmartComponentListener* listener = nullptr;
            if (name == "connect")
                ok = BuildConnectNode(&child) && ok;
            else if (name == "multi_connect")
                ok = BuildMultiConnectNode(&child) && ok;
            else
            {
                // An element that is no connection must yield a listener; null means that the
                // factory does not know the name, and building stops with an exception.
                listener = CreateListener(const_cast<XmlNode*>(&child), name, title);
                if (listener == nullptr)
                    throw CException("Actions - Node not existing " + name + " title = " + title, kActionsLocation,
                                     __LINE__);
            }
            // Owns the new listener until it is registered, so an exception before then deletes
            // it. For both kinds of connection it is empty.
            std::unique_ptr<ISmartComponentListener> owned(listener);
            // Adds up microseconds per element name: two elements taking 300 and 500 give 800.
            mActionLoadingTimes[name] += static_cast<std::int32_t>(
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count());
            const auto refuse = [&](const std::string& message) {
                // A refused layout leaves the list of this pass with its object.
                mLayouts.erase(std::remove(mLayouts.begin(), mLayouts.end(), owned.get()), mLayouts.end());
                VTHROW(message);
            };
            // Titles share one namespace with the components, because FindSignalSource and
            // FindSlotDestination look in both and a listener with a component's name would be
            // hidden by it.
            if (mContext.mComponents.count(title) != 0)
                refuse("Name already used for component " + title + ".");
            if (mContext.mListeners.count(title) != 0)
                refuse("ComponentListener " + title + " already found.");
            // Hands the object over to the map; a connection enters its title with a null pointer,
            // so that title is taken too and readers of the map must expect null. As entries
            // appear one by one, a later element can refer to this listener but an earlier one
            // cannot.
            mContext.mListeners[title] = owned.release();
        },
        0);
    return ok;
}

// Connects one signal to one slot, or to many when dest is "*" or subname is set. Apart from the
// skipped cases, a missing source, destination or slot is reported by throwing, so a return means
// true.
bool UIBuilder::BuildConnectNode(const XmlNode* element)
{
    const std::string src = RequiredResolved(element, "src");
    Signals* source = FindSignalSource(src);
    // Comes before the null test, so that one of these sources may be absent in such a build
    // without an error.
    if (mContext.mSlotIndex != 0 && IsMainEditorOnlyComponentName(src))
        return true;
    if (source == nullptr)
        VTHROW("Connector src (" + src + ") not found on component or listener");
    const std::string signal = RequiredResolved(element, "signal");
    const std::string slot = RequiredResolved(element, "slot");
    const XmlAttribute* destAttr = element->first_attribute("dest");
    XmlTools::RequireAttribute(destAttr, __FILE__, __LINE__, "dest");
    const XmlAttribute* subnameAttr = element->first_attribute("subname");
    // Read as a number: "1" turns it on, while "0" and words such as "true", which convert to 0,
    // leave it off.
    const bool subname = subnameAttr != nullptr && std::atoi(Value(subnameAttr).c_str()) > 0;
    const std::string dest = ResolveConstants(Value(destAttr), mContext.mStringConstants);

    // Builds the message on demand, since the target differs from one loop pass to the next.
    const auto cannot = [&](const std::string& target) {
        return "Cannot connect signal " + signal + " from component  (" + src + ") to slot " + slot +
               " for component (" + target + ")";
    };
    if (dest == "*" || subname)
    {
        const bool all = dest == "*";
        for (auto& [componentName, component] : mContext.mComponents)
        {
            // With subname, dest may occur anywhere in the name: "Knob" matches both "Knob_A" and
            // "BigKnob". The source is not left out, and a dest that matches nothing is no error.
            if (component == nullptr || !(all || componentName.find(dest) != std::string::npos))
                continue;
            // A matching component has to accept the connection; one that refuses it stops the
            // build.
            if (!SignalConnector(source, component).Connect(signal, slot))
                VTHROW(cannot(componentName));
        }
        for (auto& [listenerName, listener] : mContext.mListeners)
        {
            auto* slots = dynamic_cast<Slots*>(listener);
            // Listeners are treated more leniently than components: those without the slot are
            // passed over. The null test also covers the null entries that connections leave in
            // mListeners.
            if (slots == nullptr || !(all || listenerName.find(dest) != std::string::npos) || !slots->HasSlot(slot))
                continue;
            SignalConnector(source, slots).Connect(signal, slot);
        }
        return true;
    }
    // From here on dest is one exact name, and not finding it is an error.
    Slots* destination = FindSlotDestination(dest);
    if (destination == nullptr)
        VTHROW("Component dest (" + dest + ") not found on component or listener");
    if (!SignalConnector(source, destination).Connect(signal, slot))
    {
        // Without the preset browser its widgets are plain components that have none of their
        // signals and slots: their connections are left out.
        if (mContext.mWithoutPresetBrowser)
        {
            VLOG("builder", kLogWarning, cannot(dest), " (built without the preset browser)");
            return true;
        }
        VTHROW(cannot(dest));
    }
    return true;
}

// Connects each listed source to each listed destination with the same signal and slot: 2 sources
// and 3 destinations make 6 connections.
bool UIBuilder::BuildMultiConnectNode(const XmlNode* element)
{
    const std::string signal = RequiredResolved(element, "signal");
    const std::string slot = RequiredResolved(element, "slot");
    // Connections of a component to itself are made unless the attribute turns them off. With a
    // and b listed on both sides, that leaves a to b and b to a out of four pairs.
    const XmlAttribute* selfAttr = GetNodeAttribute("self_connection", element, nullptr);
    const bool selfConnection =
        selfAttr == nullptr || XmlTools::ReadBoolAttributeWithConstants(selfAttr, Name(element), mContext.mNumberConstants);
    std::vector<std::string> sources;
    std::vector<std::string> destinations;
    // The lists are complete before the first connection is made, so src and dest children may
    // come in any order. A child with another name, or without a name attribute, is refused.
    for (const XmlNode* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        const std::string childName = Name(child);
        const XmlAttribute* nameAttr = child->first_attribute("name");
        if ((childName != "src" && childName != "dest") || nameAttr == nullptr)
            VTHROW("[multi_connect] Unknown node " + childName + ", or missing name attribute");
        (childName == "src" ? sources : destinations)
            .push_back(ResolveConstants(Value(nameAttr), mContext.mStringConstants));
    }
    if (sources.empty() || destinations.empty())
        VTHROW("[multi_connect] Missing sources or destinations");
    for (const std::string& s : sources)
        for (const std::string& d : destinations)
        {
            // Compares the names after constants were replaced, so two spellings that resolve to
            // the same component count as equal.
            if (!selfConnection && s == d)
                continue;
            Signals* source = FindSignalSource(s);
            if (mContext.mSlotIndex != 0 && IsMainEditorOnlyComponentName(s))
                return true;
            if (source == nullptr)
                VTHROW("[multi_connect] Connector src (" + s + ") not found on component or listener");
            Slots* destination = FindSlotDestination(d);
            if (destination == nullptr)
                VTHROW("[multi_connect] Component dest (" + d + ") not found on component or listener");
            if (!SignalConnector(source, destination).Connect(signal, slot))
                VTHROW("[multi_connect] Cannot connect signal " + signal + " from component  (" + s + ") to slot " +
                       slot + " for component (" + d + ")");
        }
    return true;
}

// Replaces the single edit listener on the components present at the time of the call; null just
// removes the current one. Components entered in mComponents later are not reached from here.
void UIBuilder::SetEditListener(ISmartComponentListener* listener)
{
    // Setting the same listener again would otherwise remove and add it on each component for
    // nothing.
    if (listener == mEditListener)
        return;
    // Has to run before mEditListener is overwritten, as the old pointer is needed to unregister
    // it.
    if (mEditListener != nullptr)
        for (auto& [name, component] : mContext.mComponents)
            if (component != nullptr)
                component->RemoveSmartComponentListener(mEditListener);
    mEditListener = listener;
    if (mEditListener != nullptr)
        for (auto& [name, component] : mContext.mComponents)
            if (component != nullptr)
                component->AddSmartComponentListener(mEditListener);
}

// Creates a converter and wires its input and output as far as the element asks for it. The
// parameter-driven form is also given a parameter id. Sources and destinations are looked up by
// name and must therefore exist already.
ISmartComponentListener* UIBuilder::BuildDiscreteConverterNode(XmlNode* element, const std::string& title,
                                                               bool paramDriven)
{
    std::vector<DiscreteConverterEntry> values;
    std::unique_ptr<DiscreteSignalConverter> converter;
    if (paramDriven)
    {
        const ParametersAttributes parameters = GetParametersAttributes(element, title, mContext);
        // Fills values as well as returning the type, so it needs its own statement before values
        // is moved into the converter.
        const int type = DiscreteSignalConverter::GetTypeAndChildrenInfo(element, mContext, values, true);
        auto paramConverter = std::make_unique<DiscreteParamConverter>(
            title, mContext.mBuilder, static_cast<std::uint32_t>(parameters.id), type, std::move(values));
        // When the attribute is absent, the converter keeps its own default.
        if (const XmlAttribute* flag = GetNodeAttribute("signal_on_param_changed", element, nullptr))
            paramConverter->mSignalOnParamChanged =
                XmlTools::ReadBoolAttributeWithConstants(flag, title, mContext.mNumberConstants);
        converter = std::move(paramConverter);
    }
    else
    {
        const int type = DiscreteSignalConverter::GetTypeAndChildrenInfo(element, mContext, values, false);
        converter = std::make_unique<DiscreteSignalConverter>(title, type, std::move(values));
    }
    const XmlAttribute* srcAttr = element->first_attribute("src");
    const XmlAttribute* signalAttr = element->first_attribute("signal");
    const XmlAttribute* destAttr = element->first_attribute("dest");
    const XmlAttribute* slotAttr = element->first_attribute("slot");
    // The two attributes come as a pair: both or neither are accepted, and one alone is refused.
    // Without them the converter simply has no input connected here.
    if ((srcAttr == nullptr) != (signalAttr == nullptr))
        VTHROW("[discrete converter] can't have attribute src without attribute signal.");
    if (srcAttr != nullptr)
    {
        const std::string signal = ResolveConstants(Value(signalAttr), mContext.mStringConstants);
        const std::string src = ResolveConstants(Value(srcAttr), mContext.mStringConstants);
        Signals* source = FindSignalSource(src);
        if (source == nullptr)
            VTHROW("Connector src (" + src + ") not found on component or listener");
        // Whatever signal the element names, it arrives at the converter's "Convert" slot.
        if (!SignalConnector(source, converter.get()).Connect(signal, "Convert"))
            VTHROW("Cannot connect signal " + signal + " from component  (" + src + ") to discrete converter (" +
                   title + ")");
    }
    // The same pairing rule applies to the output side, independently of the input: a converter
    // may have either, both or neither.
    if ((destAttr == nullptr) != (slotAttr == nullptr))
        VTHROW("[discrete converter] can't have attribute dest without attribute slot.");
    if (destAttr != nullptr)
    {
        const std::string slot = ResolveConstants(Value(slotAttr), mContext.mStringConstants);
        const std::string dest = ResolveConstants(Value(destAttr), mContext.mStringConstants);
        Slots* destination = FindSlotDestination(dest);
        if (destination == nullptr)
            VTHROW("Connector dest (" + dest + ") not found on component or listener");
        // The element does not name the outgoing signal; it follows from the converter's type and
        // from whether it is parameter-driven.
        const std::string outSignal = DiscreteSignalConverter::GetSignalName(converter->GetType(), paramDriven);
        if (!SignalConnector(converter.get(), destination).Connect(outSignal, slot))
            VTHROW("Cannot connect discrete converter (" + title + ") to slot " + slot + " for component (" + dest +
                   ")");
    }
    // Ownership passes to the caller with the raw pointer. Until this point the unique_ptr deletes
    // the converter if any wiring step throws.
    return converter.release();
}

} // namespace Velmora::JuceVelmoraLib::DirovirarizOV
