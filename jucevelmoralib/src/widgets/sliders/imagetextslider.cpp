/*
 * Paints the current value of a discrete parameter as three glyphs from an image strip: sign, tens
 * and units. The name of the value is turned into frame numbers by GlyphFrames, and Paint places
 * these frames across the width. The glyph scale is fixed once the children are loaded, so glyphs
 * later grow with the component's height.
 */
#include "jucevelmoralib/src/widgets/sliders/imagetextslider.h"

#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

// The strip holds each digit at the frame of its own value, so '7' is frame 7; any other character
// becomes a blank.
int DigitFrame(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : ImageTextSlider::kBlankFrame;
}

} // namespace

// "-12" gives minus, 1, 2, and "7" gives blank, 0, 7. A text that starts with '0' shows a dash in
// the middle slot, whatever follows. Digits after the second are not shown, so "123" gives blank,
// 1, 2.
std::array<int, 3> ImageTextSlider::GlyphFrames(const std::string& s)
{
    if (s.empty())
        return {kBlankFrame, kBlankFrame, kBlankFrame};
    if (s[0] == '0')
        return {kBlankFrame, kMinusFrame, kBlankFrame};
    const std::size_t p = s[0] == '-' ? 1 : 0;
    const int sign = p == 1 ? kMinusFrame : kBlankFrame;
    if (s.size() > p + 1)
        return {sign, DigitFrame(s[p]), DigitFrame(s[p + 1])};
    if (s.size() == p + 1)
        return {sign, 0, DigitFrame(s[p])};
    return {sign, kBlankFrame, kBlankFrame};
}

void ImageTextSlider::ReadViewAttributes(const XmlNode* node, UIBuilderContext& context)
{
    std::string strip;
    // Only the strip is loaded here; no frame count, marker or size is read from the description.
    ReadMainStrip(node, GetPredefinedStyleNode(node, context), context, strip);
}

void ImageTextSlider::UpdateAfterChildrenLoading()
{
    ISlider::UpdateAfterChildrenLoading();
    setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
    const juce::Image blank = GetNamedStripImage("image", kBlankFrame);
    // A blank glyph 20 high in a component 40 high gives 0.5. With no height yet the division is
    // skipped and the scale keeps its earlier value.
    if (blank.isValid() && getHeight() > 0)
        mGlyphScale = static_cast<float>(blank.getHeight()) / static_cast<float>(getHeight());
}

void ImageTextSlider::UpdateViewFromModel(std::uint32_t paramId)
{
    if (paramId == GetPaintedParamId())
        repaint();
}

void ImageTextSlider::Paint(juce::Graphics& graphics)
{
    IParameterController* controller = GetParamController(GetPaintedParamId());
    if (!controller->IsDiscrete())
        return;
    const std::vector<std::string> names = controller->GetDiscreteValues();
    const int index = controller->GetDiscreteIndex();
    // An index outside the list or an empty name leaves the component unpainted.
    if (index < 0 || static_cast<std::size_t>(index) >= names.size() || names[static_cast<std::size_t>(index)].empty())
        return;
    const std::array<int, 3> frames = GlyphFrames(names[static_cast<std::size_t>(index)]);
    const int w = getWidth();
    const int h = getHeight();
    const int f = static_cast<int>(static_cast<float>(w) * 0.07499999f);
    const int g = static_cast<int>(static_cast<float>(w) * 0.85f);
    const int m = static_cast<int>(static_cast<float>(h) * mGlyphScale);
    for (int i = 0; i < 3; ++i)
    {
        const juce::Image glyph = GetNamedStripImage("image", frames[static_cast<std::size_t>(i)]);
        if (!glyph.isValid() || glyph.getHeight() <= 0)
            continue;
        // The width keeps the glyph's proportions; long long keeps the product from overflowing
        // before the division.
        const int o = static_cast<int>(static_cast<long long>(m) * glyph.getWidth() / glyph.getHeight());
        // The slots are aligned left, centre and right: with w = 100, f = 7, g = 85 and a glyph 20
        // wide they start at 7, 39 and 72.
        const int x = i == 0 ? f : i == 1 ? f + (g - o) / 2 : f + g - o;
        graphics.drawImage(glyph, x, (h - m) / 2, o, m, 0, 0, glyph.getWidth(), glyph.getHeight());
    }
}

} // namespace Velmora::JuceVelmoraLib
