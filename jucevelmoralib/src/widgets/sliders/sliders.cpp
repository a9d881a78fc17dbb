/*
 * Builds sliders from XML elements by choosing first on the view, then on the type. One helper
 * reads both strings, the view selects a lookup function, and that function maps the type to the
 * build that is finally run. CreateSliderComponent makes the same lookup beforehand and returns a
 * plain component for a known view and type without a build; all else goes to CreateSlider, which
 * throws for what it can't find.
 */
#include "jucevelmoralib/src/widgets/sliders/sliders.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/sliders/imageslider.h"
#include "jucevelmoralib/src/widgets/sliders/imagetextslider.h"
#include "jucevelmoralib/src/widgets/sliders/sliderbuilds.h"
#include "jucevelmoralib/src/widgets/sliders/slidingknob.h"
#include "jucevelmoralib/src/widgets/sliders/softbar.h"
#include "jucevelmoralib/src/widgets/sliders/softknob.h"
#include "jucevelmoralib/src/widgets/sliders/textslider.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

using ViewBuilds = SliderBuild (*)(const std::string&);

// Returns the lookup itself, not a build, so that callers can tell an unknown view (null here)
// from a type the view has no build for (null from the returned function).
ViewBuilds FindViewBuilds(const std::string& view)
{
    if (view == "slider")
        return &FindSliderBuild<ISlider>;
    if (view == "softbar")
        return &FindSliderBuild<SoftBar>;
    if (view == "softknob")
        return &FindSliderBuild<SoftKnob>;
    if (view == "slidingknob")
        return &FindSliderBuild<SlidingKnob>;
    if (view == "imageslider")
        return &FindSliderBuild<ImageSlider>;
    if (view == "textslider")
        return &FindSliderBuild<TextSlider>;
    if (view == "imagetextslider")
        return &FindSliderBuild<ImageTextSlider>;
    return nullptr;
}

// Read only by the test in CreateSliderComponent. A type left out of it is still built if its view
// has a build for it, but otherwise throws instead of giving a plain component. The array size
// must follow the number of names: a spare slot would hold an empty name.
constexpr std::array<std::string_view, 18> kTypeNames = {
    "slider",   "fader",      "double",      "modulation",       "ghost",   "ghostfader",
    "magnetic", "magneticfader", "magneticmodulation", "hiddenandvarying", "mapped_sensitivity", "doubleandmod",
    "modfader", "doublemodfader", "constrained", "customreset",   "switch",  "discretized"};

// Keep in step with the names FindViewBuilds tests.
constexpr std::array<std::string_view, 7> kViewNames = {"slider",     "softbar",    "softknob",       "slidingknob",
                                                        "imageslider", "textslider", "imagetextslider"};

template <std::size_t N>
bool Contains(const std::array<std::string_view, N>& names, const std::string& text)
{
    return std::find(names.begin(), names.end(), text) != names.end();
}

std::string Text(const XmlAttribute* attribute, const UIBuilderContext& context)
{
    // The length is passed along, so the copy doesn't depend on a terminating null.
    return ResolveConstants(std::string(attribute->value(), attribute->value_size()), context.mStringConstants);
}

void ReadViewAndType(const XmlNode* node, UIBuilderContext& context, std::string& view, std::string& type)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    view.assign(node->name(), node->name_size());
    // Only a "slider" element can change its view: view="softbar" on it gives "softbar", while the
    // same attribute on a "softknob" element is ignored.
    if (view == "slider")
        if (const XmlAttribute* a = GetNodeAttribute("view", node, style))
            view = Text(a, context);
    const XmlAttribute* typeAttribute = GetNodeAttribute("type", node, style);
    type = typeAttribute != nullptr ? Text(typeAttribute, context) : std::string();
}

} // namespace

bool IsSliderViewName(const std::string& elementName)
{
    // "slider" is in the list as a view, but as an element name it leaves the view to its
    // attribute, so it is excluded.
    return elementName != "slider" && Contains(kViewNames, elementName);
}

std::unique_ptr<ISlider> CreateSlider(const XmlNode* node, const std::string& name, IMidiAssignmentManager* midiManager,
                                      UIBuilderContext& context)
{
    std::string view;
    std::string type;
    ReadViewAndType(node, context, view, type);
    const ViewBuilds builds = FindViewBuilds(view);
    SliderBuild build = nullptr;
    if (type.empty() || type == "slider")
    {
        if (builds == nullptr)
            VTHROW("ISlider: view unknown:'" + view + "'");
        // An absent type and "slider" share the empty key. The result isn't tested before the call
        // below, so each view's lookup must have a build for that key.
        build = builds("");
    }
    else
    {
        build = builds != nullptr ? builds(type) : nullptr;
        if (build == nullptr)
            VTHROW("ISlider: slider unknown. view:'" + view + "', type='" + type + "'");
    }
    std::unique_ptr<ISlider> slider = build(node, name, midiManager, context);
    // Recorded after the build, so a construction that throws leaves no trace. Type "magnetic"
    // with view "softknob" gives "magnetic_softknob"; without a type the view stands alone.
    if (context.mRecordElementNames)
    {
        context.mUsedElementNames.insert("ISlider");
        context.mUsedElementNames.insert(type.empty() ? view : type + "_" + view);
    }
    return slider;
}

std::unique_ptr<SmartComponent> CreateSliderComponent(const XmlNode* node, const std::string& name,
                                                      UIBuilderContext& context)
{
    std::string view;
    std::string type;
    ReadViewAndType(node, context, view, type);
    const ViewBuilds builds = FindViewBuilds(view);
    // "slider" becomes the empty key as in CreateSlider, so both ask for the same build. A
    // misspelled type isn't in kTypeNames, so it isn't pending and ends in the exception.
    const bool pending = Contains(kViewNames, view) && (type.empty() || Contains(kTypeNames, type))
                         && (builds == nullptr || builds(type == "slider" ? std::string() : type) == nullptr);
    if (pending)
    {
        VLOG("description", kLogWarning, "slider ", name, ": view '", view, "' with type '", type,
             "' is not built yet; a plain component stands in");
        return std::make_unique<SmartComponent>(name);
    }
    return CreateSlider(node, name, context.mMidiAssignmentManager, context);
}

} // namespace Velmora::JuceVelmoraLib
