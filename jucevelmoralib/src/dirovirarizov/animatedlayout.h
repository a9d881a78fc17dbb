#pragma once

// Layouts whose items slide to their places: AnimatedLayout moves the items of a layout to
// their new positions; ComponentAnimator keeps its layout component's size and, on "animate",
// slides the items to their stacked positions or toggles chosen items between two positions.

#include "jucevelmoralib/src/dirovirarizov/animtimer.h"
#include "jucevelmoralib/src/dirovirarizov/layout.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

struct MoveRecord
{
    int mFromX = 0, mFromY = 0, mToX = 0, mToY = 0;
    int mTicks = 0; // -1 when finished
    int mItemIndex = -1;
    std::int64_t mLastNs = 0;
    double mElapsedMs = 0.0;
};

// The moving engine the two share.
class MovingLayout : public Layout
{
public:
    MovingLayout(const std::string& name, const LayoutAttributes& attributes);
    ~MovingLayout() override;

    bool onSmartComponentVisibilityQuery(SmartComponent* component, bool visible) override;
    void SetLayoutSize(int width, int height) override;
    void Tick();

    void SetTiming(int timeMs, int nbStep);
    const std::vector<MoveRecord>& GetMoves() const { return mMoves; }
    AnimTimer& GetTimer() { return *mTimer; }
    juce::Point<int> GetPendingSize() const { return {mPendingWidth, mPendingHeight}; }

protected:
    int IndexOf(const SmartComponent* component) const;
    void QueueMove(int itemIndex, juce::Point<int> from, juce::Point<int> to, int width, int height);
    // Lays the items one after another with place(component, x, y, w, h); logs each position.
    void PlaceInSequence(const char* qualifiedName, const std::function<void(SmartComponent*, int, int, int, int)>& place);

    int mPendingWidth = -1;
    int mPendingHeight = -1;
    int mTimeMs = 500;
    int mNbStep = 10;
    std::vector<MoveRecord> mMoves;
    std::unique_ptr<AnimTimer> mTimer;
};

class AnimatedLayout : public MovingLayout
{
public:
    using MovingLayout::MovingLayout;
    static AnimatedLayout* Create(const XmlNode* node, const std::string& name, DirovirarizOV::UIBuilderContext* context);

    void ResizeLayout(SmartComponent* reference) override;
    void SetItemBounds(SmartComponent* component, int x, int y, int width, int height) override;
};

struct AnimateTarget
{
    float mInitialPosX = 0.0f, mInitialPosY = 0.0f, mFinalPosX = 0.0f, mFinalPosY = 0.0f;
};

class ComponentAnimator : public MovingLayout
{
public:
    ComponentAnimator(const std::string& name, const LayoutAttributes& attributes);
    static ComponentAnimator* Create(const XmlNode* node, const std::string& name, DirovirarizOV::UIBuilderContext* context);

    void UpdateLayout(bool) override {}
    void ResizeLayout(SmartComponent*) override {}
    int GetLayoutHeight() override;
    int GetLayoutWidth() override;

    void AnimateLayout();
    void AnimateItem(SmartComponent* component, int x, int y, int width, int height);
    void SetTarget(const std::string& componentName, const AnimateTarget& target) { mTargets[componentName] = target; }

private:
    std::map<std::string, AnimateTarget> mTargets;
};

} // namespace Velmora::JuceVelmoraLib
