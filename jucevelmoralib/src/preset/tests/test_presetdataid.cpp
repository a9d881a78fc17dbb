/*
 * Pins down the behaviour of a preset's identifier: its debug text, which fields take part in
 * equality, the path it is stored under, and the renaming of old type names. The last test covers
 * the free functions that decide whether a text can serve as a file name or a preset name and that
 * repair broken UTF-8.
 */
#include "jucevelmoralib/src/preset/presetdataid.h"

#include <gtest/gtest.h>

using namespace Velmora::JuceVelmoraLib;

TEST(PresetDataId, DebugText)
{
    PresetDataId id;
    // An unset instrument index prints as an empty name; the -1 shown is the variation index. Mode
    // 0 reads Single and mode 1 Multi.
    EXPECT_EQ(id.ToDebugString(), "p :  sd :  pk :  i :  -1 t : Unknown m : Single c : [] (User)");

    id.mName.append("Deep");
    id.mSoundDesigner.append("Me");
    id.mPack.append("Bass");
    id.mInstrumentIndex = 7;
    id.mVariationIndex = 0;
    id.mType = "Bass";
    id.mMode = 1;
    id.mCharacteristics = {"Dark", "Soft"};
    id.mIsFactory = true;
    EXPECT_EQ(id.ToDebugString(), "p : Deep sd : Me pk : Bass i : Halx 0 t : Bass m : Multi c : [Dark, Soft] (Factory)");

    // 37 is one past the catalogue, so the name is empty again, while the variation index 0 is
    // still printed.
    id.mInstrumentIndex = 37;
    id.mCharacteristics.clear();
    EXPECT_EQ(id.ToDebugString(), "p : Deep sd : Me pk : Bass i :  0 t : Bass m : Multi c : [] (Factory)");
    id.mInstrumentIndex = -1;
    EXPECT_EQ(id.ToDebugString(), "p : Deep sd : Me pk : Bass i :  0 t : Bass m : Multi c : [] (Factory)");
}

TEST(PresetDataId, EqualityIgnoresBookkeepingFields)
{
    PresetDataId a;
    a.mName = "Deep";
    a.mCharacteristics = {"Dark", "Soft"};
    PresetDataId b = a;
    // These four fields may differ between equal identifiers, so equality cannot be used to notice
    // a change in them.
    b.mVariationIndex = 3;
    b.mProductIds = {1, 2};
    b.mExtraText.append("x");
    b.mMetadata["SampleDuration"] = "12";
    EXPECT_TRUE(a == b);

    // Each compared field makes a difference on its own.
    const std::vector<void (*)(PresetDataId&)> changes = {
        [](PresetDataId& id) { id.mName.append("Other"); },
        [](PresetDataId& id) { id.mPack.append("Other"); },
        [](PresetDataId& id) { id.mInstrumentIndex = 3; },
        [](PresetDataId& id) { id.mSoundDesigner.append("Other"); },
        [](PresetDataId& id) { id.mType.append("Other"); },
        [](PresetDataId& id) { id.mCharacteristics = {"Soft", "Dark"}; },
        [](PresetDataId& id) { id.mIsFactory = true; },
        [](PresetDataId& id) { id.mIsFavorite = true; },
        [](PresetDataId& id) { id.mComment.append("c"); },
        [](PresetDataId& id) { id.mTimeLastSave = 1; },
        [](PresetDataId& id) { id.mInstrumentVersion.append("1"); },
        [](PresetDataId& id) { id.mHeaderByte1 = 1; },
        [](PresetDataId& id) { id.mHeaderByte2 = 1; },
        [](PresetDataId& id) { id.mHeaderByte3 = 1; },
        [](PresetDataId& id) { id.mMode = 1; },
    };
    for (size_t i = 0; i < changes.size(); ++i)
    {
        // Starts from a fresh copy, so that one change cannot hide another. The order of the
        // characteristics counts: {Soft, Dark} differs from {Dark, Soft}.
        PresetDataId changed = a;
        changes[i](changed);
        EXPECT_FALSE(a == changed) << "change " << i;
        EXPECT_TRUE(a != changed) << "change " << i;
    }
}

TEST(PresetDataId, FilePath)
{
    PresetDataId id;
    id.mIsFactory = true;
    id.mPack.append("Bass");
    id.mName.append("Deep");
    EXPECT_EQ(id.GetFilePath("C:/Presets/X"), "C:/Presets/X/Factory/Bass/Deep");
    // Backslashes become slashes and a trailing slash is not doubled, so these spellings of the
    // root give the same path.
    EXPECT_EQ(id.GetFilePath("C:\\Presets\\X"), "C:/Presets/X/Factory/Bass/Deep");
    EXPECT_EQ(id.GetFilePath("C:/Presets/X/"), "C:/Presets/X/Factory/Bass/Deep");
    EXPECT_EQ(id.GetFilePath("/presets\\Halx V3"), "/presets/Halx V3/Factory/Bass/Deep");
    id.mPack.clear();
    EXPECT_EQ(id.GetFilePath("C:/Presets/X"), "C:/Presets/X/Factory/Deep");
    id.mIsFactory = false;
    id.mName.clear();
    // An empty pack or name is left out instead of giving an empty path part; with both missing,
    // just the User folder remains.
    EXPECT_EQ(id.GetFilePath("root"), "root/User");
}

TEST(PresetDataId, NormaliseType)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Percussive", "Percussion"}, {"Guitar", "Keys"}, {"Keys", "Keys"}, {"Unknown", "Unknown"}, {"guitar", "guitar"}};
    for (const auto& [from, to] : cases)
    {
        PresetDataId id;
        id.mType = from;
        // The result is true even where nothing was renamed, so it does not tell whether the type
        // changed. The match is case-sensitive: "guitar" stays as it is.
        EXPECT_TRUE(id.NormaliseType());
        EXPECT_EQ(id.mType, to);
    }
}

TEST(PresetDataId, FileNameCheck)
{
    for (const char* good : {"Deep", "Deep Bass 2", "a.b", "..a", "Lead_3"})
        EXPECT_TRUE(IsValidPresetFileName(good)) << good;
    // The entries are std::string because a plain literal would end at its null byte; the length 3
    // keeps the whole text. "\x80" and "Bad" are separate literals because B, a and d are hex
    // digits and would be read as part of the escape.
    for (const std::string& bad : {std::string(), std::string("."), std::string(".."), std::string("a/b"),
                                  std::string("/abs"), std::string("a\\b"), std::string("..\\x"),
                                  std::string("a\0b", 3), std::string("Tab\tName"), std::string("Line\nBreak"),
                                  std::string("Bell\x07"), std::string("Del\x7F"),
                                  // not UTF-8: stray bytes, a cut sequence, an overlong '/'
                                  std::string("\xFF\xFE\x80" "Bad"), std::string("Caf\xC3"),
                                  std::string("a\xC0\xAF" "b")})
    {
        EXPECT_FALSE(IsValidPresetFileName(bad)) << bad;
        EXPECT_FALSE(IsValidPresetName(bad)) << bad;
    }
    // A preset's own name is no hidden name: the folder scan would never find the file again.
    for (const char* hidden : {".hidden", "..a", ".x"})
    {
        // The rule about a leading dot belongs to preset names. As file names just "." and ".."
        // are refused, so "..a" passes here and fails below.
        EXPECT_TRUE(IsValidPresetFileName(hidden)) << hidden;
        EXPECT_FALSE(IsValidPresetName(hidden)) << hidden;
    }
    for (const char* good : {"Deep", "a.b", "X", "Caf\xC3\xA9 \xE2\x99\xAA"})
        EXPECT_TRUE(IsValidPresetName(good)) << good;
    // Repair replaces each bad byte by U+FFFD and keeps valid text byte for byte.
    EXPECT_EQ(RepairUtf8("\xFF\xFE\x80" "Bad"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "Bad");
    EXPECT_EQ(RepairUtf8("Caf\xC3\xA9"), "Caf\xC3\xA9");
    // Repaired text passes the name check, so a name read with broken bytes is usable after
    // repair.
    EXPECT_TRUE(IsValidPresetName(RepairUtf8("\xFF\xFE\x80" "Bad")));
}
