// The edit controller: construction, start-up, shut-down, the process-wide GUI bookkeeping
// and the editor's plug frames. Parameters, the link with the audio component and the state
// chunk are in basecontrollerparams.cpp, basecontrollerlink.cpp and basecontrollerstate.cpp.
#include "wrapperlib/src/vst3/basecontroller.h"
#include "wrapperlib/src/vst3/basecontrollerinternal.h"

#include "wrapperlib/src/presets/presetmanager.h"

#include "basictools/clog.h"
#include "basictools/platform/module.h"
#include "basictools/resources.h"
#include "jucevelmoralib/src/afont.h"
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
#include "wrapperlib/src/vst3/hostapplication.h"

#include <pluginterfaces/base/ustring.h>
#include <pluginterfaces/gui/iplugview.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

using namespace ControllerInternal;

// The position of a name is its index in a row of mCommonIds, and ControlListenerIds gives the
// first four positions runs of several ids. Reordering the names therefore shifts meanings. A list
// shorter than the constant still compiles and leaves null pointers at the end, so the two change
// together.
const std::array<const char*, BaseController::kNbCommonControlParams> BaseController::kCommonControlParams = {
    "KeyboardNote1", "NoteColor1", "SlotChoice1", "ControllerTabSelect1", "PresetLoading", "BuildNumber",
    "PresetMode", "EngineLoading", "StateSynchronisation", "ProductLite", "GUI Size", "Anti-aliasing", "Mono",
    "MapAssignModeOn", "MapControllerTab", "Macro Edited", "MacroAssignIndex", "CurrentMapAssignTargetParamId",
    "FirstPlayableNote", "MIDITakeOverMode", "Split Mode", "Split Point", "Bass On/Off", "Grey Keys", "Lower Split",
    "Upper Split", "MIDI Mode", "Slot1_LowNote", "Slot1_HighNote", "Slot1_MidiChannel", "Slot1_Transpose",
    "Slot1_TransposeOctave", "Slot2_LowNote", "Slot2_HighNote", "Slot2_MidiChannel", "Slot2_Transpose",
    "Slot2_TransposeOctave"};

// Positions index the rows of mReservedVstIds; ControlListenerIds takes one id for each name.
const std::array<const char*, BaseController::kNbReservedVstParams> BaseController::kReservedVstParams = {
    "VST_ProgramChange", "VST_PresetLoading", "Select Preset Timeout", "Browse Preset", "Validate Preset",
    "Browse Filter", "Validate Filter", "Select Multi Filter", "Clear Filters", "Active Filter Preset",
    "Active Filter Category", "SendValuesToMIDIController", "Previous Preset", "Next Preset", "Oct Minus",
    "Oct Plus", "Select ClavoraMk2 Filter"};

// Positions index the rows of mReservedInternalIds. The first two names stand for runs of 20 ids
// each, the others for one id, and DisplayHost asks for position 3, "Hardware Display", by number.
const std::array<const char*, BaseController::kNbReservedInternalParams> BaseController::kReservedInternalParams = {
    "__Mapped__0", "__HW_Mapped__0", "MIDI Controller", "Hardware Display", "Hardware ClavoraMk2 Filter Display",
    "ShowLegacy"};

int BaseController::sPresetLoadEditCount = 0;

namespace {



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
    // Throws where SelectBank only logs and returns false, so a caller has to be ready for the
    // exception.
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
        // insert reports true only for a text not yet in the set, so a second SelectBank call logs
        // nothing. The set belongs to the object: a new one starts logging afresh.
        if (mLogged.insert(what).second)
            VLOG("init", kLogWarning, "[Controller] not available in this build: ", what);
    }
    std::set<std::string> mLogged;
};

// Never destroyed: a host may destroy a controller from an exit handler or a static destructor.
std::vector<BaseController*>& gLiveControllers = *new std::vector<BaseController*>;
// Null before the first JuceGuiInit and again after the last JuceGuiShutdown.
JuceVelmoraLib::ALookAndFeel* gLookAndFeel = nullptr; // the library's singleton while a controller runs
// JUCE's desktop made, the shared look and feel its default: from the first editor on while a
// controller runs.
bool gDesktopMade = false;


} // namespace

// What the hardware display needs of the controller.
class BaseController::DisplayHost final : public OutputHWDisplay::Host
{
public:
    explicit DisplayHost(BaseController& owner) : mOwner(owner) {}
    IParamManager* GetParamManager() override { return &mOwner; }
    const ParamDescriptor* FindParamDescriptor(std::uint32_t paramId) override
    {
        const std::int32_t slot = InternalParamIds::GetSlot(paramId);
        // Slots run from 0 to 2; an id of any other slot has no descriptor.
        if (slot < 0 || slot > 2)
            return nullptr;
        const auto index = static_cast<std::uint32_t>(InternalParamIds::GetIndexInSlot(paramId));
        const bool internal = InternalParamIds::IsInternalParam(paramId);
        // Internal and VST parameters are counted separately, so the index is held against the
        // count of its own kind. With 5 VST parameters in the slot, index 4 gives a descriptor and
        // 5 gives null.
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
        // 3 is the position of "Hardware Display" in kReservedInternalParams. For -1, the mark for
        // no parameter, outId stays untouched.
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
        // Both outputs stay untouched when the answer is false.
        PresetManager* manager = mOwner.GetPresetManager();
        if (manager == nullptr || !manager->HasPresetBrowserController())
            return false;
        const JuceVelmoraLib::PresetBrowserController& browser = manager->GetPresetBrowserController();
        browsing = browser.HasFilterFocus();
        // A negative mode is raised to 0 first, because the cast to unsigned would turn -1 into a
        // huge number.
        presetDisplayName = browser.GetPresetDisplayName(static_cast<unsigned>(std::max(browser.GetMultiMode(), 0)));
        return true;
    }

private:
    BaseController& mOwner;
};

// --- construction ------------------------------------------------------------------------

std::string BaseController::ModuleBaseName(const std::string& modulePath)
{
    // "/plug/libdemo.so" becomes "libdemo.so" and then "demo.so". A "lib" further inside the name
    // stays, and so does the extension, which InitFileNames cuts.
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
    // -1 marks "no parameter" in these tables. They must not start at 0, which would read as a
    // parameter id.
    for (auto& row : mHelperTargets)
        row.fill(-1);
    for (auto& row : mCommonIds)
        row.fill(-1);
    for (auto& row : mReservedVstIds)
        row.fill(-1);
    for (auto& row : mReservedInternalIds)
        row.fill(-1);
    // The data files are looked up under the name of the module's own binary, so renaming the
    // binary means renaming them too.
    InitFileNames(ModuleBaseName(Platform::GetOwnModulePath()));
}

// Derives the data files from one stem: "demo.so" gives demo.xml, demo_actions.xml and
// demo_gui.xml. A path left empty means that the file was not found, and later code tests for
// that.
void BaseController::InitFileNames(const std::string& baseName)
{
    std::string stem = baseName;
    const auto dot = stem.find_last_of('.');
    const auto slash = stem.find_last_of("/\\");
    // Only a dot behind the last separator starts an extension; one in a folder name must not cut
    // the path there. Only the last dot counts, so "demo.v2.so" keeps "demo.v2".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        stem = stem.substr(0, dot);
    Resources* resources = Resources::GetInstance();
    std::string folder;
    // Cleared first so that a second call cannot leave a path from the previous name behind.
    mParamXML.clear();
    mActionsXML.clear();
    mControllersFile.clear();
    mGUIXML.clear();
    // Not finding this file is only logged here; initialize then refuses to start because
    // mParamXML is empty.
    if (resources->FindFile(stem + ".xml", folder, true))
        mParamXML = folder + stem + ".xml";
    else
        VLOG("description", kLogError, "assert fail  => fileStatus\n", "at file : ", __FILE__, " +", __LINE__,
             "\n[XML] File not found, unlock and exit.\n[LOG] ## filename = ", stem + ".xml",
             "\n[LOG] ## mParamXML = ", mParamXML);
    // Optional, hence a notice and not an error when it is absent.
    if (resources->FindFile(stem + "_actions.xml", folder, false))
        mActionsXML = folder + stem + "_actions.xml";
    else
        VLOG("description", kLogNotice, "There's no parameter actions XML.");
    const std::string paramFolder = FolderOf(mParamXML);
    if (!mParamXML.empty())
    {
        // The product's own controllers file is preferred to the common one. If neither opens, the
        // path ends up empty and initialize creates no OutputMidiManager.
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

// Has to work after terminate and also without it. What terminate already released is null or
// empty by now, so the same steps find nothing left to do.
BaseController::~BaseController()
{
    // Ahead of the lock, in the same order as in terminate.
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
        // Caught because an exception that leaves a destructor ends the host's process.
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
    // The manager listens to parameters, so it goes before the slots drop theirs.
    mOutputMidiManager.reset();
    // The mapping manager was given the display's text sink, so it lets go of that before the
    // display is destroyed. The display in turn goes before mDisplayHost, to which it was given a
    // reference.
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
    // The counterpart of InitFromResources in the constructor, left to the end so that the steps
    // above can still log.
    CLog::ExitFromResources();
}

void BaseController::SetServices(std::unique_ptr<IControllerServices> services)
{
    mServices = services != nullptr ? std::move(services) : std::make_unique<UnavailableServices>();
}

// The reference lasts only until the next SetServices, so ask again instead of keeping it.
IControllerServices& BaseController::Services()
{
    return *mServices;
}

// --- start-up ------------------------------------------------------------------------------

tresult PLUGIN_API BaseController::initialize(FUnknown* context)
{
    // Held for the whole start-up, until the method returns.
    PluginMessageThread::Lock lock;
    try
    {
        VLOG_IN("init", kLogDebug, " [ Velmora::WrapperLib::BaseController::initialize ] ");
        VLOG("description", kLogNotice, "VST3 64 bits");
        // From here on the controller counts as live, even if a later step returns kResultFalse.
        // terminate or the destructor takes it off the list.
        JuceGuiInit(this);
        if (EditControllerEx1::initialize(context) != kResultOk)
            return kResultFalse;
        // The wrapper's name must match exactly, while for Ardour the beginning is enough, so a
        // name with more text behind it matches as well.
        mWrapperHost = GetHostApplicationName(context) == kHostWrapperName;
        mHostRereadsAfterState = GetHostApplicationName(context).rfind("Ardour", 0) == 0;

        // Read before the parameter file because the loader takes the names in its constructor.
        // Without a controllers file the list stays empty.
        std::vector<std::string> controllerNames;
        if (!mControllersFile.empty())
            controllerNames = OutputMidiManager::ParseControllerNames(mControllersFile);
        ContentLoader loader(0, controllerNames);
        static_assert(ContentLoader::kReadFailed == MultiThreadLoader::kLoadFailed,
                      "a file whose earlier read failed must be refused like a failed read");
        // The empty path is tested first, so the loader never sees it. Only kReadFailed refuses
        // the start; any other result goes on.
        if (mParamXML.empty() ||
            loader.Load(mParamXML, GetHostApplicationName(context)) == ContentLoader::kReadFailed)
            return kResultFalse;

        // Looked up by name first and by display name second. If both fail, product stays negative
        // and is passed on like that.
        std::int32_t product = JuceVelmoraLib::GetInstrumentIndexFromName("Halx V3");
        if (product < 0)
            product = JuceVelmoraLib::GetInstrumentIndexFromDisplayName("Halx V3");
        mSlots[0].mInstrumentIndex = product;
        mSlots[0].mDisplayName = "Halx V3";
        Services().LoadInitPreset();
        // The calls to FindParam and the listener registrations further down need the parameters
        // that this step creates.
        CreateAndAddAllParameters(0, product);
        CreateUnitsAndProgramList();
        Services().CheckParamXmlInstrumentIds();

        const std::string resourcesFolder = FolderOf(mParamXML);
        VLOG("description", kLogNotice, "Set Resources Folder to : ", resourcesFolder);
        Resources::GetInstance()->SetResourcesFolder(resourcesFolder);
        // The plug-in writes only into the user's data folder, never into the bundle.
        std::error_code error;
        // This overload reports through error and does not throw for a file system failure. The
        // result is not examined: terminate creates the folder again before it writes.
        std::filesystem::create_directories(FolderOf(GetUserMidiLearnPath()), error);

        // Comes before mMappingMgr->Init, which is handed the result of GetPresetManager().
        Services().CreatePresetManager(std::string());
        Services().CheckInstrumentsDatabase();
        CreateAndAddAllParamActions(0, std::string());

        // MIDI learn: the shipped table, then the user's own, read last.
        const std::string shipped = resourcesFolder + "/" + kMidiLearnFileName;
        // Both tables are optional; one that cannot be opened is skipped without a log line.
        if (CanOpen(shipped))
            mMidiConfig.LoadMIDIConfigs(shipped);
        const std::string user = GetUserMidiLearnPath();
        if (CanOpen(user))
            mMidiConfig.LoadMIDIConfigs(user);

        // The mapping manager reads its file from the resources folder and sets slot 0 up.
        mMappingMgr->Init(GetPresetManager());
        mMappingMgr->LoadSlot(0, mSlots[0].mInstrumentIndex);

        // The plug-in does not start without this parameter, since the empty record below is
        // stored in it.
        if (FindParam(kParamIdMidiAssignmentChanged) == nullptr)
        {
            VLOG("internal", kLogError,
                 "The parameter kParamIdMidiAssignmentChanged could not be retrieved. param file = ", mParamXML);
            return kResultFalse;
        }
        // The empty learn target: no parameter, controller or channel, full range.
        std::array<std::uint8_t, kMidiAssignmentRecordSize> record{};
        // The fields are 4 bytes each: -1 at offsets 0, 4 and 8, zero at 12 and the float 1.0 at
        // 16. That fills 20 bytes, and the braces have already zeroed whatever follows. memcpy
        // writes them without asking for any alignment of the byte array.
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

        // Host first: the display is built on a reference to it and must not outlive it.
        mDisplayHost = std::make_unique<DisplayHost>(*this);
        mHWDisplay = std::make_unique<OutputHWDisplay>(*mDisplayHost);
        mMappingMgr->SetHardwareDisplay(mHWDisplay->TextSink());

        // Kept as a member so that terminate can remove the listener from the same ids.
        mListenedIds = ControlListenerIds();
        if (FindParam(kParamIdMidiAssign) != nullptr)
            mListenedIds.push_back(kParamIdMidiAssign);
        if (FindParam(kMidiChannelParamId) != nullptr)
            mListenedIds.push_back(kMidiChannelParamId);
        // An id without a parameter is skipped, so a run may be longer than the parameters that
        // exist.
        for (std::uint32_t id : mListenedIds)
            if (BaseParameter* param = FindParam(id))
                param->AddListener(this);

        if (!mControllersFile.empty())
        {
            mOutputMidiManager = std::make_unique<OutputMidiManager>(this);
            // Names are looked up in slot 0, and -1 tells the manager that there is no such
            // parameter.
            const JuceVelmoraLib::ParamIdFromName lookup = [this](const std::string& name) -> std::int32_t {
                std::uint32_t index = 0;
                return mProxy.GetParamIdFromName(0, name, index) ? static_cast<std::int32_t>(index) : -1;
            };
            mOutputMidiManager->LoadControllersFile(mControllersFile, lookup);
            mOutputMidiParamIds = mOutputMidiManager->GetActionParamIds();
            // The parameters get a plain pointer to the manager. terminate uses the id list to
            // unregister it before the manager is reset.
            for (std::uint32_t id : mOutputMidiParamIds)
                if (BaseParameter* param = FindParam(id))
                    param->AddListener(mOutputMidiManager.get());
            std::string name = mOutputMidiManager->ScanOutputDevices();
            const std::int32_t midiController = GetReservedInternalId(kReservedMidiController);
            if (midiController != -1 && !name.empty())
            {
                if (BaseParameter* param = FindParam(static_cast<std::uint32_t>(midiController)))
                {
                    // The device name is matched exactly against the parameter's value names; a
                    // name not in that list leaves the parameter as it is.
                    const auto& items = param->GetValueNames();
                    const auto found = std::find(items.begin(), items.end(), name);
                    if (found != items.end())
                    {
                        const auto i = static_cast<float>(found - items.begin());
                        // Spreads the item positions evenly over 0 to 1: item 2 of 5 gives 2 / 4 =
                        // 0.5. A list of one item would divide by zero, so it gives 0.
                        const float value = items.size() > 1 ? i / static_cast<float>(items.size() - 1) : 0.0f;
                        ApplyPosted(kPostStore, kOriginController, static_cast<std::uint32_t>(midiController),
                                    ParamValue(value));
                    }
                }
            }
        }

        Services().FinishPresetManagerSetUp();
        Services().ResetHardwareFilterDisplay();
        // Set back to false by terminate.
        mInitialised.store(true);
        Services().SendUsageReport();
        VLOG_OUT("init", kLogDebug, " [ Velmora::WrapperLib::BaseController::initialize ] ");
        return kResultOk;
    }
    catch (const std::exception& error)
    {
        // Exceptions must not cross the plug-in interface into the host, so both handlers turn
        // them into kResultFalse.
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
    // The root unit is the only one added here and has no parent. addUnit takes over the reference
    // that new created, so nothing is deleted in this method.
    auto* root = new Unit(reinterpret_cast<const TChar*>(u"Root"), kRootUnitId, kNoParentUnitId);
    addUnit(root);
}

// Collects the ids of slot 0, row 0 of the three id tables, to which the controller listens.
// initialize adds two more ids to the result when those parameters exist.
std::vector<std::uint32_t> BaseController::ControlListenerIds() const
{
    std::vector<std::uint32_t> ids;
    // A table entry is the first id of a consecutive run: first 500 with count 3 adds 500, 501 and
    // 502. An entry of -1 adds nothing.
    const auto addRun = [&ids](std::int32_t first, std::uint32_t count) {
        if (first == -1)
            return;
        for (std::uint32_t k = 0; k < count; ++k)
            ids.push_back(static_cast<std::uint32_t>(first) + k);
    };
    // Run lengths for the first four common names: 128 for "KeyboardNote1", 128 for "NoteColor1",
    // 2 for "SlotChoice1" and 3 for "ControllerTabSelect1". The remaining names have one id each.
    const std::uint32_t commonRuns[4] = {128, 128, 2, 3};
    for (std::size_t i = 0; i < kNbCommonControlParams; ++i)
        addRun(mCommonIds[0][i], i < 4 ? commonRuns[i] : 1);
    for (std::size_t i = 0; i < kNbReservedVstParams; ++i)
        addRun(mReservedVstIds[0][i], 1);
    // The two "Mapped" names at positions 0 and 1 each cover 20 ids.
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
        // The exception ends here, so one failing step cannot keep the later ones from releasing
        // their part.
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
                // An empty value: the length is 0, and the local character only supplies an
                // address that is not null.
                ParamValue empty;
                const char nothing = 0;
                empty.SetData(&nothing, 0);
                param->SetValueAndNotify(empty, kOriginController);
            }
    });
    // kParamIdMidiAssign is left out here; its listener goes in the "slot parameters" step, just
    // before the parameters are cleared.
    step("control listeners", [this] {
        for (std::uint32_t id : mListenedIds)
            if (id != kParamIdMidiAssign)
                if (BaseParameter* param = FindParam(id))
                    param->RemoveListener(this);
    });
    // Unregisters the manager while it and the parameters both exist; it is reset further down.
    step("hardware controller listeners", [this] {
        if (mOutputMidiManager != nullptr)
            for (std::uint32_t id : mOutputMidiParamIds)
                if (BaseParameter* param = FindParam(id))
                    param->RemoveListener(mOutputMidiManager.get());
        mOutputMidiParamIds.clear();
    });
    // Covers slots 0 to 2, whether or not they were loaded.
    step("parameter mapping", [this] {
        for (std::int32_t slot = 0; slot < 3; ++slot)
            mMappingMgr->ClearSlot(slot);
    });
    // The host owns the editor view: an open one only loses its root here. The GUI goes before
    // the samples managers and parameters its widgets watch.
    step("GUI", [this] { DeleteGui(); });
    step("parameter actions", [this] { DeleteParamActions(); });
    // The throw does not leave terminate: step logs it and the answer becomes kResultFalse, while
    // the steps below still run.
    step("MIDI-learn file", [this] {
        const std::string path = GetUserMidiLearnPath();
        std::error_code error;
        std::filesystem::create_directories(FolderOf(path), error);
        if (!mMidiConfig.SaveMIDIConfigs(path))
            throw std::runtime_error("could not write " + path);
    });
    // Saved while the preset manager still exists; the next step deletes it.
    step("preferences", [this] { Services().SavePreferences(); });
    step("preset manager", [this] { Services().DeletePresetManager(); });
    step("host notifier", [this] { SetNKSHostNotifier(nullptr); });
    // The order matters: the last listener comes off first, then the mapping manager drops the
    // display's sink, then display and host go, and only then the parameters.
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
    // Stays kResultFalse if the SDK's own terminate throws before it can assign a result.
    tresult result = kResultFalse;
    step("SDK", [this, &result] {
        mHostParams.clear();
        result = EditControllerEx1::terminate();
    });
    mInitialised.store(false);
    // Comes after the GUI was deleted, since for the last controller this destroys the look and
    // feel shared by the whole process.
    step("GUI", [this] { JuceGuiShutdown(this); });
    // A single failed step outweighs a good answer from the SDK.
    return failed ? kResultFalse : result;
}


// --- process-wide GUI bookkeeping ------------------------------------------------------------

void BaseController::JuceGuiInit(BaseController* controller)
{
    // The list of live controllers serves as the reference count of the shared GUI objects: the
    // first entry creates them and the removal of the last destroys them.
    if (std::find(gLiveControllers.begin(), gLiveControllers.end(), controller) != gLiveControllers.end())
    {
        // A repeated initialize: listed once, or the last shut-down would never come.
        VLOG("gui", kLogError, "JUCE already initialized for this controller, ", gLiveControllers.size(), " running.");
        return;
    }
    // The shared objects already exist, so a further controller is logged and then merely added to
    // the list.
    if (!gLiveControllers.empty())
    {
        VLOG("gui", kLogError, "JUCE already initialized, ", gLiveControllers.size(), " running.");
    }
    else
    {
        VLOG("gui", kLogNotice, "JUCE INITIALIZE GUI");
        if (gLookAndFeel == nullptr)
            gLookAndFeel = JuceVelmoraLib::ALookAndFeel::GetInstance();
        // JUCE's desktop waits for the first editor (MakeDesktop): it connects to the X display.
        // Off the first editor open: the look and feel waits for it at the first typeface.
        JuceVelmoraLib::AFont::StartSystemScan();
    }
    gLiveControllers.push_back(controller);
}

void BaseController::JuceGuiShutdown(BaseController* controller)
{
    const auto found = std::find(gLiveControllers.begin(), gLiveControllers.end(), controller);
    if (found != gLiveControllers.end())
        gLiveControllers.erase(found);
    // With two controllers running, the first shut-down leaves 1 and returns here; the second
    // finds the list empty and releases the shared objects.
    if (!gLiveControllers.empty())
    {
        VLOG("gui", kLogError, "JUCE shutdowned asked, still ", gLiveControllers.size(), " running.");
        return;
    }
    VLOG("gui", kLogNotice, "JUCE SHUTDOWN GUI ", 0, " instance");
    // JUCE's shut-down deletes the font list that a running scan still builds.
    JuceVelmoraLib::AFont::AwaitSystemScan();
    // The default is taken back before the instance it refers to is destroyed below.
    if (gDesktopMade)
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    gDesktopMade = false;
    if (gLookAndFeel != nullptr)
    {
        JuceVelmoraLib::ALookAndFeel::DestroyInstance();
        gLookAndFeel = nullptr;
    }
}

bool BaseController::DisplayNamed()
{
    const char* display = std::getenv("DISPLAY");
    // A variable that is set but empty counts as unnamed, just like one that is not set.
    return display != nullptr && *display != '\0';
}

bool BaseController::MakeDesktop()
{
    if (gDesktopMade)
        return true;
    // Unnamed, JUCE would take ":0.0": a display that may be anyone's, or none.
    if (!DisplayNamed())
        return false;
    juce::LookAndFeel::setDefaultLookAndFeel(gLookAndFeel);
    // Stays false while no controller has created the look and feel. The call still returns true
    // then, and a later one sets the default again.
    gDesktopMade = gLookAndFeel != nullptr;
    return true;
}

std::size_t BaseController::GetLiveControllerCount()
{
    return gLiveControllers.size();
}

juce::LookAndFeel* BaseController::GetSharedLookAndFeel()
{
    // Null while no controller is running, and not to be kept beyond the last shut-down, which
    // destroys the object.
    return gLookAndFeel;
}

// --- the editor's plug frame -------------------------------------------------------------------

tresult BaseController::AttachPlugFrame(IPlugFrame* frame)
{
    try
    {
        // The loop comes with a reference that this class must give back: at once if attaching
        // fails, otherwise when the frame is detached.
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
        // Guards mFrames only, so it is taken after the calls into the message thread. A frame
        // attached twice gets two entries and needs two detaches.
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
        // Held just for the search and the removal, so the calls below run without the mutex.
        std::lock_guard<std::mutex> lock(mFramesMutex);
        const auto found = std::find_if(mFrames.begin(), mFrames.end(),
                                        [frame](const AttachedFrame& attached) { return attached.mFrame == frame; });
        // Null or an unknown frame changes nothing and releases nothing.
        if (frame == nullptr || found == mFrames.end())
            return kResultFalse;
        // Copied out first, because erase invalidates the iterator.
        loop = found->mLoop;
        mFrames.erase(found);
    }
    // The message thread lets go of the loop before the reference that kept it alive is released.
    PluginMessageThread::DetachHostRunLoop(loop);
    loop->release();
    return kResultOk;
}

void BaseController::DetachAllPlugFrames()
{
    std::vector<AttachedFrame> frames;
    {
        std::lock_guard<std::mutex> lock(mFramesMutex);
        // The swap empties the member in one step, so each entry is released once. When the
        // destructor runs after terminate, it finds the list empty unless a frame was attached in
        // between.
        frames.swap(mFrames);
    }
    for (const AttachedFrame& attached : frames)
    {
        VLOG("gui", kLogWarning, "[Controller] a plug frame was still attached at shut-down");
        PluginMessageThread::DetachHostRunLoop(attached.mLoop);
        attached.mLoop->release();
    }
}

} // namespace Velmora::WrapperLib
