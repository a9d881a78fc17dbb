/*
 * Shows a title, a message and up to three buttons, and fits its own height to the message.
 * UpdateAfterChildrenLoading finds these children by name and must run first, since the setters do
 * nothing for a child that has not been found. Each new message goes through UpdateMessageLayout,
 * which works from mFixedHeight, the popup's height without its message. A click on one of the
 * buttons closes the popup and then runs that button's action.
 */
#include "jucevelmoralib/src/widgets/dialogs/messagepopup.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {
constexpr const char* kInfoGlyph = "\xEE\xA4\x8E"; // U+E90E of the icon font
constexpr const char* kMissing = "Missing mandatory button in MessagePopup";
} // namespace

// Escape closes it as a click beside it does, without running a button's action: a popup whose
// buttons cannot be reached must never hold the editor.
MessagePopup::MessagePopup(const std::string& name, bool darkeningParent)
    : ATopLevelComponent(name, true, true, darkeningParent, true, true)
{
}

// Buttons are still null here when loading never ran or threw part way.
MessagePopup::~MessagePopup()
{
    for (Entry& entry : mButtons)
        if (entry.button != nullptr)
            entry.button->RemoveSmartComponentListener(this);
}

std::unique_ptr<SmartComponent> MessagePopup::Create(const XmlNode* node, const std::string& name,
                                                     UIBuilderContext& /*context*/)
{
    // Without the attribute the parent is darkened.
    bool darkening = true;
    if (const XmlAttribute* a = node->first_attribute("darkening-parent"))
        darkening = XmlTools::ReadBoolAttribute(a, std::string(node->name(), node->name_size()));
    return std::make_unique<MessagePopup>(name, darkening);
}

void MessagePopup::UpdateAfterChildrenLoading()
{
    ATopLevelComponent::UpdateAfterChildrenLoading();
    mTitle = dynamic_cast<Button*>(FindSmartChild("MessagePopup Title", true));
    mMessage = FindSmartChild("MessagePopup Message", true);
    if (mTitle == nullptr || mMessage == nullptr)
        throw CException(kMissing, "Velmora::JuceVelmoraLib::MessagePopup::UpdateAfterChildrenLoading", __LINE__);
    for (std::size_t i = 0; i < mButtons.size(); ++i)
    {
        // Names count from 1 and the array from 0: entry 0 is "MessagePopup Buttons 1".
        auto* button = dynamic_cast<Button*>(FindSmartChild("MessagePopup Buttons " + std::to_string(i + 1), true));
        if (button == nullptr)
            throw CException(kMissing, "Velmora::JuceVelmoraLib::MessagePopup::UpdateAfterChildrenLoading", __LINE__);
        mButtons[i].button = button;
    }
    // Must be known before Reset, which lays out the empty message with it. A popup 200 high with
    // a message of 80 gives 120. Listeners are added only once all the buttons are found, so a
    // failed load leaves none attached.
    mFixedHeight = getHeight() - mMessage->getHeight();
    for (Entry& entry : mButtons)
        entry.button->AddSmartComponentListener(this);
    Reset();
}

// Back to a plain "Info" popup with only the Ok button open, so nothing from the previous question
// carries over.
void MessagePopup::Reset()
{
    if (mTitle != nullptr)
    {
        mTitle->SetText("Info");
        mTitle->SetIconText(kInfoGlyph);
    }
    if (mMessage != nullptr)
    {
        mMessage->SetText(std::string());
        mMessage->SetMultiline(true);
        UpdateMessageLayout(std::string());
    }
    SetButton(0, "Ok", [] {}, true);
    SetButton(1, std::string(), [] {}, true);
    SetButton(2, std::string(), [] {}, true);
    // SetButton opens the button it fills, so the second and third can be closed only after those
    // calls.
    for (std::size_t i = 1; i < mButtons.size(); ++i)
        if (mButtons[i].button != nullptr)
            mButtons[i].button->CloseComponent(std::string());
}

void MessagePopup::SetTitle(const std::string& text)
{
    if (mTitle != nullptr)
        mTitle->SetText(text);
}

void MessagePopup::SetMessage(const std::string& text)
{
    if (mMessage == nullptr)
        return;
    mMessage->SetText(text);
    mMessage->SetMultiline(true);
    UpdateMessageLayout(text);
}

// An index above 2 throws even before loading. For a button not found, the text and the action are
// both ignored.
void MessagePopup::SetButton(std::size_t index, const std::string& text, Callback callback, bool visible)
{
    if (index > 2)
        throw std::out_of_range("MessagePopup::SetButton: index " + std::to_string(index));
    Entry& entry = mButtons[index];
    if (entry.button == nullptr)
        return;
    entry.button->SetText(text);
    // Undoes the closing done by Reset. setVisible comes afterwards, so that the caller's choice
    // has the last word.
    entry.button->OpenComponent(std::string());
    entry.button->setVisible(visible);
    entry.callback = std::move(callback);
}

// Lays the text out at the message's current width and joins one box per glyph. The boxes use the
// font's ascent and height, not the glyph's shape, so two lines of a font 20 high measure about 40
// whatever their letters. Empty text measures 0.
float MessagePopup::MeasureMessageHeight(const std::string& text) const
{
    if (mMessage == nullptr || text.empty())
        return 0.0f;
    const juce::Font font = mMessage->GetScaledFont();
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText(font, ToJuceString(text), 0.0f, 0.0f,
                            static_cast<float>(mMessage->getWidth()), juce::Justification(mMessage->GetJustification()));
    juce::Rectangle<float> bounds;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        const juce::PositionedGlyph& glyph = glyphs.getGlyph(i);
        const juce::Rectangle<float> box(glyph.getLeft(), glyph.getBaselineY() - font.getAscent(), glyph.getRight() - glyph.getLeft(),
                                         font.getHeight());
        bounds = bounds.isEmpty() ? box : bounds.getUnion(box);
    }
    return bounds.getHeight();
}

// The message gets the measured height plus 15% of the fixed height, and the popup adds the fixed
// height to that. With 120 fixed and text of 40, the message becomes 18 + 40 = 58 and the popup
// 178.
void MessagePopup::UpdateMessageLayout(const std::string& text)
{
    if (mMessage == nullptr)
        return;
    // While this is set, resizedChildren returns at once; otherwise the resizing below could
    // recompute mFixedHeight from a half-finished layout.
    mLayoutInProgress = true;
    const float measured = MeasureMessageHeight(text);
    const int messageHeight = static_cast<int>(static_cast<float>(mFixedHeight) * 0.15f + measured);
    // The font follows the message's height: set again at the size it is drawn with now, so
    // that a taller message does not write bigger.
    const juce::Font drawn = mMessage->GetScaledFont();
    mMessage->SetHeight(messageHeight);
    mMessage->SetFont(drawn);
    // The other children (the title) keep their place and size, at the top.
    std::vector<std::pair<SmartComponent*, juce::Rectangle<int>>> others;
    for (int i = 0; i < getNumChildComponents(); ++i)
    {
        auto* child = dynamic_cast<SmartComponent*>(getChildComponent(i));
        const bool button = std::any_of(mButtons.begin(), mButtons.end(),
                                        [child](const Entry& entry) { return entry.button == child; });
        if (child != nullptr && child != mMessage && !button)
            others.emplace_back(child, child->getBounds());
    }
    // Buttons keep their distance from the bottom edge, so it is taken before the popup is
    // resized. In a popup 200 high, a button at 160 is 40 from the bottom and moves to 138 when
    // the height becomes 178.
    std::array<int, 3> distances{};
    for (std::size_t i = 0; i < mButtons.size(); ++i)
        if (mButtons[i].button != nullptr)
            distances[i] = getHeight() - mButtons[i].button->getY();
    const int newHeight = messageHeight + mFixedHeight;
    setBounds(getX(), getY(), getWidth(), newHeight);
    if (auto* parent = dynamic_cast<SmartComponent*>(getParentComponent()))
        parent->SetChildRelativeBounds(this, getX(), getY(), getWidth(), newHeight);
    UpdateDrawablesBounds();
    SetChildRelativeBounds(mMessage, mMessage->getX(), mMessage->getY(), mMessage->getWidth(), mMessage->getHeight());
    for (const auto& [child, bounds] : others)
    {
        child->setBounds(bounds);
        SetChildRelativeBounds(child, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight());
    }
    for (std::size_t i = 0; i < mButtons.size(); ++i)
    {
        Button* button = mButtons[i].button;
        if (button == nullptr)
            continue;
        button->setBounds(button->getX(), newHeight - distances[i], button->getWidth(), button->getHeight());
        SetChildRelativeBounds(button, button->getX(), button->getY(), button->getWidth(), button->getHeight());
    }
    // A popup without a width yet has no ratio, and the division would be by zero.
    if (getWidth() > 0)
        SetRatio(static_cast<float>(newHeight) / static_cast<float>(getWidth()));
    mLayoutInProgress = false;
    repaint();
}

// A resize from outside changes the popup and its message, so the fixed height is read again
// afterwards for the next message. Without a message the whole height counts as fixed.
void MessagePopup::resizedChildren()
{
    if (mLayoutInProgress)
        return;
    ATopLevelComponent::resizedChildren();
    mFixedHeight = mMessage != nullptr ? getHeight() - mMessage->getHeight() : getHeight();
}

void MessagePopup::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    bool ours = false;
    Callback callback;
    for (Entry& entry : mButtons)
    {
        // The null check matters because entries not yet loaded hold null and would match a null
        // component.
        if (entry.button == component && component != nullptr)
        {
            ours = true;
            callback = entry.callback;
        }
    }
    if (!ours)
    {
        // Clicks from anything but the three buttons keep the base class's handling.
        ATopLevelComponent::onSmartComponentClicked(component, event);
        return;
    }
    // Closed before the action runs, and the action run from a copy: it may fill and open the
    // popup again (the next question, an error), replacing the buttons' actions.
    CloseComponent(std::string());
    // A button may have been given an empty action; it then just closes the popup.
    if (callback)
        callback();
}

} // namespace Velmora::JuceVelmoraLib
