/*
 * Four SmartComponent helpers share one pattern: an input or parameter change updates a small
 * piece of state, and the visible or signalled result follows from that state. Mouse events are
 * stored first and reported later from the message loop. Parameter values are reduced to a bar
 * level that triggers a repaint when it changes. Picker changes go into the current colour entry,
 * then to disk, then out as a signal. Callbacks that run client code from the message loop catch
 * and log standard exceptions.
 */
#include "jucevelmoralib/src/dirovirarizov/utilitycomponents.h"

#include "basictools/clog.h"
#include "basictools/platform/knownfolders.h"
#include "basictools/resources.h"
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace Velmora::JuceVelmoraLib {

// Paint is empty in this class, so the whole normal drawing happens here, after the children have
// drawn themselves.
void SmartComponentOver::PaintOverChildren(juce::Graphics& graphics)
{
    SmartComponent::Paint(graphics);
    SmartComponent::PaintOverChildren(graphics);
}

// ---- mouse group --------------------------------------------------------------------------

class MouseEnterGroup::Inner : public juce::MouseListener, public juce::AsyncUpdater
{
public:
    explicit Inner(MouseEnterGroup& group) : mGroup(group) {}
    void mouseEnter(const juce::MouseEvent& event) override { Record(true, event); }
    void mouseExit(const juce::MouseEvent& event) override { Record(false, event); }
    void handleAsyncUpdate() override
    {
        try
        {
            mGroup.FlushPendingReport();
        }
        catch (const std::exception& error)
        {
            CLog::GetInstance()->Log("gui", kLogError, "Exception in a mouse group report: ", error.what());
        }
    }

private:
    void Record(bool state, const juce::MouseEvent& event) { mGroup.NoteMouse(state, event); }
    MouseEnterGroup& mGroup;
};

MouseEnterGroup::MouseEnterGroup(juce::Component* watched)
    : mWatched(watched)
    , mInner(std::make_unique<Inner>(*this))
{
    // The true flag also delivers events from nested children, which the group state depends on.
    mWatched->addMouseListener(mInner.get(), true);
}

// The watched component must still be alive here. In SmartComponentMouseGroup it is, because bases
// are destroyed in reverse order and SmartComponent is listed first.
MouseEnterGroup::~MouseEnterGroup()
{
    mWatched->removeMouseListener(mInner.get());
    mInner->cancelPendingUpdate();
}

void MouseEnterGroup::NoteMouse(bool entered, const juce::MouseEvent& event)
{
    // Only the latest state is kept. Moving from one child to another gives exit then enter, so
    // the state ends at true, equals the last reported one and the flush stays silent.
    mState = entered;
    // The event is converted to the watched component's coordinates, whichever descendant received
    // it. MouseEvent has const members, so it is rebuilt in place instead of assigned.
    mLastEvent.emplace(event.getEventRelativeTo(mWatched));
    mInner->triggerAsyncUpdate();
}

void MouseEnterGroup::FlushPendingReport()
{
    mInner->cancelPendingUpdate();
    if (mState == mLastState || !mLastEvent)
        return;
    // Recorded before the handler runs, so a handler that throws or flushes again does not get the
    // same change twice.
    mLastState = mState;
    if (mState)
        MouseGroupEntered(*mLastEvent);
    else
        MouseGroupExited(*mLastEvent);
}

SmartComponentMouseGroup::SmartComponentMouseGroup(const std::string& name)
    : SmartComponent(name)
    , MouseEnterGroup(this)
{
    RegisterSignal("MouseEnterVoid", &mSignalEnter);
    RegisterSignal("MouseExitVoid", &mSignalExit);
}

SmartComponentMouseGroup::~SmartComponentMouseGroup() = default;

// ---- meter --------------------------------------------------------------------------------

CpuMeter::CpuMeter(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId)
    : SmartComponent(name)
    , IViewControlled(generator, paramId, this)
{
}

void CpuMeter::UpdateViewFromModel(std::uint32_t paramId)
{
    const float value = GetParamController(paramId)->GetValue();
    // Rounds to tenths: 0.27 gives 3.2 and so level 3. Changes within the same tenth cause no
    // repaint.
    const int level = static_cast<int>(value * 10.0f + 0.5f);
    if (level != mLevel)
    {
        mLevel = level;
        repaint();
    }
}

void CpuMeter::Paint(juce::Graphics& graphics)
{
    graphics.setColour(GetBackgroundColour());
    graphics.fillRect(0, 0, getWidth(), getHeight());
    // Bar and gap are both a pixels wide. A width of 303 gives a = 10, with bars starting at x =
    // 11, 31, 51 and so on; a width below 33 gives a = 0 and no visible bar.
    const int a = (getWidth() - 3) / 30;
    graphics.setColour(GetForegroundColour());
    // The bound is inclusive, so level 0 still draws one bar and level 10 draws eleven.
    for (int i = 0; i <= mLevel; ++i)
        graphics.fillRect(a + 1 + 2 * a * i, a + 1, a, getHeight() - 2 * a - 2);
}

// ---- colour selector ----------------------------------------------------------------------

ColorSelector::ColorSelector()
    // Put on the desktop when the builder shows it.
    : juce::DocumentWindow("Color Selector", juce::Colours::white, juce::DocumentWindow::allButtons, false)
{
    mPicker.addChangeListener(this);
    RegisterSignal("ColorChanged", &mSignalChanged);
}

ColorSelector::~ColorSelector()
{
    mPicker.removeChangeListener(this);
    // The picker is a member and is destroyed before the window base, so the content is detached
    // while it still exists.
    clearContentComponent();
}

void ColorSelector::ShowCurrentEntry()
{
    if (mIndex < 0 || static_cast<std::size_t>(mIndex) >= mEntries.size())
        return;
    const Entry& entry = mEntries[static_cast<std::size_t>(mIndex)];
    setName("Color Selector : " + ToJuceString(entry.mName));
    // Without a notification, showing an entry neither rewrites the file nor emits the signal.
    mPicker.setCurrentColour(entry.mColour, juce::dontSendNotification);
}

std::string ColorSelector::ColourFilePath()
{
    std::string folder;
    Platform::GetKnownFolder(Platform::KnownFolder::ProgramData, folder);
    folder += "/Velmora/" + Resources::GetInstance()->GetProductName();
    std::error_code error;
    // The error code overload does not throw; if the folder is unavailable, opening the file fails
    // and the write is skipped.
    std::filesystem::create_directories(folder, error);
    return folder + "/color.txt";
}

void ColorSelector::WriteColourFile() const
{
    std::ofstream file(ColourFilePath(), std::ios::trunc);
    if (!file.is_open())
        return;
    for (const Entry& entry : mEntries)
    {
        char hex[16];
        // An opaque colour with red 10, green 20 and blue 30 in hex is written as "ff102030".
        std::snprintf(hex, sizeof(hex), "%x", static_cast<unsigned>(entry.mColour.getARGB()));
        file << entry.mName << " : " << hex << "\n";
    }
}

void ColorSelector::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    try
    {
        // Without a valid index no entry changes, but the file is still written and the signal
        // still emitted.
        if (mIndex >= 0 && static_cast<std::size_t>(mIndex) < mEntries.size() && source == &mPicker)
        {
            juce::Colour colour = mPicker.getCurrentColour();
            if ((kPickerFlags & juce::ColourSelector::showAlphaChannel) == 0)
                colour = colour.withAlpha(static_cast<juce::uint8>(255));
            mEntries[static_cast<std::size_t>(mIndex)].mColour = colour;
        }
        WriteColourFile();
        mSignalChanged();
    }
    catch (const std::exception& error)
    {
        CLog::GetInstance()->Log("gui", kLogError, "Exception in the colour selector: ", error.what());
    }
}

void ColorSelector::StepEntry(int direction)
{
    if (mEntries.empty())
        return;
    const int count = static_cast<int>(mEntries.size());
    // C++ keeps the sign of a remainder, hence the second addition: with 3 entries, stepping back
    // from 0 gives -1, then 2.
    mIndex = ((mIndex + direction) % count + count) % count;
    ShowCurrentEntry();
}

bool ColorSelector::keyStateChanged(bool /*isKeyDown*/)
{
    // This runs on presses and releases alike, so the current key state is queried. Backspace wins
    // when both keys are down.
    if (juce::KeyPress::isKeyCurrentlyDown(juce::KeyPress::backspaceKey))
        StepEntry(-1);
    else if (juce::KeyPress::isKeyCurrentlyDown(juce::KeyPress::spaceKey))
        StepEntry(1);
    return true;
}

} // namespace Velmora::JuceVelmoraLib
