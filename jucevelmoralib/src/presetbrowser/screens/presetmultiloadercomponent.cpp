/*
 * Keeps a row of preset loaders in step with the children of the current preset and treats
 * children that share a preset as one group. A preset change refills the ids in mChildren, from
 * which ComputeGroups derives the groups and SendSingleStateChanged informs the GUI. Picks, steps,
 * assignments and resets run the other way: they change the children through the manager and write
 * the ids back with StoreChildIdsInPreset. UpdateAfterChildrenLoading has to fill mChildren before
 * InitAfterAllGUILoaded does the first refresh. mGuiSlot decides whether the children of the whole
 * preset or those of one slot are shown.
 */
#include "jucevelmoralib/src/presetbrowser/screens/presetmultiloadercomponent.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "jucevelmoralib/src/widgets/dialogs/messagepopup.h"
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/presetbrowser/screens/presetloadercomponent.h"
#include "jucevelmoralib/src/presetbrowser/screens/presetsavepopup.h"
#include "jucevelmoralib/src/presetbrowser/screens/toolbarseams.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"

#include <cmath>
#include <stdexcept>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {
constexpr const char* kLocation = "Velmora::JuceVelmoraLib::PresetMultiLoaderComponent";
} // namespace

std::unique_ptr<SmartComponent> PresetMultiLoaderComponent::Create(const XmlNode* node, const std::string& name,
                                                                   UIBuilderContext& context)
{
    IPresetManager* manager = context.mBuilder != nullptr ? context.mBuilder->GetPresetManager() : nullptr;
    if (manager == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    PresetMultiLoaderAttributes attributes;
    const OptionalNumber children = GetOptionalNumberAttribute("nb-child", node, style, context.mNumberConstants);
    if (!children.mPresent)
        throw CException((name.empty() ? std::string() : name + ": ") + "Attribute (nb-child) required not defined",
                         std::string(kLocation) + "::Create", __LINE__);
    // Fractions are cut towards zero, so 4.9 gives 4 children. Zero passes the range check below
    // and makes a component without children.
    attributes.mNbChild = ToBoundedInt(std::trunc(children.mValue), "nb-child");
    if (attributes.mNbChild < 0 || attributes.mNbChild > 64)
        throw CException(name + ": nb-child out of range", std::string(kLocation) + "::Create", __LINE__);
    attributes.mSingleType =
        GetAttributeStringOrDefault("single-type", node, style, "single", context.mStringConstants);
    attributes.mResetPresetName =
        GetAttributeStringOrDefault("reset-preset-name", node, style, "", context.mStringConstants);
    // A negative slot index becomes 0, the value with which the whole preset is shown.
    return std::make_unique<PresetMultiLoaderComponent>(name, manager, attributes,
                                                        static_cast<std::uint32_t>(std::max(0, context.mSlotIndex)));
}

PresetMultiLoaderComponent::PresetMultiLoaderComponent(const std::string& name, IPresetManager* manager,
                                                       const PresetMultiLoaderAttributes& attributes,
                                                       std::uint32_t guiSlot)
    : SmartComponent(name)
    , DirovirarizOV::ISmartComponentListener(name + "_Listener")
    , PresetMultiLoaderAttributes(attributes)
    , mPresetManager(manager)
    , mGuiSlot(guiSlot)
{
    // Undone in the destructor, as the manager would otherwise keep a pointer to a destroyed
    // listener.
    mPresetManager->AddListener(this);
    RegisterSignalIntInt("Children_State_Changed", &mChildrenStateSignal);
    RegisterSignalString("CurrentGroupChanged_PresetName", &mGroupNameSignal);
    RegisterSignalString("CurrentGroupChanged_Id", &mGroupIdSignal);
    RegisterSignalInt("SingleWasReset", &mSingleResetSignal);
    // The slot receives the name of the loader that fired, not its index, so
    // ApplyLoaderPresetToGroup has to look the child up by name.
    RegisterSlotString("presetchanged", [this](const std::string& loader) { ApplyLoaderPresetToGroup(loader); });
    RegisterSlotInt("presetmodified", [this](int child) {
        mPresetManager->ReloadCurrentPreset(child);
        MarkChildModified(child);
    });
    RegisterSlotString("EditPreviousGroup", [this](const std::string&) { EditAdjacentGroup(false); });
    RegisterSlotString("EditNextGroup", [this](const std::string&) { EditAdjacentGroup(true); });
    RegisterSlotStringInt("SetSingleName", [this](const std::string& n, int child) { SetSingleName(n, child); });
}

PresetMultiLoaderComponent::~PresetMultiLoaderComponent()
{
    // The slots registered in the constructor capture this, so their tracking is released before
    // anything else is taken down.
    ReleaseSlotTracking();
    // Mirrors the registrations made in UpdateAfterChildrenLoading. A widget kind that gets a
    // listener there has to be added here too.
    for (const SLoaderChild& entry : mChildren)
        for (SmartComponent* c : {static_cast<SmartComponent*>(entry.singleButton),
                                  static_cast<SmartComponent*>(entry.previousButton),
                                  static_cast<SmartComponent*>(entry.nextButton),
                                  static_cast<SmartComponent*>(entry.saveButton),
                                  static_cast<SmartComponent*>(entry.resetButton), entry.groupLabel})
            if (c != nullptr)
                c->RemoveSmartComponentListener(this);
    mPresetManager->RemoveListener(this);
}

void PresetMultiLoaderComponent::UpdateAfterChildrenLoading()
{
    // A second call would register the listeners again and append a second set of entries.
    if (!mChildren.empty())
        return;
    for (int n = 1; n <= mNbChild; ++n)
    {
        // Widget names count from 1 and children from 0: "PresetMultiLoader_Button_Single1"
        // belongs to child 0.
        const std::string suffix = std::to_string(n);
        SLoaderChild entry;
        entry.child = n - 1;
        // The buttons are optional. One that is absent from the layout, or is no Button, stays
        // null, and the rest of the class allows for that.
        const auto button = [&](const char* base) {
            auto* found = dynamic_cast<Button*>(FindSmartChild(base + suffix, true));
            if (found != nullptr)
                found->AddSmartComponentListener(this);
            return found;
        };
        entry.singleButton = button("PresetMultiLoader_Button_Single");
        entry.previousButton = button("PresetMultiLoader_Button_previous");
        entry.nextButton = button("PresetMultiLoader_Button_next");
        entry.saveButton = button("PresetMultiLoader_Button_save");
        entry.resetButton = button("PresetMultiLoader_Button_reset");
        entry.groupLabel = FindSmartChild("PresetMultiLoader_SC_Group" + suffix, true);
        if (entry.groupLabel != nullptr)
            entry.groupLabel->AddSmartComponentListener(this);
        entry.loader = dynamic_cast<PresetLoaderComponent*>(FindSmartChild("PresetMultiLoader_Preset_Single" + suffix, true));
        // Unlike the buttons, the loader is mandatory, because the other methods use entry.loader
        // without a null test.
        if (entry.loader == nullptr)
            throw CException("The PresetLoaderComponent has not been defined - PresetMultiLoader_Preset_Single" + suffix,
                             std::string(kLocation) + "::UpdateAfterChildrenLoading", __LINE__);
        entry.loader->GetPopupMenu().mShowFilter = false;
        // The loader fires ComponentChanged only if its signal pointer is set, so the signal is
        // requested before the connection is made.
        entry.loader->GetSignalLazily("ComponentChanged");
        SignalConnector connector(entry.loader, this);
        if (!connector.Connect("ComponentChanged", "presetchanged"))
            throw CException("Cannot connect signal ComponentChanged from PresetLoaderComponent to slot presetchanged "
                             "from PresetMultiLoaderComponent",
                             std::string(kLocation) + "::UpdateAfterChildrenLoading", __LINE__);
        // Entries are added in child order, so mChildren[i].child equals i. Methods that index
        // mChildren with a child number rely on this.
        mChildren.push_back(entry);
    }
}

void PresetMultiLoaderComponent::InitAfterAllGUILoaded(SmartComponent* root)
{
    SmartComponent* top = root != nullptr ? root : this;
    mSavePopup = dynamic_cast<PresetSavePopup*>(top->FindSmartChild("PresetSavePopup", true));
    if (mSavePopup == nullptr)
        throw std::runtime_error("Mandatory component preset save popup not found in PresetMultiLoaderComponent");
    bool reset = false;
    for (const SLoaderChild& entry : mChildren)
        reset = reset || entry.resetButton != nullptr;
    // The message popup asks the question before a reset, so a layout without reset buttons can do
    // without it.
    if (reset)
    {
        mMessagePopup = dynamic_cast<MessagePopup*>(top->FindSmartChild("MessagePopup", true));
        if (mMessagePopup == nullptr)
            throw std::runtime_error(
                "PresetMultiLoaderComponent: Mandatory component MessagePopup not found. (Required if you have Reset "
                "buttons)");
    }
    // Fills the entries from the preset that is already current; otherwise they would stay blank
    // until the next change.
    OnCurrentPresetChanged();
}

// Slot 0 stands for the preset itself and slot n for mSlots[n - 1], so a mGuiSlot of 3 reads
// mSlots[2]. A slot beyond the end falls back to the id of the whole preset.
PresetDataId PresetMultiLoaderComponent::GetShownPresetId()
{
    const PresetData& preset = mPresetManager->mState.mPreset;
    if (mGuiSlot != 0 && mGuiSlot - 1 < preset.mSlots.size())
        return preset.mSlots[mGuiSlot - 1];
    return preset.mId;
}

// Follows the same numbering as GetShownPresetId: the children of slot n are in mSlotLists[n - 1],
// while those of the whole preset are its slots. An empty result means that there are no children
// to show, which OnCurrentPresetChanged uses to disable the loaders.
std::vector<PresetDataId> PresetMultiLoaderComponent::GetShownChildIds()
{
    const PresetData& preset = mPresetManager->mState.mPreset;
    if (mGuiSlot != 0 && mGuiSlot - 1 < preset.mSlotLists.size())
        return preset.mSlotLists[mGuiSlot - 1];
    return preset.mSlots;
}

void PresetMultiLoaderComponent::OnCurrentPresetChanged()
{
    Guarded("PresetMultiLoaderComponent::OnCurrentPresetChanged", [this] {
        const PresetDataId shown = GetShownPresetId();
        const std::vector<PresetDataId> ids = GetShownChildIds();
        VLOG("gui", kLogNotice, "PresetMultiLoaderComponent : the current preset has changed ", shown.ToDebugString());
        for (SLoaderChild& entry : mChildren)
        {
            // A child beyond the end of the list takes the shown preset's own id. With a preset
            // that has no children, all loaders therefore show the name of that preset.
            entry.id = static_cast<std::size_t>(entry.child) < ids.size() ? ids[static_cast<std::size_t>(entry.child)]
                                                                         : shown;
            // These ids come from the manager. With notify set, each one would return through
            // presetchanged as if the user had picked it.
            entry.loader->SetPreset(entry.id, false);
            entry.loader->setEnabled(!ids.empty());
            for (SmartComponent* c : {static_cast<SmartComponent*>(entry.nextButton),
                                      static_cast<SmartComponent*>(entry.previousButton),
                                      static_cast<SmartComponent*>(entry.resetButton), entry.groupLabel,
                                      static_cast<SmartComponent*>(entry.saveButton)})
                if (c != nullptr)
                    c->OpenOrClose(ids.empty() ? 0 : 1);
        }
        // The order matters: the state signals depend on the group numbers and on mCurrentGroup,
        // which ComputeGroups sets back to the group of the first child.
        ComputeGroups();
        SendSingleStateChanged();
    });
}

// Derives groups from preset names, numbered in order of first appearance. Children named A, B, A,
// C get the groups 0, 1, 0, 2 and the labels 1, 2, 1, 3. Since nothing but the name links the
// members, code that splits or joins groups has to change names as well, or the next run undoes
// it.
void PresetMultiLoaderComponent::ComputeGroups()
{
    mCurrentGroup = -1;
    const PresetDataId shown = GetShownPresetId();
    std::vector<const SLoaderChild*> distinct;
    for (SLoaderChild& entry : mChildren)
    {
        // Mode 0 is a single, whose children all belong to one group.
        if (shown.mMode == 0)
            entry.group = 0;
        else
        {
            int found = -1;
            // A child without a group label does not look for a match and starts a group of its
            // own, even if an earlier child has the same name.
            if (entry.groupLabel != nullptr)
                for (std::size_t i = 0; i < distinct.size() && found < 0; ++i)
                    if (distinct[i]->id.mName == entry.id.mName)
                        found = static_cast<int>(i);
            if (found >= 0)
                entry.group = found;
            else
            {
                // The group number is the position the entry is about to take in distinct, so the
                // index found by a later match is the group itself.
                entry.group = static_cast<int>(distinct.size());
                distinct.push_back(&entry);
            }
        }
        if (entry.groupLabel != nullptr)
        {
            entry.groupLabel->SetText(std::to_string(entry.group + 1));
            entry.groupLabel->repaint();
        }
    }
    if (!mChildren.empty())
        mCurrentGroup = mChildren.front().group;
}

void PresetMultiLoaderComponent::SendSingleStateChanged()
{
    VLOG("gui", kLogNotice, "PresetMultiLoaderComponent : send single state changed ");
    const bool single = GetShownPresetId().mMode == 0;
    // For a single all children are in group 0, so comparing groups would switch all of them on;
    // only child 0 is reported as 1 instead. Otherwise the whole current group is on: groups 0, 1,
    // 0, 2 with current group 0 give 1, 0, 1, 0.
    for (const SLoaderChild& entry : mChildren)
        mChildrenStateSignal(entry.child, single ? (entry.child == 0 ? 1 : 0) : (entry.group == mCurrentGroup ? 1 : 0));
    // The first child of the current group speaks for it, so name and id go out once however many
    // members it has. The id is sent counted from 1, as on the labels.
    for (const SLoaderChild& entry : mChildren)
        if (entry.group == mCurrentGroup)
        {
            mGroupNameSignal(entry.id.mName + mPresetManager->GetEditStateLabel());
            mGroupIdSignal(std::to_string(entry.group + 1));
            break;
        }
}

// Returns a list indexed by group number that holds a copy of the first child of each group. There
// cannot be more groups than children, so that is its size. Unused numbers keep a default entry,
// which callers recognise by a group or child of -1. Groups 0, 1, 0, 2 give children 0, 1 and 3,
// then one default entry.
std::vector<SLoaderChild> PresetMultiLoaderComponent::GetGroupList() const
{
    std::vector<SLoaderChild> list(mChildren.size());
    for (std::size_t g = 0; g < list.size(); ++g)
        for (const SLoaderChild& entry : mChildren)
            if (entry.group == static_cast<int>(g))
            {
                list[g] = entry;
                break;
            }
    return list;
}

void PresetMultiLoaderComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    Guarded("PresetMultiLoaderComponent::onSmartComponentClicked", [&] {
        for (const SLoaderChild& entry : mChildren)
        {
            // The click needs no action here; returning just ends the search.
            if (component == entry.singleButton)
                return;
            if (component == entry.groupLabel)
                return ShowGroupMenu(entry);
            if (component == entry.previousButton)
                return StepChild(entry.child, false);
            if (component == entry.nextButton)
                return StepChild(entry.child, true);
            if (component == entry.saveButton)
            {
                // Remembered because PopupSaveOk runs later, when the popup is confirmed, and
                // receives only the saved id.
                mSavingChild = entry.child;
                if (mSavePopup != nullptr)
                {
                    mSavePopup->Open(GetChildLoaderPresetId(entry.child), this, entry.child + 1);
                    mSavePopup->OpenComponent(std::string());
                }
                return;
            }
            if (component == entry.resetButton)
            {
                if (mMessagePopup == nullptr)
                    throw std::runtime_error(
                        "PresetMultiLoaderComponent: MessagePopup not found. (Required if you have Reset buttons)");
                juce::Component::SafePointer<PresetMultiLoaderComponent> alive(this);
                // Copied by value, since the button callback runs after this method and its loop
                // have ended. The SafePointer covers the case that the component has gone by then.
                const int child = entry.child;
                mMessagePopup->Reset();
                mMessagePopup->SetTitle("Reset");
                mMessagePopup->SetMessage("Are you sure you want to reset this " + mSingleType + " ?");
                mMessagePopup->SetButton(0, "Reset", [alive, child] {
                    if (alive != nullptr)
                        alive->Guarded("PresetMultiLoaderComponent::ResetSingle", [&] { alive->ResetSingle(child); });
                }, true);
                mMessagePopup->SetButton(1, "Cancel", [] {}, true);
                mMessagePopup->OpenComponent(std::string());
                return;
            }
        }
    });
}

void PresetMultiLoaderComponent::ShowGroupMenu(const SLoaderChild& entry)
{
    const std::vector<SLoaderChild> list = GetGroupList();
    juce::PopupMenu menu;
    menu.addSectionHeader("Assign To");
    // Becomes the lowest unused group number. With four children in groups 0, 1, 0, 2 the menu has
    // the ids 1, 2 and 3 for the existing groups, free is 3 and the entry for a new group gets id
    // 4.
    int free = -1;
    for (std::size_t g = 0; g < list.size(); ++g)
    {
        if (list[g].group != -1)
            menu.addItem(static_cast<int>(g) + 1, ToJuceString("G" + std::to_string(g + 1) + ": " + list[g].id.mName));
        else if (free < 0)
            free = static_cast<int>(g);
    }
    menu.addSeparator();
    menu.addItem(free + 1, "Create New group");
    juce::Component::SafePointer<PresetMultiLoaderComponent> alive(this);
    const int child = entry.child;
    PresetScreenSeams::Get().showMenu(menu, entry.groupLabel, [alive, child](int result) {
        // Menu ids are group numbers plus one because JUCE reports a dismissed menu as 0. That
        // turns into group -1 here, which AssignVoiceToGroup refuses.
        if (alive != nullptr)
            alive->Guarded("PresetMultiLoaderComponent::AssignVoiceToGroup",
                           [&] { alive->AssignVoiceToGroup(child, result - 1); });
    });
}

// Moves one child to the neighbouring menu entry and applies the result to its whole group. The
// child has to be a valid index: at() throws otherwise, and the click handler runs this inside
// Guarded.
void PresetMultiLoaderComponent::StepChild(int child, bool forwards)
{
    SLoaderChild& entry = mChildren.at(static_cast<std::size_t>(child));
    PresetPopupMenu& popup = entry.loader->GetPopupMenu();
    if (forwards)
    {
        if (!popup.SelectNextPreset())
            return;
    }
    else
    {
        // The entries exist only once a menu has been built, and the user may step without ever
        // having opened it.
        if (popup.GetEntries().empty())
            popup.Build(PresetPopupMenu::kPackMenu);
        const std::vector<SPresetMenuEntry>& entries = popup.GetEntries();
        // Several entries can carry the id of the same multi with different parts, so for mode 1
        // the search accepts only the entry of part 0.
        const bool partZeroOnly = popup.mCurrentPreset.mMode == 1;
        std::size_t i = 0;
        for (; i < entries.size(); ++i)
            if (entries[i].id == popup.mCurrentPreset && (!partZeroOnly || entries[i].part == 0))
                break;
        // There is no wrap-around: on the first entry, or when the current preset is not in the
        // list, the child keeps its preset.
        if (i == 0 || i >= entries.size())
            return;
        popup.mCurrentPreset = entries[i - 1].id;
        popup.mCurrentPart = 0;
    }
    // Set without notification because the next line applies the preset directly; a signal would
    // apply it a second time.
    entry.loader->SetPreset(popup.mCurrentPreset, false);
    ApplyLoaderPresetToGroup(entry.loader->GetName());
}

void PresetMultiLoaderComponent::AssignVoiceToGroup(int a, int g)
{
    // Also catches the group -1 that a dismissed menu produces.
    if (a < 0 || g < 0 || a >= static_cast<int>(mChildren.size()) || g >= static_cast<int>(mChildren.size()))
        return;
    // Taken before entry.group changes. Afterwards the child itself could be the first member of
    // group g, and an empty group would look occupied.
    const std::vector<SLoaderChild> list = GetGroupList();
    SLoaderChild& entry = mChildren[static_cast<std::size_t>(a)];
    entry.group = g;
    if (entry.groupLabel != nullptr)
    {
        entry.groupLabel->SetText(std::to_string(g + 1));
        entry.groupLabel->repaint();
    }
    const SLoaderChild& first = list[static_cast<std::size_t>(g)];
    // The group has no member yet, so the child founds it. If another child has the same name,
    // this one must be renamed, or ComputeGroups would join the two again. A child called "Pad"
    // that moves to group 3 becomes "Pad (3)". A name that is already unique stays, and nothing is
    // stored.
    if (first.child == -1)
    {
        for (const SLoaderChild& q : mChildren)
            if (q.id.mName == entry.id.mName && q.group != g)
            {
                std::string base = entry.id.mName;
                if (entry.suffixed)
                    base = base.size() < 4 ? std::string() : base.substr(0, base.size() - 4);
                entry.id.mName = base + " (" + std::to_string(g) + ")";
                entry.suffixed = true;
                VLOG("gui", kLogNotice, "Update Preset Name on voice ", a, " to ", entry.id.mName);
                entry.loader->SetPreset(entry.id, false);
                StoreChildIdsInPreset();
                break;
            }
        return;
    }
    // The group is occupied, so the child takes over the id of its first member. The shared name
    // keeps it in the group when ComputeGroups next runs, and CopyChild then has the manager copy
    // that member onto the child.
    VLOG("gui", kLogNotice, "Copy voice ", first.child, " to ", a, " onto group ", first.group);
    entry.loader->SetPreset(first.id, false);
    entry.id = first.id;
    StoreChildIdsInPreset();
    SendSingleStateChanged();
    mPresetManager->CopyChild(first.child, a);
}

// Loads the preset held by the named loader into each child of that loader's group. With groups 0,
// 1, 0, 2 a pick in child 0 reaches children 0 and 2. Group numbers are not recomputed here, so
// two groups given the same preset stay apart until ComputeGroups runs. An unknown loader name
// does nothing.
void PresetMultiLoaderComponent::ApplyLoaderPresetToGroup(const std::string& loaderName)
{
    const SLoaderChild* found = nullptr;
    for (const SLoaderChild& entry : mChildren)
        if (entry.loader->GetName() == loaderName)
        {
            found = &entry;
            break;
        }
    if (found == nullptr)
        return;
    // Copied rather than referenced, because the loop below writes to the menus of the same
    // loaders.
    const PresetDataId id = found->loader->GetPopupMenu().mCurrentPreset;
    const int part = found->loader->GetPopupMenu().mCurrentPart;
    // Part -1 of a mode 1 preset means the complete multi, which does not fit into one child. It
    // is refused before any child of the group is loaded.
    if (id.mMode == 1 && part == -1)
    {
        VLOG("gui", kLogError, "Cannot copy a complete multi into a part of a multi");
        return;
    }
    const int group = found->group;
    for (SLoaderChild& q : mChildren)
        if (q.group == group)
        {
            mPresetManager->LoadPresetIntoChild(id, part, q.child);
            q.loader->SetPreset(id, false);
            q.id = id;
        }
    StoreChildIdsInPreset();
    SendSingleStateChanged();
}

// Writes the entry ids straight into the manager's list through the reference, then has the
// manager reload the current slot. Callers must have updated entry.id first, because that is what
// gets stored. Only positions present on both sides are written: four entries and a list of three
// change three ids.
void PresetMultiLoaderComponent::StoreChildIdsInPreset()
{
    std::vector<PresetDataId>& list = mPresetManager->GetCurrentSlotChildren();
    for (std::size_t i = 0; i < list.size() && i < mChildren.size(); ++i)
        list[i] = mChildren[i].id;
    mPresetManager->ReloadCurrentPreset(mPresetManager->mCurrentSlot);
}

// Answers with a default id for an index out of range, so callers need no check of their own.
PresetDataId PresetMultiLoaderComponent::GetChildLoaderPresetId(int child) const
{
    if (child < 0 || child >= static_cast<int>(mChildren.size()))
        return {};
    return mChildren[static_cast<std::size_t>(child)].loader->GetPopupMenu().mCurrentPreset;
}

// Completes the save begun by a click on a save button: takes the data of mSavingChild from the
// wrapper, reduces it to one child and writes it under the id chosen in the popup. The result
// tells whether the write succeeded; an id with an empty name or pack skips the write and leaves
// it true.
bool PresetMultiLoaderComponent::PopupSaveOk(const PresetDataId& saved)
{
    const PresetDataId base = GetChildLoaderPresetId(mSavingChild);
    const auto slot = static_cast<std::uint32_t>(std::max(0, mPresetManager->mCurrentSlot));
    mPresetManager->RequireParamWrapper();
    IPresetParamWrapper* wrapper = mPresetManager->GetPresetParamWrapper();
    PresetData data = wrapper->FillChildPresetData(mSavingChild, slot);
    if (slot != 0)
    {
        data.mId.mInstrumentIndex = 1;
        data.mSlots.resize(2);
        data.mSlotLists.resize(2);
        PresetData::ConvertSonariumSlotToPluginSingle(data, slot);
    }
    data.mId = base;
    // The chosen child becomes child 0, and the slot lists are then emptied, since the saved data
    // describes one child only. The conversion runs with the loader's id; the chosen id replaces
    // it afterwards.
    PresetData::ConvertPresetChildXToChildY(data, mSavingChild, 0);
    data.mId.mMode = 0;
    data.mSlots.clear();
    data.mSlotLists.clear();
    data.mId = saved;
    bool written = true;
    if (!data.mId.mName.empty() && !data.mId.mPack.empty())
    {
        data.mId.mInstrumentVersion = wrapper->GetInstrumentVersion(data.mId.mInstrumentIndex);
        written = mPresetManager->SavePresetFileAndUpdatePresetList(data, 0, false);
        if (written && mSavingChild >= 0 && mSavingChild < static_cast<int>(mChildren.size()))
        {
            PresetLoaderComponent* loader = mChildren[static_cast<std::size_t>(mSavingChild)].loader;
            // ApplyLoaderPresetToGroup reads the preset from the loader's menu, so the saved id
            // has to be put there first. The other members of the group then follow to the new
            // preset too.
            loader->SetPreset(data.mId, false);
            ApplyLoaderPresetToGroup(loader->GetName());
        }
    }
    // Done after a failed write as well, so the entries match the manager's preset again.
    OnCurrentPresetChanged();
    return written;
}

// Resets one child and leaves the other members of its group alone. With a configured reset name
// that preset is loaded from the "Factory" pack for the child's instrument; without one the
// manager resets the child itself.
void PresetMultiLoaderComponent::ResetSingle(int child)
{
    if (child < 0 || child >= static_cast<int>(mChildren.size()))
        return;
    SLoaderChild& entry = mChildren[static_cast<std::size_t>(child)];
    entry.loader->SetPreset(PresetDataId{}, false);
    if (!mResetPresetName.empty())
    {
        PresetDataId id;
        id.mName = mResetPresetName;
        id.mPack = "Factory";
        id.mType.clear();
        id.mInstrumentIndex = entry.id.mInstrumentIndex;
        mPresetManager->LoadPresetIntoChild(id, 0, child);
        // The ids are read again after the load, so that loader and entry take what the preset now
        // holds. StoreChildIdsInPreset below writes the entry back.
        const std::vector<PresetDataId> ids = GetShownChildIds();
        if (static_cast<std::size_t>(child) < ids.size())
        {
            entry.loader->SetPreset(ids[static_cast<std::size_t>(child)], false);
            entry.id = ids[static_cast<std::size_t>(child)];
        }
    }
    else
        mPresetManager->ResetChild(child);
    mSingleResetSignal(child);
    StoreChildIdsInPreset();
    SendSingleStateChanged();
}

void PresetMultiLoaderComponent::SetSingleName(const std::string& name, int child)
{
    if (child < 0 || child >= static_cast<int>(mChildren.size()) || !IsValidPresetName(name))
        return;
    // The whole group is renamed, because groups are formed by name: renaming one member would
    // split it off when ComputeGroups next runs.
    const int group = mChildren[static_cast<std::size_t>(child)].group;
    PresetData& preset = mPresetManager->mState.mPreset;
    for (std::size_t i = 0; i < mChildren.size(); ++i)
    {
        if (mChildren[i].group != group)
            continue;
        // The names sit in different places: for a slot in its own child list, for the whole
        // preset in mSlots. The load request follows the same split and names the slot, or 0,
        // together with the child index.
        if (mGuiSlot != 0)
        {
            if (mGuiSlot - 1 < preset.mSlots.size() && mGuiSlot - 1 < preset.mSlotLists.size()
                && i < preset.mSlotLists[mGuiSlot - 1].size())
            {
                preset.mSlotLists[mGuiSlot - 1][i].mName = name;
                mPresetManager->mState.mModified = true;
                mPresetManager->RequestPresetLoad(preset.mSlots[mGuiSlot - 1], static_cast<std::int32_t>(mGuiSlot),
                                                  static_cast<std::int32_t>(i));
            }
        }
        else if (i < preset.mSlots.size())
        {
            preset.mSlots[i].mName = name;
            mPresetManager->mState.mModified = true;
            mPresetManager->RequestPresetLoad(preset.mSlots[i], 0, static_cast<std::int32_t>(i));
        }
        const std::vector<PresetDataId> ids = GetShownChildIds();
        if (i < ids.size())
        {
            // SetPreset shows the bare new name, so the mark has to be added after it. The
            // modified flag is set before this point because the mark depends on it.
            mChildren[i].loader->SetPreset(ids[i], false);
            mChildren[i].loader->MarkModified();
        }
    }
}

void PresetMultiLoaderComponent::MarkChildModified(int child)
{
    if (child < 0 || child >= static_cast<int>(mChildren.size()))
        return;
    const SLoaderChild& entry = mChildren[static_cast<std::size_t>(child)];
    const std::string label = mPresetManager->GetEditStateLabel();
    const std::string text = entry.loader->GetText();
    // Tested before the loop below, which puts the mark on the text. The first edit turns "Pad"
    // into "Pad*" and sends the new group name; at the next edit the mark is already there and the
    // signal is not repeated. Groups other than the current one get their marks without the
    // signal.
    const bool marked = !text.empty() && text.substr(text.size() - 1) == label;
    for (const SLoaderChild& q : mChildren)
        if (q.group == entry.group)
            q.loader->MarkModified();
    if (!marked && entry.group == mCurrentGroup)
        mGroupNameSignal(entry.id.mName + label);
}

void PresetMultiLoaderComponent::OnPresetLoadRequested(const PresetDataId&, int slot, int index)
{
    // An index of -1 names no child, and requests for other slots concern children that this
    // component does not show.
    if (index != -1 && slot == static_cast<int>(mGuiSlot))
        MarkChildModified(index);
}

// Moves the current group to the next or previous one that may be edited, wrapping around at both
// ends. It works on the list from GetGroupList, so each group is judged by its first child.
void PresetMultiLoaderComponent::EditAdjacentGroup(bool forwards)
{
    const std::vector<SLoaderChild> list = GetGroupList();
    // Skips unused group numbers and groups whose single button is off; a child without such a
    // button counts as on. needOther also leaves out the group that is already current.
    const auto eligible = [&](const SLoaderChild& e, bool needOther) {
        return e.group != -1 && (!needOther || e.group != mCurrentGroup)
               && (e.singleButton == nullptr || e.singleButton->GetState());
    };
    int current = -1;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].group == mCurrentGroup && mCurrentGroup != -1)
            current = static_cast<int>(i);
    const int size = static_cast<int>(list.size());
    // With no current group to start from, the search begins at the end it moves away from: the
    // first entry going forwards, the last going backwards.
    if (current < 0)
    {
        for (int k = 0; k < size; ++k)
        {
            const int i = forwards ? k : size - 1 - k;
            if (eligible(list[static_cast<std::size_t>(i)], false))
            {
                mCurrentGroup = list[static_cast<std::size_t>(i)].group;
                SendSingleStateChanged();
                return;
            }
        }
        VLOG("gui", kLogNotice, "PresetMultiLoaderComponent : No free group - dont change the active one's");
        return;
    }
    for (int k = 1; k < size; ++k)
    {
        // The remainder of a negative number is negative in C++, so size is added and the
        // remainder taken again. From position 0 of 4, one step back gives -1, then 3.
        const int i = ((forwards ? current + k : current - k) % size + size) % size;
        if (eligible(list[static_cast<std::size_t>(i)], true))
        {
            mCurrentGroup = list[static_cast<std::size_t>(i)].group;
            break;
        }
    }
    // Sent even if no other group qualified; the unchanged current group is then announced again.
    SendSingleStateChanged();
}

} // namespace Velmora::JuceVelmoraLib
