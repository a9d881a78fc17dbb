/*
 * Hosts one effect module inside another: the unit record holds an inner record taken from the
 * kernel's pools and forwards rendering, outputs, loads and single sets to it. Loads and sets go
 * to the inner parameter block, which the attached record points to, while a new inner type takes
 * hold in the record when FxUnitAttach runs. FxUnitReleaseInner undoes an attach; it also runs at
 * the start of each attach and when the unit is destroyed. The second module type here copies its
 * two inputs to its two outputs.
 */
#include "fxunit.h"

#include "engine/src/kernel/kernelcontext.h"
#include "engine/src/kernel/modulepool.h"
#include "engine/src/kernel/moduletypes.h"

#include <algorithm>

namespace halcyonx {

int FxUnitAttach(ModuleRecord* unitRecord, int innerType) {
    auto* unit = static_cast<FxUnitRecord*>(unitRecord);
    // Released before the checks below, so a failed attach leaves the unit empty, and a record of
    // the same pool class is free again for the new one.
    FxUnitReleaseInner(unit);
    KernelContext* context = unit->context;
    ModuleParameterBlock* innerBlock = unit->block != nullptr ? unit->block->As<FxUnitParameters>().inner : nullptr;
    const std::uint8_t cls = ModuleClassOf(innerType);
    if (context == nullptr || innerBlock == nullptr || cls == kNoPoolClass || context->pools[cls] == nullptr)
        return -1;
    auto* inner = static_cast<ModuleRecord*>(context->pools[cls]->Allocate());
    if (inner == nullptr)
        return -1;
    inner->header = 0;
    inner->context = context;
    inner->block = innerBlock;
    CreateModule(inner, innerType, innerBlock, 1, context);
    unit->inner = inner;
    unit->innerType = innerType;
    // Kept so that the release returns the record to the pool it was taken from.
    unit->innerClass = cls;
    for (int k = 0; k < 2; ++k)
        if (ModuleOutput* out = GetModuleOutput(inner, k); out != nullptr && out->Kind() == kOutputAudio)
            AcquireOutputBuffer(*static_cast<AudioOutput*>(out));
    return 0;
}

void FxUnitReleaseInner(ModuleRecord* unitRecord) {
    auto* unit = static_cast<FxUnitRecord*>(unitRecord);
    if (unit->inner != nullptr) {
        // The destroy step has to come before Free, after which the pool may hand the same memory
        // to another module.
        DestroyModule(unit->inner);
        if (unit->context != nullptr && unit->innerClass < kNumPoolClasses && unit->context->pools[unit->innerClass])
            unit->context->pools[unit->innerClass]->Free(unit->inner);
    }
    // With the pointer cleared, a second release does nothing.
    unit->inner = nullptr;
    unit->innerType = -1;
    unit->innerClass = kNoPoolClass;
}

namespace {

// --- type 49 ---------------------------------------------------------------------

void UnitCreate(ModuleRecord* record, ModuleParameterBlock*, KernelContext*) {
    // The record must read as empty from the start: the first attach calls FxUnitReleaseInner,
    // which would otherwise destroy whatever the inner pointer happened to hold.
    auto* unit = static_cast<FxUnitRecord*>(record);
    unit->inner = nullptr;
    unit->innerType = -1;
    unit->innerClass = kNoPoolClass;
}

void UnitDestroy(ModuleRecord* record) { FxUnitReleaseInner(record); }

void UnitRender(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
                const std::uint8_t* counts) {
    RenderModuleRecord(static_cast<FxUnitRecord*>(record)->inner, records, sources, counts);
}

ModuleOutput* UnitOutput(ModuleRecord* record, int index) {
    return GetModuleOutput(static_cast<FxUnitRecord*>(record)->inner, index);
}

void UnitLoad(const std::uint16_t* data, int count, ModuleParameterBlock* block, KernelContext* context) {
    // Array word j sits two places further on in the data; words past the count read as 0.
    auto word = [&](int j) -> std::uint16_t { return j < count ? data[j + 2] : 0; };
    auto& p = block->As<FxUnitParameters>();
    // Word 11 packs two bytes, the type above the instance: 0x1C02 is type 28, instance 2.
    const int innerType = word(11) >> 8;
    p.innerType = innerType;
    p.word8 = static_cast<std::uint8_t>(word(8) & 0xFF);
    p.innerInstance = static_cast<std::uint8_t>(word(11) & 0xFF);
    // Without an inner block the decoded fields are still kept, but there is nothing to load into.
    if (p.inner == nullptr)
        return;
    p.inner->StampHead(innerType, block->instance, 3, block->slot, 0);
    // Inner parameter p is array word p + 10: the inner load sees the data from word 8 on.
    if (count > 10)
        LoadModuleParameters(innerType, data + 10, std::max(count - 6, 0), p.inner, context);
}

bool UnitSet(std::int16_t value, int parameter, float* display, int* kind, ModuleParameterBlock* block,
             KernelContext* context) {
    const auto& p = block->As<FxUnitParameters>();
    if (p.inner == nullptr || p.innerType < 0)
        return false;
    return SetModuleParameter(p.innerType, value, parameter, display, kind, p.inner, context);
}

ModuleTypeOps MakeUnitOps() {
    ModuleTypeOps ops;
    ops.type = 49;
    ops.recordSize = sizeof(FxUnitRecord);
    ops.create = &UnitCreate;
    ops.destroy = &UnitDestroy;
    ops.render = &UnitRender;
    ops.output = &UnitOutput;
    ops.load = &UnitLoad;
    ops.set = &UnitSet;
    return ops;
}

// --- type 22 ---------------------------------------------------------------------

void PassCreate(ModuleRecord* record, ModuleParameterBlock*, KernelContext* context) {
    InitAudioOutputs(static_cast<FxPassThroughRecord*>(record)->outputs, 2, context);
}

void PassDestroy(ModuleRecord* record) {
    record->header = 0;
    ReleaseAudioOutputs(static_cast<FxPassThroughRecord*>(record)->outputs, 2);
}

ModuleOutput* PassOutput(ModuleRecord* record, int index) {
    if (index < 0 || index >= 2)
        return nullptr;
    return &static_cast<FxPassThroughRecord*>(record)->outputs[index];
}

void Copy(const ModuleOutput* source, AudioOutput& out) {
    const float* from = OutputBuffer(source);
    float* to = out.Buffer();
    // Source and target may share one buffer, and std::copy must not be given a target that starts
    // inside its source range.
    if (from != nullptr && to != nullptr && from != to)
        std::copy(from, from + kBlockSamples, to);
}

void PassRender(ModuleRecord* record, const ConnectionRecord*, ModuleOutput* const* sources,
                const std::uint8_t* counts) {
    if (counts == nullptr || sources == nullptr)
        return;
    auto* rec = static_cast<FxPassThroughRecord*>(record);
    if (counts[0] > 0)
        Copy(sources[0], rec->outputs[0]);
    // The sources lie in one list, input after input, so input 1 starts at counts[0]. With counts
    // 2 and 1, sources[0] goes left and sources[2] right; sources[1] is not read, as only the
    // first source of an input is copied.
    if (counts[1] > 0)
        Copy(sources[counts[0]], rec->outputs[1]);
}

ModuleTypeOps MakePassOps() {
    ModuleTypeOps ops;
    ops.type = 22;
    ops.recordSize = sizeof(FxPassThroughRecord);
    ops.create = &PassCreate;
    ops.destroy = &PassDestroy;
    ops.render = &PassRender;
    ops.output = &PassOutput;
    return ops;
}

} // namespace

HALX_REGISTER_MODULE_TYPE(MakeUnitOps())
HALX_REGISTER_MODULE_TYPE(MakePassOps())

} // namespace halcyonx
