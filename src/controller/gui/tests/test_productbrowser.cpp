// The product's Presets page built with the preset browser over a database of the factory
// presets: at every GUI size the result list fills its viewport, its rows follow the size and
// the type column shows; the filter columns narrow the list and the playlists open; pictures of
// the page at 100 % and 200 %.
#include "widgettestsupport.h"

#include "jucevelmoralib/src/presetbrowser/filteritem.h"
#include "jucevelmoralib/src/presetbrowser/playlistcomponent.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowserpanel.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowserresultlist.h"
#include "jucevelmoralib/src/presetbrowser/tests/browserpaneltestsupport.h"
#include "jucevelmoralib/src/widgets/zoomablecomponent.h"
#include "src/controller/gui/support/productguibuild.h"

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
    for (const char* size : {"200%", "100%", "125%", "200%"})
    {
        SCOPED_TRACE(size);
        mBuild.mBuilder->SetResolution(size);
        const float scale = mBuild.mBuilder->Scale();
        EXPECT_LE(list->getWidth(), viewport->getWidth());
        EXPECT_GE(list->getWidth(), viewport->getWidth() - 40 * scale);
        EXPECT_NEAR(list->GetRowHeight(), kLineHeight * scale, 1.5f);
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

// A press and release on a component, its pointer forced over it.
void Click(SmartComponent& component)
{
    component.SetForcedHover(true);
    const auto event = WidgetTest::MouseAt(component, 4.0f, 4.0f, juce::ModifierKeys::leftButtonModifier);
    component.mouseDown(event);
    component.mouseUp(event);
    component.SetForcedHover(false);
}

FilterItem* ItemNamed(const SmartFilledComponent& column, const std::string& text)
{
    for (size_t i = 0; i < column.GetVisibleCount(); ++i)
        if (column.GetItem(i)->GetText() == text)
            return column.GetItem(i);
    return nullptr;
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

} // namespace
