// The parameter selector built by the wrapper's UI builder over a real mapping manager: its menu
// for short and long target lists, what each choice does to the mapping, the macro page
// chooser, its arrow, and its registration with the manager.
#include "basictools/cexception.h"
#include "basictools/resources.h"
#include "jucevelmoralib/src/widgets/tests/widgettestsupport.h"
#include "wrapperlib/src/gui/juceduibuilder.h"
#include "wrapperlib/src/gui/jucedviewcomp.h"
#include "wrapperlib/src/gui/paramselector.h"
#include "wrapperlib/src/params/parammappingmgr.h"
#include "wrapperlib/tests/fakeparammanager.h"
#include "wrapperlib/tests/wrappertestsupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace Velmora::WrapperLib;
using Velmora::JuceVelmoraLib::SmartComponent;

// Slot 0 with targets "T1".."Tn", a knob whose family lists them all (no "-" of its own), a
// macro with two mappings and the reserved parameters the selector and the manager read.
class SelectorRig
{
public:
    SelectorRig(int targets, const std::string& resourcesFolder)
    {
        for (int k = 1; k <= targets; ++k)
            pm.AddVst("T" + std::to_string(k), 0.25f);
        ParamDescriptor& knob = pm.AddVst("Knob1");
        knob.mMappable = true;
        knob.mMappingParamName = "Knob1Map";
        knob.mMappedSlot = 0;
        ParamDescriptor& macro = pm.AddVst("Macro1");
        macro.mMappable = macro.mMapAssignable = true;
        macro.mMappingParamName = "MacroMap10";
        macro.mNbMapping = 2;
        macro.mMappedSlot = 0;
        pm.AddInternal("Dummy");
        pm.AddInternal("MIDI Assign");
        pm.AddInternal("CurrentParamIdSelectedForMidiCCAssignment", -1.0f);
        pm.AddInternalData("Knob1Map", -1).mIsMappingParam = true;
        pm.AddInternalData("MacroMap10", -1).mIsMappingParam = true;
        pm.AddInternalData("MacroMap11", -1).mIsMappingParam = true;
        pm.AddInternal("MapAssignModeOn");
        pm.AddInternal("Macro Edited").mDiscreteValues = {"none", "M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8"};
        pm.AddInternal("MacroAssignIndex").mDiscreteValues = {"off", "1", "2"};
        pm.AddInternal("CurrentMapAssignTargetParamId", -1.0f);
        pm.AddInternal("MIDI Controller");
        pm.BuildParams();

        std::string dests;
        for (int k = 1; k <= targets; ++k)
            dests += "<dest name=\"T" + std::to_string(k) + "\"/>";
        WrapperTest::WriteFile(resourcesFolder + "/mapping.pref.xml",
                               "<rootnode><param name=\"Knob1\" dest_slot=\"0\" default_mapping=\"0\" allow_empty=\"0\">" +
                                   dests + "</param><param name=\"MacroMap1\" dest_slot=\"0\" default_mapping=\"0\">" +
                                   dests + "</param></rootnode>");
        Velmora::Resources::GetInstance()->SetResourcesFolder(resourcesFolder);
        mgr = std::make_unique<ParamMappingMgr>(&pm, &pm.mProxy);
        pm.mMapping = mgr.get();
        mgr->Init(nullptr);
        mgr->LoadSlot(0, 1);

        root.setSize(800, 600);
        builder = std::make_unique<JucedUIBuilder>(&pm, &pm.mProxy, mgr.get(), 0);
        builder->SetRootComponent(&root);
    }
    ~SelectorRig()
    {
        for (int slot = 0; slot < 3; ++slot)
            mgr->ClearSlot(slot);
    }

    // Builds one "param-selector" element with these attributes into the root.
    ParamSelector& Build(const std::string& title, const std::string& attributes)
    {
        GuiTest::XmlFragment fragment("<components><param-selector title=\"" + title +
                                      "\" x=\"0\" y=\"0\" w=\"300\" h=\"60\" " + attributes + "/></components>");
        builder->BuildChildComponents(fragment.Root(), &root, 0);
        auto* selector = dynamic_cast<ParamSelector*>(builder->FindComponent(title));
        if (selector == nullptr)
            throw std::runtime_error("no selector " + title);
        return *selector;
    }

    std::int32_t Id(const std::string& name) const { return static_cast<std::int32_t>(pm.Id(name)); }

    WrapperTest::FakeParamManager pm;
    std::unique_ptr<ParamMappingMgr> mgr;
    JucedViewComp root;
    std::unique_ptr<JucedUIBuilder> builder;
};

class ParamSelectorTest : public WidgetTest::WidgetFixture
{
protected:
    // A fresh rig (the menu shapes need several).
    SelectorRig& Rig(int targets)
    {
        mRig.reset();
        mRig = std::make_unique<SelectorRig>(targets, mRes);
        return *mRig;
    }
    void TearDown() override
    {
        mRig.reset();
        WidgetFixture::TearDown();
    }

    std::unique_ptr<SelectorRig> mRig;
};

// A menu as text: an item is "<text>#<id>" (with "*" when ticked), a submenu "<text>{<its items>}".
std::string Describe(const juce::PopupMenu& menu)
{
    std::string text;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const juce::PopupMenu::Item& item = it.getItem();
        if (!text.empty())
            text += " ";
        text += item.text.toStdString();
        if (item.subMenu != nullptr)
            text += "{" + Describe(*item.subMenu) + "}";
        else
            text += "#" + std::to_string(item.itemID) + (item.isTicked ? "*" : "");
    }
    return text;
}

// "T<first>#<first> ... T<last>#<last>", the entries' items of a range.
std::string Entries(int first, int last, int ticked = 0)
{
    std::string text;
    for (int k = first; k <= last; ++k)
        text += (k == first ? "" : " ") + ("T" + std::to_string(k)) + "#" + std::to_string(k) + (k == ticked ? "*" : "");
    return text;
}

TEST_F(ParamSelectorTest, MenuShapeFollowsTheNumberOfTargets)
{
    const struct
    {
        const char* what;
        int targets;
        std::int32_t selectorState;
        std::string text;
        std::string menu;
    } cases[] = {
        {"flat, current target ticked", 20, 0, "T7", Entries(1, 7, 7) + " " + Entries(8, 20) + " -#21 Assign#22"},
        {"flat, nothing assigned", 20, 0, "-", Entries(1, 20) + " -#21* Assign#22"},
        {"the selector state hides Assign", 3, 1, "", Entries(1, 3) + " -#4"},
        {"21: one full part and the live part", 21, 0, "T21", "Part 1{" + Entries(1, 20) + "} Live{T21#21*}"},
        {"40: the live part is empty", 40, 0, "T25",
         "Part 1{" + Entries(1, 20) + "} Part 2{" + Entries(21, 24) + " " + Entries(25, 25, 25) + " " +
             Entries(26, 40) + "} Live{}"},
    };
    for (const auto& row : cases)
    {
        SelectorRig& rig = Rig(row.targets);
        ParamSelector& selector = rig.Build("Sel", "param=\"Knob1\" mapping-index=\"0\"");
        rig.mgr->SetSelectorState(row.selectorState);
        selector.SetDisplayText(row.text);
        const auto entries = rig.mgr->GetSelectableParams(rig.Id("Knob1"), false);
        ASSERT_EQ(entries.size(), static_cast<std::size_t>(row.targets)) << row.what;
        EXPECT_EQ(Describe(selector.BuildMenu(entries)), row.menu) << row.what;
    }
}

TEST_F(ParamSelectorTest, ChoicesAssignTheTargetOrResetToNone)
{
    SelectorRig& rig = Rig(3);
    ParamSelector& selector = rig.Build("Sel", "param=\"Knob1\" mapping-index=\"0\"");
    const auto entries = rig.mgr->GetSelectableParams(rig.Id("Knob1"), false);

    selector.OnMenuChoice(2, entries);
    EXPECT_EQ(rig.pm.MappingValueOf("Knob1Map"), rig.Id("T2"));
    EXPECT_EQ(selector.GetText(), "T2");
    EXPECT_EQ(CountMessages("[param selector] update text to  T2"), 1);

    selector.OnMenuChoice(0, entries); // dismissed
    EXPECT_EQ(rig.pm.MappingValueOf("Knob1Map"), rig.Id("T2"));
    EXPECT_EQ(selector.GetText(), "T2");

    selector.OnMenuChoice(4, entries); // "-"
    EXPECT_EQ(rig.pm.MappingValueOf("Knob1Map"), -1);
    EXPECT_EQ(selector.GetText(), "-");
    EXPECT_EQ(CountMessages("[param selector] reset"), 1);

    // A target that went away while the menu was open: the manager refuses it.
    selector.OnMenuChoice(3, entries);
    const std::vector<SelectorEntry> stale = {{"Gone", "Gone"}};
    selector.OnMenuChoice(1, stale);
    EXPECT_EQ(rig.pm.MappingValueOf("Knob1Map"), -1);
    EXPECT_EQ(selector.GetText(), "-");
    EXPECT_EQ(CountMessages("[param selector] reset"), 2);
}

TEST_F(ParamSelectorTest, TheResetSlotAnswersASignal)
{
    SelectorRig& rig = Rig(3);
    ParamSelector& selector = rig.Build("Sel", "param=\"Knob1\" mapping-index=\"0\"");
    selector.OnMenuChoice(1, rig.mgr->GetSelectableParams(rig.Id("Knob1"), false));
    ASSERT_EQ(rig.pm.MappingValueOf("Knob1Map"), rig.Id("T1"));
    Velmora::JuceVelmoraLib::DirovirarizOV::SignalConnector connector(&rig.root, &selector);
    ASSERT_TRUE(connector.Connect("GuiLoaded", "Reset"));
    rig.root.NotifyGuiLoaded();
    EXPECT_EQ(rig.pm.MappingValueOf("Knob1Map"), -1);
    EXPECT_EQ(selector.GetText(), "-");
}

TEST_F(ParamSelectorTest, AssignStartsMapAssignModeOnTheSelectorsTarget)
{
    SelectorRig& rig = Rig(3);
    ParamSelector& selector = rig.Build("Sel", "param=\"Knob1\" mapping-index=\"0\"");
    const auto entries = rig.mgr->GetSelectableParams(rig.Id("Knob1"), false);
    std::vector<std::string> signals;
    WidgetTest::Record(rig.root, "OpenGuiSlot", signals);

    selector.OnMenuChoice(3, entries);
    selector.OnMenuChoice(5, entries); // "Assign"
    EXPECT_TRUE(rig.mgr->IsMapAssignMode());
    EXPECT_EQ(rig.pm.Value("MapAssignModeOn"), 1.0f);
    EXPECT_EQ(rig.mgr->GetSelectedMappable(), rig.Id("Knob1"));
    EXPECT_EQ(rig.pm.Value("CurrentParamIdSelectedForMidiCCAssignment"), static_cast<float>(rig.Id("T3")));
    EXPECT_EQ(rig.pm.MappingValueOf("Knob1Map"), rig.Id("T3")); // kept until a parameter is touched
    EXPECT_EQ(signals, (std::vector<std::string>{"OpenGuiSlot(0)"}));

    // An empty label first clears the mapping; nothing is then selected for MIDI learn.
    rig.pm.Set("MapAssignModeOn", 0.0f);
    selector.SetDisplayText("");
    selector.OnMenuChoice(5, entries);
    EXPECT_EQ(rig.pm.MappingValueOf("Knob1Map"), -1);
    EXPECT_EQ(selector.GetText(), "");
    EXPECT_TRUE(rig.mgr->IsMapAssignMode());
    EXPECT_EQ(rig.pm.Value("CurrentParamIdSelectedForMidiCCAssignment"), -1.0f);
}

TEST_F(ParamSelectorTest, PressInPageModeTogglesTheEditedMacro)
{
    SelectorRig& rig = Rig(3);
    ParamSelector& selector = rig.Build("Page", "param=\"Macro1\"");
    ASSERT_LT(selector.GetMappingIndex(), 0);
    auto press = [&] { selector.mouseDown(WidgetTest::MouseAt(selector, 150.0f, 30.0f)); };

    press();
    EXPECT_FLOAT_EQ(rig.pm.Value("Macro Edited"), 0.125f); // macro 1 of 8
    press();
    EXPECT_FLOAT_EQ(rig.pm.Value("Macro Edited"), 0.0f);
    rig.mgr->SetEditedMacro(3);
    press();
    EXPECT_FLOAT_EQ(rig.pm.Value("Macro Edited"), 0.125f);

    ParamSelector& quiet = rig.Build("Quiet", "param=\"Knob1\" mapping-index=\"0\" show-popup=\"0\"");
    quiet.mouseDown(WidgetTest::MouseAt(quiet, 150.0f, 30.0f));
    EXPECT_EQ(CountMessages("[param selector] do not show popup"), 1);
}

TEST_F(ParamSelectorTest, ABuildWhoseRootIsNotTheViewComponentThrows)
{
    SelectorRig& rig = Rig(3);
    SmartComponent plain("plain");
    plain.setSize(800, 600);
    rig.builder->SetRootComponent(&plain);
    GuiTest::XmlFragment fragment(
        "<components><param-selector title=\"Sel\" x=\"0\" y=\"0\" w=\"300\" h=\"60\" param=\"Knob1\"/></components>");
    try
    {
        rig.builder->BuildChildComponents(fragment.Root(), &plain, 0);
        FAIL() << "built";
    }
    catch (const Velmora::CException& error)
    {
        EXPECT_THAT(error.what(), ::testing::StartsWith("[ParamSelector] RootComponent should be a JucedViewComp"));
    }
    EXPECT_EQ(plain.getNumChildComponents(), 0);
}

TEST_F(ParamSelectorTest, ArrowSitsNearTheRightEdgeInItsColour)
{
    SelectorRig& rig = Rig(3);
    ParamSelector& selector = rig.Build(
        "Sel", "param=\"Knob1\" mapping-index=\"0\" bg-color=\"FF202428\" text-color=\"FFE0E0E0\" "
               "arrow-color=\"FFFF9A20\" fontsize=\"22\" text-justify=\"l\" text-x=\"10\"");
    ParamSelector& plain = rig.Build("Plain", "param=\"Knob1\" mapping-index=\"1\" bg-color=\"FF202428\" "
                                              "text-color=\"FF40C0FF\" fontsize=\"22\"");
    selector.OnMenuChoice(2, rig.mgr->GetSelectableParams(rig.Id("Knob1"), false));
    plain.SetDisplayText("-");

    // 300 x 60: b = -4, c = 18, d = 278, e = 25; the triangle spans 260..296 and 25..35.
    EXPECT_EQ(selector.GetArrow().getBounds(), juce::Rectangle<float>(260.0f, 25.0f, 36.0f, 10.0f));
    EXPECT_FLOAT_EQ(selector.GetTextArea().getWidth(), 255.0f / 300.0f);

    const juce::Image image = GuiTest::PaintToImage(selector);
    WidgetTest::SaveReference(image, "paramselector.png");
    EXPECT_EQ(GuiTest::Pixel(image, 278, 28), 0xFFFF9A20u);     // inside the arrow
    EXPECT_EQ(GuiTest::Pixel(image, 278, 20), 0xFF202428u);     // above it
    EXPECT_EQ(GuiTest::Pixel(image, 262, 33), 0xFF202428u);     // beside its tip
    const juce::Image fallback = GuiTest::PaintToImage(plain);
    WidgetTest::SaveReference(fallback, "paramselector_textcolour.png");
    EXPECT_EQ(GuiTest::Pixel(fallback, 278, 28), 0xFF40C0FFu); // no arrow colour: the text's
}

TEST_F(ParamSelectorTest, ADestroyedSelectorHearsNoMoreMappingChanges)
{
    SelectorRig& rig = Rig(3);
    rig.Build("Gone", "param=\"Knob1\" mapping-index=\"0\"");
    ParamSelector& kept = rig.Build("Kept", "param=\"Knob1\" mapping-index=\"0\"");
    rig.root.RemoveSmartChild("Gone").reset();
    rig.builder->GetContext().mComponents.erase("Gone");

    rig.mgr->AssignMapping(rig.Id("Knob1"), rig.Id("T3"), 0);
    EXPECT_EQ(kept.GetText(), "T3");
    rig.mgr->LoadCurrentSlot();
    EXPECT_EQ(kept.GetText(), "T3");
}

TEST_F(ParamSelectorTest, APressOpensTheMenuWithoutWaitingAndItsEndOutlivesTheSelector)
{
    GUI_TEST_SKIP_WITHOUT_DESKTOP();
    SelectorRig& rig = Rig(3);
    ParamSelector& selector = rig.Build("Sel", "param=\"Knob1\" mapping-index=\"0\"");
    selector.OnMenuChoice(2, rig.mgr->GetSelectableParams(rig.Id("Knob1"), false));
    selector.mouseDown(WidgetTest::MouseAt(selector, 150.0f, 30.0f));
    // The press came back with the menu still open; the selector goes before the menu ends.
    rig.root.RemoveSmartChild("Sel").reset();
    rig.builder->GetContext().mComponents.erase("Sel");
    EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus());
    for (int round = 0; round < 5; ++round)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    EXPECT_EQ(rig.pm.MappingValueOf("Knob1Map"), rig.Id("T2"));
    EXPECT_EQ(CountMessages("[param selector] update text to"), 1);
}

} // namespace
