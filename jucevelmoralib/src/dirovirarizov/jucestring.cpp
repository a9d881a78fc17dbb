/*
 * Turns arbitrary bytes into a JUCE string by cutting, checking and, only if needed, repairing
 * them before JUCE decodes them.
 */
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"

#include <utf8.h>

#include <iterator>
#include <string>

namespace Velmora::JuceVelmoraLib {

namespace {

juce::String FromValidUtf8(std::string_view text)
{
    // A default string_view has a null data pointer, which must not reach CharPointer_UTF8.
    if (text.empty())
        return {};
    return juce::String(juce::CharPointer_UTF8(text.data()), juce::CharPointer_UTF8(text.data() + text.size()));
}

} // namespace

juce::String ToJuceString(std::string_view text)
{
    // Without a NUL, find gives npos and substr keeps everything.
    text = text.substr(0, text.find('\0'));
    if (utf8::is_valid(text.begin(), text.end()))
        return FromValidUtf8(text);
    std::string repaired;
    repaired.reserve(text.size() + 2);
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(repaired));
    return FromValidUtf8(repaired);
}

} // namespace Velmora::JuceVelmoraLib
