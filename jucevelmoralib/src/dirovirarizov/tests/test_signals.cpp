/*
 * Checks connections made by name between signals and slots, first for ten void signatures with
 * one shared set of tests, then for registry behaviour that does not depend on the signature. A
 * row type supplies the signature, its type code, sample arguments and their printed form, and the
 * typed fixture builds one signal and two destinations from it. An emission runs through the
 * connections into recorder lambdas that append text to one shared list, so the list shows which
 * slots ran, with what arguments and in what order. Refusals are checked by return value and by
 * the log lines caught in the sink, which many tests clear just before the step they examine.
 */
#include "guitestsupport.h"

#include "jucevelmoralib/src/dirovirarizov/signals.h"

#include <sstream>
#include <tuple>

namespace {

using namespace Velmora::JuceVelmoraLib::DirovirarizOV;
using ::testing::ElementsAre;

// The primary template stays undefined, so a signature that does not return void stops at compile
// time instead of getting a recorder.
template <class Sig>
struct Recorder;
// The specialization takes the parameter types out of the signature, which lets the lambda have
// exactly the parameters of the slot it is registered as.
template <class... A>
struct Recorder<void(A...)>
{
    // The returned function refers to calls and copies tag. The vector must therefore live as long
    // as the function can be called, while the tag may be a temporary, as the literals passed here
    // are.
    static std::function<void(A...)> Make(std::vector<std::string>& calls, const std::string& tag)
    {
        return [&calls, tag](A... args) {
            // Default stream formatting drops trailing zeros, so 2.0 is written as 2 and 0.5f as
            // 0.5. The kText of a row has to follow this form, or the comparison fails although
            // the slot got the right values.
            std::ostringstream text;
            // The fold below writes a space before each argument: tag first with 1 and -2 becomes
            // "first 1 -2". With no arguments the fold does nothing and the text is the tag alone,
            // which matches the empty kText of VoidVoid.
            text << tag;
            ((text << ' ' << args), ...);
            calls.push_back(text.str());
        };
    }
};

// One row per signature: the signature, its code, arguments of an emission and their text.
struct VoidVoid { using Sig = void(); static constexpr SignatureType kType = e_void_void; static auto Args() { return std::make_tuple(); } static constexpr const char* kText = ""; };
struct VoidInt { using Sig = void(int); static constexpr SignatureType kType = e_void_int; static auto Args() { return std::make_tuple(7); } static constexpr const char* kText = " 7"; };
struct VoidIntInt { using Sig = void(int, int); static constexpr SignatureType kType = e_void_int_int; static auto Args() { return std::make_tuple(1, -2); } static constexpr const char* kText = " 1 -2"; };
// 0.5 is exact in binary, so float and double print it alike; a value such as 0.1 would bring
// rounding into the comparison.
struct VoidIntFloat { using Sig = void(int, float); static constexpr SignatureType kType = e_void_int_float; static auto Args() { return std::make_tuple(3, 0.5f); } static constexpr const char* kText = " 3 0.5"; };
struct VoidDouble { using Sig = void(double); static constexpr SignatureType kType = e_void_double; static auto Args() { return std::make_tuple(0.25); } static constexpr const char* kText = " 0.25"; };
struct VoidDoubleInt { using Sig = void(double, int); static constexpr SignatureType kType = e_void_double_int; static auto Args() { return std::make_tuple(1.5, 4); } static constexpr const char* kText = " 1.5 4"; };
struct VoidDoubleDouble { using Sig = void(double, double); static constexpr SignatureType kType = e_void_double_double; static auto Args() { return std::make_tuple(2.0, -1.0); } static constexpr const char* kText = " 2 -1"; };
// The tuple owns its string, and the signal's reference parameter binds to that element for the
// duration of the call.
struct VoidString { using Sig = void(const std::string&); static constexpr SignatureType kType = e_void_string; static auto Args() { return std::make_tuple(std::string("hi")); } static constexpr const char* kText = " hi"; };
struct VoidStringInt { using Sig = void(const std::string&, int); static constexpr SignatureType kType = e_void_string_int; static auto Args() { return std::make_tuple(std::string("a"), 9); } static constexpr const char* kText = " a 9"; };
struct VoidStringString { using Sig = void(const std::string&, const std::string&); static constexpr SignatureType kType = e_void_string_string; static auto Args() { return std::make_tuple(std::string("x"), std::string("y")); } static constexpr const char* kText = " x y"; };

class Source : public Signals
{
};
// Leaves GetSlotLazily as inherited, unlike LyingDestination further down, so its slots are those
// the tests register.
class Destination : public Slots
{
};

// Run once per row type. The base class depends on Row, so the test bodies have to reach fixture
// members through this->.
template <class Row>
class SignatureTable : public GuiTest::LoggedTest
{
protected:
    using Sig = typename Row::Sig;

    void SetUp() override
    {
        // An override replaces the base version, so without this call the set-up of LoggedTest
        // would be skipped.
        GuiTest::LoggedTest::SetUp();
        // Registration passes the address and no type code. The signal stays a member of the
        // fixture and must exist for as long as the source can hand out that pointer.
        source.RegisterSignal("Changed", &signal);
        // Held by pointer so that a test can destroy one destination while the source, the signal
        // and the other destination live on.
        first = std::make_unique<Destination>();
        second = std::make_unique<Destination>();
        // Both destinations use the slot name "Apply"; each has its own registry, so the names do
        // not clash and the tag tells which one ran.
        first->template RegisterSlot<Sig>("Apply", Recorder<Sig>::Make(calls, "first"));
        second->template RegisterSlot<Sig>("Apply", Recorder<Sig>::Make(calls, "second"));
    }
    // std::apply spreads the tuple into the call: VoidIntInt gives signal(1, -2), VoidVoid gives
    // signal().
    void Emit() { std::apply(std::ref(signal), Row::Args()); }
    // Builds the text that Recorder writes for the same tag, "second 7" for VoidInt for example. A
    // change to the format in one place needs the same change in the other.
    std::string Call(const std::string& tag) const { return tag + Row::kText; }

    Source source;
    Signal<Sig> signal;
    std::unique_ptr<Destination> first;
    std::unique_ptr<Destination> second;
    // One list for both destinations, because two separate lists would not show the order between
    // them.
    std::vector<std::string> calls;
};

using Rows = ::testing::Types<VoidVoid, VoidInt, VoidIntInt, VoidIntFloat, VoidDouble, VoidDoubleInt, VoidDoubleDouble,
                              VoidString, VoidStringInt, VoidStringString>;
// A new signature needs a row struct and an entry in Rows; the tests themselves then cover it
// without a change.
TYPED_TEST_SUITE(SignatureTable, Rows);

TYPED_TEST(SignatureTable, ConnectEmitDisconnectInConnectionOrder)
{
    SignalSlotEntry entry;
    ASSERT_TRUE(this->source.GetSignal("Changed", entry));
    // No code was given at registration, so this shows that it is worked out from the C++ type of
    // the signal.
    EXPECT_EQ(entry.mType, TypeParam::kType);

    // Connected second first: slots run in connection order, not in address or name order.
    EXPECT_TRUE(SignalConnector(&this->source, this->second.get()).Connect("Changed", "Apply"));
    EXPECT_TRUE(SignalConnector(&this->source, this->first.get()).Connect("Changed", "Apply"));
    this->Emit();
    EXPECT_THAT(this->calls, ElementsAre(this->Call("second"), this->Call("first")));

    // This is a new temporary connector, not the one that connected. The connection outlives the
    // connector and is found again by source, destination and the two names.
    EXPECT_TRUE(SignalConnector(&this->source, this->second.get()).Disconnect("Changed", "Apply"));
    this->calls.clear();
    this->Emit();
    EXPECT_THAT(this->calls, ElementsAre(this->Call("first")));
    // The emission shows that the call is gone, this line that the record is gone too: one of two
    // remains.
    EXPECT_EQ(this->source.GetConnections().size(), 1u);

    this->mSink.Clear();
    // A repeated disconnect is refused with false and a single log line, not taken as already
    // done.
    EXPECT_FALSE(SignalConnector(&this->source, this->second.get()).Disconnect("Changed", "Apply"));
    EXPECT_THAT(this->mSink.Messages(), ElementsAre("[SignalConnector::Disconnect] connection does not exist Changed"));

    // Connecting again after a disconnect makes a new connection.
    EXPECT_TRUE(SignalConnector(&this->source, this->second.get()).Connect("Changed", "Apply"));
    this->calls.clear();
    this->Emit();
    // The reconnected slot goes to the end and does not get its old place back: the order was
    // second, first and is now first, second.
    EXPECT_THAT(this->calls, ElementsAre(this->Call("first"), this->Call("second")));
}

TYPED_TEST(SignatureTable, DuplicateConnectionRefused)
{
    ASSERT_TRUE(SignalConnector(&this->source, this->first.get()).Connect("Changed", "Apply"));
    this->mSink.Clear();
    EXPECT_FALSE(SignalConnector(&this->source, this->first.get()).Connect("Changed", "Apply"));
    EXPECT_THAT(this->mSink.Messages(), ElementsAre("[SignalConnector::Connect] connection already exists Changed"));
    this->Emit();
    // One call, not two, shows that the refused attempt left no extra connection behind.
    EXPECT_THAT(this->calls, ElementsAre(this->Call("first")));
}

// The signal exists and so does the slot, so the refusal can come only from comparing their types.
TYPED_TEST(SignatureTable, MismatchedSignatureRefused)
{
    // A slot of another signature under another name.
    const bool isVoid = TypeParam::kType == e_void_void;
    // The slot has to differ from the row's signature. The void() row gets an int slot and the
    // other rows get a void() slot; with a void() slot throughout, the VoidVoid row would connect.
    if (isVoid)
        this->first->RegisterSlotInt("Other", [](int) {});
    else
        this->first->RegisterSlot("Other", std::function<void()>([] {}));
    this->mSink.Clear();
    EXPECT_FALSE(SignalConnector(&this->source, this->first.get()).Connect("Changed", "Other"));
    const std::vector<std::string> lines = this->MessagesWith("is not compatible");
    // Stops the test here if the count is wrong, because lines[0] is read below.
    ASSERT_EQ(lines.size(), 1u);
    const std::string expected = std::string("[ Velmora::JuceVelmoraLib::DirovirarizOV::SignalConnector::CheckConnection ] ") +
                                 "The signal type " + SignatureTypeNames[TypeParam::kType] +
                                 " is not compatible with the slot type " + (isVoid ? "e_void_int" : "e_void_void");
    // Only the end and the start of the line are compared, so the position in the source that
    // stands between them may change.
    EXPECT_THAT(lines[0], ::testing::EndsWith(expected));
    EXPECT_THAT(lines[0], ::testing::StartsWith("signals.cpp:"));
    EXPECT_TRUE(this->source.GetConnections().empty());
}

TYPED_TEST(SignatureTable, NullSignalAndEmptySlotRefused)
{
    using Sig = typename TypeParam::Sig;
    // The cast keeps the row's signature on the null pointer, so the types match and what is
    // tested is the null itself.
    this->source.RegisterSignal("Null", static_cast<Signal<Sig>*>(nullptr));
    // An empty std::function would throw std::bad_function_call when invoked; the test expects the
    // refusal at connection time, before any emission. The template keyword is needed because
    // this-> makes the expression depend on the type parameter.
    this->first->template RegisterSlot<Sig>("Empty", std::function<Sig>());
    this->mSink.Clear();
    EXPECT_FALSE(SignalConnector(&this->source, this->first.get()).Connect("Null", "Apply"));
    EXPECT_FALSE(SignalConnector(&this->source, this->first.get()).Connect("Changed", "Empty"));
    // The question marks are literal text in the message, so the same two lines are expected for
    // each signature. ElementsAre also limits each refusal to one line.
    EXPECT_THAT(this->mSink.Messages(),
                ElementsAre("[SignalConnector::Connect] any_cast<boost::signals2::signal<??? *> failed ",
                            "[SignalConnector::Connect] any_cast<boost::signals2::slot<??? *> failed "));
    EXPECT_TRUE(this->source.GetConnections().empty());
}

TYPED_TEST(SignatureTable, DestinationDestroyedBeforeEmitIsDropped)
{
    ASSERT_TRUE(SignalConnector(&this->source, this->first.get()).Connect("Changed", "Apply"));
    ASSERT_TRUE(SignalConnector(&this->source, this->second.get()).Connect("Changed", "Apply"));
    this->second.reset();
    // Emitting after the destruction must not reach the dead recorder. The record is counted only
    // after this emission, so the test does not settle whether it goes at destruction or at the
    // emission.
    this->Emit();
    EXPECT_THAT(this->calls, ElementsAre(this->Call("first")));
    ASSERT_EQ(this->source.GetConnections().size(), 1u);
    // A count of one could also be the wrong survivor, so the key is compared with the address of
    // the remaining destination.
    EXPECT_EQ(this->source.GetConnections().begin()->first.mDestination, this->first.get());
}

TYPED_TEST(SignatureTable, DuplicateRegistrationKeepsTheFirst)
{
    using Sig = typename TypeParam::Sig;
    this->mSink.Clear();
    // Same name with another tag: if the later function replaced the earlier one, the emission
    // below would record "replacement" in place of "first".
    this->first->template RegisterSlot<Sig>("Apply", Recorder<Sig>::Make(this->calls, "replacement"));
    Signal<Sig> other;
    // The emission below goes through the fixture's signal. Had the source switched to other, the
    // slot would be connected there and the list would stay empty.
    this->source.RegisterSignal("Changed", &other);
    EXPECT_THAT(this->mSink.Messages(), ElementsAre("[RegisterSlot] slot is registered for the second time : Apply",
                                                    "[RegisterSignal] signal is registered for the second time : Changed"));
    ASSERT_TRUE(SignalConnector(&this->source, this->first.get()).Connect("Changed", "Apply"));
    this->Emit();
    EXPECT_THAT(this->calls, ElementsAre(this->Call("first")));
}

using Registries = GuiTest::LoggedTest;

// Registries is another name for LoggedTest, so these tests start without the signal and slots of
// the typed fixture and build their own.
TEST_F(Registries, UnknownNamesLoggedWithTheirLookupLines)
{
    Source source;
    Destination destination;
    SignalVoid signal;
    source.RegisterSignal("Known", &signal);
    destination.RegisterSlot("Known", std::function<void()>([] {}));

    EXPECT_FALSE(SignalConnector(&source, &destination).Connect("Missing", "Known"));
    EXPECT_FALSE(SignalConnector(&source, &destination).Connect("Known", "Absent"));
    const std::vector<std::string> messages = mSink.Messages();
    // Two failed attempts give two lines each: the registry reports the failed lookup, then the
    // connector reports what is missing. The indices below rely on this count.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_THAT(messages[0], ::testing::EndsWith(
                                 "[ Velmora::JuceVelmoraLib::DirovirarizOV::Signals::GetSignal ] this signal has not been created: Missing"));
    EXPECT_THAT(messages[1], ::testing::EndsWith("[ Velmora::JuceVelmoraLib::DirovirarizOV::SignalConnector::CheckConnection ] "
                                                 "The signal Missing does not exist in this component"));
    EXPECT_THAT(messages[2], ::testing::EndsWith(
                                 "[ Velmora::JuceVelmoraLib::DirovirarizOV::Slots::GetSlot ] this slot has not been created: Absent"));
    EXPECT_THAT(messages[3], ::testing::EndsWith("The slot Absent does not exist in this component"));
}

// A hook that claims a name without registering it.
class LyingDestination : public Slots
{
public:
    // Returning true tells GetSlot that the slot is now available, although nothing was
    // registered.
    bool GetSlotLazily(const std::string&) override { return true; }
};

TEST_F(Registries, HookThatRegistersNothingIsReported)
{
    LyingDestination destination;
    SignalSlotEntry entry;
    // A marker value: if the failed lookup wrote to the entry, the name would no longer match.
    entry.mName = "untouched";
    EXPECT_FALSE(destination.GetSlot("Ghost", entry));
    EXPECT_EQ(entry.mName, "untouched");
    // The text is matched as it is logged, wording included, so it has to stay in step with the
    // message in the code.
    EXPECT_EQ(CountMessages("SHOULD NEVER HAPPENED - this slot is not registered: Ghost"), 1);
}

TEST_F(Registries, EmptyAndCaseDifferentNamesAreOrdinaryNames)
{
    Destination destination;
    int calls = 0;
    destination.RegisterSlot("", std::function<void()>([&] { ++calls; }));
    // The two names differ only in case and get different signatures, so the type code tells which
    // of them a lookup found.
    destination.RegisterSlotInt("apply", [](int) {});
    destination.RegisterSlotDouble("Apply", [](double) {});
    SignalSlotEntry entry;
    ASSERT_TRUE(destination.GetSlot("", entry));
    // any_cast needs exactly the stored type and throws for another, even for a function type that
    // could be converted.
    boost::any_cast<std::function<void()>>(entry.mValue)();
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(destination.GetSlot("apply", entry));
    EXPECT_EQ(entry.mType, e_void_int);
    ASSERT_TRUE(destination.GetSlot("Apply", entry));
    EXPECT_EQ(entry.mType, e_void_double);
    // An empty log also rules out the message for a second registration, which would appear if the
    // two spellings were treated as one name.
    EXPECT_TRUE(mSink.Messages().empty());
}

TEST_F(Registries, RecordsIterateInKeyOrder)
{
    Source source;
    SignalVoid b;
    SignalVoid a;
    source.RegisterSignal("b", &b);
    source.RegisterSignal("a", &a);
    auto low = std::make_unique<Destination>();
    auto high = std::make_unique<Destination>();
    // std::less orders unrelated pointers reliably, where the plain operator gives an unspecified
    // result. The allocator may return the two addresses in either order, so they are swapped if
    // needed.
    if (std::less<Destination*>()(high.get(), low.get()))
        std::swap(low, high);
    for (Destination* d : {high.get(), low.get()})
        for (const char* slot : {"y", "x"})
            d->RegisterSlot(slot, std::function<void()>([] {}));
    // Connections are made in the reverse of the expected order, from b-high-y to a-low-x, so
    // insertion order cannot pass for key order.
    for (const char* signal : {"b", "a"})
        for (Destination* d : {high.get(), low.get()})
            for (const char* slot : {"y", "x"})
                ASSERT_TRUE(SignalConnector(&source, d).Connect(signal, slot));

    std::vector<std::string> order;
    for (const auto& [key, connection] : source.GetConnections())
    {
        EXPECT_EQ(key.mSource, &source);
        // The result shows the sort: signal name first, then the address of the destination, then
        // the slot name. The source is the same in these keys and plays no part in the order.
        order.push_back(key.mSignalName + (key.mDestination == low.get() ? "-low-" : "-high-") + key.mSlotName);
    }
    EXPECT_THAT(order, ElementsAre("a-low-x", "a-low-y", "a-high-x", "a-high-y", "b-low-x", "b-low-y", "b-high-x",
                                   "b-high-y"));
}

TEST_F(Registries, ThrowingSlotIsContainedAndTheNextSlotRuns)
{
    Source source;
    SignalInt signal;
    source.RegisterSignal("Tick", &signal);
    Destination thrower;
    Destination counter;
    int seen = 0;
    thrower.RegisterSlotInt("Fail", [](int) { throw std::runtime_error("boom"); });
    counter.RegisterSlotInt("Count", [&](int value) { seen += value; });
    // The throwing slot is connected first; an exception that escaped it would end the emission
    // before the counter ran.
    ASSERT_TRUE(SignalConnector(&source, &thrower).Connect("Tick", "Fail"));
    ASSERT_TRUE(SignalConnector(&source, &counter).Connect("Tick", "Count"));
    EXPECT_NO_THROW(signal(5));
    EXPECT_EQ(seen, 5);
    // The message carries the slot's name and the what() text, which is how a failing slot can be
    // traced.
    EXPECT_EQ(CountMessages("Slot Fail failed: boom"), 1);
}

TEST_F(Registries, SameSlotOfOneDestinationFromTwoSources)
{
    Source left;
    Source right;
    SignalVoid leftSignal;
    SignalVoid rightSignal;
    left.RegisterSignal("Go", &leftSignal);
    right.RegisterSignal("Go", &rightSignal);
    Destination destination;
    int calls = 0;
    destination.RegisterSlot("Run", std::function<void()>([&] { ++calls; }));
    ASSERT_TRUE(SignalConnector(&left, &destination).Connect("Go", "Run"));
    ASSERT_TRUE(SignalConnector(&right, &destination).Connect("Go", "Run"));
    leftSignal();
    rightSignal();
    EXPECT_EQ(calls, 2);
    // Each source keeps records of its own connections, so sharing a destination and using equal
    // signal and slot names does not merge them.
    EXPECT_EQ(left.GetConnections().size(), 1u);
    EXPECT_EQ(right.GetConnections().size(), 1u);
}

TEST_F(Registries, NamedFormsOfIntFloatAndDoubleIntKeepTheFirstRegistration)
{
    Destination destination;
    std::vector<std::string> calls;
    destination.RegisterSlotIntFloat("CurrentEditedParam1Changed", Recorder<void(int, float)>::Make(calls, "first"));
    // The second registration has the same signature as the first, so it is refused for its name
    // alone.
    destination.RegisterSlotIntFloat("CurrentEditedParam1Changed", Recorder<void(int, float)>::Make(calls, "second"));
    destination.RegisterSlotDoubleInt("Param1TrackChanged", Recorder<void(double, int)>::Make(calls, "first"));
    destination.RegisterSlotDoubleInt("Param1TrackChanged", Recorder<void(double, int)>::Make(calls, "second"));
    EXPECT_EQ(CountMessages("[RegisterSlot] slot is registered for the second time : CurrentEditedParam1Changed"), 1);
    EXPECT_EQ(CountMessages("[RegisterSlot] slot is registered for the second time : Param1TrackChanged"), 1);
    SignalSlotEntry entry;
    ASSERT_TRUE(destination.GetSlot("CurrentEditedParam1Changed", entry));
    EXPECT_EQ(entry.mType, e_void_int_float);
    // Calls the stored function directly, without a signal. The text "first 2 0.5" shows that the
    // first recorder was kept and that the arguments arrive in order.
    boost::any_cast<std::function<void(int, float)>>(entry.mValue)(2, 0.5f);
    ASSERT_TRUE(destination.GetSlot("Param1TrackChanged", entry));
    EXPECT_EQ(entry.mType, e_void_double_int);
    boost::any_cast<std::function<void(double, int)>>(entry.mValue)(0.25, 3);
    EXPECT_THAT(calls, ElementsAre("first 2 0.5", "first 0.25 3"));
}

} // namespace
