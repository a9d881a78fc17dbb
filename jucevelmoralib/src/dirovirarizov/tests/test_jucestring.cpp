/*
 * Feeds valid and malformed UTF-8 through the conversion to a JUCE string and compares the
 * resulting bytes. Each case is a row of description, input and expected text, and every row goes
 * through the same four checks.
 */
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Velmora::JuceVelmoraLib::ToJuceString;

// U+FFFD in UTF-8.
#define R "\xEF\xBF\xBD"

TEST(ToJuceString, MalformedSequencesBecomeReplacementCharactersAndValidTextIsKept)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::string expected;
    };
    // Adjacent literals are split where a hex escape would otherwise swallow the next letter, as
    // in "\x80" "B". Inputs containing a NUL pass an explicit length, since a plain literal would
    // end there. A truncated or overlong sequence becomes one mark as a whole, but leads from F8
    // up are not treated as sequences: the five-byte form gives one mark for the lead and four for
    // its continuation bytes.
    const Case cases[] = {
        {"empty", "", ""},
        {"ASCII", "Init Patch 01", "Init Patch 01"},
        {"valid two, three and four byte forms", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB9",
         "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB9"},
        {"highest code point and U+FFFD itself", "\xF4\x8F\xBF\xBF" R, "\xF4\x8F\xBF\xBF" R},
        {"overlong NUL", "A\xC0\x80" "B", "A" R "B"},
        {"overlong NUL at the end", "Pad\xC0\x80", "Pad" R},
        {"overlong '/' in two, three and four bytes", "\xC0\xAF|\xE0\x80\xAF|\xF0\x80\x80\xAF", R "|" R "|" R},
        {"C1 lead (overlong two-byte form)", "\xC1\xBF", R},
        {"lone continuation bytes, one mark each", "a\x80\xBF" "b", "a" R R "b"},
        {"truncated two-byte sequence at the end", "x\xC3", "x" R},
        {"truncated three-byte sequence at the end", "x\xE2\x82", "x" R},
        {"truncated four-byte sequence at the end", "x\xF0\x9F\x8E", "x" R},
        {"truncated sequence before ASCII", "\xE2\x82" "A", R "A"},
        {"lead byte followed by a lead byte", "\xC3\xC3\xA9", R "\xC3\xA9"},
        {"high surrogate", "\xED\xA0\x80", R},
        {"surrogate pair in CESU-8", "\xED\xA0\xBD\xED\xB8\x80", R R},
        {"above U+10FFFF", "\xF4\x90\x80\x80", R},
        {"F5 lead", "\xF5\x80\x80\x80", R},
        {"F8 to FF bytes", "\xF8|\xFC|\xFE|\xFF", R "|" R "|" R "|" R},
        {"five-byte form", "\xF8\x88\x80\x80\x80", R R R R R},
        {"six-byte form", "\xFC\x84\x80\x80\x80\x80", R R R R R R},
        {"a NUL byte ends the text", std::string("ab\0cd", 5), "ab"},
        {"a NUL byte first gives an empty text", std::string("\0\xC0\x80", 3), ""},
        {"malformed text before a NUL", std::string("\xC0\x80z\0\xFF", 5), R "z"},
    };
    for (const Case& c : cases)
    {
        const juce::String result = ToJuceString(c.text);
        const std::string bytes = result.toStdString();
        EXPECT_EQ(bytes, c.expected) << c.what;
        // Checked separately from the comparison, so that a mistake in an expected text cannot let
        // invalid UTF-8 pass.
        EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(bytes.data(), static_cast<int>(bytes.size()))) << c.what;
        // JUCE's own copy of the text, the one that overran its buffer on malformed input.
        const juce::String copied(juce::CharPointer_UTF8(result.toRawUTF8()));
        EXPECT_EQ(copied.toStdString(), c.expected) << c.what;
        // The byte count excludes the terminator, as the size of a std::string does.
        EXPECT_EQ(result.getNumBytesAsUTF8(), c.expected.size()) << c.what;
    }
}

#undef R

} // namespace
