// A single module driven outside a program: its parameter block, record, inputs and replies.
#pragma once

#include "enginetestsupport.h"
#include "engine/src/kernel/moduletypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace halxtest8 {

using namespace halcyonx;

// A control output that other modules can read; gates carry their code in the bit pattern.
struct Source {
    ModuleOutput out{kOutputControl, 0.0f};
    void Set(float v) { out.value = v; }
    void Gate(std::uint32_t code) { out.SetCode(code); }
};

class ModuleHarness {
public:
    // kernel: whose context and reply buffer the module uses (a fresh spy kernel when null).
    ModuleHarness(int type, int slot, int inputCount, HalcyonXKernel* kernel = nullptr)
        : mType(type), mSlot(slot), mInputs(static_cast<std::size_t>(inputCount)) {
        if (kernel == nullptr) {
            mOwnKernel = halxtest::MakeSpyKernel();
            mOwnKernel->AddListener(&listener);
            kernel = mOwnKernel.get();
        }
        mKernel = kernel;
        mBlock = std::make_unique<ModuleParameterBlock>();
        std::memset(static_cast<void*>(mBlock.get()), 0, sizeof(ModuleParameterBlock));
        const SlotInfo& s = kModuleSlots[slot];
        mBlock->StampHead(s.type, s.instance, s.group, slot, 1);
    }

    KernelContext& Context() { return mKernel->Context(); }
    HalcyonXKernel& Kernel() { return *mKernel; }
    ModuleParameterBlock& Block() { return *mBlock; }
    template <class P> P& Params() { return mBlock->As<P>(); }
    template <class R> R& Record() { return *reinterpret_cast<R*>(mStorage.data()); }

    // Loads a parameter array (parameter p = params[p]) the way opcode 22 hands it over.
    void Load(const std::vector<std::int16_t>& params) {
        std::vector<std::uint16_t> data(params.size() + 2, 0);
        for (std::size_t p = 0; p < params.size(); ++p)
            data[p + 2] = static_cast<std::uint16_t>(params[p]);
        LoadModuleParameters(mType, data.data(), static_cast<int>(params.size()), mBlock.get(), &Context());
    }
    struct SetResult {
        bool reported;
        float display;
        int kind;
    };
    SetResult Set(int parameter, int value) {
        SetResult r{false, 0.0f, -1};
        r.reported = SetModuleParameter(mType, static_cast<std::int16_t>(value), parameter, &r.display, &r.kind,
                                        mBlock.get(), &Context());
        return r;
    }

    // Takes a fresh record (as from a pool that held other state before).
    void Create() {
        const ModuleTypeOps* ops = FindModuleType(mType);
        ASSERT_NE(ops, nullptr);
        mStorage.assign(ops->recordSize / sizeof(std::max_align_t) + 1, std::max_align_t{});
        std::memset(static_cast<void*>(mStorage.data()), 0xA5, mStorage.size() * sizeof(std::max_align_t));
        CreateModule(RecordPtr(), mType, mBlock.get(), 0, &Context());
    }
    ModuleRecord* RecordPtr() { return reinterpret_cast<ModuleRecord*>(mStorage.data()); }
    ModuleOutput& Output(int k) { return *GetModuleOutput(RecordPtr(), k); }
    // Marks an output as used by one consumer.
    void Use(int k) { Output(k).SetUsers(1); }

    void Connect(int input, ModuleOutput* source, std::int16_t amount = 16384) {
        ConnectionRecord r;
        r.descriptor = ConnectionDescriptor::Make(0, 0, 0, 0, 0, mSlot, input, 0);
        r.amount = amount;
        r.shape = 0;
        mInputs[static_cast<std::size_t>(input)].push_back({r, source});
    }
    void Connect(int input, Source& source, std::int16_t amount = 16384) { Connect(input, &source.out, amount); }

    // One block through fn(record, records, sources, counts) with the harness's inputs.
    template <class F>
    void RenderBy(F fn) {
        std::vector<ConnectionRecord> records;
        std::vector<ModuleOutput*> sources;
        std::vector<std::uint8_t> counts;
        for (const auto& in : mInputs) {
            counts.push_back(static_cast<std::uint8_t>(in.size()));
            for (const auto& c : in) {
                records.push_back(c.record);
                sources.push_back(c.source);
            }
        }
        records.push_back({});
        sources.push_back(nullptr);
        fn(RecordPtr(), records.data(), sources.data(), counts.data());
    }

    // One block; withInputs false renders as a module without an input table.
    void Render(bool withInputs = true) {
        std::vector<ConnectionRecord> records;
        std::vector<ModuleOutput*> sources;
        std::vector<std::uint8_t> counts;
        for (const auto& in : mInputs) {
            counts.push_back(static_cast<std::uint8_t>(in.size()));
            for (const auto& c : in) {
                records.push_back(c.record);
                sources.push_back(c.source);
            }
        }
        records.push_back({});
        sources.push_back(nullptr);
        if (withInputs)
            RenderModuleRecord(RecordPtr(), records.data(), sources.data(), counts.data());
        else
            RenderModuleRecord(RecordPtr(), nullptr, nullptr, nullptr);
    }

    // Publishes and dispatches the replies written so far.
    void Deliver() {
        mKernel->PublishReplies();
        mKernel->ConsumeReplies();
    }
    std::vector<halxtest::RecordingListener::Data> TakeData() {
        Deliver();
        auto d = std::move(listener.data);
        listener.data.clear();
        return d;
    }

    halxtest::RecordingListener listener;

private:
    struct Input {
        ConnectionRecord record;
        ModuleOutput* source;
    };
    int mType;
    int mSlot;
    std::unique_ptr<halxtest::SpyKernel> mOwnKernel;
    HalcyonXKernel* mKernel = nullptr;
    std::unique_ptr<ModuleParameterBlock> mBlock;
    std::vector<std::max_align_t> mStorage;
    std::vector<std::vector<Input>> mInputs;
};

inline std::int32_t ReadI32(const std::vector<std::uint8_t>& p, std::size_t offset) {
    std::uint32_t u = static_cast<std::uint32_t>(p[offset]) | (static_cast<std::uint32_t>(p[offset + 1]) << 8) |
                      (static_cast<std::uint32_t>(p[offset + 2]) << 16) |
                      (static_cast<std::uint32_t>(p[offset + 3]) << 24);
    return static_cast<std::int32_t>(u);
}

// Raw parameter word of a 0..1 value.
inline std::int16_t Raw(double v) {
    const double w = std::round(v * 16384.0);
    return static_cast<std::int16_t>(w > 32767.0 ? 32767.0 : w < -32768.0 ? -32768.0 : w);
}

} // namespace halxtest8
