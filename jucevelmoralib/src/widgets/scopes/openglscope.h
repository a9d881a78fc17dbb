#pragma once

// The oscilloscope drawn with OpenGL: the same window and trigger as Oscilloscope, painted as
// glowing bands (an envelope around the trace, a soft glow and a sharp edge) in the root view's
// OpenGL pass.

#include "jucevelmoralib/src/widgets/scopes/oscilloscope.h"

namespace Velmora::JuceVelmoraLib {

class OpenGLOscilloscope : public Oscilloscope
{
public:
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    OpenGLOscilloscope(const std::string& name, IParameterControllerGenerator* generator,
                       const std::vector<std::uint32_t>& ids);

    void Paint(juce::Graphics& g) override;
    // OpenGL thread: draws the display points of the last tick.
    void RenderOpenGL() override;
    void timerCallback() override;

    // The display points the OpenGL thread draws (a copy taken on the message thread).
    std::vector<float> GetRenderedPoints();

private:
    std::mutex mPointsMutex;
    std::vector<float> mRenderPoints;
    float mRenderScale = 1.0f;
    juce::Rectangle<int> mRenderSize;
};

} // namespace Velmora::JuceVelmoraLib
