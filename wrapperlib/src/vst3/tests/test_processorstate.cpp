// The audio component's state chunk read from host streams that answer reads oddly.
#include "wrapperlib/src/vst3/baseprocessor.h"
#include "wrapperlib/src/vst3/tests/statestreams.h"

#include "jucevelmoralib/src/preset/presetdata.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace Steinberg;
using namespace Velmora::WrapperLib;
using Velmora::JuceVelmoraLib::PresetData;

// What a host's stream delivered is the chunk, whatever the read answered; a count past what
// was asked for is a broken stream and the cached state stays as it was.
TEST(ProcessorState, ChunksFromStreamsThatReadOddly)
{
    PresetData saved;
    saved.mId.mName = "Warm Pad";
    saved.mId.mPack = "Strings";
    saved.mValues["Level"] = 0.75f;
    std::ostringstream text;
    PresetData::SaveToStream(text, saved);
    const std::string chunk = text.str();

    using Kind = Tests::OddReadStream::Kind;
    const struct Case
    {
        const char* name;
        Kind kind;
        tresult result;
        bool cached;
    } cases[] = {{"a short last read answered with a failure", Kind::kShortReadFails, kResultOk, true},
                 {"a read reporting more than asked for", Kind::kOverReports, kResultFalse, false}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        auto* processor = new BaseProcessor();
        auto* stream = new Tests::OddReadStream(chunk, k.kind);
        EXPECT_EQ(processor->setState(stream), k.result);
        stream->release();
        EXPECT_EQ(processor->mHasCachedState, k.cached);
        if (k.cached)
        {
            EXPECT_EQ(processor->mCachedState.mId.mName, "Warm Pad");
            EXPECT_EQ(processor->mCachedState.mId.mPack, "Strings");
            ASSERT_EQ(processor->mCachedState.mValues.count("Level"), 1u);
            EXPECT_FLOAT_EQ(processor->mCachedState.mValues.at("Level"), 0.75f);
        }
        processor->release();
    }
}

// A chunk is one whole record: an empty one, one whose last value is missing (its reader would
// take the next field for that value and stop early) or one with anything but blanks after it is
// refused, and the cached state stays as it was.
TEST(ProcessorState, OnlyAWholeRecordIsTaken)
{
    PresetData saved;
    saved.mValues["Level"] = 0.75f;
    saved.mStrings["Name"] = "Pad";
    std::ostringstream text;
    PresetData::SaveToStream(text, saved);
    const std::string whole = text.str();
    std::string missing = whole;
    const std::size_t value = missing.find(" 5 Level ") + 9;
    missing.erase(value, missing.find(' ', value) + 1 - value);
    const struct Case
    {
        const char* name;
        std::string chunk;
        tresult result;
    } cases[] = {{"no bytes", "", kResultFalse},
                 {"a whole record", whole, kResultOk},
                 {"a whole record and blanks", whole + " \n\n", kResultOk},
                 {"the last value missing", missing, kResultFalse},
                 {"text after the record", whole + "5 Level 0.5\n", kResultFalse}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        auto* processor = new BaseProcessor();
        auto* stream = new PluginTest::ByteStream(k.chunk);
        EXPECT_EQ(processor->setState(stream), k.result);
        stream->release();
        EXPECT_EQ(processor->mHasCachedState, k.result == kResultOk);
        processor->release();
    }
}

} // namespace
