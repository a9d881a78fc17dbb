#include "wrapperlib/src/vst3/basecontroller.h"

#include "wrapperlib/src/presets/presetmanager.h"

#include "basictools/clog.h"
#include "basictools/platform/module.h"
#include "basictools/resources.h"
#include "jucevelmoralib/src/alookandfeel.h"
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/presetbrowser/browserparametercommands.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "wrapperlib/src/actions/samplesmanager.h"
#include "wrapperlib/src/actions/samplesourceadapter.h"
#include "wrapperlib/src/gui/jucedbaseview.h"
#include "wrapperlib/src/gui/jucedviewcomp.h"
#include "wrapperlib/src/vst3/controllereditor.h"
#include "wrapperlib/src/midi/outputhwdisplay.h"
#include "wrapperlib/src/midi/outputmidimanager.h"
#include "wrapperlib/src/velmoraprocessor/contentloader.h"
#include "wrapperlib/src/velmoraprocessor/controllermessages.h"
#include "wrapperlib/src/vst3/baseprocessor.h"

#include <pluginterfaces/base/ustring.h>
#include <pluginterfaces/gui/iplugview.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace Velmora::WrapperLib {

using namespace Steinberg;
using namespace Steinberg::Vst;

const std::array<const char*, BaseController::kNbCommonControlParams> BaseController::kCommonControlParams = {
    "KeyboardNote1", "NoteColor1", "SlotChoice1", "ControllerTabSelect1", "PresetLoading", "BuildNumber",
    "PresetMode", "EngineLoading", "StateSynchronisation", "ProductLite", "GUI Size", "Anti-aliasing", "Mono",
    "MapAssignModeOn", "MapControllerTab", "Macro Edited", "MacroAssignIndex", "CurrentMapAssignTargetParamId",
    "FirstPlayableNote", "MIDITakeOverMode", "Split Mode", "Split Point", "Bass On/Off", "Grey Keys", "Lower Split",
    "Upper Split", "MIDI Mode", "Slot1_LowNote", "Slot1_HighNote", "Slot1_MidiChannel", "Slot1_Transpose",
    "Slot1_TransposeOctave", "Slot2_LowNote", "Slot2_HighNote", "Slot2_MidiChannel", "Slot2_Transpose",
    "Slot2_TransposeOctave"};

const std::array<const char*, BaseController::kNbReservedVstParams> BaseController::kReservedVstParams = {
    "VST_ProgramChange", "VST_PresetLoading", "Select Preset Timeout", "Browse Preset", "Validate Preset",
    "Browse Filter", "Validate Filter", "Select Multi Filter", "Clear Filters", "Active Filter Preset",
    "Active Filter Category", "SendValuesToMIDIController", "Previous Preset", "Next Preset", "Oct Minus",
    "Oct Plus", "Select ClavoraMk2 Filter"};

const std::array<const char*, BaseController::kNbReservedInternalParams> BaseController::kReservedInternalParams = {
    "__Mapped__0", "__HW_Mapped__0", "MIDI Controller", "Hardware Display", "Hardware ClavoraMk2 Filter Display",
    "ShowLegacy"};

int BaseController::sPresetLoadEditCount = 0;

namespace {

constexpr const char* kHostWrapperName = "Velmora AAX Wrapper";
constexpr const char* kMidiLearnFileName = "plugin.prefmidi.xml";

// Index of "StateSynchronisation" and "Mono" in the common control table.
constexpr std::size_t kCommonStateSynchronisation = 8;
constexpr std::size_t kCommonMono = 12;
constexpr std::size_t kReservedMidiController = 2;

// One change for the message thread; owns a copy of the value.
class PostParamMessage : public juce::Message
{
public:
    PostParamMessage(int kind, int changeKind, std::uint32_t id, const ParamValue& value)
        : mKind(kind), mChangeKind(changeKind), mId(id), mValue(value)
    {
    }
    int mKind;
    int mChangeKind;
    std::uint32_t mId;
    ParamValue mValue;
};

// The services of the preset manager, the start-up services and the browser controller while they are not part of the plug-in: each says so once in the log.
class UnavailableServices final : public IControllerServices
{
public:
    void LoadInitPreset() override { Missing("init preset"); }
    void CheckParamXmlInstrumentIds() override { Missing("instrument id check of the contents file"); }
    void CreatePresetManager(const std::string&) override { Missing("wrapper preset manager"); }
    void CheckInstrumentsDatabase() override { Missing("instruments database and preset browser controller"); }
    void ApplyPreferences() override { Missing("preferences"); }
    void FinishPresetManagerSetUp() override {}
    void ResetHardwareFilterDisplay() override { Missing("hardware filter display"); }
    void SendUsageReport() override { Missing("usage report"); }
    void SavePreferences() override {}
    void DeletePresetManager() override {}
    bool SelectPreset(std::int32_t) override
    {
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    }
    bool SelectBank(std::int32_t) override
    {
        Missing("preset browser controller (bank select)");
        return false;
    }
    bool IsPreloading() const override { return false; }
    bool IsLoadingPreset() const override { return false; }

private:
    void Missing(const char* what)
    {
        if (mLogged.insert(what).second)
            VLOG("init", kLogWarning, "[Controller] not available in this build: ", what);
    }
    std::set<std::string> mLogged;
};

// Never destroyed: a host may destroy a controller from an exit handler or a static destructor.
std::vector<BaseController*>& gLiveControllers = *new std::vector<BaseController*>;
JuceVelmoraLib::ALookAndFeel* gLookAndFeel = nullptr; // the library's singleton while a controller runs

bool CanOpen(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return file.good();
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string ValueText(const ParamValue& value)
{
    if (value.IsFloat())
        return std::to_string(value.GetFloat());
    return value.GetDataSize() == 4 ? std::string("4 bytes") : std::string("Data");
}

} // namespace

class BaseController::MessageListener : public juce::MessageListener
{
public:
    explicit MessageListener(BaseController& owner) : mOwner(owner) {}
    void handleMessage(const juce::Message& message) override
    {
        const auto* change = dynamic_cast<const PostParamMessage*>(&message);
        if (change == nullptr)
            return;
        try
        {
            mOwner.ApplyPosted(change->mKind, change->mChangeKind, change->mId, change->mValue);
        }
        catch (const std::exception& error)
        {
            VLOG("internal", kLogError, "exception in a posted parameter change : ", error.what());
        }
        catch (...)
        {
            VLOG("internal", kLogError, "exception in a posted parameter change");
        }
    }

private:
    BaseController& mOwner;
};

// What the hardware display needs of the controller.
class BaseController::DisplayHost final : public OutputHWDisplay::Host
{
public:
    explicit DisplayHost(BaseController& owner) : mOwner(owner) {}
    IParamManager* GetParamManager() override { return &mOwner; }
    const ParamDescriptor* FindParamDescriptor(std::uint32_t paramId) override
    {
        const std::int32_t slot = InternalParamIds::GetSlot(paramId);
        if (slot < 0 || slot > 2)
            return nullptr;
        const auto index = static_cast<std::uint32_t>(InternalParamIds::GetIndexInSlot(paramId));
        const bool internal = InternalParamIds::IsInternalParam(paramId);
        const std::uint32_t count = internal ? mOwner.mProxy.GetNbInternalParams(static_cast<std::uint32_t>(slot))
                                             : mOwner.mProxy.GetNbVstParams(static_cast<std::uint32_t>(slot));
        return index < count ? &mOwner.mProxy.GetDescriptor(paramId) : nullptr;
    }
    bool FollowMapping(std::uint32_t paramId, std::string& outName, std::uint32_t& outDestination) override
    {
        return OutputHWDisplay::FollowMapping(mOwner.mMappingMgr.get(), paramId, outName, outDestination);
    }
    bool GetHardwareDisplayParamId(std::uint32_t& outId) override
    {
        const std::int32_t id = mOwner.GetReservedInternalId(3);
        if (id == -1)
            return false;
        outId = static_cast<std::uint32_t>(id);
        return true;
    }
    void PostParamToMessageThread(std::int32_t kind, std::int32_t changeKind, std::uint32_t paramId,
                                  const ParamValue& value) override
    {
        mOwner.PostParamToMessageThread(kind, changeKind, paramId, value);
    }
    std::int32_t GetProductInstrumentIndex() override { return mOwner.mSlots[0].mInstrumentIndex; }
    // The browser's filter focus ("Category" on the display) and its text of the current preset;
    // false while there is no browser controller.
    bool GetPresetBrowserState(bool& browsing, std::string& presetDisplayName) override
    {
        PresetManager* manager = mOwner.GetPresetManager();
        if (manager == nullptr || !manager->HasPresetBrowserController())
            return false;
        const JuceVelmoraLib::PresetBrowserController& browser = manager->GetPresetBrowserController();
        browsing = browser.HasFilterFocus();
        presetDisplayName = browser.GetPresetDisplayName(static_cast<unsigned>(std::max(browser.GetMultiMode(), 0)));
        return true;
    }

private:
    BaseController& mOwner;
};

// --- construction ------------------------------------------------------------------------

std::string BaseController::ModuleBaseName(const std::string& modulePath)
{
    std::string name = modulePath;
    const auto slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    if (name.rfind("lib", 0) == 0)
        name = name.substr(3);
    return name;
}

BaseController::BaseController()
    : mServices(std::make_unique<UnavailableServices>()), mListener(std::make_unique<MessageListener>(*this))
{
    VLOG_IN("init", kLogDebug, " [ Velmora::WrapperLib::BaseController::BaseController ] ");
    CLog::InitFromResources();
    mProxy.InitMainSlot();
    mMappingMgr = std::make_unique<ParamMappingMgr>(this, &mProxy);
    for (auto& row : mHelperTargets)
        row.fill(-1);
    for (auto& row : mCommonIds)
        row.fill(-1);
    for (auto& row : mReservedVstIds)
        row.fill(-1);
    for (auto& row : mReservedInternalIds)
        row.fill(-1);
    InitFileNames(ModuleBaseName(Platform::GetOwnModulePath()));
}

void BaseController::InitFileNames(const std::string& baseName)
{
    std::string stem = baseName;
    const auto dot = stem.find_last_of('.');
    const auto slash = stem.find_last_of("/\\");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        stem = stem.substr(0, dot);
    Resources* resources = Resources::GetInstance();
    std::string folder;
    mParamXML.clear();
    mActionsXML.clear();
    mControllersFile.clear();
    mGUIXML.clear();
    if (resources->FindFile(stem + ".xml", folder, true))
        mParamXML = folder + stem + ".xml";
    else
        VLOG("description", kLogError, "assert fail  => fileStatus\n", "at file : ", __FILE__, " +", __LINE__,
             "\n[XML] File not found, unlock and exit.\n[LOG] ## filename = ", stem + ".xml",
             "\n[LOG] ## mParamXML = ", mParamXML);
    if (resources->FindFile(stem + "_actions.xml", folder, false))
        mActionsXML = folder + stem + "_actions.xml";
    else
        VLOG("description", kLogNotice, "There's no parameter actions XML.");
    const std::string paramFolder = FolderOf(mParamXML);
    if (!mParamXML.empty())
    {
        mControllersFile = paramFolder + "/controllers/controllers.prefmidi.xml";
        if (!CanOpen(mControllersFile))
            mControllersFile = paramFolder + "/controllers/controllers-common.prefmidi.xml";
        if (!CanOpen(mControllersFile))
            mControllersFile.clear();
    }
    mGUIFileName = stem + "_gui.xml";
    if (resources->FindFile(stem + "_gui.xml", folder, true))
        mGUIXML = folder + stem + "_gui.xml";
    else
        VLOG("description", kLogError, "assert fail  => fileStatus\n", "at file : ", __FILE__, " +", __LINE__,
             "\n[XML] File not found, unlock and exit.\n[LOG] ## filename_gui = ", stem + "_gui.xml",
             "\n[LOG] ## mGUIXML = ", mGUIXML);
}

BaseController::SlotRecord::SlotRecord() = default;
BaseController::SlotRecord::~SlotRecord() = default;

BaseController::~BaseController()
{
    DetachAllPlugFrames();
    PluginMessageThread::Lock lock;
    VLOG_IN("exit", kLogDebug, " [ Velmora::WrapperLib::BaseController::~BaseController ] ",
            " FirstCtorLastDtor::Id ", CLog::GetUserCount());
    if (mPlugView != nullptr)
        VLOG("internal", kLogError, "assert fail  => mPlugView == 0\nat file : ", __FILE__, " +", __LINE__,
             "\nPlugView should have been reset in terminate");
    // Without terminate the GUI still goes before what its widgets watch.
    try
    {
        DeleteGui();
    }
    catch (...)
    {
        VLOG("internal", kLogError, "the GUI could not be deleted");
    }
    // No posted change may run into a controller that is going.
    mListener.reset();
    mStateSyncTimer.reset();
    // A controller destroyed without terminate must not stay counted as running.
    if (std::find(gLiveControllers.begin(), gLiveControllers.end(), this) != gLiveControllers.end())
        JuceGuiShutdown(this);
    mOutputMidiManager.reset();
    if (mMappingMgr != nullptr)
        mMappingMgr->SetHardwareDisplay(nullptr);
    mHWDisplay.reset();
    mDisplayHost.reset();
    DeleteParamActions();
    for (auto& slot : mSlots)
    {
        slot.mInternalParameters.clear();
        slot.mVstParameters.clear();
    }
    CLog::ExitFromResources();
}

void BaseController::SetServices(std::unique_ptr<IControllerServices> services)
{
    mServices = services != nullptr ? std::move(services) : std::make_unique<UnavailableServices>();
}

IControllerServices& BaseController::Services()
{
    return *mServices;
}

std::string BaseController::GetUserMidiLearnPath()
{
    Resources* resources = Resources::GetInstance();
    return resources->GetProgramDataFolder() + "/Velmora/" + resources->GetProductName() + "/tmp/" +
           kMidiLearnFileName;
}

// --- start-up ------------------------------------------------------------------------------

tresult PLUGIN_API BaseController::initialize(FUnknown* context)
{
    PluginMessageThread::Lock lock;
    try
    {
        VLOG_IN("init", kLogDebug, " [ Velmora::WrapperLib::BaseController::initialize ] ");
        VLOG("description", kLogNotice, "VST3 64 bits");
        JuceGuiInit(this);
        if (EditControllerEx1::initialize(context) != kResultOk)
            return kResultFalse;
        mWrapperHost = GetHostApplicationName(context) == kHostWrapperName;

        std::vector<std::string> controllerNames;
        if (!mControllersFile.empty())
            controllerNames = OutputMidiManager::ParseControllerNames(mControllersFile);
        ContentLoader loader(0, controllerNames);
        static_assert(ContentLoader::kReadFailed == MultiThreadLoader::kLoadFailed,
                      "a file whose earlier read failed must be refused like a failed read");
        if (mParamXML.empty() ||
            loader.Load(mParamXML, GetHostApplicationName(context)) == ContentLoader::kReadFailed)
            return kResultFalse;

        std::int32_t product = JuceVelmoraLib::GetInstrumentIndexFromName("Halx V3");
        if (product < 0)
            product = JuceVelmoraLib::GetInstrumentIndexFromDisplayName("Halx V3");
        mSlots[0].mInstrumentIndex = product;
        mSlots[0].mDisplayName = "Halx V3";
        Services().LoadInitPreset();
        CreateAndAddAllParameters(0, product);
        CreateUnitsAndProgramList();
        Services().CheckParamXmlInstrumentIds();

        const std::string resourcesFolder = FolderOf(mParamXML);
        VLOG("description", kLogNotice, "Set Resources Folder to : ", resourcesFolder);
        Resources::GetInstance()->SetResourcesFolder(resourcesFolder);
        // The plug-in writes only into the user's data folder, never into the bundle.
        std::error_code error;
        std::filesystem::create_directories(FolderOf(GetUserMidiLearnPath()), error);

        Services().CreatePresetManager(std::string());
        Services().CheckInstrumentsDatabase();
        CreateAndAddAllParamActions(0, std::string());

        // MIDI learn: the shipped table, then the user's own, read last.
        const std::string shipped = resourcesFolder + "/" + kMidiLearnFileName;
        if (CanOpen(shipped))
            mMidiConfig.LoadMIDIConfigs(shipped);
        const std::string user = GetUserMidiLearnPath();
        if (CanOpen(user))
            mMidiConfig.LoadMIDIConfigs(user);

        // The mapping manager reads its file from the resources folder and sets slot 0 up.
        mMappingMgr->Init(GetPresetManager());
        mMappingMgr->LoadSlot(0, mSlots[0].mInstrumentIndex);

        if (FindParam(kParamIdMidiAssignmentChanged) == nullptr)
        {
            VLOG("internal", kLogError,
                 "The parameter kParamIdMidiAssignmentChanged could not be retrieved. param file = ", mParamXML);
            return kResultFalse;
        }
        // The empty learn target: no parameter, controller or channel, full range.
        std::array<std::uint8_t, kMidiAssignmentRecordSize> record{};
        const std::int32_t none = -1;
        const std::int32_t zero = 0;
        const float one = 1.0f;
        std::memcpy(record.data(), &none, 4);
        std::memcpy(record.data() + 4, &none, 4);
        std::memcpy(record.data() + 8, &none, 4);
        std::memcpy(record.data() + 12, &zero, 4);
        std::memcpy(record.data() + 16, &one, 4);
        ParamValue empty;
        empty.SetData(record.data(), record.size());
        // Applied in this call (the lock is held): before the controller is initialised, so the
        // record stays on the plug-in side, and before the host connects the audio component.
        ApplyPosted(kPostSetParam, kOriginController, kParamIdMidiAssignmentChanged, empty);

        Services().ApplyPreferences();

        mDisplayHost = std::make_unique<DisplayHost>(*this);
        mHWDisplay = std::make_unique<OutputHWDisplay>(*mDisplayHost);
        mMappingMgr->SetHardwareDisplay(mHWDisplay->TextSink());

        mListenedIds = ControlListenerIds();
        if (FindParam(kParamIdMidiAssign) != nullptr)
            mListenedIds.push_back(kParamIdMidiAssign);
        if (FindParam(kMidiChannelParamId) != nullptr)
            mListenedIds.push_back(kMidiChannelParamId);
        for (std::uint32_t id : mListenedIds)
            if (BaseParameter* param = FindParam(id))
                param->AddListener(this);

        if (!mControllersFile.empty())
        {
            mOutputMidiManager = std::make_unique<OutputMidiManager>(this);
            const JuceVelmoraLib::ParamIdFromName lookup = [this](const std::string& name) -> std::int32_t {
                std::uint32_t index = 0;
                return mProxy.GetParamIdFromName(0, name, index) ? static_cast<std::int32_t>(index) : -1;
            };
            mOutputMidiManager->LoadControllersFile(mControllersFile, lookup);
            mOutputMidiParamIds = mOutputMidiManager->GetActionParamIds();
            for (std::uint32_t id : mOutputMidiParamIds)
                if (BaseParameter* param = FindParam(id))
                    param->AddListener(mOutputMidiManager.get());
            std::string name = mOutputMidiManager->ScanOutputDevices();
            const std::int32_t midiController = GetReservedInternalId(kReservedMidiController);
            if (midiController != -1 && !name.empty())
            {
                if (BaseParameter* param = FindParam(static_cast<std::uint32_t>(midiController)))
                {
                    const auto& items = param->GetValueNames();
                    const auto found = std::find(items.begin(), items.end(), name);
                    if (found != items.end())
                    {
                        const auto i = static_cast<float>(found - items.begin());
                        const float value = items.size() > 1 ? i / static_cast<float>(items.size() - 1) : 0.0f;
                        ApplyPosted(kPostStore, kOriginController, static_cast<std::uint32_t>(midiController),
                                    ParamValue(value));
                    }
                }
            }
        }

        Services().FinishPresetManagerSetUp();
        Services().ResetHardwareFilterDisplay();
        mInitialised.store(true);
        Services().SendUsageReport();
        VLOG_OUT("init", kLogDebug, " [ Velmora::WrapperLib::BaseController::initialize ] ");
        return kResultOk;
    }
    catch (const std::exception& error)
    {
        VLOG("internal", kLogError, "assert fail  => ", error.what(), "\nat file : ", __FILE__, " +", __LINE__);
        return kResultFalse;
    }
    catch (...)
    {
        VLOG("internal", kLogError, "assert fail  => false\nat file : ", __FILE__, " +", __LINE__);
        return kResultFalse;
    }
}

void BaseController::CreateUnitsAndProgramList()
{
    auto* root = new Unit(reinterpret_cast<const TChar*>(u"Root"), kRootUnitId, kNoParentUnitId);
    addUnit(root);
}

std::vector<std::uint32_t> BaseController::ControlListenerIds() const
{
    std::vector<std::uint32_t> ids;
    const auto addRun = [&ids](std::int32_t first, std::uint32_t count) {
        if (first == -1)
            return;
        for (std::uint32_t k = 0; k < count; ++k)
            ids.push_back(static_cast<std::uint32_t>(first) + k);
    };
    const std::uint32_t commonRuns[4] = {128, 128, 2, 3};
    for (std::size_t i = 0; i < kNbCommonControlParams; ++i)
        addRun(mCommonIds[0][i], i < 4 ? commonRuns[i] : 1);
    for (std::size_t i = 0; i < kNbReservedVstParams; ++i)
        addRun(mReservedVstIds[0][i], 1);
    for (std::size_t i = 0; i < kNbReservedInternalParams; ++i)
        addRun(mReservedInternalIds[0][i], i < 2 ? 20 : 1);
    return ids;
}

// --- shut-down ----------------------------------------------------------------------------

tresult PLUGIN_API BaseController::terminate()
{
    // Before the lock: dispatch goes back to the plug-in's own thread first, which then grants it.
    DetachAllPlugFrames();
    PluginMessageThread::Lock lock;
    bool failed = false;
    // Every step runs; a failing one is logged and makes the answer kResultFalse.
    const auto step = [&failed](const char* what, auto&& action) {
        try
        {
            action();
        }
        catch (const std::exception& error)
        {
            VLOG("internal", kLogError, "could not terminate (", what, ") : ", error.what());
            failed = true;
        }
        catch (...)
        {
            VLOG("internal", kLogError, "could not terminate (", what, ")");
            failed = true;
        }
    };
    VLOG_IN("exit", kLogDebug, " [ Velmora::WrapperLib::BaseController::terminate ] ");

    step("hardware display", [this] {
        // At once: the parameter goes later in this call, a posted change would find nothing.
        std::uint32_t id = 0;
        if (mDisplayHost != nullptr && mDisplayHost->GetHardwareDisplayParamId(id))
            if (BaseParameter* param = FindParam(id))
            {
                ParamValue empty;
                const char nothing = 0;
                empty.SetData(&nothing, 0);
                param->SetValueAndNotify(empty, kOriginController);
            }
    });
    step("control listeners", [this] {
        for (std::uint32_t id : mListenedIds)
            if (id != kParamIdMidiAssign)
                if (BaseParameter* param = FindParam(id))
                    param->RemoveListener(this);
    });
    step("hardware controller listeners", [this] {
        if (mOutputMidiManager != nullptr)
            for (std::uint32_t id : mOutputMidiParamIds)
                if (BaseParameter* param = FindParam(id))
                    param->RemoveListener(mOutputMidiManager.get());
        mOutputMidiParamIds.clear();
    });
    step("parameter mapping", [this] {
        for (std::int32_t slot = 0; slot < 3; ++slot)
            mMappingMgr->ClearSlot(slot);
    });
    // The host owns the editor view: an open one only loses its root here. The GUI goes before
    // the samples managers and parameters its widgets watch.
    step("GUI", [this] { DeleteGui(); });
    step("parameter actions", [this] { DeleteParamActions(); });
    step("MIDI-learn file", [this] {
        const std::string path = GetUserMidiLearnPath();
        std::error_code error;
        std::filesystem::create_directories(FolderOf(path), error);
        if (!mMidiConfig.SaveMIDIConfigs(path))
            throw std::runtime_error("could not write " + path);
    });
    step("preferences", [this] { Services().SavePreferences(); });
    step("preset manager", [this] { Services().DeletePresetManager(); });
    step("host notifier", [this] { SetNKSHostNotifier(nullptr); });
    step("slot parameters", [this] {
        if (BaseParameter* param = FindParam(kParamIdMidiAssign))
            param->RemoveListener(this);
        mListenedIds.clear();
        mOutputMidiManager.reset();
        mMappingMgr->SetHardwareDisplay(nullptr);
        mHWDisplay.reset();
        mDisplayHost.reset();
        for (auto& slot : mSlots)
        {
            slot.mVstParameters.clear();
            slot.mInternalParameters.clear();
        }
    });
    VLOG_OUT("exit", kLogDebug, " [ Velmora::WrapperLib::BaseController::terminate ] ");
    tresult result = kResultFalse;
    step("SDK", [this, &result] {
        mHostParams.clear();
        parameters.removeAll();
        result = EditControllerEx1::terminate();
    });
    mInitialised.store(false);
    step("GUI", [this] { JuceGuiShutdown(this); });
    return failed ? kResultFalse : result;
}


// --- process-wide GUI bookkeeping ------------------------------------------------------------

void BaseController::JuceGuiInit(BaseController* controller)
{
    if (std::find(gLiveControllers.begin(), gLiveControllers.end(), controller) != gLiveControllers.end())
    {
        // A repeated initialize: listed once, or the last shut-down would never come.
        VLOG("gui", kLogError, "JUCE already initialized for this controller, ", gLiveControllers.size(), " running.");
        return;
    }
    if (!gLiveControllers.empty())
    {
        VLOG("gui", kLogError, "JUCE already initialized, ", gLiveControllers.size(), " running.");
    }
    else
    {
        VLOG("gui", kLogNotice, "JUCE INITIALIZE GUI");
        if (gLookAndFeel == nullptr)
            gLookAndFeel = JuceVelmoraLib::ALookAndFeel::GetInstance();
        juce::Desktop::getInstance();
        juce::LookAndFeel::setDefaultLookAndFeel(gLookAndFeel);
    }
    gLiveControllers.push_back(controller);
}

void BaseController::JuceGuiShutdown(BaseController* controller)
{
    const auto found = std::find(gLiveControllers.begin(), gLiveControllers.end(), controller);
    if (found != gLiveControllers.end())
        gLiveControllers.erase(found);
    if (!gLiveControllers.empty())
    {
        VLOG("gui", kLogError, "JUCE shutdowned asked, still ", gLiveControllers.size(), " running.");
        return;
    }
    VLOG("gui", kLogNotice, "JUCE SHUTDOWN GUI ", 0, " instance");
    if (gLookAndFeel != nullptr)
    {
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        JuceVelmoraLib::ALookAndFeel::DestroyInstance();
        gLookAndFeel = nullptr;
    }
}

std::size_t BaseController::GetLiveControllerCount()
{
    return gLiveControllers.size();
}

juce::LookAndFeel* BaseController::GetSharedLookAndFeel()
{
    return gLookAndFeel;
}

// --- parameter actions -------------------------------------------------------------------------

void BaseController::CreateAndAddAllParamActions(std::uint32_t slot, const std::string& instrumentName)
{
    if (slot >= 3)
    {
        VLOG("internal", kLogError, __FILE__, " +", __LINE__,
             " Velmora::WrapperLib::BaseController::CreateAndAddAllParamActions Bad slot id ", slot);
        return;
    }
    const std::string path = FindParamActionsFile(slot, mActionsXML, instrumentName);
    if (path.empty())
        return;
    if (mActionHost == nullptr)
        mActionHost = std::make_unique<ParamActionHost>(*this, mProxy, GetPresetManager());
    ReadParamActionsFile(path, slot, *mActionHost, mSlots[slot].mInstrumentIndex, mSlotActions[slot]);
    RegisterStorePackSamples(slot);
}

void BaseController::DeleteParamActions()
{
    for (std::size_t slot = mSlotActions.size(); slot-- > 0;)
    {
        UnregisterSlotSamples(static_cast<std::uint32_t>(slot));
        mSlotActions[slot].Clear();
    }
}

// --- parameters ------------------------------------------------------------------------------

void BaseController::CreateAndAddAllParameters(std::uint32_t slot, std::int32_t instrumentIndex)
{
    if (slot >= 3)
    {
        VLOG_LOC("internal", kLogError, " [ Velmora::WrapperLib::BaseController::CreateAndAddAllParameters ] ",
                 "Bad slot id ", slot);
        return;
    }
    if (instrumentIndex == 0)
        instrumentIndex = -1;
    if (slot > 0)
        mProxy.SetInstrumentIndexForSlot(slot, instrumentIndex);
    // The mapping manager leaves the slot's parameters before they go.
    mMappingMgr->ClearSlot(static_cast<std::int32_t>(slot));
    SlotRecord& record = mSlots[slot];
    record.mInternalParameters.clear();
    for (std::uint32_t i = 0; i < mProxy.GetNbInternalParams(slot); ++i)
    {
        const std::uint32_t id = InternalParamIds::MakeParamId(slot, i, true);
        const ParamDescriptor& desc = mProxy.GetDescriptor(id);
        if (desc.mName.empty())
            VLOG("internal", kLogError, "descriptor is not initialized");
        record.mInternalParameters.push_back(std::make_unique<InternalParam>(id, desc));
    }
    if (slot == 0)
    {
        mHostParams.clear();
        parameters.removeAll();
    }
    else
    {
        record.mVstParameters.clear();
    }
    for (std::uint32_t i = 0; i < mProxy.GetNbVstParams(slot); ++i)
    {
        const std::uint32_t id = InternalParamIds::MakeParamId(slot, i, false);
        const ParamDescriptor& desc = mProxy.GetDescriptor(id);
        if (desc.mName.empty())
            VLOG("internal", kLogError, "descriptor is not initialized");
        const float def = desc.mData.IsFloat() ? desc.mData.GetFloat() : 0.0f;
        const std::string title = desc.mDisplayName.empty() ? desc.mName : desc.mDisplayName;
        auto param = std::make_unique<VstParam>(id, desc.mIsDiscrete, title, desc.mUnitName, def, desc.mVstFlags,
                                                desc.mDiscreteValues, desc.mVstUnitId, desc.mMapping);
        if (slot == 0)
        {
            mHostParams.push_back(param.get());
            parameters.addParameter(param.release());
        }
        else
            record.mVstParameters.push_back(std::move(param));
    }
    if (mInitialised.load() && !mApplyingState.load() && slot > 0)
    {
        const std::string prefix = "Part" + std::to_string(slot);
        for (std::uint32_t i = 0; i < mProxy.GetNbVstParams(0); ++i)
        {
            const ParamDescriptor& desc = mProxy.GetDescriptorInSlot(0, i);
            if (desc.mMappable && desc.mNbMapping == 1 && desc.mMapAssignable && desc.mName.compare(0, 5, prefix) == 0)
                if (BaseParameter* param = FindParam(i))
                    param->SetValueAndNotify(desc.mData, kOriginProcessor);
        }
    }
    ResolveSlotControlParamIds(slot);
    std::int32_t catalogueIndex = instrumentIndex;
    if (!record.mDisplayName.empty())
        catalogueIndex = JuceVelmoraLib::GetInstrumentIndexFromDisplayName(record.mDisplayName);
    mMappingMgr->LoadSlot(static_cast<std::int32_t>(slot), catalogueIndex);
    if (slot > 0)
        LoadSlotMidiAssignments(slot, instrumentIndex > 0 ? JuceVelmoraLib::GetInstrumentName(
                                                                static_cast<std::uint32_t>(instrumentIndex))
                                                          : std::string());
}

void BaseController::ResolveSlotControlParamIds(std::uint32_t slot)
{
    if (slot > 2)
        return;
    const std::int32_t instrument = mProxy.GetInstrumentIndexForSlot(slot);
    const bool empty = instrument < 0 || static_cast<std::size_t>(instrument) >= InstrumentParamDescArray::GetInstance()->Size();
    const auto resolve = [&](const char* name) -> std::int32_t {
        std::uint32_t index = 0;
        if (empty || !mProxy.GetParamIdFromName(slot, name, index))
            return -1;
        const std::uint32_t id = slot * kParamIdSlotStride + index;
        std::uint32_t back = 0;
        if (!mProxy.GetSlotIdFromParamId(id, back) || back != slot)
            return -1;
        return static_cast<std::int32_t>(id);
    };
    for (std::size_t i = 0; i < kNbCommonControlParams; ++i)
        mCommonIds[slot][i] = resolve(kCommonControlParams[i]);
    for (std::size_t i = 0; i < kNbReservedVstParams; ++i)
        mReservedVstIds[slot][i] = resolve(kReservedVstParams[i]);
    for (std::size_t i = 0; i < kNbReservedInternalParams; ++i)
        mReservedInternalIds[slot][i] = resolve(kReservedInternalParams[i]);
}

namespace {
const std::array<const char*, 14> kMidiHelperParams = {
    "VST3_PitchBend",         "VST3_AfterTouch",    "VST3_CtrlSustainOnOff", "VST3_CtrlSustenutoOnOff",
    "VST3_CtrlSoftPedalOnOff", "VST3_CtrlExpression", "VST3_CtrlModWheel",    "VST3_CtrlBreath",
    "VST3_CtrlAllNotesOff",   "VST3_CtrlAllSoundsOff", "VST3_CtrlOmniModeOff", "VST3_CtrlOmniModeOn",
    "VST3_CtrlPolyModeOnOff", "VST3_CtrlPolyModeOn"};
} // namespace

void BaseController::CollectSlotParamsForControl(std::uint32_t controlId, std::vector<std::uint32_t>& outIds)
{
    outIds.clear();
    // Without a loaded slot there is nothing to follow (every parameter a preset sets asks).
    if (mProxy.GetInstrumentIndexForSlot(1) <= 0 && mProxy.GetInstrumentIndexForSlot(2) <= 0)
        return;
    if (InternalParamIds::GetSlot(controlId) != 0 || FindParam(controlId) == nullptr)
        return;
    const std::string& name = mProxy.GetDescriptor(controlId).mName;
    enum class Kind { kNone, kPlain, kOnlySlot1, kOnlySlot2, kPanic } kind = Kind::kNone;
    std::string helper;
    if (name == "Panic")
        kind = Kind::kPanic;
    for (const char* h : kMidiHelperParams)
    {
        if (name == h)
            kind = Kind::kPlain;
        else if (name == std::string("OnlySlot1_") + h)
            kind = Kind::kOnlySlot1;
        else if (name == std::string("OnlySlot2_") + h)
            kind = Kind::kOnlySlot2;
        else
            continue;
        helper = h;
        break;
    }
    if (kind == Kind::kNone)
        return;
    const auto idInSlot = [this](std::uint32_t slot, const std::string& paramName) -> std::int32_t {
        std::uint32_t index = 0;
        if (!mProxy.GetParamIdFromName(slot, paramName, index))
            return -1;
        return static_cast<std::int32_t>(slot * kParamIdSlotStride + index);
    };
    for (std::uint32_t slot = 1; slot <= 2; ++slot)
    {
        if (mProxy.GetInstrumentIndexForSlot(slot) <= 0)
            continue;
        if ((kind == Kind::kOnlySlot1 && slot != 1) || (kind == Kind::kOnlySlot2 && slot != 2))
            continue;
        if (kind == Kind::kPanic)
        {
            const std::int32_t panic = idInSlot(slot, "Panic");
            if (panic != -1)
                outIds.push_back(static_cast<std::uint32_t>(panic));
            continue;
        }
        const std::int32_t transfer = idInSlot(0, "SlotTransfer" + std::to_string(slot) + "_" + helper);
        if (transfer != -1)
            if (BaseParameter* sw = FindParam(static_cast<std::uint32_t>(transfer)))
                if (sw->GetValue() != nullptr && sw->GetValue()->IsFloat() && sw->GetValue()->GetFloat() == 0.0f)
                    continue;
        const auto k = static_cast<std::size_t>(
            std::find(kMidiHelperParams.begin(), kMidiHelperParams.end(), helper) - kMidiHelperParams.begin());
        const std::int32_t target = mHelperTargets[slot][k];
        if (target != -1 && FindParam(static_cast<std::uint32_t>(target)) != nullptr)
            outIds.push_back(static_cast<std::uint32_t>(target));
    }
}

void BaseController::LoadSlotMidiAssignments(std::uint32_t slot, const std::string& instrumentName)
{
    if (slot == 0 || slot > 2)
        return;
    mHelperTargets[slot].fill(-1);
    if (mProxy.GetInstrumentIndexForSlot(slot) <= 0)
        return;
    // The user's settings for that instrument, then the instrument's own, then the product's copy.
    const std::string common = Resources::GetInstance()->GetProgramDataFolder() + "/Velmora/";
    const std::string candidates[] = {
        common + instrumentName + "/tmp/" + kMidiLearnFileName,
        common + instrumentName + "/resources/" + kMidiLearnFileName,
        common + JuceVelmoraLib::GetInstrumentDisplayName(1) + "/resources/" + instrumentName + "/resources/" +
            kMidiLearnFileName};
    JuceVelmoraLib::MidiConfigManager table;
    for (const std::string& path : candidates)
        if (CanOpen(path))
        {
            table.LoadMIDIConfigs(path);
            break;
        }
    const InstrumentParamDesc& main = mProxy.GetInstrumentParamDesc(0u);
    for (std::size_t k = 0; k < kMidiHelperParams.size(); ++k)
    {
        std::uint32_t index = 0;
        if (mProxy.GetParamIdFromName(slot, kMidiHelperParams[k], index))
        {
            mHelperTargets[slot][k] = static_cast<std::int32_t>(slot * kParamIdSlotStride + index);
            continue;
        }
        std::int32_t controller = -1;
        if (!mProxy.GetParamIdFromName(0, kMidiHelperParams[k], index) || InternalParamIds::IsInternalParam(index) ||
            main.GetMidiControllerAssignment(index, controller) != 0 || controller < 0 || controller >= 130)
            continue;
        const auto& cell = table.GetCurrentMIDIConfig().Cell(controller, 0);
        if (cell.IsAssigned() && cell.paramId >= 0 &&
            static_cast<std::uint32_t>(cell.paramId) < mProxy.GetNbVstParams(slot))
            mHelperTargets[slot][k] = static_cast<std::int32_t>(slot * kParamIdSlotStride) + cell.paramId;
    }
}

std::int32_t BaseController::GetCommonControlId(std::size_t index, std::uint32_t slot) const
{
    return index < kNbCommonControlParams && slot < 3 ? mCommonIds[slot][index] : -1;
}

std::int32_t BaseController::GetReservedVstId(std::size_t index, std::uint32_t slot) const
{
    return index < kNbReservedVstParams && slot < 3 ? mReservedVstIds[slot][index] : -1;
}

std::int32_t BaseController::GetReservedInternalId(std::size_t index, std::uint32_t slot) const
{
    return index < kNbReservedInternalParams && slot < 3 ? mReservedInternalIds[slot][index] : -1;
}

BaseParameter* BaseController::FindParam(std::uint32_t id)
{
    const std::int32_t slot = InternalParamIds::GetSlot(id);
    const std::int32_t index = InternalParamIds::GetIndexInSlot(id);
    BaseParameter* found = nullptr;
    if (slot >= 0 && slot < 3 && index >= 0)
    {
        SlotRecord& record = mSlots[static_cast<std::size_t>(slot)];
        const auto at = static_cast<std::size_t>(index);
        if (InternalParamIds::IsInternalParam(id))
            found = at < record.mInternalParameters.size() ? record.mInternalParameters[at].get() : nullptr;
        else if (slot == 0)
            found = dynamic_cast<VstParam*>(parameters.getParameter(id));
        else
            found = at < record.mVstParameters.size() ? record.mVstParameters[at].get() : nullptr;
    }
    if (found == nullptr)
        VLOG("internal", kLogError, "Error on read parameters \n[LOG] ## inParamId = ", id,
             "\n[LOG] ## InternalParamIds::GetParamIndex(inParamId) = ", InternalParamIds::GetParamIndex(id),
             "\n[LOG] ## mSlots[0].mInternalParameters.size() = ", mSlots[0].mInternalParameters.size(),
             "\n[LOG] ## parameters.getParameterCount() = ", parameters.getParameterCount());
    return found;
}

VstParam* BaseController::GetVstParam(std::uint32_t id)
{
    if (InternalParamIds::IsInternalParam(id))
    {
        VLOG("internal", kLogError, "assert fail  => This id is Not a vst ParamId\n[LOG] ## id = ", id);
        return nullptr;
    }
    return dynamic_cast<VstParam*>(FindParam(id));
}

BaseParameter* BaseController::GetCommonControlParam(std::size_t index)
{
    const std::int32_t id = GetCommonControlId(index);
    return id == -1 ? nullptr : FindParam(static_cast<std::uint32_t>(id));
}

BaseParameter* BaseController::GetReservedVstParam(std::size_t index, std::uint32_t slot)
{
    const std::int32_t id = GetReservedVstId(index, slot);
    BaseParameter* param = id == -1 ? nullptr : FindParam(static_cast<std::uint32_t>(id));
    if (param == nullptr)
        throw std::out_of_range(std::string("ParamInterface for reserved vst ") +
                                (index < kNbReservedVstParams ? kReservedVstParams[index] : "") + " not found");
    return param;
}

BaseParameter* BaseController::GetReservedInternalParam(std::size_t index, std::uint32_t slot)
{
    const std::int32_t id = GetReservedInternalId(index, slot);
    BaseParameter* param = id == -1 ? nullptr : FindParam(static_cast<std::uint32_t>(id));
    if (param == nullptr)
        throw std::out_of_range(std::string("ParamInterface for reserved internal ") +
                                (index < kNbReservedInternalParams ? kReservedInternalParams[index] : "") +
                                " not found");
    return param;
}

std::uint32_t BaseController::GetFirstMidiCCHelperId() const
{
    if (mSlots[0].mInstrumentIndex < 0 && mProxy.GetInstrumentIndexForSlot(0) < 0)
        return kNoId;
    const std::uint32_t first = mProxy.GetFirstMIDICCHelperVstIndex();
    if (first == kNoId || first + kMidiCCHelperCount > mProxy.GetNbVstParams(0) || first < 17)
        return kNoId;
    return first;
}

std::uint32_t BaseController::GetProgramChangeId() const
{
    const std::uint32_t first = GetFirstMidiCCHelperId();
    return first == kNoId ? kNoId : first - 17;
}

void BaseController::SetParamName(std::uint32_t id, const std::string& name)
{
    BaseParameter* param = FindParam(id);
    if (param == nullptr || param->GetName() == name)
        return;
    param->SetName(name);
    if (!InternalParamIds::IsInternalParam(id) && componentHandler != nullptr && mInitialised.load())
        componentHandler->restartComponent(kParamTitlesChanged);
}

void BaseController::SetParamDefaultValue(std::uint32_t id, double value)
{
    if (BaseParameter* param = FindParam(id))
    {
        param->SetDefaultValue(static_cast<float>(value));
        if (auto* vst = dynamic_cast<VstParam*>(param))
        {
            const std::lock_guard<std::mutex> lock(VstParam::InfoMutex());
            vst->getInfo().defaultNormalizedValue = value;
        }
    }
}

float BaseController::GetVstValue(std::uint32_t id)
{
    BaseParameter* param = FindParam(id);
    const ParamValue* value = param != nullptr ? param->GetValue() : nullptr;
    return value != nullptr && value->IsFloat() ? value->GetFloat() : -1.0f;
}

bool BaseController::GetInternalValue(std::uint32_t id, std::uint32_t& size, const void*& data)
{
    size = 0;
    data = nullptr;
    BaseParameter* param = FindParam(id);
    if (param == nullptr || param->GetValue() == nullptr)
        return false;
    param->GetValue()->GetRawData(data, size);
    return true;
}

ParamValue BaseController::GetInternalValue(std::uint32_t id)
{
    if (!InternalParamIds::IsInternalParam(id))
        return ParamValue();
    BaseParameter* param = FindParam(id);
    return param != nullptr && param->GetValue() != nullptr ? *param->GetValue() : ParamValue();
}

void BaseController::SetVstValue(std::uint32_t id, float value, std::int32_t kind)
{
    const ParamDescriptor& desc = mProxy.GetDescriptor(id);
    if (desc.mName.empty())
    {
        VLOG("internal", kLogError, "[ Velmora::WrapperLib::BaseController::SetVstValue ] descriptor is not initialized");
        return;
    }
    if (FindParam(id) == nullptr)
    {
        VLOG("internal", kLogError, "local value not initialized");
        return;
    }
    PostParamToMessageThread(kPostSetParam, kind, id, ParamValue(value));
}

bool BaseController::SetInternalValue(std::uint32_t id, std::uint32_t size, const void* data, std::int32_t kind)
{
    const ParamDescriptor& desc = mProxy.GetDescriptor(id);
    if (desc.mName.empty())
    {
        VLOG("internal", kLogError,
             "[ Velmora::WrapperLib::BaseController::SetInternalValue ] descriptor is not initialized");
        return false;
    }
    if (!desc.HasFlag(kVariableSize) && size > desc.mData.GetDataSize())
    {
        VLOG("state", kLogError, " desc size shorter than param size received \n[LOG] ## inByteSize = ", size,
             "\n[LOG] ## desc.mData.GetDataSize() = ", desc.mData.GetDataSize(), "\n[LOG] ## inParamId = ", id);
        return false;
    }
    ParamValue value;
    if (desc.mData.IsFloat())
    {
        float f = 0.0f;
        if (data != nullptr && size >= 4)
            std::memcpy(&f, data, 4);
        value.SetFloat(f);
    }
    else
    {
        value.SetData(data, size);
    }
    PostParamToMessageThread(kPostSetParam, kind, id, value);
    return true;
}

// --- IParamManager -------------------------------------------------------------------------

JuceVelmoraLib::IMidiAssignmentManager* BaseController::GetMidiAssignmentManager()
{
    return &mMidiConfig;
}

void BaseController::SetLastSelectedParameterId(std::uint32_t paramId, bool unassign,
                                                JuceVelmoraLib::SmartComponent* component)
{
    mMidiConfig.SetLastSelectedParameterId(paramId, unassign, component);
}

void BaseController::BeginEdit(std::int32_t, std::uint32_t paramId)
{
    if (!InternalParamIds::IsInternalParam(paramId))
        mEditedHostParams.push_back(paramId);
    beginEdit(paramId);
    // A mappable source moves the host parameters it drives on the current page too.
    for (std::uint32_t target : MappedHostParamsOf(paramId))
        beginEdit(target);
}

std::vector<std::uint32_t> BaseController::MappedHostParamsOf(std::uint32_t paramId)
{
    std::vector<std::uint32_t> hostTargets;
    if (!mProxy.GetDescriptor(paramId).mMappable)
        return hostTargets;
    std::vector<std::int32_t> targets;
    if (!mMappingMgr->GetMappedParamsOf(static_cast<std::int32_t>(paramId), targets))
        return hostTargets;
    for (std::int32_t target : targets)
        if (target >= 0 && !InternalParamIds::IsInternalParam(static_cast<std::uint32_t>(target)) &&
            InternalParamIds::GetSlot(static_cast<std::uint32_t>(target)) == 0)
            hostTargets.push_back(static_cast<std::uint32_t>(target));
    return hostTargets;
}

void BaseController::EndEdit(std::int32_t, std::uint32_t paramId)
{
    const auto edited = std::find(mEditedHostParams.begin(), mEditedHostParams.end(), paramId);
    if (edited != mEditedHostParams.end())
        mEditedHostParams.erase(edited);
    endEdit(paramId);
    for (std::uint32_t target : MappedHostParamsOf(paramId))
        endEdit(target);
}

std::int32_t BaseController::AddListener(std::uint32_t paramId, IParamListener* listener)
{
    if (BaseParameter* param = FindParam(paramId))
        param->AddListener(listener);
    else
        VLOG("internal", kLogError, "assert fail  => param != nullptr\n[LOG] ## paramId = ", paramId);
    const std::uint32_t current = mRegistrationCounter;
    // Advances by 2 and never reaches the values below 9 again.
    mRegistrationCounter = static_cast<std::uint32_t>((static_cast<std::uint64_t>(current) - 7u) % 0xFFFFFFF7u) + 9u;
    return static_cast<std::int32_t>(current);
}

void BaseController::RemoveListener(std::uint32_t paramId, IParamListener* listener)
{
    if (BaseParameter* param = FindParam(paramId))
        param->RemoveListener(listener);
    else
        VLOG("internal", kLogError, "assert fail  => param != nullptr\n[LOG] ## paramId = ", paramId);
}

void BaseController::ChangeListenerParam(IParamListener* listener, std::uint32_t oldParamId, std::uint32_t newParamId)
{
    BaseParameter* oldParam = FindParam(oldParamId);
    if (oldParam == nullptr)
        VLOG("internal", kLogError, "assert fail  => oldparam != nullptr");
    else if (!oldParam->RemoveListener(listener))
        VLOG("internal", kLogError, "assert fail  => was_registered\nChangeRegisteredController: must be registered previously");
    BaseParameter* newParam = FindParam(newParamId);
    if (newParam == nullptr)
        VLOG("internal", kLogError, "assert fail  => newparam != nullptr");
    else
        newParam->AddListener(listener);
}

ParamInterface* BaseController::GetParamInterface(std::uint32_t paramId)
{
    BaseParameter* param = FindParam(paramId);
    if (param == nullptr)
    {
        VLOG("internal", kLogError, "paraminterface is null \n[LOG] ## inParamId = ", paramId,
             "\n[LOG] ## InternalParamIds::IsInternalParam(inParamId) = ", InternalParamIds::IsInternalParam(paramId));
        throw std::out_of_range("ParamInterface " + std::to_string(paramId) + " not found");
    }
    return param;
}

BaseParameter* BaseController::GetReservedParam(int index)
{
    return index < 0 ? nullptr : GetCommonControlParam(static_cast<std::size_t>(index));
}

BaseParameter* BaseController::GetReservedSlotInternalParam(int index, int slot)
{
    if (index < 0 || slot < 0)
        throw std::out_of_range("ParamInterface for reserved internal not found");
    return GetReservedInternalParam(static_cast<std::size_t>(index), static_cast<std::uint32_t>(slot));
}

void BaseController::OnParamValueChanged(std::uint32_t paramId, const ParamValue* value, std::int32_t originCode)
{
    mMidiConfig.OnParamChanged(paramId, value, originCode);
}

// --- change routing ----------------------------------------------------------------------

bool BaseController::SetParamFromX(std::int32_t kind, std::uint32_t id, const ParamValue& value)
{
    juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager != nullptr && !manager->currentThreadHasLockedMessageManager())
    {
        // Parameters belong to the message thread: run the change there.
        VLOG("message", kLogError,
             "AIE AIE AIE : BaseController::SetParamFromX should always be called from gui thread");
        PostParamToMessageThread(kPostSetParam, kind, id, value);
        return true;
    }
    const ParamDescriptor& desc = mProxy.GetDescriptor(id);
    if (value.IsFloat() != desc.mData.IsFloat())
        return false;
    if (!desc.HasFlag(kVariableSize) && value.GetDataSize() > desc.mData.GetDataSize())
        return false;
    BaseParameter* param = FindParam(id);
    if (param == nullptr)
        return false;
    const std::uint32_t slot = static_cast<std::uint32_t>(InternalParamIds::GetSlot(id));

    const bool marksModified = kind == 0 || kind == 5 || kind == 7 || kind >= 8;
    if (marksModified && !desc.HasFlag(kNotSetModified) &&
        (desc.HasFlag(kSavedInState) || desc.HasFlag(kSavedInPreset) || desc.HasFlag(kSavedInPrefFile)) &&
        !Services().IsLoadingPreset() && param->GetValue() != nullptr && !(*param->GetValue() == value))
        MarkPresetModified(id, slot, desc);

    if (kind == kOriginNotifyOnly)
        param->NotifyChange(&value, kind);
    else
        param->SetValueAndNotify(value, kind);

    // While a keyboard-part flag is set (a hardware select button held) a touched control is
    // routed to the parts instead; otherwise the slot parameters that follow a slot 0 control
    // take its value, in slot order.
    if (mMidiConfig.IsAnyKeyboardPartFlagSet())
        mMidiConfig.ShowKeyboardPartMode(id);
    else if (slot == 0)
    {
        std::vector<std::uint32_t> followers;
        CollectSlotParamsForControl(id, followers);
        for (std::uint32_t follower : followers)
            SetParamFromX(kind, follower, value);
    }
    if (desc.mMappable && value.IsFloat())
        mMappingMgr->OnSourceValueChanged(static_cast<std::int32_t>(id), value.GetFloat(), kind);

    const std::uint32_t programChange = GetProgramChangeId();
    if (programChange != kNoId && id == programChange && value.IsFloat())
    {
        if (GetPresetManager() != nullptr)
        {
            // The entry of the shown playlist; without a browser controller the change cannot go on.
            JuceVelmoraLib::PresetBrowserController* browser = mMidiConfig.GetBrowserController();
            if (browser == nullptr)
            {
                VLOG("midi", kLogNotice, " Program Change message catch to select a preset ",
                     std::lround(static_cast<double>(value.GetFloat()) * 127.0));
                throw std::runtime_error("The preset Browser Controller hasn't been created yet");
            }
            if (!JuceVelmoraLib::HandleProgramChange(*browser, value.GetFloat()))
                return false;
        }
        else
        {
            const auto preset =
                static_cast<std::int32_t>(std::lround(static_cast<double>(value.GetFloat()) * 127.0));
            VLOG("midi", kLogNotice, " Program Change message catch to select a preset ", preset);
            if (!Services().SelectPreset(preset))
                return false;
        }
    }
    if (kind == kOriginNotifyOnly)
        return false;
    if (kind != kOriginProcessor && desc.HasFlag(kSavedInPrefFile) && mInitialised.load())
        Services().SavePreferences();

    const bool tells = kind == 1 || kind == 2 || kind == 4 || kind == 7 || kind >= 8;
    if (!tells || !mInitialised.load())
        return true;
    if (!InternalParamIds::IsInternalParam(id) && slot == 0)
    {
        if (mWrapperHost && mApplyingState.load())
        {
            VLOG("message", kLogNotice, "do not process any vst parameter during the state loading");
            return true;
        }
        if (Services().IsPreloading())
        {
            VLOG("message", kLogNotice, "no need to inform the host on the preload step");
            return true;
        }
        VLOG("parameters", kLogInfo, "send vst ", id, " (", param->GetName(), ") to host ", ValueText(value));
        if (performEdit(id, static_cast<double>(value.GetFloat())) != kResultOk)
        {
            VLOG("message", kLogWarning, "could not send vst param perform edit : id ", id, " name ", param->GetName());
            return false;
        }
        if (kind == kOriginProcessor && sPresetLoadEditCount++ > 50)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            sPresetLoadEditCount = 0;
        }
        return true;
    }
    if (!desc.HasFlag(kTransmittedToProcessor))
        return true;
    if (mApplyingState.load())
    {
        const std::int32_t sync = GetCommonControlId(kCommonStateSynchronisation);
        if (slot != 0 || (sync != -1 && static_cast<std::uint32_t>(sync) != id))
            return true;
    }
    if (slot != 0 && kind < 8 && !Services().IsLoadingPreset())
    {
        // Its mapped sources drive it on the plug-in side.
        std::vector<ParamMappingMgr::IdPair> sources;
        mMappingMgr->GetAllMappablesAndAmountsForMapped(static_cast<std::int32_t>(id), sources);
        if (!sources.empty())
            return true;
    }
    VLOG("parameters", kLogInfo, "send internal ", id, " to processor - val = ", ValueText(value));
    const void* bytes = nullptr;
    std::uint32_t size = 0;
    value.GetRawData(bytes, size);
    return SendParamToProcessor(id, bytes, size);
}

tresult BaseController::ApplyControllerMove(ParamID id, Vst::ParamValue value)
{
    const std::uint32_t first = GetFirstMidiCCHelperId();
    EditControllerEx1::setParamNormalized(id, value);
    const std::uint32_t channel = (id - first) / 130;
    const std::uint32_t controller = (id - first) % 130;
    VLOG("midi", kLogInfo, "MidiAssignment Parameter: midi cc ", controller, " chan ", channel, " val ", value);
    if (controller == 0)
    {
        const auto bank = static_cast<std::int32_t>(std::lround(value * 127.0));
        VLOG("midi", kLogNotice, " Midi message catch to select a bank ", bank, " chan ", channel, " val ",
             value);
        if (GetPresetManager() == nullptr)
            return Services().SelectBank(bank) ? kResultOk : kResultFalse;
        // The playlist at that position; none (or no browser controller) is a failure.
        JuceVelmoraLib::PresetBrowserController* browser = mMidiConfig.GetBrowserController();
        return browser != nullptr && JuceVelmoraLib::HandleBankSelect(*browser, static_cast<float>(value))
                   ? kResultOk
                   : kResultFalse;
    }
    if (controller == 32)
        return kResultOk;
    return mMidiConfig.OnIncomingControllerValue(id, static_cast<std::int32_t>(controller),
                                                 static_cast<std::int32_t>(channel), value);
}

tresult PLUGIN_API BaseController::setParamNormalized(ParamID id, Vst::ParamValue value)
{
    PluginMessageThread::Lock lock;
    try
    {
        if (Services().IsPreloading())
        {
            VLOG("parameters", kLogWarning, "Engine is loading : do not process host event. [State status:",
                 mStateSyncStep.load(), "]");
            return kResultFalse;
        }
        VLOG("parameters", kLogInfo, "Velmora::WrapperLib::BaseController::setParamNormalized[", __LINE__,
             "] receive id : ", id, " - value : ", value);
        if (!(value >= 0.0 && value <= 1.0))
            return value == -1.0 ? kResultOk : kResultFalse;
        const std::uint32_t first = GetFirstMidiCCHelperId();
        if (first != kNoId && IsParamIdInBlock(first, id))
        {
            // This host gives the helpers to the controller: the audio component's reports of
            // the same moves are not applied a second time.
            if (mInitialised.load())
                mHostMovesHelpers.store(true);
            return ApplyControllerMove(id, value);
        }
        if (first != kNoId)
        {
            const JuceVelmoraLib::MidiConfigRecord& table = mMidiConfig.GetCurrentMIDIConfig();
            bool unassigned = false;
            for (std::int32_t channel = 0; channel < 16 && !unassigned; ++channel)
                for (std::int32_t cc = 0; cc < 130 && !unassigned; ++cc)
                {
                    const auto& cell = table.Cell(cc, channel);
                    if (cell.IsAssigned() && static_cast<std::uint32_t>(cell.paramId) == id)
                    {
                        VLOG("midi", kLogInfo, "Unassigned param id ", id, " cc ", cc, " chan ", channel);
                        PostParamToMessageThread(kPostStore, kOriginController,
                                                 first + static_cast<std::uint32_t>(channel * 130 + cc),
                                                 ParamValue(-1.0f));
                        unassigned = true;
                    }
                }
        }
        Parameter* param = parameters.getParameter(id);
        if (param == nullptr)
            return kResultFalse;
        param->setNormalized(value);
        PostParamToMessageThread(kPostSetParam, 0, id, ParamValue(static_cast<float>(value)));
        return kResultOk;
    }
    catch (...)
    {
        VLOG("internal", kLogError, "assert fail  => false\nat file : ", __FILE__, " +", __LINE__);
        return kResultFalse;
    }
}

// The host-visible parameter list is made at initialize and dropped at terminate only, so host
// threads look it up without the message thread; values and descriptions that the message thread
// changes are read through the parameter's shared value and its description mutex.
Vst::ParamValue PLUGIN_API BaseController::getParamNormalized(ParamID id)
{
    Parameter* param = parameters.getParameter(id);
    if (const auto* vst = dynamic_cast<const VstParam*>(param))
        return vst->GetSharedNormalized();
    PluginMessageThread::Lock lock;
    return param != nullptr ? param->getNormalized() : 0.0;
}

tresult PLUGIN_API BaseController::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
    if (paramIndex < 0 || static_cast<std::size_t>(paramIndex) >= mHostParams.size())
        return kResultFalse;
    const VstParam* param = mHostParams[static_cast<std::size_t>(paramIndex)];
    const std::lock_guard<std::mutex> lock(VstParam::InfoMutex());
    info = param->getInfo();
    return kResultTrue;
}

tresult PLUGIN_API BaseController::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID& unitId)
{
    unitId = kRootUnitId;
    return kResultOk;
}

tresult PLUGIN_API BaseController::getMidiControllerAssignment(int32 busIndex, int16 channel,
                                                              CtrlNumber midiControllerNumber, ParamID& id)
{
    // Answered from a table the message thread keeps: hosts ask for every controller at once,
    // from any thread.
    try
    {
        return mMidiConfig.GetMidiControllerAssignment(busIndex, channel, midiControllerNumber, id);
    }
    catch (...)
    {
        VLOG("internal", kLogError, "assert fail  => false\nat file : ", __FILE__, " +", __LINE__);
        return kResultFalse;
    }
}

tresult PLUGIN_API BaseController::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, IMidiMapping::iid))
    {
        addRef();
        *obj = static_cast<IMidiMapping*>(this);
        return kResultOk;
    }
    return EditControllerEx1::queryInterface(iid, obj);
}

tresult PLUGIN_API BaseController::openAboutBox(TBool)
{
    return kResultOk;
}

// --- the editor's plug frame -------------------------------------------------------------------

tresult BaseController::AttachPlugFrame(IPlugFrame* frame)
{
    try
    {
        Linux::IRunLoop* loop = PluginMessageThread::RunLoopOfFrame(frame);
        if (loop == nullptr)
        {
            VLOG("gui", kLogWarning, "[Controller] the plug frame offers no run loop");
            return kResultFalse;
        }
        if (!PluginMessageThread::AttachHostRunLoop(loop))
        {
            loop->release();
            return kResultFalse;
        }
        std::lock_guard<std::mutex> lock(mFramesMutex);
        mFrames.push_back({frame, loop});
        return kResultOk;
    }
    catch (const std::exception& error)
    {
        VLOG("internal", kLogError, "[Controller] could not attach the plug frame : ", error.what());
        return kResultFalse;
    }
}

tresult BaseController::DetachPlugFrame(IPlugFrame* frame)
{
    Linux::IRunLoop* loop = nullptr;
    {
        std::lock_guard<std::mutex> lock(mFramesMutex);
        const auto found = std::find_if(mFrames.begin(), mFrames.end(),
                                        [frame](const AttachedFrame& attached) { return attached.mFrame == frame; });
        if (frame == nullptr || found == mFrames.end())
            return kResultFalse;
        loop = found->mLoop;
        mFrames.erase(found);
    }
    PluginMessageThread::DetachHostRunLoop(loop);
    loop->release();
    return kResultOk;
}

void BaseController::DetachAllPlugFrames()
{
    std::vector<AttachedFrame> frames;
    {
        std::lock_guard<std::mutex> lock(mFramesMutex);
        frames.swap(mFrames);
    }
    for (const AttachedFrame& attached : frames)
    {
        VLOG("gui", kLogWarning, "[Controller] a plug frame was still attached at shut-down");
        PluginMessageThread::DetachHostRunLoop(attached.mLoop);
        attached.mLoop->release();
    }
}

tresult PLUGIN_API BaseController::setComponentState(IBStream* state)
{
    // The values come from the audio component itself; the chunk is only checked to be one.
    if (state == nullptr)
        return kResultFalse;
    try
    {
        std::string bytes;
        if (!ReadStateChunk(state, bytes, "component state given to the controller") || bytes.empty())
            return kResultFalse;
        JuceVelmoraLib::PresetData record;
        std::string error;
        if (ReadPresetDataFromBytes(bytes, record, error))
            return kResultOk;
        VLOG("state", kLogError, "component state given to the controller refused (", bytes.size(), " bytes): ", error);
    }
    catch (...)
    {
        VLOG("state", kLogError, "assert fail  => false\nat file : ", LogDetail::FileBaseName(__FILE__), " +",
             __LINE__, "\n");
    }
    return kResultFalse;
}

// --- the link with the audio component ------------------------------------------------------

void BaseController::SetNKSHostNotifier(NKSHostNotifier* notifier)
{
    mNKSHostNotifier = notifier;
    mMidiConfig.SetKeyStateNotifier(notifier);
}

tresult PLUGIN_API BaseController::connect(IConnectionPoint* other)
{
    PluginMessageThread::Lock lock;
    VLOG("init", kLogDebug, "[ Velmora::WrapperLib::BaseController::connect ] BaseController connect()\n");
    const tresult result = EditControllerEx1::connect(other);
    // Whatever the link answered, the audio component hears the sample references and the
    // preferences again.
    try
    {
        ResendSamples();
    }
    catch (const std::exception& error)
    {
        VLOG("message", kLogError, "connect: the samples could not be sent again: ", error.what());
    }
    try
    {
        Services().ApplyPreferences();
    }
    catch (const std::exception& error)
    {
        VLOG("message", kLogError, "connect: the preferences could not be applied: ", error.what());
    }
    return result;
}

void BaseController::ResendSamples()
{
    for (SlotParamActions& actions : mSlotActions)
        if (SamplesManager* samples = actions.mSamplesManager.get())
        {
            const std::vector<std::uint32_t> ids = samples->GetSampleParamIds();
            for (const std::uint32_t id : ids)
            {
                std::string path;
                samples->ApplySample(samples->GetAudioSample(id), id, true, path);
            }
        }
}

tresult PLUGIN_API BaseController::disconnect(IConnectionPoint* other)
{
    PluginMessageThread::Lock lock;
    VLOG("exit", kLogDebug, "[ Velmora::WrapperLib::BaseController::disconnect ] BaseController::disconnect()\n");
    return EditControllerEx1::disconnect(other);
}

tresult PLUGIN_API BaseController::notify(IMessage* message)
{
    try
    {
        if (message == nullptr)
        {
            VLOG("message", kLogError, "input message ptr is null");
            return kResultFalse;
        }
        std::uint32_t id = 0;
        const void* payload = nullptr;
        std::uint64_t size = 0;
        bool applied = false;
        if (WrapperMessage::ReadParamData(message, id, payload, size))
            applied = ApplyParameterFromProcessor(payload, size, id);
        const tresult base = EditControllerEx1::notify(message);
        if (base != kResultOk && !applied)
        {
            VLOG("message", kLogError, "could not convert message");
            return kResultFalse;
        }
        return kResultOk;
    }
    catch (...)
    {
        VLOG("message", kLogError, "exception when sending message");
        return kResultFalse;
    }
}

bool BaseController::ApplyParameterFromProcessor(const void* data, std::uint64_t size, std::uint32_t id)
{
    if (data == nullptr)
    {
        VLOG("internal", kLogError, "feedback data parameter of applyprocessing feedback is null");
        return false;
    }
    if (!mInitialised.load())
    {
        VLOG("internal", kLogError, "[P->C] do not process as Controller not yet initialized [Id:", id, "]");
        return true;
    }
    float value = 0.0f;
    if (size >= 4)
        std::memcpy(&value, data, 4);
    const std::int32_t sync = GetCommonControlId(kCommonStateSynchronisation);
    if (sync != -1 && id == static_cast<std::uint32_t>(sync) && size == 4 && value == 0.4f)
    {
        // The audio component has loaded its state: a restored controller state is done.
        int step = 2;
        if (mStateSyncStep.compare_exchange_strong(step, 5))
        {
            VLOG("state", kLogNotice, "[SYNCHRO] C<-P : Processor done");
            EndStateSync(nullptr);
        }
        return true;
    }
    std::uint32_t slot = 0;
    if (!mProxy.GetSlotIdFromParamId(id, slot))
    {
        VLOG("internal", kLogError, "[P->C] cannot find slot id associated to parameter [Id:", id, "]");
        return false;
    }
    const ParamDescriptor& desc = mProxy.GetDescriptor(id);
    if (mApplyingState.load() && !desc.mIsStream)
    {
        VLOG("state", kLogNotice, "[P->C] do not process as Controller is loading its state [Id:", id,
             "][State Status ", mStateSyncStep.load(), "]");
        return true;
    }
    if (Services().IsPreloading() && slot > 0 && !desc.mIsStream)
    {
        VLOG("state", kLogNotice, "[P->C] do not process other parameter than slot 0 during engine loading [Id:", id,
             "][SlotId:", slot, "]");
        return true;
    }
    const std::uint32_t firstHelper = GetFirstMidiCCHelperId();
    if (firstHelper != kNoId && IsParamIdInBlock(firstHelper, id))
    {
        // A MIDI controller that the host gave to the audio component only: its move runs here
        // as the host's own setParamNormalized would run it (learn, the assigned parameter).
        if (!mHostMovesHelpers.load() && size == 4)
            PostParamToMessageThread(kPostControllerMove, kOriginController, id, ParamValue(value));
        return true;
    }
    VLOG("parameters", kLogDebug, "BaseController::Apply internal parameter (Proc->Cont) ", id, " name:", desc.mName);
    ParamValue posted;
    if (desc.mData.IsFloat())
        posted.SetFloat(value);
    else
        posted.SetData(data, size);
    PostParamToMessageThread(kPostStore, kOriginController, id, posted);
    if (id == GetProgramChangeId())
        PostParamToMessageThread(kPostSetParam, kOriginController, id, posted);
    return true;
}

void BaseController::PostParamToMessageThread(int kind, int changeKind, std::uint32_t id, const ParamValue& value)
{
    if (mListener == nullptr)
        return;
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        ApplyPosted(kind, changeKind, id, value);
        return;
    }
    mListener->postMessage(new PostParamMessage(kind, changeKind, id, value));
}

void BaseController::ApplyPosted(int kind, int changeKind, std::uint32_t id, const ParamValue& value)
{
    switch (kind)
    {
    case kPostStore:
    {
        // An older value of a host parameter that the GUI is editing comes back from the audio
        // component: the control stays under the pointer.
        if (changeKind == kOriginController && !InternalParamIds::IsInternalParam(id) &&
            std::find(mEditedHostParams.begin(), mEditedHostParams.end(), id) != mEditedHostParams.end())
            return;
        BaseParameter* param = FindParam(id);
        if (param == nullptr)
        {
            VLOG("process", kLogError, "can' t apply param \n[LOG] ## inId = ", id,
                 " as parameter is not found [ Velmora::WrapperLib::BaseController::ApplyParameterFromProcessor ]");
            return;
        }
        param->SetValueAndNotify(value, changeKind);
        const std::int32_t mono = GetCommonControlId(kCommonMono);
        const ParamDescriptor& desc = mProxy.GetDescriptor(id);
        if (((mono != -1 && id == static_cast<std::uint32_t>(mono)) || desc.mName == "Mono") && value.IsFloat() &&
            value.GetFloat() == 1.0f)
            RefreshSlotParams(static_cast<std::uint32_t>(InternalParamIds::GetSlot(id)));
        return;
    }
    case kPostSetParam:
        SetParamFromX(changeKind, id, value);
        return;
    case kPostSetParamAndEdit:
        // A change made on the plug-in's side (a learned MIDI controller) that the host's copy of
        // the parameter follows and records.
        if (SetParamFromX(changeKind, id, value) && value.IsFloat() && !InternalParamIds::IsInternalParam(id) &&
            InternalParamIds::GetSlot(id) == 0 && mInitialised.load() && !mApplyingState.load() &&
            parameters.getParameter(id) != nullptr)
        {
            beginEdit(id);
            performEdit(id, static_cast<double>(value.GetFloat()));
            endEdit(id);
        }
        return;
    case kPostControllerMove:
        if (!mHostMovesHelpers.load() && value.IsFloat())
            ApplyControllerMove(id, static_cast<Vst::ParamValue>(value.GetFloat()));
        return;
    case kPostApplyPreset:
        if (PresetManager* manager = GetPresetManager())
        {
            // A host state: stored here, the audio component loads the same state itself.
            manager->ApplyPendingPreset(value.IsFloat() && value.GetFloat() == 1.0f, kOriginFromEngine);
            if (componentHandler != nullptr && mInitialised.load())
                componentHandler->restartComponent(kParamValuesChanged);
        }
        return;
    default:
        return;
    }
}

void BaseController::RefreshSlotParams(std::uint32_t slot)
{
    if (slot > 2)
        return;
    for (std::uint32_t i = 0; i < mProxy.GetNbVstParams(slot); ++i)
    {
        const std::uint32_t id = InternalParamIds::MakeParamId(slot, i, false);
        if (!mProxy.GetDescriptor(id).HasFlag(kHideOnMono))
            continue;
        if (slot == 0)
            if (Parameter* param = parameters.getParameter(id))
            {
                const std::lock_guard<std::mutex> lock(VstParam::InfoMutex());
                ParameterInfo& info = param->getInfo();
                info.flags = (info.flags & ~ParameterInfo::kCanAutomate) | ParameterInfo::kIsReadOnly;
            }
    }
    for (auto& param : mSlots[slot].mInternalParameters)
        if (mProxy.GetDescriptor(param->GetId()).mName == "Variations")
            param->SetValueAndNotify(ParamValue(1.0f), kOriginController);
    if (componentHandler != nullptr && mInitialised.load())
        componentHandler->restartComponent(kParamTitlesChanged);
}

bool BaseController::SendParamToProcessor(std::uint32_t id, const void* data, std::uint32_t size)
{
    const ParamDescriptor& desc = mProxy.GetDescriptor(id);
    const auto index = InternalParamIds::GetParamIndex(id);
    if (desc.mName.empty())
    {
        VLOG("description", kLogError, "BC::paramid descriptor not found - idx = ", index, " name : ", desc.mName);
        return false;
    }
    if (data == nullptr || (!desc.HasFlag(kVariableSize) && size > desc.mData.GetDataSize()))
    {
        VLOG("description", kLogError, "BC::incoherent datasizeof no data - idx = ", index, " name : ", desc.mName);
        return false;
    }
    if (!desc.HasFlag(kTransmittedToProcessor))
    {
        VLOG("message", kLogError, "BC::this message should not be send to the processor - idx = ", index,
             " name : ", desc.mName);
        return false;
    }
    IMessage* message = allocateMessage();
    IConnectionPoint* peer = getPeer();
    bool sent = false;
    if (message != nullptr && !WrapperMessage::Send(id, data, size, message, nullptr))
        VLOG("message", kLogError, "BC::could not convert data to steinberg msg - idx = ", index, " name : ",
             desc.mName);
    else if (message != nullptr && peer != nullptr)
        sent = peer->notify(message) == kResultOk;
    if (message != nullptr)
        message->release();
    if (!sent)
        VLOG("message", kLogError, "BC::could not send steinberg msg - idx = ", index, " name : ", desc.mName);
    return sent;
}

} // namespace Velmora::WrapperLib

// --- the controller's state chunk -----------------------------------------------------------

namespace Velmora::WrapperLib {

namespace {

const char* const kModifiedKey = "__STATE__RESERVED__MODIFIED";

// setState calls of every controller of the process; names the debug copies.
int gControllerSetStateCounter = 0;

bool IsSavedInState(const ParamDescriptor& desc)
{
    return !desc.mName.empty() && desc.HasFlag(kSavedInState) && !desc.mIsStream && !desc.mEngineListener;
}

void WriteControllerStateDump(const JuceVelmoraLib::PresetData& record, const std::string& name)
{
    if (!CLog::GetInstance()->IsEnabled("state", kLogDebug))
        return;
    try
    {
        std::ostringstream text;
        JuceVelmoraLib::PresetData::SaveToStream(text, record);
        // The bundle may be read-only: the copy goes to the log.
        VLOG("state", kLogDebug, "state record ", name, ":\n", text.str());
    }
    catch (...)
    {
    }
}

} // namespace

// Ends a restored state that the audio component never confirmed.
class BaseController::StateSyncTimer final : public juce::Timer
{
public:
    explicit StateSyncTimer(BaseController& owner) : mOwner(owner) {}
    void timerCallback() override
    {
        try
        {
            stopTimer();
            if (mOwner.mStateSyncStep.load() == 2)
                mOwner.EndStateSync("no confirmation from the audio component (time-out)");
        }
        catch (...)
        {
            VLOG("state", kLogError, "exception in the state synchronisation timer");
        }
    }

private:
    BaseController& mOwner;
};

float BaseController::PresetLoadingStatusToValue(int status)
{
    switch (status)
    {
    case 1:
        return 0.1f;
    case 2:
        return 0.2f;
    case 3:
        return 0.3f;
    case 4:
        return 0.4f;
    case 5:
        return 1.0f;
    default:
        return 0.0f;
    }
}

bool BaseController::IsStateControl(std::uint32_t id) const
{
    // Loading states belong to the running instance, not to a saved state.
    for (const std::size_t index : {std::size_t{4}, std::size_t{5}, std::size_t{7}, kCommonStateSynchronisation})
        if (mCommonIds[0][index] != -1 && static_cast<std::uint32_t>(mCommonIds[0][index]) == id)
            return true;
    return mReservedVstIds[0][1] != -1 && static_cast<std::uint32_t>(mReservedVstIds[0][1]) == id;
}

const JuceVelmoraLib::PresetDataId& BaseController::GetCurrentPresetId()
{
    PresetManager* manager = GetPresetManager();
    return manager != nullptr ? manager->mState.mPreset.mId : mCurrentPresetId;
}

void BaseController::SetCurrentPresetId(const JuceVelmoraLib::PresetDataId& id)
{
    if (PresetManager* manager = GetPresetManager())
        manager->mState.mPreset.mId = id;
    else
        mCurrentPresetId = id;
}

std::vector<std::vector<JuceVelmoraLib::PresetDataId>>& BaseController::GetCurrentSlotLists()
{
    PresetManager* manager = GetPresetManager();
    return manager != nullptr ? manager->mState.mPreset.mSlotLists : mSlotLists;
}

bool BaseController::IsPresetModified()
{
    PresetManager* manager = GetPresetManager();
    return manager != nullptr ? manager->mState.mModified : mPresetModified;
}

void BaseController::SetPresetModified(bool modified)
{
    if (PresetManager* manager = GetPresetManager())
        manager->mState.mModified = modified;
    else
        mPresetModified = modified;
}

void BaseController::MarkPresetModified(std::uint32_t id, std::uint32_t slot, const ParamDescriptor& desc)
{
    VLOG("parameters", kLogDebug, "preset modified by ", id);
    PresetManager* manager = GetPresetManager();
    if (manager == nullptr)
    {
        mPresetModified = true;
        return;
    }
    manager->mState.mModified = true;
    JuceVelmoraLib::PresetData& current = manager->mState.mPreset;
    const auto single = desc.mSingleId;
    if (slot > 0)
    {
        if (slot > current.mSlots.size())
            return;
        const JuceVelmoraLib::PresetDataId& entry = current.mSlots[slot - 1];
        const std::size_t children = slot <= current.mSlotLists.size() ? current.mSlotLists[slot - 1].size() : 0;
        if (entry.mMode == 1 && single >= 0 && static_cast<std::size_t>(single) < children)
            manager->RequestPresetLoad(current.mSlotLists[slot - 1][static_cast<std::size_t>(single)],
                                       static_cast<std::int32_t>(slot), single);
        else
            manager->RequestPresetLoad(entry, static_cast<std::int32_t>(slot), -1);
        return;
    }
    if (current.mId.mMode == 1 && single >= 0 && static_cast<std::size_t>(single) < current.mSlots.size())
        manager->RequestPresetLoad(current.mSlots[static_cast<std::size_t>(single)], 0, single);
    else
        manager->RequestPresetLoad(current.mId, 0, -1);
}

std::vector<std::uint32_t> BaseController::RunningInstanceIds()
{
    std::vector<std::uint32_t> ids;
    for (std::uint32_t slot = 0; slot < 3; ++slot)
    {
        if (mProxy.GetInstrumentIndexForSlot(slot) < 0)
            continue;
        for (const bool internal : {true, false})
        {
            const std::uint32_t count = internal ? mProxy.GetNbInternalParams(slot) : mProxy.GetNbVstParams(slot);
            for (std::uint32_t i = 0; i < count; ++i)
            {
                const std::uint32_t id = InternalParamIds::MakeParamId(slot, i, internal);
                const ParamDescriptor& desc = mProxy.GetDescriptor(id);
                if (desc.mIsStream || desc.mEngineListener || (slot == 0 && IsStateControl(id)))
                    ids.push_back(id);
            }
        }
    }
    const std::uint32_t firstHelper = GetFirstMidiCCHelperId();
    if (firstHelper != kNoId)
        for (std::uint32_t i = 0; i < kMidiCCHelperCount; ++i)
            ids.push_back(firstHelper + i);
    return ids;
}

void BaseController::FillStateRecord(JuceVelmoraLib::PresetData& record)
{
    const std::uint32_t firstHelper = GetFirstMidiCCHelperId();
    for (std::uint32_t i = 0; i < mProxy.GetNbVstParams(0); ++i)
    {
        const std::uint32_t id = InternalParamIds::MakeParamId(0, i, false);
        if (firstHelper != kNoId && id >= firstHelper)
            break;
        const ParamDescriptor& desc = mProxy.GetDescriptor(id);
        if (IsSavedInState(desc) && !IsStateControl(id) && parameters.getParameter(id) != nullptr)
            record.mValues[desc.mName] = static_cast<float>(getParamNormalized(id));
    }
    for (std::uint32_t i = 0; i < mProxy.GetNbInternalParams(0); ++i)
    {
        const std::uint32_t id = InternalParamIds::MakeParamId(0, i, true);
        const ParamDescriptor& desc = mProxy.GetDescriptor(id);
        if (!IsSavedInState(desc) || desc.HasFlag(kIgnoreOnLoad) || IsStateControl(id) || FindParam(id) == nullptr)
            continue;
        const ParamValue value = GetInternalValue(id);
        if (value.IsFloat())
            record.mValues[desc.mName] = value.GetFloat();
        else if (value.GetDataSize() > 0)
            record.mStrings[desc.mName] = std::string(reinterpret_cast<const char*>(value.GetBytes()),
                                                      static_cast<std::size_t>(value.GetDataSize()));
    }
}

void BaseController::ApplyStateRecord(const JuceVelmoraLib::PresetData& record)
{
    const std::uint32_t firstHelper = GetFirstMidiCCHelperId();
    for (std::uint32_t i = 0; i < mProxy.GetNbVstParams(0); ++i)
    {
        const std::uint32_t id = InternalParamIds::MakeParamId(0, i, false);
        if (firstHelper != kNoId && id >= firstHelper)
            break;
        const ParamDescriptor& desc = mProxy.GetDescriptor(id);
        if (!IsSavedInState(desc) || desc.HasFlag(kIgnoreOnLoad) || IsStateControl(id))
            continue;
        const auto it = record.mValues.find(desc.mName);
        if (it == record.mValues.end() || std::isnan(it->second))
            continue;
        SetParamFromX(0, id, ParamValue(std::clamp(it->second, 0.0f, 1.0f)));
    }
    for (std::uint32_t i = 0; i < mProxy.GetNbInternalParams(0); ++i)
    {
        const std::uint32_t id = InternalParamIds::MakeParamId(0, i, true);
        const ParamDescriptor& desc = mProxy.GetDescriptor(id);
        if (!IsSavedInState(desc) || desc.HasFlag(kIgnoreOnLoad) || IsStateControl(id))
            continue;
        if (desc.mData.IsFloat())
        {
            const auto it = record.mValues.find(desc.mName);
            if (it != record.mValues.end() && !std::isnan(it->second))
                SetParamFromX(0, id, ParamValue(it->second));
        }
        else
        {
            const auto it = record.mStrings.find(desc.mName);
            if (it == record.mStrings.end())
                continue;
            if (!desc.HasFlag(kVariableSize) && it->second.size() > desc.mData.GetDataSize())
            {
                VLOG("state", kLogWarning, "state value of ", desc.mName, " is larger than the parameter: ignored");
                continue;
            }
            ParamValue value;
            value.SetData(it->second.data(), static_cast<std::uint32_t>(it->second.size()));
            SetParamFromX(0, id, value);
        }
    }
    if (componentHandler != nullptr && mInitialised.load())
        componentHandler->restartComponent(kParamValuesChanged);
}

bool BaseController::SendStateSyncStatus(int status)
{
    const std::int32_t sync = GetCommonControlId(kCommonStateSynchronisation);
    if (sync == -1)
        return false;
    const auto id = static_cast<std::uint32_t>(sync);
    const float value = PresetLoadingStatusToValue(status);
    if (BaseParameter* param = FindParam(id))
        param->SetValueAndNotify(ParamValue(value), kOriginController);
    // A control of the link, not an engine value: it goes to the audio component whatever
    // the parameter's transmission flag says.
    IMessage* message = allocateMessage();
    IConnectionPoint* peer = getPeer();
    bool sent = false;
    if (message != nullptr && peer != nullptr && WrapperMessage::Send(id, &value, 4, message, nullptr))
        sent = peer->notify(message) == kResultOk;
    if (message != nullptr)
        message->release();
    if (!sent)
        VLOG("state", kLogWarning, "[SYNCHRO] status ", status, " could not be sent to the audio component");
    return sent;
}

void BaseController::EndStateSync(const char* reason)
{
    if (mStateSyncTimer != nullptr)
        mStateSyncTimer->stopTimer();
    if (reason != nullptr)
        VLOG("state", kLogWarning, "[SYNCHRO] controller state ends: ", reason);
    mStateSyncStep.store(5);
    mApplyingState.store(false);
    SendStateSyncStatus(2);
}

tresult PLUGIN_API BaseController::getState(IBStream* state)
{
    PluginMessageThread::Lock lock;
    VLOG_LOC("state", kLogInfo, " [ Velmora::WrapperLib::BaseController::getState ] ");
    if (state == nullptr)
        return kResultFalse;
    try
    {
        JuceVelmoraLib::PresetData record;
        if (PresetManager* manager = GetPresetManager())
        {
            PresetParamWrapper& wrapper = manager->GetParamWrapper();
            wrapper.BeginOperationContext();
            try
            {
                record = wrapper.FillPresetData(0);
            }
            catch (...)
            {
                wrapper.ResetOperationContext();
                throw;
            }
            wrapper.ResetOperationContext();
        }
        else
            FillStateRecord(record);
        record.mId = GetCurrentPresetId();
        record.mSlotLists = GetCurrentSlotLists();
        record.mStrings[kModifiedKey] = IsPresetModified() ? "1" : "0";
        if (!WritePresetDataToStream(state, record))
            return kResultFalse;
        WriteControllerStateDump(record, "debug_getStateController.bin");
        return kResultOk;
    }
    catch (const std::exception& error)
    {
        VLOG("state", kLogError, "assert fail  => false\nat file : ", LogDetail::FileBaseName(__FILE__), " +",
             __LINE__, "\n", error.what());
    }
    catch (...)
    {
        VLOG("state", kLogError, "assert fail  => false\nat file : ", LogDetail::FileBaseName(__FILE__), " +",
             __LINE__, "\n");
    }
    return kResultFalse;
}

tresult PLUGIN_API BaseController::setState(IBStream* state)
{
    PluginMessageThread::Lock lock;
    VLOG_LOC("state", kLogInfo, " [ Velmora::WrapperLib::BaseController::setState ] ");
    if (state == nullptr)
    {
        VLOG_LOC("state", kLogNotice, " [ Velmora::WrapperLib::BaseController::setState ] Empty state");
        return kResultOk;
    }
    bool syncStarted = false;
    try
    {
        std::string bytes;
        if (!ReadStateChunk(state, bytes, "controller state"))
            return kResultFalse;
        if (bytes.empty())
        {
            // Nothing to restore is not a restored state.
            VLOG_LOC("state", kLogNotice, " [ Velmora::WrapperLib::BaseController::setState ] Size null");
            return kResultFalse;
        }
        // Read into a scratch record: a damaged chunk leaves everything as it was.
        JuceVelmoraLib::PresetData record;
        std::string error;
        if (!ReadPresetDataFromBytes(bytes, record, error))
        {
            VLOG("state", kLogError, "controller state refused: damaged or truncated (", bytes.size(), " bytes): ",
                 error, "; the previous state is kept");
            return kResultFalse;
        }
        JuceVelmoraLib::PresetData::RefreshAllSlots(record);
        mStateReceived = true;
        mCachedState = std::move(record);
        WriteControllerStateDump(mCachedState,
                                 "debug_setStateController" + std::to_string(gControllerSetStateCounter++) + ".bin");

        if (GetCommonControlId(kCommonStateSynchronisation) == -1)
            return setStateFromPresetData(mCachedState, true, true);

        VLOG("state", kLogNotice, "[SYNCHRO] Controller state received host= ", GetHostApplicationName(hostContext));
        if (mStateSyncTimer != nullptr)
            mStateSyncTimer->stopTimer();
        mStateSyncStep.store(1);
        syncStarted = true;
        SendStateSyncStatus(1);
        const tresult result = setStateFromPresetData(mCachedState, false, true);
        mStateSyncStep.store(2);
        if (mStateSyncTimer == nullptr)
            mStateSyncTimer = std::make_unique<StateSyncTimer>(*this);
        mStateSyncTimer->startTimer(kStateSyncTimeoutMs);
        return result;
    }
    catch (const std::exception& error)
    {
        VLOG("state", kLogError, "assert fail  => false\nat file : ", LogDetail::FileBaseName(__FILE__), " +",
             __LINE__, "\n", error.what());
    }
    catch (...)
    {
        VLOG("state", kLogError, "assert fail  => false\nat file : ", LogDetail::FileBaseName(__FILE__), " +",
             __LINE__, "\n");
    }
    // No loading state outlives a failed restore: the audio component is released too.
    mApplyingState.store(false);
    if (syncStarted)
        EndStateSync("the state could not be applied");
    return kResultFalse;
}

tresult BaseController::setStateFromPresetData(const JuceVelmoraLib::PresetData& record, bool clearApplying,
                                               bool checkModified)
{
    VLOG_IN("state", kLogInfo, " [ Velmora::WrapperLib::BaseController::setStateFromPresetData ] ");
    mApplyingState.store(true);
    PresetManager* manager = GetPresetManager();
    try
    {
        const auto it = record.mStrings.find(kModifiedKey);
        const bool modified = checkModified && it != record.mStrings.end() && it->second == "1";
        if (manager == nullptr)
        {
            ApplyStateRecord(record);
            mCurrentPresetId = record.mId;
            mSlotLists = record.mSlotLists;
            if (modified)
                mPresetModified = true;
        }
        else
        {
            if (GetHostApplicationName(hostContext) == kHostWrapperName)
            {
                manager->ResetEngineLoading();
                manager->SetPresetLoading(false, 0);
            }
            manager->GetPendingPreset() = record;
            // The host's state call holds the message thread: the values are in place when it returns.
            juce::MessageManager* messages = juce::MessageManager::getInstanceWithoutCreating();
            if (messages != nullptr && messages->currentThreadHasLockedMessageManager())
                ApplyPosted(kPostApplyPreset, 4, kNoId, ParamValue(1.0f));
            else
                PostParamToMessageThread(kPostApplyPreset, 4, kNoId, ParamValue(1.0f));
            if (mHWDisplay != nullptr)
                mHWDisplay->DisplayText("Preset:\n" + record.mId.mName);
            if (modified)
            {
                manager->mState.mModified = true;
                if (!manager->GetListeners().empty())
                    manager->RequestPresetLoad(manager->mState.mPreset.mId, 0, -1);
            }
            manager->GetPresetBrowserController().SelectCurrentPresetInList(false);
            manager->ResetEngineLoading();
        }
    }
    catch (...)
    {
        // The pending preset still applies (and lowers its loading state) on the message
        // thread; nothing here is left raised.
        mApplyingState.store(false);
        if (manager != nullptr)
            manager->ResetEngineLoading();
        throw;
    }
    if (clearApplying)
        mApplyingState.store(false);
    VLOG("state", kLogInfo, "Out : [ Velmora::WrapperLib::BaseController::setStateFromPresetData ] ");
    return kResultOk;
}

} // namespace Velmora::WrapperLib

namespace Velmora {

bool GiveNotifierToController(Steinberg::Vst::IEditController* controller, NKSHostNotifier* notifier)
{
    auto* product = dynamic_cast<WrapperLib::BaseController*>(controller);
    if (product == nullptr)
        return false;
    product->SetNKSHostNotifier(notifier);
    return true;
}

} // namespace Velmora
