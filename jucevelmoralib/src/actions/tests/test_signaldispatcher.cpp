/*
 * Checks how a SignalDispatcher, configured by XML, takes a call on one of its slots and passes it
 * to slots of target listeners. The value of slot_transfered picks the kind of routing, and with
 * it the slot names, the signatures and the number of targets allowed. Recorders A and B act as
 * targets and write each call they receive to the shared mJournal, so a test calls a slot on the
 * dispatcher and compares the journal. Mistakes in the description are expected as exceptions
 * during creation, while a bad index at call time is expected as a log message only.
 */
#include "uiactionstestsupport.h"

#include "jucevelmoralib/src/actions/signaldispatcher.h"
#include "jucevelmoralib/src/actions/uiactions.h"
#include "jucevelmoralib/src/dirovirarizov/listenerfactory.h"

namespace {

using namespace ActionsTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class SignalDispatchers : public ActionsLoggedTest
{
protected:
    void SetUp() override
    {
        ActionsLoggedTest::SetUp();
        // Targets are found by these keys, which the title attribute of a target names. The
        // listeners are fixture members, so they outlive the dispatchers that the tests create as
        // locals.
        mContext.mListeners["A"] = &mA;
        mContext.mListeners["B"] = &mB;
        mContext.mListeners["Plain"] = &mPlain;
        // Lets a title be given through a string constant: TARGET_B leads to the listener B.
        mContext.mStringConstants["TARGET_B"] = "B";
    }
    std::unique_ptr<SignalDispatcher> Make(const std::string& xml)
    {
        // Node and fragment end with this call, so the dispatcher cannot rely on the XML once it
        // has been created.
        GuiTest::XmlFragment node(xml);
        return SignalDispatcher::Create(node.Root(), "d", mContext);
    }
    std::string Error(const std::string& xml)
    {
        // The dispatcher itself is thrown away; what counts is the message of the exception raised
        // while creating it.
        return ErrorOf([&] { Make(xml); });
    }

    // A listener that offers no slots at all, needed for the error that differs from naming an
    // unknown slot on a listener that has some.
    class NoSlots : public ISmartComponentListener
    {
    public:
        using ISmartComponentListener::ISmartComponentListener;
        void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
    };

    // Must stay declared before the recorders: members are initialised in declaration order, and
    // both recorders are constructed with it. Sharing one journal also makes the order of calls
    // across A and B visible.
    std::vector<std::string> mJournal;
    Recorder mA{"A", mJournal};
    Recorder mB{"B", mJournal};
    NoSlots mPlain{"Plain"};
    UIBuilderContext mContext;
};

using S = std::string;

// One routing kind: the description, the calls to make on the dispatcher and the journal lines
// expected from them, in order. A line reads target:slot(arguments), so B:i(5) means that slot i
// of B was called with 5.
struct KindCase
{
    const char* xml;
    std::function<void(SignalDispatcher&)> calls;
    std::vector<std::string> journal;
};

TEST_F(SignalDispatchers, EveryKindRoutesItsCalls)
{
    // In the Transfert kinds the last int picks the target by position and is not passed on: (5,
    // 1) gives B:i(5). The AddIdx kinds do the reverse and append the number of the generated slot
    // to the arguments. The SignalAll kinds call the targets in the order of the XML, which is why
    // one row lists B first.
    const std::vector<KindCase> cases = {
        {R"(<signal_dispatcher slot_transfered="TransfertVoidToChildren">
              <target title="A" slot="v"/><target/><target title="TARGET_B" slot="v"/></signal_dispatcher>)",
         [](SignalDispatcher& d) {
             // Position 1 is the target without a title. It keeps its place in the numbering, so B
             // stays at 2, and calling it does nothing.
             CallSlot<void(int)>(d, "TransfertVoidToChildren", 1);
             CallSlot<void(int)>(d, "TransfertVoidToChildren", 2);
             CallSlot<void(int)>(d, "TransfertVoidToChildren", 0);
         },
         {"B:v()", "A:v()"}},
        {R"(<signal_dispatcher slot_transfered="TransfertIntToChildren" nb-generated-slots="4">
              <target title="A" slot="i"/><target title="B" slot="i"/></signal_dispatcher>)",
         [](SignalDispatcher& d) { CallSlot<void(int, int)>(d, "TransfertIntToChildren", 5, 1); },
         {"B:i(5)"}},
        {R"(<signal_dispatcher slot_transfered="TransfertStringToChildren">
              <target title="A" slot="s"/><target title="B" slot="s"/></signal_dispatcher>)",
         [](SignalDispatcher& d) { CallSlot<void(const S&, int)>(d, "TransfertStringToChildren", S("x"), 0); },
         {"A:s(x)"}},
        {R"(<signal_dispatcher slot_transfered="Void_AddIdx" nb-generated-slots="3"><target title="A" slot="i"/></signal_dispatcher>)",
         [](SignalDispatcher& d) {
             CallSlot<void()>(d, "Void_AddIdx_2");
             CallSlot<void()>(d, "Void_AddIdx_0");
             // Three generated slots are numbered 0 to 2.
             EXPECT_FALSE(d.HasSlot("Void_AddIdx_3"));
         },
         {"A:i(2)", "A:i(0)"}},
        {R"(<signal_dispatcher slot_transfered="String_AddIdx" nb-generated-slots="2"><target title="A" slot="si"/></signal_dispatcher>)",
         [](SignalDispatcher& d) { CallSlot<void(const S&)>(d, "String_AddIdx_1", S("t")); },
         {"A:si(t,1)"}},
        {R"(<signal_dispatcher slot_transfered="Double_AddIdx" nb-generated-slots="2"><target title="A" slot="di"/></signal_dispatcher>)",
         [](SignalDispatcher& d) { CallSlot<void(double)>(d, "Double_AddIdx_0", 0.5); },
         {"A:di(0.5,0)"}},
        {R"(<signal_dispatcher slot_transfered="SignalAllVoid"><target title="A" slot="v"/><target title="B" slot="v"/></signal_dispatcher>)",
         [](SignalDispatcher& d) { CallSlot<void()>(d, "SignalAllVoid"); },
         {"A:v()", "B:v()"}},
        {R"(<signal_dispatcher slot_transfered="SignalAllInt"><target title="B" slot="i"/><target title="A" slot="i"/></signal_dispatcher>)",
         [](SignalDispatcher& d) { CallSlot<void(int)>(d, "SignalAllInt", 7); },
         {"B:i(7)", "A:i(7)"}},
        {R"(<signal_dispatcher slot_transfered="SignalAllString"><target title="A" slot="s"/><target/><target title="B" slot="s"/></signal_dispatcher>)",
         [](SignalDispatcher& d) { CallSlot<void(const S&)>(d, "SignalAllString", S("q")); },
         {"A:s(q)", "B:s(q)"}},
        {R"(<signal_dispatcher slot_transfered="And" nb-generated-slots="2"><target title="A" slot="i"/></signal_dispatcher>)",
         [](SignalDispatcher& d) {
             // Inputs start as false, so this first true input does not yet change the result and
             // sends nothing.
             CallSlot<void(int)>(d, "And_0", 1);
             // Now both inputs are true and the target gets 1, not the 5 that came in.
             CallSlot<void(int)>(d, "And_1", 5);
             // Repeating an input leaves the result at 1, so nothing is sent; the next call turns
             // the result to 0 and is sent.
             CallSlot<void(int)>(d, "And_1", 5);
             CallSlot<void(int)>(d, "And_0", 0);
         },
         {"A:i(1)", "A:i(0)"}},
        {R"(<signal_dispatcher slot_transfered="Or" nb-generated-slots="2"><target title="A" slot="i"/><target title="B" slot="i"/></signal_dispatcher>)",
         [](SignalDispatcher& d) {
             // The result is 0 from the start, so a 0 causes no message.
             CallSlot<void(int)>(d, "Or_1", 0);
             CallSlot<void(int)>(d, "Or_1", -3);
             CallSlot<void(int)>(d, "Or_0", 2);
             // By now the result is 1 already. Over the four calls it changes once, and each
             // target is told once.
             CallSlot<void(int)>(d, "Or_1", 4);
         },
         {"A:i(1)", "B:i(1)"}},
        {R"(<signal_dispatcher slot_transfered="ReindexVoid" arguments="3,_,8"><target title="A" slot="i"/></signal_dispatcher>)",
         [](SignalDispatcher& d) {
             // The index is replaced by the argument at that position: 0 gives 3 and 2 gives 8.
             // The underscore at position 1 swallows the call.
             CallSlot<void(int)>(d, "ReindexVoid", 0);
             CallSlot<void(int)>(d, "ReindexVoid", 1);
             CallSlot<void(int)>(d, "ReindexVoid", 2);
         },
         {"A:i(3)", "A:i(8)"}},
        {R"(<signal_dispatcher slot_transfered="ReindexInt1" arguments="4,_,7"><target title="A" slot="ii"/></signal_dispatcher>)",
         [](SignalDispatcher& d) { CallSlot<void(int, int)>(d, "ReindexInt1", 2, 9); },
         {"A:ii(7,9)"}},
        {R"(<signal_dispatcher slot_transfered="ReindexInt2" arguments="4,_,7"><target title="A" slot="ii"/></signal_dispatcher>)",
         [](SignalDispatcher& d) {
             // ReindexInt2 looks up its second int and keeps the first: (9, 2) becomes (9, 7).
             // ReindexInt1 in the row above does it the other way round, so (2, 9) becomes (7, 9).
             CallSlot<void(int, int)>(d, "ReindexInt2", 9, 2);
             CallSlot<void(int, int)>(d, "ReindexInt2", 9, 1);
         },
         {"A:ii(9,7)"}},
        {R"(<signal_dispatcher slot_transfered="ReindexString" arguments=",1,2"><target title="A" slot="si"/></signal_dispatcher>)",
         [](SignalDispatcher& d) { CallSlot<void(const S&, int)>(d, "ReindexString", S("t"), 1); },
         {"A:si(t,2)"}},
        {R"(<signal_dispatcher slot_transfered="DropInt"><target title="A" slot="v"/></signal_dispatcher>)",
         [](SignalDispatcher& d) { CallSlot<void(int)>(d, "DropInt", 5); },
         {"A:v()"}},
        {R"(<signal_dispatcher slot_transfered="DropString"><target title="B" slot="v"/></signal_dispatcher>)",
         [](SignalDispatcher& d) { CallSlot<void(const S&)>(d, "DropString", S("z")); },
         {"B:v()"}},
    };
    // Guards against a row being lost; adding a kind means raising this number.
    ASSERT_EQ(cases.size(), 17u);
    for (const KindCase& row : cases)
    {
        SCOPED_TRACE(row.xml);
        // The journal belongs to the fixture and would otherwise still hold the lines of the
        // previous row.
        mJournal.clear();
        // Declared outside the macro because ASSERT_NO_THROW runs its statement in a scope of its
        // own.
        std::unique_ptr<SignalDispatcher> dispatcher;
        ASSERT_NO_THROW(dispatcher = Make(row.xml));
        row.calls(*dispatcher);
        EXPECT_EQ(mJournal, row.journal);
    }
    // An underscore is a deliberate gap, not a range error, so the rows above must not have logged
    // the reindex message, which starts with this word.
    EXPECT_EQ(CountMessages("Index "), 0);
}

TEST_F(SignalDispatchers, OutOfRangeIndicesOnlyLog)
{
    // The target without a title counts, so valid positions are 0 to 2 and 3 is the first one
    // outside.
    auto transfer = Make(R"(<signal_dispatcher slot_transfered="TransfertVoidToChildren">
        <target title="A" slot="v"/><target/><target title="B" slot="v"/></signal_dispatcher>)");
    CallSlot<void(int)>(*transfer, "TransfertVoidToChildren", 3);
    CallSlot<void(int)>(*transfer, "TransfertVoidToChildren", -1);
    EXPECT_THAT(MessagesWith("doesnt have children index"),
                ElementsAre("The SignalDispatcher d doesnt have children index 3",
                            "The SignalDispatcher d doesnt have children index -1"));

    auto reindex = Make(R"(<signal_dispatcher slot_transfered="ReindexInt2" arguments="4,_,7">
        <target title="A" slot="ii"/></signal_dispatcher>)");
    // The limit here is the number of arguments, three, and not the number of targets, one.
    CallSlot<void(int, int)>(*reindex, "ReindexInt2", 9, 3);
    CallSlot<void(int, int)>(*reindex, "ReindexInt2", 9, -1);
    EXPECT_THAT(MessagesWith("Reindex mode"),
                ElementsAre("Index 3 out of range for SignalDispatcher d in Reindex mode.",
                            "Index -1 out of range for SignalDispatcher d in Reindex mode."));

    // Generated slots with no target call nothing.
    auto empty = Make(R"(<signal_dispatcher slot_transfered="Void_AddIdx" nb-generated-slots="1"/>)");
    // The generated slot exists and can be called even though there is nobody to pass the call to.
    EXPECT_TRUE(CallSlot<void()>(*empty, "Void_AddIdx_0"));
    // The journal was not cleared in this test, so this also shows that none of the out-of-range
    // calls above reached A or B.
    EXPECT_THAT(mJournal, IsEmpty());
}

TEST_F(SignalDispatchers, ConfigurationErrors)
{
    // Pairs of a faulty description and a text its error must contain. Among the rules covered:
    // the reindex and AddIdx kinds take at most one target, Or needs at least one and DropInt
    // exactly one. The attribute nb-generated-slots is required by And but refused by DropString.
    // A target's slot must exist and also have the signature that the kind calls, so DropInt
    // cannot lead to a slot taking an int.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"(<signal_dispatcher/>)", "Attribute (slot_transfered) required not defined"},
        {R"(<signal_dispatcher slot_transfered="Foo"/>)", "The SignalDispatcher d cannot handle slot Foo"},
        {R"(<signal_dispatcher slot_transfered="SignalAllInt" arguments="1"><target title="A" slot="i"/></signal_dispatcher>)",
         "SignalDispatcher d: \"arguments\" are useless for slot SignalAllInt"},
        {R"(<signal_dispatcher slot_transfered="ReindexVoid" arguments="1,,2"><target title="A" slot="i"/></signal_dispatcher>)",
         "SignalDispatcher d: bad argument \"\"  for ReindexVoid. Expected integer or \"_\"."},
        {R"(<signal_dispatcher slot_transfered="ReindexVoid" arguments="1,x"><target title="A" slot="i"/></signal_dispatcher>)",
         "SignalDispatcher d: bad argument \"x\"  for ReindexVoid. Expected integer or \"_\"."},
        {R"(<signal_dispatcher slot_transfered="ReindexVoid"><target title="A" slot="i"/></signal_dispatcher>)",
         "SignalDispatcher d: must have an \"arguments\" attribute for slot ReindexVoid"},
        {R"(<signal_dispatcher slot_transfered="ReindexVoid" arguments="1"><target title="A" slot="i"/><target title="B" slot="i"/></signal_dispatcher>)",
         "The SignalDispatcher d cannot have more than one child for slot ReindexVoid"},
        {R"(<signal_dispatcher slot_transfered="Void_AddIdx"><target title="A" slot="i"/><target title="B" slot="i"/></signal_dispatcher>)",
         "The SignalDispatcher d cannot have more than one child for slot Void_AddIdx"},
        {R"(<signal_dispatcher slot_transfered="And"><target title="A" slot="i"/></signal_dispatcher>)",
         "SignalDispatcher d: slot And requires a 'nb-generated-slots' attribute"},
        {R"(<signal_dispatcher slot_transfered="Or" nb-generated-slots="2"/>)",
         "The SignalDispatcher d must have at least one child for slot Or"},
        {R"(<signal_dispatcher slot_transfered="DropInt"><target title="A" slot="v"/><target title="B" slot="v"/></signal_dispatcher>)",
         "The SignalDispatcher d must have exactly one child for slot DropInt"},
        {R"(<signal_dispatcher slot_transfered="DropString" nb-generated-slots="1"><target title="A" slot="v"/></signal_dispatcher>)",
         "SignalDispatcher d: slot DropString doesn't use 'nb-generated-slots' attribute."},
        {R"(<signal_dispatcher slot_transfered="TransfertIntToChildren"><target title="A" slot="ii"/></signal_dispatcher>)",
         "The SignalDispatcher d should connect to a slot void(int) for component A"},
        {R"(<signal_dispatcher slot_transfered="DropInt"><target title="A" slot="i"/></signal_dispatcher>)",
         "The SignalDispatcher d should connect to a slot void(void) for component A"},
        {R"(<signal_dispatcher slot_transfered="SignalAllVoid"><target title="A" slot="nope"/></signal_dispatcher>)",
         "The SignalDispatcher d cannot connect to unknown slot nope for component A"},
        {R"(<signal_dispatcher slot_transfered="SignalAllVoid"><target title="Z" slot="v"/></signal_dispatcher>)",
         "The SignalDispatcher target component Z has not been found."},
        {R"(<signal_dispatcher slot_transfered="SignalAllVoid"><target title="Plain" slot="v"/></signal_dispatcher>)",
         "The SignalDispatcher target component Plain has no slots."},
        {R"(<signal_dispatcher slot_transfered="SignalAllVoid"><source title="A"/></signal_dispatcher>)",
         "[SIGNAL DISPATCHER] Unknown node source"},
        {R"(<signal_dispatcher slot_transfered="SignalAllVoid"><target slot="v"/></signal_dispatcher>)",
         "SignalDispatcher : a child with no title can't have any attributes"},
        {R"(<signal_dispatcher slot_transfered="SignalAllVoid"><target title="A"/></signal_dispatcher>)",
         "Attribute (slot) required not defined"},
    };
    for (const auto& [xml, message] : cases)
    {
        SCOPED_TRACE(xml);
        EXPECT_THAT(Error(xml), HasSubstr(message));
    }
}

TEST_F(SignalDispatchers, ArgumentsSplitAtEveryComma)
{
    // Only the empty piece before a leading comma is dropped. An empty piece in the middle is
    // kept, as the next check shows, and that is what lets ReindexVoid reject "1,,2" instead of
    // silently shifting the later positions.
    EXPECT_EQ(SignalDispatcher::SplitArguments(",1,2"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(SignalDispatcher::SplitArguments("1,,2"), (std::vector<std::string>{"1", "", "2"}));
    EXPECT_EQ(SignalDispatcher::SplitArguments("4,_,7"), (std::vector<std::string>{"4", "_", "7"}));
    // An empty text gives no entries, not one empty entry.
    EXPECT_THAT(SignalDispatcher::SplitArguments(""), IsEmpty());
}

TEST_F(SignalDispatchers, BuiltInCodeWithTheStoredSlotFunction)
{
    // Builds the same kind of object without XML: name, kind, number of generated slots and
    // arguments go to the constructor, the targets follow one by one.
    SignalDispatcher dispatcher("inner", "SignalAllInt", 0, {});
    dispatcher.AddTarget(&mA, "A", "i");
    // A null listener with empty names is the counterpart of a target without a title;
    // SignalAllInt has to step over it.
    dispatcher.AddTarget(nullptr, {}, {});
    // The kind's slot is made available here, after the targets have been added and before the
    // first call.
    dispatcher.RegisterDispatchSlot();
    CallSlot<void(int)>(dispatcher, "SignalAllInt", 3);
    EXPECT_THAT(mJournal, ElementsAre("A:i(3)"));
}

TEST_F(SignalDispatchers, RegisteredUnderTheElementNames)
{
    // The registry is shared by everything that calls Instance(), so what this test registers
    // would be seen by others if left in place.
    auto& registry = ListenerRegistry::Instance();
    RegisterUIActions(registry);
    GuiTest::XmlFragment node(R"(<signal_dispatcher slot_transfered="SignalAllVoid"><target title="A" slot="v"/></signal_dispatcher>)");
    std::unique_ptr<ISmartComponentListener> made = registry.Create("signal_dispatcher", node.Root(), "d", mContext);
    // Comes before the assertions, because a failing ASSERT_NE leaves the function at once and
    // would skip the reset.
    registry.ResetToStandIns();
    // The registry returns the base type; the cast proves that the element name led to a
    // SignalDispatcher. Ownership stays with made.
    auto* dispatcher = dynamic_cast<SignalDispatcher*>(made.get());
    ASSERT_NE(dispatcher, nullptr);
    CallSlot<void()>(*dispatcher, "SignalAllVoid");
    EXPECT_THAT(mJournal, ElementsAre("A:v()"));
}

} // namespace
