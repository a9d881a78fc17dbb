/*
 * Lets a user reposition a component in a running GUI by Alt-dragging, with the arrow keys or by
 * typing its bounds. An Alt-press selects the component and takes the keyboard focus, and a press
 * without Alt clears the selection. The row of fields shows the selection and is rewritten from
 * its real bounds after a mouse or key action. The selection is a plain pointer that this code
 * does not own, so it is dropped when the component reports its deletion.
 */
#include "jucevelmoralib/src/dirovirarizov/componentmover.h"

#include "basictools/clog.h"
#include "basictools/expr/arithmeticexpression.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>
#include <cmath>

namespace Velmora::JuceVelmoraLib {

namespace {
std::string LabelName(const std::string& name)
{
    std::string label = name;
    label += "_label";
    return label;
}
} // namespace

// The name serves both as caption and as the key GetField searches by. The label fills the first
// 30 pixels and the editor the next 50, so an ordinary field needs 80.
ComponentAttributeEditor::ComponentAttributeEditor(const std::string& name)
    : SmartComponent(name)
    , mLabel(LabelName(name))
{
    mLabel.setBounds(0, 0, 30, 30);
    mLabel.ADrawable::SetSize(30, 30);
    mLabel.SetTextColour(AColour::GetInstance()->GetColour("popupmenu-text"));
    mLabel.SetText(name);
    addAndMakeVisible(mLabel);
    mEditor.setBounds(30, 5, 50, 20);
    addAndMakeVisible(mEditor);
}

SmartComponentMover::SmartComponentMover(const std::string& name)
    : DirovirarizOV::ISmartComponentListener(name)
    , SmartComponent(name)
{
    int sum = 0;
    for (const char* field : {"title", "x", "y", "w", "h"})
    {
        auto editor = std::make_unique<ComponentAttributeEditor>(field);
        if (std::string(field) == "title")
        {
            // The title needs more room: its editor starts at 30 and is 150 wide, which makes 180.
            editor->GetEditor().setSize(150, 20);
            editor->setSize(180, 30);
        }
        // Fields are laid side by side, with sum as the next left edge. The title takes 0 to 180
        // and the others 80 each, so x starts at 180, y at 260, w at 340 and h at 420, and the row
        // ends at 500.
        editor->setBounds(sum, 0, std::max(editor->getWidth(), 80), 30);
        addAndMakeVisible(editor.get());
        editor->GetEditor().addListener(this);
        sum += editor->getWidth();
        // mEditors owns the field; adding it as a child above did not pass ownership to JUCE.
        mEditors.push_back(std::move(editor));
    }
    setSize(sum, 30);
    RefreshFields();
}

SmartComponentMover::~SmartComponentMover()
{
    // Done while the editors still exist, so none keeps a pointer to this listener as it goes
    // away.
    for (auto& editor : mEditors)
        editor->GetEditor().removeListener(this);
}

ComponentAttributeEditor* SmartComponentMover::GetField(const std::string& name) const
{
    for (const auto& editor : mEditors)
        if (editor->GetName() == name)
            return editor.get();
    return nullptr;
}

void SmartComponentMover::RefreshFields()
{
    // Without a selection the title reads "Undefined" and the four numbers are blank.
    const bool selected = mSelected != nullptr;
    const juce::Rectangle<int> b = selected ? mSelected->getBounds() : juce::Rectangle<int>();
    const std::pair<const char*, juce::String> texts[] = {
        {"title", selected ? mSelected->getName() : juce::String("Undefined")},
        {"x", selected ? juce::String(b.getX()) : juce::String()},
        {"y", selected ? juce::String(b.getY()) : juce::String()},
        {"w", selected ? juce::String(b.getWidth()) : juce::String()},
        {"h", selected ? juce::String(b.getHeight()) : juce::String()},
    };
    for (const auto& [field, text] : texts)
        if (ComponentAttributeEditor* editor = GetField(field))
            editor->GetEditor().setText(text, true);
}

void SmartComponentMover::onSmartComponentMouseDown(SmartComponent* component, const juce::MouseEvent& event)
{
    if (event.mods.isAltDown())
    {
        // The old selection is cleared before the new one is marked. In the other order, pressing
        // the same component twice would leave it unmarked.
        if (auto* previous = dynamic_cast<SmartComponent*>(mSelected))
        {
            previous->SetSelected(false);
            previous->repaint();
        }
        mSelected = component;
        component->SetSelected(true);
        component->repaint();
        // Arrow keys reach keyPressed only while this component has the focus.
        setWantsKeyboardFocus(true);
        grabKeyboardFocus();
        // Drag offsets are measured from the press, so they are added to this saved position;
        // adding them to the current one would count earlier movement again.
        mDragStart = component->getPosition();
    }
    else if (mSelected != nullptr)
    {
        if (auto* previous = dynamic_cast<SmartComponent*>(mSelected))
        {
            previous->SetSelected(false);
            previous->repaint();
        }
        mSelected = nullptr;
        setWantsKeyboardFocus(false);
    }
    RefreshFields();
}

void SmartComponentMover::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event)
{
    auto* parent = dynamic_cast<SmartComponent*>(component->getParentComponent());
    if (event.mods.isAltDown() && parent != nullptr)
    {
        const int dx = static_cast<int>(std::lround(event.position.x - event.mouseDownPosition.x));
        const int dy = static_cast<int>(std::lround(event.position.y - event.mouseDownPosition.y));
        // With a parent 400 wide, a component 100 wide and a start of 280, a drag of 50 gives 330,
        // held to 300. The lower limit comes last, so a component larger than its parent ends at 0
        // rather than at a negative position.
        int x = std::min(mDragStart.x + dx, parent->getWidth() - component->getWidth());
        int y = std::min(mDragStart.y + dy, parent->getHeight() - component->getHeight());
        if (x < 1)
            x = 0;
        if (y < 1)
            y = 0;
        component->setBounds(x, y, component->getWidth(), component->getHeight());
        parent->SetChildRelativeBounds(component, x, y, component->getWidth(), component->getHeight());
    }
    RefreshFields();
}

bool SmartComponentMover::keyPressed(const juce::KeyPress& key)
{
    bool handled = false;
    // handled is assigned only when the move returns, so it stays false if the move throws.
    Guarded("keyPressed", [&] { handled = MoveSelectionWithKey(key); });
    return handled;
}

// Moves by one pixel per press. Returning false for other keys, or with nothing selected, lets
// JUCE offer the key elsewhere; an arrow at the parent's edge still counts as handled.
bool SmartComponentMover::MoveSelectionWithKey(const juce::KeyPress& key)
{
    if (mSelected == nullptr)
        return false;
    int x = mSelected->getX();
    int y = mSelected->getY();
    if (key == juce::KeyPress::upKey)
        --y;
    else if (key == juce::KeyPress::downKey)
        ++y;
    else if (key == juce::KeyPress::leftKey)
        --x;
    else if (key == juce::KeyPress::rightKey)
        ++x;
    else
        return false;
    if (const juce::Component* parent = mSelected->getParentComponent())
    {
        // The inner max keeps the upper limit from falling below 0, which clamp does not allow,
        // when the component is larger than its parent.
        x = std::clamp(x, 0, std::max(parent->getWidth() - mSelected->getWidth(), 0));
        y = std::clamp(y, 0, std::max(parent->getHeight() - mSelected->getHeight(), 0));
    }
    mSelected->setBounds(x, y, mSelected->getWidth(), mSelected->getHeight());
    if (auto* parent = dynamic_cast<SmartComponent*>(mSelected->getParentComponent()))
        parent->SetChildRelativeBounds(dynamic_cast<SmartComponent*>(mSelected), x, y, mSelected->getWidth(),
                                       mSelected->getHeight());
    RefreshFields();
    return true;
}

// Return in any field applies all four numbers together; the title is not read.
void SmartComponentMover::textEditorReturnKeyPressed(juce::TextEditor&)
{
    if (mSelected == nullptr)
        return;
    try
    {
        auto value = [this](const char* field) {
            ComponentAttributeEditor* editor = GetField(field);
            return editor != nullptr
                       ? DirovirarizOV::ToBoundedInt(
                             ArithmeticExpression::evaluate(editor->GetEditor().getText().toStdString(), {}), field)
                       : 0;
        };
        // All four expressions are evaluated before setBounds runs, so if one throws, the
        // component keeps its old bounds and the error is logged.
        mSelected->setBounds(value("x"), value("y"), value("w"), value("h"));
    }
    catch (const std::exception& error)
    {
        CLog::GetInstance()->Log("gui", kLogError, "Component mover: ", error.what());
    }
}

void SmartComponentMover::onSmartComponentDeleted(SmartComponent* component)
{
    // After this, key presses and Return find no selection and do nothing.
    if (component == mSelected)
        mSelected = nullptr;
}

} // namespace Velmora::JuceVelmoraLib
