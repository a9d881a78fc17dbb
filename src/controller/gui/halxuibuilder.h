#pragma once

// The product's UI builder of one GUI slot: the wrapper's builder, which binds widgets to the
// controller's parameters, with the product's own widgets "nebulo-screen", "stepslider" and
// "stepruler", and its rate read-outs.
// The description's number constant HAS_SOUND_STORE is 1 when the preset manager's browser
// controller is the sound store's (the store's screens need it), else 0.

#include "wrapperlib/src/gui/juceduibuilder.h"

#include <string>
#include <vector>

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

    // Builds the element as the wrapper's builder does; a knob or fader with a "readout" attribute then
    // takes the product's read-out of that name (a rate naming its note value while its
    // "sync-param" is on). An unknown read-out, or one on a control that is no slider, throws.
    // A knob or fader without one whose parameter's text follows others (a rate and its sync,
    // an FX unit's parameter and its type) reads out that text.
    void BuildComponentNode(const XmlNode* element, JuceVelmoraLib::SmartComponent* parent,
                            std::int32_t depth) override;

    // In an editor's view, the resolution of that name when it fits the user area of the screen
    // the view is on (less a window's frame), else the largest smaller one that fits (the
    // smallest when none does): a saved, picked or automated size never puts the editor's
    // controls off the screen.
    void SetResolution(const std::string& name) override;
    std::string ResolutionThatFits(const std::string& name) const;
    // In an editor's view, the resolutions that fit the screen's user area as above (the
    // smallest when none does): the size menu offers no size the editor could not take.
    std::vector<JuceVelmoraLib::DirovirarizOV::UIResolution> GetResolutions() const override;

private:
    // The user area of the view's screen less a window's frame; empty when the root is no view.
    juce::Rectangle<int> AreaForEditor() const;
    // Gives the element's slider the read-out of its parameter's following text, when it has one.
    void FollowOtherParameters(const XmlNode* element);
};

} // namespace Velmora::Halx
