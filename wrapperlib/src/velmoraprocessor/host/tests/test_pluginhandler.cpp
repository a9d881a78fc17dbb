/*
 * Drives PlugInHandler against mock engine libraries and reads back what reached the engine.
 * Loading yields a factory, a handler is built on that factory, and initialize decides between
 * direct and re-blocked processing; setupProcessing and process come after it. Two sources show
 * what happened: the trace read back through the handler and the text caught by a LogSink. The
 * scaling tests use hand-built descriptors, so they can pair items with engine values that do not
 * fit. The later tests cover termination, the shared parameter table and log text held back during
 * processing.
 */
#include "wrapperlib/src/velmoraprocessor/pluginhandler.h"

#include "wrapperlib/src/velmoraprocessor/host/tests/hosttestsupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace HostTest;
using namespace Velmora::MockEngine;

// One mock engine, loaded and initialised. The constructor does not report a failure: after a
// failed load handler is null and initialized stays false, so a test must assert on these before
// it uses handler.
struct LoadedEngine
{
    explicit LoadedEngine(int version, bool firstVersionOnly = false)
    {
        factory.reset(PlugInHandler::LoadPlugIn(library, kMockBin + "/mockengine_v" + std::to_string(version) + ".so",
                                                kMockBundle));
        if (factory)
        {
            handler = std::make_unique<PlugInHandler>(factory->mName, factory.get());
            initialized = handler->initialize(firstVersionOnly);
        }
    }
    ~LoadedEngine()
    {
        // The handler was built on the raw pointer factory.get(), so it has to go before the
        // factory does.
        handler.reset();
        factory.reset();
    }
    // Declared first and therefore destroyed last: the factory's code lives in this library and
    // must stay mapped until the factory is released.
    PlugInLibrary library;
    std::unique_ptr<IProcessorFactory> factory;
    std::unique_ptr<PlugInHandler> handler;
    bool initialized = false;
};

TEST(PlugInHandler, LoadsEachInterfaceVersionAndChoosesTheProcessPath)
{
    struct Case
    {
        int version;
        bool firstVersionOnly;
        std::uint32_t expectedVersion;
        std::uint32_t expectedBlock;
        // 100 samples hold three whole blocks of 32, which makes 96; the last 4 wait for more
        // input. A direct engine gets the 100 in one call.
        std::uint32_t engineCallsFor100;
    };
    const Case cases[] = {
        {1, false, 0, 0, 1},  // not an IProcessor_V2: direct, host-sized block
        {2, false, 2, 32, 3}, // re-blocked
        {3, false, 3, 32, 3},
        {3, true, 0, 0, 1},   // driven as a first-version engine
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        LoadedEngine engine(c.version, c.firstVersionOnly);
        ASSERT_TRUE(engine.factory);
        EXPECT_STREQ(engine.factory->mVendor, "Velmora");
        ASSERT_TRUE(engine.initialized);
        const ProcessorInfo& info = engine.handler->GetProcessorInfo();
        EXPECT_EQ(info.mParameterNumber, 8u);
        EXPECT_EQ(info.mOutputNumber, 2u);
        EXPECT_EQ(info.mInterfaceVersion, c.expectedVersion);
        EXPECT_EQ(info.mBlockSize, c.expectedBlock);
        EXPECT_EQ(info.mFeedbackNumber, 0u);
        EXPECT_EQ(engine.handler->GetRebufferizer().HasLists(), c.expectedVersion >= 2);
        ProcessSetup setup;
        setup.mSampleRate = 48000.0f;
        ASSERT_TRUE(engine.handler->setupProcessing(&setup));

        std::vector<float> left(100), right(100);
        float* outs[2] = {left.data(), right.data()};
        EngineProcessData record;
        record.mOutputs = outs;
        record.mNumOutputs = 2;
        record.mNumSamples = 100;
        // Drops what loading and setup may have recorded, so the count below belongs to the one
        // process call.
        ClearTrace(*engine.handler);
        ASSERT_TRUE(engine.handler->process(&record));
        auto blocks = TraceOf(ReadTrace(*engine.handler), kTraceBlock);
        ASSERT_EQ(blocks.size(), c.engineCallsFor100);
        EXPECT_EQ(blocks[0].mA, c.expectedBlock == 0 ? 100u : 32u);
    }
}

TEST(PlugInHandler, RefusesLibrariesOutsideTheTrustedFolderAndMissingFiles)
{
    LogSink sink;
    PlugInLibrary library;
    EXPECT_EQ(PlugInHandler::LoadPlugIn(library, kMockBin + "/absent.so", kMockBundle), nullptr);
    EXPECT_TRUE(sink.Contains("Library not found - Path = "));
    // The real engine lies outside the mock bundle.
    EXPECT_EQ(PlugInHandler::LoadPlugIn(library, kRealBin + "/halcyonxProcessor.so", kMockBundle), nullptr);
    // The text tells the two refusals apart: "not found" for a missing file, "not loaded" for a
    // library outside the given bundle.
    EXPECT_TRUE(sink.Contains("Library not loaded - Path = "));
    // A relative path is refused.
    EXPECT_FALSE(PlugInHandler::LoadLibrary(library, "mockengine_v2.so", kMockBundle));
    EXPECT_FALSE(library.mLastError.empty());
}

TEST(PlugInHandler, DiscreteScalingInBothDirections)
{
    LoadedEngine engine(2);
    ASSERT_TRUE(engine.initialized);
    ParamDescriptor mode;
    mode.mName = "Mode";
    mode.mIsDiscrete = true;
    mode.mDiscreteValues = {"A", "B", "C"};
    mode.mDiscreteProcessorValues = {0, 2, 4};
    mode.mProcessorParamId = 1; // mValuesNb 5
    ParamInfo five;
    five.mValuesNb = 5;
    ParamInfo none;
    struct Case
    {
        float plugin;
        const ParamInfo* info;
        float engineValue;
    };
    // Engine values 0, 2 and 4 of 5 values (÷4), or of the 3 items (÷2) when the engine gives no count.
    const Case cases[] = {{0.0f, &five, 0.0f}, {0.5f, &five, 0.5f}, {1.0f, &five, 1.0f}, {0.34f, &five, 0.5f}};
    for (const Case& c : cases)
    {
        // -2 is none of the expected results, so a call that returned true without writing out
        // would fail the comparison.
        float out = -2.0f;
        // 0.34 need not be an item's exact position: it picks B, whose engine value is 2, and 2 /
        // 4 gives 0.5.
        ASSERT_TRUE(PlugInHandler::ScaleParamValueToIProcessor(mode, c.plugin, *c.info, out));
        EXPECT_FLOAT_EQ(out, c.engineValue) << c.plugin;
    }
    float out = 0.0f;
    ParamDescriptor small = mode;
    small.mDiscreteProcessorValues = {0, 1, 2};
    ASSERT_TRUE(PlugInHandler::ScaleParamValueToIProcessor(small, 0.5f, none, out));
    EXPECT_FLOAT_EQ(out, 0.5f); // item 1 of 3
    // An engine item beyond the engine's count cannot be mapped.
    EXPECT_FALSE(PlugInHandler::ScaleParamValueToIProcessor(mode, 1.0f, none, out));

    // The way back takes the count from the handler's own table, through mProcessorParamId: 0.5 x
    // 4 = 2 is item B, the middle one, and 0.99 x 4 = 3.96 lands on 4, item C.
    EXPECT_FLOAT_EQ(engine.handler->ScaleIProcessorValueToParam(mode, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(engine.handler->ScaleIProcessorValueToParam(mode, 0.99f), 1.0f);
    EXPECT_FLOAT_EQ(engine.handler->ScaleIProcessorValueToParam(mode, 0.0f), 0.0f);
    ParamDescriptor plain;
    EXPECT_FLOAT_EQ(engine.handler->ScaleIProcessorValueToParam(plain, 0.3f), 0.3f);
}

TEST(PlugInHandler, AValueThatCannotBeScaledBuildsNoPacket)
{
    LogSink sink;
    LoadedEngine engine(2);
    ASSERT_TRUE(engine.initialized);
    ParamDescriptor bad;
    bad.mName = "Mode";
    bad.mIsDiscrete = true;
    bad.mDiscreteValues = {"A", "B"};
    bad.mDiscreteProcessorValues = {0, 9}; // 9 is not an engine value of "Mode"
    bad.mProcessorParamId = 1;
    ParameterPacket packet;
    EXPECT_TRUE(engine.handler->CreateParameterPacket(bad, 0.0f, packet));
    EXPECT_EQ(packet.mValue, 0.0f);
    // The refusal depends on the value, not on the descriptor: 0.0 gave item A and a packet, while
    // 1.0 gives item B, whose 9 lies outside the five engine values.
    EXPECT_FALSE(engine.handler->CreateParameterPacket(bad, 1.0f, packet));
    EXPECT_TRUE(sink.Contains("couldnot map"));
    bad.mProcessorParamId = 77;
    EXPECT_FALSE(engine.handler->CreateParameterPacket(bad, 0.0f, packet));
    EXPECT_TRUE(sink.Contains("processor param id 77 not found on audio engine"));
}

TEST(PlugInHandler, NamesKeepTheLaterIdAndTerminationStopsProcessing)
{
    LogSink sink;
    LoadedEngine engine(2);
    ASSERT_TRUE(engine.initialized);
    std::uint32_t id = 0;
    // Parameters 3 and 4 are both called "Twin". The name leads to 4, while 3 can still be reached
    // by its id.
    ASSERT_TRUE(engine.handler->GetParameterIdByName("Twin", id));
    EXPECT_EQ(id, 4u);
    EXPECT_EQ(engine.handler->GetParamInfos().count(3), 1u);
    EXPECT_TRUE(engine.handler->terminate());
    EngineProcessData record;
    EXPECT_FALSE(engine.handler->process(&record));
    EXPECT_FALSE(engine.handler->SetParameter(0, 1.0f));
    EXPECT_FALSE(engine.handler->terminate());
    EXPECT_TRUE(sink.Contains("ERROR : Handler is not initialized, always call initialize first"));
    EXPECT_TRUE(engine.handler->initialize(false)); // a later initialisation works again
}

// Every instance of a process enumerates the same engine: one table serves them all, and one
// instance's termination leaves the others' table as it was.
TEST(PlugInHandler, HandlersOfOneEngineShareTheirParameterTable)
{
    LoadedEngine first(2);
    LoadedEngine second(2);
    ASSERT_TRUE(first.initialized && second.initialized);
    // Compares addresses, not contents: both handlers must refer to the same table object.
    EXPECT_EQ(&first.handler->GetParamInfos(), &second.handler->GetParamInfos());
    const std::size_t count = second.handler->GetParamInfos().size();
    EXPECT_GT(count, 0u);
    EXPECT_TRUE(first.handler->terminate());
    // The terminated handler has to let go of the shared table rather than clear it, or the second
    // handler would lose its parameters too.
    EXPECT_TRUE(first.handler->GetParamInfos().empty());
    EXPECT_EQ(second.handler->GetParamInfos().size(), count);
    std::uint32_t id = 0;
    EXPECT_TRUE(second.handler->GetParameterIdByName("Twin", id));
    EXPECT_EQ(id, 4u);
    EXPECT_FALSE(first.handler->GetParameterIdByName("Twin", id));
}

TEST(PlugInHandler, EngineTextsDuringProcessingWaitForTheMessageThread)
{
    LogSink sink;
    LoadedEngine engine(2);
    ASSERT_TRUE(engine.initialized);
    std::vector<float> left(32);
    float* outs[2] = {left.data(), nullptr}; // the second output is missing: the engine side reports it
    EngineProcessData record;
    record.mOutputs = outs;
    record.mNumOutputs = 2;
    record.mNumSamples = 32;
    EXPECT_FALSE(engine.handler->process(&record));
    // process has already failed, but its text is still held back; FlushDeferredLog is what writes
    // it to the log.
    EXPECT_FALSE(sink.Contains("Output channel 1 empty (2 should have been allocated)"));
    engine.handler->FlushDeferredLog();
    EXPECT_TRUE(sink.Contains("Output channel 1 empty (2 should have been allocated)"));
}

} // namespace
