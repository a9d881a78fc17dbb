/*
 * Checks how parameter values and a controller pointer travel in a host message, as named binary
 * attributes under one fixed message id. The tests run Send and the two read functions on fake
 * Message and AttributeList objects. They compare raw bytes, so a layout change fails here even if
 * writer and reader still agree with each other.
 */
#include "wrapperlib/src/velmoraprocessor/controllermessages.h"

#include "wrapperlib/src/velmoraprocessor/host/tests/hosttestsupport.h"

#include <gtest/gtest.h>

namespace {

using namespace HostTest;

TEST(WrapperMessage, FloatRoundTripHasTheExactWireLayout)
{
    Message message;
    AttributeList scratch;
    const float value = 0.625f;
    const std::uint32_t id = 0x80000000u | 60005u; // internal id of slot 1 passes unchanged
    ASSERT_TRUE(WrapperMessage::Send(id, &value, 4, &message, &scratch));
    EXPECT_EQ(message.mId, "velmorawrapperlibmsg");
    const auto& bytes = message.mList.mBinary.at("setInternalParam");
    ASSERT_EQ(bytes.size(), 12u);
    // Little-endian throughout: the id 0x8000EA65 (60005 is 0xEA65) gives 65 EA 00 80, then the
    // payload size 4 takes four bytes, and 0.625f is 0x3F200000.
    const std::vector<std::uint8_t> expected = {0x65, 0xEA, 0x00, 0x80, 4, 0, 0, 0, 0x00, 0x00, 0x20, 0x3F};
    EXPECT_EQ(bytes, expected);

    std::uint32_t readId = 0;
    const void* payload = nullptr;
    std::uint64_t size = 99;
    ASSERT_TRUE(WrapperMessage::ReadParamData(&message, readId, payload, size));
    EXPECT_EQ(readId, id);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::memcmp(payload, &value, 4), 0);
    EXPECT_EQ(payload, bytes.data() + 8); // points into the message, not copied
}

TEST(WrapperMessage, EmptyPayloadAndRefusedAttributes)
{
    LogSink sink;
    Message message;
    AttributeList scratch;
    ASSERT_TRUE(WrapperMessage::Send(7, nullptr, 0, &message, &scratch));
    std::uint32_t id = 0;
    const void* payload = nullptr;
    std::uint64_t size = 5;
    ASSERT_TRUE(WrapperMessage::ReadParamData(&message, id, payload, size));
    EXPECT_EQ(size, 0u);

    // Size field one more than the payload.
    std::vector<std::uint8_t> bad = {9, 0, 0, 0, 5, 0, 0, 0, 1, 2, 3, 4};
    message.mList.mBinary["setInternalParam"] = bad;
    // A marker value: a refused read must leave the caller's id as it was.
    id = 1234;
    EXPECT_FALSE(WrapperMessage::ReadParamData(&message, id, payload, size));
    EXPECT_EQ(id, 1234u);
    EXPECT_TRUE(sink.Contains("incoherent data sizes \n[LOG] ## size = 4\n[LOG] ## uintdata[1] = 5\n[LOG] ## paramid = 9"));

    // Three bytes cannot hold the 8-byte header of id and size.
    message.mList.mBinary["setInternalParam"] = {1, 2, 3};
    EXPECT_FALSE(WrapperMessage::ReadParamData(&message, id, payload, size));

    Message other;
    other.setMessageID("another");
    // A complete header with a matching size of zero, so the message id alone causes the refusal.
    other.mList.mBinary["setInternalParam"] = {0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(WrapperMessage::ReadParamData(&other, id, payload, size));
    EXPECT_TRUE(sink.Contains("the msg id received is not correct"));

    Message noId;
    EXPECT_EQ(WrapperMessage::GetAttributes(&noId), nullptr);
    EXPECT_TRUE(sink.Contains("this message has no id"));

    // The message id is right here, but each reader must still fail and log because its own
    // attribute is absent.
    Message neither;
    neither.setMessageID("velmorawrapperlibmsg");
    void* slot = nullptr;
    EXPECT_FALSE(WrapperMessage::ReadParamData(&neither, id, payload, size));
    EXPECT_FALSE(WrapperMessage::ReadControllerPointer(&neither, &slot));
    EXPECT_TRUE(sink.Contains("get binary of vst3 message to processor failed, maybe no attribute of this type "));
    EXPECT_TRUE(sink.Contains("get binary of ControllerToProcessor message failed, maybe no attribute of this type "));
}

TEST(WrapperMessage, ControllerPointerRoundTrip)
{
    int target = 0;
    void* address = &target;
    Message message;
    message.setMessageID("velmorawrapperlibmsg");
    // The attribute holds the bytes of the pointer itself, not of the int behind it, so the
    // address has meaning only within one process.
    message.mList.setBinary("ContToProc", &address, sizeof(address));
    void* slot = nullptr;
    ASSERT_TRUE(WrapperMessage::ReadControllerPointer(&message, &slot));
    EXPECT_EQ(slot, address);
}

} // namespace
