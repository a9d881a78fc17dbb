/*
 * Turns one XML node into slots that forward incoming calls to the slots of other components and
 * listeners. Create reads the node, adds the targets in document order and then calls
 * RegisterDispatchSlot, which checks the configuration for the kind, takes a copy of each target's
 * slot function and registers the forwarding lambdas. Later calls run through those lambdas, which
 * choose a target by index, the first one or the whole list. The lambdas read mTargets when
 * called, so the order of the list is the numbering that callers see. Configuration mistakes throw
 * CException during the build, while a bad index at call time is logged and the call dropped.
 */
#include "jucevelmoralib/src/actions/signaldispatcher.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <functional>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kCreateLocation = "Velmora::JuceVelmoraLib::SignalDispatcher::Create";
constexpr const char* kRegisterLocation = "Velmora::JuceVelmoraLib::SignalDispatcher::RegisterDispatchSlot";

// Built from pointer and size because rapidxml strings need not end in a zero byte.
std::string Name(const XmlNode* node) { return std::string(node->name(), node->name_size()); }
std::string Value(const XmlAttribute* attribute) { return std::string(attribute->value(), attribute->value_size()); }

// Supplies the wording for the type mismatch error in ConnectChildren; a type without a case here
// falls back to SignatureTypeName.
const char* SignatureText(SignatureType type)
{
    switch (type)
    {
    case e_void_void: return "void(void)";
    case e_void_int: return "void(int)";
    case e_void_int_int: return "void(int,int)";
    case e_void_string: return "void(string)";
    case e_void_string_int: return "void(string,int)";
    case e_void_double_int: return "void(double,int)";
    default: return SignatureTypeName(type);
    }
}

// Left undefined, so that DoNothing compiles just for function types, which the specialisation
// below takes apart into their arguments.
template <class Sig>
struct DoNothing;
template <class... Args>
struct DoNothing<void(Args...)>
{
    static std::function<void(Args...)> Make() { return [](Args...) {}; }
};

using VoidSig = void();
using IntSig = void(int);
using IntIntSig = void(int, int);
using StringSig = void(const std::string&);
using StringIntSig = void(const std::string&, int);
using DoubleSig = void(double);
using DoubleIntSig = void(double, int);

} // namespace

// Stores the settings and registers nothing yet, because the targets that the slots depend on are
// added afterwards.
SignalDispatcher::SignalDispatcher(const std::string& name, const std::string& kind, int nbGeneratedSlots,
                                   std::vector<std::string> arguments)
    : ISmartComponentListener(name)
    , mKind(kind)
    , mNbGeneratedSlots(nbGeneratedSlots)
    , mArguments(std::move(arguments))
{
}

// The order of the calls fixes the index of each target, starting at 0. A null slots pointer makes
// a placeholder that occupies an index but does nothing when called. The pointer is not owned.
void SignalDispatcher::AddTarget(Slots* slots, const std::string& title, const std::string& slotName)
{
    DispatchTarget target;
    target.slots = slots;
    target.title = title;
    target.slotName = slotName;
    mTargets.push_back(std::move(target));
}

// For example ",3,_,5" gives "3", "_" and "5", and "1,,2" gives "1", an empty item and "2". An
// empty text or a lone comma gives no items at all, which the checks below treat like a missing
// attribute.
std::vector<std::string> SignalDispatcher::SplitArguments(const std::string& text)
{
    std::vector<std::string> items;
    std::size_t start = (!text.empty() && text.front() == ',') ? 1 : 0;
    if (start >= text.size())
        return items;
    while (true)
    {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string::npos)
        {
            // After a trailing comma start equals text.size(), where substr returns an empty
            // string instead of throwing, so "1," yields "1" and an empty item.
            items.push_back(text.substr(start));
            return items;
        }
        items.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
}

// Never returns, and callers rely on that to stop at the first problem. The line comes from the
// caller so that the exception points at the check that failed, not at this helper.
void SignalDispatcher::Fail(const std::string& message, int line) const
{
    throw CException(message, kRegisterLocation, line);
}

// Sig is the type the targets' slots must have, which often differs from the type of the slot this
// dispatcher offers. It has to run before a call is forwarded, since CallTarget skips a target
// whose function is still empty.
template <class Sig>
void SignalDispatcher::ConnectChildren()
{
    const SignatureType wanted = SignatureOf<Sig>::value;
    for (DispatchTarget& target : mTargets)
    {
        target.signature = wanted;
        if (target.slots == nullptr)
        {
            // A placeholder gets a callable of the same type as its neighbours, so the dispatch
            // code needs no special case for it.
            target.function = DoNothing<Sig>::Make();
            continue;
        }
        SignalSlotEntry entry;
        if (!target.slots->GetSlot(target.slotName, entry))
            Fail("The SignalDispatcher " + GetListenerName() + " cannot connect to unknown slot " + target.slotName +
                     " for component " + target.title,
                 __LINE__);
        // Compared here, while building, because CallTarget would silently skip a function of
        // another type and the lost calls would be hard to trace.
        if (entry.mType != wanted)
            Fail("The SignalDispatcher " + GetListenerName() + " should connect to a slot " + SignatureText(wanted) +
                     " for component " + target.title,
                 __LINE__);
        // The function is taken once, so later calls involve no lookup by slot name.
        target.function = entry.mValue;
    }
}

// The pointer form of any_cast returns null instead of throwing when the stored type is not
// std::function of Sig, so Sig must match the one given to ConnectChildren. The second test keeps
// out an empty std::function, whose call would throw.
template <class Sig, class... Args>
void SignalDispatcher::CallTarget(const DispatchTarget& target, Args&&... args) const
{
    const auto* function = boost::any_cast<std::function<Sig>>(&target.function);
    if (function != nullptr && *function)
        (*function)(std::forward<Args>(args)...);
}

template <class Sig, class... Args>
void SignalDispatcher::CallAll(Args&&... args) const
{
    // The arguments are passed on as lvalues and not forwarded, because a target that moved from
    // them would leave nothing for the next one.
    for (const DispatchTarget& target : mTargets)
        CallTarget<Sig>(target, args...);
}

void SignalDispatcher::CheckNoArguments() const
{
    if (!mArguments.empty())
        Fail("SignalDispatcher " + GetListenerName() + ": \"arguments\" are useless for slot " + mKind, __LINE__);
}

// No target at all is accepted, so the slots of these kinds have to cope with an empty list when
// they are called.
void SignalDispatcher::CheckAtMostOneTarget() const
{
    if (mTargets.size() > 1)
        Fail("The SignalDispatcher " + GetListenerName() + " cannot have more than one child for slot " + mKind,
             __LINE__);
}

// Accepts "_" or plain digits such as "0" or "12", and rejects an empty item, "-1" and " 3". The
// size of the number is not looked at, which is why Reindex still guards its conversion.
void SignalDispatcher::CheckArguments() const
{
    if (mArguments.empty())
        Fail("SignalDispatcher " + GetListenerName() + ": must have an \"arguments\" attribute for slot " + mKind,
             __LINE__);
    for (const std::string& argument : mArguments)
    {
        // Starts out false for an empty item, which the loop below would otherwise let through as
        // having no bad character.
        bool digits = !argument.empty();
        for (char c : argument)
            digits = digits && c >= '0' && c <= '9';
        if (!digits && argument != "_")
            Fail("SignalDispatcher " + GetListenerName() + ": bad argument \"" + argument + "\"  for " + mKind +
                     ". Expected integer or \"_\".",
                 __LINE__);
    }
}

// With the arguments "4,_,0", index 0 gives 4, index 1 drops the call, index 2 gives 0, and index
// 3 or -1 is logged and dropped. An empty target list also returns false, so callers may use
// mTargets.front() after a true result without testing it.
bool SignalDispatcher::Reindex(int index, int& value) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= mArguments.size() || mTargets.empty())
    {
        VLOG("gui", kLogError, "Index ", index, " out of range for SignalDispatcher ", GetListenerName(),
             " in Reindex mode.");
        return false;
    }
    const std::string& entry = mArguments[static_cast<std::size_t>(index)];
    // The table asks for this drop, so nothing is logged.
    if (entry == "_")
        return false;
    try
    {
        // Digits of any length pass CheckArguments, so a number too large for int makes stoi throw
        // here; it is logged and the call dropped.
        value = std::stoi(entry);
    }
    catch (const std::exception&)
    {
        VLOG("gui", kLogError, "Index ", index, " out of range for SignalDispatcher ", GetListenerName(),
             " in Reindex mode.");
        return false;
    }
    return true;
}

// Values above 0 count as true, and targets hear of a result only when it changes. Take And with
// two inputs, all states 0: setting input 0 to 1 leaves the result at 0 and sends nothing, setting
// input 1 to 5 sends 1, and setting input 0 back to 0 sends 0.
void SignalDispatcher::LogicInput(int input, int value, bool isAnd)
{
    // The last element holds the previous result and is not an input, hence the minus one.
    // RegisterDispatchSlot sizes the vector before it registers the slots that lead here.
    const std::size_t inputs = mLogicStates.size() - 1;
    mLogicStates[static_cast<std::size_t>(input)] = value;
    int result = isAnd ? 1 : 0;
    for (std::size_t i = 0; i < inputs; ++i)
    {
        if (isAnd && mLogicStates[i] <= 0)
            result = 0;
        if (!isAnd && mLogicStates[i] > 0)
            result = 1;
    }
    const int stored = mLogicStates[inputs] > 0 ? 1 : 0;
    if (result == stored)
        return;
    // Stored before the targets are called, so that a target which sets an input again in the same
    // call is compared with the new result.
    mLogicStates[inputs] = result;
    CallAll<IntSig>(result);
}

// The kind decides both the type of the slot offered and the type expected of the targets. The
// slot is named after the kind, except for the AddIdx and And/Or kinds, which number theirs:
// Void_AddIdx with a count of 3 registers Void_AddIdx_0 to Void_AddIdx_2. Checks and
// ConnectChildren come before RegisterSlot in each branch, apart from the count check of the
// And/Or and Drop kinds, which follows ConnectChildren but still precedes registration.
void SignalDispatcher::RegisterDispatchSlot()
{
    const std::string& name = GetListenerName();
    const std::string& kind = mKind;
    // The slot lambdas capture this helper and inRange by value, since these locals are gone by
    // the time a slot is called.
    auto doesntHave = [this](int index) {
        VLOG("gui", kLogError, "The SignalDispatcher ", GetListenerName(), " doesnt have children index ", index);
    };
    auto inRange = [this](int index) { return index >= 0 && static_cast<std::size_t>(index) < mTargets.size(); };

    if (kind == "TransfertVoidToChildren")
    {
        CheckNoArguments();
        ConnectChildren<VoidSig>();
        // The index picks the target and is not passed on to it.
        RegisterSlot<IntSig>(kind, [this, doesntHave, inRange](int index) {
            if (!inRange(index))
                return doesntHave(index);
            CallTarget<VoidSig>(mTargets[static_cast<std::size_t>(index)]);
        });
    }
    else if (kind == "TransfertIntToChildren")
    {
        CheckNoArguments();
        ConnectChildren<IntSig>();
        // The index is the last argument: a call with (7, 1) sends 7 to the second target.
        RegisterSlot<IntIntSig>(kind, [this, doesntHave, inRange](int value, int index) {
            if (!inRange(index))
                return doesntHave(index);
            CallTarget<IntSig>(mTargets[static_cast<std::size_t>(index)], value);
        });
    }
    else if (kind == "TransfertStringToChildren")
    {
        CheckNoArguments();
        ConnectChildren<StringSig>();
        RegisterSlot<StringIntSig>(kind, [this, doesntHave, inRange](const std::string& text, int index) {
            if (!inRange(index))
                return doesntHave(index);
            CallTarget<StringSig>(mTargets[static_cast<std::size_t>(index)], text);
        });
    }
    else if (kind == "Void_AddIdx" || kind == "String_AddIdx" || kind == "Double_AddIdx")
    {
        CheckNoArguments();
        CheckAtMostOneTarget();
        // The first letter is enough to tell the three names apart. Targets of these kinds take
        // one int more than the slot that is called.
        const char form = kind.front();
        if (form == 'V')
            ConnectChildren<IntSig>();
        else if (form == 'S')
            ConnectChildren<StringIntSig>();
        else
            ConnectChildren<DoubleIntSig>();
        for (int i = 0; i < mNbGeneratedSlots; ++i)
        {
            const std::string slotName = kind + "_" + std::to_string(i);
            // Capturing i by value gives each slot its own number, so Void_AddIdx_2 calls the
            // target with 2, and String_AddIdx_1 called with "x" passes on ("x", 1).
            if (form == 'V')
                RegisterSlot<VoidSig>(slotName, [this, i] {
                    if (!mTargets.empty())
                        CallTarget<IntSig>(mTargets.front(), i);
                });
            else if (form == 'S')
                RegisterSlot<StringSig>(slotName, [this, i](const std::string& text) {
                    if (!mTargets.empty())
                        CallTarget<StringIntSig>(mTargets.front(), text, i);
                });
            else
                RegisterSlot<DoubleSig>(slotName, [this, i](double value) {
                    if (!mTargets.empty())
                        CallTarget<DoubleIntSig>(mTargets.front(), value, i);
                });
        }
    }
    else if (kind == "SignalAllVoid")
    {
        CheckNoArguments();
        ConnectChildren<VoidSig>();
        RegisterSlot<VoidSig>(kind, [this] { CallAll<VoidSig>(); });
    }
    else if (kind == "SignalAllInt")
    {
        CheckNoArguments();
        ConnectChildren<IntSig>();
        RegisterSlot<IntSig>(kind, [this](int value) { CallAll<IntSig>(value); });
    }
    else if (kind == "SignalAllString")
    {
        CheckNoArguments();
        ConnectChildren<StringSig>();
        RegisterSlot<StringSig>(kind, [this](const std::string& text) { CallAll<StringSig>(text); });
    }
    else if (kind == "And" || kind == "Or")
    {
        CheckNoArguments();
        ConnectChildren<IntSig>();
        if (mNbGeneratedSlots == 0)
            Fail("SignalDispatcher " + name + ": slot " + kind + " requires a 'nb-generated-slots' attribute", __LINE__);
        if (mTargets.empty())
            Fail("The SignalDispatcher " + name + " must have at least one child for slot " + kind, __LINE__);
        const bool isAnd = kind == "And";
        // One element per input plus a last one for the result, so 3 inputs make 4 elements.
        // Starting from 0 means that a first result of 0 is not sent. The max keeps a negative
        // count from becoming a huge size in the cast.
        mLogicStates.assign(static_cast<std::size_t>(std::max(mNbGeneratedSlots, 0)) + 1, 0);
        for (int i = 0; i < mNbGeneratedSlots; ++i)
            RegisterSlot<IntSig>(kind + "_" + std::to_string(i),
                                 [this, i, isAnd](int value) { LogicInput(i, value, isAnd); });
    }
    else if (kind == "ReindexVoid" || kind == "ReindexInt1" || kind == "ReindexInt2" || kind == "ReindexString")
    {
        CheckAtMostOneTarget();
        CheckArguments();
        if (kind == "ReindexVoid")
        {
            ConnectChildren<IntSig>();
            RegisterSlot<IntSig>(kind, [this](int index) {
                int value = 0;
                // Reindex returns false when there is no target, so front() is reached only when
                // one exists.
                if (Reindex(index, value))
                    CallTarget<IntSig>(mTargets.front(), value);
            });
        }
        else if (kind == "ReindexInt1")
        {
            ConnectChildren<IntIntSig>();
            // The first argument is looked up and the second passes through: with the arguments
            // "5,6", a call with (1, 9) reaches the target as (6, 9).
            RegisterSlot<IntIntSig>(kind, [this](int index, int second) {
                int value = 0;
                if (Reindex(index, value))
                    CallTarget<IntIntSig>(mTargets.front(), value, second);
            });
        }
        else if (kind == "ReindexInt2")
        {
            ConnectChildren<IntIntSig>();
            // The mirror case, with the second argument looked up: with "5,6", a call with (9, 1)
            // arrives as (9, 6).
            RegisterSlot<IntIntSig>(kind, [this](int first, int index) {
                int value = 0;
                if (Reindex(index, value))
                    CallTarget<IntIntSig>(mTargets.front(), first, value);
            });
        }
        else
        {
            ConnectChildren<StringIntSig>();
            RegisterSlot<StringIntSig>(kind, [this](const std::string& text, int index) {
                int value = 0;
                if (Reindex(index, value))
                    CallTarget<StringIntSig>(mTargets.front(), text, value);
            });
        }
    }
    else if (kind == "DropInt" || kind == "DropString")
    {
        CheckNoArguments();
        // Having exactly one target is what lets the two lambdas below call front() without a
        // test. That target may be a placeholder.
        if (mTargets.size() != 1)
            Fail("The SignalDispatcher " + name + " must have exactly one child for slot " + kind, __LINE__);
        ConnectChildren<VoidSig>();
        if (mNbGeneratedSlots != 0)
            Fail("SignalDispatcher " + name + ": slot " + kind + " doesn't use 'nb-generated-slots' attribute.",
                 __LINE__);
        if (kind == "DropInt")
            RegisterSlot<IntSig>(kind, [this](int) { CallTarget<VoidSig>(mTargets.front()); });
        else
            RegisterSlot<StringSig>(kind, [this](const std::string&) { CallTarget<VoidSig>(mTargets.front()); });
    }
    else
    {
        // A misspelt kind ends up here and stops the build instead of giving a dispatcher without
        // slots.
        Fail("The SignalDispatcher " + name + " cannot handle slot " + kind, __LINE__);
    }
}

// Targets are resolved while the node is read, so a component or listener must already be in the
// context when a target names it. Ownership of the result goes to the caller; if a check throws,
// the unique_ptr frees the half-built dispatcher.
std::unique_ptr<SignalDispatcher> SignalDispatcher::Create(const XmlNode* node, const std::string& title,
                                                           UIBuilderContext& context)
{
    const XmlAttribute* kindAttr = node->first_attribute("slot_transfered");
    XmlTools::RequireAttribute(kindAttr, kCreateLocation, __LINE__, "slot_transfered");
    int nbGenerated = 0;
    if (const XmlAttribute* nb = node->first_attribute("nb-generated-slots"))
    {
        try
        {
            // Text without a number and a number out of range both make stoi throw; either becomes
            // a CException that quotes the value.
            nbGenerated = std::stoi(Value(nb));
        }
        catch (const std::exception&)
        {
            throw CException("SignalDispatcher " + title + ": bad 'nb-generated-slots' value " + Value(nb),
                             kCreateLocation, __LINE__);
        }
    }
    std::vector<std::string> arguments;
    if (const XmlAttribute* args = node->first_attribute("arguments"))
        arguments = SplitArguments(Value(args));

    auto dispatcher = std::make_unique<SignalDispatcher>(title, Value(kindAttr), nbGenerated, std::move(arguments));
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling())
    {
        // Skips what is not an element, such as comments between the targets.
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string childName = Name(child);
        if (childName != "target")
            throw CException("[SIGNAL DISPATCHER] Unknown node " + childName, kCreateLocation, __LINE__);
        if (child->first_attribute() == nullptr)
        {
            // A target without attributes still takes up a position, so the ones after it keep
            // their index: in the order A, blank, B, index 2 reaches B.
            dispatcher->AddTarget(nullptr, {}, {});
            continue;
        }
        const XmlAttribute* titleAttr = child->first_attribute("title");
        if (titleAttr == nullptr)
            throw CException("SignalDispatcher : a child with no title can't have any attributes", kCreateLocation,
                             __LINE__);
        const std::string targetTitle = ResolveConstants(Value(titleAttr), context.mStringConstants);
        Slots* slots = nullptr;
        const auto component = context.mComponents.find(targetTitle);
        // Components are searched before listeners, so a component wins if both carry the title.
        if (component != context.mComponents.end() && component->second != nullptr)
            slots = component->second;
        else
        {
            const auto listener = context.mListeners.find(targetTitle);
            if (listener == context.mListeners.end() || listener->second == nullptr)
                throw CException("The SignalDispatcher target component " + targetTitle + " has not been found.",
                                 kCreateLocation, __LINE__);
            // Not every listener offers slots, so the cast decides whether this one can be a
            // target.
            slots = dynamic_cast<Slots*>(listener->second);
            if (slots == nullptr)
                throw CException("The SignalDispatcher target component " + targetTitle + " has no slots.",
                                 kCreateLocation, __LINE__);
        }
        const XmlAttribute* slotAttr = child->first_attribute("slot");
        XmlTools::RequireAttribute(slotAttr, kCreateLocation, __LINE__, "slot");
        dispatcher->AddTarget(slots, targetTitle, Value(slotAttr));
    }
    // Has to come last, because it connects just the targets added so far.
    dispatcher->RegisterDispatchSlot();
    return dispatcher;
}

} // namespace Velmora::JuceVelmoraLib
