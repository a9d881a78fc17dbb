#include "src/controller/gui/halxuibuilder.h"

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "src/controller/gui/nebuloscreen.h"
#include "src/controller/gui/stepslider.h"

namespace Velmora::Halx {

namespace {
constexpr const char* kSource = "src/controller/gui/halxuibuilder";
constexpr int kTitleLine = 34;
} // namespace

JuceVelmoraLib::SmartComponent* HalxUIBuilder::CreateCustomComponent(XmlNode* element, const std::string& name)
{
    if (element == nullptr)
        return nullptr;
    const std::string tag(element->name(), element->name_size());
    const bool nebulo = tag == NebuloScreen::kElementName;
    if (!nebulo && tag != StepSlider::kElementName)
        return JucedUIBuilder::CreateCustomComponent(element, name);

    const XmlAttribute* title = element->first_attribute("title");
    XmlTools::RequireAttribute(title, kSource, kTitleLine, "title");
    const std::string resolved = JuceVelmoraLib::DirovirarizOV::ResolveConstants(
        std::string(title->value(), title->value_size()), mContext.mStringConstants);
    if (nebulo)
        return NebuloScreen::Create(element, resolved, mContext).release();
    return StepSlider::Create(element, resolved, GetMidiAssignmentManager(), mContext).release();
}

} // namespace Velmora::Halx
