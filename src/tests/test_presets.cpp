// Presets through the built bundle: a preset saved by the wrapper preset manager loads into a
// JUCE-hosted instance with the sound of the values it was saved from, and every factory
// preset loads and sounds without NaN.
#include "src/tests/directinstance.h"
#include "wrapperlib/src/vst3/tests/controllertestsupport.h"

#include "jucevelmoralib/src/presetbrowser/database.h"

#include "basictools/resources.h"
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "wrapperlib/src/presets/controllerpresetservices.h"
#include "wrapperlib/src/vst3/basecontroller.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <thread>
#include <tuple>

namespace {

using namespace Steinberg;
using namespace Velmora;
using namespace Velmora::WrapperLib;
namespace fs = std::filesystem;
using ControllerTest::OnMessageThread;
using JuceVelmoraLib::PresetData;

// Both the bundle and the controller of this process write their user data here (the folder is
// read once per process, when the first instance starts).
const fs::path kUserData = ControllerTest::MakeUserDataFolder("halx_presets_bundle_");

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// The factory presets as the bundle carries them.
const fs::path kBundlePresets = fs::path(HALX_BUNDLE_DIR) / "Contents/Resources/presets";
const fs::path kInitPreset = kBundlePresets / "Halx V3/Factory/Keys/Soft Electric";

// Bound of the waits on the bundle's own threads: far above what they take, so that only a
// plug-in that never gets there fails.
constexpr auto kPatience = std::chrono::seconds(60);

class BundlePresets : public ::testing::Test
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
        int classes = 0;
        auto instance = PluginTest::LoadBundle(kRate, kBlock, &error, &classes);
        EXPECT_EQ(classes, 1);
        if (classes == 0)
            return nullptr;
        EXPECT_NE(instance, nullptr) << error;
        if (instance != nullptr)
            instance->prepareToPlay(kRate, kBlock);
        return instance;
    }

    static std::vector<float> Render(juce::AudioPluginInstance& instance, int blocks, juce::MidiBuffer first = {})
    {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer(2, kBlock);
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            juce::MidiBuffer midi = b == 0 ? first : juce::MidiBuffer();
            instance.processBlock(buffer, midi);
            out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + kBlock);
        }
        return out;
    }

    static float Peak(const std::vector<float>& samples)
    {
        float peak = 0.0f;
        for (float s : samples)
            peak = std::max(peak, std::fabs(s));
        return peak;
    }

    static bool HasNaN(const std::vector<float>& samples)
    {
        return std::any_of(samples.begin(), samples.end(), [](float s) { return !std::isfinite(s); });
    }

    static void LoadAsState(juce::AudioPluginInstance& instance, const std::string& record)
    {
        ASSERT_TRUE(PluginTest::LoadPresetRecordAsState(instance, record));
    }

    // Plays until the restored state sounds (the audio component waits for the controller),
    // then lets every voice end for that long.
    static bool WaitUntilPlaying(juce::AudioPluginInstance& instance, double silenceSeconds = 2.0)
    {
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < kPatience)
        {
            juce::MidiBuffer midi;
            midi.addEvent(juce::MidiMessage::noteOn(1, 48, 0.9f), 0);
            const std::vector<float> out = Render(instance, 40, midi);
            juce::MidiBuffer off;
            off.addEvent(juce::MidiMessage::noteOff(1, 48), 0);
            Render(instance, 1, off);
            if (Peak(out) > 1e-3f && !HasNaN(out))
            {
                juce::MidiBuffer silence;
                silence.addEvent(juce::MidiMessage::allNotesOff(1), 0);
                silence.addEvent(juce::MidiMessage::allSoundOff(1), 0);
                Render(instance, static_cast<int>(kRate * silenceSeconds / kBlock), silence);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // What a listener hears of a phrase of two held notes: its mean loudness and its
    // brightness (the slope energy against the signal energy, high for a bright filter). Both
    // are averages, so free-running modulation phases do not count.
    struct Character
    {
        double loudness = 0;
        double brightness = 0;
    };

    static Character Phrase(juce::AudioPluginInstance& instance, std::vector<float>* audio = nullptr)
    {
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, 57, 0.8f), 0);
        midi.addEvent(juce::MidiMessage::noteOn(1, 64, 0.8f), 0);
        std::vector<float> out = Render(instance, 120, midi);
        juce::MidiBuffer off;
        off.addEvent(juce::MidiMessage::noteOff(1, 57), 0);
        off.addEvent(juce::MidiMessage::noteOff(1, 64), 0);
        Render(instance, 40, off);
        double energy = 0;
        double slope = 0;
        for (std::size_t i = 1; i < out.size(); ++i)
        {
            energy += static_cast<double>(out[i]) * out[i];
            const double d = static_cast<double>(out[i]) - out[i - 1];
            slope += d * d;
        }
        Character c;
        c.loudness = std::sqrt(energy / static_cast<double>(out.size()));
        c.brightness = energy > 0 ? std::sqrt(slope / energy) : 0;
        if (audio != nullptr)
            *audio = std::move(out);
        return c;
    }

    static double Relative(double a, double b) { return std::fabs(a - b) / std::max({a, b, 1e-9}); }

    static juce::AudioProcessorParameter* ParamWithId(juce::AudioPluginInstance& instance, std::uint32_t id)
    {
        for (auto* parameter : instance.getParameters())
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter))
                if (hosted->getParameterID() == juce::String(static_cast<juce::int64>(id)))
                    return parameter;
        return nullptr;
    }

    // Three phrases: free-running modulation makes one differ from the next by up to a fifth.
    static Character Average(juce::AudioPluginInstance& instance, std::vector<float>* out)
    {
        Character sum;
        for (int i = 0; i < 3; ++i)
        {
            const Character one = Phrase(instance, i == 0 ? out : nullptr);
            sum.loudness += one.loudness / 3;
            sum.brightness += one.brightness / 3;
        }
        return sum;
    }

    // The state chunk of the audio component ("IComponent") or of the edit controller
    // ("IEditController"), as the host saves it: each half's own values, read from it at once.
    static PresetData StateOf(juce::AudioPluginInstance& instance, const char* half)
    {
        PresetData record;
        juce::MemoryBlock current;
        instance.getStateInformation(current);
        auto xml = juce::AudioProcessor::getXmlFromBinary(current.getData(), static_cast<int>(current.getSize()));
        juce::XmlElement* child = xml != nullptr ? xml->getChildByName(half) : nullptr;
        if (child == nullptr)
        {
            ADD_FAILURE() << "no state of " << half;
            return record;
        }
        juce::MemoryBlock bytes;
        bytes.fromBase64Encoding(child->getAllSubText());
        std::istringstream text(std::string(static_cast<const char*>(bytes.getData()), bytes.getSize()));
        try
        {
            PresetData::LoadFromStream(record, text);
        }
        catch (const std::exception& error)
        {
            ADD_FAILURE() << "the state of " << half << " does not read: " << error.what();
        }
        return record;
    }

    // Renders in real time with the message threads running (the host's and the plug-in's), for
    // that long.
    static void RunFor(juce::AudioPluginInstance& instance, double seconds, double rate = kRate)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        juce::AudioBuffer<float> buffer(2, kBlock);
        while (std::chrono::steady_clock::now() < until)
        {
            juce::MidiBuffer none;
            instance.processBlock(buffer, none);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(static_cast<int>(1000.0 * kBlock / rate));
        }
    }

    // The ids of the product's host parameters by name, from its own contents file.
    static std::map<std::string, std::uint32_t> HostParameterIds();

    static juce::ScopedJuceInitialiser_GUI* sJuce;
};

juce::ScopedJuceInitialiser_GUI* BundlePresets::sJuce = nullptr;

std::string ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The product's edit controller with its preset services, in this process.
class ProductController : public BaseController
{
public:
    ProductController()
    {
        InitFileNames("halcyonx_vst3.xml");
        auto services = std::make_unique<ControllerPresetServices>(*this);
        mServices = services.get();
        SetServices(std::move(services));
    }
    ControllerPresetServices* mServices = nullptr;
};

std::map<std::string, std::uint32_t> BundlePresets::HostParameterIds()
{
    static const std::map<std::string, std::uint32_t> ids = [] {
        std::map<std::string, std::uint32_t> found;
        Resources::GetInstance()->AddNewResourcesPath(std::string(HALX_BUNDLE_DIR) + "/Contents/Resources/");
        auto* host = new PluginTest::HostApplication();
        {
            ProductController controller;
            EXPECT_EQ(controller.initialize(host), kResultOk);
            const auto& proxy = controller.GetParamDescProxy();
            for (std::uint32_t i = 0; i < proxy.GetNbVstParams(0); ++i)
            {
                const std::string& name = proxy.GetDescriptor(InternalParamIds::MakeParamId(0, i, false)).mName;
                std::uint32_t index = 0;
                if (proxy.GetParamIdFromName(0, name, index) && !InternalParamIds::IsInternalParam(index))
                    found[name] = index;
            }
            controller.terminate();
        }
        host->release();
        return found;
    }();
    return ids;
}

TEST_F(BundlePresets, ASavedPresetSoundsTheSameInASecondInstance)
{
    // The values that make the sound, by name.
    const std::vector<std::pair<std::string, float>> sound = {
        {"PROG1_LpfCut", 0.2f}, {"PROG1_LpfRes", 0.55f}, {"PROG1_Env1Att", 0.2f}, {"Volume", 0.7f}};

    // Saved by the wrapper preset manager from the values of a controller.
    Resources::GetInstance()->AddNewResourcesPath(std::string(HALX_BUNDLE_DIR) + "/Contents/Resources/");
    auto* host = new PluginTest::HostApplication();
    std::string presetPath;
    std::vector<std::pair<std::uint32_t, float>> ids;
    std::map<std::string, std::uint32_t> hostIds;
    {
        ProductController controller;
        ASSERT_EQ(controller.initialize(host), kResultOk);
        PresetManager* manager = controller.GetPresetManager();
        ASSERT_NE(manager, nullptr);
        for (const auto& [name, value] : sound)
        {
            std::uint32_t index = 0;
            ASSERT_TRUE(controller.GetParamDescProxy().GetParamIdFromName(0, name, index)) << name;
            ASSERT_FALSE(InternalParamIds::IsInternalParam(index)) << name << " is a host parameter";
            ids.emplace_back(index, value);
        }
        PresetData preset;
        preset.mId.mName = "Saved Sound";
        preset.mId.mPack = "Tests";
        preset.mId.mInstrumentIndex = JuceVelmoraLib::GetProductInstrumentIndex();
        bool saved = false;
        OnMessageThread([&] {
            for (const auto& [id, value] : ids)
                controller.SetParamFromX(0, id, ParamValue(value));
            saved = manager->Save(preset, 0);
        });
        ASSERT_TRUE(saved);
        presetPath = manager->mState.mPreset.mId.GetFilePath(
            manager->mPresetsRoot + "/" +
            JuceVelmoraLib::GetInstrumentDisplayName(static_cast<std::uint32_t>(preset.mId.mInstrumentIndex)));
        EXPECT_FALSE(controller.IsPresetModified()) << "saved: the preset is current and unmodified";
        for (std::uint32_t i = 0; i < controller.GetParamDescProxy().GetNbVstParams(0); ++i)
        {
            const std::string& name =
                controller.GetParamDescProxy().GetDescriptor(InternalParamIds::MakeParamId(0, i, false)).mName;
            std::uint32_t index = 0;
            if (controller.GetParamDescProxy().GetParamIdFromName(0, name, index) &&
                !InternalParamIds::IsInternalParam(index))
                hostIds[name] = index;
        }
        controller.terminate();
    }
    host->release();
    std::ifstream file(presetPath, std::ios::binary);
    ASSERT_TRUE(file.good()) << presetPath;
    const std::string record((std::istreambuf_iterator<char>(file)), {});

    PresetData savedPreset;
    ASSERT_TRUE(PresetData::ReadPresetFile(presetPath, savedPreset, false, true));

    // The reference: an instance given the same values by the host. A fresh instance starts on
    // the init preset, so the host sets every value of the saved sound, after the init preset.
    auto reference = Create();
    auto loaded = Create();
    auto plain = Create();
    ASSERT_TRUE(reference && loaded && plain);
    ASSERT_TRUE(WaitUntilPlaying(*reference));
    std::size_t set = 0;
    for (const auto& [name, value] : savedPreset.mValues)
    {
        const auto id = hostIds.find(name);
        if (id == hostIds.end())
            continue;
        if (auto* parameter = ParamWithId(*reference, id->second))
        {
            parameter->setValue(value);
            ++set;
        }
    }
    ASSERT_GT(set, 100u);
    for (const auto& [id, value] : ids)
        ASSERT_NE(ParamWithId(*reference, id), nullptr) << id;
    ASSERT_TRUE(WaitUntilPlaying(*reference));
    ASSERT_TRUE(WaitUntilPlaying(*plain));
    LoadAsState(*loaded, record);
    ASSERT_TRUE(WaitUntilPlaying(*loaded));

    std::vector<float> audio;
    // Free-running modulation makes one phrase differ from the next by up to a fifth: three
    // phrases each.
    const auto average = [](juce::AudioPluginInstance& instance, std::vector<float>* out) {
        Character sum;
        for (int i = 0; i < 3; ++i)
        {
            const Character one = Phrase(instance, i == 0 ? out : nullptr);
            sum.loudness += one.loudness / 3;
            sum.brightness += one.brightness / 3;
        }
        return sum;
    };
    const Character expected = average(*reference, nullptr);
    const Character actual = average(*loaded, &audio);
    const Character defaults = average(*plain, nullptr);
    EXPECT_FALSE(HasNaN(audio));
    EXPECT_GT(Peak(audio), 0.01f);
    EXPECT_LT(Relative(expected.loudness, actual.loudness), 0.15) << "the loaded preset sounds as it was saved";
    EXPECT_LT(Relative(expected.brightness, actual.brightness), 0.15);
    EXPECT_GT(std::max(Relative(expected.loudness, defaults.loudness), Relative(expected.brightness, defaults.brightness)),
              0.4)
        << "the saved sound is not the one a fresh instance starts on";
    // The host rereads the values when the plug-in asks it to, once its state call is over.
    const auto hostHasThem = [&] {
        for (const auto& [id, value] : ids)
            if (std::fabs(ParamWithId(*loaded, id)->getValue() - value) > 1e-4f)
                return false;
        return true;
    };
    for (int i = 0; i < 200 && !hostHasThem(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    for (const auto& [id, value] : ids)
        EXPECT_NEAR(ParamWithId(*loaded, id)->getValue(), value, 1e-4) << id;
}

// A fresh instance, in a user data folder without presets, brings the bundle's factory presets
// there: the browser's database lists them, the featured file gives the init preset, and both
// halves of the instance start on it: the host reads its values from the edit controller, the
// audio component holds the same, and the engine plays them.
TEST_F(BundlePresets, AFreshInstanceInstallsTheFactoryPresetsAndStartsOnTheInitPreset)
{
    const fs::path& bundlePresets = kBundlePresets;
    const fs::path presets = kUserData / "Velmora/Presets";
    // Whatever an earlier test of this process installed or saved goes: no instance is alive.
    fs::remove_all(presets);
    auto instance = Create();
    ASSERT_TRUE(instance);
    // Both halves as they are once the instance exists: no block rendered yet.
    const PresetData component = StateOf(*instance, "IComponent");
    const PresetData controller = StateOf(*instance, "IEditController");
    std::map<juce::AudioProcessorParameter*, float> hostView;
    for (auto* parameter : instance->getParameters())
        hostView[parameter] = parameter->getValue();

    // Every file of the bundle, in the user's folder with the same bytes.
    std::size_t factoryFiles = 0;
    for (const auto& entry : fs::recursive_directory_iterator(bundlePresets))
    {
        if (!entry.is_regular_file())
            continue;
        const fs::path relative = fs::relative(entry.path(), bundlePresets);
        EXPECT_EQ(ReadBytes(presets / relative), ReadBytes(entry.path())) << relative;
        factoryFiles += relative.string().rfind("Halx V3/Factory/", 0) == 0 ? 1 : 0;
    }
    ASSERT_GE(factoryFiles, 50u);
    EXPECT_EQ(ReadBytes(presets / "presets.featured.xml"), ReadBytes(bundlePresets / "Halx V3/presets.featured.xml"))
        << "the shared featured file is the product's";

    // The browser's scan lists them as factory presets, once the instance's full update has
    // ended (its mark in the shared database goes back to "0").
    {
        JuceVelmoraLib::Database db((presets / "db.db3").string());
        std::string mark;
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < kPatience)
        {
            mark.clear();
            db.executeText("SELECT value FROM Status WHERE name = 'DBUpdate'", mark);
            if (mark == "0")
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_EQ(mark, "0") << "the instance's database update ends";
        std::string count;
        std::string featuredRow;
        db.executeText("SELECT COUNT(*) FROM Preset_Id pi JOIN Packs p ON p.key_id = pi.pack WHERE p.factory = 1",
                       count);
        // Featured first in the browser's order.
        db.executeText("SELECT name FROM Preset_Id WHERE featured_idx = 1", featuredRow);
        EXPECT_EQ(count, std::to_string(factoryFiles));
        EXPECT_EQ(featuredRow, "Soft Electric");
        std::string initRow;
        db.executeText("SELECT p.name || '/' || pi.name FROM Preset_Id pi JOIN Packs p ON p.key_id = pi.pack "
                       "WHERE pi.name = 'Soft Electric'",
                       initRow);
        EXPECT_EQ(initRow, "Keys/Soft Electric");
    }

    // The init preset is the featured file's first item.
    auto featured = juce::parseXML(juce::File(juce::String((presets / "presets.featured.xml").string())));
    ASSERT_NE(featured, nullptr);
    ASSERT_NE(featured->getChildByName("item"), nullptr);
    const std::string init = featured->getChildByName("item")->getStringAttribute("path").toStdString();
    EXPECT_EQ(init, "/Halx V3/Factory/Keys/Soft Electric");
    PresetData preset;
    ASSERT_TRUE(PresetData::ReadPresetFile(presets.string() + init, preset, false, true));

    // What the host read when the instance was made, and what each half holds: the init
    // preset, value for value.
    const std::map<std::string, std::uint32_t> ids = HostParameterIds();
    std::size_t distinct = 0;
    std::size_t checked = 0;
    for (const auto& [name, value] : preset.mValues)
    {
        const auto id = ids.find(name);
        if (id == ids.end())
            continue;
        auto* parameter = ParamWithId(*instance, id->second);
        ASSERT_NE(parameter, nullptr) << name;
        EXPECT_NEAR(hostView[parameter], value, 1e-4) << name << " (host)";
        distinct += std::fabs(parameter->getDefaultValue() - value) > 1e-3f ? 1 : 0;
        ++checked;
    }
    ASSERT_GT(checked, 100u);
    ASSERT_GE(distinct, 10u) << "the init preset is no default sound";
    for (const PresetData* half : {&component, &controller})
    {
        SCOPED_TRACE(half == &component ? "audio component" : "edit controller");
        EXPECT_EQ(half->mId.mPack, "Keys");
        EXPECT_EQ(half->mId.mName, "Soft Electric");
        for (const auto& [name, value] : preset.mValues)
        {
            const auto held = half->mValues.find(name);
            ASSERT_NE(held, half->mValues.end()) << name;
            EXPECT_NEAR(held->second, value, 1e-6) << name;
        }
    }

    // The engine: the sound of an instance that the host gives the init preset's values after
    // it was restored to another sound, and not the sound of that other one.
    const std::string other = ReadBytes(presets / "Halx V3/Factory/Basses/Round Sub");
    ASSERT_FALSE(other.empty());
    auto reference = Create();
    auto contrast = Create();
    ASSERT_TRUE(reference && contrast);
    LoadAsState(*reference, other);
    LoadAsState(*contrast, other);
    ASSERT_TRUE(WaitUntilPlaying(*reference));
    ASSERT_TRUE(WaitUntilPlaying(*contrast));
    for (const auto& [name, value] : preset.mValues)
        if (const auto id = ids.find(name); id != ids.end())
            ParamWithId(*reference, id->second)->setValue(value);
    ASSERT_TRUE(WaitUntilPlaying(*reference));
    std::vector<float> audio;
    const Character expected = Average(*reference, nullptr);
    const Character actual = Average(*instance, &audio);
    const Character elsewhere = Average(*contrast, nullptr);
    EXPECT_FALSE(HasNaN(audio));
    EXPECT_GT(Peak(audio), 0.01f);
    EXPECT_LT(Relative(expected.loudness, actual.loudness), 0.15) << "a fresh instance plays the init preset";
    EXPECT_LT(Relative(expected.brightness, actual.brightness), 0.15);
    EXPECT_GT(std::max(Relative(expected.loudness, elsewhere.loudness),
                       Relative(expected.brightness, elsewhere.brightness)),
              0.4)
        << "the other sound is not the init preset's";
}

// A host that sets values as soon as the instance exists (a project's automation start, its own
// defaults) keeps them: each half holds the init preset when its initialize returns, and nothing
// applies it again a moment later. Driven directly, as a host does: initialize, connect, set
// the values on the edit controller and in the first block, then run.
TEST_F(BundlePresets, ValuesTheHostSetsAtOnceAreNotOverwrittenByTheInitPreset)
{
    const std::map<std::string, std::uint32_t> ids = HostParameterIds();
    // Read from the bundle: this test may run before any instance installed the presets.
    PresetData preset;
    ASSERT_TRUE(PresetData::ReadPresetFile(kInitPreset.string(), preset, false, true));
    const std::vector<std::pair<std::string, float>> set = {
        {"PROG1_LpfCut", 0.13f}, {"PROG1_LpfRes", 0.61f}, {"PROG1_Env1Att", 0.27f}, {"Volume", 0.33f}};
    for (const auto& [name, value] : set)
    {
        ASSERT_EQ(ids.count(name), 1u) << name;
        ASSERT_EQ(preset.mValues.count(name), 1u) << name;
        ASSERT_GT(std::fabs(preset.mValues.at(name) - value), 0.05f) << name << ": not the init preset's value";
    }
    const auto componentValues = [](Vst::IComponent* component) {
        auto* stream = new PluginTest::ByteStream();
        EXPECT_EQ(component->getState(stream), kResultOk);
        std::istringstream text(stream->mBytes);
        stream->release();
        PresetData record;
        PresetData::LoadFromStream(record, text);
        return record;
    };

    IPluginFactory* factory = PluginTest::LoadFactory(PluginTest::kModule);
    ASSERT_NE(factory, nullptr);
    auto* host = new PluginTest::HostApplication();
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    factory->createInstance("kqzVLMRHALX3Proc", Vst::IComponent::iid, reinterpret_cast<void**>(&component));
    factory->createInstance("kqzVLMRHALX3Ctrl", Vst::IEditController::iid, reinterpret_cast<void**>(&controller));
    ASSERT_TRUE(component != nullptr && controller != nullptr);

    ASSERT_EQ(component->initialize(host), kResultOk);
    {
        const PresetData at = componentValues(component);
        EXPECT_EQ(at.mId.mName, "Soft Electric");
        for (const auto& [name, value] : preset.mValues)
            EXPECT_NEAR(at.mValues.count(name) != 0 ? at.mValues.at(name) : -1.0f, value, 1e-6) << name;
    }
    ASSERT_EQ(controller->initialize(host), kResultOk);
    for (const auto& [name, value] : preset.mValues)
    {
        if (const auto id = ids.find(name); id != ids.end())
        {
            EXPECT_NEAR(controller->getParamNormalized(id->second), value, 1e-6) << name;
        }
    }

    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    component->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&componentPoint));
    controller->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&controllerPoint));
    ASSERT_TRUE(componentPoint != nullptr && controllerPoint != nullptr);
    componentPoint->connect(controllerPoint);
    controllerPoint->connect(componentPoint);

    Vst::IAudioProcessor* processor = nullptr;
    component->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&processor));
    ASSERT_NE(processor, nullptr);
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, kBlock, kRate};
    EXPECT_EQ(processor->setupProcessing(setup), kResultOk);
    component->activateBus(Vst::kAudio, Vst::kOutput, 0, true);
    component->activateBus(Vst::kEvent, Vst::kInput, 0, true);
    component->setActive(true);
    processor->setProcessing(true);

    PluginTest::Block block(kBlock);
    for (const auto& [name, value] : set)
    {
        controller->setParamNormalized(ids.at(name), value);
        Steinberg::int32 index = 0;
        block.mChanges.addParameterData(ids.at(name), index)->addPoint(0, value, index);
    }
    processor->process(block.mData);
    block.mChanges.mQueues.clear();
    // Blocks and time for whatever either half still has on its way.
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1500))
    {
        processor->process(block.mData);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const PresetData after = componentValues(component);
    for (const auto& [name, value] : set)
    {
        EXPECT_NEAR(controller->getParamNormalized(ids.at(name)), value, 1e-6) << name << " (edit controller)";
        EXPECT_NEAR(after.mValues.count(name) != 0 ? after.mValues.at(name) : -1.0f, value, 1e-6)
            << name << " (audio component)";
    }
    // A state written right after a block holds that block's values, before the message
    // thread forwarded them.
    for (const float volume : {0.71f, 0.52f, 0.9f})
    {
        Steinberg::int32 index = 0;
        block.mChanges.addParameterData(ids.at("Volume"), index)->addPoint(0, volume, index);
        processor->process(block.mData);
        block.mChanges.mQueues.clear();
        const PresetData now = componentValues(component);
        EXPECT_NEAR(now.mValues.count("Volume") != 0 ? now.mValues.at("Volume") : -1.0f, volume, 1e-6);
    }

    processor->setProcessing(false);
    component->setActive(false);
    controllerPoint->disconnect(componentPoint);
    componentPoint->disconnect(controllerPoint);
    controller->terminate();
    component->terminate();
    controllerPoint->release();
    componentPoint->release();
    processor->release();
    controller->release();
    component->release();
    host->release();
    factory->release();
    // The module stays loaded: its message thread ends with the last instance.
}

// The insert effect knobs take the names of the chosen effect, and the host hears that their
// titles changed: choosing Distortion on the upper program's first line calls the first knob
// "Upper Effect 1 Drive" in the host, choosing no effect gives it back "Upper Effect 1 Param 1".
TEST_F(BundlePresets, EffectKnobsTakeTheNamesOfTheEffectAndTheHostIsTold)
{
    struct TitleListener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.parameterInfoChanged)
                ++mInfoChanges;
        }
        std::atomic<int> mInfoChanges{0};
    };
    auto instance = Create();
    ASSERT_TRUE(instance);
    ASSERT_TRUE(WaitUntilPlaying(*instance, 0.1));
    const auto named = [&](const juce::String& name) -> juce::AudioProcessorParameter* {
        for (auto* parameter : instance->getParameters())
            if (parameter->getName(128) == name)
                return parameter;
        return nullptr;
    };
    juce::AudioProcessorParameter* type = named("Upper Effect 1 Type");
    juce::AudioProcessorParameter* knob = named("Upper Effect 1 Param 1");
    ASSERT_NE(type, nullptr);
    ASSERT_NE(knob, nullptr);
    const int types = type->getNumSteps();
    ASSERT_EQ(types, 6);
    TitleListener listener;
    instance->addListener(&listener);
    int told = 0;
    const auto titleBecomes = [&](const juce::String& title) {
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        {
            // The host takes the plug-in's restart request on its message thread.
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
            if (knob->getName(128) == title && listener.mInfoChanges.load() > told)
                return true;
        }
        return false;
    };
    type->setValueNotifyingHost(2.0f / static_cast<float>(types - 1)); // Distortion
    EXPECT_TRUE(titleBecomes("Upper Effect 1 Drive")) << knob->getName(128);
    EXPECT_GT(listener.mInfoChanges.load(), 0) << "the host was not told that the titles changed";
    told = listener.mInfoChanges.load();
    type->setValueNotifyingHost(0.0f);
    EXPECT_TRUE(titleBecomes("Upper Effect 1 Param 1")) << knob->getName(128);
    EXPECT_GT(listener.mInfoChanges.load(), told);
    instance->removeListener(&listener);
}

// A project saved with effects reopens with them as they were: every value of an effect goes
// back with its type (the type's defaults are for a type a user picks), in the sound and in the
// state the instance saves again after its threads have run for a few seconds. The values are
// set in one go with their types, as a host's automation or a preset does, at the rates where
// one such go once lost them.
TEST_F(BundlePresets, ARestoredStateKeepsEveryEffectValueWithItsType)
{
    const std::map<std::string, std::uint32_t> ids = HostParameterIds();
    const std::vector<std::pair<std::string, float>> set = {
        {"FX1P1", 0.1f},         {"FX1P4", 0.9f},         {"FX1Out", 0.3f},       {"FX1DW", 0.9f},
        {"FX1Typ", 0.6f},        {"PROG1_Ef1Pr1", 0.15f}, {"PROG1_Ef1Pr2", 0.85f}, {"PROG1_Ef1DW", 0.7f},
        {"PROG1_Ef1Typ", 0.6f}};
    for (const auto& [name, value] : set)
        ASSERT_EQ(ids.count(name), 1u) << name;
    const auto run = [](juce::AudioPluginInstance& instance, double rate, double seconds) {
        RunFor(instance, seconds, rate);
    };
    // The loudness of a held chord through the effects.
    const auto chord = [](juce::AudioPluginInstance& instance, double rate) {
        juce::AudioBuffer<float> buffer(2, kBlock);
        juce::MidiBuffer on;
        for (int note : {48, 55, 64})
            on.addEvent(juce::MidiMessage::noteOn(1, note, 0.8f), 0);
        double energy = 0;
        long count = 0;
        const int blocks = static_cast<int>(rate * 1.5 / kBlock);
        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer midi = b == 0 ? on : juce::MidiBuffer();
            if (b == blocks - 1)
                midi.addEvent(juce::MidiMessage::allNotesOff(1), 0);
            instance.processBlock(buffer, midi);
            for (int i = 0; i < kBlock; ++i, ++count)
                energy += static_cast<double>(buffer.getSample(0, i)) * buffer.getSample(0, i);
        }
        return std::sqrt(energy / static_cast<double>(count));
    };
    const auto expectValues = [&](juce::AudioPluginInstance& instance, const char* what) {
        for (const char* half : {"IComponent", "IEditController"})
        {
            const PresetData record = StateOf(instance, half);
            for (const auto& [name, value] : set)
            {
                const auto it = record.mValues.find(name);
                EXPECT_NEAR(it != record.mValues.end() ? it->second : -1.0f, value, 1e-3)
                    << name << " in the " << half << " state of " << what;
            }
        }
    };
    for (const double rate : {48000.0, 192000.0})
    {
        SCOPED_TRACE(rate);
        juce::String error;
        auto source = PluginTest::LoadBundle(rate, kBlock, &error);
        ASSERT_NE(source, nullptr) << error;
        source->prepareToPlay(rate, kBlock);
        run(*source, rate, 0.3);
        for (const auto& [name, value] : set)
        {
            juce::AudioProcessorParameter* parameter = ParamWithId(*source, ids.at(name));
            ASSERT_NE(parameter, nullptr) << name;
            parameter->setValueNotifyingHost(value);
        }
        run(*source, rate, 3.0);
        expectValues(*source, "the instance the values were set on");
        const double played = chord(*source, rate);
        ASSERT_GT(played, 1e-4);
        juce::MemoryBlock state;
        source->getStateInformation(state);

        auto restored = PluginTest::LoadBundle(rate, kBlock, &error);
        ASSERT_NE(restored, nullptr) << error;
        restored->prepareToPlay(rate, kBlock);
        run(*restored, rate, 0.3);
        restored->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        run(*restored, rate, 0.5);
        const double replayed = chord(*restored, rate);
        EXPECT_GT(replayed, played / 2) << "the restored instance does not play what was saved";
        EXPECT_LT(replayed, played * 2) << "the restored instance does not play what was saved";
        run(*restored, rate, 3.0);
        expectValues(*restored, "the restored instance, seconds after the restore");
    }
}

// A host that restores the audio component's half of a state alone (JUCE's host without the
// controller's element, a preset file without the controller's chunk) gets the values that the
// instance plays in its parameters too, and the controller saves them again.
TEST_F(BundlePresets, TheComponentsStateAloneBringsTheControllerToItsValues)
{
    const std::map<std::string, std::uint32_t> ids = HostParameterIds();
    const std::vector<std::pair<std::string, float>> set = {{"Volume", 0.75f}, {"PROG1_LpfCut", 0.21f}};
    auto source = Create();
    ASSERT_TRUE(source);
    ASSERT_TRUE(WaitUntilPlaying(*source, 0.1));
    for (const auto& [name, value] : set)
    {
        juce::AudioProcessorParameter* parameter = ParamWithId(*source, ids.at(name));
        ASSERT_NE(parameter, nullptr) << name;
        parameter->setValueNotifyingHost(value);
    }
    RunFor(*source, 1.0);
    juce::MemoryBlock state;
    source->getStateInformation(state);
    auto xml = juce::AudioProcessor::getXmlFromBinary(state.getData(), static_cast<int>(state.getSize()));
    ASSERT_NE(xml, nullptr);
    ASSERT_NE(xml->getChildByName("IEditController"), nullptr);
    xml->removeChildElement(xml->getChildByName("IEditController"), true);
    juce::MemoryBlock componentOnly;
    juce::AudioProcessor::copyXmlToBinary(*xml, componentOnly);

    auto restored = Create();
    ASSERT_TRUE(restored);
    ASSERT_TRUE(WaitUntilPlaying(*restored, 0.1));
    restored->setStateInformation(componentOnly.getData(), static_cast<int>(componentOnly.getSize()));
    RunFor(*restored, 1.0);
    const PresetData controller = StateOf(*restored, "IEditController");
    const PresetData component = StateOf(*restored, "IComponent");
    for (const auto& [name, value] : set)
    {
        EXPECT_NEAR(component.mValues.count(name) != 0 ? component.mValues.at(name) : -1.0f, value, 1e-3) << name;
        EXPECT_NEAR(ParamWithId(*restored, ids.at(name))->getValue(), value, 1e-3) << name << " (the host's value)";
        EXPECT_NEAR(controller.mValues.count(name) != 0 ? controller.mValues.at(name) : -1.0f, value, 1e-3)
            << name << " (saved by the controller)";
    }
}

// A state whose values are not finite (a host's or a damaged project's): the audio component
// and the edit controller take the same value for each, not a number the parameter's default,
// and what both save afterwards is finite. Before the state, the instance holds other values,
// so a half that kept them would show. The state comes in both halves, or in the component's
// half alone.
TEST_F(BundlePresets, NonFiniteStateValuesAreTakenAlikeByBothHalves)
{
    const std::map<std::string, std::uint32_t> ids = HostParameterIds();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct Value
    {
        const char* name;
        float before;
        float inState;
        float taken;
    } values[] = {{"Volume", 0.206f, nan, 0.5f}, // its default
                  {"PROG1_LpfCut", 0.3f, inf, 1.0f},
                  {"PROG1_LpfRes", 0.3f, -inf, 0.0f}};
    for (const bool componentOnly : {false, true})
    {
        SCOPED_TRACE(componentOnly ? "the component's half alone" : "both halves");
        auto instance = Create();
        ASSERT_TRUE(instance);
        ASSERT_TRUE(WaitUntilPlaying(*instance, 0.1));
        for (const Value& v : values)
        {
            ASSERT_EQ(ids.count(v.name), 1u) << v.name;
            ParamWithId(*instance, ids.at(v.name))->setValueNotifyingHost(v.before);
        }
        RunFor(*instance, 1.0);
        PresetData record = StateOf(*instance, "IComponent");
        for (const Value& v : values)
            record.mValues[v.name] = v.inState;
        std::ostringstream text;
        PresetData::SaveToStream(text, record);
        juce::MemoryBlock current;
        instance->getStateInformation(current);
        auto xml = juce::AudioProcessor::getXmlFromBinary(current.getData(), static_cast<int>(current.getSize()));
        ASSERT_NE(xml, nullptr);
        const std::string chunk = text.str();
        for (const char* half : {"IComponent", "IEditController"})
        {
            juce::XmlElement* child = xml->getChildByName(half);
            ASSERT_NE(child, nullptr) << half;
            if (componentOnly && std::string(half) == "IEditController")
            {
                xml->removeChildElement(child, true);
                continue;
            }
            child->deleteAllTextElements();
            child->addTextElement(juce::MemoryBlock(chunk.data(), chunk.size()).toBase64Encoding());
        }
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary(*xml, state);
        instance->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        RunFor(*instance, 1.0);

        const PresetData component = StateOf(*instance, "IComponent");
        const PresetData controller = StateOf(*instance, "IEditController");
        for (const Value& v : values)
        {
            SCOPED_TRACE(v.name);
            EXPECT_NEAR(component.mValues.count(v.name) != 0 ? component.mValues.at(v.name) : -1.0f, v.taken, 1e-6)
                << "saved by the component";
            EXPECT_NEAR(controller.mValues.count(v.name) != 0 ? controller.mValues.at(v.name) : -1.0f, v.taken, 1e-6)
                << "saved by the controller";
            EXPECT_NEAR(ParamWithId(*instance, ids.at(v.name))->getValue(), v.taken, 1e-6) << "the host's value";
        }
        for (const PresetData* saved : {&component, &controller})
            for (const auto& [name, value] : saved->mValues)
                EXPECT_TRUE(std::isfinite(value)) << name;
    }
}

TEST_F(BundlePresets, EveryFactoryPresetLoadsAndSounds)
{
    const fs::path factory = kBundlePresets / "Halx V3/Factory";
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(factory))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 50u);
    auto instance = Create();
    ASSERT_TRUE(instance);
    for (const fs::path& path : files)
    {
        SCOPED_TRACE(path.string());
        std::ifstream file(path, std::ios::binary);
        const std::string record((std::istreambuf_iterator<char>(file)), {});
        LoadAsState(*instance, record);
        // Sounding without NaN; a fresh state then comes with every voice ended.
        EXPECT_TRUE(WaitUntilPlaying(*instance, 0.1)) << "no sound, or NaN";
    }
}

} // namespace
