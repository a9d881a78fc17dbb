/*
 * Tests the translation between host blocks and engine records: notes, parameter changes and
 * learned controllers on the way in, data packets and key states on the way out. A test sets
 * parameters through the rig, fills a host block and prepares the record for one slot, then reads
 * the resulting packets. Several tests prepare successive blocks on the same rig, because the data
 * manager remembers sounding notes between blocks and their note-offs depend on that memory. The
 * last test feeds engine output to the teardown and looks at what reaches the component after the
 * timer callback.
 */
#include "wrapperlib/src/velmoraprocessor/processdatamanager.h"

#include "basictools/resources.h"
#include "wrapperlib/src/velmoraprocessor/host/tests/hosttestsupport.h"
#include "wrapperlib/src/velmoraprocessor/pluginsmanager.h"

#include <gtest/gtest.h>

namespace {

using namespace HostTest;

// Slot 0 and slot 1 loaded (two mock engines), a record to prepare.
struct Rig
{
    Rig()
    {
        Resources::GetInstance()->AddNewResourcesPath(kMockBin + "/");
        // The description array is one instance for the whole process, so each rig resizes it and
        // builds both instruments again instead of relying on what an earlier test left.
        auto* array = InstrumentParamDescArray::GetInstance();
        array->Resize(2);
        BuildInstrument(array->At(0), 0);
        BuildInstrument(array->At(1), 1);
        component.mProxy.SetInstrumentIndexForSlot(1, 1);
        descriptors.Add("mockengine_v2.so", "Main", true);
        descriptors.Add("mockengine_v3.so", "Second", false);
        manager.SetLibraryRoot(kMockBundle);
        // EXPECT is used because the ASSERT macros return from the enclosing function with a value
        // expression, which a constructor does not allow.
        EXPECT_TRUE(manager.Init(&component, &descriptors));
        EXPECT_TRUE(manager.LoadPlugIns());
        EXPECT_TRUE(manager.LoadProcessorInSlot(1, 1, 3));
        dataManager.SetUp(&component);
        // The record points at arrays owned by the rig, so they have to live as long as the record
        // is in use.
        record.mOutputs = outs;
        record.mInputs = ins;
    }
    // Stores the value in the component and also pushes it to the data manager, so that both hold
    // the same value before the next Prepare. A failed push ends only this helper, not the calling
    // test, although the test is still marked as failed.
    void Set(std::uint32_t id, float value)
    {
        component.mValues[id] = value;
        ASSERT_TRUE(dataManager.PushParamDataFromProcessorNotify(id, &value, 4, &manager));
    }
    void Prepare(HostBlock& block, std::uint32_t slot)
    {
        dataManager.SetUpVelmoraProcessData(block.mData, &record, slot, &manager);
    }
    // Returns a copy, so a result that was kept is not changed by a later Prepare on the same
    // record.
    std::vector<MidiPacket> Midi() const
    {
        return {record.mMidiPackets, record.mMidiPackets + record.mNumMidiPackets};
    }
    std::vector<ParameterPacket> Params() const
    {
        return {record.mParameterPackets, record.mParameterPackets + record.mNumParameterPackets};
    }
    FakeAudioComponent component;
    ProcessorDescriptors descriptors;
    PlugInsManager manager;
    ProcessDataManager dataManager;
    float* outs[2] = {};
    float* ins[4] = {};
    EngineProcessData record;
};

// Normalised value at the middle of one of count equal steps, away from the borders where rounding
// could pick a neighbour. Item(14, 25) is 14.5 / 25 = 0.58, and 0.58 * 25 = 14.5 falls in step 14.
float Item(std::uint32_t index, std::uint32_t count)
{
    return (static_cast<float>(index) + 0.5f) / static_cast<float>(count);
}

TEST(HostEvents, ConversionTable)
{
    Rig rig;
    using Steinberg::Vst::Event;
    struct Case
    {
        Event event;
        bool forwarded;
        std::uint8_t status, data1, data2;
    };
    auto noteOn = [](std::int16_t ch, std::int16_t pitch, float vel) {
        Event e{};
        e.type = Event::kNoteOnEvent;
        e.sampleOffset = 9;
        e.noteOn.channel = ch;
        e.noteOn.pitch = pitch;
        e.noteOn.velocity = vel;
        return e;
    };
    // Channel 1 goes into the low four bits of the status, giving 0x81, and the release velocity
    // 1.0 is scaled to 127.
    Event off{};
    off.type = Event::kNoteOffEvent;
    off.noteOff.channel = 1;
    off.noteOff.pitch = 61;
    off.noteOff.velocity = 1.0f;
    Event pressure{};
    pressure.type = Event::kPolyPressureEvent;
    pressure.polyPressure.channel = 2;
    pressure.polyPressure.pitch = 62;
    pressure.polyPressure.pressure = 0.25f;
    // These are well-formed controller bytes, so the refusal expected below comes from the event
    // type and not from bad content.
    std::uint8_t cc[3] = {0xB0, 1, 64};
    Event data{};
    data.type = Event::kDataEvent;
    data.data.bytes = cc;
    data.data.size = 3;
    Event other{};
    other.type = Event::kNoteExpressionValueEvent;
    const Case cases[] = {
        {noteOn(0, 60, 0.5f), true, 0x90, 60, 64}, // 63.5 rounded
        {noteOn(3, 60, 1.0f), true, 0x93, 60, 127},
        {noteOn(0, 127, 1.0f), true, 0x90, 127, 127},
        // A pitch outside the MIDI range is no note (300 would play as 44).
        {noteOn(0, 300, 1.0f), false, 0, 0, 0},
        {noteOn(0, 128, 1.0f), false, 0, 0, 0},
        {noteOn(0, -1, 1.0f), false, 0, 0, 0},
        {off, true, 0x81, 61, 127},
        {pressure, true, 0xA2, 62, 32},           // 31.75 rounded
        {data, false, 0, 0, 0},
        {other, false, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        MidiPacket packet;
        EXPECT_EQ(rig.dataManager.SteinbergToVelmoraMIDIPacket(c.event, packet), c.forwarded);
        // The packet's content is not specified when the event is refused, so only the return
        // value is checked.
        if (!c.forwarded)
            continue;
        EXPECT_EQ(packet.mStatus, c.status);
        EXPECT_EQ(packet.mData1, c.data1);
        EXPECT_EQ(packet.mData2, c.data2);
        EXPECT_EQ(packet.mLength, 3u);
        EXPECT_EQ(packet.mSampleOffset, c.event.sampleOffset);
    }
}

TEST(HostEvents, SelectedChannelFiltersNoteOnsButNeverStrandsANoteOff)
{
    Rig rig;
    // The parameter counts channels from 1 while events count from 0: 5/16 selects channel 5,
    // which is event channel 4 and status 0x94.
    rig.Set(kMidiChannelParamId, 5.0f / 16.0f); // channel 5 (VST3 channel 4)
    HostBlock block(64);
    block.mEvents.NoteOn(0, 4, 60, 0.5f);
    block.mEvents.NoteOn(1, 0, 61, 0.5f);
    rig.Prepare(block, 0);
    ASSERT_EQ(rig.Midi().size(), 1u);
    EXPECT_EQ(rig.Midi()[0].mStatus, 0x94);

    // Channel 2 is now selected, so neither note-off below matches it. The one for note 60 passes
    // only because its note-on was forwarded, since dropping it would leave the voice sounding.
    rig.Set(kMidiChannelParamId, 0.0f + 2.0f / 16.0f); // channel changed while the note sounds
    HostBlock next(64);
    next.mEvents.NoteOff(0, 4, 60);
    next.mEvents.NoteOff(0, 0, 61); // never started: still filtered
    rig.Prepare(next, 0);
    ASSERT_EQ(rig.Midi().size(), 1u);
    EXPECT_EQ(rig.Midi()[0].mStatus, 0x84);
    EXPECT_EQ(rig.Midi()[0].mData1, 60);
}

TEST(HostEvents, SlotRangeAndTranspositionWithTheNoteOffFollowingItsNoteOn)
{
    Rig rig;
    // The controls of engine slot 1 sit in the internal parameters at index 0, which is why these
    // ids use 0 while the blocks are prepared for slot 1.
    const std::uint32_t low = Internal(0, Layout::kSlotControls + 0);
    const std::uint32_t high = Internal(0, Layout::kSlotControls + 1);
    const std::uint32_t transpose = Internal(0, Layout::kSlotControls + 3);
    const std::uint32_t octave = Internal(0, Layout::kSlotControls + 4);
    rig.Set(low, Item(36, 128));
    rig.Set(high, Item(96, 128));
    rig.Set(transpose, Item(14, 25)); // +2
    rig.Set(octave, Item(2, 7));      // -1
    HostBlock block(64);
    block.mEvents.NoteOn(0, 0, 30, 0.5f); // below the range
    block.mEvents.NoteOn(1, 0, 60, 0.5f);
    block.mEvents.NoteOn(2, 0, 40, 0.5f);
    rig.Prepare(block, 1);
    ASSERT_EQ(rig.Midi().size(), 2u);
    // Two semitones up and one octave down make 60 + 2 - 12 = 50, and 40 becomes 30. The second
    // note shows that the range 36 to 96 is tested on the played pitch, because 30 itself lies
    // below it.
    EXPECT_EQ(rig.Midi()[0].mData1, 50);
    EXPECT_EQ(rig.Midi()[0].mStatus, 0x90);
    EXPECT_EQ(rig.Midi()[1].mData1, 30);

    // Range, transposition and select button change while the notes sound.
    rig.Set(transpose, Item(12, 25));
    // Both held notes, 60 and 40, are now below the range. Their note-offs must still pass, with
    // the pitches 50 and 30 that were sent at note-on and not ones computed from the new
    // transposition.
    rig.Set(low, Item(70, 128));
    ParamMappingMgr mapping(nullptr, &rig.component.mProxy);
    // Stands for a held hardware select button (set on the message thread in the product).
    const_cast<SlotMappingState&>(mapping.GetSlotState(0)).mSelectButtonHeld = true;
    rig.component.mMapping = &mapping;
    HostBlock next(64);
    next.mEvents.NoteOff(0, 0, 60);
    next.mEvents.NoteOff(1, 0, 40);
    // Note 80 is inside the new range of 70 to 96, so the held button is the only reason for it to
    // be dropped.
    next.mEvents.NoteOn(2, 0, 80, 0.5f); // dropped while the select button is held
    rig.Prepare(next, 1);
    ASSERT_EQ(rig.Midi().size(), 2u);
    EXPECT_EQ(rig.Midi()[0].mStatus, 0x80);
    EXPECT_EQ(rig.Midi()[0].mData1, 50);
    EXPECT_EQ(rig.Midi()[1].mData1, 30);
    // The entry is cleared: a second note-off is filtered like any other packet.
    rig.component.mMapping = nullptr;
    // With the mapping detached, the select button can no longer be the reason: note 60 is refused
    // because it is below 70 and no sounding note is remembered for it.
    HostBlock third(64);
    third.mEvents.NoteOff(0, 0, 60);
    rig.Prepare(third, 1);
    EXPECT_TRUE(rig.Midi().empty());

    // Transposed out of the MIDI range.
    rig.Set(low, Item(0, 128));
    rig.Set(high, Item(127, 128));
    rig.Set(octave, Item(6, 7)); // +3
    HostBlock out(64);
    // 100 + 36 = 136 is above 127, so the note is dropped rather than clamped or wrapped to
    // another pitch.
    out.mEvents.NoteOn(0, 0, 100, 0.5f);
    rig.Set(octave, Item(6, 7));
    rig.Prepare(out, 1);
    EXPECT_TRUE(rig.Midi().empty());
    rig.Set(octave, Item(0, 7)); // -3
    HostBlock under(64);
    // The lower end works the same way: 20 - 36 = -16 is no MIDI pitch.
    under.mEvents.NoteOn(0, 0, 20, 0.5f);
    rig.Prepare(under, 1);
    EXPECT_TRUE(rig.Midi().empty());
}

// Each case learns one controller to the gain, moves that controller's helper parameter in the
// host block and expects a single engine parameter change at the same sample offset.
TEST(HostParameters, MidiHelpersWithRangeRelativeAndTakeOver)
{
    Rig rig;
    const std::uint32_t gain = Vst(0, Layout::kGain);
    rig.Set(gain, 0.5f);
    struct Case
    {
        MidiAssignmentEntry entry;
        double hostValue;
        float expected;
    };
    const Case cases[] = {
        {{true, gain, 0, 0, 127, 0}, 0.25, 0.25f},
        {{true, gain, 0, 32, 96, 0}, 0.5, (96.0f / 127 - 32.0f / 127) * 0.5f + 32.0f / 127},
        {{true, gain, 1, 0, 127, 0}, 74.0 / 127.0, 0.5f + 10.0f / 127},  // relative, from 0.5
        {{true, gain, 1, 0, 127, 0}, 1.0, 0.5f + 63.0f / 127},           // clamped at max only if beyond
        {{true, gain, 0, 0, 127, 3}, 0.2, 0.5f + 0.8f - 64.0f / 127},     // legacy encoder: decoded, steps from 0.5
        {{true, gain, 0, 0, 127, 1}, 0.45, 0.45f},                        // pick-up near the current value
    };
    // A place is channel * 130 + controller with the channel counted from 0, here 267.
    const std::uint32_t place = 2 * 130 + 7; // channel 2, controller 7
    const std::uint32_t helper = Vst(0, Layout::kFirstHelper + place);
    for (const Case& c : cases)
    {
        // The relative cases step from the current value, so it is put back to 0.5 to keep the
        // cases independent of their order.
        rig.Set(gain, 0.5f);
        rig.component.mMidi.mEntries[place] = c.entry;
        HostBlock block(64);
        block.mChanges.Add(helper, 5, c.hostValue);
        rig.Prepare(block, 0);
        auto params = rig.Params();
        ASSERT_EQ(params.size(), 1u);
        EXPECT_EQ(params[0].mId, 0u);
        EXPECT_EQ(params[0].mSampleOffset, 5);
        EXPECT_NEAR(params[0].mValue, c.expected, 1e-6f) << c.hostValue;
    }
    ASSERT_FALSE(rig.component.mMidi.mCalls.empty());
    // The last case reached the take-over computation with controller 7, channel 2 and take-over
    // mode 1.
    EXPECT_EQ(rig.component.mMidi.mCalls.back(), (std::array<std::int32_t, 3>{7, 2, 1}));

    // No target: the helper is skipped.
    rig.component.mMidi.mEntries[place] = MidiAssignmentEntry{};
    HostBlock none(64);
    none.mChanges.Add(helper, 0, 0.5);
    rig.Prepare(none, 0);
    EXPECT_TRUE(rig.Params().empty());
}

// Sounding notes have to be remembered by channel and pitch together. With the pitch alone, the
// second note-on would replace the first entry and one of the two voices would never be released.
TEST(HostEvents, TheSameNoteOnTwoChannelsReleasesBothVoices)
{
    Rig rig;
    const std::uint32_t low = Internal(0, Layout::kSlotControls + 0);
    const std::uint32_t high = Internal(0, Layout::kSlotControls + 1);
    const std::uint32_t transpose = Internal(0, Layout::kSlotControls + 3);
    rig.Set(low, Item(0, 128));
    rig.Set(high, Item(127, 128));
    rig.Set(Internal(0, Layout::kSlotControls + 4), Item(3, 7)); // no octave shift
    rig.Set(transpose, Item(14, 25));                          // +2
    HostBlock on(64);
    on.mEvents.NoteOn(0, 0, 60, 0.5f);
    on.mEvents.NoteOn(1, 1, 60, 0.5f);
    rig.Prepare(on, 1);
    ASSERT_EQ(rig.Midi().size(), 2u);
    EXPECT_EQ(rig.Midi()[0].mStatus, 0x90);
    // Both notes are sent as 62 and differ only in the channel bits of the status.
    EXPECT_EQ(rig.Midi()[1].mStatus, 0x91);
    EXPECT_EQ(rig.Midi()[1].mData1, 62);

    // The transposition changes while both sound: each note-off still ends its own voice.
    rig.Set(transpose, Item(12, 25));
    HostBlock off(64);
    off.mEvents.NoteOff(0, 0, 60);
    off.mEvents.NoteOff(1, 1, 60);
    rig.Prepare(off, 1);
    ASSERT_EQ(rig.Midi().size(), 2u);
    EXPECT_EQ(rig.Midi()[0].mStatus, 0x80);
    EXPECT_EQ(rig.Midi()[0].mData1, 62);
    EXPECT_EQ(rig.Midi()[1].mStatus, 0x81);
    EXPECT_EQ(rig.Midi()[1].mData1, 62);
}

TEST(HostParameters, OtherSlotsParametersAndOverflowingEvents)
{
    Rig rig;
    HostBlock block(64);
    block.mChanges.Add(Vst(1, Layout::kGain), 0, 0.5); // slot 1's engine: skipped in slot 0
    block.mChanges.Add(Vst(0, Layout::kGain), 0, 0.5);
    // 1100 host notes and 10 queued packets exceed the 1024 that a record takes. The surplus is
    // dropped without disturbing the parameter change in the same block.
    for (int i = 0; i < 1100; ++i)
        block.mEvents.NoteOn(i % 64, 0, static_cast<std::int16_t>(i % 128), 0.5f);
    MidiPacket queued;
    queued.mStatus = 0x90;
    queued.mData1 = 1;
    queued.mData2 = 1;
    queued.mLength = 3;
    for (int i = 0; i < 10; ++i)
        rig.dataManager.GetSlotSet(0).mMidiInputQueue.push(queued);
    rig.Prepare(block, 0);
    EXPECT_EQ(rig.record.mNumMidiPackets, 1024u);
    ASSERT_EQ(rig.Params().size(), 1u);
    EXPECT_EQ(rig.Params()[0].mId, 0u);
}

TEST(EngineOutputs, OutputLimitsAndKeyStatesOfAnotherSlot)
{
    LogSink sink;
    Rig rig;
    // 600 data packets of engine parameter 2 ("Blob"): 512 are taken.
    std::vector<std::uint8_t> payload(16, 3);
    std::vector<DataPacket> data(600);
    for (auto& packet : data)
    {
        packet.mId = 2;
        packet.mSize = payload.size();
        packet.mData = payload.data();
    }
    MidiPacket keys[2];
    keys[0].mStatus = 0x90;
    keys[0].mData1 = 60;
    keys[0].mData2 = 127;
    keys[1].mStatus = 0x80;
    keys[1].mData1 = 61;
    EngineProcessData record;
    // All the packets share one payload buffer, so only their number matters for the limit.
    record.mOutputDataPackets = data.data();
    record.mNumOutputDataPackets = 600;
    record.mOutputMidiPackets = keys;
    record.mNumOutputMidiPackets = 2;
    rig.dataManager.TearDownVelmoraProcessData(&record, 1, &rig.manager);
    // The teardown resets the count even though 88 of the 600 packets were not taken.
    EXPECT_EQ(record.mNumOutputDataPackets, 0u);
    rig.dataManager.timerCallback();
    EXPECT_TRUE(sink.Contains("overflow too many output messages"));
    int blobs = 0;
    for (const auto& [id, bytes] : rig.component.mSent)
        if (id == Internal(1, Layout::kBlob))
            ++blobs;
    // Engine parameter 2 comes back under slot 1's own internal id, so the count covers only what
    // was sent for that slot.
    EXPECT_EQ(blobs, 512);
    // Key states of slot 1 go to slot 1's keyboard and to slot 0's.
    EXPECT_EQ(rig.component.SentFloats(Internal(1, Layout::kKeyboardNote1 + 60)), std::vector<float>{1.0f});
    // Slot 0's keyboard receives the key as well, although the output came from slot 1.
    EXPECT_EQ(rig.component.SentFloats(Internal(0, Layout::kKeyboardNote1 + 60)), std::vector<float>{1.0f});
    EXPECT_EQ(rig.component.SentFloats(Internal(1, Layout::kKeyboardNote1 + 61)), std::vector<float>{0.0f});
}

} // namespace
