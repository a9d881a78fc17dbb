#include "jucevelmoralib/src/dirovirarizov/animatedlayout.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/expr/arithmeticexpression.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>
#include <cstdlib>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {
std::string Value(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

int Towards(int from, int to, double p)
{
    const int value = static_cast<int>(from + (to - from) * p);
    return from <= to ? std::min(value, to) : std::max(value, to);
}

void LogLocated(const char* qualifiedName, int line, const char* what, int position, const std::string& name)
{
    CLog* log = CLog::GetInstance();
    if (log->IsEnabled("gui", kLogError))
        log->WriteLine("gui", kLogError,
                       LogDetail::Compose("animatedlayout.cpp:", line, " [ ", qualifiedName, " ] ", what, position,
                                          " by adding component ", name));
}
} // namespace

MovingLayout::MovingLayout(const std::string& name, const LayoutAttributes& attributes)
    : Layout(name, attributes)
    , mTimer(MakeAnimTimer())
{
    mTimer->SetCallback([this] { Tick(); });
}

MovingLayout::~MovingLayout()
{
    mTimer->Stop();
}

void MovingLayout::SetTiming(int timeMs, int nbStep)
{
    mTimeMs = timeMs;
    mNbStep = nbStep;
}

int MovingLayout::IndexOf(const SmartComponent* component) const
{
    for (std::size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i].mComponent->GetName() == component->GetName())
            return static_cast<int>(i);
    return -1;
}

void MovingLayout::QueueMove(int itemIndex, juce::Point<int> from, juce::Point<int> to, int width, int height)
{
    SmartComponent* component = mItems[static_cast<std::size_t>(itemIndex)].mComponent;
    component->setBounds(component->getX(), component->getY(), width, height);
    MoveRecord record;
    record.mFromX = from.x;
    record.mFromY = from.y;
    record.mToX = to.x;
    record.mToY = to.y;
    record.mItemIndex = itemIndex;
    mMoves.push_back(record);
    mTimer->Stop();
    mTimer->Start(0);
}

void MovingLayout::Tick()
{
    const std::int64_t now = AnimNowNs();
    bool allDone = true;
    for (MoveRecord& record : mMoves)
    {
        if (record.mTicks == -1)
            continue;
        if (record.mLastNs == 0)
            record.mLastNs = now;
        if (record.mFromX == record.mToX && record.mFromY == record.mToY)
        {
            record = MoveRecord{-1, -1, -1, -1, -1, -1, -1, 0.0};
            continue;
        }
        record.mElapsedMs += static_cast<double>((now - record.mLastNs) / 1000000);
        record.mLastNs = now;
        // A duration of 0 or less jumps to the end.
        const double p = mTimeMs > 0 ? record.mElapsedMs / mTimeMs : 1.0;
        SmartComponent* component = record.mItemIndex >= 0 && static_cast<std::size_t>(record.mItemIndex) < mItems.size()
                                        ? mItems[static_cast<std::size_t>(record.mItemIndex)].mComponent
                                        : nullptr;
        if (component != nullptr)
        {
            component->setTopLeftPosition(Towards(record.mFromX, record.mToX, p), Towards(record.mFromY, record.mToY, p));
            component->repaint();
        }
        if (record.mElapsedMs <= mTimeMs && mTimeMs > 0)
        {
            ++record.mTicks;
            allDone = false;
            continue;
        }
        if (mPendingWidth != -1 && mPendingHeight != -1 && mLayoutComponent != nullptr)
        {
            mLayoutComponent->setBounds(mLayoutComponent->getX(), mLayoutComponent->getY(), mPendingWidth, mPendingHeight);
            mPendingWidth = -1;
            mPendingHeight = -1;
        }
        record = MoveRecord{-1, -1, -1, -1, -1, -1, -1, 0.0};
    }
    if (allDone)
    {
        mMoves.clear();
        mTimer->Stop();
        for (LayoutItem& item : mItems)
            item.mComponent->juce::Component::setVisible(item.mComponent->GetRequestedVisible());
        return;
    }
    if (!mTimer->IsRunning())
        mTimer->Start(mNbStep > 0 ? mTimeMs / mNbStep : mTimeMs);
}

void MovingLayout::SetLayoutSize(int width, int height)
{
    if (mLayoutComponent == nullptr)
        return;
    if (!mInitialising && (width < mLayoutComponent->getWidth() || height < mLayoutComponent->getHeight()))
    {
        mPendingWidth = width;
        mPendingHeight = height;
        return;
    }
    mLayoutComponent->SetSize(width, height);
}

bool MovingLayout::onSmartComponentVisibilityQuery(SmartComponent* component, bool visible)
{
    if (!mListenComps)
        return true;
    if (mTabbedGroup == nullptr)
    {
        ResizeLayout(component);
        return true;
    }
    return visible || !component->isVisible();
}

void MovingLayout::PlaceInSequence(const char* qualifiedName, const std::function<void(SmartComponent*, int, int, int, int)>& place)
{
    if (mLayoutComponent == nullptr)
        return;
    const int width = GetLayoutWidth();
    const int height = GetLayoutHeight();
    if (mHorizontal)
        mLayoutComponent->ADrawable::SetSize(width, mLayoutComponent->getHeight());
    else
        mLayoutComponent->ADrawable::SetSize(mLayoutComponent->getWidth(), height);
    int toolbarOffset = 0;
    for (LayoutItem& item : mItems)
    {
        SmartComponent* c = item.mComponent;
        if (mHorizontal)
            mLayoutComponent->SetChildRelativeBounds(c, toolbarOffset, c->getY(), c->getWidth(), c->getHeight());
        else
            mLayoutComponent->SetChildRelativeBounds(c, c->getX(), toolbarOffset, c->getWidth(), c->getHeight());
        if (c->GetRequestedVisible() && c->GetName() == "toolbarfile")
            toolbarOffset += mHorizontal ? c->getWidth() : c->getHeight();
    }
    SetLayoutSize(mHorizontal ? width : mLayoutComponent->getWidth(), mHorizontal ? mLayoutComponent->getHeight() : height);
    int position = 0;
    for (LayoutItem& item : mItems)
    {
        SmartComponent* c = item.mComponent;
        if (mHorizontal)
            place(c, position, c->getY(), c->getWidth(), c->getHeight());
        else
            place(c, c->getX(), position, c->getWidth(), c->getHeight());
        if (c->GetRequestedVisible())
        {
            position += mHorizontal ? c->getWidth() : c->getHeight();
            LogLocated(qualifiedName, __LINE__, mHorizontal ? "update width of layout " : "update height of layout ", position,
                       c->GetName());
        }
    }
}

// ---- AnimatedLayout -----------------------------------------------------------------------

AnimatedLayout* AnimatedLayout::Create(const XmlNode* node, const std::string& name, UIBuilderContext* context)
{
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling())
        if (child->type() == rapidxml::node_element && std::string(child->name(), child->name_size()) != "smartcomponent")
            throw CException("[LAYOUT] Unknown node " + std::string(child->name(), child->name_size()),
                             "Velmora::JuceVelmoraLib::AnimatedLayout::Create", __LINE__);
    const LayoutAttributes attributes = GetLayoutAttribute(node, context);
    auto layout = std::make_unique<AnimatedLayout>(name, attributes);
    for (const XmlNode* child = node->first_node("smartcomponent"); child != nullptr; child = child->next_sibling("smartcomponent"))
    {
        const XmlAttribute* title = child->first_attribute("title");
        const XmlAttribute* time = child->first_attribute("time-ms");
        const XmlAttribute* steps = child->first_attribute("nb-step");
        if (title == nullptr || time == nullptr || steps == nullptr)
            continue;
        const std::string itemName = ResolveConstants(Value(title), context->mStringConstants);
        for (const LayoutItem& item : attributes.mItems)
            if (item.mComponent->GetName() == itemName)
                layout->SetTiming(ReadIntegerAttribute(time), ReadIntegerAttribute(steps));
    }
    return layout.release();
}

void AnimatedLayout::SetItemBounds(SmartComponent* component, int x, int y, int width, int height)
{
    if (component->getBounds() == juce::Rectangle<int>(x, y, width, height))
        return;
    const int index = IndexOf(component);
    if (index > 0 && component->isVisible() && !mInitialising)
        QueueMove(index, component->getPosition(), {x, y}, width, height);
    else
        component->setBounds(x, y, width, height);
}

void AnimatedLayout::ResizeLayout(SmartComponent* reference)
{
    if (mLayoutComponent == nullptr || reference == nullptr)
        return;
    const juce::ScopedValueSetter<bool> resizing(mResizing, true);
    PlaceInSequence("Velmora::JuceVelmoraLib::AnimatedLayout::ResizeLayout",
                    [this](SmartComponent* c, int x, int y, int w, int h) { SetItemBounds(c, x, y, w, h); });
}

// ---- ComponentAnimator --------------------------------------------------------------------

ComponentAnimator::ComponentAnimator(const std::string& name, const LayoutAttributes& attributes)
    : MovingLayout(name, attributes)
{
    for (LayoutItem& item : mItems)
        item.mComponent->SetResizeMode(true, false);
    RegisterSlot("animate", std::function<void()>([this] { AnimateLayout(); }));
}

ComponentAnimator* ComponentAnimator::Create(const XmlNode* node, const std::string& name, UIBuilderContext* context)
{
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling())
        if (child->type() == rapidxml::node_element && std::string(child->name(), child->name_size()) != "smartcomponent")
            throw CException("[ComponentAnimator] Unknown node " + std::string(child->name(), child->name_size()),
                             "Velmora::JuceVelmoraLib::ComponentAnimator::Create", __LINE__);
    const LayoutAttributes attributes = GetLayoutAttribute(node, context);
    auto animator = std::make_unique<ComponentAnimator>(name, attributes);
    for (const XmlNode* child = node->first_node("smartcomponent"); child != nullptr; child = child->next_sibling("smartcomponent"))
    {
        const XmlAttribute* title = child->first_attribute("title");
        const XmlAttribute* time = child->first_attribute("time-ms");
        const XmlAttribute* steps = child->first_attribute("nb-step");
        if (title == nullptr || time == nullptr || steps == nullptr)
            continue;
        const std::string itemName = ResolveConstants(Value(title), context->mStringConstants);
        auto number = [&](const char* attributeName) {
            const XmlAttribute* a = child->first_attribute(attributeName);
            return a != nullptr ? static_cast<float>(ArithmeticExpression::evaluate(Value(a), context->mNumberConstants)) : 0.0f;
        };
        for (const LayoutItem& item : attributes.mItems)
        {
            if (item.mComponent->GetName() != itemName)
                continue;
            animator->SetTiming(ReadIntegerAttribute(time), ReadIntegerAttribute(steps));
            animator->SetTarget(itemName, {number("initial-pos-x"), number("initial-pos-y"), number("final-pos-x"),
                                           number("final-pos-y")});
        }
    }
    return animator.release();
}

int ComponentAnimator::GetLayoutHeight()
{
    return mLayoutComponent != nullptr ? mLayoutComponent->getHeight() : 0;
}

int ComponentAnimator::GetLayoutWidth()
{
    return mLayoutComponent != nullptr ? mLayoutComponent->getWidth() : 0;
}

void ComponentAnimator::AnimateLayout()
{
    PlaceInSequence("Velmora::JuceVelmoraLib::ComponentAnimator::AnimateLayout",
                    [this](SmartComponent* c, int x, int y, int w, int h) { AnimateItem(c, x, y, w, h); });
}

void ComponentAnimator::AnimateItem(SmartComponent* component, int x, int y, int width, int height)
{
    const int index = IndexOf(component);
    if (index < 0)
        return;
    component->setSize(width, height);
    for (MoveRecord& record : mMoves)
    {
        if (record.mItemIndex == index && record.mTicks != -1)
        {
            std::swap(record.mFromX, record.mToX);
            std::swap(record.mFromY, record.mToY);
            record.mElapsedMs = std::max(0.0, mTimeMs - record.mElapsedMs);
            return;
        }
    }
    juce::Point<int> from = component->getPosition();
    juce::Point<int> to{x, y};
    if (const auto target = mTargets.find(component->GetName()); target != mTargets.end() && mLayoutComponent != nullptr)
    {
        const float w = static_cast<float>(GetLayoutWidth());
        const float h = static_cast<float>(GetLayoutHeight());
        const juce::Point<int> initial(static_cast<int>(w * target->second.mInitialPosX), static_cast<int>(h * target->second.mInitialPosY));
        const juce::Point<int> final(static_cast<int>(w * target->second.mFinalPosX), static_cast<int>(h * target->second.mFinalPosY));
        const bool atInitial = std::abs(component->getX() - initial.x) <= 10 && std::abs(component->getY() - initial.y) <= 10;
        from = atInitial ? initial : final;
        to = atInitial ? final : initial;
    }
    if (to == component->getPosition() && from == to)
        return;
    QueueMove(index, from, to, width, height);
}

} // namespace Velmora::JuceVelmoraLib
