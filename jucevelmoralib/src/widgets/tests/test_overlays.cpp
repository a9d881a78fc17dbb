/*
 * Tests the panels that open above an editor: the plain overlay, the titled window, the message
 * popup and the about panel. Each is attached to a parent and then loaded by
 * UpdateAfterChildrenLoading, which requires a SmartComponent as parent; until that has succeeded,
 * OpenComponent shows nothing. The tests open the overlays, close them through the transparent
 * panel, the Escape key, a button or a click, and check visibility, geometry and error texts.
 * Children have to be in place before loading, because the popup and the about panel look for
 * theirs at that point.
 */
#include "widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/widgets/dialogs/messagepopup.h"
#include "jucevelmoralib/src/widgets/containers/aboutpanel.h"
#include "jucevelmoralib/src/widgets/containers/atoplevelcomponent.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"

namespace {

using namespace Velmora::JuceVelmoraLib;
using Velmora::CException;
using WidgetTest::MouseAt;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Log = std::vector<std::string>;

class OverlayTest : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        parent.setSize(400, 300);
    }
    // Adds the overlay to the parent as the builder does and runs its loading step.
    template <class T>
    T* Attach(std::unique_ptr<T> overlay, int w, int h)
    {
        // The raw pointer stays usable after release() because the parent owns the overlay from
        // AddSmartChild on. Callers run UpdateAfterChildrenLoading on the returned pointer, by
        // which time the size set here is in place.
        T* raw = overlay.get();
        raw->setSize(w, h);
        parent.addAndMakeVisible(raw);
        parent.AddSmartChild(overlay.release());
        return raw;
    }
    // The text character is 0, so a key is described by its code and modifiers alone.
    static juce::KeyPress Key(int code, juce::ModifierKeys mods = {}) { return juce::KeyPress(code, mods, 0); }

    SmartComponent parent{"Parent"};
};

TEST_F(OverlayTest, ReadsTheFlagsWithTheirDefaults)
{
    GuiTest::XmlFragment none("<toplevel/>");
    const TopLevelAttributes d = ATopLevelComponent::GetTopLevelAttribute(none.Root());
    EXPECT_FALSE(d.closeOnClick || d.closeOnEscape || d.darkeningParent || d.resizeOnNewResOnly);
    EXPECT_TRUE(d.centerOnOpening);
    // Each flag gets the opposite of its default here, so an attribute that was never read would
    // show up.
    GuiTest::XmlFragment all("<toplevel close-on-click='1' close-on-escape='1' darkening-parent='1' "
                             "resize-on-new-res-only='1' center-on-opening='0'/>");
    const TopLevelAttributes a = ATopLevelComponent::GetTopLevelAttribute(all.Root());
    EXPECT_TRUE(a.closeOnClick && a.closeOnEscape && a.darkeningParent && a.resizeOnNewResOnly);
    EXPECT_FALSE(a.centerOnOpening);
}

TEST_F(OverlayTest, OpeningCentresAndSpreadsThePanelOverTheParent)
{
    auto* overlay = Attach(std::make_unique<ATopLevelComponent>("Pop", true, true, false, false, true), 100, 50);
    // Attach made the overlay visible. Hiding it first makes the opening a real change, and doing
    // so before the recording starts keeps this call out of the log.
    overlay->setVisible(false);
    overlay->UpdateAfterChildrenLoading();
    SmartComponent* panel = overlay->GetTransparentPanel();
    EXPECT_EQ(panel->getParentComponent(), &parent);
    EXPECT_EQ(panel->GetName(), "Pop_TransparentPanel");
    EXPECT_FALSE(panel->isVisible());
    Log log;
    for (const char* name : {"IsVisible", "VisibilityChanged", "SwitchToVisible"})
        WidgetTest::Record(*overlay, name, log);
    overlay->OpenComponent(std::string());
    // ElementsAre checks the order as well: the model is told first, then the visibility change,
    // then the switch.
    EXPECT_THAT(log, ElementsAre("IsVisible", "VisibilityChanged(1)", "SwitchToVisible"));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->getBounds(), juce::Rectangle<int>(0, 0, 400, 300));
    // Centred in the parent: (400 - 100) / 2 = 150 and (300 - 50) / 2 = 125.
    EXPECT_EQ(overlay->getPosition(), juce::Point<int>(150, 125));
    EXPECT_TRUE(overlay->isAlwaysOnTop());
    EXPECT_EQ(panel->GetBackgroundColour().getAlpha(), 0) << "transparent, but still catching clicks";
    EXPECT_TRUE(panel->hitTest(10, 10));
}

TEST_F(OverlayTest, PanelClickAndEscapeCloseAccordingToTheFlags)
{
    // Only the third flag differs from the overlay in the previous test. It darkens the parent:
    // the panel is black with alpha 127, about half, where it was fully transparent before.
    auto* overlay = Attach(std::make_unique<ATopLevelComponent>("Pop", true, true, true, false, true), 100, 50);
    overlay->UpdateAfterChildrenLoading();
    SmartComponent* panel = overlay->GetTransparentPanel();
    EXPECT_EQ(panel->GetBackgroundColour(), juce::Colours::black.withAlpha(static_cast<juce::uint8>(127)));
    overlay->OpenComponent({});
    panel->mouseDown(MouseAt(*panel, 5, 5));
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(CountMessages("Click on transparent panel Pop"), 1);

    overlay->OpenComponent({});
    // The result tells JUCE whether the key was used; false lets it travel on to the parent
    // component. Escape with Ctrl and a plain letter are both passed on, and only the bare Escape
    // is consumed.
    EXPECT_FALSE(overlay->keyPressed(Key(juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier)));
    EXPECT_TRUE(overlay->isVisible()) << "Escape with Ctrl does not close";
    EXPECT_FALSE(overlay->keyPressed(Key('a')));
    EXPECT_TRUE(overlay->keyPressed(Key(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(overlay->isVisible());

    // With the first two flags off, the same click and the same key leave the overlay open, and
    // Escape is reported as unused.
    auto* stays = Attach(std::make_unique<ATopLevelComponent>("Stay", false, false, false, false, true), 100, 50);
    stays->UpdateAfterChildrenLoading();
    stays->OpenComponent({});
    stays->GetTransparentPanel()->mouseDown(MouseAt(*stays->GetTransparentPanel(), 5, 5));
    EXPECT_FALSE(stays->keyPressed(Key(juce::KeyPress::escapeKey)));
    EXPECT_TRUE(stays->isVisible());
}

TEST_F(OverlayTest, KeepsItsRatioButNeverOutgrowsTheParent)
{
    auto* overlay = Attach(std::make_unique<ATopLevelComponent>("Pop", false, false, false, true, true), 100, 50);
    overlay->UpdateAfterChildrenLoading();
    // The ratio is height over width at loading, 50 / 100.
    EXPECT_FLOAT_EQ(overlay->GetRatio(), 0.5f);
    // The height passed in is overruled by the ratio: 300 * 0.5 = 150. For a width of 800 the
    // result would be 400, which is cut to the parent's 300.
    overlay->setSize(300, 50);
    EXPECT_EQ(overlay->getHeight(), 150);
    overlay->setSize(800, 50);
    EXPECT_EQ(overlay->getHeight(), 300) << "capped at the parent's height";
}

TEST_F(OverlayTest, ReLayoutOfAnOpenOverlayCentresItAgain)
{
    // JUCE reports a component as showing only if it and its ancestors are visible and the
    // outermost one is on the desktop, so the parent is put into a real window here.
    juce::Component window;
    window.setSize(400, 300);
    window.addChildComponent(parent);
    window.addToDesktop(0);
    window.setVisible(true);
    parent.setVisible(true);
    auto* overlay = Attach(std::make_unique<ATopLevelComponent>("Pop", false, false, false, false, true), 100, 50);
    overlay->UpdateAfterChildrenLoading();
    overlay->OpenComponent({});
    overlay->setSize(200, 100);
    // The new size is centred anew: (400 - 200) / 2 = 100 and (300 - 100) / 2 = 100.
    EXPECT_EQ(overlay->getPosition(), juce::Point<int>(100, 100));
    window.removeFromDesktop();
}

TEST_F(OverlayTest, AParentThatIsNoSmartComponentIsAnError)
{
    juce::Component plain;
    ATopLevelComponent overlay("Lost", false, false, false, false, true);
    // addChildComponent leaves the overlay hidden, the initial state of a JUCE component, so the
    // last check can tell whether OpenComponent showed it after the failed loading.
    plain.addChildComponent(overlay);
    try
    {
        overlay.UpdateAfterChildrenLoading();
        FAIL();
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("The parent component of toplevel Lost should be a smartcomponent"));
    }
    overlay.OpenComponent({});
    EXPECT_FALSE(overlay.isVisible()) << "opening before the parent is known does nothing";
}

TEST_F(OverlayTest, WindowCloseButtonGeometryAndClosing)
{
    GuiTest::XmlFragment fragment("<window window-title='Settings'/>");
    // Create returns an owning pointer to a base type. The ownership is released, cast to AWindow
    // and wrapped again so that Attach can pass it to the parent.
    auto* window = Attach(std::unique_ptr<AWindow>(dynamic_cast<AWindow*>(
                              AWindow::Create(fragment.Root(), "Win", mContext).release())),
                          200, 100);
    ASSERT_NE(window, nullptr);
    window->UpdateAfterChildrenLoading();
    Button* close = window->GetCloseButton();
    EXPECT_EQ(close->GetName(), "Win_Close");
    EXPECT_FALSE(close->IsToggle());
    // title-height 26: a 40 x 40 button at d = (26 - 40) / 2 = -7, overhanging the title bar.
    EXPECT_EQ(close->getBounds(), juce::Rectangle<int>(200 + 7 - 40, -7, 40, 40));
    EXPECT_EQ(close->GetText(), "\xEE\xA4\x85");
    // Title height over window height at loading, 26 / 100. Keeping it as a ratio lets the title
    // bar scale with the window.
    EXPECT_FLOAT_EQ(window->GetTitleRatio(), 0.26f);
    window->OpenComponent({});
    close->mouseDown(MouseAt(*close, 3, 3));
    // No real pointer is over the button in a test, so the hover is forced before the release,
    // which then counts as a click.
    close->SetForcedHover(true);
    close->mouseUp(MouseAt(*close, 3, 3));
    EXPECT_FALSE(window->isVisible());

    GuiTest::XmlFragment missing("<window/>");
    try
    {
        AWindow::Create(missing.Root(), "NoTitle", mContext);
        FAIL();
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("Attribute (window-title) required not defined"));
    }
}

TEST_F(OverlayTest, WindowPaintsItsTitleBarAndSeparatorAtTwoSizes)
{
    // A hidden close button cannot cover the right end of the separator, where pixels are compared
    // below.
    GuiTest::XmlFragment fragment("<window window-title='Title' title-height='20' show-close-button='0'/>");
    auto* window = Attach(std::unique_ptr<AWindow>(dynamic_cast<AWindow*>(
                              AWindow::Create(fragment.Root(), "Win", mContext).release())),
                          200, 100);
    window->UpdateAfterChildrenLoading();
    EXPECT_FALSE(window->GetCloseButton()->isVisible());
    const juce::uint32 titleBg = AColour::GetInstance()->GetColour("window-title-bg").getARGB();
    const juce::uint32 separator = AColour::GetInstance()->GetColour("window-title-text-inactive").getARGB();
    for (const auto& [w, h] : {std::pair{200, 100}, std::pair{400, 200}})
    {
        window->setSize(w, h);
        const juce::Image image = GuiTest::PaintToImage(*window);
        // The title bar grows with the window's height, so the line lies at 20 for 100 and at 40
        // for 200.
        const int line = h / 5; // 20 of 100
        EXPECT_EQ(GuiTest::Pixel(image, 2, 2), titleBg) << w;
        EXPECT_EQ(GuiTest::Pixel(image, 16, line), separator) << w;
        // The line runs from 16 to w - 17 inclusive. At a width of 200 that is 16 to 183, so the
        // pixels at 15 and 184 must show something else.
        EXPECT_EQ(GuiTest::Pixel(image, w - 17, line), separator) << w;
        EXPECT_NE(GuiTest::Pixel(image, 15, line), separator) << "the line keeps 16 pixels from each side";
        EXPECT_NE(GuiTest::Pixel(image, w - 16, line), separator);
        if (w == 400)
            WidgetTest::SaveReference(image, "window_400x200.png");
    }
}

// ---- message popup ----

class MessagePopupTest : public OverlayTest
{
protected:
    // Builds a popup with the children it looks up by name while loading, which is why they are
    // all added before Attach. The add lambda refers to the local popup and must not be used once
    // that has been moved.
    MessagePopup* Build()
    {
        auto popup = std::make_unique<MessagePopup>("Msg", true);
        popup->setSize(300, 200);
        auto add = [&](SmartComponent* child, juce::Rectangle<int> bounds) {
            child->setBounds(bounds);
            popup->addAndMakeVisible(child);
            popup->AddSmartChild(child);
        };
        add(new Button("MessagePopup Title", false), {0, 0, 300, 30});
        message = new SmartComponent("MessagePopup Message");
        message->SetFont(juce::Font(16.0f));
        add(message, {10, 40, 280, 60});
        // Three buttons 80 wide in steps of 90 start at x = 20, 110 and 200, which leaves a gap of
        // 10 between them.
        for (int i = 1; i <= 3; ++i)
            add(new Button("MessagePopup Buttons " + std::to_string(i), false), {20 + 90 * (i - 1), 160, 80, 30});
        MessagePopup* raw = Attach(std::move(popup), 300, 200);
        raw->UpdateAfterChildrenLoading();
        return raw;
    }
    // Owned by the popup and so valid as long as the parent holds that; kept to compare its height
    // with the popup's.
    SmartComponent* message = nullptr;
};

TEST_F(MessagePopupTest, ResetShowsOnlyOkAndAnyButtonCloses)
{
    MessagePopup* popup = Build();
    EXPECT_EQ(popup->GetTitleButton()->GetText(), "Info");
    EXPECT_EQ(popup->GetTitleButton()->GetIcon().iconText, "\xEE\xA4\x8E");
    EXPECT_TRUE(popup->GetButton(0)->isVisible());
    EXPECT_EQ(popup->GetButton(0)->GetText(), "Ok");
    EXPECT_FALSE(popup->GetButton(1)->isVisible());
    EXPECT_FALSE(popup->GetButton(2)->isVisible());
    int called = 0;
    // Buttons are indexed 0 to 2 although their component names count from 1 to 3. The index 3
    // used at the end of the test is therefore one too many and throws.
    popup->SetButton(1, "Retry", [&] { ++called; }, true);
    popup->OpenComponent({});
    popup->GetButton(1)->SetForcedHover(true);
    popup->GetButton(1)->mouseDown(MouseAt(*popup->GetButton(1), 2, 2));
    popup->GetButton(1)->mouseUp(MouseAt(*popup->GetButton(1), 2, 2));
    EXPECT_EQ(called, 1);
    EXPECT_FALSE(popup->isVisible());
    // Escape closes it as a click beside it does, without a button's action.
    popup->OpenComponent({});
    EXPECT_TRUE(popup->keyPressed(Key(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(called, 1);
    EXPECT_THROW(popup->SetButton(3, "x", [] {}, true), std::out_of_range);
}

TEST_F(MessagePopupTest, ALongerMessageGrowsThePopupAndButtonsKeepTheirDistanceFromTheBottom)
{
    MessagePopup* popup = Build();
    // The fixed part is the popup's height without the message area, 200 - 60 = 140 for the sizes
    // in Build. The gap runs from the top of the buttons to the bottom edge, 200 - 160 = 40.
    const int fixed = popup->GetFixedHeight();
    const int bottomGap = popup->getHeight() - popup->GetButton(0)->getY();
    popup->SetMessage("one line");
    const int oneLine = popup->getHeight();
    popup->SetMessage("a much longer message that needs several lines of text in a message area of this width, "
                      "so that it wraps at least three times");
    const int manyLines = popup->getHeight();
    EXPECT_GT(manyLines, oneLine + 20);
    EXPECT_EQ(popup->getHeight() - popup->GetButton(0)->getY(), bottomGap);
    EXPECT_EQ(popup->getHeight() - message->getHeight(), fixed);
    // The ratio has to follow the new height over the width of 300, because resizing an overlay
    // derives its height from the ratio and would otherwise bring the old one back.
    EXPECT_FLOAT_EQ(popup->GetRatio(), static_cast<float>(manyLines) / 300.0f);
}

TEST_F(MessagePopupTest, AMissingChildIsAnError)
{
    // No child is added at all, so loading stops at a mandatory one it cannot find.
    auto* popup = Attach(std::make_unique<MessagePopup>("Bare", true), 100, 100);
    try
    {
        popup->UpdateAfterChildrenLoading();
        FAIL();
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("Missing mandatory button in MessagePopup"));
    }
}

// ---- about panel ----

TEST_F(OverlayTest, AboutPanelFillsEmptyVersionTextsAndClosesOnAClick)
{
    auto panel = std::make_unique<AboutPanel>("About");
    // The content has a fixed name, while the texts inside it are named after the panel, here
    // "About" plus a suffix.
    auto* content = new SmartComponent("AboutPanel_Content");
    panel->addAndMakeVisible(content);
    panel->AddSmartChild(content);
    for (const char* suffix : {"_Version", "_Name", "_BuildArch"})
    {
        auto* child = new SmartComponent(std::string("About") + suffix);
        content->addAndMakeVisible(child);
        content->AddSmartChild(child);
    }
    // Set before loading, which fills only empty texts: this one survives while the other two are
    // filled in.
    content->FindSmartChild("About_Name", false)->SetText("Kept");
    AboutPanel* about = Attach(std::move(panel), 200, 100);
    about->UpdateAfterChildrenLoading();
    EXPECT_EQ(content->FindSmartChild("About_Version", false)->GetText(), AboutPanel::VersionText());
    EXPECT_EQ(content->FindSmartChild("About_Name", false)->GetText(), "Kept");
    EXPECT_EQ(content->FindSmartChild("About_BuildArch", false)->GetText(), "64");
    EXPECT_EQ(about->GetContent(), content);
    // No scrollable content was added; its absence gives null rather than an exception.
    EXPECT_EQ(about->GetScrollableContent(), nullptr);
    about->OpenComponent({});
    content->mouseUp(MouseAt(*content, 1, 1));
    EXPECT_FALSE(about->isVisible());
    // The panel covers the window: a click beside the content lands on the panel itself.
    about->OpenComponent({});
    about->mouseUp(MouseAt(*about, 1, 1));
    EXPECT_FALSE(about->isVisible());
}

} // namespace
