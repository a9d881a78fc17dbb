/*
 * The history capacity picks one of two modes. At 0 the feedback parameter's single value is shown
 * as a thumb; above 0 its data blocks are appended to a history, and the minimum, maximum and mean
 * of that history are drawn. Model updates do the summarising and cache the three numbers, so
 * painting a history costs no pass over the values. Reading the attributes settles index, data
 * type and capacity, and has to come before updates and painting; without a feedback parameter
 * both return at once.
 */
#pragma once

// Slider feature: a value that comes back from the engine through a feedback parameter, shown
// as an extra thumb, or as the smoothed mean and range of a short history of data blocks of
// floats or bytes.

#include "basictools/cexception.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/sliders/sliderfeature.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace Velmora::JuceVelmoraLib {

// Decides how Append cuts a block into values: four-byte floats taken as they are, or single bytes
// scaled to the range 0 to 1.
enum FeedbackDataType : std::int32_t
{
    kFeedbackFloat = 0,
    kFeedbackByte = 1,
};

// The last values received, oldest first, with their minimum, maximum and mean.
struct FeedbackHistory
{
    // Appends a block; a block longer than the capacity keeps its newest values.
    void Append(const void* data, std::size_t bytes, FeedbackDataType type);
    // Minimum, maximum and the mean of the newest window values (all when 0 or too few).
    void Summarise(std::uint32_t window, float& minimum, float& maximum, float& mean) const;

    std::vector<float> values;
    // Counted in values, not bytes. Append keeps the list at or below it, and 0 makes Append
    // ignore its input.
    std::uint64_t capacity = 0;
};

inline void FeedbackHistory::Append(const void* data, std::size_t bytes, FeedbackDataType type)
{
    if (capacity == 0 || data == nullptr)
        return;
    // Trailing bytes that do not fill a float are dropped: 10 bytes hold 2 floats.
    const std::size_t count = type == kFeedbackByte ? bytes : bytes / sizeof(float);
    const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(count, capacity));
    // A block of 12 values with capacity 8 keeps 8 and skips the first 4, which are the oldest.
    const std::size_t skipped = count - kept;
    const std::uint64_t length = values.size();
    // Room is made before appending: with capacity 8, 6 values stored and 4 coming, 6 + 4 - 8 = 2
    // old values go. As kept is at most the capacity, no more than the stored values can be
    // erased.
    if (length + kept > capacity)
        values.erase(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(length + kept - capacity));
    const auto* bytesIn = static_cast<const unsigned char*>(data);
    for (std::size_t i = skipped; i < count; ++i)
    {
        if (type == kFeedbackByte)
            values.push_back(static_cast<float>(bytesIn[i]) * (1.0f / 255.0f));
        else
        {
            float value = 0.0f;
            // Copied bytewise because the block arrives as untyped memory that need not be aligned
            // for floats.
            std::memcpy(&value, bytesIn + i * sizeof(float), sizeof(float));
            values.push_back(value);
        }
    }
}

inline void FeedbackHistory::Summarise(std::uint32_t window, float& minimum, float& maximum, float& mean) const
{
    // An empty history would otherwise dereference the end iterator and divide by zero.
    if (values.empty())
    {
        minimum = maximum = mean = 0.0f;
        return;
    }
    minimum = *std::min_element(values.begin(), values.end());
    maximum = *std::max_element(values.begin(), values.end());
    // The window narrows the mean alone; minimum and maximum span the whole history. With 8
    // values, a window of 3 starts at index 5, while a window of 10 starts at 0.
    const std::size_t first = window != 0 && values.size() >= window ? values.size() - window : 0;
    float sum = 0.0f;
    for (std::size_t i = first; i < values.size(); ++i)
        sum += values[i];
    mean = sum / static_cast<float>(values.size() - first);
}

template <class Composer>
class WithFeedback : public SliderFeature<WithFeedback<Composer>, Composer>
{
public:
    void ReadFeatureAttributes(const XmlNode* node, const std::string& name, DirovirarizOV::UIBuilderContext& context,
                               const DirovirarizOV::ParametersAttributes& parameters)
    {
        using namespace DirovirarizOV;
        Composer& slider = this->Slider();
        const XmlNode* style = GetPredefinedStyleNode(node, context);
        if (const XmlAttribute* a = GetNodeAttribute("feedback-color", node, style))
            mFeedbackColour = AColour::GetColourFromAttribute(a, context);
        if (const XmlAttribute* a = GetNodeAttribute("feedback-reverse", node, style))
            mFeedbackReverse = XmlTools::ReadBoolAttributeWithConstants(a, name, context.mNumberConstants);
        // An index of -1 switches the feature off in updates and painting.
        mFeedbackParamIdx = FindStringIndex(parameters.titles, "feedback");
        mSmoothWindow = static_cast<std::uint32_t>(
            GetBoundedUIntAttribute("feedback-smooth-window", node, context, 4294967295u, 0));
        const std::string type =
            GetAttributeStringOrDefault("feedback-data-type", node, style, "float", context.mStringConstants);
        if (type == "float")
            mDataType = kFeedbackFloat;
        else if (type == "byte")
            mDataType = kFeedbackByte;
        else
            VTHROW(name + ": feedback-data-type unknown: " + type);
        // The limit is the full 64-bit range, which is why the storage reserved below stops at
        // 65536 values.
        mHistory.capacity = ParseAttributeWithMax("feedback-history-size", node, style, 0, context.mNumberConstants,
                                                  ~std::uint64_t{0});
        // Without a given history size, a data parameter sets the capacity from the size of its
        // present block. An empty block leaves 0 and so the single-value mode.
        if (mFeedbackParamIdx != -1 && mHistory.capacity == 0)
        {
            IParameterController* controller = slider.GetParamController(FeedbackId());
            if (controller->IsDataParam())
            {
                const void* data = nullptr;
                std::uint32_t size = 0;
                controller->GetData(data, size);
                mHistory.capacity = size;
            }
        }
        // The history reuses its storage from block to block.
        mHistory.values.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(mHistory.capacity, 1u << 16)));
    }

    // Must not be called while the index is -1; the callers here test that first.
    std::uint32_t FeedbackId() { return this->Slider().GetParamIdFromIdx(mFeedbackParamIdx); }

    void UpdateViewFromModel(std::uint32_t paramId)
    {
        if (mFeedbackParamIdx == -1 || paramId != FeedbackId())
            return;
        Composer& slider = this->Slider();
        if (mHistory.capacity == 0)
        {
            float v = slider.GetNormalizedValue(paramId);
            if (mFeedbackReverse)
                v = 1.0f - v;
            if (v != mFeedbackMin)
            {
                // Has to run before the cached value is replaced, since the area to redraw lies
                // between the old and the new position.
                slider.RepaintBetween(mFeedbackMin, v);
                mFeedbackMin = v;
            }
            return;
        }
        const void* data = nullptr;
        std::uint32_t size = 0;
        slider.GetParamController(paramId)->GetData(data, size);
        mHistory.Append(data, size, mDataType);
        float minimum = 0.0f, maximum = 0.0f, mean = 0.0f;
        mHistory.Summarise(mSmoothWindow, minimum, maximum, mean);
        // Mirroring swaps the order: a range of 0.2 to 0.7 becomes 0.8 and 0.3, so the cached
        // minimum can be the larger number.
        if (mFeedbackReverse)
        {
            minimum = 1.0f - minimum;
            maximum = 1.0f - maximum;
            mean = 1.0f - mean;
        }
        // Compared bit by bit, so an unchanged NaN counts as equal; with != it would cause a
        // repaint on each update.
        if (std::memcmp(&minimum, &mFeedbackMin, sizeof(float)) != 0 || std::memcmp(&maximum, &mFeedbackMax, sizeof(float)) != 0
            || std::memcmp(&mean, &mFeedbackMean, sizeof(float)) != 0)
        {
            mFeedbackMin = minimum;
            mFeedbackMax = maximum;
            mFeedbackMean = mean;
            slider.repaint();
        }
    }

    void Paint(juce::Graphics& graphics)
    {
        if (mFeedbackParamIdx == -1)
            return;
        Composer& slider = this->Slider();
        const juce::Colour none(0x00FFFFFFu);
        if (mHistory.capacity == 0)
        {
            // Read afresh from the slider; the cached value serves the repaint area in this mode.
            float v = slider.GetNormalizedValue(FeedbackId());
            if (mFeedbackReverse)
                v = 1.0f - v;
            slider.DrawThumb(graphics, v, mFeedbackColour, none);
        }
        else if (mFeedbackMax != -1.0f)
            slider.DrawThumbAt(graphics, mFeedbackMin, mFeedbackMax, mFeedbackMean, mFeedbackColour, none);
    }

    const FeedbackHistory& GetHistory() const { return mHistory; }

    juce::Colour mFeedbackColour{0xFFFF0000u};
    int mFeedbackParamIdx = -1;
    float mFeedbackMin = -1.0f;
    // Stays -1 until a block has been summarised, and Paint draws no range while it is -1.
    float mFeedbackMax = -1.0f;
    float mFeedbackMean = -1.0f;
    bool mFeedbackReverse = false;
    // 0 takes the mean over the whole history.
    std::uint32_t mSmoothWindow = 0;
    FeedbackDataType mDataType = kFeedbackFloat;

private:
    FeedbackHistory mHistory;
};

} // namespace Velmora::JuceVelmoraLib
