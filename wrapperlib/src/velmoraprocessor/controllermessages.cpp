/*
 * Packs and unpacks the VST3 messages exchanged under one shared message id: parameter data, a
 * controller pointer and the editor's shown state. Each kind travels under its own attribute key
 * in the message's attribute list, so a reader returns false when its key is absent. Writers stamp
 * the id before setting attributes, and readers check that id before touching them. Parameter data
 * carries an eight-byte header, which Send writes and ReadParamData verifies before handing out
 * the payload.
 */
#include "wrapperlib/src/velmoraprocessor/controllermessages.h"

#include "basictools/clog.h"

#include <cstring>
#include <limits>
#include <vector>

namespace Velmora::WrapperLib::WrapperMessage {

using Steinberg::kResultOk;
using Steinberg::Vst::IAttributeList;
using Steinberg::Vst::IMessage;

IAttributeList* GetAttributes(IMessage* message)
{
    // A null message and a message without an id both end up as a null id, so one test covers both
    // and strcmp never receives null.
    const char* id = message != nullptr ? message->getMessageID() : nullptr;
    if (id == nullptr)
    {
        VLOG("message", kLogError, "this message has no id");
        return nullptr;
    }
    if (std::strcmp(id, kMessageId) != 0)
    {
        VLOG("message", kLogError, "the msg id received is not correct");
        return nullptr;
    }
    IAttributeList* attributes = message->getAttributes();
    if (attributes == nullptr)
    {
        VLOG("message", kLogError, "could not retrive attributes");
        return nullptr;
    }
    return attributes;
}

// The outputs are written only after every check has passed, so a false return leaves the caller's
// variables untouched. The payload is not copied: it points into the data returned by getBinary,
// so it must not be used after the attribute list releases or replaces that data.
bool ReadParamData(IMessage* message, std::uint32_t& paramId, const void*& payload, std::uint64_t& payloadSize)
{
    IAttributeList* attributes = GetAttributes(message);
    if (attributes == nullptr)
        return false;
    const void* data = nullptr;
    Steinberg::uint32 length = 0;
    if (attributes->getBinary(kParamAttribute, data, length) != kResultOk || data == nullptr)
    {
        VLOG("internal", kLogInfo, "get binary of vst3 message to processor failed, maybe no attribute of this type ");
        return false;
    }
    // The header takes eight bytes, four for the parameter id and four for the payload size.
    // Exactly eight is valid and means an empty payload; anything shorter would make the copies
    // below read past the end.
    if (length < 8)
    {
        VLOG("message", kLogError, "incoherent data sizes ");
        return false;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::uint32_t id = 0;
    std::uint32_t sizeField = 0;
    // memcpy avoids assuming that the attribute data is aligned for 32-bit reads. The words are in
    // native byte order, just as Send writes them.
    std::memcpy(&id, bytes, 4);
    std::memcpy(&sizeField, bytes + 4, 4);
    const std::uint64_t size = static_cast<std::uint64_t>(length) - 8;
    // The recorded size must match what follows the header: a 12-byte attribute has to hold 4
    // here, since 12 - 8 = 4.
    if (sizeField != size)
    {
        const std::uint32_t paramid = id;
        VLOG("message", kLogError, "incoherent data sizes ", VLOG_VAR(size), ::Velmora::LogDetail::MakeWatch("uintdata[1]", sizeField),
             VLOG_VAR(paramid));
        return false;
    }
    paramId = id;
    payloadSize = size;
    payload = bytes + 8;
    return true;
}

bool Send(std::uint32_t paramId, const void* payload, std::uint64_t payloadSize, IMessage* message,
          IAttributeList* scratch)
{
    if (message == nullptr)
        return false;
    message->setMessageID(kMessageId);
    IAttributeList* attributes = message->getAttributes();
    if (attributes == nullptr)
    {
        VLOG("message", kLogError, "could not retrive attributes");
        return false;
    }
    // Keeps header plus payload within the 32-bit size that setBinary takes, so the largest
    // payload is 4294967287 bytes. A null payload is accepted only when its size is zero.
    if (payloadSize > std::numeric_limits<std::uint32_t>::max() - 8u || (payloadSize > 0 && payload == nullptr))
    {
        VLOG("internal", kLogError, "set binary of vst3 message to processor failed: ");
        return false;
    }
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(payloadSize) + 8);
    const auto size32 = static_cast<std::uint32_t>(payloadSize);
    std::memcpy(buffer.data(), &paramId, 4);
    std::memcpy(buffer.data() + 4, &size32, 4);
    if (payloadSize > 0)
        std::memcpy(buffer.data() + 8, payload, static_cast<std::size_t>(payloadSize));

    // The local buffer is the default source. With a scratch list, the bytes are stored there and
    // read back, and that copy is sent instead; if either step fails, the local buffer is still
    // used.
    const void* stored = buffer.data();
    Steinberg::uint32 storedSize = static_cast<Steinberg::uint32>(buffer.size());
    if (scratch != nullptr && scratch->setBinary(kParamAttribute, buffer.data(), storedSize) == kResultOk)
    {
        const void* copy = nullptr;
        Steinberg::uint32 copySize = 0;
        if (scratch->getBinary(kParamAttribute, copy, copySize) == kResultOk && copy != nullptr)
        {
            stored = copy;
            storedSize = copySize;
        }
    }
    if (attributes->setBinary(kParamAttribute, stored, storedSize) != kResultOk)
    {
        VLOG("internal", kLogError, "set binary of vst3 message to processor failed: ");
        return false;
    }
    return true;
}

bool ReadControllerPointer(IMessage* message, void** slot)
{
    IAttributeList* attributes = GetAttributes(message);
    if (attributes == nullptr)
        return false;
    const void* data = nullptr;
    Steinberg::uint32 length = 0;
    if (slot != nullptr && attributes->getBinary(kControllerAttribute, data, length) == kResultOk && data != nullptr)
    {
        // The cap keeps a longer attribute from writing past the caller's slot. Only the pointer's
        // bytes are copied, so no reference count changes here.
        std::memcpy(slot, data, length < sizeof(void*) ? length : sizeof(void*));
        return true;
    }
    VLOG("internal", kLogInfo,
         "get binary of ControllerToProcessor message failed, maybe no attribute of this type ");
    return false;
}

bool SetEditorShown(IMessage* message, bool shown, const std::vector<std::uint32_t>* shownDisplays)
{
    if (message == nullptr)
        return false;
    message->setMessageID(kMessageId);
    IAttributeList* attributes = message->getAttributes();
    if (attributes == nullptr || attributes->setInt(kEditorAttribute, shown ? 1 : 0) != kResultOk)
        return false;
    // Without a list the attribute is not set, which lets the reader tell "no list given" from
    // "list with no entries".
    if (shownDisplays == nullptr)
        return true;
    // An empty list is a list still: one unused word keeps the attribute's data non-null.
    const std::uint32_t none = 0;
    const void* data = shownDisplays->empty() ? static_cast<const void*>(&none) : shownDisplays->data();
    // For an empty list the size is 0, so the placeholder word is never counted as an entry.
    const auto size = static_cast<Steinberg::uint32>(shownDisplays->size() * sizeof(std::uint32_t));
    return attributes->setBinary(kShownDisplaysAttribute, data, size) == kResultOk;
}

bool ReadEditorShown(IMessage* message, bool& shown, std::vector<std::uint32_t>* shownDisplays,
                     bool* hasShownDisplays)
{
    const char* id = message != nullptr ? message->getMessageID() : nullptr;
    // Does the same id check as GetAttributes but without logging, so a message of another kind is
    // turned down silently.
    IAttributeList* attributes = id != nullptr && std::strcmp(id, kMessageId) == 0 ? message->getAttributes() : nullptr;
    Steinberg::int64 value = 0;
    if (attributes == nullptr || attributes->getInt(kEditorAttribute, value) != kResultOk)
        return false;
    shown = value != 0;
    const void* data = nullptr;
    Steinberg::uint32 size = 0;
    // Zero size counts as a present list even if the data comes back null, matching the empty list
    // that SetEditorShown can send.
    const bool named = attributes->getBinary(kShownDisplaysAttribute, data, size) == kResultOk &&
                       (data != nullptr || size == 0);
    if (hasShownDisplays != nullptr)
        *hasShownDisplays = named;
    if (shownDisplays != nullptr)
    {
        // Cleared even when no list came, so old entries never survive a successful read.
        shownDisplays->clear();
        if (named && data != nullptr)
        {
            // Integer division drops trailing bytes that don't fill an entry: 10 bytes give 2
            // entries, and only 8 bytes are copied.
            shownDisplays->resize(size / sizeof(std::uint32_t));
            std::memcpy(shownDisplays->data(), data, shownDisplays->size() * sizeof(std::uint32_t));
        }
    }
    return true;
}

} // namespace Velmora::WrapperLib::WrapperMessage
