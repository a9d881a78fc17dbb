/*
 * Keeps the drawer's three shape buttons and fades itself in and out with a timer. The buttons are
 * looked up by numbered name after loading, and a button's place in the list is the shape number
 * that a click selects. Pointer enter and exit set the two ends of a fade, which timerCallback
 * then walks through step by step.
 */
#include "jucevelmoralib/src/widgets/mseg/msegshapetool.h"

#include "basictools/cexception.h"

#include <algorithm>
#include <cmath>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

MsegShapeTool::MsegShapeTool(const std::string& name)
    : SmartComponent(name)
    , DirovirarizOV::ISmartComponentListener(name)
{
}

MsegShapeTool::~MsegShapeTool()
{
    stopTimer();
    for (SmartComponent* button : mButtons)
        button->RemoveSmartComponentListener(this);
}

std::unique_ptr<SmartComponent> MsegShapeTool::Create(const XmlNode*, const std::string& name,
                                                      DirovirarizOV::UIBuilderContext&)
{
    return std::make_unique<MsegShapeTool>(name);
}

void MsegShapeTool::UpdateAfterChildrenLoading()
{
    for (SmartComponent* button : mButtons)
        button->RemoveSmartComponentListener(this);
    mButtons.clear();
    for (int i = 0; i < kShapeCount; ++i)
    {
        // Stops at the first missing number, so the list has no gaps and index i is shape i.
        SmartComponent* button = FindSmartChild(GetName() + "_Shape" + std::to_string(i), false);
        if (button == nullptr)
            break;
        button->AddSmartComponentListener(this);
        mButtons.push_back(button);
    }
    // Also looks for one button past the last, so too many are refused as well as too few.
    if (mButtons.size() != static_cast<std::size_t>(kShapeCount) ||
        FindSmartChild(GetName() + "_Shape" + std::to_string(kShapeCount), false) != nullptr)
        throw CException("[Shape drawer] Inconsistent nb of shape buttons in" + GetName(),
                         "Velmora::JuceVelmoraLib::MsegShapeTool::UpdateAfterChildrenLoading", __LINE__);
}

void MsegShapeTool::ApplyAlpha(float alpha)
{
    // JUCE holds a component's alpha in 8 bits. Rounding to the same steps first makes the
    // comparison below exact: 0.2 becomes 51 / 255.
    const float byte = std::clamp(std::round(alpha * 255.0f), 0.0f, 255.0f);
    const float value = byte / 255.0f;
    if (getAlpha() != value)
        setAlpha(value);
}

void MsegShapeTool::OpenComponent(const std::string& text)
{
    ApplyAlpha(kFadedAlpha);
    SmartComponent::OpenComponent(text);
    setVisible(true);
    setEnabled(true);
    toFront(false);
}

void MsegShapeTool::CloseComponent(const std::string& text)
{
    setVisible(false);
    setEnabled(false);
    toBack();
    SmartComponent::CloseComponent(text);
}

void MsegShapeTool::StartFade(float from, float to)
{
    mStartAlpha = from;
    mEndAlpha = to;
    startTimer(kFadeIntervalMs);
}

void MsegShapeTool::mouseEnter(const juce::MouseEvent& event)
{
    SmartComponent::mouseEnter(event);
    // Coming back from one of the buttons is not a new entry and must not restart the fade.
    if (!mPointerInside)
        StartFade(kFadedAlpha, 1.0f);
}

void MsegShapeTool::mouseExit(const juce::MouseEvent& event)
{
    SmartComponent::mouseExit(event);
    const juce::Point<int> at = event.getEventRelativeTo(this).getPosition();
    // Moving onto a child button also counts as an exit, though the pointer is still within the
    // tool.
    if (getLocalBounds().contains(at))
    {
        mPointerInside = true;
        return;
    }
    mPointerInside = false;
    StartFade(1.0f, kFadedAlpha);
}

void MsegShapeTool::timerCallback()
{
    Guarded("MsegShapeTool::timerCallback", [&] {
        // A cubic that starts fast and slows down: from 0.2 to 1, step 0 gives 0.2, step 5 gives
        // 0.9 and step 10 gives 1.
        const float d = 0.1f * mStep - 1.0f;
        ApplyAlpha((d * d * d + 1.0f) * (mEndAlpha - mStartAlpha) + mStartAlpha);
        mStep += 1.0f;
        // Steps 0 to 10 are drawn, so a full fade takes 11 callbacks. The reset lets the next one
        // start at its beginning.
        if (mStep > 10.0f)
        {
            stopTimer();
            mStep = 0.0f;
        }
        repaint();
    });
}

void MsegShapeTool::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // A component not in the list leaves the selection as it was.
    const auto found = std::find(mButtons.begin(), mButtons.end(), component);
    if (found != mButtons.end())
        mSelectedShape = static_cast<int>(found - mButtons.begin());
}

void MsegShapeTool::onSmartComponentDeleted(SmartComponent*)
{
    mButtons.clear();
}

} // namespace Velmora::JuceVelmoraLib
