#pragma once

// The combo-box front end of a local preset manager: shows the name of the preset loaded into
// one of the manager's targets and, when clicked, a menu of the factory and user presets
// (grouped under sub-folder headers) to load one, delete a user preset through its icon after a
// confirmation, save over the shown user preset, save under a new name through the save popup,
// or fire a custom entry. The manager's errors show in the GUI's message popup.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/actions/localpresetmanager.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

class Button;
class LocalPresetPopupMenu;
class MessagePopup;
class TextBox;

class LocalPresetComboboxBrowser : public SmartComponent,
                                   public DirovirarizOV::ISmartComponentListener,
                                   public LocalPresetManager::GuiHandler
{
public:
    // Shows the menu attached to the widget and returns the chosen id (0 when dismissed).
    using MenuRunner = std::function<int(LocalPresetPopupMenu& menu, juce::Component& target)>;

    struct Attributes
    {
        juce::Colour selectedTextColour{0};
        juce::Colour hoverColour{0};
        std::string header;
        std::string noneText = "None";
        float itemFontSize = -1.0f;
        bool showPresetName = false;
        bool showSave = false;
        std::string customItem;
        std::uint64_t targetIndex = 0;
    };

    explicit LocalPresetComboboxBrowser(const std::string& name);
    ~LocalPresetComboboxBrowser() override;

    // Factory of "localpresetcombobrowser".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);
    // The attributes shared with the controlled form.
    void ReadAttributes(const XmlNode* node, DirovirarizOV::UIBuilderContext& context);

    void UpdatePresetName();
    // Fills the menu for the present lists (the manager rescans its folders first).
    void FillMenu(LocalPresetPopupMenu& menu);
    // Acts on a menu choice as a click in the menu would.
    void ActOnChoice(int choice, bool deleteRequested);
    // Saves under the name into the user presets; false (error shown) on failure.
    bool Save(const std::string& name, bool mustBeNew);
    void SetMenuRunner(MenuRunner runner) { mMenuRunner = std::move(runner); }

    void mouseDown(const juce::MouseEvent& event) override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(SmartComponent* root) override;
    bool GetSignalLazily(const std::string& name) override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(SmartComponent* component) override;
    void OnPresetNameChanged(int targetIndex, const std::string& name) override;

    const std::string& GetCurrentPresetName() const { return mCurrentPresetName; }
    int GetSelectedIndex() const { return mSelectedIndex; }
    const Attributes& GetAttributes() const { return mAttributes; }
    std::uint64_t GetTargetIndex() const { return mAttributes.targetIndex; }
    void SetTargetIndex(std::uint64_t target) { mAttributes.targetIndex = target; }
    bool IsSavePopupOpen() const { return mSavePopupOpen; }
    int GetPendingDeleteIndex() const { return mPendingDeleteIndex; }
    float GetItemHeightRatio() const { return mItemHeightRatio; }
    // Ids of the last filled menu's fixed entries (the largest int when absent).
    int GetSaveId() const { return mSaveId; }
    int GetSaveAsId() const { return mSaveAsId; }
    int GetCustomId() const { return mCustomId; }

private:
    void ShowManagerError();
    void ShowMessage(const std::string& title, const std::string& message);
    void ShowNameOrNone(const std::string& name);
    bool DeletePending();
    LocalPresetManager& Manager() const;
    int Target() const;

    std::string mCurrentPresetName;
    int mSelectedIndex = -1;
    float mItemHeightRatio = 1.0f;
    Attributes mAttributes;
    SmartComponent* mSavePopup = nullptr;
    Button* mCancelButton = nullptr;
    Button* mOkButton = nullptr;
    TextBox* mNameEditor = nullptr;
    MessagePopup* mMessagePopup = nullptr;
    int mPendingDeleteIndex = -1;
    bool mSavePopupOpen = false;
    std::unique_ptr<DirovirarizOV::SignalVoid> mSignalCustomItemClicked;
    MenuRunner mMenuRunner;
    int mSaveId = 0;
    int mSaveAsId = 0;
    int mCustomId = 0;
};

} // namespace Velmora::JuceVelmoraLib
