#pragma once

// The save dialog of the preset toolbar ("preset-save-popup"): an overlay in which the user
// edits the name, author, bank, type and comment of the preset to save. It checks the fields,
// refuses reserved names, asks before overwriting an existing preset and hands the identity to
// its listener; the dialog stays open, with its texts, when the save fails.

#include "jucevelmoralib/src/preset/presetdataid.h"
#include "jucevelmoralib/src/widgets/containers/atoplevelcomponent.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

class Button;
class IPresetManager;
class MessagePopup;
class SavePopupListener;
class TextBox;

class PresetSavePopup : public ATopLevelComponent, public juce::Timer
{
public:
    static constexpr int kFocusDelayMs = 500;
    static constexpr const char* kAllowedCharacters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
    static constexpr const char* kCommentExtraCharacters = ",;:!?=<>#/\\\"";
    static constexpr int kNameLimit = 32;
    static constexpr int kAuthorLimit = 21;
    static constexpr int kBankLimit = 21;
    static constexpr int kTypeLimit = 16;
    static constexpr int kCharacteristicLimit = 16;
    static constexpr int kCommentLimit = 250;

    PresetSavePopup(const std::string& name, IPresetManager* manager, bool darkeningParent);
    ~PresetSavePopup() override;

    // Factory of "preset-save-popup".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(SmartComponent* root) override;
    void OpenComponent(const std::string& text) override;
    void CloseComponent(const std::string& text) override;
    // Checks the fields and saves; false while the dialog stays open.
    virtual bool Validate();
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentTextValidated(SmartComponent* component, bool validated) override;
    void timerCallback() override;

    // Fills the fields and the title from the identity.
    void Open(const PresetDataId& id, SavePopupListener* listener, int slot);
    // The identity of the fields as they stand.
    PresetDataId BuildPresetId() const;

    // A text holds only the allowed characters (and the comment's extra ones) within its limit.
    static bool IsAllowedText(const std::string& text, int limit, bool comment);

    const PresetDataId& GetIdentity() const { return mIdentity; }
    std::string GetFieldText(const char* childName) const;
    void SetFieldText(const char* childName, const std::string& text);
    Button* GetTitle() const { return mTitle; }
    Button* GetOkButton() const { return mOkButton; }
    Button* GetCancelButton() const { return mCancelButton; }
    // The current time in seconds since 1970, replaceable in tests.
    std::function<std::uint64_t()> mNow;

    static constexpr const char* kNameEditor = "Save Preset Name Editor";
    static constexpr const char* kAuthorEditor = "Save Author Name Editor";
    static constexpr const char* kPackSelector = "Save Pack Selector";
    static constexpr const char* kTypeSelector = "Save Type Selector";
    static constexpr const char* kCommentEditor = "Save Comment Name Editor";
    static constexpr const char* kCharacteristicsViewer = "Save Viewer Characteristics";
    static constexpr const char* kCancelButton = "Save Buttons Cancel";
    static constexpr const char* kOkButton = "Save Buttons Ok";
    static constexpr const char* kTitle = "Toolbar_Save_Title";

private:
    SmartComponent* Field(const char* childName) const;
    bool Refuse(const std::string& title, const std::string& message);
    void Ask(const std::string& title, const std::string& message);
    bool Hand(const PresetDataId& id);

    IPresetManager* mManager;
    SavePopupListener* mListener = nullptr;
    SmartComponent* mNameEditor = nullptr;
    SmartComponent* mAuthorEditor = nullptr;
    SmartComponent* mPackSelector = nullptr;
    SmartComponent* mTypeSelector = nullptr;
    SmartComponent* mCommentEditor = nullptr;
    SmartComponent* mCharacteristicsViewer = nullptr;
    MessagePopup* mMessagePopup = nullptr;
    Button* mCancelButton = nullptr;
    Button* mOkButton = nullptr;
    Button* mTitle = nullptr;
    PresetDataId mIdentity;
};

} // namespace Velmora::JuceVelmoraLib
