/*
 * Turns a linear amplitude parameter into a moving level and an optional peak marker, then paints
 * both. ReadSettings resolves the XML into Settings, and the constructor loads images and starts
 * the timer if the level or the peak has to move by itself. Parameter notifications and timer
 * ticks both end in Update, which advances the shared state (level, peak, step and counter) and
 * requests a repaint when something visible changed. Paint only reads that state. Times are
 * counted in Update steps, and strip images are numbered from 1 while FrameIndex counts from 0.
 */
#include "jucevelmoralib/src/widgets/indicators/vumeter.h"

#include "basictools/cexception.h"
#include "basictools/pathtools.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/velmoraimagemanager.h"

#include <algorithm>
#include <cmath>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kSource = "jucevelmoralib/src/widgets/vumeter";

// Looks at the element and its predefined style, and takes the fallback if neither has the
// attribute. A fractional number is truncated toward zero.
int IntAttribute(const char* name, const XmlNode* node, const XmlNode* style, int fallback,
                 const UIBuilderContext& context)
{
    const OptionalNumber number = GetOptionalNumberAttribute(name, node, style, context.mNumberConstants);
    return number.mPresent ? static_cast<int>(number.mValue) : fallback;
}

} // namespace

// Works on log10 of the amplitude, which is dB / 20. Neighbouring segments meet at their bounds,
// so the scale has no jumps: at 0.1 both 0.5 * -1 + 1 and 0.4 * -1 + 0.9 give 0.5. Changing one
// segment means adjusting its neighbours. Amplitudes above 1 give results above 1; Paint clamps
// them.
float VuMeter::MapAmplitude(float amplitude)
{
    // Each threshold is a single-precision amplitude; a bound belongs to the lower segment.
    static const float k20 = 0.1f;
    static const float k30 = static_cast<float>(std::pow(10.0, -1.5));
    static const float k40 = 0.01f;
    static const float k50 = static_cast<float>(std::pow(10.0, -2.5));
    static const float k60 = 0.001f;
    static const float k70 = static_cast<float>(std::pow(10.0, -3.5));
    // Written as a negated comparison so that NaN returns 0 as well, along with zero and negative
    // input; the logarithm below then gets positive numbers only.
    if (!(amplitude > k70))
        return 0.0f;
    const float l = std::log10(amplitude);
    if (amplitude > k20)
        return 0.5f * l + 1.0f;
    if (amplitude > k30)
        return 0.4f * l + 0.9f;
    if (amplitude > k40)
        return 0.3f * l + 0.75f;
    if (amplitude > k50)
        return 0.15f * l + 0.45f;
    if (amplitude > k60)
        return 0.05f * l + 0.2f;
    return 0.1f * l + 0.35f;
}

int VuMeter::FrameIndex(int imageCount, float level)
{
    if (imageCount < 1)
        return 0;
    const float scaled = static_cast<float>(imageCount) * level;
    if (!(scaled > 0.0f))
        return 0;
    return std::min(static_cast<int>(scaled), imageCount - 1);
}

VuMeter::Settings VuMeter::ReadSettings(const XmlNode* node, UIBuilderContext& context)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    Settings settings;
    // Only the exact value 1 makes the meter horizontal; any other number leaves it vertical.
    settings.vertical = IntAttribute("horizontal", node, style, 0, context) != 1;
    // The mere presence of show-peak matters here, whatever its value: show-peak='0' shows no peak
    // but still turns the fall to zero off, and the level then follows the parameter directly.
    const bool hasShowPeak = GetNodeAttribute("show-peak", node, style) != nullptr;
    const int goBack = IntAttribute("go-back-to-zero", node, style, 1, context);
    // The fall is on by default, so the conflict is raised only if go-back-to-zero is written out
    // as 1 beside show-peak.
    if (hasShowPeak && GetNodeAttribute("go-back-to-zero", node, style) != nullptr && goBack == 1)
        throw CException("vumeter: go-back-to-zero and show-peak are exclusive.", kSource, __LINE__);
    // Together with showPeak below, this guarantees that the two modes are never both on. Update
    // relies on it: its early return in the falling mode would otherwise skip the peak.
    settings.goBackToZero = hasShowPeak ? false : goBack != 0;
    settings.timeToZeroMs = IntAttribute("time-to-zero", node, style, 400, context);
    settings.showPeak = hasShowPeak && IntAttribute("show-peak", node, style, 0, context) != 0;
    if (hasShowPeak)
    {
        settings.peakCursorSize = IntAttribute("peak-cursor-size", node, style, 3, context);
        settings.timeShowPeakMs = IntAttribute("time-show-peak", node, style, 400, context);
    }
    if (GetNodeAttribute("fg-image", node, style) != nullptr)
    {
        settings.fgImage = GetAttributeStringOrDefault("fg-image", node, style, "", context.mStringConstants);
        // An image without a count is a single picture, revealed in part by the level; a count
        // above 1 makes it a strip.
        settings.imageNb = IntAttribute("image-nb", node, style, 1, context);
    }
    else
        settings.imageNb = IntAttribute("image-nb", node, style, 0, context);
    settings.peakImage = GetAttributeStringOrDefault("peak-image", node, style, "", context.mStringConstants);
    settings.peakImageOverlap = IntAttribute("peak-image-overlap", node, style, 0, context);
    return settings;
}

std::unique_ptr<SmartComponent> VuMeter::Create(const XmlNode* node, const std::string& name, UIBuilderContext& context)
{
    const Settings settings = ReadSettings(node, context);
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    // With a list of parameters the meter follows the first one; otherwise it uses the single id.
    const std::uint32_t id =
        parameters.ids.empty() ? static_cast<std::uint32_t>(parameters.id) : parameters.ids.front();
    return std::make_unique<VuMeter>(name, settings, context.mParamControllerGenerator, id);
}

// Durations become whole steps of kTimerMs, rounded down: 400 ms gives 10 steps, and 30 ms gives
// 0, which Update handles as an immediate fall.
VuMeter::VuMeter(const std::string& name, const Settings& settings, IParameterControllerGenerator* generator,
                 std::uint32_t paramId)
    : SmartComponent(name)
    , IViewControlled(generator, paramId, this)
    , mVertical(settings.vertical)
    , mGoBackToZero(settings.goBackToZero)
    , mFallFrames(settings.timeToZeroMs / kTimerMs)
    , mShowPeak(settings.showPeak)
    , mPeakCursorSize(settings.peakCursorSize)
    , mHoldFrames(settings.timeShowPeakMs / kTimerMs)
{
    LoadImages(settings);
    // Without a fall or a peak nothing moves between parameter changes, so notifications alone
    // drive the meter.
    if (mGoBackToZero || mShowPeak)
        startTimer(kTimerMs);
}

VuMeter::~VuMeter()
{
    // The timer base outlives this class's members during destruction, so ticks are stopped before
    // the members go.
    stopTimer();
}

void VuMeter::LoadImages(const Settings& settings)
{
    // Without a foreground image the count stays 0, whatever image-nb said, and Paint fills
    // rectangles.
    if (settings.fgImage.empty())
        return;
    mImageCount = std::max(settings.imageNb, 0);
    const std::string& path = settings.fgImage;
    if (mImageCount > 1)
    {
        if (!LoadNamedImageStrip("fg-image", path))
            throw CException("Can't find image strip " + path + " for vumeter " + SmartComponent::GetName(), kSource, __LINE__);
    }
    else if (!LoadNamedImage("fg-image", path, true))
        throw CException("Can't find image " + path + " for vumeter " + SmartComponent::GetName(), kSource, __LINE__);

    if (!settings.peakImage.empty())
        mPeakPath = settings.peakImage;
    else if (mImageCount > 1)
    {
        const std::string base = RemoveExtension(path);
        // Inserts the frame count before the extension: "meter.png" with 10 frames gives
        // "meter10.png".
        mPeakPath = base + std::to_string(mImageCount) + path.substr(base.size());
    }
    else
        mPeakPath = path;

    // A single peak picture is tried first. An empty segment list is how Paint recognises this
    // case, while a filled one selects the strip drawing.
    if (LoadNamedImage("peak-image", mPeakPath, false))
    {
        mPeakSegments.clear();
        return;
    }
    if (mImageCount > 1 && LoadNamedImageStrip("peak-image", mPeakPath))
    {
        mPeakIsStrip = true;
        mPeakSegments.assign(static_cast<std::size_t>(mImageCount - 1), PeakSegment{});
        float sum = 0.0f;
        // Segments are laid out from the highest level down, so the last one gets position 0, the
        // top of a vertical meter. With three segments of 10 pixels and an overlap of 2, the
        // positions are 0, 8 and 16 and the total is 26, as the lowest segment adds its full size.
        for (int k = mImageCount - 2; k >= 0; --k)
        {
            PeakSegment& segment = mPeakSegments[static_cast<std::size_t>(k)];
            // Segment k takes strip image k + 1; resizedChildren must keep the same numbering.
            segment.image = GetNamedStripImage("peak-image", k + 1);
            const float extent = static_cast<float>(mVertical ? segment.image.getHeight() : segment.image.getWidth());
            segment.position = sum;
            segment.size = extent;
            sum += k > 0 ? extent - static_cast<float>(settings.peakImageOverlap) : extent;
        }
        // Positions and sizes become fractions of the total, so they hold for any component size.
        if (sum > 0.0f)
            for (PeakSegment& segment : mPeakSegments)
            {
                segment.position /= sum;
                segment.size /= sum;
            }
        return;
    }
    throw CException("Can't find image " + mPeakPath + " for vumeter " + SmartComponent::GetName(), kSource, __LINE__);
}

float VuMeter::CurrentMappedValue()
{
    return MapAmplitude(GetParamController(kNoParam)->GetValue());
}

void VuMeter::RequestRepaint()
{
    ++mRepaintRequests;
    repaint();
}

void VuMeter::UpdateViewFromModel(std::uint32_t)
{
    Guarded("VuMeter::UpdateViewFromModel", [this] {
        // The target has to be refreshed before Update, which reads it first; timer ticks leave it
        // as it is.
        if (mShowPeak)
            mTarget = CurrentMappedValue();
        Update();
    });
}

void VuMeter::timerCallback()
{
    Guarded("VuMeter::timerCallback", [this] { Update(); });
}

void VuMeter::Update()
{
    const float old = mLevel;
    const float v = CurrentMappedValue();

    if (mShowPeak)
        mLevel = mLevel <= mTarget ? mTarget : mLevel + 0.2f * (mTarget - mLevel);

    if (mImageCount > 1)
    {
        const int frame = FrameIndex(mImageCount, mLevel) + 1;
        if (frame != mLevelFrame)
        {
            mLevelFrame = frame;
            RequestRepaint();
        }
    }
    else if (std::abs(old - mLevel) > 0.0001f)
        RequestRepaint();

    if (mShowPeak)
    {
        // A level above the marker moves it at once and starts the hold again. The counter covers
        // hold and fall together: with 10 steps each it starts at 20, and the marker stays put
        // until the counter is down to 10.
        if (mLevel > mPeak)
        {
            mPeak = std::clamp(mLevel, 0.0f, 1.0f);
            // Frame 0 is the unlit picture, so the peak frame is one less than the index, and -1
            // means no marker.
            mPeakFrame = FrameIndex(mImageCount, mPeak) - 1;
            mCounter = mHoldFrames + mFallFrames;
        }
        if (mFallFrames <= 0)
            mStep = mPeak - mLevel;
        else if (mCounter > 0)
            mStep = (mPeak - mLevel) / static_cast<float>(std::min(mCounter, mFallFrames));
    }

    --mCounter;

    if (mGoBackToZero)
    {
        // A higher value is taken at once and sets a constant step that empties it over
        // mFallFrames. With 0.8 and 10 steps the step is 0.08, and since the subtraction below
        // runs in the same call, the level ends at 0.72.
        if (v > mLevel)
        {
            mLevel = v;
            mCounter = mFallFrames;
            mStep = v / static_cast<float>(std::max(mFallFrames, 1));
        }
        // A negative counter means the fall is over and the level rests at 0.
        if (mCounter < 0)
            return;
        mLevel -= mStep;
        if (mLevel < 0.0f)
        {
            mLevel = 0.0f;
            mCounter = -1;
        }
    }
    else
        mLevel = v;

    // The frame follows the level set above too, or a meter without a timer would show the
    // previous value until the next change.
    if (mImageCount > 1)
    {
        const int frame = FrameIndex(mImageCount, mLevel) + 1;
        if (frame != mLevelFrame)
        {
            mLevelFrame = frame;
            RequestRepaint();
        }
    }
    else if (mLevel != old)
        RequestRepaint();

    // A counter above mFallFrames means the marker is still held, and a negative one means it has
    // reached zero and is idle.
    if (mShowPeak && mCounter >= 0 && mCounter <= mFallFrames)
    {
        const float oldPeak = mPeak;
        mPeak -= mStep;
        if (!(mPeak > 0.0f))
        {
            mPeak = 0.0f;
            mCounter = -1;
        }
        else if (mCounter == 0)
        {
            // Keeping the counter at 1 makes the next step close the whole gap, so after its fall
            // the marker follows the level down instead of freezing.
            mCounter = 1;
            mStep = (mPeak - mLevel) / static_cast<float>(std::max(mFallFrames, 1));
        }
        if (mImageCount > 1)
        {
            const int frame = FrameIndex(mImageCount, mPeak) - 1;
            if (frame != mPeakFrame)
            {
                mPeakFrame = frame;
                RequestRepaint();
            }
        }
        else if (mPeak != oldPeak)
            RequestRepaint();
    }
}

void VuMeter::UpdateAfterChildrenLoading()
{
    const int length = mVertical ? getHeight() : getWidth();
    // The cursor's pixel size is turned into a fraction of the length at loading time, so it
    // scales with later resizes: 3 pixels on 150 give 0.02. With no length yet the default
    // fraction stays.
    if (length > 0)
        mPeakCursorFraction = static_cast<float>(mPeakCursorSize) / static_cast<float>(length);
}

void VuMeter::resizedChildren()
{
    // The segments hold their own image handles, so they are fetched again once the base class has
    // handled the new size. Their fractions need no update.
    SmartComponent::resizedChildren();
    if (mPeakIsStrip)
        for (std::size_t k = 0; k < mPeakSegments.size(); ++k)
            mPeakSegments[k].image = GetNamedStripImage("peak-image", static_cast<int>(k) + 1);
}

// Copies the part of the image that lies at the same relative place as the area. For a 200 pixel
// high image on a 100 pixel high meter, an area from 25 to 100 reads rows 50 to 200. At least one
// source pixel is used, however thin the area.
void VuMeter::DrawImagePart(juce::Graphics& graphics, const juce::Image& image, juce::Rectangle<int> area)
{
    if (!image.isValid() || area.isEmpty() || getWidth() <= 0 || getHeight() <= 0)
        return;
    const double sx = static_cast<double>(image.getWidth()) / getWidth();
    const double sy = static_cast<double>(image.getHeight()) / getHeight();
    const int srcX = static_cast<int>(area.getX() * sx);
    const int srcY = static_cast<int>(area.getY() * sy);
    const int srcW = std::max(1, static_cast<int>(area.getWidth() * sx));
    const int srcH = std::max(1, static_cast<int>(area.getHeight() * sy));
    graphics.drawImage(image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), srcX, srcY, srcW, srcH);
}

void VuMeter::Paint(juce::Graphics& graphics)
{
    const int w = getWidth();
    const int h = getHeight();
    const float b = std::clamp(mLevel, 0.0f, 1.0f);
    juce::Rectangle<int> levelArea;
    if (mImageCount > 1)
        levelArea = {0, 0, w, h};
    else if (mVertical)
    {
        // The bar grows from the bottom: a level of 0.25 on a height of 100 starts at y 75 and is
        // 25 high.
        const int y = static_cast<int>((1.0f - b) * static_cast<float>(h));
        levelArea = {0, y, w, h - y};
    }
    else
        levelArea = {0, 0, static_cast<int>(static_cast<float>(w) * b), h};

    const juce::Image image =
        mImageCount > 1 ? GetNamedStripImage("fg-image", mLevelFrame) : GetNamedImage("fg-image");
    if (image.isValid())
    {
        SmartComponent::Paint(graphics);
        DrawImagePart(graphics, image, levelArea);
    }
    else
    {
        graphics.setColour(GetBackgroundColour());
        graphics.fillRect(levelArea);
    }

    if (!mShowPeak || !(mPeak > mLevel))
        return;
    const float p = std::clamp(mPeak, 0.0f, 1.0f);
    if (!mPeakSegments.empty())
    {
        // mLevelFrame is the level's index plus 1 and mPeakFrame the peak's index minus 1, so this
        // test holds only while the level's frame is below the peak's. With the peak at index 7,
        // level index 6 gives 7 < 8 and shows the marker, and index 7 hides it.
        if (mPeakFrame >= 0 && mPeakFrame < static_cast<int>(mPeakSegments.size()) && mLevelFrame < mPeakFrame + 2)
        {
            const PeakSegment& segment = mPeakSegments[static_cast<std::size_t>(mPeakFrame)];
            const int length = mVertical ? h : w;
            const int position = static_cast<int>(segment.position * static_cast<float>(length));
            // Rounding up leaves a thin segment at least one pixel.
            const int size = static_cast<int>(std::ceil(segment.size * static_cast<float>(length)));
            const juce::Rectangle<int> area = mVertical ? juce::Rectangle<int>(0, position, w, size)
                                                        : juce::Rectangle<int>(position, 0, size, h);
            if (segment.image.isValid())
                graphics.drawImage(segment.image, area.toFloat());
        }
        return;
    }
    juce::Rectangle<int> bar;
    if (mImageCount <= 1)
    {
        const float fraction = mPeakCursorFraction;
        if (mVertical)
            bar = {0, static_cast<int>((1.0f - p) * static_cast<float>(h)), w,
                   static_cast<int>(static_cast<float>(h) * fraction)};
        else
            bar = {static_cast<int>(static_cast<float>(w) * p - static_cast<float>(w) * fraction), 0,
                   static_cast<int>(static_cast<float>(w) * fraction), h};
    }
    else
    {
        if (mLevelFrame >= mPeakFrame + 2 || mPeakFrame < 0)
            return;
        // Frame 0 is unlit, so the length is shared by count - 1 steps. In a vertical meter with 5
        // frames and a height of 200, peak frame 1 covers 100 to 150.
        const double m = 1.0 / (mImageCount - 1);
        if (mVertical)
            bar = {0, static_cast<int>(std::ceil((1.0 - (mPeakFrame + 1) * m) * h)), w,
                   static_cast<int>(std::ceil(h * m))};
        else
            bar = {static_cast<int>(std::ceil((mPeakFrame + 1) * m * w)), 0, static_cast<int>(std::ceil(w * m)), h};
    }
    const juce::Image peakImage = GetNamedImage("peak-image");
    if (peakImage.isValid())
        DrawImagePart(graphics, peakImage, bar);
    else
    {
        graphics.setColour(GetBackgroundColour());
        graphics.fillRect(bar);
    }
}

} // namespace Velmora::JuceVelmoraLib
