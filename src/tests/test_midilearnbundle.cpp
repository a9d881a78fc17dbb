// MIDI learn, controllers and keys through the built bundle. A host made of the small VST3
// host objects loads the module, creates its audio component and edit controller and links
// them through recording connection points: a parameter learns controller 7 on channel 1, a
// second one takes it over, each change travels as one record, and the audio component applies
// the controller to the engine without allocating; a host that gives controllers to the audio
// component only still learns and shows them; full pitch bend moves a note by the bend range;
// a key clicked within one block sounds. Then JUCE's own VST3 host: it asks the controller's
// MIDI mapping and a controller in its MIDI buffer drives the learned parameter in the engine.
#include "src/tests/directinstance.h"
#include "wrapperlib/tests/allocationcounter.h"

#include "jucevelmoralib/src/midi/midiconfigmanager.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstmidicontrollers.h>

#include <unistd.h>

#include <chrono>
#include <sstream>
#include <fstream>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>

namespace {

using namespace PluginTest;
using namespace Steinberg;
using Velmora::JuceVelmoraLib::MidiAssignmentMessage;

constexpr std::uint32_t kMidiAssign = 0x80000001u;
constexpr std::uint32_t kSelectedForLearning = 0x80000002u;
constexpr std::uint32_t kAssignmentRecord = 0x80000004u;
constexpr float kLoud = 0.01f;

// The user's data folder: the controller writes its MIDI learn file there at the end.
const std::string kUserData = [] {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("halx_midilearn_bundle_" + std::to_string(::getpid())))
                                 .string();
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    ::setenv("VELMORA_PROGRAMDATA_DIR", path.c_str(), 1);
    return path;
}();

// Passes every message on to the other side and keeps the learn records seen on the way.
class Link final : public Vst::IConnectionPoint
{
public:
    explicit Link(Vst::IConnectionPoint* target) : mTarget(target) {}
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        return QueryOne<Vst::IConnectionPoint>(this, iid, obj);
    }
    PLUGINTEST_REFCOUNT
    tresult PLUGIN_API connect(Vst::IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API disconnect(Vst::IConnectionPoint*) override { return kResultOk; }
    // A record is kept once the other side has taken it: a test that sees it may rely on it.
    tresult PLUGIN_API notify(Vst::IMessage* message) override
    {
        const tresult result = mTarget->notify(message);
        const void* data = nullptr;
        uint32 size = 0;
        if (message->getAttributes()->getBinary("setInternalParam", data, size) == kResultOk && size >= 8)
        {
            std::uint32_t id = 0;
            std::memcpy(&id, data, 4);
            MidiAssignmentMessage record;
            if (id == kAssignmentRecord &&
                MidiAssignmentMessage::Decode(static_cast<const char*>(data) + 8, size - 8, record))
            {
                const std::lock_guard<std::mutex> lock(mMutex);
                mRecords.push_back(record);
            }
        }
        return result;
    }
    std::vector<MidiAssignmentMessage> Records()
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        return mRecords;
    }
    Vst::IConnectionPoint* mTarget;
    std::mutex mMutex;
    std::vector<MidiAssignmentMessage> mRecords;
};

std::string Title(const Vst::ParameterInfo& info)
{
    std::string text;
    for (int i = 0; i < 128 && info.title[i] != 0; ++i)
        text += static_cast<char>(info.title[i]);
    return text;
}

// The module's component and controller, linked as a host links them.
class Plugin
{
public:
    Plugin()
    {
        mFactory = LoadFactory(kModule);
        EXPECT_NE(mFactory, nullptr);
        mFactory->createInstance("kqzVLMRHALX3Proc", Vst::IComponent::iid, reinterpret_cast<void**>(&mComponent));
        EXPECT_NE(mComponent, nullptr);
        mHost = new HostApplication();
        EXPECT_EQ(mComponent->initialize(mHost), kResultOk);
        TUID controllerId{};
        EXPECT_EQ(mComponent->getControllerClassId(controllerId), kResultOk);
        mFactory->createInstance(controllerId, Vst::IEditController::iid, reinterpret_cast<void**>(&mController));
        EXPECT_NE(mController, nullptr);
        EXPECT_EQ(mController->initialize(mHost), kResultOk);
        mHandler = new ComponentHandler();
        mController->setComponentHandler(mHandler);
        mComponent->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&mProcessor));
        mComponent->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&mComponentPoint));
        mController->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&mControllerPoint));
        mController->queryInterface(Vst::IMidiMapping::iid, reinterpret_cast<void**>(&mMapping));
        mToController = new Link(mControllerPoint);
        mToComponent = new Link(mComponentPoint);
        mComponentPoint->connect(mToController);
        mControllerPoint->connect(mToComponent);
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 512, 48000.0};
        EXPECT_EQ(mProcessor->setupProcessing(setup), kResultOk);
        mComponent->activateBus(Vst::kAudio, Vst::kOutput, 0, true);
        mComponent->activateBus(Vst::kEvent, Vst::kInput, 0, true);
        mComponent->setActive(true);
        mProcessor->setProcessing(true);
        mBlock.mEvents.mEvents.reserve(16);
        mBlock.mChanges.mQueues.reserve(8);
        mProcessor->process(mBlock.mData);
    }
    ~Plugin()
    {
        mProcessor->setProcessing(false);
        mComponent->setActive(false);
        mComponentPoint->disconnect(mToController);
        mControllerPoint->disconnect(mToComponent);
        mController->terminate();
        mComponent->terminate();
        if (mMapping != nullptr)
            mMapping->release();
        for (FUnknown* unknown : std::initializer_list<FUnknown*>{mControllerPoint, mComponentPoint, mProcessor,
                                                                  mController, mComponent, mToController, mToComponent,
                                                                  mHandler, mHost, mFactory})
            unknown->release();
    }
    Vst::ParamID IdOf(const std::string& title)
    {
        for (int32 i = 0; i < mController->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info{};
            mController->getParameterInfo(i, info);
            if (Title(info) == title)
                return info.id;
        }
        ADD_FAILURE() << "no parameter " << title;
        return 0;
    }
    // As if the audio component told the controller.
    void TellController(std::uint32_t id, float value)
    {
        Message* message = MakeParamMessage(id, &value, 4);
        mControllerPoint->notify(message);
        message->release();
    }
    bool WaitForRecords(std::size_t count, int ms = 3000)
    {
        for (int waited = 0; waited < ms; waited += 5)
        {
            if (mToComponent->Records().size() >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // A few blocks with the helper's point (when given) in the first; the peak of the last two.
    // The host's queue is made once: rendering allocates nothing on the test's side.
    float Render(int blocks, Vst::ParamID helper = Vst::kNoParamId, double value = 0.0)
    {
        if (helper != Vst::kNoParamId && mBlock.mChanges.mQueues.empty())
        {
            int32 index = 0;
            mBlock.mChanges.addParameterData(helper, index);
            mBlock.mChanges.mQueues[0].mPoints.reserve(4);
        }
        float peak = 0.0f;
        for (int n = 0; n < blocks; ++n)
        {
            for (auto& queue : mBlock.mChanges.mQueues)
            {
                queue.mPoints.clear();
                if (n == 0 && helper != Vst::kNoParamId)
                    queue.mPoints.emplace_back(0, value);
            }
            mProcessor->process(mBlock.mData);
            mBlock.mEvents.mEvents.clear();
            if (n >= blocks - 2)
                peak = std::max(peak, mBlock.Peak());
        }
        return peak;
    }

    // One block in which the host moves a parameter, as a host does with a MIDI controller
    // that the controller's mapping turned into it.
    void Move(Vst::ParamID id, double value)
    {
        mBlock.mChanges.mQueues.clear();
        int32 index = 0;
        mBlock.mChanges.addParameterData(id, index)->addPoint(0, value, index);
        mProcessor->process(mBlock.mData);
        mBlock.mChanges.mQueues.clear();
    }
    template <typename Condition>
    static bool WaitFor(Condition condition, int ms = 3000)
    {
        for (int waited = 0; waited < ms; waited += 5)
        {
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return condition();
    }

    IPluginFactory* mFactory = nullptr;
    Vst::IComponent* mComponent = nullptr;
    Vst::IEditController* mController = nullptr;
    Vst::IAudioProcessor* mProcessor = nullptr;
    Vst::IConnectionPoint* mComponentPoint = nullptr;
    Vst::IConnectionPoint* mControllerPoint = nullptr;
    Vst::IMidiMapping* mMapping = nullptr;
    Link* mToController = nullptr;
    Link* mToComponent = nullptr;
    ComponentHandler* mHandler = nullptr;
    HostApplication* mHost = nullptr;
    Block mBlock{512};
};

std::string Describe(const std::vector<MidiAssignmentMessage>& records)
{
    std::string text;
    for (const auto& r : records)
        text += "{" + std::to_string(r.paramId) + "," + std::to_string(r.controller) + "," +
                std::to_string(r.channel) + "," + std::to_string(r.min) + "," + std::to_string(r.max) + "," +
                std::to_string(r.relative) + "} ";
    return text;
}

MidiAssignmentMessage Record(std::int32_t paramId, std::int32_t controller, std::int32_t channel)
{
    MidiAssignmentMessage m;
    m.paramId = paramId;
    m.controller = controller;
    m.channel = channel;
    return m;
}

TEST(MidiLearnBundle, ALearnedControllerDrivesTheEngineAndASecondParameterTakesItOver)
{
    Plugin plugin;
    ASSERT_NE(plugin.mMapping, nullptr) << "the controller answers MIDI mapping queries";
    const auto volume = static_cast<std::int32_t>(plugin.IdOf("Volume"));
    const auto breath = static_cast<std::int32_t>(plugin.IdOf("Breath"));

    // The host asks which parameter stands for controller 7 on channel 1: a helper.
    Vst::ParamID helper = Vst::kNoParamId;
    ASSERT_EQ(plugin.mMapping->getMidiControllerAssignment(0, 0, 7, helper), kResultOk);
    ASSERT_NE(helper, Vst::kNoParamId);

    // A sounding note.
    plugin.mBlock.mEvents.Note(true, 0, 60, 0.9f);
    ASSERT_GT(plugin.Render(20), kLoud);
    // Not learned yet: the controller at 0 changes nothing.
    EXPECT_GT(plugin.Render(20, helper, 0.0), kLoud);

    // Learn mode with "Volume" chosen; the controller moves: one record, one mapping restart.
    plugin.TellController(kMidiAssign, 1.0f);
    plugin.TellController(kSelectedForLearning, static_cast<float>(volume));
    ASSERT_EQ(plugin.mController->setParamNormalized(helper, 0.5), kResultOk);
    ASSERT_TRUE(plugin.WaitForRecords(1));
    EXPECT_EQ(Describe(plugin.mToComponent->Records()), Describe({Record(volume, 7, 0)}));
    EXPECT_EQ(plugin.mHandler->MappingRestarts(), 1);

    // The audio component applies the controller to the engine: at 0 the note falls silent,
    // at 0.5 it sounds again; counted, nothing is allocated on the way.
    EXPECT_LT(plugin.Render(20, helper, 0.0), 1e-5f);
    EXPECT_GT(plugin.Render(20, helper, 0.5), kLoud);
    const long before = AllocationCounter::Total();
    {
        AllocationCounter::Scope counting;
        for (int n = 0; n < 20; ++n)
            plugin.Render(2, helper, (n % 10) / 10.0 + 0.05);
    }
    EXPECT_EQ(AllocationCounter::Total() - before, 0);
    EXPECT_GT(plugin.Render(20, helper, 0.5), kLoud);

    // "Breath" learns the same controller and takes it over: two records (Volume leaves it,
    // Breath gets it), and the controller no longer silences the note.
    plugin.TellController(kSelectedForLearning, static_cast<float>(breath));
    ASSERT_EQ(plugin.mController->setParamNormalized(helper, 0.25), kResultOk);
    ASSERT_TRUE(plugin.WaitForRecords(3));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Describe(plugin.mToComponent->Records()),
              Describe({Record(volume, 7, 0), Record(volume, -1, -1), Record(breath, 7, 0)}));
    EXPECT_EQ(plugin.mHandler->MappingRestarts(), 3);
    EXPECT_GT(plugin.Render(20, helper, 0.0), kLoud);

    // Learn mode off: moving the controller changes no assignment.
    plugin.TellController(kMidiAssign, 0.0f);
    plugin.TellController(kSelectedForLearning, static_cast<float>(volume));
    ASSERT_EQ(plugin.mController->setParamNormalized(helper, 0.75), kResultOk);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(plugin.mToComponent->Records().size(), 3u);
}

// A host like Ardour: it turns MIDI controllers into parameter changes of the audio component
// through the controller's mapping and never hands the helpers to the controller. Learning,
// the learned parameter's knob and the host's copy of it, and the reserved controller
// parameters all follow what the audio component reports.
TEST(MidiLearnBundle, AHostThatGivesControllersToTheAudioComponentOnlyLearnsAndShowsThem)
{
    Plugin plugin;
    ASSERT_NE(plugin.mMapping, nullptr);
    const Vst::ParamID cutoff = plugin.IdOf("Upper Filter Cutoff");
    Vst::ParamID helper = Vst::kNoParamId;
    ASSERT_EQ(plugin.mMapping->getMidiControllerAssignment(0, 0, 20, helper), kResultOk);

    // Learn, the cutoff selected, controller 20 moved: the cutoff leaves controller 74 (the
    // shipped configuration's) and learns controller 20.
    plugin.TellController(kMidiAssign, 1.0f);
    plugin.TellController(kSelectedForLearning, static_cast<float>(cutoff));
    plugin.Move(helper, 10.0 / 127.0);
    ASSERT_TRUE(plugin.WaitForRecords(2)) << "controller 20 is not learned";
    const auto learned = static_cast<std::int32_t>(cutoff);
    EXPECT_EQ(Describe(plugin.mToComponent->Records()),
              Describe({Record(learned, -1, -1), Record(learned, 20, 0)}));
    EXPECT_GE(plugin.mHandler->MappingRestarts(), 1);
    plugin.TellController(kMidiAssign, 0.0f);

    // The learned controller moves the cutoff: the controller's value and the host's follow.
    plugin.Move(helper, 100.0 / 127.0);
    const auto told = [&] { return std::fabs(plugin.mHandler->EditedValue(cutoff) - 100.0 / 127.0) < 1e-4; };
    EXPECT_TRUE(Plugin::WaitFor(told))
        << "the host was told " << plugin.mHandler->EditedValue(cutoff);
    EXPECT_NEAR(plugin.mController->getParamNormalized(cutoff), 100.0 / 127.0, 1e-4);
    EXPECT_EQ(plugin.mToComponent->Records().size(), 2u) << "moving a learned controller learns nothing";

    // Pitch bend and the mod wheel land on reserved parameters: their controls show the value.
    const struct
    {
        const char* name;
        Vst::CtrlNumber controller;
        double value;
    } reserved[] = {{"Pitch Bend", Vst::kPitchBend, 1.0}, {"Pitch Bend", Vst::kPitchBend, 0.25}, {"Mod Wheel", 1, 1.0}};
    for (const auto& row : reserved)
    {
        Vst::ParamID id = Vst::kNoParamId;
        ASSERT_EQ(plugin.mMapping->getMidiControllerAssignment(0, 0, row.controller, id), kResultOk) << row.name;
        EXPECT_EQ(id, plugin.IdOf(row.name));
        plugin.Move(id, row.value);
        const auto shown = [&] { return std::fabs(plugin.mController->getParamNormalized(id) - row.value) < 1e-4; };
        EXPECT_TRUE(Plugin::WaitFor(shown))
            << row.name << " shows " << plugin.mController->getParamNormalized(id) << " for " << row.value;
    }
}

// The fundamental of a held sound: the first lag whose autocorrelation comes back near that of
// lag 0 after falling below half of it.
double Fundamental(const std::vector<float>& samples, double rate)
{
    const auto correlation = [&](std::size_t lag) {
        double sum = 0.0;
        for (std::size_t i = 0; i + lag < samples.size(); ++i)
            sum += static_cast<double>(samples[i]) * samples[i + lag];
        return sum / static_cast<double>(samples.size() - lag);
    };
    const double zero = correlation(0);
    bool fell = false;
    for (std::size_t lag = 1; lag < samples.size() / 2; ++lag)
    {
        const double r = correlation(lag);
        fell = fell || r < 0.5 * zero;
        if (fell && r > 0.8 * zero)
        {
            // The peak itself, refined between its neighbours.
            while (correlation(lag + 1) > correlation(lag))
                ++lag;
            const double a = correlation(lag - 1), b = correlation(lag), c = correlation(lag + 1);
            const double shift = 0.5 * (a - c) / (a - 2.0 * b + c);
            return rate / (static_cast<double>(lag) + shift);
        }
    }
    return 0.0;
}

// Full pitch bend moves a held C4 by the oscillators' bend range, in semitones.
TEST(MidiLearnBundle, FullPitchBendMovesTheNoteByTheBendRange)
{
    const struct
    {
        double range;     // "Osc Bend Range", normalized (-1: its default)
        double bend;      // "Pitch Bend", normalized
        double semitones; // expected
    } rows[] = {{-1.0, 1.0, 24.0}, {1.0, 1.0, 24.0}, {0.5, 1.0, 12.0}, {1.0, 0.0, -24.0}, {2.0 / 24.0, 1.0, 2.0}};
    for (const auto& row : rows)
    {
        Plugin plugin;
        if (row.range >= 0.0) // else the default range, 24
            plugin.Move(plugin.IdOf("Osc Bend Range"), row.range);
        plugin.mBlock.mEvents.Note(true, 0, 60, 0.9f);
        const auto capture = [&](int blocks) {
            std::vector<float> samples;
            plugin.Render(40);
            for (int n = 0; n < blocks; ++n)
            {
                plugin.Render(1);
                samples.insert(samples.end(), plugin.mBlock.mLeft.begin(), plugin.mBlock.mLeft.end());
            }
            return samples;
        };
        const double plain = Fundamental(capture(16), 48000.0);
        plugin.Move(plugin.IdOf("Pitch Bend"), row.bend);
        const double bent = Fundamental(capture(16), 48000.0);
        ASSERT_GT(plain, 0.0);
        ASSERT_GT(bent, 0.0);
        RecordProperty("bend_" + std::to_string(row.semitones), std::to_string(plain) + " -> " + std::to_string(bent));
        EXPECT_NEAR(12.0 * std::log2(bent / plain), row.semitones, 0.25)
            << "range " << row.range << ", bend " << row.bend << ": " << plain << " Hz -> " << bent << " Hz";
    }
}

// The id of an internal parameter: its place among the internal parameters of the bundle's
// contents description, with the top bit set.
std::uint32_t InternalId(const std::string& name)
{
    std::ifstream file(std::filesystem::path(kBundle) / "Contents/Resources/halcyonx_vst3.xml");
    std::stringstream text;
    text << file.rdbuf();
    const std::string xml = text.str();
    std::size_t at = xml.find("<internal>");
    for (std::uint32_t index = 0; at != std::string::npos; ++index)
    {
        at = xml.find("<param name=\"", at + 1);
        if (at == std::string::npos)
            break;
        const std::size_t start = at + 13;
        if (xml.compare(start, name.size() + 1, name + "\"") == 0)
            return 0x80000000u | index;
    }
    ADD_FAILURE() << "no internal parameter " << name;
    return 0;
}

// A key of the on-screen keyboard clicked so quickly that its press and release reach the audio
// component before one block: the note still sounds, and its release still ends it.
TEST(MidiLearnBundle, AKeyReleasedBeforeABlockPlayedItsPressStillSounds)
{
    Plugin plugin;
    const std::uint32_t key = InternalId("KeyboardNote61");
    const auto tell = [&](float value) {
        Message* message = MakeParamMessage(key, &value, 4);
        EXPECT_EQ(plugin.mComponentPoint->notify(message), kResultOk);
        message->release();
    };
    plugin.Render(10);
    tell(0.8f);
    tell(0.0f);
    float peak = 0.0f;
    for (int n = 0; n < 40; ++n)
        peak = std::max(peak, plugin.Render(1));
    RecordProperty("quick_key_peak", std::to_string(peak));
    EXPECT_GT(peak, kLoud) << "the clicked key is not heard";
    // The held release reaches the engine: the voice ends within its release.
    float last = peak;
    for (int n = 0; n < 600 && last > peak / 100.0f; ++n)
    {
        last = plugin.Render(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_LT(last, peak / 100.0f) << "the released key sounds on";
}

TEST(MidiLearnBundle, JuceHostMapsAControllerOfItsMidiBufferToTheLearnedParameter)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    juce::String error;
    int classes = 0;
    auto instance = LoadBundle(48000.0, 512, &error, &classes);
    ASSERT_EQ(classes, 1);
    ASSERT_NE(instance, nullptr) << error;
    instance->prepareToPlay(48000.0, 512);
    Vst::IComponent* const component = ComponentOf(*instance);
    ASSERT_NE(component, nullptr);

    int volume = -1;
    std::map<int, juce::AudioProcessorParameter*> byId;
    for (auto* parameter : instance->getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter))
        {
            byId[hosted->getParameterID().getIntValue()] = parameter;
            if (parameter->getName(64) == "Volume")
                volume = hosted->getParameterID().getIntValue();
        }
    ASSERT_GE(volume, 0);

    juce::AudioBuffer<float> buffer(2, 512);
    const auto render = [&](int blocks, juce::MidiBuffer first) {
        float peak = 0.0f;
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            juce::MidiBuffer midi = b == 0 ? first : juce::MidiBuffer();
            instance->processBlock(buffer, midi);
            if (b >= blocks - 2)
                peak = std::max(peak, buffer.getMagnitude(0, 0, 512));
        }
        return peak;
    };
    const auto controller7 = [](int value) {
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 7, value), 0);
        return midi;
    };
    render(1, {});
    juce::MidiBuffer note;
    note.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(110)), 0);
    ASSERT_GT(render(20, note), kLoud);

    // JUCE asked the controller's mapping: controller 7 of channel 1 lands on a helper
    // parameter, which takes the controller's value. Nothing is learned: the note sounds on.
    EXPECT_GT(render(20, controller7(0)), kLoud);
    render(1, controller7(100));
    juce::AudioProcessorParameter* helper = nullptr;
    for (const auto& [id, parameter] : byId)
        if (std::abs(parameter->getValue() - 100.0f / 127.0f) < 1e-4f && parameter->getName(64).contains("MIDI CC"))
            helper = parameter;
    ASSERT_NE(helper, nullptr) << "no helper parameter took controller 7's value";

    // The audio component gets the learn record of "Volume" on controller 7, channel 1: the
    // controller in the MIDI buffer now drives the engine.
    Vst::IConnectionPoint* point = nullptr;
    component->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&point));
    ASSERT_NE(point, nullptr);
    const auto bytes = Record(volume, 7, 0).Encode();
    Message* message = MakeParamMessage(kAssignmentRecord, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    EXPECT_EQ(point->notify(message), kResultOk);
    message->release();
    point->release();
    EXPECT_LT(render(20, controller7(0)), 1e-5f);
    EXPECT_GT(render(20, controller7(64)), kLoud);
    instance->releaseResources();
}

} // namespace
