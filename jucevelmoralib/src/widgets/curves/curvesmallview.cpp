/*
 * Draws a curve parameter as a path, with optional trails of voice positions and an optional
 * fading highlight that follows a tracking parameter. The constructor sorts parameter ids by role,
 * UpdateAfterChildrenLoading then measures the data blocks, and UpdateViewFromModel rebuilds paths
 * and gradient for Paint to draw. The point count is fixed at loading, and later reads compare the
 * block size with it before touching samples. Trails and curve share QuantisedIndex and ValueY, so
 * they lie on the same steps.
 */
#include "jucevelmoralib/src/widgets/curves/curvesmallview.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>
#include <cmath>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

// Divisible by all the step counts in StepsOfIndex, which keeps the group width in QuantisedIndex
// a whole number.
constexpr int kQuantisationWidth = 48;

// A stored float as an index: trunc, or -1 (no position) for a value that is not finite or
// lies far outside any curve.
int TruncIndex(float value)
{
    // Must come before the cast, since converting NaN or a value beyond the range of int is
    // undefined.
    if (!std::isfinite(value) || value < -1.0e6f || value > 1.0e6f)
        return -1;
    return static_cast<int>(value);
}

} // namespace

juce::Colour CurveSmallView::ReadColour(const XmlNode* node, UIBuilderContext& context)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    if (const XmlAttribute* colour = GetNodeAttribute("color", node, style))
        return AColour::GetColourFromAttribute(colour, context);
    return juce::Colour(0xFFFFFFFFu);
}

std::unique_ptr<SmartComponent> CurveSmallView::Create(const XmlNode* node, const std::string& name,
                                                       UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    const juce::Colour colour = ReadColour(node, context);
    return std::make_unique<CurveSmallView>(name, parameters.ids, parameters.titles, colour,
                                            context.mParamControllerGenerator);
}

// Moves the three colour channels towards 255 by shrinking their distance to it to about 71
// percent: 0 becomes 72 and 255 stays 255. Alpha is kept.
juce::Colour CurveSmallView::LightColour(juce::Colour colour)
{
    auto towardsWhite = [](juce::uint8 c) {
        return static_cast<juce::uint8>(255.0f - static_cast<float>(255 - c) * 0.71428573f);
    };
    return juce::Colour(towardsWhite(colour.getRed()), towardsWhite(colour.getGreen()), towardsWhite(colour.getBlue()),
                        colour.getAlpha());
}

// Index 1 gives 16 steps and index 7 gives 2. Index 0 and anything out of range give 0, which
// QuantisedIndex reads as no quantization.
int CurveSmallView::StepsOfIndex(int index)
{
    static constexpr int kSteps[] = {16, 12, 8, 6, 4, 3, 2};
    return index >= 1 && index <= 7 ? kSteps[index - 1] : 0;
}

CurveSmallView::CurveSmallView(const std::string& name, const std::vector<std::uint32_t>& ids,
                               const std::vector<std::string>& names, juce::Colour colour,
                               IParameterControllerGenerator* generator)
    : SmartComponent(name)
    , IViewControlled(generator, ids, this)
    , mMainColour(colour)
    , mLightColour(LightColour(colour))
{
    for (std::size_t i = 0; i < ids.size(); ++i)
    {
        // Ids and names are parallel lists. An id without a name gets an empty role and is logged
        // below; if a role appears twice, the later id wins.
        const std::string role = i < names.size() ? names[i] : std::string();
        if (role == "Curve")
            mCurveId = ids[i];
        else if (role == "Tracking")
            mTrackingId = ids[i];
        else if (role == "Remanence")
            mRemanenceId = ids[i];
        else if (role == "Quantization")
            mQuantizationId = ids[i];
        else if (role == "Active")
            mActiveId = ids[i];
        else
            VLOG("parameters", kLogError, "Invalid param name for curve view");
    }
}

CurveSmallView::~CurveSmallView() = default;

// Must run before anything uses sample indices: the point count, the half span and the trail
// length are set here.
void CurveSmallView::UpdateAfterChildrenLoading()
{
    if (mCurveId == kNoParam)
        throw Velmora::CException("Not curve param id for curve-small-view " + SmartComponent::GetName(),
                         "Velmora::JuceVelmoraLib::CurveSmallView::UpdateAfterChildrenLoading", __LINE__);
    const void* data = nullptr;
    std::uint32_t size = 0;
    GetParamController(mCurveId)->GetData(data, size);
    mPointCount = static_cast<int>(size / 4);
    // Half the index distance between first and last sample, so that position -1 maps to index 0
    // and position 1 to the last index.
    mHalfSpan = static_cast<float>(mPointCount - 1) * 0.5f;
    if (mRemanenceId != kNoParam)
    {
        data = nullptr;
        size = 0;
        GetParamController(mRemanenceId)->GetData(data, size);
        // One trail step per 128 bytes of data, so a block of 1280 bytes gives 10 steps; a partial
        // step is cut off.
        mTrailSteps = static_cast<int>(static_cast<float>(size) * 0.0078125f);
    }
    if (mTrackingId != kNoParam)
    {
        mTrackingAges.assign(static_cast<std::size_t>(std::max(mPointCount, 0)), 0);
        mPreviousTrackingIndex = 0;
    }
    mInitialHeight = getHeight();
}

// Makes the same size checks as CurveFloats but logs the reason for a failure. One to three spare
// bytes at the end are tolerated, because the size is divided as an integer.
bool CurveSmallView::IsCurveParamDataValid()
{
    if (mCurveId == kNoParam)
        return false;
    const void* data = nullptr;
    std::uint32_t size = 0;
    GetParamController(mCurveId)->GetData(data, size);
    if (data == nullptr)
    {
        VLOG("parameters", kLogError, "Data not found for parameter");
        return false;
    }
    if (size >= 4 && static_cast<int>(size / 4) == mPointCount)
        return true;
    VLOG("parameters", kLogError, "Data number incorrect");
    return false;
}

// Asks the controller anew on every call and gives null for a missing or resized block. The caller
// does not own the memory.
const float* CurveSmallView::CurveFloats()
{
    if (mCurveId == kNoParam || mPointCount < 1)
        return nullptr;
    const void* data = nullptr;
    std::uint32_t size = 0;
    GetParamController(mCurveId)->GetData(data, size);
    if (data == nullptr || size < 4 || static_cast<int>(size / 4) != mPointCount)
        return nullptr;
    return static_cast<const float*>(data);
}

void CurveSmallView::UpdateQuantization()
{
    if (mQuantizationId != kNoParam)
        mQuantizationSteps = StepsOfIndex(GetParamController(mQuantizationId)->GetDiscreteIndex());
}

// Maps a sample to the first one of its group, which makes the drawn curve a staircase. With 4
// steps the groups are 12 wide, so index 30 becomes 24. The result never exceeds i, so a valid
// index stays valid.
int CurveSmallView::QuantisedIndex(int i) const
{
    if (mQuantizationSteps == 0)
        return i;
    const float q = static_cast<float>(kQuantisationWidth) / static_cast<float>(mQuantizationSteps);
    return static_cast<int>(static_cast<float>(i / static_cast<int>(q)) * q);
}

// Maps 1 to the top, 0 to the middle and -1 to the bottom, in whole pixels. At a height of 100,
// 0.5 gives 25, while 1.2 gives -10 and is clamped to 0.
float CurveSmallView::ValueY(float value) const
{
    const int h = getHeight();
    int y = static_cast<int>((1.0f - value) * static_cast<float>(h) * 0.5f);
    if (y < 1)
        y = 0;
    return static_cast<float>(std::min(y, h));
}

int CurveSmallView::PositionToIndex(float position) const
{
    if (mPointCount < 1 || !std::isfinite(position))
        return 0;
    const long index = std::lround((position + 1.0f) * mHalfSpan);
    return static_cast<int>(std::clamp<long>(index, 0, mPointCount - 1));
}

void CurveSmallView::UpdateViewFromModel(std::uint32_t /*paramId*/)
{
    UpdateQuantization();
    // Cleared before the check, so that invalid data leaves an empty path and not an outdated one.
    mCurvePath.clear();
    if (!IsCurveParamDataValid())
        return;
    const float* d = CurveFloats();
    mCurvePath.startNewSubPath(0.0f, ValueY(d[0]));
    for (int i = 0; i < mPointCount; ++i)
        mCurvePath.lineTo(static_cast<float>(i), ValueY(d[QuantisedIndex(i)]));
    // The path was built with one unit per sample and is now stretched to the view: with 128
    // samples in 256 pixels, sample 64 lands at 128.
    mCurvePath.applyTransform(
        juce::AffineTransform::scale(static_cast<float>(getWidth()) / static_cast<float>(mPointCount), 1.0f));
    UpdateRemanence();
    UpdateTrackingGradient();
    repaint();
}

// Reads the block as kVoices rows of mTrailSteps positions in samples. The first entry of a row
// places the dot, and step k of all rows goes into trail k, so that Paint can give each step its
// own alpha.
void CurveSmallView::UpdateRemanence()
{
    if (mRemanenceId == kNoParam)
        return;
    mTrailPaths.clear();
    mDotPath.clear();
    if (mTrailSteps == 0)
        return;
    const void* data = nullptr;
    std::uint32_t size = 0;
    GetParamController(mRemanenceId)->GetData(data, size);
    if (data == nullptr)
    {
        VLOG_LOC("parameters", kLogError, "Data not found for parameter");
        return;
    }
    // The block may have shrunk since the step count was taken.
    if (static_cast<std::uint64_t>(size) < static_cast<std::uint64_t>(kVoices) * mTrailSteps * 4)
    {
        VLOG_LOC("parameters", kLogError, "Data number incorrect");
        return;
    }
    const float* d = CurveFloats();
    if (d == nullptr)
        return;
    const auto* r = static_cast<const float*>(data);
    const float o = mInitialHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mInitialHeight) : 1.0f;
    const float xScale = static_cast<float>(getWidth()) / static_cast<float>(mPointCount);
    // One empty path per step. The loop below starts at step 1, so the path at index 0 stays
    // empty.
    mTrailPaths.resize(static_cast<std::size_t>(mTrailSteps));
    auto inCurve = [this](int index) { return index >= 0 && index < mPointCount; };
    for (int v = 0; v < kVoices; ++v)
    {
        const float* row = r + static_cast<std::size_t>(v) * static_cast<std::size_t>(mTrailSteps);
        int j = TruncIndex(row[0]);
        // A row that starts at 0 is skipped as well as one without a position, so a block of zeros
        // draws nothing.
        if (j == -1 || j == 0 || !inCurve(j))
            continue;
        // Placed in pixels straight away, because the horizontal stretch used for the trails would
        // turn the circle into an ellipse.
        mDotPath.addEllipse(static_cast<float>(j) * xScale - 8.0f * o, ValueY(d[QuantisedIndex(j)]) - 8.0f * o,
                            16.0f * o, 16.0f * o);
        for (int k = 1; k < mTrailSteps; ++k)
        {
            const int c = TruncIndex(row[k]);
            if (!inCurve(c))
                continue; // no position at this step, or one outside the curve
            juce::Path& trail = mTrailPaths[static_cast<std::size_t>(k)];
            // Following the row, positions normally fall; a rise means a jump across the edge, and
            // no line is drawn for it. With 10, 8, 120, 118 step 1 draws 10 to 8, step 2 draws no
            // line, and step 3 draws 120 to 118.
            if (c > j)
            {
                trail.startNewSubPath(static_cast<float>(c), ValueY(d[QuantisedIndex(c)]));
            }
            else
            {
                trail.startNewSubPath(static_cast<float>(j), ValueY(d[QuantisedIndex(j)]));
                for (int x = j; x >= c; --x)
                    trail.lineTo(static_cast<float>(x), ValueY(d[QuantisedIndex(x)]));
            }
            // Not reached for skipped steps, so the next valid position connects to the last valid
            // one.
            j = c;
        }
    }
    for (juce::Path& trail : mTrailPaths)
        trail.applyTransform(juce::AffineTransform::scale(xScale, 1.0f));
}

// Ages count updates since the tracked position last passed a sample, so fading advances per call
// and not by time. The caller must have checked mTrackingId.
void CurveSmallView::UpdateTrackingAges()
{
    for (int& age : mTrackingAges)
        age = std::min(age + 1, kMaxAge);
    float t = GetParamController(mTrackingId)->GetValue();
    // The value carries the direction as an offset of 100: 100.5 means position 0.5 moving right,
    // -99.5 means position 0.5 moving left. Anything between -50 and 50 has no direction and
    // resets all the ages.
    if (t > 50.0f)
    {
        mTrackingDirection = 1;
        t -= 100.0f;
    }
    else if (t < -50.0f)
    {
        mTrackingDirection = -1;
        t += 100.0f;
    }
    else
    {
        mTrackingDirection = 0;
    }
    const int n = static_cast<int>(mTrackingAges.size());
    if (n == 0)
        return;
    const int p = PositionToIndex(t);
    const int previous = std::clamp(mPreviousTrackingIndex, 0, n - 1);
    // Does nothing when from is greater than to, which the wrapped cases rely on at the edges.
    auto zero = [this](int from, int to) {
        for (int i = from; i <= to; ++i)
            mTrackingAges[static_cast<std::size_t>(i)] = 0;
    };
    if (mTrackingDirection == 0)
        zero(0, n - 1);
    else if (p == previous)
        zero(previous, previous);
    else if (p > previous)
    {
        if (mTrackingDirection == 1)
            zero(previous, p);
        else
        {
            // Moving left yet ending further right means the position wrapped past the left edge,
            // so both outer pieces are refreshed. With 10 samples, from 2 to 8, these are 0 to 1
            // and 8 to 9.
            zero(0, previous - 1);
            zero(p, n - 1);
        }
    }
    else
    {
        if (mTrackingDirection == -1)
            zero(p, previous);
        else
        {
            zero(previous, n - 1);
            zero(0, p - 1);
        }
    }
    mPreviousTrackingIndex = p;
}

// Falls in a straight line: age 50 gives 127, and the formula reaches 0 at 100. Both ends are
// handled first to keep the cast within 0..255.
juce::uint8 CurveSmallView::AgeAlpha(int age)
{
    if (age <= 0)
        return 255;
    if (age >= kMaxAge)
        return 0;
    return static_cast<juce::uint8>(255.996f - static_cast<float>(age) * 2.55996f);
}

// Turns the ages into colour stops along the width, adding them only where the fade starts,
// continues or breaks off, since one stop per sample would be far more than needed.
void CurveSmallView::UpdateTrackingGradient()
{
    if (mTrackingId == kNoParam)
        return;
    if (mActiveId != kNoParam)
    {
        mActive = GetParamController(mActiveId)->GetValue() > 0.0f;
        // Leaving here freezes the ages while inactive, and Paint then omits the curve.
        if (!mActive)
            return;
    }
    UpdateTrackingAges();
    const int n = static_cast<int>(mTrackingAges.size());
    const float width = static_cast<float>(getWidth());
    if (n == 0 || mTrackingDirection == 0)
    {
        mTrackingGradient = juce::ColourGradient(mMainColour.withAlpha(juce::uint8(255)), 0.0f, 0.0f,
                                                 mMainColour.withAlpha(juce::uint8(255)), width, 0.0f, false);
        return;
    }
    auto colourOf = [this](int age) { return mMainColour.withAlpha(AgeAlpha(age)); };
    auto age = [this](int i) { return mTrackingAges[static_cast<std::size_t>(i)]; };
    // A double, so that the stop positions below are fractions and not integer quotients.
    const auto fn = static_cast<double>(n);
    mTrackingGradient = juce::ColourGradient(colourOf(age(0)), 0.0f, 0.0f, colourOf(age(n - 1)), width, 0.0f, false);
    int counter = 0;
    bool flag = false;
    if (mTrackingDirection == 1)
    {
        for (int i = 0; i + 1 < n; ++i)
        {
            // Moving right, ages fall towards the current position. The first fall marks the start
            // of a fade, and flag stays set until the fade ends.
            if (!flag && age(i + 1) < age(i))
            {
                mTrackingGradient.addColour(i / fn, colourOf(age(i)));
                flag = true;
                counter = 0;
            }
            else if (counter > 10 && age(i + 1) < age(i))
            {
                mTrackingGradient.addColour(i / fn, colourOf(age(i + 1)));
                counter = 0;
            }
            // The age jumps up just past the current position. Two stops on neighbouring samples
            // keep that edge sharp instead of blending over it.
            if (age(i + 1) > age(i))
            {
                mTrackingGradient.addColour(i / fn, colourOf(age(i)));
                mTrackingGradient.addColour((i + 1) / fn, colourOf(age(i + 1)));
                flag = false;
                counter = 0;
            }
            ++counter;
        }
    }
    else
    {
        // The mirror image for movement to the left: the scan runs downwards, and s and i are the
        // neighbours in scan order.
        for (int s = n - 1; s >= 1; --s)
        {
            const int i = s - 1;
            if (!flag && age(i) < age(i + 1))
            {
                mTrackingGradient.addColour(s / fn, colourOf(age(i + 1)));
                flag = true;
                counter = 0;
            }
            else if (counter > 10 && age(i) < age(i + 1))
            {
                mTrackingGradient.addColour(s / fn, colourOf(age(i)));
                counter = 0;
            }
            if (age(i) > age(i + 1))
            {
                mTrackingGradient.addColour(s / fn, colourOf(age(i + 1)));
                mTrackingGradient.addColour(i / fn, colourOf(age(i)));
                flag = false;
                counter = 0;
            }
            ++counter;
        }
    }
}

void CurveSmallView::Paint(juce::Graphics& g)
{
    if (mRemanenceId != kNoParam)
    {
        // Alpha falls by a fifth per step: 255, 204, 163, 130. As the first path is empty, the
        // strongest visible trail has 204.
        int alpha = 255;
        for (const juce::Path& trail : mTrailPaths)
        {
            g.setColour(mLightColour.withAlpha(static_cast<juce::uint8>(alpha)));
            g.strokePath(trail, juce::PathStrokeType(1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
            alpha = std::min(255, static_cast<int>(std::lround(alpha * 0.8)));
        }
    }
    if (mTrackingId == kNoParam)
    {
        g.setColour(mMainColour);
        g.strokePath(mCurvePath, juce::PathStrokeType(1.0f));
    }
    else if (mActive)
    {
        g.setGradientFill(mTrackingGradient);
        g.strokePath(mCurvePath, juce::PathStrokeType(1.0f));
    }
}

} // namespace Velmora::JuceVelmoraLib
