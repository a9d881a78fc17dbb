// Program output collector (type 58): holds the buses the voices add into.
// Outputs 0 and 1 are program 1's left and right bus, 2 and 3 program 2's.
#include "engine/src/kernel/moduletypes.h"

namespace halcyonx {

namespace {

struct OutputCollectorRecord : ModuleRecord {
    AudioOutput outputs[8];
};

void Create(ModuleRecord* record, ModuleParameterBlock*, KernelContext* context) {
    InitAudioOutputs(static_cast<OutputCollectorRecord*>(record)->outputs, 8, context);
}

void Destroy(ModuleRecord* record) {
    record->header = 0;
    ReleaseAudioOutputs(static_cast<OutputCollectorRecord*>(record)->outputs, 8);
}

ModuleOutput* Output(ModuleRecord* record, int index) {
    if (index < 0 || index >= 8)
        return nullptr;
    return &static_cast<OutputCollectorRecord*>(record)->outputs[index];
}

ModuleTypeOps MakeOps() {
    ModuleTypeOps ops;
    ops.type = 58;
    ops.recordSize = sizeof(OutputCollectorRecord);
    ops.create = &Create;
    ops.destroy = &Destroy;
    ops.output = &Output;
    return ops;
}

} // namespace

HALX_REGISTER_MODULE_TYPE(MakeOps())

} // namespace halcyonx
