#pragma once

// A text (usually an icon glyph) turning about its centre, one turn per "period" seconds in
// 20 ms steps, while spinning and visible; the slot "SetSpinning" (int) starts and stops it.

#include "jucevelmoralib/src/dirovirarizov/animtimer.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <memory>

namespace Velmora::JuceVelmoraLib {

class Spinner : public SmartComponent
{
public:
    static constexpr int kTickMs = 20;

    // periodSeconds above 0.
    Spinner(const std::string& name, bool spinning, double periodSeconds);
    ~Spinner() override;

    // Factory of "spinner"; a "period" that is not above 0 is refused (CException).
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void visibilityChanged() override;
    void SetSpinning(bool spinning);
    // One 20 ms step.
    void TimerCallback();

    bool IsSpinning() const { return mSpinning; }
    float GetAngleStep() const { return mAngleStep; }
    AnimTimer& GetTimer() { return *mTimer; }

private:
    void StartIfVisible();

    bool mSpinning = true;
    float mAngleStep = 0.0f;
    std::unique_ptr<AnimTimer> mTimer;
};

} // namespace Velmora::JuceVelmoraLib
