/*
 * Runs an audio component through its life in the host: it finds its description file from the
 * module's own name, builds engines and value tables, renders blocks and tears everything down
 * again. Before initialize(), setupProcessing() and terminate() touch the engines they change a
 * flag or count that ProcessEngines() reads, then call WaitForEnginesIdle(). In the other
 * direction the audio thread publishes mIsProcessing, which guards the engines, and
 * mBlocksProcessed, which tells the timers that a block has ended. Each block is cleared or faded
 * after the engines and only then checked for silence, so the flags describe what the host
 * receives.
 */
#include "wrapperlib/src/vst3/baseprocessor.h"

#include "basictools/clog.h"
#include "basictools/pathtools.h"
#include "basictools/platform/module.h"
#include "basictools/resources.h"
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "wrapperlib/src/midi/outputmidimanager.h"
#include "wrapperlib/src/params/iparammanager.h"
#include "wrapperlib/src/velmoraprocessor/contentloader.h"
#include "wrapperlib/src/velmoraprocessor/pluginsmanager.h"
#include "wrapperlib/src/velmoraprocessor/processdatamanager.h"
#include "wrapperlib/src/vst3/hostapplication.h"
#include "wrapperlib/src/vst3/midilearnfile.h"

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ustring.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <thread>

namespace Velmora::WrapperLib {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// The names stand in the order of the Control enumeration, so a new control needs its name at the
// same position. The compiler rejects a list that is too long, but one that is too short ends in
// null pointers.
const char* const kControlNames[BaseProcessor::kCtlCount] = {
    "PresetLoading", "EngineLoading", "SlotChoice1", "", "StateSynchronisation",
    "MIDITakeOverMode", "VST_PresetLoading", "MIDI Controller", "Preview Mode"};

// The test is a real open for reading, so a file that exists but may not be read counts as absent
// too. The stream closes on return.
bool CanOpen(const std::string& path)
{
    std::ifstream file(path);
    return file.good();
}

} // namespace

// Exceptions must not cross the plug-in boundary into the host, so a constructor that throws
// becomes a null result. The caller receives the object with its first reference.
FUnknown* BaseProcessor::CreateProcessorInstance(void* /*context*/)
{
    try
    {
        // The component inherits FUnknown along several interface paths; the cast names one of
        // them, as a direct conversion would be ambiguous.
        return static_cast<IAudioProcessor*>(new BaseProcessor());
    }
    catch (...)
    {
        VLOG("parameters", kLogError, "could not create instance of processor\n");
        return nullptr;
    }
}

BaseProcessor::BaseProcessor()
{
    // An unresolved control holds kNoParamId, which HoldKeyRelease() and ReleaseHeldKeys() take to
    // mean that the slot has no keyboard.
    for (auto& row : mSlotControls)
        row.fill(kNoParamId);
    mControlIds.fill(kNoParamId);
    mMessageAttributes = new HostAttributeList();
    // The timers keep a reference to this object and are only created here; they start when there
    // is something to wait for.
    mSyncTimer = std::make_unique<SyncTimer>(*this);
    mKeyReleaseTimer = std::make_unique<KeyReleaseTimer>(*this);
    mLoadEndTimer = std::make_unique<LoadEndTimer>(*this);
    // All bits set means that no press is tracked for the key. A release without a known press is
    // then passed on at once instead of being held for a block that would never be counted.
    for (auto& row : mKeyPressBlock)
        row.fill(~std::uint64_t{0});
    mProxy.InitMainSlot();
    VLOG_IN("init", kLogDebug, this);
    CLog::InitFromResources();
    // A class id is sixteen raw bytes, taken here straight from the characters of the literal. The
    // literal must keep that length, and the host uses the id to find the matching edit
    // controller.
    setControllerClass(FUID::fromTUID(reinterpret_cast<const TUID&>(*"kqzVLMRHALX3Ctrl")));

    // The description file is named after the module: a path ending in /libSynth.so becomes
    // Synth.so here, and LoadMidiControllerFiles() turns that into Synth.xml.
    std::string module = Platform::GetOwnModulePath();
    const auto slash = module.find_last_of("/\\");
    if (slash != std::string::npos)
        module = module.substr(slash + 1);
    // With start position 0 rfind can match only at the very beginning, so a "lib" further inside
    // the name is left alone.
    if (module.rfind("lib", 0) == 0)
        module = module.substr(3);
    LoadMidiControllerFiles(module);

    mInternalValues.resize(1);
    mVstValues.resize(1);
    VLOG_IN("init", kLogDebug, this);
}

BaseProcessor::~BaseProcessor()
{
    VLOG_IN("exit", kLogDebug, this, " FirstCtorLastDtor::Id ", CLog::GetUserCount());
    {
        // The timers' callbacks run on the plug-in's message thread: none may run meanwhile.
        PluginMessageThread::Lock lock;
        // The timers go before the managers their callbacks reach. After terminate() the manager
        // pointers are already empty and these resets do nothing, so the destructor works with or
        // without a preceding terminate().
        mSyncTimer.reset();
        mKeyReleaseTimer.reset();
        mLoadEndTimer.reset();
        mProcessDataManager.reset();
        mPlugInsMixer.reset();
        mPlugInsManager.reset();
    }
    // Gives up the reference that came with creating the list in the constructor; the list is
    // counted, so it is not deleted directly.
    if (mMessageAttributes != nullptr)
        mMessageAttributes->release();
    CLog::ExitFromResources();
}

// Sets mParamXML and, relative to its folder, mControllersMidiFile. A missing description file is
// only logged here; the failure reaches the host later, when initialize() tries to load it.
void BaseProcessor::LoadMidiControllerFiles(const std::string& moduleName)
{
    std::string name = moduleName;
    // Only the last extension goes: Synth.v2.so gives Synth.v2.xml.
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name = name.substr(0, dot);
    name += ".xml";
    std::string folder;
    if (Resources::GetInstance()->FindFile(name, folder, false))
        mParamXML = folder + name;
    else
        VLOG("description", kLogError, "assert fail  => fileStatus\nat file : ", LogDetail::FileBaseName(__FILE__),
             " +", __LINE__, "\n[XML] File not found, unlock and exit.", VLOG_VAR(name), VLOG_VAR(mParamXML));

    const std::string base = GetFolderOfPath(mParamXML);
    // The specific controllers file wins over the common one. If neither opens, the path is left
    // empty, which LoadMidiAssignments() reads as no hardware controllers.
    mControllersMidiFile = base + "/controllers/controllers.prefmidi.xml";
    if (!CanOpen(mControllersMidiFile))
    {
        mControllersMidiFile = base + "/controllers/controllers-common.prefmidi.xml";
        if (!CanOpen(mControllersMidiFile))
            mControllersMidiFile.clear();
    }
}

// Builds everything in order of dependence: busses, description file, slot 0 values, engines, data
// manager, mixer, MIDI assignments and last the init preset. Failing to read the description or to
// fill slot 0 returns at once; a failure of the base class or the engines is remembered in result
// and reported at the end.
tresult PLUGIN_API BaseProcessor::initialize(FUnknown* context)
{
    PluginMessageThread::Lock lock;
    VLOG_IN("init", kLogDebug);
    try
    {
        // A host context that is already set means the base class has been initialised before; it
        // is not called a second time and the whole call will report failure.
        const bool contextOk = getHostContext() == nullptr;
        const tresult baseResult = contextOk ? AudioEffect::initialize(context) : kResultFalse;
        const bool firstStepOk = contextOk && baseResult == kResultOk;
        // Starts from an empty list, so that initialising again does not leave the same busses
        // twice.
        removeAllBusses();
        addAudioOutput(STR16("Stereo Out"), SpeakerArr::kStereo);
        addEventInput(STR16("Midi In"), 0);

        mHostName = GetHostApplicationName(context);
        ContentLoader loader(0, {});
        if (loader.Load(mParamXML, mHostName) == ContentLoader::kReadFailed)
            return kResultFalse;

        // ProcessEngines() renders only while this flag is set. It stays down until the new
        // managers and tables are complete.
        mInitialised.store(false);
        mInternalValues.assign(1, InternalParamValues());
        mVstValues.assign(1, std::vector<float>());
        if (!InitSlotParamValues(0))
            return kResultFalse;

        // The previous managers go only once the audio thread has left them.
        WaitForEnginesIdle("[Processor] STILL PROCESSING - SHOULD NEVER HAPPENED");
        // The mixer was built on raw pointers to both managers, so it must go before either of
        // them is replaced.
        mPlugInsMixer.reset();
        mProcessDataManager.reset();
        mPlugInsManager = std::make_unique<PlugInsManager>();
        // A provisional rate, here and for the mixer below, until setupProcessing() brings the
        // host's own.
        mPlugInsManager->GetProcessSetup().mSampleRate = 44100.0f;
        mProcessDataManager = std::make_unique<ProcessDataManager>();

        // The order matters because && stops at the first failure: LoadPlugIns() runs only after a
        // successful Init(), while firstStepOk stands last so that a failed base class does not
        // keep the engines from loading.
        bool result = mPlugInsManager->Init(this) && mPlugInsManager->LoadPlugIns() && firstStepOk;
        mProcessDataManager->SetUp(this);
        mProcessDataManager->SetPlugInsManager(mPlugInsManager.get());
        mPlugInsMixer = std::make_unique<PlugInsMixer>(mProcessDataManager.get(), mPlugInsManager.get());
        mPlugInsMixer->GetProcessSetup().mSampleRate = 44100.0f;
        mPlugInsMixer->SetTicksPerMicrosecond(PlugInsMixer::TicksPerMicrosecond());

        if (mPlugInsManager->GetNbSlots() == 0)
            VLOG("process", kLogError, "invalid processor slot id");
        else if (PlugInHandler* main = mPlugInsManager->GetPlugInHandler(0))
        {
            // Feedback streams and the stereo input depend on what the main engine reports about
            // itself, so they can be settled only after LoadPlugIns().
            mProcessDataManager->ResizeFeedbackStreams(0, main->GetProcessorInfo().mFeedbackNumber, 0.0f);
            if (JuceVelmoraLib::GetProductInstrumentIndex() != 1 && main->GetProcessorInfo().mInputNumber > 0)
                addAudioInput(STR16("Stereo In"), SpeakerArr::kStereo);
        }
        // At least one row is kept even without slots. Growing the tables leaves row 0, filled by
        // InitSlotParamValues() above, as it is.
        const std::uint32_t slots = std::max<std::uint32_t>(1, mPlugInsManager->GetNbSlots());
        mInternalValues.resize(slots);
        mVstValues.resize(slots);

        LoadMidiAssignments();
        CollectMidiControllerParams();

        // The release store publishes the managers, the mixer and the value tables: a block that
        // sees the flag set also sees them finished. Nothing the audio thread needs may be built
        // after this line.
        mInitialised.store(true, std::memory_order_release);
        // Within this call: a host that sets values once the instance exists keeps them.
        ApplyInitPreset();
        VLOG_OUT("init", kLogDebug);
        return result ? kResultOk : kResultFalse;
    }
    catch (const std::exception& error)
    {
        VLOG("init", kLogError, "exception in initialize : ", error.what());
        return kResultFalse;
    }
    catch (...)
    {
        VLOG("init", kLogError, "exception in initialize");
        return kResultFalse;
    }
}

// Reads the configuration files from the general to the particular; a file that cannot be opened
// is skipped, as none of them is required for start-up.
void BaseProcessor::LoadMidiAssignments()
{
    // One hand-over for the whole start-up table.
    const Batch batch(*this);
    std::string resources = Resources::GetInstance()->GetResourcesFolder();
    if (resources.empty())
        resources = GetFolderOfPath(mParamXML);
    // The shipped configurations, then the user's own, read last (the same files as the
    // edit controller's).
    const std::string shipped = resources + "/plugin.prefmidi.xml";
    if (CanOpen(shipped))
        LoadMIDIConfigs(shipped);
    const std::string user = GetUserMidiLearnFilePath();
    if (CanOpen(user))
        LoadMIDIConfigs(user);
    if (!mControllersMidiFile.empty())
    {
        // The controllers file names its parameters, while the assignments work with ids; names
        // are looked up among the parameters of slot 0.
        const JuceVelmoraLib::ParamIdFromName resolver = [this](const std::string& name) {
            return static_cast<std::int32_t>(FindSlot0ParamIdByName(name));
        };
        try
        {
            LoadControllerMIDIConfigs(mControllersMidiFile, resolver);
            // The hardware controller found among the MIDI outputs serves as the fallback.
            OutputMidiManager outputs(nullptr);
            // The same file is read a second time into a local manager, which lives only long
            // enough to find out which of the listed controllers is connected.
            outputs.LoadControllersFile(mControllersMidiFile, resolver);
            const std::string device = outputs.ScanOutputDevices();
            if (!device.empty())
                for (const auto& controller : outputs.GetControllers())
                    if (controller->name == device)
                    {
                        // Reached only when the device found is also one the file describes, so an
                        // unknown device leaves the selection unchanged.
                        SelectController(device);
                        break;
                    }
        }
        catch (const std::exception& error)
        {
            // A controllers file that cannot be used costs only the hardware assignments; the
            // exception stops here and initialize() goes on.
            VLOG("midi", kLogError, error.what());
        }
    }
}

// Reverses initialize() while the object stays alive, so the host may initialise it again. The
// exclusion of the audio thread comes first, then the streams, the values and the engines, and the
// base class last.
tresult PLUGIN_API BaseProcessor::terminate()
{
    PluginMessageThread::Lock lock;
    VLOG_IN("exit", kLogDebug);
    tresult result = kResultOk;
    try
    {
        mSyncTimer->stopTimer();
        // Together with the raised count below this bars new blocks twice. When the count is
        // lowered again at the end this flag is still down, so blocks that arrive later stay
        // silent instead of looking for engines.
        mInitialised.store(false, std::memory_order_seq_cst);
        // Keep the audio thread away from the engines while they go.
        mNbEnginesToLoad.fetch_add(1);
        WaitForEnginesIdle("[Processor] STILL PROCESSING - SHOULD NEVER HAPPENED");
        // The slots are counted through the plug-ins manager, so the stream buffers have to be
        // withdrawn before it is destroyed.
        if (mPlugInsManager != nullptr)
            for (std::uint32_t slot = 0; slot < mPlugInsManager->GetNbSlots(); ++slot)
                WithdrawSlotStreamBuffers(slot);
        mInternalValues.clear();
        mVstValues.clear();
        mProcessDataManager.reset();
        mPlugInsMixer.reset();
        mPlugInsManager.reset();
        mNbEnginesToLoad.fetch_sub(1);
        removeAllBusses();
        result = AudioEffect::terminate();
    }
    catch (const std::exception& error)
    {
        VLOG("exit", kLogError, "exception caught in ", VLOG_LOCATION_PARTS, " what : ", error.what());
        result = kResultFalse;
    }
    catch (...)
    {
        VLOG("exit", kLogError, "unknown exception caught in ", VLOG_LOCATION_PARTS);
        result = kResultFalse;
    }
    VLOG_OUT("exit", kLogDebug);
    return result;
}

tresult PLUGIN_API BaseProcessor::connect(IConnectionPoint* other)
{
    PluginMessageThread::Lock lock;
    return AudioEffect::connect(other);
}

tresult PLUGIN_API BaseProcessor::disconnect(IConnectionPoint* other)
{
    PluginMessageThread::Lock lock;
    const tresult result = AudioEffect::disconnect(other);
    // The pointer refers to an object on the controller's side, so it must not be kept once the
    // connection ends. From here on GetControllerMappingMgr() answers null.
    mControllerMappingMgr.store(nullptr);
    // Nobody waits for a controller that is gone.
    if (mStateSyncStatus.load() == 4)
        EndStateSyncWait("controller disconnected");
    return result;
}

// Takes over the host's rate and carries it to the mixer, the engines and the feedback streams. An
// unsupported sample size leaves processSetup and the engines as they were, as every later step
// also asks for result to be good.
tresult PLUGIN_API BaseProcessor::setupProcessing(Steinberg::Vst::ProcessSetup& setup)
{
    PluginMessageThread::Lock lock;
    VLOG_LOC("init", kLogNotice);
    tresult result = kResultOk;
    try
    {
        if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue)
        {
            VLOG_LOC("init", kLogError, "AudioEffect::setupProcessing failed ");
            result = kResultFalse;
        }
        else
            processSetup = setup;

        // The engines and the stream rings are rebuilt: keep the audio thread out meanwhile.
        mNbEnginesToLoad.fetch_add(1);
        WaitForEnginesIdle("[Processor] STILL PROCESSING - SHOULD NEVER HAPPENED");
        if (mPlugInsMixer != nullptr && result == kResultOk)
        {
            VLOG("init", kLogNotice, "PlugInsMixer : set sample rate to ", setup.sampleRate);
            // The rate is held by the mixer and by the plug-ins manager, and both have to agree.
            // SetUpProcessing() then gets the mixer's copy.
            mPlugInsMixer->GetProcessSetup().mSampleRate = static_cast<float>(setup.sampleRate);
            mPlugInsManager->GetProcessSetup().mSampleRate = static_cast<float>(setup.sampleRate);
            mPlugInsManager->SetUpProcessing(&mPlugInsMixer->GetProcessSetup());
        }
        else if (mPlugInsMixer == nullptr)
            VLOG_LOC("init", kLogError, "No plugin mixer at this stage ");

        if (mProcessDataManager != nullptr && mPlugInsManager != nullptr && result == kResultOk)
        {
            // Withdraw, change the rate, send again: the streams are out of circulation while
            // their buffers change.
            for (std::uint32_t slot = 0; slot < mPlugInsManager->GetNbSlots(); ++slot)
                WithdrawSlotStreamBuffers(slot);
            for (std::uint32_t slot = 0; slot < ProcessDataManager::kNbSlots; ++slot)
                for (ScopeStream& stream : mProcessDataManager->GetSlotSet(slot).mFeedbackStreams)
                    stream.Buffer().SetSampleRate(static_cast<float>(setup.sampleRate));
            // Slot 0 is sent unconditionally, the others only if a description is assigned to
            // them. The size is tested first because the index table may have fewer entries than
            // there are slots.
            SendSlotStreamBuffers(0);
            for (std::uint32_t slot = 1; slot < mPlugInsManager->GetNbSlots(); ++slot)
                if (slot < mProxy.mSlotToDescriptorsIndex.size() && mProxy.mSlotToDescriptorsIndex[slot] >= 0)
                    SendSlotStreamBuffers(slot);
        }
        mNbEnginesToLoad.fetch_sub(1);
    }
    catch (const std::exception& error)
    {
        VLOG("init", kLogError, "exception in setupProcessing : ", error.what());
        result = kResultFalse;
    }
    return result;
}

// Accepted without any action; the component follows setActive() instead.
tresult PLUGIN_API BaseProcessor::setProcessing(TBool /*state*/)
{
    return kResultOk;
}

tresult PLUGIN_API BaseProcessor::setActive(TBool state)
{
    // The data manager learns the requested state whatever the base class answers, and the host
    // gets the base class's answer.
    const tresult result = AudioEffect::setActive(state);
    // Engine outputs reach the controller while the host may process.
    if (mProcessDataManager != nullptr)
        mProcessDataManager->SetActive(state != 0);
    return result;
}

// The latency is the block size of the main engine: one working in blocks of 64 samples reports
// 64. Before initialize() and after terminate() there is no engine and the answer is 0.
uint32 PLUGIN_API BaseProcessor::getLatencySamples()
{
    if (mPlugInsManager == nullptr)
        return 0;
    if (mPlugInsManager->GetNbSlots() == 0)
    {
        VLOG("process", kLogError, "invalid processor slot id");
        return 0;
    }
    if (PlugInHandler* main = mPlugInsManager->GetPlugInHandler(0))
        return main->GetProcessorInfo().mBlockSize;
    return 0;
}

// Judges a proposal without storing it. Only the first bus in each direction is looked at, and it
// must have two speakers: no input with a stereo output is accepted, a mono output is refused, and
// a proposal without outputs passes once its input does.
tresult PLUGIN_API BaseProcessor::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                     SpeakerArrangement* outputs, int32 numOuts)
{
    if (numIns != 0 && (inputs == nullptr || CountSpeakers(inputs[0]) != 2))
        return kResultFalse;
    if (numOuts == 0)
        return kResultOk;
    return outputs != nullptr && CountSpeakers(outputs[0]) == 2 ? kResultOk : kResultFalse;
}

// The host's entry on the audio thread. A call without samples skips the engines but still counts
// as a block and still gets its silence flags.
tresult PLUGIN_API BaseProcessor::process(ProcessData& data)
{
    mHasProcessed.store(true, std::memory_order_release);
    try
    {
        if (data.numSamples > 0)
            ProcessEngines(data);
        // Counted after rendering, with release order: whoever reads the new number may rely on
        // that block having ended. HoldKeyRelease() and the load-end timer build on this.
        mBlocksProcessed.fetch_add(1, std::memory_order_release);
        ComputeSilenceFlags(data);
    }
    catch (...)
    {
        // The exception may have left ProcessEngines() before it lowered the flag. Left standing,
        // it would make WaitForEnginesIdle() on the message thread wait without end.
        mIsProcessing.store(false);
        VLOG("internal", kLogError, "assert fail  => false\nat file : ", LogDetail::FileBaseName(__FILE__), " +",
             __LINE__, "\nUnknown error in BaseProcessr process");
        return kResultFalse;
    }
    return kResultOk;
}

namespace MidiConfig = JuceVelmoraLib::MidiAssignmentConfig;

// Prepares the lookup for ReportMidiControllerMoves(), so that the audio thread only compares and
// searches and never resolves a name.
void BaseProcessor::CollectMidiControllerParams()
{
    mFirstMidiHelper = mProxy.GetFirstMIDICCHelperVstIndex();
    mMidiControllerParamIds.clear();
    for (std::int32_t controller = 0; controller < MidiConfig::kNbControllersPerChannel; ++controller)
    {
        std::uint32_t id = 0;
        // Any result other than zero means that this controller has no parameter reserved for it.
        if (mProxy.GetParamIdForMidiCC(controller, id) != 0)
            continue;
        mMidiControllerParamIds.push_back(id);
        // The variants answered when only one slot listens on the channel.
        const std::string& name = mProxy.GetDescriptor(id).mName;
        // A parameter named Cutoff also brings in OnlySlot1_Cutoff and OnlySlot2_Cutoff where
        // these exist.
        for (const char* prefix : {"OnlySlot1_", "OnlySlot2_"})
        {
            std::uint32_t only = 0;
            if (!name.empty() && mProxy.GetParamIdFromName(0, prefix + name, only))
                mMidiControllerParamIds.push_back(only);
        }
    }
    // Sorting is required by the binary search on the audio thread and also puts equal ids side by
    // side for unique(), since nothing here prevents two controllers from leading to the same
    // parameter.
    std::sort(mMidiControllerParamIds.begin(), mMidiControllerParamIds.end());
    mMidiControllerParamIds.erase(std::unique(mMidiControllerParamIds.begin(), mMidiControllerParamIds.end()),
                                  mMidiControllerParamIds.end());
}

// Runs within the block, before the mixer. Without a connected controller there is nobody to tell,
// so it leaves at once.
void BaseProcessor::ReportMidiControllerMoves(IParameterChanges* changes)
{
    if (changes == nullptr || mProcessDataManager == nullptr || !IsControllerConnected())
        return;
    constexpr auto kNbHelpers = static_cast<std::uint32_t>(MidiConfig::kNbAssignableControllers);
    const int32 count = changes->getParameterCount();
    for (int32 i = 0; i < count; ++i)
    {
        IParamValueQueue* queue = changes->getParameterData(i);
        if (queue == nullptr)
            continue;
        const ParamID id = queue->getParameterId();
        const int32 points = queue->getPointCount();
        // The lower bound is tested before the subtraction, which is unsigned and would wrap for
        // smaller ids. With a first helper of 1000, id 1002 has offset 2 and is compared with the
        // number of helpers.
        const bool helper = mFirstMidiHelper != ~0u && id >= mFirstMidiHelper && id - mFirstMidiHelper < kNbHelpers;
        // An empty queue is dropped here, so that points - 1 below is a valid index.
        if (points <= 0 || (!helper && !std::binary_search(mMidiControllerParamIds.begin(),
                                                            mMidiControllerParamIds.end(), id)))
            continue;
        // Every move of a helper counts (a relative controller steps once per value); a reserved
        // parameter shows its last value.
        for (int32 p = helper ? 0 : points - 1; p < points; ++p)
        {
            int32 offset = 0;
            Steinberg::Vst::ParamValue value = 0.0;
            if (queue->getPoint(p, offset, value) != kResultOk)
                continue;
            ParameterPacket packet;
            packet.mId = id;
            packet.mSampleOffset = offset;
            packet.mValue = static_cast<float>(value);
            // A packet that is not accepted ends the report for this block: the audio thread must
            // not wait for room, so the remaining moves are dropped.
            if (!mProcessDataManager->AddParameterPacketOnOutputQueue(&packet, 0))
                return;
        }
    }
}

// Decides for one incoming value whether it must wait. False tells the caller to pass it on now,
// also for values that are not keys at all; true means that it is kept here and ReleaseHeldKeys()
// will send it.
bool BaseProcessor::HoldKeyRelease(std::uint32_t id, const void* data, std::uint64_t size)
{
    const auto slot = static_cast<std::uint32_t>(InternalParamIds::GetSlot(id));
    if (slot >= mSlotControls.size() || data == nullptr || size < 4)
        return false;
    // The 128 keys of a slot have consecutive ids starting at the first note: with a base of 500,
    // id 560 is key 60.
    const std::uint32_t base = mSlotControls[slot][kSlotControlKeyboardNote1];
    if (base == kNoParamId || id < base || id - base >= 128)
        return false;
    const std::uint32_t key = id - base;
    float value = 0.0f;
    // The value arrives as untyped bytes; copying them avoids any assumption about their
    // alignment.
    std::memcpy(&value, data, 4);
    if (value > 0.0f)
    {
        // A release still held goes first: press, release, press keeps its order.
        if (mKeyReleaseHeld[slot][key])
        {
            // The mark is cleared before sending, so that the timer does not send the same release
            // again.
            mKeyReleaseHeld[slot][key] = false;
            const float zero = 0.0f;
            mProcessDataManager->PushParamDataFromProcessorNotify(id, &zero, 4, mPlugInsManager.get());
        }
        mKeyPressBlock[slot][key] = mBlocksProcessed.load(std::memory_order_acquire);
        return false;
    }
    // The press is played by the first block that starts after it was queued, which has ended
    // once the count has moved on by two.
    const std::uint64_t pressed = mKeyPressBlock[slot][key];
    if (pressed == ~std::uint64_t{0} || mBlocksProcessed.load(std::memory_order_acquire) >= pressed + 2)
        return false;
    mKeyReleaseHeld[slot][key] = true;
    // The timer runs only while something is held; ReleaseHeldKeys() stops it once nothing is
    // left.
    if (!mKeyReleaseTimer->isTimerRunning())
        mKeyReleaseTimer->startTimer(5);
    return true;
}

// Called by the timer. It sends each release whose press has been played and keeps the timer going
// for the rest.
void BaseProcessor::ReleaseHeldKeys()
{
    bool held = false;
    const std::uint64_t blocks = mBlocksProcessed.load(std::memory_order_acquire);
    for (std::uint32_t slot = 0; slot < mSlotControls.size(); ++slot)
        for (std::uint32_t key = 0; key < 128; ++key)
        {
            if (!mKeyReleaseHeld[slot][key])
                continue;
            // The same limit as in HoldKeyRelease(); the two must change together. The sum cannot
            // wrap for the untracked mark, as a release is only ever held for a tracked press.
            if (blocks < mKeyPressBlock[slot][key] + 2)
            {
                held = true;
                continue;
            }
            mKeyReleaseHeld[slot][key] = false;
            const std::uint32_t base = mSlotControls[slot][kSlotControlKeyboardNote1];
            const float zero = 0.0f;
            // terminate() does not stop this timer, so the manager may be gone by now; the key
            // then simply counts as no longer held.
            if (base != kNoParamId && mProcessDataManager != nullptr)
                mProcessDataManager->PushParamDataFromProcessorNotify(base + key, &zero, 4, mPlugInsManager.get());
        }
    if (!held)
        mKeyReleaseTimer->stopTimer();
}

void BaseProcessor::KeyReleaseTimer::timerCallback()
{
    try
    {
        // Exceptions are caught around the call because the message loop that runs the timer must
        // not receive them.
        mOwner.ReleaseHeldKeys();
    }
    catch (...)
    {
        VLOG("midi", kLogError, "exception in the key release timer");
    }
}

// Called on each tick while the controller has ended a load and the host has not confirmed it. It
// gives up waiting after enough blocks or, when no blocks run, after enough ticks.
void BaseProcessor::EndHostSideLoadingWhenDue()
{
    // No end is noted, or the load has finished in the ordinary way: there is nothing left to
    // force, and the timer goes back to rest.
    const std::uint64_t end = mPresetLoadEndBlock.load(std::memory_order_acquire);
    if (end == kNoLoadEnd || !mIsPresetLoading.load())
    {
        mLoadEndTimer->stopTimer();
        mPresetLoadEndBlock.store(kNoLoadEnd);
        return;
    }
    // An end noted at block 100 is due once the count reaches 102. The tick counter advances only
    // while that has not happened; ticks 1 to 29 keep waiting and the thirtieth goes on.
    const bool handedOn = mBlocksProcessed.load(std::memory_order_acquire) >= end + kLoadEndBlocks;
    if (!handedOn && ++mPresetLoadEndTicks < kLoadEndMaxTicks)
        return;
    mLoadEndTimer->stopTimer();
    mPresetLoadEndBlock.store(kNoLoadEnd);
    // The exchange reads and lowers the host-side status in one step, so if it was lowered in the
    // meantime the end is not announced a second time.
    if (!mIsVstPresetLoading.exchange(false))
        return;
    VLOG("audio_engine", kLogNotice, "[Processor] the host did not hand on the end of the preset load: it ends");
    const float zero = 0.0f;
    // The end goes through the ordinary way of setting a control, with the processor as its
    // origin, and not by writing the loading flag directly.
    SetInternalValue(mControlIds[kCtlPresetLoading], &zero, 4, kOriginProcessor);
}

void BaseProcessor::LoadEndTimer::timerCallback()
{
    try
    {
        mOwner.EndHostSideLoadingWhenDue();
    }
    catch (...)
    {
        VLOG("audio_engine", kLogError, "exception in the preset load's end timer");
    }
}

// Renders one block if no state is being applied, no engine is being loaded and the component is
// initialised. The output is then silenced if nothing valid was rendered, faded while a preset
// loads or the gain has not returned to 1, and otherwise left untouched.
void BaseProcessor::ProcessEngines(ProcessData& data)
{
    // Paired with the message thread's flag-then-wait: either it sees this block in progress
    // or this block sees its flag (both sides sequentially consistent).
    mIsProcessing.store(true, std::memory_order_seq_cst);
    // A restored state plays from the first block after it was applied, whatever the state of
    // the hand-shake with the controller (an offline bounce does not wait for the message thread).
    const bool allowed = !mIsApplyingState.load(std::memory_order_seq_cst) &&
                         mNbEnginesToLoad.load(std::memory_order_seq_cst) == 0 &&
                         mInitialised.load(std::memory_order_seq_cst);
    bool done = false;
    bool slotsOk = true;
    if (allowed)
    {
        // Comes after the check of the flags, because it uses the data manager that terminate()
        // and initialize() destroy.
        ReportMidiControllerMoves(data.inputParameterChanges);
        if (mPlugInsMixer != nullptr)
            done = mPlugInsMixer->Process(data);
        else
            done = true;
        if (mPlugInsManager != nullptr && mPlugInsManager->GetNbSlots() > 1)
        {
            // With several slots, one of those after slot 0 must hold a processor, where -1 stands
            // for an empty slot. If slots 1 and 2 of three are both empty, the block is silenced
            // even though the mixer has run.
            slotsOk = false;
            for (std::uint32_t slot = 1; slot < mPlugInsManager->GetNbSlots(); ++slot)
                if (mPlugInsManager->GetProcessorIdOfSlot(slot) != -1)
                    slotsOk = true;
        }
    }
    const bool loading = mIsPresetLoading.load(std::memory_order_acquire);
    if (!done || !slotsOk || !allowed)
    {
        // Silent now: the sound that follows fades in, and a load that follows has nothing to fade.
        ClearOutputs(data);
        // A gain of 0 makes the next rendered block take the fading branch even without a load,
        // which gives the soft start.
        mLoadingFadeGain = 0.0f;
    }
    else if (loading || mLoadingFadeGain < 1.0f)
        FadeOutputs(data, loading);
    // Leaving needs no full fence: a waiting thread only has to see it, after the block's work.
    mIsProcessing.store(false, std::memory_order_release);
}

// Multiplies the block by a linear ramp that continues across blocks through mLoadingFadeGain.
// Once closed it stays at 0 while the load lasts, so engines that go on rendering are not heard.
void BaseProcessor::FadeOutputs(ProcessData& data, bool closing)
{
    constexpr double kFadeSeconds = 0.005;
    const double rate = processSetup.sampleRate > 0.0 ? processSetup.sampleRate : 44100.0;
    // The change per sample for a full swing in 5 ms: at 44100 Hz that is 220.5 samples, or about
    // 0.0045 each.
    const auto step = static_cast<float>(1.0 / (kFadeSeconds * rate));
    const float start = mLoadingFadeGain;
    for (int32 bus = 0; data.outputs != nullptr && bus < data.numOutputs; ++bus)
    {
        AudioBusBuffers& buffers = data.outputs[bus];
        if (buffers.channelBuffers32 == nullptr)
            continue;
        for (int32 channel = 0; channel < buffers.numChannels; ++channel)
            if (float* samples = buffers.channelBuffers32[channel])
            {
                // Each channel starts from the same gain; carrying g over from one channel to the
                // next would fade them differently.
                float g = start;
                for (int32 i = 0; i < data.numSamples; ++i)
                {
                    g = closing ? std::max(0.0f, g - step) : std::min(1.0f, g + step);
                    samples[i] *= g;
                }
            }
    }
    // The end value is computed from the length and not taken from g, so the fade also advances
    // when the host gives no usable buffers. A closing block of 64 samples at 44100 Hz takes a
    // gain of 1 to about 0.71, and the fourth such block reaches 0.
    const float span = step * static_cast<float>(data.numSamples);
    mLoadingFadeGain = closing ? std::max(0.0f, start - span) : std::min(1.0f, start + span);
}

void BaseProcessor::ClearOutputs(ProcessData& data)
{
    // The host may leave out the bus array, the channel list of a bus or a single channel pointer;
    // each level is tested before it is used.
    if (data.outputs == nullptr || data.numSamples <= 0)
        return;
    for (int32 bus = 0; bus < data.numOutputs; ++bus)
    {
        AudioBusBuffers& buffers = data.outputs[bus];
        if (buffers.channelBuffers32 == nullptr)
            continue;
        for (int32 channel = 0; channel < buffers.numChannels; ++channel)
            if (float* samples = buffers.channelBuffers32[channel])
                std::fill(samples, samples + data.numSamples, 0.0f);
    }
}

namespace
{

// A second build of the function for AVX2, chosen by the loader. Not in sanitizer builds: the
// loader runs the choosing function before the sanitizer's runtime is set up, and its
// instrumented code faults there.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define HALX_CLONES_FOR_AVX2
#else
#define HALX_CLONES_FOR_AVX2 __attribute__((target_clones("avx2", "default")))
#endif

// Whether no sample of n lies above the bound, comparing the magnitudes' bit patterns (the same
// order for every float; a NaN lies above any bound). Chunks of 32 samples run in vectors without
// an early exit, built for AVX2 where the processor has it; the first chunk above the bound ends
// the search, so a sounding block costs one chunk and only a quiet one is read to its end.
HALX_CLONES_FOR_AVX2 bool NoMagnitudeAbove(const float* samples, int32 n, std::int32_t boundBits)
{
    // A constant chunk length without a branch inside is what lets the compiler turn the loop
    // below into vector code.
    constexpr int32 kChunk = 32;
    int32 i = 0;
    for (; i + kChunk <= n; i += kChunk)
    {
        std::int32_t top = 0;
        for (int32 k = 0; k < kChunk; ++k)
        {
            std::int32_t bits;
            std::memcpy(&bits, samples + i + k, sizeof bits);
            // Clears the sign bit, so that -0.5 and 0.5 compare alike. The result is never
            // negative as an integer, which keeps the integer comparison in the order of the
            // magnitudes.
            bits &= 0x7FFFFFFF;
            top = top > bits ? top : bits;
        }
        if (top > boundBits)
            return false;
    }
    // The rest that does not fill a chunk: 70 samples make two chunks and leave 6. With no samples
    // at all top stays 0 and the answer is true.
    std::int32_t top = 0;
    for (; i < n; ++i)
    {
        std::int32_t bits;
        std::memcpy(&bits, samples + i, sizeof bits);
        bits &= 0x7FFFFFFF;
        top = top > bits ? top : bits;
    }
    return top <= boundBits;
}

// The bit pattern of the largest float not above the silence level (-77.6 dBFS).
std::int32_t SilenceBoundBits()
{
    constexpr double kSilence = 0.000132184039;
    float bound = static_cast<float>(kSilence);
    // Rounding to float may land just above the level. Stepping one float towards zero then makes
    // the comparison in float agree with one made in double.
    if (static_cast<double>(bound) > kSilence)
        bound = std::nextafter(bound, 0.0f);
    std::int32_t bits;
    std::memcpy(&bits, &bound, sizeof bits);
    return bits;
}

// Worked out once when the library is loaded, so the audio thread only reads it.
const std::int32_t kSilenceBoundBits = SilenceBoundBits();

} // namespace

// Must run after clearing and fading, since it judges the finished samples.
void BaseProcessor::ComputeSilenceFlags(ProcessData& data)
{
    if (data.outputs == nullptr)
        return;
    for (int32 j = 0; j < data.numOutputs; ++j)
    {
        AudioBusBuffers& buffers = data.outputs[j];
        // Whatever the host left in the field is dropped first; an inactive bus thus ends with no
        // channel marked silent.
        buffers.silenceFlags = 0;
        AudioBus* bus = getAudioOutput(j);
        if (bus == nullptr || !bus->isActive())
            continue;
        // The flags are one 64-bit word with a bit per channel, so channels from 64 on cannot be
        // reported.
        for (int32 k = 0; k < buffers.numChannels && k < 64; ++k)
        {
            bool silent = true;
            if (data.numSamples > 0)
            {
                const float* samples = buffers.channelBuffers32 != nullptr ? buffers.channelBuffers32[k] : nullptr;
                // Nothing is known about a channel without a buffer, so its bit stays clear.
                if (samples == nullptr)
                    continue;
                // Every sample: a flag tells the host it may skip the channel.
                silent = NoMagnitudeAbove(samples, data.numSamples, kSilenceBoundBits);
            }
            // Silent channels 0 and 1 give the value 3. The one is made 64 bits wide because
            // shifting a plain int by 32 or more would be undefined.
            if (silent)
                buffers.silenceFlags |= (uint64{1} << k);
        }
    }
}

// Blocks the calling thread until mIsProcessing is down. It must not be called from within
// ProcessEngines(), which would wait for itself.
void BaseProcessor::WaitForEnginesIdle(const char* logText)
{
    int steps = 0;
    // Up to 20 sleeps of 10 ms, about 200 ms, pass quietly before the delay is worth logging.
    while (mIsProcessing.load(std::memory_order_seq_cst) && steps < 20)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ++steps;
    }
    if (!mIsProcessing.load(std::memory_order_seq_cst))
        return;
    VLOG("audio_engine", kLogError, logText);
    // A block always ends; the engines must not change under it.
    while (mIsProcessing.load(std::memory_order_seq_cst))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace Velmora::WrapperLib
