#pragma once

// The read-outs of the product's rate knobs: with their sync on, the sequencer's and the
// arpeggiator's steps are note values of the host's tempo, and the read-out names them after
// the engine's own tables; a knob the description marks with "readout" takes its text here.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {
class IParameterController;
}

namespace Velmora::Halx::RateReadOuts {

// The arpeggiator's synced division of its rate control (0..1): steps a beat, or when negative
// beats a step.
int ArpSyncDivision(float rate);
// The note value of a step of a division, as a fraction of a whole note: 4 a beat "1/16", one
// every 3 beats "3/4", every 8 beats "2/1".
std::string NoteOfDivision(int division);
// The sequencer's step of quantize item k, which plays k steps a whole note: "1/k note"; item 0
// stops it ("Off").
std::string SeqStepText(int item);

// The read-out text of a control's values that its "readout" attribute names: "seq-quantize",
// "seq-rate" and "arp-rate" (these two follow the parameter sync, which may be null), "degrees"
// (an angle). Empty for another name.
using TextFunction = std::function<std::string(std::uint32_t paramId)>;
TextFunction Make(const std::string& kind, JuceVelmoraLib::IViewControlled& view,
                  std::shared_ptr<JuceVelmoraLib::IParameterController> sync);

} // namespace Velmora::Halx::RateReadOuts
