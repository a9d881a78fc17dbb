/*
 * Builds a dark strip, 1000 by 30, with a component mover and a row of buttons placed from left to
 * right. Buttons come from a maker shared by the whole process, or are plain SmartComponents while
 * none is set. The toolbar owns them, and attaches and detaches the listener as they come and go.
 */
#include "jucevelmoralib/src/widgets/debugtoolbar.h"

#include "jucevelmoralib/src/acolour.h"

namespace Velmora::JuceVelmoraLib {

namespace {

// A local static is built on first use, so a maker can be installed even during static
// initialisation.
DebugToolbar::ButtonMaker& Maker()
{
    static DebugToolbar::ButtonMaker maker;
    return maker;
}

} // namespace

void DebugToolbar::SetButtonMaker(ButtonMaker maker)
{
    Maker() = std::move(maker);
}

DebugToolbar::DebugToolbar()
    : SmartComponent("Debug Toolbar")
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
    // A maker may return null; then nothing is added and the caller gets null.
    std::unique_ptr<SmartComponent> button =
        Maker() ? Maker()(name + "_Button") : std::make_unique<SmartComponent>(name + "_Button");
    if (button == nullptr)
        return nullptr;
    AColour* colours = AColour::GetInstance();
    button->SetText(name);
    button->SetBackgroundColour(colours->GetColour("popupmenu-bg"));
    button->GetColourRef() = colours->GetColour("popupmenu-active-bg");
    button->SetTextColour(colours->GetColour("popupmenu-text"));
    const int index = static_cast<int>(mButtons.size());
    button->setBounds(kFirstButtonX + (kButtonWidth + kButtonSpacing) * index, 0, kButtonWidth, getHeight());
    if (mListener != nullptr)
        button->AddSmartComponentListener(mListener);
    addAndMakeVisible(*button);
    button->UpdateAfterChildrenLoading();
    mButtons.push_back(std::move(button));
    // The pointer survives growth of the vector, which moves only the owning pointers, and ends
    // with RemoveButtons.
    return mButtons.back().get();
}

void DebugToolbar::RemoveButtons()
{
    for (auto& button : mButtons)
    {
        if (mListener != nullptr)
            button->RemoveSmartComponentListener(mListener);
        removeChildComponent(button.get());
    }
    mButtons.clear();
}

} // namespace Velmora::JuceVelmoraLib
