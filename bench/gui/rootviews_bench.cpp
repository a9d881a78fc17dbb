// The root view's OpenGL frame: the render traversal of deep and wide trees with an OpenGL
// layer that does nothing, and the frame time of a 2,000-component tree on the display's
// driver (Xvfb with Mesa in CI; skipped without a display).

#include "jucevelmoralib/src/dirovirarizov/glroutines.h"
#include "jucevelmoralib/src/dirovirarizov/rootviews.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace Velmora::JuceVelmoraLib;

// A bare Xvfb has no window manager: the atoms one would create are made first (and kept by an
// open connection), else the toolkit's property calls on desktop windows fail.
void EnsureJuce()
{
    static const bool atoms = [] {
        if (Display* display = XOpenDisplay(nullptr))
        {
            for (const char* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                     "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                     "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_ABOVE"})
                XInternAtom(display, name, False);
            XSync(display, False);
            return true;
        }
        return false;
    }();
    (void)atoms;
    static juce::ScopedJuceInitialiser_GUI* init = new juce::ScopedJuceInitialiser_GUI();
    (void)init;
}

class NoGL : public GLCalls
{
public:
    void Begin(unsigned) override {}
    void End() override {}
    void Colour(float, float, float, float) override {}
    void Vertex(float, float) override {}
    void TexCoord(float, float) override {}
    void Ortho(double, double, double, double, double, double) override {}
    void Enable(unsigned) override {}
    void Disable(unsigned) override {}
    void BindTexture(unsigned, unsigned) override {}
    void Clear(unsigned) override {}
};

// A child below parent, owned by it.
SmartComponent* AddChild(SmartComponent& parent, const std::string& name, juce::Rectangle<int> bounds)
{
    auto* child = new SmartComponent(name);
    parent.addAndMakeVisible(child);
    child->setBounds(bounds);
    child->InheritRootView();
    parent.AddSmartChild(child);
    return child;
}

// depth levels of one child each, or width children of the root (each with one grandchild).
void FillTree(ViewComp& view, int depth, int width)
{
    SmartComponent* parent = &view;
    for (int i = 0; i < depth; ++i)
        parent = AddChild(*parent, "D" + std::to_string(i), {1, 1, 1000 - 2 * i, 1000 - 2 * i});
    for (int i = 0; i < width; ++i)
    {
        SmartComponent* child = AddChild(view, "W" + std::to_string(i), {(i * 7) % 900, (i * 13) % 900, 40, 30});
        AddChild(*child, "G" + std::to_string(i), {2, 2, 10, 10});
    }
}

void RenderTraversal(benchmark::State& state, int depth, int width)
{
    EnsureJuce();
    NoGL gl;
    GLCalls::Install(&gl);
    {
        ViewComp view("View");
        view.SetFrameInterval(std::chrono::milliseconds(0));
        view.setBounds(0, 0, 1000, 1000);
        FillTree(view, depth, width);
        for (auto _ : state)
            view.renderOpenGL();
        state.SetItemsProcessed(state.iterations() * (depth + 2 * width));
        view.ClearTree();
    }
    GLCalls::Install(nullptr);
}

void BM_RenderTraversalDeep(benchmark::State& state) { RenderTraversal(state, static_cast<int>(state.range(0)), 0); }
void BM_RenderTraversalWide(benchmark::State& state) { RenderTraversal(state, 0, static_cast<int>(state.range(0))); }
BENCHMARK(BM_RenderTraversalDeep)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_RenderTraversalWide)->Arg(100)->Arg(1000);

// Time from a repaint request to the end of the frame, 2,000 components, on a real context.
void BM_FrameTime2000Components(benchmark::State& state)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
    {
        state.SkipWithError("no display");
        return;
    }
    EnsureJuce();
    ViewComp view("View");
    view.SetFrameInterval(std::chrono::milliseconds(0));
    view.setBounds(0, 0, 1000, 800);
    BaseView host("JUCE_BASE_VIEW", &view, nullptr, true);
    host.setBounds(0, 0, 1000, 800);
    host.addAndMakeVisible(view);
    host.addToDesktop(0);
    host.setVisible(true);
    FillTree(view, 0, 1000);
    view.SetHost(&host);
    view.InheritRootView();
    auto* manager = juce::MessageManager::getInstance();
    const auto waitFrames = [&](int target) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (view.GetFramesRendered() < target && std::chrono::steady_clock::now() < until)
        {
            view.GetOpenGLContext()->triggerRepaint();
            manager->runDispatchLoopUntil(1);
        }
        return view.GetFramesRendered() >= target;
    };
    if (view.GetOpenGLContext() == nullptr || !waitFrames(1))
    {
        view.DetachOpenGLContext();
        view.ClearTree();
        state.SkipWithError("no OpenGL frame on this display");
        return;
    }
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        if (!waitFrames(view.GetFramesRendered() + 1))
        {
            state.SkipWithError("frame timed out");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    view.DetachOpenGLContext();
    view.ClearTree();
}
BENCHMARK(BM_FrameTime2000Components)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
