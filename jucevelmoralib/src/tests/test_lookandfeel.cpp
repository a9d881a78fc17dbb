#include "../dirovirarizov/tests/guitestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/alookandfeel.h"
#include "jucevelmoralib/src/alookandfeelcaret.h"
#include "jucevelmoralib/src/velmoraimagemanager.h"

namespace {

using Velmora::CException;
using Velmora::JuceVelmoraLib::AColour;
using Velmora::JuceVelmoraLib::ALookAndFeel;

class LookAndFeelTest : public GuiTest::LoggedTest
{
protected:
    void SetUp() override
    {
        LoggedTest::SetUp();
        ALookAndFeel::DestroyInstance();
        AColour::DestroyInstance();
        laf = ALookAndFeel::GetInstance();
    }
    void TearDown() override
    {
        ALookAndFeel::DestroyInstance();
        LoggedTest::TearDown();
    }
    void Apply(const std::string& xml)
    {
        GuiTest::XmlFragment fragment(xml);
        laf->InitFromXML(fragment.Root(), mContext);
    }
    std::string ApplyError(const std::string& xml)
    {
        try
        {
            Apply(xml);
        }
        catch (const CException& error)
        {
            return error.what();
        }
        return "no exception";
    }

    ALookAndFeel* laf = nullptr;
    GuiTest::UIBuilderContext mContext;
};

TEST_F(LookAndFeelTest, EmptyElementKeepsDefaultsAndReappliesColours)
{
    AColour::GetInstance()->SetColour("combobox-bg", juce::Colour(0xff123456));
    Apply("<lookandfeel/>");
    const std::vector<std::pair<std::string, float>> defaults = {
        {"combo-roundedcorner", 5.0f},    {"combo-two-triangles", 0.0f},    {"combo-txt-padding", 2.0f},
        {"scrollbar-roundedcorner", 0.0f}, {"scrollbar-thumbindent", 2.0f}, {"popupmenu-item-height", 42.0f}};
    for (const auto& [name, value] : defaults)
        EXPECT_EQ(laf->GetAttribute(name), value) << name;
    EXPECT_EQ(laf->findColour(juce::ComboBox::backgroundColourId).getARGB(), 0xff123456u);
    EXPECT_TRUE(laf->UsesDefaultToggleDrawing());
}

TEST_F(LookAndFeelTest, ChildrenApplyInOrderAndErrorsStopAtTheFailingChild)
{
    Apply(R"(<lookandfeel>
        <constants name="combo-roundedcorner" value="abc"/>
        <constants name="scrollbar-thumbindent" value="3.5px"/>
        <colour name="combobox-bg" value="ff00ff00"/>
        <user_togglebutton/>
        <skin name="night"><style name="title" color="ff112233"/></skin>
      </lookandfeel>)");
    EXPECT_EQ(AColour::GetInstance()->GetStyleColour("night", "title").getARGB(), 0xff112233u);
    EXPECT_EQ(laf->GetAttribute("combo-roundedcorner"), 0.0f);
    EXPECT_EQ(laf->GetAttribute("scrollbar-thumbindent"), 3.5f);
    EXPECT_EQ(laf->findColour(juce::ComboBox::backgroundColourId).getARGB(), 0xff00ff00u);
    EXPECT_FALSE(laf->UsesDefaultToggleDrawing());

    struct Case
    {
        const char* mXml;
        const char* mMessage;
    };
    const std::vector<Case> cases = {
        {R"(<lookandfeel><colour name="combobox-bg" value="ff0000ff"/><constants name="nope" value="1"/>
            <constants name="combo-txt-padding" value="9"/></lookandfeel>)",
         "Attribute nope not initialized on lookandfeel CTOR"},
        {R"(<lookandfeel><colour name="combobox-bg" value="ff0000ff"/><colour name="no-such-colour" value="ff000000"/>
            <constants name="combo-txt-padding" value="9"/></lookandfeel>)",
         "Colour no-such-colour not defined."},
        {R"(<lookandfeel><colour name="combobox-bg" value="ff0000ff"/><widget/>
            <constants name="combo-txt-padding" value="9"/></lookandfeel>)",
         "[XML] Invalid Node in LookAndFeel: widget"},
        {R"(<lookandfeel><colour name="combobox-bg" value="ff0000ff"/><constants value="1"/>
            <constants name="combo-txt-padding" value="9"/></lookandfeel>)",
         "Attribute (name) required not defined"},
        {R"(<lookandfeel><colour name="combobox-bg" value="ff0000ff"/><colour name="combobox-text"/>
            <constants name="combo-txt-padding" value="9"/></lookandfeel>)",
         "Attribute (value) required not defined"},
        {R"(<lookandfeel><colour name="combobox-bg" value="ff0000ff"/><skin/>
            <constants name="combo-txt-padding" value="9"/></lookandfeel>)",
         "Attribute (name) required not defined"},
    };
    for (const Case& c : cases)
    {
        EXPECT_THAT(ApplyError(c.mXml), testing::HasSubstr(c.mMessage)) << c.mXml;
        // The child before the failing one is applied; the ones after and the colour scheme are not.
        EXPECT_EQ(AColour::GetInstance()->GetColour("combobox-bg").getARGB(), 0xff0000ffu);
        EXPECT_EQ(laf->findColour(juce::ComboBox::backgroundColourId).getARGB(), 0xff00ff00u);
        EXPECT_EQ(laf->GetAttribute("combo-txt-padding"), 2.0f);
    }
    EXPECT_TRUE(laf->InitFromXML(nullptr, mContext));
    EXPECT_EQ(laf->findColour(juce::ComboBox::backgroundColourId).getARGB(), 0xff0000ffu);
}

constexpr juce::uint32 kArrow = 0xffff0000u;
constexpr juce::uint32 kBackground = 0xff0000ffu;

juce::Image DrawCombo(ALookAndFeel& laf, bool enabled)
{
    juce::ComboBox box;
    box.setSize(100, 20);
    box.setEnabled(enabled);
    box.setColour(juce::ComboBox::backgroundColourId, juce::Colour(kBackground));
    box.setColour(juce::ComboBox::arrowColourId, juce::Colour(kArrow));
    juce::Image image(juce::Image::ARGB, 100, 20, true);
    juce::Graphics g(image);
    laf.drawComboBox(g, 100, 20, false, 80, 0, 20, 20, box);
    return image;
}

TEST_F(LookAndFeelTest, ComboBoxPixels)
{
    struct Case
    {
        const char* mXml;
        bool mEnabled;
        bool mUpper;
        bool mLower;
    };
    // The arrows sit at the box's left edge: upper centre (10, 7), lower centre (10, 13).
    const std::vector<Case> cases = {
        {"<lookandfeel/>", true, false, true},
        {R"(<lookandfeel><constants name="combo-two-triangles" value="1"/></lookandfeel>)", true, true, true},
        {R"(<lookandfeel><constants name="combo-two-triangles" value="1"/></lookandfeel>)", false, false, false},
    };
    for (const Case& c : cases)
    {
        Apply(c.mXml);
        const juce::Image image = DrawCombo(*laf, c.mEnabled);
        EXPECT_EQ(GuiTest::Pixel(image, 10, 8) == kArrow, c.mUpper) << c.mXml << c.mEnabled;
        EXPECT_EQ(GuiTest::Pixel(image, 10, 12) == kArrow, c.mLower) << c.mXml << c.mEnabled;
        EXPECT_EQ(GuiTest::Pixel(image, 50, 10), kBackground);
        EXPECT_EQ(GuiTest::Pixel(image, 85, 10), kBackground); // no arrow in the toolkit's button area
        EXPECT_EQ(GuiTest::Pixel(image, 0, 10), 0u);          // padding 2 leaves the edge clear
    }
}

TEST_F(LookAndFeelTest, PopupSeparatorPixels)
{
    laf->setColour(juce::PopupMenu::headerTextColourId, juce::Colours::white);
    struct Case
    {
        int mTop;
        int mHeight;
        int mLineY;
    };
    const std::vector<Case> cases = {{10, 10, 14}, {10, 0, 9}, {10, 1, 9}, {10, 2, 10}};
    for (const Case& c : cases)
    {
        juce::Image image(juce::Image::ARGB, 40, 30, true);
        juce::Graphics g(image);
        laf->drawPopupMenuItem(g, {0, c.mTop, 40, c.mHeight}, true, true, false, false, false, "x", "", nullptr,
                               nullptr);
        for (int y = 0; y < 30; ++y)
        {
            EXPECT_EQ(GuiTest::Pixel(image, 20, y) == 0xffffffffu, y == c.mLineY) << c.mHeight << " y " << y;
        }
        EXPECT_EQ(GuiTest::Pixel(image, 4, c.mLineY), 0u);
        EXPECT_EQ(GuiTest::Pixel(image, 5, c.mLineY), 0xffffffffu);
        EXPECT_EQ(GuiTest::Pixel(image, 35, c.mLineY), 0u);
    }
}

TEST_F(LookAndFeelTest, ScrollbarThumbPixels)
{
    juce::ScrollBar vertical(true);
    juce::ScrollBar horizontal(false);
    vertical.setLookAndFeel(laf);
    horizontal.setLookAndFeel(laf);
    const juce::uint32 thumb = 0xff5a5a5au;
    // Thickness 20, indent 2 tenths: 4 pixels on each side.
    juce::Image v(juce::Image::ARGB, 20, 100, true);
    {
        juce::Graphics g(v);
        laf->drawScrollbar(g, vertical, 0, 0, 20, 100, true, 30, 40, false, false);
    }
    juce::Image h(juce::Image::ARGB, 100, 20, true);
    {
        juce::Graphics g(h);
        laf->drawScrollbar(g, horizontal, 0, 0, 100, 20, false, 30, 40, false, false);
    }
    for (int across = 0; across < 20; ++across)
    {
        const bool inside = across >= 4 && across < 16;
        EXPECT_EQ(GuiTest::Pixel(v, across, 50) == thumb, inside) << across;
        EXPECT_EQ(GuiTest::Pixel(h, 50, across) == thumb, inside) << across;
    }
    for (int along : {30, 33, 66, 69, 90, 10})
    {
        const bool inside = along >= 34 && along < 66;
        EXPECT_EQ(GuiTest::Pixel(v, 10, along) == thumb, inside) << along;
        EXPECT_EQ(GuiTest::Pixel(h, along, 10) == thumb, inside) << along;
    }
    juce::Image none(juce::Image::ARGB, 20, 100, true);
    {
        juce::Graphics g(none);
        laf->drawScrollbar(g, vertical, 0, 0, 20, 100, true, 30, 0, false, false);
    }
    EXPECT_TRUE(Velmora::JuceVelmoraLib::IsImageTransparent(none));
    EXPECT_EQ(laf->getDefaultScrollbarWidth(), 12);
    vertical.setLookAndFeel(nullptr);
    horizontal.setLookAndFeel(nullptr);
}

TEST_F(LookAndFeelTest, UserToggleDrawingSwitchesTheTickBox)
{
    AColour::GetInstance()->SetColour("glint-blue", juce::Colour(0xff00aaffu));
    juce::ToggleButton button("t");
    button.setSize(20, 20);
    const auto draw = [&] {
        juce::Image image(juce::Image::ARGB, 20, 20, true);
        juce::Graphics g(image);
        laf->drawTickBox(g, button, 0.0f, 0.0f, 20.0f, 20.0f, true, true, false, false);
        return image;
    };
    const juce::Image toolkit = draw();
    Apply(R"(<lookandfeel><constants name="combo-txt-padding" value="2"/><user_togglebutton/></lookandfeel>)");
    const juce::Image own = draw();
    EXPECT_EQ(GuiTest::Pixel(own, 10, 2), 0xff2a2a2au);  // the box
    EXPECT_EQ(GuiTest::Pixel(own, 0, 0), 0u);           // rounded corner left clear
    int tickPixels = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            tickPixels += GuiTest::Pixel(own, x, y) == 0xff00aaffu ? 1 : 0;
    EXPECT_GT(tickPixels, 5);
    EXPECT_NE(GuiTest::Pixel(toolkit, 10, 2), 0xff2a2a2au);
}

TEST_F(LookAndFeelTest, TextFontFollowsTheItemHeight)
{
    Apply(R"(<lookandfeel><constants name="popupmenu-item-height" value="20"/></lookandfeel>)");
    EXPECT_NEAR(laf->GetTextFont().getHeightInPoints(), 20.0f, 0.01f); // loaded or fallen back
    EXPECT_GT(laf->GetIconFont().getHeight(), 0.0f);
    laf->SetPopupMenuFont(juce::Font(23.0f));
    EXPECT_FLOAT_EQ(laf->getPopupMenuFont().getHeight(), 23.0f);
}

TEST_F(LookAndFeelTest, TooltipDrawsNothingAndLogsEveryCall)
{
    juce::Image image(juce::Image::ARGB, 20, 20, true);
    juce::Graphics g(image);
    laf->drawTooltip(g, "tip", 20, 20);
    laf->drawTooltip(g, "tip", 20, 20);
    EXPECT_EQ(CountMessages("A reactiver si c'est necessaire"), 2);
    EXPECT_EQ(CountMessages("Velmora::JuceVelmoraLib::ALookAndFeel::drawTooltip"), 2);
    EXPECT_TRUE(Velmora::JuceVelmoraLib::IsImageTransparent(image));
}

} // namespace

namespace {

using Velmora::JuceVelmoraLib::ALookAndFeelCaret;

ALookAndFeelCaret* CaretOf(juce::Component& component)
{
    if (auto* caret = dynamic_cast<ALookAndFeelCaret*>(&component))
        return caret;
    for (juce::Component* child : component.getChildren())
        if (ALookAndFeelCaret* caret = CaretOf(*child))
            return caret;
    return nullptr;
}

// Two text editors on the desktop: the caret blinks in the one with the keyboard focus only, and
// follows the focus to the other (an unfocused editor runs no timer at all).
TEST_F(LookAndFeelTest, TheCaretBlinksOnlyInTheEditorWithTheFocus)
{
    juce::Component window;
    window.setLookAndFeel(laf);
    window.setBounds(20, 20, 300, 100);
    juce::TextEditor first, second;
    for (juce::TextEditor* editor : {&first, &second})
    {
        window.addAndMakeVisible(editor);
        editor->setText("some text");
    }
    first.setBounds(10, 10, 280, 30);
    second.setBounds(10, 50, 280, 30);
    window.addToDesktop(0);
    window.setVisible(true);
    ALookAndFeelCaret* firstCaret = CaretOf(first);
    ALookAndFeelCaret* secondCaret = CaretOf(second);
    ASSERT_NE(firstCaret, nullptr) << "the look and feel's caret";
    ASSERT_NE(secondCaret, nullptr);
    EXPECT_FALSE(firstCaret->IsBlinking());
    EXPECT_FALSE(secondCaret->IsBlinking());

    first.grabKeyboardFocus();
    ASSERT_TRUE(first.hasKeyboardFocus(false));
    EXPECT_TRUE(firstCaret->IsBlinking());
    EXPECT_FALSE(secondCaret->IsBlinking());
    first.moveCaretToEnd();
    EXPECT_TRUE(firstCaret->IsBlinking());
    EXPECT_TRUE(firstCaret->isVisible()) << "a moved caret shows at once";
    {
        // A picture of the two editors, the caret at the end of the focused one, for a person.
        const juce::Image picture = window.createComponentSnapshot(window.getLocalBounds());
        juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile("lookandfeel-caret-focused.png");
        file.deleteFile();
        juce::FileOutputStream stream(file);
        EXPECT_TRUE(stream.openedOk() && juce::PNGImageFormat().writeImageToStream(picture, stream));
        const juce::Rectangle<int> caret = window.getLocalArea(firstCaret, firstCaret->getLocalBounds());
        EXPECT_EQ(picture.getPixelAt(caret.getCentreX(), caret.getCentreY()).getARGB(),
                  firstCaret->findColour(juce::CaretComponent::caretColourId, true).getARGB());
    }

    second.grabKeyboardFocus();
    ASSERT_TRUE(second.hasKeyboardFocus(false));
    EXPECT_FALSE(firstCaret->IsBlinking());
    EXPECT_FALSE(firstCaret->isVisible());
    EXPECT_TRUE(secondCaret->IsBlinking());

    second.giveAwayKeyboardFocus();
    EXPECT_FALSE(secondCaret->IsBlinking());
    EXPECT_FALSE(secondCaret->isVisible());
    window.removeFromDesktop();
    window.setLookAndFeel(nullptr);
}

} // namespace
