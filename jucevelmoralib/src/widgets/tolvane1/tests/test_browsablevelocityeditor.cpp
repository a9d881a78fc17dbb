#include "tolvane1testsupport.h"

#include "basictools/resources.h"
#include "jucevelmoralib/src/dialogs/okcanceldialog.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"
#include "jucevelmoralib/src/widgets/tolvane1/browsablevelocityeditor.h"
#include "jucevelmoralib/src/widgets/tolvane1/velocitycurvefile.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace Velmora::JuceVelmoraLib;
namespace fs = std::filesystem;
namespace VCF = VelocityCurveFile;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;
using Script = std::function<int(VelocityCurvePopupMenu&)>;

// Reads in binary so that comparisons are exact to the byte; a missing file yields an empty
// string.
std::string Bytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Every file below a folder, as relative paths.
std::set<std::string> Tree(const fs::path& root)
{
    std::set<std::string> files;
    // With an error code, a missing or unreadable folder ends the loop instead of throwing, so the
    // result is then an empty or shorter set.
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        if (it->is_regular_file())
            files.insert(fs::relative(it->path(), root).string());
    return files;
}

// Shared setup for the browser tests. Each showing of the menu consumes one queued script, and the
// overwrite question is recorded and answered with mConfirm, so no window has to wait for a user.
class BrowserTest : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        ::setenv("VELMORA_PROGRAMDATA_DIR", (mDir / "data").c_str(), 1);
        // The singleton is rebuilt with mRes as a path before the default folders are asked for,
        // since the factory folder is expected below it.
        Velmora::Resources::DestroyInstance();
        Velmora::Resources::GetInstance()->AddNewResourcesPath(mRes);
        mFactory = BrowsableVelocityEditor::DefaultFactoryFolder();
        mUser = BrowsableVelocityEditor::DefaultUserFolder();
        fs::create_directories(mFactory);
        fs::create_directories(mUser);
        // Gives the parameters a diagonal curve to start from; the save test relies on a fresh
        // browser holding just (0, 0) and (1, 1).
        Tolvane1Test::SeedDiagonal(mParams);
    }
    // The environment variable belongs to the whole process, so it is removed here to keep it from
    // reaching later tests.
    void TearDown() override
    {
        ::unsetenv("VELMORA_PROGRAMDATA_DIR");
        WidgetFixture::TearDown();
    }

    // Builds the browser through the component registry and wires an editor and a list button into
    // it by hand. Returns null when the registry gives no browser, which is why callers assert on
    // the result. The default of 8 pairs also sets the largest curve that the bad-file test can
    // exceed.
    std::unique_ptr<BrowsableVelocityEditor> MakeBrowser(int pairs = 8)
    {
        GuiTest::XmlFragment fragment(
            "<browsablevelocityeditor title='VC' browser-text-color='FFFFFFFF' browser-hover-color='FF3060A0'/>");
        auto component = DirovirarizOV::ComponentRegistry::Instance().Create("browsablevelocityeditor",
                                                                             fragment.Root(), "VC", mContext);
        std::unique_ptr<BrowsableVelocityEditor> browser(dynamic_cast<BrowsableVelocityEditor*>(component.get()));
        if (browser == nullptr)
            return nullptr;
        // Given up only after the cast succeeded: until then component still owns the object and
        // frees it on the early return.
        component.release();
        browser->setSize(300, 200);
        auto editor = Tolvane1Test::MakeVelocityEditor(mContext, "VC Editor", "", pairs, 300, 160);
        GuiTest::XmlFragment buttonXml("<button title='VC List Button'/>");
        auto button = DirovirarizOV::ComponentRegistry::Instance().Create("button", buttonXml.Root(), "VC List Button",
                                                                          mContext);
        button->setBounds(0, 170, 100, 26);
        for (SmartComponent* child : {static_cast<SmartComponent*>(editor.release()), button.release()})
        {
            // Each child is registered both as a JUCE child and as a smart child, and both before
            // UpdateAfterChildrenLoading; the first test then expects the browser to know its
            // editor and button.
            browser->addAndMakeVisible(child);
            browser->AddSmartChild(child);
        }
        browser->UpdateAfterChildrenLoading();
        browser->SetMenuRunner([this](VelocityCurvePopupMenu& menu, const juce::PopupMenu::Options&) {
            ++mShows;
            // Without a script the menu counts as closed with no choice, which is id 0.
            if (mScript.empty())
                return 0;
            // Copied out and erased before it runs, so that a menu shown again during the same
            // click gets the next script.
            Script next = mScript.front();
            mScript.erase(mScript.begin());
            return next(menu);
        });
        browser->SetConfirmRunner([this](const std::string&, const std::string& question) {
            mQuestions.push_back(question);
            return mConfirm;
        });
        return browser;
    }
    void Curve(const std::string& folder, const std::string& name, const VCF::CurvePoints& points)
    {
        // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs
        // on.
        ASSERT_TRUE(VCF::Write((fs::path(folder) / name).string(), points));
    }
    void Text(const std::string& folder, const std::string& name, const std::string& text)
    {
        std::ofstream(fs::path(folder) / name, std::ios::binary) << text;
    }
    void Open(BrowsableVelocityEditor& browser)
    {
        browser.onSmartComponentClicked(browser.GetListButton(), WidgetTest::MouseAt(*browser.GetListButton(), 5, 5));
    }
    // Picks the entry of that name (a press in the delete zone when asked).
    static Script Pick(const std::string& name, bool pressDelete = false, bool userOnly = false)
    {
        // Captures by value, because the script runs long after the arguments of Pick are gone.
        return [name, pressDelete, userOnly](VelocityCurvePopupMenu& menu) {
            for (int id = 1; id <= menu.GetItemCount(); ++id)
                if (VelocityCurvePopupItem* item = menu.GetItem(id);
                    item != nullptr && item->GetName() == name && (item->IsUser() || !userOnly))
                {
                    // In an entry 300 pixels wide this is x = 285 for the delete zone and x = 150
                    // for a plain choice.
                    const float x = (pressDelete ? 0.95f : 0.5f) * static_cast<float>(item->getWidth());
                    // The press must reach the entry before the id is returned, since the id alone
                    // does not say whether a delete was meant.
                    item->mouseDown(WidgetTest::MouseAt(*item, x, 10));
                    return id;
                }
            return 0;
        };
    }
    static std::vector<std::string> Names(const VelocityCurvePopupMenu& menu)
    {
        std::vector<std::string> names;
        for (int id = 1; id <= menu.GetItemCount(); ++id)
            names.push_back(menu.GetItem(id)->GetName() + (menu.GetItem(id)->IsCurrent() ? " *" : ""));
        return names;
    }
    std::vector<std::pair<std::string, bool>> Listed(const BrowsableVelocityEditor& browser)
    {
        // Joins two parallel lists, names and user flags, by index.
        std::vector<std::pair<std::string, bool>> listed;
        for (std::size_t i = 0; i < browser.GetCurveNames().size(); ++i)
            listed.emplace_back(browser.GetCurveNames()[i], browser.GetUserFlags()[i]);
        return listed;
    }

    std::string mFactory;
    std::string mUser;
    // Scripts for the coming menus, first one first.
    std::vector<Script> mScript;
    // Counts each showing, including those without a script.
    int mShows = 0;
    std::vector<std::string> mQuestions;
    // The answer to the overwrite question; false declines.
    bool mConfirm = false;
};

TEST_F(BrowserTest, UserCurvesLiveInTheDataFolderAndFactoryCurvesInTheResources)
{
    EXPECT_EQ(mFactory, mRes + "vel_profiles/Factory");
    // rfind with position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(mUser.rfind(mDir / "data", 0), 0u) << mUser;
    EXPECT_EQ(mUser.find(mRes), std::string::npos) << "never inside the bundle";
    auto browser = MakeBrowser();
    ASSERT_NE(browser, nullptr);
    ASSERT_NE(browser->GetCurveEditor(), nullptr);
    ASSERT_NE(browser->GetListButton(), nullptr);
    EXPECT_EQ(browser->GetUserFolder(), mUser);
}

TEST_F(BrowserTest, ListsFactoryThenUserCurvesWithTheExactExtension)
{
    const VCF::CurvePoints line = {{0.0f, 0.0f}, {1.0f, 1.0f}};
    Curve(mFactory, "Soft.vel", line);
    Curve(mFactory, "Hard.vel", line);
    // This entry and the next three must stay out of the list: an extension in other case, a
    // longer extension, another file type, and a folder with a matching name.
    Curve(mFactory, "Loud.VEL", line);
    Curve(mFactory, "Old.vel.bak", line);
    Text(mFactory, "Notes.txt", "x");
    fs::create_directories(fs::path(mFactory) / "Folder.vel");
    Curve(mUser, "Mine.vel", line);
    auto browser = MakeBrowser();
    ASSERT_NE(browser, nullptr);
    const auto listed = Listed(*browser);
    ASSERT_EQ(listed.size(), 3u);
    // The two factory entries are compared without order, because directory iteration guarantees
    // none; only the order of the groups is fixed.
    const std::vector<std::pair<std::string, bool>> factory(listed.begin(), listed.begin() + 2);
    EXPECT_THAT(factory, UnorderedElementsAre(std::make_pair(std::string("Soft"), false),
                                              std::make_pair(std::string("Hard"), false)));
    EXPECT_EQ(listed[2], std::make_pair(std::string("Mine"), true)) << "factory entries come first";

    // Without a factory folder the user curves are still listed.
    fs::remove_all(mFactory);
    browser->RefreshCurveList();
    EXPECT_EQ(Listed(*browser), (std::vector<std::pair<std::string, bool>>{{"Mine", true}}));
}

TEST_F(BrowserTest, ChoosingAnEntryLoadsItInOneGestureAndMarksItCurrent)
{
    Curve(mFactory, "Soft.vel", {{0.0f, 0.0f}, {0.25f, 0.5f}, {1.0f, 1.0f}});
    // Same stem as the curve but unreadable as one, so a lookup that ignores the extension would
    // show up.
    Text(mFactory, "Soft.txt", "not a curve at all");
    Curve(mUser, "Mine.vel", {{0.0f, 0.2f}, {1.0f, 0.6f}});
    auto browser = MakeBrowser();
    ASSERT_NE(browser, nullptr);
    DeprecatedVelocityCurveEditor& editor = *browser->GetCurveEditor();
    // Drops edits recorded so far, so that the counts below cover just the load.
    mParams.edits.clear();
    mScript = {Pick("Soft")};
    Open(*browser);
    ASSERT_EQ(editor.GetPointCount(), 3);
    EXPECT_NEAR(editor.GetCurvePoints()[1].first, 0.25f, 0.01f) << "Soft.vel, never Soft.txt";
    EXPECT_EQ(browser->GetCurrentCurveName(), "Soft");
    EXPECT_TRUE(Tolvane1Test::WritesInsideGestures(mParams.edits));
    // One gesture for the point count and one for each x and y of 8 pairs, 1 + 16 = 17, although
    // the curve has only three points.
    EXPECT_EQ(Tolvane1Test::Count(mParams.edits, "begin"), 17);
    // After 128 note values and the point count at 128, the pairs start at 129, so 131 is the x of
    // the second point.
    EXPECT_NEAR(mParams.values[131], 0.25f, 0.01f) << "the engine plays what the editor shows";

    std::vector<std::string> shown;
    mScript = {[&](VelocityCurvePopupMenu& menu) {
        shown = Names(menu);
        // The two curves take ids 1 and 2, and the save entry follows.
        EXPECT_EQ(menu.GetSaveAsId(), 3);
        return 0;
    }};
    Open(*browser);
    EXPECT_THAT(shown, UnorderedElementsAre("Soft *", "Mine"));

    // Dragging keeps the mark, a click that adds a point takes it away.
    DeprecatedBasicCurveEditor::DeprecatedBasicPoint& last = *editor.GetCurvePoint(2);
    // Moves the last point down by 25 pixels, which changes the curve but not its number of
    // points.
    last.mouseDown(WidgetTest::MouseFrom(last, {5, 5}, {5, 5}));
    last.mouseDrag(WidgetTest::MouseFrom(last, {5, 5}, {5, 30}));
    last.mouseUp(WidgetTest::MouseFrom(last, {5, 5}, {5, 30}));
    mScript = {[&](VelocityCurvePopupMenu& menu) {
        shown = Names(menu);
        return 0;
    }};
    Open(*browser);
    EXPECT_THAT(shown, UnorderedElementsAre("Soft *", "Mine"));
    editor.mouseDown(WidgetTest::MouseAt(editor, 150, 80));
    editor.mouseUp(WidgetTest::MouseAt(editor, 150, 80));
    mScript = {[&](VelocityCurvePopupMenu& menu) {
        shown = Names(menu);
        return 0;
    }};
    Open(*browser);
    EXPECT_THAT(shown, UnorderedElementsAre("Soft", "Mine"));

    // A name with only a non-curve file loads nothing and says nothing.
    fs::remove(fs::path(mFactory) / "Soft.vel");
    const auto before = editor.GetCurvePoints();
    // Soft.txt is still there, so the name exists but no curve file belongs to it.
    browser->LoadProfile("Soft", false, 0);
    EXPECT_EQ(editor.GetCurvePoints(), before);
    EXPECT_EQ(CountMessages("LoadProfile"), 0);
}

TEST_F(BrowserTest, BadFilesAreRefusedWithTheirLogLineAndChangeNothing)
{
    std::string many = "<rootnode>";
    // Nine points, one more than the editor's 8 pairs can hold.
    for (int i = 0; i < 9; ++i)
        many += "<velocity-curve-point x='0.1' y='0.1'/>";
    many += "</rootnode>";
    struct Case
    {
        const char* name;
        std::string text;
        // Selects the expected log text: "midi" for files that do not open as a curve document,
        // "description" for a readable document with bad points, and empty for no line.
        const char* category;
        std::string message; // empty: no line at all
        // True where the refused load also clears the current name and sets the index to -1;
        // otherwise the previous curve stays current.
        bool forgetsCurrent;
    };
    const std::vector<Case> cases = {
        {"One", "<rootnode><velocity-curve-point x='0' y='0'/></rootnode>", "description",
         " : Velocity curve editor - A curve needs at least two points", true},
        {"Empty", "<rootnode/>", "description", " : Velocity curve editor - A curve needs at least two points", true},
        {"Many", many, "description", " : Velocity curve editor - Trying to load too many points", true},
        {"Words", "<rootnode><velocity-curve-point x='soft' y='0'/><velocity-curve-point x='1' y='1'/></rootnode>",
         "description", " : invalid stof argument", true},
        {"NoY", "<rootnode><velocity-curve-point x='0'/><velocity-curve-point x='1' y='1'/></rootnode>", "", "", false},
        {"Broken", "<rootnode><velocity-curve-point", "midi", "", false},
        {"Other", "<root/>", "midi", "", false},
    };
    for (const Case& c : cases)
        Text(mUser, std::string(c.name) + ".vel", c.text);
    Curve(mUser, "Good.vel", {{0.0f, 0.1f}, {1.0f, 0.9f}});
    auto browser = MakeBrowser();
    ASSERT_NE(browser, nullptr);
    DeprecatedVelocityCurveEditor& editor = *browser->GetCurveEditor();
    for (const Case& c : cases)
    {
        // Loads a good curve again before each case, because some cases clear the current entry
        // and the next comparison needs a known start.
        browser->LoadProfile("Good", true, 0);
        ASSERT_EQ(browser->GetCurrentCurveName(), "Good");
        const auto curve = editor.GetCurvePoints();
        const auto values = mParams.values;
        // Emptied after the good load, so that an edit found later can only come from the refused
        // file.
        mParams.edits.clear();
        const std::string path = (fs::path(mUser) / (std::string(c.name) + ".vel")).string();
        // The path contains the case's name, so log lines of the other cases do not count.
        const int before = CountMessages(path);
        browser->LoadProfile(c.name, true, 1);
        EXPECT_EQ(editor.GetCurvePoints(), curve) << c.name;
        EXPECT_EQ(mParams.values, values) << c.name;
        EXPECT_TRUE(mParams.edits.empty()) << c.name;
        EXPECT_EQ(browser->GetCurrentCurveName(), c.forgetsCurrent ? "" : "Good") << c.name;
        EXPECT_EQ(browser->GetCurrentIndex(), c.forgetsCurrent ? -1 : 0) << c.name;
        // For the case "One" this gives the parse error text, the path and then the message about
        // two points; for "Broken" only the opening error with the path.
        const std::string expected =
            std::string(c.category) == "midi"
                ? " Error on opening XML file : filename_plug_prefmidi = " + path
                : (c.message.empty() ? std::string() : "[XML] Error on parse midi config file " + path + c.message);
        if (expected.empty())
            EXPECT_EQ(CountMessages(path), before) << c.name;
        else
        {
            const auto lines = MessagesWith(expected);
            ASSERT_EQ(lines.size(), 1u) << c.name;
            EXPECT_THAT(lines[0], HasSubstr("[ Velmora::JuceVelmoraLib::BrowsableVelocityEditor::LoadProfile ] "))
                << c.name;
        }
    }
}

TEST_F(BrowserTest, TheDeleteIconRemovesExactlyTheListedUserFile)
{
    const VCF::CurvePoints line = {{0.0f, 0.0f}, {1.0f, 1.0f}};
    Curve(mFactory, "Soft.vel", line);
    Curve(mUser, "Mine.vel", line);
    Curve(mUser, "Gone.vel", line);
    Curve(mUser, "Keep.vel", line);
    // A same-named file where a resources lookup would find it first.
    fs::create_directories(mRes + "resources/vel_profiles/User");
    // These decoys share the name Mine.vel and must both survive when the user's file is deleted.
    Curve(mRes + "resources/vel_profiles/User", "Mine.vel", line);
    Curve(mRes + "vel_profiles/Factory", "Mine.vel", line);
    auto browser = MakeBrowser();
    ASSERT_NE(browser, nullptr);
    std::vector<int> saveAsIds;
    std::vector<std::vector<std::string>> menus;
    auto record = [&](VelocityCurvePopupMenu& menu) {
        saveAsIds.push_back(menu.GetSaveAsId());
        menus.push_back(Names(menu));
    };
    // Three scripts for one click: the menu is shown again after each delete request, and the
    // plain choice ends it.
    mScript = {
        [&](VelocityCurvePopupMenu& menu) {
            record(menu);
            // Restricted to user entries, because the factory list holds a Mine as well and comes
            // first.
            return Pick("Mine", true, true)(menu);
        },
        [&](VelocityCurvePopupMenu& menu) {
            record(menu);
            fs::remove(fs::path(mUser) / "Gone.vel"); // deleted behind the menu's back
            return Pick("Gone", true, true)(menu);
        },
        [&](VelocityCurvePopupMenu& menu) {
            record(menu);
            const int id = Pick("Soft", true)(menu); // no icon on factory entries: a plain choice
            EXPECT_FALSE(menu.IsDeleteRequested());
            return id;
        },
    };
    Open(*browser);
    EXPECT_EQ(mShows, 3);
    // Two factory and three user curves put the save entry at id 6. Deleting Mine leaves four
    // entries and id 5. Gone was already missing from disk, so its delete removes nothing and the
    // id stays 5.
    EXPECT_EQ(saveAsIds, (std::vector<int>{6, 5, 5})) << "a delete that removed nothing keeps the Save As id";
    EXPECT_EQ(std::count(menus[1].begin(), menus[1].end(), "Mine"), 1) << "the factory Mine stays";
    // The entry is still listed although its file is gone, which shows that the list was not read
    // again.
    EXPECT_EQ(std::count(menus[2].begin(), menus[2].end(), "Gone"), 1);
    EXPECT_FALSE(fs::exists(fs::path(mUser) / "Mine.vel"));
    EXPECT_TRUE(fs::exists(mRes + "resources/vel_profiles/User/Mine.vel"));
    EXPECT_TRUE(fs::exists(mRes + "vel_profiles/Factory/Mine.vel"));
    EXPECT_TRUE(fs::exists(fs::path(mUser) / "Keep.vel"));
    EXPECT_EQ(browser->GetCurrentCurveName(), "Soft") << "the last choice loads";
}

TEST_F(BrowserTest, SaveAsChecksTheNameAndNeverOverwritesWithoutAsking)
{
    auto browser = MakeBrowser();
    ASSERT_NE(browser, nullptr);
    struct Attempt
    {
        std::string name;
        bool written;
        std::string message;
    };
    std::vector<Attempt> attempts;
    std::vector<std::string> prefilled;
    std::vector<bool> results;
    // Runs all attempts in one dialog, pressing OK after each, so it also shows that the dialog
    // stays usable after a refusal.
    browser->SetDialogRunner([&](OkCancelDialog& dialog) {
        prefilled.push_back(dialog.GetTextEditor(0)->getText().toStdString());
        EXPECT_EQ(dialog.getWidth(), 300);
        EXPECT_EQ(dialog.getHeight(), 130);
        EXPECT_EQ(dialog.GetTitle(), "Save current velocity curve");
        for (const Attempt& attempt : attempts)
        {
            // The false keeps the text change from notifying listeners; only the OK press is being
            // tested.
            dialog.GetTextEditor(0)->setText(juce::String::fromUTF8(attempt.name.c_str()), false);
            dialog.buttonClicked(dialog.GetOkButton());
            const std::string shown = dialog.GetDescriptionLabel().getText().toStdString();
            results.push_back(shown.find(attempt.message) != std::string::npos);
            EXPECT_THAT(shown, HasSubstr(attempt.message)) << attempt.name;
        }
    });
    const auto saveAs = [](VelocityCurvePopupMenu& menu) { return menu.GetSaveAsId(); };
    const std::set<std::string> before = Tree(fs::path(mDir / ""));
    // The control character is joined from two strings because "\x01b" would be read as one
    // hexadecimal escape that swallows the b.
    attempts = {{"", false, "Please enter a name"},  {"../x", false, "Please use"},
                {"a/b", false, "Please use"},       {"..", false, "cannot be . or hold .."},
                {"x..y", false, "cannot be . or hold .."}, {std::string("a\x01") + "b", false, "Please use"}};
    mScript = {saveAs};
    Open(*browser);
    EXPECT_EQ(prefilled, std::vector<std::string>{""}) << "nothing loaded yet: an empty name";
    EXPECT_EQ(Tree(fs::path(mDir / "")), before) << "nothing written anywhere";

    // Control characters and separators are refused by the save itself too.
    for (const std::string& name : {std::string("a\tb"), std::string("a\\b"), std::string(".")})
        EXPECT_FALSE(BrowsableVelocityEditor::CheckCurveName(name).empty()) << name;

    // A fresh curve saves (0, 0) and (1, 1).
    attempts = {{"Mine", true, "Please choose a new name"}};
    mScript = {saveAs};
    Open(*browser);
    const fs::path mine = fs::path(mUser) / "Mine.vel";
    // The label shows the same request after a save as after a declined overwrite, so the file's
    // bytes and the list of questions are what tell the two apart.
    EXPECT_EQ(Bytes(mine), VCF::Format({{0.0f, 0.0f}, {1.0f, 1.0f}}));
    EXPECT_TRUE(mQuestions.empty());

    // The same name again: asked; "no" keeps the file and the dialog.
    browser->GetCurveEditor()->LoadCurvePoints({{0.0f, 0.0f}, {0.5f, 0.25f}, {1.0f, 1.0f}});
    // The curve now has three points, so a file overwritten in spite of the "no" would differ from
    // the two-point text expected below.
    mConfirm = false;
    attempts = {{"Mine", false, "Please choose a new name"}};
    mScript = {saveAs};
    Open(*browser);
    ASSERT_EQ(mQuestions.size(), 1u);
    EXPECT_THAT(mQuestions[0], HasSubstr("\"Mine\" exists"));
    EXPECT_EQ(Bytes(mine), VCF::Format({{0.0f, 0.0f}, {1.0f, 1.0f}}));
    mConfirm = true;
    // The attempts of the previous step are still set, so the same name is entered again, this
    // time with consent.
    mScript = {saveAs};
    Open(*browser);
    EXPECT_EQ(Bytes(mine), VCF::Format(browser->GetCurveEditor()->GetCurvePoints()));
    EXPECT_EQ(mQuestions.size(), 2u);
}

TEST_F(BrowserTest, MenuEntriesArePaintedWithTheirDeleteIcon)
{
    Curve(mFactory, "Soft.vel", {{0.0f, 0.0f}, {1.0f, 1.0f}});
    Curve(mUser, "Mine.vel", {{0.0f, 0.0f}, {1.0f, 1.0f}});
    fs::create_directories(mRes + "fonts");
    // Put in place before the browser and the menu exist, for the delete icon that is counted in
    // the last check.
    fs::copy_file(HALX_ICON_FONT, mRes + "fonts/Velmora.ttf");
    auto browser = MakeBrowser();
    ASSERT_NE(browser, nullptr);
    // The entry height follows the browser's height: 52 at 200 and 104 at 400, a ratio of 0.26.
    EXPECT_EQ(browser->GetItemHeight(), 52);
    browser->setSize(300, 400);
    EXPECT_EQ(browser->GetItemHeight(), 104);
    browser->setSize(300, 200);
    VelocityCurvePopupMenu::Style style;
    style.itemTextColour = juce::Colours::white;
    style.highlightTextColour = juce::Colours::yellow;
    // Source of the pixel value checked below: red is 0x30 = 48, a sixth of the remaining 207 is
    // 34, and 48 + 34 = 82 = 0x52.
    style.hoverColour = juce::Colour(0xFF3060A0);
    VelocityCurvePopupMenu menu(style, mUser);
    menu.AddCurveItem(1, "Soft", false, false);
    menu.AddCurveItem(2, "Mine", true, false);
    menu.AddCurveItem(3, "Now", false, true);
    // Three entries of 52 pixels each, 156 in all.
    juce::Image strip(juce::Image::ARGB, 300, 156, true);
    {
        juce::Graphics g(strip);
        g.fillAll(juce::Colour(0xFF202020));
        for (int id = 1; id <= 3; ++id)
        {
            // Restores the origin after each entry; otherwise the offsets would add up and the
            // third entry would land at 156 instead of 104.
            juce::Graphics::ScopedSaveState state(g);
            g.setOrigin(0, 52 * (id - 1));
            menu.GetItem(id)->paintEntireComponent(g, true);
        }
    }
    WidgetTest::SaveReference(strip, "legacy_velocity_menu_items.png");
    // The current entry's background is its hover colour one sixth of the way to white.
    EXPECT_EQ(GuiTest::Pixel(strip, 2, 106), juce::Colour(0x52, 0x7A, 0xAF).getARGB());
    // Icon column of the user entry holds drawn pixels, the factory entry's does not.
    auto inked = [&](int top) {
        // Counts pixels in columns 272 to 297 that differ from the grey the strip was filled with,
        // so zero means the entry left that area untouched.
        int n = 0;
        for (int y = top; y < top + 52; ++y)
            for (int x = 272; x < 298; ++x)
                n += GuiTest::Pixel(strip, x, y) != 0xFF202020u ? 1 : 0;
        return n;
    };
    EXPECT_EQ(inked(0), 0) << "no icon on a factory entry";
    EXPECT_GT(inked(52), 0);
}

} // namespace
