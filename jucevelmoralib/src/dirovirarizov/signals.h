#pragma once

// Named, typed signals and slots. Objects publish slots (commands) in a `Slots` registry and
// signals (events) in a `Signals` registry; `SignalConnector` connects one signal of a source to
// one slot of a destination by name when both carry the same signature.
//
// Every connection tracks its destination: a `Slots` object holds an alive token that the
// connection watches, so a slot of a destroyed object is never called and its connection is
// dropped. Every registered slot function is guarded: an exception thrown by a slot is logged
// and goes no further than the slot.

#include <boost/any.hpp>
#include <boost/signals2/signal.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

namespace Velmora::JuceVelmoraLib {
class SmartComponent;
}

namespace Velmora::JuceVelmoraLib::DirovirarizOV {

using JuceVelmoraLib::SmartComponent;

enum SignatureType : std::int32_t
{
    e_void_void = 0,
    e_void_int = 1,
    e_void_int_int = 2,
    e_void_int_float = 3,
    e_void_string = 4,
    e_void_string_string = 5,
    e_void_string_int = 6,
    e_void_double = 7,
    e_void_double_double = 8,
    e_void_double_int = 9
};

constexpr int kSignatureTypeCount = 10;

// The enumerator names, indexed by value; used in messages.
extern const char* const SignatureTypeNames[kSignatureTypeCount];
// The name of a value, "" outside 0..9.
const char* SignatureTypeName(int type);

template <class Sig>
struct SignatureOf;
template <> struct SignatureOf<void()> { static constexpr SignatureType value = e_void_void; };
template <> struct SignatureOf<void(int)> { static constexpr SignatureType value = e_void_int; };
template <> struct SignatureOf<void(int, int)> { static constexpr SignatureType value = e_void_int_int; };
template <> struct SignatureOf<void(int, float)> { static constexpr SignatureType value = e_void_int_float; };
template <> struct SignatureOf<void(const std::string&)> { static constexpr SignatureType value = e_void_string; };
template <> struct SignatureOf<void(const std::string&, const std::string&)> { static constexpr SignatureType value = e_void_string_string; };
template <> struct SignatureOf<void(const std::string&, int)> { static constexpr SignatureType value = e_void_string_int; };
template <> struct SignatureOf<void(double)> { static constexpr SignatureType value = e_void_double; };
template <> struct SignatureOf<void(double, double)> { static constexpr SignatureType value = e_void_double_double; };
template <> struct SignatureOf<void(double, int)> { static constexpr SignatureType value = e_void_double_int; };

template <class Sig>
using Signal = boost::signals2::signal<Sig>;

using SignalVoid = Signal<void()>;
using SignalInt = Signal<void(int)>;
using SignalIntInt = Signal<void(int, int)>;
using SignalIntFloat = Signal<void(int, float)>;
using SignalString = Signal<void(const std::string&)>;
using SignalStringString = Signal<void(const std::string&, const std::string&)>;
using SignalStringInt = Signal<void(const std::string&, int)>;
using SignalDouble = Signal<void(double)>;
using SignalDoubleDouble = Signal<void(double, double)>;
using SignalDoubleInt = Signal<void(double, int)>;

// One registered name. A slot's value holds a std::function of the signature (owned); a
// signal's value holds a pointer to the signal object (not owned).
struct SignalSlotEntry
{
    std::string mName;
    SignatureType mType = e_void_void;
    boost::any mValue;
};

namespace Detail {
void LogSlotException(const std::string& slotName, const char* what);

template <class Sig>
struct SlotGuard;
template <class... Args>
struct SlotGuard<void(Args...)>
{
    // The function wrapped so that nothing it throws leaves the call; empty stays empty.
    static std::function<void(Args...)> Wrap(const std::string& name, std::function<void(Args...)> function)
    {
        if (!function)
            return function;
        return [name, function = std::move(function)](Args... args) {
            try
            {
                function(std::forward<Args>(args)...);
            }
            catch (const std::exception& error)
            {
                LogSlotException(name, error.what());
            }
            catch (...)
            {
                LogSlotException(name, "unknown exception");
            }
        };
    }
};
} // namespace Detail

class Slots
{
public:
    Slots();
    Slots(const Slots&) = delete;
    Slots& operator=(const Slots&) = delete;
    virtual ~Slots();

    // Asked when a name is not registered; true when it has just registered it.
    virtual bool GetSlotLazily(const std::string& /*name*/) { return false; }

    // A second registration of a name is logged and ignored.
    template <class Sig>
    void RegisterSlot(const std::string& name, std::function<Sig> function)
    {
        if (mSlotEntries.find(name) != mSlotEntries.end())
        {
            LogDuplicate(name);
            return;
        }
        SignalSlotEntry entry;
        entry.mName = name;
        entry.mType = SignatureOf<Sig>::value;
        entry.mValue = Detail::SlotGuard<Sig>::Wrap(name, std::move(function));
        mSlotEntries.emplace(name, std::move(entry));
    }

    void RegisterSlot(const std::string& name, std::function<void()> f) { RegisterSlot<void()>(name, std::move(f)); }
    void RegisterSlotInt(const std::string& name, std::function<void(int)> f) { RegisterSlot<void(int)>(name, std::move(f)); }
    void RegisterSlotIntInt(const std::string& name, std::function<void(int, int)> f) { RegisterSlot<void(int, int)>(name, std::move(f)); }
    void RegisterSlotIntFloat(const std::string& name, std::function<void(int, float)> f)
    {
        RegisterSlot<void(int, float)>(name, std::move(f));
    }
    void RegisterSlotString(const std::string& name, std::function<void(const std::string&)> f)
    {
        RegisterSlot<void(const std::string&)>(name, std::move(f));
    }
    void RegisterSlotStringInt(const std::string& name, std::function<void(const std::string&, int)> f)
    {
        RegisterSlot<void(const std::string&, int)>(name, std::move(f));
    }
    void RegisterSlotDouble(const std::string& name, std::function<void(double)> f) { RegisterSlot<void(double)>(name, std::move(f)); }
    void RegisterSlotDoubleInt(const std::string& name, std::function<void(double, int)> f)
    {
        RegisterSlot<void(double, int)>(name, std::move(f));
    }

    // Copies the entry out; false (logged) when the name is still unknown after the lazy hook.
    bool GetSlot(const std::string& name, SignalSlotEntry& out);
    bool HasSlot(const std::string& name) const { return mSlotEntries.find(name) != mSlotEntries.end(); }

    // Expires when the object is destroyed (or stops taking calls); connections watch it.
    std::weak_ptr<void> GetAliveToken() const { return mAlive; }

protected:
    // Called first by destructors of derived classes, so that no slot runs on a half-destroyed
    // object.
    void ReleaseSlotTracking() { mAlive.reset(); }

private:
    static void LogDuplicate(const std::string& name);

    std::unordered_map<std::string, SignalSlotEntry> mSlotEntries;
    std::shared_ptr<void> mAlive;
};

class Signals;

// (source, signal name, destination, slot name), ordered in that order; pointers by address.
struct ConnectionKey
{
    const Signals* mSource = nullptr;
    std::string mSignalName;
    const Slots* mDestination = nullptr;
    std::string mSlotName;

    bool operator<(const ConnectionKey& other) const;
    bool operator==(const ConnectionKey& other) const = default;
};

using ConnectionMap = std::map<ConnectionKey, boost::signals2::connection>;

class Signals
{
public:
    Signals() = default;
    Signals(const Signals&) = delete;
    Signals& operator=(const Signals&) = delete;
    // Drops the remaining records without disconnecting: the signal objects end their
    // connections when their owners destroy them.
    virtual ~Signals() = default;

    virtual bool GetSignalLazily(const std::string& /*name*/) { return false; }

    // A second registration of a name is logged and ignored.
    template <class Sig>
    void RegisterSignal(const std::string& name, Signal<Sig>* signal)
    {
        if (mSlotEntries.find(name) != mSlotEntries.end())
        {
            LogDuplicate(name);
            return;
        }
        SignalSlotEntry entry;
        entry.mName = name;
        entry.mType = SignatureOf<Sig>::value;
        entry.mValue = signal;
        mSlotEntries.emplace(name, std::move(entry));
    }

    void RegisterSignalInt(const std::string& name, SignalInt* s) { RegisterSignal(name, s); }
    void RegisterSignalIntInt(const std::string& name, SignalIntInt* s) { RegisterSignal(name, s); }
    void RegisterSignalIntFloat(const std::string& name, SignalIntFloat* s) { RegisterSignal(name, s); }
    void RegisterSignalString(const std::string& name, SignalString* s) { RegisterSignal(name, s); }
    void RegisterSignalStringInt(const std::string& name, SignalStringInt* s) { RegisterSignal(name, s); }
    void RegisterSignalDouble(const std::string& name, SignalDouble* s) { RegisterSignal(name, s); }
    void RegisterSignalDoubleDouble(const std::string& name, SignalDoubleDouble* s) { RegisterSignal(name, s); }

    bool GetSignal(const std::string& name, SignalSlotEntry& out);
    bool HasSignal(const std::string& name) const { return mSlotEntries.find(name) != mSlotEntries.end(); }

    // The connection records in key order; records whose destination is gone are dropped first.
    const ConnectionMap& GetConnections();

private:
    friend class SignalConnector;
    static void LogDuplicate(const std::string& name);
    void DropEndedConnections();

    std::unordered_map<std::string, SignalSlotEntry> mSlotEntries;
    ConnectionMap mConnections;
};

// Implemented by objects that add their own signals and slots to the component they are
// attached to (the parameter binding).
class IRegisterSignalSlotListener
{
public:
    virtual ~IRegisterSignalSlotListener() = default;
    virtual bool GetSignalLazily(SmartComponent* component, const std::string& name) = 0;
    virtual bool GetSlotLazily(SmartComponent* component, const std::string& name) = 0;
};

// One connection request between a source and a destination (neither owned).
class SignalConnector
{
public:
    SignalConnector(Signals* source, Slots* destination)
        : mSource(source)
        , mDestination(destination)
    {
    }
    virtual ~SignalConnector() = default;

    bool CheckConnection(const std::string& signalName, const std::string& slotName, SignalSlotEntry& signalOut,
                         SignalSlotEntry& slotOut);
    // True when a new connection was made.
    bool Connect(const std::string& signalName, const std::string& slotName);
    // True when a connection was removed.
    bool Disconnect(const std::string& signalName, const std::string& slotName);

    // Typed forms: the entries' values must hold exactly this signature (else bad_any_cast).
    template <class Sig>
    static bool Connect(Signals* source, Slots* destination, const SignalSlotEntry& signalEntry,
                        const SignalSlotEntry& slotEntry);
    static bool Disconnect(Signals* source, Slots* destination, const SignalSlotEntry& signalEntry,
                           const SignalSlotEntry& slotEntry);

private:
    static void LogNullSignal();
    static void LogEmptySlot();
    static void LogAlreadyConnected(const std::string& signalName);

    Signals* mSource;
    Slots* mDestination;
};

template <class Sig>
bool SignalConnector::Connect(Signals* source, Slots* destination, const SignalSlotEntry& signalEntry,
                              const SignalSlotEntry& slotEntry)
{
    Signal<Sig>* signal = boost::any_cast<Signal<Sig>*>(signalEntry.mValue);
    if (signal == nullptr)
    {
        LogNullSignal();
        return false;
    }
    std::function<Sig> function = boost::any_cast<std::function<Sig>>(slotEntry.mValue);
    if (!function)
    {
        LogEmptySlot();
        return false;
    }
    source->DropEndedConnections();
    ConnectionKey key{source, signalEntry.mName, destination, slotEntry.mName};
    if (source->mConnections.find(key) != source->mConnections.end())
    {
        LogAlreadyConnected(signalEntry.mName);
        return false;
    }
    typename Signal<Sig>::slot_type slot(function);
    slot.track_foreign(destination->GetAliveToken());
    source->mConnections.emplace(std::move(key), signal->connect(slot));
    return true;
}

} // namespace Velmora::JuceVelmoraLib::DirovirarizOV
