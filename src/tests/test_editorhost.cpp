// The bundle's editor in JUCE's VST3 host under Xvfb: it opens at every GUI size with each page
// painted (pictures saved in the build folder), opens and closes many times in one and in eight
// instances without growing, and a knob dragged with the X pointer reaches the host and the
// sound while host automation and a restored preset move what the editor shows.
#include "src/tests/editortesthost.h"

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/widgets/selectors/combobox.h"
#include "jucevelmoralib/src/widgets/points/draggablepoint.h"
#include "src/controller/gui/support/productguibuild.h"
#include "wrapperlib/src/params/baseparameter.h"
#include "wrapperlib/src/params/internalparamvalues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>

namespace {

using namespace PluginTest;
namespace fs = std::filesystem;

// The description's units are those of the 200 % size; the toolbar's tabs and the master
// volume knob, in those units.
constexpr int kTabY = 24, kTabW = 176, kTabH = 52;
struct Page
{
    const char* name;
    int tabX;
    const char* component; // the page's component in the description (the browser's has no control of a host parameter)
};
constexpr Page kPages[] = {{"synth", 910, "PageSynth"}, {"mod", 1094, "PageMod"}, {"seq", 1278, "PageSeq"},
                           {"fx", 1462, "PageFx"}, {"browser", 1646, nullptr}};
const juce::Rectangle<int> kVolumeKnob{2194, 192, 112, 112};

struct GuiSize
{
    const char* label;
    int width, height;
};
constexpr GuiSize kSizes[] = {{"85", 1020, 663}, {"100", 1200, 780}, {"125", 1500, 975}, {"150", 1800, 1170}, {"200", 2400, 1560}};

// The room the editor keeps below its height for a window's frame (two borders and a caption);
// the tests' own X server, when the display is smaller, has this much to spare.
constexpr int kWindowFrame = 31;
constexpr int kScreenMargin = 40;

// The size an editor opens at for the stored one: that size where the screen holds it, else
// the largest that the screen holds.
const GuiSize& OpenedSize(const GuiSize& stored, juce::Rectangle<int> screen)
{
    const auto fits = [&](const GuiSize& size) {
        return size.width < screen.getWidth() && size.height < screen.getHeight() - kWindowFrame;
    };
    if (fits(stored))
        return stored;
    const GuiSize* largest = &kSizes[0];
    for (const GuiSize& size : kSizes)
        if (fits(size))
            largest = &size;
    return *largest;
}

juce::Rectangle<int> Scaled(juce::Rectangle<int> r, int width)
{
    return (r.toFloat() * (static_cast<float>(width) / 2400.0f)).toNearestInt();
}

// Whether two pictures of one size differ at some of a grid of samples.
bool SampledDifference(const juce::Image& a, const juce::Image& b, int step = 5)
{
    if (a.getBounds() != b.getBounds())
        return true;
    for (int y = 0; y < a.getHeight(); y += step)
        for (int x = 0; x < a.getWidth(); x += step)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return true;
    return false;
}

juce::File Output(const std::string& name)
{
    return juce::File(juce::String(HALX_TEST_OUTPUT_DIR)).getChildFile(name);
}

using Velmora::JuceVelmoraLib::SmartComponent;
using Velmora::JuceVelmoraLib::DirovirarizOV::IViewControlled;

// The host's parameter of an id of the contents file (null for an internal one).
juce::HostedAudioProcessorParameter* HostParameter(juce::AudioPluginInstance& instance, std::uint32_t id)
{
    if (Velmora::WrapperLib::InternalParamIds::IsInternalParam(id))
        return nullptr;
    const juce::String wanted(static_cast<juce::int64>(id));
    for (auto* parameter : instance.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter);
            hosted != nullptr && hosted->getParameterID() == wanted)
            return hosted;
    return nullptr;
}

// One control of the description as the built tree has it: where it is at the editor's size,
// its page, and its parameters.
struct Control
{
    SmartComponent* component = nullptr;
    IViewControlled* view = nullptr;
    std::string page;
    std::vector<std::uint32_t> ids;
};

// The description built in this process at the editor's size: the same tree the bundle's editor
// builds, walked for every control bound to a parameter.
class BuiltDescription
{
public:
    bool Build(const char* resolution)
    {
        if (!mBuild.Load() || !mBuild.Build(ProductGui::GuiFile()))
            return false;
        mBuild.mBuilder->SetResolution(resolution);
        ProductGui::Walk(*mBuild.mRoot, [&](SmartComponent& component) {
            auto* view = dynamic_cast<IViewControlled*>(&component);
            if (view == nullptr || view->GetEntries().empty() || ProductGui::ShowsNoValue(component))
                return;
            Control control{&component, view, PageOf(component), {}};
            for (const auto& entry : view->GetEntries())
                control.ids.push_back(entry.mParamId);
            mControls.push_back(control);
        });
        return true;
    }
    // The control's area in the editor.
    juce::Rectangle<int> Area(const SmartComponent& component) const
    {
        return mBuild.mRoot->getLocalArea(&component, component.getLocalBounds());
    }
    // The page's tab, by the naming of the two ("PageFx", "TabFx").
    SmartComponent* TabOf(const std::string& page) const
    {
        return page.empty() ? nullptr : mBuild.mBuilder->FindComponent("Tab" + page.substr(4));
    }
    // Visible up to the root (which is on no desktop here).
    bool Shown(const SmartComponent& component) const
    {
        for (const juce::Component* c = &component; c != nullptr && c != mBuild.mRoot.get(); c = c->getParentComponent())
            if (!c->isVisible())
                return false;
        return true;
    }
    void ShowOnly(const std::string& page)
    {
        if (!page.empty())
            mBuild.ShowOnly(page);
    }
    // The "Mod" tab of the effect slot whose modulation view holds the component (null when no
    // such view holds it), and that view shown in this tree as the tab shows it in the editor.
    SmartComponent* ModTabOf(const SmartComponent& component) const
    {
        for (const juce::Component* c = &component; c != nullptr; c = c->getParentComponent())
            if (c->getName().endsWith("ModView"))
                return mBuild.mBuilder->FindComponent(c->getName().dropLastCharacters(4).toStdString() + "Tab");
        return nullptr;
    }
    void ShowModView(const SmartComponent& tab)
    {
        const std::string slot = tab.getName().dropLastCharacters(6).toStdString();
        if (SmartComponent* view = mBuild.mBuilder->FindComponent(slot + "ModView"))
            view->setVisible(true);
        if (SmartComponent* screen = mBuild.mBuilder->FindComponent(slot + "ScreenView"))
            screen->setVisible(false);
    }
    std::uint32_t Id(const std::string& name) const { return mBuild.mParams.Id(name); }
    const Velmora::WrapperLib::ParamDescriptor& Descriptor(std::uint32_t id) { return mBuild.mParams.mProxy.GetDescriptor(id); }
    // The value the host gave, copied in (what this tree shows then follows the bundle's).
    void Follow(std::uint32_t id, float value) { mBuild.mParams.SetParamFromX(2, id, Velmora::WrapperLib::ParamValue(value)); }

    std::vector<Control> mControls;

private:
    // The page the component lies on: its ancestor among the root's children named "Page...";
    // empty for the toolbar, the keyboard and what every page shows.
    std::string PageOf(SmartComponent& component) const
    {
        for (juce::Component* c = &component; c != nullptr; c = c->getParentComponent())
            if (c->getParentComponent() == mBuild.mRoot.get())
                return c->getName().startsWith("Page") ? c->getName().toStdString() : std::string();
        return {};
    }

    ProductGui::ProductGuiBuild mBuild;
};

// Whether the picture of an area changes from before within the time.
bool AreaChangesFrom(const juce::Image& before, juce::Rectangle<int> area, int timeoutMs = 1500)
{
    return PumpUntil([&] { return SampledDifference(before, Capture(area), 1); }, timeoutMs);
}

class EditorHost : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sSuite.Start("halx-editor-data-", kSizes[std::size(kSizes) - 1].width + kScreenMargin,
                     kSizes[std::size(kSizes) - 1].height + kScreenMargin, false);
    }
    static void TearDownTestSuite() { sSuite.Stop(); }
    void SetUp() override
    {
        HALX_REQUIRE_X_DISPLAY(sSuite.HasDisplay());
    }

    static std::unique_ptr<juce::AudioPluginInstance> Create()
    {
        juce::String error;
        auto instance = LoadBundle(48000.0, 512, &error);
        EXPECT_NE(instance, nullptr) << error;
        if (instance != nullptr)
        {
            instance->enableAllBuses();
            instance->prepareToPlay(48000.0, 512);
        }
        return instance;
    }

    // The GUI size as the plug-in stores it in its preference file in the user's data folder
    // (read by each new instance): the size is an internal control that no host sees.
    static void SetGuiSize(int index)
    {
        ASSERT_FALSE(sSuite.DataFolder().empty());
        sSuite.SetGuiSize(index, static_cast<int>(std::size(kSizes)));
    }

    // Root-mean-square of the left channel over blocks with a chord held from the first.
    static double HeldChordRms(juce::AudioPluginInstance& instance, int blocks = 40)
    {
        juce::AudioBuffer<float> buffer(std::max(2, instance.getTotalNumOutputChannels()), 512);
        double sum = 0.0;
        std::size_t count = 0;
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            juce::MidiBuffer midi;
            if (b == 0)
                for (int note : {48, 55, 60})
                    midi.addEvent(juce::MidiMessage::noteOn(1, note, 0.9f), 0);
            if (b == blocks - 1)
                for (int note : {48, 55, 60})
                    midi.addEvent(juce::MidiMessage::noteOff(1, note), 511);
            instance.processBlock(buffer, midi);
            if (b >= blocks / 4)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    const double s = buffer.getSample(0, i);
                    sum += s * s;
                    ++count;
                }
        }
        // Let the release end before the next measure.
        for (int b = 0; b < 200; ++b)
        {
            buffer.clear();
            juce::MidiBuffer none;
            instance.processBlock(buffer, none);
        }
        return count > 0 ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
    }

    static inline EditorSuite sSuite;
};

// At every GUI size the editor opens, each page shows with its tab, and each page holds the
// description's controls to its last one (its picture follows the host).
TEST_F(EditorHost, OpensAtEveryGuiSizeWithEveryPagePainted)
{
    const juce::Rectangle<int> screen = ScreenArea();
    for (std::size_t s = 0; s < std::size(kSizes); ++s)
    {
        SCOPED_TRACE(kSizes[s].label);
        const GuiSize& size = OpenedSize(kSizes[s], screen);
        if (&size != &kSizes[s])
            std::cout << "a screen of " << screen.toString() << " holds no editor of " << kSizes[s].label
                      << " %: it opens at " << size.label << " %\n";
        SetGuiSize(static_cast<int>(s));
        auto instance = Create();
        ASSERT_NE(instance, nullptr);
        EditorWindow window(*instance);
        ASSERT_TRUE(window) << "the bundle gives its host no editor";
        EXPECT_TRUE(PumpUntil([&] {
            return window.Editor()->getWidth() == size.width && window.Editor()->getHeight() == size.height;
        }))
            << window.Editor()->getBounds().toString() << " for " << size.width << "x" << size.height;
        const juce::Rectangle<int> shown = window.ScreenBounds().getIntersection(screen);
        // The description as this process builds it at the same size: where each control lies.
        BuiltDescription description;
        ASSERT_TRUE(description.Build((std::string(size.label) + "%").c_str())) << "the GUI description does not build";
        juce::Image previous;
        for (const Page& page : kPages)
        {
            SCOPED_TRACE(page.name);
            const juce::Rectangle<int> tab = Scaled({page.tabX, kTabY, kTabW, kTabH}, size.width);
            // A large editor takes a few frames to show the page: the picture is taken once the
            // window shows another page and has stopped changing. On a loaded machine the first
            // click can come before the window takes the pointer: it is given again, up to three
            // times.
            juce::Image image = Capture(shown);
            bool turned = false;
            for (int click = 0; click < 3 && !turned; ++click)
            {
                Click(window.ScreenBounds().getPosition() + tab.getCentre());
                for (int tries = 0; tries < 40; ++tries)
                {
                    Pump(100);
                    const juce::Image next = Capture(shown);
                    turned = !previous.isValid() || SampledDifference(previous, next);
                    const bool settled = !SampledDifference(image, next);
                    image = next;
                    if (turned && settled)
                        break;
                }
            }
            ASSERT_TRUE(image.isValid());
            EXPECT_EQ(image.getWidth(), std::min(size.width, screen.getWidth()));
            EXPECT_TRUE(SavePng(image, Output(std::string("editor-") + page.name + "-" + size.label + ".png")));
            // Knobs, labels, sections and the background: many colours, not a blank window.
            EXPECT_GT(DistinctColours(image), 40);
            if (previous.isValid())
            {
                // Another page below the toolbar; the toolbar's place is the same.
                const juce::Rectangle<int> changed = ChangedArea(previous, image);
                EXPECT_FALSE(changed.isEmpty()) << "the page did not change";
                EXPECT_GE(changed.getY(), Scaled({0, 0, 0, kTabY}, size.width).getHeight() - 2)
                    << changed.toString();
            }
            previous = image;
            if (page.component == nullptr)
                continue;
            // The page's last control of a host parameter (a description that stops building
            // part of the way has none there) follows the host's value on screen.
            description.ShowOnly(page.component);
            const Control* last = nullptr;
            for (const Control& control : description.mControls)
                if (control.page == page.component && description.Shown(*control.component) &&
                    !ProductGui::ShowsWithoutEditing(*control.component) &&
                    HostParameter(*instance, control.ids.front()) != nullptr &&
                    !description.Descriptor(control.ids.front()).mEngineListener &&
                    shown.contains(description.Area(*control.component) + window.ScreenBounds().getPosition()))
                    last = &control;
            ASSERT_NE(last, nullptr) << "no control of a host parameter on " << page.component;
            const std::string name = last->component->getName().toStdString();
            const juce::Rectangle<int> area = description.Area(*last->component) + window.ScreenBounds().getPosition();
            juce::HostedAudioProcessorParameter* parameter = HostParameter(*instance, last->ids.front());
            const float before = parameter->getValue();
            const juce::Image picture = Capture(area);
            parameter->setValueNotifyingHost(before < 0.5f ? 1.0f : 0.0f);
            EXPECT_TRUE(AreaChangesFrom(picture, area)) << name << " does not show the host's value on " << page.component;
            parameter->setValueNotifyingHost(before);
            Pump(200);
        }
    }
}

TEST_F(EditorHost, OpeningAndClosingManyTimesKeepsTheResidentSize)
{
    // The resident size after each round. The first rounds grow it while the allocator's arenas
    // and the OpenGL driver warm up (the eight editors open at once take some hundred MB, which
    // the allocator keeps once they close); a leak keeps growing it after that, so the growth is
    // taken from the middle round to the last.
    const auto steadyGrowthMb = [](const std::vector<std::size_t>& sizes) {
        const std::size_t middle = sizes[sizes.size() / 2];
        return (static_cast<double>(sizes.back()) - static_cast<double>(middle)) / 1048576.0;
    };
    const auto figures = [](const std::vector<std::size_t>& sizes) {
        std::string text;
        for (std::size_t size : sizes)
            text += std::to_string(size / 1048576) + " ";
        return text;
    };

    SetGuiSize(1);
    auto instance = Create();
    ASSERT_NE(instance, nullptr);
    // The message loop runs a few rounds between opening and closing, as a person's clicks.
    const auto round = [](juce::AudioPluginInstance& one) {
        EditorWindow window(one);
        ASSERT_TRUE(window);
        Pump(40);
    };
    ASSERT_TRUE(EditorWindow(*instance)) << "the bundle gives its host no editor";
    std::vector<std::size_t> sizes;
    for (int i = 0; i < 100; ++i)
    {
        round(*instance);
        Pump(10);
        sizes.push_back(ResidentBytes());
    }
    const double grownMb = steadyGrowthMb(sizes);
    RecordProperty("resident_mb_per_round", figures(sizes));
    RecordProperty("grown_mb_rounds_51_to_100", std::to_string(grownMb));
#ifndef HALX_SANITIZED
    // (A sanitizer's quarantine keeps freed memory: sizes say nothing there.)
    EXPECT_LT(grownMb, 30.0) << "a leak of " << grownMb / 49.0 << " MB a round; MB after each round: " << figures(sizes);
#endif

    // Eight instances, each editor open at once, opened and closed again.
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    for (int i = 0; i < 8; ++i)
    {
        instances.push_back(Create());
        ASSERT_NE(instances.back(), nullptr);
    }
    const auto all = [&] {
        std::vector<std::unique_ptr<EditorWindow>> windows;
        for (std::size_t i = 0; i < instances.size(); ++i)
        {
            windows.push_back(std::make_unique<EditorWindow>(*instances[i], juce::Point<int>(static_cast<int>(i) * 60, static_cast<int>(i) * 30)));
            ASSERT_TRUE(*windows.back());
        }
        Pump(60);
    };
    std::vector<std::size_t> eightSizes;
    for (int i = 0; i < 12; ++i)
    {
        all();
        Pump(10);
        eightSizes.push_back(ResidentBytes());
    }
    const double eightGrownMb = steadyGrowthMb(eightSizes);
    RecordProperty("resident_mb_per_8x_round", figures(eightSizes));
    RecordProperty("grown_mb_8x_rounds_7_to_12", std::to_string(eightGrownMb));
    // With several contexts alive at once, Mesa's software driver keeps about 1 MB of drawing
    // buffers for every context it ever made (seen with heaptrack in swrast_dri.so, under the
    // render thread's make-current), and the allocator's arenas of its threads step up by tens
    // of MB now and then; one instance above shows that the plug-in itself keeps nothing. So the
    // bound here is loose, per editor opened in the measured rounds: it catches a GUI kept per
    // open (the product GUI is far larger), not the driver's steps.
    const double editorsOpened = 8.0 * static_cast<double>(eightSizes.size() - 1 - eightSizes.size() / 2);
#ifndef HALX_SANITIZED
    EXPECT_LT(eightGrownMb, 4.0 * editorsOpened) << "MB after each round: " << figures(eightSizes);
#else
    (void)editorsOpened;
#endif
}

// Eight instances play on audio threads of their own while their editors open and close a
// hundred times between them: every block stays finite, every instance is heard to the end.
TEST_F(EditorHost, EditorsOpenAndCloseWhileEightInstancesPlay)
{
    SetGuiSize(0);
    constexpr int kInstances = 8;
    constexpr int kBlock = 256;
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    for (int i = 0; i < kInstances; ++i)
    {
        instances.push_back(Create());
        ASSERT_NE(instances.back(), nullptr);
        instances.back()->releaseResources();
        instances.back()->prepareToPlay(48000.0, kBlock);
    }
    struct Player
    {
        std::thread thread;
        std::atomic<bool> finite{true};
        std::atomic<int> blocks{0};
        double lastRms = 0.0;
    };
    std::atomic<bool> stop{false};
    std::vector<std::unique_ptr<Player>> players;
    for (int i = 0; i < kInstances; ++i)
    {
        players.push_back(std::make_unique<Player>());
        Player* player = players.back().get();
        juce::AudioPluginInstance* instance = instances[static_cast<std::size_t>(i)].get();
        const int note = 48 + 3 * i;
        player->thread = std::thread([player, instance, note, &stop] {
            juce::AudioBuffer<float> buffer(std::max(2, instance->getTotalNumOutputChannels()), kBlock);
            while (!stop.load())
            {
                buffer.clear();
                juce::MidiBuffer midi;
                // A note held for 40 blocks of every 50.
                const int at = player->blocks.load() % 50;
                if (at == 0)
                    midi.addEvent(juce::MidiMessage::noteOn(1, note, 0.8f), 0);
                else if (at == 40)
                    midi.addEvent(juce::MidiMessage::noteOff(1, note), 0);
                instance->processBlock(buffer, midi);
                double sum = 0.0;
                for (int c = 0; c < buffer.getNumChannels(); ++c)
                    for (int k = 0; k < kBlock; ++k)
                    {
                        const float v = buffer.getSample(c, k);
                        if (!std::isfinite(v))
                            player->finite = false;
                        sum += static_cast<double>(v) * v;
                    }
                if (at > 5 && at < 40)
                    player->lastRms = std::sqrt(sum / (buffer.getNumChannels() * kBlock));
                player->blocks.fetch_add(1);
            }
        });
    }

    for (int open = 0; open < 100; ++open)
    {
        const std::size_t which = static_cast<std::size_t>(open % kInstances);
        EditorWindow window(*instances[which], juce::Point<int>(static_cast<int>(which) * 40, static_cast<int>(which) * 20));
        ASSERT_TRUE(window) << open;
        EXPECT_TRUE(PumpUntil([&] { return window.Editor()->getWidth() == kSizes[0].width; }, 10000)) << open;
        Pump(20);
    }
    // A few more blocks with every editor closed.
    std::vector<int> reached;
    for (const auto& player : players)
        reached.push_back(player->blocks.load() + 60);
    for (std::size_t i = 0; i < players.size(); ++i)
        EXPECT_TRUE(PumpUntil([&] { return players[i]->blocks.load() >= reached[i]; }, 60000)) << i;
    stop = true;
    for (const auto& player : players)
        player->thread.join();
    for (std::size_t i = 0; i < players.size(); ++i)
    {
        EXPECT_TRUE(players[i]->finite.load()) << "instance " << i;
        EXPECT_GT(players[i]->blocks.load(), 100) << "instance " << i;
        EXPECT_GT(players[i]->lastRms, 1e-4) << "instance " << i << " went silent";
    }
}

// An editor opened beside another instance (whose editor keeps its pictures in the process)
// paints as the first one did, picture for picture.
TEST_F(EditorHost, AFurtherInstancesEditorPaintsAsTheFirst)
{
    SetGuiSize(1);
    const auto picture = [](juce::AudioPluginInstance& instance) {
        EditorWindow window(instance, {0, 0});
        EXPECT_TRUE(window);
        if (!window)
            return juce::Image();
        EXPECT_TRUE(PumpUntil([&] { return window.Editor()->getWidth() == kSizes[1].width; }, 10000));
        Pump(1500);
        return Capture(window.ScreenBounds());
    };
    auto first = Create();
    ASSERT_NE(first, nullptr);
    const juce::Image before = picture(*first);
    auto second = Create();
    ASSERT_NE(second, nullptr);
    const juce::Image further = picture(*second);
    ASSERT_TRUE(before.isValid() && further.isValid());
    EXPECT_TRUE(SavePng(further, Output("editor-further-instance.png")));
    EXPECT_EQ(before.getBounds(), further.getBounds());
    EXPECT_TRUE(ChangedArea(before, further).isEmpty()) << "differs in " << ChangedArea(before, further).toString();
}

TEST_F(EditorHost, AKnobDraggedWithThePointerReachesTheHostAndTheSound)
{
    SetGuiSize(1);
    auto instance = Create();
    ASSERT_NE(instance, nullptr);
    juce::AudioProcessorParameter* volume = ParameterNamed(*instance, "Volume");
    ASSERT_NE(volume, nullptr);
    EditorWindow window(*instance);
    ASSERT_TRUE(window);
    ASSERT_TRUE(PumpUntil([&] { return window.Editor()->getWidth() == kSizes[1].width; }));
    Pump(300);

    // Host automation moves the knob: the pixels that change are the knob's.
    const juce::Rectangle<int> knob = Scaled(kVolumeKnob, kSizes[1].width) + window.ScreenBounds().getPosition();
    volume->setValueNotifyingHost(0.9f);
    Pump(300);
    const juce::Image high = Capture(window.ScreenBounds());
    volume->setValueNotifyingHost(0.15f);
    Pump(300);
    const juce::Image low = Capture(window.ScreenBounds());
    EXPECT_TRUE(SavePng(low, Output("editor-volume-low.png")));
    const juce::Rectangle<int> moved = ChangedArea(high, low) + window.ScreenBounds().getPosition();
    ASSERT_FALSE(moved.isEmpty()) << "host automation did not repaint the knob";
    EXPECT_TRUE(knob.expanded(8).contains(moved)) << moved.toString() << " outside the knob " << knob.toString();

    const double quiet = HeldChordRms(*instance);
    ASSERT_GT(quiet, 1e-4) << "no sound at the low volume";

    // The pointer drags the knob upwards: begin, values that rise, end, for Volume alone.
    EditRecorder recorder(*instance);
    Drag(knob.getCentre(), knob.getCentre() - juce::Point<int>(0, 150));
    ASSERT_TRUE(PumpUntil([&] { return !recorder.For(volume->getParameterIndex()).empty(); }, 2000));
    Pump(100);
    const std::vector<EditRecorder::Edit> edits = recorder.For(volume->getParameterIndex());
    ASSERT_GE(edits.size(), 3u);
    EXPECT_EQ(edits.front().mKind, 'b');
    EXPECT_EQ(edits.back().mKind, 'e');
    float last = 0.15f;
    int performs = 0;
    for (std::size_t i = 1; i + 1 < edits.size(); ++i)
    {
        EXPECT_EQ(edits[i].mKind, 'p') << i;
        EXPECT_GE(edits[i].mValue, last - 1e-4f) << i;
        last = edits[i].mValue;
        ++performs;
    }
    EXPECT_GT(performs, 0);
    EXPECT_GT(volume->getValue(), 0.4f);
    EXPECT_NEAR(volume->getValue(), last, 1e-4f);

    const double loud = HeldChordRms(*instance);
    EXPECT_GT(loud, quiet * 1.8) << "the dragged volume is not heard (" << quiet << " -> " << loud << ")";
}

// The X server's wheel buttons over a knob: each notch up raises its value a little, each down
// lowers it, every notch an edit of its own that the host hears, and the knob shows it.
TEST_F(EditorHost, AKnobTurnedWithTheWheelReachesTheHost)
{
    SetGuiSize(1);
    auto instance = Create();
    ASSERT_NE(instance, nullptr);
    juce::AudioProcessorParameter* volume = ParameterNamed(*instance, "Volume");
    ASSERT_NE(volume, nullptr);
    EditorWindow window(*instance);
    ASSERT_TRUE(window);
    ASSERT_TRUE(PumpUntil([&] { return window.Editor()->getWidth() == kSizes[1].width; }));
    Pump(300);
    const juce::Rectangle<int> knob = Scaled(kVolumeKnob, kSizes[1].width) + window.ScreenBounds().getPosition();
    volume->setValueNotifyingHost(0.5f);
    Pump(300);
    const juce::Image before = Capture(window.ScreenBounds());

    EditRecorder recorder(*instance);
    Wheel(knob.getCentre(), -3);
    ASSERT_TRUE(PumpUntil([&] { return recorder.For(volume->getParameterIndex()).size() >= 9; }, 3000));
    const float raised = volume->getValue();
    EXPECT_GT(raised, 0.53f) << "three notches up";
    EXPECT_LT(raised, 0.6f) << "three notches up";
    const std::vector<EditRecorder::Edit> edits = recorder.For(volume->getParameterIndex());
    EXPECT_EQ(std::count_if(edits.begin(), edits.end(), [](const auto& e) { return e.mKind == 'b'; }), 3);
    EXPECT_EQ(std::count_if(edits.begin(), edits.end(), [](const auto& e) { return e.mKind == 'e'; }), 3);
    Pump(200);
    const juce::Image after = Capture(window.ScreenBounds());
    EXPECT_TRUE(SavePng(after, Output("editor-volume-wheel.png")));
    const juce::Rectangle<int> moved = ChangedArea(before, after) + window.ScreenBounds().getPosition();
    EXPECT_FALSE(moved.isEmpty()) << "the knob does not show the notches";

    Wheel(knob.getCentre(), 3);
    ASSERT_TRUE(PumpUntil([&] { return volume->getValue() < raised - 0.03f; }, 3000)) << volume->getValue();
    EXPECT_NEAR(volume->getValue(), 0.5f, 0.01f) << "three notches down";
}

// Two instances' editors side by side in one process: the wheel turns the knob under the
// pointer in the window under the pointer, and its read-out names it, whichever editor had the
// last click (the toolkit keeps one parent position for every embedded window, so both seem to
// lie at one place).
TEST_F(EditorHost, TheWheelTurnsTheKnobOfTheEditorUnderThePointer)
{
    SetGuiSize(0);
    const GuiSize& size = kSizes[0];
    auto first = Create();
    auto second = Create();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    juce::AudioProcessorParameter* volumes[] = {ParameterNamed(*first, "Volume"), ParameterNamed(*second, "Volume")};
    ASSERT_NE(volumes[0], nullptr);
    ASSERT_NE(volumes[1], nullptr);
    EditorWindow left(*first, {0, 0});
    EditorWindow right(*second, {size.width + 60, 0});
    ASSERT_TRUE(left);
    ASSERT_TRUE(right);
    EditorWindow* windows[] = {&left, &right};
    ASSERT_TRUE(PumpUntil([&] {
        return left.Editor()->getWidth() == size.width && right.Editor()->getWidth() == size.width;
    }, 10000));
    Pump(500);
    const auto knobOf = [&](const EditorWindow& window) {
        return Scaled(kVolumeKnob, size.width) + window.ScreenBounds().getPosition();
    };
    // Light text in an editor's value read-out (it names the control under the pointer).
    const auto readOutLit = [&](const EditorWindow& window) {
        const juce::Image image = Capture(Scaled({1836, 30, 270, 48}, size.width) + window.ScreenBounds().getPosition());
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += image.getPixelAt(x, y).getBrightness() > 0.6f;
        return count;
    };
    // Each case: the editor clicked last (between its toolbar and its page), then the one whose
    // knob the wheel turns.
    struct Case
    {
        int clicked, turned;
    };
    for (const Case& c : {Case{1, 0}, Case{0, 1}, Case{0, 0}, Case{1, 1}})
    {
        SCOPED_TRACE("clicked " + std::to_string(c.clicked) + ", turned " + std::to_string(c.turned));
        for (auto* volume : volumes)
            volume->setValueNotifyingHost(0.5f);
        Pump(200);
        Click(windows[c.clicked]->ScreenBounds().getPosition() + Scaled({1200, 96, 1, 1}, size.width).getPosition());
        Pump(200);
        const int idle = readOutLit(*windows[c.turned]);
        Wheel(knobOf(*windows[c.turned]).getCentre(), -3);
        EXPECT_TRUE(PumpUntil([&] { return readOutLit(*windows[c.turned]) > idle + 20; }, 3000))
            << "the read-out under the pointer shows nothing";
        const auto* turned = volumes[c.turned];
        const auto* other = volumes[1 - c.turned];
        EXPECT_TRUE(PumpUntil([&] { return turned->getValue() > 0.52f; }, 3000))
            << "the knob under the pointer stays at " << turned->getValue();
        EXPECT_NEAR(other->getValue(), 0.5f, 1e-4f) << "the other editor's knob turned";
    }
}

// The MOD page's Nebulo screen while a note is held with the Nebulo's LFOs running and its angle
// at an eighth turn: the dot moves and the axes lie on the diagonals (picture in the build folder).
TEST_F(EditorHost, TheNebuloScreenFollowsAHeldNote)
{
    SetGuiSize(1);
    const GuiSize& size = kSizes[1];
    auto instance = Create();
    ASSERT_NE(instance, nullptr);
    EditorWindow window(*instance);
    ASSERT_TRUE(window);
    ASSERT_TRUE(PumpUntil([&] { return window.Editor()->getWidth() == size.width; }));
    BuiltDescription description;
    ASSERT_TRUE(description.Build("100%"));
    const Control* screen = nullptr;
    for (const Control& control : description.mControls)
        if (control.component->getName() == "NebuloScreen")
            screen = &control;
    ASSERT_NE(screen, nullptr);
    const juce::Rectangle<int> area = description.Area(*screen->component) + window.ScreenBounds().getPosition();
    Click(window.ScreenBounds().getPosition() + Scaled({kPages[1].tabX, kTabY, kTabW, kTabH}, size.width).getCentre());
    Pump(500);

    for (const auto& [name, value] : {std::pair<const char*, float>{"Upper Nebulo LFO 1 Rate", 0.5f},
                                      {"Upper Nebulo LFO 2 Rate", 0.45f}, {"Upper Nebulo Angle", 0.125f}})
    {
        juce::AudioProcessorParameter* parameter = ParameterNamed(*instance, name);
        ASSERT_NE(parameter, nullptr) << name;
        parameter->setValueNotifyingHost(value);
    }
    // The note is held on a thread of its own at the pace of real time.
    std::atomic<bool> stop{false};
    std::thread player([&] {
        juce::AudioBuffer<float> buffer(std::max(2, instance->getTotalNumOutputChannels()), 512);
        for (int b = 0; !stop.load(); ++b)
        {
            buffer.clear();
            juce::MidiBuffer midi;
            if (b == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.9f), 0);
            instance->processBlock(buffer, midi);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        buffer.clear();
        juce::MidiBuffer off;
        off.addEvent(juce::MidiMessage::allNotesOff(1), 0);
        instance->processBlock(buffer, off);
    });
    Pump(1000);
    const juce::Image first = Capture(area);
    Pump(300);
    const juce::Image second = Capture(area);
    stop = true;
    player.join();
    EXPECT_TRUE(SavePng(second, Output("editor-mod-nebulo-held.png")));
    ASSERT_TRUE(first.isValid() && second.isValid());
    EXPECT_TRUE(SampledDifference(first, second, 1)) << "the Nebulo screen stays still while a note is held";

    // The axes turned by 45 degrees: the axis colour on both diagonals (at 0.3, 0.6 and 0.9 of the
    // radius; the nearest of a few pixels, for the line's anti-aliasing).
    const juce::Colour axis(0xff4fc3f7u);
    const float cx = 0.5f * static_cast<float>(area.getWidth()), cy = 0.5f * static_cast<float>(area.getHeight());
    const float r = 0.46f * static_cast<float>(area.getHeight());
    const auto nearAxis = [&](float dx, float dy) {
        int best = 1 << 20;
        for (int oy = -2; oy <= 2; ++oy)
            for (int ox = -2; ox <= 2; ++ox)
            {
                const juce::Colour c = second.getPixelAt(static_cast<int>(cx + dx) + ox, static_cast<int>(cy + dy) + oy);
                best = std::min(best, std::abs(c.getRed() - axis.getRed()) + std::abs(c.getGreen() - axis.getGreen()) +
                                          std::abs(c.getBlue() - axis.getBlue()));
            }
        return best < 90;
    };
    const float d = std::sqrt(0.5f);
    for (float k : {0.3f, 0.6f, 0.9f})
    {
        EXPECT_TRUE(nearAxis(k * r * d, -k * r * d)) << "the axis towards the top right at " << k;
        EXPECT_TRUE(nearAxis(-k * r * d, -k * r * d)) << "the axis towards the top left at " << k;
    }
}

// The value read-out between the tabs and LEARN: the pointer over a knob writes its value there,
// a drag changes it, on the synth page and on the effects page.
TEST_F(EditorHost, TheReadOutShowsTheValueOfTheKnobUnderThePointer)
{
    SetGuiSize(1);
    auto instance = Create();
    ASSERT_NE(instance, nullptr);
    EditorWindow window(*instance);
    ASSERT_TRUE(window);
    ASSERT_TRUE(PumpUntil([&] { return window.Editor()->getWidth() == kSizes[1].width; }));
    Pump(300);
    const juce::Point<int> origin = window.ScreenBounds().getPosition();
    const juce::Rectangle<int> readOut = Scaled({1836, 30, 270, 48}, kSizes[1].width) + origin;
    // Light text on the read-out's dark field.
    const auto lit = [&] {
        const juce::Image image = Capture(readOut);
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += image.getPixelAt(x, y).getBrightness() > 0.6f;
        return count;
    };
    PointerMove(origin + juce::Point<int>(600, 740));
    Pump(200);
    const int idle = lit();

    const juce::Rectangle<int> volume = Scaled(kVolumeKnob, kSizes[1].width) + origin;
    PointerMove(volume.getCentre());
    EXPECT_TRUE(PumpUntil([&] { return lit() > idle + 20; }, 2000)) << "nothing shows over the Volume knob";
    const juce::Image over = Capture(readOut);
    EXPECT_TRUE(SavePng(Capture(window.ScreenBounds()), Output("editor-readout-volume.png")));
    Drag(volume.getCentre(), volume.getCentre() - juce::Point<int>(0, 60));
    EXPECT_TRUE(AreaChangesFrom(over, readOut)) << "the read-out does not follow the drag";

    // The effects page: a slot's dry/wet knob.
    Click(origin + Scaled({1462 + 88, 24 + 26, 1, 1}, kSizes[1].width).getPosition());
    Pump(400);
    const juce::Rectangle<int> dryWet = Scaled({20 + 320, 112 + 100, 80, 80}, kSizes[1].width) + origin;
    const juce::Image before = Capture(readOut);
    PointerMove(dryWet.getCentre());
    EXPECT_TRUE(AreaChangesFrom(before, readOut)) << "nothing new shows over the slot's dry/wet knob";
    EXPECT_GT(lit(), idle + 20);
    EXPECT_TRUE(SavePng(Capture(window.ScreenBounds()), Output("editor-readout-fx.png")));
    // A long name keeps its value in the field: the text's right end stands inside the field,
    // not cut at its edge.
    const juce::Image longName = Capture(readOut);
    int rightmost = 0;
    for (int y = 0; y < longName.getHeight(); ++y)
        for (int x = 0; x < longName.getWidth(); ++x)
            if (longName.getPixelAt(x, y).getBrightness() > 0.6f)
                rightmost = std::max(rightmost, x);
    EXPECT_LT(rightmost, longName.getWidth() - 3) << "the text runs past the field";
}

TEST_F(EditorHost, APresetRestoredByTheHostRepaintsItsControls)
{
    const fs::path record = fs::path(HALX_BUNDLE_DIR) / "Contents/Resources/presets/Halx V3/Factory/Pads/Warm Strings";
    std::ifstream file(record, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << record;

    // The other preset's state as a host saved it from an instance of its own.
    auto source = Create();
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(LoadPresetRecordAsState(*source, bytes));
    Pump(300);
    juce::MemoryBlock saved;
    source->getStateInformation(saved);

    SetGuiSize(1);
    auto instance = Create();
    ASSERT_NE(instance, nullptr);
    EditorWindow window(*instance);
    ASSERT_TRUE(window);
    ASSERT_TRUE(PumpUntil([&] { return window.Editor()->getWidth() == kSizes[1].width; }));
    Pump(300);
    const juce::Image before = Capture(window.ScreenBounds());
    std::vector<float> valuesBefore;
    for (auto* parameter : instance->getParameters())
        valuesBefore.push_back(parameter->getValue());

    instance->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    const auto& sourceParameters = source->getParameters();
    const auto follows = [&] {
        int differing = 0;
        for (int i = 0; i < sourceParameters.size(); ++i)
            differing += std::fabs(sourceParameters[i]->getValue() - instance->getParameters()[i]->getValue()) > 1e-4f;
        return differing == 0;
    };
    EXPECT_TRUE(PumpUntil(follows, 3000));
    Pump(300);
    const juce::Image after = Capture(window.ScreenBounds());
    EXPECT_TRUE(SavePng(after, Output("editor-preset-restored.png")));

    int changed = 0;
    for (int i = 0; i < instance->getParameters().size(); ++i)
        changed += std::fabs(instance->getParameters()[i]->getValue() - valuesBefore[static_cast<std::size_t>(i)]) > 0.02f;
    ASSERT_GT(changed, 10) << "the two presets hardly differ";
    const juce::Rectangle<int> repainted = ChangedArea(before, after);
    EXPECT_FALSE(repainted.isEmpty()) << "the editor shows the old preset";
    // Spread over the page, not one control.
    EXPECT_GT(repainted.getWidth(), kSizes[1].width / 2) << repainted.toString();
}

} // namespace

namespace {

// Keys pressed from a thread of its own over its own X connection: a control's modal popup
// holds the message thread (and the tests' own connection) while it is open. The keys go once a
// popup window (a new override-redirect window) shows, and again while it stays: keys sent before
// it opened would leave the modal popup open for good. Without a popup they go at the deadline.
class KeysLater
{
public:
    KeysLater(std::vector<KeySym> keys, int delayMs)
        : mDisplay(TestDisplay::Open()), mBefore(TopWindows(mDisplay)),
          mThread([this, keys, delayMs] {
              if (mDisplay == nullptr)
                  return;
              std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
              const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
              bool sent = false;
              while (std::chrono::steady_clock::now() < deadline)
              {
                  if (!PopupShows())
                  {
                      if (sent)
                          break;
                      std::this_thread::sleep_for(std::chrono::milliseconds(30));
                      continue;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(150));
                  Send(keys);
                  sent = true;
                  std::this_thread::sleep_for(std::chrono::milliseconds(400));
              }
              if (!sent)
                  Send(keys);
              XCloseDisplay(mDisplay);
          })
    {
    }
    ~KeysLater() { mThread.join(); }

private:
    static std::set<Window> TopWindows(Display* display)
    {
        std::set<Window> windows;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (display != nullptr && XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0)
        {
            windows.insert(children, children + count);
            XFree(children);
        }
        return windows;
    }

    bool PopupShows() const
    {
        for (const Window window : TopWindows(mDisplay))
        {
            XWindowAttributes attributes{};
            if (mBefore.count(window) == 0 && XGetWindowAttributes(mDisplay, window, &attributes) != 0
                && attributes.override_redirect != 0 && attributes.map_state == IsViewable)
                return true;
        }
        return false;
    }

    void Send(const std::vector<KeySym>& keys) const
    {
        for (KeySym key : keys)
            for (const int down : {1, 0})
            {
                XTestFakeKeyEvent(mDisplay, XKeysymToKeycode(mDisplay, key), down, CurrentTime);
                XFlush(mDisplay);
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
            }
    }

    Display* mDisplay;
    const std::set<Window> mBefore;
    std::thread mThread;
};

// Edits the control with the X pointer until changed() holds: a popup's first item (else its
// second), else a click, else a drag one way or the other, else a drag of its point handles.
// Says which it took.
std::string DriveWithPointer(const BuiltDescription& description, const Control& control, juce::Point<int> origin,
                             const std::function<bool()>& changed)
{
    const juce::Rectangle<int> area = description.Area(*control.component) + origin;
    std::string way;
    if (dynamic_cast<Velmora::JuceVelmoraLib::Combobox*>(control.component) != nullptr)
    {
        // The popup's first item, else its second.
        for (int item = 1; item <= 2 && !changed(); ++item)
        {
            std::vector<KeySym> keys(static_cast<std::size_t>(item), XK_Down);
            keys.push_back(XK_Return);
            KeysLater later(keys, 400);
            Click(area.getCentre());
            Pump(600);
        }
        way = "popup";
    }
    else
    {
        Click(area.getCentre());
        way = "click";
        // A drag upwards and to the right as far as half the control's size, or the other
        // way for a control at its end.
        for (const int direction : {1, -1})
        {
            if (PumpUntil(changed, 150))
                break;
            const juce::Point<int> by(direction * std::max(4, area.getWidth() / 4), -direction * std::max(20, area.getHeight() / 2));
            Drag(area.getCentre(), area.getCentre() + by, 6);
            way = "drag";
        }
        // A shape is edited through its point handles.
        for (int i = 0; i < control.component->getNumChildComponents() && !PumpUntil(changed, 150); ++i)
            if (auto* point = dynamic_cast<Velmora::JuceVelmoraLib::DraggablePoint*>(control.component->getChildComponent(i)))
            {
                const juce::Point<int> from = description.Area(*point).getCentre() + origin;
                Drag(from, from + juce::Point<int>(12, -12), 6);
                way = "handle drag";
            }
    }
    return way;
}

} // namespace

// The walk over every control runs in this many parts, each a process with an editor (and an X
// server) of its own, so that the parts run side by side.
constexpr int kWalkParts = 4;

class EditorHostWalk : public EditorHost, public ::testing::WithParamInterface<int>
{
};

// One table over the whole description through the bundle: every control bound to a parameter,
// on every page (turned with its tab), takes a click, a drag or its popup's next item from the X
// pointer; the host hears a gesture and a new value of the control's parameter; and the host's
// value moves the control on screen. Controls no pointer edit is made for say why. Each part
// takes its share of the controls in the description's order, from the state the editor opens
// with.
TEST_P(EditorHostWalk, EveryControlOfTheDescriptionEditsItsParameterAndFollowsTheHost)
{
    SetGuiSize(1);
    const GuiSize& size = kSizes[1];
    BuiltDescription description;
    ASSERT_TRUE(description.Build("100%"));
    ASSERT_GT(description.mControls.size(), 200u);
    const std::size_t count = description.mControls.size();
    const auto part = static_cast<std::size_t>(GetParam());
    const std::vector<Control> controls(description.mControls.begin() + static_cast<std::ptrdiff_t>(part * count / kWalkParts),
                                        description.mControls.begin() + static_cast<std::ptrdiff_t>((part + 1) * count / kWalkParts));

    auto instance = Create();
    ASSERT_NE(instance, nullptr);
    EditorWindow window(*instance);
    ASSERT_TRUE(window);
    ASSERT_TRUE(PumpUntil([&] { return window.Editor()->getWidth() == size.width; }));
    Pump(500);
    const juce::Point<int> origin = window.ScreenBounds().getPosition();
    // The tree built here places the volume knob where the editor shows it.
    for (const Control& control : description.mControls)
        if (control.component->getName() == "Volume")
        {
            ASSERT_EQ(description.Area(*control.component), Scaled(kVolumeKnob, size.width));
        }

    EditRecorder recorder(*instance);
    std::map<std::string, int> how;
    std::map<std::string, std::vector<std::string>> notDriven;
    std::string shownPage = "?";
    for (const Control& control : controls)
    {
        const std::string name = control.component->getName().toStdString();
        SCOPED_TRACE(name);
        std::vector<juce::HostedAudioProcessorParameter*> hosted;
        bool display = true;
        for (std::uint32_t id : control.ids)
        {
            hosted.push_back(HostParameter(*instance, id));
            display = display && description.Descriptor(id).mEngineListener;
        }
        const bool internal = std::all_of(hosted.begin(), hosted.end(), [](auto* p) { return p == nullptr; });
        if (display)
        {
            notDriven["a display of what the engine reports"].push_back(name);
            continue;
        }
        if (ProductGui::ShowsWithoutEditing(*control.component))
        {
            // Its parameters have controls of their own (their pictures follow the host in
            // ControlsOfOneParameterShowTheSameValueAfterEveryChange).
            notDriven["a view of parameters that other controls edit"].push_back(name);
            continue;
        }
        if (internal)
        {
            // The learn switch, the GUI size and the like: the host has no parameter to see.
            notDriven["an internal control the host has no parameter of"].push_back(name);
            continue;
        }
        if (control.page != shownPage)
        {
            if (SmartComponent* tab = description.TabOf(control.page))
            {
                Click(origin + description.Area(*tab).getCentre());
                Pump(300);
            }
            description.ShowOnly(control.page);
            shownPage = control.page;
        }
        // A program effect slot's modulation amounts and sources: its "Mod" tab shows them.
        if (SmartComponent* modTab = description.ModTabOf(*control.component);
            modTab != nullptr && !description.Shown(*control.component) && description.Shown(*modTab))
        {
            Click(origin + description.Area(*modTab).getCentre());
            Pump(300);
            description.ShowModView(*modTab);
        }
        if (!description.Shown(*control.component))
        {
            notDriven["hidden in the state the editor opens with"].push_back(name);
            continue;
        }
        const juce::Rectangle<int> area = description.Area(*control.component) + origin;
        std::vector<float> before;
        for (auto* parameter : hosted)
            before.push_back(parameter != nullptr ? parameter->getValue() : 0.0f);
        const auto changed = [&] {
            for (std::size_t i = 0; i < hosted.size(); ++i)
                if (hosted[i] != nullptr && std::fabs(hosted[i]->getValue() - before[i]) > 1e-6f)
                    return true;
            return false;
        };
        recorder.Clear();
        const std::string way = DriveWithPointer(description, control, origin, changed);
        ++how[way];
        EXPECT_TRUE(PumpUntil(changed, 1000)) << name << " takes no " << way << " at " << area.toString();
        // The host heard a gesture with a value for one of the control's parameters.
        bool gesture = false;
        for (std::size_t i = 0; i < hosted.size(); ++i)
        {
            if (hosted[i] == nullptr)
                continue;
            const auto edits = recorder.For(hosted[i]->getParameterIndex());
            const bool begun = std::any_of(edits.begin(), edits.end(), [](const auto& e) { return e.mKind == 'b'; });
            const bool performed = std::any_of(edits.begin(), edits.end(), [](const auto& e) { return e.mKind == 'p'; });
            gesture = gesture || (begun && performed && !edits.empty() && edits.back().mKind == 'e');
        }
        EXPECT_TRUE(gesture) << name << ": no begin, perform and end edit reached the host";

        // The host moves the first parameter back (or, where it did not change, to its other
        // end): the control shows it.
        juce::HostedAudioProcessorParameter* first = nullptr;
        for (auto* parameter : hosted)
            if (first == nullptr && parameter != nullptr)
                first = parameter;
        const std::size_t at = static_cast<std::size_t>(std::find(hosted.begin(), hosted.end(), first) - hosted.begin());
        const float now = first->getValue();
        const float target = std::fabs(now - before[at]) > 1e-6f ? before[at] : (now < 0.5f ? 1.0f : 0.0f);
        Pump(100);
        const juce::Image shown = Capture(area);
        first->setValueNotifyingHost(target);
        EXPECT_TRUE(AreaChangesFrom(shown, area)) << name << " does not show the host's value " << target;
        for (std::size_t i = 0; i < hosted.size(); ++i)
            if (hosted[i] != nullptr)
                description.Follow(control.ids[i], hosted[i]->getValue());
    }
    std::string table;
    for (const auto& [way, count] : how)
        table += way + ": " + std::to_string(count) + "; ";
    std::cout << "controls driven: " << table << "\n";
    for (const auto& [reason, names] : notDriven)
    {
        std::cout << "not driven (" << reason << "):";
        for (const std::string& name : names)
            std::cout << " " << name;
        std::cout << "\n";
    }
    RecordProperty("controls_driven", table);
    // A good share of each part's controls is edited with the pointer (over 200 in the whole
    // walk; the last part holds the effects that the opening types hide).
    EXPECT_GT(how["drag"] + how["click"] + how["popup"] + how["handle drag"], static_cast<int>(controls.size() / 4));
}

INSTANTIATE_TEST_SUITE_P(EditorHost, EditorHostWalk, ::testing::Range(0, kWalkParts));

namespace {

// Turns the editor's pages with their tabs (and this process's tree with them).
class PageTurner
{
public:
    PageTurner(BuiltDescription& description, juce::Point<int> origin) : mDescription(description), mOrigin(origin) {}
    void Show(const std::string& page)
    {
        if (page == mShown || page.empty())
            return;
        if (SmartComponent* tab = mDescription.TabOf(page))
            Click(mOrigin + mDescription.Area(*tab).getCentre());
        mDescription.ShowOnly(page);
        mShown = page;
        Pump(300);
    }
    // The control as the editor shows it, the pointer away from it.
    juce::Image Picture(const Control& control)
    {
        Show(control.page);
        PointerMove(mOrigin + juce::Point<int>(2, 2));
        Pump(250);
        return Capture(mDescription.Area(*control.component) + mOrigin);
    }

private:
    BuiltDescription& mDescription;
    juce::Point<int> mOrigin;
    std::string mShown;
};

// Whether two host values of a parameter show apart: other items of a discrete parameter, a
// tenth of the range otherwise.
bool ShownApart(const Velmora::WrapperLib::ParamDescriptor& descriptor, float a, float b)
{
    const auto count = static_cast<std::int32_t>(descriptor.mDiscreteValues.size());
    if (descriptor.mIsDiscrete && count > 1)
        return Velmora::WrapperLib::NormalizedToDiscreteIndex(a, count) !=
               Velmora::WrapperLib::NormalizedToDiscreteIndex(b, count);
    return std::fabs(a - b) >= 0.1f;
}

// A MIDI controller in the next block, rendered on a thread of its own as an audio thread.
void SendController(juce::AudioPluginInstance& instance, int controller, int value)
{
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(std::max(2, instance.getTotalNumOutputChannels()), 512);
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::controllerEvent(1, controller, value), 0);
        instance.processBlock(buffer, midi);
    });
    audio.join();
}

} // namespace

// The controls bound to one parameter (on different pages) show the same value after a change
// from the host, from the other control, from a restored state and from a learned MIDI controller.
TEST_F(EditorHost, ControlsOfOneParameterShowTheSameValueAfterEveryChange)
{
    SetGuiSize(1);
    BuiltDescription description;
    ASSERT_TRUE(description.Build("100%"));
    auto instance = Create();
    ASSERT_NE(instance, nullptr);
    EditorWindow window(*instance);
    ASSERT_TRUE(window);
    ASSERT_TRUE(PumpUntil([&] { return window.Editor()->getWidth() == kSizes[1].width; }));
    Pump(500);
    const juce::Point<int> origin = window.ScreenBounds().getPosition();
    PageTurner pages(description, origin);

    // The controls shown in the state the editor opens with (an effect's screen shows only for
    // its type), the ones that take an edit first.
    std::map<std::uint32_t, std::vector<const Control*>> byParam;
    for (const Control& control : description.mControls)
    {
        description.ShowOnly(control.page);
        if (HostParameter(*instance, control.ids.front()) != nullptr && description.Shown(*control.component))
            byParam[control.ids.front()].push_back(&control);
    }
    std::vector<std::vector<const Control*>> groups;
    for (auto& [id, group] : byParam)
    {
        std::stable_partition(group.begin(), group.end(),
                              [](const Control* c) { return !ProductGui::ShowsWithoutEditing(*c->component); });
        if (group.size() > 1 && !ProductGui::ShowsWithoutEditing(*group.front()->component))
            groups.push_back(group);
    }
    ASSERT_GE(groups.size(), 4u) << "the effects' types and mixes are bound on two pages";

    // Each control of the group shows a picture other than before; the ones of one size show
    // the same picture.
    const auto expectAlike = [&](const std::vector<const Control*>& group, const std::vector<juce::Image>& before,
                                 const char* change) {
        // Each picture taken again for a while until it changes (a restored state reaches the
        // views after the host's parameters).
        std::vector<juce::Image> now;
        for (std::size_t i = 0; i < group.size(); ++i)
        {
            now.push_back(pages.Picture(*group[i]));
            for (int retry = 0; retry < 8 && !SampledDifference(before[i], now[i], 1); ++retry)
                now[i] = pages.Picture(*group[i]);
        }
        for (std::size_t i = 0; i < group.size(); ++i)
        {
            const std::string name = group[i]->component->getName().toStdString();
            EXPECT_TRUE(SampledDifference(before[i], now[i], 1)) << name << " does not show the change from " << change;
            // (Alike but for the background's shade at an edge.)
            if (i > 0 && now[i].getBounds() == now[0].getBounds())
            {
                EXPECT_TRUE(ChangedArea(now[0], now[i]).isEmpty())
                    << name << " shows another value than " << group[0]->component->getName() << " after " << change;
            }
        }
        return now;
    };
    for (const auto& group : groups)
    {
        const std::string first = group[0]->component->getName().toStdString();
        SCOPED_TRACE(first);
        juce::HostedAudioProcessorParameter* parameter = HostParameter(*instance, group[0]->ids.front());
        std::vector<juce::Image> shown;
        for (const Control* control : group)
            shown.push_back(pages.Picture(*control));
        juce::MemoryBlock saved;
        instance->getStateInformation(saved);
        const float initial = parameter->getValue();

        // The first control edited with the pointer.
        pages.Show(group[0]->page);
        DriveWithPointer(description, *group[0], origin,
                         [&] { return std::fabs(parameter->getValue() - initial) > 1e-6f; });
        ASSERT_TRUE(PumpUntil([&] { return std::fabs(parameter->getValue() - initial) > 1e-6f; }, 1000));
        shown = expectAlike(group, shown, "the other control");

        // The host, at an end of the range (else the middle) that shows apart from the edited
        // value and from the saved state's, so that the restored state is a change on screen.
        const float edited = parameter->getValue();
        const Velmora::WrapperLib::ParamDescriptor& descriptor = description.Descriptor(group[0]->ids.front());
        float host = -1.0f;
        for (const float candidate : {edited < 0.5f ? 1.0f : 0.0f, edited < 0.5f ? 0.0f : 1.0f, 0.5f})
            if (host < 0.0f && ShownApart(descriptor, candidate, edited) && ShownApart(descriptor, candidate, initial))
                host = candidate;
        ASSERT_GE(host, 0.0f) << "no value shows apart from the edited " << edited << " and the saved " << initial;
        parameter->setValueNotifyingHost(host);
        shown = expectAlike(group, shown, "the host");

        // The state saved before, restored.
        instance->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
        ASSERT_TRUE(PumpUntil([&] { return std::fabs(parameter->getValue() - initial) < 1e-4f; }, 3000));
        shown = expectAlike(group, shown, "a restored state");
        for (const Control* control : group)
            description.Follow(control->ids.front(), parameter->getValue());
    }

    // A MIDI controller learned to a knob's parameter (the Learn switch, a click on the knob, the
    // controller moved, the switch off), then moved.
    const std::uint32_t learn = description.Id("MIDI Assign");
    const Control* learnSwitch = nullptr;
    for (const Control& control : description.mControls)
        if (control.ids.front() == learn)
            learnSwitch = &control;
    ASSERT_NE(learnSwitch, nullptr);
    for (const auto& group : groups)
    {
        if (dynamic_cast<Velmora::JuceVelmoraLib::Combobox*>(group[0]->component) != nullptr || group[0]->ids.size() != 1)
            continue;
        SCOPED_TRACE(group[0]->component->getName().toStdString());
        juce::HostedAudioProcessorParameter* parameter = HostParameter(*instance, group[0]->ids.front());
        constexpr int kController = 23;
        pages.Show(group[0]->page);
        Click(origin + description.Area(*learnSwitch->component).getCentre());
        Pump(200);
        Click(origin + description.Area(*group[0]->component).getCentre());
        Pump(300);
        SendController(*instance, kController, 100);
        Pump(300);
        Click(origin + description.Area(*learnSwitch->component).getCentre());
        Pump(300);
        std::vector<juce::Image> shown;
        for (const Control* control : group)
            shown.push_back(pages.Picture(*control));
        SendController(*instance, kController, 10);
        EXPECT_TRUE(PumpUntil([&] { return std::fabs(parameter->getValue() - 10.0f / 127.0f) < 0.01f; }, 3000))
            << "the host's parameter is at " << parameter->getValue();
        expectAlike(group, shown, "a learned MIDI controller");
        break;
    }
}
