// The incoming-controller path runs on the audio thread: it must not allocate. This binary
// replaces the global operator new to count allocations while the path runs.
#include "jucevelmoralib/src/midi/midiconfigmanager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
thread_local bool tCounting = false;
std::atomic<long> gAllocations{0};

void* Allocate(std::size_t size)
{
    if (tCounting)
        ++gAllocations;
    if (void* p = std::malloc(size > 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (tCounting)
        ++gAllocations;
    return std::malloc(size > 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (tCounting)
        ++gAllocations;
    return std::malloc(size > 0 ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace Velmora::JuceVelmoraLib;

TEST(MidiAudioPath, IncomingControllerValuesAllocateNothing)
{
    MidiConfigManager manager;
    MidiConfigRecord user;
    user.SetName("Currently Used");
    MidiConfigRecord hardware;
    hardware.SetName("Keys");
    for (std::int32_t mode = 0; mode <= kTakeoverGlobal; ++mode)
    {
        user.Cell(mode, 0) = {true, mode, 0, 0, 127, mode};
        hardware.Cell(mode, 1) = {true, 10 + mode, mode == 0 ? 1 : 0, 10, 100, mode};
    }
    manager.SetMIDIConfig("Currently Used", user);
    manager.SetCurrentMIDIConfig("Currently Used");
    manager.SetMIDIConfig("Keys", hardware, MidiConfigList::kController);
    manager.SetCurrentControllerMIDIConfig("Keys");

    gAllocations = 0;
    tCounting = true;
    float parameter = 0.5f;
    int applied = 0;
    for (int round = 0; round < 200; ++round)
        for (std::int32_t channel = 0; channel < 3; ++channel)
            for (std::int32_t controller = 0; controller < 6; ++controller)
            {
                const MidiAssignmentEntry* cell = manager.FindIncomingAssignment(controller, channel);
                if (cell == nullptr)
                    continue;
                float value = 0.0f;
                if (manager.ComputeParamValueFromIncomingCC(*cell, controller, channel,
                                                            static_cast<float>(round % 128) / 127.0f, parameter, value))
                {
                    parameter = value;
                    ++applied;
                }
            }
    tCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_GT(applied, 1000);
}
