// The product's processor contents file and mapping file: the committed copies are the
// generator's output, the reader binds every engine parameter to the file, the plug-in's control,
// slot, mapping and macro parameters are there with the attributes their users read, and the
// host shows what the engine shows.

#include "tools/contentsgen/contentsbuilder.h"
#include "tools/contentsgen/displaytable.h"
#include "engine/src/parameters/unitcurves.h"

#include "basictools/resources.h"
#include "basictools/xmltools.h"
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "wrapperlib/src/params/baseparameter.h"
#include "wrapperlib/src/params/parammappingmgr.h"
#include "wrapperlib/src/velmoraprocessor/contentloader.h"
#include "wrapperlib/tests/fakeparammanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <tuple>

namespace {

using namespace Velmora::ContentsGen;
using Velmora::WrapperLib::ContentLoader;
using Velmora::WrapperLib::InstrumentParamDesc;
using Velmora::WrapperLib::InstrumentParamDescArray;
using Velmora::WrapperLib::ParamDescriptor;
namespace WL = Velmora::WrapperLib;

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Committed(const char* name) { return std::string(HALX_RESOURCES_COMMITTED) + "/" + name; }
std::string Bundled(const char* name) { return std::string(HALX_RESOURCES_BUNDLE) + "/" + name; }

const std::vector<EngineParam>& Engine()
{
    static const std::vector<EngineParam> params = ProbeEngine(HALX_ENGINE_LIBRARY);
    return params;
}

const EngineParam& EngineParamNamed(const std::string& name)
{
    for (const EngineParam& p : Engine())
        if (p.mName == name)
            return p;
    throw std::runtime_error("no engine parameter " + name);
}

const std::string& FreshContents()
{
    static const std::string text = BuildContents(Engine(), GetParameterTable(), HALX_CONTENTS_VERSION);
    return text;
}

const std::string& FreshMapping()
{
    static const std::string text = BuildMappingFile(Engine(), GetParameterTable());
    return text;
}

// The committed file read through the plug-in's contents reader, once per process (the content
// registry reads each path once).
const InstrumentParamDesc& Product()
{
    static const bool loaded = [] {
        ContentLoader loader(0, {});
        return loader.Load(Committed(kContentsFileName), "") == ContentLoader::kReadOk;
    }();
    if (!loaded)
        throw std::runtime_error("the contents reader refused " + Committed(kContentsFileName));
    return InstrumentParamDescArray::GetInstance()->At(0);
}

bool Find(const std::string& name, std::uint32_t& index)
{
    const auto& names = Product().mNameToParamIndex;
    auto it = names.find(name);
    if (it == names.end())
        return false;
    index = static_cast<std::uint32_t>(it->second);
    return true;
}

const ParamDescriptor& Descriptor(const std::string& name)
{
    std::uint32_t index = 0;
    if (!Find(name, index))
        throw std::runtime_error("the product has no parameter " + name);
    const InstrumentParamDesc& desc = Product();
    return (index & 0x80000000u) != 0 ? desc.mInternalParamDescriptors.at(index & 0x7FFFFFFFu)
                                       : desc.mVstParamDescriptors.at(index);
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
    for (const auto& [name, fresh] : {std::pair{kContentsFileName, &FreshContents()},
                                      std::pair{kMappingFileName, &FreshMapping()}})
    {
        const std::string committed = ReadText(Committed(name));
        ASSERT_FALSE(committed.empty()) << Committed(name);
        EXPECT_TRUE(committed == *fresh)
            << "resources/" << name << " is out of date or was edited by hand: run the target contentsgen_update";
        EXPECT_TRUE(ReadText(Bundled(name)) == *fresh) << Bundled(name);
        EXPECT_NE(committed.find(kRegenerateNote), std::string::npos) << name;
    }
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

TEST(ContentsGenerator, ReaderBindsEveryEngineParameterWithItsStepsAndDisplay)
{
    rapidxml::xml_document<> document;
    std::string text = ReadText(Committed(kContentsFileName));
    ASSERT_FALSE(text.empty());
    document.parse<0>(text.data());
    const auto* root = document.first_node("rootnode");
    ASSERT_NE(root, nullptr);
    const int hostInFile = CountParams(root->first_node("vst"));
    const int internalInFile = CountParams(root->first_node("internal"));

    const InstrumentParamDesc& desc = Product();
    EXPECT_EQ(desc.mVstParamDescriptors.size(), static_cast<std::size_t>(hostInFile + 17 + 2080));
    EXPECT_EQ(desc.mInternalParamDescriptors.size(), static_cast<std::size_t>(internalInFile + 45));
    EXPECT_TRUE(ContentLoader::CheckInternalVelmoraMandatoryParameterDescriptors(desc));

    // One main engine instance, whose library is found from the bundle's resources folder.
    const auto& processors = *WL::ProcessorDescriptors::GetInstance();
    ASSERT_EQ(processors.GetNbDescriptors(), 1u);
    EXPECT_EQ(processors.Get(0).mProcessorInstanceName, "halcyonxProcessor");
    EXPECT_TRUE(processors.Get(0).mIsMain);
    const std::filesystem::path library =
        std::filesystem::path(HALX_RESOURCES_BUNDLE) / processors.Get(0).mProcessorLibPath;
    EXPECT_TRUE(std::filesystem::equivalent(library, HALX_ENGINE_LIBRARY)) << library;

    // Engine name -> the descriptors that send to it.
    std::map<std::string, std::vector<const ParamDescriptor*>> byEngineName;
    for (const auto* list : {&desc.mVstParamDescriptors, &desc.mInternalParamDescriptors})
        for (const ParamDescriptor& d : *list)
            if (d.mTransmitToEngine && !d.mProcessorParamName.empty())
                byEngineName[d.mProcessorParamName].push_back(&d);

    int stepped = 0;
    for (const EngineParam& p : Engine())
    {
        auto it = byEngineName.find(p.mName);
        ASSERT_NE(it, byEngineName.end()) << "no descriptor for engine parameter " << p.mId << " " << p.mName;
        // The lever's gate has two senders: its own switch and the mod wheel, stepped alike.
        if (p.mName == "LFOTrBtn")
        {
            ASSERT_EQ(it->second.size(), 2u);
            EXPECT_EQ(it->second[0]->mName, "VST3_CtrlModWheel");
            EXPECT_EQ(it->second[1]->mName, "LFOTrBtn");
            EXPECT_EQ(it->second[0]->mDiscreteValues, it->second[1]->mDiscreteValues);
            EXPECT_EQ(it->second[0]->mDiscreteProcessorValues, it->second[1]->mDiscreteProcessorValues);
            it->second.erase(it->second.begin());
        }
        ASSERT_EQ(it->second.size(), 1u) << p.mName;
        const ParamDescriptor& d = *it->second.front();
        const bool shown = (desc.mNameToParamIndex.at(d.mName) & 0x80000000u) == 0;
        if (p.mIsData)
        {
            EXPECT_EQ(d.mData.GetDataSize(), p.mDataSize) << p.mName;
            EXPECT_FALSE(shown) << p.mName << " must be internal";
        }
        else if (p.mSteps > 0)
        {
            ++stepped;
            // The plug-in sends item i as i / (n - 1): n must be the engine's own count where it
            // reports one, and each item is called what the engine shows for its value, unless
            // the engine shows only a number there.
            if (p.mValuesNb > 0)
            {
                EXPECT_EQ(p.mSteps, p.mValuesNb) << p.mName;
            }
            ASSERT_TRUE(d.mIsDiscrete) << p.mName;
            ASSERT_EQ(d.mDiscreteValues.size(), p.mSteps) << p.mName;
            ASSERT_EQ(p.mItemTexts.size(), p.mSteps) << p.mName;
            for (std::size_t i = 0; i < p.mSteps; ++i)
            {
                EXPECT_EQ(d.mDiscreteProcessorValues.at(i), static_cast<std::int32_t>(i)) << p.mName;
                const std::string& engineText = p.mItemTexts[i];
                const bool engineSaysNothing =
                    IsBareNumber(engineText) ||
                    std::count(p.mItemTexts.begin(), p.mItemTexts.end(), engineText) > 1;
                if (!engineSaysNothing)
                {
                    EXPECT_EQ(d.mDiscreteValues[i], engineText) << p.mName << " item " << i;
                }
                EXPECT_FALSE(d.mDiscreteValues[i].empty()) << p.mName;
            }
            EXPECT_EQ(std::set<std::string>(d.mDiscreteValues.begin(), d.mDiscreteValues.end()).size(), p.mSteps)
                << p.mName << " has two items of one name";
        }
        else
        {
            // Switches, selectors, bypasses, syncs, sources and destinations are all stepped.
            static const std::regex mustStep(
                R"(.*(ByPass|bp|Sync|sync|Typ|ModSource[0-9]+|Sw|BndS|Seq(Tg|G|A)[0-9]+|Rot[0-9]D|SqOut[0-9][SD]|Keyb[VA][0-9]D|Wav|On|Pol|Env[12]KF|Free)$)");
            EXPECT_FALSE(std::regex_match(p.mName, mustStep)) << p.mName << " must be stepped";
            EXPECT_FALSE(d.mIsDiscrete) << p.mName << " is continuous in the engine";
            // What the user sees has a curve and range of its own, and a unit where one applies.
            if (shown)
            {
                EXPECT_TRUE(FindContinuousDisplay(p.mName).has_value()) << p.mName;
                EXPECT_NE(d.mMapping.GetPrecision(), -1) << p.mName;
            }
        }
        byEngineName.erase(it);
    }
    EXPECT_GT(stepped, 0);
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

// What the controller, the audio component, the preset manager and the mapping manager look up by
// name, with what they read of it.
struct ControlCase
{
    const char* name;
    bool internal;
    std::size_t items;        // 0: a float parameter
    const char* first;        // first and last item texts
    const char* last;
    float value;              // default normalised value
    bool savedInPreset;
    bool notSetModified;
    bool ignoreOnLoad;
    bool toEngine;
};

TEST(ContentsGenerator, ControlParametersAreThereWithTheAttributesTheirUsersRead)
{
    const std::vector<ControlCase> cases = {
        // name                          int.  n    first      last        value   preset nsm    ign    engine
        {"KeyboardNote1",                true, 0,   "",        "",         0.0f,   false, true,  false, false},
        {"NoteColor1",                   true, 0,   "",        "",         0.0f,   false, true,  false, true},
        {"SlotChoice1",                  true, 1,   "",        "",         0.0f,   false, true,  false, false},
        {"ControllerTabSelect1",         true, 0,   "",        "",         0.0f,   false, true,  true,  false},
        {"PresetLoading",                true, 0,   "",        "",         0.0f,   false, true,  false, true},
        {"BuildNumber",                  true, 0,   "",        "",         0.0f,   true,  false, false, false},
        {"PresetMode",                   true, 2,   "Single",  "Multi",    0.0f,   false, true,  false, false},
        {"EngineLoading",                true, 0,   "",        "",         0.0f,   false, true,  false, false},
        {"StateSynchronisation",         true, 0,   "",        "",         0.0f,   false, true,  false, false},
        {"ProductLite",                  true, 2,   "Off",     "On",       0.0f,   false, true,  false, false},
        {"GUI Size",                     true, 5,   "85%",     "200%",     0.25f,   false, true,  false, false},
        {"Anti-aliasing",                true, 2,   "Off",     "On",       0.0f,   false, true,  false, false},
        {"Mono",                         true, 2,   "Off",     "On",       0.0f,   false, true,  false, false},
        {"MapAssignModeOn",              true, 2,   "Off",     "On",       0.0f,   false, true,  true,  false},
        {"MapControllerTab",             true, 3,   "Main",    "Slot 2",   0.0f,   false, true,  true,  false},
        {"Macro Edited",                 true, 9,   "None",    "Macro 8",  0.0f,   false, true,  true,  false},
        {"MacroAssignIndex",             true, 9,   "Off",     "Mapping 8", 0.0f,  false, true,  true,  false},
        {"CurrentMapAssignTargetParamId", true, 0,  "",        "",         -1.0f,  false, true,  true,  false},
        {"FirstPlayableNote",            true, 128, "C-2",     "G8",       0.0f,   false, true,  true,  false},
        {"MIDITakeOverMode",             true, 3,   "Jump",    "Scale",    0.0f,   false, true,  false, false},
        {"Split Mode",                   true, 2,   "Off",     "On",       0.0f,   false, true,  true,  false},
        {"Split Point",                  true, 128, "C-2",     "G8",       60.0f / 127.0f, false, true, true, false},
        {"Bass On/Off",                  true, 2,   "Off",     "On",       0.0f,   false, true,  true,  false},
        {"Grey Keys",                    true, 2,   "Off",     "On",       0.0f,   false, true,  true,  false},
        {"Lower Split",                  true, 0,   "",        "",         0.0f,   false, true,  true,  false},
        {"Upper Split",                  true, 0,   "",        "",         1.0f,   false, true,  true,  false},
        {"MIDI Mode",                    true, 5,   "Mode 1",  "Mode 5",   0.0f,   false, true,  true,  false},
        {"Slot1_LowNote",                true, 128, "C-2",     "G8",       0.0f,   true,  false, false, false},
        {"Slot1_HighNote",               true, 128, "C-2",     "G8",       1.0f,   true,  false, false, false},
        {"Slot1_MidiChannel",            true, 17,  "All",     "16",       0.0f,   true,  false, false, false},
        {"Slot1_Transpose",              true, 25,  "-12",     "12",       0.5f,   true,  false, false, false},
        {"Slot1_TransposeOctave",        true, 7,   "-3",      "3",        0.5f,   true,  false, false, false},
        {"Slot2_LowNote",                true, 128, "C-2",     "G8",       0.0f,   true,  false, false, false},
        {"Slot2_HighNote",               true, 128, "C-2",     "G8",       1.0f,   true,  false, false, false},
        {"Slot2_MidiChannel",            true, 17,  "All",     "16",       0.0f,   true,  false, false, false},
        {"Slot2_Transpose",              true, 25,  "-12",     "12",       0.5f,   true,  false, false, false},
        {"Slot2_TransposeOctave",        true, 7,   "-3",      "3",        0.5f,   true,  false, false, false},
        // Added by the reader itself; the audio component and the controller look them up too.
        {"VST_PresetLoading",            false, 0,  "",        "",         0.0f,   false, false, true,  false},
        {"MIDI Controller",              true, 1,   "None",    "None",     0.5f,   false, false, true,  false},
        {"Preview Mode",                 true, 0,   "",        "",         0.0f,   false, true,  false, false},
    };
    for (const ControlCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::uint32_t index = 0;
        ASSERT_TRUE(Find(c.name, index));
        EXPECT_EQ((index & 0x80000000u) != 0, c.internal);
        const ParamDescriptor& d = Descriptor(c.name);
        EXPECT_EQ(d.mDiscreteValues.size(), c.items);
        EXPECT_EQ(d.mIsDiscrete, c.items > 0);
        if (c.items > 0)
        {
            EXPECT_EQ(d.mDiscreteValues.front(), c.first);
            EXPECT_EQ(d.mDiscreteValues.back(), c.last);
        }
        ASSERT_TRUE(d.mData.IsFloat());
        EXPECT_FLOAT_EQ(d.mData.GetFloat(), c.value);
        EXPECT_EQ(d.mFlags.test(WL::kSavedInPreset), c.savedInPreset);
        EXPECT_EQ(d.mFlags.test(WL::kNotSetModified), c.notSetModified);
        EXPECT_EQ(d.mFlags.test(WL::kIgnoreOnLoad), c.ignoreOnLoad);
        EXPECT_EQ(d.mTransmitToEngine, c.toEngine);
        // The audio component reads every control: all reach it.
        EXPECT_TRUE(d.mFlags.test(WL::kTransmittedToProcessor));
    }
    // The three kept in the preferences file.
    for (const char* name : {"GUI Size", "Anti-aliasing", "MIDITakeOverMode"})
        EXPECT_TRUE(Descriptor(name).mFlags.test(WL::kSavedInPrefFile)) << name;
}

TEST(ContentsGenerator, NumberedControlsFollowEachOtherAndSlotChoicesNameCatalogueEntries)
{
    // name of the first, the pattern of the others, count
    const std::vector<std::tuple<std::string, std::string, int>> groups = {
        {"KeyboardNote1", "KeyboardNote", 128},
        {"NoteColor1", "NoteColor", 128},
        {"SlotChoice1", "SlotChoice", 2},
        {"ControllerTabSelect1", "ControllerTabSelect", 3},
    };
    for (const auto& [first, stem, count] : groups)
    {
        std::uint32_t base = 0;
        ASSERT_TRUE(Find(first, base)) << first;
        for (int k = 1; k < count; ++k)
        {
            std::uint32_t index = 0;
            ASSERT_TRUE(Find(stem + std::to_string(k + 1), index)) << stem << k + 1;
            EXPECT_EQ(index, base + static_cast<std::uint32_t>(k)) << stem << k + 1;
        }
    }
    // The item texts of the slot choices name the catalogue entries of their engine values.
    for (const char* name : {"SlotChoice1", "SlotChoice2"})
    {
        const ParamDescriptor& d = Descriptor(name);
        ASSERT_EQ(d.mDiscreteValues.size(), d.mDiscreteProcessorValues.size()) << name;
        for (std::size_t i = 0; i < d.mDiscreteValues.size(); ++i)
            EXPECT_EQ(Velmora::JuceVelmoraLib::GetInstrumentName(
                          static_cast<std::uint32_t>(d.mDiscreteProcessorValues[i])),
                      d.mDiscreteValues[i])
                << name;
    }
}

// The generated mapping file and the file's macros, mapping and amount parameters, through the
// parameter mapping manager.
TEST(ContentsGenerator, MacrosDriveTheirMappingsThroughTheMappingManager)
{
    const InstrumentParamDesc& product = Product();
    WrapperTest::FakeParamManager pm;
    *pm.mDesc = product;
    pm.BuildParams();
    WL::ParamMappingMgr mgr(&pm, &pm.mProxy);
    pm.mMapping = &mgr;
    Velmora::Resources* resources = Velmora::Resources::GetInstance();
    const std::string previous = resources->GetResourcesFolder();
    resources->SetResourcesFolder(std::string(HALX_RESOURCES_COMMITTED) + "/");
    mgr.Init(nullptr);
    if (!previous.empty())
        resources->SetResourcesFolder(previous);
    ASSERT_TRUE(mgr.LoadSlot(0, Velmora::JuceVelmoraLib::kHalxInstrumentIndex));

    // Every macro found its family; each has a name parameter; "Macro Edited" and
    // "MacroAssignIndex" count the macros and their mappings.
    ASSERT_EQ(mgr.GetMappables().size(), static_cast<std::size_t>(kMacroCount));
    ASSERT_EQ(mgr.GetMacroIds().size(), static_cast<std::size_t>(kMacroCount));
    for (std::int32_t id : mgr.GetMacroNameParamIds())
        EXPECT_NE(id, -1);
    EXPECT_EQ(Descriptor("Macro Edited").mDiscreteValues.size(), static_cast<std::size_t>(kMacroCount + 1));
    EXPECT_EQ(Descriptor("MacroAssignIndex").mDiscreteValues.size(), static_cast<std::size_t>(kMappingsPerMacro + 1));

    for (int k = 1; k <= kMacroCount; ++k)
    {
        const std::int32_t macro = static_cast<std::int32_t>(pm.Id(MacroName(k)));
        EXPECT_EQ(mgr.GetMacroIds()[static_cast<std::size_t>(k - 1)], macro);
        for (int j = 0; j < kMappingsPerMacro; ++j)
        {
            std::int32_t mapping = -1, amount = -1;
            ASSERT_TRUE(mgr.GetMappingParams(macro, j, mapping, amount)) << k << " " << j;
            EXPECT_EQ(mapping, static_cast<std::int32_t>(pm.Id(MappingParamName(k, j)))) << k << " " << j;
            EXPECT_EQ(amount, static_cast<std::int32_t>(pm.Id(AmountParamName(k, j)))) << k << " " << j;
            EXPECT_EQ(pm.MappingValueOf(MappingParamName(k, j)), -1) << "mappings start unassigned";
        }
    }

    // A macro assigned to the upper filter cutoff drives it; the selector list offers it.
    const std::int32_t macro = static_cast<std::int32_t>(pm.Id(MacroName(3)));
    const std::int32_t cutoff = static_cast<std::int32_t>(pm.Id("PROG1_LpfCut"));
    mgr.AssignMapping(macro, cutoff, 1);
    std::int32_t target = -1;
    ASSERT_TRUE(mgr.GetMappedParam(macro, target, 1));
    EXPECT_EQ(target, cutoff);
    EXPECT_EQ(pm.MappingValueOf(MappingParamName(3, 1)), cutoff);
    const auto entries = mgr.GetSelectableParams(macro, false);
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const auto& e) { return e.mEntryName == "PROG2_Env1Att"; }));
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const auto& e) { return e.mEntryName == "-"; }));
    for (int slot = 0; slot < 3; ++slot)
        mgr.ClearSlot(slot);
}

// The text a host shows: the item name of a stepped parameter, or the value in the parameter's
// own precision followed by its unit.
std::string HostText(const ParamDescriptor& d, float normalized)
{
    if (d.mIsDiscrete)
    {
        WL::VstParam param(0, true, d.mDisplayName, d.mUnitName, 0.0f, 1, d.mDiscreteValues, 0, d.mMapping);
        Steinberg::Vst::String128 text{};
        param.toString(normalized, text);
        std::string out;
        for (const Steinberg::Vst::TChar* c = text; *c != 0; ++c)
            out += static_cast<char>(*c);
        return out;
    }
    const std::string value = d.mMapping.FormatValue(d.mMapping.NormalizedToValue(normalized), false);
    if (d.mUnitName.empty())
        return value;
    return value + (d.mUnitName == "%" ? "" : " ") + d.mUnitName;
}

// The engine value the plug-in sends for a normalised host value (items: i / (n - 1)).
float EngineValueFor(const ParamDescriptor& d, float normalized)
{
    if (!d.mIsDiscrete)
        return normalized;
    const auto n = static_cast<std::int32_t>(d.mDiscreteValues.size());
    const std::int32_t item = WL::NormalizedToDiscreteIndex(normalized, n);
    return ItemValue(static_cast<std::uint32_t>(d.mDiscreteProcessorValues.at(static_cast<std::size_t>(item))),
                     static_cast<std::uint32_t>(n));
}

// The engine's text for a value among those the probe read.
std::string EngineTextAt(const EngineParam& p, float v)
{
    for (std::uint32_t i = 0; i < p.mSteps; ++i)
        if (ItemValue(i, p.mSteps) == v)
            return p.mItemTexts[i];
    const float samples[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (std::size_t i = 0; i < 5; ++i)
        if (samples[i] == v)
            return p.mSampleTexts[i];
    for (std::size_t k = 0; k < p.mGridTexts.size(); ++k)
        if (GridValue(static_cast<int>(k)) == v)
            return p.mGridTexts[k];
    throw std::runtime_error("the probe read no text of " + p.mName + " at " + std::to_string(v));
}

TEST(ContentsGenerator, HostShowsTheEngineTextsOfEveryKindOfParameter)
{
    // host parameter, engine parameter, the kind it stands for
    const std::vector<std::tuple<std::string, std::string, const char*>> cases = {
        {"PROG1_Osc2Syn", "PROG1_Osc2Syn", "switch"},
        {"PROG2_LpfSlop", "PROG2_LpfSlop", "two-way selector"},
        {"PROG1_Osc1Wav", "PROG1_Osc1Wav", "four-way selector"},
        {"PROG1_OscPwmS", "PROG1_OscPwmS", "source selector"},
        {"PortSw", "PortSw", "mode selector"},
        {"VCOBndAm", "VCOBndAm", "stepped range"},
        {"PROG2_SeqLen", "PROG2_SeqLen", "counted steps the engine reports"},
        {"PROG1_Ef2PhaserStages", "PROG1_Ef2PhaserStages", "effect option probed with its effect chosen"},
        {"PROG1_Ef1ChorusFlangerType", "PROG1_Ef1ChorusFlangerType", "effect option probed with its effect chosen"},
        {"VST3_PitchBend", "PWheel", "bipolar continuous"},
        {"MasTune", "MasTune", "continuous in Hz"},
    };
    const float values[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (const auto& [host, engineKey, kind] : cases)
    {
        SCOPED_TRACE(host + " (" + kind + ")");
        const ParamDescriptor& d = Descriptor(host);
        const EngineParam& p = EngineParamNamed(engineKey);
        for (float x : values)
        {
            // The host writes no plus sign before a positive number.
            std::string engineText = EngineTextAt(p, EngineValueFor(d, x));
            if (!d.mIsDiscrete && engineText.rfind('+', 0) == 0)
                engineText.erase(0, 1);
            EXPECT_EQ(HostText(d, x), engineText) << "at " << x;
        }
    }
    // Between items the host names the item whose value the plug-in sends.
    const ParamDescriptor& wave = Descriptor("PROG1_Osc1Wav");
    EXPECT_EQ(HostText(wave, 0.3f), EngineTextAt(EngineParamNamed("PROG1_Osc1Wav"), EngineValueFor(wave, 0.3f)));
    EXPECT_EQ(HostText(wave, 0.3f), "Saw");
}

// The host's read-out of every parameter shown in Hz, ms or cents is what the engine plays: the
// value of the engine's curve at the same position, within a semitone (a 6 % ratio) for
// frequencies and times and within a cent for the fine tune, over the whole range.
TEST(ContentsGenerator, ReadOutsWithAUnitFollowTheEngineCurves)
{
    namespace u = halcyonx::units;
    struct Case
    {
        const char* name;
        std::span<const float> curve; // empty: the fine tune
        const char* unit;
    };
    const Case cases[] = {
        {"PROG1_LpfCut", u::kLowPassResonanceHz, "Hz"}, {"PROG2_LpfCut", u::kLowPassResonanceHz, "Hz"},
        {"PROG1_HpfCut", u::kHighPassCutoffHz, "Hz"}, {"PROG1_LfoRate", u::kLfoRateHz, "Hz"},
        {"PROG1_NebRat1", u::kNebuloRateHz, "Hz"},    {"PROG2_Env1Att", u::kAttackMs, "ms"},
        {"PROG1_Env2Dec", u::kDecayMs, "ms"},         {"PROG1_Env2Rel", u::kReleaseMs, "ms"},
        {"PROG1_LfoDeca", u::kLfoDelayMs, "ms"},      {"LfoRiseT", u::kLfoDelayMs, "ms"},
        {"Port", u::kPortamentoMs, "ms"},             {"PROG1_SeqAccA", u::kGlideMs, "ms"},
        {"PROG1_Osc2FiT", {}, "cents"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ParamDescriptor& d = Descriptor(c.name);
        EXPECT_EQ(d.mUnitName, c.unit);
        for (int k = 0; k <= 200; ++k)
        {
            const float x = static_cast<float>(k) / 200.0f;
            const double shown = std::stod(HostText(d, x));
            if (c.curve.empty())
            {
                EXPECT_NEAR(shown, u::FineTuneCents(x), 1.0) << "at " << x;
                continue;
            }
            const double played = u::CurveAt(c.curve, x);
            // Below 10 Hz or 10 ms the read-out rounds to whole units (and glides start at 0).
            const double tolerance = std::max(played * (std::exp2(1.0 / 12.0) - 1.0), played < 10.0 ? 0.6 : 0.0);
            EXPECT_NEAR(shown, played, tolerance) << "at " << x;
        }
    }
    // The cutoff reads where the filter resonates: the position shown as 3520 Hz resonates at
    // about 3520 Hz.
    const ParamDescriptor& cutoff = Descriptor("PROG1_LpfCut");
    const float at3520 = cutoff.mMapping.ValueToNormalized(3520.0f);
    EXPECT_NEAR(u::CurveAt(u::kLowPassResonanceHz, at3520), 3520.0, 2.0);
}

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
        p.mSteps = values;
        p.mStepSource = values > 0 ? StepSource::Reported : StepSource::None;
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

    engine = SmallEngine();
    engine[4].mName = "BrandNewKnob"; // continuous, and the display table does not show it
    EXPECT_THROW(BuildContents(engine, SmallTable(), "1.0.0"), std::runtime_error);

    engine = SmallEngine();
    engine[3].mItemTexts = {"1", "2", "4"}; // program 2's items differ from program 1's
    EXPECT_THROW(BuildContents(engine, SmallTable(), "1.0.0"), std::runtime_error);
}

TEST(ContentsBuilder, ItemNamesKeepTheEnginesTextsAndNameOnlyWhatItLeavesUnnamed)
{
    struct Case
    {
        const char* key;
        std::vector<std::string> engineTexts;
        StepSource source;
        std::vector<std::string> expected; // empty: refused
    };
    const std::vector<Case> cases = {
        // the engine's own names stay
        {"PROG1_Osc2Syn", {"Off", "On"}, StepSource::Derived, {"Off", "On"}},
        // bare numbers get the table's names
        {"PlPrio", {"0.000", "0.500", "1.000"}, StepSource::Reported, {"Low", "High", "Last"}},
        {"Polyphon", {}, StepSource::Reported, {}}, // filled below: 31 numbers
        // a shorter list names the first items only: the repeated first text of the split key
        {"SplitKey", {"C-1", "C-1", "C#-1"}, StepSource::Reported, {"Off", "C-1", "C#-1"}},
        // declared steps: numbers in the engine, names from the table
        {"FX1Typ", {"0.000", "0.250", "0.500", "0.750", "1.000"}, StepSource::Declared,
         {"Off", "Chorus", "Delay", "Reverb", "Phaser"}},
        // a table name may not overrule a real engine name
        {"PlPrio", {"Low", "Highest", "Last"}, StepSource::Reported, {}},
        // the table's count must fit
        {"PlPrio", {"0", "1"}, StepSource::Reported, {}},
        {"FX1Typ", {"0", "1", "2"}, StepSource::Declared, {}},
        // an item without any name, and two items of one name, are refused
        {"PROG1_Osc2Syn", {"Off", ""}, StepSource::Derived, {}},
        {"PROG1_Osc2Syn", {"On", "On"}, StepSource::Derived, {}},
    };
    for (Case c : cases)
    {
        if (std::string(c.key) == "Polyphon")
        {
            for (int i = 0; i < 31; ++i)
                c.engineTexts.push_back(std::to_string(i));
            c.expected = {"2 Voices"};
        }
        EngineParam p;
        p.mName = c.key;
        p.mItemTexts = c.engineTexts;
        p.mSteps = static_cast<std::uint32_t>(c.engineTexts.size());
        p.mStepSource = c.source;
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(p.mSteps));
        if (c.expected.empty())
        {
            EXPECT_THROW(ItemNamesFor(p), std::runtime_error);
            continue;
        }
        const std::vector<std::string> names = ItemNamesFor(p);
        if (std::string(c.key) == "Polyphon")
        {
            ASSERT_EQ(names.size(), 31u);
            EXPECT_EQ(names.front(), "2 Voices");
            EXPECT_EQ(names.back(), "32 Voices");
            continue;
        }
        EXPECT_EQ(names, c.expected);
    }
}

TEST(ContentsBuilder, StepsAreReadFromRunsOfNamedTexts)
{
    auto grid = [](std::vector<std::pair<int, std::string>> runs) {
        // runs: (first grid point, text), up to kGridSteps
        std::vector<std::string> texts;
        for (std::size_t r = 0; r < runs.size(); ++r)
        {
            const int end = r + 1 < runs.size() ? runs[r + 1].first : kGridSteps + 1;
            for (int k = runs[r].first; k < end; ++k)
                texts.push_back(runs[r].second);
        }
        return texts;
    };
    EXPECT_EQ(StepsFromGrid(grid({{0, "Off"}, {257, "On"}})), 2u);
    EXPECT_EQ(StepsFromGrid(grid({{0, "16'"}, {86, "8'"}, {257, "4'"}, {428, "2'"}})), 4u);
    // numbers, a single text and texts that come back are no steps
    EXPECT_EQ(StepsFromGrid(grid({{0, "0"}, {171, "1"}, {342, "2"}})), 0u);
    EXPECT_EQ(StepsFromGrid(grid({{0, ""}})), 0u);
    EXPECT_EQ(StepsFromGrid(grid({{0, "Off"}, {100, "On"}, {200, "Off"}})), 0u);
    // more runs than a selector has: a continuous parameter with named values
    std::vector<std::pair<int, std::string>> many;
    for (int r = 0; r <= static_cast<int>(kMaxDerivedSteps); ++r)
        many.push_back({r * 7, std::to_string(r).append(" Hz")});
    EXPECT_EQ(StepsFromGrid(grid(many)), 0u);

    // The numbers test used for both.
    for (const char* bare : {"", "0.250", "-3", "+0.500", "12"})
        EXPECT_TRUE(IsBareNumber(bare)) << bare;
    for (const char* named : {"On", "12dB", "433.50 Hz", "Env1"})
        EXPECT_FALSE(IsBareNumber(named)) << named;
}

TEST(DisplayTable, ItemListsExpand)
{
    const auto items = ExpandItems("All|{1..3}|Mode {2..1}|=0|Halx=7");
    ASSERT_EQ(items.size(), 8u);
    const std::vector<std::string> texts = {"All", "1", "2", "3", "Mode 2", "Mode 1", "", "Halx"};
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i].mText, texts[i]);
    EXPECT_FALSE(items[0].mValue.has_value());
    EXPECT_EQ(items[6].mValue, 0);
    EXPECT_EQ(items[7].mValue, 7);
    EXPECT_TRUE(ExpandItems("").empty());
    EXPECT_EQ(ExpandItemTexts("{-1..1}"), (std::vector<std::string>{"-1", "0", "1"}));
    EXPECT_THROW(ExpandItems("Bad {1.."), std::runtime_error);
    EXPECT_THROW(ExpandItems("{1..2}=3"), std::runtime_error);
}
