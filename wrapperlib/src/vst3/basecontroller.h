#pragma once

#include "wrapperlib/src/actions/actionsxml.h"
#include "wrapperlib/src/params/baseparameter.h"
#include "wrapperlib/src/params/iparammanager.h"
#include "wrapperlib/src/params/parameterdescriptors.h"
#include "wrapperlib/src/params/parammappingmgr.h"
#include "wrapperlib/src/presets/presetserviceshost.h"
#include "wrapperlib/src/vst3/controllermidi.h"
#include "wrapperlib/src/vst3/midilearnfile.h"
#include "wrapperlib/src/vst3/pluginmessagethread.h"
#include "wrapperlib/src/vst3/controllerstore.h"

#include "jucevelmoralib/src/midi/midiconfigmanager.h"
#include "jucevelmoralib/src/preset/presetdata.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <public.sdk/source/vst/vsteditcontroller.h>

#include "wrapperlib/src/params/internalparamvalues.h"
#include "wrapperlib/src/params/paramvalue.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {
class SmartComponent;
namespace DirovirarizOV {
class UIBuilder;
}
} // namespace Velmora::JuceVelmoraLib

namespace Velmora::WrapperLib {

class JucedBaseView;
class JucedViewComp;
class SampleSourceAdapter;
struct SampleParameterNames;
struct SampleFileToExport;
struct BundleSampleEntry;
class OutputMidiManager;
class OutputHWDisplay;
class PresetManager;

// (IControllerServices, the services the controller calls, is beside IPresetServicesHost.)

// The wrapper's VST3 edit controller: the parameters of the three slots (slot 0's host
// parameters registered with the host), change routing between host, plug-in and audio
// component, the message link with the audio component, start-up and shut-down.
//
// Threads: every parameter change runs on JUCE's message thread. Host calls take the
// message-manager lock (PluginMessageThread::Lock); calls from any other thread are posted to
// the message thread and run there in posting order. The flags read from other threads
// (initialised, applying-state, state status) are atomic.
class BaseController : public Steinberg::Vst::EditControllerEx1,
                       public Steinberg::Vst::IMidiMapping,
                       public IParamManager,
                       public IPresetServicesHost,
                       public IParamListener
{
    friend class ControllerMidi;

public:
    // (The message kinds of PostParamToMessageThread and kNoId are IPresetServicesHost's.)

    static constexpr std::size_t kNbCommonControlParams = 37;
    static constexpr std::size_t kNbReservedVstParams = 17;
    static constexpr std::size_t kNbReservedInternalParams = 6;
    static const std::array<const char*, kNbCommonControlParams> kCommonControlParams;
    static const std::array<const char*, kNbReservedVstParams> kReservedVstParams;
    static const std::array<const char*, kNbReservedInternalParams> kReservedInternalParams;
    BaseController();
    ~BaseController() override;

    // --- the host ------------------------------------------------------------------------
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;
    Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
    // The controller's chunk: one preset record as a text archive (values of slot 0, the
    // preset's identity, the slot lists and the modified mark).
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;
    // A damaged, cut or oversized chunk is refused and leaves every value as it was.
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;
    Steinberg::tresult PLUGIN_API connect(Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API disconnect(Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id,
                                                     Steinberg::Vst::ParamValue value) override;
    Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API getParameterInfo(Steinberg::int32 paramIndex,
                                                   Steinberg::Vst::ParameterInfo& info) override;
    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::tresult PLUGIN_API getParamStringByValue(Steinberg::Vst::ParamID id,
                                                        Steinberg::Vst::ParamValue valueNormalized,
                                                        Steinberg::Vst::String128 string) override;
    Steinberg::tresult PLUGIN_API getParamValueByString(Steinberg::Vst::ParamID id, Steinberg::Vst::TChar* string,
                                                        Steinberg::Vst::ParamValue& valueNormalized) override;
    Steinberg::Vst::ParamValue PLUGIN_API normalizedParamToPlain(Steinberg::Vst::ParamID id,
                                                                 Steinberg::Vst::ParamValue valueNormalized) override;
    Steinberg::Vst::ParamValue PLUGIN_API plainParamToNormalized(Steinberg::Vst::ParamID id,
                                                                 Steinberg::Vst::ParamValue plainValue) override;
    Steinberg::tresult PLUGIN_API getUnitByBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                               Steinberg::int32 busIndex, Steinberg::int32 channel,
                                               Steinberg::Vst::UnitID& unitId) override;
    // The editor view around the built main GUI (built on first use); null only when even the
    // view could not be made. The host owns the view.
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;
    // IMidiMapping: the parameter that stands for a MIDI controller on a channel.
    Steinberg::tresult PLUGIN_API getMidiControllerAssignment(Steinberg::int32 busIndex, Steinberg::int16 channel,
                                                              Steinberg::Vst::CtrlNumber midiControllerNumber,
                                                              Steinberg::Vst::ParamID& id) override;
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return EditControllerEx1::addRef(); }
    Steinberg::uint32 PLUGIN_API release() override { return EditControllerEx1::release(); }
    Steinberg::tresult PLUGIN_API openAboutBox(Steinberg::TBool onlyCheck) override;

    // --- the editor's plug frame ------------------------------------------------------------
    // While a frame is attached, the host run loop it offers runs JUCE's dispatch (timers and
    // posted work then run on the host's UI thread). Call on that thread and not under
    // PluginMessageThread::Lock (the view's attached/removed). kResultFalse for a null frame or
    // one without a run loop, and for a frame that is not attached; terminate detaches what is
    // left.
    Steinberg::tresult AttachPlugFrame(Steinberg::IPlugFrame* frame);
    Steinberg::tresult DetachPlugFrame(Steinberg::IPlugFrame* frame);

    // --- the editor and the GUI slots (controllereditor.cpp) -----------------------------
    // The view tells the controller it is going; the controller forgets it (never deletes it).
    void editorDestroyed(Steinberg::Vst::EditorView* view) override;
    void editorAttached(Steinberg::Vst::EditorView* view) override;
    void editorRemoved(Steinberg::Vst::EditorView* view) override;
    // Tells the audio component whether the editor shows (its display values are sent then).
    void SendEditorShown(bool shown);
    // Names the display values again after the attached editor's controls changed.
    void RefreshShownDisplays();
    // The engine's display values that something of the GUI listens to.
    std::vector<std::uint32_t> ShownDisplayIds();
    // The open view's GUI, made at the host's first size query or attachment.
    void MakeViewGui();
    // Builds the main GUI into a new root view with a new slot 0 builder; true when built.
    virtual bool LoadGuiXml(bool keepImages);
    // Hands the moved toolbar parts back, cuts every connection into or out of the slot GUI
    // and deletes it (slot builder and the slot view's children).
    virtual void UnloadSlotGui(std::uint32_t slot);
    // Builds "<instrumentName>_gui.xml" into "Slot <slot> View" of the main GUI.
    virtual bool BuildSlotViews(std::int32_t slot, const std::string& instrumentName, bool keepImages);
    // The last build error of the slot's builder; std::runtime_error without builder.
    virtual const std::string& GetGuiErrorText(std::uint32_t slot);
    virtual void CreateRootView(bool unused);
    // Makes the slot's UI builder (the product controller makes its own kind).
    virtual void CreateUIBuilder(std::int32_t slot, const std::string& name, JuceVelmoraLib::SmartComponent* root);
    // The sound store's packs after a main GUI build or a changed product list, and the
    // content service's callbacks (controllerstore.cpp; inert without a store controller).
    virtual void ReloadStorePacks();
    void OnStoreDownloadDone(std::int32_t productId, bool ok) override;
    void OnStoreSyncDone(int flag) override;
    // The reader of system-exclusive preset banks (controllersysex.cpp): none here; a product
    // controller that reads a bank format gives its own.
    ISysExPresetImporter* GetSysExPresetImporter() override;
    void OnStoreDownloadState(int serviceState, const StoreDownloadRecord& record);
    void OnStoreMessage(int flag, std::int32_t instrumentIndex, const std::string& url,
                        const std::vector<std::string>& urls);
    // Gives the slot's samples manager the store's current pack folder as an extra samples root.
    void RegisterStorePackSamples(std::uint32_t slot);
    // The content service's product list.
    std::vector<StoreProductRecord> mStoreProducts;
    // Tells the listeners of every parameter of the slot its value again (kind 2).
    void UpdateNKSParamColors(std::uint32_t slot);
    JucedViewComp* GetRootView() const { return mRootView.get(); }
    JucedBaseView* GetPlugView() const { return mPlugView; }
    JuceVelmoraLib::DirovirarizOV::UIBuilder* GetUIBuilder(std::uint32_t slot) const;
    const std::string& GetGuiInstrument(std::uint32_t slot) const { return mSlots.at(slot).mGuiInstrument; }
    bool HasNKSColorUpdater() const { return mNKSColorUpdater != nullptr; }

    // --- slot instruments (controllerslots.cpp) ------------------------------------------
    // Loads the instrument's parameter description into slot 1 or 2 when it changed; 0.
    std::int32_t LoadSlotInstrument(std::uint32_t slot, std::int32_t instrumentIndex) override;
    // Rebuilds the GUI of slot 1 or 2 when the preset's instrument for it changed.
    void BuildSlotGui(std::int32_t slot) override;
    bool GetSlotSampleParameters(std::int32_t instrumentIndex, SampleParameterNames& names);
    // The sample files of the preset's instruments (bundle export) and the bundle entries to
    // write into their samples folders (bundle import).
    void CollectPresetSamples(JuceVelmoraLib::PresetData& preset, std::vector<SampleFileToExport>& out);
    void WritePresetSamples(JuceVelmoraLib::PresetData& preset, std::vector<BundleSampleEntry>& entries);
    const std::string& GetSlotParamFileInstrument(std::uint32_t slot) const { return mSlots.at(slot).mDisplayName; }
    std::int32_t GetSlotInstrumentIndex(std::uint32_t slot) const { return mSlots.at(slot).mInstrumentIndex; }

    // --- names of the description files --------------------------------------------------
    virtual void InitFileNames(const std::string& baseName);
    const std::string& GetParamXml() const override { return mParamXML; }
    const std::string& GetActionsXml() const { return mActionsXML; }
    const std::string& GetControllersFile() const { return mControllersFile; }
    const std::string& GetGuiXml() const override { return mGUIXML; }
    // "libfoo.so" -> "foo.so"; other names unchanged.
    static std::string ModuleBaseName(const std::string& modulePath);

    // The mapping of mappable sources (macros, hardware knobs) onto their targets.
    ParamMappingMgr* GetParamMappingMgr() { return mMappingMgr.get(); }
    // The slot 1 and 2 parameters that follow a slot 0 control, in slot order: the MIDI helper
    // parameters ("VST3_PitchBend" ...) reach each loaded slot's own helper (unless the slot 0
    // switch "SlotTransfer<slot>_<helper>" is at 0), "OnlySlot1_"/"OnlySlot2_" + a helper name
    // reach that slot only, "Panic" each loaded slot's "Panic". Empty for anything else.
    void CollectSlotParamsForControl(std::uint32_t controlId, std::vector<std::uint32_t>& outIds);
    // The MIDI helper targets of slot 1 or 2 (done when its parameters are created): the slot's
    // own helper parameter, else the host parameter that the instrument's MIDI-learn file
    // (the user's, the instrument's, then the product's copy) puts on the helper's controller,
    // channel 1.
    void LoadSlotMidiAssignments(std::uint32_t slot, const std::string& instrumentName);

    // --- parameter actions -----------------------------------------------------------------
    // Reads the actions file of a slot (slot 0: the product's "<stem>_actions.xml"; slots 1
    // and 2: "<instrument>_actions.xml" from the resources folders) and adds what it builds to
    // the slot's actions. Without a file nothing happens; a damaged file raises (the actions
    // built before the failing element stay). A slot above 2 is logged and ignored.
    virtual void CreateAndAddAllParamActions(std::uint32_t slot, const std::string& instrumentName);
    // Deletes the actions of every slot (each leaves the parameters it watches).
    void DeleteParamActions();
    const SlotParamActions& GetSlotParamActions(std::uint32_t slot) const { return mSlotActions.at(slot); }

    // --- parameters ----------------------------------------------------------------------
    virtual void CreateAndAddAllParameters(std::uint32_t slot, std::int32_t instrumentIndex);
    BaseParameter* FindParam(std::uint32_t id) override;
    VstParam* GetVstParam(std::uint32_t id);
    BaseParameter* GetCommonControlParam(std::size_t index);
    // std::out_of_range when the name is not resolved or the index or slot is out of range.
    BaseParameter* GetReservedVstParam(std::size_t index, std::uint32_t slot);
    BaseParameter* GetReservedInternalParam(std::size_t index, std::uint32_t slot);
    // Resolved ids (-1 when the slot's instrument lacks the name).
    std::int32_t GetCommonControlId(std::size_t index, std::uint32_t slot = 0) const override;
    std::int32_t GetReservedVstId(std::size_t index, std::uint32_t slot = 0) const override;
    std::int32_t GetReservedInternalId(std::size_t index, std::uint32_t slot = 0) const override;
    void ResolveSlotControlParamIds(std::uint32_t slot);
    // First MIDI CC helper host id of slot 0 (kNoId without helpers).
    std::uint32_t GetFirstMidiCCHelperId() const;
    std::uint32_t GetProgramChangeId() const;
    std::int32_t RegisterController(std::uint32_t id, IParamListener* listener) { return AddListener(id, listener); }
    void SetParamName(std::uint32_t id, const std::string& name);
    void SetParamDefaultValue(std::uint32_t id, double value);

    // IParametersModifier-style value access.
    float GetVstValue(std::uint32_t id) override;
    void SetVstValue(std::uint32_t id, float value, std::int32_t kind) override;
    bool GetInternalValue(std::uint32_t id, std::uint32_t& size, const void*& data) override;
    bool SetInternalValue(std::uint32_t id, std::uint32_t size, const void* data, std::int32_t kind) override;
    // The stored value of an internal parameter (empty when unknown).
    ParamValue GetInternalValue(std::uint32_t id) override;

    // --- change routing and the link with the audio component ----------------------------
    bool SetParamFromX(std::int32_t kind, std::uint32_t id, const ParamValue& value) override;
    bool SendParamToProcessor(std::uint32_t id, const void* data, std::uint32_t size);
    // A value from the audio component ("setInternalParam"); false when refused.
    bool ApplyParameterFromProcessor(const void* data, std::uint64_t size, std::uint32_t id);
    // Runs the change on the message thread: at once when called there, else posted (FIFO).
    void PostParamToMessageThread(int kind, int changeKind, std::uint32_t id, const ParamValue& value) override;
    void RefreshSlotParams(std::uint32_t slot);

    // Applies a preset record to slot 0. clearApplying ends the applying-state flag afterwards;
    // checkModified takes the record's modified mark over. Exceptions go to the caller; the
    // applying-state flag is cleared on that path too.
    Steinberg::tresult setStateFromPresetData(const JuceVelmoraLib::PresetData& record, bool clearApplying,
                                              bool checkModified) override;
    // The current preset's identity, slot lists and modified mark: the preset manager's, or
    // the controller's own while there is no preset manager.
    const JuceVelmoraLib::PresetDataId& GetCurrentPresetId();
    void SetCurrentPresetId(const JuceVelmoraLib::PresetDataId& id);
    std::vector<std::vector<JuceVelmoraLib::PresetDataId>>& GetCurrentSlotLists();
    bool IsPresetModified();
    void SetPresetModified(bool modified);
    // The descriptors of the three slots.
    InstrumentParamDescProxy& GetParamDescProxy() override { return mProxy; }
    PresetManager* GetPresetManager() { return mServices != nullptr ? mServices->GetPresetManager() : nullptr; }
    // The ids a state or preset never carries: the loading controls of the running instance,
    // the MIDI controller helpers, streams and engine outputs.
    std::vector<std::uint32_t> RunningInstanceIds() override;

    // Normalised value of a state synchronisation status (1 -> 0.1, 2 -> 0.2, 3 -> 0.3,
    // 4 -> 0.4, 5 -> 1.0, anything else 0).
    static float PresetLoadingStatusToValue(int status);
    // How long a restored state waits for the audio component's confirmation.
    static constexpr int kStateSyncTimeoutMs = 3000;

    int GetStateSyncStep() const { return mStateSyncStep.load(); }
    bool IsApplyingState() const { return mApplyingState.load(); }
    bool IsInitialised() const { return mInitialised.load(); }
    void SetServices(std::unique_ptr<IControllerServices> services);
    JuceVelmoraLib::MidiConfigManager& GetMidiConfigManager() { return mMidiConfig; }
    // MIDI learn, the mapping answer and the reactions to the control parameters.
    ControllerMidi& GetControllerMidi() { return mMidiConfig; }
    // The hardware controllers' display (null before initialize and after terminate).
    OutputHWDisplay* GetHardwareDisplay() { return mHWDisplay.get(); }
    // Where terminate saves the user's MIDI-learn table and the next start-up reads it last.
    static std::string GetUserMidiLearnPath() { return GetUserMidiLearnFilePath(); }
    std::string UserMidiLearnPath() const override { return GetUserMidiLearnPath(); }
    Steinberg::Vst::Parameter* HostParameterObject(std::uint32_t id) override { return getParameterObject(id); }
    // The VST2 wrapper's notifier of the host's NKS extension, given while the wrapper starts
    // (none under VST3): the key states and key colours go to it. The wrapper outlives the
    // controller's use of it; terminate lets it go.
    void SetNKSHostNotifier(NKSHostNotifier* notifier);
    NKSHostNotifier* GetNKSHostNotifier() const { return mNKSHostNotifier; }

    // --- IParamManager -------------------------------------------------------------------
    JuceVelmoraLib::IMidiAssignmentManager* GetMidiAssignmentManager() override;
    void SetLastSelectedParameterId(std::uint32_t paramId, bool pressed, JuceVelmoraLib::SmartComponent* owner) override;
    void BeginEdit(std::int32_t originCode, std::uint32_t paramId) override;
    void EndEdit(std::int32_t originCode, std::uint32_t paramId) override;
    void NotifyPerformEdit(std::uint32_t, JuceVelmoraLib::SmartComponent*) override {}
    void NotifyBeginEdit(std::uint32_t, JuceVelmoraLib::SmartComponent*) override {}
    void NotifyEndEdit(std::uint32_t, JuceVelmoraLib::SmartComponent*) override {}
    void SetParamTitle(std::uint32_t paramId, const std::string& title) override { SetParamName(paramId, title); }
    std::int32_t AddListener(std::uint32_t paramId, IParamListener* listener) override;
    void RemoveListener(std::uint32_t paramId, IParamListener* listener) override;
    void ChangeListenerParam(IParamListener* listener, std::uint32_t oldParamId, std::uint32_t newParamId) override;
    ParamInterface* GetParamInterface(std::uint32_t paramId) override;
    BaseParameter* GetReservedParam(int index) override;
    BaseParameter* GetReservedSlotInternalParam(int index, int slot) override;

    // IParamListener: the controller's reactions to its control parameters.
    void OnParamValueChanged(std::uint32_t paramId, const ParamValue* value, std::int32_t originCode) override;

    // --- process-wide GUI bookkeeping ------------------------------------------------------
    static void JuceGuiInit(BaseController* controller);
    static void JuceGuiShutdown(BaseController* controller);
    // Whether DISPLAY names an X display: without one there is no editor.
    static bool DisplayNamed();
    // JUCE's desktop, and with it the X display connection, for an editor about to open: made at
    // the first call while a controller runs, the shared look and feel its default. False
    // without a display named.
    static bool MakeDesktop();
    static std::size_t GetLiveControllerCount();
    // The look and feel shared by every controller of the process (null when none runs).
    static juce::LookAndFeel* GetSharedLookAndFeel();

    // The number of performEdit calls of preset loads since the last pause (all controllers).
    static int sPresetLoadEditCount;

protected:
    // The host-visible parameters of slot 0, by id (an id of slot 0 is its index). Made at
    // initialize and dropped at terminate only, so host threads read the list without a lock;
    // held before every other part so that it goes after them.
    std::vector<std::unique_ptr<VstParam>> mHostParams;
    // Null for an id that is not a host parameter.
    VstParam* HostParam(Steinberg::Vst::ParamID id) const;

    class MessageListener;
    class StateSyncTimer;
    void FillStateRecord(JuceVelmoraLib::PresetData& record);
    // A user's change of a saved value marks the current preset modified.
    void MarkPresetModified(std::uint32_t id, std::uint32_t slot, const ParamDescriptor& desc);
    // The record's saved values to the parameters, with the change kind given (0: as a user's
    // edit; kOriginFromEngine: values the audio component already plays, told to nobody), then
    // the host rereads them.
    void ApplyStateRecord(const JuceVelmoraLib::PresetData& record, std::int32_t kind = 0);
    bool IsStateControl(std::uint32_t id) const;
    bool SendStateSyncStatus(int status);
    void EndStateSync(const char* reason);
    class DisplayHost;
    // A slot's instrument, parameters and GUI; its actions and samples manager are in
    // mSlotActions.
    struct SlotRecord
    {
        SlotRecord();
        ~SlotRecord();
        std::int32_t mInstrumentIndex = -1;
        std::string mDisplayName;   // the instrument whose parameter file is loaded
        std::string mGuiInstrument; // the instrument whose GUI is built (slots 1 and 2)
        std::vector<std::unique_ptr<InternalParam>> mInternalParameters;
        std::vector<std::unique_ptr<VstParam>> mVstParameters; // slots 1 and 2
        // The builder of the slot's GUI: it owns the listeners and shared components it made;
        // the component tree belongs to its root (the root view for slot 0, the adapter that
        // "Slot <n> View" owns for slots 1 and 2).
        std::unique_ptr<JuceVelmoraLib::DirovirarizOV::UIBuilder> mUIBuilder;
    };
    class NKSColorUpdaterTimer;

    void ApplyPosted(int kind, int changeKind, std::uint32_t id, const ParamValue& value);
    // Asks the host to reread the values. Within the host's own call into the controller (a
    // state, a parameter), where hosts hold their own locks, it waits for the message
    // thread's next turn when that turn is on the host's thread; a host that rereads the
    // values after its call is not asked.
    void RestartWithNewValues();
    // Marks a host's call into the controller on this thread.
    class HostCallScope
    {
    public:
        HostCallScope();
        ~HostCallScope();
        HostCallScope(const HostCallScope&) = delete;
        HostCallScope& operator=(const HostCallScope&) = delete;
        static bool Active();
    };
    // A MIDI controller helper moved (bank select, learn, the assigned parameter); message thread.
    Steinberg::tresult ApplyControllerMove(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value);
    // Every slot's samples manager hands its samples back to itself, so that the audio
    // component receives their paths again.
    void ResendSamples();
    // Deletes the slot GUIs, the builders and the root view (an open editor keeps a view
    // without root).
    void DeleteGui();
    // The VST2 host has the NKS extension's vendor calls.
    bool HostHasVendorCallbacks() const;
    // The slot's samples manager as the missing-sample popup sees it (null without one).
    SampleSourceAdapter* SampleSourceOf(std::uint32_t slot);
    // The popup forgets the slot's samples manager and its missing samples.
    void UnregisterSlotSamples(std::uint32_t slot);
    std::vector<std::uint32_t> ControlListenerIds() const;
    virtual void CreateUnitsAndProgramList();
    IControllerServices& Services();

    // Also JUCE's initialisation, counted under one lock: instances are made on any thread.
    PluginMessageThread::User mMessageThreadUser;
    ControllerMidi mMidiConfig{*this};
    InstrumentParamDescProxy mProxy;
    std::array<std::array<std::int32_t, kNbCommonControlParams>, 3> mCommonIds{};
    std::array<std::array<std::int32_t, kNbReservedVstParams>, 3> mReservedVstIds{};
    std::array<std::array<std::int32_t, kNbReservedInternalParams>, 3> mReservedInternalIds{};
    std::string mParamXML;
    std::string mActionsXML;
    std::string mControllersFile;
    std::string mGUIXML;
    std::atomic<bool> mInitialised{false};
    std::atomic<bool> mApplyingState{false};
    // A restart with new values waits in the message queue.
    std::atomic<bool> mRestartPosted{false};
    // The host rereads every value after it hands over a state (Ardour).
    bool mHostRereadsAfterState = false;
    // Set once the host hands a MIDI controller helper to the controller itself; until then the
    // helpers' moves come from the audio component, which every host gives them to.
    std::atomic<bool> mHostMovesHelpers{false};
    // Host parameters inside a begin/end edit of the GUI: the audio component's echoes of
    // their older values are not shown.
    std::vector<std::uint32_t> mEditedHostParams;
    bool mWrapperHost = false; // the maker's own wrapper hosts the plug-in
    std::atomic<int> mStateSyncStep{0};
    std::string mGUIFileName;
    JucedBaseView* mPlugView = nullptr; // the host's; forgotten in editorDestroyed
    bool mEditorAttached = false;       // between editorAttached and editorRemoved
    std::unique_ptr<JucedViewComp> mRootView;
    std::unique_ptr<NKSColorUpdaterTimer> mNKSColorUpdater;
    std::array<std::unique_ptr<SampleSourceAdapter>, 3> mSampleSources;
    NKSHostNotifier* mNKSHostNotifier = nullptr;
    struct AttachedFrame
    {
        Steinberg::IPlugFrame* mFrame = nullptr;
        Steinberg::Linux::IRunLoop* mLoop = nullptr; // one reference held
    };
    std::mutex mFramesMutex;
    std::vector<AttachedFrame> mFrames;
    void DetachAllPlugFrames();
    // The slot 0 host parameters a mappable source drives on the current mapping page.
    std::vector<std::uint32_t> MappedHostParamsOf(std::uint32_t paramId);
    std::uint32_t mRegistrationCounter = 8;
    std::array<SlotRecord, 3> mSlots;
    std::unique_ptr<IControllerServices> mServices;
    // The actions' view of the controller, and the actions of each slot (deleted before the
    // parameters they watch).
    std::unique_ptr<ParamActionHost> mActionHost;
    std::unique_ptr<ParamMappingMgr> mMappingMgr;
    std::array<std::array<std::int32_t, 14>, 3> mHelperTargets{};
    std::array<SlotParamActions, 3> mSlotActions;
    std::unique_ptr<MessageListener> mListener;
    std::unique_ptr<OutputMidiManager> mOutputMidiManager;
    std::unique_ptr<DisplayHost> mDisplayHost;
    std::unique_ptr<OutputHWDisplay> mHWDisplay;
    std::vector<std::uint32_t> mOutputMidiParamIds;
    std::vector<std::uint32_t> mListenedIds;
    JuceVelmoraLib::PresetData mCachedState;
    bool mStateReceived = false;
    // Used only while no preset manager exists.
    JuceVelmoraLib::PresetDataId mCurrentPresetId;
    std::vector<std::vector<JuceVelmoraLib::PresetDataId>> mSlotLists;
    bool mPresetModified = false;
    std::unique_ptr<StateSyncTimer> mStateSyncTimer;
};

} // namespace Velmora::WrapperLib
