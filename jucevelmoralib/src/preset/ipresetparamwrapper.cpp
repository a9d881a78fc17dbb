/*
 * Moves values between preset records and live parameters by walking the id lists that the virtual
 * GetParameterIds supplies and calling FillParameter or ApplyParameter for each id. The child
 * operations run the same loops over a list filtered by GetParameterChild. Loading a child from a
 * file first converts the stored preset to the target child and slot, so the ordinary apply step
 * then finds its values.
 */
#include "jucevelmoralib/src/preset/ipresetparamwrapper.h"

#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/preset/ipresetmanager.h"
#include "jucevelmoralib/src/preset/presetbrowseraccess.h"

namespace Velmora::JuceVelmoraLib {

const char* const kProductVersionText = "3.3.1.1782";

std::string IPresetParamWrapper::GetInstrumentVersion(std::int32_t instrumentIndex)
{
    // Tested before the catalogue range, so this product's index gives the full version text even
    // if it also lies inside the catalogue.
    if (instrumentIndex == GetProductInstrumentIndex())
        return kProductVersionText;
    if (instrumentIndex < 0 || static_cast<std::uint32_t>(instrumentIndex) >= kInstrumentCatalogueSize)
        return "0";
    return std::to_string(GetInstrumentVersionNumber(static_cast<std::uint32_t>(instrumentIndex)));
}

PresetData IPresetParamWrapper::FillPresetData(std::uint32_t slot)
{
    // Starting from the manager's preset keeps its id and any value outside this slot's list;
    // without a manager the record starts empty.
    PresetData preset = mPresetManager != nullptr ? mPresetManager->mState.mPreset : PresetData();
    for (std::uint32_t id : GetParameterIds(slot))
        FillParameter(preset, id);
    return preset;
}

bool IPresetParamWrapper::ApplyPresetData(const PresetData& preset, std::uint32_t slot)
{
    // Such a preset goes to slot 0 whatever slot the caller asked for.
    if (preset.mId.mInstrumentIndex == kSonariumInstrumentIndex && preset.mId.mMode == 0)
        slot = 0;
    for (std::uint32_t id : GetParameterIds(slot))
        ApplyParameter(preset, id);
    return true;
}

std::vector<std::uint32_t> IPresetParamWrapper::GetParameterIdsOfChild(std::int32_t child, std::uint32_t slot)
{
    std::vector<std::uint32_t> ids;
    for (std::uint32_t id : GetParameterIds(slot))
        if (GetParameterChild(id) == child)
            ids.push_back(id);
    return ids;
}

PresetData IPresetParamWrapper::FillChildPresetData(std::int32_t child, std::uint32_t slot)
{
    PresetData preset;
    for (std::uint32_t id : GetParameterIdsOfChild(child, slot))
        FillParameter(preset, id);
    return preset;
}

bool IPresetParamWrapper::LoadChildFromPresetFile(const PresetDataId& id, std::int32_t sourceChild,
                                                  std::int32_t targetChild, std::uint32_t slot)
{
    PresetData preset;
    PresetBrowserAccess* access = mPresetManager != nullptr ? mPresetManager->GetPresetBrowserAccess() : nullptr;
    if (access != nullptr)
    {
        const std::string path = access->GetPresetFilePath(id);
        // A failed read may leave a partly filled record, so it is replaced by an empty one before
        // conversion.
        if (!path.empty() && !PresetData::ReadPresetFile(path, preset, true, true))
            preset = PresetData();
    }
    // Both conversions must precede the loop, which looks values up for ids of the target child
    // and slot.
    PresetData::ConvertPresetChildXToChildY(preset, sourceChild == -1 ? 0 : sourceChild, targetChild);
    PresetData::ConvertPresetToSonariumSlot(preset, slot, 2);
    for (std::uint32_t parameter : GetParameterIdsOfChild(targetChild, slot))
        ApplyParameter(preset, parameter);
    return true;
}

} // namespace Velmora::JuceVelmoraLib
