/*
 * Keeps a ruler's steps per bar and maximum time in line with a parameter's discrete index,
 * applied through one helper both at construction and on model updates.
 */
#include "jucevelmoralib/src/widgets/rulers/syncedtimerulercontrolled.h"

namespace Velmora::JuceVelmoraLib {

namespace {
constexpr int kFullResolution = 32;
}

SyncedTimeRulerControlled::SyncedTimeRulerControlled(const std::string& name, IParameterControllerGenerator* generator,
                                                     std::uint32_t paramId, int rulerHeight, int length,
                                                     float defaultZoom)
    : SyncedTimeRuler(name, rulerHeight, kFullResolution, length, defaultZoom)
    , IViewControlled(generator, paramId, this)
{
    // Without a controller the ruler keeps the 32 steps per bar given to the base.
    if (IParameterController* controller = GetParamController(kNoParam))
        ApplyResolutionIndex(controller->GetDiscreteIndex());
}

SyncedTimeRulerControlled::~SyncedTimeRulerControlled()
{
    // Runs while both bases still exist, as their destructors follow this body.
    ReleaseSlotTracking();
}

void SyncedTimeRulerControlled::UpdateViewFromModel(std::uint32_t /*paramId*/)
{
    if (IParameterController* controller = GetParamController(kNoParam))
        ApplyResolutionIndex(controller->GetDiscreteIndex());
}

void SyncedTimeRulerControlled::ApplyResolutionIndex(int index)
{
    // Set first, since the maximum time derives from it: length 64 at index 6 gives 4 * 64 / 32 =
    // 8 steps, while length 1 truncates to 0.
    mResolution = ResolutionOfIndex(index);
    SetMaxZoom(kFullResolution);
    // Both factors stay below 2^31: the length is a bounded attribute integer.
    SetMaxTime(static_cast<float>(static_cast<long long>(mResolution) * mLength / kFullResolution));
    UpdateLabelLevels();
    UpdateTickLevels();
    repaint();
}

} // namespace Velmora::JuceVelmoraLib
