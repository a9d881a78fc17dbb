/*
 * Draws text with a primary typeface and borrows the characters it lacks from a list of fallback
 * families. Wrap builds one object around a primary; FaceFor then picks the typeface for a
 * character and caches the answer. getGlyphPositions splits text into runs by that choice and
 * packs the typeface's index into the top bits of the glyph numbers, which the outline and
 * edge-table calls unpack through TypefaceOf. The family list is shared by the process behind a
 * mutex and has to be set before Wrap, since a wrapper keeps the list it was made with.
 */
#include "jucevelmoralib/src/afontfallback.h"

#include <map>

namespace Velmora::JuceVelmoraLib {

namespace {
constexpr int kBasicPlane = 0x10000;
// A character no font has: what a typeface draws for it is its box.
constexpr juce::juce_wchar kNoCharacter = 0x10FFFD;

std::mutex& FamiliesMutex()
{
    // Allocated and not freed, so threads and static destructors that run at exit can still lock
    // it.
    static std::mutex& mutex = *new std::mutex;
    return mutex;
}

juce::StringArray& Families()
{
    static juce::StringArray& families = *new juce::StringArray;
    return families;
}

// The glyph and advance of one character.
void GlyphOf(juce::Typeface& typeface, juce::juce_wchar character, juce::Path& outline, float& advance)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface.getGlyphPositions(juce::String::charToString(character), glyphs, offsets);
    if (!glyphs.isEmpty())
        typeface.getOutlineForGlyph(glyphs[0], outline);
    // Positions start with 0 and then give the end of each glyph, so for one character offsets[1]
    // is its advance.
    advance = offsets.size() > 1 ? offsets[1] : 0.0f;
}
} // namespace

void AFontFallback::SetFamilies(const juce::StringArray& families)
{
    std::lock_guard<std::mutex> lock(FamiliesMutex());
    Families() = families;
}

juce::StringArray AFontFallback::GetFamilies()
{
    std::lock_guard<std::mutex> lock(FamiliesMutex());
    return Families();
}

juce::Typeface::Ptr AFontFallback::Wrap(const juce::Typeface::Ptr& primary)
{
    if (primary == nullptr || dynamic_cast<AFontFallback*>(primary.get()) != nullptr)
        return primary;
    juce::StringArray families = GetFamilies();
    // A primary that is itself one of the families must not fall back to itself.
    families.removeString(primary->getName());
    if (families.isEmpty())
        return primary;
    // JUCE's typeface cache drops and asks again; the coverage table is worth keeping.
    static std::mutex& mutex = *new std::mutex;
    static auto& wrapped = *new std::map<juce::Typeface*, juce::Typeface::Ptr>;
    std::lock_guard<std::mutex> lock(mutex);
    // The wrapper holds a reference to its primary, so the address used as the key can't be freed
    // and reused by another typeface.
    juce::Typeface::Ptr& wrapper = wrapped[primary.get()];
    if (wrapper == nullptr)
        wrapper = new AFontFallback(primary, families);
    return wrapper;
}

AFontFallback::AFontFallback(juce::Typeface::Ptr primary, juce::StringArray families)
    : juce::Typeface(primary->getName(), primary->getStyle()),
      mFamilies(std::move(families)),
      mFallbacks(static_cast<size_t>(mFamilies.size())),
      mOpened(static_cast<size_t>(mFamilies.size()), false)
{
    mPrimary.typeface = std::move(primary);
    GlyphOf(*mPrimary.typeface, kNoCharacter, mPrimary.missingOutline, mPrimary.missingAdvance);
}

bool AFontFallback::Has(Face& face, juce::juce_wchar character) const
{
    juce::Path outline;
    float advance = 0.0f;
    GlyphOf(*face.typeface, character, outline, advance);
    // A character counts as missing when both outline and advance equal those of the typeface's
    // box; a blank glyph with another advance still counts as present.
    return !(outline == face.missingOutline && advance == face.missingAdvance);
}

AFontFallback::Face* AFontFallback::Fallback(int index)
{
    std::lock_guard<std::mutex> lock(mFallbackMutex);
    const auto i = static_cast<size_t>(index);
    if (!mOpened[i])
    {
        // Set before the attempt, so a family that fails to open isn't tried again for later
        // characters.
        mOpened[i] = true;
        const juce::Font font(mFamilies[index], "Regular", 10.0f);
        juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor(font);
        // JUCE may answer an unknown family with a substitute typeface, which the name check turns
        // away.
        if (typeface != nullptr && typeface->getName() == mFamilies[index])
        {
            auto face = std::make_unique<Face>();
            face->typeface = typeface;
            GlyphOf(*typeface, kNoCharacter, face->missingOutline, face->missingAdvance);
            mFallbacks[i] = std::move(face);
        }
    }
    return mFallbacks[i].get();
}

int AFontFallback::FaceFor(juce::juce_wchar character)
{
    // Spaces and controls have no outline in any font: they stay the primary's.
    if (character < 0x80 || juce::CharacterFunctions::isWhitespace(character))
        return 0;
    const bool cached = character < kBasicPlane;
    std::call_once(mFaceOfMade, [this] {
        mFaceOf.reset(new std::atomic<unsigned char>[kBasicPlane]);
        for (int i = 0; i < kBasicPlane; ++i)
            mFaceOf[i].store(0, std::memory_order_relaxed);
    });
    if (cached)
    {
        // Relaxed order is enough: threads that race here compute the same number, and call_once
        // has already published the table.
        const unsigned char known = mFaceOf[character].load(std::memory_order_relaxed);
        if (known != 0)
            return known - 1;
    }
    int chosen = 0;
    if (!Has(mPrimary, character))
    {
        // What no fallback has either is drawn as the primary's box.
        for (int i = 0; i < mFamilies.size() && chosen == 0; ++i)
            if (Face* face = Fallback(i); face != nullptr && Has(*face, character))
                chosen = i + 1;
    }
    if (cached)
        mFaceOf[character].store(static_cast<unsigned char>(chosen + 1), std::memory_order_relaxed);
    return chosen;
}

juce::Typeface& AFontFallback::TypefaceOf(int glyphNumber)
{
    // 0x0200002A gives face 2, the fallback at index 1, with glyph 42. A negative number shifts to
    // a negative face and goes to the primary.
    const int face = glyphNumber >> kFaceShift;
    if (face > 0)
        if (Face* fallback = Fallback(face - 1))
            return *fallback->typeface;
    return *mPrimary.typeface;
}

// Line metrics come from the primary alone, so a borrowed character doesn't change the line
// height.
float AFontFallback::getAscent() const
{
    return mPrimary.typeface->getAscent();
}

float AFontFallback::getDescent() const
{
    return mPrimary.typeface->getDescent();
}

float AFontFallback::getHeightToPointsFactor() const
{
    return mPrimary.typeface->getHeightToPointsFactor();
}

float AFontFallback::getStringWidth(const juce::String& text)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    getGlyphPositions(text, glyphs, offsets);
    return offsets.getLast();
}

void AFontFallback::getGlyphPositions(const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
{
    // Runs of one typeface keep that typeface's kerning.
    xOffsets.add(0.0f);
    float x = 0.0f;
    auto next = text.getCharPointer();
    while (!next.isEmpty())
    {
        const auto start = next;
        const int face = FaceFor(*next);
        while (!next.isEmpty() && FaceFor(*next) == face)
            ++next;
        juce::Array<int> runGlyphs;
        juce::Array<float> runOffsets;
        TypefaceOf(face << kFaceShift).getGlyphPositions(juce::String(start, next), runGlyphs, runOffsets);
        for (int i = 0; i < runGlyphs.size(); ++i)
        {
            // Glyph 5 of the first fallback becomes 0x01000005; the primary's numbers pass
            // unchanged. A run's offsets begin with its own 0, hence i + 1, and x adds the width
            // of the runs before.
            glyphs.add(face == 0 ? runGlyphs[i] : ((runGlyphs[i] & kGlyphMask) | (face << kFaceShift)));
            xOffsets.add(x + runOffsets[i + 1]);
        }
        if (!runOffsets.isEmpty())
            x += runOffsets.getLast();
    }
}

bool AFontFallback::getOutlineForGlyph(int glyphNumber, juce::Path& path)
{
    // The face bits come off for a fallback, whose typeface knows nothing of them.
    const bool fallback = (glyphNumber >> kFaceShift) > 0;
    return TypefaceOf(glyphNumber).getOutlineForGlyph(fallback ? glyphNumber & kGlyphMask : glyphNumber, path);
}

juce::EdgeTable* AFontFallback::getEdgeTableForGlyph(int glyphNumber, const juce::AffineTransform& transform,
                                                     float fontHeight)
{
    const bool fallback = (glyphNumber >> kFaceShift) > 0;
    return TypefaceOf(glyphNumber).getEdgeTableForGlyph(fallback ? glyphNumber & kGlyphMask : glyphNumber, transform,
                                                        fontHeight);
}

bool AFontFallback::isHinted() const
{
    return mPrimary.typeface->isHinted();
}

} // namespace Velmora::JuceVelmoraLib
