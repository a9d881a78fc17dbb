/*
 * Loads a preset in two stages. InitPresetToLoad reads and checks the file into mPendingPreset
 * and, where a slot is wanted, converts it to that Sonarium slot. timerCallback then asks the
 * owner to prepare the pending preset, starts the timer again while that has not succeeded, and
 * finally passes the preset to Load. The stages share mSlot, mPath and mMarkModified, so the
 * callback depends on a load prepared first. Clear ends a load, whether it was handed over or
 * threw.
 */
#include "jucevelmoralib/src/preset/presetloader.h"

#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/preset/ipresetmanager.h"

#include "basictools/clog.h"
#include "basictools/numbertools.h"

#include <fstream>

namespace Velmora::JuceVelmoraLib {

PresetLoader::PresetLoader(IPresetManager* owner) : mOwner(owner), mTimer(std::make_shared<PresetLoaderTimer>()) {}

void PresetLoader::SetTimer(std::shared_ptr<PresetLoaderTimer> timer)
{
    // mTimer is never null, because the other methods dereference it without a test.
    mTimer = timer != nullptr ? std::move(timer) : std::make_shared<PresetLoaderTimer>();
}

void PresetLoader::Clear()
{
    mPendingPreset = PresetData();
    mPath.clear();
    mSlot = 0;
    mConversionRequested = false;
    mMarkModified = false;
    mReady = false;
}

int PresetLoader::InitPresetToLoad(int slot, const std::string& path, int multiMode, int /*productIndex*/,
                                   bool readOption, bool markModified)
{
    Clear();
    // A new load gets its own preload tests, whatever the previous one left.
    mAttempts = 0;
    mTimer->Stop();
    mSlot = slot;
    mPath = path;
    mMarkModified = markModified;

    const bool readable = std::ifstream(path, std::ios::binary).is_open();
    if (!readable && slot != 0)
    {
        // The slot is removed from a copy. The edited preset itself gets the result only when
        // timerCallback hands the copy over.
        mPendingPreset = mOwner->mState.mPreset;
        PresetData::RemoveSlot(mPendingPreset, static_cast<std::uint32_t>(slot));
        mOwner->ReloadCurrentPreset(slot);
        return kPrepared;
    }
    if (!readable)
        return kFileNotFound;

    if (!PresetData::ReadPresetFile(path, mPendingPreset, readOption, false))
    {
        mPendingPreset = PresetData();
        return kUnreadable;
    }

    const std::string& version = mPendingPreset.mId.mInstrumentVersion;
    const size_t dot = version.find('.');
    if (dot != std::string::npos)
    {
        try
        {
            const int major = Stoi(version.substr(0, dot));
            const std::int32_t index = mPendingPreset.mId.mInstrumentIndex;
            const std::int32_t known =
                index < 0 ? 0 : GetInstrumentVersionNumber(static_cast<std::uint32_t>(index));
            // A version "3.2.1" gives major 3 and is refused if the catalogue knows only 2. A
            // negative index counts as known version 0, so a major above 0 is refused.
            if (known < major)
            {
                mPendingPreset = PresetData();
                return kUnreadable;
            }
        }
        catch (const std::exception& error)
        {
            mPendingPreset = PresetData();
            VLOG_LOC("preset", kLogError,
                     "Error while checking if the current plugin's version is compatible with the preset's version : ",
                     error.what());
            return kUnreadable;
        }
    }

    PresetData::RefreshAllSlots(mPendingPreset);
    // A plain instrument preset loaded as a whole can be sent into a slot: slot 0 with multiMode 2
    // gives mSlot 2.
    if (mPendingPreset.mId.mInstrumentIndex != kSonariumInstrumentIndex && multiMode != 0 && mSlot == 0)
        mSlot = multiMode;
    if (mSlot != 0)
    {
        PresetData::ConvertPresetToSonariumSlot(mPendingPreset, static_cast<std::uint32_t>(mSlot), 1);
        mOwner->ReloadCurrentPreset(slot);
    }
    else
        mLoadedPath.clear();
    return kPrepared;
}

void PresetLoader::timerCallback()
{
    try
    {
        mTimer->Stop();
        if (mSlot == 0 && mPath.empty())
            return;
        if (!mReady)
        {
            ++mAttempts;
            // The 600th attempt no longer asks the owner. After 599 waits of 20 ms, about 12
            // seconds, the preset is logged as late and loaded all the same.
            if (mAttempts >= kMaxAttempts)
                VLOG_LOC("preset", kLogError, "Preload takes too much time to succeed");
            else if (!mOwner->PreparePresetLoad(mPendingPreset, static_cast<std::uint32_t>(mSlot)))
            {
                mTimer->Start(kPollMilliseconds);
                VLOG("preset", kLogInfo, "Waiting for preload to succeed");
                return;
            }
        }
        mAttempts = 0;
        mReady = true;
        if (mSlot == 0)
            mLoadedPath = mPath;
        mOwner->Load(mPendingPreset, static_cast<std::uint32_t>(mSlot));
        if (mMarkModified)
        {
            // Set after Load, so the flag holds whatever Load did to it, and before Clear, which
            // resets mMarkModified.
            mOwner->mState.mModified = true;
            mOwner->NotifyListeners();
        }
        Clear();
    }
    catch (const std::exception& error)
    {
        VLOG_LOC("preset", kLogError, "preset load failed : ", error.what());
        Clear();
    }
    catch (...)
    {
        VLOG_LOC("preset", kLogError, "preset load failed");
        Clear();
    }
}

} // namespace Velmora::JuceVelmoraLib
