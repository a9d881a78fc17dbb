#pragma once

// The frame around a row of step sliders: the user draws over the row (draw, line and reset
// tools); the frame colours the play step and accented steps, widens linked steps to reach the
// next one (all by the same width), dims the steps past the sequence length and trails a
// gradient behind the play step.

#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/parameteredit.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

namespace DirovirarizOV {
struct UIBuilderContext;
}

struct StepSequencerAttributes
{
    int steps = 16;    // "max-step"
    int minSteps = 1;  // "min-step"
    juce::Colour accent{0x00000000u};
    juce::Colour current{0x00000000u};
    juce::Colour axis{0x00000000u};
    bool link = true;
    bool accents = true;
    bool glowOnAxis = false;
    bool drawGradient = true;
    float gradientAlpha = 0.3f;
};

class StepSequencer : public SmartComponent, public IViewControlled, public DirovirarizOV::ISmartComponentListener
{
public:
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);
    static StepSequencerAttributes ReadAttributes(const XmlNode* node, DirovirarizOV::UIBuilderContext& context);

    // ids: length, play step, then S link and S accent parameters as the attributes ask.
    // Throws CException for fewer than 2 steps, a minimum length outside 1..S or too few ids.
    StepSequencer(const std::string& name, const StepSequencerAttributes& attributes,
                  IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& ids);
    ~StepSequencer() override;

    void UpdateAfterChildrenLoading() override;
    void resizedChildren() override;
    void Paint(juce::Graphics& graphics) override;
    void PaintOverChildren(juce::Graphics& graphics) override;
    void UpdateViewFromModel(std::uint32_t paramId) override;

    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentMouseDown(SmartComponent* step, const juce::MouseEvent& event) override;
    void onSmartComponentMouseUp(SmartComponent* step, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(SmartComponent* step, const juce::MouseEvent& event) override;
    void enablementChanged() override;

    void SelectTool(int tool);
    void EraseAll();
    void Randomize();

    int GetLength() const { return mLength; }
    int GetPlayStep() const { return mPlayStep; }
    int GetTool() const { return mTool; }
    // The step under x in the sequencer's coordinates.
    int StepAtX(int x) const;

private:
    SmartComponent* Step(int i) const;
    void UpdateFromParams();
    void LayoutSteps();
    void ApplyTool(int x, int y);
    void SetStepValue(int i, float value);
    // The write of a slot: one edit gesture on the step slider's parameter.
    void SetStepValueInEdit(int i, float value);
    float ParamValue(std::size_t index);

    StepSequencerAttributes mAttributes;
    std::vector<float> mLinks;
    std::vector<int> mWidths;
    std::vector<float> mAccents;
    int mTool = 0;
    int mSavedTool = 0;
    int mPressStep = 0;
    float mPressValue = 0.0f;
    int mCurrentStep = 0;
    float mCurrentValue = 0.0f;
    int mPlayStep = 0;
    int mLength = 0;
    juce::Colour mGroupColour, mStepColour, mInactiveColour;
    std::size_t mFirstLink = 2;
    std::size_t mFirstAccent = 2;
    SmartComponent* mPressed = nullptr;
    GestureEdits mEdits; // of the steps other than the pressed one that a drag writes
};

} // namespace Velmora::JuceVelmoraLib
