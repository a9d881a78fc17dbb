/*
 * Builds a modulation matrix editor from an XML node, where sources and destinations share one
 * block of amount parameters laid out destination by destination. Create parses the node and an
 * optional style into source and destination entries, and the constructor checks the buttons and
 * counts and subscribes to the widgets. After that, model updates, hover timers, clicks and slots
 * lead to ShowSource, which points the destination widgets at one source's amounts, or to
 * ShowDestination, which colours the source buttons for one destination. Selecting a source clears
 * the selected destination and the other way round. Amounts are accessed by moving the first
 * parameter binding, so that binding has no fixed id.
 */
#include "jucevelmoralib/src/actions/modulationmanager.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/expr/arithmeticexpression.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/dirovirarizov/xmlpreprocess.h"

#include <algorithm>
#include <limits>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kLocation = "Velmora::JuceVelmoraLib::ModulationManager::Create";
// Reserved as the "not set" colour: Create refuses an attribute that resolves to exactly this
// value, because it could not be told apart from the default.
const juce::Colour kNoColour = juce::Colours::white.withAlpha(0.0f);
// The order matters twice: a parameter without a title takes the role at its own position, and
// Create picks the field to fill by these indices.
const char* const kRoles[] = {"first-amount", "current-mod-src", "current-mod-dest", "first-activated"};

std::string Name(const XmlNode* node) { return std::string(node->name(), node->name_size()); }
std::string Value(const XmlAttribute* attribute) { return std::string(attribute->value(), attribute->value_size()); }

// Accepts null and returns null for it, as it does for a component that is not a select button, so
// callers need a single test.
IModulationSelectButton* AsButton(SmartComponent* component)
{
    return component != nullptr ? dynamic_cast<IModulationSelectButton*>(component) : nullptr;
}

SmartComponent* Find(UIBuilderContext& context, const std::string& name)
{
    const auto found = context.mComponents.find(name);
    return found != context.mComponents.end() ? found->second : nullptr;
}

// Without the attribute the group is 0. The value may be an expression over the number constants,
// and any fraction is cut off toward zero.
int ReadGroup(const XmlNode* node, UIBuilderContext& context)
{
    const XmlAttribute* group = node->first_attribute("group");
    return group != nullptr ? static_cast<int>(ArithmeticExpression::evaluate(Value(group), context.mNumberConstants))
                            : 0;
}

bool ReadBool(const XmlNode* node, const char* name, const std::string& title, UIBuilderContext& context)
{
    const XmlAttribute* attribute = node->first_attribute(name);
    return attribute != nullptr && XmlTools::ReadBoolAttributeWithConstants(attribute, title, context.mNumberConstants);
}

// Reads one src node. Attributes may repeat, and the n-th "title" is paired with the n-th
// "amount". Titles beyond the last amount get a button alone, and amounts beyond the last title
// get an entry with no button. With titles A and B and one amount X, A gets X and B gets none. All
// entries of the node share its index, so they stand for the same source.
void ReadSourceNode(const XmlNode& node, std::size_t index, const std::string& title, UIBuilderContext& context,
                    ModulationManagerAttributes& attributes)
{
    std::vector<std::string> amounts;
    for (const XmlAttribute* a = node.first_attribute("amount"); a != nullptr; a = a->next_attribute("amount"))
        amounts.push_back(ResolveConstants(Value(a), context.mStringConstants));
    // Looks for the amount widget among the components first, then among the listeners. One found
    // as a listener leaves amountComponent null, and the constructor then connects no value signal
    // for it.
    const auto amountWidget = [&](const std::string& name, ModulationManagerAttributes::SrcEntry& entry) {
        SmartComponent* component = Find(context, name);
        IViewControlled* controlled = nullptr;
        if (component == nullptr)
        {
            const auto listener = context.mListeners.find(name);
            if (listener == context.mListeners.end() || listener->second == nullptr)
                throw CException(title + ": Amount Component " + name + " not found.", kLocation, __LINE__);
            controlled = dynamic_cast<IViewControlled*>(listener->second);
        }
        else
            controlled = dynamic_cast<IViewControlled*>(component);
        if (controlled == nullptr)
            throw CException(title + ": Amount Component " + name + " doesn't control a parameter.", kLocation,
                             __LINE__);
        entry.amount = controlled;
        entry.amountComponent = component;
    };
    std::size_t nextAmount = 0;
    for (const XmlAttribute* t = node.first_attribute("title"); t != nullptr; t = t->next_attribute("title"))
    {
        const std::string name = ResolveConstants(Value(t), context.mStringConstants);
        SmartComponent* button = Find(context, name);
        if (button == nullptr)
            throw CException(title + ": src: Component " + name + " not found.", kLocation, __LINE__);
        // The type is checked here so that later casts of a stored source button find the button
        // interface.
        if (AsButton(button) == nullptr)
            throw CException(title + ": src: Component " + name + " not a buttoncontrolled.", kLocation, __LINE__);
        ModulationManagerAttributes::SrcEntry entry;
        entry.index = index;
        entry.button = button;
        if (nextAmount < amounts.size())
            amountWidget(amounts[nextAmount++], entry);
        entry.group = ReadGroup(&node, context);
        attributes.srcs.push_back(entry);
    }
    for (; nextAmount < amounts.size(); ++nextAmount)
    {
        // An amount left over has no button, so it cannot be hovered or coloured, and ReadSlotNode
        // passes over it. The node's group is not read for it.
        ModulationManagerAttributes::SrcEntry entry;
        entry.index = index;
        amountWidget(amounts[nextAmount], entry);
        attributes.srcs.push_back(entry);
    }
}

// Reads one dest node. A title can hold several component names split by ';', and all of them
// become entries with the node's index, so they show the same destination. The components must
// both control a parameter and offer the modulation interface, since ShowSource uses both sides.
void ReadDestNode(const XmlNode& node, std::size_t index, const std::string& title, UIBuilderContext& context,
                  ModulationManagerAttributes& attributes)
{
    const bool onlyOne = ReadBool(&node, "only-one-src", title, context);
    std::vector<std::string> selects;
    for (const XmlAttribute* s = node.first_attribute("select"); s != nullptr; s = s->next_attribute("select"))
        selects.push_back(ResolveConstants(Value(s), context.mStringConstants));
    const auto selectButton = [&](const std::string& name) {
        SmartComponent* button = Find(context, name);
        if (button == nullptr)
            throw CException(title + ": Component " + name + " not found.", kLocation, __LINE__);
        if (AsButton(button) == nullptr)
            throw CException(title + ": 'select' Component " + name + " not a buttoncontrolled.", kLocation, __LINE__);
        return button;
    };
    std::size_t nextSelect = 0;
    for (const XmlAttribute* t = node.first_attribute("title"); t != nullptr; t = t->next_attribute("title"))
    {
        const std::string list = ResolveConstants(Value(t), context.mStringConstants);
        std::size_t start = 0;
        // The bound includes list.size() so the last name is read too. For "a;b" the passes start
        // at 0 and 2, then start becomes 4 and the loop ends. An empty text gives one empty name,
        // which is skipped.
        while (start <= list.size())
        {
            // With no further ';', find returns npos, and min turns that into the end of the text.
            const std::size_t end = std::min(list.find(';', start), list.size());
            const std::string name = list.substr(start, end - start);
            start = end + 1;
            if (name.empty())
                continue;
            SmartComponent* component = Find(context, name);
            if (component == nullptr)
                throw CException(title + ": Component " + name + " not found.", kLocation, __LINE__);
            auto* controlled = dynamic_cast<IViewControlled*>(component);
            if (controlled == nullptr)
                throw CException(title + ": Component " + name + " doesn't control a parameter.", kLocation, __LINE__);
            auto* dest = dynamic_cast<ModulationManagerDest*>(component);
            if (dest == nullptr)
                throw CException(title + ": Component " + name + " doesn't have a parameter for modulation amount.",
                                 kLocation, __LINE__);
            ModulationManagerAttributes::DestEntry entry;
            entry.index = index;
            entry.component = component;
            entry.controlled = controlled;
            entry.dest = dest;
            entry.onlyOneSrc = onlyOne;
            entry.group = ReadGroup(&node, context);
            // Select buttons are handed out in order across all names of all titles: with the
            // title "a;b" and a single select, a receives it and b has none.
            if (nextSelect < selects.size())
                entry.select = selectButton(selects[nextSelect++]);
            attributes.dests.push_back(entry);
        }
    }
    // Surplus select names are only checked for existence and type. No entry keeps them.
    for (; nextSelect < selects.size(); ++nextSelect)
        selectButton(selects[nextSelect]);
}

} // namespace

// Takes over the parsed attributes, binds the role parameters, validates the widgets against them
// and shows the current selection. It throws on a mismatch, so an object that exists has a source
// parameter whose value count fits the number of src nodes.
ModulationManager::ModulationManager(const std::string& name, IParameterControllerGenerator* generator,
                                     ModulationManagerAttributes attributes)
    : ModulationManagerAttributes(std::move(attributes))
    , ISmartComponentListener(name)
    , IViewControlled(generator,
                      [&] {
                          // firstAmount has to come first, because ReadAmount and SetAmount move
                          // binding 0 from one amount to another, while the selection parameters
                          // must keep their own bindings. The lambda reads the attributes base,
                          // which must therefore be constructed before IViewControlled. That order
                          // follows the class declaration, not this list.
                          std::vector<std::uint32_t> ids;
                          for (std::int64_t id : {firstAmount, currentSrc, currentDest, firstActivated})
                              if (id >= 0)
                                  ids.push_back(static_cast<std::uint32_t>(id));
                          if (currentSrc < 0)
                              throw CException(name + ": Missing required parameter current-mod-src.", kLocation,
                                               __LINE__);
                          if (firstAmount < 0)
                              throw CException(name + ": Missing required parameter first-amount.", kLocation,
                                               __LINE__);
                          return ids;
                      }(),
                      nullptr)
{
    // Value 0 of the source parameter means "no source", so writing it drops the selection.
    RegisterSlot<void()>("UnselectModSrc", [this] { SetAmount(currentSrc, 0.0f, true); });
    RegisterSlot<void(int, float)>("SrcAmountChanged", [this](int id, float value) { OnSrcAmountChanged(id, value); });

    // A parameter without a controller counts as 0 values, which fails the checks below, as they
    // expect at least 1.
    const auto valueCount = [this](std::int64_t id) {
        IParameterController* controller = Controller(id);
        return controller != nullptr ? controller->GetNbDiscreteValues() : 0;
    };
    // One value more than there are sources is required, as value 0 stands for none: 3 sources
    // need 4 discrete values. Selection and the button states depend on this spacing.
    if (valueCount(currentSrc) != static_cast<int>(srcCount) + 1)
        throw CException(name + ": modulationmanager has " + std::to_string(srcCount) +
                             " sources, but the param for current mod source has " +
                             std::to_string(valueCount(currentSrc)) + " discrete values. It should have " +
                             std::to_string(srcCount + 1) + " values. (counting the value 0 for no src)",
                         kLocation, __LINE__);
    if (currentDest >= 0 && valueCount(currentDest) != static_cast<int>(destCount) + 1)
        throw CException(name + ": modulationmanager has " + std::to_string(destCount) +
                             " destinations, but the param for current mod dest has " +
                             std::to_string(valueCount(currentDest)) + " discrete values. It should have " +
                             std::to_string(destCount + 1) + " values. (counting the value 0 for no dest)",
                         kLocation, __LINE__);
    // A component can occur in several entries, so it is registered once and remembered. The
    // destructor and onSmartComponentDeleted work from that list.
    const auto listen = [this](SmartComponent* component) {
        if (component != nullptr && std::find(mListened.begin(), mListened.end(), component) == mListened.end())
        {
            component->AddSmartComponentListener(this);
            mListened.push_back(component);
        }
    };
    // Computes the normalised parameter value at which a button counts as on. Source index 1 with
    // 4 values gives 2 / 3, which Selection turns back into index 1. With 1 value or fewer the
    // divisor would be zero or negative, so 0 is used.
    const auto stateOnValue = [](IModulationSelectButton* button, std::size_t index) {
        const int m = button->GetSelectParamValueCount();
        button->SetStateOnValue(m > 1 ? static_cast<float>(index + 1) / static_cast<float>(m - 1) : 0.0f);
    };
    for (SrcEntry& entry : srcs)
    {
        // Entries made of an amount widget alone have no select button to check.
        if (IModulationSelectButton* button = AsButton(entry.button))
        {
            if (button->GetSelectParamId() != static_cast<std::uint32_t>(currentSrc))
                throw CException(name + ": src " + std::to_string(entry.index) + ": component " +
                                     entry.button->GetName() +
                                     " should be a buttoncontrolled connected to the current-mod-src param.",
                                 kLocation, __LINE__);
            stateOnValue(button, entry.index);
            if (hoverOnSrc)
                listen(entry.button);
        }
        // The signal ends in OnSrcAmountChanged, which recolours the source button while its
        // amount is being edited. The slot it names was registered at the top of this constructor.
        if (entry.amountComponent != nullptr &&
            !SignalConnector(entry.amountComponent, this).Connect("ParameterValueChangedWithParamId", "SrcAmountChanged"))
            throw CException("ModulationManager: Src Amount component should have a signal "
                             "ParameterValueChangedWithParamId",
                             kLocation, __LINE__);
    }
    for (DestEntry& entry : dests)
    {
        // A single registration delivers both hover and click events, so a destination with
        // onlyOneSrc is listened to for its clicks even when hoverOnSrc is off.
        if (hoverOnSrc || entry.onlyOneSrc)
            listen(entry.component);
        IModulationSelectButton* button = AsButton(entry.select);
        // Without a current-mod-dest parameter a select button has nothing to drive, so it is
        // neither checked nor listened to.
        if (currentDest >= 0 && button != nullptr)
        {
            if (button->GetSelectParamId() != static_cast<std::uint32_t>(currentDest))
                throw CException(name + ": dest " + std::to_string(entry.index) + ": 'select' component " +
                                     entry.select->GetName() +
                                     " should be a buttoncontrolled connected to the current-mod-dest param.",
                                 kLocation, __LINE__);
            listen(entry.select);
            stateOnValue(button, entry.index);
        }
    }
    // Brings the widgets in line with the stored selections. If the model holds both a source and
    // a destination, handling them here writes 0 to one of the two parameters.
    UpdateViewFromModel(static_cast<std::uint32_t>(currentSrc));
    if (currentDest >= 0)
        UpdateViewFromModel(static_cast<std::uint32_t>(currentDest));
}

// Stops the hover timers and unsubscribes from the widgets still alive. Deleted widgets have
// already left mListened, so no dangling pointer is called.
ModulationManager::~ModulationManager()
{
    stopTimer(0);
    stopTimer(1);
    for (SmartComponent* component : mListened)
        component->RemoveSmartComponentListener(this);
}

// Parses in a fixed order: parameters, style, colours, roles, then child nodes, as the constructor
// needs the final entries and counts. The slots come last because they are registered on the
// finished manager and point at its entries.
std::unique_ptr<ModulationManager> ModulationManager::Create(const XmlNode* node, const std::string& title,
                                                             UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, title, context);
    std::vector<std::uint32_t> ids = parameters.ids;
    if (ids.empty())
        ids.push_back(static_cast<std::uint32_t>(parameters.id));
    const XmlNode* style = nullptr;
    if (const XmlAttribute* styleAttr = node->first_attribute("predefined-style"))
    {
        const auto found = context.mPredefinedStyles.find(ResolveConstants(Value(styleAttr), context.mStringConstants));
        if (found == context.mPredefinedStyles.end())
            throw CException(title + ": predefined-style " + Value(styleAttr) + " not found.", kLocation, __LINE__);
        style = found->second;
    }
    ModulationManagerAttributes attributes;
    for (const char* name : {"src-color-assigned", "src-color-default"})
    {
        const XmlAttribute* attribute = GetNodeAttribute(name, node, style);
        if (attribute == nullptr)
            continue;
        const juce::Colour colour = AColour::GetColourFromAttribute(attribute, context);
        if (colour == kNoColour)
            throw CException(std::string("Cannot use transparentwhite colour for attribute ") + name +
                                 " on component " + Name(node) + "as it is the default value",
                             kLocation, __LINE__);
        (std::string(name) == "src-color-assigned" ? attributes.assignedColour : attributes.defaultColour) = colour;
    }
    if (ids.size() < 2)
        throw CException(title + ": ModulationManager requires at least 2 parameters: first mod amount and current "
                                 "mod src",
                         kLocation, __LINE__);
    // A title names the role outright, otherwise the position decides: the second untitled
    // parameter is current-mod-src. From the fifth on there is no default, so an untitled one
    // throws. If two parameters claim the same role, the later one wins.
    for (std::size_t i = 0; i < ids.size(); ++i)
    {
        const std::string role = i < parameters.titles.size() ? parameters.titles[i] : (i < 4 ? kRoles[i] : "");
        std::int64_t* slot = role == kRoles[0]   ? &attributes.firstAmount
                             : role == kRoles[1] ? &attributes.currentSrc
                             : role == kRoles[2] ? &attributes.currentDest
                             : role == kRoles[3] ? &attributes.firstActivated
                                                 : nullptr;
        if (slot == nullptr)
            throw CException(title + ": unknown parameter role " + role, kLocation, __LINE__);
        *slot = ids[i];
    }
    // These two switches are read from the node itself, so setting them in the predefined style
    // has no effect.
    attributes.hoverOnSrc = ReadBool(node, "hover-on-src", title, context);
    attributes.allowRmPopup = ReadBool(node, "allow-rm-popup", title, context);
    // The counter goes up once per src or dest node, not per widget, so the order of the nodes
    // decides which column or row of the parameter block they use.
    const auto walk = [&](const XmlNode* parent) {
        ForEachChildNode(
            parent, context,
            [&](const XmlNode& child) {
                const std::string name = Name(&child);
                if (name == "dest")
                    ReadDestNode(child, attributes.destCount++, title, context, attributes);
                else if (name == "src")
                    ReadSourceNode(child, attributes.srcCount++, title, context, attributes);
            },
            0);
    };
    // The node's own children are counted before the style's, which lets the checks below notice
    // when both supply the same kind. With 2 own dests and 1 from the style the count becomes 3
    // instead of 2, and it throws. A style that adds only sources to a node that has only dests is
    // accepted.
    walk(node);
    const std::size_t ownDests = attributes.destCount;
    const std::size_t ownSrcs = attributes.srcCount;
    if (style != nullptr)
    {
        walk(style);
        if (ownDests != 0 && attributes.destCount != ownDests)
            throw CException(title + ": can't have dest nodes in the predefined-style if there are dests in the "
                                     "modulationmanager node. (the order would be ambiguous)",
                             kLocation, __LINE__);
        if (ownSrcs != 0 && attributes.srcCount != ownSrcs)
            throw CException(title + ": can't have src nodes in the predefined-style if there are srcs in the "
                                     "modulationmanager node. (the order would be ambiguous)",
                             kLocation, __LINE__);
    }
    auto manager = std::make_unique<ModulationManager>(title, context.mParamControllerGenerator, std::move(attributes));
    for (const XmlNode* child = node->first_node("slot"); child != nullptr; child = child->next_sibling("slot"))
        manager->ReadSlotNode(child, context);
    return manager;
}

// Registers a slot on the manager that forwards a call to the named slot of the source buttons and
// destination components whose group is listed. The supported argument types are void, int and
// string.
void ModulationManager::ReadSlotNode(const XmlNode* node, UIBuilderContext& context)
{
    const auto required = [&](const char* name) {
        const XmlAttribute* attribute = node->first_attribute(name);
        XmlTools::RequireAttribute(attribute, kLocation, __LINE__, name);
        return Value(attribute);
    };
    const std::string title = required("title");
    const std::string groupsText = required("transfer_to_group");
    const std::string slot = required("slot");
    const std::string type = required("type");
    const std::string kind = type == "void" ? "SignalAllVoid"
                             : type == "int" ? "SignalAllInt"
                             : type == "string" ? "SignalAllString"
                                                : "";
    if (kind.empty())
        throw CException(GetListenerName() + ": slot \"type\" must be \"string\", \"int\" or \"void\".", kLocation,
                         __LINE__);
    std::vector<int> groups;
    std::size_t start = 0;
    // Splits at commas, and the pieces are expressions of their own: "1,2" selects groups 1 and 2.
    // The inclusive bound makes the last piece count as well.
    while (start <= groupsText.size())
    {
        const std::size_t end = std::min(groupsText.find(',', start), groupsText.size());
        groups.push_back(static_cast<int>(
            ArithmeticExpression::evaluate(groupsText.substr(start, end - start), context.mNumberConstants)));
        start = end + 1;
    }
    const auto inGroups = [&](int group) { return std::find(groups.begin(), groups.end(), group) != groups.end(); };
    auto dispatcher = std::make_unique<SignalDispatcher>(GetListenerName() + "_internal_dispatcher", kind, 0,
                                                         std::vector<std::string>{});
    // Entries made of an amount widget alone have no button to forward to.
    for (const SrcEntry& entry : srcs)
        if (entry.button != nullptr && inGroups(entry.group))
            dispatcher->AddTarget(entry.button, entry.button->GetName(), slot);
    for (const DestEntry& entry : dests)
        if (inGroups(entry.group))
            dispatcher->AddTarget(entry.component, entry.component->GetName(), slot);
    dispatcher->RegisterDispatchSlot();
    // The raw pointer stays valid after the move below, since only ownership changes hands. The
    // manager has to keep the dispatcher because the slot registered at the end calls into it.
    SignalDispatcher* d = dispatcher.get();
    mDispatchers.push_back(std::move(dispatcher));
    SignalSlotEntry entry;
    // The slot comes back as a boost::any, so the casts below must name exactly the signature that
    // belongs to the kind, or any_cast throws.
    d->GetSlot(kind, entry);
    if (type == "void")
        RegisterSlot<void()>(title, boost::any_cast<std::function<void()>>(entry.mValue));
    else if (type == "int")
        RegisterSlot<void(int)>(title, boost::any_cast<std::function<void(int)>>(entry.mValue));
    else
        RegisterSlot<void(const std::string&)>(title,
                                               boost::any_cast<std::function<void(const std::string&)>>(entry.mValue));
}

// Finds a controller by the id its binding has at this moment. Binding 0 moves between amounts, so
// this suits the selection parameters, not arbitrary amounts. Negative ids mean "no such
// parameter" and must be stopped before the cast to unsigned would turn them into large ids.
IParameterController* ModulationManager::Controller(std::int64_t paramId)
{
    if (paramId < 0)
        return nullptr;
    for (ParamEntry& entry : GetEntries())
        if (entry.mParamId == static_cast<std::uint32_t>(paramId))
            return entry.mController.get();
    return nullptr;
}

// Maps a source and destination to the amount's id, with the sources of one destination side by
// side. With firstAmount 100 and 3 sources, source 1 of destination 2 is 100 + 2 * 3 + 1 = 107.
// Out of range indices are logged and give -1, which ReadAmount and SetAmount accept.
// OnSrcAmountChanged does the reverse and must change together with this.
std::int64_t ModulationManager::AmountParam(std::size_t src, std::size_t dest) const
{
    if (firstAmount < 0)
        return -1;
    if (src >= srcCount)
    {
        VLOG("param", kLogError, "ModulationManager: out of range src index.");
        return -1;
    }
    if (dest >= destCount)
    {
        VLOG("param", kLogError, "ModulationManager: out of range dest index.");
        return -1;
    }
    return firstAmount + static_cast<std::int64_t>(dest * srcCount + src);
}

// Amounts are read and written through the manager's first binding, moved to the parameter.
float ModulationManager::ReadAmount(std::int64_t paramId)
{
    // Returns 0.0 when there is no parameter to read, which a caller cannot tell from a real
    // amount of 0.
    if (paramId < 0 || GetEntries().empty())
        return 0.0f;
    // The move must come before the controller is fetched, so that it is the one for the requested
    // parameter.
    SetParamIdForIndex(0, static_cast<std::uint32_t>(paramId));
    IParameterController* controller = GetEntries().front().mController.get();
    return controller != nullptr ? controller->GetValue() : 0.0f;
}

void ModulationManager::SetAmount(std::int64_t paramId, float value, bool notify)
{
    if (paramId < 0)
        return;
    // The selection parameters are written through their own bindings. Sending them through
    // binding 0 would leave two bindings on the same id.
    if (paramId == currentSrc || paramId == currentDest)
    {
        if (IParameterController* controller = Controller(paramId))
            controller->SetValue(value, notify);
        return;
    }
    SetParamIdForIndex(0, static_cast<std::uint32_t>(paramId));
    if (IParameterController* controller = GetEntries().front().mController.get())
        controller->SetValue(value, notify);
}

// Turns a selection parameter into a zero-based index, or -1 for none. With 4 values, 2/3 gives
// 2.67, cut to 2, so index 1. The value 1.0 gives 4, is limited to 3 and becomes index 2. The
// value 0 gives -1.
std::int64_t ModulationManager::Selection(std::int64_t paramId)
{
    IParameterController* controller = Controller(paramId);
    if (controller == nullptr)
        return -1;
    const int n = controller->GetNbDiscreteValues();
    const double product = static_cast<double>(n) * controller->GetValue();
    // Converting a double outside the int range is undefined, so such products become the smallest
    // int, which ends as -1 below.
    int k = product >= std::numeric_limits<int>::max() || product <= std::numeric_limits<int>::min()
                ? std::numeric_limits<int>::min()
                : static_cast<int>(product);
    k = std::min(k, n - 1);
    return n < 1 || k < 1 ? -1 : k - 1;
}

// Entries with the same index may differ, and the first one decides. 0.5 is the fallback when no
// entry has that index, for instance after its widget was deleted.
float ModulationManager::NeutralOf(std::size_t dest) const
{
    for (const DestEntry& entry : dests)
        if (entry.index == dest)
            return entry.dest->GetNeutralAmount();
    return 0.5f;
}

void ModulationManager::Colour(const SrcEntry& entry, bool assigned)
{
    if (IModulationSelectButton* button = AsButton(entry.button))
        button->ApplyOffColour(assigned ? assignedColour : defaultColour);
}

// Reacts to the two selection parameters and ignores other ids. It keeps source and destination
// selection exclusive by writing 0 to the opposite parameter. Should that write lead back here,
// the cleared side reads as -1 and the recursion ends there.
void ModulationManager::UpdateViewFromModel(std::uint32_t paramId)
{
    if (static_cast<std::int64_t>(paramId) == currentSrc)
    {
        mSelectedSrc = Selection(currentSrc);
        ShowSource(mSelectedSrc);
        if (mSelectedSrc != -1 && mSelectedDest != -1 && currentDest >= 0)
            SetAmount(currentDest, 0.0f, true);
        return;
    }
    if (currentDest >= 0 && static_cast<std::int64_t>(paramId) == currentDest)
    {
        mSelectedDest = Selection(currentDest);
        ShowDestination(mSelectedDest);
        if (mSelectedDest == -1)
            return;
        // A real selection replaces any hover preview. Forgetting the hovered destination and its
        // pending timer keeps an old preview from returning later.
        mHoveredDest = -1;
        stopTimer(1);
        if (mSelectedSrc != -1)
            SetAmount(currentSrc, 0.0f, true);
    }
}

// Makes the destination widgets display and edit the amounts of one source by moving their
// bindings to that source's parameters. A negative source hides the modulation display and leaves
// the bindings where they were.
void ModulationManager::ShowSource(std::int64_t source)
{
    for (DestEntry& entry : dests)
    {
        if (source < 0)
        {
            entry.dest->ShowModulation(false);
            continue;
        }
        const std::int64_t amount = AmountParam(static_cast<std::size_t>(source), entry.index);
        const int amountIdx = entry.dest->GetAmountParamIdx();
        if (amount >= 0)
        {
            // The view is refreshed right after the move and before the display is switched on, so
            // it does not appear with the previous source's value.
            entry.controlled->SetParamIdForIndex(amountIdx, static_cast<std::uint32_t>(amount));
            entry.controlled->UpdateViewFromModel(static_cast<std::uint32_t>(amount));
        }
        const int activatedIdx = entry.dest->GetActivatedParamIdx();
        if (firstActivated >= 0 && activatedIdx != -1)
        {
            // The activation parameters use the same layout as the amounts: with firstActivated
            // 200 and 3 sources, source 1 of destination 2 is 207.
            const std::int64_t activated =
                firstActivated + static_cast<std::int64_t>(static_cast<std::size_t>(source) + entry.index * srcCount);
            entry.controlled->SetParamIdForIndex(activatedIdx, static_cast<std::uint32_t>(activated));
            entry.controlled->UpdateViewFromModel(static_cast<std::uint32_t>(activated));
        }
        entry.dest->ShowModulation(true);
    }
}

// Colours the source buttons by whether they modulate this destination, and points the amount
// widgets at its parameters. A negative index puts back the default colour but leaves the amount
// widgets on their last binding.
void ModulationManager::ShowDestination(std::int64_t dest)
{
    if (dest < 0)
    {
        for (const SrcEntry& entry : srcs)
            Colour(entry, false);
        return;
    }
    const auto found = std::find_if(dests.begin(), dests.end(),
                                    [&](const DestEntry& e) { return e.index == static_cast<std::size_t>(dest); });
    // The destination's widget may have been deleted, in which case the colours stay as they are.
    if (found == dests.end())
        return;
    const float neutral = found->dest->GetNeutralAmount();
    for (const SrcEntry& entry : srcs)
    {
        const std::int64_t amount = AmountParam(entry.index, static_cast<std::size_t>(dest));
        const float value = ReadAmount(amount);
        // The comparison is exact: with a neutral amount of 0.5, a stored 0.5 counts as unassigned
        // and 0.51 as assigned. Resets therefore write the neutral value itself.
        Colour(entry, value != neutral);
        if (entry.amount != nullptr && amount >= 0)
        {
            entry.amount->SetParamIdForIndex(0, static_cast<std::uint32_t>(amount));
            entry.amount->UpdateViewFromModel(static_cast<std::uint32_t>(amount));
        }
    }
}

// Recolours one source button while its amount changes. The id is decoded back to its pair: with
// firstAmount 100 and 3 sources, 107 has offset 7, so source 7 % 3 = 1 and destination 7 / 3 = 2.
// Ids outside the block are ignored.
void ModulationManager::OnSrcAmountChanged(int paramId, float value)
{
    const std::int64_t total = static_cast<std::int64_t>(srcCount * destCount);
    if (firstAmount < 0 || paramId < firstAmount || paramId - firstAmount >= total || srcCount == 0)
        return;
    const auto offset = static_cast<std::size_t>(paramId - firstAmount);
    const std::size_t s = offset % srcCount;
    const std::size_t d = offset / srcCount;
    const float neutral = NeutralOf(d);
    for (const SrcEntry& entry : srcs)
        if (entry.index == s && entry.button != nullptr)
            Colour(entry, value != neutral);
}

// Records what the mouse is over and leaves the display to a timer. Restarting the 50 ms timer
// merges quick moves: leaving source 1 and entering source 2 within that time shows source 2
// directly, with no return to the selection in between.
void ModulationManager::Hover(SmartComponent* component, bool enter)
{
    for (const SrcEntry& entry : srcs)
        if (entry.button != nullptr && entry.button == component)
        {
            // An exit with no hover recorded changes nothing, so it starts no timer.
            if (enter || mHoveredSrc != -1)
            {
                mHoveredSrc = enter ? static_cast<std::int64_t>(entry.index) : -1;
                startTimer(0, 50);
            }
            return;
        }
    // A selected destination blocks previews of other destinations. Source buttons are handled
    // above this test, so hovering them still works.
    if (mSelectedDest != -1)
        return;
    for (const DestEntry& entry : dests)
        if (entry.component == component || (entry.select != nullptr && entry.select == component))
        {
            if (enter || mHoveredDest != -1)
            {
                mHoveredDest = enter ? static_cast<std::int64_t>(entry.index) : -1;
                startTimer(1, 50);
            }
            return;
        }
}

void ModulationManager::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    Hover(component, true);
}

void ModulationManager::onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent&)
{
    Hover(component, false);
}

void ModulationManager::timerCallback(int timerId)
{
    // Timers repeat until stopped, and one hover needs a single update. Stopping first also covers
    // a step that throws.
    stopTimer(timerId);
    // A hover step that fails is dropped; the next hover tries again.
    try
    {
        if (timerId == 0)
        {
            // When the hover has ended, the model is read again, which shows the selected source
            // or hides the modulation if there is none.
            if (mHoveredSrc != -1)
                ShowSource(mHoveredSrc);
            else
                UpdateViewFromModel(static_cast<std::uint32_t>(currentSrc));
        }
        else if (timerId == 1)
            ShowDestination(mSelectedDest != -1 ? mSelectedDest : mHoveredDest);
    }
    catch (const std::exception& error)
    {
        VLOG_LOC("gui", kLogError, "hover step failed: ", error.what());
    }
    catch (...)
    {
        VLOG_LOC("gui", kLogError, "hover step failed");
    }
}

void ModulationManager::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    for (const DestEntry& entry : dests)
        if (entry.component == component)
        {
            // For a destination limited to one source, a click while a source is selected resets
            // the amounts of the other sources to neutral and leaves the selected one alone.
            if (entry.onlyOneSrc && mSelectedSrc != -1)
                for (std::size_t i = 0; i < srcCount; ++i)
                    if (static_cast<std::int64_t>(i) != mSelectedSrc)
                        SetAmount(AmountParam(i, entry.index), entry.dest->GetNeutralAmount(), false);
            // A click on the destination widget ends here whatever the button, so the menu opens
            // only from its select button.
            return;
        }
    if (!allowRmPopup || !event.mods.isRightButtonDown())
        return;
    for (const DestEntry& entry : dests)
        if (entry.select != nullptr && entry.select == component)
        {
            ShowDestMenu(entry);
            return;
        }
}

// Offers to remove the sources assigned to a destination. The entries are numbered from 1 in the
// order of the collected sources, and 0 means nothing was chosen.
void ModulationManager::ShowDestMenu(const DestEntry& entry)
{
    if (IModulationSelectButton* button = AsButton(entry.select))
        if (!button->IsButtonOn())
            button->SwitchOn();
    const float neutral = NeutralOf(entry.index);
    std::vector<std::size_t> collected;
    for (const SrcEntry& src : srcs)
        if (ReadAmount(AmountParam(src.index, entry.index)) != neutral)
            collected.push_back(src.index);
    std::vector<MenuItem> items;
    if (collected.empty())
    {
        items.push_back({true, 0, "No mod assigned"});
        if (mMenuRunner)
            mMenuRunner(items, entry.select);
        return;
    }
    items.push_back({true, 0, "Modulators"});
    std::vector<std::string> names;
    if (IParameterController* controller = Controller(currentSrc))
        names = controller->GetDiscreteValues();
    for (std::size_t i = 0; i < collected.size(); ++i)
    {
        // The source names come from the discrete values, where position 0 is "no source", so
        // source 1 is at position 2. If the list is too short, the name is left blank.
        const std::size_t at = collected[i] + 1;
        items.push_back({false, static_cast<int>(i + 1), "Remove " + (at < names.size() ? names[at] : std::string())});
    }
    // "Remove All" takes the number after the last source: with 2 sources the entries are 1 and 2,
    // and it is 3. With a single source it would only repeat the entry above.
    if (collected.size() >= 2)
    {
        items.push_back({false, 0, {}, true});
        items.push_back({false, static_cast<int>(collected.size() + 1), "Remove All"});
    }
    // Without a menu runner this acts as if the menu had been dismissed.
    const int chosen = mMenuRunner ? mMenuRunner(items, entry.select) : 0;
    if (chosen <= 0)
        return;
    if (chosen == static_cast<int>(collected.size()) + 1 && collected.size() >= 2)
        for (std::size_t src : collected)
            SetAmount(AmountParam(src, entry.index), neutral, false);
    else if (chosen <= static_cast<int>(collected.size()))
        SetAmount(AmountParam(collected[static_cast<std::size_t>(chosen - 1)], entry.index), neutral, false);
    // The amounts were written with notify off, so the colours and amount widgets are brought up
    // to date here.
    ShowDestination(static_cast<std::int64_t>(entry.index));
}

// Drops the pointers to a widget that is going away. The remaining entries keep their stored index
// and srcCount and destCount stay unchanged, so erasing an entry does not shift the parameter
// mapping.
void ModulationManager::onSmartComponentDeleted(SmartComponent* component)
{
    const auto dest = std::find_if(dests.begin(), dests.end(), [&](const DestEntry& e) { return e.component == component; });
    if (dest != dests.end())
        dests.erase(dest);
    const auto src = std::find_if(srcs.begin(), srcs.end(), [&](const SrcEntry& e) { return e.button == component; });
    if (src != srcs.end())
        srcs.erase(src);
    // A destination that loses only its select button stays usable, so the pointer is cleared and
    // the entry kept.
    for (DestEntry& entry : dests)
        if (entry.select == component)
            entry.select = nullptr;
    mListened.erase(std::remove(mListened.begin(), mListened.end(), component), mListened.end());
}

} // namespace Velmora::JuceVelmoraLib
