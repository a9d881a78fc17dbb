/*
 * Extends the wrapper's UI builder at three points: creating widgets, finishing built elements and
 * choosing a resolution. BuildComponentNode lets the base build an element first, then finds the
 * slider by its resolved title and gives it a text function, either the one its "readout" names or
 * one that follows other parameters. The resolution methods share AreaForEditor, whose empty
 * result means that no limit applies.
 */
#include "src/controller/gui/halxuibuilder.h"

#include "basictools/cexception.h"
#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/widgets/sliders/slider.h"
#include "jucevelmoralib/src/dirovirarizov/rootviews.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/preset/ipresetmanager.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"
#include "src/controller/gui/nebuloscreen.h"
#include "src/controller/gui/ratereadouts.h"
#include "src/controller/gui/stepruler.h"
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
    // A null manager or one without a browser controller counts as no store; the controller is
    // fetched only after the check that it exists.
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
    const bool ruler = tag == StepRuler::kElementName;
    // Other tags leave before the title is required, so only the product's widgets must have one
    // here.
    if (!nebulo && !ruler && tag != StepSlider::kElementName)
        return JucedUIBuilder::CreateCustomComponent(element, name);

    const XmlAttribute* title = element->first_attribute("title");
    XmlTools::RequireAttribute(title, kSource, kTitleLine, "title");
    const std::string resolved = JuceVelmoraLib::DirovirarizOV::ResolveConstants(
        std::string(title->value(), title->value_size()), mContext.mStringConstants);
    // The raw pointer passes ownership to the caller. The widget is named by the resolved title,
    // not by the name argument.
    if (nebulo)
        return NebuloScreen::Create(element, resolved, mContext).release();
    if (ruler)
        return StepRuler::Create(element, resolved, mContext).release();
    return StepSlider::Create(element, resolved, GetMidiAssignmentManager(), mContext).release();
}

juce::Rectangle<int> HalxUIBuilder::AreaForEditor() const
{
    using JuceVelmoraLib::ViewComp;
    const auto* view = dynamic_cast<const ViewComp*>(mContext.mRootComponent);
    if (view == nullptr)
        return {};
    const juce::Rectangle<int> area = ViewComp::UserAreaProvider()(view->getScreenPosition());
    // Only the size is meaningful, the origin being 0, 0. Just the height is reduced: with a
    // border of 4 and a caption of 26, a 1040 high area would leave 1040 - 8 - 26 = 1006.
    return {area.getWidth(), area.getHeight() - 2 * ViewComp::kPaddedBorderSize - ViewComp::kCaptionButtonSize};
}

void HalxUIBuilder::BuildComponentNode(const XmlNode* element, JuceVelmoraLib::SmartComponent* parent,
                                       std::int32_t depth)
{
    // The component has to exist before it can be looked up by name below.
    JucedUIBuilder::BuildComponentNode(element, parent, depth);
    const XmlAttribute* readout = element != nullptr ? element->first_attribute("readout") : nullptr;
    // An explicit "readout" takes precedence; only elements without one are tried for a following
    // text.
    if (readout == nullptr && parent != nullptr)
        FollowOtherParameters(element);
    if (readout == nullptr || parent == nullptr)
        return;
    const XmlAttribute* title = element->first_attribute("title");
    const std::string name = JuceVelmoraLib::DirovirarizOV::ResolveConstants(
        std::string(title->value(), title->value_size()), mContext.mStringConstants);
    JuceVelmoraLib::SmartComponent* component = FindComponent(name);
    auto* knob = dynamic_cast<JuceVelmoraLib::Slider*>(component);
    const std::string kind(readout->value(), readout->value_size());
    // Also reached when no component of that name was found, since casting null gives null.
    if (knob == nullptr)
        throw CException("The read-out " + kind + " needs a knob or a fader, not " + name, kSource, __LINE__);
    // Stays null without "sync-param", and the read-out is then made without a sync controller.
    std::shared_ptr<JuceVelmoraLib::IParameterController> sync;
    if (const XmlAttribute* syncParam = element->first_attribute("sync-param"))
    {
        const auto parameters =
            JuceVelmoraLib::DirovirarizOV::GetRequiredParametersAttributes(element, name, syncParam, mContext);
        sync.reset(CreateParameterController(static_cast<std::uint32_t>(parameters.id), component, nullptr));
    }
    RateReadOuts::TextFunction text = RateReadOuts::Make(kind, *knob, std::move(sync));
    // An empty function marks a kind that RateReadOuts does not know; throwing here leaves the
    // knob's own text function in place.
    if (!text)
        throw CException("Unknown read-out " + kind + " of " + name, kSource, __LINE__);
    knob->SetValueTextFunction(std::move(text));
}

// Unlike an explicit read-out, this is optional: a missing attribute, a parameter without
// following text or a component that is no slider returns quietly.
void HalxUIBuilder::FollowOtherParameters(const XmlNode* element)
{
    const XmlAttribute* param = element != nullptr ? element->first_attribute("param") : nullptr;
    const XmlAttribute* title = element != nullptr ? element->first_attribute("title") : nullptr;
    if (param == nullptr || title == nullptr)
        return;
    const std::string parameter = JuceVelmoraLib::DirovirarizOV::ResolveConstants(
        std::string(param->value(), param->value_size()), mContext.mStringConstants);
    if (!RateReadOuts::HasFollowingText(parameter))
        return;
    const std::string name = JuceVelmoraLib::DirovirarizOV::ResolveConstants(
        std::string(title->value(), title->value_size()), mContext.mStringConstants);
    auto* knob = dynamic_cast<JuceVelmoraLib::Slider*>(FindComponent(name));
    if (knob == nullptr)
        return;
    std::vector<std::shared_ptr<JuceVelmoraLib::IParameterController>> followed;
    for (const std::string& other : RateReadOuts::FollowedNames(parameter))
    {
        bool internal = false;
        const std::uint32_t id = GetParamIdFromName(name, other, internal);
        // A name without an id still adds a null entry, so each controller keeps the position of
        // its name in FollowedNames. With three names and the second unknown, the list is
        // controller, null, controller.
        followed.emplace_back(id != 0xFFFFFFFFu ? CreateParameterController(id, knob, nullptr) : nullptr);
    }
    knob->SetValueTextFunction(RateReadOuts::MakeFollowing(parameter, *knob, std::move(followed)));
}

std::string HalxUIBuilder::ResolutionThatFits(const std::string& name) const
{
    const std::vector<JuceVelmoraLib::DirovirarizOV::UIResolution>& list = mContext.mResolutions;
    const auto named = std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry.name == name; });
    const juce::Rectangle<int> area = AreaForEditor();
    // Without a known area or a listed name the request passes unchanged. This also covers an
    // empty list, so the iterator arithmetic and front() below have an entry to work on.
    if (area.isEmpty() || named == list.end())
        return name;
    // The reverse iterator made from named + 1 starts at the named entry itself and walks towards
    // the front, so the list must run from small to large. With 800 x 600, 1200 x 900 and 1600 x
    // 1200 in an area of 1400 x 1000, asking for the last gives the middle one.
    for (auto entry = std::make_reverse_iterator(named + 1); entry != list.rend(); ++entry)
        if (entry->width <= area.getWidth() && entry->height <= area.getHeight())
            return entry->name;
    return list.front().name;
}

std::vector<JuceVelmoraLib::DirovirarizOV::UIResolution> HalxUIBuilder::GetResolutions() const
{
    const std::vector<JuceVelmoraLib::DirovirarizOV::UIResolution>& list = mContext.mResolutions;
    const juce::Rectangle<int> area = AreaForEditor();
    // The empty list is returned here, before front() is needed as the fallback.
    if (area.isEmpty() || list.empty())
        return list;
    std::vector<JuceVelmoraLib::DirovirarizOV::UIResolution> fitting;
    for (const auto& entry : list)
        if (entry.width <= area.getWidth() && entry.height <= area.getHeight())
            fitting.push_back(entry);
    if (fitting.empty())
        fitting.push_back(list.front());
    return fitting;
}

void HalxUIBuilder::SetResolution(const std::string& name)
{
    // The base may receive another name than the one asked for, so a caller cannot assume that its
    // choice was applied.
    JucedUIBuilder::SetResolution(ResolutionThatFits(name));
}

} // namespace Velmora::Halx
