/*
 * Draws a round badge whose colours follow the status of one copy slot and which pulses after a
 * copy. Create reads the attributes and applies the first colours; from then on UpdateStatus
 * stores a new status and UpdateColours translates it into the shown colours plus a remembered
 * pair. Flash starts the timer, and TimerCallback blends from the remembered pair toward the
 * active colours, restoring the pair at the end. Hovering changes just the shown circle, so it
 * does not disturb what the pulse returns to.
 */
#include "jucevelmoralib/src/widgets/icons/copyicon.h"

#include "basictools/cexception.h"
#include "basictools/expr/arithmeticexpression.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

// The selected circle has no colour of its own: it is derived from the active circle's attribute,
// like the active one. The remembered colours stay transparent until UpdateColours runs.
CopyIcon::CopyIcon(const std::string& name, std::uint64_t index, bool hover, bool showOnCopy,
                   const CopyIconColours& colours)
    : SmartComponent(name)
    , mIndex(index)
    , mHoverEnabled(hover)
    , mShowOnCopy(showOnCopy)
    , mDefaultTextColour(colours.defaultText)
    , mSelectedTextColour(colours.selectedText)
    , mActiveTextColour(colours.activeText)
    , mDefaultCircleColour(colours.defaultCircle)
    , mSelectedCircleColour(Darkened(colours.activeCircle))
    , mActiveCircleColour(Darkened(colours.activeCircle))
    , mTimer(MakeAnimTimer())
{
    mTimer->SetCallback([this] { TimerCallback(); });
    RegisterSlotIntInt("UpdateStatus", [this](int slot, int status) { UpdateStatus(slot, status); });
}

CopyIcon::~CopyIcon()
{
    // The timer and slot callbacks both capture this, so they are shut down before the members go.
    mTimer->Stop();
    ReleaseSlotTracking();
}

juce::Colour CopyIcon::Darkened(juce::Colour colour)
{
    // With truncation, a channel of 208 becomes 160 and 255 becomes 196.
    constexpr float kFactor = 0.7692308f;
    auto channel = [](juce::uint8 value) { return static_cast<juce::uint8>(static_cast<float>(value) * kFactor); };
    return juce::Colour(channel(colour.getRed()), channel(colour.getGreen()), channel(colour.getBlue()),
                        colour.getAlpha());
}

std::unique_ptr<SmartComponent> CopyIcon::Create(const XmlNode* node, const std::string& name,
                                                 UIBuilderContext& context)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    // A colour missing from both the element and its style becomes fully transparent instead of an
    // error.
    auto colour = [&](const char* attributeName) {
        const XmlAttribute* attribute = GetNodeAttribute(attributeName, node, style);
        return attribute != nullptr ? AColour::GetColourFromAttribute(attribute, context) : juce::Colour(0u);
    };
    // Only the exact text "1" switches a flag on; "true" leaves it off.
    auto flag = [&](const char* attributeName) {
        const XmlAttribute* attribute = GetNodeAttribute(attributeName, node, style);
        return attribute != nullptr && std::string(attribute->value(), attribute->value_size()) == "1";
    };
    CopyIconColours colours;
    colours.defaultText = colour("default-color");
    colours.selectedText = colour("selected-color");
    colours.activeText = colour("active-color");
    colours.defaultCircle = colour("default-circle-color");
    colours.activeCircle = colour("active-circle-color");
    std::uint64_t index = 1;
    if (const XmlAttribute* attribute = GetNodeAttribute("index", node, style))
    {
        const double value = ArithmeticExpression::evaluate(std::string(attribute->value(), attribute->value_size()),
                                                            context.mNumberConstants);
        // The index may be an expression, so "1 + 1" gives 2. It is checked as a signed number
        // first, since a negative one would turn into a huge value in the unsigned cast below.
        const int whole = ToBoundedInt(value, "copyicon " + name + " index");
        if (whole < 1)
            throw CException("copyicon " + name + ": index must be 1 or more, not " + std::to_string(whole),
                             "Velmora::JuceVelmoraLib::CopyIcon::Create", __LINE__);
        index = static_cast<std::uint64_t>(whole);
    }
    auto icon = std::make_unique<CopyIcon>(name, index, flag("hover"), flag("show-on-copy"), colours);
    icon->UpdateColours();
    return icon;
}

void CopyIcon::SetCopyText(const std::string& text)
{
    SetText(text);
    repaint();
}

void CopyIcon::Flash(int intervalMs)
{
    mAnimating = true;
    mTimer->Start(intervalMs);
}

void CopyIcon::UpdateStatus(int slot, int status)
{
    // Slots count from 0 and indices from 1, so slot 1 addresses index 2. Widening before the
    // addition keeps the largest int from overflowing, and slot -1 becomes 0, which Create never
    // assigns.
    if (static_cast<std::uint64_t>(static_cast<std::int64_t>(slot) + 1) != mIndex)
        return;
    // Visibility changes just on entering or leaving status 3, so the old status must still be in
    // mStatus here. Copy mode 1 keeps the icon shown when it leaves.
    if (mShowOnCopy)
    {
        if (status == 3 && mStatus != 3)
            setVisible(true);
        else if (status != 3 && mStatus == 3 && mCopyMode != 1)
            setVisible(false);
    }
    mStatus = status;
    UpdateColours();
    repaint();
}

void CopyIcon::UpdateColours()
{
    juce::Colour text(0u);
    juce::Colour circle(0u);
    switch (mStatus)
    {
    case 0:
        text = mDefaultTextColour;
        circle = mDefaultCircleColour;
        break;
    case 1:
        text = mSelectedTextColour;
        circle = mSelectedCircleColour;
        break;
    case 2:
        text = mDefaultTextColour;
        circle = mHoverEnabled ? GetHoverColour() : mDefaultCircleColour;
        break;
    case 3:
        text = mActiveTextColour;
        circle = mActiveCircleColour;
        break;
    // An unknown status leaves text and circle transparent.
    default:
        break;
    }
    SetTextColour(text);
    SetBackgroundColour(circle);
    // TimerCallback blends from these copies and restores them when the pulse ends.
    mCurrentTextColour = text;
    mCurrentCircleColour = circle;
}

void CopyIcon::mouseEnter(const juce::MouseEvent& event)
{
    if (mHoverEnabled)
    {
        // Returning to the status colours first means that hovering replaces the circle alone, and
        // the remembered pair keeps the status colour.
        UpdateColours();
        SetBackgroundColour(GetHoverColour());
        repaint();
    }
    SmartComponent::mouseEnter(event);
}

void CopyIcon::mouseExit(const juce::MouseEvent& event)
{
    if (mHoverEnabled)
    {
        UpdateColours();
        repaint();
    }
    SmartComponent::mouseExit(event);
}

void CopyIcon::Paint(juce::Graphics& graphics)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    graphics.setColour(GetBackgroundColour());
    // The circle fills three quarters of each side, centred: at 32 pixels it spans 4 to 28.
    graphics.fillEllipse(w / 8.0f, h / 8.0f, w * 0.75f, h * 0.75f);
    PaintText(graphics);
}

void CopyIcon::TimerCallback()
{
    if (!mAnimating)
    {
        mTimer->Stop();
        return;
    }
    // Steps 0 to 25 give proportions 0 to 1.0, so a cycle takes 26 ticks, and the third one ends
    // on tick 78.
    double x = mPulseStep * 0.04;
    ++mPulseStep;
    if (x >= 1.0)
    {
        ++mPulseCycle;
        mPulseStep = 0;
        x = 1.0;
    }
    const auto proportion = static_cast<float>(x);
    // In status 3 the text already has the active colour, so the blend starts from the selected
    // one to have something to show.
    const juce::Colour textFrom = mStatus == 3 ? mSelectedTextColour : mCurrentTextColour;
    const juce::Colour circleFrom = mStatus == 3 ? mSelectedCircleColour : mCurrentCircleColour;
    SetTextColour(textFrom.interpolatedWith(mActiveTextColour, proportion));
    SetBackgroundColour(circleFrom.interpolatedWith(mActiveCircleColour, proportion));
    if (mPulseCycle >= kPulseCycles)
    {
        mTimer->Stop();
        mPulseCycle = 0;
        SetTextColour(mCurrentTextColour);
        SetBackgroundColour(mCurrentCircleColour);
        // A show-on-copy icon may have been made visible for the pulse alone, so it is hidden
        // again unless its status or copy mode still calls for it.
        if (mShowOnCopy && mStatus != 3 && mCopyMode != 1)
            setVisible(false);
    }
    repaint();
}

} // namespace Velmora::JuceVelmoraLib
