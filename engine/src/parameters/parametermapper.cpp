/*
 * Supplies the default answers a mapper gives from its stored key, name and flag, and the
 * locale-free number conversions that mappers share, with Choice built on Nearest and ValueToText
 * on FormatFixed.
 */
#include "parametermapper.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

std::string ParameterMapper::GetKey(int /*id*/) const {
    return mKey;
}

std::string ParameterMapper::GetName(int /*id*/) const {
    return mName;
}

std::uint8_t ParameterMapper::GetFlag(int /*id*/) const {
    return mFlag;
}

std::string ParameterMapper::ValueToText(int /*id*/, float value) const {
    return FormatFixed(value, 3);
}

std::int16_t ParameterMapper::ToFixed(float value) {
    const double t = std::trunc(static_cast<double>(value) * 16384.0);
    if (!std::isfinite(t))
        return 0;
    // Keep the low 16 bits of the integer (wrap-around, as a 16-bit store does).
    const double m = std::fmod(t, 65536.0);
    // The value goes negative to positive before the unsigned cast: -1.0 gives -16384, then 49152,
    // which reads back as -16384. 2.0 gives 32768 and wraps to -32768.
    const auto bits = static_cast<std::uint16_t>(static_cast<std::int32_t>(m < 0 ? m + 65536.0 : m));
    return static_cast<std::int16_t>(bits);
}

int ParameterMapper::Nearest(double x) {
    if (std::isnan(x))
        return 0;
    const double r = x >= 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5);
    // Saturating comes before the cast, because converting an out-of-range double to int is
    // undefined.
    if (r >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (r <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(r);
}

int ParameterMapper::Choice(int count, double value) {
    if (count < 2)
        return 0;
    // With 4 entries, 0.5 gives 1.5 and so entry 2.
    const int i = Nearest(static_cast<double>(count - 1) * value);
    return i < 0 ? 0 : (i > count - 1 ? count - 1 : i);
}

std::string ParameterMapper::FormatFixed(double value, int decimals, bool showSign) {
    // The longest double has 309 integer digits, so sign, point and 20 decimals still fit.
    char buffer[400];
    char* p = buffer;
    if (showSign && !std::signbit(value))
        *p++ = '+';
    if (std::isnan(value)) {
        if (std::signbit(value))
            *p++ = '-';
        return std::string(buffer, p) + "nan";
    }
    decimals = decimals < 0 ? 0 : (decimals > 20 ? 20 : decimals);
    const auto result = std::to_chars(p, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}
