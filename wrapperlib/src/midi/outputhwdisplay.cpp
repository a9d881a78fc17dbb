/*
 * Turns a parameter change into a short two-line text and posts it to the hardware display
 * parameter after a delay. ShowParameterValue follows the mapping to the parameter really driven,
 * stores the formatted text and starts the timers; timerCallback later shows that text and, for
 * one product, the preset name after it. Texts of either origin leave through DisplayText, which
 * only posts a parameter change and does no MIDI itself.
 */
#include "wrapperlib/src/midi/outputhwdisplay.h"

#include "basictools/clog.h"
#include "jucevelmoralib/src/timers/messagemultitimer.h"
#include "wrapperlib/src/midi/hardwaremessages.h"
#include "wrapperlib/src/params/iparammanager.h"
#include "wrapperlib/src/params/paramdescriptor.h"
#include "wrapperlib/src/params/parammappingmgr.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

namespace Velmora::WrapperLib {

namespace {

// The message kind and change kind with which display texts are posted.
constexpr std::int32_t kDisplayMessageKind = 0;
constexpr std::int32_t kDisplayChangeKind = 2;

class JuceDisplayTimers : public OutputHWDisplay::Timers, private JuceVelmoraLib::MessageMultiTimer
{
public:
    explicit JuceDisplayTimers(OutputHWDisplay& display) : mDisplay(display) {}
    ~JuceDisplayTimers() override
    {
        // The timers stop here, while timerCallback can still be called on a whole object.
        stopTimer(OutputHWDisplay::kPresetTimer);
        stopTimer(OutputHWDisplay::kParameterTimer);
    }

    void Start(int timerId, int intervalMs) override { startTimer(timerId, intervalMs); }
    void Stop(int timerId) override { stopTimer(timerId); }
    bool IsRunning(int timerId) const override { return isTimerRunning(timerId); }

private:
    void timerCallback(int timerId) override { mDisplay.timerCallback(timerId); }

    OutputHWDisplay& mDisplay;
};

} // namespace

// The default timers receive a display that is still under construction; they only keep the
// reference, and nothing calls back before the first Start.
OutputHWDisplay::OutputHWDisplay(Host& host, std::unique_ptr<Timers> timers)
    : mHost(host), mTimers(timers != nullptr ? std::move(timers) : std::make_unique<JuceDisplayTimers>(*this))
{
}

OutputHWDisplay::~OutputHWDisplay() = default;

std::function<void(const std::string&)> OutputHWDisplay::TextSink()
{
    // The sink holds a bare this, so it must not be called once the display is destroyed.
    return [this](const std::string& text) { DisplayText(text); };
}

std::string OutputHWDisplay::ParameterText(const std::string& name, const std::string& valueText)
{
    // The cut comes after the suffix is added and counts bytes: "Cutoff" gives "Cutoff:\n" whole,
    // and a name of up to 14 bytes keeps both its colon and line break.
    std::string text = (name + ":\n").substr(0, kLineSize);
    text += valueText.substr(0, kLineSize);
    return text;
}

void OutputHWDisplay::SetTimers(std::unique_ptr<Timers> timers)
{
    if (timers != nullptr)
        mTimers = std::move(timers);
}

void OutputHWDisplay::DisplayText(const std::string& text)
{
    std::uint32_t id = 0;
    if (!mHost.GetHardwareDisplayParamId(id))
        return;
    const ParamDescriptor* descriptor = mHost.FindParamDescriptor(id);
    // A data parameter limits the text to its own size; a float or unknown one sets no limit.
    // Taking the smaller of the two below keeps the copy inside the string.
    const std::size_t size =
        descriptor != nullptr && !descriptor->mData.IsFloat() ? static_cast<std::size_t>(descriptor->mData.GetDataSize())
                                                              : text.size();
    ParamValue value;
    value.SetData(text.data(), std::min(text.size(), size));
    mHost.PostParamToMessageThread(kDisplayMessageKind, kDisplayChangeKind, id, value);
}

bool OutputHWDisplay::FollowMapping(ParamMappingMgr* mapping, std::uint32_t paramId, std::string& outName,
                                    std::uint32_t& outDestination)
{
    if (mapping == nullptr)
        return false;
    const auto id = static_cast<std::int32_t>(paramId);
    // The name is written before the checks below, so outName may have changed even when the
    // answer is false.
    outName = mapping->GetMappedParamDisplayName(id, true);
    if (mapping->GetMappables().empty() || mapping->GetWorkingSlot() >= 3)
        return false;
    const auto found = mapping->GetMappables().find(id);
    if (found == mapping->GetMappables().end() || found->second.mMappingCount > 1)
        return false;
    std::int32_t destination = -1;
    if (!mapping->FindMappedParam(found->first, found->second, destination, 0) || destination == -1)
        return false;
    outDestination = static_cast<std::uint32_t>(destination);
    return true;
}

bool OutputHWDisplay::ValueText(const ParamDescriptor& descriptor, float value, std::string& out) const
{
    out.clear();
    if (descriptor.mIsDiscrete)
    {
        const std::size_t count = descriptor.mDiscreteValues.size();
        if (count == 0)
            return false;
        out = descriptor.mDiscreteValues[static_cast<std::size_t>(HardwareMessages::ItemIndex(count, value))];
    }
    else
    {
        // std::clamp would let a NaN through, so non-finite values, infinity included, become 0
        // first.
        const float normalized = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
        out = descriptor.mMapping.FormatValue(descriptor.mMapping.NormalizedToValue(normalized), false);
        if (!out.empty() && !descriptor.mUnitName.empty())
            out += " " + descriptor.mUnitName;
    }
    return !out.empty();
}

void OutputHWDisplay::ShowParameterValue(std::uint32_t paramId, float value)
{
    std::string name;
    std::uint32_t id = paramId;
    const ParamDescriptor* descriptor = mHost.FindParamDescriptor(id);
    // A mapping chain that comes back to a parameter already seen shows nothing.
    std::set<std::uint32_t> seen;
    // Each step replaces both name and descriptor. If 5 drives 40, the name comes from the mapping
    // of 5, while the value is formatted with the descriptor of 40.
    while (descriptor != nullptr && descriptor->mMappable && descriptor->mNbMapping == 1)
    {
        if (!seen.insert(id).second)
        {
            VLOG("midi", kLogError, "OutputHWDisplay: mapping cycle through parameter ", id);
            return;
        }
        std::uint32_t destination = 0;
        if (!mHost.FollowMapping(id, name, destination))
            return;
        id = destination;
        descriptor = mHost.FindParamDescriptor(id);
    }
    // The flag is tested on the parameter at the end of the chain, not on the one that was moved.
    if (descriptor == nullptr || (descriptor->mVstFlags & 1) == 0)
        return;
    // Without a mapping step the name is still empty, and the parameter's own name is used.
    if (name.empty())
    {
        IParamManager* params = mHost.GetParamManager();
        if (params == nullptr)
            return;
        try
        {
            name = params->GetParamInterface(id)->GetName();
        }
        catch (const std::exception&)
        {
            return;
        }
    }
    std::string valueText;
    if (!ValueText(*descriptor, value, valueText))
        return;
    mStoredText = ParameterText(name, valueText);
    // A running timer is left alone, so a moving knob cannot postpone the text for ever: changes
    // at 0, 40 and 80 ms give one text at about 100 ms, that of the last change.
    if (!mTimers->IsRunning(kParameterTimer))
        mTimers->Start(kParameterTimer, kParameterTimerMs);
    // This timer does restart with each change, so the preset name returns about 1000 ms after the
    // last one.
    mTimers->Stop(kPresetTimer);
    if (mHost.GetProductInstrumentIndex() == 1)
        mTimers->Start(kPresetTimer, kPresetTimerMs);
}

void OutputHWDisplay::timerCallback(int timerId)
{
    try
    {
        // JUCE timers repeat until stopped; stopping first makes this one-shot, even if the code
        // below throws.
        mTimers->Stop(timerId);
        if (timerId == kPresetTimer)
        {
            bool browsing = false;
            std::string presetName;
            if (!mHost.GetPresetBrowserState(browsing, presetName))
                throw std::runtime_error("The preset Browser Controller hasn't been created yet");
            DisplayText(browsing ? std::string("Category") : presetName);
        }
        else if (timerId == kParameterTimer)
            DisplayText(mStoredText);
    }
    catch (const std::exception& error)
    {
        VLOG("midi", kLogError, "OutputHWDisplay::timerCallback : ", error.what());
    }
    catch (...)
    {
        VLOG("midi", kLogError, "OutputHWDisplay::timerCallback : unknown exception");
    }
}

} // namespace Velmora::WrapperLib
