/*
 * Turns the samples of a ring into a trace that stands still. An update of the first parameter
 * finds the ring and starts the tick timer; updates of the second bring note frequencies, from
 * which ComputePeriod derives the window length. Each tick drops the samples already shown, reads
 * new ones by elapsed time, finds a trigger and resamples one window into mDisplayPoints, which
 * Paint strokes. What one tick leaves in mConsumed, mLastReadCount and mSearchStart decides what
 * the next one drops and where it searches, so the order of these steps matters.
 */
#include "jucevelmoralib/src/widgets/scopes/oscilloscope.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/numbertools.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

// The default clock. Being steady, it doesn't jump when the system time is changed, which would
// distort the number of samples to read.
std::int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// How far a period x is from fitting a whole number of times into a.
double Misfit(double a, double x)
{
    // The remainder counts from the nearer multiple: a = 11 and x = 4 leave 3, but 12 is only 1
    // away, so the result is 1. x must be above 0.
    const double r = std::fmod(a, x);
    return r >= x / 2.0 ? x - r : r;
}

} // namespace

void Oscilloscope::InitTimer::timerCallback()
{
    // A ring found by one poll stops the timer at the next.
    if (mOwner.mScopeBuffer != nullptr)
    {
        stopTimer();
        return;
    }
    try
    {
        mOwner.UpdateViewFromModel(mParamId);
    }
    catch (const std::exception& error)
    {
        VLOG("gui", kLogError, "Oscilloscope poll failed: ", error.what());
    }
}

float Oscilloscope::ReadZoom(const XmlNode* node)
{
    const XmlAttribute* zoom = node != nullptr ? node->first_attribute("zoom") : nullptr;
    if (zoom == nullptr)
        return 1.0f;
    // Copied by its size, so StrToF gets a terminated string.
    return Velmora::StrToF(std::string(zoom->value(), zoom->value_size()).c_str(), nullptr);
}

std::unique_ptr<SmartComponent> Oscilloscope::Create(const XmlNode* node, const std::string& name,
                                                     UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    auto scope = std::make_unique<Oscilloscope>(name, context.mParamControllerGenerator, parameters.ids);
    scope->mZoom = ReadZoom(node);
    return scope;
}

// The init timer is built before the body checks the number of ids, hence kNoParam for an empty
// list.
Oscilloscope::Oscilloscope(const std::string& name, IParameterControllerGenerator* generator,
                           const std::vector<std::uint32_t>& ids)
    : SmartComponent(name)
    , IViewControlled(generator, ids, this)
    , mParamIds(ids)
    , mInitTimer(*this, ids.empty() ? kNoParam : ids[0])
    , mClock(&SteadyNanoseconds)
{
    if (mParamIds.size() < 2)
        throw CException("[Oscilloscope] " + name + " needs a scope-buffer parameter and a frequencies parameter.",
                         "Velmora::JuceVelmoraLib::Oscilloscope::Oscilloscope", __LINE__);
    IParameterController* frequencies = GetParamController(mParamIds[1]);
    if (!frequencies->IsDataParam())
        throw CException("[Oscilloscope] Paremeter used for frequencies data is not a data.",
                         "Velmora::JuceVelmoraLib::Oscilloscope::Oscilloscope", __LINE__);
    const void* data = nullptr;
    std::uint32_t size = 0;
    frequencies->GetData(data, size);
    // Four bytes make one frequency and a partial one is dropped. The zeros count as no note until
    // the parameter is read.
    mFrequencies.assign(std::min<std::size_t>(size / 4, kMaxFrequencies), 0.0f);
}

Oscilloscope::~Oscilloscope()
{
    // Both timers call into this object, so they stop before its members go.
    stopTimer();
    mInitTimer.stopTimer();
}

void Oscilloscope::UpdateAfterChildrenLoading()
{
    mInitTimer.startTimer(kPollMs);
    // A starting window of 20 ms, 882 samples at 44100 Hz, until notes give another.
    mPeriodSeconds = 0.02f;
    mPeriodSamples = static_cast<int>(std::floor(mSampleRate * 0.02f));
}

void Oscilloscope::SetFrequencies(const std::vector<float>& frequencies)
{
    mFrequencies.assign(frequencies.begin(),
                        frequencies.begin() + static_cast<std::ptrdiff_t>(std::min(frequencies.size(), kMaxFrequencies)));
    // The period isn't computed here but in the next tick that finds the component displayed.
    mFrequenciesChanged = true;
}

void Oscilloscope::UpdateViewFromModel(std::uint32_t paramId)
{
    if (paramId == mParamIds[0])
    {
        // Ticks pause while the ring is looked up, and stay stopped if there is no data or no
        // ring.
        if (isTimerRunning())
            stopTimer();
        const void* data = nullptr;
        std::uint32_t size = 0;
        GetParamController(mParamIds[0])->GetData(data, size);
        if (data == nullptr)
            return;
        // The value names a ring of the audio side's table; a stale or foreign value finds none.
        mScopeBuffer = ScopeStreamTable::Instance().Find(ScopeStreamTable::FromBytes(data, size));
        if (mScopeBuffer == nullptr)
            return;
        const float rate = mScopeBuffer->GetSampleRate();
        if (rate > 0.0f)
        {
            // Samples taken at another rate would not fit the new window. The rate is set before
            // ComputePeriod, which uses it to turn seconds into samples.
            mSamples.clear();
            mSampleRate = rate;
            ComputePeriod();
            mSearchStart = 0;
            // Two windows and four samples: a trigger found in the first window still has a whole
            // one after it.
            mMinSampleCount = 2 * mPeriodSamples + 4;
        }
        // Without this the first tick would count the time before the ring was found.
        mLastTickNs = mClock();
        startTimer(kTickMs);
    }
    else if (paramId == mParamIds[1])
    {
        const void* data = nullptr;
        std::uint32_t size = 0;
        GetParamController(mParamIds[1])->GetData(data, size);
        if (data == nullptr)
            return;
        const std::size_t count = std::min<std::size_t>(size / 4, kMaxFrequencies);
        if (count > mFrequencies.size())
            mFrequencies.resize(count, 0.0f);
        std::memcpy(mFrequencies.data(), data, count * 4);
        mFrequenciesChanged = true;
    }
}

void Oscilloscope::resizedChildren()
{
    SmartComponent::resizedChildren();
    // One value per pixel column, flat until the next tick resamples.
    mDisplayPoints.assign(static_cast<std::size_t>(std::max(getWidth(), 0)), 0.0f);
}

// Finds a window that holds a nearly whole number of periods of each note, so the trace repeats
// from window to window. It starts from the longest period and merges the others into it one by
// one.
void Oscilloscope::ComputePeriod()
{
    std::vector<double> periods;
    for (float f : mFrequencies)
        if (f > 0.0f && std::isfinite(f))
            periods.push_back(1.0 / static_cast<double>(f));
    // With no note sounding, the last window stays in use.
    if (periods.empty())
        return;
    std::sort(periods.begin(), periods.end(), std::greater<>());
    while (true)
    {
        for (std::size_t i = 0; i < periods.size(); ++i)
            for (std::size_t j = i + 1; j < periods.size();)
            {
                // A period that divides a longer one exactly already fits: for 220 and 440 Hz only
                // 1/220 s remains, or 200 samples at 44100 Hz. Duplicates go the same way.
                if (std::fmod(periods[i], periods[j]) == 0.0)
                    periods.erase(periods.begin() + static_cast<std::ptrdiff_t>(j));
                else
                    ++j;
            }
        if (periods.size() <= 1)
            break;
        const double a = periods.front();
        // Puts the worst fitting period right after the longest, to be merged next.
        std::stable_sort(periods.begin() + 1, periods.end(), [a](double x, double y) {
            const double mx = Misfit(a, x);
            const double my = Misfit(a, y);
            return mx != my ? mx > my : x > y;
        });
        const double b = periods[1];
        // Adding multiples of b leaves the misfit as it is while the window grows, until the
        // misfit is at most 5 percent of it. With a = 10 and b = 4 the misfit is 2, so k =
        // ceil(7.5) = 8 and the window becomes 42. A misfit already that small gives k = 0.
        const double k = std::max(std::ceil(20.0 * (Misfit(a, b) - 0.05 * a) / b), 0.0);
        periods.front() = a + k * b;
        // Each round removes one period, so the loop ends.
        periods.erase(periods.begin() + 1);
    }
    // The cap bounds the window: at 44100 Hz it gives 3527 samples, since 0.08 as a float lies
    // just below 0.08.
    mPeriodSeconds = std::min(static_cast<float>(periods.front()), kMaxPeriodSeconds);
    mPeriodSamples = static_cast<int>(std::floor(static_cast<double>(mPeriodSeconds) * static_cast<double>(mSampleRate)));
}

void Oscilloscope::ReadScopeSamples()
{
    // While hidden, the flag stays set and the work waits for the first displayed tick.
    if (mFrequenciesChanged && IsDisplayed())
    {
        ComputePeriod();
        mMinSampleCount = 2 * mPeriodSamples + 4;
        // The old start was a phase within the old period.
        mSearchStart = 0;
        mFrequenciesChanged = false;
    }
    if (mScopeBuffer == nullptr)
        return;
    mNowNs = mClock();
    const std::int64_t elapsed = mNowNs - mLastTickNs;
    mLastTickNs = mNowNs;
    if (elapsed <= 0)
        return;
    // More than the ring holds cannot be waiting in it.
    const double wanted = std::floor(static_cast<double>(elapsed) * 1e-9 * static_cast<double>(mSampleRate));
    const double most = static_cast<double>(std::max<std::size_t>(mScopeBuffer->GetCapacity(), 1));
    // 20 ms at 44100 Hz ask for 882 samples.
    mLastReadCount = static_cast<int>(std::clamp(wanted, 0.0, most));
    if (mLastReadCount <= 0)
        return;
    const std::size_t received = mScopeBuffer->Pop(mSamples, static_cast<std::size_t>(mLastReadCount));
    if (received > 0)
        mLastReadCount = static_cast<int>(received);
}

// Returns the fractional index of the first crossing at or after mSearchStart, or 0 if there is
// none.
float Oscilloscope::FindTriggerPosition() const
{
    const std::size_t n = mSamples.size();
    if (n < 2)
        return 0.0f;
    const float mn = *std::min_element(mSamples.begin(), mSamples.end());
    const float mx = *std::max_element(mSamples.begin(), mSamples.end());
    float level = (mn + mx) / 2.0f;
    // Zero is the level for near silence and for a signal on both sides of zero. A one-sided
    // signal uses its middle: 0.2 to 0.6 gives 0.4.
    if ((mn >= -0.001f && mx < 0.001f) || (mn < -0.001f && mx >= 0.001f))
        level = 0.0f;
    auto matches = [&](std::size_t i) {
        const float a = mSamples[i];
        const float b = mSamples[i + 1];
        // Rising crossings for a level of 0 or more, falling ones below. The strict comparison on
        // a means a and b differ, so the division at the end has no zero divisor.
        return level >= 0.0f ? (a < level && level <= b) : (a > level && level >= b);
    };
    std::size_t i = static_cast<std::size_t>(std::min<std::uint64_t>(mSearchStart, n));
    while (i < n - 1 && !matches(i))
        ++i;
    // No crossing from the start position on: only the first pair is still tried.
    if (i >= n - 1)
        i = 0;
    if (!matches(i))
        return 0.0f;
    const float a = mSamples[i];
    const float b = mSamples[i + 1];
    // Linear interpolation: at i = 5, from -0.1 to 0.3 through 0, the result is 5.25.
    return static_cast<float>(i) + std::abs(level - a) / std::abs(b - a);
}

void Oscilloscope::ResampleDisplay(float start)
{
    const int w = std::min(getWidth(), static_cast<int>(mDisplayPoints.size()));
    if (w < 1)
        return;
    const float step = static_cast<float>(mPeriodSamples) / static_cast<float>(w);
    // Positions outside the samples or past the window's end read as 0.
    const double limit = std::min(static_cast<double>(mPeriodSamples) + mTriggerPosition,
                                  static_cast<double>(mSamples.size()));
    auto sample = [&](double index) {
        return index >= 0.0 && index < limit ? mSamples[static_cast<std::size_t>(index)] : 0.0f;
    };
    for (int k = 0; k < w; ++k)
    {
        const float p = start + static_cast<float>(k) * step;
        const float j = std::floor(p);
        const float t = p - j;
        const float y0 = sample(j - 1.0);
        const float y1 = sample(j);
        const float y2 = sample(j + 1.0);
        const float y3 = sample(j + 2.0);
        // A fifth-degree curve through y1 at t = 0 and y2 at t = 1, with slopes (y2 - y0) / 2 and
        // (y3 - y1) / 2 there, so adjoining pieces meet without a kink.
        const float c0 = y1;
        const float c1 = (y2 - y0) * 0.5f;
        const float c2 = (y2 + y0) * 0.5f - y1;
        const float c3 = (y2 - y1) * 4.5f - (y3 - y0) * 1.5f;
        const float c4 = (y3 - y0) * 2.5f - (y2 - y1) * 7.5f;
        const float c5 = (y2 - y1) * 3.0f + y0 - y3;
        mDisplayPoints[static_cast<std::size_t>(k)] = ((((c5 * t + c4) * t + c3) * t + c2) * t + c1) * t + c0;
    }
}

void Oscilloscope::timerCallback()
{
    try
    {
        if (mConsumed)
        {
            // Drops at least the shown window, and at least as much as was last read, so samples
            // don't pile up.
            const long drop = std::max(static_cast<long>(mTriggerPosition) + mPeriodSamples, static_cast<long>(mLastReadCount));
            const auto count = static_cast<std::size_t>(std::clamp<long>(drop, 0, static_cast<long>(mSamples.size())));
            mSamples.erase(mSamples.begin(), mSamples.begin() + static_cast<std::ptrdiff_t>(count));
            mConsumed = false;
        }
        ReadScopeSamples();
        // Returning with mConsumed unset keeps the samples, so they build up over several ticks.
        if (mSamples.size() <= static_cast<std::size_t>(std::max(mMinSampleCount, 0)) || mPeriodSamples < 1)
            return;
        const bool allZero = std::all_of(mSamples.begin(), mSamples.end(), [](float s) { return s == 0.0f; });
        if (IsDisplayed())
        {
            mTriggerPosition = FindTriggerPosition();
            if (static_cast<double>(mSamples.size()) < static_cast<double>(mTriggerPosition) + mPeriodSamples)
                return;
            if (mLastReadCount > mPeriodSamples)
            {
                const double read = mLastReadCount;
                const double period = mPeriodSamples;
                // Predicts where the same phase lies after the drop. With 882 read, a period of
                // 200 and a trigger at 100, the phase recurs at 900, which is index 18 once 882
                // samples are gone: 1000 - 882 + 100 = 218, modulo 200.
                const double phase = std::floor(std::ceil(read / period) * period - read + mTriggerPosition);
                mSearchStart = static_cast<std::uint64_t>(std::fmod(phase, period));
            }
            else
            {
                // Here the drop ends at the shown window's end, one period after the trigger, so
                // the search can begin at once.
                mSearchStart = 0;
            }
            // The first silent tick still draws, to flatten the trace; further ones skip the work.
            if (!(allZero && mLastAllZero))
            {
                ResampleDisplay(mTriggerPosition);
                repaint();
            }
        }
        mLastAllZero = allZero;
        // Also set while hidden, so the samples keep being discarded.
        mConsumed = true;
    }
    catch (const std::exception& error)
    {
        VLOG("gui", kLogError, "Oscilloscope tick failed: ", error.what());
    }
}

void Oscilloscope::Paint(juce::Graphics& g)
{
    SmartComponent::Paint(g);
    // The base fills the component with a set foreground colour; the texts take it too.
    g.setColour(IsColourSet(GetForegroundColour()) ? GetForegroundColour() : juce::Colour(0xFFAAAAAAu));
    g.setFont(15.0f);
    char text[64];
    Velmora::SnprintfC(text, sizeof text, "Sample rate : %f Hz", static_cast<double>(mSampleRate));
    g.drawText(text, 10, 10, 300, 30, juce::Justification::topLeft, true);
    Velmora::SnprintfC(text, sizeof text, "Period : %f s", static_cast<double>(mPeriodSeconds));
    g.drawText(text, 10, 40, 300, 30, juce::Justification::topLeft, true);
    const int width = std::min(getWidth(), static_cast<int>(mDisplayPoints.size()));
    if (width < 1)
        return;
    const int h = getHeight() / 2;
    juce::Path trace;
    trace.startNewSubPath(0.0f, static_cast<float>(h));
    for (int i = 0; i <= width - 2; ++i)
    {
        const float value = mDisplayPoints[static_cast<std::size_t>(i)] * mZoom;
        const float offset = std::isfinite(value) ? std::trunc(static_cast<float>(h) * value) : 0.0f;
        // y grows downwards, so a positive sample is subtracted: at height 100, 0.5 lands on y =
        // 25.
        trace.lineTo(static_cast<float>(i), static_cast<float>(h) - std::clamp(offset, -1.0e6f, 1.0e6f));
    }
    g.setColour(juce::Colour(0xFF21DD98u));
    g.strokePath(trace, juce::PathStrokeType(2.0f));
}

} // namespace Velmora::JuceVelmoraLib
