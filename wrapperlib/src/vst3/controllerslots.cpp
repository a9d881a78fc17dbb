// The edit controller's slots 1 and 2: the instrument a multi preset loads into each, its
// parameters and GUI, and the sample parameters of the instruments of a preset.
#include "wrapperlib/src/vst3/basecontroller.h"

#include "basictools/clog.h"
#include "basictools/resources.h"
#include "basictools/xmltools.h"
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "wrapperlib/src/actions/samplesmanager.h"
#include "wrapperlib/src/gui/jucedviewcomp.h"
#include "wrapperlib/src/params/internalparamvalues.h"
#include "wrapperlib/src/presets/presetmanager.h"
#include "wrapperlib/src/velmoraprocessor/contentloader.h"
#include "wrapperlib/src/vst3/hostapplication.h"

#include <charconv>

namespace Velmora::WrapperLib {

namespace {

// Index passed to GetCommonControlId to find the slot choice parameter. The id that comes back
// belongs to slot 1, and slot 2 uses the id right after it.
constexpr std::size_t kCommonSlotChoice = 2;

// The position of the instrument among the choice's values; -1 when it is not one of them.
int ChoicePosition(const ParamDescriptor& desc, std::int32_t instrument, std::size_t& count)
{
    // The processor values take precedence, and the texts are searched only when there are none.
    // The count is filled in on both paths, even when the result is -1, and the first match wins
    // if a value occurs twice.
    if (!desc.mDiscreteProcessorValues.empty())
    {
        count = desc.mDiscreteProcessorValues.size();
        for (std::size_t k = 0; k < count; ++k)
            if (desc.mDiscreteProcessorValues[k] == instrument)
                return static_cast<int>(k);
        return -1;
    }
    count = desc.mDiscreteValues.size();
    for (std::size_t k = 0; k < count; ++k)
    {
        const std::string& text = desc.mDiscreteValues[k];
        std::int32_t value = 0;
        // The whole text has to be the number: "12" matches instrument 12, while "12 b" stops
        // early and an empty text gives an error, so both are passed over.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error == std::errc() && end == text.data() + text.size() && value == instrument)
            return static_cast<int>(k);
    }
    return -1;
}

} // namespace

// Replaces the slot's instrument when its display name differs from the recorded one, then posts
// the matching slot choice value in either case. Every path returns 0, including a wrong slot, a
// failed read and a caught exception, so the result tells a caller nothing; failures show up only
// in the log.
std::int32_t BaseController::LoadSlotInstrument(std::uint32_t slot, std::int32_t instrumentIndex)
{
    if (slot != 1 && slot != 2)
        return 0;
    try
    {
        SlotRecord& record = mSlots[slot];
        // A negative index is looked up as instrument 0, because the lookup takes an unsigned
        // number. The record below still stores the index as it was given.
        const std::string name =
            JuceVelmoraLib::GetInstrumentDisplayName(static_cast<std::uint32_t>(std::max(instrumentIndex, 0)));
        if (name != record.mDisplayName)
        {
            UnloadSlotGui(slot);
            // Stays -1 when the name is empty or no parameter file is found. The slot is then
            // still switched over, with -1 passed on in place of the instrument index.
            std::int32_t descriptors = -1;
            const std::string fileName = name + ".xml";
            std::string folder;
            if (!name.empty() && Resources::GetInstance()->FindFile(fileName, folder, false))
            {
                // A file that does not parse keeps the slot as it was, so that choosing the
                // instrument again tries again.
                const std::string path = folder + fileName;
                ContentLoader loader(instrumentIndex, {});
                if (loader.Load(path, GetHostApplicationName(hostContext)) == ContentLoader::kReadFailed)
                {
                    VLOG("param", kLogError, "The parameter file '", path, "' has not been parsed correctly");
                    return 0;
                }
                descriptors = instrumentIndex;
            }
            record.mDisplayName = name;
            // The outgoing instrument's samples and actions are dropped before the record takes
            // the new index and the new parameters, actions and MIDI assignments are created, so
            // the two instruments' actions don't mix in mSlotActions.
            UnregisterSlotSamples(slot);
            mSlotActions[slot].Clear();
            record.mInstrumentIndex = instrumentIndex;
            CreateAndAddAllParameters(slot, descriptors);
            CreateAndAddAllParamActions(slot, name);
            LoadSlotMidiAssignments(slot, name);
        }

        // Outside the name comparison, so choosing the instrument already in the slot still posts
        // its choice value. -1 means there is no such control.
        const std::int32_t choice = GetCommonControlId(kCommonSlotChoice);
        if (choice != -1)
        {
            VLOG("audio_engine", kLogNotice, "[Controller] set param SlotChoice to ", name, " on slot ", slot);
            const std::uint32_t id = static_cast<std::uint32_t>(choice) + slot - 1;
            if (BaseParameter* param = FindParam(id))
            {
                // The present value is the fallback: if the instrument is not among the choices,
                // the parameter is posted with the value it already has, or 0 if that is not a
                // float.
                float value = param->GetValue() != nullptr && param->GetValue()->IsFloat() ? param->GetValue()->GetFloat()
                                                                                           : 0.0f;
                std::size_t count = 0;
                const int k = ChoicePosition(mProxy.GetDescriptor(id), instrumentIndex, count);
                // The position is spread evenly over 0 to 1: the fourth of five choices has k = 3
                // and gives 3 / 4 = 0.75. A single choice gives 0, which avoids dividing by zero.
                if (k >= 0)
                    value = count > 1 ? static_cast<float>(k) / static_cast<float>(count - 1) : 0.0f;
                PostParamToMessageThread(kPostSetParam, 4, id, ParamValue(value));
            }
        }
        if (mRootView != nullptr)
            mRootView->NotifySlotActivated(1, static_cast<int>(slot) - 1);
    }
    catch (const std::exception& error)
    {
        VLOG("internal", kLogError, "LoadSlotInstrument ", slot, " : ", error.what());
    }
    catch (...)
    {
        VLOG("internal", kLogError, "LoadSlotInstrument ", slot, " : unknown exception");
    }
    return 0;
}

void BaseController::BuildSlotGui(std::int32_t slotNumber)
{
    if (slotNumber != 1 && slotNumber != 2)
        return;
    try
    {
        PresetManager* manager = GetPresetManager();
        if (manager == nullptr)
            return;
        // While a preset is loading, the slot's instrument is taken from the pending preset, since
        // mState still holds a different one.
        const JuceVelmoraLib::PresetData& preset =
            manager->IsPresetLoading() ? manager->GetPendingPreset() : manager->mState.mPreset;
        const auto slot = static_cast<std::uint32_t>(slotNumber);
        // The preset's slots count from 0 and hold only slots 1 and 2, whereas the controller's
        // mSlots is indexed by the slot number itself. Slot 2 therefore needs two entries here and
        // reads entry 1.
        if (preset.mSlots.size() < slot)
            return;
        const std::string name = JuceVelmoraLib::GetInstrumentDisplayName(
            static_cast<std::uint32_t>(std::max(preset.mSlots[slot - 1].mInstrumentIndex, 0)));
        SlotRecord& record = mSlots[slot];
        // Nothing is rebuilt when the GUI already belongs to this instrument. The name compared is
        // the GUI's own, separate from the display name that LoadSlotInstrument records.
        if (mRootView == nullptr || name == record.mGuiInstrument)
            return;
        UnloadSlotGui(slot);
        if (BuildSlotViews(slotNumber, name, false))
        {
            // Recorded only after a successful build, so a failed one is not mistaken for a
            // finished GUI on the next call.
            record.mGuiInstrument = name;
            return;
        }
        VLOG("gui", kLogError, "Building gui failed for ", name);
        // Clears whatever a failed build left behind before the root view is told. The slot number
        // it receives counts from 0.
        UnloadSlotGui(slot);
        if (mRootView != nullptr)
        {
            VLOG("gui", kLogError, "Building gui failed : send signal");
            mRootView->NotifySlotBuildGuiFailed(slotNumber - 1);
        }
    }
    catch (const std::exception& error)
    {
        VLOG("gui", kLogError, "BuildSlotGui ", slotNumber, " : ", error.what());
    }
    catch (...)
    {
        VLOG("gui", kLogError, "BuildSlotGui ", slotNumber, " : unknown exception");
    }
}

bool BaseController::GetSlotSampleParameters(std::int32_t instrumentIndex, SampleParameterNames& names)
{
    // A loaded instrument answers from its live actions: slot 0 for the product's own instrument,
    // otherwise the first slot whose recorded index matches.
    const SlotParamActions* actions = nullptr;
    if (instrumentIndex == JuceVelmoraLib::GetProductInstrumentIndex())
        actions = &mSlotActions[0];
    else
        for (std::size_t slot = 0; slot < mSlots.size() && actions == nullptr; ++slot)
            if (mSlots[slot].mInstrumentIndex == instrumentIndex)
                actions = &mSlotActions[slot];
    if (actions != nullptr)
    {
        // A loaded instrument without a samples manager has no sample parameters, so the search
        // ends here and does not go on to the description file.
        if (actions->mSamplesManager == nullptr)
            return false;
        names = actions->mSamplesManager->GetParameterNamesAndExtension();
        return true;
    }
    const std::string displayName =
        JuceVelmoraLib::GetInstrumentDisplayName(static_cast<std::uint32_t>(std::max(instrumentIndex, 0)));
    // For an instrument that is in no slot, the names are read from its description: display name
    // "Abc" leads to "Abc_actions.xml". This lets a preset's samples be handled without loading
    // its instruments.
    const std::string fileName = displayName + "_actions.xml";
    std::string folder;
    if (displayName.empty() || !Resources::GetInstance()->FindFile(fileName, folder, false))
        return false;
    const std::string path = folder + fileName;
    try
    {
        XmlDocument document;
        std::string buffer;
        XmlTools::ParseFile(path, document, buffer, false);
        const XmlNode* root = document.first_node(XmlTools::kRootNodeName);
        const XmlNode* node = root != nullptr ? root->first_node("samplesmanager") : nullptr;
        // A file without a samplesmanager node is an ordinary case, answered with false and no log
        // entry. The caller's names are left untouched.
        if (node == nullptr)
            return false;
        names = SamplesManager::ReadDescription(*node, displayName).mNames;
        return true;
    }
    catch (const std::exception& error)
    {
        VLOG("description", kLogError, "[XML] Error on parse file ", path, " : ", error.what());
    }
    catch (...)
    {
        VLOG("description", kLogError, "[XML] Error on parse file ", path);
    }
    return false;
}

namespace {

// Calls pass(names, prefix) for every instrument of the preset that has sample parameters.
template <class Pass>
void ForEachPresetInstrument(BaseController& controller, const JuceVelmoraLib::PresetData& preset,
                             SlotParamActions& mainActions, Pass&& pass)
{
    SampleParameterNames names;
    const std::int32_t instrument = preset.mId.mInstrumentIndex;
    if (instrument == JuceVelmoraLib::GetProductInstrumentIndex())
    {
        // Only when the product is itself instrument 1 are the preset's slots walked, each with
        // its own key prefix; two slots with the same instrument give two passes that differ in
        // prefix.
        if (instrument == 1)
        {
            // k is the slot number from 1, as GetSlotNames is given it, hence k - 1 for the
            // preset's entry. The size is read again on each turn, so a pass that added or removed
            // slots would change which ones are visited.
            for (std::size_t k = 1; k <= preset.mSlots.size(); ++k)
                if (controller.GetSlotSampleParameters(preset.mSlots[k - 1].mInstrumentIndex, names))
                    pass(names, JuceVelmoraLib::GetSlotNames(static_cast<int>(k), 1).key);
            return;
        }
        if (mainActions.mSamplesManager == nullptr)
            return;
        pass(mainActions.mSamplesManager->GetParameterNamesAndExtension(), std::string());
        return;
    }
    // A preset of an instrument other than the product's own is treated as a single one, with its
    // keys unprefixed.
    if (controller.GetSlotSampleParameters(instrument, names))
        pass(names, std::string());
}

} // namespace

void BaseController::CollectPresetSamples(JuceVelmoraLib::PresetData& preset, std::vector<SampleFileToExport>& out)
{
    // Slot 0's actions are handed over because mSlotActions is the controller's own state, which
    // the free helper does not reach by itself.
    ForEachPresetInstrument(*this, preset, mSlotActions[0],
                            [&](const SampleParameterNames& names, const std::string& prefix) {
                                SamplesManager::CollectSampleFiles(preset, out, names, prefix);
                            });
}

void BaseController::WritePresetSamples(JuceVelmoraLib::PresetData& preset, std::vector<BundleSampleEntry>& entries)
{
    // Goes through the same instruments and prefixes as CollectPresetSamples, so both directions
    // address the same preset keys. A change to the walk belongs in the shared helper, to keep
    // export and import in step.
    ForEachPresetInstrument(*this, preset, mSlotActions[0],
                            [&](const SampleParameterNames& names, const std::string& prefix) {
                                SamplesManager::ImportBundleSamples(preset, entries, names, prefix);
                            });
}

} // namespace Velmora::WrapperLib
