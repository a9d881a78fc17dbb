#pragma once

// The toolbar element through which the user manages the MIDI learn configurations: the menu
// "MIDI Controller Configs" (save, delete, import, export, switch), the save popup of the GUI
// description with its name editor, the confirmations in the GUI's message popup, and the
// publication of the current configuration to the audio component through the manager's
// assignment-record parameter.

#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/widgets/midi/imidiconfignameeditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

class Button;
class IMidiAssignmentManager;
class MessagePopup;
struct MidiAssignmentMessage;

// The parts that wait for a person: the popup menu and the two file choosers. Tests replace
// them; the defaults run JUCE's synchronous menu and native choosers.
struct ToolbarMidiConfigSeams
{
    // The chosen item id, 0 when nothing was chosen.
    std::function<int(juce::PopupMenu& menu, juce::Component* target)> showMenu;
    // The chosen file's full path, "" when cancelled.
    std::function<std::string(const std::string& title, const std::string& pattern)> chooseImportFile;
    std::function<std::string(const std::string& title, const std::string& folder, const std::string& pattern)>
        chooseExportFile;

    static ToolbarMidiConfigSeams& Get();
    static ToolbarMidiConfigSeams Defaults();
};

class VelmoraToolbarMidiConfig : public SmartComponent,
                                 public IViewControlled,
                                 public DirovirarizOV::ISmartComponentListener,
                                 public juce::TextEditor::Listener,
                                 public juce::Timer
{
public:
    static constexpr int kNameEditorTimerMs = 500;
    static constexpr const char* kMenuButtonName = "Toolbar_MidiConfig_MidiMenu";
    static constexpr const char* kSavePopupName = "MidiSavePopup";
    static constexpr const char* kCancelButtonName = "MidiConfig Save Buttons Cancel";
    static constexpr const char* kOkButtonName = "MidiConfig Save Buttons Ok";
    static constexpr const char* kNameEditorName = "Save MidiConfig Name Editor";
    static constexpr const char* kMessagePopupName = "MessagePopup";

    enum MenuItem : int
    {
        kItemSave = 1,
        kItemDelete = 2,
        kItemImport = 3,
        kItemExport = 4,
        kFirstConfigItem = 5
    };

    VelmoraToolbarMidiConfig(const std::string& name, const std::string& extension, IMidiAssignmentManager* manager,
                             IParameterControllerGenerator* generator);
    ~VelmoraToolbarMidiConfig() override;

    // Factory of "toolbar_midiconfig".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void UpdateAfterChildrenLoading() override;
    // Throws std::runtime_error when the save popup or the message popup is missing.
    void InitAfterAllGUILoaded(SmartComponent* root) override;

    // ---- hooks (no exception leaves them) ----
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(SmartComponent* component) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void timerCallback() override;
    void UpdateViewFromModel(std::uint32_t) override {}

    // ---- the operations ----
    void ShowMenu();
    // Fills the menu as it is shown.
    void BuildMenu(juce::PopupMenu& menu);
    void HandleMenuResult(int result);
    void ConfirmSave();
    void CancelSave();
    bool TrySaveCurrentConfig();
    bool SaveCurrentConfigAs(const std::string& name);
    void DeleteCurrentConfig();
    void PublishCurrentConfig();
    void ClearProcessorAssignments();

    // "*." + extension, or "*" without one.
    std::string FilePattern() const;
    const std::string& GetExtension() const { return mExtension; }
    Button* GetMenuButton() const { return mMenuButton; }
    SmartComponent* GetSavePopup() const { return mSavePopup.getComponent(); }
    Button* GetOkButton() const { return mOkButton; }
    Button* GetCancelButton() const { return mCancelButton; }
    SmartComponent* GetNameEditor() const { return mNameEditor; }
    // The JUCE text editor of the name editor (null while there is none).
    juce::TextEditor* NameTextEditor();
    MessagePopup* GetMessagePopup() const { return mMessagePopup.getComponent(); }

private:
    void SendRecord(const MidiAssignmentMessage& message);
    void ForgetNameEditor();

    std::string mExtension;
    IMidiAssignmentManager* mManager = nullptr;
    Button* mMenuButton = nullptr;
    // Found anywhere in the tree: watched so that their end is noticed without listening.
    juce::Component::SafePointer<SmartComponent> mSavePopup;
    Button* mCancelButton = nullptr;
    Button* mOkButton = nullptr;
    SmartComponent* mNameEditor = nullptr;
    IMidiConfigNameEditor* mNameEditorInterface = nullptr;
    juce::Component::SafePointer<juce::TextEditor> mNameTextEditor;
    juce::Component::SafePointer<MessagePopup> mMessagePopup;
};

} // namespace Velmora::JuceVelmoraLib
