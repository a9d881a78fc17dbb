/*
 * Checks how a parameter value stores, copies, sets and compares its bytes, then how parameter ids
 * split into slot and index, and how a slot's table of internal values uses them. The helpers make
 * numbered byte runs and read a value's content back, so that the tests compare content apart from
 * where it is stored. Refused calls are checked three ways: by the result, by the text caught in
 * the log, and often by the value having stayed as it was.
 */
#include "wrapperlib/src/params/internalparamvalues.h"
#include "wrapperlib/src/params/paramdescriptor.h"
#include "wrapperlib/src/params/paramvalue.h"
#include "wrapperlib/tests/wrappertestsupport.h"

#include <cstring>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

using namespace Velmora::WrapperLib;

namespace {

// Copies the content out through the raw pointer, so the result stays usable after the value
// changes its storage.
std::vector<std::uint8_t> Bytes(const ParamValue& value)
{
    const void* data = nullptr;
    std::uint32_t size = 0;
    value.GetRawData(data, size);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

// Counts up from `first` and wraps after 255: Sequence(300) holds 1 to 255, then 0 at index 255,
// then 1 again.
std::vector<std::uint8_t> Sequence(std::size_t size, std::uint8_t first = 1)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

// Carries a type code that equality does not know, so that comparing two of them reaches the
// branch that throws.
class OddValue : public ParamValue
{
public:
    OddValue() { SetTypeCodeForTest(2); }
};

TEST(ParamValueTest, DefaultIsFloatZeroAndFloatsStayInline)
{
    std::vector<ParamValue> grown(3);
    EXPECT_TRUE(grown[2].IsFloat());
    EXPECT_EQ(grown[2].GetFloat(), 0.0f);
    EXPECT_EQ(grown[2].GetDataSize(), 4u);
    ParamValue value(0.25f);
    // Twenty bytes need a heap buffer; the float set next must give it up, which the zero capacity
    // below shows.
    value.SetData(nullptr, 20);
    value.SetFloat(0.75f);
    EXPECT_EQ(value.GetHeapCapacity(), 0u);
    EXPECT_EQ(value.GetDataSize(), 4u);
    EXPECT_EQ(value.GetFloat(), 0.75f);
}

TEST(ParamValueTest, StorageAndCapacityRules)
{
    struct Step
    {
        std::size_t size;
        // Zero means that the bytes lie inside the value itself, with no heap buffer.
        std::uint64_t capacityAfter;
    };
    // Start from a 100-byte heap buffer, then resize: kept while size <= C <= 2*size.
    const Step steps[] = {{100, 100}, {50, 100}, {100, 100}, {49, 49}, {60, 60}, {30, 60}, {29, 29}, {101, 101},
                          {8, 0},     {5, 0},    {9, 9}};
    // One value runs through all the steps, because each capacity depends on the one before. Size
    // 50 keeps 100 since 100 <= 2*50, but 49 does not since 100 > 98; 60 outgrows 49; 29 drops 60
    // since 60 > 58. Eight bytes still fit inline and nine do not.
    ParamValue value;
    for (const Step& step : steps)
    {
        const std::vector<std::uint8_t> bytes = Sequence(step.size);
        value.SetData(bytes.data(), bytes.size());
        EXPECT_EQ(value.GetHeapCapacity(), step.capacityAfter) << step.size;
        EXPECT_EQ(value.GetDataSize(), step.size);
        EXPECT_EQ(value.GetType(), ParamValue::kType_Data);
        EXPECT_EQ(Bytes(value), bytes) << step.size;
    }
}

TEST(ParamValueTest, NullBytesGiveZeros)
{
    ParamValue value;
    value.SetData(nullptr, 12);
    EXPECT_EQ(Bytes(value), std::vector<std::uint8_t>(12, 0));
    EXPECT_EQ(value.GetHeapCapacity(), 12u);
    const std::vector<std::uint8_t> five = Sequence(5);
    // Five bytes fit inline, so the 12-byte heap buffer has to go.
    value.SetData(five.data(), five.size());
    EXPECT_EQ(value.GetHeapCapacity(), 0u);
    EXPECT_EQ(Bytes(value), five);
}

TEST(ParamValueTest, CopiesAreDeepAndAssignmentFromItself)
{
    ParamValue source;
    const std::vector<std::uint8_t> bytes = Sequence(300);
    source.SetData(bytes.data(), bytes.size());
    ParamValue copy(source);
    EXPECT_EQ(copy, source);
    // By the capacity rule 299 bytes may reuse a 300-byte buffer, so a buffer shared with the
    // source would show here as changed source bytes.
    copy.SetData(bytes.data() + 1, 299);
    EXPECT_EQ(Bytes(source), bytes);
    source = source;
    EXPECT_EQ(Bytes(source), bytes);
    // Setting a value from its own (inline-sized) bytes.
    const void* data = nullptr;
    std::uint32_t size = 0;
    source.GetRawData(data, size);
    // The pointer leads into the 300-byte heap buffer that this call gives up for inline storage:
    // the six bytes must be taken out before the buffer is released.
    source.SetData(data, 6);
    EXPECT_EQ(Bytes(source), Sequence(6));
}

TEST(ParamValueTest, TypedSet)
{
    WrapperTest::LogCapture log;
    ParamValue value;
    value.SetData(nullptr, 10);
    const std::vector<std::uint8_t> three = {7, 8, 9};
    // A shorter typed set overwrites the front and keeps the size: 10 bytes stay 10, with 7, 8, 9
    // followed by seven zeros.
    ASSERT_TRUE(value.Set(three.data(), ParamValue::kType_Data, 3));
    std::vector<std::uint8_t> expected(10, 0);
    expected[0] = 7, expected[1] = 8, expected[2] = 9;
    EXPECT_EQ(Bytes(value), expected);

    const std::vector<std::uint8_t> eleven = Sequence(11);
    EXPECT_FALSE(value.Set(eleven.data(), ParamValue::kType_Data, 11));
    EXPECT_TRUE(log.Contains("param value : data copied is bigger than the buffer size \n[LOG] ## mDataByteSize = "
                             "10\n[LOG] ## inDataSize = 11"));
    EXPECT_EQ(Bytes(value), expected);

    // Unlike SetData, a typed set takes a null source as an error and not as zeros.
    EXPECT_FALSE(value.Set(nullptr, ParamValue::kType_Data, 2));

    const float f = 0.5f;
    // Eight real bytes back the call with size 8 below, so its refusal rests on the size alone.
    std::uint8_t eight[8] = {};
    std::memcpy(eight, &f, 4);
    ParamValue floatValue;
    EXPECT_TRUE(floatValue.Set(eight, ParamValue::kType_Float, 4));
    EXPECT_FALSE(floatValue.Set(eight, ParamValue::kType_Float, 8));
    EXPECT_TRUE(log.Contains("datasize should be 4"));
    EXPECT_EQ(floatValue.GetFloat(), 0.5f);

    // A float value has no data buffer to copy into; it needs SetData first.
    EXPECT_FALSE(floatValue.Set(three.data(), ParamValue::kType_Data, 3));
    EXPECT_TRUE(log.Contains("param value : data copied but buffer not initialized "));
    EXPECT_FALSE(floatValue.Set(three.data(), 5, 3));
    EXPECT_TRUE(log.Contains("\n[LOG] ## mType = 1"));
}

TEST(ParamValueTest, EqualityAndTypeErrors)
{
    WrapperTest::LogCapture log;
    const float f = 1.0f;
    ParamValue asFloat(f);
    ParamValue asData;
    asData.SetData(&f, 4);
    EXPECT_FALSE(asFloat == asData);
    ParamValue shorter;
    shorter.SetData(&f, 3);
    EXPECT_FALSE(asData == shorter);
    EXPECT_TRUE(asFloat.EqualsFloat(1.0f));
    EXPECT_FALSE(asData.EqualsFloat(1.0f));
    EXPECT_TRUE(log.Contains("assert fail  => mType == ::Velmora::Processor::ParamInfo::kType_Float"));
    // The four bytes hold 1.0f, yet reading them as a float through the wrong type gives zero and
    // a log entry.
    EXPECT_EQ(asData.GetFloat(), 0.0f);
    EXPECT_TRUE(log.Contains("type is wrong"));

    OddValue odd;
    const OddValue otherOdd;
    EXPECT_FALSE(odd == asFloat); // types differ: no check of the code
    try
    {
        (void)(odd == otherOdd);
        FAIL() << "no exception";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_STREQ(e.what(), "false");
    }
    EXPECT_TRUE(log.Contains("assert fail  => false"));
}

struct IdCase
{
    std::uint32_t id;
    bool internal;
    std::int32_t slot;
    std::int32_t index;
};

TEST(ParamIdsTest, SplitAndJoin)
{
    // An id is slot * 60000 + index, with the top bit set for internal parameters. 120004 is slot
    // 2, index 4; 59999 is the last index of slot 0 and 60000 the first of slot 1.
    const IdCase cases[] = {{0x80000000u | (2 * 60000 + 5), true, 2, 5},
                            {59999, false, 0, 59999},
                            {60000, false, 1, 0},
                            {7, false, 0, 7},
                            {0x80000001u, true, 0, 1},
                            {120004, false, 2, 4}};
    for (const IdCase& c : cases)
    {
        EXPECT_EQ(InternalParamIds::IsInternalParam(c.id), c.internal) << c.id;
        EXPECT_EQ(InternalParamIds::GetSlot(c.id), c.slot) << c.id;
        EXPECT_EQ(InternalParamIds::GetIndexInSlot(c.id), c.index) << c.id;
        EXPECT_EQ(InternalParamIds::MakeParamId(static_cast<std::uint32_t>(c.slot),
                                                static_cast<std::uint32_t>(c.index), c.internal),
                  c.id);
    }
}

TEST(InternalParamValuesTest, AddressesTheSlotEntryAndRefusesHostIds)
{
    WrapperTest::LogCapture log;
    std::vector<ParamDescriptor> descriptors(3);
    // Entry 1 becomes six zero bytes; entries 0 and 2 keep the float that a new descriptor
    // carries, 0.5.
    descriptors[1].mData.SetData(nullptr, 6);
    InternalParamValues slotTwo;
    slotTwo.Fill(descriptors);
    ASSERT_TRUE(slotTwo.IsInitialized());
    EXPECT_EQ(slotTwo.GetValues()[0].GetFloat(), 0.5f);

    // Slot 2's internal parameter 1: the entry is index 1, not 120001.
    const std::uint8_t text[] = {'a', 'b'};
    EXPECT_TRUE(slotTwo.SetValue(0x80000000u | (2 * 60000 + 1), 2, text));
    EXPECT_EQ(Bytes(slotTwo.GetValues()[1]), (std::vector<std::uint8_t>{'a', 'b', 0, 0, 0, 0}));

    const float f = 0.25f;
    EXPECT_TRUE(slotTwo.SetValue(0x80000000u | (2 * 60000 + 2), 4, &f));
    EXPECT_EQ(slotTwo.GetValues()[2].GetFloat(), 0.25f);

    // A host id would have written internal parameter 2: refused, nothing changes.
    const float other = 0.9f;
    EXPECT_FALSE(slotTwo.SetValue(2, 4, &other));
    EXPECT_TRUE(log.Contains("not internal param id"));
    EXPECT_EQ(slotTwo.GetValues()[2].GetFloat(), 0.25f);

    // Three entries have indices 0 to 2, so index 3 is the first one outside, and it throws where
    // other refusals return false.
    EXPECT_THROW(slotTwo.SetValue(0x80000000u | 3, 4, &f), std::out_of_range);
    // The array has two bytes and the call names eight: the size must be refused before the source
    // is read.
    EXPECT_FALSE(slotTwo.SetValue(0x80000000u | 1, 8, text));
    EXPECT_TRUE(log.Contains("nbad size"));

    slotTwo.Clear();
    EXPECT_FALSE(slotTwo.IsInitialized());
    EXPECT_TRUE(slotTwo.GetValues().empty());
}

} // namespace
