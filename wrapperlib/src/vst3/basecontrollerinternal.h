// What the edit controller's files share: names, the message that carries a change to the
// message thread and its listener, small file helpers and the state sync's time-out. Only the controller's own
// files include it.
#pragma once

#include "wrapperlib/src/vst3/basecontroller.h"
#include "wrapperlib/src/vst3/midilearnfile.h"

#include "basictools/clog.h"
#include "jucevelmoralib/src/timers/messagetimer.h"

#include <fstream>
#include <string>

namespace Velmora::WrapperLib {

namespace ControllerInternal {

inline constexpr const char* kHostWrapperName = "Velmora AAX Wrapper";

// Index of "StateSynchronisation" and "Mono" in the common control table.
inline constexpr std::size_t kCommonStateSynchronisation = 8;
inline constexpr std::size_t kCommonMono = 12;
inline constexpr std::size_t kReservedMidiController = 2;

// One change for the message thread; owns a copy of the value.
class PostParamMessage : public juce::Message
{
public:
    PostParamMessage(int kind, int changeKind, std::uint32_t id, const ParamValue& value)
        : mKind(kind), mChangeKind(changeKind), mId(id), mValue(value)
    {
    }
    int mKind;
    int mChangeKind;
    std::uint32_t mId;
    ParamValue mValue;
};

inline bool CanOpen(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return file.good();
}

inline std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

inline std::string ValueText(const ParamValue& value)
{
    if (value.IsFloat())
        return std::to_string(value.GetFloat());
    return value.GetDataSize() == 4 ? std::string("4 bytes") : std::string("Data");
}

} // namespace ControllerInternal

// Applies the changes posted to the message thread.
class BaseController::MessageListener : public juce::MessageListener
{
public:
    explicit MessageListener(BaseController& owner) : mOwner(owner) {}
    void handleMessage(const juce::Message& message) override
    {
        const auto* change = dynamic_cast<const ControllerInternal::PostParamMessage*>(&message);
        if (change == nullptr)
            return;
        try
        {
            mOwner.ApplyPosted(change->mKind, change->mChangeKind, change->mId, change->mValue);
        }
        catch (const std::exception& error)
        {
            VLOG("internal", kLogError, "exception in a posted parameter change : ", error.what());
        }
        catch (...)
        {
            VLOG("internal", kLogError, "exception in a posted parameter change");
        }
    }

private:
    BaseController& mOwner;
};

// Ends a restored state that the audio component never confirmed.
class BaseController::StateSyncTimer final : public JuceVelmoraLib::MessageTimer
{
public:
    explicit StateSyncTimer(BaseController& owner) : mOwner(owner) {}
    void timerCallback() override
    {
        try
        {
            stopTimer();
            if (mOwner.mStateSyncStep.load() == 2)
                mOwner.EndStateSync("no confirmation from the audio component (time-out)");
        }
        catch (...)
        {
            VLOG("state", kLogError, "exception in the state synchronisation timer");
        }
    }

private:
    BaseController& mOwner;
};

} // namespace Velmora::WrapperLib
