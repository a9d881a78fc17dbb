/*
 * Builds small component trees with BasicUIBuilder and checks how views, the shared descriptor
 * store and the preset managers work together. Values live in the BasicParametersDescriptors
 * singleton; a view reads them through the controller its generator creates, and a stored change
 * comes back through UpdateViewFromModel. The store outlives a single test, so the fixture empties
 * it on the way out. The managers are shared as well and last as long as a builder or a built tree
 * still holds them.
 */
#include "guitestsupport.h"

#include "jucevelmoralib/src/dirovirarizov/basicuibuilder.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/preset/ipresetmanager.h"
#include "jucevelmoralib/src/preset/presetdata.h"

#include <fstream>
#include <functional>

namespace {

using namespace Velmora::JuceVelmoraLib;
using namespace Velmora::JuceVelmoraLib::DirovirarizOV;
using ::testing::HasSubstr;

class View : public IViewControlled
{
public:
    View(IParameterControllerGenerator* generator, std::uint32_t id)
        : IViewControlled(generator, id, nullptr)
    {
    }
    void UpdateViewFromModel(std::uint32_t) override
    {
        // Counted before the hook runs, because a hook may destroy this view and its members can't
        // be touched after that.
        ++updates;
        if (onUpdate)
            onUpdate();
    }
    int updates = 0;
    std::function<void()> onUpdate;
};

class BasicBuilderTest : public GuiTest::LoggedTest
{
protected:
    // The store is a singleton, so entries left here would show up in the next test, and the
    // empty-store test would then fail.
    void TearDown() override
    {
        BasicParametersDescriptors::GetInstance()->Clear();
        GuiTest::LoggedTest::TearDown();
    }
    static BasicParamDescriptor Entry(std::int32_t id, const std::string& name, float value)
    {
        BasicParamDescriptor entry;
        entry.id = id;
        entry.name = name;
        entry.value = value;
        return entry;
    }
};

TEST_F(BasicBuilderTest, EmptyStoreAnswersWithTheDefaultDescriptor)
{
    SmartComponent root("root");
    BasicUIBuilder builder(&root);
    View view(&builder, 12);
    IParameterController* controller = view.GetParamController(12);
    ASSERT_NE(controller, nullptr);
    EXPECT_FALSE(controller->HasName());
    EXPECT_FLOAT_EQ(controller->GetValue(), 0.5f);
    EXPECT_EQ(controller->GetNbDiscreteValues(), 0);
    // The controller's text is the view's own text plus one separating space, even when there is
    // no name or unit to show.
    EXPECT_EQ(controller->GetValueText(), view.GetValueAsText(12) + " ");
    // No descriptor exists for id 12, so the write is dropped: the value stays at 0.5 and the view
    // hears nothing, although notification was asked for.
    controller->SetValue(0.9f, true);
    EXPECT_FLOAT_EQ(controller->GetValue(), 0.5f);
    EXPECT_EQ(view.updates, 0);
    bool internal = false;
    // An empty name gives 0 while an unknown name gives 0xFFFFFFFF, so a caller must not take 0 as
    // the sign of a failed lookup.
    EXPECT_EQ(builder.GetParamIdFromName("owner", "", internal), 0u);
    EXPECT_EQ(builder.GetParamIdFromName("owner", "Cutoff", internal), 0xFFFFFFFFu);
    builder.DumpParameters();
    EXPECT_EQ(CountMessages("Param: "), 0);
    for (const auto& [type, text] : {std::pair{1, "1.1.1.1"}, std::pair{3, "2.2"}, std::pair{6, "3.3"},
                                     std::pair{2, ""}})
        EXPECT_EQ(BasicPresetParamWrapper::GetVersion(type), text) << type;
    EXPECT_FALSE(builder.GetPresetManager()->IsSoundDesignMode());
}

TEST_F(BasicBuilderTest, BuildsAFixtureWithItsDefaultAnswers)
{
    BtTest::TempDir dir;
    const std::string gui = dir / "pack_gui.xml";
    // The stream is a temporary that closes at the end of this statement, so the file is fully
    // written before BuildUI opens it.
    std::ofstream(gui) << "<rootnode><constants><double name='COLW' value='50'/></constants>"
                          "<components x='0' y='0' w='300' h='200'>"
                          "<label title='Title' x='0' y='0' w='COLW' h='10' text='Pack'/>"
                          "<cpumeter title='Meter' x='0' y='20' w='COLW' h='10' param=''/>"
                          "<presetbrowser title='Browser' x='0' y='40' w='COLW' h='10'/></components>"
                          "<actions><connect title='c' src='Title' signal='TextChanged' dest='Meter' slot='SetText'/>"
                          "</actions></rootnode>";
    SmartComponent root("root");
    root.setSize(300, 200);
    BasicUIBuilder builder(&root);
    ASSERT_TRUE(builder.BuildUI(gui, "", false)) << builder.GetLastError();
    auto* meter = dynamic_cast<IViewControlled*>(builder.FindComponent("Meter"));
    ASSERT_NE(meter, nullptr);
    // The meter's param is empty, so no stored descriptor stands behind it and it reads the
    // default 0.5. kNoParam asks for the current controller instead of naming an id.
    EXPECT_FLOAT_EQ(meter->GetParamController(IViewControlled::kNoParam)->GetValue(), 0.5f);
    // The connect action in the XML joins Title's TextChanged to Meter's SetText, so this text has
    // to arrive at the meter.
    builder.FindComponent("Title")->SetText("Store");
    EXPECT_EQ(builder.FindComponent("Meter")->GetText(), "Store");
}

TEST_F(BasicBuilderTest, DescriptorCopiesOwnTheirBytesAndDumpsShowTheStoredIds)
{
    auto* store = BasicParametersDescriptors::GetInstance();
    store->Set(5, Entry(5, "Cutoff", 0.25f));
    store->Set(9, Entry(9, "Wave", 0.75f));
    const char bytes[] = {1, 2, 3};
    store->Find(9)->SetData(bytes, 3);
    auto copies = store->GetDescriptors();
    ASSERT_EQ(copies.size(), 2u);
    // Disturbs the stored bytes and then drops the entries. A copy that merely pointed into the
    // store could no longer show its three bytes.
    store->Find(9)->SetData(nullptr, 2);
    store->Clear();
    ASSERT_EQ(copies[1].second.data.size(), 3u);
    EXPECT_EQ(copies[1].second.data[2], 3);

    store->Set(5, Entry(5, "Cutoff", 0.25f));
    store->Set(9, Entry(9, "Wave", 0.75f));
    SmartComponent root("root");
    BasicUIBuilder builder(&root);
    builder.DumpParameters();
    // Names are padded to a common column, so the runs of spaces in the expected text are part of
    // the check.
    EXPECT_EQ(CountMessages("Param: Cutoff               - Id:5      - Val: 0.25  "), 1);
    EXPECT_EQ(CountMessages("Param: Wave                 - Id:9      - Val: 0.75  "), 1);
    EXPECT_EQ(CountMessages("Id:0 "), 0);
    bool internal = false;
    EXPECT_EQ(builder.GetParamIdFromName("", "Wave", internal), 9u);
}

// Both views listen to id 3. The hook of the first one told destroys both, so SetValue must notice
// that the other has left before calling it. Both carry the same hook, so the test doesn't depend
// on notification order.
TEST_F(BasicBuilderTest, ViewsThatLeaveWhileBeingToldAreNotCalledAgain)
{
    auto* store = BasicParametersDescriptors::GetInstance();
    store->Set(3, Entry(3, "Level", 0.1f));
    SmartComponent root("root");
    BasicUIBuilder builder(&root);
    auto first = std::make_unique<View>(&builder, 3);
    auto second = std::make_unique<View>(&builder, 3);
    // Whichever is told first removes both views.
    auto leave = [&] {
        first.reset();
        second.reset();
    };
    first->onUpdate = leave;
    second->onUpdate = leave;
    store->SetValue(3, 0.8f, true);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);
    // The destructors took the views off the listener list during the notification, and the new
    // value was still stored.
    EXPECT_TRUE(store->Find(3)->listeners.empty());
    EXPECT_FLOAT_EQ(store->Get(3).value, 0.8f);
}

TEST_F(BasicBuilderTest, TheTreeKeepsTheManagersAfterItsBuilderIsGone)
{
    BtTest::TempDir dir;
    const std::string gui = dir / "pack_gui.xml";
    std::ofstream(gui) << "<rootnode><components x='0' y='0' w='100' h='100'>"
                          "<cpumeter title='Meter' x='0' y='0' w='10' h='10' param=''/></components></rootnode>";
    // Held by pointer so that the test decides when the tree dies, which has to be after the
    // builder's scope has ended.
    auto root = std::make_unique<SmartComponent>("root");
    root->setSize(100, 100);
    IPresetManager* presetManager = nullptr;
    {
        BasicUIBuilder builder(root.get());
        // A borrowed pointer: it stays usable after the builder is gone because the tree keeps the
        // managers alive, and must not be used after root.reset().
        presetManager = builder.GetPresetManager();
        ASSERT_TRUE(builder.BuildUI(gui, "", false)) << builder.GetLastError();
    }
    EXPECT_TRUE(BasicManagers::Exists());
    EXPECT_TRUE(BasicPresetManager::HasInstance());
    EXPECT_FALSE(presetManager->IsSoundDesignMode());
    // A second builder meanwhile shares the same managers.
    {
        SmartComponent other("other");
        BasicUIBuilder second(&other);
        EXPECT_EQ(second.GetPresetManager(), presetManager);
    }
    // The tree is the last holder, so the managers go with it.
    root.reset();
    EXPECT_FALSE(BasicManagers::Exists());
    EXPECT_FALSE(BasicPresetManager::HasInstance());
}

} // namespace
