/*
 * Moves a set of components through their own lists of steps, forwards or backwards, each step
 * going from one rectangle to another. Rectangles are kept as fractions of the root component's
 * size and turned into pixels when a step is prepared. GoToStep starts every component and runs
 * the first Tick; Tick then places the active components, lets PrepareNext choose the following
 * step, and keeps the timer going until none is active. A run is started by the slots or by a
 * bound position parameter. While mDisabled is set, components jump straight to the end position.
 */
#include "jucevelmoralib/src/dirovirarizov/multistepanimator.h"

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

// Each byte is widened as a signed value, so bytes from 0x80 up subtract: 0xE9 counts as -23.
// Overflow wraps modulo 2^64. For "a" the result is 5381 * 33 + 97 = 177670.
std::uint64_t Djb2Hash64(const std::string& text)
{
    std::uint64_t hash = 5381;
    for (const char c : text)
        hash = hash * 33 + static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(c)));
    return hash;
}

namespace {
constexpr const char* kCreateLocation = "Velmora::JuceVelmoraLib::MultipleStepComponentAnimator::Create";

// Uses the explicit size, so the value need not end in a null character.
std::string Value(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

// Moves from a towards b by t, never past b.
float Towards(float a, float b, float t)
{
    // The position is cut to a whole number and then limited by b, which matters when an easing
    // gives t above 1: from 10 to 20, t = 0.55 gives 15, and t = 1.2 gives 22, limited to 20.
    const float value = std::trunc(a + (b - a) * t);
    return a <= b ? std::min(value, b) : std::max(value, b);
}
} // namespace

MultipleStepComponentAnimator::MultipleStepComponentAnimator(const std::string& name, SmartComponent* root)
    : ISmartComponentListener(name)
    , mRoot(root)
    , mTimer(MakeAnimTimer())
{
    // The callback holds a bare this, which is why the destructor stops the timer.
    mTimer->SetCallback([this] { Tick(); });
    RegisterSignal("mscompanim_isrunning", &mSignalIsRunning);
    RegisterSignal("mscompanim_ended", &mSignalEnded);
    RegisterSignal("mscompanim_direction", &mSignalDirection);
    // Values above 1 are cut to 1; Start takes 0 as backwards and anything else as forwards.
    RegisterSlotInt("animate", [this](int d) { GoToStep(std::min(d, 1)); });
    RegisterSlot("animateVoid", std::function<void()>([this] { GoToStep(1); }));
}

MultipleStepComponentAnimator::~MultipleStepComponentAnimator()
{
    ReleaseSlotTracking();
    mTimer->Stop();
    // Only components still alive are in mSteps, since onSmartComponentDeleted removes the others,
    // so no dead pointer is used here.
    for (auto& [component, steps] : mSteps)
        component->RemoveSmartComponentListener(this);
}

MultipleStepComponentAnimator* MultipleStepComponentAnimator::Create(const XmlNode* node, const std::string& name,
                                                                     UIBuilderContext* context)
{
    UIBuilderContext& ctx = *context;
    // Without a "component" attribute the fractions refer to the root component of the context.
    SmartComponent* root = ctx.mRootComponent;
    if (const XmlAttribute* a = node->first_attribute("component"))
    {
        const std::string rootName = ResolveConstants(Value(a), ctx.mStringConstants);
        const auto it = ctx.mComponents.find(rootName);
        if (it == ctx.mComponents.end() || it->second == nullptr)
            throw CException("The Animator root component " + rootName + " has not been found.",
                             "jucevelmoralib/src/dirovirarizov/multistepanimator", __LINE__);
        root = it->second;
    }
    // Held by a unique_ptr while the children are read, so an exception for a bad child frees the
    // half-built animator; release() at the end passes it to the caller.
    auto animator = std::make_unique<MultipleStepComponentAnimator>(name, root);
    for (const XmlNode* child = node->first_node("smartcomponent"); child != nullptr;
         child = child->next_sibling("smartcomponent"))
    {
        const XmlAttribute* titleAttribute = child->first_attribute("title");
        XmlTools::RequireAttribute(titleAttribute, "jucevelmoralib/src/dirovirarizov/multistepanimator", __LINE__, "title");
        const std::string title = ResolveConstants(Value(titleAttribute), ctx.mStringConstants);
        const auto found = ctx.mComponents.find(title);
        if (found == ctx.mComponents.end() || found->second == nullptr)
            throw CException("[MultipleStepComponentAnimator] Unknown component " + title, kCreateLocation, __LINE__);
        std::vector<AnimationStep> steps;
        for (const XmlNode* stepNode = child->first_node("step"); stepNode != nullptr;
             stepNode = stepNode->next_sibling("step"))
        {
            // A missing attribute counts as 0; a present one may be an expression that uses the
            // number constants.
            auto number = [&](const char* attributeName) {
                const XmlAttribute* a = stepNode->first_attribute(attributeName);
                return a != nullptr ? static_cast<float>(ArithmeticExpression::evaluate(Value(a), ctx.mNumberConstants)) : 0.0f;
            };
            AnimationStep step;
            step.mInitial = {number("initial-pos-x"), number("initial-pos-y"), number("initial-width"), number("initial-height")};
            step.mFinal = {number("final-pos-x"), number("final-pos-y"), number("final-width"), number("final-height")};
            if (const XmlAttribute* a = stepNode->first_attribute("time-ms"))
                step.mTimeMs = static_cast<float>(ReadDecimalAttribute(a));
            if (const XmlAttribute* a = stepNode->first_attribute("easing"))
                step.mEasing = EasingFromName(Value(a));
            if (const XmlAttribute* a = stepNode->first_attribute("to-front"))
                step.mToFront = XmlTools::ReadBoolAttribute(a, "step");
            if (const XmlAttribute* a = stepNode->first_attribute("draw-as-image"))
                step.mDrawAsImage = XmlTools::ReadBoolAttribute(a, "step");
            steps.push_back(step);
        }
        // -1 means that the component is not placed at start-up. atoi gives 0 for text that is not
        // a number, which selects the first step.
        int initStep = -1;
        if (const XmlAttribute* a = child->first_attribute("init-step"))
            initStep = std::atoi(Value(a).c_str());
        animator->AddSteps(found->second, std::move(steps), initStep);
    }
    return animator.release();
}

// Either id may be kNoParam; with both absent nothing is bound. The ids are stored after Init, so
// an UpdateViewFromModel made during Init still compares with the previous ones.
void MultipleStepComponentAnimator::BindParameters(IParameterControllerGenerator* generator, std::uint32_t disableParamId,
                                                   std::uint32_t positionParamId)
{
    std::vector<std::uint32_t> ids;
    for (std::uint32_t id : {disableParamId, positionParamId})
        if (id != kNoParam)
            ids.push_back(id);
    if (ids.empty())
        return;
    mGenerator = generator;
    Init(ids);
    mDisableParamId = disableParamId;
    mPositionParamId = positionParamId;
}

void MultipleStepComponentAnimator::AddSteps(SmartComponent* component, std::vector<AnimationStep> steps, int initStep)
{
    // Adding a component again replaces its steps, but an earlier init step stays unless a new one
    // is given.
    mSteps[component] = std::move(steps);
    if (initStep >= 0)
        mInitSteps[component] = initStep;
    component->AddSmartComponentListener(this);
}

// With a root of 400 x 200, the fractions (0.25, 0.5, 0.5, 0.1) become x 100, y 100, width 200,
// height 20. Without a root everything becomes 0.
juce::Rectangle<float> MultipleStepComponentAnimator::ToPixels(juce::Rectangle<float> f) const
{
    const float w = static_cast<float>(mRoot != nullptr ? mRoot->getWidth() : 0);
    const float h = static_cast<float>(mRoot != nullptr ? mRoot->getHeight() : 0);
    return {f.getX() * w, f.getY() * h, f.getWidth() * w, f.getHeight() * h};
}

// All moves go through here so that the root is told the same bounds the component was given. The
// root can be null once its deletion has been reported.
void MultipleStepComponentAnimator::Place(SmartComponent* component, juce::Rectangle<int> bounds)
{
    component->setBounds(bounds);
    if (mRoot != nullptr)
        mRoot->SetChildRelativeBounds(component, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight());
}

// Puts components at the start rectangle of their init step, ignoring an index past the last step,
// and then applies the position parameter, which can override that placing.
void MultipleStepComponentAnimator::InitAfterAllGUILoaded()
{
    for (const auto& [component, index] : mInitSteps)
    {
        const std::vector<AnimationStep>& steps = mSteps[component];
        if (index >= 0 && static_cast<std::size_t>(index) < steps.size())
            Place(component, ToPixels(steps[static_cast<std::size_t>(index)].mInitial).toNearestInt());
    }
    if (mPositionParamId != kNoParam)
    {
        // mDisabled is forced on for this one call so that the view jumps to the stored position
        // instead of animating when the GUI opens; the real state is restored afterwards.
        const bool disabled = mDisabled;
        mDisabled = true;
        UpdateViewFromModel(mPositionParamId);
        mDisabled = disabled;
    }
}

// Any value above 0 disables animation. The position is a two-way switch at 0.5: 0.49 goes
// backwards and 0.5 forwards. A value on the same side as before starts nothing unless
// mForceUpdate is set.
void MultipleStepComponentAnimator::UpdateViewFromModel(std::uint32_t paramId)
{
    const float v = std::clamp(GetParamController(paramId)->GetValue(), 0.0f, 1.0f);
    if (paramId == mDisableParamId)
        mDisabled = v > 0.0f;
    if (paramId == mPositionParamId)
    {
        const bool target = v >= 0.5f;
        if (target != mPosition || mForceUpdate)
        {
            mPosition = target;
            GoToStep(target ? 1 : 0);
            mForceUpdate = false;
        }
    }
}

// The direction signal goes out before Tick, so listeners learn the direction before the running
// or ended signals. When disabled, nothing is left active and that same Tick reports the end at
// once.
void MultipleStepComponentAnimator::GoToStep(int direction)
{
    mTimer->Stop();
    for (auto& [component, steps] : mSteps)
        Start(component, direction);
    mSignalDirection(direction);
    Tick();
}

void MultipleStepComponentAnimator::Start(SmartComponent* component, int direction)
{
    const std::vector<AnimationStep>& steps = mSteps[component];
    if (steps.empty())
        return;
    if (mDisabled)
    {
        // The jump skips the steps between: forwards it takes the final rectangle of the last
        // step, backwards the initial rectangle of the first.
        const AnimationStep& step = direction != 0 ? steps.back() : steps.front();
        if (step.mToFront)
            component->toFront(false);
        Place(component, ToPixels(direction != 0 ? step.mFinal : step.mInitial).toNearestInt());
        mRunning.erase(component);
        return;
    }
    auto running = mRunning.find(component);
    if (running != mRunning.end() && running->second.mActive)
    {
        RunningStep& r = running->second;
        // A request in the direction already running is ignored. An opposite one turns the current
        // step round and mirrors its time: 100 ms into a 300 ms step from 0 to 90 the component is
        // at 30; after the swap it runs from 90 to 0 with 200 ms elapsed, which with linear easing
        // is again 30.
        if (r.mDirection != (direction != 0 ? 1 : 0))
        {
            r.mDirection = direction != 0 ? 1 : 0;
            std::swap(r.mFrom, r.mTo);
            r.mElapsedMs = std::max(0.0, static_cast<double>(r.mTimeMs) - r.mElapsedMs);
        }
        return;
    }
    // The first step's flag decides for the whole run, in both directions; PrepareNext lifts the
    // freeze after the last step.
    if (steps.front().mDrawAsImage)
        component->SetFrozen(true, true);
    mRunning[component].mDirection = direction != 0 ? 1 : 0;
    // The start index lies one outside the list because PrepareNext moves it before use: with
    // three steps, -1 leads to 0 and 3 leads to 2.
    PrepareNext(component, direction != 0 ? 1 : 0, direction != 0 ? -1 : static_cast<int>(steps.size()));
}

// Moves one step on from index in the given direction. Backwards, each step is played from its
// final to its initial rectangle. Past either end the run is over, and the entry is reset but not
// erased, because Tick may be looping over mRunning.
void MultipleStepComponentAnimator::PrepareNext(SmartComponent* component, int direction, int index)
{
    const std::vector<AnimationStep>& steps = mSteps[component];
    RunningStep& r = mRunning[component];
    index += direction != 0 ? 1 : -1;
    r.mDirection = direction;
    if (index >= 0 && static_cast<std::size_t>(index) < steps.size())
    {
        const AnimationStep& step = steps[static_cast<std::size_t>(index)];
        r.mStepIndex = index;
        r.mFrom = ToPixels(direction != 0 ? step.mInitial : step.mFinal);
        r.mTo = ToPixels(direction != 0 ? step.mFinal : step.mInitial);
        r.mTimeMs = step.mTimeMs;
        r.mEasing = step.mEasing;
        r.mElapsedMs = 0.0;
        // Zero marks a clock that has not started, so the first Tick of a step adds no time.
        r.mLastNs = 0;
        r.mActive = true;
        if (step.mToFront)
            component->toFront(false);
        return;
    }
    r = RunningStep();
    r.mDirection = direction;
    if (steps.front().mDrawAsImage)
        component->SetFrozen(false, component->IsSnapshotPending());
}

// Advances every active component by the time since its own last tick, then either re-arms the
// timer or ends the run.
void MultipleStepComponentAnimator::Tick()
{
    const std::int64_t now = AnimNowNs();
    bool anyActive = false;
    for (auto& [component, r] : mRunning)
    {
        if (!r.mActive)
            continue;
        // Elapsed time is added in whole milliseconds: a gap of 40.9 ms adds 40.
        if (r.mLastNs != 0)
            r.mElapsedMs += static_cast<double>((now - r.mLastNs) / 1000000);
        r.mLastNs = now;
        // A step of no duration is done at once.
        const float progress = r.mTimeMs > 0.0f ? std::min(static_cast<float>(r.mElapsedMs / r.mTimeMs), 1.0f) : 1.0f;
        // A step whose two rectangles are equal works as a pause: its time passes without placing
        // or repainting.
        if (r.mFrom.getX() != r.mTo.getX() || r.mFrom.getY() != r.mTo.getY() || r.mFrom != r.mTo)
        {
            const float t = ApplyEasing(progress, r.mEasing);
            const juce::Rectangle<float> bounds(Towards(r.mFrom.getX(), r.mTo.getX(), t), Towards(r.mFrom.getY(), r.mTo.getY(), t),
                                                Towards(r.mFrom.getWidth(), r.mTo.getWidth(), t),
                                                Towards(r.mFrom.getHeight(), r.mTo.getHeight(), t));
            Place(component, bounds.toNearestInt());
            component->repaint();
        }
        // Checked after the placing, so a step has been drawn at full progress before the next one
        // replaces it. With exactly 200 of 200 ms elapsed, progress is 1 but the step changes only
        // on the following tick.
        if (r.mElapsedMs > r.mTimeMs || r.mTimeMs <= 0.0f)
            PrepareNext(component, r.mDirection, r.mStepIndex);
        // Read after PrepareNext, which may have loaded another step into r and kept it active.
        anyActive |= r.mActive;
    }
    if (anyActive)
    {
        mTimer->Start(40);
        mSignalIsRunning(1);
        return;
    }
    // The state is cleared and the timer stopped before the signals go out, so a new run started
    // by a connected slot is not wiped by this clean-up.
    mRunning.clear();
    mTimer->Stop();
    mSignalIsRunning(0);
    mSignalEnded();
}

// Null when the component has no entry. The pointer leads into mRunning and must not be kept, as
// the entry goes when the run ends or the component is deleted.
const MultipleStepComponentAnimator::RunningStep* MultipleStepComponentAnimator::GetRunning(SmartComponent* component) const
{
    const auto it = mRunning.find(component);
    return it != mRunning.end() ? &it->second : nullptr;
}

// Drops every pointer to the component, so that neither a later Tick nor the destructor touches
// it. Without the root, ToPixels gives empty rectangles.
void MultipleStepComponentAnimator::onSmartComponentDeleted(SmartComponent* component)
{
    mSteps.erase(component);
    mInitSteps.erase(component);
    mRunning.erase(component);
    if (component == mRoot)
        mRoot = nullptr;
}

} // namespace Velmora::JuceVelmoraLib
