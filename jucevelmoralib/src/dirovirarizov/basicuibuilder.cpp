/*
 * Backs a GUI tree with parameters held in memory. A controller holds an id rather than a value
 * and looks its entry up on each call, so controllers of one id agree at once. Writes go to the
 * store, which on request calls the views listening to that id; CreateParameterController adds a
 * view there and the controller's destructor takes it out. Presets reach the same entries by name
 * through the wrapper. The builder and its controllers share one BasicManagers, released when the
 * last holder lets go.
 */
#include "jucevelmoralib/src/dirovirarizov/basicuibuilder.h"

#include "basictools/clog.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/midi/imidiassignmentmanager.h"
#include "jucevelmoralib/src/preset/ipresetmanager.h"
#include "jucevelmoralib/src/preset/presetdata.h"

#include <algorithm>
#include <cstring>
#include <iomanip>
#include <sstream>

namespace Velmora::JuceVelmoraLib::DirovirarizOV {

// ---- descriptors ----------------------------------------------------------------------------

void BasicParamDescriptor::SetData(const void* bytes, std::uint32_t size)
{
    // Set even for size 0, so an empty data value still counts as data in IsDataParam and is saved
    // as a string by FillParameter.
    hasData = true;
    data.assign(size, 0);
    if (bytes != nullptr && size > 0)
        std::memcpy(data.data(), bytes, size);
}

// The reference points into the map, so it must not be kept across Clear.
const BasicParamDescriptor& BasicParametersDescriptors::Get(std::uint32_t id) const
{
    const auto it = mEntries.find(id);
    return it != mEntries.end() ? it->second : mDefault;
}

BasicParamDescriptor* BasicParametersDescriptors::Find(std::uint32_t id)
{
    const auto it = mEntries.find(id);
    return it != mEntries.end() ? &it->second : nullptr;
}

void BasicParametersDescriptors::Set(std::uint32_t id, BasicParamDescriptor descriptor)
{
    // Replaces the whole entry, listeners included: views registered under this id are told of
    // later changes only if the new descriptor carries them.
    mEntries[id] = std::move(descriptor);
}

void BasicParametersDescriptors::Clear() { mEntries.clear(); }

// The value is stored as given, without clamping, and an unknown id is ignored. With notify the
// views are told even when the value is unchanged.
void BasicParametersDescriptors::SetValue(std::uint32_t id, float value, bool notify)
{
    BasicParamDescriptor* entry = Find(id);
    if (entry == nullptr)
        return;
    entry->value = value;
    if (notify)
        Notify(id);
}

void BasicParametersDescriptors::Notify(std::uint32_t id)
{
    // A view told may remove itself or others: walk a copy, skipping views that left.
    BasicParamDescriptor* entry = Find(id);
    if (entry == nullptr)
        return;
    const std::vector<IViewControlled*> views(entry->listeners.begin(), entry->listeners.end());
    for (IViewControlled* view : views)
    {
        // Looked up again on each turn, because the view just told may have cleared the store and
        // left the earlier pointer dangling.
        entry = Find(id);
        if (entry == nullptr)
            return;
        if (entry->listeners.count(view) != 0)
            view->UpdateViewFromModel(id);
    }
}

void BasicParametersDescriptors::AddListener(std::uint32_t id, IViewControlled* view)
{
    // Without an entry the view is not remembered, so the store has to be filled before
    // controllers are made. The listeners are a set, so adding a view twice still gives one call
    // per change.
    if (BasicParamDescriptor* entry = Find(id))
        entry->listeners.insert(view);
}

void BasicParametersDescriptors::RemoveListener(std::uint32_t id, IViewControlled* view)
{
    if (BasicParamDescriptor* entry = Find(id))
        entry->listeners.erase(view);
}

std::vector<std::pair<std::uint32_t, BasicParamDescriptor>> BasicParametersDescriptors::GetDescriptors() const
{
    return {mEntries.begin(), mEntries.end()};
}

std::int32_t BasicParametersDescriptors::FindIdByName(const std::string& name) const
{
    // Returns the id kept in the descriptor, not the map key, so a caller of Set must use the same
    // number for both if the result is to lead back to the entry.
    for (const auto& [id, entry] : mEntries)
        if (entry.name == name)
            return entry.id;
    return name == mDefault.name ? mDefault.id : -1;
}

// ---- managers -------------------------------------------------------------------------------

namespace {
std::mutex gManagersMutex;
// A weak pointer, so that this global does not itself keep the managers alive after the last
// builder and controller are gone.
std::weak_ptr<BasicManagers> gManagers;
} // namespace

BasicManagers::BasicManagers()
    : mPresetManager(BasicPresetManager::GetInstance())
    , mMidiAssignmentManager(std::make_unique<BasicMidiAssignmentManager>())
{
    // An adapter already installed on the preset manager is left in place.
    if (mPresetManager->GetPresetParamWrapper() == nullptr)
        mPresetManager->SetPresetParamWrapper(std::make_unique<BasicPresetParamWrapper>(mPresetManager));
}

BasicManagers::~BasicManagers()
{
    // Reset by hand so the MIDI manager goes while the preset manager still exists; left to the
    // member's own destruction, it would go after DestroyInstance.
    mMidiAssignmentManager.reset();
    BasicPresetManager::DestroyInstance();
}

std::shared_ptr<BasicManagers> BasicManagers::Acquire()
{
    // Held over both the lookup and the creation, so two threads that find no set cannot each make
    // one.
    const std::lock_guard<std::mutex> lock(gManagersMutex);
    std::shared_ptr<BasicManagers> managers = gManagers.lock();
    if (managers == nullptr)
    {
        managers = std::make_shared<BasicManagers>();
        gManagers = managers;
    }
    return managers;
}

bool BasicManagers::Exists()
{
    const std::lock_guard<std::mutex> lock(gManagersMutex);
    return !gManagers.expired();
}

// ---- controller -----------------------------------------------------------------------------

BasicParameterController::BasicParameterController(std::uint32_t paramId, IViewControlled* view,
                                                   std::shared_ptr<BasicManagers> managers)
    : IParameterController(paramId, view)
    , mManagers(std::move(managers))
{
}

BasicParameterController::~BasicParameterController()
{
    // Uses the current id, which is why Rebind moves the registration and the id together.
    BasicParametersDescriptors::GetInstance()->RemoveListener(GetParamId(), GetView());
}

const BasicParamDescriptor& BasicParameterController::Descriptor() const
{
    return BasicParametersDescriptors::GetInstance()->Get(GetParamId());
}

float BasicParameterController::GetValue() { return Descriptor().value; }

void BasicParameterController::GetData(const void*& data, std::uint32_t& size)
{
    // The caller gets a pointer into the store, not a copy. It holds until the entry's data is
    // next set or the entry is replaced or cleared.
    const BasicParamDescriptor& descriptor = Descriptor();
    data = descriptor.data.empty() ? nullptr : descriptor.data.data();
    size = static_cast<std::uint32_t>(descriptor.data.size());
}

std::string BasicParameterController::GetDataAsString()
{
    const BasicParamDescriptor& descriptor = Descriptor();
    return std::string(descriptor.data.begin(), descriptor.data.end());
}

bool BasicParameterController::HasName() const { return !Descriptor().name.empty(); }
bool BasicParameterController::IsDiscrete() const { return Descriptor().firstFlag; }
int BasicParameterController::GetNbDiscreteValues() const { return static_cast<int>(Descriptor().valueNames.size()); }

int BasicParameterController::GetDiscreteIndex()
{
    // Splits 0 to 1 into equal bands, one per name: with 4 names, 0.5 gives 2, while 1.0 gives 4
    // and is clamped to 3. Zero names return early because the clamp's upper limit would be -1,
    // below its lower one.
    const int count = GetNbDiscreteValues();
    if (count == 0)
        return 0;
    return std::clamp(static_cast<int>(static_cast<float>(count) * GetValue()), 0, count - 1);
}

bool BasicParameterController::IsResetable() const { return Descriptor().secondFlag; }
float BasicParameterController::GetDefaultValue() { return Descriptor().defaultValue; }
std::string BasicParameterController::GetName() const { return Descriptor().name; }
std::string BasicParameterController::GetDisplayName() { return Descriptor().shortText; }

std::string BasicParameterController::GetValueText()
{
    // A named value needs no view, and GetDiscreteIndex keeps the index inside the list. Otherwise
    // the view formats the number and the unit follows a space, as in "3 dB"; with neither names
    // nor a view the text is empty.
    const BasicParamDescriptor& descriptor = Descriptor();
    if (!descriptor.valueNames.empty())
        return descriptor.valueNames[static_cast<std::size_t>(GetDiscreteIndex())];
    if (GetView() != nullptr)
        return GetView()->GetValueAsText(GetParamId()) + " " + descriptor.unit;
    return {};
}

std::string BasicParameterController::GetUnitName() const { return Descriptor().unit; }
std::vector<std::string> BasicParameterController::GetDiscreteValues() const { return Descriptor().valueNames; }
const MappingTools::Mapping& BasicParameterController::GetMapping() const { return Descriptor().mapping; }
bool BasicParameterController::IsDataParam() const { return Descriptor().hasData; }

void BasicParameterController::SetValue(float value, bool notify)
{
    BasicParametersDescriptors::GetInstance()->SetValue(GetParamId(), value, notify);
}

void BasicParameterController::SetData(const void* bytes, std::uint32_t size, bool notify)
{
    // Goes through Find rather than Descriptor, since an absent id would otherwise reach the
    // shared default entry.
    auto* store = BasicParametersDescriptors::GetInstance();
    BasicParamDescriptor* entry = store->Find(GetParamId());
    if (entry == nullptr)
        return;
    entry->SetData(bytes, size);
    if (notify)
        store->Notify(GetParamId());
}

// ---- preset adapter -------------------------------------------------------------------------

void BasicPresetParamWrapper::ApplyParameter(const PresetData& preset, std::uint32_t parameterId)
{
    // Strings are searched first, so a name present in both maps is applied as data. A name in
    // neither leaves the entry as it was. The views are not told from here.
    BasicParamDescriptor* entry = BasicParametersDescriptors::GetInstance()->Find(parameterId);
    if (entry == nullptr)
        return;
    if (const auto data = preset.mStrings.find(entry->name); data != preset.mStrings.end())
        entry->SetData(data->second.data(), static_cast<std::uint32_t>(data->second.size()));
    else if (const auto value = preset.mValues.find(entry->name); value != preset.mValues.end())
        entry->value = value->second;
}

void BasicPresetParamWrapper::FillParameter(PresetData& preset, std::uint32_t parameterId)
{
    const BasicParamDescriptor& entry = BasicParametersDescriptors::GetInstance()->Get(parameterId);
    // Picks the map that ApplyParameter will find the name in again. The string is built from a
    // range, so zero bytes inside the data are kept.
    if (entry.hasData)
        preset.mStrings[entry.name] = std::string(entry.data.begin(), entry.data.end());
    else
        preset.mValues[entry.name] = entry.value;
}

std::string BasicPresetParamWrapper::GetParameterName(std::uint32_t parameterId)
{
    return BasicParametersDescriptors::GetInstance()->Get(parameterId).name;
}

std::int32_t BasicPresetParamWrapper::GetParameterChild(std::uint32_t parameterId)
{
    return BasicParametersDescriptors::GetInstance()->Get(parameterId).slot;
}

// The slot is ignored: the ids of all entries come back, in ascending order.
std::vector<std::uint32_t> BasicPresetParamWrapper::GetParameterIds(std::uint32_t /*slot*/)
{
    std::vector<std::uint32_t> ids;
    for (const auto& entry : BasicParametersDescriptors::GetInstance()->GetDescriptors())
        ids.push_back(entry.first);
    return ids;
}

std::string BasicPresetParamWrapper::GetVersion(int type)
{
    switch (type)
    {
    case 1: return "1.1.1.1";
    case 3: return "2.2";
    case 6: return "3.3";
    default: return {};
    }
}

// ---- builder --------------------------------------------------------------------------------

BasicUIBuilder::BasicUIBuilder(SmartComponent* root)
    : BasicUIBuilder(root, BasicManagers::Acquire())
{
}

// The base class is initialised before mManagers, so it reads the pointers before the move empties
// the parameter. The public constructor delegates here so that a single Acquire serves both.
BasicUIBuilder::BasicUIBuilder(SmartComponent* root, std::shared_ptr<BasicManagers> managers)
    : UIBuilder(managers->mPresetManager, managers->mMidiAssignmentManager.get(), root, 0)
    , mManagers(std::move(managers))
{
    // No browser controller behind these managers: the browser's widgets are plain components.
    SetBuildFlags(GetBuildFlags() | kBuildFlagNoPresetBrowser);
}

BasicUIBuilder::~BasicUIBuilder() = default;

IParameterController* BasicUIBuilder::CreateParameterController(std::uint32_t paramId, SmartComponent* /*owner*/,
                                                                IViewControlled* view)
{
    // The controller's constructor does not register the view, so the next line has to. Handing
    // over mManagers lets the controller keep the managers alive after the builder is gone.
    auto* controller = new BasicParameterController(paramId, view, mManagers);
    BasicParametersDescriptors::GetInstance()->AddListener(paramId, view);
    return controller;
}

void BasicUIBuilder::Rebind(IParameterController* controller, std::uint32_t newParamId)
{
    if (controller == nullptr)
        return;
    auto* store = BasicParametersDescriptors::GetInstance();
    // Must come before SetParamId, while the controller still reports the old id; otherwise the
    // view would stay registered there. The view is not refreshed with the new parameter's value
    // here.
    store->RemoveListener(controller->GetParamId(), controller->GetView());
    store->AddListener(newParamId, controller->GetView());
    controller->SetParamId(newParamId);
}

void BasicUIBuilder::DumpParameters()
{
    for (const auto& [id, descriptor] : BasicParametersDescriptors::GetInstance()->GetDescriptors())
    {
        std::ostringstream value;
        value << descriptor.value;
        std::ostringstream line;
        // setw covers just the next item and is repeated for each column, while left stays in
        // force for the line.
        line << "Param: " << std::left << std::setw(20) << descriptor.name << " - Id:" << std::setw(6) << id
             << " - Val: " << std::setw(6) << value.str();
        CLog::GetInstance()->LogMessage("gui", kLogNotice, line.str());
    }
}

std::uint32_t BasicUIBuilder::GetParamIdFromName(const std::string& /*ownerName*/, const std::string& parameterText,
                                                 bool& /*internal*/)
{
    // An unknown name gives -1, which becomes 4294967295 here. The flag passed by reference is
    // left as the caller set it.
    return static_cast<std::uint32_t>(BasicParametersDescriptors::GetInstance()->FindIdByName(parameterText));
}

} // namespace Velmora::JuceVelmoraLib::DirovirarizOV
