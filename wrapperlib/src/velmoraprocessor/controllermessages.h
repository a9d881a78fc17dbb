#pragma once

#include <pluginterfaces/vst/ivstattributes.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <cstdint>

namespace Velmora::WrapperLib {

// The connection-point messages between the edit controller and the audio component:
// id "velmorawrapperlibmsg", one binary attribute "setInternalParam" (u32 id, u32 size N,
// N payload bytes, little-endian) or "ContToProc" (the address of the controller's mapping
// manager, in-process only).
namespace WrapperMessage {

inline constexpr const char* kMessageId = "velmorawrapperlibmsg";
inline constexpr const char* kParamAttribute = "setInternalParam";
inline constexpr const char* kControllerAttribute = "ContToProc";

Steinberg::Vst::IAttributeList* GetAttributes(Steinberg::Vst::IMessage* message);
// The payload points into the message's storage and is valid while the message lives.
bool ReadParamData(Steinberg::Vst::IMessage* message, std::uint32_t& paramId, const void*& payload,
                   std::uint64_t& payloadSize);
// Stamps the id and writes the attribute; scratch is the sender's reusable list.
bool Send(std::uint32_t paramId, const void* payload, std::uint64_t payloadSize, Steinberg::Vst::IMessage* message,
          Steinberg::Vst::IAttributeList* scratch);
// The slot is zeroed by the caller; at most 8 bytes are copied.
bool ReadControllerPointer(Steinberg::Vst::IMessage* message, void** slot);

} // namespace WrapperMessage
} // namespace Velmora::WrapperLib
