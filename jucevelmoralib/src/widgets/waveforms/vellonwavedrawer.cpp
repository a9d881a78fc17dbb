/*
 * Turns mouse drawing into parameter values and parameter values into slider positions. Create
 * reads the XML, the constructor fixes the list of slider ids, and UpdateAfterChildrenLoading then
 * builds one image child per id; until that is done, positioning does nothing. Positions are kept
 * in units of the width at build time, and a transform scales the children to the current width,
 * so FindSlider has to convert the mouse position back. Draw and the double click write
 * parameters, and UpdateViewFromModel moves the matching slider. When slider count and parameter
 * count differ, the row is unbound: it is shown at half height and ignores edits.
 */
#include "jucevelmoralib/src/widgets/waveforms/vellonwavedrawer.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>
#include <cmath>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

std::unique_ptr<SmartComponent> VellonWaveDrawer::Create(const XmlNode* node, const std::string& name,
                                                         UIBuilderContext& context)
{
    const std::string element(node->name(), node->name_size());
    const XmlAttribute* image = node->first_attribute("image");
    XmlTools::RequireAttribute(image, __FILE__, __LINE__, "image", element);
    const XmlAttribute* count = node->first_attribute("nb-sliders");
    XmlTools::RequireAttribute(count, __FILE__, __LINE__, "nb-sliders", element);
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    std::vector<std::uint32_t> ids = parameters.ids;
    // Without a list of parameters the single id is used, so the constructor receives at least one
    // id from here.
    if (ids.empty())
        ids.push_back(static_cast<std::uint32_t>(parameters.id));
    const int sliders = static_cast<int>(GetOptionalNumberAttribute("nb-sliders", node, nullptr, context.mNumberConstants).mValue);
    return std::make_unique<VellonWaveDrawer>(
        name, ResolveConstants(std::string(image->value(), image->value_size()), context.mStringConstants), sliders,
        context.mParamControllerGenerator, ids);
}

// Afterwards mSliderIds has exactly mSliderCount entries. With 16 sliders and 1 parameter the row
// is unbound and the ids 0 to 15 are mere map keys, which must not be used to look up a
// controller. A negative count gives an empty unbound row.
VellonWaveDrawer::VellonWaveDrawer(const std::string& name, const std::string& image, int sliderCount,
                                   IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& paramIds)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , mSliderCount(std::max(sliderCount, 0))
    , mUnbound(sliderCount != static_cast<int>(paramIds.size()))
{
    // Only the folder of the image matters: "wave/1.png" gives "wave". A name without a slash is
    // itself taken as the folder.
    const std::size_t slash = image.rfind('/');
    mImageFolder = slash == std::string::npos ? image : image.substr(0, slash);
    if (mUnbound)
        for (int i = 0; i < mSliderCount; ++i)
            mSliderIds.push_back(static_cast<std::uint32_t>(i));
    else
        mSliderIds = paramIds;
}

// Gives null for an index out of range and also for a valid one whose slider has not been built
// yet.
SmartComponent* VellonWaveDrawer::GetSlider(int index) const
{
    if (index < 0 || index >= static_cast<int>(mSliderIds.size()))
        return nullptr;
    const auto it = mSliders.find(mSliderIds[static_cast<std::size_t>(index)]);
    return it != mSliders.end() ? it->second : nullptr;
}

void VellonWaveDrawer::UpdateAfterChildrenLoading()
{
    // All base positions refer to this width, so the component must have its size before this
    // call.
    mBuildWidth = getWidth();
    for (int i = 1; i <= mSliderCount; ++i)
    {
        auto slider = std::make_unique<SmartComponent>(SmartComponent::GetName() + "Slider" + std::to_string(i));
        const std::string path = mImageFolder + "/" + std::to_string(i) + ".png";
        if (!slider->LoadNamedImage("bg-image", path, true))
            throw CException("Can't find image " + path + " for vellon-wavedrawer " + SmartComponent::GetName(),
                             "Velmora::JuceVelmoraLib::VellonWaveDrawer::UpdateAfterChildrenLoading", __LINE__);
        slider->SetSizeFromImage("bg-image");
        // Clicks on a slider image go through to this component, which needs the whole gesture in
        // its own coordinates.
        slider->setInterceptsMouseClicks(false, false);
        SmartComponent* child = slider.release();
        addAndMakeVisible(child);
        AddSmartChild(child);
        const std::uint32_t id = mSliderIds[static_cast<std::size_t>(i - 1)];
        mSliders[id] = child;
        // Spreads the left edges over 98 % of the width: at width 400 with 8 sliders the third one
        // gets 400 x 0.98 x 2 / 8 = 98. The product is in floating point, so nothing is cut off
        // before rounding.
        mBaseX[id] = juce::roundToInt(mBuildWidth * 0.98 * (i - 1) / mSliderCount);
    }
    // Must be set before the loop below, since PositionSlider returns at once while it is false.
    mBuilt = true;
    for (const std::uint32_t id : mSliderIds)
        PositionSlider(id);
}

void VellonWaveDrawer::resizedChildren()
{
    SmartComponent::resizedChildren();
    // A resize may come before the sliders exist, and a build width of 0 would divide by zero
    // below.
    if (!mBuilt || mBuildWidth <= 0)
        return;
    const float scale = static_cast<float>(getWidth()) / static_cast<float>(mBuildWidth);
    for (auto& [id, slider] : mSliders)
        slider->setTransform(juce::AffineTransform::scale(scale));
    // The transform handles the width only. The vertical travel depends on the ratio of height to
    // width, so every slider has to be placed again.
    for (const std::uint32_t id : mSliderIds)
        PositionSlider(id);
}

void VellonWaveDrawer::PositionSlider(std::uint32_t id)
{
    if (!mBuilt || getWidth() <= 0)
        return;
    const auto slider = mSliders.find(id);
    if (slider == mSliders.end())
        return;
    // Unbound ids are not parameters, so the middle value stands in and no controller is asked.
    float v = 0.5f;
    if (!mUnbound)
        v = GetParamController(id)->GetValue();
    const double w = getWidth();
    const double h = getHeight();
    const double w0 = mBuildWidth;
    const double c = slider->second->getHeight();
    // Low values move the slider right by up to 1.5 % of its base: base 98 stays at 98 for v = 1
    // and becomes 99 for v = 0. The first slider, at base 0, never shifts.
    const int x = static_cast<int>(((1.0 - v) * 0.015 + 1.0) * mBaseX[id]);
    // h x w0 / w is the height before scaling. Built 400 wide and now 800 x 200, that is 100; a 20
    // pixel image then travels 80, and v = 0.25 puts it at y = 60, shown at 120.
    const int y = static_cast<int>((h * w0 / w - c) * (1.0 - v));
    slider->second->setTopLeftPosition(x, y);
}

int VellonWaveDrawer::FindSlider(float x, float y) const
{
    // Returns 0 even when there are no sliders, so callers have to check for an empty row
    // themselves.
    if (mSliderIds.empty() || getWidth() <= 0 || getHeight() <= 0 || mBuildWidth <= 0)
        return 0;
    const double unscaledX = x / (static_cast<double>(getWidth()) / mBuildWidth);
    int best = 0;
    double bestDistance = -1.0;
    for (int i = 0; i < static_cast<int>(mSliderIds.size()); ++i)
    {
        const auto base = mBaseX.find(mSliderIds[static_cast<std::size_t>(i)]);
        const int baseX = base != mBaseX.end() ? base->second : 0;
        // The same sideways shift as in PositionSlider, with y / height in the place of 1 - v, so
        // the comparison is with where a slider would stand if its value were at the mouse.
        const int p = static_cast<int>((y / getHeight() * 0.015 + 1.0) * baseX);
        const double distance = std::abs(unscaledX - p);
        // A negative distance means none seen yet. The strict comparison lets the lower index win
        // a tie.
        if (bestDistance < 0.0 || distance < bestDistance)
        {
            bestDistance = distance;
            best = i;
        }
    }
    return std::clamp(best, 0, std::max(mSliderCount - 1, 0));
}

void VellonWaveDrawer::UpdateViewFromModel(std::uint32_t paramId)
{
    // In an unbound row a real parameter id could equal a made-up one, so updates are dropped.
    if (!mUnbound)
        Guarded("VellonWaveDrawer::UpdateViewFromModel", [&] { PositionSlider(paramId); });
}

void VellonWaveDrawer::Draw(const juce::MouseEvent& event)
{
    if (mUnbound || mSliderIds.empty() || getHeight() <= 0)
        return;
    // The top is 1 and the bottom 0: y = 25 of 100 gives 0.75. Dragging beyond the component holds
    // the limit.
    const float value = 1.0f - std::clamp(event.position.y / static_cast<float>(getHeight()), 0.0f, 1.0f);
    int index = 0;
    // With Ctrl held, the first event picks the nearest slider and later ones stay on it however
    // far the mouse moves sideways. Releasing the button does not end the lock; the next event
    // without Ctrl does.
    if (mLockedSlider < 0)
    {
        index = FindSlider(event.position.x, event.position.y);
        if (event.mods.isCtrlDown())
            mLockedSlider = index;
    }
    else if (event.mods.isCtrlDown())
        index = mLockedSlider;
    else
    {
        mLockedSlider = -1;
        index = FindSlider(event.position.x, event.position.y);
    }
    if (index >= static_cast<int>(mSliderIds.size()))
        return;
    SetValueOfParam(mSliderIds[static_cast<std::size_t>(index)], value, true);
}

void VellonWaveDrawer::mouseDown(const juce::MouseEvent& event)
{
    SmartComponent::mouseDown(event);
    Guarded("VellonWaveDrawer::mouseDown", [&] { Draw(event); });
}

void VellonWaveDrawer::mouseDrag(const juce::MouseEvent& event)
{
    SmartComponent::mouseDrag(event);
    Guarded("VellonWaveDrawer::mouseDrag", [&] { Draw(event); });
}

void VellonWaveDrawer::mouseDoubleClick(const juce::MouseEvent& event)
{
    SmartComponent::mouseDoubleClick(event);
    Guarded("VellonWaveDrawer::mouseDoubleClick", [&] {
        // FindSlider gives 0 for an empty row, so this check must precede the indexing below.
        if (mUnbound || mSliderIds.empty())
            return;
        // Shift resets the whole row; otherwise only the slider nearest to the mouse returns to
        // its default.
        if (event.mods.isShiftDown())
        {
            for (const std::uint32_t id : mSliderIds)
                SetValueOfParam(id, GetDefaultValue(id), true);
            return;
        }
        const int index = FindSlider(event.position.x, event.position.y);
        const std::uint32_t id = mSliderIds[static_cast<std::size_t>(index)];
        SetValueOfParam(id, GetDefaultValue(id), true);
    });
}

} // namespace Velmora::JuceVelmoraLib
