#include "src/controller/gui/halxuibuilder.h"

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/preset/ipresetmanager.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"
#include "src/controller/gui/nebuloscreen.h"
#include "src/controller/gui/stepslider.h"

namespace Velmora::Halx {

namespace {
constexpr const char* kSource = "src/controller/gui/halxuibuilder";
constexpr int kTitleLine = 34;
} // namespace

HalxUIBuilder::HalxUIBuilder(JuceVelmoraLib::IPresetManager* presetManager,
                             JuceVelmoraLib::IMidiAssignmentManager* midiAssignmentManager,
                             JuceVelmoraLib::SmartComponent* root, std::int32_t slotIndex,
                             WrapperLib::IParamManager* paramManager, WrapperLib::InstrumentParamDescProxy* descriptors,
                             WrapperLib::ParamMappingMgr* mappingMgr)
    : JucedUIBuilder(presetManager, midiAssignmentManager, root, slotIndex, paramManager, descriptors, mappingMgr)
{
    const bool store = presetManager != nullptr && presetManager->HasPresetBrowserController() &&
                       presetManager->GetPresetBrowserController().IsSoundStoreController();
    AddFloatConstants({{kStoreConstant, store ? 1.0 : 0.0}});
}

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
