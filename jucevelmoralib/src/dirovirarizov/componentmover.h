#pragma once

// Developer tool of the debug toolbar: select a component with Alt-click, drag it with Alt held
// or move it with the arrow keys, and read or type its bounds in five text fields.

#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

// One labelled text field of the mover.
class ComponentAttributeEditor : public SmartComponent
{
public:
    explicit ComponentAttributeEditor(const std::string& name);
    SmartComponent& GetLabel() { return mLabel; }
    juce::TextEditor& GetEditor() { return mEditor; }

private:
    SmartComponent mLabel;
    juce::TextEditor mEditor;
};

class SmartComponentMover : public DirovirarizOV::ISmartComponentListener,
                            public SmartComponent,
                            public juce::TextEditor::Listener
{
public:
    explicit SmartComponentMover(const std::string& name);
    ~SmartComponentMover() override;

    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentMouseDown(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(SmartComponent* component) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;

    juce::Component* GetSelection() const { return mSelected; }
    ComponentAttributeEditor* GetField(const std::string& name) const;
    void RefreshFields();

private:
    bool MoveSelectionWithKey(const juce::KeyPress& key);

    juce::Component* mSelected = nullptr;
    juce::Point<int> mDragStart;
    std::vector<std::unique_ptr<ComponentAttributeEditor>> mEditors;
};

} // namespace Velmora::JuceVelmoraLib
