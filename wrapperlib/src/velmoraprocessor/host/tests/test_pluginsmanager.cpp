/*
 * Runs PlugInsManager and PlugInsMixer on mock engines, from loading libraries into slots to
 * rendering whole host blocks. The manager finds the libraries on the resource path, binds
 * descriptors to engine parameters by name and keeps a handler for each loaded slot; the mixer
 * then sends a host block through those slots, using the queues of ProcessDataManager. Loading
 * must succeed before a block can be rendered. Log text produced while mixing appears after
 * timerCallback, which the tests call by hand. The descriptor array and the resource path are
 * process-wide, so they outlive a single test. The last test binds the real engine's full
 * parameter list.
 */
#include "wrapperlib/src/velmoraprocessor/pluginsmanager.h"

#include "basictools/resources.h"
#include "wrapperlib/src/velmoraprocessor/host/tests/hosttestsupport.h"
#include "wrapperlib/src/velmoraprocessor/processdatamanager.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace HostTest;
using namespace Velmora::MockEngine;

// The component, descriptors and managers of one test, with the mock bundle on the search path.
struct Rig
{
    // The position of a name in libs becomes its processor id, and the first one is marked as the
    // main engine. With the default slotInstrument the manager ends up with one slot; with 1,
    // slots 1 and 2 get an instrument as well and there are three.
    explicit Rig(std::vector<std::string> libs, std::int32_t slotInstrument = -1)
    {
        Resources::GetInstance()->AddNewResourcesPath(kMockBin + "/");
        auto* array = InstrumentParamDescArray::GetInstance();
        // The array is shared by the whole process, so the rig sizes and builds its entries itself
        // instead of relying on what an earlier test left there.
        array->Resize(3);
        BuildInstrument(array->At(0), 0);
        BuildInstrument(array->At(1), 1);
        BuildInstrument(array->At(2), 1);
        if (slotInstrument >= 0)
        {
            component.mProxy.SetInstrumentIndexForSlot(1, slotInstrument);
            component.mProxy.SetInstrumentIndexForSlot(2, slotInstrument);
        }
        for (std::size_t i = 0; i < libs.size(); ++i)
            descriptors.Add(libs[i], "Engine" + std::to_string(i), i == 0);
        manager.SetLibraryRoot(kMockBundle);
        manager.SetProductInstrumentIndex(7);
        dataManager.SetUp(&component);
        dataManager.SetPlugInsManager(&manager);
    }
    // Kept apart from the constructor so that a test can alter the descriptors first. LoadPlugIns
    // is skipped when Init fails, and false does not tell which of the two refused.
    bool Load()
    {
        return manager.Init(&component, &descriptors) && manager.LoadPlugIns();
    }
    // The order of these members matters: the managers and the mixer are given pointers to members
    // declared above them, and destruction runs from the bottom up.
    FakeAudioComponent component;
    ProcessorDescriptors descriptors;
    PlugInsManager manager;
    ProcessDataManager dataManager;
    PlugInsMixer mixer{&dataManager, &manager};
};

TEST(PlugInsManager, LoadsTheMainEngineIntoSlotZeroAndBindsItsParameters)
{
    LogSink sink;
    // A leading "./" is accepted in a library name; the tests below use the bare file name.
    Rig rig({"./mockengine_v2.so"});
    ASSERT_TRUE(rig.Load());
    EXPECT_EQ(rig.manager.GetNbSlots(), 1u);
    EXPECT_EQ(rig.manager.GetProcessorIdOfSlot(0), 0);
    EXPECT_TRUE(sink.Contains("[XML] Binding between vst3 and engine parameters OK"));
    const InstrumentParamDesc& desc = InstrumentParamDescArray::GetInstance()->At(0);
    EXPECT_EQ(desc.mVstParamDescriptors[Layout::kGain].mProcessorParamId, 0);
    EXPECT_EQ(desc.mVstParamDescriptors[Layout::kMode].mProcessorParamId, 1);
    EXPECT_EQ(desc.mInternalParamDescriptors[Layout::kBlob].mProcessorParamId, 2);
    EXPECT_EQ(desc.mEngineListenerParams.count(Layout::kMeter), 1u);
    // Current values were pushed (floats and the data block).
    auto trace = ReadTrace(*rig.manager.GetPlugInHandler(0));
    EXPECT_EQ(TraceOf(trace, kTraceSet).size(), 3u);
    EXPECT_EQ(TraceOf(trace, kTraceData).size(), 1u);

    // A repeated call counts as success and leaves the loaded engine in place; the log line is the
    // sign that nothing was reloaded.
    EXPECT_TRUE(rig.manager.LoadPlugIns());
    EXPECT_TRUE(sink.Contains("Plugins already loaded, no need to reload"));
}

TEST(PlugInsManager, UnknownEngineParameterFailsTheBindingButLoadsTheSlot)
{
    LogSink sink;
    Rig rig({"mockengine_v2.so"});
    // Has to happen before Load, because the names are matched to engine parameters while the
    // plug-ins are loaded.
    InstrumentParamDescArray::GetInstance()->At(0).mVstParamDescriptors[Layout::kLocal] =
        MakeDesc("Ghost", "NoSuchParam", 0);
    EXPECT_FALSE(rig.Load());
    EXPECT_TRUE(sink.Contains("param NoSuchParam not found in the engine MockEngine2. Meaning VST not recognized"));
    EXPECT_TRUE(sink.Contains("[XML] Binding between vst3 and engine parameters FAILED"));
    // A false result from loading does not mean an empty slot: the engine is there and initialised
    // although one name was not bound.
    ASSERT_NE(rig.manager.GetPlugInHandler(0), nullptr);
    EXPECT_TRUE(rig.manager.GetPlugInHandler(0)->IsInitialized());
}

TEST(PlugInsManager, SlotChangesAndRefusals)
{
    LogSink sink;
    Rig rig({"mockengine_v2.so", "mockengine_v3.so"}, 1);
    ASSERT_TRUE(rig.Load());
    EXPECT_EQ(rig.manager.GetNbSlots(), 3u);
    EXPECT_EQ(rig.manager.GetProcessorIdOfSlot(1), -1);

    // The arguments are the processor id, the slot and a number that influences how the engine is
    // driven: the same library runs as a first-version engine with 12 and through interface
    // version 3 with 3. The second call replaces the engine in an occupied slot without emptying
    // it first.
    EXPECT_TRUE(rig.manager.LoadProcessorInSlot(1, 1, 12));
    ASSERT_NE(rig.manager.GetPlugInHandler(1), nullptr);
    EXPECT_EQ(rig.manager.GetPlugInHandler(1)->GetProcessorInfo().mInterfaceVersion, 0u); // first-version way
    EXPECT_TRUE(rig.manager.LoadProcessorInSlot(1, 1, 3));
    EXPECT_EQ(rig.manager.GetPlugInHandler(1)->GetProcessorInfo().mInterfaceVersion, 3u);
    EXPECT_EQ(rig.manager.GetProcessorIdOfSlot(1), 1);

    // A processor without a factory leaves the slot's record alone.
    EXPECT_FALSE(rig.manager.LoadProcessorInSlot(5, 1, 3));
    EXPECT_TRUE(sink.Contains("invalid processorid 5 for mPlugInFactories"));
    EXPECT_EQ(rig.manager.GetProcessorIdOfSlot(1), 1);

    // With three slots the valid ids are 0 to 2, so 3 is the first one out of range.
    EXPECT_FALSE(rig.manager.LoadProcessorInSlot(1, 3, 3));
    EXPECT_TRUE(sink.Contains("invalid processor slot id:3"));

    // Processor id -1 empties the slot and counts as success; it is also the id reported for a
    // slot that holds nothing.
    EXPECT_TRUE(rig.manager.LoadProcessorInSlot(-1, 1, 3));
    EXPECT_EQ(rig.manager.GetPlugInHandler(1), nullptr);
    EXPECT_EQ(rig.manager.GetProcessorIdOfSlot(1), -1);
}

TEST(PlugInsMixer, ChannelProblemsAreLoggedByTheMessageThread)
{
    LogSink sink;
    Rig rig({"mockengine_v2.so"});
    ASSERT_TRUE(rig.Load());
    HostBlock block(64, 2);
    Steinberg::Vst::AudioBusBuffers wide{};
    float* channels[3] = {block.mInLeft.data(), block.mInRight.data(), block.mInLeft.data()};
    wide.numChannels = 2;
    wide.channelBuffers32 = channels;
    block.mData.inputs = &wide;
    rig.mixer.Process(block.mData); // two inputs: accepted by the mock (four)
    rig.dataManager.timerCallback();
    EXPECT_FALSE(sink.Contains("bigger than rebufferizer init"));
    // Three output channels: not supported, the engine writes none of them and the host gets silence.
    Steinberg::Vst::AudioBusBuffers outputs{};
    // The third channel reuses the left buffer, so the block needs no extra storage.
    float* outs[3] = {block.mLeft.data(), block.mRight.data(), block.mLeft.data()};
    outputs.numChannels = 3;
    outputs.channelBuffers32 = outs;
    block.mData.outputs = &outputs;
    // A non-zero fill, so that the zero checked at the end must have been written by the mixer.
    std::fill(block.mLeft.begin(), block.mLeft.end(), 5.0f);
    rig.mixer.Process(block.mData);
    EXPECT_FALSE(sink.Contains("nb of channels not supported: "));
    // Stands in for the message thread's timer: the text held back by Process reaches the log
    // here.
    rig.dataManager.timerCallback();
    EXPECT_TRUE(sink.Contains("nb of channels not supported: 3"));
    EXPECT_EQ(block.mLeft[10], 0.0f);
}

TEST(PlugInsMixer, ABlockNothingRendersIsSilence)
{
    LogSink sink;
    Rig rig({"mockengine_v2.so"});
    ASSERT_TRUE(rig.Load());
    HostBlock block(64);
    auto fill = [&] {
        std::fill(block.mLeft.begin(), block.mLeft.end(), 5.0f);
        std::fill(block.mRight.begin(), block.mRight.end(), 5.0f);
    };
    auto silent = [&] {
        return std::all_of(block.mLeft.begin(), block.mLeft.end(), [](float v) { return v == 0.0f; }) &&
               std::all_of(block.mRight.begin(), block.mRight.end(), [](float v) { return v == 0.0f; });
    };
    // The engine is gone (terminated): the host's buffers are written with silence.
    ASSERT_TRUE(rig.manager.GetPlugInHandler(0)->terminate());
    fill();
    rig.mixer.Process(block.mData);
    EXPECT_TRUE(silent());
    // Without its managers the mixer refuses the block, and still writes silence.
    PlugInsMixer detached(nullptr, nullptr);
    // The previous step left zeros behind; without a new fill the second check would pass even if
    // nothing were written.
    fill();
    EXPECT_FALSE(detached.Process(block.mData));
    EXPECT_TRUE(silent());
}

TEST(PlugInsManager, MissingLibraryKeepsTheOthers)
{
    LogSink sink;
    Rig rig({"mockengine_v2.so", "absent_engine.so"});
    EXPECT_FALSE(rig.Load());
    EXPECT_TRUE(sink.Contains("unable to find lib: absent_engine.so"));
    EXPECT_NE(rig.manager.GetPlugInHandler(0), nullptr);
}

TEST(PlugInsMixer, LongHostBlocksAreRenderedInPiecesWithOneEngineBlockOfDelay)
{
    Rig rig({"mockengine_v2.so"});
    ASSERT_TRUE(rig.Load());
    // 4096 is a whole number of 32-sample engine blocks, while 5000 and 9000 each leave 8 over.
    // The rig is reused, so 9000 also starts inside an engine block: 4096 + 64 + 5000 + 64 = 9224
    // = 288 x 32 + 8.
    for (std::int32_t samples : {4096, 5000, 9000})
    {
        SCOPED_TRACE(samples);
        HostBlock block(samples);
        // 200 samples before the end leave room for the delay: with 5000 samples the impulse goes
        // in at 4800 and comes out at 4832, in the same host block.
        const auto impulse = static_cast<std::size_t>(samples - 200);
        block.mInLeft[impulse] = 1.0f;
        ASSERT_TRUE(rig.mixer.Process(block.mData));
        EXPECT_EQ(block.mLeft[impulse + 32], 1.0f);
        float sum = 0.0f;
        for (float v : block.mLeft)
            sum += v;
        // The sum shows that the impulse comes out once, neither repeated nor split where the
        // pieces meet.
        EXPECT_EQ(sum, 1.0f);
        // Flush the rest of the engine block.
        HostBlock tail(64);
        rig.mixer.Process(tail.mData);
    }
}

TEST(PlugInsMixer, MidiAtAHostOffsetLandsAtTheEngineOffset)
{
    Rig rig({"mockengine_v2.so"});
    ASSERT_TRUE(rig.Load());
    PlugInHandler& handler = *rig.manager.GetPlugInHandler(0);
    HostBlock block(100);
    // Offset 40 is 32 + 8, so the note belongs to engine block 1, counted from 0, at sample 8. The
    // host block of 100 samples is long enough for that engine block to run.
    block.mEvents.NoteOn(40, 0, 60, 0.5f);
    ClearTrace(handler);
    rig.mixer.Process(block.mData);
    auto midi = TraceOf(ReadTrace(handler), kTraceMidi);
    ASSERT_EQ(midi.size(), 1u);
    EXPECT_EQ(midi[0].mBlock, 1u); // the second engine block
    EXPECT_EQ(midi[0].mB, 8);
    EXPECT_EQ(midi[0].mA, 0x90u);
}

TEST(PlugInsMixer, ThreeSlotsFeedSlotZeroFourInputs)
{
    Rig rig({"mockengine_v2.so", "mockengine_v3.so"}, 1);
    ASSERT_TRUE(rig.Load());
    // Processor 1 goes into two slots at once, so one library serves two separate engine
    // instances.
    ASSERT_TRUE(rig.manager.LoadProcessorInSlot(1, 1, 3));
    ASSERT_TRUE(rig.manager.LoadProcessorInSlot(1, 2, 3));
    PlugInHandler& main = *rig.manager.GetPlugInHandler(0);
    ClearTrace(main);
    HostBlock block(64);
    block.mInLeft[0] = 1.0f; // slots 1 and 2 pass it on; slot 0 adds them (and its own inputs are the mix)
    rig.mixer.Process(block.mData);
    HostBlock second(64);
    rig.mixer.Process(second.mData);
    auto blocks = TraceOf(ReadTrace(main), kTraceBlock);
    ASSERT_FALSE(blocks.empty());
    // Slots 1 and 2 bring two channels each, which makes four inputs for slot 0.
    EXPECT_EQ(blocks[0].mC, 4.0f);
    // Slot 1 and 2 output the impulse after 32 samples into slot 0's inputs 0 and 2; slot 0
    // outputs it 32 samples later, twice.
    EXPECT_EQ(block.mLeft[0], 0.0f);
    // The two delays of 32 add up to 64, exactly one host block, so the impulse appears at sample
    // 0 of the second block; 1.0 from each of the two slots gives 2.0.
    EXPECT_EQ(second.mLeft[0], 2.0f);
}

TEST(PlugInsMixer, TheLoadIsReportedAboutEveryHalfSecond)
{
    Rig rig({"mockengine_v2.so"});
    ASSERT_TRUE(rig.Load());
    rig.mixer.GetProcessSetup().mSampleRate = 48000.0f;
    rig.mixer.SetTicksPerMicrosecond(PlugInsMixer::MeasureTicksPerMicrosecond());
    auto& queue = rig.dataManager.GetSlotSet(0).mParamOutputQueue;
    int reports = 0;
    std::vector<int> reportBlocks;
    // Half a second at 48000 is 24000 samples. 46 blocks give 23552, which is too few, and 47 give
    // 24064; 470 blocks are ten times that span.
    for (int n = 1; n <= 470; ++n)
    {
        HostBlock block(512);
        rig.mixer.Process(block.mData);
        ParameterPacket packet;
        // Emptied after each block, so that a report is credited to the block that produced it.
        // Packets with other ids are dropped.
        while (queue.pop(packet))
            if (packet.mId == kCpuParamId)
            {
                ++reports;
                reportBlocks.push_back(n);
                EXPECT_GE(packet.mValue, 0.0f);
            }
    }
    EXPECT_EQ(reports, 10);
    ASSERT_FALSE(reportBlocks.empty());
    EXPECT_EQ(reportBlocks[0], 47); // 47 x 512 >= 24000
}

// Every parameter of the real engine binds: one descriptor per engine parameter, named after it.
TEST(PlugInsManager, EveryParameterOfTheRealEngineBinds)
{
    LogSink sink;
    Resources::GetInstance()->AddNewResourcesPath(kRealBin + "/");
    FakeAudioComponent component;
    ProcessorDescriptors descriptors;
    descriptors.Add("halcyonxProcessor.so", "Main", true);
    PlugInsManager manager;
    manager.SetLibraryRoot(kRealBundle);

    // The engine's own list, read once through a handler.
    PlugInLibrary library;
    std::unique_ptr<IProcessorFactory> factory(
        PlugInHandler::LoadPlugIn(library, kRealBin + "/halcyonxProcessor.so", kRealBundle));
    ASSERT_TRUE(factory);
    auto probe = std::make_unique<PlugInHandler>("probe", factory.get());
    ASSERT_TRUE(probe->initialize(false));
    InstrumentParamDescArray::GetInstance()->Resize(1);
    InstrumentParamDesc& desc = InstrumentParamDescArray::GetInstance()->At(0);
    // Clears whatever an earlier test built in this entry, since the descriptors below are
    // appended to it.
    desc = InstrumentParamDesc{};
    std::set<std::string> names;
    for (const auto& [id, info] : probe->GetParamInfos())
    {
        // Binding goes by name, so a second parameter with the same name gets no descriptor of its
        // own.
        if (!names.insert(info.mName).second)
            continue;
        ParamDescriptor d = MakeDesc(std::string("P_") + info.mName, info.mName, 0);
        // A data parameter has to state its size; no content is given here.
        if (info.mType == ParamInfo::kType_Data)
            d.mData.SetData(nullptr, info.mDataSize);
        desc.mVstParamDescriptors.push_back(d);
    }
    const std::size_t count = desc.mVstParamDescriptors.size();
    EXPECT_GT(count, 900u);
    // Ends the probe before the manager loads the engine for itself. The probe's factory and
    // library stay until the test returns.
    probe.reset();

    ASSERT_TRUE(manager.Init(&component, &descriptors));
    EXPECT_TRUE(manager.LoadPlugIns());
    EXPECT_TRUE(sink.Contains("[XML] Binding between vst3 and engine parameters OK"));
    EXPECT_EQ(desc.mPlugInsBinding.size(), count);
    // desc refers to the array's own entry, so the engine ids written during loading can be read
    // here directly.
    for (const ParamDescriptor& d : desc.mVstParamDescriptors)
        EXPECT_GE(d.mProcessorParamId, 0) << d.mName;
}

} // namespace
