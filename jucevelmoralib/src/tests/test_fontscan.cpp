#include "jucevelmoralib/src/afont.h"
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

} // namespace
