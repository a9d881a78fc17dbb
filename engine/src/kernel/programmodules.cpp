// Parameter-only module types of a program: the assign block (type 45, slot 27)
// and the connection list (type 50, slot 28).
#include "kernel.h"
#include "moduletypes.h"

namespace halcyonx {

namespace {

// Turns the parameter data of two module types into program state: one loader packs chosen words
// into an AssignBlock, the other hands its chunk to the program that the block belongs to. Both
// are reached through the ops registered at the end.
void AssignLoad(const std::uint16_t* data, int count, ModuleParameterBlock* block, KernelContext*) {
    // Word 0 is data[2]; a word at or past count reads as zero.
    auto word = [&](int j) -> std::uint32_t { return j < count ? data[j + 2] : 0u; };
    AssignBlock& a = block->As<AssignBlock>();
    // The fields sit side by side: word 3 = 4 and word 21 = 1 give 4 | 1 << 13 = 0x2004.
    a.assignWord = (word(3) & 0x7u) | ((word(5) & 1u) << 3) | ((word(7) & 1u) << 4) | ((word(8) & 1u) << 5) |
                   ((word(9) & 1u) << 6) | ((word(10) & 1u) << 7) | ((word(12) & 1u) << 8) |
                   ((word(13) & 1u) << 9) | ((word(15) & 0x7u) << 10) | ((word(21) & 1u) << 13) |
                   ((word(22) & 0xFu) << 14) | ((word(23) & 0xFu) << 18);
    a.lowKey = 0;
    a.highKey = 127;
    a.voiceCount = static_cast<std::uint8_t>(word(17) & 0xFF);
}

void ConnectionListLoad(const std::uint16_t* data, int count, ModuleParameterBlock* block, KernelContext* context) {
    if (context == nullptr || context->kernel == nullptr || block == nullptr)
        return;
    // Programs are numbered from 1 in the block, so 1 looks up index 0. If no program is found,
    // the chunk is ignored.
    if (Program* program = context->kernel->GetProgram(block->program - 1))
        program->LoadConnectionChunk(data, count);
}

ModuleTypeOps MakeAssignOps() {
    ModuleTypeOps ops;
    ops.type = 45;
    ops.load = &AssignLoad;
    return ops;
}

ModuleTypeOps MakeConnectionListOps() {
    ModuleTypeOps ops;
    ops.type = 50;
    ops.load = &ConnectionListLoad;
    return ops;
}

} // namespace

HALX_REGISTER_MODULE_TYPE(MakeAssignOps())
HALX_REGISTER_MODULE_TYPE(MakeConnectionListOps())

} // namespace halcyonx
