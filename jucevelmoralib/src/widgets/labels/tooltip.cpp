/*
 * Turns mouse events on recorded components into timed help. A manager keeps the hovered or
 * clicked component in mCurrent, calls ShowTooltip at once and then repeats it on a timer, so the
 * text keeps up with changes. For the bubble, Show lays out and reveals the text, while HideAfter
 * only sets a deadline that the bubble's own timer checks before fading. When the display can
 * watch a parameter itself, enter, drag and move hand it the binding instead of starting the
 * polling.
 */
#include "jucevelmoralib/src/widgets/labels/tooltip.h"

#include "jucevelmoralib/src/dirovirarizov/jucestring.h"

namespace Velmora::JuceVelmoraLib {

// ---- the bubble ---------------------------------------------------------------------------

Tooltip::Tooltip()
{
    setAlwaysOnTop(true);
}

Tooltip::~Tooltip()
{
    // The callback uses members that are destroyed right after this body, so the timer has to stop
    // first.
    stopTimer();
}

void Tooltip::Show(juce::Component* target, const std::string& text)
{
    mText = text;
    juce::AttributedString attributed;
    attributed.setJustification(juce::Justification::centred);
    attributed.append(ToJuceString(text), juce::Font(14.0f),
                      findColour(juce::TooltipWindow::textColourId));
    // setPosition asks getContentSize for the size, which is measured from this layout, so the
    // layout has to be built before the bubble is placed. A null target leaves the bubble where it
    // was.
    mLayout.createLayoutWithBalancedLineLengths(attributed, static_cast<float>(kMaxWidth));
    if (target != nullptr)
        setPosition(target);
    // Showing help must not take keyboard focus from the component in use, hence false here and
    // the key press flag below.
    toFront(false);
    if (mUseDesktop && !isOnDesktop())
        addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
    // FadeOut leaves the bubble invisible, so each Show has to make it visible again.
    setVisible(true);
    setAlpha(1.0f);
    repaint();
}

void Tooltip::HideAfter(int milliseconds)
{
    // Zero stands for "no hide pending", so a delay of zero or less cancels an earlier one. With
    // the clock at 1000, HideAfter(50) sets 1050, and the first 77 ms tick that finds the clock
    // past 1050 starts the fade.
    mHideTime = milliseconds <= 0 ? 0u : mClock() + static_cast<juce::uint32>(milliseconds);
    if (!isTimerRunning())
        startTimer(kTimerMs);
}

void Tooltip::mouseDown(const juce::MouseEvent& /*event*/)
{
    // A click on the bubble drops the pending hide, so it stays up until HideAfter sets a new
    // deadline.
    mHideTime = 0;
    if (!isTimerRunning())
        startTimer(kTimerMs);
}

void Tooltip::timerCallback()
{
    try
    {
        if (mHideTime == 0)
            return;
        if (mClock() > mHideTime)
        {
            // Stopped before fading so that one deadline gives one fade; the next HideAfter starts
            // the timer again.
            stopTimer();
            mHideTime = 0;
            FadeOut(kFadeMs);
        }
    }
    catch (const std::exception& error)
    {
        VLOG("gui", kLogError, "Tooltip: ", error.what());
    }
}

void Tooltip::FadeOut(int milliseconds)
{
    juce::Desktop::getInstance().getAnimator().fadeOut(this, milliseconds);
}

void Tooltip::getContentSize(int& width, int& height)
{
    // The 16 extra pixels are a margin around the text: a layout of 100.2 by 17 gives 117 by 33.
    width = static_cast<int>(std::ceil(mLayout.getWidth())) + 16;
    height = static_cast<int>(std::ceil(mLayout.getHeight())) + 16;
}

void Tooltip::paintContent(juce::Graphics& graphics, int width, int height)
{
    const juce::Colour colour = isColourSpecified(juce::TooltipWindow::textColourId)
                                    ? findColour(juce::TooltipWindow::textColourId)
                                    : getLookAndFeel().findColour(juce::TooltipWindow::textColourId);
    // The colour is part of a layout, so the text is laid out again to pick up the present one.
    // Font and maximum width must equal those in Show, or the text would not fit the measured
    // size.
    juce::AttributedString attributed;
    attributed.setJustification(juce::Justification::centred);
    attributed.append(ToJuceString(mText), juce::Font(14.0f), colour);
    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths(attributed, static_cast<float>(kMaxWidth));
    layout.draw(graphics, juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)));
}

// ---- the builder's display ---------------------------------------------------------------

std::unique_ptr<SmartComponent> TooltipDisplay::Create(const XmlNode*, const std::string& name,
                                                       DirovirarizOV::UIBuilderContext&)
{
    return std::make_unique<TooltipDisplay>(name);
}

void TooltipDisplay::SetText(const std::string& text)
{
    SmartComponent::SetText(text);
    if (text.empty())
    {
        mBubble.HideAfter(50);
        return;
    }
    juce::Component* target = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    mBubble.Show(target, text);
}

// ---- text tooltips ------------------------------------------------------------------------

void TextTooltipManager::ShowTooltip(SmartComponent* component)
{
    if (component == nullptr)
        return;
    // The message manager gets the text of the recorded value; the bubble path uses mCurrent,
    // which timerCallback has checked for null before it calls this.
    if (auto* manager = dynamic_cast<MessageManager*>(mDisplay))
        manager->ShowNotification(component->GetTooltip());
    else if (auto* bubble = dynamic_cast<Tooltip*>(mDisplay))
        bubble->Show(mCurrent, mCurrent->GetTooltip());
}

// Hide also stops the polling timer; otherwise its next tick would bring the text back.
void TextTooltipManager::onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) { Hide(); }

void TextTooltipManager::onSmartComponentDoubleClicked(SmartComponent* component, const juce::MouseEvent&)
{
    MakeCurrentAndShow(component);
}

void TextTooltipManager::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    MakeCurrentAndShow(component);
}

void TextTooltipManager::onSmartComponentMouseExit(SmartComponent*, const juce::MouseEvent&) { Hide(); }

// ---- parameter tooltips -------------------------------------------------------------------

void ParamTooltipManager::ShowTooltip(IViewControlled* binding)
{
    auto* manager = dynamic_cast<MessageManager*>(mDisplay);
    if (manager == nullptr || binding == nullptr || !binding->HasParamTooltip())
        return;
    manager->ShowNotification(binding->GetTooltip());
}

// Callers check Following() first, because its result is used here unchecked. A component without
// parameter help leaves the present watch as it is.
void ParamTooltipManager::Follow(SmartComponent* component)
{
    const auto it = mRecorded.find(component);
    if (it == mRecorded.end() || it->second == nullptr || !it->second->HasParamTooltip())
        return;
    mCurrent = component;
    Following()->WatchParameter(it->second);
}

void ParamTooltipManager::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (mIsComboBox(component))
    {
        Hide();
        if (auto* manager = dynamic_cast<MessageManager*>(mDisplay))
        {
            manager->GetNotification()->setVisible(false);
            manager->GetNotification()->repaint();
        }
        mCurrent = nullptr;
        return;
    }
    MakeCurrentAndShow(component);
}

void ParamTooltipManager::onSmartComponentDoubleClicked(SmartComponent* component, const juce::MouseEvent&)
{
    MakeCurrentAndShow(component);
}

void ParamTooltipManager::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    if (Following() != nullptr)
        Follow(component);
    else
        MakeCurrentAndShow(component);
}

void ParamTooltipManager::onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent&)
{
    if (MessageManagerControlled* following = Following())
    {
        const auto it = mRecorded.find(component);
        // Leaving the followed component ends the watch without calling Hide.
        if (component == mCurrent && it != mRecorded.end() && it->second != nullptr && it->second->HasParamTooltip())
        {
            mCurrent = nullptr;
            following->WatchParameter(nullptr);
            return;
        }
    }
    Hide();
}

void ParamTooltipManager::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent&)
{
    if (Following() != nullptr)
    {
        Follow(component);
        return;
    }
    // A running timer already refreshes the text. If Hide has stopped it, dragging starts it again
    // and the help returns one tick later.
    if (!isTimerRunning())
    {
        mCurrent = component;
        startTimer(kTimerMs);
    }
}

void ParamTooltipManager::onSmartComponentMouseMove(SmartComponent* component, const juce::MouseEvent&)
{
    if (Following() != nullptr)
        Follow(component);
}

} // namespace Velmora::JuceVelmoraLib
