#pragma once

// The editor view handed to the VST3 host: puts the GUI's base view on the desktop inside the
// host's window, answers the host's size queries from the GUI's root, and moves JUCE's dispatch
// onto the host's run loop while the editor is open.

#include "jucevelmoralib/src/dirovirarizov/rootviews.h"
#include "wrapperlib/src/gui/clickfocuskeeper.h"
#include "wrapperlib/src/gui/standalonehostnotifier.h"
#include "wrapperlib/src/vst3/pluginmessagethread.h"

#include <public.sdk/source/vst/vsteditcontroller.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace Steinberg::Linux {
class IRunLoop;
}

namespace Velmora::WrapperLib {

namespace Detail {

// The message thread's lock, once the view's destructor takes it, held until the GUI's bases
// listed after it are gone too (its components, toolbar and timers; bases go in the reverse of
// their order). It is let go before the editor view base, which may release the controller: that
// waits for the message thread, which waits for the lock.
struct HeldMessageThreadLock
{
    std::optional<PluginMessageThread::Lock> mHeldLock;
};

} // namespace Detail

class JucedBaseView : public Steinberg::Vst::EditorView,
                      private Detail::HeldMessageThreadLock,
                      public JuceVelmoraLib::BaseView,
                      public StandaloneHostNotifier
{
public:
    static constexpr const char* kName = "JUCE_BASE_VIEW";

    // The root stays the caller's; the builder may be null. Both may come later from the GUI maker.
    JucedBaseView(Steinberg::Vst::EditController* controller, Steinberg::ViewRect* rect,
                  JuceVelmoraLib::DirovirarizOV::UIBuilder* builder, JuceVelmoraLib::ViewComp* root, bool guiLoaded);
    ~JucedBaseView() override;

    // ---- IPlugView ----
    Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API removed() override;
    Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                            Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API onKeyUp(Steinberg::char16, Steinberg::int16, Steinberg::int16) override
    {
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API onWheel(float) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API onFocus(Steinberg::TBool) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API canResize() override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override;
    Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) override;
    Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;

    // ---- own operations ----
    // Makes the GUI (and gives the view its root) at the first host call that needs it, a size
    // query or the attachment: a host that makes a view only to see whether there is an editor
    // and releases it builds no GUI.
    void SetGuiMaker(std::function<void()> maker) { mGuiMaker = std::move(maker); }
    // Runs the GUI maker once, under the message thread's lock (nothing when there is none).
    void MakeGui();
    virtual void OpenMidiAssignDialog(std::int32_t paramId, JuceVelmoraLib::SmartComponent* component);
    virtual void CloseMidiAssignDialog();
    virtual void OpenAboutBox();

    // ---- BaseView / SmartComponent ----
    void resizedChildren() override;
    // Rebuilds the GUI from its description (the debug toolbar's "Rebuild").
    void Rebuild() override;
    // Refreshes the children, the builder's images and the root for a new scale.
    void UpdateScale() override;
    // The toolkit asks the window that an event of the pointer came to first: an editor that
    // another editor of the process covers in the toolkit's order takes the front (see the
    // definition).
    bool hitTest(int x, int y) override;

    // ---- StandaloneHostNotifier ----
    void SetStandaloneListener(IStandaloneHostListener* listener) override;

    // The builder says the plug-in runs inside an NKS host.
    bool IsInNksHost() const;
    void SetResizingFromRoot(bool resizing) { mResizingFromRoot = resizing; }
    bool IsResizingFromRoot() const { return mResizingFromRoot; }
    // The key hook tells the view that JUCE used a key; the next onKeyDown answers kResultOk once.
    void MarkKeyConsumed() { mKeyConsumed = true; }
    Steinberg::IPlugFrame* GetPlugFrame() const { return plugFrame; }
    void* GetSystemWindow() const { return systemWindow; }
    // The host run loop that dispatches JUCE's work for this view (null when none).
    Steinberg::Linux::IRunLoop* GetAttachedRunLoop() const { return mRunLoop; }

    // How the view hands JUCE's dispatch to a host run loop and takes it back (the plug-in's
    // message thread by default; tests watch the calls).
    struct RunLoopLink
    {
        std::function<bool(Steinberg::Linux::IRunLoop*)> mAttach;
        std::function<bool(Steinberg::Linux::IRunLoop*)> mDetach;
    };
    static RunLoopLink& HostRunLoopLink();

private:
    void AttachRunLoop();
    void DetachRunLoop();
    int ToolbarHeight();

    std::function<void()> mGuiMaker;
    bool mKeyConsumed = false;
    bool mResizingFromRoot = false;
    // Set while the host sizes the view (onSize, setFrame): the root follows those sizes only.
    bool mSizingFromHost = false;
    Steinberg::Linux::IRunLoop* mRunLoop = nullptr;
    ClickFocusKeeper mClickFocus{*this};
};

} // namespace Velmora::WrapperLib
