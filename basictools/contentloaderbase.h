#pragma once

#include <cstdint>
#include <string>

namespace Velmora {

// Base of content readers whose file is read at most once per process. All reads are
// serialised by one process-wide registry lock, held while ReadContent runs.
class MultiThreadLoader
{
public:
    enum eState : std::int32_t
    {
        kInitInProgress = 1,
        kInitialized = 2,
        kFailed = 3 // the read failed; later requests get kLoadFailed without a new read
    };

    // Results of LoadContent besides those of ReadContent.
    static constexpr std::int32_t kAlreadyInitialized = 1;
    static constexpr std::int32_t kJoinedRead = 2;
    static constexpr std::int32_t kLoadFailed = 3;

    virtual ~MultiThreadLoader() = default;

    // Reads mPath. 3 means failure. Must not call LoadContent (the registry lock is held).
    virtual std::int32_t ReadContent(void* argument) = 0;

    // Reads path through loader once per process: 1 when it was read before, 2 after waiting
    // for another thread's read, 3 when the read failed (now or before: a failed read is not
    // reported as success later) or raised, otherwise ReadContent's result.
    static std::int32_t LoadContent(MultiThreadLoader& loader, const std::string& path, void* argument);
    std::int32_t LoadContent(const std::string& path, void* argument) { return LoadContent(*this, path, argument); }

    const std::string& GetPath() const { return mPath; }

protected:
    std::string mPath;
};

} // namespace Velmora
