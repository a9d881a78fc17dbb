#pragma once

// Shows a web page in the system's web view (JUCE's WebBrowserComponent, WebKitGTK here) while
// the widget is visible. The view sits behind a small interface so that the widget's logic runs
// with a view that loads nothing, and so that no web view starts where the program has not
// allowed it, where there is no display or no WebKitGTK: the widget then keeps its white
// "Loading..." face.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class WebBrowser;

class IWebView
{
public:
    virtual ~IWebView() = default;
    virtual juce::Component& GetComponent() = 0;
    virtual void GoToUrl(const std::string& url) = 0;
};

// The JUCE web view; tells its owner about every page load and lets it proceed.
class VelmoraWebBrowserComponent : public juce::WebBrowserComponent, public IWebView
{
public:
    explicit VelmoraWebBrowserComponent(WebBrowser& owner);
    juce::Component& GetComponent() override { return *this; }
    void GoToUrl(const std::string& url) override;
    bool pageAboutToLoad(const juce::String& newUrl) override;

private:
    WebBrowser& mOwner;
};

// A view that shows nothing and only reports each navigation as a page load.
class NullWebView : public IWebView
{
public:
    explicit NullWebView(WebBrowser& owner) : mOwner(owner) {}
    juce::Component& GetComponent() override { return mComponent; }
    void GoToUrl(const std::string& url) override;
    const std::vector<std::string>& GetLoadedUrls() const { return mLoaded; }

private:
    WebBrowser& mOwner;
    juce::Component mComponent;
    std::vector<std::string> mLoaded;
};

class WebBrowser : public SmartComponent
{
public:
    using ViewFactory = std::function<std::unique_ptr<IWebView>(WebBrowser& owner)>;
    // The view every browser makes from now on (null: the system view where it is allowed and
    // available, else the view that loads nothing).
    static void SetViewFactory(ViewFactory factory);
    // A display to show on and the WebKitGTK and GTK 3 libraries to show with.
    static bool SystemViewAvailable();
    // Whether this program lets browsers use the system view at all (off by default). JUCE's
    // Linux view forks the process for its GTK helper, and its reader thread and the message
    // thread can wait on each other for ever when the view is destroyed while a page event is
    // on its way: a plug-in never turns it on, so a host is never at that risk.
    static void SetSystemViewAllowed(bool allowed);
    static bool IsSystemViewAllowed();

    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    explicit WebBrowser(const std::string& name);
    ~WebBrowser() override;

    void visibilityChanged() override;
    void UpdateAfterChildrenLoading() override;
    void resizedChildren() override;
    void SetUrl(const std::string& url) override;
    // The header lines are not sent: every navigation is a plain request.
    void LoadUrl(const std::string& url, const std::vector<std::string>& headerLines);

    // A page is about to load in the view (any thread the view calls from is the message thread).
    void OnPageAboutToLoad(const std::string& url);
    IWebView* GetView() const { return mView.get(); }

private:
    void CreateView();
    void DestroyView();

    std::unique_ptr<IWebView> mView;
    DirovirarizOV::SignalString mSignalNewUrl;
};

} // namespace Velmora::JuceVelmoraLib
