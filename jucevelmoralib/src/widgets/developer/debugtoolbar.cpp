/*
 * Implements the toolbar behind IDebugToolbar, with a component mover and a row of push buttons
 * coloured like the popup menu. AddButton styles, places and connects each button before storing
 * it, and RemoveButtons undoes this, also on destruction.
 */
#include "jucevelmoralib/src/widgets/developer/debugtoolbar.h"

#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"

namespace Velmora::JuceVelmoraLib {

DebugToolbar::DebugToolbar()
    : IDebugToolbar("Debug Toolbar")
    , mComponentMover(std::make_unique<SmartComponentMover>("Component Mover"))
{
    SetBackgroundColour(AColour::GetInstance()->GetColour("bg-darkblue"));
    setBounds(getX(), getY(), 1000, 30);
    addAndMakeVisible(*mComponentMover);
}

DebugToolbar::~DebugToolbar()
{
    RemoveButtons();
    mComponentMover.reset();
}

SmartComponent* DebugToolbar::AddButton(const std::string& name)
{
    auto button = std::make_unique<Button>(name + "_Button", false);
    AColour* colours = AColour::GetInstance();
    ButtonToggleAttributes states;
    states.toggle = false;
    states.textColorActive = colours->GetColour("popupmenu-active-text");
    button->SetToggleAttributes(states);
    button->SetText(name);
    button->SetBackgroundColour(colours->GetColour("popupmenu-bg"));
    button->GetColourRef() = colours->GetColour("popupmenu-active-bg");
    // Reads the colour set just above, so it must come after it. With a fully transparent active
    // colour, hovering would show no change and the repaints are saved.
    button->setRepaintsOnMouseActivity(button->GetColourRef().getAlpha() != 0);
    button->SetTextColour(colours->GetColour("popupmenu-text"));
    // The count before adding is the new button's place: the third one has index 2 and starts at
    // 550 + 102 * 2 = 754.
    const int index = static_cast<int>(mButtons.size());
    button->setBounds(kFirstButtonX + (kButtonWidth + kButtonSpacing) * index, 0, kButtonWidth, getHeight());
    if (mListener != nullptr)
        button->AddSmartComponentListener(mListener);
    addAndMakeVisible(*button);
    button->UpdateAfterChildrenLoading();
    mButtons.push_back(std::move(button));
    return mButtons.back().get();
}

void DebugToolbar::RemoveButtons()
{
    // Each button is disconnected and taken out of the toolbar while it still exists; clear then
    // deletes them all.
    for (auto& button : mButtons)
    {
        if (mListener != nullptr)
            button->RemoveSmartComponentListener(mListener);
        removeChildComponent(button.get());
    }
    mButtons.clear();
}

} // namespace Velmora::JuceVelmoraLib
