#include "widgettestsupport.h"

#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/widgets/atoplevelcomponent.h"
#include "jucevelmoralib/src/widgets/buttoncontrolled.h"
#include "jucevelmoralib/src/widgets/led.h"
#include "jucevelmoralib/src/widgets/messagemanager.h"

#include <filesystem>
#include <fstream>

namespace {

using namespace Velmora::JuceVelmoraLib;
using namespace Velmora::JuceVelmoraLib::DirovirarizOV;
using WidgetTest::MouseAt;
using ::testing::ElementsAre;

// Parameters named "p<N>" are id N, served by the fake parameter manager.
class Builder : public UIBuilder
{
public:
    Builder(SmartComponent* root, WidgetTest::FakeParameterManager& parameters)
        : UIBuilder(nullptr, nullptr, root, 0)
        , mGenerator(parameters)
    {
    }
    IParameterController* CreateParameterController(std::uint32_t id, SmartComponent* owner, IViewControlled* view) override
    {
        return mGenerator.CreateParameterController(id, owner, view);
    }
    void Rebind(IParameterController* controller, std::uint32_t id) override { controller->SetParamId(id); }
    std::uint32_t GetParamIdFromName(const std::string&, const std::string& text, bool&) override
    {
        return text.size() > 1 && text[0] == 'p' ? static_cast<std::uint32_t>(std::stoi(text.substr(1))) : 0xFFFFFFFFu;
    }

private:
    WidgetTest::FakeGenerator mGenerator;
};

class BuilderTest : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        mSaved = UIBuilderServices::Get();
        UIBuilderServices::Get().initLookAndFeel = [](Velmora::XmlNode*, UIBuilderContext&) { return true; };
        UIBuilderServices::Get().setSkin = [](const std::string&) {};
        mRoot.setSize(400, 300);
    }
    void TearDown() override
    {
        mBuilder.reset();
        UIBuilderServices::Get() = mSaved;
        WidgetFixture::TearDown();
    }
    bool Build(const std::string& xml)
    {
        const std::string file = mDir / "gui/editor_gui.xml";
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << xml;
        mBuilder = std::make_unique<Builder>(&mRoot, mParams);
        return mBuilder->BuildUI(file, "", false);
    }

    SmartComponent mRoot{"root"};
    std::unique_ptr<Builder> mBuilder;
    UIBuilderServices mSaved;
};

TEST_F(BuilderTest, TheBuilderCreatesTheRealWidgetsAndTheyWork)
{
    ASSERT_TRUE(Build(R"(<rootnode>
  <components x="0" y="0" w="400" h="300">
    <window title="Win" window-title="Settings" x="50" y="50" w="200" h="100" close-on-escape="1">
      <buttoncontrolled title="Power" param="p7" x="10" y="40" w="40" h="20"/>
    </window>
    <led title="Lamp" param="p7" x="0" y="200" w="20" h="20"/>
  </components>
  <sharedcomponents><messagemanager/></sharedcomponents>
</rootnode>)"));
    auto* window = dynamic_cast<AWindow*>(mBuilder->FindComponent("Win"));
    auto* power = dynamic_cast<ButtonControlled*>(mBuilder->FindComponent("Power"));
    auto* lamp = dynamic_cast<Led*>(mBuilder->FindComponent("Lamp"));
    ASSERT_NE(window, nullptr);
    ASSERT_NE(power, nullptr);
    ASSERT_NE(lamp, nullptr);
    EXPECT_NE(dynamic_cast<MessageManager*>(mBuilder->GetMessageManager()), nullptr);
    EXPECT_EQ(window->GetTransparentPanel()->getParentComponent(), &mRoot);

    window->OpenComponent({});
    EXPECT_EQ(window->getPosition(), juce::Point<int>(100, 100)) << "centred on opening";
    power->SetForcedHover(true);
    power->mouseDown(MouseAt(*power, 2, 2));
    power->mouseUp(MouseAt(*power, 2, 2));
    EXPECT_THAT(mParams.edits, ElementsAre("begin 7", "perform 7 1.0000", "end 7"));
    EXPECT_TRUE(power->GetState());
    EXPECT_TRUE(window->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(window->isVisible());
}

} // namespace
