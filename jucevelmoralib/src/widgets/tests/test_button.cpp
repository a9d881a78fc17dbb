/*
 * Tests the button on its own, without a builder: attribute parsing, image loading, the click
 * logic, hit testing, painting and icon layout. The fixture creates a button from an XML fragment
 * and records its toggle signals as text in a log, while a listener counts the clicks. Most
 * behaviour tests then press and release through Click and compare the log, so they check the
 * order of the signals as well as their values. Hover is forced, since no real pointer is
 * involved.
 */
#include "widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"

#include <boost/any.hpp>

namespace {

using namespace Velmora::JuceVelmoraLib;
using Velmora::CException;
using WidgetTest::MouseAt;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Log = std::vector<std::string>;

const juce::ModifierKeys kLeft(juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys kRight(juce::ModifierKeys::rightButtonModifier);

// Counts the clicks a component reports to its listeners.
class ClickCounter : public DirovirarizOV::ISmartComponentListener
{
public:
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override { ++clicks; }
    int clicks = 0;
};

class ButtonTest : public WidgetTest::WidgetFixture
{
protected:
    std::unique_ptr<Button> Make(const std::string& xml)
    {
        GuiTest::XmlFragment fragment(xml);
        auto component = Button::Create(fragment.Root(), "b", mContext);
        auto* button = dynamic_cast<Button*>(component.get());
        EXPECT_NE(button, nullptr);
        // The cast pointer is handed to another unique_ptr below; without the release both would
        // delete the same button.
        component.release();
        std::unique_ptr<Button> owned(button);
        // A button without a size from its description or images gets 20 by 10, so that the clicks
        // at 2, 2 fall inside it. Image buttons keep the size of their image.
        if (owned->getWidth() == 0)
            owned->setSize(20, 10);
        owned->UpdateAfterChildrenLoading();
        // Connected after the loading step, so signals sent during set-up do not appear in the
        // log.
        for (const char* name : {"ToggleStateChanged", "ToggleOn", "ToggleOff", "ToggleStatus"})
            WidgetTest::Record(*owned, name, log);
        owned->AddSmartComponentListener(&clicks);
        return owned;
    }
    // A press and release; inside means the pointer is still over the button at the release.
    void Click(Button& button, bool inside, juce::ModifierKeys mods = kLeft)
    {
        button.SetForcedHover(true);
        button.mouseDown(MouseAt(button, 2, 2, mods));
        // The hover is changed between press and release, as when the pointer is dragged off. For
        // a release outside, x = 200 also lies beyond the default width of 20.
        button.SetForcedHover(inside);
        button.mouseUp(MouseAt(button, inside ? 2.0f : 200.0f, 2, mods));
        button.SetForcedHover(false);
    }
    void CallSlot(Button& button, const std::string& name)
    {
        DirovirarizOV::SignalSlotEntry entry;
        // In a helper, a failed ASSERT only leaves the helper and the test goes on. The cast below
        // needs the exact type std::function<void()> and throws for a slot of any other signature.
        ASSERT_TRUE(button.GetSlot(name, entry));
        boost::any_cast<std::function<void()>>(entry.mValue)();
    }

    Log log;
    ClickCounter clicks;
};

TEST_F(ButtonTest, ImagePathExpandsToTheFourStateImagesAndExplicitImagesOverrideIt)
{
    struct Case
    {
        const char* xml;
        const char* on;
        const char* hoverOn;
        const char* off;
        const char* hoverOff;
    };
    // A hover image that is not given falls back to the image of its state: in the third case
    // img-on replaces both "on" images, while in the fourth img-hover-off changes only its own.
    // Without img-path an image that is not given stays empty, as the last case shows for "on".
    const Case cases[] = {
        {"<button img-path='w/B'/>", "w/BOn.png", "w/BHoverOn.png", "w/BOff.png", "w/BHoverOff.png"},
        {"<button img-path='w/B' no-hover-img='1'/>", "w/BOn.png", "w/BOn.png", "w/BOff.png", "w/BOff.png"},
        {"<button img-path='w/B' img-on='x.png'/>", "x.png", "x.png", "w/BOff.png", "w/BHoverOff.png"},
        {"<button img-path='w/B' img-hover-off='h.png'/>", "w/BOn.png", "w/BHoverOn.png", "w/BOff.png", "h.png"},
        {"<button img-off='o.png' img-hover-on='ho.png'/>", "", "ho.png", "o.png", "o.png"},
    };
    for (const Case& c : cases)
    {
        GuiTest::XmlFragment fragment(c.xml);
        // This only reads attributes and builds names, so none of the files has to exist.
        const ButtonToggleAttributes a = Button::GetToggleAttribute(fragment.Root(), "button", mContext);
        EXPECT_EQ(a.imgOn, c.on) << c.xml;
        EXPECT_EQ(a.imgHoverOn, c.hoverOn) << c.xml;
        EXPECT_EQ(a.imgOff, c.off) << c.xml;
        EXPECT_EQ(a.imgHoverOff, c.hoverOff) << c.xml;
    }
}

TEST_F(ButtonTest, TheFourGeneratedStateImagesLoadThroughImagePath)
{
    for (const char* state : {"On", "Off", "HoverOn", "HoverOff"})
        Png(std::string("w/B") + state + ".png", 8, 4, juce::Colours::red);
    auto button = Make("<button img-path='w/B'/>");
    for (const char* name : {"img-on", "img-off", "img-hover-on", "img-hover-off"})
        EXPECT_TRUE(button->HasNamedImage(name)) << name;
    EXPECT_FALSE(button->HasNamedImage("img-disable"));
    EXPECT_EQ(button->getWidth(), 8) << "the size comes from the \"on\" image";
    EXPECT_EQ(button->getHeight(), 4);

    GuiTest::XmlFragment missing("<button img-path='w/Missing'/>");
    try
    {
        Button::Create(missing.Root(), "gone", mContext);
        FAIL() << "a missing image must fail";
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("Can't find image for button gone"));
    }
}

TEST_F(ButtonTest, MonostableSwitchesOnAtThePressAndOffAtTheRelease)
{
    auto button = Make("<button monostable='1'/>");
    button->mouseDown(MouseAt(*button, 2, 2));
    EXPECT_THAT(log, ElementsAre("ToggleStateChanged(1)", "ToggleOn", "ToggleStatus(1)"));
    EXPECT_EQ(clicks.clicks, 1) << "reported on press";
    log.clear();
    // Forced just before the release, to show that the button switches off and reports no second
    // click even with the pointer still over it.
    button->SetForcedHover(true);
    button->mouseUp(MouseAt(*button, 2, 2));
    EXPECT_THAT(log, ElementsAre("ToggleStateChanged(0)", "ToggleOff", "ToggleStatus(0)"));
    EXPECT_EQ(clicks.clicks, 1) << "not reported again on release";
}

// With the press ignored, the release finds the button already off, so only its status is reported
// and no change.
TEST_F(ButtonTest, MonostableWithoutTriggerOnPressNeverSwitchesOn)
{
    auto button = Make("<button monostable='1' istrigonmousedown='0'/>");
    Click(*button, true);
    EXPECT_THAT(log, ElementsAre("ToggleStatus(0)"));
    EXPECT_EQ(clicks.clicks, 1) << "reported on release";
}

TEST_F(ButtonTest, ToggleReleasedOutsideNeitherTogglesNorReportsAClick)
{
    auto button = Make("<button/>");
    Click(*button, false);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(clicks.clicks, 0);
    Click(*button, true);
    EXPECT_THAT(log, ElementsAre("ToggleStateChanged(1)", "ToggleOn", "ToggleStatus(1)"));
    EXPECT_EQ(clicks.clicks, 1);
}

// The restriction applies to toggling, not to reporting: the listener counts both clicks, while
// the log stays empty after the left one.
TEST_F(ButtonTest, RightClickOnlyIgnoresLeftClicksButReportsThem)
{
    auto button = Make("<button right-click-only='1'/>");
    Click(*button, true, kLeft);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(clicks.clicks, 1);
    Click(*button, true, kRight);
    EXPECT_THAT(log, ElementsAre("ToggleStateChanged(1)", "ToggleOn", "ToggleStatus(1)"));
    EXPECT_EQ(clicks.clicks, 2);
}

TEST_F(ButtonTest, SlotsSwitchAndSwitchingOnAgainOnlyReportsTheStatus)
{
    auto button = Make("<button/>");
    CallSlot(*button, "SwitchOn");
    // Drops the signals of the first switch, so the log shows only what repeating it adds.
    log.clear();
    CallSlot(*button, "SwitchOn");
    EXPECT_THAT(log, ElementsAre("ToggleStatus(1)"));
    log.clear();
    CallSlot(*button, "InverseToggleState");
    EXPECT_THAT(log, ElementsAre("ToggleStateChanged(0)", "ToggleOff", "ToggleStatus(0)"));
    log.clear();
    // Once the interface is loaded the button announces its current state, so connected components
    // can follow it although nothing has changed.
    button->InitAfterAllGUILoaded(nullptr);
    EXPECT_THAT(log, ElementsAre("ToggleStatus(0)"));
}

TEST_F(ButtonTest, DisabledButtonIgnoresTheMouseEntirely)
{
    auto button = Make("<button monostable='1'/>");
    button->setEnabled(false);
    Click(*button, true);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(clicks.clicks, 0);
}

TEST_F(ButtonTest, AlphaHitTestThresholdIs64Of255)
{
    // Left half alpha 63, right half alpha 64; drawn over a button twice the image's size.
    Png("hit.png", 10, 10, [](int x, int) { return juce::Colour::fromRGBA(255, 0, 0, x < 5 ? 63 : 64); });
    auto button = Make("<button img-on='hit.png' img-off='hit.png'/>");
    button->setSize(20, 20);
    // The 10 pixel image is stretched to 20, so x = 9 falls on image column 4 with alpha 63 and x
    // = 10 on column 5 with alpha 64. The limit itself therefore counts as a hit.
    EXPECT_FALSE(button->hitTest(9, 10));
    EXPECT_TRUE(button->hitTest(10, 10));
    button->SetAlphaHitTest(false);
    EXPECT_TRUE(button->hitTest(9, 10));

    auto plain = Make("<button/>");
    EXPECT_FALSE(plain->hitTest(5, 5)) << "no image, transparent background";
    // For a background colour an alpha of 1 is enough: the limit of 64 applies to images only.
    plain->SetBackgroundColour(juce::Colours::black.withAlpha(static_cast<juce::uint8>(1)));
    EXPECT_TRUE(plain->hitTest(5, 5));
}

TEST_F(ButtonTest, DescriptionErrors)
{
    // 0x00FFFFFF is the default value of these colours, so a description that gives it explicitly
    // is rejected.
    const std::pair<const char*, const char*> cases[] = {
        {"<button text-color-active='0x00FFFFFF'/>",
         "Cannot use transparentwhite colour for attribute text-color-active on component buttonas it is the default value"},
        {"<button hover-active-color='0x00FFFFFF'/>",
         "Cannot use transparentwhite colour for attribute hover-active-color on component buttonas it is the default value"},
        {"<button monostable='yes'/>", "monostable"},
    };
    for (const auto& [xml, message] : cases)
    {
        GuiTest::XmlFragment fragment(xml);
        try
        {
            Button::GetToggleAttribute(fragment.Root(), "button", mContext);
            // Records the failure and carries on, so the remaining cases still run; FAIL would
            // leave the test here.
            ADD_FAILURE() << xml;
        }
        catch (const CException& error)
        {
            EXPECT_THAT(error.what(), HasSubstr(message)) << xml;
        }
    }
    GuiTest::XmlFragment margins("<icon-button icon-margin='2' icon-margin-after='3'/>");
    try
    {
        Button::GetIconAttribute(margins.Root(), "icon-button", mContext);
        ADD_FAILURE();
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(),
                    HasSubstr("icon-button: Can't set icon-margin if icon-margin-before or icon-margin-after is set."));
    }
}

TEST_F(ButtonTest, AnExceptionFromAConnectedSlotStaysInsideTheMouseHandler)
{
    auto button = Make("<button monostable='1'/>");
    DirovirarizOV::SignalSlotEntry entry;
    ASSERT_TRUE(button->GetSignal("ToggleOn", entry));
    boost::any_cast<DirovirarizOV::SignalVoid*>(entry.mValue)->connect([] { throw CException("boom", "test", 1); });
    // A monostable button sends ToggleOn at the press, so this one call reaches the throwing slot.
    // The exception has to end up in the message log, where it is counted once.
    EXPECT_NO_THROW(button->mouseDown(MouseAt(*button, 1, 1)));
    EXPECT_EQ(CountMessages("boom"), 1);
    button->setSize(-0, 0);
    // Painting a button of zero size must not throw either.
    EXPECT_NO_THROW(GuiTest::PaintToImage(*button));
}

TEST_F(ButtonTest, StateImagesPaintOverTheWholeButtonAtTwoSizes)
{
    Png("s/On.png", 8, 4, juce::Colours::red);
    Png("s/Off.png", 8, 4, juce::Colours::blue);
    // The path is a plain prefix, so "s/" leads to s/On.png and s/Off.png. Without hover images
    // the two hover files are not needed.
    auto button = Make("<button img-path='s/' no-hover-img='1'/>");
    for (const auto& [w, h] : {std::pair{20, 10}, std::pair{60, 30}})
    {
        button->setSize(w, h);
        button->SetState(false);
        juce::Image off = GuiTest::PaintToImage(*button);
        // Pixels near opposite corners show that the 8 by 4 image is stretched over the whole
        // button and not drawn at its own size. They are compared as alpha, red, green, blue.
        EXPECT_EQ(GuiTest::Pixel(off, 1, 1), 0xFF0000FFu);
        EXPECT_EQ(GuiTest::Pixel(off, w - 2, h - 2), 0xFF0000FFu);
        button->SetState(true);
        juce::Image on = GuiTest::PaintToImage(*button);
        EXPECT_EQ(GuiTest::Pixel(on, w / 2, h / 2), 0xFFFF0000u);
        EXPECT_EQ(GuiTest::Pixel(on, w - 2, 1), 0xFFFF0000u);
        if (w == 60)
            WidgetTest::SaveReference(on, "button_on_60x30.png");
    }
}

TEST_F(ButtonTest, HoverTintsTheImageAndDisabledShowsTheDisabledImage)
{
    // The four state images are the same blue, so a difference under hover can only come from the
    // tint and not from another image.
    Png("t/On.png", 4, 4, juce::Colours::blue);
    Png("t/Off.png", 4, 4, juce::Colours::blue);
    Png("t/HoverOn.png", 4, 4, juce::Colours::blue);
    Png("t/HoverOff.png", 4, 4, juce::Colours::blue);
    Png("t/Disabled.png", 4, 4, juce::Colours::lime);
    auto button = Make("<button img-path='t/' img-disable='t/Disabled.png'/>");
    button->setSize(20, 20);
    // An alpha of 0x44 is 68 of 255, about 27 percent, weak enough for the blue to stay dominant.
    button->GetColourRef() = juce::Colours::white.withAlpha(static_cast<juce::uint8>(0x44)); // "hover-color"
    const juce::uint32 plain = GuiTest::Pixel(GuiTest::PaintToImage(*button), 10, 10);
    EXPECT_EQ(plain, 0xFF0000FFu);
    button->SetForcedHover(true);
    const juce::uint32 hovered = GuiTest::Pixel(GuiTest::PaintToImage(*button), 10, 10);
    EXPECT_NE(hovered, plain) << "the hover colour tints the image";
    EXPECT_GT(hovered & 0xFFu, 0x80u) << "still mostly blue";
    button->SetForcedHover(false);
    button->setEnabled(false);
    const juce::uint32 disabled = GuiTest::Pixel(GuiTest::PaintToImage(*button), 10, 10);
    EXPECT_GT((disabled >> 8) & 0xFFu, 0x20u) << "the disabled image (green), greyed";
    // Equal blue and red leave only grey and green, so the blue state image is not showing
    // through.
    EXPECT_EQ(disabled & 0xFFu, (disabled >> 16) & 0xFFu) << "no blue left beyond the grey";
}

TEST_F(ButtonTest, IconLayoutFollowsTheWidth)
{
    GuiTest::XmlFragment fragment("<icon-button icon-text='\xEE\xA4\x85' icon-font='Roboto-Regular.ttf' icon-fontsize='12'/>");
    auto component = Button::Create(fragment.Root(), "icon", mContext);
    // Here component keeps the ownership and button only points into it, unlike in Make.
    auto* button = dynamic_cast<Button*>(component.get());
    ASSERT_NE(button, nullptr);
    button->setSize(40, 20);
    button->UpdateAfterChildrenLoading();
    const juce::Rectangle<int> narrow = button->GetIconBounds();
    EXPECT_EQ(narrow.getHeight(), 20);
    EXPECT_EQ(narrow.getX(), (40 - narrow.getWidth()) / 2) << "no text: the icon is centred";
    // No second loading step follows, so the resize alone has to lay out the icon again.
    button->setSize(80, 40);
    const juce::Rectangle<int> wide = button->GetIconBounds();
    EXPECT_EQ(wide.getHeight(), 40);
    // The width goes from 40 to 80, so the icon should double as well; the tolerance of 2 pixels
    // leaves room for rounding.
    EXPECT_NEAR(wide.getWidth(), 2 * narrow.getWidth(), 2) << "the icon font scales with the width";
    EXPECT_EQ(wide.getX(), (80 - wide.getWidth()) / 2);
    EXPECT_EQ(button->GetCornerFlags(), ADrawable::kCornerAll);
}

} // namespace
