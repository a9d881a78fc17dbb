/*
 * Draws an LFO curve that morphs between a list of shapes, with a skew and a unipolar or bipolar
 * baseline. Parameter changes and resizes go through SetState, which edits mState under mMutex,
 * marks it dirty and asks for a repaint. The OpenGL path takes a copy in PrepareFrame and rebuilds
 * mGeometry only when the state was dirty; the software path builds its own geometry on every
 * paint. Both use BuildGeometry, whose y values count upwards from the bottom edge.
 */
#include "jucevelmoralib/src/widgets/lfo/lfoshapescreen.h"

#include "basictools/cexception.h"
#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/glclipstack.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <juce_opengl/juce_opengl.h>

#include <cmath>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kLocation = "Velmora::JuceVelmoraLib::LfoShapeScreen::Create";
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
// ParseShapes uses the position of a name as its shape code, so the order must match the codes
// that ShapeValue switches on.
constexpr const char* kShapeNames[] = {"sine", "square", "triangle", "sawup", "sawdown", "snh"};

// Takes x, y pairs, and draws nothing for fewer than two points. OpenGL reads the vector directly
// during glDrawArrays, so a temporary such as the one in FillRect lives long enough. No array
// buffer may be bound, or the pointer would be taken as an offset into it.
void DrawArray(unsigned mode, const std::vector<float>& vertices)
{
    using namespace juce::gl;
    if (vertices.size() < 4)
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices.data());
    glDrawArrays(mode, 0, static_cast<GLsizei>(vertices.size() / 2));
    glDisableClientState(GL_VERTEX_ARRAY);
}

void FillRect(float x0, float y0, float x1, float y1)
{
    DrawArray(juce::gl::GL_TRIANGLE_FAN, {x0, y0, x1, y0, x1, y1, x0, y1});
}

} // namespace

LfoShapeScreen::LfoShapeScreen(const std::string& name, IParameterControllerGenerator* generator,
                               const std::vector<std::uint32_t>& paramIds, std::vector<int> shapes)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , mParamIds(paramIds)
{
    mState.mShapes = std::move(shapes);
    SetOpenGLRendered(true);
}

// Turns "sine,snh" into {0, 5}. Blanks are not trimmed, so "sine, snh" throws, as does an empty
// piece between two commas, while a single trailing comma is accepted. Repeated shapes are
// allowed; fewer than two shapes, including empty text, throw.
std::vector<int> LfoShapeScreen::ParseShapes(const std::string& text)
{
    std::vector<int> shapes;
    std::size_t start = 0;
    while (start < text.size())
    {
        const std::size_t comma = text.find(',', start);
        const std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int code = -1;
        for (int i = 0; i <= kSampleAndHold; ++i)
            if (piece == kShapeNames[i])
                code = i;
        if (code < 0)
            throw CException("[LfoShapeScreen] Invalid shape " + piece, kLocation, __LINE__);
        shapes.push_back(code);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (shapes.size() < 2)
        throw CException("[LfoShapeScreen] Needs at least 2 shapes.", kLocation, __LINE__);
    return shapes;
}

std::unique_ptr<SmartComponent> LfoShapeScreen::Create(const XmlNode* node, const std::string& name,
                                                       UIBuilderContext& context)
{
    const std::string nodeName(node->name(), node->name_size());
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    std::vector<std::uint32_t> ids = parameters.ids;
    // A single parameter is used only when no list is given, and a negative id means there is
    // none.
    if (ids.empty() && parameters.id >= 0)
        ids.push_back(static_cast<std::uint32_t>(parameters.id));
    if (ids.size() > kMaxParams)
        throw CException("[LfoShapeScreen] Too many parameters.", kLocation, __LINE__);
    std::vector<int> shapes =
        ParseShapes(GetRequiredAttributeString("shapes", node, style, context.mStringConstants, ""));
    auto screen =
        std::make_unique<LfoShapeScreen>(name, context.mParamControllerGenerator, ids, std::move(shapes));
    ApplyParametersAttributes(node, name, context, parameters, screen.get(), false);
    // An absent attribute leaves the default in place. The "unipolar" setting is a starting value:
    // a third parameter overrides it in UpdateViewFromModel.
    auto flag = [&](const char* attribute, bool& target) {
        if (const XmlAttribute* a = GetNodeAttribute(attribute, node, style))
            target = XmlTools::ReadBoolAttributeWithConstants(a, nodeName, context.mNumberConstants);
    };
    flag("unipolar", screen->mState.mUnipolar);
    flag("draw-alpha", screen->mState.mFill);
    flag("draw-glow", screen->mGlow);
    return screen;
}

// Returns a height from 0 to 1 at phase t. For sine and triangle, p is the position of the peak;
// for square and snh it is the share of the cycle spent high; the saws ignore it.
float LfoShapeScreen::ShapeValue(int shape, float t, float p)
{
    switch (shape)
    {
    case kSine:
    {
        float a = 0.0f;
        // The rise before p maps to angles from -pi/2 to pi/2 and the fall after it to pi/2 up to
        // 3pi/2. With p = 0.25, t = 0.125 gives angle 0 and height 0.5, and t = 0.25 gives the
        // peak of 1. The ends are handled apart because p = 1 would make the divisor 1 - p zero.
        if (p == 1.0f)
            a = t * kPi - kHalfPi;
        else if (p == 0.0f)
            a = t * kPi + kHalfPi;
        else if (t < p)
            a = (t / p) * kPi - kHalfPi;
        else
            a = ((t - p) / (1.0f - p)) * kPi + kHalfPi;
        return (std::sin(a) + 1.0f) / 2.0f;
    }
    case kSquare:
    case kSampleAndHold: return t < p ? 1.0f : 0.0f;
    case kTriangle:
        if (p == 1.0f)
            return t;
        if (p == 0.0f)
            return 1.0f - t;
        // With p = 0.25, t = 0.625 gives -0.375 / -0.75 = 0.5, halfway down the falling side.
        return t < p ? t / p : (t - 1.0f) / (p - 1.0f);
    case kSawUp: return t;
    case kSawDown: return 1.0f - t;
    default: return 0.0f;
    }
}

// Adds to the y already there, so calls for two shapes blend them by weight, while x is simply set
// to the index. The phase advances by 1 / size and stops one step short of 1: with 101 points the
// last is about 0.99.
void LfoShapeScreen::AddShape(int shape, std::vector<GLPoint>& points, float weight, float height, float skew)
{
    if (weight == 0.0f || shape < 0 || shape > kSampleAndHold || points.empty())
        return;
    const float step = 1.0f / static_cast<float>(points.size());
    float t = 0.0f;
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        points[i] = {static_cast<float>(i), points[i].y + ShapeValue(shape, t, skew) * weight * height};
        t += step;
    }
}

LfoShapeScreen::Geometry LfoShapeScreen::BuildGeometry(const State& state)
{
    Geometry g;
    const int w = std::max(state.mWidth, 0);
    const float h = static_cast<float>(std::max(state.mHeight, 0));
    // One point more than the width, so that x runs from 0 to w inclusive.
    g.mPoints.assign(static_cast<std::size_t>(w) + 1, GLPoint{0.0f, 0.0f});
    const std::size_t count = state.mShapes.size();
    if (count == 0)
        return g;
    const float morph = std::clamp(state.mMorph, 0.0f, static_cast<float>(count - 1));
    // The whole part of morph picks a shape and the fraction blends in the next. With three
    // shapes, 1.25 gives 0.75 of the second and 0.25 of the third; at 2 the fraction is 0 and only
    // the third is drawn.
    const std::size_t k = std::min(static_cast<std::size_t>(std::floor(morph)), count - 1);
    const float f = morph - static_cast<float>(k);
    const float skew = std::clamp(state.mSkew, 0.0f, 1.0f);
    auto add = [&](int shape, float weight) { AddShape(shape, g.mPoints, weight, h, skew); };
    add(state.mShapes[k], 1.0f - f);
    // The sample-and-hold steps grow with that shape's weight: a quarter of the way into it at
    // height 80 gives an amplitude of 20.
    g.mStepAmplitude = state.mShapes[k] == kSampleAndHold ? (1.0f - f) * h : 0.0f;
    if (f != 0.0f && k + 1 < count)
    {
        add(state.mShapes[k + 1], f);
        if (state.mShapes[k + 1] == kSampleAndHold)
            g.mStepAmplitude = f * h;
    }
    const float thickness = 4.0f * state.mScale;
    BuildOffsetPolyline(g.mPoints, g.mCurveStrip, thickness);
    const float baseline = state.mUnipolar ? 0.0f : h / 2.0f;
    if (state.mFill)
    {
        g.mFill.reserve(g.mPoints.size() * 2 + 8);
        for (const GLPoint& p : g.mPoints)
        {
            g.mFill.push_back(p.x);
            g.mFill.push_back(p.y);
        }
        // Closes the outline along the baseline and back to the first curve point. These four
        // points are the 8 extra floats reserved above.
        const float first = g.mPoints.front().y;
        for (float v : {static_cast<float>(w), baseline, 0.0f, baseline, 0.0f, baseline, 0.0f, first})
            g.mFill.push_back(v);
    }
    if (g.mStepAmplitude > 0.0f)
    {
        std::vector<GLPoint> steps = g.mPoints;
        const std::size_t n = steps.size();
        // Points up to this index lie below the baseline and the rest above. With 101 points and
        // skew 0.5, indices 0 to 50 are low; at height 80, a bipolar baseline of 40 and amplitude
        // 20, the levels are 20 and 60.
        const std::size_t last = static_cast<std::size_t>(std::floor(static_cast<float>(n) * skew));
        for (std::size_t i = 0; i < n; ++i)
            steps[i].y = i <= last ? baseline - g.mStepAmplitude : baseline + g.mStepAmplitude;
        BuildOffsetPolyline(steps, g.mStepStrip, thickness);
    }
    return g;
}

// The callback returns whether it changed anything. It runs with mMutex held, so it must not call
// GetState, IsDirty or SetState, which would lock the same mutex again.
void LfoShapeScreen::SetState(const std::function<bool(State&)>& change)
{
    bool dirty = false;
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        if (change(mState))
            mDirty = true;
        // Refreshed on every call without marking the state dirty, since the colour does not
        // affect the geometry and PrepareFrame copies it either way.
        mState.mColour = GetForegroundColour().getARGB();
        dirty = mDirty;
    }
    if (dirty)
        repaint();
}

void LfoShapeScreen::UpdateViewFromModel(std::uint32_t paramId)
{
    // The position in the parameter list decides the role: 0 is morph, 1 skew and 2 unipolar.
    // Other positions are ignored.
    const int index = GetParamIdxFromId(paramId);
    if (index < 0 || index > 2)
        return;
    const float v = GetParamController(paramId)->GetValue();
    SetState([&](State& state) {
        switch (index)
        {
        case 0:
        {
            // Spreads the value over the gaps between shapes: with four shapes, 0.5 becomes 1.5,
            // midway between the second and third.
            const float morph = static_cast<float>(state.mShapes.size() - 1) * v;
            const bool changed = morph != state.mMorph;
            state.mMorph = morph;
            return changed;
        }
        case 1:
        {
            const bool changed = v != state.mSkew;
            state.mSkew = v;
            return changed;
        }
        default:
        {
            const bool unipolar = v > 0.0f;
            const bool changed = unipolar != state.mUnipolar;
            state.mUnipolar = unipolar;
            return changed;
        }
        }
    });
}

void LfoShapeScreen::InitAfterAllGUILoaded(SmartComponent* root)
{
    SmartComponent::InitAfterAllGUILoaded(root);
    // Reads the present parameter values once, so the screen does not wait for a change before it
    // shows them.
    for (const std::uint32_t id : mParamIds)
        UpdateViewFromModel(id);
}

void LfoShapeScreen::Paint(juce::Graphics& graphics)
{
    // With the root view's OpenGL context the render hook draws it, and a software layer would
    // cover that frame.
    if (const GLClipStack* root = GetRootView(); root != nullptr && root->mHasContext)
        return;
    PaintWithoutOpenGL(graphics);
}

// Works on a snapshot and leaves mGeometry and mDirty alone, as those serve the OpenGL path.
void LfoShapeScreen::PaintWithoutOpenGL(juce::Graphics& graphics) const
{
    const State state = GetState();
    const float w = static_cast<float>(state.mWidth);
    const float h = static_cast<float>(state.mHeight);
    if (w <= 0.0f || h <= 0.0f)
        return;
    const Geometry g = BuildGeometry(state);
    if (g.mPoints.empty())
        return;
    // The same geometry, y measured from the bottom edge.
    const auto at = [h](float x, float y) { return juce::Point<float>(x, h - y); };
    const juce::Colour fg = GetForegroundColour();
    const float baseline = state.mUnipolar ? 0.0f : h / 2.0f;
    const float thickness = 4.0f * state.mScale;
    if (!state.mUnipolar)
    {
        graphics.setColour(fg);
        graphics.fillRect(juce::Rectangle<float>(0.0f, std::round(h / 2.0f - 0.5f), w, 1.0f));
    }
    juce::Path curve;
    curve.startNewSubPath(at(g.mPoints.front().x, g.mPoints.front().y));
    for (std::size_t i = 1; i < g.mPoints.size(); ++i)
        curve.lineTo(at(g.mPoints[i].x, g.mPoints[i].y));
    if (state.mFill)
    {
        juce::Path fill(curve);
        fill.lineTo(at(w, baseline));
        fill.lineTo(at(0.0f, baseline));
        fill.closeSubPath();
        // Even-odd filling gives the same result as the stencil inversion in RenderOpenGL, and
        // alpha 25 of 255 equals the 0.098 used there.
        fill.setUsingNonZeroWinding(false);
        graphics.setColour(fg.withAlpha(static_cast<juce::uint8>(25)));
        graphics.fillPath(fill);
    }
    graphics.setColour(fg);
    graphics.strokePath(curve, juce::PathStrokeType(thickness));
    if (g.mStepAmplitude > 0.0f)
    {
        const std::size_t n = g.mPoints.size();
        const float last = std::floor(static_cast<float>(n) * std::clamp(state.mSkew, 0.0f, 1.0f));
        // At skew 1 the index equals the point count, one past the right edge: with width 100 it
        // is 101 and is cut back to 100.
        const float edge = std::min(last, w);
        juce::Path step;
        step.startNewSubPath(at(0.0f, baseline - g.mStepAmplitude));
        step.lineTo(at(edge, baseline - g.mStepAmplitude));
        step.lineTo(at(edge, baseline + g.mStepAmplitude));
        step.lineTo(at(w, baseline + g.mStepAmplitude));
        graphics.setColour(juce::Colours::white);
        graphics.strokePath(step, juce::PathStrokeType(thickness));
    }
}

void LfoShapeScreen::resizedChildren()
{
    SmartComponent::resizedChildren();
    const int w = getWidth();
    const int h = getHeight();
    const float scale = GetScale();
    // Always reports a change, so every resize leads to new geometry. PrepareFrame clears the flag
    // even for an empty screen, which makes this the call that gets the first real size drawn.
    SetState([&](State& state) {
        state.mWidth = w;
        state.mHeight = h;
        state.mScale = scale;
        return true;
    });
}

LfoShapeScreen::State LfoShapeScreen::GetState() const
{
    const std::lock_guard<std::mutex> lock(mMutex);
    return mState;
}

bool LfoShapeScreen::IsDirty() const
{
    const std::lock_guard<std::mutex> lock(mMutex);
    return mDirty;
}

// Copies the state and clears the flag under one lock, so a change that arrives later sets the
// flag again for the next frame. The geometry is built after unlocking, so SetState need not wait
// for it. mGeometry itself has no lock, so only the rendering thread may call this.
LfoShapeScreen::State LfoShapeScreen::PrepareFrame()
{
    State state;
    bool rebuild = false;
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        rebuild = mDirty;
        mDirty = false;
        if (rebuild)
            state = mState;
        else
        {
            // Without a rebuild only the fields that RenderOpenGL reads are filled in, which
            // spares copying the shape list; the others keep their defaults.
            state.mWidth = mState.mWidth;
            state.mHeight = mState.mHeight;
            state.mUnipolar = mState.mUnipolar;
            state.mFill = mState.mFill;
            state.mColour = mState.mColour;
        }
    }
    if (rebuild)
        mGeometry = BuildGeometry(state);
    return state;
}

void LfoShapeScreen::RenderOpenGL()
{
    using namespace juce::gl;
    const State state = PrepareFrame();
    const float w = static_cast<float>(state.mWidth);
    const float h = static_cast<float>(state.mHeight);
    if (w <= 0.0f || h <= 0.0f)
        return;
    const juce::Colour fg(state.mColour);
    const float r = fg.getFloatRed(), gr = fg.getFloatGreen(), b = fg.getFloatBlue(), a = fg.getFloatAlpha();
    // Fixed-function drawing: no program and no texture from an earlier pass.
    if (juce::OpenGLContext::getCurrentContext() != nullptr)
        glUseProgram(0);
    glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel with y pointing up, as in the geometry. This holds when the viewport
    // already covers just this component.
    glOrtho(0.0, w, 0.0, h, -10.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (!state.mUnipolar)
    {
        glColor4f(r, gr, b, a);
        FillRect(0.0f, h / 2.0f + 0.5f, w, h / 2.0f - 0.5f);
    }
    GLint stencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    // Without a stencil buffer the concave fill cannot be masked: it is left out.
    if (state.mFill && stencilBits > 0 && !mGeometry.mFill.empty())
    {
        glEnable(GL_STENCIL_TEST);
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        // The fan of a concave outline overlaps itself. GL_NEVER makes every fragment fail, and
        // each failure inverts the stencil value, so pixels covered an odd number of times end
        // with the low bit set: one triangle gives 1, two give 0 again. Colour writes are off
        // meanwhile.
        glStencilFunc(GL_NEVER, 0, 1);
        glStencilOp(GL_INVERT, GL_INVERT, GL_INVERT);
        DrawArray(GL_TRIANGLE_FAN, mGeometry.mFill);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // One rectangle now colours just the marked pixels, each of them once, so overlapping
        // triangles do not add up to a darker fill.
        glStencilFunc(GL_EQUAL, 1, 1);
        glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
        glColor4f(r, gr, b, 0.09803922f);
        FillRect(0.0f, 0.0f, w, h);
        glDisable(GL_STENCIL_TEST);
        // Leaves the stencil at zero for whatever is drawn next.
        glClear(GL_STENCIL_BUFFER_BIT);
        ++mFilledFrames;
    }
    // Drawn after the translucent fill so that the curve lies on top of it, with the white steps
    // above both.
    glColor4f(r, gr, b, a);
    DrawArray(GL_TRIANGLE_STRIP, mGeometry.mCurveStrip);
    if (mGeometry.mStepAmplitude > 0.0f)
    {
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        DrawArray(GL_TRIANGLE_STRIP, mGeometry.mStepStrip);
    }
}

} // namespace Velmora::JuceVelmoraLib
