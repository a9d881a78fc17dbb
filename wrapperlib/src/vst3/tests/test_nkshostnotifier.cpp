// Vendor messages to VST2 hosts with the NKS extension: sent only to hosts that answer "yes".
#include "wrapperlib/src/vst3/nkshostnotifier.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Call
{
    int mOpcode;
    int mIndex;
    std::intptr_t mValue;
    std::vector<std::uint8_t> mBytes;
};

// The host callback is a plain function with no context pointer, so its answers and its log live
// in globals that the tests set and clear.
std::intptr_t gCanDoAnswer = 1;
std::intptr_t gVendorAnswer = 1;
std::vector<Call> gCalls;

std::intptr_t Host(AEffect*, int opcode, int index, std::intptr_t value, void* ptr, float)
{
    Call call{opcode, index, value, {}};
    // For opcode 35 value is the byte count at ptr. The bytes are copied because the sender's
    // buffer need not outlive the call.
    if (opcode == 35 && ptr != nullptr)
        call.mBytes.assign(static_cast<std::uint8_t*>(ptr), static_cast<std::uint8_t*>(ptr) + value);
    if (opcode == 37)
    {
        EXPECT_STREQ(static_cast<const char*>(ptr), "NIMKPIVendorSpecificCallbacks");
    }
    gCalls.push_back(call);
    return opcode == 37 ? gCanDoAnswer : gVendorAnswer;
}

// Host ignores its effect argument, so a non-null address is enough to stand for one.
AEffect* FakeEffect()
{
    static char storage[8];
    return reinterpret_cast<AEffect*>(storage);
}

TEST(NKSHostNotifier, SendsOnlyWhenTheHostAnswersYes)
{
    struct Case
    {
        std::intptr_t canDo;
        bool sent;
    };
    for (const Case& c : {Case{1, true}, Case{0, false}, Case{-1, false}})
    {
        SCOPED_TRACE(c.canDo);
        gCanDoAnswer = c.canDo;
        // Cleared before the notifier is constructed, so a query sent from its constructor would
        // be logged too.
        gCalls.clear();
        Velmora::NKSHostNotifier notifier(FakeEffect(), &Host);
        EXPECT_EQ(notifier.NotifyKeyColor(60, 5), c.sent);
        EXPECT_EQ(notifier.CanHostDo("NIMKPIVendorSpecificCallbacks"), c.sent);
        // The query (37) must come first and the message (35) right after it. For a refusing host
        // the second entry, if there is one, must not be a 35.
        const bool vendorCalled = !gCalls.empty() && gCalls.front().mOpcode == 37 && gCalls.size() > 1 &&
                                  gCalls[1].mOpcode == 35;
        EXPECT_EQ(vendorCalled, c.sent);
    }
}

TEST(NKSHostNotifier, MessagesCarryTheirCodeAndBytes)
{
    gCanDoAnswer = 1;
    gVendorAnswer = 1;
    struct Case
    {
        const char* what;
        bool (*send)(Velmora::NKSHostNotifier&);
        int index;
        std::vector<std::uint8_t> bytes;
    };
    // The message code travels as the index and the byte count as the value: key colour expects
    // index 0x4B490000 + 20, value 2 and the bytes 60, 5, while split mode expects value 1.
    const Case cases[] = {
        {"key colour", [](Velmora::NKSHostNotifier& n) { return n.NotifyKeyColor(60, 5); }, 0x4B490000 + 20, {60, 5}},
        {"key state", [](Velmora::NKSHostNotifier& n) { return n.NotifyKeyState(61, 1); }, 0x4B490000 + 19, {61, 1}},
        {"split mode", [](Velmora::NKSHostNotifier& n) { return n.NotifySplitMode(1); }, 0x4B490000 + 22, {1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        gCalls.clear();
        Velmora::NKSHostNotifier notifier(FakeEffect(), &Host);
        EXPECT_TRUE(c.send(notifier));
        // This one ends the test on failure, since the lines below index gCalls[1]. The two
        // entries are the query and the message.
        ASSERT_EQ(gCalls.size(), 2u);
        EXPECT_EQ(gCalls[1].mOpcode, 35);
        EXPECT_EQ(gCalls[1].mIndex, c.index);
        EXPECT_EQ(gCalls[1].mValue, static_cast<std::intptr_t>(c.bytes.size()));
        EXPECT_EQ(gCalls[1].mBytes, c.bytes);
    }
    // The host must answer 1 for the message to count as accepted.
    gVendorAnswer = 0;
    Velmora::NKSHostNotifier notifier(FakeEffect(), &Host);
    EXPECT_FALSE(notifier.NotifySplitMode(0));
    Velmora::NKSHostNotifier withoutHost(FakeEffect(), nullptr);
    EXPECT_FALSE(withoutHost.NotifyKeyState(1, 1));
}

} // namespace
