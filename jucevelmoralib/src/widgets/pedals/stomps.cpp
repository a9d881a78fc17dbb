/*
 * Keeps a set of effect slots in which choosing an effect already used elsewhere swaps the two
 * slots. The constructor splits the parameters into slot parameters and two loading signals, and
 * UpdateAfterChildrenLoading files the effect components by slot and seeds mRemembered.
 * UpdateViewFromModel ignores changes until that is done; afterwards it resolves duplicates with
 * the remembered values, and when loading stops it fills empty slots and resets unselected
 * effects. Its slot and stop branches end in ShowSelectedEffects, which draws from the live
 * parameter values.
 */
#include "jucevelmoralib/src/widgets/pedals/stomps.h"

#include "basictools/cexception.h"
#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

Stomps::Stomps(const std::string& name, IParameterControllerGenerator* generator,
               const std::vector<std::uint32_t>& paramIds, int nbEffects, int emptyIndex)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , mNbEffects(nbEffects)
    , mEmptyIndex(emptyIndex)
{
    if (nbEffects < 0 || static_cast<std::size_t>(nbEffects) > paramIds.size())
        throw CException("Stomps " + name + " - nb-effects " + std::to_string(nbEffects) + " does not fit its "
                             + std::to_string(paramIds.size()) + " parameters",
                         "Velmora::JuceVelmoraLib::Stomps::Stomps", __LINE__);
    // The first nbEffects parameters are the slots, in order; the loading signals are found by
    // controller name instead.
    mSlotIds.assign(paramIds.begin(), paramIds.begin() + nbEffects);
    for (const ParamEntry& entry : mEntries)
    {
        if (entry.mController == nullptr)
            continue;
        const std::string paramName = entry.mController->GetName();
        if (paramName == "Stop Loading Stomps")
            mStopLoadingId = static_cast<int>(entry.mParamId);
        else if (paramName == "Start Loading Stomps")
            mStartLoadingId = static_cast<int>(entry.mParamId);
    }
    mSlots.assign(static_cast<std::size_t>(nbEffects), {});
}

Stomps::~Stomps() = default;

std::unique_ptr<SmartComponent> Stomps::Create(const XmlNode* node, const std::string& name, UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    std::vector<std::uint32_t> ids = parameters.ids;
    if (ids.empty())
        ids.push_back(static_cast<std::uint32_t>(parameters.id));
    const XmlAttribute* nbEffects = node->first_attribute("nb-effects");
    XmlTools::RequireAttribute(nbEffects, "Velmora::JuceVelmoraLib::Stomps::Create", __LINE__, "nb-effects");
    const int count =
        static_cast<int>(std::strtol(std::string(nbEffects->value(), nbEffects->value_size()).c_str(), nullptr, 10));
    // IndexOf never returns a negative number, so with the default of -1 no slot counts as empty.
    int emptyIndex = -1;
    if (const XmlAttribute* empty = node->first_attribute("empty-index"))
        emptyIndex = static_cast<int>(std::strtol(std::string(empty->value(), empty->value_size()).c_str(), nullptr, 10));
    return std::make_unique<Stomps>(name, context.mParamControllerGenerator, ids, count, emptyIndex);
}

void Stomps::UpdateAfterChildrenLoading()
{
    for (const ChildEntry& entry : GetSmartChildren())
    {
        if (entry.mName.rfind("Effect", 0) != 0)
            continue;
        // The last character of the name is the slot number, starting at 1: "Effect Delay 2" goes
        // to mSlots[1]. Within a slot, child order must match the parameter's discrete values.
        const int slot = StoiOrThrow(entry.mName.substr(entry.mName.size() - 1),
                                     "Velmora::JuceVelmoraLib::Stomps::UpdateAfterChildrenLoading");
        if (slot < 1 || slot > mNbEffects)
            continue;
        mSlots[static_cast<std::size_t>(slot - 1)].push_back(entry.mChild.get());
        entry.mChild->setVisible(false);
        entry.mChild->setAlwaysOnTop(true);
    }
    // Seeds an entry for each slot before mLoaded lets updates through, because the swap needs a
    // previous value from the first change on.
    for (const std::uint32_t id : mSlotIds)
        mRemembered[id] = GetParamController(id)->GetValue();
    mLoaded = true;
}

void Stomps::resizedChildren()
{
    SmartComponent::resizedChildren();
    if (!mSlots.empty())
        UpdateViewFromModel(kNoParam);
}

// Truncates count times value and clamps it, so that 1.0 falls on the last index and not one past
// it.
int Stomps::IndexOf(std::uint32_t paramId)
{
    IParameterController* controller = GetParamController(paramId);
    const int n = controller->GetNbDiscreteValues();
    if (n <= 0)
        return 0;
    return std::clamp(static_cast<int>(static_cast<float>(n) * controller->GetValue()), 0, n - 1);
}

// Uses mRemembered just for its slot ids; the comparison reads the current parameter values.
bool Stomps::IsSelected(int index)
{
    for (const auto& remembered : mRemembered)
        if (IndexOf(remembered.first) == index)
            return true;
    return false;
}

// Goes through the first slot's component for the effect and resets those of its direct children
// that are parameter-controlled.
void Stomps::ResetEffect(int index)
{
    if (mSlots.empty() || index < 0 || static_cast<std::size_t>(index) >= mSlots.front().size())
        return; // no effect component for that index
    for (const ChildEntry& entry : mSlots.front()[static_cast<std::size_t>(index)]->GetSmartChildren())
        if (auto* controlled = dynamic_cast<IViewControlled*>(entry.mChild.get()))
            controlled->ResetAllParamsToDefault(true);
}

void Stomps::UpdateViewFromModel(std::uint32_t paramId)
{
    if (!mLoaded)
        return;
    if (paramId == static_cast<std::uint32_t>(mStartLoadingId))
    {
        mLoading = true;
    }
    else if (paramId == static_cast<std::uint32_t>(mStopLoadingId))
    {
        mLoading = false;
        for (const std::uint32_t slot : mSlotIds)
        {
            // An empty slot takes the lowest effect not selected elsewhere. Setting the parameter
            // at once lets IsSelected count it when the next empty slot is filled.
            if (IndexOf(slot) != mEmptyIndex)
                continue;
            const int n = GetParamController(slot)->GetNbDiscreteValues();
            for (int i = 0; i < n; ++i)
                if (i != mEmptyIndex && !IsSelected(i))
                {
                    // Inverse of IndexOf: with n = 5, index 3 becomes 0.75, and 5 * 0.75 = 3.75
                    // truncates back to 3.
                    const float value = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
                    mRemembered[slot] = value;
                    SetValueOfParam(slot, value, false);
                    ResetEffect(i);
                    break;
                }
        }
        // Runs after the filling, so effects just given to a slot are no longer among the
        // unselected ones. The first slot's count stands for all slots.
        if (!mSlotIds.empty())
        {
            const int n = GetParamController(mSlotIds.front())->GetNbDiscreteValues();
            for (int i = 0; i < n; ++i)
                if (i != mEmptyIndex && !IsSelected(i))
                    ResetEffect(i);
        }
        ShowSelectedEffects();
        return;
    }
    const auto slot = std::find(mSlotIds.begin(), mSlotIds.end(), paramId);
    if (slot == mSlotIds.end())
        return;
    const auto position = static_cast<std::size_t>(slot - mSlotIds.begin());
    const int index = IndexOf(paramId);
    const auto& list = mSlots[position];
    // Switches on the button that is the effect's last child, but not between the start and stop
    // signals.
    if (!mLoading && index >= 0 && static_cast<std::size_t>(index) < list.size())
        if (auto* button = dynamic_cast<Button*>(list[static_cast<std::size_t>(index)]->GetLastSmartChild()))
            button->SetState(true);
    const float value = GetParamController(paramId)->GetValue();
    // mRemembered[paramId] still holds the value from before this change. If slot A had effect 2
    // and B had 4, setting A to 4 gives B the 2. Several slots may be empty at once, so the empty
    // index is left out.
    if (index != mEmptyIndex)
        for (auto& remembered : mRemembered)
            if (remembered.first != paramId && IndexOf(remembered.first) == index)
            {
                remembered.second = mRemembered[paramId];
                SetValueOfParam(remembered.first, remembered.second, false);
            }
    // Must follow the swap, which would otherwise hand the new value to the other slot and keep
    // the duplicate.
    mRemembered[paramId] = value;
    ShowSelectedEffects();
}

void Stomps::ShowSelectedEffects()
{
    for (auto& list : mSlots)
        for (SmartComponent* effect : list)
            effect->setVisible(false);
    for (std::size_t i = 0; i < mSlots.size(); ++i)
    {
        // mSlots and mSlotIds run in parallel; an index without a component leaves the slot blank.
        const int index = IndexOf(mSlotIds[i]);
        if (index >= 0 && static_cast<std::size_t>(index) < mSlots[i].size())
            mSlots[i][static_cast<std::size_t>(index)]->setVisible(true);
    }
}

} // namespace Velmora::JuceVelmoraLib
