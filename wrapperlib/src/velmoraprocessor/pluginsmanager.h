#pragma once

#include "wrapperlib/src/velmoraprocessor/pluginhandler.h"
#include "wrapperlib/src/velmoraprocessor/processorhost.h"
#include "wrapperlib/src/velmoraprocessor/processordescriptors.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::WrapperLib {

class ProcessDataManager;

// The engine side of the audio component: libraries and factories per processor of the
// contents file, one handler per engine slot (slot 0 = the main processor), parameter binding.
class PlugInsManager
{
public:
    static constexpr std::uint32_t kMaxSlots = 3;

    PlugInsManager();
    ~PlugInsManager();
    PlugInsManager(const PlugInsManager&) = delete;
    PlugInsManager& operator=(const PlugInsManager&) = delete;

    // descriptors: the process-wide table unless given (tests).
    bool Init(IParametersModifier* paramModel, const ProcessorDescriptors* descriptors = nullptr);
    bool LoadPlugIns();
    bool LoadPlugIn(std::int32_t processorId);
    bool LoadProcessorInSlot(std::int32_t processorId, std::uint32_t slotId, std::int32_t instrumentIndex);
    bool InitBindingParamId(std::uint32_t paramId, std::uint32_t slotId, std::uint32_t descIndex,
                            InstrumentParamDesc& descriptors);
    void SetUpProcessing(const ProcessSetup* setup);

    std::int32_t GetProcessorIdOfSlot(std::uint32_t slotId) const;
    PlugInHandler* GetPlugInHandler(std::uint32_t slotId) const;
    std::uint32_t GetNbSlots() const { return static_cast<std::uint32_t>(mPluginSlots.size()); }

    // The catalogue index of the product's own instrument (slot 0).
    void SetProductInstrumentIndex(std::int32_t index) { mProductInstrumentIndex = index; }
    // Engine libraries must lie inside this folder; empty: the product's install.
    void SetLibraryRoot(const std::string& folder) { mLibraryRoot = folder; }
    ProcessSetup& GetProcessSetup() { return mProcessSetup; }
    // Writes the texts the engines gave during processing (message thread).
    void FlushDeferredLogs();

private:
    const ProcessorDescriptors& Descriptors() const;

    IParametersModifier* mParamModel = nullptr;
    ProcessSetup mProcessSetup;
    std::vector<std::int32_t> mSlotIdToProcessorIdCache;
    bool mPlugInsLoaded = false;
    std::map<std::int32_t, std::unique_ptr<IProcessorFactory>> mPlugInFactories;
    std::vector<std::unique_ptr<PlugInLibrary>> mPlugInLibraries;
    std::vector<std::unique_ptr<PlugInHandler>> mPluginSlots;
    const ProcessorDescriptors* mDescriptors = nullptr;
    std::int32_t mProductInstrumentIndex = 7;
    std::string mLibraryRoot;
};

// Renders one host block over the slots, from the last to slot 0: slots 1 and 2 into mixing
// buffers that slot 0 receives as inputs. Reports the processing load about twice a second.
class PlugInsMixer
{
public:
    PlugInsMixer(ProcessDataManager* dataManager, PlugInsManager* manager);

    // Host blocks longer than 4096 samples are rendered in pieces.
    bool Process(Steinberg::Vst::ProcessData& data);

    void SetTicksPerMicrosecond(double ticks) { mTicksPerMicrosecond = ticks; }
    ProcessSetup& GetProcessSetup() { return mProcessSetup; }
    float GetCpuLoad() const { return mCpuLoad; }
    // Time-stamp-counter ticks per microsecond, measured over a short sleep.
    static double MeasureTicksPerMicrosecond();
    // The same, measured by the first caller of the process: the counter's rate does not change,
    // and a further instance would wait 10 ms for it.
    static double TicksPerMicrosecond();

private:
    bool ProcessWindow(Steinberg::Vst::ProcessData& data, std::uint32_t start, std::uint32_t length);

    ProcessDataManager* mDataManager;
    PlugInsManager* mManager;
    std::array<std::array<std::array<float, Rebufferizer::kMaxBlockSize>, 2>, 2> mMixBuffers{};
    std::array<float*, 2> mOutputPointers{};
    std::array<float*, 4> mInputPointers{};
    std::array<std::array<float*, 2>, 2> mMixOutputPointers{};
    float mCpuLoad = 0.0f;
    float mSamplesSinceReport = 0.0f;
    double mTicksPerMicrosecond = 1000.0;
    ProcessSetup mProcessSetup;
    ParameterPacket mCpuPacket;
};

} // namespace Velmora::WrapperLib
