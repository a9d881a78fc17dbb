/*
 * Checks copying and pasting of parameter blocks with ParamCopier and the linked moves of
 * LinkedComponentParamDispatcher, both built from small XML strings. The parameters live in the
 * fixture's mStore, which the built object reaches through mContext, so a test sets values through
 * P(), drives the object and reads the same store back. Journal turns the copier's four signals
 * into text lines whose order can be compared. Selectors and destination are read from the store
 * as well, so the order of setting values, Copy() and Paste() matters.
 */
#include "uiactionstestsupport.h"

#include "jucevelmoralib/src/actions/paramcopier.h"

namespace {

using namespace ActionsTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class ParamGroups : public ActionsLoggedTest
{
protected:
    void SetUp() override
    {
        // The override replaces the base SetUp, so without this call the base fixture's own
        // preparation would not run.
        ActionsLoggedTest::SetUp();
        mContext.mParamControllerGenerator = &mStore;
        // Accepts names such as lvl3_x and gives 103: stoi reads the digits after lvl and stops at
        // the underscore. The length test asks for at least one character between prefix and
        // suffix. Other names give ~0u.
        mContext.mParamIdLookup = [](const std::string&, const std::string& name, bool&) -> std::uint32_t {
            if (name.rfind("lvl", 0) == 0 && name.size() > 5 && name.substr(name.size() - 2) == "_x")
                return 100u + static_cast<std::uint32_t>(std::stoi(name.substr(3)));
            return ~0u;
        };
    }
    template <class T>
    std::unique_ptr<T> Make(const std::string& xml)
    {
        // The fragment is destroyed on return, so the created object must take what it needs from
        // the node during Create.
        GuiTest::XmlFragment node(xml);
        return T::Create(node.Root(), "pc", mContext);
    }
    ParamStore::Param& P(std::uint32_t id) { return mStore.params[id]; }

    ParamStore mStore;
    UIBuilderContext mContext;
};

// Selectors 1-4, block 0 from 10 to 12 with a gap of 2 (blocks at 10, 15, 20, 25), destination 50.
constexpr const char* kCopier = R"(<param_copier selectors_count="4" jump="2" %s>
    <multiple_params param="1"/><multiple_params param="2"/><multiple_params param="3"/>
    <multiple_params param="4"/><multiple_params param="10"/><multiple_params param="12"/>
    <multiple_params param="50"/></param_copier>)";

std::string Copier(const std::string& extra)
{
    std::string text = kCopier;
    // The text must contain the marker: replace() throws std::out_of_range when find() returns
    // npos. An empty extra just removes it.
    text.replace(text.find("%s"), 2, extra);
    return text;
}

// The connected lambdas hold this object's address, so a journal must not be moved after Connect()
// and must be alive whenever the copier emits.
struct Journal
{
    std::vector<std::string> lines;
    void Connect(ParamCopier& copier)
    {
        auto note = [this](const std::string& what) { return [this, what](int i) { lines.push_back(what + std::to_string(i)); }; };
        SignalSlotEntry entry;
        copier.GetSignal("CopySignal", entry);
        // The cast checks the signal's type too: any_cast throws bad_any_cast when the entry holds
        // another pointer type.
        boost::any_cast<SignalInt*>(entry.mValue)->connect(note("copy"));
        copier.GetSignal("PasteSignal", entry);
        boost::any_cast<SignalInt*>(entry.mValue)->connect(note("paste"));
        copier.GetSignal("CopySignalVoid", entry);
        boost::any_cast<SignalVoid*>(entry.mValue)->connect([this] { lines.push_back("copied"); });
        copier.GetSignal("PasteSignalVoid", entry);
        boost::any_cast<SignalVoid*>(entry.mValue)->connect([this] { lines.push_back("pasted"); });
    }
};

TEST_F(ParamGroups, CopierBlockIdsAndParameterCount)
{
    // The step between blocks is the block length plus the gap: (12 - 10 + 1) + 2 = 5, so the
    // second block starts at 15. There is one block per selector, and the destination comes last.
    EXPECT_EQ(ParamCopier::BlockIds({1, 2}, 10, 12, 2, 50),
              (std::vector<std::uint32_t>{1, 2, 10, 11, 12, 15, 16, 17, 50}));
    // Two selectors go with five parameters: the selectors, the first and last id of block 0 and
    // the destination. Six is refused.
    EXPECT_THAT(ErrorOf([&] {
                    Make<ParamCopier>(R"(<param_copier selectors_count="2"><multiple_params param="1"/>
                        <multiple_params param="2"/><multiple_params param="3"/><multiple_params param="4"/>
                        <multiple_params param="5"/><multiple_params param="6"/></param_copier>)");
                }),
                HasSubstr("[ParamCopier] invalid number of parameters :6"));
}

TEST_F(ParamGroups, CopySelectedBlocksThenPasteAtTheDestination)
{
    auto copier = Make<ParamCopier>(Copier(""));
    Journal journal;
    journal.Connect(*copier);
    // Nothing has been copied yet, so not even the closing void signal is sent.
    copier->Paste();
    EXPECT_TRUE(journal.lines.empty());

    // Selectors 2 and 4 choose blocks 1 and 3, ids 15-17 and 25-27, which makes six stored
    // entries.
    P(2).value = 1.0f;
    P(4).value = 1.0f;
    const auto fillSources = [this] {
        for (std::uint32_t j = 0; j < 3; ++j)
        {
            P(15 + j).value = 0.1f * static_cast<float>(j + 1);
            P(25 + j).value = 0.5f + 0.1f * static_cast<float>(j);
        }
    };
    fillSources();
    ASSERT_TRUE(copier->Copy());
    EXPECT_EQ(copier->GetStoredEntries(), 6);
    // Copying reports the block index once per parameter, whereas pasting, further down, reports
    // it once per block.
    EXPECT_THAT(journal.lines, ElementsAre("copy1", "copy1", "copy1", "copy3", "copy3", "copy3", "copied"));

    struct PasteCase
    {
        int destinationIndex;
        bool notEmpty;
        std::vector<std::string> pasted;
        std::uint32_t firstBlockFrom; // id of the first member of the first written block
    };
    // Destination with 5 values: index d is the value d / 4.
    const std::vector<PasteCase> cases = {
        {3, false, {"paste2", "paste3", "pasted"}, 20},
        {3, true, {"paste3", "pasted"}, 25},
        {0, false, {"paste0", "paste1", "pasted"}, 10},
        {0, true, {"paste0", "paste1", "pasted"}, 10},
    };
    // Index 0 writes from block 0 on; a higher index d starts at block d - 1, so 3 starts at block
    // 2. With not-empty, block 2, whose selector is off, is passed over: copied block 0 goes to
    // block 3 and no place is left for copied block 1.
    for (const PasteCase& row : cases)
    {
        SCOPED_TRACE(row.destinationIndex);
        auto pasting = Make<ParamCopier>(Copier(row.notEmpty ? "not-empty=\"1\"" : ""));
        P(50).discreteCount = 5;
        P(50).value = static_cast<float>(row.destinationIndex) / 4.0f;
        // The previous row cleared and overwrote the blocks, so the sources are needed afresh
        // before each copy.
        fillSources();
        ASSERT_TRUE(pasting->Copy());
        // Cleared after Copy(), so the values found later can only come from the copier's stored
        // entries.
        for (std::uint32_t block : {10u, 15u, 20u, 25u})
            for (std::uint32_t j = 0; j < 3; ++j)
                P(block + j).value = 0.0f;
        Journal pasteJournal;
        pasteJournal.Connect(*pasting);
        pasting->Paste();
        EXPECT_EQ(pasteJournal.lines, row.pasted);
        // The first written block holds copied block 0.
        EXPECT_FLOAT_EQ(P(row.firstBlockFrom).value, 0.1f);
        EXPECT_FLOAT_EQ(P(row.firstBlockFrom + 2).value, 0.3f);
    }
    // Pasting from destination 0 keeps the copied order: block 1 gets copied block 1.
    EXPECT_FLOAT_EQ(P(15).value, 0.5f);
}

TEST_F(ParamGroups, PasteInSelectedAndResetCopies)
{
    auto copier = Make<ParamCopier>(Copier("paste-in-selected=\"1\""));
    P(1).value = 1.0f;
    P(10).value = 0.7f;
    ASSERT_TRUE(copier->Copy());
    // Switched on after Copy(): blocks 0 and 2 are now selected and the single copied block goes
    // to both. The write counters show that the other two blocks are left alone.
    P(3).value = 1.0f;
    copier->Paste();
    EXPECT_FLOAT_EQ(P(10).value, 0.7f);
    EXPECT_FLOAT_EQ(P(20).value, 0.7f);
    EXPECT_EQ(P(15).valueWrites, 0);
    EXPECT_EQ(P(25).valueWrites, 0);
}

TEST_F(ParamGroups, DataCopiesAreBounded)
{
    auto copier = Make<ParamCopier>(Copier("is_data=\"1\""));
    P(1).value = 1.0f;
    P(10).data = {1, 2, 3};
    P(11).data = {4};
    // One byte over the limit. Copy() fails at this parameter, yet the two entries before it stay
    // counted.
    P(12).data.assign(1281, 9);
    EXPECT_FALSE(copier->Copy());
    EXPECT_EQ(copier->GetStoredEntries(), 2);
    EXPECT_EQ(CountMessages("[Param Copier] : param data is bigger than max allowed : 1281"), 1);
    // Exactly 1280 bytes pass. The new copy replaces the two entries left by the failed one,
    // otherwise the data of id 10 would not land in 15.
    P(12).data.assign(1280, 9);
    ASSERT_TRUE(copier->Copy());
    P(50).discreteCount = 5;
    P(50).value = 0.5f; // index 2: paste into block 1
    copier->Paste();
    EXPECT_EQ(P(15).data, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(P(17).data.size(), 1280u);
}

TEST_F(ParamGroups, LinkedFamilyFollowsTheSource)
{
    struct LinkCase
    {
        const char* extra;
        float expected;
    };
    for (const LinkCase& row : {LinkCase{"", 0.4f}, LinkCase{"absolute_link=\"1\"", 0.6f},
                                LinkCase{"keep_diff=\"1\"", 0.4f}})
    {
        SCOPED_TRACE(row.extra);
        auto linked = Make<LinkedComponentParamDispatcher>(std::string("<linkedcompparamdispatcher param_prefix=\"lvl\" "
                                                                       "param_suffix=\"_x\" params_count=\"4\" ") +
                                                           row.extra + "/>");
        P(101).value = 0.5f;
        P(103).value = 0.3f;
        // Status 3 makes an entry the source and 1 makes it a follower. Indices count from 0 but
        // the names from 1, so index 0 is id 101 and index 2 is id 103.
        CallSlot<void(int, int)>(*linked, "LinkedComponentParamDispatcherStatus", 0, 3);
        CallSlot<void(int, int)>(*linked, "LinkedComponentParamDispatcherStatus", 2, 1);
        CallSlot<void(int, float)>(*linked, "lcpdParamChanged", 102, 0.9f); // not the source
        EXPECT_FLOAT_EQ(P(103).value, 0.3f);
        // By default the follower moves by the source's change: 0.3 + (0.6 - 0.5) = 0.4. With
        // absolute_link it takes 0.6 itself.
        CallSlot<void(int, float)>(*linked, "lcpdParamChanged", 101, 0.6f);
        EXPECT_NEAR(P(103).value, row.expected, 1e-6);
        // The result is held at the upper end of the range, 1, in all three modes.
        CallSlot<void(int, float)>(*linked, "lcpdParamChanged", 101, 5.0f);
        EXPECT_FLOAT_EQ(P(103).value, 1.0f);
    }

    auto signalled = Make<LinkedComponentParamDispatcher>(
        R"(<linkedcompparamdispatcher param_prefix="lvl" param_suffix="_x" params_count="2" update-mode="signal"/>)");
    std::vector<std::pair<int, float>> updates;
    SignalSlotEntry entry;
    ASSERT_TRUE(signalled->GetSignal("lcpd_updateparam", entry));
    boost::any_cast<Signal<void(int, float)>*>(entry.mValue)->connect([&](int id, float v) { updates.emplace_back(id, v); });
    P(101).value = 0.2f;
    P(102).value = 0.2f;
    signalled->SetStatus(0, 3);
    signalled->SetStatus(1, 1);
    signalled->SourceChanged(101, 0.2f); // same value: nothing to send
    // In signal mode the value is announced but not written: 0.2 + (0.5 - 0.2) = 0.5 goes out for
    // id 102 while the store keeps 0.2.
    signalled->SourceChanged(101, 0.5f);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].first, 102);
    EXPECT_NEAR(updates[0].second, 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(P(102).value, 0.2f);

    EXPECT_THAT(ErrorOf([&] { Make<LinkedComponentParamDispatcher>(R"(<linkedcompparamdispatcher params_count="2"/>)"); }),
                HasSubstr("[LINKED COMPONENT PARAM DISPATCHER] Missing attribute param_prefix"));
    EXPECT_THAT(ErrorOf([&] { Make<LinkedComponentParamDispatcher>(R"(<linkedcompparamdispatcher param_prefix="a"/>)"); }),
                HasSubstr("[LINKED COMPONENT PARAM DISPATCHER] Missing attribute params_count"));
}

} // namespace
