// The product's Presets page built with the preset browser over a database of the factory
// presets: at every GUI size the result list fills its viewport, its rows follow the size and
// the type column shows; the filter columns narrow the list and the playlists open; pictures of
// the page at 100 % and 200 %; the information panel marks the selected preset's characteristics;
// a user preset's chips and comments are sized like the other texts at every size; many banks
// scroll above the types; with the sound store's controller the page opens the store, which lists
// the local packs.
#include "widgettestsupport.h"

#include "jucevelmoralib/src/presetbrowser/screens/editablesmartfilledcomponent.h"
#include "jucevelmoralib/src/presetbrowser/screens/filteritem.h"
#include "jucevelmoralib/src/presetbrowser/screens/playlistcomponent.h"
#include "jucevelmoralib/src/presetbrowser/screens/presetbrowserpanel.h"
#include "jucevelmoralib/src/presetbrowser/screens/presetbrowserresultlist.h"
#include "jucevelmoralib/src/presetbrowser/screens/presetinfoviewer.h"
#include "jucevelmoralib/src/presetbrowser/screens/toolbarseams.h"
#include "jucevelmoralib/src/dirovirarizov/rootviews.h"
#include "jucevelmoralib/src/presetbrowser/tests/browserpaneltestsupport.h"
#include "jucevelmoralib/src/soundstore/screens/packinfoviewer.h"
#include "jucevelmoralib/src/soundstore/screens/purchasablepacksfilter.h"
#include "jucevelmoralib/src/soundstore/screens/soundstore.h"
#include "jucevelmoralib/src/soundstore/tests/storetestsupport.h"
#include "jucevelmoralib/src/widgets/containers/zoomablecomponent.h"
#include "jucevelmoralib/src/widgets/labels/textbox.h"
#include "src/controller/gui/support/productguibuild.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

using namespace Velmora::JuceVelmoraLib;
using namespace ProductGui;

class ProductBrowserTest : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        ASSERT_TRUE(mBuild.Load());
        std::filesystem::copy(std::filesystem::path(HALX_FACTORY_PRESETS) / "Halx V3", mPresets / "Halx V3",
                              std::filesystem::copy_options::recursive);
        mManager.preferences["Pref_presetbrowserresultlist_column1_type"] = kSortName;
        mManager.preferences["Pref_presetbrowserresultlist_column2_type"] = kSortType;
        auto controller = std::make_unique<PresetBrowserController>(mPresets / "db.db3", &mManager,
                                                                    BrowserTest::Instruments(), BrowserControllerOptions{});
        BrowserTest::WaitForUpdate(*controller);
        mManager.SetPresetBrowserController(std::move(controller));
        mBuild.MakeBuilder(&mManager);
    }
    void TearDown() override
    {
        mBuild.mBuilder.reset();
        mBuild.mRoot.reset();
        WidgetFixture::TearDown();
    }

    BrowserTest::TempDir mPresets;
    BrowserPanelTest::PanelManager mManager;
    ProductGuiBuild mBuild;
};

TEST_F(ProductBrowserTest, ResultListFollowsTheGuiSize)
{
    ASSERT_TRUE(mBuild.Build(GuiFile())) << mBuild.mBuilder->GetLastError();
    auto* panel = dynamic_cast<PresetBrowser*>(mBuild.mBuilder->FindComponent("PageBrowser"));
    ASSERT_NE(panel, nullptr);
    PresetBrowserResultList* list = panel->GetResultList();
    auto* viewport = dynamic_cast<ZoomableComponent*>(mBuild.mBuilder->FindComponent("PRL Viewport"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(viewport, nullptr);
    ASSERT_GT(list->GetRowCount(), 3);
    mBuild.ShowOnly("PageBrowser");
    panel->setVisible(true);
    // The description's line height, in units of the largest size.
    constexpr float kLineHeight = 52.0f;
    for (const char* size : {"200%", "100%", "125%", "85%", "200%"})
    {
        SCOPED_TRACE(size);
        mBuild.mBuilder->SetResolution(size);
        const float scale = mBuild.mBuilder->Scale();
        EXPECT_LE(list->getWidth(), viewport->getWidth());
        EXPECT_GE(list->getWidth(), viewport->getWidth() - 40 * scale);
        EXPECT_NEAR(list->GetRowHeight(), kLineHeight * scale, 1.5f);
        EXPECT_FALSE(viewport->GetViewport().getHorizontalScrollBar().isVisible()) << "a scrollbar under the list";
        // The type column lies inside the visible part of the list and has its text.
        const ResultListColumn& type = list->GetColumns().at(1);
        EXPECT_LT(type.textX + type.textWidth, viewport->getWidth());
        EXPECT_FALSE(list->GetRowStore().GetCellText(0, 1).empty());
        if (std::string(size) == "125%")
            continue;
        juce::Image image(juce::Image::ARGB, mBuild.mRoot->getWidth(), mBuild.mRoot->getHeight(), true);
        {
            juce::Graphics g(image);
            mBuild.mRoot->paintEntireComponent(g, true);
        }
        std::string name = size;
        name.pop_back();
        WidgetTest::SaveReference(image, "gui-presets-" + name + ".png");
    }
}

using BrowserPanelTest::Click;
using BrowserPanelTest::ItemNamed;

// The "Resize Window" items of the settings menu.
std::vector<std::pair<int, std::string>> SizeItems(const juce::PopupMenu& menu)
{
    std::vector<std::pair<int, std::string>> items;
    for (juce::PopupMenu::MenuItemIterator it(menu, false); it.next();)
        if (it.getItem().text == "Resize Window" && it.getItem().subMenu != nullptr)
            for (juce::PopupMenu::MenuItemIterator size(*it.getItem().subMenu, false); size.next();)
                items.emplace_back(size.getItem().itemID, size.getItem().text.toStdString());
    return items;
}

// The settings menu of an editor's view offers the GUI sizes that its screen holds, and the one
// picked is the one the editor takes.
TEST_F(ProductBrowserTest, TheSettingsMenuOffersOnlyTheGuiSizesTheScreenHolds)
{
    auto& provider = ViewComp::UserAreaProvider();
    const auto saved = provider;
    juce::Rectangle<int> screen(0, 0, 1920, 1080);
    provider = [&](juce::Point<int>) { return screen; };
    mBuild.mBuilder.reset();
    mBuild.mRoot = std::make_unique<ViewComp>("root");
    mBuild.mRoot->setSize(2400, 1560);
    mBuild.mBuilder = std::make_unique<ProductBuilder>(mBuild.mParams, mBuild.mMapping, mBuild.mRoot.get(), &mManager);
    mBuild.mBuilder->SetBuildFlags(DirovirarizOV::UIBuilder::kBuildFlagStrictParamIds);
    ASSERT_TRUE(mBuild.Build(GuiFile())) << mBuild.mBuilder->GetLastError();
    SmartComponent* button = mBuild.mBuilder->FindComponent("Toolbar_Settings_Button");
    ASSERT_NE(button, nullptr);

    PresetScreenSeams& seams = PresetScreenSeams::Get();
    std::vector<std::pair<int, std::string>> offered;
    int choice = 0;
    seams.showMenu = [&](const juce::PopupMenu& menu, juce::Component*, PresetScreenSeams::MenuDone done) {
        offered = SizeItems(menu);
        done(choice);
    };
    struct Case
    {
        int width, height;
        std::vector<std::string> sizes;
    };
    for (const Case& c : {Case{1920, 1080, {"85%", "100%", "125%"}}, Case{1366, 768, {"85%"}},
                          Case{2560, 1440, {"85%", "100%", "125%", "150%"}},
                          Case{3840, 2160, {"85%", "100%", "125%", "150%", "200%"}}, Case{800, 600, {"85%"}}})
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        screen = {0, 0, c.width, c.height};
        choice = 0;
        Click(*button);
        std::vector<std::string> names;
        for (const auto& item : offered)
            names.push_back(item.second);
        EXPECT_EQ(names, c.sizes);
        // The largest offered, picked: the editor takes it.
        ASSERT_FALSE(offered.empty());
        choice = offered.back().first;
        Click(*button);
        EXPECT_EQ(mBuild.mBuilder->GetContext().mCurrentResolution, c.sizes.back());
    }
    seams = PresetScreenSeams::Defaults();
    mBuild.mBuilder.reset();
    mBuild.mRoot.reset();
    provider = saved;
}

// "About" of the settings menu opens the about panel at every GUI size, as the "?" button does.
TEST_F(ProductBrowserTest, TheSettingsMenusAboutOpensTheAboutPanelAtEverySize)
{
    ASSERT_TRUE(mBuild.Build(GuiFile())) << mBuild.mBuilder->GetLastError();
    SmartComponent* button = mBuild.mBuilder->FindComponent("Toolbar_Settings_Button");
    SmartComponent* about = mBuild.mBuilder->FindComponent("About");
    ASSERT_NE(button, nullptr);
    ASSERT_NE(about, nullptr);
    PresetScreenSeams& seams = PresetScreenSeams::Get();
    int aboutItems = 0;
    seams.showMenu = [&](const juce::PopupMenu& menu, juce::Component*, PresetScreenSeams::MenuDone done) {
        int chosen = 0;
        for (juce::PopupMenu::MenuItemIterator it(menu, false); it.next();)
            if (it.getItem().text == "About")
            {
                chosen = it.getItem().itemID;
                ++aboutItems;
            }
        done(chosen);
    };
    for (const char* size : {"85%", "100%", "125%", "150%", "200%"})
    {
        SCOPED_TRACE(size);
        mBuild.mBuilder->SetResolution(size);
        about->setVisible(false);
        aboutItems = 0;
        Click(*button);
        EXPECT_EQ(aboutItems, 1);
        EXPECT_TRUE(about->isVisible()) << "the about panel stays closed";
    }
    seams = PresetScreenSeams::Defaults();
}

TEST_F(ProductBrowserTest, TheFilterColumnsNarrowTheListAndThePlaylistsOpen)
{
    ASSERT_TRUE(mBuild.Build(GuiFile())) << mBuild.mBuilder->GetLastError();
    auto* panel = dynamic_cast<PresetBrowser*>(mBuild.mBuilder->FindComponent("PageBrowser"));
    ASSERT_NE(panel, nullptr);
    mBuild.ShowOnly("PageBrowser");
    panel->setVisible(true);
    PresetBrowserResultList* list = panel->GetResultList();
    const int all = list->GetRowCount();
    const auto column = [&](const char* name) {
        return dynamic_cast<SmartFilledComponent*>(mBuild.mBuilder->FindComponent(name));
    };
    for (const char* name : {"Packs Filter", "Types Filter", "Characteristics Filter"})
    {
        ASSERT_NE(column(name), nullptr) << name;
        EXPECT_GT(column(name)->GetVisibleCount(), 3u) << name;
    }
    FilterItem* bass = ItemNamed(*column("Types Filter"), "Bass");
    ASSERT_NE(bass, nullptr);
    Click(*bass);
    const int basses = list->GetRowCount();
    EXPECT_GT(basses, 0);
    EXPECT_LT(basses, all);
    for (int row = 0; row < basses; ++row)
        EXPECT_EQ(list->GetRowStore().GetCellText(row, 1), "Bass") << row;
    Click(*bass);
    EXPECT_EQ(list->GetRowCount(), all);

    auto* playlists = dynamic_cast<PlaylistComponent*>(mBuild.mBuilder->FindComponent("Playlists Filter"));
    auto* open = dynamic_cast<SmartComponent*>(mBuild.mBuilder->FindComponent("Playlists Open Button"));
    ASSERT_NE(playlists, nullptr);
    ASSERT_NE(open, nullptr);
    EXPECT_FALSE(playlists->isVisible()) << "folded at start";
    Click(*open);
    EXPECT_TRUE(playlists->isVisible());
    ASSERT_GE(playlists->GetVisibleCount(), 1u);
    EXPECT_EQ(playlists->GetItem(playlists->GetVisibleCount() - 1)->GetText(), "+ New playlist");
}

TEST_F(ProductBrowserTest, TheInformationPanelMarksTheSelectedPresetsCharacteristics)
{
    ASSERT_TRUE(mBuild.Build(GuiFile())) << mBuild.mBuilder->GetLastError();
    auto* panel = dynamic_cast<PresetBrowser*>(mBuild.mBuilder->FindComponent("PageBrowser"));
    auto* info = dynamic_cast<PresetInfoViewer*>(mBuild.mBuilder->FindComponent("Preset Info"));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(info, nullptr);
    auto* column = dynamic_cast<EditableSmartFilledComponent*>(info->GetCharacteristicsColumn());
    ASSERT_NE(column, nullptr) << "the characteristics column takes new names";
    mBuild.ShowOnly("PageBrowser");
    panel->setVisible(true);

    PresetBrowserController& controller = mManager.GetPresetBrowserController();
    const std::string name = BrowserTest::Text(
        controller.GetDatabase(),
        "SELECT p.name FROM Preset_Id p JOIN Preset_Characteristics pc ON pc.preset_key = p.key_id "
        "GROUP BY p.key_id HAVING COUNT(*) >= 2 ORDER BY p.name LIMIT 1");
    ASSERT_FALSE(name.empty()) << "a factory preset with two characteristics";
    std::vector<std::string> own;
    controller.GetDatabase().execute(
        "SELECT c.name FROM Characteristics c JOIN Preset_Characteristics pc ON pc.characteristic_key = c.key_id "
        "JOIN Preset_Id p ON p.key_id = pc.preset_key WHERE p.name = ? ORDER BY c.name",
        {name}, CollectTexts, &own);
    int row = -1;
    const std::vector<PresetResultRow>& rows = controller.GetResultRows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].id.mName == name)
            row = static_cast<int>(i);
    ASSERT_GE(row, 0);
    const auto marked = [&] {
        std::vector<std::string> names = column->GetSelectedItems();
        std::sort(names.begin(), names.end());
        return names;
    };

    // The browser tells the panel through the description's connection once the selection shows.
    panel->GetResultList()->SetSelectedRows({row});
    panel->EmitSearchText("");
    EXPECT_EQ(info->GetNameEditor()->GetEditorText(), name);
    EXPECT_EQ(marked(), own);
    EXPECT_FALSE(column->isEnabled()) << "a factory preset is read only here";

    // In sound design mode every characteristic is offered, the preset's own marked, the entry last.
    controller.SetSoundDesignMode(true);
    panel->EmitSearchText("");
    EXPECT_TRUE(column->isEnabled());
    EXPECT_EQ(marked(), own);
    ASSERT_GT(column->GetVisibleCount(), own.size() + 1);
    EXPECT_EQ(column->GetItem(column->GetVisibleCount() - 1)->GetText(), SmartFilledComponent::kNewItemText);
    const juce::Component* area = mBuild.mBuilder->FindComponent("Preset Characteristics Viewport");
    ASSERT_NE(area, nullptr);
    EXPECT_LE(info->getLocalArea(area, area->getLocalBounds()).getBottom(), info->GetSaveButton()->getY())
        << "the items stay above the buttons";
    juce::Image image = GuiTest::PaintToImage(*info);
    WidgetTest::SaveReference(image, "gui-presets-info-characteristics.png");
}

// Without a store the description has none (the builds above); with the store's controller over
// the local pack source the Presets page has a Store tab that opens the store's page: the list
// of the packs, the Test Pack among them, and the selected pack's details; leaving closes it.
TEST_F(ProductBrowserTest, TheStoreOpensFromThePresetsPageAndListsTheLocalPacks)
{
    EXPECT_EQ(mBuild.mBuilder->FindComponent("TabStore"), nullptr);
    StoreTest::StoreFixture store(true);
    store.Open();
    store.LoadCatalogue();
    SoundStoreController* controller = store.controller.get();
    mManager.SetPresetBrowserController(std::move(store.controller));
    mBuild.MakeBuilder(&mManager);
    ASSERT_TRUE(mBuild.Build(GuiFile())) << mBuild.mBuilder->GetLastError();

    auto* tab = dynamic_cast<Button*>(mBuild.mBuilder->FindComponent("TabStore"));
    auto* page = dynamic_cast<SoundStore*>(mBuild.mBuilder->FindComponent("PageStore"));
    auto* packs = dynamic_cast<PurchasablePacksFilter*>(mBuild.mBuilder->FindComponent("Sound Banks List"));
    auto* details = dynamic_cast<PackInfoViewer*>(mBuild.mBuilder->FindComponent("Pack Info Viewer"));
    ASSERT_NE(tab, nullptr);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(packs, nullptr);
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(controller->GetDetailsView(), details);
    EXPECT_EQ(controller->GetStoreBanksColumn().GetView(), packs) << "the panel shows the store's packs column";
    EXPECT_NE(mBuild.mBuilder->FindComponent("PageBrowser")->getChildren().indexOf(tab), -1)
        << "the tab stands in the Presets page";
    EXPECT_FALSE(page->isVisible());

    mBuild.ShowOnly("PageBrowser");
    Click(*dynamic_cast<SmartComponent*>(mBuild.mBuilder->FindComponent("TabBrowser")));
    ASSERT_TRUE(mBuild.mBuilder->FindComponent("PageBrowser")->isVisible());
    const auto save = [&](const std::string& name) {
        for (const DirovirarizOV::UIResolution& resolution : mBuild.mBuilder->GetResolutions())
        {
            const std::string size = resolution.name;
            mBuild.mBuilder->SetResolution(size);
            juce::Image image(juce::Image::ARGB, mBuild.mRoot->getWidth(), mBuild.mRoot->getHeight(), true);
            {
                juce::Graphics g(image);
                mBuild.mRoot->paintEntireComponent(g, true);
            }
            std::string percent = size;
            percent.pop_back();
            WidgetTest::SaveReference(image, name + "-" + percent + ".png");
        }
    };
    save("gui-presets-with-store");
    Click(*tab);
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(mBuild.mBuilder->FindComponent("PageBrowser")->isVisible());
    EXPECT_TRUE(controller->IsStoreOpen());
    ASSERT_NE(ItemNamed(*packs, SoundStoreController::kTestPackName), nullptr);
    EXPECT_NE(ItemNamed(*packs, "Night Pads"), nullptr) << "a pack of the local source";
    EXPECT_EQ(controller->GetSelectedPack().name, SoundStoreController::kTestPackName);
    EXPECT_EQ(details->GetStatusText(), "Installed");

    save("gui-store");

    // Back to the presets: the store closes.
    Click(*dynamic_cast<SmartComponent*>(mBuild.mBuilder->FindComponent("TabBrowser")));
    EXPECT_FALSE(page->isVisible());
    EXPECT_FALSE(tab->GetTabToggleState());
    controller->timerCallback(2);
    EXPECT_FALSE(controller->IsStoreOpen());
}

// The pack details follow the GUI size: at 200 % the texts and the action button are twice
// their 100 % size, as the other pages are.
TEST_F(ProductBrowserTest, ThePackDetailsFollowTheGuiSize)
{
    StoreTest::StoreFixture store(true);
    store.Open();
    store.LoadCatalogue();
    mManager.SetPresetBrowserController(std::move(store.controller));
    mBuild.MakeBuilder(&mManager);
    ASSERT_TRUE(mBuild.Build(GuiFile())) << mBuild.mBuilder->GetLastError();
    auto* details = dynamic_cast<PackInfoViewer*>(mBuild.mBuilder->FindComponent("Pack Info Viewer"));
    ASSERT_NE(details, nullptr);
    mBuild.ShowOnly("PageBrowser");
    Click(*dynamic_cast<SmartComponent*>(mBuild.mBuilder->FindComponent("TabStore")));
    ASSERT_TRUE(details->isShowing() || details->isVisible());
    // The height of the header's texts (name, baseline, state, products): the rows that hold a
    // pixel away from the background above the rule.
    const auto textHeight = [&] {
        const juce::Image image = details->createComponentSnapshot(details->getLocalBounds(), true, 1.0f);
        const juce::Colour background(GuiTest::Pixel(image, 2, 2));
        int first = -1;
        int last = -1;
        const int rule = juce::roundToInt(136.0f * details->GetZoom());
        for (int y = 0; y < std::min(rule - 2, image.getHeight()); ++y)
            for (int x = 0; x < image.getWidth() * 2 / 3; ++x)
            {
                const juce::Colour c(GuiTest::Pixel(image, x, y));
                if (std::abs(c.getBrightness() - background.getBrightness()) > 0.3f)
                {
                    first = first < 0 ? y : first;
                    last = y;
                    break;
                }
            }
        return last - first;
    };
    mBuild.mBuilder->SetResolution("100%");
    EXPECT_FLOAT_EQ(details->GetZoom(), 1.0f);
    const int small = textHeight();
    const juce::Rectangle<int> button = details->GetActionButton().getBounds();
    mBuild.mBuilder->SetResolution("200%");
    EXPECT_FLOAT_EQ(details->GetZoom(), 2.0f);
    const int large = textHeight();
    EXPECT_GT(small, 40);
    EXPECT_NEAR(static_cast<float>(large) / static_cast<float>(small), 2.0f, 0.15f) << small << " " << large;
    EXPECT_EQ(details->GetActionButton().getHeight(), 2 * button.getHeight());
    EXPECT_EQ(details->GetActionButton().getRight(), details->getWidth() - 2 * (details->getWidth() / 2 - button.getRight()));
}

// The editor opens with the current preset selected in the list and shown in the information
// panel, before any row is chosen.
TEST_F(ProductBrowserTest, TheInformationPanelShowsTheCurrentPresetWhenTheEditorOpens)
{
    PresetBrowserController& controller = mManager.GetPresetBrowserController();
    const std::vector<PresetResultRow>& rows = controller.GetResultRows();
    ASSERT_GT(rows.size(), 3u);
    const PresetResultRow current = rows[2];
    mManager.mState.mPreset.mId = current.id;
    ASSERT_TRUE(mBuild.Build(GuiFile())) << mBuild.mBuilder->GetLastError();
    auto* panel = dynamic_cast<PresetBrowser*>(mBuild.mBuilder->FindComponent("PageBrowser"));
    auto* info = dynamic_cast<PresetInfoViewer*>(mBuild.mBuilder->FindComponent("Preset Info"));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(panel->GetSelectedRows(), std::vector<std::int32_t>{2});
    EXPECT_EQ(info->GetNameEditor()->GetEditorText(), current.id.mName);
}

// A user preset of the user's own bank beside the factory presets, and banks enough to fill
// more rows than the banks' area holds.
class ProductBrowserUserPresetsTest : public ProductBrowserTest
{
protected:
    void SetUp() override
    {
        BrowserTest::WritePreset(mPresets.Path(), {"Ember Lead", "User", false, "Lead", "Ada", {"Warm"}});
        for (char bank = 'A'; bank <= 'R'; ++bank)
            BrowserTest::WritePreset(mPresets.Path(), {std::string("Tone ") + bank, std::string("Bank ") + bank, false});
        ProductBrowserTest::SetUp();
    }
    int RowOf(const std::string& name)
    {
        const std::vector<PresetResultRow>& rows = mManager.GetPresetBrowserController().GetResultRows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].id.mName == name)
                return static_cast<int>(i);
        ADD_FAILURE() << name << " is not listed";
        return 0;
    }
};

// The user's preset is editable: every characteristic of its category shows as a chip. Each chip
// is as wide as its text (a short word: twice the chip's height) at every size the editor takes,
// also after another size; the comments are written as large as the other fields.
TEST_F(ProductBrowserUserPresetsTest, TheInformationPanelsTextsAreSizedAlikeAtEveryGuiSize)
{
    ASSERT_TRUE(mBuild.Build(GuiFile())) << mBuild.mBuilder->GetLastError();
    auto* panel = dynamic_cast<PresetBrowser*>(mBuild.mBuilder->FindComponent("PageBrowser"));
    auto* info = dynamic_cast<PresetInfoViewer*>(mBuild.mBuilder->FindComponent("Preset Info"));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(info, nullptr);
    SmartFilledComponent* column = info->GetCharacteristicsColumn();
    ASSERT_NE(column, nullptr);
    mBuild.ShowOnly("PageBrowser");
    panel->setVisible(true);
    const int row = RowOf("Ember Lead");
    for (const char* size : {"100%", "85%", "100%"})
    {
        SCOPED_TRACE(size);
        mBuild.mBuilder->SetResolution(size);
        panel->GetResultList()->SetSelectedRows({row});
        panel->EmitSearchText("");
        ASSERT_TRUE(info->MayEdit());
        ASSERT_GT(column->GetVisibleCount(), 10u);
        for (size_t i = 0; i < column->GetVisibleCount(); ++i)
        {
            const FilterItem& chip = *column->GetItem(i);
            const float text = chip.GetScaledFont().getStringWidthFloat(juce::String(chip.GetText()));
            EXPECT_GE(static_cast<float>(chip.getWidth()), text) << chip.GetText();
            EXPECT_LE(chip.getWidth(), std::max(2 * chip.getHeight(), static_cast<int>(std::ceil(text)) + 12))
                << chip.GetText() << " at x " << chip.getX() << ", y " << chip.getY();
        }
        const float field = info->GetNameEditor()->GetTextEditor().getFont().getHeight();
        for (TextBox* box : {info->GetDesignerEditor(), info->GetCommentsEditor()})
            EXPECT_NEAR(box->GetTextEditor().getFont().getHeight(), field, 0.5f) << box->GetName();
        info->GetCommentsEditor()->GetTextEditor().setText("Bright lead for the evening set", false);
        std::string name = size;
        name.pop_back();
        WidgetTest::SaveReference(GuiTest::PaintToImage(*info), "gui-presets-info-user-" + name + ".png");
    }
}

// More banks than their area holds: the list scrolls inside it and ends above the types' title.
TEST_F(ProductBrowserUserPresetsTest, ManyBanksScrollInsideTheirAreaAboveTheTypes)
{
    ASSERT_TRUE(mBuild.Build(GuiFile())) << mBuild.mBuilder->GetLastError();
    auto* panel = dynamic_cast<PresetBrowser*>(mBuild.mBuilder->FindComponent("PageBrowser"));
    SmartComponent* columns = mBuild.mBuilder->FindComponent("Filter Columns");
    SmartComponent* banks = mBuild.mBuilder->FindComponent("Packs Filter");
    SmartComponent* types = mBuild.mBuilder->FindComponent("Types Title");
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(columns, nullptr);
    ASSERT_NE(banks, nullptr);
    ASSERT_NE(types, nullptr);
    mBuild.ShowOnly("PageBrowser");
    panel->setVisible(true);
    for (const char* size : {"100%", "85%"})
    {
        SCOPED_TRACE(size);
        mBuild.mBuilder->SetResolution(size);
        ASSERT_NE(ItemNamed(*dynamic_cast<SmartFilledComponent*>(banks), "Bank R"), nullptr);
        // What shows of the banks: their bounds cut by every ancestor up to the columns.
        juce::Rectangle<int> shown = columns->getLocalArea(banks, banks->getLocalBounds());
        for (juce::Component* c = banks->getParentComponent(); c != nullptr && c != columns; c = c->getParentComponent())
            shown = shown.getIntersection(columns->getLocalArea(c, c->getLocalBounds()));
        EXPECT_LE(shown.getBottom(), types->getY()) << "the banks run into the types' title";
        EXPECT_LT(shown.getHeight(), banks->getHeight()) << "the banks' rows are cut: they scroll";
        auto* area = banks->findParentComponentOfClass<ZoomableComponent>();
        ASSERT_NE(area, nullptr);
        ASSERT_TRUE(columns->isParentOf(area)) << "the banks scroll in an area of their own";
        EXPECT_TRUE(area->GetViewport().getVerticalScrollBar().isVisible());
        juce::Image image(juce::Image::ARGB, mBuild.mRoot->getWidth(), mBuild.mRoot->getHeight(), true);
        {
            juce::Graphics g(image);
            mBuild.mRoot->paintEntireComponent(g, true);
        }
        std::string name = size;
        name.pop_back();
        WidgetTest::SaveReference(image, "gui-presets-many-banks-" + name + ".png");
    }
}

// The focused row's hint is drawn whole on every row at every size, on the first one as on a row
// further down (the mark is taller than a row: centred on the first row it was cut at the top).
TEST_F(ProductBrowserTest, TheFocusedFirstRowShowsTheWholeHint)
{
    ASSERT_TRUE(mBuild.Build(GuiFile())) << mBuild.mBuilder->GetLastError();
    auto* panel = dynamic_cast<PresetBrowser*>(mBuild.mBuilder->FindComponent("PageBrowser"));
    ASSERT_NE(panel, nullptr);
    mBuild.ShowOnly("PageBrowser");
    panel->setVisible(true);
    PresetBrowserResultList& list = *panel->GetResultList();
    ASSERT_GT(list.GetRowCount(), 6);
    for (const char* size : {"100%", "85%", "200%"})
    {
        SCOPED_TRACE(size);
        mBuild.mBuilder->SetResolution(size);
        list.SetSelectedRows({5});
        const int s = list.GetFavouriteColumnX();
        const int d = list.GetRowHeight();
        list.SetFocusedRow(-1);
        const juce::Image plain = GuiTest::PaintToImage(list);
        // The pixels of the favourites' strip over the first rows that the focused row's hint
        // changes (its strip may take a pixel more at either edge).
        const auto hint = [&](int row) {
            list.SetFocusedRow(row);
            const juce::Image picture = GuiTest::PaintToImage(list);
            std::string name = size;
            name.pop_back();
            WidgetTest::SaveReference(picture.getClippedImage({s - 2 * d, 0, picture.getWidth() - s + 2 * d, 6 * d}),
                                      "gui-presets-hint-row-" + std::to_string(row) + "-" + name + ".png");
            int inside = 0;
            int outside = 0;
            for (int y = 0; y < 6 * d; ++y)
                for (int x = s; x < picture.getWidth(); ++x)
                    if (picture.getPixelAt(x, y) != plain.getPixelAt(x, y))
                        ++(y >= row * d - 1 && y <= (row + 1) * d ? inside : outside);
            EXPECT_EQ(outside, 0) << "the hint of row " << row << " reaches out of its row";
            return inside;
        };
        const int first = hint(0);
        const int further = hint(3);
        ASSERT_GT(further, 0);
        EXPECT_NEAR(first, further, further / 50) << "the first row's hint is cut";
    }
}

} // namespace
