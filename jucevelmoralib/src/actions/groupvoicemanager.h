#pragma once

// The action behind a voice-group editor: voices whose group selectors hold the same value form
// one group; the current edited group lights the edit buttons of its voices, and a click on a
// selector offers a menu that moves the voice to an existing or a new group.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/signals.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

// What the manager needs of a voice's group selector (a combobox).
class IGroupSelector
{
public:
    virtual ~IGroupSelector() = default;
    // The value of the selected item, -1 when nothing is selected.
    virtual int GetSelectedItemValue() const = 0;
    // Selects the item at that index (and sets the selector's parameter).
    virtual void SetSelectedItemIndex(int index) = 0;
};

// What the manager needs of a voice's edit button.
class IGroupEditButton
{
public:
    virtual ~IGroupEditButton() = default;
    virtual void SetGroupButtonOn(bool on) = 0;
};

class GroupVoiceManager : public DirovirarizOV::ISmartComponentListener,
                          public DirovirarizOV::Signals,
                          public DirovirarizOV::Slots,
                          public IViewControlled
{
public:
    struct MenuItem
    {
        enum Kind
        {
            e_header,
            e_item,
            e_separator
        };
        Kind kind;
        int id;
        std::string text;
    };
    // Shows the menu at the component and answers the chosen id, 0 when dismissed.
    using MenuRunner = std::function<int(const std::vector<MenuItem>& items, SmartComponent* at)>;
    // Copies the sound of one group into another.
    using GroupCopier = std::function<bool(int from, int to)>;

    GroupVoiceManager(const std::string& title, IParameterControllerGenerator* generator, std::uint32_t paramId,
                      int nbVoices, std::string groupPrefix);
    ~GroupVoiceManager() override;

    static std::unique_ptr<GroupVoiceManager> Create(const XmlNode* node, const std::string& title,
                                                     GroupCopier copier, DirovirarizOV::UIBuilderContext& context);
    static std::unique_ptr<GroupVoiceManager> Create(const XmlNode* node, const std::string& title,
                                                     DirovirarizOV::UIBuilderContext& context);

    void AddVoice(SmartComponent* selector, SmartComponent* button);
    int GetVoiceGroupIdx(int voice);
    void OnGroupChanged();
    std::vector<MenuItem> BuildAssignMenu();
    void SetMenuRunner(MenuRunner runner) { mMenuRunner = std::move(runner); }
    void SetGroupCopier(GroupCopier copier) { mCopier = std::move(copier); }

    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(SmartComponent* component) override;
    void InitAfterAllGUILoaded() override;
    void UpdateViewFromModel(std::uint32_t paramId) override;

    int GetCurrentEditedGroup() const { return mCurrentEditedGroup; }

private:
    struct VoiceEntry
    {
        int index;
        SmartComponent* button;
        SmartComponent* selector;
    };
    int SelectedValue(const VoiceEntry& voice) const;
    void AssignMenu(int voice);
    void Forget();

    int mNbVoices;
    std::vector<VoiceEntry> mVoices;
    int mCurrentEditedGroup = -1;
    std::string mGroupPrefix;
    DirovirarizOV::SignalInt mCurrentEditedGroupChanged;
    MenuRunner mMenuRunner;
    GroupCopier mCopier;
};

} // namespace Velmora::JuceVelmoraLib
