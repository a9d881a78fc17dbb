#pragma once

#include <pluginterfaces/vst/ivstattributes.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <cstdint>
#include <vector>

namespace Velmora::WrapperLib {

// The connection-point messages between the edit controller and the audio component:
// id "velmorawrapperlibmsg", one binary attribute "setInternalParam" (u32 id, u32 size N,
// N payload bytes, little-endian), "ContToProc" (the address of the controller's mapping
// manager, in-process only) or "EditorShown" (an integer: 1 while the controller's editor is
// attached to a host window, 0 once it is removed; with it "ShownDisplays", the ids of the engine's
// display values that the editor's controls show, u32 each in the host's byte order).
namespace WrapperMessage {

inline constexpr const char* kMessageId = "velmorawrapperlibmsg";
inline constexpr const char* kParamAttribute = "setInternalParam";
inline constexpr const char* kControllerAttribute = "ContToProc";
inline constexpr const char* kEditorAttribute = "EditorShown";
inline constexpr const char* kShownDisplaysAttribute = "ShownDisplays";

Steinberg::Vst::IAttributeList* GetAttributes(Steinberg::Vst::IMessage* message);
// The payload points into the message's storage and is valid while the message lives.
bool ReadParamData(Steinberg::Vst::IMessage* message, std::uint32_t& paramId, const void*& payload,
                   std::uint64_t& payloadSize);
// Stamps the id and writes the attribute; scratch is the sender's reusable list.
bool Send(std::uint32_t paramId, const void* payload, std::uint64_t payloadSize, Steinberg::Vst::IMessage* message,
          Steinberg::Vst::IAttributeList* scratch);
// The slot is zeroed by the caller; at most 8 bytes are copied.
bool ReadControllerPointer(Steinberg::Vst::IMessage* message, void** slot);
// Stamps the id and writes the editor's state, and the display values it shows when given.
bool SetEditorShown(Steinberg::Vst::IMessage* message, bool shown,
                    const std::vector<std::uint32_t>* shownDisplays = nullptr);
// False when the message carries no editor state. shownDisplays (when given) receives the
// display values the editor shows; hasShownDisplays tells whether the message named them.
bool ReadEditorShown(Steinberg::Vst::IMessage* message, bool& shown,
                     std::vector<std::uint32_t>* shownDisplays = nullptr, bool* hasShownDisplays = nullptr);

} // namespace WrapperMessage
} // namespace Velmora::WrapperLib
