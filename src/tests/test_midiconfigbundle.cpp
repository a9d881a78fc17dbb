// The shipped MIDI configuration through the built bundle in JUCE's VST3 host: a fresh
// instance answers the "Default" controllers with their parameters, so a controller of the
// host's MIDI buffer changes the sound without any learning. A user configuration saved in the
// user's data folder is read after the shipped one and wins.

#include "src/tests/plugintesthost.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace PluginTest;

constexpr float kLoud = 0.01f;

const std::string kUserData = [] {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("halx_midiconfig_bundle_" + std::to_string(::getpid())))
                                 .string();
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    ::setenv("VELMORA_PROGRAMDATA_DIR", path.c_str(), 1);
    return path;
}();

class Hosted
{
public:
    Hosted()
    {
        int classes = 0;
        auto instance = LoadBundle(48000.0, 512, nullptr, &classes);
        if (classes != 1)
            return;
        mInstance = std::move(instance);
        if (mInstance != nullptr)
            mInstance->prepareToPlay(48000.0, 512);
    }
    ~Hosted()
    {
        if (mInstance != nullptr)
            mInstance->releaseResources();
    }

    // Renders blocks after the events of the first one; the brightness (mean absolute
    // sample-to-sample step) and the peak of the last blocks.
    struct Sound
    {
        float brightness = 0.0f;
        float peak = 0.0f;
    };
    Sound Render(int blocks, const juce::MidiBuffer& first)
    {
        juce::AudioBuffer<float> buffer(2, 512);
        Sound sound;
        int counted = 0;
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            juce::MidiBuffer midi = b == 0 ? first : juce::MidiBuffer();
            mInstance->processBlock(buffer, midi);
            if (b < blocks - 8)
                continue;
            const float* samples = buffer.getReadPointer(0);
            for (int i = 1; i < 512; ++i)
                sound.brightness += std::abs(samples[i] - samples[i - 1]);
            counted += 511;
            sound.peak = std::max(sound.peak, buffer.getMagnitude(0, 0, 512));
        }
        sound.brightness /= static_cast<float>(counted);
        return sound;
    }
    static juce::MidiBuffer Controller(int number, int value)
    {
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::controllerEvent(1, number, value), 0);
        return midi;
    }
    static juce::MidiBuffer Note()
    {
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, 48, static_cast<juce::uint8>(110)), 0);
        return midi;
    }
    // The value of the parameter of that name, -1 when there is none.
    float Value(const juce::String& name)
    {
        for (auto* parameter : mInstance->getParameters())
            if (parameter->getName(64) == name)
                return parameter->getValue();
        return -1.0f;
    }

    std::unique_ptr<juce::AudioPluginInstance> mInstance;
};

TEST(MidiConfigBundle, AFreshInstanceAnswersTheDefaultControllers)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    Hosted host;
    ASSERT_NE(host.mInstance, nullptr);
    host.Render(1, {});
    ASSERT_GT(host.Render(30, Hosted::Note()).peak, kLoud);

    // Controller 74 (the filter cutoff in "Default"): closed, the held note darkens; open, it
    // is bright again.
    const Hosted::Sound closed = host.Render(30, Hosted::Controller(74, 0));
    const Hosted::Sound open = host.Render(30, Hosted::Controller(74, 127));
    EXPECT_GT(open.brightness, 2.0f * closed.brightness) << closed.brightness << " " << open.brightness;

    // Controller 71 (the filter resonance), with the cutoff half open: the sound at full
    // resonance differs from none.
    // Each measure strikes the note again: the init sound decays while it is held.
    const auto struck = [](juce::MidiBuffer midi) {
        midi.addEvents(Hosted::Note(), 0, -1, 1);
        return midi;
    };
    host.Render(30, Hosted::Controller(74, 64));
    const Hosted::Sound plain = host.Render(30, struck(Hosted::Controller(71, 0)));
    const Hosted::Sound resonant = host.Render(30, struck(Hosted::Controller(71, 127)));
    EXPECT_GT(std::abs(resonant.brightness - plain.brightness), 0.1f * plain.brightness)
        << plain.brightness << " " << resonant.brightness;
    EXPECT_GT(resonant.peak, kLoud);
}

TEST(MidiConfigBundle, TheUserConfigurationIsReadAfterTheShippedOne)
{
    // The user's saved table: controller 74 moved to the resonance, the cutoff on controller 20.
    const std::filesystem::path folder = std::filesystem::path(kUserData) / "Velmora";
    std::filesystem::path userFile;
    {
        // A first instance: its controller saves the table where the user's file belongs.
        juce::ScopedJuceInitialiser_GUI juceRuntime;
        Hosted first;
        ASSERT_NE(first.mInstance, nullptr);
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().filename() == "plugin.prefmidi.xml")
            userFile = entry.path();
    ASSERT_FALSE(userFile.empty()) << "the controller saves its table in the user's data folder";
    std::ofstream(userFile) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                               "<rootnode>\n"
                               "  <defaultmidiconfig name=\"Mine\"/>\n"
                               "  <midiconfig name=\"Mine\">\n"
                               "    <assignment controller=\"74\" channel=\"0\" paramid=\"27\" min=\"0\" max=\"1\" "
                               "isrelative=\"0\"/>\n"
                               "    <assignment controller=\"20\" channel=\"0\" paramid=\"26\" min=\"0\" max=\"1\" "
                               "isrelative=\"0\"/>\n"
                               "  </midiconfig>\n"
                               "</rootnode>\n";

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    Hosted host;
    ASSERT_NE(host.mInstance, nullptr);
    host.Render(1, {});
    const Hosted::Sound held = host.Render(30, Hosted::Note());
    ASSERT_GT(held.peak, kLoud);
    // Not the cutoff any more: controller 74 at 0 leaves the note bright.
    const Hosted::Sound low = host.Render(30, Hosted::Controller(74, 0));
    EXPECT_GT(low.brightness, 0.5f * held.brightness) << held.brightness << " " << low.brightness;
    EXPECT_GT(low.peak, kLoud);
    // The user's cutoff controller closes the filter.
    const Hosted::Sound closed = host.Render(30, Hosted::Controller(20, 0));
    EXPECT_LT(closed.brightness, 0.5f * held.brightness) << held.brightness << " " << closed.brightness;
}

} // namespace
