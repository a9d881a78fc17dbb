/*
 * Checks the binary form of AudioSample by writing records, patching single bytes of the result
 * and constructing samples from it. Tests go through Serialized for valid bytes and through
 * ExpectDefault for refused ones. Refusals surface as messages in the shared mSink, so it is
 * cleared before each bad input whose messages are counted. The patches rely on the fixed offsets
 * below, which hold only while the header and text keep their sizes.
 */
#include "presettestutil.h"

#include "jucevelmoralib/src/preset/isamplesmanager.h"

#include <gmock/gmock.h>

using namespace Velmora::JuceVelmoraLib;
using namespace PresetTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

using AudioSample = ISamplesManager::AudioSample;

std::string Serialized(const AudioSample& sample)
{
    // Stale content shows that serializing replaces the string; if it appended, the record would
    // not start with its signature.
    std::string bytes = "old content";
    SerializeAudioSample(sample, bytes);
    return bytes;
}

void ExpectDefault(const AudioSample& sample)
{
    EXPECT_EQ(sample.GetText(), "");
    EXPECT_EQ(sample.length, 0u);
    EXPECT_EQ(sample.indexId, -1);
    EXPECT_EQ(sample.folderIndex, -1);
    // GetText could hide leftovers behind the first zero, so the whole buffer is compared. A
    // failed ASSERT here leaves only this helper, not the calling test.
    for (char c : sample.text)
        ASSERT_EQ(c, '\0');
}

// Offsets inside a serialized record.
constexpr size_t kHeader = 27;
// Two more bytes sit between header and text, so the text starts at 29 and the stored length at 29
// + 256 = 285.
constexpr size_t kText = kHeader + 2;
constexpr size_t kLength = kText + 256;

class AudioSampleTest : public LoggedTest
{
};

} // namespace

TEST_F(AudioSampleTest, RoundTrip)
{
    // Each case is text, then indexId and folderIndex. 255 characters is the longest text that
    // leaves room for the zero, and the last case covers both ends of the int range.
    const std::pair<std::string, std::pair<int, int>> cases[] = {
        {"Kick.wav", {2, 5}},
        {"Drums/Snare 01.wav", {0, 0}},
        {"", {-1, -1}},
        {std::string(255, 'a'), {300, -70000}},
        {"x", {2147483647, -2147483647 - 1}},
    };
    for (const auto& [text, numbers] : cases)
    {
        AudioSample sample;
        sample.SetText(text);
        sample.indexId = numbers.first;
        sample.folderIndex = numbers.second;
        const AudioSample back(Serialized(sample));
        EXPECT_EQ(back.GetText(), text);
        EXPECT_EQ(back.length, text.size());
        EXPECT_EQ(back.indexId, numbers.first);
        EXPECT_EQ(back.folderIndex, numbers.second);
        EXPECT_EQ(back.text, sample.text);
    }
    EXPECT_TRUE(mSink.Messages().empty());

    // Portable integers: 256 takes two bytes, -1 a negative size.
    AudioSample sample;
    sample.indexId = 256;
    const std::string bytes = Serialized(sample);
    // Length 0 is the lone byte 00, indexId 256 is 02 00 01 with the low byte first, and
    // folderIndex -1 is FF 01. The explicit size 6 keeps the string from ending at its first zero.
    EXPECT_EQ(bytes.substr(kLength), std::string("\x00\x02\x00\x01\xFF\x01", 6));
}

TEST_F(AudioSampleTest, LongTextIsCutAt255)
{
    AudioSample sample;
    sample.SetText(std::string(300, 'p'));
    EXPECT_EQ(sample.length, 255u);
    EXPECT_EQ(sample.GetText(), std::string(255, 'p'));
    EXPECT_EQ(sample.text[255], '\0');
    // Setting a shorter text after a long one must reset both the length and the terminator.
    sample.SetText("");
    EXPECT_EQ(sample.length, 0u);
    EXPECT_EQ(sample.text[0], '\0');
}

TEST_F(AudioSampleTest, BadBytesGiveADefaultRecordAndOneErrorLine)
{
    AudioSample good;
    good.SetText("Kick.wav");
    good.indexId = 2;
    good.folderIndex = 5;
    const std::string valid = Serialized(good);

    std::string wrongSignature = valid;
    wrongSignature[5] = 'X';
    std::string newerLibrary = valid;
    // Byte 24 holds the size of the library version and byte 25 its value.
    newerLibrary[25] = 11;
    std::string tooWide = valid;
    // Length 8 is stored as 01 08, so the size byte of indexId follows at offset 2.
    tooWide[kLength + 2] = 5; // indexId with 5 value bytes
    std::string bigEndian = valid;
    bigEndian[26] = 0x40;

    struct Case
    {
        const char* what;
        std::string bytes;
        const char* error;
    };
    const Case cases[] = {
        {"empty", "", "boost exception: input stream error"},
        {"wrong signature", wrongSignature, "boost exception: invalid signature"},
        {"newer library", newerLibrary, "boost exception: unsupported version"},
        {"truncated text", valid.substr(0, kText + 100), "boost exception: input stream error"},
    };
    for (const Case& c : cases)
    {
        mSink.Clear();
        const AudioSample sample(c.bytes);
        ExpectDefault(sample);
        // An ASSERT, because the next checks index the first line and message.
        ASSERT_EQ(mSink.Lines().size(), 1u) << c.what;
        EXPECT_THAT(mSink.Lines()[0], HasSubstr("| parameters      | error  |")) << c.what;
        EXPECT_EQ(mSink.Messages()[0], std::string("[AudioSample]: Unable to deserialize audio sample data, ") + c.error)
            << c.what;
    }

    // A failure after the text keeps nothing of what was read before it: no 256-byte text
    // without its zero, no length that was never checked.
    mSink.Clear();
    const AudioSample partial(tooWide);
    ExpectDefault(partial);
    EXPECT_THAT(mSink.Messages(), ElementsAre("[AudioSample]: Unable to deserialize audio sample data, boost "
                                              "exception: integer cannot be represented"));

    std::string noZeroThenCut = valid.substr(0, kLength + 2);
    for (size_t i = 0; i < 256; ++i)
        noZeroThenCut[kText + i] = 'z';
    // The cuts fall before indexId, between its size byte and its value, and before the last byte
    // of folderIndex.
    for (const std::string& bytes : {noZeroThenCut, valid.substr(0, kLength + 3), valid.substr(0, valid.size() - 1)})
    {
        mSink.Clear();
        const AudioSample cut(bytes);
        ExpectDefault(cut);
        EXPECT_EQ(mSink.Messages().size(), 1u);
    }

    // Big-endian value bytes are read most significant first.
    std::string big = valid.substr(0, kLength);
    big[26] = 0x40;
    // Length 8 is 01 08, indexId 256 is 02 01 00 and folderIndex 5 is 01 05.
    big += std::string("\x01\x08\x02\x01\x00\x01\x05", 7);
    const AudioSample fromBig(big);
    EXPECT_EQ(fromBig.length, 8u);
    EXPECT_EQ(fromBig.indexId, 256);
    EXPECT_EQ(fromBig.folderIndex, 5);
}

// A stored length beyond the text, or a text without its terminating zero, is refused.
TEST_F(AudioSampleTest, LengthMustFitTheText)
{
    AudioSample good;
    good.SetText("Kick.wav");
    good.indexId = 2;
    std::string base = Serialized(good);

    std::string longLength = base;
    // Three bytes replace two, so the fields behind move along and still parse. 256 would fill the
    // buffer and leave no place for the zero.
    longLength.replace(kLength, 2, std::string("\x02\x00\x01", 3)); // 256
    std::string noZero = base;
    for (size_t i = 0; i < 256; ++i)
        noZero[kText + i] = 'z';
    noZero.replace(kLength, 2, std::string("\x01\xFF", 2)); // 255, but no zero in the text
    std::string hugeLength = base;
    // Eight FF bytes give 2^64 - 1. The expected message is the text length one, so the number
    // itself loads; a check that added 1 to it in 64 bits would wrap to 0 and let it pass.
    hugeLength.replace(kLength, 2, std::string("\x08\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 9));

    for (const std::string& bytes : {longLength, noZero, hugeLength})
    {
        mSink.Clear();
        const AudioSample sample(bytes);
        ExpectDefault(sample);
        ASSERT_EQ(mSink.Messages().size(), 1u);
        EXPECT_THAT(mSink.Messages()[0], HasSubstr("boost exception: damaged archive: sample text length"));
    }

    // A length of 255 with a full text and its zero is fine.
    AudioSample full;
    full.SetText(std::string(400, 'q'));
    const AudioSample back(Serialized(full));
    EXPECT_EQ(back.length, 255u);
    EXPECT_EQ(back.GetText(), std::string(255, 'q'));
}
