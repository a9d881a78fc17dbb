#include "wrapperlib/src/velmoraprocessor/processdatamanager.h"

#include "basictools/resources.h"
#include "wrapperlib/src/params/iparammanager.h"
#include "wrapperlib/src/velmoraprocessor/host/tests/hosttestsupport.h"
#include "wrapperlib/src/velmoraprocessor/pluginsmanager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <thread>

namespace {

using namespace HostTest;
using namespace Velmora::MockEngine;

struct Rig
{
    Rig()
    {
        Resources::GetInstance()->AddNewResourcesPath(kMockBin + "/");
        auto* array = InstrumentParamDescArray::GetInstance();
        array->Resize(1);
        BuildInstrument(array->At(0), 0);
        descriptors.Add("mockengine_v2.so", "Main", true);
        manager.SetLibraryRoot(kMockBundle);
        EXPECT_TRUE(manager.Init(&component, &descriptors));
        EXPECT_TRUE(manager.LoadPlugIns());
        dataManager.SetUp(&component);
        dataManager.SetPlugInsManager(&manager);
    }
    PlugInHandler& Engine() { return *manager.GetPlugInHandler(0); }
    void Run(HostBlock& block) { mixer.Process(block.mData); }
    void Run(std::int32_t samples = 64)
    {
        HostBlock block(samples);
        mixer.Process(block.mData);
    }
    FakeAudioComponent component;
    ProcessorDescriptors descriptors;
    PlugInsManager manager;
    ProcessDataManager dataManager;
    PlugInsMixer mixer{&dataManager, &manager};
};

TEST(MessageOutputQueue, ArenaForSmallBlocksHeapForLargeOnesAndStrictOrder)
{
    MessageOutputQueue queue;
    std::vector<std::uint8_t> small(3072, 7), large(3073, 9);
    ASSERT_TRUE(queue.PushCopy(1, small.data(), small.size()));
    ASSERT_TRUE(queue.PushCopy(3, small.data(), 8));
    ASSERT_TRUE(queue.PushCopy(2, large.data(), large.size()));
    EXPECT_EQ(queue.GetAllocationOffset(), 3080u);
    DataPacket packet;
    ASSERT_TRUE(queue.Pop(packet));
    EXPECT_EQ(packet.mArena, 1);
    EXPECT_EQ(std::memcmp(packet.mData, small.data(), small.size()), 0);
    DataPacket copy = packet;
    // A second pop before the release is a misuse.
    EXPECT_THROW(queue.Pop(packet), std::logic_error);
    queue.Release(copy);
    EXPECT_EQ(queue.GetReleaseOffset(), 3072u);
    EXPECT_THROW(queue.Release(copy), std::logic_error); // cleared: invalid free
    ASSERT_TRUE(queue.Pop(packet));
    EXPECT_EQ(packet.mArena, 1);
    queue.Release(packet);
    ASSERT_TRUE(queue.Pop(packet));
    EXPECT_EQ(packet.mArena, 0);
    EXPECT_EQ(std::memcmp(packet.mData, large.data(), large.size()), 0);
    queue.Release(packet);

    // The arena wraps once it passed its limit, and a full queue gives the space back.
    MessageOutputQueue wrap;
    std::vector<std::uint8_t> block(3000, 1);
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(wrap.PushCopy(1, block.data(), block.size()));
    // Past the limit with nothing released yet: the twelfth block goes to the heap.
    EXPECT_EQ(wrap.GetAllocationOffset(), 33000u);
    for (int i = 0; i < 12; ++i)
    {
        ASSERT_TRUE(wrap.Pop(packet));
        EXPECT_EQ(packet.mArena, i < 11 ? 1 : 0);
        wrap.Release(packet);
    }
    ASSERT_TRUE(wrap.PushCopy(1, block.data(), block.size()));
    EXPECT_EQ(wrap.GetAllocationOffset(), 3000u); // restarted at the front
    for (std::size_t i = 1; i < MessageOutputQueue::kCapacity; ++i)
        wrap.PushCopy(1, nullptr, 0);
    const std::uint64_t before = wrap.GetAllocationOffset();
    EXPECT_FALSE(wrap.PushCopy(1, block.data(), 10));
    EXPECT_EQ(wrap.GetAllocationOffset(), before);
}

TEST(ProcessDataManager, EngineOutputsReachTheControllerThroughTheTimer)
{
    Rig rig;
    // "Meter" is a display value: forwarded while an editor shows it.
    rig.dataManager.SetDisplaysShown(true);
    // Emit: output parameter "Meter" every block, a data block and key states.
    rig.component.mHasProcessed = false;
    const float emit = 2.0f;
    ASSERT_TRUE(rig.Engine().SetParameter(6, emit));
    HostBlock block(64);
    block.mEvents.NoteOn(0, 0, 60, 1.0f);
    rig.Run(block);
    rig.dataManager.timerCallback();
    // Engine value 0.75 on the continuous "Meter": normalised unchanged, stored by the timer.
    const std::uint32_t meter = Vst(0, Layout::kMeter);
    auto sent = rig.component.SentFloats(meter);
    ASSERT_FALSE(sent.empty());
    EXPECT_FLOAT_EQ(sent.back(), 0.75f);
    EXPECT_FLOAT_EQ(rig.component.mValues[meter], 0.75f);
    EXPECT_EQ(rig.component.mOrigins[meter], kOriginFromEngine);
    // The data block went through the arena unchanged.
    const std::uint32_t blob = Internal(0, Layout::kBlob);
    bool blobSent = false;
    for (const auto& [id, bytes] : rig.component.mSent)
        if (id == blob)
        {
            blobSent = true;
            ASSERT_EQ(bytes.size(), 40u);
            EXPECT_EQ(bytes[0], 1);
            EXPECT_EQ(bytes[3], 4);
        }
    EXPECT_TRUE(blobSent);
    // Key state: the host note-on (velocity 127) wins over the engine's key echo.
    auto key = rig.component.SentFloats(Internal(0, Layout::kKeyboardNote1 + 60));
    ASSERT_FALSE(key.empty());
    EXPECT_FLOAT_EQ(key.back(), 1.0f);
    // The engine listener parameters are asked for.
    EXPECT_FALSE(rig.component.mEngineValueRequests.empty());

    // The same value again is neither stored nor queued.
    rig.component.mSent.clear();
    HostBlock again(64); // engine block count makes the value 0.75 again after two blocks
    rig.Run(again);
    rig.dataManager.timerCallback();
    for (float v : rig.component.SentFloats(meter))
        EXPECT_NE(v, 0.75f);
    // With no editor showing it, the display value is not forwarded.
    rig.dataManager.SetDisplaysShown(false);
    rig.component.mSent.clear();
    for (int i = 0; i < 3; ++i)
    {
        rig.Run(64);
        rig.dataManager.timerCallback();
    }
    EXPECT_TRUE(rig.component.SentFloats(meter).empty());
}

// A discrete value has many normalised forms of one item ("Off" is 0 and 0.25 of two items): an
// engine report of the item already held leaves the stored form alone, so a state reads back
// what was set; a report of another item is stored and sent on.
TEST(ProcessDataManager, AnEngineReportOfTheHeldItemKeepsTheStoredForm)
{
    Rig rig;
    ASSERT_TRUE(rig.Engine().SetParameter(6, 3.0f));   // reports "Mode" at its second item, 0.5
    rig.component.mHasProcessed = true;
    const std::uint32_t mode = Vst(0, Layout::kMode);
    struct Case
    {
        float set;      // the value the component sets (a preset or a state)
        float stored;   // what it holds after the engine's report
    };
    for (const Case& c : {Case{0.4f, 0.4f}, Case{0.5f, 0.5f}, Case{0.9f, 0.5f}, Case{0.34f, 0.34f}})
    {
        SCOPED_TRACE(c.set);
        rig.component.mSent.clear();
        rig.component.mValues[mode] = c.set;
        ASSERT_TRUE(rig.dataManager.PushParamDataFromProcessorNotify(mode, &c.set, 4, &rig.manager));
        rig.Run(32);
        rig.Run(32);
        rig.dataManager.timerCallback();
        EXPECT_FLOAT_EQ(rig.component.mValues[mode], c.stored);
        const auto sent = rig.component.SentFloats(mode);
        if (c.stored == c.set)
            EXPECT_TRUE(sent.empty()) << sent.front();
        else
            EXPECT_EQ(sent, std::vector<float>{c.stored});
    }
}

TEST(ProcessDataManager, AFullParameterOutputQueueBlocksCollectionUntilTheNextTick)
{
    LogSink sink;
    Rig rig;
    rig.dataManager.SetDisplaysShown(true);
    ASSERT_TRUE(rig.Engine().SetParameter(6, 1.0f));
    auto& queue = rig.dataManager.GetSlotSet(0).mParamOutputQueue;
    ParameterPacket filler;
    filler.mId = 12345;
    while (queue.push(filler))
    {
    }
    rig.Run(32);
    EXPECT_TRUE(rig.dataManager.IsOutputBlocked(0));
    rig.dataManager.timerCallback();
    EXPECT_TRUE(sink.Contains("No more space available in the parameter output queue"));
    EXPECT_FALSE(rig.dataManager.IsOutputBlocked(0));
    rig.component.mSent.clear();
    rig.Run(32); // the engine's value changes with each block
    rig.dataManager.timerCallback();
    EXPECT_FALSE(rig.component.SentFloats(Vst(0, Layout::kMeter)).empty());
}

// Active in silence, the forwarding sleeps after a few idle ticks; a block with work wakes it
// through the message thread, and display values keep it awake only while an editor shows them.
TEST(ProcessDataManager, TheActiveForwardingSleepsInSilenceAndTheAudioThreadWakesIt)
{
    Rig rig;
    auto& forwarding = rig.dataManager;
    const auto pump = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil(30); };
    const auto idleTicks = [&](int ticks) {
        for (int i = 0; i < ticks; ++i)
        {
            rig.Run();
            forwarding.timerCallback();
        }
    };
    forwarding.SetActive(true);
    ASSERT_TRUE(forwarding.isTimerRunning());
    idleTicks(ProcessDataManager::kIdleTicksBeforeSleep - 1);
    EXPECT_TRUE(forwarding.isTimerRunning()) << "a short pause does not put it to sleep";
    idleTicks(1);
    EXPECT_FALSE(forwarding.isTimerRunning());
    EXPECT_TRUE(forwarding.IsForwardingAsleep());
    // Silent blocks leave it asleep; a note wakes it.
    idleTicks(3);
    EXPECT_TRUE(forwarding.IsForwardingAsleep());
    HostBlock note(64);
    note.mEvents.NoteOn(0, 0, 60, 1.0f);
    rig.Run(note);
    EXPECT_FALSE(forwarding.IsForwardingAsleep());
    pump();
    EXPECT_TRUE(forwarding.isTimerRunning());
    forwarding.timerCallback();
    EXPECT_FALSE(rig.component.SentFloats(Internal(0, Layout::kKeyboardNote1 + 60)).empty());

    // A display value that changes at every tick: hidden, it lets it sleep; shown, it keeps
    // it awake.
    HostBlock release(64);
    release.mEvents.NoteOff(0, 0, 60);
    rig.Run(release);
    rig.component.mEngineValueChanged = true;
    idleTicks(ProcessDataManager::kIdleTicksBeforeSleep + 1);
    EXPECT_TRUE(forwarding.IsForwardingAsleep());
    forwarding.SetDisplaysShown(true);
    EXPECT_TRUE(forwarding.isTimerRunning());
    idleTicks(3 * ProcessDataManager::kIdleTicksBeforeSleep);
    EXPECT_FALSE(forwarding.IsForwardingAsleep());
    EXPECT_TRUE(forwarding.isTimerRunning());
    forwarding.SetDisplaysShown(false);
    idleTicks(ProcessDataManager::kIdleTicksBeforeSleep + 1);
    EXPECT_TRUE(forwarding.IsForwardingAsleep());
    rig.component.mEngineValueChanged = false;

    // A value from the message thread is sent although the forwarding slept.
    rig.component.mSent.clear();
    ParameterPacket packet;
    packet.mId = Vst(0, Layout::kMeter);
    packet.mValue = 0.5f;
    ASSERT_TRUE(forwarding.AddParameterPacketFromMessageThread(&packet, 0));
    EXPECT_TRUE(forwarding.isTimerRunning());
    forwarding.timerCallback();
    EXPECT_FALSE(rig.component.SentFloats(Vst(0, Layout::kMeter)).empty());

    // Inactive, it stops once nothing is owed (the deactivation's own tick).
    forwarding.SetActive(false);
    forwarding.timerCallback();
    forwarding.timerCallback();
    EXPECT_FALSE(forwarding.isTimerRunning());
    EXPECT_FALSE(forwarding.IsForwardingAsleep());
}

// An editor that names the display values its controls show: only those are asked of the
// engine and forwarded, and only their changes keep the active forwarding awake.
TEST(ProcessDataManager, OnlyTheDisplayValuesAnEditorShowsAreForwardedAndKeepItAwake)
{
    const std::uint32_t meter = Vst(0, Layout::kMeter);
    struct Case
    {
        const char* what;
        std::vector<std::uint32_t> shown;
        bool forwarded;
    };
    const Case cases[] = {
        {"the editor shows the meter", {Vst(0, Layout::kGain), meter}, true},
        {"the editor shows other values", {Vst(0, Layout::kGain), Internal(0, Layout::kMeter)}, false},
        {"the editor shows none", {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Rig rig;
        auto& forwarding = rig.dataManager;
        forwarding.SetShownDisplays(c.shown);
        forwarding.SetActive(true);
        // A display value that changes at every tick.
        rig.component.mEngineValueChanged = true;
        for (int i = 0; i < 3 * ProcessDataManager::kIdleTicksBeforeSleep; ++i)
        {
            rig.Run();
            forwarding.timerCallback();
        }
        EXPECT_EQ(forwarding.IsForwardingAsleep(), !c.forwarded);
        const bool asked = std::find(rig.component.mEngineValueRequests.begin(), rig.component.mEngineValueRequests.end(),
                                     std::make_pair(0u, static_cast<std::int32_t>(Layout::kMeter))) !=
                           rig.component.mEngineValueRequests.end();
        EXPECT_EQ(asked, c.forwarded);

        // The engine reports the meter at every block.
        rig.component.mEngineValueChanged = false;
        rig.component.mSent.clear();
        ASSERT_TRUE(rig.Engine().SetParameter(6, 2.0f));
        rig.Run();
        forwarding.timerCallback();
        EXPECT_EQ(rig.component.SentFloats(meter).empty(), !c.forwarded);
    }
}

TEST(ProcessDataManager, ValuesFromTheControllerBeforeAndAfterTheFirstBlock)
{
    Rig rig;
    PlugInHandler& engine = rig.Engine();
    const std::uint32_t gain = Vst(0, Layout::kGain);
    const float half = 0.5f;
    ClearTrace(engine);
    ASSERT_TRUE(rig.dataManager.PushParamDataFromProcessorNotify(gain, &half, 4, &rig.manager));
    EXPECT_EQ(TraceOf(ReadTrace(engine), kTraceSet).size(), 1u); // straight to the engine
    EXPECT_TRUE(rig.dataManager.GetSlotSet(0).mParamInputQueue.empty());

    std::uint8_t bytes[16] = {0, 0, 0x80, 0x3F};
    ClearTrace(engine);
    ASSERT_TRUE(rig.dataManager.PushParamDataFromProcessorNotify(Internal(0, Layout::kBlob), bytes, 16, &rig.manager));
    EXPECT_EQ(TraceOf(ReadTrace(engine), kTraceData).size(), 1u);
    EXPECT_FALSE(rig.dataManager.PushParamDataFromProcessorNotify(Internal(0, Layout::kBlob), bytes, 17, &rig.manager));

    rig.component.mHasProcessed = true;
    ClearTrace(engine);
    const float quarter = 0.25f;
    ASSERT_TRUE(rig.dataManager.PushParamDataFromProcessorNotify(gain, &quarter, 4, &rig.manager));
    ASSERT_TRUE(rig.dataManager.PushParamDataFromProcessorNotify(Internal(0, Layout::kBlob), bytes, 16, &rig.manager));
    EXPECT_TRUE(ReadTrace(engine).empty());
    rig.Run(32);
    auto trace = ReadTrace(engine);
    ASSERT_EQ(TraceOf(trace, kTraceSet).size(), 1u);
    EXPECT_FLOAT_EQ(TraceOf(trace, kTraceSet)[0].mC, 0.25f);
    ASSERT_EQ(TraceOf(trace, kTraceData).size(), 1u);
    EXPECT_FLOAT_EQ(TraceOf(trace, kTraceData)[0].mC, 1.0f);
    // The copy comes back for the message thread to free.
    EXPECT_FALSE(rig.dataManager.GetSlotSet(0).mReleaseQueue.empty());
    rig.dataManager.timerCallback();
    EXPECT_TRUE(rig.dataManager.GetSlotSet(0).mReleaseQueue.empty());
}

TEST(ProcessDataManager, OnScreenKeysAndStateSynchronisation)
{
    LogSink sink;
    Rig rig;
    const float on = 0.5f, off = 0.0f;
    const std::uint32_t key60 = Internal(0, Layout::kKeyboardNote1 + 60);
    ASSERT_TRUE(rig.dataManager.PushParamDataFromProcessorNotify(key60, &on, 4, &rig.manager));
    ASSERT_TRUE(rig.dataManager.PushParamDataFromProcessorNotify(key60, &off, 4, &rig.manager));
    for (std::uint32_t slot = 0; slot < 4; ++slot)
    {
        MidiPacket packet;
        auto& queue = rig.dataManager.GetSlotSet(slot).mMidiInputQueue;
        ASSERT_TRUE(queue.pop(packet));
        EXPECT_EQ(packet.mStatus, 0x90);
        EXPECT_EQ(packet.mData1, 60);
        EXPECT_EQ(packet.mData2, 64); // 0.5 x 127 rounded
        ASSERT_TRUE(queue.pop(packet));
        EXPECT_EQ(packet.mStatus, 0x80);
        EXPECT_EQ(packet.mData2, 0);
    }

    rig.component.mSyncStatus = 4;
    rig.dataManager.timerCallback();
    rig.dataManager.timerCallback();
    EXPECT_EQ(rig.component.SentFloats(Internal(0, Layout::kStateSync)), (std::vector<float>{0.4f, 0.4f}));
    EXPECT_EQ(sink.Count("[SYNCHRO] P->C : Processor state loaded"), 2);
}

TEST(ProcessDataManager, ClearingASlotDropsOnlyWhatWasQueuedBeforeIt)
{
    Rig rig;
    rig.component.mHasProcessed = true;
    PlugInHandler& engine = rig.Engine();
    const std::uint32_t gain = Vst(0, Layout::kGain);
    const float before = 0.1f, after = 0.9f;
    std::uint8_t bytes[16] = {};
    ASSERT_TRUE(rig.dataManager.PushParamDataFromProcessorNotify(gain, &before, 4, &rig.manager));
    ASSERT_TRUE(rig.dataManager.PushParamDataFromProcessorNotify(Internal(0, Layout::kBlob), bytes, 16, &rig.manager));
    rig.dataManager.ClearSlotQueues(0);
    ASSERT_TRUE(rig.dataManager.PushParamDataFromProcessorNotify(gain, &after, 4, &rig.manager));
    ClearTrace(engine);
    rig.Run(32);
    auto sets = TraceOf(ReadTrace(engine), kTraceSet);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_FLOAT_EQ(sets[0].mC, 0.9f);
    EXPECT_TRUE(TraceOf(ReadTrace(engine), kTraceData).empty());
    // The dropped data block is freed by the message thread.
    EXPECT_FALSE(rig.dataManager.GetSlotSet(0).mReleaseQueue.empty());
}

TEST(ProcessDataManager, ClearingFullQueuesStillDropsWhatCameBefore)
{
    Rig rig;
    rig.component.mHasProcessed = true;
    PlugInHandler& engine = rig.Engine();
    ProcessDataManager::SlotSet& set = rig.dataManager.GetSlotSet(0);
    const std::uint32_t gain = Vst(0, Layout::kGain);
    // Fill the parameter and MIDI queues to the brim: no room for the markers.
    ParameterPacket stale;
    stale.mId = 0;
    stale.mValue = 0.1f;
    while (set.mParamInputQueue.push(stale))
    {
    }
    MidiPacket note;
    note.mStatus = 0x90;
    note.mData1 = 60;
    note.mData2 = 100;
    note.mLength = 3;
    while (set.mMidiInputQueue.push(note))
    {
    }
    rig.dataManager.ClearSlotQueues(0);
    const float after = 0.9f;
    // Still full: what comes next cannot overtake the owed marker.
    EXPECT_FALSE(rig.dataManager.PushParamDataFromProcessorNotify(gain, &after, 4, &rig.manager));
    ClearTrace(engine);
    rig.Run(32);
    EXPECT_TRUE(TraceOf(ReadTrace(engine), kTraceSet).empty());
    EXPECT_TRUE(TraceOf(ReadTrace(engine), kTraceMidi).empty());
    // The timer puts the owed markers in; later values pass.
    rig.dataManager.timerCallback();
    ASSERT_TRUE(rig.dataManager.PushParamDataFromProcessorNotify(gain, &after, 4, &rig.manager));
    ASSERT_TRUE(set.mMidiInputQueue.push(note));
    ClearTrace(engine);
    rig.Run(32);
    const auto sets = TraceOf(ReadTrace(engine), kTraceSet);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_FLOAT_EQ(sets[0].mC, 0.9f);
    EXPECT_EQ(TraceOf(ReadTrace(engine), kTraceMidi).size(), 1u);
}

TEST(ProcessDataManager, TheAudioThreadLeavesTheComponentsStoreToTheMessageThread)
{
    Rig rig;
    ASSERT_TRUE(rig.Engine().SetParameter(6, 1.0f));
    const std::uint32_t gain = Vst(0, Layout::kGain);
    std::thread audio([&] {
        for (int n = 0; n < 20; ++n)
        {
            HostBlock block(64);
            block.mChanges.Add(gain, 3, 0.3);
            block.mEvents.Data(0, {0xC0, 5});
            rig.Run(block);
        }
    });
    audio.join();
    EXPECT_EQ(rig.component.mStoresFromOtherThreads, 0);
    EXPECT_EQ(rig.component.mValues.count(gain), 0u);
    rig.dataManager.timerCallback();
    EXPECT_FLOAT_EQ(rig.component.mValues[gain], 0.3f);
    EXPECT_EQ(rig.component.mOrigins[gain], kOriginFromEngine);
    EXPECT_FLOAT_EQ(rig.component.mValues[Vst(0, Layout::kProgramChange)], -1.0f);
    auto program = rig.component.SentFloats(Vst(0, Layout::kProgramChange));
    ASSERT_FALSE(program.empty());
    EXPECT_FLOAT_EQ(program.back(), 5.0f / 127.0f);
    EXPECT_EQ(rig.component.mStoresFromOtherThreads, 0);
}

TEST(ProcessDataManager, LinkedParametersReachTheEngineInTheNextBlock)
{
    Rig rig;
    ParamMappingMgr mapping(nullptr, &rig.component.mProxy);
    rig.component.mMapping = &mapping;
    const std::uint32_t gain = Vst(0, Layout::kGain);
    const std::uint32_t mode = Vst(0, Layout::kMode);
    rig.component.mLinked[gain] = {mode};
    PlugInHandler& engine = rig.Engine();
    ClearTrace(engine);
    HostBlock first(32);
    first.mChanges.Add(gain, 0, 1.0);
    rig.Run(first);
    auto sets = TraceOf(ReadTrace(engine), kTraceSet);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].mA, 0u);
    EXPECT_TRUE(rig.dataManager.GetSlotSet(0).mParamInputQueue.empty()); // not the message thread's queue
    rig.Run(32);
    sets = TraceOf(ReadTrace(engine), kTraceSet);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[1].mA, 1u);
    EXPECT_FLOAT_EQ(sets[1].mC, 1.0f); // the last item, engine value 4 of 5
}

} // namespace

namespace {

// Feedback streams are rings of the stream table: the controller is sent a handle that a
// display resolves, and a ring taken away is no longer found (a display that holds it keeps it).
TEST(ProcessDataManager, FeedbackStreamsAreFoundByHandleOnly)
{
    ProcessDataManager dataManager;
    dataManager.ResizeFeedbackStreams(1, 2, 44100.0f);
    auto& streams = dataManager.GetSlotSet(1).mFeedbackStreams;
    ASSERT_EQ(streams.size(), 2u);
    const ScopeStreamTable::Handle first = streams[0].GetHandle();
    const ScopeStreamTable::Handle second = streams[1].GetHandle();
    EXPECT_NE(first, second);
    std::shared_ptr<AudioScopeBuffer> held = ScopeStreamTable::Instance().Find(second);
    ASSERT_EQ(held.get(), &streams[1].Buffer());
    EXPECT_EQ(held->GetCapacity(), 3528u) << "80 ms at 44.1 kHz";

    dataManager.ResizeFeedbackStreams(1, 1, 48000.0f);
    EXPECT_EQ(ScopeStreamTable::Instance().Find(first).get(), &streams[0].Buffer());
    EXPECT_EQ(streams[0].Buffer().GetCapacity(), 3840u);
    EXPECT_EQ(ScopeStreamTable::Instance().Find(second), nullptr);
    const float samples[2] = {0.5f, -0.5f};
    EXPECT_EQ(held->Push(samples, 2), 2u) << "the ring lives on for the display that holds it";
    // A value that is an address and not a handle finds nothing.
    const auto* address = &streams[0].Buffer();
    ScopeStreamTable::Handle forged = 0;
    std::memcpy(&forged, &address, sizeof forged);
    EXPECT_EQ(ScopeStreamTable::Instance().Find(forged), nullptr);
}

} // namespace
