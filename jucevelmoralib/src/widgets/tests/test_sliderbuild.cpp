// The slider and keyboard elements built by the UI builder from a GUI description, with the
// generated images.

#include "slidertestsupport.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/widgets/keyboards/keyboard.h"
#include "jucevelmoralib/src/widgets/sliders/slider.h"
#include "jucevelmoralib/src/widgets/sliders/sliderregistration.h"
#include "jucevelmoralib/src/widgets/keyboards/softkeyboard.h"

namespace {

using namespace SliderTest;
using namespace Velmora::JuceVelmoraLib;
using namespace Velmora::JuceVelmoraLib::DirovirarizOV;

// A UI builder whose parameter controllers work on a Parameters object supplied by the test, so a
// test can preset values before the build and read back what the widgets write.
class Builder : public UIBuilder
{
public:
    // The two null pointers and the 0 go straight to the base class. Parameters is kept by
    // reference, so it has to outlive the builder.
    Builder(SmartComponent* root, Parameters& parameters)
        : UIBuilder(nullptr, nullptr, root, 0)
        , mParameters(parameters)
    {
    }
    IParameterController* CreateParameterController(std::uint32_t id, SmartComponent*, IViewControlled* view) override
    {
        // Handed out as a raw pointer. The builder keeps no record of the controller and does not
        // delete it.
        return new Controller(id, view, mParameters);
    }
    void Rebind(IParameterController* controller, std::uint32_t id) override { controller->SetParamId(id); }

private:
    Parameters& mParameters;
};

class SliderBuildTest : public GuiTest::LoggedTest
{
protected:
    void SetUp() override
    {
        LoggedTest::SetUp();
        auto& services = UIBuilderServices::Get();
        // services is a reference to the shared object, so the assignments below change it for the
        // whole process. The copy has to be taken before the first of them, or TearDown would put
        // the replaced callbacks back.
        mSaved = services;
        services.initLookAndFeel = [](Velmora::XmlNode*, UIBuilderContext&) { return true; };
        // The size is text and agrees with the 100 directories in the paths of the description
        // below.
        services.getImageSize = [] { return std::string("100"); };
        services.setImageSize = [](const std::string&) {};
        services.getDisplayScale = [](juce::Point<int>) { return 1.0f; };
        services.setPopupMenuScale = {};
        services.setSkin = [](const std::string&) {};
        VelmoraImageManager::GetInstance()->SetSize("100");
        // Has to come before BuildUI, which looks up the tags knob, fader, keyboard and
        // soft-keyboard.
        RegisterSliderAndKeyboardWidgets(ComponentRegistry::Instance());
    }
    void TearDown() override
    {
        // The registry is a singleton, so without this reset the real widgets would stay
        // registered for the tests that run afterwards.
        ComponentRegistry::Instance().ResetToStandIns();
        UIBuilderServices::Get() = mSaved;
        LoggedTest::TearDown();
    }

    UIBuilderServices mSaved;
};

TEST_F(SliderBuildTest, ADescriptionWithKnobsFadersAndKeyboards)
{
    const std::string res = mDir / "res";
    // Fatal on failure, since the description below names files that this call creates.
    ASSERT_TRUE(GenerateImages(res));
    const std::string bitmaps = res + "/bitmap/";
    const std::string soft = bitmaps + "softkeyboard/100/";
    // The string constant ends in a slash because the image attributes put its name directly in
    // front of the file name, as in SLIDERSknob_32.png.
    BtTest::WriteFile(mDir / "gui.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <constants><string name="SLIDERS" value=")" + bitmaps + R"(dark/100/slider/"/></constants>
  <components x="0" y="0" w="800" h="400">
    <knob title="Cutoff" param="7" image="SLIDERSknob_32.png" x="10" y="10" w="48" h="48"/>
    <fader title="Level" param="8" style="kVerticalFader" image="SLIDERSfadercursor.png" x="70" y="10" w="24" h="112"/>
    <keyboard title="Kbd" param="100" img-path=")" + bitmaps + R"(keyboard/__SIZE__" midi-first="48" nb-keys="25"
              x="0" y="150" w="315" h="100"/>
    <soft-keyboard title="Soft" param="200" nb-keys="12" first-midi-note="60" white-margin="2"
                   white-pressed=")" + soft + R"(white_pressed.png" white-released=")" + soft + R"(white_released.png"
                   black-pressed=")" + soft + R"(black_pressed.png" black-released=")" + soft + R"(black_released.png"
                   x="0" y="260" w="700" h="120"/>
  </components>
</rootnode>
)");
    // Declared before root and builder and so destroyed after them, which keeps the builder's
    // reference valid to the end.
    Parameters parameters;
    // Set before the build: nothing below asks the knob to refresh, so frame 32 shows that
    // building reads the current value.
    parameters.values[7] = 1.0f;
    parameters.values[8] = 0.5f;
    SmartComponent root("root");
    root.setSize(800, 400);
    Builder builder(&root, parameters);
    ASSERT_TRUE(builder.BuildUI(mDir / "gui.xml", "", false)) << builder.GetLastError();

    // The cast gives null both for a missing child and for one of another type, so the one
    // assertion after it covers both.
    auto* knob = dynamic_cast<Slider*>(root.FindSmartChild("Cutoff", true));
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->GetImageNb(), 32);
    // Frames count from 1, so the value 1.0 gives 32, the last one, and not 31.
    EXPECT_EQ(knob->GetFrame(), 32);
    auto* fader = dynamic_cast<Slider*>(root.FindSmartChild("Level", true));
    ASSERT_NE(fader, nullptr);
    EXPECT_EQ(fader->GetReferenceHeight(), 112);
    EXPECT_FALSE(fader->IsAlphaHitTest());

    auto* keyboard = dynamic_cast<Keyboard*>(root.FindSmartChild("Kbd", true));
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->getNumChildComponents(), 25);
    ASSERT_NE(keyboard->GetKey(60), nullptr);
    // Ids follow the notes: note 60 is 12 above midi-first 48, so its id is 100 + 12 = 112.
    EXPECT_EQ(keyboard->GetKey(60)->GetParamIdFromIdx(0), 112u);

    auto* softKeyboard = dynamic_cast<SoftKeyboard*>(root.FindSmartChild("Soft", true));
    ASSERT_NE(softKeyboard, nullptr);
    // Seven white keys share 700 pixels, 100 each. D starts at 100 and ends at 200 less the margin
    // of 2.
    EXPECT_EQ(softKeyboard->GetSpan(2).mLeft, 100);
    EXPECT_EQ(softKeyboard->GetSpan(2).mRight, 198);
    // The margin does not move black keys: C# starts at 100 - trunc(0.6 * 58) = 66, as it would
    // with no margin.
    EXPECT_EQ(softKeyboard->GetSpan(1).mLeft, 66);

    // Played through the keys, end to end.
    keyboard->GetKey(60)->mouseDown(Mouse(*keyboard->GetKey(60), 5, 100));
    // Read from the test's own parameters, so the press has gone through the key, its id and its
    // controller.
    EXPECT_EQ(parameters.values[112], 1.0f);
    keyboard->GetKey(60)->mouseUp(Mouse(*keyboard->GetKey(60), 5, 100));
    EXPECT_EQ(parameters.values[112], 0.0f);
}

} // namespace
