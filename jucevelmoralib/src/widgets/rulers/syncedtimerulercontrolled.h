#pragma once

// A synced time ruler whose steps per bar follow a discrete parameter (a sync rate): its length
// is counted in steps of a 32-step bar and shown in steps of the parameter's resolution.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/widgets/rulers/syncedtimeruler.h"

namespace Velmora::JuceVelmoraLib {

class SyncedTimeRulerControlled : public SyncedTimeRuler, public IViewControlled
{
public:
    // The length must be at least 1; the parameter's current index applies at once.
    SyncedTimeRulerControlled(const std::string& name, IParameterControllerGenerator* generator,
                              std::uint32_t paramId, int rulerHeight, int length, float defaultZoom);
    ~SyncedTimeRulerControlled() override;

    void UpdateViewFromModel(std::uint32_t paramId) override;

private:
    // Resolution of the index, ruler length in those steps, max zoom 32, then the levels.
    void ApplyResolutionIndex(int index);
};

} // namespace Velmora::JuceVelmoraLib
