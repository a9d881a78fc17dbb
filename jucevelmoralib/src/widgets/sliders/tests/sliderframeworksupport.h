#pragma once

// Slider elements parsed from text and built through the slider factory over the recording
// parameter store of the slider tests.

#include "../../tests/slidertestsupport.h"

#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/widgets/sliders/sliders.h"

#include <memory>
#include <string>
#include <vector>

namespace SliderFrameworkTest {

// One parsed element; the text stays alive with the document.
struct Element
{
    explicit Element(const std::string& xml)
        : text(xml.begin(), xml.end())
    {
        text.push_back('\0');
        document.parse<0>(text.data());
    }
    const Velmora::XmlNode* Node() const { return document.first_node(); }

    std::vector<char> text;
    Velmora::XmlDocument document;
};

struct Build
{
    SliderTest::Parameters parameters;
    SliderTest::Generator generator{parameters};
    Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilderContext context;

    Build() { context.mParamControllerGenerator = &generator; }

    // The slider of the element, sized; throws what the factory throws.
    std::unique_ptr<Velmora::JuceVelmoraLib::ISlider> Make(const std::string& xml, int width = 40, int height = 200)
    {
        Element element(xml);
        auto slider = Velmora::JuceVelmoraLib::CreateSlider(element.Node(), "s", nullptr, context);
        slider->setSize(width, height);
        slider->UpdateAfterChildrenLoading();
        return slider;
    }
    // Every write of the parameter came inside a begin/end pair and the pairs are closed.
    bool Balanced(std::uint32_t id) { return parameters.begins[id] == parameters.ends[id]; }
};

} // namespace SliderFrameworkTest
