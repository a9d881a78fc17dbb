#include "src/controller/gui/halxuibuilder.h"

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/rootviews.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/preset/ipresetmanager.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"
#include "src/controller/gui/nebuloscreen.h"
#include "src/controller/gui/stepslider.h"

#include <algorithm>
#include <iterator>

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

std::string HalxUIBuilder::ResolutionThatFits(const std::string& name) const
{
    using JuceVelmoraLib::ViewComp;
    const auto* view = dynamic_cast<const ViewComp*>(mContext.mRootComponent);
    const std::vector<JuceVelmoraLib::DirovirarizOV::UIResolution>& list = mContext.mResolutions;
    const auto named = std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry.name == name; });
    if (view == nullptr || named == list.end())
        return name;
    const juce::Rectangle<int> area = ViewComp::UserAreaProvider()(view->getScreenPosition());
    const int width = area.getWidth();
    const int height = area.getHeight() - 2 * ViewComp::kPaddedBorderSize - ViewComp::kCaptionButtonSize;
    for (auto entry = std::make_reverse_iterator(named + 1); entry != list.rend(); ++entry)
        if (entry->width <= width && entry->height <= height)
            return entry->name;
    return list.front().name;
}

void HalxUIBuilder::SetResolution(const std::string& name)
{
    JucedUIBuilder::SetResolution(ResolutionThatFits(name));
}

} // namespace Velmora::Halx
