#pragma once

// The product's UI builder of one GUI slot: the wrapper's builder, which binds widgets to the
// controller's parameters, with the product's own widgets "nebulo-screen" and "stepslider".

#include "wrapperlib/src/gui/juceduibuilder.h"

#include <string>

namespace Velmora::Halx {

class HalxUIBuilder : public WrapperLib::JucedUIBuilder
{
public:
    using WrapperLib::JucedUIBuilder::JucedUIBuilder;

    // The product widget of the element's tag, named by its resolved "title" (required); any
    // other tag goes to the wrapper's widgets, and null when they do not know it either.
    JuceVelmoraLib::SmartComponent* CreateCustomComponent(XmlNode* element, const std::string& name) override;
};

} // namespace Velmora::Halx
