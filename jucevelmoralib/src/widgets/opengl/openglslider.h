#pragma once

// The "opengl_knob" element: a rotary knob whose face (two grey rings, end dots, value band,
// pointer and, when bipolar, a centre dot) is drawn with OpenGL in the root view's pass. All
// slider behaviour is the Slider's.

#include "jucevelmoralib/src/widgets/sliders/slider.h"

#include <memory>

namespace Velmora {

struct SOpenGLSliderAttribute
{
    juce::Colour discColour{0x00000000u};
    bool bipolar = false;
};

class OpenGLSlider : public JuceVelmoraLib::Slider
{
public:
    // The angles of the face for a quantised value c (radians from +x towards +y, y upwards).
    struct Face
    {
        float valueAngle = 0.0f;
        bool hasBand = false;
        float bandStart = 0.0f;
        float bandEnd = 0.0f;
        float pointerStart = 0.0f;
        float pointerEnd = 0.0f;
        bool centreDot = false;
    };
    static Face ComputeFace(float c, bool bipolar);

    OpenGLSlider(const std::string& name, const JuceVelmoraLib::SliderAttributes& attributes,
                 JuceVelmoraLib::IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& paramIds,
                 const SOpenGLSliderAttribute& glAttributes);

    // Factory of "opengl_knob".
    static std::unique_ptr<JuceVelmoraLib::SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                                  JuceVelmoraLib::DirovirarizOV::UIBuilderContext& context);
    static SOpenGLSliderAttribute GetOpenGLSliderAttribute(const XmlNode* node, const XmlNode* style,
                                                           JuceVelmoraLib::DirovirarizOV::UIBuilderContext& context);

    void UpdateViewFromModel(std::uint32_t paramId) override;
    void RenderOpenGL() override;

    juce::Colour GetDiscColour() const { return mDiscColour; }
    bool IsBipolar() const { return mBipolar; }

    // Identity projection and model-view matrices and alpha blending for one drawing; the
    // previous matrices come back at the end of the scope. Needs a current context.
    struct IdentityMatrices
    {
        IdentityMatrices();
        ~IdentityMatrices();
        IdentityMatrices(const IdentityMatrices&) = delete;
        IdentityMatrices& operator=(const IdentityMatrices&) = delete;
    };

private:
    juce::Colour mDiscColour;
    bool mBipolar = false;
};

} // namespace Velmora
