/*
 * Turns mouse drags and page switches into new sizes for another component. The corner handle
 * listens to its parent so that it can follow the parent's bottom right corner; a drag runs
 * BeginResize once to fix the start bounds and limits, then DragBy passes the wanted size through
 * Constrain and sets it on the parent. The tabbed groups share ResizeForPage, which adds the shown
 * page's size to a stored base size and applies the sum to the base component. Both kinds hold
 * plain pointers to the components they listen to and clear them when told of a deletion.
 */
#include "jucevelmoralib/src/widgets/containers/resizablecorner.h"

#include "basictools/clog.h"
#include "basictools/ctiming.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>
#include <cmath>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

int NumberOr(const char* name, const XmlNode* node, const UIBuilderContext& context, int fallback)
{
    const OptionalNumber number = GetOptionalNumberAttribute(name, node, nullptr, context.mNumberConstants);
    return number.mPresent ? static_cast<int>(number.mValue) : fallback;
}

// Bounding rectangle of the displays' user areas. Two displays side by side, 1920x1080 and
// 1280x1024, give 3200x1080, which includes a strip that neither one covers.
juce::Rectangle<int> DisplaysArea()
{
    juce::Rectangle<int> area;
    // The first non-empty area replaces the empty start value instead of being joined to it; a
    // union with the empty rectangle would stretch the result to the point (0, 0).
    for (const juce::Displays::Display& display : juce::Desktop::getInstance().getDisplays().displays)
        if (!display.userArea.isEmpty())
            area = area.isEmpty() ? display.userArea : area.getUnion(display.userArea);
    return area;
}

} // namespace

// ---- BoundsConstrainer ----------------------------------------------------------------------

juce::Point<int> BoundsConstrainer::Constrain(int w, int h, int pw, int ph) const
{
    // Limits come first, so that the ratio step below starts from a permitted size.
    w = std::max(minimumWidth, std::min(w, maximumWidth));
    h = std::max(minimumHeight, std::min(h, maximumHeight));
    const double a = aspectRatio;
    if (w < 1 || h < 1 || a <= 0.0)
        return {w, h};
    // The previous ratio tells which side the drag changed more. With no previous height it counts
    // as 0, which sends the call to the branch where height follows width.
    const double m = ph < 1 ? 0.0 : std::abs(static_cast<double>(pw) / ph);
    // The new shape is relatively taller than the old one, so height leads and width follows. With
    // ratio 2 and a previous 200x100, a drag to 200x150 has ratio 1.33 and ends as 300x150.
    if (m > std::abs(static_cast<double>(w) / h))
    {
        w = static_cast<int>(h * a);
        if (w < minimumWidth || w > maximumWidth)
        {
            // The derived width broke a limit: pin it there and work the height back from it,
            // rounded to the nearest pixel, so that the ratio still holds.
            w = std::clamp(w, minimumWidth, maximumWidth);
            h = static_cast<int>(w / a + 0.5);
        }
    }
    else
    {
        // Width leads here: with ratio 2 and a previous 200x100, a drag to 260x100 becomes
        // 260x130.
        h = static_cast<int>(w / a);
        if (h < minimumHeight || h > maximumHeight)
        {
            h = std::clamp(h, minimumHeight, maximumHeight);
            w = static_cast<int>(h * a + 0.5);
        }
    }
    return {w, h};
}

// ---- ResizableCornerComponent ---------------------------------------------------------------

std::unique_ptr<SmartComponent> ResizableCornerComponent::Create(const XmlNode* node, const std::string& name,
                                                                 UIBuilderContext& context)
{
    const XmlAttribute* modeAttribute = node->first_attribute("mode");
    const std::string text =
        modeAttribute != nullptr ? std::string(modeAttribute->value(), modeAttribute->value_size()) : std::string();
    // A missing or unknown mode text leaves the handle free in both directions.
    Mode mode = Mode::free;
    if (text == "uniform")
        mode = Mode::uniform;
    else if (text == "vertical")
        mode = Mode::vertical;
    else if (text == "horizontal")
        mode = Mode::horizontal;
    return std::make_unique<ResizableCornerComponent>(name, mode, NumberOr("min-width", node, context, 0),
                                                      NumberOr("min-height", node, context, 0),
                                                      NumberOr("max-height", node, context, BoundsConstrainer::kUnlimited));
}

ResizableCornerComponent::ResizableCornerComponent(const std::string& name, Mode mode, int minWidth, int minHeight,
                                                   int maxHeight)
    : SmartComponent(name)
    , DirovirarizOV::ISmartComponentListener(name + "_Listener")
    , mUniform(mode == Mode::uniform)
    , mVertical(mode == Mode::vertical)
    , mHorizontal(mode == Mode::horizontal)
    , mMinWidth(minWidth)
    , mMinHeight(minHeight)
    , mMaxHeight(maxHeight)
    , mScreenArea(&DisplaysArea)
{
    // Unscaled limits until the first drag; maxHeight is not applied here but in BeginResize,
    // where the scale and the room on the screen are known. Ratio 0 means no fixed shape.
    mConstrainer = {minWidth, BoundsConstrainer::kUnlimited, minHeight, BoundsConstrainer::kUnlimited, 0.0};
    setMouseCursor(juce::MouseCursor::BottomRightCornerResizeCursor);
}

ResizableCornerComponent::~ResizableCornerComponent()
{
    // The pointer is null if the parent was deleted first, as onSmartComponentDeleted clears it.
    if (mWatchedParent != nullptr)
        mWatchedParent->RemoveSmartComponentListener(this);
}

// Null when there is no parent or when the parent is a plain JUCE component; the resize methods
// then do nothing.
SmartComponent* ResizableCornerComponent::GetSmartParent() const
{
    return dynamic_cast<SmartComponent*>(getParentComponent());
}

// The parent is looked up here and not in the constructor, since the handle has no parent yet
// while it is being built.
void ResizableCornerComponent::UpdateAfterChildrenLoading()
{
    if (SmartComponent* parent = GetSmartParent())
    {
        parent->AddSmartComponentListener(this);
        mWatchedParent = parent;
    }
}

void ResizableCornerComponent::onSmartComponentResized(SmartComponent* component)
{
    if (component == mWatchedParent)
        OnParentBoundsChanged();
}

void ResizableCornerComponent::onSmartComponentDeleted(SmartComponent* component)
{
    if (component == mWatchedParent)
        mWatchedParent = nullptr;
}

// Puts the handle in the parent's bottom right corner: a 16x16 handle in a 400x300 parent goes to
// (384, 284).
void ResizableCornerComponent::OnParentBoundsChanged()
{
    if (const juce::Component* parent = getParentComponent())
        setTopLeftPosition(parent->getWidth() - getWidth(), parent->getHeight() - getHeight());
}

// Must run before DragBy, which relies on the start bounds and limits set here. They are worked
// out anew for each drag because the scale, the parent's position and the displays may have
// changed since the last one.
void ResizableCornerComponent::BeginResize()
{
    SmartComponent* parent = GetSmartParent();
    if (parent == nullptr)
        return;
    mStartBounds = parent->getBounds();
    // Uniform mode keeps the shape the parent has when the drag starts; a parent without height
    // gives 0, which turns the ratio off.
    if (mUniform)
        mConstrainer.aspectRatio =
            mStartBounds.getHeight() > 0 ? static_cast<double>(mStartBounds.getWidth()) / mStartBounds.getHeight() : 0.0;
    const juce::Rectangle<int> screen = mScreenArea ? mScreenArea() : juce::Rectangle<int>();
    const float s = GetScale();
    // Height left between the parent's top edge and the bottom of the screen area. With the bottom
    // at 1080 and the parent at 200, room is 880, and both a scaled minimum of 900 and a maximum
    // of 1000 come down to 880.
    const int room = screen.getBottom() - parent->getScreenY();
    mConstrainer.minimumWidth = static_cast<int>(static_cast<float>(mMinWidth) * s);
    mConstrainer.minimumHeight = std::min(static_cast<int>(static_cast<float>(mMinHeight) * s), room);
    // The product is formed in double and capped at the largest int before the cast: kUnlimited at
    // scale 2.5 would not fit in an int.
    mConstrainer.maximumHeight =
        std::min(static_cast<int>(std::min(static_cast<double>(mMaxHeight) * s, 2147483647.0)), room);
}

// The offset is the total since the drag began and is added to the start bounds, so rounding and
// clamping do not build up from one mouse move to the next.
void ResizableCornerComponent::DragBy(juce::Point<float> offset)
{
    SmartComponent* parent = GetSmartParent();
    if (parent == nullptr)
        return;
    const int dx = juce::roundToInt(offset.x);
    const int dy = juce::roundToInt(offset.y);
    // Vertical mode holds the start width and horizontal mode the start height.
    const int w = mVertical ? mStartBounds.getWidth() : mStartBounds.getWidth() + dx;
    const int h = mHorizontal ? mStartBounds.getHeight() : mStartBounds.getHeight() + dy;
    // The parent's current size serves as the previous one, which lets Constrain see which way the
    // latest move went.
    const juce::Point<int> size = mConstrainer.Constrain(w, h, parent->getWidth(), parent->getHeight());
    parent->setBounds(mStartBounds.getX(), mStartBounds.getY(), size.x, size.y);
}

void ResizableCornerComponent::mouseDown(const juce::MouseEvent& event)
{
    SmartComponent::mouseDown(event);
    Guarded("ResizableCornerComponent::mouseDown", [this] { BeginResize(); });
}

void ResizableCornerComponent::mouseDrag(const juce::MouseEvent& event)
{
    SmartComponent::mouseDrag(event);
    Guarded("ResizableCornerComponent::mouseDrag", [this, &event] { DragBy(event.getOffsetFromDragStart().toFloat()); });
}

void ResizableCornerComponent::mouseUp(const juce::MouseEvent& event)
{
    SmartComponent::mouseUp(event);
    if (GetSmartParent() != nullptr)
        Guarded("ResizableCornerComponent::mouseUp", [] {
            CTiming timing("Reload Cache after ResizableCornerComponent change", ::Velmora::kLogNotice);
            timing.GetElapsed();
        });
}

void ResizableCornerComponent::Paint(juce::Graphics& graphics)
{
    getLookAndFeel().drawCornerResizer(graphics, getWidth(), getHeight(), isMouseOverOrDragging(),
                                       isMouseButtonDown());
}

// ---- resizable tabbed groups ----------------------------------------------------------------

std::unique_ptr<TabbedGroup> ResizableTabbedGroupBase::Create(const XmlNode* node, const std::string& name,
                                                              UIBuilderContext& context)
{
    const XmlNode* defaultChild = node->first_node("default");
    std::unique_ptr<TabbedGroup> group;
    ResizableTabbedGroupBase* base = nullptr;
    // A <default> child with a "param" attribute ties the tabs to a parameter; otherwise the group
    // switches by itself.
    if (defaultChild != nullptr && defaultChild->first_attribute("param") != nullptr)
    {
        const ParametersAttributes parameters = GetParametersAttributes(defaultChild, name, context);
        auto controlled = std::make_unique<ResizableTabbedGroupControlled>(
            name, context.mParamControllerGenerator,
            parameters.ids.empty() ? static_cast<std::uint32_t>(parameters.id) : parameters.ids.front());
        // TabbedGroup and ResizableTabbedGroupBase are unrelated bases of the same object, so the
        // second view has to be taken before ownership moves into group.
        base = controlled.get();
        group = std::move(controlled);
    }
    else
    {
        auto plain = std::make_unique<ResizableTabbedGroup>(name);
        base = plain.get();
        group = std::move(plain);
    }
    group->ReadAttributes(node, context);
    // The controlled group reads them too: without a base it would resize nothing.
    base->ReadResizeAttributes(node, context);
    return group;
}

// Looks the base up by name among the components already in the context, so it has to be there
// before this group is read. If it is not found, the sizes are stored but ResizeForPage does
// nothing until SetBaseComponent supplies a base.
void ResizableTabbedGroupBase::ReadResizeAttributes(const XmlNode* node, UIBuilderContext& context)
{
    SmartComponent* component = nullptr;
    if (const XmlAttribute* attribute = node->first_attribute("base-component"))
    {
        const std::string name =
            ResolveConstants(std::string(attribute->value(), attribute->value_size()), context.mStringConstants);
        const auto it = context.mComponents.find(name);
        if (it != context.mComponents.end())
            component = it->second;
    }
    mResizeFlags = NumberOr("resize-flags", node, context, 2);
    const int width = NumberOr("base-w", node, context, 0);
    const int height = NumberOr("base-h", node, context, 0);
    if (component != nullptr)
        SetBaseComponent(component, width, height);
    else
    {
        mBaseWidth = width;
        mBaseHeight = height;
    }
}

// Moves the listener from the old base to the new one; null just detaches. A width or height of 0
// or less means the base's size at this moment is taken as the part to add to the page.
void ResizableTabbedGroupBase::SetBaseComponent(SmartComponent* component, int width, int height)
{
    if (mBase != nullptr)
        mBase->RemoveSmartComponentListener(&AsListener());
    mBase = component;
    if (mBase == nullptr)
        return;
    mBaseWidth = width > 0 ? width : mBase->getWidth();
    mBaseHeight = height > 0 ? height : mBase->getHeight();
    mBase->AddSmartComponentListener(&AsListener());
}

// Bit 1 of the flags lets the width follow the page, bit 2 the height; a side without its bit
// keeps the base's current size. With flags 2, a base size of 600x40 and a 300x200 page, a base
// 600 wide becomes 600x240. A null page counts as 0, leaving just the base size.
void ResizableTabbedGroupBase::ResizeForPage(SmartComponent* page)
{
    mCurrentPage = page;
    if (mBase == nullptr)
        return;
    const int width = (mResizeFlags & 1) != 0 ? (page != nullptr ? page->getWidth() : 0) + mBaseWidth : mBase->getWidth();
    const int height =
        (mResizeFlags & 2) != 0 ? (page != nullptr ? page->getHeight() : 0) + mBaseHeight : mBase->getHeight();
    mBase->setSize(width, height);
}

// The off component wins over the pages when both are visible; null means nothing is on show.
SmartComponent* ResizableTabbedGroupBase::ShownPage(const TabbedGroup& group)
{
    SmartComponent* off = group.GetOffComponent();
    if (off != nullptr && off->isVisible())
        return off;
    for (const TabbedGroup::Connection& connection : group.GetConnections())
        if (connection.page != nullptr && connection.page->isVisible())
            return connection.page;
    return nullptr;
}

void ResizableTabbedGroup::SetActiveTab(int index, bool byClick)
{
    // The switch of pages comes first, then the base is fitted. A group with one connection acts
    // as a toggle and is sized in SetSingleToggle instead; otherwise index must be a valid
    // position in mConnections.
    TabbedGroup::SetActiveTab(index, byClick);
    if (mConnections.size() != 1)
        ResizeForPage(mConnections[static_cast<std::size_t>(index)].page);
}

void ResizableTabbedGroup::SetSingleToggle(bool on)
{
    TabbedGroup::SetSingleToggle(on);
    // Switched off without an off component, the page is null and the base shrinks to its base
    // size.
    if (!mConnections.empty())
        ResizeForPage(on ? mConnections[0].page : mOffComponent);
}

void ResizableTabbedGroup::onSmartComponentResized(SmartComponent* component)
{
    // Changes of hidden pages are ignored. Leaving out mBase matters because ResizeForPage itself
    // resizes it, and that notice would otherwise feed back into another resize.
    if (component != mBase && component != nullptr && component == ShownPage(*this))
        ResizeForPage(component);
}

void ResizableTabbedGroup::onSmartComponentDeleted(SmartComponent* component)
{
    // With the pointer cleared, ResizeForPage returns early; deletions of other components are
    // left to TabbedGroup.
    if (component == mBase)
        mBase = nullptr;
    else
        TabbedGroup::onSmartComponentDeleted(component);
}

// The base class updates the view before the base is fitted to it. With one connection, index 0
// stands for the off component and other values for the page; with several, the index picks the
// page, and one out of range, such as 3 of three, leaves the size alone.
void ResizableTabbedGroupControlled::UpdateViewFromModel(std::uint32_t paramId)
{
    TabbedGroupControlled::UpdateViewFromModel(paramId);
    const int index = GetParameterIndex();
    if (mConnections.size() == 1)
        ResizeForPage(index == 0 ? mOffComponent : mConnections[0].page);
    else if (index >= 0 && index < static_cast<int>(mConnections.size()))
        ResizeForPage(mConnections[static_cast<std::size_t>(index)].page);
}

void ResizableTabbedGroupControlled::onSmartComponentResized(SmartComponent* component)
{
    if (component != mBase && component != nullptr && component == ShownPage(*this))
        ResizeForPage(component);
}

void ResizableTabbedGroupControlled::onSmartComponentDeleted(SmartComponent* component)
{
    if (component == mBase)
        mBase = nullptr;
    else
        TabbedGroup::onSmartComponentDeleted(component);
}

} // namespace Velmora::JuceVelmoraLib
