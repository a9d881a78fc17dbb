#pragma once

// A write of a parameter value that no mouse gesture has opened (a slot, a command): one host
// edit gesture of its own, the change notified.

#include "jucevelmoralib/src/dirovirarizov/iparametercontroller.h"

namespace Velmora::JuceVelmoraLib {

inline void SetValueInEdit(IParameterController& controller, float value)
{
    controller.BeginEdit();
    controller.SetValue(value, true);
    controller.EndEdit();
}

} // namespace Velmora::JuceVelmoraLib
