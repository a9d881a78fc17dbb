// Reading the file version of a normal PE image and of images whose version
// resource tree fans out at every level (crafted input). Reported: time per
// read; a fan-out file should cost about as much as a normal one.
#include <string>

#include <benchmark/benchmark.h>

#include "updatemanager/src/scanner/versionfinder.h"
#include "updatemanager/tests/support/testcerts.h"
#include "updatemanager/tests/support/testfiles.h"

namespace
{
void ReadVersion(benchmark::State& state, const std::string& image)
{
    Velmora::Test::TempFolder folder("updpebench");
    const std::string path = folder.File("app.exe");
    Velmora::Test::WriteFile(path, image);
    std::string version;
    for (auto _ : state)
        benchmark::DoNotOptimize(Velmora::UpdateManager::ReadFileVersion(path, version));
    state.counters["file_bytes"] = static_cast<double>(image.size());
}

void BM_NormalImage(benchmark::State& state)
{
    ReadVersion(state, Velmora::Test::MakePeImage(1, 2, 3, 4));
}

void BM_FanOutImage(benchmark::State& state)
{
    ReadVersion(state, Velmora::Test::MakeFanOutPeImage(static_cast<uint32_t>(state.range(0)), state.range(1) != 0));
}
} // namespace

BENCHMARK(BM_NormalImage);
BENCHMARK(BM_FanOutImage)->Args({64, 0})->Args({1024, 0})->Args({1024, 1})->Args({65535, 0});
