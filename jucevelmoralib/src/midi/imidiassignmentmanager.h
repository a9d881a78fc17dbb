#pragma once

// The MIDI assignment interface as the GUI parameter controllers use it.

#include <cstdint>

namespace Velmora::JuceVelmoraLib {

class IMidiAssignmentManager
{
public:
    virtual ~IMidiAssignmentManager() = default;
    // True while MIDI learn is on.
    virtual bool IsMidiLearnActive() = 0;
    // Id of the internal parameter that carries MIDI assignment records.
    virtual std::uint32_t GetMidiAssignmentParamId() = 0;
};

} // namespace Velmora::JuceVelmoraLib
