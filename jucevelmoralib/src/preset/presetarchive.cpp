/*
 * Saves preset records to text archives in the current layout and loads them from the current or
 * older layouts. Each record starts with a class preamble whose version tells the loader which
 * fields follow, and the loaders turn old forms into today's fields. A preset nests its own id,
 * the slot ids and lists of such ids, all handled by the same id functions. Fields are read
 * strictly in the order written, so a layout change needs a new version number and a matching test
 * in the loader.
 */
#include "jucevelmoralib/src/preset/presetdata.h"
#include "jucevelmoralib/src/preset/textarchive.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace Velmora::JuceVelmoraLib {

namespace {

using PresetDataIdVector = std::vector<PresetDataId>;
using PresetDataIdLists = std::vector<std::vector<PresetDataId>>;

// Standard string-to-float rules (leading blanks, longest numeric prefix), independent of the
// process locale. False when there is no numeric prefix or the value is out of range.
bool ParseFloatPrefix(const std::string& text, float& value)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin != end && (*begin == ' ' || *begin == '\t' || *begin == '\n' || *begin == '\r' || *begin == '\v' ||
                            *begin == '\f'))
        ++begin;
    bool negative = false;
    if (begin != end && (*begin == '+' || *begin == '-'))
    {
        negative = *begin == '-';
        ++begin;
        // std::from_chars accepts a minus sign itself, so without this test "--5" would be read as
        // 5.
        if (begin != end && (*begin == '+' || *begin == '-'))
            return false;
    }
    float parsed = 0.0f;
    const auto result = std::from_chars(begin, end, parsed);
    // Parsing stops at the first character that does not fit, so "0.5 dB" gives 0.5. On failure
    // value is left as the caller set it.
    if (result.ec != std::errc() || result.ptr == begin)
        return false;
    value = negative ? -parsed : parsed;
    return true;
}

void LoadIdVector(TextIArchive& archive, PresetDataIdVector& ids)
{
    ids.clear();
    archive.LoadClassPreamble<PresetDataIdVector>();
    const std::uint64_t count = archive.LoadCollectionHeader(4);
    for (std::uint64_t i = 0; i < count; ++i)
    {
        // A fresh id for each element means that fields missing from an older layout keep their
        // defaults instead of the previous element's values.
        PresetDataId id;
        LoadPresetDataIdFromArchive(archive, id);
        ids.push_back(std::move(id));
    }
}

void SaveIdVector(TextOArchive& archive, const PresetDataIdVector& ids)
{
    archive.SaveClassPreamble<PresetDataIdVector>(0);
    archive.SaveCollectionHeader(ids.size(), kPresetDataIdVersion);
    for (const PresetDataId& id : ids)
        WritePresetDataIdToArchive(archive, id);
}

} // namespace

void WritePresetDataIdToArchive(TextOArchive& archive, const PresetDataId& id)
{
    // The version written here must describe exactly the fields below, because the loader decides
    // from it alone what to read.
    archive.SaveClassPreamble<PresetDataId>(kPresetDataIdVersion);
    archive.SaveString(id.mName);
    archive.SaveString(id.mPack);
    archive.SaveInt(id.mInstrumentIndex);
    archive.SaveString(id.mSoundDesigner);
    archive.SaveString(id.mType);
    SaveStringVector(archive, id.mCharacteristics);
    archive.SaveBool(id.mIsFactory);
    archive.SaveBool(id.mIsFavorite);
    archive.SaveString(id.mComment);
    archive.SaveUInt(id.mTimeLastSave);
    archive.SaveString(id.mInstrumentVersion);
    archive.SaveUInt(id.mHeaderByte1);
    archive.SaveUInt(id.mHeaderByte2);
    archive.SaveUInt(id.mHeaderByte3);
    archive.SaveInt(id.mMode);
    archive.SaveInt(id.mVariationIndex);
    SaveInt32Vector(archive, id.mProductIds);
    archive.SaveString(id.mExtraText);
    SaveStringMap(archive, id.mMetadata);
}

void LoadPresetDataIdFromArchive(TextIArchive& archive, PresetDataId& id)
{
    const unsigned version = archive.LoadClassPreamble<PresetDataId>();
    // A newer layout may hold fields this code does not know, and reading on would take them for
    // the wrong ones.
    if (version > kPresetDataIdVersion)
        throw std::runtime_error("PresetDataId version " + std::to_string(version) +
                                 " is too high. Can't read preset.");
    archive.LoadString(id.mName);
    // The oldest layout holds only name, sound designer, type and the factory flag. The pack is
    // derived from that flag, and the remaining fields keep what the caller's record had.
    if (version == 0)
    {
        archive.LoadString(id.mSoundDesigner);
        archive.LoadString(id.mType);
        id.mIsFactory = archive.LoadBool();
        id.mPack = PackKindFolderName(id.mIsFactory);
        return;
    }
    archive.LoadString(id.mPack);
    id.mInstrumentIndex = archive.LoadInt32();
    archive.LoadString(id.mSoundDesigner);
    archive.LoadString(id.mType);
    LoadStringVector(archive, id.mCharacteristics);
    id.mIsFactory = archive.LoadBool();
    id.mIsFavorite = archive.LoadBool();
    archive.LoadString(id.mComment);
    id.mTimeLastSave = archive.LoadUInt64();
    archive.LoadString(id.mInstrumentVersion);
    // The version tests below are cumulative, apart from the one for version 6, and follow the
    // stored order. An older record simply stops early, leaving the later fields untouched.
    if (version >= 2)
    {
        id.mHeaderByte1 = archive.LoadUInt8();
        id.mHeaderByte2 = archive.LoadUInt8();
        id.mHeaderByte3 = archive.LoadUInt8();
        id.mMode = archive.LoadInt32();
    }
    if (version >= 4)
        id.mVariationIndex = archive.LoadInt32();
    if (version >= 5)
    {
        LoadInt32Vector(archive, id.mProductIds);
        archive.LoadString(id.mExtraText);
    }
    // Only version 6 stores a bare number where later versions have the metadata map. It becomes a
    // map entry, so 1500 is kept as "SampleDuration" with the text "1500", while 0 adds no entry.
    if (version == 6)
    {
        const std::uint64_t sampleDuration = archive.LoadUInt64();
        if (sampleDuration != 0)
            id.mMetadata.emplace("SampleDuration", std::to_string(sampleDuration));
    }
    if (version >= 7)
        LoadStringMap(archive, id.mMetadata);
}

void WritePresetDataToArchive(TextOArchive& archive, const PresetData& preset)
{
    archive.SaveClassPreamble<PresetData>(kPresetDataVersion);
    WritePresetDataIdToArchive(archive, preset.mId);
    SaveIdVector(archive, preset.mSlots);
    archive.SaveClassPreamble<PresetDataIdLists>(0);
    // The element version is 0 because each inner list is a vector, which SaveIdVector writes as
    // class version 0.
    archive.SaveCollectionHeader(preset.mSlotLists.size(), 0);
    for (const PresetDataIdVector& list : preset.mSlotLists)
        SaveIdVector(archive, list);
    SaveFloatMap(archive, preset.mValues);
    SaveStringMap(archive, preset.mStrings);
}

void LoadPresetDataFromArchive(TextIArchive& archive, PresetData& preset)
{
    const unsigned version = archive.LoadClassPreamble<PresetData>();
    if (version > kPresetDataVersion)
        throw std::runtime_error("PresetData version " + std::to_string(version) + " is too high. Can't read preset.");

    std::uint8_t headerA = 0;
    std::uint8_t headerB = 0;
    std::uint8_t headerC = 0;
    std::int32_t headerMode = 0;
    // Version 0 stores these values ahead of the id. They wait in locals because loading the id
    // could otherwise overwrite them.
    if (version == 0)
    {
        headerA = archive.LoadUInt8();
        headerB = archive.LoadUInt8();
        headerC = archive.LoadUInt8();
        headerMode = archive.LoadInt32();
        // The flag is not kept, but it must be consumed so that the id is read from the right
        // place.
        archive.LoadBool();
    }

    LoadPresetDataIdFromArchive(archive, preset.mId);
    if (version == 0)
    {
        // The first stored byte belongs to mHeaderByte2 and the second to mHeaderByte1, so the
        // crossed assignment follows the stored order.
        preset.mId.mHeaderByte2 = headerA;
        preset.mId.mHeaderByte1 = headerB;
        preset.mId.mHeaderByte3 = headerC;
        // Modes of 2 and above are folded into 1: a stored 3 becomes 1, while 0 and 1 stay as they
        // are.
        preset.mId.mMode = headerMode < 2 ? headerMode : 1;
    }

    LoadIdVector(archive, preset.mSlots);
    // Earlier versions have no slot lists in the stream, and mSlotLists then keeps what the
    // caller's record held.
    if (version >= 3)
    {
        preset.mSlotLists.clear();
        archive.LoadClassPreamble<PresetDataIdLists>();
        const std::uint64_t count = archive.LoadCollectionHeader(4);
        for (std::uint64_t i = 0; i < count; ++i)
        {
            PresetDataIdVector list;
            LoadIdVector(archive, list);
            preset.mSlotLists.push_back(std::move(list));
        }
    }
    LoadFloatMap(archive, preset.mValues);
    LoadStringMap(archive, preset.mStrings);

    // In version 0 numbers can arrive as text. An entry that starts with a number moves to
    // mValues, replacing a value of the same name: "0.5" becomes 0.5, while "Pad" stays a string.
    if (version == 0)
    {
        for (auto entry = preset.mStrings.begin(); entry != preset.mStrings.end();)
        {
            float value = 0.0f;
            if (ParseFloatPrefix(entry->second, value))
            {
                preset.mValues[entry->first] = value;
                // erase returns the following entry, so the iterator is advanced by hand only when
                // nothing was removed.
                entry = preset.mStrings.erase(entry);
            }
            else
                ++entry;
        }
    }
}

void WritePresetDataFactoryModifiedToArchive(TextOArchive& archive, const PresetDataFactoryModified& mark)
{
    archive.SaveClassPreamble<PresetDataFactoryModified>(kPresetDataFactoryModifiedVersion);
    archive.SaveBool(mark.mIsFavorite);
}

void LoadPresetDataFactoryModifiedFromArchive(TextIArchive& archive, PresetDataFactoryModified& mark)
{
    archive.LoadClassPreamble<PresetDataFactoryModified>();
    mark.mIsFavorite = archive.LoadBool();
}

std::ostream& PresetData::SaveToStream(std::ostream& stream, const PresetData& preset)
{
    TextOArchive archive(stream);
    WritePresetDataToArchive(archive, preset);
    archive.Close();
    return stream;
}

PresetData& PresetData::LoadFromStream(PresetData& preset, std::istream& stream)
{
    TextIArchive archive(stream);
    // Fills the caller's record in place; if loading throws, the fields read up to then remain
    // changed.
    LoadPresetDataFromArchive(archive, preset);
    return preset;
}

} // namespace Velmora::JuceVelmoraLib
