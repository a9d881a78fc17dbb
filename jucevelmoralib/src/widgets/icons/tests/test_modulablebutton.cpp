/*
 * Exercises ModulableButton through the XML factory, simulated clicks, parameter changes made from
 * the host side and painted pixels. Each test builds its button with Make, which goes through
 * ComponentRegistry, so parsing and parameter checks run as they would for a real element. The
 * fixture's mParams is the shared model: clicks write to it, SetFromHost changes it from outside,
 * and the tests read it back. The discrete counts and images prepared in SetUp must exist before
 * Make is called.
 */
#include "../../tests/widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/icons/modulablebutton.h"

namespace {

using namespace Velmora::JuceVelmoraLib;
using Velmora::CException;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using WidgetTest::MouseAt;

// Parameter 1 the on/off value, 2 the mod amount (2 items), 3 the feedback (4 items).
class ModulableButtonTest : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        // These counts are what the button's checks look at: two values for the mod amount, four
        // for the feedback. Parameter 5 gets no count here, and the failing case below relies on
        // that.
        mParams.discrete[2] = 2;
        mParams.discrete[3] = 4;
        // Each image is one flat colour, so a single pixel read from a painted button tells which
        // image was used.
        Png("modOn.png", 40, 20, juce::Colour(0xff40d040));
        Png("modOff.png", 40, 20, juce::Colour(0xff404040));
        Png("assignedOff.png", 40, 20, juce::Colour(0xff4040d0));
    }
    // The default argument gives a complete button with all three parameters; the validation test
    // passes shorter or wrong lists instead.
    std::unique_ptr<ModulableButton> Make(const std::string& params = "<multiple_params param='1'/>"
                                                                      "<multiple_params param='2'/>"
                                                                      "<multiple_params param='3'/>")
    {
        GuiTest::XmlFragment fragment("<modbutton img-on='modOn.png' img-off='modOff.png' "
                                      "img-assigned-off='assignedOff.png' mod-color='ffe88723'>" +
                                      params + "</modbutton>");
        auto created = DirovirarizOV::ComponentRegistry::Instance().Create("modbutton", fragment.Root(), "mod",
                                                                            mContext);
        std::unique_ptr<ModulableButton> button(dynamic_cast<ModulableButton*>(created.release()));
        button->setBounds(0, 0, 40, 20);
        return button;
    }
    void Click(ModulableButton& button)
    {
        button.SetForcedHover(true); // the release counts only over the button
        button.mouseDown(MouseAt(button, 10, 10));
        button.mouseUp(MouseAt(button, 10, 10));
    }
};

TEST_F(ModulableButtonTest, TheParametersAreChecked)
{
    // The cases fail in turn for a missing modulation parameter, a mod amount that is not a
    // two-value parameter, and a feedback parameter that reuses parameter 2, which has two values
    // where four are required.
    struct Case
    {
        const char* params;
        const char* message;
    } cases[] = {
        {"<multiple_params param='1'/>", "ModulableButton need a param for the on/off value and a param for the modulation."},
        {"<multiple_params param='1'/><multiple_params param='5'/>", "ModulableButton: Mod Amount must be a On/Off parameter."},
        {"<multiple_params param='1'/><multiple_params param='2'/><multiple_params param='2'/>",
         "ModulableButton: Feedback param must have 4 discrete values"},
    };
    for (const Case& c : cases)
    {
        try
        {
            Make(c.params);
            // Reached only when Make returns normally, so a check that stops throwing fails the
            // test and names the parameter list.
            ADD_FAILURE() << c.params;
        }
        catch (const CException& error)
        {
            EXPECT_THAT(error.what(), HasSubstr(c.message));
        }
    }
}

TEST_F(ModulableButtonTest, InAssignModeAClickTogglesOnlyTheModAmount)
{
    auto button = Make();
    std::vector<std::string> log;
    WidgetTest::Record(*button, "HasModulation", log);
    ModulationManagerDest& dest = *button;
    // Indices count the button's own parameter list from zero, so parameter 2 is index 1; the -1
    // below stands for no activation parameter.
    EXPECT_EQ(dest.GetAmountParamIdx(), 1);
    EXPECT_EQ(dest.GetActivatedParamIdx(), -1);
    EXPECT_FLOAT_EQ(dest.GetNeutralAmount(), 0.0f);

    dest.ShowModulation(true);
    EXPECT_TRUE(button->IsInModulationMode());
    Click(*button);
    EXPECT_FLOAT_EQ(mParams.values[2], 1.0f);
    EXPECT_FLOAT_EQ(mParams.values[1], 0.0f) << "the button's own parameter keeps its value";
    Click(*button);
    EXPECT_FLOAT_EQ(mParams.values[2], 0.0f);
    dest.ShowModulation(false);
    // Four notifications are expected over four actions: entering assign mode, a click that sets
    // the amount, a click that clears it, and leaving the mode.
    EXPECT_THAT(log, ElementsAre("HasModulation(0)", "HasModulation(1)", "HasModulation(0)", "HasModulation(0)"));

    Click(*button);
    EXPECT_FLOAT_EQ(mParams.values[1], 1.0f) << "outside assign mode the button switches itself";
    EXPECT_FLOAT_EQ(mParams.values[2], 0.0f);
}

TEST_F(ModulableButtonTest, AnAssignSourceDisablesTheButton)
{
    auto button = Make();
    // Four discrete values sit at 0, 1/3, 2/3 and 1 on the normalised scale, so 1/3 selects state
    // 1 and the 1.0 used further down selects state 3.
    mParams.SetFromHost(3, 1.0f / 3.0f); // "Not Assigned Off"
    EXPECT_EQ(button->GetFeedbackState(), 1);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_THAT(button->GetTooltip(), EndsWith(": Off (Controlled by an ASSIGN source)"));
    const juce::Image assigned = GuiTest::PaintToImage(*button);
    const juce::Colour shown(GuiTest::Pixel(assigned, 20, 10));
    // Only the dominance of blue is checked, with a margin, because disabled drawing may alter the
    // exact colour.
    EXPECT_GT(shown.getBlue(), shown.getRed() + 0x10) << "the assigned image, drawn as disabled";
    button->SetModulationMode(true);
    EXPECT_TRUE(button->isEnabled()) << "assign mode enables it";
    EXPECT_THAT(button->GetTooltip(), EndsWith(": Off, param2: Off"));
    button->SetModulationMode(false);
    mParams.SetFromHost(3, 1.0f); // "On"
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(ModulableButtonTest, TheModColourCoversAnAssignedButton)
{
    auto button = Make();
    button->SetModulationMode(true);
    mParams.SetFromHost(2, 1.0f);
    // The height is half the width, so (width / 2, width / 4) is the centre at both sizes: (20,
    // 10), then (40, 20).
    for (int width : {40, 80})
    {
        button->setBounds(0, 0, width, width / 2);
        const juce::Image image = GuiTest::PaintToImage(*button);
        WidgetTest::SaveReference(image, "modbutton_" + std::to_string(width) + ".png");
        EXPECT_EQ(GuiTest::Pixel(image, width / 2, width / 4), 0xffe88723u) << width;
    }
    button->SetModulationMode(false);
    const juce::Image plain = GuiTest::PaintToImage(*button);
    WidgetTest::SaveReference(plain, "modbutton_off.png");
    // The last loop pass left the button at 80 by 40, so (40, 20) is its centre. Parameter 2 is
    // still 1 here; leaving assign mode alone must bring the off image back.
    EXPECT_EQ(GuiTest::Pixel(plain, 40, 20), 0xff404040u);
}

} // namespace
