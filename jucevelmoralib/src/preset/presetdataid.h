#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

// Identity of one preset: name, pack, instrument, type, designer, tags, flags and bookkeeping.
class PresetDataId
{
public:
    PresetDataId() = default;
    PresetDataId(const PresetDataId&) = default;
    PresetDataId(PresetDataId&&) = default;
    PresetDataId& operator=(const PresetDataId&) = default;
    PresetDataId& operator=(PresetDataId&&) = default;

    // Compares every field except mVariationIndex, mProductIds, mExtraText and mMetadata.
    bool operator==(const PresetDataId& other) const;
    bool operator!=(const PresetDataId& other) const { return !(*this == other); }

    // "p : name sd : designer pk : pack i : instrument variation t : type m : Single|Multi
    //  c : [tags] (Factory|User)" on one line.
    std::string ToDebugString() const;

    // root / "Factory"|"User" / pack / name, with forward slashes; empty parts are skipped.
    std::string GetFilePath(const std::string& root) const;

    // Replaces a legacy type name by its current name. Always true.
    bool NormaliseType();

    std::string mName;
    std::string mPack;
    std::int32_t mInstrumentIndex = 0;
    std::string mSoundDesigner;
    std::string mType = "Unknown";
    std::vector<std::string> mCharacteristics;
    bool mIsFactory = false;
    bool mIsFavorite = false;
    std::string mComment;
    std::uint64_t mTimeLastSave = 0;
    std::string mInstrumentVersion;
    std::int32_t mVariationIndex = -1;
    std::uint8_t mHeaderByte1 = 0;
    std::uint8_t mHeaderByte2 = 0;
    std::uint8_t mHeaderByte3 = 0;
    std::int32_t mMode = 0;
    std::vector<std::int32_t> mProductIds;
    std::string mExtraText;
    std::map<std::string, std::string> mMetadata;
};

// "Factory" or "User".
const char* PackKindFolderName(bool isFactory);

// True when a preset or pack name can be used as one component of a file path: well-formed
// UTF-8 (the database and the screens hold text), not empty, not "." or "..", and without '/',
// '\' or control characters.
bool IsValidPresetFileName(const std::string& name);
// A valid file name that the folder scan takes as a preset: not a hidden name (longer than one
// character and beginning with '.').
bool IsValidPresetName(const std::string& name);

// Whether the text is well-formed UTF-8.
bool IsValidUtf8(const std::string& text);
// The text with every malformed UTF-8 sequence replaced by one U+FFFD; valid text is kept byte
// for byte.
std::string RepairUtf8(const std::string& text);

} // namespace Velmora::JuceVelmoraLib
