/*
 * Checks that the resource files under kResources fit together. The product contents are loaded
 * once and serve as the name table through ProductParamId, which the first test passes to the
 * output manager and the second compares with the factory MIDI assignments. A renamed parameter,
 * controller or port in one file therefore shows up here as a failed lookup or a differing list.
 * Device access goes through a fake bus, so no hardware is needed.
 */
#include "jucevelmoralib/src/midi/midiconfigmanager.h"
#include "wrapperlib/src/midi/outputmidimanager.h"
#include "wrapperlib/src/midi/tests/midifakes.h"
#include "wrapperlib/src/params/parameterdescriptors.h"
#include "wrapperlib/src/velmoraprocessor/contentloader.h"
#include "wrapperlib/tests/wrappertestsupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace Velmora::WrapperLib;

namespace {

const std::string kResources = HALX_RESOURCES_DIR;

// The processor contents of the product, read once.
const InstrumentParamDesc& Contents()
{
    // The static initialiser runs on the first call only, and later calls reuse its result. The
    // check below it runs on each call, so a failed load is reported in whichever test asks first
    // and again afterwards. Only kReadFailed counts as a failure here.
    static const bool loaded = [] {
        ContentLoader loader(0, OutputMidiManager::ParseControllerNames(kResources + "/midi/controllers.prefmidi.xml"));
        return loader.Load(kResources + "/halcyonx_vst3.xml", "test") != ContentLoader::kReadFailed;
    }();
    EXPECT_TRUE(loaded);
    return InstrumentParamDescArray::GetInstance()->At(0);
}

// Names the edit controller's parameter store adds to the contents (reserved host and internal
// parameters of slot 0) that the controllers file drives.
const std::set<std::string> kReservedNames = {"Hardware Display", "Browse Preset", "Oct Minus", "Oct Plus",
                                              "Previous Preset", "Next Preset"};

std::int32_t ProductParamId(const std::string& name)
{
    std::uint32_t id = 0;
    if (Contents().GetParamIdFromName(name, id))
        return static_cast<std::int32_t>(id);
    // Reserved names get made-up ids from their place in the sorted set: "Browse Preset" gives
    // 0x40000000, "Hardware Display" 0x40000001. They only have to be distinct and not negative,
    // because -1 stands for an unknown name.
    if (kReservedNames.count(name) != 0)
        return 0x40000000 + static_cast<std::int32_t>(std::distance(kReservedNames.begin(), kReservedNames.find(name)));
    return -1;
}

TEST(MidiResources, TheControllersFileLoadsAgainstTheProductParameters)
{
    WrapperTest::LogCapture log({"midi"});
    const std::string path = kResources + "/midi/controllers.prefmidi.xml";
    EXPECT_EQ(OutputMidiManager::ParseControllerNames(path),
              std::vector<std::string>({"Velmora Keys 49", "Velmora Control 16", "None"}));

    MidiTest::FakeBus bus;
    bus.devices = {"Velmora Keys 49 DAW"};
    OutputMidiManager manager(nullptr, std::make_unique<MidiTest::FakeDevices>(bus));
    ASSERT_TRUE(manager.LoadControllersFile(path, ProductParamId));
    EXPECT_EQ(manager.GetCurrentControllerName(), "None"); // no hardware until one is found
    EXPECT_FALSE(manager.HasOpenOutput());

    const OutputMidiController& keys = manager.FindController("Velmora Keys 49");
    EXPECT_TRUE(keys.DisplaysValues());
    // One port index picks both the output and the input name, so the two lists must have equal
    // lengths.
    EXPECT_EQ(keys.inputNames.size(), keys.outputNames.size());
    bool hasLcd = false;
    bool hasV1 = false;
    for (const auto& controller : manager.GetControllers())
        for (const OutputMidiAction& action : controller->paramActions)
        {
            hasLcd = hasLcd || action.type == kActionLcd;
            hasV1 = hasV1 || action.version == 1;
        }
    EXPECT_TRUE(hasLcd);
    EXPECT_TRUE(hasV1);

    EXPECT_EQ(manager.ScanOutputDevices(), "Velmora Keys 49");
    // -1 lets the manager take the first output name that is present on the bus, instead of one
    // fixed port.
    manager.SelectController(keys, -1);
    EXPECT_EQ(manager.GetSelectedInputName(), "Velmora Keys 49 DAW");
    const HardwareMessages::ManufacturerId id = manager.GetManufacturerId();
    EXPECT_EQ(bus.Messages(),
              std::vector<MidiTest::Bytes>({{0xF0, id[0], id[1], id[2], 0x7F, 0x42, 0x02, 0x00, 0x11, 96, 0x14, 0xF7},
                                            {0xF0, id[0], id[1], id[2], 0x7F, 0x42, 0x02, 0x00, 0x11, 97, 0x14, 0xF7}}));
}

TEST(MidiResources, TheFactoryConfigurationsLoad)
{
    Velmora::JuceVelmoraLib::MidiConfigManager manager;
    ASSERT_TRUE(manager.LoadMIDIConfigs(kResources + "/midi/plugin.prefmidi.xml"));
    EXPECT_EQ(manager.GetMIDIConfigNames(), std::vector<std::string>({"Default", "Empty"}));
    EXPECT_EQ(manager.GetCurrentMIDIConfigName(), "Default");
    const struct
    {
        std::int32_t controller;
        const char* param;
    } cells[] = {{71, "PROG1_LpfRes"}, {72, "PROG1_Env1Rel"}, {73, "PROG1_Env1Att"}, {74, "PROG1_LpfCut"}, {76, "PROG1_LfoRate"}};
    // The count catches extra assignments that the lookups below would miss: exactly five entries
    // may be assigned.
    std::size_t assigned = 0;
    for (const auto& entry : manager.GetCurrentMIDIConfig().entries)
        assigned += entry.IsAssigned() ? 1 : 0;
    EXPECT_EQ(assigned, std::size(cells));
    for (const auto& cell : cells)
    {
        const Velmora::JuceVelmoraLib::MidiAssignmentEntry* entry = manager.FindIncomingAssignment(cell.controller, 0);
        // The assertion stops the test before a null entry is dereferenced.
        ASSERT_NE(entry, nullptr) << cell.controller;
        EXPECT_EQ(entry->paramId, ProductParamId(cell.param)) << cell.param;
        EXPECT_EQ(entry->min, 0);
        EXPECT_EQ(entry->max, 127);
    }
}

} // namespace
