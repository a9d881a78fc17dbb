#include "wrapperlib/src/gui/jucedviewcomp.h"

#include "basictools/clog.h"
#include "basictools/platform/plugviewplatform.h"
#include "wrapperlib/src/gui/jucedbaseview.h"

#include <algorithm>

namespace Velmora::WrapperLib {

using namespace JuceVelmoraLib::DirovirarizOV;

SizeUpdaterTimer::Snapshot SizeUpdaterTimer::Take() const
{
    return {mRoot.getScreenPosition(), mRoot.GetWantedHeight(), mRoot.getHeight(), mRoot.GetLastMaxHeight(),
            mRoot.IsSizePending(), mRoot.CanOptimizeSize()};
}

void SizeUpdaterTimer::Wake()
{
    mUnchangedRounds = 0;
    if (getTimerInterval() != kIntervalMs)
        startTimer(kIntervalMs);
}

void SizeUpdaterTimer::timerCallback()
{
    try
    {
        ++mRounds;
        const Snapshot before = Take();
        mRoot.UpdateSize();
        if (!(Take() == before) || !(before == mLast))
        {
            mLast = Take();
            Wake();
        }
        else if (++mUnchangedRounds >= kRoundsBeforeIdle && getTimerInterval() != kIdleIntervalMs)
            startTimer(kIdleIntervalMs);
    }
    catch (const std::exception& error)
    {
        VLOG("gui", kLogError, "Size update failed: ", error.what());
    }
    catch (...)
    {
        VLOG("gui", kLogError, "Size update failed: unknown exception");
    }
}

JucedViewComp::JucedViewComp(const std::string& name)
    : ViewComp(name)
    , mSignalSlotActivated(std::make_unique<SignalIntInt>())
    , mSignalOpenGuiSlot(std::make_unique<SignalInt>())
    , mSignalSlotBuildGuiFailed(std::make_unique<SignalInt>())
    , mSignalSetAudioSettingsEnabled(std::make_unique<SignalInt>())
    , mSignalGuiLoaded(std::make_unique<SignalVoid>())
    , mSignalCanOptimizeSize(std::make_unique<SignalInt>())
{
    // The product's editor paints with JUCE's renderer where OpenGL is only a software rasteriser.
    SetAvoidSoftwareOpenGL(true);
    RegisterSignalIntInt("SlotActivated", mSignalSlotActivated.get());
    RegisterSignalInt("OpenGuiSlot", mSignalOpenGuiSlot.get());
    RegisterSignalInt("SlotBuildGuiFailed", mSignalSlotBuildGuiFailed.get());
    RegisterSignalInt("SetAudioSettingsEnabled", mSignalSetAudioSettingsEnabled.get());
    RegisterSignal("GuiLoaded", mSignalGuiLoaded.get());
    RegisterSignalInt("CanOptimizeSize", mSignalCanOptimizeSize.get());

    RegisterSlot("OpenAudioSettings", [this] {
        if (auto* view = dynamic_cast<JucedBaseView*>(GetHost()))
            view->RequestOpenAudioSettings(0, 0);
    });
    RegisterSlot("OpenAbout", [this] {
        if (auto* view = dynamic_cast<JucedBaseView*>(GetHost()))
            view->OpenAboutBox();
    });
    RegisterSlot("OptimizeSize", [this] {
        mSizePending = true;
        UpdateSize();
    });
}

JucedViewComp::~JucedViewComp()
{
    mSizeUpdater.reset();
}

void JucedViewComp::InheritRootView()
{
    mLastDisplayScale = 0.0f;
    ViewComp::InheritRootView();
}

int JucedViewComp::GetDistanceToScreenBottom()
{
    int floor = static_cast<int>(mScale * static_cast<float>(kScaledHeightFloor));
    int distance = 0;
    auto* view = dynamic_cast<JucedBaseView*>(GetHost());
    if (view != nullptr && view->isVisible())
    {
        const juce::Point<int> position = view->getScreenPosition();
        const juce::Rectangle<int> area = UserAreaProvider()(position);
        distance = area.getY() + area.getHeight() - position.getY();
        if (view->IsInNksHost())
        {
            floor = 0;
            distance -= kNksBottomMargin;
        }
    }
    else
    {
        const juce::Rectangle<int> area = UserAreaProvider()(getScreenPosition());
        distance = area.getHeight() - getY();
        if (getParentComponent() != nullptr)
            distance -= 2 * Platform::kThemePaddedBorderWidth + Platform::kThemeCaptionButtonHeight;
    }
    return std::max(floor, distance);
}

void JucedViewComp::SetSize(int width, int height)
{
    mWantedHeight = height;
    ViewComp::SetSize(width, height);
    if (mSizeUpdater != nullptr)
        mSizeUpdater->Wake();
}

void JucedViewComp::FitHostToContent()
{
    ResizeBaseView();
}

void JucedViewComp::ResizeBaseView()
{
    auto* view = dynamic_cast<JucedBaseView*>(GetHost());
    if (view == nullptr)
        return;
    view->SetResizingFromRoot(true);
    view->setBounds(view->getX(), view->getY(), getWidth(), getHeight());
    view->SetResizingFromRoot(false);
}

void JucedViewComp::SetBaseView(JuceVelmoraLib::BaseView* view)
{
    SetHost(view);
    if (view != nullptr)
    {
        juce::Component::setVisible(true);
        view->addChildComponent(this, -1);
        setVisible(true);
        const int y = view->IsToolbarShown() ? view->GetDebugToolbar().getHeight() : 0;
        setBounds(0, y, getWidth(), getHeight());
    }
    if (dynamic_cast<JucedBaseView*>(view) != nullptr)
    {
        mSizeUpdater = std::make_unique<SizeUpdaterTimer>(*this);
        mSizeUpdater->startTimer(SizeUpdaterTimer::kIntervalMs);
    }
    else
    {
        mSizeUpdater.reset();
    }
}

void JucedViewComp::UpdateSize()
{
    auto* view = dynamic_cast<JucedBaseView*>(GetHost());
    const int wanted = GetWantedHeight();
    if (view != nullptr && view->IsInNksHost())
    {
        const int limit = static_cast<int>(std::max(static_cast<float>(GetDistanceToScreenBottom()),
                                                    static_cast<float>(kNksHeightFloor)));
        const int height = std::min(wanted, limit);
        // Written only when it changes: the updater runs every 100 ms.
        if (height != mLastMaxHeight && height != getHeight())
            SetHeight(height);
        if (limit != mLastMaxHeight)
        {
            mLastMaxHeight = limit;
            repaint();
        }
    }

    const float displayScale = DisplayScaleProvider()(getScreenPosition());
    if (view != nullptr && displayScale != mLastDisplayScale)
    {
        mLastDisplayScale = displayScale;
        view->UpdateScale();
    }

    const int height = std::min(wanted, GetDistanceToScreenBottom());
    const bool canOptimize = height > getHeight();
    if (canOptimize != mCanOptimize)
    {
        mCanOptimize = canOptimize;
        (*mSignalCanOptimizeSize)(canOptimize ? 1 : 0);
    }

    if (mSizePending)
    {
        setBounds(getX(), getY(), getWidth(), height);
        mSizePending = false;
    }
}

void JucedViewComp::NotifySlotActivated(int flag, int slotIndex)
{
    mActivatedSlots[slotIndex] = flag > 0;
    (*mSignalSlotActivated)(flag, slotIndex);
}

} // namespace Velmora::WrapperLib
