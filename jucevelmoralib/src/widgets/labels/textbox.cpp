/*
 * Builds text entry boxes from XML attributes, keeps a committed text in step with an embedded
 * JUCE editor, and can tie the box to a parameter. Typed text goes through CommitEditorText into
 * SetText, which filters it, stores it in the drawable, writes it back to the editor and notifies
 * on a change. The virtual OnTextChanged carries the change on to the parameter; ShowParameter
 * brings parameter values back through ShowText, which raises no change, so the two directions do
 * not feed each other. Keyboard focus moves between box and editor, and the editor losing it
 * commits the text.
 */
#include "jucevelmoralib/src/widgets/labels/textbox.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/expr/arithmeticexpression.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

const char* const TextBox::kFileNameRemovedCharacters = "\\/:*?\"<>|";
const char* const TextBox::kLimitedCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";

namespace {

constexpr const char* kCreateLocation = "Velmora::JuceVelmoraLib::TextBox::Create";
constexpr const char* kAttributeLocation = "Velmora::JuceVelmoraLib::TextBox::GetTextBoxAttribute";
// Opacity of the placeholder relative to the text colour: 179 of 255, about 70 percent.
constexpr juce::uint8 kPlaceholderAlpha = 179;

std::string Value(const XmlAttribute* attribute)
{
    // The length is given explicitly, so the copy does not depend on a terminating zero after the
    // value.
    return std::string(attribute->value(), attribute->value_size());
}

juce::String ToJuce(const std::string& text)
{
    return ToJuceString(text);
}

bool IsNumberType(int dataType)
{
    return dataType == kTextBoxDec || dataType == kTextBoxHex;
}

} // namespace

// ---- filters ------------------------------------------------------------------------------

juce::String RemoveCharactersFilter::filterNewText(juce::TextEditor& editor, const juce::String& newText)
{
    // Characters are dropped before the length is cut, so that removed ones do not use up room.
    juce::String text = newText.removeCharacters(mRemoved);
    // The selection is about to be replaced, so its length counts as free room. With a limit of
    // 10, 8 characters present and 3 of them selected, 10 - (8 - 3) = 5 new characters fit. When
    // no room is left, substring returns an empty string; a limit of 0 or less means no limit.
    if (mMaxLength > 0)
        text = text.substring(0, mMaxLength - (editor.getTotalNumChars() - editor.getHighlightedRegion().getLength()));
    return text;
}

void GlobalMouseHandler::mouseDown(const juce::MouseEvent&)
{
    // Standard exceptions are logged here instead of travelling up into JUCE's mouse dispatch.
    try
    {
        // Passing true to both calls includes child components, so a click over the inner editor
        // counts as inside the box. Without the focus test, a click elsewhere would make an idle
        // box grab the focus through SetEditing(false).
        if (!mOwner.isMouseOver(true) && mOwner.GetTextEditor().hasKeyboardFocus(true))
            mOwner.SetEditing(false);
    }
    catch (const std::exception& error)
    {
        VLOG("gui", kLogError, "Exception in the desktop click of ", mOwner.SmartComponent::GetName(), ": ", error.what());
    }
}

// ---- attributes ---------------------------------------------------------------------------

TextBoxAttributes TextBox::GetTextBoxAttribute(const XmlNode* node, UIBuilderContext& context)
{
    const std::string elementName(node->name(), node->name_size());
    const XmlAttribute* title = node->first_attribute("title");
    const std::string name =
        title != nullptr ? ResolveConstants(Value(title), context.mStringConstants) : elementName;
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    auto attr = [&](const char* attributeName) { return GetNodeAttribute(attributeName, node, style); };
    auto boolean = [&](const char* attributeName, bool& target) {
        if (const XmlAttribute* a = attr(attributeName))
            target = XmlTools::ReadBoolAttribute(a, elementName);
    };
    // Transparent white marks a colour that was not given: the constructor and ApplyEditingLook
    // compare against it to choose a fallback. An explicit transparent white could not be told
    // apart from that, so it is rejected.
    auto colour = [&](const char* attributeName, juce::Colour& target) {
        const XmlAttribute* a = attr(attributeName);
        if (a == nullptr)
            return;
        target = AColour::GetColourFromAttribute(a, context);
        if (target == juce::Colours::transparentWhite)
            throw CException(std::string("Cannot use transparentwhite colour for attribute ") + attributeName +
                                 " on component " + name + " as it is the default value",
                             kAttributeLocation, __LINE__);
    };

    TextBoxAttributes attributes;
    if (const XmlAttribute* a = attr("data-type"))
    {
        const std::string type = Value(a);
        // The position in this table becomes the TextBoxDataType value, so the order must match
        // the enum: "dec" is at index 3, which is kTextBoxDec.
        static const char* const kTypes[] = {"string", "filename", "limited-string", "dec", "hex"};
        const auto found = std::find(std::begin(kTypes), std::end(kTypes), type);
        if (found == std::end(kTypes))
            throw CException(name + ": unknown data type '" + type + "'", kAttributeLocation, __LINE__);
        attributes.dataType = static_cast<int>(found - std::begin(kTypes));
    }
    if (const XmlAttribute* a = attr("password-char"))
    {
        const juce::String text = ToJuce(Value(a));
        // The length is counted in characters of the JUCE string, not in bytes, so one non-ASCII
        // character is accepted.
        if (text.length() != 1)
            throw CException(name + ": password-char: must be only one character.", kAttributeLocation, __LINE__);
        attributes.passwordChar = text[0];
    }
    boolean("editable", attributes.editable);
    boolean("show-scrollbar", attributes.showScrollbar);
    if (const XmlAttribute* a = attr("max-length"))
        attributes.maxLength = static_cast<int>(ArithmeticExpression::evaluate(Value(a), context.mNumberConstants));
    // The return key setting is read only when a multiline attribute is present, whatever that
    // attribute's value; otherwise it keeps its default of false.
    if (attr("multiline") != nullptr)
    {
        boolean("multiline", attributes.multiline);
        boolean("return-starts-new-line", attributes.returnStartsNewLine);
    }
    boolean("immediate-text-update", attributes.immediateTextUpdate);
    colour("highlight-color", attributes.highlightColour);
    colour("highlighted-text-color", attributes.highlightedTextColour);
    colour("focused-border-color", attributes.focusedBorderColour);
    if (const XmlAttribute* a = attr("empty-text"))
        attributes.emptyText = ResolveConstants(Value(a), context.mStringConstants);
    if (const XmlAttribute* a = attr("discrete-offset"))
    {
        const double offset = ArithmeticExpression::evaluate(Value(a), context.mNumberConstants);
        // The first comparison is negated so that NaN, which fails every ordered comparison, is
        // rejected too. The check must come before the cast, because converting an out-of-range
        // double to int is undefined. The cast drops the fraction: 2.9 becomes 2.
        if (!(offset <= static_cast<double>(INT_MAX)) || offset < static_cast<double>(INT_MIN))
            throw CException(name + ": discrete-offset out of range: " + Value(a), kAttributeLocation, __LINE__);
        attributes.discreteOffset = static_cast<int>(offset);
    }
    boolean("ellipsize", attributes.ellipsize);
    return attributes;
}

std::unique_ptr<SmartComponent> TextBox::Create(const XmlNode* node, const std::string& name, UIBuilderContext& context)
{
    const TextBoxAttributes attributes = GetTextBoxAttribute(node, context);
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    // Without a "param" attribute on the node or its style, the box holds plain text and needs no
    // controller.
    if (GetNodeAttribute("param", node, style) == nullptr)
        return std::make_unique<TextBox>(name, attributes);

    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    auto box = std::make_unique<TextBoxControlled>(name, attributes, context.mParamControllerGenerator,
                                                   static_cast<std::uint32_t>(parameters.id));
    // This has to run before the controller is queried, as the checks below depend on the
    // parameter's kind.
    ApplyParametersAttributes(node, name, context, parameters, box.get(), true);
    IParameterController* controller = box->GetParamController(IViewControlled::kNoParam);
    if (!controller->IsDataParam())
    {
        // A data parameter works with each data type, since it stores bytes. A discrete one is
        // shown and read as a number, so it needs a number type.
        if (!controller->IsDiscrete())
            throw CException(name + ": TextBox parameter must be data or discrete.", kCreateLocation, __LINE__);
        if (!IsNumberType(attributes.dataType))
            throw CException(name + ": TextBox with discrete param must have data-type=\"dec\" or data-type=\"hex\".",
                             kCreateLocation, __LINE__);
    }
    // Shows the parameter's current value at once, before a change notification arrives.
    box->UpdateViewFromModel(IViewControlled::kNoParam);
    return box;
}

// ---- construction -------------------------------------------------------------------------

TextBox::TextBox(const std::string& name, const TextBoxAttributes& attributes)
    : SmartComponent(name)
    , mDataType(attributes.dataType)
    , mEditor(ToJuceString(name + " TextEditor"))
    , mEditable(attributes.editable)
    , mShowScrollbar(attributes.showScrollbar)
    , mEmptyText(attributes.emptyText)
    , mImmediateTextUpdate(attributes.immediateTextUpdate)
    , mDiscreteOffset(attributes.discreteOffset)
    , mEllipsize(attributes.ellipsize)
    , mFocusedBorderColour(attributes.focusedBorderColour)
{
    // The editor shows the committed text; the drawable only paints background and border.
    mTextDisplay = false;
    // The desktop keeps a plain pointer to the handler, so the destructor has to remove it again.
    juce::Desktop::getInstance().addGlobalMouseListener(&mGlobalMouseHandler);

    mEditor.setEnabled(mEditable);
    UpdateBackground();
    addAndMakeVisible(mEditor);
    mEditor.addListener(this);
    // Clicks reach the box, which hands them to the editor.
    mEditor.setInterceptsMouseClicks(false, false);
    setWantsKeyboardFocus(true);

    switch (mDataType)
    {
    case kTextBoxFileName:
        // Passing true gives the editor ownership of the filter, which it deletes itself.
        mEditor.setInputFilter(new RemoveCharactersFilter(kFileNameRemovedCharacters, attributes.maxLength), true);
        break;
    case kTextBoxLimitedString:
        mEditor.setInputRestrictions(attributes.maxLength, kLimitedCharacters);
        break;
    case kTextBoxDec:
        mEditor.setInputRestrictions(attributes.maxLength, "0123456789");
        break;
    case kTextBoxHex:
        // The lowercase x is allowed so that the "0x" prefix written by WriteNumber can also be
        // typed.
        mEditor.setInputRestrictions(attributes.maxLength, "0123456789ABCDEFabcdefx");
        break;
    default:
        // An empty character set allows all characters, leaving just the length limit. A filter is
        // still installed, and FilterInputText uses it.
        mEditor.setInputRestrictions(attributes.maxLength, {});
        break;
    }

    if (attributes.passwordChar != 0)
        mEditor.setPasswordCharacter(attributes.passwordChar);
    // The editor paints no background, outline or shadow of its own, so that those of the box show
    // through.
    for (const int id : {juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                         juce::TextEditor::focusedOutlineColourId, juce::TextEditor::shadowColourId})
        mEditor.setColour(id, juce::Colours::transparentBlack);
    SetBackgroundColour(juce::Colours::black);
    SetTextColour(juce::Colours::white);
    SetBorderColour(juce::Colours::white);
    // Transparent white means the attribute was absent; the editor then keeps the colour of its
    // look and feel.
    if (attributes.highlightColour != juce::Colours::transparentWhite)
        mEditor.setColour(juce::TextEditor::highlightColourId, attributes.highlightColour);
    if (attributes.highlightedTextColour != juce::Colours::transparentWhite)
        mEditor.setColour(juce::TextEditor::highlightedTextColourId, attributes.highlightedTextColour);
    mEditor.setMultiLine(attributes.multiline);
    mEditor.setReturnKeyStartsNewLine(attributes.returnStartsNewLine);
    mEditor.setScrollbarsShown(mShowScrollbar);
    if (!mEmptyText.empty())
        SetEmptyText(mEmptyText);
    // Sets the border to mNormalBorderColour, which is transparent until
    // UpdateAfterChildrenLoading takes over the loaded colour.
    ApplyEditingLook(false);
}

TextBox::~TextBox()
{
    // Both registrations are undone while the members still exist; otherwise the desktop would
    // later call a destroyed handler.
    juce::Desktop::getInstance().removeGlobalMouseListener(&mGlobalMouseHandler);
    mEditor.removeListener(this);
}

// ---- text ---------------------------------------------------------------------------------

std::string TextBox::GetEditorText() const
{
    return mEditor.getText().toStdString();
}

void TextBox::ShowText(const std::string& text)
{
    // The drawable holds the committed text, which SetText compares against and Escape restores.
    // The editor is set without a change message, since textEditorTextChanged would otherwise
    // commit again.
    ADrawable::SetText(text);
    mEditor.setText(ToJuce(text), false);
}

void TextBox::SetText(const std::string& text)
{
    const std::string filtered = FilterInputText(text, mDataType);
    // Must be read before ShowText overwrites it.
    const std::string previous = ADrawable::GetText();
    // Runs even when the committed text stays the same, because the editor may show another
    // spelling. With "12" committed in a "dec" box and "012" typed, the filter gives "12": the
    // editor is corrected and nobody is notified.
    ShowText(filtered);
    if (filtered == previous)
        return;
    // Virtual: in a TextBoxControlled this also writes the parameter, before the signals below go
    // out.
    OnTextChanged();
    Emit(mSignalTextChanged, filtered);
    Emit(mSignalTextChangedVoid);
}

void TextBox::SetTextBoxText(const std::string& text)
{
    SetText(text);
    mEditor.moveCaretToStartOfLine(false);
    if (mEllipsize)
    {
        ADrawable::SetText(text);
        UpdateOverflowState();
    }
}

void TextBox::CommitEditorText()
{
    SetText(GetEditorText());
}

void TextBox::SetEmptyText(const std::string& text)
{
    // Kept because SetTextColour and UpdateAfterChildrenLoading set the placeholder again when the
    // text colour may have changed.
    mEmptyText = text;
    mEditor.setTextToShowWhenEmpty(ToJuce(text), mTextColour.withAlpha(kPlaceholderAlpha));
}

void TextBox::SetInputRestrictions(int maxLength, const std::string& allowedCharacters)
{
    mEditor.setInputRestrictions(maxLength, ToJuce(allowedCharacters));
}

void TextBox::NotifyTextBoxListeners(bool validated)
{
    CallListeners([this, validated](ISmartComponentListener* listener) {
        listener->onSmartComponentTextValidated(this, validated);
    });
}

void TextBox::OnTextChanged()
{
    CallListeners([this](ISmartComponentListener* listener) { listener->onSmartComponentTextUpdated(this); });
}

bool TextBox::UpdateOverflowState()
{
    if (!mEllipsize)
        return false;
    const float textWidth = mEditor.getFont().getStringWidthFloat(mEditor.getText());
    // Five pixels of tolerance: an editor 100 wide overflows once its text is wider than 105.
    const bool overflowing = static_cast<float>(mEditor.getWidth() + 5) < textWidth;
    // Signals go out on a transition only, so repeated calls with the same state stay silent.
    if (overflowing == mOverflowing)
        return false;
    mOverflowing = overflowing;
    if (overflowing)
        Emit(mSignalSetEllipsized);
    else
        Emit(mSignalSetNotEllipsized);
    return true;
}

bool TextBox::ReadNumber(const std::string& text, int dataType, std::uint32_t& value, const char* location)
{
    const bool hex = dataType == kTextBoxHex;
    std::size_t start = 0;
    // A lone "0x" leaves no digits after the prefix, so start equals the size and the text is
    // invalid, as is an empty one.
    if (hex && text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        start = 2;
    std::uint64_t number = 0;
    bool tooBig = false;
    bool valid = start < text.size();
    for (std::size_t i = start; i < text.size() && valid; ++i)
    {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        valid = digit >= 0;
        // After the cap is reached the loop still checks the remaining characters, so a long
        // number with a bad character at its end is refused, not capped.
        if (!valid || tooBig)
            continue;
        number = number * (hex ? 16u : 10u) + static_cast<std::uint64_t>(digit);
        // Checked after each digit, so number is at most 0xFFFFFFFF before the next multiplication
        // and 64 bits cannot overflow. For example, decimal 4294967296 is capped to 4294967295 and
        // still counts as valid.
        if (number > 0xFFFFFFFFull)
        {
            tooBig = true;
            number = 0xFFFFFFFFull;
        }
    }
    // On failure the caller's value is left untouched.
    if (!valid)
    {
        VLOG("gui", kLogError, location, ": the text entered in textbox is non ", hex ? "hexa" : "", "decimal : ", text);
        return false;
    }
    if (tooBig)
        VLOG("gui", kLogWarning, "the integer entered in textbox is too big : ", text, ".");
    value = static_cast<std::uint32_t>(number);
    return true;
}

std::string TextBox::WriteNumber(std::uint32_t value, int dataType)
{
    // The longest results, "4294967295" and "0xffffffff", take 10 characters plus the terminating
    // zero.
    char text[16];
    if (dataType == kTextBoxHex)
        std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
    else
        std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
    return text;
}

std::string TextBox::FilterInputText(const std::string& text, int dataType)
{
    // Lets a number box be cleared without the error that ReadNumber logs for an empty text.
    if (text.empty())
        return text;
    if (IsNumberType(dataType))
    {
        // Reading and rewriting gives each number one spelling, so that SetText can detect changes
        // by comparing strings: "007" becomes "7" in decimal, and "FF" becomes "0xff" in
        // hexadecimal.
        std::uint32_t value = 0;
        if (!ReadNumber(text, dataType, value, "TextBox::FilterInputText"))
            return {};
        return WriteNumber(value, dataType);
    }
    // Texts go through the filter installed in this box's own editor, whatever dataType was
    // passed, so SetInputRestrictions changes the result here as well.
    juce::TextEditor::InputFilter* filter = mEditor.getInputFilter();
    if (filter == nullptr)
        return text;
    // As if the whole text were typed into an empty editor.
    juce::TextEditor empty;
    return filter->filterNewText(empty, ToJuce(text)).toStdString();
}

// ---- editing ------------------------------------------------------------------------------

bool TextBox::IsEditing() const
{
    return mEditable && isEnabled() && mEditor.hasKeyboardFocus(true);
}

void TextBox::SetEditable(bool editable)
{
    if (!editable)
    {
        // Typed text is committed and the focus taken back while the box is still editable; the
        // editor is disabled afterwards.
        CommitEditorText();
        SetEditing(false);
    }
    mEditable = editable;
    mEditor.setEnabled(mEditable);
    UpdateBackground();
}

void TextBox::ApplyEditingLook(bool on)
{
    if (on)
    {
        // Without a focused border colour the text colour is used. The caret gets the same colour
        // as the border.
        const juce::Colour colour =
            mFocusedBorderColour == juce::Colours::transparentWhite ? mTextColour : mFocusedBorderColour;
        SetBorderColour(colour);
        mEditor.setColour(juce::CaretComponent::caretColourId, colour);
    }
    else
    {
        SetBorderColour(mNormalBorderColour);
    }
    repaint();
}

void TextBox::SetEditing(bool on)
{
    // Only the look changes here; the focus calls below start or end the editing itself.
    ApplyEditingLook(on);
    if (on)
    {
        mEditor.grabKeyboardFocus();
        return;
    }
    // Clears the selection but leaves the caret in place.
    mEditor.setHighlightedRegion(juce::Range<int>::emptyRange(mEditor.getCaretPosition()));
    // focusOfChildComponentChanged turns the box's wish for focus off during editing, and JUCE
    // would then leave the focus in the child editor. The wish is switched on for the grab and the
    // earlier setting put back.
    const bool wanted = getWantsKeyboardFocus();
    setWantsKeyboardFocus(true);
    // JUCE expects a component to be showing when it grabs the focus. Taking it from the editor
    // leads to textEditorFocusLost, which commits the text.
    if (isShowing())
        grabKeyboardFocus();
    setWantsKeyboardFocus(wanted);
}

void TextBox::UpdateBackground()
{
    SetBackgroundColour(mEditable && isEnabled() ? mEditableBgColour : mDisabledColour);
    repaint();
}

// ---- drawable and layout ------------------------------------------------------------------

void TextBox::SetTextColour(juce::Colour colour)
{
    ADrawable::SetTextColour(colour);
    // Setting the editor's colour affects text inserted later; applyColourToAllText below
    // recolours what is already there.
    mEditor.setColour(juce::TextEditor::textColourId, colour);
    mEditor.setTextToShowWhenEmpty(ToJuce(mEmptyText), colour.withAlpha(kPlaceholderAlpha));
    mEditor.applyColourToAllText(colour, true);
}

void TextBox::SetFont(const juce::Font& font)
{
    ADrawable::SetFont(font);
    mEditor.applyFontToAllText(GetScaledFont(), true);
}

void TextBox::PlaceEditor()
{
    // The drawable's text rectangle, as the drawn text would use it.
    const float width = static_cast<float>(mWidth);
    const float height = static_cast<float>(mHeight);
    // Text position and size are fractions of the box. At width 200 with mTextX 0.1 and mRelX 0,
    // the left edge is 20.
    const float left = (mTextX + mRelX) * width;
    const float top = std::trunc((mTextY + mRelY) * height);
    // A positive mTextW is a share of the drawable width; otherwise the area takes what remains
    // right of mTextX. With both widths at 200 and mTextX 0.1, an mTextW of 0.5 gives 100, while 0
    // gives 200 - 20 = 180. The height works alike.
    const float areaW = mTextW > 0.0f ? mTextW * GetDrawableWidth() : GetDrawableWidth() - width * mTextX;
    const float areaH = mTextH > 0.0f ? mTextH * GetDrawableHeight() : GetDrawableHeight() - height * mTextY;
    // Before the first layout there is no size to scale by.
    if (mWidth <= 0 || mHeight <= 0)
        mEditor.setBounds(getLocalBounds());
    else
        mEditor.setBounds(juce::Rectangle<float>(left, top, areaW, areaH).toNearestInt());
    const juce::Font font = GetScaledFont();
    // Centres a single line vertically: an editor 30 high with a font height of 14 gets a top
    // indent of 8. A font taller than the editor gets 0.
    if (!mEditor.isMultiLine())
        mEditor.setIndents(4, std::max(0, static_cast<int>((static_cast<float>(mEditor.getHeight()) - font.getHeight()) / 2.0f)));
    mEditor.applyFontToAllText(font, true);
}

void TextBox::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    mTextDisplay = false;
    PlaceEditor();
    mEditor.setColour(juce::TextEditor::textColourId, mTextColour);
    mEditor.applyColourToAllText(mTextColour, true);
    if (!mEmptyText.empty())
        SetEmptyText(mEmptyText);
    // The loaded border colour becomes the resting one. A box without a border rests on a
    // transparent one, and mBorder is switched on below so that the editing look has a border to
    // colour. The old mBorder must therefore be read first.
    if (mBorder)
        mNormalBorderColour = mBorderColour;
    else
        mNormalBorderColour = mBorderColour = juce::Colours::transparentWhite;
    mBorder = true;
    // Has to be saved before UpdateBackground, which may replace mBackgroundColour with the
    // disabled colour.
    mEditableBgColour = mBackgroundColour;
    UpdateBackground();
}

void TextBox::resizedChildren()
{
    SmartComponent::resizedChildren();
    PlaceEditor();
}

void TextBox::enablementChanged()
{
    SmartComponent::enablementChanged();
    UpdateBackground();
}

// ---- focus and mouse ----------------------------------------------------------------------

void TextBox::focusGained(juce::Component::FocusChangeType cause)
{
    Guarded("focusGained", [&] {
        // Only Tab or a click on the box passes the focus on to the editor. The direct grab in
        // SetEditing(false) must not, or ending an edit would start it again.
        if (cause == juce::Component::focusChangedByTabKey ||
            (cause == juce::Component::focusChangedByMouseClick && isMouseOver(false)))
        {
            if (mEditable && isEnabled())
            {
                mEditor.grabKeyboardFocus();
                mEditor.moveCaretToEnd();
            }
        }
    });
}

void TextBox::focusOfChildComponentChanged(juce::Component::FocusChangeType)
{
    Guarded("focusOfChildComponentChanged", [&] {
        const bool editing = IsEditing();
        // While the editor has the focus the box must not want it, otherwise a click on the box
        // would take it away from the editor. Once editing ends, the box can be reached by Tab or
        // click again.
        setWantsKeyboardFocus(!editing);
        ApplyEditingLook(editing);
        if (!editing)
            mEditor.setHighlightedRegion(juce::Range<int>::emptyRange(mEditor.getCaretPosition()));
    });
}

void TextBox::mouseDown(const juce::MouseEvent& event)
{
    SmartComponent::mouseDown(event);
    Guarded("mouseDown", [&] {
        if (!mEditable || !isEnabled())
            return;
        mEditor.grabKeyboardFocus();
        ApplyEditingLook(true);
        // The editor does not intercept clicks, so the event is passed by hand, in the editor's
        // coordinates, to place the caret. The focus is grabbed beforehand.
        mEditor.mouseDown(event.getEventRelativeTo(&mEditor));
        repaint();
    });
}

void TextBox::mouseDrag(const juce::MouseEvent& event)
{
    SmartComponent::mouseDrag(event);
    Guarded("mouseDrag", [&] {
        if (mEditable && isEnabled() && mEditor.isEnabled() && mEditor.isCaretVisible() && !mEditor.isReadOnly())
            mEditor.mouseDrag(event.getEventRelativeTo(&mEditor));
    });
}

void TextBox::mouseDoubleClick(const juce::MouseEvent& event)
{
    SmartComponent::mouseDoubleClick(event);
    Guarded("mouseDoubleClick", [&] {
        if (!mEditable || !isEnabled())
            return;
        const juce::String text = mEditor.getText();
        const int caret = mEditor.getCaretPosition();
        // The selection runs from the start of the caret's line to the end of the whole text. In
        // "ab\ncde" with the caret at 4, the last line break before it is at 2, so 3 to 6 is
        // selected. Without a line break the search gives -1 and the selection starts at 0.
        const int lineStart = text.substring(0, caret).lastIndexOfChar('\n') + 1;
        mEditor.setHighlightedRegion({lineStart, text.length()});
        repaint();
    });
}

void TextBox::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // The editor passes a wheel move it cannot use up to its parent, which is this box. The flag
    // stops that from looping.
    if (mInWheel)
        return;
    Guarded("mouseWheelMove", [&] {
        juce::Component::mouseWheelMove(event, wheel);
        if (!mShowScrollbar)
            return;
        mInWheel = true;
        mEditor.mouseWheelMove(event.getEventRelativeTo(&mEditor), wheel);
        mInWheel = false;
    });
    // An exception in the editor skips the reset inside the lambda; this one makes sure later
    // wheel moves are not ignored.
    mInWheel = false;
}

// ---- editor events ------------------------------------------------------------------------

void TextBox::textEditorTextChanged(juce::TextEditor&)
{
    Guarded("textEditorTextChanged", [&] {
        // Commits on each edit, so the filter rewrites text while it is typed: "F" in a hex box
        // turns into "0xf" at once. Otherwise the text waits for Return, focus loss or another
        // explicit commit.
        if (mImmediateTextUpdate)
            CommitEditorText();
    });
}

void TextBox::textEditorReturnKeyPressed(juce::TextEditor&)
{
    Guarded("textEditorReturnKeyPressed", [&] {
        // Where Return starts a new line it belongs to the text and does not end the edit.
        if (!mEditor.isEnabled() || mEditor.getReturnKeyStartsNewLine())
            return;
        // Committing and leaving the editor come first, so receivers of the signal find the new
        // text in place.
        CommitEditorText();
        SetEditing(false);
        Emit(mSignalReturnKeyPressed);
        NotifyTextBoxListeners(true);
    });
}

void TextBox::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    Guarded("textEditorEscapeKeyPressed", [&] {
        if (!mEditor.isEnabled())
            return;
        // The committed text goes back into the editor before the focus moves, so that the commit
        // on focus loss finds the old text and not the abandoned one. With immediate updates the
        // typing has already been committed, and that is the text restored.
        mEditor.setText(ToJuce(ADrawable::GetText()), false);
        SetEditing(false);
        // Called although the committed text did not change: listeners are told, and a bound box
        // writes its parameter again.
        OnTextChanged();
        Emit(mSignalEscapeKeyPressed);
        NotifyTextBoxListeners(false);
    });
}

void TextBox::textEditorFocusLost(juce::TextEditor&)
{
    Guarded("textEditorFocusLost", [&] { CommitEditorText(); });
}

// ---- signals and slots --------------------------------------------------------------------

bool TextBox::GetSignalLazily(const std::string& name)
{
    // A signal is created and registered when its name is first requested; until then its member
    // stays null.
    auto make = [&](std::unique_ptr<SignalVoid>& member) {
        member = std::make_unique<SignalVoid>();
        RegisterSignal(name, member.get());
        return true;
    };
    if (name == "ReturnKeyPressed") return make(mSignalReturnKeyPressed);
    if (name == "EscapeKeyPressed") return make(mSignalEscapeKeyPressed);
    if (name == "SetEllipsized") return make(mSignalSetEllipsized);
    if (name == "SetNotEllipsized") return make(mSignalSetNotEllipsized);
    return SmartComponent::GetSignalLazily(name);
}

bool TextBox::GetSlotLazily(const std::string& name)
{
    if (name == "SetTextBoxText")
        RegisterSlotString(name, [this](const std::string& text) { SetTextBoxText(text); });
    else if (name == "SetEditable")
        RegisterSlotInt(name, [this](int value) { SetEditable(value != 0); });
    else if (name == "OpenEditor")
        RegisterSlotInt(name, [this](int value) { SetEditing(value != 0); });
    else
        return SmartComponent::GetSlotLazily(name);
    return true;
}

// ---- the parameter-bound box --------------------------------------------------------------

TextBoxControlled::TextBoxControlled(const std::string& name, const TextBoxAttributes& attributes,
                                     IParameterControllerGenerator* generator, std::uint32_t paramId)
    : TextBox(name, attributes)
    , IViewControlled(generator, paramId, this)
{
}

std::vector<std::uint8_t> TextBoxControlled::EncodeText(const std::string& text, int dataType)
{
    if (!IsNumberType(dataType))
        return std::vector<std::uint8_t>(text.begin(), text.end());
    std::uint32_t value = 0;
    if (!ReadNumber(text, dataType, value, "TextBoxControlled::EncodeText"))
        return {};
    // Lowest byte first: "0x1234" becomes 34 12 00 00.
    return {static_cast<std::uint8_t>(value & 0xFFu), static_cast<std::uint8_t>((value >> 8) & 0xFFu),
            static_cast<std::uint8_t>((value >> 16) & 0xFFu), static_cast<std::uint8_t>((value >> 24) & 0xFFu)};
}

void TextBoxControlled::OnTextChanged()
{
    TextBox::OnTextChanged();
    // Without an attached parameter there is no controller to write to.
    if (mEntries.empty())
        return;
    IParameterController* controller = GetParamController(kNoParam);
    const std::string text = ADrawable::GetText();
    if (controller->IsDataParam())
    {
        std::vector<std::uint8_t> data = EncodeText(text, mDataType);
        const void* current = nullptr;
        std::uint32_t size = 0;
        // Only the size is needed here, as the new block must fill the parameter exactly.
        controller->GetData(current, size);
        // Shorter data is padded with zeros and longer data is cut. "abc" in 8 bytes gets five
        // zeros, a number in 2 bytes keeps its low half (0x12345 leaves 45 23), and an unreadable
        // number becomes all zeros.
        data.resize(size, 0);
        SetDataOnActiveParams(data.data(), size, true);
        return;
    }
    std::uint32_t typed = 0;
    // Empty, unreadable or longer than 9 characters, a "0x" prefix included: the entry is dropped
    // and the parameter's current value is shown again.
    if (text.empty() || text.size() > 9 || !ReadNumber(text, mDataType, typed, "TextBoxControlled::OnTextChanged"))
    {
        ShowParameter();
        return;
    }
    const int n = controller->GetNbDiscreteValues();
    // Computed in 64 bits so that subtracting a negative offset cannot overflow.
    long long index = static_cast<long long>(typed) - mDiscreteOffset;
    bool clamped = false;
    // The upper bound is applied first, so that with no values at all the index goes to -1 and
    // then up to 0. With 16 values and offset 1, typing 20 gives 19, which is clamped to 15.
    if (index > n - 1)
    {
        index = n - 1;
        clamped = true;
    }
    if (index < 0)
    {
        index = 0;
        clamped = true;
    }
    // Spreads the indices over 0 to 1: with 16 values, index 15 gives 1.0. A single value would
    // divide by zero, so it maps to 0.
    const float value = n <= 1 ? 0.0f : static_cast<float>(index) / static_cast<float>(n - 1);
    SetValueOnActiveParams(value, clamped);
}

void TextBoxControlled::UpdateViewFromModel(std::uint32_t)
{
    // Parameter notifications come from the host, timers and posted messages.
    Guarded("UpdateViewFromModel", [&] { ShowParameter(); });
}

void TextBoxControlled::ShowParameter()
{
    if (mEntries.empty())
        return;
    IParameterController* controller = GetParamController(kNoParam);
    std::string text;
    if (controller->IsDataParam())
    {
        const void* data = nullptr;
        std::uint32_t size = 0;
        controller->GetData(data, size);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        if (!IsNumberType(mDataType))
        {
            if (bytes != nullptr)
            {
                // The text ends at the first zero byte, which drops the padding added when
                // writing, or at the end of the block if there is none.
                const auto* end = std::find(bytes, bytes + size, std::uint8_t{0});
                text.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(end - bytes));
            }
        }
        else
        {
            std::uint32_t value = 0;
            // Reverses EncodeText. A block shorter than 4 bytes leaves the missing high bytes at
            // zero, and bytes past the fourth are ignored.
            for (std::uint32_t i = 0; i < 4 && i < size && bytes != nullptr; ++i)
                value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
            text = WriteNumber(value, mDataType);
        }
    }
    else
    {
        const int n = controller->GetNbDiscreteValues();
        // Reverses the mapping in OnTextChanged. With 16 values, index 7 is stored as 7/15, and 16
        // * 7/15 = 7.47 truncates to 7. The value 1.0 gives 16, which the clamp brings back to 15.
        const int index =
            n <= 0 ? 0 : std::clamp(static_cast<int>(std::trunc(static_cast<float>(n) * controller->GetValue())), 0, n - 1);
        text = WriteNumber(static_cast<std::uint32_t>(index + mDiscreteOffset), mDataType);
    }
    // An unchanged value leaves the editor alone, so repeated notifications do not reset it.
    if (text == ADrawable::GetText())
        return;
    // ShowText and not SetText: the latter would call OnTextChanged and write the value just read
    // back to the parameter.
    ShowText(text);
    repaint();
}

} // namespace Velmora::JuceVelmoraLib
