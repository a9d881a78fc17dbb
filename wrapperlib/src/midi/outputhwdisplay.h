#pragma once

// What the hardware controllers' two-line display shows: a text from the controller (preset,
// category, split point...) or, for a moment after a hardware knob moved a parameter, that
// parameter's name and value. It writes the text into the "Hardware Display" parameter; the
// output MIDI manager's lcd actions turn it into display messages. Message thread only.

#include "wrapperlib/src/params/paramvalue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Velmora::WrapperLib {

class IParamManager;
class ParamDescriptor;
class ParamMappingMgr;

class OutputHWDisplay
{
public:
    // What the display needs of the edit controller.
    class Host
    {
    public:
        virtual ~Host() = default;
        virtual IParamManager* GetParamManager() = 0;
        // Null for an unknown id.
        virtual const ParamDescriptor* FindParamDescriptor(std::uint32_t paramId) = 0;
        // One step along the mapping of a mappable parameter: its display name (with the slot
        // prefix) and the destination it drives; false to show nothing (FollowMapping below
        // answers it with the controller's mapping manager).
        virtual bool FollowMapping(std::uint32_t paramId, std::string& outName, std::uint32_t& outDestination) = 0;
        // The slot-0 reserved internal data parameter "Hardware Display"; false when there is none.
        virtual bool GetHardwareDisplayParamId(std::uint32_t& outId) = 0;
        virtual void PostParamToMessageThread(std::int32_t messageKind, std::int32_t changeKind, std::uint32_t paramId,
                                              const ParamValue& value) = 0;
        // The product's index in the instrument catalogue.
        virtual std::int32_t GetProductInstrumentIndex() = 0;
        // False while the preset browser controller does not exist; else its browse flag and the
        // display name of the current preset.
        virtual bool GetPresetBrowserState(bool& browsing, std::string& presetDisplayName) = 0;
    };

    // One-shot timers by id; the default runs on JUCE's message thread.
    class Timers
    {
    public:
        virtual ~Timers() = default;
        virtual void Start(int timerId, int intervalMs) = 0;
        virtual void Stop(int timerId) = 0;
        virtual bool IsRunning(int timerId) const = 0;
    };

    static constexpr int kPresetTimer = 0;
    static constexpr int kPresetTimerMs = 1000;
    static constexpr int kParameterTimer = 1;
    static constexpr int kParameterTimerMs = 100;
    static constexpr std::size_t kLineSize = 16;

    // timers null: JUCE timers that call timerCallback.
    explicit OutputHWDisplay(Host& host, std::unique_ptr<Timers> timers = nullptr);
    virtual ~OutputHWDisplay();

    // Shows a text at once (cut to the display parameter's data size).
    void DisplayText(const std::string& text);
    // After a parameter change that came from a hardware knob.
    void ShowParameterValue(std::uint32_t paramId, float value);
    // Never throws.
    virtual void timerCallback(int timerId);
    // Replaces the timers (tests drive them by hand); call on the message thread.
    void SetTimers(std::unique_ptr<Timers> timers);

    const std::string& GetStoredText() const { return mStoredText; }
    // A sink for the texts of the parameter mapping manager's hardware slot selection.
    std::function<void(const std::string&)> TextSink();

    // The mapping step with a parameter mapping manager: false without mappings, with a page of
    // 3 or more, for a parameter that is no mapped source or has several destinations, and
    // without a destination.
    static bool FollowMapping(ParamMappingMgr* mapping, std::uint32_t paramId, std::string& outName,
                              std::uint32_t& outDestination);

    // name + ":\n" cut to 16 bytes, then the value text cut to 16 bytes.
    static std::string ParameterText(const std::string& name, const std::string& valueText);

private:
    bool ValueText(const ParamDescriptor& descriptor, float value, std::string& out) const;

    Host& mHost;
    std::unique_ptr<Timers> mTimers;
    std::string mStoredText;
};

} // namespace Velmora::WrapperLib
