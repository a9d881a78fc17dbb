// The product's GUI description as the bundle installs it, built through the product builder
// over the parameters of the bundle's contents file: every page binds real parameters, keeps
// its controls inside its bounds, and is painted at every resolution for a person to look at.
#include "widgettestsupport.h"

#include "basictools/tests/testutil.h"

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/rootviews.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/velmoraimagemanager.h"
#include "jucevelmoralib/src/widgets/dialogs/messagepopup.h"
#include "jucevelmoralib/src/widgets/containers/aboutpanel.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"
#include "jucevelmoralib/src/widgets/selectors/combobox.h"
#include "jucevelmoralib/src/widgets/eq/band.h"
#include "jucevelmoralib/src/widgets/eq/multibandeq.h"
#include "jucevelmoralib/src/widgets/lfo/lfoshapescreen.h"
#include "jucevelmoralib/src/midi/midiassignable.h"
#include "jucevelmoralib/src/widgets/labels/messagemanager.h"
#include "jucevelmoralib/src/widgets/labels/tooltip.h"
#include "jucevelmoralib/src/widgets/points/draggablepoint.h"
#include "jucevelmoralib/src/widgets/screens/distortionscreen.h"
#include "jucevelmoralib/src/widgets/screens/reverbscreen.h"
#include "jucevelmoralib/src/widgets/sliders/islider.h"
#include "jucevelmoralib/src/widgets/sliders/slider.h"
#include "jucevelmoralib/src/widgets/sliders/imageslider.h"
#include "jucevelmoralib/src/widgets/sliders/slidercomposer.h"
#include "jucevelmoralib/src/widgets/sliders/withmagnetism.h"
#include "jucevelmoralib/src/widgets/keyboards/softkeyboard.h"
#include "jucevelmoralib/src/widgets/rulers/syncedtimeruler.h"
#include "jucevelmoralib/src/widgets/steps/stepsequencer.h"
#include "jucevelmoralib/src/widgets/midi/toolbarmidiconfig.h"
#include "src/controller/gui/halxuibuilder.h"
#include "src/controller/gui/nebuloscreen.h"
#include "src/controller/gui/stepslider.h"
#include "src/controller/gui/support/productguibuild.h"
#include "wrapperlib/src/actions/actionsxml.h"
#include "wrapperlib/src/actions/iparamaction.h"
#include "engine/src/parameters/unitcurves.h"

#include <cmath>
#include <typeinfo>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

namespace {

using namespace Velmora::JuceVelmoraLib;
using namespace Velmora::JuceVelmoraLib::DirovirarizOV;

using namespace ProductGui;

const std::string kGuiFile = GuiFile();
const std::string kContentsFile = ContentsFile();
const std::vector<std::string>& kPages = Pages();

// The host and internal parameter names of the contents file, the program block expanded.
std::set<std::string> ContentsNames()
{
    std::ifstream file(kContentsFile);
    std::stringstream text;
    text << file.rdbuf();
    std::set<std::string> names;
    const std::regex token(R"re(<block name="([^"]*)" nbblock="(\d+)"|</block>|<param name="([^"]*)")re");
    std::string block;
    int blocks = 0;
    const std::string all = text.str();
    for (auto it = std::sregex_iterator(all.begin(), all.end(), token); it != std::sregex_iterator(); ++it)
    {
        const std::smatch& m = *it;
        if (m[1].matched)
        {
            block = m[1].str();
            blocks = std::stoi(m[2].str());
        }
        else if (m[3].matched && !block.empty())
            for (int i = 1; i <= blocks; ++i)
                names.insert(block + std::to_string(i) + "_" + m[3].str());
        else if (m[3].matched)
            names.insert(m[3].str());
        else
            block.clear();
    }
    return names;
}

class ProductGuiDescriptionTest : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        ASSERT_TRUE(mBuild.Load()) << kContentsFile << "\n" << ::testing::PrintToString(MessagesWith("rror"));
    }
    void TearDown() override
    {
        mBuild.mBuilder.reset();
        mBuild.mRoot.reset();
        WidgetFixture::TearDown();
    }
    std::string NameOf(std::uint32_t id)
    {
        return mParams.mProxy.GetDescriptor(id).mName;
    }
    // Names of the parameters bound by the controls below the component.
    std::vector<std::string> BoundNames(SmartComponent& component)
    {
        std::vector<std::string> names;
        Walk(component, [&](SmartComponent& child) {
            if (auto* view = dynamic_cast<IViewControlled*>(&child))
                for (const ParamEntry& entry : view->GetEntries())
                    names.push_back(NameOf(entry.mParamId));
        });
        return names;
    }
    // The last log lines, for a failed build.
    std::string Tail()
    {
        const std::vector<std::string> lines = MessagesWith("");
        std::string text;
        for (std::size_t i = lines.size() > 12 ? lines.size() - 12 : 0; i < lines.size(); ++i)
            text += "\n" + lines[i];
        return text;
    }
    void ShowOnly(const std::string& page) { mBuild.ShowOnly(page); }
    // The root painted at a scale into an image of width x height.
    juce::Image PaintRoot(int width, int height, float scale)
    {
        juce::Image image(juce::Image::ARGB, width, height, true);
        {
            juce::Graphics g(image);
            g.addTransform(juce::AffineTransform::scale(scale));
            mRoot->paintEntireComponent(g, true);
        }
        return image;
    }

    ProductGuiBuild mBuild;
    ProductParams& mParams = mBuild.mParams;
    std::unique_ptr<SmartComponent>& mRoot = mBuild.mRoot;
    std::unique_ptr<ProductBuilder>& mBuilder = mBuild.mBuilder;
};

TEST_F(ProductGuiDescriptionTest, EveryPageBuildsAndBindsParametersOfTheContentsFile)
{
    ASSERT_TRUE(mBuilder->BuildUI(kGuiFile, "", true)) << mBuilder->GetLastError() << Tail();
    EXPECT_EQ(mBuilder->GetLastError(), "");
    EXPECT_TRUE(MessagesWith("[XML] Error").empty());

    const std::set<std::string> contents = ContentsNames();
    ASSERT_GT(contents.size(), 500u);
    std::set<std::string> reached;
    for (const std::string& page : kPages)
    {
        SmartComponent* component = mBuilder->FindComponent(page);
        ASSERT_NE(component, nullptr) << page;
        const std::vector<std::string> names = BoundNames(*component);
        EXPECT_GT(names.size(), 20u) << page;
        for (const std::string& name : names)
        {
            EXPECT_EQ(contents.count(name), 1u) << page << " binds " << name;
            reached.insert(name);
        }
    }

    // Each section a musician edits has a control bound to one of its parameters.
    struct Section
    {
        const char* component;
        const char* parameter;
    };
    for (const Section& s : {Section{"Oscillators", "PROG1_Osc1Wav"}, Section{"Mixer", "PROG1_OscMix"},
                             Section{"Filter", "PROG1_LpfCut"}, Section{"Amplifier", "PROG1_VcaEnv"},
                             Section{"Envelopes", "PROG1_Env2Rel"}, Section{"Lfo", "PROG1_LfoRate"},
                             Section{"Nebulo", "kParameterNebuloXUpper"}, Section{"Nebulo", "PROG1_NXRot3D"},
                             Section{"Sequencer", "PROG1_SeqLen"}, Section{"Sequencer", "PROG1_Seq32"},
                             Section{"Sequencer", "PROG1_SeqG32"}, Section{"Sequencer", "PROG1_SeqA32"},
                             Section{"Sequencer", "PROG1_SeqTg1"}, Section{"Sequencer", "PROG1_SeqTg32"},
                             Section{"Sequencer", "PROG1_SeqQ"}, Section{"ProgramFx", "PROG1_Ef1Md1"},
                             Section{"ProgramFx", "PROG1_Ef2Md10"},
                             Section{"ProgramFx", "PROG1_Ef1ChorusFlangerModSource10"},
                             Section{"ProgramFx", "PROG1_Ef2RingModModSource8"},
                             Section{"ProgramFx", "PROG1_Ef2ParamEqByPass"}, Section{"MasterFx", "FX2Rbp"},
                             Section{"MasterFx", "FX1Dlink"},
                             Section{"Arpeggiator", "ArpegMod"}, Section{"Voice", "PolyMod"},
                             Section{"Effects", "FX1Typ"}, Section{"ProgramFx", "PROG1_Ef2Pr10"},
                             Section{"MasterFx", "FX2P9"}, Section{"Master", "Volume"},
                             Section{"Expression", "PROG1_KeybA3D"}, Section{"Bender", "VCFBndAm"}})
    {
        SmartComponent* component = mBuilder->FindComponent(s.component);
        ASSERT_NE(component, nullptr) << s.component;
        const std::vector<std::string> names = BoundNames(*component);
        EXPECT_NE(std::find(names.begin(), names.end(), s.parameter), names.end()) << s.component << " lacks "
                                                                                   << s.parameter;
    }
    EXPECT_NE(dynamic_cast<Velmora::Halx::NebuloScreen*>(mBuilder->FindComponent("NebuloScreen")), nullptr);
    // The LFO's wave list in the order of the engine's items (sine, saw, square, noise).
    auto* lfo = dynamic_cast<LfoShapeScreen*>(mBuilder->FindComponent("LfoShape"));
    ASSERT_NE(lfo, nullptr);
    ASSERT_EQ(lfo->GetEntries().size(), 1u);
    EXPECT_EQ(NameOf(lfo->GetParamIdFromIdx(0)), "PROG1_LfoWave");
    EXPECT_EQ(lfo->GetState().mShapes,
              (std::vector<int>{LfoShapeScreen::kSine, LfoShapeScreen::kSawUp, LfoShapeScreen::kSquare,
                                LfoShapeScreen::kSampleAndHold}));
    EXPECT_FLOAT_EQ(lfo->GetState().mMorph, 1.0f) << "the saw, the wave's default";
    mParams.Set("PROG1_LfoWave", 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(lfo->GetState().mMorph, 2.0f) << "the square";
    mParams.Set("PROG1_LfoWave", 0.0f);
    // The centred bipolar knobs hold their centre over a little travel either side of it.
    for (const char* name : {"OscMix", "Balance"})
    {
        using Magnetic = SliderComposer<ImageSlider, WithMagnetism>;
        auto* knob = dynamic_cast<Magnetic*>(mBuilder->FindComponent(name));
        ASSERT_NE(knob, nullptr) << name;
        ASSERT_NE(knob->GetZones(), nullptr) << name;
        for (const float travel : {0.475f, 0.5f, 0.525f})
            EXPECT_FLOAT_EQ(knob->GetZones()->ValueOf(travel), 0.5f) << name << " " << travel;
        EXPECT_LT(knob->GetZones()->ValueOf(0.4f), 0.45f) << name;
    }
    auto* length = dynamic_cast<Velmora::Halx::StepSlider*>(mBuilder->FindComponent("SeqLen"));
    ASSERT_NE(length, nullptr);
    auto* keyboard = dynamic_cast<SoftKeyboard*>(mBuilder->FindComponent("Keyboard"));
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(NameOf(keyboard->GetParamIdFromIdx(0)), "KeyboardNote37");
    EXPECT_NE(dynamic_cast<VelmoraToolbarMidiConfig*>(mBuilder->FindComponent("MidiConfig")), nullptr);
    EXPECT_NE(dynamic_cast<AboutPanel*>(mBuilder->FindComponent("About")), nullptr);
    // The about box gives the version of the plug-in's class info.
    ASSERT_NE(mBuilder->FindComponent("About_Version"), nullptr);
    EXPECT_EQ(mBuilder->FindComponent("About_Version")->GetText(), "3.3.1.1782");
    auto* learn = dynamic_cast<IViewControlled*>(mBuilder->FindComponent("MidiLearn"));
    ASSERT_NE(learn, nullptr);
    EXPECT_EQ(NameOf(learn->GetParamIdFromIdx(0)), "MIDI Assign");
    EXPECT_NE(mBuilder->FindComponent("Message Manager"), nullptr) << "the value read-out on hover and drag";
    EXPECT_GT(reached.size(), 200u);

    // Built without a preset manager, the browser's page and toolbar are plain components.
    for (const char* name : {"PageBrowser", "PresetToolbar", "PresetSavePopup", "PRL Body", "Preset Info"})
    {
        ASSERT_NE(mBuilder->FindComponent(name), nullptr) << name;
        EXPECT_EQ(typeid(*mBuilder->FindComponent(name)), typeid(SmartComponent)) << name;
    }

    // The tabbed group shows the first page alone.
    for (const std::string& page : kPages)
        EXPECT_EQ(mBuilder->FindComponent(page)->isVisible(), page == "PageSynth") << page;
}

TEST_F(ProductGuiDescriptionTest, ControlsStayInsideTheirParentsWithoutOverlapping)
{
    ASSERT_TRUE(mBuilder->BuildUI(kGuiFile, "", true)) << mBuilder->GetLastError() << Tail();
    int controls = 0;
    // The pages, the toolbar's and the keyboard's controls; the overlays size themselves.
    SmartComponent area("Area");
    std::vector<SmartComponent*> parts;
    for (const char* name : {"PageSynth", "PageMod", "PageSeq", "PageFx", "Wheels", "Keyboard", "PresetToolbar", "TabSynth",
                             "TabFx", "MidiLearn", "MidiConfig", "AboutButton"})
    {
        SmartComponent* part = mBuilder->FindComponent(name);
        ASSERT_NE(part, nullptr) << name;
        EXPECT_TRUE(mRoot->getLocalBounds().contains(part->getBounds())) << name;
        parts.push_back(part);
    }
    for (SmartComponent* part : parts)
    Walk(*part, [&](SmartComponent& component) {
        const std::string name = component.GetName();
        EXPECT_GT(component.getWidth(), 0) << name;
        EXPECT_GT(component.getHeight(), 0) << name;
        // A shape's point handles are centred on the curve and reach past its edges by half their size.
        const bool handle = dynamic_cast<DraggablePoint*>(&component) != nullptr;
        if (const juce::Component* parent = component.getParentComponent(); parent != nullptr && !handle)
        {
            EXPECT_TRUE(parent->getLocalBounds().contains(component.getBounds()))
                << name << " " << component.getBounds().toString() << " in " << parent->getName() << " "
                << parent->getLocalBounds().toString();
        }
        // Sibling controls never cover each other.
        if (dynamic_cast<IViewControlled*>(&component) == nullptr || component.getParentComponent() == nullptr)
            return;
        ++controls;
        const juce::Component* parent = component.getParentComponent();
        for (int i = 0; i < parent->getNumChildComponents(); ++i)
        {
            const juce::Component* other = parent->getChildComponent(i);
            if (other == &component || dynamic_cast<const IViewControlled*>(other) == nullptr ||
                dynamic_cast<const SmartComponent*>(parent) == nullptr ||
                dynamic_cast<const Velmora::Halx::StepSlider*>(parent) != nullptr)
                continue;
            EXPECT_FALSE(component.getBounds().intersects(other->getBounds()))
                << name << " overlaps " << other->getName();
        }
    });
    EXPECT_GT(controls, 250);
}

TEST_F(ProductGuiDescriptionTest, EveryPageIsPaintedAtEveryResolution)
{
    ASSERT_TRUE(mBuilder->BuildUI(kGuiFile, "", true)) << mBuilder->GetLastError() << Tail();
    const std::vector<UIResolution> resolutions = mBuilder->GetResolutions();
    // From one that fits a 1366 x 768 screen (with a window's frame) to one for a 4K screen
    // (twice the 100 % size).
    ASSERT_EQ(resolutions.size(), 5u);
    EXPECT_LE(resolutions.front().height, 700);
    EXPECT_LE(resolutions.front().width, 1366);
    EXPECT_EQ(resolutions.back().width, 2 * resolutions[1].width);
    EXPECT_LE(resolutions.back().height, 2160 - 120);
    // Some values away from the defaults, so that knobs, switches and steps show.
    for (const auto& [name, value] :
         {std::pair<const char*, float>{"PROG1_LpfCut", 0.62f}, {"PROG1_LpfRes", 0.35f}, {"PROG1_Osc2Syn", 1.0f},
          {"PROG1_SeqLen", 15.0f / 31.0f}, {"PROG1_Seq3", 0.8f}, {"PROG1_SeqG5", 1.0f}, {"Volume", 0.7f},
          {"kParameterNebuloXUpper", 0.3f}, {"kParameterNebuloYUpper", 0.7f}, {"KeyboardNote61", 0.8f},
          // the effect slots on the types that have a screen: distortion, EQ, reverb (and a delay)
          {"PROG1_Ef1Typ", 2.0f / 5.0f}, {"PROG1_Ef1Pr1", 0.6f}, {"PROG1_Ef2Typ", 3.0f / 5.0f},
          {"PROG1_Ef2Pr4", 0.8f}, {"PROG1_Ef2Pr7", 0.25f}, {"PROG1_Ef2ParamEqFilter2On", 1.0f},
          {"PROG1_Ef2ParamEqFilter3On", 1.0f},
          // the EQ's four bands over the engine's range: 300 Hz, 1.5 kHz, 7 kHz and 15 kHz
          {"PROG1_Ef2Pr1", 0.25f}, {"PROG1_Ef2Pr2", 0.6f}, {"PROG1_Ef2Pr3", 0.42f}, {"PROG1_Ef2Pr5", 0.1f},
          {"PROG1_Ef2Pr6", 0.6f}, {"PROG1_Ef2Pr8", 0.4f}, {"PROG1_Ef2Pr9", 0.8f}, {"PROG1_Ef2Pr10", 0.4f},
          {"PROG1_Ef2ParamEqFilter1On", 1.0f}, {"PROG1_Ef2ParamEqFilter4On", 1.0f}, {"FX1Typ", 3.0f / 4.0f}, {"FX1P1", 0.6f}, {"FX1DW", 0.5f},
          {"FX2Typ", 2.0f / 4.0f}, {"PROG1_SeqA4", 1.0f}, {"PROG1_SeqG6", 1.0f}})
        mParams.Set(name, value);
    for (const UIResolution& resolution : resolutions)
    {
        mBuilder->SetResolution(resolution.name);
        EXPECT_EQ(mRoot->getWidth(), resolution.width) << resolution.name;
        EXPECT_EQ(mRoot->getHeight(), resolution.height) << resolution.name;
        EXPECT_EQ(VelmoraImageManager::GetInstance()->GetSize(), resolution.path) << resolution.name;
        const float scale = mBuilder->Scale();
        EXPECT_FLOAT_EQ(scale, static_cast<float>(resolution.width) / 2400.0f) << resolution.name;
        // The root's scale is applied here by the painting: the description's units are those of
        // the largest resolution.
        mRoot->setSize(2400, 1560);
        for (const std::string& page : kPages)
        {
            ShowOnly(page);
            const juce::Image image = PaintRoot(resolution.width, resolution.height, scale);
            const std::string label = page.substr(4);
            std::string res = resolution.name;
            res.pop_back();
            WidgetTest::SaveReference(image, "gui-" + juce::String(label).toLowerCase().toStdString() + "-" + res + ".png");
            // Not blank: the background and the knobs' accent show.
            const juce::Colour corner(GuiTest::Pixel(image, image.getWidth() / 2, image.getHeight() / 3));
            EXPECT_EQ(corner.getAlpha(), 255) << page << " " << resolution.name;
            // The LFO's wave is drawn in the accent colour (without OpenGL here).
            if (page == "PageSynth")
            {
                SmartComponent* lfo = mBuilder->FindComponent("LfoShape");
                ASSERT_NE(lfo, nullptr);
                const juce::Rectangle<int> area =
                    mRoot->getLocalArea(lfo, lfo->getLocalBounds()).toFloat().transformedBy(
                        juce::AffineTransform::scale(scale)).toNearestInt();
                int accent = 0;
                for (int y = area.getY(); y < area.getBottom(); ++y)
                    for (int x = area.getX(); x < area.getRight(); ++x)
                    {
                        const juce::Colour c(GuiTest::Pixel(image, x, y));
                        accent += c.getBlue() > 0x90 && c.getBlue() > c.getRed() + 0x40;
                    }
                // At least a line across (its edges blend into the field at the small sizes).
                EXPECT_GT(accent, area.getWidth()) << "the LFO's wave at " << resolution.name;
            }
        }
    }
}


// The bound parameters' values of a control.
std::vector<float> ValuesOf(IViewControlled& view, WrapperTest::FakeParamManager& params)
{
    std::vector<float> values;
    for (const ParamEntry& entry : view.GetEntries())
    {
        const auto found = params.mParams.find(entry.mParamId);
        values.push_back(found == params.mParams.end() ? NAN : found->second->GetValue()->GetFloat());
    }
    return values;
}

bool SameValues(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(std::fabs(a[i] - b[i]) < 1e-6f))
            return false;
    return true;
}

juce::Image Painted(juce::Component& component)
{
    return component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
}

bool SameImage(const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

// The popup menu's choice: the item after the ticked one (the first when none is).
int NextItemOf(juce::PopupMenu& menu)
{
    std::vector<std::pair<int, bool>> items;
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
    {
        const juce::PopupMenu::Item& item = it.getItem();
        if (item.itemID > 0 && item.isEnabled)
            items.emplace_back(item.itemID, item.isTicked);
    }
    if (items.empty())
        return 0;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].second)
            return items[(i + 1) % items.size()].first;
    return items.front().first;
}

// One table over the whole description: each control a musician edits takes a click, a drag or
// its popup's next item, writes its own parameter (the host hears it), and follows the host.
TEST_F(ProductGuiDescriptionTest, EveryControlEditsItsParameterAndFollowsTheHost)
{
    ASSERT_TRUE(mBuilder->BuildUI(kGuiFile, "", true)) << mBuilder->GetLastError() << Tail();
    std::vector<std::pair<SmartComponent*, IViewControlled*>> controls;
    for (const char* part : {"PageSynth", "PageMod", "PageSeq", "PageFx", "Wheels", "Keyboard", "MidiLearn"})
    {
        SmartComponent* root = mBuilder->FindComponent(part);
        ASSERT_NE(root, nullptr) << part;
        if (auto* view = dynamic_cast<IViewControlled*>(root))
            controls.emplace_back(root, view);
        Walk(*root, [&](SmartComponent& child) {
            if (auto* view = dynamic_cast<IViewControlled*>(&child);
                view != nullptr && !view->GetEntries().empty() && !ProductGui::ShowsNoValue(child))
                controls.emplace_back(&child, view);
        });
    }
    ASSERT_GT(controls.size(), 250u);

    // The controls of each parameter; a display counts for its first one (a step row's frame
    // cannot show the last step's glide, a reverb's box shows its mix as a shade: their own tests
    // follow them).
    std::map<std::uint32_t, std::vector<SmartComponent*>> byParam;
    for (auto& [component, view] : controls)
        for (const ParamEntry& entry : view->GetEntries())
            if (!ProductGui::ShowsWithoutEditing(*component) || &entry == &view->GetEntries().front())
                byParam[entry.mParamId].push_back(component);

    int edited = 0;
    // The effects' types and mixes have a control on the synth page and one on the effects page.
    int shared = 0;
    for (const auto& [id, group] : byParam)
        shared += group.size() > 1;
    EXPECT_GE(shared, 4);
    for (auto& [component, view] : controls)
    {
        const std::string name = component->GetName();
        SCOPED_TRACE(name);
        mParams.mSets.clear();
        const std::vector<float> before = ValuesOf(*view, mParams);
        const std::vector<SmartComponent*>& siblings = byParam[view->GetEntries().front().mParamId];
        std::vector<juce::Image> siblingsBefore;
        for (SmartComponent* other : siblings)
            siblingsBefore.push_back(Painted(*other));
        const juce::Point<float> centre = component->getLocalBounds().getCentre().toFloat();
        std::string how;
        bool pressed = false;
        const auto changed = [&] { return !SameValues(before, ValuesOf(*view, mParams)); };
        // A display of what the engine reports (Nebulo's position), one the pointer passes through
        // (the LFO's wave), or a view that only shows parameters edited by other controls (the step
        // row's frame, whose drags write its step sliders) takes no edit.
        const auto& entries = view->GetEntries();
        const bool display = ProductGui::ShowsWithoutEditing(*component) ||
                             std::all_of(entries.begin(), entries.end(), [&](const ParamEntry& entry) {
                                 return mParams.mProxy.GetDescriptor(entry.mParamId).mEngineListener;
                             });
        if (display)
        {
            how = "display";
        }
        else if (auto* combo = dynamic_cast<Combobox*>(component))
        {
            combo->SetMenuRunner([](juce::PopupMenu& menu, const juce::PopupMenu::Options&) { return NextItemOf(menu); });
            combo->mouseDown(WidgetTest::MouseAt(*combo, centre.x, centre.y));
            combo->mouseUp(WidgetTest::MouseAt(*combo, centre.x, centre.y));
            how = "popup";
        }
        else
        {
            // The pointer stands on the button (no real pointer here).
            if (auto* button = dynamic_cast<Button*>(component))
                button->SetForcedHover(true);
            component->mouseDown(WidgetTest::MouseAt(*component, centre.x, centre.y));
            // A momentary control (a key) writes while pressed.
            pressed = changed();
            component->mouseUp(WidgetTest::MouseAt(*component, centre.x, centre.y));
            how = "click";
            // Else a drag upwards and to the right, as far as half the control's size, or
            // the other way for a control at its end.
            for (const float direction : {1.0f, -1.0f})
            {
                if (pressed || changed())
                    break;
                const float dy = std::max(8.0f, static_cast<float>(component->getHeight()) / 2.0f) * direction;
                const float dx = std::max(4.0f, static_cast<float>(component->getWidth()) / 4.0f) * direction;
                const juce::Point<float> to = centre + juce::Point<float>(dx, -dy);
                component->mouseDown(WidgetTest::MouseAt(*component, centre.x, centre.y));
                for (int step = 1; step <= 4; ++step)
                    component->mouseDrag(WidgetTest::MouseFrom(*component, centre, centre + (to - centre) * (step / 4.0f)));
                component->mouseUp(WidgetTest::MouseFrom(*component, centre, to));
                how = "drag";
            }
            // A shape is edited through its point handles.
            for (int i = 0; i < component->getNumChildComponents() && !changed(); ++i)
                if (auto* point = dynamic_cast<DraggablePoint*>(component->getChildComponent(i)))
                {
                    const juce::Point<float> from = point->getLocalBounds().getCentre().toFloat();
                    const juce::Point<float> to = from + juce::Point<float>(24.0f, -24.0f);
                    point->mouseDown(WidgetTest::MouseAt(*point, from.x, from.y));
                    point->mouseDrag(WidgetTest::MouseFrom(*point, from, to));
                    point->mouseUp(WidgetTest::MouseFrom(*point, from, to));
                    how = "handle drag";
                }
        }
        if (auto* button = dynamic_cast<Button*>(component))
            button->SetForcedHover(false);
        if (display)
        {
            EXPECT_FALSE(changed()) << name << " shows what the engine reports";
        }
        else
            ASSERT_TRUE(pressed || changed()) << name << " takes no " << how;
        bool heard = display;
        for (const auto& set : mParams.mSets)
            for (const ParamEntry& entry : view->GetEntries())
                heard = heard || set.id == entry.mParamId;
        EXPECT_TRUE(heard) << name << " changed its value without telling the host";
        // The other controls of the parameter show the edit.
        for (std::size_t i = 0; i < siblings.size(); ++i)
        {
            if (siblings[i] == component || pressed || display)
                continue;
            EXPECT_FALSE(SameImage(siblingsBefore[i], Painted(*siblings[i])))
                << siblings[i]->GetName() << " does not show the edit made with " << name;
        }
        ++edited;

        // The host moves it back (or, where it is back already, to the other end): the control
        // shows it, as does every other control of the parameter.
        const std::uint32_t id = view->GetEntries().front().mParamId;
        const float now = ValuesOf(*view, mParams).front();
        const float target = std::fabs(now - before.front()) > 1e-6f ? before.front() : (now < 0.5f ? 1.0f : 0.0f);
        std::vector<juce::Image> shown;
        for (SmartComponent* other : byParam[id])
            shown.push_back(Painted(*other));
        mParams.SetParamFromX(2, id, Velmora::WrapperLib::ParamValue(target));
        // A display follows on its own timer.
        for (SmartComponent* other : byParam[id])
            if (auto* timer = dynamic_cast<juce::Timer*>(other))
                for (int tick = 0; tick < 3; ++tick)
                    timer->timerCallback();
        for (std::size_t i = 0; i < byParam[id].size(); ++i)
            EXPECT_FALSE(SameImage(shown[i], Painted(*byParam[id][i])))
                << byParam[id][i]->GetName() << " does not show the host's value of " << NameOf(id);
        // Learn mode off again for the next control.
        if (name == "MidiLearn")
            mParams.Set("MIDI Assign", 0.0f);
    }
    EXPECT_EQ(edited, static_cast<int>(controls.size()));
}

// The mouse wheel over each knob and slider of every page, given to the window's peer as the
// pointer gives it (JUCE finds the control under the pointer): each notch moves a stepped
// parameter by one step and a continuous one by a small amount, the first notch after the
// pointer came in as much as the next.
TEST_F(ProductGuiDescriptionTest, EveryKnobAndSliderTakesTheMouseWheelOneStepANotch)
{
    ASSERT_TRUE(mBuilder->BuildUI(kGuiFile, "", true)) << mBuilder->GetLastError() << Tail();
    juce::Component window;
    window.setSize(mRoot->getWidth(), mRoot->getHeight());
    window.addAndMakeVisible(*mRoot);
    window.addToDesktop(0);
    window.setVisible(true);
    const double until = juce::Time::getMillisecondCounterHiRes() + 5000.0;
    while (!window.isShowing() && juce::Time::getMillisecondCounterHiRes() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    ASSERT_TRUE(window.isShowing());
    juce::ComponentPeer* peer = window.getPeer();
    ASSERT_NE(peer, nullptr);
    const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
    juce::int64 time = juce::Time::currentTimeMillis();
    // One notch of X's wheel buttons as JUCE reads them.
    const auto notch = [&](juce::Point<float> at, float deltaY) {
        juce::MouseWheelDetails wheel{};
        wheel.deltaY = deltaY;
        peer->handleMouseWheel(mouse, at, ++time, wheel);
    };
    const float kNotch = 50.0f / 256.0f;

    int tried = 0;
    for (const std::string& page : {std::string("PageSynth"), std::string("PageMod"), std::string("PageSeq"),
                                    std::string("PageFx"), std::string("Wheels")})
    {
        if (page != "Wheels")
            ShowOnly(page);
        // The knobs and faders, the sliders of the features' compositions, the length bar.
        std::vector<std::pair<SmartComponent*, IViewControlled*>> sliders;
        Walk(*mBuilder->FindComponent(page), [&](SmartComponent& child) {
            if (!child.isShowing())
                return;
            if (auto* slider = dynamic_cast<ISlider*>(&child))
                sliders.emplace_back(&child, slider);
            else if (auto* knob = dynamic_cast<Slider*>(&child))
                sliders.emplace_back(&child, knob);
        });
        for (auto& [slider, view] : sliders)
        {
            const std::string name = slider->GetName();
            SCOPED_TRACE(page + " " + name);
            const std::uint32_t id = view->GetParamController(IViewControlled::kNoParam)->GetParamId();
            const auto value = [&] { return mParams.mParams.at(id)->GetValue()->GetFloat(); };
            // Away from the ends, so that either way has room, and from a centre that holds.
            const bool discrete = view->IsDiscrete(id);
            const int n = discrete ? view->GetNbDiscreteValues(id) : 0;
            mParams.SetParamFromX(2, id, Velmora::WrapperLib::ParamValue(discrete && n > 2 ? 1.0f / static_cast<float>(n - 1) : 0.3f));
            // The pointer comes in from outside the control, as a hand's does.
            const juce::Point<float> at = window.getLocalPoint(slider, slider->getLocalBounds().getCentre().toFloat());
            peer->handleMouseEvent(mouse, {1.0f, 1.0f}, {}, 0.0f, 0.0f, ++time);
            peer->handleMouseEvent(mouse, at, {}, 0.0f, 0.0f, ++time);
            for (const float way : {1.0f, 1.0f, -1.0f})
            {
                const float before = value();
                notch(at, way * kNotch);
                const float moved = value() - before;
                if (discrete)
                    EXPECT_NEAR(moved, way / static_cast<float>(n - 1), 1e-5f) << "a notch of " << way;
                else
                {
                    EXPECT_GT(moved * way, 0.002f) << "a notch of " << way;
                    EXPECT_LT(moved * way, 0.05f) << "a notch of " << way;
                }
            }
            ++tried;
        }
    }
    EXPECT_GT(tried, 100);
    window.removeChildComponent(mRoot.get());
}

// With the product's parameter actions at work, each effect slot's knob labels name what the
// chosen type's knobs do: after a type picked from the slot's menu, after a type the host or a
// restored state sets, and back to the generic names with no effect.
TEST_F(ProductGuiDescriptionTest, EffectKnobLabelsTakeTheNamesOfTheChosenType)
{
    Velmora::WrapperLib::ParamActionHost host(mParams, mParams.mProxy, nullptr);
    Velmora::WrapperLib::SlotParamActions actions;
    ASSERT_TRUE(Velmora::WrapperLib::ReadParamActionsFile(ResourcesFolder() + "/halcyonx_vst3_actions.xml", 0, host, 0,
                                                          actions));
    ASSERT_TRUE(mBuilder->BuildUI(kGuiFile, "", true)) << mBuilder->GetLastError() << Tail();
    ShowOnly("PageFx");
    const auto text = [&](const std::string& label) {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        SmartComponent* component = mBuilder->FindComponent(label);
        return component != nullptr ? component->GetText() : std::string("(no ") + label + ")";
    };
    const auto pick = [&](const char* combo) {
        auto* box = dynamic_cast<Combobox*>(mBuilder->FindComponent(combo));
        ASSERT_NE(box, nullptr) << combo;
        box->SetMenuRunner([](juce::PopupMenu& menu, const juce::PopupMenu::Options&) { return NextItemOf(menu); });
        const juce::Point<float> centre = box->getLocalBounds().getCentre().toFloat();
        box->mouseDown(WidgetTest::MouseAt(*box, centre.x, centre.y));
        box->mouseUp(WidgetTest::MouseAt(*box, centre.x, centre.y));
    };
    for (int i = 1; i <= 10; ++i)
    {
        EXPECT_EQ(text("Ef1Pr" + std::to_string(i) + "L"), "Param " + std::to_string(i));
        EXPECT_EQ(text("Ef2Pr" + std::to_string(i) + "L"), "Param " + std::to_string(i));
    }
    EXPECT_EQ(text("FX1P1L"), "Param 1");

    // Picked from the menu: the type after "no effect", the chorus / flanger, and the chorus.
    pick("Ef1Typ");
    EXPECT_EQ(text("Ef1Pr1L"), "Delay");
    EXPECT_EQ(text("Ef1Pr2L"), "Feedback");
    EXPECT_EQ(text("Ef2Pr1L"), "Param 1") << "the other slot keeps its own type's names";
    pick("FX1TypFx");
    EXPECT_EQ(text("FX1P1L"), "Depth");
    EXPECT_EQ(text("FX1P2L"), "Rate");
    EXPECT_EQ(text("FX1P8L"), "Param 8") << "a knob the type leaves unused";

    // Set from outside, as by the host or a restored state: the parametric EQ, the delay.
    mParams.Set("PROG1_Ef1Typ", 3.0f / 5.0f);
    EXPECT_EQ(text("Ef1Pr1L"), "LF Shelf Cutoff");
    EXPECT_EQ(text("Ef1Pr2L"), "LF Shelf Gain");
    mParams.Set("FX1Typ", 2.0f / 4.0f);
    EXPECT_EQ(text("FX1P1L"), "Time 1");
    EXPECT_EQ(text("FX1P3L"), "Cross Feedback 1");
    mParams.Set("PROG1_Ef2Typ", 4.0f / 5.0f);
    EXPECT_EQ(text("Ef2Pr1L"), "Sweep Start");

    const juce::Image image = PaintRoot(1200, 780, 0.5f);
    WidgetTest::SaveReference(image, "gui-fx-names.png");

    mParams.Set("PROG1_Ef1Typ", 0.0f);
    EXPECT_EQ(text("Ef1Pr1L"), "Param 1");
    EXPECT_EQ(text("Ef1Pr2L"), "Param 2");
}

// The chorus / flanger's stages menu counts in words that agree with the number, at the small
// and the middle size (pictures of the effects page).
TEST_F(ProductGuiDescriptionTest, TheChorusStagesReadInTheSingularForOne)
{
    ASSERT_TRUE(mBuilder->BuildUI(kGuiFile, "", true)) << mBuilder->GetLastError() << Tail();
    ShowOnly("PageFx");
    mParams.Set("PROG1_Ef1Typ", 1.0f / 5.0f);
    SmartComponent* stages = mBuilder->FindComponent("Ef1CfType");
    ASSERT_NE(stages, nullptr);
    ASSERT_TRUE(mBuilder->FindComponent("Ef1Chorus")->isVisible()) << "the chorus / flanger's screen";
    for (const char* size : {"100%", "85%"})
    {
        SCOPED_TRACE(size);
        mBuilder->SetResolution(size);
        for (const auto& [item, text] : {std::pair<int, const char*>{1, "2 Stages"}, {0, "1 Stage"}, {3, "4 Stages"}})
        {
            mParams.Set("PROG1_Ef1ChorusFlangerType", static_cast<float>(item) / 3.0f);
            EXPECT_EQ(stages->GetText(), text);
        }
        mParams.Set("PROG1_Ef1ChorusFlangerType", 0.0f);
        juce::Image image(juce::Image::ARGB, mRoot->getWidth(), mRoot->getHeight(), true);
        {
            juce::Graphics g(image);
            mRoot->paintEntireComponent(g, true);
        }
        std::string name = size;
        name.pop_back();
        WidgetTest::SaveReference(image, "gui-fx-chorus-stages-" + name + ".png");
    }
}

// At every size the 32 step bars are painted equally wide, the glided ones (widened towards the
// next step) as wide as each other; what the size leaves over goes to the gaps between the bars
// (pictures of the row at 85 % and 100 %).
TEST_F(ProductGuiDescriptionTest, TheStepBarsAreEquallyWideAtEverySize)
{
    ASSERT_TRUE(mBuilder->BuildUI(kGuiFile, "", true)) << mBuilder->GetLastError() << Tail();
    ShowOnly("PageSeq");
    SmartComponent* sequencer = mBuilder->FindComponent("SeqSteps");
    ASSERT_NE(sequencer, nullptr);
    for (int i = 1; i <= 32; ++i)
        mParams.Set("PROG1_Seq" + std::to_string(i), 0.5f);
    const std::set<int> glided = {4, 5, 10, 11, 12, 20};
    for (const int step : glided)
        mParams.Set("PROG1_SeqG" + std::to_string(step), 1.0f);
    for (const char* size : {"85%", "100%", "125%", "150%", "200%"})
    {
        SCOPED_TRACE(size);
        mBuilder->SetResolution(size);
        juce::Image image(juce::Image::ARGB, mRoot->getWidth(), mRoot->getHeight(), true);
        {
            juce::Graphics g(image);
            mRoot->paintEntireComponent(g, true);
        }
        // The lit runs along a line through the lower, filled half of the bars, and the dark
        // runs after them.
        const juce::Rectangle<int> row = mRoot->getLocalArea(sequencer, sequencer->getLocalBounds());
        const int y = row.getBottom() - row.getHeight() / 4;
        std::vector<int> widths;
        std::vector<int> gaps;
        int run = 0;
        int dark = 0;
        for (int x = row.getX(); x < row.getRight(); ++x)
        {
            const juce::Colour c = image.getPixelAt(x, y);
            if (c.getRed() + c.getGreen() + c.getBlue() > 3 * 0x80)
            {
                if (run == 0 && !widths.empty())
                    gaps.push_back(dark);
                ++run;
                dark = 0;
            }
            else
            {
                if (run > 0)
                    widths.push_back(run);
                run = 0;
                ++dark;
            }
        }
        if (run > 0)
            widths.push_back(run);
        ASSERT_EQ(widths.size(), 32u);
        std::set<int> plainWidths, glidedWidths, plainGaps;
        for (int step = 1; step <= 32; ++step)
        {
            (glided.count(step) != 0 ? glidedWidths : plainWidths).insert(widths[static_cast<size_t>(step - 1)]);
            if (step < 32 && glided.count(step) == 0)
                plainGaps.insert(gaps[static_cast<size_t>(step - 1)]);
        }
        EXPECT_EQ(plainWidths.size(), 1u) << ::testing::PrintToString(widths);
        EXPECT_EQ(glidedWidths.size(), 1u) << ::testing::PrintToString(widths);
        EXPECT_LE(*plainGaps.rbegin() - *plainGaps.begin(), 1) << ::testing::PrintToString(gaps);
        if (const std::string name = size; name == "85%" || name == "100%")
            WidgetTest::SaveReference(image.getClippedImage(row),
                                      "gui-seq-step-bars-" + name.substr(0, name.size() - 1) + ".png");
    }
}

// The bar and beat ruler over the step row: seen through a window the width of the steps, its
// tick for a step stands where that step begins, at the small, the middle and the largest size.
TEST_F(ProductGuiDescriptionTest, TheBarRulerMarksLineUpWithTheStepsAtEverySize)
{
    ASSERT_TRUE(mBuilder->BuildUI(kGuiFile, "", true)) << mBuilder->GetLastError() << Tail();
    ShowOnly("PageSeq");
    SmartComponent* ruler = mBuilder->FindComponent("SeqRuler");
    SmartComponent* steps = mBuilder->FindComponent("SeqSteps");
    ASSERT_NE(ruler, nullptr);
    ASSERT_NE(steps, nullptr);
    ASSERT_NE(ruler->getParentComponent(), nullptr);
    EXPECT_EQ(ruler->getParentComponent()->getWidth(), steps->getWidth()) << "the window spans the steps";
    for (const char* size : {"85%", "100%", "200%"})
    {
        SCOPED_TRACE(size);
        mBuilder->SetResolution(size);
        const float scale = mBuilder->Scale();
        const int width = mRoot->getWidth();
        const int height = mRoot->getHeight();
        mRoot->setSize(2400, 1560);
        const juce::Image image = PaintRoot(width, height, scale);
        std::string name = size;
        name.pop_back();
        WidgetTest::SaveReference(image, "gui-seq-ruler-" + name + ".png");
        const int band = mRoot->getLocalPoint(ruler, juce::Point<int>(0, 0)).y;
        for (const int step : {1, 5, 9, 13, 17, 25, 29})
        {
            SmartComponent* fader = mBuilder->FindComponent("Seq" + std::to_string(step));
            ASSERT_NE(fader, nullptr);
            // A step's cell begins 2 units left of its slider.
            const int stepX = mRoot->getLocalPoint(fader, juce::Point<int>(-2, 0)).x;
            const int tickX =
                mRoot->getLocalPoint(ruler, juce::Point<int>(ruler->getWidth() * (step - 1) / 32, 0)).x;
            EXPECT_EQ(tickX, stepX) << "step " << step;
            // The painted tick: a light mark on the dark section within a pixel of the step's start.
            const int px = static_cast<int>(static_cast<float>(stepX) * scale);
            const int py = static_cast<int>(static_cast<float>(band + 3) * scale);
            int brightest = 0;
            for (int x = px - 1; x <= px + 1; ++x)
                brightest = std::max(brightest, static_cast<int>(juce::Colour(GuiTest::Pixel(image, x, py)).getRed()));
            EXPECT_GT(brightest, 0x48) << "no tick over step " << step << " at x " << px;
            // Half a step to the left there is none.
            const int left = static_cast<int>((static_cast<float>(stepX) - 20.0f) * scale);
            EXPECT_LT(juce::Colour(GuiTest::Pixel(image, left, py)).getRed(), 0x40) << "step " << step;
        }
    }
}

// In MIDI learn the assignment label on a tinted knob is light text on a dark band, and the
// selection frame a light line on the dark panel, at the smallest size and the largest.
TEST_F(ProductGuiDescriptionTest, InLearnModeTheAssignmentsAndTheSelectionAreReadable)
{
    ASSERT_TRUE(mBuilder->BuildUI(kGuiFile, "", true)) << mBuilder->GetLastError() << Tail();
    ShowOnly("PageSynth");
    auto* cutoff = dynamic_cast<IViewControlled*>(mBuilder->FindComponent("LpfCut"));
    auto* resonance = dynamic_cast<IViewControlled*>(mBuilder->FindComponent("LpfRes"));
    ASSERT_NE(cutoff, nullptr);
    ASSERT_NE(resonance, nullptr);
    mParams.Set("MIDI Assign", 1.0f);
    MidiAssignable& assigned = cutoff->GetEntries().front().mMidiAssignable;
    assigned.UpdateCCLabel(74, 0);
    MidiAssignable& selected = resonance->GetEntries().front().mMidiAssignable;
    selected.SetSelected(true);
    ASSERT_NE(assigned.mCCLabel, nullptr);
    for (const char* size : {"85%", "200%"})
    {
        SCOPED_TRACE(size);
        mBuilder->SetResolution(size);
        // As in the editor: the root at the size's pixels, its children laid out to it.
        const float scale = 1.0f;
        const juce::Image image = PaintRoot(mRoot->getWidth(), mRoot->getHeight(), scale);
        std::string name = size;
        name.pop_back();
        WidgetTest::SaveReference(image, "gui-learn-" + name + ".png");
        SmartComponent* knob = mBuilder->FindComponent("LpfCut");
        const juce::Rectangle<int> label =
            mRoot->getLocalArea(assigned.mCCLabel.get(), assigned.mCCLabel->getLocalBounds());
        EXPECT_TRUE(assigned.mCCLabel->isVisible());
        EXPECT_EQ(assigned.mCCLabel->GetText(), "74[1]");
        // At least 9 pixels of text height on the screen, and light text on a dark band.
        EXPECT_GE(assigned.mCCLabel->GetFont().getHeight() * scale, 9.0f);
        int light = 0, dark = 0;
        const juce::Rectangle<int> shown = (label.toFloat() * scale).toNearestInt();
        for (int y = shown.getY(); y < shown.getBottom(); ++y)
            for (int x = shown.getX(); x < shown.getRight(); ++x)
            {
                const juce::Colour c(GuiTest::Pixel(image, x, y));
                light += c.getBrightness() > 0.8f;
                dark += c.getBrightness() < 0.35f;
            }
        EXPECT_GT(light, 12) << "the label's text";
        EXPECT_GT(dark, light) << "its band";
        EXPECT_TRUE(mRoot->getLocalArea(knob, knob->getLocalBounds()).contains(label)) << "on its knob";
        // The selection frame: light pixels along the selected knob's left edge.
        SmartComponent* res = mBuilder->FindComponent("LpfRes");
        const juce::Rectangle<int> frame = mRoot->getLocalArea(res, res->getLocalBounds());
        const int fx = static_cast<int>(static_cast<float>(frame.getX()) * scale);
        int edge = 0;
        for (int y = static_cast<int>(static_cast<float>(frame.getY()) * scale);
             y < static_cast<int>(static_cast<float>(frame.getBottom()) * scale); ++y)
            edge += juce::Colour(GuiTest::Pixel(image, fx, y)).getBrightness() > 0.7f;
        EXPECT_GT(edge, frame.getHeight() * 3 / 4) << "the selection frame";
    }
    mParams.Set("MIDI Assign", 0.0f);
}

// In an editor's view the GUI size asked for (saved, picked from the menu or set by the host)
// is taken when it fits the screen the view is on, else the largest smaller one that does: at
// 200 % on a 1920 x 1080 screen the keyboard and the toolbar's right end stay on the screen.
TEST_F(ProductGuiDescriptionTest, AnEditorTakesOnlyAGuiSizeThatFitsItsScreen)
{
    auto& provider = ViewComp::UserAreaProvider();
    const auto saved = provider;
    juce::Rectangle<int> screen(0, 0, 1920, 1080);
    provider = [&](juce::Point<int>) { return screen; };
    mBuilder.reset();
    mRoot = std::make_unique<ViewComp>("root");
    mRoot->setSize(2400, 1560);
    mBuilder = std::make_unique<ProductBuilder>(mParams, mBuild.mMapping, mRoot.get());
    mBuilder->SetBuildFlags(UIBuilder::kBuildFlagStrictParamIds | UIBuilder::kBuildFlagNoPresetBrowser);
    ASSERT_TRUE(mBuilder->BuildUI(kGuiFile, "", true)) << mBuilder->GetLastError() << Tail();
    struct Case
    {
        int screenW, screenH;
        const char* asked;
        const char* taken;
    };
    for (const Case& c : {Case{1920, 1080, "200%", "125%"}, Case{1920, 1080, "150%", "125%"},
                          Case{1920, 1080, "100%", "100%"}, Case{1920, 1080, "85%", "85%"},
                          Case{2560, 1440, "200%", "150%"}, Case{3840, 2160, "200%", "200%"},
                          Case{1366, 768, "125%", "85%"}})
    {
        SCOPED_TRACE(std::string(c.asked) + " on " + std::to_string(c.screenW) + "x" + std::to_string(c.screenH));
        screen = {0, 0, c.screenW, c.screenH};
        mBuilder->SetResolution(c.asked);
        EXPECT_EQ(mBuilder->GetContext().mCurrentResolution, c.taken);
        const std::vector<UIResolution> list = mBuilder->GetResolutions();
        const auto taken = std::find_if(list.begin(), list.end(), [&](const UIResolution& r) { return r.name == c.taken; });
        ASSERT_NE(taken, list.end());
        EXPECT_EQ(mRoot->getWidth(), taken->width);
        EXPECT_EQ(mRoot->getHeight(), taken->height) << "the keyboard at the bottom stays on the screen";
    }
    // A screen that holds none: the smallest.
    screen = {0, 0, 800, 600};
    mBuilder->SetResolution("100%");
    EXPECT_EQ(mBuilder->GetContext().mCurrentResolution, "85%");
    mBuilder.reset();
    mRoot.reset();
    provider = saved;
}

// A knob whose values lie either side of a centre (the bend, the oscillator mix, the balance,
// the fine tune) draws its arc from the centre: none at the centre, to the right above it, to
// the left below it.
TEST_F(ProductGuiDescriptionTest, BipolarKnobsDrawTheirArcFromTheCentre)
{
    ASSERT_TRUE(mBuilder->BuildUI(kGuiFile, "", true)) << mBuilder->GetLastError() << Tail();
    for (const auto& [name, parameter] :
         {std::pair<const char*, const char*>{"PitchBend", "VST3_PitchBend"}, {"OscMix", "PROG1_OscMix"},
          {"Balance", "Balance"}, {"Osc2FiT", "PROG1_Osc2FiT"}})
    {
        SCOPED_TRACE(name);
        SmartComponent* knob = mBuilder->FindComponent(name);
        ASSERT_NE(knob, nullptr);
        // Accent pixels of the arc left and right of the knob's centre column.
        const auto arc = [&](float value) {
            mParams.Set(parameter, value);
            const juce::Image image = Painted(*knob);
            std::pair<int, int> count{0, 0};
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                {
                    const juce::Colour c = image.getPixelAt(x, y);
                    if (c.getAlpha() <= 0xC0 || c.getBlue() <= 0xD0 || c.getRed() >= 0x90)
                        continue;
                    // Off the centre column, where the arc begins.
                    if (x < image.getWidth() * 2 / 5)
                        ++count.first;
                    else if (x > image.getWidth() * 3 / 5)
                        ++count.second;
                }
            return count;
        };
        const auto centre = arc(0.5f);
        EXPECT_LT(centre.first + centre.second, 8) << "an arc at the centre";
        const auto up = arc(0.85f);
        EXPECT_GT(up.second, 30);
        EXPECT_LT(up.first, 8) << "the arc starts at the centre, not at the minimum";
        const auto down = arc(0.15f);
        EXPECT_GT(down.first, 30);
        EXPECT_LT(down.second, 8);
        mParams.Set(parameter, 0.5f);
    }
}

// The value read-out between the tabs and LEARN: on every page, the pointer over a control
// shows that control's parameter and its value with its unit, and a drag shows the value as it
// changes.
TEST_F(ProductGuiDescriptionTest, TheReadOutShowsTheValueOfTheControlUnderThePointerOnEveryPage)
{
    ASSERT_TRUE(mBuilder->BuildUI(kGuiFile, "", true)) << mBuilder->GetLastError() << Tail();
    auto* readOut = dynamic_cast<MessageManager*>(mBuilder->FindComponent("Message Manager"));
    ASSERT_NE(readOut, nullptr);
    SmartComponent* notification = readOut->GetNotification();
    ASSERT_NE(notification, nullptr);
    // Between the PRESETS tab and LEARN, where the description places it.
    const juce::Rectangle<int> field = readOut->getBounds();
    EXPECT_EQ(field, juce::Rectangle<int>(1836, 30, 270, 48));
    EXPECT_GE(field.getX(), mBuilder->FindComponent("TabBrowser")->getRight());
    EXPECT_LE(field.getRight(), mBuilder->FindComponent("MidiLearn")->getX());
    const auto hover = [&](const char* name) {
        SmartComponent* control = mBuilder->FindComponent(name);
        EXPECT_NE(control, nullptr) << name;
        if (control == nullptr)
            return std::string();
        const juce::Point<float> centre = control->getLocalBounds().getCentre().toFloat();
        control->mouseEnter(WidgetTest::MouseAt(*control, centre.x, centre.y));
        control->mouseMove(WidgetTest::MouseAt(*control, centre.x, centre.y));
        const std::string shown = notification->isVisible() ? notification->GetText() : std::string();
        EXPECT_EQ(notification->getBounds(), field) << name << ": the value shows over the read-out's field";
        control->mouseExit(WidgetTest::MouseAt(*control, centre.x, centre.y));
        return shown;
    };
    mParams.Set("PROG1_LpfCut", 0.5f);
    struct Case
    {
        const char* page;
        const char* control;
        const char* shows; // a part of the text
    };
    for (const Case& c : {Case{"PageSynth", "LpfCut", "Hz"}, Case{"PageSynth", "Env1Att", "ms"},
                          Case{"PageSynth", "OscMix", "%"}, Case{"PageSynth", "Osc1Wav", ": "},
                          Case{"PageSynth", "Osc2Syn", ": "}, Case{"PageMod", "NebRat1", ": "},
                          Case{"PageSeq", "SeqAccL", "%"}, Case{"PageSeq", "SeqQ", "Quantize"},
                          Case{"PageSeq", "SeqTg7", "Trigger"}, Case{"PageFx", "Ef1Pr1", "%"},
                          Case{"PageFx", "Ef1Md3", "Mod 3"}, Case{"PageFx", "FX1P1", ": "},
                          Case{"Wheels", "PitchBend", "%"}})
    {
        SCOPED_TRACE(c.control);
        ShowOnly(c.page);
        const std::string shown = hover(c.control);
        const std::size_t colon = shown.find(": ");
        ASSERT_NE(colon, std::string::npos) << "name: value, not \"" << shown << "\"";
        EXPECT_GT(colon, 0u) << shown;
        EXPECT_GT(shown.size(), colon + 2) << "a value after the name";
        EXPECT_NE(shown.find(c.shows), std::string::npos) << shown;
    }
    const std::string cutoff = (ShowOnly("PageSynth"), hover("LpfCut"));
    EXPECT_NE(cutoff.find("Cutoff"), std::string::npos) << cutoff;

    // While a knob is dragged the read-out follows its value.
    SmartComponent* knob = mBuilder->FindComponent("LpfCut");
    const juce::Point<float> centre = knob->getLocalBounds().getCentre().toFloat();
    knob->mouseEnter(WidgetTest::MouseAt(*knob, centre.x, centre.y));
    knob->mouseDown(WidgetTest::MouseAt(*knob, centre.x, centre.y));
    const std::string before = notification->GetText();
    for (int step = 1; step <= 4; ++step)
    {
        const juce::Point<float> to = centre + juce::Point<float>(0.0f, -12.0f * static_cast<float>(step));
        knob->mouseDrag(WidgetTest::MouseFrom(*knob, centre, to));
    }
    if (auto* manager = mBuilder->GetParamTooltipManager())
        manager->timerCallback();
    EXPECT_TRUE(notification->isVisible());
    EXPECT_NE(notification->GetText(), before) << "the value while dragging";
    knob->mouseUp(WidgetTest::MouseAt(*knob, centre.x, centre.y));
    knob->mouseExit(WidgetTest::MouseAt(*knob, centre.x, centre.y));
}

// The read-outs say what plays: the sequencer's step and the arpeggiator's synced rate as note
// values, the sequencer's rate in BPM (the host's tempo with sync on), the LFOs' rates in Hz (their
// note values with sync on), the master delay's time in ms (its note value synced), the Nebulo angle in
// degrees, the length bar's value over any of its steps, each glide pad as the glide of its step;
// a long name loses its first words before its text is made smaller.
TEST_F(ProductGuiDescriptionTest, ReadOutsNameWhatPlays)
{
    ASSERT_TRUE(mBuilder->BuildUI(kGuiFile, "", true)) << mBuilder->GetLastError() << Tail();
    auto* readOut = dynamic_cast<MessageManager*>(mBuilder->FindComponent("Message Manager"));
    ASSERT_NE(readOut, nullptr);
    SmartComponent* notification = readOut->GetNotification();
    const auto hover = [&](const std::string& name) {
        SmartComponent* control = mBuilder->FindComponent(name);
        EXPECT_NE(control, nullptr) << name;
        if (control == nullptr)
            return std::string();
        const juce::Point<float> centre = control->getLocalBounds().getCentre().toFloat();
        control->mouseEnter(WidgetTest::MouseAt(*control, centre.x, centre.y, {}));
        control->mouseMove(WidgetTest::MouseAt(*control, centre.x, centre.y, {}));
        const std::string shown = notification->isVisible() ? notification->GetText() : std::string();
        control->mouseExit(WidgetTest::MouseAt(*control, centre.x, centre.y, {}));
        return shown;
    };
    struct Case
    {
        const char* why;
        std::vector<std::pair<const char*, float>> set;
        const char* page;
        const char* control;
        const char* shows;
    };
    const Case cases[] = {
        {"a step a beat", {{"PROG1_SeqQ", 4.0f / 128.0f}}, "PageSeq", "SeqQ", "Quantize: 1/4 note"},
        {"four steps a beat", {{"PROG1_SeqQ", 16.0f / 128.0f}}, "PageSeq", "SeqQ", ": 1/16 note"},
        {"stopped", {{"PROG1_SeqQ", 0.0f}}, "PageSeq", "SeqQ", ": Off"},
        {"the rate's own tempo", {{"PROG1_SeqSync", 0.0f}, {"PROG1_SeqRate", 0.5f}}, "PageSeq", "SeqRate",
         "Rate: 120.00 BPM"},
        {"the host's tempo", {{"PROG1_SeqSync", 1.0f}}, "PageSeq", "SeqRate", "Rate: host tempo"},
        {"free", {{"ArpSync", 0.0f}, {"ArpRate", 0.7f}}, "PageSeq", "ArpRate", "Rate: 70"},
        {"five steps a beat", {{"ArpSync", 1.0f}, {"ArpRate", 0.7f}}, "PageSeq", "ArpRate", "Rate: 1/20 note"},
        {"two a beat", {{"ArpSync", 1.0f}, {"ArpRate", 0.5f}}, "PageSeq", "ArpRate", ": 1/8 note"},
        {"one every three beats", {{"ArpSync", 1.0f}, {"ArpRate", 0.33f}}, "PageSeq", "ArpRate", ": 3/4 note"},
        {"one every two bars", {{"ArpSync", 1.0f}, {"ArpRate", 0.0f}}, "PageSeq", "ArpRate", ": 2/1 note"},
        {"a free LFO", {{"PROG1_LfoSync", 0.0f}, {"PROG1_LfoRate", 0.7524f}}, "PageSynth", "LfoRate", ": 4.00 Hz"},
        {"an LFO at six cycles a beat", {{"PROG1_LfoSync", 1.0f}}, "PageSynth", "LfoRate", ": 1/24 note"},
        {"a Nebulo LFO twice a beat", {{"PROG1_NebSync", 1.0f}, {"PROG1_NebRat1", 0.5f}}, "PageMod", "NebRat1",
         ": 1/8 note"},
        {"a stopped Nebulo LFO", {{"PROG1_NebRat2", 0.0f}}, "PageMod", "NebRat2", ": Off"},
        {"a free Nebulo LFO", {{"PROG1_NebSync", 0.0f}}, "PageMod", "NebRat1", ": 1.00 Hz"},
        {"a free delay", {{"FX1Typ", 0.5f}, {"FX1Dsync", 0.0f}, {"FX1P1", 0.7f}}, "PageFx", "FX1P1", ": 770 ms"},
        {"a synced delay", {{"FX1Dsync", 1.0f}}, "PageFx", "FX1P1", ": 1/20 note"},
        {"a chorus's depth", {{"FX1Typ", 0.25f}}, "PageFx", "FX1P1", ": 70.00 %"},
        {"an angle", {{"PROG1_NebAng", 0.25f}}, "PageMod", "NebAng", "Angle: 90.00\u00b0"},
        {"the length over a step", {{"PROG1_SeqLen", 15.0f / 31.0f}}, "PageSeq", "SeqLenStep4", "Length: 16"},
        {"a glide pad", {}, "PageSeq", "SeqG3", "Step 3 Glide: "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        for (const auto& [name, value] : c.set)
            mParams.Set(name, value);
        ShowOnly(c.page);
        const std::string shown = hover(c.control);
        EXPECT_NE(shown.find(c.shows), std::string::npos) << c.control << " shows \"" << shown << "\"";
    }

    // A name too long for the field: its first words go before the text is made smaller.
    ShowOnly("PageSynth");
    hover("Volume");
    const float full = notification->GetFont().getHeight();
    mParams.Set("PROG1_LpfCut", 0.9f);
    const std::string cutoff = hover("LpfCut");
    EXPECT_EQ(cutoff.rfind("Upper", 0), std::string::npos) << cutoff;
    EXPECT_NE(cutoff.find("Cutoff: "), std::string::npos) << cutoff;
    EXPECT_NE(cutoff.find(" Hz"), std::string::npos) << cutoff;
    const std::string whole = "Upper Filter " + cutoff.substr(cutoff.find("Cutoff: "));
    const float room = static_cast<float>(notification->getWidth()) * 0.96f;
    const float wholeHeight =
        std::max(full * 0.5f, full * room / notification->GetFont().withHeight(full).getStringWidthFloat(whole));
    EXPECT_GT(notification->GetFont().getHeight(), wholeHeight * 1.15f) << cutoff;
    // Seen while the pointer stays on the knob.
    SmartComponent* knob = mBuilder->FindComponent("LpfCut");
    knob->mouseEnter(WidgetTest::MouseAt(*knob, 10.0f, 10.0f, {}));
    knob->mouseMove(WidgetTest::MouseAt(*knob, 10.0f, 10.0f, {}));
    const juce::Image image = PaintRoot(2400, 1560, 1.0f);
    WidgetTest::SaveReference(image.getClippedImage({1800, 20, 340, 68}), "gui-readout-cutoff.png");
    knob->mouseExit(WidgetTest::MouseAt(*knob, 10.0f, 10.0f, {}));
}

// The ruler over the steps marks them as the quantize plays them: a bar of 4 steps at a step a
// beat (the default), of 16 at four a beat, hidden for a quantize no bar is divided into here.
TEST_F(ProductGuiDescriptionTest, TheStepRulerFollowsTheQuantize)
{
    ASSERT_TRUE(mBuilder->BuildUI(kGuiFile, "", true)) << mBuilder->GetLastError() << Tail();
    auto* ruler = dynamic_cast<SyncedTimeRuler*>(mBuilder->FindComponent("SeqRuler"));
    ASSERT_NE(ruler, nullptr);
    struct Case
    {
        int item;
        bool shown;
        int stepsABar;
        const char* labelOfStep5;
    };
    for (const Case& c : {Case{4, true, 4, "2"}, Case{16, true, 16, "1.2"}, Case{8, true, 8, "1.3"},
                          Case{5, false, 0, ""}, Case{32, true, 32, ""}, Case{1, true, 1, "5"},
                          Case{2, true, 2, "3"}, Case{3, true, 3, ""}, Case{0, false, 0, ""}})
    {
        SCOPED_TRACE(c.item);
        mParams.Set("PROG1_SeqQ", static_cast<float>(c.item) / 128.0f);
        EXPECT_EQ(ruler->isVisible(), c.shown);
        if (!c.shown)
            continue;
        EXPECT_EQ(ruler->GetResolution(), c.stepsABar);
        if (*c.labelOfStep5 != 0)
        {
            EXPECT_EQ(ruler->GetStepLabel(4), c.labelOfStep5);
        }
    }
    mParams.Set("PROG1_SeqQ", 4.0f / 128.0f);
    ShowOnly("PageSeq");
    const juce::Image image = PaintRoot(1200, 780, 0.5f);
    WidgetTest::SaveReference(image, "gui-seq-quarter-notes.png");

    // At the largest size, quantize 1 to 4 painted: a light tick where each bar begins (every
    // step at 1, every other at 2), and at 3 a bar label over its first step.
    mBuilder->SetResolution("200%");
    const int band = mRoot->getLocalPoint(ruler, juce::Point<int>(0, 0)).y;
    const auto lightAround = [&](const juce::Image& picture, juce::Rectangle<int> area) {
        int brightest = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                brightest = std::max(brightest, static_cast<int>(juce::Colour(GuiTest::Pixel(picture, x, y)).getRed()));
        return brightest;
    };
    for (int item = 1; item <= 4; ++item)
    {
        SCOPED_TRACE(item);
        mParams.Set("PROG1_SeqQ", static_cast<float>(item) / 128.0f);
        ASSERT_TRUE(ruler->isVisible());
        const juce::Image picture = PaintRoot(2400, 1560, 1.0f);
        WidgetTest::SaveReference(picture.getClippedImage({0, band - 20, 1640, 140}),
                                  "gui-seq-ruler-quantize-" + std::to_string(item) + ".png");
        for (int step = 0; step < 32; step += item)
        {
            const int x = mRoot->getLocalPoint(ruler, juce::Point<int>(ruler->getWidth() * step / 32, 0)).x;
            EXPECT_GT(lightAround(picture, {x - 1, band + 2, 3, 3}), 0x48) << "no tick where bar " << step / item + 1
                                                                          << " begins (step " << step + 1 << ")";
        }
        // The first bar's label right of its tick.
        const int x0 = mRoot->getLocalPoint(ruler, juce::Point<int>(0, 0)).x;
        EXPECT_GT(lightAround(picture, {x0 + 2, band + 14, 24, 28}), 0x70) << "no label over the first bar";
    }
}

// A control naming a parameter the contents file lacks fails the build, whichever kind of
// control it is and wherever it stands (never a control bound to the first parameter).
TEST_F(ProductGuiDescriptionTest, AControlOfAParameterTheContentsFileLacksIsABuildError)
{
    std::ifstream file(kGuiFile);
    std::stringstream text;
    text << file.rdbuf();
    const std::string original = text.str();
    // The first binding of every kind of element (a parameter list's entry counted with the
    // element that holds it), and a few more.
    const std::string kBinding = "param=\"";
    std::map<std::string, std::size_t> firstOfKind;
    for (std::size_t at = original.find(kBinding, original.find("<components")); at != std::string::npos;
         at = original.find(kBinding, at + 1))
    {
        const auto tagAt = [&](std::size_t from) {
            const std::size_t open = original.rfind('<', from);
            const std::size_t end = original.find_first_of(" \t\n/>", open + 1);
            return std::make_pair(open, original.substr(open + 1, end - open - 1));
        };
        auto [open, kind] = tagAt(at);
        if (kind == "multiple_params")
        {
            std::string holder = kind;
            for (std::size_t from = open; holder == "multiple_params" && from > 0;)
            {
                std::tie(from, holder) = tagAt(from - 1);
                if (!holder.empty() && holder[0] == '/')
                    holder = "multiple_params";
            }
            kind = holder + " list";
        }
        firstOfKind.emplace(kind, at);
    }
    std::vector<std::pair<std::string, std::size_t>> cases(firstOfKind.begin(), firstOfKind.end());
    for (const char* binding : {R"(param="PRG_LpfCut")", R"(param="PRG_Osc1Wav")", R"(param="PRG_SeqGSTEP_I")",
                                R"(param="kParameterNebuloXUpper")", R"(param="KeyboardNote37")",
                                R"(param="PRG_LfoWave" shapes)"})
    {
        const std::size_t at = original.find(binding);
        ASSERT_NE(at, std::string::npos) << binding;
        cases.emplace_back(binding, at);
    }
    for (const char* kind : {"knob", "imageslider", "combobox", "buttoncontrolled", "lfoscreen", "adsrenvelope list",
                             "nebulo-screen list", "soft-keyboard"})
        EXPECT_EQ(firstOfKind.count(kind), 1u) << kind;
    for (const auto& [kind, at] : cases)
    {
        SCOPED_TRACE(kind);
        std::string changed = original;
        const std::size_t end = changed.find('"', at + kBinding.size());
        changed.replace(at, end + 1 - at, R"(param="NoSuchParameter")");
        const std::string path = std::string(HALX_TEST_OUTPUT_DIR) + "/gui-missing-parameter.xml";
        std::ofstream(path) << changed;
        mBuild.MakeBuilder();
        EXPECT_FALSE(mBuilder->BuildUI(path, "", true));
        EXPECT_NE(mBuilder->GetLastError().find("NoSuchParameter"), std::string::npos) << mBuilder->GetLastError();
    }
}

// The sequencer page's step row: the step sequencer frames the 32 step sliders, shows the length,
// the play step, the glides (a glided step reaches the next) and the accents the host sets, and a
// drag across the row draws the steps it passes.
TEST_F(ProductGuiDescriptionTest, TheStepRowDrawsItsStepsAndShowsLengthPlayStepGlidesAndAccents)
{
    ASSERT_TRUE(mBuilder->BuildUI(kGuiFile, "", true)) << mBuilder->GetLastError() << Tail();
    auto* sequencer = dynamic_cast<StepSequencer*>(mBuilder->FindComponent("SeqSteps"));
    ASSERT_NE(sequencer, nullptr);
    std::vector<std::string> expected = {"PROG1_SeqLen", "kParameterSeqCurrentStepUpper"};
    for (const char* group : {"PROG1_SeqG", "PROG1_SeqA"})
        for (int i = 1; i <= 32; ++i)
            expected.push_back(group + std::to_string(i));
    std::vector<std::string> bound;
    for (const ParamEntry& entry : sequencer->GetEntries())
        bound.push_back(NameOf(entry.mParamId));
    EXPECT_EQ(bound, expected);
    const auto& children = sequencer->GetSmartChildren();
    ASSERT_EQ(children.size(), 32u);
    std::vector<Slider*> steps;
    for (std::size_t i = 0; i < children.size(); ++i)
    {
        auto* slider = dynamic_cast<Slider*>(children[i].mChild.get());
        ASSERT_NE(slider, nullptr) << i;
        ASSERT_EQ(slider->GetEntries().size(), 1u);
        EXPECT_EQ(NameOf(slider->GetEntries().front().mParamId), "PROG1_Seq" + std::to_string(i + 1));
        steps.push_back(slider);
    }
    ShowOnly("PageSeq");

    // The host's length and play position.
    mParams.Set("PROG1_SeqLen", 15.0f / 31.0f);
    EXPECT_EQ(sequencer->GetLength(), 16);
    mParams.Set("kParameterSeqCurrentStepUpper", 5.0f / 31.0f);
    EXPECT_EQ(sequencer->GetPlayStep(), 5);
    const juce::Colour played = steps[5]->GetForegroundColour();
    EXPECT_NE(played, steps[6]->GetForegroundColour());

    // A glide widens its step to the next one; an accent colours its step.
    const int width = steps[3]->getWidth();
    mParams.Set("PROG1_SeqG4", 1.0f);
    EXPECT_EQ(steps[3]->getWidth(), steps[4]->getX() - steps[3]->getX());
    EXPECT_GT(steps[3]->getWidth(), width);
    mParams.Set("PROG1_SeqG4", 0.0f);
    EXPECT_EQ(steps[3]->getWidth(), width);
    const juce::Colour plain = steps[9]->GetForegroundColour();
    mParams.Set("PROG1_SeqA10", 1.0f);
    EXPECT_NE(steps[9]->GetForegroundColour(), plain);
    EXPECT_NE(steps[9]->GetForegroundColour(), played);

    // The host moves a step: its slider repaints with the value.
    const juce::Image before = Painted(*steps[6]);
    mParams.Set("PROG1_Seq7", 0.9f);
    EXPECT_FALSE(SameImage(before, Painted(*steps[6])));

    // A drag from step 3 near the top across to step 10 near the bottom draws each step it
    // passes at the height of the pointer; the host hears every one.
    for (int i = 1; i <= 32; ++i)
        mParams.Set("PROG1_Seq" + std::to_string(i), 0.5f);
    mParams.mSets.clear();
    Slider& first = *steps[2];
    const float h = static_cast<float>(sequencer->getHeight());
    const juce::Point<float> down(first.getWidth() / 2.0f, h * 0.1f);
    first.mouseDown(WidgetTest::MouseAt(first, down.x, down.y));
    std::vector<float> heights;
    for (int i = 3; i <= 9; ++i)
    {
        const float y = h * (0.1f + 0.1f * static_cast<float>(i - 2));
        const juce::Point<float> to(static_cast<float>(steps[static_cast<std::size_t>(i)]->getX() - first.getX()) + 20.0f, y);
        first.mouseDrag(WidgetTest::MouseFrom(first, down, to));
        heights.push_back(1.0f - y / h);
    }
    first.mouseUp(WidgetTest::MouseFrom(first, down, down));
    EXPECT_NEAR(mParams.Value("PROG1_Seq3"), 0.9f, 0.02f);
    for (int i = 4; i <= 10; ++i)
    {
        EXPECT_NEAR(mParams.Value("PROG1_Seq" + std::to_string(i)), heights[static_cast<std::size_t>(i - 4)], 0.02f) << i;
        const std::uint32_t id = mParams.Id("PROG1_Seq" + std::to_string(i));
        EXPECT_TRUE(std::any_of(mParams.mSets.begin(), mParams.mSets.end(), [&](const auto& set) { return set.id == id; }))
            << i;
    }
    for (int i : {1, 2, 11, 32})
        EXPECT_FLOAT_EQ(mParams.Value("PROG1_Seq" + std::to_string(i)), 0.5f) << i;

    // The glide and accent pads under each step write their parameters.
    for (const char* pad : {"SeqG12", "SeqA12"})
    {
        SmartComponent* component = mBuilder->FindComponent(pad);
        ASSERT_NE(component, nullptr) << pad;
        auto* view = dynamic_cast<IViewControlled*>(component);
        ASSERT_NE(view, nullptr);
        const std::string name = NameOf(view->GetEntries().front().mParamId);
        EXPECT_EQ(name, std::string("PROG1_") + pad);
        const float was = mParams.Value(name);
        const juce::Point<float> centre = component->getLocalBounds().getCentre().toFloat();
        auto* button = dynamic_cast<Button*>(component);
        ASSERT_NE(button, nullptr);
        // The pointer stands on the pad (no real pointer here).
        button->SetForcedHover(true);
        component->mouseDown(WidgetTest::MouseAt(*component, centre.x, centre.y));
        component->mouseUp(WidgetTest::MouseAt(*component, centre.x, centre.y));
        button->SetForcedHover(false);
        EXPECT_NE(mParams.Value(name), was) << pad;
    }
    // A glide set from its pad shows in the step row.
    EXPECT_EQ(steps[11]->getWidth(), steps[12]->getX() - steps[11]->getX());
    WidgetTest::SaveReference(PaintRoot(1200, 780, 0.5f), "gui-seq-steps-drawn-100.png");
}

// Each effect slot shows the screen and switches of the type its type parameter selects, whether
// the host, a preset or the slot's type menu sets it; the screens are bound to their effect's
// parameters, follow the host and (the EQ) edit them.
TEST_F(ProductGuiDescriptionTest, EachEffectSlotShowsTheScreenOfItsType)
{
    ASSERT_TRUE(mBuilder->BuildUI(kGuiFile, "", true)) << mBuilder->GetLastError() << Tail();
    ShowOnly("PageFx");
    struct Slot
    {
        const char* type;
        std::vector<std::string> pages;
    };
    const Slot slots[] = {
        {"PROG1_Ef1Typ", {"Ef1Off", "Ef1Chorus", "Ef1Dist", "Ef1Eq", "Ef1Phaser", "Ef1Ring"}},
        {"PROG1_Ef2Typ", {"Ef2Off", "Ef2Chorus", "Ef2Dist", "Ef2Eq", "Ef2Phaser", "Ef2Ring"}},
        {"FX1Typ", {"FX1Off", "FX1Chorus", "FX1Delay", "FX1Reverb", "FX1Phaser"}},
        {"FX2Typ", {"FX2Off", "FX2Chorus", "FX2Delay", "FX2Reverb", "FX2Phaser"}}};
    const auto shown = [&](const Slot& slot) {
        std::vector<std::string> visible;
        for (const std::string& page : slot.pages)
        {
            SmartComponent* component = mBuilder->FindComponent(page);
            EXPECT_NE(component, nullptr) << page;
            if (component != nullptr && component->isVisible())
                visible.push_back(page);
        }
        return visible;
    };
    for (const Slot& slot : slots)
    {
        SCOPED_TRACE(slot.type);
        EXPECT_EQ(shown(slot), std::vector<std::string>{slot.pages.front()});
        const float last = static_cast<float>(slot.pages.size() - 1);
        for (std::size_t k = slot.pages.size(); k-- > 0;)
        {
            mParams.Set(slot.type, static_cast<float>(k) / last);
            EXPECT_EQ(shown(slot), std::vector<std::string>{slot.pages[k]});
        }
    }
    // The slot's own menu: the next type after Off.
    auto* menu = dynamic_cast<Combobox*>(mBuilder->FindComponent("Ef2Typ"));
    ASSERT_NE(menu, nullptr);
    menu->SetMenuRunner([](juce::PopupMenu& popup, const juce::PopupMenu::Options&) { return NextItemOf(popup); });
    const juce::Point<float> centre = menu->getLocalBounds().getCentre().toFloat();
    menu->mouseDown(WidgetTest::MouseAt(*menu, centre.x, centre.y));
    menu->mouseUp(WidgetTest::MouseAt(*menu, centre.x, centre.y));
    EXPECT_EQ(shown(slots[1]), std::vector<std::string>{"Ef2Chorus"});

    // The screens and their parameters.
    const auto boundTo = [&](const char* name) {
        std::vector<std::string> names;
        if (auto* view = dynamic_cast<IViewControlled*>(mBuilder->FindComponent(name)))
            for (const ParamEntry& entry : view->GetEntries())
                names.push_back(NameOf(entry.mParamId));
        return names;
    };
    EXPECT_EQ(boundTo("Ef1DistScreen"), std::vector<std::string>{"PROG1_Ef1Pr1"});
    EXPECT_EQ(boundTo("Ef2DistScreen"), std::vector<std::string>{"PROG1_Ef2Pr1"});
    EXPECT_EQ(boundTo("FX1RevScreen"), (std::vector<std::string>{"FX1P1", "FX1DW"}));
    EXPECT_EQ(boundTo("FX2RevScreen"), (std::vector<std::string>{"FX2P1", "FX2DW"}));
    for (const auto& [screen, parameter] :
         {std::pair<const char*, const char*>{"Ef1DistScreen", "PROG1_Ef1Pr1"}, {"FX1RevScreen", "FX1P1"}, {"FX1RevScreen", "FX1DW"}})
    {
        SmartComponent* component = mBuilder->FindComponent(screen);
        ASSERT_NE(component, nullptr);
        const juce::Image before = Painted(*component);
        mParams.Set(parameter, mParams.Value(parameter) < 0.5f ? 0.9f : 0.1f);
        EXPECT_FALSE(SameImage(before, Painted(*component))) << screen << " does not follow " << parameter;
    }

    // The EQ: four bands on the slot's parameters; a band's switch shows or hides its point, the
    // host moves it, and dragging it writes the band's frequency and gain.
    auto* eq = dynamic_cast<MultiBandEQ*>(mBuilder->FindComponent("Ef1EqScreen"));
    ASSERT_NE(eq, nullptr);
    ASSERT_EQ(eq->GetBandCount(), 4);
    const std::vector<std::vector<std::string>> bands = {
        {"PROG1_Ef1Pr1", "PROG1_Ef1Pr2", "PROG1_Ef1ParamEqFilter1On"},
        {"PROG1_Ef1Pr3", "PROG1_Ef1Pr4", "PROG1_Ef1Pr5", "PROG1_Ef1ParamEqFilter2On"},
        {"PROG1_Ef1Pr6", "PROG1_Ef1Pr7", "PROG1_Ef1Pr8", "PROG1_Ef1ParamEqFilter3On"},
        {"PROG1_Ef1Pr9", "PROG1_Ef1Pr10", "PROG1_Ef1ParamEqFilter4On"}};
    for (int b = 0; b < 4; ++b)
    {
        std::vector<std::string> names;
        for (const ParamEntry& entry : eq->GetBand(b)->GetEntries())
            names.push_back(NameOf(entry.mParamId));
        EXPECT_EQ(names, bands[static_cast<std::size_t>(b)]) << b;
    }
    EXPECT_EQ(eq->GetBand(0)->GetType(), Band::kLowShelf);
    EXPECT_EQ(eq->GetBand(3)->GetType(), Band::kHighShelf);
    mParams.Set("PROG1_Ef1Typ", 3.0f / 5.0f);
    mParams.Set("PROG1_Ef1ParamEqFilter2On", 0.0f);
    EXPECT_FALSE(eq->GetPoint(1)->isVisible());
    SmartComponent* bandSwitch = mBuilder->FindComponent("Ef1EqOn2");
    ASSERT_NE(dynamic_cast<Button*>(bandSwitch), nullptr);
    dynamic_cast<Button*>(bandSwitch)->SetForcedHover(true);
    const juce::Point<float> middle = bandSwitch->getLocalBounds().getCentre().toFloat();
    bandSwitch->mouseDown(WidgetTest::MouseAt(*bandSwitch, middle.x, middle.y));
    bandSwitch->mouseUp(WidgetTest::MouseAt(*bandSwitch, middle.x, middle.y));
    dynamic_cast<Button*>(bandSwitch)->SetForcedHover(false);
    EXPECT_FLOAT_EQ(mParams.Value("PROG1_Ef1ParamEqFilter2On"), 1.0f);
    EXPECT_TRUE(eq->GetPoint(1)->isVisible());

    DraggablePoint* point = eq->GetPoint(1);
    const juce::Rectangle<int> was = point->getBounds();
    mParams.Set("PROG1_Ef1Pr3", 0.5f);
    mParams.Set("PROG1_Ef1Pr4", 0.05f);
    EXPECT_NE(point->getBounds(), was) << "the host's frequency and gain move the band's point";
    const float frequency = mParams.Value("PROG1_Ef1Pr3");
    const float gain = mParams.Value("PROG1_Ef1Pr4");
    mParams.mSets.clear();
    const juce::Point<float> from = point->getLocalBounds().getCentre().toFloat();
    const juce::Point<float> to = from + juce::Point<float>(60.0f, -40.0f);
    point->mouseDown(WidgetTest::MouseAt(*point, from.x, from.y));
    point->mouseDrag(WidgetTest::MouseFrom(*point, from, to));
    point->mouseUp(WidgetTest::MouseFrom(*point, from, to));
    EXPECT_GT(mParams.Value("PROG1_Ef1Pr3"), frequency);
    EXPECT_GT(mParams.Value("PROG1_Ef1Pr4"), gain);
    for (const char* name : {"PROG1_Ef1Pr3", "PROG1_Ef1Pr4"})
    {
        const std::uint32_t id = mParams.Id(name);
        EXPECT_TRUE(std::any_of(mParams.mSets.begin(), mParams.mSets.end(), [&](const auto& set) { return set.id == id; }))
            << name << " changed without telling the host";
    }
}

// Each program slot's "Mod" tab shows, over its screen, the source of each of its ten
// parameters' modulation (the sources of the type the slot holds) and the amount; "Screen" shows
// the type's screen again.
TEST_F(ProductGuiDescriptionTest, EachEffectSlotsModTabShowsTheSourcesOfItsTypeAndTheAmounts)
{
    ASSERT_TRUE(mBuilder->BuildUI(kGuiFile, "", true)) << mBuilder->GetLastError() << Tail();
    ShowOnly("PageFx");
    const auto click = [&](const std::string& name) {
        auto* button = dynamic_cast<Button*>(mBuilder->FindComponent(name));
        ASSERT_NE(button, nullptr) << name;
        const juce::Point<float> centre = button->getLocalBounds().getCentre().toFloat();
        button->SetForcedHover(true);
        button->mouseDown(WidgetTest::MouseAt(*button, centre.x, centre.y));
        button->mouseUp(WidgetTest::MouseAt(*button, centre.x, centre.y));
        button->SetForcedHover(false);
    };
    // Visible up to the root (the root is on no desktop here).
    const auto shown = [&](const std::string& name) {
        const juce::Component* component = mBuilder->FindComponent(name);
        for (; component != nullptr && component != mRoot.get(); component = component->getParentComponent())
            if (!component->isVisible())
                return false;
        return component != nullptr;
    };
    const auto boundTo = [&](const std::string& name) {
        auto* view = dynamic_cast<IViewControlled*>(mBuilder->FindComponent(name));
        return view != nullptr && !view->GetEntries().empty() ? NameOf(view->GetEntries().front().mParamId)
                                                              : std::string();
    };
    struct Type
    {
        const char* panel;
        const char* key;
        int sources;
    };
    const Type types[] = {{"Off", "", 0},         {"Chorus", "ChorusFlanger", 10}, {"Dist", "Distortion", 10},
                          {"Eq", "ParamEq", 10},  {"Phaser", "Phaser", 10},        {"Ring", "RingMod", 8}};
    for (const std::string slot : {"Ef1", "Ef2"})
    {
        SCOPED_TRACE(slot);
        SmartComponent* modView = mBuilder->FindComponent(slot + "ModView");
        ASSERT_NE(modView, nullptr);
        EXPECT_FALSE(modView->isVisible()) << "the screen first";
        click(slot + "ModTab");
        EXPECT_TRUE(modView->isVisible());
        for (int i = 1; i <= 10; ++i)
            EXPECT_EQ(boundTo(slot + "Md" + std::to_string(i)), "PROG1_" + slot + "Md" + std::to_string(i));
        for (std::size_t k = 0; k < std::size(types); ++k)
        {
            mParams.Set("PROG1_" + slot + "Typ", static_cast<float>(k) / 5.0f);
            for (std::size_t other = 0; other < std::size(types); ++other)
            {
                SmartComponent* panel = mBuilder->FindComponent(slot + "ModSrc" + types[other].panel);
                ASSERT_NE(panel, nullptr) << types[other].panel;
                EXPECT_EQ(panel->isVisible(), other == k) << types[k].panel << " shows " << types[other].panel;
            }
            for (int i = 1; i <= types[k].sources; ++i)
            {
                const std::string source = slot + types[k].key + "ModSource" + std::to_string(i);
                EXPECT_EQ(boundTo(source), "PROG1_" + source);
                EXPECT_TRUE(shown(source)) << source;
            }
        }
        // A source picked from its menu is the slot's parameter.
        mParams.Set("PROG1_" + slot + "Typ", 1.0f / 5.0f);
        auto* menu = dynamic_cast<Combobox*>(mBuilder->FindComponent(slot + "ChorusFlangerModSource4"));
        ASSERT_NE(menu, nullptr);
        menu->SetMenuRunner([](juce::PopupMenu& popup, const juce::PopupMenu::Options&) { return NextItemOf(popup); });
        const float was = mParams.Value("PROG1_" + slot + "ChorusFlangerModSource4");
        const juce::Point<float> centre = menu->getLocalBounds().getCentre().toFloat();
        menu->mouseDown(WidgetTest::MouseAt(*menu, centre.x, centre.y));
        menu->mouseUp(WidgetTest::MouseAt(*menu, centre.x, centre.y));
        EXPECT_NE(mParams.Value("PROG1_" + slot + "ChorusFlangerModSource4"), was);
    }
    WidgetTest::SaveReference(PaintRoot(1200, 780, 0.5f), "gui-fx-mod-100.png");
    WidgetTest::SaveReference(PaintRoot(1020, 663, 0.425f), "gui-fx-mod-85.png");
    for (const std::string slot : {"Ef1", "Ef2"})
    {
        click(slot + "ScreenTab");
        EXPECT_FALSE(mBuilder->FindComponent(slot + "ModView")->isVisible()) << slot;
        EXPECT_TRUE(shown(slot + "Chorus")) << slot;
    }
}

// The EQ screens of both slots read the slot's generic parameters as the engine's Param EQ does:
// each row is a generic value and the engine's text of it (its frequency, gain and Q tables); the
// band's point sits at that frequency and gain on the screen's axes, its read-out shows them, and
// a drag writes the generic value the engine reads back as the dragged frequency and gain.
TEST_F(ProductGuiDescriptionTest, TheEqScreensShowTheirBandsAtTheEnginesFrequenciesAndGains)
{
    ASSERT_TRUE(mBuilder->BuildUI(kGuiFile, "", true)) << mBuilder->GetLastError() << Tail();
    ShowOnly("PageFx");
    mParams.Set("PROG1_Ef1Typ", 3.0f / 5.0f);
    mParams.Set("PROG1_Ef2Typ", 3.0f / 5.0f);
    for (const char* slot : {"PROG1_Ef1", "PROG1_Ef2"})
        for (int band = 1; band <= 4; ++band)
            mParams.Set(std::string(slot) + "ParamEqFilter" + std::to_string(band) + "On", 1.0f);
    struct Row
    {
        const char* screen;
        int band;
        const char* freq;
        float freqValue;
        const char* engineHz;
        const char* gain;
        float gainValue;
        const char* engineDb;
        const char* q;
        float qValue;
        float engineQ;
    };
    const Row rows[] = {
        {"Ef1EqScreen", 0, "PROG1_Ef1Pr1", 0.25f, "300.00 Hz", "PROG1_Ef1Pr2", 0.75f, "14.8 dB", nullptr, 0, 0},
        {"Ef1EqScreen", 1, "PROG1_Ef1Pr3", 0.45f, "2250.00 Hz", "PROG1_Ef1Pr4", 0.5f, "0.0 dB", "PROG1_Ef1Pr5", 0.3f, 3},
        {"Ef1EqScreen", 2, "PROG1_Ef1Pr6", 0.6f, "7000.00 Hz", "PROG1_Ef1Pr7", 0.25f, "-5.2 dB", "PROG1_Ef1Pr8", 0.9f, 18},
        {"Ef1EqScreen", 3, "PROG1_Ef1Pr9", 0.95f, "19000.00 Hz", "PROG1_Ef1Pr10", 0.0f, "-20.0 dB", nullptr, 0, 0},
        {"Ef2EqScreen", 1, "PROG1_Ef2Pr3", 0.1f, "50.00 Hz", "PROG1_Ef2Pr4", 1.0f, "20.0 dB", "PROG1_Ef2Pr5", 1.0f, 20},
        {"Ef2EqScreen", 3, "PROG1_Ef2Pr9", 0.4f, "1000.00 Hz", "PROG1_Ef2Pr10", 0.55f, "5.6 dB", nullptr, 0, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.screen) + " band " + std::to_string(row.band));
        auto* eq = dynamic_cast<MultiBandEQ*>(mBuilder->FindComponent(row.screen));
        ASSERT_NE(eq, nullptr);
        // The engine's whole range stays on the screen.
        EXPECT_GE(eq->GetMaxGain(), 20.0f);
        mParams.Set(row.freq, row.freqValue);
        mParams.Set(row.gain, row.gainValue);
        if (row.q != nullptr)
            mParams.Set(row.q, row.qValue);
        const Band& band = *eq->GetBand(row.band);
        EXPECT_TRUE(band.IsZolzerForm()) << "the curve of the engine's filters";
        const float hz = std::stof(row.engineHz);
        const float db = std::stof(row.engineDb);
        EXPECT_NEAR(band.GetFrequency(), hz, hz * 1e-4f);
        EXPECT_NEAR(band.GetGain(), db, 0.05f);
        if (row.q != nullptr)
        {
            EXPECT_NEAR(band.GetQ(), row.engineQ, 1e-3f);
        }
        const juce::Point<int> centre = eq->GetPoint(row.band)->GetCentre();
        const float w = static_cast<float>(eq->getWidth() - 1);
        const float h = static_cast<float>(eq->getHeight() - 1);
        EXPECT_NEAR(centre.x, w * eq->GetFrequencyAxis().ValueToNormalized(hz), 1.0f);
        EXPECT_NEAR(centre.y, (1.0f - (db - eq->GetMinGain()) / (eq->GetMaxGain() - eq->GetMinGain())) * h, 1.0f);
        EXPECT_TRUE(eq->getLocalBounds().contains(centre));
        EXPECT_NE(eq->GetBand(row.band)->GetTooltip().find(std::string(row.engineHz).substr(0, std::strlen(row.engineHz) - 3)),
                  std::string::npos)
            << eq->GetBand(row.band)->GetTooltip();
    }

    // The read-out shows the band under the mouse.
    auto* eq = dynamic_cast<MultiBandEQ*>(mBuilder->FindComponent("Ef1EqScreen"));
    ASSERT_NE(eq, nullptr);
    auto* messages = dynamic_cast<MessageManager*>(mBuilder->GetMessageManager());
    ASSERT_NE(messages, nullptr);
    DraggablePoint* point = eq->GetPoint(1);
    point->mouseEnter(WidgetTest::MouseAt(*point, 1, 1));
    EXPECT_EQ(messages->GetNotification()->GetText(), "Peak: 2250.00 Hz, 0.0 dB, Q 3.00");
    point->mouseExit(WidgetTest::MouseAt(*point, 1, 1));

    // Drags to 1 kHz at 0 dB and to 300 Hz at +14.8 dB write what the engine reads as those
    // (the columns are 2 % apart, so the positions are near the tables' ones).
    const struct
    {
        float hz, db, freqValue, gainValue;
    } drags[] = {{1000.0f, 0.0f, 0.4f, 0.5f}, {300.0f, 14.8f, 0.25f, 0.75f}};
    for (const auto& d : drags)
    {
        int column = 0;
        const std::vector<float>& columns = eq->GetColumnFrequencies();
        for (int i = 0; i < static_cast<int>(columns.size()); ++i)
            if (std::fabs(columns[static_cast<std::size_t>(i)] - d.hz) <
                std::fabs(columns[static_cast<std::size_t>(column)] - d.hz))
                column = i;
        const int rowPixel = juce::roundToInt((1.0f - (d.db - eq->GetMinGain()) / (eq->GetMaxGain() - eq->GetMinGain())) *
                                              static_cast<float>(eq->getHeight() - 1));
        const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
        mParams.mSets.clear();
        eq->PointPressed(point, 1, point->GetCentre(), WidgetTest::MouseAt(*point, 1, 1, left));
        eq->PointDragged(point, 1, {column, rowPixel}, WidgetTest::MouseAt(*point, 1, 1, left));
        eq->PointReleased(point, 1, {column, rowPixel}, WidgetTest::MouseAt(*point, 1, 1, left));
        EXPECT_NEAR(mParams.Value("PROG1_Ef1Pr3"), d.freqValue, 0.005f) << d.hz;
        EXPECT_NEAR(mParams.Value("PROG1_Ef1Pr4"), d.gainValue, 0.01f) << d.db;
        for (const char* name : {"PROG1_Ef1Pr3", "PROG1_Ef1Pr4"})
        {
            const std::uint32_t id = mParams.Id(name);
            EXPECT_TRUE(std::any_of(mParams.mSets.begin(), mParams.mSets.end(), [&](const auto& set) { return set.id == id; }))
                << name << " changed without telling the host";
        }
    }
}

// The preset bar's type menu holds its longest fixed text, "ALL TYPES", inside its border at
// every GUI size.
TEST_F(ProductGuiDescriptionTest, ThePresetBarsTypeButtonHoldsAllTypes)
{
    ASSERT_TRUE(mBuilder->BuildUI(kGuiFile, "", true)) << mBuilder->GetLastError() << Tail();
    auto* type = dynamic_cast<Button*>(mBuilder->FindComponent("Toolbar_Preset_Type"));
    ASSERT_NE(type, nullptr);
    for (const UIResolution& resolution : mBuilder->GetResolutions())
    {
        mBuilder->SetResolution(resolution.name);
        const float scale = mBuilder->Scale();
        const float text = type->GetScaledFont().getStringWidthFloat("ALL TYPES");
        // The border (2 units) and a margin of as much on each side.
        EXPECT_LE(text, static_cast<float>(type->getWidth()) - 8.0f * scale)
            << resolution.name << ": " << text << " in " << type->getWidth();
    }
}

// A host may set a decimal-comma locale (setlocale with the user's language): every number of
// the description still reads as in the C locale, so the editor is laid out and painted alike.
TEST_F(ProductGuiDescriptionTest, TheDescriptionBuildsAndPaintsTheSameUnderADecimalCommaLocale)
{
    struct Built
    {
        std::vector<std::string> layout;
        std::vector<juce::Image> pages;
    };
    const auto build = [this](Built& built) {
        mBuild.MakeBuilder();
        ASSERT_TRUE(mBuilder->BuildUI(kGuiFile, "", true)) << mBuilder->GetLastError() << Tail();
        const UIResolution resolution = mBuilder->GetResolutions()[1];
        mBuilder->SetResolution(resolution.name);
        const float scale = mBuilder->Scale();
        mRoot->setSize(2400, 1560);
        Walk(*mRoot, [&](SmartComponent& component) {
            built.layout.push_back(component.GetName() + " " + component.getBounds().toString().toStdString());
        });
        for (const std::string& page : kPages)
        {
            ShowOnly(page);
            built.pages.push_back(PaintRoot(resolution.width, resolution.height, scale));
        }
    };
    Built inC;
    build(inC);
    ASSERT_GT(inC.layout.size(), 500u);

    BtTest::DecimalCommaLocale locale(true);
    BT_REQUIRE_DECIMAL_COMMA(locale);
    Built inDe;
    build(inDe);
    ASSERT_EQ(inDe.layout.size(), inC.layout.size());
    for (std::size_t i = 0; i < inC.layout.size(); ++i)
        ASSERT_EQ(inDe.layout[i], inC.layout[i]) << "component " << i;
    ASSERT_EQ(inDe.pages.size(), inC.pages.size());
    for (std::size_t p = 0; p < inC.pages.size(); ++p)
    {
        int differing = 0;
        for (int y = 0; y < inC.pages[p].getHeight(); ++y)
            for (int x = 0; x < inC.pages[p].getWidth(); ++x)
                if (inC.pages[p].getPixelAt(x, y) != inDe.pages[p].getPixelAt(x, y))
                    ++differing;
        EXPECT_EQ(differing, 0) << kPages[p];
        if (differing != 0)
        {
            WidgetTest::SaveReference(inC.pages[p], "locale-c-" + kPages[p] + ".png");
            WidgetTest::SaveReference(inDe.pages[p], "locale-de-" + kPages[p] + ".png");
        }
    }
}

// Every form the message popup takes (one, two or three buttons, a short or a long text) keeps
// its buttons inside its box, under its text, at every size; pictures of the long form.
TEST_F(ProductGuiDescriptionTest, TheMessagePopupKeepsItsButtonsInsideItsBoxInEveryForm)
{
    ASSERT_TRUE(mBuilder->BuildUI(kGuiFile, "", true)) << mBuilder->GetLastError() << Tail();
    auto* popup = dynamic_cast<MessagePopup*>(mBuilder->FindComponent("MessagePopup"));
    ASSERT_NE(popup, nullptr);
    const std::string path = "/home/someone/a-rather-long-folder-of-bundles-from-a-friend/another-level/"
                             "absurdcount.hal";
    struct Form
    {
        const char* name;
        std::string message;
        int buttons;
    };
    const Form forms[] = {
        {"one", "There is no playlist to export.", 1},
        {"two", "Are you sure you want to delete preset Echo?", 2},
        {"three", "Overwrite, keep both or cancel?", 3},
        {"long", "An error occured while importing " + path + "\nNot imported: Gift/Absurd" + std::string(40, 'n') + "...",
         1},
    };
    for (const char* size : {"100%", "200%", "85%"})
    {
        mBuilder->SetResolution(size);
        for (const Form& form : forms)
        {
            SCOPED_TRACE(std::string(size) + " " + form.name);
            popup->Reset();
            popup->SetTitle("Import");
            popup->SetMessage(form.message);
            for (int i = 1; i < form.buttons; ++i)
                popup->SetButton(static_cast<std::size_t>(i), i == 1 ? "Cancel" : "Keep", [] {}, true);
            popup->OpenComponent(std::string());
            ASSERT_TRUE(popup->isVisible());
            EXPECT_TRUE(mRoot->getLocalBounds().contains(popup->getBounds())) << popup->getBounds().toString();
            SmartComponent* message = popup->GetMessage();
            // The text, wrapped, fits the message's height.
            EXPECT_LE(popup->MeasureMessageHeight(form.message), static_cast<float>(message->getHeight()));
            for (int i = 0; i < 3; ++i)
            {
                Button* button = popup->GetButton(static_cast<std::size_t>(i));
                ASSERT_NE(button, nullptr);
                EXPECT_EQ(button->isVisible(), i < form.buttons) << i;
                if (i >= form.buttons)
                    continue;
                EXPECT_EQ(button->getParentComponent(), popup);
                EXPECT_TRUE(popup->getLocalBounds().contains(button->getBounds()))
                    << i << ": " << button->getBounds().toString() << " in " << popup->getLocalBounds().toString();
                EXPECT_GE(button->getY(), message->getBottom()) << i;
            }
            if (std::string(form.name) == "long" && std::string(size) != "85%")
            {
                juce::Image image(juce::Image::ARGB, mRoot->getWidth(), mRoot->getHeight(), true);
                {
                    juce::Graphics g(image);
                    mRoot->paintEntireComponent(g, true);
                }
                WidgetTest::SaveReference(image, std::string("message-popup-long-") + (size[0] == '1' ? "100" : "200") + ".png");
            }
            popup->CloseComponent(std::string());
        }
    }
}

// The editor's knobs read what the engine plays: the cutoff, the fine tune and an envelope time
// at the positions of the engine's own curves.
TEST_F(ProductGuiDescriptionTest, KnobReadOutsFollowTheEnginesCurves)
{
    ASSERT_TRUE(mBuilder->BuildUI(kGuiFile, "", true)) << mBuilder->GetLastError() << Tail();
    namespace u = halcyonx::units;
    const struct
    {
        const char* knob;
        const char* param;
        float value;
        float shown;
    } rows[] = {
        {"LpfCut", "PROG1_LpfCut", static_cast<float>(u::CurveValue(u::kLowPassResonanceHz, 3520.0)), 3520.0f},
        {"LpfCut", "PROG1_LpfCut", static_cast<float>(u::CurveValue(u::kLowPassResonanceHz, 220.0)), 220.0f},
        {"Osc2FiT", "PROG1_Osc2FiT", static_cast<float>(u::FineTuneValue(14.0)), 14.0f},
        {"Env2Att", "PROG1_Env2Att", static_cast<float>(u::CurveValue(u::kAttackMs, 900.0)), 900.0f},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.knob);
        auto* knob = dynamic_cast<IViewControlled*>(mBuilder->FindComponent(row.knob));
        ASSERT_NE(knob, nullptr);
        mParams.Set(row.param, row.value);
        const std::string text = knob->GetValueAsText(knob->GetParamIdFromIdx(0));
        EXPECT_NEAR(std::stof(text), row.shown, std::max(0.01f * std::fabs(row.shown), 0.1f)) << text;
    }
}

} // namespace
