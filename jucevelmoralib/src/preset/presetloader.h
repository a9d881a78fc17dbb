#pragma once

// Loads one preset file chosen in the browser: reads and checks it at once, then waits on the
// message thread until the preset manager reports the preset preloaded and hands it over.

#include "jucevelmoralib/src/preset/presetdata.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

class IPresetManager;

// The timer that drives the loader's waiting steps. The plug-in runs it on the message
// thread; this default only records what was asked (tests fire the callback themselves).
class PresetLoaderTimer
{
public:
    virtual ~PresetLoaderTimer() = default;
    virtual void Start(int milliseconds) { mInterval = milliseconds; }
    virtual void Stop() { mInterval = 0; }
    // 0 when stopped.
    int GetInterval() const { return mInterval; }
    bool IsRunning() const { return mInterval != 0; }

private:
    int mInterval = 0;
};

class PresetLoader
{
public:
    static constexpr int kPollMilliseconds = 20;
    static constexpr std::uint64_t kMaxAttempts = 600;

    enum Result
    {
        kPrepared = 0,
        kFileNotFound = 1,
        kUnreadable = 2
    };

    explicit PresetLoader(IPresetManager* owner);
    virtual ~PresetLoader() = default;
    PresetLoader(const PresetLoader&) = delete;
    PresetLoader& operator=(const PresetLoader&) = delete;

    // Empties the pending load (the attempts counter and the loaded path stay).
    void Clear();
    // Prepares a load: 0 prepared (for a slot load of a missing file: the slot was removed),
    // 1 the file of a whole-preset load cannot be opened, 2 unreadable or made by a newer
    // major version of its instrument. A new load starts counting its preload tests afresh.
    int InitPresetToLoad(int slot, const std::string& path, int multiMode, int productIndex, bool readOption,
                         bool markModified);
    // One step of the preload wait, then the hand-over. Never throws.
    virtual void timerCallback();

    // Replaces the timer (null restores the recording default).
    void SetTimer(std::shared_ptr<PresetLoaderTimer> timer);
    PresetLoaderTimer& GetTimer() { return *mTimer; }

    const PresetData& GetPendingPreset() const { return mPendingPreset; }
    const std::string& GetLoadedPath() const { return mLoadedPath; }
    int GetSlot() const { return mSlot; }
    const std::string& GetPath() const { return mPath; }
    bool IsReady() const { return mReady; }
    std::uint64_t GetAttempts() const { return mAttempts; }

private:
    IPresetManager* mOwner;
    PresetData mPendingPreset;
    std::string mLoadedPath;
    int mSlot = 0;
    std::string mPath;
    bool mConversionRequested = false;
    bool mMarkModified = false;
    bool mReady = false;
    std::uint64_t mAttempts = 0;
    std::shared_ptr<PresetLoaderTimer> mTimer;
};

} // namespace Velmora::JuceVelmoraLib
