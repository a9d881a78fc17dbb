#pragma once

// The slider factory: turns a slider element into the composition of its view (the element
// name, or the "view" attribute of a "slider" element) and its type's features.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/widgets/sliders/islider.h"

#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

class IMidiAssignmentManager;

// Throws CException for a view or a combination outside the tables, and whatever the
// composition's construction throws; records "ISlider" and the kind built when recording is on.
std::unique_ptr<ISlider> CreateSlider(const XmlNode* node, const std::string& name, IMidiAssignmentManager* midiManager,
                                      DirovirarizOV::UIBuilderContext& context);

// "softbar", "softknob", "slidingknob", "imageslider", "textslider", "imagetextslider".
bool IsSliderViewName(const std::string& elementName);

// The registry's creator of slider elements: CreateSlider with the build's MIDI assignment
// manager. A known type whose features are not in this build yet gives a plain component.
std::unique_ptr<SmartComponent> CreateSliderComponent(const XmlNode* node, const std::string& name,
                                                      DirovirarizOV::UIBuilderContext& context);

} // namespace Velmora::JuceVelmoraLib
