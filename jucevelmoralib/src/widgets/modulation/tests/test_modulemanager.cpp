/*
 * Checks how slots pick, exchange and release modules, using a manager with two slots built from
 * XML. Host values go in through the fake parameters, and the results are read from module
 * visibility and position, from the recorded edits and from the ModuleChanged signal. The fixture
 * connects to that signal before the children are loaded, so the initial reports are recorded too,
 * and tests that look at the changes clear the list first.
 */
#include "../../tests/widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/modulation/modulemanager.h"

#include <boost/any.hpp>

namespace {

using namespace Velmora::JuceVelmoraLib;
using Velmora::CException;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Slots 1 and 2 with the items (empty), A, B, C; modules "Empty", "A", "B", "C".
class ModuleManagerTest : public WidgetTest::WidgetFixture
{
protected:
    std::unique_ptr<ModuleManager> Make(int nbModules = 4, int items = 4)
    {
        // The item count has to be known before the build, because the manager needs it to turn a
        // value into an index.
        for (std::uint32_t id : {1u, 2u})
            mParams.discrete[id] = items;
        GuiTest::XmlFragment fragment("<modulemanager empty-index='0'><multiple_params param='1'/>"
                                      "<multiple_params param='2'/></modulemanager>");
        auto created = DirovirarizOV::ComponentRegistry::Instance().Create("modulemanager", fragment.Root(), "mm",
                                                                            mContext);
        std::unique_ptr<ModuleManager> manager(dynamic_cast<ModuleManager*>(created.release()));
        manager->setBounds(0, 0, 400, 100);
        DirovirarizOV::SignalSlotEntry entry;
        EXPECT_TRUE(manager->GetSignal("ModuleChanged", entry));
        // Changes are kept as short strings: "2+" when module 2 is shown, "2-" when it is hidden.
        boost::any_cast<DirovirarizOV::SignalIntInt*>(entry.mValue)->connect([this](int module, int shown) {
            mChanges.push_back(std::to_string(module) + (shown != 0 ? "+" : "-"));
        });
        const char* names[] = {"Empty", "A", "B", "C"};
        for (int i = 0; i < nbModules; ++i)
        {
            auto* module = new SmartComponent(names[i]);
            module->setBounds(0, 0, 200, 100);
            // The order of adding sets the module index, so "Empty" is 0 and "C" is 3.
            manager->AddSmartChild(module);
            // Added without being made visible, so a visible module is the manager's doing.
            manager->addChildComponent(module);
        }
        // Called by hand, as the children were not loaded from the XML.
        manager->UpdateAfterChildrenLoading();
        return manager;
    }
    // Turns an index into the normalized value: index 2 of 4 items is 2/3, which the manager reads
    // back as 2.
    void Set(std::uint32_t id, int index) { mParams.SetFromHost(id, static_cast<float>(index) / (mParams.discrete[id] - 1.0f)); }
    std::vector<std::string> mChanges;
};

TEST_F(ModuleManagerTest, AModuleMovesToTheSlotThatChoosesIt)
{
    auto manager = Make();
    Set(1, 2); // slot 0 holds B
    const auto& modules = manager->GetModules();
    EXPECT_TRUE(modules[2]->isVisible());
    EXPECT_EQ(modules[2]->getX(), 0);
    mChanges.clear();
    mParams.edits.clear();
    Set(2, 2); // slot 1 chooses B
    EXPECT_FLOAT_EQ(mParams.values[1], 0.0f) << "slot 0 emptied";
    // Only the emptied slot is written by the manager, and without a begin or end, as no user
    // gesture is involved.
    EXPECT_THAT(mParams.edits, ElementsAre("perform 1 0.0000"));
    EXPECT_THAT(manager->GetModulePerSlot(), ElementsAre(0, 2)) << "the emptied slot is not stale";
    EXPECT_TRUE(modules[2]->isVisible());
    EXPECT_EQ(modules[2]->getX(), 200) << "B moves to the right half";
    EXPECT_TRUE(modules[1]->isVisible() == false);

    // Slot 0 now takes A: A shows on the left, B stays.
    Set(1, 1);
    EXPECT_TRUE(modules[1]->isVisible());
    EXPECT_EQ(modules[1]->getX(), 0);
    EXPECT_TRUE(modules[2]->isVisible()) << "a module some slot shows is never hidden";
    EXPECT_THAT(mChanges, ::testing::Contains("1+"));
    // Slot 0 was empty before it took A, so this change has no module to hide.
    EXPECT_THAT(mChanges, ::testing::Not(::testing::Contains("2-")));

    // Slot 1 back to the empty index: B hides.
    mChanges.clear();
    Set(2, 0);
    EXPECT_FALSE(modules[2]->isVisible());
    EXPECT_THAT(mChanges, ::testing::Contains("2-"));
}

TEST_F(ModuleManagerTest, TheEmptiedSlotUsesItsOwnItemCount)
{
    auto manager = Make();
    // Index 3 of 6 items is 0.6 in slot 0, but 1.0 in slot 1 with its 4 items; both have to be
    // read as module 3 for the conflict to be noticed.
    mParams.discrete[1] = 6; // slot 0 has more items than there are modules
    Set(1, 3);
    Set(2, 3);
    EXPECT_FLOAT_EQ(mParams.values[1], 0.0f);
    EXPECT_TRUE(manager->GetModules()[3]->isVisible());
}

TEST_F(ModuleManagerTest, ValuesPastTheModuleListChangeNothing)
{
    auto manager = Make(3, 4); // no module C
    Set(1, 1);
    mChanges.clear();
    mParams.edits.clear();
    // The items allow index 3 while the modules end at 2, so the update is logged and dropped
    // before anything moves.
    Set(2, 3);
    EXPECT_GE(CountMessages("Module Manager - Incorrect index value"), 1);
    EXPECT_TRUE(mParams.edits.empty());
    EXPECT_TRUE(manager->GetModules()[1]->isVisible());
    EXPECT_EQ(manager->GetModules()[1]->getX(), 0);
    // A later change of the other slot skips the value past the list.
    EXPECT_NO_THROW(Set(1, 2));
    EXPECT_TRUE(manager->GetModules()[2]->isVisible());
}

TEST_F(ModuleManagerTest, EveryModuleIsReportedAfterTheBuild)
{
    // Set before the build, so slot 0 starts on the last item, index 3.
    mParams.values[1] = 1.0f; // C
    auto manager = Make();
    mChanges.clear();
    manager->InitAfterAllGUILoaded(nullptr);
    // One report per module in index order, including the hidden ones, so a late listener learns
    // the whole state.
    EXPECT_THAT(mChanges, ElementsAre("0+", "1-", "2-", "3+")) << "slot 1 at the empty index counts here";
}

TEST_F(ModuleManagerTest, FewerThanTwoSlotsAreRefused)
{
    // A plain param attribute gives a single slot.
    GuiTest::XmlFragment fragment("<modulemanager param='1'/>");
    try
    {
        ModuleManager::Create(fragment.Root(), "mm", mContext);
        ADD_FAILURE();
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("Module Manager - This component must contain at least two modules"));
    }
}

} // namespace
