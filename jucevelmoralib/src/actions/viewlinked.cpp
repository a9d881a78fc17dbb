/*
 * Keeps linked parameters in step by writing to the others when one of them changes. A change
 * arrives at UpdateViewFromModel, which drops it while linking is off, a preset loads or a
 * synchronisation is already running; otherwise Synchronise spreads the value as the mode demands.
 * SetActive switches linking and, when turning it on, lets each parameter act as the source in
 * turn to bring the list into line. Objects come from XML through CreateVL, which constructs first
 * and then calls Configure, since the attributes read there are checked against the finished list.
 */
#include "jucevelmoralib/src/actions/viewlinked.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/preset/ipresetmanager.h"

#include <algorithm>
#include <stdexcept>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kLocation = "Velmora::JuceVelmoraLib::ViewLinked::CreateVL";

std::string Value(const XmlAttribute* attribute) { return std::string(attribute->value(), attribute->value_size()); }

// The query keeps the manager pointer and not the context, so the manager must outlive it. With no
// builder or no manager it answers false.
ViewLinked::PresetLoadingQuery QueryOf(UIBuilderContext& context)
{
    IPresetManager* manager = context.mBuilder != nullptr ? context.mBuilder->GetPresetManager() : nullptr;
    return [manager] { return manager != nullptr && manager->IsPresetLoading(); };
}

bool StartAsUnlinked(const XmlNode* node, const std::string& title, UIBuilderContext& context)
{
    const XmlAttribute* attribute = node->first_attribute("start-as-unlinked");
    return attribute != nullptr && XmlTools::ReadBoolAttributeWithConstants(attribute, title, context.mNumberConstants);
}

std::vector<std::uint32_t> ListOf(const ParametersAttributes& parameters)
{
    if (!parameters.ids.empty())
        return parameters.ids;
    return {static_cast<std::uint32_t>(parameters.id)};
}

} // namespace

ViewLinked::ViewLinked(const std::string& name, IParameterControllerGenerator* generator,
                       const std::vector<std::uint32_t>& paramIds, PresetLoadingQuery presetLoading,
                       SynchronousMode mode)
    : ISmartComponentListener(name)
    , IViewControlled(generator, paramIds, nullptr)
    , mLinkedIds(paramIds)
    , mResetOnUnlink(paramIds.size(), false)
    , mPresetLoading(std::move(presetLoading))
    , mMode(mode)
{
    for (std::size_t i = 0; i < GetEntries().size(); ++i)
        GetEntries()[i].mActive = true;
    RegisterSlot<void(int)>("ToggleLinkedViewActive", [this](int active) { SetActive(active); });
    RegisterSlot<void(int, int)>("Parameter_NotifyIdx", [this](int index, int active) {
        // The index counts entries, so in ViewLinkedControlled the last one is the controlling
        // parameter. An index out of range is ignored.
        if (index >= 0 && static_cast<std::size_t>(index) < GetEntries().size())
            GetEntries()[static_cast<std::size_t>(index)].mActive = active > 0;
    });
}

SynchronousMode ViewLinked::GetSynchronousModeFromXml(const XmlNode* node)
{
    const XmlAttribute* mode = node->first_attribute("mode");
    if (mode == nullptr)
        return e_sync_notified;
    const std::string text = Value(mode);
    if (text == "notified")
        return e_sync_notified;
    if (text == "increasing")
        return e_sync_increasing;
    if (text == "discrete-increasing")
        return e_sync_discrete_increasing;
    throw CException("Unknown mode " + text + " for ViewLinked", kLocation, __LINE__);
}

void ViewLinked::Configure(const XmlNode* node, bool startAsUnlinked)
{
    // This has to come before the reset list is read: the reset flags are all still false here, so
    // starting unlinked leaves the parameter values alone. Passing 1 does nothing, as mActive
    // starts out true.
    SetActive(startAsUnlinked ? 0 : 1);
    if (const XmlAttribute* affinity = node->first_attribute("link-affinity"))
    {
        if (Value(affinity) != "min")
            throw CException("Unknown affinity " + Value(affinity) + " for ViewLinked", kLocation, __LINE__);
        mInOrderAffinity = false;
    }
    // Synchronise works with indices in this mode, which a continuous parameter does not have, so
    // such a list is refused when the object is built.
    if (mMode == e_sync_discrete_increasing)
        for (std::uint32_t id : mLinkedIds)
        {
            IParameterController* controller = Controller(id);
            if (controller == nullptr || !controller->IsDiscrete() || controller->GetNbDiscreteValues() < 1)
                throw CException("Trying to use the discrete inscreasing mode with non discrete parameters", kLocation,
                                 __LINE__);
        }
    if (const XmlAttribute* reset = node->first_attribute("rst-on-unlink"))
    {
        const std::string text = Value(reset);
        std::size_t start = 0;
        // The numbers are positions in the linked list, not parameter ids: "0;2" marks the first
        // and the third. Because of the <=, an empty text or a trailing semicolon yields one empty
        // piece, which std::stoll rejects and which ends as a CException.
        while (start <= text.size())
        {
            const std::size_t end = std::min(text.find(';', start), text.size());
            const std::string piece = text.substr(start, end - start);
            long long index = 0;
            try
            {
                index = std::stoll(piece);
            }
            catch (const std::exception&)
            {
                throw CException("[ViewLinked] Bad resettable idx " + piece, kLocation, __LINE__);
            }
            if (index < 0 || static_cast<std::size_t>(index) >= mResetOnUnlink.size())
                throw CException("[ViewLinked] Resettable idx bigger than param list size.", kLocation, __LINE__);
            mResetOnUnlink[static_cast<std::size_t>(index)] = true;
            start = end + 1;
        }
    }
}

std::unique_ptr<ViewLinked> ViewLinked::CreateVL(const XmlNode* node, const std::string& title,
                                                 PresetLoadingQuery presetLoading, UIBuilderContext& context)
{
    if (node == nullptr)
        throw std::runtime_error(std::string("Rapid xml node must not be null : ") + __FILE__ + ":" +
                                 std::to_string(__LINE__));
    const SynchronousMode mode = GetSynchronousModeFromXml(node);
    const bool unlinked = StartAsUnlinked(node, title, context);
    auto linked = std::make_unique<ViewLinked>(title, context.mParamControllerGenerator,
                                               ListOf(GetParametersAttributes(node, title, context)),
                                               std::move(presetLoading), mode);
    linked->Configure(node, unlinked);
    return linked;
}

std::unique_ptr<ViewLinked> ViewLinked::Create(const XmlNode* node, const std::string& title,
                                               UIBuilderContext& context)
{
    return CreateVL(node, title, QueryOf(context), context);
}

// The entry keeps the ownership of the controller; the result is null when no entry has that id.
IParameterController* ViewLinked::Controller(std::uint32_t paramId)
{
    for (ParamEntry& entry : GetEntries())
        if (entry.mParamId == paramId)
            return entry.mController.get();
    return nullptr;
}

void ViewLinked::UpdateViewFromModel(std::uint32_t paramId)
{
    // mBusy stops recursion, because Synchronise writes with notification and a notified view can
    // come back here. Nothing is spread during a preset load, so the values being loaded are not
    // overwritten by a linked one.
    if (!mActive || mBusy || (mPresetLoading && mPresetLoading()))
        return;
    Synchronise(paramId);
}

// Indices below are positions in the linked list; entries share them (the controlling
// parameter, when there is one, comes after the list).
void ViewLinked::Synchronise(std::uint32_t paramId)
{
    const auto found = std::find(mLinkedIds.begin(), mLinkedIds.end(), paramId);
    if (found == mLinkedIds.end())
        return;
    const auto k = static_cast<std::size_t>(found - mLinkedIds.begin());
    mBusy = true;
    VLOG("gui", kLogInfo, "Update view for param ", paramId, ", (idx:", k, ") on component ", GetListenerName());
    IParameterController* source = Controller(paramId);
    auto& entries = GetEntries();
    // A parameter whose entry is switched off does not act as the source in any mode.
    if (source != nullptr && k < entries.size() && entries[k].mActive)
    {
        const float v = source->GetValue();
        const int d = source->GetDiscreteIndex();
        for (std::size_t i = 0; i < mLinkedIds.size(); ++i)
        {
            if (i == k)
                continue;
            IParameterController* other = Controller(mLinkedIds[i]);
            if (other == nullptr)
                continue;
            const float current = other->GetValue();
            switch (mMode)
            {
            case e_sync_notified:
                // The exact comparison leaves out targets that already hold the value, which saves
                // a write and a notification.
                if (i < entries.size() && entries[i].mActive && current != v)
                    other->SetValue(v, true);
                break;
            case e_sync_increasing:
                // Later parameters are raised to at least v and earlier ones lowered to at most v.
                // With 0.2, 0.5, 0.6 and the middle one moved to 0.8, the last becomes 0.8; with
                // the middle one moved to 0.1, the first becomes 0.1.
                if ((i > k && current < v) || (i < k && current > v))
                    other->SetValue(v, true);
                break;
            case e_sync_discrete_increasing:
            {
                // Index d of a parameter of n values is the value d / (n - 1).
                const int n = other->GetNbDiscreteValues();
                // The index is carried over, not the value, as the parameters may differ in their
                // number of values. Index 2 for a target of 5 values gives 2 / 4 = 0.5; index 6
                // would give 1.5 and is cut to 1. A single value gives 0, which avoids a division
                // by zero.
                const float target = n > 1 ? std::clamp(static_cast<float>(d) / static_cast<float>(n - 1), 0.0f, 1.0f)
                                           : 0.0f;
                const int index = other->GetDiscreteIndex();
                if ((i > k && index < d) || (i < k && index > d))
                    other->SetValue(target, true);
                break;
            }
            }
        }
    }
    mBusy = false;
}

void ViewLinked::SetActive(int active)
{
    const bool on = active > 0;
    // Only a real change counts, so a repeated call neither resets nor synchronises again.
    if (on == mActive)
        return;
    mActive = on;
    if (!on)
    {
        // The marked parameters return to their defaults without notification. mActive is already
        // false here, so a reset cannot spread to the other parameters.
        for (std::size_t i = 0; i < mLinkedIds.size() && i < mResetOnUnlink.size(); ++i)
            if (mResetOnUnlink[i])
                if (IParameterController* controller = Controller(mLinkedIds[i]))
                    controller->SetValue(controller->GetDefaultValue(), false);
        return;
    }
    // A copy is sorted, so the positions in mLinkedIds stay valid. When all must be equal, the
    // first source decides: 0.7, 0.3, 0.5 in list order become 0.7, while the "min" affinity
    // starts from the smallest and gives 0.3. A missing controller sorts as 0.
    std::vector<std::uint32_t> order = mLinkedIds;
    if (!mInOrderAffinity)
        std::stable_sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
            IParameterController* ca = Controller(a);
            IParameterController* cb = Controller(b);
            return (ca != nullptr ? ca->GetValue() : 0.0f) < (cb != nullptr ? cb->GetValue() : 0.0f);
        });
    // The qualified call goes past the override in ViewLinkedControlled, whose test for the
    // controlling parameter is not needed for these ids.
    for (std::uint32_t id : order)
        ViewLinked::UpdateViewFromModel(id);
}

// ---- ViewLinkedControlled -----------------------------------------------------------------------

namespace {

std::vector<std::uint32_t> WithControl(std::vector<std::uint32_t> ids, std::uint32_t control)
{
    ids.push_back(control);
    return ids;
}

} // namespace

ViewLinkedControlled::ViewLinkedControlled(const std::string& name, IParameterControllerGenerator* generator,
                                           const std::vector<std::uint32_t>& paramIds, std::uint32_t controlId,
                                           PresetLoadingQuery presetLoading, SynchronousMode mode)
    : ViewLinked(name, generator, WithControl(paramIds, controlId), std::move(presetLoading), mode)
    , mControlId(controlId)
{
    // The base class was given the controlling parameter too, so that Controller can find it. It
    // must not be synchronised with the others, so it leaves the list, and the reset flags are
    // sized again to match.
    mLinkedIds.erase(std::remove(mLinkedIds.begin(), mLinkedIds.end(), controlId), mLinkedIds.end());
    mResetOnUnlink.assign(mLinkedIds.size(), false);
}

std::unique_ptr<ViewLinkedControlled> ViewLinkedControlled::CreateVL(const XmlNode* node, const std::string& title,
                                                                     PresetLoadingQuery presetLoading,
                                                                     UIBuilderContext& context)
{
    if (node == nullptr)
        throw std::runtime_error(std::string("Rapid xml node must not be null : ") + __FILE__ + ":" +
                                 std::to_string(__LINE__));
    const ParametersAttributes parameters = GetParametersAttributes(node, title, context);
    const std::vector<std::uint32_t> list = ListOf(parameters);
    // A parameter list, a "param" attribute and a non-negative id that differs from the first one
    // in the list are all required.
    if (parameters.ids.empty() || node->first_attribute("param") == nullptr || parameters.id < 0 ||
        static_cast<std::uint32_t>(parameters.id) == list.front())
        throw std::runtime_error("ViewLinkedControlled requires a paramId");
    const SynchronousMode mode = GetSynchronousModeFromXml(node);
    const bool unlinked = StartAsUnlinked(node, title, context);
    auto linked = std::make_unique<ViewLinkedControlled>(title, context.mParamControllerGenerator, list,
                                                         static_cast<std::uint32_t>(parameters.id),
                                                         std::move(presetLoading), mode);
    linked->Configure(node, unlinked);
    return linked;
}

std::unique_ptr<ViewLinkedControlled> ViewLinkedControlled::Create(const XmlNode* node, const std::string& title,
                                                                   UIBuilderContext& context)
{
    return CreateVL(node, title, QueryOf(context), context);
}

void ViewLinkedControlled::UpdateViewFromModel(std::uint32_t paramId)
{
    if (mBusy)
        return;
    // The controlling parameter switches linking even while a preset loads; the synchronisation
    // that would follow is still held back by the base class.
    if (paramId == mControlId)
    {
        if (IParameterController* controller = Controller(paramId))
            SetActive(controller->GetValue() > 0.0f ? 1 : 0);
        return;
    }
    ViewLinked::UpdateViewFromModel(paramId);
}

} // namespace Velmora::JuceVelmoraLib
