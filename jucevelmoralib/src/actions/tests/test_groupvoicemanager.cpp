/*
 * Checks GroupVoiceManager, which ties each voice to a group through a selector and an edit
 * button. A click on an edit button makes that voice's group the edited one, while a click on a
 * selector opens a menu that moves the voice to another group or to a new one. The tests set the
 * selectors, build the manager with Make, usually call InitAfterAllGUILoaded to light the buttons,
 * then click. They check the lit buttons, emitted signals, menu texts and recorded group copies.
 */
#include "uiactionstestsupport.h"

#include "jucevelmoralib/src/actions/groupvoicemanager.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

namespace {

using namespace ActionsTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Item = GroupVoiceManager::MenuItem;

// The value is both what the manager reads and what it sets; -1 means nothing is selected.
class Selector : public SmartComponent, public IGroupSelector
{
public:
    using SmartComponent::SmartComponent;
    int GetSelectedItemValue() const override { return value; }
    void SetSelectedItemIndex(int index) override { value = index; }
    int value = -1;
};

class EditButton : public SmartComponent, public IGroupEditButton
{
public:
    using SmartComponent::SmartComponent;
    void SetGroupButtonOn(bool value) override { on = value; }
    bool on = false;
};

// Flattens a menu into one string so that a single comparison covers order, texts and ids. A
// separator becomes "|", any other item its text, "#", its id and a space.
std::string Describe(const std::vector<Item>& items)
{
    std::string text;
    for (const Item& item : items)
        text += item.kind == Item::e_separator ? std::string("|") : item.text + "#" + std::to_string(item.id) + " ";
    return text;
}

class GroupVoices : public ActionsLoggedTest
{
protected:
    void SetUp() override
    {
        ActionsLoggedTest::SetUp();
        mInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        mContext.mParamControllerGenerator = &mStore;
        mContext.mNumberConstants["VOICES"] = 4;
        // Five pairs for four voices: the extra one lets Make(5) fail on the number of children
        // and not on an unknown name.
        for (int v = 0; v < 5; ++v)
        {
            mSelectors.push_back(std::make_unique<Selector>("sel" + std::to_string(v)));
            mButtons.push_back(std::make_unique<EditButton>("edit" + std::to_string(v)));
            mContext.mComponents["sel" + std::to_string(v)] = mSelectors.back().get();
            mContext.mComponents["edit" + std::to_string(v)] = mButtons.back().get();
        }
        P(1).discreteCount = 4;
    }
    void TearDown() override
    {
        mSelectors.clear();
        mButtons.clear();
        mInit.reset();
        ActionsLoggedTest::TearDown();
    }
    static std::string Xml(int voices)
    {
        std::string text = R"(<groupvoicemanager nb-voices="VOICES" param="1">)";
        for (int v = 0; v < voices; ++v)
            text += "<children group_component=\"sel" + std::to_string(v) + "\" edit_component=\"edit" +
                    std::to_string(v) + "\"/>";
        return text + "</groupvoicemanager>";
    }
    std::unique_ptr<GroupVoiceManager> Make(int voices = 4)
    {
        GuiTest::XmlFragment node(Xml(voices));
        // The copy callback notes the source and target group and reports success. It captures the
        // fixture, which outlives the managers because they are locals of the tests.
        return GroupVoiceManager::Create(
            node.Root(), "gvm",
            [this](int from, int to) {
                copies.emplace_back(from, to);
                return true;
            },
            mContext);
    }
    juce::MouseEvent Event(juce::Component& component)
    {
        const juce::Time time = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {1.0f, 1.0f}, juce::ModifierKeys(),
                                0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, time, {1.0f, 1.0f}, time, 1,
                                false);
    }
    // Looks at the four voices only; the fifth button has no voice.
    std::vector<bool> Lit()
    {
        std::vector<bool> lit;
        for (std::size_t v = 0; v < 4; ++v)
            lit.push_back(mButtons[v]->on);
        return lit;
    }
    ParamStore::Param& P(std::uint32_t id) { return mStore.params[id]; }

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mInit;
    ParamStore mStore;
    UIBuilderContext mContext;
    std::vector<std::unique_ptr<Selector>> mSelectors;
    std::vector<std::unique_ptr<EditButton>> mButtons;
    std::vector<std::pair<int, int>> copies;
};

TEST_F(GroupVoices, EditButtonsFollowTheEditedGroup)
{
    const int values[] = {0, 0, 2, 2};
    for (std::size_t v = 0; v < 4; ++v)
        mSelectors[v]->value = values[v];
    auto manager = Make();
    std::vector<int> emitted;
    SignalSlotEntry entry;
    ASSERT_TRUE(manager->GetSignal("CurrentEditedGroupChanged", entry));
    boost::any_cast<SignalInt*>(entry.mValue)->connect([&](int g) { emitted.push_back(g); });

    manager->InitAfterAllGUILoaded();
    EXPECT_EQ(Lit(), (std::vector<bool>{true, true, false, false}));
    // Voice 2 is in group 2, so the buttons of voices 2 and 3, which share it, light up together.
    manager->onSmartComponentClicked(mButtons[2].get(), Event(*mButtons[2]));
    EXPECT_EQ(Lit(), (std::vector<bool>{false, false, true, true}));
    EXPECT_THAT(emitted, ElementsAre(0, 2));

    // 0.5 * 3 is 1.5, which rounds up to index 2. The signal must not fire again for a group that
    // is already being edited.
    P(1).value = 0.5f; // index 2: already the edited group
    manager->UpdateViewFromModel(1);
    EXPECT_EQ(emitted.size(), 2u);
    P(1).value = 0.0f;
    manager->UpdateViewFromModel(1);
    EXPECT_THAT(emitted, ElementsAre(0, 2, 0));
}

TEST_F(GroupVoices, AssignMenuMovesVoicesAndCreatesGroups)
{
    const int values[] = {0, 0, 2, 2};
    for (std::size_t v = 0; v < 4; ++v)
        mSelectors[v]->value = values[v];
    auto manager = Make();
    manager->InitAfterAllGUILoaded();
    std::vector<std::string> menus;
    int answer = 5; // "Create New group"
    // Replaces the popup, so the test decides which id comes back. answer is captured by
    // reference, which lets later lines change the choice without setting a new runner.
    manager->SetMenuRunner([&](const std::vector<Item>& items, SmartComponent*) {
        menus.push_back(Describe(items));
        return answer;
    });
    manager->onSmartComponentClicked(mSelectors[3].get(), Event(*mSelectors[3]));
    // Groups are numbered from 0 but shown from 1, and a group's menu id is its index + 1. Only
    // groups in use appear, and the entry for a new group has id 5, one past the four voices.
    EXPECT_THAT(menus, ElementsAre("Assign To#0 G1#1 G3#3 |Create New group#5 "));
    EXPECT_EQ(mSelectors[3]->value, 1);
    // The new group is 1, the lowest one unused. Its content is copied from group 0, the one being
    // edited, and not from group 2, which voice 3 leaves.
    EXPECT_THAT(copies, ElementsAre(std::make_pair(0, 1)));
    EXPECT_EQ(manager->GetCurrentEditedGroup(), 1);
    EXPECT_EQ(Lit(), (std::vector<bool>{false, false, false, true}));

    // Moving to a group that already exists changes the selector and copies nothing.
    answer = 1; // G1
    manager->onSmartComponentClicked(mSelectors[2].get(), Event(*mSelectors[2]));
    EXPECT_EQ(mSelectors[2]->value, 0);
    answer = 0; // dismissed
    manager->onSmartComponentClicked(mSelectors[2].get(), Event(*mSelectors[2]));
    EXPECT_EQ(mSelectors[2]->value, 0);
    EXPECT_EQ(copies.size(), 1u);

    // Every group used: no "Create New group".
    for (std::size_t v = 0; v < 4; ++v)
        mSelectors[v]->value = static_cast<int>(v);
    EXPECT_EQ(Describe(manager->BuildAssignMenu()), "Assign To#0 G1#1 G2#2 G3#3 G4#4 ");
}

TEST_F(GroupVoices, InvalidSelectionsCountAsGroupZero)
{
    // Voice 1 has no valid selection and no voice selects group 0, so G1 in the menu below can
    // only come from counting voice 1 there.
    mSelectors[0]->value = 1;
    mSelectors[1]->value = -1;
    mSelectors[2]->value = 1;
    mSelectors[3]->value = 1;
    auto manager = Make();
    EXPECT_EQ(manager->GetVoiceGroupIdx(1), 0);
    EXPECT_EQ(CountMessages("GroupVoiceManager : Invalid Value for GroupID recorded for combobox sel1 : -1"), 1);
    EXPECT_EQ(manager->GetVoiceGroupIdx(7), 0);
    EXPECT_EQ(CountMessages("GroupVoiceManager : Invalid Voice Idx : 7"), 1);
    EXPECT_EQ(Describe(manager->BuildAssignMenu()), "Assign To#0 G1#1 G2#2 |Create New group#5 ");
    // The button refresh sees no selection as group -1.
    manager->InitAfterAllGUILoaded();
    // The lit buttons belong to group 1, the group of voice 0. Button 1 stays dark: its -1 matches
    // no group, although GetVoiceGroupIdx reports 0 for the same voice.
    EXPECT_EQ(Lit(), (std::vector<bool>{true, false, true, true}));
}

TEST_F(GroupVoices, DescriptionErrors)
{
    // VOICES resolves to 4 through mNumberConstants, so a fifth child is one too many.
    EXPECT_THAT(ErrorOf([&] { Make(5); }), HasSubstr("Too many children [5] for component gvm_Listener[Max=4]"));
    const auto error = [&](const std::string& child) {
        return ErrorOf([&] {
            GuiTest::XmlFragment node(R"(<groupvoicemanager nb-voices="4" param="1">)" + child + "</groupvoicemanager>");
            GroupVoiceManager::Create(node.Root(), "gvm", mContext);
        });
    };
    EXPECT_THAT(error(R"(<children group_component="nope" edit_component="edit0"/>)"),
                HasSubstr("Child component nope not found for GroupVoiceManager gvm"));
    // Both names exist, so the lookup succeeds and the missing interface is what fails: an
    // EditButton is no IGroupSelector and, in the next case, a Selector is no IGroupEditButton.
    EXPECT_THAT(error(R"(<children group_component="edit0" edit_component="edit0"/>)"),
                HasSubstr("Child component edit0 should be a combobox for GroupVoiceManager gvm"));
    EXPECT_THAT(error(R"(<children group_component="sel0" edit_component="sel1"/>)"),
                HasSubstr("Child component sel1 should be a button for GroupVoiceManager gvm"));
    EXPECT_THAT(error(R"(<children group_component="sel0"/>)"), HasSubstr("Attribute (edit_component) required not defined"));
}

} // namespace
