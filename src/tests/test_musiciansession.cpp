// A musician's session with the built bundle in JUCE's VST3 host under Xvfb, driven through the
// editor with the X pointer and keyboard: a factory preset double-clicked in the browser, notes
// from the on-screen keyboard and from MIDI, the cutoff knob dragged, a MIDI controller learned
// to the cutoff, a user preset saved from the toolbar's dialog, and the plug-in closed and
// opened again with the same values, the same learned controller and the same sound. Pictures
// of the steps are saved in the build folder.
#include "src/tests/editortesthost.h"

#include "src/tests/hoststate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using namespace PluginTest;
namespace fs = std::filesystem;

// The editor opens at 100 %: the description's units (those of 200 %) are halved.
constexpr int kGuiSizeIndex = 1;
constexpr int kWidth = 1200, kHeight = 780;

juce::Point<int> At(int x, int y)
{
    return {x * kWidth / 2400, y * kHeight / 1560};
}

// Places in the description's units (the centres of the controls).
const juce::Point<int> kTabSynth = At(910 + 88, 24 + 26);
const juce::Point<int> kTabBrowser = At(1646 + 88, 24 + 26);
const juce::Point<int> kLearnButton = At(2116 + 48, 24 + 26);
const juce::Point<int> kSettingsButton = At(310 + 514 + 35, 26 + 4 + 20);
// Page (20, 112), filter section (1032, 0), knob (48, 90) of 112.
const juce::Point<int> kCutoffKnob = At(20 + 1032 + 48 + 56, 112 + 90 + 56);
// Page (20, 112), list (500, 230), rows of 52.
juce::Point<int> ResultRow(int row)
{
    return At(20 + 500 + 300, 112 + 230 + 52 * row + 26);
}
// The keyboard from note 36 at (376, 1168), 2004 wide, 36 white keys: a white key's lower part.
juce::Point<int> WhiteKey(int whiteIndex)
{
    return At(376 + (2004 * (2 * whiteIndex + 1)) / 72, 1168 + 320);
}
// Page (20, 112), the search field (500, 24) of 700 x 64.
const juce::Point<int> kSearchBar = At(20 + 500 + 350, 112 + 24 + 32);
// The save dialog's box at (700, 360): the name field and the Save button.
const juce::Point<int> kSaveName = At(700 + 40 + 460, 360 + 90 + 28);
const juce::Point<int> kSaveOk = At(700 + 780 + 90, 360 + 590 + 26);

constexpr int kBlock = 512;
constexpr double kRate = 48000.0;
constexpr int kLearnedController = 21;
const char* const kUserPresetName = "Session Take";
const char* const kCutoff = "Upper Filter Cutoff";

juce::File Output(const std::string& name)
{
    return juce::File(juce::String(HALX_TEST_OUTPUT_DIR)).getChildFile(name);
}

// What a phrase sounds like: loudness, brightness (slope energy against signal energy), whether
// every sample was finite.
struct Sound
{
    double loudness = 0.0;
    double brightness = 0.0;
    bool finite = true;
};

void Accumulate(const juce::AudioBuffer<float>& buffer, double& energy, double& slope, float& previous, bool& finite)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float s = buffer.getSample(0, i);
        finite = finite && std::isfinite(s) && std::isfinite(buffer.getSample(1, i));
        energy += static_cast<double>(s) * s;
        const double d = static_cast<double>(s) - previous;
        slope += d * d;
        previous = s;
    }
}

Sound Measure(double energy, double slope, std::size_t samples, bool finite)
{
    Sound sound;
    sound.loudness = samples > 0 ? std::sqrt(energy / static_cast<double>(samples)) : 0.0;
    sound.brightness = energy > 0.0 ? std::sqrt(slope / energy) : 0.0;
    sound.finite = finite;
    return sound;
}

void Render(juce::AudioPluginInstance& instance, juce::MidiBuffer midi, juce::AudioBuffer<float>& buffer)
{
    buffer.clear();
    instance.processBlock(buffer, midi);
}

// Silence until every voice has ended.
void LetRingOut(juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> buffer(2, kBlock);
    juce::MidiBuffer off;
    off.addEvent(juce::MidiMessage::allNotesOff(1), 0);
    off.addEvent(juce::MidiMessage::allSoundOff(1), 0);
    Render(instance, off, buffer);
    for (int b = 0; b < static_cast<int>(2.0 * kRate / kBlock); ++b)
        Render(instance, {}, buffer);
}

// Two notes from MIDI held for a while, measured after their attack; averaged over three
// phrases (free-running modulation makes one phrase differ from the next).
Sound MidiPhrase(juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> buffer(std::max(2, instance.getTotalNumOutputChannels()), kBlock);
    double energy = 0.0, slope = 0.0;
    std::size_t samples = 0;
    bool finite = true;
    for (int phrase = 0; phrase < 3; ++phrase)
    {
        float previous = 0.0f;
        for (int b = 0; b < 100; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                for (int note : {57, 64})
                    midi.addEvent(juce::MidiMessage::noteOn(1, note, 0.8f), 0);
            if (b == 99)
                for (int note : {57, 64})
                    midi.addEvent(juce::MidiMessage::noteOff(1, note), kBlock - 1);
            Render(instance, midi, buffer);
            if (b >= 20)
            {
                Accumulate(buffer, energy, slope, previous, finite);
                samples += static_cast<std::size_t>(kBlock);
            }
        }
        LetRingOut(instance);
    }
    return Measure(energy, slope, samples, finite);
}

double RelativeDifference(double a, double b)
{
    return std::fabs(a - b) / std::max({a, b, 1e-9});
}

// A MIDI controller in the next block, rendered on an audio thread of its own: JUCE's host
// passes the controller to the edit controller's helper parameter from the block, which on the
// message thread it does at once, within its processing lock, and the learn that follows asks
// the host to restart under that same lock.
void SendController(juce::AudioPluginInstance& instance, int controller, int value)
{
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, kBlock);
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::controllerEvent(1, controller, value), 0);
        Render(instance, midi, buffer);
    });
    audio.join();
}

// Pumps the message loop with audio blocks running until the condition holds.
bool PlayUntil(juce::AudioPluginInstance& instance, const std::function<bool()>& condition, int timeoutMs = 5000)
{
    juce::AudioBuffer<float> buffer(2, kBlock);
    return PumpUntil([&] {
        Render(instance, {}, buffer);
        return condition();
    },
                     timeoutMs);
}

std::string StatePresetName(juce::AudioPluginInstance& instance)
{
    return StateOf(instance).mId.mName;
}

// The cutoff as the plug-in keeps it (its controller's state); -1 when the state lacks it.
float StateCutoff(juce::AudioPluginInstance& instance)
{
    const auto values = StateOf(instance).mValues;
    const auto found = values.find("PROG1_LpfCut");
    return found == values.end() ? -1.0f : found->second;
}

// The names whose values differ between two records (or that one of them lacks).
std::vector<std::string> DifferingValues(const Velmora::JuceVelmoraLib::PresetData& a,
                                         const Velmora::JuceVelmoraLib::PresetData& b, float tolerance)
{
    std::vector<std::string> names;
    for (const auto& [name, value] : a.mValues)
    {
        const auto other = b.mValues.find(name);
        if (other == b.mValues.end() || std::fabs(other->second - value) > tolerance)
            names.push_back(name);
    }
    for (const auto& [name, value] : b.mValues)
        if (a.mValues.count(name) == 0)
            names.push_back(name);
    return names;
}

std::vector<float> Values(juce::AudioPluginInstance& instance)
{
    std::vector<float> values;
    for (auto* parameter : instance.getParameters())
        values.push_back(parameter->getValue());
    return values;
}

// The names of the parameters whose values differ by more than the tolerance.
std::vector<std::string> Differing(juce::AudioPluginInstance& a, const std::vector<float>& expected, float tolerance)
{
    std::vector<std::string> names;
    const auto& parameters = a.getParameters();
    for (int i = 0; i < parameters.size() && i < static_cast<int>(expected.size()); ++i)
        if (std::fabs(parameters[i]->getValue() - expected[static_cast<std::size_t>(i)]) > tolerance)
            names.push_back(parameters[i]->getName(256).toStdString());
    return names;
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += name + "; ";
    return text;
}

class MusicianSession : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The plug-in's user data (presets, preferences, MIDI learn) and a home of the run's own.
        sSuite.Start("halx-session-", kWidth + 40, kHeight + 40, true);
        if (!sSuite.DataFolder().empty())
            sSuite.SetGuiSize(kGuiSizeIndex, 5);
    }
    static void TearDownTestSuite() { sSuite.Stop(); }
    void SetUp() override
    {
        HALX_REQUIRE_X_DISPLAY(sSuite.HasDisplay());
        ASSERT_FALSE(sSuite.DataFolder().empty());
    }

    static std::unique_ptr<juce::AudioPluginInstance> Create()
    {
        juce::String error;
        auto instance = LoadBundle(kRate, kBlock, &error);
        EXPECT_NE(instance, nullptr) << error;
        if (instance != nullptr)
        {
            instance->enableAllBuses();
            instance->prepareToPlay(kRate, kBlock);
        }
        return instance;
    }

    // The picture of the editor, saved in the build folder.
    static juce::Image Picture(const EditorWindow& window, const std::string& name)
    {
        const juce::Image image = Capture(window.ScreenBounds());
        EXPECT_TRUE(SavePng(image, Output("session-" + name + ".png"))) << name;
        return image;
    }

    static fs::path UserPresets() { return sSuite.DataFolder() / "Velmora/Presets"; }

    static inline EditorSuite sSuite;
};

TEST_F(MusicianSession, PlaysThroughASessionFromOpeningToReopening)
{
    auto instance = Create();
    ASSERT_NE(instance, nullptr);
    // The editor edits the Upper program.
    juce::AudioProcessorParameter* cutoff = ParameterNamed(*instance, kCutoff);
    ASSERT_NE(cutoff, nullptr);

    // 1. The editor opens at its size and is painted.
    auto window = std::make_unique<EditorWindow>(*instance);
    ASSERT_TRUE(*window) << "the bundle gives its host no editor";
    ASSERT_TRUE(PumpUntil([&] { return window->Editor()->getWidth() == kWidth && window->Editor()->getHeight() == kHeight; }))
        << window->Editor()->getBounds().toString();
    const juce::Point<int> origin = window->ScreenBounds().getPosition();
    // A fresh instance starts on the init preset.
    std::string initName;
    ASSERT_TRUE(PlayUntil(*instance, [&] {
        initName = StatePresetName(*instance);
        return !initName.empty();
    }, 20000));
    Pump(300);
    EXPECT_GT(DistinctColours(Picture(*window, "1-opened")), 40);

    // A quick click on a key of the init sound: pressed and released before the next block is
    // rendered, the note still sounds.
    {
        juce::AudioBuffer<float> buffer(2, kBlock);
        Click(origin + WhiteKey(16)); // E4
        float peak = 0.0f;
        for (int b = 0; b < 40; ++b)
        {
            Pump(2);
            Render(*instance, {}, buffer);
            peak = std::max(peak, buffer.getMagnitude(0, 0, kBlock));
        }
        RecordProperty("quick_click_peak", std::to_string(peak));
        EXPECT_GT(peak, 1e-3f) << "a quick click on a key is not heard";
    }
    LetRingOut(*instance);

    // 2. The browser's list of factory presets: a double click on a row loads it. The list
    // fills once the instance's first scan of the presets has ended, so the row is tried again
    // until the preset changes.
    const std::vector<float> beforePreset = Values(*instance);
    Click(origin + kTabBrowser);
    std::string loadedName = initName;
    for (int attempt = 0; attempt < 30 && loadedName == initName; ++attempt)
    {
        Pump(200);
        DoubleClick(origin + ResultRow(2));
        PlayUntil(*instance, [&] {
            loadedName = StatePresetName(*instance);
            return loadedName != initName;
        }, 1500);
    }
    Picture(*window, "2-browser");
    ASSERT_NE(loadedName, initName) << "a double click on a row loads no preset";
    bool isFactory = false;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(HALX_BUNDLE_DIR) / "Contents/Resources/presets"))
        isFactory = isFactory || (entry.is_regular_file() && entry.path().filename() == loadedName &&
                                  entry.path().string().find("/Factory/") != std::string::npos);
    EXPECT_TRUE(isFactory) << loadedName << " is no factory preset of the bundle";
    // The host's parameters follow the preset.
    PlayUntil(*instance, [&] { return Differing(*instance, beforePreset, 0.02f).size() > 10; }, 3000);
    EXPECT_GT(Differing(*instance, beforePreset, 0.02f).size(), 10u) << "the host sees the same values";
    LetRingOut(*instance);

    // 3. A key of the on-screen keyboard held with the pointer sounds; then notes from MIDI.
    Click(origin + kTabSynth);
    Pump(200);
    {
        juce::AudioBuffer<float> buffer(2, kBlock);
        double energy = 0.0, slope = 0.0;
        float previous = 0.0f;
        bool finite = true;
        std::size_t samples = 0;
        PointerMove(origin + WhiteKey(14)); // C4
        Pump(30);
        PointerButton(true);
        const bool sounded = PumpUntil([&] {
            Render(*instance, {}, buffer);
            return buffer.getMagnitude(0, 0, kBlock) > 1e-3f;
        }, 5000);
        float heldPeak = 0.0f;
        for (int b = 0; b < 40; ++b)
        {
            Pump(2);
            Render(*instance, {}, buffer);
            Accumulate(buffer, energy, slope, previous, finite);
            samples += kBlock;
            heldPeak = std::max(heldPeak, buffer.getMagnitude(0, 0, kBlock));
        }
        Picture(*window, "3-key-held");
        const Sound key = Measure(energy, slope, samples, finite);
        EXPECT_TRUE(sounded) << "a key held with the pointer is not heard";
        EXPECT_TRUE(key.finite);
        EXPECT_GT(key.loudness, 1e-3);
        // Released while the audio runs on: the voice ends within its release (the preset's is
        // long), a hundredth of the held level at the most after up to 40 s of sound.
        PointerButton(false);
        std::string levels;
        bool ended = false;
        for (int b = 0; b < static_cast<int>(40.0 * kRate / kBlock) && !ended; ++b)
        {
            if (b % 4 == 0)
                Pump(1);
            Render(*instance, {}, buffer);
            const float level = buffer.getMagnitude(0, 0, kBlock);
            if (b % 200 == 0)
                levels += std::to_string(level) + " ";
            ended = level < heldPeak / 100.0f;
        }
        Picture(*window, "3-key-released");
        EXPECT_TRUE(ended) << "the released key keeps sounding (held at " << heldPeak << "): " << levels;
    }
    LetRingOut(*instance);
    LetRingOut(*instance);
    const Sound midiBefore = MidiPhrase(*instance);
    EXPECT_TRUE(midiBefore.finite);
    EXPECT_GT(midiBefore.loudness, 1e-3) << "notes from MIDI are not heard";

    // 4. The cutoff knob dragged with the pointer: a gesture the host sees, and another sound.
    {
        const float start = cutoff->getValue();
        const int direction = start > 0.5f ? 1 : -1; // down from a high cutoff, up from a low one
        EditRecorder recorder(*instance);
        Drag(origin + kCutoffKnob, origin + kCutoffKnob + juce::Point<int>(0, direction * 120));
        ASSERT_TRUE(PumpUntil([&] {
            const auto edits = recorder.For(cutoff->getParameterIndex());
            return !edits.empty() && edits.back().mKind == 'e';
        }, 3000)) << "the drag reaches the host with no gesture";
        const auto edits = recorder.For(cutoff->getParameterIndex());
        EXPECT_EQ(edits.front().mKind, 'b');
        EXPECT_GT(edits.size(), 3u);
        EXPECT_GT(std::fabs(cutoff->getValue() - start), 0.1f) << start << " -> " << cutoff->getValue();
        EXPECT_EQ(direction > 0, cutoff->getValue() < start);
        Picture(*window, "4-cutoff-dragged");
        const Sound after = MidiPhrase(*instance);
        EXPECT_TRUE(after.finite);
        EXPECT_GT(after.loudness, 1e-4);
        EXPECT_GT(RelativeDifference(midiBefore.brightness, after.brightness), 0.1)
            << "the sound keeps its brightness " << midiBefore.brightness << " -> " << after.brightness;
        EXPECT_EQ(direction > 0, after.brightness < midiBefore.brightness);
    }

    // 5. MIDI learn: the toolbar's Learn button, a click on the cutoff knob selects it, and the
    // first controller that moves is learned; afterwards the controller moves the cutoff. The
    // plug-in applies a learned controller itself (its engine, and its controller whose state
    // the host saves) and tells the host as an edit: the host's parameter follows.
    {
        const auto near = [&](int value) {
            return std::fabs(StateCutoff(*instance) - value / 127.0f) < 0.01f &&
                   std::fabs(cutoff->getValue() - value / 127.0f) < 0.01f;
        };
        Click(origin + kLearnButton);
        Pump(200);
        const float beforeLearnClick = StateCutoff(*instance);
        Click(origin + kCutoffKnob);
        Pump(300);
        EXPECT_NEAR(StateCutoff(*instance), beforeLearnClick, 1e-4f) << "a click in MIDI learn edits the knob";
        Picture(*window, "5-learning");
        SendController(*instance, kLearnedController, 90);
        EXPECT_TRUE(PlayUntil(*instance, [&] { return near(90); }, 3000))
            << "the controller is not learned: the cutoff is at " << StateCutoff(*instance) << ", the host has "
            << cutoff->getValue();
        Picture(*window, "5-learned");
        Click(origin + kLearnButton);
        Pump(300);

        const juce::Rectangle<int> knob =
            juce::Rectangle<int>(0, 0, 112 * kWidth / 2400, 112 * kWidth / 2400).withCentre(origin + kCutoffKnob);
        SendController(*instance, kLearnedController, 20);
        EXPECT_TRUE(PlayUntil(*instance, [&] { return near(20); }, 3000)) << StateCutoff(*instance) << " " << cutoff->getValue();
        Pump(200);
        const juce::Image low = Capture(window->ScreenBounds());
        const Sound dark = MidiPhrase(*instance);
        SendController(*instance, kLearnedController, 110);
        EXPECT_TRUE(PlayUntil(*instance, [&] { return near(110); }, 3000)) << StateCutoff(*instance);
        Pump(200);
        const juce::Image high = Picture(*window, "5-controller-moved");
        const Sound bright = MidiPhrase(*instance);
        // The knob shows it, and it is heard.
        const juce::Rectangle<int> moved = ChangedArea(low, high) + window->ScreenBounds().getPosition();
        EXPECT_FALSE(moved.isEmpty()) << "the knob does not follow the controller";
        EXPECT_TRUE(knob.expanded(8).contains(moved)) << moved.toString() << " beyond the knob " << knob.toString();
        EXPECT_TRUE(dark.finite && bright.finite);
        EXPECT_GT(bright.brightness, dark.brightness * 1.1) << dark.brightness << " -> " << bright.brightness;
        SendController(*instance, kLearnedController, 64);
        EXPECT_TRUE(PlayUntil(*instance, [&] { return near(64); }, 3000)) << StateCutoff(*instance);
    }

    // 6. The toolbar's settings menu, "Save As...", a name typed in the dialog and Save: the
    // preset is a file of the user's presets folder and the instance's preset.
    {
        Click(origin + kSettingsButton);
        Pump(300);
        Picture(*window, "6-menu");
        // "Save" is disabled on a factory preset: the first item the arrow key reaches is
        // "Save As...".
        PressKey(XK_Down);
        PressKey(XK_Return);
        Pump(400);
        Click(origin + kSaveName);
        PressKey(XK_a, {XK_Control_L});
        TypeText(kUserPresetName);
        Pump(200);
        Picture(*window, "6-save-dialog");
        Click(origin + kSaveOk);
        fs::path saved;
        const bool written = PumpUntil([&] {
            std::error_code error;
            for (fs::recursive_directory_iterator it(UserPresets(), error), end; !error && it != end; it.increment(error))
                if (it->is_regular_file() && it->path().filename() == kUserPresetName)
                    saved = it->path();
            return !saved.empty();
        }, 5000);
        Picture(*window, "6-saved");
        ASSERT_TRUE(written) << "no file " << kUserPresetName << " under " << UserPresets();
        EXPECT_EQ(saved.string().find("/Factory/"), std::string::npos) << saved;
        EXPECT_GT(fs::file_size(saved), 100u);
        EXPECT_TRUE(PlayUntil(*instance, [&] { return StatePresetName(*instance) == kUserPresetName; }, 3000))
            << StatePresetName(*instance);
    }

    // 7. Closed and opened again from the host's state: the same values, the same learned
    // controller and the same sound.
    const Velmora::JuceVelmoraLib::PresetData controllerState = StateOf(*instance);
    const Velmora::JuceVelmoraLib::PresetData componentState = StateOf(*instance, "IComponent");
    ASSERT_GT(controllerState.mValues.size(), 100u);
    const Sound expected = MidiPhrase(*instance);
    juce::MemoryBlock state;
    instance->getStateInformation(state);
    window.reset();
    instance.reset();
    Pump(200);

    auto reopened = Create();
    ASSERT_NE(reopened, nullptr);
    reopened->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    const auto same = [&] {
        return DifferingValues(StateOf(*reopened), controllerState, 1e-4f).empty() &&
               DifferingValues(StateOf(*reopened, "IComponent"), componentState, 1e-4f).empty();
    };
    EXPECT_TRUE(PlayUntil(*reopened, same, 10000))
        << "controller: " << Joined(DifferingValues(StateOf(*reopened), controllerState, 1e-4f))
        << " component: " << Joined(DifferingValues(StateOf(*reopened, "IComponent"), componentState, 1e-4f));
    EXPECT_EQ(StatePresetName(*reopened), kUserPresetName);
    juce::AudioProcessorParameter* cutoffAgain = ParameterNamed(*reopened, kCutoff);
    ASSERT_NE(cutoffAgain, nullptr);
    // The host rereads the values when the plug-in asks it to, once its state call is over.
    PumpUntil([&] { return std::fabs(cutoffAgain->getValue() - 64 / 127.0f) < 0.01f; }, 2000);
    EXPECT_NEAR(cutoffAgain->getValue(), 64 / 127.0f, 0.01f) << "the host sees another cutoff";
    window = std::make_unique<EditorWindow>(*reopened);
    ASSERT_TRUE(*window);
    ASSERT_TRUE(PumpUntil([&] { return window->Editor()->getWidth() == kWidth; }));
    Pump(300);
    Picture(*window, "7-reopened");
    const Sound actual = MidiPhrase(*reopened);
    EXPECT_TRUE(actual.finite);
    EXPECT_LT(RelativeDifference(expected.loudness, actual.loudness), 0.15) << expected.loudness << " -> " << actual.loudness;
    EXPECT_LT(RelativeDifference(expected.brightness, actual.brightness), 0.15)
        << expected.brightness << " -> " << actual.brightness;
    // The learned controller still drives the cutoff.
    SendController(*reopened, kLearnedController, 30);
    EXPECT_TRUE(PlayUntil(*reopened, [&] { return std::fabs(StateCutoff(*reopened) - 30 / 127.0f) < 0.01f; }, 3000))
        << "the learned controller is lost: the cutoff stays at " << StateCutoff(*reopened);

    // The user preset found with the browser's search and loaded again by a double click: the
    // cutoff it was saved with is back.
    Click(origin + kTabBrowser);
    Pump(300);
    Click(origin + kSearchBar);
    TypeText("Session");
    Pump(600);
    std::string reloaded;
    for (int attempt = 0; attempt < 10 && std::fabs(StateCutoff(*reopened) - 64 / 127.0f) > 0.01f; ++attempt)
    {
        DoubleClick(origin + ResultRow(0));
        PlayUntil(*reopened, [&] { return std::fabs(StateCutoff(*reopened) - 64 / 127.0f) < 0.01f; }, 1500);
    }
    Picture(*window, "7-user-preset-reloaded");
    EXPECT_NEAR(StateCutoff(*reopened), 64 / 127.0f, 0.01f) << "the saved preset is not loaded from the browser";
    EXPECT_EQ(StatePresetName(*reopened), kUserPresetName);
    EXPECT_TRUE(DifferingValues(StateOf(*reopened), controllerState, 1e-4f).size() <= 1u)
        << Joined(DifferingValues(StateOf(*reopened), controllerState, 1e-4f));
    window.reset();
}

} // namespace
