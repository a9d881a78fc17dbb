/*
 * Drives IViewControlled with a fake generator, fake controllers and a recording widget. A slot
 * call or a direct call on the widget reaches a FakeController, which writes to the shared
 * FakeParameters and then calls the view back; the Knob reads the value again and emits its
 * signal. Tests compare the parameter maps, the recorded updates and the log. Three ids, 10, 20
 * and 30, sit at indices 0, 1 and 2, and much of the checking is about which of them is current
 * and which are active.
 */
#include "guitestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"

#include <map>

namespace {

using Velmora::CException;
using Velmora::JuceVelmoraLib::IParameterController;
using Velmora::JuceVelmoraLib::IParameterControllerGenerator;
using Velmora::JuceVelmoraLib::IViewControlled;
using namespace Velmora::JuceVelmoraLib::DirovirarizOV;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A parameter store shared by the fake controllers: value, default and discrete count per id.
struct FakeParameters
{
    std::map<std::uint32_t, float> values;
    std::map<std::uint32_t, float> defaults;
    std::map<std::uint32_t, int> discrete;
};

// A controller holding nothing but its id and view; the values stay in FakeParameters, so
// controllers bound to the same id see the same value.
class FakeController : public GuiTest::InertParameterController
{
public:
    FakeController(std::uint32_t id, IViewControlled* view, FakeParameters& parameters)
        : InertParameterController(id, view)
        , mParameters(parameters)
    {
    }
    // Reading an id that was never written inserts it with 0. Tests that compare the whole map
    // therefore also depend on which ids have been read.
    float GetValue() override { return mParameters.values[mControllerParamId]; }
    void GetData(const void*& data, std::uint32_t& size) override { data = nullptr, size = 0; }
    bool HasName() const override { return true; }
    bool IsDiscrete() const override { return GetNbDiscreteValues() > 0; }
    int GetNbDiscreteValues() const override
    {
        // Uses find so that asking for the count adds no entry; an id that is not listed counts 0
        // and is therefore not discrete.
        const auto it = mParameters.discrete.find(mControllerParamId);
        return it != mParameters.discrete.end() ? it->second : 0;
    }
    bool IsResetable() const override { return true; }
    float GetDefaultValue() override { return mParameters.defaults[mControllerParamId]; }
    // The offset keeps processor ids apart from parameter ids, so a mix-up of the two shows: id 20
    // must come back as 1020.
    int GetProcessorParamId() const override { return static_cast<int>(mControllerParamId) + 1000; }
    std::string GetName() const override { return "name" + std::to_string(mControllerParamId); }
    std::string GetDisplayName() override { return "Param " + std::to_string(mControllerParamId); }
    // The cast cuts off the fraction: 0.5 becomes "50 %".
    std::string GetValueText() override { return std::to_string(static_cast<int>(GetValue() * 100)) + " %"; }
    std::string GetUnitName() const override { return "%"; }
    bool IsMidiAssignable() const override { return true; }
    bool IsAutomatable() const override { return true; }
    bool MarksPresetModified() const override { return true; }
    bool BeginEdit() override { return true; }
    bool EndEdit() override { return true; }
    void SetValue(float value, bool notify) override
    {
        // Stored before the view is told, because Knob reads the value back during the
        // notification and would otherwise emit the old one.
        mParameters.values[mControllerParamId] = value;
        if (notify && mView != nullptr)
            mView->UpdateViewFromModel(mControllerParamId);
    }

private:
    FakeParameters& mParameters;
};

class FakeGenerator : public IParameterControllerGenerator
{
public:
    explicit FakeGenerator(FakeParameters& parameters) : mParameters(parameters) {}
    IParameterController* CreateParameterController(std::uint32_t id, SmartComponent*, IViewControlled* view) override
    {
        // The generator keeps no pointer to the new controller, so whoever receives it has to own
        // it.
        return new FakeController(id, view, mParameters);
    }
    void Rebind(IParameterController* controller, std::uint32_t id) override
    {
        // The existing controller object is kept and given another id; the list records the order
        // of such requests.
        controller->SetParamId(id);
        rebinds.push_back(id);
    }
    std::vector<std::uint32_t> rebinds;

private:
    FakeParameters& mParameters;
};

// A widget bound to parameters that records its view updates and emits the value signal.
class Knob : public SmartComponent, public IViewControlled
{
public:
    // SmartComponent is the first base, so it is already constructed when this is passed on as the
    // owner of the binding.
    Knob(IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& ids)
        : SmartComponent("knob")
        , IViewControlled(generator, ids, this)
    {
    }
    // Takes the value from the controller and not from an argument, so the emitted signal carries
    // what the store now holds.
    void UpdateViewFromModel(std::uint32_t id) override
    {
        updates.push_back(id);
        EmitValueChanged(GetParamController(id)->GetValue());
    }
    void OnParamIdChanged(int index, std::uint32_t id) override { changes.push_back({index, id}); }
    std::vector<std::uint32_t> updates;
    std::vector<std::pair<int, std::uint32_t>> changes;
};

class Binding : public GuiTest::LoggedTest
{
protected:
    // The any_cast needs the exact function type, so the argument types at the call decide whether
    // it succeeds: 0.25 must be a double and an index a plain int. The ASSERT leaves this helper
    // only, and the calling test goes on.
    template <class... Args>
    void CallSlot(const std::string& name, Args... args)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(knob.GetSlot(name, entry)) << name;
        boost::any_cast<std::function<void(Args...)>>(entry.mValue)(args...);
    }
    // Text slots take a const reference. The template above would deduce a by-value parameter,
    // which is a different function type and would make the cast throw.
    void CallTextSlot(const std::string& name, const std::string& text)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(knob.GetSlot(name, entry)) << name;
        boost::any_cast<std::function<void(const std::string&)>>(entry.mValue)(text);
    }

    // Declaration order matters: the generator refers to the parameters and the knob is built from
    // the generator, so the knob must come last and be destroyed first.
    FakeParameters parameters;
    FakeGenerator generator{parameters};
    Knob knob{&generator, {10, 20, 30}};
};

TEST_F(Binding, NotifyAllMakesAValueReachEveryParameter)
{
    EXPECT_TRUE(knob.IsParamActive(0));
    EXPECT_FALSE(knob.IsParamActive(1));
    EXPECT_FALSE(knob.IsParamActive(2));
    // At the start index 0 alone is active, so the value reaches id 10 and the map gets no entry
    // for 20 or 30.
    CallSlot("SetParamValue", 0.25);
    EXPECT_EQ(parameters.values, (std::map<std::uint32_t, float>{{10, 0.25f}}));
    CallSlot("Parameter_NotifyAll");
    CallSlot("SetParamValue", 0.5);
    EXPECT_EQ(parameters.values, (std::map<std::uint32_t, float>{{10, 0.5f}, {20, 0.5f}, {30, 0.5f}}));
    CallSlot("Parameter_NotifyFirst");
    EXPECT_THAT(knob.GetActiveNames(), ElementsAre("name10"));
    // Switches index 2 on and leaves index 0 as it was, so two names are now active.
    CallSlot("Parameter_NotifyIdx", 2, 1);
    EXPECT_THAT(knob.GetActiveNames(), ElementsAre("name10", "name30"));
}

// After a switch to index 1, requests that name id 10 or 30 are answered from id 20 as well. The
// id passed in does not choose the entry; the current index does.
TEST_F(Binding, SwitchParamRedirectsEveryRead)
{
    parameters.values = {{10, 0.1f}, {20, 0.2f}, {30, 0.3f}};
    CallSlot("SwitchParam", 1);
    EXPECT_THAT(knob.updates, ElementsAre(20u));
    EXPECT_EQ(knob.GetCurrentParamIdx(), 1);
    EXPECT_FALSE(knob.IsParamActive(0));
    EXPECT_TRUE(knob.IsParamActive(1));
    EXPECT_EQ(knob.GetParamController(IViewControlled::kNoParam)->GetParamId(), 20u);
    EXPECT_EQ(knob.IViewControlled::GetName(10), "name20");
    EXPECT_EQ(knob.GetProcessorParamId(30), 1020);
    // The binding's own text is the plain number with six decimals, not the "20 %" that the
    // controller would give.
    EXPECT_EQ(knob.GetValueAsText(10), "0.200000");

    // An index outside the list is clamped, 7 to 2 and -4 to 0. The view is still updated for each
    // switch, but after the clamped 7 no entry counts as active.
    CallSlot("SwitchParam", 7);
    EXPECT_EQ(knob.GetCurrentParamIdx(), 2);
    EXPECT_TRUE(knob.GetActiveNames().empty());
    CallSlot("SwitchParam", -4);
    EXPECT_EQ(knob.GetCurrentParamIdx(), 0);
    EXPECT_THAT(knob.updates, ElementsAre(20u, 30u, 10u));
}

TEST_F(Binding, ResetParamUsesTheCurrentEntrysDefault)
{
    parameters.defaults = {{10, 0.7f}, {20, 0.4f}, {30, 0.9f}};
    // With every entry active, the reset writes the default of the current entry, 0.7 from id 10,
    // to all three and not each one's own. The text argument has no effect.
    CallSlot("Parameter_NotifyAll");
    CallTextSlot("ResetParam", "ignored");
    EXPECT_EQ(parameters.values, (std::map<std::uint32_t, float>{{10, 0.7f}, {20, 0.7f}, {30, 0.7f}}));
    CallSlot("SwitchParam", 2);
    CallTextSlot("ResetParam", "");
    EXPECT_FLOAT_EQ(parameters.values[30], 0.9f);
    // Unlike the slot, this gives each parameter its own default, whatever the current index is.
    knob.ResetAllParamsToDefault(false);
    EXPECT_EQ(parameters.values, (std::map<std::uint32_t, float>{{10, 0.7f}, {20, 0.4f}, {30, 0.9f}}));
}

TEST_F(Binding, IndexAndIdLookupsLogTheirMisses)
{
    // A failed lookup doesn't throw: it returns its marker, kNoParam or -1, and logs one message.
    // The successful lookup of id 30 adds none, hence exactly two messages.
    EXPECT_EQ(knob.GetParamIdFromIdx(3), IViewControlled::kNoParam);
    EXPECT_EQ(knob.GetParamIdxFromId(99), -1);
    EXPECT_EQ(knob.GetParamIdxFromId(30), 2);
    const std::vector<std::string> messages = mSink.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_THAT(messages[0], HasSubstr("[ Velmora::JuceVelmoraLib::DirovirarizOV::IViewControlled::GetParamIdFromIdx ] "
                                       "Cannot find index 3 on the parameter controller list (size:3)"));
    EXPECT_THAT(messages[1], HasSubstr("[ Velmora::JuceVelmoraLib::DirovirarizOV::IViewControlled::GetParamIdxFromId ] "
                                       "Cannot find param id 99 on the parameter controller list (size:3)"));
}

TEST_F(Binding, TooltipNamesTheParameterAndItsValue)
{
    parameters.values = {{10, 0.5f}};
    EXPECT_EQ(knob.IViewControlled::GetTooltip(), "Param 10: 50 %");
    // A custom name replaces the display name in the tooltip, while the value text still comes
    // from the controller.
    knob.SetCustomParamName("Cutoff");
    EXPECT_EQ(knob.IViewControlled::GetTooltip(), "Cutoff: 50 %");
}

TEST_F(Binding, RebindingAndReapplying)
{
    // One rebind has three visible effects: the generator is asked to rebind, OnParamIdChanged
    // reports index and new id, and the view is refreshed under the new id.
    CallSlot("SetParamIdForIndex", 1, 25);
    EXPECT_THAT(generator.rebinds, ElementsAre(25u));
    EXPECT_THAT(knob.changes, ElementsAre(std::pair<int, std::uint32_t>{1, 25u}));
    EXPECT_THAT(knob.updates, ElementsAre(25u));
    EXPECT_EQ(knob.GetParamIdFromIdx(std::size_t{1}), 25u);

    Knob shuffled(&generator, {30, 10, 20});
    // The refresh runs in ascending id order here, not in the list order 30, 10, 20.
    shuffled.ReapplyParamIds();
    EXPECT_THAT(shuffled.updates, ElementsAre(10u, 20u, 30u));
    // The callback returns an offset for each index: index 0 gets 30 + 5 = 35 and the others keep
    // their ids.
    shuffled.ShiftParamIds([](int index) { return index == 0 ? 5 : 0; });
    EXPECT_EQ(shuffled.GetParamIdFromIdx(0), 35u);
}

TEST_F(Binding, SignalsAndSlotsOfTheOwnerComeFirst)
{
    std::vector<double> values;
    Slots sink;
    sink.RegisterSlotDouble("Value", [&](double v) { values.push_back(v); });
    ASSERT_TRUE(SignalConnector(&knob, &sink).Connect("ParameterValueChanged", "Value"));
    // Runs the whole path: the controller stores and notifies, the knob reads back and emits, and
    // the connected slot receives it. 0.75 is exact in a float, so it can be compared as a double.
    knob.SetValueOfParam(10, 0.75f, true);
    EXPECT_THAT(values, ElementsAre(0.75));
    // The component's own vocabulary still answers.
    SignalSlotEntry entry;
    EXPECT_TRUE(knob.GetSlot("SetText", entry));
    EXPECT_EQ(entry.mType, e_void_string);
    EXPECT_TRUE(knob.GetSignal("DiscreteParameterValueChanged", entry));
    EXPECT_EQ(entry.mType, e_void_int);
    EXPECT_TRUE(knob.GetSignal("ParameterValueChangedWithParamId", entry));
    EXPECT_EQ(entry.mType, e_void_int_float);
}

// A binding that is not its owner: the owner outlives it.
class DetachedBinding : public IViewControlled
{
public:
    DetachedBinding(IParameterControllerGenerator* generator, SmartComponent* owner, std::vector<std::uint32_t>& updates)
        : IViewControlled(generator, {1, 2}, owner)
        , mUpdates(updates)
    {
    }
    void UpdateViewFromModel(std::uint32_t id) override { mUpdates.push_back(id); }

private:
    // The list belongs to the test, so it can still be read once the binding has been destroyed.
    std::vector<std::uint32_t>& mUpdates;
};

TEST_F(Binding, SlotsOfADestroyedBindingDoNothing)
{
    SmartComponent owner("owner");
    std::vector<std::uint32_t> updates;
    auto binding = std::make_unique<DetachedBinding>(&generator, &owner, updates);
    Signals source;
    SignalInt pick;
    source.RegisterSignal("Pick", &pick);
    // The connection is made on the owner, but the slot comes from the binding. It therefore
    // remains in place after the binding dies, and calling it then must have no effect.
    ASSERT_TRUE(SignalConnector(&source, &owner).Connect("Pick", "SwitchParam"));
    pick(1);
    EXPECT_THAT(updates, ElementsAre(2u));
    binding.reset();
    // The binding has removed itself as the owner's listener, so later slot lookups can't reach a
    // destroyed object.
    EXPECT_EQ(owner.GetSignalSlotListener(), nullptr);
    pick(0);
    EXPECT_THAT(updates, ElementsAre(2u));
    SignalSlotEntry entry;
    EXPECT_FALSE(owner.GetSlot("ResetParam", entry)); // no binding answers any more
}

TEST_F(Binding, FailuresOfConstructionAndDiscreteness)
{
    try
    {
        Knob empty(&generator, {});
        // Reached only if the constructor did not throw, so a missing exception fails the test.
        // The same pattern is used further down.
        ADD_FAILURE();
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("Init failed, no param id defined for componentknob"));
    }
    try
    {
        Knob orphan(nullptr, {1});
        ADD_FAILURE();
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("Init failed, ParameterController Generator is null for component knob"));
    }
    parameters.discrete[20] = 3;
    EXPECT_EQ(knob.CheckParamIsDiscrete(20), 3);
    EXPECT_NO_THROW(knob.CheckDiscreteValueCount(20, 3));
    try
    {
        knob.CheckDiscreteValueCount(20, 4);
        ADD_FAILURE();
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("IViewControlled - The parameter name20(attached to knob) have 3 discrete values "
                                            "but this not match to the component nb values (4)"));
    }
    // Id 10 has no discrete count, so the query throws and does not return 0.
    EXPECT_THROW(knob.CheckParamIsDiscrete(10), CException);
    EXPECT_THROW(knob.InitMidiAssignables(nullptr, nullptr), CException);
    // The first argument may be null, but the owner may not; it is stored in the entry as given.
    knob.InitMidiAssignables(nullptr, &knob);
    EXPECT_EQ(knob.GetEntries()[0].mMidiAssignable.mOwner, &knob);
    EXPECT_TRUE(knob.GetEntries()[0].mMidiAssignable.mMidiAssignable);
}

} // namespace
