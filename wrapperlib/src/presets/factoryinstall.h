#pragma once

// Brings the factory presets that the bundle carries into the user's presets folder, the way an
// installer places them: the bundle may be read-only or shared, and the browser and the init
// preset only look in the user's folder.

#include "jucevelmoralib/src/preset/presetdata.h"

#include <cstddef>
#include <string>

namespace Velmora::WrapperLib {

struct FactoryInstallReport
{
    bool mRan = false;          // false when the user's folder already holds this bundle's copy
    std::size_t mCopied = 0;    // new files
    std::size_t mUpdated = 0;   // untouched copies of an older bundle, replaced
    std::size_t mKept = 0;      // files the user changed, removed or put there: left alone
    std::size_t mRefused = 0;   // bundle entries that are no plain file or whose name is refused
    std::size_t mFailed = 0;    // writes that failed (retried at the next start)
};

// The record of what was installed, in the user's presets folder (hidden from the scan).
constexpr const char* kFactoryInstallRecord = ".factory-presets.installed";

// Copies every plain file below bundleFolder into userFolder at the same relative path when the
// user's folder has no copy of this bundle's files yet or a copy of an older bundle. A file is
// written only where there is none, or replaced where it is the unchanged copy of an earlier
// install; a file the user changed, removed or wrote is never touched. Every write goes to a
// temporary file first and is flushed; names with separators, "..", hidden components, or a path
// that leads out of userFolder (links resolved) are refused. Never throws.
FactoryInstallReport InstallFactoryPresets(const std::string& bundleFolder, const std::string& userFolder);

// The product's init preset, as both the edit controller and the audio component start on it:
// brings the bundle's factory presets (beside the processor contents file paramXml) into the
// user's presets folder first. False (logged) when there is none.
bool LoadProductInitPreset(const std::string& paramXml, JuceVelmoraLib::PresetData& preset);

} // namespace Velmora::WrapperLib
