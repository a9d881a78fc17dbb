/*
 * Travel is the pointer's scale and value the parameter's, and the zones translate between them. A
 * drag converts its starting value to travel, adds the movement there, wraps it if the slider
 * wraps, and converts back. The tooltip uses the same zone lookup on the current value and fills
 * in the template of the zone found. Zones are read from the child nodes and sorted once; the
 * mappings rely on that order, because the first matching zone wins. Until they are read the zone
 * pointer is null, which the drag and tooltip code both check.
 */
#pragma once

// Slider feature: magnetic zones between the pointer's travel and the value. A zone maps a
// stretch of travel linearly onto a stretch of values, holds one value over a stretch of
// travel, or pins a value to one travel point; outside every zone the value is the travel.
// A zone may carry a tooltip whose fields in braces are computed from the value.

#include "basictools/cexception.h"
#include "basictools/expr/arithmeticexpression.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/sliders/sliderfeature.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace Velmora::JuceVelmoraLib {

// Equal travel ends make a point zone, equal value ends a holding zone, and otherwise the zone is
// linear. The lower ends belong to the zone and the upper ends do not, so neighbours can share a
// border.
struct MagnetismZone
{
    float from = 0.0f;
    float to = 0.0f;
    float valFrom = 0.0f;
    float valTo = 0.0f;
    std::string tooltip;
};

// The zone list and its two mappings, apart from any slider.
class MagnetismZones
{
public:
    // Sorts by from, then to.
    explicit MagnetismZones(std::vector<MagnetismZone> zones);
    // The zone containing the value, else the nearest (a tie goes to the zone below); null
    // when there are none.
    const MagnetismZone* FindZone(float value) const;
    // Outside the zones ValueOf returns its input, whereas TravelOf follows the nearest zone, so
    // the two do not undo each other there.
    float TravelOf(float value) const;
    float ValueOf(float travel) const;
    // Replaces each "{expression}" by its value over nval and zval, formatted with the mapping.
    static std::string FillTemplate(const std::string& text, double nval, double zval,
                                    const MappingTools::Mapping& mapping);
    const std::vector<MagnetismZone>& Zones() const { return mZones; }

private:
    std::vector<MagnetismZone> mZones;
};

inline MagnetismZones::MagnetismZones(std::vector<MagnetismZone> zones)
    : mZones(std::move(zones))
{
    // Sorting by the second end puts a point at 0.5 ahead of a stretch from 0.5 to 0.8, so the
    // point wins at exactly 0.5. Being stable, it leaves zones with equal ends in document order.
    std::stable_sort(mZones.begin(), mZones.end(), [](const MagnetismZone& a, const MagnetismZone& b) {
        return a.from < b.from || (a.from == b.from && a.to < b.to);
    });
}

inline const MagnetismZone* MagnetismZones::FindZone(float x) const
{
    // First pass, for a zone that contains the value. The equality test is what lets a zone with a
    // single value match.
    for (const MagnetismZone& z : mZones)
        if (z.valFrom == x || (z.valFrom < x && x < z.valTo))
            return &z;
    const MagnetismZone* candidate = nullptr;
    // Second pass, for a value in a gap: with zones over 0 to 0.3 and 0.5 to 1, 0.38 is nearer to
    // the lower and 0.45 to the upper. The nearest zone is found this way when the value ranges
    // rise in list order.
    for (const MagnetismZone& z : mZones)
    {
        if (z.valFrom < x)
            candidate = &z;
        else if (candidate == nullptr || std::fabs(z.valFrom - x) < std::fabs(x - candidate->valTo))
            return &z;
    }
    // Reached past the last zone too, whose mapping then applies; null here means an empty list.
    return candidate;
}

inline float MagnetismZones::TravelOf(float v) const
{
    const MagnetismZone* z = FindZone(v);
    if (z == nullptr)
        return v;
    // This test and the next must precede the interpolation, which would divide by zero for a zone
    // with one value.
    if (z->from == z->to)
        return z->from;
    // The whole stretch gives the same value, so the middle is taken: a hold from 0.4 to 0.6
    // resumes at 0.5.
    if (z->valFrom == z->valTo)
        return (z->from + z->to) * 0.5f;
    // With travel 0.2 to 0.4 and values 0.5 to 0.9, a value of 0.6 gives 0.2 + 0.25 * 0.2 = 0.25.
    // A value from a gap is extrapolated along the same line.
    return z->from + (v - z->valFrom) / (z->valTo - z->valFrom) * (z->to - z->from);
}

inline float MagnetismZones::ValueOf(float p) const
{
    for (const MagnetismZone& z : mZones)
    {
        if (!(z.from == p || (z.from < p && p < z.to)))
            continue;
        if (z.from == z.to || z.valFrom == z.valTo)
            return z.valFrom;
        // The reverse of the step in TravelOf: travel 0.25 in that zone gives 0.5 + 0.25 * 0.4 =
        // 0.6.
        return z.valFrom + (p - z.from) / (z.to - z.from) * (z.valTo - z.valFrom);
    }
    return p;
}

inline std::string MagnetismZones::FillTemplate(const std::string& text, double nval, double zval,
                                                const MappingTools::Mapping& mapping)
{
    const std::map<std::string, double> constants = {{"nval", nval}, {"zval", zval}};
    std::string t = text;
    std::size_t open = t.find('{');
    std::size_t close = open == std::string::npos ? std::string::npos : t.find('}', open);
    // An opening brace without a closing one ends the loop and stays in the text.
    while (open != std::string::npos && close != std::string::npos)
    {
        const double value = ArithmeticExpression::evaluate(t.substr(open + 1, close - open - 1), constants);
        const std::string number = mapping.FormatValue(static_cast<float>(value), false);
        t.replace(open, close - open + 1, number);
        // The search resumes behind the inserted number, so a result is not itself scanned for
        // braces.
        open = t.find('{', open + number.size());
        close = open == std::string::npos ? std::string::npos : t.find('}', open);
    }
    return t;
}

template <class Composer>
class WithMagnetism : public SliderFeature<WithMagnetism<Composer>, Composer>
{
public:
    void ReadFeatureAttributes(const XmlNode* node, const std::string& name, DirovirarizOV::UIBuilderContext& context,
                               const DirovirarizOV::ParametersAttributes&)
    {
        using namespace DirovirarizOV;
        constexpr float kBound = std::numeric_limits<float>::max();
        Composer& slider = this->Slider();
        slider.mShowStandardTooltip = false;
        std::vector<MagnetismZone> zones;
        for (const XmlNode* child = node->first_node("zone"); child != nullptr; child = child->next_sibling("zone"))
        {
            const std::string owner = "zone (" + name + ")";
            MagnetismZone zone;
            zone.from = GetRequiredBoundedFloatAttribute("from", child, context, kBound, owner);
            zone.to = GetRequiredBoundedFloatAttribute("to", child, context, kBound, owner);
            // The zone's own attributes only: a zone has no style.
            const float val = child->first_attribute("val") != nullptr
                                  ? GetRequiredBoundedFloatAttribute("val", child, context, kBound, owner)
                                  : -100.0f;
            // The value -100 marks a zone without val, which then needs both val-from and val-to.
            if (val != -100.0f)
                zone.valFrom = zone.valTo = val;
            else
            {
                zone.valFrom = GetRequiredBoundedFloatAttribute("val-from", child, context, kBound, owner);
                zone.valTo = GetRequiredBoundedFloatAttribute("val-to", child, context, kBound, owner);
            }
            // One travel point cannot stand for a range of values.
            if (zone.from == zone.to && zone.valFrom != zone.valTo)
                VTHROW("(" + name + ") WithMagnetism: punctual zone can't have a val-from and a val-to");
            // Equal ends pass, since they describe a point zone.
            if (zone.from > zone.to)
                VTHROW("(" + name + ") WithMagnetism: zone attribute 'to' must be greater than attribute 'from'.");
            if (const XmlAttribute* tip = child->first_attribute("tooltip"))
                zone.tooltip = ResolveConstants(std::string(tip->value(), tip->value_size()), context.mStringConstants);
            // A template the evaluator cannot read is refused here, not at hover time.
            if (!zone.tooltip.empty())
                MagnetismZones::FillTemplate(zone.tooltip, 0.0, 0.0, MappingTools::Mapping());
            zones.push_back(zone);
        }
        if (zones.empty())
            VTHROW("(" + name + ") WithMagnetism: need at least one <zone>.");
        mZones = std::make_unique<MagnetismZones>(std::move(zones));
        // The end of the last zone is the wrap length and later the divisor of fmod, so it must be
        // above 0. Last means last in sorted order, hence the check after sorting.
        if (slider.mValueWrap && !(mZones->Zones().back().to > 0.0f))
            VTHROW("(" + name + ") WithMagnetism: value-wrap needs a last zone ending above 0");
    }

    // Returns -1 when there are no zones or the parameter is not the painted one. Otherwise, in
    // the linear zone of the example above, a start of 0.6 and a delta of 0.1 go to travel 0.35
    // and come back as 0.8.
    float ComputeDraggedValue(float start, float delta, std::uint32_t paramId)
    {
        Composer& slider = this->Slider();
        if (mZones == nullptr || paramId != slider.GetPaintedParamId())
            return -1.0f;
        float p = mZones->TravelOf(start) + delta;
        if (slider.mValueWrap)
        {
            const float length = mZones->Zones().back().to;
            p = std::fmod(p, length);
            // fmod keeps the sign of its input: with length 1, a travel of -0.2 stays -0.2 and is
            // lifted to 0.8.
            if (!(p >= 0.0f))
                p += length;
        }
        return mZones->ValueOf(p);
    }

    std::string GetTooltip()
    {
        Composer& slider = this->Slider();
        IParameterController* main = slider.GetParamController(IViewControlled::kNoParam);
        const float v = main->GetValue();
        // Turned into the slider's own direction, in which the zones are matched.
        const float nval = slider.mReverse ? 1.0f - v : v;
        const MagnetismZone* z = mZones != nullptr ? mZones->FindZone(nval) : nullptr;
        if (z == nullptr || z->tooltip.empty())
            return slider.IViewControlled::GetTooltip();
        // Position inside the zone: 0.6 within 0.5 to 0.9 gives 0.25. A zone with one value gives
        // 1, which avoids a division by zero.
        const float zval = z->valTo == z->valFrom ? 1.0f : (nval - z->valFrom) / (z->valTo - z->valFrom);
        const MappingTools::Mapping& mapping = slider.mHasPrecision ? slider.mMapping : main->GetMapping();
        // Loading tried the template with both variables at 0; another value may still make the
        // evaluation throw, and then the standard tooltip is shown.
        try
        {
            return slider.GetParamName(IViewControlled::kNoParam) + ": "
                   + MagnetismZones::FillTemplate(z->tooltip, nval, zval, mapping);
        }
        catch (const std::exception&)
        {
            return slider.IViewControlled::GetTooltip();
        }
    }

    const MagnetismZones* GetZones() const { return mZones.get(); }

private:
    std::unique_ptr<MagnetismZones> mZones;
};

} // namespace Velmora::JuceVelmoraLib
