// The bundle's VST2 entry through a small AEffect host.
#include <pluginterfaces/fst/aeffectx.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kModule = std::string(HALX_BUNDLE_DIR) + "/Contents/x86_64-linux/halcyonx_vst3.so";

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
};
HostScript gHost;
// The plug-in calls the host from its message thread too.
std::mutex gHostMutex;

constexpr int kAudioMasterVendorSpecific = 35;

std::intptr_t HostCallback(AEffect*, int opcode, int index, std::intptr_t value, void* ptr, float)
{
    std::lock_guard<std::mutex> lock(gHostMutex);
    gHost.mOpcodes.push_back(opcode);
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
    EXPECT_EQ(e->flags & effFlagsHasEditor, 0); // no view yet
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

} // namespace
