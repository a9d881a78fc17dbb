#pragma once

// The product's UI builder of one GUI slot: the wrapper's builder, which binds widgets to the
// controller's parameters, with the product's own widgets "nebulo-screen" and "stepslider".
// The description's number constant HAS_SOUND_STORE is 1 when the preset manager's browser
// controller is the sound store's (the store's screens need it), else 0.

#include "wrapperlib/src/gui/juceduibuilder.h"

#include <string>

namespace Velmora::Halx {

class HalxUIBuilder : public WrapperLib::JucedUIBuilder
{
public:
    using WrapperLib::JucedUIBuilder::JucedUIBuilder;
    HalxUIBuilder(JuceVelmoraLib::IPresetManager* presetManager,
                  JuceVelmoraLib::IMidiAssignmentManager* midiAssignmentManager, JuceVelmoraLib::SmartComponent* root,
                  std::int32_t slotIndex, WrapperLib::IParamManager* paramManager,
                  WrapperLib::InstrumentParamDescProxy* descriptors, WrapperLib::ParamMappingMgr* mappingMgr);

    static constexpr const char* kStoreConstant = "HAS_SOUND_STORE";

    // The product widget of the element's tag, named by its resolved "title" (required); any
    // other tag goes to the wrapper's widgets, and null when they do not know it either.
    JuceVelmoraLib::SmartComponent* CreateCustomComponent(XmlNode* element, const std::string& name) override;

    // In an editor's view, the resolution of that name when it fits the user area of the screen
    // the view is on (less a window's frame), else the largest smaller one that fits (the
    // smallest when none does): a saved, picked or automated size never puts the editor's
    // controls off the screen.
    void SetResolution(const std::string& name) override;
    std::string ResolutionThatFits(const std::string& name) const;
};

} // namespace Velmora::Halx
