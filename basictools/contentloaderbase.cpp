/*
 * Runs a loader's ReadContent and remembers the outcome per path in a process-wide map.
 * LoadContent looks the path up under the registry lock: a finished path returns at once with its
 * remembered outcome, while an unknown one is marked in progress, read with the lock still held,
 * and then marked initialized or failed. Because the lock spans the read, loads of different paths
 * also run one after another.
 */
#include "basictools/contentloaderbase.h"

#include "basictools/clog.h"
#include "basictools/platform/clock.h"

#include <map>
#include <mutex>

namespace Velmora {

namespace {

constexpr const char* kCategory = "description";

struct ContentRegistry
{
    std::mutex mutex; // guards states; held for the whole of each read
    std::map<std::string, MultiThreadLoader::eState> states;
};

ContentRegistry& Registry()
{
    // Built on the first call, so a load started from another file's static initialiser finds it
    // ready.
    static ContentRegistry registry;
    return registry;
}

} // namespace

std::int32_t MultiThreadLoader::LoadContent(MultiThreadLoader& loader, const std::string& inPath, void* argument)
{
    ContentRegistry& registry = Registry();
    CLog* log = CLog::GetInstance();

    std::unique_lock<std::mutex> lock(registry.mutex);
    // The key is the path text as given: two spellings of one file are two entries, and each is
    // read.
    auto it = registry.states.find(inPath);
    if (it != registry.states.end())
    {
        const eState state = it->second;
        if (state == kInitialized)
        {
            // The state was copied out above, so nothing in the map is touched after the unlock.
            lock.unlock();
            log->Log(kCategory, kLogNotice, "File already initialized ", inPath);
            return kAlreadyInitialized;
        }
        if (state == kFailed)
        {
            lock.unlock();
            log->Log(kCategory, kLogError, "[XML] Earlier read of file failed ", inPath);
            return kLoadFailed;
        }
        // In progress: cannot be seen by another thread while the lock is held for the read;
        // kept for a read that releases the lock in the future.
        lock.unlock();
        log->Log(kCategory, kLogNotice, "Init in progress, wait for join", inPath);
        lock.lock();
        it = registry.states.find(inPath);
        const eState joined = it != registry.states.end() ? it->second : kInitInProgress;
        lock.unlock();
        VASSERT(kCategory, joined == eState::kInitialized, VLOG_VAR(inPath));
        log->Log(kCategory, kLogNotice, "Initialization done, exit");
        return joined == kFailed ? kLoadFailed : kJoinedRead;
    }

    registry.states[inPath] = kInitInProgress;
    log->Log(kCategory, kLogNotice, "Read Content Structure with path ", inPath);
    const Platform::Ticks start = Platform::SteadyTicks();
    // Set only when a read takes place; a request answered from the map leaves the loader's former
    // path.
    loader.mPath = inPath;

    std::int32_t result = kLoadFailed;
    try
    {
        result = loader.ReadContent(argument);
    }
    catch (const std::exception& error)
    {
        log->Log(kCategory, kLogError, "[XML] Error on parse file ", loader.mPath, " : ", error.what());
        result = kLoadFailed;
    }
    catch (...)
    {
        log->Log(kCategory, kLogError, "[XML] Error on parse file ", loader.mPath);
        result = kLoadFailed;
    }
    // Any result but 3 counts as success: after a ReadContent that returns 0, a later request for
    // the path gets 1.
    registry.states[inPath] = result == kLoadFailed ? kFailed : kInitialized;
    lock.unlock();

    const auto elapsedMs = (Platform::SteadyTicks() - start) / Platform::kTicksPerMillisecond;
    log->Log("timing", kLogNotice, "[XML] Time to read file : ", elapsedMs, " ms ", inPath);
    return result;
}

} // namespace Velmora
