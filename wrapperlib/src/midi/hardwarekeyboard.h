#pragma once

// The keyboard side of the hardware controllers, as pure rules the edit controller applies:
// key colours for the host's keyboard display, the split learned from a played key, the
// keyboard-part texts, octave steps and the index arithmetic of discrete controls. Every index
// is clamped to its list and every division guarded.

#include <array>
#include <cstdint>
#include <string>

namespace Velmora::WrapperLib::HardwareKeyboard {

constexpr std::int32_t kNbKeys = 128;

enum KeyColour : std::uint8_t
{
    kColourLowerPart = 1,
    kColourUpperPart = 6,
    kColourBassPart = 10,
    kColourNeutral = 16,
    kColourOutside = 17 // outside the playable range
};

using KeyColours = std::array<std::uint8_t, kNbKeys>;

// Keys first..last (inclusive, clamped to 0..127) get the colour.
void Fill(KeyColours& keys, std::int32_t first, std::int32_t last, std::uint8_t colour);

// Keys 0..n-1 are outside the playable range.
void ApplyFirstPlayableNote(KeyColours& keys, std::int32_t n);
// The fixed colour of a key of an 88-key layout: outside below 21 and above 108.
std::uint8_t FixedKeyColour(std::int32_t key);
// Split on: keys below p = int(splitPoint x 128) lower part, the rest upper part; off: neutral.
void ApplySplit(KeyColours& keys, bool splitOn, float splitPoint);
// Bass part on the lowest keys of the 88 (up to 48, or 60 with grey keys), neutral when off.
void ApplyBass(KeyColours& keys, bool bassOn, bool greyKeys);
// MIDI mode m = rounded(value x 4), 0..4.
std::int32_t MidiMode(float value);
void ApplyMidiMode(KeyColours& keys, std::int32_t mode, float lowerSplit, float upperSplit);

// trunc(n x value) clamped to 0..n-1; 0 for n of 0.
std::int32_t Selection(std::int32_t n, float value);
// selection / (n - 1) with the selection clamped to 0..n-1; 0 for n of 1 or less.
float SelectionValue(std::int32_t selection, std::int32_t n);
// rounded(value x 127) - 64 limited to -1..1.
std::int32_t Step(float value);
// The next selection of a hardware filter display: w = int(value x 128) / 2, 0 when w is the
// current selection's predecessor, else w + 1; clamped to 0..n-1.
std::int32_t NextFilterSelection(float value, std::int32_t n, std::int32_t current);

// The split learned from a played key.
struct SplitLearnRecord
{
    bool pending = false;
    std::uint8_t key = 0;
    float value = 0.0f;
};

struct SplitChange
{
    bool changed = false; // false for a repeated event: nothing to post
    float slot1Low = 0.0f;
    float slot1High = 1.0f;
    float slot2Low = 0.0f;
    float slot2High = 1.0f;
    std::string text; // for the hardware display
};

// Key k (0..127) pressed with value while split learning is on.
SplitChange LearnSplit(SplitLearnRecord& record, std::int32_t key, float value);

// "Part 1 + 2 : On", "Part2 On (1 Off)", "Part1 On (2 Off)", "Disabled".
const char* PartModeText(bool part1Pressed, bool part2Pressed);
// title + ":\n" + the mode text.
std::string PartModeDisplay(const std::string& title, bool part1Pressed, bool part2Pressed);

struct OctaveShift
{
    std::int32_t index = 0;
    float value = 0.0f;
};
// Step s from the current value v over n octave names (n of 0 gives index 0, value 0).
OctaveShift ShiftOctave(std::int32_t n, float v, std::int32_t step);
// "Part " + p + " Oct" + ":\n" + the name.
std::string OctaveDisplay(std::int32_t part, const std::string& octaveName);

} // namespace Velmora::WrapperLib::HardwareKeyboard
