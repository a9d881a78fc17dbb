#pragma once

// The information panel of the browser: shows and edits name, sound designer, comments, type,
// pack, favourite and characteristics of the presets selected in the result list (or of the
// loaded preset), writes the edits back through the browser controller and deletes presets
// after a question.

#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/preset/ipresetmanager.h"
#include "jucevelmoralib/src/presetbrowser/presetinfoeditor.h"

#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class BrowserCombobox;
class Button;
class MessagePopup;
class SmartFilledComponent;
class TextBox;

namespace DirovirarizOV {
struct UIBuilderContext;
}

class PresetInfoViewer : public SmartComponent,
                         public DirovirarizOV::ISmartComponentListener,
                         public IPresetManager::IListener,
                         private juce::ComponentListener
{
public:
    // Throws std::runtime_error when the manager has no browser controller.
    PresetInfoViewer(const std::string& name, IPresetManager* manager);
    ~PresetInfoViewer() override;

    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void UpdateInfo();
    void RefreshFromSelection();
    void FillFields(const PresetInfoEditData& record);
    void RefreshEditState();
    // Marks the characteristics of the presets in the record; with relist they are also the
    // column's only items.
    void RefreshCharacteristics(bool relist);
    // True when the edits were written.
    bool ApplyEdits();
    void SavePreset(int flag);
    void DeletePresets(int flag);
    void ConfirmDelete();
    // The host's empty multi as the current preset: shown with the user's defaults, not editable.
    void PrepareNewMulti();

    bool IsEditMode() const { return mEditMode; }
    bool MayEdit() const;
    const PresetInfoEditData& GetRecord() { return mEditor.Data(); }
    TextBox* GetNameEditor() const { return mNameEditor; }
    TextBox* GetDesignerEditor() const { return mDesignerEditor; }
    TextBox* GetCommentsEditor() const { return mCommentsEditor; }
    BrowserCombobox* GetTypeSelector() const { return mTypeSelector; }
    BrowserCombobox* GetPackSelector() const { return mPackSelector; }
    Button* GetFavouriteButton() const { return mFavouriteButton; }
    Button* GetSaveButton() const { return mSaveButton; }
    Button* GetDeleteButton() const { return mDeleteButton; }
    SmartFilledComponent* GetCharacteristicsColumn() const { return mCharacteristics; }
    // The characteristics marked when the column was last refreshed.
    const std::vector<std::string>& GetShownCharacteristics() const { return mShownCharacteristics; }

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(SmartComponent* root) override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentTextValidated(SmartComponent* component, bool validated) override;
    void onSmartComponentDeleted(SmartComponent* component) override;
    void OnCurrentPresetChanged() override;
    void OnPresetLoadRequested(const PresetDataId& id, int slot, int index) override;
    // Sound design mode only: q opens the fields for editing, z writes the edits and closes them.
    bool keyPressed(const juce::KeyPress& key) override;

private:
    PresetBrowserController& Controller();
    std::vector<std::int32_t> SelectedRows();
    void ShowPopup(const std::string& title, const std::string& text, bool withCancel,
                   std::function<void()> onOk);
    void FocusResultList();
    std::int32_t InstrumentCategory() const;
    // Writes the toggled characteristics to the selected presets; false when nothing is to write.
    bool WriteCharacteristics();
    void LoadCharacteristicKeys();
    // The comments show for what may be edited, and for a current preset that has a comment.
    void UpdateCommentsVisibility();
    // A name typed into the new-item entry is added marked.
    void MarkAddedItems();
    void componentChildrenChanged(juce::Component& component) override;
    void componentBeingDeleted(juce::Component& component) override;

    IPresetManager* mManager;
    PresetBrowserController* mController;
    Button* mFavouriteButton = nullptr;
    Button* mSaveButton = nullptr;
    Button* mDeleteButton = nullptr;
    SmartFilledComponent* mCharacteristics = nullptr;
    MessagePopup* mPopup = nullptr;
    PresetInfoEditor mEditor;
    std::vector<std::string> mShownCharacteristics;
    bool mEditMode = false;
    bool mNewMulti = false;
    TextBox* mNameEditor = nullptr;
    TextBox* mDesignerEditor = nullptr;
    TextBox* mCommentsEditor = nullptr;
    BrowserCombobox* mTypeSelector = nullptr;
    BrowserCombobox* mPackSelector = nullptr;
    DirovirarizOV::SignalVoid mSignalSaveAs;
    DirovirarizOV::SignalVoid mSignalSave;
};

} // namespace Velmora::JuceVelmoraLib
