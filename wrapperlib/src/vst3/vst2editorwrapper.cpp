/*
 * Lets a VST2 host measure, open and close the editor view that a VST3 controller creates. The
 * view is made on the first size query or opening, given this object as its frame, attached to the
 * host's window and dropped on closing. Sizes the view asks for arrive in resizeView: on the
 * thread that opened the editor they are applied at once, otherwise they wait under a mutex for
 * the host's next Idle.
 */
#include "wrapperlib/src/vst3/vst2editorwrapper.h"

#include "basictools/clog.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace Velmora::WrapperLib {

using namespace Steinberg;

namespace {

// The rectangle's fields are short: 40000 becomes 32767 instead of wrapping to a negative size.
short ToShort(int32 value)
{
    return static_cast<short>(std::clamp<int32>(value, std::numeric_limits<short>::min(), std::numeric_limits<short>::max()));
}

} // namespace

Vst2EditorWrapper::Vst2EditorWrapper(AEffect* effect, audioMasterCallback host, Vst::IEditController* controller)
    : mEffect(effect), mHost(host), mController(controller)
{
}

Vst2EditorWrapper::~Vst2EditorWrapper()
{
    // Close does nothing when the editor is not open, so a view made only for GetRect is let go by
    // ReleaseView.
    Close();
    ReleaseView();
}

bool Vst2EditorWrapper::MakeView()
{
    if (mView != nullptr)
        return true;
    if (mController == nullptr)
        return false;
    mView = mController->createView(Vst::ViewType::kEditor);
    if (mView == nullptr)
    {
        VLOG("gui", kLogError, "VST2 editor: the controller made no editor view");
        return false;
    }
    if (mView->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue)
    {
        VLOG("gui", kLogError, "VST2 editor: the view cannot be embedded in an X11 window");
        ReleaseView();
        return false;
    }
    mView->setFrame(this);
    return true;
}

void Vst2EditorWrapper::ReleaseView()
{
    if (mView == nullptr)
        return;
    // The view holds a plain pointer to this object, so it is taken away before the release, which
    // others' references may outlast.
    mView->setFrame(nullptr);
    mView->release();
    mView = nullptr;
}

bool Vst2EditorWrapper::GetRect(ERect** rect)
{
    if (rect == nullptr || !MakeView())
        return false;
    ViewRect size{};
    if (mView->getSize(&size) != kResultTrue)
        return false;
    mRect.top = 0;
    mRect.left = 0;
    mRect.bottom = ToShort(size.getHeight());
    mRect.right = ToShort(size.getWidth());
    *rect = &mRect;
    return true;
}

bool Vst2EditorWrapper::Open(void* window)
{
    if (window == nullptr)
        return false;
    if (mOpen)
        Close();
    if (!MakeView())
        return false;
    // mOpen is still false during attached, so a resize asked for inside that call is parked for
    // Idle, even on this thread.
    mHostThread.store(std::this_thread::get_id());
    if (mView->attached(window, kPlatformTypeX11EmbedWindowID) != kResultTrue)
    {
        VLOG("gui", kLogError, "VST2 editor: the view did not attach to the host's window");
        return false;
    }
    mOpen.store(true);
    ViewRect size{};
    if (mView->getSize(&size) == kResultTrue)
        ApplySize(size);
    return true;
}

void Vst2EditorWrapper::Close()
{
    if (!mOpen.exchange(false))
        return;
    if (mView != nullptr)
        mView->removed();
    // A view is made anew for the next opening, as a VST3 host does.
    ReleaseView();
    // A size parked for the old view must not reach the next one.
    std::lock_guard<std::mutex> lock(mPendingMutex);
    mPendingSize.reset();
}

void Vst2EditorWrapper::Idle()
{
    std::optional<ViewRect> size;
    {
        std::lock_guard<std::mutex> lock(mPendingMutex);
        // Taken under the lock but applied after it, because ApplySize calls the host and the
        // view, and either may lead back to resizeView, which can lock the same mutex.
        size.swap(mPendingSize);
    }
    if (size && mOpen.load())
        ApplySize(*size);
}

void Vst2EditorWrapper::ApplySize(const ViewRect& size)
{
    mRect.bottom = ToShort(size.getHeight());
    mRect.right = ToShort(size.getWidth());
    if (mHost != nullptr)
        mHost(mEffect, audioMasterSizeWindow, size.getWidth(), size.getHeight(), nullptr, 0.0f);
    ViewRect at(0, 0, size.getWidth(), size.getHeight());
    if (mView != nullptr)
        mView->onSize(&at);
}

tresult PLUGIN_API Vst2EditorWrapper::resizeView(IPlugView* view, ViewRect* newSize)
{
    if (view == nullptr || view != mView || newSize == nullptr)
        return kInvalidArgument;
    if (mOpen.load() && std::this_thread::get_id() == mHostThread.load())
    {
        ApplySize(*newSize);
        return kResultTrue;
    }
    std::lock_guard<std::mutex> lock(mPendingMutex);
    // A newer request replaces one still waiting, so Idle applies only the latest.
    mPendingSize = *newSize;
    return kResultTrue;
}

tresult PLUGIN_API Vst2EditorWrapper::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid))
    {
        *obj = static_cast<FUnknown*>(this);
        return kResultOk;
    }
    // No run loop, nor any other interface.
    *obj = nullptr;
    return kNoInterface;
}

} // namespace Velmora::WrapperLib
