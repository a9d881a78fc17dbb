/*
 * Registers the gate module, which passes the block's gate value to GateStep once per block and
 * shows the resulting code on one control output. Set writes the value into the parameter block,
 * and the next render compares it with the level remembered in the record.
 */
#include "gatemodule.h"

#include "engine/src/kernel/moduletypes.h"

namespace halcyonx {

namespace {

void Create(ModuleRecord* record, ModuleParameterBlock* block, KernelContext*) {
    auto* gate = static_cast<GateRecord*>(record);
    gate->output.word = kOutputControl;
    gate->output.SetCode(kGateIdle);
    // Starting from the block's present value means that a gate already high at creation gives no
    // rising edge; the first edge comes when the value next changes.
    gate->lastGateValue = block != nullptr ? block->As<GateParameters>().gateValue : 0.0f;
}

void Destroy(ModuleRecord* record) { static_cast<GateRecord*>(record)->output.value = 0.0f; }

void Render(ModuleRecord* record, const ConnectionRecord*, ModuleOutput* const*, const std::uint8_t*) {
    auto* gate = static_cast<GateRecord*>(record);
    GateStep(*gate, gate->block != nullptr ? gate->block->As<GateParameters>().gateValue : 0.0f);
}

void RenderVoices(ModuleRecord* const* records, ModuleOutput* const* const*, int count, const ConnectionRecord*,
                  const std::uint8_t*) {
    for (int v = 0; v < count; ++v) {
        auto* gate = static_cast<GateRecord*>(records[v]);
        GateStep(*gate, gate->block != nullptr ? gate->block->As<GateParameters>().gateValue : 0.0f);
    }
}

ModuleOutput* Output(ModuleRecord* record, int) { return &static_cast<GateRecord*>(record)->output; }

void Load(const std::uint16_t*, int, ModuleParameterBlock* block, KernelContext*) {
    // The data words are not read: a load puts the gate low, and Set raises it.
    block->As<GateParameters>().gateValue = 0.0f;
}

bool Set(std::int16_t value, int parameter, float* display, int* kind, ModuleParameterBlock* block,
         KernelContext*) {
    if (parameter != kGateValue)
        return false;
    // 16384 is 1.0. GateStep takes a changed level above 0.5 as rising, so a change to 8192,
    // exactly 0.5, counts as falling.
    const float v = static_cast<float>(value) / 16384.0f;
    block->As<GateParameters>().gateValue = v;
    *display = v;
    *kind = kDisplaySwitch;
    return true;
}

constexpr ParameterDefault kDefaults[] = {{kGateValue, 65535}};

ModuleTypeOps MakeOps() {
    ModuleTypeOps ops;
    ops.type = 1;
    ops.recordSize = sizeof(GateRecord);
    ops.create = &Create;
    ops.destroy = &Destroy;
    ops.render = &Render;
    ops.renderVoices = &RenderVoices;
    ops.output = &Output;
    ops.load = &Load;
    ops.set = &Set;
    ops.defaults = kDefaults;
    return ops;
}

} // namespace

HALX_REGISTER_MODULE_TYPE(MakeOps())

} // namespace halcyonx
