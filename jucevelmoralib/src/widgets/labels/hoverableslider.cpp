#include "jucevelmoralib/src/widgets/labels/hoverableslider.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/labels/tooltip.h"

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

HoverableSlider::HoverableSlider(const std::string& name, const SliderAttributes& attributes,
                                 IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& paramIds)
    : Slider(name, attributes, generator, paramIds)
{
}

HoverableSlider::~HoverableSlider() = default;

std::unique_ptr<SmartComponent> HoverableSlider::Create(const XmlNode* node, const std::string& name,
                                                        UIBuilderContext& context)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    SliderAttributes attributes;
    GetSliderAttribute(node, style, context, attributes);
    std::vector<std::uint32_t> ids = parameters.ids;
    if (ids.empty())
        ids.push_back(static_cast<std::uint32_t>(parameters.id));
    auto slider = std::make_unique<HoverableSlider>(name, attributes, context.mParamControllerGenerator, ids);
    if (!slider->LoadNamedImageStrip("image", attributes.mImage))
        throw CException("Can't find image strip " + attributes.mImage + " for slider " + name,
                         "Velmora::JuceVelmoraLib::HoverableSlider::Create", 100);

    ApplyParametersAttributes(node, name, context, parameters, slider.get(), false);
    slider->SetParamTooltip(parameters.paramTooltip);
    slider->InitMidiAssignables(context.mMidiAssignmentManager, slider.get());
    if (context.mParamTooltipManager != nullptr && parameters.paramTooltip)
        context.mParamTooltipManager->RecordComponent(slider.get(), slider.get());

    const XmlAttribute* hover = GetNodeAttribute("hover-image", node, style);
    XmlTools::RequireAttribute(hover, "Velmora::JuceVelmoraLib::HoverableSlider::Create", 115, "hover-image", name);
    const std::string hoverPath =
        ResolveConstants(std::string(hover->value(), hover->value_size()), context.mStringConstants);
    if (!slider->LoadNamedImageStrip("hover-image", hoverPath))
        throw CException("Can't find image strip " + hoverPath + " for slider " + name,
                         "Velmora::JuceVelmoraLib::HoverableSlider::Create", __LINE__);
    if (const XmlAttribute* radius = GetNodeAttribute("hit-radius", node, style))
    {
        const float value = static_cast<float>(ReadDecimalAttribute(radius));
        if (value > 0.0f)
            slider->mHitRadius = value;
    }
    // Sized from frame 1 of the wider strip.
    int normalWidth = 0;
    int normalHeight = 0;
    int hoverWidth = 0;
    int hoverHeight = 0;
    slider->GetNumberedImageSize("image", 1, normalWidth, normalHeight);
    slider->GetNumberedImageSize("hover-image", 1, hoverWidth, hoverHeight);
    const bool normalWider = hoverWidth < normalWidth;
    const int width = normalWider ? normalWidth : hoverWidth;
    const int height = normalWider ? normalHeight : hoverHeight;
    slider->setBounds(slider->getX(), slider->getY(), slider->getWidth() > 0 ? slider->getWidth() : width,
                      slider->getHeight() > 0 ? slider->getHeight() : height);
    return slider;
}

void HoverableSlider::mouseEnter(const juce::MouseEvent& /*event*/)
{
    mCurrentImageName = "hover-image";
    repaint();
}

void HoverableSlider::mouseExit(const juce::MouseEvent& /*event*/)
{
    mCurrentImageName = "image";
    repaint();
}

juce::Rectangle<int> HoverableSlider::ImageArea()
{
    if (mCurrentImageName == "hover-image")
        return getLocalBounds();
    const juce::Image image = GetNamedStripImage("image", mFrame);
    const juce::Image hover = GetNamedStripImage("hover-image", mFrame);
    if (!image.isValid() || !hover.isValid() || hover.getWidth() <= 0)
        return getLocalBounds();
    const double r = static_cast<double>(image.getWidth()) / hover.getWidth();
    const int width = getWidth();
    const int height = getHeight();
    return {static_cast<int>(width * (1.0 - r) * 0.5), static_cast<int>(height * (1.0 - r) * 0.5),
            static_cast<int>(r * width), static_cast<int>(height * r)};
}

void HoverableSlider::Paint(juce::Graphics& graphics)
{
    const juce::Image image = GetNamedStripImage(mCurrentImageName, mFrame);
    if (!image.isValid())
        return;
    const juce::Rectangle<int> area = ImageArea();
    auto draw = [&](bool fill) {
        graphics.drawImage(image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, image.getWidth(),
                           image.getHeight(), fill);
    };
    draw(false);
    if (IsMidiLearnShowing() && !GetEntries().empty())
    {
        const MidiAssignable& learn = GetEntries().front().mMidiAssignable;
        if (learn.PaintOverlay(graphics))
        {
            graphics.setColour(learn.GetOverlayColour());
            draw(true);
        }
    }
    graphics.setColour(GetForegroundColour());
    draw(true);
}

bool HoverableSlider::hitTest(int x, int y)
{
    bool hit = false;
    Guarded("hitTest", [&] {
        const int width = getWidth();
        const int height = getHeight();
        if (width <= 0 || height <= 0)
            return;
        const double dx = x - width / 2.0;
        const double dy = y - height / 2.0;
        if (dx * dx + dy * dy >= (width / 2.0) * (width / 2.0) * mHitRadius)
            return;
        if (!IsAlphaHitTest() || (mKind != kRotaryKnob && mKind != kVerticalFader))
        {
            hit = true;
            return;
        }
        const juce::Image image = GetNamedStripImage("image", mFrame);
        if (!image.isValid())
            return;
        const int px = static_cast<int>(static_cast<double>(image.getWidth()) / width * x);
        const int py = static_cast<int>(static_cast<double>(image.getHeight()) / height * y);
        if (px < 0 || py < 0 || px >= image.getWidth() || py >= image.getHeight())
            return;
        hit = image.getPixelAt(px, py).getAlpha() > 63;
    });
    return hit;
}

} // namespace Velmora::JuceVelmoraLib
