#pragma once

// A two-parameter X/Y pad drawn from a square grid of pre-rendered frames: the pair of values
// picks a frame, and a drag anywhere moves both values from where the press found them (Ctrl
// or the right button for fine steps). "rotate" works in a diamond turned by 45 degrees.

#include "basictools/math/mapping/mappingtools.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

struct JoystickAttributes
{
    std::string image;
    int frameCount = 0;
    MappingTools::Mapping mapping;
    int mappingPrecision = -1;
    bool customMapping = false;
    bool rotate = false;
};

class Joystick : public SmartComponent, public IViewControlled
{
public:
    static constexpr float kCoarsePixels = 250.0f;
    static constexpr float kFinePixels = 4000.0f;

    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);
    static JoystickAttributes GetJoystickAttribute(const XmlNode* node, const std::string& name,
                                                   DirovirarizOV::UIBuilderContext& context);

    // ids: X then Y.
    Joystick(const std::string& name, const JoystickAttributes& attributes, IParameterControllerGenerator* generator,
             const std::vector<std::uint32_t>& ids);
    ~Joystick() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void Paint(juce::Graphics& g) override;
    void SetSizeFromImage(const std::string& imageName) override;
    // The pixel displacement of a drag as value steps: screen up raises Y; in the diamond the
    // displacement is turned about the origin.
    virtual juce::Point<float> TransformDelta(juce::Point<float> delta) const;

    void UpdateViewFromModel(std::uint32_t paramId) override;
    std::string GetValueAsText(std::uint32_t index) override;

    // The 1-based frame of the grid that the values show.
    int ComputeFrameIndex(float x, float y);
    int GetCurrentFrame() const { return mCurrentFrame; }
    int GetFrameCount() const { return mFrameCount; }

private:
    IParameterController* Axis(int index);
    bool IsLearning();

    int mFrameCount = 0;
    float mOldX = 0.5f;
    float mOldY = 0.5f;
    int mCurrentFrame = 1;
    std::vector<std::uint32_t> mIds;
    MappingTools::Mapping mMappingX;
    MappingTools::Mapping mMappingY;
    bool mRotate = false;
};

} // namespace Velmora::JuceVelmoraLib
