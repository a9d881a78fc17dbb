/*
 * Draws a rotary slider directly with OpenGL from its current parameter value. Create reads the
 * attributes and wires the slider to its parameters, and UpdateViewFromModel asks for a repaint
 * when a value changes. RenderOpenGL then fetches the value, lets ComputeFace turn it into angles,
 * and draws the arcs from back to front. IdentityMatrices guards the matrix stacks around that
 * drawing and is also used by the blurable component.
 */
#include "jucevelmoralib/src/widgets/opengl/openglslider.h"

#include "basictools/expr/arithmeticexpression.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/glroutines.h"
#include "jucevelmoralib/src/dirovirarizov/iparametercontroller.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/widgets/labels/tooltip.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <juce_opengl/juce_opengl.h>

namespace Velmora {

using namespace JuceVelmoraLib;
using namespace JuceVelmoraLib::DirovirarizOV;

namespace {

// Angles are in radians. The value sweeps 300 degrees from 120 to 420, and kMiddle, 270 degrees,
// is the angle of the value 0.5.
constexpr float kRangeSpan = 5.2359877f;  // 5 pi / 3
constexpr float kRangeStart = 2.0943952f; // 2 pi / 3
constexpr float kMiddle = 4.712389f;      // 3 pi / 2
constexpr float kPointerHalfWidth = 0.12566371f;
constexpr float kTwoPi = 6.2831853f;

} // namespace

// Must be a named local, as the matrices come back when it goes out of scope. Blending is switched
// on here and stays on afterwards.
OpenGLSlider::IdentityMatrices::IdentityMatrices()
{
    using namespace juce::gl;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

OpenGLSlider::IdentityMatrices::~IdentityMatrices()
{
    using namespace juce::gl;
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    // Leaves the modelview stack selected, whichever was selected before the constructor ran.
    glMatrixMode(GL_MODELVIEW);
}

OpenGLSlider::Face OpenGLSlider::ComputeFace(float c, bool bipolar)
{
    Face face;
    const float d = c * kRangeSpan + kRangeStart;
    face.valueAngle = d;
    if (!bipolar)
    {
        face.bandStart = kRangeStart;
        face.bandEnd = d;
    }
    else if (c < 0.5f)
    {
        face.bandStart = d;
        face.bandEnd = kMiddle;
    }
    else if (c > 0.5f)
    {
        face.bandStart = kMiddle;
        face.bandEnd = d;
    }
    face.hasBand = face.bandStart < face.bandEnd;
    face.centreDot = bipolar;
    // The pointer is kPointerHalfWidth wide in total and shifts with c to stay inside the sweep:
    // at c = 0 it lies wholly after the value angle, at c = 1 wholly before it.
    face.pointerStart = d - kPointerHalfWidth * c;
    face.pointerEnd = d + kPointerHalfWidth * (1.0f - c);
    return face;
}

OpenGLSlider::OpenGLSlider(const std::string& name, const SliderAttributes& attributes,
                           IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& paramIds,
                           const SOpenGLSliderAttribute& glAttributes)
    : Slider(name, attributes, generator, paramIds)
    , mDiscColour(glAttributes.discColour)
    , mBipolar(glAttributes.bipolar)
{
    SetOpenGLRendered(true);
}

// An attribute found in neither node nor style leaves the struct's default. The bipolar value is
// an arithmetic expression that may use the context's number constants; a nonzero result means
// true.
SOpenGLSliderAttribute OpenGLSlider::GetOpenGLSliderAttribute(const XmlNode* node, const XmlNode* style,
                                                              UIBuilderContext& context)
{
    SOpenGLSliderAttribute attributes;
    if (const XmlAttribute* a = GetNodeAttribute("disc_color", node, style))
        attributes.discColour = AColour::GetColourFromAttribute(a, context);
    if (const XmlAttribute* a = GetNodeAttribute("bipolar", node, style))
        attributes.bipolar =
            ArithmeticExpression::evaluate(std::string(a->value(), a->value_size()), context.mNumberConstants) != 0.0;
    return attributes;
}

std::unique_ptr<SmartComponent> OpenGLSlider::Create(const XmlNode* node, const std::string& name,
                                                     UIBuilderContext& context)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    SliderAttributes attributes;
    GetSliderAttribute(node, style, context, attributes);
    const SOpenGLSliderAttribute glAttributes = GetOpenGLSliderAttribute(node, style, context);
    std::vector<std::uint32_t> ids = parameters.ids;
    // The constructor takes a list, so a lone id is wrapped into one when no list was given.
    if (ids.empty())
        ids.push_back(static_cast<std::uint32_t>(parameters.id));
    auto slider = std::make_unique<OpenGLSlider>(name, attributes, context.mParamControllerGenerator, ids, glAttributes);
    ApplyParametersAttributes(node, name, context, parameters, slider.get(), false);
    slider->InitMidiAssignables(context.mMidiAssignmentManager, slider.get());
    if (context.mParamTooltipManager != nullptr && parameters.paramTooltip)
        context.mParamTooltipManager->RecordComponent(slider.get(), slider.get());
    return slider;
}

void OpenGLSlider::UpdateViewFromModel(std::uint32_t paramId)
{
    Slider::UpdateViewFromModel(paramId);
    repaint();
}

void OpenGLSlider::RenderOpenGL()
{
    if (GetEntries().empty())
        return;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float c = QuantizeValue(GetParamController(kNoParam)->GetValue());
    const Face face = ComputeFace(c, mBipolar);

    GLCalls& gl = GLCalls::Current();
    const IdentityMatrices identity;
    // Coordinates are now component pixels with y pointing up. This has to follow the
    // IdentityMatrices object, which would otherwise reset it.
    gl.Ortho(0.0, w, 0.0, h, -10.0, 10.0);

    juce::Colour a(0xff252525);
    juce::Colour b(0xff373737);
    juce::Colour disc = mDiscColour;
    const ParamEntry& entry = GetEntries().front();
    const juce::Colour overlay = entry.mMidiAssignable.GetOverlayColour();
    // A fully transparent overlay means no tint. Otherwise its alpha is ignored and the colours
    // move halfway to it, before mid is derived so that mid is tinted too.
    if (overlay.getAlpha() != 0)
    {
        const juce::Colour opaque = overlay.withAlpha(static_cast<juce::uint8>(255));
        a = a.interpolatedWith(opaque, 0.5f);
        b = b.interpolatedWith(opaque, 0.5f);
        disc = disc.interpolatedWith(opaque, 0.5f);
    }
    const juce::Colour mid = disc.interpolatedWith(a, 0.7f);
    // The face is laid out in 256 units across the width. Heights use the same scale, so circles
    // stay round: at a width of 128 the centre is (64, 68.5).
    auto u = [w](float units) { return units / 256.0f * w; };
    const GLPoint centre(u(128.0f), u(137.0f));

    DrawGradientArcBand(40, centre, u(50.0f), a, u(94.0f), a, 0.0f, kTwoPi);
    // Covers 60 to 120 degrees, the gap that the value's sweep leaves open.
    DrawGradientArcBand(40, centre, u(50.0f), b, u(94.0f), b, kTwoPi / 6.0f, kTwoPi / 3.0f);
    DrawGradientArcBand(15, {u(63.0f), u(235.0f)}, 0.0f, disc, u(8.0f), disc, 0.0f, kTwoPi);
    DrawGradientArcBand(15, {u(193.0f), u(235.0f)}, 0.0f, disc, u(8.0f), disc, 0.0f, kTwoPi);
    if (face.hasBand)
    {
        // The band has a soft inner edge from 75 to 82 units, fading from the ring colour to mid,
        // and a solid part out to 94.
        DrawGradientArcBand(40, centre, u(75.0f), a, u(82.0f), mid, face.bandStart, face.bandEnd);
        DrawGradientArcBand(40, centre, u(82.0f), disc, u(94.0f), disc, face.bandStart, face.bandEnd);
    }
    if (face.centreDot)
        DrawGradientArcBand(15, {u(128.0f), u(10.0f)}, 0.0f, disc, u(8.0f), disc, 0.0f, kTwoPi);
    // Comes after the bands so that the pointer stays visible on top of them.
    DrawGradientArcBand(2, centre, u(65.0f), disc, u(94.0f), disc, face.pointerStart, face.pointerEnd);

    if (entry.mMidiAssignable.IsAnyModeOn() && IsEnabledWithAncestors())
    {
        using namespace juce::gl;
        glLineWidth(4.0f);
        gl.Colour(0.0f, 0.0f, 0.0f, 1.0f);
        gl.Begin(GL_LINE_LOOP);
        gl.Vertex(0.0f, 0.0f);
        gl.Vertex(0.0f, h);
        gl.Vertex(w, h);
        gl.Vertex(w, 0.0f);
        gl.End();
        // The line width is not part of what IdentityMatrices restores, so it is set back by hand.
        glLineWidth(1.0f);
    }
}

} // namespace Velmora
