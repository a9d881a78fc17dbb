/*
 * Draws one key from a picture picked by its own and its neighbours' state, and takes the mouse
 * where that picture is opaque enough. The neighbour flags are set from outside;
 * UpdatePositionIndex then turns them and the key's down state into an index and has the matching
 * picture loaded. Paint and hitTest work on that one cached picture, so the visible and the
 * clickable shape agree. SetVelocity writes the parameter and leaves the choice of picture to
 * UpdatePositionIndex.
 */
#include "jucevelmoralib/src/widgets/keyboards/eightpositionskeyboardkey.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "jucevelmoralib/src/velmoraimagemanager.h"
#include "jucevelmoralib/src/widgets/keyboards/keyboard.h"

namespace Velmora::JuceVelmoraLib {

EightPositionsKeyboardKey::EightPositionsKeyboardKey(const std::string& name, int note,
                                                     IParameterControllerGenerator* generator, std::uint32_t paramId)
    : ButtonControlled(name, true, generator, paramId)
    , mNote(note)
{
    if (GetParamController(kNoParam)->IsDiscrete())
        throw CException("Do not use a discrete parameter for EightPositionsKeyboard keys - it makes the top part of "
                         "the keys inactive due to a velocity < 0.5",
                         "Velmora::JuceVelmoraLib::EightPositionsKeyboardKey::EightPositionsKeyboardKey", __LINE__);
    mHoverColour = juce::Colour(0x00ffffff);
    SetClickOnMouseDown(true);
}

// The call goes straight to SmartComponent, past ButtonControlled, so a press does not toggle the
// button here; the value is written by SetVelocity.
void EightPositionsKeyboardKey::mouseDown(const juce::MouseEvent& event)
{
    SmartComponent::mouseDown(event);
}

void EightPositionsKeyboardKey::mouseUp(const juce::MouseEvent& event)
{
    SmartComponent::mouseUp(event);
}

std::string EightPositionsKeyboardKey::GetKeyPositionImagePath(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= mPositionPaths.size())
    {
        VLOG_LOC("internal", kLogError,
                 "[EightPositionsKeyboard] Trying to access an element at an invalid position, mPositionPaths size : ",
                 mPositionPaths.size(), " , position : ", index);
        return {};
    }
    const std::string& path = mPositionPaths[static_cast<std::size_t>(index)];
    if (path.empty())
        VLOG_LOC("internal", kLogError, "[EightPositionsKeyboard] Position path is an empty string");
    return VelmoraImageManager::GetInstance()->Substitute(path);
}

int EightPositionsKeyboardKey::UpdatePositionIndex()
{
    // The key's own bit counts 1, the black one 2, the white one 4: a key that is down with its
    // white neighbour down gives 1 + 0 + 4 = 5. AddPositionPath must have been called in this
    // order.
    const int index = (IsDown() ? 1 : 0) + 2 * (mBlackBelowDown ? 1 : 0) + 4 * (mWhiteBelowDown ? 1 : 0);
    // An unchanged index still reloads while no valid picture is held, which covers the first call
    // at index 0 and an earlier load that failed.
    if (index == mPositionIndex && mCurrentImage.isValid())
        return index;
    mPositionIndex = index;
    ReloadPositionImage();
    return index;
}

void EightPositionsKeyboardKey::ReloadPositionImage()
{
    const std::string path = GetKeyPositionImagePath(mPositionIndex);
    mCurrentImage = path.empty() ? juce::Image() : VelmoraImageManager::GetInstance()->LoadImageFromFile(path);
    repaint();
}

void EightPositionsKeyboardKey::Paint(juce::Graphics& graphics)
{
    if (mCurrentImage.isValid())
        graphics.drawImage(mCurrentImage, 0, 0, getWidth(), getHeight(), 0, 0, mCurrentImage.getWidth(),
                           mCurrentImage.getHeight());
}

bool EightPositionsKeyboardKey::hitTest(int x, int y)
{
    VLOG("gui_event", kLogNotice, "Down  on component ", SmartComponent::GetName());
    // Without a picture the background decides: a fully transparent one lets the mouse through.
    if (!mCurrentImage.isValid())
        return GetBackgroundColour().getAlpha() != 0;
    if (getWidth() <= 0 || getHeight() <= 0)
        return false;
    // Scales the point to picture pixels: with a picture 100 wide on a key 50 wide, x = 20 tests
    // column 40.
    const int px = static_cast<int>(static_cast<double>(mCurrentImage.getWidth()) / getWidth() * x);
    const int py = static_cast<int>(static_cast<double>(mCurrentImage.getHeight()) / getHeight() * y);
    if (px < 0 || py < 0 || px >= mCurrentImage.getWidth() || py >= mCurrentImage.getHeight())
        return false;
    return mCurrentImage.getPixelAt(px, py).getAlpha() >= 64;
}

void EightPositionsKeyboardKey::SetVelocity(int velocity)
{
    // Velocities 1..127 reach the parameter as velocity / 127, so they read back unchanged.
    const float value = IKeyboard::VelocityToValue(velocity);
    IParameterController* controller = GetParamController(kNoParam);
    VLOG("gui_event", kLogNotice, "EightPositionsKeyboard key clicked, param:", controller->GetName(), " velocity:",
         value);
    controller->BeginEdit();
    SetValueOfParam(kNoParam, value, true);
    controller->EndEdit();
}

} // namespace Velmora::JuceVelmoraLib
