/*
 * Reads a voice-group editor from XML and keeps its selectors, edit buttons and current edited
 * group in step. Create checks the child components and passes each pair to AddVoice, which makes
 * the manager a listener of both. Clicks then arrive in onSmartComponentClicked, which changes the
 * edited group directly or goes through AssignMenu, while UpdateViewFromModel brings in changes of
 * the manager's own parameter. These paths store mCurrentEditedGroup first and call OnGroupChanged
 * after it, because that method reads the field to set the buttons and emit the signal. The voice
 * pointers are not owned and are dropped together by Forget.
 */
#include "jucevelmoralib/src/actions/groupvoicemanager.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/expr/arithmeticexpression.h"
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/dirovirarizov/xmlpreprocess.h"

#include <set>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kLocation = "Velmora::JuceVelmoraLib::GroupVoiceManager::Create";
std::string Name(const XmlNode* node) { return std::string(node->name(), node->name_size()); }
std::string Value(const XmlAttribute* attribute) { return std::string(attribute->value(), attribute->value_size()); }

// Blocks until the user picks an entry and returns its id, or 0 when the menu is dismissed.
// Without modal loops it also returns 0, which AssignMenu treats as a dismissal, so no voice is
// moved.
int RunPopupMenu(const std::vector<GroupVoiceManager::MenuItem>& items, SmartComponent* at)
{
#if JUCE_MODAL_LOOPS_PERMITTED
    juce::PopupMenu menu;
    for (const auto& item : items)
    {
        if (item.kind == GroupVoiceManager::MenuItem::e_header)
            menu.addSectionHeader(ToJuceString(item.text));
        else if (item.kind == GroupVoiceManager::MenuItem::e_separator)
            menu.addSeparator();
        else
            menu.addItem(item.id, ToJuceString(item.text));
    }
    return menu.showMenu(juce::PopupMenu::Options().withTargetComponent(at));
#else
    (void)items;
    (void)at;
    return 0;
#endif
}

} // namespace

GroupVoiceManager::GroupVoiceManager(const std::string& title, IParameterControllerGenerator* generator,
                                     std::uint32_t paramId, int nbVoices, std::string groupPrefix)
    : ISmartComponentListener(title + "_Listener")
    , IViewControlled(generator, paramId, nullptr)
    , mNbVoices(nbVoices)
    , mGroupPrefix(std::move(groupPrefix))
    , mMenuRunner(RunPopupMenu)
{
    RegisterSignal("CurrentEditedGroupChanged", &mCurrentEditedGroupChanged);
    RegisterSlot<void()>("EditGroup1", [this] { InitAfterAllGUILoaded(); });
}

GroupVoiceManager::~GroupVoiceManager() { Forget(); }

// A component that is missing or lacks the needed interface raises a CException, and the
// half-built manager then unregisters itself through its destructor. An empty copier is accepted,
// since AssignMenu tests it before the call.
std::unique_ptr<GroupVoiceManager> GroupVoiceManager::Create(const XmlNode* node, const std::string& title,
                                                             GroupCopier copier, UIBuilderContext& context)
{
    const XmlAttribute* nbAttr = node->first_attribute("nb-voices");
    XmlTools::RequireAttribute(nbAttr, kLocation, __LINE__, "nb-voices");
    const int nbVoices = static_cast<int>(ArithmeticExpression::evaluate(Value(nbAttr), context.mNumberConstants));
    const ParametersAttributes parameters = GetParametersAttributes(node, title, context);
    std::string prefix = "G";
    if (const XmlAttribute* prefixAttr = node->first_attribute("group-prefix"))
        prefix = Value(prefixAttr);
    auto manager = std::make_unique<GroupVoiceManager>(title, context.mParamControllerGenerator,
                                                       static_cast<std::uint32_t>(parameters.id), nbVoices, prefix);
    manager->SetGroupCopier(std::move(copier));
    ForEachChildNode(
        node, context,
        [&](const XmlNode& child) {
            if (Name(&child) != "children")
                return;
            const auto find = [&](const char* attribute) {
                const XmlAttribute* found = child.first_attribute(attribute);
                XmlTools::RequireAttribute(found, kLocation, __LINE__, attribute);
                const std::string name = ResolveConstants(Value(found), context.mStringConstants);
                const auto component = context.mComponents.find(name);
                if (component == context.mComponents.end() || component->second == nullptr)
                    throw CException("Child component " + name + " not found for GroupVoiceManager " + title,
                                     kLocation, __LINE__);
                return std::make_pair(name, component->second);
            };
            const auto [selectorName, selector] = find("group_component");
            if (dynamic_cast<IGroupSelector*>(selector) == nullptr)
                throw CException("Child component " + selectorName + " should be a combobox for GroupVoiceManager " +
                                     title,
                                 kLocation, __LINE__);
            const auto [buttonName, button] = find("edit_component");
            if (dynamic_cast<IGroupEditButton*>(button) == nullptr)
                throw CException("Child component " + buttonName + " should be a button for GroupVoiceManager " +
                                     title,
                                 kLocation, __LINE__);
            manager->AddVoice(selector, button);
        },
        0);
    return manager;
}

std::unique_ptr<GroupVoiceManager> GroupVoiceManager::Create(const XmlNode* node, const std::string& title,
                                                             UIBuilderContext& context)
{
    return Create(node, title, {}, context);
}

// The entry is stored before the count is tested, so when a fifth voice is added to a manager for
// four and the exception leaves Create, Forget still finds it and removes both listeners.
void GroupVoiceManager::AddVoice(SmartComponent* selector, SmartComponent* button)
{
    selector->AddSmartComponentListener(this);
    button->AddSmartComponentListener(this);
    mVoices.push_back({static_cast<int>(mVoices.size()), button, selector});
    if (static_cast<int>(mVoices.size()) > mNbVoices)
        throw CException("Too many children [" + std::to_string(mVoices.size()) + "] for component " +
                             GetListenerName() + "[Max=" + std::to_string(mNbVoices) + "]",
                         kLocation, __LINE__);
}

int GroupVoiceManager::SelectedValue(const VoiceEntry& voice) const
{
    const auto* selector = voice.selector != nullptr ? dynamic_cast<const IGroupSelector*>(voice.selector) : nullptr;
    return selector != nullptr ? selector->GetSelectedItemValue() : -1;
}

// Falls back to group 0, after logging, when the voice or its selected value is out of range, so
// the result can be used as a group number without a further check. With four voices, a selected
// value of 4 or -1 gives 0.
int GroupVoiceManager::GetVoiceGroupIdx(int voice)
{
    if (voice < 0 || voice >= mNbVoices || static_cast<std::size_t>(voice) >= mVoices.size())
    {
        VLOG_LOC("parameters", kLogError, "GroupVoiceManager : Invalid Voice Idx : ", voice);
        return 0;
    }
    const VoiceEntry& entry = mVoices[static_cast<std::size_t>(voice)];
    const int value = SelectedValue(entry);
    if (value >= 0 && value < mNbVoices)
        return value;
    VLOG_LOC("parameters", kLogError, "GroupVoiceManager : Invalid Value for GroupID recorded for combobox ",
             entry.selector != nullptr ? entry.selector->GetName() : std::string(), " : ", value);
    return 0;
}

void GroupVoiceManager::OnGroupChanged()
{
    VLOG("gui", kLogNotice, "GroupVoiceManager : GroupChanged ");
    // The raw selector value is compared rather than the fallback of GetVoiceGroupIdx, so while
    // group 0 is edited a voice without a selection keeps its button off.
    for (const VoiceEntry& voice : mVoices)
        if (auto* button = voice.button != nullptr ? dynamic_cast<IGroupEditButton*>(voice.button) : nullptr)
            button->SetGroupButtonOn(SelectedValue(voice) == mCurrentEditedGroup);
    mCurrentEditedGroupChanged(mCurrentEditedGroup);
}

void GroupVoiceManager::InitAfterAllGUILoaded()
{
    if (!mVoices.empty())
        mCurrentEditedGroup = GetVoiceGroupIdx(0);
    OnGroupChanged();
}

void GroupVoiceManager::UpdateViewFromModel(std::uint32_t paramId)
{
    IParameterController* controller = nullptr;
    for (ParamEntry& entry : GetEntries())
        if (entry.mParamId == paramId)
            controller = entry.mController.get();
    if (controller == nullptr)
        return;
    const int group = controller->GetDiscreteIndex();
    // Stopping on an unchanged group avoids setting the buttons and emitting the signal again for
    // a value already handled.
    if (group == mCurrentEditedGroup)
        return;
    mCurrentEditedGroup = group;
    OnGroupChanged();
}

// Ids are the group number plus one, because 0 means a dismissed menu. With four voices in groups
// 2, 0, 2 and 1 and the prefix "G", the set yields G1, G2 and G3 with ids 1, 2 and 3, followed by
// the new-group entry with id 5.
std::vector<GroupVoiceManager::MenuItem> GroupVoiceManager::BuildAssignMenu()
{
    std::vector<MenuItem> items{{MenuItem::e_header, 0, "Assign To"}};
    std::set<int> used;
    for (std::size_t v = 0; v < mVoices.size(); ++v)
        used.insert(GetVoiceGroupIdx(static_cast<int>(v)));
    for (int group : used)
        items.push_back({MenuItem::e_item, group + 1, mGroupPrefix + std::to_string(group + 1)});
    if (static_cast<int>(used.size()) != mNbVoices)
    {
        if (items.back().kind != MenuItem::e_separator)
            items.push_back({MenuItem::e_separator, 0, {}});
        items.push_back({MenuItem::e_item, mNbVoices + 1, "Create New group"});
    }
    return items;
}

void GroupVoiceManager::AssignMenu(int voice)
{
    const std::vector<MenuItem> items = BuildAssignMenu();
    SmartComponent* at = mVoices[static_cast<std::size_t>(voice)].selector;
    // Taking one off turns a dismissed menu into -1, an existing group's id into its index, and
    // the new-group id into mNbVoices, which no real group can have.
    int chosen = mMenuRunner ? mMenuRunner(items, at) - 1 : -1;
    if (chosen == mNbVoices)
    {
        std::set<int> used;
        for (std::size_t v = 0; v < mVoices.size(); ++v)
            used.insert(GetVoiceGroupIdx(static_cast<int>(v)));
        chosen = -1;
        // Picks the lowest free number: with groups 0, 1 and 3 in use the new one is 2.
        for (int g = 0; g < mNbVoices; ++g)
            if (used.count(g) == 0)
            {
                chosen = g;
                break;
            }
        VLOG("gui", kLogNotice, "Assign Voice ", voice, " to NEW group ", chosen);
        // The source is the group being edited, not necessarily the clicked voice's own, so the
        // copy has to run before mCurrentEditedGroup is overwritten below.
        if (chosen >= 0 && mCopier)
            mCopier(mCurrentEditedGroup, chosen);
    }
    else if (chosen >= 0)
    {
        VLOG("gui", kLogNotice, "Assign Voice ", voice, " to group ", chosen);
    }
    // Tested after the menu because a component can be deleted while it is open, and Forget then
    // empties mVoices.
    if (chosen < 0 || static_cast<std::size_t>(voice) >= mVoices.size())
        return;
    // The selector is set by item index but read back by item value, so this relies on item n
    // carrying the value n. It is set before OnGroupChanged, which reads it to light the buttons.
    if (auto* selector = dynamic_cast<IGroupSelector*>(mVoices[static_cast<std::size_t>(voice)].selector))
        selector->SetSelectedItemIndex(chosen);
    mCurrentEditedGroup = chosen;
    OnGroupChanged();
}

void GroupVoiceManager::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    for (std::size_t v = 0; v < mVoices.size(); ++v)
    {
        if (component == mVoices[v].button)
        {
            mCurrentEditedGroup = GetVoiceGroupIdx(static_cast<int>(v));
            OnGroupChanged();
            return;
        }
        if (component == mVoices[v].selector)
        {
            AssignMenu(static_cast<int>(v));
            return;
        }
    }
}

// Clearing the list makes a second call do nothing, which matters because the destructor calls
// this again after a deletion.
void GroupVoiceManager::Forget()
{
    for (const VoiceEntry& voice : mVoices)
    {
        if (voice.selector != nullptr)
            voice.selector->RemoveSmartComponentListener(this);
        if (voice.button != nullptr)
            voice.button->RemoveSmartComponentListener(this);
    }
    mVoices.clear();
}

// Losing one component ends the tracking of all voices. The deleted component is among those
// unregistered from, so the notification must come while it can still take that call.
void GroupVoiceManager::onSmartComponentDeleted(SmartComponent*) { Forget(); }

} // namespace Velmora::JuceVelmoraLib
