/*
 * Compares two presets part by part, with a tolerance for numbers, so that a preset read back from
 * a file can be checked against the one that was written.
 */
#include "jucevelmoralib/src/preset/presetdata.h"

#include "basictools/clog.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace Velmora::JuceVelmoraLib {

namespace {

bool SameFloat(float a, float b)
{
    const float difference = std::fabs(a - b);
    // If either value is not a number, the difference is not one either and the two count as
    // different.
    return static_cast<double>(difference) < 1e-5;
}

std::string FloatText(float value)
{
    std::ostringstream text;
    // Keeps '.' as the decimal point whatever the global locale is.
    text.imbue(std::locale::classic());
    text << value;
    return text.str();
}

} // namespace

void PresetData::SetStringValue(const std::string& key, std::string value)
{
    mStrings[key] = std::move(value);
}

bool PresetData::HasSameContent(const PresetData& other) const
{
    if (!(mId == other.mId))
        return false;

    if (mValues.size() != other.mValues.size())
        return false;
    // Both maps are sorted by key and equal in size, so they can be walked in step and b cannot
    // pass its end.
    for (auto a = mValues.begin(), b = other.mValues.begin(); a != mValues.end(); ++a, ++b)
    {
        if (a->first != b->first || !SameFloat(a->second, b->second))
        {
            VLOG("preset", kLogInfo, "Preset are different ", a->first, " : ", FloatText(a->second), " =/= ", b->first,
                 " : ", FloatText(b->second));
            return false;
        }
    }

    if (mStrings != other.mStrings)
        return false;
    if (mSlots != other.mSlots)
        return false;
    return mSlotLists == other.mSlotLists;
}

} // namespace Velmora::JuceVelmoraLib
