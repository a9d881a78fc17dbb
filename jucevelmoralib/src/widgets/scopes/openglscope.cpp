/*
 * Draws the oscilloscope as translucent bands of quads instead of a stroked path. The timer tick
 * lets the base class compute the display points, then copies them with scale and bounds under
 * mPointsMutex. RenderOpenGL takes its own copies under the same lock and works on those, so the
 * OpenGL thread doesn't touch the vector the tick writes. From them it builds an envelope, a glow
 * and an edge around one centre line and passes each half to DrawBand.
 */
#include "jucevelmoralib/src/widgets/scopes/openglscope.h"

#include "jucevelmoralib/src/dirovirarizov/glroutines.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <algorithm>
#include <cmath>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

// The alpha byte is zero here; the opacity comes from SetColour.
constexpr juce::uint32 kBandColour = 0x46ffc6;

void SetColour(GLCalls& gl, juce::uint8 alpha)
{
    // Alpha runs from 0 to 255 and reaches OpenGL as 0 to 1, so 51 becomes 0.2.
    const juce::Colour c = juce::Colour(kBandColour).withAlpha(alpha);
    gl.Colour(c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha());
}

// Quads between two polylines of equal length, line A in one alpha and line B in the other.
void DrawBand(GLCalls& gl, const std::vector<GLPoint>& a, juce::uint8 alphaA, const std::vector<GLPoint>& b,
              juce::uint8 alphaB)
{
    const std::size_t n = std::min(a.size(), b.size());
    if (n < 2)
        return;
    gl.Begin(GLCalls::kQuads);
    for (std::size_t i = 0; i + 1 < n; ++i)
    {
        // The current colour holds for the vertices after it, so it is set once per side. The four
        // corners go round the quad; another order would cross its sides.
        SetColour(gl, alphaA);
        gl.Vertex(a[i + 1].x, a[i + 1].y);
        gl.Vertex(a[i].x, a[i].y);
        SetColour(gl, alphaB);
        gl.Vertex(b[i].x, b[i].y);
        gl.Vertex(b[i + 1].x, b[i + 1].y);
    }
    gl.End();
}

} // namespace

std::unique_ptr<SmartComponent> OpenGLOscilloscope::Create(const XmlNode* node, const std::string& name,
                                                           UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    auto scope = std::make_unique<OpenGLOscilloscope>(name, context.mParamControllerGenerator, parameters.ids);
    scope->SetZoom(ReadZoom(node));
    return scope;
}

OpenGLOscilloscope::OpenGLOscilloscope(const std::string& name, IParameterControllerGenerator* generator,
                                       const std::vector<std::uint32_t>& ids)
    : Oscilloscope(name, generator, ids)
{
    SetOpenGLRendered(true);
}

void OpenGLOscilloscope::Paint(juce::Graphics& g)
{
    // Calls past Oscilloscope::Paint on purpose: that would add the texts and the stroked trace to
    // the one drawn in RenderOpenGL.
    SmartComponent::Paint(g);
}

void OpenGLOscilloscope::timerCallback()
{
    // The base tick comes first, so the copy holds this tick's points, and it runs outside the
    // lock, so the OpenGL thread doesn't wait for the resampling.
    Oscilloscope::timerCallback();
    const std::lock_guard<std::mutex> lock(mPointsMutex);
    mRenderPoints = mDisplayPoints;
    mRenderScale = GetScale();
    mRenderSize = getLocalBounds();
}

std::vector<float> OpenGLOscilloscope::GetRenderedPoints()
{
    const std::lock_guard<std::mutex> lock(mPointsMutex);
    return mRenderPoints;
}

void OpenGLOscilloscope::RenderOpenGL()
{
    std::vector<float> points;
    float scale = 1.0f;
    juce::Rectangle<int> size;
    {
        const std::lock_guard<std::mutex> lock(mPointsMutex);
        points = mRenderPoints;
        scale = mRenderScale;
        size = mRenderSize;
    }
    // Bounded by the points as well as the size, since the loop below reads up to index width - 1.
    const int width = std::min(size.getWidth(), static_cast<int>(points.size()));
    const int height = size.getHeight();
    if (width < 3 || height < 1)
        return;
    GLCalls& gl = GLCalls::Current();
    gl.PushIdentityMatrices();
    // y grows upwards in this projection, unlike in Paint, so level adds the sample to the middle
    // line.
    gl.Ortho(0.0, static_cast<double>(size.getWidth()), 0.0, static_cast<double>(height), -10.0, 10.0);
    const float m = static_cast<float>(height / 2);
    const float o = 0.3f * m;
    const float v = 0.1f * m;
    const float c = std::max(3.4f * scale, 1.5f);
    const int segment = width / 15; // 0 under 15 pixels: the envelope has only its two ends
    const float zoom = mZoom;
    auto level = [&](int x) {
        const float value = points[static_cast<std::size_t>(x)] * zoom;
        // A value that isn't finite falls on the middle line, and the clamp keeps vertices within
        // a bounded range.
        return m + m * (std::isfinite(value) ? std::clamp(value, -1.0e4f, 1.0e4f) : 0.0f);
    };

    std::vector<GLPoint> envelopeTop{{0.0f, m + o}}, envelopeBottom{{0.0f, m - o}}, envelopeMiddle{{0.0f, m}};
    std::vector<GLPoint> edgeTop{{0.0f, m + c}}, edgeBottom{{0.0f, m - c}};
    std::vector<GLPoint> glowTop{{0.0f, m + v}}, glowBottom{{0.0f, m - v}}, centre{{0.0f, m}};
    float highest = m;
    float lowest = m;
    for (int x = 1; x <= width - 2; ++x)
    {
        const float y = level(x);
        const float d = m * zoom * (points[static_cast<std::size_t>(x + 1)] - points[static_cast<std::size_t>(x)]);
        // (-dk, k) is the unit normal of the step (1, d), which keeps the edge equally thick on
        // steep parts. A flat step gives (0, 1); d = 3 gives about (-0.95, 0.32).
        const float k = std::isfinite(d) ? 1.0f / std::sqrt(d * d + 1.0f) : 0.0f;
        const float dk = std::isfinite(d) ? k * d : 0.0f;
        const auto fx = static_cast<float>(x);
        glowTop.push_back({fx, y + v});
        glowBottom.push_back({fx, y - v});
        centre.push_back({fx, y});
        edgeTop.push_back({fx - dk * c, y + k * c});
        edgeBottom.push_back({fx + dk * c, y - k * c});
        highest = std::max(highest, y);
        lowest = std::min(lowest, y);
        // Closes an envelope segment: at width 300 a segment is 20 columns, so x = 19 places a
        // point at column 9.
        if (segment > 0 && x % segment == segment - 1)
        {
            const int middle = std::clamp(x - segment / 2, 0, width - 1);
            envelopeTop.push_back({static_cast<float>(middle), highest + o});
            envelopeBottom.push_back({static_cast<float>(middle), lowest - o});
            envelopeMiddle.push_back({static_cast<float>(middle), level(middle)});
            // The next segment starts from this sample, so neighbouring extremes join.
            highest = lowest = y;
        }
    }
    const auto end = static_cast<float>(width - 1);
    // The samples since the last closed segment set the right end.
    envelopeTop.push_back({end, highest + o});
    envelopeBottom.push_back({end, lowest - o});
    envelopeMiddle.push_back({end, (highest + lowest) / 2.0f});

    // Widest and faintest first, so the sharp edge ends up on top. An outer alpha of 0 lets a band
    // fade out.
    DrawBand(gl, envelopeTop, 0, envelopeMiddle, 20);
    DrawBand(gl, envelopeBottom, 0, envelopeMiddle, 20);
    DrawBand(gl, glowTop, 0, centre, 51);
    DrawBand(gl, glowBottom, 0, centre, 51);
    DrawBand(gl, edgeTop, 12, centre, 255);
    DrawBand(gl, edgeBottom, 12, centre, 255);
    gl.PopMatrices();
}

} // namespace Velmora::JuceVelmoraLib
