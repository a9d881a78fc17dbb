// The edit controller's editor: the view around the product GUI, the GUI slots built into a
// small main GUI, and the lifetimes of view, root, builders and slot trees in every order.
#include "wrapperlib/src/vst3/tests/controllertestsupport.h"
#include "src/controller/gui/halxuibuilder.h"
#include "src/halxcontroller.h"
#include "wrapperlib/src/vst3/tests/vst3testhost.h"

#include "basictools/resources.h"
#include "jucevelmoralib/src/dirovirarizov/tests/guitestsupport.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"
#include "wrapperlib/src/gui/jucedbaseview.h"
#include "wrapperlib/src/gui/jucedviewcomp.h"
#include "wrapperlib/src/presets/controllerpresetservices.h"
#include "wrapperlib/src/presets/presetmanager.h"
#include "wrapperlib/src/vst3/nkshostnotifier.h"
#include "wrapperlib/tests/wrappertestsupport.h"

#include <pluginterfaces/gui/iplugview.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

using namespace Steinberg;
using namespace Velmora;
using namespace Velmora::WrapperLib;
using JuceVelmoraLib::SmartComponent;
using JuceVelmoraLib::ViewComp;
namespace fs = std::filesystem;
using ControllerTest::OnMessageThread;

// The call runs during static initialisation, ahead of every test body and of the fixture's SetUp.
const fs::path kUserData = ControllerTest::MakeUserDataFolder("halx_editor_user_");

// A main GUI with the two slot views and their toolbar containers, and one slot instrument
// GUI ("EdFixt") with its toolbar parts, its message manager and a connection from the main
// root view into its tree.
struct GuiFixtures
{
    // Writes three GUI descriptions into a folder of its own, then puts that folder on the
    // resource search path so that controllers find them by bare file name. The process id keeps
    // parallel runs apart, and remove_all clears what an earlier process with the same id may have
    // left.
    GuiFixtures()
    {
        mFolder = fs::temp_directory_path() / ("halx_editor_gui_" + std::to_string(::getpid()));
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement. Slot 1 has a view and toolbar containers, slot 2 a view alone. The colour
        // constant is what the slot test later expects as the background of its buttons.
        std::ofstream(mFolder / "edmain_gui.xml") << R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <constants><color name="BROWSER_RL_BG_COLOR" value="ff123456"/></constants>
  <components x="0" y="0" w="800" h="600">
    <component title="Slot 1 Toolbar_Specific" x="0" y="0" w="400" h="40"/>
    <component title="Slot 1 Toolbar_bottom_Specific" x="0" y="560" w="300" h="40"/>
    <component title="Toolbar_bottom_Instruments_1" x="400" y="560" w="300" h="40"/>
    <component title="Slot 1 View" x="0" y="40" w="800" h="500"/>
    <component title="Slot 2 View" x="0" y="40" w="800" h="500"/>
  </components>
</rootnode>
)";
        // Positions and sizes here differ on purpose from those the slot test expects after the
        // move: Toolbar_Specific starts at x 120 and its buttons are 80 by 44, so a part that was
        // merely re-parented would be noticed.
        std::ofstream(mFolder / "EdFixt_gui.xml") << R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <components x="0" y="0" w="700" h="450">
    <component title="toolbarfile" x="0" y="0" w="700" h="50">
      <component title="Toolbar_BG" x="0" y="0" w="700" h="50">
        <component title="Toolbar_Specific" x="120" y="3" w="300" h="44">
          <button title="Fixt Play" x="10" y="0" w="80" h="44" text="Play"/>
          <button title="Fixt Stop" x="100" y="0" w="80" h="44" text="Stop"/>
        </component>
      </component>
    </component>
    <component title="bottomtoolbarfile" x="0" y="400" w="700" h="50">
      <component title="Toolbar_bottom_BG" x="0" y="0" w="700" h="50">
        <component title="Toolbar_bottom_Specific" x="50" y="0" w="250" h="40"/>
      </component>
    </component>
    <component title="Fixt Panel" x="0" y="50" w="700" h="350"/>
  </components>
  <sharedcomponents><messagemanager/></sharedcomponents>
  <actions>
    <connect title="c1" src="View Component" signal="GuiLoaded" dest="Fixt Panel" slot="OpenComponentVoid"/>
  </actions>
</rootnode>
)";
        // The component tag is never closed, so an XML parser has to reject the file. It exists
        // and can be opened, which makes this a different failure from a missing description.
        std::ofstream(mFolder / "EdBroken_gui.xml") << "<rootnode><components><component title='x'";
        Resources::GetInstance()->AddNewResourcesPath(mFolder.string() + "/");
    }
    // Runs when the function-local static below is destroyed at process exit, after the last test.
    ~GuiFixtures() { fs::remove_all(mFolder); }
    fs::path mFolder;
};

GuiFixtures& Fixtures()
{
    // Built on the first call and shared by every later test in the process. A test that adds a
    // file to the folder therefore has to remove it again, or the tests after it would find it
    // too.
    static GuiFixtures fixtures;
    return fixtures;
}

// The product controller on the bundle's own resources; the main GUI file may be replaced.
class EditorController : public Halx::HalxController
{
public:
    // Sets up file names and preset services before the host calls initialize. An empty
    // guiFileName leaves the GUI file that InitFileNames chose.
    explicit EditorController(const std::string& guiFileName = {})
    {
        Resources::GetInstance()->AddNewResourcesPath(std::string(HALX_BUNDLE_DIR) + "/Contents/Resources/");
        InitFileNames("halcyonx_vst3.xml");
        // The replacement comes after InitFileNames so that the call cannot overwrite it.
        if (!guiFileName.empty())
            mGUIFileName = guiFileName;
        // The raw pointer is taken before the move, because the unique_ptr is empty afterwards.
        // SetServices receives the ownership; mServices is a plain observer that tests use to
        // reach the preferences and must not delete.
        auto services = std::make_unique<ControllerPresetServices>(*this);
        mServices = services.get();
        SetServices(std::move(services));
    }
    ControllerPresetServices* mServices = nullptr;
};

// A VST2 host that answers every capability query with `answer`.
std::intptr_t gCanDoAnswer = 0;
// A plain function, because the notifier takes a C-style callback with no place for captured
// state; the answer therefore lives in a global. Opcodes other than 37 get 0, and the effect
// pointer is ignored, so a null one will do.
std::intptr_t CanDoHost(AEffect*, int opcode, int, std::intptr_t, void*, float)
{
    return opcode == 37 ? gCanDoAnswer : 0;
}

// Each test gets a new host object and makes its own controller and views. The two ViewComp
// providers are process-wide, so they are saved before a test and put back after it. A test ends
// by releasing its view, terminating the controller on the message thread and dropping its
// reference, unless the order itself is under test.
class ControllerEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The result is not needed: the call makes sure that the files and the search path exist
        // before a controller is constructed.
        Fixtures();
        mHost = new PluginTest::HostApplication();
        mSavedArea = ViewComp::UserAreaProvider();
        mSavedScale = ViewComp::DisplayScaleProvider();
    }
    void TearDown() override
    {
        // TearDown also runs after a fatal assertion has left the test body early. A provider that
        // captures a local of that body by reference is thus replaced even when the test did not
        // get as far as doing so.
        ViewComp::UserAreaProvider() = mSavedArea;
        ViewComp::DisplayScaleProvider() = mSavedScale;
        mHost->release();
    }
    // A controller given to the host (its first reference is the test's).
    EditorController* Start(const std::string& guiFileName = {})
    {
        auto* controller = new EditorController(guiFileName);
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and does not
        // compile in a function that returns a pointer.
        EXPECT_EQ(controller->initialize(mHost), kResultOk);
        return controller;
    }
    // A view as a host opens it: made, then asked for its size (which makes its GUI).
    IPlugView* CreateView(EditorController& controller)
    {
        // Stays null when the controller refuses a view, and callers check for that. The variable
        // is captured by reference and read right after the lambda, so this relies on
        // OnMessageThread coming back only when the work is done.
        IPlugView* view = nullptr;
        OnMessageThread([&] {
            view = controller.createView(Vst::ViewType::kEditor);
            ViewRect size;
            if (view != nullptr)
                view->getSize(&size);
        });
        return view;
    }
    static void Release(IPlugView* view)
    {
        OnMessageThread([&] { view->release(); });
    }

    PluginTest::HostApplication* mHost = nullptr;
    std::function<juce::Rectangle<int>(juce::Point<int>)> mSavedArea;
    std::function<float(juce::Point<int>)> mSavedScale;
};

// Writes a PNG into the test output folder for a person to look at; no assertion reads it. It
// paints a component, so both callers run it on the message thread.
void SavePicture(juce::Component& component, const std::string& name)
{
    const juce::Image image = GuiTest::PaintToImage(component);
    juce::File file(std::string(HALX_TEST_OUTPUT_DIR) + "/" + name);
    // A juce::FileOutputStream opened on an existing file continues at its end, so without the
    // delete a second run would append a new picture behind the old one.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat().writeImageToStream(image, stream);
}

// --- the view -------------------------------------------------------------------------------

TEST_F(ControllerEditor, CreateViewBuildsTheProductGuiOnceAndWrapsItInEveryNewView)
{
    WrapperTest::LogCapture log({"gui", "description", "internal", "init", "exit"});
    EditorController* c = Start();
    IPlugView* first = CreateView(*c);
    ASSERT_NE(first, nullptr) << log.All();
    // Root and builder are remembered by address; the second half of the test compares them to
    // show that the same objects serve the next view.
    JucedViewComp* root = c->GetRootView();
    auto* builder = c->GetUIBuilder(0);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(builder, nullptr);
    EXPECT_EQ(builder->GetLastError(), "") << log.All();
    EXPECT_NE(dynamic_cast<Halx::HalxUIBuilder*>(builder), nullptr) << "the product's builder";
    EXPECT_EQ(c->GetPlugView(), first);
    EXPECT_TRUE(c->GetPlugView()->IsGuiLoaded());
    EXPECT_FALSE(c->HasNKSColorUpdater()) << "a plain VST3 host has no NKS extension";
    EXPECT_FALSE(builder->GetContext().mNksHost);
    ViewRect size;
    ASSERT_EQ(first->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), root->getWidth());
    EXPECT_GT(size.getWidth(), 0);
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), BaseController::GetSharedLookAndFeel())
        << "the desktop made for the editor takes the controllers' look and feel";
    OnMessageThread([&] { SavePicture(*c->GetPlugView(), "controller_editor_product.png"); });

    // The host's last reference goes here. What follows checks both directions of the link: the
    // controller has no view any more, and the root, which lives on, has no host.
    Release(first);
    EXPECT_EQ(c->GetPlugView(), nullptr) << "the view's end is told to the controller";
    EXPECT_EQ(root->GetHost(), nullptr) << "the root is detached from the view that went";

    IPlugView* second = CreateView(*c);
    ASSERT_NE(second, nullptr);
    // Compared with null and not with the first view: the first one is freed, so the allocator may
    // hand out its address again and a difference proves nothing.
    EXPECT_NE(static_cast<void*>(c->GetPlugView()), nullptr);
    EXPECT_EQ(c->GetRootView(), root) << "the built GUI is reused";
    EXPECT_EQ(c->GetUIBuilder(0), builder);
    // The root kept from the first view must now point at the second. The cast converts to the
    // base class that GetHost is compared as.
    EXPECT_EQ(root->GetHost(), static_cast<JuceVelmoraLib::BaseView*>(c->GetPlugView()));
    Release(second);
    OnMessageThread([&] { c->terminate(); });
    c->release();
}

// Without a display named there is no editor: JUCE would connect to ":0.0", anyone's display.
TEST_F(ControllerEditor, WithoutADisplayNamedThereIsNoView)
{
    EditorController* c = Start();
    // Copied into a string, because the pointer from getenv may no longer be valid once the
    // environment is changed below.
    const std::string saved = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    // The cast gives both list elements the same type; a bare nullptr beside a string literal
    // would not let the loop deduce one.
    for (const char* value : {static_cast<const char*>(nullptr), ""})
    {
        SCOPED_TRACE(value == nullptr ? "DISPLAY unset" : "DISPLAY empty");
        if (value == nullptr)
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", value, 1);
        IPlugView* view = CreateView(*c);
        EXPECT_EQ(view, nullptr);
        // Reached with a view only when the expectation above has failed; releasing it lets the
        // second value and the clean-up still run.
        if (view != nullptr)
            Release(view);
        EXPECT_EQ(c->GetPlugView(), nullptr);
    }
    if (!saved.empty())
        setenv("DISPLAY", saved.c_str(), 1);
    OnMessageThread([&] { c->terminate(); });
    c->release();
}

// Hosts make a view only to learn whether there is an editor (Ardour does, twice a plug-in, as
// a session loads): no GUI is built for it, and one opened later is built as before.
TEST_F(ControllerEditor, AViewMadeAndReleasedWithoutASizeQueryBuildsNoGui)
{
    EditorController* c = Start();
    IPlugView* probe = nullptr;
    // Calls createView directly and not through the fixture's CreateView, which would also call
    // getSize and so build the GUI this test wants absent.
    OnMessageThread([&] { probe = c->createView(Vst::ViewType::kEditor); });
    ASSERT_NE(probe, nullptr);
    // The platform question is one a probing host may ask, and it has to be answered without a
    // GUI; the two checks after it show that it triggered no build.
    EXPECT_EQ(probe->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
    EXPECT_EQ(c->GetRootView(), nullptr);
    EXPECT_EQ(c->GetUIBuilder(0), nullptr);
    Release(probe);
    EXPECT_EQ(c->GetPlugView(), nullptr);
    EXPECT_EQ(c->GetRootView(), nullptr) << "nothing built for the probe";

    IPlugView* view = CreateView(*c);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(c->GetRootView(), nullptr);
    EXPECT_TRUE(c->GetPlugView()->IsGuiLoaded());
    EXPECT_EQ(c->GetRootView()->GetHost(), static_cast<JuceVelmoraLib::BaseView*>(c->GetPlugView()));
    ViewRect size;
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), c->GetRootView()->getWidth());
    Release(view);
    OnMessageThread([&] { c->terminate(); });
    c->release();
}

// A failed load is not a failed view: the host still gets one, with a root behind it. The failure
// shows in three places, namely the log, the error text of builder 0 and the red layer painted
// over the root.
TEST_F(ControllerEditor, AMissingGuiFileGivesAViewWithTheWashAndTheBuildersError)
{
    WrapperTest::LogCapture log({"gui", "description", "internal"});
    EditorController* c = Start("nothere_gui.xml");
    IPlugView* view = CreateView(*c);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(log.Contains("[XML] File not found nothere_gui.xml")) << log.All();
    // The comparison is exact, including the space at the end of the message.
    EXPECT_EQ(c->GetGuiErrorText(0), "[XML] File not existing ");
    EXPECT_FALSE(c->GetPlugView()->IsGuiLoaded());
    // No slot GUI has been built, so there is no builder at index 1. The call throws instead of
    // returning an empty text, which would read as "no error".
    EXPECT_THROW(c->GetGuiErrorText(1), std::runtime_error);
    try
    {
        c->GetGuiErrorText(2);
    }
    catch (const std::runtime_error& error)
    {
        // EXPECT_THROW does not look at the message, so this index is tried by hand to check that
        // the text names it.
        EXPECT_STREQ(error.what(), "No UI builder available for this slot idx: 2");
    }
    OnMessageThread([&] {
        JucedBaseView& v = *c->GetPlugView();
        // The root has to follow the view to the same bounds at the origin. Only then is pixel
        // (20, 15) the same spot in the picture of the view and in the picture of the root.
        v.setSize(40, 30);
        const juce::Image image = GuiTest::PaintToImage(v);
        // The root's own paint, under the wash.
        ASSERT_EQ(c->GetRootView()->getBounds(), juce::Rectangle<int>(0, 0, 40, 30));
        // The expected colour is worked out from the root's own pixel, so the test does not depend
        // on what the root paints. Alpha 0x5C is 92 of 255, about 36%: over opaque black the
        // result would have a red of about 92.
        const juce::Colour washed = GuiTest::PaintToImage(*c->GetRootView())
                                        .getPixelAt(20, 15)
                                        .overlaidWith(juce::Colour(0x5CFF0000u));
        const juce::Colour seen = image.getPixelAt(20, 15);
        // Compared channel by channel with a tolerance of 2, since painting and overlaidWith may
        // round the blend differently.
        for (const auto& [a, b] : {std::pair<int, int>{seen.getAlpha(), washed.getAlpha()},
                                   {seen.getRed(), washed.getRed()},
                                   {seen.getGreen(), washed.getGreen()},
                                   {seen.getBlue(), washed.getBlue()}})
            EXPECT_NEAR(a, b, 2) << "the not-loaded wash";
        const juce::Colour under = GuiTest::PaintToImage(*c->GetRootView()).getPixelAt(20, 15);
        EXPECT_GT(seen.getRed(), under.getRed()) << "the wash is red";
    });
    Release(view);
    OnMessageThread([&] { c->terminate(); });
    c->release();
}

// Runs the same steps twice with a new controller, first without a stored "GUI Size" and then with
// one. The preference is set after initialize but before the view, because the resolution is
// chosen when the GUI is built.
TEST_F(ControllerEditor, TheScreenChoosesTheSizeOnlyWithoutAStoredGuiSize)
{
    for (const bool stored : {false, true})
    {
        EditorController* c = Start();
        if (stored)
            c->mServices->GetPreferences().GetGuiPrefs()["GUI Size"] = 1.0f;
        else
            c->mServices->GetPreferences().GetGuiPrefs().erase("GUI Size");
        int asked = 0;
        // With a stored size the screen is one that only 85% fits: a choice made from the screen
        // would show. (The view's size updater asks for the screen too, on its timer, so the
        // calls are not counted there.)
        ViewComp::UserAreaProvider() = [&asked, stored](juce::Point<int>) {
            ++asked;
            // By the arithmetic further down, 700 - 2 * 4 - 23 = 669 high takes 85% (663) but not
            // 100% (780). A result of "85%" would therefore betray that the screen was used in
            // spite of the stored size.
            return stored ? juce::Rectangle<int>(0, 0, 1024, 700) : juce::Rectangle<int>(0, 0, 1920, 1080);
        };
        IPlugView* view = CreateView(*c);
        ASSERT_NE(view, nullptr);
        // A copy of the string, so the checks do not depend on the builder's context.
        const std::string resolution = c->GetUIBuilder(0)->GetContext().mCurrentResolution;
        if (stored)
        {
            EXPECT_NE(resolution, "85%") << "the stored size, not the screen's";
        }
        else
        {
            EXPECT_GT(asked, 0);
            // 1080 - 2 * 4 - 23 = 1049 high: 150% (1170) does not fit, 125% (975) does.
            EXPECT_TRUE(resolution == "125%" || resolution == "100%") << resolution;
        }
        // The lambda holds asked by reference, and asked ends with this pass of the loop. The
        // provider is put back while the variable still exists, before the view is released.
        ViewComp::UserAreaProvider() = mSavedArea;
        Release(view);
        OnMessageThread([&] { c->terminate(); });
        c->release();
    }
}

TEST_F(ControllerEditor, AnNksHostGetsTheColourTimerAndTheFlag)
{
    EditorController* c = Start();
    // Set before the notifier is constructed, so that it gets a yes whether it asks at once or
    // later.
    gCanDoAnswer = 1;
    NKSHostNotifier notifier(nullptr, &CanDoHost);
    // The notifier is handed over before the view is made, since the builder's context takes its
    // NKS flag while the GUI is built. The controller gets a plain pointer to a local of this
    // test.
    c->SetNKSHostNotifier(&notifier);
    IPlugView* view = CreateView(*c);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(c->HasNKSColorUpdater());
    EXPECT_TRUE(c->GetUIBuilder(0)->GetContext().mNksHost);
    Release(view);
    // The updater goes with the view although the notifier is still set at this point.
    EXPECT_FALSE(c->HasNKSColorUpdater());
    c->SetNKSHostNotifier(nullptr);
    // The answer is global and would otherwise carry over into later tests.
    gCanDoAnswer = 0;
    OnMessageThread([&] { c->terminate(); });
    c->release();
}

TEST_F(ControllerEditor, EditorDestroyedWithANullViewStillForgetsAndDetaches)
{
    WrapperTest::LogCapture log({"gui", "exit"});
    EditorController* c = Start("edmain_gui.xml");
    IPlugView* view = CreateView(*c);
    ASSERT_NE(view, nullptr);
    // The view is still alive and referenced here. The controller must drop its pointer, detach
    // the root and remove the size updater from its own state, without help from the null
    // argument.
    OnMessageThread([&] { c->editorDestroyed(nullptr); });
    EXPECT_TRUE(log.Contains("inView is null"));
    EXPECT_EQ(c->GetPlugView(), nullptr);
    EXPECT_EQ(c->GetRootView()->GetHost(), nullptr);
    EXPECT_EQ(c->GetRootView()->GetSizeUpdater(), nullptr);
    // Cleared so that the message expected next can come only from the release that follows.
    log.Clear();
    Release(view); // the view's own end finds nothing left to forget
    EXPECT_TRUE(log.Contains("mPlugView already destroyed and null"));
    OnMessageThread([&] { c->terminate(); });
    c->release();
}

// --- the slot GUIs ------------------------------------------------------------------------------

TEST_F(ControllerEditor, ASlotGuiMovesItsToolbarsIntoTheMainGuiAndTakesThemBack)
{
    WrapperTest::LogCapture log({"gui", "description"});
    EditorController* c = Start("edmain_gui.xml");
    IPlugView* view = CreateView(*c);
    ASSERT_NE(view, nullptr);
    // An ASSERT inside the lambda returns from the lambda alone, so the release, terminate and
    // final release after it still run when a check fails.
    OnMessageThread([&] {
        ASSERT_TRUE(c->BuildSlotViews(1, "EdFixt", false)) << log.All();
        JucedViewComp& root = *c->GetRootView();
        SmartComponent* container = root.FindSmartChild("Slot 1 Toolbar_Specific", true);
        ASSERT_NE(container, nullptr);
        SmartComponent* part = container->FindSmartChild("Toolbar_Specific", false);
        ASSERT_NE(part, nullptr) << "the top part is in the main GUI";
        // The part stood at x 120 in its own description; inside the container it starts at the
        // left edge.
        EXPECT_EQ(part->getX(), 0);
        for (const char* name : {"Fixt Play", "Fixt Stop"})
        {
            auto* button = dynamic_cast<JuceVelmoraLib::Button*>(part->FindSmartChild(name, false));
            ASSERT_NE(button, nullptr) << name;
            // The file gives the buttons y 0 and 80 by 44. In the main GUI they are 30 by 30 at y
            // 5, and 5 + 30 + 5 is the 40 of the container's height.
            EXPECT_EQ(button->getY(), 5) << name;
            EXPECT_EQ(button->getWidth(), 30) << name;
            EXPECT_EQ(button->getHeight(), 30) << name;
            // EdFixt_gui.xml defines no colours, so this value has to come from
            // BROWSER_RL_BG_COLOR in the main GUI's description.
            EXPECT_EQ(button->GetBackgroundColour().getARGB(), 0xff123456u) << name;
        }
        SmartComponent* bottom = root.FindSmartChild("Slot 1 Toolbar_bottom_Specific", true);
        ASSERT_NE(bottom->FindSmartChild("Toolbar_bottom_Specific", false), nullptr);
        // The container itself is resized: 300 wide in the main description, now 249, one less
        // than the 250 of the part it received.
        EXPECT_EQ(bottom->getWidth(), 249);
        // Builder 0 belongs to the main GUI and builder 1 to slot 1. The message manager is
        // declared by the slot's description but has to sit in a container of the main GUI.
        SmartComponent* messages = c->GetUIBuilder(1)->GetMessageManager();
        ASSERT_NE(messages, nullptr);
        EXPECT_EQ(messages->getParentComponent(), root.FindSmartChild("Toolbar_bottom_Instruments_1", true));
        SmartComponent* slotView = root.FindSmartChild("Slot 1 View", true);
        ASSERT_EQ(slotView->GetSmartChildren().size(), 1u);
        EXPECT_EQ(slotView->GetSmartChildren().front().mName, "Slot 1 View Comp");
        SavePicture(*c->GetPlugView(), "controller_editor_slot.png");

        // From here on part, the buttons and messages must not be touched, as they went with the
        // slot GUI. The containers and slotView belong to the main tree and stay valid.
        c->UnloadSlotGui(1);
        EXPECT_EQ(c->GetUIBuilder(1), nullptr);
        EXPECT_TRUE(slotView->GetSmartChildren().empty());
        EXPECT_TRUE(container->GetSmartChildren().empty()) << "the part went back and was deleted with the slot GUI";
        EXPECT_TRUE(bottom->GetSmartChildren().empty());
        // The root's signal that reached into the slot GUI reaches nothing freed.
        root.NotifyGuiLoaded();
        // The main description makes no GuiLoaded connection of its own, so a record with that
        // name could only be the one the slot's "c1" connect added to the root.
        for (const auto& [key, connection] : root.GetConnections())
            EXPECT_NE(key.mSignalName, "GuiLoaded") << "no record into the slot GUI is left";
        // Built again, twice: the old tree goes each time.
        ASSERT_TRUE(c->BuildSlotViews(1, "EdFixt", false));
        // No unload in between: building over an occupied slot has to remove the earlier tree and
        // its connections itself. The signal fired afterwards would reach a freed panel if a stale
        // connection were left.
        ASSERT_TRUE(c->BuildSlotViews(1, "EdFixt", false));
        root.NotifyGuiLoaded();
    });
    Release(view);
    // Terminate with slot 1 built and no editor.
    OnMessageThread([&] { c->terminate(); });
    c->release();
}

TEST_F(ControllerEditor, ASlotGuiThatFailsSendsSlotBuildGuiFailedWithTheSlotIndex)
{
    WrapperTest::LogCapture log({"gui"});
    EditorController* c = Start("edmain_gui.xml");
    IPlugView* view = CreateView(*c);
    ASSERT_NE(view, nullptr);
    // Declared outside the lambda because the signal handler keeps a reference to it and stays
    // connected until the controller is torn down.
    std::vector<int> failed;
    OnMessageThread([&] {
        JuceVelmoraLib::DirovirarizOV::SignalSlotEntry entry;
        ASSERT_TRUE(c->GetRootView()->GetSignal("SlotBuildGuiFailed", entry));
        // The entry carries its signal as a boost::any, and the cast throws if the stored type is
        // not exactly SignalInt*.
        boost::any_cast<JuceVelmoraLib::DirovirarizOV::SignalInt*>(entry.mValue)->connect([&](int slot) {
            failed.push_back(slot);
        });
        PresetManager* manager = c->GetPresetManager();
        ASSERT_NE(manager, nullptr);
        // A catalogue instrument whose GUI description is not there.
        JuceVelmoraLib::PresetDataId slotEntry;
        slotEntry.mInstrumentIndex = 2;
        ASSERT_FALSE(JuceVelmoraLib::GetInstrumentDisplayName(2).empty());
        // Written straight into the manager's state, so no preset has to be loaded. With one
        // entry, slot 1 is the only slot the preset describes.
        manager->mState.mPreset.mSlots = {slotEntry};
        c->BuildSlotGui(1);
        // BuildSlotGui counts slots from 1 while the signal carries an index from 0: a call with 1
        // reports 0.
        EXPECT_EQ(failed, std::vector<int>{0});
        EXPECT_TRUE(log.Contains("Building gui failed for " + JuceVelmoraLib::GetInstrumentDisplayName(2)));
        EXPECT_EQ(c->GetGuiInstrument(1), "");
        c->BuildSlotGui(2); // the preset has one slot: nothing happens
        EXPECT_EQ(failed, std::vector<int>{0});
        // A description that does not parse fails the same way and leaves no slot tree.
        EXPECT_FALSE(c->BuildSlotViews(2, "EdBroken", false));
        // Unloading after a failed build must cope with a slot that was never completed and leave
        // the slot view empty.
        c->UnloadSlotGui(2);
        EXPECT_TRUE(c->GetRootView()->FindSmartChild("Slot 2 View", true)->GetSmartChildren().empty());
    });
    Release(view);
    OnMessageThread([&] { c->terminate(); });
    c->release();
}

// --- lifetimes ------------------------------------------------------------------------------------

TEST_F(ControllerEditor, TheHostOwnsTheViewInEveryOrderOfTerminateAndRelease)
{
    enum Order
    {
        kReleaseThenTerminate,
        kTerminateThenRelease,
        kTerminateThenReleaseControllerThenView
    };
    // Every order gets its own controller and view, with slot 1 built, so that the slot's parts
    // are inside the main GUI when teardown starts.
    for (const Order order : {kReleaseThenTerminate, kTerminateThenRelease, kTerminateThenReleaseControllerThenView})
    {
        SCOPED_TRACE(order);
        EditorController* c = Start("edmain_gui.xml");
        IPlugView* view = CreateView(*c);
        ASSERT_NE(view, nullptr);
        OnMessageThread([&] { ASSERT_TRUE(c->BuildSlotViews(1, "EdFixt", false)); });
        // A reference count can be read only from what addRef or release returns. The pair goes
        // from 1 to 2 and back, and the 1 returned shows that the controller keeps no reference of
        // its own.
        view->addRef();
        EXPECT_EQ(view->release(), 1u) << "the host holds the only reference";
        switch (order)
        {
        case kReleaseThenTerminate:
            Release(view);
            OnMessageThread([&] { EXPECT_EQ(c->terminate(), kResultOk); });
            c->release();
            break;
        case kTerminateThenRelease:
            OnMessageThread([&] { EXPECT_EQ(c->terminate(), kResultOk); });
            // terminate deletes the root under a view that is still open, so the view has to
            // manage without it until the host lets go.
            EXPECT_EQ(c->GetRootView(), nullptr);
            EXPECT_NE(c->GetPlugView(), nullptr) << "terminate leaves the host's view alone";
            Release(view);
            // Even a terminated controller is told of the view's end and forgets it.
            EXPECT_EQ(c->GetPlugView(), nullptr);
            c->release();
            break;
        case kTerminateThenReleaseControllerThenView:
            OnMessageThread([&] { EXPECT_EQ(c->terminate(), kResultOk); });
            // This gives up the test's own reference, so c is not used again; the view's reference
            // is what keeps the object alive until the next call.
            c->release(); // the view still holds the controller
            // The host's thread: the controller ends with the view, and its message thread stops.
            view->release();
            break;
        }
    }
}

} // namespace

namespace {

// --- slot instruments -------------------------------------------------------------------------

TEST_F(ControllerEditor, AParameterFileThatDoesNotParseKeepsTheSlotsInstrumentAndIsTriedAgain)
{
    // Parameter files are looked up by the instrument's display name, so the names come from the
    // catalogue and are checked for being non-empty before they become file names.
    const std::string good = JuceVelmoraLib::GetInstrumentDisplayName(2);
    const std::string bad = JuceVelmoraLib::GetInstrumentDisplayName(3);
    ASSERT_FALSE(good.empty());
    ASSERT_FALSE(bad.empty());
    // The product's own description serves as a parameter file known to parse. It goes into the
    // fixture folder, which is already on the search path.
    fs::copy_file(std::string(HALX_BUNDLE_DIR) + "/Contents/Resources/halcyonx_vst3.xml",
                  Fixtures().mFolder / (good + ".xml"), fs::copy_options::overwrite_existing);
    std::ofstream(Fixtures().mFolder / (bad + ".xml")) << "<rootnode><vst><param name='x'";
    WrapperTest::LogCapture log({"param", "audio_engine"});
    EditorController* c = Start("edmain_gui.xml");
    OnMessageThread([&] {
        // The return value is 0 here and also for the broken file below, so it does not tell
        // success from failure; the slot's state has to be checked instead.
        EXPECT_EQ(c->LoadSlotInstrument(1, 2), 0);
        ASSERT_EQ(c->GetSlotParamFileInstrument(1), good);
        ASSERT_EQ(c->GetSlotInstrumentIndex(1), 2);
        const std::uint32_t firstSlotParam = InternalParamIds::MakeParamId(1, 0, false);
        ASSERT_NE(c->FindParam(firstSlotParam), nullptr);
        // The count with the good instrument is the baseline. Together with the lookup by id it
        // shows that a failed load neither removes nor adds parameters.
        const std::uint32_t count = c->GetParamDescProxy().GetNbVstParams(1);

        // The second pass matters as much as the first: if the failed choice were remembered as
        // current, choosing it again would be skipped and the file not read.
        for (int attempt = 1; attempt <= 2; ++attempt)
        {
            SCOPED_TRACE(attempt);
            EXPECT_EQ(c->LoadSlotInstrument(1, 3), 0);
            EXPECT_EQ(c->GetSlotParamFileInstrument(1), good) << "the old instrument stays";
            EXPECT_EQ(c->GetSlotInstrumentIndex(1), 2);
            EXPECT_NE(c->FindParam(firstSlotParam), nullptr) << "with its parameters";
            EXPECT_EQ(c->GetParamDescProxy().GetNbVstParams(1), count);
            EXPECT_EQ(log.All().find("has not been parsed correctly") != std::string::npos, true);
        }
        // Choosing it again tried the file again.
        const std::string all = log.All();
        // Counts the message in the whole log, resuming one character after each hit. The check
        // inside the loop would pass on the second attempt with the first attempt's message; the
        // total of 2 shows that both attempts read the file.
        std::size_t tries = 0;
        for (std::size_t at = all.find("has not been parsed correctly"); at != std::string::npos;
             at = all.find("has not been parsed correctly", at + 1))
            ++tries;
        EXPECT_EQ(tries, 2u);
    });
    OnMessageThread([&] { c->terminate(); });
    c->release();
    // The folder is shared with the other tests, which would otherwise find a parameter file for
    // these instruments.
    fs::remove(Fixtures().mFolder / (good + ".xml"));
    fs::remove(Fixtures().mFolder / (bad + ".xml"));
}

// Choosing the current instrument again has two halves: the parameters stay the same objects, but
// the choice is still posted.
TEST_F(ControllerEditor, TheSameInstrumentAgainKeepsTheSlotAndPostsTheChoiceAgain)
{
    const std::string name = JuceVelmoraLib::GetInstrumentDisplayName(2);
    ASSERT_FALSE(name.empty());
    fs::copy_file(std::string(HALX_BUNDLE_DIR) + "/Contents/Resources/halcyonx_vst3.xml",
                  Fixtures().mFolder / (name + ".xml"), fs::copy_options::overwrite_existing);
    WrapperTest::LogCapture log({"param", "audio_engine"});
    EditorController* c = Start("edmain_gui.xml");
    OnMessageThread([&] {
        const std::uint32_t firstSlotParam = InternalParamIds::MakeParamId(1, 0, false);
        EXPECT_EQ(c->LoadSlotInstrument(1, 2), 0);
        // Kept by address, so that parameters rebuilt with the same ids would be told apart from
        // the ones already there.
        BaseParameter* const before = c->FindParam(firstSlotParam);
        ASSERT_NE(before, nullptr);
        EXPECT_EQ(c->LoadSlotInstrument(1, 2), 0);
        EXPECT_EQ(c->FindParam(firstSlotParam), before) << "the slot's parameters are not made again";
        EXPECT_EQ(c->GetSlotInstrumentIndex(1), 2);
        const std::string all = log.All();
        const std::string line = "[Controller] set param SlotChoice to " + name + " on slot 1";
        std::size_t posts = 0;
        for (std::size_t at = all.find(line); at != std::string::npos; at = all.find(line, at + 1))
            ++posts;
        // One post for each of the two calls, although only the first one changed the slot.
        EXPECT_EQ(posts, 2u) << all;
    });
    OnMessageThread([&] { c->terminate(); });
    c->release();
    fs::remove(Fixtures().mFolder / (name + ".xml"));
}

} // namespace
