// The preset manager's import of system-exclusive preset banks through the controller's reader.

#include "wrapperlib/src/presets/presetmanager.h"

#include "jucevelmoralib/src/preset/instrumentcatalogue.h"

#include "basictools/clog.h"

#include <algorithm>
#include <exception>
#include <string_view>

namespace Velmora::WrapperLib {

using JuceVelmoraLib::PresetData;

namespace {

// The bank's name of a preset without the characters a file name cannot hold on every system.
std::string WithoutForbiddenCharacters(std::string name)
{
    constexpr std::string_view forbidden = "\\/:*?\"<>|";
    name.erase(std::remove_if(name.begin(), name.end(),
                              [forbidden](char c) { return forbidden.find(c) != std::string_view::npos; }),
               name.end());
    return name;
}

// "01 " to "09 ", then "10 ", "11 ", ...: the bank's order sorts by name.
std::string NumberedName(std::size_t index, const std::string& name)
{
    return (index < 9 ? "0" : "") + std::to_string(index + 1) + " " + name;
}

} // namespace

bool PresetManager::SupportsSysExImport()
{
    return mHost != nullptr && mHost->GetSysExPresetImporter() != nullptr;
}

void PresetManager::ImportSysExFile(const std::filesystem::path& file, std::vector<PresetData>& presets,
                                    const std::string& bankName)
{
    ISysExPresetImporter* importer = mHost != nullptr ? mHost->GetSysExPresetImporter() : nullptr;
    if (importer == nullptr)
        return;
    try
    {
        std::vector<PresetData> bank;
        const std::size_t count = importer->ReadFile(file);
        for (std::size_t i = 0; i < count; ++i)
        {
            PresetData preset;
            preset.mId.mName = NumberedName(i, WithoutForbiddenCharacters(importer->GetPresetName(i)));
            preset.mId.mPack = bankName + "_Sysex";
            preset.mId.mSoundDesigner = "SysEx";
            preset.mId.mType = "Keys";
            preset.mId.mInstrumentIndex = JuceVelmoraLib::GetProductInstrumentIndex();
            for (const auto& [name, value] : importer->GetFloatValues(i))
                preset.mValues[name] = value;
            for (const auto& [name, text] : importer->GetDataValues(i))
                preset.mStrings[name] = text;
            bank.push_back(std::move(preset));
        }
        VLOG("preset", kLogNotice, "SysEx import of ", file.generic_string(), ": ", count, " presets");
        std::vector<std::string> names;
        for (const PresetData& preset : bank)
            names.push_back(preset.mId.mName);
        JuceVelmoraLib::SPlaylists noPlaylists;
        const std::vector<std::string> notStored = AddPresetsToDataBase(bank, noPlaylists, false);
        // The numbered names are unique in a bank, and the database reports them as built.
        for (std::size_t i = 0; i < bank.size(); ++i)
            if (std::find(notStored.begin(), notStored.end(), names[i]) == notStored.end())
                presets.push_back(std::move(bank[i]));
    }
    catch (const std::exception& error)
    {
        VLOG("preset", kLogError, "SysEx import of ", file.generic_string(), " failed: ", error.what());
    }
}

} // namespace Velmora::WrapperLib
