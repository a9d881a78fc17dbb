/*
 * Loads the engine library, obtains its factory and wraps one engine processor from initialisation
 * to termination. The host side calls initialize, then setupProcessing, then process for each
 * block, and terminate at the end. Engines whose stored info reports version 2 or later run
 * through the rebufferizer, others get the block directly. The terminate and process methods meet
 * at one mutex, which the audio side only tries to take. Texts the engine logs during a block go
 * into a queue that FlushDeferredLog empties later. Parameter values cross between normalised
 * plug-in values and engine values through the scaling functions at the end, which use the
 * parameter table built by initialize.
 */
#include "wrapperlib/src/velmoraprocessor/pluginhandler.h"

#include "basictools/clog.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>

namespace Velmora::WrapperLib {

namespace {

// Set while this thread runs an engine block. Initial-exec: in the dlopen'ed plug-in a dynamic
// TLS block would be allocated on a new audio thread's first block.
__attribute__((tls_model("initial-exec"))) thread_local bool tInProcess = false;

// The destructor clears the flag on every return path of process. Scopes must not be nested on one
// thread: the end of the inner one would clear the flag while the outer block still runs.
struct InProcessScope
{
    InProcessScope() { tInProcess = true; }
    ~InProcessScope() { tInProcess = false; }
};

// Bytes behind a name's terminator count as well. A difference there only means that two tables
// are kept apart instead of shared.
bool SameInfo(const ParamInfo& a, const ParamInfo& b)
{
    return std::memcmp(&a, &b, sizeof(ParamInfo)) == 0; // no padding (checked by the interface)
}

// Converting a float outside the range of int is undefined behaviour, so the range is tested
// first. The test is written as a negation so that NaN, for which each comparison is false, also
// ends at INT_MIN. The upper bound is strict because INT_MAX rounds up to 2147483648 as a float,
// which no longer fits.
std::int32_t TruncToInt(float product)
{
    if (!(product >= static_cast<float>(INT_MIN) && product < static_cast<float>(INT_MAX)))
        return INT_MIN;
    return static_cast<std::int32_t>(product);
}

// Divides 0..1 into count equal steps. With count 4, 0.5 gives 2 and 0.8 gives 3 (3.2 truncated);
// 1.0 gives 4, which the clamp brings back to 3. NaN and products too large for an int arrive as
// INT_MIN and select item 0.
std::int32_t ItemIndex(std::int32_t count, float value)
{
    // Without this exit the clamp would get an upper bound below its lower bound, which is
    // undefined.
    if (count <= 0)
        return 0;
    const std::int32_t index = TruncToInt(static_cast<float>(count) * value);
    return std::clamp(index, 0, count - 1);
}

void WriteEngineText(const char* text, int severity)
{
    const int level = severity == 1 ? kLogWarning : severity == 2 ? kLogError : kLogNotice;
    VLOG("external", level, text != nullptr ? text : "");
}

} // namespace

// --- library binding ---------------------------------------------------------------------

bool PlugInHandler::LoadLibrary(PlugInLibrary& library, const std::string& path, const std::string& trustedRoot)
{
    std::string error;
    const bool ok = trustedRoot.empty() ? library.mHandle.OpenProductLibrary(path, error)
                                        : library.mHandle.OpenInside(path, trustedRoot, error);
    // mLastError changes only on failure, so a caller judges by the return value and not by the
    // text. The "0" keeps the text from being empty when the loader gave no reason.
    if (!ok)
        library.mLastError = error.empty() ? std::string("0") : error;
    return ok;
}

IProcessorFactory* PlugInHandler::LoadPlugIn(PlugInLibrary& library, const std::string& path,
                                             const std::string& trustedRoot)
{
    try
    {
        // A library that is still open is closed before the new one is tried, even if the new one
        // then fails to load. Objects created by the old library must be gone by now, as its code
        // may be unmapped here.
        if (library.mHandle.IsOpen())
            library.mHandle.Close();
        VLOG("process", kLogNotice, "Loading PlugIn ", path, "...");
        {
            // Opening the file first gives a file that is missing or unreadable its own message,
            // apart from one that exists but cannot be loaded. mLastError is not touched on this
            // path.
            std::ifstream probe(path, std::ios::binary);
            if (!probe.is_open())
            {
                VLOG("process", kLogError, "Library not found - Path = ", path);
                return nullptr;
            }
        }
        if (!LoadLibrary(library, path, trustedRoot))
        {
            VLOG("process", kLogError, "Library not loaded - Path = ", path, " Error : ", library.mLastError);
            return nullptr;
        }
        VLOG("process", kLogInfo, "Loaded.");
        std::string error;
        // When the symbol is missing or the factory is null, the library stays open. FreeLibrary
        // or the next LoadPlugIn closes it.
        void* symbol = library.mHandle.GetSymbol(Processor::kGetProcessorFactoryName, &error);
        if (symbol == nullptr)
        {
            library.mLastError = error;
            VLOG("process", kLogError, "Factory Create Error : ", library.mLastError);
            return nullptr;
        }
        VLOG("process", kLogInfo, "Factory Create Ptr found.");
        auto create = reinterpret_cast<Processor::GetProcessorFactoryFn>(symbol);
        IProcessorFactory* factory = create();
        if (factory == nullptr)
        {
            VLOG("process", kLogError, "ERROR : Factory could not be created");
            return nullptr;
        }
        // The engine fills these texts; the forced terminator bounds the logging below even if it
        // left none. This writes into the engine's own factory object.
        factory->mVersion[255] = factory->mVendor[255] = factory->mName[255] = '\0';
        VLOG("process", kLogInfo, "Factory loaded");
        VLOG("process", kLogInfo, " -- Version : ", factory->mVersion);
        VLOG("process", kLogInfo, " -- Vendor  : ", factory->mVendor);
        VLOG("process", kLogInfo, " -- Name    : ", factory->mName);
        return factory;
    }
    catch (...)
    {
        VLOG("process", kLogError, "ERROR : exception caught");
        return nullptr;
    }
}

// Handlers whose processor came from this library must be destroyed before this call: their
// destructor still runs the processor's code from it.
void PlugInHandler::FreeLibrary(PlugInLibrary& library)
{
    if (library.mHandle.IsOpen())
        library.mHandle.Close();
    library.mLastError.clear();
}

// An engine that is no IProcessor_V2, returns no info or throws counts as version 1, so it is
// driven through the plain interface instead of being refused.
std::uint32_t PlugInHandler::GetInterfaceVersion(IProcessor* processor)
{
    if (processor == nullptr)
        return 0;
    try
    {
        auto* v2 = dynamic_cast<IProcessor_V2*>(processor);
        if (v2 == nullptr)
            return 1;
        const ProcessorInfo* info = v2->GetInfo();
        return info != nullptr ? info->mInterfaceVersion : 1;
    }
    catch (...)
    {
        return 1;
    }
}

// --- handler ---------------------------------------------------------------------------------

namespace {

// The shared tables are never destroyed: a host may terminate a handler from an exit handler or a
// static destructor, after the module's statics are gone.
const std::shared_ptr<const PlugInHandler::ParamTable>& EmptyParamTable()
{
    static const auto& empty =
        *new std::shared_ptr<const PlugInHandler::ParamTable>(std::make_shared<const PlugInHandler::ParamTable>());
    return empty;
}

// The four-iterator form of std::equal also compares the lengths, so a table that is only the
// beginning of the other does not match.
bool SameTable(const PlugInHandler::ParamTable& a, const PlugInHandler::ParamTable& b)
{
    return a.mIdsByName == b.mIdsByName &&
           std::equal(a.mInfos.begin(), a.mInfos.end(), b.mInfos.begin(), b.mInfos.end(),
                      [](const auto& x, const auto& y) { return x.first == y.first && SameInfo(x.second, y.second); });
}

} // namespace

// The list holds weak pointers, so a table is freed with the last handler that uses it; its
// expired entry is removed on the next call. The mutex covers the search and the insertion
// together, otherwise two handlers initialised at the same time could both add the same table.
std::shared_ptr<const PlugInHandler::ParamTable> PlugInHandler::ShareParamTable(ParamTable&& table)
{
    static std::mutex& mutex = *new std::mutex;
    static auto& tables = *new std::vector<std::weak_ptr<const ParamTable>>;
    const std::lock_guard<std::mutex> lock(mutex);
    tables.erase(std::remove_if(tables.begin(), tables.end(), [](const auto& t) { return t.expired(); }),
                 tables.end());
    // The lock can still fail after the clean-up above, because a handler drops its table without
    // taking this mutex.
    for (const auto& weak : tables)
        if (auto shared = weak.lock(); shared != nullptr && SameTable(*shared, table))
            return shared;
    auto made = std::make_shared<const ParamTable>(std::move(table));
    tables.push_back(made);
    return made;
}

// The handler owns the processor it creates but does not keep the factory. With a null factory
// mProcessor stays null and initialize fails. mParams starts with the shared empty table and is
// never null, so lookups need no check.
PlugInHandler::PlugInHandler(const std::string& name, IProcessorFactory* factory)
    : mName(name)
    , mParams(EmptyParamTable())
{
    if (factory != nullptr)
        mProcessor = factory->CreateProcessor();
}

// The engine is terminated before its processor is deleted, and the queue is flushed in between so
// that texts from the last blocks are not lost. A virtual call in a destructor reaches this
// class's terminate, not an override in a derived class.
PlugInHandler::~PlugInHandler()
{
    if (mInitialized)
    {
        terminate();
        VLOG("process", kLogInfo, "Dtor (call terminate) for plugins ", mName, "...");
    }
    FlushDeferredLog();
    delete mProcessor;
    mProcessor = nullptr;
}

// The flag belongs to the calling thread, not to the handler: a text logged by the message thread
// is written at once even while the audio thread is inside a block.
void PlugInHandler::Log(const char* text, int severity)
{
    if (!tInProcess)
    {
        WriteEngineText(text, severity);
        return;
    }
    // The array starts zeroed and at most 239 of its 240 characters are copied, so a longer text
    // is cut but stays terminated.
    DeferredText entry;
    if (text != nullptr)
        std::strncpy(entry.mText.data(), text, entry.mText.size() - 1);
    entry.mSeverity = severity;
    // The queue allows one producer and one consumer, so blocks must come from one thread at a
    // time, and so must the calls of FlushDeferredLog.
    mDeferredLog.push(entry); // a full queue drops the text
}

void PlugInHandler::FlushDeferredLog()
{
    DeferredText entry;
    while (mDeferredLog.pop(entry))
        WriteEngineText(entry.mText.data(), entry.mSeverity);
    // The rebufferizer only counts faults; they become text here. A changed count gives one
    // message about the latest fault: if it rises from 3 to 5 between two calls, one line is
    // written, not two.
    const std::uint32_t faults = mRebufferizer.GetFaultCount();
    if (faults == mReportedFaults)
        return;
    mReportedFaults = faults;
    const std::uint32_t host = mRebufferizer.GetFaultHostCount();
    const std::uint32_t init = mRebufferizer.GetFaultInitCount();
    switch (mRebufferizer.GetLastFault())
    {
    case Rebufferizer::Fault::kInputCount:
        VLOG("process", kLogError, "Data input (", host, ") bigger than rebufferizer init (", init, ")");
        break;
    case Rebufferizer::Fault::kOutputCount:
        VLOG("process", kLogError, "Data output (", host, ") bigger than rebufferizer init (", init, ")");
        break;
    case Rebufferizer::Fault::kFeedbackCount:
        VLOG("process", kLogError, "Data feedback (", host, ") not equal to rebufferizer init (", init, ")");
        break;
    case Rebufferizer::Fault::kPacketOverflow:
        VLOG("process", kLogError, "too many packets for one engine block, some were dropped");
        break;
    default:
        break;
    }
}

// The file is created under a relative name, so it lands in the current directory of the process.
// The name is the local time to the second, with 09:07:03 written as 09-07-03; a second dump
// within that second replaces the first.
void PlugInHandler::DumpData(const void* data, std::uint64_t size)
{
    const std::time_t now = std::time(nullptr);
    char buffer[64] = {};
    std::string stamp = ctime_r(&now, buffer) != nullptr ? buffer : "";
    std::string name;
    for (char c : stamp)
        if (c != ' ' && c != '\n' && c != '\r')
            name += (c == ':') ? '-' : c; // colons are refused by some file systems
    name += ".dumplog";
    VLOG("external", kLogNotice, "Dump data in file ", name);
    std::ofstream file(name);
    if (!file.is_open())
    {
        VLOG("external", kLogError, "File failed to open", name);
        return;
    }
    const char* bytes = static_cast<const char*>(data);
    // The data is treated as text: writing ends at the first zero byte or at size, whichever comes
    // first. Null data gives an empty file.
    std::uint64_t length = 0;
    while (bytes != nullptr && length < size && bytes[length] != '\0')
        ++length;
    file.write(bytes, static_cast<std::streamsize>(length));
}

// The handler is passed to the engine first, so the engine can already log while it initialises.
// The remaining steps build what process and the parameter lookups read.
bool PlugInHandler::initialize(bool firstVersionOnly)
{
    if (mProcessor == nullptr)
    {
        VLOG("process", kLogError, "Processor has not been initialized");
        return false;
    }
    if (!mProcessor->Initialize(this))
    {
        VLOG("process", kLogError, "Processor init failed");
        return false;
    }
    // A repeated initialize that fails during the enumeration below must not leave the previous
    // table in use.
    mParams = EmptyParamTable();
    const ProcessorInfo* engineInfo = mProcessor->GetInfo();
    const std::uint32_t count = engineInfo != nullptr ? engineInfo->mParameterNumber : 0;
    ParamTable table;
    for (std::uint32_t index = 0; index < count; ++index)
    {
        ParamInfo info;
        std::uint32_t id = 0xFFFFFFFFu;
        if (!mProcessor->GetParameterIdAndInfo(index, &id, &info))
        {
            VLOG("process", kLogError, "ERROR : Processor Parameters info can not be accessed for idx ", index);
            return false;
        }
        // The name becomes a std::string key on the next line, which reads up to the terminator.
        info.mName[sizeof(info.mName) - 1] = '\0';
        // If the engine repeats a name, the last id wins here, while mInfos still holds each
        // distinct id.
        table.mIdsByName[info.mName] = id;
        table.mInfos[id] = info;
    }
    mParams = ShareParamTable(std::move(table));
    VASSERT("process", count != 0, "ERROR : mProcessor->GetInfo().mParameterNumber empty !");

    // Three counts are taken over from the basic interface and the other fields keep their
    // defaults. The whole struct is copied only from an engine that reports version 2 or later,
    // and only if the caller did not ask for the first version. That version check also
    // establishes that the cast below succeeds.
    mProcessorInfo = ProcessorInfo{};
    if (engineInfo != nullptr)
    {
        mProcessorInfo.mParameterNumber = engineInfo->mParameterNumber;
        mProcessorInfo.mOutputNumber = engineInfo->mOutputNumber;
        mProcessorInfo.mInputNumber = engineInfo->mInputNumber;
        if (!firstVersionOnly && GetInterfaceVersion(mProcessor) >= 2)
            mProcessorInfo = *dynamic_cast<IProcessor_V2*>(mProcessor)->GetInfo();
    }
    // The buffers are replaced on each initialize, so pointers obtained earlier from
    // GetFeedbackBuffers are no longer valid.
    mFeedbackBuffers.assign(mProcessorInfo.mFeedbackNumber, std::vector<float>(Rebufferizer::kMaxBlockSize, 0.0f));
    mFeedbackPointers.clear();
    for (auto& buffer : mFeedbackBuffers)
        mFeedbackPointers.push_back(buffer.data());
    if (mProcessorInfo.mInterfaceVersion >= 2 && !mRebufferizer.Init(mProcessorInfo))
    {
        VLOG("process", kLogError, "Rebufferizer init failed");
        return false;
    }
    // Set last, because process on the audio thread takes this flag as the sign that everything
    // above is ready.
    mInitialized = true;
    return true;
}

// No lock is taken here, so the caller must not let blocks run meanwhile. For version 2 and later
// the engine is asked for its block size at this sample rate; if the rebufferizer refuses that
// size, the engine's Setup is not called.
bool PlugInHandler::setupProcessing(const ProcessSetup* setup)
{
    if (!mInitialized || setup == nullptr)
    {
        VLOG("init", kLogError, "PlugInHandler : audio engine not yet initialized");
        return false;
    }
    if (mProcessorInfo.mInterfaceVersion >= 2)
    {
        auto* v2 = dynamic_cast<IProcessor_V2*>(mProcessor);
        const std::uint32_t size = v2 != nullptr ? v2->GetPreferredBlockSize(setup->mSampleRate) : 0;
        if (!mRebufferizer.SetBlockSize(size))
            return false;
        VLOG("process", kLogNotice, "Changed rebufferized buffer size to ", size, " samples");
    }
    VLOG("process", kLogNotice, "SetUpProcessing to audio engine, samplerate=", setup->mSampleRate);
    return mProcessor->Setup(setup);
}

// The audio thread never waits here: if terminate holds the mutex, the block fails at once.
// mInitialized is tested again under the lock because terminate may have run completely between
// the first test and the lock.
bool PlugInHandler::process(EngineProcessData* data)
{
    if (!mInitialized || mProcessor == nullptr)
        return false;
    // Must come before the lock attempt, so that the message about a failed attempt is queued and
    // not written on the audio thread.
    InProcessScope scope;
    std::unique_lock<std::mutex> lock(mMutex, std::try_to_lock);
    if (!lock.owns_lock())
    {
        Log("Trying to process while terminating processor", 2);
        return false;
    }
    if (!mInitialized)
        return false; // terminated while this block waited for the lock
    if (mProcessorInfo.mInterfaceVersion < 2)
        return mProcessor->Process(data);
    // The unchecked cast avoids a dynamic_cast in each block. It relies on a version of 2 or more
    // having come from IProcessor_V2 info in initialize.
    return mRebufferizer.RunEngine(data, static_cast<IProcessor_V2*>(mProcessor));
}

// The lock waits for a running block to finish. A second call finds the flag cleared and returns
// false.
bool PlugInHandler::terminate()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mInitialized)
    {
        VLOG("process", kLogError, "ERROR : Handler is not initialized, always call initialize first");
        return false;
    }
    // Nothing may process with released lists: the handler counts as terminated from here,
    // whatever the engine answers.
    mInitialized = false;
    if (mProcessorInfo.mInterfaceVersion > 1)
        mRebufferizer.ReleaseLists();
    // If the engine refuses, the parameter table is kept, but the handler still counts as
    // terminated and the destructor does not try again.
    if (mProcessor == nullptr || mProcessor->Terminate())
    {
        mParams = EmptyParamTable();
        return true;
    }
    return false;
}

// State and parameter calls do not take mMutex, so they can reach the engine while a block is
// running.
bool PlugInHandler::SetState(const void* data, std::uint64_t size)
{
    if (!mInitialized || mProcessor == nullptr)
    {
        VLOG("state", kLogError, "call SetState before plug engine initialization");
        return false;
    }
    return mProcessor->SetState(data, size);
}

// Callers ask twice: with a null buffer to learn the size, then with a buffer of that size. Only
// the pointer inside buffer is forwarded, so the caller's pointer is never replaced.
bool PlugInHandler::GetState(void** buffer, std::uint64_t* size)
{
    if (!mInitialized || mProcessor == nullptr)
    {
        VLOG("state", kLogError, "call GetState before plug engine initialization");
        return false;
    }
    return mProcessor->GetState(buffer != nullptr ? *buffer : nullptr, size);
}

// The value goes to the engine unscaled, so it must already be in the engine's terms. An
// uninitialised handler answers false without logging.
bool PlugInHandler::SetParameter(std::uint32_t id, float value)
{
    return mInitialized && mProcessor != nullptr && mProcessor->SetParameter(id, value);
}

bool PlugInHandler::GetParameter(std::uint32_t id, float* value)
{
    return mInitialized && mProcessor != nullptr && mProcessor->GetParameter(id, value);
}

bool PlugInHandler::SetParameterData(std::uint32_t id, const void* data, const std::uint64_t* size)
{
    return mInitialized && mProcessor != nullptr && mProcessor->SetParameterData(id, data, size);
}

bool PlugInHandler::GetParameterData(std::uint32_t id, void* buffer, std::uint32_t* size)
{
    return mInitialized && mProcessor != nullptr && mProcessor->GetParameterData(id, buffer, size);
}

// outId keeps its old value when the name is unknown.
bool PlugInHandler::GetParameterIdByName(const std::string& name, std::uint32_t& outId) const
{
    auto it = mParams->mIdsByName.find(name);
    if (it == mParams->mIdsByName.end())
        return false;
    outId = it->second;
    return true;
}

// Continuous values pass unchanged. A discrete value selects an item, the item's engine value is
// looked up, and that is normalised over the engine's own count. With three items mapped to 0, 2
// and 5 and mValuesNb 6, the value 0.5 selects item 1, engine value 2, and gives 2 / 5 = 0.4.
bool PlugInHandler::ScaleParamValueToIProcessor(const ParamDescriptor& desc, float value, const ParamInfo& info,
                                                float& outValue, bool log)
{
    if (!desc.mIsDiscrete)
    {
        outValue = value;
        return true;
    }
    const auto n = static_cast<std::int32_t>(desc.mDiscreteValues.size());
    const std::int32_t _tmp = ItemIndex(n, value);
    // Catches a descriptor with fewer engine values than items, and one with none, for which index
    // 0 is already out of range.
    if (static_cast<std::size_t>(_tmp) >= desc.mDiscreteProcessorValues.size())
    {
        if (log)
            VLOG_LOC("parameters", kLogError, "wrong value to map", VLOG_VAR(_tmp),
                     VLOG_VAR(desc.mDiscreteProcessorValues.size()));
        return false;
    }
    const ParamInfo& paraminfo = info;
    // An engine that reports 0 values gives no count of its own, so the number of plug-in items is
    // used.
    const std::uint32_t m = paraminfo.mValuesNb != 0 ? paraminfo.mValuesNb : static_cast<std::uint32_t>(n);
    const std::int32_t _desc_value_mapped = desc.mDiscreteProcessorValues[static_cast<std::size_t>(_tmp)];
    // As an unsigned number a negative engine value becomes very large, so one comparison rejects
    // both ends. It also rejects m == 0, which keeps m - 1 below from wrapping around.
    if (static_cast<std::uint32_t>(_desc_value_mapped) >= m)
    {
        if (log)
            VLOG_LOC("parameters", kLogError, "wrong value to map", VLOG_VAR(desc.mName),
                     VLOG_VAR(desc.mDiscreteProcessorValues.size()), VLOG_VAR(_desc_value_mapped),
                     VLOG_VAR(paraminfo.mValuesNb));
        return false;
    }
    // A parameter with a single value would otherwise divide 0 by 0.
    outValue = m - 1 == 0 ? 0.0f : static_cast<float>(_desc_value_mapped) / static_cast<float>(m - 1);
    return true;
}

float PlugInHandler::ScaleIProcessorValueToParam(const ParamDescriptor& inDesc, float value, bool log) const
{
    if (!inDesc.mIsDiscrete)
        return value;
    auto it = mParams->mInfos.find(static_cast<std::uint32_t>(inDesc.mProcessorParamId));
    if (it == mParams->mInfos.end())
    {
        if (log)
            VLOG_LOC("internal", kLogError, "processor param id ", inDesc.mProcessorParamId,
                     " not found on audio engine");
        return 0.0f;
    }
    const ParamInfo& info = it->second;
    const auto k = static_cast<std::int32_t>(inDesc.mDiscreteValues.size());
    const std::int32_t nb_processor_values = info.mValuesNb != 0 ? static_cast<std::int32_t>(info.mValuesNb) : k;
    const std::int32_t processor_int = ItemIndex(nb_processor_values, value);
    const auto& values = inDesc.mDiscreteProcessorValues;
    // If several items share one engine value, the first of them is returned, so a later one does
    // not survive a round trip.
    auto found = std::find(values.begin(), values.end(), processor_int);
    if (found == values.end())
    {
        if (log)
            VLOG_LOC("parameters", kLogError, "wrong value to map", VLOG_VAR(inDesc.mName),
                     VLOG_VAR(inDesc.mDiscreteProcessorValues.size()), VLOG_VAR(processor_int),
                     VLOG_VAR(info.mValuesNb), VLOG_VAR(nb_processor_values));
        return 0.0f;
    }
    const auto i = static_cast<float>(found - values.begin());
    return k - 1 == 0 ? 0.0f : i / static_cast<float>(k - 1);
}

// With four items, 0.5 and 0.7 both select item 2, while 0.75 selects item 3. A continuous
// parameter gives false even for equal values.
bool PlugInHandler::SameItem(const ParamDescriptor& desc, float a, float b)
{
    const auto n = static_cast<std::int32_t>(desc.mDiscreteValues.size());
    return desc.mIsDiscrete && n > 0 && ItemIndex(n, a) == ItemIndex(n, b);
}

// The id and offset are written before any check and the value only on success, so the packet may
// be used only when this returns true.
bool PlugInHandler::CreateParameterPacket(const ParamDescriptor& desc, float value, ParameterPacket& packet,
                                          bool log) const
{
    packet.mId = static_cast<std::uint32_t>(desc.mProcessorParamId);
    packet.mSampleOffset = 0;
    if (!mInitialized)
    {
        if (log)
            VLOG("internal", kLogError, " The Pluginhandler is not initialized ", VLOG_LOCATION_PARTS);
        return false;
    }
    auto it = mParams->mInfos.find(packet.mId);
    if (it == mParams->mInfos.end())
    {
        if (log)
            VLOG("internal", kLogError, "processor param id ", desc.mProcessorParamId, " not found on audio engine");
        return false;
    }
    // An entry the engine enumerated without a name counts as unknown and nothing is sent for it.
    if (it->second.mName[0] == '\0')
    {
        if (log)
            VLOG("process", kLogError, "error paramid unknown");
        return false;
    }
    float engineValue = -1.0f;
    if (!ScaleParamValueToIProcessor(desc, value, it->second, engineValue, log))
    {
        // Nothing is sent for a value that cannot be mapped.
        if (log)
            VLOG("parameters", kLogError, "couldnot map");
        return false;
    }
    packet.mValue = engineValue;
    return true;
}

} // namespace Velmora::WrapperLib
