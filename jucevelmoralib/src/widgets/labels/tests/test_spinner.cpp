#include "../../tests/widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/labels/spinner.h"

namespace {

using namespace Velmora::JuceVelmoraLib;
using Velmora::CException;
using ::testing::HasSubstr;

class SpinnerTest : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        SetAnimTimerFactory([this] {
            auto timer = std::make_unique<GuiTest::HandTimer>();
            mTimer = timer.get();
            return timer;
        });
    }
    void TearDown() override
    {
        SetAnimTimerFactory({});
        WidgetFixture::TearDown();
    }
    std::unique_ptr<Spinner> Make(const std::string& attributes)
    {
        GuiTest::XmlFragment fragment("<spinner " + attributes + "/>");
        auto created = DirovirarizOV::ComponentRegistry::Instance().Create("spinner", fragment.Root(), "spin", mContext);
        std::unique_ptr<Spinner> spinner(dynamic_cast<Spinner*>(created.release()));
        if (spinner != nullptr)
            spinner->setVisible(true); // as the builder shows it
        return spinner;
    }

    GuiTest::HandTimer* mTimer = nullptr;
};

TEST_F(SpinnerTest, OnePeriodTurnsTheTextOnce)
{
    auto spinner = Make("period='1'");
    EXPECT_NEAR(spinner->GetAngleStep(), 0.1257f, 1e-4f);
    ASSERT_NE(mTimer, nullptr);
    EXPECT_TRUE(mTimer->mRunning);
    EXPECT_EQ(mTimer->mInterval, 20);
    for (int tick = 0; tick < 25; ++tick)
        mTimer->FireNow();
    EXPECT_NEAR(spinner->GetTextRotation(), 25 * 0.12566f, 1e-3f);
    for (int tick = 0; tick < 25; ++tick)
        mTimer->FireNow();
    EXPECT_NEAR(spinner->GetTextRotation(), 0.0f, 1e-3f) << "50 ticks of 20 ms make one turn";

    spinner->SetText("Busy");
    spinner->SetTextColour(juce::Colours::white);
    spinner->SetBackgroundColour(juce::Colour(0xff202020));
    for (int size : {32, 64})
    {
        spinner->setBounds(0, 0, size, size);
        for (int tick = 0; tick < 6; ++tick)
            mTimer->FireNow();
        const juce::Image image = GuiTest::PaintToImage(*spinner);
        WidgetTest::SaveReference(image, "spinner_" + std::to_string(size) + ".png");
        int bright = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                bright += image.getPixelAt(x, y).getBrightness() > 0.6f ? 1 : 0;
        EXPECT_GT(bright, 0) << "the turned text is drawn, " << size;
    }
}

TEST_F(SpinnerTest, StoppingResetsTheAngleAndHidingStopsTheTimer)
{
    auto spinner = Make("period='0.5' spinning='1'");
    EXPECT_TRUE(spinner->HasSlot("SetSpinning"));
    mTimer->FireNow();
    spinner->SetSpinning(false);
    EXPECT_FALSE(mTimer->mRunning);
    EXPECT_FLOAT_EQ(spinner->GetTextRotation(), 0.0f);
    spinner->SetSpinning(true);
    EXPECT_TRUE(mTimer->mRunning);
    spinner->setVisible(false);
    EXPECT_FALSE(mTimer->mRunning);
    spinner->setVisible(true);
    EXPECT_TRUE(mTimer->mRunning);

    auto idle = Make("period='1' spinning='0'");
    EXPECT_FALSE(mTimer->mRunning);
    EXPECT_FALSE(idle->IsSpinning());
}

TEST_F(SpinnerTest, APeriodThatIsNotAboveZeroIsRefused)
{
    struct Case
    {
        const char* attributes;
        const char* message;
    } cases[] = {
        {"period='0'", "spinner spin: period must be above 0, not 0"},
        {"period='-1'", "spinner spin: period must be above 0, not -1"},
        {"period='1 - 1'", "period must be above 0"},
        {"", "Attribute (period) required not defined"},
        {"period='1s'", "Unknown character in expression"},
        {"period='1' spinning='2'", "required 0 or 1"},
    };
    for (const Case& c : cases)
    {
        try
        {
            Make(c.attributes);
            ADD_FAILURE() << c.attributes;
        }
        catch (const CException& error)
        {
            EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.attributes;
        }
    }
}

} // namespace
