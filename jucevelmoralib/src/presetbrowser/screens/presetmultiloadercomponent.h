/*
 * Ties a set of child loaders together through mChildren, a vector whose records point at the
 * widgets belonging to one child, plus the current group. Events reach a single object through
 * three listener interfaces: widget clicks, preset manager changes and the answer of the save
 * dialog. Methods on single children take a child index, while a move between groups takes a
 * direction. Indices for child and group start at -1, which lies outside the valid range.
 */
#pragma once

// The editor of a multi preset's children ("presetmultiloader"): one preset loader per child,
// with optional previous, next, save, reset and single buttons and a group label. Children whose
// presets carry the same name form a group; a pick in one loader loads every child of its group.

#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/preset/ipresetmanager.h"
#include "jucevelmoralib/src/presetbrowser/screens/savepopuplistener.h"

#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class Button;
class MessagePopup;
class PresetLoaderComponent;
class PresetSavePopup;

// Also a base of the component, so the component's own code can read these settings as plain
// members.
struct PresetMultiLoaderAttributes
{
    std::int32_t mNbChild = 0;            // "nb-child", required
    std::string mSingleType = "single";   // "single-type"
    std::string mResetPresetName;         // "reset-preset-name"
};

// Destroying or copying a record leaves the widgets alone: the pointers are raw, and a copy refers
// to the same widgets. They start null, so a button absent from the layout needs a check before
// use.
struct SLoaderChild
{
    std::int32_t child = -1;
    Button* nextButton = nullptr;
    Button* previousButton = nullptr;
    Button* saveButton = nullptr;
    Button* resetButton = nullptr;
    Button* singleButton = nullptr;
    PresetLoaderComponent* loader = nullptr;
    PresetDataId id;
    SmartComponent* groupLabel = nullptr;
    std::int32_t group = -1;
    bool suffixed = false;
};

class PresetMultiLoaderComponent : public SmartComponent,
                                   public DirovirarizOV::ISmartComponentListener,
                                   public IPresetManager::IListener,
                                   public SavePopupListener,
                                   public PresetMultiLoaderAttributes
{
public:
    PresetMultiLoaderComponent(const std::string& name, IPresetManager* manager,
                               const PresetMultiLoaderAttributes& attributes, std::uint32_t guiSlot);
    ~PresetMultiLoaderComponent() override;

    // Factory of "presetmultiloader".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(SmartComponent* root) override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void OnCurrentPresetChanged() override;
    void OnPresetLoadRequested(const PresetDataId& id, int slot, int index) override;
    // The answer steers the dialog: in PresetSavePopup::Hand, true closes it and false keeps it
    // open with the typed texts. The argument doesn't say which child was being saved, so that has
    // to come from this object's own state.
    bool PopupSaveOk(const PresetDataId& saved) override;

    void ApplyLoaderPresetToGroup(const std::string& loaderName);
    void AssignVoiceToGroup(int child, int group);
    void ResetSingle(int child);
    void SetSingleName(const std::string& name, int child);
    void MarkChildModified(int child);
    void EditAdjacentGroup(bool forwards);
    void StepChild(int child, bool forwards);
    // Returned by value, so the list stays valid if mChildren changes later, unlike the reference
    // from GetChildren.
    std::vector<SLoaderChild> GetGroupList() const;
    PresetDataId GetShownPresetId();
    std::vector<PresetDataId> GetShownChildIds();

    const std::vector<SLoaderChild>& GetChildren() const { return mChildren; }
    std::int32_t GetCurrentGroup() const { return mCurrentGroup; }

private:
    void ComputeGroups();
    void SendSingleStateChanged();
    void StoreChildIdsInPreset();
    void ShowGroupMenu(const SLoaderChild& entry);
    PresetDataId GetChildLoaderPresetId(int child) const;

    // Has no default value, so the constructor must set it.
    IPresetManager* mPresetManager;
    PresetSavePopup* mSavePopup = nullptr;
    MessagePopup* mMessagePopup = nullptr;
    std::int32_t mSavingChild = -1;
    std::uint32_t mGuiSlot = 0;
    std::vector<SLoaderChild> mChildren;
    std::int32_t mCurrentGroup = -1;
    DirovirarizOV::SignalIntInt mChildrenStateSignal;
    DirovirarizOV::SignalString mGroupNameSignal;
    DirovirarizOV::SignalString mGroupIdSignal;
    DirovirarizOV::SignalInt mSingleResetSignal;
};

} // namespace Velmora::JuceVelmoraLib
