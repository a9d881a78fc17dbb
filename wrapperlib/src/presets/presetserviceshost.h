#pragma once

// The edit controller and its preset services, each through the other's interface:
// IControllerServices is what the controller calls of the services, IPresetServicesHost what the
// services ask of the controller (its parameters and their values, its description files, the
// slots' instruments and GUIs, the route of a change to the message thread, the end of a store
// download). Neither side includes the other.

#include "jucevelmoralib/src/preset/presetdata.h"
#include "wrapperlib/src/params/paramvalue.h"

#include <pluginterfaces/base/ftypes.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Steinberg::Vst {
class Parameter;
}

namespace Velmora::WrapperLib {

class BaseParameter;
class ISysExPresetImporter;
class InstrumentParamDescProxy;
class PresetManager;

// Services the controller calls during start-up and shut-down that are built elsewhere (the
// wrapper preset manager, the start-up services, the browser controller). The default answers log, once per controller, that the service is not there.
class IControllerServices
{
public:
    virtual ~IControllerServices() = default;
    virtual void LoadInitPreset() = 0;
    virtual void CheckParamXmlInstrumentIds() = 0;
    virtual void CreatePresetManager(const std::string& presetsFolder) = 0;
    virtual void CheckInstrumentsDatabase() = 0;
    virtual void ApplyPreferences() = 0;
    virtual void FinishPresetManagerSetUp() = 0;
    virtual void ResetHardwareFilterDisplay() = 0;
    virtual void SendUsageReport() = 0;
    virtual void SavePreferences() = 0;
    virtual void DeletePresetManager() = 0;
    // Program change / bank select: false when no browser controller answers.
    virtual bool SelectPreset(std::int32_t presetNumber) = 0;
    virtual bool SelectBank(std::int32_t bank) = 0;
    // True while the preset manager applies a preset's preload step or loads a preset.
    virtual bool IsPreloading() const = 0;
    virtual bool IsLoadingPreset() const = 0;
    // The wrapper's preset manager once created (null without one).
    virtual PresetManager* GetPresetManager() { return nullptr; }
    // The controller's editor shows or no longer does.
    virtual void SetEditorShown(bool /*shown*/) {}
};

class IPresetServicesHost
{
public:
    // Message kinds of PostParamToMessageThread.
    enum PostKind : int
    {
        kPostStore = 0,     // store the value, nothing goes back to the host or the audio component
        kPostSetParam = 1,  // the full route of SetParamFromX
        kPostApplyPreset = 2, // the preset manager's pending preset
        kPostSetParamAndEdit = 3, // SetParamFromX, then one begin, perform and end edit of a host parameter
        kPostControllerMove = 4, // a MIDI controller helper's value, as the host's setParamNormalized gives it
        kPostRestart = 5 // the restart requests made within a host's call into the controller
    };
    static constexpr std::uint32_t kNoId = 0xFFFFFFFFu;

    virtual ~IPresetServicesHost() = default;

    virtual InstrumentParamDescProxy& GetParamDescProxy() = 0;
    // The parameter object of an id (null when there is none).
    virtual BaseParameter* FindParam(std::uint32_t id) = 0;
    // The host's parameter object of a host id (null when there is none).
    virtual Steinberg::Vst::Parameter* HostParameterObject(std::uint32_t id) = 0;
    virtual float GetVstValue(std::uint32_t id) = 0;
    virtual void SetVstValue(std::uint32_t id, float value, std::int32_t kind) = 0;
    virtual bool GetInternalValue(std::uint32_t id, std::uint32_t& size, const void*& data) = 0;
    virtual ParamValue GetInternalValue(std::uint32_t id) = 0;
    virtual bool SetInternalValue(std::uint32_t id, std::uint32_t size, const void* data, std::int32_t kind) = 0;
    virtual bool SetParamFromX(std::int32_t kind, std::uint32_t id, const ParamValue& value) = 0;
    virtual void PostParamToMessageThread(int kind, int changeKind, std::uint32_t id, const ParamValue& value) = 0;
    virtual std::int32_t GetCommonControlId(std::size_t index, std::uint32_t slot = 0) const = 0;
    virtual std::int32_t GetReservedVstId(std::size_t index, std::uint32_t slot = 0) const = 0;
    virtual std::int32_t GetReservedInternalId(std::size_t index, std::uint32_t slot = 0) const = 0;
    // Ids of the parameters that the running instances of the product keep to themselves.
    virtual std::vector<std::uint32_t> RunningInstanceIds() = 0;

    virtual const std::string& GetParamXml() const = 0;
    virtual const std::string& GetGuiXml() const = 0;
    // The user's MIDI-learn file (the preferences file lies beside it).
    virtual std::string UserMidiLearnPath() const = 0;

    virtual Steinberg::tresult setStateFromPresetData(const JuceVelmoraLib::PresetData& record, bool clearApplying,
                                                      bool checkModified) = 0;
    virtual std::int32_t LoadSlotInstrument(std::uint32_t slot, std::int32_t instrumentIndex) = 0;
    virtual void BuildSlotGui(std::int32_t slot) = 0;

    virtual void OnStoreDownloadDone(std::int32_t productId, bool ok) = 0;
    virtual void OnStoreSyncDone(int flag) = 0;

    // The reader of system-exclusive preset banks that the preset manager imports with; null
    // when the controller has none.
    virtual ISysExPresetImporter* GetSysExPresetImporter() = 0;
};

} // namespace Velmora::WrapperLib
