// Cost of logging: a disabled call, line formatting and a produced line handed to a sink.
#include "basictools/clog.h"

#include <benchmark/benchmark.h>

namespace {

class CountingSink : public Velmora::CLog::Output
{
public:
    void Write(const std::string& line) override { mBytes += line.size(); }
    size_t mBytes = 0;
};

void BM_DisabledCall(benchmark::State& state)
{
    int value = 0;
    for (auto _ : state)
    {
        VLOG("process", Velmora::kLogDebug, "value ", value++);
    }
    benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_DisabledCall);

void BM_FormatLine(benchmark::State& state)
{
    Velmora::CLog* log = Velmora::CLog::GetInstance();
    for (auto _ : state)
        benchmark::DoNotOptimize(log->FormatLine("parameters", Velmora::kLogWarning, "Parameter 42 out of range"));
}
BENCHMARK(BM_FormatLine);

void BM_LocatedLineToSink(benchmark::State& state)
{
    Velmora::CLog* log = Velmora::CLog::GetInstance();
    CountingSink sink;
    log->SetOutput(&sink);
    int value = 0;
    for (auto _ : state)
        VLOG_LOC("parameters", Velmora::kLogError, "value ", value++, " of ", 986);
    log->SetOutput(nullptr);
    benchmark::DoNotOptimize(sink.mBytes);
}
BENCHMARK(BM_LocatedLineToSink);

} // namespace
