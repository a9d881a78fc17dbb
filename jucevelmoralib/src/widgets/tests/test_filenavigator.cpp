// The file navigator: stepping through a folder with its wildcard, folders mode, the chooser
// and the path block of its data parameter.

#include "paneltestsupport.h"

#include "jucevelmoralib/src/widgets/containers/atoplevelcomponent.h"
#include "jucevelmoralib/src/widgets/browsers/filenavigator.h"
#include "jucevelmoralib/src/widgets/labels/messagemanager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace PanelTest;
using Velmora::JuceVelmoraLib::FileNavigator;
using Velmora::JuceVelmoraLib::MessageManager;
using Velmora::JuceVelmoraLib::DirovirarizOV::SignalSlotEntry;
using Velmora::JuceVelmoraLib::DirovirarizOV::SignalString;
using Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilderContext;
namespace fs = std::filesystem;

// Records the data blocks written to a parameter.
class DataController : public Controller
{
public:
    using Controller::Controller;
    bool IsDataParam() const override { return true; }
    // Copies all size bytes, zeros included, so a test can check the full block length with size()
    // and read the path up to its terminator with c_str().
    void SetData(const void* bytes, std::uint32_t size, bool) override
    {
        blocks.emplace_back(static_cast<const char*>(bytes), size);
    }
    std::string GetDataAsString() override { return text; }
    // Static because the controllers are created through the generator and the tests hold no
    // pointer to them. Every instance shares these two, so SetUp must clear them or one test would
    // see another's blocks.
    static inline std::vector<std::string> blocks;
    static inline std::string text;
};

class DataGenerator : public Generator
{
public:
    using Generator::Generator;
    Velmora::JuceVelmoraLib::IParameterController* CreateParameterController(std::uint32_t id, SmartComponent*,
                                                                             IViewControlled* view) override
    {
        return new DataController(id, view, mStore);
    }
    Parameters mStore;
};

class FileNavigatorTest : public GuiTest::LoggedTest
{
protected:
    void SetUp() override
    {
        LoggedTest::SetUp();
        DataController::blocks.clear();
        DataController::text.clear();
        mFolder = mDir.Path() + "/sounds";
        fs::create_directories(mFolder);
        // Each name has a part in the wildcard test: b.txt matches neither pattern, and e.WAV
        // differs from *.wav only in case, so skipping it shows that matching is case-sensitive.
        for (const char* name : {"a.wav", "b.txt", "c.aif", "d.wav", "e.WAV"})
            std::ofstream(mFolder + "/" + name) << "x";
        for (const char* name : {"k1", "k2", "k3"})
            fs::create_directories(mDir.Path() + "/kits/" + name);
        mContext.mParamControllerGenerator = &mGenerator;
    }
    // The attributes are pasted into the XML as they are, so values must already be quoted and
    // must not contain characters that XML reserves. The child titles are the names that Click
    // looks up.
    std::unique_ptr<FileNavigator> Make(const std::string& attributes)
    {
        GuiTest::XmlFragment fragment("<file_navigator " + attributes + ">"
                                      "<component title=\"file_selector\" x=\"0\" y=\"0\" w=\"50\" h=\"10\"/>"
                                      "<component title=\"next_file\" x=\"50\" y=\"0\" w=\"10\" h=\"10\"/>"
                                      "<component title=\"previous_file\" x=\"60\" y=\"0\" w=\"10\" h=\"10\"/>"
                                      "</file_navigator>");
        auto created = FileNavigator::Create(fragment.Root(), "nav", mContext);
        // Ownership moves from the base pointer to a typed one. The cast is unchecked and relies
        // on Create returning a FileNavigator.
        std::unique_ptr<FileNavigator> navigator(static_cast<FileNavigator*>(created.release()));
        navigator->setBounds(0, 0, 100, 10);
        GuiTest::BuildChildren(*navigator, fragment.Root(), mContext);
        navigator->UpdateAfterChildrenLoading();
        SignalSlotEntry entry;
        EXPECT_TRUE(navigator->GetSignal("FileChanged", entry));
        // The entry holds a pointer to the signal, and any_cast throws unless the type matches
        // exactly. Connecting comes last, so mChanged does not record anything emitted while the
        // navigator was loading. The lambda captures the fixture, which outlives a navigator held
        // in a test body.
        boost::any_cast<SignalString*>(entry.mValue)->connect([this](const std::string& path) { mChanged.push_back(path); });
        return navigator;
    }
    // Sends press and release straight to the child, at a point inside even the 10 by 10 buttons.
    // A missing child fails the test, but the ASSERT returns from this helper only and the test
    // body runs on.
    void Click(FileNavigator& navigator, const std::string& child)
    {
        SmartComponent* component = navigator.FindSmartChild(child, false);
        ASSERT_NE(component, nullptr);
        const juce::Time now = juce::Time::getCurrentTime();
        const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), {1.0f, 1.0f}, {}, 0.0f, 0.0f,
                                     0.0f, 0.0f, 0.0f, component, component, now, {1.0f, 1.0f}, now, 1, false);
        component->mouseDown(event);
        component->mouseUp(event);
    }
    std::string Name(const FileNavigator& navigator) { return fs::path(navigator.GetCurrentPath()).filename().string(); }

    std::string mFolder;
    DataGenerator mGenerator{mGenerator.mStore};
    UIBuilderContext mContext;
    std::vector<std::string> mChanged;
};

TEST_F(FileNavigatorTest, StepsThroughFilesThatMatchTheWildcard)
{
    auto navigator = Make(R"(wildcard="*.wav;*.aif")");
    ASSERT_TRUE(navigator->SelectFile(mFolder + "/a.wav"));
    EXPECT_EQ(navigator->FindSmartChild("file_selector", false)->GetText(), "a.wav");
    std::vector<std::string> names;
    // Starting from a.wav, the third step passes the end of the list and comes back to a.wav; the
    // fourth shows that stepping goes on normally after the wrap.
    for (int i = 0; i < 4; ++i)
    {
        Click(*navigator, "next_file");
        names.push_back(Name(*navigator));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"c.aif", "d.wav", "a.wav", "c.aif"})) << "skips .txt and .WAV, wraps";
    // From c.aif the first step back gives a.wav, the second wraps to d.wav.
    Click(*navigator, "previous_file");
    Click(*navigator, "previous_file");
    EXPECT_EQ(Name(*navigator), "d.wav") << "wraps backward";
    EXPECT_EQ(mChanged.back(), mFolder + "/d.wav");

    // A refused selection returns false and must leave the current file as it was, which the name
    // check below confirms.
    EXPECT_FALSE(navigator->SelectFile(mFolder + "/missing.wav"));
    EXPECT_FALSE(navigator->SelectFile(mFolder)) << "a folder in files mode";
    EXPECT_EQ(Name(*navigator), "d.wav");
    EXPECT_TRUE(DataController::blocks.empty()) << "no parameter without param";
}

TEST_F(FileNavigatorTest, FoldersModeWalksSortedSiblings)
{
    auto navigator = Make(R"(mode="1")");
    EXPECT_FALSE(navigator->SelectFile(mFolder + "/a.wav"));
    ASSERT_TRUE(navigator->SelectFile(mDir.Path() + "/kits/k2"));
    // From k2 the steps give k3, then k1 by wrapping forward, then k3 again by wrapping backward.
    navigator->SelectNextFile(1);
    EXPECT_EQ(Name(*navigator), "k3");
    navigator->SelectNextFile(1);
    EXPECT_EQ(Name(*navigator), "k1");
    navigator->SelectNextFile(-1);
    EXPECT_EQ(Name(*navigator), "k3");
}

TEST_F(FileNavigatorTest, ChooserOpensAtTheFirstExistingDefaultAndStoresThePath)
{
    // default-path is given twice. The first folder does not exist, so the start location has to
    // come from the second.
    auto navigator = Make("param=\"12\" wildcard=\"*.wav\" default-path=\"" + mDir.Path() +
                          "/nowhere\" default-path=\"" + mFolder + "\"");
    EXPECT_EQ(navigator->GetStartLocation(), mFolder);
    std::string openedAt, patterns;
    std::string answer;
    // Stands in for the file dialog: returning false means that the user cancelled, true that
    // chosen holds the path. The variable answer is captured by reference, so filling it later
    // turns the same chooser from cancelling to choosing.
    navigator->SetChooser([&](const std::string&, const std::string& start, const std::string& p, bool folders,
                              std::string& chosen) {
        openedAt = start;
        patterns = p;
        EXPECT_FALSE(folders);
        if (answer.empty())
            return false;
        chosen = answer;
        return true;
    });
    Click(*navigator, "file_selector");
    EXPECT_EQ(openedAt, mFolder);
    EXPECT_EQ(patterns, "*.wav");
    EXPECT_TRUE(navigator->GetCurrentPath().empty()) << "choosing nothing changes nothing";
    EXPECT_TRUE(DataController::blocks.empty());

    answer = mFolder + "/d.wav";
    EXPECT_TRUE(navigator->OpenFileBrowser());
    ASSERT_EQ(DataController::blocks.size(), 1u);
    const std::string& block = DataController::blocks[0];
    EXPECT_EQ(block.size(), FileNavigator::kPathBlockSize);
    EXPECT_EQ(std::string(block.c_str()), answer);
    EXPECT_EQ(Name(*navigator), "d.wav");

    // The parameter's text moves the chooser's start.
    DataController::text = mDir.Path() + "/kits";
    // The current file is still d.wav in the sounds folder, so the new start location can only
    // come from the parameter's text.
    navigator->UpdateViewFromModel(12);
    EXPECT_EQ(navigator->GetStartLocation(), mDir.Path() + "/kits");
}

TEST_F(FileNavigatorTest, PathTooLongForTheBlockIsRefusedWhole)
{
    // A folder deep enough that the file's path needs 256 bytes or more.
    std::string deep = mDir.Path();
    // Each round adds 41 bytes. Splitting the length over 40-character folder names keeps every
    // name within usual file system limits, so the file can really be created and its length is
    // the only reason for refusal.
    while (deep.size() < 300)
        deep += "/" + std::string(40, 'x');
    fs::create_directories(deep);
    const std::string longPath = deep + "/long.wav";
    std::ofstream(longPath) << "x";
    auto navigator = Make(R"(param="12" wildcard="*.wav")");
    ASSERT_TRUE(navigator->SelectFile(mFolder + "/a.wav"));
    navigator->SetChooser([&](const std::string&, const std::string&, const std::string&, bool, std::string& chosen) {
        chosen = longPath;
        return true;
    });
    EXPECT_FALSE(navigator->OpenFileBrowser());
    // Also shows that the SelectFile call above wrote no block: selecting from code does not store
    // the path, choosing in the browser does.
    EXPECT_TRUE(DataController::blocks.empty()) << "nothing cut into the parameter";
    EXPECT_EQ(Name(*navigator), "a.wav");
    // The expected text is built from the real length because the temporary folder's path differs
    // between runs.
    EXPECT_EQ(CountMessages("The chosen path is too long to be stored (" + std::to_string(longPath.size()) +
                            " bytes, at most 255)"),
              1);
}

TEST_F(FileNavigatorTest, APathTooLongForTheBlockIsToldToTheUser)
{
    SmartComponent editor("Editor");
    editor.setSize(400, 300);
    MessageManager manager("Message Manager");
    manager.setBounds(10, 250, 200, 20);
    editor.addAndMakeVisible(manager);
    manager.UpdateAfterChildrenLoading();
    // Must be set before Make, which hands the context to Create. The pointer refers to a local of
    // this test, so the context must not be used with it afterwards.
    mContext.mMessageManager = &manager;
    // No such file is created. The refusal must therefore come from the length alone and not
    // depend on the file being there.
    const std::string longPath = mDir.Path() + "/" + std::string(300, 'z') + ".wav";
    auto navigator = Make(R"(param="12" wildcard="*.wav")");
    navigator->SetChooser([&](const std::string&, const std::string&, const std::string&, bool, std::string& chosen) {
        chosen = longPath;
        return true;
    });
    // Checked first, so that the visible panel below is known to be an effect of the refusal.
    ASSERT_FALSE(manager.GetWindow()->GetTransparentPanel()->isVisible());
    EXPECT_FALSE(navigator->OpenFileBrowser());
    EXPECT_TRUE(manager.GetWindow()->isVisible());
    EXPECT_TRUE(manager.GetWindow()->GetTransparentPanel()->isVisible()) << "the message window is open";
    EXPECT_EQ(manager.GetWindow()->GetText(), "The chosen path is too long (at most 255 bytes).");
    EXPECT_TRUE(DataController::blocks.empty());
}

TEST_F(FileNavigatorTest, TheLongestPathThatFitsIsStoredWithItsTerminator)
{
    auto navigator = Make(R"(param="12" wildcard="*.wav")");
    // The two sides of the limit: 255 bytes plus the terminator fill the 256-byte block exactly,
    // and one more byte does not fit.
    for (const std::size_t length : {std::size_t{255}, std::size_t{256}})
    {
        // Without this the second round would still see the block stored by the first.
        DataController::blocks.clear();
        std::string path = mDir.Path() + "/";
        // Pads the name to the exact length. With a 31-byte prefix, slash included, 255 - 31 - 4
        // gives 220 letters, and ".wav" completes the 255. The prefix must stay at 251 bytes or
        // less, or the unsigned subtraction wraps around.
        path += std::string(length - path.size() - 4, 'y') + ".wav";
        ASSERT_EQ(path.size(), length);
        navigator->SetChooser([&](const std::string&, const std::string&, const std::string&, bool, std::string& chosen) {
            chosen = path;
            return true;
        });
        navigator->OpenFileBrowser();
        if (length == 255)
        {
            ASSERT_EQ(DataController::blocks.size(), 1u);
            EXPECT_EQ(DataController::blocks[0].size(), 256u);
            EXPECT_EQ(std::string(DataController::blocks[0].c_str()), path);
        }
        else
            EXPECT_TRUE(DataController::blocks.empty()) << "256 bytes leave no room for the terminator";
    }
}

} // namespace
