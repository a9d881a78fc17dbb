#include "enginetestsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace halcyonx;
using halxtest::MakeSpyKernel;
using halxtest::NumberedMessage;
using halxtest::RenderBlock;

TEST(KernelMessages, RunStopsAtUnknownOpcode) {
    auto k = MakeSpyKernel();
    // Opcode 12 (a numbered message), then 99, then another 12 that must not run.
    KernelMessage a = NumberedMessage(7);
    std::uint16_t words[13];
    std::memcpy(words, a.words, 6 * 2);
    words[6] = 99;
    std::memcpy(words + 7, NumberedMessage(8).words, 6 * 2);
    EXPECT_EQ(k->ExecuteMessage(words, 13), -1);
    ASSERT_EQ(k->Count(), 1u);
    EXPECT_EQ(k->Value(0), 7);
    const std::uint16_t unknown[] = {19, 23, 28, 31, 33, 37, 39, 11, 42, 0, 255};
    for (std::uint16_t op : unknown)
        EXPECT_EQ(k->ExecuteMessage(&op, 1), -1) << op;
}

TEST(KernelMessages, OneWordEnableIgnoresStaleWords) {
    auto k = MakeSpyKernel();
    KernelMessage m = NumberedMessage(1);   // leaves words behind word 0
    m.words[0] = static_cast<std::uint16_t>(21 | (2 << 8));
    m.wordCount = 1;
    k->PostMessage(m);
    RenderBlock(*k);
    EXPECT_EQ(k->GetProgram(1)->enabled, 1);
    EXPECT_EQ(k->Count(), 0u);
    const std::uint16_t disable = 20 | (2 << 8);
    EXPECT_EQ(k->ExecuteMessage(&disable, 1), 0);
    EXPECT_EQ(k->GetProgram(1)->enabled, 0);
    // Program opcodes with target 0 or above 4 are ignored.
    for (int target : {0, 5, 200}) {
        const std::uint16_t enable = static_cast<std::uint16_t>(21 | (target << 8));
        EXPECT_EQ(k->ExecuteMessage(&enable, 1), 0);
    }
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(k->GetProgram(p)->enabled, 0);
}

TEST(KernelMessages, LoadMessageLengthOfTheSequencer) {
    auto k = MakeSpyKernel();
    // Opcode 22 for slot 24 (group 1, type 41, instance 0) with length byte 165: 421 words,
    // so the next message starts at word 422.
    std::uint16_t words[424] = {};
    words[0] = 22 | (1 << 8);
    words[1] = (41 << 8) | 1;
    words[2] = (165 << 8) | 0;
    words[422] = 21 | (1 << 8);
    EXPECT_EQ(k->ExecuteMessage(words, 423), 0);
    EXPECT_EQ(k->GetProgram(0)->enabled, 1);
    EXPECT_EQ(k->GetProgram(0)->blocks[24].slot, 24);
    EXPECT_EQ(k->GetProgram(0)->blocks[24].program, 1);
    EXPECT_EQ(k->GetProgram(0)->blocks[24].type, 41);
    // Cut short: not run.
    k->GetProgram(0)->enabled = 0;
    EXPECT_EQ(k->ExecuteMessage(words, 300), -1);
}

TEST(KernelMessages, ParameterReplies) {
    auto k = MakeSpyKernel();
    halxtest::RecordingListener listener;
    k->AddListener(&listener);
    // Global gate, parameter 5: no reply with tag words 0xFFFF, 0xFFFF; tag 981 otherwise.
    k->PostMessage(halxtest::SetParameterMessage(0, 2, 1, 0, 5, 8192));
    k->PostMessage(halxtest::SetParameterMessage(0, 2, 1, 0, 5, 16384, 981, 0));
    k->PostMessage(halxtest::SetParameterMessage(0, 2, 1, 0, 5, 0, 5, 0x8000));   // negative tag
    RenderBlock(*k);
    EXPECT_EQ(k->ConsumeReplies(), 1);
    ASSERT_EQ(listener.displays.size(), 1u);
    const auto& d = listener.displays[0];
    EXPECT_EQ(d.program, 0);
    EXPECT_EQ(d.slot, 32);
    EXPECT_EQ(d.parameter, 5);
    EXPECT_EQ(d.unit, 8);
    EXPECT_FLOAT_EQ(d.value, 1.0f);
    EXPECT_EQ(d.tag, 981);
    k->RemoveListener(&listener);
}

TEST(KernelMessages, ReplyWrapsToTheStartAfterAMarker) {
    auto k = MakeSpyKernel();
    halxtest::RecordingListener listener;
    k->AddListener(&listener);
    // Fill to 2040 bytes: 127 records of 16 bytes (2032) and one of 8 (module data with no payload).
    for (int i = 0; i < 127; ++i)
        ASSERT_NE(k->AllocateModuleReply(1, 1, 8, 0, 0, 8), nullptr);
    ASSERT_NE(k->AllocateModuleReply(1, 1, 8, 0, 0, 0), nullptr);
    EXPECT_EQ(k->ReplyWriteOffset(), 2040);
    // Nothing consumed yet: the read offset is 0, so a 16-byte record cannot wrap.
    EXPECT_EQ(k->AllocateReply(16), nullptr);
    k->PublishReplies();
    EXPECT_EQ(k->ConsumeReplies(), 128);
    // Now the consumer sits at 2040; the record goes to offset 0 after a -1 marker.
    std::uint8_t* r = k->AllocateModuleReply(1, 1, 8, 0, 3, 8);
    ASSERT_NE(r, nullptr);
    for (int i = 0; i < 8; ++i)
        r[i] = static_cast<std::uint8_t>(i + 1);
    EXPECT_EQ(k->ReplyWriteOffset(), 16);
    EXPECT_EQ(k->StagedReplies(), 2);
    k->PublishReplies();
    listener.data.clear();
    EXPECT_EQ(k->ConsumeReplies(), 1);
    EXPECT_EQ(k->ReplyReadOffset(), 16);
    ASSERT_EQ(listener.data.size(), 1u);
    EXPECT_EQ(listener.data[0].program, 1);
    EXPECT_EQ(listener.data[0].slot, 23);
    EXPECT_EQ(listener.data[0].moduleByte, 3);
    EXPECT_EQ(listener.data[0].payload, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    k->RemoveListener(&listener);
}

TEST(KernelMessages, ReplySpaceExhaustedSkipsReplies) {
    auto k = MakeSpyKernel();
    // The staging ring holds 255 sizes.
    int taken = 0;
    while (std::uint8_t* r = k->AllocateReply(4)) {
        r[0] = 18;
        ++taken;
    }
    EXPECT_EQ(taken, 255);
    k->PublishReplies();
    EXPECT_EQ(k->ConsumeReplies(), 255);
    EXPECT_EQ(k->AllocateReply(SoftwareKernel::kReplyBytes), nullptr);
    EXPECT_EQ(k->AllocateReply(0), nullptr);
}

TEST(KernelMessages, ArpeggiatorAndUnknownReplyKinds) {
    auto k = MakeSpyKernel();
    halxtest::RecordingListener listener;
    k->AddListener(&listener);
    const std::uint8_t note[4] = {18, 0x93, 64, 100};
    k->DispatchReply(note, 4);
    ASSERT_EQ(listener.data.size(), 1u);
    EXPECT_EQ(listener.data[0].slot, 40);
    EXPECT_EQ(listener.data[0].payload, (std::vector<std::uint8_t>{64, 0x90}));
    // An unknown kind writes nothing (this may be the audio thread): it is counted for the log.
    testing::internal::CaptureStdout();
    const std::uint8_t odd[4] = {77, 0, 0, 0};
    k->DispatchReply(odd, 4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(k->UnknownReplies(), 1u);
    EXPECT_EQ(k->LastUnknownReplyKind(), 77);
    EXPECT_EQ(listener.data.size(), 1u);
    k->RemoveListener(&listener);
}

TEST(KernelMessages, RingWrapsAndKeepsOrder) {
    auto k = MakeSpyKernel();
    std::uint32_t n = 0;
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 200; ++i)
            k->PostMessage(NumberedMessage(n++));
        RenderBlock(*k);
    }
    ASSERT_EQ(k->Count(), 1000u);
    for (std::uint32_t i = 0; i < 1000; ++i)
        ASSERT_EQ(k->Value(i), i);
}

TEST(KernelMessages, FullRingKeepsMessagesForTheRenderingThread) {
    auto k = MakeSpyKernel();
    for (std::uint32_t i = 0; i < 300; ++i)
        k->PostMessage(NumberedMessage(i));
    // Nothing ran on the posting thread; 255 wait in the ring, the rest behind it.
    EXPECT_EQ(k->Count(), 0u);
    EXPECT_EQ(k->HostInbox().RingPending(), 255);
    std::thread::id renderer;
    std::thread t([&] {
        renderer = std::this_thread::get_id();
        RenderBlock(*k);   // 256 per block
        RenderBlock(*k);
    });
    t.join();
    ASSERT_EQ(k->Count(), 300u);
    for (std::uint32_t i = 0; i < 300; ++i) {
        ASSERT_EQ(k->Value(i), i);
        ASSERT_EQ(k->Thread(i), renderer);
    }
    EXPECT_FALSE(k->HasPendingMessages());
}

TEST(KernelMessages, StressOnePosterOneRenderer) {
    auto k = MakeSpyKernel();
    constexpr std::uint32_t kMessages = 200000;
    std::atomic<bool> posted{false};
    std::thread::id renderer;
    std::thread render([&] {
        renderer = std::this_thread::get_id();
        while (!posted.load() || k->HasPendingMessages())
            RenderBlock(*k);
    });
    std::thread poster([&] {
        for (std::uint32_t i = 0; i < kMessages; ++i)
            k->PostMessage(NumberedMessage(i));
        posted.store(true);
    });
    poster.join();
    render.join();
    ASSERT_EQ(k->Count(), kMessages);
    for (std::uint32_t i = 0; i < kMessages; ++i) {
        ASSERT_EQ(k->Value(i), i & 0xFFFF) << i;
        ASSERT_EQ(k->Thread(i), renderer) << i;
    }
}

TEST(KernelMessages, LoaderThreadPostsThroughItsOwnInbox) {
    // Host posts and a loader's posts arrive at once; each producer's messages stay in order.
    auto k = MakeSpyKernel();
    constexpr std::uint32_t kEach = 20000;
    std::atomic<int> done{0};
    std::thread loader([&] {
        KernelMessenger::LoaderScope scope(*k);
        for (std::uint32_t i = 0; i < kEach; ++i)
            k->PostMessage(NumberedMessage(0x8000 | (i & 0x7FFF)));
        done.fetch_add(1);
    });
    std::thread host([&] {
        for (std::uint32_t i = 0; i < kEach; ++i)
            k->PostMessage(NumberedMessage(i & 0x7FFF));
        done.fetch_add(1);
    });
    std::thread render([&] {
        while (done.load() < 2 || k->HasPendingMessages())
            RenderBlock(*k);
    });
    loader.join();
    host.join();
    render.join();
    ASSERT_EQ(k->Count(), 2 * kEach);
    std::uint32_t nextHost = 0, nextLoader = 0;
    for (std::size_t i = 0; i < k->Count(); ++i) {
        const std::uint16_t v = k->Value(i);
        if (v & 0x8000)
            ASSERT_EQ(v & 0x7FFFu, (nextLoader++) & 0x7FFFu);
        else
            ASSERT_EQ(v, (nextHost++) & 0x7FFFu);
    }
    EXPECT_EQ(nextHost, kEach);
    EXPECT_EQ(nextLoader, kEach);
}

TEST(KernelMessages, HostAndLoaderMessagesRunInPostingOrder) {
    // A load posts, the host posts after it, the load posts again: the kernel runs the
    // three runs in that order whichever inbox each came through.
    auto k = MakeSpyKernel();
    std::uint32_t next = 0;
    auto loaderPosts = [&](int count) {
        std::thread loader([&] {
            KernelMessenger::LoaderScope scope(*k);
            for (int i = 0; i < count; ++i)
                k->PostMessage(NumberedMessage(next++));
        });
        loader.join();
    };
    loaderPosts(10);
    for (int i = 0; i < 10; ++i)
        k->PostMessage(NumberedMessage(next++));
    loaderPosts(10);
    for (int i = 0; i < 300; ++i)   // past the host ring, into its overflow
        k->PostMessage(NumberedMessage(next++));
    loaderPosts(5);
    while (k->HasPendingMessages())
        RenderBlock(*k);
    ASSERT_EQ(k->Count(), next);
    for (std::uint32_t i = 0; i < next; ++i)
        ASSERT_EQ(k->Value(i), i) << i;
}

TEST(KernelMessages, TheRenderingThreadRunsWhatIsPendingInsteadOfGrowingItsInbox) {
    auto k = MakeSpyKernel();
    RenderBlock(*k);   // this thread renders from now on
    const std::uint32_t kMessages = 3 * MessageInbox::kRingSize + MessageInbox::kReservedOverflowNodes;
    for (std::uint32_t i = 0; i < kMessages; ++i)
        k->PostMessage(NumberedMessage(i));
    // What did not fit in the ring and its reserve ran early, on this thread; the
    // inbox never held more (the allocation tests show it never grew).
    const std::uint32_t fits = MessageInbox::kRingSize - 1 + MessageInbox::kReservedOverflowNodes;
    EXPECT_GE(k->Count(), kMessages - fits);
    while (k->HasPendingMessages())
        RenderBlock(*k);
    ASSERT_EQ(k->Count(), kMessages);
    for (std::uint32_t i = 0; i < kMessages; ++i)
        ASSERT_EQ(k->Value(i), i) << i;
}
