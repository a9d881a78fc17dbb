#include "jucevelmoralib/src/dialogs/drawableline.h"

#include "basictools/cexception.h"
#include "basictools/expr/arithmeticexpression.h"
#include "basictools/numbertools.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <cstdlib>

namespace Velmora::JuceVelmoraLib {

namespace {

constexpr const char* kLocation = "Velmora::JuceVelmoraLib::DrawableLine::GetDrawableLineAttribute";

std::string Text(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

} // namespace

DrawableLine::DrawableLine(const std::string& name) : IDrawable(name) {}

void DrawableLine::GetDrawableLineAttribute(const XmlNode* node, DrawableLine* line,
                                            const DirovirarizOV::UIBuilderContext& context)
{
    line->CheckParentBounds();
    const XmlNode* style = DirovirarizOV::GetPredefinedStyleNode(node, context);
    const auto coordinate = [&](const char* name) {
        const XmlAttribute* attribute = DirovirarizOV::GetNodeAttribute(name, node, style);
        if (attribute == nullptr)
            throw CException(std::string("Attribute (") + name + ") required not defined", kLocation, __LINE__);
        return static_cast<int>(ArithmeticExpression::evaluate(Text(attribute), context.mNumberConstants));
    };
    const float width = static_cast<float>(line->GetParentWidth());
    const float height = static_cast<float>(line->GetParentHeight());
    line->mX1 = static_cast<float>(coordinate("x1")) / width;
    line->mX2 = static_cast<float>(coordinate("x2")) / width;
    line->mY1 = static_cast<float>(coordinate("y1")) / height;
    line->mY2 = static_cast<float>(coordinate("y2")) / height;
    if (const XmlAttribute* colour = DirovirarizOV::GetNodeAttribute("line-color", node, style))
        line->mColour = AColour::GetColourFromAttribute(colour, context);
    if (const XmlAttribute* thickness = DirovirarizOV::GetNodeAttribute("line-thickness", node, style))
        line->mThickness = static_cast<float>(Velmora::AtoF(Text(thickness).c_str()));
    const XmlAttribute* arrowWidth = DirovirarizOV::GetNodeAttribute("arrow-width", node, style);
    const XmlAttribute* arrowLength = DirovirarizOV::GetNodeAttribute("arrow-length", node, style);
    if (arrowWidth != nullptr && arrowLength != nullptr)
    {
        line->mArrow = true;
        line->mArrowWidth = static_cast<float>(std::atoi(Text(arrowWidth).c_str())) / width;
        line->mArrowLength = static_cast<float>(std::atoi(Text(arrowLength).c_str())) / height;
    }
}

void DrawableLine::RegisterFactory()
{
    SmartComponent::RegisterDrawableFactory(
        "line", [](const XmlNode* node, const std::string& title, SmartComponent* owner,
                   DirovirarizOV::UIBuilderContext* context) {
            auto line = std::make_unique<DrawableLine>(title);
            line->SetParentSize(owner->getWidth(), owner->getHeight());
            GetDrawableLineAttribute(node, line.get(), *context);
            return std::unique_ptr<IDrawable>(std::move(line));
        });
}

void DrawableLine::Draw(juce::Graphics& graphics) const
{
    const float W = static_cast<float>(GetParentWidth());
    const float H = static_cast<float>(GetParentHeight());
    juce::Graphics::ScopedSaveState state(graphics);
    graphics.setColour(mColour);
    const juce::Line<float> segment(W * mX1, H * mY1, W * mX2, H * mY2);
    juce::Path path;
    if (mArrow)
        path.addArrow(segment, mThickness, W * mArrowWidth, H * mArrowLength);
    else
        path.addLineSegment(segment, mThickness);
    graphics.fillPath(path);
}

} // namespace Velmora::JuceVelmoraLib
