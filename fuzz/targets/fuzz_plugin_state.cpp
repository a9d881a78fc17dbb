// Host states through the built bundle: the first byte picks the audio component's setState,
// the edit controller's setComponentState or its setState; the rest is the stream. A state the
// component accepts must load again from its getState and render finite blocks; a state the
// controller accepts must load again from the controller's getState.
#include "fuzz/bundlehost.h"
#include "fuzz/fuzzdriver.h"
#include "jucevelmoralib/src/preset/presetdata.h"

#include <memory>
#include <sstream>
#include <string>

namespace {

using HalxFuzz::BundleInstance;

std::unique_ptr<BundleInstance> gInstance;
std::unique_ptr<PluginTest::Block> gBlock;
std::string gDefaultComponentState;
std::string gDefaultControllerState;
long gAccepted = 0;

enum Part : std::uint8_t
{
    kComponent = 0,
    kControllerComponentState = 1,
    kController = 2
};

std::string Seed(Part part, const std::string& state)
{
    return std::string(1, static_cast<char>(part)) + state;
}

void AddSeed(Part part, const std::string& state)
{
    const std::string bytes = Seed(part, state);
    HalxFuzz::AddSeed(bytes.data(), bytes.size());
}

void Render(int blocks)
{
    PluginTest::Block& block = *gBlock;
    block.mEvents.Note(true, 0, 60, 0.9f);
    for (int n = 0; n < blocks; ++n)
    {
        gInstance->Process(block);
        block.mEvents.mEvents.clear();
    }
    block.mEvents.Note(false, 0, 60);
    gInstance->Process(block);
    block.mEvents.mEvents.clear();
}

// Every parameter the controller lists moved to a value of its own, through one block.
void MoveParameters()
{
    Steinberg::Vst::IEditController* controller = gInstance->mController;
    PluginTest::Block& block = *gBlock;
    const Steinberg::int32 count = controller->getParameterCount();
    for (Steinberg::int32 i = 0; i < count; ++i)
    {
        Steinberg::Vst::ParameterInfo info{};
        if (controller->getParameterInfo(i, info) != Steinberg::kResultOk)
            continue;
        if ((info.flags & Steinberg::Vst::ParameterInfo::kIsReadOnly) != 0)
            continue;
        const double value = static_cast<double>((i * 37) % 101) / 100.0;
        Steinberg::int32 index = 0;
        block.mChanges.addParameterData(info.id, index)->addPoint(0, value, index);
        controller->setParamNormalized(info.id, value);
    }
    gInstance->Process(block);
    block.mChanges.mQueues.clear();
}

// The component's state read as a preset record, every value moved, written again by the preset
// library; empty when the state is not such a record.
std::string MovedRecord(const std::string& state)
{
    using Velmora::JuceVelmoraLib::PresetData;
    try
    {
        PresetData preset;
        std::istringstream in(state);
        PresetData::LoadFromStream(preset, in);
        int n = 0;
        for (auto& [name, value] : preset.mValues)
            value = static_cast<float>((n++ * 37) % 101) / 100.0f;
        std::ostringstream out;
        PresetData::SaveToStream(out, preset);
        return out.str();
    }
    catch (const std::exception&)
    {
        return {};
    }
}

void Finish()
{
    gBlock.reset();
    gInstance.reset();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gInstance = std::make_unique<BundleInstance>();
    gBlock = std::make_unique<PluginTest::Block>(256);
    Render(2);
    gDefaultComponentState = BundleInstance::StateOf(gInstance->mComponent);
    gDefaultControllerState = BundleInstance::StateOf(gInstance->mController);
    if (gDefaultComponentState.empty())
        BundleInstance::Fail("the component gives no state", "");
    // Seeds: the states of a fresh instance, and of one with every parameter moved.
    AddSeed(kComponent, gDefaultComponentState);
    AddSeed(kControllerComponentState, gDefaultComponentState);
    AddSeed(kController, gDefaultControllerState);
    const std::string moved = MovedRecord(gDefaultComponentState);
    if (moved.empty() || !BundleInstance::Restore(gInstance->mComponent, moved))
        BundleInstance::Fail("the component refuses a preset record", "");
    AddSeed(kComponent, moved);
    AddSeed(kControllerComponentState, moved);
    MoveParameters();
    AddSeed(kController, BundleInstance::StateOf(gInstance->mController));
    BundleInstance::Restore(gInstance->mComponent, gDefaultComponentState);
    BundleInstance::Restore(gInstance->mController, gDefaultControllerState);
    for (const char* word : {"<?xml", "VelmoraPreset", "Halcyon", "PresetData", "params", "value=", "name="})
        HalxFuzz::AddDictionaryWord(word);
    HalxFuzz::AtFinish(Finish);
    std::atexit([] { std::fprintf(stderr, "fuzz_plugin_state: %ld states accepted\n", gAccepted); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string state(reinterpret_cast<const char*>(data) + 1, size - 1);
    // Every input starts from the fresh instance's states, so that a finding replays alone.
    BundleInstance::Restore(gInstance->mComponent, gDefaultComponentState);
    BundleInstance::Restore(gInstance->mController, gDefaultControllerState);
    switch (data[0] % 3)
    {
    case kComponent:
    {
        if (!BundleInstance::Restore(gInstance->mComponent, state))
            return 0;
        ++gAccepted;
        const std::string saved = BundleInstance::StateOf(gInstance->mComponent);
        if (saved.empty() || !BundleInstance::Restore(gInstance->mComponent, saved))
            BundleInstance::Fail("an accepted component state does not load again from getState", "");
        Render(2);
        return 0;
    }
    case kControllerComponentState:
        if (gInstance->RestoreComponentState(state))
            ++gAccepted;
        break;
    default:
        if (BundleInstance::Restore(gInstance->mController, state))
            ++gAccepted;
        break;
    }
    const std::string saved = BundleInstance::StateOf(gInstance->mController);
    if (!BundleInstance::Restore(gInstance->mController, saved))
        BundleInstance::Fail("the controller's own state does not load again", "");
    return 0;
}
