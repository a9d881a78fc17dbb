// Registers the drawables that GUI descriptions create by element name ("drawable-line",
// "drawable-image") with the smart components' drawable factory, when the component registry
// is built.

#include "jucevelmoralib/src/adrawableimage.h"
#include "jucevelmoralib/src/dialogs/drawableline.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"

namespace {

void RegisterDrawables(Velmora::JuceVelmoraLib::DirovirarizOV::ComponentRegistry&)
{
    Velmora::JuceVelmoraLib::DrawableLine::RegisterFactory();
    Velmora::JuceVelmoraLib::DrawableImage::RegisterFactory();
}

} // namespace

VELMORA_REGISTER_WIDGET_FAMILY("drawables", &RegisterDrawables)
