// The processor's 1,114 parameters, conversions, commands, report groups and outgoing MIDI.
#include "tabletestsupport.h"

#include "engine/src/parameters/namelists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace Velmora::Processor;

namespace {

std::unique_ptr<HalcyonXProcessor> MakeProcessor() {
    auto p = std::make_unique<HalcyonXProcessor>();
    p->Initialize(nullptr, 0, 0);
    return p;
}

struct Report {
    bool answered = false;
    std::vector<std::uint32_t> ids;
    std::vector<float> values;
};

Report Collect(HalcyonXProcessor& p) {
    ParameterPacket* list = nullptr;
    std::uint32_t count = 99;
    Report r;
    r.answered = p.GetOutputParameterChanges(&list, &count);
    for (std::uint32_t i = 0; i < count; ++i) {
        r.ids.push_back(list[i].mId);
        r.values.push_back(list[i].mValue);
    }
    return r;
}

std::vector<std::uint32_t> Range(std::uint32_t from, std::uint32_t to) {
    std::vector<std::uint32_t> v;
    for (std::uint32_t i = from; i <= to; ++i)
        v.push_back(i);
    return v;
}

std::vector<std::uint32_t> Join(std::initializer_list<std::vector<std::uint32_t>> parts) {
    std::vector<std::uint32_t> v;
    for (const auto& p : parts)
        v.insert(v.end(), p.begin(), p.end());
    return v;
}

float Get(HalcyonXProcessor& p, std::uint32_t id) {
    float v = -99.0f;
    EXPECT_TRUE(p.GetParameter(id, &v)) << id;
    return v;
}

} // namespace

TEST(ProcessorParameters, AllParameterInfoEntries) {
    auto p = MakeProcessor();
    const auto rows = HalcyonParameters::Rows();
    std::uint32_t steps[1114] = {};
    for (std::uint32_t id : {557u, 896u, 929u, 930u})
        steps[id] = 5;
    steps[559] = steps[898] = 129;
    steps[560] = steps[899] = 32;
    steps[928] = 98;
    steps[931] = 4;
    steps[932] = steps[933] = 3;
    steps[966] = 31;
    for (std::uint32_t i = 0; i < 1114; ++i) {
        ParamInfo info;
        info.mValuesNb = 7777;   // the caller's preset stays where no step count is given
        std::uint32_t id = 0;
        ASSERT_TRUE(p->GetParameterIdAndInfo(i, &id, &info)) << i;
        EXPECT_EQ(id, i);
        std::string name;
        if (i >= 986)
            name = "NoteColor" + std::to_string(i - 985);
        else if (i == 967)
            name = "UNUSED";
        else if (i >= 969 && i <= 980)
            name = HalcyonAudioFilter::kOutputNames[i - 969];
        else
            name = rows[i].key;
        EXPECT_EQ(std::string(info.mName), name) << i;
        EXPECT_EQ(info.mValuesNb, steps[i] != 0 ? steps[i] : 7777u) << i;
        EXPECT_EQ(info.mType, i == 981 ? ParamInfo::kType_Data : ParamInfo::kType_Float) << i;
        EXPECT_EQ(info.mDataSize, i == 981 ? 256u : 0u) << i;
    }
    ParamInfo info;
    EXPECT_FALSE(p->GetParameterIdAndInfo(1114, nullptr, &info));
    EXPECT_STREQ((p->GetParameterIdAndInfo(985, nullptr, &info), info.mName), "PresetLoading");
    EXPECT_STREQ((p->GetParameterIdAndInfo(1113, nullptr, &info), info.mName), "NoteColor128");
}

TEST(ProcessorParameters, CurvePointAndSplitKeyConversionsForBothPrograms) {
    auto p = MakeProcessor();
    for (std::uint32_t id : {574u, 576u, 577u, 584u, 586u, 587u, 913u, 915u, 916u, 923u, 925u, 926u}) {
        ASSERT_TRUE(p->SetParameter(id, 0.0f));
        EXPECT_EQ(p->Filter().Parameters()->Value(static_cast<int>(id)), -1.0f) << id;
        EXPECT_EQ(Get(*p, id), 0.0f) << id;
        p->SetParameter(id, 0.75f);
        EXPECT_EQ(p->Filter().Parameters()->Value(static_cast<int>(id)), 0.5f) << id;
        EXPECT_FLOAT_EQ(Get(*p, id), 0.75f) << id;
    }
    // The X points are not converted.
    p->SetParameter(575, 0.25f);
    EXPECT_EQ(p->Filter().Parameters()->Value(575), 0.25f);
    const float q = 1.0f / 97.0f;
    p->SetParameter(928, 0.0f);
    EXPECT_EQ(p->Filter().Parameters()->Value(928), -1.0f);
    EXPECT_EQ(Get(*p, 928), 0.0f);
    p->SetParameter(928, 1.0f);
    EXPECT_EQ(p->Filter().Parameters()->Value(928), 96.0f);
    EXPECT_EQ(Get(*p, 928), 97.0f * q);
    EXPECT_EQ(Get(*p, 928), std::nextafter(1.0f, 0.0f));
    // Beyond the last id: failure, nothing read.
    float v = 5.0f;
    EXPECT_FALSE(p->GetParameter(1114, &v));
    EXPECT_FALSE(p->GetParameter(0xFFFFFFFFu, &v));
    EXPECT_EQ(v, 5.0f);
    EXPECT_FALSE(p->SetParameter(1114, 1.0f));
}

TEST(ProcessorParameters, EffectTypeLoadsDefaultsAndReportsItsLineForBothPrograms) {
    struct Case {
        std::uint32_t typeId;
        std::vector<std::uint32_t> reported;
    };
    const Case cases[] = {
        {249, Join({Range(48, 69), Range(250, 259), {318, 319, 320}})},
        {333, Join({Range(70, 91), Range(334, 343), {402, 403, 404}})},
        {588, Join({Range(140, 161), Range(589, 598), {657, 658, 659}})},
        {672, Join({Range(162, 183), Range(673, 682), {741, 742, 743}})},
    };
    for (const Case& c : cases) {
        auto p = MakeProcessor();
        Collect(*p);   // initial change scan
        p->SetParameter(c.typeId, 0.2f);
        const Report r = Collect(*p);
        EXPECT_TRUE(r.answered);
        EXPECT_EQ(r.ids, c.reported) << c.typeId;
        ASSERT_EQ(r.values.size(), 35u);
        EXPECT_FLOAT_EQ(r.values[0], 0.5f);    // dry/wet
        EXPECT_FLOAT_EQ(r.values[21], 0.75f);  // output
        EXPECT_NEAR(r.values[1], 0.7f, 1e-4f); // chorus delay default
        EXPECT_NEAR(r.values[3], 0.8f, 1e-4f);
        EXPECT_EQ(r.values[2], 0.0f);          // amount without a source: the stored 0.0
        // The line now holds the chorus/flanger, and the next call is a plain change scan.
        EXPECT_EQ(p->Filter().GetParameterDisplayName(static_cast<int>(c.reported[1])), "Chorus Flanger Delay");
        EXPECT_LT(Collect(*p).ids.size(), 16u);
    }
    // Ring modulator: the 22 direct ids and its nine option ids; no effect: the direct ids only.
    auto p = MakeProcessor();
    p->SetParameter(249, 1.0f);
    EXPECT_EQ(Collect(*p).ids, Join({Range(48, 69), Range(310, 317), {332}}));
    p->SetParameter(249, 0.0f);
    EXPECT_EQ(Collect(*p).ids, Range(48, 69));
}

// Before the first block all writes gather in one batch (the plug-in binds every value, then
// loads a state): a type among them reapplies each value as it was written last.
TEST(ProcessorParameters, ATypeBeforeTheFirstBlockKeepsTheLastValuesWrittenWithIt) {
    auto p = MakeProcessor();
    p->SetParameter(197, 0.0f);                     // FX unit 1's eighth value, bound
    for (int i = 0; i < 2100; ++i)                  // more writes than the batch has room for
        p->SetParameter(12, static_cast<float>(i % 100) / 100.0f);
    p->SetParameter(197, 0.994f);                   // the state's value
    p->SetParameter(936, 0.0f);                     // and the unit's type, the one it holds
    EXPECT_FLOAT_EQ(Get(*p, 197), 0.994f);
    EXPECT_NEAR(Get(*p, 12), 0.99f, 1e-4f);
    const Report r = Collect(*p);
    const auto at = std::find(r.ids.begin(), r.ids.end(), 197u);
    ASSERT_NE(at, r.ids.end());
    EXPECT_FLOAT_EQ(r.values[static_cast<std::size_t>(at - r.ids.begin())], 0.994f);
}

// Each value that resets or reloads others, set together with values it resets (in either
// order): they hold; a state of them restored into a fresh processor holds them when the host
// sends the values again, the resetting one alone or all of them (a reopened project).
TEST(ProcessorParameters, ValuesSetWithOneThatResetsThemHoldAndARestoredStateKeepsThem) {
    struct Write {
        std::uint32_t id;
        float value;
    };
    struct Case {
        const char* what;
        std::vector<Write> setup;   // written first, a block before
        Write resetting;
        std::vector<Write> kept;    // written with it; read back as written
    };
    const Case cases[] = {
        {"upper trigger mode and two steps", {}, {567, 1.0f}, {{464, 1.0f}, {471, 1.0f}}},
        {"lower trigger mode and two steps", {}, {906, 0.61f}, {{805, 1.0f}, {826, 1.0f}}},
        {"upper effect line 1 type and values", {}, {249, 0.6f}, {{49, 0.9f}, {48, 0.25f}, {324, 0.0f}}},
        {"lower effect line 2 type and values", {}, {672, 0.8f}, {{163, 0.3f}, {741, 1.0f}}},
        {"FX unit 2 type and values", {}, {951, 0.75f}, {{200, 0.33f}, {201, 0.6f}}},
        {"manual trigger and trigger source", {}, {221, 1.0f}, {{556, 1.0f}}},
        {"poly mode and arpeggiator in split", {{927, 1.0f}}, {929, 0.75f}, {{930, 0.5f}}},
        {"hold pedal and a program's hold", {}, {935, 0.0f}, {{234, 0.75f}}},
    };
    const auto check = [](HalcyonXProcessor& p, const Case& c, const char* when) {
        for (const Write& w : c.kept)
            EXPECT_NEAR(Get(p, w.id), w.value, 1e-4f) << c.what << ", " << when << ": id " << w.id;
    };
    for (const Case& c : cases) {
        for (bool resettingFirst : {false, true}) {
            auto a = MakeProcessor();
            for (const Write& w : c.setup)
                a->SetParameter(w.id, w.value);
            a->BeginParameterChanges();
            if (resettingFirst)
                a->SetParameter(c.resetting.id, c.resetting.value);
            for (const Write& w : c.kept)
                a->SetParameter(w.id, w.value);
            if (!resettingFirst)
                a->SetParameter(c.resetting.id, c.resetting.value);
            check(*a, c, resettingFirst ? "set together, resetting one first" : "set together");
        }
        auto a = MakeProcessor();
        for (const Write& w : c.setup)
            a->SetParameter(w.id, w.value);
        a->BeginParameterChanges();
        for (const Write& w : c.kept)
            a->SetParameter(w.id, w.value);
        a->SetParameter(c.resetting.id, c.resetting.value);
        std::uint64_t size = 0;
        ASSERT_TRUE(a->GetState(nullptr, &size));
        std::vector<std::uint8_t> state(size);
        ASSERT_TRUE(a->GetState(state.data(), &size));
        for (bool all : {false, true}) {
            auto b = MakeProcessor();
            ASSERT_TRUE(b->SetState(state.data(), state.size()));
            check(*b, c, "restored");
            b->BeginParameterChanges();
            if (all)
                for (const Write& w : c.kept)
                    b->SetParameter(w.id, w.value);
            b->SetParameter(c.resetting.id, c.resetting.value);
            b->BeginParameterChanges();
            b->SetParameter(c.resetting.id, c.resetting.value);
            check(*b, c, all ? "restored, every value sent again" : "restored, the resetting one sent again");
        }
    }
}

// A trigger mode newly switched on still clears every step, and the same mode again later
// keeps the steps set since.
TEST(ProcessorParameters, ANewTriggerModeResetsTheStepsAndTheSameModeKeepsThem) {
    auto p = MakeProcessor();
    p->SetParameter(567, 1.0f);
    p->SetParameter(464, 1.0f);
    p->BeginParameterChanges();
    p->SetParameter(567, 0.0f);
    p->BeginParameterChanges();
    p->SetParameter(567, 1.0f);
    EXPECT_EQ(Get(*p, 464), 0.0f);
    p->BeginParameterChanges();
    p->SetParameter(471, 1.0f);
    p->BeginParameterChanges();
    p->SetParameter(567, 0.9f);
    EXPECT_EQ(Get(*p, 471), 1.0f);
    EXPECT_EQ(Get(*p, 464), 0.0f);
}

TEST(ProcessorParameters, GroupsAreReportedOnePerCallInOrder) {
    auto p = MakeProcessor();
    Collect(*p);
    p->SetParameter(951, 0.5f);    // FX unit 2
    p->SetParameter(906, 1.0f);    // sequencer of program 2
    p->SetParameter(567, 1.0f);    // sequencer of program 1
    p->SetParameter(249, 0.4f);    // effect line 0
    p->NotifyKeyColor(10, 6);
    EXPECT_EQ(Collect(*p).ids, Join({Range(48, 69), Range(270, 279), {321}}));
    EXPECT_EQ(Collect(*p).ids, Join({Range(200, 210), Range(952, 965)}));
    const Report seq1 = Collect(*p);
    EXPECT_EQ(seq1.ids, Range(460, 491));
    EXPECT_EQ(Collect(*p).ids, Range(799, 830));
    const Report colours = Collect(*p);
    ASSERT_EQ(colours.ids, Range(986, 1113));
    EXPECT_EQ(colours.values[10], 6.0f);
    // Then the change scan; a key beyond 127 changes nothing.
    p->NotifyKeyColor(200, 5);
    const Report scan = Collect(*p);
    EXPECT_TRUE(scan.answered);
    EXPECT_LT(scan.ids.size(), 16u);
    EXPECT_TRUE(Collect(*p).ids.empty());
}

TEST(ProcessorParameters, WatchedIdsAreReportedWhenTheyChange) {
    auto p = MakeProcessor();
    Collect(*p);
    EXPECT_TRUE(Collect(*p).ids.empty());
    p->SetParameter(234, 1.0f);   // hold of program 1
    const Report r = Collect(*p);
    ASSERT_EQ(r.ids, std::vector<std::uint32_t>{234});
    EXPECT_EQ(r.values[0], 0.75f);
    EXPECT_TRUE(Collect(*p).ids.empty());
}

TEST(ProcessorParameters, Commands) {
    auto p = MakeProcessor();
    // Tooltip of id 12 with an empty text slot: the mapper's value text, reported once.
    p->SetParameter(12, 0.25f);
    p->SetParameter(982, 12.0f);
    DataPacket* data = nullptr;
    std::uint32_t count = 0;
    ASSERT_TRUE(p->GetOutputParameterData(&data, &count));
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(data->mId, 981u);
    EXPECT_EQ(data->mSize, 256u);
    EXPECT_EQ(std::string(static_cast<const char*>(data->mData)), p->Filter().GetParameterText(12));
    EXPECT_FALSE(std::string(static_cast<const char*>(data->mData)).empty());
    EXPECT_FALSE(p->GetOutputParameterData(&data, &count));
    p->SetParameter(982, 986.0f);   // ignored
    EXPECT_FALSE(p->GetOutputParameterData(&data, &count));
    p->SetParameter(982, -3.0f);    // empty text, still reported
    ASSERT_TRUE(p->GetOutputParameterData(&data, &count));
    EXPECT_EQ(static_cast<const char*>(data->mData)[0], 0);

    // Suspension through PresetLoading.
    p->SetParameter(985, 1.0f);
    EXPECT_TRUE(p->Suspended());
    ParameterPacket* list = nullptr;
    count = 7;
    EXPECT_FALSE(p->GetOutputParameterChanges(&list, &count));
    EXPECT_EQ(count, 0u);
    p->SetParameter(249, 0.2f);   // pending while suspended: no defaults loaded yet
    p->SetParameter(985, 0.5f);
    EXPECT_TRUE(p->Suspended());
    p->SetParameter(985, 0.0f);
    EXPECT_FALSE(p->Suspended());
    EXPECT_EQ(Collect(*p).ids.size(), 35u);

    // Panic releases sounding notes, once the output has faded out (5 ms).
    MidiPacket on;
    on.mStatus = 0x90;
    on.mData1 = 60;
    on.mData2 = 100;
    p->ProcessMidiMessage(&on);
    auto* program = p->Filter().Kernel()->GetProgram(0);
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(program->heldNotes.Contains(60));
    EXPECT_TRUE(p->SetParameter(984, 1.0f));
    float left[32], right[32];
    float* channels[2] = {left, right};
    EngineProcessData block{};
    block.mOutputs = channels;
    block.mNumOutputs = 2;
    block.mNumSamples = 32;
    for (int k = 0; k < 8; ++k)
        ASSERT_TRUE(p->ProcessBlock(&block));
    EXPECT_FALSE(program->heldNotes.Contains(60));
    // Aftertouch: channel pressure from the truncated value x 127.
    EXPECT_TRUE(p->SetParameter(983, 0.5f));
    const float pressure = program->channelPressure;
    EXPECT_GT(pressure, 0.0f);
    p->SetParameter(983, 1.0f);
    EXPECT_GT(program->channelPressure, pressure);
    // Trigger button of program 2 moves the trigger source of program 2 to the manual gate (a
    // block after the source was set: a source set with the press would win).
    p->SetParameter(895, 1.0f);
    p->BeginParameterChanges();
    p->SetParameter(232, 1.0f);
    EXPECT_EQ(p->Filter().Parameters()->Value(895), 0.0f);
}

TEST(ProcessorParameters, KeyStatesLeaveAsMidiAndTheQueueNeverOverflows) {
    auto p = MakeProcessor();
    MidiPacket* events = nullptr;
    std::uint32_t count = 0;
    EXPECT_FALSE(p->GetOutputMidiEvents(&events, &count));
    p->NotifyKeyState(60, 1);
    p->NotifyKeyState(60, 0);
    ASSERT_TRUE(p->GetOutputMidiEvents(&events, &count));
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(events[0].mStatus, 0x90);
    EXPECT_EQ(events[0].mData1, 60);
    EXPECT_EQ(events[0].mData2, 64);
    EXPECT_EQ(events[0].mLength, 3u);
    EXPECT_EQ(events[1].mStatus, 0x80);
    EXPECT_EQ(events[1].mData2, 0);
    EXPECT_FALSE(p->GetOutputMidiEvents(&events, &count));
    // More events than one collection hands out: oldest first across calls, none lost within the bound.
    const int total = static_cast<int>(HalcyonXProcessor::kMidiBacklogSize) + 76;
    for (int i = 0; i < total; ++i)
        p->NotifyKeyState(static_cast<std::uint8_t>(i & 0x7F), static_cast<std::uint8_t>((i >> 7) & 1));
    int seen = 0;
    while (p->GetOutputMidiEvents(&events, &count)) {
        ASSERT_LE(count, HalcyonXProcessor::kMidiQueueSize);
        for (std::uint32_t k = 0; k < count; ++k, ++seen) {
            ASSERT_EQ(events[k].mData1, seen & 0x7F) << seen;
            ASSERT_EQ(events[k].mStatus, ((seen >> 7) & 1) ? 0x90 : 0x80) << seen;
        }
    }
    EXPECT_EQ(seen, static_cast<int>(HalcyonXProcessor::kMidiBacklogSize));
    EXPECT_EQ(p->DroppedMidiEvents(), 76u);
    // Key-state replies from the kernel reach the queue through the filter.
    const std::uint8_t reply[2] = {64, 0x90};
    p->Filter().OnModuleData(1, 40, 0, reply, 2);
    ASSERT_TRUE(p->GetOutputMidiEvents(&events, &count));
    EXPECT_EQ(events[0].mData1, 64);
}

TEST(ProcessorParameters, TooltipPrefersTheKernelsDisplayText) {
    auto p = MakeProcessor();
    p->Filter().OnParameterDisplay(1, 5, 7, 1, 1234.5f, 12);   // a display reply tagged with id 12
    p->SetParameter(982, 12.0f);
    DataPacket* data = nullptr;
    std::uint32_t count = 0;
    ASSERT_TRUE(p->GetOutputParameterData(&data, &count));
    EXPECT_STREQ(static_cast<const char*>(data->mData), "1234.50 Hz");
}
