// The built bundle under the block sizes, rates, automation, state, life-cycle and threading
// cases that hosts produce. See batteryhost.h for the checks every block gets.
#include "tests/battery/batteryhost.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

namespace {

using namespace Battery;

class PluginBattery : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sJuce = new juce::ScopedJuceInitialiser_GUI(); }
    static void TearDownTestSuite()
    {
        delete sJuce;
        sJuce = nullptr;
    }
    static juce::ScopedJuceInitialiser_GUI* sJuce;
};
juce::ScopedJuceInitialiser_GUI* PluginBattery::sJuce = nullptr;

constexpr float kSounds = 0.01f;
constexpr float kSilent = 1e-4f;
constexpr double kTailSeconds = 1.0;   // after a note-off of the default sound

// A chord held for `held` frames from frame `at`.
std::vector<Note> Chord(std::int64_t at, std::int64_t held, std::initializer_list<std::int16_t> pitches)
{
    std::vector<Note> notes;
    for (std::int16_t p : pitches)
        notes.push_back({at, true, p});
    for (std::int16_t p : pitches)
        notes.push_back({at + held, false, p});
    return notes;
}

// Frames after the last note-off until a 4096-frame window stays below `silent` (-1: never
// within `limit` frames).
std::int64_t FramesToSilence(Instance& instance, std::int64_t limit, Findings& findings, float silent = kSilent)
{
    std::vector<float> out;
    for (std::int64_t done = 0; done < limit; done += 4096)
    {
        out.clear();
        instance.Block(4096, 0, {}, {}, &out, findings);
        if (Peak(out, 0, 4096) < silent)
            return done;
    }
    return -1;
}

std::vector<int> BlockSizes()
{
    std::vector<int> sizes;
    for (int n = 1; n <= 64; ++n)
        sizes.push_back(n);
    for (int n : {65, 96, 100, 127, 128, 129, 255, 256, 333, 441, 480, 511, 512, 777, 1000, 1023, 1024, 1536, 2047,
                  2048, 3001, 4095, 4096})
        sizes.push_back(n);
    return sizes;
}

// The hooks see inside the plug-in module: a state save (not an audio call) allocates and
// locks there, and the clock stands still inside a scope.
TEST_F(PluginBattery, HooksSeeThePluginModule)
{
    Instance instance;
    ASSERT_TRUE(instance.Valid());
    const long allocations = AllocationCounter::Total();
    const long locks = AudioThreadHooks::Locks();
    std::chrono::steady_clock::time_point first, second;
    {
        AudioThreadHooks::Scope hooks;
        AllocationCounter::Scope counting;
        first = std::chrono::steady_clock::now();
        EXPECT_FALSE(instance.GetState().empty());
        second = std::chrono::steady_clock::now();
    }
    EXPECT_GT(AllocationCounter::Total() - allocations, 0);
    EXPECT_GT(AudioThreadHooks::Locks() - locks, 0);
    EXPECT_EQ(first, second);
    EXPECT_GT(std::chrono::steady_clock::now(), first) << "the clock runs again outside";
}

TEST_F(PluginBattery, BusArrangementsStereoOutOnly)
{
    Instance instance;
    ASSERT_TRUE(instance.Valid());
    auto* processor = instance.Processor();
    Vst::SpeakerArrangement out = 0;
    ASSERT_EQ(processor->getBusArrangement(Vst::kOutput, 0, out), kResultOk);
    EXPECT_EQ(out, Vst::SpeakerArr::kStereo);
    EXPECT_EQ(instance.Component()->getBusCount(Vst::kAudio, Vst::kOutput), 1);

    struct Case
    {
        const char* what;
        std::vector<Vst::SpeakerArrangement> ins, outs;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"stereo out", {}, {Vst::SpeakerArr::kStereo}, true},
        {"mono out", {}, {Vst::SpeakerArr::kMono}, false},
        {"5.1 out", {}, {Vst::SpeakerArr::k51}, false},
        {"empty out", {}, {Vst::SpeakerArr::kEmpty}, false},
        {"mono in, stereo out", {Vst::SpeakerArr::kMono}, {Vst::SpeakerArr::kStereo}, false},
        {"quad in, stereo out", {Vst::SpeakerArr::k40Cine}, {Vst::SpeakerArr::kStereo}, false},
    };
    instance.Deactivate();
    for (const Case& c : cases)
    {
        auto ins = c.ins;
        auto outs = c.outs;
        const tresult result = processor->setBusArrangements(ins.empty() ? nullptr : ins.data(),
                                                             static_cast<int32>(ins.size()), outs.data(),
                                                             static_cast<int32>(outs.size()));
        EXPECT_EQ(result == kResultOk, c.accepted) << c.what;
        // Whatever was asked, the bus the host reads back is stereo.
        ASSERT_EQ(processor->getBusArrangement(Vst::kOutput, 0, out), kResultOk);
        EXPECT_EQ(out, Vst::SpeakerArr::kStereo) << c.what;
    }
    instance.Activate();

    // JUCE's view of the same.
    auto layout = instance.Plugin().getBusesLayout();
    EXPECT_EQ(layout.getMainOutputChannelSet(), juce::AudioChannelSet::stereo());
    auto mono = layout;
    mono.getChannelSet(false, 0) = juce::AudioChannelSet::mono();
    EXPECT_FALSE(instance.Plugin().checkBusesLayoutSupported(mono));

    // A stereo layout plays.
    Findings f;
    const auto out1 = Render(instance, 24000, Fixed(256), Chord(0, 12000, {60}), {}, f);
    ExpectClean(f, "after the layouts");
    EXPECT_GT(Peak(out1, 0, 24000), kSounds);
}

// A note-on sounds whatever its offset in the first block after activation.
TEST_F(PluginBattery, NoteInTheFirstBlockAfterActivationSoundsAtEveryOffset)
{
    Instance instance;
    ASSERT_TRUE(instance.Valid());
    for (int offset : {0, 1, 31, 32, 33, 48, 63, 64, 80, 95, 96, 97, 300, 511})
    {
        instance.Setup(48000.0, 512);
        Findings f;
        std::vector<Note> notes = Chord(offset, 6000, {60});
        const auto out = Render(instance, 8192, Fixed(512), notes, {}, f);
        ExpectClean(f, "offset " + std::to_string(offset));
        // Still sounding long after the onset (an early note once started and was cut).
        EXPECT_GT(Peak(out, 4000, 6000), kSounds) << "offset " << offset;
        EXPECT_LT(Peak(out, 0, static_cast<std::size_t>(offset)), kSilent) << "offset " << offset;
        // The next onset is measured over this note's tail: let it fall well below silence.
        ASSERT_GE(FramesToSilence(instance, 48000 * 10, f, kSilent / 10.0f), 0) << "offset " << offset;
    }
}

// Every block size at every rate: the output is the same, bit for bit, as that of a second
// instance with the same history playing the same notes in blocks of 4,096 (the engine runs in
// its own block size behind the host's), and the notes end.
TEST_F(PluginBattery, EveryBlockSizeAtEveryRate)
{
    for (double rate : {44100.0, 48000.0, 88200.0, 96000.0, 192000.0})
    {
        Instance instance(rate), reference(rate);
        ASSERT_TRUE(instance.Valid() && reference.Valid());
        const auto frames = static_cast<std::int64_t>(rate * 0.25);
        const auto tail = static_cast<std::int64_t>(rate * kTailSeconds);
        const std::vector<Note> notes = Chord(frames / 10 + 7, frames / 2, {48, 55, 64});
        // A start sound with a short tail: the instance starts on the init preset, whose
        // amplifier release is long; both take the default release in their first block.
        std::vector<Point> shortTail;
        for (auto* parameter : instance.Plugin().getParameters())
            if (parameter->getName(64).endsWith("Env 2 Release"))
                if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter))
                    shortTail.push_back({0, static_cast<Vst::ParamID>(hosted->getParameterID().getLargeIntValue()),
                                         parameter->getDefaultValue()});
        ASSERT_FALSE(shortTail.empty());
        for (int size : BlockSizes())
        {
            const std::string what = std::to_string(rate) + " Hz, block " + std::to_string(size);
            instance.Setup(rate, size);
            reference.Setup(rate, kMaxBlock);
            Findings f;
            const auto out = Render(instance, frames + tail, Fixed(size), notes, shortTail, f);
            ExpectClean(f, what);
            Findings g;
            const auto expected = Render(reference, frames + tail, Fixed(kMaxBlock), notes, shortTail, g);
            EXPECT_GT(Peak(out, 0, static_cast<std::size_t>(frames)), kSounds) << what;
            EXPECT_LT(Peak(out, static_cast<std::size_t>(frames + tail - 4096), static_cast<std::size_t>(frames + tail)),
                      kSilent)
                << what << ": the notes did not end";
            ASSERT_EQ(FirstDifference(expected, out), std::string::npos) << what;
        }
    }
}

// Sizes that change from block to block, zero-length blocks and blocks without events among
// them: the same output as fixed blocks of a second instance.
TEST_F(PluginBattery, VaryingAndZeroLengthBlocks)
{
    Instance instance, reference;
    ASSERT_TRUE(instance.Valid() && reference.Valid());
    const std::int64_t frames = 48000;
    std::vector<Note> notes = Chord(1000, 20000, {57, 60, 64});
    const auto more = Chord(25000, 10000, {45, 69});
    notes.insert(notes.end(), more.begin(), more.end());
    for (unsigned seed : {1u, 2u, 3u})
    {
        instance.Setup(48000.0, kMaxBlock);
        reference.Setup(48000.0, kMaxBlock);
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> size(0, kMaxBlock);
        std::uniform_int_distribution<int> kind(0, 9);
        Findings f;
        const auto out = Render(instance, frames,
                                [&] {
                                    const int k = kind(random);
                                    return k == 0 ? 0 : k < 4 ? 1 + size(random) % 64 : size(random);
                                },
                                notes, {}, f);
        ExpectClean(f, "seed " + std::to_string(seed));
        Findings g;
        const auto expected = Render(reference, frames, Fixed(kMaxBlock), notes, {}, g);
        EXPECT_GT(Peak(out, 0, frames), kSounds);
        EXPECT_EQ(FirstDifference(expected, out), std::string::npos) << "seed " << seed;
    }
}

// The host parameters with their ids.
std::vector<Vst::ParamID> HostParameters(Instance& instance)
{
    std::vector<Vst::ParamID> ids;
    for (auto* parameter : instance.Plugin().getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter))
            ids.push_back(static_cast<Vst::ParamID>(hosted->getParameterID().getLargeIntValue()));
    return ids;
}

// 1,000 rounds of random automation at random sample offsets while notes play. Two instances
// given the same rounds render the same output.
TEST_F(PluginBattery, RandomAutomationWhileNotesPlay)
{
    Instance a, b;
    ASSERT_TRUE(a.Valid() && b.Valid());
    const std::vector<Vst::ParamID> ids = HostParameters(a);
    ASSERT_GT(ids.size(), 10u);
    std::mt19937 random(29);
    std::uniform_int_distribution<std::size_t> pick(0, ids.size() - 1);
    std::uniform_real_distribution<double> value(0.0, 1.0);
    std::uniform_int_distribution<int> size(1, 1024);
    std::uniform_int_distribution<int> pitch(36, 84);

    std::vector<Note> notes;
    std::vector<Point> points;
    std::vector<int> sizes;
    std::int64_t at = 0;
    std::vector<std::int16_t> held;
    for (int round = 0; round < 1000; ++round)
    {
        const int n = size(random);
        sizes.push_back(n);
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int c = 0; c < changes; ++c)
        {
            // Points of one parameter in one block come in offset order.
            const std::int64_t offset = at + static_cast<std::int64_t>(random() % static_cast<unsigned>(n));
            points.push_back({offset, ids[pick(random)], value(random)});
        }
        if (round % 10 == 0)
        {
            for (std::int16_t p : held)
                notes.push_back({at, false, p});
            held.clear();
            for (int k = 0; k < 3; ++k)
                held.push_back(static_cast<std::int16_t>(pitch(random)));
            for (std::int16_t p : held)
                notes.push_back({at + static_cast<std::int64_t>(random() % static_cast<unsigned>(n)), true, p});
        }
        at += n;
    }
    for (std::int16_t p : held)
        notes.push_back({at - 1, false, p});
    // Within one block the points of a parameter must rise in offset.
    std::stable_sort(points.begin(), points.end(), [](const Point& x, const Point& y) { return x.mAt < y.mAt; });
    std::stable_sort(notes.begin(), notes.end(), [](const Note& x, const Note& y) { return x.mAt < y.mAt; });

    std::vector<float> outs[2];
    Instance* instances[2] = {&a, &b};
    for (int i = 0; i < 2; ++i)
    {
        std::size_t next = 0;
        Findings f;
        outs[i] = Render(*instances[i], at, [&] { return sizes[next++]; }, notes, points, f);
        ExpectClean(f, "automation, instance " + std::to_string(i));
    }
    EXPECT_GT(Peak(outs[0], 0, static_cast<std::size_t>(at)), kSounds);
    EXPECT_EQ(FirstDifference(outs[0], outs[1]), std::string::npos);

    // Every parameter back at its default: the released notes end.
    std::map<Vst::ParamID, double> defaults;
    for (auto* parameter : a.Plugin().getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter))
            defaults[static_cast<Vst::ParamID>(hosted->getParameterID().getLargeIntValue())] =
                parameter->getDefaultValue();
    std::vector<Point> reset;
    for (const Point& p : points)
        if (defaults.count(p.mId) != 0)
            reset.push_back({0, p.mId, defaults[p.mId]});
    std::sort(reset.begin(), reset.end(), [](const Point& x, const Point& y) { return x.mId < y.mId; });
    reset.erase(std::unique(reset.begin(), reset.end(), [](const Point& x, const Point& y) { return x.mId == y.mId; }),
                reset.end());
    Findings g;
    Render(a, 4096, Fixed(4096), {}, reset, g);
    EXPECT_GE(FramesToSilence(a, 48000 * 20, g), 0) << "notes still sound after the automation";
    ExpectClean(g, "after the automation");
}

// 100 state round trips while the audio thread plays, then the state moved into a second
// instance: the same bytes back, and the same sound for the same notes.
TEST_F(PluginBattery, StateRoundTripsDuringPlaybackAndBetweenInstances)
{
    Instance a;
    ASSERT_TRUE(a.Valid());
    // A state away from the defaults: seeded values for a spread of parameters.
    {
        const std::vector<Vst::ParamID> ids = HostParameters(a);
        std::mt19937 random(318);
        std::map<Vst::ParamID, double> values;
        for (int k = 0; k < 60; ++k)
            values[ids[random() % ids.size()]] = static_cast<double>(random() % 1001) / 1000.0;
        std::vector<Point> points;
        for (const auto& [id, value] : values)
            points.push_back({0, id, value});
        Findings setUp;
        Render(a, 4096, Fixed(512), {}, points, setUp);
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the store takes the values
    }
    const std::string first = a.GetState();
    ASSERT_FALSE(first.empty());
    ASSERT_NE(first, Instance().GetState()) << "the values are not in the state";
    std::atomic<bool> stop{false};
    Findings f;
    std::thread audio([&] {
        std::int64_t at = 0;
        int round = 0;
        while (!stop.load())
        {
            std::vector<Note> notes;
            if (round % 16 == 0)
                notes = {{at, true, 60}, {at + 1, true, 67}};
            else if (round % 16 == 8)
                notes = {{at, false, 60}, {at, false, 67}};
            a.Block(256, at, notes, {}, nullptr, f);
            at += 256;
            ++round;
            std::this_thread::yield();
        }
    });
    for (int round = 0; round < 100; ++round)
    {
        const std::string state = a.GetState();
        ASSERT_EQ(a.SetState(state), kResultOk) << round;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop = true;
    audio.join();
    ExpectClean(f, "state round trips during playback");
    EXPECT_EQ(a.GetState(), first);

    // Into two fresh instances: the same bytes back, both play, and play the same bit for bit;
    // the processing moves to this thread.
    Instance b, c;
    ASSERT_TRUE(b.Valid() && c.Valid());
    for (Instance* i : {&b, &c})
    {
        ASSERT_EQ(i->SetState(first), kResultOk);
        EXPECT_EQ(i->GetState(), first);
    }
    // The restored instances play once their controllers have the state too, or at the latest
    // after the component's time-out (1.5 s).
    std::this_thread::sleep_for(std::chrono::milliseconds(1800));
    Findings g;
    const auto notes = Chord(100, 20000, {52, 59, 64});
    const auto outB = Render(b, 30000, Fixed(512), notes, {}, g);
    const auto outC = Render(c, 30000, Fixed(512), notes, {}, g);
    const auto outA = Render(a, 30000, Fixed(512), notes, {}, g);
    ExpectClean(g, "after the state moved");
    for (const auto* out : {&outA, &outB, &outC})
        EXPECT_GT(Peak(*out, 0, 30000), kSounds);
    EXPECT_EQ(FirstDifference(outB, outC), std::string::npos) << "fresh instances given the same state";
}

// A state stored by the previous release of the record format (fixtures/make_state_v6.py)
// loads, is written back in the current format with its value, and plays.
TEST_F(PluginBattery, StateOfThePreviousRecordVersionLoadsAndPlays)
{
    std::ifstream file(std::string(HALX_BATTERY_FIXTURES) + "/state_v6.txt", std::ios::binary);
    const std::string old((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(old.rfind("22 serialization::archive 10 0 6 ", 0), 0u);
    Instance instance;
    ASSERT_TRUE(instance.Valid());
    ASSERT_EQ(instance.SetState(old), kResultOk);
    const std::string now = instance.GetState();
    EXPECT_EQ(now.rfind("22 serialization::archive 10 0 7 ", 0), 0u) << now.substr(0, 40);
    EXPECT_NE(now.find(" 11 Battery Pad "), std::string::npos);
    EXPECT_NE(now.find(" 6 Volume 0.25 "), std::string::npos);
    std::this_thread::sleep_for(std::chrono::milliseconds(1800));   // the state hand-shake
    Findings f;
    const auto out = Render(instance, 24000, Fixed(256), Chord(0, 12000, {60, 64}), {}, f);
    ExpectClean(f, "after the old state");
    EXPECT_GT(Peak(out, 0, 12000), kSounds);
    EXPECT_GE(FramesToSilence(instance, 48000 * 10, f), 0);
}

// The arpeggiator turned on by a restored state: a note in the first block after the state
// plays; and where the state's values come as the host's parameter changes (what a host
// passes on from its controller), a note in the very block that carries them plays too.
TEST_F(PluginBattery, NoteInTheBlockOfARestoredArpeggiatorStatePlays)
{
    Instance source;
    ASSERT_TRUE(source.Valid());
    Vst::ParamID voiceMode = 0;
    bool found = false;
    for (auto* parameter : source.Plugin().getParameters())
        if (parameter->getName(64) == "Voice Mode")
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter))
            {
                voiceMode = static_cast<Vst::ParamID>(hosted->getParameterID().getLargeIntValue());
                found = true;
            }
    ASSERT_TRUE(found);
    Findings f;
    Render(source, 4096, Fixed(512), {}, {{0, voiceMode, 0.0}}, f);   // "Arpeggiator"
    std::this_thread::sleep_for(std::chrono::milliseconds(200));      // the store takes the value
    const std::string state = source.GetState();
    const std::string defaults = Instance().GetState();
    ASSERT_NE(state, defaults) << "the arpeggiator value is not in the state";

    for (std::int64_t at : {0, 10, 5000})
    {
        Instance target;
        ASSERT_TRUE(target.Valid());
        ASSERT_EQ(target.SetState(state), kResultOk);
        std::this_thread::sleep_for(std::chrono::milliseconds(1800));   // the state hand-shake
        const auto out = Render(target, 48000, Fixed(512), Chord(at, 30000, {60, 64, 67}), {}, f);
        EXPECT_GT(Peak(out, static_cast<std::size_t>(at), 30000), kSounds) << "note at " << at;
        EXPECT_GE(FramesToSilence(target, 48000 * 10, f), 0) << "note at " << at;
    }
    // The same values as a host's controller sends them, as parameter changes of the block that
    // carries the note.
    for (std::int64_t at : {0, 10, 100, 300})
    {
        Instance target;
        ASSERT_TRUE(target.Valid());
        Render(target, 8192, Fixed(512), {}, {}, f);
        const auto out = Render(target, 48000, Fixed(512), Chord(at, 30000, {60, 64, 67}), {{0, voiceMode, 0.0}}, f);
        EXPECT_GT(Peak(out, static_cast<std::size_t>(at), 30000), kSounds) << "note at " << at << " with the change";
        EXPECT_GE(FramesToSilence(target, 48000 * 10, f), 0) << "note at " << at;
    }
    ExpectClean(f, "arpeggiator state");
}

// Life-cycle calls with notes hanging: afterwards the notes still end once released, and a
// fresh note sounds.
TEST_F(PluginBattery, LifeCycleWithHangingNotes)
{
    struct Case
    {
        const char* what;
        std::function<void(Instance&)> call;
    };
    const std::vector<Case> cases = {
        {"deactivate, activate", [](Instance& i) { i.Deactivate(); i.Activate(); }},
        {"processing off, on",
         [](Instance& i) {
             i.Processor()->setProcessing(false);
             i.Processor()->setProcessing(true);
         }},
        {"sample rate to 96 kHz", [](Instance& i) { i.Setup(96000.0, 512); }},
        {"sample rate to 44.1 kHz", [](Instance& i) { i.Setup(44100.0, 333); }},
        {"JUCE reset", [](Instance& i) { i.Plugin().reset(); }},
    };
    for (const Case& c : cases)
    {
        Instance instance;
        ASSERT_TRUE(instance.Valid());
        instance.Setup(48000.0, 512);
        Findings f;
        auto on = Render(instance, 9600, Fixed(512), {{0, true, 60}, {0, true, 64}, {10, true, 67}}, {}, f);
        EXPECT_GT(Peak(on, 4800, 9600), kSounds) << c.what;
        c.call(instance);
        // The notes are released after the call; a new note plays and is released too.
        const std::vector<Note> after = {{0, false, 60}, {0, false, 64}, {0, false, 67}, {2000, true, 72},
                                         {12000, false, 72}};
        const auto out = Render(instance, 14000, Fixed(512), after, {}, f);
        EXPECT_GT(Peak(out, 4000, 12000), kSounds) << c.what;
        EXPECT_GE(FramesToSilence(instance, static_cast<std::int64_t>(instance.Rate()) * 10, f), 0) << c.what;
        ExpectClean(f, c.what);
    }
}

// Two and eight instances in one process, created and destroyed in an order of a fixed seed,
// each processing on its own thread: all render the same notes to the same output.
TEST_F(PluginBattery, ManyInstancesOnTheirOwnThreads)
{
    for (int count : {2, 8})
    {
        std::mt19937 random(static_cast<unsigned>(count));
        struct Live
        {
            std::unique_ptr<Instance> mInstance;
            std::vector<float> mOut;
            Findings mFindings;
            std::thread mThread;
        };
        std::vector<std::unique_ptr<Live>> live;
        std::vector<float> reference;
        const auto notes = Chord(64, 12000, {50, 57, 62, 65});
        int created = 0, finished = 0;
        const auto finish = [&](std::size_t index) {
            Live& l = *live[index];
            l.mThread.join();
            ExpectClean(l.mFindings, std::to_string(count) + " instances");
            if (reference.empty())
                reference = l.mOut;
            EXPECT_EQ(FirstDifference(reference, l.mOut), std::string::npos) << count << " instances";
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(index));
            ++finished;
        };
        while (finished < count)
        {
            const bool create = created < count && (live.empty() || random() % 3 != 0);
            if (create)
            {
                auto l = std::make_unique<Live>();
                l->mInstance = std::make_unique<Instance>(48000.0, 512);
                ASSERT_TRUE(l->mInstance->Valid());
                Live* raw = l.get();
                raw->mThread = std::thread([raw, &notes] {
                    raw->mOut = Render(*raw->mInstance, 24000, Fixed(256), notes, {}, raw->mFindings);
                });
                live.push_back(std::move(l));
                ++created;
            }
            else
                finish(random() % live.size());
        }
        EXPECT_GT(Peak(reference, 0, 24000), kSounds);
    }
}

// No editor yet: hosts that ask for one get none, and the instance keeps playing.
TEST_F(PluginBattery, EditorAbsenceHandled)
{
    Instance instance;
    ASSERT_TRUE(instance.Valid());
    std::unique_ptr<juce::AudioProcessorEditor> editor(instance.Plugin().createEditorIfNeeded());
    if (editor == nullptr)
    {
        EXPECT_EQ(instance.Plugin().getActiveEditor(), nullptr);
    }
    editor.reset();
    Findings f;
    const auto out = Render(instance, 12000, Fixed(480), Chord(0, 6000, {60}), {}, f);
    ExpectClean(f, "after asking for an editor");
    EXPECT_GT(Peak(out, 0, 6000), kSounds);
}

// "Osc 2 Sync" as a host sets it (the upper part's): oscillator 2 alone, its rectangle, a held C4. Synced, it
// keeps its level within 3 dB (setting sync turned on the low-frequency mode: 15 Hz, and the
// rectangle fell from -17 to -120 dBFS).
TEST_F(PluginBattery, OscillatorTwoSyncedKeepsItsLevel)
{
    auto rms = [](bool sync) {
        Instance instance;
        EXPECT_TRUE(instance.Valid());
        std::map<std::string, Vst::ParamID> byName;
        for (auto* parameter : instance.Plugin().getParameters())
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter))
                byName[parameter->getName(100).toStdString()] =
                    static_cast<Vst::ParamID>(hosted->getParameterID().getLargeIntValue());
        for (const char* name : {"Upper Osc Mix", "Upper Osc 2 Wave", "Upper Osc 2 Sync"})
            EXPECT_EQ(byName.count(name), 1u) << name;

        const std::vector<Point> points = {{0, byName["Upper Osc Mix"], 1.0},
                                           {0, byName["Upper Osc 2 Wave"], 2.0 / 3.0},
                                           {0, byName["Upper Osc 2 Sync"], sync ? 1.0 : 0.0}};
        Findings f;
        const auto out = Render(instance, 48000, Fixed(480), Chord(4800, 43200, {60}), points, f);
        ExpectClean(f, sync ? "synced" : "unsynced");
        double energy = 0.0;
        for (std::size_t i = 2 * 24000; i < out.size(); ++i)
            energy += static_cast<double>(out[i]) * out[i];
        return 10.0 * std::log10(energy / static_cast<double>(out.size() - 2 * 24000) + 1e-30);
    };
    const double unsynced = rms(false), synced = rms(true);
    EXPECT_GT(unsynced, -40.0);
    EXPECT_NEAR(synced, unsynced, 3.0);
}

} // namespace
