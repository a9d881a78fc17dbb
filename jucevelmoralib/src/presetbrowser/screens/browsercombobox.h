#pragma once

// The type or pack selector of the information panel: a text box that still takes a new name,
// and a button that opens a menu of the type or pack names the browser controller knows.

#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class Button;
class PresetBrowserController;
class TextBox;

namespace DirovirarizOV {
struct UIBuilderContext;
}

class BrowserCombobox : public SmartComponent, public DirovirarizOV::ISmartComponentListener
{
public:
    static constexpr int kTypes = 0;
    static constexpr int kPacks = 1;
    static constexpr int kNone = 2;

    // Shows the menu and later calls back with the chosen item id (0: dismissed). The default
    // opens JUCE's asynchronous popup menu.
    using MenuRunner = std::function<void(juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                          std::function<void(int)> done)>;

    // Throws std::runtime_error without a controller.
    BrowserCombobox(const std::string& name, PresetBrowserController* controller, int kind);
    ~BrowserCombobox() override;

    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);
    // "Types" 0, "Packs" 1, anything else 2.
    static int KindOf(const std::string& itemType);

    void SetText(const std::string& text) override;
    std::string GetComboText() const;
    void SetInstrumentCategory(int category) { mCategory = category; }
    void RefreshItems();
    void OpenMenu();
    void SetMenuRunner(MenuRunner runner) { mMenuRunner = std::move(runner); }
    void SetEllipsis();
    void SetNoEllipsis();

    const std::vector<std::string>& GetItems() const { return mItems; }
    int GetSelectedIndex() const { return mSelected; }
    int GetKind() const { return mKind; }
    TextBox* GetTextBox() const { return mTextBox; }
    Button* GetButton() const { return mButton; }

    void UpdateAfterChildrenLoading() override;
    void enablementChanged() override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDoubleClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentTextValidated(SmartComponent* component, bool validated) override;
    void onSmartComponentDeleted(SmartComponent* component) override;

private:
    void Choose(int result);

    TextBox* mTextBox = nullptr;
    Button* mButton = nullptr;
    bool mShortened = false;
    int mSelected = -1;
    PresetBrowserController* mController;
    std::vector<std::string> mItems;
    int mKind;
    int mCategory = 0;
    MenuRunner mMenuRunner;
    // Cleared when the combo box goes: a menu answered later does nothing then.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

} // namespace Velmora::JuceVelmoraLib
