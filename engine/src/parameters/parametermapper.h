// The parameter mapper contract: every engine parameter id is served by a mapper
// that turns the host value into kernel-program edits, reads the value back and
// supplies the id's key, display name and value text.
//
// Conventions shared by all mappers:
// - Fixed point: module parameters and connection amounts are signed 16-bit words,
//   16384 = 1.0; a float v is written as the 16-bit truncation of trunc(v x 16384)
//   (ToFixed) and a word w reads back as w / 16384 (FromFixed).
// - Step index: Nearest(x) rounds halves away from zero in double precision; a choice
//   among n entries is Choice(n, v) = Nearest((n - 1) v) kept within 0 .. n - 1.
// - Switch values written by truncation are trunc(v): 0 below 1.0, 1 at 1.0.
// - Every kernel parameter write carries a tag: the id the mapper was applied with,
//   or -1 (no display reply) where a mapper says so.
// - GetValue answers kNoValue (-1.0) when the mapper has no value for the id.
// - Value texts never depend on the C locale (FormatFixed).
#pragma once

#include <cstdint>
#include <string>

class ParameterMapper {
public:
    static constexpr float kNoValue = -1.0f;

    // Key and name empty: for mappers that compute them per id.
    ParameterMapper() = default;
    // For mappers that serve one id (or answer one key for all their ids).
    ParameterMapper(std::string key, std::string name) : mKey(std::move(key)), mName(std::move(name)) {}
    virtual ~ParameterMapper() = default;
    ParameterMapper(const ParameterMapper&) = delete;
    ParameterMapper& operator=(const ParameterMapper&) = delete;

    // Writes the value to the kernel program. The table has already stored it.
    virtual void Apply(int id, float value) = 0;
    // A host's write of value where the table held previous (a restored state's value or the
    // last write's). A mapper whose value resets or reloads other values loads nothing when
    // value chooses what previous chose; every other mapper applies it.
    virtual void ApplyWrite(int id, float value, float /*previous*/) { Apply(id, value); }
    // The current value as a host value, or kNoValue.
    virtual float GetValue(int id) = 0;
    // Default: the stored key / name whatever the id.
    virtual std::string GetKey(int id) const;
    virtual std::string GetName(int id) const;
    // Default: the stored flag. Nothing in the engine reads it.
    virtual std::uint8_t GetFlag(int id) const;
    // Default: "%.3f" of the value.
    virtual std::string ValueToText(int id, float value) const;

    // Registrations under parameter ids (the table counts them).
    std::uint32_t UseCount() const { return mUseCount; }
    void AddUse() { ++mUseCount; }
    std::uint32_t ReleaseUse() { return mUseCount > 0 ? --mUseCount : 0; }

    void SetFlag(std::uint8_t flag) { mFlag = flag; }
    const std::string& StoredKey() const { return mKey; }
    const std::string& StoredName() const { return mName; }

    // --- conventions ---
    // The 16-bit truncation of trunc(v x 16384); NaN and the infinities give 0.
    static std::int16_t ToFixed(float value);
    static float FromFixed(std::int16_t word) { return static_cast<float>(word) / 16384.0f; }
    // Nearest integer, halves away from zero (double precision); saturates at the int range, NaN gives 0.
    static int Nearest(double x);
    // Nearest((count - 1) x value) within 0 .. count - 1 (0 when count < 2).
    static int Choice(int count, double value);
    // "%.<decimals>f" (with "%+" when showSign), independent of the C locale.
    static std::string FormatFixed(double value, int decimals, bool showSign = false);

protected:
    void SetKey(std::string key) { mKey = std::move(key); }
    void SetName(std::string name) { mName = std::move(name); }

private:
    std::string mKey;
    std::string mName;
    std::uint8_t mFlag = 1;
    std::uint32_t mUseCount = 0;
};

// Id rules of the grouped parameters (the table registers grouped mappers with them;
// grouped mappers use the normalisations to tell their ids apart).
struct ParameterIdRules {
    // Program n = 0 (keys "PROG1_") or 1 ("PROG2_").
    static constexpr int ProgramParameterId(int base, int n) {
        if (base >= 0 && base <= 91)
            return base + 92 * n;
        if (base >= 211 && base <= 221)
            return base + 11 * n;
        if (base >= 249 && base <= 587)
            return base + 339 * n;
        return base;
    }
    // Insert-effect line n = 0 or 1.
    static constexpr int InstanceParameterId(int base, int n) {
        if (base >= 48 && base <= 91)
            return base + 22 * n;
        if (base >= 249 && base <= 416)
            return base + 84 * n;
        return base;
    }
    // Stereo FX unit n = 0 or 1.
    static constexpr int FxUnitParameterId(int base, int n) {
        if (base >= 189 && base <= 210)
            return base + 11 * n;
        if (base >= 936 && base <= 965)
            return base + 15 * n;
        return base;
    }
    // The program-1 id of a per-program id (program rule inverted).
    static constexpr int ProgramBaseId(int id) {
        if (id >= 92 && id <= 183)
            return id - 92;
        if (id >= 222 && id <= 232)
            return id - 11;
        if (id >= 588 && id <= 926)
            return id - 339;
        return id;
    }
    // 0 for program 1, 1 for program 2 (ids outside the per-program ranges: 0).
    static constexpr int ProgramIndexOfId(int id) { return ProgramBaseId(id) != id ? 1 : 0; }
    // The base id (program 1, first line) of an insert-effect id.
    static constexpr int NormalisedEffectId(int id) {
        const int p = ProgramBaseId(id);
        if (p >= 70 && p <= 91)
            return p - 22;
        if (p >= 333 && p <= 416)
            return p - 84;
        return p;
    }
    // The base id (first unit) of a stereo FX id.
    static constexpr int NormalisedFxUnitId(int id) {
        if (id >= 200 && id <= 210)
            return id - 11;
        if (id >= 951 && id <= 965)
            return id - 15;
        return id;
    }
};
