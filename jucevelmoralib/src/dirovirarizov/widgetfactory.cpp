// The component factory of the UI builder: one element of a "components" section becomes one
// component. An element of the vocabulary (matched by the DJB2 hash of its name) is made by its
// registered creator under the build rules registered with it; any other name goes to the
// slider factory, the custom component hook, then the registry.

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/tooltipmanagers.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/dirovirarizov/vocabulary.h"
#include "jucevelmoralib/src/dirovirarizov/xmlpreprocess.h"

#include <chrono>

namespace Velmora::JuceVelmoraLib::DirovirarizOV {

namespace {

// Passed as the location of the build errors below in place of the source file name.
constexpr const char* kBuildComponentNodeLocation =
    "Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilder::BuildComponentNode";

// Uses the explicit length, so the name need not be null-terminated.
std::string Name(const XmlNode* node) { return std::string(node->name(), node->name_size()); }

} // namespace

bool UIBuilder::IsLegacyEditorBuild() const
{
    // Both conditions are needed: the same instrument built with slot index 0 follows the normal
    // rules.
    return mContext.mSlotIndex != 0 && mInstrumentPath == kLegacyEditorInstrument;
}

std::string UIBuilder::LegacyCreatorName(const std::string& elementName)
{
    // The prefix gives the variant its own registry key beside the normal creator: "panel" becomes
    // "legacy:panel".
    return "legacy:" + elementName;
}

// The order is fixed: create the component, attach it to the parent, build its children, then let
// it update itself once they exist. A failure at any step leaves by exception.
void UIBuilder::BuildComponentNode(const XmlNode* element, SmartComponent* parent, std::int32_t depth)
{
    // Held until this call returns, so it also covers the file inclusion and child building below.
    ExpansionDepthGuard depthGuard(mContext);
    const std::string elementName = Name(element);
    // Recorded before the early returns, so names that produce no component are included.
    if (mContext.mRecordElementNames)
        mContext.mUsedElementNames.insert(elementName);
    // These elements yield no component here and are skipped before the title check, so they need
    // no title.
    if (elementName == "graphics" || elementName == "multiple_params" || elementName == "input-submenu" ||
        elementName == "output-submenu" || elementName == "submenu")
        return;
    if (elementName == "xmlfile_component")
    {
        // The included content receives this element's parent and depth; the element itself adds
        // no level.
        BuildXMLFileComponentNode(parent, depth, element);
        return;
    }
    // Checked before creation, so a refused element's constructor never runs.
    if (mContext.mExternalDescription && IsFileWritingElement(elementName))
        VTHROW("Element " + elementName + " is not allowed in a GUI description from outside the install");

    using Clock = std::chrono::steady_clock;
    // Time is summed per element name in two spans, creation with attachment and the final update.
    // Child building between them is left out: 300 µs, then children, then 50 µs adds 350 µs.
    const auto t0 = Clock::now();
    // The attribute must be present, but an empty value passes this check.
    const XmlAttribute* titleAttr = element->first_attribute("title");
    if (titleAttr == nullptr)
        throw CException(elementName + ": Attribute (" + "title" + ") required not defined." + " Parent: " +
                             (parent != nullptr ? parent->GetName() : std::string()),
                         __FILE__, __LINE__);
    const std::string title =
        ResolveConstants(std::string(titleAttr->value(), titleAttr->value_size()), mContext.mStringConstants);

    // The creation step can only turn this off; it never sets it back to true.
    bool buildChildren = true;
    SmartComponent* component = CreateWidget(const_cast<XmlNode*>(element), elementName, title, buildChildren);
    // Null means that no factory accepted the name. The message is indented four spaces per level,
    // so depth 2 gives eight; the lower limit of 0 keeps a negative depth from becoming a huge
    // unsigned length.
    if (component == nullptr)
        throw CException("[XML] " + std::string(static_cast<std::size_t>(std::max(0, depth)) * 4, ' ') + "(" +
                             std::to_string(depth) + ") Node not existing " + elementName + " title = " + title,
                         kBuildComponentNodeLocation, __LINE__);
    AddComponent(parent, component, element);
    const auto t1 = Clock::now();
    mComponentLoadingTimes[elementName] +=
        static_cast<std::int32_t>(std::chrono::duration_cast<std::chrono::microseconds>(t1 - t0).count());
    if (buildChildren && !BuildChildComponents(element, component, depth + 1))
        throw CException("[XML] Error to build children of node " + elementName + " title = " + title,
                         kBuildComponentNodeLocation, __LINE__);
    const auto t2 = Clock::now();
    // Runs even when the children were skipped.
    component->UpdateAfterChildrenLoading();
    const auto t3 = Clock::now();
    mComponentLoadingTimes[elementName] +=
        static_cast<std::int32_t>(std::chrono::duration_cast<std::chrono::microseconds>(t3 - t2).count());
}

// Tries the factories in a fixed order, and the first match wins. The vocabulary path throws when
// it has no creator, so null comes only from the lookups after it. The caller receives a raw
// pointer.
SmartComponent* UIBuilder::CreateWidget(XmlNode* element, const std::string& elementName, const std::string& title,
                                        bool& buildChildren)
{
    if (!elementName.empty() && Vocabulary::IsElementName(elementName))
        return CreateVocabularyWidget(element, elementName, title,
                                      ComponentRegistry::Instance().GetBuild(elementName), buildChildren);
    SmartComponent* slider = nullptr;
    if (CreateParameterSlider(slider, element, elementName, title))
    {
        // Child elements of a slider are not built as components.
        buildChildren = false;
        return slider;
    }
    if (SmartComponent* custom = CreateCustomComponent(element, title))
        return custom;
    // Names outside the vocabulary that a library registered (the plain "component" container).
    if (elementName.empty())
        return nullptr;
    return ComponentRegistry::Instance().Create(elementName, element, title, mContext).release();
}

// Applies the build flags around the creator: first those that replace the component or suppress
// children, then the creation, then the tooltip, MIDI and popup hookups that need the finished
// object.
SmartComponent* UIBuilder::CreateVocabularyWidget(XmlNode* element, const std::string& elementName, const std::string& title,
                                                  unsigned build, bool& buildChildren)
{
    const bool slotView = mContext.mSlotIndex != 0;
    const bool legacy = IsLegacyEditorBuild();
    if ((build & kBuildNoChildren) != 0)
        buildChildren = false;
    // The placeholder is a plain component with the same title. It returns early, so neither the
    // creator nor any later hookup runs for it.
    if ((slotView && (build & kBuildSlotPlaceholder) != 0) || (legacy && (build & kBuildLegacyPlaceholder) != 0))
    {
        buildChildren = false;
        return new SmartComponent(title);
    }
    // Unlike the placeholder case, the real component is still created; only its children are left
    // out.
    if (slotView && (build & kBuildSlotNoChildren) != 0)
        buildChildren = false;

    const std::string creatorName =
        legacy && (build & kBuildLegacyVariant) != 0 ? LegacyCreatorName(elementName) : elementName;
    // Owned by the smart pointer until the final release, so an exception in the hookups below
    // destroys the component.
    std::unique_ptr<SmartComponent> component =
        ComponentRegistry::Instance().Create(creatorName, element, title, mContext);
    if (component == nullptr)
        VTHROW("No widget registered for element " + creatorName + " title = " + title);

    const bool tooltip = (build & kBuildParamTooltip) != 0 || (legacy && (build & kBuildLegacyParamTooltip) != 0);
    // Null when the component is not bound to a parameter, in which case no tooltip is recorded.
    auto* binding = dynamic_cast<IViewControlled*>(component.get());
    // The recorded check avoids a second entry for a component already known to the manager, and
    // the attributes are read only once all these conditions hold.
    if (tooltip && mContext.mParamTooltipManager != nullptr && binding != nullptr
        && !IsParamTooltipRecorded(*mContext.mParamTooltipManager, component.get()))
    {
        const ParametersAttributes parameters = GetParametersAttributes(element, title, mContext);
        if (parameters.paramTooltip)
            RecordParamTooltip(*mContext.mParamTooltipManager, component.get(), binding);
    }
    if ((build & kBuildMidiLearn) != 0 && mMidiAssignmentManager != nullptr)
        if (auto* view = dynamic_cast<IViewControlled*>(component.get()))
            view->InitMidiAssignables(mMidiAssignmentManager, component.get());
    if ((build & kBuildSampleMissingPopup) != 0)
        mSampleMissingPopup = component.get();
    return component.release();
}

bool UIBuilder::CreateParameterSlider(SmartComponent*& slider, XmlNode* element, const std::string& elementName,
                                      const std::string& name)
{
    if (!IsSliderElementName(elementName))
        return false;
    std::unique_ptr<SmartComponent> created =
        ComponentRegistry::Instance().Create(ComponentRegistry::kSliderFactory, element, name, mContext);
    if (created == nullptr)
        return false;
    slider = created.release();
    return true;
}

bool UIBuilder::IsSliderElementName(const std::string& elementName)
{
    for (const char* view : {"slider", "softbar", "softknob", "slidingknob", "imageslider", "textslider", "imagetextslider"})
        if (elementName == view)
            return true;
    return false;
}

} // namespace Velmora::JuceVelmoraLib::DirovirarizOV
