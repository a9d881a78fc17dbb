/*
 * Compares, prints and normalises preset identities and derives a preset's file path from its
 * kind, pack and name. The name tests decide what may become part of a path. GetFilePath does not
 * apply them itself, so a caller such as PresetData::SaveToFile runs them first.
 */
#include "jucevelmoralib/src/preset/presetdataid.h"

#include "basictools/stlutils.h"
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"

#include <utf8.h>

#include <iterator>


namespace Velmora::JuceVelmoraLib {

bool PresetDataId::operator==(const PresetDataId& other) const
{
    // The save time and the favourite mark count too, so two records of the same preset can be
    // unequal.
    return mName == other.mName && mSoundDesigner == other.mSoundDesigner && mPack == other.mPack &&
           mType == other.mType && mInstrumentIndex == other.mInstrumentIndex && mIsFavorite == other.mIsFavorite &&
           mCharacteristics == other.mCharacteristics && mComment == other.mComment &&
           mIsFactory == other.mIsFactory && mTimeLastSave == other.mTimeLastSave &&
           mInstrumentVersion == other.mInstrumentVersion && mHeaderByte1 == other.mHeaderByte1 &&
           mHeaderByte2 == other.mHeaderByte2 && mHeaderByte3 == other.mHeaderByte3 && mMode == other.mMode;
}

std::string PresetDataId::ToDebugString() const
{
    const std::string instrument = GetInstrumentName(static_cast<std::uint32_t>(mInstrumentIndex));
    return "p : " + mName + " sd : " + mSoundDesigner + " pk : " + mPack + " i : " + instrument + " " +
           std::to_string(mVariationIndex) + " t : " + mType + " m : " + (mMode == 0 ? "Single" : "Multi") +
           " c : [" + stlutils::join(std::string(", "), mCharacteristics.begin(), mCharacteristics.end()) + "] (" +
           (mIsFactory ? "Factory" : "User") + ")";
}

namespace {

bool EndsWithSeparator(const std::string& text)
{
    return !text.empty() && (text.back() == '/' || text.back() == '\\');
}

void AppendComponent(std::string& path, const std::string& component)
{
    if (component.empty())
        return;
    // "/data" and "Pads" give "/data/Pads", and so do "/data/" and "Pads". An empty path gets no
    // slash in front, so a relative path stays relative.
    if (!path.empty() && !EndsWithSeparator(path) && component.front() != '/' && component.front() != '\\')
        path += '/';
    path += component;
}

} // namespace

std::string PresetDataId::GetFilePath(const std::string& root) const
{
    std::string path = root;
    AppendComponent(path, PackKindFolderName(mIsFactory));
    AppendComponent(path, mPack);
    AppendComponent(path, mName);
    // Covers the root as well as the appended parts.
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

bool PresetDataId::NormaliseType()
{
    const auto& table = TypeRenameTable();
    // A type that is not in the table is left as it is.
    const auto found = table.find(mType);
    if (found != table.end())
        mType = found->second;
    return true;
}

const char* PackKindFolderName(bool isFactory)
{
    return isFactory ? "Factory" : "User";
}

bool IsValidUtf8(const std::string& text)
{
    return utf8::is_valid(text.begin(), text.end());
}

std::string RepairUtf8(const std::string& text)
{
    if (IsValidUtf8(text))
        return text;
    std::string repaired;
    // Only a starting size: U+FFFD takes three bytes and may replace a single one, so the text can
    // grow further.
    repaired.reserve(text.size() + 2);
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(repaired));
    return repaired;
}

bool IsValidPresetFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || !IsValidUtf8(name))
        return false;
    // The bytes must be unsigned. As signed values, those from 0x80 up would be negative, fall
    // below 0x20 and make every non-ASCII name invalid.
    for (const unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F)
            return false;
    return true;
}

bool IsValidPresetName(const std::string& name)
{
    // Refuses ".Pad" as a preset name. Packs are tested with IsValidPresetFileName alone, so a
    // pack may start with a dot.
    return IsValidPresetFileName(name) && !(name.size() > 1 && name[0] == '.');
}

} // namespace Velmora::JuceVelmoraLib
