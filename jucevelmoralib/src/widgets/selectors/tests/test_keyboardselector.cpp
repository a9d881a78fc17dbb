/*
 * Builds keyboards from XML through the component registry, drives them with mouse events, host
 * changes, slots and signals, and compares the zone, the target, the painted pixels and the log of
 * parameter edits with expected values. The fixture's helpers build a keyboard, give it a zone,
 * aim the mouse at the middle of a key and turn a refused description into its message. Zone and
 * root notes travel as key / 127, so 60 is written as 60 / 127. The edit log is shared by
 * everything a test does, so it is cleared before the part under test.
 */
#include "../../tests/widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/selectors/keyboardselector.h"

#include <gmock/gmock.h>

namespace {

using namespace Velmora::JuceVelmoraLib;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// kPressed is the first of a run with one id per key: on a keyboard starting at 36, key 40 has id
// 104. The other ids show up in the edit log as "begin 1" or "perform 2 ...".
constexpr std::uint32_t kFirst = 1, kLast = 2, kRoot = 3, kPressed = 100;
const std::string kColours =
    "white-inactive='FFE0E0E0' white-active='FFFFFFFF' black-inactive='FF303030' black-active='FF000000' "
    "root-active='FFFF8000' root-inactive='FF0080FF'";

std::string Param(std::uint32_t id, const char* title)
{
    return "<multiple_params param='" + std::to_string(id) + "' title='" + title + "'/>";
}

class KeyboardSelectorTest : public WidgetTest::WidgetFixture
{
protected:
    std::unique_ptr<KeyboardSelector> Make(const std::string& attributes, const std::string& params, int width = 610,
                                           int height = 60)
    {
        GuiTest::XmlFragment fragment("<keyboardselector " + attributes + ">" + params + "</keyboardselector>");
        auto component = DirovirarizOV::ComponentRegistry::Instance().Create("keyboardselector", fragment.Root(), "kbd",
                                                                              mContext);
        std::unique_ptr<KeyboardSelector> selector(dynamic_cast<KeyboardSelector*>(component.get()));
        EXPECT_NE(selector, nullptr);
        // Until this release both pointers own the same object, so nothing that can leave the
        // function may come between the cast and this line.
        component.release();
        selector->setSize(width, height);
        selector->resizedChildren();
        // Drops whatever building and sizing logged, so that a test sees its own edits alone.
        mParams.edits.clear();
        return selector;
    }
    std::unique_ptr<KeyboardSelector> Zone(int first, int last)
    {
        // Keys 36 to 96: five octaves and a C.
        auto selector = Make("nb-keys='61' first-key='36' " + kColours,
                             Param(kFirst, "FirstNote") + Param(kLast, "LastNote") + Param(kRoot, "RootNote"));
        // The end is set before the start. With the end still below 60, a start of 60 would pass
        // it and drag it along, as the host cases further down show.
        mParams.SetFromHost(kLast, static_cast<float>(last) / 127.0f);
        mParams.SetFromHost(kFirst, static_cast<float>(first) / 127.0f);
        mParams.edits.clear();
        return selector;
    }
    // Aims at the horizontal middle of the key. Without button the event has no modifier, as for a
    // hover or a release; with it the left button is held, as for a press or a drag.
    juce::MouseEvent OverKey(KeyboardSelector& selector, int key, bool button = false)
    {
        const juce::Rectangle<int> r = selector.GetKeyBounds(key);
        return WidgetTest::MouseAt(selector, static_cast<float>(r.getX()) + static_cast<float>(r.getWidth()) / 2.0f, 5.0f,
                                   button ? juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier)
                                          : juce::ModifierKeys());
    }
    // Gives the exception's message, or "built" when nothing was thrown, so one string comparison
    // covers both outcomes.
    std::string Refusal(const std::string& attributes, const std::string& params)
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
};

TEST_F(KeyboardSelectorTest, HoverChoosesTheZoneTarget)
{
    struct Case
    {
        int first, last, key;
        KeyboardSelector::Target target;
    };
    // How far an end reaches depends on the width of the zone: key 62 is two keys above the start
    // in both zones, yet it takes the start of 60..72 and moves 60..64 as a whole. Outside the
    // zone the nearer end is taken, so 50 gives the start and 80 the end.
    const Case cases[] = {
        {60, 72, 66, KeyboardSelector::kZoneMove}, {60, 72, 62, KeyboardSelector::kZoneStart},
        {60, 72, 70, KeyboardSelector::kZoneEnd},  {60, 64, 61, KeyboardSelector::kZoneStart},
        {60, 64, 62, KeyboardSelector::kZoneMove}, {60, 64, 63, KeyboardSelector::kZoneEnd},
        {60, 72, 50, KeyboardSelector::kZoneStart}, {60, 72, 80, KeyboardSelector::kZoneEnd},
        {0, 127, 60, KeyboardSelector::kZoneMove},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last) + " over " + std::to_string(c.key));
        auto selector = Zone(c.first, c.last);
        ASSERT_EQ(selector->GetZoneFirst(), c.first);
        ASSERT_EQ(selector->GetZoneLast(), c.last);
        // Confirms that the pointer really is over the intended key, so a wrong target below can't
        // be blamed on the layout.
        EXPECT_EQ(selector->KeyAtX(OverKey(*selector, c.key).position.x), c.key);
        selector->mouseMove(OverKey(*selector, c.key));
        EXPECT_EQ(selector->GetTarget(), c.target);
    }
}

TEST_F(KeyboardSelectorTest, DraggingTheZone)
{
    auto selector = Zone(60, 72);
    std::vector<std::string> log;
    DirovirarizOV::SignalSlotEntry entry;
    ASSERT_TRUE(selector->GetSignal("ActiveZoneDragged", entry));
    // Connected before the press, because the press itself already moves the start from 60 to 62
    // and signals it.
    boost::any_cast<DirovirarizOV::SignalIntInt*>(entry.mValue)->connect([&log](int a, int b) {
        log.push_back("ActiveZoneDragged(" + std::to_string(a) + "," + std::to_string(b) + ")");
    });
    // Dragging the start past the end turns into dragging the end.
    selector->mouseMove(OverKey(*selector, 62));
    selector->mouseDown(OverKey(*selector, 62, true));
    selector->mouseDrag(OverKey(*selector, 62, true)); // nothing changes: no signal
    // 76 lies past the end at 72, so the start stays at 62 and the end follows the mouse from here
    // on.
    selector->mouseDrag(OverKey(*selector, 76, true));
    selector->mouseDrag(OverKey(*selector, 79, true));
    EXPECT_EQ(selector->GetZoneFirst(), 62);
    EXPECT_EQ(selector->GetZoneLast(), 79);
    selector->mouseUp(OverKey(*selector, 79));
    // Five mouse events give four signals: the press, the two drags that change the zone, and the
    // release, which sends 127,0, a pair whose first key is above its last.
    EXPECT_THAT(log, ElementsAre("ActiveZoneDragged(62,72)", "ActiveZoneDragged(62,76)", "ActiveZoneDragged(62,79)",
                                 "ActiveZoneDragged(127,0)"));
    EXPECT_FLOAT_EQ(mParams.values[kFirst], 62.0f / 127.0f);
    EXPECT_FLOAT_EQ(mParams.values[kLast], 79.0f / 127.0f);
    // A zone move keeps the width and stops at key 127, also past the displayed keys.
    selector->SetActiveZone(40, 90);
    selector->mouseMove(OverKey(*selector, 60));
    ASSERT_EQ(selector->GetTarget(), KeyboardSelector::kZoneMove);
    selector->mouseDown(OverKey(*selector, 60, true));
    // Pressed on 60 and dragged to 96, the zone shifts by 36 keys, from 40..90 to 76..126.
    selector->mouseDrag(OverKey(*selector, 96, true));
    EXPECT_EQ(selector->GetZoneFirst(), 76);
    EXPECT_EQ(selector->GetZoneLast(), 126);
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    // Both positions are right of the 610 pixel wide keyboard, where KeyAtX gives 97, one past the
    // last key. The first shifts the zone by one more key, to 77..127, and the second changes
    // nothing.
    selector->mouseDrag(WidgetTest::MouseAt(*selector, 640.0f, 5.0f, left));
    selector->mouseDrag(WidgetTest::MouseAt(*selector, 650.0f, 5.0f, left));
    EXPECT_EQ(selector->GetZoneFirst(), 77);
    EXPECT_EQ(selector->GetZoneLast(), 127);
    // From 97 back to 36 is 61 keys down, so 77..127 becomes 16..66. The start leaves the
    // displayed keys, and the width of 50 is kept.
    selector->mouseDrag(OverKey(*selector, 36, true));
    EXPECT_EQ(selector->GetZoneFirst(), 16);
    EXPECT_EQ(selector->GetZoneLast(), 66);
}

TEST_F(KeyboardSelectorTest, SlotsAndValues)
{
    auto selector = Zone(0, 127);
    selector->SetActiveZone(60, 60);
    EXPECT_FLOAT_EQ(mParams.values[kFirst], 60.0f / 127.0f);
    EXPECT_EQ(selector->GetZoneFirst(), 60);
    // Slot keys are clamped to 0..127; each note is written inside its own edit.
    struct Case
    {
        int first, last;
        bool note;
        int zoneFirst, zoneLast;
    };
    // A note case uses first alone and sets both ends to it. Slot input is clamped but not put in
    // order: 300 and 72 give a zone of 127 to 72. 255 equals kNoKey, yet as input it is clamped to
    // 127 like other large numbers.
    const Case cases[] = {
        {200, 0, true, 127, 127}, {300, 72, false, 127, 72}, {-5, 200, false, 0, 127},
        {64, 0, true, 64, 64},    {40, 90, false, 40, 90},   {255, 256, false, 127, 127},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.first) + " " + std::to_string(c.last));
        mParams.edits.clear();
        DirovirarizOV::SignalSlotEntry entry;
        if (c.note)
        {
            ASSERT_TRUE(selector->GetSlot("SetActiveNote", entry));
            // any_cast matches the exact type, so the slot has to be stored as this very
            // std::function; a different signature throws.
            boost::any_cast<std::function<void(int)>>(entry.mValue)(c.first);
        }
        else
        {
            ASSERT_TRUE(selector->GetSlot("SetActiveZone", entry));
            boost::any_cast<std::function<void(int, int)>>(entry.mValue)(c.first, c.last);
        }
        EXPECT_EQ(selector->GetZoneFirst(), c.zoneFirst);
        EXPECT_EQ(selector->GetZoneLast(), c.zoneLast);
        EXPECT_FLOAT_EQ(mParams.values[kFirst], static_cast<float>(c.zoneFirst) / 127.0f);
        EXPECT_FLOAT_EQ(mParams.values[kLast], static_cast<float>(c.zoneLast) / 127.0f);
        // Two complete edits of begin, write and end, the start before the end. The second case
        // leaves the first note at 127 and still expects six entries, so a note is written even
        // when it does not change.
        ASSERT_EQ(mParams.edits.size(), 6u);
        EXPECT_EQ(mParams.edits[0], "begin 1");
        EXPECT_EQ(mParams.edits[2], "end 1");
        EXPECT_EQ(mParams.edits[3], "begin 2");
        EXPECT_EQ(mParams.edits[5], "end 2");
    }
    // 127 lies beyond the last displayed key, 96, and is still kept as the root.
    mParams.SetFromHost(kRoot, 1.0f);
    EXPECT_EQ(selector->GetRoot(), 127);
    // 0.5 * 127 is 63.5, which is rounded up to key 64. That key is displayed, so the marker has
    // an area.
    mParams.SetFromHost(kRoot, 0.5f);
    EXPECT_EQ(selector->GetRoot(), 64);
    EXPECT_FALSE(selector->GetRootMarker().isEmpty());
}

TEST_F(KeyboardSelectorTest, PlayableKeyboardPressesOneKeyAndNothingPastTheLast)
{
    // 25 keys from 36 end at 60, so the key parameters have ids 100 to 124.
    auto selector = Make("nb-keys='25' first-key='36' is-real-kbd='1' " + kColours,
                         Param(kFirst, "FirstNote") + Param(kLast, "LastNote") + Param(kPressed, "NotePressed"), 350);
    selector->mouseDown(OverKey(*selector, 40, true));
    selector->mouseDrag(OverKey(*selector, 41, true));
    selector->mouseUp(OverKey(*selector, 41));
    // Sliding from 40 to 41 releases the old key before it presses the new one, so at no point are
    // two keys held.
    EXPECT_THAT(WidgetTest::Performs(mParams.edits),
                ElementsAre("perform 104 1.0000", "perform 104 0.0000", "perform 105 1.0000", "perform 105 0.0000"));
    // Past the last key (60) there is no key parameter: nothing is played, FirstNote is untouched.
    mParams.edits.clear();
    const juce::Point<float> past(349.5f, 5.0f);
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    selector->mouseDown(OverKey(*selector, 60, true));
    // x is 369.5 on a keyboard 350 wide. Leaving key 60 releases it at once, so the mouse up that
    // follows has nothing left to write.
    selector->mouseDrag(WidgetTest::MouseAt(*selector, past.x + 20.0f, past.y, left));
    EXPECT_EQ(selector->GetHeldKey(), KeyboardSelector::kNoKey);
    selector->mouseUp(WidgetTest::MouseAt(*selector, past.x + 20.0f, past.y));
    EXPECT_THAT(WidgetTest::Performs(mParams.edits), ElementsAre("perform 124 1.0000", "perform 124 0.0000"));
    // The host reports a key by its own parameter: id 102 is two keys above the first, which is
    // 38.
    mParams.SetFromHost(kPressed + 2, 1.0f);
    EXPECT_TRUE(selector->IsPressed(38));
}

TEST_F(KeyboardSelectorTest, MouseGesturesEditEachNoteOnce)
{
    // Each action is over the middle of a key; a press is preceded by a hover there.
    enum Kind
    {
        kDown,
        kDrag,
        kUp,
        kDestroy
    };
    // The key of a kDestroy action is not used.
    struct Action
    {
        Kind kind;
        int key;
    };
    struct Case
    {
        const char* name;
        bool playable;
        int first, last;
        std::vector<Action> actions;
        std::vector<std::string> writes;
    };
    // In the first case the press writes 62 (0.4882), the drag on the same key writes nothing, 64
    // moves the start, and 76 passes the end at 72 and moves that instead. In the second, the drag
    // from 62 to 72 shifts 60..64 by ten: the start goes to 70 (0.5512) and passes 64, so the end
    // is first pulled to 70 and then set to its own 74 (0.5827). The next two keys give 72 and 76,
    // with no crossing and so one write for each end.
    const Case cases[] = {
        {"zone start dragged, then the end",
         false,
         60,
         72,
         {{kDown, 62}, {kDrag, 62}, {kDrag, 64}, {kDrag, 76}, {kUp, 76}},
         {"perform 1 0.4882", "perform 1 0.5039", "perform 2 0.5984"}},
        {"narrow zone moved past its end drags the end along",
         false,
         60,
         64,
         {{kDown, 62}, {kDrag, 72}, {kDrag, 74}, {kUp, 74}},
         {"perform 1 0.5512", "perform 2 0.5512", "perform 2 0.5827", "perform 1 0.5669", "perform 2 0.5984"}},
        {"played keys over a drag",
         true,
         0,
         0,
         {{kDown, 40}, {kDrag, 41}, {kDrag, 43}, {kUp, 43}},
         {"perform 104 1.0000", "perform 104 0.0000", "perform 105 1.0000", "perform 105 0.0000", "perform 107 1.0000",
          "perform 107 0.0000"}},
        {"destroyed with a key held",
         true,
         0,
         0,
         {{kDown, 40}, {kDrag, 41}, {kDestroy, 0}},
         {"perform 104 1.0000", "perform 104 0.0000", "perform 105 1.0000"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<KeyboardSelector> selector =
            c.playable ? Make("nb-keys='25' first-key='36' is-real-kbd='1' " + kColours,
                              Param(kFirst, "FirstNote") + Param(kLast, "LastNote") + Param(kPressed, "NotePressed"),
                              350)
                       : Zone(c.first, c.last);
        for (const Action& action : c.actions)
            switch (action.kind)
            {
            case kDown:
                // The hover chooses the target that the press then acts on, so a press without it
                // would use the target left from before.
                selector->mouseMove(OverKey(*selector, action.key));
                selector->mouseDown(OverKey(*selector, action.key, true));
                break;
            case kDrag:
                selector->mouseDrag(OverKey(*selector, action.key, true));
                break;
            case kUp:
                selector->mouseUp(OverKey(*selector, action.key));
                break;
            case kDestroy:
                selector.reset();
                break;
            }
        // These checks read the log and not the selector, which the last case has already
        // destroyed.
        EXPECT_TRUE(WidgetTest::WritesInsideGestures(mParams.edits));
        EXPECT_EQ(WidgetTest::Performs(mParams.edits), c.writes);
    }
    // The end dragged along by the moved start joins the gesture: one edit for each note.
    auto selector = Zone(60, 64);
    selector->mouseMove(OverKey(*selector, 62));
    selector->mouseDown(OverKey(*selector, 62, true));
    selector->mouseDrag(OverKey(*selector, 72, true));
    selector->mouseUp(OverKey(*selector, 72));
    // The end's gesture opens at its first write, in the middle of the start's, and takes both of
    // its writes. Both gestures close at the release, so the host sees one edit per note however
    // many times it was written.
    EXPECT_THAT(mParams.edits, ElementsAre("begin 1", "perform 1 0.5512", "begin 2", "perform 2 0.5512",
                                           "perform 2 0.5827", "end 1", "end 2"));
    // A change from the host that moves one end past the other drags the other end along in an
    // edit of its own.
    struct HostCase
    {
        const char* name;
        std::uint32_t moved;
        int key;
        std::vector<std::string> edits;
    };
    // The host's own change is not in the log, so the expected entries are those of the dragged
    // end alone: 80 / 127 is 0.6299 and 40 / 127 is 0.3150. A start of 62 stays below the end at
    // 64 and causes no edit.
    const HostCase hostCases[] = {
        {"start moved past the end", kFirst, 80, {"begin 2", "perform 2 0.6299", "end 2"}},
        {"end moved below the start", kLast, 40, {"begin 1", "perform 1 0.3150", "end 1"}},
        {"start moved within the zone", kFirst, 62, {}},
    };
    // The keyboard from the previous part is bound to the same parameters and would answer the
    // host changes too, so it has to go first.
    selector.reset();
    for (const HostCase& c : hostCases)
    {
        SCOPED_TRACE(c.name);
        auto zone = Zone(60, 64);
        mParams.SetFromHost(c.moved, static_cast<float>(c.key) / 127.0f);
        EXPECT_EQ(mParams.edits, c.edits);
        EXPECT_TRUE(WidgetTest::WritesInsideGestures(mParams.edits));
        // The moved end takes the host's key. The other keeps its place unless it was passed: a
        // start of 80 pulls the end from 64 to 80, and an end of 40 pulls the start from 60 to 40.
        EXPECT_EQ(zone->GetZoneFirst(), c.moved == kFirst ? c.key : std::min(c.key, 60));
        EXPECT_EQ(zone->GetZoneLast(), c.moved == kLast ? c.key : std::max(c.key, 64));
    }
}

TEST_F(KeyboardSelectorTest, MalformedDescriptionsFailTheElement)
{
    // The key cases are chosen to meet one check at a time. 12 keys from 1 start on a black key,
    // and 2 keys from 0 end on one. 10 keys from 120 begin and end on white keys but reach 129.
    // The height case uses 13 keys, 0 to 12 with white ends, so the key range can't be what is
    // refused.
    const std::pair<std::string, std::string> cases[] = {
        {"first-key='0'", "kbd: Attribute (nb-keys) required not defined"},
        {"nb-keys='129'", "kbd: attribute nb-keys too big: 129 (max 128)"},
        {"nb-keys='0'", "kbd: attribute nb-keys must be at least 1"},
        // The key below F is white here, so no other check would stop an empty keyboard.
        {"nb-keys='0' first-key='5'", "kbd: attribute nb-keys must be at least 1"},
        {"nb-keys='12' first-key='1'", "kbd: first key must be white"},
        {"nb-keys='2' first-key='0'", "kbd: last key must be white"},
        {"nb-keys='10' first-key='120'", "kbd: keys must be in [0,127]"},
        {"nb-keys='12' first-key='128'", "attribute first-key too big: 128 (max 127)"},
        {"nb-keys='13' black-height='1.5'", "attribute black-height too big"},
    };
    for (const auto& [attributes, text] : cases)
    {
        SCOPED_TRACE(attributes);
        EXPECT_THAT(Refusal(attributes + " " + kColours, Param(kFirst, "FirstNote") + Param(kLast, "LastNote")),
                    HasSubstr(text));
    }
    // Gives one colour and leaves out the rest, so the message names the next required one.
    EXPECT_THAT(Refusal("nb-keys='13' white-inactive='FF000000'", Param(kFirst, "FirstNote") + Param(kLast, "LastNote")),
                HasSubstr("Attribute (white-active) required not defined"));
    // The zone needs both of its ends, whichever is missing, and a list with NotePressed ahead of
    // the notes is refused although all three titles are valid. The last entry has a misspelt
    // title, which must be refused and not ignored.
    const std::pair<std::string, std::string> bindings[] = {
        {Param(kFirst, "FirstNote"), "require both FirstNote and LastNote"},
        {Param(kLast, "LastNote") + Param(kPressed, "NotePressed"), "require both FirstNote and LastNote"},
        {Param(kPressed, "NotePressed") + Param(kFirst, "FirstNote") + Param(kLast, "LastNote"),
         "NotePressed must be the last parameter."},
        {Param(kFirst, "FirstNote") + Param(kLast, "LastNote") + Param(kPressed, "NotPressed"), "unsupported parameter"},
    };
    for (const auto& [params, text] : bindings)
    {
        SCOPED_TRACE(text);
        EXPECT_THAT(Refusal("nb-keys='13' " + kColours, params), HasSubstr(text));
    }
    EXPECT_THAT(Refusal("nb-keys='13' is-real-kbd='1' " + kColours, Param(kFirst, "FirstNote") + Param(kLast, "LastNote")),
                HasSubstr("Can't be real kbd if no note linked"));
    EXPECT_THAT(Refusal("nb-keys='1' " + kColours, Param(kPressed, "NotePressed")), HasSubstr("Init failed"));
    // The widest keyboard possible: keys 0 to 127, both white, meet the limits exactly and must
    // still be accepted.
    EXPECT_EQ(Refusal("nb-keys='128' " + kColours, Param(kFirst, "FirstNote") + Param(kLast, "LastNote")), "built");
}

TEST_F(KeyboardSelectorTest, PaintedAtTwoSizes)
{
    // The second size doubles both sides, so the same relative positions must show the same
    // colours.
    for (const auto& [w, h] : {std::pair{610, 60}, std::pair{1220, 120}})
    {
        auto selector = Make("nb-keys='61' first-key='36' black-height='0.6' " + kColours,
                             Param(kFirst, "FirstNote") + Param(kLast, "LastNote") + Param(kRoot, "RootNote") +
                                 Param(kPressed, "NotePressed"),
                             w, h);
        mParams.SetFromHost(kLast, 72.0f / 127.0f);
        mParams.SetFromHost(kFirst, 60.0f / 127.0f);
        mParams.SetFromHost(kRoot, 64.0f / 127.0f);
        // Ids count from the first key, so 67 and 50 become offsets 31 and 14. 67 is a white key
        // inside the zone and 50 one outside; the pixel checks cover 67, while 50 appears in the
        // saved image.
        mParams.SetFromHost(kPressed + (67 - 36), 1.0f);
        mParams.SetFromHost(kPressed + (50 - 36), 1.0f);
        const juce::Image image = GuiTest::PaintToImage(*selector);
        WidgetTest::SaveReference(image, "keyboardselector_" + std::to_string(w) + ".png");
        // y is a fraction of the height. Black keys take the upper 0.6, so 0.9 lies below them on
        // white keys and 0.3 falls on the black ones.
        auto at = [&](int key, float y) {
            const juce::Rectangle<int> r = selector->GetKeyBounds(key);
            return GuiTest::Pixel(image, r.getX() + r.getWidth() / 2, static_cast<int>(y * h));
        };
        EXPECT_EQ(at(62, 0.9f), 0xFFFFFFFFu); // white in the zone
        EXPECT_EQ(at(55, 0.9f), 0xFFE0E0E0u); // white outside
        EXPECT_EQ(at(61, 0.3f), 0xFF000000u); // black in the zone
        EXPECT_EQ(at(49, 0.3f), 0xFF303030u); // black outside
        // kColours defines no pressed colours, so the keyboard has to derive this one: 0.7 of the
        // way from the inactive white to the active white.
        EXPECT_EQ(at(67, 0.9f), juce::Colour(0xFFE0E0E0).interpolatedWith(juce::Colour(0xFFFFFFFF), 0.7f).getARGB());
        const juce::Rectangle<int> marker = selector->GetRootMarker();
        // The root, 64, is inside 60..72, so its marker has the active root colour.
        EXPECT_EQ(GuiTest::Pixel(image, marker.getCentreX(), marker.getCentreY()), 0xFFFF8000u);
    }
}

} // namespace
