/*
 * Drives a popup, built from an XML description, through failed and successful sample loads and
 * checks its rows, size, visibility and buttons. The fixture writes the description to disk,
 * builds the component tree under a root component and fetches the popup from the builder.
 * Recording sample sources stand on the other side: the popup registers with them as a listener,
 * load results reach it through Report, and a file picked in the chooser comes back to them as a
 * LoadSample call. These sources have to outlive the popup, because its destructor takes it off
 * their listener sets.
 */
#include "widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/widgets/dialogs/samplemissingpopup.h"
#include "jucevelmoralib/src/dirovirarizov/basicuibuilder.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"
#include "jucevelmoralib/src/widgets/labels/textbox.h"

#include <deque>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

using namespace Velmora::JuceVelmoraLib;
using namespace Velmora::JuceVelmoraLib::DirovirarizOV;
using WidgetTest::MouseAt;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A samples manager that records the popup's calls.
class RecordingSamples : public ISampleSource
{
public:
    RecordingSamples(std::vector<std::uint32_t> ids, std::vector<std::string> extensions)
        : mIds(std::move(ids))
        , mExtensions(std::move(extensions))
    {
    }
    std::vector<std::uint32_t> GetSampleParamIds() const override { return mIds; }
    std::vector<std::string> GetExtensions() const override { return mExtensions; }
    int LoadSample(const std::string& path, std::uint32_t id, bool sendPath) override
    {
        // Path, id and flag go into one string so that a test can match a whole call at once:
        // "/home/u/found.aif 6 send" means that sendPath was true.
        loads.push_back(path + " " + std::to_string(id) + (sendPath ? " send" : " keep"));
        return 0;
    }
    void AddSampleListener(IListener* listener) override
    {
        // Counts calls, not listeners: the set swallows a second insert of the same pointer, so
        // only this number shows a repeated registration.
        ++adds;
        listeners.insert(listener);
    }
    void RemoveSampleListener(IListener* listener) override { listeners.erase(listener); }
    // Reports a result to every listener, as the manager does.
    void Report(std::uint32_t id, int code, const std::string& path)
    {
        // Walks a copy of the set, so a listener that registers or leaves inside SampleChanged
        // cannot invalidate the loop's iterator.
        for (IListener* listener : std::set<IListener*>(listeners))
            listener->SampleChanged(id, code, path);
    }

    std::vector<std::uint32_t> mIds;
    std::vector<std::string> mExtensions;
    std::set<IListener*> listeners;
    std::vector<std::string> loads;
    int adds = 0;
};

// The colour FF2F6FA8 of BROWSER_INFOS_CONTAINER_BG_2 is also written out in the paint test, which
// looks for it inside a Locate button; the two have to change together.
const char* const kConstants = R"(<constants>
    <color name="BROWSER_GLOB_COLOR_1" value="FFE6E9EE"/>
    <color name="BROWSER_INFOS_CONTAINER_BG_COLOR" value="FF1E2328"/>
    <color name="BROWSER_INFOS_CONTAINER_BG_2" value="FF2F6FA8"/>
    <double name="BROWSER_INFO_FONTSIZE_TEXT" value="14"/>
    <double name="BROWSER_FONTSIZE_TITLE_2" value="16"/>
  </constants>)";

// The defaults give a description that builds; each argument spoils one thing, the title, the Top
// part or the OK button. The tests' ratios come from the sizes here: the part heights 50 and 100
// over the popup width 600.
std::string Description(const std::string& title = "SampleMissingPopup", bool top = true, bool ok = true)
{
    return std::string("<rootnode>") + kConstants + R"(
  <components x="0" y="0" w="800" h="600">
    <sample-missing-popup title=")" + title + R"(" x="100" y="100" w="600" h="150" bg-color="FF14181C">)" +
           (top ? R"(
      <smartcomponent title="SampleMissingPopup Top" x="0" y="0" w="600" h="50" bg-color="FF2A3038"/>)" : "") + R"(
      <smartcomponent title="SampleMissingPopup Bottom" x="0" y="50" w="600" h="100" bg-color="FF2A3038">)" +
           (ok ? R"(
        <button title="SampleMissingPopup Ok Button" x="250" y="30" w="100" h="40" bg-color="FF2F6FA8"/>)" : "") + R"(
      </smartcomponent>
    </sample-missing-popup>
  </components>
</rootnode>)";
}

// A click as the user makes it: press and release with the mouse over the button.
void Click(SmartComponent& button)
{
    // No real pointer is over the component during a test, so the hover state has to be set before
    // the press.
    button.SetForcedHover(true);
    button.mouseDown(MouseAt(button, 5, 5));
    button.mouseUp(MouseAt(button, 5, 5));
}

class SampleMissingPopupTest : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        // Keeps the services that were in place before the stubs, so that TearDown can put them
        // back for the tests that follow.
        mSaved = WidgetTest::StubLookAndFeelServices();
        mRoot.setSize(800, 600);
    }
    void TearDown() override
    {
        mBuilder.reset();
        UIBuilderServices::Get() = mSaved;
        WidgetFixture::TearDown();
    }
    bool Build(const std::string& xml, SmartComponent* root = nullptr)
    {
        const std::string file = mDir / "gui/editor_gui.xml";
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before BuildUI reads it.
        std::ofstream(file, std::ios::binary) << xml;
        mBuilder = std::make_unique<BasicUIBuilder>(root != nullptr ? root : &mRoot);
        return mBuilder->BuildUI(file, "", false);
    }
    SampleMissingPopup* BuildPopup()
    {
        // A function that returns a value cannot use the fatal ASSERT macros, so a failed build
        // still returns, possibly with null. That is why each caller asserts the pointer before
        // using it.
        EXPECT_TRUE(Build(Description())) << mBuilder->GetLastError();
        auto* popup = dynamic_cast<SampleMissingPopup*>(mBuilder->GetSampleMissingPopup());
        EXPECT_NE(popup, nullptr);
        return popup;
    }
    static int ExpectedHeight(const SampleMissingPopup& popup, int rows)
    {
        const float w = static_cast<float>(popup.getWidth());
        // Rows, bottom and top are each cut to whole pixels before they are added, which can give
        // less than cutting the sum once.
        return static_cast<int>(static_cast<float>(rows) * popup.GetRowRatio() * w) +
               static_cast<int>(w * popup.GetBottomRatio()) + static_cast<int>(w * popup.GetTopRatio());
    }

    // A manager that outlives the popup, as the edit controller's do.
    RecordingSamples& Samples(std::vector<std::uint32_t> ids, std::vector<std::string> extensions)
    {
        return mSamples.emplace_back(std::move(ids), std::move(extensions));
    }

    // A deque keeps references to its elements valid when emplace_back adds more, so a source
    // already registered with the popup stays at its address. It is declared before mRoot, which
    // holds the popup, and is therefore destroyed after it.
    std::deque<RecordingSamples> mSamples;
    SmartComponent mRoot{"root"};
    std::unique_ptr<BasicUIBuilder> mBuilder;
    UIBuilderServices mSaved;
};

TEST_F(SampleMissingPopupTest, ABrokenDescriptionGivesItsError)
{
    const struct
    {
        const char* what;
        std::string xml;
        const char* error;
    } cases[] = {
        {"another title", Description("Missing"), "sample-missing-popup must have title=\"SampleMissingPopup\"."},
        {"no top part", Description("SampleMissingPopup", false), "Missing mandatory Top and/or Bottom part in SampleMissingPopup"},
        {"no OK button", Description("SampleMissingPopup", true, false), "Missing mandatory Ok Button in SampleMissingPopup"},
    };
    for (const auto& c : cases)
    {
        // Each case gets its own root, so nothing that a failed build leaves behind can reach the
        // next case or mRoot.
        SmartComponent root("root");
        root.setSize(800, 600);
        EXPECT_FALSE(Build(c.xml, &root)) << c.what;
        EXPECT_THAT(mBuilder->GetLastError(), HasSubstr(c.error)) << c.what;
        // The builder holds a pointer to this iteration's root and is dropped before that root
        // goes out of scope.
        mBuilder.reset();
    }
}

TEST_F(SampleMissingPopupTest, FailuresAddOneRowPerParameterAndTheHeightFollowsTheRows)
{
    SampleMissingPopup* popup = BuildPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->isVisible()) << "closed at start";
    EXPECT_FLOAT_EQ(popup->GetTopRatio(), 50.0f / 600.0f);
    EXPECT_FLOAT_EQ(popup->GetBottomRatio(), 100.0f / 600.0f);
    EXPECT_FLOAT_EQ(popup->GetRowRatio(), 100.0f / 600.0f);
    RecordingSamples& samples = Samples({11, 12, 13}, {".wav"});
    popup->RegisterSamplesManager(&samples);

    samples.Report(11, 6, "/data/Samples/Halx/old.wav");
    // A second failure of parameter 11 replaces the path in its row instead of adding another one.
    samples.Report(11, 4, "/data/Samples/Halx/new.wav");
    ASSERT_EQ(popup->GetEntries().size(), 1u);
    EXPECT_EQ(popup->GetEntries()[0].path, "/data/Samples/Halx/new.wav");
    EXPECT_EQ(popup->GetPathBox(0)->GetTextEditor().getText(), "/data/Samples/Halx/new.wav");
    EXPECT_EQ(popup->GetLocateButton(0)->GetText(), "Locate");
    EXPECT_TRUE(popup->isVisible()) << "the first failure opens it";

    samples.Report(12, 7, "/data/b.WAV");
    samples.Report(13, 2, "/data/c.wav");
    ASSERT_EQ(popup->GetEntries().size(), 3u);
    EXPECT_EQ(popup->getHeight(), ExpectedHeight(*popup, 3));
    // 3 rows of 100 plus 100 for the bottom and 50 for the top. The literal guards against the
    // helper and the popup sharing the same mistake.
    EXPECT_EQ(popup->getHeight(), 450);
    // Row 2: r = 100, y = top's bottom (50) + 200 + 10, height 80; box at 20, width 400;
    // button from 440 to 580.
    EXPECT_EQ(popup->GetPathBox(2)->getBounds(), juce::Rectangle<int>(20, 260, 400, 80));
    EXPECT_EQ(popup->GetLocateButton(2)->getBounds(), juce::Rectangle<int>(440, 260, 140, 80));
    EXPECT_EQ(mBuilder->FindComponent("SampleMissingPopup Bottom")->getBounds(), juce::Rectangle<int>(0, 350, 600, 100));

    // Code 0 removes the middle row, so parameter 13 moves from index 2 to 1 and its box to y = 50
    // + 100 + 10 = 160.
    samples.Report(12, 0, "/data/b.wav");
    EXPECT_EQ(popup->getHeight(), ExpectedHeight(*popup, 2));
    EXPECT_EQ(popup->GetEntries()[1].id, 13u);
    EXPECT_EQ(popup->GetPathBox(1)->getY(), 160) << "the rows below move up";
}

TEST_F(SampleMissingPopupTest, SuccessWithoutARowChangesNothingAndTheLastResolvedSampleClosesIt)
{
    SampleMissingPopup* popup = BuildPopup();
    ASSERT_NE(popup, nullptr);
    RecordingSamples& samples = Samples({1, 2}, {".wav"});
    popup->RegisterSamplesManager(&samples);

    samples.Report(2, 0, "/x.wav");
    EXPECT_FALSE(popup->isVisible()) << "closed and empty: nothing changes";
    samples.Report(1, 6, "/a.wav");
    ASSERT_TRUE(popup->isVisible());
    // Code 9 with an empty path adds no row, although it is not 0, and leaves the row of parameter
    // 1 alone.
    samples.Report(2, 9, "");
    EXPECT_TRUE(popup->isVisible()) << "a row is still open";
    EXPECT_EQ(popup->GetEntries().size(), 1u);
    samples.Report(1, 0, "/a.wav");
    EXPECT_FALSE(popup->isVisible()) << "the last missing sample is resolved";
    EXPECT_TRUE(popup->GetEntries().empty());

    // Visible and empty: any success closes it.
    popup->OpenComponent({});
    samples.Report(2, 0, "/x.wav");
    EXPECT_FALSE(popup->isVisible());

    // OK closes it and keeps the rows.
    samples.Report(1, 6, "/a.wav");
    Click(*popup->GetOkButton());
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(popup->GetEntries().size(), 1u);
}

TEST_F(SampleMissingPopupTest, LocateAsksTheChooserAfterTheClickAndLoadsThePickedFile)
{
    SampleMissingPopup* popup = BuildPopup();
    ASSERT_NE(popup, nullptr);
    RecordingSamples& other = Samples({3}, {".wav"});
    // Parameter 6 belongs to the second source only, so the load must go there, and the chooser's
    // pattern must be built from that source's two extensions.
    RecordingSamples& samples = Samples({5, 6}, {".wav", ".aif"});
    popup->RegisterSamplesManager(&other);
    popup->RegisterSamplesManager(&samples);
    std::vector<std::string> asked;
    std::string pick = "/home/u/found.aif";
    // Answers at once with the current value of pick. The capture is by reference, so clearing
    // pick later makes the next answer a cancel.
    popup->SetChooser([&](const std::string& title, const std::string& start, const std::string& patterns,
                          std::function<void(const std::string&)> done) {
        asked.push_back(title + "|" + start + "|" + patterns);
        done(pick);
    });
    samples.Report(6, 6, "/lost/Kick 01.aif");

    Button* locate = popup->GetLocateButton(0);
    ASSERT_NE(locate, nullptr);
    Click(*locate);
    EXPECT_TRUE(asked.empty()) << "the chooser waits for the posted message";
    // The click only posts a message; running the loop for 50 ms delivers it and so calls the
    // chooser.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_THAT(asked, ElementsAre("Locate Sample Kick 01.aif|/lost/Kick 01.aif|*.wav;*.aif"));
    EXPECT_THAT(samples.loads, ElementsAre("/home/u/found.aif 6 send"));
    EXPECT_TRUE(other.loads.empty());

    // Cancelled: nothing is loaded.
    pick.clear();
    // A plain message must not open the chooser: the count of 2 below is made up of the first
    // click and the next one.
    popup->handleMessage(juce::Message());
    Click(*locate);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(samples.loads.size(), 1u);

    // A row whose parameter no registered manager holds is logged and ignored.
    popup->SampleChanged(99, 6, "/nobody.wav");
    // Row 0 still belongs to parameter 6: a load that returns 0 does not remove a row, a reported
    // success does.
    Button* orphan = popup->GetLocateButton(1);
    ASSERT_NE(orphan, nullptr);
    Click(*orphan);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(CountMessages("no samples manager holds sample parameter 99"), 1);
}

TEST_F(SampleMissingPopupTest, ManagersAreRegisteredOnceAndLeftByTheDestructor)
{
    SampleMissingPopup* popup = BuildPopup();
    ASSERT_NE(popup, nullptr);
    RecordingSamples& a = Samples({1}, {".wav"});
    RecordingSamples& b = Samples({2}, {".wav"});
    popup->RegisterSamplesManager(&a);
    popup->RegisterSamplesManager(&a);
    popup->RegisterSamplesManager(&b);
    EXPECT_EQ(popup->GetRegisteredManagerCount(), 2u);
    EXPECT_EQ(a.adds, 1);
    EXPECT_EQ(a.listeners.size(), 1u);
    popup->UnregisterSamplesManager(&b);
    EXPECT_TRUE(b.listeners.empty());
    // Registered again so that the destructor has two sources to leave.
    popup->RegisterSamplesManager(&b);

    mBuilder.reset();
    // The root still owns the popup after the builder is gone. The returned owner is a temporary,
    // so the popup is destroyed at the end of this statement.
    ASSERT_NE(mRoot.RemoveSmartChild("SampleMissingPopup"), nullptr);
    EXPECT_TRUE(a.listeners.empty());
    EXPECT_TRUE(b.listeners.empty());
}

TEST_F(SampleMissingPopupTest, TwoRowsPaintedForAPerson)
{
    SampleMissingPopup* popup = BuildPopup();
    ASSERT_NE(popup, nullptr);
    RecordingSamples& samples = Samples({1, 2}, {".wav"});
    popup->RegisterSamplesManager(&samples);
    samples.Report(1, 6, "/home/user/Velmora/Samples/Halcyon X/Pads/Warm Choir.wav");
    samples.Report(2, 4, "/media/usb/Drums/Kick 01.wav");
    mRoot.addAndMakeVisible(popup);
    const juce::Image image = GuiTest::PaintToImage(*popup);
    WidgetTest::SaveReference(image, "samplemissingpopup_two_rows.png");
    ASSERT_EQ(image.getHeight(), ExpectedHeight(*popup, 2));
    // The Locate button is drawn in the alternate background.
    const juce::Rectangle<int> button = popup->GetLocateButton(1)->getBounds();
    // Three pixels in from the left edge keeps clear of the centred label. The comparison point x
    // = 5 lies left of the path box, which starts at 20, and so shows the background of the row.
    EXPECT_EQ(juce::Colour(GuiTest::Pixel(image, button.getX() + 3, button.getCentreY())), juce::Colour(0xFF2F6FA8));
    EXPECT_NE(juce::Colour(GuiTest::Pixel(image, button.getX() + 3, button.getCentreY())),
              juce::Colour(GuiTest::Pixel(image, 5, button.getCentreY())));
}

} // namespace
