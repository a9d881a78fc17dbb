// The driver's hooks for targets built with libFuzzer (fuzz/libfuzzer): seeds come from the
// committed corpus (written by the targets with --write-seeds), dictionary words are left to
// libFuzzer's own, and finish hooks run at exit.
#include "fuzz/fuzzdriver.h"

#include <cstdlib>

void HalxFuzz::AddDictionaryWord(const char*, std::size_t) {}

void HalxFuzz::AddSeed(const void*, std::size_t) {}

void HalxFuzz::AtFinish(void (*finish)())
{
    std::atexit(finish);
}
