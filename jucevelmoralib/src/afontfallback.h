#pragma once

// A typeface that draws the characters its font lacks with the first fallback family that has
// them. JUCE's FreeType faces answer a missing character with their box glyph rather than with
// a fallback family, so names in scripts the GUI's fonts do not cover (Chinese, Japanese,
// Korean) drew as boxes.

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class AFontFallback : public juce::Typeface
{
public:
    // The installed families to fall back to, in order (the system font scan sets them).
    static void SetFamilies(const juce::StringArray& families);
    static juce::StringArray GetFamilies();

    // The primary typeface with the fallback families for what it lacks; the primary itself when
    // there are none. One per primary, kept for the process.
    static juce::Typeface::Ptr Wrap(const juce::Typeface::Ptr& primary);

    AFontFallback(juce::Typeface::Ptr primary, juce::StringArray families);

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth(const juce::String& text) override;
    void getGlyphPositions(const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph(int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph(int glyphNumber, const juce::AffineTransform& transform,
                                          float fontHeight) override;
    bool isHinted() const override;

private:
    // A glyph number's bits from this one up say which typeface it belongs to (0: the primary).
    static constexpr int kFaceShift = 24;
    static constexpr int kGlyphMask = (1 << kFaceShift) - 1;

    struct Face
    {
        juce::Typeface::Ptr typeface;
        juce::Path missingOutline;
        float missingAdvance = 0.0f;
    };

    // The typeface that draws the character: 0 for the primary, else 1 + the fallback's index.
    int FaceFor(juce::juce_wchar character);
    bool Has(Face& face, juce::juce_wchar character) const;
    // Fallback typefaces open at the first character the ones before lack.
    Face* Fallback(int index);
    juce::Typeface& TypefaceOf(int glyphNumber);

    Face mPrimary;
    juce::StringArray mFamilies;
    std::mutex mFallbackMutex;
    std::vector<std::unique_ptr<Face>> mFallbacks; // null until opened
    std::vector<bool> mOpened;
    // Per character of the basic plane: 0 not yet asked, else 1 + FaceFor. Made at the first
    // character beyond ASCII.
    std::once_flag mFaceOfMade;
    std::unique_ptr<std::atomic<unsigned char>[]> mFaceOf;
};

} // namespace Velmora::JuceVelmoraLib
