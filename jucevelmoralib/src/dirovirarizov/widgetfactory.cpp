// The component factory of the UI builder: one element of a "components" section becomes one
// component, found by the DJB2 hash of its element name.

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/tooltipmanagers.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/dirovirarizov/utilitycomponents.h"
#include "jucevelmoralib/src/dirovirarizov/vocabulary.h"
#include "jucevelmoralib/src/dirovirarizov/xmlpreprocess.h"

#include <chrono>
#include <unordered_map>

namespace Velmora::JuceVelmoraLib::DirovirarizOV {

namespace {

namespace E = Vocabulary::ElementNames;

constexpr const char* kBuildComponentNodeLocation =
    "Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilder::BuildComponentNode";

std::string Name(const XmlNode* node) { return std::string(node->name(), node->name_size()); }

// How a row of the element table differs from "ask the registry, build the children".
enum RowFlags : unsigned
{
    kRowNoChildren = 1,          // the widget reads its children itself, or has none
    kRowSlotPlaceholder = 2,     // slot-view build: a plain component, no children
    kRowSlotNoChildren = 4,      // slot-view build: built, children not built
    kRowLegacyPlaceholder = 8,   // legacy-editor slot view: a plain component
    kRowLegacyVariant = 16,      // legacy-editor slot view: the registry's legacy creator
    kRowPlain = 32,              // a plain SmartComponent named by the title
    kRowParamTooltip = 64,       // registered with the parameter tooltip manager
    kRowSampleMissingPopup = 128, // kept as the builder's sample-missing popup
    kRowMidiLearn = 256           // its parameters join MIDI learn
};

struct Row
{
    std::string_view name;
    unsigned flags;
};

constexpr Row kSpecialRows[] = {
    {"aboutpanel", kRowSlotPlaceholder},
    {"browser_toolbar_preset", kRowSlotNoChildren},
    {"double_fader", kRowNoChildren},
    {"double_knob", kRowNoChildren},
    {"envelopeeditor", kRowNoChildren | kRowParamTooltip},
    {"fader", kRowNoChildren},
    {"knob", kRowNoChildren},
    {"hoverable_knob", kRowNoChildren},
    {"joystick", kRowParamTooltip | kRowMidiLearn},
    {"label", kRowPlain},
    {"smartcomponent", kRowPlain},
    {"modulation-curve", kRowNoChildren | kRowParamTooltip},
    {"multibandeq", kRowNoChildren},
    {"opengl_knob", kRowNoChildren | kRowParamTooltip | kRowMidiLearn},
    {"param-eq", kRowLegacyVariant},
    {"param-label", kRowParamTooltip},
    {"preset-save-popup", kRowLegacyPlaceholder},
    {"preset-viewer", kRowSlotPlaceholder},
    {"presetbrowser", kRowSlotPlaceholder},
    {"sample-missing-popup", kRowSampleMissingPopup},
    {"step-sequencer", kRowParamTooltip | kRowMidiLearn},
    {"toolbar_midiconfig", kRowSlotPlaceholder},
    {"velocitycurveeditor", kRowLegacyVariant},
};

// Hash of every element name -> its flags; built once, before any build runs.
const std::unordered_map<std::uint64_t, unsigned>& ElementTable()
{
    static const std::unordered_map<std::uint64_t, unsigned> table = [] {
        std::unordered_map<std::uint64_t, unsigned> rows;
        for (std::string_view name : E::kAll)
            rows.emplace(Vocabulary::Djb2(name), 0u);
        for (const Row& row : kSpecialRows)
            rows.at(Vocabulary::Djb2(row.name)) = row.flags;
        return rows;
    }();
    return table;
}

} // namespace

bool UIBuilder::IsLegacyEditorBuild() const
{
    return mContext.mSlotIndex != 0 && mInstrumentPath == kLegacyEditorInstrument;
}

std::string UIBuilder::LegacyCreatorName(const std::string& elementName)
{
    return "legacy:" + elementName;
}

void UIBuilder::BuildComponentNode(const XmlNode* element, SmartComponent* parent, std::int32_t depth)
{
    ExpansionDepthGuard depthGuard(mContext);
    const std::string elementName = Name(element);
    if (mContext.mRecordElementNames)
        mContext.mUsedElementNames.insert(elementName);
    if (elementName == "graphics" || elementName == "multiple_params" || elementName == "input-submenu" ||
        elementName == "output-submenu" || elementName == "submenu")
        return;
    if (elementName == "xmlfile_component")
    {
        BuildXMLFileComponentNode(parent, depth, element);
        return;
    }
    if (mContext.mExternalDescription && IsFileWritingElement(elementName))
        VTHROW("Element " + elementName + " is not allowed in a GUI description from outside the install");

    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    const XmlAttribute* titleAttr = element->first_attribute("title");
    if (titleAttr == nullptr)
        throw CException(elementName + ": Attribute (" + "title" + ") required not defined." + " Parent: " +
                             (parent != nullptr ? parent->GetName() : std::string()),
                         __FILE__, __LINE__);
    const std::string title =
        ResolveConstants(std::string(titleAttr->value(), titleAttr->value_size()), mContext.mStringConstants);

    bool buildChildren = true;
    SmartComponent* component = CreateWidget(const_cast<XmlNode*>(element), elementName, title, buildChildren);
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
    component->UpdateAfterChildrenLoading();
    const auto t3 = Clock::now();
    mComponentLoadingTimes[elementName] +=
        static_cast<std::int32_t>(std::chrono::duration_cast<std::chrono::microseconds>(t3 - t2).count());
}

SmartComponent* UIBuilder::CreateWidget(XmlNode* element, const std::string& elementName, const std::string& title,
                                        bool& buildChildren)
{
    if (!elementName.empty())
    {
        const auto& table = ElementTable();
        const auto row = table.find(Vocabulary::Djb2(elementName));
        if (row != table.end())
            return CreateTableWidget(element, elementName, title, row->second, buildChildren);
    }
    SmartComponent* slider = nullptr;
    if (CreateParameterSlider(slider, element, elementName, title))
    {
        buildChildren = false;
        return slider;
    }
    if (SmartComponent* custom = CreateCustomComponent(element, title))
        return custom;
    // Names outside the table that a library registered (the plain "component" container).
    if (elementName.empty())
        return nullptr;
    return ComponentRegistry::Instance().Create(elementName, element, title, mContext).release();
}

SmartComponent* UIBuilder::CreateTableWidget(XmlNode* element, const std::string& elementName, const std::string& title,
                                             unsigned flags, bool& buildChildren)
{
    const bool slotView = mContext.mSlotIndex != 0;
    const bool legacy = IsLegacyEditorBuild();
    if ((flags & kRowNoChildren) != 0)
        buildChildren = false;
    if ((slotView && (flags & kRowSlotPlaceholder) != 0) || (legacy && (flags & kRowLegacyPlaceholder) != 0))
    {
        buildChildren = false;
        return new SmartComponent(title);
    }
    if (slotView && (flags & kRowSlotNoChildren) != 0)
        buildChildren = false;
    if ((flags & kRowPlain) != 0)
        return new SmartComponent(title);
    if (elementName == E::kSmartcomponentover)
        return new SmartComponentOver(title);
    if (elementName == E::kSmartcomponentmousegroup)
        return new SmartComponentMouseGroup(title);
    if (elementName == E::kCpumeter)
    {
        const ParametersAttributes parameters = GetParametersAttributes(element, title, mContext);
        return new CpuMeter(title, mContext.mBuilder, static_cast<std::uint32_t>(parameters.id));
    }

    const std::string creatorName =
        legacy && (flags & kRowLegacyVariant) != 0 ? LegacyCreatorName(elementName) : elementName;
    std::unique_ptr<SmartComponent> component =
        ComponentRegistry::Instance().Create(creatorName, element, title, mContext);
    if (component == nullptr)
        VTHROW("No widget registered for element " + creatorName + " title = " + title);

    // Only the legacy variant of the equaliser registers with the parameter tooltips.
    const bool tooltip = (flags & kRowParamTooltip) != 0 || (legacy && elementName == E::kParamEq);
    auto* binding = dynamic_cast<IViewControlled*>(component.get());
    if (tooltip && mContext.mParamTooltipManager != nullptr && binding != nullptr
        && !IsParamTooltipRecorded(*mContext.mParamTooltipManager, component.get()))
    {
        const ParametersAttributes parameters = GetParametersAttributes(element, title, mContext);
        if (parameters.paramTooltip)
            RecordParamTooltip(*mContext.mParamTooltipManager, component.get(), binding);
    }
    if ((flags & kRowMidiLearn) != 0 && mMidiAssignmentManager != nullptr)
        if (auto* view = dynamic_cast<IViewControlled*>(component.get()))
            view->InitMidiAssignables(mMidiAssignmentManager, component.get());
    if ((flags & kRowSampleMissingPopup) != 0)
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
