/*
 * Tests the GUI parameter controllers and the builder that makes them against a fake parameter
 * manager. A FakeView obtains its controllers from the builder; changes made in the manager come
 * back through them into the view's lists or its entries' MIDI and mapping records. The tests
 * compare these with the edits noted in pm.mEdits, the listener counts of the parameters and the
 * captured log. Controllers hold registrations in the manager until they are destroyed, so a view
 * must end before the fixture does, and several tests use an inner scope to end one early.
 */
#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "wrapperlib/src/gui/juceduibuilder.h"
#include "wrapperlib/src/gui/juceguiparamcontroller.h"
#include "wrapperlib/src/params/parammappingmgr.h"
#include "wrapperlib/tests/fakeparammanager.h"
#include "wrapperlib/tests/wrappertestsupport.h"

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

using namespace Velmora::WrapperLib;
using Velmora::JuceVelmoraLib::IViewControlled;
using Velmora::JuceVelmoraLib::ParamEntry;
using Velmora::JuceVelmoraLib::SmartComponent;

namespace {

// A view with one entry per id; controllers come from the builder, as in a real widget.
class FakeView : public IViewControlled
{
public:
    // The controllers are given the addresses of this view and of mComponent, so a FakeView has to
    // stay where it was built.
    FakeView(JucedUIBuilder& builder, const std::vector<std::uint32_t>& ids)
        : mComponent("widget")
    {
        for (std::uint32_t id : ids)
        {
            ParamEntry entry;
            // True for the first id only, as the list is still empty then.
            entry.mActive = mEntries.empty();
            entry.mParamId = id;
            entry.mController.reset(builder.CreateParameterController(id, &mComponent, this));
            entry.mMidiAssignable.mOwner = &mComponent;
            entry.mMidiAssignable.mMidiAssignable = entry.mController->IsMidiAssignable();
            entry.mMidiAssignable.mMappable = entry.mController->IsMappable();
            entry.mMidiAssignable.mAutomatable = entry.mController->IsAutomatable();
            mEntries.push_back(std::move(entry));
        }
    }
    void UpdateViewFromModel(std::uint32_t id) override { models.push_back(id); }
    void UpdateViewFromValue(std::uint32_t id, float value) override { values.emplace_back(id, value); }
    std::string GetValueAsText(std::uint32_t id) override
    {
        // An empty text leaves the conversion to the base class; a test sets text to choose the
        // string the controller receives.
        return text.empty() ? IViewControlled::GetValueAsText(id) : text;
    }
    JucedGuiParamController& Controller(std::size_t i = 0)
    {
        return *dynamic_cast<JucedGuiParamController*>(mEntries[i].mController.get());
    }
    Velmora::JuceVelmoraLib::MidiAssignable& Record(std::size_t i = 0) { return mEntries[i].mMidiAssignable; }

    SmartComponent mComponent;
    std::vector<std::uint32_t> models;
    std::vector<std::pair<std::uint32_t, float>> values;
    std::string text;
};

class GuiFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Ids follow the order of these calls: Cutoff 0, Mode 1, Time 2, Plain 3. Tests compare
        // with literal ids, so a new parameter belongs after the existing ones.
        pm.AddVst("Cutoff", 0.5f);
        pm.AddVst("Mode", 0.0f).mDiscreteValues = {"a", "b", "c", "d"};
        ParamDescriptor& time = pm.AddVst("Time", 0.5f);
        time.mUnit = kUnitSMs;
        time.mUnitName = "s-ms";
        pm.AddVst("Plain", 0.0f).mVstFlags = 0;
        // back() is the descriptor added last, so this line has to come directly after Plain's.
        // With no flags and no MIDI assignment, Plain is the case that needs the fewest
        // registrations.
        pm.mDesc->mVstParamDescriptors.back().mMidiAssignable = false;
        // Internal ids count up from 0x80000000 in the order added. Dummy and Spare hold positions
        // 0 and 3, which puts the MIDI assignment record at 0x80000004; without them the ids after
        // them would shift.
        pm.AddInternal("Dummy");
        pm.AddInternal("MIDI Assign");
        pm.AddInternal("CurrentParamIdSelectedForMidiCCAssignment", -1.0f);
        pm.AddInternal("Spare");
        // 24 bytes are the six 32-bit integers that SendAssignment writes.
        pm.AddInternalData("ParamIdMidiAssignmentChanged", -1).mData.SetData(nullptr, 24);
        pm.AddInternal("MapAssignModeOn");
        pm.AddInternal("MacroAssignIndex");
        pm.AddInternal("CurrentMapAssignTargetParamId", -1.0f);
        // Comes last, once the descriptors are complete; a test that adds more calls it again.
        pm.BuildParams();
    }
    // Counts the listeners of the parameter whoever registered them, so tests on a shared
    // parameter compare with a count taken beforehand.
    std::size_t ListenerCount(const std::string& name)
    {
        return dynamic_cast<BaseParameter*>(pm.GetParamInterface(pm.Id(name)))->GetListeners().size();
    }
    // Sends one assignment record: parameter id, controller, zero-based channel, then three zeros.
    // A smaller size cuts the record short; it must not exceed 24, the length of the buffer.
    void SendAssignment(std::int32_t id, std::int32_t controller, std::int32_t channel, std::size_t size = 24)
    {
        std::vector<std::int32_t> record(6, 0);
        record[0] = id, record[1] = controller, record[2] = channel;
        ParamValue value;
        value.SetData(record.data(), size);
        pm.SetParamFromX(2, kParamIdMidiAssignmentChanged, value);
    }

    WrapperTest::LogCapture log;
    // The order of these members matters: mapping and builder take pointers to pm, so they are
    // constructed after it and destroyed before it.
    WrapperTest::FakeParamManager pm;
    ParamMappingMgr mapping{&pm, &pm.mProxy};
    JucedUIBuilder builder{&pm, &pm.mProxy, &mapping, 0};
};

TEST_F(GuiFixture, OwnChangesDoNotComeBackOthersDo)
{
    FakeView a(builder, {pm.Id("Cutoff")});
    FakeView b(builder, {pm.Id("Cutoff")});
    // Two controllers on the same parameter still need different origin codes, since the code is
    // what tells a controller's own change from another's.
    EXPECT_NE(a.Controller().GetOriginCode(), b.Controller().GetOriginCode());
    a.Controller().SetValue(0.7f, false);
    EXPECT_TRUE(a.models.empty());
    EXPECT_EQ(b.models, (std::vector<std::uint32_t>{pm.Id("Cutoff")}));
    EXPECT_FLOAT_EQ(b.Controller().GetValue(), 0.7f);
    EXPECT_TRUE(log.Contains("Gui change to 0.7 - update value for parameter Cutoff id:0"));

    // With true the change is also recorded as a "perform" edit, and this time the view that made
    // it is updated as well: its count goes from 0 to 1.
    a.Controller().SetValue(0.2f, true);
    EXPECT_EQ(a.models.size(), 1u);
    EXPECT_EQ(pm.mEdits.back().what, "perform");

    // Origin 6: a float reaches both views as a bare value, data reaches nobody.
    pm.SetParamFromX(kOriginNotifyOnly, pm.Id("Cutoff"), ParamValue(0.9f));
    EXPECT_EQ(a.values.size(), 1u);
    EXPECT_EQ(b.values.back(), (std::pair<std::uint32_t, float>{pm.Id("Cutoff"), 0.9f}));
    ParamValue data;
    data.SetData("xy", 2);
    pm.SetParamFromX(kOriginNotifyOnly, pm.Id("Cutoff"), data);
    // Both lists still hold just the one entry from the float.
    EXPECT_EQ(a.values.size(), 1u);
    EXPECT_EQ(b.values.size(), 1u);

    EXPECT_TRUE(a.Controller().BeginEdit());
    // BeginEdit leaves one more record after "begin", so "begin" is the last but one.
    EXPECT_EQ(pm.mEdits[pm.mEdits.size() - 2].what, "begin");
    EXPECT_EQ(pm.mEdits[pm.mEdits.size() - 2].origin, a.Controller().GetOriginCode());
    EXPECT_TRUE(a.Controller().EndEdit());
    EXPECT_EQ(pm.mEdits.back().what, "notifyend");
}

TEST_F(GuiFixture, DiscreteIndexAndTexts)
{
    FakeView view(builder, {pm.Id("Mode")});
    struct Case
    {
        float value;
        int index;
        const char* text;
    };
    // The four values split the range into quarters: the index is value times 4, cut to a whole
    // number and held within 0 to 3. 0.5 gives 2, 1.0 gives 4 and is held at 3, and -0.1 is held
    // at 0. 0.24 gives 0.96 and so 0, where rounding 0.24 times 3 would give 1.
    for (const Case& c : {Case{0.5f, 2, "c"}, Case{1.0f, 3, "d"}, Case{-0.1f, 0, "a"}, Case{0.24f, 0, "a"}})
    {
        pm.Set("Mode", c.value);
        EXPECT_EQ(view.Controller().GetDiscreteIndex(), c.index) << c.value;
        EXPECT_EQ(view.Controller().GetValueText(), c.text) << c.value;
    }
}

TEST_F(GuiFixture, ValueTexts)
{
    FakeView time(builder, {pm.Id("Time")});
    struct Case
    {
        const char* viewText;
        const char* expected;
    };
    // The view's text is read as seconds: below 1 it is shown in milliseconds (0.25 becomes 250
    // ms), from exactly 1.0 on in seconds with three decimals. Text that is not a number passes
    // through unchanged.
    for (const Case& c : {Case{"0.25", "250 ms"}, Case{"1.5", "1.500 s"}, Case{"1.0", "1.000 s"},
                          Case{"abc", "abc"}})
    {
        time.text = c.viewText;
        EXPECT_EQ(time.Controller().GetValueText(), c.expected) << c.viewText;
    }
    FakeView cutoff(builder, {pm.Id("Cutoff")});
    // The trailing space belongs to the expected text; the fixture sets no unit for Cutoff.
    EXPECT_EQ(cutoff.Controller().GetValueText(), "0.500000 ");
    EXPECT_FALSE(cutoff.Controller().IsDataParam());
    EXPECT_TRUE(cutoff.Controller().MarksPresetModified());
    EXPECT_TRUE(cutoff.Controller().IsAutomatable());
}

TEST_F(GuiFixture, MidiLearnSelectionMarksOnlyTheChosenWidget)
{
    FakeView cutoff(builder, {pm.Id("Cutoff")});
    FakeView mode(builder, {pm.Id("Mode")});
    // The selected parameter's id travels as a float, and -1 means that none is selected.
    pm.SetParamFromX(2, kParamIdCurrentParamIdSelectedForMidiCCAssignment, ParamValue(static_cast<float>(pm.Id("Mode"))));
    EXPECT_TRUE(mode.Record().mSelected);
    EXPECT_FALSE(cutoff.Record().mSelected);
    pm.SetParamFromX(2, kParamIdCurrentParamIdSelectedForMidiCCAssignment, ParamValue(-1.0f));
    EXPECT_FALSE(mode.Record().mSelected);

    // Learn mode is separate from the selection: it reaches a widget that is not the selected one.
    pm.SetParamFromX(2, kParamIdMidiAssign, ParamValue(1.0f));
    EXPECT_TRUE(cutoff.Record().mMidiLearnOn);
    EXPECT_TRUE(cutoff.Controller().Select(true));
    EXPECT_EQ(pm.mEdits.back().what, "select");
    pm.SetParamFromX(2, kParamIdMidiAssign, ParamValue(0.0f));
    EXPECT_FALSE(cutoff.Record().mMidiLearnOn);
    EXPECT_FALSE(cutoff.Controller().Select(false));

    pm.Set("MapAssignModeOn", 1.0f);
    EXPECT_TRUE(cutoff.Record().mMapAssignOn);
    pm.Set("MacroAssignIndex", 1.0f);
    EXPECT_TRUE(cutoff.Record().mMacroAssignOn);
    EXPECT_TRUE(cutoff.Record().mAssignSelectionActive);
    // Cutoff's id is 0, so this also shows that 0 is a real target; the fixture starts the
    // parameter at -1 for none.
    pm.Set("CurrentMapAssignTargetParamId", static_cast<float>(pm.Id("Cutoff")));
    EXPECT_TRUE(cutoff.Record().mIsMapAssignTarget);
    EXPECT_FALSE(mode.Record().mIsMapAssignTarget);
}

TEST_F(GuiFixture, MidiAssignmentRecords)
{
    FakeView cutoff(builder, {pm.Id("Cutoff")});
    FakeView mode(builder, {pm.Id("Mode")});
    SendAssignment(static_cast<std::int32_t>(pm.Id("Cutoff")), 74, 0);
    // The record's channel counts from 0 and the label's from 1, so controller 74 on channel 0
    // reads 74[1] and channel 15 reads [16].
    EXPECT_EQ(cutoff.Record().mLabelText, "74[1]");
    EXPECT_EQ(mode.Record().mController, -1);
    // The view hears of a new label through UpdateViewFromValue with its own id and -1, which is
    // not a value of the parameter.
    EXPECT_EQ(cutoff.values.back(), (std::pair<std::uint32_t, float>{pm.Id("Cutoff"), -1.0f}));

    // A cell that lost its parameter clears only the label that showed it.
    SendAssignment(static_cast<std::int32_t>(pm.Id("Mode")), 1, 15);
    // Id -1 marks controller 74 on channel 0 as free. Cutoff showed that pair and is cleared; Mode
    // shows controller 1 on channel 15 and keeps its label.
    SendAssignment(-1, 74, 0);
    EXPECT_EQ(cutoff.Record().mController, -1);
    EXPECT_EQ(cutoff.Record().mLabelText, "");
    EXPECT_EQ(mode.Record().mLabelText, "1[16]");

    // A record of the wrong size is logged and not read.
    SendAssignment(static_cast<std::int32_t>(pm.Id("Cutoff")), 5, 5, 8);
    // Eight bytes hold only the id and the controller. 2147483652 is 0x80000004, the record
    // parameter's own id.
    EXPECT_TRUE(log.Contains("ParamIdMidiAssignmentChanged data value size is wrong for param :2147483652, is 8 should be :24"));
    EXPECT_EQ(cutoff.Record().mController, -1);
}

TEST_F(GuiFixture, RegistrationsFollowTheDescriptorAndEndWithTheController)
{
    // MapAssignModeOn may have listeners apart from the widgets', so the checks below are relative
    // to this count.
    const std::size_t before = ListenerCount("MapAssignModeOn");
    {
        FakeView plain(builder, {pm.Id("Plain")});
        // Only the value listener: nothing in Plain's descriptor asks for the MIDI or mapping
        // parameters.
        EXPECT_EQ(ListenerCount("Plain"), 1u);
        EXPECT_EQ(ListenerCount("CurrentParamIdSelectedForMidiCCAssignment"), 0u);
        EXPECT_EQ(ListenerCount("MapAssignModeOn"), before);
    }
    {
        FakeView cutoff(builder, {pm.Id("Cutoff")});
        EXPECT_EQ(ListenerCount("MIDI Assign"), 1u);
        EXPECT_EQ(ListenerCount("MapAssignModeOn"), before + 1);
        // Re-targeted to a parameter whose descriptor asks for nothing: the registrations made
        // at construction are still removed at the end.
        builder.Rebind(&cutoff.Controller(), pm.Id("Plain"));
        // The value listener moves with the rebind: it leaves the old parameter and joins the new
        // one.
        EXPECT_EQ(ListenerCount("Cutoff"), 0u);
        EXPECT_EQ(ListenerCount("Plain"), 1u);
        EXPECT_EQ(cutoff.Controller().GetParamId(), pm.Id("Plain"));
    }
    EXPECT_EQ(ListenerCount("Plain"), 0u);
    EXPECT_EQ(ListenerCount("MIDI Assign"), 0u);
    EXPECT_EQ(ListenerCount("MapAssignModeOn"), before);
    EXPECT_EQ(ListenerCount("ParamIdMidiAssignmentChanged"), 0u);
}

// Hosts record automation only between a parameter's begin and end edit: a control re-targeted
// during a drag ends the old parameter's edit and carries on in one of the new parameter, so the
// drag's own end closes that one.
TEST_F(GuiFixture, ARebindDuringAnEditMovesTheEditToTheNewParameter)
{
    FakeView knob(builder, {pm.Id("Cutoff")});
    JucedGuiParamController& controller = knob.Controller();
    const std::uint32_t cutoff = pm.Id("Cutoff"), time = pm.Id("Time");
    // Each parameter's begin and end edits, in order.
    auto edits = [&](std::uint32_t id) {
        std::vector<std::string> seen;
        for (const auto& edit : pm.mEdits)
            if (edit.id == id && (edit.what == "begin" || edit.what == "end"))
                seen.push_back(edit.what);
        return seen;
    };
    const std::vector<std::string> one{"begin", "end"};

    controller.BeginEdit();
    controller.SetValue(0.6f, true);
    builder.Rebind(&controller, time);
    EXPECT_EQ(edits(cutoff), one) << "the old parameter's edit ends at the rebind";
    controller.SetValue(0.3f, true);
    // Closes the edit that the rebind opened on Time. Cutoff's list must not grow, since its edit
    // has already ended.
    controller.EndEdit();
    EXPECT_EQ(edits(time), one);
    EXPECT_EQ(edits(cutoff), one);

    // Without an open edit a rebind edits nothing.
    pm.mEdits.clear();
    builder.Rebind(&controller, cutoff);
    EXPECT_TRUE(edits(cutoff).empty());
    EXPECT_TRUE(edits(time).empty());

    // Two nested edits move as two.
    controller.BeginEdit();
    controller.BeginEdit();
    builder.Rebind(&controller, time);
    controller.EndEdit();
    controller.EndEdit();
    // The rebind carries the depth over: Cutoff gets two ends and Time two begins at once, then
    // the two EndEdit calls close Time's pair.
    EXPECT_EQ(edits(cutoff), (std::vector<std::string>{"begin", "begin", "end", "end"}));
    EXPECT_EQ(edits(time), (std::vector<std::string>{"begin", "begin", "end", "end"}));
}

// A controller destroyed with an edit open (its widget's list rebuilt during a drag) ends it.
TEST_F(GuiFixture, AControllerDestroyedDuringAnEditEndsIt)
{
    const std::uint32_t cutoff = pm.Id("Cutoff");
    {
        FakeView knob(builder, {cutoff});
        knob.Controller().BeginEdit();
        knob.Controller().SetValue(0.4f, true);
    }
    // Stops the test here if nothing was recorded, as back() on an empty vector is undefined.
    ASSERT_FALSE(pm.mEdits.empty());
    // EndEdit leaves "notifyend" as its last record, while ending by destruction leaves "end"
    // last.
    EXPECT_EQ(pm.mEdits.back().what, "end");
    EXPECT_EQ(pm.mEdits.back().id, cutoff);
    // An edit ended by its widget is not ended again.
    pm.mEdits.clear();
    {
        FakeView knob(builder, {cutoff});
        knob.Controller().BeginEdit();
        knob.Controller().EndEdit();
    }
    // Exactly one: a second "end" would mean that the destructor closed an edit already closed.
    // The "notifyend" records do not match.
    EXPECT_EQ(std::count_if(pm.mEdits.begin(), pm.mEdits.end(), [](const auto& e) { return e.what == "end"; }), 1);
}

TEST_F(GuiFixture, BuilderNamesAndParameterList)
{
    bool internal = false;
    EXPECT_EQ(builder.GetParamIdFromName("knob", "Mode", internal), pm.Id("Mode"));
    // With the builder's initial flags an unknown name only yields the id 0xFFFFFFFF; after
    // SetBuildFlags(2) the same lookup throws.
    EXPECT_EQ(builder.GetParamIdFromName("knob", "Nope", internal), 0xFFFFFFFFu);
    builder.SetBuildFlags(2);
    EXPECT_EQ(builder.GetParamIdFromName("knob", "CurrentParamIdSelectedForMidiCCAssignment", internal), 0x80000002u);
    EXPECT_TRUE(internal);
    // Cleared because the lookup before set it to true.
    internal = false;
    try
    {
        builder.GetParamIdFromName("knob", "Nope", internal);
        FAIL();
    }
    catch (const Velmora::CException& e)
    {
        // rfind from position 0 tests for a prefix, so whatever follows in the message is left
        // open. 4294967295 is 0xFFFFFFFF in decimal.
        EXPECT_EQ(std::string(e.what()).rfind("Vst Parameter (name:Nope,idx:4294967295) not defined for component knob", 0), 0u)
            << e.what();
    }

    JucedUIBuilder slotOne(&pm, &pm.mProxy, &mapping, 1);
    // The slot needs an instrument before its names can be looked up; here it is the fake manager
    // itself. Time has index 2 and slot 1's ids begin at 60000, hence 60002.
    pm.mProxy.SetInstrumentIndexForSlot(1, static_cast<std::int32_t>(pm.mIndex));
    EXPECT_EQ(slotOne.GetParamIdFromName("knob", "Time", internal), 60002u);
    pm.mProxy.SetInstrumentIndexForSlot(1, -1);

    // Sends param.txt to a temporary folder. The checks below are all EXPECTs, so a failed one
    // does not skip the unsetenv at the end.
    WrapperTest::TempDir desktop;
    ::setenv("VELMORA_DESKTOP_DIR", desktop.Path().c_str(), 1);
    pm.AddVst("MIDI CC helper 1");
    pm.AddVst("AParameterNameLongerThanTwenty", 0.25f);
    // The two new parameters take ids 4 and 5, after Plain.
    pm.BuildParams();
    builder.DumpParameters(false);
    const std::string text = WrapperTest::ReadFile(desktop.Path() + "/param.txt");
    // Names are padded to 20 characters, ids and values to 6. Longer ones are not cut: the
    // 30-character name and the ten-digit internal id push the rest of their line to the right.
    EXPECT_NE(text.find("Param: Cutoff               - Id:0      - Val: 0.5   \n"), std::string::npos) << text;
    EXPECT_NE(text.find("Param: Mode                 - Id:1      - Val: 0     \n ---- a\n ---- b\n"), std::string::npos);
    EXPECT_NE(text.find("Param: AParameterNameLongerThanTwenty - Id:5      - Val: 0.25  \n"), std::string::npos);
    EXPECT_EQ(text.find("MIDI CC helper"), std::string::npos);
    EXPECT_NE(text.find("Param: MIDI Assign          - Id:2147483649 - Val: 0     \n"), std::string::npos);
    // With true the MIDI CC helper parameters, left out above, are listed too.
    builder.DumpParameters(true);
    EXPECT_NE(WrapperTest::ReadFile(desktop.Path() + "/param.txt").find("MIDI CC helper 1"), std::string::npos);
    EXPECT_TRUE(log.Contains("Parameters Infos Done"));
    ::unsetenv("VELMORA_DESKTOP_DIR");
}

} // namespace
