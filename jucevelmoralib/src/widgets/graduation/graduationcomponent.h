#pragma once

// A ruler beside a knob, fader or display: tick marks with value labels spaced by a value step
// through a value mapping (a parameter's or one given in the description), thinned out so that
// labels never crowd. No parameter binding and no mouse handling.

#include "basictools/math/mapping/mappingtools.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

// The default curve name of the value mappings read from the description.
const std::string& GetLinearStyleName();

class GraduationComponent : public SmartComponent
{
public:
    enum Style
    {
        kBottomToTop = 0,
        kTopToBottom,
        kLeftToRight,
        kRightToLeft
    };
    struct GraduationMark
    {
        int position = 0; // pixels along the axis
        float value = 0.0f; // label value, factor applied
    };
    struct Settings
    {
        int padding = 0;
        MappingTools::Mapping mapping;
        float step = 0.1f;
        int style = kBottomToTop;
        float factor = 1.0f;
        int minDistance = 15;
    };
    // Marks beyond this many are not computed (a step tiny against the range).
    static constexpr int kMaxMarks = 10000;

    // Throws CException for a mapping given twice, an unknown style or a step that is zero or
    // not finite.
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    GraduationComponent(const std::string& name, const Settings& settings);
    ~GraduationComponent() override;

    void UpdateAfterChildrenLoading() override;
    void Paint(juce::Graphics& g) override;
    void resizedChildren() override;

    void ComputeMarks();
    const std::vector<GraduationMark>& GetMarks() const { return mMarks; }
    const MappingTools::Mapping& GetMapping() const { return mSettings.mapping; }

private:
    bool IsVertical() const { return mSettings.style == kBottomToTop || mSettings.style == kTopToBottom; }

    Settings mSettings;
    int mReferenceHeight = 0;
    int mReferenceWidth = 0;
    std::vector<GraduationMark> mMarks;
};

} // namespace Velmora::JuceVelmoraLib
