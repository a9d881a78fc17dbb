/*
 * Feeds malformed UTF-8 through an editor built from XML and checks where it is repaired. The
 * model text and the component lookup keep the raw bytes, while JUCE names and menu items carry
 * U+FFFD instead. The combo box menu is captured by a runner rather than opened, and the painted
 * image is searched for bright pixels to show that texts were still drawn.
 */
#include "comboboxtestsupport.h"

#include "jucevelmoralib/src/widgets/containers/atoplevelcomponent.h"
#include "jucevelmoralib/src/widgets/selectors/combobox.h"

namespace {

using namespace Velmora::JuceVelmoraLib;
using ::testing::ElementsAre;

// An overlong NUL, a high surrogate and a truncated sequence, as a file or a description may
// carry them; on screen each reads as U+FFFD.
const std::string kOverlongNul = "\xC0\x80";
const std::string kSurrogate = "\xED\xA0\x80";
const std::string kTruncated = "\xE2\x82";
const juce::String kMark = juce::String::charToString(0xFFFD);

// Lists the top level only, as false keeps the iterator out of submenus. next() has to succeed
// before getItem() is valid.
std::vector<std::string> ItemTexts(const juce::PopupMenu& menu)
{
    std::vector<std::string> texts;
    for (juce::PopupMenu::MenuItemIterator it(menu, false); it.next();)
        texts.push_back(it.getItem().text.toStdString());
    return texts;
}

using OutsideText = ComboTest::BuildFixture;

TEST_F(OutsideText, MalformedUtf8InTitlesAndPresetNamesIsShownRepaired)
{
    // A preset list whose names come from files and database rows.
    mParameters.Discrete(5, {"Init", "Pad" + kOverlongNul + "Warm", "Bass" + kSurrogate, "Lead" + kTruncated});
    mParameters.values[5] = 0.25f; // the second name
    ASSERT_TRUE(Build("<label title=\"Lab" + kOverlongNul + "el\" text=\"Str" + kOverlongNul +
                      "ings\" text-color=\"ffffffff\" bg-color=\"ff203040\" x=\"10\" y=\"10\" w=\"120\" h=\"30\"/>"
                      "<combobox title=\"Presets\" param=\"p5\" text-color=\"ffffffff\" bg-color=\"ff402030\""
                      " x=\"10\" y=\"50\" w=\"120\" h=\"30\"/>"
                      "<window title=\"Win" + kOverlongNul + "\" window-title=\"Set" + kOverlongNul +
                      "tings\" x=\"150\" y=\"10\" w=\"200\" h=\"100\"/>"))
        << LastError();

    // The lookup uses the raw bytes while getName() below answers with the mark, so the key and
    // the JUCE name of the same component differ.
    SmartComponent* label = mBuilder->FindComponent("Lab" + kOverlongNul + "el");
    auto* presets = Find<Combobox>("Presets");
    auto* window = dynamic_cast<AWindow*>(mBuilder->FindComponent("Win" + kOverlongNul));
    ASSERT_NE(label, nullptr);
    ASSERT_NE(presets, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(label->getName(), "Lab" + kMark + "el");
    EXPECT_EQ(window->getName(), "Win" + kMark);
    EXPECT_EQ(presets->ADrawable::GetText(), "Pad" + kOverlongNul + "Warm") << "the model keeps the name as it is";

    std::vector<std::string> menu;
    // Returning 0 is JUCE's result for a menu dismissed without a choice, so the selection is not
    // touched.
    presets->SetMenuRunner([&](juce::PopupMenu& popup, const juce::PopupMenu::Options&) {
        menu = ItemTexts(popup);
        return 0;
    });
    presets->mouseDown(WidgetTest::MouseAt(*presets, 5, 5));
    const std::string mark = kMark.toStdString();
    // The parameter's name heads its four values. Each bad sequence, whether two or three bytes
    // long, becomes a single mark.
    EXPECT_THAT(menu, ElementsAre("Param 5", "Init", "Pad" + mark + "Warm", "Bass" + mark, "Lead" + mark));

    // Opened before painting, so that the window with its malformed title is part of the image.
    window->OpenComponent({});
    const juce::Image image = GuiTest::PaintToImage(*mRoot);
    WidgetTest::SaveReference(image, "outsidetext_malformed_utf8.png");
    // The label's and the combo box's texts were drawn in white over their backgrounds.
    auto hasWhite = [&](juce::Rectangle<int> area) {
        // The brightest channel of either background is 0x40, 64 of 255 or about 0.25, so a pixel
        // above 0.9 cannot come from the background fill.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (juce::Colour(GuiTest::Pixel(image, x, y)).getBrightness() > 0.9f)
                    return true;
        return false;
    };
    EXPECT_TRUE(hasWhite(label->getBounds()));
    EXPECT_TRUE(hasWhite(presets->getBounds()));
}

} // namespace
