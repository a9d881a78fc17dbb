/*
 * Turns parameter values into a choice of visible child modules and keeps that choice consistent
 * across slots. A value is read as a discrete index into the child list, and a slot that picks a
 * module makes any other slot holding it fall back to the empty index. The last index seen per
 * slot is remembered, because the controller already holds the new value when an update arrives.
 * The children must be loaded before updates can show anything, and listeners get a full report
 * once the whole GUI exists.
 */
#include "jucevelmoralib/src/widgets/modulation/modulemanager.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <algorithm>
#include <cstdlib>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

ModuleManager::ModuleManager(const std::string& name, IParameterControllerGenerator* generator,
                             const std::vector<std::uint32_t>& paramIds, int emptyIndex)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , mEmptyIndex(emptyIndex)
    , mIds(paramIds)
{
    // Counts slots, as the modules themselves arrive later as children.
    if (mIds.size() < 2)
        throw CException("Module Manager - This component must contain at least two modules",
                         "Velmora::JuceVelmoraLib::ModuleManager::ModuleManager", __LINE__);
    // Starting from empty makes the first update of a filled slot count as a change, so duplicates
    // in the initial values are resolved too: if both slots start on module 2, the one listed
    // first keeps it.
    mModulePerSlot.assign(mIds.size(), mEmptyIndex);
    mSignalModuleChanged = std::make_unique<SignalIntInt>();
    RegisterSignalIntInt("ModuleChanged", mSignalModuleChanged.get());
}

ModuleManager::~ModuleManager() = default;

std::unique_ptr<SmartComponent> ModuleManager::Create(const XmlNode* node, const std::string& name,
                                                      UIBuilderContext& context)
{
    int emptyIndex = 0;
    if (const XmlAttribute* empty = node->first_attribute("empty-index"))
        emptyIndex = static_cast<int>(std::strtol(std::string(empty->value(), empty->value_size()).c_str(), nullptr, 10));
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    std::vector<std::uint32_t> ids = parameters.ids;
    // A node with a single parameter yields one id here, which the constructor then refuses.
    if (ids.empty())
        ids.push_back(static_cast<std::uint32_t>(parameters.id));
    return std::make_unique<ModuleManager>(name, context.mParamControllerGenerator, ids, emptyIndex);
}

int ModuleManager::IndexOfSlot(std::size_t slot)
{
    IParameterController* controller = GetParamController(mIds[slot]);
    const int n = controller->GetNbDiscreteValues();
    if (n < 1)
        return 0;
    // With n = 4 the value 2/3 gives 2.67 and so index 2, while 1.0 gives 4 and needs the clamp to
    // reach the last index, 3.
    return std::clamp(static_cast<int>(static_cast<float>(n) * controller->GetValue()), 0, n - 1);
}

bool ModuleManager::IsShownBySlot(int module)
{
    for (std::size_t slot = 0; slot < mIds.size(); ++slot)
        if (IndexOfSlot(slot) == module)
            return true;
    return false;
}

void ModuleManager::EmitModuleChanged(int module, int shown)
{
    Emit(mSignalModuleChanged, module, shown);
}

void ModuleManager::UpdateAfterChildrenLoading()
{
    mModules.clear();
    for (const ChildEntry& entry : GetSmartChildren())
    {
        // The position among the children is the module index. The pointers do not own; the child
        // entries do.
        mModules.push_back(entry.mChild.get());
        entry.mChild->setAlwaysOnTop(true);
    }
    for (const std::uint32_t id : mIds)
        UpdateViewFromModel(id);
    for (std::size_t module = 0; module < mModules.size(); ++module)
        if (!IsShownBySlot(static_cast<int>(module)))
        {
            mModules[module]->setVisible(false);
            EmitModuleChanged(static_cast<int>(module), 0);
        }
    // Two slots give 0.5, so a later update puts slot 1 of a 400 px wide manager at x = 200.
    mSlotWidthRatio = 1.0f / static_cast<float>(mIds.size());
}

void ModuleManager::InitAfterAllGUILoaded(SmartComponent* /*root*/)
{
    // Unlike the layout in UpdateViewFromModel, this does not skip the empty index: a module at
    // that index is reported as shown while some slot is empty.
    for (std::size_t module = 0; module < mModules.size(); ++module)
        EmitModuleChanged(static_cast<int>(module), IsShownBySlot(static_cast<int>(module)) ? 1 : 0);
}

void ModuleManager::UpdateViewFromModel(std::uint32_t paramId)
{
    const auto found = std::find(mIds.begin(), mIds.end(), paramId);
    const int nbModules = static_cast<int>(mModules.size());
    const int chosen = found != mIds.end() ? IndexOfSlot(static_cast<std::size_t>(found - mIds.begin())) : -1;
    // An index past the modules is accepted only when it is the empty index. Otherwise the method
    // leaves before the slot's record changes, so the earlier layout stays.
    if (found == mIds.end() || (chosen > nbModules - 1 && chosen != mEmptyIndex))
    {
        CLog::GetInstance()->Log("parameters", kLogError, "Module Manager - Incorrect index value");
        return;
    }
    const auto slot = static_cast<std::size_t>(found - mIds.begin());
    const int previous = mModulePerSlot[slot];
    mModulePerSlot[slot] = chosen;
    if (chosen != mEmptyIndex && chosen != previous)
        for (std::size_t other = 0; other < mIds.size(); ++other)
        {
            if (other == slot || IndexOfSlot(other) != chosen)
                continue;
            // The other slot gives the module up: emptied by its own item count.
            const int n = GetParamController(mIds[other])->GetNbDiscreteValues();
            // Inverse of IndexOfSlot for the other slot: with empty index 3 and 6 items, 3 / 5 =
            // 0.6, which reads back as int(3.6) = 3.
            const float empty =
                n > 1 ? std::clamp(static_cast<float>(mEmptyIndex) / static_cast<float>(n - 1), 0.0f, 1.0f) : 0.0f;
            SetValueOfParam(mIds[other], empty, false);
            mModulePerSlot[other] = mEmptyIndex;
        }
    // The module this slot showed before is hidden only if no slot selects it now; this has to run
    // after the other slots were emptied.
    if (chosen != previous && previous != mEmptyIndex && previous >= 0 && previous < nbModules
        && !IsShownBySlot(previous))
    {
        mModules[static_cast<std::size_t>(previous)]->setVisible(false);
        EmitModuleChanged(previous, 0);
    }
    // All slots are laid out again, not just the changed one, so listeners may hear "shown" for a
    // module that was already visible.
    for (std::size_t i = 0; i < mIds.size(); ++i)
    {
        const int module = IndexOfSlot(i);
        if (module == mEmptyIndex || module < 0 || module >= nbModules)
            continue; // empty, or no module for that value
        SmartComponent* shown = mModules[static_cast<std::size_t>(module)];
        const int x = static_cast<int>(static_cast<float>(getWidth()) * mSlotWidthRatio * static_cast<float>(i));
        SetChildRelativeBounds(shown, x, shown->getY(), shown->getWidth(), shown->getHeight());
        shown->setBounds(x, shown->getY(), shown->getWidth(), shown->getHeight());
        shown->setVisible(true);
        EmitModuleChanged(module, 1);
    }
    repaint();
}

} // namespace Velmora::JuceVelmoraLib
