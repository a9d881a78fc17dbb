#pragma once

// Edits a row of parameters as a row of image sliders: drawing over the row with the mouse sets
// the parameter of the nearest slider to the vertical position. The slider images follow their
// values up and down and shift slightly sideways for a perspective look.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class VellonWaveDrawer : public SmartComponent, public IViewControlled
{
public:
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    VellonWaveDrawer(const std::string& name, const std::string& image, int sliderCount,
                     IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& paramIds);

    void UpdateAfterChildrenLoading() override;
    void resizedChildren() override;
    void UpdateViewFromModel(std::uint32_t paramId) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;

    void PositionSlider(std::uint32_t id);
    // Index of the slider nearest to a point of the component.
    int FindSlider(float x, float y) const;

    bool IsUnbound() const { return mUnbound; }
    SmartComponent* GetSlider(int index) const;
    int GetLockedSlider() const { return mLockedSlider; }

private:
    void Draw(const juce::MouseEvent& event);

    std::vector<std::uint32_t> mSliderIds;
    int mSliderCount = 0;
    bool mBuilt = false;
    bool mUnbound = false;
    int mBuildWidth = 0;
    std::string mImageFolder;
    std::map<std::uint32_t, SmartComponent*> mSliders;
    std::map<std::uint32_t, int> mBaseX;
    int mLockedSlider = -1;
};

} // namespace Velmora::JuceVelmoraLib
