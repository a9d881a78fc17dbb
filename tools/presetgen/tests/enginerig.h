#pragma once

// The engine library driven as the plug-in drives it: loaded by path, one processor per
// sound, parameters set by key, notes played in blocks of the engine's size.

#include "basictools/platform/library.h"
#include "engine/include/halcyonx/processorinterface.h"
#include "jucevelmoralib/src/preset/presetdata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace PresetGenTest {

namespace Processor = Velmora::Processor;

class EngineRig
{
public:
    explicit EngineRig(const std::string& path)
    {
        std::string error;
        const std::string folder = std::filesystem::path(path).parent_path().string();
        if (!mLibrary.OpenInside(path, folder, error))
            throw std::runtime_error("cannot load the engine: " + error);
        auto entry = reinterpret_cast<Processor::GetProcessorFactoryFn>(
            mLibrary.GetSymbol(Processor::kGetProcessorFactoryName, &error));
        if (entry == nullptr)
            throw std::runtime_error("no factory: " + error);
        mFactory = entry();
    }
    ~EngineRig() { delete mFactory; }
    EngineRig(const EngineRig&) = delete;
    EngineRig& operator=(const EngineRig&) = delete;

    struct Note
    {
        int key;
        double start;
        double length;
        int velocity = 100;
    };

    // A fresh processor with the values set by key (unknown keys fail the test), then the
    // notes rendered at `rate` for `seconds`. The left and right channels, interleaved.
    std::vector<float> Render(const std::map<std::string, float>& values, const std::vector<Note>& notes,
                              double seconds, float rate = kRate)
    {
        auto* processor = static_cast<Processor::IProcessor_V2*>(mFactory->CreateProcessor());
        std::vector<float> out;
        if (processor == nullptr || !processor->Initialize(nullptr))
        {
            ADD_FAILURE() << "no processor";
            delete processor;
            return out;
        }
        Processor::ProcessSetup setup;
        setup.mSampleRate = rate;
        processor->Setup(&setup);
        std::map<std::string, std::uint32_t> ids;
        for (std::uint32_t i = 0; i < processor->GetInfo()->mParameterNumber; ++i)
        {
            Processor::ParamInfo info;
            std::uint32_t id = 0;
            if (processor->GetParameterIdAndInfo(i, &id, &info))
                ids[info.mName] = id;
        }
        // An effect unit's type resets the unit's values; a host block of the plug-in sends the types
        // first (the presets that set a type write the values it starts with, so either order plays
        // them alike).
        const auto isType = [](const std::string& key) { return key.ends_with("Typ"); };
        processor->BeginParameterChanges();
        for (const bool types : {true, false})
            for (const auto& [key, value] : values)
            {
                if (isType(key) != types)
                    continue;
                const auto found = ids.find(key);
                if (found == ids.end())
                    ADD_FAILURE() << "the engine has no parameter " << key;
                else
                    processor->SetParameter(found->second, value);
            }
        processor->EndParameterChanges();

        struct Event
        {
            std::int64_t sample;
            std::uint8_t status, key, velocity;
        };
        std::vector<Event> events;
        for (const Note& note : notes)
        {
            events.push_back({static_cast<std::int64_t>(note.start * rate), 0x90, static_cast<std::uint8_t>(note.key),
                              static_cast<std::uint8_t>(note.velocity)});
            events.push_back(
                {static_cast<std::int64_t>((note.start + note.length) * rate), 0x80, static_cast<std::uint8_t>(note.key), 0});
        }
        std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.sample < b.sample; });

        // The engine takes in a new sound during its first blocks, as after a preset load in
        // a host: the notes start after a short lead-in that is not kept.
        const std::int64_t leadIn = static_cast<std::int64_t>(0.1 * rate) / 32 * 32;
        for (Event& event : events)
            event.sample += leadIn;
        const std::int64_t total = static_cast<std::int64_t>(seconds * rate) + leadIn;
        const int block = 32;
        std::vector<float> left(block), right(block);
        size_t next = 0;
        for (std::int64_t done = 0; done < total; done += block)
        {
            while (next < events.size() && events[next].sample < done + block)
            {
                Processor::MidiPacket packet;
                packet.mStatus = events[next].status;
                packet.mData1 = events[next].key;
                packet.mData2 = events[next].velocity;
                packet.mLength = 3;
                processor->ProcessMidiMessage(&packet);
                ++next;
            }
            float* channels[2] = {left.data(), right.data()};
            Processor::EngineProcessData data;
            data.mOutputs = channels;
            data.mNumOutputs = 2;
            data.mNumSamples = block;
            data.mHeader.mSampleRate = rate;
            data.mHeader.mTempo = 120.0f;
            data.mTimeInfo.mSampleRate = rate;
            data.mTimeInfo.mTempo = 120.0f;
            processor->ProcessBlock(&data);
            Processor::ParameterPacket* changes = nullptr;
            std::uint32_t count = 0;
            processor->GetOutputParameterChanges(&changes, &count);
            for (int i = 0; i < block && done >= leadIn; ++i)
            {
                out.push_back(left[static_cast<size_t>(i)]);
                out.push_back(right[static_cast<size_t>(i)]);
            }
        }
        processor->Terminate();
        delete processor;
        return out;
    }

    static constexpr float kRate = 44100.0f;

private:
    Velmora::Platform::SharedLibrary mLibrary;
    Processor::IProcessorFactory* mFactory = nullptr;
};

inline double Rms(const std::vector<float>& samples)
{
    double sum = 0.0;
    for (float s : samples)
        sum += static_cast<double>(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

} // namespace PresetGenTest
