#pragma once

// The default builder and managers for a GUI built without a product layer (the sound store's
// pack view): a process-wide parameter store (empty unless a caller fills it), parameter
// controllers over it, a preset-parameter adapter, and the preset and MIDI assignment managers.
// The managers are shared: every parameter controller made for the tree keeps them, so a tree
// that outlives its builder never points at freed managers.

#include "basictools/csingleton.h"
#include "basictools/math/mapping/mappingtools.h"
#include "jucevelmoralib/src/dirovirarizov/iparametercontroller.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/preset/ipresetparamwrapper.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Velmora::JuceVelmoraLib {
class BasicPresetManager;
class BasicMidiAssignmentManager;
} // namespace Velmora::JuceVelmoraLib

namespace Velmora::JuceVelmoraLib::DirovirarizOV {

struct BasicParamDescriptor
{
    std::int32_t id = 0;
    std::int32_t slot = -1;
    std::string name;
    std::string shortText;
    bool firstFlag = false;
    bool secondFlag = true;
    float defaultValue = 0.5f;
    float value = 0.5f;
    std::string unit;
    std::vector<std::string> firstTexts;
    std::vector<std::string> valueNames;
    MappingTools::Mapping mapping{}; // 0 to 1, linear
    std::set<IViewControlled*> listeners;
    // The data value of a data parameter; a copy of a descriptor owns its own bytes.
    bool hasData = false;
    std::vector<std::uint8_t> data;

    // Copies the bytes (zeros for null bytes); size 0 stores none.
    void SetData(const void* bytes, std::uint32_t size);
};

class BasicParametersDescriptors : public CSingleton<BasicParametersDescriptors>
{
    friend class CSingleton<BasicParametersDescriptors>;

public:
    // The entry of the id, or the default descriptor for an absent id (never written).
    const BasicParamDescriptor& Get(std::uint32_t id) const;
    BasicParamDescriptor* Find(std::uint32_t id);
    // Adds or replaces an entry (callers that fill the store; tests).
    void Set(std::uint32_t id, BasicParamDescriptor descriptor);
    void Clear();
    std::size_t GetCount() const { return mEntries.size(); }

    // Stores the value of an existing entry and, with notify, tells its views; a view that
    // removes itself (or another) while being told is not called afterwards.
    void SetValue(std::uint32_t id, float value, bool notify);
    void Notify(std::uint32_t id);
    void AddListener(std::uint32_t id, IViewControlled* view);
    void RemoveListener(std::uint32_t id, IViewControlled* view);
    // (id, copy) for every entry in id order; each copy owns its bytes.
    std::vector<std::pair<std::uint32_t, BasicParamDescriptor>> GetDescriptors() const;
    // The id of the first entry so named; 0 for the empty name, else -1.
    std::int32_t FindIdByName(const std::string& name) const;

private:
    BasicParametersDescriptors() = default;
    std::map<std::uint32_t, BasicParamDescriptor> mEntries;
    BasicParamDescriptor mDefault;
};

// The preset manager, its parameter adapter and the MIDI manager of the default builders; one
// set exists while a builder or a controller made by one still uses it.
struct BasicManagers
{
    BasicManagers();
    ~BasicManagers();
    BasicPresetManager* mPresetManager;
    std::unique_ptr<BasicMidiAssignmentManager> mMidiAssignmentManager;

    // The current set, made when none is in use.
    static std::shared_ptr<BasicManagers> Acquire();
    static bool Exists();
};

class BasicParameterController : public IParameterController
{
public:
    BasicParameterController(std::uint32_t paramId, IViewControlled* view, std::shared_ptr<BasicManagers> managers);
    ~BasicParameterController() override;

    float GetValue() override;
    void GetData(const void*& data, std::uint32_t& size) override;
    std::string GetDataAsString() override;
    bool HasName() const override;
    bool IsDiscrete() const override;
    int GetNbDiscreteValues() const override;
    int GetDiscreteIndex() override;
    bool IsResetable() const override;
    float GetDefaultValue() override;
    int GetProcessorParamId() const override { return -1; }
    std::string GetName() const override;
    std::string GetDisplayName() override;
    std::string GetValueText() override;
    std::string GetUnitName() const override;
    std::vector<std::string> GetDiscreteValues() const override;
    const MappingTools::Mapping& GetMapping() const override;
    bool IsMidiAssignable() const override { return true; }
    bool IsMappable() const override { return false; }
    bool IsAutomatable() const override { return false; }
    bool MarksPresetModified() const override { return true; }
    bool IsDataParam() const override;
    bool BeginEdit() override { return true; }
    bool EndEdit() override { return true; }
    bool Select(bool) override { return false; }
    void SetValue(float value, bool notify) override;
    void SetData(const void* bytes, std::uint32_t size, bool notify) override;

private:
    const BasicParamDescriptor& Descriptor() const;
    std::shared_ptr<BasicManagers> mManagers;
};

class BasicPresetParamWrapper : public IPresetParamWrapper
{
public:
    using IPresetParamWrapper::IPresetParamWrapper;
    void ApplyParameter(const PresetData& preset, std::uint32_t parameterId) override;
    void FillParameter(PresetData& preset, std::uint32_t parameterId) override;
    std::string GetParameterName(std::uint32_t parameterId) override;
    std::int32_t GetParameterChild(std::uint32_t parameterId) override;
    std::vector<std::uint32_t> GetParameterIds(std::uint32_t slot) override;
    static std::string GetVersion(int type);
};

class BasicUIBuilder : public UIBuilder
{
public:
    explicit BasicUIBuilder(SmartComponent* root);
    ~BasicUIBuilder() override;

    IParameterController* CreateParameterController(std::uint32_t paramId, SmartComponent* owner,
                                                    IViewControlled* view) override;
    void Rebind(IParameterController* controller, std::uint32_t newParamId) override;
    void DumpParameters() override;
    std::uint32_t GetParamIdFromName(const std::string& ownerName, const std::string& parameterText,
                                     bool& internal) override;

    // The managers this builder's tree uses; who keeps the tree may keep them too.
    const std::shared_ptr<BasicManagers>& GetManagers() const { return mManagers; }

private:
    BasicUIBuilder(SmartComponent* root, std::shared_ptr<BasicManagers> managers);
    std::shared_ptr<BasicManagers> mManagers;
};

} // namespace Velmora::JuceVelmoraLib::DirovirarizOV
