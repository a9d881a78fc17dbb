/*
 * Backs panel widgets with an in-memory parameter store, so that a test can set values, drive a
 * widget and read back what it wrote. The controllers built by a generator share one store by
 * reference, so the store must outlive them. A widget's write goes through SetValue into the
 * stored value and the write log; Change goes the other way and refreshes the views that the
 * controllers registered when they were built.
 */
#pragma once

// Parameters for the panel widget tests: values and value texts per id, shared by the
// controllers a generator hands out.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/tests/guitestsupport.h"

#include <map>
#include <string>
#include <vector>

namespace PanelTest {

using Velmora::JuceVelmoraLib::IParameterController;
using Velmora::JuceVelmoraLib::IParameterControllerGenerator;
using Velmora::JuceVelmoraLib::IViewControlled;
using Velmora::JuceVelmoraLib::SmartComponent;

struct Parameters
{
    std::map<std::uint32_t, float> values;
    std::map<std::uint32_t, std::vector<std::string>> items; // discrete parameters
    std::map<std::uint32_t, std::vector<float>> writes;
    // Not owned: a controller adds its view when it is built and takes it out when it is
    // destroyed.
    std::vector<IViewControlled*> views;

    // Stores a value and tells every bound view, the way the parameter road does.
    void Change(std::uint32_t id, float value)
    {
        values[id] = value;
        // Views are told of every id, whichever one they are bound to. A view must not create or
        // destroy a controller in this call, as that changes the vector being walked.
        for (IViewControlled* view : views)
            view->UpdateViewFromModel(id);
    }
};

class Controller : public GuiTest::InertParameterController
{
public:
    Controller(std::uint32_t id, IViewControlled* view, Parameters& parameters)
        : InertParameterController(id, view)
        , mParameters(parameters)
    {
        if (view != nullptr)
            mParameters.views.push_back(view);
    }
    ~Controller() override
    {
        std::erase(mParameters.views, mView);
    }
    // A parameter the test never set is created here and reads as 0.0f.
    float GetValue() override { return mParameters.values[mControllerParamId]; }
    bool IsDiscrete() const override { return GetNbDiscreteValues() > 0; }
    int GetNbDiscreteValues() const override
    {
        const auto it = mParameters.items.find(mControllerParamId);
        return it != mParameters.items.end() ? static_cast<int>(it->second.size()) : 0;
    }
    int GetDiscreteIndex() override
    {
        const int n = GetNbDiscreteValues();
        if (n <= 1)
            return 0;
        // Rounds to the nearest of n evenly spaced positions: with n = 5, a value of 0.6 gives 0.6
        // * 4 + 0.5 = 2.9, so index 2. The cap holds values above 1 at the last entry.
        return std::min(n - 1, static_cast<int>(GetValue() * static_cast<float>(n - 1) + 0.5f));
    }
    std::vector<std::string> GetDiscreteValues() const override
    {
        const auto it = mParameters.items.find(mControllerParamId);
        return it != mParameters.items.end() ? it->second : std::vector<std::string>{};
    }
    std::string GetName() const override { return "param" + std::to_string(mControllerParamId); }
    std::string GetValueText() override
    {
        if (IsDiscrete())
            return GetDiscreteValues()[static_cast<std::size_t>(GetDiscreteIndex())];
        return juce::String(GetValue(), 2).toStdString();
    }
    bool BeginEdit() override { return true; }
    bool EndEdit() override { return true; }
    void SetValue(float value, bool notify) override
    {
        mParameters.values[mControllerParamId] = value;
        mParameters.writes[mControllerParamId].push_back(value);
        // Only this controller's own view is refreshed; other views of the same id are not told by
        // this path.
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

} // namespace PanelTest
