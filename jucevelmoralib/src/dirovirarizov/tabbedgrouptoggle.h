#pragma once

// What a tabbed group needs of the toggle buttons that switch its pages.

namespace Velmora::JuceVelmoraLib {

class ITabToggle
{
public:
    virtual ~ITabToggle() = default;
    virtual void SetTabToggleState(bool on) = 0;
    virtual bool GetTabToggleState() const = 0;
};

} // namespace Velmora::JuceVelmoraLib
