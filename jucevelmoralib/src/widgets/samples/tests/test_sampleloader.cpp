// The sample loader bound to the instrument's real samples manager: statuses, signals, the
// short-name parameter, the message popup, the builder's element, and its failures.

#include "../../tests/widgettestsupport.h"

#include "jucevelmoralib/src/widgets/dialogs/messagepopup.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/samples/sampleloader.h"
#include "jucevelmoralib/src/widgets/samples/samplesregistration.h"
#include "wrapperlib/src/actions/samplesmanager.h"
#include "wrapperlib/src/actions/tests/actionstestsupport.h"

#include "basictools/cexception.h"

#include <filesystem>

namespace {

using namespace Velmora::JuceVelmoraLib;
using Velmora::WrapperLib::SamplesManager;
using Velmora::WrapperLib::FilePathIndexer;
namespace fs = std::filesystem;

// Serialises a default-constructed sample, which gives the sample parameters a well-formed
// starting value without a file.
std::string EmptySampleBytes()
{
    ISamplesManager::AudioSample sample;
    std::string bytes;
    SerializeAudioSample(sample, bytes);
    return bytes;
}

// The instrument's side: indexers, one sample parameter and its processor path, a second
// sample parameter of the same manager.
struct Instrument : ActionsTest::ActionRig
{
    // Adds the parameters, builds them and only then looks up their ids for the manager. Sample
    // and path ids are passed in matching order, so Sample0 stands beside Path0 and Sample1 beside
    // Path1.
    explicit Instrument(const std::string& samplesFolder) : folder(samplesFolder)
    {
        fs::create_directories(folder);
        for (const char* name : {"Index0", "Index1", "Index2"})
            AddData(name, Velmora::WrapperLib::SerializeFilePathIndexer(FilePathIndexer(-1, 16)))
                .mFlags.set(Velmora::WrapperLib::kIsFileIndexer);
        for (const char* name : {"Sample0", "Sample1"})
            AddData(name, EmptySampleBytes());
        for (const char* name : {"Path0", "Path1"})
            AddData(name, std::string(260, '\0'));
        pm.BuildParams();
        manager = std::make_unique<SamplesManager>(
            std::vector<std::uint32_t>{pm.Id("Index0"), pm.Id("Index1"), pm.Id("Index2")},
            std::vector<std::uint32_t>{pm.Id("Sample0"), pm.Id("Sample1")},
            std::vector<std::uint32_t>{pm.Id("Path0"), pm.Id("Path1")}, folder, host, 7);
    }
    std::string folder;
    // Declared last, so it is destroyed before the folder and before the base that supplied its
    // host.
    std::unique_ptr<SamplesManager> manager;
};

// This parameter lives in the fixture's mParams and not in the instrument, so a test can compare
// the bytes the loader wrote directly.
constexpr std::uint32_t kShortName = 900;

// Joins a loader to a real samples manager and records what it emits. Build creates the widget
// tree and connects the three signals, which append to one list in firing order; CallSlot drives
// the loader through its named slots, as other widgets would.
class SampleLoaderTest : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        instrument = std::make_unique<Instrument>(mDir / "Samples/Halx");
        mContext.mSamplesManager = instrument->manager.get();
        // The length of 32 decides how many bytes the loader writes, and the filler makes any
        // write visible.
        mParams.data[kShortName] = std::string(32, 'x');
    }
    void TearDown() override
    {
        // The loader in this tree uses the instrument's manager, so the tree goes first.
        mRoot.reset();
        instrument.reset();
        WidgetFixture::TearDown();
    }
    std::uint32_t SampleId(const char* name = "Sample0") const { return instrument->pm.Id(name); }

    // A root holding a message popup and the loader built from the element.
    SampleLoader* Build(const std::string& attributes, bool withShortName = true)
    {
        // The sample id travels in the param attribute, which Create places first under the title
        // "sample-object"; the short name needs a nested element with its own title.
        const std::string id = std::to_string(SampleId());
        const std::string xml = "<sampleloader param='" + id + "' " + attributes + ">" +
                                (withShortName ? "<multiple_params param='" + std::to_string(kShortName) +
                                                     "' title='sample-short-name'/>"
                                               : std::string()) +
                                "</sampleloader>";
        GuiTest::XmlFragment fragment(xml);
        // Replaces the tree of an earlier Build in the same test, so loader pointers from that
        // call must no longer be used.
        mRoot = std::make_unique<SmartComponent>("root");
        mRoot->setSize(400, 300);
        // The popup has to be in the tree before InitAfterAllGUILoaded, which throws when it finds
        // none.
        BuildPopup();
        auto created = SampleLoader::Create(fragment.Root(), "loader", mContext);
        auto* loader = dynamic_cast<SampleLoader*>(created.get());
        loader->setBounds(10, 10, 80, 24);
        // get() returns null after release(), so the component is shown first and ownership is
        // given up in the step after it.
        mRoot->addAndMakeVisible(created.get());
        mRoot->AddSmartChild(created.release());
        // This checks the stored sample and may already set a status. The signals are connected
        // after both loading steps, so the list starts with what the test itself triggers.
        loader->UpdateAfterChildrenLoading();
        loader->InitAfterAllGUILoaded(mRoot.get());
        for (const char* signal : {"SampleNameLoaded", "SampleNameLoadedNoExt", "SampleLoaded"})
            Connect(*loader, signal);
        return loader;
    }
    void BuildPopup()
    {
        auto* popup = new MessagePopup("MessagePopup", false);
        popup->setBounds(50, 50, 300, 200);
        // Each child is registered twice: with JUCE for drawing and as a smart child of the popup.
        auto add = [&](SmartComponent* child, juce::Rectangle<int> bounds) {
            child->setBounds(bounds);
            popup->addAndMakeVisible(child);
            popup->AddSmartChild(child);
        };
        add(new Button("MessagePopup Title", false), {0, 0, 300, 30});
        add(new SmartComponent("MessagePopup Message"), {10, 40, 280, 60});
        // The buttons start at x = 20, 110 and 200; with a width of 80 this leaves gaps of 10 and
        // ends at 280, inside the popup's 300.
        for (int i = 1; i <= 3; ++i)
            add(new Button("MessagePopup Buttons " + std::to_string(i), false), {20 + 90 * (i - 1), 160, 80, 30});
        mRoot->addChildComponent(popup);
        mRoot->AddSmartChild(popup);
        popup->UpdateAfterChildrenLoading();
        // Starts hidden, so a visible popup later means that the loader opened it.
        popup->setVisible(false);
        mPopup = popup;
    }
    // Records a signal without argument as its name and one with text as "name(text)". The pointer
    // type in any_cast must match the stored type exactly, hence the switch on mType. The lambdas
    // copy the name because they outlive this call.
    void Connect(SmartComponent& component, const std::string& name)
    {
        DirovirarizOV::SignalSlotEntry entry;
        ASSERT_TRUE(component.GetSignal(name, entry)) << name;
        if (entry.mType == DirovirarizOV::e_void_void)
            boost::any_cast<DirovirarizOV::SignalVoid*>(entry.mValue)->connect([this, name] { signals.push_back(name); });
        else
            boost::any_cast<DirovirarizOV::SignalString*>(entry.mValue)->connect(
                [this, name](const std::string& text) { signals.push_back(name + "(" + text + ")"); });
    }
    // A null text selects the slot without argument. An empty string is different: it still calls
    // the text slot. ASSERT_TRUE leaves just this helper, not the calling test.
    void CallSlot(SmartComponent& component, const std::string& name, const std::string* text)
    {
        DirovirarizOV::SignalSlotEntry entry;
        ASSERT_TRUE(component.GetSlot(name, entry)) << name;
        if (text != nullptr)
            boost::any_cast<std::function<void(const std::string&)>>(entry.mValue)(*text);
        else
            boost::any_cast<std::function<void()>>(entry.mValue)();
    }
    std::string AudioSampleText() { return instrument->manager->GetAudioSample(SampleId()).GetText(); }
    std::string PopupMessage() const { return mPopup->GetMessage()->GetText(); }

    std::unique_ptr<Instrument> instrument;
    std::unique_ptr<SmartComponent> mRoot;
    // Not owned here: the popup belongs to the tree under mRoot, and each Build sets the pointer
    // anew.
    MessagePopup* mPopup = nullptr;
    std::vector<std::string> signals;
};

// Feeds the statuses straight into SetLoadStatus, so no failing file has to be arranged for each.
// The loader is built without show-message-popup, so this also fixes the default: errors open the
// popup.
TEST_F(SampleLoaderTest, StatusTableDecidesErrorLogAndPopup)
{
    SampleLoader* loader = Build("");
    struct Row
    {
        int status;
        const char* text;
        bool error;
    };
    // Statuses 0 and 9 are the two that are no errors. 11 and -3 lie outside the known texts:
    // their text is empty, yet they still count as errors.
    const Row rows[] = {
        {0, "Success", false},
        {1, "Internal error", true},
        {2, "Indexer not found", true},
        {3, "Path not found in indexer", true},
        {4, "Path doesn't exist on filesystem", true},
        {5, "Invalid folder path format", true},
        {6, "File not found on filesystem", true},
        {7, "Invalid filename format", true},
        {8, "Invalid node dependency", true},
        {9, "Empty sample", false},
        {10, "Path to sample file is too long", true},
        {11, "", true},
        {-3, "", true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.status);
        EXPECT_EQ(SampleLoaderErrorText(row.status), row.text);
        // The popup stays open after an error row, so it is hidden again before the next one.
        mPopup->setVisible(false);
        // The messages add up over the rows, so each row compares with the count taken just before
        // it.
        const int logged = CountMessages("[SAMPLE LOADER] Error loading sample: ");
        loader->SetLoadStatus(row.status, "/x/y.wav");
        EXPECT_EQ(loader->GetStatusText(), row.error ? "Error" : "");
        EXPECT_EQ(CountMessages("[SAMPLE LOADER] Error loading sample: "), logged + (row.error ? 1 : 0));
        EXPECT_EQ(mPopup->isVisible(), row.error);
        // An empty text would be found in any message, so the two unknown statuses are left out of
        // this check.
        if (row.error && *row.text != '\0')
        {
            EXPECT_NE(PopupMessage().find(row.text), std::string::npos) << PopupMessage();
        }
    }
}

TEST_F(SampleLoaderTest, ChosenFileReachesTheManagerSignalsAndShortName)
{
    SampleLoader* loader = Build("");
    const std::string file = instrument->folder + "/Drums/Kick 01.wav";
    // The content is no complete WAV file, yet the load is expected to succeed: the status here
    // depends on the path and not on the audio data.
    BtTest::WriteFile(file, "RIFF");
    CallSlot(*loader, "FileSelected", &file);
    EXPECT_EQ(signals, (std::vector<std::string>{"SampleNameLoaded(Kick 01.wav)", "SampleNameLoadedNoExt(Kick 01)",
                                                 "SampleLoaded"}));
    EXPECT_EQ(loader->GetStatusText(), "");
    EXPECT_FALSE(mPopup->isVisible());
    // The file lies inside the manager's samples folder, so its text is stored relative to that
    // folder.
    EXPECT_EQ(AudioSampleText(), "Drums/Kick 01.wav");
    // The manager's notification fills the short name, zero-padded to the parameter's 32 bytes.
    instrument->manager->NotifyCurrentSamples();
    std::string expected = "Kick 01";
    // "Kick 01" takes 7 bytes, so 25 zero bytes follow.
    expected.resize(32, '\0');
    EXPECT_EQ(mParams.data[kShortName], expected);

    // A notification of another sample parameter of the same manager changes nothing here.
    mParams.data[kShortName] = std::string(32, 'z');
    // Status 6 is an error and the path has another name, so either check below would fail if the
    // loader did not compare the parameter id first.
    loader->OnSampleChanged(SampleId("Sample1"), 6, "/elsewhere/Snare.wav");
    EXPECT_EQ(mParams.data[kShortName], std::string(32, 'z'));
    EXPECT_EQ(loader->GetStatusText(), "");

    signals.clear();
    CallSlot(*loader, "FileDeleted", nullptr);
    // Deleting takes the same route with an empty path: both names come out empty, and all three
    // signals still fire in the same order.
    EXPECT_EQ(signals, (std::vector<std::string>{"SampleNameLoaded()", "SampleNameLoadedNoExt()", "SampleLoaded"}));
    EXPECT_EQ(AudioSampleText(), "");
}

TEST_F(SampleLoaderTest, AFailedLoadIsShownInThePopupOnlyWhenAsked)
{
    // This makes 305 characters, more than the 260 bytes given to the path parameters.
    const std::string longPath = "/" + std::string(300, 'a') + ".wav";
    for (const bool show : {true, false})
    {
        SCOPED_TRACE(show);
        // The list belongs to the fixture and survives a new Build, so the first pass must not
        // count in the second.
        signals.clear();
        SampleLoader* loader = Build(std::string("show-message-popup='") + (show ? "1" : "0") + "'");
        CallSlot(*loader, "FileSelected", &longPath);
        EXPECT_EQ(signals.size(), 3u) << "the signals fire whatever the status";
        EXPECT_EQ(loader->GetStatusText(), "Error");
        EXPECT_GE(CountMessages("[SAMPLE LOADER] Error loading sample: Path to sample file is too long"), 1);
        EXPECT_EQ(mPopup->isVisible(), show);
        if (show)
        {
            EXPECT_NE(PopupMessage().find("Path to sample file is too long"), std::string::npos) << PopupMessage();
            const juce::Image image = GuiTest::PaintToImage(*mRoot);
            WidgetTest::SaveReference(image, "sampleloader_popup_400x300.png");
        }
    }
}

TEST_F(SampleLoaderTest, StoredSampleIsCheckedWhenTheChildrenAreLoaded)
{
    // The sample is written into the parameter before the loader exists, so the status can come
    // only from UpdateAfterChildrenLoading; no slot is called.
    ISamplesManager::AudioSample missing;
    missing.SetText("/nowhere/gone.wav");
    std::string bytes;
    SerializeAudioSample(missing, bytes);
    instrument->SetData("Sample0", bytes);
    SampleLoader* loader = Build("show-message-popup='0'");
    EXPECT_EQ(loader->GetStatusText(), "Error");
}

TEST_F(SampleLoaderTest, ShortNamesAreCutOnCharacterBoundaries)
{
    struct Row
    {
        const char* what;
        std::string path;
        std::size_t size;
        std::string expected;
    };
    // Expected values with zero bytes are built with an explicit length, since a plain literal
    // would end at its first zero. In the three-byte row, size 5 falls on the last byte AC; the
    // cut moves from 5 over 4 to 3, which keeps one character and adds two zeros.
    const Row rows[] = {
        {"padded", "/a/Kick 01.wav", 10, std::string("Kick 01\0\0\0", 10)},
        {"cut", "/a/LongSampleName.wav", 4, "Long"},
        {"no dot", "C:\\s\\Snare", 5, "Snare"},
        {"trailing separators", "/a/Pad.aif//\\", 4, std::string("Pad\0", 4)},
        // "Été" is C3 89 74 C3 A9: five bytes; four would split the last character.
        {"two-byte character kept whole", "/a/\xC3\x89t\xC3\xA9.wav", 4, std::string("\xC3\x89t\0", 4)},
        {"three-byte character", "/a/\xE2\x82\xAC\xE2\x82\xAC.wav", 5, std::string("\xE2\x82\xAC\0\0", 5)},
        {"size 0", "/a/x.wav", 0, ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(SampleLoader::ShortNameBytes(row.path, row.size), row.expected) << row.what;
}

// Each block breaks one thing, and together they show when a failure surfaces: three while the
// element is created, the last one only when the finished interface is searched for the popup.
TEST_F(SampleLoaderTest, BadDescriptionsFailClearly)
{
    {
        GuiTest::XmlFragment fragment("<sampleloader param='" + std::to_string(SampleId()) + "'/>");
        mContext.mSamplesManager = nullptr;
        try
        {
            SampleLoader::Create(fragment.Root(), "loader", mContext);
            // FAIL returns from the test instead of throwing, so the catch below cannot hide it.
            FAIL();
        }
        catch (const Velmora::CException& error)
        {
            EXPECT_NE(std::string(error.what()).find("[SAMPLE LOADER] Unable to find samples manager"),
                      std::string::npos);
        }
        // Put back so that the following blocks fail for their own reason and not for the missing
        // manager.
        mContext.mSamplesManager = instrument->manager.get();
    }
    {
        // The flag is written as 1 or 0 elsewhere in these tests; "yes" is rejected and not read
        // as false.
        GuiTest::XmlFragment fragment("<sampleloader param='" + std::to_string(SampleId()) +
                                      "' show-message-popup='yes'/>");
        EXPECT_THROW(SampleLoader::Create(fragment.Root(), "loader", mContext), Velmora::CException);
    }
    {
        // Without a param attribute nothing binds "sample-object", and the title given is neither
        // of the loader's two roles.
        GuiTest::XmlFragment fragment("<sampleloader><multiple_params param='5' title='sample-size'/></sampleloader>");
        EXPECT_THROW(SampleLoader::Create(fragment.Root(), "loader", mContext), std::exception);
    }
    {
        GuiTest::XmlFragment fragment("<sampleloader param='" + std::to_string(SampleId()) + "'/>");
        auto loader = SampleLoader::Create(fragment.Root(), "loader", mContext);
        // A root without children, so the lookup of the popup must fail although the loader itself
        // was created without error.
        SmartComponent bare("root");
        try
        {
            loader->InitAfterAllGUILoaded(&bare);
            FAIL();
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_STREQ(error.what(), "Mandatory component MessagePopup not found");
        }
    }
}

TEST_F(SampleLoaderTest, LoaderPaintsAtTwoSizes)
{
    SampleLoader* loader = Build("");
    loader->SetText("Load sample");
    loader->SetBackgroundColour(juce::Colour(0xff303a48));
    // The first size equals the one set by Build; the second doubles both sides.
    for (const auto& [w, h] : {std::pair{80, 24}, std::pair{160, 48}})
    {
        loader->setSize(w, h);
        const juce::Image image = GuiTest::PaintToImage(*loader);
        EXPECT_EQ(image.getWidth(), w);
        // Samples the background colour close to the left edge at half height: (1, 12) for the
        // first size and (1, 24) for the second.
        EXPECT_EQ(GuiTest::Pixel(image, 1, h / 2), 0xff303a48u) << w;
        WidgetTest::SaveReference(image, "sampleloader_" + std::to_string(w) + "x" + std::to_string(h) + ".png");
    }
}

} // namespace
