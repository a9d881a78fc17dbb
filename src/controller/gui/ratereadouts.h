#pragma once

// The read-outs of the product's rate knobs: with their sync on, the LFOs' cycles, the
// sequencer's and the arpeggiator's steps and the master delay's echoes are note values of the
// host's tempo, and the read-out names them after the engine's own tables; a knob the
// description marks with "readout", or whose parameter's text follows another, takes its text
// here, and the host's text of those parameters is the same.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {
class IParameterController;
}

namespace Velmora::Halx::RateReadOuts {

// The division the engine syncs a rate control (0..1) to: -8 to -2 and 1 to 9 in sixteenths of
// the control; n > 0 plays n cycles (steps, echoes) a beat, n < 0 one every |n| beats.
int SyncDivision(float rate);
// The arpeggiator's synced division of its rate control (0..1): steps a beat, or when negative
// beats a step.
int ArpSyncDivision(float rate);
// The time in ms of a side of the master delay (a control of 0..1) with its sync off.
int DelayTimeMs(float time);
// The note value of a step of a division, as a fraction of a whole note: 4 a beat "1/16", one
// every 3 beats "3/4", every 8 beats "2/1".
std::string NoteOfDivision(int division);
// The sequencer's step of quantize item k, which plays k steps a whole note: "1/k note"; item 0
// stops it ("Off").
std::string SeqStepText(int item);

// The parameters whose texts follow other parameters (their sync switch, their effect's type)
// or name their steps, by the contents file's names: both the editor's read-out and the host
// show these texts, units included.
bool HasFollowingText(const std::string& name);
// The names of the parameters a parameter's text follows, in the order FollowingValue takes
// their values (empty for another parameter).
std::vector<std::string> FollowedNames(const std::string& name);
// What a text of such a parameter is made of: its value (0..1), its item when stepped, its number
// as it shows without a unit, and the values (0..1) of the parameters it follows.
struct FollowingValue
{
    float mValue = 0.0f;
    int mItem = 0;
    std::string mNumber;
    std::vector<float> mFollowed;
};
// The text of a value of such a parameter ("4.00 Hz", "1/24 note", "290 ms", "host tempo");
// empty for another parameter.
std::string FollowingText(const std::string& name, const FollowingValue& value);

// The read-out text of a control's values that its "readout" attribute names: "seq-quantize",
// "seq-rate" and "arp-rate" (these two follow the parameter sync, which may be null), "degrees"
// (an angle). Empty for another name.
using TextFunction = std::function<std::string(std::uint32_t paramId)>;
TextFunction Make(const std::string& kind, JuceVelmoraLib::IViewControlled& view,
                  std::shared_ptr<JuceVelmoraLib::IParameterController> sync);
// The read-out text of a control of a parameter that HasFollowingText names, from the
// controllers of the parameters it follows (in the order of FollowedNames). Empty for another.
TextFunction MakeFollowing(const std::string& name, JuceVelmoraLib::IViewControlled& view,
                           std::vector<std::shared_ptr<JuceVelmoraLib::IParameterController>> followed);

} // namespace Velmora::Halx::RateReadOuts
