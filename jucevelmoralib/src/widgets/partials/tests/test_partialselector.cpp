/*
 * Tests the partial selector against a fake parameter model with four partials. The fixture builds
 * the selector from XML through the component registry, adds its item components and records every
 * look the selector signals. Tests then act from three sides: clicks and named slots, parameter
 * changes from the host, and timer ticks called by hand. They check the parameter edits, the
 * signalled looks and the colours or images the items end up with.
 */
#include "../../tests/widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/velmoraimagemanager.h"
#include "jucevelmoralib/src/widgets/partials/componentflasher.h"
#include "jucevelmoralib/src/widgets/partials/partialselector.h"

#include <gmock/gmock.h>

namespace {

using namespace Velmora::JuceVelmoraLib;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Four partials: the edited partial, on/off, mute and solo parameters.
constexpr std::uint32_t kEdited = 10;
// Ids follow each other in the order the selector expects: on/off 11 to 14, mute 15 to 18, solo 19
// to 22. With kEdited that is 1 + 3 * 4 = 13 ids, so changing kItems means moving kMute and kSolo
// as well.
constexpr std::uint32_t kOn = 11;
constexpr std::uint32_t kMute = 15;
constexpr std::uint32_t kSolo = 19;
constexpr int kItems = 4;

// Counts up from kEdited, so a smaller count cuts off the solo ids first, then mute, then on/off:
// 5 leaves just the edited partial and the four on/off ids.
std::string Params(int count)
{
    std::string xml;
    for (int k = 0; k < count; ++k)
        xml += "<multiple_params param='" + std::to_string(kEdited + static_cast<std::uint32_t>(k)) + "'/>";
    return xml;
}

// Colours() repeats these four values as hex text, so the two places must change together.
const juce::Colour kDefault(0xff303030), kHover(0xff505050), kSelected(0xff2060a0), kActive(0xffe0a020);

class PartialSelectorTest : public WidgetTest::WidgetFixture
{
protected:
    PartialSelector& Make(const std::string& attributes = "", int params = 1 + 3 * kItems, int width = 200,
                          int height = 40, int editedValues = kItems + 1)
    {
        // Set before the selector is built. The default is one value more than there are items,
        // because value index 0 means that no partial is edited.
        mParams.discrete[kEdited] = editedValues;
        // Ends the selector of an earlier call, so a reference that call returned must not be used
        // any more.
        mSelector.reset();
        // XML does not allow an attribute twice in one element, so the default count is left out
        // when the test gives its own.
        const std::string count = attributes.find("nb-partial") == std::string::npos ? "nb-partial='4' " : "";
        GuiTest::XmlFragment fragment("<partialselector " + count + "x='0' y='0' w='" + std::to_string(width)
                                      + "' h='" + std::to_string(height) + "' " + attributes + ">" + Params(params)
                                      + "</partialselector>");
        auto component = DirovirarizOV::ComponentRegistry::Instance().Create("partialselector", fragment.Root(), "ps",
                                                                              mContext);
        mSelector.reset(dynamic_cast<PartialSelector*>(component.release()));
        EXPECT_NE(mSelector, nullptr);
        SmartComponent::GetSmartComponentAttribute(fragment.Root(), mSelector.get(), &mContext);
        mSelector->setBounds(0, 0, width, height);
        std::string items = "<items>";
        // Titles count from 1 while item indexes count from 0. At width 200 the items start every
        // 50 pixels and are 46 wide, which leaves a gap of 4.
        for (int i = 0; i < kItems; ++i)
            items += "<smartcomponent title='ps_Item_" + std::to_string(i + 1) + "' x='" + std::to_string(i * width / 4)
                     + "' y='0' w='" + std::to_string(width / 4 - 4) + "' h='" + std::to_string(height) + "'/>";
        items += "</items>";
        GuiTest::XmlFragment children(items);
        GuiTest::BuildChildren(*mSelector, children.Root(), mContext);
        DirovirarizOV::SignalSlotEntry entry;
        EXPECT_TRUE(mSelector->GetSignal("PartialSelect_ItemStatus", entry));
        // Connected before UpdateAfterChildrenLoading, so that looks signalled from that call on
        // land in mLooks. The entry holds a pointer to the signal, whereas slots are held as
        // function objects.
        boost::any_cast<DirovirarizOV::SignalIntInt*>(entry.mValue)->connect([this](int item, int look) {
            mLooks[static_cast<std::size_t>(item)] = look;
        });
        mSelector->UpdateAfterChildrenLoading();
        // Drops edits made while building, so a test sees only those it causes itself.
        mParams.edits.clear();
        return *mSelector;
    }
    std::string Refusal(const std::string& attributes, int params)
    {
        try
        {
            Make(attributes, params);
        }
        catch (const std::exception& error)
        {
            return error.what();
        }
        return "built";
    }
    // Sig has to be the slot's exact signature, or the cast throws. ASSERT_TRUE needs a function
    // returning void, and on failure it leaves this helper only, not the calling test.
    template <class Sig, class... Args>
    void CallSlot(const std::string& name, Args... args)
    {
        DirovirarizOV::SignalSlotEntry entry;
        ASSERT_TRUE(mSelector->GetSlot(name, entry)) << name;
        boost::any_cast<std::function<Sig>>(entry.mValue)(args...);
    }
    SmartComponent& Item(int i) { return *mSelector->GetItems()[static_cast<std::size_t>(i)].component; }
    std::string Image(int i) { return Item(i).GetBackgroundImagePath(); }
    static std::string Colours() { return "partial-default-color='FF303030' partial-hover-color='FF505050' "
                                          "partial-selected-color='FF2060A0' partial-active-color='FFE0A020'"; }

    std::unique_ptr<PartialSelector> mSelector;
    // -1 is no Look value, so it marks an item that has not signalled yet.
    std::array<int, kItems> mLooks{-1, -1, -1, -1};
};

TEST_F(PartialSelectorTest, TheEditedPartialIsWrittenAsItsItemIndex)
{
    // Five values for four items: item i is value i + 1, written as (i + 1) / 4.
    PartialSelector& selector = Make(Colours());
    selector.OnItemClicked(2, juce::ModifierKeys());
    // The click may have written parameters too; clearing leaves only the edits of the slot call
    // to be counted.
    mParams.edits.clear();
    CallSlot<void(const std::string&, int)>("PartialSelect_LastActive", std::string("ps"), 2);
    // Every write is an edit of its own: the edited partial first, then each item's on flag.
    ASSERT_EQ(mParams.edits.size(), 3u * (kItems + 1));
    for (std::size_t k = 0; k < mParams.edits.size(); k += 3)
    {
        EXPECT_THAT(mParams.edits[k], HasSubstr("begin "));
        EXPECT_THAT(mParams.edits[k + 1], HasSubstr("perform "));
        EXPECT_THAT(mParams.edits[k + 2], HasSubstr("end "));
    }
    EXPECT_EQ(mParams.edits[0], "begin " + std::to_string(kEdited));
    EXPECT_FLOAT_EQ(mParams.values[kEdited], 0.75f);
    // Making item 2 the last active one switches it on and leaves item 0 off.
    EXPECT_EQ(mParams.values[kOn + 2], 1.0f);
    EXPECT_EQ(mParams.values[kOn], 0.0f);
    EXPECT_EQ(selector.GetEditedItem(), 2);
    // Item 2 is both on and edited, and the edited look wins.
    EXPECT_THAT(mLooks, ElementsAre(0, 0, PartialSelector::kLookEdited, 0));
    EXPECT_EQ(Item(2).GetBackgroundColour(), kActive);
    // An item past the partials is ignored.
    mParams.edits.clear();
    // With items 0 to 3, kItems is the first index out of range. The calls below try a negative
    // and a far too large one; none may write a parameter.
    selector.SetLastActive(kItems);
    CallSlot<void(const std::string&, int)>("PartialSelect_LastActive", std::string("ps"), -1);
    CallSlot<void(const std::string&, int)>("PartialSelect_LastActive", std::string("ps"), 1000);
    EXPECT_TRUE(mParams.edits.empty());

    // An edited-partial parameter with fewer values than items: never above 1.
    PartialSelector& short3 = Make(Colours(), 1 + 3 * kItems, 200, 40, 3);
    // Item 3 is value index 4, but three values end at index 2, so the plain quotient would be 4 /
    // 2 = 2. It has to be held at 1.
    short3.SetLastActive(3);
    EXPECT_EQ(mParams.values[kEdited], 1.0f);
}

TEST_F(PartialSelectorTest, LooksFollowOnMuteAndSolo)
{
    PartialSelector& selector = Make(Colours());
    mParams.SetFromHost(kOn + 1, 1.0f);
    EXPECT_THAT(mLooks, ElementsAre(0, PartialSelector::kLookOn, 0, 0));
    EXPECT_EQ(Item(1).GetBackgroundColour(), kSelected);
    // A muted partial shows disabled (no hover look); with a solo at 1, every non-solo one does.
    mParams.SetFromHost(kMute + 0, 1.0f);
    // Both items are hovered, but only item 0 is muted, so the difference in their looks comes
    // from the mute alone.
    Item(0).SetForcedHover(true);
    Item(2).SetForcedHover(true);
    selector.UpdateItemStatus(0);
    selector.UpdateItemStatus(2);
    // Look has no value for disabled: muted item 0 reports 0, the default look, while item 2
    // reports hover.
    EXPECT_THAT(mLooks, ElementsAre(0, PartialSelector::kLookOn, PartialSelector::kLookHover, 0));
    // Solo on item 3 disables item 2, which is still hovered, so its report falls from hover to 0
    // and its colour to the default.
    mParams.SetFromHost(kSolo + 3, 1.0f);
    selector.UpdateItemStatus(2);
    EXPECT_THAT(mLooks, ElementsAre(0, PartialSelector::kLookOn, 0, 0));
    EXPECT_EQ(Item(2).GetBackgroundColour(), kDefault);
    // Parameter 0 at value index 0 edits nothing.
    mParams.SetFromHost(kEdited, 0.0f);
    EXPECT_EQ(selector.GetEditedItem(), -1);
}

TEST_F(PartialSelectorTest, BlinkingShowsTheImagesAtEachTick)
{
    // Sixteen images, named by item number from 1 plus suffix, such as 3_act.png for item 2. They
    // are made before the selector that is to show them.
    for (int i = 1; i <= kItems; ++i)
        for (const char* suffix : {"_def", "_sel", "_dis", "_act"})
            Png("partials/" + std::to_string(i) + suffix + ".png", 20, 20, juce::Colours::grey);
    PartialSelector& selector = Make("partial-img-path='partials' partial-default-img='_def' "
                                     "partial-selected-img='_sel' partial-disabled-img='_dis' "
                                     "partial-active-img='_act'");
    const auto shows = [this](int item, const std::string& suffix) {
        return Image(item).find("partials/" + std::to_string(item + 1) + suffix + ".png") != std::string::npos;
    };
    EXPECT_TRUE(shows(2, "_def")) << Image(2);
    CallSlot<void(int)>("PartialSelect_Blink", 2);
    EXPECT_TRUE(selector.isTimerRunning());
    EXPECT_EQ(selector.getTimerInterval(), 200);
    std::vector<bool> steps;
    // Four ticks alternate between the disabled and active images, and the fifth brings back the
    // item's normal one. The timer still runs then; the sixth tick stops it.
    for (const char* suffix : {"_dis", "_act", "_dis", "_act", "_def"})
    {
        selector.timerCallback();
        EXPECT_TRUE(shows(2, suffix)) << suffix << " " << Image(2);
    }
    selector.timerCallback();
    EXPECT_FALSE(selector.isTimerRunning());

    // The edited item blinks at 300 ms.
    mParams.SetFromHost(kEdited, 0.25f); // value index 1: item 0
    CallSlot<void()>("PartialSelect_BlinkActive");
    EXPECT_EQ(selector.getTimerInterval(), 300);
    // Here three ticks alternate, starting with the active image. The fourth shows the normal
    // image again, which for an edited item is the active one, hence the same suffix twice.
    for (const char* suffix : {"_act", "_dis", "_act", "_act"})
    {
        selector.timerCallback();
        EXPECT_TRUE(shows(0, suffix)) << suffix << " " << Image(0);
    }
}

TEST_F(PartialSelectorTest, BlinkActiveWithNothingEditedIsIgnored)
{
    PartialSelector& selector = Make(Colours());
    // Value index 0 makes GetEditedItem return -1, which must not be used as an index into the
    // blink counters.
    mParams.SetFromHost(kEdited, 0.0f);
    CallSlot<void()>("PartialSelect_BlinkActive");
    EXPECT_FALSE(selector.isTimerRunning());
    for (int counter : selector.GetBlinkCounters())
        EXPECT_EQ(counter, 0);
    // There are twelve blink counters, for items 0 to 11, so 12 and -1 lie just outside at either
    // end.
    CallSlot<void(int)>("PartialSelect_Blink", 12);
    CallSlot<void(int)>("PartialSelect_Blink", -1);
    EXPECT_FALSE(selector.isTimerRunning());
}

TEST_F(PartialSelectorTest, FlashingItemsGoThroughOneFlasher)
{
    PartialSelector& selector = Make(Colours() + " flash-partial='1'");
    ASSERT_NE(selector.GetFlasher(), nullptr);
    EXPECT_EQ(selector.GetFlasher()->GetEntries().size(), static_cast<std::size_t>(kItems));
    EXPECT_EQ(selector.GetFlasher()->GetSettings().fadeInSteps, 2);
    CallSlot<void(int)>("PartialSelect_Blink", 1);
    // Two timers work together: a tick of the selector's own timer starts the flasher, which then
    // runs its fade on its own timer. Only the blinking item's entry becomes active.
    selector.timerCallback();
    EXPECT_TRUE(selector.GetFlasher()->isTimerRunning());
    EXPECT_TRUE(selector.GetFlasher()->GetEntries().at(&Item(1)).active);
    EXPECT_FALSE(selector.GetFlasher()->GetEntries().at(&Item(0)).active);
}

TEST_F(PartialSelectorTest, BadDescriptionsAreRefused)
{
    // The edited partial and one on/off parameter per partial are read for every item.
    EXPECT_THAT(Refusal(Colours(), kItems), HasSubstr("4 parameters for nb-partial 4 (at least 5 needed)"));
    // From here on all 13 ids are given, so the attribute is the only thing wrong. An image path
    // without its suffixes is refused.
    EXPECT_THAT(Refusal("partial-img-path='p'", 13), HasSubstr("Partial Editor - Missing default image suffix"));
    EXPECT_THAT(Refusal("uses-alphas='2'", 13), HasSubstr("required 0 or 1"));
    EXPECT_THAT(Refusal("nb-partial='0'", 13), HasSubstr("nb-partial must be within 1..128"));
    // Five ids are the least allowed for four partials; mute and solo may be left out altogether.
    EXPECT_EQ(Refusal(Colours(), kItems + 1), "built");
}

TEST_F(PartialSelectorTest, PaintedAtTwoSizes)
{
    for (const auto& [width, height] : {std::pair{200, 40}, std::pair{400, 80}})
    {
        Make(Colours(), 1 + 3 * kItems, width, height);
        // With five values, 0.5 is value index 2 and therefore item 1.
        mParams.SetFromHost(kEdited, 0.5f); // item 1 edited
        mParams.SetFromHost(kOn + 3, 1.0f);
        const juce::Image image = GuiTest::PaintToImage(*mSelector);
        WidgetTest::SaveReference(image, "partialselector_" + std::to_string(width) + ".png");
        // Half a cell from an item's left edge falls inside the item and clear of the gap: 25 of
        // 46 pixels at width 200, 50 of 96 at width 400.
        const int cell = width / 4;
        EXPECT_EQ(GuiTest::Pixel(image, cell / 2, height / 2), kDefault.getARGB());
        EXPECT_EQ(GuiTest::Pixel(image, cell + cell / 2, height / 2), kActive.getARGB());
        EXPECT_EQ(GuiTest::Pixel(image, 3 * cell + cell / 2, height / 2), kSelected.getARGB());
    }
}

} // namespace
