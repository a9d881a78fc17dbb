/*
 * Turns curve texts into shared curve objects and uses them to map a parameter's value to 0..1 and
 * back. CreatePotardMapping first looks for the exact text; for a new one it parses the name and
 * numbers and takes the curve from a second cache keyed by kind, order and center, which makes it
 * when needed. A Mapping adds a range and a display precision to such a curve and only borrows the
 * pointer, so copies share it. The caches are used under their one mutex, while mapping and
 * formatting take no lock.
 */
#include "basictools/math/mapping/mappingtools.h"

#include "basictools/cexception.h"
#include "basictools/math/clamp01.h"
#include "basictools/numbertools.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace Velmora::MappingTools {

namespace {

// The value is part of the cache key, so each kind needs a number of its own and a case in
// MakeCurve.
enum class Kind : int
{
    Linear = 1,
    Reverse,
    Polynomial,
    InvPolynomial,
    BipolarVariableCenterInvPow,
    BipolarPolynomial,
    Exponential,
    BipolarExp,
    Harmonic,
    PotA,
    EnveloppeTime,
    MixerTime,
    VuMeter,
};

using CurveKey = std::tuple<int, float, float>;

struct CurveKeyHash
{
    size_t operator()(const CurveKey& k) const
    {
        // Equal keys must hash alike; std::hash ensures this for 0.0 and -0.0 too, which compare
        // equal.
        size_t h = std::hash<int>()(std::get<0>(k));
        h = h * 31 + std::hash<float>()(std::get<1>(k));
        h = h * 31 + std::hash<float>()(std::get<2>(k));
        return h;
    }
};

// Both caches under one lock. The parameter cache owns the curves, so equal
// curves reached through different texts ("X(2)", "X(2.0)") are one object.
// Destroyed with the library, deleting every curve.
struct CurveCaches
{
    std::mutex mutex;
    std::unordered_map<CurveKey, std::unique_ptr<IPotardMapping>, CurveKeyHash> byParameters{8};
    // Borrowed pointers into the two owning containers. They stay valid because no curve is
    // removed while the caches live, and a growing vector moves the unique_ptrs, not the curves.
    std::unordered_map<std::string, const IPotardMapping*> byText{8};
    std::vector<std::unique_ptr<IPotardMapping>> pointCurves; // "Points(...)", one per text
};

CurveCaches& Caches()
{
    // Built on first use, so that static objects of other files can ask for curves while they are
    // being constructed.
    static CurveCaches caches;
    return caches;
}

std::unique_ptr<IPotardMapping> MakeCurve(Kind kind, float order, float center)
{
    switch (kind)
    {
    case Kind::Linear: return std::make_unique<LinearPotardMapping>();
    case Kind::Reverse: return std::make_unique<ReversePotardMapping>();
    case Kind::Polynomial: return std::make_unique<PolynomialPotardMapping>(order);
    case Kind::InvPolynomial: return std::make_unique<InvPolynomialPotardMapping>(order);
    case Kind::BipolarVariableCenterInvPow:
        return std::make_unique<BipolarVariableCenterInvPowPotardMapping>(order, center);
    case Kind::BipolarPolynomial: return std::make_unique<BipolarPolynomialPotardMapping>(order);
    case Kind::Exponential: return std::make_unique<ExponentialPotardMapping>(order);
    case Kind::BipolarExp: return std::make_unique<BipolarExpPotardMapping>(order);
    case Kind::Harmonic: return std::make_unique<HarmonicMapping>(order);
    case Kind::PotA: return std::make_unique<PotAMapping>();
    case Kind::EnveloppeTime: return std::make_unique<EnveloppeTimeMapping>();
    case Kind::MixerTime: return std::make_unique<MixerTimeMapping>();
    case Kind::VuMeter: return std::make_unique<VuMeterMapping>();
    }
    // Reached only with a value outside the enumeration, as each enumerator returns above.
    return nullptr;
}

// Caller holds the cache lock.
const IPotardMapping* SharedCurve(CurveCaches& caches, Kind kind, float order, float center)
{
    // Indexing adds an empty slot for a new key, and an empty slot is what triggers making the
    // curve.
    auto& slot = caches.byParameters[CurveKey(static_cast<int>(kind), order, center)];
    if (!slot)
        slot = MakeCurve(kind, order, center);
    return slot.get();
}

[[noreturn]] void ThrowNotWellFormed(const std::string& text)
{
    throw CException("Not well formed mapping tag " + text +
                         " - Expected: Type(Order,Center), where order is a float and type can be "
                         "X,InvX,Exp,BipolarExp,BipolarX",
                     __FILE__, __LINE__);
}

float ReadNumber(const std::string& part, const std::string& text)
{
    try
    {
        return Velmora::Stof(part);
    }
    catch (const std::logic_error&) // invalid_argument, out_of_range
    {
        ThrowNotWellFormed(text);
    }
}

} // namespace

const IPotardMapping* CreatePotardMapping(const std::string& text)
{
    CurveCaches& caches = Caches();
    // Held through parsing and insertion, so two threads asking for the same new text get one
    // curve. The mutex is not recursive: code below must use SharedCurve and not call this
    // function or GetLinearPotardMapping.
    std::lock_guard<std::mutex> lock(caches.mutex);

    if (auto it = caches.byText.find(text); it != caches.byText.end())
        return it->second;

    const size_t open = text.find('(');
    // Without a parenthesis open is npos, and substr then takes the whole text as the name.
    const std::string name = text.substr(0, open);

    // These curves take no numbers; anything after the name is ignored, so "PotA(3)" and "PotA"
    // are the same curve.
    static const std::unordered_map<std::string, Kind> plain = {
        {"PotA", Kind::PotA},
        {"EnveloppeTime", Kind::EnveloppeTime},
        {"MixerTime", Kind::MixerTime},
        {"VuMeter", Kind::VuMeter},
    };
    static const std::unordered_map<std::string, Kind> parametric = {
        {"linear", Kind::Linear},
        {"reverse", Kind::Reverse},
        {"X", Kind::Polynomial},
        {"InvX", Kind::InvPolynomial},
        {"Exp", Kind::Exponential},
        {"BipolarExp", Kind::BipolarExp},
        {"BipolarX", Kind::BipolarPolynomial},
        {"BipolarVariableCenterInvPow", Kind::BipolarVariableCenterInvPow},
        {"Harmonic", Kind::Harmonic},
    };

    const IPotardMapping* curve = nullptr;
    if (name == "Points")
    {
        // "Points(y0,y1,...,yn)": at least two numbers, the last character closing the list.
        if (open == std::string::npos || text.size() < open + 2)
            ThrowNotWellFormed(text);
        // Leaves out the parenthesis and the last character: for "Points(0,0.5,1)" open is 6 and
        // the size 15, so 7 characters remain, "0,0.5,1".
        const std::string list = text.substr(open + 1, text.size() - open - 2);
        std::vector<float> points;
        for (size_t start = 0;;)
        {
            const size_t comma = list.find(',', start);
            // After the last comma the count is npos, which takes the rest of the list.
            points.push_back(ReadNumber(list.substr(start, comma == std::string::npos ? comma : comma - start), text));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        if (points.size() < 2)
            ThrowNotWellFormed(text);
        // The parameter key has room for two numbers only, so these curves are kept apart:
        // "Points(0,1)" and "Points(0,1.0)" are two objects.
        caches.pointCurves.push_back(std::make_unique<PointsPotardMapping>(std::move(points)));
        curve = caches.pointCurves.back().get();
    }
    else if (auto p = plain.find(name); p != plain.end())
    {
        curve = SharedCurve(caches, p->second, 0.0f, 0.0f);
    }
    else
    {
        // Used when the text has no parenthesis, so "X" means the same as "X(1)".
        float order = 1.0f;
        float center = 0.5f;
        if (open != std::string::npos)
        {
            // The last character closes the list, whatever it is.
            const size_t begin = open + 1;
            const size_t end = text.size() - 1;
            // For "X(2)" begin is 2 and end is 3, which leaves "2". For "X(" end is 1, below
            // begin, and the test keeps the unsigned subtraction from wrapping.
            const std::string params = end > begin ? text.substr(begin, end - begin) : std::string();
            const size_t comma = params.find(',');
            if (comma == std::string::npos)
            {
                order = ReadNumber(params, text);
            }
            else
            {
                order = ReadNumber(params.substr(0, comma), text);
                // For "3,0.2" the order is 3 and the center 0.2. Both are read even for curves
                // that ignore them.
                center = ReadNumber(params.substr(comma + 1), text);
            }
        }

        // Looked up after the numbers, so a text with an unreadable number and an unknown name
        // reports the number.
        auto kind = parametric.find(name);
        if (kind == parametric.end())
            throw CException("Potard Mapping not found " + text, __FILE__, __LINE__);

        // Only the parameters a curve uses take part in its identity.
        switch (kind->second)
        {
        case Kind::Linear:
        // Back to the key that GetLinearPotardMapping uses, so "linear(5)" yields that same
        // object.
        case Kind::Reverse: order = 1.0f; center = 0.5f; break;
        case Kind::BipolarVariableCenterInvPow: break;
        // "X(2,0.3)" thus shares its curve with "X(2)".
        default: center = 0.5f; break;
        }
        curve = SharedCurve(caches, kind->second, order, center);
    }

    // Reached only on success; a text that raised is not remembered and is parsed again next time.
    caches.byText.emplace(text, curve);
    return curve;
}

const IPotardMapping* GetLinearPotardMapping()
{
    // The static keeps the pointer, so the cache lock is taken only for the first call.
    static const IPotardMapping* const linear = [] {
        CurveCaches& caches = Caches();
        std::lock_guard<std::mutex> lock(caches.mutex);
        return SharedCurve(caches, Kind::Linear, 1.0f, 0.5f);
    }();
    return linear;
}

const std::string& GetDefaultCurveName()
{
    static const std::string name = "linear";
    return name;
}

// --- Mapping --------------------------------------------------------------

Mapping::Mapping() : mCurve(GetLinearPotardMapping()) {}

Mapping::Mapping(float min, float max, const std::string& curveText)
    : mMin(min), mMax(max), mCurve(CreatePotardMapping(curveText))
{
}

void Mapping::SetPrecision(int precision, int fineTunePrecision)
{
    mPrecision = precision;
    mFineTunePrecision = fineTunePrecision == -1 ? precision : fineTunePrecision;
}

float Mapping::ValueToNormalized(float value) const
{
    float x = value;
    // An absolute curve works on the value itself, so the range is neither applied here nor in
    // NormalizedToValue.
    if (!mCurve->IsAbsolute())
    {
        // The range may run downwards, so the bounds are sorted for clamping only. With 10..0, 7
        // gives (7 - 10) / -10 = 0.3.
        const float lo = std::fmin(mMin, mMax);
        const float hi = std::fmax(mMin, mMax);
        const float clamped = value < lo ? lo : (value > hi ? hi : value);
        const float range = mMax - mMin;
        // Equal ends would divide by zero; the position is then 0 before the curve is applied.
        x = (range == 0.0f || std::isnan(range)) ? 0.0f : (clamped - mMin) / range;
    }
    // Keeps the result in 0..1 whatever the curve returns, not-a-number included.
    return Clamp01(mCurve->Inverse(x));
}

float Mapping::NormalizedToValue(float normalized) const
{
    const float y = mCurve->Forward(Clamp01(normalized));
    if (mCurve->IsAbsolute())
        return y;
    // The inverse of the step above: with 10..0, a curve output of 0.3 gives 0.3 * -10 + 10 = 7.
    return y * (mMax - mMin) + mMin;
}

std::string Mapping::FormatValue(float value, bool fineTune) const
{
    int digits = fineTune ? mFineTunePrecision : mPrecision;
    if (digits == -1)
    {
        // Keeps about three significant digits: 0.5 gives "0.500", 5 "5.00", 50 "50.0" and 500
        // "500". The choice precedes rounding, so 9.999 still gets two decimals and shows as
        // "10.00".
        const float a = std::fabs(value);
        if (a == 0.0f || std::isnan(a))
            digits = 2;
        else if (a < 1.0f)
            digits = 3;
        else if (a < 10.0f)
            digits = 2;
        else if (a < 100.0f)
            digits = 1;
        else
            digits = 0;
    }

    const double m = std::pow(10.0, digits);
    // Rounds halves away from zero before printing, so 2.5 without decimals shows as "3".
    double r = std::round(static_cast<double>(value) * m) / m;
    // With two decimals, -0.001 rounds to a negative zero, whose sign would be printed.
    if (std::fabs(r) < DBL_EPSILON)
        r = 0.0; // no "-0.00"

    // The largest float has 39 digits before the point, which leaves ample room for the usual
    // precisions.
    char text[256];
    Velmora::SnprintfC(text, sizeof text, "%.*f", digits, r);
    return text;
}

} // namespace Velmora::MappingTools
