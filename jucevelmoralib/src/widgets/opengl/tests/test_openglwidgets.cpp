// The OpenGL knob's face and the blurable component's passes, in a root view with a real
// OpenGL context (Mesa under Xvfb), also as the pages of a sliding tabbed group; the face's
// angles and the blur's states without one.

#include "../../tests/widgettestsupport.h"

#include "jucevelmoralib/src/dirovirarizov/glclipstack.h"
#include "jucevelmoralib/src/dirovirarizov/rootviews.h"
#include "jucevelmoralib/src/widgets/containers/tabbedgroup.h"
#include "jucevelmoralib/src/widgets/opengl/blurablecomponent.h"
#include "jucevelmoralib/src/widgets/opengl/openglslider.h"

#include "basictools/cexception.h"

#include <juce_opengl/juce_opengl.h>

#include <cmath>

namespace {

using namespace Velmora::JuceVelmoraLib;
using Velmora::OpenGLSlider;

constexpr float kPi = 3.14159265f;
// MakeKnob writes this id into the param attribute and the tests write the knob's value under the
// same key of mParams.values, so both sides meet on this number.
constexpr std::uint32_t kKnobParam = 7;

// ComputeFace is static and works on plain numbers, so the angles are checked here without a
// component, a parameter or an OpenGL context.
TEST(OpenGLKnobFace, AnglesAtTheEndsAndTheMiddle)
{
    struct Row
    {
        const char* what;
        float c;
        bool bipolar;
        bool band;
        float bandStart, bandEnd, pointerStart, pointerEnd;
        bool centreDot;
    };
    // The range runs from 120 to 420 degrees, a sweep of 5 * pi / 3 through the bottom of the
    // face, and leaves a gap of 60 degrees at the top. Its middle is 1.5 * pi, where a bipolar
    // band begins or ends.
    const float start = 2 * kPi / 3;
    const float end = 7 * kPi / 3;
    // The pointer slides along its own width as the value grows, so that it stays inside the
    // range: it begins at the value angle minus c times the width. For c = 0.25 the value angle is
    // 2 * pi / 3 + 5 * pi / 12 = 195 degrees, with a quarter of the width before it and three
    // quarters after it.
    const float width = 0.04f * kPi;
    const Row rows[] = {
        {"0, unipolar: no band", 0.0f, false, false, 0, 0, start, start + width, false},
        {"1, unipolar: whole range", 1.0f, false, true, start, end, end - width, end, false},
        {"0.5, bipolar: no band", 0.5f, true, false, 0, 0, 1.5f * kPi - 0.5f * width, 1.5f * kPi + 0.5f * width, true},
        {"0.25, bipolar: from value to middle", 0.25f, true, true, start + 0.25f * 5 * kPi / 3, 1.5f * kPi,
         start + 0.25f * 5 * kPi / 3 - 0.25f * width, start + 0.25f * 5 * kPi / 3 + 0.75f * width, true},
        {"1, bipolar: from middle to end", 1.0f, true, true, 1.5f * kPi, end, end - width, end, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const OpenGLSlider::Face face = OpenGLSlider::ComputeFace(row.c, row.bipolar);
        EXPECT_EQ(face.hasBand, row.band);
        // Rows without a band carry zeros as fillers for its angles, so these are compared only
        // where a band is expected.
        if (row.band)
        {
            EXPECT_NEAR(face.bandStart, row.bandStart, 1e-5);
            EXPECT_NEAR(face.bandEnd, row.bandEnd, 1e-5);
        }
        EXPECT_NEAR(face.pointerStart, row.pointerStart, 1e-5);
        EXPECT_NEAR(face.pointerEnd, row.pointerEnd, 1e-5);
        EXPECT_EQ(face.centreDot, row.centreDot);
    }
}

class OpenGLWidgetsTest : public WidgetTest::WidgetFixture
{
protected:
    // Create hands back the base type, so the cast is what opens up the knob's own getters.
    // Exceptions from Create pass through to the caller, which the bad-input checks rely on.
    std::unique_ptr<OpenGLSlider> MakeKnob(const std::string& attributes)
    {
        GuiTest::XmlFragment fragment("<opengl_knob param='" + std::to_string(kKnobParam) + "' image-nb='0' " + attributes + "/>");
        auto created = OpenGLSlider::Create(fragment.Root(), "knob", mContext);
        return std::unique_ptr<OpenGLSlider>(dynamic_cast<OpenGLSlider*>(created.release()));
    }
};

TEST_F(OpenGLWidgetsTest, KnobAttributesAndBadInput)
{
    // The flag is read as an arithmetic expression: 2 - 1 gives 1 and so true, and 1 - 1 below
    // gives 0 and so false.
    auto knob = MakeKnob("disc_color='ff20c0f0' bipolar='2 - 1'");
    EXPECT_EQ(knob->GetDiscColour().getARGB(), 0xff20c0f0u);
    EXPECT_TRUE(knob->IsBipolar());
    EXPECT_TRUE(knob->IsOpenGLRendered());
    knob = MakeKnob("bipolar='1 - 1'");
    EXPECT_FALSE(knob->IsBipolar());
    EXPECT_EQ(knob->GetDiscColour().getARGB(), 0u) << "transparent black unless given";
    EXPECT_THROW(MakeKnob("bipolar='yes'"), Velmora::CException);
    EXPECT_THROW(MakeKnob("disc_color='12345'"), Velmora::CException);
    // The two checks above insist on CException, while for an unknown colour name any
    // std::exception will do.
    EXPECT_THROW(MakeKnob("disc_color='nocolour'"), std::exception);
}

// Paints stripes one pixel wide: black and white columns that a blur along x turns grey.
class Stripes : public SmartComponent
{
public:
    Stripes() : SmartComponent("stripes") {}
    void Paint(juce::Graphics& graphics) override
    {
        for (int x = 0; x < getWidth(); ++x)
        {
            // The integer division makes each column two pixels wide and the pattern repeat every
            // four: x 0 and 1 are black, 2 and 3 white, 4 and 5 black again. The grey checks below
            // depend on which column their pixel falls in.
            graphics.setColour((x / 2) % 2 == 0 ? juce::Colours::black : juce::Colours::white);
            graphics.fillRect(x, 0, 1, getHeight());
        }
    }
};

// A plain colour over the whole component.
class Fill : public SmartComponent
{
public:
    explicit Fill(juce::Colour colour) : SmartComponent("fill"), mColour(colour) {}
    void Paint(juce::Graphics& graphics) override { graphics.fillAll(mColour); }

private:
    juce::Colour mColour;
};

TEST_F(OpenGLWidgetsTest, BlurStatesWithoutAContext)
{
    BlurableComponent blur("blur");
    blur.setSize(40, 20);
    EXPECT_TRUE(blur.HasOpenGLDescendant()) << "its own flag while it has no children";
    auto* child = new Stripes();
    child->setBounds(0, 0, 40, 20);
    // Unlike addAndMakeVisible, addChildComponent leaves the child invisible. That makes it the
    // child hidden before the blur which StopBlur is expected to show.
    blur.addChildComponent(child);
    blur.AddSmartChild(child);
    EXPECT_FALSE(blur.HasOpenGLDescendant()) << "with children only they count";
    // An uneven pair, so that the check after StopBlur can tell a true restore from a reset to
    // JUCE's default of true for both.
    blur.setInterceptsMouseClicks(true, false);
    blur.StartBlur();
    EXPECT_TRUE(blur.IsSnapshotRequested());
    // Both start as true, so the false values expected next must have been written by the call.
    bool self = true;
    bool children = true;
    blur.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self || children);
    blur.SetBlurMode(1);
    // One refresh serves the request made by StartBlur: it clears the request, keeps the children
    // hidden and leaves a snapshot as wide as the component.
    blur.RefreshFrozenSnapshot();
    EXPECT_FALSE(blur.IsSnapshotRequested());
    EXPECT_FALSE(child->isVisible());
    EXPECT_EQ(blur.GetBlurSnapshot().getWidth(), 40);
    blur.StopBlur();
    blur.getInterceptsMouseClicks(self, children);
    EXPECT_TRUE(self);
    EXPECT_FALSE(children) << "the interception saved by StartBlur comes back";
    EXPECT_TRUE(child->isVisible()) << "every child is shown, also one hidden before";
    EXPECT_EQ(blur.GetBlurMode(), 0);
    // A blur without a root view or without a mode draws nothing and touches no OpenGL.
    blur.SetBlurMode(3);
    EXPECT_NO_THROW(blur.RenderOpenGL());
}

// A root view with an OpenGL context, for the widgets' real passes.
class OnMesa : public OpenGLWidgetsTest
{
protected:
    // The view and its host refer to each other: the host receives the view's raw pointer when it
    // is built, the view gets the host through SetHost at the end. addToDesktop gives the host a
    // native window, which a JUCE OpenGL context needs to come up.
    void SetUp() override
    {
        OpenGLWidgetsTest::SetUp();
        view = std::make_unique<ViewComp>("View");
        view->setBounds(0, 0, 300, 150);
        host = std::make_unique<BaseView>("JUCE_BASE_VIEW", view.get(), nullptr, true);
        host->setBounds(0, 0, 300, 150);
        host->addAndMakeVisible(*view);
        host->addToDesktop(0);
        host->setVisible(true);
        view->SetHost(host.get());
    }
    void TearDown() override
    {
        // The context is detached while the view and its components still exist, so they can drop
        // what they hold in it. The null check covers a SetUp that stopped before the view was
        // made.
        if (view != nullptr)
            view->DetachOpenGLContext();
        // The host view refers to its view until it goes.
        host.reset();
        view.reset();
        OpenGLWidgetsTest::TearDown();
    }
    void Add(SmartComponent* component, juce::Rectangle<int> bounds)
    {
        component->setBounds(bounds);
        view->addAndMakeVisible(component);
        component->InheritRootView();
        view->AddSmartChild(component);
    }
    // Starts the context; false when Mesa gave none on this display.
    bool Start()
    {
        view->InheritRootView();
        // Waits at most 200 rounds of 20 ms, about four seconds, for two frames. The message loop
        // has to run in each round, because the context comes up and repaints through it; a plain
        // sleep would block that.
        for (int i = 0; i < 200 && view->GetFramesRendered() < 2; ++i)
        {
            if (view->GetOpenGLContext() != nullptr)
                view->GetOpenGLContext()->triggerRepaint();
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        }
        return CountMessages("Found OpenGl version : ") > 0 && view->GetFramesRendered() >= 2;
    }
    // What the OpenGL pass draws over the area, read back from the framebuffer.
    juce::Image Render(juce::Rectangle<int> area)
    {
        // The image starts cleared, so whatever the pass leaves undrawn reads as transparent
        // black, which Grey turns into 0. The checks for "nothing drawn" rest on this.
        juce::Image image(juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        juce::Graphics graphics(image);
        // Moves the area's top left corner to pixel (0, 0) of the image, so a caller's pixel
        // positions count from the area and not from the view.
        graphics.setOrigin(-area.getPosition());
        CompositeOpenGLSnapshot(view->GetRootState(), *view, view->getLocalBounds(), {0, 0}, graphics);
        return image;
    }
    // A plain integer mean that ignores alpha: white gives 255, the blue page's ff2040e0 gives (32
    // + 64 + 224) / 3 = 106.
    static int Grey(juce::Colour colour) { return (colour.getRed() + colour.getGreen() + colour.getBlue()) / 3; }

    std::unique_ptr<ViewComp> view;
    std::unique_ptr<BaseView> host;
};

TEST_F(OnMesa, KnobFaceFollowsTheValueAtTwoSizes)
{
    GUI_TEST_SKIP_WITHOUT_DESKTOP();
    auto knob = MakeKnob("disc_color='ff20c0f0'");
    // Kept because the unique_ptr is released into Add on the next line, while the test goes on
    // resizing and updating the knob.
    OpenGLSlider* raw = knob.get();
    Add(knob.release(), {0, 0, 128, 128});
    mParams.values[kKnobParam] = 1.0f;
    if (!Start())
        GTEST_SKIP() << "no OpenGL context came up on this display";
    for (const int size : {128, 64})
    {
        raw->setBounds(0, 0, size, size);
        const juce::Image image = Render({0, 0, size, size});
        // The face is laid out on a 256 unit square with its centre at (128, 137), and u is the
        // pixels per unit: 0.5 at size 128 and 0.25 at size 64.
        const float u = static_cast<float>(size) / 256.0f;
        // y is up in the face: screen row = size - y.
        auto at = [&](float angle, float radius) {
            const float x = 128.0f * u + radius * u * std::cos(angle);
            const float y = 137.0f * u + radius * u * std::sin(angle);
            // For angle pi and radius 88 at size 128, x is 64 - 44 = 20 and y is 68.5, cut to 68,
            // so the pixel read is column 20, row 127 - 68 = 59.
            return image.getPixelAt(static_cast<int>(x), size - 1 - static_cast<int>(y));
        };
        // Inner ring (radius 60) in the dark grey, the full-value band (radius 88) in the disc
        // colour, the gap above the range lighter grey.
        EXPECT_EQ(at(kPi, 60.0f).getARGB(), 0xff252525u) << size;
        EXPECT_EQ(at(kPi, 88.0f).getARGB(), 0xff20c0f0u) << size;
        // 90 degrees lies in the gap, between the end of the range at 60 degrees (420 less a full
        // turn) and its start at 120.
        EXPECT_EQ(at(kPi / 2, 60.0f).getARGB(), 0xff373737u) << size;
        // An end dot.
        EXPECT_EQ(image.getPixelAt(static_cast<int>(63 * u), size - 1 - static_cast<int>(235 * u)).getARGB(),
                  0xff20c0f0u)
            << size;
        WidgetTest::SaveReference(image, "opengl_knob_full_" + std::to_string(size) + ".png");
    }
    mParams.values[kKnobParam] = 0.0f;
    // The value was written straight into the map, so the knob is told about it by hand.
    raw->UpdateViewFromModel(kKnobParam);
    // The loop ended at size 64; the checks below use u = 0.5 and need 128 again.
    raw->setBounds(0, 0, 128, 128);
    const juce::Image empty = Render({0, 0, 128, 128});
    const float u = 0.5f;
    // The same spot as the radius 88 check above, column 20 and row 59, where the disc colour
    // gives way to the ring beneath it.
    const juce::Colour band = empty.getPixelAt(static_cast<int>(128 * u + 88 * u * std::cos(kPi)),
                                               127 - static_cast<int>(137 * u + 88 * u * std::sin(kPi)));
    EXPECT_EQ(band.getARGB(), 0xff252525u) << "value 0: no band";
    WidgetTest::SaveReference(empty, "opengl_knob_zero_128.png");
}

TEST_F(OnMesa, BlurSmearsTheSnapshotAndSurvivesANewContext)
{
    GUI_TEST_SKIP_WITHOUT_DESKTOP();
    auto* blur = new BlurableComponent("blur");
    Add(blur, {0, 0, 120, 60});
    auto* stripes = new Stripes();
    stripes->setBounds(0, 0, 120, 60);
    blur->addAndMakeVisible(stripes);
    blur->AddSmartChild(stripes);
    if (!Start())
        GTEST_SKIP() << "no OpenGL context came up on this display";

    EXPECT_EQ(Grey(Render({0, 0, 120, 60}).getPixelAt(60, 30)), 0) << "mode 0 draws nothing";
    blur->StartBlur();
    blur->SetBlurMode(1);
    blur->SetBlurAmount(6.0f);
    view->RefreshFrozenSnapshot(); // the frame's step before painting: snapshot, children hidden
    EXPECT_FALSE(stripes->isVisible());
    juce::Image image = Render({0, 0, 120, 60});
    // Column 60 is black in the stripes themselves (60 / 2 = 30 is even), so a value above 60 can
    // only come from white neighbours mixed in. An even mix would give about 127.
    int grey = Grey(image.getPixelAt(60, 30));
    EXPECT_GT(grey, 60) << "black and white columns average to grey";
    EXPECT_LT(grey, 200);
    WidgetTest::SaveReference(image, "blur_mode1.png");

    // No refresh comes between the modes, so this mode works on the snapshot already taken.
    blur->SetBlurMode(3);
    image = Render({0, 0, 120, 60});
    grey = Grey(image.getPixelAt(60, 30));
    EXPECT_GT(grey, 60);
    EXPECT_LT(grey, 200);
    EXPECT_TRUE(blur->HasPassObjects());
    WidgetTest::SaveReference(image, "blur_mode3.png");

    // The closing context takes the first pass's objects with it; the next one makes them again
    // and gets the snapshot uploaded anew.
    view->DetachOpenGLContext();
    EXPECT_FALSE(blur->HasPassObjects());
    // A hard assert and not a skip: a context has come up on this display before, and the checks
    // that follow need the new one.
    ASSERT_TRUE(Start());
    image = Render({0, 0, 120, 60});
    grey = Grey(image.getPixelAt(60, 30));
    EXPECT_GT(grey, 60);
    EXPECT_LT(grey, 200);
    EXPECT_TRUE(blur->HasPassObjects());

    blur->StopBlur();
    EXPECT_TRUE(stripes->isVisible());
    // The stripes are visible again but paint through JUCE, so the OpenGL pass has nothing to
    // show.
    EXPECT_EQ(Grey(Render({0, 0, 120, 60}).getPixelAt(60, 30)), 0);
}

// Two blurable pages of a sliding group, half way through a slide: the outgoing stripes smeared
// along the slide on the left, the incoming blue page on the right; both live again at its end.
TEST_F(OnMesa, ASlidingGroupBlursItsBlurablePagesMidMove)
{
    GUI_TEST_SKIP_WITHOUT_DESKTOP();
    // Must match the param of the default element in the XML below. With two discrete values, 0
    // stands for the stripes page and 1 for the blue page, in the order of the controllers.
    constexpr std::uint32_t kPageParam = 9;
    mParams.items[kPageParam] = {"stripes", "blue"};
    mParams.discrete[kPageParam] = 2;
    mParams.values[kPageParam] = 0.0f;
    auto* stripesPage = new BlurableComponent("stripesPage");
    auto* bluePage = new BlurableComponent("bluePage");
    auto* stripes = new Stripes();
    auto* blue = new Fill(juce::Colour(0xff2040e0));
    for (auto [page, content] : {std::pair<BlurableComponent*, SmartComponent*>{stripesPage, stripes}, {bluePage, blue}})
    {
        Add(page, {0, 0, 120, 60});
        content->setBounds(0, 0, 120, 60);
        page->addAndMakeVisible(content);
        page->AddSmartChild(content);
    }
    WidgetTest::FakeParamBuilder builder(view.get(), mParams);
    builder.GetContext().mComponents = {{"stripesPage", stripesPage}, {"bluePage", bluePage}};
    GuiTest::XmlFragment fragment(R"(<sliding_tabbed_group time-ms="200" horizontal-sliding="1">
        <controller component="stripesPage"/><controller component="bluePage"/>
        <default param="9"/></sliding_tabbed_group>)");
    // This local goes at the end of the test body, before TearDown destroys the view and its
    // pages.
    std::unique_ptr<DirovirarizOV::ISmartComponentListener> listener(
        builder.CreateListener(fragment.Root(), "sliding_tabbed_group", "group"));
    auto* group = dynamic_cast<SlidingTabbedGroupControlled*>(listener.get());
    ASSERT_NE(group, nullptr);
    if (!Start())
        GTEST_SKIP() << "no OpenGL context came up on this display";

    mParams.SetFromHost(kPageParam, 1.0f);
    ASSERT_TRUE(group->IsSliding());
    // The ticks are called by hand, so the progress does not hang on the clock. Two of them bring
    // the slide to half: 0.5 * 120 = 60 pixels for both pages.
    group->timerCallback();
    group->timerCallback(); // progress 0.5: the stripes at x -60, the blue page at 60
    EXPECT_EQ(stripesPage->getX(), -60);
    EXPECT_EQ(bluePage->getX(), 60);
    EXPECT_EQ(stripesPage->GetBlurMode(), 1);
    EXPECT_EQ(bluePage->GetBlurMode(), 1);
    view->RefreshFrozenSnapshot(); // the frame's freeze step: snapshots taken, children hidden
    EXPECT_FALSE(stripes->isVisible());
    EXPECT_FALSE(blue->isVisible());
    const juce::Image image = Render({0, 0, 120, 60});
    WidgetTest::SaveReference(image, "sliding_blur_mid_move.png");
    // Pixel 30 is column 90 of the stripes page, which stands at x -60. That column is white (90 /
    // 2 = 45 is odd), so a grey below 215 shows that black was mixed in.
    const int grey = Grey(image.getPixelAt(30, 30));
    EXPECT_GT(grey, 40) << "black and white columns smeared together";
    EXPECT_LT(grey, 215);
    // Pixel 90 is column 30 of the blue page. Smearing a plain colour hardly changes it, so blue
    // stays near 224 and red near 32.
    const juce::Colour right = image.getPixelAt(90, 30);
    EXPECT_GT(right.getBlue(), 180);
    EXPECT_LT(right.getRed(), 80);

    // The bound of ten ticks keeps a slide that never ends from hanging the test.
    for (int k = 0; k < 10 && group->IsSliding(); ++k)
        group->timerCallback();
    EXPECT_FALSE(group->IsSliding());
    EXPECT_EQ(bluePage->GetBlurMode(), 0);
    EXPECT_EQ(stripesPage->GetBlurMode(), 0);
    EXPECT_TRUE(blue->isVisible());
    EXPECT_EQ(bluePage->getX(), 0);
    // The page itself is blue here and would read as 106, so 0 shows that the OpenGL pass no
    // longer draws it.
    EXPECT_EQ(Grey(Render({0, 0, 120, 60}).getPixelAt(90, 30)), 0) << "no blur drawn once live";
}

} // namespace
