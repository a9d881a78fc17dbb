// Download and MD5 verification of a 100 MB file served by the local server.
// The file is generated at run time in a temporary folder. Reported: bytes per
// second, heap allocations per 8 KiB chunk (the whole process, server
// included) and the growth of the peak resident size.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <Poco/DigestEngine.h>
#include <Poco/MD5Engine.h>

#include "updatemanager/src/backgrounddownloader.h"
#include "updatemanager/tests/support/localserver.h"
#include "updatemanager/tests/support/testcerts.h"

namespace
{
// Counts calls to the operator new defined at the end of the file. It covers every thread, so it
// is atomic, and relaxed order is enough because only the total is read.
std::atomic<long long> gAllocations{0};

constexpr int64_t kFileSize = 100LL * 1024 * 1024;

long PeakRssKb()
{
    // ru_maxrss is a high-water mark that never falls, and Linux reports it in KiB.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Fixture
{
    Velmora::Test::TempFolder mFolder{"upddlbench"};
    std::string mSource;
    std::string mMd5;
    // Declared after mFolder, so it is destroyed first, while the folder object it serves from
    // still exists.
    std::unique_ptr<Velmora::Test::LocalServer> mServer;

    Fixture()
    {
        mSource = mFolder.File("installer.bin");
        std::ofstream out(mSource, std::ios::binary);
        Poco::MD5Engine md5;
        std::vector<char> block(1 << 20);
        uint32_t x = 12345;
        // Whole blocks only: 100 blocks of 1 MiB give exactly kFileSize, which the request also
        // uses as the expected size. Keep kFileSize a multiple of the block.
        for (int64_t written = 0; written < kFileSize; written += static_cast<int64_t>(block.size()))
        {
            for (char& c : block)
            {
                x = x * 1664525u + 1013904223u;
                // The high byte is used because the low bits of such a generator repeat after
                // short periods. The fixed seed gives the same bytes on each run.
                c = static_cast<char>(x >> 24);
            }
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
            md5.update(block.data(), block.size());
        }
        mMd5 = Poco::DigestEngine::digestToHex(md5.digest());

        mServer = std::make_unique<Velmora::Test::LocalServer>();
        Velmora::Test::Route route;
        route.mFilePath = mSource;
        mServer->SetRoute("/files/installer.bin", route);
    }
};

Fixture& GetFixture()
{
    // Built on first use and shared by both benchmarks, which call this before their timed loops.
    static Fixture fixture;
    return fixture;
}

void BM_DownloadAndVerify(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    Velmora::DownloadRequest request;
    request.mUrl = fixture.mServer->BaseUrl() + "/files/installer.bin";
    request.mDestinationPath = fixture.mFolder.File("download.bin");
    request.mExpectedChecksum = fixture.mMd5;
    request.mExpectedSize = kFileSize;

    Velmora::BackgroundDownloader downloader;
    // Growth is measured against the highest peak so far, so memory reused below that peak does
    // not show.
    const long rssBefore = PeakRssKb();
    long long allocations = 0;
    for (auto _ : state)
    {
        std::filesystem::remove(request.mDestinationPath);
        // Read after the removal, whose allocations therefore stay out of the count, though its
        // time is measured.
        const long long before = gAllocations.load();
        downloader.Start(request);
        for (int i = 0; i < 120000; ++i) // at most two minutes
        {
            const int s = downloader.GetState();
            if (s != Velmora::kDownloadIdle && s != Velmora::kDownloadRunning)
                break;
            // Polling can add about a millisecond to the measured time of a download.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Called after a timeout too. The check below relies on a finished state surviving Stop.
        downloader.Stop();
        allocations += gAllocations.load() - before;
        if (downloader.GetState() != Velmora::kDownloadDone)
        {
            state.SkipWithError("download not verified");
            break;
        }
    }
    // One iteration is 104857600 / 8192 = 12800 chunks.
    const double chunks = static_cast<double>(state.iterations()) * static_cast<double>(kFileSize) / 8192.0;
    state.SetBytesProcessed(state.iterations() * kFileSize);
    state.counters["allocs_per_chunk"] = chunks > 0 ? static_cast<double>(allocations) / chunks : 0.0;
    state.counters["peak_rss_MB"] = static_cast<double>(PeakRssKb()) / 1024.0;
    state.counters["peak_rss_growth_MB"] = static_cast<double>(PeakRssKb() - rssBefore) / 1024.0;
}
// Wall time is needed because this thread mostly sleeps while the transfer runs elsewhere.
BENCHMARK(BM_DownloadAndVerify)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ComputeFileMd5(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    for (auto _ : state)
    {
        const std::string md5 = Velmora::ComputeFileMd5(fixture.mSource);
        if (md5 != fixture.mMd5)
        {
            state.SkipWithError("wrong digest");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}
BENCHMARK(BM_ComputeFileMd5)->Unit(benchmark::kMillisecond);
} // namespace

__attribute__((noinline)) void* operator new(std::size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure, so an empty request asks for one
    // byte.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

__attribute__((noinline)) void operator delete(void* p) noexcept
{
    std::free(p);
}

// The sized form must release with free as well, since the memory came from malloc.
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
