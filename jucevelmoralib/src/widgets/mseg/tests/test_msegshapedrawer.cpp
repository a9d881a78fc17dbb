/*
 * Drives the shape drawer through a real component tree built from an XML description, with a
 * small envelope editor standing in for a product one. Mouse events are made by hand and passed
 * straight to the drawer's handlers, and the resulting handle centres are compared in pixels. The
 * fixture builds the tree, replays drags and picks shapes; the tests cover drawing, erasing,
 * refused edits, mode switching, the tool's fade, faulty descriptions and painting.
 */
#include "../../tests/widgettestsupport.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/mseg/msegshapedrawer.h"
#include "jucevelmoralib/src/widgets/mseg/msegshapetool.h"

#include <cstdlib>

namespace {

using namespace Velmora::JuceVelmoraLib;
using WidgetTest::MouseFrom;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Together with a grid of 4 this makes columns 100 pixels wide, so the borders in the expected
// points are 0, 100, 200, 300 and 400.
constexpr int kWidth = 400;
constexpr int kHeight = 200;
// The drawer's mouseDrag looks only at the right button; Shift does its work in
// modifierKeysChanged, which a test has to call itself.
const juce::ModifierKeys kLeftShift(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys kRight(juce::ModifierKeys::rightButtonModifier);

// An envelope whose points are stored as fractions of its size, starting flat at the bottom.
class PixelEnvelope : public IMultiPointEnvelopeEditor
{
public:
    explicit PixelEnvelope(const std::string& name) : IMultiPointEnvelopeEditor(name) {}
    int GetInitialPointCount() override { return 2; }
    // Points 0 and 1 get x fractions 0 and 1, the two ends of the envelope.
    float GetPointX(int i) override { return static_cast<float>(i); }
    float GetPointY(int) override { return 0.0f; }
    float GetSegmentBend(int) override { return 0.5f; }
    float PixelToPointX(int px, int) override { return static_cast<float>(px) / static_cast<float>(getWidth()); }
    // Fractions grow upwards and pixels downwards, hence the flip: at a height of 200, pixel 50 is
    // 0.75 and comes back as 50 in PointYToPixel.
    float PixelToPointY(int py) override { return 1.0f - static_cast<float>(py) / static_cast<float>(getHeight()); }
    int PointXToPixel(int i) override { return juce::roundToInt(GetStoredX(i) * static_cast<float>(getWidth())); }
    int PointYToPixel(int i) override { return juce::roundToInt((1.0f - GetStoredY(i)) * static_cast<float>(getHeight())); }
    void SendPoint(int) override {}
    void SendPointCount() override {}
    void SendSegmentBend(int) override {}
    int GetPointSize() const { return 10; }

    // The handle centres, as the drawer reads them.
    std::vector<juce::Point<int>> Centres() const
    {
        std::vector<juce::Point<int>> centres;
        for (int i = 0; i < GetPointCount(); ++i)
            centres.push_back(GetPoint(i)->GetCentre());
        return centres;
    }
};

// A listener that refuses each removal by returning false.
class Vetoing : public IMultiPointEnvelopeEditor::EnvelopeListener
{
public:
    bool PointRemoved(int) override { return false; }
};

// Writes the XML with the editor and the tool nested in the drawer. The drawer's own attributes,
// the point limit and the number of shape buttons can be varied, so that a test can make any of
// them wrong.
std::string Description(const std::string& drawer, int maxPoints, int buttons = 3)
{
    std::string tool = R"(<msegshapetool title="Tool" x="0" y="0" w="90" h="30">)";
    for (int i = 0; i < buttons; ++i)
        tool += "<button title=\"Tool_Shape" + std::to_string(i) + "\" x=\"" + std::to_string(30 * i) +
                "\" y=\"0\" w=\"30\" h=\"30\"/>";
    tool += "</msegshapetool>";
    return "<rootnode><components x='0' y='0' w='600' h='400'><msegshapedrawer title=\"Drawer\" x=\"0\" y=\"0\" w=\"" +
           std::to_string(kWidth) + "\" h=\"" + std::to_string(kHeight) + "\" " + drawer +
           "><pixel-envelope title=\"Env\" x=\"0\" y=\"0\" w=\"" + std::to_string(kWidth) + "\" h=\"" +
           std::to_string(kHeight) + "\" segment-color=\"FF30C0FF\" max-points=\"" + std::to_string(maxPoints) + "\"/>" + tool +
           "</msegshapedrawer></components></rootnode>";
}

const char* const kDrawer = R"(mseg-comp="Env" tool-comp="Tool" grid-size="4")";

class MsegShapeDrawerTest : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        mSaved = WidgetTest::StubLookAndFeelServices();
        mRoot.setSize(600, 400);
        // Makes the element name known to the builder; ReadAttributes runs in the factory so that
        // max-points and the colour from the XML take effect.
        DirovirarizOV::ComponentRegistry::Instance().Register(
            "pixel-envelope", [](const Velmora::XmlNode* node, const std::string& name, DirovirarizOV::UIBuilderContext& context) {
                auto envelope = std::make_unique<PixelEnvelope>(name);
                envelope->ReadAttributes({}, node, context);
                return std::unique_ptr<SmartComponent>(std::move(envelope));
            });
    }
    void TearDown() override
    {
        // The tree is torn down while the stub services are still in place; only then are the
        // saved ones restored.
        mBuilder.reset();
        DirovirarizOV::UIBuilderServices::Get() = mSaved;
        WidgetFixture::TearDown();
    }
    // Replaces any earlier tree. On false the reason is in mBuilder->GetLastError(), and mDrawer
    // and mEnv may still hold pointers from the tree before.
    bool Build(const std::string& drawer = kDrawer, int maxPoints = 16, int buttons = 3)
    {
        mBuilder = std::make_unique<WidgetTest::FakeParamBuilder>(&mRoot, mParams);
        if (!mBuilder->BuildText(mDir / "build", Description(drawer, maxPoints, buttons)))
            return false;
        mDrawer = dynamic_cast<MsegShapeDrawer*>(mBuilder->FindComponent("Drawer"));
        mEnv = dynamic_cast<PixelEnvelope*>(mBuilder->FindComponent("Env"));
        return mDrawer != nullptr && mEnv != nullptr;
    }
    // A drag from the press to each position in turn, then the release.
    void Drag(juce::Point<float> down, std::initializer_list<juce::Point<float>> path, juce::ModifierKeys mods = kLeftShift,
              bool release = true)
    {
        // Each event carries the press position as well, because erasing measures its span from
        // there.
        mDrawer->mouseDown(MouseFrom(*mDrawer, down, down, mods));
        for (juce::Point<float> at : path)
            mDrawer->mouseDrag(MouseFrom(*mDrawer, down, at, mods));
        // Without the release the drawer keeps its current column, which lets a test send further
        // events of the same drag.
        if (release)
            mDrawer->mouseUp(MouseFrom(*mDrawer, down, path.size() > 0 ? *(path.end() - 1) : down, mods));
    }
    void SelectShape(int shape)
    {
        // Calls the tool's click listener directly with the button for that shape, so no real
        // click is needed.
        MsegShapeTool* tool = mDrawer->GetTool();
        tool->onSmartComponentClicked(tool->GetShapeButtons()[static_cast<std::size_t>(shape)], WidgetTest::MouseAt(*tool, 1, 1));
    }
    using Points = std::vector<juce::Point<int>>;

    SmartComponent mRoot{"root"};
    std::unique_ptr<WidgetTest::FakeParamBuilder> mBuilder;
    DirovirarizOV::UIBuilderServices mSaved;
    // Found by name in Build; the fixture does not own them.
    MsegShapeDrawer* mDrawer = nullptr;
    PixelEnvelope* mEnv = nullptr;
};

TEST_F(MsegShapeDrawerTest, ShiftDragsRewriteTheColumnsUnderThePointer)
{
    ASSERT_TRUE(Build()) << mBuilder->GetLastError();
    EXPECT_EQ(mEnv->Centres(), (Points{{0, 200}, {400, 200}}));
    // Column 1 of 4 (100 to 200), flat at the pointer.
    Drag({150, 50}, {{150, 50}}, kLeftShift, false);
    // The empty column got points 1 to 4. The outer two lie on the old curve at 200, the inner two
    // at the pointer's 50.
    EXPECT_EQ(mEnv->Centres(), (Points{{0, 200}, {100, 200}, {100, 50}, {200, 50}, {200, 200}, {400, 200}}));
    // Further events in the column move only the shape's two points.
    mDrawer->mouseDrag(MouseFrom(*mDrawer, {150, 50}, {180, 80}, kLeftShift));
    EXPECT_EQ(mEnv->Centres(), (Points{{0, 200}, {100, 200}, {100, 80}, {200, 80}, {200, 200}, {400, 200}}));
    // Into column 0: three points there, the right edge keeps the curve beyond.
    mDrawer->mouseDrag(MouseFrom(*mDrawer, {150, 50}, {50, 120}, kLeftShift));
    // Column 0 already holds points 0, 1 and 2, the three it needs. The first two take the
    // pointer's height, and the third keeps 80, the height just right of x = 100.
    EXPECT_EQ(mEnv->Centres(), (Points{{0, 120}, {100, 120}, {100, 80}, {200, 80}, {200, 200}, {400, 200}}));
    mDrawer->mouseUp(MouseFrom(*mDrawer, {150, 50}, {50, 120}, kLeftShift));

    // A falling ramp in the last column, then a rising one in column 2.
    SelectShape(1);
    Drag({350, 40}, {{350, 40}});
    // Only the end point lay in this column, so three were added. The ramp falls from 40 at x =
    // 300 to the bottom at 400, and the end point stays put.
    EXPECT_EQ(mEnv->Centres(), (Points{{0, 120}, {100, 120}, {100, 80}, {200, 80}, {200, 200}, {300, 200}, {300, 40},
                                       {400, 200}, {400, 200}}));
    SelectShape(2);
    Drag({250, 60}, {{250, 60}});
    // The column already holds four points: its edges keep the curve's heights at 200 and 300.
    EXPECT_EQ(mEnv->Centres(), (Points{{0, 120}, {100, 120}, {100, 80}, {200, 80}, {200, 200}, {300, 60}, {300, 40},
                                       {400, 200}, {400, 200}}));

    // A right drag from 210 back to 90 erases the points between.
    Drag({210, 100}, {{150, 100}, {90, 100}}, kRight);
    // The event at 150 covers 150 to 210 and erases the two points at 200; the one at 90 widens
    // the span and takes the two at 100.
    EXPECT_EQ(mEnv->Centres(), (Points{{0, 120}, {300, 60}, {300, 40}, {400, 200}, {400, 200}}));
    // The drawer's cache must have followed the insertions, moves and removals.
    EXPECT_EQ(mDrawer->GetPointPositions(), mEnv->Centres());
}

TEST_F(MsegShapeDrawerTest, AFullEditorOrARefusedRemovalSkipsTheColumn)
{
    // With a limit of 4, the two starting points leave room for two more, and an inner column
    // needs four.
    ASSERT_TRUE(Build(kDrawer, 4)) << mBuilder->GetLastError();
    Drag({150, 50}, {{150, 50}, {160, 60}});
    EXPECT_EQ(mEnv->GetPointCount(), 4);
    // Column 0 needs three points and holds one, so it runs into the same limit.
    Drag({50, 70}, {{50, 70}});
    EXPECT_EQ(mEnv->GetPointCount(), 4);
    for (const juce::Point<int>& centre : mEnv->Centres())
        EXPECT_TRUE(centre.y != 50 && centre.y != 60 && centre.y != 70) << "nothing is shaped with points the editor refused";

    ASSERT_TRUE(Build(kDrawer, 16)) << mBuilder->GetLastError();
    Drag({150, 50}, {{150, 50}});
    mEnv->AddPoint(150, 100, 0.5f, 0.5f, true); // two more points in the column, made in the editor
    mEnv->AddPoint(160, 120, 0.5f, 0.5f, true);
    const Points before = mEnv->Centres();
    // Two end points, four from the drag and the two added by hand.
    ASSERT_EQ(before.size(), 8u);
    Vetoing veto;
    mEnv->AddEnvelopeListener(&veto);
    // The column holds six points and needs four. The first removal is refused, so neither edges
    // nor shape are moved.
    Drag({150, 10}, {{150, 10}});
    EXPECT_EQ(mEnv->Centres(), before) << "a refused removal leaves the column alone";
    mEnv->RemoveEnvelopeListener(&veto);
    // The release ended the earlier attempt, so the same drag tries again and can now remove the
    // two surplus points.
    Drag({150, 10}, {{150, 10}});
    EXPECT_EQ(mEnv->Centres(), (Points{{0, 200}, {100, 200}, {100, 10}, {200, 10}, {200, 200}, {400, 200}}));
}

TEST_F(MsegShapeDrawerTest, TheColumnIsForgottenAtReleaseAndOnEditsMadeElsewhere)
{
    ASSERT_TRUE(Build()) << mBuilder->GetLastError();
    Drag({150, 50}, {{150, 50}});
    // The release has already cleared the column.
    EXPECT_EQ(mDrawer->GetCurrentColumn(), -1);
    // Three of the column's four points are left, and the next drag adds the missing one.
    mEnv->RemovePoint(2, true); // the user deletes a point of the column in the editor
    Drag({150, 30}, {{150, 30}});
    EXPECT_EQ(mEnv->Centres(), (Points{{0, 200}, {100, 200}, {100, 30}, {200, 30}, {200, 200}, {400, 200}}));

    // Within one drag: another edit of the envelope makes the next event rebuild the column.
    Drag({150, 30}, {{150, 30}}, kLeftShift, false);
    // This edit comes from outside the drawer, so its listener drops the column in the middle of
    // the drag.
    mEnv->RemovePoint(3, true);
    mDrawer->mouseDrag(MouseFrom(*mDrawer, {150, 30}, {150, 70}, kLeftShift));
    EXPECT_EQ(mEnv->Centres(), (Points{{0, 200}, {100, 200}, {100, 70}, {200, 70}, {200, 200}, {400, 200}}));
    // Heights beyond the drawer stay on its edges.
    mDrawer->mouseDrag(MouseFrom(*mDrawer, {150, 30}, {150, -300}, kLeftShift));
    // Point 2 is the left one of the two shape points; -300 is held at the top edge, and 900 below
    // at the bottom edge.
    EXPECT_EQ(mEnv->Centres()[2].y, 0);
    mDrawer->mouseDrag(MouseFrom(*mDrawer, {150, 30}, {150, 900}, kLeftShift));
    EXPECT_EQ(mEnv->Centres()[2].y, 200);
    mDrawer->mouseUp(MouseFrom(*mDrawer, {150, 30}, {150, 900}, kLeftShift));

    // Without a width no column can be computed, and mouseDrag returns before it touches the
    // envelope.
    mDrawer->setSize(0, kHeight);
    Drag({0, 10}, {{0, 10}});
    EXPECT_EQ(mEnv->GetPointCount(), 6) << "no column in a drawer without width";
}

TEST_F(MsegShapeDrawerTest, ShiftSwitchesTheModeAndTheCursorsComeFromTheGeneratedImages)
{
    const std::string command = std::string("\"") + HALX_IMAGEGEN + "\" --out \"" + mRes + "\" > /dev/null";
    // The images must exist before Build, as the drawer loads its cursors while the tree is being
    // built.
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_TRUE(Build()) << mBuilder->GetLastError();
    EXPECT_TRUE(mDrawer->HasCursorImages());
    MsegShapeTool* tool = mDrawer->GetTool();
    EXPECT_FALSE(tool->isVisible()) << "closed once bound";

    mDrawer->modifierKeysChanged(juce::ModifierKeys(juce::ModifierKeys::shiftModifier));
    bool clicks = true, childClicks = true;
    // Fills both flags; the first says whether the editor itself takes clicks.
    mEnv->getInterceptsMouseClicks(clicks, childClicks);
    EXPECT_FALSE(clicks);
    EXPECT_TRUE(mDrawer->getMouseCursor() == mDrawer->GetPenCursor());
    mDrawer->mouseEnter(WidgetTest::MouseAt(*mDrawer, 200, 100));
    EXPECT_TRUE(tool->isVisible());
    // The tool is 30 high: 200 - 10 gives 190 and 100 - 30 - 10 gives 60.
    EXPECT_EQ(tool->getPosition(), juce::Point<int>(190, 60));
    // The faded alpha of 0.2 is 51 of 255.
    EXPECT_FLOAT_EQ(tool->getAlpha(), 51.0f / 255.0f);
    mDrawer->modifierKeysChanged(juce::ModifierKeys());
    mEnv->getInterceptsMouseClicks(clicks, childClicks);
    EXPECT_TRUE(clicks);
    EXPECT_FALSE(tool->isVisible()) << "releasing Shift closes the tool";

    // The right button alone selects the eraser, and the release brings the pen back.
    mDrawer->mouseDown(MouseFrom(*mDrawer, {10, 10}, {10, 10}, kRight));
    EXPECT_TRUE(mDrawer->getMouseCursor() == mDrawer->GetEraserCursor());
    mDrawer->mouseUp(MouseFrom(*mDrawer, {10, 10}, {10, 10}, kRight));
    EXPECT_TRUE(mDrawer->getMouseCursor() == mDrawer->GetPenCursor());
}

TEST_F(MsegShapeDrawerTest, TheToolFadesInOverTenStepsOfTwentyMilliseconds)
{
    ASSERT_TRUE(Build()) << mBuilder->GetLastError();
    MsegShapeTool* tool = mDrawer->GetTool();
    tool->OpenComponent("");
    tool->mouseEnter(WidgetTest::MouseAt(*tool, 5, 5));
    EXPECT_TRUE(tool->isTimerRunning());
    EXPECT_EQ(tool->getTimerInterval(), 20);
    std::vector<int> alphas;
    // The callback is called by hand, so the test need not wait for real time. The limit of 20
    // ends the loop should the timer fail to stop.
    while (tool->isTimerRunning() && alphas.size() < 20)
    {
        tool->timerCallback();
        alphas.push_back(juce::roundToInt(tool->getAlpha() * 255.0f));
    }
    // Steps 0 to 10 make eleven callbacks, the first of which still shows the starting alpha.
    EXPECT_EQ(alphas.size(), 11u);
    EXPECT_EQ(alphas.front(), 51);
    EXPECT_EQ(alphas.back(), 255);
    // The first step adds about 55 of 255 levels, the last one practically none.
    EXPECT_GT(alphas[1] - alphas[0], alphas[10] - alphas[9]) << "an ease-out";
    EXPECT_EQ(tool->GetFadeStep(), 0.0f);
}

TEST_F(MsegShapeDrawerTest, ABrokenDescriptionGivesItsErrorAndBuildsNoDrawer)
{
    // The first five cases fail in the drawer's Create, the next three when it looks up its
    // children, and the last one in the tool's own button count.
    const struct
    {
        std::string drawer;
        int buttons;
        const char* error;
    } cases[] = {
        {R"(mseg-comp="Env" tool-comp="Tool" grid-size="0")", 3, "[Shape drawer] Grid attribute must be positive."},
        {R"(mseg-comp="Env" tool-comp="Tool" grid-size="-2")", 3, "[Shape drawer] Grid attribute must be positive."},
        {R"(mseg-comp="Env" tool-comp="Tool" grid-size="fast")", 3, "Unknown character in expression fast"},
        {R"(mseg-comp="Env" tool-comp="Tool")", 3, "Attribute (grid-size) required not defined"},
        {R"(tool-comp="Tool" grid-size="4")", 3, "Attribute (mseg-comp) required not defined"},
        {R"(mseg-comp="Nope" tool-comp="Tool" grid-size="4")", 3, "[Shape drawer] Nope not existing"},
        {R"(mseg-comp="Tool" tool-comp="Tool" grid-size="4")", 3, "[Shape drawer] Tool is not an IMultiPointEnvelopeEditor."},
        {R"(mseg-comp="Env" tool-comp="Env" grid-size="4")", 3, "[Shape drawer] Env is not an MsegShapeTool."},
        {kDrawer, 2, "[Shape drawer] Inconsistent nb of shape buttons inTool"},
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(Build(c.drawer, 16, c.buttons)) << c.drawer;
        // Looks for the message as a part, so text around it does not matter.
        EXPECT_THAT(mBuilder->GetLastError(), HasSubstr(c.error)) << c.drawer;
    }
}

TEST_F(MsegShapeDrawerTest, PaintsTheShapedEnvelopeAtTwoSizes)
{
    ASSERT_TRUE(Build()) << mBuilder->GetLastError();
    Drag({150, 50}, {{150, 50}});
    SelectShape(1);
    Drag({350, 40}, {{350, 40}});
    mDrawer->GetTool()->OpenComponent("");
    // The size is doubled at the end of the first pass, so the second paints at 800 by 400. Only
    // the width is checked here; the pictures are saved for comparison by eye or by other means.
    for (int scale : {1, 2})
    {
        const juce::Image image = GuiTest::PaintToImage(*mDrawer);
        WidgetTest::SaveReference(image, "mseg_" + std::to_string(scale) + ".png");
        EXPECT_EQ(image.getWidth(), kWidth * scale);
        mDrawer->setSize(kWidth * 2, kHeight * 2);
    }
}

} // namespace
