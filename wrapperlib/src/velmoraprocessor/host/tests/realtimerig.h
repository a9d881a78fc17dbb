#pragma once

// A processing rig for the real-time tests: the mock engine (or the real one) in slot 0, the
// controller's mapping manager with a macro (two mappings with amounts) and a direct knob, a
// MIDI-learn table the audio thread reads without locks, linked parameters and data blocks in
// both directions.

#include "basictools/resources.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"
#include "wrapperlib/src/params/parammappingmgr.h"
#include "wrapperlib/src/velmoraprocessor/host/tests/hosttestsupport.h"
#include "wrapperlib/src/velmoraprocessor/pluginsmanager.h"
#include "wrapperlib/src/velmoraprocessor/processdatamanager.h"
#include "wrapperlib/tests/fakeparammanager.h"
#include "wrapperlib/tests/wrappertestsupport.h"

#include <array>
#include <atomic>
#include <memory>

namespace RealTimeTest {

using namespace HostTest;
using Velmora::JuceVelmoraLib::IPresetManager;
using Velmora::JuceVelmoraLib::PresetBrowserController;

// Host layout indexes the mapping drives: sources and targets are the same ids on both sides.
constexpr std::uint32_t kMacro = Layout::kLocal; // 3: not sent to the engine
constexpr std::uint32_t kKnob = 5;               // one of the "VST_" controls
constexpr std::uint32_t kPlaces = 16 * 130;

// MIDI-learn records as the audio thread reads them: one word per place, written whole.
class LearnTable : public IMidiAssignments
{
public:
    LearnTable()
    {
        for (auto& entry : mEntries)
            entry.store(0);
    }
    // Message thread.
    void Assign(std::uint32_t place, std::uint32_t target, std::uint8_t low = 0, std::uint8_t high = 127,
                std::int32_t mode = 0)
    {
        const std::uint64_t word = 1ull << 63 | static_cast<std::uint64_t>(mode & 0xF) << 48 |
                                   static_cast<std::uint64_t>(high) << 40 | static_cast<std::uint64_t>(low) << 32 |
                                   target;
        mEntries[place % kPlaces].store(word, std::memory_order_release);
    }
    void Remove(std::uint32_t place) { mEntries[place % kPlaces].store(0, std::memory_order_release); }

    MidiAssignmentEntry GetAssignment(std::uint32_t place) const override
    {
        MidiAssignmentEntry entry;
        if (place >= kPlaces)
            return entry;
        const std::uint64_t word = mEntries[place].load(std::memory_order_acquire);
        if ((word >> 63) == 0)
            return entry;
        entry.mAssigned = true;
        entry.mTarget = static_cast<std::uint32_t>(word);
        entry.mMin = static_cast<std::uint8_t>(word >> 32);
        entry.mMax = static_cast<std::uint8_t>(word >> 40);
        entry.mTakeoverMode = static_cast<std::int32_t>((word >> 48) & 0xF);
        return entry;
    }
    bool ComputeValueFromCC(std::int32_t, std::int32_t, std::int32_t, float value, float& inOutValue) override
    {
        inOutValue = value; // immediate take-over
        return true;
    }

private:
    std::array<std::atomic<std::uint64_t>, kPlaces> mEntries;
};

class RealTimeComponent : public FakeAudioComponent
{
public:
    IMidiAssignments* GetMidiAssignments() override { return &mLearn; }
    LearnTable mLearn;
};

class FakeBrowser : public PresetBrowserController
{
public:
    bool SelectPartFromHardware(int, std::string& text) override
    {
        text = "Part";
        return true;
    }
};

class FakePresets : public IPresetManager
{
public:
    bool IsPresetLoading() override { return false; }
};

inline const char* MappingFile()
{
    return R"(<?xml version="1.0"?>
<rootnode>
  <param name="MacroMap1" dest_slot="current">
    <instrument name="Halx"><dest name="Gain"/><dest name="Mode"/></instrument>
  </param>
  <param name="Knob1" dest_slot="0" default_mapping="0" allow_empty="1">
    <dest name="Gain"/><dest name="Mode"/>
  </param>
</rootnode>)";
}

// The controller side: its parameters (slot 0 indexes as in the host layout) and the mapping.
struct MappingSide
{
    MappingSide()
    {
        pm.AddVst("Gain", 0.5f);
        pm.AddVst("Mode", 0.2f);
        pm.AddVst("Meter");
        ParamDescriptor& macro = pm.AddVst("Macro1", 0.0f); // index kMacro
        macro.mMappable = macro.mMapAssignable = true;
        macro.mMappingParamName = "MacroMap10";
        macro.mAmountParamName = "MacroAmt11";
        macro.mNbMapping = 2;
        macro.mMappedSlot = 0;
        pm.AddVst("Spare");
        ParamDescriptor& knob = pm.AddVst("Knob1", 0.0f); // index kKnob
        knob.mMappable = true;
        knob.mMappingParamName = "Knob1Map";
        knob.mMappedSlot = 0;
        pm.AddInternal("Dummy");
        pm.AddInternal("MIDI Assign");
        pm.AddInternal("CurrentParamIdSelectedForMidiCCAssignment", -1.0f);
        pm.AddInternalData("MacroMap10", -1).mIsMappingParam = true;
        pm.AddInternalData("MacroMap11", -1).mIsMappingParam = true;
        pm.AddInternal("MacroAmt11", 1.0f).mIsMappingAmountParam = true;
        pm.AddInternal("MacroAmt12", 0.0f).mIsMappingAmountParam = true;
        pm.AddInternalData("Knob1Map", -1).mIsMappingParam = true;
        pm.AddInternal("MapAssignModeOn");
        pm.AddInternal("MapControllerTab");
        pm.AddInternal("Macro Edited").mDiscreteValues = {"none", "M1"};
        pm.AddInternal("MacroAssignIndex").mDiscreteValues = {"off", "1", "2"};
        pm.AddInternal("CurrentMapAssignTargetParamId", -1.0f);
        pm.AddInternal("ControllerTabSelect1");
        pm.AddInternal("ControllerTabSelect2");
        pm.AddInternal("ControllerTabSelect3");
        pm.AddInternal("MIDI Controller");
        pm.BuildParams();
        presets.mState.mPreset.mId.mMode = 1;
        presets.SetPresetBrowserController(std::make_unique<FakeBrowser>());

        WrapperTest::WriteFile(dir.Path() + "/mapping.pref.xml", MappingFile());
        mgr = std::make_unique<ParamMappingMgr>(&pm, &pm.mProxy);
        pm.mMapping = mgr.get();
        Velmora::Resources* resources = Velmora::Resources::GetInstance();
        const std::string previous = resources->GetResourcesFolder();
        resources->SetResourcesFolder(dir.Path() + "/");
        mgr->Init(&presets);
        if (!previous.empty())
            resources->SetResourcesFolder(previous);
        Rebuild(0);
    }
    ~MappingSide()
    {
        for (int slot = 0; slot < 3; ++slot)
            mgr->ClearSlot(slot);
        presets.RemoveListener(mgr.get());
    }
    // Message thread: the mapping built again, the knob on one target or the other.
    void Rebuild(int round)
    {
        mgr->ClearSlot(0);
        mgr->LoadSlot(0, 7);
        mgr->AssignMapping(static_cast<std::int32_t>(pm.Id("Knob1")),
                           static_cast<std::int32_t>(pm.Id(round % 2 == 0 ? "Mode" : "Gain")), -1);
        pm.Set("MacroAmt11", round % 3 == 0 ? 1.0f : 0.75f);
    }

    WrapperTest::LogCapture log;
    WrapperTest::TempDir dir;
    WrapperTest::FakeParamManager pm;
    FakePresets presets;
    std::unique_ptr<ParamMappingMgr> mgr;
};

// The audio component, engine and managers of slot 0. The host's description is index 0 of
// the array; the controller's parameter model takes a later index.
struct EngineRig
{
    explicit EngineRig(bool realEngine)
    {
        auto* array = InstrumentParamDescArray::GetInstance();
        array->Resize(1);
        BuildInstrument(array->At(0), 0);
        InstrumentParamDesc& desc = array->At(0);
        desc.mVstParamDescriptors[kMacro].mMappable = true;
        desc.mVstParamDescriptors[kKnob].mMappable = true;
        Resources::GetInstance()->AddNewResourcesPath((realEngine ? kRealBin : kMockBin) + "/");
        descriptors.Add(realEngine ? "halcyonxProcessor.so" : "mockengine_v2.so", "Main", true);
        manager.SetLibraryRoot(realEngine ? kRealBundle : kMockBundle);
        mapping = std::make_unique<MappingSide>();
        component.mMapping = mapping->mgr.get();
        // Linked parameters: the macro also moves "Mode" (sent in the next block).
        component.mLinked[Vst(0, kMacro)] = {Vst(0, Layout::kMode)};
        initialised = manager.Init(&component, &descriptors);
        manager.LoadPlugIns(); // the real engine lacks the layout's test parameters
        if (realEngine)
            desc.SetDescriptorPlugInsBinding(Layout::kGain, 0);
        dataManager.SetUp(&component);
        dataManager.SetPlugInsManager(&manager);
        ProcessSetup setup;
        setup.mSampleRate = 48000.0f;
        mixer.GetProcessSetup() = setup;
        manager.SetUpProcessing(&setup);
        component.mHasProcessed = true;
        // Learned controllers: CC 7 and CC 1 of channel 1 on the macro and the knob.
        component.mLearn.Assign(7, Vst(0, kMacro));
        component.mLearn.Assign(1, Vst(0, kKnob), 10, 100);
    }

    PlugInHandler* Engine() { return manager.GetPlugInHandler(0); }

    // One host block with automation of the macro, the knob, gain and a learned controller.
    void Automate(HostBlock& block, int n)
    {
        block.mChanges.ClearPoints();
        const double phase = static_cast<double>(n % 64) / 64.0;
        for (int p = 0; p < 4; ++p)
        {
            block.mChanges.Add(Vst(0, kMacro), p * 100, phase);
            block.mChanges.Add(Vst(0, kKnob), p * 100 + 3, 1.0 - phase);
            block.mChanges.Add(Vst(0, Layout::kGain), p * 100 + 5, 0.25 * p);
        }
        block.mChanges.Add(Vst(0, Layout::kFirstHelper + 7), 10, phase);
        block.mChanges.Add(Vst(0, Layout::kFirstHelper + 1), 20, 1.0 - phase);
    }

    // Message thread: a data block for the engine.
    bool SendBlob(std::uint8_t fill)
    {
        std::uint8_t bytes[16];
        std::memset(bytes, fill, sizeof(bytes));
        return dataManager.PushParamDataFromProcessorNotify(Internal(0, Layout::kBlob), bytes, sizeof(bytes),
                                                            &manager);
    }

    RealTimeComponent component;
    ProcessorDescriptors descriptors;
    PlugInsManager manager;
    ProcessDataManager dataManager;
    PlugInsMixer mixer{&dataManager, &manager};
    std::unique_ptr<MappingSide> mapping;
    bool initialised = false;
};

} // namespace RealTimeTest
