#pragma once

#include "basictools/platform/library.h"
#include "engine/include/halcyonx/processorinterface.h"
#include "wrapperlib/src/params/paramdescriptor.h"
#include "wrapperlib/src/velmoraprocessor/rebufferizer.h"

#include <boost/lockfree/spsc_queue.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Velmora::WrapperLib {

using Processor::DataPacket;
using Processor::IProcessor;
using Processor::IProcessorFactory;
using Processor::IProcessorHandler;
using Processor::ParamInfo;
using Processor::ProcessSetup;

// A library loaded at run time (engine, or another run-time binding).
struct PlugInLibrary
{
    Platform::SharedLibrary mHandle;
    std::string mLastError;
};

// One engine processor: initialisation, parameter enumeration, set-up, per-block processing
// (directly for interface version 1, re-blocked for later versions), state and parameter
// forwarding and the conversion between normalised plug-in values and engine values.
class PlugInHandler : public IProcessorHandler
{
public:
    // --- library binding -------------------------------------------------------------------
    // The path must be absolute and lie inside the product's install, or inside trustedRoot
    // when one is given.
    static bool LoadLibrary(PlugInLibrary& library, const std::string& path, const std::string& trustedRoot = {});
    // The engine's factory (owned by the caller), or null.
    static IProcessorFactory* LoadPlugIn(PlugInLibrary& library, const std::string& path,
                                         const std::string& trustedRoot = {});
    static void FreeLibrary(PlugInLibrary& library);
    // 0 without processor, 1 when it is not an IProcessor_V2, else its reported version.
    static std::uint32_t GetInterfaceVersion(IProcessor* processor);

    PlugInHandler(const std::string& name, IProcessorFactory* factory);
    ~PlugInHandler() override;
    PlugInHandler(const PlugInHandler&) = delete;
    PlugInHandler& operator=(const PlugInHandler&) = delete;

    // IProcessorHandler. On the audio thread the texts are kept and written by FlushDeferredLog.
    void Log(const char* text, int severity) override;
    void DumpData(const void* data, std::uint64_t size) override;

    virtual bool process(EngineProcessData* data);
    virtual bool setupProcessing(const ProcessSetup* setup);
    virtual bool initialize(bool firstVersionOnly);
    virtual bool terminate();
    virtual bool SetState(const void* data, std::uint64_t size);
    virtual bool GetState(void** buffer, std::uint64_t* size);
    virtual bool SetParameter(std::uint32_t id, float value);
    virtual bool GetParameter(std::uint32_t id, float* value);
    virtual bool SetParameterData(std::uint32_t id, const void* data, const std::uint64_t* size);
    virtual bool GetParameterData(std::uint32_t id, void* buffer, std::uint32_t* size);
    virtual const ProcessorInfo& GetProcessorInfo() const { return mProcessorInfo; }

    float** GetFeedbackBuffers() { return mFeedbackPointers.empty() ? nullptr : mFeedbackPointers.data(); }
    std::uint32_t GetFeedbackCount() const { return static_cast<std::uint32_t>(mFeedbackPointers.size()); }
    bool GetParameterIdByName(const std::string& name, std::uint32_t& outId) const;
    // Fails (nothing to send) when the handler is not initialised, the engine lacks the
    // parameter or the value cannot be scaled. With log false nothing is written (audio thread).
    bool CreateParameterPacket(const ParamDescriptor& desc, float value, ParameterPacket& packet,
                               bool log = true) const;
    static bool ScaleParamValueToIProcessor(const ParamDescriptor& desc, float value, const ParamInfo& info,
                                            float& outValue, bool log = true);
    float ScaleIProcessorValueToParam(const ParamDescriptor& desc, float value, bool log = true) const;
    // True when both values select the same item of a discrete parameter.
    static bool SameItem(const ParamDescriptor& desc, float a, float b);

    // Writes the engine's texts that arrived during processing (message thread).
    void FlushDeferredLog();

    bool IsInitialized() const { return mInitialized; }
    const std::string& GetName() const { return mName; }
    IProcessor* GetProcessor() const { return mProcessor; }
    // The engine's parameters as it enumerated them. Instances of one engine enumerate the same
    // table: they share one copy (never changed once made).
    struct ParamTable
    {
        std::map<std::uint32_t, ParamInfo> mInfos;
        std::map<std::string, std::uint32_t> mIdsByName;
    };
    const std::map<std::uint32_t, ParamInfo>& GetParamInfos() const { return mParams->mInfos; }
    const Rebufferizer& GetRebufferizer() const { return mRebufferizer; }

private:
    struct DeferredText
    {
        std::array<char, 240> mText{};
        int mSeverity = 0;
    };

    // The process's copy equal to table, made from it when there is none.
    static std::shared_ptr<const ParamTable> ShareParamTable(ParamTable&& table);

    IProcessor* mProcessor = nullptr;
    std::mutex mMutex;
    std::string mName;
    std::shared_ptr<const ParamTable> mParams;
    std::atomic<bool> mInitialized{false}; // read by the audio thread
    ProcessorInfo mProcessorInfo;
    Rebufferizer mRebufferizer;
    std::vector<std::vector<float>> mFeedbackBuffers;
    std::vector<float*> mFeedbackPointers;
    boost::lockfree::spsc_queue<DeferredText, boost::lockfree::capacity<32>> mDeferredLog;
    std::uint32_t mReportedFaults = 0;
};

} // namespace Velmora::WrapperLib
