#pragma once

// A slider that shows its value as text ("textslider"), dragged like any slider; a click arms it
// for typing, a digit opens the in-place editor and Return sets the typed number (a value name
// by its number for a discrete parameter with numeric names).

#include "jucevelmoralib/src/widgets/sliders/islider.h"

#include <map>
#include <memory>

namespace Velmora::JuceVelmoraLib {

class TextSlider : public ISlider, public juce::TextEditor::Listener
{
public:
    enum ValueNamesOrder : std::int32_t
    {
        kValueNamesUnordered = 0,
        kValueNamesIncreasing = 1,
        kValueNamesDecreasing = 2,
    };

    TextSlider(const std::string& name, const ISliderAttribute& attributes, IParameterControllerGenerator* generator,
               const std::vector<std::uint32_t>& paramIds)
        : ISlider(name, attributes, generator, paramIds)
    {
    }
    ~TextSlider() override;

    bool keyPressed(const juce::KeyPress& key) override;
    void inputAttemptWhenModal() override;
    void UpdateAfterChildrenLoading() override;
    void Paint(juce::Graphics& graphics) override;
    void SetParamIdxToPaint(unsigned index) override;
    void DrawRange(juce::Graphics& graphics, float start, float length, juce::Colour colour, juce::Colour overlay) override;
    void ReadViewAttributes(const XmlNode* node, UIBuilderContext& context) override;
    bool InterceptMouseEvent(std::int32_t kind, const juce::MouseEvent& event, std::uint32_t& paramId) override;
    void UpdateViewFromModel(std::uint32_t paramId) override;

    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

    // Whether the painted parameter's value names are all numbers, and their order.
    void AnalyseValueNames();
    void ShowEditor(bool on);
    // The text shown for the painted value.
    std::string ValueText();
    juce::TextEditor* GetEditor() const { return mEditor.get(); }
    bool IsArmed() const { return mIsArmed; }
    bool IsEditing() const { return mIsEditing; }

    bool mDisplayMapping = true;
    bool mDisplayUnit = false;
    bool mAdaptPrecision = false;
    int mPrecision = 3;
    bool mHasNumericValueNames = false;
    ValueNamesOrder mValueNamesOrder = kValueNamesUnordered;
    std::map<float, std::string> mTextForValue;
    float mSpanHeight = 0.2f;

private:
    // The typed number applied; false when it named no value (the editor stays open).
    bool ApplyTypedNumber(float x);

    std::unique_ptr<juce::TextEditor> mEditor;
    bool mIsEditing = false;
    bool mIsArmed = false;
};

} // namespace Velmora::JuceVelmoraLib
