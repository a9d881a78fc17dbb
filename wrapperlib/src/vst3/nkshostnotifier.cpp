/*
 * Sends NKS vendor messages to a VST2 host and answers the host's own vendor calls. The Notify
 * methods pack their arguments into bytes and go through the virtual SendVendorMessage, which asks
 * the host for the extension before each send. HandleHostVendorCall works the other way and keeps
 * no state between calls.
 */
#include "wrapperlib/src/vst3/nkshostnotifier.h"

#include <cstring>
#include <iostream>

namespace Velmora {

namespace {
constexpr int kAudioMasterVendorSpecific = 35;
constexpr int kAudioMasterCanDo = 37;
constexpr std::int32_t kVendorMessageBase = 0x4B490000;
} // namespace

bool NKSHostNotifier::CanHostDo(const char* text) const
{
    if (mHost == nullptr)
        return false;
    return mHost(mEffect, kAudioMasterCanDo, 0, 0, const_cast<char*>(text), 0.0f) == 1;
}

bool NKSHostNotifier::NotifyKeyColor(std::uint8_t key, std::uint8_t colour)
{
    const std::uint8_t bytes[2] = {key, colour};
    return SendVendorMessage(20, bytes, 2);
}

bool NKSHostNotifier::NotifyKeyState(std::uint8_t note, std::uint8_t on)
{
    const std::uint8_t bytes[2] = {note, on};
    return SendVendorMessage(19, bytes, 2);
}

bool NKSHostNotifier::NotifySplitMode(std::uint8_t flag)
{
    const std::uint8_t bytes[1] = {flag};
    return SendVendorMessage(22, bytes, 1);
}

// The Notify methods pass arrays from their own stack, so the host can read the data only during
// the call. The index is the base plus the code: 20 gives 0x4B490014.
bool NKSHostNotifier::SendVendorMessage(std::int32_t code, const void* data, std::int64_t length)
{
    if (mHost == nullptr)
        return false;
    if (mEffect == nullptr || !CanHostDo("NIMKPIVendorSpecificCallbacks"))
        return false;
    return mHost(mEffect, kAudioMasterVendorSpecific, kVendorMessageBase + code, static_cast<std::intptr_t>(length),
                 const_cast<void*>(data), 0.0f) == 1;
}

std::intptr_t HandleHostVendorCall(NKSHostNotifier* /*notifier*/, std::int32_t index, std::intptr_t value,
                                   void* pointer)
{
    // Made unsigned first so that the shift brings in zeros: 0x4E69000D splits into family 0x4E69
    // and code 13.
    const auto family = static_cast<std::uint32_t>(index) >> 16;
    const auto code = static_cast<std::uint32_t>(index) & 0xFFFFu;
    auto* bytes = static_cast<std::uint8_t*>(pointer);
    // A null pointer still gives 1, which tells the host that the code is known. Otherwise nine
    // bytes are written: the size in the first eight, the flag in the ninth.
    const auto sizeAndFlag = [&](std::uint64_t size, std::uint8_t flag) {
        if (bytes != nullptr)
        {
            std::memcpy(bytes, &size, 8);
            bytes[8] = flag;
        }
        return std::intptr_t{1};
    };
    if (family == 0x4E49 && bytes != nullptr)
    {
        switch (code)
        {
        case 12: { const std::int32_t v = 3; std::memcpy(bytes, &v, 4); return 1; }
        case 13: { const std::int32_t v = 0; std::memcpy(bytes, &v, 4); return 1; }
        case 28: bytes[0] = 1; return 1;
        case 32: { const std::int64_t v = 1; std::memcpy(bytes, &v, 8); return 1; }
        default: return 0;
        }
    }
    if (family == 0x4E69)
    {
        // The sizes agree with what the 0x4E49 branch writes: 4 bytes for codes 12 and 13, 1 for
        // 28 and 8 for 32.
        switch (code)
        {
        case 12: return sizeAndFlag(4, 0);
        case 13: return sizeAndFlag(4, 1);
        case 22:
        case 28: return sizeAndFlag(1, 0);
        case 32: return sizeAndFlag(8, 1);
        default: return 0;
        }
    }
    if (family == 0x6E69 && bytes != nullptr)
    {
        // The value has to equal the number of bytes copied below; with any other length the call
        // falls through to 0.
        if (code == 13 && value == 4)
        {
            std::int32_t mode = 0;
            std::memcpy(&mode, bytes, 4);
            const char* word = mode == 2 ? "compact" : mode == 1 ? "big" : "not embedded";
            std::cout << "Set the plugin to " << word << " view" << std::endl;
            return 1;
        }
        if (code == 32 && value == 8)
        {
            std::int64_t version = 0;
            std::memcpy(&version, bytes, 8);
            std::cout << "Current host version is: " << version << std::endl;
            return 1;
        }
    }
    return 0;
}

} // namespace Velmora
