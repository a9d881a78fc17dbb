// The audio side of MIDI: incoming controllers through the process data manager with the MIDI
// learn table behind MidiConfigAssignments (legacy and relative encoders step, nothing is
// allocated), and note velocities from the on-screen keyboard and from the host arriving in the
// engine's record unchanged.
#include "wrapperlib/src/midi/midiconfigassignments.h"
#include "wrapperlib/src/velmoraprocessor/host/tests/hosttestsupport.h"
#include "wrapperlib/src/velmoraprocessor/pluginsmanager.h"
#include "wrapperlib/src/velmoraprocessor/processdatamanager.h"
#include "wrapperlib/tests/allocationcounter.h"

#include "basictools/resources.h"

#include <gtest/gtest.h>

namespace {

using namespace HostTest;
using Velmora::JuceVelmoraLib::MidiAssignmentEntry;
using Velmora::JuceVelmoraLib::MidiConfigManager;
using Velmora::JuceVelmoraLib::MidiConfigRecord;

// The fake audio component with the real MIDI learn table.
class LearnComponent : public FakeAudioComponent
{
public:
    LearnComponent() : mAssignments(mTable) {}
    IMidiAssignments* GetMidiAssignments() override { return &mAssignments; }
    // The table is declared above mAssignments because members are built in declaration order and
    // mAssignments is constructed from it.
    MidiConfigManager mTable;
    MidiConfigAssignments mAssignments;
};

// A test arranges state with Set or Learn, turns one host block into record with Prepare, then
// reads the outcome through Params or Midi.
struct Rig
{
    Rig()
    {
        Resources::GetInstance()->AddNewResourcesPath(kMockBin + "/");
        auto* array = InstrumentParamDescArray::GetInstance();
        array->Resize(1);
        BuildInstrument(array->At(0), 0);
        descriptors.Add("mockengine_v2.so", "Main", true);
        manager.SetLibraryRoot(kMockBundle);
        // EXPECT rather than ASSERT, because the fatal macros return from the function and cannot
        // be used in a constructor.
        EXPECT_TRUE(manager.Init(&component, &descriptors));
        EXPECT_TRUE(manager.LoadPlugIns());
        dataManager.SetUp(&component);
        // record points at this object's own arrays, so a Rig is handed on by reference; a copy's
        // record would still point at the first one's arrays.
        record.mOutputs = outs;
        record.mInputs = ins;
    }
    void Set(std::uint32_t id, float value)
    {
        // The component's stored value and the pushed notification carry the same number, so a
        // controller step starts from a known value.
        component.mValues[id] = value;
        ASSERT_TRUE(dataManager.PushParamDataFromProcessorNotify(id, &value, 4, &manager));
    }
    void Prepare(HostBlock& block)
    {
        dataManager.SetUpVelmoraProcessData(block.mData, &record, 0, &manager);
    }
    // Cells of one configuration made current.
    void Learn(std::initializer_list<std::pair<std::uint32_t, MidiAssignmentEntry>> cells)
    {
        MidiConfigRecord table;
        table.SetName("Test");
        for (const auto& [place, cell] : cells)
            table.entries[place] = cell;
        component.mTable.SetMIDIConfig("Test", table);
        component.mTable.SetCurrentMIDIConfig("Test");
        // The record and its selection are changed in mTable directly, so Publish comes last, once
        // both are in place.
        component.mAssignments.Publish();
    }
    std::vector<ParameterPacket> Params() const
    {
        return {record.mParameterPackets, record.mParameterPackets + record.mNumParameterPackets};
    }
    std::vector<MidiPacket> Midi() const
    {
        return {record.mMidiPackets, record.mMidiPackets + record.mNumMidiPackets};
    }
    // The component and the descriptors are handed to the managers below by pointer; declared
    // first, they are destroyed last.
    LearnComponent component;
    ProcessorDescriptors descriptors;
    PlugInsManager manager;
    ProcessDataManager dataManager;
    float* outs[2] = {};
    float* ins[4] = {};
    EngineProcessData record;
};

constexpr std::uint32_t kPlace = 2 * 130 + 7; // channel 3, controller 7
const std::uint32_t kGain = Vst(0, Layout::kGain);
// Helper parameters run parallel to the table cells: cell 2 * 130 + 7 = 267 is fed by the
// parameter at kFirstHelper + 267.
const std::uint32_t kHelper = Vst(0, Layout::kFirstHelper + kPlace);

// The engine value each controller byte gives, block after block, from a start value.
std::vector<float> Drive(Rig& rig, float start, std::initializer_list<int> bytes)
{
    // The start value is set once, not per byte, so each later step has to build on the value that
    // the previous block produced.
    rig.Set(kGain, start);
    std::vector<float> values;
    for (const int byte : bytes)
    {
        HostBlock block(64);
        block.mChanges.Add(kHelper, 0, byte / 127.0);
        rig.Prepare(block);
        const auto params = rig.Params();
        // -1 marks a block that did not give exactly one parameter packet; real values lie in
        // 0..1, so the two cannot be confused.
        values.push_back(params.size() == 1 ? params[0].mValue : -1.0f);
    }
    return values;
}

TEST(AudioSideControllers, EncodersStepFromTheCurrentValue)
{
    Rig rig;
    // One encoder step is 1/127 of the full range and shrinks with the cell's range: two steps in
    // a cell of 0..63 move the value by 2/127 * 63/127, about 0.0078, from 0.25 to about 0.2578.
    const float step = 1.0f / 127.0f;
    struct Case
    {
        const char* what;
        // The braces fill assigned, target, relative, minimum, maximum and takeover mode, in that
        // order; a 3 in the last place makes the cell a legacy encoder.
        MidiAssignmentEntry cell;
        float start;
        // The list only refers to its numbers. They live as long as the cases array because the
        // rows are aggregate-initialised; a constructor on Case would end them too early.
        std::initializer_list<int> bytes;
        std::vector<float> expected;
    };
    // Legacy encoders send sign and magnitude: 1..63 up by that many steps, 65..127 down by
    // byte - 64, 64 stays. Relative encoders are centred on 64.
    const Case cases[] = {
        {"legacy up, up, up", {true, static_cast<std::int32_t>(kGain), 0, 0, 127, 3}, 0.2f, {1, 1, 1},
         {0.2f + step, 0.2f + 2 * step, 0.2f + 3 * step}},
        {"legacy by three, down one, rest, down four", {true, static_cast<std::int32_t>(kGain), 0, 0, 127, 3}, 0.2f,
         {3, 65, 64, 68}, {0.2f + 3 * step, 0.2f + 2 * step, 0.2f + 2 * step, 0.2f - 2 * step}},
        {"legacy clamped at the top", {true, static_cast<std::int32_t>(kGain), 0, 0, 127, 3}, 1.0f, {5}, {1.0f}},
        {"legacy within a half range", {true, static_cast<std::int32_t>(kGain), 0, 0, 63, 3}, 0.25f, {2},
         {0.25f + 2 * step * 63.0f / 127.0f}},
        {"relative centred on 64", {true, static_cast<std::int32_t>(kGain), 1, 0, 127, 0}, 0.5f, {64, 65, 63, 63},
         {0.5f, 0.5f + step, 0.5f, 0.5f - step}},
        {"absolute in a range", {true, static_cast<std::int32_t>(kGain), 0, 32, 96, 0}, 0.5f, {0, 127},
         {32.0f / 127, 96.0f / 127}},
    };
    // One Rig serves all rows: Learn replaces the cell and Drive sets the start value again, so no
    // row depends on the one before.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        rig.Learn({{kPlace, c.cell}});
        const std::vector<float> values = Drive(rig, c.start, c.bytes);
        ASSERT_EQ(values.size(), c.expected.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], c.expected[i], 2e-6f) << "byte " << i;
    }
}

TEST(AudioSideControllers, HookTakeOverWaitsUntilTheKnobCrossesTheValue)
{
    Rig rig;
    rig.Learn({{kPlace, {true, static_cast<std::int32_t>(kGain), 0, 0, 127, 1}}});
    // From 0.5: the knob far below sends nothing until it passes the value.
    const std::vector<float> values = Drive(rig, 0.5f, {10, 20, 70, 80});
    // Bytes 10 and 20 are about 0.08 and 0.16, still below 0.5, so Drive reports -1 for both. Byte
    // 70 is about 0.55 and has passed the value, and from there the knob is followed directly.
    EXPECT_EQ(values[0], -1.0f);
    EXPECT_EQ(values[1], -1.0f);
    EXPECT_NEAR(values[2], 70.0f / 127, 1e-6f);
    EXPECT_NEAR(values[3], 80.0f / 127, 1e-6f);
}

TEST(AudioSideControllers, ApplyingLearnedControllersAllocatesNothing)
{
    Rig rig;
    // Four neighbouring controllers drive the same gain in different ways: legacy encoder,
    // relative encoder, takeover mode 2 and absolute within 10..90. The counted loop therefore
    // runs through several conversions, not just one.
    std::initializer_list<std::pair<std::uint32_t, MidiAssignmentEntry>> cells = {
        {kPlace, {true, static_cast<std::int32_t>(kGain), 0, 0, 127, 3}},
        {kPlace + 1, {true, static_cast<std::int32_t>(kGain), 1, 0, 127, 0}},
        {kPlace + 2, {true, static_cast<std::int32_t>(kGain), 0, 0, 127, 2}},
        {kPlace + 3, {true, static_cast<std::int32_t>(kGain), 0, 10, 90, 0}}};
    rig.Learn(cells);
    HostBlock block(256);
    // Each controller gets 64 changes at offsets 0, 4 .. 252, all inside the 256-sample block. The
    // multiplier 37 is odd, so the 64 bytes differ and jump up and down: 0, 37, 74, 111, 20 for
    // the first controller.
    for (std::uint32_t k = 0; k < 4; ++k)
        for (int p = 0; p < 64; ++p)
            block.mChanges.Add(Vst(0, Layout::kFirstHelper + kPlace + k), p * 4, ((p * 37 + k * 11) % 128) / 127.0);
    rig.Prepare(block); // warm-up
    // Read after the first Prepare, so that one-time growth of buffers does not count against the
    // repeated blocks.
    const long before = AllocationCounter::Total();
    {
        AllocationCounter::Scope counting;
        for (int n = 0; n < 50; ++n)
            rig.Prepare(block);
    }
    EXPECT_EQ(AllocationCounter::Total() - before, 0);
    // Without this check the test would also pass if no controller were applied, since doing
    // nothing allocates nothing.
    EXPECT_FALSE(rig.Params().empty());
}

// Every velocity the on-screen keyboard writes (velocity / 127) reaches the engine unchanged;
// none becomes a note-off.
TEST(AudioSideVelocities, OnScreenKeyboardVelocitiesArriveUnchanged)
{
    Rig rig;
    const std::uint32_t key60 = Internal(0, Layout::kKeyboardNote1 + 60);
    std::vector<int> wrong;
    // velocity / 127 is rarely exact in float, and a conversion that merely truncates can land one
    // too low, so all 127 values are tried. Zero is left out because it is the release.
    for (int velocity = 1; velocity <= 127; ++velocity)
    {
        rig.Set(key60, static_cast<float>(velocity) / 127.0f);
        HostBlock on(64);
        rig.Prepare(on);
        const auto midi = rig.Midi();
        if (midi.size() != 1 || midi[0].mStatus != 0x90 || midi[0].mData1 != 60 || midi[0].mData2 != velocity)
            wrong.push_back(velocity);
        // Releasing the key makes the next pass a fresh press. A bad release is noted as the
        // negative velocity, so -5 means the note-off after velocity 5.
        rig.Set(key60, 0.0f);
        HostBlock off(64);
        rig.Prepare(off);
        const auto released = rig.Midi();
        if (released.size() != 1 || released[0].mStatus != 0x80)
            wrong.push_back(-velocity);
    }
    // The streamed message is evaluated only when the check fails, so front() is not reached with
    // an empty vector.
    EXPECT_TRUE(wrong.empty()) << "first wrong velocity " << wrong.front();
}

TEST(AudioSideVelocities, HostNoteEventVelocitiesArriveUnchanged)
{
    Rig rig;
    std::vector<int> wrong;
    for (int velocity = 1; velocity <= 127; ++velocity)
    {
        const float normalised = static_cast<float>(velocity) / 127.0f;
        HostBlock block(64);
        block.mEvents.NoteOn(0, 0, 64, normalised);
        block.mEvents.NoteOff(8, 0, 64, normalised);
        rig.Prepare(block);
        const auto midi = rig.Midi();
        if (midi.size() != 2 || midi[0].mStatus != 0x90 || midi[0].mData2 != velocity || midi[1].mStatus != 0x80 ||
            midi[1].mData2 != velocity)
            wrong.push_back(velocity);
        // Pressure goes straight through the converter instead of a block. A mismatch is stored
        // negated, which tells it apart from a wrong note-on or note-off.
        Steinberg::Vst::Event pressure{};
        pressure.type = Steinberg::Vst::Event::kPolyPressureEvent;
        pressure.polyPressure.pitch = 64;
        pressure.polyPressure.pressure = normalised;
        MidiPacket packet;
        if (!rig.dataManager.SteinbergToVelmoraMIDIPacket(pressure, packet) || packet.mData2 != velocity)
            wrong.push_back(-velocity);
    }
    EXPECT_TRUE(wrong.empty()) << "first wrong velocity " << wrong.front();

    // Out of range and non-numbers stay within the byte.
    for (const auto& [value, expected] : std::initializer_list<std::pair<float, int>>{
             {-0.5f, 0}, {1.5f, 127}, {std::numeric_limits<float>::quiet_NaN(), 0}})
    {
        // The converter still accepts these events and limits the data byte. NaN needs its own row
        // because every ordered comparison with it is false, so a plain clamp can let it through.
        Steinberg::Vst::Event on{};
        on.type = Steinberg::Vst::Event::kNoteOnEvent;
        on.noteOn.velocity = value;
        MidiPacket packet;
        ASSERT_TRUE(rig.dataManager.SteinbergToVelmoraMIDIPacket(on, packet));
        EXPECT_EQ(packet.mData2, expected) << value;
    }
}

} // namespace
