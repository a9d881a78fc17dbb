/*
 * Tests the copy icon's colours, visibility, pulse and index check, with timers that are fired by
 * hand so that no real time passes. The fixture installs a timer factory before any icon exists
 * and keeps a plain pointer to each timer, while the icons own them. Most tests send statuses
 * directly; the pulse test goes through a CopySelector, as a click would.
 */
#include "../../tests/widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/actions/copyselector.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/icons/copyicon.h"

namespace {

using namespace Velmora::JuceVelmoraLib;
using Velmora::CException;
using WidgetTest::MouseAt;

// The active circle's channels are 208 so that darkening gives the round number 160.
constexpr const char* kColours = "default-color='ff808080' selected-color='ffffffff' active-color='ff000000' "
                                 "default-circle-color='ff303030' active-circle-color='ffd0d0d0'";

class CopyIconTest : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        // The icon's constructor asks for its timer, so the factory has to be in place before Make
        // is called.
        SetAnimTimerFactory([this] {
            auto timer = std::make_unique<GuiTest::HandTimer>();
            mTimers.push_back(timer.get());
            return timer;
        });
    }
    void TearDown() override
    {
        // The icons go first, taking their timers with them, and then the factory is cleared
        // because its function captures this fixture.
        mIcons.clear();
        SetAnimTimerFactory({});
        WidgetFixture::TearDown();
    }
    CopyIcon& Make(const std::string& attributes)
    {
        GuiTest::XmlFragment fragment(std::string("<copyicon ") + kColours + " " + attributes + "/>");
        auto created = DirovirarizOV::ComponentRegistry::Instance().Create("copyicon", fragment.Root(),
                                                                            "copy" + std::to_string(mIcons.size()),
                                                                            mContext);
        // Icons are held by pointer, so references returned earlier stay valid when the vector
        // grows.
        mIcons.emplace_back(dynamic_cast<CopyIcon*>(created.release()));
        mIcons.back()->setBounds(0, 0, 32, 32);
        return *mIcons.back();
    }
    // Each icon creates one timer in its constructor, so the two vectors share their indices.
    GuiTest::HandTimer& TimerOf(std::size_t icon) { return *mTimers[icon]; }

    std::vector<GuiTest::HandTimer*> mTimers;
    std::vector<std::unique_ptr<CopyIcon>> mIcons;
};

TEST_F(CopyIconTest, TheActiveCircleIsDarkenedAndStatusesPickColours)
{
    CopyIcon& icon = Make("index='1 + 1'");
    EXPECT_EQ(icon.GetIndex(), 2u);
    EXPECT_EQ(icon.GetSelectedCircleColour().getARGB(), 0xffa0a0a0u) << "208 x 0.7692308 = 160";
    EXPECT_EQ(icon.GetActiveCircleColour().getARGB(), 0xffa0a0a0u);
    struct Case
    {
        int status;
        juce::uint32 text;
        // Status 7 stands for any unknown status and must give transparent colours.
        juce::uint32 circle;
    } cases[] = {{0, 0xff808080u, 0xff303030u}, {1, 0xffffffffu, 0xffa0a0a0u}, {3, 0xff000000u, 0xffa0a0a0u},
                 {7, 0u, 0u}};
    for (const Case& c : cases)
    {
        icon.UpdateStatus(1, c.status);
        EXPECT_EQ(icon.GetTextColour().getARGB(), c.text) << c.status;
        EXPECT_EQ(icon.GetBackgroundColour().getARGB(), c.circle) << c.status;
    }
    // Slot 0 belongs to index 1, so this icon with index 2 must keep the 7 from the loop's last
    // round.
    icon.UpdateStatus(0, 1);
    EXPECT_EQ(icon.GetCopyStatus(), 7) << "another slot's status changes nothing";
}

TEST_F(CopyIconTest, AShowOnCopyIconIsVisibleWhileActiveOrPasting)
{
    CopyIcon& icon = Make("index='3' show-on-copy='1'");
    icon.setVisible(false);
    icon.UpdateStatus(2, 3);
    EXPECT_TRUE(icon.isVisible());
    icon.UpdateStatus(2, 0);
    EXPECT_FALSE(icon.isVisible());
    icon.UpdateStatus(2, 3);
    // The mode is set while the icon is still active, because it is consulted at the moment the
    // status leaves 3.
    icon.SetCopyMode(1);
    icon.UpdateStatus(2, 0);
    EXPECT_TRUE(icon.isVisible()) << "paste mode keeps it";
    CopyIcon& plain = Make("index='3' show-on-copy='true'"); // on only when exactly 1
    plain.setVisible(false);
    plain.UpdateStatus(2, 3);
    EXPECT_FALSE(plain.isVisible());
}

TEST_F(CopyIconTest, ACopyPulsesForSeventyEightTicksAndEndsOnTheStatusColours)
{
    Make("index='1'");
    Make("index='2'");
    mParams.discrete[10] = 3;
    CopySelector selector("selector", &mGenerator, {10}, 2, false, {"Copy", "Copied", "Paste"});
    // The selector is given plain pointers; as a local it is gone before TearDown destroys the
    // icons.
    for (auto& icon : mIcons)
        selector.AddIcon(icon.get());
    EXPECT_EQ(mIcons[0]->GetText(), "Copy");

    selector.onSmartComponentClicked(mIcons[1].get(), MouseAt(*mIcons[1], 16, 16));
    EXPECT_EQ(mIcons[1]->GetText(), "Copied");
    EXPECT_EQ(mIcons[0]->GetText(), "Paste");
    GuiTest::HandTimer& timer = TimerOf(1);
    ASSERT_TRUE(timer.mRunning);
    EXPECT_EQ(timer.mInterval, 20);
    EXPECT_FALSE(TimerOf(0).mRunning);

    int ticks = 0;
    bool midway = false;
    // The limit of 1000 ends the loop even if the pulse never stops its timer.
    while (timer.mRunning && ticks < 1000)
    {
        timer.FireNow();
        ++ticks;
        // The first tick has proportion 0, so the 13th has 12 x 0.04 = 0.48, about half way to the
        // active colour.
        if (ticks == 13)
        {
            midway = mIcons[1]->GetBackgroundColour() != juce::Colour(0xff303030u);
            WidgetTest::SaveReference(GuiTest::PaintToImage(*mIcons[1]), "copyicon_pulse.png");
        }
    }
    EXPECT_EQ(ticks, 78) << "three cycles of 26 ticks (about 1.56 s)";
    EXPECT_TRUE(midway) << "the circle moves toward the active colour";
    // The pulse must not leave the blended colours behind but return to those of the status.
    EXPECT_EQ(mIcons[1]->GetBackgroundColour().getARGB(), 0xff303030u);
    EXPECT_EQ(mIcons[1]->GetTextColour().getARGB(), 0xff808080u);
    EXPECT_EQ(mIcons[1]->GetPulseCycle(), 0);

    for (int size : {32, 64})
    {
        mIcons[1]->setBounds(0, 0, size, size);
        const juce::Image image = GuiTest::PaintToImage(*mIcons[1]);
        WidgetTest::SaveReference(image, "copyicon_" + std::to_string(size) + ".png");
        // At size 32 the circle starts at y 4, so the point (16, 6) is inside it and near its top,
        // clear of the centred text. At 64 the point is (32, 12) and the top is 8.
        EXPECT_EQ(GuiTest::Pixel(image, size / 2, size / 5), 0xff303030u) << "the circle, " << size;
        EXPECT_EQ(GuiTest::Pixel(image, 1, 1) >> 24, 0u) << "outside the circle, " << size;
    }
}

TEST_F(CopyIconTest, AnIndexBelowOneIsRefused)
{
    // The division by zero must be refused with the same exception type as an index that is merely
    // too small.
    for (const char* index : {"0", "-2", "1 / 0"})
    {
        GuiTest::XmlFragment fragment(std::string("<copyicon index='") + index + "'/>");
        EXPECT_THROW(CopyIcon::Create(fragment.Root(), "copy", mContext), CException) << index;
    }
}

} // namespace
