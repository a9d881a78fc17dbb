/*
 * Turns mouse drags into edits of a curve parameter and keeps a history of whole curves. A drag
 * sets the range between press and pointer, ApplyTool fills either the stored curve directly or
 * the mWorking buffer as a preview, and the release copies that buffer over the range, writes the
 * parameter and records an undo state. BuildPaths draws stored samples outside the range and
 * working samples inside it, so the range must be collapsed once a gesture ends. Point count and
 * half span come from the base class and must be loaded first.
 */
#include "jucevelmoralib/src/widgets/curves/curveeditor.h"

#include "basictools/numbertools.h"
#include "jucevelmoralib/src/alookandfeel.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

// The fallback covers a missing attribute only; text that is present goes to StrToF whatever it
// holds.
float PlainFloat(const XmlAttribute* attribute, float fallback)
{
    if (attribute == nullptr)
        return fallback;
    // Copied with its explicit size, so the attribute value need not end in a null character.
    const std::string text(attribute->value(), attribute->value_size());
    return Velmora::StrToF(text.c_str(), nullptr);
}

// Maps 0..1 to 0..255 with both ends clamped; 0.3 gives 76.
juce::uint8 AlphaOf(float value)
{
    // Written as a negation so that NaN also ends up as 0 instead of reaching the integer cast.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    return static_cast<juce::uint8>(value * 255.996f);
}

// The glow needs the ALookAndFeel class. Under any other look and feel the path is still drawn, as
// a plain stroke, and the glow size is ignored.
void DrawGlow(juce::Graphics& g, const juce::Component& owner, const juce::Path& path, float thickness, float glow,
              juce::Colour colour)
{
    if (auto* look = dynamic_cast<ALookAndFeel*>(&owner.getLookAndFeel()))
    {
        look->DrawGlowingPath(g, path, thickness, glow, colour);
        return;
    }
    g.setColour(colour);
    g.strokePath(path, juce::PathStrokeType(thickness));
}

} // namespace

CurveEditor::Attributes CurveEditor::ReadAttributes(const XmlNode* node, UIBuilderContext& context)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    Attributes attributes;
    attributes.colour = ReadColour(node, context);
    attributes.glowSize = PlainFloat(GetNodeAttribute("glow-size", node, style), 1.0f);
    attributes.alphaValue = PlainFloat(GetNodeAttribute("alpha-value", node, style), 1.0f);
    return attributes;
}

std::unique_ptr<SmartComponent> CurveEditor::Create(const XmlNode* node, const std::string& name,
                                                    UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    const Attributes attributes = ReadAttributes(node, context);
    return std::make_unique<CurveEditor>(name, parameters.ids, parameters.titles, attributes,
                                         context.mParamControllerGenerator);
}

CurveEditor::CurveEditor(const std::string& name, const std::vector<std::uint32_t>& ids,
                         const std::vector<std::string>& names, const Attributes& attributes,
                         IParameterControllerGenerator* generator)
    : CurveSmallView(name, ids, names, attributes.colour, generator)
    , mGlowSize(attributes.glowSize)
    , mAlphaValue(attributes.alphaValue)
{
    // The number is stored without a range check. ApplyTool ignores an unknown tool and mouseUp
    // writes nothing for it, and both rely on this member staying an int.
    RegisterSlotInt("SetActive", [this](int tool) { mTool = tool; });
    RegisterSlot("Undo", [this] { Undo(); });
    RegisterSlot("Redo", [this] { Redo(); });
}

CurveEditor::~CurveEditor() = default;

// Maps a pixel to -1..1 on both axes with y pointing up. In a view of 200 by 100, pixel (150, 25)
// becomes (0.5, 0.5). The size is raised to at least 1 to avoid dividing by zero, and a drag
// beyond the edges is clamped to them.
juce::Point<float> CurveEditor::Normalised(const juce::MouseEvent& e) const
{
    const juce::Point<int> p = e.getPosition();
    const float w = static_cast<float>(std::max(getWidth(), 1));
    const float h = static_cast<float>(std::max(getHeight(), 1));
    const float x = 2.0f * static_cast<float>(p.x) / w - 1.0f;
    const float y = 1.0f - 2.0f * static_cast<float>(p.y) / h;
    return {std::clamp(x, -1.0f, 1.0f), std::clamp(y, -1.0f, 1.0f)};
}

int CurveEditor::IndexOf(float x) const
{
    return PositionToIndex(x);
}

float* CurveEditor::CurveData()
{
    // The controller hands out the stored bytes; the tools edit them in place before a write.
    return const_cast<float*>(CurveFloats());
}

// Sends the curve as it now stands in the stored bytes, so tools and history must change those
// bytes before calling. Mouse edits pass false for notify, Undo and Redo pass true.
void CurveEditor::WriteCurve(bool notify)
{
    const float* d = CurveFloats();
    if (d == nullptr)
        return;
    mScratch.assign(d, d + mPointCount);
    SetParamData(mCurveId, mScratch.data(), static_cast<std::uint32_t>(mScratch.size() * sizeof(float)), notify);
}

// Writes a straight line into v, which must hold mPointCount samples. With 5 points, a line from
// (-1, 0) to (1, 1) spans 4 samples, has a slope of 0.25 and gives 0, 0.25, 0.5, 0.75, 1. A move
// with no horizontal part writes nothing.
void CurveEditor::LineFill(float* v, float xa, float ya, float xb, float yb) const
{
    if (xa == xb)
        return;
    float x1 = xa, y1 = ya, x2 = xb, y2 = yb;
    if (x2 < x1)
    {
        // The loop runs upwards, so the ends are ordered first; each y moves with its x to keep
        // the line's direction.
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int i1 = IndexOf(x1);
    const int i2 = IndexOf(x2);
    const float span = mHalfSpan * (x2 + 1.0f) - mHalfSpan * (x1 + 1.0f);
    // The span is 0 for a curve of one point, where mHalfSpan is 0; the slope then falls back to 0
    // instead of dividing.
    const float slope = span != 0.0f ? (y2 - y1) / span : 0.0f;
    float value = y1;
    for (int i = i1; i <= i2; ++i)
    {
        v[i] = value;
        value += slope;
    }
}

// Fills the range with a curve that is 0 at the left end and reaches amplitude at the right. With
// curvature 1 and amplitude 1 the middle sample is about 0.62, above the straight line's 0.5.
// mWorking must already have its full size, and mCurvature must not be 0, because the denominator
// would vanish.
void CurveEditor::ExponentialFill(float amplitude)
{
    const int left = IndexOf(mLeftX);
    const int right = IndexOf(mRightX);
    if (right == left)
    {
        // A range of one sample would divide 0 by 0 below.
        mWorking[static_cast<std::size_t>(left)] = 0.0f;
        return;
    }
    const float denominator = 1.0f - std::exp(-mCurvature);
    for (int i = left; i <= right; ++i)
        mWorking[static_cast<std::size_t>(i)] =
            amplitude * (1.0f - std::exp(-mCurvature * static_cast<float>(i - left) / static_cast<float>(right - left))) /
            denominator;
}

void CurveEditor::ApplyTool(float x, float y)
{
    float* d = CurveData();
    if (d == nullptr)
        return;
    // Done before any case takes a pointer or index into the buffer. Samples from earlier drags
    // survive the resize; only the ones that were added are 0.
    mWorking.resize(static_cast<std::size_t>(mPointCount), 0.0f);
    float* b = mWorking.data();
    const int left = IndexOf(mLeftX);
    const int right = IndexOf(mRightX);
    switch (mTool)
    {
    case kDraw:
        // Freehand drawing changes the stored curve itself, so the preview range is collapsed.
        // BuildPaths then shows the stored curve from end to end, and the copy in mouseUp has
        // nothing to move.
        mLeftX = mRightX = 0.0f;
        LineFill(d, mLastPoint.x, mLastPoint.y, x, y);
        mLastPoint = {x, y};
        WriteCurve(false);
        // Keeps UpdateViewFromModel from recording an undo state for every mouse move; mouseUp
        // records one for the finished stroke.
        mDrawing = true;
        break;
    case kLine:
        mPreviewActive = true;
        LineFill(b, mLeftX, mLeftY, mRightX, mRightY);
        break;
    case kExponential:
        mPreviewActive = true;
        ExponentialFill(y);
        break;
    case kSine:
    {
        // One full period is fitted into the range. A negative y turns the wave upside down.
        mPreviewActive = true;
        if (right == left)
        {
            b[left] = 0.0f;
            break;
        }
        float phase = 0.0f;
        const float step = juce::MathConstants<float>::twoPi / static_cast<float>(right - left);
        for (int i = left; i <= right; ++i)
        {
            b[i] = std::sin(phase) * y;
            phase += step;
        }
        break;
    }
    case kRandom:
        mPreviewActive = true;
        for (int i = left; i <= right; ++i)
        {
            // The noise is added to the stored curve, which stays untouched until release, so
            // successive drags do not pile noise upon noise. A 32-bit seed times 1e-10 stays
            // within about 0.215 either way before it is scaled by y.
            b[i] = d[i] + static_cast<float>(mSeed) * 1e-10f * y;
            // Multiplied as unsigned because wrap-around is defined there, while signed overflow
            // is not.
            mSeed = static_cast<std::int32_t>(static_cast<std::uint32_t>(mSeed) * 196314165u + 907633515u);
        }
        break;
    case kSquare:
        mPreviewActive = true;
        // The lower half gets -y and the upper half y. For a range of 0 to 5 the middle is 2.5, so
        // samples 0 to 2 are negative and 3 to 5 positive.
        for (int i = left; i <= right; ++i)
            b[i] = static_cast<float>(i) >= static_cast<float>(left) + static_cast<float>(right - left) * 0.5f ? y : -y;
        break;
    case kErase:
        // Zeros go directly into the stored curve, as in freehand drawing, but the parameter write
        // waits for the release.
        mLeftX = mRightX = 0.0f;
        LineFill(d, mLastPoint.x, 0.0f, x, 0.0f);
        mLastPoint = {x, y};
        break;
    case kCurvature:
        mLeftX = mSavedLeftX;
        mRightX = mSavedRightX;
        // Maps y from -1..1 to a curvature of 0..25; the bottom end is replaced by a small
        // positive value to keep the denominator in ExponentialFill away from 0.
        mCurvature = (y + 1.0f) * 12.5f;
        if (!(mCurvature > 0.0f))
            mCurvature = 0.001f;
        ExponentialFill(mReleaseY);
        break;
    default:
        break; // no such tool: the drag only refreshes the view
    }
}

void CurveEditor::mouseDown(const juce::MouseEvent& e)
{
    Guarded("mouseDown", [&] {
        const juce::Point<float> p = Normalised(e);
        // The press point stays fixed as one end of the range, while mLastPoint moves along with
        // freehand strokes.
        mLastPoint = mPressPoint = p;
        // Releasing an exponential leaves the tool at kCurvature, so a new press has to return to
        // kExponential to start a fresh shape.
        if (mTool == kCurvature)
            mTool = kExponential;
    });
}

void CurveEditor::mouseDrag(const juce::MouseEvent& e)
{
    Guarded("mouseDrag", [&] {
        if (!IsCurveParamDataValid())
            return;
        const juce::Point<float> p = Normalised(e);
        // The range must be set before ApplyTool, which derives its sample indices from it.
        mLeftX = mPressPoint.x;
        mLeftY = mPressPoint.y;
        mRightX = p.x;
        mRightY = p.y;
        // Keeps left at or below right, as the fill loops require. The y values are swapped too,
        // so a line drawn from right to left keeps its ends.
        if (!(mPressPoint.x <= p.x))
        {
            std::swap(mLeftX, mRightX);
            std::swap(mLeftY, mRightY);
        }
        ApplyTool(p.x, p.y);
        UpdateViewFromModel(kNoParam);
        repaint();
    });
}

void CurveEditor::mouseUp(const juce::MouseEvent& e)
{
    Guarded("mouseUp", [&] {
        if (!IsCurveParamDataValid())
            return;
        const juce::Point<float> p = Normalised(e);
        const bool knownTool = mTool >= kDraw && mTool <= kCurvature;
        if (knownTool)
        {
            // Saved before the range is collapsed below, since the kCurvature case restores it
            // from here.
            mSavedLeftX = mLeftX;
            mSavedRightX = mRightX;
            mReleaseX = p.x;
            mReleaseY = p.y;
            float* d = CurveData();
            // A click without a drag may arrive before ApplyTool has ever sized the buffer.
            mWorking.resize(static_cast<std::size_t>(mPointCount), 0.0f);
            const int left = IndexOf(mLeftX);
            const int right = IndexOf(mRightX);
            // Starts one past the left sample, matching BuildPaths, which also takes the left
            // sample from the stored curve.
            for (int i = left + 1; i <= right; ++i)
                d[i] = mWorking[static_cast<std::size_t>(i)];
            if (mTool == kExponential)
                mTool = kCurvature;
        }
        // With both ends at 0 the two indices coincide, and the BuildPaths call below draws the
        // stored curve without a preview section.
        mLeftX = mRightX = 0.0f;
        mPressPoint = {0.0f, 0.0f};
        mPreviewActive = false;
        if (knownTool)
        {
            // A value that names no tool left a working buffer of an earlier gesture: nothing is written.
            WriteCurve(false);
            // Follows the write because the state is read back from the parameter; a state already
            // recorded meanwhile is dropped as a duplicate.
            PushUndoState();
        }
        mDrawing = false;
        BuildPaths();
        repaint();
    });
}

// The newest state is at the back, the oldest at the front. With a limit of 200, the 201st push
// drops the first state.
void CurveEditor::PushBounded(std::deque<std::vector<float>>& history, std::vector<float> state)
{
    history.push_back(std::move(state));
    while (history.size() > kMaxHistory)
        history.pop_front();
}

// Keeps the rule that the back of mUndo is the current curve. A curve equal to that entry is
// ignored, so repeated view updates add nothing and leave mRedo alone.
void CurveEditor::PushUndoState()
{
    const float* d = CurveFloats();
    if (d == nullptr)
        return;
    std::vector<float> state(d, d + mPointCount);
    if (!mUndo.empty() && mUndo.back() == state)
        return;
    PushBounded(mUndo, state);
    // A new edit ends the old redo branch. mRedo then holds a copy of the new state, so its count
    // after an edit is 1, not 0.
    mRedo.clear();
    PushBounded(mRedo, std::move(state));
}

// Steps back to the entry below the current one, hence the need for two. With A and B in mUndo and
// B in mRedo, the result is A in mUndo, B twice in mRedo, and A in the curve.
void CurveEditor::Undo()
{
    if (mUndo.size() < 2)
        return;
    float* d = CurveData();
    // The copy below writes a whole state into the stored bytes, so a state of another length must
    // be refused.
    if (d == nullptr || mUndo[mUndo.size() - 2].size() != static_cast<std::size_t>(mPointCount))
        return;
    mUndoRedoInProgress = true;
    std::vector<float> state = std::move(mUndo.back());
    mUndo.pop_back();
    std::memcpy(d, mUndo.back().data(), mUndo.back().size() * sizeof(float));
    PushBounded(mRedo, std::move(state));
    // Both histories are settled before the write, so a view update triggered by it finds the
    // current curve on top of mUndo and records no duplicate.
    WriteCurve(true);
    mUndoRedoInProgress = false;
}

void CurveEditor::Redo()
{
    if (mRedo.empty())
        return;
    float* d = CurveData();
    if (d == nullptr || mRedo.back().size() != static_cast<std::size_t>(mPointCount))
        return;
    mUndoRedoInProgress = true;
    std::vector<float> state = std::move(mRedo.back());
    mRedo.pop_back();
    std::memcpy(d, state.data(), state.size() * sizeof(float));
    // The restored curve goes back on top of mUndo, where the next Undo expects the current state.
    PushBounded(mUndo, std::move(state));
    WriteCurve(true);
    mUndoRedoInProgress = false;
}

// Also records curves that changed outside a mouse edit, so they can be undone too. Quantization
// is refreshed first because the paths and trails read their samples through it.
void CurveEditor::UpdateViewFromModel(std::uint32_t /*paramId*/)
{
    UpdateQuantization();
    if (mCurveId != kNoParam)
        BuildPaths();
    UpdateRemanence();
    if (!mDrawing && !mUndoRedoInProgress)
        PushUndoState();
    mUndoRedoInProgress = false;
    repaint();
}

// Builds the curve in three sections: stored samples up to left, working samples up to right,
// stored samples after that. The variable y carries the last height from one section to the next,
// so they join without a step, and the area path runs through all three.
void CurveEditor::BuildPaths()
{
    mCurvePath.clear();
    mPreviewPath.clear();
    mAreaPath.clear();
    if (!IsCurveParamDataValid())
        return;
    const float* d = CurveFloats();
    const int n = mPointCount;
    mWorking.resize(static_cast<std::size_t>(n), 0.0f);
    const float m = static_cast<float>(getWidth()) / static_cast<float>(n);
    const float centre = static_cast<float>(getHeight() / 2);
    const int left = IndexOf(mLeftX);
    const int right = IndexOf(mRightX);
    float y = ValueY(d[0]);
    mCurvePath.startNewSubPath(0.0f, y);
    mAreaPath.startNewSubPath(0.0f, centre);
    for (int j = 0; j <= left && j < n; ++j)
    {
        y = ValueY(d[QuantisedIndex(j)]);
        mCurvePath.lineTo(static_cast<float>(j) * m, y);
        mAreaPath.lineTo(static_cast<float>(j) * m, y);
    }
    mPreviewPath.startNewSubPath(static_cast<float>(left) * m, y);
    if (mPreviewActive || mTool == kCurvature)
        for (int i = left + 1; i <= right && i < n; ++i)
        {
            y = ValueY(mWorking[static_cast<std::size_t>(QuantisedIndex(i))]);
            mPreviewPath.lineTo(static_cast<float>(i) * m, y);
            mAreaPath.lineTo(static_cast<float>(i) * m, y);
        }
    mCurvePath.startNewSubPath(static_cast<float>(right) * m, y);
    for (int j = right + 1; j < n; ++j)
    {
        const float value = ValueY(d[QuantisedIndex(j)]);
        mCurvePath.lineTo(static_cast<float>(j) * m, value);
        mAreaPath.lineTo(static_cast<float>(j) * m, value);
    }
    // Ends on the centre line where the area path began, so the fill lies between the curve and
    // that line.
    mAreaPath.lineTo(static_cast<float>(getWidth()), centre);
}

void CurveEditor::Paint(juce::Graphics& g)
{
    SmartComponent::Paint(g);
    // Strokes and glow grow with the view's height relative to its height at load time; before
    // that height is known the scale is 1.
    const float a = mInitialHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mInitialHeight) : 1.0f;
    if (!isEnabled())
    {
        // The explicit uint8 picks the 0..255 overload of withAlpha over the one taking a float
        // from 0 to 1.
        g.setColour(mMainColour.withAlpha(juce::uint8(12)));
        g.strokePath(mCurvePath, juce::PathStrokeType(6.0f * a));
        g.fillPath(mAreaPath);
        return;
    }
    const float glow = mGlowSize * 50.0f * a;
    DrawGlow(g, *this, mCurvePath, 3.0f * a, glow, mMainColour);
    g.setColour(mMainColour.withAlpha(AlphaOf(mAlphaValue * 0.3f)));
    g.fillPath(mAreaPath);
    DrawGlow(g, *this, mPreviewPath, 3.0f * a, glow, mPreviewColour);
    g.setColour(mLightColour);
    g.fillPath(mDotPath);
    DrawGlow(g, *this, mDotPath, 3.0f * a, glow, mLightColour);
    int alpha = 255;
    for (const juce::Path& trail : mTrailPaths)
    {
        g.setColour(mLightColour.withAlpha(static_cast<juce::uint8>(alpha)));
        g.strokePath(trail, juce::PathStrokeType(6.0f * a, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        alpha = std::min(255, static_cast<int>(std::lround(alpha * 0.8)));
    }
}

void CurveEditor::UpdateAfterChildrenLoading()
{
    CurveSmallView::UpdateAfterChildrenLoading();
    // Set after the base call, which throws when no curve parameter exists and otherwise loads the
    // point count.
    mChildrenLoaded = true;
}

void CurveEditor::resizedChildren()
{
    SmartComponent::resizedChildren();
    // A resize may arrive before the point count and the initial height have been loaded, and the
    // paths depend on both.
    if (!mChildrenLoaded)
        return;
    UpdateQuantization();
    UpdateRemanence();
    BuildPaths();
}

} // namespace Velmora::JuceVelmoraLib
