/*
 * Keeps a table of operations indexed by module type number and runs the per-type operations
 * through it. RegisterModuleType fills the table; the create, destroy, output, render, load and
 * set calls look a type up with FindModuleType and skip the operation, or return null or false,
 * when the type or that operation is absent. A record gets its type at creation and is dispatched
 * on that stored type afterwards, so CreateModule has to come before the other record calls. The
 * output helpers keep an output's user count and its buffer in step.
 */
#include "moduletypes.h"

#include "kernelcontext.h"
#include "moduleslots.h"

#include <array>

namespace halcyonx {

namespace {

struct Registry {
    std::array<ModuleTypeOps, 64> ops{};
    std::array<bool, 64> used{};
};

// The table is built on the first call, so types that register during static initialisation of
// other source files find it ready whatever order those files run in.
Registry& GetRegistry() {
    static Registry registry;
    return registry;
}

} // namespace

bool RegisterModuleType(const ModuleTypeOps& ops) {
    Registry& r = GetRegistry();
    // The first registration of a number stands. Type 0 is refused, so FindModuleType(0) gives
    // null.
    if (ops.type < 1 || ops.type > 63 || r.used[ops.type])
        return false;
    r.ops[ops.type] = ops;
    r.used[ops.type] = true;
    return true;
}

const ModuleTypeOps* FindModuleType(int type) {
    Registry& r = GetRegistry();
    if (type < 0 || type > 63 || !r.used[type])
        return nullptr;
    return &r.ops[type];
}

void PrepareModuleTypesForRate(float sampleRate) {
    for (int t = 0; t < 64; ++t) {
        const ModuleTypeOps* ops = FindModuleType(t);
        if (ops != nullptr && ops->prepareRate != nullptr)
            ops->prepareRate(sampleRate);
    }
}

std::size_t LargestRecordOfClass(int poolClass) {
    // Starting from the plain head gives a class with no registered types, or only types of
    // recordSize 0, a size that still holds a ModuleRecord.
    std::size_t largest = sizeof(ModuleRecord);
    for (int t = 0; t < 64; ++t) {
        const ModuleTypeOps* ops = FindModuleType(t);
        if (ops != nullptr && ModuleClassOf(t) == poolClass && ops->recordSize > largest)
            largest = ops->recordSize;
    }
    return largest;
}

void CreateModule(ModuleRecord* record, int type, ModuleParameterBlock* block, int voice, KernelContext* context) {
    if (record == nullptr)
        return;
    const ModuleTypeOps* ops = FindModuleType(type);
    if (ops != nullptr && ops->create != nullptr) {
        // Context, block and type are in place before create runs, but the voice number is written
        // only after it, so create can't rely on that.
        record->context = context;
        record->block = block;
        record->SetType(type);
        ops->create(record, block, context);
    }
    record->SetVoiceNumber(voice);
}

void DestroyModule(ModuleRecord* record) {
    if (record == nullptr)
        return;
    const ModuleTypeOps* ops = FindModuleType(record->Type());
    if (ops != nullptr && ops->destroy != nullptr)
        ops->destroy(record);
}

ModuleOutput* GetModuleOutput(ModuleRecord* record, int index) {
    if (record == nullptr)
        return nullptr;
    const ModuleTypeOps* ops = FindModuleType(record->Type());
    return ops != nullptr && ops->output != nullptr ? ops->output(record, index) : nullptr;
}

void RenderModuleRecord(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
                        const std::uint8_t* counts) {
    if (record == nullptr)
        return;
    const ModuleTypeOps* ops = FindModuleType(record->Type());
    if (ops != nullptr && ops->render != nullptr)
        ops->render(record, records, sources, counts);
}

ModuleRenderFunction RenderFunctionOf(int type) {
    const ModuleTypeOps* ops = FindModuleType(type);
    return ops != nullptr ? ops->render : nullptr;
}

ModuleRenderVoicesFunction RenderVoicesFunctionOf(int type) {
    const ModuleTypeOps* ops = FindModuleType(type);
    return ops != nullptr ? ops->renderVoices : nullptr;
}

void LoadModuleParameters(int type, const std::uint16_t* data, int count, ModuleParameterBlock* block,
                          KernelContext* context) {
    const ModuleTypeOps* ops = FindModuleType(type);
    if (ops != nullptr && ops->load != nullptr)
        ops->load(data, count, block, context);
}

bool SetModuleParameter(int type, std::int16_t value, int parameter, float* display, int* displayKind,
                        ModuleParameterBlock* block, KernelContext* context) {
    const ModuleTypeOps* ops = FindModuleType(type);
    if (ops == nullptr || ops->set == nullptr)
        return false;
    return ops->set(value, parameter, display, displayKind, block, context);
}

void InitAudioOutputs(AudioOutput* outputs, int count, KernelContext* context) {
    for (int k = 0; k < count; ++k) {
        outputs[k].word = kOutputAudio | (kNoBuffer << 12);
        outputs[k].value = 0.0f;
        outputs[k].pool = context != nullptr ? &context->bufferPool : nullptr;
    }
}

void AddOutputUser(ModuleOutput& output) {
    const std::uint32_t n = output.Users();
    if (n < kStuckUsers)
        output.SetUsers(n + 1);
}

void DropOutputUser(ModuleOutput& output) {
    const std::uint32_t n = output.Users();
    // Zero is left alone because n - 1 would wrap to a huge unsigned count.
    if (n == 0 || n >= kStuckUsers)
        return;
    output.SetUsers(n - 1);
    // Only the step from 1 user to 0 gives the buffer back; 3 to 2 keeps it. The index is pushed
    // before kNoBuffer overwrites it.
    if (n == 1 && output.Kind() == kOutputAudio && output.BufferIndex() < 0x8000u) {
        auto& audio = static_cast<AudioOutput&>(output);
        if (audio.pool != nullptr)
            audio.pool->Push(static_cast<int>(audio.BufferIndex()));
        audio.SetBufferIndex(kNoBuffer);
    }
}

void InitControlOutputs(ModuleOutput* outputs, int count) {
    for (int k = 0; k < count; ++k) {
        outputs[k].word = kOutputControl;
        outputs[k].value = 0.0f;
    }
}

void ReleaseAudioOutputs(AudioOutput* outputs, int count) {
    for (int k = 0; k < count; ++k)
        ReleaseOutputBuffer(outputs[k]);
}

} // namespace halcyonx
