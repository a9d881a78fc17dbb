/*
 * Fills a popup menu from two curve folders and then loads, deletes or saves a curve according to
 * the id the menu returns. A click on the list button leads to ShowBrowser, which re-reads the
 * folders, shows the menu through a replaceable runner and ends in LoadProfile or ShowSaveDialog.
 * Names and user flags sit in two parallel vectors, so they have to be filled together. The two
 * child widgets are looked up in UpdateAfterChildrenLoading, which therefore comes before any
 * browsing; either may be null afterwards. Both loading and saving pass the name through
 * CheckCurveName before building a path.
 */
#include "jucevelmoralib/src/widgets/tolvane1/browsablevelocityeditor.h"

#include "basictools/clog.h"
#include "basictools/resources.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dialogs/okcanceldialog.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"
#include "jucevelmoralib/src/widgets/tolvane1/deprecatedvelocitycurveeditor.h"
#include "jucevelmoralib/src/widgets/tolvane1/velocitycurvefile.h"

#include <filesystem>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;
namespace fs = std::filesystem;

namespace {

constexpr const char* kDialogTitle = "Save current velocity curve";
constexpr const char* kDialogMessage = "Please choose a new name \nfor this velocity curve";
// Key of the dialog's text field: ShowSaveDialog adds the field under it and SaveVelocityCurveFile
// reads the typed name back with it.
constexpr const char* kNameField = "velcurve";
// Menu entry height at the size the editor has when its children are loaded; GetItemHeight scales
// it from there.
constexpr float kItemHeight = 52.0f;

// The name dialog: 300 x 130, a 50-pixel message and fields 20 pixels from the sides.
class VelocityCurveSaveDialog : public OkCancelDialog
{
public:
    explicit VelocityCurveSaveDialog(ButtonCallback okCallback)
        : OkCancelDialog(kDialogTitle, kDialogMessage, std::move(okCallback), "", "", nullptr, "")
    {
        SetTitle(kDialogTitle);
        setSize(300, 130);
        SetDescription(kDialogMessage, 50);
        mPaddingW = 20;
    }
};

// Curve names of the regular ".vel" files directly in the folder, in listing order.
std::vector<std::string> ListCurves(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // The error_code overload turns a missing or unreadable folder into an empty list instead of
    // an exception.
    if (folder.empty() || !fs::is_directory(folder, error))
        return names;
    const std::string extension = std::string(".") + VelocityCurveFile::kExtension;
    // The loop advances with increment(error) because ++ would throw; a failure midway ends the
    // listing and keeps the names found so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        // A separate error object, so an entry whose type cannot be read is skipped without ending
        // the loop, which tests the other one.
        std::error_code typeError;
        // The extension must match exactly, case included, and only the last one is cut off: with
        // "vel", "Soft.vel" gives "Soft" and "a.b.vel" gives "a.b".
        if (it->is_regular_file(typeError) && it->path().extension().string() == extension)
            names.push_back(it->path().stem().string());
    }
    return names;
}

// Looks the attribute up on the node together with its predefined style; when neither yields one
// the colour is fully transparent black.
juce::Colour ColourAttribute(const XmlNode* node, const XmlNode* style, const char* name, UIBuilderContext& context)
{
    const XmlAttribute* attribute = GetNodeAttribute(name, node, style);
    return attribute != nullptr ? AColour::GetColourFromAttribute(attribute, context) : juce::Colour(0x00000000);
}

} // namespace

std::unique_ptr<SmartComponent> BrowsableVelocityEditor::Create(const XmlNode* node, const std::string& name,
                                                                UIBuilderContext& context)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    return std::make_unique<BrowsableVelocityEditor>(name, ColourAttribute(node, style, "browser-text-color", context),
                                                     ColourAttribute(node, style, "browser-hover-color", context));
}

BrowsableVelocityEditor::BrowsableVelocityEditor(const std::string& name, juce::Colour textColour,
                                                 juce::Colour hoverColour)
    : SmartComponent(name)
    , mTextColour(textColour)
    , mBrowserHoverColour(hoverColour)
{
    // The three runners hold the modal calls, so a caller can replace them and drive the editor
    // without a window. Where JUCE forbids modal loops, the default menu runner returns 0, which
    // reads as a dismissed menu.
    mMenuRunner = [](VelocityCurvePopupMenu& menu, const juce::PopupMenu::Options& options) {
#if JUCE_MODAL_LOOPS_PERMITTED
        return menu.showMenu(options);
#else
        juce::ignoreUnused(menu, options);
        return 0;
#endif
    };
    mDialogRunner = [](OkCancelDialog& dialog) { dialog.ShowInWindow(); };
    // Only the Ok button counts as yes; every other way of leaving the dialog gives false, and the
    // existing file is kept.
    mConfirmRunner = [](const std::string& title, const std::string& question) {
        OkCancelDialog dialog(title, question, [](VelmoraDialog&) { return true; }, "Replace", "", nullptr, "");
        dialog.SetTitle(title);
        return dialog.ShowInWindow() == OkCancelDialog::kOkButton;
    };
}

BrowsableVelocityEditor::~BrowsableVelocityEditor() = default;

std::string BrowsableVelocityEditor::DefaultFactoryFolder()
{
    std::string resources = Resources::GetInstance()->GetResourcesFolder();
    // back() below is undefined on an empty string, so this test has to come first.
    if (resources.empty())
        return {};
    if (resources.back() != '/')
        resources += '/';
    return resources + "vel_profiles/Factory";
}

std::string BrowsableVelocityEditor::DefaultUserFolder()
{
    Resources* resources = Resources::GetInstance();
    const std::string data = resources->GetProgramDataFolder();
    if (data.empty())
        return {};
    // An empty product name drops its folder level instead of leaving a double slash:
    // "<data>/Velmora/vel_profiles/User" rather than "<data>/Velmora//vel_profiles/User".
    const std::string product = resources->GetProductName();
    return data + "/Velmora/" + (product.empty() ? std::string() : product + "/") + "vel_profiles/User";
}

void BrowsableVelocityEditor::SetCurveFolders(const std::string& factoryFolder, const std::string& userFolder)
{
    mFactoryFolder = factoryFolder;
    mUserFolder = userFolder;
}

// Returns the first reason that applies, as text the save dialog shows to the user. LoadProfile
// uses the same check, so a listed file with a name refused here is not loaded either.
std::string BrowsableVelocityEditor::CheckCurveName(const std::string& name)
{
    if (name.empty())
        return "Please enter a name for this velocity curve";
    // The cast matters where char is signed: bytes of 0x80 and above, as in UTF-8 accented
    // letters, would be negative and be taken for control characters.
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return "A name cannot hold control characters";
    if (name.find_first_of("/\\") != std::string::npos)
        return "A name cannot hold / or \\";
    // Two dots are refused anywhere, so "a..b" fails while "a.b" passes.
    if (name == "." || name.find("..") != std::string::npos)
        return "A name cannot be . or hold ..";
    return {};
}

// Scales the entry height with the editor. Loaded at height 208 the factor is 52 / 208 = 0.25, so
// at height 416 an entry is 104 pixels. A factor of 0, from an editor without height at loading,
// gives the fixed 52.
int BrowsableVelocityEditor::GetItemHeight() const
{
    return mItemHeightFactor > 0.0f ? static_cast<int>(static_cast<float>(getHeight()) * mItemHeightFactor)
                                    : static_cast<int>(kItemHeight);
}

void BrowsableVelocityEditor::UpdateAfterChildrenLoading()
{
    mCurveEditor = dynamic_cast<DeprecatedVelocityCurveEditor*>(FindSmartChild(GetName() + " Editor", false));
    mListButton = dynamic_cast<Button*>(FindSmartChild(GetName() + " List Button", false));
    if (mListButton != nullptr)
        mListButton->AddSmartComponentListener(this);
    // Defaults apply only when neither folder was set; a caller who sets just one leaves the other
    // empty, and an empty folder lists no curves.
    if (mFactoryFolder.empty() && mUserFolder.empty())
        SetCurveFolders(DefaultFactoryFolder(), DefaultUserFolder());
    RefreshCurveList();
    mCurrentCurveName.clear();
    mItemHeightFactor = getHeight() > 0 ? kItemHeight / static_cast<float>(getHeight()) : 0.0f;
}

// Rebuilds both vectors in step, factory curves first, so index i means the same curve in each. An
// index kept from before this call may point at another curve afterwards.
void BrowsableVelocityEditor::RefreshCurveList()
{
    mCurveNames.clear();
    mUserFlags.clear();
    for (const bool user : {false, true})
        for (std::string& name : ListCurves(user ? mUserFolder : mFactoryFolder))
        {
            mCurveNames.push_back(std::move(name));
            mUserFlags.push_back(user);
        }
}

// Font and item colour are taken from the list button at each opening; without a button the style
// keeps its own defaults for them.
VelocityCurvePopupMenu::Style BrowsableVelocityEditor::MenuStyle() const
{
    VelocityCurvePopupMenu::Style style;
    if (mListButton != nullptr)
    {
        style.font = mListButton->GetScaledFont();
        style.itemTextColour = mListButton->GetTextColour();
    }
    style.hoverColour = mBrowserHoverColour;
    style.highlightTextColour = mTextColour;
    style.itemHeight = GetItemHeight();
    return style;
}

void BrowsableVelocityEditor::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // The null test is needed besides the comparison: with no list button, a null component would
    // compare equal to it.
    if (component == nullptr || component != mListButton)
        return;
    Guarded("BrowsableVelocityEditor::onSmartComponentClicked", [&] { ShowBrowser(); });
}

void BrowsableVelocityEditor::ShowBrowser()
{
    RefreshCurveList();
    VelocityCurvePopupMenu menu(MenuStyle(), mUserFolder);
    menu.AddHeader();
    // An edited curve no longer equals its file, so no entry is flagged as the current one until a
    // curve is loaded again.
    const bool unmodified = mCurveEditor != nullptr && !mCurveEditor->IsModified();
    // Ids start at 1 because 0 stands for a dismissed menu; entry i of the lists has id i + 1.
    for (std::size_t i = 0; i < mCurveNames.size(); ++i)
        menu.AddCurveItem(static_cast<int>(i) + 1, mCurveNames[i], mUserFlags[i],
                          unmodified && static_cast<int>(i) == mCurrentIndex);
    menu.AddSaveAs();
    juce::PopupMenu::Options options;
    if (mListButton != nullptr)
        options = options.withTargetComponent(mListButton);
    int result = mMenuRunner ? mMenuRunner(menu, options) : 0;
    // The user may delete several curves in a row; a delete that removed nothing keeps its entry.
    while (menu.IsDeleteRequested())
    {
        // While a delete is requested, result is the id of the entry to delete, not a choice to
        // load. The request is reset before the menu is shown again, otherwise dismissing that
        // menu would count as another delete.
        menu.DeleteCurve(result);
        menu.RebuildMenu();
        menu.SetDeleteRequested(false);
        result = mMenuRunner ? mMenuRunner(menu, options) : 0;
    }
    const int saveAsId = menu.GetSaveAsId();
    std::string chosenName;
    bool chosenUser = false;
    // Curve ids lie strictly between 0 and the "Save As" id; anything else leaves chosen null.
    VelocityCurvePopupItem* chosen = result > 0 && result < saveAsId ? menu.GetItem(result) : nullptr;
    if (chosen != nullptr)
    {
        // The name and flag are copied because they still identify the curve after the lists are
        // re-read, whereas its position may have shifted.
        chosenName = chosen->GetName();
        chosenUser = chosen->IsUser();
    }
    RefreshCurveList();
    if (chosen != nullptr)
    {
        // Looks the position up anew: if A, B, C were listed and A was deleted, B moves from index
        // 1 to 0. It stays -1 when the curve is no longer listed. The flag is compared too, as a
        // factory and a user curve may share a name.
        int index = -1;
        for (std::size_t i = 0; i < mCurveNames.size(); ++i)
            if (mCurveNames[i] == chosenName && mUserFlags[i] == chosenUser)
                index = static_cast<int>(i);
        LoadProfile(chosenName, chosenUser, index);
    }
    else if (result == saveAsId)
        ShowSaveDialog();
}

// Loads the curve into the child editor and records it as current. The early returns leave the
// displayed curve, its name and its index as they were. The index is stored unchecked, so it must
// refer to the present lists or be -1.
void BrowsableVelocityEditor::LoadProfile(const std::string& curveName, bool user, int index)
{
    const std::string& folder = user ? mUserFolder : mFactoryFolder;
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error) || !CheckCurveName(curveName).empty())
        return;
    // The file the list shows: the name with the curve extension, nothing else.
    const fs::path file = fs::path(folder) / (curveName + "." + VelocityCurveFile::kExtension);
    if (!fs::is_regular_file(file, error))
        return;
    const std::string path = file.string();
    try
    {
        VelocityCurveFile::CurvePoints points;
        const VelocityCurveFile::ReadResult read = VelocityCurveFile::Read(path, points);
        if (read == VelocityCurveFile::ReadResult::NoDocument)
        {
            VLOG_LOC("midi", kLogError, " Error on opening XML file : filename_plug_prefmidi = ", path);
            return;
        }
        if (read != VelocityCurveFile::ReadResult::Read || mCurveEditor == nullptr)
            return;
        // The modified flag is cleared once the points are in place, which lets the next menu flag
        // this entry as current.
        mCurveEditor->LoadCurvePoints(points);
        mCurveEditor->SetModified(false);
        mCurrentCurveName = curveName;
        mCurrentIndex = index;
    }
    catch (const std::exception& exception)
    {
        VLOG_LOC("description", kLogError, "[XML] Error on parse midi config file ", path, " : ", exception.what());
        // After an exception no curve counts as current, since the editor may not hold what the
        // file describes.
        mCurrentCurveName.clear();
        mCurrentIndex = -1;
    }
    catch (...)
    {
        VLOG_LOC("description", kLogError, "[XML] Error on parse midi config file ", path);
        mCurrentCurveName.clear();
        mCurrentIndex = -1;
    }
}

// The dialog lives on this stack frame and its callback captures this, so a runner must be
// finished with the dialog when it returns.
void BrowsableVelocityEditor::ShowSaveDialog()
{
    VelocityCurveSaveDialog dialog([this](VelmoraDialog& shown) { return SaveVelocityCurveFile(shown); });
    dialog.AddTextEditor(kNameField, "", mCurrentCurveName, nullptr);
    if (mDialogRunner)
        mDialogRunner(dialog);
}

// Every false leaves the name dialog open for another try. The lists are not touched here;
// ShowBrowser re-reads them at its next opening.
bool BrowsableVelocityEditor::SaveVelocityCurveFile(VelmoraDialog& dialog)
{
    const std::string name = dialog.GetAttributeValue(kNameField);
    std::string reason = CheckCurveName(name);
    if (reason.empty() && mUserFolder.empty())
        reason = "There is no folder for user velocity curves";
    if (!reason.empty())
    {
        dialog.SetErrorMessage(reason, true);
        return false;
    }
    const fs::path file = fs::path(mUserFolder) / (name + "." + VelocityCurveFile::kExtension);
    const std::string path = file.string();
    try
    {
        std::error_code error;
        // The result is judged by is_directory, because create_directories also returns false when
        // the folder already exists.
        fs::create_directories(mUserFolder, error);
        if (!fs::is_directory(mUserFolder, error) || mCurveEditor == nullptr)
        {
            VLOG_LOC("midi", kLogError, " Failed to save midi config pref on file ", path);
            dialog.SetErrorMessage("The velocity curve could not be saved", true);
            return false;
        }
        // The question is asked only when the file exists, and without a confirm runner the answer
        // is no, so nothing is overwritten.
        if (fs::exists(file, error) && !(mConfirmRunner && mConfirmRunner("Replace velocity curve",
                                                                         "A user velocity curve named \"" + name +
                                                                             "\" exists.\nReplace it?")))
            return false;
        if (!VelocityCurveFile::Write(path, mCurveEditor->GetCurvePoints()))
        {
            VLOG_LOC("midi", kLogError, " Failed to save midi config pref on file ", path);
            dialog.SetErrorMessage("The velocity curve could not be saved", true);
            return false;
        }
        return true;
    }
    catch (const std::exception& exception)
    {
        VLOG_LOC("description", kLogError, "[XML] Error on write midi config file ", path, " : ", exception.what());
    }
    catch (...)
    {
        VLOG_LOC("description", kLogError, "[XML] Error on write midi config file ", path);
    }
    return false;
}

} // namespace Velmora::JuceVelmoraLib
