// Constant lists beside the parameter table: names of the type and source
// choices, note names, the option ids of each insert-effect type, the ids whose
// engine-side changes are reported, and the report order of the output values.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>

namespace HalcyonLists {

inline constexpr std::array<const char*, 6> kInsertEffectTypeNames = {
    "No Effect", "Chorus/Flanger", "Distortion", "Param EQ", "Phaser", "Ring Mod"};
inline constexpr std::array<const char*, 5> kStereoFxTypeNames = {
    "No Effect", "St. Chorus/Flanger", "St. Delay", "St. Fx Reverb", "St. Phaser"};
inline constexpr std::array<const char*, 10> kModulationSourceNames = {
    "None", "Key Follow", "Envelope 1", "Envelope 2", "Nebulo X Rotated",
    "Nebulo Y Rotated", "LFO", "Sequencer", "Velocity", "Aftertouch"};
inline constexpr std::array<const char*, 12> kNoteNames = {"C", "C#", "D", "D#", "E", "F",
                                                           "F#", "G", "G#", "A", "A#", "B"};

// Option ids of insert-effect type 1 to 5 (program 1, line 1); empty for other types.
std::span<const int> EffectOptionIds(int type);

inline constexpr std::array<int, 4> kWatchedParameterIds = {930, 929, 235, 234};
inline constexpr std::array<int, 12> kOutputParameterOrder = {978, 977, 980, 979, 970, 969,
                                                              972, 971, 974, 973, 976, 975};

// "C4" for key 60, "C-1" for key 0; keys outside 0..127 are clamped.
std::string KeyText(int key);

} // namespace HalcyonLists
