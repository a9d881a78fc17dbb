#pragma once

// Writes of parameter values inside host edit gestures: a single write that no mouse gesture has
// opened (a slot, a command), and the edits of one pointer gesture that writes several parameters.

#include "jucevelmoralib/src/dirovirarizov/iparametercontroller.h"

#include <algorithm>
#include <vector>

namespace Velmora::JuceVelmoraLib {

// One host edit gesture of its own, the change notified.
inline void SetValueInEdit(IParameterController& controller, float value)
{
    controller.BeginEdit();
    controller.SetValue(value, true);
    controller.EndEdit();
}

// The edits of one pointer gesture (press, drag, release): each parameter's edit opens before
// the gesture's first write to it, and all of them end together when the gesture ends, in the
// order they opened. The controllers must outlive the open edits.
class GestureEdits
{
public:
    GestureEdits() = default;
    GestureEdits(const GestureEdits&) = delete;
    GestureEdits& operator=(const GestureEdits&) = delete;
    ~GestureEdits() { End(); }

    // A new gesture; edits that a lost gesture left open are ended first.
    void Start()
    {
        End();
        mActive = true;
    }
    bool IsActive() const { return mActive; }
    // Inside a gesture, opens the parameter's edit unless the gesture has opened it already.
    void Open(IParameterController& controller)
    {
        if (!mActive || std::find(mOpen.begin(), mOpen.end(), &controller) != mOpen.end())
            return;
        mOpen.push_back(&controller);
        controller.BeginEdit();
    }
    // A write inside the gesture's edit of the parameter; outside a gesture, an edit of its own.
    void Write(IParameterController& controller, float value, bool notify)
    {
        if (mActive)
        {
            Open(controller);
            controller.SetValue(value, notify);
            return;
        }
        controller.BeginEdit();
        controller.SetValue(value, notify);
        controller.EndEdit();
    }
    void End()
    {
        mActive = false;
        std::vector<IParameterController*> open;
        open.swap(mOpen);
        for (IParameterController* controller : open)
            controller->EndEdit();
    }

private:
    std::vector<IParameterController*> mOpen;
    bool mActive = false;
};

} // namespace Velmora::JuceVelmoraLib
