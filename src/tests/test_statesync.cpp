// The state hand-shake between the built bundle's audio component and its edit controller,
// driven in the orders hosts produce. The two are connected through relays that record what
// each side sends and can hold the component's messages back, so that every step of the
// hand-shake happens when the test says and the outcome does not depend on the clock.
#include "src/tests/directinstance.h"

#include "basictools/resources.h"
#include "wrapperlib/src/params/parameterdescriptors.h"
#include "wrapperlib/src/velmoraprocessor/contentloader.h"

#include <gtest/gtest.h>


#include <chrono>
#include <deque>
#include <iostream>
#include <thread>

namespace {

using namespace PluginTest;
using namespace Steinberg;

// Forwards every message to its target, records the float values it carried and, while held,
// queues them until released.
class Relay final : public Vst::IConnectionPoint
{
public:
    explicit Relay(Vst::IConnectionPoint* target) : mTarget(target) {}
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        return QueryOne<Vst::IConnectionPoint>(this, iid, obj);
    }
    PLUGINTEST_REFCOUNT
    tresult PLUGIN_API connect(Vst::IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API disconnect(Vst::IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API notify(Vst::IMessage* message) override
    {
        std::unique_lock<std::mutex> lock(mMutex);
        const void* data = nullptr;
        uint32 size = 0;
        if (message->getAttributes()->getBinary("setInternalParam", data, size) == kResultOk && size == 12)
        {
            std::uint32_t id = 0;
            float value = 0.0f;
            std::memcpy(&id, data, 4);
            std::memcpy(&value, static_cast<const char*>(data) + 8, 4);
            mValues.emplace_back(id, value);
        }
        if (mHold)
        {
            message->addRef();
            mHeld.push_back(message);
            return kResultOk;
        }
        lock.unlock();
        return mTarget->notify(message);
    }

    void Hold()
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mHold = true;
    }
    // Delivers what was held, in order, on the calling thread, then stops holding. What comes
    // meanwhile queues behind, so that the target never gets two messages at once.
    void Release()
    {
        for (;;)
        {
            std::deque<Vst::IMessage*> held;
            {
                const std::lock_guard<std::mutex> lock(mMutex);
                if (mHeld.empty())
                {
                    mHold = false;
                    return;
                }
                held.swap(mHeld);
            }
            for (Vst::IMessage* message : held)
            {
                mTarget->notify(message);
                message->release();
            }
        }
    }
    // How many times value was sent for id since the record was cleared.
    int Count(std::uint32_t id, float value)
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        int count = 0;
        for (const auto& [sent, v] : mValues)
            count += sent == id && v == value ? 1 : 0;
        return count;
    }
    void Clear()
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mValues.clear();
    }
    bool WaitFor(std::uint32_t id, float value, std::chrono::milliseconds bound)
    {
        const auto until = std::chrono::steady_clock::now() + bound;
        while (Count(id, value) == 0)
        {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    void Drop()
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        for (Vst::IMessage* message : mHeld)
            message->release();
        mHeld.clear();
        mHold = false;
    }

private:
    ~Relay() { Drop(); }
    Vst::IConnectionPoint* mTarget;
    std::mutex mMutex;
    bool mHold = false;
    std::deque<Vst::IMessage*> mHeld;
    std::vector<std::pair<std::uint32_t, float>> mValues;
};

// Id of a parameter of the product's contents file, read with the plug-in's own reader.
std::uint32_t ParamId(const std::string& name)
{
    static const bool read = [] {
        const std::string folder = kBundle + "/Contents/Resources/";
        Velmora::Resources::GetInstance()->AddNewResourcesPath(folder);
        Velmora::WrapperLib::ContentLoader loader(0, {});
        return loader.Load(folder + "halcyonx_vst3.xml", "") != Velmora::WrapperLib::ContentLoader::kReadFailed;
    }();
    EXPECT_TRUE(read);
    std::uint32_t index = 0;
    if (!Velmora::WrapperLib::InstrumentParamDescArray::GetInstance()->At(0).GetParamIdFromName(name, index))
        ADD_FAILURE() << "no parameter " << name;
    return index;
}

// One instance of the bundle: its audio component and edit controller, connected through relays.
class Instance
{
public:
    explicit Instance(Vst::ProcessModes mode = Vst::kRealtime, bool primed = true)
    {
        mFactory = LoadFactory(kModule);
        EXPECT_NE(mFactory, nullptr);
        mFactory->createInstance("kqzVLMRHALX3Proc", Vst::IComponent::iid, reinterpret_cast<void**>(&mComponent));
        mFactory->createInstance("kqzVLMRHALX3Ctrl", Vst::IEditController::iid, reinterpret_cast<void**>(&mController));
        EXPECT_TRUE(mComponent != nullptr && mController != nullptr);
        mHost = new HostApplication();
        EXPECT_EQ(mComponent->initialize(mHost), kResultOk);
        EXPECT_EQ(mController->initialize(mHost), kResultOk);
        mComponent->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&mProcessor));
        mComponent->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&mComponentPoint));
        mController->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&mControllerPoint));
        mToController = new Relay(mControllerPoint);
        mToComponent = new Relay(mComponentPoint);
        mComponentPoint->connect(mToController);
        mControllerPoint->connect(mToComponent);
        Vst::ProcessSetup setup{mode, Vst::kSample32, 512, 48000.0};
        mBlock.mData.processMode = mode;
        EXPECT_EQ(mProcessor->setupProcessing(setup), kResultOk);
        mComponent->activateBus(Vst::kAudio, Vst::kOutput, 0, true);
        mComponent->activateBus(Vst::kEvent, Vst::kInput, 0, true);
        mComponent->setActive(true);
        mProcessor->setProcessing(true);
        if (primed)
            mProcessor->process(mBlock.mData);
    }
    ~Instance()
    {
        mToController->Drop();
        mProcessor->setProcessing(false);
        mComponent->setActive(false);
        mComponentPoint->disconnect(mToController);
        mControllerPoint->disconnect(mToComponent);
        mController->terminate();
        mComponent->terminate();
        mToController->release();
        mToComponent->release();
        mComponentPoint->release();
        mControllerPoint->release();
        mProcessor->release();
        mController->release();
        mComponent->release();
        mHost->release();
        mFactory->release();
    }

    // Peak of a few blocks after a fresh note (the previous one is released).
    float Play(int blocks = 6)
    {
        if (mNote != 0)
            mBlock.mEvents.Note(false, 0, mNote);
        mNote = mNote == 60 ? 64 : 60;
        mBlock.mEvents.Note(true, 0, mNote, 0.9f);
        float peak = 0.0f;
        for (int n = 0; n < blocks; ++n)
        {
            mProcessor->process(mBlock.mData);
            mBlock.mEvents.mEvents.clear();
            peak = std::max(peak, mBlock.Peak());
        }
        return peak;
    }
    // True once the component has stopped reporting its state for a while (its wait ended);
    // false when it still reports at the bound.
    bool ReportsEndWithin(std::uint32_t sync, std::chrono::milliseconds bound)
    {
        const auto until = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < until)
        {
            mToController->Clear();
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            if (mToController->Count(sync, 0.4f) == 0)
                return true;
        }
        return false;
    }

    template <class Part>
    static std::string StateOf(Part* part)
    {
        auto* stream = new ByteStream();
        EXPECT_EQ(part->getState(stream), kResultOk);
        std::string bytes = stream->mBytes;
        stream->release();
        return bytes;
    }
    template <class Part>
    static tresult Restore(Part* part, const std::string& bytes)
    {
        auto* stream = new ByteStream(bytes);
        const tresult result = part->setState(stream);
        stream->release();
        return result;
    }

    static constexpr float kLoud = 0.01f;
    IPluginFactory* mFactory = nullptr;
    HostApplication* mHost = nullptr;
    Vst::IComponent* mComponent = nullptr;
    Vst::IEditController* mController = nullptr;
    Vst::IAudioProcessor* mProcessor = nullptr;
    Vst::IConnectionPoint* mComponentPoint = nullptr;
    Vst::IConnectionPoint* mControllerPoint = nullptr;
    Relay* mToController = nullptr;
    Relay* mToComponent = nullptr;
    Block mBlock{512};
    std::int16_t mNote = 0;
};

// Far above the component's 20 ms report period: a working hand-shake meets it at once, a lost
// step never does.
constexpr std::chrono::milliseconds kBound{5000};

// How the host's two calls of a restore meet the component's wait.
enum class Order
{
    BothAtOnce,             // component state, then controller state straight away
    ControllerAfterTimeOut, // the component gave up waiting before the controller state came
    ControllerOnly,         // a host that restores the controller's half alone
    EarlyReportIgnored,     // the component's report reaches the controller before its state
};

class StateSync : public ::testing::TestWithParam<Order>
{
};

// Whatever the order, the instance plays the restored state from the next blocks on, and the
// hand-shake runs beside it: the controller announces its state, the component reports its own,
// the controller confirms, and the component's reports end (never by time-out alone once the
// controller has its state).
TEST_P(StateSync, TheRestoredStatePlaysWhileTheHandShakeRuns)
{
    const std::uint32_t sync = ParamId("StateSynchronisation");
    Instance source;
    const std::string componentState = Instance::StateOf(source.mComponent);
    const std::string controllerState = Instance::StateOf(source.mController);

    Instance target;
    ASSERT_GT(target.Play(), Instance::kLoud);
    const Order order = GetParam();
    target.mToController->Hold();
    if (order != Order::ControllerOnly)
    {
        ASSERT_EQ(Instance::Restore(target.mComponent, componentState), kResultOk);
        EXPECT_GT(target.Play(), Instance::kLoud) << "the component plays its state at once";
    }
    if (order == Order::ControllerAfterTimeOut || order == Order::EarlyReportIgnored)
    {
        ASSERT_TRUE(target.mToController->WaitFor(sync, 0.4f, kBound)) << "the component reports its state";
        // The controller has nothing to confirm yet.
        target.mToController->Release();
        if (order == Order::ControllerAfterTimeOut)
        {
            ASSERT_TRUE(target.ReportsEndWithin(sync, kBound)) << "the component stops waiting on its own";
        }
        else
        {
            EXPECT_EQ(target.mToComponent->Count(sync, 0.2f), 0) << "an early report is not confirmed";
        }
        EXPECT_GT(target.Play(), Instance::kLoud);
        target.mToController->Hold();
    }
    target.mToController->Clear();
    target.mToComponent->Clear();
    ASSERT_EQ(Instance::Restore(target.mController, controllerState), kResultOk);
    EXPECT_GE(target.mToComponent->Count(sync, 0.1f), 1) << "the controller announces its state";
    EXPECT_GT(target.Play(), Instance::kLoud) << "the controller's pending state silences nothing";
    ASSERT_TRUE(target.mToController->WaitFor(sync, 0.4f, kBound))
        << "the component reports its own state as done while the controller's is pending";
    EXPECT_EQ(target.mToComponent->Count(sync, 0.2f), 0);
    target.mToController->Release();
    EXPECT_GE(target.mToComponent->Count(sync, 0.2f), 1) << "the controller confirms at once";
    EXPECT_TRUE(target.ReportsEndWithin(sync, kBound)) << "the confirmation ends the component's wait";
    EXPECT_GT(target.Play(), Instance::kLoud);
}

INSTANTIATE_TEST_SUITE_P(Orders, StateSync,
                         ::testing::Values(Order::BothAtOnce, Order::ControllerAfterTimeOut, Order::ControllerOnly,
                                           Order::EarlyReportIgnored),
                         [](const ::testing::TestParamInfo<Order>& info) -> std::string {
                             switch (info.param)
                             {
                             case Order::BothAtOnce:
                                 return "BothAtOnce";
                             case Order::ControllerAfterTimeOut:
                                 return "ControllerAfterTimeOut";
                             case Order::ControllerOnly:
                                 return "ControllerOnly";
                             case Order::EarlyReportIgnored:
                                 return "EarlyReportIgnored";
                             }
                             return "Unknown";
                         });


// A host that bounces a project right after opening it (offline export, freeze, a command-line
// renderer) restores the states and renders at once, faster than real time, while the message
// thread has not answered yet (the component's reports are held back): the render sounds from
// its first chord on, in either processing mode, with the controller's chunk or without it (JUCE's
// host gives the controller only the component's state when its own chunk is absent).
TEST(StateSyncBounce, ARenderRightAfterARestoreSoundsFromTheFirstChord)
{
    Instance source;
    const std::string componentState = Instance::StateOf(source.mComponent);
    const std::string controllerState = Instance::StateOf(source.mController);
    const struct Case
    {
        const char* name;
        Vst::ProcessModes mode;
        bool controllerChunk;
        bool primed; // the instance has processed a block before the restore
    } cases[] = {{"offline, both chunks", Vst::kOffline, true, true},
                 {"offline, both chunks, nothing processed before", Vst::kOffline, true, false},
                 {"offline, the component's chunk alone", Vst::kOffline, false, true},
                 {"real time, both chunks", Vst::kRealtime, true, true},
                 {"real time, the component's chunk alone", Vst::kRealtime, false, false}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        Instance target(k.mode, k.primed);
        target.mToController->Hold();
        ASSERT_EQ(Instance::Restore(target.mComponent, componentState), kResultOk);
        auto* stream = new ByteStream(componentState);
        EXPECT_EQ(target.mController->setComponentState(stream), kResultOk);
        stream->release();
        if (k.controllerChunk)
        {
            ASSERT_EQ(Instance::Restore(target.mController, controllerState), kResultOk);
        }
        // 10 s of three-note chords, a new one every half second.
        constexpr int kBlocks = 48000 * 10 / 512;
        constexpr int kChordBlocks = 24000 / 512;
        int silent = 0;
        int firstSound = -1;
        std::int16_t root = 0;
        for (int b = 0; b < kBlocks; ++b)
        {
            Block& block = target.mBlock;
            if (b % kChordBlocks == 0)
            {
                if (root != 0)
                    for (std::int16_t step : {0, 4, 7})
                        block.mEvents.Note(false, 0, static_cast<std::int16_t>(root + step));
                root = root == 48 ? 53 : 48;
                for (std::int16_t step : {0, 4, 7})
                    block.mEvents.Note(true, 0, static_cast<std::int16_t>(root + step), 0.9f);
            }
            ASSERT_EQ(target.mProcessor->process(block.mData), kResultOk);
            block.mEvents.mEvents.clear();
            if (block.Peak() <= Instance::kLoud)
                ++silent;
            else if (firstSound < 0)
                firstSound = b;
        }
        std::cout << k.name << ": " << silent << " of " << kBlocks << " blocks silent, first sound in block "
                  << firstSound << "\n";
        EXPECT_GE(firstSound, 0);
        EXPECT_LE(firstSound, 1) << "the first chord sounds";
        EXPECT_LE(silent, 1);
        target.mToController->Drop();
    }
}

} // namespace
