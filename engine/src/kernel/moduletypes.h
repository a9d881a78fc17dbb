// Per-type module operations. Each module type registers itself from its own
// source file with HALX_REGISTER_MODULE_TYPE; the kernel looks operations up by
// the 6-bit type number.
#pragma once

#include "connections.h"
#include "modulerecord.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace halcyonx {

// Units of the display values that set operations report (texts: FormatDisplayValue).
enum DisplayKind : int {
    kDisplayDecibel = 0,
    kDisplayHertz = 1,
    kDisplayBpm = 2,
    kDisplayTempoFactor = 3, // stopped, tempo, tempo / n, tempo * n
    kDisplayNumber = 4,      // six decimals
    kDisplayMilliseconds = 5,
    kDisplaySemitones = 6,
    kDisplayChoice = 7,      // a number like kDisplayNumber, for a choice's index
    kDisplaySwitch = 8,      // Off / On
    kDisplayPercent = 9,
    kDisplayDegrees = 10,
    kDisplayNoText = 11,     // a value the host shows no text for
};

// A parameter word of a new module's array and the value it starts at.
struct ParameterDefault {
    int parameter;
    std::uint16_t value;
};

struct ModuleTypeOps {
    int type = 0;
    // Bytes of the type's record (head, outputs and state); 0 when the type has no record.
    std::size_t recordSize = 0;

    // Initialises a record taken from its pool (the record may hold an earlier module's state).
    void (*create)(ModuleRecord* record, ModuleParameterBlock* block, KernelContext* context) = nullptr;
    // Releases what a record holds before the record goes back to its pool.
    void (*destroy)(ModuleRecord* record) = nullptr;
    // Renders one block. records/sources/counts are null when nothing feeds the module.
    void (*render)(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
                   const std::uint8_t* counts) = nullptr;
    // Renders the records of one slot in `count` voices, in list order: voice v reads
    // its own input links sources[v]; records and counts are the slot's, as for render.
    // The same as render on each record in turn. Null: the caller renders one by one.
    void (*renderVoices)(ModuleRecord* const* records, ModuleOutput* const* const* sources, int count,
                         const ConnectionRecord* connections, const std::uint8_t* counts) = nullptr;
    ModuleOutput* (*output)(ModuleRecord* record, int index) = nullptr;

    // Decodes a whole parameter array: parameter p is data[p + 2].
    void (*load)(const std::uint16_t* data, int count, ModuleParameterBlock* block, KernelContext* context) = nullptr;
    // Sets one parameter; returns true when it reports a display value and kind.
    bool (*set)(std::int16_t value, int parameter, float* display, int* displayKind, ModuleParameterBlock* block,
                KernelContext* context) = nullptr;
    // Makes ready, off the audio thread, what the type needs to render at a sample rate (tables
    // built only for some rates). Null: the type needs nothing.
    void (*prepareRate)(float sampleRate) = nullptr;
    // The parameter words that a new module's array starts at other than 0 (past its head).
    std::span<const ParameterDefault> defaults;
};


// Adds a type's operations; returns false when the type number is taken or invalid.
bool RegisterModuleType(const ModuleTypeOps& ops);
// Operations of a type, or null when nothing registered it.
const ModuleTypeOps* FindModuleType(int type);
// Every registered type's prepareRate for a sample rate.
void PrepareModuleTypesForRate(float sampleRate);
// Largest record size among the registered types of a pool class.
std::size_t LargestRecordOfClass(int poolClass);

// Record operations dispatched on the type.
void CreateModule(ModuleRecord* record, int type, ModuleParameterBlock* block, int voice, KernelContext* context);
void DestroyModule(ModuleRecord* record);
ModuleOutput* GetModuleOutput(ModuleRecord* record, int index);
void RenderModuleRecord(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
                        const std::uint8_t* counts);

using ModuleRenderFunction = void (*)(ModuleRecord* record, const ConnectionRecord* records,
                                      ModuleOutput* const* sources, const std::uint8_t* counts);
// A type's render operation, or null; for callers that render many records of one type.
ModuleRenderFunction RenderFunctionOf(int type);
using ModuleRenderVoicesFunction = void (*)(ModuleRecord* const* records, ModuleOutput* const* const* sources,
                                            int count, const ConnectionRecord* connections,
                                            const std::uint8_t* counts);
// A type's render operation for many voices of one slot, or null.
ModuleRenderVoicesFunction RenderVoicesFunctionOf(int type);

// Parameter-table operations; a type that fills no entry does nothing.
void LoadModuleParameters(int type, const std::uint16_t* data, int count, ModuleParameterBlock* block,
                          KernelContext* context);
// Returns true when the type handled the parameter and reported a display value.
bool SetModuleParameter(int type, std::int16_t value, int parameter, float* display, int* displayKind,
                        ModuleParameterBlock* block, KernelContext* context);

// Helpers for module authors.
void InitAudioOutputs(AudioOutput* outputs, int count, KernelContext* context);
// User counts saturate at 127, which then sticks: a count never wraps into "no users".
void AddOutputUser(ModuleOutput& output);
// One user fewer (a stuck count stays); an audio output left without users returns its buffer.
void DropOutputUser(ModuleOutput& output);
void InitControlOutputs(ModuleOutput* outputs, int count);
void ReleaseAudioOutputs(AudioOutput* outputs, int count);

} // namespace halcyonx

#define HALX_MODULE_CONCAT_(a, b) a##b
#define HALX_MODULE_CONCAT(a, b) HALX_MODULE_CONCAT_(a, b)
// Registers a module type at load time: HALX_REGISTER_MODULE_TYPE(MakeGateOps())
#define HALX_REGISTER_MODULE_TYPE(opsExpr)                                                      \
    namespace {                                                                                 \
    [[maybe_unused]] const bool HALX_MODULE_CONCAT(halxModuleRegistered_, __LINE__) =           \
        ::halcyonx::RegisterModuleType(opsExpr);                                                \
    }
