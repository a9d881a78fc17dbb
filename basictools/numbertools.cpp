/*
 * Converts between numbers and text independently of the host's locale, and maps values to ranges
 * and note names. Parsing passes one shared C locale to the *_l functions, while printing has no
 * such parameter and switches the calling thread's locale for the length of the call. The throwing
 * conversions go through ConvertNumber, which turns the end pointer and errno of the C functions
 * into exceptions.
 */
#include "basictools/numbertools.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <stdexcept>

namespace Velmora {

namespace {

// Built once on first use, so callers can hold references into the table. Note 60 gives index 0
// and octave 60 / 12 - 2 = 3, hence "C3".
const std::array<std::string, 128>& NoteNames()
{
    static const std::array<std::string, 128> names = [] {
        static constexpr const char* kPitchClasses[] = {"C", "C#", "D", "D#", "E", "F",
                                                       "F#", "G", "G#", "A", "A#", "B"};
        std::array<std::string, 128> table;
        for (int note = 0; note < 128; ++note)
            table[static_cast<size_t>(note)] = std::string(kPitchClasses[note % 12]) + std::to_string(note / 12 - 2);
        return table;
    }();
    return names;
}

// The C locale, made once and never freed (uselocale and the *_l functions may use it at any time).
locale_t ClassicLocale()
{
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return classic;
}

template <class T, class Convert>
T ConvertNumber(const char* name, const std::string& text, size_t* index, Convert convert)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    const int savedErrno = errno;
    // The C functions set errno on failure but do not reset it on success, so it is cleared first
    // to make ERANGE belong to this call. The caller's value is put back before anything is
    // thrown.
    errno = 0;
    const auto value = convert(begin, &end);
    const int error = errno;
    errno = savedErrno;
    if (end == begin)
        throw std::invalid_argument(std::string("invalid ") + name + " argument");
    if (error == ERANGE)
        throw std::out_of_range(std::string(name) + " argument out of range");
    if (index != nullptr)
        *index = static_cast<size_t>(end - begin);
    return static_cast<T>(value);
}

} // namespace

float StrToF(const char* text, char** end)
{
    return strtof_l(text, end, ClassicLocale());
}

double StrToD(const char* text, char** end)
{
    return strtod_l(text, end, ClassicLocale());
}

double AtoF(const char* text)
{
    return StrToD(text, nullptr);
}

// uselocale returns the thread's earlier locale, which the destructor reinstates. A scope must
// therefore end on the thread that began it, and nested scopes must end in reverse order.
ClassicNumberScope::ClassicNumberScope()
    : mPrevious(uselocale(ClassicLocale()))
{
}

ClassicNumberScope::~ClassicNumberScope()
{
    uselocale(static_cast<locale_t>(mPrevious));
}

int VsnprintfC(char* buffer, std::size_t size, const char* format, std::va_list arguments)
{
    const ClassicNumberScope classic;
    return std::vsnprintf(buffer, size, format, arguments);
}

int SnprintfC(char* buffer, std::size_t size, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    const int written = VsnprintfC(buffer, size, format, arguments);
    va_end(arguments);
    return written;
}

// The result is not clamped: 15 in the range 0 to 10 gives 1.5. A reversed range works too, as 8
// from 10 to 0 gives 0.2.
float NormalizeToRange(float value, float min, float max)
{
    const float range = max - min;
    if (range == 0.0f || std::isnan(range))
        return 0.0f;
    return (value - min) / range;
}

std::int32_t ScaleNormalizedToInt(float x, std::int32_t a, std::int32_t b)
{
    // The difference is taken in 64 bits because b - a can exceed the 32-bit range, as from
    // INT32_MIN to INT32_MAX.
    const float v = static_cast<float>(a) + x * static_cast<float>(static_cast<std::int64_t>(b) - a);
    // Adding 0.5 in double matters just below a half: 0.49999997f + 0.5f would round up to 1 in
    // single precision. 2.5 gives 3 and -2.5 gives -3.
    const double rounded = v >= 0.0f ? std::trunc(static_cast<double>(v) + 0.5) : std::trunc(static_cast<double>(v) - 0.5);
    // NaN and values beyond the limits are settled before the cast, whose result would be
    // undefined for them.
    if (std::isnan(rounded))
        return 0;
    if (rounded >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    if (rounded <= static_cast<double>(INT32_MIN))
        return INT32_MIN;
    return static_cast<std::int32_t>(rounded);
}

const std::string& MidiNoteName(std::int32_t note)
{
    static const std::string empty;
    if (note < 0 || note > 127)
        return empty;
    return NoteNames()[static_cast<size_t>(note)];
}

int Stoi(const std::string& text, size_t* index, int base)
{
    size_t used = 0;
    // Parsed as long and then checked against int, since where long has 64 bits "3000000000"
    // passes strtol. The count goes to a local first, so *index stays unchanged when the range
    // check throws.
    const long value = ConvertNumber<long>("stoi", text, &used,
                                           [base](const char* s, char** e) { return std::strtol(s, e, base); });
    if (value < INT_MIN || value > INT_MAX)
        throw std::out_of_range("stoi argument out of range");
    if (index != nullptr)
        *index = used;
    return static_cast<int>(value);
}

long Stol(const std::string& text, size_t* index, int base)
{
    return ConvertNumber<long>("stol", text, index, [base](const char* s, char** e) { return std::strtol(s, e, base); });
}

long long Stoll(const std::string& text, size_t* index, int base)
{
    return ConvertNumber<long long>("stoll", text, index,
                                    [base](const char* s, char** e) { return std::strtoll(s, e, base); });
}

float Stof(const std::string& text, size_t* index)
{
    return ConvertNumber<float>("stof", text, index, [](const char* s, char** e) { return StrToF(s, e); });
}

double Stod(const std::string& text, size_t* index)
{
    return ConvertNumber<double>("stod", text, index, [](const char* s, char** e) { return StrToD(s, e); });
}

} // namespace Velmora
