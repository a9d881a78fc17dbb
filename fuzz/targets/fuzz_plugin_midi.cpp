// MIDI and system exclusive input through the built bundle's process(): notes, poly pressure,
// data events, controllers through the edit controller's IMidiMapping and plain parameter
// changes, in blocks of 1 to 1024 samples. Every output sample must be finite.
//
// The input is a list of records; the first byte of each is its kind:
//   block:    kind, 2 bytes of size (1..1024)       processes what was gathered, then resizes
//   note on/off, pressure: kind, channel, pitch (two bytes), value, offset (two bytes)
//   controller: kind, channel, controller number, value (two bytes), offset
//   data:     kind, length n, n bytes                a system exclusive (or other) data event
//   change:   kind, parameter id (two bytes), value (two bytes), offset
#include "fuzz/bundlehost.h"
#include "fuzz/fuzzdriver.h"

#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using HalxFuzz::BundleInstance;
using Steinberg::Vst::Event;

std::unique_ptr<BundleInstance> gInstance;
std::unique_ptr<PluginTest::Block> gBlock;
long gBlocks = 0;

enum Kind : std::uint8_t
{
    kBlock = 0,
    kNoteOn,
    kNoteOff,
    kPressure,
    kController,
    kData,
    kChange,
    kKinds
};

class Reader
{
public:
    Reader(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}
    bool Done() const { return mAt >= mSize; }
    std::uint8_t Byte() { return mAt < mSize ? mData[mAt++] : 0; }
    std::uint16_t Word()
    {
        const std::uint16_t high = Byte();
        return static_cast<std::uint16_t>((high << 8) | Byte());
    }
    // Mostly 0..1; a few codes give what a careless host may send.
    float Value()
    {
        const std::uint16_t word = Word();
        switch (word)
        {
        case 0xFFFF: return std::numeric_limits<float>::quiet_NaN();
        case 0xFFFE: return std::numeric_limits<float>::infinity();
        case 0xFFFD: return -1.0f;
        case 0xFFFC: return 2.0f;
        default: return static_cast<float>(word) / 65531.0f;
        }
    }
    const std::uint8_t* Take(std::size_t n, std::size_t& taken)
    {
        taken = std::min(n, mSize - std::min(mAt, mSize));
        const std::uint8_t* at = mData + std::min(mAt, mSize);
        mAt += taken;
        return at;
    }

private:
    const std::uint8_t* mData;
    std::size_t mSize;
    std::size_t mAt = 0;
};

// Offsets reach a little past either end of the block: hosts are not all careful.
Steinberg::int32 Offset(std::uint16_t word, Steinberg::int32 samples)
{
    return static_cast<Steinberg::int32>(word % static_cast<std::uint16_t>(samples + 16)) - 8;
}

void ProcessGathered(std::deque<std::string>& payloads)
{
    gInstance->Process(*gBlock);
    ++gBlocks;
    gBlock->mEvents.mEvents.clear();
    gBlock->mChanges.mQueues.clear();
    payloads.clear();
}

void Run(const std::uint8_t* data, std::size_t size)
{
    PluginTest::Block& block = *gBlock;
    block.mData.numSamples = 256;
    std::deque<std::string> payloads; // data event bytes live until their block is processed
    Reader in(data, size);
    while (!in.Done())
    {
        const auto kind = static_cast<Kind>(in.Byte() % kKinds);
        const Steinberg::int32 samples = block.mData.numSamples;
        Event e{};
        e.busIndex = 0;
        switch (kind)
        {
        case kBlock:
            ProcessGathered(payloads);
            block.mData.numSamples = 1 + in.Word() % BundleInstance::kMaxBlock;
            continue;
        case kNoteOn:
        case kNoteOff:
        case kPressure:
        {
            const auto channel = static_cast<Steinberg::int16>(in.Byte());
            const auto pitch = static_cast<Steinberg::int16>(in.Word());
            const float value = in.Value();
            e.sampleOffset = Offset(in.Word(), samples);
            if (kind == kNoteOn)
            {
                e.type = Event::kNoteOnEvent;
                e.noteOn = {channel, pitch, 0.0f, value, 0, -1};
            }
            else if (kind == kNoteOff)
            {
                e.type = Event::kNoteOffEvent;
                e.noteOff = {channel, pitch, value, -1, 0.0f};
            }
            else
            {
                e.type = Event::kPolyPressureEvent;
                e.polyPressure = {channel, pitch, value, -1};
            }
            block.mEvents.addEvent(e);
            break;
        }
        case kController:
        {
            const auto channel = static_cast<Steinberg::int16>(in.Byte() % 17);
            const auto number = static_cast<Steinberg::Vst::CtrlNumber>(in.Byte() % 132);
            const float value = in.Value();
            const Steinberg::int32 offset = std::max<Steinberg::int32>(0, Offset(in.Word(), samples));
            Steinberg::Vst::ParamID id = 0;
            if (gInstance->mMapping == nullptr ||
                gInstance->mMapping->getMidiControllerAssignment(0, channel, number, id) != Steinberg::kResultOk)
                break;
            Steinberg::int32 index = 0;
            block.mChanges.addParameterData(id, index)->addPoint(std::min(offset, samples - 1), value, index);
            break;
        }
        case kData:
        {
            std::size_t taken = 0;
            const std::uint8_t* bytes = in.Take(in.Byte(), taken);
            payloads.emplace_back(reinterpret_cast<const char*>(bytes), taken);
            e.type = Event::kDataEvent;
            e.sampleOffset = Offset(static_cast<std::uint16_t>(taken * 7), samples);
            e.data.type = Steinberg::Vst::DataEvent::kMidiSysEx;
            e.data.size = static_cast<Steinberg::uint32>(taken);
            e.data.bytes = reinterpret_cast<const Steinberg::uint8*>(payloads.back().data());
            block.mEvents.addEvent(e);
            break;
        }
        case kChange:
        {
            const Steinberg::Vst::ParamID id = in.Word();
            const float value = in.Value();
            const Steinberg::int32 offset = std::max<Steinberg::int32>(0, Offset(in.Word(), samples));
            Steinberg::int32 index = 0;
            block.mChanges.addParameterData(id, index)->addPoint(std::min(offset, samples - 1), value, index);
            break;
        }
        default:
            break;
        }
    }
    ProcessGathered(payloads);
}

// Records for the seeds.
struct Writer
{
    std::string bytes;
    void Byte(int b) { bytes.push_back(static_cast<char>(b)); }
    void Word(int w)
    {
        Byte((w >> 8) & 0xFF);
        Byte(w & 0xFF);
    }
    void Block(int samples)
    {
        Byte(kBlock);
        Word(samples - 1);
    }
    void Note(Kind kind, int channel, int pitch, float value, int offset)
    {
        Byte(kind);
        Byte(channel);
        Word(pitch);
        Word(static_cast<int>(value * 65531.0f));
        Word(offset + 8);
    }
    void Controller(int channel, int number, float value, int offset)
    {
        Byte(kController);
        Byte(channel);
        Byte(number);
        Word(static_cast<int>(value * 65531.0f));
        Word(offset + 8);
    }
    void Data(const std::string& payload)
    {
        Byte(kData);
        Byte(static_cast<int>(payload.size()));
        bytes += payload;
    }
    void Add() const { HalxFuzz::AddSeed(bytes.data(), bytes.size()); }
};

void Finish()
{
    gBlock.reset();
    gInstance.reset();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gInstance = std::make_unique<BundleInstance>();
    gBlock = std::make_unique<PluginTest::Block>(BundleInstance::kMaxBlock);
    gBlock->mData.numSamples = 256;
    if (!gInstance->WaitUntilSounding(*gBlock, 60.0))
        BundleInstance::Fail("the bundle does not sound", "");
    // A chord held over blocks of several sizes, with pressure and released.
    Writer chord;
    chord.Block(64);
    for (int pitch : {48, 55, 60, 64})
        chord.Note(kNoteOn, 0, pitch, 0.8f, pitch % 7);
    chord.Block(1);
    chord.Note(kPressure, 0, 60, 0.5f, 0);
    chord.Block(1024);
    for (int pitch : {48, 55, 60, 64})
        chord.Note(kNoteOff, 0, pitch, 0.0f, 100);
    chord.Block(333);
    chord.Add();
    // Every mapped controller of channel 1 (mod wheel, pitch bend, aftertouch and the rest)
    // moved while a note sounds.
    Writer controllers;
    controllers.Block(128);
    controllers.Note(kNoteOn, 0, 60, 1.0f, 0);
    for (int number = 0; number < 132; ++number)
    {
        Steinberg::Vst::ParamID id = 0;
        if (gInstance->mMapping != nullptr &&
            gInstance->mMapping->getMidiControllerAssignment(0, 0, static_cast<Steinberg::Vst::CtrlNumber>(number),
                                                             id) == Steinberg::kResultOk)
            controllers.Controller(0, number, static_cast<float>(number % 11) / 10.0f, number % 128);
        if (number % 16 == 15)
            controllers.Block(17 + number);
    }
    controllers.Add();
    // System exclusive and program data events among notes.
    Writer data;
    data.Block(512);
    data.Note(kNoteOn, 3, 72, 0.7f, 10);
    data.Data(std::string("\xF0\x7E\x7F\x06\x01\xF7", 6)); // identity request
    data.Data(std::string("\xF0\x43\x10\x4C\x00\x00\x7E\x00\xF7", 9));
    data.Data(std::string("\xC0\x05", 2));
    data.Block(2);
    data.Note(kNoteOff, 3, 72, 0.0f, 1);
    data.Add();
    HalxFuzz::AtFinish(Finish);
    std::atexit([] { std::fprintf(stderr, "fuzz_plugin_midi: %ld blocks processed\n", gBlocks); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Every input starts from silence, so that a finding replays alone.
    gInstance->Restart();
    Run(data, size);
    return 0;
}
