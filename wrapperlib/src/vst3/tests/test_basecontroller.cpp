// The edit controller linked into the test: start-up against the product's contents file and
// small fixtures, parameter ids, change routing, the message link and shut-down.
#include "wrapperlib/src/vst3/tests/controllertestsupport.h"
#include "jucevelmoralib/src/alookandfeel.h"
#include "wrapperlib/src/vst3/tests/vst3testhost.h"

#include "basictools/resources.h"
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "wrapperlib/src/velmoraprocessor/contentloader.h"
#include "wrapperlib/src/velmoraprocessor/controllermessages.h"
#include "wrapperlib/src/midi/outputhwdisplay.h"
#include "wrapperlib/src/vst3/basecontroller.h"
#include "wrapperlib/src/vst3/baseprocessor.h"
#include "wrapperlib/src/vst3/tests/statestreams.h"
#include "wrapperlib/tests/wrappertestsupport.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

namespace {

using namespace Steinberg;
using namespace Velmora;
using namespace Velmora::WrapperLib;
using PluginTest::ComponentHandler;
namespace fs = std::filesystem;
using ControllerTest::Drain;
using ControllerTest::OnMessageThread;

// The user's data folder of this test process (read once by the resources singleton).
const fs::path kUserData = ControllerTest::MakeUserDataFolder("halx_ctrl_user_");

// Reads in binary mode so the bytes arrive unchanged. A file that cannot be opened gives an empty
// string rather than an error, which is why the product start-up test asserts that the text is not
// empty before it goes on.
std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A small instrument: host parameters "Level" and "Cutoff", internal parameters, and the
// controls the test asks for.
std::string SmallContents(bool withLearnRecord, bool withSync, bool withHideOnMono)
{
    // Engine instances are process-wide: each file names its own.
    static int files = 0;
    // The count is spliced into the instance attribute, so the first call gives "Main1" and the
    // second "Main2". Level comes first in the host list and so gets id 0 with the default 0.25;
    // several tests use the bare id 0 and that default. The Cutoff element is left open here.
    std::string text = R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode version="1.0.0">
  <processor instance="Main)" + std::to_string(++files) + R"(" libname="halcyonxProcessor" libpath="unused" libpath64="../x86_64-linux"/>
  <vst>
    <param name="Level" defaultvalnorm="0.25" unit="%"/>
    <param name="Cutoff" defaultvalnorm="0.5")";
    // Either piece closes the Cutoff element; the first also marks it as hidden while the
    // instrument is mono, which the link test checks through the parameter's flags.
    text += withHideOnMono ? R"( hide-on-mono="1"/>)" : "/>";
    text += R"(
    <param name="Prefs" defaultvalnorm="0.5" savedinpreffile="1" processor_paramname="DONT_TRANSMIT_TO_ENGINE"/>
  </vst>
  <internal>
    <param name="PluginEnabled" processor_paramname="DONT_TRANSMIT_TO_ENGINE" defaultvalnorm="1"/>
    <param name="MIDI Assign" processor_paramname="DONT_TRANSMIT_TO_ENGINE" defaultvalnorm="0" notsetmodified="1"/>
    <param name="CurrentParamIdSelectedForMidiCCAssignment" processor_paramname="DONT_TRANSMIT_TO_ENGINE" defaultvalnorm="-1"/>
    <param name="MIDI Channel" processor_paramname="DONT_TRANSMIT_TO_ENGINE"><item text="All"/><item from="1" to="16"/></param>
)";
    // Leaving this record out makes initialize fail, as the "nolearn" start-up case expects, while
    // a file without StateSynchronisation still starts.
    if (withLearnRecord)
        text += R"(    <param name="ParamIdMidiAssignmentChanged" datasize="24" notsetmodified="1" processor_paramname="DONT_TRANSMIT_TO_ENGINE"/>
)";
    text += R"(    <param name="CPU" defaultvalnorm="0" notsetmodified="1"/>
)";
    // Link begins at 0.5 and stands for an internal float value in the routing and state tests.
    // Blob holds 8 bytes, and the routing test expects 12 bytes to be refused for it and 8 to be
    // taken.
    text += R"(    <param name="Link" defaultvalnorm="0.5"/>
    <param name="Blob" datasize="8"/>
    <param name="Mono" processor_paramname="DONT_TRANSMIT_TO_ENGINE" notsetmodified="1"><item text="Off"/><item text="On"/></param>
)";
    if (withSync)
        text += R"(    <param name="StateSynchronisation" defaultvalnorm="0" processor_paramname="DONT_TRANSMIT_TO_ENGINE" notsetmodified="1"/>
)";
    // WithParams and ActionsContents insert text by searching for the closing tags together with
    // their two leading blanks, so this indentation and that of the "vst" end tag must stay as
    // they are.
    text += "  </internal>\n</rootnode>\n";
    return text;
}

// A folder with one contents file, put first among the resource folders.
struct ContentsFolder
{
    // Must be built before the controller that reads it. The name serves as folder part and as
    // file name, and TestController adds the same ".xml" ending to its base name, so both have to
    // be given the same name. The process id keeps test processes that run side by side out of
    // each other's folders.
    ContentsFolder(const std::string& name, const std::string& text)
    {
        mFolder = fs::temp_directory_path() / ("halx_ctrl_" + name + "_" + std::to_string(::getpid()));
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
        // The temporary file stream is destroyed at the end of this statement, so the text is
        // flushed and closed before the folder is registered and anything can read it.
        std::ofstream(mFolder / (name + ".xml")) << text;
        Resources::GetInstance()->AddNewResourcesPath(mFolder.string() + "/");
        mName = name;
        // Each file describes the product afresh (one process reads many here).
        auto* descriptions = InstrumentParamDescArray::GetInstance();
        if (descriptions->Size() > 0)
            descriptions->At(0) = InstrumentParamDesc();
    }
    // Deletes the folder from disk but leaves its path registered with the resources singleton, so
    // folders made in one process should use different names.
    ~ContentsFolder() { fs::remove_all(mFolder); }
    fs::path mFolder;
    std::string mName;
};

// Records what the controller tells the start-up services.
class RecordingServices final : public IControllerServices
{
public:
    // Keeps a reference to the controller's own list, so a test reads and clears the recorded
    // calls through the controller.
    explicit RecordingServices(std::vector<std::string>& calls) : mCalls(calls) {}
    void LoadInitPreset() override { mCalls.push_back("LoadInitPreset"); }
    void CheckParamXmlInstrumentIds() override { mCalls.push_back("CheckParamXmlInstrumentIds"); }
    void CreatePresetManager(const std::string&) override { mCalls.push_back("CreatePresetManager"); }
    void CheckInstrumentsDatabase() override { mCalls.push_back("CheckInstrumentsDatabase"); }
    void ApplyPreferences() override { mCalls.push_back("ApplyPreferences"); }
    void FinishPresetManagerSetUp() override { mCalls.push_back("FinishPresetManagerSetUp"); }
    void ResetHardwareFilterDisplay() override { mCalls.push_back("ResetHardwareFilterDisplay"); }
    void SendUsageReport() override { mCalls.push_back("SendUsageReport"); }
    // Records the call before it throws, so a failing save still shows in the list. The shut-down
    // test uses this to see that DeletePresetManager follows a save that failed.
    void SavePreferences() override
    {
        mCalls.push_back("SavePreferences");
        if (mThrowOnSave)
            throw std::runtime_error("disk full");
    }
    void DeletePresetManager() override { mCalls.push_back("DeletePresetManager"); }
    // The number goes into the recorded text, so the program change test can compare one string,
    // such as "SelectPreset 64", and check the call and its rounding together.
    bool SelectPreset(std::int32_t n) override
    {
        mCalls.push_back("SelectPreset " + std::to_string(n));
        return true;
    }
    bool SelectBank(std::int32_t n) override
    {
        mCalls.push_back("SelectBank " + std::to_string(n));
        // Set to false by a test to act as a browser that refuses the bank; the controller is then
        // expected to answer the host's bank select with kResultFalse.
        return mBankAnswer;
    }
    bool IsPreloading() const override { return false; }
    bool IsLoadingPreset() const override { return false; }

    std::vector<std::string>& mCalls;
    bool mThrowOnSave = false;
    bool mBankAnswer = true;
};

// A controller that reads the contents file of the given base name. With recording on, its
// start-up services are replaced by a recorder; with recording off it keeps the services the base
// class has by itself, and mServicesView stays null.
class TestController : public BaseController
{
public:
    explicit TestController(const std::string& baseName, bool recording = true)
    {
        InitFileNames(baseName + ".xml");
        if (recording)
        {
            auto services = std::make_unique<RecordingServices>(mCalls);
            // The plain pointer is taken before the move, because afterwards the controller owns
            // the services. It is valid only as long as the controller keeps them.
            mServicesView = services.get();
            SetServices(std::move(services));
        }
    }
    std::vector<std::string> mCalls;
    RecordingServices* mServicesView = nullptr;
};

// Audio component side of the connection: decodes each message with the wrapper's reader.
class Peer final : public Vst::IConnectionPoint
{
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        return PluginTest::QueryOne<Vst::IConnectionPoint>(this, iid, obj);
    }
    PLUGINTEST_REFCOUNT
    tresult PLUGIN_API connect(Vst::IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API disconnect(Vst::IConnectionPoint*) override { return kResultOk; }
    // Keeps the identifier and the raw attribute of each message, and the decoded value only if
    // the wrapper's reader accepts the message. So mIds and mRaw grow together while mValues may
    // stay shorter. The bytes are copied into strings because the sender may release the message
    // as soon as this returns.
    tresult PLUGIN_API notify(Vst::IMessage* message) override
    {
        std::uint32_t id = 0;
        const void* payload = nullptr;
        std::uint64_t size = 0;
        mIds.push_back(message->getMessageID());
        const void* raw = nullptr;
        uint32 rawSize = 0;
        message->getAttributes()->getBinary(WrapperMessage::kParamAttribute, raw, rawSize);
        mRaw.emplace_back(static_cast<const char*>(raw), rawSize);
        if (WrapperMessage::ReadParamData(message, id, payload, size))
            mValues.emplace_back(id, std::string(static_cast<const char*>(payload), size));
        return kResultOk;
    }
    std::vector<std::string> mIds;
    std::vector<std::string> mRaw;
    std::vector<std::pair<std::uint32_t, std::string>> mValues;
};

// Where each change was seen: the value and whether on the message thread.
class Watcher final : public IParamListener
{
public:
    // A null or non-float value is recorded as -2, which lies outside the normalised range and so
    // cannot be mistaken for a real one. The thread is noted here, at the moment of the call,
    // since it cannot be found out later.
    void OnParamValueChanged(std::uint32_t, const ParamValue* value, std::int32_t kind) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mSeen.push_back({value != nullptr && value->IsFloat() ? value->GetFloat() : -2.0f, kind,
                         juce::MessageManager::existsAndIsCurrentThread()});
    }
    struct Seen
    {
        float value;
        std::int32_t kind;
        bool onMessageThread;
    };
    // Returns a copy made under the lock, so the test can walk through it while further changes
    // are still being recorded.
    std::vector<Seen> Get()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mSeen;
    }
    std::mutex mMutex;
    std::vector<Seen> mSeen;
};

// The data values a parameter was given, as texts.
class TextWatcher final : public IParamListener
{
public:
    void OnParamValueChanged(std::uint32_t, const ParamValue* value, std::int32_t) override
    {
        const void* data = nullptr;
        std::uint32_t size = 0;
        if (value != nullptr)
            value->GetRawData(data, size);
        // Copies the bytes with their length. An empty text therefore adds an entry of its own,
        // which is how the shut-down test tells a cleared display from one that was not written to
        // at all.
        mTexts.emplace_back(static_cast<const char*>(data), size);
    }
    std::vector<std::string> mTexts;
};

// Finds a slot 0 parameter by name. At each index the host parameter is tried before the internal
// one, and the search ends at the first index where neither exists, so the shorter list does not
// cut the longer one off. A missing name fails the test and returns 0, which is also the id of the
// first host parameter.
std::uint32_t IdOf(TestController& c, const std::string& name)
{
    for (std::uint32_t i = 0; i < 60000; ++i)
    {
        for (const bool internal : {false, true})
        {
            // The id is made from slot, index and the internal flag. For slot 0 this is the index
            // itself, with the top bit added for internal parameters, which is the form the end
            // check below uses.
            const std::uint32_t id = InternalParamIds::MakeParamId(0, i, internal);
            BaseParameter* p = c.FindParam(id);
            if (p != nullptr && p->GetName() == name)
                return id;
        }
        if (c.FindParam(i) == nullptr && c.FindParam(i | kInternalParamFlag) == nullptr)
            break;
    }
    ADD_FAILURE() << "no parameter " << name;
    return 0;
}

// VST3 strings are UTF-16, so the name is read through JUCE's UTF-16 pointer and converted to
// UTF-8 for comparison. The zeroed structure gives an empty name if the call fails and writes
// nothing.
std::string UnitName(TestController& c, int32 index)
{
    Vst::UnitInfo info{};
    EXPECT_EQ(c.getUnitInfo(index, info), kResultOk);
    return juce::String(juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(info.name)))
        .toStdString();
}

// --- start-up ----------------------------------------------------------------------------

TEST(ControllerStartUp, ProductContentsFileGivesTheIdsAndTablesOfTheController)
{
    const std::string text = ReadFile(HALX_PRODUCT_CONTENTS);
    ASSERT_FALSE(text.empty());
    ContentsFolder folder("halx_product", text);
    auto* host = new PluginTest::HostApplication();
    {
        // The controller lives in an inner block, so it is destroyed before the test gives up its
        // own reference to the host.
        TestController c("halx_product");
        ASSERT_EQ(c.initialize(host), kResultOk);
        EXPECT_TRUE(c.IsInitialised());

        // Start-up services in their order.
        const std::vector<std::string> order = {"LoadInitPreset",          "CheckParamXmlInstrumentIds",
                                                "CreatePresetManager",     "CheckInstrumentsDatabase",
                                                "ApplyPreferences",
                                                "FinishPresetManagerSetUp", "ResetHardwareFilterDisplay",
                                                "SendUsageReport"};
        EXPECT_EQ(c.mCalls, order);

        // Host parameters are slot 0's, id = index; every one is listed with the host.
        const int32 count = c.getParameterCount();
        // 16 channels with 130 controllers each give 2080 helpers, and 17 reserved parameters come
        // on top. The product must have more host parameters than these.
        ASSERT_GT(count, 2080 + 17);
        // A step of 97 samples the whole list without asking for each entry; any sampled entry
        // whose id differs from its index fails the test.
        for (int32 i = 0; i < count; i += 97)
        {
            Vst::ParameterInfo info{};
            ASSERT_EQ(c.getParameterInfo(i, info), kResultOk);
            EXPECT_EQ(info.id, static_cast<Vst::ParamID>(i));
        }
        // MIDI CC helpers and the program change below them.
        const std::uint32_t first = c.GetFirstMidiCCHelperId();
        // A helper's id is first + channel * 130 + controller, with the channel counted from 0.
        // The last one is first + 15 * 130 + 129 = first + 2079, so the list must end at first +
        // 2080. The program change is the first of the 17 reserved parameters, which puts it at
        // first - 17.
        ASSERT_NE(first, BaseController::kNoId);
        EXPECT_EQ(c.GetProgramChangeId(), first - 17);
        EXPECT_EQ(c.FindParam(c.GetProgramChangeId())->GetName(), "VST_ProgramChange");
        EXPECT_EQ(c.GetReservedVstId(0), static_cast<std::int32_t>(first - 17));
        EXPECT_NE(c.FindParam(first + 15 * 130 + 129), nullptr) << "last helper: channel 16, controller 129";
        EXPECT_EQ(first + 16 * 130, static_cast<std::uint32_t>(count)) << "helpers end the host list";

        // Internal ids carry the top bit; the learn record is 0x80000004, set at start-up to the
        // empty target (no parameter, controller or channel; full range).
        ASSERT_NE(c.FindParam(kParamIdMidiAssignmentChanged), nullptr);
        {
            const ParamValue record = c.GetInternalValue(kParamIdMidiAssignmentChanged);
            const void* bytes = nullptr;
            std::uint32_t size = 0;
            record.GetRawData(bytes, size);
            ASSERT_EQ(size, 24u);
            // The 24 bytes are read as four 32-bit integers at offset 0, a float at offset 16 and
            // a single byte at offset 20. They are copied out with memcpy because the data pointer
            // carries no promise of alignment for these types.
            std::int32_t ints[4] = {};
            float range = 0.0f;
            std::memcpy(ints, bytes, 16);
            std::memcpy(&range, static_cast<const char*>(bytes) + 16, 4);
            EXPECT_EQ(ints[0], -1);
            EXPECT_EQ(ints[1], -1);
            EXPECT_EQ(ints[2], -1);
            EXPECT_EQ(ints[3], 0);
            EXPECT_EQ(range, 1.0f);
            EXPECT_EQ(static_cast<const char*>(bytes)[20], 0);
        }
        EXPECT_EQ(c.FindParam(kParamIdMidiAssignmentChanged)->GetName(), "ParamIdMidiAssignmentChanged");
        // Each slot covers 60000 ids, so slot 1 starts at 60000 and a slot 3 would start at
        // 180000. With the top bit set, the first of these ids is the first internal parameter of
        // slot 1.
        EXPECT_EQ(c.FindParam(0x80000000u + 60000u), nullptr) << "slot 1 is empty";
        EXPECT_EQ(c.FindParam(3u * 60000u), nullptr) << "no slot 3";
        // The id comes back signed, so a valid internal id, with its top bit set, is negative.
        // Only -1 means "not found"; a test for values below zero would reject valid ids.
        const std::int32_t sync = c.GetCommonControlId(8);
        ASSERT_NE(sync, -1);
        EXPECT_NE(static_cast<std::uint32_t>(sync) & kInternalParamFlag, 0u);
        EXPECT_EQ(c.FindParam(static_cast<std::uint32_t>(sync))->GetName(), "State Synchronisation");

        // The name tables in their order.
        EXPECT_STREQ(BaseController::kCommonControlParams[0], "KeyboardNote1");
        EXPECT_STREQ(BaseController::kCommonControlParams[8], "StateSynchronisation");
        EXPECT_STREQ(BaseController::kCommonControlParams[36], "Slot2_TransposeOctave");
        EXPECT_STREQ(BaseController::kReservedVstParams[0], "VST_ProgramChange");
        EXPECT_STREQ(BaseController::kReservedVstParams[16], "Select ClavoraMk2 Filter");
        EXPECT_STREQ(BaseController::kReservedInternalParams[2], "MIDI Controller");
        EXPECT_STREQ(BaseController::kReservedInternalParams[5], "ShowLegacy");
        EXPECT_EQ(c.GetCommonControlParam(37), nullptr);
        // The table has 17 entries, 0 to 16, and there are three slots, 0 to 2, so each of these
        // two calls goes one past an end. The common control lookup above answers null instead of
        // throwing when its index is one past the end.
        EXPECT_THROW(c.GetReservedVstParam(17, 0), std::out_of_range);
        EXPECT_THROW(c.GetReservedVstParam(0, 3), std::out_of_range);
        EXPECT_NE(c.GetReservedVstParam(0, 0), nullptr);
        EXPECT_THROW(c.GetParamInterface(0x7FFFFFF0u), std::out_of_range);

        // Registration numbers.
        Watcher watcher;
        // The number grows by two with each registration, even when the same listener is added
        // again to the same parameter, and it runs on across parameters: 8 and 10 for id 0, then
        // 12 for id 1.
        EXPECT_EQ(c.RegisterController(0, &watcher), 8);
        EXPECT_EQ(c.RegisterController(0, &watcher), 10);
        EXPECT_EQ(c.RegisterController(1, &watcher), 12);
        // Removed as often as it was added, because the watcher lives on the stack and must not
        // stay registered.
        c.RemoveListener(0, &watcher);
        c.RemoveListener(0, &watcher);
        c.RemoveListener(1, &watcher);

        // One unit, the root; every bus belongs to it.
        EXPECT_EQ(c.getUnitCount(), 1);
        EXPECT_EQ(UnitName(c, 0), "Root");
        // Starts at a value that is not a valid answer here, so a call that reports success
        // without writing the unit would be noticed.
        Vst::UnitID unit = 99;
        EXPECT_EQ(c.getUnitByBus(Vst::kAudio, Vst::kOutput, 0, 0, unit), kResultOk);
        EXPECT_EQ(unit, 0);

        // Taken while this controller is already listed, so a refused initialize must leave the
        // number as it is and terminate must lower it by one.
        const std::size_t live = BaseController::GetLiveControllerCount();
        EXPECT_EQ(c.initialize(host), kResultFalse) << "a second initialize is refused";
        EXPECT_EQ(BaseController::GetLiveControllerCount(), live) << "and leaves the controller listed once";
        EXPECT_EQ(c.terminate(), kResultOk);
        EXPECT_EQ(BaseController::GetLiveControllerCount(), live - 1);
    }
    host->release();
}

TEST(ControllerStartUp, SmallContentsFiles)
{
    // One start-up per row. The learn record decides whether initialize succeeds; the
    // synchronisation parameter is optional, and without it GetCommonControlId(8) answers -1.
    struct Case
    {
        const char* name;
        bool learnRecord;
        bool sync;
        tresult expected;
    } cases[] = {
        {"complete", true, true, kResultOk},
        {"nolearn", false, true, kResultFalse},
        {"nosync", true, false, kResultOk},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        ContentsFolder folder(std::string("small_") + k.name, SmallContents(k.learnRecord, k.sync, false));
        auto* host = new PluginTest::HostApplication();
        {
            TestController c(folder.mName);
            EXPECT_EQ(c.initialize(host), k.expected);
            if (k.expected == kResultOk)
            {
                // The three own ones are Level, Cutoff and Prefs, so the total is 3 + 17 + 2080 =
                // 2100.
                EXPECT_EQ(c.getParameterCount(), 3 + 17 + 2080) << "three own, reserved and helpers";
                EXPECT_EQ(c.GetCommonControlId(8) != -1, k.sync);
                EXPECT_FALSE(c.FindParam(IdOf(c, "Level"))->GetName().empty());
                EXPECT_EQ(IdOf(c, "Level"), 0u);
                EXPECT_NEAR(c.getParamNormalized(0), 0.25, 1e-6);
            }
            else
            {
                // The contents reader already refuses a file without the learn record.
                EXPECT_FALSE(c.IsInitialised());
                EXPECT_EQ(c.getParameterCount(), 0);
                EXPECT_TRUE(c.mCalls.empty());
            }
            // Also called after a refused initialize. The answer is not checked here, since the
            // rows differ in whether there is anything to shut down.
            c.terminate();
        }
        host->release();
    }
}

// A host asks for every parameter's description and value when it makes an instance, from its
// own thread; the answers never wait for the plug-in's message thread, and they stay coherent
// while the message thread changes values and titles.
TEST(ControllerStartUp, HostReadsAnswerWhileTheMessageThreadIsBusy)
{
    ContentsFolder folder("hostreads", SmallContents(true, true, true));
    auto* host = new PluginTest::HostApplication();
    {
        TestController c(folder.mName);
        ASSERT_EQ(c.initialize(host), kResultOk);
        const std::uint32_t level = IdOf(c, "Level");

        // The message thread is held until the reads are done (or have given up).
        std::promise<void> readsDone;
        // A shared future is copied into the posted work, so the message thread holds its own
        // share of the state and does not depend on this function's variables. Its limit of 20
        // seconds is longer than the 10 seconds given to the reads, so reads that do wait for the
        // message thread are seen to time out.
        std::shared_future<void> released = readsDone.get_future().share();
        juce::MessageManager::callAsync([released] { released.wait_for(std::chrono::seconds(20)); });
        auto reads = std::async(std::launch::async, [&] {
            double sum = 0.0;
            for (int32 i = 0; i < c.getParameterCount(); ++i)
            {
                Vst::ParameterInfo info{};
                EXPECT_EQ(c.getParameterInfo(i, info), kResultTrue);
                sum += c.getParamNormalized(info.id);
            }
            return sum;
        });
        const bool answered = reads.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        // The message thread is released whatever the outcome. If the reads were in fact waiting
        // for it, get() below would otherwise sit until the 20 seconds were over.
        readsDone.set_value();
        EXPECT_TRUE(answered) << "the host's reads waited for the message thread";
        // Level alone adds 0.25, so a sum of zero would mean that the reads did not bring real
        // values.
        EXPECT_GT(reads.get(), 0.0);
        // Waits until the blocking work has left the message thread, so the next part starts with
        // that thread free.
        Drain();
        Vst::ParameterInfo outside{};
        EXPECT_EQ(c.getParameterInfo(-1, outside), kResultFalse);
        EXPECT_EQ(c.getParameterInfo(c.getParameterCount(), outside), kResultFalse);

        // Values and titles written on the message thread while a host thread reads them.
        std::atomic<bool> stop{false};
        std::thread reader([&] {
            // Reads without a pause until told to stop, so the reads overlap the writes below.
            // Level's id can serve as its list index because the two are equal for host
            // parameters.
            while (!stop.load())
            {
                Vst::ParameterInfo info{};
                c.getParameterInfo(static_cast<int32>(level), info);
                const double v = c.getParamNormalized(level);
                EXPECT_TRUE(v >= 0.0 && v <= 1.0);
            }
        });
        OnMessageThread([&] {
            // The last round is n = 199, which writes 199 % 10 = 9, hence 0.9, and this is the
            // value checked at the end. It also leaves the title at "Volume", so looking up
            // "Level" by name would no longer work after this loop.
            for (int n = 0; n < 200; ++n)
            {
                c.SetParamFromX(3, level, ParamValue(static_cast<float>(n % 10) / 10.0f));
                c.FindParam(level)->SetName(n % 2 == 0 ? "Level" : "Volume");
            }
        });
        stop.store(true);
        reader.join();
        EXPECT_NEAR(c.getParamNormalized(level), 0.9, 1e-6);
        c.terminate();
    }
    host->release();
}

// --- change routing ------------------------------------------------------------------------

struct Linked
{
    // A started controller with a component handler and a connected peer. The final Drain lets
    // work that was posted during start-up and connection run first, so a test begins with nothing
    // pending.
    explicit Linked(const std::string& name, bool hideOnMono = false, const char* hostName = "Halx test host")
        : folder(name, SmallContents(true, true, hideOnMono)), controller(name)
    {
        host = new PluginTest::HostApplication(hostName);
        EXPECT_EQ(controller.initialize(host), kResultOk);
        handler = new ComponentHandler();
        controller.setComponentHandler(handler);
        peer = new Peer();
        EXPECT_EQ(controller.connect(peer), kResultOk);
        Drain();
    }
    // Disconnects and terminates while handler, peer and host still exist, and gives up the test's
    // references only afterwards.
    ~Linked()
    {
        controller.disconnect(peer);
        controller.terminate();
        peer->release();
        handler->release();
        host->release();
    }
    // Declared before the controller, so the contents file is on disk before the controller is
    // built and is deleted after the controller is gone.
    ContentsFolder folder;
    TestController controller;
    PluginTest::HostApplication* host = nullptr;
    ComponentHandler* handler = nullptr;
    Peer* peer = nullptr;
};

// Sends the same value to a host parameter and to an internal one under each change kind. A kind
// that tells passes the host parameter to the component handler and the internal one to the peer,
// and neither gets the other's.
TEST(ControllerRouting, ChangeKindsStoreTellTheHostOrTheProcessor)
{
    Linked l("routing");
    TestController& c = l.controller;
    const std::uint32_t level = IdOf(c, "Level");
    const std::uint32_t link = IdOf(c, "Link");
    // Whether a kind stores the value, and whether it passes it on. Kind 6 does neither and
    // reaches the listeners only; kinds 0, 3 and 5 store silently, and the tests below use kind 3
    // to set a value without an edit or a message.
    struct Row
    {
        std::int32_t kind;
        bool stores;
        bool tells;
    } rows[] = {{0, true, false}, {1, true, true},  {2, true, true}, {3, true, false}, {4, true, true},
                {5, true, false}, {6, false, false}, {7, true, true}, {8, true, true},  {12, true, true}};
    float value = 0.1f;
    for (const Row& r : rows)
    {
        SCOPED_TRACE("kind " + std::to_string(r.kind));
        // The ten rows use 0.15, 0.20 and so on up to 0.60. Each value differs from the one
        // before, so for kind 6 the parameters still hold 0.40 when 0.45 is sent, and a value that
        // was not stored can be told from one that was.
        value += 0.05f;
        l.handler->mEdits.clear();
        l.peer->mValues.clear();
        Watcher watcher;
        c.RegisterController(level, &watcher);
        c.RegisterController(link, &watcher);
        OnMessageThread([&] {
            c.SetParamFromX(r.kind, level, ParamValue(value));
            c.SetParamFromX(r.kind, link, ParamValue(value));
        });
        // Compares two truth values, so a kind that stores when it should not fails just as one
        // that does not store.
        EXPECT_EQ(std::fabs(c.getParamNormalized(level) - value) < 1e-6, r.stores);
        EXPECT_EQ(std::fabs(c.GetInternalValue(link).GetFloat() - value) < 1e-6, r.stores);
        const auto seen = watcher.Get();
        // Both changes are made in one piece of work on the message thread, so entry 0 belongs to
        // Level and entry 1 to Link.
        ASSERT_EQ(seen.size(), 2u) << "the listeners hear every kind";
        EXPECT_EQ(seen[0].kind, r.kind);
        EXPECT_NEAR(seen[1].value, value, 1e-6);
        ASSERT_EQ(l.handler->mEdits.size(), r.tells ? 1u : 0u) << "host";
        if (r.tells)
        {
            EXPECT_EQ(l.handler->mEdits[0].first, level);
            EXPECT_NEAR(l.handler->mEdits[0].second, value, 1e-6);
        }
        ASSERT_EQ(l.peer->mValues.size(), r.tells ? 1u : 0u) << "processor";
        if (r.tells)
        {
            EXPECT_EQ(l.peer->mValues[0].first, link);
        }
        c.RemoveListener(level, &watcher);
        c.RemoveListener(link, &watcher);
    }
    // Values of the wrong type or size are refused.
    OnMessageThread([&] {
        ParamValue data;
        // Twelve bytes are wrong for both targets: Level takes a float, and Blob may hold 8 bytes.
        // The same buffer cut to 8 bytes is accepted.
        const char bytes[12] = {};
        data.SetData(bytes, sizeof bytes);
        EXPECT_FALSE(c.SetParamFromX(1, level, data));
        EXPECT_FALSE(c.SetParamFromX(1, IdOf(c, "Blob"), data)) << "more bytes than the default";
        data.SetData(bytes, 8);
        EXPECT_TRUE(c.SetParamFromX(1, IdOf(c, "Blob"), data));
        EXPECT_FALSE(c.SetParamFromX(1, 0x7FFFFFF0u, ParamValue(0.5f)));
    });
    // The value travels as "velmorawrapperlibmsg" / "setInternalParam": id, size, bytes.
    ASSERT_FALSE(l.peer->mRaw.empty());
    EXPECT_EQ(l.peer->mIds.back(), "velmorawrapperlibmsg");
    const std::string& raw = l.peer->mRaw.back();
    // Four bytes of id, four bytes of size and the 8 bytes of Blob make 16. The Blob change is the
    // last one sent, because the call after it names an unknown id and is refused.
    ASSERT_EQ(raw.size(), 16u);
    std::uint32_t id = 0, size = 0;
    std::memcpy(&id, raw.data(), 4);
    std::memcpy(&size, raw.data() + 4, 4);
    EXPECT_EQ(id, IdOf(c, "Blob"));
    EXPECT_EQ(size, 8u);
}

TEST(ControllerRouting, SetParamNormalizedEdgeValues)
{
    Linked l("edges");
    TestController& c = l.controller;
    const std::uint32_t level = IdOf(c, "Level");
    const std::uint32_t first = c.GetFirstMidiCCHelperId();
    const std::uint32_t programChange = c.GetProgramChangeId();
    // One host call per row, with the answer it must get and the value Level must have afterwards.
    // A null call means that the recorded service calls are not looked at. In the bank row the
    // helper is that of channel 3, controller 0, and 3/127 stands for bank 3.
    struct Case
    {
        const char* what;
        std::uint32_t id;
        double value;
        tresult result;
        double levelAfter;
        const char* call;
    } cases[] = {
        {"-1 is accepted and ignored", level, -1.0, kResultOk, 0.25, nullptr},
        {"above 1", level, 1.5, kResultFalse, 0.25, nullptr},
        {"below 0", level, -0.5, kResultFalse, 0.25, nullptr},
        {"NaN", level, std::nan(""), kResultFalse, 0.25, nullptr},
        {"unknown id", 59999u, 0.5, kResultFalse, 0.25, nullptr},
        {"bank select", first + 2 * 130 + 0, 3.0 / 127.0, kResultOk, 0.25, "SelectBank 3"},
        {"CC32 only moves its helper", first + 32, 0.7, kResultOk, 0.25, nullptr},
        {"a host value", level, 0.75, kResultOk, 0.75, nullptr},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        c.mCalls.clear();
        EXPECT_EQ(c.setParamNormalized(k.id, k.value), k.result);
        // The answer comes back at once, while an accepted change may still be waiting on the
        // message thread, so Level and the recorded calls are read after a Drain.
        Drain();
        EXPECT_NEAR(c.getParamNormalized(level), k.levelAfter, 1e-6);
        if (k.call != nullptr)
        {
            EXPECT_EQ(c.mCalls, std::vector<std::string>{k.call});
        }
    }
    EXPECT_NEAR(c.getParamNormalized(first + 32), 0.7, 1e-6);
    EXPECT_TRUE(l.handler->mEdits.empty()) << "the host's own changes are not sent back";
    // The first helper is channel 1, controller 0, so this is a bank select too. The refusal has
    // to show in the answer to the host itself.
    c.mServicesView->mBankAnswer = false;
    EXPECT_EQ(c.setParamNormalized(first, 0.0), kResultFalse) << "a refused bank";

    // A host value for a MIDI-learned parameter first releases the controller's helper.
    EXPECT_EQ(c.setParamNormalized(first + 130 + 7, 0.5), kResultOk);
    JuceVelmoraLib::MidiConfigRecord learned;
    learned.SetName("Learned");
    // Cells are addressed by controller and then by channel counted from 0, so this is controller
    // 7 on channel 2, the same pair as the helper at first + 130 + 7.
    learned.Cell(7, 1).assigned = true;
    learned.Cell(7, 1).paramId = static_cast<std::int32_t>(level);
    c.GetMidiConfigManager().SetMIDIConfig("Learned", learned);
    // Storing the table and choosing it are separate steps. The helper must still be at 0.5 after
    // both, which shows that it is the later host value for Level that sets it to 0.
    c.GetMidiConfigManager().SetCurrentMIDIConfig("Learned");
    Drain();
    EXPECT_NEAR(c.getParamNormalized(first + 130 + 7), 0.5, 1e-6);
    EXPECT_EQ(c.setParamNormalized(level, 0.3), kResultOk);
    Drain();
    EXPECT_NEAR(c.getParamNormalized(level), 0.3, 1e-6);
    EXPECT_NEAR(c.getParamNormalized(first + 130 + 7), 0.0, 1e-6) << "channel 2, controller 7 released";

    // Program change: value x 127, half away from zero.
    struct Rounding
    {
        float value;
        int preset;
    } roundings[] = {{0.0f, 0}, {63.5f / 127.0f, 64}, {63.49f / 127.0f, 63}, {1.0f, 127}, {0.5f, 64}};
    for (const Rounding& r : roundings)
    {
        c.mCalls.clear();
        OnMessageThread([&] { c.SetParamFromX(1, programChange, ParamValue(r.value)); });
        EXPECT_EQ(c.mCalls, std::vector<std::string>{"SelectPreset " + std::to_string(r.preset)}) << r.value;
    }
}

TEST(ControllerRouting, WithoutABrowserAProgramChangeIsLoggedAndTheDispatchGoesOn)
{
    ContentsFolder folder("nobrowser", SmallContents(true, true, false));
    auto* host = new PluginTest::HostApplication();
    {
        // Without the recorder the controller has no preset browser to hand the program change to.
        // The value set right after it goes through the same queue, so its arrival shows that the
        // message thread survived the first one.
        TestController c(folder.mName, false);
        ASSERT_EQ(c.initialize(host), kResultOk);
        // The host's program change reaches SetParamFromX on the message thread, which throws
        // there; the dispatch loop must survive it and run the next change.
        EXPECT_EQ(c.setParamNormalized(c.GetProgramChangeId(), 0.5), kResultOk);
        EXPECT_EQ(c.setParamNormalized(0, 0.9), kResultOk);
        Drain();
        EXPECT_NEAR(c.getParamNormalized(0), 0.9, 1e-6);
        c.terminate();
    }
    host->release();
}

// --- the link with the audio component --------------------------------------------------------

TEST(ControllerLink, ProcessorValuesAndOffThreadChangesRunOnTheMessageThreadInOrder)
{
    Linked l("link", true);
    TestController& c = l.controller;
    const std::uint32_t link = IdOf(c, "Link");
    const std::uint32_t level = IdOf(c, "Level");
    Watcher watcher;
    c.RegisterController(link, &watcher);
    c.RegisterController(level, &watcher);
    // Two changes per round from a thread that is not the message thread, one through the
    // connection and one direct. Rounds run from 0.01 to 0.50, so 100 changes must arrive.
    std::thread sender([&] {
        for (int k = 1; k <= 50; ++k)
        {
            const float v = static_cast<float>(k) / 100.0f;
            auto* message = PluginTest::MakeParamMessage(link, &v, 4);
            EXPECT_EQ(c.notify(message), kResultOk);
            // Released right after notify, while the change may still be queued, so the value has
            // to have been copied by then.
            message->release();
            // An off-thread change of the controller's own: routed to the message thread too.
            EXPECT_TRUE(c.SetParamFromX(3, level, ParamValue(v)));
        }
    });
    sender.join();
    // The sender has ended before this, so all of its changes were posted earlier than the empty
    // work that Drain waits for.
    Drain();
    const auto seen = watcher.Get();
    ASSERT_EQ(seen.size(), 100u);
    for (std::size_t i = 0; i < seen.size(); ++i)
    {
        EXPECT_TRUE(seen[i].onMessageThread) << i;
        // Entries come in pairs: 0 and 1 belong to round 1 and hold 0.01, 98 and 99 belong to
        // round 50 and hold 0.50. A change that overtook another would break this sequence.
        EXPECT_NEAR(seen[i].value, static_cast<float>(i / 2 + 1) / 100.0f, 1e-6) << "posting order " << i;
    }
    EXPECT_TRUE(l.peer->mValues.empty()) << "nothing goes back to the audio component";
    EXPECT_TRUE(l.handler->mEdits.empty());

    // "Mono" = 1 from the audio component: hide-on-mono parameters become read-only.
    const std::uint32_t cutoff = IdOf(c, "Cutoff");
    // Mono has the two items Off and On, so 1 selects On. This contents file was made with the
    // hide-on-mono mark on Cutoff; Level has no such mark and must stay automatable.
    const float on = 1.0f;
    auto* message = PluginTest::MakeParamMessage(IdOf(c, "Mono"), &on, 4);
    EXPECT_EQ(c.notify(message), kResultOk);
    message->release();
    Drain();
    Vst::ParameterInfo info{};
    ASSERT_EQ(c.getParameterInfo(static_cast<int32>(cutoff), info), kResultOk);
    EXPECT_EQ(info.flags & Vst::ParameterInfo::kCanAutomate, 0);
    EXPECT_NE(info.flags & Vst::ParameterInfo::kIsReadOnly, 0);
    ASSERT_EQ(c.getParameterInfo(static_cast<int32>(level), info), kResultOk);
    EXPECT_NE(info.flags & Vst::ParameterInfo::kCanAutomate, 0);
    // The changed flags have to be announced to the host through a restart request, since it read
    // the parameter descriptions earlier.
    EXPECT_FALSE(l.handler->mRestarts.empty());
    c.RemoveListener(link, &watcher);
    c.RemoveListener(level, &watcher);
}

// --- the state chunk -------------------------------------------------------------------------

// Accepts only the first half of what it is given.
class ShortStream final : public IBStream
{
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        return PluginTest::QueryOne<IBStream>(this, iid, obj);
    }
    PLUGINTEST_REFCOUNT
    tresult PLUGIN_API read(void*, int32, int32* numRead) override
    {
        if (numRead != nullptr)
            *numRead = 0;
        return kResultOk;
    }
    // Answers success although half of the bytes are missing, so the failure shows only to a
    // caller that compares the written count with what it asked for, as WritePresetDataToStream
    // does.
    tresult PLUGIN_API write(void*, int32 numBytes, int32* numWritten) override
    {
        if (numWritten != nullptr)
            *numWritten = numBytes / 2;
        return kResultOk;
    }
    tresult PLUGIN_API seek(int64, int32, int64* result) override
    {
        if (result != nullptr)
            *result = 0;
        return kResultOk;
    }
    tresult PLUGIN_API tell(int64* pos) override
    {
        if (pos != nullptr)
            *pos = 0;
        return kResultOk;
    }
};

// Saves the controller's state and returns the bytes, which RestoreController can hand back,
// changed or unchanged.
std::string ControllerChunk(TestController& c)
{
    PluginTest::ByteStream stream;
    EXPECT_EQ(c.getState(&stream), kResultOk);
    return stream.mBytes;
}

tresult RestoreController(TestController& c, const std::string& chunk)
{
    PluginTest::ByteStream stream(chunk);
    return c.setState(&stream);
}

// The statuses of the state synchronisation parameter the audio component was sent.
std::vector<float> SyncStatuses(Linked& l, std::uint32_t sync)
{
    // Read on the message thread: its timer sends some of them.
    std::vector<float> statuses;
    OnMessageThread([&] {
        // The peer keeps the values of all parameters in the order sent, so the filter by id
        // leaves the sequence of statuses. Each is sent as the 4 bytes of a float.
        for (const auto& [id, bytes] : l.peer->mValues)
            if (id == sync && bytes.size() == 4)
            {
                float v = 0.0f;
                std::memcpy(&v, bytes.data(), 4);
                statuses.push_back(v);
            }
    });
    return statuses;
}

// Plays the audio component: sends one float through the connection and returns when the message
// thread has dealt with it. It must not be followed by a check of work that is posted later by a
// timer.
void SendFromProcessor(TestController& c, std::uint32_t id, float value)
{
    auto* message = PluginTest::MakeParamMessage(id, &value, 4);
    EXPECT_EQ(c.notify(message), kResultOk);
    message->release();
    Drain();
}

// How the host hears that a restored state brought new values. Hosts hold their own locks
// around setState, and Ardour takes its lock again in restartComponent: where dispatch runs on
// the host's thread the restart follows the call; Ardour, which rereads every value after a
// state, is not asked; any other host hears of it within the call.
TEST(ControllerState, TheHostHearsOfARestoredStateWhereItsLocksAllowIt)
{
    // The first count is of restarts that reach the handler while setState is still running, the
    // second of all restarts after a Drain. For the test host off the message thread these are the
    // same single call; on the message thread it comes only after setState has returned.
    const struct Row
    {
        const char* host;
        bool onMessageThread;
        int withinTheCall;
        std::size_t restarts;
    } rows[] = {{"Halx test host", false, 1, 1}, {"Halx test host", true, 0, 1}, {"Ardour", false, 0, 0},
                {"Ardour", true, 0, 1}};
    int n = 0;
    for (const Row& r : rows)
    {
        SCOPED_TRACE(std::string(r.host) + (r.onMessageThread ? ", on the message thread" : ""));
        // The number gives each row a folder and contents file of its own.
        Linked l("restart" + std::to_string(n++), false, r.host);
        TestController& c = l.controller;
        const std::string chunk = ControllerChunk(c);
        Drain();
        l.handler->mRestarts.clear();
        const auto restore = [&] {
            // Marks the time in which a real host would hold its locks, so the handler can count
            // restarts that arrive within it separately from later ones.
            l.handler->mInHostCall = true;
            EXPECT_EQ(RestoreController(c, chunk), kResultOk);
            l.handler->mInHostCall = false;
        };
        if (r.onMessageThread)
            OnMessageThread(restore);
        else
            restore();
        EXPECT_EQ(l.handler->mRestartsInHostCall.load(), r.withinTheCall);
        // A restart put off until after the call is delivered on the message thread, so it has to
        // be waited for before the total is counted.
        Drain();
        const std::lock_guard<std::mutex> lock(l.handler->mMutex);
        EXPECT_EQ(std::count(l.handler->mRestarts.begin(), l.handler->mRestarts.end(), Vst::kParamValuesChanged),
                  static_cast<std::ptrdiff_t>(r.restarts));
    }
}

TEST(ControllerState, ChunkRoundTripsAndTheHandshakeHoldsProcessorValuesUntilConfirmed)
{
    Linked l("statechunk");
    TestController& c = l.controller;
    const std::uint32_t level = IdOf(c, "Level");
    const std::uint32_t link = IdOf(c, "Link");
    const std::uint32_t blob = IdOf(c, "Blob");
    const std::uint32_t sync = IdOf(c, "StateSynchronisation");
    JuceVelmoraLib::PresetDataId id;
    id.mName = "Warm Pad";
    id.mPack = "Strings";
    OnMessageThread([&] {
        // Kind 3 stores without an edit or a message. Both 0.75 and 0.125 are exact in binary, so
        // a difference after the round trip cannot come from rounding.
        c.SetParamFromX(3, level, ParamValue(0.75f));
        c.SetParamFromX(3, link, ParamValue(0.125f));
        ParamValue data;
        data.SetData("abcdefgh", 8);
        c.SetParamFromX(3, blob, data);
        c.SetCurrentPresetId(id);
        c.SetPresetModified(true);
    });
    const std::string chunk = ControllerChunk(c);
    // rfind with position 0 looks at the start of the text only, so this asks whether the chunk
    // begins with the archive's signature. The 22 is the length of the word that follows it.
    EXPECT_EQ(chunk.rfind("22 serialization::archive 10", 0), 0u);
    // Strings are stored as a length and then the text, so "1 1" is a one-character string holding
    // "1", the mark of a modified preset.
    EXPECT_NE(chunk.find("__STATE__RESERVED__MODIFIED 1 1"), std::string::npos) << chunk;
    EXPECT_EQ(chunk.find("StateSynchronisation"), std::string::npos) << "loading states are not saved";

    // Everything changes, then the chunk comes back.
    OnMessageThread([&] {
        c.SetParamFromX(3, level, ParamValue(0.1f));
        c.SetParamFromX(3, link, ParamValue(0.9f));
        ParamValue data;
        data.SetData("zzzzzzzz", 8);
        c.SetParamFromX(3, blob, data);
        c.SetCurrentPresetId(JuceVelmoraLib::PresetDataId());
        c.SetPresetModified(false);
    });
    // Forgets the traffic of the set-up, so what is found below was caused by the restore alone.
    l.peer->mValues.clear();
    l.handler->mEdits.clear();
    l.handler->mRestarts.clear();
    ASSERT_EQ(RestoreController(c, chunk), kResultOk);
    EXPECT_NEAR(c.getParamNormalized(level), 0.75, 1e-6);
    EXPECT_NEAR(c.GetInternalValue(link).GetFloat(), 0.125f, 1e-6);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.GetInternalValue(blob).GetBytes()), 8), "abcdefgh");
    EXPECT_EQ(c.GetCurrentPresetId().mName, "Warm Pad");
    EXPECT_EQ(c.GetCurrentPresetId().mPack, "Strings");
    EXPECT_TRUE(c.IsPresetModified());
    // Saving again must give the same bytes, which also covers stored fields that are not compared
    // one by one here.
    EXPECT_EQ(ControllerChunk(c), chunk);
    EXPECT_TRUE(l.handler->mEdits.empty()) << "a restored state is not an edit";
    EXPECT_EQ(l.handler->mRestarts, std::vector<int32>{Vst::kParamValuesChanged}) << "the host rereads the values";

    // Received (0.1) went out; until the audio component confirms, its values are refused.
    EXPECT_EQ(SyncStatuses(l, sync), std::vector<float>{0.1f});
    // Step 2 is the wait for the audio component. During it values from that side are dropped
    // rather than queued, so the 0.5 sent next must not appear, neither now nor after the
    // confirmation.
    EXPECT_EQ(c.GetStateSyncStep(), 2);
    EXPECT_TRUE(c.IsApplyingState());
    SendFromProcessor(c, link, 0.5f);
    EXPECT_NEAR(c.GetInternalValue(link).GetFloat(), 0.125f, 1e-6);

    // Loaded (0.4) from the audio component: confirmed (0.2), values flow again.
    SendFromProcessor(c, sync, 0.4f);
    EXPECT_EQ(c.GetStateSyncStep(), 5);
    EXPECT_FALSE(c.IsApplyingState());
    EXPECT_EQ(SyncStatuses(l, sync), (std::vector<float>{0.1f, 0.2f}));
    SendFromProcessor(c, link, 0.5f);
    EXPECT_NEAR(c.GetInternalValue(link).GetFloat(), 0.5f, 1e-6);
    // A late repetition changes nothing.
    SendFromProcessor(c, sync, 0.4f);
    EXPECT_EQ(SyncStatuses(l, sync).size(), 2u);
}

TEST(ControllerState, DamagedCutOrUnwritableChunksAreReportedAndChangeNothing)
{
    Linked l("statebad");
    TestController& c = l.controller;
    const std::uint32_t level = IdOf(c, "Level");
    const std::uint32_t sync = IdOf(c, "StateSynchronisation");
    // The chunk is saved with Level at 0.6, and Level then moves to 0.3. Any part of a bad chunk
    // that was applied after all would show as a value other than 0.3.
    OnMessageThread([&] { c.SetParamFromX(3, level, ParamValue(0.6f)); });
    const std::string good = ControllerChunk(c);
    OnMessageThread([&] { c.SetParamFromX(3, level, ParamValue(0.3f)); });
    std::string damaged = good;
    // The searched text is 11 characters long, so the three characters right after it are
    // overwritten and no longer form a number. The signature in front stays intact, which makes
    // the parser fail inside the record.
    damaged.replace(damaged.find("archive 10 ") + 11, 3, "x?!");
    const std::string cut = good.substr(0, good.size() / 2);
    l.peer->mValues.clear();
    for (const std::string* chunk : std::vector<const std::string*>{&damaged, &cut})
    {
        EXPECT_EQ(RestoreController(c, *chunk), kResultFalse);
        EXPECT_NEAR(c.getParamNormalized(level), 0.3, 1e-6);
        // A chunk is refused before the exchange with the audio component begins: no status is
        // sent and the step stays 0, so there is no hold that would need to be released later.
        EXPECT_FALSE(c.IsApplyingState());
        EXPECT_EQ(c.GetStateSyncStep(), 0);
    }
    EXPECT_TRUE(SyncStatuses(l, sync).empty()) << "the audio component is not held back";
    // No stream: nothing to restore.
    EXPECT_EQ(c.setState(nullptr), kResultOk);
    EXPECT_NEAR(c.getParamNormalized(level), 0.3, 1e-6);

    auto* shortStream = new ShortStream();
    EXPECT_EQ(c.getState(shortStream), kResultFalse) << "a short write is a failure";
    shortStream->release();
    EXPECT_EQ(c.getState(nullptr), kResultFalse);
}

// The controller's chunk and the component's chunk it is given answer a failure when nothing
// valid was read: no bytes, junk, a record whose last value is missing (its reader would take the
// next field for it and stop early), more than a chunk may hold. Nothing changes meanwhile; a
// whole component record brings the controller to the values the component plays.
TEST(ControllerState, NothingValidReadIsAFailure)
{
    Linked l("statenothing");
    TestController& c = l.controller;
    const std::uint32_t level = IdOf(c, "Level");
    OnMessageThread([&] { c.SetParamFromX(3, level, ParamValue(0.3f)); });
    JuceVelmoraLib::PresetData record;
    // Level is the only float value in the record, so the text has one place from which the value
    // can be cut, and a successful restore shows as 0.6.
    record.mValues["Level"] = 0.6f;
    record.mStrings["__STATE__RESERVED__MODIFIED"] = "0";
    std::ostringstream text;
    JuceVelmoraLib::PresetData::SaveToStream(text, record);
    const std::string whole = text.str();
    std::string missing = whole;
    // " 5 Level " is the name with its length and the blanks around it, 9 characters, so this
    // position is where the value begins. The erase takes the value and the blank after it, so a
    // reader finds the next field where it expects the number.
    const std::size_t value = missing.find(" 5 Level ") + 9;
    missing.erase(value, missing.find(' ', value) + 1 - value);
    std::string junk(1 << 20, '\0');
    std::uint32_t seed = 77;
    // A small generator with a fixed seed fills 1 MiB with the top byte of each step, so the junk
    // is the same on each run. The arithmetic is unsigned and wraps in a defined way.
    for (char& byte : junk)
        byte = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
    // The oversized case is one byte past the limit and holds blanks only, so it checks the size
    // limit itself. The whole record comes last because it moves Level to 0.6, while the rows
    // before it expect 0.3.
    const struct Case
    {
        const char* name;
        std::string chunk;
        tresult result;
    } cases[] = {{"no bytes", "", kResultFalse},
                 {"junk", junk, kResultFalse},
                 {"the last value missing", missing, kResultFalse},
                 {"more than a chunk holds", std::string(BaseProcessor::kMaxStateChunkSize + 1, ' '), kResultFalse},
                 {"a whole record", whole, kResultOk}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        PluginTest::ByteStream component(k.chunk);
        EXPECT_EQ(c.setComponentState(&component), k.result);
        // The failing chunks are given to setState as well, since both ways in must refuse the
        // same bytes. The good record goes through setComponentState only.
        if (k.result == kResultFalse)
        {
            EXPECT_EQ(RestoreController(c, k.chunk), kResultFalse);
            EXPECT_FALSE(c.IsApplyingState());
        }
        EXPECT_NEAR(c.getParamNormalized(level), k.result == kResultOk ? 0.6 : 0.3, 1e-6);
    }
    EXPECT_EQ(c.setComponentState(nullptr), kResultFalse);
}

TEST(ControllerState, OnlyTheExactModifiedMarkSetsTheModifiedFlag)
{
    Linked l("statemodified");
    TestController& c = l.controller;
    // The mark can raise the flag but not lower it: "0" or a missing entry leaves a preset that
    // was already modified as it was. Longer texts such as "11" and "true" are not taken for "1".
    struct Case
    {
        const char* mark; // null: no entry
        bool before;
        bool after;
    } cases[] = {{"1", false, true}, {"0", false, false}, {"0", true, true},   {"true", false, false},
                 {nullptr, false, false}, {nullptr, true, true}, {"11", false, false}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.mark != nullptr ? k.mark : "(none)");
        JuceVelmoraLib::PresetData record;
        if (k.mark != nullptr)
            record.mStrings["__STATE__RESERVED__MODIFIED"] = k.mark;
        OnMessageThread([&] {
            c.SetPresetModified(k.before);
            // Applies a record directly, without a stream. No wait for the audio component may
            // follow from this, which the check of IsApplyingState below confirms.
            EXPECT_EQ(c.setStateFromPresetData(record, true, true), kResultOk);
        });
        EXPECT_EQ(c.IsPresetModified(), k.after);
        EXPECT_FALSE(c.IsApplyingState());
    }
}

// What a host's stream delivered is the chunk, whatever the read answered; a count past what
// was asked for is a broken stream and restores nothing.
TEST(ControllerState, ChunksFromStreamsThatReadOddly)
{
    Linked l("stateodd");
    TestController& c = l.controller;
    const std::uint32_t level = IdOf(c, "Level");
    OnMessageThread([&] { c.SetParamFromX(3, level, ParamValue(0.6f)); });
    const std::string chunk = ControllerChunk(c);
    using Kind = Tests::OddReadStream::Kind;
    // The level column tells whether the chunk took effect: it was saved at 0.6, and Level is set
    // to 0.3 before each row. The first stream delivers all bytes and must restore; the second
    // claims 8 bytes more than asked for and must not.
    const struct Case
    {
        const char* name;
        Kind kind;
        tresult result;
        double level;
    } cases[] = {{"a short last read answered with a failure", Kind::kShortReadFails, kResultOk, 0.6},
                 {"a read reporting more than asked for", Kind::kOverReports, kResultFalse, 0.3}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        OnMessageThread([&] { c.SetParamFromX(3, level, ParamValue(0.3f)); });
        auto* stream = new Tests::OddReadStream(chunk, k.kind);
        EXPECT_EQ(c.setState(stream), k.result);
        stream->release();
        EXPECT_NEAR(c.getParamNormalized(level), k.level, 1e-6);
        // Confirms the state that the first row restored, so the second row does not start inside
        // an open wait. After the refused chunk there is nothing to confirm, and the controller
        // must still not be applying a state.
        SendFromProcessor(c, IdOf(c, "StateSynchronisation"), 0.4f);
        EXPECT_FALSE(c.IsApplyingState());
    }
}

// An audio component that never confirms does not keep the controller's values refused.
TEST(ControllerState, AnUnconfirmedStateEndsAfterTheWait)
{
    Linked l("statewait");
    TestController& c = l.controller;
    const std::uint32_t link = IdOf(c, "Link");
    const std::uint32_t sync = IdOf(c, "StateSynchronisation");
    const std::string chunk = ControllerChunk(c);
    l.peer->mValues.clear();
    ASSERT_EQ(RestoreController(c, chunk), kResultOk);
    EXPECT_TRUE(c.IsApplyingState());
    const auto start = std::chrono::steady_clock::now();
    // Polls every 20 ms from the test's own thread, which leaves the message thread free to run
    // the timer that ends the wait. The extra 3000 ms allow for a slow machine, and the loop ends
    // even if the wait does not.
    while (c.IsApplyingState() &&
           std::chrono::steady_clock::now() - start < std::chrono::milliseconds(BaseController::kStateSyncTimeoutMs + 3000))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(c.IsApplyingState());
    EXPECT_EQ(c.GetStateSyncStep(), 5);
    // Giving up sends the same 0.2 as a real confirmation, so the audio component sees the usual
    // end of the exchange.
    EXPECT_EQ(SyncStatuses(l, sync), (std::vector<float>{0.1f, 0.2f})) << "the audio component is released too";
    SendFromProcessor(c, link, 0.25f);
    EXPECT_NEAR(c.GetInternalValue(link).GetFloat(), 0.25f, 1e-6);
}

// --- shut-down -------------------------------------------------------------------------------

TEST(ControllerShutDown, EveryStepRunsAndTheUsersMidiLearnTableIsKept)
{
    ContentsFolder folder("shutdown", SmallContents(true, true, false));
    const std::string learnFile = BaseController::GetUserMidiLearnPath();
    // A prefix test: the path must begin with the folder that was made for this process.
    EXPECT_EQ(learnFile.rfind(kUserData.string(), 0), 0u) << learnFile << " is in the user's data folder";
    fs::remove(learnFile);
    auto* host = new PluginTest::HostApplication();
    {
        TestController c(folder.mName);
        ASSERT_EQ(c.initialize(host), kResultOk);
        JuceVelmoraLib::MidiConfigRecord record;
        record.SetName("Mine");
        // Controller 7 on channel 1, pointed at id 1, which is Cutoff. The second controller
        // further down looks for exactly this cell.
        record.Cell(7, 0).assigned = true;
        record.Cell(7, 0).paramId = 1;
        c.GetMidiConfigManager().SetMIDIConfig("Mine", record);
        c.GetMidiConfigManager().SetCurrentMIDIConfig("Mine");
        // Makes the first recorded step of the shut-down throw, so the test can see that the steps
        // behind it still run and that the learn table is saved all the same.
        c.mServicesView->mThrowOnSave = true;
        // The hardware display shows a text, and is cleared at the end.
        ASSERT_NE(c.GetReservedInternalId(3), -1) << "the reader adds the \"Hardware Display\" parameter";
        const auto display = static_cast<std::uint32_t>(c.GetReservedInternalId(3));
        ASSERT_NE(c.GetHardwareDisplay(), nullptr);
        OnMessageThread([&] { c.GetHardwareDisplay()->DisplayText("Halx V3"); });
        const ParamValue shown = c.GetInternalValue(display);
        const void* bytes = nullptr;
        std::uint32_t size = 0;
        shown.GetRawData(bytes, size);
        EXPECT_EQ(std::string(static_cast<const char*>(bytes), size), "Halx V3");
        TextWatcher hardware;
        // Registered after the text was shown, so the one entry expected later is the clearing
        // done by terminate.
        c.RegisterController(display, &hardware);

        const std::size_t live = BaseController::GetLiveControllerCount();
        // Drops the start-up calls, so the list compared below holds the shut-down only.
        c.mCalls.clear();
        EXPECT_EQ(c.terminate(), kResultFalse) << "failed steps are reported";
        EXPECT_EQ(c.mCalls, (std::vector<std::string>{"SavePreferences", "DeletePresetManager"}))
            << "the steps after a failure still run";
        EXPECT_EQ(hardware.mTexts, std::vector<std::string>{""}) << "the display is cleared";
        EXPECT_EQ(BaseController::GetLiveControllerCount(), live - 1);
        EXPECT_FALSE(c.IsInitialised());
        EXPECT_EQ(c.getParameterCount(), 0);
    }
    host->release();
    ASSERT_TRUE(fs::exists(learnFile));
    // The next start-up reads it back.
    host = new PluginTest::HostApplication();
    {
        // A new controller with the same contents file. The failing save belonged to the first
        // controller's services, so this one must shut down without an error.
        TestController c(folder.mName);
        ASSERT_EQ(c.initialize(host), kResultOk);
        ASSERT_TRUE(c.GetMidiConfigManager().ExistsMIDIConfig("Mine"));
        EXPECT_EQ(c.GetMidiConfigManager().GetMIDIConfig("Mine").Cell(7, 0).paramId, 1);
        EXPECT_EQ(c.terminate(), kResultOk);
    }
    host->release();
}

TEST(ControllerShutDown, TwoControllersShareTheLookAndFeelUntilTheLastEnds)
{
    ContentsFolder folder("two", SmallContents(true, true, false));
    auto* host = new PluginTest::HostApplication();
    {
        // The later checks count from zero, so no other controller may be alive in the process
        // here.
        ASSERT_EQ(BaseController::GetLiveControllerCount(), 0u);
        TestController a(folder.mName);
        TestController b(folder.mName);
        ASSERT_EQ(a.initialize(host), kResultOk);
        juce::LookAndFeel* shared = BaseController::GetSharedLookAndFeel();
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(shared, Velmora::JuceVelmoraLib::ALookAndFeel::GetInstance()) << "the library's look and feel";
        ASSERT_EQ(b.initialize(host), kResultOk);
        EXPECT_EQ(BaseController::GetLiveControllerCount(), 2u);
        EXPECT_EQ(BaseController::GetSharedLookAndFeel(), shared) << "the second does not replace it";
        // (JUCE's default look and feel lives on its desktop, which the first editor makes.)
        // Both run: a change of one does not reach the other.
        EXPECT_EQ(a.setParamNormalized(0, 0.6), kResultOk);
        Drain();
        EXPECT_NEAR(a.getParamNormalized(0), 0.6, 1e-6);
        EXPECT_NEAR(b.getParamNormalized(0), 0.25, 1e-6);
        EXPECT_EQ(a.terminate(), kResultOk);
        EXPECT_EQ(BaseController::GetSharedLookAndFeel(), shared) << "kept while one runs";
        EXPECT_EQ(b.setParamNormalized(0, 0.4), kResultOk);
        Drain();
        EXPECT_NEAR(b.getParamNormalized(0), 0.4, 1e-6);
        EXPECT_EQ(b.terminate(), kResultOk);
        // The shared look and feel goes with the last controller. It is checked after both have
        // terminated but while both objects still exist, so it is terminate and not the destructor
        // that lets it go.
        EXPECT_EQ(BaseController::GetSharedLookAndFeel(), nullptr);
        EXPECT_EQ(BaseController::GetLiveControllerCount(), 0u);
    }
    {
        // A controller destroyed without terminate is not left counted.
        TestController c(folder.mName);
        ASSERT_EQ(c.initialize(host), kResultOk);
        EXPECT_EQ(BaseController::GetLiveControllerCount(), 1u);
    }
    EXPECT_EQ(BaseController::GetLiveControllerCount(), 0u);
    host->release();
}

// The first controller reads the system's fonts on a thread of its own. A typeface asked for at
// once waits for that read, and so does the shut-down right after an initialize (JUCE's
// shut-down deletes the list the read builds). Each test runs in a process of its own: here is
// the process's first font use.
TEST(ControllerShutDown, TheFirstTypefaceAndTheShutDownWaitForTheFontScan)
{
    // The typeface makes JUCE's desktop, which takes ":0.0" when no display is named (anyone's
    // server, or none): a name that names no display keeps the process off every server.
    const char* named = std::getenv("DISPLAY");
    // An empty DISPLAY counts as unset, and a name given by the user is left alone. The result is
    // kept so that the variable is removed at the end only if this test set it.
    const bool unnamed = named == nullptr || *named == '\0';
    if (unnamed)
        setenv("DISPLAY", ":", 1);
    ContentsFolder folder("fonts", SmallContents(true, true, false));
    auto* host = new PluginTest::HostApplication();
    {
        TestController c(folder.mName);
        ASSERT_EQ(c.initialize(host), kResultOk);
        const juce::Font font(juce::Font::getDefaultSansSerifFontName(), 14.0f, juce::Font::plain);
        const juce::Typeface::Ptr typeface = font.getTypefacePtr();
        ASSERT_NE(typeface, nullptr);
        EXPECT_TRUE(typeface->getName().isNotEmpty()) << "a system typeface, not an empty stand-in";
        EXPECT_FALSE(juce::Font::findAllTypefaceNames().isEmpty());
        EXPECT_EQ(c.terminate(), kResultOk);
    }
    // Three rounds with nothing between the two calls, so terminate follows initialize as closely
    // as the test can arrange.
    for (int round = 0; round < 3; ++round)
    {
        TestController c(folder.mName);
        ASSERT_EQ(c.initialize(host), kResultOk);
        EXPECT_EQ(c.terminate(), kResultOk);
    }
    host->release();
    if (unnamed)
        unsetenv("DISPLAY");
}

} // namespace

namespace {

// --- parameter actions ---------------------------------------------------------------------------

// The small instrument with a discrete host "Mode" and two internal parameters that "Link" ties.
std::string ActionsContents()
{
    std::string text = SmallContents(true, true, false);
    const std::string vstEnd = "  </vst>";
    // Inserting before the end tag puts Mode behind Level, Cutoff and Prefs, so the ids of those
    // three stay what they are in the small file.
    text.insert(text.find(vstEnd), R"(    <param name="Mode"><item text="Soft"/><item text="Hard"/><item text="Wild"/></param>
)");
    const std::string link = R"(<param name="Link" defaultvalnorm="0.5"/>)";
    // The two linked parameters go right behind Link, with different defaults of 0.1 and 0.2, so
    // that turning the link on has a visible effect.
    text.insert(text.find(link) + link.size(), R"(
    <param name="L1" defaultvalnorm="0.1"/>
    <param name="L2" defaultvalnorm="0.2"/>)");
    return text;
}

TEST(ControllerActions, ResetAndLinkedParametersWorkThroughTheController)
{
    ContentsFolder folder("actions", ActionsContents());
    // The actions file is the contents file's base name with "_actions.xml" in the same folder. It
    // has to be written before the controller is built, because the controller is asked for the
    // file's path before it is initialized.
    std::ofstream(folder.mFolder / "actions_actions.xml") << R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <param_reseter src="Mode">
    <child name="Soft"><param name="Level" defaultvalnorm="0.1"/></child>
    <child name="Hard"><param name="Level" defaultvalnorm="0.9"/></child>
    <child name="Wild"/>
    <all><param name="Cutoff" defaultvalnorm="0.75"/></all>
  </param_reseter>
  <param_linked link="Link"><param name="L1"/><param name="L2"/></param_linked>
</rootnode>
)";
    auto* host = new PluginTest::HostApplication();
    {
        TestController c(folder.mName);
        ASSERT_FALSE(c.GetActionsXml().empty());
        ASSERT_EQ(c.initialize(host), kResultOk);
        // One action for the reseter and one for the linked group.
        ASSERT_EQ(c.GetSlotParamActions(0).mActions.size(), 2u) << "built at start-up from the actions file";
        auto* handler = new ComponentHandler();
        c.setComponentHandler(handler);
        const std::uint32_t level = IdOf(c, "Level");
        const std::uint32_t cutoff = IdOf(c, "Cutoff");
        const std::uint32_t mode = IdOf(c, "Mode");
        const std::uint32_t linkId = IdOf(c, "Link");
        const std::uint32_t l1 = IdOf(c, "L1");
        const std::uint32_t l2 = IdOf(c, "L2");

        // The host picks "Hard": the reseter sets the value list, then the shared list, and the
        // host hears of both.
        ASSERT_EQ(c.setParamNormalized(mode, 0.5), kResultOk);
        Drain();
        EXPECT_NEAR(c.getParamNormalized(level), 0.9, 1e-6);
        EXPECT_NEAR(c.getParamNormalized(cutoff), 0.75, 1e-6);
        // Searches the edits sent to the host for an id with a value, because the order and the
        // number of edits are not what is being tested.
        const auto heard = [&](std::uint32_t id, double value) {
            return std::any_of(handler->mEdits.begin(), handler->mEdits.end(), [&](const auto& edit) {
                return edit.first == id && std::abs(edit.second - value) < 1e-6;
            });
        };
        EXPECT_TRUE(heard(level, 0.9));
        EXPECT_TRUE(heard(cutoff, 0.75));
        // "Soft" after the user moved Cutoff: both lists apply again.
        ASSERT_EQ(c.setParamNormalized(cutoff, 0.3), kResultOk);
        ASSERT_EQ(c.setParamNormalized(mode, 0.0), kResultOk);
        Drain();
        EXPECT_NEAR(c.getParamNormalized(level), 0.1, 1e-6);
        EXPECT_NEAR(c.getParamNormalized(cutoff), 0.75, 1e-6);

        // Link on: the linked parameters take the first one's value, then move together.
        const auto value = [&](std::uint32_t id) {
            const ParamValue v = c.GetInternalValue(id);
            return v.IsFloat() ? v.GetFloat() : -2.0f;
        };
        // Compared with L1's current value rather than a number: both must be equal once the link
        // is on. The next step writes L2, which shows that the link works from either side and not
        // just from the first parameter.
        OnMessageThread([&] { c.SetParamFromX(1, linkId, ParamValue(1.0f)); });
        EXPECT_FLOAT_EQ(value(l2), value(l1));
        OnMessageThread([&] { c.SetParamFromX(1, l2, ParamValue(0.6f)); });
        EXPECT_FLOAT_EQ(value(l1), 0.6f);
        OnMessageThread([&] { c.SetParamFromX(1, linkId, ParamValue(0.0f)); });
        // With the link off, L1 goes to 0.25 while L2 must keep the 0.6 it got while they were
        // tied.
        OnMessageThread([&] { c.SetParamFromX(1, l1, ParamValue(0.25f)); });
        EXPECT_FLOAT_EQ(value(l2), 0.6f) << "independent again once the link is off";

        // Terminate deletes the actions before the parameters they watch.
        EXPECT_EQ(c.terminate(), kResultOk);
        EXPECT_TRUE(c.GetSlotParamActions(0).mActions.empty());
        handler->release();
    }
    host->release();
}

TEST(ControllerActions, ADamagedActionsFileFailsTheStartUpWithItsReason)
{
    ContentsFolder folder("badactions", ActionsContents());
    // Level has no list of items, so it is continuous and cannot be the source of a reseter. The
    // error in this second file must fail initialize although the contents file itself is good.
    std::ofstream(folder.mFolder / "badactions_actions.xml")
        << R"(<rootnode><param_reseter src="Level"/></rootnode>)";
    auto* host = new PluginTest::HostApplication();
    {
        TestController c(folder.mName);
        EXPECT_EQ(c.initialize(host), kResultFalse) << "a discrete source is required";
        EXPECT_EQ(c.terminate(), kResultOk);
    }
    host->release();
}

TEST(ControllerActions, TheProductActionsFileLoads)
{
    std::string text = ReadFile(HALX_PRODUCT_CONTENTS);
    // Engine instances are process-wide: this copy names its own.
    const std::string instance = R"(instance="halcyonxProcessor")";
    // Asserted first, because replace throws when it is given the position of a text that was not
    // found.
    ASSERT_NE(text.find(instance), std::string::npos);
    text.replace(text.find(instance), instance.size(), R"(instance="ActionsCopy")");
    ContentsFolder folder("halx_actions", text);
    // Copied under the name that belongs to this folder's contents file; under its own file name
    // it would not match the base name "halx_actions".
    std::ofstream(folder.mFolder / "halx_actions_actions.xml")
        << ReadFile(fs::path(HALX_PRODUCT_CONTENTS).parent_path() / "halcyonx_vst3_actions.xml");
    auto* host = new PluginTest::HostApplication();
    {
        TestController c(folder.mName);
        ASSERT_EQ(c.initialize(host), kResultOk);
        // The number of actions in the product's file, to be changed along with it.
        EXPECT_EQ(c.GetSlotParamActions(0).mActions.size(), 94u);
        EXPECT_EQ(c.terminate(), kResultOk);
    }
    host->release();
}

} // namespace

namespace {

// --- slot controls and the mapping manager ---------------------------------------------------------

std::uint32_t IdIn(TestController& c, std::uint32_t slot, const std::string& name)
{
    for (const bool internal : {false, true})
        for (std::uint32_t i = 0; i < 3000; ++i)
        {
            BaseParameter* p = c.FindParam(InternalParamIds::MakeParamId(slot, i, internal));
            if (p == nullptr)
                break;
            if (p->GetName() == name)
                return p->GetId();
        }
    ADD_FAILURE() << "no parameter " << name << " in slot " << slot;
    return 0;
}

// Adds host parameters before the end of the "vst" list and internal ones before the end of
// the "internal" list of a contents text.
std::string WithParams(std::string text, const std::string& vst, const std::string& internal)
{
    text.insert(text.find("  </vst>"), vst);
    text.insert(text.find("  </internal>"), internal);
    return text;
}

// Answers -2 for an unknown parameter or one without a float value; no normalised value can equal
// that, so a comparison with an expected value fails.
float FloatOf(TestController& c, std::uint32_t id)
{
    BaseParameter* p = c.FindParam(id);
    return p != nullptr && p->GetValue() != nullptr && p->GetValue()->IsFloat() ? p->GetValue()->GetFloat() : -2.0f;
}

TEST(ControllerSlots, SlotControlsFanOutToTheLoadedSlots)
{
    const std::string helpers = R"(    <param name="VST3_PitchBend" defaultvalnorm="0.5"/>
    <param name="VST3_CtrlModWheel" defaultvalnorm="0"/>
    <param name="Panic" defaultvalnorm="0"/>
)";
    // Both files name the same engine instance (the slot file's is looked up, not added).
    const std::string base = SmallContents(true, true, false);
    ContentsFolder folder("fanout", WithParams(base, helpers + R"(    <param name="OnlySlot2_VST3_CtrlModWheel" defaultvalnorm="0"/>
    <param name="SlotTransfer1_VST3_PitchBend" defaultvalnorm="1"/>
)", ""));
    // The instrument loaded into slots 1 and 2: its own pitch bend and panic; its MIDI-learn file
    // puts the modulation wheel (controller 1, channel 1) on "Vibrato".
    const fs::path slotFile = folder.mFolder / "slotinstrument.xml";
    std::ofstream(slotFile) << WithParams(base, R"(    <param name="VST3_PitchBend" defaultvalnorm="0.5"/>
    <param name="Panic" defaultvalnorm="0"/>
    <param name="Vibrato" defaultvalnorm="0"/>
)", "");
    auto* host = new PluginTest::HostApplication();
    {
        TestController c(folder.mName);
        ASSERT_EQ(c.initialize(host), kResultOk);
        WrapperTest::LogCapture log({"description", "internal", "parameters"});
        // Reads the slot's contents file as instrument 2. This has to come before the parameters
        // are made, because it fills the description from which both the id of Vibrato and the
        // slots' parameters are taken.
        ContentLoader loader(2, {});
        ASSERT_NE(loader.Load(slotFile.string(), "test"), ContentLoader::kReadFailed) << log.All();
        std::uint32_t vibrato = 0;
        ASSERT_TRUE(InstrumentParamDescArray::GetInstance()->At(2).GetParamIdFromName("Vibrato", vibrato));
        JuceVelmoraLib::MidiConfigRecord record;
        record.SetName("Slot");
        // Controller 1 on channel 1, the modulation wheel, is put on the slot instrument's
        // Vibrato. The id comes from the instrument's description, so it is not bound to one of
        // the slots.
        record.Cell(1, 0).assigned = true;
        record.Cell(1, 0).paramId = static_cast<std::int32_t>(vibrato);
        JuceVelmoraLib::MidiConfigManager learn;
        learn.SetMIDIConfig("Slot", record);
        learn.SetCurrentMIDIConfig("Slot");
        const fs::path learnFile =
            kUserData / "Velmora" / JuceVelmoraLib::GetInstrumentName(2) / "resources" / "plugin.prefmidi.xml";
        // The learn file has to be in place before the slots are filled below, since the wheel's
        // targets in the slots come from it.
        fs::create_directories(learnFile.parent_path());
        ASSERT_TRUE(learn.SaveMIDIConfigs(learnFile.string()));
        // Puts instrument 2 into slot 1 and then into slot 2, on the message thread like the other
        // changes to the controller in this test.
        OnMessageThread([&] {
            c.CreateAndAddAllParameters(1, 2);
            c.CreateAndAddAllParameters(2, 2);
        });
        const std::uint32_t bend = IdIn(c, 0, "VST3_PitchBend");
        const std::uint32_t wheel = IdIn(c, 0, "VST3_CtrlModWheel");
        const std::uint32_t wheel2 = IdIn(c, 0, "OnlySlot2_VST3_CtrlModWheel");
        const std::uint32_t panic = IdIn(c, 0, "Panic");
        const std::uint32_t transfer1 = IdIn(c, 0, "SlotTransfer1_VST3_PitchBend");
        const std::uint32_t level = IdIn(c, 0, "Level");
        // A control and the slot parameters it must reach, in slot order. The wheel reaches
        // Vibrato through the learn file, whereas pitch bend and panic reach the parameters of the
        // same name. The "OnlySlot2_" control leaves slot 1 out. Level is no slot control, and a
        // parameter that already lives in a slot does not fan out further.
        struct Case
        {
            std::uint32_t control;
            std::vector<std::uint32_t> expected;
        };
        const Case cases[] = {
            {wheel, {IdIn(c, 1, "Vibrato"), IdIn(c, 2, "Vibrato")}},
            {wheel2, {IdIn(c, 2, "Vibrato")}},
            {bend, {IdIn(c, 1, "VST3_PitchBend"), IdIn(c, 2, "VST3_PitchBend")}},
            {panic, {IdIn(c, 1, "Panic"), IdIn(c, 2, "Panic")}},
            {level, {}},
            {IdIn(c, 1, "Vibrato"), {}},
        };
        for (const Case& k : cases)
        {
            std::vector<std::uint32_t> ids;
            OnMessageThread([&] { c.CollectSlotParamsForControl(k.control, ids); });
            EXPECT_EQ(ids, k.expected) << "control " << k.control;
        }
        // The transfer switch of slot 1 at 0: pitch bend reaches slot 2 only.
        OnMessageThread([&] { c.SetParamFromX(3, transfer1, ParamValue(0.0f)); });
        std::vector<std::uint32_t> ids;
        OnMessageThread([&] { c.CollectSlotParamsForControl(bend, ids); });
        EXPECT_EQ(ids, std::vector<std::uint32_t>{IdIn(c, 2, "VST3_PitchBend")});

        // Through the host: the wheel moves both slots' targets.
        ASSERT_EQ(c.setParamNormalized(wheel, 0.7), kResultOk);
        Drain();
        EXPECT_FLOAT_EQ(FloatOf(c, IdIn(c, 1, "Vibrato")), 0.7f);
        EXPECT_FLOAT_EQ(FloatOf(c, IdIn(c, 2, "Vibrato")), 0.7f);
        EXPECT_EQ(c.terminate(), kResultOk);
        // Removes the learn file and its folder, so another load of instrument 2 in this process
        // would not pick the mapping up.
        fs::remove_all(kUserData / "Velmora" / JuceVelmoraLib::GetInstrumentName(2));
    }
    host->release();
}

TEST(ControllerSlots, AMappedKnobDrivesItsTargetThroughTheController)
{
    ContentsFolder folder("mapped", WithParams(SmallContents(true, true, false),
                                               R"(    <param name="Knob1" defaultvalnorm="0" mappable="1" mapping_param="Knob1Map" mapped_slot="0"/>
)",
                                               R"(    <param name="Knob1Map" is_mapping_param="1"/>
)"));
    // Names the mappable knob and lists Cutoff as a destination. It lies next to the contents file
    // and must exist before initialize, because the manager's mappables are checked right after
    // it.
    std::ofstream(folder.mFolder / "mapping.pref.xml") << R"(<?xml version="1.0"?>
<rootnode>
  <param name="Knob1" dest_slot="0" default_mapping="0" allow_empty="1"><dest name="Cutoff"/></param>
</rootnode>)";
    auto* host = new PluginTest::HostApplication();
    {
        TestController c(folder.mName);
        ASSERT_EQ(c.initialize(host), kResultOk);
        auto* handler = new ComponentHandler();
        c.setComponentHandler(handler);
        ParamMappingMgr* mapping = c.GetParamMappingMgr();
        ASSERT_NE(mapping, nullptr);
        const std::uint32_t knob = IdIn(c, 0, "Knob1");
        const std::uint32_t cutoff = IdIn(c, 0, "Cutoff");
        ASSERT_EQ(mapping->GetMappables().count(static_cast<std::int32_t>(knob)), 1u)
            << "the manager was given the controller's parameters and its file";
        // Sets the mapping by hand and then reads it back, so a failure of the value test below
        // cannot be due to a mapping that was not made.
        OnMessageThread([&] {
            mapping->AssignMapping(static_cast<std::int32_t>(knob), static_cast<std::int32_t>(cutoff), 0);
        });
        std::vector<std::int32_t> targets;
        OnMessageThread([&] { mapping->GetMappedParamsOf(static_cast<std::int32_t>(knob), targets); });
        ASSERT_EQ(targets, std::vector<std::int32_t>{static_cast<std::int32_t>(cutoff)});

        // Clears edits that the assignment may have caused, so an edit of Cutoff found later
        // belongs to the knob's move.
        handler->mEdits.clear();
        ASSERT_EQ(c.setParamNormalized(knob, 0.8), kResultOk);
        Drain();
        EXPECT_NEAR(c.getParamNormalized(cutoff), 0.8, 1e-6) << "the target follows its source";
        EXPECT_TRUE(std::any_of(handler->mEdits.begin(), handler->mEdits.end(),
                                [&](const auto& edit) { return edit.first == cutoff; }))
            << "the host hears of the target's change";
        EXPECT_EQ(c.terminate(), kResultOk);
        handler->release();
    }
    host->release();
}

} // namespace

namespace {

// Runs the same steps under two host names. The chunk is restored and deliberately not confirmed,
// so the change is made while the controller still waits for the audio component.
TEST(ControllerRouting, UnderTheMakersWrapperNoHostParameterLeavesWhileAStateLoads)
{
    for (const bool wrapper : {false, true})
    {
        SCOPED_TRACE(wrapper ? "wrapper host" : "other host");
        Linked l(wrapper ? "wrapped" : "unwrapped", false, wrapper ? "Velmora AAX Wrapper" : "Halx test host");
        TestController& c = l.controller;
        const std::uint32_t level = IdOf(c, "Level");
        const std::string chunk = ControllerChunk(c);
        ASSERT_EQ(RestoreController(c, chunk), kResultOk);
        ASSERT_TRUE(c.IsApplyingState()) << "waiting for the audio component";
        l.handler->mEdits.clear();
        // Kind 1 normally stores and tells the host, as the routing table shows. Under the
        // wrapper's name the telling must be left out during the wait, while the value is stored
        // in both cases.
        OnMessageThread([&] { c.SetParamFromX(1, level, ParamValue(0.9f)); });
        const bool told = std::any_of(l.handler->mEdits.begin(), l.handler->mEdits.end(),
                                      [&](const auto& edit) { return edit.first == level; });
        EXPECT_EQ(told, !wrapper);
        EXPECT_NEAR(c.getParamNormalized(level), 0.9, 1e-6) << "stored either way";
    }
}

} // namespace
