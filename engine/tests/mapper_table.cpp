// Round trips of the mappers as the parameter table builds them: every plain,
// stepped and routing parameter of both programs and of the multi, set and read
// back through the table the way the audio filter does.
#include "mapperfixture.h"

#include "engine/src/kernel/kernelprogram.h"
#include "engine/src/parameters/basicmappers.h"
#include "engine/src/parameters/oscillatormappers.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using mappertest::MapperRig;

struct TableRig : MapperRig {
    TableRig() : built(&listener, &kp) {
        built.BuildParameters();
        Sent();
    }
    void Set(int id, float value) {
        built.Value(id) = value;
        if (ParameterMapper* m = built.Mapper(id))
            m->Apply(id, value);
    }
    float Get(int id) {
        if (ParameterMapper* m = built.Mapper(id)) {
            const float v = m->GetValue(id);
            if (v >= 0.0f)
                built.Value(id) = v;
            if (v != -1.0f)
                return v;
        }
        return built.Value(id);
    }
    HalcyonParameters built;
};

TEST(TableRoundTrips, NormalParametersThroughTheirWords) {
    TableRig r;
    int count = 0;
    for (int id = 0; id < ParameterMapping::kNumEngineParameters; ++id) {
        auto* m = dynamic_cast<ParameterMapperNormal*>(r.built.Mapper(id));
        if (m == nullptr)
            continue;
        ++count;
        for (float v : {0.0f, 0.25f, 0.3f, 0.5f, 0.999f, 1.0f}) {
            r.Set(id, v);
            const auto writes = MapperRig::Writes(r.Sent(true));
            ASSERT_FALSE(writes.empty()) << id;
            EXPECT_EQ(writes[0].word, ParameterMapper::ToFixed(v)) << id;
            EXPECT_EQ(writes[0].tag, id);
            EXPECT_EQ(r.Get(id), ParameterMapper::FromFixed(ParameterMapper::ToFixed(v))) << "id " << id << " v " << v;
        }
    }
    EXPECT_GT(count, 100);
}

TEST(TableRoundTrips, SteppedParametersThroughTheirChoices) {
    TableRig r;
    int count = 0;
    for (int id = 0; id < ParameterMapping::kNumEngineParameters; ++id) {
        auto* m = dynamic_cast<ParameterMapperDiscrete*>(r.built.Mapper(id));
        if (m == nullptr)
            continue;
        ++count;
        const int n = m->StepCount();
        const bool pulsePair = dynamic_cast<Vco1WaveMapper*>(m) != nullptr;
        for (int i = 0; i < n; ++i) {
            const float v = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
            r.Set(id, v);
            const auto writes = MapperRig::Writes(r.Sent(true));
            ASSERT_FALSE(writes.empty()) << id;
            EXPECT_EQ(writes[0].word, m->RawValue(i)) << id;
            EXPECT_EQ(writes[0].tag, id);
            // The first choice holding a raw value answers for it.
            int first = 0;
            while (m->RawValue(first) != m->RawValue(i))
                ++first;
            const float expected = n > 1 ? static_cast<float>(first) / static_cast<float>(n - 1) : 0.0f;
            if (pulsePair && i >= 2)
                EXPECT_EQ(m->GetValue(id), -1.0f) << id;
            else
                EXPECT_FLOAT_EQ(r.Get(id), expected) << "id " << id << " choice " << i;
        }
    }
    EXPECT_GT(count, 140);
}

TEST(TableRoundTrips, RoutersKeepTheirAmountOverEveryDestination) {
    TableRig r;
    std::set<ParameterMapperRouter*> routers;
    for (int id = 0; id < ParameterMapping::kNumEngineParameters; ++id)
        if (auto* m = dynamic_cast<ParameterMapperRouter*>(r.built.Mapper(id)))
            if (m->DestinationSelectorId() >= 0 && m->AmountId() >= 0 && m->SourceSelectorId() < 0)
                routers.insert(m);
    EXPECT_EQ(routers.size(), 24u);   // Nebulo X/Y, velocity and aftertouch, three each, two programs
    for (ParameterMapperRouter* m : routers) {
        const int dest = m->DestinationSelectorId();
        const int amount = m->AmountId();
        const int n = m->DestinationCount();
        r.Set(amount, 0.625f);
        r.Set(dest, 1.0f / static_cast<float>(n - 1));
        r.Sent(true);
        r.Set(amount, 0.75f);
        r.Sent(true);
        for (int d = 2; d < n; ++d) {
            r.built.Value(amount) = 0.1f;   // the moved route keeps its own amount, not this one
            r.Set(dest, static_cast<float>(d) / static_cast<float>(n - 1));
            r.Sent(true);
            EXPECT_FLOAT_EQ(r.Get(dest), static_cast<float>(d) / static_cast<float>(n - 1)) << dest;
            EXPECT_EQ(r.Get(amount), 0.75f) << amount;
        }
        r.Set(dest, 0.0f);   // none
        r.Sent(true);
        EXPECT_EQ(m->GetValue(dest), -1.0f) << dest;
        EXPECT_EQ(m->GetKey(dest).back(), 'D');
        EXPECT_EQ(m->GetKey(amount).back(), 'A');
    }
    // All routes gone again: the lists match the defaults in size.
    EXPECT_EQ(r.kp.Connections(1).Count(), 45);
    EXPECT_EQ(r.kp.Connections(2).Count(), 45);
}

TEST(TableRoundTrips, DependentIdsAreWiredInBothPrograms) {
    TableRig r;
    for (int q = 0; q < 2; ++q) {
        const int p = q + 1;
        auto id = [q](int base) { return HalcyonParameters::ProgramParameterId(base, q); };
        // Filter slope, then the program's resonance again.
        r.built.Value(id(13)) = 0.5f;
        r.Set(id(14), 1.0f);
        auto writes = MapperRig::Writes(r.Sent(true));
        ASSERT_EQ(writes.size(), 2u);
        EXPECT_EQ(writes[0].program, p);
        EXPECT_EQ(writes[0].word, 1);
        EXPECT_EQ(writes[1].tag, id(13));
        EXPECT_EQ(r.Word(p, 5, 8), 8192);
        EXPECT_EQ(r.built.Mapper(id(14))->ValueToText(id(14), 1.0f), "24dB");
        // LFO sync, then the rate.
        r.built.Value(id(0)) = 0.25f;
        r.Set(id(212), 1.0f);
        writes = MapperRig::Writes(r.Sent(true));
        ASSERT_EQ(writes.size(), 2u);
        EXPECT_EQ(writes[1].tag, id(0));
        EXPECT_EQ(r.Word(p, 23, 8), 4096);
        // Modulation target select drives both knobs.
        r.Set(id(6), 0.5f);
        r.Set(id(7), 0.25f);
        r.Set(id(216), 0.0f);
        r.Sent(true);
        EXPECT_EQ(r.Amount(p, 29, 0, 0, 2, 0), 0);
        EXPECT_EQ(r.Amount(p, 29, 0, 0, 3, 0), 8192);
        EXPECT_EQ(r.Amount(p, 7, 0, 0, 3, 0), 4096);
        EXPECT_EQ(r.Get(id(6)), 0.5f);
        // Filter envelope source moves its connection with the knob's amount.
        r.Set(id(16), 0.75f);
        r.Set(id(15), 1.0f);
        r.Sent(true);
        EXPECT_EQ(r.Amount(p, 6, 0, 0, 5, 1), 12288);
        EXPECT_FALSE(r.Has(p, 7, 0, 0, 5, 1));
        // Rectangle brings in the pulse-width section: LFO mode with the knob's amount.
        r.Set(id(217), 1.0f);
        r.Set(id(8), 0.5f);
        r.Set(id(213), 2.0f / 3.0f);
        r.Sent(true);
        EXPECT_EQ(r.Amount(p, 29, 0, 0, 2, 2), 8192);
        EXPECT_EQ(r.Amount(p, 29, 0, 0, 3, 2), 8192);
        r.Set(id(213), 1.0f / 3.0f);   // Saw: oscillator 1 loses it
        r.Sent(true);
        EXPECT_FALSE(r.Has(p, 29, 0, 0, 2, 2));
        // Oscillator mixer and keyboard follow.
        r.Set(id(10), 0.25f);
        r.Set(id(218), 1.0f);
        r.Sent(true);
        EXPECT_EQ(r.Word(p, 9, 8), 8192);
        EXPECT_TRUE(r.Has(p, 1, 1, 0, 7, 5));
        EXPECT_EQ(r.Get(id(10)), 0.25f);
    }
    // Shared bender section: switch then amount, both programs in dual mode.
    r.kp.multiMode = 1;
    r.built.Value(240) = 0.5f;
    r.Set(239, 1.0f);
    r.Sent(true);
    EXPECT_EQ(r.Amount(1, 1, 5, 0, 5, 1), 8192);
    EXPECT_EQ(r.Amount(2, 1, 5, 0, 5, 1), 8192);
    r.built.Value(244) = 0.25f;
    r.Set(243, 1.0f);
    r.Sent(true);
    EXPECT_EQ(r.Amount(2, 30, 0, 0, 5, 1), 4096);
    EXPECT_EQ(r.kp.Connections(2).RecordAt(r.kp.FindConnection(2, 30, 0, 0, 5, 1)).shape, 147);
    // Portamento: Up glides program 1 only, with the stored time.
    r.built.Value(248) = 0.5f;
    r.Set(247, 1.0f);
    r.Sent(true);
    EXPECT_EQ(r.Word(1, 1, 20), 8192);
    EXPECT_EQ(r.Word(2, 1, 20), 0);
    r.Set(248, 0.25f);
    r.Sent(true);
    EXPECT_EQ(r.Word(1, 1, 20), 4096);
    EXPECT_EQ(r.Word(2, 1, 20), 0);
    EXPECT_EQ(r.built.Mapper(247)->ValueToText(247, 1.0f), "Up");
}

} // namespace
