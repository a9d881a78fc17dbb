// The built bundle as a VST3 host sees it: loaded and run through JUCE's VST3 hosting, and its
// audio component driven directly through the interfaces the host obtained.
#include "src/tests/plugintesthost.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <thread>

namespace {

using namespace PluginTest;
using namespace Steinberg;

class Vst3Bundle : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sJuce = new juce::ScopedJuceInitialiser_GUI(); }
    static void TearDownTestSuite()
    {
        delete sJuce;
        sJuce = nullptr;
    }

    static juce::PluginDescription Describe()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile(types, juce::String(kBundle));
        EXPECT_EQ(types.size(), 1);
        return types.isEmpty() ? juce::PluginDescription() : *types[0];
    }

    static std::unique_ptr<juce::AudioPluginInstance> Create(double rate, int block)
    {
        juce::String error;
        int classes = 0;
        auto instance = LoadBundle(rate, block, &error, &classes);
        EXPECT_EQ(classes, 1);
        EXPECT_NE(instance, nullptr) << error;
        return instance;
    }

    static Vst::IAudioProcessor* Processor(juce::AudioPluginInstance& instance)
    {
        auto* component = ComponentOf(instance);
        Vst::IAudioProcessor* processor = nullptr;
        component->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&processor));
        if (processor != nullptr)
            processor->release(); // the instance keeps its own reference
        return processor;
    }

    static std::string GetState(juce::AudioPluginInstance& instance)
    {
        auto* stream = new ByteStream();
        EXPECT_EQ(ComponentOf(instance)->getState(stream), kResultOk);
        std::string bytes = stream->mBytes;
        stream->release();
        return bytes;
    }

    static tresult SetState(juce::AudioPluginInstance& instance, const std::string& bytes)
    {
        auto* stream = new ByteStream(bytes);
        const tresult result = ComponentOf(instance)->setState(stream);
        stream->release();
        return result;
    }

    // Renders blocks through JUCE's processBlock; returns the left channel.
    static std::vector<float> Render(juce::AudioPluginInstance& instance, int blocks, int blockSize,
                                     juce::MidiBuffer midiAtFirst = {})
    {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer(2, blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            juce::MidiBuffer midi = b == 0 ? midiAtFirst : juce::MidiBuffer();
            instance.processBlock(buffer, midi);
            out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
        }
        return out;
    }

    static float Peak(const std::vector<float>& samples, std::size_t from, std::size_t to)
    {
        float peak = 0.0f;
        for (std::size_t i = from; i < samples.size() && i < to; ++i)
            peak = std::max(peak, std::fabs(samples[i]));
        return peak;
    }

    static juce::ScopedJuceInitialiser_GUI* sJuce;
};

juce::ScopedJuceInitialiser_GUI* Vst3Bundle::sJuce = nullptr;

std::string Text(const char* field, std::size_t width)
{
    return std::string(field, strnlen(field, width));
}

TEST_F(Vst3Bundle, FactoryClassRecordsAndOneFactoryObject)
{
    void* module = dlopen(kModule.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    using GetFactory = IPluginFactory* (*)();
    auto get = reinterpret_cast<GetFactory>(dlsym(module, "GetPluginFactory"));
    ASSERT_NE(get, nullptr);
    IPluginFactory* first = get();
    IPluginFactory* second = get();
    ASSERT_EQ(first, second);
    // One reference more per call: adding and dropping one shows the count.
    const uint32 afterTwo = first->addRef() - 1;
    first->release();
    IPluginFactory* third = get();
    EXPECT_EQ(third->addRef() - 1, afterTwo + 1);
    third->release();

    PFactoryInfo info{};
    ASSERT_EQ(first->getFactoryInfo(&info), kResultOk);
    EXPECT_EQ(Text(info.vendor, sizeof(info.vendor)), "Velmora");
    EXPECT_EQ(info.flags, 16);
    EXPECT_FALSE(Text(info.url, sizeof(info.url)).empty());
    EXPECT_EQ(Text(info.email, sizeof(info.email)).rfind("mailto:", 0), 0u);

    IPluginFactory3* factory3 = nullptr;
    ASSERT_EQ(first->queryInterface(IPluginFactory3::iid, reinterpret_cast<void**>(&factory3)), kResultOk);
    ASSERT_EQ(first->countClasses(), 2);
    struct Expected
    {
        const char* cid;
        const char* category;
        uint32 flags;
        const char* sub;
    };
    const Expected expected[2] = {{"kqzVLMRHALX3Proc", "Audio Module Class", 1, "Instrument|Synth"},
                                  {"kqzVLMRHALX3Ctrl", "Component Controller Class", 0, ""}};
    static_assert(sizeof(PClassInfo2) == 440);
    for (int32 i = 0; i < 2; ++i)
    {
        PClassInfo2 c{};
        ASSERT_EQ(factory3->getClassInfo2(i, &c), kResultOk);
        EXPECT_EQ(std::memcmp(c.cid, expected[i].cid, 16), 0);
        EXPECT_EQ(c.cardinality, 2147483647);
        EXPECT_EQ(Text(c.category, sizeof(c.category)), expected[i].category);
        EXPECT_EQ(Text(c.name, sizeof(c.name)), "Halx V3");
        EXPECT_EQ(c.classFlags, expected[i].flags);
        EXPECT_EQ(Text(c.subCategories, sizeof(c.subCategories)), expected[i].sub);
        EXPECT_EQ(Text(c.vendor, sizeof(c.vendor)), "");
        EXPECT_EQ(Text(c.version, sizeof(c.version)), "3.3.1.1782");
        EXPECT_EQ(Text(c.sdkVersion, sizeof(c.sdkVersion)), "VST 3.5.2");
        PClassInfoW w{};
        ASSERT_EQ(factory3->getClassInfoUnicode(i, &w), kResultOk);
        EXPECT_EQ(juce::String(juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(w.name))),
                  "Halx V3");
        EXPECT_EQ(juce::String(juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(w.version))),
                  "3.3.1.1782");
    }
    PClassInfo2 none{};
    EXPECT_NE(factory3->getClassInfo2(2, &none), kResultOk);
    factory3->release();
    first->release();
    second->release();
    third->release();
    dlclose(module);
}

TEST_F(Vst3Bundle, JuceSeesOneInstrument)
{
    const juce::PluginDescription d = Describe();
    EXPECT_EQ(d.name, "Halx V3");
    EXPECT_EQ(d.manufacturerName, "Velmora");
    EXPECT_TRUE(d.isInstrument);
    EXPECT_EQ(d.version, "3.3.1.1782");
    EXPECT_EQ(d.numInputChannels, 0);
    EXPECT_EQ(d.numOutputChannels, 2);
}

// A note sounds within the reported latency of its offset and ends after its note-off.
TEST_F(Vst3Bundle, NoteOnSoundsAndNoteOffEndsAtEveryRate)
{
    for (double rate : {44100.0, 48000.0, 96000.0})
    {
        SCOPED_TRACE(rate);
        auto instance = Create(rate, 512);
        ASSERT_NE(instance, nullptr);
        instance->prepareToPlay(rate, 512);
        const int latency = instance->getLatencySamples();
        EXPECT_EQ(latency, 32);
        // Settle, then a note at offset 100.
        Render(*instance, 4, 512);
        juce::MidiBuffer on;
        on.addEvent(juce::MidiMessage::noteOn(1, 60, 0.9f), 100);
        const std::vector<float> first = Render(*instance, 40, 512, on);
        EXPECT_EQ(Peak(first, 0, 100), 0.0f);
        std::size_t onset = first.size();
        for (std::size_t i = 0; i < first.size(); ++i)
            if (std::fabs(first[i]) > 1e-6f)
            {
                onset = i;
                break;
            }
        EXPECT_GE(onset, 100u);
        // A note starts within one 32-sample block of 44.1 kHz time at every rate.
        const auto start = static_cast<std::size_t>(std::ceil(32.0 * rate / 44100.0));
        EXPECT_LE(onset, 100u + static_cast<std::size_t>(latency) + start);
        EXPECT_GT(Peak(first, 512 * 20, first.size()), 0.01f);

        juce::MidiBuffer off;
        off.addEvent(juce::MidiMessage::noteOff(1, 60), 0);
        const auto blocksFor = [&](double seconds) { return static_cast<int>(seconds * rate / 512.0) + 1; };
        const std::vector<float> tail = Render(*instance, blocksFor(4.0), 512, off);
        EXPECT_LT(Peak(tail, tail.size() - 4096, tail.size()), 1e-4f);
        instance->releaseResources();
    }
}

// Host changes of "Volume" reach the engine at their sample offsets.
TEST_F(Vst3Bundle, HostParameterChangesApplyAtTheirOffsets)
{
    auto instance = Create(48000.0, 1024);
    ASSERT_NE(instance, nullptr);
    instance->prepareToPlay(48000.0, 1024);
    int volumeId = -1;
    for (auto* parameter : instance->getParameters())
        if (parameter->getName(64) == "Volume")
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter))
                volumeId = hosted->getParameterID().getIntValue();
    ASSERT_GE(volumeId, 0);
    Vst::IAudioProcessor* processor = Processor(*instance);
    ASSERT_NE(processor, nullptr);

    Block block(1024);
    // A first block without events, then the note.
    ASSERT_EQ(processor->process(block.mData), kResultOk);
    block.mEvents.Note(true, 0, 60, 0.9f);
    for (int n = 0; n < 20; ++n)
    {
        ASSERT_EQ(processor->process(block.mData), kResultOk);
        block.mEvents.mEvents.clear();
    }
    ASSERT_GT(block.Peak(), 0.01f);
    const int latency = static_cast<int>(processor->getLatencySamples());
    for (Steinberg::int32 offset : {96, 512, 800})
    {
        SCOPED_TRACE(offset);
        // Volume up at the block start, a few blocks to settle, then down to 0 at the offset.
        Steinberg::int32 index = 0;
        block.mChanges.mQueues.clear();
        block.mChanges.addParameterData(static_cast<Vst::ParamID>(volumeId), index)->addPoint(0, 0.5, index);
        for (int n = 0; n < 4; ++n)
        {
            ASSERT_EQ(processor->process(block.mData), kResultOk);
            block.mChanges.mQueues.clear();
        }
        block.mChanges.addParameterData(static_cast<Vst::ParamID>(volumeId), index)->addPoint(offset, 0.0, index);
        ASSERT_EQ(processor->process(block.mData), kResultOk);
        const auto at = static_cast<std::size_t>(offset);
        EXPECT_GT(block.Peak(at - 32, at), 0.01f);
        EXPECT_LT(block.Peak(at + static_cast<std::size_t>(latency) + 32, 1024), 1e-5f);
        block.mChanges.mQueues.clear();
    }
    instance->releaseResources();
}

TEST_F(Vst3Bundle, StateRoundTripsByteForByteIntoASecondInstance)
{
    auto a = Create(48000.0, 512);
    auto b = Create(48000.0, 512);
    ASSERT_TRUE(a && b);
    const std::string first = GetState(*a);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.rfind("22 serialization::archive 10", 0), 0u);
    EXPECT_EQ(SetState(*a, first), kResultOk);
    EXPECT_EQ(GetState(*a), first);
    EXPECT_EQ(SetState(*b, first), kResultOk);
    EXPECT_EQ(GetState(*b), first);
}

TEST_F(Vst3Bundle, OlderRecordVersionLoads)
{
    std::ifstream file(std::string(HALX_PRESET_FIXTURES) + "/presetdata_v2.txt", std::ios::binary);
    std::string old((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(old.empty());
    // One of the product's own parameters in the old record.
    const std::string from = "6 Cutoff 0.5";
    const std::string to = "6 Volume 0.25";
    ASSERT_NE(old.find(from), std::string::npos);
    old.replace(old.find(from), from.size(), to);
    auto instance = Create(48000.0, 512);
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(SetState(*instance, old), kResultOk);
    const std::string now = GetState(*instance);
    EXPECT_NE(now.find(" 4 Deep "), std::string::npos);
    EXPECT_NE(now.find(" 6 Volume 0.25 "), std::string::npos);
}

// A restored state's values are kept to each parameter's range, as a preset's are: what plays
// and what is saved again.
TEST_F(Vst3Bundle, RestoredValuesOutOfRangeAreClampedToTheParametersRange)
{
    const auto peakAfterNote = [](juce::AudioPluginInstance& instance) {
        Vst::IAudioProcessor* processor = Processor(instance);
        Block block(512);
        block.mEvents.Note(true, 0, 60, 0.9f);
        float peak = 0.0f;
        for (int n = 0; n < 40; ++n)
        {
            EXPECT_EQ(processor->process(block.mData), kResultOk);
            block.mEvents.mEvents.clear();
            peak = std::max(peak, block.Peak());
        }
        return peak;
    };
    const auto withVolume = [](std::string state, const std::string& value) {
        const std::size_t at = state.find(" 6 Volume ");
        EXPECT_NE(at, std::string::npos);
        const std::size_t from = at + 10;
        state.replace(from, state.find(' ', from) - from, value);
        return state;
    };
    struct Case
    {
        const char* restored;
        const char* saved;
        const char* reference; // a value in range that must sound the same
    } cases[] = {{"50", "1", "1"}, {"-3", "0", "0"}, {"1e30", "1", "1"}};
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> edited, reference;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.restored);
        edited.push_back(Create(48000.0, 512));
        reference.push_back(Create(48000.0, 512));
        ASSERT_TRUE(edited.back() && reference.back());
        const std::string state = GetState(*edited.back());
        ASSERT_EQ(SetState(*edited.back(), withVolume(state, c.restored)), kResultOk);
        ASSERT_EQ(SetState(*reference.back(), withVolume(state, c.reference)), kResultOk);
        EXPECT_NE(GetState(*edited.back()).find(std::string(" 6 Volume ") + c.saved + " "), std::string::npos);
        edited.back()->prepareToPlay(48000.0, 512);
        reference.back()->prepareToPlay(48000.0, 512);
    }
    for (std::size_t i = 0; i < edited.size(); ++i)
    {
        SCOPED_TRACE(cases[i].restored);
        const float played = peakAfterNote(*edited[i]);
        const float expected = peakAfterNote(*reference[i]);
        EXPECT_NEAR(played, expected, 0.1f * expected + 1e-6f);
        EXPECT_LT(played, 2.0f);
    }
}

// The saved value of a parameter in a state chunk (NaN when the chunk has none).
float SavedValue(const std::string& state, const std::string& name)
{
    const std::string key = " " + std::to_string(name.size()) + " " + name + " ";
    const std::size_t at = state.find(key);
    if (at == std::string::npos)
        return std::nanf("");
    return std::strtof(state.c_str() + at + key.size(), nullptr);
}

// Values a host automates out of range are kept to the parameter's range, as restored ones are,
// and one that is not a number leaves the value as it was: what plays is what is saved.
TEST_F(Vst3Bundle, HostValuesOutOfRangeAreClampedToTheParametersRange)
{
    auto instance = Create(48000.0, 512);
    ASSERT_NE(instance, nullptr);
    instance->prepareToPlay(48000.0, 512);
    std::map<std::string, Vst::ParamID> ids;
    for (auto* parameter : instance->getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter))
            ids[parameter->getName(64).toStdString()] =
                static_cast<Vst::ParamID>(hosted->getParameterID().getIntValue());
    ASSERT_TRUE(ids.count("Volume") == 1 && ids.count("Arp Rate") == 1);
    Vst::IAudioProcessor* processor = Processor(*instance);
    ASSERT_NE(processor, nullptr);
    Block block(512);
    ASSERT_EQ(processor->process(block.mData), kResultOk);
    const auto send = [&](const std::vector<std::pair<Vst::ParamID, double>>& values) {
        block.mChanges.mQueues.clear();
        for (const auto& [id, value] : values)
        {
            Steinberg::int32 index = 0;
            block.mChanges.addParameterData(id, index)->addPoint(0, value, index);
        }
        EXPECT_EQ(processor->process(block.mData), kResultOk);
        block.mChanges.mQueues.clear();
    };
    // The saved values follow the played ones on the message thread: a value of the arpeggiator's
    // rate sent after the case marks when the case's value is in.
    float mark = 0.1f;
    const auto savedVolumeAfter = [&](double volume) {
        send({{ids["Volume"], volume}});
        mark = mark > 0.8f ? 0.1f : mark + 0.1f;
        send({{ids["Arp Rate"], mark}});
        const auto start = std::chrono::steady_clock::now();
        std::string state = GetState(*instance);
        while (std::fabs(SavedValue(state, "ArpRate") - mark) > 1e-6f &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(3))
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            state = GetState(*instance);
        }
        EXPECT_NEAR(SavedValue(state, "ArpRate"), mark, 1e-6f);
        return SavedValue(state, "Volume");
    };
    // One note after the values have settled, and its release.
    const auto peakOfANote = [&] {
        const auto render = [&](int blocks) {
            float peak = 0.0f;
            for (int n = 0; n < blocks; ++n)
            {
                EXPECT_EQ(processor->process(block.mData), kResultOk);
                block.mEvents.mEvents.clear();
                peak = std::max(peak, block.Peak());
            }
            return peak;
        };
        render(10);
        block.mEvents.Note(true, 0, 60, 0.9f);
        const float peak = render(20);
        block.mEvents.Note(false, 0, 60);
        render(60);
        return peak;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const struct Case
    {
        const char* name;
        double sent;
        float saved; // also the value in range that must sound the same
    } cases[] = {{"above the range", 2.0, 1.0f},      {"below the range", -1.0, 0.0f},
                 {"infinite", inf, 1.0f},             {"minus infinite", -inf, 0.0f},
                 {"too large for a float", 1e300, 1.0f}, {"not a number", std::nan(""), 0.25f}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        ASSERT_NEAR(savedVolumeAfter(0.25), 0.25f, 1e-6f);
        EXPECT_EQ(savedVolumeAfter(k.sent), k.saved);
        const float played = peakOfANote();
        send({{ids["Volume"], k.saved}});
        const float expected = peakOfANote();
        // Within 3 dB (notes differ a little from one to the next); 12 dB louder before.
        EXPECT_LT(played, 1.41f * expected + 1e-4f);
        EXPECT_GT(played, expected / 1.41f - 1e-4f);
    }
    // Every host parameter at once: nothing saved is infinite or not a number.
    for (const double value : {inf, -inf, std::nan(""), 1e300})
    {
        std::vector<std::pair<Vst::ParamID, double>> all;
        for (const auto& [name, id] : ids)
            all.emplace_back(id, value);
        send(all);
        peakOfANote();
    }
    savedVolumeAfter(0.5);
    const std::string state = GetState(*instance);
    for (const char* token : {" inf ", " -inf ", " nan ", " -nan "})
        EXPECT_EQ(state.find(token), std::string::npos) << token;
    instance->releaseResources();
}

// A host that writes an effect's type and its values in one block, values first (by index):
// the values are applied after the type, which resets the line, and are kept, as when the
// host sends the type first.
TEST_F(Vst3Bundle, AnEffectsTypeAndItsValuesInOneBlockKeepTheValues)
{
    // The line's output after choosing Distortion with the output at 0: in one block, or the
    // type a block before the output.
    const auto outputAfter = [](juce::AudioPluginInstance& instance, bool oneBlock) {
        const auto idOf = [&](const juce::String& name) {
            for (auto* parameter : instance.getParameters())
                if (parameter->getName(64) == name)
                    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter))
                        return hosted->getParameterID().getIntValue();
            return -1;
        };
        const int type = idOf("Upper Effect 1 Type");
        const int output = idOf("Upper Effect 1 Output");
        EXPECT_TRUE(type >= 0 && output >= 0);
        EXPECT_LT(output, type) << "the host sends the output's change first";
        Vst::IAudioProcessor* processor = Processor(instance);
        Block block(512);
        const auto run = [&](int blocks) {
            float peak = 0.0f;
            for (int n = 0; n < blocks; ++n)
            {
                EXPECT_EQ(processor->process(block.mData), kResultOk);
                block.mEvents.mEvents.clear();
                block.mChanges.mQueues.clear();
                peak = std::max(peak, block.Peak());
            }
            return peak;
        };
        block.mEvents.Note(true, 0, 60, 0.9f);
        EXPECT_GT(run(20), 0.01f);
        Steinberg::int32 index = 0;
        const auto set = [&](int id, double value) {
            block.mChanges.addParameterData(static_cast<Vst::ParamID>(id), index)->addPoint(0, value, index);
        };
        if (oneBlock)
        {
            set(output, 0.0);
            set(type, 2.0 / 5.0);
        }
        else
        {
            set(type, 2.0 / 5.0);
            run(1);
            set(output, 0.0);
        }
        // Past the line's smoothing.
        run(20);
        return run(20);
    };
    auto oneBlock = Create(48000.0, 512);
    auto twoBlocks = Create(48000.0, 512);
    ASSERT_TRUE(oneBlock && twoBlocks);
    oneBlock->prepareToPlay(48000.0, 512);
    twoBlocks->prepareToPlay(48000.0, 512);
    const float kept = outputAfter(*twoBlocks, false);
    const float together = outputAfter(*oneBlock, true);
    EXPECT_NEAR(together, kept, 0.2f * kept + 1e-5f) << "the type's default output would sound";
}

// A damaged, truncated or empty chunk is refused, the previous state stays and the instance
// plays.
TEST_F(Vst3Bundle, DamagedChunkIsRefusedAndTheInstanceKeepsPlaying)
{
    auto instance = Create(48000.0, 512);
    ASSERT_NE(instance, nullptr);
    instance->prepareToPlay(48000.0, 512);
    const std::string good = GetState(*instance);
    std::string damaged = good;
    damaged.replace(damaged.find("archive 10 ") + 11, 3, "x?!");
    const std::string truncated = good.substr(0, good.size() / 2);
    // A readable record followed by more than the bound of the state chunk.
    const std::string oversized = good + std::string(17u * 1024u * 1024u, ' ');
    const std::string empty;
    for (const std::string* chunk : std::vector<const std::string*>{&damaged, &truncated, &oversized, &empty})
    {
        EXPECT_EQ(SetState(*instance, *chunk), kResultFalse);
        EXPECT_EQ(GetState(*instance), good);
    }
    juce::MidiBuffer on;
    on.addEvent(juce::MidiMessage::noteOn(1, 64, 0.9f), 0);
    const std::vector<float> out = Render(*instance, 20, 512, on);
    EXPECT_GT(Peak(out, 0, out.size()), 0.01f);
}

// A restored project plays from the first blocks rendered after it, however fast the host
// renders: nobody waits for the message thread's hand-shake between the two halves.
TEST_F(Vst3Bundle, RestoredStatePlaysFromTheFirstBlocks)
{
    auto source = Create(48000.0, 512);
    auto target = Create(48000.0, 512);
    ASSERT_TRUE(source && target);
    juce::MemoryBlock state;
    source->getStateInformation(state);
    target->setNonRealtime(true);
    target->prepareToPlay(48000.0, 512);
    Render(*target, 8, 512);
    target->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.9f), 0);
    const std::vector<float> out = Render(*target, 4, 512, midi);
    EXPECT_GT(Peak(out, 0, out.size()), 0.01f);
}

// A value set in one instance comes back in a second one from the saved project: the edit
// controller's chunk restores it, the handshake with the audio component ends before the
// component's own wait would, and the restored instance plays.
TEST_F(Vst3Bundle, ARestoredProjectKeepsTheControllersValuesAndPlays)
{
    auto source = Create(48000.0, 512);
    auto target = Create(48000.0, 512);
    ASSERT_TRUE(source && target);
    const auto volumeOf = [](juce::AudioPluginInstance& instance) -> juce::AudioProcessorParameter* {
        for (auto* parameter : instance.getParameters())
            if (parameter->getName(64) == "Volume")
                return parameter;
        return nullptr;
    };
    auto* sourceVolume = volumeOf(*source);
    auto* targetVolume = volumeOf(*target);
    ASSERT_TRUE(sourceVolume != nullptr && targetVolume != nullptr);
    const float set = targetVolume->getValue() > 0.5f ? 0.3125f : 0.6875f;
    sourceVolume->setValue(set);
    source->prepareToPlay(48000.0, 512);
    Render(*source, 2, 512);
    juce::MemoryBlock state;
    source->getStateInformation(state);

    target->prepareToPlay(48000.0, 512);
    Render(*target, 4, 512);
    target->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    const auto start = std::chrono::steady_clock::now();
    float peak = 0.0f;
    int note = 60;
    while (peak <= 0.01f && std::chrono::steady_clock::now() - start < std::chrono::seconds(3))
    {
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOff(1, note), 0);
        note = note == 60 ? 62 : 60;
        midi.addEvent(juce::MidiMessage::noteOn(1, note, 0.9f), 0);
        // The host's message loop runs meanwhile, as a host's does.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        const std::vector<float> out = Render(*target, 4, 512, midi);
        peak = Peak(out, 0, out.size());
    }
    EXPECT_GT(peak, 0.01f);
    // The component gives up waiting for the controller after 1.5 s; playing before that means the
    // controller confirmed (the margin is for loaded machines).
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1400))
        << "the audio component waited for its time-out: the controller did not confirm";
    // The controller asks the host to reread its values once the host's state call is over.
    for (int i = 0; i < 100 && std::fabs(targetVolume->getValue() - set) > 1e-4f; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    EXPECT_NEAR(targetVolume->getValue(), set, 1e-4);
    // The restored state is saved again as it came.
    juce::MemoryBlock again;
    target->getStateInformation(again);
    auto* againVolume = volumeOf(*target);
    EXPECT_NEAR(againVolume->getValue(), set, 1e-4);
    target->releaseResources();
    source->releaseResources();
}

} // namespace

namespace {

// The edit controller's parameters as JUCE's VST3 hosting lists them, in two instances of one
// process: ids are the slot-0 indexes, the reserved block and the MIDI CC helpers end the list,
// and either instance can go first while the other keeps answering.
TEST_F(Vst3Bundle, TwoInstancesListTheControllerParametersAndEndInEitherOrder)
{
    for (const bool firstGoesFirst : {true, false})
    {
        SCOPED_TRACE(firstGoesFirst ? "first ends first" : "second ends first");
        auto a = Create(48000.0, 512);
        auto b = Create(48000.0, 512);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        const auto& list = a->getParameters();
        ASSERT_EQ(list.size(), b->getParameters().size());
        ASSERT_GT(list.size(), 17 + 2080);
        int programChange = -1;
        int position = 0;
        for (auto* parameter : list)
        {
            auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter);
            ASSERT_NE(hosted, nullptr);
            EXPECT_EQ(hosted->getParameterID().getIntValue(), position) << "host id = index in slot 0";
            if (parameter->getName(64) == "VST_ProgramChange")
                programChange = position;
            ++position;
        }
        EXPECT_EQ(programChange, list.size() - 2080 - 17) << "the program change sits 17 below the first helper";

        a->prepareToPlay(48000.0, 512);
        b->prepareToPlay(48000.0, 512);
        juce::MidiBuffer note;
        note.addEvent(juce::MidiMessage::noteOn(1, 60, 0.9f), 0);
        std::unique_ptr<juce::AudioPluginInstance>& gone = firstGoesFirst ? a : b;
        std::unique_ptr<juce::AudioPluginInstance>& kept = firstGoesFirst ? b : a;
        gone->releaseResources();
        gone.reset();
        const auto samples = Render(*kept, 20, 512, note);
        EXPECT_GT(Peak(samples, 0, samples.size()), 0.01f) << "the other instance still plays";
        kept->releaseResources();
    }
}

} // namespace

namespace {

// JUCE's host lists one program for each MIDI program number, named by it, and its
// setCurrentProgram(n) gives the program change parameter n / 127, the value the controller
// reads as program n (entry n + 1 of the shown playlist).
TEST_F(Vst3Bundle, JucesProgramsAreTheProgramNumbers)
{
    auto instance = Create(48000.0, 512);
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(instance->getNumPrograms(), 128);
    juce::AudioProcessorParameter* change = nullptr;
    for (auto* parameter : instance->getParameters())
        if (parameter->getName(64) == "VST_ProgramChange")
            change = parameter;
    ASSERT_NE(change, nullptr);
    for (const int program : {2, 0, 9, 127})
    {
        SCOPED_TRACE(program);
        EXPECT_EQ(instance->getProgramName(program), juce::String(program));
        instance->setCurrentProgram(program);
        EXPECT_NEAR(change->getValue(), program / 127.0f, 1e-6f);
        EXPECT_EQ(std::lround(change->getValue() * 127.0f), program);
    }
}

// The product's parameter actions run in the hosted controller: choosing an effect renames the
// line's generic knobs for the host.
TEST_F(Vst3Bundle, ChoosingAnEffectRenamesItsKnobsForTheHost)
{
    auto instance = Create(48000.0, 512);
    ASSERT_NE(instance, nullptr);
    juce::AudioProcessorParameter* type = nullptr;
    juce::AudioProcessorParameter* knob = nullptr;
    for (auto* parameter : instance->getParameters())
    {
        if (parameter->getName(64) == "Upper Effect 1 Type")
            type = parameter;
        if (parameter->getName(64) == "Upper Effect 1 Param 1")
            knob = parameter;
    }
    ASSERT_NE(type, nullptr);
    ASSERT_NE(knob, nullptr);
    ASSERT_EQ(type->getNumSteps(), 6);
    type->setValueNotifyingHost(1.0f / 5.0f);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (knob->getName(64) != "Upper Effect 1 Delay" && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(knob->getName(64), "Upper Effect 1 Delay");
    type->setValueNotifyingHost(0.0f);
    while (knob->getName(64) != "Upper Effect 1 Param 1" && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(knob->getName(64), "Upper Effect 1 Param 1");
}

} // namespace

namespace {

// The period of a tone in samples, window by window (1024 samples, hop 512): the shortest lag
// whose normalised autocorrelation comes within 5 % of the best one between 40 and 800 samples.
std::vector<double> Periods(const std::vector<float>& samples, std::size_t from)
{
    constexpr std::size_t kWindow = 1024, kHop = 512, kMinLag = 40, kMaxLag = 800;
    std::vector<double> periods;
    for (std::size_t start = from; start + kWindow + kMaxLag <= samples.size(); start += kHop)
    {
        std::vector<double> r(kMaxLag + 1, 0.0);
        for (std::size_t lag = kMinLag; lag <= kMaxLag; ++lag)
        {
            double xy = 0.0, xx = 0.0, yy = 0.0;
            for (std::size_t i = start; i < start + kWindow; ++i)
            {
                xy += static_cast<double>(samples[i]) * samples[i + lag];
                xx += static_cast<double>(samples[i]) * samples[i];
                yy += static_cast<double>(samples[i + lag]) * samples[i + lag];
            }
            r[lag] = xx > 0.0 && yy > 0.0 ? xy / std::sqrt(xx * yy) : 0.0;
        }
        const double best = *std::max_element(r.begin(), r.end());
        std::size_t lag = kMinLag;
        while (r[lag] < 0.95 * best)
            ++lag;
        while (lag < kMaxLag && r[lag + 1] > r[lag])
            ++lag;
        periods.push_back(static_cast<double>(lag));
    }
    return periods;
}

// The ratio of the longest to the shortest period, the outer tenth on each side left out.
double PitchSpread(std::vector<double> periods)
{
    if (periods.size() < 10)
        return 0.0;
    std::sort(periods.begin(), periods.end());
    return periods[periods.size() * 9 / 10] / periods[periods.size() / 10];
}

// The mod wheel (controller 1, which the host maps through the controller's MIDI mapping)
// pushes the lever: a sound with a lever LFO amount on the oscillators wobbles in pitch with the
// wheel up and holds its pitch with the wheel down.
TEST_F(Vst3Bundle, TheModWheelBringsInTheLeverLfo)
{
    auto instance = Create(48000.0, 512);
    ASSERT_NE(instance, nullptr);
    std::map<juce::String, juce::AudioProcessorParameter*> byName;
    for (auto* parameter : instance->getParameters())
        byName[parameter->getName(64)] = parameter;
    for (const char* name : {"Lever LFO to Osc", "Lever LFO Osc Amount", "LFO Rise Time", "Upper LFO Rate"})
        ASSERT_EQ(byName.count(name), 1u) << name;
    instance->prepareToPlay(48000.0, 512);
    byName["Lever LFO to Osc"]->setValueNotifyingHost(1.0f);
    byName["Lever LFO Osc Amount"]->setValueNotifyingHost(1.0f);
    byName["LFO Rise Time"]->setValueNotifyingHost(0.0f);
    byName["Upper LFO Rate"]->setValueNotifyingHost(0.6f);
    Render(*instance, 4, 512);

    const auto wheel = [](int position) {
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, position), 0);
        return midi;
    };
    juce::MidiBuffer note = wheel(0);
    note.addEvent(juce::MidiMessage::noteOn(1, 60, 0.9f), 0);
    const std::vector<double> down = Periods(Render(*instance, 100, 512, note), 48000 / 4);
    const std::vector<double> up = Periods(Render(*instance, 100, 512, wheel(127)), 48000 / 4);
    const std::vector<double> downAgain = Periods(Render(*instance, 100, 512, wheel(0)), 48000 / 2);
    instance->releaseResources();

    ASSERT_GT(down.size(), 60u);
    std::vector<double> sorted = down;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_NEAR(sorted[sorted.size() / 2], 48000.0 / 261.63, 2.0) << "middle C";
    EXPECT_LT(PitchSpread(down), 1.01) << "the wheel down holds the pitch";
    EXPECT_GT(PitchSpread(up), 1.1) << "the wheel up bends the pitch with the LFO";
    EXPECT_LT(PitchSpread(downAgain), 1.01) << "the wheel back down lets the LFO go";
}

} // namespace

namespace {

// A project reopened: a state with values changed all over is loaded into fresh instances, whose
// message threads run for three seconds as a host's do. Saved again, it is the state that was
// saved, every value the host sees is the one it set, and both instances play it alike.
TEST_F(Vst3Bundle, AStateLoadedIntoFreshInstancesIsSavedAgainAsItCameAndPlaysAlike)
{
    constexpr int kBlock = 512;
    const auto run = [](juce::AudioPluginInstance& instance, int blocks) {
        for (int b = 0; b < blocks; ++b)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
            Render(instance, 1, kBlock);
        }
    };
    auto source = Create(48000.0, kBlock);
    ASSERT_TRUE(source);
    source->prepareToPlay(48000.0, kBlock);
    juce::Random random(7);
    int changed = 0;
    for (auto* parameter : source->getParameters())
    {
        if (!parameter->isAutomatable() || parameter->getName(64).startsWith("MIDI CC") || random.nextInt(12) != 0)
            continue;
        parameter->setValueNotifyingHost(random.nextFloat());
        ++changed;
    }
    ASSERT_GT(changed, 50);
    run(*source, 150);
    juce::MemoryBlock saved;
    source->getStateInformation(saved);

    std::unique_ptr<juce::AudioPluginInstance> reopened[2];
    std::vector<float> played[2];
    juce::MidiBuffer chord;
    chord.addEvent(juce::MidiMessage::noteOn(1, 60, 0.9f), 0);
    chord.addEvent(juce::MidiMessage::noteOn(1, 64, 0.9f), 0);
    for (auto& instance : reopened)
    {
        instance = Create(48000.0, kBlock);
        ASSERT_TRUE(instance);
        instance->prepareToPlay(48000.0, kBlock);
        instance->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
        run(*instance, 300);
    }
    juce::MemoryBlock again;
    reopened[0]->getStateInformation(again);
    EXPECT_TRUE(again == saved) << "saved again: " << again.getSize() << " bytes, first: " << saved.getSize();
    const auto& before = source->getParameters();
    const auto& after = reopened[0]->getParameters();
    ASSERT_EQ(before.size(), after.size());
    for (int i = 0; i < before.size(); ++i)
        EXPECT_NEAR(after[i]->getValue(), before[i]->getValue(), 1e-5f) << before[i]->getName(64);
    for (int k = 0; k < 2; ++k)
        played[k] = Render(*reopened[k], 200, kBlock, chord);
    EXPECT_GT(Peak(played[0], 0, played[0].size()), 1e-3f);
    EXPECT_TRUE(played[0] == played[1]) << "two instances of one state play differently";
    juce::MemoryBlock afterPlaying;
    reopened[0]->getStateInformation(afterPlaying);
    EXPECT_TRUE(afterPlaying == saved) << "playing changed the state";
    for (auto& instance : reopened)
        instance->releaseResources();
    source->releaseResources();
}

} // namespace
