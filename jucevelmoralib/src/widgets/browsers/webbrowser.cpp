#include "jucevelmoralib/src/widgets/browsers/webbrowser.h"

#include "basictools/clog.h"
#include "basictools/platform/library.h"
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"

#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace Velmora::JuceVelmoraLib {

namespace {

WebBrowser::ViewFactory& Factory()
{
    static WebBrowser::ViewFactory factory;
    return factory;
}

bool HasDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0' && !juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}

// The libraries JUCE's web view loads by these names; without them it would show nothing. They
// stay loaded: the view loads them anyway, and their threads outlive an unload.
bool HasWebKit()
{
    static const bool found = [] {
        for (const char* name : {"libgtk-3.so", "libwebkit2gtk-4.0.so"})
        {
            Platform::SharedLibrary library;
            std::string error;
            if (!library.OpenSystemLibrary(name, error, Platform::Binding::Lazy))
                return false;
            library.KeepLoaded();
        }
        return true;
    }();
    return found;
}

// JUCE's web view forks this process and, inside a plug-in, runs its GTK helper in the copy
// without exec. Two things of that copy must not reach the host: when the helper is slow to
// quit, JUCE sends it SIGTERM and waits until it has *exited*, so a helper killed by the signal
// would keep the closing thread waiting for ever; and the helper's end calls exit(), which would
// run the host's own exit handlers in the copy. The forking thread is marked while the view is
// made; in the child of that thread SIGTERM and exit() both end the process with _exit(0). A
// helper whose process dies without closing the view (a crash, a kill) would spin on its
// closed pipe for ever: it gets SIGTERM when the thread that made it ends.
std::atomic<bool> gForkMarked{false};
pthread_t gForkingThread;
pid_t gForkingProcess = 0;
volatile sig_atomic_t gIsWebHelper = 0;

void EndWebHelper(int)
{
    _exit(0);
}

void AfterForkInChild()
{
    if (!gForkMarked.load(std::memory_order_relaxed) || pthread_equal(pthread_self(), gForkingThread) == 0)
        return;
    gIsWebHelper = 1;
    struct sigaction action = {};
    action.sa_handler = EndWebHelper;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != gForkingProcess)
        _exit(0); // already orphaned before the death signal was set
}

void AtExitOfWebHelper()
{
    if (gIsWebHelper != 0)
        _exit(0);
}

class ScopedForkMark
{
public:
    ScopedForkMark()
    {
        static const bool installed = [] {
            // Both are dropped with this library when a host unloads it.
            return pthread_atfork(nullptr, nullptr, AfterForkInChild) == 0 && std::atexit(AtExitOfWebHelper) == 0;
        }();
        if (!installed)
            return;
        gForkingThread = pthread_self();
        gForkingProcess = getpid();
        gForkMarked.store(true);
    }
    ~ScopedForkMark() { gForkMarked.store(false); }
    ScopedForkMark(const ScopedForkMark&) = delete;
    ScopedForkMark& operator=(const ScopedForkMark&) = delete;
};

} // namespace

// ---- views ----------------------------------------------------------------------------------

VelmoraWebBrowserComponent::VelmoraWebBrowserComponent(WebBrowser& owner)
    : mOwner(owner)
{
}

void VelmoraWebBrowserComponent::GoToUrl(const std::string& url)
{
    goToURL(ToJuceString(url));
}

bool VelmoraWebBrowserComponent::pageAboutToLoad(const juce::String& newUrl)
{
    mOwner.OnPageAboutToLoad(newUrl.toStdString());
    return true;
}

void NullWebView::GoToUrl(const std::string& url)
{
    mLoaded.push_back(url);
    mOwner.OnPageAboutToLoad(url);
}

// ---- WebBrowser -----------------------------------------------------------------------------

void WebBrowser::SetViewFactory(ViewFactory factory)
{
    Factory() = std::move(factory);
}

namespace {
std::atomic<bool> gSystemViewAllowed{false};
}

void WebBrowser::SetSystemViewAllowed(bool allowed)
{
    gSystemViewAllowed.store(allowed);
}

bool WebBrowser::IsSystemViewAllowed()
{
    return gSystemViewAllowed.load();
}

bool WebBrowser::SystemViewAvailable()
{
    return HasDisplay() && HasWebKit();
}

std::unique_ptr<SmartComponent> WebBrowser::Create(const XmlNode*, const std::string& name,
                                                   DirovirarizOV::UIBuilderContext&)
{
    return std::make_unique<WebBrowser>(name);
}

WebBrowser::WebBrowser(const std::string& name)
    : SmartComponent(name)
{
    SetBackgroundColour(juce::Colours::white);
    SetText("Loading...");
    RegisterSignalString("newurl", &mSignalNewUrl);
}

WebBrowser::~WebBrowser()
{
    DestroyView();
}

void WebBrowser::CreateView()
{
    try
    {
        if (Factory())
            mView = Factory()(*this);
        else if (IsSystemViewAllowed() && SystemViewAvailable())
        {
            const ScopedForkMark mark;
            mView = std::make_unique<VelmoraWebBrowserComponent>(*this);
        }
        else
            mView = std::make_unique<NullWebView>(*this);
    }
    catch (const std::exception& error)
    {
        VLOG_LOC("gui", kLogError, "[WebBrowser] The web view could not be created: ", error.what());
        mView.reset();
    }
    if (mView == nullptr)
        return;
    juce::Component& component = mView->GetComponent();
    component.setOpaque(false);
    component.setBounds(getLocalBounds());
    addAndMakeVisible(component);
    mView->GoToUrl(GetUrl());
}

void WebBrowser::DestroyView()
{
    if (mView == nullptr)
        return;
    removeChildComponent(&mView->GetComponent());
    mView.reset();
}

void WebBrowser::visibilityChanged()
{
    Guarded("WebBrowser::visibilityChanged", [this] {
        if (isVisible() && mView == nullptr)
            CreateView();
        else if (!isVisible() && mView != nullptr)
            DestroyView();
    });
}

void WebBrowser::UpdateAfterChildrenLoading()
{
    if (mView != nullptr)
    {
        mView->GoToUrl(GetUrl());
        mView->GetComponent().repaint();
    }
}

void WebBrowser::resizedChildren()
{
    SmartComponent::resizedChildren();
    if (mView != nullptr)
        mView->GetComponent().setBounds(getLocalBounds());
}

void WebBrowser::SetUrl(const std::string& url)
{
    SmartComponent::SetUrl(url);
    if (mView != nullptr)
        Guarded("WebBrowser::SetUrl", [&] {
            mView->GoToUrl(url);
            mView->GetComponent().repaint();
        });
}

void WebBrowser::LoadUrl(const std::string& url, const std::vector<std::string>&)
{
    SetUrl(url);
}

void WebBrowser::OnPageAboutToLoad(const std::string& url)
{
    Guarded("WebBrowser::OnPageAboutToLoad", [&] {
        VLOG("gui", kLogError, "[WebBrowser] Trying to load url ", url);
        mSignalNewUrl(url);
    });
}

} // namespace Velmora::JuceVelmoraLib
