/*
 * Tests the board that joins input jacks to output jacks by writing parameter values. The fixture
 * builds a small board over fake parameters, which record each edit as text, and replaces the menu
 * display with a function that stores the items and returns a preset choice. Tests then act as the
 * host, the mouse or the menu, and check the parameter values, the visible cables and the recorded
 * edits. A cable shares its index with its input, and the value of that input's parameter selects
 * the output it runs to.
 */
#include "../../tests/widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/cables/cableinput.h"
#include "jucevelmoralib/src/widgets/cables/cablemanager.h"
#include "jucevelmoralib/src/widgets/cables/cableoutput.h"
#include "jucevelmoralib/src/widgets/cables/stackablecableinput.h"
#include "jucevelmoralib/src/widgets/cables/stackablecableoutput.h"

#include <cmath>

namespace {

using namespace Velmora::JuceVelmoraLib;
using Velmora::CException;
using WidgetTest::MouseAt;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

const juce::ModifierKeys kRight(juce::ModifierKeys::rightButtonModifier);

// Plain copies of the fields the tests read, so that they can be checked after the menu handed to
// the runner is gone.
struct MenuItem
{
    int id;
    std::string text;
    bool enabled;
    bool ticked;
};

// Every item of a menu and its submenus, in order; headers and separators have id 0.
std::vector<MenuItem> Flatten(juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;
    // The second argument makes the iterator enter submenus. A submenu's own entry comes first and
    // its items follow, so a menu with one header and one submenu has the header at 0, the submenu
    // at 1 and its first item at 2.
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back({item.itemID, item.text.toStdString(), item.isEnabled, item.isTicked});
    }
    return items;
}

// Looks a slot up by name and calls it as a signal would. The any_cast needs the exact function
// type and throws for a slot with another signature. A failed ASSERT_TRUE leaves only this helper,
// not the test that called it.
void CallSlot(SmartComponent& component, const std::string& name, int index, int enabled)
{
    DirovirarizOV::SignalSlotEntry entry;
    ASSERT_TRUE(component.GetSlot(name, entry)) << name;
    boost::any_cast<std::function<void(int, int)>>(entry.mValue)(index, enabled);
}

// Keeps the ids a user could pick, in menu order. Submenu entries carry id 0 as well and drop out
// with the headers and separators.
std::vector<int> Ids(const std::vector<MenuItem>& items)
{
    std::vector<int> ids;
    for (const MenuItem& item : items)
        if (item.id != 0)
            ids.push_back(item.id);
    return ids;
}

// Board "cm" with two inputs (parameters 1 and 2, items None, A, B) and three outputs.
class CableBoardTest : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        for (std::uint32_t id : {1u, 2u})
        {
            // With three steps the normalised values are 0 for None, 0.5 for A and 1 for B, which
            // the tests below rely on.
            mParams.discrete[id] = 3;
            mParams.items[id] = {"None", "A", "B"};
            mParams.values[id] = 0.0f;
        }
    }

    // Builds a complete board in the order a loaded description would need: the board first, then
    // its jacks as children, then UpdateAfterChildrenLoading. The number of outputs and the list
    // of targets are separate so that a test can make them disagree. The targets must not exceed
    // three, the size of mOut. Parameter values set before the call are already shown by the
    // finished board.
    std::unique_ptr<CableManager> MakeBoard(const std::string& extra = {}, int nbOutputs = 3,
                                            std::vector<std::string> targets = {"None", "A", "B"})
    {
        GuiTest::XmlFragment fragment(
            "<cablemanager nb-inputs='2' nb-outputs='" + std::to_string(nbOutputs)
            + "' none-index='0'><multiple_params param='1'/><multiple_params param='2'/>"
              "<input-submenu title='Destinations' display-order='0_1'/>"
              "<output-submenu title='Sources' display-order='1_2'/>"
            + extra + "</cablemanager>");
        std::unique_ptr<CableManager> board(
            dynamic_cast<CableManager*>(CableManager::Create(fragment.Root(), "cm", mContext).release()));
        board->setBounds(0, 0, 400, 200);
        board->setVisible(true);
        for (int i = 0; i < 2; ++i)
        {
            // Parameter ids start at 1, so input i uses i + 1. The last two arguments are the
            // none-index, where -1 falls back to the board's, and the bypass-index, which only the
            // second jack has.
            auto* jack = new CableInput("cm In " + std::to_string(i + 1), static_cast<std::uint32_t>(i + 1), -1,
                                        i == 1 ? 2 : -1);
            jack->setBounds(40 + 100 * i, 150, 20, 20);
            board->AddSmartChild(jack);
            board->addAndMakeVisible(jack);
            mIn[i] = jack;
        }
        const juce::Colour colours[] = {juce::Colour(0xff808080), juce::Colour(0xffe03030), juce::Colour(0xff3060e0)};
        for (int k = 0; k < static_cast<int>(targets.size()); ++k)
        {
            auto* jack = new CableOutput("cm Out " + std::to_string(k + 1), targets[static_cast<std::size_t>(k)],
                                         colours[k % 3]);
            jack->setBounds(40 + 120 * k, 20, 20, 20);
            board->AddSmartChild(jack);
            board->addAndMakeVisible(jack);
            mOut[k] = jack;
        }
        board->UpdateAfterChildrenLoading();
        // Stands in for showing the menu: the items are recorded and mChoice is returned as the
        // picked id, with 0 meaning that nothing was picked. The function captures the fixture,
        // which therefore has to outlive the board.
        board->SetMenuRunner([this](juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
            mMenu = Flatten(menu);
            return mChoice;
        });
        return board;
    }

    // A left-button drag from one jack's centre to a point of the board, then the release there.
    void DragTo(SmartComponent& from, juce::Point<int> to)
    {
        const juce::Point<int> start(from.getWidth() / 2, from.getHeight() / 2);
        from.mouseDown(MouseAt(from, static_cast<float>(start.x), static_cast<float>(start.y)));
        from.mouseDrag(MouseAt(from, static_cast<float>(start.x + 3), static_cast<float>(start.y + 3)));
        const juce::Point<int> local = to - from.getPosition();
        from.mouseDrag(MouseAt(from, static_cast<float>(local.x), static_cast<float>(local.y)));
        from.mouseUp(MouseAt(from, static_cast<float>(local.x), static_cast<float>(local.y)));
    }
    // The result is in board coordinates because the jacks are direct children of the board.
    static juce::Point<int> Centre(const juce::Component& c) { return c.getBounds().getCentre(); }

    CableInput* mIn[2] = {};
    CableOutput* mOut[3] = {};
    std::vector<MenuItem> mMenu;
    int mChoice = 0;
};

TEST_F(CableBoardTest, TheInputValueSelectsTheCableAndItsColour)
{
    auto board = MakeBoard();
    // Values between the steps go to the nearest item: 0.2 still means None and 0.9 already means
    // B. An output of -1 stands for no visible cable.
    const std::pair<float, int> cases[] = {{0.0f, -1}, {0.5f, 1}, {1.0f, 2}, {0.2f, -1}, {0.9f, 2}};
    for (const auto& [value, output] : cases)
    {
        mParams.SetFromHost(1, value);
        Cable* cable = board->GetCable(0);
        EXPECT_EQ(cable->GetStyle().isVisible(), output >= 0) << value;
        if (output < 0)
            continue;
        EXPECT_EQ(cable->GetNodes().front().x, Centre(*mIn[0]).x) << value;
        EXPECT_EQ(cable->GetNodes().back().x, Centre(*mOut[output]).x) << value;
        // The expected end colour comes from a fresh style given the jack's colour, since the
        // gradient is derived from that colour and need not contain it unchanged.
        EXPECT_EQ(cable->GetStyle().GetGradient(255).getARGB(), [&] {
            CableStyle probe("p");
            probe.SetCableColour(mOut[output]->GetCableColour());
            return probe.GetGradient(255).getARGB();
        }()) << value;
    }
}

TEST_F(CableBoardTest, DragModesConnectByTheDrop)
{
    auto board = MakeBoard();
    // Mode 1: out of an unconnected input onto the output for B.
    DragTo(*mIn[0], Centre(*mOut[2]));
    EXPECT_FLOAT_EQ(mParams.values[1], 1.0f);
    EXPECT_EQ(board->GetDragMode(), 0);
    EXPECT_FALSE(board->GetDragCable().GetStyle().isVisible());
    EXPECT_TRUE(board->GetCable(0)->GetStyle().isVisible());

    // Mode 1 onto empty space: stays unconnected.
    DragTo(*mIn[1], {300, 100});
    EXPECT_FLOAT_EQ(mParams.values[2], 0.0f);

    // Mode 2: the connected cable moves from input 1 to input 2; dropped back it is restored.
    mParams.edits.clear();
    DragTo(*mIn[0], Centre(*mIn[1]));
    EXPECT_FLOAT_EQ(mParams.values[1], 0.0f);
    EXPECT_FLOAT_EQ(mParams.values[2], 1.0f);
    // The old input is set to None before the new one receives the output, and each write has its
    // own begin and end, so the host sees two complete edits.
    EXPECT_THAT(mParams.edits, ElementsAre("begin 1", "perform 1 0.0000", "end 1", "begin 2", "perform 2 1.0000",
                                           "end 2"));
    DragTo(*mIn[1], Centre(*mIn[1]));
    EXPECT_FLOAT_EQ(mParams.values[2], 1.0f) << "dropped back on the input it came from";

    // Mode 3: from the output for A onto input 2 replaces its connection.
    DragTo(*mOut[1], Centre(*mIn[1]));
    EXPECT_FLOAT_EQ(mParams.values[2], 0.5f);
    // No drop candidate may stay marked once the drag has ended.
    EXPECT_FALSE(mIn[0]->HasBorder());
    EXPECT_FALSE(mOut[1]->HasBorder());
}

TEST_F(CableBoardTest, ADragShowsTheDropCandidatesAndTheRightButtonMovesNothing)
{
    auto board = MakeBoard();
    mIn[0]->mouseDrag(MouseAt(*mIn[0], 15, 15));
    EXPECT_EQ(board->GetDragMode(), 1);
    // A cable pulled out of an input can only end on an output, so the outputs are marked and the
    // other input is not.
    EXPECT_TRUE(mOut[2]->HasBorder());
    EXPECT_FALSE(mIn[1]->HasBorder());
    EXPECT_TRUE(board->GetDragCable().GetStyle().isVisible());
    mIn[0]->mouseDrag(MouseAt(*mIn[0], 100, -50));
    // The free end follows the pointer in board coordinates: the local point (100, -50) on a jack
    // at (40, 150) gives (140, 100).
    EXPECT_EQ(board->GetDragCable().GetNodes().back().x, 140);
    EXPECT_EQ(board->GetDragCable().GetNodes().back().y, 100);
    mIn[0]->mouseUp(MouseAt(*mIn[0], 100, -50));
    EXPECT_FALSE(mOut[2]->HasBorder());

    mParams.edits.clear();
    mIn[0]->mouseDrag(MouseAt(*mIn[0], 15, 15, kRight));
    EXPECT_EQ(board->GetDragMode(), 0);
    EXPECT_TRUE(mParams.edits.empty());
}

TEST_F(CableBoardTest, OutputMenuListsTheInputsAndRemovesItsConnections)
{
    auto board = MakeBoard();
    mOut[1]->mouseUp(MouseAt(*mOut[1], 5, 5, kRight));
    // Ids in the output menu are 10 plus the input index, which keeps them apart from the small
    // ids for bypass and removal.
    EXPECT_THAT(Ids(mMenu), ElementsAre(10, 11)) << "no Remove Connections without connection";
    EXPECT_EQ(mMenu.front().text, "A");
    EXPECT_EQ(mMenu[2].text, "param1");

    mParams.SetFromHost(1, 0.5f);
    mParams.SetFromHost(2, 0.5f);
    mChoice = CableManager::kRemoveId;
    mOut[1]->mouseUp(MouseAt(*mOut[1], 5, 5, kRight));
    // The menu was recorded before the choice took effect, so it still offers the removal. Picking
    // it resets both inputs, because both were plugged into this output.
    EXPECT_THAT(Ids(mMenu), ElementsAre(10, 11, 2));
    EXPECT_FLOAT_EQ(mParams.values[1], 0.0f);
    EXPECT_FLOAT_EQ(mParams.values[2], 0.0f);
    EXPECT_FALSE(board->GetCable(0)->GetStyle().isVisible());
    EXPECT_FALSE(board->GetCable(1)->GetStyle().isVisible());

    mChoice = 11; // plug input 2 into B
    mOut[2]->mouseUp(MouseAt(*mOut[2], 5, 5, kRight));
    EXPECT_FLOAT_EQ(mParams.values[2], 1.0f);
    mChoice = 0;
    // The choice is 0 here, so a menu opened by mistake would change no value either.
    mOut[2]->mouseUp(MouseAt(*mOut[2], 5, 5, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier)));
    EXPECT_FLOAT_EQ(mParams.values[2], 1.0f) << "a left click shows nothing";
}

TEST_F(CableBoardTest, InputMenuTicksTheCurrentOutputAndOffersBypass)
{
    auto board = MakeBoard();
    mParams.SetFromHost(1, 0.5f);
    mIn[0]->mouseUp(MouseAt(*mIn[0], 5, 5, kRight));
    // Ids here are 10 plus the output index. None is missing because the display order 1_2 leaves
    // out index 0; the removal entry with id 2 covers it.
    EXPECT_THAT(Ids(mMenu), ElementsAre(11, 12, 2)) << "jack 1 has no bypass";
    EXPECT_TRUE(mMenu[1].ticked) << "submenu holding the current item";
    EXPECT_EQ(mMenu[2].text, "A");
    EXPECT_TRUE(mMenu[2].ticked);
    EXPECT_FALSE(mMenu[3].ticked);

    // Remove Connection: the jack has none-index -1, so the board's is written.
    mChoice = CableManager::kRemoveId;
    mParams.edits.clear();
    mIn[0]->mouseUp(MouseAt(*mIn[0], 5, 5, kRight));
    EXPECT_FLOAT_EQ(mParams.values[1], 0.0f);
    EXPECT_THAT(mParams.edits, ElementsAre("begin 1", "perform 1 0.0000", "end 1"));

    // Input 2 (bypass-index 2) at the board's none-index offers the bypass.
    mChoice = CableManager::kBypassId;
    mIn[1]->mouseUp(MouseAt(*mIn[1], 5, 5, kRight));
    // An unconnected input gets the bypass entry with id 1 in place of the removal. Picking it
    // writes the jack's bypass-index 2, the last of three items, as 1.0.
    EXPECT_THAT(Ids(mMenu), ElementsAre(11, 12, 1));
    EXPECT_FLOAT_EQ(mParams.values[2], 1.0f);
}

TEST_F(CableBoardTest, MenuSlotsEnableEntriesAcrossSubMenus)
{
    auto board = MakeBoard("<input-submenu title='More' display-order='1'/>");
    ASSERT_EQ(board->GetInputSubMenus().size(), 2u);
    // The index counts entries through the submenus in sequence: 0 and 1 lie in the first and 2 is
    // the only entry of the second. The same input listed in the first submenu stays enabled.
    CallSlot(*board, "SetInputMenuItemEnabled", 2, 0);
    EXPECT_TRUE(board->GetInputSubMenus()[0].entries[1].enabled);
    EXPECT_FALSE(board->GetInputSubMenus()[1].entries[0].enabled);
    // Indices past the last entry or below zero are ignored without an exception, and so is the
    // submenu number 5 below.
    CallSlot(*board, "SetInputMenuItemEnabled", 3, 0);
    CallSlot(*board, "SetInputMenuItemEnabled", -1, 0);
    CallSlot(*board, "SetOutputSubMenuEnabled", 0, 0);
    CallSlot(*board, "SetOutputSubMenuEnabled", 5, 0);
    EXPECT_FALSE(board->GetOutputSubMenus()[0].enabled);
    mParams.SetFromHost(1, 0.5f);
    // The menu of an input lists outputs, so it is the output submenu that appears disabled.
    mIn[0]->mouseUp(MouseAt(*mIn[0], 5, 5, kRight));
    EXPECT_FALSE(mMenu[1].enabled) << "the disabled submenu";
}

// A signal emitted while the board's members are destroyed (here by its menu runner's state)
// reaches none of the board's slots.
TEST_F(CableBoardTest, NoSlotRunsWhileTheBoardIsDestroyed)
{
    class EmitWhenDestroyed
    {
    public:
        explicit EmitWhenDestroyed(DirovirarizOV::SignalIntInt& signal) : mSignal(signal) {}
        ~EmitWhenDestroyed() { mSignal(0, 0); }

    private:
        DirovirarizOV::SignalIntInt& mSignal;
    };
    // The signal and its source are declared before the board so that they still exist when the
    // board's destruction emits through them.
    DirovirarizOV::SignalIntInt signal;
    DirovirarizOV::Signals source;
    source.RegisterSignal("MenuChanged", &signal);
    auto board = MakeBoard();
    int calls = 0;
    board->RegisterSlotIntInt("CountCalls", [&calls](int, int) { ++calls; });
    ASSERT_TRUE(DirovirarizOV::SignalConnector(&source, board.get()).Connect("MenuChanged", "CountCalls"));
    // This second slot works on the board's own submenus, which may already be gone when the late
    // signal fires.
    ASSERT_TRUE(DirovirarizOV::SignalConnector(&source, board.get()).Connect("MenuChanged", "SetInputMenuItemEnabled"));
    // Emitting once while the board is alive proves the connection, so the unchanged count at the
    // end cannot come from a slot that was never attached.
    signal(0, 0);
    ASSERT_EQ(calls, 1);
    // The runner holds the only reference to the emitter, so destroying the board's runner emits
    // the signal. The shared pointer is needed because std::function requires a copyable callable.
    board->SetMenuRunner([emitter = std::make_shared<EmitWhenDestroyed>(signal)](
                             juce::PopupMenu&, const juce::PopupMenu::Options&) { return 0; });
    board.reset();
    EXPECT_EQ(calls, 1);
}

TEST_F(CableBoardTest, DisplayOrders)
{
    // Empty pieces between underscores are skipped, so 1__ yields the single index 1, and an empty
    // order yields a submenu without entries. The board's default submenu comes first, which makes
    // three.
    auto board = MakeBoard("<input-submenu title='Split' display-order='1__'/><input-submenu title='E' display-order=''/>");
    ASSERT_EQ(board->GetInputSubMenus().size(), 3u);
    ASSERT_EQ(board->GetInputSubMenus()[1].entries.size(), 1u);
    EXPECT_EQ(board->GetInputSubMenus()[1].entries[0].index, 1);
    EXPECT_TRUE(board->GetInputSubMenus()[2].entries.empty());
    struct Case
    {
        std::string xml;
        std::string message;
    };
    // Valid indices are 0 and 1 for the two inputs and 0 to 2 for the three outputs. Text that is
    // not a number and a number too large for an int must both surface as CException, not as the
    // exceptions of std::stoi.
    const Case cases[] = {
        {"<input-submenu title='x' display-order='0_1_0_1'/>", "not well formed (idxVstX_idxVstY_...)"},
        {"<input-submenu title='x' display-order='2'/>", "out of order for indexParam 2"},
        {"<input-submenu title='x' display-order='-1'/>", "out of order for indexParam -1"},
        {"<input-submenu title='x' display-order='a'/>", "invalid stoi argument"},
        {"<output-submenu title='x' display-order='3'/>", "out of order for indexParam 3"},
        {"<output-submenu title='x' display-order='99999999999'/>", "stoi argument out of range"},
    };
    for (const Case& c : cases)
    {
        try
        {
            MakeBoard(c.xml);
            ADD_FAILURE() << c.xml;
        }
        catch (const CException& error)
        {
            EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.xml;
        }
    }
}

TEST_F(CableBoardTest, RefusedDescriptionsSayWhy)
{
    struct Case
    {
        std::string xml;
        std::string message;
    };
    // Starts by closing the opening tag, so each case only spells out its attributes.
    const std::string params = "><multiple_params param='1'/><multiple_params param='2'/></cablemanager>";
    const Case cases[] = {
        {"<cablemanager nb-inputs='3' nb-outputs='3' none-index='0'" + params,
         "The number of cable inputs does not match the number of parameters"},
        {"<cablemanager nb-inputs='-2' nb-outputs='3' none-index='0'" + params, "must not be negative"},
        {"<cablemanager nb-inputs='2' nb-outputs='-1' none-index='0'" + params, "must not be negative"},
        {"<cablemanager nb-outputs='3' none-index='0'" + params, "Attribute (nb-inputs) required not defined"},
        {"<cablemanager nb-inputs='2' nb-outputs='3' none-index='0' gravity='x'" + params, "invalid stof argument"},
        {"<cablemanager nb-inputs='2' nb-outputs='3' none-index='0' finger_active='2'" + params, "finger_active"},
        {"<cablemanager nb-inputs='2' nb-outputs='3' none-index='0'><multiple_params param='1'/>"
         "<multiple_params param='1'/></cablemanager>",
         "Two cable inputs share the parameter 1"},
    };
    for (const Case& c : cases)
    {
        GuiTest::XmlFragment fragment(c.xml);
        try
        {
            CableManager::Create(fragment.Root(), "cm", mContext);
            ADD_FAILURE() << c.xml;
        }
        catch (const CException& error)
        {
            EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.xml;
        }
    }
    GuiTest::XmlFragment output("<cableoutput cable-color='ff00ff00'/>");
    EXPECT_THROW(CableOutput::Create(output.Root(), "o", mContext), CException);
}

TEST_F(CableBoardTest, AnOutTargetPastTheOutputCountIsRefused)
{
    try
    {
        // B is item 2 of the parameter, but a board with two outputs has only the indices 0 and 1.
        MakeBoard({}, 2, {"None", "B"});
        ADD_FAILURE();
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("Target : B, for cable ouput: cm Out 2 has the item index 2"));
    }
}

TEST_F(CableBoardTest, AnItemWithoutOutputJackShowsNoCable)
{
    // Outputs for None and A only: B has no jack.
    mParams.values[1] = 1.0f;
    auto board = MakeBoard({}, 2, {"None", "A"});
    // The value was set before the board was built, so this checks the first update, and the lines
    // below check the later ones.
    EXPECT_FALSE(board->GetCable(0)->GetStyle().isVisible());
    mParams.SetFromHost(1, 0.5f);
    EXPECT_TRUE(board->GetCable(0)->GetStyle().isVisible());
    mParams.SetFromHost(1, 1.0f);
    EXPECT_FALSE(board->GetCable(0)->GetStyle().isVisible());
    // Pulled out of an input plugged into the jack-less B: a new cable, not a moved one.
    mIn[0]->mouseDrag(MouseAt(*mIn[0], 15, 15));
    EXPECT_EQ(board->GetDragMode(), 1);
    mIn[0]->mouseUp(MouseAt(*mIn[0], 15, 15));
}

TEST_F(CableBoardTest, CablesTakeTheFirstInputsWidthAndPaint)
{
    mParams.values[1] = 1.0f;
    mParams.values[2] = 0.5f;
    auto board = MakeBoard();
    EXPECT_EQ(board->GetCable(0)->GetStyle().GetCableWidth(), 20);
    EXPECT_EQ(board->GetDragCable().GetStyle().GetCableWidth(), 20);
    for (const int scale : {1, 2})
    {
        board->setBounds(0, 0, 400 * scale, 200 * scale);
        // Lays the jacks out for the new board size: at scale 2 they grow from 20 to 40 pixels and
        // the cable width must follow.
        board->resizedChildren();
        EXPECT_EQ(mIn[0]->getWidth(), 20 * scale);
        EXPECT_EQ(board->GetCable(1)->GetStyle().GetCableWidth(), 20 * scale);
        int now = 1000;
        for (int i = 0; i < 30; ++i)
            for (int c = 0; c < 2; ++c)
            {
                // Both cables advance the same clock by 25 ms, so each of them sees 50 ms between
                // its own calls.
                board->GetCable(c)->Simulate(now += 25);
                board->GetCable(c)->RefreshIfMoved();
            }
        juce::Image image(juce::Image::ARGB, board->getWidth(), board->getHeight(), true);
        {
            // The inner scope ends the graphics context before the image is saved and read.
            juce::Graphics graphics(image);
            board->paintEntireComponent(graphics, true);
        }
        WidgetTest::SaveReference(image, "cableboard_x" + std::to_string(scale) + ".png");
        // The cable from input 2 to A sags below the straight line between the two jacks.
        const CableStyle& style = board->GetCable(1)->GetStyle();
        const juce::Point<int> middle = style.GetDrawnPoints()[20];
        const juce::Point<int> a = Centre(*mOut[1]);
        const juce::Point<int> b = Centre(*mIn[1]);
        // At scale 1 the jack centres are (170, 30) and (150, 160), so the straight line passes y
        // = 95 halfway and the drawn point has to lie lower.
        EXPECT_GT(middle.y, (a.y + b.y) / 2) << scale;
        EXPECT_GT(image.getPixelAt(middle.x, middle.y).getRed(), 150) << scale;
        EXPECT_EQ(image.getPixelAt(10 * scale, 100 * scale).getAlpha(), 0) << scale;
    }
}

TEST_F(CableBoardTest, RegisteredUnderTheElementNames)
{
    auto& registry = DirovirarizOV::ComponentRegistry::Instance();
    GuiTest::XmlFragment input("<stackable_cableinput><multiple_params param='1'/><multiple_params param='2'/>"
                               "</stackable_cableinput>");
    auto created = registry.Create("stackable_cableinput", input.Root(), "s", mContext);
    auto* stackable = dynamic_cast<StackableCableInput*>(created.get());
    ASSERT_NE(stackable, nullptr);
    // The order of the multiple_params elements decides which parameter is the first and which the
    // second.
    EXPECT_EQ(stackable->GetParamId(), 1u);
    EXPECT_EQ(stackable->GetSecondParamId(), 2u);
    GuiTest::XmlFragment output("<cableoutput out-target='A' cable-color='ffff0000'/>");
    auto plain = registry.Create("cableoutput", output.Root(), "o", mContext);
    ASSERT_NE(dynamic_cast<CableOutput*>(plain.get()), nullptr);
    EXPECT_EQ(dynamic_cast<CableOutput*>(plain.get())->GetCableColour(), juce::Colour(0xffff0000));
}

} // namespace
