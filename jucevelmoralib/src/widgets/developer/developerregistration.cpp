// Registers the developer toolbar as the maker of the root view's toolbar.

#include "jucevelmoralib/src/dirovirarizov/idebugtoolbar.h"
#include "jucevelmoralib/src/widgets/developer/debugtoolbar.h"

#include <memory>

namespace {

[[maybe_unused]] const bool velmoraDebugToolbarAdded = Velmora::JuceVelmoraLib::IDebugToolbar::SetMaker(
    []() -> std::unique_ptr<Velmora::JuceVelmoraLib::IDebugToolbar> {
        return std::make_unique<Velmora::JuceVelmoraLib::DebugToolbar>();
    });

} // namespace
