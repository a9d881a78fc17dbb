// Play-mode module (type 61): parameters only, decoded into a PlayModeBlock.
// The kernel keeps its own block for slot 40 and decodes it with the same functions.
#include "engine/src/kernel/arpeggiator.h"
#include "engine/src/kernel/moduletypes.h"

#include <type_traits>

namespace halcyonx {

namespace {

static_assert(std::is_trivially_copyable_v<PlayModeBlock>);

void Load(const std::uint16_t* data, int count, ModuleParameterBlock* block, KernelContext*) {
    LoadPlayMode(data, count, block->As<PlayModeBlock>());
}

bool Set(std::int16_t value, int parameter, float* display, int* kind, ModuleParameterBlock* block,
         KernelContext*) {
    return SetPlayModeParameter(block->As<PlayModeBlock>(), parameter, value, display, kind);
}

ModuleTypeOps MakeOps() {
    ModuleTypeOps ops;
    ops.type = 61;
    ops.load = &Load;
    ops.set = &Set;
    return ops;
}

} // namespace

HALX_REGISTER_MODULE_TYPE(MakeOps())

} // namespace halcyonx
