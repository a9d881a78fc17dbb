/*
 * Tests the confirmation button inside a small GUI built from XML, with a fake parameter set that
 * records edits as text. The fixture builds the GUI and finds the button and popup by title; the
 * tests then send mouse events to the button and pass the popup's answers directly to its click
 * handler. They check the edits, the state, the painted pixels and the behaviour without a popup.
 */
#include "../../tests/widgettestsupport.h"

#include "jucevelmoralib/src/widgets/dialogs/messagepopup.h"
#include "jucevelmoralib/src/widgets/buttons/confirmationbutton.h"

namespace {

using namespace Velmora::JuceVelmoraLib;
using WidgetTest::MouseAt;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The outer title must be "MessagePopup", since the button searches for that name.
const char* const kPopup = R"(
    <message-popup title="MessagePopup" x="300" y="200" w="300" h="200">
      <button title="MessagePopup Title" x="0" y="0" w="300" h="30"/>
      <smartcomponent title="MessagePopup Message" x="10" y="40" w="280" h="60"/>
      <button title="MessagePopup Buttons 1" x="10" y="160" w="80" h="30"/>
      <button title="MessagePopup Buttons 2" x="110" y="160" w="80" h="30"/>
      <button title="MessagePopup Buttons 3" x="210" y="160" w="80" h="30"/>
    </message-popup>)";

// Replaces the look-and-feel services for the length of a test and owns the builder whose
// components the lookups return.
class ConfirmationButtonTest : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        // Keeps the earlier services so that TearDown can put them back for the tests that follow.
        mSaved = WidgetTest::StubLookAndFeelServices();
        mRoot.setSize(800, 600);
    }
    void TearDown() override
    {
        // The builder goes first, while the stubbed services and the base fixture it was created
        // under are still in place.
        mBuilder.reset();
        DirovirarizOV::UIBuilderServices::Get() = mSaved;
        WidgetFixture::TearDown();
    }
    // Wraps the button's XML in a minimal GUI and returns whether it could be built; popup = false
    // leaves out the message popup to provoke the failure.
    bool Build(const std::string& button, bool popup = true)
    {
        mBuilder = std::make_unique<WidgetTest::FakeParamBuilder>(&mRoot, mParams);
        const std::string xml = "<rootnode><components x='0' y='0' w='800' h='600'>" + button +
                                (popup ? kPopup : "") + "</components></rootnode>";
        return mBuilder->BuildText(mDir / "build", xml);
    }
    // Finds the button by the title "Reset", so the XML given to Build must use it. The cast gives
    // null for another type.
    ConfirmationButton* Button() { return dynamic_cast<ConfirmationButton*>(mBuilder->FindComponent("Reset")); }
    MessagePopup* Popup() { return dynamic_cast<MessagePopup*>(mBuilder->FindComponent("MessagePopup")); }

    SmartComponent mRoot{"root"};
    std::unique_ptr<WidgetTest::FakeParamBuilder> mBuilder;
    DirovirarizOV::UIBuilderServices mSaved;
};

// Asks for action on release on purpose, to show that Create overrides it.
const char* const kButton = R"(<confirmationbutton title="Reset" x="10" y="10" w="80" h="30" param="p5"
    istrigonmousedown="0" info-text="Reset every step?"/>)";

TEST_F(ConfirmationButtonTest, ClickAsksAndOnlyOkPerformsTheClickOnce)
{
    ASSERT_TRUE(Build(kButton)) << mBuilder->GetLastError();
    ConfirmationButton* button = Button();
    MessagePopup* popup = Popup();
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->GetPopup(), popup);
    EXPECT_TRUE(button->IsClickOnMouseDown()) << "forced on whatever the element says";
    // Hidden beforehand, so that the popup being visible later can only come from the click.
    popup->setVisible(false);
    // Drops edits recorded while the GUI was built; the checks below count only what the clicks
    // cause.
    mParams.edits.clear();

    button->SetForcedHover(true);
    button->mouseDown(MouseAt(*button, 5, 5));
    button->mouseUp(MouseAt(*button, 5, 5));
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->GetTitleButton()->GetText(), "Warning");
    EXPECT_EQ(popup->GetMessage()->GetText(), "Reset every step?");
    EXPECT_EQ(popup->GetButton(0)->GetText(), "Ok");
    EXPECT_EQ(popup->GetButton(1)->GetText(), "Cancel");
    EXPECT_TRUE(mParams.edits.empty()) << "the click itself writes nothing";
    EXPECT_FALSE(button->GetState());

    // Answers through the popup's click handler, without a mouse event on the inner button.
    popup->onSmartComponentClicked(popup->GetButton(1), MouseAt(*popup->GetButton(1), 2, 2));
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(mParams.edits.empty()) << "Cancel changes nothing";
    EXPECT_FALSE(button->GetState());

    // Asks again after the cancel, which also shows that the earlier refusal left the button
    // usable.
    button->mouseDown(MouseAt(*button, 5, 5));
    button->mouseUp(MouseAt(*button, 5, 5));
    popup->onSmartComponentClicked(popup->GetButton(0), MouseAt(*popup->GetButton(0), 2, 2));
    EXPECT_FALSE(popup->isVisible());
    // Exactly one gesture on parameter 5 with the default on value 1. A second write on the
    // replayed release would add entries and fail the match.
    EXPECT_THAT(mParams.edits, ElementsAre("begin 5", "perform 5 1.0000", "end 5"));
    EXPECT_TRUE(button->GetState());
}

// Compares the background before and after a confirmed click, at 80 x 30 and 160 x 60 pixels.
TEST_F(ConfirmationButtonTest, PaintsItsStatesAtTwoSizes)
{
    ASSERT_TRUE(Build(R"(<confirmationbutton title="Reset" x="10" y="10" w="80" h="30" param="p5" bg-color="FF303848"
        bg-active-color="FFFFC020" text="Reset" info-text="Sure?"/>)"))
        << mBuilder->GetLastError();
    ConfirmationButton* button = Button();
    std::vector<juce::Image> off, on;
    for (int scale : {1, 2})
    {
        button->setSize(80 * scale, 30 * scale);
        off.push_back(GuiTest::PaintToImage(*button));
        WidgetTest::SaveReference(off.back(), "confirmationbutton_off_" + std::to_string(80 * scale) + ".png");
    }
    button->SetForcedHover(true);
    button->mouseDown(MouseAt(*button, 5, 5));
    button->mouseUp(MouseAt(*button, 5, 5));
    Popup()->onSmartComponentClicked(Popup()->GetButton(0), MouseAt(*Popup()->GetButton(0), 2, 2));
    // Removes the hover, so that the images show the plain on state as the earlier ones show the
    // plain off state.
    button->SetForcedHover(false);
    for (int scale : {1, 2})
    {
        button->setSize(80 * scale, 30 * scale);
        on.push_back(GuiTest::PaintToImage(*button));
        WidgetTest::SaveReference(on.back(), "confirmationbutton_on_" + std::to_string(80 * scale) + ".png");
    }
    for (std::size_t k = 0; k < 2; ++k)
    {
        // Index k belongs to scale k + 1, so the widths are 80 and 160.
        EXPECT_EQ(off[k].getWidth(), 80 * static_cast<int>(k + 1));
        EXPECT_EQ(GuiTest::Pixel(off[k], 2, 2), 0xFF303848u);
        EXPECT_EQ(GuiTest::Pixel(on[k], 2, 2), 0xFFFFC020u) << "confirmed: the on state shows";
    }
}

// A press on a disabled button must not even reach the question.
TEST_F(ConfirmationButtonTest, ADisabledButtonOpensNothing)
{
    ASSERT_TRUE(Build(kButton)) << mBuilder->GetLastError();
    Popup()->setVisible(false);
    Button()->setEnabled(false);
    Button()->mouseDown(MouseAt(*Button(), 5, 5));
    EXPECT_FALSE(Popup()->isVisible());
}

TEST_F(ConfirmationButtonTest, WithoutAPopupTheGuiFailsAndALaterButtonIgnoresClicks)
{
    // Without the popup, InitAfterAllGUILoaded throws, and its text ends up in the builder's last
    // error.
    EXPECT_FALSE(Build(kButton, false));
    EXPECT_THAT(mBuilder->GetLastError(), HasSubstr("Mandatory component MessagePopup not found"));

    // A button built apart from the GUI (a panel built later) knows no popup yet.
    GuiTest::XmlFragment fragment(R"(<confirmationbutton param="5" info-text="Sure?"/>)");
    // Create alone does not look for the popup, so the pointer is still null, unlike in a button
    // from a complete GUI.
    auto built = ConfirmationButton::Create(fragment.Root(), "Later", mContext);
    auto* later = dynamic_cast<ConfirmationButton*>(built.get());
    ASSERT_NE(later, nullptr);
    later->setSize(40, 20);
    mParams.edits.clear();
    later->SetForcedHover(true);
    later->mouseDown(MouseAt(*later, 2, 2));
    later->mouseUp(MouseAt(*later, 2, 2));
    EXPECT_TRUE(mParams.edits.empty());
    EXPECT_FALSE(later->GetState());
    // Only the press logs the warning; the release takes the base class path and adds no second
    // message.
    EXPECT_EQ(CountMessages("no MessagePopup known, click ignored"), 1);
}

} // namespace
