/*
 * Shows a parameter's value as text and turns typed numbers back into normalized values. A mouse
 * press arms the slider and makes it modal; the next number key goes to the hidden editor, whose
 * text-change callback makes it visible. Return passes the number to ApplyTypedNumber, and the
 * ways out of typing all end in ShowEditor(false), which resets the shared flags mIsArmed and
 * mIsEditing. UpdateAfterChildrenLoading has to run first, since it creates the editor.
 * AnalyseValueNames must run again whenever the painted parameter changes, because
 * ApplyTypedNumber relies on its result.
 */
#include "jucevelmoralib/src/widgets/sliders/textslider.h"

#include "basictools/cexception.h"
#include "basictools/expr/arithmeticexpression.h"
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <limits>
#include <locale>
#include <sstream>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

// Used both as the editor's input filter and as the test for numeric value names, so whatever
// counts as a number here can also be typed.
const char* const kNumberCharacters = "-0.123456789";

// The classic locale keeps the decimal separator a dot whatever the global locale is. Fixed(0.25f,
// 3) gives "0.250", and a negative count of decimals is taken as 0.
std::string Fixed(float value, int decimals)
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << std::fixed << std::setprecision(std::max(decimals, 0)) << value;
    return stream.str();
}

// Looks at the characters alone and doesn't parse, so an empty string passes too.
bool IsNumberText(const std::string& text)
{
    return text.find_first_not_of(kNumberCharacters) == std::string::npos;
}

} // namespace

// mEditor is destroyed only after this body has run, so the listener is removed while the slider
// is still whole and no late callback can reach it.
TextSlider::~TextSlider()
{
    if (mEditor)
        mEditor->removeListener(this);
}

void TextSlider::ReadViewAttributes(const XmlNode* node, UIBuilderContext& context)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    const std::string nodeName(node->name(), node->name_size());
    if (const XmlAttribute* a = GetNodeAttribute("display-mapping", node, style))
        mDisplayMapping = XmlTools::ReadBoolAttribute(a, nodeName);
    // These two options affect only mapped values, so they are left at their defaults when the raw
    // normalized value is shown.
    if (mDisplayMapping)
    {
        if (const XmlAttribute* a = GetNodeAttribute("display-unit", node, style))
            mDisplayUnit = XmlTools::ReadBoolAttribute(a, nodeName);
        if (const XmlAttribute* a = GetNodeAttribute("adapt-precision", node, style))
            mAdaptPrecision = XmlTools::ReadBoolAttribute(a, nodeName);
    }
    mPrecision = ReadIntAttribute("precision-displayed", node, style, mPrecision, context);
    if (mPrecision < 0 || mPrecision > 20)
        VTHROW("precision-displayed out of range for slider " + SliderName());
    // The texts come either all from the node or all from the style. A single text-for-value on
    // the node hides those of the style; the two sets aren't merged.
    const XmlNode* source = node->first_attribute("text-for-value") != nullptr ? node : style;
    if (source != nullptr)
        for (const XmlAttribute* a = source->first_attribute("text-for-value"); a != nullptr;
             a = a->next_attribute("text-for-value"))
        {
            const std::string text(a->value(), a->value_size());
            // Only the first semicolon separates, so "0.5;a;b" maps 0.5 to the text "a;b".
            const std::size_t cut = text.find(';');
            if (cut == std::string::npos)
                VTHROW(std::string("text-for-value") + " attribute malformed in " + SliderName()
                       + ". Should be 'value_in_float;text'.");
            const double value = ArithmeticExpression::evaluate(text.substr(0, cut), context.mNumberConstants);
            // The key is the normalized value, as ValueText looks it up with GetPaintedValue. If a
            // value is given twice, the later text replaces the earlier one.
            mTextForValue[static_cast<float>(value)] = text.substr(cut + 1);
        }
    mSpanHeight = GetBoundedFloatAttribute("span-height", node, context, std::numeric_limits<float>::max(), mSpanHeight);
}

void TextSlider::UpdateAfterChildrenLoading()
{
    ISlider::UpdateAfterChildrenLoading();
    RegisterSlotInt("DisplayMapping", [this](int on) {
        mDisplayMapping = on > 0;
        Guarded("DisplayMapping", [&] { UpdateViewFromModel(GetPaintedParamId()); });
    });
    setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
    // On a repeated call the old editor is unhooked and taken out of the component before it is
    // replaced.
    if (mEditor)
    {
        mEditor->removeListener(this);
        removeChildComponent(mEditor.get());
    }
    mEditor = std::make_unique<juce::TextEditor>();
    mEditor->addListener(this);
    addChildComponent(mEditor.get());
    ShowEditor(false);
    // The editor takes ownership of the filter through the second argument, so it isn't deleted
    // here. At most six characters can be typed.
    mEditor->setInputFilter(new juce::TextEditor::LengthAndCharacterRestriction(6, kNumberCharacters), true);
    const juce::Colour text = GetTextColour();
    // Fully transparent, so the slider's own background shows behind the typed text.
    mEditor->setColour(juce::TextEditor::backgroundColourId, juce::Colour(0x00FFFFFFu));
    for (int id : {static_cast<int>(juce::TextEditor::textColourId), static_cast<int>(juce::TextEditor::highlightColourId), static_cast<int>(juce::TextEditor::outlineColourId),
                   static_cast<int>(juce::TextEditor::focusedOutlineColourId), static_cast<int>(juce::CaretComponent::caretColourId)})
        mEditor->setColour(id, text);
    // The highlight has the text colour, so selected characters switch to the background colour to
    // stay readable.
    mEditor->setColour(juce::TextEditor::highlightedTextColourId, GetBackgroundColour());
    mEditor->setFont(GetFont());
    AnalyseValueNames();
}

// Finds out how ApplyTypedNumber may search the value names. A parameter that isn't discrete, or
// has no names, counts as having no numeric names.
void TextSlider::AnalyseValueNames()
{
    mValueNamesOrder = kValueNamesUnordered;
    IParameterController* controller = GetParamController(GetPaintedParamId());
    const std::vector<std::string> names = controller->IsDiscrete() ? controller->GetDiscreteValues()
                                                                    : std::vector<std::string>();
    if (names.empty())
    {
        mHasNumericValueNames = false;
        return;
    }
    mHasNumericValueNames = std::all_of(names.begin(), names.end(), IsNumberText);
    if (!mHasNumericValueNames)
        return;
    // Only the names there are: a count above the list reads no further.
    const std::size_t n = std::min(names.size(), static_cast<std::size_t>(std::max(controller->GetNbDiscreteValues(), 0)));
    // Both start true and are disproved pair by pair with strict comparisons. Names 10, 5, 2 are
    // decreasing; two equal neighbours rule out both orders; a single name counts as increasing.
    bool increasing = true;
    bool decreasing = true;
    for (std::size_t i = 1; i < n; ++i)
    {
        const double a = juce::String(names[i - 1]).getDoubleValue();
        const double b = juce::String(names[i]).getDoubleValue();
        increasing = increasing && b > a;
        decreasing = decreasing && b < a;
    }
    mValueNamesOrder = increasing ? kValueNamesIncreasing : decreasing ? kValueNamesDecreasing : kValueNamesUnordered;
}

// The first source that applies wins: the raw normalized value when the mapping is off, then a
// fixed text for this value, then the discrete value's name, and last the mapped number.
std::string TextSlider::ValueText()
{
    const float u = GetPaintedValue();
    if (!mDisplayMapping)
        return Fixed(u, mPrecision);
    // An exact float match, so a text for 0.5 appears only when the painted value is precisely
    // 0.5f.
    const auto exact = mTextForValue.find(u);
    if (exact != mTextForValue.end())
        return exact->second;
    IParameterController* controller = GetParamController(GetPaintedParamId());
    if (controller->IsDiscrete())
    {
        const std::vector<std::string> names = controller->GetDiscreteValues();
        const int index = controller->GetDiscreteIndex();
        // An index outside the list gives an empty text instead of reading past the end.
        return index >= 0 && static_cast<std::size_t>(index) < names.size() ? names[static_cast<std::size_t>(index)]
                                                                             : std::string();
    }
    const float v = controller->GetMapping().NormalizedToValue(u);
    // Adapting drops one decimal for each further digit before the point. With a precision of 3,
    // 5.25 shows as 5.250, 52.5 as 52.50, 525 as 525.0 and 5250 as 5250.
    int d = mPrecision;
    if (mAdaptPrecision)
    {
        const float m = std::fabs(v);
        d = m < 10.0f ? std::max(mPrecision, 0) : m < 100.0f ? std::max(mPrecision - 1, 0)
                                               : m < 1000.0f ? std::max(mPrecision - 2, 0) : 0;
    }
    std::string text = Fixed(v, d);
    if (mDisplayUnit)
        text += " " + controller->GetUnitName();
    return text;
}

void TextSlider::UpdateViewFromModel(std::uint32_t paramId)
{
    if (paramId != GetPaintedParamId())
        return;
    SetText(ValueText());
    repaint();
}

void TextSlider::SetParamIdxToPaint(unsigned index)
{
    ISlider::SetParamIdxToPaint(index);
    // Value names belong to the painted parameter, so they are analysed again before the text is
    // refreshed.
    AnalyseValueNames();
    UpdateViewFromModel(GetPaintedParamId());
}

void TextSlider::Paint(juce::Graphics& graphics)
{
    SmartComponent::Paint(graphics);
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // Corner brackets mark a slider that waits for a digit. They go away once the editor opens,
    // and are left out for rounded corners.
    if (mIsArmed && !mIsEditing && GetAbsoluteCornerSize() <= 0.0f)
    {
        // The arms are 15% of the height long, so 3 px on a slider 20 px high.
        const float b = 0.15f * h;
        graphics.setColour(GetTextColour());
        const juce::PathStrokeType stroke(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
        auto bracket = [&](juce::Point<float> a, juce::Point<float> corner, juce::Point<float> c) {
            juce::Path path;
            path.startNewSubPath(a);
            path.lineTo(corner);
            path.lineTo(c);
            graphics.strokePath(path, stroke);
        };
        bracket({0, b}, {0, 0}, {b, 0});
        bracket({w - b, 0}, {w, 0}, {w, b});
        bracket({w, h - b}, {w, h}, {w - b, h});
        bracket({b, h}, {0, h}, {0, h - b});
    }
    // No colour is set here, so the fill uses whatever the graphics context holds after
    // PaintOverlay.
    if (GetPaintedEntry().mMidiAssignable.PaintOverlay(graphics))
        graphics.fillRect(getLocalBounds());
    // Painted last so that it covers everything above. A fully transparent disabled colour turns
    // it off.
    if (!isEnabled() && GetDisabledColour().getAlpha() != 0)
    {
        graphics.setColour(GetDisabledColour());
        graphics.fillRect(getLocalBounds());
    }
}

// The bar grows from the middle and the start argument is ignored. At a width of 100, a length of
// 0.5 covers x = 50 to 74.5 and -0.5 covers 25.5 to 50; the second form of the rectangle keeps its
// width positive.
void TextSlider::DrawRange(juce::Graphics& graphics, float, float length, juce::Colour colour, juce::Colour overlay)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float span = (w / 2.0f - 1.0f) * length;
    // Leaves one pixel free at the bottom: with a height of 20 and a span of 0.2, the bar is 4 px
    // high and starts at y = 15.
    const float y = h - h * mSpanHeight - 1.0f;
    const juce::Rectangle<float> area = span >= 0.0f ? juce::Rectangle<float>(w / 2.0f, y, span, h * mSpanHeight)
                                                     : juce::Rectangle<float>(w / 2.0f + span, y, -span, h * mSpanHeight);
    graphics.setColour(colour);
    graphics.fillRect(area);
    if (overlay.getAlpha() != 0)
    {
        graphics.setColour(overlay);
        graphics.fillRect(area);
    }
}

// Arms the slider on a mouse press but returns false throughout, so the press still starts a
// normal drag.
bool TextSlider::InterceptMouseEvent(std::int32_t kind, const juce::MouseEvent&, std::uint32_t&)
{
    if (kind != kSliderMouseDown || !mEditor)
        return false;
    const bool focused = hasKeyboardFocus(false) || mEditor->hasKeyboardFocus(true);
    // An armed slider that has lost the focus is armed again, since keys would no longer reach it.
    if (!mIsArmed || !focused)
    {
        mEditor->clear();
        // ShowEditor(true) turned this off, so it has to be on again before the focus can be
        // grabbed.
        setWantsKeyboardFocus(true);
        grabKeyboardFocus();
        // Set after the focus has moved, because a focus loss reported by the editor runs
        // ShowEditor(false), which clears this flag.
        mIsArmed = true;
        // Being modal sends clicks outside to inputAttemptWhenModal, which ends the typing. The
        // focus was already taken above, hence false.
        if (!isCurrentlyModal())
            enterModalState(false);
        repaint();
    }
    return false;
}

// Works only between arming and the opening of the editor; after that the editor has the focus and
// gets its keys itself.
bool TextSlider::keyPressed(const juce::KeyPress& key)
{
    bool consumed = false;
    Guarded("TextSlider::keyPressed", [&] {
        if (!mIsArmed || mIsEditing || !mEditor)
            return;
        const juce::juce_wchar c = key.getTextCharacter();
        const bool number = c != 0 && juce::String(kNumberCharacters).containsChar(c);
        const bool plainReturn = key.getKeyCode() == juce::KeyPress::returnKey
                                 && !key.getModifiers().isAnyModifierKeyDown();
        // Any other key disarms the slider and stays unconsumed, so it can still act elsewhere.
        // Return counts only without modifiers.
        if (!number && key.getKeyCode() != juce::KeyPress::escapeKey && !plainReturn)
        {
            ShowEditor(false);
            return;
        }
        consumed = mEditor->keyPressed(key);
    });
    return consumed;
}

void TextSlider::textEditorTextChanged(juce::TextEditor& editor)
{
    Guarded("TextSlider::textEditorTextChanged", [&] {
        // Only the first typed character gets past this; later changes find the editor already
        // open.
        if (!mIsArmed || mIsEditing)
            return;
        editor.setBounds(getLocalBounds());
        juce::Font font = GetFont();
        // Limits the font to the editor's height plus 2, so a large slider font still fits a low
        // slider.
        font.setHeight(std::min(static_cast<float>(editor.getHeight() + 2), font.getHeight()));
        editor.applyFontToAllText(font);
        ShowEditor(true);
    });
}

// A continuous parameter converts the number through mMapping, and numeric value names are
// searched for it. With other names the number is the index itself: 2 out of five values gives 2 /
// 4 = 0.5.
bool TextSlider::ApplyTypedNumber(float x)
{
    IParameterController* controller = GetParamController(GetPaintedParamId());
    const int n = controller->GetNbDiscreteValues();
    float value = 0.0f;
    if (n <= 0)
        value = mMapping.ValueToNormalized(x);
    else if (mHasNumericValueNames)
    {
        const std::vector<std::string> names = controller->GetDiscreteValues();
        const std::size_t count = std::min(names.size(), static_cast<std::size_t>(n));
        if (count == 0)
            return false;
        std::vector<double> numbers;
        for (std::size_t i = 0; i < count; ++i)
            numbers.push_back(juce::String(names[i]).getDoubleValue());
        std::size_t index = count;
        // Sorted names also accept numbers in between. With 1, 2, 5 a typed 3 lands on 5, the
        // first name not below it; with 5, 2, 1 it lands on 2, the first not above it.
        if (mValueNamesOrder == kValueNamesIncreasing)
            index = static_cast<std::size_t>(std::lower_bound(numbers.begin(), numbers.end(), static_cast<double>(x))
                                             - numbers.begin());
        else if (mValueNamesOrder == kValueNamesDecreasing)
            index = static_cast<std::size_t>(
                std::lower_bound(numbers.begin(), numbers.end(), static_cast<double>(x), std::greater<double>())
                - numbers.begin());
        else
        {
            const auto it = std::find(numbers.begin(), numbers.end(), static_cast<double>(x));
            if (it == numbers.end())
                return false;
            index = static_cast<std::size_t>(it - numbers.begin());
        }
        // A number beyond the last name selects the last name.
        index = std::min(index, count - 1);
        // Index 2 of five values becomes 0.5. A single value maps to 0, which avoids dividing by
        // zero.
        value = n > 1 ? static_cast<float>(index) / static_cast<float>(n - 1) : 0.0f;
    }
    else
        value = n > 1 ? static_cast<float>(std::max(static_cast<int>(x), 0)) / static_cast<float>(n - 1) : 0.0f;
    SetMainNormalizedValue(value);
    return true;
}

void TextSlider::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    Guarded("TextSlider::textEditorReturnKeyPressed", [&] {
        if (!mIsEditing)
            return;
        const double typed = editor.getText().getDoubleValue();
        // The bounds keep the conversion to float within range, and a number that isn't finite
        // counts as 0.
        const float x = std::isfinite(typed) ? static_cast<float>(std::clamp(typed, -1e30, 1e30)) : 0.0f;
        // The number has been read by now, which matters because ShowEditor(false) clears the
        // editor's text.
        if (ApplyTypedNumber(x))
            ShowEditor(false);
    });
}

void TextSlider::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    Guarded("TextSlider::textEditorEscapeKeyPressed", [&] { ShowEditor(false); });
}

// Leaving the editor drops what was typed; Return is the only way to apply it.
void TextSlider::textEditorFocusLost(juce::TextEditor&)
{
    Guarded("TextSlider::textEditorFocusLost", [&] { ShowEditor(false); });
}

void TextSlider::inputAttemptWhenModal()
{
    Guarded("TextSlider::inputAttemptWhenModal", [&] { ShowEditor(false); });
}

// The one place that switches between typing and display. Switching off also clears the text, ends
// the modal state and disarms, so the next press starts afresh.
void TextSlider::ShowEditor(bool on)
{
    mIsEditing = on;
    // The slider's own text is hidden while the editor lies over it.
    mTextDisplay = !on;
    if (mEditor)
    {
        mEditor->setVisible(on);
        mEditor->setWantsKeyboardFocus(on);
        mEditor->setInterceptsMouseClicks(on, on);
        mEditor->setCaretVisible(on);
    }
    if (on)
    {
        setWantsKeyboardFocus(false);
        if (mEditor)
            mEditor->grabKeyboardFocus();
    }
    else
    {
        if (mEditor)
            mEditor->clear();
        // Also called while the editor is being set up, when the slider was never made modal.
        if (isCurrentlyModal())
            exitModalState(0);
        mIsArmed = false;
    }
    repaint();
}

} // namespace Velmora::JuceVelmoraLib
