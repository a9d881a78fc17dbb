// What the built bundle plays against what it shows, in JUCE's VST3 host: values set by their host
// texts through the plug-in's own text parsing, a held note or a short phrase, and the pitch or
// level measured in the output. Also a program change while notes sound.
#include "src/tests/plugintesthost.h"
#include "wrapperlib/src/vst3/tests/controllertestsupport.h"

#include "jucevelmoralib/src/presetbrowser/database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The bundle writes its user data (the factory presets it installs, its database) here.
const fs::path kUserData = ControllerTest::MakeUserDataFolder("halx_playedsound_user_");

constexpr double kRate = 48000.0;
constexpr int kBlock = 480;
constexpr double kC3 = 130.8128;   // MIDI key 48

// Bound of the waits on the bundle's own threads: far above what they take.
constexpr auto kPatience = std::chrono::seconds(60);

class PlayedSound : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sJuce = new juce::ScopedJuceInitialiser_GUI(); }
    static void TearDownTestSuite()
    {
        delete sJuce;
        sJuce = nullptr;
    }

    void SetUp() override
    {
        juce::String error;
        mInstance = PluginTest::LoadBundle(kRate, kBlock, &error);
        ASSERT_NE(mInstance, nullptr) << error;
        mInstance->prepareToPlay(kRate, kBlock);
        ASSERT_TRUE(WaitUntilPlaying());
    }
    void TearDown() override
    {
        if (mInstance != nullptr)
            mInstance->releaseResources();
        mInstance.reset();
    }

    juce::AudioProcessorParameter* Param(const std::string& name)
    {
        for (auto* parameter : mInstance->getParameters())
            if (parameter->getName(100).toStdString() == name)
                return parameter;
        ADD_FAILURE() << "no parameter " << name;
        return nullptr;
    }

    // The value the plug-in reads from the text, set as a host sets it.
    void SetText(const std::string& name, const std::string& text)
    {
        auto* parameter = Param(name);
        if (parameter == nullptr)
            return;
        const float value = parameter->getValueForText(text);
        parameter->setValueNotifyingHost(value);
    }

    // One block per event list entry at its sample; the left channel.
    std::vector<float> Render(int samples, juce::MidiBuffer events = {}, bool paced = false)
    {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer(2, kBlock);
        for (int at = 0; at < samples; at += kBlock)
        {
            buffer.clear();
            juce::MidiBuffer midi;
            for (const auto meta : events)
                if (meta.samplePosition >= at && meta.samplePosition < at + kBlock)
                    midi.addEvent(meta.getMessage(), meta.samplePosition - at);
            mInstance->processBlock(buffer, midi);
            out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + kBlock);
            if (paced)
                juce::MessageManager::getInstance()->runDispatchLoopUntil(
                    static_cast<int>(1000.0 * kBlock / kRate));
        }
        return out;
    }

    // A fresh instance loads its start-up preset on the controller's side: plays until a note
    // sounds, then lets it end.
    bool WaitUntilPlaying()
    {
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < kPatience)
        {
            juce::MidiBuffer midi;
            midi.addEvent(juce::MidiMessage::noteOn(1, 48, 0.9f), 0);
            midi.addEvent(juce::MidiMessage::noteOff(1, 48), 9600);
            const std::vector<float> out = Render(9600 + kBlock, midi, true);
            float peak = 0.0f;
            for (float s : out)
                peak = std::max(peak, std::fabs(s));
            if (peak > 1e-3f)
            {
                juce::MidiBuffer silence;
                silence.addEvent(juce::MidiMessage::allNotesOff(1), 0);
                silence.addEvent(juce::MidiMessage::allSoundOff(1), 0);
                Render(static_cast<int>(3.0 * kRate), silence, true);
                return true;
            }
        }
        return false;
    }

    // Every note ended, and a few blocks of silence.
    void Silence()
    {
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::allNotesOff(1), 0);
        Render(kBlock * 10, midi, true);
    }

    // Oscillator 2 alone, its sine untuned, no effects: zero crossings give the pitch.
    void PlainSine()
    {
        SetText("Upper Osc Mix", "100");
        SetText("Upper Osc 2 Wave", "Sine");
        SetText("Upper Osc 2 Fine Tune", "0");
        SetText("FX 1 Type", "Off");
        SetText("FX 2 Type", "Off");
        SetText("Upper Effect 1 Type", "Off");
        SetText("Upper Effect 2 Type", "Off");
        Render(kBlock * 4, {}, true);
    }

    std::unique_ptr<juce::AudioPluginInstance> mInstance;
    static juce::ScopedJuceInitialiser_GUI* sJuce;
};

juce::ScopedJuceInitialiser_GUI* PlayedSound::sJuce = nullptr;

// Times of the rising zero crossings of `samples` from `from` on, in samples (interpolated).
std::vector<double> RisingCrossings(const std::vector<float>& samples, std::size_t from, std::size_t to)
{
    std::vector<double> at;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < to && i < samples.size(); ++i)
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
            at.push_back(static_cast<double>(i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]));
    return at;
}

// The mean frequency between `from` and `to` (samples), Hz; 0 without two crossings.
double Frequency(const std::vector<float>& samples, std::size_t from, std::size_t to)
{
    const std::vector<double> at = RisingCrossings(samples, from, to);
    if (at.size() < 2)
        return 0.0;
    return kRate * static_cast<double>(at.size() - 1) / (at.back() - at.front());
}

double Semitones(double frequency, double reference) { return 12.0 * std::log2(frequency / reference); }

// The pitch of each period from `from` on, in semitones above C3, at the period's end (samples).
std::vector<std::pair<double, double>> PitchTrack(const std::vector<float>& samples, std::size_t from)
{
    const std::vector<double> at = RisingCrossings(samples, from, samples.size());
    std::vector<std::pair<double, double>> track;
    for (std::size_t k = 1; k < at.size(); ++k)
        track.emplace_back(at[k], Semitones(kRate / (at[k] - at[k - 1]), kC3));
    return track;
}

juce::MidiBuffer Notes(std::initializer_list<std::pair<int, int>> onsAt)
{
    juce::MidiBuffer midi;
    for (const auto& [key, at] : onsAt)
        midi.addEvent(juce::MidiMessage::noteOn(1, key, 0.8f), at);
    return midi;
}

// "Osc 2 Range" plays the whole semitones its text names, at both ends, between them and at the
// value a fresh instance holds (every positive text played a semitone lower: "7" a tritone).
TEST_F(PlayedSound, OscillatorTwoRangePlaysTheSemitonesOfItsText)
{
    PlainSine();
    auto pitchOfC3 = [&] {
        const std::vector<float> out = Render(24000, Notes({{48, 0}}), true);
        Silence();
        return Frequency(out, 4800, 24000);
    };
    auto* range = Param("Upper Osc 2 Range");
    ASSERT_NE(range, nullptr);
    range->setValueNotifyingHost(range->getDefaultValue());
    const double atDefault = pitchOfC3();
    SetText("Upper Osc 2 Range", "0");
    const double atZero = pitchOfC3();
    ASSERT_GT(atZero, 100.0);
    EXPECT_NEAR(Semitones(atDefault, atZero), 0.0, 0.02) << "the default plays no interval";
    for (const char* text : {"-12", "-7", "-1", "1", "2", "7", "12", "19", "23", "24"})
    {
        SetText("Upper Osc 2 Range", text);
        EXPECT_NEAR(Semitones(pitchOfC3(), atZero), std::atof(text), 0.05) << "text " << text;
    }
}

// "Portamento Time" reads the time the glide takes: mono, C3 held and C5 joined, oscillator 2's
// sine reaches 90 % of the two octaves after 90 % of the text's time (it took 0.32 of it).
TEST_F(PlayedSound, GlideTakesTheTimeItsTextReads)
{
    PlainSine();
    SetText("Voice Mode", "Mono");
    SetText("Portamento Mode", "On");
    for (const double ms : {100.0, 500.0, 1000.0})
    {
        SCOPED_TRACE(ms);
        SetText("Portamento Time", std::to_string(static_cast<int>(ms)));
        // The mono voice keeps its pitch: C3 glides down from the last C5 first.
        const int second = static_cast<int>(kRate * (0.5 + 1.2 * ms / 1000.0));
        const std::vector<float> out =
            Render(second + static_cast<int>(kRate * ms / 1000.0) + 24000, Notes({{48, 0}, {72, second}}), true);
        Silence();
        EXPECT_NEAR(Semitones(Frequency(out, second - 12000, second), kC3), 0.0, 0.1) << "C3 before the glide";
        double reached = -1.0;
        for (const auto& [at, semitones] : PitchTrack(out, second))
            if (semitones >= 0.9 * 24.0)
            {
                reached = (at - second) / kRate * 1000.0;
                break;
            }
        EXPECT_NEAR(reached, 0.9 * ms, 0.05 * ms + 3.0) << "ms to 90 % of the interval";
    }
}

// "Mono Priority" plays the rule its text names: C3 held, E3 joined, then G2 joined.
TEST_F(PlayedSound, MonoPriorityPlaysTheKeyItsTextNames)
{
    PlainSine();
    SetText("Voice Mode", "Mono");
    SetText("Portamento Mode", "Off");
    struct Case
    {
        const char* text;
        double withE3, withG2; // semitones above C3 that sound
    };
    for (const Case c : {Case{"Low", 0.0, -5.0}, Case{"High", 4.0, 4.0}, Case{"Last", 4.0, -5.0}})
    {
        SCOPED_TRACE(c.text);
        SetText("Mono Priority", c.text);
        EXPECT_EQ(Param("Mono Priority")->getText(Param("Mono Priority")->getValue(), 100), c.text);
        const std::vector<float> out = Render(3 * 24000, Notes({{48, 0}, {52, 24000}, {43, 48000}}), true);
        Silence();
        EXPECT_NEAR(Semitones(Frequency(out, 4800, 24000), kC3), 0.0, 0.1);
        EXPECT_NEAR(Semitones(Frequency(out, 24000 + 4800, 48000), kC3), c.withE3, 0.1);
        EXPECT_NEAR(Semitones(Frequency(out, 48000 + 4800, 72000), kC3), c.withG2, 0.1);
    }
}

// With portamento on, a voice's first note starts on its key: it glided up from key 0 (8 Hz)
// over most of the glide time. Four unison voices: the start-up's note used one of them, three
// play their first note.
TEST_F(PlayedSound, FirstNoteOfAVoiceStartsOnItsKey)
{
    PlainSine();
    SetText("Voice Mode", "Unison");
    SetText("Unison Voices", "4 Voices");
    SetText("Portamento Mode", "On");
    SetText("Portamento Time", "1000");
    const std::vector<float> out = Render(24000, Notes({{48, 0}}), true);
    const auto track = PitchTrack(out, 0);
    ASSERT_GT(track.size(), 20u);
    // From the second period on (the first may start inside the attack).
    for (std::size_t k = 1; k < 20; ++k)
        EXPECT_NEAR(track[k].second, 0.0, 0.1) << "period " << k << " at " << track[k].first / kRate * 1000 << " ms";
}

// A playlist of the browser whose entry `entry` is the factory preset `name` (in the bundle's
// database, once the instance's first scan has ended).
bool AddPlaylistEntry(const std::string& name, int entry)
{
    Velmora::JuceVelmoraLib::Database db((kUserData / "Velmora/Presets/db.db3").string());
    std::string mark;
    const auto start = std::chrono::steady_clock::now();
    while (mark != "0" && std::chrono::steady_clock::now() - start < kPatience)
    {
        mark.clear();
        db.executeText("SELECT value FROM Status WHERE name = 'DBUpdate'", mark);
        if (mark != "0")
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string preset, instrument, playlist;
    db.executeText("SELECT key_id FROM Preset_Id WHERE name = ?", {name}, preset);
    db.executeText("SELECT instrument_key FROM Preset_Id WHERE name = ?", {name}, instrument);
    if (mark != "0" || preset.empty() || instrument.empty())
        return false;
    db.execute("INSERT INTO Playlists (name, idx, instrument_id) VALUES ('Gig', 0, ?)",
               {std::int64_t{std::atoll(instrument.c_str())}});
    db.executeText("SELECT key_id FROM Playlists WHERE name = 'Gig'", playlist);
    if (playlist.empty())
        return false;
    // The browser's playlists hold 128 positions, empty ones without a preset.
    for (int i = 0; i < 128; ++i)
        db.execute("INSERT INTO Preset_Playlists (preset_key, playlist_key, idx) VALUES (?, ?, ?)",
                   {std::int64_t{i == entry ? std::atoll(preset.c_str()) : -1},
                    std::int64_t{std::atoll(playlist.c_str())}, std::int64_t{i}});
    return true;
}

// A program change while a chord sounds (the host's program-change parameter, played in real
// time): the chord fades out, with no step larger than its own (it stopped within a sample), and
// once silent nothing of the old or the new program plays (a fragment of the old one followed a
// few blocks later); a note after the switch plays.
TEST_F(PlayedSound, ProgramChangeFadesTheChordOutAndNothingFollows)
{
    ASSERT_TRUE(AddPlaylistEntry("Round Sub", 1));
    const std::vector<float> chord = Render(48000, Notes({{48, 0}, {55, 0}}), true);
    auto* change = Param("VST_ProgramChange");
    ASSERT_NE(change, nullptr);
    change->setValueNotifyingHost(1.0f / 127.0f);
    // Played on until the chord has ended (the controller loads the preset meanwhile), then 1.5 s.
    constexpr float kSilent = 1e-5f;
    std::vector<float> after;
    std::size_t quiet = 0, silentFrom = 0;
    const auto start = std::chrono::steady_clock::now();
    while (silentFrom == 0 && std::chrono::steady_clock::now() - start < kPatience)
    {
        const std::vector<float> block = Render(kBlock, {}, true);
        for (float v : block)
        {
            after.push_back(v);
            quiet = std::fabs(v) < kSilent ? quiet + 1 : 0;
            if (quiet == 240 && silentFrom == 0)
                silentFrom = after.size();
        }
    }
    ASSERT_NE(silentFrom, 0u) << "the chord ends";
    const std::vector<float> rest = Render(72000, {}, true);
    after.insert(after.end(), rest.begin(), rest.end());

    float chordStep = 0.0f;
    for (std::size_t i = 24000; i < chord.size(); ++i)
        chordStep = std::max(chordStep, std::fabs(chord[i] - chord[i - 1]));
    ASSERT_GT(chordStep, 1e-3f);
    float step = std::fabs(after[0] - chord.back());
    for (std::size_t i = 1; i < after.size(); ++i)
        step = std::max(step, std::fabs(after[i] - after[i - 1]));
    EXPECT_LE(step, 1.5f * chordStep) << "the chord's largest step " << chordStep;

    // Silent from the first 5 ms without a sample above -100 dBFS to the end.
    for (std::size_t i = silentFrom; i < after.size(); ++i)
        if (std::fabs(after[i]) >= kSilent)
        {
            ADD_FAILURE() << "sound " << 20.0 * std::log10(std::fabs(after[i])) << " dBFS at "
                          << (static_cast<double>(i) - static_cast<double>(silentFrom)) / kRate * 1000.0
                          << " ms after the silence began";
            break;
        }

    const std::vector<float> note = Render(24000, Notes({{48, 0}}), true);
    float peak = 0.0f;
    for (float v : note)
        peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.01f) << "the new program plays";
}

// The host's text of a rate whose sync is on names the division it plays, and a time of the
// master delay reads in ms (its division when synced); the arpeggiator's and the sequencer's
// texts say what the editor's read-out says. Each parameter's unit is in its text.
TEST_F(PlayedSound, SyncedRatesAndDelayTimesReadWhatTheyPlay)
{
    // Found before the type renames the FX unit's parameters.
    juce::AudioProcessorParameter* fxTime = Param("FX 1 Param 1");
    ASSERT_NE(fxTime, nullptr);
    struct Case
    {
        const char* why;
        std::vector<std::pair<const char*, const char*>> set; // parameters set by their texts first
        juce::AudioProcessorParameter* parameter;
        float value;
        const char* text;
    };
    const Case cases[] = {
        {"a free LFO", {{"Upper LFO Sync", "Off"}}, Param("Upper LFO Rate"), 0.7524f, "4.00 Hz"},
        {"an LFO at 6 cycles a beat", {{"Upper LFO Sync", "On"}}, Param("Upper LFO Rate"), 0.7524f, "1/24 note"},
        {"an LFO a cycle every 8 beats", {{"Upper LFO Sync", "On"}}, Param("Upper LFO Rate"), 0.0f, "2/1 note"},
        {"a free Nebulo LFO", {{"Upper Nebulo Sync", "Off"}}, Param("Upper Nebulo LFO 1 Rate"), 0.5f, "1.00 Hz"},
        {"a Nebulo LFO twice a beat", {{"Upper Nebulo Sync", "On"}}, Param("Upper Nebulo LFO 2 Rate"), 0.5f,
         "1/8 note"},
        {"a stopped Nebulo LFO", {{"Upper Nebulo Sync", "On"}}, Param("Upper Nebulo LFO 3 Rate"), 0.0f, "Off"},
        {"a free delay", {{"FX 1 Type", "Delay"}, {"FX 1 Delay Sync", "Off"}}, fxTime, 0.7f, "770 ms"},
        {"a synced delay", {{"FX 1 Type", "Delay"}, {"FX 1 Delay Sync", "On"}}, fxTime, 0.7f, "1/20 note"},
        {"a chorus's depth", {{"FX 1 Type", "Chorus"}, {"FX 1 Delay Sync", "On"}}, fxTime, 0.7f, "70 %"},
        {"a free arpeggiator", {{"Arp Sync", "Off"}}, Param("Arp Rate"), 0.7f, "70 %"},
        {"an arpeggiator at 5 steps a beat", {{"Arp Sync", "On"}}, Param("Arp Rate"), 0.7f, "1/20 note"},
        {"a free sequencer", {{"Upper Sequencer Synchro", "Off"}}, Param("Upper Seq Rate"), 112.0f / 240.0f,
         "112.0 BPM"},
        {"a sequencer on the host's tempo", {{"Upper Sequencer Synchro", "On"}}, Param("Upper Seq Rate"), 0.5f,
         "host tempo"},
        {"a step a beat", {}, Param("Upper Seq Quantize"), 4.0f / 128.0f, "1/4 note"},
        {"a stopped sequencer", {}, Param("Upper Seq Quantize"), 0.0f, "Off"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        ASSERT_NE(c.parameter, nullptr);
        for (const auto& [name, text] : c.set)
            SetText(name, text);
        Render(kBlock * 2, {}, true);
        EXPECT_EQ(c.parameter->getText(c.value, 100).toStdString(), c.text);
        EXPECT_EQ(c.parameter->getLabel().toStdString(), "") << "a unit beside the text";
    }
    // Other parameters keep their units apart.
    EXPECT_EQ(Param("Upper Filter Cutoff")->getLabel().toStdString(), "Hz");
}

} // namespace
