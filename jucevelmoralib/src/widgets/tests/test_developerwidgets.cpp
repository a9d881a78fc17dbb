// The wave drawer's sliders and drawing, the developer toolbar's buttons and the web view's
// logic with a view that loads nothing, the system view leaving no process behind; the
// registry entries of the panel widgets.

#include "paneltestsupport.h"
#include "widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"
#include "jucevelmoralib/src/widgets/developer/debugtoolbar.h"
#include "jucevelmoralib/src/widgets/containers/panelregistration.h"
#include "jucevelmoralib/src/widgets/waveforms/vellonwavedrawer.h"
#include "jucevelmoralib/src/widgets/browsers/webbrowser.h"
#include "src/tests/xdisplay.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace {

using namespace PanelTest;
using namespace Velmora::JuceVelmoraLib;
using Velmora::JuceVelmoraLib::DirovirarizOV::ComponentRegistry;
using Velmora::JuceVelmoraLib::DirovirarizOV::SignalSlotEntry;
using Velmora::JuceVelmoraLib::DirovirarizOV::SignalString;
using Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilderContext;

class WaveDrawerTest : public GuiTest::LoggedTest
{
protected:
    // Bound to the parameters low..high.
    std::unique_ptr<VellonWaveDrawer> Make(int sliders, int low, int high)
    {
        mContext.mParamControllerGenerator = &mGenerator;
        mContext.mStringConstants["PARAM_IDX"] = "0";
        GuiTest::XmlFragment fragment("<vellon-wavedrawer image=\"" + mDir.Path() + "/bars/bar.png\" nb-sliders=\"" +
                                      std::to_string(sliders) + "\" multi-param=\"PARAM_IDX\" param-idx-min=\"" +
                                      std::to_string(low) + "\" param-idx-max=\"" + std::to_string(high) + "\"/>");
        auto created = VellonWaveDrawer::Create(fragment.Root(), "wave", mContext);
        std::unique_ptr<VellonWaveDrawer> drawer(static_cast<VellonWaveDrawer*>(created.release()));
        drawer->setBounds(0, 0, 400, 200);
        drawer->UpdateAfterChildrenLoading();
        return drawer;
    }
    void SetUp() override
    {
        LoggedTest::SetUp();
        std::filesystem::create_directories(mDir.Path() + "/bars");
        for (int i = 1; i <= 8; ++i)
            GuiTest::WritePng(mDir.Path() + "/bars/" + std::to_string(i) + ".png", 20, 40, juce::Colours::orange);
    }
    juce::MouseEvent Event(juce::Component& on, float x, float y, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        const juce::Time now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, y}, mods, 0.0f, 0.0f, 0.0f,
                                0.0f, 0.0f, &on, &on, now, {x, y}, now, clicks, false);
    }

    Parameters mParameters;
    Generator mGenerator{mParameters};
    UIBuilderContext mContext;
};

TEST_F(WaveDrawerTest, DrawingAcrossSetsEveryParameter)
{
    auto drawer = Make(8, 1, 8);
    ASSERT_FALSE(drawer->IsUnbound());
    ASSERT_NE(drawer->GetSlider(7), nullptr);
    EXPECT_EQ(drawer->GetSlider(7)->getWidth(), 20) << "sized from its image";
    drawer->mouseDown(Event(*drawer, 1.0f, 100.0f));
    for (float x = 1.0f; x < 400.0f; x += 10.0f)
        drawer->mouseDrag(Event(*drawer, x, 100.0f));
    for (std::uint32_t id = 1; id <= 8; ++id)
        EXPECT_FLOAT_EQ(mParameters.values[id], 0.5f) << id;
    // Value 1 puts a slider at the top, value 0 at the bottom, pushed right by 1.5 %.
    mParameters.Change(3, 1.0f);
    EXPECT_EQ(drawer->GetSlider(2)->getY(), 0);
    mParameters.Change(3, 0.0f);
    EXPECT_EQ(drawer->GetSlider(2)->getY(), 200 - 40);
    EXPECT_EQ(drawer->GetSlider(2)->getX(), static_cast<int>(1.015 * 98));

    // Control keeps the first slider while the drag wanders.
    drawer->mouseDown(Event(*drawer, 5.0f, 20.0f, juce::ModifierKeys::ctrlModifier));
    drawer->mouseDrag(Event(*drawer, 200.0f, 0.0f, juce::ModifierKeys::ctrlModifier));
    EXPECT_FLOAT_EQ(mParameters.values[1], 1.0f);
    EXPECT_FLOAT_EQ(mParameters.values[5], 0.5f);

    drawer->mouseDoubleClick(Event(*drawer, 5.0f, 20.0f, juce::ModifierKeys::shiftModifier, 2));
    for (std::uint32_t id = 1; id <= 8; ++id)
        EXPECT_FLOAT_EQ(mParameters.values[id], 0.0f) << "reset " << id;
}

TEST_F(WaveDrawerTest, UnboundDrawerAndMissingImage)
{
    auto drawer = Make(4, 1, 2);
    EXPECT_TRUE(drawer->IsUnbound());
    EXPECT_EQ(drawer->GetSlider(0)->getY(), (200 - 40) / 2) << "shown at mid height";
    drawer->mouseDown(Event(*drawer, 1.0f, 0.0f));
    EXPECT_TRUE(mParameters.values.empty() || mParameters.values[1] == 0.0f);

    std::filesystem::remove(mDir.Path() + "/bars/3.png");
    try
    {
        Make(4, 1, 4);
        FAIL() << "missing image accepted";
    }
    catch (const Velmora::CException& error)
    {
        EXPECT_NE(std::string(error.what())
                      .find("Can't find image " + mDir.Path() + "/bars/3.png for vellon-wavedrawer wave"),
                  std::string::npos);
    }
}

TEST(DebugToolbarTest, ButtonsSitInARow)
{
    DebugToolbar toolbar;
    EXPECT_EQ(toolbar.getWidth(), 1000);
    EXPECT_EQ(toolbar.getHeight(), 30);
    for (const char* name : {"Save", "Rebuild", "Third"})
        toolbar.AddButton(name);
    std::vector<juce::Rectangle<int>> bounds;
    for (const auto& button : toolbar.GetButtons())
        bounds.push_back(button->getBounds());
    EXPECT_EQ(bounds, (std::vector<juce::Rectangle<int>>{{550, 0, 100, 30}, {652, 0, 100, 30}, {754, 0, 100, 30}}));
    EXPECT_EQ(toolbar.GetButtons()[1]->GetName(), "Rebuild_Button");
    EXPECT_EQ(toolbar.GetButtons()[1]->GetText(), "Rebuild");
    auto* button = dynamic_cast<Button*>(toolbar.GetButtons()[0].get());
    ASSERT_NE(button, nullptr) << "the command buttons are real buttons";
    EXPECT_FALSE(button->IsToggle());
    WidgetTest::SaveReference(GuiTest::PaintToImage(toolbar), "debugtoolbar_1000x30.png");
    toolbar.RemoveButtons();
    toolbar.setSize(1000, 40);
    EXPECT_EQ(toolbar.AddButton("Save")->getBounds(), juce::Rectangle<int>(550, 0, 100, 40));
}

class WebBrowserTest : public GuiTest::LoggedTest
{
protected:
    void SetUp() override
    {
        LoggedTest::SetUp();
        WebBrowser::SetViewFactory([](WebBrowser& owner) { return std::make_unique<NullWebView>(owner); });
    }
    void TearDown() override
    {
        WebBrowser::SetViewFactory({});
        LoggedTest::TearDown();
    }
};

TEST_F(WebBrowserTest, ViewExistsOnlyWhileShown)
{
    WebBrowser browser("store");
    std::vector<std::string> urls;
    SignalSlotEntry entry;
    ASSERT_TRUE(browser.GetSignal("newurl", entry));
    boost::any_cast<SignalString*>(entry.mValue)->connect([&](const std::string& url) { urls.push_back(url); });
    EXPECT_EQ(browser.GetText(), "Loading...");
    EXPECT_EQ(browser.GetBackgroundColour(), juce::Colours::white);

    browser.SetUrl("https://example.org/a");
    EXPECT_EQ(browser.GetView(), nullptr) << "hidden: the url is only stored";
    browser.setSize(300, 200);
    browser.setVisible(true);
    ASSERT_NE(browser.GetView(), nullptr);
    EXPECT_EQ(browser.GetView()->GetComponent().getBounds(), juce::Rectangle<int>(0, 0, 300, 200));
    browser.LoadUrl("https://example.org/b", {"X-Test: 1"});
    EXPECT_EQ(urls, (std::vector<std::string>{"https://example.org/a", "https://example.org/b"}));
    EXPECT_EQ(CountMessages("[WebBrowser] Trying to load url https://example.org/b"), 1);

    browser.setVisible(false);
    EXPECT_EQ(browser.GetView(), nullptr);
    browser.setVisible(true);
    EXPECT_EQ(urls.back(), "https://example.org/b") << "showing again reloads the stored page";
}

TEST_F(WebBrowserTest, WithoutADisplayOrPermissionTheWidgetKeepsAViewThatLoadsNothing)
{
    WebBrowser::SetViewFactory({});
    WebBrowser::SetSystemViewAllowed(true);
    // JUCE's desktop connects once, when first used, and to ":0.0" when DISPLAY is unset: here
    // another test's X server, whose end would take this process down. It is made on this
    // run's display first; the widget's own check reads DISPLAY.
    juce::Desktop::getInstance();
    const char* saved = std::getenv("DISPLAY");
    const std::string display = saved != nullptr ? saved : "";
    unsetenv("DISPLAY");
    EXPECT_FALSE(WebBrowser::SystemViewAvailable());
    {
        WebBrowser browser("store");
        browser.SetUrl("https://example.org/c");
        browser.setSize(100, 50);
        browser.setVisible(true);
        auto* view = dynamic_cast<NullWebView*>(browser.GetView());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->GetLoadedUrls(), std::vector<std::string>{"https://example.org/c"});
        EXPECT_EQ(browser.GetText(), "Loading...");
    }
    if (saved != nullptr)
        setenv("DISPLAY", display.c_str(), 1);
    WebBrowser::SetSystemViewAllowed(false);

    // A program that has not allowed the system view gets the one that loads nothing, display
    // or not.
    WebBrowser browser("store");
    browser.setSize(100, 50);
    browser.setVisible(true);
    EXPECT_NE(dynamic_cast<NullWebView*>(browser.GetView()), nullptr);
}

// The system web view in a process of its own, in a process group of its own: the view is made,
// loads a page, is destroyed, and the process ends; nothing of the group may be left then (JUCE
// forks a helper for the view). Inside that process the test body shows the view.
constexpr const char* kRealViewRun = "HALX_REAL_WEB_VIEW_RUN";
constexpr const char* kRealViewCrash = "HALX_REAL_WEB_VIEW_CRASH";

std::vector<pid_t> ChildrenOfThisProcess()
{
    std::vector<pid_t> children;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::ifstream file(task.path() / "children");
        for (pid_t pid = 0; file >> pid;)
            children.push_back(pid);
    }
    return children;
}

// The processes of a group that still run (an ended process whose parent has not collected
// it is no longer running), as "pid name".
std::vector<std::string> RunningInGroup(pid_t group)
{
    std::vector<std::string> running;
    for (const auto& entry : std::filesystem::directory_iterator("/proc"))
    {
        std::ifstream file(entry.path() / "stat");
        std::string stat;
        if (!std::getline(file, stat))
            continue;
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(stat.substr(close + 1));
        char state = 0;
        long parent = 0;
        long processGroup = 0;
        fields >> state >> parent >> processGroup;
        if (processGroup == group && state != 'Z' && state != 'X')
            running.push_back(entry.path().filename().string() + " " + stat.substr(0, close + 1));
    }
    return running;
}

// With crash set, the process dies by SIGKILL while the view is up, closing nothing.
void ShowTheSystemView(const std::string& pageFile, bool crash)
{
    WebBrowser::SetSystemViewAllowed(true);
    if (!WebBrowser::SystemViewAvailable())
    {
        // A display that DISPLAY names but that did not open is a fault of the run (the parent
        // fails on this line), not a machine without the view.
        if (TestDisplay::Named() && juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            std::printf("%s\n", TestDisplay::Missing().c_str());
        else
            std::printf("no system web view here\n");
        return;
    }
    std::vector<std::string> loads;
    {
        juce::Component window;
        window.setSize(320, 240);
        window.addToDesktop(0);
        window.setVisible(true);
        WebBrowser browser("store");
        SignalSlotEntry entry;
        ASSERT_TRUE(browser.GetSignal("newurl", entry));
        boost::any_cast<SignalString*>(entry.mValue)->connect([&](const std::string& url) { loads.push_back(url); });
        browser.SetUrl("file://" + pageFile);
        browser.setBounds(0, 0, 320, 240);
        window.addChildComponent(browser);
        browser.setVisible(true);
        ASSERT_NE(dynamic_cast<VelmoraWebBrowserComponent*>(browser.GetView()), nullptr);
        EXPECT_FALSE(ChildrenOfThisProcess().empty()) << "the view's helper runs";
        for (int i = 0; i < 200 && loads.empty(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        if (crash)
        {
            std::printf("real web view shown, killing the process\n");
            std::fflush(stdout);
            raise(SIGKILL);
        }
        // The page's events have all arrived before the view goes (see SetSystemViewAllowed).
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1000);
        browser.setVisible(false); // the view goes with its helper
        EXPECT_EQ(browser.GetView(), nullptr);
        window.removeFromDesktop();
    }
    EXPECT_TRUE(ChildrenOfThisProcess().empty()) << "the helper has ended with the view";
    std::printf("real web view shown, %d page loads\n", static_cast<int>(loads.size()));
}

// Runs this test's body in a process of its own with the system view; checks that the process
// ends and nothing of its group is left.
void RunWithTheSystemView(const std::string& page, bool crash, const std::string& output);

TEST_F(WebBrowserTest, TheSystemViewLeavesNoProcessBehind)
{
    WebBrowser::SetViewFactory({});
    if (std::getenv(kRealViewRun) != nullptr)
    {
        ShowTheSystemView(std::getenv(kRealViewRun), std::getenv(kRealViewCrash) != nullptr);
        return;
    }
    const std::string page = mDir / "page.html";
    std::ofstream(page) << "<html><body>store</body></html>";
    for (const bool crash : {false, true})
    {
        SCOPED_TRACE(crash ? "the process killed with the view up" : "the view closed");
        RunWithTheSystemView(page, crash, mDir / (crash ? "crash.txt" : "run.txt"));
    }
}

void RunWithTheSystemView(const std::string& page, bool crash, const std::string& output)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string filter = "--gtest_filter=WebBrowserTest.TheSystemViewLeavesNoProcessBehind";
    // What GTK and WebKit keep until the end of a process is theirs: no leak report from it.
    std::vector<std::string> environment;
    std::string sanitizerOptions = "ASAN_OPTIONS=detect_leaks=0";
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text = *entry;
        if (text.rfind("ASAN_OPTIONS=", 0) == 0)
            sanitizerOptions = text + ":detect_leaks=0";
        else
            environment.push_back(text);
    }
    environment.push_back(sanitizerOptions);
    environment.push_back(std::string(kRealViewRun) + "=" + page);
    if (crash)
        environment.push_back(std::string(kRealViewCrash) + "=1");
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self.c_str(), &files, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    ASSERT_EQ(spawned, 0);

    int status = 0;
    bool ended = false;
    for (int i = 0; i < 1200 && !ended; ++i) // a minute at most
    {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // WebKit's own helper processes (network, web content) end by themselves once the view's
    // helper has gone, a moment later: the group must be empty after that grace.
    std::vector<std::string> leftOver = RunningInGroup(pid);
    for (int i = 0; i < 200 && !leftOver.empty(); ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        leftOver = RunningInGroup(pid);
    }
    // Whatever happened, nothing of the group outlives the test.
    kill(-pid, SIGKILL);
    if (!ended)
        waitpid(pid, &status, 0);
    std::ifstream file(output);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(ended) << "the process with the web view did not end:\n" << text;
    EXPECT_TRUE(leftOver.empty()) << "left running: " << ::testing::PrintToString(leftOver);
    if (text.find("no system web view here") != std::string::npos)
        GTEST_SKIP() << "no DISPLAY or no WebKitGTK";
    EXPECT_NE(text.find("real web view shown"), std::string::npos) << text;
    if (crash)
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << text;
    else
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
}

TEST(PanelRegistrationTest, RegistersEveryPanelWidget)
{
    ComponentRegistry& registry = ComponentRegistry::Instance();
    RegisterPanelWidgets(registry);
    for (const char* name : {"logger_output", "vumeter", "paramtext", "resizablecornercomponent", "sclist",
                             "file_navigator", "zoomablecomponent", "vellon-wavedrawer", "webbrowser"})
        EXPECT_TRUE(registry.Has(name)) << name;
    UIBuilderContext context;
    GuiTest::XmlFragment fragment(R"(<webbrowser/>)");
    auto created = registry.Create("webbrowser", fragment.Root(), "web", context);
    EXPECT_NE(dynamic_cast<WebBrowser*>(created.get()), nullptr);
    registry.ResetToStandIns();
}

} // namespace
