#include "wrapperlib/src/velmoraprocessor/pluginsmanager.h"

#include "basictools/clog.h"
#include "basictools/resources.h"
#include "wrapperlib/src/velmoraprocessor/processdatamanager.h"

#include <x86intrin.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace Velmora::WrapperLib {

namespace {
bool IsFirstVersionInstrument(std::int32_t index)
{
    return index == 11 || index == 12 || index == 14 || index == 16;
}
} // namespace

PlugInsManager::PlugInsManager()
{
    mProcessSetup.mSampleRate = 44100.0f;
}

PlugInsManager::~PlugInsManager()
{
    mPluginSlots.clear();
    mPlugInFactories.clear();
    mPlugInLibraries.clear();
}

const ProcessorDescriptors& PlugInsManager::Descriptors() const
{
    return mDescriptors != nullptr ? *mDescriptors : *ProcessorDescriptors::GetInstance();
}

bool PlugInsManager::Init(IParametersModifier* paramModel, const ProcessorDescriptors* descriptors)
{
    mParamModel = paramModel;
    mDescriptors = descriptors;
    mPlugInsLoaded = false;
    const ProcessorDescriptors& table = Descriptors();
    const std::size_t count = table.GetNbDescriptors();
    const std::size_t slots = count == 1 ? 1 : kMaxSlots;
    mPluginSlots.clear();
    mPluginSlots.resize(slots);
    mSlotIdToProcessorIdCache.assign(slots, -1);
    for (std::size_t i = 0; i < count; ++i)
    {
        const ProcessorDescriptor& desc = table.Get(i);
        if (desc.mProcessorInstanceName.empty() || desc.mProcessorId != static_cast<std::int32_t>(i))
        {
            VLOG("description", kLogError, "one of the processor is bad");
            return false;
        }
        if (mPlugInFactories.count(desc.mProcessorId) != 0)
        {
            VLOG("description", kLogError, "twice the same ", VLOG_VAR(desc.mProcessorId),
                 VLOG_VAR(desc.mProcessorInstanceName), " ProcessorDescriptor state:\n ", table.Dump());
            return false;
        }
    }
    return true;
}

bool PlugInsManager::LoadPlugIns()
{
    if (mPlugInsLoaded)
    {
        VLOG("internal", kLogError, "Plugins already loaded, no need to reload");
        return true;
    }
    const ProcessorDescriptors& table = Descriptors();
    mPlugInLibraries.resize(table.GetNbDescriptors());
    bool result = true;
    for (std::size_t i = 0; i < table.GetNbDescriptors(); ++i)
    {
        const ProcessorDescriptor& desc = table.Get(i);
        if (!LoadPlugIn(static_cast<std::int32_t>(i)))
        {
            const std::string& name = desc.mProcessorInstanceName;
            VLOG("internal", kLogError, "could not load the engine ", ::Velmora::LogDetail::MakeWatch("processor_name.c_str()", name));
            result = false;
        }
        else if (desc.mIsMain)
        {
            result = LoadProcessorInSlot(static_cast<std::int32_t>(i), 0, mProductInstrumentIndex) && result;
        }
    }
    mPlugInsLoaded = true;
    return result;
}

bool PlugInsManager::LoadPlugIn(std::int32_t processorId)
{
    try
    {
        const ProcessorDescriptors& table = Descriptors();
        if (processorId < 0 || static_cast<std::size_t>(processorId) >= table.GetNbDescriptors())
        {
            VLOG("process", kLogError, "invalid processor id");
            return false;
        }
        const std::string path = table.Get(static_cast<std::size_t>(processorId)).mProcessorLibPath;
        if (path.empty())
            return false;
        std::string folder;
        std::string fullPath;
        Resources* resources = Resources::GetInstance();
        if (resources->FindFile(path, folder, false))
            fullPath = folder + path;
        else if (path.size() >= 3 && path.compare(0, 2, "./") == 0 && resources->FindFile(path.substr(2), folder, false))
            fullPath = folder + path.substr(2);
        else
        {
            VLOG("process", kLogError, "unable to find lib: ", path);
            return false;
        }
        VLOG("process", kLogNotice, "Loading PlugIn ", fullPath, "...");
        if (mPlugInLibraries.size() <= static_cast<std::size_t>(processorId))
            mPlugInLibraries.resize(static_cast<std::size_t>(processorId) + 1);
        // Handlers and the factory go before the library that holds their code.
        for (std::size_t slot = 0; slot < mPluginSlots.size(); ++slot)
            if (mSlotIdToProcessorIdCache[slot] == processorId)
            {
                mPluginSlots[slot].reset();
                mSlotIdToProcessorIdCache[slot] = -1;
            }
        mPlugInFactories.erase(processorId);
        auto& library = mPlugInLibraries[static_cast<std::size_t>(processorId)];
        library = std::make_unique<PlugInLibrary>();
        IProcessorFactory* factory = PlugInHandler::LoadPlugIn(*library, fullPath, mLibraryRoot);
        mPlugInFactories[processorId].reset(factory);
        return factory != nullptr;
    }
    catch (...)
    {
        VLOG("process", kLogError, "ERROR : exception caught");
        return false;
    }
}

bool PlugInsManager::LoadProcessorInSlot(std::int32_t processorId, std::uint32_t slotId, std::int32_t instrumentIndex)
{
    if (slotId > 2)
    {
        VLOG("process", kLogError, "invalid processor slot id:", slotId);
        return false;
    }
    if (mParamModel == nullptr)
        return false;
    if (slotId >= mSlotIdToProcessorIdCache.size())
    {
        VLOG("process", kLogError, "invalid processor slot id:", slotId,
             " (mSlotIdToProcessorIdCache Size:", mSlotIdToProcessorIdCache.size(), ")");
        return false;
    }
    if (slotId >= mPluginSlots.size())
    {
        VLOG("process", kLogError, "invalid processor slot id:", slotId, " (mPluginSlots Size:", mPluginSlots.size(),
             ")");
        return false;
    }
    auto& slot = mPluginSlots[slotId];
    if (processorId == -1)
    {
        if (slot && slot->IsInitialized())
            slot->terminate();
        slot.reset();
        mSlotIdToProcessorIdCache[slotId] = -1;
        return true;
    }
    auto found = mPlugInFactories.find(processorId);
    if (found == mPlugInFactories.end())
    {
        VLOG("process", kLogError, "invalid processorid ", processorId, " for mPlugInFactories");
        return false;
    }
    if (!found->second)
    {
        VLOG("process", kLogError, "invalid handler ", processorId, " for mPlugInFactories");
        return false;
    }
    IProcessorFactory* factory = found->second.get();
    slot.reset();
    slot = std::make_unique<PlugInHandler>(factory->mName, factory);
    if (!slot->initialize(IsFirstVersionInstrument(instrumentIndex)))
    {
        // The slot keeps the uninitialised handler (silent) and no processor id.
        mSlotIdToProcessorIdCache[slotId] = -1;
        VLOG("internal", kLogError, "could not init the engine ", slot->GetName());
        return false;
    }
    // Recorded only once the engine runs in the slot.
    mSlotIdToProcessorIdCache[slotId] = processorId;
    bool result = slot->setupProcessing(&mProcessSetup);

    InstrumentParamDescProxy* proxy = mParamModel->GetParamDescriptorsProxy();
    if (proxy == nullptr)
        return false;
    InstrumentParamDesc* set = nullptr;
    try
    {
        set = &proxy->GetInstrumentParamDesc(slotId);
    }
    catch (const std::exception&)
    {
        VLOG("parameters", kLogError, "[XML] Binding between vst3 and engine parameters FAILED");
        return false;
    }
    std::uint32_t presetLoadingEngineId = kNoParamId;
    if (slotId != 0)
    {
        const std::uint32_t controlId = mParamModel->GetSlotControlId(slotId, kSlotControlPresetLoading);
        if (controlId != kNoParamId)
        {
            const ParamDescriptor& desc = proxy->GetDescriptor(controlId);
            std::uint32_t engineId = 0;
            if (!desc.mProcessorParamName.empty() && slot->GetParameterIdByName(desc.mProcessorParamName, engineId))
            {
                slot->SetParameter(engineId, 1.0f);
                presetLoadingEngineId = engineId;
            }
        }
    }
    const std::uint32_t nbVst = static_cast<std::uint32_t>(set->mVstParamDescriptors.size());
    for (std::uint32_t i = 0; i < nbVst; ++i)
        if (!proxy->CheckParamIndex(slotId, i, true))
            result = InitBindingParamId(slotId * kParamIdSlotStride + i, slotId, i, *set) && result;
    const std::uint32_t nbInternal = static_cast<std::uint32_t>(set->mInternalParamDescriptors.size());
    for (std::uint32_t i = 0; i < nbInternal; ++i)
        result = InitBindingParamId((slotId * kParamIdSlotStride + i) | kInternalParamFlag, slotId,
                                    i | kInternalParamFlag, *set) &&
                 result;
    if (presetLoadingEngineId != kNoParamId)
        slot->SetParameter(presetLoadingEngineId, 0.0f);
    VLOG("parameters", kLogNotice,
         result ? "[XML] Binding between vst3 and engine parameters OK"
                : "[XML] Binding between vst3 and engine parameters FAILED");
    return result;
}

bool PlugInsManager::InitBindingParamId(std::uint32_t paramId, std::uint32_t slotId, std::uint32_t descIndex,
                                        InstrumentParamDesc& descriptors)
{
    if (slotId >= mPluginSlots.size())
    {
        VLOG("parameters", kLogError, "InitBindingParamId: slot id out of range: ", slotId);
        return false;
    }
    PlugInHandler* handler = mPluginSlots[slotId].get();
    if (handler == nullptr)
        return true;
    ParamDescriptor& desc = descriptors.GetDescriptor(descIndex);
    if (desc.mProcessorId != mSlotIdToProcessorIdCache[slotId])
        return true;
    if (desc.mIsStream)
        descriptors.mStreamParams.insert(static_cast<std::int32_t>(descIndex));
    if (!desc.mTransmitToEngine)
        return true;
    if (desc.mProcessorParamName.empty())
    {
        VLOG("parameters", kLogError, "the parameter ", desc.mName,
             " did not provide processor_paramname informations and can't be connected");
        return true;
    }
    std::uint32_t engineId = 0;
    if (!handler->GetParameterIdByName(desc.mProcessorParamName, engineId))
    {
        VLOG("parameters", kLogError, "param ", desc.mProcessorParamName, " not found in the engine ",
             handler->GetName(), ". Meaning VST not recognized");
        return false;
    }
    if (!descriptors.SetDescriptorPlugInsBinding(descIndex, static_cast<std::int32_t>(engineId)))
    {
        VLOG("internal", kLogError, "could not set bindinginfo of the descriptor ");
        return false;
    }
    if (desc.mEngineListener)
        descriptors.mEngineListenerParams.insert(static_cast<std::int32_t>(descIndex));
    if (desc.HasFlag(kIgnoreOnLoad))
        return true;

    const bool internal = (paramId & kInternalParamFlag) != 0;
    if (desc.mData.IsFloat())
    {
        float value = desc.mData.GetFloat();
        if (mParamModel != nullptr)
        {
            if (!internal)
                value = mParamModel->GetVstParameterValue(paramId);
            else
            {
                const void* data = nullptr;
                std::uint64_t size = 0;
                value = 0.0f;
                if (mParamModel->GetInternalValue(paramId, data, size) && size == 4 && data != nullptr)
                    std::memcpy(&value, data, 4);
            }
        }
        ParameterPacket packet;
        if (handler->CreateParameterPacket(desc, value, packet) && handler->SetParameter(packet.mId, packet.mValue))
            return true;
        VLOG("parameters", kLogWarning, "set parameter failed for param ", desc.mName, " param id ", paramId);
        return false;
    }
    const void* data = nullptr;
    std::uint64_t size = 0;
    bool haveValue = mParamModel != nullptr && mParamModel->GetInternalValue(paramId, data, size);
    if (!haveValue)
    {
        std::uint32_t size32 = 0;
        desc.mData.GetRawData(data, size32);
        size = size32;
    }
    if (handler->SetParameterData(engineId, data, &size))
        return true;
    VLOG("parameters", kLogWarning, "set parameter data failed for param ", desc.mName, " param id ", paramId);
    return false;
}

void PlugInsManager::SetUpProcessing(const ProcessSetup* setup)
{
    for (auto& handler : mPluginSlots)
    {
        if (!handler)
            continue;
        if (!handler->setupProcessing(setup))
            VLOG("init", kLogError, "error when setting processor::setup on plug in handler ", handler->GetName(),
                 VLOG_LOCATION_PARTS);
    }
}

std::int32_t PlugInsManager::GetProcessorIdOfSlot(std::uint32_t slotId) const
{
    if (slotId >= mSlotIdToProcessorIdCache.size())
        return -1;
    return mSlotIdToProcessorIdCache[slotId];
}

PlugInHandler* PlugInsManager::GetPlugInHandler(std::uint32_t slotId) const
{
    if (slotId >= mPluginSlots.size())
        return nullptr;
    return mPluginSlots[slotId].get();
}

void PlugInsManager::FlushDeferredLogs()
{
    for (auto& handler : mPluginSlots)
        if (handler)
            handler->FlushDeferredLog();
}

// --- mixer -------------------------------------------------------------------------------------

PlugInsMixer::PlugInsMixer(ProcessDataManager* dataManager, PlugInsManager* manager)
    : mDataManager(dataManager), mManager(manager)
{
    mProcessSetup.mSampleRate = 44100.0f;
    mCpuPacket.mId = kCpuParamId;
    for (std::size_t s = 0; s < 2; ++s)
        for (std::size_t c = 0; c < 2; ++c)
            mMixOutputPointers[s][c] = mMixBuffers[s][c].data();
}

double PlugInsMixer::MeasureTicksPerMicrosecond()
{
    const auto start = std::chrono::steady_clock::now();
    const unsigned long long t0 = __rdtsc();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const unsigned long long t1 = __rdtsc();
    const double micros =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    return micros > 0.0 ? static_cast<double>(t1 - t0) / micros : 1000.0;
}

double PlugInsMixer::TicksPerMicrosecond()
{
    static const double ticks = MeasureTicksPerMicrosecond();
    return ticks;
}

namespace {

// Silence on every output channel of the host over a window (a block nothing rendered).
void SilenceHostWindow(Steinberg::Vst::ProcessData& data, std::uint32_t start, std::uint32_t length)
{
    if (data.outputs == nullptr || length == 0)
        return;
    for (Steinberg::int32 bus = 0; bus < data.numOutputs; ++bus)
    {
        Steinberg::Vst::AudioBusBuffers& buffers = data.outputs[bus];
        if (buffers.channelBuffers32 == nullptr)
            continue;
        for (Steinberg::int32 c = 0; c < buffers.numChannels; ++c)
            if (buffers.channelBuffers32[c] != nullptr)
                std::memset(buffers.channelBuffers32[c] + start, 0, sizeof(float) * length);
    }
}

} // namespace

bool PlugInsMixer::Process(Steinberg::Vst::ProcessData& data)
{
    const unsigned long long startTicks = __rdtsc();
    const std::uint32_t samples = data.numSamples > 0 ? static_cast<std::uint32_t>(data.numSamples) : 0;
    if (mDataManager == nullptr || mManager == nullptr)
    {
        SilenceHostWindow(data, 0, samples);
        return false;
    }
    const std::uint32_t total = data.numSamples > 0 ? static_cast<std::uint32_t>(data.numSamples) : 0;
    // Long host blocks are rendered in pieces of at most 4096 samples.
    for (std::uint32_t start = 0; start < total; start += Rebufferizer::kMaxBlockSize)
    {
        const std::uint32_t length = std::min(total - start, Rebufferizer::kMaxBlockSize);
        ProcessWindow(data, start, length);
    }

    const double ticks = static_cast<double>(__rdtsc() - startTicks);
    if (total > 0 && mTicksPerMicrosecond > 0.0)
    {
        const double fraction =
            ticks * 1e-6 * mProcessSetup.mSampleRate / (static_cast<double>(total) * mTicksPerMicrosecond);
        mCpuLoad = static_cast<float>(0.1 * fraction + 0.9 * mCpuLoad);
    }
    mSamplesSinceReport += static_cast<float>(total);
    if (mSamplesSinceReport >= mProcessSetup.mSampleRate * 0.5f)
    {
        mSamplesSinceReport = 0.0f;
        // Not worth waking the forwarding for: the next report after it wakes carries the load.
        if (!mDataManager->IsForwardingAsleep())
        {
            mCpuPacket.mValue = mCpuLoad;
            mDataManager->AddParameterPacketOnOutputQueue(&mCpuPacket, 0);
        }
    }
    mDataManager->EndOfBlock(data);
    return true;
}

bool PlugInsMixer::ProcessWindow(Steinberg::Vst::ProcessData& data, std::uint32_t start, std::uint32_t length)
{
    const std::uint32_t slots = mManager->GetNbSlots();
    for (std::uint32_t s = 1; s < slots && s <= 2; ++s)
        for (auto& channel : mMixBuffers[s - 1])
            std::memset(channel.data(), 0, sizeof(float) * length);

    for (std::uint32_t slot = slots; slot-- > 0;)
    {
        PlugInHandler* handler = mManager->GetPlugInHandler(slot);
        if (handler == nullptr || !handler->IsInitialized())
        {
            if (slot == 0)
                SilenceHostWindow(data, start, length);
            continue;
        }
        EngineProcessData record;
        record.mHeader.mSampleRate = 44100.0f;
        record.mHeader.mTempo = 120.0f;
        record.mTimeInfo.mSampleRate = 44100.0f;
        record.mTimeInfo.mTempo = 120.0f;
        record.mNumOutputs = 2;
        record.mOutputs = mOutputPointers.data();
        record.mInputs = mInputPointers.data();
        record.mNumInputs = handler->GetProcessorInfo().mInputNumber;
        record.mNumSamples = length;

        const bool timeInfo = handler->GetProcessorInfo().mInterfaceVersion >= 3;
        if (data.processContext != nullptr)
        {
            const Steinberg::Vst::ProcessContext& context = *data.processContext;
            Processor::EngineHeader header;
            header.mSampleRate = static_cast<float>(context.sampleRate);
            header.mTempo = (context.state & Steinberg::Vst::ProcessContext::kTempoValid) != 0
                                ? static_cast<float>(context.tempo)
                                : 120.0f;
            header.mPlaying = (context.state & Steinberg::Vst::ProcessContext::kPlaying) != 0 ? 1 : 0;
            header.mOffline = data.processMode == Steinberg::Vst::kOffline ? 1 : 0;
            if (timeInfo)
            {
                record.mTimeInfo.mOffline = header.mOffline;
                record.mTimeInfo.mSampleRate = header.mSampleRate;
                record.mTimeInfo.mTempo = header.mTempo;
                record.mTimeInfo.mPlaying = header.mPlaying;
                double position = context.projectTimeMusic;
                if (start > 0 && context.sampleRate > 0.0)
                    position += static_cast<double>(start) / context.sampleRate * context.tempo / 60.0;
                record.mTimeInfo.mPpqPosition = static_cast<float>(position);
            }
            record.mHeader = header;
        }
        mDataManager->SetUpVelmoraProcessData(data, &record, slot, mManager, start, length);
        if (slot != 0)
        {
            record.mOutputs = mMixOutputPointers[slot - 1].data();
            record.mNumOutputs = 2;
        }
        else if (slots > 1)
        {
            mInputPointers[0] = mMixOutputPointers[0][0];
            mInputPointers[1] = mMixOutputPointers[0][1];
            mInputPointers[2] = mMixOutputPointers[1][0];
            mInputPointers[3] = mMixOutputPointers[1][1];
            record.mInputs = mInputPointers.data();
            record.mNumInputs = 2 * (slots - 1);
        }
        // A block the engine refused (or could not write to the host's layout) is silence.
        const bool rendered = handler->process(&record);
        if (slot == 0 && (!rendered || record.mNumOutputs == 0))
            SilenceHostWindow(data, start, length);
        else if (!rendered)
            for (auto& channel : mMixBuffers[slot - 1])
                std::memset(channel.data(), 0, sizeof(float) * length);
        mDataManager->TearDownVelmoraProcessData(&record, slot, mManager);
    }
    return true;
}

} // namespace Velmora::WrapperLib
