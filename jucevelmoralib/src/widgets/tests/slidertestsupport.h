/*
 * Gives slider and keyboard widgets a parameter store that also counts gestures, so a test can
 * check how a value was written as well as which value. Controllers write into one shared store
 * that must outlive them. A widget is expected to call BeginEdit, then SetValue, then EndEdit;
 * SetValue compares the two counters to spot a write made outside such a pair. Free helpers build
 * the mouse events and modifier keys that drive the widgets.
 */
#pragma once

// Parameters for the slider and keyboard tests: a store of values shared by the controllers
// that a generator hands out, recording gestures, writes and touches per parameter id.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/tests/guitestsupport.h"
#include "jucevelmoralib/src/velmoraimagemanager.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace SliderTest {

using Velmora::JuceVelmoraLib::IParameterController;
using Velmora::JuceVelmoraLib::IParameterControllerGenerator;
using Velmora::JuceVelmoraLib::IViewControlled;
using Velmora::JuceVelmoraLib::SmartComponent;

struct Parameters
{
    std::map<std::uint32_t, float> values;
    std::map<std::uint32_t, float> defaults;
    std::map<std::uint32_t, int> discrete; // number of values of a discrete parameter
    // Only the presence of the key counts: an entry set to false still makes the parameter not
    // resettable.
    std::map<std::uint32_t, bool> notResettable;
    std::map<std::uint32_t, Velmora::MappingTools::Mapping> mappings;
    std::map<std::uint32_t, std::vector<std::string>> names; // value names; "v0", "v1", ... otherwise
    std::map<std::uint32_t, std::vector<float>> writes;
    std::map<std::uint32_t, int> begins, ends, touches;
    std::map<std::uint32_t, int> outsideEdits; // writes while no edit of the parameter was open
};

class Controller : public GuiTest::InertParameterController
{
public:
    Controller(std::uint32_t id, IViewControlled* view, Parameters& parameters)
        : InertParameterController(id, view)
        , mParameters(parameters)
    {
    }
    float GetValue() override { return mParameters.values[mControllerParamId]; }
    bool IsDiscrete() const override { return GetNbDiscreteValues() > 0; }
    int GetNbDiscreteValues() const override
    {
        const auto it = mParameters.discrete.find(mControllerParamId);
        return it != mParameters.discrete.end() ? it->second : 0;
    }
    int GetDiscreteIndex() override
    {
        const int n = GetNbDiscreteValues();
        // Splits 0 to 1 into n equal bands: with n = 4, a value of 0.5 gives index 2 and 0.74
        // still gives 2. A value of 1.0 gives 4, which the clamp brings back to 3.
        return n < 1 ? 0 : std::clamp(static_cast<int>(static_cast<float>(n) * GetValue()), 0, n - 1);
    }
    std::vector<std::string> GetDiscreteValues() const override
    {
        // A given list is returned as it stands; its length is not matched against the count in
        // discrete, so a test has to keep the two equal.
        const auto given = mParameters.names.find(mControllerParamId);
        if (given != mParameters.names.end())
            return given->second;
        std::vector<std::string> names;
        for (int i = 0; i < GetNbDiscreteValues(); ++i)
            names.push_back("v" + std::to_string(i));
        return names;
    }
    bool IsResetable() const override { return mParameters.notResettable.count(mControllerParamId) == 0; }
    float GetDefaultValue() override { return mParameters.defaults[mControllerParamId]; }
    std::string GetName() const override { return "param" + std::to_string(mControllerParamId); }
    const Velmora::MappingTools::Mapping& GetMapping() const override
    {
        const auto it = mParameters.mappings.find(mControllerParamId);
        // Returned by reference: adding other mappings later leaves it valid, since std::map does
        // not move its nodes.
        return it != mParameters.mappings.end() ? it->second : mMapping;
    }
    bool BeginEdit() override
    {
        ++mParameters.begins[mControllerParamId];
        return true;
    }
    bool EndEdit() override
    {
        ++mParameters.ends[mControllerParamId];
        return true;
    }
    // Counts a touch for true and false alike, so a select followed by a deselect adds two.
    bool Select(bool) override
    {
        ++mParameters.touches[mControllerParamId];
        return false;
    }
    void SetValue(float value, bool notify) override
    {
        // Stored before the view is notified, so a view that reads GetValue during its update gets
        // the new value.
        mParameters.values[mControllerParamId] = value;
        mParameters.writes[mControllerParamId].push_back(value);
        // An edit is open only while begins exceed ends. After begin, write, end, write, the
        // second write finds 1 <= 1 and is counted as outside.
        if (mParameters.begins[mControllerParamId] <= mParameters.ends[mControllerParamId])
            ++mParameters.outsideEdits[mControllerParamId];
        if (notify && mView != nullptr)
            mView->UpdateViewFromModel(mControllerParamId);
    }

private:
    Parameters& mParameters;
};

class Generator : public IParameterControllerGenerator
{
public:
    explicit Generator(Parameters& parameters) : mParameters(parameters) {}
    IParameterController* CreateParameterController(std::uint32_t id, SmartComponent*, IViewControlled* view) override
    {
        return new Controller(id, view, mParameters);
    }
    void Rebind(IParameterController* controller, std::uint32_t id) override { controller->SetParamId(id); }

private:
    Parameters& mParameters;
};

// A mouse event on a component at a local position.
inline juce::MouseEvent Mouse(juce::Component& component, float x, float y, juce::ModifierKeys mods = {},
                              juce::Point<float> down = {-1.0f, -1.0f})
{
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::Point<float> at(x, y);
    // A negative down.x means the press was at the event's own position; pass down for a drag, so
    // that the distance from the press is known. Press time and event time are the same, so no
    // time passes during a simulated gesture.
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &component, &component, now, down.x < 0.0f ? at : down, now, 1, false);
}

inline juce::ModifierKeys Ctrl()
{
    return juce::ModifierKeys(juce::ModifierKeys::ctrlModifier);
}
inline juce::ModifierKeys Shift()
{
    return juce::ModifierKeys(juce::ModifierKeys::shiftModifier);
}
inline juce::ModifierKeys RightButton()
{
    return juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier);
}

// Runs the GUI's image generator into a folder.
inline bool GenerateImages(const std::string& folder)
{
#ifdef HALX_IMAGEGEN
    const std::string command = std::string("\"") + HALX_IMAGEGEN + "\" --out \"" + folder + "\"";
    // Any exit status other than 0 counts as failure, the same result as in a build with no
    // generator configured.
    return std::system(command.c_str()) == 0;
#else
    (void)folder;
    return false;
#endif
}

} // namespace SliderTest
