/*
 * Builds the factory presets from sounds designed in Hz, milliseconds, cents and percent, and
 * writes them as a folder tree. Sounds lists the designs with their levels; MakePreset lays each
 * one over the defaults that EngineDefaults gathers, with WriteProgram converting the units to
 * parameter values. Those defaults also fix which keys a preset may hold, so they must be gathered
 * first. WriteFactoryTree saves the result, clears what earlier runs left in the Factory folder
 * and renews the featured list. MakeBulkPresets varies the same designs to make any number of
 * presets. A missing key or level throws.
 */
#include "tools/presetgen/factorypresets.h"

#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/preset/ipresetparamwrapper.h"
#include "jucevelmoralib/src/preset/safefile.h"
#include "tools/contentsgen/contentsbuilder.h"
#include "tools/contentsgen/paramtable.h"
#include "engine/src/parameters/unitcurves.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>

namespace Velmora::PresetGen {

namespace fs = std::filesystem;
using namespace JuceVelmoraLib;

namespace {

// --- units of the engine's mappings ------------------------------------------------------
// Each value in its unit through the curve the engine reads it with (unitcurves.h).
namespace units = halcyonx::units;
// The curve is evaluated in double and narrowed last, since presets hold floats.
float Unit(std::span<const float> curve, double unit) { return static_cast<float>(units::CurveValue(curve, unit)); }
// A low-pass cutoff by where it resonates.
float CutoffHz(double hz) { return Unit(units::kLowPassResonanceHz, hz); }
float HighPassHz(double hz) { return Unit(units::kHighPassCutoffHz, hz); }
float AttackMs(double ms) { return Unit(units::kAttackMs, ms); }
float DecayMs(double ms) { return Unit(units::kDecayMs, ms); }
float ReleaseMs(double ms) { return Unit(units::kReleaseMs, ms); }
float LfoHz(double hz) { return Unit(units::kLfoRateHz, hz); }
float LfoDelayMs(double ms) { return Unit(units::kLfoDelayMs, ms); }
// The voice control glides over T x 1e-5 x rate blocks of 32 samples for the glide curve's value
// T, that is 0.32 T ms: a glide is designed by the time it plays.
constexpr double kGlidePlayedPerCurveMs = 0.32;
// One block of 32 samples lasts 32 / rate seconds, so the rate cancels out and T plays as T x
// 32e-5 s = 0.32 T ms. A glide of 60 ms therefore looks up 60 / 0.32 = 187.5 on the curve.
float GlideMs(double ms) { return Unit(units::kGlideMs, ms / kGlidePlayedPerCurveMs); }
float Cents(double cents) { return static_cast<float>(units::FineTuneValue(cents)); }
// Percent of a 0..100 % range.
float Pct(double percent) { return static_cast<float>(std::clamp(percent / 100.0, 0.0, 1.0)); }
// A bipolar -100..100 % range.
float Bipolar(double percent) { return static_cast<float>(std::clamp((percent + 100.0) / 200.0, 0.0, 1.0)); }

// Switch positions.
namespace Wave1 { constexpr float Triangle = 0.0f, Saw = 1.0f / 3, Rectangle = 2.0f / 3, Square = 1.0f; }
namespace Wave2 { constexpr float Sine = 0.0f, Saw = 1.0f / 3, Rectangle = 2.0f / 3, Noise = 1.0f; }
namespace Range1 { constexpr float Feet16 = 0.0f, Feet8 = 1.0f / 3, Feet4 = 2.0f / 3, Feet2 = 1.0f; }
namespace Voices { constexpr float Mono = 0.25f, Unison = 0.5f, Poly = 0.75f; }
constexpr float kOn = 1.0f;
constexpr float kVelocityToVcaLevel = 1.0f; // the last of the velocity routing's destinations
constexpr float kChorusUnit = 0.25f;        // effect unit type: stereo chorus
constexpr float k24dB = 1.0f;
constexpr float k12dB = 0.0f;

// One program's settings, written under "PROG<n>_".
struct Program
{
    // These defaults are the common start of the *Base functions, so changing one alters every
    // sound that does not set that field itself. Waves and ranges are raw switch positions and are
    // written unconverted.
    float osc1Wave = Wave1::Saw, osc1Range = Range1::Feet8;
    // A mix of 0 becomes 0.5, the middle of the parameter, through Bipolar.
    float osc2Wave = Wave2::Saw, osc2Detune = 7, oscMix = 0; // cents; -100 osc 1 .. 100 osc 2
    // sync is a switch, 0 or kOn; pulseWidth is a percentage.
    float sync = 0, pulseWidth = 50;
    // The cutoff is in Hz and slope is a raw switch position; the other three are percentages. Pct
    // clamps silently, so 120 would be stored as 100.
    float cutoff = 2000, resonance = 0, slope = k24dB, envAmount = 30, keyFollow = 60;
    // The f fields go to envelope 1, which shapes the filter, and the a fields to envelope 2, for
    // the amplifier. Attack, decay and release are milliseconds, sustain a percentage.
    float fAttack = 0, fDecay = 400, fSustain = 50, fRelease = 300;
    float aAttack = 0, aDecay = 400, aSustain = 100, aRelease = 300;
    // Rate in Hz and delay in ms, then three depths in percent. They share one LFO rate, so a
    // sound that changes the rate for its tremolo also changes the speed of any filter movement.
    float lfoRate = 4, lfoDelay = 0, vibrato = 0, lfoFilter = 0, tremolo = 0;
    // In Hz. None of the sounds below changes it.
    float hpf = 20;
    float softest = 100; // level at velocity 0, % of velocity 127's (100: velocity plays no part)
};

// One preset as designed, before conversion. MakePreset writes upper under child 0's key prefix
// and lower under child 1's.
struct Sound
{
    std::string pack, name, type;
    std::vector<std::string> characteristics;
    Program upper;
    // When empty, MakePreset writes upper into both programs.
    std::optional<Program> lower; // two-program sounds
    // voiceMode and unisonVoices are raw positions, glide is in milliseconds, volume and drift are
    // percentages. The volume stays 0 until the end of Sounds fills it in.
    float voiceMode = Voices::Poly, unisonVoices = 0, glide = 0, volume = 0, drift = 30; // volume from kVolumes
    // A raw position: 0 is used by the sounds with one program, 0.5 for dual and 1 for split.
    float keyboardMode = 0;
    bool chorus = false; // the stereo chorus
};

// Overwrites existing entries and adds none. A mistyped key, or one that EngineDefaults left out,
// thus stops the generator instead of ending up in a preset as an entry nobody reads.
void SetChecked(PresetData& preset, const std::string& key, float value)
{
    const auto found = preset.mValues.find(key);
    if (found == preset.mValues.end())
        throw std::runtime_error("the parameter table has no key " + key);
    found->second = value;
}

// Switch fields go in as they are, the rest through the unit functions above. The velocity keys
// are touched only when softest is below 100; otherwise they keep the engine's defaults. With
// softest at 30 the curve runs from 0.30 through 0.65 at the middle to 1.0, and the middle point
// has to be the mean of the two ends for the line to stay straight.
void WriteProgram(PresetData& preset, const std::string& prefix, const Program& p)
{
    auto set = [&](const char* key, float value) { SetChecked(preset, prefix + key, value); };
    set("Osc1Wav", p.osc1Wave);
    set("Osc1Rng", p.osc1Range);
    set("Osc2Wav", p.osc2Wave);
    set("Osc2FiT", Cents(p.osc2Detune));
    set("OscMix", Bipolar(p.oscMix));
    set("Osc2Syn", p.sync);
    set("OscPwmM", Pct(p.pulseWidth));
    set("LpfCut", CutoffHz(p.cutoff));
    set("LpfRes", Pct(p.resonance));
    set("LpfSlop", p.slope);
    set("LpfEnvS", 0.0f); // envelope 1 shapes the filter
    set("LpfEnvM", Pct(p.envAmount));
    set("FiltKF", Pct(p.keyFollow));
    set("HpfCut", HighPassHz(p.hpf));
    set("Env1Att", AttackMs(p.fAttack));
    set("Env1Dec", DecayMs(p.fDecay));
    set("Env1Sus", Pct(p.fSustain));
    set("Env1Rel", ReleaseMs(p.fRelease));
    set("Env2Att", AttackMs(p.aAttack));
    set("Env2Dec", DecayMs(p.aDecay));
    set("Env2Sus", Pct(p.aSustain));
    set("Env2Rel", ReleaseMs(p.aRelease));
    set("VcaEnv", 1.0f);
    set("LfoRate", LfoHz(p.lfoRate));
    set("LfoDeca", LfoDelayMs(p.lfoDelay));
    set("OscLfoM", Pct(p.vibrato));
    set("LfoFilt", Pct(p.lfoFilter));
    set("VcaLfo", Pct(p.tremolo));
    // Velocity at +100 % on the amplifier's level, through a straight curve from `softest` at
    // velocity 0 to full level at 127.
    if (p.softest < 100)
    {
        set("KeybV1D", kVelocityToVcaLevel);
        set("KeybV1A", Bipolar(100));
        set("VeloY0", Pct(p.softest));
        set("VeloX1", Pct(50));
        set("VeloY1", Pct((p.softest + 100) / 2));
        set("VeloY2", Pct(100));
    }
}

// The stereo chorus of effect unit 1 at the values its type starts with (a type set after its
// values would bring these back): four sweeps a side, the right side's opposite the left's.
void WriteChorus(PresetData& preset)
{
    // The meanings noted beside P1 to P5 are those of the chorus, so another type here would need
    // its own set of values.
    SetChecked(preset, "FX1Typ", kChorusUnit);
    SetChecked(preset, "FX1DW", Pct(40));
    SetChecked(preset, "FX1P1", Pct(60));   // depth
    SetChecked(preset, "FX1P2", Pct(60));   // rate, about 0.9 Hz
    SetChecked(preset, "FX1P3", Pct(70));   // delay, about 550 samples
    SetChecked(preset, "FX1P4", Pct(80));   // feedback
    SetChecked(preset, "FX1P5", 0.0f);      // spread of the sweeps' rates
    SetChecked(preset, "FX1Out", Pct(75));  // output level 0 dB
    SetChecked(preset, "FX1Fbp", 0.0f);
    SetChecked(preset, "FX1Fsync", 0.0f);
}

// The defaults are a complete set of values, so whatever a Sound does not describe, such as the
// other effects, stays as the engine starts it.
PresetData MakePreset(const Sound& sound, const std::map<std::string, float>& defaults)
{
    PresetData preset;
    // Must come before the writes below, since SetChecked accepts only keys that are already in
    // the map.
    preset.mValues = defaults;
    PresetDataId& id = preset.mId;
    id.mName = sound.name;
    id.mPack = sound.pack;
    id.mInstrumentIndex = kHalxInstrumentIndex;
    id.mType = sound.type;
    id.mCharacteristics = sound.characteristics;
    id.mSoundDesigner = "Halcyon Sound Team";
    // FeaturedFileText looks for this flag as well as for the pack and the name.
    id.mIsFactory = true;
    id.mInstrumentVersion = kProductVersionText;
    id.mVariationIndex = 0;
    id.mMode = 0;
    WriteProgram(preset, GetChildKey(0, kHalxInstrumentIndex), sound.upper);
    // Filling the second program with a copy of the first keeps it from staying at the engine's
    // bare defaults in sounds with one program.
    WriteProgram(preset, GetChildKey(1, kHalxInstrumentIndex), sound.lower.value_or(sound.upper));
    SetChecked(preset, "PolyMod", sound.voiceMode);
    SetChecked(preset, "UniVPN", sound.unisonVoices);
    SetChecked(preset, "Port", GlideMs(sound.glide));
    SetChecked(preset, "Volume", Pct(sound.volume));
    SetChecked(preset, "MasDTune", Pct(sound.drift));
    SetChecked(preset, "MultiMod", sound.keyboardMode);
    // Without the chorus the FX1 keys keep their default values.
    if (sound.chorus)
        WriteChorus(preset);
    return preset;
}

// --- the sounds ---------------------------------------------------------------------------

Program BassBase()
{
    // Low cutoff and a strong, short envelope: the filter opens at the strike and falls within 260
    // ms to a low sustain. Oscillator 2's range has no field in Program, so it stays at the
    // engine's default even though oscillator 1 goes down to 16'.
    Program p;
    p.osc1Range = Range1::Feet16;
    p.osc2Wave = Wave2::Rectangle;
    p.oscMix = -20;
    p.cutoff = 420;
    p.resonance = 20;
    p.envAmount = 55;
    p.fDecay = 260;
    p.fSustain = 15;
    p.fRelease = 120;
    p.aDecay = 500;
    p.aSustain = 85;
    p.aRelease = 90;
    p.keyFollow = 40;
    p.softest = 30;
    return p;
}

// softest is left at 100, so the pads play all velocities at one level. The amplifier's release is
// a little longer than the filter's, which lets the closing filter be heard in the tail.
Program PadBase()
{
    Program p;
    p.osc2Detune = 14;
    p.cutoff = 1800;
    p.resonance = 12;
    p.envAmount = 20;
    p.fAttack = 1200;
    p.fDecay = 2500;
    p.fSustain = 70;
    p.fRelease = 2500;
    p.aAttack = 900;
    p.aDecay = 1500;
    p.aSustain = 100;
    p.aRelease = 2800;
    // One filter movement takes about 3.3 seconds.
    p.lfoRate = 0.3f;
    p.lfoFilter = 12;
    return p;
}

// The LFO waits 400 ms before it adds vibrato, so short notes stay straight and held ones begin to
// waver.
Program LeadBase()
{
    Program p;
    p.osc2Detune = 9;
    p.cutoff = 3200;
    p.resonance = 30;
    p.envAmount = 35;
    p.fDecay = 600;
    p.fSustain = 60;
    p.aSustain = 100;
    p.aRelease = 180;
    p.lfoRate = 5.5f;
    p.lfoDelay = 400;
    p.vibrato = 4;
    p.softest = 30;
    return p;
}

// Both sustains are 0, so a note dies away even while its key is held. The cutoff is low and the
// envelope amount high, which leaves nearly all the brightness to the first 220 ms.
Program PluckBase()
{
    Program p;
    p.cutoff = 380;
    p.resonance = 25;
    p.envAmount = 85;
    p.fDecay = 220;
    p.fSustain = 0;
    p.fRelease = 200;
    p.aDecay = 700;
    p.aSustain = 0;
    p.aRelease = 350;
    p.softest = 15;
    return p;
}

// softest at 10 gives the widest velocity range of the base programs. A sound that should ignore
// velocity must set it back to 100, as the organs do.
Program KeysBase()
{
    Program p;
    p.osc1Wave = Wave1::Triangle;
    p.osc2Wave = Wave2::Rectangle;
    p.osc2Detune = 4;
    p.oscMix = -30;
    p.pulseWidth = 35;
    p.cutoff = 2400;
    p.resonance = 8;
    p.envAmount = 30;
    p.fDecay = 700;
    p.fSustain = 30;
    p.fRelease = 400;
    p.aAttack = 2;
    p.aDecay = 1800;
    p.aSustain = 45;
    p.aRelease = 450;
    p.softest = 10;
    return p;
}

// Builds the list afresh on each call and attaches the levels last. The order matters to
// MakeBulkPresets, which picks sounds by index. A new sound needs an entry in kVolumes as well, or
// this function throws.
std::vector<Sound> Sounds()
{
    std::vector<Sound> sounds;
    // Takes the program by value and stores it as upper. What is not part of a program (voice
    // mode, glide, chorus, the lower program) is set by extra, which runs on the filled-in sound
    // just before it joins the list.
    auto add = [&](std::string pack, std::string name, std::string type, std::vector<std::string> tags, Program p,
                   const std::function<void(Sound&)>& extra = {}) {
        Sound sound;
        sound.pack = std::move(pack);
        sound.name = std::move(name);
        sound.type = std::move(type);
        sound.characteristics = std::move(tags);
        sound.upper = p;
        // Calling an empty std::function throws, and the sounds that keep the default voice
        // settings pass none.
        if (extra)
            extra(sound);
        sounds.push_back(std::move(sound));
    };
    const auto mono = [](Sound& s) { s.voiceMode = Voices::Mono; };
    // Unison: four voices a key. Nothing detunes a key's voices but the analogue drift's spread
    // of each voice's pitch (a fraction of a hertz), so the drift is high and the stereo chorus
    // widens them.
    const auto unison = [](Sound& s) {
        s.voiceMode = Voices::Unison;
        // The top of the range gives the four voices a key; Lush Unison sets 0.5 instead.
        s.unisonVoices = 1.0f;
        // Sounds outside unison keep a drift of 30.
        s.drift = 85;
        s.chorus = true;
    };

    // Basses: monophonic, 16', low filters.
    {
        const std::string pack = "Basses";
        Program p = BassBase();
        // The pattern used for most sounds below: the lambda owns a copy of p, changes that copy
        // and is called on the spot. The base program p therefore stays untouched, and no sound
        // inherits the changes of the one before it.
        add(pack, "Round Sub", "Bass", {"Dark", "Simple"}, [p]() mutable {
            p.osc1Wave = Wave1::Triangle; p.osc2Wave = Wave2::Sine; p.oscMix = 0; p.cutoff = 260; p.resonance = 0;
            p.envAmount = 20; return p; }(), mono);
        // Most of the tone comes from the filter: it starts near 240 Hz with high resonance, is
        // driven far up by the envelope and drops in 180 ms to a sustain of 0. The 60 ms glide
        // needs its own extra, since the mono helper sets no glide.
        add(pack, "Acid Squelch", "Bass", {"Acid", "Funky"}, [p]() mutable {
            p.osc2Wave = Wave2::Saw; p.oscMix = -100; p.slope = k24dB; p.cutoff = 240; p.resonance = 78;
            p.envAmount = 80; p.fDecay = 180; p.fSustain = 0; return p; }(), [](Sound& s) { s.voiceMode = Voices::Mono; s.glide = 60; });
        add(pack, "Deep Pulse", "Bass", {"Dark", "Soft"}, [p]() mutable {
            p.osc1Wave = Wave1::Rectangle; p.pulseWidth = 30; p.cutoff = 520; p.envAmount = 30; return p; }(), mono);
        add(pack, "Saw Punch", "Bass", {"Hard", "Short"}, [p]() mutable {
            p.osc2Wave = Wave2::Saw; p.osc2Detune = 12; p.oscMix = 0; p.cutoff = 700; p.envAmount = 70;
            p.fDecay = 140; return p; }(), mono);
        add(pack, "Rubber Drop", "Bass", {"Funky", "Short"}, [p]() mutable {
            p.osc1Wave = Wave1::Square; p.cutoff = 300; p.resonance = 45; p.envAmount = 90; p.fDecay = 320;
            p.aSustain = 40; return p; }(), mono);
        // Sets oscillator 1 back from the bass base's 16' to 8', an octave higher. The negative
        // detune puts oscillator 2 below it by 8 cents.
        add(pack, "Octave Growl", "Bass", {"Aggressive", "Hard"}, [p]() mutable {
            p.osc1Range = Range1::Feet8; p.osc2Wave = Wave2::Saw; p.osc2Detune = -8; p.oscMix = 10; p.cutoff = 900;
            p.resonance = 35; p.lfoRate = 6; p.lfoFilter = 15; return p; }(), mono);
        // The glide of 120 ms and the vibrato that enters after half a second imitate a sliding,
        // singing string; the 25 ms attack takes the edge off the strike.
        add(pack, "Soft Fretless", "Bass", {"Soft", "Quiet"}, [p]() mutable {
            p.osc1Wave = Wave1::Triangle; p.osc2Wave = Wave2::Sine; p.cutoff = 600; p.resonance = 5;
            p.envAmount = 15; p.aAttack = 25; p.lfoRate = 5; p.lfoDelay = 500; p.vibrato = 3; return p; }(),
            [](Sound& s) { s.voiceMode = Voices::Mono; s.glide = 120; });
        add(pack, "Sync Thump", "Bass", {"Aggressive", "Digital"}, [p]() mutable {
            p.sync = kOn; p.osc2Wave = Wave2::Saw; p.oscMix = 60; p.cutoff = 800; p.envAmount = 60; return p; }(), mono);
        // Passes no extra and so keeps the default Voices::Poly, unlike the other basses.
        add(pack, "Poly Bass", "Bass", {"Ensemble", "Bright"}, [p]() mutable {
            p.osc2Wave = Wave2::Saw; p.osc2Detune = 10; p.oscMix = 0; p.cutoff = 1100; p.envAmount = 40;
            p.aRelease = 200; return p; }());
        // Four voices a key add up, which is why this sound has by far the lowest level among the
        // basses in kVolumes.
        add(pack, "Unison Wall", "Bass", {"Hard", "Ensemble"}, [p]() mutable {
            p.osc2Wave = Wave2::Saw; p.cutoff = 650; p.resonance = 25; return p; }(),
            unison);
    }

    // Pads: slow envelopes, detuned saws, moving filters.
    {
        const std::string pack = "Pads";
        Program p = PadBase();
        add(pack, "Warm Strings", "Strings", {"Ensemble", "Soft"}, p);
        add(pack, "Glass Choir", "Pad", {"Bright", "Ambient"}, [p]() mutable {
            p.osc1Wave = Wave1::Triangle; p.osc2Wave = Wave2::Sine; p.osc1Range = Range1::Feet4; p.cutoff = 5200;
            p.resonance = 35; p.lfoFilter = 20; return p; }());
        // The filter takes 4 seconds to open and 6 to settle, while the amplifier keeps the base's
        // 900 ms attack, so the sweep is heard on a note that already sounds.
        add(pack, "Slow Sweep", "Pad", {"Evolving", "Long"}, [p]() mutable {
            p.cutoff = 500; p.envAmount = 65; p.fAttack = 4000; p.fDecay = 6000; p.fSustain = 40; p.resonance = 40;
            return p; }());
        // At 0.12 Hz the filter takes over 8 seconds for one movement.
        add(pack, "Dark Drone", "Pad", {"Dark", "Soundtrack"}, [p]() mutable {
            p.osc1Range = Range1::Feet16; p.cutoff = 420; p.osc2Detune = 22; p.lfoRate = 0.12f; p.lfoFilter = 25;
            return p; }());
        add(pack, "Pulse Haze", "Pad", {"Soft", "Ambient"}, [p]() mutable {
            p.osc1Wave = Wave1::Rectangle; p.osc2Wave = Wave2::Rectangle; p.pulseWidth = 25; p.cutoff = 1300;
            return p; }());
        add(pack, "Bright Brass Pad", "Brass", {"Bright", "Ensemble"}, [p]() mutable {
            p.cutoff = 900; p.envAmount = 55; p.fAttack = 180; p.fDecay = 900; p.fSustain = 55; p.aAttack = 120;
            p.aRelease = 900; return p; }());
        // Clears the base's lfoFilter because the LFO now runs at 3 Hz for the tremolo; left at
        // 12, the filter would wobble at that speed too.
        add(pack, "Tremolo Air", "Pad", {"Ambient", "Evolving"}, [p]() mutable {
            p.osc1Wave = Wave1::Triangle; p.lfoRate = 3; p.lfoFilter = 0; p.tremolo = 35; p.cutoff = 2600;
            return p; }());
        // The high resonance gives the noise a pitch-like colour, and the LFO moves it up and down
        // once in 5 seconds.
        add(pack, "Noise Wind", "SFX", {"Noise", "Soundtrack"}, [p]() mutable {
            p.osc2Wave = Wave2::Noise; p.oscMix = 70; p.cutoff = 1500; p.resonance = 60; p.lfoRate = 0.2f;
            p.lfoFilter = 40; return p; }());
        add(pack, "Octave Strings", "Strings", {"Ensemble", "Long"}, [p]() mutable {
            p.osc1Range = Range1::Feet4; p.osc2Detune = -10; p.cutoff = 3200; p.aAttack = 400; return p; }());
        // The order counts: unison sets unisonVoices to 1, and the next line lowers it to 0.5
        // while drift and chorus stay.
        add(pack, "Lush Unison", "Pad", {"Ensemble", "Complex"}, p, [unison](Sound& s) {
            unison(s);
            s.unisonVoices = 0.5f; });
    }

    // Leads: monophonic or unison, vibrato after a delay, glide on some.
    {
        const std::string pack = "Leads";
        Program p = LeadBase();
        add(pack, "Classic Mono", "Lead", {"Bright", "Simple"}, p, mono);
        // The mix leans towards oscillator 2, the one the sync switch acts on, so that its changed
        // waveform dominates.
        add(pack, "Sync Scream", "Lead", {"Aggressive", "Hard"}, [p]() mutable {
            p.sync = kOn; p.oscMix = 60; p.osc2Detune = 30; p.cutoff = 5000; p.resonance = 20; return p; }(), mono);
        add(pack, "Square Whistle", "Lead", {"Soft", "Simple"}, [p]() mutable {
            p.osc1Wave = Wave1::Square; p.osc1Range = Range1::Feet4; p.oscMix = -100; p.cutoff = 2200;
            p.resonance = 10; p.vibrato = 6; return p; }(), mono);
        // The same program as Classic Mono; the glide of 150 ms, looked up as 468.75 on the curve,
        // is what sets it apart.
        add(pack, "Glide Saw", "Lead", {"Bright", "Funky"}, p,
            [](Sound& s) { s.voiceMode = Voices::Mono; s.glide = 150; });
        add(pack, "Fat Unison", "Lead", {"Hard", "Ensemble"}, [p]() mutable {
            p.osc2Detune = 18; p.cutoff = 4200; return p; }(),
            unison);
        add(pack, "Reso Pipe", "Lead", {"Digital", "Bright"}, [p]() mutable {
            p.osc1Wave = Wave1::Triangle; p.osc2Wave = Wave2::Sine; p.cutoff = 1400; p.resonance = 70;
            p.envAmount = 20; return p; }(), mono);
        add(pack, "Hollow Pulse", "Lead", {"Soft", "Quiet"}, [p]() mutable {
            p.osc1Wave = Wave1::Rectangle; p.pulseWidth = 15; p.osc2Wave = Wave2::Rectangle; p.cutoff = 2600;
            return p; }(), mono);
        // The filter envelope has a 90 ms attack here, so the resonant peak rises before it falls;
        // with the base's attack of 0 it would only fall.
        add(pack, "Wah Lead", "Lead", {"Funky", "Complex"}, [p]() mutable {
            p.cutoff = 700; p.resonance = 55; p.envAmount = 60; p.fAttack = 90; p.fDecay = 500; p.fSustain = 20;
            return p; }(), mono);
        add(pack, "Soft Poly Lead", "Lead", {"Soft", "Ensemble"}, [p]() mutable {
            p.cutoff = 2000; p.aAttack = 40; p.aRelease = 500; return p; }());
        add(pack, "Piercing Fifth", "Lead", {"Hard", "Bright"}, [p]() mutable {
            p.osc1Range = Range1::Feet4; p.osc2Detune = -3; p.cutoff = 6500; p.resonance = 15; return p; }(), mono);
    }

    // Plucks: percussive filter and amplifier envelopes.
    {
        const std::string pack = "Plucks";
        Program p = PluckBase();
        // Pluck Saw and Echo Pluck: mostly oscillator 1 (two saws struck at free phases gave a
        // phrase a level of chance, 2 dB apart from one time to the next).
        add(pack, "Pluck Saw", "Sequence", {"Short", "Bright"}, [p]() mutable { p.oscMix = -60; return p; }());
        add(pack, "Harp Drops", "Percussion", {"Soft", "Short"}, [p]() mutable {
            p.osc1Wave = Wave1::Triangle; p.osc2Wave = Wave2::Sine; p.cutoff = 900; p.envAmount = 50;
            p.aDecay = 1400; p.aRelease = 900; return p; }());
        // A small sustain of 6 keeps a faint remainder of the note while the key is held, where
        // the pluck base would let it die out.
        add(pack, "Reso Blip", "Sequence", {"Digital", "Short"}, [p]() mutable {
            p.resonance = 55; p.cutoff = 800; p.fDecay = 160; p.aDecay = 650; p.aSustain = 6; return p; }());
        add(pack, "Square Stab", "Percussion", {"Hard", "Short"}, [p]() mutable {
            p.osc1Wave = Wave1::Square; p.osc2Wave = Wave2::Rectangle; p.cutoff = 600; p.fDecay = 180;
            p.aDecay = 350; p.aSustain = 8; p.softest = 35; return p; }());
        add(pack, "Kalimba", "Percussion", {"Soft", "Quiet"}, [p]() mutable {
            p.osc1Wave = Wave1::Triangle; p.osc1Range = Range1::Feet4; p.osc2Wave = Wave2::Sine; p.cutoff = 1600;
            p.envAmount = 30; p.aDecay = 500; return p; }());
        add(pack, "Sync Pluck", "Sequence", {"Aggressive", "Digital"}, [p]() mutable {
            p.sync = kOn; p.oscMix = 50; p.cutoff = 1200; p.aDecay = 1100; return p; }());
        // The tail comes from the releases of 1.8 seconds. Both envelopes get the same time, so
        // the filter does not shut long before the amplifier has faded.
        add(pack, "Echo Pluck", "Sequence", {"Ambient", "Long"}, [p]() mutable {
            p.oscMix = -60; p.aRelease = 1800; p.fRelease = 1800; p.cutoff = 500; return p; }());
        add(pack, "Muted Guitar", "Keys", {"Short", "Funky"}, [p]() mutable {
            p.osc1Wave = Wave1::Rectangle; p.pulseWidth = 40; p.oscMix = -100; p.cutoff = 380; p.resonance = 10;
            p.envAmount = 40; p.fDecay = 120;
            p.aAttack = 3; p.aDecay = 400; return p; }());
        // Oscillator 1 sounds at 2' and oscillator 2 is 50 cents off, half a semitone, which gives
        // the clashing partials of a bell.
        add(pack, "Bell Pluck", "Percussion", {"Bright", "Digital"}, [p]() mutable {
            p.osc1Wave = Wave1::Triangle; p.osc1Range = Range1::Feet2; p.osc2Wave = Wave2::Sine; p.osc2Detune = 50;
            p.oscMix = 20; p.cutoff = 3500; p.aDecay = 1600; p.aRelease = 1400; return p; }());
        add(pack, "Low Thump", "Percussion", {"Dark", "Short"}, [p]() mutable {
            p.osc1Range = Range1::Feet16; p.oscMix = -100; p.cutoff = 200; p.envAmount = 55; p.fDecay = 150;
            p.aDecay = 1000;
            return p; }());
    }

    // Keys: electric and organ-like keys; the organs play every velocity alike.
    {
        const std::string pack = "Keys";
        Program p = KeysBase();
        // The start-up sound.
        add(pack, "Soft Electric", "Keys", {"Soft", "Simple"}, p);
        add(pack, "Bright Clav", "Keys", {"Funky", "Bright"}, [p]() mutable {
            p.osc1Wave = Wave1::Rectangle; p.pulseWidth = 20; p.cutoff = 1800; p.resonance = 25; p.envAmount = 55;
            p.fDecay = 250; p.aDecay = 700; p.aSustain = 20; return p; }());
        // An envelope amount of 0 holds the filter still and a sustain of 100 holds the level, so
        // a note stays even until its release. softest at 100 undoes the keys base's 10 and makes
        // WriteProgram skip the velocity keys.
        add(pack, "Organ Drawbar", "Organ", {"Simple", "Bright"}, [p]() mutable {
            p.osc1Wave = Wave1::Square; p.osc2Wave = Wave2::Sine; p.osc2Detune = 0; p.oscMix = 0; p.cutoff = 5000;
            p.envAmount = 0; p.aDecay = 100; p.aSustain = 100; p.aRelease = 60; p.softest = 100; return p; }());
        add(pack, "Vibe Keys", "Keys", {"Soft", "Ambient"}, [p]() mutable {
            p.osc2Wave = Wave2::Sine; p.tremolo = 25; p.lfoRate = 4.5f; p.aDecay = 2500; return p; }());
        add(pack, "Poly Brass", "Brass", {"Bright", "Hard"}, [p]() mutable {
            p.osc1Wave = Wave1::Saw; p.osc2Wave = Wave2::Saw; p.osc2Detune = 8; p.oscMix = 0; p.cutoff = 800;
            p.envAmount = 60; p.fAttack = 60; p.fDecay = 600; p.fSustain = 50; p.aSustain = 90; return p; }());
        add(pack, "Hollow Piano", "Keys", {"Thin", "Mellow"}, [p]() mutable {
            p.osc1Wave = Wave1::Rectangle; p.pulseWidth = 10; p.cutoff = 3000; p.aDecay = 2200; p.aSustain = 10;
            return p; }());
        add(pack, "Dark Organ", "Organ", {"Dark", "Long"}, [p]() mutable {
            p.osc1Wave = Wave1::Square; p.osc1Range = Range1::Feet16; p.osc2Wave = Wave2::Rectangle; p.cutoff = 900;
            p.envAmount = 0; p.aSustain = 100; p.aRelease = 200; p.softest = 100; return p; }());
        add(pack, "Chime Keys", "Keys", {"Bright", "Digital"}, [p]() mutable {
            p.osc1Range = Range1::Feet4; p.osc2Wave = Wave2::Sine; p.osc2Detune = 35; p.cutoff = 4500;
            p.aDecay = 1500; p.aSustain = 20; return p; }());
        add(pack, "Synth Harpsichord", "Keys", {"Thin", "Short"}, [p]() mutable {
            p.osc1Wave = Wave1::Saw; p.osc1Range = Range1::Feet4; p.cutoff = 2800; p.resonance = 15;
            p.aDecay = 900; p.aSustain = 0; p.aRelease = 200; return p; }());
        add(pack, "Warm Pad Keys", "Keys", {"Soft", "Long"}, [p]() mutable {
            p.aAttack = 30; p.aSustain = 70; p.aRelease = 1200; p.cutoff = 1600; return p; }());
    }

    // Two programs: the upper and the lower carry different sounds.
    {
        // add fills only the upper program, so the extra must supply both lower and keyboardMode.
        // In the split the bass is the lower program and the pad the upper one; in the dual sound
        // the velocity moves the keys from 10 % upwards while the strings keep their level.
        const std::string pack = "Layers";
        // Split: the lower program plays below the split key.
        add(pack, "Bass And Pad", "Pad", {"Multi/Split", "Ensemble"}, PadBase(),
            [](Sound& s) { s.lower = BassBase(); s.keyboardMode = 1.0f; });
        // Dual: both programs play every key.
        add(pack, "Keys Over Strings", "Keys", {"Multi/Split", "Soft"}, KeysBase(),
            [](Sound& s) { s.lower = PadBase(); s.keyboardMode = 0.5f; });
    }
    // Master volumes (%), levelled on a plain phrase at velocity 100 (a four-note chord, a run of
    // sixteenths, a bass note): about -27 dBFS RMS each; no peak above -2 dBFS on it nor on chords
    // low, middle and high, single notes and full velocity (six notes over two octaves too, struck
    // again and again), at 44.1, 48 and 96 kHz; the start-up sound low enough for chords of 32
    // notes (FactoryPresets.LevelsMatchOnAPlainPhrase measures them).
    static const std::map<std::string, float> kVolumes = {
        {"Acid Squelch", 63.8f}, {"Deep Pulse", 29.1f}, {"Octave Growl", 53.2f}, {"Poly Bass", 23.5f},
        {"Round Sub", 61.6f}, {"Rubber Drop", 68.4f}, {"Saw Punch", 35.4f}, {"Soft Fretless", 44.0f},
        {"Sync Thump", 52.3f}, {"Unison Wall", 12.8f}, {"Bright Clav", 37.5f}, {"Chime Keys", 35.8f},
        {"Dark Organ", 13.8f}, {"Hollow Piano", 28.1f}, {"Organ Drawbar", 11.3f}, {"Poly Brass", 17.1f},
        {"Soft Electric", 20.6f}, {"Synth Harpsichord", 37.5f}, {"Vibe Keys", 28.5f}, {"Warm Pad Keys", 20.6f},
        {"Bass And Pad", 18.6f}, {"Keys Over Strings", 14.8f}, {"Classic Mono", 34.5f}, {"Fat Unison", 10.9f},
        {"Glide Saw", 33.4f}, {"Hollow Pulse", 20.6f}, {"Piercing Fifth", 23.9f}, {"Reso Pipe", 78.5f},
        {"Soft Poly Lead", 22.5f}, {"Square Whistle", 21.6f}, {"Sync Scream", 37.2f}, {"Wah Lead", 58.8f},
        {"Bright Brass Pad", 15.7f}, {"Dark Drone", 22.1f}, {"Glass Choir", 26.6f}, {"Lush Unison", 7.3f},
        {"Noise Wind", 83.0f}, {"Octave Strings", 15.6f}, {"Pulse Haze", 11.2f}, {"Slow Sweep", 30.8f},
        {"Tremolo Air", 20.1f}, {"Warm Strings", 17.5f}, {"Bell Pluck", 44.5f}, {"Echo Pluck", 64.0f},
        {"Harp Drops", 41.2f}, {"Kalimba", 41.0f}, {"Low Thump", 68.0f}, {"Muted Guitar", 75.0f},
        {"Pluck Saw", 64.0f}, {"Reso Blip", 80.0f}, {"Square Stab", 31.5f}, {"Sync Pluck", 42.0f}};
    // Levels are looked up by the name alone, so names must be unique across packs, and renaming a
    // sound means renaming its entry too. Changing a program also calls for a new level, because
    // nothing here computes one. An entry without a sound goes unnoticed, while a sound without an
    // entry throws.
    for (Sound& sound : sounds)
    {
        const auto found = kVolumes.find(sound.name);
        if (found == kVolumes.end())
            throw std::runtime_error("no level for the sound " + sound.name);
        sound.volume = found->second;
    }
    return sounds;
}

// Scrambles an index so that neighbouring ones give unrelated bits, yet the same index always
// gives the same result. Each step can be undone (xor with a shifted copy, multiplication by an
// odd number modulo 2^32), so different inputs stay different. 0 maps to 0.
std::uint32_t Mix(std::uint32_t value)
{
    value ^= value >> 16;
    value *= 0x7feb352dU;
    value ^= value >> 15;
    value *= 0x846ca68bU;
    value ^= value >> 16;
    return value;
}

// True when the plug-in keeps the value of this entry of its contents file in a preset: not a
// status of the running instance (loading, synchronisation), a preference, an indicator the
// engine drives or a stream address.
bool SavedInPreset(const juce::XmlElement& param)
{
    // A missing attribute reads as an empty string and so counts as not set.
    const auto flag = [&param](const char* name) { return param.getStringAttribute(name) == "1"; };
    // These two rule a value out whatever its savedinpreset attribute says.
    if (param.hasAttribute("stream") || flag("enginelistener"))
        return false;
    // The starting answer, which an explicit savedinpreset then replaces in either direction: an
    // entry with savedinpreffile="1" and savedinpreset="1" is saved, and one with
    // savedinpreset="0" alone is not.
    bool saved = !flag("savedinpreffile") && !flag("notsetmodified");
    if (param.hasAttribute("savedinpreset"))
        saved = flag("savedinpreset");
    return saved;
}

} // namespace

// Generates the contents description in memory and applies SavedInPreset to its param elements, so
// the choice follows the generated attributes and needs no second list kept by hand. Throws when
// the text is not well-formed XML.
std::set<std::string> KeysLeftOutOfPresets(const std::vector<ContentsGen::EngineParam>& engine)
{
    const std::string text = ContentsGen::BuildContents(engine, ContentsGen::GetParameterTable(), "0.0.0");
    const std::unique_ptr<juce::XmlElement> root = juce::parseXML(juce::String::fromUTF8(text.c_str()));
    if (root == nullptr)
        throw std::runtime_error("the contents description does not parse");
    std::set<std::string> keys;
    // A std::function rather than auto, because the lambda calls itself through the captured name.
    // The iterator gives direct children only, so the recursion is what reaches params nested in
    // other elements.
    std::function<void(const juce::XmlElement&)> walk = [&](const juce::XmlElement& element) {
        for (const juce::XmlElement* child : element.getChildIterator())
        {
            if (child->hasTagName("param") && !SavedInPreset(*child))
                keys.insert(child->getStringAttribute("name").toStdString());
            walk(*child);
        }
    };
    walk(*root);
    return keys;
}

// The table decides which keys are considered and the engine supplies their values, matched by
// name. The result is both the starting point of each preset and the list of keys that SetChecked
// will accept.
std::map<std::string, float> EngineDefaults(const std::vector<ContentsGen::EngineParam>& engine)
{
    // Points into the caller's vector, which must stay unchanged while the map is in use. Should a
    // name occur twice, emplace keeps the first.
    std::map<std::string, const ContentsGen::EngineParam*> byName;
    for (const ContentsGen::EngineParam& param : engine)
        byName.emplace(param.mName, &param);
    // The plug-in keeps these out of its presets and states.
    const std::set<std::string> leftOut = KeysLeftOutOfPresets(engine);
    std::map<std::string, float> defaults;
    for (const ContentsGen::TableRow& row : ContentsGen::GetParameterTable())
    {
        // These rows have to be skipped before the lookup below: a row without an engine parameter
        // would otherwise end in the exception.
        if (row.mKey.empty() || row.mMapperClass == "None" || leftOut.count(row.mKey) != 0)
            continue; // ids without a parameter, values of the running instance
        // Performance controls and the tuning tone belong to the player, not to a sound.
        static const std::set<std::string> kPlayerControls = {"PWheel", "HoldPedal", "AFTERTOUCH", "PANIC",
                                                              "A440on"};
        // Leaving these out means that a preset carries no value for them, such as a pitch wheel
        // position.
        if (kPlayerControls.count(row.mKey) != 0)
            continue;
        // A row that survived the filters must exist in the engine; a mismatch between the two
        // lists stops the run here rather than yielding presets with a gap.
        const auto found = byName.find(row.mKey);
        if (found == byName.end())
            throw std::runtime_error("the engine has no parameter " + row.mKey);
        // Data parameters are left out quietly, so SetChecked would refuse to write one.
        if (!found->second->mIsData)
            defaults[row.mKey] = found->second->mDefault;
    }
    return defaults;
}

std::vector<PresetData> MakeFactoryPresets(const std::vector<ContentsGen::EngineParam>& engine)
{
    // Gathered once for all presets, since it builds and parses the whole contents description.
    const std::map<std::string, float> defaults = EngineDefaults(engine);
    std::vector<PresetData> presets;
    for (const Sound& sound : Sounds())
        presets.push_back(MakePreset(sound, defaults));
    return presets;
}

// Repeatable: preset i depends on i and the sound list alone, so a larger count gives the same
// presets followed by further ones. A count of 0 gives an empty list.
std::vector<PresetData> MakeBulkPresets(std::size_t count, const std::vector<ContentsGen::EngineParam>& engine)
{
    const std::map<std::string, float> defaults = EngineDefaults(engine);
    const std::vector<Sound> sounds = Sounds();
    std::vector<PresetData> presets;
    presets.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        // A copy, so the changes below do not pile up when the list starts over. With the 52
        // sounds above, i = 52 is Round Sub again.
        Sound sound = sounds[i % sounds.size()];
        // Three separate bit fields drive the three changes, so they vary independently: bits 0 to
        // 7, 8 to 13 and 14 to 22.
        const std::uint32_t bits = Mix(static_cast<std::uint32_t>(i));
        // The factor runs from 0.5 to 1.5. For i = 0 the bits are all 0, so Round Sub's 260 Hz
        // become 130 Hz, its resonance 0, and its release stays as designed. Only upper is varied:
        // a sound with its own lower program keeps that one unchanged.
        sound.upper.cutoff *= 0.5f + static_cast<float>(bits & 0xFF) / 255.0f;
        // 0 to 63 percent, replacing the designed resonance.
        sound.upper.resonance = static_cast<float>((bits >> 8) & 0x3F);
        // Adds 0 to 511 ms.
        sound.upper.aRelease += static_cast<float>((bits >> 14) & 0x1FF);
        char pack[32];
        // A hundred presets share a pack: i = 250 goes into "Bench 002".
        std::snprintf(pack, sizeof pack, "Bench %03zu", i / 100);
        sound.pack = pack;
        // The index keeps names apart within a pack: Round Sub comes up at 0 and again at 52, both
        // in "Bench 000".
        sound.name.append(1, ' ').append(std::to_string(i));
        presets.push_back(MakePreset(sound, defaults));
    }
    return presets;
}

// Raise it whenever the list changes: an installed shared copy of a lower version is replaced.
constexpr int kFeaturedVersion = 1;

// Lists those featured sounds that are really among the given presets, in the order of kFeatured.
// An empty string means that none was found, which WriteFactoryTree takes as the order to remove
// the file. Bulk presets always end up there, since their packs are called "Bench ...".
std::string FeaturedFileText(const std::vector<PresetData>& presets)
{
    // The start-up sound plays at once and sits in the middle of the keyboard.
    static const std::vector<std::pair<std::string, std::string>> kFeatured = {
        {"Keys", "Soft Electric"}, {"Pads", "Warm Strings"},  {"Basses", "Round Sub"},
        {"Leads", "Classic Mono"}, {"Plucks", "Bell Pluck"}, {"Layers", "Keys Over Strings"}};
    const std::string product = GetInstrumentDisplayName(kHalxInstrumentIndex);
    std::string items;
    for (const auto& [pack, name] : kFeatured)
    {
        // Pack and name must match the texts in Sounds exactly; a sound renamed there but not in
        // kFeatured drops out of the list without an error.
        const bool made = std::any_of(presets.begin(), presets.end(), [&](const PresetData& preset) {
            return preset.mId.mPack == pack && preset.mId.mName == name && preset.mId.mIsFactory;
        });
        // The path has the form /product/Factory/pack/name and is not escaped, so the names in
        // kFeatured must contain no ampersand, angle bracket or double quote.
        if (made)
            items += "  <item path=\"/" + product + "/Factory/" + pack + "/" + name + "\"/>\n";
    }
    if (items.empty())
        return std::string();
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rootnode version=\"" + std::to_string(kFeaturedVersion) +
           "\">\n" + items + "</rootnode>\n";
}

// Saves first and deletes afterwards: if a preset cannot be written, the function returns before
// the clean-up, and files from an earlier run that it has not yet overwritten are still there. The
// clean-up removes every regular file in Factory that this call did not write, so all factory
// presets have to come in a single call.
bool WriteFactoryTree(const std::vector<PresetData>& presets, const std::string& root, std::string& error)
{
    const std::string instrumentFolder = root + "/" + GetInstrumentDisplayName(kHalxInstrumentIndex);
    std::set<fs::path> written;
    for (const PresetData& preset : presets)
    {
        if (!preset.SaveToFile(instrumentFolder))
        {
            error = "could not write " + preset.mId.GetFilePath(instrumentFolder);
            return false;
        }
        // Both sides of the later comparison are normalised, so that a doubled slash or a "." in a
        // path does not make a fresh file look stale.
        written.insert(fs::path(preset.mId.GetFilePath(instrumentFolder)).lexically_normal());
    }
    // Takes the errors of the clean-up, which are not reported: a file that cannot be removed does
    // not make the call fail, and a missing Factory folder simply gives nothing to walk through.
    std::error_code failure;
    const fs::path factory = fs::path(instrumentFolder) / "Factory";
    // Collected first and removed after the walk, because deleting entries during a directory
    // iteration leaves it unspecified what the iterator still returns.
    std::vector<fs::path> stale;
    for (const auto& entry : fs::recursive_directory_iterator(factory, failure))
        if (entry.is_regular_file() && written.count(entry.path().lexically_normal()) == 0)
            stale.push_back(entry.path());
    for (const fs::path& path : stale)
        fs::remove(path, failure);
    // Folders of packs no longer made.
    for (const auto& entry : fs::directory_iterator(factory, failure))
        if (entry.is_directory() && fs::is_empty(entry.path(), failure))
            fs::remove(entry.path(), failure);

    // Lies beside the Factory folder rather than in it, so the clean-up above does not touch it.
    const fs::path featured = fs::path(instrumentFolder) / "presets.featured.xml";
    const std::string text = FeaturedFileText(presets);
    // Without featured sounds an older list must go, or it would keep pointing at presets that
    // have just been deleted.
    if (text.empty())
        fs::remove(featured, failure);
    else if (!SafeFile::ReplaceFile(featured, text, error))
    {
        // ReplaceFile has put its reason into error; the right side is built before the
        // assignment, so that reason is kept at the end of the message.
        error = "could not write " + featured.string() + ": " + error;
        return false;
    }
    return true;
}

} // namespace Velmora::PresetGen
