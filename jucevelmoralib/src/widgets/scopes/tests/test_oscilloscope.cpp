/*
 * Tests the oscilloscope from single steps up to a running feed. The first tests fill the sample
 * vector or the frequencies by hand and call the period, trigger and resampling steps directly.
 * The later ones publish a ScopeStream through the parameter data, push samples into its ring and
 * move the fixture's clock mNow, because the scope reads according to elapsed time. The rest cover
 * stalls and backward clocks, invalid handles, a ring rebuilt by another thread, and bad
 * parameters. Frequencies must be set before ComputePeriod, and a stream published before anything
 * can be read.
 */
#include "scopetestsupport.h"

#include <gmock/gmock.h>

#include <atomic>
#include <random>

namespace {

using namespace Velmora::JuceVelmoraLib;
using Velmora::AudioScopeBuffer;
using Velmora::ScopeStream;
using Velmora::ScopeStreamTable;
using namespace ScopeTest;
using ::testing::HasSubstr;

class OscilloscopeTest : public ScopeFixture
{
};

TEST_F(OscilloscopeTest, WindowFromTheNoteFrequencies)
{
    struct Case
    {
        const char* what;
        std::vector<float> hz;
        double seconds;
        int samples;
    };
    // The sample counts are the window at 44100 Hz: 44100 / 440 = 100.2 gives 100. For 220 and 330
    // Hz, 1/220 + 9/330 = 7/220 s, and 44100 x 7/220 = 1403.2 gives 1403. A 10 Hz period would be
    // 100 ms, so the 80 ms limit applies.
    const std::vector<Case> cases = {
        {"one note", {440.0f}, 1.0 / 440.0, 100},
        {"a period that divides the longer one", {220.0f, 440.0f}, 1.0 / 220.0, 200},
        {"nine periods of 330 Hz added to 1/220 s", {220.0f, 330.0f}, 7.0 / 220.0, 1403},
        {"never past 80 ms", {10.0f}, 0.08, 3527},
        {"no sounding note keeps the window", {0.0f, -3.0f}, 0.02, 882},
    };
    for (const Case& c : cases)
    {
        auto scope = Make("oscilloscope");
        // A new scope starts with a 20 ms window, which is what the case without a sounding note
        // has to keep.
        EXPECT_FLOAT_EQ(scope->GetPeriodSeconds(), 0.02f);
        scope->SetFrequencies(c.hz);
        scope->ComputePeriod();
        EXPECT_NEAR(scope->GetPeriodSeconds(), c.seconds, 1e-7) << c.what;
        EXPECT_EQ(scope->GetPeriodSamples(), c.samples) << c.what;
    }
}

TEST_F(OscilloscopeTest, TriggerFindsTheCrossingOfItsLevel)
{
    struct Case
    {
        const char* what;
        std::function<float(int)> signal;
        float low, high; // where the trigger must lie
    };
    // The expected places follow from the sine: 0.1 i + 2 reaches 2 pi, a rising crossing, at i =
    // 42.8, and 0.1 i reaches pi, a falling one, at i = 31.4. Adding 0.5 or -0.5 moves the level
    // but not the position.
    const std::vector<Case> cases = {
        {"crossing zero: rising through 0", [](int i) { return std::sin(0.1f * static_cast<float>(i) + 2.0f); }, 42.0f,
         43.0f},
        {"all positive: rising through the midpoint",
         [](int i) { return 0.5f + 0.3f * std::sin(0.1f * static_cast<float>(i) + 2.0f); }, 42.0f, 43.0f},
        {"all negative: falling through the midpoint",
         [](int i) { return -0.5f + 0.3f * std::sin(0.1f * static_cast<float>(i)); }, 31.0f, 32.0f},
        {"silence: the start", [](int) { return 0.0f; }, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        auto scope = Make("oscilloscope");
        std::vector<float>& samples = scope->GetSamples();
        for (int i = 0; i < 200; ++i)
            samples.push_back(c.signal(i));
        const float trigger = scope->FindTriggerPosition();
        EXPECT_GE(trigger, c.low) << c.what;
        EXPECT_LE(trigger, c.high) << c.what;
        // A crossing between two samples must come back as a fraction, not as a sample index.
        // Silence is left out, since its range is the single value 0.
        if (c.high > c.low)
            EXPECT_NE(trigger, std::floor(trigger)) << c.what << ": a fractional position";
    }
}

TEST_F(OscilloscopeTest, ResamplingKeepsLinesAndReadsOutsideTheWindowAsZero)
{
    auto scope = Make("oscilloscope", 50, 100);
    scope->resizedChildren();
    // 100 samples over 50 columns make two samples a column, the factor in the expected values
    // below.
    scope->SetFrequencies({441.0f}); // 100 samples
    scope->ComputePeriod();
    ASSERT_EQ(scope->GetPeriodSamples(), 100);
    std::vector<float>& samples = scope->GetSamples();
    // The line goes on well past the 100-sample window. Code that read on beyond the window would
    // therefore stay on the line, and the last check would catch it.
    for (int i = 0; i < 300; ++i)
        samples.push_back(0.01f * static_cast<float>(i) - 0.5f);
    // The trace starts half a sample in, so column k reads position 0.5 + 2k: column 10 is at
    // 20.5, where the line has the value -0.295.
    scope->ResampleDisplay(0.5f);
    const std::vector<float>& points = scope->GetDisplayPoints();
    ASSERT_EQ(points.size(), 50u);
    // The outermost columns are left out because their neighbours can lie outside the window.
    for (int k = 1; k < 48; ++k)
        EXPECT_NEAR(points[static_cast<std::size_t>(k)], 0.01f * (0.5f + 2.0f * static_cast<float>(k)) - 0.5f, 1e-5f)
            << "a line resamples to itself, column " << k;
    // The last columns reach past the window (100 samples), whose samples count as 0.
    EXPECT_GT(std::abs(points[49] - (0.01f * 98.5f - 0.5f)), 0.01f);
}

TEST_F(OscilloscopeTest, AProducerFeedsAStillTraceThroughTheStreamTable)
{
    ScopeStream stream;
    stream.Buffer().SetSampleRate(44100.0f);
    EXPECT_EQ(stream.Buffer().GetCapacity(), 3528u) << "80 ms";
    Producer producer(stream.Buffer());
    auto scope = Make("oscilloscope", 200, 100, "zoom='0.8'");
    scope->resizedChildren();
    Notes(*scope, {440.0f});
    Publish(*scope, stream);
    ASSERT_TRUE(scope->HasScopeBuffer());
    EXPECT_TRUE(scope->isTimerRunning());
    EXPECT_EQ(scope->GetPeriodSamples(), 100);

    auto signal = [](double t) { return Sine(440.0, t); };
    std::vector<float> first;
    for (int tick = 0; tick < 12; ++tick)
    {
        Tick(*scope, producer, signal);
        // A copy of the trace after the fifth tick is compared with the one after the twelfth; a
        // trigger that drifted would shift the columns.
        if (tick == 4)
            first = scope->GetDisplayPoints();
    }
    // 882 samples are 20 ms at 44100 Hz.
    EXPECT_EQ(scope->GetLastReadCount(), 882);
    const std::vector<float>& points = scope->GetDisplayPoints();
    // Triggered on the rising zero crossing: one period of 440 Hz across the width.
    EXPECT_NEAR(points[0], 0.0f, 0.05f);
    // One period spans 200 columns, so the crest is at column 50 and the trough at 150. The points
    // are not scaled by the zoom of 0.8, which shows up in the painted height.
    EXPECT_NEAR(points[50], 1.0f, 0.02f);
    EXPECT_NEAR(points[150], -1.0f, 0.02f);
    ASSERT_EQ(first.size(), points.size());
    for (std::size_t k = 0; k < points.size(); k += 20)
        EXPECT_NEAR(first[k], points[k], 0.03f) << "the trace stands still, column " << k;
    // Twelve ticks of 882 samples make 10584; fewer than 3528 may be left.
    EXPECT_LT(scope->GetSamples().size(), 4u * 882u) << "shown windows are dropped";

    scope->SetBackgroundColour(juce::Colour(0xFF101418u));
    for (int width : {200, 400})
    {
        // The ticks after the resize bring the trace up to date for the new width before it is
        // painted.
        scope->setSize(width, width / 2);
        Tick(*scope, producer, signal);
        Tick(*scope, producer, signal);
        juce::Image image(juce::Image::ARGB, scope->getWidth(), scope->getHeight(), true);
        {
            juce::Graphics g(image);
            g.fillAll(juce::Colours::black);
            scope->Paint(g);
        }
        WidgetTest::SaveReference(image, "oscilloscope_" + std::to_string(width) + ".png");
        // The component is half as high as it is wide, so a quarter of the width is its vertical
        // centre. At 200 wide the centre is row 50 and the crest 50 - 40 = 10.
        const int h = width / 4;
        const int peak = h - static_cast<int>(std::trunc(h * 0.8f)); // the crest, a quarter across
        bool green = false;
        for (int y = peak - 3; y <= peak + 3; ++y)
            green = green || image.getPixelAt(width / 4, y).getGreen() > 150;
        EXPECT_TRUE(green) << "the crest of the trace at " << width;
        // Counts bright pixels along one row of the text instead of comparing glyphs, so the check
        // does not depend on the font's exact shapes.
        int text = 0;
        for (int x = 10; x < 120; ++x)
            text += image.getPixelAt(x, 18).getBrightness() > 0.4f ? 1 : 0;
        EXPECT_GT(text, 5) << "the sample rate line";
    }
}

TEST_F(OscilloscopeTest, ElapsedTimeIsSixtyFourBitsAndAlwaysAdvances)
{
    ScopeStream stream;
    stream.Buffer().SetSampleRate(44100.0f);
    Producer producer(stream.Buffer());
    auto scope = Make("oscilloscope");
    Publish(*scope, stream);
    auto signal = [](double t) { return Sine(220.0, t); };

    // The editor stalls for 3 s (past 2^31 ns); the ring is full and the next tick still reads.
    producer.Push(signal, 3528);
    // 3 s at 44100 Hz would be 132300 samples, far more than the ring's 3528, so the read is
    // limited by what is there.
    mNow += 3000000000LL;
    scope->ReadScopeSamples();
    EXPECT_EQ(scope->GetSamples().size(), 3528u) << "as much as the ring holds";
    // A clock that stands or goes back reads nothing but does not hold the next tick back.
    scope->ReadScopeSamples();
    mNow -= 5000000;
    scope->ReadScopeSamples();
    EXPECT_EQ(scope->GetSamples().size(), 3528u);
    producer.Push(signal, 882);
    // The 20 ms count from the clock after it was set back. Had the scope kept the earlier, higher
    // time, only 15 ms or about 661 samples would be due instead of 882.
    mNow += 20000000;
    scope->ReadScopeSamples();
    EXPECT_EQ(scope->GetSamples().size(), 3528u + 882u);
}

TEST_F(OscilloscopeTest, OnlyRingsOfTheTableAreRead)
{
    auto scope = Make("oscilloscope");
    float fake[4] = {};
    float* address = fake;
    // The fixed seed gives the same values in each run.
    std::mt19937_64 random(7);
    // Among the values are the bytes of a real float address and a string too short for a handle.
    // The address is readable memory, yet it must be refused because it is not an entry of the
    // table.
    std::vector<std::string> values = {std::string(8, '\0'), std::string(reinterpret_cast<const char*>(&address), 8),
                                       std::string(3, '\x7f')};
    for (int k = 0; k < 20; ++k)
    {
        const std::uint64_t any = random();
        values.emplace_back(reinterpret_cast<const char*>(&any), 8);
    }
    for (const std::string& value : values)
    {
        mParams.data[kStream] = value;
        scope->UpdateViewFromModel(kStream);
        EXPECT_FALSE(scope->HasScopeBuffer());
        // The timer must also cope with having no ring attached.
        scope->timerCallback();
    }

    // A ring withdrawn while a scope reads it lives on until the scope lets it go.
    std::weak_ptr<AudioScopeBuffer> watched;
    {
        ScopeStream stream;
        stream.Buffer().SetSampleRate(48000.0f);
        // A weak pointer does not keep the ring alive, so its expiry shows when the last owner has
        // let go.
        watched = ScopeStreamTable::Instance().Find(stream.GetHandle());
        Publish(*scope, stream);
        ASSERT_TRUE(scope->HasScopeBuffer());
        EXPECT_FLOAT_EQ(scope->GetSampleRate(), 48000.0f);
        const float one[3] = {0.5f, 0.5f, 0.5f};
        stream.Buffer().Push(one, 3);
        const std::string stale = mParams.data[kStream];
    }
    EXPECT_FALSE(watched.expired()) << "the scope still holds it";
    // 20 ms at 48000 Hz would be 960 samples, but just the three pushed before the stream was
    // destroyed are there to read.
    mNow += 20000000;
    scope->ReadScopeSamples();
    EXPECT_EQ(scope->GetSamples().size(), 3u);
    // The parameter still holds the handle of the destroyed stream. Looking it up again finds
    // nothing, so the scope drops its ring, and as the last owner it frees it.
    scope->UpdateViewFromModel(kStream); // the stale handle
    EXPECT_FALSE(scope->HasScopeBuffer());
    EXPECT_TRUE(watched.expired());
}

TEST_F(OscilloscopeTest, RingsRebuiltWhileTheScopeReads)
{
    ScopeStream stream;
    stream.Buffer().SetSampleRate(44100.0f);
    auto scope = Make("oscilloscope");
    Publish(*scope, stream);
    std::atomic<bool> done{false};
    std::atomic<int> rebuilt{0};
    std::thread audioSide([&] {
        // Rate changes on the audio side, each followed by a block, as at set-up and processing.
        std::vector<float> block(512, 0.25f);
        for (int k = 0; !done.load(); ++k)
        {
            // The stream starts at 44100, so beginning with 48000 and alternating makes each call
            // a real change of rate.
            stream.Buffer().SetSampleRate(k % 2 == 0 ? 48000.0f : 44100.0f);
            stream.Buffer().Push(block.data(), block.size());
            rebuilt.fetch_add(1);
        }
    });
    std::size_t read = 0;
    // Runs for at least 300 ticks, then on until 200 rebuilds have happened and something was
    // read, so a thread that starts late still overlaps with the reads.
    for (int tick = 0; tick < 300 || rebuilt.load() < 200 || read == 0; ++tick)
    {
        mNow += 20000000;
        scope->ReadScopeSamples();
        read += scope->GetSamples().size();
        // Emptied after counting, so samples are not counted twice and the vector does not grow
        // with the loop.
        scope->GetSamples().clear();
    }
    // The flag must be set before the join, or the thread would not end. The join must come before
    // the test returns, since the thread uses its locals by reference.
    done = true;
    audioSide.join();
    EXPECT_GT(read, 0u);
}

TEST_F(OscilloscopeTest, BadParametersAreRefusedAndOddBlocksStayInside)
{
    // Turns the outcome of Create into text: the exception's message, or "accepted" when nothing
    // was thrown, which matches neither expected message.
    auto refusal = [&](const std::string& xml) -> std::string {
        try
        {
            GuiTest::XmlFragment fragment(xml);
            DirovirarizOV::ComponentRegistry::Instance().Create("oscilloscope", fragment.Root(), "scope", mContext);
        }
        catch (const std::exception& error)
        {
            return error.what();
        }
        return "accepted";
    };
    EXPECT_THAT(refusal("<oscilloscope><multiple_params param='1'/></oscilloscope>"), HasSubstr("needs a scope-buffer parameter and a frequencies"));
    EXPECT_THAT(refusal("<oscilloscope><multiple_params param='1'/><multiple_params param='3'/></oscilloscope>"),
                HasSubstr("[Oscilloscope] Paremeter used for frequencies data is not a data."));

    auto scope = Make("oscilloscope", 10, 10);
    std::vector<float> many(5000, 0.0f);
    // The one sounding note lies beyond what the scope keeps. Were it taken in, the window would
    // be 1/440 s instead of the 20 ms expected below.
    many[4000] = 440.0f;
    Notes(*scope, many); // more than the scope keeps: the rest is ignored
    mParams.data[kFrequencies] = std::string(6, '\0');
    scope->UpdateViewFromModel(kFrequencies); // not a multiple of 4 bytes
    scope->ComputePeriod();
    EXPECT_FLOAT_EQ(scope->GetPeriodSeconds(), 0.02f);
    // A period of 1e30 s has to end at the 80 ms limit, and neither NaN nor infinity may upset the
    // result.
    Notes(*scope, {1.0e-30f, std::nanf(""), std::numeric_limits<float>::infinity()});
    scope->ComputePeriod();
    EXPECT_FLOAT_EQ(scope->GetPeriodSeconds(), 0.08f);
    EXPECT_GE(scope->GetPeriodSamples(), 1);
}

} // namespace
