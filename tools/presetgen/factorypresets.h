#pragma once

// The product's factory presets, made from the engine's parameter table: every engine
// parameter of the table at its engine default, then the settings of each sound.

#include "jucevelmoralib/src/preset/presetdata.h"
#include "tools/contentsgen/engineprobe.h"

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Velmora::PresetGen {

using JuceVelmoraLib::PresetData;

// The engine keys whose values the plug-in never keeps in a preset, read from its contents
// description: statuses of the running instance (preset loading), preferences, indicators the
// engine drives, streams.
std::set<std::string> KeysLeftOutOfPresets(const std::vector<ContentsGen::EngineParam>& engine);

// Values of the table's parameters in a freshly initialised engine, by key (those of
// KeysLeftOutOfPresets left out).
std::map<std::string, float> EngineDefaults(const std::vector<ContentsGen::EngineParam>& engine);

// The factory packs: a few packs of about ten sounds each (basses, pads, leads, plucks, keys,
// and two-program splits). Throws std::runtime_error when a setting names a key the table lacks.
std::vector<PresetData> MakeFactoryPresets(const std::vector<ContentsGen::EngineParam>& engine);

// Many presets for measurements: packs of 100 ("Bench 000" ...) of varied settings.
std::vector<PresetData> MakeBulkPresets(std::size_t count, const std::vector<ContentsGen::EngineParam>& engine);

// The featured presets file of the product's folder: the start-up sound first, then one sound
// of each pack; only the sounds that presets holds are listed (empty text when none is). The
// paths lie below the presets folder and start with a separator, the form of the database's
// file paths.
std::string FeaturedFileText(const std::vector<PresetData>& presets);

// Writes each preset to root / "Halx V3" / "Factory" / pack / name and removes any other file
// below root / "Halx V3" / "Factory" (a sound no longer made); writes the featured presets file
// root / "Halx V3" / "presets.featured.xml" when it lists a sound. False, with error, on failure.
bool WriteFactoryTree(const std::vector<PresetData>& presets, const std::string& root, std::string& error);

} // namespace Velmora::PresetGen
