/*
 * Checks how AColour and ColourFromHexString turn text into colours, and how named colours and
 * skin palettes are stored and looked up. Attribute text first goes through the context's
 * constants and then through the parser; palettes are read from XML with the same resolution.
 * AColour is a singleton whose state carries over from test to test, so a test that changes a
 * named colour puts it back.
 */
#include "guitestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/acolour.h"

#include <stdexcept>

namespace {

using Velmora::CException;
using Velmora::JuceVelmoraLib::AColour;
using Velmora::JuceVelmoraLib::ColourFromHexString;
using Velmora::JuceVelmoraLib::kColourNotSet;
using Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilderContext;
using ::testing::HasSubstr;

using Colours = GuiTest::LoggedTest;

TEST_F(Colours, ParseOrderAndHexRules)
{
    struct Case
    {
        const char* text;
        juce::uint32 argb;
    };
    // Six digits get an opaque alpha, so ff0000 becomes FFFF0000; eight digits bring their own
    // alpha in the first two. A 0x or 0X prefix is dropped before counting. ORANGE shows that the
    // named lookup ignores case.
    const Case cases[] = {
        {"ff0000", 0xFFFF0000u},   {"0x80ff0000", 0x80FF0000u}, {"0X00ff00", 0xFF00FF00u}, {"white", 0xFFFFFFFFu},
        {"red", 0xFFFF0000u},      {"orange", juce::Colours::orange.getARGB()}, {"ORANGE", juce::Colours::orange.getARGB()},
        {"12345678", 0x12345678u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AColour::ParseColour(c.text).getARGB(), c.argb) << c.text;

    // Lengths other than 6 or 8 after the prefix, and "White", which JUCE knows as white but is
    // not the exact word.
    for (const char* text : {"#ff0000", "White", "fff", "0x1234567"})
    {
        try
        {
            AColour::ParseColour(text);
            ADD_FAILURE() << text;
        }
        catch (const CException& error)
        {
            EXPECT_THAT(error.what(), HasSubstr(std::string("Attribute color malformed ") + text)) << text;
            // The message holds the source position of the throw, so moving lines in acolour means
            // updating this text. The SetColour check further down is tied to its position in the
            // same way.
            EXPECT_THAT(error.what(), HasSubstr("jucevelmoralib/src/acolour::Line 130"));
        }
    }
    // Right length, not hexadecimal: the conversion itself refuses it.
    EXPECT_THROW(AColour::ParseColour("gggggg"), std::invalid_argument);
}

TEST_F(Colours, ContextConstantsComeFirstThenResolvedText)
{
    UIBuilderContext context;
    context.mColourConstants["red"] = juce::Colour(0xFF123456u);
    context.mStringConstants["MAIN"] = "00ff00";
    // The context's constant wins over the built-in meaning of red.
    EXPECT_EQ(AColour::ParseColourString(context, "red").getARGB(), 0xFF123456u);
    EXPECT_EQ(AColour::ParseColourString(context, "MAIN").getARGB(), 0xFF00FF00u);
    context.mStringConstants["ALPHA"] = "80";
    // Constants are replaced inside a longer text too: 0xALPHAff0000 becomes 0x80ff0000 before it
    // is parsed.
    EXPECT_EQ(AColour::ParseColourString(context, "0xALPHAff0000").getARGB(), 0x80FF0000u);
    EXPECT_THROW(AColour::ParseColourString(context, "gggggg"), std::invalid_argument);

    Velmora::XmlDocument document;
    try
    {
        // A null attribute is an error and not a request for a default, so callers have to test
        // for the attribute first.
        AColour::GetColourFromAttribute(nullptr, context);
        ADD_FAILURE();
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("Attribute color empty - should be tested before calling function"));
    }
}

TEST_F(Colours, BuiltInTableAndNamedColours)
{
    AColour* colours = AColour::GetInstance();
    const std::pair<const char*, juce::uint32> table[] = {
        {"combobox-text", 0xFFFFFFFFu},       {"combobox-bg", 0xFF050505u},       {"popupmenu-bg", 0xFF2A2F39u},
        {"popupmenu-active-bg", 0xFFD3D3D3u}, {"popupmenu-text", 0xFFD3D3D3u},    {"popupmenu-active-text", 0xFF2A2F39u},
        {"label-passive", 0xFF7AACDEu},       {"label-active-blue", 0xFFBFDFFFu}, {"label-active-orange", 0xFFFF9900u},
        {"bg-darkblue", 0xFF0F1D2Au},         {"glint-darkgrey", 0xFF1A1A1Au},    {"glint-grey", 0xFFD1D1D1u},
        {"glint-blue", 0xFF008FF7u},          {"sc-default-text", 0xFF000000u},   {"sc-hover", 0x00FFFFFFu},
        {"window-bg", 0xFF2B2B2Bu},           {"window-title-text", 0xFFB3B3B3u}, {"window-title-text-inactive", 0xFFB3B3B3u},
        {"window-title-bg", 0xFF2B2B2Bu},
    };
    // The instance is shared, so the entry is brought back to its built-in value if something has
    // changed it.
    if (colours->GetColour("combobox-bg").getARGB() != 0xFF050505u)
        colours->SetColour("combobox-bg", juce::Colour(0xFF050505u));
    // The sizes must match, so a new built-in colour needs a row in the table as well.
    EXPECT_EQ(colours->GetNamedColours().size(), std::size(table));
    for (const auto& [name, argb] : table)
        EXPECT_EQ(colours->GetColour(name).getARGB(), argb) << name;
    // Checked before the unknown name is asked for, since that lookup logs a message.
    EXPECT_TRUE(mSink.Messages().empty());

    // An unknown name gives opaque red and a log entry and does not throw, whereas SetColour on an
    // unknown name does throw.
    EXPECT_EQ(colours->GetColour("no-such").getARGB(), 0xFFFF0000u);
    EXPECT_EQ(CountMessages("Colour no-such not found."), 1);

    colours->SetColour("combobox-bg", juce::Colour(0xFF102030u));
    EXPECT_EQ(colours->GetColour("combobox-bg").getARGB(), 0xFF102030u);
    // Put back because the singleton keeps the change after this test.
    colours->SetColour("combobox-bg", juce::Colour(0xFF050505u));
    try
    {
        colours->SetColour("invented", juce::Colours::red);
        ADD_FAILURE();
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("Colour invented not defined.(Velmora::JuceVelmoraLib::AColour::SetColour::Line 72)"));
    }
}

// Digits are taken as the full value with no alpha added: ff0000 has alpha 0 here, while
// ParseColour makes it opaque. Text that can't be read, or is empty, gives kColourNotSet and no
// exception.
TEST_F(Colours, HexStringTakesDigitsAsTheyStand)
{
    EXPECT_EQ(ColourFromHexString("ff0000").getARGB(), 0x00FF0000u);
    EXPECT_EQ(ColourFromHexString("0xff00ff00").getARGB(), 0xFF00FF00u);
    EXPECT_EQ(ColourFromHexString("z").getARGB(), kColourNotSet.getARGB());
    EXPECT_EQ(ColourFromHexString("").getARGB(), kColourNotSet.getARGB());
}

TEST_F(Colours, PalettesAndTheirFailures)
{
    // The title style appears twice, and the later one wins. The element that is not a style is
    // skipped, and BODY is resolved through the string constants.
    GuiTest::XmlFragment skin(R"(<skin name="night"><ignored/><style name="title" color="ff0000"/>)"
                              R"(<style name="body" color="BODY"/><style name="title" color="00ff00"/></skin>)");
    GuiTest::XmlFragment empty(R"(<skin name="blank"/>)");
    UIBuilderContext context;
    context.mStringConstants["BODY"] = "0000ff";
    AColour* colours = AColour::GetInstance();
    colours->ReadPaletteNode(skin.Root(), context);
    colours->ReadPaletteNode(empty.Root(), context);

    EXPECT_EQ(colours->GetStyleColour("night", "title").getARGB(), 0xFF00FF00u);
    EXPECT_EQ(colours->GetStyleColour("night", "body").getARGB(), 0xFF0000FFu);
    // The exception type tells the cases apart: out_of_range for a skin never read, CException for
    // a known skin without that style.
    EXPECT_THROW(colours->GetStyleColour("unknown-skin", "title"), std::out_of_range);
    EXPECT_THROW(colours->GetStyleColour("blank", "title"), CException);
    EXPECT_THROW(colours->GetStyleColour("night", "nothing"), CException);

    // The non-throwing form used on paint and slot paths logs and leaves the colour alone.
    juce::Colour colour = juce::Colours::pink;
    EXPECT_FALSE(colours->FindStyleColour("unknown-skin", "title", colour));
    EXPECT_FALSE(colours->FindStyleColour("night", "nothing", colour));
    EXPECT_EQ(colour, juce::Colours::pink);
    EXPECT_EQ(CountMessages("Skin unknown-skin has no palette"), 1);
    EXPECT_TRUE(colours->FindStyleColour("night", "body", colour));
    EXPECT_EQ(colour.getARGB(), 0xFF0000FFu);
}

} // namespace
