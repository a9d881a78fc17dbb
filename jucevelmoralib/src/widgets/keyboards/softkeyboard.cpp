/*
 * Lays out, paints and plays a keyboard inside a single component, using four key images.
 * LayoutKeys turns the component's size into one horizontal span per key, and painting, hit
 * testing and repainting all read those spans. The mouse handlers only write parameter values;
 * after construction the pressed flags that pick a key's image change in UpdateViewFromModel
 * alone, so a mouse note and a host change show the same way. The images have to be loaded before
 * the layout runs, because the black keys take their proportions from them.
 */
#include "jucevelmoralib/src/widgets/keyboards/softkeyboard.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>
#include <cmath>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

const char* const kWhitePressed = "WhitePressed";
const char* const kWhiteReleased = "WhiteReleased";
const char* const kBlackPressed = "BlackPressed";
const char* const kBlackReleased = "BlackReleased";

// Counts up from the first id: 100 and 3 give 100, 101, 102. A count of 0 or less still gives one
// id, so the list handed to IViewControlled is not empty; the constructor cuts its own copy back
// afterwards.
std::vector<std::uint32_t> ConsecutiveIds(std::uint32_t first, int count)
{
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < std::max(count, 1); ++i)
        ids.push_back(first + static_cast<std::uint32_t>(i));
    return ids;
}

} // namespace

int SoftKeyboard::ReadIntAttribute(const XmlNode* node, const char* name)
{
    const XmlAttribute* attribute = node->first_attribute(name);
    XmlTools::RequireAttribute(attribute, __FILE__, __LINE__, name);
    // The value is copied by its length, so it needs no terminator. std::stoi throws when the text
    // does not start with a number or the number does not fit an int.
    return std::stoi(std::string(attribute->value(), attribute->value_size()));
}

std::unique_ptr<SmartComponent> SoftKeyboard::Create(const XmlNode* node, const std::string& name,
                                                     UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    // Only the first id matters, even if the element lists several: the keys take consecutive ids
    // from it.
    const std::uint32_t first =
        parameters.ids.empty() ? static_cast<std::uint32_t>(parameters.id) : parameters.ids.front();
    const int nbKeys = ReadIntAttribute(node, "nb-keys");
    const int firstNote = ReadIntAttribute(node, "first-midi-note");
    // Without the attribute both notes are equal, which makes IsInactive false for every key.
    const int firstActive =
        node->first_attribute("first-active-midi-note") != nullptr ? ReadIntAttribute(node, "first-active-midi-note")
                                                                     : firstNote;
    std::vector<std::pair<const char*, std::string>> images;
    for (const auto& [attribute, image] : {std::pair{"white-pressed", kWhitePressed},
                                           std::pair{"white-released", kWhiteReleased},
                                           std::pair{"black-pressed", kBlackPressed},
                                           std::pair{"black-released", kBlackReleased}})
    {
        const XmlAttribute* a = node->first_attribute(attribute);
        XmlTools::RequireAttribute(a, __FILE__, __LINE__, attribute);
        images.emplace_back(image, ResolveConstants(std::string(a->value(), a->value_size()), context.mStringConstants));
    }
    const int margin = ReadIntAttribute(node, "white-margin");
    auto keyboard = std::make_unique<SoftKeyboard>(name, context.mParamControllerGenerator, first, nbKeys, firstNote,
                                                   firstActive, margin);
    // The images are stored in the component, so they can only be loaded once it exists. When one
    // fails, the throw also destroys the half-prepared keyboard.
    for (const auto& [image, path] : images)
        if (!keyboard->LoadNamedImage(image, path, true))
            VTHROW("Can't find image " + path + " for soft-keyboard " + name);
    return keyboard;
}

// A first active note below the first note is raised to it, so it means the same as having no
// inactive keys.
SoftKeyboard::SoftKeyboard(const std::string& name, IParameterControllerGenerator* generator,
                           std::uint32_t firstParamId, int nbKeys, int firstMidiNote, int firstActiveMidiNote,
                           int whiteMargin)
    : SmartComponent(name)
    , IViewControlled(generator, ConsecutiveIds(firstParamId, nbKeys), this)
    , mParamIds(ConsecutiveIds(firstParamId, nbKeys))
    , mFirstMidiNote(firstMidiNote)
    , mFirstActiveMidiNote(std::max(firstActiveMidiNote, firstMidiNote))
    , mWhiteMargin(whiteMargin)
{
    const int count = std::max(nbKeys, 0);
    // Twelve keys from note 60 give 7 white and 5 black ones. LayoutKeys divides the width by the
    // white count alone, since black keys take no width of their own.
    for (int i = 0; i < count; ++i)
        if (!IsBlackNote(firstMidiNote + i))
            ++mWhiteCount;
    mBlackCount = count - mWhiteCount;
    mPressed.assign(static_cast<std::size_t>(count), false);
    mSpans.assign(static_cast<std::size_t>(count), KeySpan{});
    // With no keys this drops the single id that ConsecutiveIds always supplies, so ids, flags and
    // spans have the same length and share one index.
    mParamIds.resize(static_cast<std::size_t>(count));
}

// With first note 36 and first active note 48, the keys 0 to 11 are inactive. When the two notes
// are equal no key is, not even an index past the end.
bool SoftKeyboard::IsInactive(int index) const
{
    return mFirstActiveMidiNote > mFirstMidiNote
           && (index >= static_cast<int>(mParamIds.size()) || mFirstMidiNote + index < mFirstActiveMidiNote);
}

// LayoutKeys resets every span to 0..0, so a key it gives no place keeps an empty span and fails
// this test.
bool SoftKeyboard::IsPlaced(int index) const
{
    const KeySpan& span = mSpans[static_cast<std::size_t>(index)];
    return span.mRight > span.mLeft;
}

juce::Image SoftKeyboard::GetKeyImage(int index)
{
    const bool pressed = mPressed[static_cast<std::size_t>(index)];
    if (IsBlackKey(index))
        return GetNamedImage(pressed ? kBlackPressed : kBlackReleased);
    return GetNamedImage(pressed ? kWhitePressed : kWhiteReleased);
}

void SoftKeyboard::UpdateAfterChildrenLoading()
{
    if (getWidth() > 0)
    {
        // The width at loading is the reference from which LayoutKeys scales the white margin
        // after a resize.
        mWidthScale = 1.0f / static_cast<float>(getWidth());
        mLoadingWidth = getWidth();
    }
    LayoutKeys();
}

void SoftKeyboard::resizedChildren()
{
    SmartComponent::resizedChildren();
    LayoutKeys();
}

void SoftKeyboard::LayoutKeys()
{
    // The copies were made for the old span sizes and would no longer match.
    mScaledKeys.clear();
    const int W = getWidth();
    const int H = getHeight();
    for (KeySpan& span : mSpans)
        span = {};
    // Without white keys there is nothing to place black keys against, and the division by the
    // white count below would be by 0.
    if (mWhiteCount == 0)
        return;
    // The margin scales with the width relative to the loading width (integer arithmetic, so
    // the loading width itself gives the margin exactly).
    const int margin = mLoadingWidth > 0 ? static_cast<int>(static_cast<long long>(mWhiteMargin) * W / mLoadingWidth)
                                         : static_cast<int>(static_cast<float>(mWhiteMargin) * mWidthScale * static_cast<float>(W));
    // The width stays fractional and each edge is truncated from its own multiple, so rounding
    // errors do not add up: 100 pixels over 7 keys start them at 0, 14, 28, 42 and so on.
    const float d = static_cast<float>(W) / static_cast<float>(mWhiteCount);
    int whiteW = 0, whiteH = 0, blackW = 0, blackH = 0;
    GetNamedImageSize(kWhiteReleased, whiteW, whiteH);
    GetNamedImageSize(kBlackReleased, blackW, blackH);
    // Black keys keep the size ratio of the released images. For images of 24 x 110 and 14 x 68, a
    // white key 48 wide and a height of 220 give a black key of 28 x 136.
    const int bw = whiteW > 0 ? static_cast<int>(static_cast<float>(blackW) * d / static_cast<float>(whiteW)) : 0;
    mBlackKeyHeight = whiteH > 0 ? static_cast<int>(static_cast<double>(H) * blackH / whiteH) : 0;

    int w = 0;
    for (int i = 0; i < static_cast<int>(mSpans.size()); ++i)
    {
        if (IsBlackKey(i))
            continue;
        KeySpan& span = mSpans[static_cast<std::size_t>(i)];
        span.mLeft = static_cast<int>(static_cast<float>(w) * d);
        span.mRight = std::min(W, static_cast<int>(static_cast<float>(w + 1) * d) - margin);
        ++w;
        float factor = 0.0f;
        // A black key is placed when the white key after it is reached, and the factor is the
        // share of its width lying left of that white key. With D starting at 24 and a black width
        // of 14, C# runs from 16 to 30. C and F have no black key before them, and a black key
        // ending the range stays unplaced.
        switch ((mFirstMidiNote + i) % 12)
        {
        case 2: // D
        case 7: // G
            factor = 0.6f;
            break;
        case 4:  // E
        case 11: // B
            factor = 0.4f;
            break;
        case 9: // A
            factor = 0.5f;
            break;
        default:
            break;
        }
        if (i >= 1 && factor > 0.0f)
        {
            KeySpan& black = mSpans[static_cast<std::size_t>(i - 1)];
            black.mLeft = span.mLeft - static_cast<int>(static_cast<float>(bw) * factor);
            black.mRight = black.mLeft + bw;
        }
    }
}

int SoftKeyboard::KeyAt(int x, int y) const
{
    if (x < 0 || y < 0 || x > getWidth() || y > getHeight())
        return -1;
    const int count = static_cast<int>(mSpans.size());
    // Below the black keys' height only white keys can be hit. Both span edges count as inside, so
    // where two white keys share an edge the left one wins.
    if (y <= mBlackKeyHeight)
        for (int i = 0; i < count; ++i)
        {
            const KeySpan& span = mSpans[static_cast<std::size_t>(i)];
            if (IsBlackKey(i) && IsPlaced(i) && span.mLeft <= x && x <= span.mRight)
                return i;
        }
    for (int i = 0; i < count; ++i)
    {
        const KeySpan& span = mSpans[static_cast<std::size_t>(i)];
        if (!IsBlackKey(i) && IsPlaced(i) && span.mLeft <= x && x <= span.mRight)
            return i;
    }
    return -1;
}

int SoftKeyboard::GetVelocityFromPosition(bool isBlackKey, bool plainRatio, int y, int height)
{
    // A click spreads the full range over the black key's own height, while a drag asks for the
    // plain ratio over the whole keyboard. At y 34, with a black height of 68 and a total of 110,
    // that gives 63 and 39.
    if (isBlackKey && !plainRatio)
        return VelocityFromRatio(static_cast<double>(y) / mBlackKeyHeight);
    return VelocityFromRatio(static_cast<double>(y) / height);
}

void SoftKeyboard::Paint(juce::Graphics& graphics)
{
    const int H = getHeight();
    PaintBackground(graphics, false, false, kColourNotSet, mBackgroundGradient);
    const juce::Rectangle<int> clip = graphics.getClipBounds();
    const int count = static_cast<int>(mSpans.size());
    int inactiveRight = 0;
    bool anyInactive = false;
    // Keys are drawn opaque, whatever colour the background or the darkening left behind.
    graphics.setOpacity(1.0f);
    for (int i = 0; i < count; ++i)
    {
        if (IsBlackKey(i))
            continue;
        const KeySpan& span = mSpans[static_cast<std::size_t>(i)];
        if (IsInactive(i))
        {
            // Noted before the clip test, so the dark band keeps its full width even when this key
            // is not redrawn.
            inactiveRight = span.mRight;
            anyInactive = true;
        }
        const juce::Image image = GetKeyImage(i);
        if (!image.isValid() || !clip.intersects(juce::Rectangle<int>(span.mLeft, 0, image.getWidth(), image.getHeight())))
            continue;
        DrawKey(graphics, image, span.mLeft, span.mRight - span.mLeft, H);
    }
    // The band is laid between the two passes, over the white keys but under the black ones.
    if (mFirstActiveMidiNote > mFirstMidiNote && anyInactive && count > 0)
    {
        const int left = mSpans.front().mLeft;
        const juce::Rectangle<int> dark(left, 0, inactiveRight - left, H);
        if (!dark.isEmpty() && dark.intersects(clip))
        {
            graphics.setColour(juce::Colours::black.withAlpha(static_cast<juce::uint8>(127)));
            graphics.fillRect(dark);
            graphics.setOpacity(1.0f);
        }
    }
    // Black keys overlap their white neighbours and so must be drawn last.
    for (int i = 0; i < count; ++i)
    {
        if (!IsBlackKey(i))
            continue;
        const KeySpan& span = mSpans[static_cast<std::size_t>(i)];
        const juce::Image image = GetKeyImage(i);
        if (!image.isValid() || !clip.intersects(juce::Rectangle<int>(span.mLeft, 0, image.getWidth(), image.getHeight())))
            continue;
        DrawKey(graphics, image, span.mLeft, span.mRight - span.mLeft, mBlackKeyHeight);
    }
}

void SoftKeyboard::DrawKey(juce::Graphics& graphics, const juce::Image& image, int x, int width, int height)
{
    const bool sameSize = width == image.getWidth() && height == image.getHeight();
    // A copy is pointless at the picture's own size, impossible for an empty size, and would be
    // resampled again on a display whose scale is not 1.
    if (sameSize || width <= 0 || height <= 0 || graphics.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
    {
        graphics.drawImage(image, x, 0, width, height, 0, 0, image.getWidth(), image.getHeight());
        return;
    }
    // Comparing JUCE images checks whether they share the same pixel data, not the pixels
    // themselves, so the search stays cheap.
    auto found = std::find_if(mScaledKeys.begin(), mScaledKeys.end(), [&](const ScaledKey& key) {
        return key.mSource == image && key.mWidth == width && key.mHeight == height;
    });
    if (found == mScaledKeys.end())
    {
        // A few sizes per picture (spans differ by a pixel): a full list only follows a change.
        if (mScaledKeys.size() >= 16)
            mScaledKeys.clear();
        juce::Image scaled(juce::Image::ARGB, width, height, true);
        {
            juce::Graphics into(scaled);
            into.drawImage(image, 0, 0, width, height, 0, 0, image.getWidth(), image.getHeight());
        }
        found = mScaledKeys.insert(mScaledKeys.end(), ScaledKey{image, width, height, scaled});
    }
    graphics.drawImageAt(found->mImage, x, 0);
}

// The index is not checked here; callers pass a key they have already found to be in range.
void SoftKeyboard::SetKeyValue(int index, float value)
{
    SetValueOfParam(mParamIds[static_cast<std::size_t>(index)], value, true);
}

void SoftKeyboard::mouseDown(const juce::MouseEvent& event)
{
    Guarded("SoftKeyboard::mouseDown", [&] {
        const juce::Point<int> at = event.position.roundToInt();
        const int i = KeyAt(at.x, at.y);
        if (i < 0 || i >= static_cast<int>(mParamIds.size()) || IsInactive(i))
            return;
        const int velocity = GetVelocityFromPosition(IsBlackKey(i), false, at.y, getHeight());
        // Remembered so that a later drag or mouse up can release this key.
        mHeldKey = i;
        SetKeyValue(i, VelocityToValue(velocity));
    });
}

void SoftKeyboard::mouseDrag(const juce::MouseEvent& event)
{
    Guarded("SoftKeyboard::mouseDrag", [&] {
        const juce::Point<int> at = event.position.roundToInt();
        const int i = KeyAt(at.x, at.y);
        // The old key is released before another one starts, so the mouse holds at most one key.
        // Leaving the keyboard gives -1 and releases it too.
        if (mHeldKey >= 0 && i != mHeldKey)
        {
            SetKeyValue(mHeldKey, 0.0f);
            mHeldKey = -1;
        }
        // Moving within the held key sends no new velocity.
        if (i == mHeldKey || i < 0 || i >= static_cast<int>(mParamIds.size()) || IsInactive(i))
            return;
        const int velocity = GetVelocityFromPosition(IsBlackKey(i), true, at.y, getHeight());
        mHeldKey = i;
        SetKeyValue(i, VelocityToValue(velocity));
    });
}

void SoftKeyboard::mouseUp(const juce::MouseEvent&)
{
    Guarded("SoftKeyboard::mouseUp", [&] {
        // Nothing is held if the press missed or the drag already released the key.
        if (mHeldKey >= 0 && mHeldKey < static_cast<int>(mParamIds.size()))
        {
            SetKeyValue(mHeldKey, 0.0f);
            mHeldKey = -1;
        }
    });
}

void SoftKeyboard::UpdateViewFromModel(std::uint32_t paramId)
{
    Guarded("SoftKeyboard::UpdateViewFromModel", [&] {
        if (mParamIds.empty())
            return;
        const auto found = std::find(mParamIds.begin(), mParamIds.end(), paramId);
        if (found == mParamIds.end())
            return;
        const int index = static_cast<int>(found - mParamIds.begin());
        const bool pressed = std::clamp(GetParamController(paramId)->GetValue(), 0.0f, 1.0f) > 0.0f;
        // Only a change between 0 and above 0 matters: going from 0.3 to 0.8 looks the same and
        // repaints nothing.
        if (pressed == mPressed[static_cast<std::size_t>(index)])
            return;
        mPressed[static_cast<std::size_t>(index)] = pressed;
        const juce::Image image = GetKeyImage(index);
        repaint(mSpans[static_cast<std::size_t>(index)].mLeft, 0, image.getWidth() + 1, getHeight());
    });
}

} // namespace Velmora::JuceVelmoraLib
