// The audio component's control parameters and state hand-shake against a controller stand-in,
// on copies of the built bundle whose contents file carries the controls the product file lacks.
#include "src/tests/directinstance.h"

#include "basictools/resources.h"
#include "jucevelmoralib/src/preset/presetdata.h"
#include "wrapperlib/src/params/parameterdescriptors.h"
#include "wrapperlib/src/velmoraprocessor/contentloader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using namespace PluginTest;
using namespace Steinberg;
namespace fs = std::filesystem;

const char* const kInternalControls =
    R"(    <param name="EngineLoading" processor_paramname="DONT_TRANSMIT_TO_ENGINE" defaultvalnorm="0" notsetmodified="1"/>
    <param name="SlotChoice1" processor_paramname="DONT_TRANSMIT_TO_ENGINE" defaultvalnorm="0" notsetmodified="1"/>
    <param name="SlotChoice2" processor_paramname="DONT_TRANSMIT_TO_ENGINE" notsetmodified="1"><item text="None" processorvalue="0"/><item text="Halx" processorvalue="7"/></param>
    <param name="ScopeStream" processor_paramname="DONT_TRANSMIT_TO_ENGINE" datasize="8" stream="0" notsetmodified="1"/>
)";

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A copy of the built bundle with the contents file edited; removed at the end.
struct FixtureBundle
{
    explicit FixtureBundle(const std::string& name, bool withControls, bool twoEngines = false)
    {
        mRoot = fs::temp_directory_path() / ("halx_fixture_" + name + "_" + std::to_string(::getpid()));
        fs::remove_all(mRoot);
        fs::create_directories(mRoot);
        fs::copy(kBundle, mRoot / "halcyonx_vst3.vst3", fs::copy_options::recursive);
        mContents = mRoot / "halcyonx_vst3.vst3/Contents/Resources/halcyonx_vst3.xml";
        std::string text = ReadFile(mContents);
        if (withControls)
        {
            // Only the controls the contents file does not carry already.
            std::istringstream lines(kInternalControls);
            std::string added;
            for (std::string line; std::getline(lines, line);)
            {
                const std::size_t from = line.find("name=\"");
                const std::string name = line.substr(from, line.find('"', from + 6) + 1 - from);
                if (text.find(name) == std::string::npos)
                    added += line + "\n";
            }
            text.insert(text.find("  </internal>"), added);
        }
        if (twoEngines)
        {
            // A second engine instance: three slots, every parameter bound to the first engine.
            const std::string first = "<processor instance=\"halcyonxProcessor\"";
            const std::size_t at = text.find(first);
            const std::size_t end = text.find("/>", at) + 2;
            std::string line = text.substr(at, end - at);
            std::string second = line;
            second.replace(second.find("halcyonxProcessor\""), 18, "Second\"");
            line.insert(line.size() - 2, " is_main=\"1\"");
            second.insert(second.size() - 2, " is_main=\"0\"");
            text.replace(at, end - at, line + "\n  " + second);
            for (std::size_t p = text.find("<param "); p != std::string::npos; p = text.find("<param ", p + 1))
                text.insert(p + 7, "processor_instance=\"halcyonxProcessor\" ");
        }
        std::ofstream(mContents, std::ios::binary | std::ios::trunc) << text;
        if (const char* log = std::getenv("HALX_FIXTURE_LOG"))
            std::ofstream(mContents.parent_path() / "log.conf")
                << "OutputFile " << log << "\nExtendedFilename 0\ninternal debug\nparameters info\nprocess debug\n"
                << "description info\nstate debug\naudio_engine debug\nmessage info\ninit info\n";
        mModule = (mRoot / "halcyonx_vst3.vst3/Contents/x86_64-linux/halcyonx_vst3.so").string();
    }
    ~FixtureBundle() { fs::remove_all(mRoot); }
    fs::path mRoot;
    fs::path mContents;
    std::string mModule;
};

// Ids of the fixture's parameters, read with the plug-in's own reader in this process.
class Ids
{
public:
    explicit Ids(const fs::path& contents)
    {
        Velmora::Resources::GetInstance()->AddNewResourcesPath(contents.parent_path().string() + "/");
        Velmora::WrapperLib::ContentLoader loader(0, {});
        mRead = loader.Load(contents.string(), "") != Velmora::WrapperLib::ContentLoader::kReadFailed;
    }
    std::uint32_t operator()(const std::string& name) const
    {
        std::uint32_t index = 0;
        const auto& desc = Velmora::WrapperLib::InstrumentParamDescArray::GetInstance()->At(0);
        if (!desc.GetParamIdFromName(name, index))
            ADD_FAILURE() << "no parameter " << name;
        return index;
    }
    bool mRead = false;
};

// The audio component of a bundle copy, connected to a controller stand-in.
class Component
{
public:
    explicit Component(const std::string& module, bool connect = true, bool prime = true)
    {
        mFactory = LoadFactory(module);
        EXPECT_NE(mFactory, nullptr);
        mFactory->createInstance("kqzVLMRHALX3Proc", Vst::IComponent::iid, reinterpret_cast<void**>(&mComponent));
        EXPECT_NE(mComponent, nullptr);
        mHost = new HostApplication();
        EXPECT_EQ(mComponent->initialize(mHost), kResultOk);
        mComponent->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&mProcessor));
        mComponent->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&mPoint));
        mController = new FakeController();
        if (connect)
            mPoint->connect(mController);
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 512, 48000.0};
        EXPECT_EQ(mProcessor->setupProcessing(setup), kResultOk);
        mComponent->activateBus(Vst::kAudio, Vst::kOutput, 0, true);
        mComponent->activateBus(Vst::kEvent, Vst::kInput, 0, true);
        mComponent->setActive(true);
        mProcessor->setProcessing(true);
        // A host starts with a block without events (a note in the very first block is lost
        // further down the engine path).
        if (prime)
            mProcessor->process(mBlock.mData);
    }
    ~Component()
    {
        mProcessor->setProcessing(false);
        mComponent->setActive(false);
        mPoint->disconnect(mController);
        mComponent->terminate();
        mPoint->release();
        mProcessor->release();
        mComponent->release();
        mController->release();
        mHost->release();
        mFactory->release();
        // The module stays loaded: its message thread ends with the last instance.
    }
    tresult Send(std::uint32_t id, float value)
    {
        Message* message = MakeParamMessage(id, &value, 4);
        const tresult result = mPoint->notify(message);
        message->release();
        return result;
    }
    tresult SendBytes(std::uint32_t id, const std::string& bytes)
    {
        Message* message = MakeParamMessage(id, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        const tresult result = mPoint->notify(message);
        message->release();
        return result;
    }
    // Peak of a few blocks after a fresh note (the previous one is released).
    float Play(int blocks = 8)
    {
        float peak = 0.0f;
        if (mNote != 0)
            mBlock.mEvents.Note(false, 0, mNote);
        mNote = mNote == 60 ? 64 : 60;
        mBlock.mEvents.Note(true, 0, mNote, 0.9f);
        for (int n = 0; n < blocks; ++n)
        {
            mProcessor->process(mBlock.mData);
            mBlock.mEvents.mEvents.clear();
            peak = std::max(peak, mBlock.Peak());
        }
        return peak;
    }
    std::string GetState()
    {
        auto* stream = new ByteStream();
        EXPECT_EQ(mComponent->getState(stream), kResultOk);
        std::string bytes = stream->mBytes;
        stream->release();
        return bytes;
    }
    tresult SetState(const std::string& bytes)
    {
        auto* stream = new ByteStream(bytes);
        const tresult result = mComponent->setState(stream);
        stream->release();
        return result;
    }
    // Waits until the stand-in received a value for id.
    bool WaitFor(std::uint32_t id, float value, int ms = 2000)
    {
        for (int waited = 0; waited < ms; waited += 10)
        {
            for (float v : mController->FloatsFor(id))
                if (v == value)
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    IPluginFactory* mFactory = nullptr;
    Vst::IComponent* mComponent = nullptr;
    Vst::IAudioProcessor* mProcessor = nullptr;
    Vst::IConnectionPoint* mPoint = nullptr;
    FakeController* mController = nullptr;
    HostApplication* mHost = nullptr;
    Block mBlock{512};
    std::int16_t mNote = 0;
};

class ComponentControls : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sBundle = new FixtureBundle("controls", true);
        sIds = new Ids(sBundle->mContents);
        ASSERT_TRUE(sIds->mRead);
    }
    static void TearDownTestSuite()
    {
        delete sIds;
        delete sBundle;
    }
    static FixtureBundle* sBundle;
    static Ids* sIds;
};
FixtureBundle* ComponentControls::sBundle = nullptr;
Ids* ComponentControls::sIds = nullptr;

constexpr float kLoud = 0.01f;

TEST_F(ComponentControls, PresetLoadingSequence)
{
    Component c(sBundle->mModule, true, false);
    const std::uint32_t presetLoading = (*sIds)("PresetLoading");
    const std::uint32_t vstPresetLoading = (*sIds)("VST_PresetLoading");
    // Before the first block: only the global status, which 0 clears.
    EXPECT_EQ(c.Send(presetLoading, 1.0f), kResultOk);
    c.mProcessor->process(c.mBlock.mData);
    EXPECT_EQ(c.Play(), 0.0f);
    EXPECT_EQ(c.Send(presetLoading, 0.0f), kResultOk);
    EXPECT_GT(c.Play(), kLoud);
    // After processing: 0 is held back while the host side still loads, for the block that
    // brings what the host was handed before it.
    EXPECT_EQ(c.Send(presetLoading, 1.0f), kResultOk);
    c.Play(1); // the sounding note fades out
    EXPECT_EQ(c.Play(), 0.0f);
    EXPECT_EQ(c.Send(presetLoading, 0.0f), kResultOk);
    EXPECT_EQ(c.Play(1), 0.0f);
    EXPECT_EQ(c.Send(vstPresetLoading, 0.0f), kResultOk);
    EXPECT_GT(c.Play(), kLoud);
    // A host that never hands the host-side end on (it coalesced the 1 and the 0 into nothing)
    // does not keep the instance silent: the load ends a few blocks later.
    EXPECT_EQ(c.Send(presetLoading, 1.0f), kResultOk);
    c.Play(1);
    EXPECT_EQ(c.Play(), 0.0f);
    EXPECT_EQ(c.Send(presetLoading, 0.0f), kResultOk);
    float peak = 0.0f;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         peak <= kLoud && std::chrono::steady_clock::now() < until;)
    {
        peak = c.Play(2);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GT(peak, kLoud) << "the instance stays silent after a load whose host-side end never came";
}

TEST_F(ComponentControls, EngineLoadingSequenceAndASlotChoiceWithoutEngineValues)
{
    Component c(sBundle->mModule);
    const std::uint32_t engineLoading = (*sIds)("EngineLoading");
    const std::uint32_t slotChoice = (*sIds)("SlotChoice1");
    EXPECT_GT(c.Play(), kLoud);
    EXPECT_EQ(c.Send(engineLoading, 2.0f), kResultOk);
    EXPECT_EQ(c.Play(), 0.0f);
    // SlotChoice1 has no engine values: no slot changes, the count still goes down.
    c.Send(slotChoice, 0.5f);
    EXPECT_EQ(c.Play(), 0.0f);
    EXPECT_TRUE(c.mController->FloatsFor(engineLoading).empty());
    c.Send(slotChoice, 0.5f);
    EXPECT_TRUE(c.WaitFor(engineLoading, 0.0f)) << "EngineLoading 0 reaches the controller";
    // Loading announced engines also set the preset-loading status; the controller ends it.
    EXPECT_EQ(c.Play(), 0.0f);
    EXPECT_EQ(c.Send((*sIds)("PresetLoading"), 0.0f), kResultOk);
    EXPECT_GT(c.Play(), kLoud);
    // A further choice leaves the count at 0 and reports it again.
    c.Send(slotChoice, 0.5f);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_GE(c.mController->FloatsFor(engineLoading).size(), 2u);
    EXPECT_GT(c.Play(), kLoud);
}

// The engines play a restored state at once; the hand-shake beside it ends when the controller
// reports its state done, or after at most the time-out when it never does.
TEST_F(ComponentControls, StateSynchronisationEndsWithTheControllerOrAfterTheTimeOut)
{
    Component c(sBundle->mModule);
    const std::uint32_t sync = (*sIds)("StateSynchronisation");
    EXPECT_GT(c.Play(), kLoud);
    const std::string state = c.GetState();
    const auto reports = [&] {
        std::size_t count = 0;
        for (float v : c.mController->FloatsFor(sync))
            count += v == 0.4f ? 1 : 0;
        return count;
    };
    // Seconds until the component stops reporting its state (a quiet 150 ms), -1 past 5 s.
    const auto reportsEnd = [&] {
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        {
            const std::size_t before = reports();
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            if (reports() == before)
                return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        return -1.0;
    };
    // The controller answers.
    EXPECT_EQ(c.SetState(state), kResultOk);
    EXPECT_GT(c.Play(), kLoud) << "the state plays before the controller's answer";
    EXPECT_TRUE(c.WaitFor(sync, 0.4f)) << "the timer reports the processor's state to the controller";
    EXPECT_EQ(c.Send(sync, 0.1f), kResultOk);
    EXPECT_GT(c.Play(), kLoud);
    EXPECT_EQ(c.Send(sync, 0.2f), kResultOk);
    EXPECT_GE(reportsEnd(), 0.0) << "the controller's answer ends the hand-shake";
    EXPECT_GT(c.Play(), kLoud);
    // The controller never answers: the hand-shake ends after the time-out.
    EXPECT_EQ(c.SetState(state), kResultOk);
    EXPECT_GT(c.Play(), kLoud);
    EXPECT_TRUE(c.WaitFor(sync, 0.4f));
    double ended = reportsEnd();
    EXPECT_GE(ended, 0.0);
    EXPECT_LT(ended, 3.0);
    // A controller that announces its own state and never finishes: the same bound.
    EXPECT_EQ(c.Send(sync, 0.1f), kResultOk);
    EXPECT_GT(c.Play(), kLoud);
    ended = reportsEnd();
    EXPECT_GE(ended, 0.0);
    EXPECT_LT(ended, 3.0);
}

// A second initialize after blocks were played builds the component again on the init preset:
// the preset-loading status that raises (with the host-side one, once blocks have run) is
// lowered again, so the instance plays.
TEST_F(ComponentControls, ASecondInitializeAfterPlayingStartsOnTheInitPresetAndPlays)
{
    Component c(sBundle->mModule);
    EXPECT_GT(c.Play(), kLoud);
    c.mProcessor->setProcessing(false);
    c.mComponent->setActive(false);
    EXPECT_EQ(c.mComponent->initialize(c.mHost), kResultFalse) << "the host context is stored already";
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 512, 48000.0};
    EXPECT_EQ(c.mProcessor->setupProcessing(setup), kResultOk);
    c.mComponent->activateBus(Vst::kAudio, Vst::kOutput, 0, true);
    c.mComponent->activateBus(Vst::kEvent, Vst::kInput, 0, true);
    c.mComponent->setActive(true);
    c.mProcessor->setProcessing(true);
    c.mProcessor->process(c.mBlock.mData);
    c.Play();
    EXPECT_GT(c.Play(), kLoud);
    EXPECT_NE(c.GetState().find("Soft Electric"), std::string::npos);
}

TEST_F(ComponentControls, WithoutAControllerAStateDoesNotSilenceTheInstance)
{
    Component c(sBundle->mModule, false);
    EXPECT_EQ(c.SetState(c.GetState()), kResultOk);
    // The engine drops a note that arrives with the state's values (arpeggiator settings): the
    // next one sounds.
    c.Play();
    EXPECT_GT(c.Play(), kLoud);
}

// A MIDI-learn record is taken only when it has exactly the record's size: a short one is
// refused (nothing read past its end), a whole one routes the controller to its parameter.
TEST_F(ComponentControls, MidiLearnRecordNeedsItsExactSize)
{
    Component c(sBundle->mModule);
    const std::uint32_t assignment = 0x80000004u;
    const std::uint32_t target = (*sIds)("Volume");
    const auto& desc = Velmora::WrapperLib::InstrumentParamDescArray::GetInstance()->At(0);
    const std::uint32_t cc7 = desc.GetFirstMIDICCHelperVstIndex() + 7; // channel 1, controller 7
    std::string record(24, '\0');
    const std::int32_t controller = 7;
    const std::int32_t channel = 0;
    const float range[2] = {0.0f, 1.0f};
    std::memcpy(record.data(), &target, 4);
    std::memcpy(record.data() + 4, &controller, 4);
    std::memcpy(record.data() + 8, &channel, 4);
    std::memcpy(record.data() + 12, range, 8);
    const auto moveController = [&](double value) {
        Steinberg::int32 index = 0;
        c.mBlock.mChanges.mQueues.clear();
        c.mBlock.mChanges.addParameterData(cc7, index)->addPoint(0, value, index);
        c.mProcessor->process(c.mBlock.mData);
        c.mBlock.mChanges.mQueues.clear();
    };
    struct Case
    {
        std::size_t size;
        bool routed;
    };
    for (const Case& k : {Case{12, false}, Case{23, false}, Case{24, true}})
    {
        SCOPED_TRACE(k.size);
        c.SendBytes(assignment, record.substr(0, k.size));
        moveController(0.0);
        if (k.routed)
            EXPECT_EQ(c.Play(), 0.0f) << "controller 7 turned the volume down";
        else
            EXPECT_GT(c.Play(), kLoud);
        moveController(1.0);
    }
}

// Stream parameters carry buffer addresses and the loading statuses belong to the running
// instance: never part of a state, not even after a restored record (or a preset file) that
// carried them.
TEST_F(ComponentControls, StreamParametersAreNotSaved)
{
    Component c(sBundle->mModule);
    const auto expectClean = [](const std::string& state) {
        EXPECT_EQ(state.find("ScopeStream"), std::string::npos);
        EXPECT_NE(state.find("PluginEnabled"), std::string::npos);
        EXPECT_EQ(state.find("PresetLoading"), std::string::npos);
        EXPECT_EQ(state.find("EngineLoading"), std::string::npos);
    };
    const std::string fresh = c.GetState();
    {
        SCOPED_TRACE("fresh instance");
        expectClean(fresh);
    }
    Velmora::JuceVelmoraLib::PresetData record;
    std::istringstream in(fresh);
    Velmora::JuceVelmoraLib::PresetData::LoadFromStream(record, in);
    record.mValues["PresetLoading"] = 1.0f;
    record.mValues["EngineLoading"] = 2.0f;
    record.mStrings["ScopeStream"] = std::string(8, 'x');
    std::ostringstream out;
    Velmora::JuceVelmoraLib::PresetData::SaveToStream(out, record);
    EXPECT_EQ(c.SetState(out.str()), kResultOk);
    {
        SCOPED_TRACE("after a record that carried them");
        expectClean(c.GetState());
    }
    // The controller reports its state done: the record's loading statuses did not silence it.
    EXPECT_EQ(c.Send((*sIds)("StateSynchronisation"), 0.2f), kResultOk);
    c.Play();
    EXPECT_GT(c.Play(), kLoud);
}

// Values from the audio component reach the real controller's parameters on the plug-in's
// message thread, in the order they were sent, from whichever thread delivers them.
TEST_F(ComponentControls, ProcessorValuesReachTheControllerInOrder)
{
    Component c(sBundle->mModule, false);
    Vst::IEditController* controller = nullptr;
    c.mFactory->createInstance("kqzVLMRHALX3Ctrl", Vst::IEditController::iid, reinterpret_cast<void**>(&controller));
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(controller->initialize(c.mHost), kResultOk);
    Vst::IConnectionPoint* point = nullptr;
    controller->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&point));
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->connect(c.mPoint), kResultOk);
    EXPECT_EQ(point->connect(c.mPoint), kResultFalse) << "one peer at a time";
    const std::uint32_t volume = (*sIds)("Volume");
    std::thread sender([&] {
        for (int k = 1; k <= 9; ++k)
        {
            const float value = 0.1f * static_cast<float>(k);
            Message* message = MakeParamMessage(volume, &value, 4);
            EXPECT_EQ(point->notify(message), kResultOk);
            message->release();
        }
    });
    sender.join();
    const auto start = std::chrono::steady_clock::now();
    while (std::fabs(controller->getParamNormalized(volume) - 0.9f) > 1e-6 &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(2))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_NEAR(controller->getParamNormalized(volume), 0.9f, 1e-6);
    EXPECT_EQ(point->disconnect(c.mController), kResultFalse) << "not the peer";
    EXPECT_EQ(point->disconnect(c.mPoint), kResultOk);
    point->release();
    controller->terminate();
    controller->release();
}

// A state whose slot engine cannot be loaded is reported as failed, with or without the
// controller's hand-shake.
TEST(ComponentState, AFailedSlotLoadIsReported)
{
    FixtureBundle bundle("slots", false, true);
    Component c(bundle.mModule);
    const std::string good = c.GetState();
    Velmora::JuceVelmoraLib::PresetData record;
    {
        std::istringstream text(good);
        Velmora::JuceVelmoraLib::PresetData::LoadFromStream(record, text);
    }
    ASSERT_EQ(record.mSlots.size(), 2u);
    EXPECT_EQ(record.mSlots[0].mInstrumentIndex, 0);
    EXPECT_EQ(c.SetState(good), kResultOk);
    // An instrument without description or contents file in slot 1.
    record.mSlots[0].mInstrumentIndex = 9;
    std::ostringstream text;
    Velmora::JuceVelmoraLib::PresetData::SaveToStream(text, record);
    EXPECT_EQ(c.SetState(text.str()), kResultFalse);
}

// Slot engines are replaced while the audio thread keeps processing: the replacement waits
// until the block in progress has left the engines.
TEST(ComponentState, SlotEnginesChangeWhileTheAudioThreadRuns)
{
    FixtureBundle bundle("swap", false, true);
    Component c(bundle.mModule);
    Velmora::JuceVelmoraLib::PresetData record;
    {
        std::istringstream text(c.GetState());
        Velmora::JuceVelmoraLib::PresetData::LoadFromStream(record, text);
    }
    ASSERT_EQ(record.mSlots.size(), 2u);
    std::string states[2];
    for (int k = 0; k < 2; ++k)
    {
        record.mSlots[0].mInstrumentIndex = k == 0 ? 7 : 0; // the product's engine in slot 1, then none
        std::ostringstream text;
        Velmora::JuceVelmoraLib::PresetData::SaveToStream(text, record);
        states[k] = text.str();
    }
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::atomic<long> blocks{0};
    std::thread audio([&] {
        Block block(256);
        while (!stop.load())
        {
            block.mEvents.mEvents.clear();
            if (blocks.load() % 16 == 0)
                block.mEvents.Note(true, 0, 60, 0.8f);
            if (c.mProcessor->process(block.mData) != kResultOk)
                ++failures;
            ++blocks;
        }
    });
    for (int round = 0; round < 20; ++round)
    {
        c.SetState(states[round % 2]);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    stop = true;
    audio.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GT(blocks.load(), 20);
}

// Silence flags are set only for a channel that is silent in every sample: blocks whose only
// sound lies between the samples 0, 10, 20, ... must not be flagged.
TEST_F(ComponentControls, SilenceFlagsAreExact)
{
    {
        Component c(sBundle->mModule);
        EXPECT_EQ(c.mBlock.mOutBus.silenceFlags, 3u);
        c.Play(20);
        EXPECT_EQ(c.mBlock.mOutBus.silenceFlags, 0u);
    }
    constexpr float kThreshold = 0.000132184039f;
    int onlyBetweenTenths = 0;
    for (int offset = 64; offset < 84; ++offset)
    {
        SCOPED_TRACE(offset);
        Component c(sBundle->mModule);
        for (int n = 0; n < 8; ++n)
            c.mProcessor->process(c.mBlock.mData);
        // The engine renders in blocks of 32: 24 samples more put one of its block starts
        // between two tenth samples of the next host block.
        Block shift(24);
        c.mProcessor->process(shift.mData);
        Block block(110);
        block.mEvents.Note(true, offset, 72, 1.0f);
        ASSERT_EQ(c.mProcessor->process(block.mData), kResultOk);
        std::uint64_t expected = 0;
        bool loudOnTenth = false;
        bool loudElsewhere = false;
        for (int channel = 0; channel < 2; ++channel)
        {
            const std::vector<float>& samples = channel == 0 ? block.mLeft : block.mRight;
            bool silent = true;
            for (std::size_t i = 0; i < samples.size(); ++i)
                if (std::fabs(samples[i]) > kThreshold)
                {
                    silent = false;
                    (i % 10 == 0 ? loudOnTenth : loudElsewhere) = true;
                }
            if (silent)
                expected |= std::uint64_t{1} << channel;
        }
        if (loudElsewhere && !loudOnTenth)
            ++onlyBetweenTenths;
        EXPECT_EQ(block.mOutBus.silenceFlags, expected);
    }
    EXPECT_GT(onlyBetweenTenths, 0) << "no block had its sound between the tenth samples only";
}

} // namespace
