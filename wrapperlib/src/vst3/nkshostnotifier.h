#pragma once

#include <cstdint>

struct AEffect;
namespace Steinberg::Vst {
class IEditController;
}

namespace Velmora {

// The host's VST2 callback: (effect, opcode, index, value, pointer, option).
using Vst2HostCallback = std::intptr_t (*)(AEffect*, int, int, std::intptr_t, void*, float);

// Vendor-specific messages to VST2 hosts with the NKS extension (key colours, key states,
// keyboard split mode).
class NKSHostNotifier
{
public:
    NKSHostNotifier(AEffect* effect, Vst2HostCallback host) : mEffect(effect), mHost(host) {}
    virtual ~NKSHostNotifier() = default;

    virtual bool NotifyKeyColor(std::uint8_t key, std::uint8_t colour);
    virtual bool NotifyKeyState(std::uint8_t note, std::uint8_t on);
    virtual bool NotifySplitMode(std::uint8_t flag);
    virtual bool SendVendorMessage(std::int32_t code, const void* data, std::int64_t length);

    // True only when the host answers a canDo query with 1 ("yes"); 0 and -1 mean no.
    bool CanHostDo(const char* text) const;
    AEffect* GetEffect() const { return mEffect; }
    Vst2HostCallback GetHost() const { return mHost; }

private:
    AEffect* mEffect;
    Vst2HostCallback mHost;
};

// Answers the host's vendor-specific calls of the NKS extension (family in the high 16 bits of
// index, code in the low 16 bits); 0 for every other call.
std::intptr_t HandleHostVendorCall(NKSHostNotifier* notifier, std::int32_t index, std::intptr_t value, void* pointer);

// Hands the notifier to the edit controller when it is the product's; false for any other.
bool GiveNotifierToController(Steinberg::Vst::IEditController* controller, NKSHostNotifier* notifier);

} // namespace Velmora
