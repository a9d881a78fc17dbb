#include "jucevelmoralib/src/widgets/midi/toolbarmidiconfig.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "jucevelmoralib/src/widgets/dialogs/messagepopup.h"
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/midi/imidiassignmentmanager.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"

#include <climits>
#include <stdexcept>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;
using namespace MidiAssignmentConfig;

namespace {

// The JUCE text editor inside a component (itself or its first descendant that is one).
juce::TextEditor* FindTextEditor(juce::Component* component)
{
    if (component == nullptr)
        return nullptr;
    if (auto* editor = dynamic_cast<juce::TextEditor*>(component))
        return editor;
    for (juce::Component* child : component->getChildren())
        if (juce::TextEditor* editor = FindTextEditor(child))
            return editor;
    return nullptr;
}

// The assigned cells of a configuration, pitch bend and aftertouch included.
int AssignedCount(const MidiConfigRecord& record)
{
    int count = 0;
    for (std::int32_t controller = 0; controller < kNbControllersPerChannel; ++controller)
        for (std::int32_t channel = 0; channel < kNbChannels; ++channel)
            count += record.Cell(controller, channel).IsAssigned() ? 1 : 0;
    return count;
}

std::string Assignments(int count)
{
    if (count == 0)
        return "no controller assignment";
    return std::to_string(count) + (count == 1 ? " controller assignment" : " controller assignments");
}

} // namespace

// ---- seams ------------------------------------------------------------------------------------

ToolbarMidiConfigSeams ToolbarMidiConfigSeams::Defaults()
{
    ToolbarMidiConfigSeams seams;
    seams.showMenu = [](juce::PopupMenu& menu, juce::Component* target) {
        juce::PopupMenu::Options options;
        if (target != nullptr)
            options = options.withTargetComponent(target);
        return menu.showMenu(options);
    };
    seams.chooseImportFile = [](const std::string& title, const std::string& pattern) {
        juce::FileChooser chooser(ToJuceString(title), juce::File(), ToJuceString(pattern));
        if (!chooser.browseForFileToOpen())
            return std::string();
        return chooser.getResult().getFullPathName().toStdString();
    };
    seams.chooseExportFile = [](const std::string& title, const std::string& folder, const std::string& pattern) {
        juce::FileChooser chooser(ToJuceString(title), juce::File(ToJuceString(folder)),
                                  ToJuceString(pattern));
        if (!chooser.browseForFileToSave(true))
            return std::string();
        return chooser.getResult().getFullPathName().toStdString();
    };
    return seams;
}

ToolbarMidiConfigSeams& ToolbarMidiConfigSeams::Get()
{
    static ToolbarMidiConfigSeams seams = Defaults();
    return seams;
}

// ---- construction -----------------------------------------------------------------------------

VelmoraToolbarMidiConfig::VelmoraToolbarMidiConfig(const std::string& name, const std::string& extension,
                                                   IMidiAssignmentManager* manager,
                                                   IParameterControllerGenerator* generator)
    : SmartComponent(name)
    , IViewControlled(generator, manager != nullptr ? manager->GetMidiAssignmentParamId() : kNoParam, this)
    , DirovirarizOV::ISmartComponentListener(name + "_Listener")
    , mExtension(extension)
    , mManager(manager)
{
}

VelmoraToolbarMidiConfig::~VelmoraToolbarMidiConfig()
{
    stopTimer();
    for (Button* button : {mMenuButton, mOkButton, mCancelButton})
        if (button != nullptr)
            button->RemoveSmartComponentListener(this);
    if (mNameEditor != nullptr)
        mNameEditor->RemoveSmartComponentListener(this);
    if (juce::TextEditor* editor = mNameTextEditor.getComponent())
        editor->removeListener(this);
}

std::unique_ptr<SmartComponent> VelmoraToolbarMidiConfig::Create(const XmlNode* node, const std::string& name,
                                                                 UIBuilderContext& context)
{
    if (context.mMidiAssignmentManager == nullptr)
        VTHROW("toolbar_midiconfig " + name + " needs a MIDI assignment manager");
    const std::string extension =
        GetAttributeStringOrDefault("extension", node, nullptr, std::string(), context.mStringConstants);
    return std::make_unique<VelmoraToolbarMidiConfig>(name, extension, context.mMidiAssignmentManager,
                                                      context.mParamControllerGenerator);
}

void VelmoraToolbarMidiConfig::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    mMenuButton = dynamic_cast<Button*>(FindSmartChild(kMenuButtonName, false));
    if (mMenuButton == nullptr)
    {
        // Without it the element has no menu to open.
        VLOG_LOC("gui", kLogError, "Child not found : ", kMenuButtonName, " in ", SmartComponent::GetName());
        return;
    }
    mMenuButton->AddSmartComponentListener(this);
}

void VelmoraToolbarMidiConfig::InitAfterAllGUILoaded(SmartComponent* root)
{
    SmartComponent::InitAfterAllGUILoaded(root);
    SmartComponent* savePopup = root != nullptr ? root->FindSmartChild(kSavePopupName, true) : nullptr;
    if (savePopup == nullptr)
        throw std::runtime_error("Mandatory component midiconfig save popup not found");
    mSavePopup = savePopup;

    mNameEditor = savePopup->FindSmartChild(kNameEditorName, true);
    if (mNameEditor != nullptr)
    {
        mNameEditorInterface = dynamic_cast<IMidiConfigNameEditor*>(mNameEditor);
        NameTextEditor();
        mNameEditor->AddSmartComponentListener(this);
    }
    mOkButton = dynamic_cast<Button*>(savePopup->FindSmartChild(kOkButtonName, true));
    mCancelButton = dynamic_cast<Button*>(savePopup->FindSmartChild(kCancelButtonName, true));
    for (Button* button : {mOkButton, mCancelButton})
        if (button != nullptr)
            button->AddSmartComponentListener(this);

    mMessagePopup = dynamic_cast<MessagePopup*>(root->FindSmartChild(kMessagePopupName, true));
    if (mMessagePopup.getComponent() == nullptr)
        throw std::runtime_error(std::string("Mandatory component ") + kMessagePopupName + " not found");

    PublishCurrentConfig();
}

// ---- hooks ------------------------------------------------------------------------------------

void VelmoraToolbarMidiConfig::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    Guarded("VelmoraToolbarMidiConfig::onSmartComponentClicked", [&] {
        if (component == nullptr)
            return;
        if (component == mMenuButton)
            ShowMenu();
        else if (component == mCancelButton)
        {
            stopTimer();
            CancelSave();
        }
        else if (component == mOkButton)
        {
            stopTimer();
            ConfirmSave();
        }
        else
            VASSERT("gui", false, "No widgets contains the event");
    });
}

void VelmoraToolbarMidiConfig::onSmartComponentDeleted(SmartComponent* component)
{
    if (component == nullptr)
        return;
    if (component == mMenuButton)
        mMenuButton = nullptr;
    if (component == mOkButton)
        mOkButton = nullptr;
    if (component == mCancelButton)
        mCancelButton = nullptr;
    if (component == mNameEditor)
        ForgetNameEditor();
}

juce::TextEditor* VelmoraToolbarMidiConfig::NameTextEditor()
{
    if (juce::TextEditor* editor = mNameTextEditor.getComponent())
        return editor;
    if (mNameEditor == nullptr)
        return nullptr;
    // A text box may make its editor only when it is first needed: looked for again each time.
    juce::TextEditor* editor =
        mNameEditorInterface != nullptr ? mNameEditorInterface->GetNameTextEditor() : FindTextEditor(mNameEditor);
    mNameTextEditor = editor;
    if (editor != nullptr)
        editor->addListener(this);
    return editor;
}

void VelmoraToolbarMidiConfig::ForgetNameEditor()
{
    if (juce::TextEditor* editor = mNameTextEditor.getComponent())
        editor->removeListener(this);
    mNameTextEditor = nullptr;
    mNameEditor = nullptr;
    mNameEditorInterface = nullptr;
}

void VelmoraToolbarMidiConfig::textEditorReturnKeyPressed(juce::TextEditor&)
{
    Guarded("VelmoraToolbarMidiConfig::textEditorReturnKeyPressed", [&] { ConfirmSave(); });
}

void VelmoraToolbarMidiConfig::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    Guarded("VelmoraToolbarMidiConfig::textEditorEscapeKeyPressed", [&] { CancelSave(); });
}

void VelmoraToolbarMidiConfig::timerCallback()
{
    Guarded("VelmoraToolbarMidiConfig::timerCallback", [&] {
        stopTimer();
        if (mNameEditorInterface != nullptr)
            mNameEditorInterface->ShowEditingLook();
        const bool editable = mNameEditorInterface != nullptr ? mNameEditorInterface->IsNameEditable() : true;
        juce::TextEditor* editor = NameTextEditor();
        if (editable && editor != nullptr && !editor->isReadOnly())
            editor->grabKeyboardFocus();
    });
}

// ---- menu -------------------------------------------------------------------------------------

void VelmoraToolbarMidiConfig::BuildMenu(juce::PopupMenu& menu)
{
    const std::vector<std::string> names = mManager->GetMIDIConfigNames();
    const std::string& current = mManager->GetCurrentMIDIConfigName();
    const bool any = !names.empty();
    menu.addSectionHeader("MIDI Controller Configs");
    menu.addItem(kItemSave, "Save Current Config... ", true);
    menu.addItem(kItemDelete, "Delete Current Config",
                 any && current != MidiConfigManager::kDefaultConfigName &&
                     current != MidiConfigManager::kEmptyConfigName);
    menu.addSeparator();
    menu.addItem(kItemImport, "Import Config", true);
    menu.addItem(kItemExport, "Export Current Config", any);
    menu.addSeparator();
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        const long long id = kFirstConfigItem + static_cast<long long>(i);
        if (id > INT_MAX - 1)
        {
            VLOG("midi", kLogError, "Could not add midi config to the popup");
            continue;
        }
        menu.addItem(static_cast<int>(id), ToJuceString(names[i]), true, names[i] == current);
    }
}

void VelmoraToolbarMidiConfig::ShowMenu()
{
    if (mManager == nullptr)
        return;
    const MidiConfigRecord& record = mManager->GetCurrentMIDIConfig();
    for (std::int32_t controller = 0; controller < 128; ++controller)
        for (std::int32_t channel = 0; channel < kNbChannels; ++channel)
        {
            const MidiAssignmentEntry& cell = record.Cell(controller, channel);
            if (cell.IsAssigned())
                VLOG("midi", kLogNotice, "[Current midi config] CC", controller, "-Ch", channel, ":",
                     mManager->GetParamName(cell.paramId));
        }
    juce::PopupMenu menu;
    BuildMenu(menu);
    const ToolbarMidiConfigSeams& seams = ToolbarMidiConfigSeams::Get();
    const int result = seams.showMenu ? seams.showMenu(menu, mMenuButton) : 0;
    HandleMenuResult(result);
}

void VelmoraToolbarMidiConfig::HandleMenuResult(int result)
{
    if (mManager == nullptr || result <= 0)
        return;
    const ToolbarMidiConfigSeams& seams = ToolbarMidiConfigSeams::Get();
    switch (result)
    {
    case kItemSave:
        if (mSavePopup != nullptr && mNameEditor != nullptr)
        {
            mSavePopup->OpenComponent(std::string());
            if (juce::TextEditor* editor = NameTextEditor())
                editor->setText(ToJuceString(mManager->GetCurrentMIDIConfigName()), false);
            startTimer(kNameEditorTimerMs);
        }
        return;
    case kItemDelete:
        if (mMessagePopup == nullptr)
            return;
        mMessagePopup->Reset();
        mMessagePopup->SetTitle("Delete Current Config");
        mMessagePopup->SetMessage("Are you sure you want to delete this config?");
        // The popup may outlive the element.
        mMessagePopup->SetButton(0, "Ok", [self = juce::Component::SafePointer<VelmoraToolbarMidiConfig>(this)] {
            if (self != nullptr)
                self->DeleteCurrentConfig();
        }, true);
        mMessagePopup->SetButton(1, "Cancel", [] {}, true);
        mMessagePopup->OpenComponent(std::string());
        return;
    case kItemImport:
    {
        const std::string path =
            seams.chooseImportFile ? seams.chooseImportFile("Import MIDI Configuration File ", FilePattern()) : "";
        if (!path.empty())
            mManager->ImportMIDIConfigFromFile(path);
        return;
    }
    case kItemExport:
    {
        const std::string folder = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getFullPathName().toStdString();
        const std::string path =
            seams.chooseExportFile ? seams.chooseExportFile("Export MIDI Configuration", folder, FilePattern()) : "";
        if (path.empty())
            return;
        // The manager writes beside the file and replaces it only once the new one is whole.
        const std::string name = juce::File(ToJuceString(path)).getFileNameWithoutExtension().toStdString();
        mManager->ExportCurrentMIDIConfigOnFile(path, name);
        return;
    }
    default:
    {
        const std::vector<std::string> names = mManager->GetMIDIConfigNames();
        const std::size_t index = static_cast<std::size_t>(result - kFirstConfigItem);
        if (index >= names.size())
            return;
        ClearProcessorAssignments();
        mManager->SetCurrentMIDIConfig(names[index]);
        PublishCurrentConfig();
        return;
    }
    }
}

std::string VelmoraToolbarMidiConfig::FilePattern() const
{
    return mExtension.empty() ? std::string("*") : "*." + mExtension;
}

// ---- saving -----------------------------------------------------------------------------------

void VelmoraToolbarMidiConfig::ConfirmSave()
{
    if (mSavePopup != nullptr)
        mSavePopup->CloseComponent(std::string());
    TrySaveCurrentConfig();
}

void VelmoraToolbarMidiConfig::CancelSave()
{
    if (juce::TextEditor* editor = NameTextEditor())
    {
        editor->setText(juce::String(), false);
        editor->setCaretPosition(0);
        editor->setHighlightedRegion(juce::Range<int>(0, 0));
    }
    if (mSavePopup != nullptr)
        mSavePopup->CloseComponent(std::string());
}

bool VelmoraToolbarMidiConfig::TrySaveCurrentConfig()
{
    if (mManager == nullptr)
        return false;
    juce::TextEditor* editor = NameTextEditor();
    // The name as it is stored (cut to the record's size): a longer name may be one in use.
    const std::string name =
        MidiConfigRecord::StoredName(editor != nullptr ? editor->getText().toStdString() : std::string());
    if (name == MidiConfigManager::kDefaultConfigName || name == MidiConfigManager::kEmptyConfigName)
    {
        if (mMessagePopup != nullptr)
        {
            mMessagePopup->Reset();
            mMessagePopup->SetTitle("Save Current Config... ");
            mMessagePopup->SetMessage("This config name is reserved");
            mMessagePopup->SetButton(0, "Ok", [] {}, true);
            mMessagePopup->OpenComponent(std::string());
        }
        return false;
    }
    if (!mManager->ExistsMIDIConfig(name))
        return SaveCurrentConfigAs(name);
    if (mMessagePopup != nullptr)
    {
        mMessagePopup->Reset();
        mMessagePopup->SetTitle("Save Current Config... ");
        mMessagePopup->SetMessage("This config name is already in use. Overwrite ?");
        mMessagePopup->SetButton(0, "Overwrite", [self = juce::Component::SafePointer<VelmoraToolbarMidiConfig>(this)] {
            if (self == nullptr)
                return;
            juce::TextEditor* nameEditor = self->NameTextEditor();
            self->SaveCurrentConfigAs(nameEditor != nullptr ? nameEditor->getText().toStdString() : std::string());
        }, true);
        mMessagePopup->SetButton(1, "Cancel", [] {}, true);
        mMessagePopup->OpenComponent(std::string());
    }
    return false;
}

bool VelmoraToolbarMidiConfig::SaveCurrentConfigAs(const std::string& name)
{
    if (mManager == nullptr)
        return false;
    MidiConfigRecord copy = mManager->GetCurrentMIDIConfig();
    copy.SetName(name);
    const std::string stored = copy.GetName();
    mManager->SetMIDIConfig(stored, copy);
    mManager->SetCurrentMIDIConfig(stored);
    return true;
}

// ---- the audio component's copy ---------------------------------------------------------------

void VelmoraToolbarMidiConfig::DeleteCurrentConfig()
{
    if (mManager == nullptr)
        return;
    const std::string deleted = mManager->GetCurrentMIDIConfigName();
    const int released = AssignedCount(mManager->GetCurrentMIDIConfig());
    ClearProcessorAssignments();
    mManager->DeleteMIDIConfig(deleted);
    // The audio side learns the configuration that is current now.
    PublishCurrentConfig();
    // What changed for the controllers, said where the question was asked.
    if (mMessagePopup == nullptr)
        return;
    const std::string current = mManager->GetCurrentMIDIConfigName();
    mMessagePopup->Reset();
    mMessagePopup->SetTitle("Delete Current Config");
    mMessagePopup->SetMessage("\"" + deleted + "\" is deleted and its " + Assignments(released) +
                              (released == 1 ? " is" : " are") + " released. The current config is now \"" + current +
                              "\", with " + Assignments(AssignedCount(mManager->GetCurrentMIDIConfig())) + ".");
    mMessagePopup->OpenComponent(std::string());
}

void VelmoraToolbarMidiConfig::SendRecord(const MidiAssignmentMessage& message)
{
    const auto bytes = message.Encode();
    SetDataOnActiveParams(bytes.data(), static_cast<std::uint32_t>(bytes.size()), true);
}

// Every cell, aftertouch and pitch bend included: the audio side must hold exactly this table.
void VelmoraToolbarMidiConfig::PublishCurrentConfig()
{
    if (mManager == nullptr)
        return;
    const MidiConfigRecord& record = mManager->GetCurrentMIDIConfig();
    for (std::int32_t controller = 0; controller < kNbControllersPerChannel; ++controller)
        for (std::int32_t channel = 0; channel < kNbChannels; ++channel)
        {
            const MidiAssignmentEntry& cell = record.Cell(controller, channel);
            if (!cell.IsAssigned())
                continue;
            SendRecord(mManager->BuildAssignmentMessage(cell.paramId, controller, channel));
        }
}

void VelmoraToolbarMidiConfig::ClearProcessorAssignments()
{
    if (mManager == nullptr)
        return;
    const MidiConfigRecord& record = mManager->GetCurrentMIDIConfig();
    for (std::int32_t controller = 0; controller < kNbControllersPerChannel; ++controller)
        for (std::int32_t channel = 0; channel < kNbChannels; ++channel)
        {
            const MidiAssignmentEntry& cell = record.Cell(controller, channel);
            if (!cell.IsAssigned())
                continue;
            SendRecord(mManager->BuildAssignmentMessage(cell.paramId, -1, -1));
        }
    SendRecord(MidiAssignmentMessage{});
}

} // namespace Velmora::JuceVelmoraLib
