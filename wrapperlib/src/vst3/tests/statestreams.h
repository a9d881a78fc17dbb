#pragma once

// Host streams that read back a state chunk the way some hosts' streams do: a short last read
// answered with a failure (as a C file stream does), or a read that reports more than it was
// asked for.

#include "wrapperlib/src/vst3/tests/vst3testhost.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Velmora::WrapperLib::Tests {

class OddReadStream final : public Steinberg::IBStream
{
public:
    enum class Kind
    {
        kShortReadFails, // fewer bytes than asked: the bytes and kResultFalse
        kOverReports,    // the bytes, and a count past the size asked for
    };
    OddReadStream(std::string bytes, Kind kind) : mBytes(std::move(bytes)), mKind(kind) {}
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        return PluginTest::QueryOne<Steinberg::IBStream>(this, iid, obj);
    }
    PLUGINTEST_REFCOUNT
    Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numRead) override
    {
        const auto available = static_cast<Steinberg::int64>(mBytes.size()) - mPos;
        const auto n = static_cast<Steinberg::int32>(std::clamp<Steinberg::int64>(available, 0, numBytes));
        if (n > 0)
            std::memcpy(buffer, mBytes.data() + mPos, static_cast<std::size_t>(n));
        mPos += n;
        if (numRead != nullptr)
            *numRead = mKind == Kind::kOverReports && n > 0 ? numBytes + 8 : n;
        return n == numBytes ? Steinberg::kResultOk : Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API write(void*, Steinberg::int32, Steinberg::int32* numWritten) override
    {
        if (numWritten != nullptr)
            *numWritten = 0;
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override
    {
        if (mode == kIBSeekSet)
            mPos = pos;
        else if (mode == kIBSeekCur)
            mPos += pos;
        else
            mPos = static_cast<Steinberg::int64>(mBytes.size()) + pos;
        if (result != nullptr)
            *result = mPos;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override
    {
        if (pos != nullptr)
            *pos = mPos;
        return Steinberg::kResultOk;
    }

private:
    std::string mBytes;
    Kind mKind;
    Steinberg::int64 mPos = 0;
};

} // namespace Velmora::WrapperLib::Tests
