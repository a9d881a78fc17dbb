/*
 * Checks the content loader from the outside: XML text is written to a temporary file, loaded, and
 * the resulting descriptor tables, return code and log lines are compared with expected values.
 * Small builders assemble a valid document from replaceable parts, and summary helpers turn a
 * descriptor into one line of text, so that a whole table can be compared as strings. The fixture
 * routes the log into a Sink, because the reason for a failed read reaches the tests through the
 * log rather than the return value. The tables are shared by the whole process, so they are
 * emptied before each test and between independent loads within a test. A path is read once per
 * process, so each load that should really read needs a file name not used before.
 */
#include "wrapperlib/src/velmoraprocessor/contentloader.h"

#include "basictools/clog.h"
#include "jucevelmoralib/src/preset/isamplesmanager.h"
#include "jucevelmoralib/src/preset/portablebinaryarchive.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <mutex>
#include <sstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Velmora;
using namespace Velmora::WrapperLib;

// The build has to define this macro as text naming the fixture folder. CopyFixture puts the slash
// between folder and file itself.
const std::string kFixtures = HALX_CONTENT_FIXTURES;
// Text that directly follows the message in exceptions thrown by the loader's source. It stops
// before the line number, so edits that move code don't break the tests. Comparing message plus
// this prefix also pins where the message ends, so a longer message with the same beginning is not
// accepted.
const std::string kLoaderLocation = "(wrapperlib/src/velmoraprocessor/contentloader::Line ";

// " | category | level | " as log lines pad them.
std::string Tag(const std::string& category, const std::string& level)
{
    // setw applies to the next insertion alone and is therefore set again for each field, while
    // std::left stays in force. Tag("gui", "error") pads "gui" with twelve spaces to 15 characters
    // and "error" with one space to 6. A longer category would not be cut.
    std::ostringstream text;
    text << " | " << std::left << std::setw(15) << category << " | " << std::setw(6) << level << " | ";
    return text.str();
}

// Keeps logged lines in memory so that tests can search them. The mutex covers each access to the
// list, which lets one thread log while another searches.
class Sink : public CLog::Output
{
public:
    void Write(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }
    // Returns a copy made under the lock. Contains and Count then walk their copy without holding
    // the mutex; they must not lock it themselves around this call, because std::mutex cannot be
    // locked twice by one thread.
    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLines;
    }
    bool Contains(const std::string& text) const
    {
        for (const std::string& line : Lines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    // Counts matching lines, not occurrences: a line that holds the text twice adds one. Tests use
    // it to prove that something was logged an exact number of times, including zero.
    int Count(const std::string& text) const
    {
        int count = 0;
        for (const std::string& line : Lines())
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
    // Called before a step whose own log output is to be judged, since lines otherwise pile up
    // over all loads of a test and Contains could match an earlier one.
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.clear();
    }

private:
    // Mutable because the const queries lock it as well.
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
};

// --- documents -----------------------------------------------------------------------------

const std::string kOneProcessor =
    R"(<processor instance="Main" libname="eng" libpath="x" libpath64="lib"/>)";

// Gives the six internal parameters the mandatory check wants, in the order it wants them, at
// positions 0 to 5. The default items make 17 channels, "All" plus 1 to 16, and the default size
// is 24 bytes. Tests pass other values to break exactly one of these conditions. Whatever a test
// appends afterwards starts at position 6.
std::string MandatoryInternal(const std::string& midiChannelItems = R"(<item text="All"/><item from="1" to="16"/>)",
                              const std::string& assignmentSize = "24")
{
    return R"(<param name="PluginEnabled"/>
<param name="MIDI Assign"/>
<param name="CurrentParamIdSelectedForMidiCCAssignment"/>
<param name="MIDI Channel">)" +
           midiChannelItems + R"(</param>
<param name="ParamIdMidiAssignmentChanged" datasize=")" +
           assignmentSize + R"(" notsetmodified="1" processor_paramname="DONT_TRANSMIT_TO_ENGINE"/>
<param name="CPU"/>
)";
}

// The pieces of a document that vary between tests. The defaults together load successfully with
// an empty vst node, so a test overrides one piece and any failure can be traced to that piece.
struct DocParts
{
    std::string vst;
    std::string internal = MandatoryInternal();
    // Stands between the opening root tag and the vst node, so constants and root item lists are
    // added here as well as processors. A test that replaces it must supply a processor again,
    // usually by starting from kOneProcessor.
    std::string head = kOneProcessor;
    std::string version = "1.0.0";
};

std::string Doc(const DocParts& parts)
{
    // Joins the parts without escaping, so they must already be valid XML. Several tests cut or
    // insert text by searching for the literal tags and rely on the single line breaks placed
    // around each part; changing this layout changes the character counts they use.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode version=\"" + parts.version + "\">\n" +
           parts.head + "\n<vst>\n" + parts.vst + "\n</vst>\n<internal>\n" + parts.internal +
           "\n</internal>\n</rootnode>\n";
}

std::string VstDoc(const std::string& vst)
{
    DocParts parts;
    parts.vst = vst;
    return Doc(parts);
}

// Appends after the mandatory six rather than before them, since the loader checks those by
// position.
std::string InternalDoc(const std::string& extraInternal)
{
    DocParts parts;
    parts.internal = MandatoryInternal() + extraInternal;
    return Doc(parts);
}

// --- descriptor summaries --------------------------------------------------------------------

std::string FormatFloat(float value)
{
    // Default stream output drops trailing zeros and rounds to six significant digits: 0.5f gives
    // "0.5", 1.0f gives "1" and 0.8f gives "0.8". std::to_string would give "0.500000" and make
    // the expected strings harder to read.
    std::ostringstream text;
    text << value;
    return text.str();
}

// Writes a float as "f" and its value, and a data block as "d" and its byte count, for example
// "f0.5" or "d24". The content of a data block does not show up here, so tests that care about the
// bytes compare them separately.
std::string DataText(const ParamValue& value)
{
    if (value.IsFloat())
        return "f" + FormatFloat(value.GetFloat());
    return "d" + std::to_string(value.GetDataSize());
}

// A parameter that is not discrete gives "-", which keeps it apart from a discrete one without
// items, "[]". The engine value is added while the second list has an entry for that position. A
// list with engine values reads "[Off=10,On=20]", one without reads "[Off,On]".
std::string ItemsText(const ParamDescriptor& descriptor)
{
    if (!descriptor.mIsDiscrete)
        return "-";
    std::string text;
    for (std::size_t i = 0; i < descriptor.mDiscreteValues.size(); ++i)
    {
        if (i > 0)
            text += ",";
        text += descriptor.mDiscreteValues[i];
        if (i < descriptor.mDiscreteProcessorValues.size())
        {
            text += '=';
            text += std::to_string(descriptor.mDiscreteProcessorValues[i]);
        }
    }
    return "[" + text + "]";
}

// name | display | engine name | engine? | instance id | vst flags | flag bits | items | value | reset
std::string Summary(const ParamDescriptor& d)
{
    // The fields are joined without escaping, and an empty field leaves two bars side by side. The
    // reserved program change parameter has an empty engine name, for example, so its line begins
    // "VST_ProgramChange|VST_ProgramChange||-|-1|".
    return d.mName + "|" + d.mDisplayName + "|" + d.mProcessorParamName + "|" + (d.mTransmitToEngine ? "E" : "-") +
           "|" + std::to_string(d.mProcessorId) + "|" + std::to_string(d.mVstFlags) + "|" + d.mFlags.to_string() +
           "|" + ItemsText(d) + "|" + DataText(d.mData) + "|" + FormatFloat(d.mResetValueNorm);
}

// Flag bits as ParamFlags::to_string prints them (bit 13 first).
std::string Bits(std::initializer_list<ParamFlag> flags)
{
    // The ParamFlag values are used as bit positions, not as masks, which is why they go through
    // set() one by one. An empty list gives a string of zeros, and the order in which flags are
    // listed makes no difference.
    ParamFlags bits;
    for (ParamFlag flag : flags)
        bits.set(flag);
    return bits.to_string();
}

// The storage flags a parameter shows when its element says nothing about saving or transmission.
// Expected lines elsewhere in the tests are built from it, so a change of the loader's defaults
// shows up in many tests at once.
const std::string kDefaultBits = Bits({kSavedInState, kSavedInPreset, kTransmittedToProcessor});

// --- fixture -------------------------------------------------------------------------------

class ContentLoaderTest : public ::testing::Test
{
protected:
    // The tables are emptied first, so that nothing an earlier test published is visible. The sink
    // is attached before anything is loaded, because FailureText depends on having seen the log
    // line.
    void SetUp() override
    {
        ResetTables();
        CLog::GetInstance()->SetOutput(&mSink);
        // mkdtemp replaces the six X characters in the buffer it is given, so the name must be in
        // a writable string. mDir receives it after the call has succeeded; if the call fails, the
        // assertion leaves SetUp and mDir stays empty.
        std::string pattern = (std::filesystem::temp_directory_path() / "halx_cnt_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        mDir = pattern;
    }

    // Empty process-wide tables, as in a new process.
    static void ResetTables()
    {
        // References obtained through Desc, Vst or GetInstance belong to the instances given up
        // here. They must not be used across this call, nor across ExpectFailure, which makes it
        // too.
        ProcessorDescriptors::DestroyInstance();
        InstrumentParamDescArray::DestroyInstance();
    }

    void TearDown() override
    {
        // The log object lives longer than the fixture, so it has to let go of mSink before mSink
        // is destroyed. Otherwise the next logged line would go through a dangling pointer.
        CLog::GetInstance()->SetOutput(nullptr);
        // This overload reports errors through the argument instead of throwing, so a folder that
        // cannot be removed doesn't turn a passed test into a failed one.
        std::error_code ignored;
        std::filesystem::remove_all(mDir, ignored);
    }

    // A new file name for every call: the content registry reads each path once per process.
    std::string Write(const std::string& text, const std::string& name = {})
    {
        // The counter is shared by all tests in the process and runs on between them. A name
        // passed in bypasses it; such a file is unique because mDir is a new folder for each test,
        // so one test must not write the same name twice and expect a second read.
        static int counter = 0;
        const std::string file = mDir + "/" + (name.empty() ? "content" + std::to_string(++counter) + ".xml" : name);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is returned. Binary mode keeps the text byte for byte.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    // Loads of a fixture go through a copy because the original path would be read just once per
    // process, and a second test would get the earlier result. If the fixture cannot be opened,
    // the copy is empty, and the test then sees a failed load with the message about the root
    // node.
    std::string CopyFixture(const std::string& fixture)
    {
        std::ifstream in(kFixtures + "/" + fixture, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return Write(text.str());
    }

    // Uses a new loader for each call. Anything that carries over from one call to the next
    // therefore lives in process-wide state, which is what the tests on repeated loads examine.
    // Tests that query the loader afterwards, for example for its constants, create their own
    // instead.
    std::int32_t Load(const std::string& path, std::uint32_t instrument = 0,
                      std::vector<std::string> controllers = {}, const std::string& host = {})
    {
        ContentLoader loader(instrument, std::move(controllers));
        return loader.Load(path, host);
    }

    // The default index 0 is the instrument Load fills when no other is given. The reference
    // points into the shared array, so fetch it again after the tables have been reset.
    static InstrumentParamDesc& Desc(std::size_t instrument = 0)
    {
        return InstrumentParamDescArray::GetInstance()->At(instrument);
    }

    // The text of the exception that made the read of path fail.
    std::string FailureText(const std::string& path) const
    {
        // The path is part of the marker, so failures of other files loaded in the same test are
        // passed over. The first matching line is used, and its trailing line breaks are removed
        // so that the text can be compared exactly.
        const std::string marker = "[XML] Error on parse file " + path + " : ";
        for (const std::string& line : mSink.Lines())
        {
            const std::size_t at = line.find(marker);
            if (at == std::string::npos)
                continue;
            std::string text = line.substr(at + marker.size());
            while (!text.empty() && text.back() == '\n')
                text.pop_back();
            return text;
        }
        // A load can fail without reaching this log line: the mandatory check logs its own errors
        // and no exception text appears. MandatoryInternalParameters compares with this exact
        // string, so both have to change together.
        return "<no failure logged>";
    }

    // Loads text and expects the read to fail with message (a CException's text begins with it
    // and continues with its location; other exceptions carry the message alone).
    // The tables are emptied first: instances of an earlier successful read would be duplicates.
    void ExpectFailure(const std::string& text, const std::string& message, bool atLoader = true)
    {
        ResetTables();
        const std::string path = Write(text);
        EXPECT_EQ(Load(path), ContentLoader::kReadFailed) << message;
        const std::string actual = FailureText(path);
        // For errors from the loader's source, the message and the start of its location must both
        // match. Errors raised elsewhere either equal the message or continue with an opening
        // bracket, which keeps "Unknown character in expression 2x" from also accepting a longer
        // expression such as "2xy".
        if (atLoader)
            EXPECT_EQ(actual.substr(0, message.size() + kLoaderLocation.size()), message + kLoaderLocation);
        else
            EXPECT_TRUE(actual == message || actual.rfind(message + "(", 0) == 0)
                << "expected: " << message << "\n  actual: " << actual;
    }

    // Finds internal parameters as well as vst ones, in spite of its name: the name lookup returns
    // an id whose flag bit tells the two lists apart, and GetDescriptor accepts that id. An
    // unknown name records a test failure and then goes on with index 0, so later failures in the
    // same test may just follow from the first.
    const ParamDescriptor& Vst(const std::string& name, std::size_t instrument = 0)
    {
        std::uint32_t index = 0;
        EXPECT_TRUE(Desc(instrument).GetParamIdFromName(name, index)) << name;
        return Desc(instrument).GetDescriptor(index);
    }

    // The log holds a pointer to this object from SetUp until TearDown.
    Sink mSink;
    std::string mDir;
};

// --- a whole file --------------------------------------------------------------------------

TEST_F(ContentLoaderTest, FixtureGivesExactDescriptorLists)
{
    const std::string path = CopyFixture("basic.xml");
    ASSERT_EQ(Load(path), ContentLoader::kReadOk) << FailureText(path);

    const InstrumentParamDesc& desc = Desc();
    EXPECT_EQ(desc.mVersionMajor, 1);
    EXPECT_EQ(desc.mVersionMinor, 2);
    EXPECT_EQ(desc.mVersionBugfix, 3);
    EXPECT_EQ(desc.mVersion, "gen-7");

    const std::string dont = "DONT_TRANSMIT_TO_ENGINE";
    // One Summary line per parameter, in file order. Value and reset value are separate fields and
    // can differ: EnvAttack starts at 0.5 but resets to 0.25. Mode starts on the last of three
    // items, which is 2 / (3 - 1) = 1. Bypass FX has the host flags 65537, which is 0x10001, and
    // lacks the transmission bit that the other entries have.
    const std::vector<std::string> expectedVst = {
        // linked to controller 1: no host flags, not MIDI assignable
        "VST3_CtrlModWheel|Mod Wheel|" + dont + "|-|0|0|" + kDefaultBits + "|-|f0.5|0.5",
        "Osc1_Level|Oscillator 1 Level|OSC1_Lvl|E|0|1|" + kDefaultBits + "|-|f0.8|0.8",
        "Osc1_Wave|Oscillator 1 Wave|Osc1_Wave|E|0|1|" + kDefaultBits + "|[Saw=0,Square=1,Triangle=2]|f0.5|0.5",
        "Osc1_Tune|Oscillator 1 Tune|Osc1_Tune|E|0|1|" + kDefaultBits + "|-|f0.5|0.5",
        "Osc2_Level|Oscillator 2 Level|OSC2_Lvl|E|0|1|" + kDefaultBits + "|-|f0.8|0.8",
        "Osc2_Wave|Oscillator 2 Wave|Osc2_Wave|E|0|1|" + kDefaultBits + "|[Saw=0,Square=1,Triangle=2]|f0.5|0.5",
        "Osc2_Tune|Oscillator 2 Tune|Osc2_Tune|E|0|1|" + kDefaultBits + "|-|f0.5|0.5",
        "EnvAttack|Env Attack|EnvAttack|E|0|1|" + kDefaultBits + "|-|f0.5|0.25",
        "Mode|Mode|Mode|E|0|1|" + kDefaultBits + "|[Poly=0,Mono=1,Legato=2]|f1|1",
        "Voices|Voices|Voices|E|0|1|" + kDefaultBits + "|[v1=0,v2=1,v3=2,v4=3]|f0|0.5",
        "Bypass FX|Bypass FX|" + dont + "|-|0|65537|" + Bits({kSavedInState, kSavedInPreset}) + "|-|f0.5|0.5",
        "Meter|Meter|Meter|E|0|2|" + kDefaultBits + "|-|f0.5|0.5",
    };
    // The file's 12 parameters are followed by 17 reserved ones and 2080 helpers for MIDI
    // controllers, 130 for each of 16 channels, giving 2109. This is an assertion that stops the
    // test, because the loop after it indexes the list.
    ASSERT_EQ(desc.mVstParamDescriptors.size(), expectedVst.size() + 17 + 2080);
    for (std::size_t i = 0; i < expectedVst.size(); ++i)
    {
        EXPECT_EQ(Summary(desc.mVstParamDescriptors[i]), expectedVst[i]) << "vst " << i;
        std::uint32_t index = 0;
        // The lookup by name must lead back to the same position; a list in the right order with a
        // stale name map would pass the comparison of lines alone.
        EXPECT_TRUE(desc.GetParamIdFromName(desc.mVstParamDescriptors[i].mName, index));
        EXPECT_EQ(index, i);
    }

    // The indexes from here on are positions in expectedVst: 1 is Osc1_Level, 3 and 6 are the Tune
    // parameters of the two oscillators, 7 is EnvAttack and 11 is Meter. The checks cover fields
    // that Summary leaves out.
    const ParamDescriptor& level = desc.mVstParamDescriptors[1];
    EXPECT_EQ(level.mUnit, kUnitDb);
    EXPECT_EQ(level.mUnitName, "dB");
    EXPECT_FLOAT_EQ(level.mMapping.GetMin(), -48.0f);
    EXPECT_FLOAT_EQ(level.mMapping.GetMax(), 12.0f);
    EXPECT_EQ(level.mMapping.GetPrecision(), 1);
    EXPECT_EQ(desc.mVstParamDescriptors[3].mSingleId, 0);
    EXPECT_EQ(desc.mVstParamDescriptors[6].mSingleId, 1);
    EXPECT_EQ(desc.mVstParamDescriptors[6].mUnitName, "semitones");
    EXPECT_TRUE(desc.mVstParamDescriptors[7].mResetable);
    EXPECT_EQ(desc.mVstParamDescriptors[7].mUnitName, "ms");
    EXPECT_TRUE(desc.mVstParamDescriptors[11].mEngineListener);
    EXPECT_FALSE(desc.mVstParamDescriptors[0].mMidiAssignable);
    EXPECT_TRUE(desc.mVstParamDescriptors[1].mMidiAssignable);
    EXPECT_EQ(desc.mMidiControllerMap.size(), 1u);
    // The map leads from a controller number to a parameter index: controller 1 to the parameter
    // at position 0, the mod wheel.
    EXPECT_EQ(desc.mMidiControllerMap.at(1), 0);

    // The first six are the mandatory ones. ParamIdMidiAssignmentChanged shows that two settings
    // are independent: its engine name turns off mTransmitToEngine, shown as "-", while the
    // kTransmittedToProcessor bit stays set. Steps shows that engine values need not equal item
    // positions.
    const std::vector<std::string> expectedInternal = {
        "PluginEnabled|PluginEnabled|PluginEnabled|E|0|0|" + kDefaultBits + "|-|f0.5|0.5",
        "MIDI Assign|MIDI Assign|MIDI Assign|E|0|0|" + kDefaultBits + "|-|f0.5|0.5",
        "CurrentParamIdSelectedForMidiCCAssignment|CurrentParamIdSelectedForMidiCCAssignment|"
        "CurrentParamIdSelectedForMidiCCAssignment|E|0|0|" +
            kDefaultBits + "|-|f0.5|0.5",
        "MIDI Channel|MIDI Channel|MIDI Channel|E|0|0|" + kDefaultBits +
            "|[All=0,1=1,2=2,3=3,4=4,5=5,6=6,7=7,8=8,9=9,10=10,11=11,12=12,13=13,14=14,15=15,16=16]|f0|0.5",
        "ParamIdMidiAssignmentChanged|ParamIdMidiAssignmentChanged|" + dont + "|-|0|0|" +
            Bits({kTransmittedToProcessor, kNotSetModified}) + "|-|d24|0.5",
        "CPU|CPU|CPU|E|0|0|" + kDefaultBits + "|-|f0.5|0.5",
        "State|State|" + dont + "|-|0|0|" + Bits({kSavedInState, kSavedInPreset, kVariableSize}) + "|-|d24|0.5",
        "Steps|Steps|Steps|E|0|0|" + Bits({kSavedInPrefFile, kTransmittedToProcessor, kNotSetModified}) +
            "|[Off=10,On=20]|f0|0.5",
    };
    // The file's 8 parameters plus 45 reserved ones: 40 mapping slots and 5 others, 53 in total.
    ASSERT_EQ(desc.mInternalParamDescriptors.size(), expectedInternal.size() + 45);
    for (std::size_t i = 0; i < expectedInternal.size(); ++i)
    {
        EXPECT_EQ(Summary(desc.mInternalParamDescriptors[i]), expectedInternal[i]) << "internal " << i;
        EXPECT_FALSE(desc.mInternalParamDescriptors[i].mMidiAssignable);
        std::uint32_t index = 0;
        EXPECT_TRUE(desc.GetParamIdFromName(desc.mInternalParamDescriptors[i].mName, index));
        // Ids of internal parameters carry a flag bit on top of the list position, which keeps
        // them apart from vst parameters in the shared name map. The flag is 2147483648, so
        // position 6 has the id 2147483654.
        EXPECT_EQ(index, static_cast<std::uint32_t>(i) | kInternalParamFlag);
    }
    const ParamValue& state = desc.mInternalParamDescriptors[6].mData;
    // Summary shows the size of the data block but not its content. The 24 bytes are six floats,
    // and each must hold the initial value 1.5. memcpy is used because a byte buffer may not be
    // aligned for a float.
    for (std::size_t offset = 0; offset < 24; offset += 4)
    {
        float word = 0.0f;
        std::memcpy(&word, state.GetBytes() + offset, 4);
        EXPECT_FLOAT_EQ(word, 1.5f);
    }
    const ParamDescriptor& steps = desc.mInternalParamDescriptors[7];
    // The list named by a version is kept in addition to the parameter's current items, with the
    // same engine values 10 and 20.
    ASSERT_EQ(steps.mVersionedItemLists.size(), 1u);
    EXPECT_EQ(steps.mVersionedItemLists[0].mVersion, "a");
    EXPECT_EQ(steps.mVersionedItemLists[0].mDiscreteProcessorValues, (std::vector<std::int32_t>{10, 20}));

    const ProcessorDescriptors& processors = *ProcessorDescriptors::GetInstance();
    ASSERT_EQ(processors.GetNbDescriptors(), 1u);
    EXPECT_EQ(processors.Get(0).mProcessorInstanceName, "Main");
    EXPECT_EQ(processors.Get(0).mProcessorLibPath, "../x86_64-linux/halcyonxProcessor.so");
    EXPECT_TRUE(processors.Get(0).mIsMain);
    EXPECT_EQ(processors.Get(0).mProcessorId, 0);
}

TEST_F(ContentLoaderTest, ReservedHostParametersFollowTheFilesOwn)
{
    const std::string path = CopyFixture("basic.xml");
    ASSERT_EQ(Load(path), ContentLoader::kReadOk) << FailureText(path);
    const InstrumentParamDesc& desc = Desc();
    // The number of parameters the file itself defines, and so the position of the first reserved
    // one.
    const std::size_t first = 12;
    const std::string ignore = Bits({kIgnoreOnLoad});
    const std::string dont = "DONT_TRANSMIT_TO_ENGINE";

    // Builds "0,1,...,127". The items have no "=" part because the program change parameter has no
    // engine values.
    std::string programItems;
    for (int i = 0; i < 128; ++i)
    {
        if (i > 0)
            programItems += ',';
        programItems += std::to_string(i);
    }
    // These parameters are listed in the order the loader appends them, and their instance id is
    // -1 where the file's own have a real one. VST_PresetLoading stands out with a reset value of
    // -1 and the transmission bit. The actions from Previous Preset to the end start at 0, the
    // ones from Select Preset Timeout to SendValuesToMIDIController at 0.5.
    const std::vector<std::string> expected = {
        "VST_ProgramChange|VST_ProgramChange||-|-1|32768|" + ignore + "|[" + programItems + "]|f0|0.5",
        "VST_PresetLoading|VST_PresetLoading|" + dont + "|-|-1|0|" + Bits({kTransmittedToProcessor, kIgnoreOnLoad}) +
            "|-|f0|-1",
        "Select Preset Timeout|Select Preset Timeout|" + dont + "|-|-1|2|" + ignore + "|-|f0.5|0.5",
        "Browse Preset|Browse Preset|" + dont + "|-|-1|2|" + ignore + "|-|f0.5|0.5",
        "Validate Preset|Validate Preset|" + dont + "|-|-1|2|" + ignore + "|-|f0.5|0.5",
        "Browse Filter|Browse Filter|" + dont + "|-|-1|2|" + ignore + "|-|f0.5|0.5",
        "Validate Filter|Validate Filter|" + dont + "|-|-1|2|" + ignore + "|-|f0.5|0.5",
        "Select Multi Filter|Select Multi Filter|" + dont + "|-|-1|2|" + ignore + "|-|f0.5|0.5",
        "Clear Filters|Clear Filters|" + dont + "|-|-1|2|" + ignore + "|-|f0.5|0.5",
        "Active Filter Preset|Active Filter Preset|" + dont + "|-|-1|2|" + ignore + "|-|f0.5|0.5",
        "Active Filter Category|Active Filter Category|" + dont + "|-|-1|2|" + ignore + "|-|f0.5|0.5",
        "SendValuesToMIDIController|SendValuesToMIDIController|" + dont + "|-|-1|2|" + ignore + "|-|f0.5|0.5",
        "Previous Preset|Previous Preset|" + dont + "|-|-1|2|" + ignore + "|-|f0|0.5",
        "Next Preset|Next Preset|" + dont + "|-|-1|2|" + ignore + "|-|f0|0.5",
        "Select ClavoraMk2 Filter|Select ClavoraMk2 Filter|" + dont + "|-|-1|2|" + ignore + "|-|f0|0.5",
        "Oct Minus|Oct Minus|" + dont + "|-|-1|2|" + ignore + "|-|f0|0.5",
        "Oct Plus|Oct Plus|" + dont + "|-|-1|2|" + ignore + "|-|f0|0.5",
    };
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(Summary(desc.mVstParamDescriptors[first + i]), expected[i]) << i;

    // 2,080 hidden helpers, channel-major.
    const std::size_t helpers = first + expected.size();
    // With 12 own and 17 reserved parameters the helpers start at position 29. The loader stores
    // this so that a helper can be addressed by calculation instead of by name.
    EXPECT_EQ(desc.mFirstMIDIHelper, helpers);
    EXPECT_EQ(Summary(desc.mVstParamDescriptors[helpers]),
              "MIDI CC helper 0 [1]|MIDI CC helper 0 [1]||-|-1|16|" + ParamFlags().to_string() + "|-|f-1|-1");
    // Channel-major means that the 130 helpers of one channel lie together. Controller 64 of the
    // second channel is at 1 * 130 + 64 = 194 from the first helper, position 223 in the list. The
    // last one, controller 129 of channel 16, is at 15 * 130 + 129 = 2079.
    EXPECT_EQ(desc.mVstParamDescriptors[helpers + 1 * 130 + 64].mName, "MIDI CC helper 64 [2]");
    EXPECT_EQ(desc.mVstParamDescriptors.back().mName, "MIDI CC helper 129 [16]");
    EXPECT_EQ(desc.mVstParamDescriptors.size(), helpers + 2080);
}

TEST_F(ContentLoaderTest, ReservedInternalParametersFollowTheFilesOwn)
{
    const std::string path = CopyFixture("basic.xml");
    ASSERT_EQ(Load(path, 0, {"Keystation", "Launchkey"}), ContentLoader::kReadOk) << FailureText(path);
    const std::vector<ParamDescriptor>& internal = Desc().mInternalParamDescriptors;
    // The file's own internal parameters, six mandatory ones plus State and Steps, come before the
    // reserved ones.
    const std::size_t first = 8;
    const std::string dont = "DONT_TRANSMIT_TO_ENGINE";
    for (int i = 0; i < 40; ++i)
    {
        // Two groups of twenty, each numbered from 0: i = 19 is __Mapped__19, i = 20 is
        // __HW_Mapped__0 and i = 25 is __HW_Mapped__5. Display name and engine name are both
        // empty, yet the parameters count as transmitted to the engine.
        const ParamDescriptor& mapped = internal[first + static_cast<std::size_t>(i)];
        const std::string name = (i < 20 ? "__Mapped__" : "__HW_Mapped__") + std::to_string(i % 20);
        EXPECT_EQ(Summary(mapped), name + "|||E|-1|1|" + Bits({kSavedInState, kSavedInPreset}) + "|-|d4|0.5");
        EXPECT_TRUE(mapped.mIsMappingParam);
        // The four data bytes must all be 0xFF. This needs its own check because Summary would
        // print "d4" for any content of that size.
        EXPECT_EQ(std::memcmp(mapped.mData.GetBytes(), "\xFF\xFF\xFF\xFF", 4), 0);
    }
    // The items of MIDI Controller are the names passed to the loader above, in the same order, so
    // they depend on the call and not on the file. The item lists here carry no engine values.
    const std::vector<std::string> expected = {
        "MIDI Controller||" + dont + "|-|-1|2|" + Bits({kTransmittedToProcessor, kIgnoreOnLoad}) +
            "|[Keystation,Launchkey]|f0.5|0.5",
        "Hardware Display||" + dont + "|-|-1|1|" + Bits({kNotSetModified}) + "|-|d32|0.5",
        "Preview Mode||" + dont + "|-|-1|1|" + Bits({kTransmittedToProcessor, kNotSetModified}) + "|-|f0|0.5",
        "ShowLegacy||" + dont + "|-|-1|1|" + Bits({kSavedInPrefFile, kNotSetModified}) + "|[Off,On]|f0|0.5",
        "Hardware ClavoraMk2 Filter Display||" + dont + "|-|-1|1|" + Bits({kNotSetModified}) +
            "|[Off,Btn1,Btn2,Btn3,Btn4,Btn5,Btn6,Btn7,Btn8,Btn9]|f0|0.5",
    };
    ASSERT_EQ(internal.size(), first + 40 + expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(Summary(internal[first + 40 + i]), expected[i]) << i;
        EXPECT_FALSE(internal[first + 40 + i].mMidiAssignable);
    }
}

TEST_F(ContentLoaderTest, WithoutControllersMidiControllerHasTheItemNone)
{
    // An empty vst node is allowed. With no controller names given, the item list must still have
    // one entry, so that the parameter has something to show.
    const std::string path = Write(VstDoc(""));
    ASSERT_EQ(Load(path), ContentLoader::kReadOk) << FailureText(path);
    std::uint32_t index = 0;
    ASSERT_TRUE(Desc().GetParamIdFromName("MIDI Controller", index));
    EXPECT_EQ(Desc().GetDescriptor(index).mDiscreteValues, std::vector<std::string>{"None"});
}

// The order of the two loads matters. The first, for instrument 0, publishes the processor
// instance; the second, for instrument 2, publishes none and has to find the default instance
// already in the table.
TEST_F(ContentLoaderTest, LaterInstrumentReadsNoInstancesAndGetsNoMidiHelpers)
{
    ASSERT_EQ(Load(CopyFixture("basic.xml")), ContentLoader::kReadOk);
    const std::string second = CopyFixture("basic.xml");
    ASSERT_EQ(Load(second, 2), ContentLoader::kReadOk) << FailureText(second);

    // Loading instrument 2 extends the array to three entries. The one between, index 1, exists
    // but stays empty, as the last check of this test confirms.
    EXPECT_EQ(InstrumentParamDescArray::GetInstance()->Size(), 3u);
    EXPECT_EQ(ProcessorDescriptors::GetInstance()->GetNbDescriptors(), 1u);
    const InstrumentParamDesc& desc = Desc(2);
    // No helpers follow the 12 + 17 parameters here, so the list ends with the last reserved
    // parameter. mFirstMIDIHelper then holds the largest unsigned value, which cannot be mistaken
    // for a position.
    EXPECT_EQ(desc.mVstParamDescriptors.size(), 12u + 17u);
    EXPECT_EQ(desc.mVstParamDescriptors.back().mName, "Oct Plus");
    EXPECT_EQ(desc.mFirstMIDIHelper, ~0u);
    EXPECT_EQ(desc.mVstParamDescriptors[1].mProcessorId, 0); // the default instance found in the table
    EXPECT_TRUE(Desc(1).mVstParamDescriptors.empty());
}

TEST_F(ContentLoaderTest, TwoInstancesNeedExplicitInstancesAndMainFlags)
{
    const std::string path = CopyFixture("two_engines.xml");
    ASSERT_EQ(Load(path), ContentLoader::kReadOk) << FailureText(path);
    // This reference belongs to the table that ExpectFailure empties further down, so the checks
    // that use it have to stay above those calls.
    const ProcessorDescriptors& processors = *ProcessorDescriptors::GetInstance();
    ASSERT_EQ(processors.GetNbDescriptors(), 2u);
    EXPECT_EQ(processors.Get(0).mProcessorLibPath, "engines/win64/synthengine.so");
    EXPECT_TRUE(processors.Get(0).mIsMain);
    EXPECT_EQ(processors.Get(1).mProcessorLibPath, "fxengine.so"); // no folder: stays relative
    EXPECT_FALSE(processors.Get(1).mIsMain);
    // Parameters of each instance must carry the id of their own instance, 0 or 1. CPU is an
    // internal parameter and follows the same rule.
    EXPECT_EQ(Vst("Cutoff").mProcessorId, 0);
    EXPECT_EQ(Vst("Mix").mProcessorId, 1);
    EXPECT_EQ(Vst("Mix").mProcessorParamName, "WetDry");
    EXPECT_EQ(Vst("CPU").mProcessorId, 1);

    // With two instances there is no default to fall back on. Leaving out processor_instance is
    // therefore an error, and so is naming an instance that was not declared.
    DocParts parts;
    parts.head = R"(<processor instance="A" libname="a" libpath="x" libpath64="l"/>
<processor instance="B" libname="b" libpath="x" libpath64="l"/>)";
    parts.vst = R"(<param name="P"/>)";
    ExpectFailure(Doc(parts), "Attribute (processor_instance) required not defined");
    parts.vst = R"(<param name="P" processor_instance="C"/>)";
    ExpectFailure(Doc(parts), "Processor name not defined C");
    EXPECT_TRUE(mSink.Contains("ProcessorDescriptors: processor not found: C"));
}

// --- the fault: a failed read publishes nothing and stays failed -----------------------------

TEST_F(ContentLoaderTest, FailedReadLeavesTablesUntouchedAndFailsForEveryLaterLoader)
{
    // Fails after the instance and many parameters were read.
    DocParts parts;
    // The third element repeats the first name, so the read breaks off after two good parameters
    // and a good processor instance. This makes any partly published result visible in the checks
    // below.
    parts.vst = R"(<param name="A"/><param name="B"/><param name="A"/>)";
    const std::string broken = Write(Doc(parts));
    EXPECT_EQ(Load(broken), ContentLoader::kReadFailed);
    EXPECT_EQ(FailureText(broken).rfind("A: duplicate parameter name." + kLoaderLocation, 0), 0u);
    EXPECT_EQ(ProcessorDescriptors::GetInstance()->GetNbDescriptors(), 0u);
    // The entry for the instrument exists after a failed read, but its lists and name map must be
    // empty. A loader that published as it read would leave A and B here.
    ASSERT_EQ(InstrumentParamDescArray::GetInstance()->Size(), 1u);
    EXPECT_TRUE(Desc().mVstParamDescriptors.empty());
    EXPECT_TRUE(Desc().mNameToParamIndex.empty());

    // Every later loader of the same file is told that it failed; nothing is read again.
    mSink.Clear();
    // Failure is remembered by path. A different host name doesn't cause a new attempt, and
    // because the sink was just cleared, a count of zero proves that the file was not parsed
    // again.
    EXPECT_EQ(Load(broken), ContentLoader::kReadFailed);
    EXPECT_EQ(Load(broken, 0, {}, "Other Host"), ContentLoader::kReadFailed);
    EXPECT_EQ(mSink.Count("[XML] Error on parse file "), 0);
    EXPECT_TRUE(Desc().mVstParamDescriptors.empty());

    // A good file afterwards is read in full and published.
    const std::string good = Write(VstDoc(R"(<param name="A"/>)"));
    EXPECT_EQ(Load(good), ContentLoader::kReadOk) << FailureText(good);
    EXPECT_EQ(ProcessorDescriptors::GetInstance()->GetNbDescriptors(), 1u);
    EXPECT_EQ(Desc().mVstParamDescriptors.front().mName, "A");
    // A repeated load of a good file reports that the work is done instead of kReadOk, and the
    // list keeps its 1 + 17 + 2080 = 2098 entries. Reading it again would have added them a second
    // time.
    EXPECT_EQ(Load(good), MultiThreadLoader::kAlreadyInitialized);
    EXPECT_EQ(Desc().mVstParamDescriptors.size(), 1u + 17u + 2080u);
    // A success in between doesn't lift the stored failure of the other file, and the failed load
    // leaves the published lists as they are.
    EXPECT_EQ(Load(broken), ContentLoader::kReadFailed);
    EXPECT_EQ(Desc().mVstParamDescriptors.size(), 1u + 17u + 2080u);
}

TEST_F(ContentLoaderTest, FailedMandatoryCheckPublishesNothing)
{
    // The document can be read without error and is rejected by the check that comes after
    // reading. Publishing has to wait for that check as well. The id in the message, 2147483649,
    // is the internal flag plus position 1.
    DocParts parts;
    parts.vst = R"(<param name="A"/>)";
    parts.internal = R"(<param name="PluginEnabled"/>)";
    const std::string path = Write(Doc(parts));
    EXPECT_EQ(Load(path), ContentLoader::kReadFailed);
    // The reserved internal parameters follow the file's only one.
    EXPECT_TRUE(mSink.Contains(Tag("description", "error") +
                               "[XML] Internal Params Mandatory (2147483649) shoud be MIDI Assign but is __Mapped__0"));
    EXPECT_EQ(ProcessorDescriptors::GetInstance()->GetNbDescriptors(), 0u);
    EXPECT_TRUE(Desc().mVstParamDescriptors.empty());
    EXPECT_TRUE(Desc().mInternalParamDescriptors.empty());
    EXPECT_EQ(Load(path), ContentLoader::kReadFailed);
}

TEST_F(ContentLoaderTest, MissingOrUnparsableFileFailsWithTheRootMessage)
{
    // An empty file, a file with a syntax error and a file with another root element end in the
    // same message, because in each case no usable root node is found. The syntax error has a log
    // line of its own that tells it apart. The message ends with a space, directly before the
    // location.
    ExpectFailure("", "Node (rootnode) required not defined ");
    ExpectFailure("<rootnode version=\"1.0.0\"><vst></rootnode>", "Node (rootnode) required not defined ");
    EXPECT_TRUE(mSink.Contains("[XML] Parse error in "));
    ExpectFailure("<other version=\"1.0.0\"/>", "Node (rootnode) required not defined ");
    // A root without children (processors, constants, parameters) is refused, not walked.
    ExpectFailure("<rootnode version=\"1.0.0\"/>", "Node (rootnode) is empty ");
    ExpectFailure("<rootnode version=\"1.0.0\"></rootnode>", "Node (rootnode) is empty ");

    // A path that doesn't exist goes through the same failure as an empty document and is logged
    // with its path. An empty path must fail too, rather than be taken as nothing to do.
    const std::string missing = mDir + "/absent.xml";
    EXPECT_EQ(Load(missing), ContentLoader::kReadFailed);
    EXPECT_EQ(FailureText(missing).rfind("Node (rootnode) required not defined " + kLoaderLocation, 0), 0u);

    ContentLoader loader(0, {});
    EXPECT_EQ(loader.Load("", ""), ContentLoader::kReadFailed);
}

// --- root, instances, constants, item lists --------------------------------------------------

TEST_F(ContentLoaderTest, VersionPartsAreLimitedTo127)
{
    // Checks both sides of the limit: 127 passes in each of the three parts, 128 fails. The
    // separate text mVersion stays empty here, because the root node built by Doc has no attribute
    // for it.
    DocParts parts;
    parts.version = "127.127.127";
    const std::string path = Write(Doc(parts));
    ASSERT_EQ(Load(path), ContentLoader::kReadOk) << FailureText(path);
    EXPECT_EQ(Desc().mVersionMajor, 127);
    EXPECT_TRUE(Desc().mVersion.empty());

    // These exceptions give the class and method as their location, not the source file, so
    // kLoaderLocation would not match. That is why this test compares the text itself instead of
    // calling ExpectFailure.
    const std::string location = "(Velmora::WrapperLib::ContentLoader::ReadContent::Line ";
    for (const auto& [version, message] : std::vector<std::pair<std::string, std::string>>{
             {"128.0.0", "Version major should be inferior to 127"},
             {"1.128.0", "Version minor should be inferior to 127"},
             {"1.0.200", "Version bugfix should be inferior to 127"},
             {"-1.0.0", "Version major should not be negative"}})
    {
        parts.version = version;
        const std::string file = Write(Doc(parts));
        EXPECT_EQ(Load(file), ContentLoader::kReadFailed);
        EXPECT_EQ(FailureText(file).rfind(message + location, 0), 0u) << FailureText(file);
    }
}

TEST_F(ContentLoaderTest, InstanceErrors)
{
    // The first four cases each leave out one required attribute of the processor element, and the
    // fifth declares the same instance name twice. Library names may differ; the instance name
    // alone makes the duplicate.
    DocParts parts;
    for (const auto& [head, message] : std::vector<std::pair<std::string, std::string>>{
             {R"(<processor libname="a" libpath="x" libpath64="l"/>)", "Attribute (instance) required not defined"},
             {R"(<processor instance="M" libpath="x" libpath64="l"/>)", "Attribute (libname) required not defined"},
             {R"(<processor instance="M" libname="a" libpath64="l"/>)", "Attribute (libpath) required not defined"},
             {R"(<processor instance="M" libname="a" libpath="x"/>)", "Attribute (libpath64) required not defined"},
             {R"(<processor instance="M" libname="a" libpath="x" libpath64="l"/>
<processor instance="M" libname="b" libpath="x" libpath64="l"/>)",
              "Duplicate processor name M"}})
    {
        parts.head = head;
        ExpectFailure(Doc(parts), message);
    }
    parts.head = R"(<processor instance="M" libname="a" libpath="x" libpath64="l" is_main="2"/>)";
    // The text of this error has no loader location after it, hence the false. The check that
    // follows confirms that the refused instance was not added to the table.
    ExpectFailure(Doc(parts), "Invalid argument for attribute is_main in node M: required 0 or 1 instead of : 2",
                  false);
    EXPECT_EQ(ProcessorDescriptors::GetInstance()->GetNbDescriptors(), 0u);
}

TEST_F(ContentLoaderTest, ConstantsAreEvaluatedInOrderAndMustNotOverlap)
{
    // Wraps constants into a complete document. The default parameter is there for the cases in
    // which the constants are the subject and the vst content is of no interest.
    const auto withConstants = [](const std::string& constants, const std::string& vst = R"(<param name="P"/>)") {
        DocParts parts;
        parts.head = kOneProcessor + "\n<constants>" + constants + "</constants>";
        parts.vst = vst;
        return Doc(parts);
    };

    // Kept first value with ignore-if-exists; values use earlier constants.
    {
        // Uses its own loader because the constants are asked from that object after the read. The
        // second A is ignored, so A stays 3 and B_X becomes 3 * 2 = 6. Without the attribute, the
        // repeated name would be an error, as a case below shows.
        ContentLoader loader(0, {});
        const std::string path = Write(withConstants(
            R"(<double name="A" value="3"/><double name="A" value="5" ignore-if-exists="1"/><double name="B_X" value="A*2"/>)"));
        ASSERT_EQ(loader.Load(path, ""), ContentLoader::kReadOk) << FailureText(path);
        EXPECT_EQ(loader.GetConstants().at("A"), 3.0);
        EXPECT_EQ(loader.GetConstants().at("B_X"), 6.0);
        EXPECT_EQ(loader.GetDefaultInstance(), "Main");
    }

    // Names may not contain one another, and equal names count as containing one another, so a
    // repeated constant gives the same message. LATER fails because a value can use just the
    // constants that stand before it.
    ExpectFailure(withConstants(R"(<double name="A" value="1"/><double name="AB" value="2"/>)"),
                  "Conflict in constant names (one is a substring of the other): AB vs A ");
    ExpectFailure(withConstants(R"(<double name="A" value="1"/><double name="A" value="2"/>)"),
                  "Conflict in constant names (one is a substring of the other): A vs A ");
    ExpectFailure(withConstants(R"(<double name="A" value="LATER"/><double name="LATER" value="2"/>)"),
                  "Unknown character in expression LATER", false);
    ExpectFailure(withConstants(R"(<double name="1A" value="1"/>)"), "Constants can't begin with a '-' or a number: 1A");
    ExpectFailure(withConstants(R"(<double name="-A" value="1"/>)"), "Constants can't begin with a '-' or a number: -A");
    ExpectFailure(withConstants(R"(<double value="1"/>)"), "Attribute (name) required not defined");
    ExpectFailure(withConstants(R"(<double name="A"/>)"), "Attribute (value) required not defined");

    // Earlier cases have filled the sink, so it is cleared to make sure that the lines found below
    // come from the unsupported int node. The source line number is left out of the expected text.
    mSink.Clear();
    ExpectFailure(withConstants(R"(<int name="N" value="1"/>)"), "[Param XML] Couldn't parse constants node.");
    EXPECT_TRUE(mSink.Contains(Tag("gui", "error") + "contentloader.cpp:"));
    EXPECT_TRUE(mSink.Contains(" [ Velmora::WrapperLib::ContentLoader::ParseConstants ] [XML] Constants Node not "
                               "supported in param xml: int title = N"));

    // Constants serve counts and sizes.
    const std::string path = Write(withConstants(R"(<double name="N" value="3"/>)",
                                                 R"(<block name="B" nbblock="N-1"><param name="P"/></block>)"));
    ASSERT_EQ(Load(path), ContentLoader::kReadOk) << FailureText(path);
    EXPECT_EQ(Desc().mVstParamDescriptors[1].mName, "B2_P");
}

TEST_F(ContentLoaderTest, RootItemListsMayOnlyReferToEarlierLists)
{
    // Places the lists directly after the processor, before the vst node. The position matters for
    // lists that refer to one another, not for parameters that use them.
    const auto withLists = [](const std::string& lists, const std::string& vst) {
        DocParts parts;
        parts.head = kOneProcessor + "\n" + lists;
        parts.vst = vst;
        return Doc(parts);
    };
    const std::string later = R"(<param name="P"><item_list name="Late"/></param>)";
    const std::string path = Write(withLists(R"(<item_list name="Early"><item text="e"/></item_list>
<item_list name="Copy"><item_list name="Early"/></item_list>)",
                                             later + R"(<param name="Q"><item_list name="Copy"/></param>)"));
    // "Late" is defined nowhere: the parameter fails.
    EXPECT_EQ(Load(path), ContentLoader::kReadFailed);
    EXPECT_EQ(FailureText(path).rfind("Item List Late not existing" + kLoaderLocation, 0), 0u);

    // A parameter may use a list defined after the parameters' elements in the file.
    DocParts parts;
    parts.head = kOneProcessor;
    parts.vst = later;
    std::string text = Doc(parts);
    // Puts the list at the very end of the document, after the vst and internal nodes. That it
    // still works means that the root lists are collected before the parameters are read.
    text.insert(text.find("</rootnode>"), R"(<item_list name="Late"><item text="x"/><item text="y"/></item_list>)");
    const std::string ok = Write(text);
    ASSERT_EQ(Load(ok), ContentLoader::kReadOk) << FailureText(ok);
    EXPECT_EQ(Desc().mVstParamDescriptors[0].mDiscreteValues, (std::vector<std::string>{"x", "y"}));

    // Same two lists as in the first document, in the opposite order. References between root
    // lists are resolved while reading downwards, so a list can use an earlier one but not a later
    // one.
    ExpectFailure(withLists(R"(<item_list name="Copy"><item_list name="Early"/></item_list>
<item_list name="Early"><item text="e"/></item_list>)",
                            ""),
                  "Item List Early not existing");
    ExpectFailure(withLists(R"(<item_list name="L"><item text="a"/></item_list><item_list name="L"><item text="b"/></item_list>)", ""),
                  "Duplicated Item List name L");
    ExpectFailure(withLists(R"(<item_list><item text="a"/></item_list>)", ""), "Attribute (name) required not defined");
}

// --- blocks, names and ids -------------------------------------------------------------------

struct BlockCase
{
    // The two attribute strings are pasted into the block and param elements as they stand. The
    // three lists run in parallel, one entry for each expected parameter, and must have equal
    // lengths because the test walks them with one index.
    std::string blockAttributes;
    std::string paramAttributes;
    std::vector<std::string> names;
    std::vector<std::string> displays;
    std::vector<std::string> engineNames;
};

// A repeated block adds its number and an underscore to the name; a single one adds no number.
// underscore="0" changes the name but not the display name, which keeps its space. firstblock
// shifts the numbering, and block2_name replaces the whole prefix of repetition 2, number
// included. A display name ending in a space, "Oscillator ", gives "Oscillator 1 Level", and an
// empty one drops the prefix altogether.
TEST_F(ContentLoaderTest, BlocksComposeNamesDisplayNamesAndEngineNames)
{
    // The engine name follows its own rules. Without processor_paramname it equals the parameter's
    // full name, even if the block has block_procname. With it, the prefix is block_procname or
    // else the block's name, so "Lvl" becomes OSC1_Lvl or Osc1_Lvl. block_procname_no_prefix
    // leaves a bare "Lvl", but has no effect when block_procname is given. The two special values
    // SAME_AS_VST_NAME and DONT_TRANSMIT_TO_ENGINE are not prefixed.
    const std::vector<BlockCase> cases = {
        {R"(nbblock="2")", "", {"Osc1_Level", "Osc2_Level"}, {"Osc1 Level", "Osc2 Level"}, {"Osc1_Level", "Osc2_Level"}},
        {R"(nbblock="1")", "", {"Osc_Level"}, {"Osc Level"}, {"Osc_Level"}},
        {R"(nbblock="2" underscore="0")", "", {"Osc1Level", "Osc2Level"}, {"Osc1 Level", "Osc2 Level"},
         {"Osc1Level", "Osc2Level"}},
        {R"(nbblock="2" firstblock="0")", "", {"Osc0_Level", "Osc1_Level"}, {"Osc0 Level", "Osc1 Level"},
         {"Osc0_Level", "Osc1_Level"}},
        {R"(nbblock="2" block2_name="Sub" block2_displayname="Sub Osc")", "", {"Osc1_Level", "Sub_Level"},
         {"Osc1 Level", "Sub Osc Level"}, {"Osc1_Level", "Sub_Level"}},
        {R"(nbblock="2" display_name="Oscillator ")", "", {"Osc1_Level", "Osc2_Level"},
         {"Oscillator 1 Level", "Oscillator 2 Level"}, {"Osc1_Level", "Osc2_Level"}},
        {R"(nbblock="2" display_name="")", R"(display_name="Lvl")", {"Osc1_Level", "Osc2_Level"}, {"Lvl", "Lvl"},
         {"Osc1_Level", "Osc2_Level"}},
        {R"(nbblock="2" block_procname="OSC")", R"(processor_paramname="Lvl")", {"Osc1_Level", "Osc2_Level"},
         {"Osc1 Level", "Osc2 Level"}, {"OSC1_Lvl", "OSC2_Lvl"}},
        {R"(nbblock="2")", R"(processor_paramname="Lvl")", {"Osc1_Level", "Osc2_Level"}, {"Osc1 Level", "Osc2 Level"},
         {"Osc1_Lvl", "Osc2_Lvl"}},
        {R"(nbblock="2" block_procname_no_prefix="1")", R"(processor_paramname="Lvl")", {"Osc1_Level", "Osc2_Level"},
         {"Osc1 Level", "Osc2 Level"}, {"Lvl", "Lvl"}},
        {R"(nbblock="2" block_procname="OSC" block_procname_no_prefix="1")", R"(processor_paramname="Lvl")",
         {"Osc1_Level", "Osc2_Level"}, {"Osc1 Level", "Osc2 Level"}, {"OSC1_Lvl", "OSC2_Lvl"}},
        {R"(nbblock="2" block_procname="OSC")", "", {"Osc1_Level", "Osc2_Level"}, {"Osc1 Level", "Osc2 Level"},
         {"Osc1_Level", "Osc2_Level"}},
        {R"(nbblock="2" block_procname="OSC")", R"(processor_paramname="SAME_AS_VST_NAME")",
         {"Osc1_Level", "Osc2_Level"}, {"Osc1 Level", "Osc2 Level"}, {"Osc1_Level", "Osc2_Level"}},
        {R"(nbblock="2" block_procname="OSC")", R"(processor_paramname="DONT_TRANSMIT_TO_ENGINE")",
         {"Osc1_Level", "Osc2_Level"}, {"Osc1 Level", "Osc2 Level"}, {"DONT_TRANSMIT_TO_ENGINE", "DONT_TRANSMIT_TO_ENGINE"}},
        {R"(nbblock="0")", "", {}, {}, {}},
    };
    for (const BlockCase& testCase : cases)
    {
        const std::string path = Write(VstDoc("<block name=\"Osc\" " + testCase.blockAttributes + "><param name=\"Level\" " +
                                              testCase.paramAttributes + "/></block>"));
        ASSERT_EQ(Load(path), ContentLoader::kReadOk) << testCase.blockAttributes << ": " << FailureText(path);
        const auto& list = Desc().mVstParamDescriptors;
        // The size is checked before indexing. For nbblock="0" it proves that the block adds
        // nothing, since just the 17 reserved parameters and 2080 helpers remain.
        ASSERT_EQ(list.size(), testCase.names.size() + 17 + 2080) << testCase.blockAttributes;
        for (std::size_t i = 0; i < testCase.names.size(); ++i)
        {
            EXPECT_EQ(list[i].mName, testCase.names[i]) << testCase.blockAttributes;
            EXPECT_EQ(list[i].mDisplayName, testCase.displays[i]) << testCase.blockAttributes;
            EXPECT_EQ(list[i].mProcessorParamName, testCase.engineNames[i]) << testCase.paramAttributes;
        }
        // The next document declares the same processor instance and similar parameter names, so
        // it must meet empty tables.
        ResetTables();
    }
}

TEST_F(ContentLoaderTest, NestedBlocksJoinTheirPrefixes)
{
    // The ids count within one repetition of the enclosing block and start at 0. In Prog, Volume
    // is 0, the two Lfo repetitions with two parameters each take 1 to 4, and Pan is 5. One
    // repetition thus has 6 parameters, two have 12, and with Top in front Bottom gets the id 13.
    const std::string path = Write(VstDoc(R"(
<param name="Top"/>
<block name="Prog" nbblock="2" display_name="Part " block_procname="PROG" paramid="1">
  <param name="Volume" paramid="0"/>
  <block name="Lfo" nbblock="2" block_procname="LFO" paramid="1">
    <param name="Rate" processor_paramname="RATE" paramid="0"/>
    <param name="Sync" processor_paramname="SYNC" mapped_slot="IDX_Prog" mappable="1" mapping_param="Map_IDX_Lfo_IDX_Prog"/>
  </block>
  <param name="Pan" paramid="5"/>
</block>
<param name="Bottom" paramid="13"/>)"));
    ASSERT_EQ(Load(path), ContentLoader::kReadOk) << FailureText(path);
    std::vector<std::string> rows;
    // Fifteen rows cover the file's 14 parameters and the first reserved one, which shows that
    // nothing else slipped in between. Volume and Pan keep their normal names as engine names
    // because they set no processor_paramname, while Rate and Sync collect the prefixes of both
    // blocks.
    for (std::size_t i = 0; i < 15; ++i)
    {
        const ParamDescriptor& d = Desc().mVstParamDescriptors[i];
        rows.push_back(d.mName + "|" + d.mDisplayName + "|" + d.mProcessorParamName);
    }
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "Top|Top|Top",
                        "Prog1_Volume|Part 1 Volume|Prog1_Volume",
                        "Prog1_Lfo1_Rate|Part 1 Lfo1 Rate|PROG1_LFO1_RATE",
                        "Prog1_Lfo1_Sync|Part 1 Lfo1 Sync|PROG1_LFO1_SYNC",
                        "Prog1_Lfo2_Rate|Part 1 Lfo2 Rate|PROG1_LFO2_RATE",
                        "Prog1_Lfo2_Sync|Part 1 Lfo2 Sync|PROG1_LFO2_SYNC",
                        "Prog1_Pan|Part 1 Pan|Prog1_Pan",
                        "Prog2_Volume|Part 2 Volume|Prog2_Volume",
                        "Prog2_Lfo1_Rate|Part 2 Lfo1 Rate|PROG2_LFO1_RATE",
                        "Prog2_Lfo1_Sync|Part 2 Lfo1 Sync|PROG2_LFO1_SYNC",
                        "Prog2_Lfo2_Rate|Part 2 Lfo2 Rate|PROG2_LFO2_RATE",
                        "Prog2_Lfo2_Sync|Part 2 Lfo2 Sync|PROG2_LFO2_SYNC",
                        "Prog2_Pan|Part 2 Pan|Prog2_Pan",
                        "Bottom|Bottom|Bottom",
                        "VST_ProgramChange|VST_ProgramChange|",
                    }));
    // IDX_ markers are replaced by the number of the named block in this parameter's own name. For
    // Prog2_Lfo1_Sync, mapped_slot becomes 2 and Map_IDX_Lfo_IDX_Prog becomes Map_1_2. Rate has no
    // such attributes and stays unmappable.
    const ParamDescriptor& sync = Vst("Prog2_Lfo1_Sync");
    EXPECT_TRUE(sync.mMappable);
    EXPECT_EQ(sync.mMappedSlot, 2);
    EXPECT_EQ(sync.mMappingParamName, "Map_1_2");
    EXPECT_TRUE(sync.mMapAssignable);
    EXPECT_EQ(sync.mNbMapping, 1);
    EXPECT_FALSE(Vst("Prog2_Lfo1_Rate").mMappable);
}

TEST_F(ContentLoaderTest, ParameterIdsMustFollowOneAnother)
{
    // paramid is optional, and "next" accepts whatever number comes up. A number written out is a
    // check on the position, not a way to choose it.
    const std::string ok =
        Write(VstDoc(R"(<param name="A" paramid="0"/><param name="B" paramid="next"/><param name="C" paramid="2"/>)"));
    EXPECT_EQ(Load(ok), ContentLoader::kReadOk) << FailureText(ok);

    ExpectFailure(VstDoc(R"(<param name="A" paramid="0"/><param name="B" paramid="2"/>)"),
                  "Missing param id 1 (B has id 2)");
    ExpectFailure(VstDoc(R"(<param name="A" paramid="0"/><param name="B" paramid="0"/>)"), "Duplicate param id 0 in B");
    // A block's own id is compared with the position of its first parameter in the surrounding
    // level: after A, that is 1.
    ExpectFailure(VstDoc(R"(<param name="A"/><block name="K" nbblock="2" paramid="2"><param name="P"/></block>)"),
                  "Missing param id 1 (Block K has id 2)");
    // Inside a repetition ids count from 0 again.
    ExpectFailure(VstDoc(R"(<param name="A"/><block name="K" nbblock="2"><param name="P" paramid="1"/></block>)"),
                  "Missing param id 1 (K1_P has id 2)");
    // The six mandatory parameters take the ids 0 to 5, so the first appended one must be 6.
    // Giving 7 leaves a gap, and giving 5 repeats the last mandatory id.
    ExpectFailure(InternalDoc(R"(<param name="X" paramid="7"/>)"), "Missing param id 6 (X has id 7)");
    ExpectFailure(InternalDoc(R"(<param name="X" paramid="5"/>)"), "Duplicate param id 5 in X");
}

TEST_F(ContentLoaderTest, StructuralErrors)
{
    // The duplicate cases show that names share one space: a vst parameter may not take the name
    // of a reserved parameter or of an internal one such as CPU. The last case covers a rule of
    // order, by which an automatable parameter may not come after one that is not.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"(<param display_name="x"/>)", "Attribute (name) required not defined"},
        {R"(<block nbblock="1"><param name="P"/></block>)", "Attribute (name) required not defined"},
        {R"(<block name="B"><param name="P"/></block>)", "Attribute (nbblock) required not defined"},
        {R"(<block name="B" nbblock="-1"><param name="P"/></block>)", "Bad nbblock in block B: -1"},
        {R"(<block nbblock="-2"><param name="P"/></block>)", "Bad nbblock in block : -2"},
        {R"(<bloc name="B"/>)", "Node not enabled bloc under parent vst"},
        {R"(<block name="B" nbblock="1"><item text="x"/></block>)", "Node not enabled item under parent block"},
        {R"(<param name="A"/><param name="A"/>)", "A: duplicate parameter name."},
        {R"(<param name="VST_ProgramChange"/>)", "VST_ProgramChange: duplicate parameter name."},
        {R"(<param name="CPU"/>)", "CPU: duplicate parameter name."},
        {R"(<param name="A" automatable="0"/><param name="B"/>)",
         "Parameter B can't be automatable because the previous parameter  is non automatable."},
    };
    for (const auto& [vst, message] : cases)
        ExpectFailure(VstDoc(vst), message);

    // nbblock is evaluated as an expression and firstblock is converted as a plain number, so bad
    // text gives different messages. Neither comes with the loader's location.
    ExpectFailure(VstDoc(R"(<block name="B" nbblock="2x"><param name="P"/></block>)"),
                  "Unknown character in expression 2x", false);
    ExpectFailure(VstDoc(R"(<block name="B" nbblock="2" firstblock="x"><param name="P"/></block>)"),
                  "invalid stoul argument", false);

    std::string text = VstDoc("");
    // Removes the empty vst node. The 13 characters are "<vst>" with 5, two line breaks and
    // "</vst>" with 6. The string is edited in place, which is why it is built again before each
    // following case.
    ExpectFailure(text.replace(text.find("<vst>"), 13, ""), "Node (vst) required not defined ");
    text = VstDoc("");
    ExpectFailure(text.insert(text.find("<internal>"), "<vst/>"), "Only one vst node is allowed");
    text = VstDoc("");
    ExpectFailure(text.insert(text.find("</rootnode>"), "<internal/>"), "Only one internal node is allowed");
    text = VstDoc("");
    const std::size_t from = text.find("<internal>");
    // Erases from the opening tag to the end of the closing one; 11 is the length of
    // "</internal>".
    ExpectFailure(text.erase(from, text.find("</internal>") + 11 - from), "Node (internal) required not defined ");
}

TEST_F(ContentLoaderTest, ExpandBlockIndexes)
{
    // The marker names a block, and the number after that block's name in the parameter name takes
    // its place. The third argument is added to the number: Osc2 with -1 gives 1. In
    // SubOsc_Osc12_Level the first "Osc" has no digit behind it, so the search goes on to Osc12.
    // Two markers may follow each other directly, and text without a marker comes back unchanged.
    EXPECT_EQ(ContentLoader::ExpandBlockIndexes("Env_IDX_Osc_Amount", "Osc2_Level", 0), "Env_2_Amount");
    EXPECT_EQ(ContentLoader::ExpandBlockIndexes("Env_IDX_Osc_Amount", "Osc2_Level", -1), "Env_1_Amount");
    EXPECT_EQ(ContentLoader::ExpandBlockIndexes("IDX_Osc", "SubOsc_Osc12_Level", 0), "12");
    EXPECT_EQ(ContentLoader::ExpandBlockIndexes("IDX_ProgIDX_Lfo", "Prog2_Lfo3_Rate", 0), "23");
    EXPECT_EQ(ContentLoader::ExpandBlockIndexes("plain", "Osc2_Level", 0), "plain");

    // Catches the exception here because no file is loaded, so no log line would carry its text.
    // The fallback string makes a call that doesn't throw fail the comparison.
    const auto message = [](const std::string& text, const std::string& name) {
        try
        {
            ContentLoader::ExpandBlockIndexes(text, name, 0);
        }
        catch (const std::exception& error)
        {
            return std::string(error.what());
        }
        return std::string("<no error>");
    };
    EXPECT_EQ(message("IDX__x", "Osc2").rfind("Empty block name in 'IDX__x' for parameter Osc2" + kLoaderLocation, 0),
              0u);
    EXPECT_EQ(message("IDX_Lfo", "Osc2").rfind("Couldn't find idx in block Lfo for parameter Osc2" + kLoaderLocation, 0),
              0u);
    // The digits are found, but 99999999999 doesn't fit into a 32-bit integer. The message repeats
    // them as text, since there is no number to print.
    EXPECT_EQ(message("IDX_Osc", "Osc99999999999").rfind(
                  "Bad block index for parameter Osc99999999999: 99999999999" + kLoaderLocation, 0),
              0u);
}

// --- attributes ------------------------------------------------------------------------------

TEST_F(ContentLoaderTest, AutomatableDependsOnTheHost)
{
    // The same document gives different host flags for automatable="0": 0 under the first host
    // name and 2 under the second. The tables are emptied and a second file is written, because
    // otherwise the second load would not read anything.
    const std::string text = VstDoc(R"(<param name="A"/><param name="B" automatable="0"/>)");
    const std::string presonus = Write(text);
    ASSERT_EQ(Load(presonus, 0, {}, "PreSonus VST3 Host"), ContentLoader::kReadOk) << FailureText(presonus);
    EXPECT_EQ(Vst("B").mVstFlags, 0);
    ResetTables();
    const std::string other = Write(text);
    ASSERT_EQ(Load(other, 0, {}, "Cubase VST3 Host"), ContentLoader::kReadOk);
    EXPECT_EQ(Vst("B").mVstFlags, 2);
}

TEST_F(ContentLoaderTest, HostFlagAttributes)
{
    const std::string path = Write(VstDoc(R"(<param name="A" vstnoflag="1"/><param name="B" bypass="1"/>
<param name="C" isprogramchange="1"/><param name="D" midicc="7"/><param name="E" isprogramchange="0"/>)"));
    ASSERT_EQ(Load(path), ContentLoader::kReadFailed);
    // A with no flags cannot be automated, so B (bypass can be automated) must not follow it.
    EXPECT_EQ(FailureText(path).rfind("Parameter B can't be automatable", 0), 0u);

    ResetTables();
    // With the order of A and B corrected, the next error comes up. E has isprogramchange="0"
    // beside automatable="0", and an attribute counts as present even with the value 0, so the two
    // exclude each other.
    const std::string ordered = Write(VstDoc(R"(<param name="B" bypass="1"/><param name="A" vstnoflag="1"/>
<param name="C" isprogramchange="1"/><param name="D" midicc="7"/><param name="E" isprogramchange="0" automatable="0"/>)"));
    EXPECT_EQ(Load(ordered), ContentLoader::kReadFailed);
    EXPECT_EQ(FailureText(ordered).rfind(
                  "Attributes vstnoflag, bypass, automatable, midicc, and isprogramchange are exclusive." +
                      kLoaderLocation,
                  0),
              0u);

    ResetTables();
    // One attribute per parameter now, and the automatable one first. The expected flags are
    // 0x10001 for bypass, 0 for vstnoflag, 0x8000 for program change, 16 for a controller helper
    // and 2 for a parameter that cannot be automated.
    const std::string good = Write(VstDoc(R"(<param name="B" bypass="1"/><param name="A" vstnoflag="1"/>
<param name="C" isprogramchange="1"/><param name="D" midicc="7"/><param name="E" automatable="0"/>)"));
    ASSERT_EQ(Load(good), ContentLoader::kReadOk) << FailureText(good);
    EXPECT_EQ(Vst("B").mVstFlags, 0x10001);
    EXPECT_EQ(Vst("A").mVstFlags, 0);
    EXPECT_EQ(Vst("C").mVstFlags, 0x8000);
    EXPECT_EQ(Vst("D").mVstFlags, 16);
    EXPECT_EQ(Vst("E").mVstFlags, 2);

    // Values that would just restate the default are refused instead of ignored.
    for (const auto& [vst, message] : std::vector<std::pair<std::string, std::string>>{
             {R"(<param name="A" vstnoflag="0"/>)", "Useless parameters vstnoflag"},
             {R"(<param name="A" bypass="0"/>)", "Useless parameters bypass"},
             {R"(<param name="A" automatable="1"/>)", "Useless parameters CanAutomate"},
             {R"(<param name="A" midicc="0"/>)", "Useless parameters IsMidiCCHelper"}})
        ExpectFailure(VstDoc(vst), message);
    ExpectFailure(InternalDoc(R"(<param name="X" vstnoflag="1"/>)"), "Internal parameter X can't have vst flags.");
    ExpectFailure(InternalDoc(R"(<param name="X" midiassignable="1"/>)"),
                  "An internal parameter cannot be midiassignable : X");
}

TEST_F(ContentLoaderTest, AttributeErrors)
{
    // Each case breaks one rule between attributes. Several depend on an attribute being present
    // rather than on its value: is_macro_name_param="0" still demands a data parameter. One raw
    // string has the delimiter x because its text contains a closing bracket followed by a quote,
    // which would end a plain raw string early.
    const std::vector<std::pair<std::string, std::string>> vstCases = {
        {R"(<param name="A" mapping-max="1"/>)", "Attribute (mapping-min) required not defined"},
        {R"x(<param name="A" mapping="X(2)" mapping-min="0"/>)x", "Attribute (mapping-max) required not defined"},
        {R"(<param name="A" defaultvalnorm="0.1" defaultvalmapped="3"/>)",
         "Param A: can't have both defaultvalnorm and defaultvalmapped."},
        {R"(<param name="A" unit="hz"/>)", "Unit not defined hz for param A"},
        {R"(<param name="A" mappable="1"/>)", "Attribute (mapping_param) required not defined"},
        {R"(<param name="A" is_mapping_param="1" is_mapping_amount_param="1"/>)",
         "Param A can't have is_mapping_param and is_mapping_amount_param at the same time."},
        {R"(<param name="A" is_mapping_amount_param="1" is_macro_name_param="1"/>)",
         "Param A can't have is_macro_name_param and is_mapping_param or is_mapping_amount_param at the same time."},
        {R"(<param name="A" is_macro_name_param="0"/>)",
         "Parameter with is_macro_name_param must be a data parameter. (requires attribute datasize)"},
        {R"(<param name="A" optimizesaveload="1" optimizesave="1"/>)",
         "A: Can't have optimizesave if optimizesaveload is present."},
        {R"(<param name="A" optimizesaveload="1" optimizeload="1"/>)",
         "A: Can't have optimizeload if optimizesaveload is present."},
        {R"(<param name="A" ignoreonload="1" optimizesaveload="1"/>)",
         "A: Can't have optimizeload and ignoreonload on a parameter."},
        {R"(<param name="A" ignoreonload="1" optimizeload="1"/>)",
         "A: Can't have optimizeload and ignoreonload on a parameter."},
        {R"(<param name="A" datasize="4"/>)", "Param Data not allowed in vst params A"},
        {R"(<param name="A" is_file_indexer="1"/>)", "A: file indexer param MUST have transmittedtoprocessor=\"0\""},
        {R"(<param name="A" is_audio_sample_object="1"/>)",
         "A: audio sample object param MUST have processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\""},
    };
    for (const auto& [vst, message] : vstCases)
        ExpectFailure(VstDoc(vst), message);

    // These errors come from number conversion, the check for 0 or 1, and the curve name. An empty
    // message means that the test demands a failed load but leaves the wording open.
    const std::vector<std::pair<std::string, std::string>> otherErrors = {
        {R"(<param name="A" singleid="x"/>)", "invalid stoi argument"},
        {R"(<param name="A" stream="99999999999"/>)", "stoi argument out of range"},
        {R"(<param name="A" resetable="yes"/>)",
         "Invalid argument for attribute resetable in node A: required 0 or 1 instead of : yes"},
        {R"(<param name="A" mapping="nocurve" mapping-min="0" mapping-max="1"/>)", ""},
    };
    for (const auto& [vst, message] : otherErrors)
    {
        const std::string path = Write(VstDoc(vst));
        EXPECT_EQ(Load(path), ContentLoader::kReadFailed) << vst;
        if (!message.empty())
        {
            EXPECT_TRUE(FailureText(path) == message || FailureText(path).rfind(message + "(", 0) == 0)
                << FailureText(path);
        }
    }
}

TEST_F(ContentLoaderTest, StorageAndMiscAttributes)
{
    // The parameters are internal because datasize is not allowed on vst ones. The raw string
    // needs its delimiter for the "X(2)" value.
    const std::string path = Write(InternalDoc(R"x(
<param name="Pref" savedinpreffile="1"/>
<param name="NotMod" notsetmodified="1" savedinpreset="1"/>
<param name="NoState" savedinstate="0" ignoreonload="1" resetonload="1" hide-on-mono="1"/>
<param name="Opt" optimizesaveload="1"/>
<param name="Stream" stream="3" enginelistener="1" vstunitid="4"/>
<param name="Macro" datasize="8" is_macro_name_param="1" transmittedtoprocessor="0"/>
<param name="MapSlot" is_mapping_param="1"/>
<param name="Amount" is_mapping_amount_param="1" defaultvalnorm="0.25"/>
<param name="Mapped" mapping="X(2)" mapping-min="0" mapping-max="100" defaultvalmapped="25" mapping-precision="2" mapping-precision-finetune="3"/>)x"));
    ASSERT_EQ(Load(path), ContentLoader::kReadOk) << FailureText(path);
    const auto flags = [&](const std::string& name) { return Vst(name).mFlags.to_string(); };
    // savedinpreffile="1" replaces saving in state and preset and also sets the not-modified flag.
    // notsetmodified="1" turns off both kinds of saving too, but savedinpreset="1" brings that one
    // back. optimizesaveload sets the save flag and the load flag together.
    EXPECT_EQ(flags("Pref"), Bits({kSavedInPrefFile, kNotSetModified, kTransmittedToProcessor}));
    EXPECT_EQ(flags("NotMod"), Bits({kNotSetModified, kSavedInPreset, kTransmittedToProcessor}));
    EXPECT_EQ(flags("NoState"),
              Bits({kSavedInPreset, kTransmittedToProcessor, kIgnoreOnLoad, kResetOnLoad, kHideOnMono}));
    EXPECT_EQ(flags("Opt"), Bits({kSavedInState, kSavedInPreset, kTransmittedToProcessor, kOptimizeSave, kOptimizeLoad}));
    EXPECT_TRUE(Vst("Stream").mIsStream);
    EXPECT_EQ(Vst("Stream").mStreamIndex, 3);
    EXPECT_TRUE(Vst("Stream").mEngineListener);
    EXPECT_EQ(Vst("Stream").mVstUnitId, 4);
    EXPECT_TRUE(Vst("Macro").mIsMacroNameParam);
    EXPECT_TRUE(Vst("MapSlot").mIsMappingParam);
    // A mapping slot becomes a data parameter of 4 bytes, each 0xFF, although its element gives no
    // datasize. A mapping amount stays a float with its given default.
    EXPECT_EQ(Vst("MapSlot").mData.GetDataSize(), 4u);
    EXPECT_EQ(std::memcmp(Vst("MapSlot").mData.GetBytes(), "\xFF\xFF\xFF\xFF", 4), 0);
    EXPECT_TRUE(Vst("Amount").mIsMappingAmountParam);
    EXPECT_FLOAT_EQ(Vst("Amount").mData.GetFloat(), 0.25f);
    // defaultvalmapped is given in the mapped range and has to be converted back: 25 of 0 to 100
    // is a quarter, and 0.5 squared is 0.25, so the stored value is 0.5. The reset value is
    // derived in the same way.
    const ParamDescriptor& mapped = Vst("Mapped");
    EXPECT_FLOAT_EQ(mapped.mData.GetFloat(), 0.5f); // 25 of 0..100 on the square curve
    EXPECT_FLOAT_EQ(mapped.mResetValueNorm, 0.5f);
    EXPECT_EQ(mapped.mMapping.GetPrecision(), 2);
    EXPECT_EQ(mapped.mMapping.GetFineTunePrecision(), 3);
}

TEST_F(ContentLoaderTest, DataParameters)
{
    // datasize is an expression, so "4*2" gives 8 bytes. Without a type the initial value fills
    // the block as floats, here two of 1.0, while "byte" repeats it in each byte. With the type
    // "word" the bytes stay 0. A size of 0 still makes a data parameter, not a float.
    const std::string path = Write(InternalDoc(R"(
<param name="Floats" datasize="4*2" datainitval="1" transmittedtoprocessor="0"/>
<param name="Bytes" datasize="3" datainitval="7" datainittype="byte"/>
<param name="Other" datasize="5" datainitval="7" datainittype="word"/>
<param name="Empty" datasize="0"/>)"));
    ASSERT_EQ(Load(path), ContentLoader::kReadOk) << FailureText(path);
    const ParamValue& floats = Vst("Floats").mData;
    ASSERT_EQ(floats.GetDataSize(), 8u);
    float words[2] = {};
    std::memcpy(words, floats.GetBytes(), 8);
    EXPECT_EQ(words[0], 1.0f);
    EXPECT_EQ(words[1], 1.0f);
    ASSERT_EQ(Vst("Bytes").mData.GetDataSize(), 3u);
    EXPECT_EQ(std::memcmp(Vst("Bytes").mData.GetBytes(), "\x07\x07\x07", 3), 0);
    EXPECT_EQ(std::memcmp(Vst("Other").mData.GetBytes(), "\0\0\0\0\0", 5), 0);
    EXPECT_FALSE(Vst("Empty").mData.IsFloat());
    EXPECT_EQ(Vst("Empty").mData.GetDataSize(), 0u);

    // The refused values follow from how the block is filled: 300 doesn't fit into a byte, and 6
    // bytes cannot be divided into floats of 4. The size "0-4" is a valid expression, but its
    // result is negative.
    for (const auto& [internal, message] : std::vector<std::pair<std::string, std::string>>{
             {R"(<param name="X" datasize="4" datainitval="300" datainittype="byte"/>)",
              "X: byte datainitval must be between 0 and 255."},
             {R"(<param name="X" datasize="6" datainitval="1"/>)",
              "X: When using datainitval, the datasize should be a multiple of 4"},
             {R"(<param name="X" datasize="4" variablesize="1"/>)",
              "X: variablesize param MUST have transmittedtoprocessor=\"0\""},
             {R"(<param name="X" datasize="0-4"/>)", "X: datasize must be a size between 0 and 2147483647: 0-4"}})
        ExpectFailure(InternalDoc(internal), message);
}

TEST_F(ContentLoaderTest, SampleParametersGetEmptyDefaultValues)
{
    const std::string path = Write(InternalDoc(R"(
<param name="Index" is_file_indexer="1" transmittedtoprocessor="0" indexer_max_paths_count="3"/>
<param name="IndexDefault" is_file_indexer="1" transmittedtoprocessor="0"/>
<param name="Sample" is_audio_sample_object="1" processor_paramname="DONT_TRANSMIT_TO_ENGINE"/>
<param name="Path" is_audio_sample_path="1"/>
<param name="Both" is_file_indexer="0" is_audio_sample_path="1" is_audio_sample_object="0"/>)"));
    ASSERT_EQ(Load(path), ContentLoader::kReadOk) << FailureText(path);

    const ParamDescriptor& index = Vst("Index");
    EXPECT_TRUE(index.HasFlag(kIsFileIndexer));
    EXPECT_TRUE(index.HasFlag(kVariableSize));
    const ParamValue& bytes = index.mData;
    // The archive reads the parameter's bytes in sequence, so the calls below must keep this order
    // and these widths; one wrong width would shift each value after it. The number 3 from
    // indexer_max_paths_count shows up twice, as bucket size and as node count.
    JuceVelmoraLib::PortableBinaryIArchive archive(
        std::string_view(reinterpret_cast<const char*>(bytes.GetBytes()), bytes.GetDataSize()));
    EXPECT_EQ(archive.LoadUnsigned(1), 0u); // tracking
    EXPECT_EQ(archive.LoadUnsigned(4), 0u); // version
    EXPECT_EQ(archive.LoadInteger(4), 0);   // count
    EXPECT_EQ(archive.LoadInteger(4), -1);  // id
    EXPECT_EQ(archive.LoadInteger(4), -1);  // parent id
    EXPECT_EQ(archive.LoadInteger(4), 3);   // bucket size
    EXPECT_EQ(archive.LoadUnsigned(8), 3u); // nodes
    // -1 stands for no count given and must produce the same bytes as 16. The comparison with 3
    // makes sure that the count has an influence on the bytes at all.
    const std::string sixteen = MakeEmptyFilePathIndexerBytes(-1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Vst("IndexDefault").mData.GetBytes()),
                          Vst("IndexDefault").mData.GetDataSize()),
              sixteen);
    EXPECT_EQ(sixteen, MakeEmptyFilePathIndexerBytes(16));
    EXPECT_NE(sixteen, MakeEmptyFilePathIndexerBytes(3));

    const ParamDescriptor& sample = Vst("Sample");
    EXPECT_TRUE(sample.HasFlag(kIsAudioSampleObject));
    EXPECT_TRUE(sample.HasFlag(kVariableSize));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sample.mData.GetBytes()), sample.mData.GetDataSize()),
              MakeEmptyAudioSampleBytes());
    // Decodes the empty default with the class that reads such objects, which proves more than
    // equal bytes: the result is an object with the index -1 and an empty text.
    const JuceVelmoraLib::ISamplesManager::AudioSample decoded(MakeEmptyAudioSampleBytes());
    EXPECT_EQ(decoded.indexId, -1);
    EXPECT_EQ(decoded.GetText(), "");

    // Both sets the other two sample attributes to 0 and must come out the same as Path. A sample
    // path has a fixed size of 260 bytes, which is why the variable size flag is absent, unlike
    // for the indexer and the sample object.
    for (const char* name : {"Path", "Both"})
    {
        EXPECT_TRUE(Vst(name).HasFlag(kIsAudioSamplePath)) << name;
        EXPECT_EQ(Vst(name).mData.GetDataSize(), 260u) << name;
        EXPECT_FALSE(Vst(name).HasFlag(kVariableSize)) << name;
    }
}

// --- items -----------------------------------------------------------------------------------

struct ItemsCase
{
    // The param text is a complete element. The expected items are in the form ItemsText produces,
    // and value and reset are normalized.
    std::string param;
    std::string items;
    float value;
    float reset;
};

// A default item is stored as its position divided by the last position: item 1 of three gives 1 /
// 2 = 0.5, item 1 of two gives 1. With a single item the last position is 0, and the value must be
// 0 instead of the result of a division by zero. Without default_item the value is 0, but the
// reset value stays 0.5.
TEST_F(ContentLoaderTest, DiscreteItemsAndDefaults)
{
    // A range can run downwards: from 3 to 1 with the text x gives x3, x2, x1 with engine values
    // 0, 1, 2. With nb a step may be a fraction, and nb="0" adds nothing. Engine values continue
    // after a range, so first-processor-value="10" on two items gives 10 and 11, and the next
    // plain item gets 12.
    const std::vector<ItemsCase> cases = {
        {R"(<param name="P"><item text="a"/><item text="b"/></param>)", "[a=0,b=1]", 0.0f, 0.5f},
        {R"(<param name="P" default_item="1"><item text="a"/><item text="b"/></param>)", "[a=0,b=1]", 1.0f, 1.0f},
        {R"(<param name="P" default_item="1"><item text="a"/><item text="b"/><item text="c"/></param>)",
         "[a=0,b=1,c=2]", 0.5f, 0.5f},
        {R"(<param name="P" default_item="0"><item text="only"/></param>)", "[only=0]", 0.0f, 0.0f},
        {R"(<param name="P"><item from="3" to="1" text="x"/></param>)", "[x3=0,x2=1,x1=2]", 0.0f, 0.5f},
        {R"(<param name="P"><item from="0.5" step="0.25" nb="3"/></param>)", "[0.5=0,0.75=1,1=2]", 0.0f, 0.5f},
        {R"(<param name="P"><item from="1" nb="3"/></param>)", "[1=0,2=1,3=2]", 0.0f, 0.5f},
        {R"(<param name="P"><item from="1" nb="0"/><item text="z"/></param>)", "[z=0]", 0.0f, 0.5f},
        {R"(<param name="P"><item text="a"/><item from="5" nb="2" first-processor-value="10"/><item text="b"/></param>)",
         "[a=0,5=10,6=11,b=12]", 0.0f, 0.5f},
        {R"(<param name="P"><item text="a" processorvalue="-4"/><item text="b" processorvalue="9"/></param>)",
         "[a=-4,b=9]", 0.0f, 0.5f},
        // Without an engine counterpart a missing engine value in the explicit mode is only logged.
        {R"(<param name="P" processor_paramname="DONT_TRANSMIT_TO_ENGINE"><item text="a" processorvalue="5"/><item text="b"/></param>)",
         "[a=5,b=1]", 0.0f, 0.5f},
    };
    for (const ItemsCase& testCase : cases)
    {
        const std::string path = Write(VstDoc(testCase.param));
        ASSERT_EQ(Load(path), ContentLoader::kReadOk) << testCase.param << ": " << FailureText(path);
        const ParamDescriptor& d = Desc().mVstParamDescriptors[0];
        EXPECT_EQ(ItemsText(d), testCase.items) << testCase.param;
        // Exact comparison is fine here, since 0, 0.5 and 1 have exact float forms.
        EXPECT_EQ(d.mData.GetFloat(), testCase.value) << testCase.param;
        EXPECT_EQ(d.mResetValueNorm, testCase.reset) << testCase.param;
        ResetTables();
    }
    // The last case above logs this while still loading successfully. The sink is not cleared
    // inside the loop, so the line can be checked here. The message has a second line, indented by
    // 108 spaces.
    EXPECT_TRUE(mSink.Contains(Tag("description", "error") + "item uses item without specifying the value for the processor\n" +
                               std::string(108, ' ') + "If you prefer to have automatic values"));
}

TEST_F(ContentLoaderTest, ItemErrors)
{
    // The limit for an item text is inclusive: 256 characters load, and one more is refused in the
    // first case below.
    const std::string long256(256, 'x');
    const std::string ok = Write(VstDoc("<param name=\"P\"><item text=\"" + long256 + "\"/></param>"));
    EXPECT_EQ(Load(ok), ContentLoader::kReadOk) << FailureText(ok);

    // Other cases cover the choice between 'to' and 'nb', of which a range needs exactly one, and
    // engine values, which a following item may not leave out once an item has given one. A
    // default item must lie within the list, so two items allow 0 and 1.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<param name=\"P\"><item text=\"" + long256 + "y\"/></param>", "Item too long " + long256 + "y"},
        {R"(<param name="P"><item/></param>)", "Attribute (text) required not defined"},
        {R"(<param name="P"><item from="1" to="3" nb="2"/></param>)", "P: 'to' and 'nb' are mutually exclusive."},
        {R"(<param name="P"><item from="1"/></param>)", "P: 'from' requires 'to' or 'nb'."},
        {R"(<param name="P"><item text="a" processorvalue="1"/><item text="b"/></param>)",
         "Attribute (processorvalue) required not defined"},
        {R"(<param name="P"><item_list/></param>)", "Attribute (name) required not defined"},
        {R"(<param name="P"><item_list name="None"/></param>)", "Item List None not existing"},
        {R"(<param name="P" default_item="2"><item text="a"/><item text="b"/></param>)",
         "P: default_item 2 is out of range (2 items)"},
        {R"(<param name="P" default_item="-1"><item text="a"/><item text="b"/></param>)",
         "P: default_item -1 is out of range (2 items)"},
    };
    for (const auto& [vst, message] : cases)
        ExpectFailure(VstDoc(vst), message);

    // The error is both thrown and logged. The thrown text starts with the parameter name P
    // directly in front of "item" and ends with the method as its location, so it is compared here
    // and not through ExpectFailure. The logged text has no parameter name.
    const std::string fraction = Write(VstDoc(R"(<param name="P"><item text="a" processorvalue="1.5"/></param>)"));
    EXPECT_EQ(Load(fraction), ContentLoader::kReadFailed);
    EXPECT_EQ(FailureText(fraction).rfind(
                  "Pitem uses a non int discrete value, the items should be mapped to int values for the processor"
                  "(Velmora::WrapperLib::ContentLoader::ReadDiscreteParamAttributes::Line ",
                  0),
              0u)
        << FailureText(fraction);
    EXPECT_TRUE(mSink.Contains(
        Tag("description", "error") + "item uses a non int discrete value, the items should be mapped to int values for the processor"));
}

TEST_F(ContentLoaderTest, VersionedItemListsKeepEveryReference)
{
    DocParts parts;
    // In the list New, b has the engine value 7, while a in front of it gives none and gets 0.
    parts.head = kOneProcessor + R"(
<item_list name="Old"><item text="a"/></item_list>
<item_list name="New"><item text="a"/><item text="b" processorvalue="7"/></item_list>)";
    parts.vst = R"(<param name="P" default_item="1"><item_list name="Old" version="a"/><item_list name="New" version="b"/></param>
<param name="Q"><item_list name="Old"/></param>)";
    const std::string path = Write(Doc(parts));
    ASSERT_EQ(Load(path), ContentLoader::kReadOk) << FailureText(path);
    const ParamDescriptor& p = Vst("P");
    // Both versions are kept in file order, and the last one also supplies the current items.
    // default_item="1" is applied to that list of two and gives 1 / (2 - 1) = 1; the first list,
    // with its single item, would have no item 1. Q refers to a list without a version, so nothing
    // is recorded for it.
    ASSERT_EQ(p.mVersionedItemLists.size(), 2u);
    EXPECT_EQ(p.mVersionedItemLists[0].mVersion, "a");
    EXPECT_EQ(p.mVersionedItemLists[0].mDiscreteValues, std::vector<std::string>{"a"});
    EXPECT_EQ(p.mVersionedItemLists[1].mVersion, "b");
    EXPECT_EQ(ItemsText(p), "[a=0,b=7]");
    EXPECT_EQ(p.mData.GetFloat(), 1.0f);
    EXPECT_TRUE(Vst("Q").mVersionedItemLists.empty());
}

// --- mandatory internal parameters -----------------------------------------------------------

std::string NoteGroup(const std::string& prefix, int count, bool transmitted = true)
{
    // Numbers the names from 1, not 0, so a count of 128 gives the suffixes 1 to 128. With
    // transmitted set to false, each element gets the attribute that removes the transmission
    // flag.
    std::string text;
    for (int k = 1; k <= count; ++k)
        text += "<param name=\"" + prefix + std::to_string(k) + "\"" +
                (transmitted ? "" : " transmittedtoprocessor=\"0\"") + "/>\n";
    return text;
}

TEST_F(ContentLoaderTest, MandatoryInternalParameters)
{
    struct Case
    {
        std::string internal;
        std::string log; // empty: the check passes
        // The exact number matters because one misplaced parameter can break the check of a second
        // position as well.
        int lines = 1;   // error lines of the check
    };
    // Fragments for the six mandatory parameters. The correct order is names, selected, channel17,
    // changed, cpu, and the cases below swap, alter or drop one at a time.
    const std::string names = R"(<param name="PluginEnabled"/><param name="MIDI Assign"/>)";
    const std::string channel17 = R"(<param name="MIDI Channel"><item text="All"/><item from="1" to="16"/></param>)";
    const std::string changed = R"(<param name="ParamIdMidiAssignmentChanged" datasize="24" notsetmodified="1"/>)";
    const std::string selected = R"(<param name="CurrentParamIdSelectedForMidiCCAssignment"/>)";
    const std::string cpu = R"(<param name="CPU"/>)";
    // Beyond the six fixed positions, the note groups are optional but complete if present: 127 or
    // 64 of them fail, 128 pass. KeyboardNote parameters must be transmitted, while the NoteColor
    // group passes without transmission. When the file stops after two parameters, position 2
    // holds the first reserved one, __Mapped__0.
    const std::vector<Case> cases = {
        {MandatoryInternal(), ""},
        {names + channel17 + selected + changed + cpu,
         "[XML] Internal Params Mandatory (2147483650) shoud be CurrentParamIdSelectedForMidiCCAssignment but is MIDI "
         "Channel",
         2}, // position 3 then has no items either
        {MandatoryInternal(R"(<item from="1" to="16"/>)"),
         "[XML] Internal Params Mandatory kMidiChannel support only a list of 17 channel [All, 1, ..., 16]"},
        {MandatoryInternal(R"(<item text="All"/><item from="1" to="16"/>)", "20"),
         "[XML] Internal Params Mandatory kParamIdMidiAssignmentChanged should have a datasize of 24"},
        {names + selected + channel17 + R"(<param name="ParamIdMidiAssignmentChanged" datasize="24"/>)" + cpu,
         "[XML] Internal Params Mandatory kParamIdMidiAssignmentChanged shoud have the flag notsetmodified=1"},
        {names + selected + channel17 +
             R"(<param name="ParamIdMidiAssignmentChanged" datasize="24" notsetmodified="1" transmittedtoprocessor="0"/>)" +
             cpu,
         "[XML] Internal Params Mandatory kParamIdMidiAssignmentChanged should have attribute "
         "transmittedtoprocessor=1"},
        {names + selected +
             R"(<param name="MIDI Channel" transmittedtoprocessor="0"><item text="All"/><item from="1" to="16"/></param>)" +
             changed + cpu,
         "[XML] Internal Params Mandatory kMidiChannel shoud be transmitted to the processor : add attribute "
         "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\""},
        {names + selected + channel17 + changed + R"(<param name="CPU" transmittedtoprocessor="0"/>)",
         "[XML] Internal Params Mandatory kCPU shoud be transmitted to the processor : add attribute "
         "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\""},
        {MandatoryInternal() + NoteGroup("KeyboardNote", 127),
         "[XML] One parameter KeyboardNote is defined - 128 need to be defined to handle the keyboard gui "
         "automatically"},
        {MandatoryInternal() + NoteGroup("KeyboardNote", 128), ""},
        {MandatoryInternal() + NoteGroup("KeyboardNote", 128, false),
         "[XML] Internal Params KeyboardNote1 shoud be transmitted to the processor : add attribute "
         "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\""},
        {MandatoryInternal() + NoteGroup("NoteColor", 128, false), ""},
        {MandatoryInternal() + NoteGroup("NoteColor", 64),
         "[XML] One parameter KeyboardNote is defined - 128 need to be defined to handle the keyboard gui "
         "automatically"},
        {names,
         "[XML] Internal Params Mandatory (2147483650) shoud be CurrentParamIdSelectedForMidiCCAssignment but is "
         "__Mapped__0",
         2},
    };
    for (const Case& testCase : cases)
    {
        // Each case is judged by its own log lines, including their number, so lines of the case
        // before must be gone.
        mSink.Clear();
        DocParts parts;
        parts.internal = testCase.internal;
        const std::string path = Write(Doc(parts));
        const std::int32_t result = Load(path);
        // The mandatory check writes its errors to the log itself and throws nothing, so no parse
        // failure may be logged even when the load fails.
        EXPECT_EQ(FailureText(path), "<no failure logged>");
        if (testCase.log.empty())
        {
            EXPECT_EQ(result, ContentLoader::kReadOk) << testCase.internal;
            EXPECT_FALSE(mSink.Contains("[XML] Internal Params"));
        }
        else
        {
            EXPECT_EQ(result, ContentLoader::kReadFailed) << testCase.log;
            // The line break at the end pins the end of the message, and the count after it makes
            // sure that no further error line was written.
            EXPECT_TRUE(mSink.Contains(Tag("description", "error") + "" + testCase.log + "\n")) << testCase.log;
            EXPECT_EQ(mSink.Count(Tag("description", "error") + "[XML] "), testCase.lines) << testCase.log;
        }
        ResetTables();
    }
}

TEST_F(ContentLoaderTest, MandatoryCheckNeedsSixInternalParameters)
{
    // Calls the check directly with a description made by hand, since a loaded file would already
    // contain the reserved parameters and never be this short. Five entries are refused as a
    // whole, before any single name is compared.
    InstrumentParamDesc description;
    description.mInternalParamDescriptors.resize(5);
    EXPECT_FALSE(ContentLoader::CheckInternalVelmoraMandatoryParameterDescriptors(description));
    EXPECT_TRUE(mSink.Contains(Tag("description", "error") + "[XML] Missing Internal Params mandatory\n"));

    // New entries have empty names, so the message ends with nothing after "but is ". The last
    // argument is an id with the internal flag, not a bare position: position 0 is printed as
    // 2147483648. Once the name is set, the same call succeeds.
    description.mInternalParamDescriptors.resize(6);
    EXPECT_FALSE(ContentLoader::CheckInternalParamName(description, "PluginEnabled", kInternalParamFlag));
    EXPECT_TRUE(mSink.Contains("[XML] Internal Params Mandatory (2147483648) shoud be PluginEnabled but is \n"));
    description.mInternalParamDescriptors[0].mName = "PluginEnabled";
    EXPECT_TRUE(ContentLoader::CheckInternalParamName(description, "PluginEnabled", kInternalParamFlag));
}

TEST_F(ContentLoaderTest, TolvaneGetsUnusedHostControls)
{
    // The file name decides here, and the document is otherwise ordinary. The file has one
    // parameter, and Previous Preset and Next Preset normally sit at 12 and 13 among the reserved
    // ones, so they are at 13 and 14 in the list. The entry after them is unchanged, which shows
    // that the two were renamed and not removed.
    const std::string path = Write(VstDoc(R"(<param name="A"/>)"), "Tolvane.xml");
    ASSERT_EQ(Load(path), ContentLoader::kReadOk) << FailureText(path);
    EXPECT_EQ(Desc().mVstParamDescriptors[13].mName, "Unused");
    EXPECT_EQ(Desc().mVstParamDescriptors[14].mName, "Unused2");
    EXPECT_EQ(Desc().mVstParamDescriptors[15].mName, "Select ClavoraMk2 Filter");

    ResetTables();
    // The name must match as a whole: with one character added, the normal parameters are back.
    const std::string other = Write(VstDoc(R"(<param name="A"/>)"), "Tolvane2.xml");
    ASSERT_EQ(Load(other), ContentLoader::kReadOk);
    EXPECT_EQ(Desc().mVstParamDescriptors[13].mName, "Previous Preset");
    EXPECT_EQ(Desc().mVstParamDescriptors[14].mName, "Next Preset");
}

TEST_F(ContentLoaderTest, ProgramChangeDescriptor)
{
    // Tests the descriptor on its own, without a file. It has 128 items, "0" to "127", but no
    // engine values, and it is neither transmitted nor given an engine name. The single flag set
    // keeps it from being changed when a state is loaded.
    const ParamDescriptor d = ContentLoader::MakeProgramChangeDescriptor();
    EXPECT_EQ(d.mName, "VST_ProgramChange");
    EXPECT_EQ(d.mDisplayName, "VST_ProgramChange");
    EXPECT_EQ(d.mVstFlags, 0x8000);
    EXPECT_FALSE(d.mTransmitToEngine);
    EXPECT_TRUE(d.mProcessorParamName.empty());
    EXPECT_TRUE(d.mData.EqualsFloat(0.0f));
    EXPECT_EQ(d.mDiscreteValues.size(), 128u);
    EXPECT_EQ(d.mDiscreteValues.back(), "127");
    EXPECT_TRUE(d.mDiscreteProcessorValues.empty());
    EXPECT_EQ(d.mFlags.to_string(), Bits({kIgnoreOnLoad}));
}

} // namespace
