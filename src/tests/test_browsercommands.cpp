// The browser commands of the edit controller, linked in and started on the product's contents
// file with its preset services over a small presets folder: the browse and validate controls,
// program change and bank select reach the preset browser controller, and what it answers comes
// back as the control's rest value, the hardware display and the host's result.
#include "src/tests/plugintesthost.h"
#include "wrapperlib/src/vst3/tests/controllertestsupport.h"

#include "basictools/resources.h"
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/preset/presetdata.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"
#include "wrapperlib/src/midi/outputhwdisplay.h"
#include "wrapperlib/src/params/parameterdescriptors.h"
#include "wrapperlib/src/presets/controllerpresetservices.h"
#include "wrapperlib/src/vst3/basecontroller.h"
#include "wrapperlib/src/vst3/controllermidi.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using namespace Steinberg;
using namespace Velmora;
using namespace Velmora::WrapperLib;
namespace fs = std::filesystem;
using ControllerTest::Drain;
using ControllerTest::OnMessageThread;
using JuceVelmoraLib::PresetBrowserController;
using JuceVelmoraLib::PresetData;

// The user's data folder of this process: the presets, their database and the preferences.
const fs::path kUserData = ControllerTest::MakeUserDataFolder("halx_browsercmd_user_");

const std::vector<std::string> kPresetNames = {"Amber", "Basalt", "Cobalt", "Dune", "Ember"};

std::string ProductText()
{
    return ControllerTest::ContentsWithOwnInstance(HALX_PRODUCT_CONTENTS, "halcyonxBrowser");
}

class InertDisplayTimers final : public OutputHWDisplay::Timers
{
public:
    void Start(int, int) override {}
    void Stop(int) override {}
    bool IsRunning(int) const override { return false; }
};

bool sJuceBrowserTimers = false;

class ServicedController : public BaseController
{
public:
    explicit ServicedController(const std::string& baseName)
    {
        InitFileNames(baseName + ".xml");
        auto services = std::make_unique<ControllerPresetServices>(*this);
        // The browser's timers are run by hand, except where a test asks for the plug-in's own.
        if (!sJuceBrowserTimers)
            services->SetBrowserTimersMaker([] { return std::make_shared<JuceVelmoraLib::BrowserTimers>(); });
        SetServices(std::move(services));
    }
};

// One controller on the product file over a presets folder of five user presets of the product.
class BrowserCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int controllers = 0;
        mName = "halx_browsercmd" + std::to_string(++controllers);
        mFolder = kUserData / (mName + "_res");
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
        std::string contents = ProductText();
        contents.insert(contents.find("  </internal>"), ExtraInternalParams());
        std::ofstream(mFolder / (mName + ".xml")) << contents;
        WriteActions(mFolder / (mName + "_actions.xml"));
        Resources::GetInstance()->AddNewResourcesPath(mFolder.string() + "/");
        auto* descriptions = InstrumentParamDescArray::GetInstance();
        if (descriptions->Size() > 0)
            descriptions->At(0) = InstrumentParamDesc();

        fs::remove_all(JuceVelmoraLib::GetPresetsFolder());
        for (const std::string& name : kPresetNames)
            mPaths[name] = WritePreset(name);

        mHost = new PluginTest::HostApplication();
        c = std::make_unique<ServicedController>(mName);
        ASSERT_EQ(c->initialize(mHost), kResultOk);
        // The display's return to the preset name after a second is not timed here: the texts
        // are read as the commands leave them.
        OnMessageThread([&] {
            if (OutputHWDisplay* display = c->GetHardwareDisplay())
                display->SetTimers(std::make_unique<InertDisplayTimers>());
        });
        ASSERT_NE(c->GetPresetManager(), nullptr);
        ASSERT_TRUE(c->GetPresetManager()->HasPresetBrowserController()) << "the database of the presets folder";
        browser = &c->GetPresetManager()->GetPresetBrowserController();
        // The browser's first scan of the presets folder, taken in as its update timer does.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool pending = true;
        while (pending && std::chrono::steady_clock::now() < deadline)
        {
            OnMessageThread([&] {
                browser->timerCallback(0);
                pending = browser->IsBackgroundUpdatePending();
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_FALSE(pending);
        OnMessageThread([&] { browser->filterResultList(true, false); });
        ASSERT_EQ(RowNames().size(), kPresetNames.size());
        Settle();
    }
    void TearDown() override
    {
        if (c != nullptr)
        {
            c->terminate();
            c.reset();
        }
        if (mHost != nullptr)
            mHost->release();
        fs::remove_all(mFolder);
    }

    // What a fixture adds to the product: internal parameters and an actions file.
    virtual std::string ExtraInternalParams() const { return {}; }
    virtual void WriteActions(const fs::path&) const {}

    static std::string WritePreset(const std::string& name)
    {
        PresetData preset;
        preset.mId.mName = name;
        preset.mId.mPack = "Mine";
        preset.mId.mType = "Lead";
        preset.mId.mInstrumentIndex = JuceVelmoraLib::GetProductInstrumentIndex();
        preset.mId.mInstrumentVersion = "3";
        preset.mValues["Volume"] = 0.5f;
        const std::string root = JuceVelmoraLib::GetPresetsFolder() + "/" + JuceVelmoraLib::kProductDisplayName;
        EXPECT_TRUE(preset.SaveToFile(root)) << name;
        return preset.mId.GetFilePath(root);
    }

    std::vector<std::string> RowNames()
    {
        std::vector<std::string> names;
        OnMessageThread([&] {
            for (const auto& row : browser->GetResultRows())
                names.push_back(row.id.mName);
        });
        return names;
    }
    std::uint32_t Id(const std::string& name)
    {
        std::uint32_t index = 0;
        EXPECT_TRUE(c->GetParamDescProxy().GetParamIdFromName(0, name, index)) << name;
        return index;
    }
    // A host change of a control, run through to its reaction.
    tresult Host(std::uint32_t id, double value)
    {
        const tresult result = c->setParamNormalized(id, value);
        Drain();
        return result;
    }
    int BrowsePosition()
    {
        int position = -2;
        OnMessageThread([&] { position = browser->GetModel().mBrowsePosition; });
        return position;
    }
    // The text of the hardware display's parameter.
    // Loads and display texts still on their way (the start-up preset, a refilter's current
    // preset) arrive before the next command.
    void Settle()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        std::string last = Display();
        int stable = 0;
        while (stable < 20 && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            bool loading = false;
            OnMessageThread([&] { loading = c->GetPresetManager()->IsPresetLoading(); });
            const std::string now = Display();
            stable = !loading && now == last ? stable + 1 : 0;
            last = now;
        }
    }
    std::string Display(BaseController* of = nullptr)
    {
        BaseController& controller = of != nullptr ? *of : *c;
        std::string text;
        OnMessageThread([&] {
            const ParamValue v = controller.GetInternalValue(Id("Hardware Display"));
            const void* data = nullptr;
            std::uint32_t size = 0;
            v.GetRawData(data, size);
            if (data != nullptr)
                text.assign(static_cast<const char*>(data), strnlen(static_cast<const char*>(data), size));
        });
        return text;
    }
    // Waits until the edited preset is the named one (the loader polls on the message thread).
    bool WaitForLoaded(const std::string& name)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline)
        {
            std::string current;
            OnMessageThread([&] { current = c->GetCurrentPresetId().mName; });
            if (current == name && !c->GetPresetManager()->IsPresetLoading())
            {
                Drain();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // The deferred load of the browse position, as the browser's load timer runs it.
    void RunLoadTimer()
    {
        OnMessageThread([&] { browser->timerCallback(1); });
    }

    std::string mName;
    fs::path mFolder;
    std::map<std::string, std::string> mPaths;
    PluginTest::HostApplication* mHost = nullptr;
    std::unique_ptr<ServicedController> c;
    PresetBrowserController* browser = nullptr;
};

TEST_F(BrowserCommands, ABrowseStepMovesOneRowAndValidateLoadsIt)
{
    const std::vector<std::string> rows = RowNames();
    const std::uint32_t browse = static_cast<std::uint32_t>(c->GetReservedVstId(3));
    const std::uint32_t validate = static_cast<std::uint32_t>(c->GetReservedVstId(4));
    const std::string title = JuceVelmoraLib::GetInstrumentName(
        static_cast<std::uint32_t>(JuceVelmoraLib::GetProductInstrumentIndex()));
    ASSERT_EQ(BrowsePosition(), -1);

    // The init preset is not in the list: the first step goes from row 0 to row 1; the
    // encoder's extremes step once, the rest value and 0 do not step.
    struct Step
    {
        double value;
        int position;
    } steps[] = {{127.0 / 127.0, 1}, {ControllerMidi::kStepRest, 1}, {0.0, 1}, {65.0 / 127.0, 2},
                 {63.0 / 127.0, 1}, {1.0 / 127.0, 0}, {127.0 / 127.0, 1}, {127.0 / 127.0, 2}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.value);
        EXPECT_EQ(Host(browse, step.value), kResultOk);
        EXPECT_EQ(BrowsePosition(), step.position);
        if (step.value != 0.0)
        {
            EXPECT_FLOAT_EQ(static_cast<float>(c->getParamNormalized(browse)), ControllerMidi::kStepRest)
                << "back to its rest value";
        }
        EXPECT_EQ(Display(), title + ":\n" + rows[static_cast<std::size_t>(step.position)]);
    }

    // Validate: the press asks for the load shortly after; the load takes the browse position.
    EXPECT_EQ(Host(validate, 1.0), kResultOk);
    int interval = 0;
    OnMessageThread([&] { interval = browser->GetTimers().GetInterval(1); });
    EXPECT_EQ(interval, 100);
    EXPECT_NE(c->GetCurrentPresetId().mName, rows[2]);
    RunLoadTimer();
    ASSERT_TRUE(WaitForLoaded(rows[2]));
    // The release shows the loaded preset, marked.
    EXPECT_EQ(Host(validate, 0.0), kResultOk);
    EXPECT_EQ(Display(), title + ":\n*" + rows[2]);
    // A step now starts from the loaded preset's row.
    Host(browse, 1.0);
    EXPECT_EQ(BrowsePosition(), 3);
    EXPECT_EQ(Display(), title + ":\n" + rows[3]);
}

// A further controller of the process opens no database while nothing needs its browser (not
// at start, not for a restored state); the first browse step from the hardware makes it, with
// the whole list and the current preset at once, and steps as the first controller does.
TEST_F(BrowserCommands, AFurtherControllerMakesItsBrowserWhenABrowseStepNeedsIt)
{
    const std::vector<std::string> rows = RowNames();
    const std::string chunk = [&] {
        auto* stream = new PluginTest::ByteStream();
        EXPECT_EQ(c->getState(stream), kResultOk);
        std::string bytes = stream->mBytes;
        stream->release();
        return bytes;
    }();
    ServicedController further(mName);
    ASSERT_EQ(further.initialize(mHost), kResultOk);
    OnMessageThread([&] {
        if (OutputHWDisplay* display = further.GetHardwareDisplay())
            display->SetTimers(std::make_unique<InertDisplayTimers>());
    });
    PresetManager* manager = further.GetPresetManager();
    ASSERT_NE(manager, nullptr);
    auto* stream = new PluginTest::ByteStream(chunk);
    EXPECT_EQ(further.setState(stream), kResultOk);
    stream->release();
    Drain();
    bool made = true;
    OnMessageThread([&] { made = manager->IsPresetBrowserControllerMade(); });
    EXPECT_FALSE(made) << "made before anything needed it";
    // The hardware display shows what the first controller, browser made, shows for the restore.
    stream = new PluginTest::ByteStream(chunk);
    EXPECT_EQ(c->setState(stream), kResultOk);
    stream->release();
    Drain();
    EXPECT_EQ(Display(&further), Display());
    const std::string title = JuceVelmoraLib::GetInstrumentName(
        static_cast<std::uint32_t>(JuceVelmoraLib::GetProductInstrumentIndex()));

    const std::uint32_t browse = static_cast<std::uint32_t>(further.GetReservedVstId(3));
    EXPECT_EQ(further.setParamNormalized(browse, 1.0), kResultOk);
    Drain();
    std::vector<std::string> names;
    int position = -2;
    OnMessageThread([&] {
        made = manager->IsPresetBrowserControllerMade();
        if (!made)
            return;
        PresetBrowserController& own = manager->GetPresetBrowserController();
        for (const auto& row : own.GetResultRows())
            names.push_back(row.id.mName);
        position = own.GetModel().mBrowsePosition;
    });
    ASSERT_TRUE(made);
    EXPECT_EQ(names, rows);
    EXPECT_EQ(position, 1) << "one row on from the start, as on the first controller";
    EXPECT_EQ(Display(&further), title + ":\n" + rows[1]);
    further.terminate();
}

TEST_F(BrowserCommands, ThreeQuickTimedStepsLoadOnlyTheLastRow)
{
    const std::vector<std::string> rows = RowNames();
    const std::uint32_t timed = static_cast<std::uint32_t>(c->GetReservedVstId(2));
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Host(timed, 65.0 / 127.0), kResultOk);
        EXPECT_FLOAT_EQ(static_cast<float>(c->getParamNormalized(timed)), ControllerMidi::kStepRest);
    }
    EXPECT_EQ(BrowsePosition(), 3);
    int interval = 0;
    OnMessageThread([&] { interval = browser->GetTimers().GetInterval(1); });
    EXPECT_EQ(interval, 1000) << "the load waits for the last step";
    RunLoadTimer();
    EXPECT_TRUE(WaitForLoaded(rows[3]));
}

// The plug-in's own browser timers: a timed step loads its row a second later by itself.
class BrowserCommandsOnJuceTimers : public BrowserCommands
{
protected:
    void SetUp() override
    {
        sJuceBrowserTimers = true;
        BrowserCommands::SetUp();
    }
    void TearDown() override
    {
        BrowserCommands::TearDown();
        sJuceBrowserTimers = false;
    }
};

TEST_F(BrowserCommandsOnJuceTimers, ATimedStepLoadsItsRowOnItsOwn)
{
    const std::vector<std::string> rows = RowNames();
    const std::uint32_t timed = static_cast<std::uint32_t>(c->GetReservedVstId(2));
    EXPECT_EQ(Host(timed, 65.0 / 127.0), kResultOk);
    EXPECT_EQ(BrowsePosition(), 1);
    EXPECT_TRUE(WaitForLoaded(rows[1])) << "the deferred load ran on the message thread";
}

TEST_F(BrowserCommands, ProgramChangeLoadsThePlaylistEntryAndBankSelectNeedsThePlaylist)
{
    const std::uint32_t first = c->GetFirstMidiCCHelperId();
    ASSERT_NE(first, BaseController::kNoId);
    const std::uint32_t programChange = c->GetProgramChangeId();
    ASSERT_NE(programChange, BaseController::kNoId);

    // No playlist at all: bank select fails, the browser stays out of playlist mode.
    EXPECT_EQ(Host(first + 0, 0.0), kResultFalse);
    bool playlistMode = true;
    OnMessageThread([&] { playlistMode = browser->IsPlaylistMode(); });
    EXPECT_FALSE(playlistMode);

    OnMessageThread([&] {
        browser->UpdatePlaylist("Gig", 0, false);
        browser->SetPlaylistEntry(mPaths["Dune"], 0, 5, false);
        browser->SetPlaylistEntry(mPaths["Basalt"], 0, 6, false);
        browser->UpdatePlaylist("Rehearsal", 2, false);
        browser->SetPlaylistEntry(mPaths["Ember"], 2, 5, false);
    });

    // Bank select on any channel: the playlist at that position, or failure.
    struct Bank
    {
        std::uint32_t channel;
        int bank;
        tresult result;
        int selected;
    } banks[] = {{0, 1, kResultFalse, -1}, {3, 2, kResultOk, 2}, {0, 5, kResultFalse, 2}, {15, 0, kResultOk, 0}};
    for (const Bank& b : banks)
    {
        SCOPED_TRACE(b.bank);
        EXPECT_EQ(Host(first + b.channel * 130, b.bank / 127.0), b.result);
        if (b.selected >= 0)
        {
            int selected = -2;
            OnMessageThread([&] {
                selected = browser->GetSelectedPlaylist();
                playlistMode = browser->IsPlaylistMode();
            });
            EXPECT_EQ(selected, b.selected);
            EXPECT_TRUE(playlistMode);
        }
    }

    // A program change loads that entry of the shown playlist (position 0 when none is shown).
    EXPECT_EQ(Host(programChange, 5.0 / 127.0), kResultOk);
    EXPECT_TRUE(WaitForLoaded("Dune"));
    EXPECT_EQ(Host(programChange, 6.0 / 127.0), kResultOk);
    EXPECT_TRUE(WaitForLoaded("Basalt"));
    // An entry without a preset loads nothing.
    EXPECT_EQ(Host(programChange, 9.0 / 127.0), kResultOk);
    Drain();
    EXPECT_EQ(c->GetCurrentPresetId().mName, "Basalt");
}

// A program change as hosts send it: they find the parameter flagged as the program change,
// look for a program list in its unit and, finding none, count the parameter's steps, so program
// n arrives as n / steps (Ardour's program change and preset menu, JUCE's setCurrentProgram). It
// loads entry n + 1 of the shown playlist, in the order a track sends them.
TEST_F(BrowserCommands, ProgramChangesAsHostsNormaliseThemLoadTheirEntries)
{
    Vst::ParameterInfo program{};
    bool found = false;
    for (int32 i = 0; i < c->getParameterCount() && !found; ++i)
        found = c->getParameterInfo(i, program) == kResultOk && (program.flags & Vst::ParameterInfo::kIsProgramChange);
    ASSERT_TRUE(found);
    EXPECT_EQ(program.id, c->GetProgramChangeId());
    int32 programs = program.stepCount + 1;
    for (int32 u = 0; u < c->getUnitCount(); ++u)
    {
        Vst::UnitInfo unit{};
        if (c->getUnitInfo(u, unit) != kResultOk || unit.id != program.unitId)
            continue;
        for (int32 l = 0; l < c->getProgramListCount(); ++l)
        {
            Vst::ProgramListInfo list{};
            if (c->getProgramListInfo(l, list) == kResultOk && list.id == unit.programListId)
                programs = list.programCount;
        }
    }
    ASSERT_EQ(programs, 128) << "one program for each MIDI program number";

    OnMessageThread([&] {
        browser->UpdatePlaylist("Gig", 0, false);
        browser->SetPlaylistEntry(mPaths["Cobalt"], 0, 2, false);
        browser->SetPlaylistEntry(mPaths["Amber"], 0, 0, false);
        browser->SetPlaylistEntry(mPaths["Basalt"], 0, 1, false);
    });
    const struct Change
    {
        int program;
        const char* loaded; // 9 has no entry: the preset stays
    } changes[] = {{2, "Cobalt"}, {0, "Amber"}, {9, "Amber"}, {1, "Basalt"}, {2, "Cobalt"}, {0, "Amber"}};
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.program);
        EXPECT_EQ(Host(program.id, static_cast<double>(change.program) / (programs - 1)), kResultOk);
        EXPECT_TRUE(WaitForLoaded(change.loaded));
        Settle();
        EXPECT_EQ(c->GetCurrentPresetId().mName, change.loaded);
    }
}

// Rows that act only for a change through a MIDI controller assignment, and the filter cursor.
TEST_F(BrowserCommands, HardwareCategoryButtonsAndTheFilterCursor)
{
    const std::uint32_t buttons = static_cast<std::uint32_t>(c->GetReservedVstId(16));
    const std::uint32_t display = static_cast<std::uint32_t>(c->GetReservedInternalId(4));
    const std::uint32_t activeCategory = static_cast<std::uint32_t>(c->GetReservedVstId(10));
    const std::uint32_t browseFilter = static_cast<std::uint32_t>(c->GetReservedVstId(5));
    const std::uint32_t validateFilter = static_cast<std::uint32_t>(c->GetReservedVstId(6));
    const auto assigned = [&](std::uint32_t id, float value, int kind = kOriginMacroCopy) {
        c->PostParamToMessageThread(BaseController::kPostSetParam, kind, id, ParamValue(value));
        Drain();
    };
    const auto displayValue = [&] { return c->GetInternalValue(display).GetFloat(); };
    const auto typesSelection = [&] {
        std::vector<std::string> selection;
        OnMessageThread([&] { selection = browser->GetTypesColumn().GetSelectedItems(); });
        return selection;
    };

    // Button 5 (w = 9): "Bass" among the synths; a host change of the control does nothing.
    assigned(buttons, 9.0f / 127.0f, 0);
    EXPECT_EQ(displayValue(), 0.0f);
    EXPECT_TRUE(typesSelection().empty());
    assigned(buttons, 9.0f / 127.0f);
    EXPECT_FLOAT_EQ(displayValue(), 5.0f / 9.0f);
    EXPECT_EQ(typesSelection(), std::vector<std::string>{"Bass"});
    // An even value is a button's release; the same button again clears the category.
    assigned(buttons, 8.0f / 127.0f);
    EXPECT_FLOAT_EQ(displayValue(), 5.0f / 9.0f);
    assigned(buttons, 9.0f / 127.0f);
    EXPECT_EQ(displayValue(), 0.0f);
    EXPECT_TRUE(typesSelection().empty());
    EXPECT_EQ(RowNames().size(), kPresetNames.size());

    // The filter cursor: focus the filter area, step, toggle; each shows its item.
    Settle();
    const std::string shown = Display();
    assigned(activeCategory, 1.0f, 0);
    EXPECT_EQ(Display(), shown) << "assigned only";
    assigned(activeCategory, 1.0f);
    EXPECT_EQ(Display(), "Clear:\n All Sounds");
    Host(browseFilter, 65.0 / 127.0);
    EXPECT_FLOAT_EQ(static_cast<float>(c->getParamNormalized(browseFilter)), ControllerMidi::kStepRest);
    EXPECT_EQ(Display(), "Types:\n Lead");
    Host(browseFilter, 63.0 / 127.0);
    EXPECT_EQ(Display(), "Clear:\n All Sounds") << "one item back";
    Host(browseFilter, 127.0 / 127.0);
    Host(validateFilter, 1.0);
    EXPECT_EQ(Display(), "Types:\n*Lead");
    EXPECT_EQ(typesSelection(), std::vector<std::string>{"Lead"});
    EXPECT_EQ(RowNames().size(), kPresetNames.size()) << "every seeded preset is a lead";
}

// After a knob's value the display goes back to the preset's text, or to "Category" while the
// hardware cursor is in the filter area; without a browser controller it keeps what it shows.
TEST_F(BrowserCommands, TheDisplayGoesBackToThePresetOrToTheCategory)
{
    const std::uint32_t activeCategory = static_cast<std::uint32_t>(c->GetReservedVstId(10));
    const std::uint32_t activePreset = static_cast<std::uint32_t>(c->GetReservedVstId(9));
    const auto assigned = [&](std::uint32_t id, float value) {
        c->PostParamToMessageThread(BaseController::kPostSetParam, kOriginMacroCopy, id, ParamValue(value));
        Drain();
    };
    const auto backToPreset = [&](const std::string& shownBefore) {
        OnMessageThread([&] { c->GetHardwareDisplay()->DisplayText(shownBefore); });
        Drain();
        OnMessageThread([&] { c->GetHardwareDisplay()->timerCallback(OutputHWDisplay::kPresetTimer); });
        Drain();
        return Display();
    };
    Settle();
    std::string presetText;
    OnMessageThread([&] { presetText = browser->GetPresetDisplayName(0); });
    ASSERT_NE(presetText.find(":\n"), std::string::npos) << presetText;
    EXPECT_EQ(backToPreset("Volume:\n50 %"), presetText);

    assigned(activeCategory, 1.0f);
    EXPECT_EQ(backToPreset("Volume:\n60 %"), "Category");
    assigned(activePreset, 1.0f);
    EXPECT_EQ(backToPreset("Volume:\n70 %"), presetText);

    OnMessageThread([&] { c->GetPresetManager()->SetPresetBrowserController(nullptr); });
    browser = nullptr;
    EXPECT_EQ(backToPreset("Volume:\n80 %"), "Volume:\n80 %");
}

// The product with a sample of its own: an index, the sample reference and the path the audio
// component reads.
class BrowserCommandsWithASample : public BrowserCommands
{
protected:
    std::string ExtraInternalParams() const override
    {
        return R"(    <param name="SampleIndex" is_file_indexer="1" transmittedtoprocessor="0" processor_paramname="DONT_TRANSMIT_TO_ENGINE"/>
    <param name="SampleObject" is_audio_sample_object="1" processor_paramname="DONT_TRANSMIT_TO_ENGINE"/>
    <param name="SamplePath" is_audio_sample_path="1" processor_paramname="DONT_TRANSMIT_TO_ENGINE"/>
)";
    }
    void WriteActions(const fs::path& path) const override
    {
        std::ofstream(path) << R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <samplesmanager><indexer param="SampleIndex"/><sample param="SampleObject" processor_param="SamplePath"/></samplesmanager>
</rootnode>
)";
    }
};

// Connecting the audio component gives it the sample paths and the preferences again, each time
// the host connects, even when the link itself is refused.
TEST_F(BrowserCommandsWithASample, ConnectSendsTheSamplesAndThePreferencesAgain)
{
    ASSERT_NE(c->GetSlotParamActions(0).mSamplesManager, nullptr);
    const std::uint32_t path = Id("SamplePath");
    const std::uint32_t takeover = Id("MIDITakeOverMode");
    // A preference of the user's, saved before the audio component is there.
    OnMessageThread([&] { c->SetParamFromX(1, takeover, ParamValue(0.5f)); });
    Drain();

    auto* peer = new PluginTest::FakeController();
    const auto sent = [&](std::uint32_t id) {
        Drain();
        const std::lock_guard<std::mutex> lock(peer->mMutex);
        return std::count_if(peer->mReceived.begin(), peer->mReceived.end(),
                             [id](const auto& message) { return message.first == id; });
    };
    EXPECT_EQ(c->connect(peer), kResultOk);
    EXPECT_EQ(sent(path), 1);
    EXPECT_EQ(sent(takeover), 1);
    EXPECT_EQ(peer->FloatsFor(takeover), std::vector<float>{0.5f});
    EXPECT_EQ(c->connect(peer), kResultFalse) << "already connected";
    EXPECT_EQ(sent(path), 2);
    EXPECT_EQ(sent(takeover), 2);
    c->disconnect(peer);
    peer->release();
}

// Without a browser controller (its database could not be opened) the controls still come
// back to rest, a bank select fails and a program change leaves the controller working.
TEST_F(BrowserCommands, WithoutABrowserControllerTheControlsStillRest)
{
    const std::uint32_t browse = static_cast<std::uint32_t>(c->GetReservedVstId(3));
    const std::uint32_t first = c->GetFirstMidiCCHelperId();
    OnMessageThread([&] { browser->UpdatePlaylist("Gig", 0, false); });
    OnMessageThread([&] { c->GetPresetManager()->SetPresetBrowserController(nullptr); });
    browser = nullptr;
    for (double value : {1.0, 0.0 / 127.0, 63.0 / 127.0})
    {
        EXPECT_EQ(Host(browse, value), kResultOk);
        EXPECT_FLOAT_EQ(static_cast<float>(c->getParamNormalized(browse)),
                        value == 0.0 ? 0.0f : ControllerMidi::kStepRest);
    }
    EXPECT_EQ(Host(first, 0.0), kResultFalse) << "the playlist is out of reach";
    EXPECT_EQ(Host(c->GetProgramChangeId(), 5.0 / 127.0), kResultOk);
    const std::uint32_t volume = Id("Volume");
    EXPECT_EQ(Host(volume, 0.25), kResultOk);
    EXPECT_NEAR(c->getParamNormalized(volume), 0.25, 1e-6) << "the next change still runs";
}

} // namespace
