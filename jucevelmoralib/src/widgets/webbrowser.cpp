/*
 * Hosts a web view inside a SmartComponent, but only while that component is visible.
 * visibilityChanged creates the view on showing and destroys it on hiding; CreateView then loads
 * whatever GetUrl returns, so a URL set while hidden is picked up later. The view comes from the
 * installed factory, else from JUCE's browser if there is a display, else from NullWebView. Each
 * shown view reports page loads through OnPageAboutToLoad, which fires "newurl".
 */
#include "jucevelmoralib/src/widgets/webbrowser.h"

#include "basictools/clog.h"

#include <cstdlib>

namespace Velmora::JuceVelmoraLib {

namespace {

// A function-local static is built on first use, so SetViewFactory works even during static
// initialisation. It is shared by all browsers and read when a view is created; existing views
// stay as they are.
WebBrowser::ViewFactory& Factory()
{
    static WebBrowser::ViewFactory factory;
    return factory;
}

bool HasDisplay()
{
    const char* display = std::getenv("DISPLAY");
    // An unset or empty DISPLAY ends the test before the JUCE desktop is asked for its displays.
    return display != nullptr && *display != '\0' && !juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}

} // namespace

// ---- views ----------------------------------------------------------------------------------

VelmoraWebBrowserComponent::VelmoraWebBrowserComponent(WebBrowser& owner)
    : mOwner(owner)
{
}

void VelmoraWebBrowserComponent::GoToUrl(const std::string& url)
{
    goToURL(juce::String::fromUTF8(url.c_str()));
}

bool VelmoraWebBrowserComponent::pageAboutToLoad(const juce::String& newUrl)
{
    mOwner.OnPageAboutToLoad(newUrl.toStdString());
    // True lets the navigation go ahead; the owner is told but cannot stop it.
    return true;
}

// Records the URL instead of loading it and reports it like a real view, so "newurl" fires without
// a browser.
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
        else if (HasDisplay())
            mView = std::make_unique<VelmoraWebBrowserComponent>(*this);
        else
            mView = std::make_unique<NullWebView>(*this);
    }
    catch (const std::exception& error)
    {
        VLOG_LOC("gui", kLogError, "[WebBrowser] The web view could not be created: ", error.what());
        mView.reset();
    }
    // Reached with null after an exception or when the factory returns nothing. The component then
    // stays without a view, and the next change to visible tries again.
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
    // The child leaves the component tree before its owner deletes it.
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
    // A view that already exists loads the URL again; without one, CreateView will do so when the
    // component is shown.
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

// The second argument is ignored; only the URL counts.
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
