/*
 * Builds text boxes from small XML strings and checks what each one shows, commits, signals and
 * writes to its parameter. Text enters by two routes: a slot or setter gives the box a whole
 * string, while typing goes through the editor's input filter and then the change notification
 * that Pump delivers. The tests therefore compare two texts throughout, the one in the editor and
 * the committed one read through ADrawable. They can differ while immediate-text-update is 0,
 * until Return, focus loss or leaving editable mode commits the edit. Boxes with a param are
 * TextBoxControlled, and their text also makes the trip to the parameter and back.
 */
#include "comboboxtestsupport.h"

#include "jucevelmoralib/src/widgets/labels/textbox.h"

#include <boost/any.hpp>

namespace {

using namespace Velmora::JuceVelmoraLib;
using namespace Velmora::JuceVelmoraLib::DirovirarizOV;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Sig must be the exact signature the slot was registered with, because any_cast does no
// conversions and throws boost::bad_any_cast on a mismatch. The name check does not stop the test,
// so an unknown name is reported first and the cast still runs.
template <class Sig>
std::function<Sig> SlotOf(SmartComponent& component, const std::string& name)
{
    SignalSlotEntry entry;
    EXPECT_TRUE(component.GetSlot(name, entry)) << name;
    return boost::any_cast<std::function<Sig>>(entry.mValue);
}

// Gives the block a parameter of the given size should hold: short text is padded with zeros and
// long text is cut. Bytes("Pad", 16) is three letters and thirteen zero bytes.
std::vector<std::uint8_t> Bytes(const std::string& text, std::size_t size)
{
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.resize(size, 0);
    return bytes;
}

// The connection is never undone and holds a reference to the log, so the log must outlive every
// text change of the component. A failed ASSERT leaves only this helper; the calling test goes on
// with an empty log.
void RecordText(SmartComponent& component, std::vector<std::string>& log)
{
    SignalSlotEntry entry;
    ASSERT_TRUE(component.GetSignal("TextChanged", entry));
    boost::any_cast<SignalString*>(entry.mValue)->connect([&log](const std::string& text) { log.push_back(text); });
}

// Keeps the notifications in order of arrival, so a test can check their sequence as well as their
// number. Clicks are left out of the log.
struct ListenerLog : ISmartComponentListener
{
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentTextUpdated(SmartComponent*) override { log.push_back("updated"); }
    void onSmartComponentTextValidated(SmartComponent*, bool validated) override
    {
        log.push_back(validated ? "validated" : "cancelled");
    }
    std::vector<std::string> log;
};

class TextBoxTest : public ComboTest::BuildFixture
{
protected:
    // Uses EXPECT because an ASSERT cannot be used in a function that returns a value; callers
    // check the pointer themselves. The attributes are pasted unescaped into the element, so each
    // value needs its own quotes and must be valid XML. The fixed title "Box" is what Find looks
    // up.
    TextBox* BuildBox(const std::string& attributes, const std::string& element = "textbox")
    {
        EXPECT_TRUE(Build("<" + element + " title=\"Box\" x=\"10\" y=\"10\" w=\"120\" h=\"24\" " + attributes + "/>"))
            << LastError();
        return mBuilder ? Find<TextBox>("Box") : nullptr;
    }
    // Types as a user would: the editor's input filter sees the text, then its change
    // notification arrives.
    void Type(TextBox& box, const std::string& text)
    {
        // Inserting at the caret replaces any selection and passes through the input filter, which
        // a plain setText on the box would not show. The editor posts its change notification as a
        // message, so without the Pump the box would not yet have reacted when the caller checks
        // it.
        box.GetTextEditor().insertTextAtCaret(juce::String::fromUTF8(text.c_str()));
        Pump();
    }
};

// ---- filters and encodings ----------------------------------------------------------------

TEST_F(TextBoxTest, EveryDataTypeFiltersTheTextItIsGiven)
{
    struct Case
    {
        const char* type;
        const char* input;
        const char* shown;
    };
    // Given text is cleaned or refused depending on the type: filename and limited-string drop
    // single characters, while one bad character makes a whole number invalid, so "12a" gives an
    // empty box. Numbers are rewritten in normal form, "007" as "7" and "1A" as "0x1a". Values
    // beyond 32 bits stop at the maximum, so the nine hex digits 123456789 become 0xffffffff.
    const Case cases[] = {
        {"string", "Any text: <ok>?", "Any text: <ok>?"},
        {"filename", "a\\b/c:d*e?f\"g<h>i|j.txt", "abcdefghij.txt"},
        {"limited-string", "Pad #1 (soft) & {x}[y]_z-'w'!", "Pad 1 (soft) & {x}[y]_z-'w'"},
        {"dec", "007", "7"},
        {"dec", "4294967295", "4294967295"},
        {"dec", "99999999999", "4294967295"},
        {"dec", "12a", ""},
        {"hex", "1A", "0x1a"},
        {"hex", "0xFF", "0xff"},
        {"hex", "123456789", "0xffffffff"},
        {"hex", "0xg", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + " " + c.input);
        TextBox* box = BuildBox(std::string("data-type=\"") + c.type + "\"");
        ASSERT_NE(box, nullptr);
        std::vector<std::string> changes;
        RecordText(*box, changes);
        // The recorder is connected before this call, so the signal of this one change is counted
        // and nothing from the build is.
        SlotOf<void(const std::string&)>(*box, "SetTextBoxText")(c.input);
        EXPECT_EQ(box->ADrawable::GetText(), c.shown);
        EXPECT_EQ(box->GetEditorText(), c.shown);
        // The box starts empty, so a refused number leaves it as it was and must not signal. The
        // test looks at the first character of the expected text: "" expects no signal, anything
        // else exactly one.
        EXPECT_EQ(changes.size(), *c.shown != 0 ? 1u : 0u);
    }
    // The counts cover the whole table, so each refused or clamped input must be reported once and
    // not again when the text is passed on to the editor.
    EXPECT_EQ(CountMessages("the text entered in textbox is non decimal : 12a"), 1);
    EXPECT_EQ(CountMessages("the text entered in textbox is non hexadecimal : 0xg"), 1);
    EXPECT_EQ(CountMessages("the integer entered in textbox is too big : 99999999999."), 1);
}

TEST_F(TextBoxTest, TypedTextPassesTheEditorsFilterAndLengthLimit)
{
    struct Case
    {
        const char* attributes;
        const char* typed;
        const char* kept;
    };
    // Typing is filtered character by character, unlike the slot: "12ab3" keeps its digits and
    // gives "123" instead of being refused. The last case fixes the order of the two limits.
    // Forbidden characters go first and the length is applied after, so "a/bcdef" gives "abcd";
    // cutting to four first would leave "abc".
    const Case cases[] = {
        {"data-type=\"dec\"", "12ab3", "123"},
        {"data-type=\"hex\"", "0x1Fz", "0x1f"},
        {"data-type=\"filename\"", "my:preset?.fxp", "mypreset.fxp"},
        {"data-type=\"limited-string\"", "Bass#2 @home", "Bass2 home"},
        {"max-length=\"4\"", "abcdef", "abcd"},
        {"data-type=\"filename\" max-length=\"4\"", "a/bcdef", "abcd"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        TextBox* box = BuildBox(std::string("editable=\"1\" ") + c.attributes);
        ASSERT_NE(box, nullptr);
        Type(*box, c.typed);
        EXPECT_EQ(box->GetEditorText(), c.kept);
        EXPECT_EQ(box->ADrawable::GetText(), c.kept) << "immediate update commits each edit";
    }

    // Two characters selected in a full four-character box: two can be typed over them.
    TextBox* box = BuildBox("editable=\"1\" max-length=\"4\"");
    Type(*box, "abcd");
    // The range is half open, so {1, 3} selects "bc". Those two characters count as free room,
    // which lets "xy" in and stops "z", giving a + xy + d.
    box->GetTextEditor().setHighlightedRegion({1, 3});
    Type(*box, "xyz");
    EXPECT_EQ(box->GetEditorText(), "axyd");
}

TEST_F(TextBoxTest, ReturnCommitsEscapeRestoresTheCommittedText)
{
    // With immediate update off, the editor and the committed text can differ, which is what
    // Return, Escape and focus loss are tested on.
    TextBox* box = BuildBox("editable=\"1\" immediate-text-update=\"0\"");
    ASSERT_NE(box, nullptr);
    ListenerLog listener;
    box->AddSmartComponentListener(&listener);
    std::vector<std::string> signals;
    for (const char* name : {"ReturnKeyPressed", "EscapeKeyPressed"})
        WidgetTest::Record(*box, name, signals);
    std::vector<std::string> texts;
    RecordText(*box, texts);
    juce::TextEditor& editor = box->GetTextEditor();

    Type(*box, "Lead");
    EXPECT_EQ(box->ADrawable::GetText(), "") << "not committed while typing";
    box->textEditorReturnKeyPressed(editor);
    EXPECT_EQ(box->ADrawable::GetText(), "Lead");
    Type(*box, " 2");
    EXPECT_EQ(box->GetEditorText(), "Lead 2");
    // Escape puts the last committed text back into the editor, so the typed " 2" is lost and
    // "Lead" remains in both places.
    box->textEditorEscapeKeyPressed(editor);
    EXPECT_EQ(box->GetEditorText(), "Lead");
    EXPECT_EQ(box->ADrawable::GetText(), "Lead");
    Type(*box, "s");
    box->textEditorFocusLost(editor);
    EXPECT_EQ(box->ADrawable::GetText(), "Leads") << "leaving the editor commits";

    // Return adds "validated" and Escape "cancelled"; the log ends in "updated", so committing by
    // focus loss adds neither.
    EXPECT_THAT(listener.log, ElementsAre("updated", "validated", "updated", "cancelled", "updated"));
    EXPECT_THAT(signals, ElementsAre("ReturnKeyPressed", "EscapeKeyPressed"));
    // "Lead 2" must not appear, since it was never committed, and restoring "Lead" is no change of
    // the committed text and so sends no signal.
    EXPECT_THAT(texts, ElementsAre("Lead", "Leads"));
    // The listener lives on the stack while the box belongs to the fixture, so it has to be taken
    // off before the test returns.
    box->RemoveSmartComponentListener(&listener);

    // A read-only box ignores Return and Escape.
    TextBox* display = BuildBox("");
    display->SetText("Fixed");
    // Passing false suppresses the change message, leaving "Other" in the editor only. If Return
    // worked on a read-only box it would commit "Other" over "Fixed".
    display->GetTextEditor().setText("Other", false);
    display->textEditorEscapeKeyPressed(display->GetTextEditor());
    display->textEditorReturnKeyPressed(display->GetTextEditor());
    EXPECT_EQ(display->ADrawable::GetText(), "Fixed");
    EXPECT_FALSE(display->GetTextEditor().isEnabled());
}

TEST_F(TextBoxTest, SlotsSwitchEditingAndTheEditableMode)
{
    TextBox* box = BuildBox("editable=\"1\" immediate-text-update=\"0\" focused-border-color=\"FF00FF00\" "
                            "border=\"1\" border-color=\"FF808080\"");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetBorderColour(), juce::Colour(0xFF808080));
    // Calling the look directly checks the colour switch without keyboard focus, which needs a
    // real window.
    box->ApplyEditingLook(true);
    EXPECT_EQ(box->GetBorderColour(), juce::Colour(0xFF00FF00)) << "focused border while editing";
    box->ApplyEditingLook(false);
    EXPECT_EQ(box->GetBorderColour(), juce::Colour(0xFF808080));

    Type(*box, "Keys");
    // The typed text is still pending here because immediate update is off, so this call has to
    // commit it before the editor is disabled or it would be lost.
    SlotOf<void(int)>(*box, "SetEditable")(0);
    EXPECT_EQ(box->ADrawable::GetText(), "Keys") << "leaving edit mode commits";
    EXPECT_FALSE(box->IsEditable());
    EXPECT_FALSE(box->GetTextEditor().isEnabled());
    EXPECT_EQ(box->GetBackgroundColour(), box->GetDisabledColour());
    SlotOf<void(int)>(*box, "SetEditable")(1);
    EXPECT_TRUE(box->GetTextEditor().isEnabled());
    EXPECT_NE(box->GetBackgroundColour(), box->GetDisabledColour());
}

TEST_F(TextBoxTest, TheEllipsisSignalsFireOncePerChange)
{
    TextBox* box = BuildBox("ellipsize=\"1\"");
    ASSERT_NE(box, nullptr);
    std::vector<std::string> signals;
    WidgetTest::Record(*box, "SetEllipsized", signals);
    WidgetTest::Record(*box, "SetNotEllipsized", signals);
    const std::string wide = "A name far too long to fit into one hundred and twenty pixels";
    box->SetTextBoxText(wide);
    // This text is too wide as well, so the state stays ellipsized and no second signal may come;
    // "Shorter" after "Short" checks the same in the other direction. Four changes thus give two
    // signals.
    box->SetTextBoxText(wide + " and more");
    EXPECT_TRUE(box->IsOverflowing());
    box->SetTextBoxText("Short");
    box->SetTextBoxText("Shorter");
    EXPECT_FALSE(box->IsOverflowing());
    EXPECT_THAT(signals, ElementsAre("SetEllipsized", "SetNotEllipsized"));
}

TEST_F(TextBoxTest, ThePlaceholderShowsOnlyWhileEmptyAtReducedAlpha)
{
    TextBox* box = BuildBox("editable=\"1\" empty-text=\"WWWWWW\" bg-color=\"FF000000\" text-color=\"FFFF0000\" "
                            "fontsize=\"20\"");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetTextEditor().getTextToShowWhenEmpty(), "WWWWWW");
    // Takes the maximum over all pixels because glyph edges are blended with the background and
    // only the inside of a stroke has the full colour. The large font and the wide letters make
    // sure such pixels exist, and the black background adds no red of its own.
    auto brightestRed = [&] {
        const juce::Image image = GuiTest::PaintToImage(*box);
        int best = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                best = std::max(best, static_cast<int>(image.getPixelAt(x, y).getRed()));
        return best;
    };
    const int placeholder = brightestRed();
    EXPECT_NEAR(placeholder, 179, 3) << "red text colour at alpha 179 over black";
    // The same letters as the placeholder, so the only thing that can change the measured red is
    // the alpha.
    box->SetTextBoxText("WWWWWW");
    EXPECT_EQ(brightestRed(), 255) << "the text itself in full colour";
    WidgetTest::SaveReference(GuiTest::PaintToImage(*box), "textbox_text.png");
}

// ---- parameter-bound boxes ----------------------------------------------------------------

TEST_F(TextBoxTest, ADiscreteBoxShowsAndWritesTheIndexWithItsOffset)
{
    // Eight entries have the indices 0 to 7, and 3/7 selects index 3. The box adds its offset of 1
    // and shows "4"; the host value 1.0 is index 7 and shows "8".
    mParameters.Discrete(5, {"a", "b", "c", "d", "e", "f", "g", "h"}, 3.0f / 7.0f);
    auto* box = dynamic_cast<TextBoxControlled*>(BuildBox("param=\"p5\" data-type=\"dec\" discrete-offset=\"1\" editable=\"1\""));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetEditorText(), "4");
    mParameters.SetFromHost(5, 1.0f);
    EXPECT_EQ(box->GetEditorText(), "8");

    struct Case
    {
        const char* typed;
        float value;
        const char* shown;
    };
    // Typed numbers lose the offset before they become an index, which is then kept within 0 to 7
    // and written as index / 7. "3" is index 2, so 2/7. "9" would be index 8 and stops at 7, and
    // "0" would be -1 and stops at 0. The box then shows the corrected number, not the typed one.
    const Case cases[] = {{"3", 2.0f / 7.0f, "3"}, {"9", 1.0f, "8"}, {"0", 0.0f, "1"}, {"12", 1.0f, "8"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        // Sets the text without a change message, so the explicit commit below is the one that
        // writes the parameter.
        box->GetTextEditor().setText(c.typed, false);
        box->CommitEditorText();
        EXPECT_FLOAT_EQ(mParameters.values[5], c.value);
        EXPECT_EQ(box->GetEditorText(), c.shown);
    }

    // Hex boxes show the index as "0x..".
    mParameters.Discrete(6, std::vector<std::string>(32, "v"), 26.0f / 32.0f);
    auto* hex = dynamic_cast<TextBoxControlled*>(BuildBox("param=\"p6\" data-type=\"hex\""));
    ASSERT_NE(hex, nullptr);
    EXPECT_EQ(hex->GetEditorText(), "0x1a");
}

TEST_F(TextBoxTest, ADataParameterReceivesTheTextOrTheNumberAsItsBlock)
{
    struct Case
    {
        const char* type;
        const char* typed;
        std::vector<std::uint8_t> block;
        const char* shownAfter;
    };
    // Text fills the 16 bytes from the front and is cut at the end, with no room kept for a
    // terminator: twenty letters leave sixteen. Numbers are stored lowest byte first, so 258,
    // which is 0x0102, starts with 02 01.
    const Case cases[] = {
        {"string", "Pad", Bytes("Pad", 16), "Pad"},
        {"string", "ABCDEFGHIJKLMNOPQRST", Bytes("ABCDEFGHIJKLMNOP", 16), "ABCDEFGHIJKLMNOP"},
        {"filename", "my/song", Bytes("mysong", 16), "mysong"},
        // A typed name is stored as text, not read as a number (which left a zero-filled block).
        {"limited-string", "My Config 2", Bytes("My Config 2", 16), "My Config 2"},
        {"dec", "258", {0x02, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "258"},
        {"hex", "0xDEADBEEF", {0xEF, 0xBE, 0xAD, 0xDE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "0xdeadbeef"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + " " + c.typed);
        mParameters.Data(9, 16);
        auto* box = dynamic_cast<TextBoxControlled*>(
            BuildBox(std::string("param=\"p9\" editable=\"1\" data-type=\"") + c.type + "\"", "data_message_textbox"));
        ASSERT_NE(box, nullptr);
        box->GetTextEditor().selectAll(); // over the parameter's text
        Type(*box, c.typed);
        EXPECT_EQ(mParameters.blocks[9], c.block);
        EXPECT_EQ(box->GetEditorText(), c.shownAfter) << "the box shows what the parameter holds";
    }

    // From the parameter to the text: a block set by the host.
    mParameters.Data(9, 8);
    auto* box = dynamic_cast<TextBoxControlled*>(BuildBox("param=\"p9\" data-type=\"limited-string\""));
    ASSERT_NE(box, nullptr);
    // Changing the block directly tells nobody, so the box is notified by hand. The four zero
    // bytes after "Init" must not become part of the shown text.
    mParameters.blocks[9] = Bytes("Init", 8);
    box->UpdateViewFromModel(9);
    EXPECT_EQ(box->GetEditorText(), "Init");
    // Text that is no valid number gives an empty vector, which a caller can tell from the bytes
    // of a real zero.
    EXPECT_EQ(TextBoxControlled::EncodeText("12x", kTextBoxDec), std::vector<std::uint8_t>());
}

TEST_F(TextBoxTest, BuildErrorsNameTheBoxAndTheFault)
{
    // Parameter 5 is discrete because it has entries; 7 gets just a value. That gives the two
    // parameter errors below a kind that is refused outright and one that is accepted only with a
    // numeric data type.
    mParameters.Discrete(5, {"a", "b"});
    mParameters.values[7] = 0.5f; // continuous
    struct Case
    {
        const char* attributes;
        const char* error;
    };
    const Case cases[] = {
        {"data-type=\"number\"", "Box: unknown data type 'number'"},
        {"password-char=\"ab\"", "Box: password-char: must be only one character."},
        {"highlight-color=\"00FFFFFF\"",
         "Cannot use transparentwhite colour for attribute highlight-color on component Box as it is the default value"},
        {"param=\"p7\" data-type=\"dec\"", "Box: TextBox parameter must be data or discrete."},
        {"param=\"p5\"", "Box: TextBox with discrete param must have data-type=\"dec\" or data-type=\"hex\"."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        // Calls Build directly because BuildBox treats a failed build as a test failure.
        EXPECT_FALSE(Build(std::string("<textbox title=\"Box\" x=\"0\" y=\"0\" w=\"50\" h=\"20\" ") + c.attributes +
                           "/>"));
        EXPECT_THAT(LastError(), HasSubstr(c.error));
    }
    ASSERT_TRUE(Build("<textbox title=\"Box\" x=\"0\" y=\"0\" w=\"50\" h=\"20\" password-char=\"*\"/>")) << LastError();
    EXPECT_EQ(Find<TextBox>("Box")->GetTextEditor().getPasswordCharacter(), static_cast<juce::juce_wchar>('*'));
    EXPECT_EQ(dynamic_cast<TextBoxControlled*>(Find<TextBox>("Box")), nullptr) << "no param, plain box";
}

TEST_F(TextBoxTest, AClickStartsEditingAndAClickElsewhereEndsIt)
{
    GUI_TEST_SKIP_WITHOUT_DESKTOP();
    TextBox* box = BuildBox("editable=\"1\" immediate-text-update=\"0\" focused-border-color=\"FF00FF00\"");
    ASSERT_NE(box, nullptr);
    // On screen, so that keyboard focus can move.
    mRoot->addToDesktop(juce::ComponentPeer::windowIsTemporary);
    mRoot->setVisible(true);
    mRoot->toFront(true);
    Pump();
    box->SetForcedHover(true);
    box->mouseDown(WidgetTest::MouseAt(*box, 5, 5));
    Pump();
    EXPECT_TRUE(box->GetTextEditor().hasKeyboardFocus(true));
    EXPECT_TRUE(box->IsEditing());
    EXPECT_EQ(box->GetBorderColour(), juce::Colour(0xFF00FF00));
    Type(*box, "Pad");
    EXPECT_EQ(box->ADrawable::GetText(), "");

    // A click somewhere else on the desktop (the box's own desktop listener hears it) ends
    // editing; the editor's focus loss commits.
    GlobalMouseHandler elsewhere(*box);
    // The point (300, 250) lies outside the box, which covers 10 to 130 across and 10 to 34 down.
    // The handler is called directly, so no real mouse event is needed; the Pump afterwards lets
    // the focus change arrive before the checks.
    elsewhere.mouseDown(WidgetTest::MouseAt(*mRoot, 300, 250));
    Pump();
    EXPECT_FALSE(box->IsEditing());
    EXPECT_EQ(box->ADrawable::GetText(), "Pad");
    EXPECT_EQ(box->GetBorderColour(), box->GetNormalBorderColour());

    // The slot opens the editor; 0 closes it.
    SlotOf<void(int)>(*box, "OpenEditor")(1);
    Pump();
    EXPECT_TRUE(box->IsEditing());
    SlotOf<void(int)>(*box, "OpenEditor")(0);
    Pump();
    EXPECT_FALSE(box->IsEditing());
    mRoot->removeFromDesktop();
}

} // namespace
