#include "engine/src/kernel/modulepool.h"
#include "engine/src/kernel/moduleslots.h"
#include "engine/src/kernel/moduletypes.h"
#include "engine/src/kernel/kernelcontext.h"
#include "engine/src/modules/gatemodule.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace halcyonx;

TEST(ModulePool, HandsOutElementsInOrderThenNull) {
    ModulePool pool(64, 5);
    std::vector<void*> got;
    for (int i = 0; i < 5; ++i) {
        void* e = pool.Allocate();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(pool.IndexOf(e), i);
        got.push_back(e);
    }
    EXPECT_EQ(pool.Allocate(), nullptr);
    pool.Free(got[3]);
    EXPECT_EQ(pool.Allocate(), got[3]);
    EXPECT_EQ(pool.Allocate(), nullptr);
}

TEST(ModulePool, DoubleFreeLeavesListUnchanged) {
    ModulePool pool(32, 4);
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    pool.Free(a);
    const std::string afterFirst = pool.DumpLine();
    pool.Free(a);
    EXPECT_EQ(pool.DumpLine(), afterFirst);
    EXPECT_EQ(pool.FreeCount(), 3);
    // The list is intact: three allocations, then null.
    EXPECT_EQ(pool.Allocate(), a);
    EXPECT_NE(pool.Allocate(), nullptr);
    EXPECT_NE(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.Allocate(), nullptr);
    pool.Free(b);
    // An address outside the pool is ignored.
    int outside = 0;
    pool.Free(&outside);
    EXPECT_EQ(pool.FreeCount(), 1);
}

TEST(ModulePool, DumpLines) {
    ModulePool pool(16, 5);
    EXPECT_EQ(pool.DumpLine(), "[Free 0] - 0, 1, 2, 3, 4, -1 - size 5\n");
    for (int i = 0; i < 5; ++i)
        pool.Allocate();
    EXPECT_EQ(pool.DumpLine(), "[Free -1] - -1 - size 0\n");

    ModulePool big(16, 12);
    EXPECT_EQ(big.DumpLine(), "[Free 0] - 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1 - size 12\n");
}

TEST(ModulePool, RecordsKeepTheirBytesAcrossReuse) {
    ModulePool pool(sizeof(int), 2);
    auto* e = static_cast<int*>(pool.Allocate());
    EXPECT_EQ(*e, 0);   // fresh pools are zero-filled
    *e = 923824;
    pool.Free(e);
    EXPECT_EQ(*static_cast<int*>(pool.Allocate()), 923824);
}

TEST(ModuleSlots, FindModuleSlot) {
    struct Case {
        int group, type, instance, slot;
    };
    const Case cases[] = {
        {0, 3, 1, 3},   {1, 59, 1, 30}, {2, 49, 2, 37}, {0, 8, 0, -1}, {1, 3, 0, -1}, {0, 1, 0, 0},
        {0, 1, 1, -1},  {0, 3, 2, -1},  {1, 1, 2, 22},  {1, 1, 3, -1}, {2, 61, 0, 40}, {2, 62, 0, -1},
        {0, 39, 0, -1}, {1, 62, 0, 31}, {3, 49, 1, 36}, {2, 49, 3, -1}, {0, 38, 1, 19}, {2, 0, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindModuleSlot(c.group, c.type, c.instance), c.slot)
            << "group " << c.group << " type " << c.type << " instance " << c.instance;
}

TEST(ModuleSlots, InputCountArrayIsContiguous) {
    int next = 0;
    for (int s = 0; s < kNumSlots; ++s) {
        const SlotInfo& info = kModuleSlots[s];
        if (info.firstInput == kNoInputs)
            continue;
        EXPECT_EQ(info.firstInput, next) << "slot " << s;
        next += info.inputCount;
    }
    EXPECT_EQ(next, kNumInputCounts);
}

TEST(ModuleSlots, PoolClasses) {
    EXPECT_EQ(ModuleClassOf(3), 0);
    EXPECT_EQ(ModuleClassOf(1), 1);
    EXPECT_EQ(ModuleClassOf(58), 1);
    EXPECT_EQ(ModuleClassOf(7), 2);
    EXPECT_EQ(ModuleClassOf(41), 3);
    EXPECT_EQ(ModuleClassOf(11), 4);
    EXPECT_EQ(ModuleClassOf(27), 5);
    EXPECT_EQ(ModuleClassOf(29), 6);
    for (int t : {45, 50, 51, 52, 55, 56, 57, 61, 62, 64, -1})
        EXPECT_EQ(ModuleClassOf(t), kNoPoolClass) << t;
}

TEST(GateModule, EdgesLastOneBlock) {
    auto context = std::make_unique<KernelContext>();
    ModuleParameterBlock block{};
    GateRecord gate{};
    CreateModule(&gate, 1, &block, 5, context.get());
    EXPECT_EQ(gate.Type(), 1);
    EXPECT_EQ(gate.VoiceNumber(), 5);

    auto setGate = [&](int raw) {
        float display = 0;
        int kind = 0;
        ASSERT_TRUE(SetModuleParameter(1, static_cast<std::int16_t>(raw), 5, &display, &kind, &block, nullptr));
        EXPECT_EQ(kind, 8);
        EXPECT_FLOAT_EQ(display, raw / 16384.0f);
    };
    auto codes = [&](int n) {
        std::vector<std::uint32_t> out;
        for (int i = 0; i < n; ++i) {
            RenderModuleRecord(&gate, nullptr, nullptr, nullptr);
            out.push_back(GetModuleOutput(&gate, 0)->Code());
        }
        return out;
    };
    setGate(16384);
    EXPECT_EQ(codes(3), (std::vector<std::uint32_t>{1, 2, 2}));
    setGate(0);
    EXPECT_EQ(codes(3), (std::vector<std::uint32_t>{3, 0, 0}));
    setGate(0);
    EXPECT_EQ(codes(2), (std::vector<std::uint32_t>{0, 0}));
    // A change while an edge shows is taken one block later.
    setGate(16384);
    RenderModuleRecord(&gate, nullptr, nullptr, nullptr);
    setGate(0);
    EXPECT_EQ(codes(3), (std::vector<std::uint32_t>{2, 3, 0}));
    // Other parameters are not the gate's.
    float display = 0;
    int kind = 0;
    EXPECT_FALSE(SetModuleParameter(1, 1, 4, &display, &kind, &block, nullptr));
}

TEST(ModuleRecords, OutputCollectorBuffersGoBackToThePool) {
    auto context = std::make_unique<KernelContext>();
    context->bufferPool.Reset();
    ModulePool pool(LargestRecordOfClass(1), 2);
    auto* rec = static_cast<ModuleRecord*>(pool.Allocate());
    ModuleParameterBlock block{};
    CreateModule(rec, 58, &block, 0, context.get());
    for (int k = 0; k < 8; ++k) {
        ModuleOutput* out = GetModuleOutput(rec, k);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->Kind(), kOutputAudio);
        EXPECT_FALSE(out->HasBuffer());
        AcquireOutputBuffer(*static_cast<AudioOutput*>(out));
    }
    EXPECT_EQ(GetModuleOutput(rec, 8), nullptr);
    EXPECT_EQ(context->bufferPool.FreeCount(), kNumAudioBuffers - 8);
    DestroyModule(rec);
    EXPECT_EQ(context->bufferPool.FreeCount(), kNumAudioBuffers);
    EXPECT_EQ(rec->Type(), 0);
    pool.Free(rec);
}

TEST(ModuleRecords, TypesWithoutOperationsOnlyTakeTheVoiceNumber) {
    ModuleRecord rec{};
    rec.header = 0;
    CreateModule(&rec, 45, nullptr, 7, nullptr);
    EXPECT_EQ(rec.Type(), 0);
    EXPECT_EQ(rec.VoiceNumber(), 7);
    EXPECT_EQ(GetModuleOutput(&rec, 0), nullptr);
    RenderModuleRecord(&rec, nullptr, nullptr, nullptr);   // renders nothing, does not crash
    EXPECT_FALSE(RegisterModuleType(ModuleTypeOps{}));       // type 0 is not a module
}
