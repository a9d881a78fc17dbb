/*
 * Builds histograms through the component registry from small XML descriptions and judges them by
 * the values they display and by the edits that the fixture's parameters log as "begin", "perform"
 * and "end" lines. Make binds bar i to parameter i and clears the log, so a test sees only the
 * edits it causes itself. Slots are looked up by name and called, mouse events are passed straight
 * to the widget, and the animation timer is ticked by hand. The mouse positions rest on the size
 * given to Make, by default 320 x 100 with 16 bars.
 */
#include "../../tests/widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/steps/histogram.h"

#include <gmock/gmock.h>

#include <cmath>

namespace {

using namespace Velmora::JuceVelmoraLib;
using ::testing::HasSubstr;

// Ids count from 0, so a bar's index is also its parameter id in the log and in mParams.values.
std::string Params(int count)
{
    std::string xml;
    for (int k = 0; k < count; ++k)
        xml += "<multiple_params param='" + std::to_string(k) + "'/>";
    return xml;
}

class HistogramTest : public WidgetTest::WidgetFixture
{
protected:
    // The colours are fixed here because the pixel checks compare with the foreground 0xFF40C0FF.
    // Clearing the log comes last, after anything that building or sizing may have written.
    std::unique_ptr<Histogram> Make(const std::string& attributes = "", int params = 16, int width = 320,
                                    int height = 100)
    {
        GuiTest::XmlFragment fragment("<histogram " + attributes + ">" + Params(params) + "</histogram>");
        auto component = DirovirarizOV::ComponentRegistry::Instance().Create("histogram", fragment.Root(), "harmonics",
                                                                              mContext);
        std::unique_ptr<Histogram> histogram(dynamic_cast<Histogram*>(component.get()));
        EXPECT_NE(histogram, nullptr);
        // The cast pointer has already taken ownership, so the first owner has to let go or the
        // widget would be deleted twice.
        component.release();
        histogram->setSize(width, height);
        histogram->SetBackgroundColour(juce::Colour(0xFF101010));
        histogram->SetForegroundColour(juce::Colour(0xFF40C0FF));
        mParams.edits.clear();
        return histogram;
    }
    // Gives the text of the exception that building throws, or "built" when none is thrown, so
    // that a success can be compared like a failure. The widget itself is discarded at once.
    std::string Refusal(const std::string& attributes, int params)
    {
        try
        {
            Make(attributes, params);
        }
        catch (const std::exception& error)
        {
            return error.what();
        }
        return "built";
    }
    // The slot arrives as a boost::any that must hold exactly std::function<void()>, otherwise the
    // cast throws. A missing slot fails the test but returns only from this helper, so the caller
    // carries on.
    template <class... Args>
    void Call(SmartComponent& component, const std::string& name)
    {
        DirovirarizOV::SignalSlotEntry entry;
        ASSERT_TRUE(component.GetSlot(name, entry)) << name;
        boost::any_cast<std::function<void()>>(entry.mValue)();
    }
};

TEST_F(HistogramTest, PresetsFillTheBarsAndTheirParameters)
{
    struct Case
    {
        const char* slot;
        std::vector<float> first;
    };
    // Index i stands for harmonic i + 1. The sawtooth has 1/n for harmonic n, the square the same
    // for odd n only, and the triangle 1/n² for odd n: index 4 is harmonic 5, so 1/25 = 0.04. The
    // triangle's phases are 0.5 at harmonics 3 and 7.
    const Case cases[] = {
        {"SineHarmonics", {1, 0, 0, 0, 0}},
        {"SawtoothHarmonics", {1, 0.5f, 1 / 3.0f, 0.25f, 0.2f}},
        {"SquareHarmonics", {1, 0, 1 / 3.0f, 0, 0.2f}},
        {"TriangleHarmonics", {1, 0, 1 / 9.0f, 0, 0.04f}},
        {"TrianglePhases", {0, 0, 0.5f, 0, 0, 0, 0.5f}},
    };
    auto histogram = Make();
    // Mode 1 locks the odd indices, yet the sawtooth must still put 0.5 into bar 1.
    histogram->SwitchRestriction(1); // presets ignore the lock mask
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.slot);
        Call(*histogram, c.slot);
        for (std::size_t i = 0; i < c.first.size(); ++i)
        {
            EXPECT_NEAR(histogram->GetDisplayed(static_cast<int>(i)), c.first[i], 1e-6) << i;
            EXPECT_NEAR(mParams.values[static_cast<std::uint32_t>(i)], c.first[i], 1e-6) << i;
        }
    }
    // Each bar is written in an edit of its own, also by "Reset".
    for (const char* slot : {"SquareHarmonics", "Reset"})
    {
        mParams.edits.clear();
        Call(*histogram, slot);
        // With three entries for each bar, entry k belongs to bar k / 3: entries 6 to 8 must be
        // begin, perform and end of bar 2. This also demands that the bars are written in
        // ascending order.
        ASSERT_EQ(mParams.edits.size() % 3, 0u) << slot;
        ASSERT_FALSE(mParams.edits.empty()) << slot;
        for (std::size_t k = 0; k < mParams.edits.size(); k += 3)
        {
            const std::string id = std::to_string(k / 3);
            EXPECT_EQ(mParams.edits[k], "begin " + id) << slot;
            EXPECT_THAT(mParams.edits[k + 1], HasSubstr("perform " + id + " ")) << slot;
            EXPECT_EQ(mParams.edits[k + 2], "end " + id) << slot;
        }
    }
    // The square preset had left 1/3 in bar 2, so a zero here can only come from "Reset".
    EXPECT_EQ(mParams.values[2], 0.0f);
    auto saw = Make();
    Call(*saw, "SawtoothHarmonics");
    // Bar 15 is harmonic 16, and 1/16 = 0.0625.
    EXPECT_FLOAT_EQ(saw->GetDisplayed(15), 0.0625f);
    // x = 50 in bars 20 pixels wide is bar 2, which the tooltip counts as harmonic 3 with level
    // 1/3.
    saw->mouseMove(WidgetTest::MouseAt(*saw, 50, 50));
    EXPECT_EQ(saw->ADrawable::GetTooltip(), "Harmonic 3 Level: 0.333");
    for (const auto& [w, h] : {std::pair{320, 100}, std::pair{640, 200}})
    {
        saw->setSize(w, h);
        const juce::Image image = GuiTest::PaintToImage(*saw);
        WidgetTest::SaveReference(image, "histogram_saw_" + std::to_string(w) + ".png");
        // Bar 0 full height, bar 1 half: its upper half shows only the faint column.
        EXPECT_EQ(GuiTest::Pixel(image, w / 32, h / 10), 0xFF40C0FFu);
        EXPECT_NE(GuiTest::Pixel(image, w * 3 / 32, h / 4), 0xFF40C0FFu);
        EXPECT_EQ(GuiTest::Pixel(image, w * 3 / 32, h * 3 / 4), 0xFF40C0FFu);
    }
}

TEST_F(HistogramTest, MouseGesturesEditEachBarOnce)
{
    // 16 bars of 20 pixels over 320 x 100: a point's bar is x / 20, its value (100 - y) / 100.
    enum Kind
    {
        kDown,
        kDrag,
        kUp,
        kDoubleClick,
        kDestroy
    };
    struct Action
    {
        Kind kind;
        float x, y;
    };
    struct Case
    {
        const char* name;
        int tool;
        std::vector<Action> actions;
        std::vector<std::string> writes;
    };
    // The expected writes follow from the pointer positions. The line tool writes its start bar at
    // the press and then the whole line again at each drag, from the press point to the pointer:
    // from 0.2 in bar 0 to 1.0 in bar 3 gives 0.2 + 0.8 * k / 3, so 0.4667 in bar 1. The shorter
    // second line stops at bar 2 and leaves bar 3 at 1.0. Reset ignores the height, and a double
    // click writes the default 0 after the two presses have written 0.7.
    const Case cases[] = {
        {"draw across bars and back",
         0,
         {{kDown, 30, 20}, {kDrag, 50, 40}, {kDrag, 70, 60}, {kDrag, 35, 50}, {kUp, 35, 50}},
         {"perform 1 0.8000", "perform 2 0.6000", "perform 3 0.4000", "perform 1 0.5000"}},
        {"line over four bars, then three",
         1,
         {{kDown, 10, 80}, {kDrag, 70, 0}, {kDrag, 50, 50}, {kUp, 50, 50}},
         {"perform 0 0.2000", "perform 0 0.2000", "perform 1 0.4667", "perform 2 0.7333", "perform 3 1.0000",
          "perform 0 0.2000", "perform 1 0.3500", "perform 2 0.5000"}},
        {"reset over three bars",
         2,
         {{kDown, 110, 50}, {kDrag, 150, 50}, {kUp, 150, 50}},
         {"perform 5 0.0000", "perform 5 0.0000", "perform 6 0.0000", "perform 7 0.0000"}},
        {"double click gives the default",
         0,
         {{kDown, 90, 30}, {kUp, 90, 30}, {kDown, 90, 30}, {kUp, 90, 30}, {kDoubleClick, 90, 30}},
         {"perform 4 0.7000", "perform 4 0.7000", "perform 4 0.0000"}},
        {"destroyed in the middle of a drag",
         0,
         {{kDown, 30, 20}, {kDrag, 50, 40}, {kDestroy, 0, 0}},
         {"perform 1 0.8000", "perform 2 0.6000"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto histogram = Make();
        histogram->SwitchTool(c.tool);
        // Kept between actions, since a drag or release event also carries the position of its
        // press.
        juce::Point<float> down;
        for (const Action& action : c.actions)
        {
            const juce::Point<float> at(action.x, action.y);
            switch (action.kind)
            {
            case kDown:
                down = at;
                histogram->mouseDown(WidgetTest::MouseAt(*histogram, at.x, at.y));
                break;
            case kDrag:
                histogram->mouseDrag(WidgetTest::MouseFrom(*histogram, down, at));
                break;
            case kUp:
                histogram->mouseUp(WidgetTest::MouseFrom(*histogram, down, at, {}));
                break;
            case kDoubleClick:
                histogram->mouseDoubleClick(WidgetTest::MouseAt(*histogram, at.x, at.y, {}));
                break;
            case kDestroy:
                // No release follows, so the edits still open must be ended by the destructor. The
                // log belongs to the fixture and can be read afterwards.
                histogram.reset();
                break;
            }
        }
        EXPECT_TRUE(WidgetTest::WritesInsideGestures(mParams.edits));
        EXPECT_EQ(WidgetTest::Performs(mParams.edits), c.writes);
    }
    // One press and drag over bars 1 to 3: one edit for each bar, all ended by the release.
    auto histogram = Make();
    histogram->mouseDown(WidgetTest::MouseAt(*histogram, 30, 20));
    histogram->mouseDrag(WidgetTest::MouseFrom(*histogram, {30, 20}, {50, 40}));
    histogram->mouseDrag(WidgetTest::MouseFrom(*histogram, {30, 20}, {70, 60}));
    histogram->mouseDrag(WidgetTest::MouseFrom(*histogram, {30, 20}, {35, 50}));
    // Bar 1 is visited twice but begun once: its edit is still open when the pointer comes back,
    // so the second value goes into the same edit.
    EXPECT_THAT(mParams.edits, ::testing::ElementsAre("begin 1", "perform 1 0.8000", "begin 2", "perform 2 0.6000",
                                                      "begin 3", "perform 3 0.4000", "perform 1 0.5000"));
    // The release ends the edits in the order in which they were begun.
    histogram->mouseUp(WidgetTest::MouseFrom(*histogram, {30, 20}, {35, 50}, {}));
    EXPECT_THAT(mParams.edits, ::testing::ElementsAre("begin 1", "perform 1 0.8000", "begin 2", "perform 2 0.6000",
                                                      "begin 3", "perform 3 0.4000", "perform 1 0.5000", "end 1",
                                                      "end 2", "end 3"));
}

TEST_F(HistogramTest, RestrictionsLockFamiliesOfHarmonics)
{
    auto histogram = Make();
    // Seen as harmonics (index + 1), mode 1 leaves the odd ones open, mode 2 the even ones, mode 3
    // the powers of two, and mode 4 three times a power of two: 3, 6 and 12.
    const std::pair<int, std::vector<int>> cases[] = {
        {1, {0, 2, 4, 6, 8, 10, 12, 14}}, {2, {1, 3, 5, 7, 9, 11, 13, 15}}, {3, {0, 1, 3, 7, 15}}, {4, {2, 5, 11}}};
    for (const auto& [mode, editable] : cases)
    {
        histogram->SwitchRestriction(mode);
        std::vector<int> open;
        for (int i = 0; i < 16; ++i)
            if (!histogram->IsLocked(i))
                open.push_back(i);
        EXPECT_EQ(open, editable) << mode;
    }
    // A draw press on a locked bar changes nothing.
    histogram->mouseDown(WidgetTest::MouseAt(*histogram, 30, 20));
    // Mode 4 is still set from the last round of the loop: x = 30 is bar 1, which it locks, and x
    // = 50 is bar 2, which it leaves open.
    EXPECT_TRUE(mParams.edits.empty());
    histogram->mouseDown(WidgetTest::MouseAt(*histogram, 50, 20));
    EXPECT_EQ(WidgetTest::Performs(mParams.edits).size(), 1u);
}

TEST_F(HistogramTest, DrawnBarsReadBackWhatWasDrawn)
{
    // Discrete bars of 4 and 5 items, with and without shift: the written value stays inside
    // 0..1 and reads back as the drawn item.
    for (const int n : {4, 5})
        for (const char* shift : {"shift='0'", "shift='0.5'"})
        {
            auto histogram = Make(std::string(shift) + " bars-count='1'", 1, 100, 100);
            // The count is entered after the widget is built, so the expectations hold only if it
            // is looked up when a bar is written.
            mParams.discrete[0] = n;
            for (int k = 0; k < n; ++k)
            {
                SCOPED_TRACE(std::to_string(n) + " items, " + shift + ", item " + std::to_string(k));
                // The middle of item k's share of the height, away from the borders where rounding
                // could pick a neighbour. With 4 items, item 1 is drawn at 0.375 and shown at 1/3.
                const float drawn = (static_cast<float>(k) + 0.5f) / static_cast<float>(n);
                histogram->SetBarValue(0, drawn);
                const float written = mParams.values[0];
                EXPECT_GE(written, 0.0f);
                EXPECT_LE(written, 1.0f);
                EXPECT_FLOAT_EQ(histogram->GetDisplayed(0), static_cast<float>(k) / static_cast<float>(n - 1));
                // The first check sees the bar as drawn; this call makes the widget fetch the
                // value from the parameter, so the second one also tests that the shift is undone
                // correctly.
                histogram->UpdateViewFromModel(0);
                EXPECT_FLOAT_EQ(histogram->GetDisplayed(0), static_cast<float>(k) / static_cast<float>(n - 1));
            }
        }
    // Continuous with shift 0.5: the parameter holds (x + 0.5) mod 1, the bar shows x.
    mParams.discrete.clear();
    auto histogram = Make("shift='0.5' bars-count='1'", 1, 100, 100);
    histogram->mouseDown(WidgetTest::MouseAt(*histogram, 50, 80));
    EXPECT_FLOAT_EQ(mParams.values[0], 0.7f);
    EXPECT_FLOAT_EQ(histogram->GetDisplayed(0), 0.2f);
}

TEST_F(HistogramTest, AnimationGrowsTheBarsOnce)
{
    auto histogram = Make("signed='1'");
    std::vector<std::string> log;
    WidgetTest::Record(*histogram, "AnimationTriggered", log);
    Call(*histogram, "SawtoothHarmonics");
    // The second call comes while the first animation is still running and must not trigger
    // another, hence one log entry.
    Call(*histogram, "Animate");
    Call(*histogram, "Animate");
    EXPECT_EQ(log.size(), 1u);
    // The signed histogram starts its animation from the middle, 0.5, before bar 0 grows to its
    // sawtooth value of 1.
    EXPECT_FLOAT_EQ(histogram->GetDisplayed(0), 0.5f);
    int ticks = 0;
    // Ticks are made by hand, without waiting for real time. The limit of 20 keeps the loop finite
    // if the timer is never stopped, and the check for 11 then fails.
    while (histogram->isTimerRunning() && ticks < 20)
    {
        histogram->timerCallback();
        ++ticks;
    }
    EXPECT_LE(ticks, 11);
    EXPECT_FLOAT_EQ(histogram->GetDisplayed(0), 1.0f);
    EXPECT_FLOAT_EQ(histogram->GetDisplayed(1), 0.5f);
    EXPECT_FLOAT_EQ(histogram->GetDisplayed(3), 0.25f);
    const juce::Image image = GuiTest::PaintToImage(*histogram);
    WidgetTest::SaveReference(image, "histogram_signed.png");
}

TEST_F(HistogramTest, MalformedDescriptionsFailTheElement)
{
    // Without bars-count the widget expects 16 bars, so 15 parameters are one too few. The two
    // shift cases cover both failures of stof: text that is no number, and a number beyond the
    // range of a float.
    EXPECT_THAT(Refusal("", 15), HasSubstr("Histogram: The number of bars is different from the number of parameters"));
    EXPECT_THAT(Refusal("bars-count='0'", 0), HasSubstr("No parameter"));
    EXPECT_THAT(Refusal("shift='half'", 16), HasSubstr("invalid stof argument"));
    EXPECT_THAT(Refusal("shift='1e99'", 16), HasSubstr("stof argument out of range"));
    // Shows that a count other than 16 is accepted as long as the parameters match it.
    EXPECT_EQ(Refusal("bars-count='4'", 4), "built");
}

} // namespace
