// Values that another value resets or reloads when it changes (an effect's type, a stereo FX
// unit's type, the sequencer's trigger mode, the manual trigger), through the built bundle: set
// with it they hold, also through a project saved and reopened; and the host hears of the values
// a type loads, in JUCE's VST3 hosting and through the VST3 host objects.
#include "src/tests/directinstance.h"
#include "src/tests/hoststate.h"
#include "src/tests/plugintesthost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace PluginTest;
using namespace Steinberg;

constexpr int kBlock = 512;

class ResettingValues : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sJuce = new juce::ScopedJuceInitialiser_GUI(); }
    static void TearDownTestSuite()
    {
        delete sJuce;
        sJuce = nullptr;
    }

    static std::unique_ptr<juce::AudioPluginInstance> Create()
    {
        juce::String error;
        auto instance = LoadBundle(48000.0, kBlock, &error);
        EXPECT_NE(instance, nullptr) << error;
        if (instance != nullptr)
            instance->prepareToPlay(48000.0, kBlock);
        return instance;
    }

    // The host's parameter of a name as a fresh instance gives it (a type renames its knobs):
    // parameters keep their places in the host's list.
    static juce::AudioProcessorParameter* Parameter(juce::AudioPluginInstance& instance, const juce::String& name)
    {
        static std::map<juce::String, int> places;
        if (places.empty())
        {
            auto fresh = Create();
            if (fresh == nullptr)
                return nullptr;
            const auto& all = fresh->getParameters();
            for (int i = 0; i < all.size(); ++i)
                places.emplace(all[i]->getName(64), i);
            fresh->releaseResources();
        }
        const auto found = places.find(name);
        if (found == places.end() || found->second >= instance.getParameters().size())
        {
            ADD_FAILURE() << "no parameter " << name;
            return nullptr;
        }
        return instance.getParameters()[found->second];
    }

    // Blocks with the message thread running between them, as a host plays (10 ms or more each).
    static void Run(juce::AudioPluginInstance& instance, int blocks)
    {
        juce::AudioBuffer<float> buffer(2, kBlock);
        for (int b = 0; b < blocks; ++b)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
            buffer.clear();
            juce::MidiBuffer midi;
            instance.processBlock(buffer, midi);
        }
    }

    // Runs blocks until the condition holds or 20 seconds have passed.
    template <class Condition>
    static bool RunUntil(juce::AudioPluginInstance& instance, Condition condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            Run(instance, 1);
        }
        return true;
    }

    static juce::ScopedJuceInitialiser_GUI* sJuce;
};

juce::ScopedJuceInitialiser_GUI* ResettingValues::sJuce = nullptr;

struct Value
{
    const char* name; // the host's parameter
    const char* key;  // its name in the saved records
    float value;
};

// For each parameter that resets or reloads others, the values it resets set together with it
// (in one block): they hold; saved, given to a fresh instance and saved again a few seconds of
// playing later, both halves of the host's state hold them, and so do the host's values.
TEST_F(ResettingValues, ValuesSetWithTheOneThatResetsThemHoldThroughAReopenedProject)
{
    struct Case
    {
        const char* what;
        Value resetting;
        std::vector<Value> kept;
    };
    const Case cases[] = {
        {"upper sequencer trigger mode",
         {"Upper Seq Trigger Mode", "PROG1_SeqTgMd", 1.0f},
         {{"Upper Seq Step 5 Trigger", "PROG1_SeqTg5", 1.0f}, {"Upper Seq Step 12 Trigger", "PROG1_SeqTg12", 1.0f}}},
        {"lower sequencer trigger mode",
         {"Lower Seq Trigger Mode", "PROG2_SeqTgMd", 1.0f},
         {{"Lower Seq Step 7 Trigger", "PROG2_SeqTg7", 1.0f}, {"Lower Seq Step 28 Trigger", "PROG2_SeqTg28", 1.0f}}},
        {"upper effect 1 type",
         {"Upper Effect 1 Type", "PROG1_Ef1Typ", 3.0f / 5.0f},
         {{"Upper Effect 1 Dry/Wet", "PROG1_Ef1DW", 0.25f}, {"Upper Effect 1 Output", "PROG1_Ef1Out", 0.4f}}},
        {"stereo FX 2 type",
         {"FX 2 Type", "FX2Typ", 0.75f},
         {{"FX 2 Dry/Wet", "FX2DW", 0.33f}, {"FX 2 Param 1", "FX2P1", 0.6f}}},
        {"upper manual trigger",
         {"Upper Seq Trigger", "PROG1_SeqTrBt", 1.0f},
         {{"Upper Seq Play Mode", "PROG1_SqPlMS", 1.0f}}},
    };
    const auto expectHeld = [](juce::AudioPluginInstance& instance, const Case& c, const char* when) {
        for (const char* half : {"IComponent", "IEditController"})
        {
            const auto values = StateOf(instance, half).mValues;
            for (const Value& v : c.kept)
            {
                const auto found = values.find(v.key);
                ASSERT_NE(found, values.end()) << c.what << ", " << when << ": " << half << " lacks " << v.key;
                EXPECT_NEAR(found->second, v.value, 1e-3f) << c.what << ", " << when << ": " << half << " " << v.key;
            }
        }
        for (const Value& v : c.kept)
        {
            if (auto* parameter = Parameter(instance, v.name))
            {
                EXPECT_NEAR(parameter->getValue(), v.value, 1e-3f) << c.what << ", " << when << ": host's " << v.name;
            }
        }
    };
    for (const Case& c : cases)
    {
        auto source = Create();
        ASSERT_NE(source, nullptr);
        for (const Value& v : c.kept)
            if (auto* parameter = Parameter(*source, v.name))
                parameter->setValueNotifyingHost(v.value);
        if (auto* parameter = Parameter(*source, c.resetting.name))
            parameter->setValueNotifyingHost(c.resetting.value);
        Run(*source, 300);
        expectHeld(*source, c, "set together");
        juce::MemoryBlock saved;
        source->getStateInformation(saved);

        auto reopened = Create();
        ASSERT_NE(reopened, nullptr);
        reopened->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
        Run(*reopened, 300);
        expectHeld(*reopened, c, "reopened");
        reopened->releaseResources();
        source->releaseResources();
    }
}

// A type chosen by the host loads the type's values, and the host's values of them follow: the
// reverb's dry/wet and size, the chorus's dry/wet and output on an effect line, and a step that a
// newly switched-on trigger mode clears.
TEST_F(ResettingValues, TheHostsValuesFollowTheValuesATypeLoads)
{
    struct Case
    {
        const char* what;
        std::vector<Value> before; // set a few blocks before
        Value chosen;
        std::vector<Value> loaded; // the host's values once it is chosen
    };
    const Case cases[] = {
        {"reverb on FX 2", {}, {"FX 2 Type", "", 0.75f}, {{"FX 2 Dry/Wet", "", 0.2f}, {"FX 2 Param 1", "", 0.8f}}},
        {"chorus on upper effect 1",
         {},
         {"Upper Effect 1 Type", "", 1.0f / 5.0f},
         {{"Upper Effect 1 Dry/Wet", "", 0.5f}, {"Upper Effect 1 Output", "", 0.75f}}},
        {"upper trigger mode on",
         {{"Upper Seq Step 5 Trigger", "", 1.0f}},
         {"Upper Seq Trigger Mode", "", 1.0f},
         {{"Upper Seq Step 5 Trigger", "", 0.0f}}},
    };
    for (const Case& c : cases)
    {
        auto instance = Create();
        ASSERT_NE(instance, nullptr);
        for (const Value& v : c.before)
            if (auto* parameter = Parameter(*instance, v.name))
                parameter->setValueNotifyingHost(v.value);
        Run(*instance, 20);
        if (auto* parameter = Parameter(*instance, c.chosen.name))
            parameter->setValueNotifyingHost(c.chosen.value);
        for (const Value& v : c.loaded)
        {
            auto* parameter = Parameter(*instance, v.name);
            ASSERT_NE(parameter, nullptr);
            EXPECT_TRUE(RunUntil(*instance, [&] { return std::fabs(parameter->getValue() - v.value) < 1e-3f; }))
                << c.what << ": the host's " << v.name << " reads " << parameter->getValue() << ", the type loaded "
                << v.value;
        }
        instance->releaseResources();
    }
}

// The controller's title of a host parameter; kNoParamId when none has it.
Vst::ParamID IdOfTitle(Vst::IEditController& controller, const std::string& title)
{
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        Vst::ParameterInfo info{};
        if (controller.getParameterInfo(i, info) != kResultOk)
            continue;
        std::string text;
        for (int k = 0; k < 128 && info.title[k] != 0; ++k)
            text.push_back(static_cast<char>(info.title[k]));
        if (text == title)
            return info.id;
    }
    return Vst::kNoParamId;
}

// Through the VST3 host objects: the edit controller tells the host that values changed
// (restartComponent with kParamValuesChanged) and answers the type's values, without handing
// them over as the user's edits (performEdit, which a host records as automation).
TEST(ResettingValuesHost, TheControllerTellsTheHostOfTheValuesATypeLoads)
{
    DirectInstance instance(kBlock, 48000.0);
    ASSERT_TRUE(instance.Valid()) << instance.Failure();
    auto* handler = new ComponentHandler();
    ASSERT_EQ(instance.Controller()->setComponentHandler(handler), kResultOk);
    Vst::IEditController& controller = *instance.Controller();
    const Vst::ParamID type = IdOfTitle(controller, "FX 2 Type");
    const Vst::ParamID dryWet = IdOfTitle(controller, "FX 2 Dry/Wet");
    const Vst::ParamID size = IdOfTitle(controller, "FX 2 Param 1");
    ASSERT_NE(type, Vst::kNoParamId);
    ASSERT_NE(dryWet, Vst::kNoParamId);
    ASSERT_NE(size, Vst::kNoParamId);
    // The host chooses the type: its value to the controller and to the component in a block.
    controller.setParamNormalized(type, 0.75);
    Block& block = instance.GetBlock();
    int32 index = 0;
    block.mChanges.addParameterData(type, index)->addPoint(0, 0.75, index);
    const auto told = [&] {
        const std::lock_guard<std::mutex> lock(handler->mMutex);
        for (int32 flags : handler->mRestarts)
            if ((flags & Vst::kParamValuesChanged) != 0)
                return true;
        return false;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(told() && std::fabs(controller.getParamNormalized(dryWet) - 0.2) < 1e-3) &&
           std::chrono::steady_clock::now() < end)
    {
        instance.Process();
        block.mChanges.ClearPoints();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(told()) << "the host was not told that values changed";
    EXPECT_NEAR(controller.getParamNormalized(dryWet), 0.2, 1e-3);
    EXPECT_NEAR(controller.getParamNormalized(size), 0.8, 1e-3);
    EXPECT_EQ(handler->EditedValue(dryWet), -1.0) << "a loaded value was handed over as the user's edit";
    EXPECT_EQ(handler->EditedValue(size), -1.0);
    controller.setComponentHandler(nullptr);
    handler->release();
}

} // namespace
