// The product's processor contents file: the committed copy is the generator's output, and the
// reader binds every engine parameter to it.

#include "tools/contentsgen/contentsbuilder.h"

#include "basictools/xmltools.h"
#include "wrapperlib/src/velmoraprocessor/contentloader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

using namespace Velmora::ContentsGen;
using Velmora::WrapperLib::ContentLoader;
using Velmora::WrapperLib::InstrumentParamDescArray;
using Velmora::WrapperLib::ParamDescriptor;

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::vector<EngineParam>& Engine()
{
    static const std::vector<EngineParam> params = ProbeEngine(HALX_ENGINE_LIBRARY);
    return params;
}

const std::string& Fresh()
{
    static const std::string text = BuildContents(Engine(), GetParameterTable(), HALX_CONTENTS_VERSION);
    return text;
}

// Parameters an element yields: a "param" counts one, a "block" nbblock times its contents.
int CountParams(const rapidxml::xml_node<>* element)
{
    int n = 0;
    for (auto* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        const std::string name = child->name();
        if (name == "param")
            ++n;
        else if (name == "block")
            n += std::stoi(child->first_attribute("nbblock")->value()) * CountParams(child);
    }
    return n;
}

TEST(ContentsGenerator, CommittedAndBundledCopiesAreTheGeneratorsOutput)
{
    const std::string committed = ReadText(HALX_CONTENTS_COMMITTED);
    ASSERT_FALSE(committed.empty()) << HALX_CONTENTS_COMMITTED;
    EXPECT_TRUE(committed == Fresh())
        << "resources/halcyonx_vst3.xml is out of date or was edited by hand: run the target contentsgen_update";
    EXPECT_TRUE(ReadText(HALX_CONTENTS_BUNDLE) == Fresh()) << HALX_CONTENTS_BUNDLE;
    EXPECT_NE(committed.find(kRegenerateNote), std::string::npos);
}

TEST(ContentsGenerator, EngineReportsWhatTheFileReliesOn)
{
    ASSERT_EQ(Engine().size(), 1114u);
    const auto& table = GetParameterTable();
    ASSERT_EQ(table.size(), 986u);
    // Where the table names a key, the engine answers the same key for that id.
    for (const TableRow& row : table)
    {
        if (!row.mKey.empty())
        {
            EXPECT_EQ(Engine()[row.mId].mName, row.mKey) << row.mId;
        }
    }
}

TEST(ContentsGenerator, DisplayNamesAreReadable)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"PROG1_LpfCut", "Upper Filter Cutoff"},
        {"PROG2_Env1Att", "Lower Env 1 Attack"},
        {"PROG1_Ef2Pr10", "Upper Effect 2 Param 10"},
        {"PROG2_Ef1PhaserModSource3", "Lower Effect 1 Phaser Mod Source 3"},
        {"PROG1_SeqG12", "Upper Seq Step 12 Gate"},
        {"FX2P4", "FX 2 Param 4"},
        {"FX1Pshp2", "FX 1 Phaser Shape 2"},
        {"kParameterNebuloXLower", "Lower Nebulo X"},
        {"NoteColor7", "Key Colour 7"},
        {"SomethingNew", "Something New"},
    };
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(DisplayNameFor(key, ""), expected) << key;
    EXPECT_EQ(DisplayNameFor("NewKey", "New Key Name"), "New Key Name");
    EXPECT_EQ(DisplayNameFor("NewKey2", "PROG1_NewKey2"), "New Key 2");
}

// One read of the committed file per process: the content registry reads each path once.
TEST(ContentsGenerator, ReaderBindsEveryEngineParameterByNameAndCount)
{
    rapidxml::xml_document<> document;
    std::string text = ReadText(HALX_CONTENTS_COMMITTED);
    ASSERT_FALSE(text.empty());
    document.parse<0>(text.data());
    const auto* root = document.first_node("rootnode");
    ASSERT_NE(root, nullptr);
    const int hostInFile = CountParams(root->first_node("vst"));
    const int internalInFile = CountParams(root->first_node("internal"));

    ContentLoader loader(0, {});
    ASSERT_EQ(loader.Load(HALX_CONTENTS_COMMITTED, ""), ContentLoader::kReadOk);
    const auto& desc = InstrumentParamDescArray::GetInstance()->At(0);

    EXPECT_EQ(desc.mVstParamDescriptors.size(), static_cast<std::size_t>(hostInFile + 17 + 2080));
    EXPECT_EQ(desc.mInternalParamDescriptors.size(), static_cast<std::size_t>(internalInFile + 45));
    EXPECT_TRUE(ContentLoader::CheckInternalVelmoraMandatoryParameterDescriptors(desc));

    // One main engine instance, whose library is found from the bundle's resources folder.
    const auto& processors = *Velmora::WrapperLib::ProcessorDescriptors::GetInstance();
    ASSERT_EQ(processors.GetNbDescriptors(), 1u);
    EXPECT_EQ(processors.Get(0).mProcessorInstanceName, "halcyonxProcessor");
    EXPECT_TRUE(processors.Get(0).mIsMain);
    const std::filesystem::path library =
        std::filesystem::path(HALX_CONTENTS_BUNDLE).parent_path() / processors.Get(0).mProcessorLibPath;
    EXPECT_TRUE(std::filesystem::equivalent(library, HALX_ENGINE_LIBRARY)) << library;

    // Engine name -> the descriptors that send to it.
    std::map<std::string, std::vector<const ParamDescriptor*>> byEngineName;
    for (const auto* list : {&desc.mVstParamDescriptors, &desc.mInternalParamDescriptors})
        for (const ParamDescriptor& d : *list)
            if (d.mTransmitToEngine && !d.mProcessorParamName.empty())
                byEngineName[d.mProcessorParamName].push_back(&d);

    for (const EngineParam& p : Engine())
    {
        auto it = byEngineName.find(p.mName);
        ASSERT_NE(it, byEngineName.end()) << "no descriptor for engine parameter " << p.mId << " " << p.mName;
        ASSERT_EQ(it->second.size(), 1u) << p.mName;
        const ParamDescriptor& d = *it->second.front();
        if (p.mIsData)
        {
            EXPECT_EQ(d.mData.GetDataSize(), p.mDataSize) << p.mName;
            EXPECT_EQ(desc.mNameToParamIndex.count(d.mName) != 0 && (desc.mNameToParamIndex.at(d.mName) & 0x80000000u) != 0,
                      true) << p.mName << " must be internal";
        }
        else if (p.mValuesNb > 0)
        {
            EXPECT_TRUE(d.mIsDiscrete) << p.mName;
            EXPECT_EQ(d.mDiscreteValues.size(), p.mValuesNb) << p.mName;
            for (const std::string& item : d.mDiscreteValues)
                EXPECT_FALSE(item.empty()) << p.mName;
        }
        else
        {
            EXPECT_FALSE(d.mIsDiscrete) << p.mName << " is continuous in the engine";
        }
        byEngineName.erase(it);
    }
    // Nothing else claims to send to the engine.
    for (const auto& [name, list] : byEngineName)
        ADD_FAILURE() << "descriptor " << list.front()->mName << " sends to unknown engine parameter " << name;

    // The file's host parameters: readable names, automatable ones first, outputs read-only.
    // The controller-linked ones lose their host flags once linked.
    std::set<std::string> linked;
    for (const auto& link : ContentLoader::GetSteinbergLinks())
        linked.insert(link.mName);
    bool seenReadOnly = false;
    int readOnly = 0;
    for (int i = 0; i < hostInFile; ++i)
    {
        const ParamDescriptor& d = desc.mVstParamDescriptors[static_cast<std::size_t>(i)];
        EXPECT_FALSE(d.mDisplayName.empty()) << d.mName;
        EXPECT_EQ(d.mDisplayName.find('_'), std::string::npos) << d.mName << ": " << d.mDisplayName;
        if (linked.count(d.mName) != 0)
        {
            EXPECT_EQ(d.mVstFlags, 0) << d.mName;
            continue;
        }
        const bool automatable = (d.mVstFlags & 1) != 0;
        EXPECT_FALSE(automatable && seenReadOnly) << d.mName;
        if (!automatable)
        {
            seenReadOnly = true;
            ++readOnly;
            EXPECT_EQ(d.mVstFlags, 2) << d.mName;
            EXPECT_TRUE(d.mEngineListener) << d.mName;
        }
    }
    EXPECT_EQ(readOnly, 12);

    // The controller-linked names are host parameters of the file.
    for (const auto& link : ContentLoader::GetSteinbergLinks())
        EXPECT_NE(desc.mNameToParamIndex.count(link.mName), 0u) << link.mName;
}

} // namespace

namespace {

// A small engine: two programs of two parameters, a discrete and a data parameter, an output and
// the key colours.
std::vector<EngineParam> SmallEngine()
{
    std::vector<EngineParam> e;
    auto add = [&](const std::string& name, std::uint32_t values = 0, float def = 0.0f) {
        EngineParam p;
        p.mId = static_cast<std::uint32_t>(e.size());
        p.mName = name;
        p.mValuesNb = values;
        p.mDefault = def;
        e.push_back(p);
        return &e.back();
    };
    add("PROG1_LpfCut", 0, 0.25f);
    add("PROG1_SeqLen", 3, 1.0f)->mItemTexts = {"1", "2", "3"};
    add("PROG2_LpfCut", 0, 0.75f);
    add("PROG2_SeqLen", 3, 0.5f)->mItemTexts = {"1", "2", "3"};
    add("Volume", 0, 0.5f);
    add("PWheel", 0, 0.5f);
    add("kParameterLfoLedUpper");
    EngineParam* data = add("TOOLTIP_TEXT");
    data->mIsData = true;
    data->mDataSize = 256;
    for (int k = 1; k <= 128; ++k)
        add("NoteColor" + std::to_string(k));
    return e;
}

std::vector<TableRow> SmallTable()
{
    return {{0, "PROG1_LpfCut", "Cutoff", "ParameterMapperNormal", 0, 1, "(5, 7)"},
            {1, "PROG1_SeqLen", "Sequence Length", "ParameterMapperDiscrete", 1, 1, "(24, 12, 3, 1)"},
            {2, "PROG2_LpfCut", "Cutoff", "ParameterMapperNormal", 2, 2, "(5, 7)"},
            {3, "PROG2_SeqLen", "Sequence Length", "ParameterMapperDiscrete", 3, 2, "(24, 12, 3, 1)"},
            {4, "Volume", "Volume", "HalcyonMultiParamsMapper", 4, 0, "()"},
            {5, "PWheel", "Pitch Wheel", "HalcyonMultiParamsMapper", 4, 0, "()"}};
}

const rapidxml::xml_node<>* FindParam(const rapidxml::xml_node<>* element, const std::string& name)
{
    for (auto* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        const std::string tag = child->name();
        if (tag == "param" && name == child->first_attribute("name")->value())
            return child;
        if (tag == "block")
            if (auto* found = FindParam(child, name))
                return found;
    }
    return nullptr;
}

std::string AttrOf(const rapidxml::xml_node<>* node, const char* name)
{
    const auto* a = node != nullptr ? node->first_attribute(name) : nullptr;
    return a != nullptr ? a->value() : "<none>";
}

} // namespace

TEST(ContentsBuilder, WritesEachKindOfEngineParameter)
{
    std::string text = BuildContents(SmallEngine(), SmallTable(), "1.2.3");
    rapidxml::xml_document<> document;
    document.parse<0>(text.data());
    const auto* root = document.first_node("rootnode");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(AttrOf(root, "version"), "1.2.3");
    const auto* processor = root->first_node("processor");
    EXPECT_EQ(AttrOf(processor, "instance"), "halcyonxProcessor");
    EXPECT_EQ(AttrOf(processor, "libpath64"), "../x86_64-linux");
    EXPECT_EQ(processor->next_sibling("processor"), nullptr);

    const auto* vst = root->first_node("vst");
    const auto* internal = root->first_node("internal");
    const auto* block = vst->first_node("block");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(AttrOf(block, "name"), "PROG");
    EXPECT_EQ(AttrOf(block, "nbblock"), "2");
    EXPECT_EQ(block->next_sibling("block"), nullptr);

    // Inside the block the name is the key without "PROGn_"; the file composes the engine key.
    const auto* cut = FindParam(block, "LpfCut");
    EXPECT_EQ(AttrOf(cut, "processor_paramname"), "<none>");
    EXPECT_EQ(AttrOf(cut, "unit"), "Hz");
    EXPECT_EQ(AttrOf(cut, "defaultvalnorm"), "0.25"); // program 1's initial value
    const auto* len = FindParam(block, "SeqLen");
    EXPECT_EQ(AttrOf(len, "default_item"), "2");
    int items = 0;
    for (auto* item = len->first_node("item"); item != nullptr; item = item->next_sibling("item"))
        ++items;
    EXPECT_EQ(items, 3);

    // An engine parameter behind a controller-linked name is written under that name only.
    EXPECT_EQ(AttrOf(FindParam(vst, "VST3_PitchBend"), "processor_paramname"), "PWheel");
    EXPECT_EQ(FindParam(vst, "PWheel"), nullptr);
    EXPECT_EQ(AttrOf(FindParam(vst, "VST3_CtrlModWheel"), "processor_paramname"), "DONT_TRANSMIT_TO_ENGINE");

    EXPECT_EQ(AttrOf(FindParam(vst, "kParameterLfoLedUpper"), "automatable"), "0");
    EXPECT_EQ(AttrOf(FindParam(internal, "TOOLTIP_TEXT"), "datasize"), "256");
    EXPECT_EQ(FindParam(vst, "TOOLTIP_TEXT"), nullptr);
    EXPECT_NE(FindParam(internal, "NoteColor128"), nullptr);
    EXPECT_NE(FindParam(internal, "KeyboardNote128"), nullptr);

    // The mandatory internal parameters lead, in order.
    const char* mandatory[] = {"PluginEnabled", "MIDI Assign", "CurrentParamIdSelectedForMidiCCAssignment",
                               "MIDI Channel", "ParamIdMidiAssignmentChanged", "CPU"};
    const auto* param = internal->first_node("param");
    for (const char* name : mandatory)
    {
        ASSERT_NE(param, nullptr);
        EXPECT_EQ(AttrOf(param, "name"), name);
        EXPECT_EQ(AttrOf(param, "transmittedtoprocessor"), "<none>") << name;
        param = param->next_sibling("param");
    }
}

TEST(ContentsBuilder, RefusesWhatTheFileCannotExpress)
{
    auto engine = SmallEngine();
    engine[2].mName = "PROG2_HpfCut"; // program 2 no longer mirrors program 1
    EXPECT_THROW(BuildContents(engine, SmallTable(), "1.0.0"), std::runtime_error);

    engine = SmallEngine();
    engine[4].mName = "PROG1_LpfCut";
    EXPECT_THROW(BuildContents(engine, SmallTable(), "1.0.0"), std::runtime_error);

    engine = SmallEngine();
    engine.pop_back(); // NoteColor128 missing
    EXPECT_THROW(BuildContents(engine, SmallTable(), "1.0.0"), std::runtime_error);
}
