/*
 * Pins down the archive format of presets, playlists and samples: exact output, lossless round
 * trips, reading of the stored versions 0 to 7, and refusal of newer or damaged input with a
 * definite error. Write and Read pass records through string streams, and ExampleRecord is the
 * common sample. Several tests damage its written text by search and replace, so a change to its
 * fields also means changing the expected texts and the search patterns. The PresetContent tests
 * at the end cover HasSameContent, which the round trips use for their comparison.
 */
#include "presettestutil.h"

#include "jucevelmoralib/src/preset/isamplesmanager.h"
#include "jucevelmoralib/src/preset/playlistarchive.h"
#include "jucevelmoralib/src/preset/presetdata.h"
#include "jucevelmoralib/src/preset/textarchive.h"

#include <gmock/gmock.h>

#include <clocale>
#include <locale>

using namespace Velmora::JuceVelmoraLib;
using namespace PresetTest;

namespace {

// The stream takes on the global C++ locale when it is constructed, which is what lets the locale
// test below influence it.
std::string Write(const PresetData& preset)
{
    std::ostringstream stream;
    PresetData::SaveToStream(stream, preset);
    return stream.str();
}

// Exceptions from the reader pass through to the caller, where the refusal tests catch them.
PresetData Read(const std::string& text)
{
    std::istringstream stream(text);
    PresetData preset;
    PresetData::LoadFromStream(preset, stream);
    return preset;
}

std::string WritePlaylists(const SPlaylists& playlists)
{
    std::ostringstream stream;
    SavePlaylistsToStream(stream, playlists);
    return stream.str();
}

std::string WriteInfo(bool favorite)
{
    std::ostringstream stream;
    TextOArchive archive(stream);
    WritePresetDataFactoryModifiedToArchive(archive, PresetDataFactoryModified{favorite});
    // Closed before the text is taken, so that anything Close still writes is part of the result.
    archive.Close();
    return stream.str();
}

// The values are easy to find again in the written text: 86400, 3.3.1.1782 and "4 Deep" serve as
// patterns for the damaged archives.
PresetData ExampleRecord()
{
    PresetData preset;
    preset.mId.mName = "Deep";
    preset.mId.mPack = "Bass";
    preset.mId.mInstrumentIndex = 7;
    preset.mId.mSoundDesigner = "Me";
    preset.mId.mType = "Bass";
    preset.mId.mCharacteristics = {"Dark", "Soft"};
    preset.mId.mIsFavorite = true;
    preset.mId.mTimeLastSave = 86400;
    preset.mId.mInstrumentVersion = "3.3.1.1782";
    preset.mId.mMetadata["SampleDuration"] = "12";
    // 0.5 and 0.25 are exact in binary, so they print briefly and compare equal after reading.
    preset.mValues["Cutoff"] = 0.5f;
    preset.mValues["Res"] = 0.25f;
    return preset;
}

SPlaylists LivePlaylist()
{
    SPlaylists playlists;
    playlists.playlists.push_back({0, "Live", {{3, "X/User/Playlist/Deep"}}});
    return playlists;
}

ISamplesManager::AudioSample KickSample()
{
    ISamplesManager::AudioSample sample;
    sample.SetText("Kick.wav");
    sample.indexId = 2;
    sample.folderIndex = 5;
    return sample;
}

// Taking int allows values such as 0xFF without a narrowing error, and zero bytes are kept, which
// a plain string literal would cut off.
std::string Bytes(std::initializer_list<int> bytes)
{
    std::string text;
    for (int b : bytes)
        text.push_back(static_cast<char>(b));
    return text;
}

std::string SampleHeader()
{
    return Bytes({0x01, 0x16}) + "serialization::archive" + Bytes({0x01, 0x0A, 0x00});
}

} // namespace

// The exact archive texts and bytes the record formats must produce.
TEST(ArchiveFormat, ExactTexts)
{
    std::string serializedDefaultSample;
    SerializeAudioSample(ISamplesManager::AudioSample(), serializedDefaultSample);
    std::string serializedKick;
    SerializeAudioSample(KickSample(), serializedKick);

    struct Case
    {
        const char* what;
        std::string produced;
        std::string expected;
    };
    // A string is written as its length, a blank and its characters, as in "4 Deep". An empty one
    // is 0, a blank and nothing, followed by the blank before the next item, so the double blanks
    // in these texts are significant.
    const Case cases[] = {
        {"default preset", Write(PresetData()),
         "22 serialization::archive 10 0 7 0 7 0  0  0 0  7 Unknown 0 0 0 0 0 0 0  0 0  0 0 0 0 -1 0 0 0  0 0 0 0 "
         "0 0 0 7 0 0 0 0 0 0 0 0 0 0\n"},
        {"example preset", Write(ExampleRecord()),
         "22 serialization::archive 10 0 7 0 7 4 Deep 4 Bass 7 2 Me 4 Bass 0 0 2 0 4 Dark 4 Soft 0 1 0  86400 10 "
         "3.3.1.1782 0 0 0 0 -1 0 0 0  0 0 1 0 0 0 14 SampleDuration 2 12 0 0 0 7 0 0 0 0 0 0 2 0 0 0 6 Cutoff 0.5 3 "
         "Res 0.25 0 0\n"},
        {"one playlist", WritePlaylists(LivePlaylist()),
         "22 serialization::archive 10 0 1 0 0 1 1 0 1 4 Live 0 0 0 1 1 0 1 20 X/User/Playlist/Deep 3\n"},
        {"no playlists", WritePlaylists(SPlaylists()), "22 serialization::archive 10 0 1 0 0 0 1\n"},
        {"empty playlist", WritePlaylists(SPlaylists{{{2, "Empty", {}}}}),
         "22 serialization::archive 10 0 1 0 0 1 1 0 1 5 Empty 2 0 0 0 1\n"},
        {"favourite mark", WriteInfo(true), "22 serialization::archive 10 0 7 1\n"},
        {"cleared mark", WriteInfo(false), "22 serialization::archive 10 0 7 0\n"},
        {"default sample", serializedDefaultSample,
         SampleHeader() + Bytes({0x00, 0x00}) + std::string(256, '\0') + Bytes({0x00, 0xFF, 0x01, 0xFF, 0x01})},
        {"kick sample", serializedKick,
         SampleHeader() + Bytes({0x00, 0x00}) + "Kick.wav" + std::string(248, '\0') +
             Bytes({0x01, 0x08, 0x01, 0x02, 0x01, 0x05})},
    };
    // Checks go on after a mismatch, so one run names every format that changed.
    for (const Case& c : cases)
        EXPECT_EQ(c.produced, c.expected) << c.what;
    // The sum is 27 header bytes, 2 more, 256 for the text field and 5 at the end. The text field
    // has a fixed width, so a short name such as Kick.wav is filled up with 248 zero bytes.
    EXPECT_EQ(serializedDefaultSample.size(), 290u);
}

TEST(ArchiveFormat, NumbersIgnoreTheProcessLocale)
{
    // A locale with a decimal comma must change nothing in the archive text.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because a later setlocale call may overwrite the text that the returned
    // pointer refers to.
    const std::string saved = previous != nullptr ? previous : "C";
    std::locale savedGlobal;
    // The French locale is tried only when the German one is not installed. With neither, the text
    // checks still run under the locale already set.
    bool changed = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr || std::setlocale(LC_ALL, "fr_FR.UTF-8") != nullptr;
    if (changed)
    {
        try
        {
            // Throws when the environment names a locale that is not installed; the test then goes
            // on without this step.
            std::locale::global(std::locale(""));
        }
        catch (const std::exception&)
        {
        }
    }
    PresetData preset;
    preset.mValues["A"] = 0.125f;
    // Needs eight digits, more than the six a stream prints by default, so a writer with default
    // precision would fail here.
    preset.mValues["B"] = 1234567.5f;
    preset.mValues["C"] = -1e-7f;
    preset.mId.mTimeLastSave = 1234567890123ull;
    const std::string text = Write(preset);
    const PresetData back = Read(text);
    // Both locales go back before the checks, so that a failure cannot leave them to later tests.
    // The C library's comes last because std::locale::global can change it as well.
    std::locale::global(savedGlobal);
    std::setlocale(LC_ALL, saved.c_str());

    EXPECT_THAT(text, ::testing::HasSubstr(" 1 A 0.125 1 B 1234567.5 1 C -1e-07 "));
    EXPECT_THAT(text, ::testing::HasSubstr(" 1234567890123 "));
    EXPECT_EQ(back.mValues.at("B"), 1234567.5f);
}

TEST(ArchiveFormat, RoundTripKeepsEveryField)
{
    PresetData preset = ExampleRecord();
    // 200 and 255 would turn negative if a header byte passed through a signed char.
    preset.mId.mHeaderByte1 = 200;
    preset.mId.mHeaderByte2 = 1;
    preset.mId.mHeaderByte3 = 255;
    preset.mId.mMode = 1;
    preset.mId.mVariationIndex = 2;
    preset.mId.mProductIds = {4, -7, 2147483647};
    preset.mId.mExtraText = "extra";
    // Line breaks and double blanks survive because strings are read by length and not up to the
    // next blank.
    preset.mId.mComment = "two\nlines and  blanks";
    // The explicit length of 7 keeps what follows the zero byte; without it the string would end
    // after "a".
    preset.mStrings["Blob"] = std::string("a\0b \n c", 7);
    preset.mStrings["Empty"] = "";
    // An empty key is valid too and must not be mistaken for a missing entry.
    preset.mStrings[""] = "empty key";
    preset.mValues["Tiny"] = 3.4e-38f;
    PresetDataId slot;
    slot.mName = "Slot";
    slot.mMetadata["k"] = "v";
    // A filled slot next to a default one, and a filled list next to an empty one, show whether
    // the reader stays in step across nested counts.
    preset.mSlots = {slot, PresetDataId()};
    preset.mSlotLists = {{slot}, {}};

    const PresetData back = Read(Write(preset));
    EXPECT_TRUE(back.HasSameContent(preset));
    // HasSameContent leaves out product ids, extra text, variation index and metadata, so these
    // need checks of their own.
    EXPECT_EQ(back.mId.mProductIds, preset.mId.mProductIds);
    EXPECT_EQ(back.mId.mExtraText, "extra");
    EXPECT_EQ(back.mId.mVariationIndex, 2);
    EXPECT_EQ(back.mId.mMetadata, preset.mId.mMetadata);
    EXPECT_EQ(back.mStrings.at("Blob"), std::string("a\0b \n c", 7));
    EXPECT_EQ(back.mSlots[0].mMetadata.at("k"), "v");
    EXPECT_EQ(back.mSlotLists[0][0].mName, "Slot");

    SPlaylists playlists;
    playlists.playlists.push_back({4, "My Live Set", {{0, "Halx V3/User/A B/C"}, {127, "x"}}});
    // An empty playlist with an empty name stands between two filled ones, so the third is read
    // correctly only if the second takes up exactly its own part of the text.
    playlists.playlists.push_back({7, "", {}});
    playlists.playlists.push_back({9, "Third", {{5, "y"}}});
    std::istringstream stream(WritePlaylists(playlists));
    SPlaylists readBack;
    LoadPlaylistsFromStream(stream, readBack);
    // Stops the test on a wrong count, because the lines below index into the list.
    ASSERT_EQ(readBack.playlists.size(), 3u);
    EXPECT_EQ(readBack.playlists[0].name, "My Live Set");
    EXPECT_EQ(readBack.playlists[0].presets[1].idx, 127);
    EXPECT_EQ(readBack.playlists[0].presets[0].path, "Halx V3/User/A B/C");
    EXPECT_EQ(readBack.playlists[1].idx, 7);
    EXPECT_EQ(readBack.playlists[2].presets[0].path, "y");
}

namespace {

// Checks the one slot that the fixtures share. A failed ASSERT leaves only this helper, so the
// calling loop goes on with its other checks.
void ExpectSlot(const PresetData& preset, unsigned version)
{
    ASSERT_EQ(preset.mSlots.size(), 1u);
    const PresetDataId& slot = preset.mSlots[0];
    EXPECT_EQ(slot.mName, "Slot Preset");
    EXPECT_EQ(slot.mPack, "Keys");
    EXPECT_EQ(slot.mInstrumentIndex, 4);
    EXPECT_EQ(slot.mSoundDesigner, "You");
    EXPECT_EQ(slot.mType, "Percussive");
    EXPECT_THAT(slot.mCharacteristics, ::testing::ElementsAre("Bright"));
    EXPECT_TRUE(slot.mIsFactory);
    // The slot's stored variation index is 0 from version 4 on. Earlier versions lack the field,
    // so the default of -1 remains.
    EXPECT_EQ(slot.mVariationIndex, version >= 4 ? 0 : -1);
    EXPECT_TRUE(slot.mMetadata.empty());
}

} // namespace

// Fixtures hold one record as each older writer stored it.
TEST(ArchiveFormat, ReadsEveryStoredVersion)
{
    // Version 0 is left to a test of its own, because reading it also converts values.
    for (unsigned version = 1; version <= 7; ++version)
    {
        // Adds the version to each failure message, which would otherwise look alike for the seven
        // passes.
        SCOPED_TRACE("version " + std::to_string(version));
        const PresetData preset = Read(Fixture("presetdata_v" + std::to_string(version) + ".txt"));
        const PresetDataId& id = preset.mId;
        EXPECT_EQ(id.mName, "Deep");
        EXPECT_EQ(id.mPack, "Bass");
        EXPECT_EQ(id.mInstrumentIndex, 7);
        EXPECT_EQ(id.mSoundDesigner, "Me");
        EXPECT_EQ(id.mType, "Guitar") << "the archive reader leaves the type as stored";
        EXPECT_THAT(id.mCharacteristics, ::testing::ElementsAre("Dark", "Soft"));
        EXPECT_FALSE(id.mIsFactory);
        EXPECT_TRUE(id.mIsFavorite);
        EXPECT_EQ(id.mComment, "warm pad");
        EXPECT_EQ(id.mTimeLastSave, 1234567890u);
        EXPECT_EQ(id.mInstrumentVersion, "3.1.0.900");
        // Fields the stored version lacks keep their defaults.
        EXPECT_EQ(id.mHeaderByte1, version >= 2 ? 4 : 0);
        EXPECT_EQ(id.mHeaderByte2, version >= 2 ? 5 : 0);
        EXPECT_EQ(id.mHeaderByte3, version >= 2 ? 6 : 0);
        EXPECT_EQ(id.mMode, version >= 2 ? 1 : 0);
        EXPECT_EQ(id.mVariationIndex, version >= 4 ? 1 : -1);
        EXPECT_EQ(id.mProductIds, version >= 5 ? std::vector<std::int32_t>({11, -3}) : std::vector<std::int32_t>());
        EXPECT_EQ(id.mExtraText, version >= 5 ? "extra text" : "");
        // Metadata starts with version 6, where the reader yields a single SampleDuration entry.
        // The two fixtures hold different durations, 2500 and 12.
        if (version == 6)
            EXPECT_EQ(id.mMetadata, (std::map<std::string, std::string>{{"SampleDuration", "2500"}}));
        else if (version == 7)
            EXPECT_EQ(id.mMetadata, (std::map<std::string, std::string>{{"SampleDuration", "12"}}));
        else
            EXPECT_TRUE(id.mMetadata.empty());
        ExpectSlot(preset, version);
        if (version >= 3)
        {
            // Both sizes are asserted before anything is indexed, the outer list first.
            ASSERT_EQ(preset.mSlotLists.size(), 1u);
            ASSERT_EQ(preset.mSlotLists[0].size(), 1u);
            EXPECT_EQ(preset.mSlotLists[0][0].mName, "Child");
            EXPECT_EQ(preset.mSlotLists[0][0].mPack, "Kids");
        }
        else
            EXPECT_TRUE(preset.mSlotLists.empty());
        EXPECT_EQ(preset.mValues, (std::map<std::string, float>{{"Cutoff", 0.5f}, {"Res", 0.25f}}));
        EXPECT_EQ(preset.mStrings, (std::map<std::string, std::string>{{"Blob", "two words\nand a line"}}));
    }
}

TEST(ArchiveFormat, ReadsVersionZeroWithItsConversions)
{
    const PresetData preset = Read(Fixture("presetdata_v0.txt"));
    const PresetDataId& id = preset.mId;
    EXPECT_EQ(id.mName, "Old Lead");
    EXPECT_EQ(id.mSoundDesigner, "Anna");
    EXPECT_EQ(id.mType, "Percussive");
    EXPECT_TRUE(id.mIsFactory);
    EXPECT_EQ(id.mPack, "Factory");
    EXPECT_EQ(id.mHeaderByte2, 1) << "first two header bytes swap";
    EXPECT_EQ(id.mHeaderByte1, 2);
    EXPECT_EQ(id.mHeaderByte3, 3);
    EXPECT_EQ(id.mMode, 1) << "header mode 5 becomes 1";
    EXPECT_EQ(id.mInstrumentIndex, 0);
    EXPECT_EQ(id.mVariationIndex, -1);
    // Numbers that version 0 kept as strings end up among the values; a string without a number,
    // such as Name, stays where it was.
    EXPECT_EQ(preset.mValues,
              (std::map<std::string, float>{{"Cutoff", 0.75f}, {"Gain", 3.0f}, {"Res", 0.25f}}));
    EXPECT_EQ(preset.mStrings, (std::map<std::string, std::string>{{"Name", "abc"}}));

    // Header mode below 2 stays as stored; a clear factory flag gives the pack "User"; a
    // string that only overflows or has no number stays a string.
    const std::string text =
        "22 serialization::archive 10 0 0 0 0 0 -1 0 0 0 2 Pa 0  1 T 0 0 0 0 0 0 0 0 0 0 0 4 0 0 0 3 Big 5 1e999 "
        "4 Hex1 3 x12 3 Neg 4 -2.5 3 Pad 5  +7ab\n";
    const PresetData other = Read(text);
    EXPECT_EQ(other.mId.mMode, -1);
    EXPECT_EQ(other.mId.mPack, "User");
    // Leading blanks and trailing text do not stop the conversion: " +7ab" gives 7. "x12" does not
    // begin with a number, so it stays a string.
    EXPECT_EQ(other.mValues, (std::map<std::string, float>{{"Neg", -2.5f}, {"Pad", 7.0f}}));
    EXPECT_EQ(other.mStrings, (std::map<std::string, std::string>{{"Big", "1e999"}, {"Hex1", "x12"}}));
}

TEST(ArchiveFormat, ReadsVersionSixSampleDuration)
{
    // An identifier of version 6 with a zero duration adds no metadata.
    const std::string text = "22 serialization::archive 10 0 7 0 6 1 A 1 B 7 0  1 T 0 0 0 0 0 0 0  0 0  0 0 0 0 "
                             "-1 0 0 0  0 0 0 0 7 0 0 0 0 0 0 0 0 0 0 0 0\n";
    // Record and identifier carry separate versions: the "7 0 6" in this text is a record of
    // version 7 with an identifier of version 6.
    const PresetData preset = Read(text);
    EXPECT_EQ(preset.mId.mName, "A");
    EXPECT_TRUE(preset.mId.mMetadata.empty());
}

TEST(ArchiveFormat, ReadsOldLibraryVersionsWithoutItemVersions)
{
    // Library version 3 writes no item versions after collection counts.
    const std::string text = "22 serialization::archive 3 0 1 0 1 4 Deep 4 Bass 7 2 Me 4 Lead 0 0 1 4 Dark 0 0 0  "
                             "0 0  0 0 0 0 0 1 0 0 3 Res 0.25 0 0 0\n";
    // Library version 10 writes a list as count, item version, items, as in "2 0 4 Dark 4 Soft".
    // Here it is "1 4 Dark"; a reader that expected an item version would take the 4 for it and
    // misread everything after.
    const PresetData preset = Read(text);
    EXPECT_EQ(preset.mId.mName, "Deep");
    EXPECT_THAT(preset.mId.mCharacteristics, ::testing::ElementsAre("Dark"));
    EXPECT_EQ(preset.mValues.at("Res"), 0.25f);
    EXPECT_TRUE(preset.mStrings.empty());
}

TEST(ArchiveFormat, RefusesNewerVersions)
{
    try
    {
        PresetData preset;
        preset.mId.mName = "untouched";
        std::istringstream stream(Fixture("presetdata_v8.txt"));
        PresetData::LoadFromStream(preset, stream);
        // Reached only when no exception came. FAIL does not throw, so the handler below cannot
        // swallow it.
        FAIL() << "version 8 was read";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "PresetData version 8 is too high. Can't read preset.");
    }

    std::string idTooNew = Write(ExampleRecord());
    // The first 7 is the version of the record and the second that of the identifier, so only the
    // second is raised. 9 is the length of the pattern.
    idTooNew.replace(idTooNew.find(" 0 7 0 7 "), 9, " 0 7 0 8 ");
    try
    {
        Read(idTooNew);
        FAIL() << "identifier version 8 was read";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "PresetDataId version 8 is too high. Can't read preset.");
    }

    struct HeaderCase
    {
        std::string text;
        ArchiveException::Code code;
    };
    // A signature that can be read but differs is invalid, also when its length of 21 is
    // consistent. Input that ends inside the signature is a stream error instead, and library
    // version 11 lies just above the 10 the writer uses.
    const HeaderCase headers[] = {
        {"22 serialization::archivX 10 0 7\n", ArchiveException::kInvalidSignature},
        {"21 serialization::archiv 10 0 7\n", ArchiveException::kInvalidSignature},
        {"22 serialization::archive 11 0 7\n", ArchiveException::kUnsupportedVersion},
        {"", ArchiveException::kInputStreamError},
        {"22 serialization::arch", ArchiveException::kInputStreamError},
    };
    for (const HeaderCase& c : headers)
    {
        try
        {
            Read(c.text);
            // Unlike FAIL this does not leave the test, so the other headers are still tried.
            ADD_FAILURE() << "read " << c.text;
        }
        catch (const ArchiveException& error)
        {
            EXPECT_EQ(error.GetCode(), c.code) << c.text << " : " << error.what();
        }
    }
}

// Damaged archives fail with an archive error before anything large is allocated.
TEST(ArchiveFormat, RefusesDamagedArchives)
{
    const std::string good = Write(ExampleRecord());
    struct Case
    {
        const char* what;
        std::string text;
        ArchiveException::Code code;
    };
    // Damages a fresh copy of the good text in one place, so each case has a single fault.
    auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        const size_t at = text.find(from);
        // A pattern that is no longer found is named here, and replace then throws
        // std::out_of_range. A changed ExampleRecord therefore cannot turn a case into an
        // undamaged archive unnoticed.
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // Two codes are told apart. Text that is no valid number for its type gives a stream error:
    // 4294967303 is 2^32 + 7 and would pass as 7 if it were cut to 32 bits. A length or count that
    // parses but promises more than the input holds gives a damaged archive: 18446744073709551615
    // still fits 64 bits, the 23 nines do not. A number of 100 digits also counts as damage.
    const Case cases[] = {
        {"huge string length", replaced("4 Deep", "18446744073709551615 Deep"), ArchiveException::kDamagedArchive},
        {"string past the end", replaced("4 Deep", "9000 Deep"), ArchiveException::kDamagedArchive},
        {"length overflows the number", replaced("4 Deep", "99999999999999999999999 Deep"),
         ArchiveException::kInputStreamError},
        {"huge characteristic count", replaced("0 0 2 0 4 Dark", "0 0 4000000000000 0 4 Dark"),
         ArchiveException::kDamagedArchive},
        {"huge value count", replaced("2 0 0 0 6 Cutoff", "1000000000 0 0 0 6 Cutoff"),
         ArchiveException::kDamagedArchive},
        {"truncated in a string", good.substr(0, good.find("3.3.1.1782") + 3), ArchiveException::kDamagedArchive},
        {"truncated after a number", good.substr(0, good.find(" 86400") + 3), ArchiveException::kInputStreamError},
        {"not a number", replaced(" 86400 ", " 86x00 "), ArchiveException::kInputStreamError},
        {"negative unsigned", replaced(" 86400 ", " -1 "), ArchiveException::kInputStreamError},
        {"bool out of range", replaced("0 1 0  86400", "0 2 0  86400"), ArchiveException::kInputStreamError},
        {"int out of range", replaced(" 7 2 Me", " 4294967303 2 Me"), ArchiveException::kInputStreamError},
        {"header byte out of range", replaced("3.3.1.1782 0 0 0", "3.3.1.1782 256 0 0"),
         ArchiveException::kInputStreamError},
        {"endless number", replaced(" 86400 ", " " + std::string(100, '1') + " "), ArchiveException::kDamagedArchive},
    };
    for (const Case& c : cases)
    {
        try
        {
            Read(c.text);
            ADD_FAILURE() << c.what << " was read";
        }
        catch (const ArchiveException& error)
        {
            // The code is compared and not just the type, because both kinds of error arrive as
            // ArchiveException.
            EXPECT_EQ(error.GetCode(), c.code) << c.what << " : " << error.what();
        }
    }
}

// Over a stream whose size cannot be known, strings are still read only as far as the input goes.
TEST(ArchiveFormat, UnseekableStreamsAreBoundedToo)
{
    // Serves characters from its own string and refuses to seek, as a pipe would, so the reader
    // cannot ask for the remaining size.
    class ForwardOnly : public std::streambuf
    {
    public:
        explicit ForwardOnly(std::string text) : mText(std::move(text))
        {
            // The read area points into mText, so the string must stay unchanged while the buffer
            // is in use. At its end the base class reports the end of input.
            setg(mText.data(), mText.data(), mText.data() + mText.size());
        }

    protected:
        pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override { return pos_type(-1); }
        pos_type seekpos(pos_type, std::ios_base::openmode) override { return pos_type(-1); }

    private:
        std::string mText;
    };
    // The text claims a string of 10^12 characters but holds three, so reserving the claimed
    // length up front would ask for about a terabyte.
    ForwardOnly buffer("22 serialization::archive 10 0 7 0 7 1000000000000 abc");
    std::istream stream(&buffer);
    PresetData preset;
    try
    {
        PresetData::LoadFromStream(preset, stream);
        FAIL() << "read";
    }
    catch (const ArchiveException& error)
    {
        EXPECT_EQ(error.GetCode(), ArchiveException::kDamagedArchive) << error.what();
    }

    // A complete archive must still load without seeking. It goes into the same preset as the
    // failed read, so the comparison also shows whether remains of that attempt stay in the
    // compared fields.
    ForwardOnly good(Write(ExampleRecord()));
    std::istream goodStream(&good);
    PresetData::LoadFromStream(preset, goodStream);
    EXPECT_TRUE(preset.HasSameContent(ExampleRecord()));
}

TEST(ArchiveFormat, WriteToFailedStreamThrows)
{
    std::ostringstream stream;
    // A stream does not throw by default when it fails; its state has to be checked, and this test
    // sees whether the archive does so.
    stream.setstate(std::ios::badbit);
    try
    {
        PresetData::SaveToStream(stream, PresetData());
        FAIL();
    }
    catch (const ArchiveException& error)
    {
        EXPECT_EQ(error.GetCode(), ArchiveException::kOutputStreamError);
        EXPECT_STREQ(error.what(), "output stream error");
    }
}

// Needs the recording logger because HasSameContent logs the value that differs.
class PresetContent : public LoggedTest
{
};

TEST_F(PresetContent, ValuesCompareWithinTolerance)
{
    PresetData a;
    a.mValues["Cutoff"] = 0.5f;
    PresetData b = a;
    // The difference of 0.000009 lies within the tolerance, while the 0.00002 tried further down
    // lies outside, so the limit is somewhere between the two.
    b.mValues["Cutoff"] = 0.500009f;
    EXPECT_TRUE(a.HasSameContent(b));
    EXPECT_TRUE(mSink.Messages().empty());

    b.mValues["Cutoff"] = 0.50002f;
    EXPECT_FALSE(a.HasSameContent(b));
    EXPECT_THAT(mSink.Messages(), ::testing::ElementsAre("Preset are different Cutoff : 0.5 =/= Cutoff : 0.50002"));

    // Removes the message of the comparison above, or the check for silence below would fail.
    mSink.Clear();
    b = a;
    b.mValues["Extra"] = 1.0f;
    EXPECT_FALSE(a.HasSameContent(b));
    EXPECT_TRUE(mSink.Messages().empty()) << "a size difference is not logged";

    b = a;
    b.mValues.clear();
    // The number of values stays at one, so the size check passes and the key itself has to tell
    // the two apart.
    b.mValues["Other"] = 0.5f;
    EXPECT_FALSE(a.HasSameContent(b)) << "keys differ";
}

TEST_F(PresetContent, OtherFieldsTakePart)
{
    PresetData a;
    a.mStrings["Blob"] = std::string("x\0y", 3);
    a.mSlots = {PresetDataId()};
    a.mSlotLists = {{PresetDataId()}};
    PresetData b = a;
    // These four fields differ and the records still count as equal, so a change in one of them
    // alone is not seen as a change of content.
    b.mId.mVariationIndex = 4;
    b.mId.mProductIds = {1};
    b.mId.mExtraText = "e";
    b.mId.mMetadata["m"] = "n";
    EXPECT_TRUE(a.HasSameContent(b));

    // b starts again from a before each change, so every comparison sees one difference only.
    b = a;
    // The strings differ only after the zero byte, so a comparison that stopped there, as strcmp
    // does, would call them equal.
    b.mStrings["Blob"] = std::string("x\0z", 3);
    EXPECT_FALSE(a.HasSameContent(b)) << "bytes after a zero byte count";
    b = a;
    b.mSlots[0].mName = "n";
    EXPECT_FALSE(a.HasSameContent(b));
    b = a;
    b.mSlotLists[0].clear();
    EXPECT_FALSE(a.HasSameContent(b));
    b = a;
    b.mId.mName = "n";
    EXPECT_FALSE(a.HasSameContent(b));
    b = a;
    // SetStringValue overwrites an existing key and adds a missing one, which leaves the two
    // entries Blob and Added.
    b.SetStringValue("Blob", "new");
    EXPECT_EQ(b.mStrings.at("Blob"), "new");
    b.SetStringValue("Added", "v");
    EXPECT_EQ(b.mStrings.size(), 2u);
}
