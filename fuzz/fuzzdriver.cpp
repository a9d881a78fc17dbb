// A mutation fuzzer of our own for GCC builds (which have no libFuzzer): it reads the seed
// corpus, then mutates inputs picked from the corpus with a fixed random seed until a time or
// iteration bound. Inputs that make the target take a path not seen before (coverage from
// -fsanitize-coverage=trace-pc where the target is built with it, else the input's size class)
// join the corpus. A crash, a sanitizer report or a hang writes the input to the crash folder
// and ends the program with a failure.
//
//   <target> [--seconds=N] [--runs=N] [--seed=N] [--max-len=N] [--crash-dir=DIR] CORPUS_DIR|FILE...
//   <target> --write-seeds=DIR
//
// A file given alone (no --seconds/--runs) is run once: how a finding is replayed. The second
// form writes the seeds the target makes with the project's writers (seed-N.bin) and ends: how
// the committed seed corpora are made.

#include "fuzz/fuzzdriver.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Runs the target inside this process, one input at a time, and keeps enough global state for a
// signal handler to save the input that broke it. main parses the options, composes gCrashPath,
// installs the handlers and only then lets the target's setup register seeds, words and finish
// hooks. Run publishes each input through gCurrent, calls the target and compares gCoverage with
// gSeen to say whether something new was reached, which decides whether a mutant may join the
// corpus. The weak initializer here serves targets that define none of their own.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

// Sanitizers call this on a report; present in sanitized builds only.
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)());

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// --- coverage (trace-pc) ----------------------------------------------------------------------

constexpr std::size_t kMapSize = 1 << 16;
// One byte per hashed edge, set by __sanitizer_cov_trace_pc and cleared by Run before each input,
// so that it describes a single input.
std::array<std::uint8_t, kMapSize> gCoverage{};
thread_local std::uintptr_t tPrevious = 0;
bool gCoverageSeen = false;

// --- the input being run, for the crash handlers ---------------------------------------------

const std::uint8_t* gCurrent = nullptr;
std::size_t gCurrentSize = 0;
// A fixed array that main fills before the handlers are installed, because building a string after
// a crash could need a damaged heap.
char gCrashPath[4096] = {};
// Handed to alarm for each run, in seconds; 0 sets no alarm and so turns the hang check off.
unsigned gInputSeconds = 20;
// Mutated inputs run so far and when mutation began (-1: still replaying the corpus).
volatile long gMutationRuns = -1;
std::int64_t gMutationStartNs = 0;

// clock_gettime may be called from a signal handler, which WriteProgress needs, and the monotonic
// clock doesn't follow changes of the wall time.
std::int64_t MonotonicNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Decimal text of value into out, at most room bytes (async-signal-safe); returns its length.
std::size_t FormatDecimal(std::int64_t value, char* out, std::size_t room)
{
    // Digits come out lowest first and are copied back in reverse: 305 is stored as 5, 0, 3. The
    // do loop gives 0 its one digit. The value must not be negative.
    char digits[24];
    std::size_t n = 0;
    do
    {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < sizeof(digits));
    n = std::min(n, room);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = digits[n - 1 - i];
    return n;
}

// How far mutation had gone when the input failed (called from the crash handlers).
void WriteProgress()
{
    [[maybe_unused]] ssize_t ignored = 0;
    const long runs = gMutationRuns;
    if (runs < 0)
    {
        const char note[] = "fuzz: the input failed during the corpus replay\n";
        ignored = ::write(2, note, sizeof(note) - 1);
        return;
    }
    char text[128];
    std::size_t n = 0;
    const auto append = [&](const char* part) {
        for (; *part != '\0' && n < sizeof(text); ++part)
            text[n++] = *part;
    };
    append("fuzz: found at mutated input ");
    // The count covers finished runs, so the one that failed is the next: 41 finished gives 42.
    n += FormatDecimal(runs + 1, text + n, sizeof(text) - n);
    append(" after ");
    // Seconds with one decimal, cut and not rounded, without floating point: 12389 ms gives 12 and
    // 389 / 100 = 3, printed as 12.3.
    const std::int64_t ms = (MonotonicNs() - gMutationStartNs) / 1000000;
    n += FormatDecimal(ms / 1000, text + n, sizeof(text) - n);
    append(".");
    const std::int64_t tenths = (ms % 1000) / 100;
    n += FormatDecimal(tenths, text + n, sizeof(text) - n);
    append(" s of mutation\n");
    ignored = ::write(2, text, n);
}

// Shared by the signal handlers and the sanitizer callback, so it keeps to system calls and global
// data. Between runs gCurrent is null, and then only the progress note is printed.
void WriteCurrent()
{
    WriteProgress();
    if (gCrashPath[0] == '\0' || gCurrent == nullptr)
        return;
    const int fd = ::open(gCrashPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from done; an error or a zero
    // count ends it.
    while (done < gCurrentSize)
    {
        const ssize_t n = ::write(fd, gCurrent + done, gCurrentSize - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    const char note[] = "fuzz: the failing input was written to ";
    [[maybe_unused]] ssize_t ignored = ::write(2, note, sizeof(note) - 1);
    ignored = ::write(2, gCrashPath, std::strlen(gCrashPath));
    ignored = ::write(2, "\n", 1);
}

// After saving the input, the default action is restored and the signal raised again, so the
// process still dies of that signal and its caller sees a failure.
void OnFatalSignal(int signal)
{
    WriteCurrent();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Reached when the alarm set by Run expires. _exit skips destructors and atexit handlers, which
// could block on something the stuck input still holds.
void OnHang(int)
{
    const char note[] = "fuzz: an input ran too long (hang)\n";
    [[maybe_unused]] ssize_t ignored = ::write(2, note, sizeof(note) - 1);
    WriteCurrent();
    ::_exit(70);
}

void InstallHandlers()
{
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        ::signal(signal, OnFatalSignal);
    ::signal(SIGALRM, OnHang);
    // The weak symbol has a null address when no sanitizer runtime is linked, so it must be tested
    // before the call.
    if (__sanitizer_set_death_callback != nullptr)
        __sanitizer_set_death_callback(WriteCurrent);
}

// --- mutation --------------------------------------------------------------------------------

std::vector<Bytes> gDictionary;

// Makes mutants from one random generator, which main also draws on through Below to pick parents.
// Each draw moves the sequence on, so adding, dropping or reordering one changes the later mutants
// for a given seed.
class Mutator
{
public:
    Mutator(std::uint64_t seed, std::size_t maxLength) : mRandom(seed), mMaxLength(maxLength) {}

    // Stacks one to four changes on a copy, leaving the corpus entry as it was. The length is cut
    // after the last round, so out can pass mMaxLength in between.
    Bytes Mutate(const Bytes& input, const std::vector<Bytes>& corpus)
    {
        Bytes out = input;
        const int rounds = 1 + static_cast<int>(Below(4));
        for (int r = 0; r < rounds; ++r)
            MutateOnce(out, corpus);
        if (out.size() > mMaxLength)
            out.resize(mMaxLength);
        return out;
    }

    // Gives a value from 0 to n - 1. The 0 for n == 0 avoids a division by zero but is no valid
    // index, so callers check for an empty container first.
    std::size_t Below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(mRandom() % n); }

private:
    void MutateOnce(Bytes& out, const std::vector<Bytes>& corpus)
    {
        static const std::uint64_t kInteresting[] = {0,          1,          0x7F,       0x80,       0xFF,
                                                     0x100,      0x7FFF,     0x8000,     0xFFFF,     0x10000,
                                                     0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, ~0ull,      0x7FF0000000000000ull};
        // Cases 3 and up index into out and need at least one byte, so an empty input draws from
        // the three inserting cases alone. The size is looked at again each round because an erase
        // or truncation may have emptied out.
        switch (Below(out.empty() ? 3 : 11))
        {
        case 0: // insert random bytes
        {
            const std::size_t at = Below(out.size() + 1);
            const std::size_t n = 1 + Below(8);
            for (std::size_t i = 0; i < n; ++i)
                out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(mRandom()));
            break;
        }
        case 1: // insert a dictionary word
            if (!gDictionary.empty())
            {
                const Bytes& word = gDictionary[Below(gDictionary.size())];
                out.insert(out.begin() + static_cast<std::ptrdiff_t>(Below(out.size() + 1)), word.begin(), word.end());
            }
            break;
        case 2: // splice with another corpus entry
            if (!corpus.empty())
            {
                // other lives in the corpus and out is a separate copy, so the insertion can't
                // disturb its source, even when the parent itself is picked.
                const Bytes& other = corpus[Below(corpus.size())];
                if (!other.empty())
                {
                    const std::size_t from = Below(other.size());
                    const std::size_t n = 1 + Below(other.size() - from);
                    out.insert(out.begin() + static_cast<std::ptrdiff_t>(Below(out.size() + 1)),
                               other.begin() + static_cast<std::ptrdiff_t>(from),
                               other.begin() + static_cast<std::ptrdiff_t>(from + n));
                }
            }
            break;
        case 3: // flip a bit
            out[Below(out.size())] ^= static_cast<std::uint8_t>(1u << Below(8));
            break;
        case 4: // a random byte
            out[Below(out.size())] = static_cast<std::uint8_t>(mRandom());
            break;
        case 5: // an interesting integer, 1 to 8 bytes, either byte order
        {
            const std::uint64_t value = kInteresting[Below(std::size(kInteresting))];
            const std::size_t width = std::size_t{1} << Below(4);
            const std::size_t at = Below(out.size());
            const bool big = Below(2) == 0;
            // Writes the low width bytes of value and stops at the end of out. For 0x8000 and
            // width 2, big gives 80 00 and the other order 00 80; width 1 keeps just 00.
            for (std::size_t i = 0; i < width && at + i < out.size(); ++i)
                out[at + i] = static_cast<std::uint8_t>(value >> (8 * (big ? width - 1 - i : i)));
            break;
        }
        case 6: // erase a range
        {
            const std::size_t at = Below(out.size());
            const std::size_t n = 1 + Below(std::min<std::size_t>(out.size() - at, 16));
            out.erase(out.begin() + static_cast<std::ptrdiff_t>(at), out.begin() + static_cast<std::ptrdiff_t>(at + n));
            break;
        }
        case 7: // duplicate a range
        {
            const std::size_t at = Below(out.size());
            const std::size_t n = 1 + Below(std::min<std::size_t>(out.size() - at, 64));
            // The copy is needed: a vector's insert must not be given a range of its own elements,
            // since it may move them while reading.
            const Bytes chunk(out.begin() + static_cast<std::ptrdiff_t>(at),
                              out.begin() + static_cast<std::ptrdiff_t>(at + n));
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(Below(out.size() + 1)), chunk.begin(), chunk.end());
            break;
        }
        case 8: // truncate
            out.resize(Below(out.size() + 1));
            break;
        case 9: // a digit changed (text formats keep numbers in digits)
        {
            const std::size_t at = Below(out.size());
            static const char kDigits[] = "0123456789-.e+";
            out[at] = static_cast<std::uint8_t>(kDigits[Below(sizeof(kDigits) - 1)]);
            break;
        }
        default: // overwrite with a dictionary word
            if (!gDictionary.empty())
            {
                const Bytes& word = gDictionary[Below(gDictionary.size())];
                const std::size_t at = Below(out.size());
                // Unlike case 1 this keeps the length, and a word that would run past the end is
                // cut.
                for (std::size_t i = 0; i < word.size() && at + i < out.size(); ++i)
                    out[at + i] = word[i];
            }
            break;
        }
    }

    std::mt19937_64 mRandom;
    std::size_t mMaxLength;
};

// --- running ---------------------------------------------------------------------------------

// New coverage bits (or, without coverage, a new size class) make an input interesting.
std::array<std::uint8_t, kMapSize> gSeen{};
std::vector<bool> gSizeClassesSeen(64, false);

// Runs one input under the alarm and returns whether it showed something new. What it finds is
// marked as seen, so the corpus replay in main, which ignores the result, sets the baseline for
// the mutants.
bool Run(const Bytes& input)
{
    gCoverage.fill(0);
    tPrevious = 0;
    gCurrent = input.data();
    gCurrentSize = input.size();
    ::alarm(gInputSeconds);
    LLVMFuzzerTestOneInput(input.data(), input.size());
    ::alarm(0);
    // Cleared so that a later fault in the driver isn't blamed on this input, whose buffer may be
    // gone by then.
    gCurrent = nullptr;
    bool fresh = false;
    if (gCoverageSeen)
    {
        // The scan goes on after the first new slot: each slot hit must be marked, or a later
        // input would count as new for edges reached here.
        for (std::size_t i = 0; i < kMapSize; ++i)
        {
            if (gCoverage[i] != 0 && gSeen[i] == 0)
            {
                gSeen[i] = 1;
                fresh = true;
            }
        }
    }
    else
    {
        // Counts the bits of the length: 0 gives class 0, 5 (binary 101) gives 3 and 1024 gives
        // 11, so each doubling opens another class.
        std::size_t sizeClass = 0;
        for (std::size_t n = input.size(); n != 0; n >>= 1)
            ++sizeClass;
        if (!gSizeClassesSeen[sizeClass])
        {
            gSizeClassesSeen[sizeClass] = true;
            fresh = true;
        }
    }
    return fresh;
}

bool ReadFile(const fs::path& path, Bytes& out)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return false;
    out.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    return true;
}

bool StartsWith(const std::string& text, const char* prefix, std::string& rest)
{
    const std::size_t n = std::strlen(prefix);
    if (text.compare(0, n, prefix) != 0)
        return false;
    rest = text.substr(n);
    return true;
}

} // namespace

// Called by code built with -fsanitize-coverage=trace-pc: one edge per call.
extern "C" void __sanitizer_cov_trace_pc()
{
    const auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    // The shift of the previous address tells directions apart: with 0x40 and 0x60, going up gives
    // 0x60 ^ 0x20 = 0x40 and coming back 0x40 ^ 0x30 = 0x70. Different edges may still fall on the
    // same slot.
    gCoverage[(pc ^ tPrevious) % kMapSize] = 1;
    tPrevious = pc >> 1;
    gCoverageSeen = true;
}

std::vector<Bytes> gSeeds;
static std::vector<void (*)()> gFinish;

// Hooks run last registered first, so a later setup step is undone before those it builds on.
// Being called from main, it runs them before static objects are destroyed.
static int Finish(int code)
{
    for (auto it = gFinish.rbegin(); it != gFinish.rend(); ++it)
        (*it)();
    gFinish.clear();
    return code;
}

void HalxFuzz::AtFinish(void (*finish)())
{
    gFinish.push_back(finish);
}

// Copies the bytes, so the caller may free its buffer on return.
void HalxFuzz::AddSeed(const void* data, std::size_t size)
{
    gSeeds.emplace_back(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
}

void HalxFuzz::AddDictionaryWord(const char* word, std::size_t size)
{
    gDictionary.emplace_back(reinterpret_cast<const std::uint8_t*>(word),
                             reinterpret_cast<const std::uint8_t*>(word) + size);
}

int main(int argc, char** argv)
{
    // 0 seconds and -1 runs mean no bound; if both stay so, main ends after the corpus replay.
    // With both given, whichever is reached first stops the mutation loop.
    double seconds = 0.0;
    long runs = -1;
    std::uint64_t seed = 1;
    // Mutants grow up to this length; by default 64 KiB or the longest corpus input.
    std::size_t maxLength = 64 * 1024;
    bool maxLengthGiven = false;
    std::string crashDir = ".";
    std::string seedDir;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        std::string value;
        if (StartsWith(arg, "--seconds=", value))
            seconds = std::atof(value.c_str());
        else if (StartsWith(arg, "--runs=", value))
            runs = std::atol(value.c_str());
        else if (StartsWith(arg, "--seed=", value))
            seed = std::strtoull(value.c_str(), nullptr, 10);
        else if (StartsWith(arg, "--max-len=", value))
        {
            maxLength = static_cast<std::size_t>(std::atol(value.c_str()));
            maxLengthGiven = true;
        }
        else if (StartsWith(arg, "--crash-dir=", value))
            crashDir = value;
        else if (StartsWith(arg, "--write-seeds=", value))
            seedDir = value;
        else if (StartsWith(arg, "--input-seconds=", value))
            gInputSeconds = static_cast<unsigned>(std::atoi(value.c_str()));
        else if (!arg.empty() && arg[0] == '-')
        {
            std::fprintf(stderr, "unknown option %s\n", arg.c_str());
            return 2;
        }
        else
            inputs.push_back(arg);
    }
    const std::string name = fs::path(argv[0]).filename().string();
    std::snprintf(gCrashPath, sizeof(gCrashPath), "%s/crash-%s.bin", crashDir.c_str(), name.c_str());
    InstallHandlers();
    LLVMFuzzerInitialize(&argc, &argv);
    // This must follow LLVMFuzzerInitialize, where targets fill gSeeds.
    if (!seedDir.empty())
    {
        std::error_code error;
        fs::create_directories(seedDir, error);
        for (std::size_t i = 0; i < gSeeds.size(); ++i)
        {
            const fs::path path = fs::path(seedDir) / ("seed-" + std::to_string(i) + ".bin");
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(gSeeds[i].data()), static_cast<std::streamsize>(gSeeds[i].size()));
            if (!out)
            {
                std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
                return Finish(2);
            }
        }
        std::fprintf(stderr, "%s: %zu seed(s) written to %s\n", name.c_str(), gSeeds.size(), seedDir.c_str());
        return Finish(0);
    }

    std::vector<Bytes> corpus;
    for (const std::string& input : inputs)
    {
        std::error_code error;
        if (fs::is_directory(input, error))
        {
            std::vector<fs::path> files;
            for (const auto& entry : fs::directory_iterator(input))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            std::sort(files.begin(), files.end()); // the same order on every machine
            for (const fs::path& file : files)
            {
                Bytes bytes;
                // An unreadable file in a folder is skipped, while one named on the command line
                // ends the program.
                if (ReadFile(file, bytes))
                    corpus.push_back(std::move(bytes));
            }
        }
        else
        {
            Bytes bytes;
            if (!ReadFile(input, bytes))
            {
                std::fprintf(stderr, "cannot read %s\n", input.c_str());
                return 2;
            }
            corpus.push_back(std::move(bytes));
        }
    }
    for (Bytes& seed : gSeeds)
        corpus.push_back(std::move(seed));
    gSeeds.clear();
    // Every seed runs once (a replay when no bound was given).
    for (const Bytes& input : corpus)
        Run(input);
    if (seconds <= 0.0 && runs < 0)
    {
        std::fprintf(stderr, "%s: %zu input(s) ran\n", name.c_str(), corpus.size());
        return Finish(0);
    }
    // The loop below picks its parent by index, which needs at least one entry, if only an empty
    // one.
    if (corpus.empty())
        corpus.emplace_back();
    // Without this, mutants of a longer input would lose its tail: a seed of 200000 bytes raises
    // the limit to 200000.
    if (!maxLengthGiven)
        for (const Bytes& input : corpus)
            maxLength = std::max(maxLength, input.size());

    Mutator mutator(seed, maxLength);
    // Set before the count leaves -1, since WriteProgress uses the start time as soon as the count
    // isn't negative.
    gMutationStartNs = MonotonicNs();
    gMutationRuns = 0;
    const auto start = std::chrono::steady_clock::now();
    // Without a time bound the deadline lies 1e9 seconds ahead, over 31 years, so the run count
    // ends the loop.
    const auto deadline = start + std::chrono::duration<double>(seconds > 0.0 ? seconds : 1e9);
    long done = 0;
    std::size_t added = 0;
    while ((runs < 0 || done < runs) && std::chrono::steady_clock::now() < deadline)
    {
        // parent refers into corpus and may dangle once push_back below reallocates, so it must
        // not be used after that.
        const Bytes& parent = corpus[mutator.Below(corpus.size())];
        Bytes child = mutator.Mutate(parent, corpus);
        // Run stands first in the condition so that the child is executed even when the corpus is
        // full. From 4096 entries on, new coverage is still marked as seen but its input isn't
        // kept.
        if (Run(child) && corpus.size() < 4096)
        {
            corpus.push_back(std::move(child));
            ++added;
        }
        ++done;
        gMutationRuns = done;
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // gSeen holds only 0 and 1, so the sum is the number of slots hit; edges that share a slot
    // count once.
    std::size_t edges = 0;
    for (std::uint8_t bit : gSeen)
        edges += bit;
    std::fprintf(stderr, "%s: %ld runs in %.1f s, corpus %zu (+%zu), %s %zu, seed %llu: no finding\n", name.c_str(),
                 done, elapsed, corpus.size(), added, gCoverageSeen ? "edges" : "size classes",
                 gCoverageSeen ? edges : static_cast<std::size_t>(std::count(gSizeClassesSeen.begin(),
                                                                              gSizeClassesSeen.end(), true)),
                 static_cast<unsigned long long>(seed));
    return Finish(0);
}
