/*
 * Checks how parameter ids resolve to descriptors, and the name, MIDI controller and engine
 * lookups built on them. An id is slot * 60000 + index, with the top bit set for an internal
 * parameter; the proxy turns the slot into a description from the process-wide array and the
 * description supplies the descriptor. Most of these tests share a fixture that adds one
 * description to that array and maps it to slots 0 and 2, leaving slot 1 empty for the failure
 * paths. Failures are checked by result and by captured log text, so a change of wording breaks
 * tests too.
 */
#include "basictools/cexception.h"
#include "wrapperlib/src/params/parameterdescriptors.h"
#include "wrapperlib/tests/wrappertestsupport.h"

#include <atomic>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

using namespace Velmora::WrapperLib;

namespace {

ParamDescriptor Named(const std::string& name)
{
    ParamDescriptor descriptor;
    descriptor.mName = name;
    descriptor.mDisplayName = name;
    return descriptor;
}

// One description at a fresh array index, with host parameters A B C and internal X Y.
class DescriptionFixture : public ::testing::Test
{
protected:
    // The array outlives each test and nothing is removed from it afterwards, so every test takes
    // a new entry at the end. Reusing one would append A B C to the parameters of the test before.
    // The index starts at 2 or higher, clear of index 0, which the array refuses to hand out.
    void SetUp() override
    {
        InstrumentParamDescArray* array = InstrumentParamDescArray::GetInstance();
        mIndex = static_cast<std::int32_t>(array->Size() < 2 ? 2 : array->Size());
        array->Resize(static_cast<std::size_t>(mIndex) + 1);
        // Taken after Resize, because the entry does not exist before it.
        mDesc = &array->At(static_cast<std::size_t>(mIndex));
        for (const char* name : {"A", "B", "C"})
        {
            // The size before push_back is the index the new descriptor will get: A is 0, B is 1,
            // C is 2.
            mDesc->mNameToParamIndex[name] = static_cast<std::int32_t>(mDesc->mVstParamDescriptors.size());
            mDesc->mVstParamDescriptors.push_back(Named(name));
        }
        for (const char* name : {"X", "Y"})
        {
            // Internal entries carry the flag in the stored index, so Y is 1 | 0x80000000 =
            // 0x80000001, which is negative once cast to int32.
            mDesc->mNameToParamIndex[name] =
                static_cast<std::int32_t>(mDesc->mInternalParamDescriptors.size() | kInternalParamFlag);
            mDesc->mInternalParamDescriptors.push_back(Named(name));
        }
        // Two slots share one description, so a lookup through slot 2 shows whether the slot
        // offset is added and removed correctly.
        mProxy.SetInstrumentIndexForSlot(0, mIndex);
        mProxy.SetInstrumentIndexForSlot(2, mIndex);
    }

    std::int32_t mIndex = 0;
    InstrumentParamDesc* mDesc = nullptr;
    InstrumentParamDescProxy mProxy;
    WrapperTest::LogCapture mLog;
};

TEST(ParamDescriptorTest, Defaults)
{
    const ParamDescriptor d;
    EXPECT_TRUE(d.mMidiAssignable);
    EXPECT_FALSE(d.mMappable);
    EXPECT_EQ(d.mNbMapping, 1);
    EXPECT_FALSE(d.mMapAssignable || d.mIsMappingParam || d.mIsMappingAmountParam || d.mIsMacroNameParam ||
                 d.mIsDiscrete);
    EXPECT_TRUE(d.mData.IsFloat());
    EXPECT_EQ(d.mData.GetFloat(), 0.5f);
    EXPECT_EQ(d.mData.GetDataSize(), 4u);
    EXPECT_EQ(d.mResetValueNorm, 0.5f);
    // 11 is binary 1011, so flags 0, 1 and 3 are on by default.
    EXPECT_EQ(d.mFlags.to_ulong(), 11u);
    EXPECT_EQ(d.mVstFlags, 1);
    EXPECT_EQ(d.mUnit, kUnitNoUnit);
    EXPECT_TRUE(d.mUnitName.empty());
    EXPECT_EQ(d.mProcessorId, -1);
    EXPECT_EQ(d.mProcessorParamId, -1);
    EXPECT_EQ(d.mSingleId, -1);
    EXPECT_TRUE(d.mTransmitToEngine);
    EXPECT_EQ(d.mMapping.GetMin(), 0.0f);
    EXPECT_EQ(d.mMapping.GetMax(), 1.0f);
    EXPECT_EQ(d.mMapping.GetPrecision(), -1);
    EXPECT_EQ(d.mMapping.GetFineTunePrecision(), -1);
    EXPECT_FLOAT_EQ(d.mMapping.NormalizedToValue(0.3f), 0.3f);
    // A bitset throws for a position at or past its size, so this holds the flag set to at most 14
    // bits.
    EXPECT_THROW((void)d.mFlags.test(14), std::out_of_range);
}

TEST(ParamDescriptorTest, CopyIsDeepAndMoveEmptiesTheSource)
{
    ParamDescriptor source = Named("Cutoff");
    source.mDiscreteValues = {"a", "b"};
    source.mVersionedItemLists.push_back({"1.0", {"x"}, {3}});
    std::vector<std::uint8_t> bytes(300, 0x5A);
    source.mData.SetData(bytes.data(), bytes.size());
    ParamDescriptor copy(source);
    EXPECT_EQ(copy.mData, source.mData);
    // The length stays 300, so only the contents can differ. With a shared buffer the write would
    // reach the source as well and the two would compare equal again.
    copy.mData.SetData(nullptr, 300);
    EXPECT_NE(copy.mData, source.mData);

    // The move below empties the source, so the expected values have to be kept in a separate
    // copy.
    const ParamDescriptor before(source);
    ParamDescriptor moved(std::move(source));
    EXPECT_EQ(moved.mName, "Cutoff");
    EXPECT_EQ(moved.mDiscreteValues, before.mDiscreteValues);
    EXPECT_EQ(moved.mVersionedItemLists.size(), 1u);
    EXPECT_EQ(moved.mData, before.mData);
    // Reading the source after the move is intended: the emptied members are part of what is
    // checked.
    EXPECT_TRUE(source.mName.empty());
    EXPECT_TRUE(source.mDiscreteValues.empty());
    EXPECT_TRUE(source.mVersionedItemLists.empty());
}

// Keys match by exact case, and the size is fixed as well, so adding a unit means changing the
// count here.
TEST(ParamDescriptorTest, UnitTableIsExact)
{
    const auto& table = GetParamUnitTable();
    EXPECT_EQ(table.size(), 10u);
    EXPECT_EQ(table.at("s-ms"), 8);
    EXPECT_EQ(table.at("Hz"), 0);
    EXPECT_EQ(table.count("hz"), 0u);
}

TEST_F(DescriptionFixture, DescriptorLookups)
{
    EXPECT_EQ(mProxy.GetDescriptor(1).mName, "B");
    EXPECT_EQ(mProxy.GetDescriptor(0x80000000u | 1).mName, "Y");
    // 120002 splits into slot 2 and index 2, which is C.
    EXPECT_EQ(mProxy.GetDescriptor(2 * 60000 + 2).mName, "C");

    // Internal index past the list: the proxy's default, with its message.
    const ParamDescriptor& missing = mProxy.GetDescriptor(0x80000000u | 7);
    // Comparing addresses proves that the proxy's own default object came back, not a descriptor
    // that merely has equal values.
    EXPECT_EQ(&missing, &mProxy.mDefaultDescriptor);
    EXPECT_EQ(missing.mData.GetFloat(), 0.5f);
    EXPECT_TRUE(mLog.Contains("InstrumentParamDescProxy: out of range internal param index "));

    // Empty slot 1: logged, default returned, nothing thrown.
    mLog.Clear();
    EXPECT_EQ(&mProxy.GetDescriptor(60000), &mProxy.mDefaultDescriptor);
    EXPECT_TRUE(mLog.Contains("slot 1 is not mapped to an InstrumentParamDesc"));

    // Cleared so that the empty log below speaks for the two count calls alone: asking an empty
    // slot for its counts gives 0 and is no error.
    mLog.Clear();
    EXPECT_EQ(mProxy.GetNbVstParams(1), 0u);
    EXPECT_EQ(mProxy.GetNbInternalParams(1), 0u);
    EXPECT_EQ(mLog.All(), "");
    EXPECT_EQ(mProxy.GetNbVstParams(0), 3u);
    EXPECT_EQ(mProxy.GetNbInternalParams(2), 2u);
    try
    {
        mProxy.GetInstrumentParamDesc(1);
        FAIL();
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "empty slot");
    }
    EXPECT_TRUE(mLog.Contains("slot 1 is not mapped to an InstrumentParamDesc"));
    EXPECT_THROW(mProxy.GetInstrumentParamDesc(3), std::out_of_range);

    std::uint32_t slot = 0;
    // 180000 / 60000 = 3, past the last slot 2. The slot is written even though the call returns
    // false, so the caller must look at the result first.
    EXPECT_FALSE(mProxy.GetSlotIdFromParamId(3 * 60000, slot));
    EXPECT_EQ(slot, 3u);
    // The internal flag is taken off before the division: 120001 / 60000 = 2.
    EXPECT_TRUE(mProxy.GetSlotIdFromParamId(0x80000000u | (2 * 60000 + 1), slot));
    EXPECT_EQ(slot, 2u);

    std::uint32_t index = 0;
    EXPECT_TRUE(mProxy.GetParamIdFromName(2, "Y", index));
    // The result is the index within the description, flag included, without the 120000 that slot
    // 2 would add to a full id.
    EXPECT_EQ(index, 0x80000001u);
    EXPECT_FALSE(mProxy.GetParamIdFromName(1, "Y", index));
    EXPECT_FALSE(mProxy.SetInstrumentIndexForSlot(3, 0));
    EXPECT_TRUE(mLog.Contains("out of range slot id "));

    // Direct lookups in the description.
    EXPECT_EQ(&mDesc->GetDescriptor(9), &mDesc->mDefaultDescriptor);
    EXPECT_TRUE(mLog.Contains("out of range vst param id \n[LOG] ## inId = 9\n[LOG] ## mVstParamDescriptors.size() = 3"));
}

TEST_F(DescriptionFixture, MidiControllerLinks)
{
    mDesc->LinkParamToSteinbergId("B", 64, true);
    mDesc->LinkParamToSteinbergId("Missing", 65, true); // not strict for this product: ignored
    mDesc->LinkParamToSteinbergId("C", 64, false);
    std::uint32_t index = 0;
    // 0 means found and 1 means not found, as with VST result codes. Controller 64 went to B first
    // and then to C, and the later link wins.
    EXPECT_EQ(mDesc->GetParamIdForMidiCC(64, index), 0);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(mDesc->mVstParamDescriptors[1].mVstFlags, 0);
    EXPECT_FALSE(mDesc->mVstParamDescriptors[1].mMidiAssignable);
    EXPECT_EQ(mDesc->GetParamIdForMidiCC(65, index), 1);
    EXPECT_TRUE(mLog.Contains(
        "BaseController::getMidiControllerAssignment : VST reserved not defined in parameter for steinberg id65"));
    std::int32_t number = 0;
    EXPECT_EQ(mDesc->GetMidiControllerAssignment(2, number), 0);
    EXPECT_EQ(number, 64);
    // B lost controller 64 to C, so the reverse lookup has no controller left for it.
    EXPECT_EQ(mDesc->GetMidiControllerAssignment(1, number), 1);
    EXPECT_TRUE(mLog.Contains("cannot found steinberg id for parameter1"));
    EXPECT_EQ(mProxy.GetParamIdForMidiCC(64, index), 0);
}

TEST_F(DescriptionFixture, EngineBindings)
{
    EXPECT_TRUE(mDesc->SetDescriptorPlugInsBinding(0, 500));
    EXPECT_TRUE(mDesc->SetDescriptorPlugInsBinding(0x80000000u | 1, 500));
    EXPECT_EQ(mDesc->mVstParamDescriptors[0].mProcessorParamId, 500);
    EXPECT_EQ(mDesc->mInternalParamDescriptors[1].mProcessorParamId, 500);
    // Both descriptors keep engine id 500, but the reverse map holds one parameter per engine id,
    // so the second binding replaces the first.
    EXPECT_EQ(mDesc->mPlugInsBinding.at(500), static_cast<std::int32_t>(0x80000001u));
    EXPECT_FALSE(mDesc->SetDescriptorPlugInsBinding(3, 501));
    EXPECT_TRUE(mLog.Contains("out of range vst param index \n[LOG] ## inParamId = 3"));
    // A refused binding must not leave an entry in the reverse map, or lookups would lead to a
    // parameter that does not exist.
    EXPECT_EQ(mDesc->mPlugInsBinding.count(501), 0u);

    std::uint32_t id = 0;
    EXPECT_TRUE(mProxy.GetParamIdFromPlugInsBinding(2, 500, id));
    // The proxy adds the slot back to the stored index: 1 + 2 * 60000 with the internal flag kept.
    EXPECT_EQ(id, 0x80000000u | (2 * 60000 + 1));
    EXPECT_FALSE(mProxy.GetParamIdFromPlugInsBinding(1, 500, id));
    EXPECT_FALSE(mProxy.GetParamIdFromPlugInsBinding(0, 999, id));
}

// Every instance binds the shared descriptions again while the audio threads of the others
// read them (the thread sanitizer stage sees a write here).
TEST_F(DescriptionFixture, BindingAgainWritesNothingThatAnotherThreadReads)
{
    // Bound before the reader starts, so the loop below only repeats pairs that are already in
    // place. These stay ASSERTs ahead of the thread, because returning from the test with a
    // running thread would end the process.
    ASSERT_TRUE(mDesc->SetDescriptorPlugInsBinding(0, 500));
    ASSERT_TRUE(mDesc->SetDescriptorPlugInsBinding(0x80000000u | 1, 501));
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        while (!stop.load())
        {
            std::uint32_t id = 0;
            // Engine id 500 belongs to index 0, so through slot 2 it must read as 120000 at every
            // moment.
            if (!mProxy.GetParamIdFromPlugInsBinding(2, 500, id) || id != 2u * 60000u ||
                mDesc->mVstParamDescriptors[0].mProcessorParamId != 500 ||
                mDesc->mInternalParamDescriptors[1].mProcessorParamId != 501)
                wrong.fetch_add(1);
        }
    });
    for (int round = 0; round < 2000; ++round)
    {
        EXPECT_TRUE(mDesc->SetDescriptorPlugInsBinding(0, 500));
        EXPECT_TRUE(mDesc->SetDescriptorPlugInsBinding(0x80000000u | 1, 501));
    }
    // The reader loops until it sees the flag, so join would never return without this.
    stop.store(true);
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(DescriptionFixture, MidiHelperBlockAndSlotNames)
{
    // All bits set means that no first index has been stored yet; the call logs this and still
    // returns the value.
    EXPECT_EQ(mProxy.GetFirstMIDICCHelperVstIndex(), ~0u);
    EXPECT_TRUE(mLog.Contains("assert fail  => mFirstMIDIHelper != static_cast<uint32_t>(~0)"));
    EXPECT_TRUE(mLog.Contains("First midi helper index is not initialized "));
    mDesc->mFirstMIDIHelper = 1000;
    const std::uint32_t first = mProxy.GetFirstMIDICCHelperVstIndex();
    EXPECT_EQ(first, 1000u);
    EXPECT_TRUE(IsParamIdInBlock(first, 1000));
    EXPECT_TRUE(IsParamIdInBlock(first, 3079));
    EXPECT_FALSE(IsParamIdInBlock(first, 999));
    EXPECT_FALSE(IsParamIdInBlock(first, 3080));
    // In 32 bits, 5 - 0xFFFFFFF0 wraps to 21, which looks like an offset inside the block of 2080
    // ids. An id below the first must be refused despite that.
    EXPECT_FALSE(IsParamIdInBlock(0xFFFFFFF0u, 5));

    EXPECT_EQ(MakeSlotPrefixedName(0, "Cutoff"), "Cutoff");
    EXPECT_EQ(MakeSlotPrefixedName(2, "Cutoff"), "_Slot2_Cutoff");
}

TEST(InstrumentParamDescArrayTest, ResizeNeverShrinksAndIndexZeroIsHidden)
{
    InstrumentParamDescArray* array = InstrumentParamDescArray::GetInstance();
    array->Resize(4);
    // The array is shared with the other tests and may already hold more than 4 entries, so the
    // size is measured instead of assumed.
    const std::size_t size = array->Size();
    array->Resize(1);
    EXPECT_EQ(array->Size(), size);
    EXPECT_EQ(array->GetInstrumentParamDesc(0), nullptr);
    EXPECT_NE(array->GetInstrumentParamDesc(1), nullptr);
    // Valid indices run from 1 to size - 1; both ends outside that range give null rather than an
    // exception.
    EXPECT_EQ(array->GetInstrumentParamDesc(size), nullptr);
}

} // namespace
