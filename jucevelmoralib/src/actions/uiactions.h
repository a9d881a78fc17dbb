#pragma once

// Puts the creators of the UI actions into the listener registry under their element names,
// replacing the stand-ins. The registry does it when it is made.

namespace Velmora::JuceVelmoraLib::DirovirarizOV {
class ListenerRegistry;
}

namespace Velmora::JuceVelmoraLib {

void RegisterUIActions(DirovirarizOV::ListenerRegistry& registry);

} // namespace Velmora::JuceVelmoraLib
