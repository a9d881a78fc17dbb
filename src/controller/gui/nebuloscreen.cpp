#include "src/controller/gui/nebuloscreen.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/labels/tooltip.h"

#include <algorithm>
#include <cmath>

namespace Velmora::Halx {

using namespace JuceVelmoraLib;
using namespace JuceVelmoraLib::DirovirarizOV;

namespace {

constexpr const char* kSource = "src/controller/gui/nebuloscreen";
constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;

juce::Colour ReadColour(const char* attribute, const XmlNode* node, const XmlNode* style, UIBuilderContext& context)
{
    if (const XmlAttribute* found = GetNodeAttribute(attribute, node, style))
        return AColour::GetColourFromAttribute(found, context);
    return juce::Colour(0u);
}

} // namespace

NebuloScreen::NebuloScreen(const std::string& name, IParameterControllerGenerator* generator,
                           const std::vector<std::uint32_t>& paramIds, juce::Colour background, juce::Colour axis)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , mBackground(background)
    , mAxis(axis)
{
    if (mEntries.size() < 4)
        throw CException("[NebuloScreen] Four parameters (x, y, cosine, sine) are needed, " +
                             std::to_string(mEntries.size()) + " given for " + name,
                         kSource, __LINE__);
}

NebuloScreen::~NebuloScreen()
{
    stopTimer();
}

std::unique_ptr<NebuloScreen> NebuloScreen::Create(const XmlNode* node, const std::string& name,
                                                   UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    const juce::Colour background = ReadColour("background-color", node, style, context);
    const juce::Colour axis = ReadColour("axis-color", node, style, context);
    auto screen =
        std::make_unique<NebuloScreen>(name, context.mParamControllerGenerator, parameters.ids, background, axis);
    screen->SetParamTooltip(parameters.paramTooltip);
    if (context.mParamTooltipManager != nullptr && parameters.paramTooltip)
        context.mParamTooltipManager->RecordComponent(screen.get(), screen.get());
    return screen;
}

void NebuloScreen::Layout()
{
    mWidth = getWidth();
    mHeight = getHeight();
    const float h = static_cast<float>(mHeight);
    mDotSize = 0.01f * h;
    mOffsetY = 0.04f * h;
    mSideX = h - 2.0f * mOffsetY;
    mSideY = mSideX;
    mOffsetX = static_cast<float>(mWidth) - mSideX;
}

juce::Point<float> NebuloScreen::ToScreen(float x, float y) const
{
    return {mSideX * x + 0.5f * mOffsetX, mSideY * y + mOffsetY};
}

juce::Point<float> NebuloScreen::GetTrailPoint(int k) const
{
    const auto i = static_cast<std::size_t>(std::clamp(k, 0, kTrailLength - 1));
    return {mTrailX[i], mTrailY[i]};
}

void NebuloScreen::UpdateAfterChildrenLoading()
{
    Layout();
    UpdateViewFromModel(kNoParam);
}

void NebuloScreen::resizedChildren()
{
    SmartComponent::resizedChildren();
    Layout();
}

float NebuloScreen::ValueOf(std::size_t index)
{
    // By entry, not by id: the binding's current index would answer the same controller for all.
    IParameterController* controller = mEntries[index].mController.get();
    return controller != nullptr ? controller->GetValue() : 0.0f;
}

void NebuloScreen::ShiftTrail()
{
    std::copy(mTrailX.begin() + 1, mTrailX.end(), mTrailX.begin());
    std::copy(mTrailY.begin() + 1, mTrailY.end(), mTrailY.begin());
}

void NebuloScreen::UpdateViewFromModel(std::uint32_t paramId)
{
    Guarded("NebuloScreen::UpdateViewFromModel", [&] {
        if (isTimerRunning())
            stopTimer();
        const float x = std::clamp(ValueOf(0), 0.0f, 1.0f);
        const float y = std::clamp(1.0f - ValueOf(1), 0.0f, 1.0f);
        // A move counts only when both coordinates changed.
        const bool moved = x != mX && y != mY;
        if (moved)
        {
            mX = x;
            mY = y;
            // Parameters hold 0..1: the cosine and sine come as (v + 1) / 2.
            mCosine = 2.0f * ValueOf(2) - 1.0f;
            mSine = 2.0f * ValueOf(3) - 1.0f;
            ShiftTrail();
            const juce::Point<float> newest = ToScreen(x, y);
            mTrailX.back() = newest.x;
            mTrailY.back() = newest.y;
        }
        // A value that did not move the dot changes nothing drawn (a rebuild or a new layout
        // is drawn again).
        if (moved || paramId == kNoParam)
            repaint();
        if (IsTrailCollapsed())
            return;
        mCountdown = kTrailLength;
        startTimer(kTickMs);
    });
}

bool NebuloScreen::IsTrailCollapsed() const
{
    const float x = mTrailX.back();
    const float y = mTrailY.back();
    return std::all_of(mTrailX.begin(), mTrailX.end(), [x](float v) { return v == x; }) &&
           std::all_of(mTrailY.begin(), mTrailY.end(), [y](float v) { return v == y; });
}

std::string NebuloScreen::GetValueAsText(std::uint32_t paramId)
{
    JuceVelmoraLib::IParameterController* controller = GetParamController(paramId);
    const MappingTools::Mapping& mapping = controller->GetMapping();
    return mapping.FormatValue(mapping.NormalizedToValue(controller->GetValue()), false);
}

void NebuloScreen::timerCallback()
{
    Guarded("NebuloScreen::timerCallback", [&] {
        ShiftTrail();
        repaint();
        if (--mCountdown <= 0 || IsTrailCollapsed())
            stopTimer();
    });
}

float NebuloScreen::LabelAngle(float cosine, float sine)
{
    const float a = std::acos(std::clamp(cosine, -1.0f, 1.0f));
    return sine <= 0.0f ? a : kTwoPi - a;
}

void NebuloScreen::Paint(juce::Graphics& graphics)
{
    const int w = getWidth();
    const int h = getHeight();
    const int halfW = w / 2;
    const int halfH = h / 2;
    const float cx = 0.5f * static_cast<float>(w);
    const float cy = 0.5f * static_cast<float>(h);
    const float r = mSideX / 2.0f;

    // The gaps between the four quarters form the fixed centre cross.
    graphics.setColour(mBackground);
    graphics.fillRect(0, 0, halfW - 1, halfH - 1);
    graphics.fillRect(halfW + 1, 0, w, halfH - 1);
    graphics.fillRect(halfW + 1, halfH + 1, w, h);
    graphics.fillRect(0, halfH + 1, halfW - 1, h);

    graphics.setColour(mAxis);
    auto line = [&](float x1, float y1, float x2, float y2, float thickness) {
        graphics.drawLine(std::floor(x1), std::floor(y1), std::floor(x2), std::floor(y2), thickness);
    };
    line(cx + r * mCosine, cy - r * mSine, cx - r * mCosine, cy + r * mSine, 2.0f);
    line(cx - r * mSine, cy - r * mCosine, cx + r * mSine, cy + r * mCosine, 2.0f);

    juce::Font font = GetFont();
    font.setHeight(0.07f * mSideX);
    graphics.setFont(font);
    const float a = LabelAngle(mCosine, mSine);
    const float q = static_cast<float>(static_cast<int>(0.2f * mSideX));
    struct Label
    {
        const char* text;
        float tx;
        float angle;
    };
    // The baseline sits clear of the axis line: its half thickness, the font's descent and a gap.
    const float lift = 2.0f + font.getDescent() + 0.15f * font.getHeight();
    for (const Label& label : {Label{"LFO 1 +", r - q, a}, Label{"LFO 2 +", r - q, a - kHalfPi}, Label{"LFO 1 -", -r, a},
                               Label{"LFO 2 -", -r, a - kHalfPi}})
    {
        const juce::Graphics::ScopedSaveState saved(graphics);
        graphics.addTransform(
            juce::AffineTransform::translation(label.tx, -lift).rotated(label.angle).translated(cx, cy + 2.0f));
        graphics.drawSingleLineText(label.text, 0, 0);
    }

    const juce::Point<float> dot = GetTrailPoint(kTrailLength - 1);
    graphics.fillEllipse(dot.x - 0.5f * mDotSize, dot.y - 0.5f * mDotSize, mDotSize, mDotSize);

    // The newest segment is the thickest and most opaque.
    constexpr float last = static_cast<float>(kTrailLength - 1);
    for (int k = kTrailLength - 2; k >= 0; --k)
    {
        const auto i = static_cast<std::size_t>(k);
        graphics.setColour(mAxis.withAlpha(static_cast<float>(k) / last));
        graphics.drawLine(mTrailX[i + 1], mTrailY[i + 1], mTrailX[i], mTrailY[i], static_cast<float>(k) * mDotSize / last);
    }
}

} // namespace Velmora::Halx
