#include "wrapperlib/src/gui/paramselector.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/expr/arithmeticexpression.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "wrapperlib/src/gui/jucedviewcomp.h"
#include "wrapperlib/src/params/iparammanager.h"

#include <boost/any.hpp>

#include <algorithm>

namespace Velmora::WrapperLib {

using JuceVelmoraLib::ToJuceString;
using namespace JuceVelmoraLib::DirovirarizOV;

namespace {

std::string Text(const XmlAttribute* attribute) { return std::string(attribute->value(), attribute->value_size()); }

} // namespace

ParamSelector::ParamSelector(const std::string& name, const Settings& settings, ParamMappingMgr& mappingMgr,
                             IParamManager& paramManager, JucedViewComp& root)
    : SmartComponent(name)
    , mSettings(settings)
    , mMappingMgr(mappingMgr)
    , mParamManager(paramManager)
    , mRoot(root)
{
    if (!mMappingMgr.AddSelectorDisplay(mSettings.mParamId, this))
        VLOG("gui", kLogWarning, "[param selector] ", name, ": ", mSettings.mParamName, " is not a mappable parameter");
    RegisterSlot("Reset", [this] { Reset(); });
}

ParamSelector::~ParamSelector()
{
    ReleaseSlotTracking();
    mMappingMgr.RemoveSelectorDisplay(this);
}

std::unique_ptr<ParamSelector> ParamSelector::Create(const XmlNode* node, const std::string& name,
                                                     ParamMappingMgr& mappingMgr, IParamManager& paramManager,
                                                     UIBuilderContext& context)
{
    auto* root = dynamic_cast<JucedViewComp*>(context.mRootComponent);
    if (root == nullptr)
        throw CException("[ParamSelector] RootComponent should be a JucedViewComp", __FILE__, __LINE__);

    const XmlNode* style = GetPredefinedStyleNode(node, context);
    auto attr = [&](const char* attributeName) { return GetNodeAttribute(attributeName, node, style); };
    auto integer = [&](const XmlAttribute* attribute, const char* what) {
        return ToBoundedInt(ArithmeticExpression::evaluate(Text(attribute), context.mNumberConstants), what);
    };
    const std::string nodeName(node->name(), node->name_size());

    Settings settings;
    settings.mParamName = GetParametersAttributes(node, name, context).name;
    settings.mParamId = mappingMgr.GetParamIdInSlot(0, settings.mParamName);
    if (const XmlAttribute* a = attr("show-popup"))
        settings.mShowPopup = XmlTools::ReadBoolAttributeWithConstants(a, nodeName, context.mNumberConstants);
    if (const XmlAttribute* a = attr("mapping-index"))
        settings.mMappingIndex = integer(a, "mapping-index");
    if (const XmlAttribute* a = attr("indirection"))
        settings.mIndirection = integer(a, "indirection");
    if (const XmlAttribute* a = attr("show-prefix"))
        settings.mShowPrefix = XmlTools::ReadBoolAttributeWithConstants(a, nodeName, context.mNumberConstants);
    if (const XmlAttribute* a = attr("arrow-color"))
    {
        settings.mArrowColour = JuceVelmoraLib::AColour::GetColourFromAttribute(a, context);
        if (context.mCollectColourNames)
            context.mColourAttributeNames.insert("arrow-color");
    }
    return std::make_unique<ParamSelector>(name, settings, mappingMgr, paramManager, *root);
}

void ParamSelector::SetDisplayText(const std::string& text)
{
    SetText(text);
    repaint();
}

// ---- painting and geometry ----------------------------------------------------------------

juce::Path ParamSelector::MakeArrow(int width, int height)
{
    const int b = static_cast<int>(width * -0.03) / 2;
    const int c = static_cast<int>(width * 0.12) / 2;
    const int d = b + width - c;
    const int e = height / 2 - height / 12;
    juce::Path arrow;
    arrow.addTriangle(static_cast<float>(d - c), static_cast<float>(e), static_cast<float>(b + width),
                      static_cast<float>(e), static_cast<float>(d), static_cast<float>(e + height / 6));
    return arrow;
}

void ParamSelector::resized()
{
    SmartComponent::resized();
    Guarded("resized", [&] {
        const int width = getWidth();
        mArrow = MakeArrow(width, getHeight());
        if (GetParentWidth() > 0)
            mTextW = static_cast<float>(static_cast<int>(width * 0.85)) / static_cast<float>(GetParentWidth());
    });
}

void ParamSelector::PaintOverChildren(juce::Graphics& graphics)
{
    SmartComponent::PaintOverChildren(graphics);
    if (graphics.getClipBounds().isEmpty() || mArrow.isEmpty())
        return;
    graphics.setColour(JuceVelmoraLib::IsColourSet(mSettings.mArrowColour) ? mSettings.mArrowColour : GetTextColour());
    graphics.fillPath(mArrow);
}

// ---- selection ----------------------------------------------------------------------------

void ParamSelector::mouseDown(const juce::MouseEvent& event)
{
    SmartComponent::mouseDown(event);
    if (!IsEnabledWithAncestors())
        return;
    Guarded("mouseDown", [&] { RunSelection(); });
}

void ParamSelector::RunSelection()
{
    if (mSettings.mMappingIndex < 0)
    {
        ChooseMacroPage();
        return;
    }
    if (!mSettings.mShowPopup)
    {
        VLOG("gui", kLogNotice, "[param selector] do not show popup");
        return;
    }
    const std::vector<SelectorEntry> entries = mMappingMgr.GetSelectableParams(mSettings.mParamId, mSettings.mShowPrefix);
    juce::PopupMenu menu = BuildMenu(entries);
    // The selector may be gone when the menu closes.
    juce::Component::SafePointer<ParamSelector> self(this);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this), [self, entries](int itemId) {
        if (ParamSelector* selector = self.getComponent())
            selector->OnMenuChoice(itemId, entries);
    });
}

void ParamSelector::ChooseMacroPage()
{
    std::int32_t position = 0;
    if (!mMappingMgr.GetMacroIndex(mSettings.mParamId, position))
        return;
    BaseParameter* edited = mParamManager.GetReservedParam(kReservedMacroEdited);
    if (edited == nullptr)
        return;
    // The page as the manager reads it: item count × value, truncated and clamped.
    const int items = std::max(1, static_cast<int>(edited->GetNbValueNames()));
    const ParamValue* value = edited->GetValue();
    const float v = value != nullptr && value->IsFloat() ? value->GetFloat() : 0.0f;
    const float scaled = static_cast<float>(items) * v;
    int page = 0;
    if (scaled >= static_cast<float>(items))
        page = items - 1;
    else if (scaled > 0.0f)
        page = static_cast<int>(scaled);
    mMappingMgr.SetEditedMacro(page == position ? 0 : position);
}

juce::PopupMenu ParamSelector::BuildMenu(const std::vector<SelectorEntry>& entries) const
{
    juce::PopupMenu menu;
    const int n = static_cast<int>(entries.size());
    const std::string& text = GetText();
    auto addEntry = [&](juce::PopupMenu& target, int item) {
        const std::string& label = entries[static_cast<std::size_t>(item - 1)].mLabel;
        target.addItem(item, ToJuceString(label), true, label == text);
    };
    if (n <= kEntriesPerMenu)
    {
        for (int item = 1; item <= n; ++item)
            addEntry(menu, item);
        menu.addItem(n + 1, "-", true, text == "-");
        if (mMappingMgr.GetSelectorState() == 0)
            menu.addItem(n + 2, "Assign");
        return menu;
    }
    const int groups = n / kEntriesPerMenu + 1;
    for (int group = 1; group <= groups; ++group)
    {
        juce::PopupMenu submenu;
        for (int item = kEntriesPerMenu * (group - 1) + 1; item <= std::min(n, kEntriesPerMenu * group); ++item)
            addEntry(submenu, item);
        menu.addSubMenu(group == groups ? juce::String("Live") : "Part " + juce::String(group), submenu);
    }
    return menu;
}

void ParamSelector::OnMenuChoice(int itemId, const std::vector<SelectorEntry>& entries)
{
    Guarded("menu choice", [&] {
        const int n = static_cast<int>(entries.size());
        const bool flat = n <= kEntriesPerMenu;
        if (itemId >= 1 && itemId <= n)
        {
            const SelectorEntry& entry = entries[static_cast<std::size_t>(itemId - 1)];
            SetDisplayText(entry.mLabel);
            if (!mMappingMgr.AssignTargetByName(mSettings.mParamName, entry.mEntryName, mSettings.mMappingIndex,
                                                mSettings.mIndirection))
                Reset();
        }
        else if (flat && itemId == n + 1)
        {
            Reset();
        }
        else if (flat && itemId == n + 2)
        {
            StartAssign();
        }
        VLOG("gui", kLogNotice, "[param selector] update text to  ", GetText());
    });
}

void ParamSelector::StartAssign()
{
    const std::int32_t state = mMappingMgr.GetSelectorState();
    if (GetText().empty() && state == 0)
    {
        mMappingMgr.AssignTargetByName(mSettings.mParamName, "Empty", mSettings.mMappingIndex, mSettings.mIndirection);
        SetDisplayText(std::string());
    }
    SignalSlotEntry openSlot;
    if (mRoot.GetSignal("OpenGuiSlot", openSlot))
        (*boost::any_cast<SignalInt*>(openSlot.mValue))(state);
    if (BaseParameter* mode = mParamManager.GetReservedParam(kReservedMapAssignModeOn))
        mParamManager.SetParamFromX(kOriginController, mode->GetId(), ParamValue(1.0f));
    const std::int32_t id = mSettings.mParamId;
    const std::int32_t selected = mMappingMgr.SelectMappableForAssign(id, mMappingMgr.SelectMappable(id, true));
    if (selected != -1)
        mParamManager.SetParamFromX(kOriginController, kParamIdCurrentParamIdSelectedForMidiCCAssignment,
                                    ParamValue(static_cast<float>(selected)));
}

void ParamSelector::Reset()
{
    VLOG("gui", kLogNotice, "[param selector] reset");
    // The manager writes the empty name for "no target" into its displays: "-" goes on last.
    mMappingMgr.AssignTargetByName(mSettings.mParamName, "-", mSettings.mMappingIndex, mSettings.mIndirection);
    SetDisplayText("-");
}

} // namespace Velmora::WrapperLib
