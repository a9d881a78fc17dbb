/*
 * Places components one after another along a main axis, width or height, inside a layout
 * component. GetLayoutAttribute parses the description into items, the constructor registers the
 * layout as their listener, and InitAfterAllGUILoaded sets the first sizes. From then on two paths
 * do the work: UpdateLayout fits the items into the layout component, and ResizeLayout fits the
 * layout component to its items. Both set bounds that can call back into onSmartComponentResized,
 * so mPlacing and mResizing mark the running path and limit what the callback does. Each item's
 * float mLength keeps its share between integer placements.
 */
#include "jucevelmoralib/src/dirovirarizov/layout.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/expr/arithmeticexpression.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/dirovirarizov/xmlpreprocess.h"

#include <algorithm>
#include <cmath>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {
constexpr const char* kSource = "jucevelmoralib/src/dirovirarizov/layout";
constexpr const char* kTabbedGroupSignal = "ChangeFinishedForComponent";

std::string Value(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}
} // namespace

LayoutAttributes Layout::GetLayoutAttribute(const XmlNode* node, UIBuilderContext* context)
{
    UIBuilderContext& ctx = *context;
    const std::string nodeName(node->name(), node->name_size());
    auto withConstants = [&](const XmlAttribute* a) {
        return XmlTools::ReadBoolAttributeWithConstants(a, nodeName, ctx.mNumberConstants);
    };
    LayoutAttributes attributes;
    // Returns before any item is read, so a layout built from the result has nothing to place.
    if (ctx.mHosted)
        if (const XmlAttribute* a = node->first_attribute("ignore-if-hosted"); a != nullptr && withConstants(a))
            return attributes;

    attributes.mLayoutComponent = ctx.mRootComponent;
    if (const XmlAttribute* a = node->first_attribute("component"))
    {
        const std::string name = ResolveConstants(Value(a), ctx.mStringConstants);
        const auto it = ctx.mComponents.find(name);
        if (it == ctx.mComponents.end() || it->second == nullptr)
            throw CException("The layout component " + name + " has not been found.", kSource, __LINE__);
        attributes.mLayoutComponent = it->second;
    }
    if (const XmlAttribute* a = node->first_attribute("tabbed-group"))
    {
        const std::string name = ResolveConstants(Value(a), ctx.mStringConstants);
        const auto it = ctx.mListeners.find(name);
        // The group must be a listener that can also emit signals, since InitAfterAllGUILoaded
        // connects one of them to resize-end.
        Signals* group = it != ctx.mListeners.end() ? dynamic_cast<Signals*>(it->second) : nullptr;
        if (group == nullptr)
            throw CException("The layout component " + name + " has not been found.", kSource, __LINE__);
        attributes.mTabbedGroup = group;
    }
    if (const XmlAttribute* a = node->first_attribute("horizontal"))
        attributes.mHorizontal = withConstants(a);
    if (const XmlAttribute* a = node->first_attribute("listen-comps"))
        attributes.mListenComps = XmlTools::ReadBoolAttribute(a, nodeName);
    // The attribute is a yes or no, not a length: true takes over the height the component has
    // while the description is read.
    if (const XmlAttribute* a = node->first_attribute("fixed-height"); a != nullptr && withConstants(a) &&
                                                                         attributes.mLayoutComponent != nullptr)
        attributes.mFixedHeight = attributes.mLayoutComponent->getHeight();
    if (const XmlAttribute* a = node->first_attribute("fixed-width"); a != nullptr && withConstants(a) &&
                                                                        attributes.mLayoutComponent != nullptr)
        attributes.mFixedWidth = attributes.mLayoutComponent->getWidth();

    const bool horizontal = attributes.mHorizontal;
    // The items go through the template language ("for", "if", "array", "replace", "group").
    ForEachChildNode(node, ctx, [&](const XmlNode& expanded) {
        const XmlNode* child = &expanded;
        if (child->type() != rapidxml::node_element)
            return;
        const std::string element(child->name(), child->name_size());
        if (element != "smartcomponent")
            throw CException("[LAYOUT] Unknown node " + element, "Velmora::JuceVelmoraLib::Layout::GetLayoutAttribute",
                             __LINE__);
        const XmlAttribute* titleAttribute = child->first_attribute("title");
        XmlTools::RequireAttribute(titleAttribute, kSource, __LINE__, "title");
        const std::string title = ResolveConstants(Value(titleAttribute), ctx.mStringConstants);
        const auto found = ctx.mComponents.find(title);
        if (found == ctx.mComponents.end() || found->second == nullptr)
            throw CException("The layout child component " + title + " has not been found.", kSource, __LINE__);
        LayoutItem item;
        item.mComponent = found->second;
        auto expression = [&](const XmlAttribute* a) {
            return static_cast<std::int32_t>(ToBoundedInt(ArithmeticExpression::evaluate(Value(a), ctx.mNumberConstants),
                                                          std::string(a->name(), a->name_size()) + " of " + title));
        };
        // fixed-length suits both axes and wins if present; otherwise fixed-width is looked for
        // before fixed-height. These two are refused on the wrong axis, so a description cannot
        // fix a size that the layout does not distribute.
        if (const XmlAttribute* a = child->first_attribute("fixed-length"))
        {
            item.mFixed = withConstants(a);
        }
        else if (const XmlAttribute* fw = child->first_attribute("fixed-width"))
        {
            if (!horizontal)
                throw CException("Can't have items with fixed-width in a vertical layout. Prefer to use fixed-length "
                                 "instead of fixed-width or fixed-height.",
                                 kSource, __LINE__);
            item.mFixed = withConstants(fw);
        }
        else if (const XmlAttribute* fh = child->first_attribute("fixed-height"))
        {
            if (horizontal)
                throw CException("Can't have items with fixed-height in an horizontal layout. Prefer to use fixed-length "
                                 "instead of fixed-width or fixed-height.",
                                 kSource, __LINE__);
            item.mFixed = withConstants(fh);
        }
        if (const XmlAttribute* a = child->first_attribute("min-length"))
            item.mMinLength = expression(a);
        if (const XmlAttribute* a = child->first_attribute("max-length"))
        {
            item.mMaxLength = expression(a);
        }
        else if (const XmlAttribute* mw = child->first_attribute("min-width"))
        {
            if (!horizontal)
                throw CException("Can't have items with min-width in a vertical layout. Prefer to use min-length "
                                 "instead of min-width or min-height.",
                                 kSource, __LINE__);
            item.mMinLength = expression(mw);
        }
        else if (const XmlAttribute* mh = child->first_attribute("min-height"))
        {
            if (horizontal)
                throw CException("Can't have items with min-height in an horizontal layout. Prefer to use min-length "
                                 "instead of min-width or min-height.",
                                 kSource, __LINE__);
            item.mMinLength = expression(mh);
        }
        if (const XmlAttribute* a = child->first_attribute("keep-ratio"))
            item.mKeepRatio = withConstants(a);
        // UpdateLayout relies on this exclusion: its first pass tests mKeepRatio before mFixed and
        // its placement pass tests them the other way round, so an item with both would be sized
        // by two different rules.
        if (item.mKeepRatio && (item.mFixed || item.mMinLength > 0))
            throw CException("Layout item  " + title +
                                 ": can't have both \"keep-ratio\" and (\"fixed-length\" or \"min-length\")",
                             kSource, __LINE__);
        item.mLength = static_cast<float>(horizontal ? item.mComponent->getWidth() : item.mComponent->getHeight());
        attributes.mItems.push_back(item);
    }, 0);
    return attributes;
}

Layout::Layout(const std::string& name, const LayoutAttributes& attributes)
    : ISmartComponentListener(name)
    , mHorizontal(attributes.mHorizontal)
    , mFixedHeight(attributes.mFixedHeight)
    , mFixedWidth(attributes.mFixedWidth)
    , mListenComps(attributes.mListenComps)
    , mLayoutComponent(attributes.mLayoutComponent)
    , mItems(attributes.mItems)
    , mTabbedGroup(attributes.mTabbedGroup)
{
    for (LayoutItem& item : mItems)
    {
        item.mComponent->SetResizeMode(false, false);
        item.mComponent->AddSmartComponentListener(this);
    }
    if (mLayoutComponent != nullptr)
        mLayoutComponent->AddSmartComponentListener(this);
    // The slot reads mLayoutComponent when it runs, so after Detach it passes null and
    // ResizeLayout returns at once.
    RegisterSlot("resizelayout", std::function<void()>([this] { ResizeLayout(mLayoutComponent); }));
    RegisterSlotInt("resize-end", [this](int index) {
        // The index counts mItems and comes from the signal, so it is checked: with 3 items, 0 to
        // 2 are accepted and 3 is logged and ignored.
        if (index < 0 || static_cast<std::size_t>(index) >= mItems.size())
        {
            CLog::GetInstance()->Log("gui", kLogError, "Layout ", GetListenerName(), ": resize-end index ", index,
                                     " outside its ", mItems.size(), " items");
            return;
        }
        ResizeLayout(mItems[static_cast<std::size_t>(index)].mComponent);
    });
}

Layout::~Layout()
{
    ReleaseSlotTracking();
    Detach();
}

// Emptying the list and the pointer makes a second call do nothing, which matters because the
// destructor calls this again after a deletion has already done so.
void Layout::Detach()
{
    for (LayoutItem& item : mItems)
        item.mComponent->RemoveSmartComponentListener(this);
    if (mLayoutComponent != nullptr)
        mLayoutComponent->RemoveSmartComponentListener(this);
    mItems.clear();
    mLayoutComponent = nullptr;
}

int Layout::MainSizeOf(const SmartComponent* component) const
{
    return mHorizontal ? component->getWidth() : component->getHeight();
}

int Layout::CrossSizeOf(const SmartComponent* component) const
{
    return mHorizontal ? component->getHeight() : component->getWidth();
}

// Derived from the size declared in the XML, not the present one, so repeated passes do not drift:
// a declared width of 40 at scale 1.5 gives 60 in a horizontal layout.
float Layout::FixedLength(const LayoutItem& item) const
{
    const juce::Rectangle<int> declared = item.mComponent->GetXmlBounds();
    return item.mComponent->GetScale() * static_cast<float>(mHorizontal ? declared.getWidth() : declared.getHeight());
}

void Layout::InitAfterAllGUILoaded()
{
    mInitialising = true;
    if (mTabbedGroup != nullptr)
    {
        if (!SignalConnector(mTabbedGroup, this).Connect(kTabbedGroupSignal, "resize-end"))
        {
            mInitialising = false;
            throw CException(std::string("Cannot connect signal ") + kTabbedGroupSignal + " from TabbedGroup to slot " +
                                 "resize-end" + " from Layout",
                             kSource, __LINE__);
        }
    }
    for (LayoutItem& item : mItems)
        item.mLength = static_cast<float>(MainSizeOf(item.mComponent));
    if (mLayoutComponent != nullptr)
    {
        // A fixed size below 1 counts as none here, and the visible items are added up instead: 40
        // and 60 plus a hidden 30 give 100.
        int main = mHorizontal ? mFixedWidth : mFixedHeight;
        if (main < 1)
        {
            float sum = 0.0f;
            for (const LayoutItem& item : mItems)
                if (item.mComponent->GetRequestedVisible())
                    sum += item.mLength;
            main = static_cast<int>(sum);
        }
        if (mHorizontal)
            mLayoutComponent->SetSize(main, mLayoutComponent->getHeight());
        else
            mLayoutComponent->SetSize(mLayoutComponent->getWidth(), main);
        // ResizeLayout puts the items end to end at their present sizes; UpdateLayout then shares
        // out the resulting main size by the item rules and stretches the items across the other
        // axis.
        ResizeLayout(mLayoutComponent);
        UpdateLayout(true);
    }
    mInitialising = false;
}

// Refreshes the lengths, scales the flexible items to the room left, then rounds and places. With
// fullCross the items take the layout's cross size, otherwise each keeps its own.
void Layout::UpdateLayout(bool fullCross)
{
    if (mLayoutComponent == nullptr)
        return;
    // Setting an item's bounds can report a resize of that item; while mPlacing is set,
    // onSmartComponentResized does not take it for a change from outside. The setter restores the
    // previous value on exit, so nested calls work too.
    const juce::ScopedValueSetter<bool> placing(mPlacing, true);
    const int mainSize = MainSizeOf(mLayoutComponent);
    const int cross = CrossSizeOf(mLayoutComponent);

    float excess = -static_cast<float>(mainSize);
    for (const LayoutItem& item : mItems)
        if (item.mComponent->GetRequestedVisible())
            excess += item.mLength;

    float flexSum = 0.0f;
    for (LayoutItem& item : mItems)
    {
        const bool visible = item.mComponent->GetRequestedVisible();
        if (item.mKeepRatio)
        {
            const int c = CrossSizeOf(item.mComponent);
            if (c != cross)
            {
                // The length follows the cross size: 50 long at cross 20 becomes 100 when the
                // layout's cross is 40, and the extra 50 goes into excess for the flexible items
                // to give up. A zero size on either side is left out, so it neither wipes the
                // length nor divides by zero.
                float updated = item.mLength;
                if (cross != 0)
                    updated *= static_cast<float>(cross);
                if (c != 0)
                    updated /= static_cast<float>(c);
                if (visible)
                    excess += updated - item.mLength;
                item.mLength = updated;
            }
        }
        else if (item.mFixed)
        {
            item.mLength = FixedLength(item);
        }
        else if (visible)
        {
            flexSum += item.mLength;
        }
    }

    // Flexible items absorb the excess in proportion. A layout of 300 with a fixed 60 and flexible
    // 100 and 200 has excess 60, flexSum 300 and target 240, giving 80 and 160. In a layout of 390
    // the excess is -30 and they become 110 and 220.
    const float target = std::max(flexSum - std::min(flexSum, excess), 0.0f);
    // Hidden flexible items are scaled by the same factor, which keeps the ratio between all
    // flexible lengths. The floor of 1 avoids a division by zero and leaves tiny but proportional
    // lengths when no room remains, so they can grow back.
    for (LayoutItem& item : mItems)
        if (!item.mFixed && !item.mKeepRatio)
            item.mLength = item.mLength * (target >= 1.0f ? target : 1.0f) / (flexSum >= 1.0f ? flexSum : 1.0f);

    int pos = 0;
    float placedSum = 0.0f;
    float carry = 0.0f;
    for (LayoutItem& item : mItems)
    {
        SmartComponent* component = item.mComponent;
        const float scale = component->GetScale();
        int length = 0;
        if (item.mFixed)
        {
            length = static_cast<int>(FixedLength(item));
            item.mLength = static_cast<float>(length);
        }
        else if (item.mKeepRatio)
        {
            length = static_cast<int>(item.mLength);
        }
        else
        {
            // carry hands the rounding error to the next flexible item: three lengths of 33.33
            // become 33, 34 and 33 pixels, 100 in all. A difference caused by a minimum or maximum
            // length is passed on the same way.
            const float rounded = std::round(item.mLength + carry);
            // The maximum is applied last, so it wins over a larger minimum; both grow with the
            // component's scale.
            length = static_cast<int>(std::min(scale * static_cast<float>(item.mMaxLength),
                                               std::max(rounded, scale * static_cast<float>(item.mMinLength))));
        }
        const int itemCross = fullCross ? cross : CrossSizeOf(component);
        const juce::Rectangle<int> bounds = mHorizontal ? juce::Rectangle<int>(pos, 0, length, itemCross)
                                                        : juce::Rectangle<int>(0, pos, itemCross, length);
        mLayoutComponent->SetChildRelativeBounds(component, bounds.getX(), bounds.getY(), bounds.getWidth(),
                                                 bounds.getHeight());
        SetItemBounds(component, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight());
        // A hidden item gets bounds at the current position but takes no room. pos advances by the
        // size the component has after the call, which need not equal length.
        if (component->GetRequestedVisible())
        {
            placedSum += item.mLength;
            pos += MainSizeOf(component);
            carry = placedSum - static_cast<float>(pos);
        }
    }
}

// The main size comes from the items and the cross size from reference, which is how one resized
// item passes its cross size on to the rest.
void Layout::ResizeLayout(SmartComponent* reference)
{
    if (mLayoutComponent == nullptr || reference == nullptr)
        return;
    // Stays set through SetLayoutSize at the end, so a resize report for the layout component
    // places the items again but does not set the component's size once more.
    const juce::ScopedValueSetter<bool> resizing(mResizing, true);
    CLog* log = CLog::GetInstance();
    int width = 0;
    int height = 0;
    if (mHorizontal)
    {
        width = GetLayoutWidth();
        height = reference->getHeight();
        mLayoutComponent->ADrawable::SetSize(width, height);
        int x = 0;
        for (LayoutItem& item : mItems)
        {
            SmartComponent* c = item.mComponent;
            mLayoutComponent->SetChildRelativeBounds(c, x, 0, c->getWidth(), mLayoutComponent->getHeight());
            SetItemBounds(c, x, 0, c->getWidth(), mLayoutComponent->getHeight());
            if (c->GetRequestedVisible())
            {
                x += c->getWidth();
                log->Log("gui", kLogInfo, "update width of layout ", x, " by adding component ", c->GetName());
            }
        }
    }
    else
    {
        height = GetLayoutHeight();
        width = reference->getWidth();
        mLayoutComponent->ADrawable::SetSize(width, height);
        int y = 0;
        for (LayoutItem& item : mItems)
        {
            SmartComponent* c = item.mComponent;
            mLayoutComponent->SetChildRelativeBounds(c, 0, y, mLayoutComponent->getWidth(), c->getHeight());
            SetItemBounds(c, 0, y, mLayoutComponent->getWidth(), c->getHeight());
            if (c->GetRequestedVisible())
            {
                y += c->getHeight();
                log->Log("gui", kLogInfo, "update height of layout ", y, " by adding component ", c->GetName());
            }
        }
    }
    SetLayoutSize(width, height);
}

int Layout::GetLayoutWidth()
{
    // A fixed width, 0 included, replaces the calculation. Otherwise widths of 40, 60 and a hidden
    // 90 give 100 in a horizontal layout, where hidden items take no room, but 90 in a vertical
    // one, where the maximum covers hidden items too.
    if (mFixedWidth >= 0)
        return mFixedWidth;
    int result = 0;
    for (const LayoutItem& item : mItems)
    {
        if (mHorizontal)
            result += item.mComponent->GetRequestedVisible() ? item.mComponent->getWidth() : 0;
        else
            result = std::max(result, item.mComponent->getWidth());
    }
    return mHorizontal ? std::max(result, 1) : result;
}

int Layout::GetLayoutHeight()
{
    if (mFixedHeight >= 0)
        return mFixedHeight;
    int result = 0;
    for (const LayoutItem& item : mItems)
    {
        if (!mHorizontal)
            result += item.mComponent->GetRequestedVisible() ? item.mComponent->getHeight() : 0;
        else
            result = std::max(result, item.mComponent->getHeight());
    }
    return !mHorizontal ? std::max(result, 1) : result;
}

void Layout::SetLayoutSize(int width, int height)
{
    if (mLayoutComponent == nullptr)
        return;
    if (mHorizontal || mFixedHeight <= 0)
        mLayoutComponent->SetSize(width, height);
}

void Layout::SetItemBounds(SmartComponent* component, int x, int y, int width, int height)
{
    component->setBounds(x, y, width, height);
}

void Layout::onSmartComponentResized(SmartComponent* c)
{
    if (!mListenComps || mLayoutComponent == nullptr)
        return;
    // Needed before UpdateLayout, which adds the visible lengths into its excess before it
    // refreshes the fixed ones.
    for (LayoutItem& item : mItems)
        if (item.mFixed)
            item.mLength = FixedLength(item);

    if (c == mLayoutComponent)
    {
        UpdateLayout(true);
        // With a frozen main size the new size becomes the fixed one. Otherwise the layout
        // component is set to the sum of its visible items, and mResizing keeps the report of that
        // change from setting it again.
        if (IsMainFrozen())
        {
            (mHorizontal ? mFixedWidth : mFixedHeight) = MainSizeOf(mLayoutComponent);
            return;
        }
        if (!mResizing)
        {
            const juce::ScopedValueSetter<bool> resizing(mResizing, true);
            float sum = 0.0f;
            for (const LayoutItem& item : mItems)
                if (item.mComponent->GetRequestedVisible())
                    sum += item.mLength;
            if (mHorizontal)
                mLayoutComponent->SetSize(static_cast<int>(sum), mLayoutComponent->getHeight());
            else
                mLayoutComponent->SetSize(mLayoutComponent->getWidth(), static_cast<int>(sum));
        }
        return;
    }
    // Such reports come from bounds the layout is setting itself; taking them as input would
    // change the lengths halfway through a pass.
    if (mPlacing || mResizing)
        return;
    const auto found = std::find_if(mItems.begin(), mItems.end(), [c](const LayoutItem& i) { return i.mComponent == c; });
    if (found == mItems.end())
        return;
    const float b = static_cast<float>(MainSizeOf(c));
    if (!IsMainFrozen())
    {
        found->mLength = b;
    }
    else
    {
        // The other items pay for the change: with 100, 100 and 200, growing the first to 160
        // gives delta 60 over others 300, so the rest drop to 80 and 160 and the total stays 400.
        // The clamp to total - 1 leaves them at least 1. Fixed items give nothing although others
        // counts them; UpdateLayout then scales the flexible ones to the room there is.
        float total = 0.0f;
        for (const LayoutItem& item : mItems)
            total += item.mLength;
        const float old = found->mLength;
        const float d = std::clamp(b, 0.0f, std::max(total - 1.0f, 0.0f));
        const float delta = d - old;
        found->mLength = d;
        const float others = total - old;
        if (others > 0.0f)
        {
            for (LayoutItem& item : mItems)
                if (&item != &*found && !item.mFixed)
                    item.mLength -= item.mLength * delta / others;
        }
        else
        {
            CLog::GetInstance()->Log("gui", kLogWarning, "Layout ", GetListenerName(),
                                     ": no other item has length to give, nothing redistributed");
        }
        // Cross sizes are left alone here; ResizeLayout below then gives the items the cross size
        // of c.
        UpdateLayout(false);
    }
    ResizeLayout(c);
}

bool Layout::onSmartComponentVisibilityQuery(SmartComponent* component, bool /*visible*/)
{
    // With a tabbed group the resize-end slot does this work instead. The result is true in either
    // case.
    if (mTabbedGroup == nullptr && mListenComps)
        onSmartComponentResized(component);
    return true;
}

void Layout::onSmartComponentDeleted(SmartComponent* component)
{
    if (component == mLayoutComponent)
    {
        // The layout component goes first: forget everything, touch nothing more.
        for (LayoutItem& item : mItems)
            item.mComponent->RemoveSmartComponentListener(this);
        mItems.clear();
        mLayoutComponent = nullptr;
        return;
    }
    // Losing one item gives up the whole layout: the remaining components keep their last bounds
    // and no longer report here.
    Detach();
}

} // namespace Velmora::JuceVelmoraLib
