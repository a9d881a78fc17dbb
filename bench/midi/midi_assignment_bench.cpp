// The audio side of MIDI learn: incoming controller values looked up in the assignment table
// and turned into parameter values, 1,000 controller events per block over 100 assigned cells
// (absolute, ranged, relative, legacy-relative, pick-up and scaling cells mixed).
#include "jucevelmoralib/src/midi/midiconfigmanager.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

using namespace Velmora::JuceVelmoraLib;

namespace {

constexpr int kAssignments = 100;
constexpr int kEventsPerBlock = 1000;
constexpr double kBlockSeconds = 512.0 / 44100.0;

struct Event
{
    std::int32_t controller;
    std::int32_t channel;
    float raw;
};

struct Fixture
{
    Fixture()
    {
        MidiConfigRecord record;
        record.SetName("Currently Used");
        for (int i = 0; i < kAssignments; ++i)
        {
            const std::int32_t controller = (i * 7) % MidiAssignmentConfig::kNbControllersPerChannel;
            const std::int32_t channel = i % 4;
            MidiAssignmentEntry& cell = record.Cell(controller, channel);
            cell.assigned = true;
            cell.paramId = i;
            cell.min = static_cast<std::uint8_t>(i % 3 == 0 ? 16 : 0);
            cell.max = 127;
            cell.relative = i % 10 == 3 ? 1 : 0;
            cell.takeover = i % 5; // none, hook, scale, legacy relative, global
            cells.push_back({controller, channel, 0.0f});
        }
        manager.SetMIDIConfig("Currently Used", record);
        manager.SetCurrentMIDIConfig("Currently Used");

        std::mt19937 random(27);
        std::uniform_int_distribution<int> pick(0, kAssignments + kAssignments / 4); // some events hit no cell
        std::uniform_int_distribution<int> value(0, 127);
        for (int i = 0; i < kEventsPerBlock; ++i)
        {
            const int which = pick(random);
            Event event = which < kAssignments ? cells[static_cast<std::size_t>(which)] : Event{which % 128, 9, 0.0f};
            event.raw = static_cast<float>(value(random)) / 127.0f;
            events.push_back(event);
        }
        parameters.fill(0.5f);
    }

    MidiConfigManager manager;
    std::vector<Event> cells;
    std::vector<Event> events;
    std::array<float, kAssignments> parameters{};
};

void BM_IncomingControllerBlock(benchmark::State& state)
{
    Fixture fixture;
    std::int64_t applied = 0;
    for (auto _ : state)
    {
        for (const Event& event : fixture.events)
        {
            const MidiAssignmentEntry* cell = fixture.manager.FindIncomingAssignment(event.controller, event.channel);
            if (cell == nullptr)
                continue;
            float& parameter = fixture.parameters[static_cast<std::size_t>(cell->paramId)];
            float value = 0.0f;
            if (fixture.manager.ComputeParamValueFromIncomingCC(*cell, event.controller, event.channel, event.raw,
                                                                parameter, value))
            {
                parameter = value;
                ++applied;
            }
        }
        benchmark::DoNotOptimize(fixture.parameters.data());
    }
    state.SetItemsProcessed(state.iterations() * kEventsPerBlock);
    // Seconds of audio (one 512-sample block at 44.1 kHz per iteration) per second of CPU.
    state.counters["realtime_ratio"] =
        benchmark::Counter(kBlockSeconds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["applied_per_block"] =
        benchmark::Counter(static_cast<double>(applied) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_IncomingControllerBlock);

} // namespace
