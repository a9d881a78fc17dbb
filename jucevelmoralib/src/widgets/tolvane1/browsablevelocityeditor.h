#pragma once

// A velocity curve editor with a preset browser: its list button opens a menu of the factory
// curves (from the bundle) and the user's curves (from the product's data folder); choosing one
// loads it, the icon of a user entry deletes it, and "Save As" stores the current curve under a
// checked name as a user curve. Children: "<name> Editor" (a legacy velocity curve editor) and
// "<name> List Button" (a button).

#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/widgets/tolvane1/velocitycurvepopupmenu.h"

#include <functional>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class Button;
class DeprecatedVelocityCurveEditor;
class OkCancelDialog;
class VelmoraDialog;

class BrowsableVelocityEditor : public SmartComponent, public DirovirarizOV::ISmartComponentListener
{
public:
    // Shows the menu modally; the chosen item id, 0 when dismissed.
    using MenuRunner = std::function<int(VelocityCurvePopupMenu& menu, const juce::PopupMenu::Options& options)>;
    // Shows the name dialog modally.
    using DialogRunner = std::function<void(OkCancelDialog& dialog)>;
    // Asks a yes/no question modally; true for yes.
    using ConfirmRunner = std::function<bool(const std::string& title, const std::string& question)>;

    // Factory of "browsablevelocityeditor".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    BrowsableVelocityEditor(const std::string& name, juce::Colour textColour, juce::Colour hoverColour);
    ~BrowsableVelocityEditor() override;

    void UpdateAfterChildrenLoading() override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;

    void RefreshCurveList();
    void LoadProfile(const std::string& curveName, bool user, int index);
    // The name dialog's Ok: true when the curve was written (the dialog then closes).
    bool SaveVelocityCurveFile(VelmoraDialog& dialog);
    // Runs the "Save As" dialog.
    void ShowSaveDialog();

    // The bundle's factory curves and the data folder's user curves.
    static std::string DefaultFactoryFolder();
    static std::string DefaultUserFolder();
    void SetCurveFolders(const std::string& factoryFolder, const std::string& userFolder);
    const std::string& GetFactoryFolder() const { return mFactoryFolder; }
    const std::string& GetUserFolder() const { return mUserFolder; }

    // Empty when the name may be a user curve's file name, else the reason it may not.
    static std::string CheckCurveName(const std::string& name);

    void SetMenuRunner(MenuRunner runner) { mMenuRunner = std::move(runner); }
    void SetDialogRunner(DialogRunner runner) { mDialogRunner = std::move(runner); }
    void SetConfirmRunner(ConfirmRunner runner) { mConfirmRunner = std::move(runner); }

    const std::vector<std::string>& GetCurveNames() const { return mCurveNames; }
    const std::vector<bool>& GetUserFlags() const { return mUserFlags; }
    const std::string& GetCurrentCurveName() const { return mCurrentCurveName; }
    int GetCurrentIndex() const { return mCurrentIndex; }
    DeprecatedVelocityCurveEditor* GetCurveEditor() const { return mCurveEditor; }
    Button* GetListButton() const { return mListButton; }
    int GetItemHeight() const;

private:
    void ShowBrowser();
    VelocityCurvePopupMenu::Style MenuStyle() const;

    std::vector<std::string> mCurveNames;
    std::vector<bool> mUserFlags;
    std::string mCurrentCurveName;
    int mCurrentIndex = -1;
    float mItemHeightFactor = 0.0f;
    juce::Colour mTextColour;
    juce::Colour mBrowserHoverColour;
    DeprecatedVelocityCurveEditor* mCurveEditor = nullptr;
    Button* mListButton = nullptr;
    std::string mFactoryFolder;
    std::string mUserFolder;
    MenuRunner mMenuRunner;
    DialogRunner mDialogRunner;
    ConfirmRunner mConfirmRunner;
};

} // namespace Velmora::JuceVelmoraLib
