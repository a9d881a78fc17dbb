#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Velmora {

// (value - min) / (max - min); 0 when max - min is 0 or not a number.
float NormalizeToRange(float value, float min, float max);

// a + x * (b - a) in single precision, rounded to the nearest integer, halves away from zero.
std::int32_t ScaleNormalizedToInt(float x, std::int32_t a, std::int32_t b);

// "C-2" .. "G8" for notes 0..127; empty for any other value.
const std::string& MidiNoteName(std::int32_t note);

// The number texts of descriptions, configuration, presets and state read and write as in the
// C locale (a decimal point) whatever locale the host has set with setlocale.

// std::strtof / std::strtod / std::atof as in the C locale: leading blanks, a sign, decimal and
// hexadecimal forms, inf and nan; errno is ERANGE on overflow or underflow; *end (when not null)
// points past the number, or at the text when there is none.
float StrToF(const char* text, char** end);
double StrToD(const char* text, char** end);
double AtoF(const char* text);

// std::snprintf / std::vsnprintf whose conversions ("%f", "%g", ...) write as in the C locale.
int SnprintfC(char* buffer, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int VsnprintfC(char* buffer, std::size_t size, const char* format, std::va_list arguments)
    __attribute__((format(printf, 3, 0)));

// For a call into other code that reads or writes numbers with the C library: the calling
// thread uses the C locale while the scope lives (other threads keep theirs).
class ClassicNumberScope
{
public:
    ClassicNumberScope();
    ~ClassicNumberScope();
    ClassicNumberScope(const ClassicNumberScope&) = delete;
    ClassicNumberScope& operator=(const ClassicNumberScope&) = delete;

private:
    void* mPrevious; // the thread's locale_t before the scope
};

// String to number conversions with the standard semantics, read as in the C locale (leading
// blanks, conversion stops at the first character that is not part of the number), whose errors read
// "invalid stoi argument" / "stoi argument out of range" (std::invalid_argument / std::out_of_range);
// likewise for stol, stoll, stof and stod.
int Stoi(const std::string& text, size_t* index = nullptr, int base = 10);
long Stol(const std::string& text, size_t* index = nullptr, int base = 10);
long long Stoll(const std::string& text, size_t* index = nullptr, int base = 10);
float Stof(const std::string& text, size_t* index = nullptr);
double Stod(const std::string& text, size_t* index = nullptr);

} // namespace Velmora
