/*
 * Builds soft keyboards from a one-element XML description and checks their layout, hit testing,
 * velocities, painting and error reports. A key is known by its index, counted in semitones from
 * the first note, and the same index picks its span, its pressed state and its parameter, whose id
 * is kFirstId plus the index. Mouse events enter in the keyboard's own coordinates, are resolved
 * to a key, and come out as parameter values that the tests read through Value. SetUp has to
 * generate the key pictures and hook up the controller generator before Build can be used.
 */
#include "slidertestsupport.h"
#include "widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/widgets/keyboards/softkeyboard.h"

#include <algorithm>
#include <cstdlib>

namespace {

using namespace SliderTest;
using Velmora::CException;
using Velmora::JuceVelmoraLib::SoftKeyboard;
using Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilderContext;
using ::testing::HasSubstr;

// Has to equal the param attribute that Build writes, as Value and the painting tests count from
// it.
constexpr std::uint32_t kFirstId = 200;

class SoftKeyboardTest : public GuiTest::LoggedTest
{
protected:
    void SetUp() override
    {
        LoggedTest::SetUp();
        resources = mDir / "res";
        // A fatal failure in SetUp makes googletest skip the test body, so no test goes on without
        // its pictures.
        ASSERT_TRUE(GenerateImages(resources));
        // The context holds only a pointer to the fixture's generator, and creating a keyboard
        // needs it.
        context.mParamControllerGenerator = &generator;
    }
    // The generated keys: white 24 x 120, black 14 x 76.
    std::unique_ptr<SoftKeyboard> Build(int nbKeys, int firstNote, int width, int height, int margin = 0,
                                        int firstActive = -1)
    {
        const std::string images = resources + "/bitmap/softkeyboard/100/";
        std::string xml = "<soft-keyboard title=\"sk\" param=\"200\" nb-keys=\"" + std::to_string(nbKeys) +
                          "\" first-midi-note=\"" + std::to_string(firstNote) + "\" white-margin=\"" +
                          std::to_string(margin) + "\" white-pressed=\"" + images + "white_pressed.png\" white-released=\"" +
                          images + "white_released.png\" black-pressed=\"" + images +
                          "black_pressed.png\" black-released=\"" + images + "black_released.png\"";
        // The default of -1 leaves the attribute out, so the keyboard is described without a first
        // active note. Note 0 can still be asked for.
        if (firstActive >= 0)
            xml += " first-active-midi-note=\"" + std::to_string(firstActive) + "\"";
        GuiTest::XmlFragment fragment(xml + "/>");
        std::unique_ptr<SmartComponent> built = SoftKeyboard::Create(fragment.Root(), "sk", context);
        std::unique_ptr<SoftKeyboard> keyboard(dynamic_cast<SoftKeyboard*>(built.release()));
        // The description carries no size, so it is set here. At this size white-margin counts in
        // plain pixels, and later resizes scale it.
        keyboard->setBounds(0, 0, width, height);
        keyboard->UpdateAfterChildrenLoading();
        return keyboard;
    }
    float Value(int index) { return parameters.values[kFirstId + static_cast<std::uint32_t>(index)]; }

    Parameters parameters;
    // Declared after parameters, which it is built from, and before the context that points to it.
    Generator generator{parameters};
    UIBuilderContext context;
    std::string resources;
};

TEST_F(SoftKeyboardTest, AnOctaveFromCPlacesEachBlackKeyByItsOffset)
{
    auto keyboard = Build(12, 60, 700, 120);
    EXPECT_EQ(keyboard->GetWhiteCount(), 7);
    EXPECT_EQ(keyboard->GetBlackCount(), 5);
    // The black picture's 76 of 120 rows, applied to a keyboard 120 high.
    EXPECT_EQ(keyboard->GetBlackKeyHeight(), 76);
    // Pitch 100; black width trunc(14 * 100 / 24) = 58.
    struct Span
    {
        int index;
        int left;
        int right;
    };
    // White keys follow one another at the pitch. A black key is placed back from the left edge of
    // the next white key and is 58 wide: D# starts at 200 - trunc(0.4 * 58) = 200 - 23 = 177 and
    // ends at 177 + 58 = 235.
    const std::vector<Span> table = {
        {0, 0, 100},   {2, 100, 200}, {4, 200, 300}, {5, 300, 400}, {7, 400, 500}, {9, 500, 600}, {11, 600, 700},
        {1, 66, 124},   // D's left - trunc(0.6 * 58)
        {3, 177, 235},  // E's left - trunc(0.4 * 58)
        {6, 366, 424},  // G's left - trunc(0.6 * 58)
        {8, 471, 529},  // A's left - trunc(0.5 * 58)
        {10, 577, 635}, // B's left - trunc(0.4 * 58)
    };
    for (const Span& s : table)
    {
        EXPECT_EQ(keyboard->GetSpan(s.index).mLeft, s.left) << s.index;
        EXPECT_EQ(keyboard->GetSpan(s.index).mRight, s.right) << s.index;
    }
}

TEST_F(SoftKeyboardTest, TheWhiteMarginScalesWithTheWidth)
{
    auto keyboard = Build(12, 60, 700, 120, 4);
    // The margin is taken off the right end of a key, 100 - 4 = 96, while the left edges stay at
    // multiples of the pitch.
    EXPECT_EQ(keyboard->GetSpan(0).mRight, 96);
    EXPECT_EQ(keyboard->GetSpan(11).mRight, 696);
    keyboard->setBounds(0, 0, 1400, 240);
    // Twice the width gives a pitch of 200 and a margin of 8, so the first key ends at 200 - 8 =
    // 192.
    EXPECT_EQ(keyboard->GetSpan(0).mRight, 192);
    EXPECT_EQ(keyboard->GetSpan(2).mLeft, 200);
    EXPECT_EQ(keyboard->GetBlackKeyHeight(), 152);
}

TEST_F(SoftKeyboardTest, BlackKeysWinTheOverlapAboveTheirHeight)
{
    auto keyboard = Build(12, 60, 700, 120);
    // x = 70 lies in both C (0 to 100) and C# (66 to 124). The black key wins down to and
    // including row 76, its height, and the white one takes over at 77.
    EXPECT_EQ(keyboard->KeyAt(70, 50), 1);
    EXPECT_EQ(keyboard->KeyAt(70, 76), 1);
    EXPECT_EQ(keyboard->KeyAt(70, 77), 0);
    // High up, but between C#, which ends at 124, and D#, which starts at 177, so the white D is
    // hit.
    EXPECT_EQ(keyboard->KeyAt(150, 10), 2);
    EXPECT_EQ(keyboard->KeyAt(-1, 10), -1);
    // One pixel past the width of 700, as the next check is one past the height of 120. Outside
    // the keyboard the result is -1.
    EXPECT_EQ(keyboard->KeyAt(701, 10), -1);
    EXPECT_EQ(keyboard->KeyAt(10, 121), -1);
}

TEST_F(SoftKeyboardTest, AnUnplacedBlackKeyAtTheEndIsNeverPlayed)
{
    // C and C#: no D follows, so C# has no place; a click at the left edge plays C.
    auto keyboard = Build(2, 60, 100, 120);
    // The unplaced key keeps the empty span 0 to 0. That makes the point 0, 0 the critical one: a
    // comparison that includes both edges would take it for a hit on C#.
    EXPECT_EQ(keyboard->GetSpan(1).mLeft, 0);
    EXPECT_EQ(keyboard->GetSpan(1).mRight, 0);
    EXPECT_EQ(keyboard->KeyAt(0, 0), 0);
    keyboard->mouseDown(Mouse(*keyboard, 0, 0));
    EXPECT_EQ(keyboard->GetHeldKey(), 0);
    EXPECT_EQ(Value(1), 0.0f);
    EXPECT_GT(Value(0), 0.0f);
}

TEST_F(SoftKeyboardTest, VelocitiesByKeyColourPressDragAndRelease)
{
    auto keyboard = Build(12, 60, 700, 120);
    keyboard->mouseDown(Mouse(*keyboard, 50, 60)); // C half way down: 63
    // The velocity is the depth within the key, truncated: 60 / 120 * 127 = 63.5 gives 63. The
    // parameter holds it divided by 127.
    EXPECT_EQ(Value(0), 63.0f / 127.0f);
    EXPECT_EQ(parameters.begins[kFirstId], 0); // no gesture
    // Dragged onto C# at 38: the white-key ratio 38 / 120.
    keyboard->mouseDrag(Mouse(*keyboard, 90, 38));
    // Moving to another key releases the one left behind, so only one of the two sounds.
    EXPECT_EQ(Value(0), 0.0f);
    // 38 / 120 * 127 = 40.2 gives 40. Measured against the black key's own 76 rows it would be 63,
    // so a drag and a fresh press at the same point differ on black keys.
    EXPECT_EQ(Value(1), 40.0f / 127.0f);
    keyboard->mouseUp(Mouse(*keyboard, 90, 38));
    EXPECT_EQ(Value(1), 0.0f);
    EXPECT_EQ(keyboard->GetHeldKey(), -1);
    // A black key pressed at the bottom of its own height plays 127.
    keyboard->mouseDown(Mouse(*keyboard, 90, 76));
    EXPECT_EQ(Value(1), 1.0f);
    keyboard->mouseUp(Mouse(*keyboard, 90, 76));
    // A press on the top edge of a white key plays 1, never 0.
    keyboard->mouseDown(Mouse(*keyboard, 150, 0));
    // The depth of 0 is raised to 1, because a value of 0 means a released key.
    EXPECT_EQ(Value(2), 1.0f / 127.0f);
}

TEST_F(SoftKeyboardTest, KeysBelowTheFirstActiveNoteAreDarkAndDead)
{
    // The first active note 64 is index 4, E. D, at index 2, is note 62 and therefore below it.
    auto keyboard = Build(12, 60, 700, 120, 0, 64);
    keyboard->mouseDown(Mouse(*keyboard, 150, 100)); // D
    EXPECT_EQ(keyboard->GetHeldKey(), -1);
    EXPECT_EQ(Value(2), 0.0f);
    keyboard->mouseDown(Mouse(*keyboard, 250, 100)); // E
    EXPECT_EQ(keyboard->GetHeldKey(), 4);
    // Released before painting, so that the brightness of E below is that of its released picture.
    keyboard->mouseUp(Mouse(*keyboard, 250, 100));
    const juce::Image image = GuiTest::PaintToImage(*keyboard);
    // Row 110 is below the black keys, which end at 76, so the sample shows the white key itself.
    EXPECT_LT(image.getPixelAt(150, 110).getBrightness(), 0.6f);
    EXPECT_GT(image.getPixelAt(250, 110).getBrightness(), 0.9f);
}

TEST_F(SoftKeyboardTest, BlackKeysStayOpaqueOverTheDarkenedKeys)
{
    auto plain = Build(12, 60, 700, 120);
    auto darkened = Build(12, 60, 700, 120, 0, 64);
    const juce::Image reference = GuiTest::PaintToImage(*plain);
    const juce::Image image = GuiTest::PaintToImage(*darkened);
    WidgetTest::SaveReference(image, "softkeyboard_first_active_e.png");
    // C# and D# are below the first active note and the other three are not. The five have to look
    // as they do on the plain keyboard, so the darkening must not reach the black keys.
    for (const int index : {1, 3, 6, 8, 10})
    {
        const int x = (darkened->GetSpan(index).mLeft + darkened->GetSpan(index).mRight) / 2;
        EXPECT_EQ(GuiTest::Pixel(image, x, 40), GuiTest::Pixel(reference, x, 40)) << "black key " << index;
    }
    EXPECT_LT(image.getPixelAt(150, 110).getBrightness(), reference.getPixelAt(150, 110).getBrightness());
    // F is above the first active note, so it has to match the plain keyboard exactly.
    EXPECT_EQ(GuiTest::Pixel(image, 350, 110), GuiTest::Pixel(reference, 350, 110));
}

TEST_F(SoftKeyboardTest, AParameterAboveZeroShowsTheKeyPressed)
{
    auto keyboard = Build(12, 60, 700, 120);
    const juce::uint32 released = GuiTest::Pixel(GuiTest::PaintToImage(*keyboard), 150, 110);
    // Far below one half on purpose: what counts is being above zero, not passing a middle
    // threshold.
    keyboard->SetValueOfParam(kFirstId + 2, 0.3f, true);
    EXPECT_TRUE(keyboard->IsPressed(2));
    EXPECT_NE(GuiTest::Pixel(GuiTest::PaintToImage(*keyboard), 150, 110), released);
    keyboard->SetValueOfParam(kFirstId + 2, 0.0f, true);
    EXPECT_FALSE(keyboard->IsPressed(2));
    // Compared with the colour taken before the press, so the released picture has to come back
    // unchanged.
    EXPECT_EQ(GuiTest::Pixel(GuiTest::PaintToImage(*keyboard), 150, 110), released);
    // An id that is not a key changes nothing.
    keyboard->UpdateViewFromModel(kFirstId + 50);
    EXPECT_FALSE(keyboard->IsPressed(2));
}

// The keys drawn from their copies made at the span's size are the pictures drawn scaled into
// the spans, within two levels (a copy rounds once more), at the first paint, with a key pressed
// (its own picture, not the released one's copy) and after a resize; at the pictures' own size
// they are the same pixels.
TEST_F(SoftKeyboardTest, KeysPaintAsTheirPicturesScaledIntoTheSpans)
{
    // The key pictures drawn straight into the spans: white keys, then black ones.
    const auto drawnScaled = [](SoftKeyboard& keyboard) {
        juce::Image image(juce::Image::ARGB, keyboard.getWidth(), keyboard.getHeight(), true);
        juce::Graphics g(image);
        for (const bool black : {false, true})
            for (int i = 0; i < keyboard.GetNbKeys(); ++i)
            {
                const SoftKeyboard::KeySpan& span = keyboard.GetSpan(i);
                // The picture depends on whether the key is pressed at the time of the call, so
                // the expected image has to be drawn after the parameters are set.
                const juce::Image key = keyboard.GetKeyImage(i);
                // Skips keys of the other pass, black keys without a place, whose span is empty,
                // and keys without a picture.
                if (keyboard.IsBlackKey(i) != black || span.mRight <= span.mLeft || !key.isValid())
                    continue;
                g.drawImage(key, span.mLeft, 0, span.mRight - span.mLeft,
                            black ? keyboard.GetBlackKeyHeight() : keyboard.getHeight(), 0, 0, key.getWidth(),
                            key.getHeight());
            }
        return image;
    };
    const auto largestDifference = [](const juce::Image& a, const juce::Image& b) {
        int largest = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const juce::Colour p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
                // The channels are bytes that are widened to int before the subtraction, so a
                // negative difference is kept and abs sees its true size.
                largest = std::max({largest, std::abs(p.getRed() - q.getRed()), std::abs(p.getGreen() - q.getGreen()),
                                    std::abs(p.getBlue() - q.getBlue()), std::abs(p.getAlpha() - q.getAlpha())});
            }
        return largest;
    };
    // 37 keys from note 48 include 22 white ones, so the pitch is 430 / 22, about 19.5: not a
    // whole number, and less than the pictures' 24 pixels.
    auto keyboard = Build(37, 48, 430, 70, 1);
    EXPECT_LE(largestDifference(GuiTest::PaintToImage(*keyboard), drawnScaled(*keyboard)), 2) << "first paint";
    keyboard->SetValueOfParam(kFirstId + 2, 0.5f, true);
    // Indices 2 and 3 are D and D#, a white key and the black one lying partly over it.
    keyboard->SetValueOfParam(kFirstId + 3, 0.5f, true);
    const juce::Image pressed = GuiTest::PaintToImage(*keyboard);
    WidgetTest::SaveReference(pressed, "softkeyboard_scaled_pressed.png");
    EXPECT_LE(largestDifference(pressed, drawnScaled(*keyboard)), 2) << "a white and a black key pressed";
    // The two keys are still pressed. The pitch becomes about 27.7, now wider than the pictures,
    // so copies made for the old spans would no longer fit.
    keyboard->setSize(610, 95);
    EXPECT_LE(largestDifference(GuiTest::PaintToImage(*keyboard), drawnScaled(*keyboard)), 2) << "resized";
    // 7 white keys of 24 x 120: the pictures' own size.
    auto unscaled = Build(12, 60, 168, 120);
    // Black keys come out at 14 * 24 / 24 = 14 by 76 as well, so nothing is scaled and no rounding
    // is allowed for.
    EXPECT_EQ(largestDifference(GuiTest::PaintToImage(*unscaled), drawnScaled(*unscaled)), 0) << "own size";
}

TEST_F(SoftKeyboardTest, DescriptionErrors)
{
    struct Case
    {
        std::string xml;
        std::string message;
    };
    // The second case names pictures that do not exist and still has to report the margin, so
    // required attributes are checked before pictures are loaded. The third is complete and fails
    // on the pictures.
    const std::vector<Case> table = {
        {"<soft-keyboard param=\"1\" first-midi-note=\"60\"/>", "Attribute (nb-keys) required not defined"},
        {"<soft-keyboard param=\"1\" nb-keys=\"12\" first-midi-note=\"60\" white-pressed=\"a\" white-released=\"a\" "
         "black-pressed=\"a\" black-released=\"a\"/>",
         "Attribute (white-margin) required not defined"},
        {"<soft-keyboard param=\"1\" nb-keys=\"12\" first-midi-note=\"60\" white-margin=\"0\" white-pressed=\"none.png\" "
         "white-released=\"none.png\" black-pressed=\"none.png\" black-released=\"none.png\"/>",
         "Can't find image none.png for soft-keyboard sk"},
    };
    for (const Case& c : table)
    {
        GuiTest::XmlFragment fragment(c.xml);
        try
        {
            SoftKeyboard::Create(fragment.Root(), "sk", context);
            // Reached only when nothing was thrown. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << c.xml;
        }
        catch (const CException& error)
        {
            EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.xml;
        }
    }
    GuiTest::XmlFragment bad("<soft-keyboard param=\"1\" nb-keys=\"twelve\" first-midi-note=\"60\"/>");
    // The text has no leading digits to convert. The pictures and the margin are missing too, so
    // the count has to be converted before they are asked for.
    EXPECT_THROW(SoftKeyboard::Create(bad.Root(), "sk", context), std::invalid_argument);
    GuiTest::XmlFragment huge("<soft-keyboard param=\"1\" nb-keys=\"99999999999\" first-midi-note=\"60\"/>");
    // 99999999999 is a well-formed number but too large for a 32-bit int, so the error type
    // differs from that of a malformed one.
    EXPECT_THROW(SoftKeyboard::Create(huge.Root(), "sk", context), std::out_of_range);
}

} // namespace
