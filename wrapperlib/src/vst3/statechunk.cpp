/*
 * Moves a preset record between its text archive and a host stream, and brings restored float
 * values into range. Saving serialises the whole record in memory and hands it over in one write.
 * Restoring first gathers the stream into a string and parses that afterwards, so an oversized or
 * misreporting stream is turned away before a record is touched.
 */
#include "wrapperlib/src/vst3/statechunk.h"

#include "basictools/clog.h"

#include <cctype>
#include <cmath>
#include <sstream>

namespace Velmora::WrapperLib {

using namespace Steinberg;
using JuceVelmoraLib::PresetData;

bool WritePresetDataToStream(IBStream* stream, const PresetData& record)
{
    std::ostringstream text;
    PresetData::SaveToStream(text, record);
    const std::string bytes = text.str();
    int32 written = 0;
    if (stream->write(const_cast<char*>(bytes.data()), static_cast<int32>(bytes.size()), &written) != kResultOk ||
        written != static_cast<int32>(bytes.size()))
    {
        VLOG("preset", kLogError, "error while writing in IBstream");
        return false;
    }
    return true;
}

bool ReadStateChunk(IBStream* stream, std::string& bytes, const char* name)
{
    bytes.clear();
    // 64 KiB per read, so a chunk that fills the 16 MiB limit takes at least 256 passes.
    char buffer[65536];
    for (;;)
    {
        // A stream may answer a short last read with a failure: what it delivered counts.
        int32 read = 0;
        const tresult result = stream->read(buffer, sizeof(buffer), &read);
        if (read > static_cast<int32>(sizeof(buffer)))
        {
            VLOG("state", kLogError, name, " refused: the stream reported more bytes than asked for");
            return false;
        }
        if (read > 0)
            bytes.append(buffer, static_cast<std::size_t>(read));
        // Checked after each append, so the string passes the limit by less than one buffer before
        // reading stops; exactly 16777216 bytes are still accepted.
        if (bytes.size() > kMaxStateChunkSize)
        {
            VLOG("state", kLogError, name, " refused: larger than ", kMaxStateChunkSize,
                 " bytes; the previous state is kept");
            return false;
        }
        if (result != kResultOk || read <= 0)
            return true;
    }
}

float RestoredStateValue(const ParamDescriptor& desc, bool internal, float value)
{
    // NaN compares false with every bound, so it is replaced before the clamp rather than left to
    // it.
    const float fallback = desc.mData.IsFloat() ? desc.mData.GetFloat() : 0.0f;
    return desc.ClampToRange(std::isnan(value) ? fallback : value, internal);
}

bool ReadPresetDataFromBytes(const std::string& bytes, PresetData& record, std::string& error)
{
    try
    {
        std::istringstream text(bytes);
        PresetData::LoadFromStream(record, text);
        // A record that lacks a value reads the next token as that value and ends early: only
        // blanks may follow a whole record.
        std::streambuf* rest = text.rdbuf();
        for (int c = rest->sgetc(); c != std::char_traits<char>::eof(); c = rest->snextc())
            if (!std::isspace(c))
            {
                // The record is already filled here, so callers must look at the result before
                // using it.
                error = "text after the record";
                return false;
            }
        return true;
    }
    catch (const std::exception& failure)
    {
        error = failure.what();
        return false;
    }
}

} // namespace Velmora::WrapperLib
