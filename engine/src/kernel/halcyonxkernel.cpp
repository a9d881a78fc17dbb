/*
 * Builds, loads and renders the engine's fixed global section: the master, its three FX units, the
 * collector of the program buses and the transport gate. CreateGlobalModules sorts the fixed
 * routing, creates the records and stores the output behind each connection in mGlobalSources,
 * which runs parallel to the sorted connection list. Loading an FX unit replaces its effect, so
 * that unit's sources are bound again afterwards. RenderMaster then renders the master from those
 * two lists and steps the gate towards mTransportLevel, which a load of slot 32 resets and
 * parameter 5 of that slot sets.
 */
#include "kernel.h"

#include "engine/src/modules/fxunit.h"
#include "engine/src/modules/gatemodule.h"
#include "engine/src/modules/mastermixer.h"
#include "moduletypes.h"

#include <algorithm>
#include <iterator>

namespace halcyonx {

namespace {

// The group comes from the destination slot, not the source. Route(35, 1, 34, 9), for example,
// takes output 1 of slot 35 to input 9 of slot 34.
ConnectionRecord Route(int sourceSlot, int sourceOutput, int destSlot, int destInput) {
    ConnectionRecord r;
    r.descriptor = ConnectionDescriptor::Make(kModuleSlots[destSlot].group, 0, sourceSlot, sourceOutput, 0, destSlot,
                                              destInput, 0);
    r.amount = 16384;
    r.shape = 0;
    return r;
}

} // namespace

// Master sends to the three FX units and takes their returns; the collector's
// program buses feed the master.
const ConnectionRecord HalcyonXKernel::kGlobalRouting[16] = {
    Route(34, 0, 35, 0),  Route(34, 1, 35, 1),  Route(35, 0, 34, 8),  Route(35, 1, 34, 9),
    Route(34, 2, 36, 0),  Route(34, 3, 36, 1),  Route(36, 0, 34, 10), Route(36, 1, 34, 11),
    Route(34, 4, 37, 0),  Route(34, 5, 37, 1),  Route(37, 0, 34, 12), Route(37, 1, 34, 13),
    Route(39, 0, 34, 0),  Route(39, 1, 34, 1),  Route(39, 2, 34, 2),  Route(39, 3, 34, 3),
};

HalcyonXKernel::HalcyonXKernel() : mGlobalConnections(mGlobalRecordsList) {}

// Each record is destroyed first and its memory then returned to the pool it was taken from, which
// is why the pool class is kept beside the record. Slots that never received a record are skipped.
HalcyonXKernel::~HalcyonXKernel() {
    for (int slot = kFirstGlobalSlot; slot < kNumSlots; ++slot) {
        ModuleRecord* rec = GlobalRecord(slot);
        if (rec == nullptr)
            continue;
        DestroyModule(rec);
        Pool(mGlobalRecordClass[slot - kFirstGlobalSlot]).Free(rec);
        mGlobalRecords[slot - kFirstGlobalSlot] = nullptr;
    }
    DeletePrograms();
}

// The result is always 0, since a failed allocation throws from make_unique. A second call
// replaces the existing programs.
int HalcyonXKernel::CreatePrograms() {
    for (auto& p : mPrograms)
        p = std::make_unique<HalcyonXProgram>();
    return 0;
}

void HalcyonXKernel::DeletePrograms() {
    for (auto& p : mPrograms)
        p.reset();
}

// The steps depend on their order: block heads are stamped before the records are created on them,
// and the records must exist before effects are attached and outputs bound. The result is -1 only
// when the pool has no element for the gate.
int HalcyonXKernel::CreateGlobalModules() {
    KernelContext* ctx = mContext.get();

    // 1. The fixed routing, sorted; the manager derives the global render order.
    std::copy(std::begin(kGlobalRouting), std::end(kGlobalRouting), mGlobalRecordsList);
    // Sorting comes before SetList because RenderMaster passes the master a pointer to its first
    // record, so the records of one destination have to lie together.
    SortConnections(mGlobalRecordsList, 16);
    mGlobalConnections.SetList(16);

    // Parameter block heads of the master, the FX units and the collector.
    for (int unit = 0; unit < 3; ++unit) {
        ModuleParameterBlock& b = GlobalBlock(35 + unit);
        b.StampHead(49, unit, kGroupGlobal, 35 + unit, 0);
        b.unitFlag = 2;
    }
    GlobalBlock(34).StampHead(48, 0, kGroupGlobal, 34, 0);
    GlobalBlock(39).StampHead(58, 0, kGroupGlobal, 39, 0);

    // 2. A record for each module of the order.
    for (int pos = 0; pos < mGlobalConnections.RenderCount(); ++pos) {
        const int slot = mGlobalConnections.RenderSlot(pos);
        const int type = kModuleSlots[slot].type;
        const std::uint8_t cls = ModuleClassOf(type);
        if (cls == kNoPoolClass)
            break;
        // When the pool is exhausted the loop ends, and the slots not yet reached get no record
        // here.
        void* element = Pool(cls).Allocate();
        if (element == nullptr)
            break;
        auto* rec = static_cast<ModuleRecord*>(element);
        CreateModule(rec, type, &GlobalBlock(slot), 0, ctx);
        mGlobalRecords[slot - kFirstGlobalSlot] = rec;
        // Remembered for the destructor, which needs the class to find the right pool.
        mGlobalRecordClass[slot - kFirstGlobalSlot] = cls;
    }

    // 3. The global gate follows the transport level.
    void* gate = Pool(1).Allocate();
    if (gate == nullptr)
        return -1;
    GlobalBlock(32).StampHead(1, 0, kGroupGlobal, 32, 0);
    CreateModule(static_cast<ModuleRecord*>(gate), 1, &GlobalBlock(32), 0, ctx);
    mGlobalRecords[0] = static_cast<ModuleRecord*>(gate);
    mGlobalRecordClass[0] = 1;

    // 4. The FX units start with the pass-through as their effect.
    for (int unit = 0; unit < 3; ++unit) {
        ModuleParameterBlock& b = GlobalBlock(35 + unit);
        auto& p = b.As<FxUnitParameters>();
        // The inner block and type are filled in before FxUnitAttach runs. The inner block carries
        // the slot of its unit, since an effect has no slot of its own.
        p.inner = &mFxInnerBlocks[unit];
        p.innerType = 22;
        p.innerInstance = static_cast<std::uint8_t>(unit);
        mFxInnerBlocks[unit].StampHead(22, unit, kGroupGlobal, 35 + unit, 0);
        if (ModuleRecord* rec = GlobalRecord(35 + unit))
            FxUnitAttach(rec, 22);
    }

    // 5. The master renders the units with the global connections.
    if (ModuleRecord* rec = GlobalRecord(34); rec != nullptr && rec->Type() == 48) {
        // The type test above makes this cast valid. The master gets pointers to the kernel's own
        // connection list and source array, so a later BindGlobalSources reaches it without
        // further work. The unit records stay the same when an effect is replaced, so these
        // pointers are set just once.
        auto* master = static_cast<MasterRecord*>(rec);
        for (int unit = 0; unit < 3; ++unit) {
            master->units[unit] = GlobalRecord(35 + unit);
            master->unitSlots[unit] = static_cast<std::uint8_t>(35 + unit);
        }
        master->global = &mGlobalConnections;
        master->globalSources = mGlobalSources;
    }
    // The part table is a parameter block without a record. The pointer is set here, but
    // mPartTableLoaded turns true only when slot 33 is loaded.
    mPartTable = &GlobalBlock(33).As<PartTableParameters>();

    // 7. Bind every global connection to its source output.
    for (int i = 0; i < mGlobalConnections.Count(); ++i) {
        const ConnectionDescriptor d = mGlobalConnections.RecordAt(i).descriptor;
        ModuleOutput* src = GetModuleOutput(GlobalRecord(d.SourceSlot()), d.SourceOutput());
        // The index is that of the sorted connection, so one offset serves both lists in
        // RenderMaster. A null source is stored as well.
        mGlobalSources[i] = src;
        if (src == nullptr)
            continue;
        if (src->Kind() == kOutputAudio)
            AcquireOutputBuffer(*static_cast<AudioOutput*>(src));
        else
            AddOutputUser(*src);
    }

    // 8. The engine's stereo output: master outputs 6 and 7.
    for (int k = 0; k < 2; ++k) {
        // The fixed routing uses master outputs 0 to 5 only, so the loop above acquires nothing
        // for 6 and 7. The buffer has to be acquired before its address is kept.
        ModuleOutput* out = GetModuleOutput(GlobalRecord(34), 6 + k);
        if (out != nullptr && out->Kind() == kOutputAudio) {
            AcquireOutputBuffer(*static_cast<AudioOutput*>(out));
            mMasterOutputs[k] = static_cast<AudioOutput*>(out)->Buffer();
        }
    }
    return 0;
}

// A slot outside the global range is ignored. The head is stamped from the slot table before the
// parameters are read into the block.
void HalcyonXKernel::LoadGlobalModule(int slot, int count, const std::uint16_t* data) {
    if (slot < kFirstGlobalSlot || slot >= kNumSlots)
        return;
    const SlotInfo& s = kModuleSlots[slot];
    ModuleParameterBlock& block = GlobalBlock(slot);
    block.StampHead(s.type, s.instance, s.group, slot, 0);
    switch (slot) {
    case 32:
        // Loading this slot ignores the data and puts the transport level back to 0.
        mTransportLevel = 0.0f;
        break;
    case 33: {
        LoadModuleParameters(46, data, count, &block, mContext.get());
        const auto& table = block.As<PartTableParameters>();
        // The key range of each part is copied into the program that holds it; a part without a
        // program is skipped.
        for (int part = 0; part < 2; ++part)
            if (Program* prog = GetProgram(part)) {
                prog->Assign().lowKey = table.parts[part].lowKey;
                prog->Assign().highKey = table.parts[part].highKey;
            }
        mPartTableLoaded = true;
        break;
    }
    case 34:
        LoadModuleParameters(48, data, count, &block, mContext.get());
        break;
    case 35:
    case 36: {
        // The unit's effect is replaced by a new record of the loaded inner type.
        block.unitFlag = 2;
        ModuleRecord* unit = GlobalRecord(slot);
        // The old effect is released before the load, because the load can change innerType, which
        // FxUnitAttach reads afterwards. Binding comes last, once the new effect's outputs exist.
        if (unit != nullptr)
            FxUnitReleaseInner(unit);
        LoadModuleParameters(49, data, count, &block, mContext.get());
        if (unit != nullptr)
            FxUnitAttach(unit, block.As<FxUnitParameters>().innerType);
        BindGlobalSources(slot);
        break;
    }
    case 40:
        LoadPlayMode(data, count, mPlayMode);
        break;
    default:
        break;
    }
}

// Returns false for a slot or parameter it does not handle, leaving display and unit untouched in
// its own branches. SetModuleParameter takes the value before the parameter, SetPlayModeParameter
// the other way round.
bool HalcyonXKernel::SetGlobalModuleParameter(int slot, int parameter, std::int16_t value, float* display,
                                              int* unit) {
    switch (slot) {
    case 32:
        if (parameter != 5)
            return false;
        // 16384 stands for 1.0, so 8192 gives 0.5. The level is not clamped: -32768 would give
        // -2.0.
        mTransportLevel = static_cast<float>(value) / 16384.0f;
        *display = mTransportLevel;
        *unit = kDisplaySwitch;
        return true;
    case 35:
    case 36:
        return SetModuleParameter(49, value, parameter, display, unit, &GlobalBlock(slot), mContext.get());
    case 40:
        return SetPlayModeParameter(mPlayMode, parameter, value, display, unit);
    default:
        return false;
    }
}

// Re-reads the outputs of one global source (an FX unit whose inner record changed).
void HalcyonXKernel::BindGlobalSources(int sourceSlot) {
    for (int i = 0; i < mGlobalConnections.Count(); ++i) {
        const ConnectionDescriptor d = mGlobalConnections.RecordAt(i).descriptor;
        if (d.SourceSlot() != sourceSlot)
            continue;
        ModuleOutput* src = GetModuleOutput(GlobalRecord(sourceSlot), d.SourceOutput());
        // Stored even when null, so the connection does not keep a pointer to an output of the
        // previous effect.
        mGlobalSources[i] = src;
        if (src != nullptr && src->Kind() == kOutputAudio)
            AcquireOutputBuffer(*static_cast<AudioOutput*>(src));
        else if (src != nullptr)
            AddOutputUser(*src);
    }
}

std::uint32_t HalcyonXKernel::GetProgramOutputs(float** outputs) {
    // The collector's record lives as long as the kernel: its outputs are looked up once.
    ModuleRecord* collector = GlobalRecord(39);
    if (collector != mCollector) {
        mCollector = collector;
        for (int k = 0; k < 4; ++k)
            mCollectorOutputs[k] = GetModuleOutput(collector, k);
    }
    // The caller's array needs at least ten entries, of which only these four are written. The
    // result has one bit per position: with all four buses present it is 0x303.
    static constexpr int kPositions[4] = {0, 1, 8, 9};
    std::uint32_t present = 0;
    for (int k = 0; k < 4; ++k) {
        float* bus = OutputBuffer(mCollectorOutputs[k]);
        outputs[kPositions[k]] = bus;
        present |= static_cast<std::uint32_t>(bus != nullptr) << kPositions[k];
    }
    return present;
}

// Without a gate record the code reads as idle.
std::uint32_t HalcyonXKernel::GlobalGateCode() const {
    const auto* gate = static_cast<const GateRecord*>(mGlobalRecords[0]);
    return gate != nullptr ? gate->output.Code() : kGateIdle;
}

void HalcyonXKernel::RenderMaster() {
    ModuleRecord* master = GlobalRecord(34);
    if (master != nullptr) {
        // A negative index means that no connection ends at the master, which is then rendered
        // without inputs.
        const int first = mGlobalConnections.FirstRecordOf(34);
        if (first >= 0)
            RenderModuleRecord(master, &mGlobalRecordsList[first], &mGlobalSources[first],
                               mGlobalConnections.InputCountsOf(34));
        else
            RenderModuleRecord(master, nullptr, nullptr, nullptr);
    }
    // The gate steps after the master and even when there is no master record, so GlobalGateCode
    // changes only once the block has been rendered.
    if (auto* gate = static_cast<GateRecord*>(GlobalRecord(32)))
        GateStep(*gate, mTransportLevel);
}

// A missing gate counts as settled, since nothing is left to step.
bool HalcyonXKernel::GlobalModulesSettled() {
    const auto* gate = static_cast<const GateRecord*>(GlobalRecord(32));
    return gate == nullptr || GateSettled(*gate, mTransportLevel);
}

// Both parts of RenderMaster's work are asked: a master chain at rest is not enough while the gate
// has yet to follow the transport level.
bool HalcyonXKernel::MasterStands() { return MasterChainStands(GlobalRecord(34)) && GlobalModulesSettled(); }

// Sends a parameter message instead of writing mTransportLevel directly. The third word carries
// parameter 5 in its high byte, and the value 16384 is what SetGlobalModuleParameter turns into
// level 1.0.
void HalcyonXKernel::TransportStart() {
    const std::uint16_t words[6] = {kOpSetParameter, static_cast<std::uint16_t>((1 << 8) | kGroupGlobal),
                                    static_cast<std::uint16_t>(5 << 8), 16384, 0xFFFF, 0xFFFF};
    ExecuteMessage(words, 6);
}

// The same message with value 0, which stands for level 0.0.
void HalcyonXKernel::TransportStop() {
    const std::uint16_t words[6] = {kOpSetParameter, static_cast<std::uint16_t>((1 << 8) | kGroupGlobal),
                                    static_cast<std::uint16_t>(5 << 8), 0, 0xFFFF, 0xFFFF};
    ExecuteMessage(words, 6);
}

} // namespace halcyonx
