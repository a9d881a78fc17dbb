#include "wrapperlib/src/actions/actionsxml.h"
#include "wrapperlib/src/actions/paraminfomodifier.h"
#include "wrapperlib/src/actions/paramlinked.h"
#include "wrapperlib/src/actions/paramreseter.h"
#include "wrapperlib/src/actions/samplesmanager.h"
#include "wrapperlib/src/actions/tests/actionstestsupport.h"
#include "wrapperlib/src/actions/xmldataloader.h"
#include "wrapperlib/src/velmoraprocessor/contentloader.h"

#include "basictools/cexception.h"
#include "basictools/resources.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Velmora::WrapperLib;
using ActionsTest::ActionRig;

namespace {

// An actions file in a temporary folder, read for slot 0.
class ActionsTest : public ::testing::Test
{
protected:
    void ReadFile(const std::string& body)
    {
        const std::string path = dir / ("actions" + std::to_string(++files) + ".xml");
        WrapperTest::WriteFile(path, body);
        ReadParamActionsFile(path, 0, rig.host, 7, actions);
    }
    // The message of the exception the file raises.
    std::string Failure(const std::string& body)
    {
        SlotParamActions scratch;
        const std::string path = dir / ("failing" + std::to_string(++files) + ".xml");
        WrapperTest::WriteFile(path, body);
        try
        {
            ReadParamActionsFile(path, 0, rig.host, 7, scratch);
        }
        catch (const std::exception& error)
        {
            EXPECT_TRUE(log.Contains("[XML] Error on parse file " + path + " : " + error.what()));
            return error.what();
        }
        return "<no exception>";
    }
    float Value(const std::string& name) { return rig.pm.Value(name); }
    void Set(const std::string& name, float value) { rig.pm.Set(name, value); }
    std::size_t SetCount() const { return rig.pm.mSets.size(); }

    WrapperTest::LogCapture log{{"internal", "parameters", "description", "midi"}};
    WrapperTest::TempDir dir;
    ActionRig rig;
    SlotParamActions actions;
    int files = 0;
};

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.rfind(prefix, 0) == 0;
}

class ResetTest : public ActionsTest
{
protected:
    void SetUp() override
    {
        rig.AddDiscrete("Mode", {"A", "B", "C"});
        rig.AddDiscrete("Steps", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
        rig.pm.AddVst("Cut", 0.1f).mResetValueNorm = 0.9f;
        rig.pm.AddVst("Res", 0.1f);
        rig.pm.AddInternal("Depth", 0.1f);
        rig.pm.AddVst("Step7", 0.0f);
        for (const char* name : {"P1", "P2", "P3"})
            rig.pm.AddVst(name, 0.0f);
        rig.pm.BuildParams();
    }
};

} // namespace

TEST_F(ResetTest, ValueListThenSharedList)
{
    ReadFile(R"(<rootnode><param_reseter src="Mode">
        <child name="A"><param name="Cut" defaultvalnorm="0.25"/><param name="Res" defaultvalnorm="0.3"/></child>
        <child name="B"><param name="Cut"/></child>
        <child name="C"><param name="Depth" defaultvalnorm=" 0.75x"/><param name="Res" defaultvalnorm="0.6"/></child>
        <all><param name="Res" defaultvalnorm="0.5"/></all>
      </param_reseter></rootnode>)");
    ASSERT_EQ(actions.mActions.size(), 1u);
    Set("Mode", 0.0f);
    EXPECT_FLOAT_EQ(Value("Cut"), 0.25f);
    EXPECT_FLOAT_EQ(Value("Res"), 0.5f); // shared list after the value list
    Set("Mode", 0.5f);
    EXPECT_FLOAT_EQ(Value("Cut"), 0.9f); // the parameter's reset value
    Set("Mode", 1.0f);
    EXPECT_FLOAT_EQ(Value("Depth"), 0.75f);
    const std::size_t sets = SetCount();
    Set("Mode", 1.0f);
    EXPECT_EQ(SetCount(), sets + 1); // only the source itself
}

TEST_F(ResetTest, OutOfRangeValuesClampAndExactStepsRound)
{
    ReadFile(R"(<rootnode>
      <param_reseter src="Mode"><child name="A"><param name="Cut" defaultvalnorm="0.1"/></child>
        <child name="B"/><child name="C"><param name="Cut" defaultvalnorm="0.3"/></child></param_reseter>
      <param_reseter src="Steps"><child name="0"/><child name="1"/><child name="2"/><child name="3"/>
        <child name="4"/><child name="5"/><child name="6"/><child name="7"><param name="Step7" defaultvalnorm="1"/></child>
        <child name="8"/><child name="9"/><child name="10"/></param_reseter>
      </rootnode>)");
    Set("Mode", 1.7f);
    EXPECT_FLOAT_EQ(Value("Cut"), 0.3f);
    Set("Mode", -0.4f);
    EXPECT_FLOAT_EQ(Value("Cut"), 0.1f);
    Set("Steps", 0.7f); // 10 * 0.7f is just below 7
    EXPECT_FLOAT_EQ(Value("Step7"), 1.0f);
}

TEST_F(ResetTest, LoopsAndConditionsExpandWithConstants)
{
    ReadFile(R"(<rootnode><param_reseter src="Mode"><child name="A">
        <for src="K" from="1" to="3"><if constant="K % 2"><param name="PK" defaultvalnorm="0.4"/></if></for>
        </child><child name="B"/><child name="C"/></param_reseter></rootnode>)");
    Set("Mode", 0.0f);
    EXPECT_FLOAT_EQ(Value("P1"), 0.4f);
    EXPECT_FLOAT_EQ(Value("P2"), 0.0f);
    EXPECT_FLOAT_EQ(Value("P3"), 0.4f);
    EXPECT_TRUE(StartsWith(Failure(R"(<rootnode><for from="1" to="2"/></rootnode>)"), "<for>: requires at least one src."));
    EXPECT_TRUE(StartsWith(Failure(R"(<rootnode><if constant="2"/></rootnode>)"), "<if>: constant 2 must give 0 or 1"));
    EXPECT_TRUE(StartsWith(Failure(R"(<rootnode><if/></rootnode>)"), "if: Attribute (constant) required not defined"));
}

TEST_F(ResetTest, RefusedElements)
{
    struct Case
    {
        const char* body;
        const char* message;
    };
    const Case cases[] = {
        {R"(<param_reseter src="Mode"><child name="A"/><child name="B"/></param_reseter>)",
         "[ParamReseter] Number of child:  2 != Numbers of param values: 3"},
        {R"(<param_reseter src="Mode"><child name="a"/></param_reseter>)", "[ParamReseter] Child name:  a not in params names."},
        {R"(<param_reseter src="Cut"/>)", "[ParamReseter] SrcParam must be discrete: Cut"},
        {R"(<param_reseter src="Unknown"/>)", "[ParamReseter] SrcParam must be discrete: "},
        {R"(<param_reseter src="Mode"><oops/></param_reseter>)", "[ParamReseter] Unknown node oops"},
        {R"(<param_reseter src="Mode"><child/></param_reseter>)", "Attribute (name) required not defined"},
        {R"(<param_linked link="Cut"><param name="Res"/></param_linked>)", "ParamLinked must be used with internal parameters only"},
        {R"(<param_linked link="Cut"/>)", "[ParamLinked] Found no parameters to link "},
        {R"(<param_linked link="Cut"><x/></param_linked>)", "[ParamLinked] Unknown node x"},
        {R"(<param_info_modifier src="Mode" dest="Cut"><kid name="x"/></param_info_modifier>)",
         "[DISCRETE PARAM CONVERTER] Unknown node kid"},
        {R"(<array/>)", "<array> and <replace> nodes are not supported in this context. Use <for> instead."},
        {R"(<replace/>)", "<array> and <replace> nodes are not supported in this context. Use <for> instead."},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(StartsWith(Failure(std::string("<rootnode>") + c.body + "</rootnode>"), c.message)) << c.message;
    EXPECT_TRUE(StartsWith(Failure("<other/>"), "Node (rootnode) required not defined "));
    EXPECT_TRUE(StartsWith(Failure(""), "Node (rootnode) required not defined "));
    // Names without a parameter fail when the action registers.
    EXPECT_TRUE(StartsWith(Failure(R"(<rootnode><param_linked link="Nope"><param name="Depth"/></param_linked></rootnode>)"),
                           "ParamInterface 4294967295 not found"));
    EXPECT_TRUE(StartsWith(Failure(R"(<rootnode><param_linked link="Cut"><param name="Nope"/></param_linked></rootnode>)"),
                           "ParamInterface 4294967295 not found"));
    EXPECT_TRUE(StartsWith(Failure(R"(<rootnode><param_info_modifier src="Nope" dest="Cut"/></rootnode>)"),
                           "ParamInterface 4294967295 not found"));
    // Nothing of a refused element stays registered.
    for (const char* name : {"Mode", "Cut", "Depth"})
        EXPECT_EQ(rig.pm.mParams.at(rig.pm.Id(name))->GetListeners().size(), 0u) << name;
}

TEST_F(ResetTest, LookupGivesSlotIds)
{
    const ParamIdLookup slot0(rig.pm.mProxy, 0);
    EXPECT_EQ(slot0("Cut"), rig.pm.Id("Cut"));
    EXPECT_EQ(slot0("Depth"), rig.pm.Id("Depth"));
    EXPECT_NE(slot0("Depth") & kInternalParamFlag, 0u);
    EXPECT_EQ(slot0("Nope"), kUnknownParamId);
    EXPECT_EQ(ParamIdLookup(rig.pm.mProxy, 1)("Cut"), kUnknownParamId); // empty slot
    EXPECT_EQ(ParamIdLookup(rig.pm.mProxy, 3)("Cut"), kUnknownParamId);
    InstrumentParamDescProxy proxy;
    proxy.SetInstrumentIndexForSlot(2, static_cast<std::int32_t>(rig.pm.mIndex));
    EXPECT_EQ(ParamIdLookup(proxy, 2)("Depth"), 2u * 60000u + (rig.pm.Id("Depth") & ~kInternalParamFlag) + kInternalParamFlag);
}

TEST_F(ResetTest, ReaderSkipsUnknownElementsAndChecksTheSlot)
{
    ReadFile(R"(<rootnode><param_resetter src="Mode"/><param_info_modifier src="Mode" dest="Cut">
        <child name="x"/></param_info_modifier></rootnode>)");
    EXPECT_EQ(actions.mActions.size(), 1u);
    EXPECT_FALSE(ReadParamActionsFile(dir / "none.xml", 3, rig.host, 7, actions));
    EXPECT_TRUE(log.Contains("Bad slot id 3"));
    EXPECT_FALSE(ReadParamActionsFile("", 0, rig.host, 7, actions));
    EXPECT_EQ(FindParamActionsFile(1, "", "NoSuchInstrument"), "");
    actions.Clear();
    EXPECT_EQ(rig.pm.mParams.at(rig.pm.Id("Mode"))->GetListeners().size(), 0u);
}

namespace {

class LinkTest : public ActionsTest
{
protected:
    void SetUp() override
    {
        rig.pm.AddVst("Link", 0.0f);
        rig.pm.AddInternal("L1", 0.2f);
        rig.pm.AddInternal("L2", 0.3f);
        rig.pm.AddInternal("L3", 0.4f);
        rig.pm.BuildParams();
        ReadFile(R"(<rootnode><param_linked link="Link"><param name="L1"/><param name="L2"/><param name="L3"/>
            </param_linked></rootnode>)");
    }
};

} // namespace

TEST_F(LinkTest, LinkedValuesFollowWhileOn)
{
    Set("L2", 0.9f);
    EXPECT_FLOAT_EQ(Value("L1"), 0.2f);
    Set("Link", 1.0f);
    for (const char* name : {"L1", "L2", "L3"})
        EXPECT_FLOAT_EQ(Value(name), 0.2f) << name;
    const std::size_t sets = SetCount();
    Set("L3", 0.7f);
    EXPECT_FLOAT_EQ(Value("L1"), 0.7f);
    EXPECT_FLOAT_EQ(Value("L2"), 0.7f);
    EXPECT_EQ(SetCount(), sets + 3); // L3 itself, then L1 and L2 once each
    Set("Link", 0.0f);
    Set("L1", 0.1f);
    EXPECT_FLOAT_EQ(Value("L2"), 0.7f);
}

TEST_F(LinkTest, PresetLoadRecordsTheLinkOnly)
{
    rig.presets.loading = true;
    Set("Link", 1.0f);
    Set("L1", 0.5f);
    EXPECT_FLOAT_EQ(Value("L2"), 0.3f);
    rig.presets.loading = false;
    Set("L1", 0.6f);
    EXPECT_FLOAT_EQ(Value("L2"), 0.6f);
    EXPECT_FLOAT_EQ(Value("L3"), 0.6f);
}

namespace {

class DataLoaderTest : public ActionsTest
{
protected:
    void SetUp() override
    {
        rig.AddDiscrete("Algo", {"1", "2", "3", "4"});
        rig.AddData("Matrix", std::string(6, '\x7f'));
        rig.pm.BuildParams();
        previous = Velmora::Resources::GetInstance()->GetResourcesFolder();
        Velmora::Resources::GetInstance()->SetResourcesFolder(dir.Path());
    }
    void TearDown() override
    {
        if (!previous.empty())
            Velmora::Resources::GetInstance()->SetResourcesFolder(previous);
    }
    void Write(const std::string& name, const std::string& body) { WrapperTest::WriteFile(dir / name, body); }
    void Build()
    {
        ReadFile(R"(<rootnode><xml_data_loader src="Algo" dest="Matrix">
            <child path="algo1.xml"/><child path="algo2.xml"/><child path="algo3.xml"/><child path="algo4.xml"/></xml_data_loader></rootnode>)");
    }
    std::string Matrix() { return rig.Data("Matrix"); }
    std::string previous;
};

std::string Hex(const std::string& bytes)
{
    std::string out;
    char buffer[4];
    for (unsigned char c : bytes)
    {
        std::snprintf(buffer, sizeof buffer, "%02x ", c);
        out += buffer;
    }
    return out;
}

} // namespace

TEST_F(DataLoaderTest, FilesBecomeRoutingMatrices)
{
    Write("algo1.xml", R"(<rootnode><dest id="0"><src id="1"/><src id="2"/></dest><dest id="1"><src id="3"/></dest></rootnode>)");
    Write("algo2.xml", R"(<rootnode/>)");
    Write("algo3.xml", R"(<rootnode><dest id="7"><src id="6"/></dest><dest id=" 2x"><src id="+1"/></dest></rootnode>)");
    Write("algo4.xml", R"(<rootnode><dest id="1"><src/></dest></rootnode>)");
    Build();
    ASSERT_EQ(actions.mActions.size(), 1u);
    Set("Algo", 0.0f);
    EXPECT_EQ(Hex(Matrix()), "03 01 00 00 00 00 ");
    Set("Algo", 1.0f / 3.0f);
    EXPECT_EQ(Hex(Matrix()), "00 00 00 00 00 00 ");
    Set("Algo", 2.0f / 3.0f);
    EXPECT_EQ(Hex(Matrix()), "00 10 00 00 00 80 "); // bits 47 and 12
    const std::size_t sets = SetCount();
    Set("Algo", 1.0f); // 4 * 1.0 clamped to the last file, whose src has no id
    EXPECT_EQ(SetCount(), sets + 1);
    EXPECT_TRUE(log.Contains("[XML] Error on parse XML data file " + dir / "algo4.xml"));
    Set("Algo", 1.0f);
    EXPECT_EQ(SetCount(), sets + 2);
}

TEST_F(DataLoaderTest, IdsOutsideTheMatrixAreRefused)
{
    for (const char* body : {R"(<dest id="8"><src id="1"/></dest>)", R"(<dest id="-1"><src id="1"/></dest>)",
                             R"(<dest id="0"><src id="0"/></dest>)", R"(<dest id="0"><src id="7"/></dest>)",
                             R"(<dest id="0"><src id="99999999999"/></dest>)", R"(<dest id="zz"/>)"})
    {
        SCOPED_TRACE(body);
        actions.Clear();
        log.Clear();
        for (int n = 1; n <= 4; ++n)
            Write("algo" + std::to_string(n) + ".xml", std::string("<rootnode>") + body + "</rootnode>");
        Build();
        const std::string before = Matrix();
        Set("Algo", 0.0f);
        Set("Algo", 0.25f);
        EXPECT_EQ(Matrix(), before);
        EXPECT_TRUE(log.Contains("[XML] Error on parse XML data file "));
    }
}

TEST_F(DataLoaderTest, MissingFilesFailTheElementOrTheChange)
{
    Write("algo1.xml", "<rootnode/>");
    EXPECT_TRUE(StartsWith(Failure(R"(<rootnode><xml_data_loader src="Algo" dest="Matrix">
        <child path="algo1.xml"/><child path="algo2.xml"/><child path="algo3.xml"/><child path="algo4.xml"/></xml_data_loader></rootnode>)"),
                           "[XMLDataLoader] Number of child:  1 != Numbers of param values: 4"));
    for (int n = 2; n <= 4; ++n)
        Write("algo" + std::to_string(n) + ".xml", "<rootnode/>");
    Build();
    std::filesystem::remove(dir / "algo2.xml");
    Write("algo3.xml", "<other/>");
    Set("Algo", 0.25f);
    EXPECT_TRUE(log.Contains("[XML] Error on parse algorithm file " + dir / "algo2.xml"));
    Set("Algo", 0.5f);
    EXPECT_TRUE(log.Contains(" Error on opening XML file : algorithm = " + dir / "algo3.xml"));
}

TEST_F(ResetTest, InfoModifierRenamesOnEveryChange)
{
    ReadFile(R"(<rootnode><param_info_modifier src="Mode" dest="Cut">
        <child name="Alpha" defaultvalnorm="0.1"/><child name="Beta"/><child name="Gamma" defaultvalnorm="0.9"/>
        </param_info_modifier></rootnode>)");
    BaseParameter* cut = rig.pm.mParams.at(rig.pm.Id("Cut")).get();
    struct Step
    {
        float value;
        const char* name;
        float defaultValue;
    };
    const Step steps[] = {{0.5f, "Beta", 0.5f}, {0.5f, "Beta", 0.5f}, {1.0f, "Gamma", 0.9f},
                          {3.0f, "Gamma", 0.9f}, {-1.0f, "Alpha", 0.1f}, {0.49f, "Beta", 0.5f}};
    std::size_t titles = 0;
    for (const Step& step : steps)
    {
        rig.pm.mTitles.clear();
        Set("Mode", step.value);
        EXPECT_EQ(rig.pm.mTitles[rig.pm.Id("Cut")], step.name) << step.value;
        EXPECT_FLOAT_EQ(cut->GetDefaultValue(), step.defaultValue) << step.value;
        ++titles;
    }
    EXPECT_EQ(titles, std::size(steps));
}

TEST_F(ResetTest, SecondSamplesManagerReplacesTheFirst)
{
    ActionRig samples;
    for (const char* name : {"Index0", "Sample0", "Path0"})
        samples.AddData(name, name[0] == 'I' ? SerializeFilePathIndexer(FilePathIndexer(-1, 16)) : std::string(4, '\0'));
    samples.pm.BuildParams();
    BtTest::ScopedEnv data("VELMORA_PROGRAMDATA_DIR", dir.Path());
    Velmora::Resources::DestroyInstance();
    const std::string path = dir / "two.xml";
    WrapperTest::WriteFile(path, R"(<rootnode>
        <samplesmanager><indexer param="Index0"/><sample param="Sample0" processor_param="Path0"/></samplesmanager>
        <samplesmanager><indexer param="Index0" extension=".aif"/><sample param="Sample0" processor_param="Path0"/></samplesmanager>
        </rootnode>)");
    SlotParamActions slot;
    ReadParamActionsFile(path, 0, samples.host, 7, slot);
    ASSERT_NE(slot.mSamplesManager, nullptr);
    EXPECT_EQ(slot.mSamplesManager->GetExtensions(), (std::vector<std::string>{".aif"}));
    EXPECT_EQ(samples.pm.mParams.at(samples.pm.Id("Sample0"))->GetListeners().size(), 1u);
    EXPECT_EQ(samples.presets.GetListeners().size(), 1u);
    slot.Clear();
    EXPECT_EQ(samples.presets.GetListeners().size(), 0u);
    Velmora::Resources::DestroyInstance();
}

// The product's own actions file against the product's parameters.
TEST(ProductActionsFileTest, BuildsAndRenamesTheEffectKnobs)
{
    WrapperTest::LogCapture log{{"description", "internal", "parameters"}};
    WrapperTest::TempDir dir;
    InstrumentParamDescArray::DestroyInstance();
    const std::string contents = dir / "halcyonx_vst3.xml";
    WrapperTest::WriteFile(contents, WrapperTest::ReadFile(std::string(HALX_RESOURCES_DIR) + "/halcyonx_vst3.xml"));
    ContentLoader loader(0, {});
    ASSERT_EQ(loader.Load(contents, ""), ContentLoader::kReadOk) << log.All();

    ActionRig rig;
    *rig.pm.mDesc = InstrumentParamDescArray::GetInstance()->At(0);
    rig.pm.BuildParams();
    SlotParamActions slot;
    const std::string path = FindParamActionsFile(0, std::string(HALX_RESOURCES_DIR) + "/halcyonx_vst3_actions.xml", "");
    ASSERT_TRUE(ReadParamActionsFile(path, 0, rig.host, 7, slot)) << log.All();
    // 80 for the four insert-effect lines' knobs, 14 for the two stereo FX units'.
    ASSERT_EQ(slot.mActions.size(), 94u);

    // Every kind the file uses is built, every entry list has one entry per effect type, and
    // "Off" gives each knob back its own name and default.
    for (const auto& action : slot.mActions)
    {
        const auto* modifier = dynamic_cast<const ParamInfoModifier*>(action.get());
        ASSERT_NE(modifier, nullptr);
        const ParamDescriptor& source = rig.pm.mProxy.GetDescriptor(modifier->GetSourceId());
        const ParamDescriptor& dest = rig.pm.mProxy.GetDescriptor(modifier->GetDestId());
        ASSERT_TRUE(source.mIsDiscrete) << source.mName;
        EXPECT_EQ(modifier->GetEntries().size(), source.mDiscreteValues.size()) << dest.mName;
        EXPECT_EQ(modifier->GetEntries().front().mName, dest.mDisplayName);
        EXPECT_FLOAT_EQ(modifier->GetEntries().front().mDefaultValue, dest.mData.GetFloat()) << dest.mName;
    }
    const std::uint32_t type = rig.pm.Id("PROG2_Ef1Typ");
    const std::uint32_t knob = rig.pm.Id("PROG2_Ef1Pr1");
    const auto& names = rig.pm.mProxy.GetDescriptor(type).mDiscreteValues;
    const auto distortion = std::find(names.begin(), names.end(), "Distortion") - names.begin();
    rig.pm.SetParamFromX(2, type, ParamValue(static_cast<float>(distortion) / static_cast<float>(names.size() - 1)));
    EXPECT_EQ(rig.pm.mTitles[knob], "Lower Effect 1 Drive");
    rig.pm.SetParamFromX(2, type, ParamValue(0.0f));
    EXPECT_EQ(rig.pm.mTitles[knob], "Lower Effect 1 Param 1");
    InstrumentParamDescArray::DestroyInstance();
}
