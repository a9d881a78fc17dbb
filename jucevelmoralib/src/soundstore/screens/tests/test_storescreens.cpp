/*
 * Runs the store's screens against a fixture's catalogue, without a window or a real download. The
 * tests cover the details view from download to installation, the limits on a pack's own
 * description, the factories and slots as the GUI builder uses them, the new-packs icon, and the
 * texts and colours of the pack list. Downloads are completed with the fixture's Deliver and timer
 * callbacks are called by hand, so the order of these calls in a test is part of what it checks.
 * Two states of the details view are also saved as pictures.
 */
#include "jucevelmoralib/src/dirovirarizov/tests/guitestsupport.h"
#include "jucevelmoralib/src/soundstore/screens/packinfoviewer.h"
#include "jucevelmoralib/src/soundstore/screens/purchasablepacksfilter.h"
#include "jucevelmoralib/src/soundstore/screens/soundstore.h"
#include "jucevelmoralib/src/presetbrowser/screens/filteritem.h"
#include "jucevelmoralib/src/widgets/containers/zoomablecomponent.h"
#include "jucevelmoralib/src/soundstore/tests/storetestsupport.h"
#include "jucevelmoralib/src/presetbrowser/tests/fakebrowserscreen.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/preset/ipresetmanager.h"

#include "basictools/cexception.h"

using namespace StoreTest;
using Velmora::CException;
using Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilder;
namespace DirovirarizOV = Velmora::JuceVelmoraLib::DirovirarizOV;

namespace {

// The old file is deleted first because a JUCE file stream appends to an existing file. A failed
// assertion leaves only this helper; the calling test goes on.
void Save(const juce::Image& image, const std::string& name)
{
    juce::File file(std::string(HALX_TEST_OUTPUT_DIR) + "/" + name);
    file.deleteFile();
    juce::FileOutputStream stream(file);
    ASSERT_TRUE(stream.openedOk());
    juce::PNGImageFormat().writeImageToStream(image, stream);
}

// Whether any pixel of the row band differs from the background (something is drawn there).
bool DrawnIn(const juce::Image& image, int top, int bottom, juce::uint32 background)
{
    // The bottom row is excluded: a band of 160 to 190 reads rows 160 to 189 over the full width.
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (GuiTest::Pixel(image, x, y) != background)
                return true;
    return false;
}

// A builder with the preset manager given; it makes no parameter controllers.
class StoreBuilder : public UIBuilder
{
public:
    // Exists to hand a chosen preset manager to the element factories, which find the store
    // controller through it. The parameter overrides are inert: no controller is made, and a name
    // lookup leaves its flag untouched.
    explicit StoreBuilder(IPresetManager* manager) : UIBuilder(manager) {}
    Velmora::JuceVelmoraLib::IParameterController* CreateParameterController(
        std::uint32_t, SmartComponent*, Velmora::JuceVelmoraLib::IViewControlled*) override
    {
        return nullptr;
    }
    void Rebind(Velmora::JuceVelmoraLib::IParameterController*, std::uint32_t) override {}
    std::uint32_t GetParamIdFromName(const std::string&, const std::string&, bool&) override { return 0xFFFFFFFFu; }
};

} // namespace

TEST(StoreScreens, TheDetailsViewFollowsAPackFromDownloadToInstalled)
{
    StoreFixture f;
    f.Open();
    f.LoadCatalogue();
    PackInfoViewer viewer("Pack Info Viewer", f.controller.get());
    viewer.setSize(520, 420);
    // The viewer is passed in as the details view, so this test needs no component tree to connect
    // the two. Being declared later, the panel is destroyed before the viewer.
    SoundStore panel("Sound Store", f.controller.get(), &viewer);
    // The pack is selected before the store opens, so opening has a pack to fetch and the busy
    // mark is expected at once.
    f.controller->GetStoreBanksColumn().SetSelectedItems({"Night Pads"}, false);
    panel.SoundStoreOpened(1);
    EXPECT_TRUE(panel.IsDownloadShown());
    // Ends the pending download; until then the pack is not installable and there is no
    // description file to read.
    f.Deliver();
    EXPECT_FALSE(panel.IsDownloadShown());
    ASSERT_EQ(f.controller->GetPackState(), kPackInstallable);
    viewer.ShowPack(f.controller->GetSelectedPack());
    EXPECT_EQ(viewer.GetStatusText(), "9 EUR");
    EXPECT_TRUE(viewer.GetActionButton().isVisible());
    EXPECT_EQ(viewer.GetLastDescriptionFile(),
              (f.controller->GetTemporaryDirectory() / "Night Pads/Shared/Night Pads/gui.xml").generic_string());
    ASSERT_EQ(viewer.GetDescription().GetItems().size(), 2u);
    // The expected width shows what PW stands for: the viewer is 520 wide, PW is 500, and PW - 20
    // gives 480.
    EXPECT_EQ(viewer.GetDescription().GetItems()[0].bounds, juce::Rectangle<int>(10, 10, 480, 28)) << "PW - 20";

    const juce::Image before = GuiTest::PaintToImage(viewer);
    Save(before, "store-pack-details.png");
    // A point near the left edge, clear of texts, so only the background can give this colour. It
    // is also the reference for the band check that follows.
    EXPECT_EQ(GuiTest::Pixel(before, 4, 300), 0xFF283040u) << "the pack's background colour";
    EXPECT_TRUE(DrawnIn(before, 160, 190, 0xFF283040u)) << "the description's title";

    // Calls the button's handler directly, with no mouse event or message loop, so the state can
    // be checked on the next line.
    viewer.GetActionButton().onClick();
    EXPECT_EQ(f.controller->GetPackState(), kPackInstalled);
    EXPECT_EQ(viewer.GetStatusText(), "Installed");
    EXPECT_FALSE(viewer.GetActionButton().isVisible());
    Save(GuiTest::PaintToImage(viewer), "store-pack-installed.png");
}

TEST(StoreScreens, PackDescriptionsOutsideTheVocabularyAreRefused)
{
    BtTest::TempDir dir;
    const std::string file = dir / "pack/gui.xml";
    // The picture case below points here: the description lies one folder down, in "pack", so its
    // "../" leads to this file. As the file exists, the refusal cannot come from a missing one.
    BtTest::WriteFile(dir / "outside.png", "not read");
    struct Case
    {
        const char* what;
        std::string body;
        bool accepted;
    };
    // One accepted case proves that the wrapper and the reader work; without it the refusals could
    // all have one unrelated cause.
    for (const Case& c : {
             Case{"texts placed by the view's size", "<label x=\"PW/2\" y=\"PH - 30\" w=\"20\" h=\"10\" text=\"a\"/>",
                  true},
             Case{"an include", "<include file=\"/etc/passwd\"/>", false},
             Case{"an action", "<button action=\"run\" file=\"/bin/sh\"/>", false},
             Case{"an unknown attribute", "<label x=\"0\" onclick=\"x\"/>", false},
             Case{"a picture outside the pack", "<image x=\"0\" y=\"0\" w=\"9\" h=\"9\" path=\"../outside.png\"/>",
                  false},
             Case{"a nested element", "<label x=\"0\"><label/></label>", false},
             Case{"a huge coordinate", "<label x=\"1e300\"/>", false},
             Case{"not XML", "<label", false},
         })
    {
        BtTest::WriteFile(file, "<rootnode>" + c.body + "</rootnode>");
        // A new description for each case, so items or an error from an earlier file cannot affect
        // the result.
        PackDescription description;
        EXPECT_EQ(description.Read(file, 200.0f, 100.0f), c.accepted) << c.what << ": " << description.GetError();
        // With a view of 200 by 100, PW/2 is 100 and PH - 30 is 70; width and height are taken as
        // written. A refused file must leave no items at all, not even those read before the
        // fault.
        if (c.accepted)
            EXPECT_EQ(description.GetItems().at(0).bounds, juce::Rectangle<int>(100, 70, 20, 10));
        else
            EXPECT_TRUE(description.GetItems().empty()) << c.what;
    }
}

TEST(StoreScreens, TheElementsNeedTheStoresControllerAndAnswerTheirSlots)
{
    struct Manager : IPresetManager
    {
    };
    {
        // This manager has no browser controller, so FindController returns null and both
        // factories must throw.
        Manager manager;
        StoreBuilder builder(&manager);
        for (const std::string element : {"soundstore", "pack-info-viewer"})
        {
            GuiTest::XmlFragment fragment("<" + element + "/>");
            bool buildChildren = true;
            try
            {
                // The smart pointer owns the widget should one be built after all, so a failing
                // run does not leak it. Only the common end of the messages is compared, as their
                // beginnings name different elements.
                std::unique_ptr<SmartComponent>(builder.CreateWidget(fragment.Root(), element, "t", buildChildren));
                ADD_FAILURE() << element << " built without a store controller";
            }
            catch (const CException& error)
            {
                EXPECT_NE(std::string(error.what()).find("if there's no SoundStoreController !"), std::string::npos)
                    << error.what();
            }
        }
    }
    StoreFixture f(true);
    f.Open();
    f.LoadCatalogue();
    // The plain pointer is taken before the move: afterwards the fixture's own pointer is empty
    // and the manager owns the controller. The manager is declared before the widgets and so
    // outlives them.
    SoundStoreController* store = f.controller.get();
    Manager manager;
    manager.SetPresetBrowserController(std::move(f.controller));
    StoreBuilder builder(&manager);
    bool buildChildren = true;
    GuiTest::XmlFragment panelNode("<soundstore/>");
    GuiTest::XmlFragment viewerNode("<pack-info-viewer/>");
    std::unique_ptr<SmartComponent> panel(builder.CreateWidget(panelNode.Root(), "soundstore", "Sound Store", buildChildren));
    std::unique_ptr<SmartComponent> viewer(
        builder.CreateWidget(viewerNode.Root(), "pack-info-viewer", "Pack Info Viewer", buildChildren));
    ASSERT_NE(dynamic_cast<SoundStore*>(panel.get()), nullptr);
    ASSERT_NE(dynamic_cast<PackInfoViewer*>(viewer.get()), nullptr);
    // The panel's factory passes no details view, so the viewer must have attached itself.
    EXPECT_EQ(store->GetDetailsView(), dynamic_cast<PackInfoViewer*>(viewer.get()));
    viewer->setSize(400, 300);
    DirovirarizOV::SignalSlotEntry entry;
    ASSERT_TRUE(panel->GetSlot("SoundStoreOpened", entry));
    // The cast needs the exact function type the slot was stored with; any other type throws.
    const auto opened = boost::any_cast<std::function<void(int)>>(entry.mValue);
    opened(1);
    EXPECT_TRUE(store->IsStoreOpen());
    // No pack was chosen here, so this is the one the store selects by itself on opening.
    EXPECT_EQ(store->GetSelectedPack().name, "Test Pack");
    EXPECT_EQ(dynamic_cast<PackInfoViewer*>(viewer.get())->GetStatusText(), "Installed");
    opened(0);
    // Runs the controller's timer callback at once, so the check does not depend on a message
    // loop.
    store->timerCallback(2);
    EXPECT_FALSE(store->IsStoreOpen());
    // Destroying the viewer must clear the controller's pointer to it, or the next update would
    // reach a dead object.
    viewer.reset();
    EXPECT_EQ(store->GetDetailsView(), nullptr);
}

TEST(StoreScreens, TheNewPacksIconShowsPacksNotSeenYetUntilTheStoreOpens)
{
    struct Case
    {
        const char* what;
        std::optional<float> seen;
        bool iconShown;
    };
    // The catalogue holds three packs. A missing count is a first start and shows nothing, 2 is
    // below 3 and shows the icon, 3 is not.
    for (const Case& c : {Case{"first start", std::nullopt, false}, Case{"two packs seen of three", 2.0f, true},
                          Case{"all seen", 3.0f, false}})
    {
        StoreFixture f(true);
        f.Open();
        f.LoadCatalogue();
        ASSERT_EQ(f.controller->CountCatalogue(), 3);
        struct Manager : IPresetManager
        {
        } manager;
        FakeScreen screen(&manager);
        // Without a browser the panel's loading returns before it looks at the stored count, and
        // the icon cases would test nothing.
        f.controller->AttachBrowser(&screen);
        if (c.seen)
            f.preferences["Pref_SoundStore_PacksViewedCount"] = *c.seen;
        SmartComponent root("root");
        auto* icon = new SmartComponent("Toolbar_SoundStore_New_Icon");
        auto* viewer = new PackInfoViewer("Pack Info Viewer", f.controller.get());
        // The viewer attaches itself when built; clearing that makes the later check prove that
        // the panel found it by name in the tree.
        f.controller->SetDetailsView(nullptr);
        auto* panel = new SoundStore("Sound Store", f.controller.get(), nullptr);
        for (SmartComponent* child : {icon, static_cast<SmartComponent*>(viewer), static_cast<SmartComponent*>(panel)})
        {
            root.addChildComponent(child);
            root.AddSmartChild(child);
        }
        icon->setVisible(false);
        // The list has no zoomable view here, which its own loading would refuse. Only the panel's
        // loading is called, so that does not matter.
        auto* list = new PurchasablePacksFilter("Sound Banks List", SmartFilledAttributes{}, f.controller.get());
        panel->addChildComponent(list);
        panel->AddSmartChild(list);
        panel->UpdateAfterChildrenLoading();
        EXPECT_EQ(f.controller->GetDetailsView(), viewer) << c.what;
        EXPECT_EQ(f.controller->GetStoreBanksColumn().GetView(), list) << c.what;
        EXPECT_EQ(list->GetController(), &f.controller->GetStoreBanksColumn()) << c.what;
        EXPECT_EQ(list->GetVisibleCount(), f.controller->GetStoreBanksColumn().GetItems().size()) << c.what;
        EXPECT_EQ(icon->isVisible(), c.iconShown) << c.what;
        // A first start stores the catalogue's 3, while a stored 2 must survive loading: showing
        // the icon does not count as having seen the packs.
        EXPECT_EQ(f.preferences.at("Pref_SoundStore_PacksViewedCount"), c.seen.value_or(3.0f)) << c.what;
        panel->SoundStoreOpened(1);
        EXPECT_FALSE(icon->isVisible()) << c.what;
        EXPECT_EQ(f.preferences.at("Pref_SoundStore_PacksViewedCount"), 3.0f) << c.what << ": counted at opening";
        // Closes the store again and runs the timer callback before the objects of this case are
        // destroyed.
        panel->SoundStoreOpened(0);
        f.controller->timerCallback(2);
    }
}

TEST(StoreScreens, ThePackListShowsEachPacksPriceOrInstalled)
{
    StoreFixture f(true);
    f.Open();
    f.LoadCatalogue();
    SmartFilledAttributes attributes;
    attributes.itemHeight = 60;
    attributes.elementsByRow = 1;
    attributes.textActive = juce::Colour(0xffffffff);
    // Declared before the list, so the list is destroyed first. It becomes the list's direct
    // parent, the first level the search tries.
    Velmora::JuceVelmoraLib::ZoomableComponent zoom("Packs Zoom", {});
    PurchasablePacksFilter list("Sound Banks List", attributes, f.controller.get());
    list.SetTextColour(juce::Colour(0xff808080));
    zoom.addAndMakeVisible(list);
    for (const char* name : {"Sound Bank Name", "Sound Bank Count", "Sound Bank Price 1", "Sound Bank Price 2",
                             "Sound Bank Price Strikethrough"})
        list.AddDrawable(new Velmora::JuceVelmoraLib::ADrawable(name));
    // Index 2 is "Sound Bank Price 1", by the order of the names above. The colour must be set
    // before loading, which reads it from the template.
    dynamic_cast<Velmora::JuceVelmoraLib::ADrawable*>(list.GetDrawables()[2].get())
        ->SetTextColour(juce::Colour(0xff40a0ff));
    list.UpdateAfterChildrenLoading();
    // The price colour lightened for a selected pack: 255 - (255 - c) * 10/11.
    EXPECT_EQ(list.GetPriceColour(), juce::Colour(0xff40a0ff));
    // Channel by channel: 0x40 becomes 0x51, 0xa0 (160) gives 255 - 95 * 10/11 = 168.6, cut to
    // 0xa8, and 0xff stays.
    EXPECT_EQ(list.GetSelectedPriceColour(), juce::Colour(0xff51a8ff));

    BtTest::WriteFile((f.controller->GetPresetsFolder() / "Bright Keys.json").string(), "{}"); // installed
    // Set after loading and after the preset file is written, because the items take their colours
    // and the installed state when they are filled.
    list.SetItems({"Night Pads", "Bright Keys", "Test Pack"});
    const auto text = [&](size_t item, const std::string& name) {
        for (const auto& drawable : list.GetItem(item)->GetDrawables())
            if (drawable->GetName() == name)
                return dynamic_cast<Velmora::JuceVelmoraLib::ADrawable&>(*drawable).GetText();
        // Not an empty string, since some checks below expect one and would then pass for a
        // missing drawable.
        return std::string("<none>");
    };
    struct Row
    {
        const char* what;
        size_t item;
        const char* name;
        const char* price2;
    };
    for (const Row& row : {Row{"on offer: the base price beside the price", 0, "Night Pads", "15 EUR"},
                           Row{"installed", 1, "Bright Keys", "Installed"}, Row{"plain price", 2, "Test Pack", "Free"}})
    {
        EXPECT_EQ(text(row.item, "Sound Bank Name"), row.name) << row.what;
        EXPECT_EQ(text(row.item, "Sound Bank Price 2"), row.price2) << row.what;
        EXPECT_THAT(text(row.item, "Sound Bank Count"), ::testing::EndsWith(" presets")) << row.what;
    }
    const std::string offer = text(0, "Sound Bank Price 1");
    // The first check is a "starts with". The second begins at index 5, just after the five
    // characters of "9 EUR", so anything but blanks there would fail.
    EXPECT_EQ(offer.rfind("9 EUR ", 0), 0u) << offer;
    EXPECT_EQ(offer.find_first_not_of(' ', 5), std::string::npos) << "spaces after the price";
    const std::string strike = text(0, "Sound Bank Price Strikethrough");
    EXPECT_FALSE(strike.empty());
    EXPECT_EQ(strike.find_first_not_of('-'), std::string::npos);
    EXPECT_EQ(text(1, "Sound Bank Price 1"), "");
    EXPECT_EQ(text(1, "Sound Bank Price Strikethrough"), "");
    EXPECT_EQ(text(2, "Sound Bank Price 1"), "");

    // Outside a zoomable view the list refuses to load.
    PurchasablePacksFilter loose("Loose List", attributes, f.controller.get());
    // This list has no parent, so the search ends at once and loading throws.
    EXPECT_THROW(loose.UpdateAfterChildrenLoading(), std::runtime_error);
}
