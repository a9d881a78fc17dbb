/*
 * The OpenGL root state, the view that draws with it and the host window around that view are
 * tested without a real graphics context, except in one test that asks the driver. ClipGL stands
 * in for the OpenGL calls and records what it is given, so clipping, shader use and read-back can
 * be compared with plain numbers. The view tests use a fixed screen area, and work that is put off
 * is waited for by running the message loop. The last test draws on a second thread while the
 * component tree is rebuilt.
 */
#include "guitestsupport.h"

#include "jucevelmoralib/src/dirovirarizov/componentmover.h"
#include "jucevelmoralib/src/dirovirarizov/glclipstack.h"
#include "jucevelmoralib/src/dirovirarizov/glroutines.h"
#include "jucevelmoralib/src/dirovirarizov/rootviews.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using namespace Velmora::JuceVelmoraLib;
using namespace Velmora::JuceVelmoraLib::DirovirarizOV;
using ::testing::ElementsAre;
using R = juce::Rectangle<int>;

// Records the root state's calls; the drawing calls of the routines are not used here.
class ClipGL : public GLCalls
{
public:
    // The object installs itself for as long as it lives. The tests that use it declare it first,
    // so it is destroyed after the states and views that may still call it.
    ClipGL() { GLCalls::Install(this); }
    ~ClipGL() override { GLCalls::Install(nullptr); }
    void Begin(unsigned) override {}
    void End() override {}
    void Colour(float, float, float, float) override {}
    void Vertex(float, float) override {}
    void TexCoord(float, float) override {}
    void Ortho(double, double, double, double, double, double) override {}
    void Enable(unsigned) override {}
    void Disable(unsigned) override {}
    void BindTexture(unsigned, unsigned) override {}
    // The counter is atomic because frames may be drawn on a thread other than the test's.
    void Clear(unsigned) override { clears.fetch_add(1); }
    // The shared call counter lets a test tell that nothing was sent, which an unchanged rectangle
    // alone would not prove.
    void Scissor(int x, int y, int w, int h) override { scissor = {x, y, w, h}, ++calls; }
    void Viewport(int x, int y, int w, int h) override { viewport = {x, y, w, h}, ++calls; }
    void UseProgram(unsigned program) override { bound.push_back(program); }
    // The bottom row red, every other row green (BGRA bytes).
    void ReadPixelsBGRA(int x, int y, int w, int h, int rowLength, void* pixels) override
    {
        read = {x, y, w, h};
        auto* bytes = static_cast<juce::uint8*>(pixels);
        for (int row = 0; row < h; ++row)
            for (int column = 0; column < w; ++column)
            {
                // rowLength counts pixels, not bytes, so the factor of 4 is applied after the row
                // and the column are added up.
                juce::uint8* p = bytes + (row * rowLength + column) * 4;
                // In BGRA order the bottom row is 0, 0, 255, 255, opaque red, and the other rows
                // are 0, 255, 0, 255, opaque green.
                p[0] = 0, p[1] = row == 0 ? 0 : 255, p[2] = row == 0 ? 255 : 0, p[3] = 255;
            }
    }
    R read;
    std::unique_ptr<Program> CreateProgram(const std::string& vertex, const std::string& fragment) override
    {
        compiled.push_back(vertex.size() + fragment.size());
        auto program = std::make_unique<Program>();
        // The size is read after the push, so the ids run 11, 12, 13 in order of compilation and
        // differ from 0, which unbinds.
        program->mId = static_cast<unsigned>(10 + compiled.size());
        return program;
    }
    R scissor, viewport;
    int calls = 0;
    std::atomic<int> clears{0};
    std::vector<unsigned> bound;
    std::vector<std::size_t> compiled;
};

TEST(GLRootState, ClipAndViewportStacks)
{
    ClipGL gl;
    SmartComponent root("root");
    root.setBounds(0, 0, 800, 600);
    GLClipStack state;
    state.mRootComponent = &root;

    state.Push({10, 10, 100, 100});
    state.Push({50, 50, 100, 100});
    // The clip is the overlap with the area pushed before: both run to 110 at most, so 110 - 50 =
    // 60 each way. The viewport is not cut and keeps the full 100 by 100, so content is clipped
    // and not squeezed.
    EXPECT_EQ(gl.scissor, R(50, 50, 60, 60));
    EXPECT_EQ(gl.viewport, R(50, 50, 100, 100));
    state.Pop();
    EXPECT_EQ(gl.scissor, R(10, 10, 100, 100));
    EXPECT_EQ(gl.viewport, R(10, 10, 100, 100));
    state.Pop();
    // With the stack empty, both go back to the whole root component.
    EXPECT_EQ(gl.scissor, R(0, 0, 800, 600));
    EXPECT_EQ(gl.viewport, R(0, 0, 800, 600));
    // A Pop with nothing pushed changes nothing.
    const int before = gl.calls;
    state.Pop();
    EXPECT_EQ(gl.calls, before);

    state.Push({0, 0, 10, 10});
    state.Push({20, 20, 10, 10});
    // The two areas do not touch, so the clip is empty and nothing can be drawn through it.
    EXPECT_EQ(gl.scissor, R(0, 0, 0, 0));
    state.Pop();
    state.Pop();

    state.mDisplayScale = 1.5f;
    // The edges are scaled, not the width. The left edge at 1 becomes 1.5 and is rounded down to
    // 1, and the right edge at 4 becomes 6, which leaves a width of 5.
    EXPECT_EQ(state.Push({1, 1, 3, 3}), R(1, 1, 5, 5));
    EXPECT_EQ(gl.viewport, R(1, 1, 5, 5));
    state.Pop();
    // The root's 800 by 600 is scaled as well: 1200 by 900.
    EXPECT_EQ(gl.viewport, R(0, 0, 1200, 900));
}

class GLChild : public SmartComponent
{
public:
    // The flag is set during construction, so it is already there when the child takes over the
    // root view and the state learns that OpenGL is in use.
    explicit GLChild(const std::string& name) : SmartComponent(name) { SetOpenGLRendered(true); }
    void RenderOpenGL() override { ++renders; }
    int renders = 0;
};

TEST(GLRootState, SnapshotsCompositeTheReadBackPixels)
{
    ClipGL gl;
    SmartComponent root("root");
    root.setBounds(0, 0, 100, 80);
    GLClipStack state;
    state.mRootComponent = &root;
    root.SetRootView(&state);
    auto* child = new GLChild("gl");
    root.addAndMakeVisible(child);
    child->setBounds(10, 10, 20, 20);
    child->InheritRootView();
    root.AddSmartChild(child);
    ASSERT_TRUE(state.mOpenGLUsed);

    juce::Image target(juce::Image::ARGB, 100, 80, true);
    {
        // The inner block ends the drawing on the image before its pixels are read below.
        juce::Graphics graphics(target);
        // Without a context the call must refuse and draw nothing; the single render counted below
        // belongs to the second call.
        EXPECT_FALSE(CompositeOpenGLSnapshot(state, root, {0, 0, 100, 80}, {0, 0}, graphics));
        state.mHasContext = true;
        state.mDisplayScale = 0.5f;
        EXPECT_TRUE(CompositeOpenGLSnapshot(state, root, {0, 0, 100, 80}, {0, 0}, graphics));
    }
    // A display scale of 0.5 turns the 100 by 80 area into 50 by 40 framebuffer pixels.
    EXPECT_EQ(gl.read, R(0, 0, 50, 40));
    EXPECT_EQ(child->renders, 1);
    // The first row read (the framebuffer's bottom) lands at the bottom of the scaled area.
    EXPECT_EQ(target.getPixelAt(5, 39).getARGB(), 0xFFFF0000u);
    // OpenGL delivers rows from the bottom up while images run from the top down, so the rows must
    // be flipped: red at y 39, green at y 0. The point at 70, 60 below lies outside the 50 by 40
    // area and stays transparent.
    EXPECT_EQ(target.getPixelAt(5, 0).getARGB(), 0xFF00FF00u);
    EXPECT_EQ(target.getPixelAt(70, 60).getAlpha(), 0);
    // The state is declared after the root and so is destroyed before it; the pointer must be
    // cleared first.
    root.SetRootView(nullptr);
}

TEST(GLRootState, ShaderProgramsAreCheckedAndCompiledOnce)
{
    ClipGL gl;
    GLClipStack state;
    // Valid indexes run from 0 to 3. An index on either side is refused without a bind, and the
    // current program stays as it was.
    for (int index : {4, 7, -1, -100})
    {
        EXPECT_FALSE(UseShaderProgram(&state, index)) << index;
        EXPECT_EQ(state.mCurrentProgram, GLClipStack::kNoProgram);
    }
    EXPECT_FALSE(UseShaderProgram(nullptr, 1));
    EXPECT_TRUE(gl.bound.empty());
    EXPECT_TRUE(UseShaderProgram(&state, 0));
    EXPECT_TRUE(UseShaderProgram(&state, 2));
    EXPECT_TRUE(UseShaderProgram(&state, 2));
    EXPECT_TRUE(UseShaderProgram(&state, 3));
    EXPECT_EQ(gl.compiled.size(), 2u);
    // Index 0 binds program 0 and compiles nothing. Index 2 compiles on its first use as 11 and is
    // bound again from the stored program the second time; index 3 becomes 12. That makes four
    // binds from two compilations.
    EXPECT_THAT(gl.bound, ElementsAre(0u, 11u, 11u, 12u));
    EXPECT_EQ(state.mCurrentProgram, 3);
    // Deleting the programs also forgets them, so the next use of index 2 compiles a third time in
    // place of binding a dead id.
    state.DeletePrograms();
    EXPECT_TRUE(UseShaderProgram(&state, 2));
    EXPECT_EQ(gl.compiled.size(), 3u);
    EXPECT_STREQ(GetShaderTable()[1].name, "Blur Shader X");
}

TEST(GLRootState, ReadBackImageOnlyGrows)
{
    SmartComponent root("root");
    root.setBounds(0, 0, 800, 600);
    GLClipStack state;
    state.mRootComponent = &root;
    state.UpdateImage();
    // No image is made until some component uses OpenGL.
    EXPECT_FALSE(state.mImage.isValid());
    state.mOpenGLUsed = true;
    state.UpdateImage();
    ASSERT_TRUE(state.mImage.isValid());
    EXPECT_NE(state.mPixels, nullptr);
    root.setSize(400, 300);
    state.UpdateImage();
    // Shrinking the root to 400 keeps the 800 pixel image. One pixel more than the image holds is
    // enough to replace it.
    EXPECT_EQ(state.mImage.getWidth(), 800);
    root.setSize(801, 600);
    state.UpdateImage();
    EXPECT_EQ(state.mImage.getWidth(), 801);
    state.mOpenGLUsed = false;
    state.UpdateImage();
    EXPECT_FALSE(state.mImage.isValid());
    // The pixel pointer has to be cleared together with the image, whose memory it refers to.
    EXPECT_EQ(state.mPixels, nullptr);
}

// The usable screen area is replaced by a fixed 1920 by 1040, so size limits do not depend on the
// machine. The provider is shared by all views, so the earlier one is saved and put back
// afterwards.
class RootViewTest : public GuiTest::LoggedTest
{
protected:
    void SetUp() override
    {
        GuiTest::LoggedTest::SetUp();
        mSavedArea = ViewComp::UserAreaProvider();
        ViewComp::UserAreaProvider() = [](juce::Point<int>) { return R(0, 0, 1920, 1040); };
    }
    void TearDown() override
    {
        ViewComp::UserAreaProvider() = mSavedArea;
        GuiTest::LoggedTest::TearDown();
    }
    std::function<R(juce::Point<int>)> mSavedArea;
};

TEST_F(RootViewTest, RenderingSwitchSizeClampAndHost)
{
    ClipGL gl;
    // tests/placeholder
    ViewComp view("View");
    // With no interval between frames, the calls made in quick succession below are not held back.
    view.SetFrameInterval(std::chrono::milliseconds(0));
    view.setBounds(0, 0, 300, 200);
    EXPECT_EQ(view.GetRootView(), &view.GetRootState());
    view.InheritRootView();
    EXPECT_EQ(view.GetOpenGLContext(), nullptr);

    SignalSlotEntry slot;
    ASSERT_TRUE(view.GetSlot("SetOpenGLRendering", slot));
    view.renderOpenGL();
    EXPECT_EQ(gl.clears.load(), 1);
    // The argument works the other way round from what the slot's name suggests: 1 stops the
    // drawing, so the clear count stands still, and 0 lets it go on.
    boost::any_cast<std::function<void(int)>>(slot.mValue)(1);
    view.renderOpenGL();
    EXPECT_EQ(gl.clears.load(), 1);
    boost::any_cast<std::function<void(int)>>(slot.mValue)(0);
    view.renderOpenGL();
    EXPECT_EQ(gl.clears.load(), 2);

    BaseView host("JUCE_BASE_VIEW", &view, nullptr, true);
    view.SetHost(&host);
    view.SetSize(1000, 5000);
    // The height asked for, 5000, is limited to the 1040 of the screen area, and the host takes
    // the limited size, not the requested one.
    EXPECT_EQ(view.getHeight(), 1040);
    EXPECT_EQ(host.getWidth(), 1000);
    EXPECT_EQ(host.getHeight(), 1040);
    host.SetDebugToolbarVisible(true);
    view.SetSize(900, 500);
    // A visible toolbar is added to the height of the host and does not take space from the view.
    EXPECT_EQ(host.getHeight(), 500 + host.GetDebugToolbar().getHeight());
    // The host is declared after the view and is destroyed before it, so the view must let go of
    // it here.
    view.SetHost(nullptr);

    struct Version
    {
        const char* text;
        int major;
    };
    // The number before the first dot counts, so the later 22.3.6 has no effect. A null or empty
    // text gives -1.
    for (const Version& v : {Version{"4.5 (Compatibility Profile) Mesa 22.3.6", 4}, Version{"1.4", 1},
                             Version{nullptr, -1}, Version{"", -1}})
        EXPECT_EQ(ViewComp::ParseMajorVersion(v.text), v.major) << (v.text != nullptr ? v.text : "null");

    struct Renderer
    {
        const char* text;
        bool software;
    };
    // The AMD text contains LLVM although it is a hardware driver, so that word alone must not
    // count as software. A null or empty name does not count as software either.
    for (const Renderer& r : {Renderer{"llvmpipe (LLVM 15.0.6, 256 bits)", true}, Renderer{"softpipe", true},
                              Renderer{"Software Rasterizer", true}, Renderer{"Mesa swrast", true},
                              Renderer{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
                              Renderer{"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)", false},
                              Renderer{"", false}, Renderer{nullptr, false}})
        EXPECT_EQ(ViewComp::IsSoftwareRenderer(r.text), r.software) << (r.text != nullptr ? r.text : "null");
}

// An opening that must ask the GLX driver whether OpenGL is a software rasteriser (loading the
// driver takes a while) paints first and asks after: nothing is asked while the view is taken in,
// a view gone from the screen before the question attaches nothing, and a showing one gets the
// answer (under the tests' X server a software rasteriser: no context, and the warning once).
TEST_F(RootViewTest, AnOpeningThatMustAskTheDriverPaintsFirstAndAsksAfter)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    // Work that was put off runs from the message loop, so the loop has to turn for the given
    // time; sleeping would never let the question be asked.
    const auto pump = [](int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    };
    const std::string warning = "OpenGL is a software rasteriser";
    for (const bool goneBeforeTheQuestion : {true, false})
    {
        ViewComp view("View");
        view.SetAvoidSoftwareOpenGL(true);
        BaseView host("JUCE_BASE_VIEW", &view, nullptr, true);
        host.addAndMakeVisible(view);
        view.SetHost(&host);
        host.setBounds(100, 100, 300, 200);
        view.setBounds(0, 0, 300, 200);
        host.addToDesktop(0);
        host.setVisible(true);
        view.InheritRootView();
        EXPECT_EQ(view.GetOpenGLContext(), nullptr);
        EXPECT_EQ(CountMessages(warning), 0) << "asked while the view was taken in";
        if (goneBeforeTheQuestion)
        {
            juce::Image picture(juce::Image::ARGB, 300, 200, true);
            juce::Graphics graphics(picture);
            // Painting into an image gives the view its first paint without waiting for the
            // screen. The host then leaves the desktop before the loop has turned, so the question
            // is still open when the view is gone.
            host.paintEntireComponent(graphics, true);
            host.removeFromDesktop();
            pump(800);
            EXPECT_EQ(view.GetOpenGLContext(), nullptr);
            EXPECT_EQ(CountMessages(warning), 0);
        }
        else
        {
            // This waits for at most 60 turns of 50 ms, three seconds, and stops as soon as there
            // is a warning or a context.
            for (int turn = 0; turn < 60 && CountMessages(warning) == 0 && view.GetOpenGLContext() == nullptr; ++turn)
                pump(50);
            // Either answer is accepted, as it depends on the driver: one warning and no context,
            // or a context and no warning.
            if (CountMessages(warning) == 1)
                EXPECT_EQ(view.GetOpenGLContext(), nullptr) << "a software rasteriser's context";
            else
                EXPECT_NE(view.GetOpenGLContext(), nullptr) << "neither the answer nor a context";
            // The context is detached while its window still exists.
            view.DetachOpenGLContext();
            host.removeFromDesktop();
        }
        view.SetHost(nullptr);
    }
}

// A builder that writes nothing and names no parameters.
class PlainBuilder : public UIBuilder
{
public:
    explicit PlainBuilder(SmartComponent* root)
        : UIBuilder(nullptr, nullptr, root, 0)
    {
    }
    IParameterController* CreateParameterController(std::uint32_t id, SmartComponent*, IViewControlled* view) override
    {
        return new GuiTest::InertParameterController(id, view);
    }
    void Rebind(IParameterController*, std::uint32_t) override {}
};

// The rebuild is counted and not carried out, which leaves the tree and the toolbar's buttons
// intact for the checks that follow.
class CountingView : public BaseView
{
public:
    using BaseView::BaseView;
    void Rebuild() override { ++rebuilds; }
    int rebuilds = 0;
};

TEST_F(RootViewTest, ToolbarSaveAndDeferredRebuild)
{
    const std::string gui = mDir / "gui.xml";
    // The debugtoolbar element among the shared components is what makes the base view show its
    // toolbar, so the file must be built before the base view is created.
    std::ofstream(gui) << "<rootnode><sharedcomponents><debugtoolbar/></sharedcomponents>"
                          "<components x='0' y='0' w='400' h='300'><component title='Box' x='10' y='10' w='5' h='5'/>"
                          "</components></rootnode>";
    ViewComp view("View");
    view.setBounds(0, 0, 400, 300);
    PlainBuilder builder(&view);
    ASSERT_TRUE(builder.BuildUI(gui, "", false)) << builder.GetLastError();
    CountingView base("JUCE_BASE_VIEW", &view, &builder, true);
    ASSERT_TRUE(base.IsToolbarShown());
    EXPECT_EQ(builder.GetEditListener(), &base.GetDebugToolbar().GetComponentMover());
    base.SetDebugToolbarVisible(true);
    std::vector<std::string> buttons;
    std::vector<juce::Rectangle<int>> bounds;
    for (const auto& button : base.GetDebugToolbar().GetButtons())
    {
        buttons.push_back(button->GetName());
        bounds.push_back(button->getBounds());
    }
    EXPECT_THAT(buttons, ElementsAre("Save_Button", "Rebuild_Button"));
    // The library's toolbar: a 30 pixel strip whose buttons start at 550.
    EXPECT_EQ(base.GetDebugToolbar().GetName(), "Debug Toolbar");
    EXPECT_EQ(base.GetDebugToolbar().getHeight(), 30);
    // The second button starts 2 pixels after the first one ends: 550 + 100 + 2 = 652.
    EXPECT_THAT(bounds, ElementsAre(juce::Rectangle<int>(550, 0, 100, 30), juce::Rectangle<int>(652, 0, 100, 30)));
    EXPECT_EQ(base.GetDebugToolbar().getParentComponent(), &view);

    SmartComponent* save = base.GetDebugToolbar().GetButtons()[0].get();
    base.HandleToolbarClick(save);
    // Nothing has been selected for editing, so a save has no target and logs that instead of
    // writing.
    EXPECT_EQ(CountMessages("Could not save the current component's position since no current component is set"), 1);
    // A real click on the button reaches the view the same way.
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::MouseEvent click(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f},
                                 juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, save, save, now, {5.0f, 5.0f}, now, 1, false);
    // The release counts as a click only while the button is hovered, so the hover must be forced
    // before the two events are sent.
    save->SetForcedHover(true); // no real pointer under Xvfb
    save->mouseDown(click);
    save->mouseUp(click);
    EXPECT_EQ(CountMessages("Could not save the current component's position since no current component is set"), 2);
    builder.GetContext().mDebugToolbar = false;
    base.HandleToolbarClick(save);
    // With the toolbar switched off in the context the click is ignored, and the count stays at 2.
    EXPECT_EQ(CountMessages("Could not save the current component's position"), 2);

    const auto start = std::chrono::steady_clock::now();
    base.HandleToolbarClick(base.GetDebugToolbar().GetButtons()[1].get());
    // The click only marks the rebuild as pending; Rebuild is called later from the message loop,
    // not from within the button's own handler.
    EXPECT_EQ(base.rebuilds, 0);
    EXPECT_TRUE(base.IsRebuildPending());
    while (base.rebuilds == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(2))
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    EXPECT_EQ(base.rebuilds, 1);
    // The start time was taken before the click, so this checks that the delay was really kept.
    // The further 250 ms below show that the rebuild does not repeat.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(95));
    juce::MessageManager::getInstance()->runDispatchLoopUntil(250);
    EXPECT_EQ(base.rebuilds, 1);
    EXPECT_FALSE(base.IsRebuildPending());
}

// The render thread draws the tree while the message thread rebuilds, resizes and reallocates
// the read-back image; the tree lock keeps them apart (run under ThreadSanitizer too).
TEST_F(RootViewTest, RenderThreadAndRebuildsDoNotRace)
{
    ClipGL gl;
    std::string text = "<rootnode><components x='0' y='0' w='PW' h='PH'>";
    // Sixty components with a child each make the tree large enough for drawing and rebuilding to
    // overlap.
    for (int i = 0; i < 60; ++i)
        text += "<component title='C" + std::to_string(i) + "' x='" + std::to_string(i) +
                "' y='2' w='30' h='30'><component title='D" + std::to_string(i) + "' x='1' y='1' w='5' h='5'/></component>";
    text += "</components></rootnode>";
    const std::string gui = mDir / "race.xml";
    std::ofstream(gui) << text;

    ViewComp view("View");
    view.SetFrameInterval(std::chrono::milliseconds(0));
    view.setBounds(0, 0, 400, 300);
    // No context is attached here, so the root and the OpenGL flag are set by hand; without the
    // flag UpdateImage would allocate nothing.
    view.GetRootState().mRootComponent = &view;
    view.GetRootState().mOpenGLUsed = true;
    std::atomic<bool> stop{false};
    std::thread render([&] {
        while (!stop)
            view.renderOpenGL();
    });
    for (int round = 0; round < 30; ++round)
    {
        // Each round starts once the render thread has drawn the tree as it stands.
        const int frames = view.GetFramesRendered();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // The wait ends after two seconds even if no frame arrives, so a blocked render thread
        // cannot hang this loop.
        while (view.GetFramesRendered() == frames && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        view.ClearTree();
        PlainBuilder builder(&view);
        ASSERT_TRUE(builder.BuildUI(gui, "", false)) << builder.GetLastError();
        // The size grows by 7 by 5 pixels a round, up to 603 by 445. The image is replaced only
        // when it is too small, so steady growth forces a new allocation while frames are being
        // drawn.
        view.SetSize(400 + round * 7, 300 + round * 5);
        view.GetRootState().UpdateImage();
    }
    stop = true;
    // The thread uses the view and gl, so it must have ended before either is destroyed.
    render.join();
    // One new frame was awaited in each of the 30 rounds, so fewer would mean that a wait had
    // timed out.
    EXPECT_GE(view.GetFramesRendered(), 30);
    view.ClearTree();
}

} // namespace
