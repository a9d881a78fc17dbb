#pragma once

// The state chunk that the audio component and the edit controller exchange through a host's
// streams: the preset record as its text archive, read whole and bounded in size.

#include "jucevelmoralib/src/preset/presetdata.h"
#include "wrapperlib/src/params/paramdescriptor.h"

#include <pluginterfaces/base/ibstream.h>

#include <cstdint>
#include <string>

namespace Velmora::WrapperLib {

// The largest state chunk read from a host's stream.
inline constexpr std::uint64_t kMaxStateChunkSize = 16u * 1024u * 1024u;

// Writes a preset record as the text archive; false (logged) on a failure.
bool WritePresetDataToStream(Steinberg::IBStream* stream, const JuceVelmoraLib::PresetData& record);
// Reads what is left of a host's stream; false (logged under the chunk's name) when the stream
// reports more than it was asked for or holds more than kMaxStateChunkSize bytes.
bool ReadStateChunk(Steinberg::IBStream* stream, std::string& bytes, const char* name);
// A state's value of a float parameter as both halves take it, as presets are: host values are
// normalised, internal ones may also take their default; not a number gives the default.
float RestoredStateValue(const ParamDescriptor& desc, bool internal, float value);
// The preset record of a state chunk; false, with the reason, unless the bytes hold one whole
// record and nothing but blanks after it.
bool ReadPresetDataFromBytes(const std::string& bytes, JuceVelmoraLib::PresetData& record, std::string& error);

} // namespace Velmora::WrapperLib
