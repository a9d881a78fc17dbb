#include "../../tests/widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/labels/paramlabel.h"

namespace {

using namespace Velmora::JuceVelmoraLib;
using Velmora::CException;
using ::testing::HasSubstr;

class ParamLabelTest : public WidgetTest::WidgetFixture
{
protected:
    std::unique_ptr<ParamLabel> Make(const std::string& attributes)
    {
        GuiTest::XmlFragment fragment("<param-label param='4' " + attributes + "/>");
        auto created = DirovirarizOV::ComponentRegistry::Instance().Create("param-label", fragment.Root(), "label",
                                                                            mContext);
        return std::unique_ptr<ParamLabel>(dynamic_cast<ParamLabel*>(created.release()));
    }
};

TEST_F(ParamLabelTest, TheValueShowsAsAWholeNumberWithItsUnit)
{
    struct Case
    {
        const char* range;
        float value;
        const char* text;
    } cases[] = {
        {"min-val='0' max-val='127' unit='st'", 0.504f, "64 st"},
        {"min-val='0' max-val='127' unit='st'", 1.0f, "127 st"},
        {"min-val='-12' max-val='12' unit='st'", 0.5f, "0 st"},
        {"min-val='-12' max-val='12' unit='st'", 0.49f, "0 st"}, // -0.24 truncates toward zero
        {"min-val='-12' max-val='12' unit='st'", 0.0f, "-12 st"},
        {"min-val='-12' max-val='12'", 0.25f, "-6 "},
    };
    for (const Case& c : cases)
    {
        mParams.values[4] = c.value;
        auto label = Make(c.range);
        EXPECT_EQ(label->GetText(), c.text) << c.range << " at " << c.value;
    }
    auto label = Make("min-val='0' max-val='127' unit='st'");
    mParams.SetFromHost(4, 0.75f);
    EXPECT_EQ(label->GetText(), "95 st") << "follows the parameter";
}

TEST_F(ParamLabelTest, ARangeEndIsRequired)
{
    for (const char* attributes : {"min-val='0'", "max-val='3'"})
    {
        try
        {
            Make(attributes);
            ADD_FAILURE() << attributes;
        }
        catch (const CException& error)
        {
            EXPECT_THAT(error.what(), HasSubstr("required not defined")) << attributes;
        }
    }
    EXPECT_THROW(Make("min-val='low' max-val='3'"), CException);
}

TEST_F(ParamLabelTest, TheLabelPaintsAtTwoSizes)
{
    mParams.values[4] = 0.504f;
    auto label = Make("min-val='0' max-val='127' unit='st'");
    label->SetTextColour(juce::Colours::white);
    label->SetBackgroundColour(juce::Colour(0xff202020));
    for (int height : {16, 32})
    {
        label->setBounds(0, 0, height * 4, height);
        const juce::Image image = GuiTest::PaintToImage(*label);
        WidgetTest::SaveReference(image, "paramlabel_" + std::to_string(height) + ".png");
        int bright = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                bright += image.getPixelAt(x, y).getBrightness() > 0.6f ? 1 : 0;
        EXPECT_GT(bright, height) << "the text is drawn, " << height;
    }
}

} // namespace
