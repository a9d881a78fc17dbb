/*
 * Drives OutputHWDisplay without real timers or a plugin: the fixture is itself the display's host
 * and answers from a fake parameter manager. ShowParameterValue stores a text and starts timers,
 * Fire plays a timer's expiry by hand, and whatever the display then sends comes back through
 * PostParamToMessageThread into the posted list. DisplayText takes the short way and posts without
 * a timer. Tests steer the host's answers through the public-style flags and the mapping table
 * before they call the display.
 */
#include "wrapperlib/src/midi/hardwaremessages.h"
#include "wrapperlib/src/midi/outputhwdisplay.h"

#include "wrapperlib/src/params/paramdescriptor.h"
#include "wrapperlib/tests/fakeparammanager.h"
#include "wrapperlib/tests/wrappertestsupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace Velmora::WrapperLib;

namespace {

// Records timer requests instead of waiting for them. A started timer stays running until Stop is
// called, so a test decides when it expires, and the start count tells a fresh start from a timer
// that was simply left running.
class FakeTimers : public OutputHWDisplay::Timers
{
public:
    void Start(int id, int ms) override
    {
        running[id] = true;
        intervals[id] = ms;
        ++starts[id];
    }
    void Stop(int id) override { running[id] = false; }
    bool IsRunning(int id) const override
    {
        const auto found = running.find(id);
        // An id that was never started reads as stopped, and the lookup adds no entry for it.
        return found != running.end() && found->second;
    }
    std::map<int, bool> running;
    std::map<int, int> intervals;
    std::map<int, int> starts;
};

class DisplayTest : public ::testing::Test, public OutputHWDisplay::Host
{
protected:
    void SetUp() override
    {
        ParamDescriptor& cutoff = mParams.AddVst("Cutoff");
        // With this linear range a normalised 0.5 becomes 1200, the number the expected texts use.
        cutoff.mMapping = Velmora::MappingTools::Mapping(0.0f, 2400.0f, "linear");
        cutoff.mUnitName = "Hz";
        mParams.AddVst("ABCDEFGHIJKLMNO");
        ParamDescriptor& wave = mParams.AddVst("Wave");
        wave.mIsDiscrete = true;
        wave.mDiscreteValues = {"Saw", "Square", "Triangle"};
        ParamDescriptor& one = mParams.AddVst("Single");
        one.mIsDiscrete = true;
        one.mDiscreteValues = {"Only"};
        // Without flags the parameter can't be automated by the host, and the display must ignore
        // it.
        mParams.AddVst("Hidden").mVstFlags = 0;
        mParams.AddVst("Knob").mMappable = true;
        mParams.AddVst("Macro").mMappable = true;
        ParamDescriptor& many = mParams.AddVst("Many");
        many.mMappable = true;
        // Two mappings leave no single destination to show, so this parameter is displayed under
        // its own name although it is mappable.
        many.mNbMapping = 2;
        mParams.AddVst("Long").mUnitName = "units of something long";
        // The 32 bytes given here are the limit to which DisplayText cuts its texts.
        mParams.AddInternalData("Hardware Display", 0).mData.SetData(nullptr, 32);
        mParams.BuildParams();
        auto timers = std::make_unique<FakeTimers>();
        // The raw pointer has to be taken before the move, which leaves the local unique_ptr
        // empty. Ownership passes to the display's constructor.
        mTimers = timers.get();
        mDisplay = std::make_unique<OutputHWDisplay>(*this, std::move(timers));
    }

    // Host
    IParamManager* GetParamManager() override { return &mParams; }
    const ParamDescriptor* FindParamDescriptor(std::uint32_t id) override
    {
        // The id is first looked up among the known ones, so an unknown id such as 0x7FFFFFF0
        // gives null and never reaches GetDescriptor.
        for (const auto& [name, index] : mParams.mDesc->mNameToParamIndex)
            if (static_cast<std::uint32_t>(index) == id)
                return &mParams.mProxy.GetDescriptor(id);
        return nullptr;
    }
    bool FollowMapping(std::uint32_t id, std::string& name, std::uint32_t& destination) override
    {
        // Counted before the lookup, so failed attempts count too. The cycle test relies on this
        // to see how many steps were taken.
        ++followed;
        const auto found = mapping.find(id);
        if (found == mapping.end())
            return false;
        name = found->second.first;
        destination = found->second.second;
        return true;
    }
    bool GetHardwareDisplayParamId(std::uint32_t& id) override
    {
        if (!hasDisplay)
            return false;
        id = mParams.Id("Hardware Display");
        return true;
    }
    void PostParamToMessageThread(std::int32_t kind, std::int32_t change, std::uint32_t id, const ParamValue& value) override
    {
        EXPECT_EQ(kind, 0);
        EXPECT_EQ(change, 2);
        EXPECT_EQ(id, mParams.Id("Hardware Display"));
        // The length is passed explicitly because the text is raw data. The comparison then also
        // catches a stray terminating zero or padding.
        posted.emplace_back(reinterpret_cast<const char*>(value.GetBytes()), value.GetDataSize());
    }
    std::int32_t GetProductInstrumentIndex() override { return productIndex; }
    bool GetPresetBrowserState(bool& browsing, std::string& name) override
    {
        // Both outputs are filled even when there is no browser; the return value alone tells the
        // display whether it may use them.
        browsing = browsingNow;
        name = "Init Preset";
        return hasBrowser;
    }

    // Stands for one expiry of a timer. It demands that the timer was started and that the
    // callback stops it again, so both timers are one-shot. A failed assertion here only leaves
    // this helper, and the calling test goes on.
    void Fire(int id)
    {
        ASSERT_TRUE(mTimers->IsRunning(id));
        mDisplay->timerCallback(id);
        EXPECT_FALSE(mTimers->IsRunning(id));
    }
    std::uint32_t Id(const std::string& name) { return mParams.Id(name); }

    WrapperTest::LogCapture mLog{{"midi"}};
    WrapperTest::FakeParamManager mParams;
    FakeTimers* mTimers = nullptr;
    std::unique_ptr<OutputHWDisplay> mDisplay;
    std::map<std::uint32_t, std::pair<std::string, std::uint32_t>> mapping;
    std::vector<std::string> posted;
    int followed = 0;
    bool hasDisplay = true;
    bool hasBrowser = true;
    bool browsingNow = false;
    std::int32_t productIndex = 1;
};

TEST_F(DisplayTest, ParameterTextsShowAfterTheThrottle)
{
    const struct
    {
        const char* param;
        float value;
        std::string text;
    } cases[] = {
        {"Cutoff", 0.5f, "Cutoff:\n1200 Hz"},
        {"ABCDEFGHIJKLMNO", 0.25f, "ABCDEFGHIJKLMNO:0.250"}, // the line feed is cut off
        {"Wave", 0.5f, "Wave:\nSquare"},
        {"Wave", 1.0f, "Wave:\nTriangle"},
        {"Wave", 7.0f, "Wave:\nTriangle"},
        {"Single", 1.0f, "Single:\nOnly"},
        {"Long", 1.0f, "Long:\n1.00 units of so"},
    };
    // The display has two lines of 16 characters. "ABCDEFGHIJKLMNO:" fills the first one exactly,
    // so its value follows without a line feed. In the last case "1.00 " takes 5 places and leaves
    // 11 for the unit, which ends as "units of so". A value of 7.0 is out of range and still ends
    // on the last item of the list.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        posted.clear();
        mDisplay->ShowParameterValue(Id(c.param), c.value);
        EXPECT_EQ(mDisplay->GetStoredText(), c.text);
        EXPECT_TRUE(posted.empty()); // not before the parameter timer fires
        EXPECT_EQ(mTimers->intervals[OutputHWDisplay::kParameterTimer], 100);
        Fire(OutputHWDisplay::kParameterTimer);
        EXPECT_EQ(posted, std::vector<std::string>({c.text}));
    }
    // On the display: name and colon on the first line, the value on the second.
    std::string line1;
    std::string line2;
    const std::string text = "ABCDEFGHIJKLMNO:0.250";
    // Without a line feed the first 16 bytes form line one. The remaining 5 are padded with 11
    // spaces to a full line.
    HardwareMessages::SplitDisplayText(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), line1, line2);
    EXPECT_EQ(line1, "ABCDEFGHIJKLMNO:");
    EXPECT_EQ(line2, "0.250" + std::string(11, ' '));
}

TEST_F(DisplayTest, LastTextWinsWithin100Ms)
{
    mDisplay->ShowParameterValue(Id("Wave"), 0.0f);
    mDisplay->ShowParameterValue(Id("Cutoff"), 0.5f);
    mDisplay->ShowParameterValue(Id("Wave"), 0.9f);
    // Later changes replace the stored text but leave the running timer alone. If each one
    // restarted it, a knob in constant motion would never get its text shown.
    EXPECT_EQ(mTimers->starts[OutputHWDisplay::kParameterTimer], 1);
    Fire(OutputHWDisplay::kParameterTimer);
    EXPECT_EQ(posted, std::vector<std::string>({"Wave:\nTriangle"}));
    // The next change starts the timer again.
    mDisplay->ShowParameterValue(Id("Cutoff"), 0.5f);
    EXPECT_EQ(mTimers->starts[OutputHWDisplay::kParameterTimer], 2);
}

TEST_F(DisplayTest, NothingIsShownForParametersTheHostCannotAutomate)
{
    mDisplay->ShowParameterValue(Id("Hidden"), 0.5f);
    EXPECT_EQ(mDisplay->GetStoredText(), "");
    EXPECT_FALSE(mTimers->IsRunning(OutputHWDisplay::kParameterTimer));
    // The host finds no descriptor for this id, and the call must end there without starting a
    // timer.
    mDisplay->ShowParameterValue(0x7FFFFFF0u, 0.5f); // unknown id
    EXPECT_FALSE(mTimers->IsRunning(OutputHWDisplay::kParameterTimer));
}

TEST_F(DisplayTest, PresetTextComesBackAfterASecond)
{
    const struct
    {
        bool browser;
        bool browsing;
        std::vector<std::string> posted;
    } cases[] = {
        {true, false, {"Init Preset"}},
        {true, true, {"Category"}},
        {false, false, {}},
    };
    for (const auto& c : cases)
    {
        posted.clear();
        hasBrowser = c.browser;
        browsingNow = c.browsing;
        mDisplay->ShowParameterValue(Id("Cutoff"), 0.5f);
        EXPECT_EQ(mTimers->intervals[OutputHWDisplay::kPresetTimer], 1000);
        // Only the preset timer is fired. The parameter timer started by the same call stays
        // pending, so the list holds just the text brought back by the preset timer. While
        // browsing, that is "Category" and not the name the host returned; without a browser
        // nothing is posted and a log entry is made.
        Fire(OutputHWDisplay::kPresetTimer); // never throws out of the timer
        EXPECT_EQ(posted, c.posted);
    }
    EXPECT_TRUE(mLog.Contains("The preset Browser Controller hasn't been created yet"));

    // Other products keep the parameter text.
    productIndex = 3;
    // Forgets the timers left running by the loop, so the check below sees only what the next call
    // starts.
    mTimers->running.clear();
    mDisplay->ShowParameterValue(Id("Cutoff"), 0.5f);
    EXPECT_FALSE(mTimers->IsRunning(OutputHWDisplay::kPresetTimer));
}

TEST_F(DisplayTest, DisplayTextIsCutToTheParameterSize)
{
    // 40 characters are cut to 32. No timer is fired in this test, so these texts must be posted
    // at once.
    mDisplay->DisplayText(std::string(40, 'x'));
    mDisplay->DisplayText("Preset:\nPad");
    EXPECT_EQ(posted, std::vector<std::string>({std::string(32, 'x'), "Preset:\nPad"}));
    mDisplay->TextSink()("Slot 1");
    EXPECT_EQ(posted.back(), "Slot 1");
    // Without the display parameter there is no id to post to, and the text is dropped: the count
    // stays at three.
    hasDisplay = false;
    mDisplay->DisplayText("gone");
    EXPECT_EQ(posted.size(), 3u);
}

TEST_F(DisplayTest, MappingChains)
{
    // A knob mapped to the cutoff shows the mapped name and the cutoff's value.
    mapping[Id("Knob")] = {"A:Cutoff", Id("Cutoff")};
    // The name comes from the mapping while the value is formatted by the destination: 0.5 becomes
    // 1200 Hz with the cutoff's range and unit.
    mDisplay->ShowParameterValue(Id("Knob"), 0.5f);
    EXPECT_EQ(mDisplay->GetStoredText(), "A:Cutoff:\n1200 Hz");

    // A chain that loops back shows nothing and ends.
    mTimers->running.clear();
    mDisplay->ShowParameterValue(Id("Cutoff"), 0.1f); // reset the stored text
    const std::string before = mDisplay->GetStoredText();
    mapping[Id("Knob")] = {"A:Macro", Id("Macro")};
    mapping[Id("Macro")] = {"A:Knob", Id("Knob")};
    followed = 0;
    mDisplay->ShowParameterValue(Id("Knob"), 0.5f);
    // Knob leads to Macro and Macro back to Knob: two lookups, then the repeated parameter ends
    // the walk. Without that stop the display would follow the loop forever.
    EXPECT_EQ(followed, 2);
    EXPECT_EQ(mDisplay->GetStoredText(), before);
    EXPECT_TRUE(mLog.Contains("OutputHWDisplay: mapping cycle through parameter "));
    // A self-mapping too.
    mapping[Id("Knob")] = {"A:Knob", Id("Knob")};
    mDisplay->ShowParameterValue(Id("Knob"), 0.5f);
    EXPECT_EQ(mDisplay->GetStoredText(), before);

    // No destination: nothing; several mappings: not followed, the parameter itself.
    mapping.clear();
    // Knob is still mappable but the table is empty, so FollowMapping returns false and the stored
    // text stays as it was.
    mDisplay->ShowParameterValue(Id("Knob"), 0.5f);
    EXPECT_EQ(mDisplay->GetStoredText(), before);
    followed = 0;
    mDisplay->ShowParameterValue(Id("Many"), 0.5f);
    EXPECT_EQ(followed, 0);
    EXPECT_EQ(mDisplay->GetStoredText(), "Many:\n0.500");

    std::string name;
    std::uint32_t destination = 0;
    // The static form must cope with a missing parameter manager and report that there is no
    // destination.
    EXPECT_FALSE(OutputHWDisplay::FollowMapping(nullptr, Id("Knob"), name, destination));
}

} // namespace
