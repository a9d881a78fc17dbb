/*
 * Checks the easing curves and the drawing helpers against hand-computed numbers, without needing
 * a graphics context. Easing is looked up by name to get an index, and that index is then passed
 * on with a progress value. The drawing helpers are checked in two ways: geometry builders by the
 * points they put in a vector, and drawing routines by the text log of a recorder that installs
 * itself as the GL call target. Name checks, integer parsing and the dirty region of a cached
 * image are covered at the end.
 */
#include "guitestsupport.h"

#include "jucevelmoralib/src/dirovirarizov/easing.h"
#include "jucevelmoralib/src/dirovirarizov/glroutines.h"

#include <cmath>
#include <sstream>

namespace {

using namespace Velmora::JuceVelmoraLib;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(Easing, NamesAndEnds)
{
    // The indices are pinned as numbers, so reordering the curves breaks these lines even if names
    // and formulas still agree.
    EXPECT_EQ(EasingFromName("linear"), 0);
    EXPECT_EQ(EasingFromName("BounceEaseInOut"), 30);
    EXPECT_EQ(EasingFromName("OutQuart"), 8);
    for (int type = 0; type < kEasingCount; ++type)
    {
        // Looking up each table name must lead back to its own index, which also means that no two
        // entries may share a name.
        EXPECT_EQ(EasingFromName(EasingNames[type]), type);
        // The tolerance is wide enough for an exponential curve that does not reach its ends
        // exactly: 2^-10 is about 0.00098, just under 1e-3.
        EXPECT_NEAR(ApplyEasing(0.0f, type), 0.0f, 1e-3f) << EasingNames[type];
        EXPECT_NEAR(ApplyEasing(1.0f, type), 1.0f, 1e-3f) << EasingNames[type];
    }
    // An index outside the table, here one past the last curve and one below zero, returns the
    // progress unchanged.
    EXPECT_FLOAT_EQ(ApplyEasing(0.3f, 31), 0.3f);
    EXPECT_FLOAT_EQ(ApplyEasing(0.3f, -1), 0.3f);
}

TEST(Easing, ValuesAtFixedPoints)
{
    // f(0.25) and f(0.75) of each curve, from its formula.
    const std::pair<const char*, std::pair<float, float>> table[] = {
        {"Linear", {0.25f, 0.75f}},           {"InQuad", {0.0625f, 0.5625f}},        {"OutQuad", {0.4375f, 0.9375f}},
        {"InOutQuad", {0.125f, 0.875f}},      {"InCubic", {0.015625f, 0.421875f}},   {"OutCubic", {0.578125f, 0.984375f}},
        {"InOutCubic", {0.0625f, 0.9375f}},   {"InQuart", {0.00390625f, 0.31640625f}}, {"OutQuart", {0.68359375f, 0.99609375f}},
        {"InOutQuart", {0.03125f, 0.96875f}}, {"InQuint", {0.0009765625f, 0.2373046875f}},
        {"OutQuint", {0.7626953125f, 0.9990234375f}}, {"InOutQuint", {0.015625f, 0.984375f}},
        {"SineEaseIn", {0.0761205f, 0.6173166f}}, {"SineEaseOut", {0.3826834f, 0.9238795f}},
        {"SineEaseInOut", {0.1464466f, 0.8535534f}}, {"CircularEaseIn", {0.0317542f, 0.3385622f}},
        {"CircularEaseOut", {0.6614378f, 0.9682458f}}, {"CircularEaseInOut", {0.0669873f, 0.9330127f}},
        {"ExponentialEaseIn", {0.0055243f, 0.1767767f}}, {"ExponentialEaseOut", {0.8232233f, 0.9944757f}},
        {"ExponentialEaseInOut", {0.015625f, 0.984375f}}, {"BounceEaseOut", {0.4726562f, 0.9588643f}},
        {"BounceEaseIn", {0.0411357f, 0.5273438f}}, {"BounceEaseInOut", {0.140625f, 0.859375f}},
    };
    for (const auto& [name, values] : table)
    {
        const int type = EasingFromName(name);
        // For example InOutQuad at 0.25 is 2 * 0.25 * 0.25 = 0.125, and by symmetry 1 - 0.125 =
        // 0.875 at 0.75.
        EXPECT_NEAR(ApplyEasing(0.25f, type), values.first, 1e-5f) << name;
        EXPECT_NEAR(ApplyEasing(0.75f, type), values.second, 1e-5f) << name;
    }
    // Overshoots.
    bool elasticDips = false;
    // Elastic and back curves leave the range 0 to 1 on the way, so a caller cannot use their
    // result as a bounded value without clamping it.
    bool backRises = false;
    for (float p = 0.0f; p <= 1.0f; p += 0.01f)
    {
        elasticDips |= ApplyEasing(p, EasingFromName("ElasticEaseIn")) < 0.0f;
        backRises |= ApplyEasing(p, EasingFromName("BackEaseOut")) > 1.0f;
    }
    EXPECT_TRUE(elasticDips);
    EXPECT_TRUE(backRises);
}

// Records every call as text.
class RecordingGL : public GLCalls
{
public:
    // Installing happens in the constructor body, when the log already exists, and the destructor
    // uninstalls before the log is destroyed. The target is shared by all callers, so keep one
    // recorder alive at a time.
    RecordingGL() { GLCalls::Install(this); }
    ~RecordingGL() override { GLCalls::Install(nullptr); }
    void Begin(unsigned mode) override { Add("begin", mode); }
    void End() override { calls.push_back("end"); }
    void Colour(float r, float g, float b, float a) override { Add("colour", r, g, b, a); }
    void Vertex(float x, float y) override { Add("vertex", x, y); }
    void TexCoord(float s, float t) override { Add("tex", s, t); }
    void Ortho(double l, double r, double b, double t, double n, double f) override { Add("ortho", l, r, b, t, n, f); }
    void Enable(unsigned c) override { Add("enable", c); }
    void Disable(unsigned c) override { Add("disable", c); }
    void BindTexture(unsigned target, unsigned texture) override { Add("bind", target, texture); }
    void Clear(unsigned mask) override { Add("clear", mask); }

    template <class... A>
    void Add(const char* name, A... values)
    {
        // Default stream formatting drops trailing zeros, so 1.0f is logged as "1" and unsigned
        // constants appear in decimal. The expected strings in the tests depend on this.
        std::ostringstream text;
        text << name;
        ((text << ' ' << values), ...);
        calls.push_back(text.str());
    }
    std::vector<std::string> calls;
};

TEST(GLRoutines, ArcPoints)
{
    std::vector<GLPoint> points;
    AppendArcPoints(points, {1.0f, 2.0f}, 3.0f, 4, 0.0f, juce::MathConstants<float>::pi);
    // Four steps need five points, because both ends of the arc are included. From centre (1, 2)
    // with radius 3, angle 0 gives x = 1 + 3 = 4 and angle pi gives x = 1 - 3 = -2.
    ASSERT_EQ(points.size(), 5u);
    EXPECT_NEAR(points.front().x, 4.0f, 1e-5f);
    EXPECT_NEAR(points.front().y, 2.0f, 1e-5f);
    EXPECT_NEAR(points.back().x, -2.0f, 1e-5f);
    EXPECT_NEAR(points.back().y, 2.0f, 1e-4f);
    // Equal start and end angles add nothing. The size staying at 5 also shows that the function
    // appends and does not clear the vector first.
    AppendArcPoints(points, {0.0f, 0.0f}, 3.0f, 4, 1.0f, 1.0f);
    EXPECT_EQ(points.size(), 5u);
}

TEST(GLRoutines, OffsetPolylineVertices)
{
    std::vector<float> out;
    BuildOffsetPolyline({{0.0f, 0.0f}, {10.0f, 0.0f}}, out, 2.0f);
    // The width of 2 is split into 1 on each side of the line, and each end contributes its two
    // offset points as x, y pairs.
    EXPECT_THAT(out, ElementsAre(0.0f, 1.0f, 0.0f, -1.0f, 10.0f, 1.0f, 10.0f, -1.0f));
    // A single point has no direction to offset from. The output still holds eight floats from the
    // call above, so being empty proves that it is cleared.
    BuildOffsetPolyline({{3.0f, 3.0f}}, out, 2.0f);
    EXPECT_TRUE(out.empty());

    // Repeated points give the same strip as without them, and no NaN.
    std::vector<float> clean;
    BuildOffsetPolyline({{0.0f, 0.0f}, {10.0f, 0.0f}, {10.0f, 10.0f}}, clean, 2.0f);
    BuildOffsetPolyline({{0.0f, 0.0f}, {0.0f, 0.0f}, {10.0f, 0.0f}, {10.0f, 0.0f}, {10.0f, 10.0f}}, out, 2.0f);
    EXPECT_EQ(out, clean);
    for (float v : out)
        EXPECT_TRUE(std::isfinite(v));
    BuildOffsetPolyline({{5.0f, 5.0f}, {5.0f, 5.0f}, {5.0f, 5.0f}}, out, 2.0f);
    EXPECT_TRUE(out.empty());

    // A closed square strokes one more segment than it has sides minus one.
    BuildOffsetPolyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, out, 2.0f);
    // That is 40 floats or 20 vertices, five times the four vertices that the two-point line above
    // produces.
    EXPECT_EQ(out.size(), 5u * 4u * 2u);
}

TEST(GLRoutines, QuadAndArcBandCalls)
{
    RecordingGL gl;
    DrawTextureQuad(7, {0, 0, 4, 2}, true, true);
    // The order matters: the texture is enabled and bound before the quad, then disabled and
    // unbound after it, so later drawing does not inherit it.
    EXPECT_THAT(gl.calls, ElementsAre("ortho 0 4 2 0 -1 1", "enable 3553", "bind 3553 7", "clear 16384", "begin 7",
                                      "tex 0 0", "vertex 0 0", "tex 1 0", "vertex 4 0", "tex 1 1", "vertex 4 2",
                                      "tex 0 1", "vertex 0 2", "end", "disable 3553", "bind 3553 0"));
    gl.calls.clear();
    DrawTextureQuad(7, {0, 0, 4, 2}, false, false);
    // With both flags off there is no clear, so "begin" moves from index 4 to 3, and texture
    // corner (0, 0) now lands on y = 2 instead of y = 0.
    EXPECT_EQ(gl.calls[3], "begin 7");
    EXPECT_EQ(gl.calls[4], "tex 0 0");
    EXPECT_EQ(gl.calls[5], "vertex 0 2");

    gl.calls.clear();
    DrawGradientArcBand(2, {0.0f, 0.0f}, 1.0f, juce::Colours::red, 2.0f, juce::Colours::blue, 0.0f, 1.0f);
    // Two calls are the begin and end, and each of the two steps adds six more.
    ASSERT_EQ(gl.calls.size(), 2u + 2u * 6u);
    EXPECT_EQ(gl.calls[1], "colour 1 0 0 1");
    // Radius 1 at angle 0 around the origin gives (1, 0), drawn in the inner colour; the outer
    // colour follows three calls later.
    EXPECT_EQ(gl.calls[2], "vertex 1 0");
    EXPECT_EQ(gl.calls[4], "colour 0 0 1 1");
}

TEST(GLRoutines, NamesAndIntegers)
{
    std::string message = "untouched";
    // The name has exactly 8 characters, so the limit is inclusive. On success the message is left
    // as it was.
    EXPECT_TRUE(ValidateConfigName("Lead (2)", 8, message));
    EXPECT_EQ(message, "untouched");
    EXPECT_FALSE(ValidateConfigName("abcdef", 5, message));
    EXPECT_EQ(message, "The name's length cannot exceed 5 characters");
    EXPECT_FALSE(ValidateConfigName("ab/c", 5, message));
    EXPECT_EQ(message, "Please use alphanumeric characters or any of ' _-.&(){}[]'");
    EXPECT_FALSE(ValidateConfigName("", 5, message));
    EXPECT_EQ(message, "Please enter a name for this config");

    // Only the form of the text is checked, not its range: the twenty-digit number passes although
    // it does not fit in 64 bits. A sign needs at least one digit after it.
    for (const char* text : {"42", "-7", "+3", "99999999999999999999"})
        EXPECT_TRUE(IsIntegerString(text)) << text;
    for (const char* text : {"", "-", " 42", "4 2", "4.0", "0x10"})
        EXPECT_FALSE(IsIntegerString(text)) << text;
}

TEST(GLRoutines, CachedImageDirtyRegion)
{
    SmartComponent component("gl");
    ACachedComponentImage image(&component);
    // With the component still at zero size the call succeeds but adds no area.
    EXPECT_TRUE(image.invalidateAll());
    EXPECT_TRUE(image.GetDirtyRegion().isEmpty());
    component.setSize(20, 10);
    image.invalidateAll();
    EXPECT_EQ(image.GetDirtyRegion().getBounds(), juce::Rectangle<int>(0, 0, 20, 10));
    image.invalidate({30, 0, 5, 5});
    // The new rectangle is joined to the pending one and not cut to the component, so the bounds
    // reach 30 + 5 = 35 although the component is 20 wide.
    EXPECT_EQ(image.GetDirtyRegion().getBounds(), juce::Rectangle<int>(0, 0, 35, 10));
}

} // namespace
