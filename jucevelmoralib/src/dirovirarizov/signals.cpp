/*
 * Resolves a signal and a slot by name, checks that both carry the same signature tag, and turns
 * that runtime tag into the matching typed Connect template from the header. Lookups try the
 * registry first, then a virtual hook that may register the name on demand. The connection records
 * live in the source's Signals object, keyed by both ends and both names, so a pair is connected
 * at most once and can be found again to disconnect it. Records whose connection has ended are
 * swept lazily, before a new connection or a listing. Failures are logged and reported as false.
 */
#include "jucevelmoralib/src/dirovirarizov/signals.h"

#include "basictools/clog.h"

#include <cstdint>

namespace Velmora::JuceVelmoraLib::DirovirarizOV {

namespace {

constexpr const char* kCheckConnectionName = "Velmora::JuceVelmoraLib::DirovirarizOV::SignalConnector::CheckConnection";
constexpr const char* kConnectName = "Velmora::JuceVelmoraLib::DirovirarizOV::SignalConnector::Connect";
constexpr const char* kDisconnectName = "Velmora::JuceVelmoraLib::DirovirarizOV::SignalConnector::Disconnect";
constexpr const char* kGetSlotName = "Velmora::JuceVelmoraLib::DirovirarizOV::Slots::GetSlot";
constexpr const char* kGetSignalName = "Velmora::JuceVelmoraLib::DirovirarizOV::Signals::GetSignal";

// Located line: "signals.cpp:LINE [ qualified name ] text", composed only when enabled.
void LogLocated(const char* category, int level, int line, const char* qualifiedName, const std::string& text)
{
    // The line number comes from the caller's __LINE__, so the message points at the place that
    // failed and not at this helper.
    CLog* log = CLog::GetInstance();
    if (log->IsEnabled(category, level))
        log->WriteLine(category, level,
                       LogDetail::Compose(LogDetail::FileBaseName(__FILE__), ':', line, " [ ", qualifiedName, " ] ", text));
}

// Gives ConnectionKey a total order: the built-in < on pointers to unrelated objects has no
// specified result, while the integers compare consistently.
std::uintptr_t Address(const void* pointer)
{
    return reinterpret_cast<std::uintptr_t>(pointer);
}

} // namespace

// The order must follow the SignatureType values: index 3 is "e_void_int_float" because that
// enumerator is 3. A new signature also needs its SignatureOf specialisation, a larger count and a
// case in SignalConnector::Connect. An entry left out here would leave a null pointer at the end
// of the array.
const char* const SignatureTypeNames[kSignatureTypeCount] = {
    "e_void_void",   "e_void_int",           "e_void_int_int",    "e_void_int_float",     "e_void_string",
    "e_void_string_string", "e_void_string_int", "e_void_double", "e_void_double_double", "e_void_double_int"};

const char* SignatureTypeName(int type)
{
    return type >= 0 && type < kSignatureTypeCount ? SignatureTypeNames[type] : "";
}

// Runs inside the catch handlers of SlotGuard, on whichever thread emitted the signal.
void Detail::LogSlotException(const std::string& slotName, const char* what)
{
    CLog::GetInstance()->Log("gui", kLogError, "Slot ", slotName, " failed: ", what);
}

// ---- Slots -------------------------------------------------------------------------------

Slots::Slots()
    : mAlive(std::make_shared<char>(0))
{
}

Slots::~Slots()
{
    // Has no further effect when a derived destructor has already released the token, as resetting
    // an empty pointer does nothing.
    ReleaseSlotTracking();
}

void Slots::LogDuplicate(const std::string& name)
{
    CLog::GetInstance()->LogMessage("internal", kLogWarning, "[RegisterSlot] slot is registered for the second time : " + name);
}

bool Slots::GetSlot(const std::string& name, SignalSlotEntry& out)
{
    auto it = mSlotEntries.find(name);
    if (it == mSlotEntries.end())
    {
        // True from the hook is a promise that the entry now exists under exactly this name; the
        // second lookup checks it.
        if (!GetSlotLazily(name))
        {
            LogLocated("internal", kLogWarning, __LINE__, kGetSlotName, "this slot has not been created: " + name);
            return false;
        }
        // The earlier iterator was end() and an insertion may have rehashed the map, so the search
        // has to be repeated.
        it = mSlotEntries.find(name);
        if (it == mSlotEntries.end())
        {
            LogLocated("internal", kLogError, __LINE__, kGetSlotName,
                       "SHOULD NEVER HAPPENED - this slot is not registered: " + name);
            return false;
        }
    }
    // Copies the stored std::function along with the entry. On every false return the caller's
    // entry stays untouched.
    out = it->second;
    return true;
}

// ---- Signals -----------------------------------------------------------------------------

void Signals::LogDuplicate(const std::string& name)
{
    CLog::GetInstance()->LogMessage("internal", kLogWarning,
                                    "[RegisterSignal] signal is registered for the second time : " + name);
}

// Same path as Slots::GetSlot, but the copied value is only a pointer: the signal object must
// outlive the use of the entry.
bool Signals::GetSignal(const std::string& name, SignalSlotEntry& out)
{
    auto it = mSlotEntries.find(name);
    if (it == mSlotEntries.end())
    {
        if (!GetSignalLazily(name))
        {
            LogLocated("internal", kLogWarning, __LINE__, kGetSignalName, "this signal has not been created: " + name);
            return false;
        }
        it = mSlotEntries.find(name);
        if (it == mSlotEntries.end())
        {
            LogLocated("internal", kLogError, __LINE__, kGetSignalName,
                       "SHOULD NEVER HAPPENED - this signal is not registered: " + name);
            return false;
        }
    }
    out = it->second;
    return true;
}

void Signals::DropEndedConnections()
{
    for (auto it = mConnections.begin(); it != mConnections.end();)
    {
        // Also false once the tracked alive token has expired or the signal object is gone, so
        // neither end has to report its own destruction.
        if (it->second.connected())
            ++it;
        else
            it = mConnections.erase(it);
    }
}

// The reference is to the live map, not a snapshot: connecting, disconnecting or calling this
// again can remove or add records while a caller iterates.
const ConnectionMap& Signals::GetConnections()
{
    DropEndedConnections();
    return mConnections;
}

// Compares field by field, moving on only when the earlier ones are equal. With equal source and
// signal name, a destination at 0x1000 sorts before one at 0x2000 whatever their slot names.
// Records of one signal are therefore adjacent, but the order of objects can differ between runs.
bool ConnectionKey::operator<(const ConnectionKey& other) const
{
    if (Address(mSource) != Address(other.mSource))
        return Address(mSource) < Address(other.mSource);
    if (const int names = mSignalName.compare(other.mSignalName); names != 0)
        return names < 0;
    if (Address(mDestination) != Address(other.mDestination))
        return Address(mDestination) < Address(other.mDestination);
    return mSlotName < other.mSlotName;
}

// ---- SignalConnector ---------------------------------------------------------------------

void SignalConnector::LogNullSignal()
{
    CLog::GetInstance()->LogMessage("internal", kLogError,
                                    "[SignalConnector::Connect] any_cast<boost::signals2::signal<??? *> failed ");
}

void SignalConnector::LogEmptySlot()
{
    CLog::GetInstance()->LogMessage("internal", kLogError,
                                    "[SignalConnector::Connect] any_cast<boost::signals2::slot<??? *> failed ");
}

void SignalConnector::LogAlreadyConnected(const std::string& signalName)
{
    CLog::GetInstance()->LogMessage("internal", kLogError, "[SignalConnector::Connect] connection already exists " + signalName);
}

// The signal is resolved before the slot, so signalOut may already be filled when the slot is
// missing. The lazy hooks can register names here even if the check then fails.
bool SignalConnector::CheckConnection(const std::string& signalName, const std::string& slotName,
                                      SignalSlotEntry& signalOut, SignalSlotEntry& slotOut)
{
    if (mSource == nullptr || !mSource->GetSignal(signalName, signalOut))
    {
        LogLocated("description", kLogError, __LINE__, kCheckConnectionName,
                   "The signal " + signalName + " does not exist in this component");
        return false;
    }
    if (mDestination == nullptr || !mDestination->GetSlot(slotName, slotOut))
    {
        LogLocated("description", kLogError, __LINE__, kCheckConnectionName,
                   "The slot " + slotName + " does not exist in this component");
        return false;
    }
    // The tags must be identical, with no conversions: an int signal (1) is refused for a double
    // slot (7). The any_cast calls in the typed Connect rely on this.
    if (signalOut.mType != slotOut.mType)
    {
        LogLocated("description", kLogError, __LINE__, kCheckConnectionName,
                   std::string("The signal type ") + SignatureTypeName(signalOut.mType) +
                       " is not compatible with the slot type " + SignatureTypeName(slotOut.mType));
        return false;
    }
    return true;
}

bool SignalConnector::Connect(const std::string& signalName, const std::string& slotName)
{
    SignalSlotEntry signalEntry;
    SignalSlotEntry slotEntry;
    if (!CheckConnection(signalName, slotName, signalEntry, slotEntry))
        return false;
    // Each case must name the signature that SignatureOf maps to its tag. For tag 1,
    // Connect<void(int)> casts the values to Signal<void(int)>* and std::function<void(int)>;
    // another signature would throw bad_any_cast.
    switch (signalEntry.mType)
    {
    case e_void_void: return Connect<void()>(mSource, mDestination, signalEntry, slotEntry);
    case e_void_int: return Connect<void(int)>(mSource, mDestination, signalEntry, slotEntry);
    case e_void_int_int: return Connect<void(int, int)>(mSource, mDestination, signalEntry, slotEntry);
    case e_void_int_float: return Connect<void(int, float)>(mSource, mDestination, signalEntry, slotEntry);
    case e_void_string: return Connect<void(const std::string&)>(mSource, mDestination, signalEntry, slotEntry);
    case e_void_string_string:
        return Connect<void(const std::string&, const std::string&)>(mSource, mDestination, signalEntry, slotEntry);
    case e_void_string_int: return Connect<void(const std::string&, int)>(mSource, mDestination, signalEntry, slotEntry);
    case e_void_double: return Connect<void(double)>(mSource, mDestination, signalEntry, slotEntry);
    case e_void_double_double: return Connect<void(double, double)>(mSource, mDestination, signalEntry, slotEntry);
    case e_void_double_int: return Connect<void(double, int)>(mSource, mDestination, signalEntry, slotEntry);
    }
    // Reached only by a tag that matches no case, since each case returns.
    LogLocated("description", kLogError, __LINE__, kConnectName, "This signal type does not exist");
    return false;
}

bool SignalConnector::Disconnect(const std::string& signalName, const std::string& slotName)
{
    SignalSlotEntry signalEntry;
    SignalSlotEntry slotEntry;
    if (!CheckConnection(signalName, slotName, signalEntry, slotEntry))
        return false;
    if (signalEntry.mType < 0 || signalEntry.mType >= kSignatureTypeCount)
    {
        LogLocated("description", kLogError, __LINE__, kDisconnectName, "This signal type does not exist");
        return false;
    }
    // No dispatch by signature is needed, because the stored connection object does not depend on
    // it.
    return Disconnect(mSource, mDestination, signalEntry, slotEntry);
}

bool SignalConnector::Disconnect(Signals* source, Slots* destination, const SignalSlotEntry& signalEntry,
                                 const SignalSlotEntry& slotEntry)
{
    // Must be built from the same four parts as in the typed Connect, or the record is not found.
    // The destination serves only as an address here.
    const ConnectionKey key{source, signalEntry.mName, destination, slotEntry.mName};
    auto it = source->mConnections.find(key);
    if (it == source->mConnections.end())
    {
        CLog::GetInstance()->LogMessage("internal", kLogError,
                                        "[SignalConnector::Disconnect] connection does not exist " + signalEntry.mName);
        return false;
    }
    // Erasing the record alone would not end the connection, as destroying a boost connection
    // object leaves the slot attached. The slot would go on being called with no record left to
    // disconnect it by.
    it->second.disconnect();
    source->mConnections.erase(it);
    return true;
}

} // namespace Velmora::JuceVelmoraLib::DirovirarizOV
