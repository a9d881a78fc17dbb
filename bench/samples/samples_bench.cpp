// Sample path index and sample file reading: index records written and read as preset and
// state values, node folders resolved through a parent chain, sample files decoded through
// libsndfile (speed as seconds of audio per second of CPU).

#include "wrapperlib/src/actions/filepathindexer.h"
#include "wrapperlib/src/samples/soundfile.h"
#include "wrapperlib/src/samples/tests/soundfixtures.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace Velmora::WrapperLib;

namespace {

// A record with all 16 nodes in use, each holding a long absolute path and no parent (-1). The
// nodes are filled directly, so count has to be set by hand afterwards.
FilePathIndexer FullRecord()
{
    FilePathIndexer record(0, 16);
    for (int n = 0; n < 16; ++n)
    {
        record.nodes[static_cast<std::size_t>(n)].parent = -1;
        record.nodes[static_cast<std::size_t>(n)].SetName("/home/user/.local/share/Velmora/Samples/Halx V3/Folder" + std::to_string(n));
    }
    record.count = 16;
    return record;
}

void BM_IndexerSerialize(benchmark::State& state)
{
    // Built before the loop, so only the serialisation is timed.
    const FilePathIndexer record = FullRecord();
    for (auto _ : state)
        benchmark::DoNotOptimize(SerializeFilePathIndexer(record));
}
BENCHMARK(BM_IndexerSerialize);

void BM_IndexerDeserialize(benchmark::State& state)
{
    const std::string bytes = SerializeFilePathIndexer(FullRecord());
    for (auto _ : state)
    {
        FilePathIndexer record(bytes);
        benchmark::DoNotOptimize(record.count);
    }
    // Reports throughput as the size of one serialised record times the iterations.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_IndexerDeserialize);

void BM_ResolveNodePathChain(benchmark::State& state)
{
    // Three records form a chain through parentId: 2 to 1 to 0. Resolving node 0 of record 2
    // passes "level2", then "level1", then node 15 of the full record, whose name is the absolute
    // path ending in Folder15.
    IndexerList list;
    list.push_back(std::make_unique<FilePathIndexer>(FullRecord()));
    for (int id = 1; id < 3; ++id)
    {
        auto record = std::make_unique<FilePathIndexer>(id, 16);
        record->parentId = id - 1;
        record->count = 1;
        // The index refers to a node of the parent record: 15 is the last one of the full record.
        record->nodes[0].parent = 15;
        record->nodes[0].SetName("level" + std::to_string(id));
        list.push_back(std::move(record));
    }
    // Record 1 has a single node, so record 2 must point at index 0 instead of the 15 set in the
    // loop.
    list[2]->nodes[0].parent = 0;
    for (auto _ : state)
    {
        std::string path;
        benchmark::DoNotOptimize(ResolveNodePath(list, *list[2], 0, path));
    }
}
BENCHMARK(BM_ResolveNodePathChain);

void BM_ReadWav(benchmark::State& state)
{
    const int seconds = 2;
    const int rate = 44100;
    // Interleaved stereo: 2 s * 44100 * 2 channels = 176,400 values. The sine's peak of 20000 fits
    // a 16-bit sample.
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * rate * 2));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(20000.0 * std::sin(0.01 * static_cast<double>(i)));
    const std::string path = (std::filesystem::temp_directory_path() / "halx_samples_bench.wav").string();
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before the reader opens it.
    std::ofstream(path, std::ios::binary) << SoundFixtures::Wav(samples, 2, rate);
    const SoundFileReader& reader = SoundFileReader::Get();
    if (!reader.IsAvailable())
    {
        state.SkipWithError(reader.GetLoadError().c_str());
        return;
    }
    for (auto _ : state)
    {
        // Fresh for each round, so the timing covers opening the file and allocating the samples
        // as well as decoding.
        SoundFileData data;
        std::string error;
        if (!reader.Read(path, data, error))
        {
            state.SkipWithError(error.c_str());
            // Leaves the loop but not the function, so the file is still removed below.
            break;
        }
        benchmark::DoNotOptimize(data.mSamples.data());
    }
    // Seconds of audio decoded per second.
    state.counters["audio_s_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * seconds), benchmark::Counter::kIsRate);
    std::remove(path.c_str());
}
BENCHMARK(BM_ReadWav)->Unit(benchmark::kMillisecond);

} // namespace
