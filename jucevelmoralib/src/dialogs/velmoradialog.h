#pragma once

// The library's dialog: a small form (description, stacked text editors, toggle buttons, combo
// boxes, an optional content component and a right-aligned row of text buttons) shown in its
// own always-on-top window, modally or not. While it is open, a transparent panel over the
// component that declared it catches clicks and may darken it.

#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Velmora::JuceVelmoraLib {

// How a dialog window enters, runs and leaves its modal state. The default runs the toolkit's
// modal loop; tests install one that drives the dialog without a person.
class IDialogModalRunner
{
public:
    virtual ~IDialogModalRunner() = default;
    virtual void EnterModal(juce::Component& window) = 0;
    // Runs until ExitModal is called for the window; returns its result.
    virtual int RunModalLoop(juce::Component& window) = 0;
    virtual void ExitModal(juce::Component& window, int result) = 0;
};

// The toolkit's modal loop.
IDialogModalRunner& GetToolkitModalRunner();

class VelmoraDialog : public SmartComponent,
                      public juce::ComboBox::Listener,
                      public juce::TextEditor::Listener,
                      public juce::Button::Listener,
                      public juce::ComponentListener,
                      public juce::MessageListener
{
public:
    using ButtonCallback = std::function<bool(VelmoraDialog&)>;
    using DialogCallback = std::function<void(VelmoraDialog&)>;

    // The window the dialog is shown in.
    class TempDialog : public juce::DialogWindow
    {
    public:
        TempDialog(const juce::String& title, juce::Colour background, VelmoraDialog& dialog);
        void paint(juce::Graphics& g) override;
        void closeButtonPressed() override;

    private:
        VelmoraDialog& mDialog;
    };

    // Posted when a non-modal window was hidden; the window is deleted on its arrival.
    class CloseNonModalMessage : public juce::Message
    {
    };

    VelmoraDialog(const std::string& name, int baseWidth, int baseHeight, juce::Component* centreAround);
    ~VelmoraDialog() override;

    // Widget-factory entry of the element "dialog".
    static std::unique_ptr<VelmoraDialog> Create(const XmlNode* node, UIBuilderContext& context);

    // ---- own virtual operations ----
    // height -1: everything above the button row.
    virtual void SetDescription(const std::string& text, int height);
    virtual void SetErrorMessage(const std::string& text, bool flag);
    virtual void RunComponentCallback(juce::Component* component);

    void AddButton(const std::string& text, ButtonCallback callback);
    void AddTextEditor(const std::string& editorName, const std::string& labelText, const std::string& initialText,
                       DialogCallback callback);
    void AddToggleButton(const std::string& name, const std::string& text, DialogCallback callback);
    void AddComboBox(const std::string& name, const juce::StringArray& items, int selectedId);
    void SetContent(juce::Component* content, std::function<void()> callback);

    // The value collected under a component name when the dialog closed; "" (logged) when absent.
    std::string GetAttributeValue(const std::string& name) const;

    int ShowInWindow();
    void ShowNonModal();
    void CloseNonModal();

    void SetTitle(const std::string& title) { mTitle = title; }
    const std::string& GetTitle() const { return mTitle; }
    bool IsModal() const { return mModal; }
    int GetEditLength() const { return mEditLength; }
    float GetCompH() const { return mCompH; }
    int GetPaddingW() const { return mPaddingW; }
    juce::Label& GetDescriptionLabel() { return mDescription; }
    juce::TextButton* GetButton(std::size_t index) const;
    std::size_t GetButtonCount() const { return mButtons.size(); }
    juce::TextEditor* GetTextEditor(std::size_t index) const;
    juce::ToggleButton* GetToggleButton(std::size_t index) const;
    juce::ComboBox* GetComboBox(std::size_t index) const;
    TempDialog* GetWindow() const { return mWindow.get(); }
    SmartComponent& GetTransparentPanel() { return mTransparentPanel; }
    void SetModalRunner(IDialogModalRunner* runner) { mRunner = runner != nullptr ? runner : &GetToolkitModalRunner(); }

    // ---- overrides ----
    void OpenComponent(const std::string& text) override;
    void CloseComponent(const std::string& text) override;
    void UpdateAfterChildrenLoading() override;
    void resizedChildren() override;
    void visibilityChanged() override;
    void childBoundsChanged(juce::Component* child) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void buttonClicked(juce::Button* button) override;
    void componentVisibilityChanged(juce::Component& component) override;
    void handleMessage(const juce::Message& message) override;

protected:
    void HandleButtonClicked(juce::Button* button);
    void CollectValues();

    struct ButtonEntry
    {
        std::unique_ptr<juce::TextButton> mButton;
        ButtonCallback mCallback;
    };
    struct ToggleEntry
    {
        std::unique_ptr<juce::ToggleButton> mButton;
        DialogCallback mCallback;
    };
    struct EditorEntry
    {
        std::unique_ptr<juce::TextEditor> mEditor;
        DialogCallback mCallback;
        bool mSkipValidation = false;
    };

    static constexpr int kMarginW = 10;
    static constexpr int kButtonGap = 20;
    static constexpr int kMarginH = 5;
    static constexpr int kButtonRowHeight = 32;
    static constexpr int kButtonWidth = 80;

    int mPaddingW = 100;
    int mBaseWidth = 0;
    int mBaseHeight = 0;
    std::string mTitle;
    bool mModal = true;
    float mCompH = -1.0f;
    int mEditLength = 128;

    juce::Label mDescription;
    std::vector<ButtonEntry> mButtons;
    std::vector<ToggleEntry> mToggles;
    std::vector<std::unique_ptr<juce::ComboBox>> mComboBoxes;
    std::vector<EditorEntry> mEditors;
    std::vector<std::unique_ptr<juce::Label>> mEditorLabels;
    std::vector<juce::Component*> mStacked;
    juce::Component* mContent = nullptr;
    std::function<void()> mContentCallback;
    std::unordered_map<std::string, std::string> mValues;

    std::unique_ptr<TempDialog> mWindow;
    SmartComponent* mParentSmart = nullptr;
    juce::Component* mCentreAround = nullptr;
    SmartComponent mTransparentPanel;
    std::unique_ptr<DirovirarizOV::SignalVoid> mSignalButtonClosePressed;
    IDialogModalRunner* mRunner = nullptr;
    bool mInModalLoop = false;
};

} // namespace Velmora::JuceVelmoraLib
