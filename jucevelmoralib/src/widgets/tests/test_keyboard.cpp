/*
 * Tests the on-screen Keyboard, which builds its keys from a folder of images whose file names
 * carry the note and the horizontal bounds. The fixture generates such a folder, and Build makes a
 * keyboard from it with one parameter per note. Mouse events on a key become a velocity, which is
 * written to that parameter as velocity / 127, with 0 for a release. Other tests cover hit
 * testing, stacking, spacing, scaling and the errors for bad folders or missing attributes.
 */
#include "slidertestsupport.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "jucevelmoralib/src/widgets/keyboards/keyboard.h"

#include <cmath>
#include <filesystem>

namespace {

using namespace SliderTest;
using Velmora::CException;
using Velmora::JuceVelmoraLib::IKeyboard;
using Velmora::JuceVelmoraLib::Keyboard;
using Velmora::JuceVelmoraLib::KeyboardKey;
using Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilderContext;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Parameter ids follow the notes: note n uses kFirstId + n - kFirstNote, so note 60 uses 112.
constexpr std::uint32_t kFirstId = 100;
constexpr int kFirstNote = 48; // the generated folder: notes 48..72
constexpr int kKeys = 25;

class KeyboardTest : public GuiTest::LoggedTest
{
protected:
    // The base class must run first, since the log file and the images go into its directory. The
    // log is opened at debug level and sent to the fixture's sink because some tests count
    // messages. If the images can't be generated, the fatal assertion keeps the test body from
    // running.
    void SetUp() override
    {
        LoggedTest::SetUp();
        BtTest::WriteFile(mDir / "log.conf", "gui debug\ngui_event debug\nmidi debug\n");
        {
            BtTest::CoutCapture quiet;
            Velmora::CLog::GetInstance()->Configure(mDir / "log.conf", "");
        }
        Velmora::CLog::GetInstance()->SetOutput(&mSink);
        resources = mDir / "res";
        ASSERT_TRUE(GenerateImages(resources));
        folder = resources + "/bitmap/keyboard/100";
    }
    std::unique_ptr<Keyboard> Build(const std::string& path, int midiFirst = kFirstNote, int nbKeys = kKeys,
                                    bool adjust = false, int height = 100)
    {
        auto keyboard = std::make_unique<Keyboard>("kbd", path, kFirstId, midiFirst, nbKeys, 1.0f, &generator, false,
                                                   adjust);
        // The bounds must be set before BuildKeys, because the keys are scaled to the keyboard's
        // height: images 100 high on a keyboard 200 high give keys twice as wide.
        keyboard->setBounds(0, 0, 400, height);
        keyboard->setVisible(true);
        keyboard->BuildKeys();
        return keyboard;
    }
    // Last value written for a note, found through the id rule above: Value(49) reads parameter
    // 101.
    float Value(int note) { return parameters.values[kFirstId + static_cast<std::uint32_t>(note - kFirstNote)]; }

    Parameters parameters;
    Generator generator{parameters};
    std::string resources;
    std::string folder;
};

TEST_F(KeyboardTest, TheKeyValueCarriesTheVelocityOverOneHundredTwentySeven)
{
    // Every velocity 1..127 is written as velocity / 127 and reads back unchanged by rounding;
    // none reads as 0 (a note-off) and none goes above 1.
    for (int velocity = 0; velocity <= 127; ++velocity)
    {
        const float value = IKeyboard::VelocityToValue(velocity);
        // Exact comparison works because both sides do the same float division.
        EXPECT_EQ(value, static_cast<float>(velocity) / 127.0f) << velocity;
        EXPECT_EQ(static_cast<int>(std::lround(value * 127.0f)), velocity) << velocity;
        EXPECT_LE(value, 1.0f);
        if (velocity > 0)
            EXPECT_GT(value, 0.0f) << velocity;
    }
    EXPECT_EQ(IKeyboard::VelocityToValue(127), 1.0f);

    // Through a key, inside one gesture per write.
    auto keyboard = Build(folder);
    KeyboardKey* key = keyboard->GetKey(60);
    ASSERT_NE(key, nullptr);
    const std::uint32_t id = kFirstId + 12;
    // Ten writes must give ten begins and ten ends: each SendVelocity opens and closes its own
    // gesture.
    for (int velocity : {1, 9, 13, 18, 26, 36, 52, 72, 104, 127})
    {
        key->SendVelocity(velocity);
        EXPECT_EQ(parameters.values[id], static_cast<float>(velocity) / 127.0f) << velocity;
    }
    EXPECT_EQ(parameters.begins[id], 10);
    EXPECT_EQ(parameters.ends[id], 10);
}

TEST_F(KeyboardTest, VelocityFromTheClickHeight)
{
    struct Case
    {
        bool black;
        bool plain;
        int y;
        int height;
        int velocity;
    };
    // The velocity is y / height * 127, cut to an integer and held within 1..127: 50 of 100 gives
    // 63.5, so 63. A black key doubles this unless the plain ratio is asked for, and does so
    // before the cut: 15 of 62 gives 61, where doubling afterwards would give 60. Clicks above or
    // below the key land on the limits, and a height of 0 gives 1.
    const std::vector<Case> table = {
        {false, false, 0, 100, 1},   {false, false, 100, 100, 127}, {false, false, 50, 100, 63},
        {true, false, 31, 62, 127},  {true, false, 15, 62, 61},     {true, true, 31, 62, 63},
        {false, false, 150, 100, 127}, {false, false, -5, 100, 1},  {false, false, 0, 0, 1},
    };
    IKeyboard keyboard;
    for (const Case& c : table)
        EXPECT_EQ(keyboard.GetVelocityFromPosition(c.black, c.plain, c.y, c.height), c.velocity)
            << c.black << c.plain << " " << c.y << "/" << c.height;
}

TEST_F(KeyboardTest, AKeyboardBuiltFromTheGeneratedFolder)
{
    auto keyboard = Build(folder);
    ASSERT_EQ(keyboard->GetRecords().size(), static_cast<std::size_t>(kKeys));
    EXPECT_EQ(keyboard->GetXOrigin(), 0);
    int blacks = 0;
    for (int note = kFirstNote; note < kFirstNote + kKeys; ++note)
    {
        KeyboardKey* key = keyboard->GetKey(note);
        ASSERT_NE(key, nullptr) << note;
        EXPECT_EQ(key->SmartComponent::GetName(), "kbd_" + std::to_string(note));
        EXPECT_EQ(key->GetParamIdFromIdx(0), kFirstId + static_cast<std::uint32_t>(note - kFirstNote));
        const bool black = IKeyboard::IsBlackNote(note);
        blacks += black ? 1 : 0;
        // Generated: white keys 20 wide every 21 pixels, black keys 12 wide centred on the gap.
        EXPECT_EQ(key->getWidth(), black ? 12 : 20) << note;
        // Black key images are as tall as the white ones. Their lower part is transparent, which
        // is why hit testing goes by pixels and not by bounds.
        EXPECT_EQ(key->getHeight(), 100) << note;
        EXPECT_EQ(key->getParentComponent(), keyboard.get());
    }
    // Two octaves with five black notes each; the 25th key is the top C.
    EXPECT_EQ(blacks, 10);
    EXPECT_EQ(keyboard->GetKey(48)->getX(), 0);
    EXPECT_EQ(keyboard->GetKey(49)->getX(), 15);
    EXPECT_EQ(keyboard->GetKey(50)->getX(), 21);
    EXPECT_EQ(keyboard->GetKey(53)->getX(), 63);
    EXPECT_EQ(keyboard->GetKey(47), nullptr);
    // Keys are found by their opaque pixels: C# (x 15..26) lies in front of D (x 21..40).
    EXPECT_EQ(keyboard->getComponentAt(24, 30), keyboard->GetKey(49));
    EXPECT_EQ(keyboard->getComponentAt(24, 80), keyboard->GetKey(50));
    EXPECT_EQ(keyboard->getComponentAt(17, 30), keyboard->GetKey(49));
    EXPECT_EQ(keyboard->getComponentAt(17, 80), keyboard->GetKey(48));
    // A second build replaces the keys.
    keyboard->BuildKeys();
    // Still 25 children and not 50: the keys of the first build are gone.
    EXPECT_EQ(keyboard->getNumChildComponents(), kKeys);
    EXPECT_EQ(keyboard->GetSmartChildren().size(), static_cast<std::size_t>(kKeys));
}

TEST_F(KeyboardTest, BlackNotesAreTheFiveSharps)
{
    const std::vector<int> black = {1, 3, 6, 8, 10};
    for (int note = 0; note < 128; ++note)
        EXPECT_EQ(IKeyboard::IsBlackNote(note), std::count(black.begin(), black.end(), note % 12) == 1) << note;
}

TEST_F(KeyboardTest, FolderErrorsNameTheirCause)
{
    // Files of notes outside the range are ignored; one key too many asked for fails.
    EXPECT_NO_THROW(Build(folder, 50, 20));
    try
    {
        // Asking for 26 keys reaches up to note 73, for which the folder has no image.
        Build(folder, kFirstNote, kKeys + 1);
        FAIL();
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("Nb keys in xml (26) is different of nb resources files (25)"));
    }
    try
    {
        Build(mDir / "nowhere");
        FAIL();
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("Can't read the key image folder " + (mDir / "nowhere")));
    }
    const std::string odd = mDir / "odd";
    // Works on a copy, so that the broken names don't disturb the generated folder.
    fs::copy(folder, odd);
    // This name has the note but no bounds part, so the start and end of the key can't be read
    // from it.
    BtTest::WriteFile(fs::path(odd) / "key_up_60.png", "x");
    try
    {
        Build(odd);
        FAIL();
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(),
                    HasSubstr("Keyboard bitmap name not well formed : key_up_MIDI_bounds_POSXSTART_POSXEND " + odd +
                              "/key_up_60.png"));
    }
    // The badly named file goes first; left in place, it would make the next build fail for the
    // old reason.
    fs::remove(fs::path(odd) / "key_up_60.png");
    fs::remove(fs::path(odd) / "key_up_48_bounds_0_20.png");
    // The up image of the lowest key is missing: it cannot be loaded.
    EXPECT_THROW(Build(odd), CException);
}

TEST_F(KeyboardTest, ClicksPlayByHeightAndReleaseSendsZero)
{
    auto keyboard = Build(folder);
    KeyboardKey* white = keyboard->GetKey(48);
    // A click at the very top still sends velocity 1, because 0 would mean a release.
    white->mouseDown(Mouse(*white, 5, 0));
    EXPECT_EQ(Value(48), 1.0f / 127.0f);
    EXPECT_EQ(keyboard->GetCurrentKey(), 48);
    white->mouseUp(Mouse(*white, 5, 0));
    EXPECT_EQ(Value(48), 0.0f);
    EXPECT_EQ(keyboard->GetCurrentKey(), -1);

    KeyboardKey* black = keyboard->GetKey(49);
    // Black keys reach 127 half way down their key.
    black->mouseDown(Mouse(*black, 5, 25));
    EXPECT_EQ(Value(49), 63.0f / 127.0f);
    black->mouseUp(Mouse(*black, 5, 25));
    black->mouseDown(Mouse(*black, 5, 50));
    EXPECT_EQ(Value(49), 1.0f);
    black->mouseUp(Mouse(*black, 5, 50));

    white->mouseDown(Mouse(*white, 5, 100));
    EXPECT_EQ(Value(48), 1.0f);
    white->mouseUp(Mouse(*white, 5, 100));
    // A second release finds no held key: logged, nothing sent.
    const std::size_t writes = parameters.writes[kFirstId].size();
    // The held key is what makes a release count. With none held, the number of writes stays as it
    // was and a single log message results.
    white->mouseUp(Mouse(*white, 5, 100));
    EXPECT_EQ(parameters.writes[kFirstId].size(), writes);
    EXPECT_EQ(CountMessages("Midi Note sent not enabled on Keyboard"), 1);
}

TEST_F(KeyboardTest, DraggingOntoAnotherKeyMovesTheNote)
{
    auto keyboard = Build(folder);
    KeyboardKey* first = keyboard->GetKey(52); // E, x 42
    // The pressed key keeps receiving the mouse events of the whole drag, so positions below stay
    // relative to E. The keyboard x is 42 plus the event's x: 30 means 72, which lies on F.
    first->mouseDown(Mouse(*first, 10, 80));
    ASSERT_EQ(keyboard->GetCurrentKey(), 52);
    // Within the same key: nothing changes.
    first->mouseDrag(Mouse(*first, 12, 85));
    EXPECT_EQ(keyboard->GetCurrentKey(), 52);
    // Onto F (x 63): E released, F pressed with the plain height ratio.
    first->mouseDrag(Mouse(*first, 30, 50));
    EXPECT_EQ(Value(52), 0.0f);
    EXPECT_EQ(Value(53), 63.0f / 127.0f);
    EXPECT_EQ(keyboard->GetCurrentKey(), 53);
    // Onto the black F# (x 78..89) at 31 of its 100 pixels: plain ratio, no doubling.
    first->mouseDrag(Mouse(*first, 44, 31));
    EXPECT_EQ(Value(53), 0.0f);
    // 31 / 100 * 127 is 39.37, cut to 39; the doubling of a direct click would give 78. At
    // keyboard x 86 the white G is also there, but the black key lies in front and is opaque at
    // this height.
    EXPECT_EQ(Value(54), 39.0f / 127.0f);
    // The release arrives at E, yet it must end F#, the note now sounding.
    first->mouseUp(Mouse(*first, 44, 31));
    EXPECT_EQ(Value(54), 0.0f);
    EXPECT_EQ(CountMessages("Drag event from 52 to 53(velo:63)"), 1);
}

TEST_F(KeyboardTest, AKeySetFromOutsideShowsItsPressedRectangle)
{
    auto keyboard = Build(folder, kFirstNote, kKeys, false, 200);
    KeyboardKey* key = keyboard->GetKey(50);
    // The keyboard is twice the images' height: keys scale to it.
    EXPECT_EQ(key->getHeight(), 200);
    EXPECT_EQ(key->getWidth(), 40);
    EXPECT_FALSE(key->GetState());
    // A nonzero value from outside presses the key and 0 releases it. Note 50 is two above the
    // first, hence the id.
    key->SetValueOfParam(kFirstId + 2, 0.3f, true);
    EXPECT_TRUE(key->GetState());
    EXPECT_EQ(key->getBounds(), juce::Rectangle<int>(key->getX(), 0, 40, 200));
    key->SetValueOfParam(kFirstId + 2, 0.0f, true);
    EXPECT_FALSE(key->GetState());
}

TEST_F(KeyboardTest, TransparencyStacksTheLowerHalfUpwardsAndTheUpperHalfDownwards)
{
    // Child index 0 is the back, 24 the front.
    auto plain = Build(folder);
    // Without transparency the lowest note is in front and each higher one lies further back.
    EXPECT_EQ(plain->getIndexOfChildComponent(plain->GetKey(48)), 24);
    EXPECT_EQ(plain->getIndexOfChildComponent(plain->GetKey(72)), 0);
    auto layered = std::make_unique<Keyboard>("kbd", folder, kFirstId, kFirstNote, kKeys, 1.0f, &generator, true, false);
    layered->setBounds(0, 0, 400, 100);
    layered->BuildKeys();
    // 25 / 2 gives 12 lower keys, notes 48..59, which take indexes 13..24 rising with the note.
    // The remaining 13, notes 60..72, take 12 down to 0. The two keys at the split, 59 and 60, are
    // thus the front ones of their halves.
    EXPECT_EQ(layered->getIndexOfChildComponent(layered->GetKey(59)), 24); // last of the lower 12
    EXPECT_EQ(layered->getIndexOfChildComponent(layered->GetKey(48)), 13);
    EXPECT_EQ(layered->getIndexOfChildComponent(layered->GetKey(60)), 12);
    EXPECT_EQ(layered->getIndexOfChildComponent(layered->GetKey(72)), 0);
}

TEST_F(KeyboardTest, AdjustSpacingMakesEveryWhiteGapTheSmallest)
{
    const std::string uneven = mDir / "uneven";
    fs::create_directories(uneven);
    // A file that is not a key image must not upset the build.
    BtTest::WriteFile(fs::path(uneven) / "info.txt", "keys");
    struct Key
    {
        int note;
        int x;
        int width;
    };
    // The name holds the start and the end, so the width is their difference: D from 22 to 42 is
    // 20 wide. The up and down images are both written for every note.
    for (const Key k : {Key{60, 0, 20}, Key{61, 15, 10}, Key{62, 22, 20}, Key{63, 39, 10}, Key{64, 47, 20}})
        for (const char* position : {"up", "down"})
            GuiTest::WritePng(uneven + "/key_" + position + "_" + std::to_string(k.note) + "_bounds_" +
                                  std::to_string(k.x) + "_" + std::to_string(k.x + k.width) + ".png",
                              k.width, 100, juce::Colours::grey);
    auto plain = std::make_unique<Keyboard>("kbd", uneven, kFirstId, 60, 5, 1.0f, &generator, false, false);
    plain->setBounds(0, 0, 100, 100);
    plain->BuildKeys();
    // Control case: without the adjustment D keeps the width of its image.
    EXPECT_EQ(plain->GetKey(62)->getWidth(), 20);

    auto adjusted = std::make_unique<Keyboard>("kbd", uneven, kFirstId, 60, 5, 1.0f, &generator, false, true);
    adjusted->setBounds(0, 0, 100, 100);
    adjusted->BuildKeys();
    // Gaps C-D 2 and D-E 5: D grows by 3; C and the black keys keep their widths.
    EXPECT_EQ(adjusted->GetKey(60)->getWidth(), 20);
    // D now runs from 22 to 45, which leaves the same gap of 2 before E at 47 as there is between
    // C and D.
    EXPECT_EQ(adjusted->GetKey(62)->getWidth(), 23);
    EXPECT_EQ(adjusted->GetKey(64)->getWidth(), 20);
    EXPECT_EQ(adjusted->GetKey(61)->getWidth(), 10);
    EXPECT_EQ(adjusted->GetKey(63)->getWidth(), 10);
}

TEST_F(KeyboardTest, CreatedFromItsElementWithTheSizePlaceholder)
{
    UIBuilderContext context;
    context.mParamControllerGenerator = &generator;
    // The size set here replaces __SIZE__ in the image path, so the folder ends in keyboard/100.
    Velmora::JuceVelmoraLib::VelmoraImageManager::GetInstance()->SetSize("100");
    GuiTest::XmlFragment xml("<keyboard title=\"kbd\" param=\"100\" img-path=\"" + resources +
                             "/bitmap/keyboard/__SIZE__\" midi-first=\"48\" nb-keys=\"25\"/>");
    auto built = Keyboard::Create(xml.Root(), "kbd", context);
    auto* keyboard = dynamic_cast<Keyboard*>(built.get());
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->GetFolder(), folder);
    // The image path is useless as well, but the missing midi-first attribute must be what gets
    // reported.
    GuiTest::XmlFragment missing("<keyboard title=\"kbd\" param=\"100\" img-path=\"x\" nb-keys=\"25\"/>");
    try
    {
        Keyboard::Create(missing.Root(), "kbd", context);
        FAIL();
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("Attribute (midi-first) required not defined"));
    }
}

} // namespace
