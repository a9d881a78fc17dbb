/*
 * Checks SoundFileReader with files written to a temporary folder. One test decodes a WAV and two
 * AIFF files and compares header values and samples; the other offers broken and absent files and
 * expects a failure with a reason. Both use the process-wide reader and stop at once if libsndfile
 * can't be loaded.
 */
#include "wrapperlib/src/samples/soundfile.h"
#include "wrapperlib/src/samples/tests/soundfixtures.h"
#include "wrapperlib/tests/wrappertestsupport.h"

#include <gtest/gtest.h>

using namespace Velmora::WrapperLib;

TEST(SoundFileTest, ReadsGeneratedWavAndAiff)
{
    const SoundFileReader& reader = SoundFileReader::Get();
    ASSERT_TRUE(reader.IsAvailable()) << reader.GetLoadError();
    WrapperTest::TempDir dir;
    // Six values divide evenly by each channel count used below, giving 3, 6 and 2 frames. Both
    // 16-bit extremes are included.
    const std::vector<std::int16_t> stereo = {0, 16384, -16384, 32767, -32768, 8192};
    struct Case
    {
        const char* name;
        std::string bytes;
        int channels;
        int rate;
        int majorFormat;
    };
    const Case cases[] = {{"a.wav", SoundFixtures::Wav(stereo, 2, 44100), 2, 44100, 0x010000},
                          {"b.aif", SoundFixtures::Aiff(stereo, 1, 48000), 1, 48000, 0x020000},
                          {"c.aiff", SoundFixtures::Aiff(stereo, 3, 22050), 3, 22050, 0x020000}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        WrapperTest::WriteFile(path, c.bytes);
        SoundFileInfo info;
        std::string error;
        ASSERT_TRUE(reader.ReadInfo(path, info, error)) << error;
        EXPECT_EQ(info.mChannels, c.channels);
        EXPECT_EQ(info.mSampleRate, c.rate);
        EXPECT_EQ(info.mFrames, static_cast<std::int64_t>(stereo.size()) / c.channels);
        // The mask keeps the container type and drops the sample encoding in the low 16 bits.
        EXPECT_EQ(info.mFormat & 0x0FFF0000, c.majorFormat);
        SoundFileData data;
        ASSERT_TRUE(reader.Read(path, data, error)) << error;
        ASSERT_EQ(data.mSamples.size(), stereo.size());
        // The decoder scales by 1 / 32768, so -32768 becomes -1 and 16384 becomes 0.5, while 32767
        // stays just below 1.
        for (std::size_t i = 0; i < stereo.size(); ++i)
            EXPECT_FLOAT_EQ(data.mSamples[i], static_cast<float>(stereo[i]) / 32768.0f) << i;
    }
}

TEST(SoundFileTest, UnreadableFilesAreReported)
{
    const SoundFileReader& reader = SoundFileReader::Get();
    ASSERT_TRUE(reader.IsAvailable()) << reader.GetLoadError();
    WrapperTest::TempDir dir;
    std::string wav = SoundFixtures::Wav({1, 2, 3, 4}, 2, 44100);
    // Plain text, a WAV cut right after the size field of its fmt chunk, and an empty file. Each
    // must already fail in sf_open, as the expected message shows.
    const std::string cases[] = {"not a sound file at all", wav.substr(0, 20), std::string()};
    int n = 0;
    for (const std::string& bytes : cases)
    {
        const std::string path = dir / ("bad" + std::to_string(++n) + ".wav");
        WrapperTest::WriteFile(path, bytes);
        SoundFileData data;
        std::string error;
        EXPECT_FALSE(reader.Read(path, data, error)) << n;
        EXPECT_NE(error.find("unable to open " + path), std::string::npos) << error;
        EXPECT_TRUE(data.mSamples.empty());
    }
    SoundFileInfo info;
    std::string error;
    EXPECT_FALSE(reader.ReadInfo(dir / "missing.wav", info, error));
    EXPECT_FALSE(error.empty());
}
