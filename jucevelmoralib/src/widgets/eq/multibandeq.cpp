/*
 * Builds and runs an equaliser display in which bands share one summed curve and each has a
 * draggable point. Create parses the element and fills mBands and mPoints in step, so one index
 * addresses a band and its point. Layout then computes a frequency per pixel column, hands the
 * list to the bands and sums their magnitudes into mCurve, a row per column that Paint strokes.
 * Dragging a point writes through its Band, whose BandChanged callback rebuilds the curve, moves
 * the point and repaints. Parameter edits are opened on press and closed on release, with mEditing
 * holding those still open.
 */
#include "jucevelmoralib/src/widgets/eq/multibandeq.h"

#include "basictools/cexception.h"
#include "basictools/numbertools.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/iparametercontroller.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/labels/tooltip.h"

#include <algorithm>
#include <cmath>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kLocation = "Velmora::JuceVelmoraLib::MultiBandEQ::Create";
// Normalized Q per pixel of vertical distance from the press position: 100 pixels make 0.04.
constexpr float kQDragPerPixel = 0.0004f;

// Matching is exact and case-sensitive, and an unknown name throws instead of falling back to a
// default shape.
int BandType(const std::string& text)
{
    if (text == "LowShelf")
        return Band::kLowShelf;
    if (text == "HiShelf")
        return Band::kHighShelf;
    if (text == "Peak")
        return Band::kPeak;
    throw CException("[MultiBandEQ] Unknown band type : " + text + ".", kLocation, __LINE__);
}

// A missing attribute and an empty one both give an empty string, which callers take as "not set".
// The value is copied by its stated length, so no terminator is needed.
std::string AttributeText(const XmlNode* node, const char* name, UIBuilderContext& context)
{
    const XmlAttribute* attribute = node->first_attribute(name);
    if (attribute == nullptr)
        return std::string();
    return ResolveConstants(std::string(attribute->value(), attribute->value_size()), context.mStringConstants);
}

// The unit is checked even when there is no gain table, and it affects the gain table alone; left
// out, it means dB. With "factor", a table "0.5 2" spans about -6.02 to 6.02 dB. Empty texts are
// skipped because Parse would throw on them.
BandCurves ReadCurves(const XmlNode* band, UIBuilderContext& context)
{
    BandCurves curves;
    const std::string unit = AttributeText(band, "gain-curve-unit", context);
    if (!unit.empty() && unit != "dB" && unit != "factor")
        throw CException("[MultiBandEQ] Unknown gain curve unit : " + unit + ".", kLocation, __LINE__);
    if (const std::string text = AttributeText(band, "freq-curve", context); !text.empty())
        curves.frequency = BandCurve::Parse(text, false);
    if (const std::string text = AttributeText(band, "gain-curve", context); !text.empty())
        curves.gain = BandCurve::Parse(text, unit == "factor");
    if (const std::string text = AttributeText(band, "q-curve", context); !text.empty())
        curves.q = BandCurve::Parse(text, false);
    return curves;
}

} // namespace

MultiBandEQ::MultiBandEQ(const std::string& name)
    : SmartComponent(name)
{
}

MultiBandEQ::~MultiBandEQ()
{
    // Edits must be closed first, while the bands through which the controllers were obtained
    // still exist.
    EndPointEdit();
    for (auto& point : mPoints)
        removeChildComponent(point.get());
}

std::unique_ptr<SmartComponent> MultiBandEQ::Create(const XmlNode* node, const std::string& name,
                                                    UIBuilderContext& context)
{
    auto eq = std::make_unique<MultiBandEQ>(name);
    if (const XmlAttribute* grid = node->first_attribute("grid-color"))
        eq->mGridColour = AColour::GetColourFromAttribute(grid, context);
    eq->ReadPointStyle(node, context);
    if (const std::string range = AttributeText(node, "gain-range", context); !range.empty())
    {
        char* end = nullptr;
        const float value = Velmora::StrToF(range.c_str(), &end);
        // Zero is refused because the row calculations divide by the width of the gain range.
        if (end == range.c_str() || !std::isfinite(value) || value <= 0.0f)
            throw CException("[MultiBandEQ] Bad gain range : " + range + ".", kLocation, __LINE__);
        // The limits and the axis must describe the same range: the limits place the curve and
        // points, while the axis turns a dragged row back into gain. A range of 24 gives -24 to 24
        // dB.
        eq->mMinGain = -value;
        eq->mMaxGain = value;
        eq->mGainAxis = MappingTools::Mapping(-value, value, "linear");
    }
    const std::string response = AttributeText(node, "response", context);
    if (!response.empty() && response != "cookbook" && response != "zolzer")
        throw CException("[MultiBandEQ] Unknown response : " + response + ".", kLocation, __LINE__);
    // Serves as the subscript into both mBands and mPoints, so it advances only after both have
    // received their entry.
    int index = 0;
    for (const XmlNode* child = node->first_node("band"); child != nullptr; child = child->next_sibling("band"))
    {
        const ParametersAttributes parameters = GetParametersAttributes(child, name, context);
        const std::string type =
            GetRequiredAttributeString("type", child, nullptr, context.mStringConstants, "[MultiBandEQ] band");
        // The display is passed twice, as listener and as the component of the base class. The raw
        // pointers hold because the display owns the band and returning the unique_ptr does not
        // move the object.
        auto band = std::make_unique<Band>(BandType(type), eq.get(), index, context.mParamControllerGenerator,
                                           parameters.ids, parameters.titles, eq.get(), ReadCurves(child, context));
        // The setter does not recompute, so it has to come before the first ComputeResponse, which
        // happens at layout.
        band->SetZolzerForm(response == "zolzer");
        auto point = std::make_unique<DraggablePoint>(name + std::to_string(index), eq.get(), index,
                                                      juce::Point<int>(0, 0));
        point->ApplyStyle(eq->mPointStyle);
        // The read-out shows a band's values while its point is under the mouse.
        band->SetParamTooltip(parameters.paramTooltip);
        if (context.mParamTooltipManager != nullptr && parameters.paramTooltip)
            context.mParamTooltipManager->RecordComponent(point.get(), band.get());
        eq->addAndMakeVisible(point.get());
        eq->mBands.push_back(std::move(band));
        eq->mPoints.push_back(std::move(point));
        ++index;
    }
    return eq;
}

// Fills one frequency per column on a logarithmic axis and notes the columns where grid lines
// fall. A column is minor when the frequency passes a multiple of the current decade d, and also
// major when it reaches ten times d. From 19.8 to 20.3 Hz with d = 10 the quotient's floor goes
// from 1 to 2, a minor line; from 99 to 101 Hz it reaches 10, so the column enters both lists and
// d becomes 100. A width of zero or less leaves the lists empty.
void MultiBandEQ::ComputeColumns(int width, std::vector<float>& frequencies, std::vector<int>& minor,
                                 std::vector<int>& major)
{
    const MappingTools::Log10Mapping axis(kMinFrequency, kMaxFrequency);
    frequencies.assign(static_cast<std::size_t>(std::max(width, 0)), 0.0f);
    minor.clear();
    major.clear();
    if (width <= 0)
        return;
    float d = 10.0f;
    int e = 1;
    float previous = 10.0f;
    // At least 1, so a single column does not divide by zero.
    const float last = static_cast<float>(std::max(width - 1, 1));
    for (int a = 0; a < width; ++a)
    {
        const float f = axis.NormalizedToValue(static_cast<float>(a) / last);
        frequencies[static_cast<std::size_t>(a)] = f;
        if (std::floor(f / d) != std::floor(previous / d))
        {
            minor.push_back(a);
            if (f / d >= 10.0f)
            {
                major.push_back(a);
                ++e;
                d = std::pow(10.0f, static_cast<float>(e));
            }
        }
        previous = f;
    }
}

// The order matters: column frequencies first, then each band's magnitudes, then the sum, then the
// points. The bands are recomputed without notification, since otherwise each would rebuild the
// curve from a half-updated set.
void MultiBandEQ::resizedChildren()
{
    SmartComponent::resizedChildren();
    const int size = static_cast<int>(64.0f * GetScale());
    for (auto& point : mPoints)
    {
        // Kept across the size change and set again, because PlacePoint leaves the points of
        // inactive bands where they are.
        const juce::Point<int> centre = point->GetCentre();
        point->setSize(size, size);
        point->SetRelativePosition(centre.x, centre.y);
    }
    ComputeColumns(getWidth(), mFrequencies, mMinorGrid, mMajorGrid);
    mCurve.assign(mFrequencies.size(), 0.0f);
    for (auto& band : mBands)
    {
        band->SetColumnFrequencies(mFrequencies);
        band->ComputeResponse(false);
    }
    UpdateCurve();
    for (int i = 0; i < GetBandCount(); ++i)
        PlacePoint(i);
}

// Multiplying linear magnitudes adds the bands' dB gains. With a range of -24 to 24 dB and a
// height of 101, 0 dB lands on row 50. Values beyond the range are not clamped and give rows
// outside the component.
void MultiBandEQ::UpdateCurve()
{
    const std::size_t n = mFrequencies.size();
    mCurve.assign(n, 0.0f);
    const float rows = static_cast<float>(std::max(getHeight() - 1, 0));
    for (std::size_t i = 0; i < n; ++i)
    {
        float product = 1.0f;
        // The size test leaves out bands whose response has not been computed for these columns
        // yet.
        for (const auto& band : mBands)
            if (band->IsActive() && i < band->GetMagnitudes().size())
                product *= band->GetMagnitudes()[i];
        // The floor of 0.000001 is -120 dB and keeps the logarithm finite when the product is
        // zero.
        const float db = 20.0f * std::log10(std::max(product, 0.000001f));
        mCurve[i] = (1.0f - (db - mMinGain) / (mMaxGain - mMinGain)) * rows;
    }
}

// Inverse of the row formula in UpdateCurve: with a height of 101 and a range of -24 to 24 dB, row
// 25 gives 12 dB.
float MultiBandEQ::RowToGain(float row) const
{
    const float rows = static_cast<float>(std::max(getHeight() - 1, 1));
    return mMaxGain - row / rows * (mMaxGain - mMinGain);
}

// The point marks the band's own frequency and gain, so it need not lie on the summed curve. An
// inactive band's point is hidden and keeps its last position.
void MultiBandEQ::PlacePoint(int index)
{
    if (index < 0 || index >= GetBandCount())
        return;
    const Band& band = *mBands[static_cast<std::size_t>(index)];
    DraggablePoint& point = *mPoints[static_cast<std::size_t>(index)];
    point.setVisible(band.IsActive());
    if (!band.IsActive())
        return;
    const float x = static_cast<float>(std::max(getWidth() - 1, 0)) * mFrequencyAxis.ValueToNormalized(band.GetFrequency());
    const float y = (1.0f - (band.GetGain() - mMinGain) / (mMaxGain - mMinGain)) *
                    static_cast<float>(std::max(getHeight() - 1, 0));
    point.SetRelativePosition(static_cast<int>(x), static_cast<int>(y));
}

// One band's change affects the product in every column, so the whole curve is rebuilt, but only
// that band's point moves.
void MultiBandEQ::BandChanged(int index)
{
    UpdateCurve();
    PlacePoint(index);
    repaint();
}

void MultiBandEQ::Paint(juce::Graphics& graphics)
{
    const int w = getWidth();
    const int h = getHeight();
    graphics.setColour(GetBackgroundColour());
    graphics.fillRect(getLocalBounds());
    // Too small for a curve: the background alone.
    if (w < 2 || h < 2 || mCurve.size() != static_cast<std::size_t>(w))
        return;
    graphics.setColour(mGridColour);
    // With a range symmetric about zero, as "gain-range" gives, mid-height is the 0 dB line.
    graphics.fillRect(0, h / 2 - 1, w, 2);
    // Half the grid's opacity, rounded up: 255 becomes 128.
    const juce::Colour minorColour =
        mGridColour.withAlpha(static_cast<juce::uint8>(std::min(255, (mGridColour.getAlpha() + 1) / 2)));
    juce::Path path;
    path.startNewSubPath(0.0f, mCurve[0]);
    std::size_t nextMajor = 0;
    std::size_t nextMinor = 0;
    for (int k = 1; k < w; ++k)
    {
        // Both grid lists are in ascending order, so their cursors only move forward and one pass
        // over the columns is enough.
        while (nextMajor < mMajorGrid.size() && mMajorGrid[nextMajor] < k)
            ++nextMajor;
        while (nextMinor < mMinorGrid.size() && mMinorGrid[nextMinor] < k)
            ++nextMinor;
        // Major is tested first because a major column is in the minor list as well and would
        // otherwise be drawn faint.
        if (nextMajor < mMajorGrid.size() && mMajorGrid[nextMajor] == k)
        {
            graphics.setColour(mGridColour);
            graphics.fillRect(k, 0, 1, h);
        }
        else if (nextMinor < mMinorGrid.size() && mMinorGrid[nextMinor] == k)
        {
            graphics.setColour(minorColour);
            graphics.fillRect(k, 0, 1, h);
        }
        path.lineTo(static_cast<float>(k), mCurve[static_cast<std::size_t>(k)]);
    }
    // Stroked last so that the curve lies over the grid.
    graphics.setColour(GetForegroundColour());
    graphics.strokePath(path, juce::PathStrokeType(2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// ---- points -------------------------------------------------------------------------------

void MultiBandEQ::BeginPointEdit(int index, bool right)
{
    // Closes edits still open from an earlier press, so each BeginEdit keeps its one EndEdit. The
    // index is used unchecked below; callers test it first.
    EndPointEdit();
    Band& band = *mBands[static_cast<std::size_t>(index)];
    std::vector<std::uint32_t> ids;
    if (right)
    {
        // Without a Q parameter a right press opens no edit at all, matching PointDragged, which
        // then ignores the drag.
        if (band.HasQ())
            ids.push_back(band.GetQId());
    }
    else
        ids = {band.GetFreqId(), band.GetGainId()};
    for (std::uint32_t id : ids)
    {
        IParameterController* controller = band.GetParamController(id);
        controller->BeginEdit();
        mEditing.push_back(controller);
    }
}

void MultiBandEQ::EndPointEdit()
{
    for (IParameterController* controller : mEditing)
        controller->EndEdit();
    // Clearing makes a repeated call harmless, which the destructor and BeginPointEdit rely on.
    mEditing.clear();
}

void MultiBandEQ::PointPressed(DraggablePoint*, int index, const juce::Point<int>& position, const juce::MouseEvent& e)
{
    if (index < 0 || index >= GetBandCount())
        return;
    if (e.mods.isRightButtonDown())
        mPressPosition = position;
    BeginPointEdit(index, e.mods.isRightButtonDown());
}

void MultiBandEQ::PointReleased(DraggablePoint*, int, const juce::Point<int>&, const juce::MouseEvent&)
{
    EndPointEdit();
}

void MultiBandEQ::PointDragged(DraggablePoint*, int index, const juce::Point<int>& position, const juce::MouseEvent& e)
{
    const int w = getWidth();
    const int h = getHeight();
    // The column list is subscripted by x below, so its size has to match the current width.
    if (index < 0 || index >= GetBandCount() || w < 2 || h < 2 || mFrequencies.size() != static_cast<std::size_t>(w))
        return;
    Band& band = *mBands[static_cast<std::size_t>(index)];
    if (e.mods.isLeftButtonDown())
    {
        // The pointer may leave the component during a drag; clamping holds the band at the edge.
        // Frequency is taken from the column, so it moves in whole-pixel steps.
        const int x = std::clamp(position.x, 0, w - 1);
        const int y = std::clamp(position.y, 0, h - 1);
        // Rows grow downwards and gain upwards, hence the inversion: row 25 at a height of 101 is
        // normalized 0.75, or 12 dB on a -24 to 24 axis.
        const float gain = mGainAxis.NormalizedToValue(1.0f - static_cast<float>(y) / static_cast<float>(h - 1));
        band.SetFreqGain(mFrequencies[static_cast<std::size_t>(x)], gain);
    }
    else if (e.mods.isRightButtonDown() && band.HasQ())
    {
        // Moving down raises Q and moving up lowers it; SetQNormalized clamps the sum to 0 to 1.
        const float qn = band.NormalizedQ(band.GetQ()) +
                         static_cast<float>(position.y - mPressPosition.y) * kQDragPerPixel;
        band.SetQNormalized(qn);
    }
}

// Resets gain to 0 dB and keeps the frequency. SetFreqGain clamps, so a band whose range excludes
// 0 goes to its nearest limit. The write is wrapped in its own edit.
void MultiBandEQ::PointDoubleClicked(DraggablePoint*, int index, const juce::MouseEvent&)
{
    if (index < 0 || index >= GetBandCount())
        return;
    Band& band = *mBands[static_cast<std::size_t>(index)];
    BeginPointEdit(index, false);
    band.SetFreqGain(band.GetFrequency(), 0.0f);
    EndPointEdit();
}

void MultiBandEQ::PointEntered(DraggablePoint* point, int, const juce::MouseEvent& e)
{
    if (point != nullptr)
        point->SmartComponent::mouseEnter(e);
}

void MultiBandEQ::PointExited(DraggablePoint* point, int, const juce::MouseEvent& e)
{
    if (point != nullptr)
        point->SmartComponent::mouseExit(e);
}

} // namespace Velmora::JuceVelmoraLib
