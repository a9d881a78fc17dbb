#pragma once

// The VST2 entry's editor: the edit controller's "editor" view embedded in the window a VST2
// host gives (an X11 window id), as a VST3 host embeds it. The wrapper is the view's plug
// frame; it offers no run loop, so JUCE's dispatch stays on the plug-in's own thread while the
// editor is open. The view's resize requests reach the host from its UI thread: at once when
// made there, else at the host's next idle call.

#include <pluginterfaces/gui/iplugview.h>
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcpp"
#include <pluginterfaces/fst/aeffectx.h>
#pragma GCC diagnostic pop
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

namespace Velmora::WrapperLib {

class Vst2EditorWrapper final : public Steinberg::IPlugFrame
{
public:
    Vst2EditorWrapper(AEffect* effect, audioMasterCallback host, Steinberg::Vst::IEditController* controller);
    ~Vst2EditorWrapper();
    Vst2EditorWrapper(const Vst2EditorWrapper&) = delete;
    Vst2EditorWrapper& operator=(const Vst2EditorWrapper&) = delete;

    // effEditGetRect: the view's size (the view is made when there is none); false without one.
    bool GetRect(ERect** rect);
    // effEditOpen: the view attached to the host's window; false when it cannot be.
    bool Open(void* window);
    // effEditClose.
    void Close();
    // effEditIdle: a resize that the view asked for off the host's UI thread goes to the host.
    void Idle();
    bool IsOpen() const { return mOpen.load(); }

    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    // The wrapper owns itself; the view's references do not decide its life.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    bool MakeView();
    void ReleaseView();
    // Host window and view to the size (on the host's UI thread).
    void ApplySize(const Steinberg::ViewRect& size);

    AEffect* mEffect;
    audioMasterCallback mHost;
    Steinberg::Vst::IEditController* mController;
    Steinberg::IPlugView* mView = nullptr;
    ERect mRect{};
    // Read by resizeView on whatever thread the view asks from.
    std::atomic<bool> mOpen{false};
    std::atomic<std::thread::id> mHostThread{};
    std::mutex mPendingMutex;
    std::optional<Steinberg::ViewRect> mPendingSize;
};

} // namespace Velmora::WrapperLib
