#pragma once

#include "../../tests/widgettestsupport.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/widgets/tolvane1/deprecatedvelocitycurveeditor.h"

#include <string>
#include <vector>

namespace Tolvane1Test {

using Velmora::JuceVelmoraLib::DeprecatedVelocityCurveEditor;

// "<multiple_params param='k'/>" for ids first .. first + count - 1.
inline std::string Params(int count, int first = 0)
{
    std::string xml;
    for (int k = first; k < first + count; ++k)
        xml += "<multiple_params param='" + std::to_string(k) + "'/>";
    return xml;
}

// The element built by the registry's creator of that name, sized, with its children loaded.
template <class Widget>
std::unique_ptr<Widget> Make(const std::string& creator, const std::string& element, const std::string& title,
                             const std::string& attributes, const std::string& children,
                             Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilderContext& context, int width, int height)
{
    GuiTest::XmlFragment fragment("<" + element + " title='" + title + "' " + attributes + ">" + children + "</" +
                                  element + ">");
    auto component = Velmora::JuceVelmoraLib::DirovirarizOV::ComponentRegistry::Instance().Create(
        creator, fragment.Root(), title, context);
    std::unique_ptr<Widget> widget(dynamic_cast<Widget*>(component.get()));
    if (widget == nullptr)
        return nullptr;
    component.release();
    widget->setSize(width, height);
    widget->UpdateAfterChildrenLoading();
    return widget;
}

// A legacy velocity editor with the given number of point pairs (ids: notes 0..127, count 128,
// then the pairs from 129).
inline std::unique_ptr<DeprecatedVelocityCurveEditor> MakeVelocityEditor(
    Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilderContext& context, const std::string& title = "Curve",
    const std::string& attributes = "", int pairs = 8, int width = 200, int height = 100)
{
    auto editor = Make<DeprecatedVelocityCurveEditor>(
        Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilder::LegacyCreatorName("velocitycurveeditor"),
        "velocitycurveeditor", title, attributes, Params(129 + 2 * pairs), context, width, height);
    if (editor != nullptr)
        editor->SetForegroundColour(juce::Colour(0xFF40C0FF));
    return editor;
}

// Point parameters of a straight rising curve (the second pair at (1, 1)), as a host would
// restore them.
inline void SeedDiagonal(WidgetTest::FakeParameterManager& parameters)
{
    parameters.values[131] = 1.0f;
    parameters.values[132] = 1.0f;
}

using WidgetTest::WritesInsideGestures;

inline int Count(const std::vector<std::string>& edits, const std::string& verb)
{
    int n = 0;
    for (const std::string& edit : edits)
        n += edit.rfind(verb + " ", 0) == 0 ? 1 : 0;
    return n;
}

} // namespace Tolvane1Test
