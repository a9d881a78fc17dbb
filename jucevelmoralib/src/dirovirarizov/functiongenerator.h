/*
 * Keeps the configured shape of a waveform apart from its running state: mAttributes holds the
 * settings, while mTick, mTicksPerPeriod, mFunctionTime and mActiveType hold where the generator
 * stands. GetAttributes takes the settings from an XML node, and the generator owns its timer.
 * Model changes are not pushed in, since UpdateViewFromModel does nothing.
 */
#pragma once

// Writes a periodic or random waveform into a parameter at a fixed rate (square, linear ramp,
// exponential, sine, cosine, random), optionally with a second parameter that stretches the
// period.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/animtimer.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/signals.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

// The numbers are explicit and run from 0 to 7 without a gap, so a type keeps its integer value
// when the names are reordered; a new type belongs after 7.
enum class FunctionType : std::int32_t
{
    Square = 0,
    Linear = 1,
    Exponential = 2,
    Sine = 3,
    Cosine = 4,
    PureSine = 5,
    PureCosine = 6,
    Random = 7
};

struct FunctionGeneratorAttributes
{
    int mFunctionTime = 0;
    int mIncrementTime = 0;
    int mMaxTime = 10000;
    FunctionType mFunctionType = FunctionType::Square;
    bool mReverse = false;
    float mMinValue = 0.0f;
    float mMaxValue = 1.0f;
};

class FunctionGenerator : public IViewControlled,
                          public DirovirarizOV::ISmartComponentListener,
                          public DirovirarizOV::Slots
{
public:
    // paramIds: the output parameter, then optionally the period parameter.
    FunctionGenerator(const std::string& name, const FunctionGeneratorAttributes& attributes,
                      IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& paramIds);
    ~FunctionGenerator() override;

    static FunctionGeneratorAttributes GetAttributes(const XmlNode* node);
    static FunctionGenerator* Create(const XmlNode* node, const std::string& name, IParameterControllerGenerator* generator,
                                     const std::vector<std::uint32_t>& paramIds);

    void Tick();
    void UpdateViewFromModel(std::uint32_t) override {}
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}

    float GetValue() const { return mValue; }
    int GetFunctionTime() const { return mFunctionTime; }
    FunctionType GetActiveType() const { return mActiveType; }
    // Dereferences mTimer unchecked, so a timer must exist; the reference lasts no longer than the
    // generator.
    AnimTimer& GetTimer() { return *mTimer; }

private:
    void UpdatePeriod();

    FunctionGeneratorAttributes mAttributes;
    float mValue = 0.0f;
    int mTick = 0;
    int mFunctionTime = 0;
    int mTicksPerPeriod = 0;
    FunctionType mActiveType = FunctionType::Square;
    std::vector<std::uint32_t> mParams;
    // Declared last and therefore destroyed first, while the parameters and counters above still
    // exist.
    std::unique_ptr<AnimTimer> mTimer;
};

} // namespace Velmora::JuceVelmoraLib
