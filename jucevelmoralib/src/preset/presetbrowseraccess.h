#pragma once

// What the preset manager's operations ask of the preset database behind the browser
// controller. The plug-in binds it to the manager's browser controller; while none is bound,
// the steps that need the database are skipped and no preset is found.

#include "jucevelmoralib/src/preset/presetdataid.h"

#include <cstdint>
#include <string>

namespace Velmora::JuceVelmoraLib {

class PresetBrowserAccess
{
public:
    virtual ~PresetBrowserAccess() = default;

    // The file of the stored preset with the identifier's name, instrument, factory flag and
    // pack; empty when there is none.
    virtual std::string GetPresetFilePath(const PresetDataId& id) = 0;
    // Any stored preset with that name / any pack with that name.
    virtual bool PresetNameExists(const std::string& name) = 0;
    virtual bool PackExists(const std::string& name) = 0;
    // Adds or updates the row of a saved preset file.
    virtual int AddOrUpdatePreset(const PresetDataId& id, const std::string& path, std::uint64_t time,
                                  bool useTransaction) = 0;
    virtual void UpdatePlaylist(const std::string& name, std::int32_t idx, bool notify) = 0;
    virtual void SetPlaylistEntry(const std::string& path, std::int32_t playlistIdx, std::int32_t entryIdx,
                                  bool notify) = 0;
    // Rebuilds the filter columns.
    virtual void UpdateSmartFilledControllers(bool first) = 0;
};

} // namespace Velmora::JuceVelmoraLib
