/*
 * Switches pages with toggle buttons: a click or hover reaches OnButtonClicked, which picks a
 * connection index and ends in TabbedGroup::SetActiveTab, where toggles, pages and signals change.
 * A group with one connection is handled apart, as an on/off switch. In the controlled variants
 * the page comes from a parameter: clicks write it, and their SetActiveTab ignores its arguments
 * and reads the index back. The sliding variant moves two pages with a timer and keeps the
 * outgoing and incoming index apart until the slide ends.
 */
#include "jucevelmoralib/src/widgets/containers/tabbedgroup.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "jucevelmoralib/src/dirovirarizov/easing.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kSource = "jucevelmoralib/src/widgets/tabbedgroup";

bool ReadBool(const XmlNode* node, const char* name, bool fallback)
{
    const XmlAttribute* attribute = node->first_attribute(name);
    return attribute != nullptr ? XmlTools::ReadBoolAttribute(attribute, node->name()) : fallback;
}

// The fallback covers only an absent attribute. Text that does not start with a number and values
// outside the int range throw; std::stoi ignores what follows the digits, so 12px reads as 12.
int ReadInt(const XmlNode* node, const char* name, int fallback)
{
    const XmlAttribute* attribute = node->first_attribute(name);
    if (attribute == nullptr)
        return fallback;
    try
    {
        return std::stoi(std::string(attribute->value(), attribute->value_size()));
    }
    catch (const std::exception&)
    {
        throw CException(std::string("Attribute ") + name + " of " + node->name() + " is not an integer", kSource,
                         __LINE__);
    }
}

std::uint32_t DefaultParamId(const XmlNode* defaultChild, const std::string& name, UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(defaultChild, name, context);
    return parameters.ids.empty() ? static_cast<std::uint32_t>(parameters.id) : parameters.ids.front();
}

} // namespace

// ---- creation -------------------------------------------------------------------------------

std::unique_ptr<TabbedGroup> TabbedGroup::Create(const XmlNode* node, const std::string& elementName,
                                                const std::string& name, UIBuilderContext& context)
{
    const XmlNode* defaultChild = node->first_node("default");
    std::unique_ptr<TabbedGroup> group;
    // A sliding group reads its target page from a parameter, so a missing default child is an
    // error. The plain kind becomes a controlled one only when that child has a param attribute.
    if (elementName == "sliding_tabbed_group")
    {
        if (defaultChild == nullptr)
            throw CException("No parameter passed to component: " + name, kSource, __LINE__);
        group = std::make_unique<SlidingTabbedGroupControlled>(name, context.mParamControllerGenerator,
                                                               DefaultParamId(defaultChild, name, context));
    }
    else if (defaultChild != nullptr && defaultChild->first_attribute("param") != nullptr)
        group = std::make_unique<TabbedGroupControlled>(name, context.mParamControllerGenerator,
                                                        DefaultParamId(defaultChild, name, context));
    else
        group = std::make_unique<TabbedGroup>(name);
    // Virtual call on the finished object, so the derived kinds read their extra attributes too.
    group->ReadAttributes(node, context);
    return group;
}

// ---- toggle access --------------------------------------------------------------------------

bool TabbedGroup::IsButton(SmartComponent* component)
{
    return dynamic_cast<ITabToggle*>(component) != nullptr;
}

void TabbedGroup::SetToggle(SmartComponent* button, bool on)
{
    if (auto* toggle = dynamic_cast<ITabToggle*>(button))
        toggle->SetTabToggleState(on);
}

bool TabbedGroup::GetToggle(SmartComponent* button)
{
    const auto* toggle = dynamic_cast<ITabToggle*>(button);
    return toggle != nullptr && toggle->GetTabToggleState();
}

// ---- TabbedGroup ----------------------------------------------------------------------------

TabbedGroup::TabbedGroup(const std::string& name)
    : ISmartComponentListener(name)
    , mName(name)
{
    RegisterSignal("SwitchVisible", &mSignalSwitchVisible);
    RegisterSignal("SwitchVisibleByClick", &mSignalSwitchVisibleByClick);
    RegisterSignal("ChangeFinished", &mSignalChangeFinished);
    RegisterSignal("ChangeFinishedForComponent", &mSignalChangeFinishedForComponent);
    RegisterSlot("AllVisible", std::function<void()>([this] { ShowAll(); }));
    // The call is virtual: in a controlled group the number sent to this slot is ignored and the
    // parameter decides.
    RegisterSlotInt("SetActive", [this](int index) { SetActiveTab(index, false); });
}

TabbedGroup::~TabbedGroup() = default; // the listener base leaves every watched component

void TabbedGroup::Subscribe(SmartComponent* component)
{
    if (component == nullptr)
        return;
    component->AddSmartComponentListener(this);
}

void TabbedGroup::RegisterPageSlots(int index)
{
    const std::string n = std::to_string(index);
    RegisterSlot("HidePage_" + n, std::function<void()>([this, index] { HidePage(index); }));
    RegisterSlot("SetActivePage_" + n, std::function<void()>([this, index] { SetActiveTab(index, false); }));
}

// Button and page may each be null. The first connection starts pressed and open, later ones
// released and closed.
void TabbedGroup::AddConnection(SmartComponent* button, SmartComponent* page, SmartComponent* offComponent)
{
    mConnections.push_back({button, page});
    const int index = static_cast<int>(mConnections.size()) - 1;
    RegisterPageSlots(index);
    const bool first = mConnections.size() == 1;
    if (button != nullptr)
    {
        Subscribe(button);
        SetToggle(button, first);
    }
    if (page != nullptr)
    {
        Subscribe(page);
        page->OpenOrClose(first ? 1 : 0);
    }
    // An off component makes the group a two-state switch, so it has to come with the last
    // connection added.
    if (mOffComponent != nullptr)
        throw CException("Cannot add another connection when using a tabbed group controlled by one toggle for "
                         "component " + mName,
                         kSource, __LINE__);
    if (offComponent != nullptr)
    {
        mOffComponent = offComponent;
        Subscribe(offComponent);
        // Index 1 stands for the on state of a single toggle: in a plain group SetActivePage_1
        // presses it, and SetActivePage_0 releases it and shows the off component.
        RegisterPageSlots(1);
    }
}

// Closes the other pages before opening the chosen one, then emits the signals; byClick adds one
// signal ahead of the others. An index outside the connections throws, so an empty group rejects
// every index.
void TabbedGroup::SetActiveTab(int index, bool byClick)
{
    if (mConnections.size() == 1)
    {
        // With one connection the index is a state, not a position: 0 or less is off, 1 or more is
        // on.
        SetSingleToggle(index > 0);
        return;
    }
    if (index < 0 || index >= static_cast<int>(mConnections.size()))
        throw CException("Idx " + std::to_string(index) + " not valid for tabbed button group " + mName, kSource,
                         __LINE__);
    for (int j = 0; j < static_cast<int>(mConnections.size()); ++j)
    {
        if (j == index)
            continue;
        SetToggle(mConnections[static_cast<std::size_t>(j)].button, false);
        if (SmartComponent* page = mConnections[static_cast<std::size_t>(j)].page)
            page->CloseComponent({});
    }
    const Connection& active = mConnections[static_cast<std::size_t>(index)];
    SetToggle(active.button, true);
    if (active.page != nullptr)
        active.page->OpenComponent({});
    if (byClick)
        mSignalSwitchVisibleByClick(index);
    mSignalSwitchVisible(index);
    mSignalChangeFinishedForComponent(index);
}

// Page and off component take opposite states. Only ChangeFinished is emitted here, so listeners
// of SwitchVisible hear nothing of this change.
void TabbedGroup::SetSingleToggle(bool on)
{
    if (mOffComponent != nullptr)
        mOffComponent->OpenOrClose(on ? 0 : 1);
    if (!mConnections.empty())
    {
        SetToggle(mConnections[0].button, on);
        if (mConnections[0].page != nullptr)
            mConnections[0].page->OpenOrClose(on ? 1 : 0);
    }
    mSignalChangeFinished();
}

// Takes the tab's button away with its page. No other page is chosen, and a bad index is logged
// instead of thrown.
void TabbedGroup::HidePage(int inIdx)
{
    if (inIdx < 0 || inIdx >= static_cast<int>(mConnections.size()))
    {
        VLOG_LOC("gui", kLogError, "Inavlid index for TabbedGroup::HidePage ", VLOG_VAR(inIdx), VLOG_VAR(mName));
        return;
    }
    const Connection& connection = mConnections[static_cast<std::size_t>(inIdx)];
    if (connection.button != nullptr)
        connection.button->CloseComponent({});
    if (connection.page != nullptr)
        connection.page->CloseComponent({});
}

void TabbedGroup::ShowAll()
{
    for (const Connection& connection : mConnections)
    {
        if (connection.button != nullptr)
            connection.button->OpenComponent({});
        if (connection.page != nullptr)
            connection.page->OpenComponent({});
    }
}

void TabbedGroup::OnButtonClicked(SmartComponent* component)
{
    if (!IsButton(component))
        return;
    if (mConnections.size() == 1)
    {
        SetSingleToggle(GetToggle(component));
        return;
    }
    for (std::size_t i = 0; i < mConnections.size(); ++i)
    {
        if (mConnections[i].button != component)
            continue;
        // Releasing a pressed button falls back to the all-off page if one is set: with
        // all-off-idx 0, switching button 2 off activates tab 0. With -1 the button's own index is
        // used, and SetActiveTab presses it again.
        const int index = mAllOffIdx != -1 && !GetToggle(component) ? mAllOffIdx : static_cast<int>(i);
        ActivateFromClick(index);
        return;
    }
}

void TabbedGroup::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (mSelectOnMouseEntry)
        return;
    // Pages and the off component are watched too, so their clicks arrive here and must not count
    // as tab clicks.
    for (const Connection& connection : mConnections)
        if (connection.button == component)
        {
            OnButtonClicked(component);
            return;
        }
}

void TabbedGroup::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    if (mSelectOnMouseEntry)
        OnButtonClicked(component);
}

// The connections are raw pointers. Whichever watched component is deleted, the whole list is
// dropped, leaving a group without tabs; a slide in progress then finds no outgoing page and
// stops.
void TabbedGroup::onSmartComponentDeleted(SmartComponent*)
{
    mOffComponent = nullptr;
    mConnections.clear();
}

void TabbedGroup::ReadAttributes(const XmlNode* node, UIBuilderContext&)
{
    mSelectOnMouseEntry = ReadBool(node, "select-on-mouse-entry", false);
    mSetActiveOnShow = ReadBool(node, "set-active-on-show", true);
    mAllOffIdx = ReadInt(node, "all-off-idx", -1);
}

// ---- TabbedGroupControlled ------------------------------------------------------------------

TabbedGroupControlled::TabbedGroupControlled(const std::string& name, IParameterControllerGenerator* generator,
                                             std::uint32_t paramId)
    : TabbedGroup(name)
    , IViewControlled(generator, paramId, nullptr)
{
    // Switches through the base class by name, because the overridden SetActiveTab ignores its
    // index. This also works once no-change-after-init has stopped the group from following the
    // parameter.
    RegisterSlotInt("ActivateParameter", [this](int index) {
        WriteParameterIndex(index);
        TabbedGroup::SetActiveTab(index, false);
    });
    const int count = GetParamController(kNoParam)->GetNbDiscreteValues();
    for (int i = 0; i < count; ++i)
        RegisterSlot("ActivateParameterIdx_" + std::to_string(i), std::function<void()>([this, i] {
                         WriteParameterIndex(i);
                         TabbedGroup::SetActiveTab(i, false);
                     }));
    // The index is read after the reset, so the page shown matches the default value.
    RegisterSlot("ResetParameter", std::function<void()>([this] {
                     IParameterController* controller = GetParamController(kNoParam);
                     controller->BeginEdit();
                     ResetAllParamsToDefault(true);
                     controller->EndEdit();
                     TabbedGroup::SetActiveTab(GetParameterIndex(), false);
                 }));
    RegisterSlot("RefreshParameter",
                 std::function<void()>([this] { TabbedGroup::SetActiveTab(GetParameterIndex(), false); }));
}

// Splits the range 0 to 1 into n equal parts. With 4 values, 0.5 gives 2, and 1.0 gives 4, which
// the clamp brings back to 3.
int TabbedGroupControlled::GetParameterIndex()
{
    IParameterController* controller = GetParamController(kNoParam);
    const int n = controller->GetNbDiscreteValues();
    if (n < 1)
        return 0;
    const double product = static_cast<double>(n) * static_cast<double>(controller->GetValue());
    // Converting a double outside the int range is undefined, so such products become INT_MIN and
    // are clamped to 0. NaN fails both comparisons and ends there too.
    const int index = product >= static_cast<double>(INT_MIN) && product < 2147483648.0 ? static_cast<int>(product)
                                                                                          : INT_MIN;
    return std::clamp(index, 0, n - 1);
}

// Spreads the indices over 0 to 1 so that GetParameterIndex returns the same one: with 4 values,
// index 1 is written as 0.333, and 4 times that truncates to 1. A parameter with one value gets 0,
// which avoids a division by zero.
void TabbedGroupControlled::WriteParameterIndex(int index)
{
    IParameterController* controller = GetParamController(kNoParam);
    const int n = controller->GetNbDiscreteValues();
    const float value = n > 1 ? static_cast<float>(index) / static_cast<float>(n - 1) : 0.0f;
    controller->BeginEdit();
    SetValueOnActiveParams(value, true);
    controller->EndEdit();
}

// Meaningful only after the connections have been added. A single toggle needs exactly 2 values
// for its two states; several buttons need one value each, so 3 buttons with 4 values throw.
void TabbedGroupControlled::CheckConnections()
{
    const int names = static_cast<int>(GetParamController(kNoParam)->GetDiscreteValues().size());
    const int connections = static_cast<int>(mConnections.size());
    if (connections == 1 && names != 2)
        throw CException("Parameter used for tabbed group '" + mName + "' with 2 elements should have 2 items instead of " +
                             std::to_string(names),
                         kSource, __LINE__);
    if (connections > 1 && names != connections)
        throw CException("There is not as many parameter id as buttons in the tabbed group '" + mName +
                             "'. comp: " + std::to_string(connections) + " param: " + std::to_string(names),
                         kSource, __LINE__);
}

void TabbedGroupControlled::SetActiveTab(int, bool)
{
    if (FollowsParameter())
        TabbedGroupControlled::UpdateViewFromModel(kNoParam);
}

void TabbedGroupControlled::UpdateViewFromModel(std::uint32_t)
{
    if (FollowsParameter())
        TabbedGroup::SetActiveTab(GetParameterIndex(), false);
}

// The base class switches first and settles the toggles, then the index of the button left on is
// written. The order matters with an all-off page: the index to store is that page's, not the
// clicked button's.
void TabbedGroupControlled::OnButtonClicked(SmartComponent* component)
{
    TabbedGroup::OnButtonClicked(component);
    if (!IsButton(component))
        return;
    if (mConnections.size() > 1)
    {
        for (std::size_t i = 0; i < mConnections.size(); ++i)
            if (GetToggle(mConnections[i].button))
                WriteParameterIndex(static_cast<int>(i));
    }
    else if (mConnections.size() == 1 && mConnections[0].button != nullptr)
    {
        IParameterController* controller = GetParamController(kNoParam);
        controller->BeginEdit();
        SetValueOnActiveParams(GetToggle(mConnections[0].button) ? 1.0f : 0.0f, true);
        controller->EndEdit();
    }
}

void TabbedGroupControlled::ReadAttributes(const XmlNode* node, UIBuilderContext& context)
{
    TabbedGroup::ReadAttributes(node, context);
    // Has an effect only after InitAfterAllGUILoaded, so the first display still follows the
    // parameter. Clicks do not pass through this test and keep switching pages.
    mNoChangeAfterInit = ReadBool(node, "no-change-after-init", false);
}

// Reports the starting page without opening or closing anything. The flag is set last, so whatever
// the signal sets off still finds the group following its parameter.
void TabbedGroupControlled::InitAfterAllGUILoaded()
{
    mSignalSwitchVisible(GetParameterIndex());
    mBuildFinished = true;
}

// ---- SlidingTabbedGroupControlled -----------------------------------------------------------

SlidingTabbedGroupControlled::SlidingTabbedGroupControlled(const std::string& name,
                                                           IParameterControllerGenerator* generator,
                                                           std::uint32_t paramId)
    : TabbedGroupControlled(name, generator, paramId)
{
}

// A tick works on the connections, so none may come once they are being destroyed.
SlidingTabbedGroupControlled::~SlidingTabbedGroupControlled()
{
    stopTimer();
}

// Integer division gives the frame count: 300 ms makes 6 frames, and less than 100 ms makes fewer
// than 2, which SetActiveTab does not animate.
void SlidingTabbedGroupControlled::SetSlideTime(int timeMs)
{
    mSlideTimeMs = timeMs;
    mFrameCount = timeMs / kFrameIntervalMs;
}

void SlidingTabbedGroupControlled::ReadAttributes(const XmlNode* node, UIBuilderContext& context)
{
    TabbedGroupControlled::ReadAttributes(node, context);
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    const auto number = [&](const char* name) {
        return GetOptionalNumberAttribute(name, node, style, context.mNumberConstants);
    };
    mCircularOrder = number("circular-order").mValue != 0.0;
    mHorizontalSliding = number("horizontal-sliding").mValue != 0.0;
    const OptionalNumber time = number("time-ms");
    if (time.mPresent)
        SetSlideTime(static_cast<int>(time.mValue));
    mEasing = EasingFromName(GetAttributeStringOrDefault("easing", node, style, "Linear", context.mStringConstants));
}

SmartComponent* SlidingTabbedGroupControlled::PageAt(int index) const
{
    if (index < 0 || index >= static_cast<int>(mConnections.size()))
        return nullptr;
    return mConnections[static_cast<std::size_t>(index)].page;
}

void SlidingTabbedGroupControlled::UpdateViewFromModel(std::uint32_t)
{
    SlidingTabbedGroupControlled::SetActiveTab(GetParameterIndex(), false);
}

// At rest mCurrentIndex is the page shown; during a slide it is the outgoing page and mTargetIndex
// the incoming one. The first call does not slide: it finds the page already current or jumps to
// it.
void SlidingTabbedGroupControlled::SetActiveTab(int, bool)
{
    const int target = GetParameterIndex();
    const bool running = isTimerRunning();
    // Already there or on the way. The flag must be set here too, or the next real change would
    // count as the first and jump.
    if ((running && target == mTargetIndex) || (!running && target == mCurrentIndex))
    {
        mInitialised = true;
        return;
    }
    if (running)
    {
        ClearBlur(PageAt(mCurrentIndex));
        mCurrentIndex = mTargetIndex; // the interrupted slide ends where it was going
    }
    mTargetIndex = target;
    const int count = static_cast<int>(mConnections.size());
    // Also keeps count above zero for the modulo below.
    if (mTargetIndex < 0 || mTargetIndex >= count || mCurrentIndex < 0 || mCurrentIndex >= count)
        return;
    // Only the outgoing page may be open when a slide begins. If a click's base switch came first,
    // it has opened the new page and closed the old one, and this reverses that.
    for (int i = 0; i < count; ++i)
        if (SmartComponent* page = PageAt(i))
        {
            if (i == mCurrentIndex)
                page->OpenComponent({});
            else if (page->isVisible())
                page->CloseComponent({});
        }
    mFrameCounter = 0;
    if (!mCircularOrder)
        mBackward = mCurrentIndex > mTargetIndex;
    else
    {
        // Number of steps forward around the ring; count is added because % keeps the sign of a
        // negative difference. With 5 pages, 0 to 4 is 4 steps forward against 1 back, so it
        // slides backward. Equal distances go forward.
        const int d = ((mTargetIndex - mCurrentIndex) % count + count) % count;
        mBackward = d > count - d;
    }
    if (running)
        return; // the slide restarts from its first frame
    if (!mInitialised)
    {
        mInitialised = true;
        for (int i = 0; i < count; ++i)
            if (SmartComponent* page = PageAt(i))
            {
                if (i == mTargetIndex)
                    page->OpenComponent({});
                else
                    page->CloseComponent({});
            }
        mCurrentIndex = mTargetIndex;
        return;
    }
    if (mFrameCount < 2)
    {
        SwitchWithoutSlide();
        return;
    }
    mPreviousProgress = mBackward ? 0.0f : 1.0f;
    startTimer(kFrameIntervalMs);
}

// Opens the incoming page before closing the outgoing one, so the area is not left empty in
// between. The position is reset because an interrupted slide may have left the page displaced.
void SlidingTabbedGroupControlled::SwitchWithoutSlide()
{
    SmartComponent* outgoing = PageAt(mCurrentIndex);
    SmartComponent* incoming = PageAt(mTargetIndex);
    const int outgoingIndex = mCurrentIndex;
    if (incoming != nullptr)
    {
        incoming->setTopLeftPosition(0, 0);
        incoming->OpenComponent({});
    }
    mSignalSwitchVisible(outgoingIndex);
    mSignalChangeFinishedForComponent(outgoingIndex);
    if (outgoing != nullptr && outgoing != incoming)
        outgoing->CloseComponent({});
    if (incoming != nullptr)
        incoming->repaint();
    mCurrentIndex = mTargetIndex;
}

// Each tick is one frame. With 6 frames, ticks 1 to 5 move the pages, tick 6 emits the signals and
// closes the outgoing page, and tick 7 puts the incoming page at the origin and stops. Until then
// SetActiveTab treats a new target as an interruption.
void SlidingTabbedGroupControlled::timerCallback()
{
    try
    {
        SmartComponent* outgoing = PageAt(mCurrentIndex);
        SmartComponent* incoming = PageAt(mTargetIndex);
        // Covers connections that were dropped during the slide; the timer would otherwise keep
        // ticking.
        if (outgoing == nullptr)
        {
            stopTimer();
            return;
        }
        const int k = ++mFrameCounter;
        const int w = outgoing->getWidth();
        const int h = outgoing->getHeight();
        if (k < mFrameCount)
        {
            const float p = ApplyEasing(static_cast<float>(k) / static_cast<float>(mFrameCount), mEasing);
            const float step = std::fabs(p - mPreviousProgress);
            BlurPage(outgoing, step);
            BlurPage(incoming, step);
            mPreviousProgress = p;
            const float length = static_cast<float>(mHorizontalSliding ? w : h);
            int out = 0;
            int in = 0;
            // One offset is truncated and the other derived from it, so the pages stay edge to
            // edge. For length 200 and p = 0.25, a forward slide puts the incoming page at 150 and
            // the outgoing one at -50; backward they are at -150 and 50.
            if (!mBackward)
            {
                in = static_cast<int>(length - length * p);
                out = in - static_cast<int>(length);
            }
            else
            {
                out = static_cast<int>(length * p);
                in = out - static_cast<int>(length);
            }
            outgoing->setTopLeftPosition(mHorizontalSliding ? out : 0, mHorizontalSliding ? 0 : out);
            if (!outgoing->isVisible())
                outgoing->OpenComponent({});
            if (incoming != nullptr)
            {
                incoming->setTopLeftPosition(mHorizontalSliding ? in : 0, mHorizontalSliding ? 0 : in);
                if (!incoming->isVisible())
                    incoming->OpenComponent({});
            }
        }
        else if (k == mFrameCount)
        {
            ClearBlur(outgoing);
            ClearBlur(incoming);
            // mCurrentIndex still names the outgoing page, so listeners get the index being left,
            // whereas TabbedGroup::SetActiveTab sends the new one.
            mSignalSwitchVisible(mCurrentIndex);
            mSignalChangeFinishedForComponent(mCurrentIndex);
            outgoing->CloseComponent({});
        }
        else
        {
            stopTimer();
            if (incoming != nullptr)
            {
                incoming->setTopLeftPosition(0, 0);
                incoming->repaint();
            }
            mCurrentIndex = mTargetIndex;
        }
    }
    catch (const std::exception& error)
    {
        // Stops the slide so that a failure is not repeated on every tick. mCurrentIndex is left
        // as it was, so a later SetActiveTab can start the change again. Clearing the blur may
        // throw too, hence the inner try.
        stopTimer();
        VLOG("gui", kLogError, "Tabbed group ", mName, " slide failed: ", error.what());
        try
        {
            ClearBlur(PageAt(mCurrentIndex));
            ClearBlur(PageAt(mTargetIndex));
        }
        catch (const std::exception&)
        {
        }
    }
}

// A null page or one without ISlideBlur is skipped. The amount follows the distance of this step:
// 0.1 of a 500 pixel page gives 0.04 * 0.1 * 500 = 2.
void SlidingTabbedGroupControlled::BlurPage(SmartComponent* page, float progressStep)
{
    auto* blur = dynamic_cast<ISlideBlur*>(page);
    if (blur == nullptr)
        return;
    const int mode = mHorizontalSliding ? 1 : 2;
    const float length = static_cast<float>(mHorizontalSliding ? page->getWidth() : page->getHeight());
    // Read before SetBlurMode overwrites it, so that StartBlur runs on the first step and not on
    // each one.
    const bool starting = blur->GetBlurMode() == 0;
    blur->SetBlurMode(mode);
    blur->SetBlurAmount(0.04f * progressStep * length);
    if (starting)
        blur->StartBlur();
}

void SlidingTabbedGroupControlled::ClearBlur(SmartComponent* page)
{
    // A page that no step has blurred yet (a slide interrupted before its first frame) keeps
    // its clicks and children as they are.
    auto* blur = dynamic_cast<ISlideBlur*>(page);
    if (blur != nullptr && blur->GetBlurMode() != 0)
        blur->StopBlur();
}

} // namespace Velmora::JuceVelmoraLib
