#include "jucevelmoralib/src/afont.h"
#include "jucevelmoralib/src/afontfallback.h"
#include "jucevelmoralib/src/alookandfeel.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace {

using namespace Velmora::JuceVelmoraLib;

// The scan builds JUCE's font list on its own thread while this one asks for typefaces at once:
// the look and feel's lookup and the fonts class wait for it and get the system's typefaces
// (run under ThreadSanitizer too). A program of its own, so that here is its first font use.
TEST(SystemFontScan, TypefacesAskedForAtTheStartWaitForTheScan)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::LookAndFeel::setDefaultLookAndFeel(ALookAndFeel::GetInstance());
    AFont::StartSystemScan();
    AFont::StartSystemScan(); // a second start while it runs does nothing
    const juce::Typeface::Ptr sans =
        juce::Font(juce::Font::getDefaultSansSerifFontName(), 14.0f, juce::Font::plain).getTypefacePtr();
    ASSERT_NE(sans, nullptr);
    EXPECT_TRUE(sans->getName().isNotEmpty()) << "a typeface of the system";

    AFont::StartSystemScan(); // the list stands: a new scan only reads it
    EXPECT_FALSE(AFont::GetInstance()->GetSystemTypefaceNames().isEmpty());
    AFont::AwaitSystemScan();
    AFont::AwaitSystemScan(); // with none running it returns at once
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    ALookAndFeel::DestroyInstance();
    AFont::DestroyInstance();
}

// Preset names in Chinese, Japanese or Korean draw with an installed family that has them: the
// GUI's own font has Latin only, and without a fallback they drew as empty boxes.
TEST(SystemFontScan, CharactersTheTextFontLacksDrawWithAFallbackFamily)
{
    juce::ScopedJuceInitialiser_GUI juce;
    AFont::StartSystemScan();
    const juce::Typeface::Ptr text =
        AFont::GetInstance()->LoadFont("RobotoCondensed-Regular.ttf").getTypefacePtr();
    ASSERT_NE(text, nullptr);
    const juce::StringArray families = AFontFallback::GetFamilies();
    EXPECT_TRUE(families.contains("Droid Sans Fallback") && families.contains("NanumGothic"))
        << families.joinIntoString(", ");

    // Han, kana and hangul, each with its own outline; the Latin letter stays the text font's.
    const juce::String name = juce::String::fromUTF8("\xe6\xbc\xa2\xe3\x81\x8b\xed\x95\x9c");
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    text->getGlyphPositions(name + "A", glyphs, offsets);
    ASSERT_EQ(glyphs.size(), 4);
    // What the text font draws for a character no font has.
    juce::Array<int> missing;
    juce::Array<float> missingOffsets;
    text->getGlyphPositions(juce::String::charToString(0x10FFFD), missing, missingOffsets);
    juce::Path box;
    text->getOutlineForGlyph(missing[0], box);
    for (int i = 0; i < 3; ++i)
    {
        juce::Path outline;
        EXPECT_TRUE(text->getOutlineForGlyph(glyphs[i], outline)) << "character " << i;
        EXPECT_FALSE(outline.isEmpty()) << "character " << i;
        EXPECT_NE(outline, box) << "character " << i << " is the text font's box";
        EXPECT_GT(offsets[i + 1] - offsets[i], 0.3f) << "advance of character " << i;
    }
    juce::Path latin;
    EXPECT_TRUE(text->getOutlineForGlyph(glyphs[3], latin));
    EXPECT_FALSE(latin.isEmpty());
    AFont::DestroyInstance();
}

} // namespace
