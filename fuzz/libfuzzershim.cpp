// The driver's hooks for targets built with libFuzzer (fuzz/libfuzzer): seeds come from the
// committed corpus (written by the targets with --write-seeds), dictionary words are left to
// libFuzzer's own, and finish hooks run when the run ends without a finding.
//
// libFuzzer ends a clean run (its time or run count reached, a corpus replayed) by calling
// exit(). A hook registered with atexit would run after the destructors of every static object
// made during the run (JUCE's function-local singletons among them), so that a hook shutting a
// framework down would meet freed objects. The targets are linked with --wrap=exit: the hooks run
// at the call of exit itself, before any exit-time destructor.
#include "fuzz/fuzzdriver.h"

#include <cstdlib>
#include <vector>

namespace {

std::vector<void (*)()>& FinishHooks()
{
    static auto* hooks = new std::vector<void (*)()>(); // never destroyed: read at exit
    return *hooks;
}

} // namespace

extern "C" [[noreturn]] void __real_exit(int code);

extern "C" [[noreturn]] void __wrap_exit(int code)
{
    auto& hooks = FinishHooks();
    // A hook that exits again runs no hook twice.
    while (!hooks.empty())
    {
        void (*finish)() = hooks.back();
        hooks.pop_back();
        finish();
    }
    __real_exit(code);
}

void HalxFuzz::AddDictionaryWord(const char*, std::size_t) {}

void HalxFuzz::AddSeed(const void*, std::size_t) {}

void HalxFuzz::AtFinish(void (*finish)())
{
    FinishHooks().push_back(finish);
}
