#include "../dirovirarizov/tests/guitestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dialogs/okcanceldialog.h"
#include "jucevelmoralib/src/dialogs/velmoradialog.h"

#include <functional>

namespace {

using Velmora::CException;
using Velmora::JuceVelmoraLib::IDialogModalRunner;
using Velmora::JuceVelmoraLib::OkCancelDialog;
using Velmora::JuceVelmoraLib::VelmoraDialog;

constexpr int kStillOpen = -99;

// Stands in for the modal loop: runs the script as if a person acted inside the loop, then
// answers the result given to ExitModal (kStillOpen when nothing closed the dialog).
class ScriptedRunner : public IDialogModalRunner
{
public:
    void EnterModal(juce::Component&) override
    {
        ++mEntered;
        mExited = false;
    }
    int RunModalLoop(juce::Component&) override
    {
        if (mScript)
            mScript();
        return mExited ? mResult : kStillOpen;
    }
    void ExitModal(juce::Component&, int result) override
    {
        if (mExited)
            return;
        mExited = true;
        mResult = result;
    }

    std::function<void()> mScript;
    int mEntered = 0;
    bool mExited = false;
    int mResult = 0;
};

class DialogTest : public GuiTest::LoggedTest
{
protected:
    ScriptedRunner mRunner;
    GuiTest::UIBuilderContext mContext;
};

TEST_F(DialogTest, ButtonRowIsRightAligned)
{
    struct Case
    {
        int mWidth;
        int mButtonWidth;
        std::vector<int> mX;
    };
    const std::vector<Case> cases = {{300, 80, {0, 100, 200}}, {250, 63, {1, 84, 167}}, {500, 80, {200, 300, 400}}};
    for (const Case& c : cases)
    {
        VelmoraDialog dialog("d", c.mWidth, 120, nullptr);
        for (const char* text : {"b0", "b1", "b2"})
            dialog.AddButton(text, [](VelmoraDialog&) { return true; });
        for (std::size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(dialog.GetButton(i)->getBounds(), juce::Rectangle<int>(c.mX[i], 120 - 32 + 5, c.mButtonWidth, 22))
                << c.mWidth << " button " << i;
        }
    }
}

TEST_F(DialogTest, DescriptionAndStackedEditors)
{
    VelmoraDialog dialog("d", 400, 200, nullptr);
    dialog.SetDescription("Hello", -1);
    EXPECT_EQ(dialog.GetDescriptionLabel().getBounds(), juce::Rectangle<int>(10, 5, 380, 200 - 32 - 5));
    dialog.SetDescription("Short", 40);
    dialog.AddTextEditor("name", "Name", "abc", nullptr);
    dialog.AddTextEditor("other", "Other", "", nullptr);
    EXPECT_EQ(dialog.GetTextEditor(0)->getBounds(), juce::Rectangle<int>(100, 50, 200, 25));
    EXPECT_EQ(dialog.GetTextEditor(1)->getBounds(), juce::Rectangle<int>(100, 80, 200, 25));
    EXPECT_EQ(dialog.GetEditLength(), 32);
    dialog.SetDescription("", 40);
    EXPECT_EQ(dialog.GetDescriptionLabel().getWidth(), 0);
    EXPECT_EQ(dialog.GetDescriptionLabel().getHeight(), 0);
}

TEST_F(DialogTest, ModalResultsThroughTheSeam)
{
    GUI_TEST_SKIP_WITHOUT_DESKTOP();
    struct Case
    {
        const char* mLabel;
        std::function<void(VelmoraDialog&)> mAct;
        int mResult;
    };
    const std::vector<Case> cases = {
        {"second button accepts", [](VelmoraDialog& d) { d.GetButton(1)->triggerClick(); }, 1},
        {"first button refuses, then the close button",
         [](VelmoraDialog& d) {
             d.GetButton(0)->triggerClick();
             d.GetWindow()->closeButtonPressed();
         },
         -1},
        {"CloseComponent", [](VelmoraDialog& d) { d.CloseComponent(""); }, -1},
    };
    for (const Case& c : cases)
    {
        VelmoraDialog dialog("d", 300, 120, nullptr);
        dialog.SetModalRunner(&mRunner);
        int refused = 0;
        dialog.AddButton("No", [&](VelmoraDialog&) {
            ++refused;
            return false;
        });
        dialog.AddButton("Yes", [](VelmoraDialog&) { return true; });
        mRunner.mScript = [&] {
            // The click of "No" must not end the modal state.
            ASSERT_NE(dialog.GetWindow(), nullptr);
            ASSERT_TRUE(dialog.isVisible());
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
            c.mAct(dialog);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        };
        EXPECT_EQ(dialog.ShowInWindow(), c.mResult) << c.mLabel;
        EXPECT_EQ(dialog.GetWindow(), nullptr) << c.mLabel;
        EXPECT_FALSE(dialog.isVisible()) << c.mLabel;
    }
}

TEST_F(DialogTest, ToolkitModalLoopReturnsTheButtonIndex)
{
    GUI_TEST_SKIP_WITHOUT_DESKTOP();
    VelmoraDialog dialog("d", 300, 120, nullptr);
    dialog.AddButton("No", [](VelmoraDialog&) { return false; });
    dialog.AddButton("Yes", [](VelmoraDialog&) { return true; });
    juce::MessageManager::callAsync([&] {
        dialog.GetButton(0)->triggerClick();
        juce::MessageManager::callAsync([&] { dialog.GetButton(1)->triggerClick(); });
    });
    EXPECT_EQ(dialog.ShowInWindow(), 1);
    EXPECT_EQ(dialog.GetWindow(), nullptr);
    juce::MessageManager::callAsync([&] { dialog.GetWindow()->closeButtonPressed(); });
    EXPECT_EQ(dialog.ShowInWindow(), -1);
}

TEST_F(DialogTest, ValuesAreCollectedOnClose)
{
    GUI_TEST_SKIP_WITHOUT_DESKTOP();
    VelmoraDialog dialog("d", 300, 120, nullptr);
    dialog.SetModalRunner(&mRunner);
    int toggled = 0;
    dialog.AddToggleButton("mute", "Mute", [&](VelmoraDialog&) { ++toggled; });
    dialog.AddComboBox("mode", {"One", "Two"}, 2);
    dialog.AddTextEditor("name", "Name", "Lead", nullptr);
    dialog.AddButton("Ok", [](VelmoraDialog&) { return true; });
    mRunner.mScript = [&] {
        dialog.GetToggleButton(0)->triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        dialog.GetButton(0)->triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    };
    EXPECT_EQ(dialog.ShowInWindow(), 0);
    EXPECT_EQ(toggled, 1);
    EXPECT_EQ(dialog.GetAttributeValue("mute"), "1");
    EXPECT_EQ(dialog.GetAttributeValue("mode"), "Two");
    EXPECT_EQ(dialog.GetAttributeValue("name"), "Lead");
    mRunner.mScript = [&] { dialog.CloseComponent(""); };
    dialog.GetToggleButton(0)->setToggleState(false, juce::dontSendNotification);
    EXPECT_EQ(dialog.ShowInWindow(), -1);
    EXPECT_EQ(dialog.GetAttributeValue("mute"), "0");
    EXPECT_EQ(dialog.GetAttributeValue("volume"), "");
    EXPECT_EQ(CountMessages("Attribute volume not found for dialog d"), 1);
}

TEST_F(DialogTest, NonModalDialogClosesThroughTheMessageQueue)
{
    GUI_TEST_SKIP_WITHOUT_DESKTOP();
    GuiTest::XmlFragment xml(R"(<dialog title="nm" window-title="Options" modal="0" darkening-parent="1"/>)");
    std::unique_ptr<VelmoraDialog> dialog = VelmoraDialog::Create(xml.Root(), mContext);
    GuiTest::SmartComponent parent("parent");
    parent.setSize(400, 300);
    parent.addAndMakeVisible(dialog.get());
    dialog->setSize(300, 120);
    dialog->UpdateAfterChildrenLoading();
    dialog->AddToggleButton("mute", "Mute", nullptr);
    dialog->AddButton("Close", [](VelmoraDialog&) { return true; });
    dialog->OpenComponent(""); // returns at once
    ASSERT_NE(dialog->GetWindow(), nullptr);
    EXPECT_TRUE(dialog->GetTransparentPanel().isVisible());
    EXPECT_EQ(dialog->GetTransparentPanel().GetBackgroundColour().getARGB(), 0x7f000000u);
    dialog->GetToggleButton(0)->setToggleState(true, juce::dontSendNotification);
    dialog->GetWindow()->closeButtonPressed();
    EXPECT_NE(dialog->GetWindow(), nullptr); // deleted only once the posted message is handled
    EXPECT_EQ(dialog->GetAttributeValue("mute"), "1");
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(dialog->GetWindow(), nullptr);
    EXPECT_FALSE(dialog->GetTransparentPanel().isVisible());
}

TEST_F(DialogTest, CreateAndLoadingErrors)
{
    GuiTest::XmlFragment missing(R"(<dialog title="x"/>)");
    EXPECT_THROW(VelmoraDialog::Create(missing.Root(), mContext), CException);
    GuiTest::XmlFragment xml(R"(<dialog title="x" window-title="T" padding-w="40px" comp-h="12" edit-length="20"/>)");
    auto dialog = VelmoraDialog::Create(xml.Root(), mContext);
    EXPECT_EQ(dialog->GetTitle(), "T");
    EXPECT_EQ(dialog->GetPaddingW(), 40);
    EXPECT_EQ(dialog->GetCompH(), 12.0f);
    EXPECT_EQ(dialog->GetEditLength(), 20);
    EXPECT_TRUE(dialog->IsModal());
    juce::Component plain;
    plain.addChildComponent(dialog.get());
    try
    {
        dialog->UpdateAfterChildrenLoading();
        FAIL() << "no exception";
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), testing::HasSubstr("The parent component of toplevel x should be a smartcomponent"));
    }
    plain.removeChildComponent(dialog.get());
}

TEST_F(DialogTest, OkCancelResultsAndNameValidation)
{
    GUI_TEST_SKIP_WITHOUT_DESKTOP();
    GuiTest::XmlFragment xml(R"(<okcanceldialog title="oc" window-title="Save" label="Name it"/>)");
    {
        std::unique_ptr<OkCancelDialog> dialog = OkCancelDialog::Create(xml.Root(), mContext);
        dialog->SetModalRunner(&mRunner);
        EXPECT_EQ(dialog->GetButton(0)->getButtonText(), "Don't show this again");
        EXPECT_FALSE(dialog->GetButton(0)->isVisible());
        EXPECT_EQ(dialog->GetCancelButton()->getButtonText(), "Cancel");
        EXPECT_EQ(dialog->GetOkButton()->getButtonText(), "Ok");
        mRunner.mScript = [&] { dialog->GetOkButton()->triggerClick(); juce::MessageManager::getInstance()->runDispatchLoopUntil(1); };
        EXPECT_EQ(dialog->ShowInWindow(), 2);
        mRunner.mScript = [&] { dialog->GetCancelButton()->triggerClick(); juce::MessageManager::getInstance()->runDispatchLoopUntil(1); };
        EXPECT_EQ(dialog->ShowInWindow(), 1);
    }

    int accepted = 0;
    OkCancelDialog dialog("save", "Save the curve", [&](Velmora::JuceVelmoraLib::VelmoraDialog&) {
        ++accepted;
        return true;
    }, "Save", "", nullptr, "");
    dialog.SetModalRunner(&mRunner);
    EXPECT_EQ(dialog.GetOkButton()->getButtonText(), "Save");
    dialog.AddTextEditor("name", "Name", "", nullptr);
    juce::TextEditor& editor = *dialog.GetTextEditor(0);
    const std::string tooLong(33, 'a');
    mRunner.mScript = [&] {
        editor.setInputRestrictions(0); // paste past the editor's own limit
        editor.setText(juce::String(tooLong), true);
        dialog.GetOkButton()->triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        EXPECT_FALSE(mRunner.mExited);
        EXPECT_FALSE(dialog.GetOkButton()->isEnabled());
        EXPECT_FALSE(dialog.GetDescriptionLabel().getText().isEmpty());
        EXPECT_EQ(dialog.GetDescriptionLabel().findColour(juce::Label::textColourId), juce::Colours::red);
        editor.setText("Short", false);
        dialog.textEditorTextChanged(editor);
        EXPECT_TRUE(dialog.GetOkButton()->isEnabled());
        dialog.textEditorReturnKeyPressed(editor); // clicks Ok
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    };
    EXPECT_EQ(dialog.ShowInWindow(), 2);
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(dialog.GetAttributeValue("name"), "Short");

    mRunner.mScript = [&] {
        dialog.textEditorEscapeKeyPressed(editor);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    };
    EXPECT_EQ(dialog.ShowInWindow(), 1);
    EXPECT_EQ(accepted, 1);
}

} // namespace
