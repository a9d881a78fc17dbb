/*
 * Turns button markup into a clickable component with an on/off state, and keeps its texts,
 * colours, images and signals in step with that state. Create reads the attributes into plain
 * structs and applies them; once children are loaded, the colours then in effect become the
 * off-state look. Mouse handlers and slots both go through SetState, which swaps the look first
 * and then informs signals and listeners. Painting reads the stored state and the hover and
 * enabled flags, drawing the state image, then the base content, then the icon glyph. Icon and
 * label share the width through UpdateIconLayout, which has to run again whenever the size, the
 * glyph or the presence of a label changes.
 */
#include "jucevelmoralib/src/widgets/buttons/button.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/expr/arithmeticexpression.h"
#include "jucevelmoralib/src/afont.h"
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <cmath>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

// These names are handed to CException as the place of the error, so they should follow the
// methods if those are renamed.
constexpr const char* kSetToggleLocation = "Velmora::JuceVelmoraLib::Button::SetToggleAttributes";
constexpr const char* kGetToggleLocation = "Velmora::JuceVelmoraLib::Button::GetToggleAttribute";
constexpr const char* kGetIconLocation = "Velmora::JuceVelmoraLib::Button::GetIconAttribute";

// Copies by explicit length, so the attribute value does not have to end in a null character. A
// missing attribute gives the same empty string as an empty one; callers that must tell them apart
// test the pointer first.
std::string Text(const XmlAttribute* attribute)
{
    return attribute != nullptr ? std::string(attribute->value(), attribute->value_size()) : std::string();
}

// Tells DrawStateImage whether tinting through the image's alpha could show anything. An invalid
// image counts as fully transparent, and the scan stops at the first pixel with some alpha, so the
// full cost falls on images that really are transparent.
bool AlphaAllZero(const juce::Image& image)
{
    if (!image.isValid())
        return true;
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (data.getPixelColour(x, y).getAlpha() != 0)
                return false;
    return true;
}

} // namespace

Button::Button(const std::string& name, bool toggle)
    : SmartComponent(name)
    , mToggle(toggle)
{
}

Button::~Button() = default;

// ---- attributes ---------------------------------------------------------------------------

ButtonToggleAttributes Button::GetToggleAttribute(const XmlNode* node, const std::string& elementName,
                                                  UIBuilderContext& context)
{
    ButtonToggleAttributes result;
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    // Looks in the node together with its predefined style, so an attribute may come from either.
    // A null result means that neither has it and the default in the struct stays.
    auto attr = [&](const char* name) { return GetNodeAttribute(name, node, style); };
    auto path = [&](const char* name) { return ResolveConstants(Text(attr(name)), context.mStringConstants); };
    // Leaves the target at its default when the attribute is absent. A colour equal to the "not
    // set" marker is refused, because later code could not tell it from an absent attribute; the
    // line argument is merely passed on to the exception.
    auto colour = [&](const char* name, juce::Colour& target, int line) {
        const XmlAttribute* a = attr(name);
        if (a == nullptr)
            return;
        target = AColour::GetColourFromAttribute(a, context);
        if (!IsColourSet(target))
            throw CException("Cannot use transparentwhite colour for attribute " + std::string(name) + " on component " +
                                 elementName + "as it is the default value",
                             kGetToggleLocation, line);
    };

    // The shorthand comes first so that the single-image attributes below can override parts of
    // it. With base "knob" it gives "knobOn.png" and "knobHoverOn.png"; with no-hover-img true the
    // hover path is also "knobOn.png", so HoverImageDiffers sees no difference.
    if (attr("img-path") != nullptr)
    {
        const std::string base = path("img-path");
        const XmlAttribute* noHover = attr("no-hover-img");
        const std::string hover = noHover != nullptr && XmlTools::ReadBoolAttribute(noHover, elementName) ? "" : "Hover";
        result.imgOn = base + "On.png";
        result.imgOff = base + "Off.png";
        result.imgHoverOn = base + hover + "On.png";
        result.imgHoverOff = base + hover + "Off.png";
    }
    // Also replaces the hover path, so a button given just img-on does not lose its picture under
    // the mouse. This is why img-hover-on and img-hover-off have to be read after img-on and
    // img-off.
    if (attr("img-on") != nullptr)
        result.imgOn = result.imgHoverOn = path("img-on");
    if (attr("img-off") != nullptr)
        result.imgOff = result.imgHoverOff = path("img-off");
    if (attr("img-disable") != nullptr)
        result.imgDisable = path("img-disable");
    if (attr("img-hover-off") != nullptr)
        result.imgHoverOff = path("img-hover-off");
    if (attr("img-hover-on") != nullptr)
        result.imgHoverOn = path("img-hover-on");
    // A monostable button is on while held: it must react to the press, and it is no toggle, so
    // ButtonMouseUp switches it off. The value may be a string constant, hence the resolving
    // before the conversion.
    if (const XmlAttribute* a = attr("monostable"))
    {
        const bool monostable =
            XmlTools::StringToBool(ResolveConstants(Text(a), context.mStringConstants), elementName, "monostable");
        result.toggle = !monostable;
        result.trigOnMouseDown = monostable;
    }
    if (const XmlAttribute* a = attr("right-click-only"))
        result.rightClickOnly = XmlTools::ReadBoolAttribute(a, elementName);
    // Read after monostable so that an explicit value replaces the press behaviour chosen there.
    if (const XmlAttribute* a = attr("istrigonmousedown"))
        result.trigOnMouseDown = XmlTools::ReadBoolAttribute(a, elementName);
    if (const XmlAttribute* a = attr("text-active"))
        result.textActive = Text(a);
    if (const XmlAttribute* a = attr("icon-text-active"))
        result.iconTextActive = Text(a);
    colour("text-color-active", result.textColorActive, 663);
    colour("text-color-hover", result.textColorHover, 674);
    colour("bg-active-color", result.bgActiveColor, 685);
    colour("border-active-color", result.borderActiveColor, 697);
    colour("border-hover-color", result.borderHoverColor, 707);
    colour("hover-active-color", result.hoverActiveColor, 718);
    return result;
}

ButtonIconAttributes Button::GetIconAttribute(const XmlNode* node, const std::string& elementName,
                                              UIBuilderContext& context)
{
    ButtonIconAttributes result;
    result.iconMode = true;
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    auto attr = [&](const char* name) { return GetNodeAttribute(name, node, style); };
    // Numbers may be arithmetic expressions that use the context's number constants, not just
    // literals.
    auto number = [&](const XmlAttribute* a) {
        return static_cast<float>(ArithmeticExpression::evaluate(Text(a), context.mNumberConstants));
    };
    if (const XmlAttribute* a = attr("icon-font"))
        result.iconFont = ResolveConstants(Text(a), context.mStringConstants);
    if (const XmlAttribute* a = attr("icon-fontsize"))
        result.fontSize = number(a);
    if (const XmlAttribute* a = attr("icon-text"))
        result.iconText = Text(a);
    const XmlAttribute* margin = attr("icon-margin");
    const XmlAttribute* before = attr("icon-margin-before");
    const XmlAttribute* after = attr("icon-margin-after");
    // icon-margin stands for both sides, so combining it with a one-sided margin would be
    // ambiguous and is rejected instead of letting one win silently.
    if (margin != nullptr && (before != nullptr || after != nullptr))
        throw CException(elementName + ": Can't set " + "icon-margin" + " if " + "icon-margin-before" + " or " +
                             "icon-margin-after" + " is set.",
                         kGetIconLocation, 762);
    // Margins arrive in pixels. Clearing marginsRelative tells UpdateIconLayout to convert them
    // into fractions of the width, once, when a width is known. A side that is not given stays at
    // -1, which the layout reads as "use the default".
    if (margin != nullptr)
    {
        result.marginBefore = result.marginAfter = number(margin);
        result.marginsRelative = false;
    }
    if (before != nullptr)
    {
        result.marginBefore = number(before);
        result.marginsRelative = false;
    }
    if (after != nullptr)
    {
        result.marginAfter = number(after);
        result.marginsRelative = false;
    }
    if (const XmlAttribute* a = attr("vertical-icon"))
        result.verticalIcon = XmlTools::ReadBoolAttribute(a, elementName);
    if (const XmlAttribute* a = attr("text-before-icon"))
        result.textBeforeIcon = XmlTools::ReadBoolAttribute(a, elementName);
    return result;
}

// The toggle flag is a constructor argument, so the attributes are parsed before the button
// exists. An "icon-button" gets the same toggle attributes as a plain button and then the icon
// settings on top. Exceptions from parsing or image loading leave this method, and the unique_ptr
// frees the half-built button.
std::unique_ptr<SmartComponent> Button::Create(const XmlNode* node, const std::string& name, UIBuilderContext& context)
{
    const std::string elementName(node->name(), node->name_size());
    const ButtonToggleAttributes toggle = GetToggleAttribute(node, elementName, context);
    auto button = std::make_unique<Button>(name, toggle.toggle);
    button->SetToggleAttributes(toggle);
    if (elementName == "icon-button")
        button->SetIconAttributes(GetIconAttribute(node, elementName, context));
    return button;
}

void Button::SetToggleAttributes(const ButtonToggleAttributes& a)
{
    const std::pair<const char*, const std::string*> images[] = {{"img-on", &a.imgOn},
                                                                 {"img-off", &a.imgOff},
                                                                 {"img-hover-on", &a.imgHoverOn},
                                                                 {"img-hover-off", &a.imgHoverOff},
                                                                 {"img-disable", &a.imgDisable}};
    // Empty paths mean "no such image" and are skipped; a path that is given but cannot be loaded
    // is an error that stops the creation of the button.
    for (const auto& [imageName, imagePath] : images)
        if (!imagePath->empty() && !LoadNamedImage(imageName, *imagePath, true))
            throw CException("Can't find image for button " + GetName(), kSetToggleLocation, 515);
    SetSizeFromImage("img-on");
    SetClickOnMouseDown(a.trigOnMouseDown);
    // Switches on state-dependent text colours even if no active colour was given.
    // UpdateAfterChildrenLoading later supplies the off colour and replaces an unset active colour
    // by it, so such a button looks the same in both states.
    mTextColoursSet = true;
    mActiveTextColour = a.textColorActive;
    if (mState)
        SetTextColour(mActiveTextColour);
    mHoverTextColour = a.textColorHover;
    mBgColoursSet = true;
    mBgActiveColour = a.bgActiveColor;
    if (mState)
        SetBackgroundColour(mBgActiveColour);
    mBorderColoursSet = true;
    mBorderActiveColour = a.borderActiveColor;
    mBorderHoverColour = a.borderHoverColor;
    mTextActive = a.textActive;
    mIconTextActive = a.iconTextActive;
    mRightClickOnly = a.rightClickOnly;
    mHoverActiveColour = a.hoverActiveColor;
}

// Replaces the icon settings as a whole, font included. The font must be loaded and given its
// height before UpdateIconLayout, which measures the glyph with it. Without a font size the glyph
// takes the height of the label's font.
void Button::SetIconAttributes(const ButtonIconAttributes& attributes)
{
    mIcon = attributes;
    mIcon.font = AFont::GetInstance()->LoadFont(mIcon.iconFont);
    mIcon.font.setHeight(mIcon.fontSize > 0.0f ? mIcon.fontSize : GetFont().getHeight());
    UpdateIconLayout();
    mCornerFlags = kCornerAll;
    // Translucent white, alpha 0x44 or about 27 percent, so the hover tint lightens the button
    // without hiding it.
    mHoverColour = juce::Colours::white.withAlpha(static_cast<juce::uint8>(0x44));
    SetBackgroundColour(juce::Colours::black);
    mDisabledColour = juce::Colours::white.withAlpha(static_cast<juce::uint8>(127));
}

void Button::SetIconText(const std::string& text)
{
    mIcon.iconText = text;
    UpdateIconLayout();
}

// ---- state --------------------------------------------------------------------------------

void Button::ApplyStateTextColour(bool on)
{
    SetTextColour(on ? mActiveTextColour : mInactiveTextColour);
    if (IsColourSet(mTextDisabledColour) && !IsEnabledWithAncestors())
        SetTextColour(mTextDisabledColour);
}

// Works in two halves. Texts are swapped on a real change; colours are applied on each call, so
// calling with the current state refreshes them. mState is still the old value up to the signal
// block, which is why the colour code uses the argument. ToggleStatus goes out even when nothing
// changed, unlike the other signals.
void Button::SetState(bool on)
{
    if (on != mState)
    {
        // Decides what the active texts replace. With an active icon text, mTextActive replaces
        // the label and mIconTextActive the glyph. Without one, mTextActive replaces the label of
        // a plain button but the glyph of an icon button.
        if (!mIconTextActive.empty())
        {
            if (!mTextActive.empty())
            {
                if (on)
                {
                    // Remembers the off text at the moment of switching on and puts it back when
                    // switching off, so a label set in between is replaced by the remembered one.
                    mSavedText = GetText();
                    ADrawable::SetText(mTextActive);
                }
                else
                    ADrawable::SetText(mSavedText);
            }
            if (mIcon.iconMode)
            {
                if (on)
                {
                    mSavedIconText = mIcon.iconText;
                    mIcon.iconText = mIconTextActive;
                }
                else
                    mIcon.iconText = mSavedIconText;
                // Has to follow both swaps: the layout measures the new glyph and chooses its
                // arrangement by whether the label is empty.
                UpdateIconLayout();
            }
        }
        else if (!mTextActive.empty())
        {
            if (!mIcon.iconMode)
            {
                if (on)
                {
                    mSavedText = GetText();
                    ADrawable::SetText(mTextActive);
                }
                else
                    ADrawable::SetText(mSavedText);
            }
            else
            {
                if (on)
                {
                    // In this case mSavedText holds the glyph text, not the label, since the glyph
                    // is what mTextActive replaces here.
                    mSavedText = mIcon.iconText;
                    mIcon.iconText = mTextActive;
                }
                else
                    mIcon.iconText = mSavedText;
                UpdateIconLayout();
            }
        }
    }
    if (mTextColoursSet)
        ApplyStateTextColour(on);
    if (mBgColoursSet)
    {
        SetBackgroundColour(on ? mBgActiveColour : mBgInactiveColour);
        // Captures the hover colour once, on the first call, before the line below overwrites it.
        // Capturing it again while on would save the active hover colour and the off state could
        // not get its own back.
        if (!mSavedHoverColourValid)
        {
            mSavedHoverColour = mHoverColour;
            mSavedHoverColourValid = true;
        }
        mHoverColour = on ? (IsColourSet(mHoverActiveColour) ? mHoverActiveColour : mBgActiveColour) : mSavedHoverColour;
        // The tint is drawn in Paint, so the component must repaint when the mouse comes and goes;
        // with a fully transparent hover colour that work is spared.
        setRepaintsOnMouseActivity(mHoverColour.getAlpha() != 0);
    }
    if (mBorderColoursSet)
        SetBorderColour(on ? mBorderActiveColour : mBorderInactiveColour);
    if (on != mState)
    {
        // Set before the signals and listeners so that handlers asking for the state see the new
        // one. A handler that calls SetState with the same value then finds no change, which ends
        // the change signals there.
        mState = on;
        Emit(mSignalToggleStateChanged, on ? 1 : 0);
        Emit(mSignalToggleStateChangedInverted, on ? 0 : 1);
        if (on)
            Emit(mSignalToggleOn);
        else
            Emit(mSignalToggleOff);
        CallListeners([this](ISmartComponentListener* l) { l->onSmartComponentStateChanged(this); });
        repaint();
    }
    // Sends mState rather than the argument: if a handler above switched the button again, the
    // status reports the state that holds now.
    Emit(mSignalToggleStatus, mState ? 1 : 0);
}

// ---- signals and slots --------------------------------------------------------------------

bool Button::GetSignalLazily(const std::string& name)
{
    // Creates a signal when its name is first asked for. The member owns the object and the
    // registry gets a raw pointer to it, so a repeated call for one name would replace the object
    // registered earlier.
    auto make = [&](auto& member) {
        using SignalType = typename std::remove_reference_t<decltype(member)>::element_type;
        member = std::make_unique<SignalType>();
        RegisterSignal(name, member.get());
        return true;
    };
    if (name == "ToggleStateChanged") return make(mSignalToggleStateChanged);
    if (name == "ToggleStateChangedInverted") return make(mSignalToggleStateChangedInverted);
    if (name == "ToggleOn") return make(mSignalToggleOn);
    if (name == "ToggleOff") return make(mSignalToggleOff);
    if (name == "ToggleStatus") return make(mSignalToggleStatus);
    return SmartComponent::GetSignalLazily(name);
}

// Registers the slot for a requested name and passes unknown names to the base class. The
// switching slots go through the virtual SetState, so a derived button's override takes part; any
// non-zero ChangeToggleState value means on.
bool Button::GetSlotLazily(const std::string& name)
{
    using TextRef = const std::string&;
    if (name == "SwitchOn")
        RegisterSlot(name, std::function<void()>([this] { SetState(true); }));
    else if (name == "SwitchOff")
        RegisterSlot(name, std::function<void()>([this] { SetState(false); }));
    else if (name == "InverseToggleState")
        RegisterSlot(name, std::function<void()>([this] { SetState(!mState); }));
    else if (name == "ChangeToggleState")
        RegisterSlotInt(name, [this](int value) { SetState(value != 0); });
    else if (name == "SetTextColorInactive")
        RegisterSlotString(name, [this](TextRef text) {
            // The colour slots store the value for the state they name and apply it at once just
            // when the button is in that state; otherwise it appears at the next SetState.
            mTextColoursSet = true;
            mInactiveTextColour = AColour::ParseColour(text);
            if (!mState)
                SetTextColour(mInactiveTextColour);
            repaint();
        });
    else if (name == "SetTextColorActive")
        RegisterSlotString(name, [this](TextRef text) {
            mTextColoursSet = true;
            mActiveTextColour = AColour::ParseColour(text);
            if (mState)
                SetTextColour(mActiveTextColour);
            repaint();
        });
    else if (name == "SetBackgroundColorInactive")
        RegisterSlotString(name, [this](TextRef text) {
            mBgColoursSet = true;
            mBgInactiveColour = AColour::ParseColour(text);
            if (!mState)
                SetBackgroundColour(mBgInactiveColour);
            repaint();
        });
    else
        return SmartComponent::GetSlotLazily(name);
    return true;
}

// ---- loading ------------------------------------------------------------------------------

void Button::UpdateAfterChildrenLoading()
{
    mInactiveTextColour = GetTextColour();
    if (!IsColourSet(mActiveTextColour))
        mActiveTextColour = mInactiveTextColour;
    mBgInactiveColour = GetBackgroundColour();
    if (!IsColourSet(mBgActiveColour))
        mBgActiveColour = mBgInactiveColour;
    mBorderInactiveColour = GetBorderColour();
    if (!IsColourSet(mBorderActiveColour))
        mBorderActiveColour = mBorderInactiveColour;
    mEnabledForegroundColour = mForegroundColour;
    // Stores the glyph height relative to the width so that it can grow with the button: 20 at
    // width 100 gives 0.2, and at width 200 the layout sets 40. A zero width is excluded because
    // of the division.
    if (mIcon.iconMode && getWidth() > 0)
        mIconFontRatio = (mIcon.fontSize > 0.0f ? mIcon.fontSize : GetFont().getHeight()) / static_cast<float>(getWidth());
    UpdateIconLayout();
}

// Reports the starting state once the whole interface is loaded, so that receivers of ToggleStatus
// can match the button without waiting for a click.
void Button::InitAfterAllGUILoaded(SmartComponent* /*root*/)
{
    Emit(mSignalToggleStatus, mState ? 1 : 0);
}

void Button::resizedChildren()
{
    SmartComponent::resizedChildren();
    UpdateIconLayout();
}

// Computes the icon box in pixels and the label box as fractions of the button. It returns early
// without a width, since it divides by it; pixel margins then stay unconverted until a later call
// has one.
void Button::UpdateIconLayout()
{
    if (!mIcon.iconMode || getWidth() <= 0)
        return;
    const int width = getWidth();
    const int height = getHeight();
    const float w = static_cast<float>(width);
    if (mAutoScaleIconFont && mIconFontRatio > 0.0f && mIcon.font.getHeight() != w * mIconFontRatio)
        mIcon.font.setHeight(w * mIconFontRatio);
    // Runs once per set of margins, as the flag is set afterwards. A margin of 10 at width 100
    // becomes 0.1 and is 20 pixels at width 200. The -1 marker must not be divided, or it would no
    // longer be recognised as unset.
    if (!mIcon.marginsRelative)
    {
        if (mIcon.marginBefore != -1.0f)
            mIcon.marginBefore /= w;
        if (mIcon.marginAfter != -1.0f)
            mIcon.marginAfter /= w;
        mIcon.marginsRelative = true;
    }
    mIconX = 0;
    mIconY = 0;
    mIconHeight = height;
    // Back to full height first, because an earlier pass with a vertical icon may have left the
    // label at half height.
    mTextH = 1.0f;
    if (mIcon.iconText.empty())
    {
        mIconWidth = 0;
        mTextW = 1.0f - mTextX;
        return;
    }
    // Rounded up so that the box is not narrower than the glyph it has to hold.
    const int textWidth = static_cast<int>(
        std::ceil(mIcon.font.getStringWidthFloat(ToJuceString(mIcon.iconText))));
    if (GetText().empty())
    {
        mIconWidth = textWidth;
        // Without a label the glyph is centred unless a leading margin fixes its position: width
        // 100 and glyph 20 give x = 40.
        mIconX = mIcon.marginBefore != -1.0f ? static_cast<int>(w * mIcon.marginBefore) : (width - textWidth) / 2;
    }
    else if (mIcon.verticalIcon)
    {
        // Stacks the two in overlapping halves. At height 100 with the icon first, the icon box
        // starts at 10 and is 50 high, while the label starts at 0.45; text-before-icon exchanges
        // the two offsets.
        mIconWidth = textWidth;
        mIconHeight = height / 2;
        mIconX = (width - textWidth) / 2;
        mIconY = static_cast<int>(static_cast<float>(height) * (mIcon.textBeforeIcon ? 0.45f : 0.1f));
        mTextX = 0.0f;
        mTextW = 1.0f;
        mTextH = 0.5f;
        mTextY = mIcon.textBeforeIcon ? 0.1f : 0.45f;
    }
    else
    {
        const int before = mIcon.marginBefore != -1.0f ? static_cast<int>(w * mIcon.marginBefore) : 8;
        const int after = mIcon.marginAfter != -1.0f ? static_cast<int>(w * mIcon.marginAfter) : 8;
        if (mIcon.textBeforeIcon)
        {
            mTextX = 0.0f;
            // The glyph sits at the right edge and the label gets the rest. With width 100, glyph
            // 20 and both margins 8, the icon starts at 72 and the label takes 0.64 of the width.
            mIconX = width - textWidth - after;
            mIconWidth = textWidth;
            mTextW = static_cast<float>(width - textWidth - after - before) / w;
        }
        else
        {
            // The box includes the leading margin, and DrawIcon aligns right inside it, so the
            // glyph ends up after that margin. Width 100, glyph 20 and margins 8 give a box of 28
            // and a label from 0.36. On a narrow button the margin is capped at half the spare
            // width: width 30 leaves 5, not 8.
            mIconWidth = textWidth + std::min((width - textWidth) / 2, before);
            mIconX = 0;
            const float t = static_cast<float>(mIconWidth + after) / w;
            mTextX = t;
            mTextW = 1.0f - t;
        }
    }
}

// ---- mouse --------------------------------------------------------------------------------

bool Button::HoverImageDiffers() const
{
    std::string off;
    std::string hoverOff;
    for (const NamedImage& image : mNamedImages)
    {
        if (image.mName == "img-off")
            off = image.mPath;
        else if (image.mName == "img-hover-off")
            hoverOff = image.mPath;
    }
    return !hoverOff.empty() && hoverOff != off;
}

// Hover colours give way to the active colours while the button is on, and a disabled button does
// not take them. The base handler runs in either case.
void Button::mouseEnter(const juce::MouseEvent& event)
{
    Guarded("mouseEnter", [&] {
        const bool enabled = IsEnabledWithAncestors();
        if (IsColourSet(mHoverTextColour))
        {
            if (mTextColoursSet && mState)
                SetTextColour(mActiveTextColour);
            else if (enabled)
                SetTextColour(mHoverTextColour);
            repaint();
        }
        if (IsColourSet(mBorderHoverColour))
        {
            if (mBorderColoursSet && mState)
                SetBorderColour(mBorderActiveColour);
            else if (enabled)
                SetBorderColour(mBorderHoverColour);
            repaint();
        }
        if (HoverImageDiffers())
            repaint();
    });
    SmartComponent::mouseEnter(event);
}

// Undoes mouseEnter without asking whether the button is enabled, so a button disabled under the
// mouse still loses its hover colours. The remaining branches change no colour and just repaint to
// remove the tint or the hover image.
void Button::mouseExit(const juce::MouseEvent& event)
{
    Guarded("mouseExit", [&] {
        auto restoreBorder = [&] {
            SetBorderColour(mBorderColoursSet && mState ? mBorderActiveColour : mBorderInactiveColour);
        };
        if (IsColourSet(mHoverTextColour))
        {
            SetTextColour(mTextColoursSet && mState ? mActiveTextColour : mInactiveTextColour);
            if (IsColourSet(mBorderHoverColour))
                restoreBorder();
            repaint();
        }
        else if (IsColourSet(mBorderHoverColour))
        {
            restoreBorder();
            repaint();
        }
        else if (IsColourSet(mHoverColour))
            repaint();
        else if (HoverImageDiffers())
            repaint();
    });
    SmartComponent::mouseExit(event);
}

// A disabled button swallows the press: neither the state nor the base handler is reached. The
// work sits in the virtual DoMouseDown so that derived buttons can change it and stay inside the
// guard.
void Button::mouseDown(const juce::MouseEvent& event)
{
    Guarded("mouseDown", [&] {
        if (!IsEnabledWithAncestors())
            return;
        DoMouseDown(event);
    });
}

void Button::mouseUp(const juce::MouseEvent& event)
{
    Guarded("mouseUp", [&] {
        if (!IsEnabledWithAncestors())
            return;
        DoMouseUp(event);
    });
}

void Button::DoMouseDown(const juce::MouseEvent& event) { ButtonMouseDown(event); }

void Button::DoMouseUp(const juce::MouseEvent& event) { ButtonMouseUp(event); }

void Button::ButtonMouseDown(const juce::MouseEvent& event)
{
    // The state changes before the base handler runs, so whatever the base does with the press
    // already finds the new state.
    if (IsClickOnMouseDown() && (!mRightClickOnly || event.mods.isRightButtonDown()))
        SetState(!mState);
    SmartComponent::mouseDown(event);
}

void Button::ButtonMouseUp(const juce::MouseEvent& event)
{
    // Comes before the hover test so that a monostable button goes off even when the mouse is
    // released outside it. Pressed and released, it runs off, on, off.
    if (!mToggle)
        SetState(false);
    // Releasing away from the button cancels the click of a toggle that reacts on release: the
    // state stays as it was and the base handler is not called.
    if (!IsMouseOverOrForced())
        return;
    if (!IsClickOnMouseDown() && mToggle && (!mRightClickOnly || event.mods.isRightButtonDown()))
        SetState(!mState);
    SmartComponent::mouseUp(event);
}

bool Button::hitTest(int x, int y)
{
    // Starts as a miss, so a body that ends early without a decision leaves the point outside the
    // button.
    bool hit = false;
    Guarded("hitTest", [&] {
        const bool base = juce::Component::hitTest(x, y);
        if (!mAlphaHitTest)
        {
            hit = base;
            return;
        }
        const juce::Image image = GetNamedImage(mState ? "img-on" : "img-off");
        if (image.isValid() && getWidth() > 0 && getHeight() > 0)
        {
            // Maps the component point to an image pixel, as the image is drawn stretched: 200
            // pixels shown at width 100 turn x = 30 into 60. Points that fall outside the image
            // count as transparent, and an alpha of 128 compares as about 0.5 with the threshold.
            const int px = static_cast<int>(static_cast<double>(image.getWidth()) / getWidth() * x);
            const int py = static_cast<int>(static_cast<double>(image.getHeight()) / getHeight() * y);
            const int alpha = image.getBounds().contains(px, py) ? image.getPixelAt(px, py).getAlpha() : 0;
            hit = base && static_cast<float>(alpha) / 255.0f >= mAlphaHitTestThreshold;
        }
        else
            hit = base && GetBackgroundColour().getAlpha() != 0;
    });
    return hit;
}

void Button::enablementChanged()
{
    Guarded("enablementChanged", [&] {
        repaint();
        const bool enabled = IsEnabledWithAncestors();
        // Image buttons leave here or at the next test, since GetStateImage or the tint in
        // DrawStateImage already shows the disabled state. The foreground colour is exchanged just
        // for buttons without an image for their current look.
        if (!enabled && HasNamedImage("img-disable"))
            return;
        const bool hovered = IsMouseOverOrForced();
        const char* look = mState ? (hovered ? "img-hover-on" : "img-on") : (hovered ? "img-hover-off" : "img-off");
        if (HasNamedImage(look))
            return;
        mForegroundColour = enabled ? mEnabledForegroundColour : mDisabledColour;
        if (IsColourSet(mTextDisabledColour))
            ApplyStateTextColour(mState);
        repaint();
    });
}

// ---- painting -----------------------------------------------------------------------------

juce::Image Button::GetStateImage(bool on)
{
    if (!IsEnabledWithAncestors() && HasNamedImage("img-disable"))
        return GetNamedImage("img-disable");
    const bool hovered = IsMouseOverOrForced();
    const char* name = on ? (hovered ? "img-hover-on" : "img-on") : (hovered ? "img-hover-off" : "img-off");
    return HasNamedImage(name) ? GetNamedImage(name) : juce::Image();
}

void Button::DrawStateImage(juce::Graphics& graphics, const juce::Image& image)
{
    const int width = getWidth();
    const int height = getHeight();
    if (image.isValid())
    {
        graphics.drawImage(image, 0, 0, width, height, 0, 0, image.getWidth(), image.getHeight());
        const bool enabled = IsEnabledWithAncestors();
        // The tint is dropped while a mouse button is down, which makes the press visible.
        if (IsMouseOverOrForced() && !isMouseButtonDown(true) && enabled && mHoverColour.getAlpha() > 0)
        {
            graphics.setColour(mHoverColour);
            // The last drawImage argument fills the image's alpha shape with the current colour,
            // so the tint follows the outline. A fully transparent image would show nothing that
            // way and gets a plain rectangle instead.
            if (AlphaAllZero(image))
                graphics.fillRect(0, 0, width, height);
            else
                graphics.drawImage(image, 0, 0, width, height, 0, 0, image.getWidth(), image.getHeight(), true);
        }
        if (!enabled)
        {
            graphics.setColour(mDisabledColour);
            graphics.drawImage(image, 0, 0, width, height, 0, 0, image.getWidth(), image.getHeight());
            graphics.drawImage(image, 0, 0, width, height, 0, 0, image.getWidth(), image.getHeight(), true);
        }
    }
    // Called after the image so that the base content lies on top of it, and called even if there
    // is no image.
    SmartComponent::Paint(graphics);
}

void Button::DrawIcon(juce::Graphics& graphics)
{
    if (!mIcon.iconMode || mIcon.iconText.empty())
        return;
    juce::Colour colour = GetTextColour();
    // Chooses the hover colour at paint time under the same rules as mouseEnter, with one
    // addition: a held mouse button brings back the normal text colour.
    if (IsColourSet(mHoverTextColour) && IsMouseOverOrForced() && !isMouseButtonDown(true) &&
        IsEnabledWithAncestors() && !(mTextColoursSet && mState))
        colour = mHoverTextColour;
    graphics.setColour(colour);
    graphics.setFont(mIcon.font);
    graphics.drawText(ToJuceString(mIcon.iconText), mIconX, mIconY, mIconWidth, mIconHeight,
                      juce::Justification::centredRight, false);
}

void Button::Paint(juce::Graphics& graphics)
{
    DrawStateImage(graphics, GetStateImage(mState));
    DrawIcon(graphics);
}

// Changes the look without going through SetState, so no signal is sent and the hover colour stays
// as it is.
void Button::SetStateBackgroundColours(juce::Colour off, juce::Colour on)
{
    mBgColoursSet = true;
    mBgInactiveColour = off;
    mBgActiveColour = on;
    SetBackgroundColour(mState ? mBgActiveColour : mBgInactiveColour);
    repaint();
}

void Button::SetStateTextColours(juce::Colour off, juce::Colour on)
{
    mTextColoursSet = true;
    mInactiveTextColour = off;
    mActiveTextColour = on;
    // Goes through the helper so that a disabled button keeps its disabled text colour; the new
    // pair shows once it is enabled and its state colour is applied again.
    ApplyStateTextColour(mState);
    repaint();
}

} // namespace Velmora::JuceVelmoraLib
