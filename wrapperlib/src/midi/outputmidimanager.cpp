/*
 * Reads hardware controllers and their actions from XML, opens the MIDI output of the selected one
 * and turns parameter changes into system-exclusive messages. A load checks the file strictly,
 * throws on a bad entry and ends by selecting the default controller, which opens its port and
 * runs its init actions. After that, parameter changes are filtered by origin and pass through
 * SendAction to one method per action type. The current controller is remembered by name, and a
 * null output means that nothing is sent.
 */
#include "wrapperlib/src/midi/outputmidimanager.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/platform/clock.h"
#include "wrapperlib/src/params/iparammanager.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace Velmora::WrapperLib {

namespace {

using namespace HardwareMessages;

// The position in this table is the action type itself: readType returns the index it finds, so
// the order must match the kAction constants.
const char* const kTypeNames[kActionTypeCount] = {"set_value", "set_led", "set_led_color", "lcd",
                                                  "send_current_values"};

std::string Text(const XmlAttribute* attribute)
{
    // The length is passed because rapidxml strings need not end in a zero, depending on the parse
    // flags.
    return std::string(attribute->value(), attribute->value_size());
}

std::string NodeName(const XmlNode* node)
{
    return std::string(node->name(), node->name_size());
}

// Being noreturn lets a function or lambda that must return a value, such as readType, end on this
// call.
[[noreturn]] void Fail(const std::string& message)
{
    VTHROW(message);
}

// Every attribute of that name, in attribute order.
std::vector<std::string> AttributeList(const XmlNode* node, const char* name)
{
    std::vector<std::string> values;
    for (const XmlAttribute* attribute = node->first_attribute(name); attribute != nullptr;
         attribute = attribute->next_attribute(name))
        values.push_back(Text(attribute));
    return values;
}

// A decimal unsigned integer (leading blanks, digits up to the first other character).
bool ParseUnsigned(const std::string& text, std::uint32_t& out)
{
    const char* start = text.c_str();
    while (*start == ' ' || *start == '\t')
        ++start;
    // strtoull would accept "-1" and wrap it to a huge number, so the first character must be a
    // digit. "12abc" still reads as 12.
    if (*start < '0' || *start > '9')
        return false;
    // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise look like a new one. 4294967296 does fit its result type and is refused by the
    // second test.
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(start, &end, 10);
    if (errno == ERANGE || value > 0xFFFFFFFFull)
        return false;
    out = static_cast<std::uint32_t>(value);
    return true;
}

// A decimal integer, as above with an optional sign.
bool ParseSigned(const std::string& text, std::int64_t& out)
{
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // An end pointer that has not moved means no digits were found; without this test such text
    // would read as 0.
    if (end == text.c_str() || errno == ERANGE)
        return false;
    out = value;
    return true;
}

// An integer whose base follows its prefix (0x hexadecimal, 0 octal, else decimal).
bool ParseWithBase(const std::string& text, std::int64_t& out)
{
    errno = 0;
    char* end = nullptr;
    // With base 0, "0x40" gives 64, "010" gives 8 and "64" gives 64.
    const long long value = std::strtoll(text.c_str(), &end, 0);
    if (end == text.c_str() || errno == ERANGE)
        return false;
    out = value;
    return true;
}

std::int64_t NowNs()
{
    // A tick counts as 100 ns, which brings the time to the unit of lastCcTimeNs.
    return Platform::SteadyTicks() * 100;
}

float FloatOf(const ParamValue& value)
{
    // Data values and non-finite floats count as 0. SetValue casts the result to an integer, which
    // is undefined for NaN or infinity.
    if (!value.IsFloat())
        return 0.0f;
    const float v = value.GetFloat();
    return std::isfinite(v) ? v : 0.0f;
}

std::uint32_t OnOf(const OutputMidiAction& action)
{
    // The parser stores only 0 to 127, so a negative onValue means the attribute was absent and
    // the largest data byte is used. An explicit onvalue of 0 stays 0.
    return action.onValue >= 0 ? static_cast<std::uint32_t>(action.onValue) : 127u;
}

std::string JoinItems(const std::vector<std::int32_t>& items)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        if (i > 0)
            text += ",";
        text += std::to_string(items[i]);
    }
    return text;
}

bool IsItemAction(std::int32_t type)
{
    return type == kActionSetValue || type == kActionSetLed || type == kActionSetLedColor;
}

} // namespace

const char* OutputMidiActionTypeName(std::int32_t type)
{
    // The range check keeps the table lookup valid for any number, so the result can go straight
    // into a log line.
    return type >= 0 && type < kActionTypeCount ? kTypeNames[type] : "";
}

// The parameter manager is not owned and may be null: the item count check and SendCurrentValues
// are then skipped, while parameter changes are still sent.
OutputMidiManager::OutputMidiManager(IParamManager* paramManager, std::unique_ptr<IMidiOutputDevices> devices)
    : mParamManager(paramManager),
      mDevices(devices != nullptr ? std::move(devices) : CreateJuceMidiOutputDevices()),
      mManufacturerId(DefaultManufacturerId())
{
}

OutputMidiManager::~OutputMidiManager() = default;

bool OutputMidiManager::SetManufacturerId(const ManufacturerId& id)
{
    // The id travels inside system-exclusive messages, where data bytes have the top bit clear.
    // The whole id is checked before it is stored, so a refused one leaves the old id intact.
    for (const std::uint8_t byte : id)
        if (byte >= 0x80)
            return false;
    mManufacturerId = id;
    return true;
}

// --- the controllers file ----------------------------------------------------------------------

bool OutputMidiManager::LoadControllersFile(const std::string& path, const JuceVelmoraLib::ParamIdFromName& lookup)
{
    // rapidxml nodes point into the document and the text buffer, so both must live until the load
    // is done. What the controllers keep is copied into std::string.
    XmlDocument document;
    std::string buffer;
    XmlNode* root = nullptr;
    try
    {
        root = XmlTools::OpenRootNode(path, document, buffer, false);
    }
    catch (const rapidxml::parse_error& error)
    {
        VLOG("midi", kLogError, "Error when parsing xml file: ", error.what());
        // The call with a null root clears the controllers and closes the output, so the caller
        // that catches the rethrown error does not go on with the previous file's setup.
        LoadMIDIControllers(nullptr, path, lookup);
        throw;
    }
    return LoadMIDIControllers(root, path, lookup);
}

bool OutputMidiManager::LoadMIDIControllers(XmlNode* rootnode, const std::string& path,
                                            const JuceVelmoraLib::ParamIdFromName& lookup)
{
    // The old state is dropped before anything is checked: whichever way the load fails, the
    // former port is closed and no controller is current.
    mControllers.clear();
    mOutput.reset();
    mCurrentName.clear();
    if (rootnode == nullptr)
    {
        VLOG_LOC("midi", kLogError, " Error on opening XML file : ", path);
        return false;
    }
    // A file without controllers is a valid case: it is logged as information, and the default
    // controller is not required.
    if (rootnode->first_node("controller") == nullptr)
    {
        VLOG_LOC("midi", kLogInfo, path, ": no output midi config.");
        return false;
    }
    const XmlNode* defaultNode = rootnode->first_node("defaultcontroller");
    XmlTools::RequireNode(defaultNode, __FILE__, __LINE__, "defaultcontroller");
    const XmlAttribute* defaultName = defaultNode->first_attribute("name");
    XmlTools::RequireAttribute(defaultName, __FILE__, __LINE__, "name");
    const std::string defaultControllerName = Text(defaultName);

    for (XmlNode* node = rootnode->first_node("controller"); node != nullptr; node = node->next_sibling("controller"))
    {
        auto controller = std::make_unique<OutputMidiController>();
        const XmlAttribute* name = node->first_attribute("name");
        XmlTools::RequireAttribute(name, __FILE__, __LINE__, "name");
        controller->name = Text(name);
        controller->outputNames = AttributeList(node, "midiname");
        // AttributeList reports absence as an empty list, so a null is handed over to raise the
        // usual error for a missing attribute.
        if (controller->outputNames.empty())
            XmlTools::RequireAttribute(nullptr, __FILE__, __LINE__, "midiname");
        controller->inputNames = AttributeList(node, "inputname");
        // Input and output names pair up by position, because selectedPort indexes both lists.
        // That is why the counts must agree, and why a missing input list becomes a copy of the
        // outputs.
        if (controller->inputNames.empty())
            controller->inputNames = controller->outputNames;
        else if (controller->inputNames.size() != controller->outputNames.size())
            Fail(path + ": " + controller->name +
                 " : there must be as much midi input names as output names.(or don't give any input name to use "
                 "the same as output).");
        if (const XmlAttribute* open = node->first_attribute("openoutput"))
            controller->openOutput = XmlTools::ReadBoolAttribute(open, NodeName(node));
        mControllers.push_back(std::move(controller));
        LoadControllerActions(node, *mControllers.back(), lookup);
    }

    bool listed = false;
    for (const auto& controller : mControllers)
        listed = listed || controller->name == defaultControllerName;
    // A default that no controller node describes still becomes selectable. Its entry has no port
    // names and no actions, so selecting it closes the output and sends nothing.
    if (!listed)
    {
        auto empty = std::make_unique<OutputMidiController>();
        empty->name = defaultControllerName;
        mControllers.push_back(std::move(empty));
    }
    // The name is certain to be found by now; -1 asks for the first of its ports that is present.
    SelectController(FindController(defaultControllerName), -1);
    return true;
}

// Works on a document of its own and leaves the loaded controllers and the open port alone. A
// parse error gives an empty list here, not an exception, but a missing default controller or name
// is still raised as an error. Names come in file order, with the default added at the end if no
// controller node has it.
std::vector<std::string> OutputMidiManager::ParseControllerNames(const std::string& path)
{
    std::vector<std::string> names;
    XmlDocument document;
    std::string buffer;
    XmlNode* root = nullptr;
    try
    {
        root = XmlTools::OpenRootNode(path, document, buffer, false);
    }
    catch (const rapidxml::parse_error& error)
    {
        VLOG("midi", kLogError, "Error when parsing xml file: ", error.what());
        root = nullptr;
    }
    if (root == nullptr)
    {
        VLOG_LOC("midi", kLogError, " Error on opening XML file : ", path);
        return names;
    }
    if (root->first_node("controller") == nullptr)
    {
        VLOG_LOC("midi", kLogInfo, path, ": no MIDI controller.");
        return names;
    }
    const XmlNode* defaultNode = root->first_node("defaultcontroller");
    XmlTools::RequireNode(defaultNode, __FILE__, __LINE__, "defaultcontroller");
    const XmlAttribute* defaultName = defaultNode->first_attribute("name");
    XmlTools::RequireAttribute(defaultName, __FILE__, __LINE__, "name");
    for (XmlNode* node = root->first_node("controller"); node != nullptr; node = node->next_sibling("controller"))
    {
        const XmlAttribute* name = node->first_attribute("name");
        XmlTools::RequireAttribute(name, __FILE__, __LINE__, "name");
        names.push_back(Text(name));
    }
    if (std::find(names.begin(), names.end(), Text(defaultName)) == names.end())
        names.push_back(Text(defaultName));
    return names;
}

std::int32_t OutputMidiManager::ParseActionVersion(const XmlNode* node, std::int32_t type,
                                                   const std::string& typeText, const std::string& controller)
{
    const XmlAttribute* attribute = node->first_attribute("version");
    XmlTools::RequireAttribute(attribute, __FILE__, __LINE__, "version");
    const std::string text = Text(attribute);
    std::uint32_t version = 0;
    if (!ParseUnsigned(text, version))
        Fail(controller + ": Bad version for action node: '" + text + "'");
    if (version != 1 && version != 2)
        Fail(controller + ": Bad version for action node: '" + text + "'. Max version is " + std::to_string(2));
    // Version 1 carries set_value and set_led; version 2 adds set_led_color and lcd.
    // send_current_values passes with neither, so it is refused as the type of an actions group
    // and can only be written as a single action node.
    const bool supported = type == kActionSetValue || type == kActionSetLed ||
                           ((type == kActionSetLedColor || type == kActionLcd) && version == 2);
    if (!supported)
        Fail(controller + ": Action '" + typeText + "' not supported by protocol version " + std::to_string(version));
    return static_cast<std::int32_t>(version);
}

// Reads the attributes that single action nodes and the children of a group have in common. The
// caller must already have set type, version and, for a parameter, paramId, since the checks below
// depend on them. Faults in the file are raised through Fail, so a half-filled action is not added
// to the controller.
void OutputMidiManager::ReadActionAttributes(const XmlNode* node, OutputMidiAction& action,
                                             const std::string& typeText, const std::string& controller,
                                             const std::string& paramName, bool forParam)
{
    const std::string& c = controller;
    if (const XmlAttribute* on = node->first_attribute("onvalue"))
    {
        if (action.type == kActionLcd || action.type == kActionSendCurrentValues)
            Fail(c + ": " + typeText + ": can't have 'onvalue' attribute.");
        std::int64_t value = 0;
        // The base follows the prefix, so "0x7F" is accepted as 127; the range check then keeps
        // the value within one data byte.
        if (!ParseWithBase(Text(on), value))
            Fail(c + ": Bad onvalue: " + Text(on));
        if (value < 0 || value > 127)
            Fail(c + ": onvalue must be between 0 and 127.");
        action.onValue = static_cast<std::int32_t>(value);
    }

    const XmlAttribute* transmit = node->first_attribute("transmitfromcc");
    const XmlAttribute* only = node->first_attribute("onlyfromcc");
    // Presence alone counts here: the pair is refused even if one of them is false. A single
    // attribute set to false leaves the normal mode in place.
    if (transmit != nullptr && only != nullptr)
        Fail(c + ": can't have both transmitfromcc and onlyfromcc.");
    action.ccMode = kCcModeNormal;
    if (transmit != nullptr && XmlTools::ReadBoolAttribute(transmit, NodeName(node)))
        action.ccMode = kCcModeTransmitFromCc;
    if (only != nullptr && XmlTools::ReadBoolAttribute(only, NodeName(node)))
        action.ccMode = kCcModeOnlyFromCc;

    const XmlAttribute* itemId = node->first_attribute("itemid");
    const bool hasItems = node->first_node("item") != nullptr;
    if (IsItemAction(action.type))
    {
        const std::string prefix = forParam ? c + ": action on param " + paramName : c + ": action on init ";
        // Exactly one of the two forms must be given, because the sending methods use the list
        // only when itemId is 0.
        if (itemId != nullptr && hasItems)
            Fail(prefix + ": can't have an itemid attribute and a list of items'");
        if (itemId == nullptr && !hasItems)
            Fail(prefix + ": must have either an itemid attribute or a list of items'");
        // Both versions carry the item in one data byte: larger ids would put a status byte
        // inside the system-exclusive message or address another item.
        const auto refuseWide = [&](std::int64_t id) {
            if (id < 0 || id > static_cast<std::int64_t>(kMaxItemId))
                Fail(c + ": itemid " + std::to_string(id) + " can't be sent by protocol version " +
                     std::to_string(action.version) + " (must be between 1 and 127).");
        };
        if (itemId != nullptr)
        {
            std::uint32_t id = 0;
            if (!ParseUnsigned(Text(itemId), id))
                Fail(c + ": Bad itemid: " + Text(itemId));
            refuseWide(id);
            action.itemId = id;
        }
        for (const XmlNode* item = node->first_node("item"); item != nullptr; item = item->next_sibling("item"))
        {
            const XmlAttribute* id = item->first_attribute("itemid");
            const XmlAttribute* off = item->first_attribute("all_items_off");
            // The comparison is true when both attributes are present or both are missing, so one
            // test covers the two wrong cases.
            if ((id == nullptr) == (off == nullptr))
                Fail(c + ": must have EITHER an itemid=Item HW or all_items_off='1' (all others items are off)");
            if (id != nullptr)
            {
                std::int64_t value = 0;
                if (!ParseSigned(Text(id), value) || value < INT32_MIN || value > INT32_MAX)
                    Fail(c + ": Bad itemid: " + Text(id));
                // Zero is reserved in the list as the mark for "no item on", so it may not be
                // written as an id; only all_items_off stores it.
                if (value == 0)
                    Fail(c + ": cannot have itemid=0. You must use all_items_off='1' (all others items are off)");
                refuseWide(value);
                action.items.push_back(static_cast<std::int32_t>(value));
            }
            else
            {
                if (Text(off) != "1")
                    Fail(c + ": noitem=1 is the only syntax enabled with attribute all_items_off");
                // The entry keeps its place in the list, so the value at that position switches
                // the other items off and none on.
                action.items.push_back(0);
            }
        }
        // Entry i of the list belongs to value i of a discrete parameter, so the counts must
        // match: three value names need three item nodes. A parameter that cannot be found, or is
        // not discrete, skips the check.
        if (hasItems && forParam && mParamManager != nullptr)
        {
            ParamInterface* param = nullptr;
            try
            {
                param = mParamManager->GetParamInterface(action.paramId);
            }
            catch (const std::exception&)
            {
                param = nullptr;
            }
            if (param != nullptr && param->IsDiscrete() && param->GetNbValueNames() != action.items.size())
                Fail(c + ": nb items (" + std::to_string(action.items.size()) + ") MUST BE EQUAL to param nb items (" +
                     std::to_string(param->GetNbValueNames()) + ")");
        }
    }
    else if (itemId != nullptr || hasItems)
        Fail(c + ": " + typeText + " action can't have an itemid attribute or a list of items.'");
}

// Single action nodes are read first, then the groups, then the flags. The action lists keep that
// order and not the order of mixed nodes in the file, and sending walks them from front to back.
void OutputMidiManager::LoadControllerActions(XmlNode* node, OutputMidiController& controller,
                                              const JuceVelmoraLib::ParamIdFromName& lookup)
{
    const std::string& c = controller.name;
    const auto readType = [&](const XmlNode* element, std::string& typeText) {
        const XmlAttribute* type = element->first_attribute("type");
        XmlTools::RequireAttribute(type, __FILE__, __LINE__, "type");
        typeText = Text(type);
        for (std::int32_t i = 0; i < kActionTypeCount; ++i)
            if (typeText == kTypeNames[i])
                return i;
        Fail(c + ": Unknown midi message type '" + typeText + "'");
    };
    const auto resolve = [&](const std::string& name) {
        // Without a lookup function each name answers -1, like an unknown one, and the load fails.
        const std::int32_t id = lookup ? lookup(name) : -1;
        if (id == -1)
            Fail(c + ": bad parameter name: " + name);
        return static_cast<std::uint32_t>(id);
    };

    for (XmlNode* element = node->first_node("action"); element != nullptr; element = element->next_sibling("action"))
    {
        std::string typeText;
        OutputMidiAction action;
        action.type = readType(element, typeText);
        // send_current_values builds no message of its own, but SendAction refuses versions other
        // than 1 and 2, so it is given 1 without reading the attribute.
        action.version =
            action.type == kActionSendCurrentValues ? 1 : ParseActionVersion(element, action.type, typeText, c);
        if (element->first_attribute("init") != nullptr)
        {
            // There is no text to show at init: init actions are sent with the float 1.0, and
            // DisplayString sends data values only.
            if (action.type == kActionLcd)
                Fail(c + ": lcd action can't be done at init.");
            ReadActionAttributes(element, action, typeText, c, std::string(), false);
            controller.initActions.push_back(action);
        }
        else if (const XmlAttribute* param = element->first_attribute("param"))
        {
            action.paramId = resolve(Text(param));
            ReadActionAttributes(element, action, typeText, c, Text(param), true);
            controller.paramActions.push_back(action);
        }
        else
            Fail("  " + c +
                 ": single action node requires \"init\" or \"param\" attribute.\n  Did you mean \"actions\" instead "
                 "of \"action\" ?\n");
    }

    for (XmlNode* group = node->first_node("actions"); group != nullptr; group = group->next_sibling("actions"))
    {
        std::string typeText;
        const std::int32_t type = readType(group, typeText);
        const std::int32_t version = ParseActionVersion(group, type, typeText, c);
        if (group->first_attribute("init") != nullptr || group->first_attribute("param") != nullptr)
            Fail("  " + c +
                 ": actions node can't have \"init\" or \"param\" attribute (must be child nodes).\n  Did you mean "
                 "\"action\" instead of \"actions\" ?\n");
        for (XmlNode* child = group->first_node(); child != nullptr; child = child->next_sibling())
        {
            // Text between the elements also appears as child nodes. Those are skipped here, and
            // elements with other names fall through both tests below without effect.
            if (child->type() != rapidxml::node_element)
                continue;
            const std::string childName = NodeName(child);
            // A new action for each child keeps one child's items or onvalue from leaking into the
            // next.
            OutputMidiAction action;
            action.type = type;
            action.version = version;
            if (childName == "param")
            {
                const XmlAttribute* param = child->first_attribute("param");
                XmlTools::RequireAttribute(param, __FILE__, __LINE__, "param", c);
                action.paramId = resolve(Text(param));
                ReadActionAttributes(child, action, typeText, c, Text(param), true);
                controller.paramActions.push_back(action);
            }
            else if (childName == "init")
            {
                if (type == kActionLcd)
                    Fail(c + ": lcd or display_value action can't be done at init.");
                ReadActionAttributes(child, action, typeText, c, std::string(), false);
                controller.initActions.push_back(action);
            }
        }
    }

    for (XmlNode* flags = node->first_node("flags"); flags != nullptr; flags = flags->next_sibling("flags"))
        if (const XmlAttribute* display = flags->first_attribute("display_values"))
        {
            // Each flags node sets or clears just this bit, so the last one that has the attribute
            // decides.
            if (XmlTools::ReadBoolAttribute(display, NodeName(flags)))
                controller.flags |= OutputMidiController::kFlagDisplayValues;
            else
                controller.flags &= ~OutputMidiController::kFlagDisplayValues;
        }
}

// --- controllers and ports ---------------------------------------------------------------------

const OutputMidiController& OutputMidiManager::FindController(const std::string& name) const
{
    // The first match wins if a name occurs twice. For an unknown name the empty controller is
    // returned, so callers need no null test and their loops simply find nothing to do.
    for (const auto& controller : mControllers)
        if (controller->name == name)
            return *controller;
    return mEmptyController;
}

const OutputMidiController& OutputMidiManager::GetCurrentController() const
{
    return FindController(mCurrentName);
}

void OutputMidiManager::SelectController(const OutputMidiController& controller, std::int32_t portIndex)
{
    // The parameter is const and may be the shared empty controller. Looking for its address in
    // the list finds the writable entry, so the chosen port is recorded only in a listed
    // controller.
    OutputMidiController* own = nullptr;
    for (const auto& listed : mControllers)
        if (listed.get() == &controller)
            own = listed.get();
    // The controller becomes current whether or not a port can be opened. The old output is closed
    // before the early returns, so a controller without one cannot go on sending to its
    // predecessor's device.
    mCurrentName = controller.name;
    mOutput.reset();
    if (!controller.openOutput || controller.outputNames.empty())
        return;
    const std::vector<std::string> devices = mDevices->GetDeviceNames();
    const auto present = [&devices](const std::string& name) {
        return std::find(devices.begin(), devices.end(), name) != devices.end();
    };
    std::int32_t chosen = -1;
    // A negative index takes the first name that is present; a given index is taken only if that
    // very device is present. With ports A and B and only B connected, -1 chooses 1, while 0
    // chooses nothing and leaves the output closed.
    if (portIndex < 0)
    {
        for (std::size_t i = 0; i < controller.outputNames.size() && chosen < 0; ++i)
            if (present(controller.outputNames[i]))
                chosen = static_cast<std::int32_t>(i);
    }
    else if (static_cast<std::size_t>(portIndex) < controller.outputNames.size() &&
             present(controller.outputNames[static_cast<std::size_t>(portIndex)]))
        chosen = portIndex;
    if (chosen < 0)
        return;
    // The choice is stored before the open, so GetSelectedInputName follows it even when the
    // output cannot be opened.
    if (own != nullptr)
        own->selectedPort = chosen;
    mOutput = mDevices->Open(controller.outputNames[static_cast<std::size_t>(chosen)]);
    if (mOutput == nullptr)
    {
        VLOG("midi", kLogError, "OutputMidiManager: could not open MIDI output ",
             controller.outputNames[static_cast<std::size_t>(chosen)]);
        return;
    }
    // Init actions have no parameter, so 1.0 stands in for its value. A set_value with an itemid
    // then sends its onvalue or 127, and a LED action with an itemid switches on.
    for (const OutputMidiAction& action : controller.initActions)
        SendAction(action, ParamValue(1.0f));
}

std::string OutputMidiManager::GetSelectedInputName() const
{
    const OutputMidiController& controller = GetCurrentController();
    if (controller.inputNames.empty())
        return std::string();
    // The index is checked at both ends, as no port may have been chosen yet; the first input name
    // is the fallback.
    if (controller.selectedPort >= 0 && static_cast<std::size_t>(controller.selectedPort) < controller.inputNames.size())
        return controller.inputNames[static_cast<std::size_t>(controller.selectedPort)];
    return controller.inputNames.front();
}

const OutputMidiController* OutputMidiManager::FindControllerByInputName(const std::string& inputName,
                                                                        std::int32_t& outPosition) const
{
    // Controllers are searched in list order and the first match wins. As both name lists are
    // paired, the position found can also serve as the port index for SelectController. It stays
    // -1 when null is returned.
    outPosition = -1;
    for (const auto& controller : mControllers)
        for (std::size_t i = 0; i < controller->inputNames.size(); ++i)
            if (controller->inputNames[i] == inputName)
            {
                outPosition = static_cast<std::int32_t>(i);
                return controller.get();
            }
    return nullptr;
}

std::string OutputMidiManager::ScanOutputDevices()
{
    const std::vector<std::string> devices = mDevices->GetDeviceNames();
    for (const std::string& device : devices)
        VLOG("midi", kLogNotice, "Device found : ", device);
    // The order of the controllers decides, not that of the devices. If the second controller's
    // device is listed before the first one's and both are present, the first controller is
    // returned. Nothing is selected or opened here.
    for (const auto& controller : mControllers)
        for (const std::string& name : controller->outputNames)
            if (std::find(devices.begin(), devices.end(), name) != devices.end())
                return controller->name;
    return std::string();
}

std::vector<std::uint32_t> OutputMidiManager::GetActionParamIds() const
{
    std::vector<std::uint32_t> ids;
    // Covers the actions of each loaded controller and not just the current one, so the result
    // does not change with SelectController. An id used by several actions appears once, at its
    // first place.
    for (const auto& controller : mControllers)
        for (const OutputMidiAction& action : controller->paramActions)
            if (std::find(ids.begin(), ids.end(), action.paramId) == ids.end())
                ids.push_back(action.paramId);
    return ids;
}

// --- sending -----------------------------------------------------------------------------------

void OutputMidiManager::OnParamValueChanged(std::uint32_t paramId, const ParamValue* value, std::int32_t originCode)
{
    if (value == nullptr)
        return;
    // Standard exceptions end here with a log entry, so the code that reports the change does not
    // have to deal with a failed send.
    try
    {
        ParamChangedNotification(paramId, *value, originCode);
    }
    catch (const std::exception& error)
    {
        VLOG("midi", kLogError, "OutputMidiManager: ", error.what());
    }
}

void OutputMidiManager::ParamChangedNotification(std::uint32_t paramId, const ParamValue& value, std::int32_t flags)
{
    // Changes from the host and takeover targets are not sent to the hardware, whatever the mode
    // of the action.
    if (flags == kChangeFromHost || flags == kChangeMidiTakeoverTarget || mOutput == nullptr)
        return;
    // The loop below writes lastCcTimeNs into the actions, so it needs the writable entry and not
    // the const reference that GetCurrentController gives.
    OutputMidiController* current = nullptr;
    for (const auto& controller : mControllers)
        if (controller->name == mCurrentName)
        {
            current = controller.get();
            break;
        }
    if (current == nullptr)
        return;
    for (OutputMidiAction& action : current->paramActions)
    {
        if (action.paramId != paramId)
            continue;
        // A change that came from the MIDI controller is not sent back in normal mode; it only
        // starts the hold-off. The other two modes go on to send it. For a change from elsewhere,
        // only-from-cc actions are skipped, while normal and transmit-from-cc ones continue.
        if (flags == kChangeFromMidiController)
        {
            if (action.ccMode == kCcModeNormal)
            {
                action.lastCcTimeNs = NowNs();
                continue;
            }
        }
        else if (action.ccMode == kCcModeOnlyFromCc)
            continue;
        // The factor turns milliseconds into nanoseconds. While a knob is being turned in normal
        // mode, each of its changes renews the stamp, so changes of the same parameter from
        // elsewhere are dropped, not queued, until more than kCcHoldOffMs have passed since the
        // last one.
        if (NowNs() - action.lastCcTimeNs > kCcHoldOffMs * 1000000)
        {
            SendAction(action, value);
            Pause1Ms();
        }
        if (mOutput == nullptr)
            return;
    }
}

// The single way from an action to its bytes, used for parameter changes, init actions and the
// resending of current values. Version and type are checked before the switch, so the methods
// below can rely on version 1 or 2. A set_led_color or lcd action with version 1 leaves the switch
// by its break and reaches the log line at the end.
void OutputMidiManager::SendAction(const OutputMidiAction& action, const ParamValue& value)
{
    if (mOutput == nullptr)
        return;
    if (action.version != 1 && action.version != 2)
    {
        VLOG("midi", kLogError, "OutputMidiManager: Unknown protocol version '", action.version, "'");
        return;
    }
    if (action.type < 0 || action.type >= kActionTypeCount)
    {
        VLOG("midi", kLogError, "OutputMidiManager: Unknown action");
        return;
    }
    switch (action.type)
    {
    case kActionSendCurrentValues:
        SendCurrentValues();
        return;
    case kActionSetValue:
        SetValue(action, value);
        return;
    case kActionSetLed:
        SetLed(action, value);
        return;
    case kActionSetLedColor:
        if (action.version == 2)
        {
            SetLedColor(action, value);
            return;
        }
        break;
    case kActionLcd:
        if (action.version == 2)
        {
            DisplayString(action, value);
            return;
        }
        break;
    default:
        break;
    }
    VLOG("midi", kLogError, "OutputMidiManager: No action ", OutputMidiActionTypeName(action.type),
         " for protocol version ", action.version);
}

void OutputMidiManager::SendCurrentValues()
{
    if (mParamManager == nullptr)
        return;
    const OutputMidiController& current = GetCurrentController();
    for (const OutputMidiAction& action : current.paramActions)
    {
        // Only these two types are resent. Leaving out send_current_values also keeps SendAction
        // and this method from calling each other without end, and texts and LED colors are not
        // repeated.
        if (action.type != kActionSetValue && action.type != kActionSetLed)
            continue;
        ParamInterface* param = nullptr;
        try
        {
            param = mParamManager->GetParamInterface(action.paramId);
        }
        catch (const std::exception&)
        {
            param = nullptr;
        }
        // A parameter that is unknown or has no value yet is passed over, so the remaining ones
        // are still sent.
        if (param == nullptr || param->GetValue() == nullptr)
            continue;
        SendAction(action, *param->GetValue());
        Pause1Ms();
    }
}

void OutputMidiManager::SendMidiMessage(const std::uint8_t* data, std::size_t size)
{
    // The bytes are logged before the output is tested, so the log shows a message even when no
    // port is open.
    VLOG("midi", kLogDebug, ToHex(data, size));
    if (mOutput != nullptr)
        mOutput->SendMessageNow(data, size);
}

void OutputMidiManager::SendItemMessage(const OutputMidiAction& action, std::uint8_t commandV1,
                                        std::uint8_t commandV2, std::uint32_t item, std::uint32_t value)
{
    // The last check before the bytes are built: a data byte of 0x80 or more would be taken for a
    // status byte in the middle of the message. A negative item cast to unsigned becomes very
    // large and is caught here too.
    if (item > kMaxItemId || value > 0x7F)
    {
        VLOG("midi", kLogError, "OutputMidiManager: itemid ", static_cast<std::int32_t>(item), " or value ", value,
             " does not fit a system exclusive data byte; nothing sent");
        return;
    }
    if (action.version == 1)
    {
        const auto message = MakeV1Message(mManufacturerId, commandV1, item, value);
        SendMidiMessage(message.data(), message.size());
        return;
    }
    const auto message = MakeV2Message(mManufacturerId, commandV2, item, value);
    SendMidiMessage(message.data(), message.size());
}

// Switches the listed items off, then the one that belongs to the value on. With items 10, 0, 12
// and the first entry selected, it sends 10 to 0, 12 to 0 and then 10 to the on value. With the
// middle entry selected, only the two off messages go out. The list must not be empty, which the
// callers check.
void OutputMidiManager::ItemListOff(const OutputMidiAction& action, std::uint8_t commandV1, std::uint8_t commandV2,
                                    float v, const char* what, const char* unit)
{
    VLOG("midi", kLogDebug, what, ": set itemids [", JoinItems(action.items), "] ", unit, " to 0.");
    for (const std::int32_t item : action.items)
        if (item != 0)
            SendItemMessage(action, commandV1, commandV2, static_cast<std::uint32_t>(item), 0);
    const std::int32_t selected = action.items[static_cast<std::size_t>(ItemIndex(action.items.size(), v))];
    if (selected == 0)
        return;
    VLOG("midi", kLogDebug, what, ": set itemid ", selected, " ", std::string(unit) == "values" ? "value" : "LED",
         " to ", OnOf(action));
    SendItemMessage(action, commandV1, commandV2, static_cast<std::uint32_t>(selected), OnOf(action));
}

void OutputMidiManager::SetValue(const OutputMidiAction& action, const ParamValue& value)
{
    const float v = FloatOf(value);
    if (action.itemId != 0)
    {
        // A given onvalue is sent whatever the parameter's value is. Otherwise the value is scaled
        // by 128 and limited to a data byte: 0.25 gives 32, 0.5 gives 64, and 1.0 gives 128, which
        // is cut to 127.
        const std::uint32_t control =
            action.onValue >= 0 ? OnOf(action)
                                : static_cast<std::uint32_t>(std::clamp(static_cast<std::int64_t>(v * 128.0f),
                                                                        std::int64_t{0}, std::int64_t{127}));
        VLOG("midi", kLogDebug, "SetValue: itemid ", action.itemId, ", value ", control, " (float val: ", v, ")");
        SendItemMessage(action, kV1SetValue, kV2SetValue, action.itemId, control);
    }
    else if (!action.items.empty())
        ItemListOff(action, kV1SetValue, kV2SetValue, v, "SetValue", "values");
}

void OutputMidiManager::SetLed(const OutputMidiAction& action, const ParamValue& value)
{
    const float v = FloatOf(value);
    if (action.itemId != 0)
    {
        // The comparison is strict, so exactly 0.5 switches the LED off.
        const std::uint32_t control = v > 0.5f ? OnOf(action) : 0u;
        VLOG("midi", kLogDebug, "SetLed: itemid ", action.itemId, ", LED value ", control, " (float val: ", v, ")");
        SendItemMessage(action, kV1SetLed, kV2SetLed, action.itemId, control);
    }
    else if (!action.items.empty())
        ItemListOff(action, kV1SetLed, kV2SetLed, v, "SetLed", "LEDs");
}

void OutputMidiManager::SetLedColor(const OutputMidiAction& action, const ParamValue& value)
{
    const float v = FloatOf(value);
    if (action.itemId != 0)
    {
        const std::uint32_t control = v > 0.5f ? OnOf(action) : 0u;
        VLOG("midi", kLogDebug, "SetLedColor: itemid ", action.itemId, ", LED color", control, " (float val: ", v,
             ")");
        // The version 1 command only fills the argument: SendAction lets this type through with
        // version 2 alone, so the color command is the one used.
        SendItemMessage(action, kV1SetLed, kV2SetLedColor, action.itemId, control);
    }
    else if (!action.items.empty())
    {
        VLOG("midi", kLogDebug, "SetLed: set itemids [", JoinItems(action.items), "] LEDs color to ", OnOf(action));
        // Unlike ItemListOff, the value selects nothing here: each listed item gets the same
        // color, and the zero entries are passed over because they name no item.
        for (const std::int32_t item : action.items)
            if (item != 0)
                SendItemMessage(action, kV1SetLed, kV2SetLedColor, static_cast<std::uint32_t>(item), OnOf(action));
    }
}

void OutputMidiManager::DisplayString(const OutputMidiAction&, const ParamValue& value)
{
    const std::uint8_t* bytes = value.GetBytes();
    const std::size_t size = value.IsFloat() ? 0 : static_cast<std::size_t>(value.GetDataSize());
    // The text has a length and need not end in a zero. A null pointer is paired with length 0, so
    // the log string reads nothing.
    VLOG("midi", kLogDebug, "DisplayString: value ",
         std::string(reinterpret_cast<const char*>(bytes), bytes != nullptr ? size : 0));
    if (value.IsFloat() || size == 0 || bytes == nullptr)
        return;
    const std::vector<std::uint8_t> message = MakeDisplayMessage(mManufacturerId, bytes, size);
    // An empty result from MakeDisplayMessage means there is nothing to send.
    if (!message.empty())
        SendMidiMessage(message.data(), message.size());
}

void OutputMidiManager::Pause1Ms()
{
    // Blocks the calling thread for at least 1 ms after an action, so ten actions on one parameter
    // hold it for 10 ms or more. The messages that a single action sends for its item list follow
    // each other without this pause.
    std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(1));
}

} // namespace Velmora::WrapperLib
