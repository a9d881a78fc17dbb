#pragma once

// A page that can show itself motion-blurred while a sliding tabbed group moves it (the
// blurable component is one): the group starts the blur, sets its mode and amount at every
// step and stops it when the slide ends or is interrupted.

namespace Velmora::JuceVelmoraLib {

class ISlideBlur
{
public:
    virtual ~ISlideBlur() = default;
    // Freezes the page's look; from the next frame on it shows blurred. Called when the mode
    // leaves 0.
    virtual void StartBlur() = 0;
    // Back to the live page (children shown again, mode 0).
    virtual void StopBlur() = 0;
    // 0 none, 1 along x, 2 along y.
    virtual int GetBlurMode() const = 0;
    virtual void SetBlurMode(int mode) = 0;
    // Blur radius in pixels.
    virtual void SetBlurAmount(float amount) = 0;
};

} // namespace Velmora::JuceVelmoraLib
