// The bundle's VST2 entry through a small AEffect host; its editor in an X11 window of the host.
#include <pluginterfaces/fst/aeffectx.h>

#include <gtest/gtest.h>

#include "src/tests/editortesthost.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using PluginTest::kModule;

// What the host answers, and what the plug-in asked.
struct VendorMessage
{
    int mIndex = 0;
    std::vector<unsigned char> mBytes;
};

struct HostScript
{
    std::intptr_t mVersion = 2400;
    std::intptr_t mCanDo = 0;
    std::vector<int> mOpcodes;
    std::vector<VendorMessage> mVendorMessages;
    std::vector<std::pair<int, int>> mSizes;       // audioMasterSizeWindow: width, height
    std::vector<std::pair<int, float>> mAutomated; // audioMasterAutomate: index, value
    std::vector<int> mEndEdits;                    // audioMasterEndEdit: index
};
HostScript gHost;
// The plug-in calls the host from its message thread too.
std::mutex gHostMutex;

constexpr int kAudioMasterVendorSpecific = 35;

std::intptr_t HostCallback(AEffect*, int opcode, int index, std::intptr_t value, void* ptr, float opt)
{
    std::lock_guard<std::mutex> lock(gHostMutex);
    gHost.mOpcodes.push_back(opcode);
    if (opcode == audioMasterSizeWindow)
    {
        gHost.mSizes.emplace_back(index, static_cast<int>(value));
        return 1;
    }
    if (opcode == audioMasterAutomate)
        gHost.mAutomated.emplace_back(index, opt);
    if (opcode == audioMasterEndEdit)
        gHost.mEndEdits.push_back(index);
    if (opcode == audioMasterVersion)
        return gHost.mVersion;
    if (opcode == audioMasterCanDo)
        return gHost.mCanDo;
    if (opcode == kAudioMasterVendorSpecific && ptr != nullptr && value >= 0)
    {
        const auto* bytes = static_cast<const unsigned char*>(ptr);
        gHost.mVendorMessages.push_back({index, std::vector<unsigned char>(bytes, bytes + value)});
        return 1;
    }
    return 0;
}

using MainProc = AEffect* (*)(audioMasterCallback);

class Vst2Entry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        {
            std::lock_guard<std::mutex> lock(gHostMutex);
            gHost = HostScript();
        }
        mModule = dlopen(kModule.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(mModule, nullptr) << dlerror();
        mMain = reinterpret_cast<MainProc>(dlsym(mModule, "VSTPluginMain"));
        ASSERT_NE(mMain, nullptr);
    }
    void TearDown() override
    {
        if (mModule != nullptr)
            dlclose(mModule);
    }
    static std::intptr_t Call(AEffect* e, int opcode, int index = 0, std::intptr_t value = 0, void* ptr = nullptr,
                              float opt = 0.0f)
    {
        return e->dispatcher(e, opcode, index, value, ptr, opt);
    }
    static float Render(AEffect* e, int blocks, int frames)
    {
        std::vector<float> left(static_cast<std::size_t>(frames)), right(static_cast<std::size_t>(frames));
        float* outputs[2] = {left.data(), right.data()};
        float peak = 0.0f;
        for (int b = 0; b < blocks; ++b)
        {
            e->processReplacing(e, nullptr, outputs, frames);
            for (int i = 0; i < frames; ++i)
                peak = std::max(peak, std::fabs(left[static_cast<std::size_t>(i)]));
        }
        return peak;
    }
    static void SendNote(AEffect* e, bool on, int note)
    {
        VstMidiEvent midi{};
        midi.type = kVstMidiType;
        midi.byteSize = sizeof(VstMidiEvent);
        midi.deltaFrames = 16;
        midi.midiData[0] = static_cast<unsigned char>(on ? 0x90 : 0x80);
        midi.midiData[1] = static_cast<unsigned char>(note);
        midi.midiData[2] = static_cast<unsigned char>(on ? 110 : 0);
        struct
        {
            int numEvents;
            std::intptr_t pad;
            VstEvent* events[1];
        } list{1, 0, {reinterpret_cast<VstEvent*>(&midi)}};
        Call(e, effProcessEvents, 0, 0, &list);
    }

    static void SendMidi(AEffect* e, std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
    {
        VstMidiEvent midi{};
        midi.type = kVstMidiType;
        midi.byteSize = sizeof(VstMidiEvent);
        midi.deltaFrames = 8;
        midi.midiData[0] = static_cast<char>(status);
        midi.midiData[1] = static_cast<char>(data1);
        midi.midiData[2] = static_cast<char>(data2);
        struct
        {
            int numEvents;
            std::intptr_t pad;
            VstEvent* events[1];
        } list{1, 0, {reinterpret_cast<VstEvent*>(&midi)}};
        Call(e, effProcessEvents, 0, 0, &list);
    }
    static int ParamIndex(AEffect* e, const std::string& name)
    {
        for (int i = 0; i < e->numParams; ++i)
        {
            char text[9] = {};
            Call(e, effGetParamName, i, 0, text);
            if (std::string(text) == name.substr(0, 7))
                return i;
        }
        return -1;
    }
    static AEffect* OpenPlaying(MainProc main)
    {
        AEffect* e = main(&HostCallback);
        if (e == nullptr)
            return nullptr;
        Call(e, effOpen);
        Call(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
        Call(e, effSetBlockSize, 0, 256);
        Call(e, effMainsChanged, 0, 1);
        return e;
    }
    static void Close(AEffect* e)
    {
        Call(e, effMainsChanged, 0, 0);
        Call(e, effClose);
    }

    void* mModule = nullptr;
    MainProc mMain = nullptr;
};

TEST_F(Vst2Entry, AHostWithoutVersionGetsNoEffect)
{
    gHost.mVersion = 0;
    EXPECT_EQ(mMain(&HostCallback), nullptr);
}

TEST_F(Vst2Entry, OpenPlayChunkAndClose)
{
    AEffect* e = mMain(&HostCallback);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->uniqueID, ('H' << 24) | ('L' << 16) | ('X' << 8) | '3');
    EXPECT_EQ(e->numInputs, 0);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_GT(e->numParams, 0);
    EXPECT_NE(e->flags & effFlagsIsSynth, 0);
    EXPECT_NE(e->flags & effFlagsProgramChunks, 0);
    EXPECT_NE(e->flags & effFlagsHasEditor, 0);
    EXPECT_EQ(e->initialDelay, 32);

    Call(e, effOpen);
    Call(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    Call(e, effSetBlockSize, 0, 256);
    Call(e, effMainsChanged, 0, 1);
    EXPECT_EQ(Call(e, effCanDo, 0, 0, const_cast<char*>("receiveVstMidiEvent")), 1);
    char name[64] = {};
    Call(e, effGetEffectName, 0, 0, name);
    EXPECT_STREQ(name, "Halx V3");
    Call(e, effGetVendorString, 0, 0, name);
    EXPECT_STREQ(name, "Velmora");

    // Parameter names, values and display text.
    int volume = -1;
    for (int i = 0; i < e->numParams && volume < 0; ++i)
    {
        char text[9] = {};
        Call(e, effGetParamName, i, 0, text);
        if (std::string(text) == "Volume")
            volume = i;
    }
    ASSERT_GE(volume, 0);
    // The init preset's level, somewhere inside the range.
    const float initial = e->getParameter(e, volume);
    EXPECT_GT(initial, 0.0f);
    EXPECT_LT(initial, 1.0f);
    e->setParameter(e, volume, 0.75f);
    EXPECT_FLOAT_EQ(e->getParameter(e, volume), 0.75f);

    EXPECT_EQ(Render(e, 4, 256), 0.0f);
    SendNote(e, true, 60);
    EXPECT_GT(Render(e, 40, 256), 0.01f);
    SendNote(e, false, 60);
    Render(e, 800, 256);
    EXPECT_LT(Render(e, 4, 256), 1e-4f);

    // The chunk is the component's state: it goes back in, and a damaged one is refused. The
    // component's store takes the host's values from its message thread's timer.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    void* data = nullptr;
    const std::intptr_t size = Call(e, effGetChunk, 0, 0, &data);
    ASSERT_GT(size, 0);
    const std::string chunk(static_cast<const char*>(data), static_cast<std::size_t>(size));
    EXPECT_EQ(chunk.rfind("22 serialization::archive 10", 0), 0u);
    EXPECT_NE(chunk.find(" 6 Volume 0.75 "), std::string::npos);
    std::string copy = chunk;
    EXPECT_EQ(Call(e, effSetChunk, 0, static_cast<std::intptr_t>(copy.size()), copy.data()), 1);
    std::string damaged = chunk.substr(0, chunk.size() / 3);
    EXPECT_EQ(Call(e, effSetChunk, 0, static_cast<std::intptr_t>(damaged.size()), damaged.data()), 0);
    data = nullptr;
    EXPECT_EQ(Call(e, effGetChunk, 0, 0, &data), size);
    EXPECT_EQ(std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)), chunk);

    Call(e, effMainsChanged, 0, 0);
    Call(e, effClose);
}

// The parameter properties record as a host lays it out (opcode 56; the free VST2 header lacks
// it). Ardour asks it first and names each parameter by its 64-character label.
struct HostParameterProperties
{
    float stepFloat;
    float smallStepFloat;
    float largeStepFloat;
    char label[64];
    std::int32_t flags;
    std::int32_t minInteger;
    std::int32_t maxInteger;
    std::int32_t stepInteger;
    std::int32_t largeStepInteger;
    char shortLabel[8];
    std::int16_t displayIndex;
    std::int16_t category;
    std::int16_t numParametersInCategory;
    std::int16_t reserved;
    char categoryLabel[24];
    char future[16];
};
constexpr int kEffGetParameterProperties = 56;
constexpr std::int32_t kIsSwitch = 1;
constexpr std::int32_t kUsesFloatStep = 4;

// Every parameter answers its whole title in the record (the 8-byte name cut thousands of them to
// a few dozen names), a short label, and the step of a stepped one; nothing beyond the record
// is written.
TEST_F(Vst2Entry, EveryParameterGivesTheHostItsWholeNameAndSteps)
{
    AEffect* e = OpenPlaying(mMain);
    ASSERT_NE(e, nullptr);
    ASSERT_GT(e->numParams, 1000);
    std::set<std::string> labels;
    std::map<std::string, HostParameterProperties> byLabel;
    for (int i = 0; i < e->numParams; ++i)
    {
        struct
        {
            HostParameterProperties record;
            unsigned char guard[32];
        } buffer;
        std::memset(&buffer, 0xa5, sizeof buffer);
        ASSERT_EQ(Call(e, kEffGetParameterProperties, i, 0, &buffer.record), 1) << i;
        for (const unsigned char byte : buffer.guard)
            ASSERT_EQ(byte, 0xa5) << "written beyond the record, parameter " << i;
        const HostParameterProperties& p = buffer.record;
        ASSERT_NE(std::memchr(p.label, 0, sizeof p.label), nullptr) << i;
        ASSERT_NE(std::memchr(p.shortLabel, 0, sizeof p.shortLabel), nullptr) << i;
        const std::string label(p.label);
        EXPECT_FALSE(label.empty()) << i;
        char name[9] = {};
        Call(e, effGetParamName, i, 0, name);
        EXPECT_EQ(label.substr(0, 7), name) << "the short name is the label's start, parameter " << i;
        labels.insert(label);
        byLabel.emplace(label, p);
    }
    EXPECT_GT(labels.size(), static_cast<std::size_t>(e->numParams) * 9 / 10);

    struct Case
    {
        const char* label;
        std::int32_t flags;
        float step;
    };
    for (const Case& c : {Case{"Upper Filter Cutoff", 0, 0.0f}, Case{"Upper Filter Resonance", 0, 0.0f},
                          Case{"Upper Osc 2 Sync", kIsSwitch | kUsesFloatStep, 1.0f},
                          Case{"Upper Osc 1 Wave", kUsesFloatStep, 1.0f / 3.0f}, Case{"Volume", 0, 0.0f}})
    {
        SCOPED_TRACE(c.label);
        const auto found = byLabel.find(c.label);
        ASSERT_NE(found, byLabel.end());
        const HostParameterProperties& p = found->second;
        EXPECT_EQ(p.flags & (kIsSwitch | kUsesFloatStep), c.flags);
        EXPECT_FLOAT_EQ(p.stepFloat, c.step);
        EXPECT_FLOAT_EQ(p.largeStepFloat, c.step);
        EXPECT_EQ(p.minInteger, 0);
        EXPECT_EQ(p.maxInteger, 0);
    }
    // Out of range: no answer, nothing written.
    HostParameterProperties untouched{};
    std::memset(&untouched, 0x5a, sizeof untouched);
    EXPECT_EQ(Call(e, kEffGetParameterProperties, e->numParams, 0, &untouched), 0);
    EXPECT_EQ(static_cast<unsigned char>(untouched.label[0]), 0x5a);
    EXPECT_EQ(Call(e, kEffGetParameterProperties, -1, 0, &untouched), 0);
    EXPECT_EQ(Call(e, kEffGetParameterProperties, 0, 0, nullptr), 0);
    Close(e);
}

// A host that sets a chunk reads the chunk's values back at once (Ardour does so as it loads a
// session or a preset), whether the plug-in is processing or suspended, and they stay.
TEST_F(Vst2Entry, AChunkBringsItsValuesBackToTheHost)
{
    for (const bool active : {true, false})
    {
        SCOPED_TRACE(active ? "processing" : "suspended");
        AEffect* e = OpenPlaying(mMain);
        ASSERT_NE(e, nullptr);
        const int volume = ParamIndex(e, "Volume");
        ASSERT_GE(volume, 0);
        e->setParameter(e, volume, 0.75f);
        Render(e, 4, 256);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        void* data = nullptr;
        const std::intptr_t size = Call(e, effGetChunk, 0, 0, &data);
        ASSERT_GT(size, 0);
        std::string chunk(static_cast<const char*>(data), static_cast<std::size_t>(size));
        ASSERT_NE(chunk.find(" 6 Volume 0.75 "), std::string::npos);

        e->setParameter(e, volume, 0.2f);
        Render(e, 4, 256);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (!active)
            Call(e, effMainsChanged, 0, 0);
        EXPECT_EQ(Call(e, effSetChunk, 0, static_cast<std::intptr_t>(chunk.size()), chunk.data()), 1);
        EXPECT_FLOAT_EQ(e->getParameter(e, volume), 0.75f);
        if (!active)
            Call(e, effMainsChanged, 0, 1);
        Render(e, 8, 256);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Render(e, 8, 256);
        EXPECT_FLOAT_EQ(e->getParameter(e, volume), 0.75f);
        data = nullptr;
        const std::intptr_t after = Call(e, effGetChunk, 0, 0, &data);
        ASSERT_GT(after, 0);
        EXPECT_NE(std::string(static_cast<const char*>(data), static_cast<std::size_t>(after)).find(" 6 Volume 0.75 "),
                  std::string::npos);
        Close(e);
    }
}

// Values outside 0 to 1 that a host sets read back as the VST3 side holds them: within the
// range, and NaN changes nothing.
TEST_F(Vst2Entry, TheHostReadsBackWhatTheInstanceHolds)
{
    AEffect* e = OpenPlaying(mMain);
    ASSERT_NE(e, nullptr);
    const int volume = ParamIndex(e, "Volume");
    ASSERT_GE(volume, 0);
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float set;
        float read;
    } cases[] = {{0.4f, 0.4f}, {2.0f, 1.0f}, {-1.0f, 0.0f}, {0.3f, 0.3f}, {std::nanf(""), 0.3f},
                 {inf, 1.0f},  {-inf, 0.0f}, {1e30f, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.set);
        e->setParameter(e, volume, c.set);
        EXPECT_EQ(e->getParameter(e, volume), c.read);
        Render(e, 2, 256);
    }
    Close(e);
}

// The vendor calls of the NKS extension, answered through the dispatcher.
TEST_F(Vst2Entry, VendorSpecificCalls)
{
    AEffect* e = mMain(&HostCallback);
    ASSERT_NE(e, nullptr);
    struct Case
    {
        std::int32_t index;
        std::intptr_t value;
        bool pointer;
        std::intptr_t answer;
        std::vector<std::uint8_t> written;
    };
    const std::vector<Case> cases = {
        {0x4E49000C, 0, true, 1, {3, 0, 0, 0}},
        {0x4E49000D, 0, true, 1, {0, 0, 0, 0}},
        {0x4E49001C, 0, true, 1, {1}},
        {0x4E490020, 0, true, 1, {1, 0, 0, 0, 0, 0, 0, 0}},
        {0x4E490020, 0, false, 0, {}},
        {0x4E69000C, 0, true, 1, {4, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0x4E69000D, 0, true, 1, {4, 0, 0, 0, 0, 0, 0, 0, 1}},
        {0x4E690016, 0, true, 1, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0x4E690020, 0, true, 1, {8, 0, 0, 0, 0, 0, 0, 0, 1}},
        {0x4E690020, 0, false, 1, {}},
        {0x4E690063, 0, true, 0, {}},
        {0x12340001, 0, true, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        std::uint8_t buffer[16];
        std::memset(buffer, 0xEE, sizeof(buffer));
        EXPECT_EQ(Call(e, effVendorSpecific, c.index, c.value, c.pointer ? buffer : nullptr), c.answer);
        for (std::size_t i = 0; i < c.written.size(); ++i)
            EXPECT_EQ(buffer[i], c.written[i]) << i;
        if (c.written.empty() && c.pointer)
        {
            EXPECT_EQ(buffer[0], 0xEE);
        }
    }
    Call(e, effClose);
}

// MIDI beyond notes reaches the instrument as a VST3 host delivers it: controllers, pitch bend
// and channel pressure as the parameters the controller maps them to, at their offsets.
TEST_F(Vst2Entry, ControllersPitchBendAndPressureReachTheInstrument)
{
    // The sustain pedal holds a released note.
    {
        AEffect* e = OpenPlaying(mMain);
        ASSERT_NE(e, nullptr);
        SendNote(e, true, 60);
        ASSERT_GT(Render(e, 40, 256), 0.01f);
        SendMidi(e, 0xB0, 64, 127);
        Render(e, 1, 256);
        SendNote(e, false, 60);
        Render(e, 800, 256);
        EXPECT_GT(Render(e, 4, 256), 0.01f) << "held by the pedal";
        SendMidi(e, 0xB0, 64, 0);
        Render(e, 800, 256);
        EXPECT_LT(Render(e, 4, 256), 1e-4f) << "released with the pedal";
        Close(e);
    }
    // A learned controller (74: the filter cutoff in the factory assignments) closes the filter.
    {
        AEffect* e = OpenPlaying(mMain);
        ASSERT_NE(e, nullptr);
        SendNote(e, true, 48);
        Render(e, 40, 256);
        const float open = Render(e, 20, 256);
        SendMidi(e, 0xB0, 74, 0);
        Render(e, 20, 256);
        EXPECT_LT(Render(e, 20, 256), open * 0.5f);
        Close(e);
    }
    // The mapped parameters show the values the host sent.
    {
        AEffect* e = OpenPlaying(mMain);
        ASSERT_NE(e, nullptr);
        struct Case
        {
            const char* name;
            std::uint8_t status;
            std::uint8_t data1;
            std::uint8_t data2;
            float value;
        } cases[] = {{"Mod Wheel", 0xB0, 1, 127, 1.0f},
                     {"Aftertouch", 0xD0, 64, 0, 64.0f / 127.0f},
                     {"Pitch Bend", 0xE0, 0x00, 0x60, static_cast<float>((0x60 << 7) / 16383.0)}};
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            const int index = ParamIndex(e, c.name);
            ASSERT_GE(index, 0);
            SendMidi(e, c.status, c.data1, c.data2);
            Render(e, 1, 256);
            EXPECT_NEAR(e->getParameter(e, index), c.value, 1e-4);
        }
        Close(e);
    }
}

// A host with the vendor extension hears the key states of the notes played.
TEST_F(Vst2Entry, KeyStatesReachAHostWithTheVendorExtension)
{
    gHost.mCanDo = 1;
    AEffect* e = OpenPlaying(mMain);
    ASSERT_NE(e, nullptr);
    const auto heard = [](unsigned char on) {
        std::lock_guard<std::mutex> lock(gHostMutex);
        for (const VendorMessage& m : gHost.mVendorMessages)
            if (m.mIndex == 0x4B490000 + 19 && m.mBytes == std::vector<unsigned char>{60, on})
                return true;
        return false;
    };
    // The state goes out from the message thread after the audio component reported the key;
    // the bound only stops a test that would otherwise wait for ever (sanitized builds are slow).
    const auto waitFor = [&](unsigned char on) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!heard(on) && std::chrono::steady_clock::now() < deadline)
        {
            Render(e, 1, 256);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return heard(on);
    };
    SendNote(e, true, 60);
    EXPECT_TRUE(waitFor(1)) << "key 60 down";
    SendNote(e, false, 60);
    EXPECT_TRUE(waitFor(0)) << "key 60 up";
    Close(e);
}

// The editor's rule at creation: a host answering canDo "NIMKPIVendorSpecificCallbacks" with
// anything but 0 gets an editor when the controller makes an "editor" view (this one does), a
// host answering 0 gets one without the question. Before it opens the editor gives its size; a
// missing window opens nothing.
TEST_F(Vst2Entry, EveryHostGetsTheEditorItsAnswerAllows)
{
    for (const std::intptr_t answer : {std::intptr_t{0}, std::intptr_t{-1}, std::intptr_t{1}})
    {
        SCOPED_TRACE(answer);
        {
            std::lock_guard<std::mutex> lock(gHostMutex);
            gHost = HostScript();
            gHost.mCanDo = answer;
        }
        AEffect* e = mMain(&HostCallback);
        ASSERT_NE(e, nullptr);
        EXPECT_NE(e->flags & effFlagsHasEditor, 0);
        ERect* rect = nullptr;
        EXPECT_EQ(Call(e, effEditGetRect, 0, 0, &rect), 1);
        ASSERT_NE(rect, nullptr);
        EXPECT_GT(rect->right - rect->left, 900);
        EXPECT_GT(rect->bottom - rect->top, 550);
        EXPECT_EQ(Call(e, effEditGetRect, 0, 0, nullptr), 0);
        EXPECT_EQ(Call(e, effEditOpen, 0, 0, nullptr), 0);
        Call(e, effEditIdle);
        Call(e, effEditClose);
        Call(e, effClose);
    }
}

// The editor of a host without the vendor extension, in the X11 window the host gives: its size
// before it opens, the host's window sized to it, the product's picture in it, a knob dragged
// with the pointer read back by the host (also after a chunk set back), closing and opening
// again.
class Vst2Editor : public Vst2Entry
{
protected:
    // The knob's place in the description at its largest size (2400 pixels wide).
    static constexpr int kFullWidth = 2400;
    static inline const juce::Rectangle<int> kVolumeKnob{2194, 192, 112, 112};

    static void SetUpTestSuite()
    {
        sSuite.Start("halx_vst2_editor_", 1600, 1000, true);
        // The second size (1200 x 780) of the description's five.
        sSuite.SetGuiSize(1, 5);
    }
    static void TearDownTestSuite() { sSuite.Stop(); }
    void SetUp() override
    {
        HALX_REQUIRE_X_DISPLAY(sSuite.HasDisplay());
        Vst2Entry::SetUp();
    }
    // The host's UI thread between events: its idle call to the editor.
    static void Idle(AEffect* e, int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end)
        {
            Call(e, effEditIdle);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    static bool IdleUntil(AEffect* e, const std::function<bool()>& condition, int timeoutMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return condition();
            Idle(e, 20);
        }
        return true;
    }

    static inline PluginTest::EditorSuite sSuite;
};

TEST_F(Vst2Editor, OpensInTheHostsWindowAndTheHostReadsAKnobDragged)
{
    AEffect* e = OpenPlaying(mMain);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->flags & effFlagsHasEditor, 0);
    const int volume = ParamIndex(e, "Volume");
    ASSERT_GE(volume, 0);

    ERect* rect = nullptr;
    ASSERT_EQ(Call(e, effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    const int width = rect->right - rect->left;
    const int height = rect->bottom - rect->top;
    EXPECT_EQ(width, 1200);
    EXPECT_EQ(height, 780);

    Display* display = PluginTest::ProbeDisplay();
    ASSERT_NE(display, nullptr);
    const juce::Point<int> corner{40, 30};
    for (int opening = 0; opening < 2; ++opening)
    {
        SCOPED_TRACE(opening);
        const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), corner.x, corner.y,
                                                  static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 0,
                                                  0x00FF00FFu);
        XMapRaised(display, window);
        XSync(display, 0);
        {
            std::lock_guard<std::mutex> lock(gHostMutex);
            gHost.mSizes.clear();
        }
        ASSERT_EQ(Call(e, effEditOpen, 0, 0, reinterpret_cast<void*>(window)), 1);
        {
            std::lock_guard<std::mutex> lock(gHostMutex);
            ASSERT_FALSE(gHost.mSizes.empty());
            EXPECT_EQ(gHost.mSizes.back(), std::make_pair(width, height));
        }

        // The product's picture fills the window: many colours, none of them the host's magenta.
        const juce::Rectangle<int> area{corner.x, corner.y, width, height};
        juce::Image picture;
        const bool painted = IdleUntil(
            e,
            [&] {
                picture = PluginTest::Capture(area);
                return picture.isValid() && PluginTest::DistinctColours(picture) > 40 &&
                       picture.getPixelAt(width / 2, height / 2) != juce::Colour(0xFFFF00FFu);
            },
            15000);
        EXPECT_TRUE(PluginTest::SavePng(picture, juce::File(HALX_TEST_OUTPUT_DIR).getChildFile(
                                                     "vst2-editor-" + std::to_string(opening) + ".png")));
        ASSERT_TRUE(painted) << PluginTest::DistinctColours(picture) << " colours";
        int magenta = 0;
        for (int y = 0; y < height; y += 9)
            for (int x = 0; x < width; x += 9)
                magenta += picture.getPixelAt(x, y) == juce::Colour(0xFFFF00FFu) ? 1 : 0;
        EXPECT_EQ(magenta, 0);

        if (opening == 0)
        {
            // The pointer drags the Volume knob upwards: the host is told and reads the new value.
            const float before = e->getParameter(e, volume);
            const juce::Rectangle<int> knob =
                (kVolumeKnob.toFloat() * (static_cast<float>(width) / kFullWidth)).toNearestInt() + corner;
            const juce::Point<int> from = knob.getCentre();
            PluginTest::PointerMove(from);
            Idle(e, 100);
            PluginTest::PointerButton(true);
            Idle(e, 60);
            for (int step = 1; step <= 12; ++step)
            {
                PluginTest::PointerMove(from - juce::Point<int>(0, 12 * step));
                Idle(e, 30);
            }
            {
                std::lock_guard<std::mutex> lock(gHostMutex);
                gHost.mEndEdits.clear();
            }
            PluginTest::PointerButton(false);
            // The gesture ends with the release, after every move before it: a slow message thread
            // may still be taking the moves when the value first passes a mark.
            const bool released = IdleUntil(
                e,
                [&] {
                    std::lock_guard<std::mutex> lock(gHostMutex);
                    return std::find(gHost.mEndEdits.begin(), gHost.mEndEdits.end(), volume) != gHost.mEndEdits.end();
                },
                10000);
            ASSERT_TRUE(released);
            ASSERT_GT(e->getParameter(e, volume), before + 0.05f) << before << " -> " << e->getParameter(e, volume);
            {
                std::lock_guard<std::mutex> lock(gHostMutex);
                bool automated = false;
                for (const auto& [index, value] : gHost.mAutomated)
                    automated = automated || (index == volume && value > before);
                EXPECT_TRUE(automated);
            }

            // With the editor open, a chunk set back brings the dragged value back to the host
            // (the audio component takes it with the next block).
            const float dragged = e->getParameter(e, volume);
            Render(e, 4, 256);
            Idle(e, 200);
            void* data = nullptr;
            const std::intptr_t size = Call(e, effGetChunk, 0, 0, &data);
            ASSERT_GT(size, 0);
            std::string chunk(static_cast<const char*>(data), static_cast<std::size_t>(size));
            e->setParameter(e, volume, 0.1f);
            Render(e, 4, 256);
            Idle(e, 200);
            EXPECT_EQ(Call(e, effSetChunk, 0, static_cast<std::intptr_t>(chunk.size()), chunk.data()), 1);
            EXPECT_NEAR(e->getParameter(e, volume), dragged, 1e-3f);
            Idle(e, 300);
            EXPECT_NEAR(e->getParameter(e, volume), dragged, 1e-3f);
        }

        Call(e, effEditClose);
        Idle(e, 100);
        XDestroyWindow(display, window);
        XSync(display, 0);
    }
    Close(e);
}

} // namespace
