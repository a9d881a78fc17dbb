/*
 * Lays two draggable markers over a keyboard child and keeps a start and a stop parameter, both
 * normalised to 0..1, in step with them. Create builds the selector from its element, and
 * UpdateAfterChildrenLoading then has to find the child, since marker positions are measured on
 * it. A press near a marker picks the active parameter and a drag writes it; painting reads the
 * values back from the controllers, so no second copy of the range is held. Changed split
 * parameters enter through UpdateViewFromModel and take the same write path.
 */
#include "jucevelmoralib/src/widgets/selectors/rangeselector.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/numbertools.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/velmoraimagemanager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kSource = "jucevelmoralib/src/widgets/rangeselector";

std::uint32_t ParamId(UIBuilderContext& context, const std::string& owner, const std::string& text, bool internal)
{
    if (context.mParamIdLookup)
        return context.mParamIdLookup(owner, text, internal);
    const char* begin = text.c_str();
    char* end = nullptr;
    const long long value = std::strtoll(begin, &end, 10);
    // end == begin means that no digits were read, as for "abc". The range test keeps the cast to
    // 32 bits from wrapping, so -1 and 4294967296 throw as well.
    if (end == begin || value < 0 || value > 0xFFFFFFFFLL)
        throw CException("Unknown parameter " + text + " for component " + owner, kSource, __LINE__);
    return static_cast<std::uint32_t>(value);
}

// std::clamp needs values that can be ordered, so a NaN must not reach it: NaN and the infinities
// become 0, while 1.5 becomes 1.
float Clamped(float v)
{
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

} // namespace

std::unique_ptr<SmartComponent> RangeSelector::Create(const XmlNode* node, const std::string& name,
                                                      UIBuilderContext& context)
{
    auto text = [&](const char* attributeName, bool required) -> std::optional<std::string> {
        const XmlAttribute* attribute = node->first_attribute(attributeName);
        // Callers dereference the result of a required attribute unchecked, so a missing one has
        // to stop the build here.
        if (required)
            XmlTools::RequireAttribute(attribute, kSource, __LINE__, attributeName);
        if (attribute == nullptr)
            return std::nullopt;
        return ResolveConstants(attribute->value(), context.mStringConstants);
    };
    bool internal = false;
    if (const auto flag = text("internal", false))
        internal = std::atoi(flag->c_str()) > 0;
    // The order is fixed: the constructor takes ids[0] as the start and ids[1] as the stop, and
    // split ids may only follow them.
    std::vector<std::uint32_t> ids = {ParamId(context, name, *text("param-id-start", true), internal),
                                      ParamId(context, name, *text("param-id-stop", true), internal)};
    std::optional<std::uint32_t> splitStop, splitStart;
    if (const auto split = text("split-param-stop", false))
        ids.push_back(*(splitStop = ParamId(context, name, *split, internal)));
    if (const auto split = text("split-param-start", false))
        ids.push_back(*(splitStart = ParamId(context, name, *split, internal)));
    std::vector<juce::Image> images;
    for (const char* attributeName : {"selector-img-path1", "selector-img-path2"})
        if (const auto path = text(attributeName, false))
            images.push_back(VelmoraImageManager::GetInstance()->GetImage(*path));
    auto selector = std::make_unique<RangeSelector>(name, context.mParamControllerGenerator, ids, std::move(images));
    selector->SetSplitIds(splitStop, splitStart);
    if (const XmlAttribute* colour = node->first_attribute("selector-color"))
        selector->SetSelectorColour(AColour::GetColourFromAttribute(colour, context));
    return selector;
}

RangeSelector::RangeSelector(const std::string& name, IParameterControllerGenerator* generator,
                             const std::vector<std::uint32_t>& ids, std::vector<juce::Image> images)
    : SmartComponent(name)
    , IViewControlled(generator, ids, this)
    , mImages(std::move(images))
{
    if (ids.size() < 2)
        throw CException(name + ": a start and a stop parameter are required", kSource, __LINE__);
    mStartId = ids[0];
    mStopId = ids[1];
    mActiveId = mStartId;
    const float start = Value(mStartId), stop = Value(mStopId);
    // A stored range the selector cannot show as it is: it is shown clamped and in order.
    if (stop < start)
        VLOG_LOC("gui", kLogError, "Value param ", mStopId, " is lower than value param ", mStartId);
    // The test is written as a negated range so that a NaN, which fails both comparisons, is
    // logged too.
    for (const float v : {start, stop})
        if (!(v >= 0.0f && v <= 1.0f))
        {
            char text[64];
            Velmora::SnprintfC(text, sizeof text, "%f", static_cast<double>(v));
            VLOG_LOC("gui", kLogError, "Param Value should be normalized ", text);
        }
}

RangeSelector::~RangeSelector()
{
    ReleaseSlotTracking();
    // The keyboard would otherwise keep a pointer to a destroyed listener.
    if (mKeyboard != nullptr)
        mKeyboard->removeMouseListener(this);
}

void RangeSelector::SetSplitIds(std::optional<std::uint32_t> splitStop, std::optional<std::uint32_t> splitStart)
{
    mSplitStopId = splitStop;
    mSplitStartId = splitStart;
}

IParameterController* RangeSelector::Controller(std::uint32_t id)
{
    for (ParamEntry& entry : mEntries)
        if (entry.mParamId == id && entry.mController)
            return entry.mController.get();
    return nullptr;
}

float RangeSelector::Value(std::uint32_t id)
{
    IParameterController* controller = Controller(id);
    return controller != nullptr ? controller->GetValue() : 0.0f;
}

// Takes the lower of the two clamped values, so stored values of 0.8 and 0.3 are shown as 0.3 to
// 0.8 while the parameters stay as they are.
float RangeSelector::ShownStart()
{
    return std::min(Clamped(Value(mStartId)), Clamped(Value(mStopId)));
}

float RangeSelector::ShownStop()
{
    return std::max(Clamped(Value(mStartId)), Clamped(Value(mStopId)));
}

// Width minus one puts 1.0 on the keyboard's last pixel column: at x 20 and width 101, 0.5 gives
// 70 and 1.0 gives 120. mouseDrag computes the inverse, so both must use the same span.
float RangeSelector::MarkerX(float value) const
{
    if (mKeyboard == nullptr)
        return 0.0f;
    return value * static_cast<float>(mKeyboard->getWidth() - 1) + static_cast<float>(mKeyboard->getX());
}

void RangeSelector::UpdateAfterChildrenLoading()
{
    mKeyboard = FindSmartChild(SmartComponent::GetName() + "_Child", false);
    if (mKeyboard == nullptr)
        throw CException("Midi Zone should have a keyboard child name " + SmartComponent::GetName() + "_Child", kSource, __LINE__);
    // The true also asks for events of the keyboard's own children. Their positions are relative
    // to whichever component was hit, which is why the handlers convert them first.
    mKeyboard->addMouseListener(this, true);
}

void RangeSelector::InitAfterAllGUILoaded(SmartComponent*)
{
    mReferenceWidth = getWidth();
}

float RangeSelector::SizeRatio() const
{
    return mReferenceWidth > 0 ? static_cast<float>(getWidth()) / static_cast<float>(mReferenceWidth) : 1.0f;
}

void RangeSelector::resizedChildren()
{
    SmartComponent::resizedChildren();
    // Ten pixels at the reference width: a selector grown from 400 to 600 wide grabs within 15.
    if (mReferenceWidth > 0)
        mGrabTolerance = static_cast<float>(getWidth()) * 10.0f / static_cast<float>(mReferenceWidth);
}

void RangeSelector::mouseDown(const juce::MouseEvent& e)
{
    const juce::MouseEvent event = e.getEventRelativeTo(this);
    mDragging = false;
    // The start comes first and the loop stops at the first hit, so where both markers are in
    // reach the start is taken; a drag to the right then passes over to the stop.
    const std::pair<std::uint32_t, float> markers[] = {{mStartId, ShownStart()}, {mStopId, ShownStop()}};
    for (const auto& [id, value] : markers)
        if (std::abs(event.position.x - MarkerX(value)) < mGrabTolerance && event.position.y <= 10.0f * SizeRatio())
        {
            mActiveId = id;
            mDragging = true;
            break;
        }
}

void RangeSelector::mouseDrag(const juce::MouseEvent& e)
{
    const juce::MouseEvent event = e.getEventRelativeTo(this);
    if (mDragging && mKeyboard != nullptr)
    {
        const float span = static_cast<float>(mKeyboard->getWidth() - 1);
        const float v = span > 0.0f ? Clamped((event.position.x - static_cast<float>(mKeyboard->getX())) / span) : 0.0f;
        // A marker pulled across the other hands the drag over, which keeps the pair in order.
        // With the start at 0.3 and the stop at 0.5, dragging the start to 0.6 writes 0.6 to the
        // stop and leaves the start where it was last put.
        if (mActiveId == mStartId && v > Value(mStopId))
            mActiveId = mStopId;
        else if (mActiveId == mStopId && v < Value(mStartId))
            mActiveId = mStartId;
        VLOG("gui", kLogNotice, "Drag (", SmartComponent::GetName(), ": val = ", v, " for param ", mActiveId);
        SetActiveValue(v);
    }
    repaint();
}

void RangeSelector::mouseUp(const juce::MouseEvent&)
{
    mDragging = false;
}

void RangeSelector::SetActiveValue(float value)
{
    IParameterController* controller = Controller(mActiveId);
    if (controller == nullptr)
        return;
    controller->BeginEdit();
    controller->SetValue(value, false);
    controller->EndEdit();
}

void RangeSelector::UpdateViewFromModel(std::uint32_t paramId)
{
    // Mirroring runs one way: a split value is copied into its end of the range, and nothing here
    // writes the split parameters.
    if (mSplitStopId && paramId == *mSplitStopId)
    {
        mActiveId = mStopId;
        SetActiveValue(Value(paramId));
    }
    else if (mSplitStartId && paramId == *mSplitStartId)
    {
        mActiveId = mStartId;
        SetActiveValue(Value(paramId));
    }
    repaint();
}

void RangeSelector::PaintOverChildren(juce::Graphics& g)
{
    SmartComponent::PaintOverChildren(g);
    if (mKeyboard == nullptr)
        return;
    const int start = static_cast<int>(MarkerX(ShownStart()));
    const int stop = static_cast<int>(MarkerX(ShownStop()));
    g.setColour(juce::Colour(0x7F555555u));
    g.fillRect(0, 0, start, getHeight());
    g.fillRect(stop, 0, getWidth() - stop, getHeight());
    const int xs[] = {start, stop};
    for (std::size_t i = 0; i < 2; ++i)
    {
        const int x = xs[i];
        if (i < mImages.size() && mImages[i].isValid())
        {
            const juce::Image& image = mImages[i];
            const int iw = image.getWidth();
            // The start image extends right from its marker and the stop image left, so both lie
            // towards the inside of the range. The clamp keeps them within the component, and the
            // inner max keeps its upper bound from falling below 0 when an image is wider than the
            // component, as std::clamp requires.
            const int left = std::clamp(i == 0 ? x : x - iw, 0, std::max(getWidth() - iw, 0));
            g.drawImage(image, left, 0, iw, getHeight(), 0, 0, iw, image.getHeight());
        }
        else
        {
            // The fallback triangle is as deep as the grab band tested in mouseDown, so a change
            // to one 10 needs the other.
            const float k = SizeRatio();
            juce::Path triangle;
            triangle.addTriangle(static_cast<float>(x) - 7.0f * k, 0.0f, static_cast<float>(x) + 7.0f * k, 0.0f,
                                 static_cast<float>(x), 10.0f * k);
            g.setColour(mSelectorColour);
            g.fillPath(triangle);
            g.drawVerticalLine(x, 0.0f, static_cast<float>(getHeight()));
        }
    }
}

} // namespace Velmora::JuceVelmoraLib
