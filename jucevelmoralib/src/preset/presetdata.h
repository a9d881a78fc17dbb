#pragma once

#include "jucevelmoralib/src/preset/presetdataid.h"

#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

// One complete preset: parameter values by name, named text (data) values, its identity and,
// for a multi preset, the identities of its slots and their child lists.
//
// Slot layout of a host-player preset (instrument index 1): the values and data strings of
// slot n are stored in this record's maps under the prefix "_Slot<n>_"; mSlots[n - 1] is the
// identity of slot n and mSlotLists[n - 1] the slot identities that preset had before.
class PresetData
{
public:
    PresetData() = default;
    PresetData(const PresetData&) = default;
    PresetData(PresetData&&) = default;
    PresetData& operator=(const PresetData&) = default;
    PresetData& operator=(PresetData&&) = default;

    // Inserts or overwrites one data string.
    void SetStringValue(const std::string& key, std::string value);

    // Same identity, values equal within 1e-5, equal strings, slots and slot lists. The first
    // pair of values that differ is logged under "preset" at level info.
    bool HasSameContent(const PresetData& other) const;

    // --- Text archive ---------------------------------------------------------------------
    // Writes header, record and final newline; throws ArchiveException on a failed stream.
    static std::ostream& SaveToStream(std::ostream& stream, const PresetData& preset);
    // Reads one record into preset (fields its stored version lacks keep their values).
    // Throws ArchiveException for a bad archive and std::runtime_error for a too-new version.
    static PresetData& LoadFromStream(PresetData& preset, std::istream& stream);

    // --- Preset files -----------------------------------------------------------------------
    // Writes GetFilePath(root) of the identity when name and pack are set and valid file names.
    bool SaveToFile(const std::string& root) const;
    // Writes the record beside the target, reads it back and, when it matches, puts it in place
    // of the target. A failed write leaves the previous file untouched.
    static bool WritePresetFile(const std::string& path, const PresetData& preset);
    // Reads a preset file. checkFileSystem makes the stored name and pack agree with the file's
    // name and folder; refreshSlots runs RefreshAllSlots.
    static bool ReadPresetFile(const std::string& path, PresetData& preset, bool checkFileSystem, bool refreshSlots);
    // Reads only the identity of a preset file (with the same checks). No log lines.
    static bool ReadPresetIdFromFile(const std::string& path, PresetDataId& id);
    // Rewrites the file when its stored name or pack differ from its file name and folder.
    // Throws on failure.
    static void CheckPresetDataAgainstFileSystem(const std::string& path, PresetDataId& id);
    // Favourite mark of a preset: presets / "FactoryEdit" / instrument / kind / pack / name.info.
    static std::string GetInfoFilePath(const std::string& presetPath);
    static bool ReadInfoFile(const std::string& presetPath, PresetDataId& id);
    static bool WriteInfoFile(const std::string& presetPath, const PresetDataId& id);

    // --- Slots and conversions ------------------------------------------------------------
    static std::int32_t GetSingleInstrumentId(const PresetData& preset);
    static std::int32_t GetInstrumentIdOnSlot(const PresetData& preset, std::uint32_t slot);
    static bool ConvertPresetToSonariumSlot(PresetData& preset, std::uint32_t slot, std::int32_t mode);
    static bool ConvertSonariumSlotToPluginSingle(PresetData& preset, std::uint32_t slot);
    static bool RemoveSlot(PresetData& preset, std::uint32_t slot);
    static bool ConvertPresetChildXToChildY(PresetData& preset, std::int32_t childX, std::int32_t childY);
    static bool ComputeVariation(PresetData& preset);
    static bool RefreshAlgorithmValue(PresetData& preset, std::uint32_t slot);
    static bool RefreshAllSlots(PresetData& preset);

    std::map<std::string, float> mValues;
    std::map<std::string, std::string> mStrings;
    PresetDataId mId;
    std::vector<PresetDataId> mSlots;
    std::vector<std::vector<PresetDataId>> mSlotLists;
};

// Info-file record: only the favourite mark.
struct PresetDataFactoryModified
{
    bool mIsFavorite = false;
};

class TextOArchive;
class TextIArchive;

// Class versions written.
constexpr unsigned kPresetDataVersion = 7;
constexpr unsigned kPresetDataIdVersion = 7;
constexpr unsigned kPresetDataFactoryModifiedVersion = 7;

// One record object in an open archive (class preamble on first occurrence).
void WritePresetDataToArchive(TextOArchive& archive, const PresetData& preset);
void LoadPresetDataFromArchive(TextIArchive& archive, PresetData& preset);
void WritePresetDataIdToArchive(TextOArchive& archive, const PresetDataId& id);
void LoadPresetDataIdFromArchive(TextIArchive& archive, PresetDataId& id);
void WritePresetDataFactoryModifiedToArchive(TextOArchive& archive, const PresetDataFactoryModified& mark);
void LoadPresetDataFactoryModifiedFromArchive(TextIArchive& archive, PresetDataFactoryModified& mark);

// Prefix of hardware-mapping data strings; their first 4 bytes are a little-endian int32.
extern const char* const kHardwareMappedPrefix;

} // namespace Velmora::JuceVelmoraLib
