/*
 * Turns a value mapping and a step into tick marks and draws them with their labels. Create reads
 * the settings and takes the mapping either from a parameter or from the description. ComputeMarks
 * fills mMarks with pixel positions and label values, after loading and again on each resize, and
 * Paint draws that list without recomputing it. The size at loading is kept as the reference by
 * which padding, font and ticks scale later.
 */
#include "jucevelmoralib/src/widgets/graduation/graduationcomponent.h"

#include "basictools/cexception.h"
#include "basictools/expr/arithmeticexpression.h"
#include "jucevelmoralib/src/dirovirarizov/iparametercontroller.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kLocation = "Velmora::JuceVelmoraLib::GraduationComponent::Create";

// The attribute must not be null; callers here test it first. The length comes from value_size(),
// so the value need not end in a zero byte.
std::string Text(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

int TruncToInt(double value)
{
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::clamp(value, -1.0e9, 1.0e9));
}

} // namespace

// The function-local static is built on first use, so the returned reference stays valid for later
// callers.
const std::string& GetLinearStyleName()
{
    static const std::string name = "linear";
    return name;
}

std::unique_ptr<SmartComponent> GraduationComponent::Create(const XmlNode* node, const std::string& name,
                                                            UIBuilderContext& context)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    auto attr = [&](const char* attribute) { return GetNodeAttribute(attribute, node, style); };
    auto number = [&](const XmlAttribute* a) { return ArithmeticExpression::evaluate(Text(a), context.mNumberConstants); };
    const std::string prefix = "Graduation component " + name + ": ";

    Settings settings;
    if (const XmlAttribute* a = attr("padding"))
        settings.padding = TruncToInt(number(a));

    const XmlAttribute* param = attr("param");
    const XmlAttribute* type = attr("mapping-type");
    const XmlAttribute* low = attr("mapping-min");
    const XmlAttribute* high = attr("mapping-max");
    if (param != nullptr)
    {
        // A parameter brings its own mapping, so a second one in the description would be
        // ambiguous and is refused.
        if (type != nullptr || low != nullptr || high != nullptr)
            throw CException(prefix + "can't define " + "mapping-type" + ", " + "mapping-min" + " or " + "mapping-max" +
                                 " if " + "param" + " is defined.",
                             kLocation, __LINE__);
        bool internal = false;
        if (const XmlAttribute* a = attr("internal"))
            internal = std::atoi(Text(a).c_str()) > 0;
        const std::string paramName = ResolveConstants(Text(param), context.mStringConstants);
        // All bits set stands for "no id". If it remains, the controller is not created and the
        // default mapping stays.
        std::uint32_t id = ~0u;
        if (context.mParamIdLookup)
            id = context.mParamIdLookup(name, paramName, internal);
        else
        {
            char* end = nullptr;
            const long value = std::strtol(paramName.c_str(), &end, 10);
            // strtol leaves end at the start of the text when it finds no digits, which tells "no
            // number" from a real 0.
            if (end != paramName.c_str())
                id = static_cast<std::uint32_t>(value);
        }
        if (id != ~0u && context.mParamControllerGenerator != nullptr)
        {
            // The controller is needed only for its mapping and is destroyed at the end of this
            // block.
            std::unique_ptr<IParameterController> controller(
                context.mParamControllerGenerator->CreateParameterController(id, nullptr, nullptr));
            if (controller)
                settings.mapping = controller->GetMapping();
        }
    }
    else if (type != nullptr || low != nullptr || high != nullptr)
    {
        // One of the three attributes is enough: a mapping-max of 10 alone gives a linear range
        // from 0 to 10.
        const float min = low != nullptr ? static_cast<float>(number(low)) : 0.0f;
        const float max = high != nullptr ? static_cast<float>(number(high)) : 1.0f;
        settings.mapping = MappingTools::Mapping(min, max, type != nullptr ? Text(type) : GetLinearStyleName());
    }
    // Set after the mapping has been chosen, since assigning a mapping later would replace the
    // precision.
    if (const XmlAttribute* a = attr("mapping-precision"))
    {
        const int precision = TruncToInt(number(a));
        settings.mapping.SetPrecision(precision, precision);
    }
    if (const XmlAttribute* a = attr("graduation-step"))
        settings.step = static_cast<float>(number(a));
    // Tested after the conversion to float, so a value such as 1e-60, which becomes 0 there, is
    // refused too.
    if (!(std::isfinite(settings.step) && settings.step != 0.0f))
        throw CException(prefix + "graduation-step must be a finite number other than 0.", kLocation, __LINE__);
    if (const XmlAttribute* a = attr("min-distance"))
        settings.minDistance = TruncToInt(number(a));
    if (const XmlAttribute* a = attr("factor"))
        settings.factor = static_cast<float>(number(a));
    if (const XmlAttribute* a = attr("style"))
    {
        static const char* const kStyles[] = {"bottom-to-top", "top-to-bottom", "left-to-right", "right-to-left"};
        const std::string text = Text(a);
        const auto* found = std::find(std::begin(kStyles), std::end(kStyles), text);
        if (found == std::end(kStyles))
            throw CException(prefix + "unknown style '" + text + "'.", kLocation, __LINE__);
        // The index is stored as the style, so kStyles must keep the order of the Style enum.
        settings.style = static_cast<int>(found - std::begin(kStyles));
    }
    return std::make_unique<GraduationComponent>(name, settings);
}

GraduationComponent::GraduationComponent(const std::string& name, const Settings& settings)
    : SmartComponent(name)
    , mSettings(settings)
{
}

GraduationComponent::~GraduationComponent() = default;

void GraduationComponent::UpdateAfterChildrenLoading()
{
    // On the first load the reference sizes are still 0, so the padding is used unscaled. They are
    // recorded only afterwards.
    ComputeMarks();
    mReferenceHeight = getHeight();
    mReferenceWidth = getWidth();
}

// Marks hold pixel positions and go stale with a new size. The reference size stays as it was at
// loading.
void GraduationComponent::resizedChildren()
{
    ComputeMarks();
}

void GraduationComponent::ComputeMarks()
{
    mMarks.clear();
    const bool vertical = IsVertical();
    const int length = vertical ? getHeight() : getWidth();
    const int reference = vertical ? mReferenceHeight : mReferenceWidth;
    float r = 1.0f;
    if (mReferenceHeight != 0 && mReferenceWidth != 0)
        r = static_cast<float>(length) / static_cast<float>(reference);
    // A component of zero length would otherwise scale its padding to nothing.
    if (r == 0.0f)
        r = 1.0f;
    const int pad = static_cast<int>(static_cast<float>(mSettings.padding) * r);
    const int usable = length - static_cast<int>(2.0f * static_cast<float>(mSettings.padding) * r);
    const bool forwards = mSettings.style == kTopToBottom || mSettings.style == kLeftToRight;
    // With padding 10 and height 100, usable is 80. Bottom-to-top starts at 90 and subtracts, so a
    // normalized 0.5 lands at 50; top-to-bottom starts at 10 and adds.
    const int start = forwards ? pad : pad + usable;
    const MappingTools::Mapping& mapping = mSettings.mapping;
    auto position = [&](float t) {
        const int offset = static_cast<int>(mapping.ValueToNormalized(t) * static_cast<float>(usable));
        return forwards ? start + offset : start - offset;
    };

    const float a = mapping.NormalizedToValue(0.0f);
    const float b = mapping.NormalizedToValue(1.0f);
    // A mapping may run downwards, for example from 1 to 0. The step then changes sign so that t
    // walks from the start value to the end value.
    const float step = b < a ? -mSettings.step : mSettings.step;
    const float lo = std::min(a, b);
    const float hi = std::max(a, b);
    // The factor changes only the label, not the position: 0.5 with factor 100 reads as 50.
    mMarks.push_back({start, a * mSettings.factor});

    // Marks fall on multiples of the step, not at offsets from the start. A range from 0.3 with
    // step 0.25 begins at 0.25, which is not past the start, and so moves on to 0.5.
    float t = static_cast<float>(std::trunc(static_cast<double>(a) / step) * step);
    if (!(mapping.ValueToNormalized(t) > 0.0f))
        t += step;
    for (int count = 0; lo < t && t < hi && count < kMaxMarks; ++count)
    {
        const int p = position(t);
        // The distance is measured from the last mark kept, not the last one tried. With the
        // default of 15, a mark 15 pixels away is skipped and one 16 away is kept.
        if (mMarks.empty() || std::abs(p - mMarks.back().position) > mSettings.minDistance)
            mMarks.push_back({p, t * mSettings.factor});
        const float next = t + step;
        if (next == t)
            break; // the step is lost against the value: no further mark can follow
        t = next;
    }
    const int end = position(t);
    // An inner mark too close to the end gives way to the end mark. The size test protects the
    // start mark, which stays even on a very short ruler.
    if (mMarks.size() > 1 && std::abs(end - mMarks.back().position) < mSettings.minDistance)
        mMarks.pop_back();
    mMarks.push_back({end, b * mSettings.factor});
}

void GraduationComponent::Paint(juce::Graphics& g)
{
    SmartComponent::Paint(g);
    g.setColour(GetTextColour());
    juce::Font font = GetPaintFont();
    const MappingTools::Mapping& mapping = mSettings.mapping;
    const int justification = GetJustification();
    if (!IsVertical())
    {
        const float ratio =
            mReferenceWidth > 0 ? static_cast<float>(getWidth()) / static_cast<float>(mReferenceWidth) : 1.0f;
        // The font follows the width ratio but never drops below a height of 1.
        font.setHeight(std::max(font.getHeight() * ratio, 1.0f));
        g.setFont(font);
        for (const GraduationMark& mark : mMarks)
        {
            g.drawRect(mark.position, 0, 1, 2, 1);
            const juce::String label(mapping.FormatValue(mark.value, false));
            const int w = static_cast<int>(std::ceil(font.getStringWidthFloat(label)));
            // The label is centred on its mark: 30 pixels wide at position 100, it starts at 85.
            g.drawText(label, juce::Rectangle<int>(mark.position - w / 2, 0, w, getHeight()),
                       juce::Justification(justification), false);
        }
        return;
    }
    const float a = mReferenceHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight) : 1.0f;
    // Kept from before the change below; reading the height from the font afterwards would apply
    // the ratio twice.
    const float fontHeight = font.getHeight();
    font.setHeight(std::max(fontHeight * a, 1.0f));
    g.setFont(font);
    // Ticks are 8 pixels long at the reference height, with a gap of half that before the label.
    // At width 60 and ratio 1, a right-hand tick covers 52 to 60 and its label 0 to 48.
    const int c = static_cast<int>(a * 8.0f);
    const int d = c / 2;
    // Left-justified labels put the ticks on the left edge and the text after them; other
    // justifications put the ticks on the right edge.
    const bool left = (justification & juce::Justification::left) != 0;
    for (const GraduationMark& mark : mMarks)
    {
        // Moves up by half the scaled font height, so the label's middle lies level with its tick.
        const int labelY = mark.position - static_cast<int>(fontHeight * a * 0.5f);
        const int labelH = static_cast<int>(fontHeight * a);
        const juce::String label(mapping.FormatValue(mark.value, false));
        if (!left)
        {
            g.drawRect(getWidth() - c, mark.position, c, 1, 1);
            g.drawText(label, juce::Rectangle<int>(0, labelY, getWidth() - d - c, labelH),
                       juce::Justification(justification), false);
        }
        else
        {
            g.drawRect(0, mark.position, c, 1, 1);
            g.drawText(label, juce::Rectangle<int>(d + c, labelY, getWidth() - d - c, labelH),
                       juce::Justification(justification), false);
        }
    }
}

} // namespace Velmora::JuceVelmoraLib
