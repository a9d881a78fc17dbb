#include "jucevelmoralib/src/dirovirarizov/idebugtoolbar.h"

#include "basictools/cexception.h"

namespace Velmora::JuceVelmoraLib {

namespace {

// Constant-initialised: a registration that runs before this file's own initialisers finds it.
constinit IDebugToolbar::Maker sMaker = nullptr;

} // namespace

bool IDebugToolbar::SetMaker(Maker maker)
{
    sMaker = maker;
    return true;
}

std::unique_ptr<IDebugToolbar> IDebugToolbar::Make()
{
    if (sMaker == nullptr)
        VTHROW("No debug toolbar is registered");
    return sMaker();
}

} // namespace Velmora::JuceVelmoraLib
