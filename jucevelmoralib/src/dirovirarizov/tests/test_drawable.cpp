/*
 * Tests how ADrawable reads its XML attributes, scales with its owner, paints and is copied. A
 * drawable first gets its owner's size, then GetDrawableAttribute fills it from the XML and the
 * context's constants, and Paint or the getters show the result. Geometry is kept relative to the
 * owner, which is why the size has to come first. Wrong attributes are reported as CException with
 * the drawable's name or the offending text in the message.
 */
#include "guitestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/adrawable.h"

namespace {

using Velmora::CException;
using Velmora::JuceVelmoraLib::ADrawable;
using Velmora::JuceVelmoraLib::IDrawable;
using ::testing::HasSubstr;
using GuiTest::SmartComponent;
using GuiTest::UIBuilderContext;

using Drawables = GuiTest::LoggedTest;

TEST_F(Drawables, JustificationTexts)
{
    // The numbers are sums of JUCE's justification flags: tl is left 1 + top 8 = 9, and rb is
    // right 2 + bottom 16 = 18. A missing direction is centred, so r is 2 + 32 = 34. Plain or
    // hexadecimal numbers are taken as the flags themselves, as 33 and 0x24 show.
    const std::pair<const char*, int> accepted[] = {{"tl", 9}, {"c", 36}, {"r", 34}, {"rb", 18}, {"LT", 9},
                                                    {"j", 96}, {"33", 33}, {"0x24", 36}};
    for (const auto& [text, flags] : accepted)
        EXPECT_EQ(ADrawable::GetJustificationFromAttribute(text, "d"), flags) << text;
    // Two flags for the same axis are refused with a message for that axis, while a wrong length
    // and an unknown letter have messages of their own.
    const std::pair<const char*, const char*> refused[] = {
        {"lr", "2 horizontal flags in justification type for drawable d: \"lr\"."},
        {"tb", "2 vertical flags in justification type for drawable d: \"tb\"."},
        {"abc", "Bad justification type for drawable d: \"abc\"."},
        {"", "Bad justification type for drawable d: \"\"."},
        {"x", "Unknown justification flag 'x' for drawable d: \"x\"."},
    };
    for (const auto& [text, message] : refused)
    {
        try
        {
            ADrawable::GetJustificationFromAttribute(text, "d");
            ADD_FAILURE() << text;
        }
        catch (const CException& error)
        {
            EXPECT_THAT(error.what(), HasSubstr(message)) << text;
        }
    }
}

TEST_F(Drawables, CornerTexts)
{
    // tl and BR share no bits and together make 15, the value for all corners. The digits are
    // choices and not masks: 1 means all corners and 2 means none.
    const std::pair<const char*, int> accepted[] = {{"tl", 5}, {"1", 15}, {"2", 0}, {"a", 15}, {"BR", 10}};
    for (const auto& [text, flags] : accepted)
        EXPECT_EQ(ADrawable::GetCornerFromAttribute(text, "d"), flags) << text;
    EXPECT_THROW(ADrawable::GetCornerFromAttribute("x", "d"), CException);
    try
    {
        ADrawable::GetCornerFromAttribute("tlr", "d");
        ADD_FAILURE();
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("Bad corner flag for drawable d: \"tlr\"."));
    }
}

TEST_F(Drawables, AttributeErrors)
{
    struct Case
    {
        const char* xml;
        const char* message;
    };
    const Case cases[] = {
        {R"(<d text-rotate="90" text-rotate-style="right"/>)", "Component: d, text-rotate-style expected string value left."},
        {R"(<d text-multiline="1" text-fitted="1"/>)", "Component: d, text-multiline and text-fitted are exclusive."},
        {R"(<d predefined-style="missing"/>)", "Style missing not existing"},
        {R"(<d bg-color="#123456"/>)", "Attribute color malformed #123456"},
    };
    for (const Case& c : cases)
    {
        // The fragment, context and drawable are made anew for each case, so a read that stopped
        // halfway leaves nothing behind for the next one.
        GuiTest::XmlFragment xml(c.xml);
        UIBuilderContext context;
        ADrawable drawable("d");
        // Without a size the read would fail on the width check first and never reach the
        // attribute under test.
        drawable.SetSize(100, 50);
        try
        {
            ADrawable::GetDrawableAttribute(xml.Root(), &drawable, &context, true);
            ADD_FAILURE() << c.xml;
        }
        catch (const CException& error)
        {
            EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.xml;
        }
    }
    // Sizes must be known before reading.
    GuiTest::XmlFragment xml("<d/>");
    UIBuilderContext context;
    ADrawable unsized("u");
    try
    {
        ADrawable::GetDrawableAttribute(xml.Root(), &unsized, &context, true);
        ADD_FAILURE();
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("Parent Component WIDTH of drawable u is null"));
    }
}

TEST_F(Drawables, ReadsTextAndGeometryRelativeToTheOwner)
{
    GuiTest::XmlFragment xml(R"(<d x="10" y="5" w="50" h="20" bg-color="ff0000" text="TITLE" uppercase="0" )"
                             R"(text-justify="rb" border-thickness="2" rounded-corners="tl" rounded-corners-size="10" )"
                             R"(text-multiline="0" text-fitted="1" fitted-max-lines="2" text-rotate="90" text-rotate-style="left"/>)");
    UIBuilderContext context;
    // The text attribute is looked up among the string constants, so TITLE becomes Hello.
    context.mStringConstants["TITLE"] = "Hello";
    ADrawable drawable("d");
    drawable.SetSize(100, 40);
    ADrawable::GetDrawableAttribute(xml.Root(), &drawable, &context, false);
    EXPECT_EQ(drawable.GetText(), "Hello");
    EXPECT_TRUE(drawable.IsUppercase());
    EXPECT_EQ(drawable.GetJustification(), 18);
    // Each value is divided by the owner's size on its axis: 10 / 100, 5 / 40, 50 / 100 and 20 /
    // 40.
    EXPECT_EQ(drawable.GetRelativeBounds(), juce::Rectangle<float>(0.1f, 0.125f, 0.5f, 0.5f));
    EXPECT_EQ(drawable.GetBackgroundColour().getARGB(), 0xFFFF0000u);
    EXPECT_TRUE(drawable.HasBorder());
    EXPECT_FLOAT_EQ(drawable.GetAbsoluteBorderThickness(), 2.0f);
    EXPECT_EQ(drawable.GetCornerFlags(), 5);
    EXPECT_FLOAT_EQ(drawable.GetAbsoluteCornerSize(), 10.0f);
    EXPECT_FALSE(drawable.IsMultiline());
    EXPECT_TRUE(drawable.IsFitted());
    EXPECT_EQ(drawable.GetFittedMaxLines(), 2);
    EXPECT_EQ(drawable.GetTextRotationStyle(), 1);
    // The attribute is in degrees and the getter in radians, so 90 comes back as half of pi.
    EXPECT_NEAR(drawable.GetTextRotation(), 1.5707964f, 1e-6f);

    // Twice the size: corners and border scale with the owner.
    drawable.SetSize(200, 80);
    // Thickness and corner size are kept in proportion to the owner, so doubling both sides turns
    // 2 into 4 and 10 into 20.
    EXPECT_FLOAT_EQ(drawable.GetAbsoluteBorderThickness(), 4.0f);
    EXPECT_FLOAT_EQ(drawable.GetAbsoluteCornerSize(), 20.0f);
}

TEST_F(Drawables, BoldNeedsABoldStyle)
{
    // This font has a regular style only, so bold is refused, and the message lists the styles
    // that do exist.
    GuiTest::XmlFragment xml(R"(<d font="fontawesome-webfont.ttf" bold="1"/>)");
    UIBuilderContext context;
    ADrawable drawable("d");
    drawable.SetSize(10, 10);
    try
    {
        ADrawable::GetDrawableAttribute(xml.Root(), &drawable, &context, true);
        ADD_FAILURE();
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("Component: d, bold type not available for the following font : FontAwesome"));
        EXPECT_THAT(error.what(), HasSubstr(" Available: [Regular]"));
    }
}

TEST_F(Drawables, PaintsBackgroundBorderAndNothingWhenUnset)
{
    ADrawable empty("empty");
    empty.SetSize(20, 20);
    // Starts out cleared to transparent, so a pixel that is still 0 proves nothing was painted
    // there.
    juce::Image blank(juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics g(blank);
        empty.Paint(g);
    }
    EXPECT_EQ(GuiTest::Pixel(blank, 10, 10), 0u);

    GuiTest::XmlFragment xml(R"(<d x="10" y="10" w="40" h="20" bg-color="ff0000" border-color="0000ff" )"
                             R"(border-resize="0" border-thickness="2"/>)");
    UIBuilderContext context;
    ADrawable drawable("d");
    drawable.SetSize(60, 40);
    ADrawable::GetDrawableAttribute(xml.Root(), &drawable, &context, false);
    juce::Image image(juce::Image::ARGB, 60, 40, true);
    {
        // The graphics object ends with this block, so drawing is finished before the pixels are
        // read.
        juce::Graphics g(image);
        drawable.Paint(g);
    }
    EXPECT_EQ(GuiTest::Pixel(image, 5, 5), 0u);           // outside
    EXPECT_EQ(GuiTest::Pixel(image, 10, 20), 0xFF0000FFu); // left border
    // The area covers columns 10 to 49, since 10 + 40 = 50 is the first one outside. The border
    // lies within the area and does not straddle its edge.
    EXPECT_EQ(GuiTest::Pixel(image, 49, 20), 0xFF0000FFu); // right border
    EXPECT_EQ(GuiTest::Pixel(image, 30, 20), 0xFFFF0000u); // inside
    EXPECT_EQ(GuiTest::Pixel(image, 50, 20), 0u);          // just right of the area
}

TEST_F(Drawables, CopyKeepsEveryAttribute)
{
    GuiTest::XmlFragment xml(R"(<d bg-color="00ff00" text="copy me" border="1"/>)");
    UIBuilderContext context;
    ADrawable drawable("original");
    drawable.SetSize(30, 30);
    ADrawable::GetDrawableAttribute(xml.Root(), &drawable, &context, true);
    // The copy is a new object owned by the caller, so it goes straight into a smart pointer. The
    // cast then confirms that the concrete type was kept.
    std::unique_ptr<IDrawable> copy(SmartComponent::CopyDrawable(&drawable));
    auto* typed = dynamic_cast<ADrawable*>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->GetName(), "original");
    EXPECT_EQ(typed->GetText(), "copy me");
    EXPECT_EQ(typed->GetBackgroundColour(), drawable.GetBackgroundColour());
    EXPECT_TRUE(typed->HasBorder());
    // Null is passed through as null and is not treated as an unknown type.
    EXPECT_EQ(SmartComponent::CopyDrawable(nullptr), nullptr);

    // A drawable type that CopyDrawable doesn't know. It must throw, because a copy through the
    // base class would lose whatever the concrete type holds.
    class Opaque : public IDrawable
    {
    public:
        Opaque() : IDrawable("opaque") {}
        void Paint(juce::Graphics&) override {}
    } opaque;
    try
    {
        SmartComponent::CopyDrawable(&opaque);
        ADD_FAILURE();
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("Can't copy drawable opaque: Unknown drawable type."));
    }
}

} // namespace

