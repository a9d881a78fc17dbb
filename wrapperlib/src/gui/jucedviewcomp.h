#pragma once

// The root of the editor's GUI tree: the wrapper's signals and slots of the editor ("GuiLoaded",
// "SlotActivated", "OptimizeSize", ...), and the size updater that keeps the editor's height
// inside the screen and tells the base view when the GUI changes size.

#include "jucevelmoralib/src/dirovirarizov/rootviews.h"

#include <juce_events/juce_events.h>

#include <climits>
#include <map>
#include <memory>
#include <string>

namespace Velmora::WrapperLib {

class JucedViewComp;

// Runs the root's UpdateSize on the message thread: every 100 ms while what it reads moves (the
// editor's place on the screen, its size, a size asked for), once a second after ten rounds in a
// row that found nothing changed, and every 100 ms again from the next change or Wake.
class SizeUpdaterTimer : public juce::Timer
{
public:
    static constexpr int kIntervalMs = 100;
    static constexpr int kIdleIntervalMs = 1000;
    static constexpr int kRoundsBeforeIdle = 10;

    explicit SizeUpdaterTimer(JucedViewComp& root) : mRoot(root) {}
    void timerCallback() override;
    // Back to the full rate (a size asked for, the view shown again).
    void Wake();
    // Rounds run since the updater was made.
    int GetRounds() const { return mRounds; }

private:
    // What one round reads and writes; a round that leaves it as it found it changed nothing.
    struct Snapshot
    {
        juce::Point<int> mScreenPosition;
        int mWantedHeight = 0;
        int mHeight = 0;
        int mLastMaxHeight = 0;
        bool mSizePending = false;
        bool mCanOptimize = false;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot Take() const;

    JucedViewComp& mRoot;
    // As the previous round left it: a move between two rounds counts as a change too.
    Snapshot mLast;
    int mUnchangedRounds = 0;
    int mRounds = 0;
};

class JucedViewComp : public JuceVelmoraLib::ViewComp
{
public:
    static constexpr const char* kName = "JUCED_VIEW_COMP";
    // The least height the editor keeps at scale 1, and inside an NKS host.
    static constexpr int kScaledHeightFloor = 1150;
    static constexpr int kNksHeightFloor = 500;
    // What an NKS host's own panel takes below the editor.
    static constexpr int kNksBottomMargin = 68;

    explicit JucedViewComp(const std::string& name = kName);
    ~JucedViewComp() override;

    // ---- ViewComp ----
    void InheritRootView() override;
    int GetDistanceToScreenBottom() override;
    void SetSize(int width, int height) override;
    // Resizes the base view to the root (ResizeBaseView) when it is a JucedBaseView.
    void FitHostToContent() override;

    // Shows the root inside the view (below its debug toolbar when shown); the size updater runs
    // while the view is a JucedBaseView. Null detaches the root from its view.
    void SetBaseView(JuceVelmoraLib::BaseView* view);
    void ResizeBaseView();
    // One round of the size updater (also the "OptimizeSize" slot).
    void UpdateSize();

    void NotifySlotActivated(int flag, int slotIndex);
    void NotifySlotBuildGuiFailed(int slotIndex) { (*mSignalSlotBuildGuiFailed)(slotIndex); }
    void NotifyGuiLoaded() { (*mSignalGuiLoaded)(); }
    void NotifyAudioSettingsEnabled(int flag) { (*mSignalSetAudioSettingsEnabled)(flag); }

    // The height last asked for through SetSize; the current height before any.
    int GetWantedHeight() const { return mWantedHeight > 0 ? mWantedHeight : getHeight(); }
    float GetScale() const { return mScale; }
    void SetScale(float scale) { mScale = scale; }
    bool IsSizePending() const { return mSizePending; }
    void SetSizePending(bool pending) { mSizePending = pending; }
    bool CanOptimizeSize() const { return mCanOptimize; }
    int GetLastMaxHeight() const { return mLastMaxHeight; }
    const std::map<int, bool>& GetActivatedSlots() const { return mActivatedSlots; }
    SizeUpdaterTimer* GetSizeUpdater() const { return mSizeUpdater.get(); }

private:
    std::unique_ptr<SizeUpdaterTimer> mSizeUpdater;
    std::map<int, bool> mActivatedSlots;
    std::unique_ptr<JuceVelmoraLib::DirovirarizOV::SignalIntInt> mSignalSlotActivated;
    std::unique_ptr<JuceVelmoraLib::DirovirarizOV::SignalInt> mSignalOpenGuiSlot;
    std::unique_ptr<JuceVelmoraLib::DirovirarizOV::SignalInt> mSignalSlotBuildGuiFailed;
    std::unique_ptr<JuceVelmoraLib::DirovirarizOV::SignalInt> mSignalSetAudioSettingsEnabled;
    std::unique_ptr<JuceVelmoraLib::DirovirarizOV::SignalVoid> mSignalGuiLoaded;
    std::unique_ptr<JuceVelmoraLib::DirovirarizOV::SignalInt> mSignalCanOptimizeSize;
    float mScale = 1.0f;
    int mLastMaxHeight = INT_MAX;
    float mLastDisplayScale = 0.0f;
    bool mSizePending = false;
    bool mCanOptimize = false;
    int mWantedHeight = 0;
};

} // namespace Velmora::WrapperLib
