// The waveform viewer: generated files of 1 s and 3 s laid out by duration, files opened
// away from the message thread (a pipe or a broken file never holds it), name order,
// selection, and the same path twice.

#include "../../tests/widgettestsupport.h"

#include "jucevelmoralib/src/widgets/waveforms/waveform.h"
#include "jucevelmoralib/src/widgets/waveforms/waveformviewer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>

namespace {

using namespace Velmora::JuceVelmoraLib;
namespace fs = std::filesystem;

// A sine of the duration at 8 kHz, written by JUCE's own writer of the file's format.
void WriteTone(const std::string& path, double seconds, double frequency)
{
    fs::create_directories(fs::path(path).parent_path());
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const juce::File file(path);
    // The extension picks the format, so the same helper writes both the .wav and the .flac files
    // of these tests.
    juce::AudioFormat* format = formats.findFormatForFileExtension(file.getFileExtension());
    // A failed ASSERT returns from this helper only; the calling test goes on and fails later at
    // its own checks.
    ASSERT_NE(format, nullptr) << path;
    std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream>(file);
    const int rate = 8000;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format->createWriterFor(stream.get(), rate, 1, 16, {}, 0));
    ASSERT_NE(writer, nullptr) << path;
    // The writer owns the stream once it has been created. Releasing earlier would leak the stream
    // when createWriterFor returns null; not releasing would delete it twice.
    stream.release();
    const int frames = static_cast<int>(seconds * rate);
    juce::AudioBuffer<float> buffer(1, frames);
    for (int i = 0; i < frames; ++i)
        buffer.setSample(0, i, 0.8f * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * frequency * i / rate)));
    // The file is complete only when the writer is destroyed at the end of this function, which
    // also closes the stream, so the caller can open it right after the call.
    ASSERT_TRUE(writer->writeFromAudioSampleBuffer(buffer, 0, frames));
}

class WaveformViewerTest : public WidgetTest::WidgetFixture
{
protected:
    // Runs the message loop until the viewer has opened and read its files.
    bool WaitLoaded(WaveformViewer& viewer)
    {
        // Gives up after 500 rounds of 10 ms, about 5 seconds. The loop has to be run here because
        // the test itself occupies the message thread, and results posted to that thread would
        // otherwise never arrive.
        for (int i = 0; i < 500 && !viewer.IsLoaded(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        // A further 20 ms lets callbacks that are already queued run, so the caller sees the
        // settled layout.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        return viewer.IsLoaded();
    }
    // Waveforms are named by their path; only the last component is kept so that the expectations
    // do not depend on the temporary folder.
    std::vector<std::string> Names(const WaveformViewer& viewer)
    {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < viewer.GetWaveformCount(); ++i)
            names.push_back(fs::path(viewer.GetWaveform(i)->GetName()).filename().string());
        return names;
    }
};

TEST_F(WaveformViewerTest, FolderOfOneAndThreeSecondsIsLaidOutByDuration)
{
    const std::string folder = mDir / "tones";
    // A directory with an audio extension: it must not appear among the waveforms, and neither
    // must the text file below.
    fs::create_directories(folder + "/sub.wav");
    // The longer file is written first, so the expected order cannot come from the order of
    // creation.
    WriteTone(folder + "/b_long.wav", 3.0, 3.0);
    WriteTone(folder + "/a_short.wav", 1.0, 5.0);
    BtTest::WriteFile(folder + "/notes.txt", "not audio");
    WaveformViewer viewer("viewer");
    viewer.setSize(400, 80);
    viewer.FileChanged(folder);
    ASSERT_TRUE(WaitLoaded(viewer));
    ASSERT_EQ(Names(viewer), (std::vector<std::string>{"a_short.wav", "b_long.wav"}));
    // The durations 1 s and 3 s share 400 pixels as 1 to 3, hence 100 and 300, and the second
    // starts where the first ends.
    EXPECT_EQ(viewer.GetWaveform(0)->getBounds(), juce::Rectangle<int>(0, 0, 100, 80));
    EXPECT_EQ(viewer.GetWaveform(1)->getBounds(), juce::Rectangle<int>(100, 0, 300, 80));
    EXPECT_NEAR(viewer.GetWaveform(1)->GetTotalLength(), 3.0, 1e-3);

    std::vector<std::string> log;
    WidgetTest::Record(viewer, "SelectWaveform", log);
    // Called directly, without a real click. The waveform ignores the position and passes its own
    // index, 1, to the viewer.
    viewer.GetWaveform(1)->mouseDoubleClick(WidgetTest::MouseAt(*viewer.GetWaveform(1), 5, 5));
    EXPECT_EQ(log, (std::vector<std::string>{"SelectWaveform(1)"}));
    EXPECT_EQ(viewer.GetSelectedIndex(), 1);

    for (const auto& [w, h] : {std::pair{400, 80}, std::pair{800, 160}})
    {
        viewer.setSize(w, h);
        viewer.resizedChildren();
        const juce::Image image = GuiTest::PaintToImage(viewer);
        // This is column 100 at width 400 and 200 at width 800. Both tones make whole numbers of
        // cycles (5 and 9), so their traces are near the middle at this border and row h / 4 shows
        // the separator.
        const int separator = w / 4; // after the first waveform
        EXPECT_EQ(GuiTest::Pixel(image, separator, h / 4), 0xff808080u) << w;
        // The second waveform is selected: its background is tinted, its trace is blue.
        bool blue = false;
        // Column w / 2 lies inside the second waveform, which starts at w / 4. The trace colour
        // (0, 120, 205) passes both limits, and one matching pixel is enough.
        for (int y = 0; y < h && !blue; ++y)
            blue = image.getPixelAt(w / 2, y).getBlue() > 150 && image.getPixelAt(w / 2, y).getRed() < 60;
        EXPECT_TRUE(blue) << w;
        WidgetTest::SaveReference(image, "waveformviewer_" + std::to_string(w) + "x" + std::to_string(h) + ".png");
    }
}

TEST_F(WaveformViewerTest, APipeAndABrokenFileNeverHoldTheMessageThread)
{
    const std::string folder = mDir / "mixed";
    fs::create_directories(folder);
    WriteTone(folder + "/good.wav", 1.0, 4.0);
    BtTest::WriteFile(folder + "/broken.wav", "RIFF\x10\0\0\0WAVEjunkjunk");
    // Opening a pipe blocks until someone writes into it; nobody ever will.
    ASSERT_EQ(::mkfifo((folder + "/stuck.wav").c_str(), 0600), 0);
    WaveformViewer viewer("viewer");
    viewer.setSize(300, 50);
    viewer.FileChanged(folder);
    // The message loop has not run since FileChanged, so nothing can have been delivered yet.
    EXPECT_EQ(viewer.GetWaveformCount(), 0u) << "FileChanged returns before any file is read";
    ASSERT_TRUE(WaitLoaded(viewer));
    EXPECT_EQ(Names(viewer), (std::vector<std::string>{"good.wav"}));
    // The only readable file gets the whole width, so skipped entries reserve no space.
    EXPECT_EQ(viewer.GetWaveform(0)->getWidth(), 300);
    EXPECT_GE(CountMessages("unreadable audio file skipped"), 1);
}

TEST_F(WaveformViewerTest, SamePathEmptyPathMissingFileAndQuickChanges)
{
    const std::string one = mDir / "one.wav";
    const std::string two = mDir / "two.flac";
    WriteTone(one, 1.0, 2.0);
    WriteTone(two, 2.0, 2.0);
    WaveformViewer viewer("viewer");
    viewer.setSize(200, 40);
    // A change superseded before its files arrive leaves no trace.
    viewer.FileChanged(one);
    // The second change is made before the loop runs, so the first file's result must be dropped
    // if it turns up later.
    viewer.FileChanged(two);
    ASSERT_TRUE(WaitLoaded(viewer));
    ASSERT_EQ(Names(viewer), (std::vector<std::string>{"two.flac"}));
    EXPECT_NEAR(viewer.GetWaveform(0)->GetTotalLength(), 2.0, 1e-3);
    // The address is kept to prove identity: a rebuilt waveform would have the same name and
    // length, so comparing those would show nothing.
    Waveform* first = viewer.GetWaveform(0);
    viewer.FileChanged(two);
    EXPECT_EQ(viewer.GetWaveform(0), first) << "the same path rebuilds nothing";

    viewer.FileChanged(mDir / "missing.wav");
    // A path that yields no file must still end in the loaded state, otherwise this wait would run
    // into its limit.
    ASSERT_TRUE(WaitLoaded(viewer));
    EXPECT_EQ(viewer.GetWaveformCount(), 0u);
    viewer.FileChanged(one);
    ASSERT_TRUE(WaitLoaded(viewer));
    EXPECT_EQ(viewer.GetWaveformCount(), 1u);
    // Clearing takes effect at once: there is no wait between this call and the checks.
    viewer.FileChanged("");
    EXPECT_EQ(viewer.GetWaveformCount(), 0u);
    EXPECT_TRUE(viewer.IsLoaded());
}

TEST_F(WaveformViewerTest, EntriesComeInNameOrder)
{
    const std::string folder = mDir / "order";
    std::vector<std::string> expected;
    // The names separate plain byte order from friendlier orders: Snare comes first because
    // capitals precede small letters, and "a 10" precedes "a 2" because 1 sorts before 2.
    for (const char* name : {"kick", "Snare", "hat", "a 2", "a 10", "zap", "bass", "tom"})
    {
        WriteTone(folder + "/" + name + ".wav", 0.25, 4.0);
        expected.push_back(std::string(name) + ".wav");
    }
    // Sorted with the extension attached, just as Names returns them.
    std::sort(expected.begin(), expected.end());
    WaveformViewer viewer("viewer");
    viewer.setSize(160, 20);
    viewer.FileChanged(folder);
    ASSERT_TRUE(WaitLoaded(viewer));
    EXPECT_EQ(Names(viewer), expected);
    // Each index must equal the position in the viewer, since a double click selects by that
    // index.
    for (std::size_t i = 0; i < viewer.GetWaveformCount(); ++i)
        EXPECT_EQ(viewer.GetWaveform(i)->GetIndex(), static_cast<std::int32_t>(i));
}

TEST_F(WaveformViewerTest, DestroyedWhileOpening)
{
    const std::string folder = mDir / "many";
    for (int i = 0; i < 6; ++i)
        WriteTone(folder + "/t" + std::to_string(i) + ".wav", 1.0, 3.0);
    // Three moments of destruction: round 0 before the loop has run at all, round 1 after 5 ms and
    // round 2 after 10 ms, when some files may have been opened.
    for (int round = 0; round < 3; ++round)
    {
        auto viewer = std::make_unique<WaveformViewer>("viewer");
        viewer->setSize(120, 30);
        viewer->FileChanged(folder);
        if (round > 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5 * round);
        viewer.reset();
    }
    // Gives results still in flight time to arrive after their viewer has gone; a callback that
    // touched it would run here.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(CountMessages("exception"), 0) << "no result reached a destroyed viewer";
}

} // namespace
