/*
 * Checks VelmoraImageManager against image files written into the test's own folder: paths with
 * skin and size placeholders, cached images and the handles to them, decodes started ahead,
 * numbered series, sizes read from file headers and the case check of paths. The manager and the
 * resource folders are singletons, so the fixture destroys both around a test and registers its
 * own folder in between. Files of different skins or sizes get different colours or dimensions, so
 * that a pixel or a width tells which one was loaded. Where the result alone can't tell a cached
 * answer from a new one, log messages are counted.
 */
#include "../dirovirarizov/tests/guitestsupport.h"

#include "basictools/cexception.h"
#include "basictools/resources.h"
#include "jucevelmoralib/src/velmoraimagemanager.h"

#include <filesystem>
#include <fstream>

namespace {

using Velmora::CException;
using Velmora::Resources;
using Velmora::JuceVelmoraLib::VelmoraImageManager;
namespace fs = std::filesystem;

class ImageManagerTest : public GuiTest::LoggedTest
{
protected:
    // The old instances go before the new folder is registered, otherwise skin, size, cached
    // images and search folders of an earlier test would carry over into this one.
    void SetUp() override
    {
        LoggedTest::SetUp();
        VelmoraImageManager::DestroyInstance();
        Resources::DestroyInstance();
        // The trailing slash matters: the tests build paths by plain concatenation, as in mRes +
        // "plain.png".
        mRes = mDir / "res/";
        fs::create_directories(mRes);
        Resources::GetInstance()->AddNewResourcesPath(mRes);
        images = VelmoraImageManager::GetInstance();
    }
    void TearDown() override
    {
        // A test may already have destroyed the manager, as
        // HandlesOutliveReloadsClearsAndTheCacheItself does, so DestroyInstance has to accept a
        // second call.
        VelmoraImageManager::DestroyInstance();
        Resources::DestroyInstance();
        LoggedTest::TearDown();
    }
    // Missing folders in the relative path are made first. The picture has one flat colour, so a
    // single pixel identifies it.
    void Png(const std::string& relative, juce::Colour colour, int w = 4, int h = 4)
    {
        fs::create_directories(fs::path(mRes + relative).parent_path());
        GuiTest::WritePng(mRes + relative, w, h, colour);
    }
    // An invalid image gives 0, which is none of the opaque colours the tests expect, so a failed
    // load shows up as a wrong colour.
    static juce::uint32 First(const juce::Image& image) { return image.isValid() ? GuiTest::Pixel(image, 0, 0) : 0u; }

    std::string mRes;
    // Not owned: the singleton fetched in SetUp. A test that calls DestroyInstance must not use it
    // afterwards.
    VelmoraImageManager* images = nullptr;
};

TEST_F(ImageManagerTest, SkinAndSizeSwitchesReloadExactlyThePlaceholderEntries)
{
    Png("dark/100/knob.png", juce::Colours::red);
    Png("light/100/knob.png", juce::Colours::lime);
    Png("light/200/knob.png", juce::Colours::blue);
    Png("plain.png", juce::Colours::white);
    images->SetSkin("dark");
    images->SetSize("100");
    // The entry is named by the path with its placeholders; with dark and 100 it loads
    // dark/100/knob.png.
    const std::string knobName = mRes + "__SKIN__/__SIZE__/knob.png";
    images->ReloadImage(knobName);
    images->ReloadImage(mRes + "plain.png");
    const auto knob = images->FindNamedImage(knobName);
    const auto plain = images->FindNamedImage(mRes + "plain.png");
    ASSERT_NE(knob, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(First(*knob), 0xFFFF0000u);
    // Copies of a juce::Image share their pixel data, and == compares that identity and not the
    // colours, so the copy can later show whether the entry was replaced.
    const juce::Image plainBefore = *plain;
    const int loadsBefore = CountMessages("Load image from file");

    images->SetSkin("light");
    EXPECT_EQ(CountMessages("Load image from file"), loadsBefore + 1); // the knob only
    EXPECT_EQ(First(*knob), 0xFF00FF00u); // the same handle shows the new skin
    EXPECT_TRUE(*plain == plainBefore);  // same pixel data: not reloaded

    // Setting the skin that is already set loads nothing, so the count stays where it was.
    images->SetSkin("light");
    EXPECT_EQ(CountMessages("Load image from file"), loadsBefore + 1);

    // The knob has no dark/200 file, so the size changes only after the skin has become light.
    // This is the second load since loadsBefore.
    images->SetSize("200");
    EXPECT_EQ(First(*knob), 0xFF0000FFu);
    EXPECT_EQ(CountMessages("Load image from file"), loadsBefore + 2);
}

TEST_F(ImageManagerTest, HandlesOutliveReloadsClearsAndTheCacheItself)
{
    Png("dark/knob.png", juce::Colours::red);
    Png("light/knob.png", juce::Colours::lime);
    images->SetSkin("dark");
    images->ReloadImage(mRes + "__SKIN__/knob.png");
    VelmoraImageManager::ImageHandle handle = images->FindNamedImage(mRes + "__SKIN__/knob.png");
    ASSERT_NE(handle, nullptr);
    // Kept to show that reloads and skin switches change the image inside the holder and don't put
    // a new holder in its place.
    const juce::Image* raw = handle.get();
    images->ReloadAllImages();
    images->SetSkin("light");
    EXPECT_EQ(images->FindNamedImage(mRes + "__SKIN__/knob.png").get(), raw); // the holder stays
    EXPECT_EQ(First(*raw), 0xFF00FF00u);
    // Clearing drops the manager's entry, so the name is no longer found, while the handle still
    // holds the image.
    images->ClearNamedImagesAndStrips();
    EXPECT_EQ(images->FindNamedImage(mRes + "__SKIN__/knob.png"), nullptr);
    // Ownership is shared, so the picture lives on in the handle even without the manager. The
    // images pointer is not used from here on.
    VelmoraImageManager::DestroyInstance();
    ASSERT_TRUE(handle->isValid());
    EXPECT_EQ(First(*handle), 0xFF00FF00u);
}

// A decode started ahead is taken by the load of its file, and only by it: a size switch in
// between loads the picture of the new size.
TEST_F(ImageManagerTest, PrefetchedImagesServeTheLoadOfTheirOwnFile)
{
    Png("100/bg.png", juce::Colours::red, 8, 8);
    Png("200/bg.png", juce::Colours::blue, 16, 16);
    const std::string name = mRes + "__SIZE__/bg.png";
    images->SetSize("100");
    // The placeholder is resolved when the prefetch starts, so this decodes 100/bg.png.
    images->PrefetchImage(name);
    const juce::Image taken = images->GetImage(name);
    ASSERT_TRUE(taken.isValid());
    EXPECT_EQ(taken.getWidth(), 8);
    EXPECT_EQ(First(taken), 0xFFFF0000u);
    // The cache holds the taken picture itself: no second decode of the file.
    EXPECT_TRUE(juce::ImageCache::getFromFile(juce::File(mRes + "100/bg.png")) == taken);

    Png("100/panel.png", juce::Colours::red, 8, 8);
    Png("200/panel.png", juce::Colours::blue, 16, 16);
    const std::string panel = mRes + "__SIZE__/panel.png";
    images->PrefetchImage(panel); // the 100 % picture, decoded ahead
    // The load now asks for 200/panel.png, which the decode of 100/panel.png must not answer. A
    // match on the name with its placeholder would give a width of 8 here.
    images->SetSize("200");
    const juce::Image switched = images->GetImage(panel);
    EXPECT_EQ(switched.getWidth(), 16);
    EXPECT_EQ(First(switched), 0xFF0000FFu);
    // A root view that goes waits for the decodes still under way; their pictures stay at hand
    // for the next load, the file no longer read.
    Png("100/late.png", juce::Colours::green, 8, 8);
    const std::string late = mRes + "100/late.png";
    images->PrefetchImage(late);
    // Without this wait the file could be removed before the decode has read it, and the result
    // would depend on timing.
    images->FinishPrefetches();
    fs::remove(late);
    const juce::Image kept = images->GetImage(late);
    ASSERT_TRUE(kept.isValid());
    // juce::Colours::green is 0xFF008000; the full green 0xFF00FF00 used in other tests is lime.
    EXPECT_EQ(First(kept), 0xFF008000u);
    images->PrefetchImage(""); // nothing to do
    // Prefetching an absent file raises no error; the failure shows only when the load returns an
    // invalid image.
    images->PrefetchImage(mRes + "none.png");
    EXPECT_FALSE(images->GetImage(mRes + "none.png").isValid());
}

TEST_F(ImageManagerTest, FoundNamesKeepTheirPlaceholdersAndFollowTheSkin)
{
    Png("dark/knob.png", juce::Colours::red);
    images->SetSkin("dark");
    std::string full;
    // The search looks for the current skin's file but hands back the path with its placeholder,
    // the form under which an entry can follow a later skin switch. GetImageFullPath gives the
    // real file instead.
    ASSERT_TRUE(images->FindImagePath("__SKIN__/knob.png", full, false, 1));
    EXPECT_EQ(full, mRes + "__SKIN__/knob.png");
    EXPECT_EQ(images->GetImageFullPath("__SKIN__/knob.png"), mRes + "dark/knob.png");
    // A failed search leaves the output string as it was, so a caller can preset it.
    std::string untouched = "kept";
    EXPECT_FALSE(images->FindImagePath("__SKIN__/none.png", untouched, false, 1));
    EXPECT_EQ(untouched, "kept");
    EXPECT_GE(CountMessages("[CONF] File not found on "), 1);
}

// Within a build's memo the files are looked at once; a skin switch or a new resource folder
// still changes what is found, and once the memo ends the files are looked at again.
TEST_F(ImageManagerTest, TheFileMemoAnswersOnceButFollowsTheSkinAndTheResourceFolders)
{
    Png("dark/knob.png", juce::Colours::red, 6, 3);
    images->SetSkin("dark");
    std::string full;
    int w = 0, h = 0;
    {
        // The memo lasts as long as this object, so the end of the block is what ends it.
        const VelmoraImageManager::FileMemo memo;
        const VelmoraImageManager::FileMemo nested; // shares the outer one
        ASSERT_TRUE(images->FindImagePath("__SKIN__/knob.png", full, false, 1));
        EXPECT_EQ(images->GetImageFullPath("__SKIN__/knob.png"), mRes + "dark/knob.png");
        // This read puts the size into the memo; the same call further down still succeeds
        // although the file has been removed by then.
        ASSERT_TRUE(VelmoraImageManager::ReadImageFileSize(mRes + "dark/knob.png", w, h));
        EXPECT_EQ(w, 6);
        EXPECT_EQ(h, 3);

        // Files changed under a live memo are not looked at again...
        fs::remove(mRes + "dark/knob.png");
        Png("dark/extra.png", juce::Colours::lime);
        EXPECT_EQ(images->GetImageFullPath("__SKIN__/knob.png"), mRes + "dark/knob.png");
        // Misses are remembered too: late.png is absent at this first search, and writing it
        // afterwards doesn't change the answer while the memo lives.
        EXPECT_FALSE(images->FindImagePath("__SKIN__/late.png", full, false, 0));
        Png("dark/late.png", juce::Colours::lime);
        EXPECT_FALSE(images->FindImagePath("__SKIN__/late.png", full, false, 0));
        EXPECT_TRUE(VelmoraImageManager::ReadImageFileSize(mRes + "dark/knob.png", w, h));

        // ...but another skin is another name, and another resource folder another search.
        Png("light/knob.png", juce::Colours::blue);
        images->SetSkin("light");
        EXPECT_EQ(images->GetImageFullPath("__SKIN__/knob.png"), mRes + "light/knob.png");
        const std::string more = mDir / "more/";
        fs::create_directories(more);
        GuiTest::WritePng(more + "only.png", 2, 2, juce::Colours::white);
        EXPECT_FALSE(images->FindImagePath("only.png", full, false, 0));
        // The new folder makes the remembered miss void: the same search for only.png failed just
        // above and now succeeds.
        Resources::GetInstance()->AddNewResourcesPath(more);
        ASSERT_TRUE(images->FindImagePath("only.png", full, false, 0));
        EXPECT_EQ(full, more + "only.png");
    }
    images->SetSkin("dark");
    // The same call returned true inside the block; with the memo gone the file is looked at again
    // and its removal shows.
    EXPECT_FALSE(VelmoraImageManager::ReadImageFileSize(mRes + "dark/knob.png", w, h));
    EXPECT_TRUE(images->FindImagePath("__SKIN__/late.png", full, false, 0)); // found in mRes, still searched
}

TEST_F(ImageManagerTest, SeriesResolveAsBasePlusNumberPlusExtension)
{
    Png("dark/led1.png", juce::Colours::red);
    Png("dark/led12.png", juce::Colours::lime);
    Png("dark/led0.png", juce::Colours::blue);
    Png("light/led12.png", juce::Colours::white);
    images->SetSkin("dark");
    std::string full;
    // A series is named without its number, and the true argument asks for one: no file called
    // led.png exists.
    ASSERT_TRUE(images->FindImagePath("__SKIN__/led.png", full, true, 1)); // found through led1.png
    EXPECT_EQ(full, mRes + "__SKIN__/led.png");
    // The number goes unpadded between base and extension, so 12 gives led12.png. Numbers need not
    // be contiguous or asked for in order, and 0 is a valid one.
    EXPECT_EQ(First(images->GetImageFromStrip(full, 12u)), 0xFF00FF00u); // registered on first use
    EXPECT_EQ(First(images->GetImageFromStrip(full, 0u)), 0xFF0000FFu);
    EXPECT_EQ(First(images->GetImageFromStrip(full, 1u)), 0xFFFF0000u);
    // The three loads above share one strip entry, whose mResolved has the skin filled in.
    ASSERT_EQ(images->GetStrips().size(), 1u);
    EXPECT_EQ(images->GetStrips()[0].mResolved, mRes + "dark/led.png");
    // The light skin has led12.png but no led1.png; the strip's path still follows the switch,
    // before any frame is asked for.
    images->SetSkin("light");
    EXPECT_EQ(images->GetStrips()[0].mResolved, mRes + "light/led.png");
    EXPECT_EQ(First(images->GetImageFromStrip(full, 12u)), 0xFFFFFFFFu);
    // The only dot belongs to the folder, so it must not be taken for the start of an extension:
    // the number goes at the end and not after the "a".
    EXPECT_EQ(VelmoraImageManager::NumberedPath("a.b/led", 3), "a.b/led3");
}

TEST_F(ImageManagerTest, ComponentStripsFollowTheSkin)
{
    // Frame 3 differs in size from frame 1 and between the skins (5x6 and 9x10), so a size taken
    // from the wrong file shows.
    Png("dark/led1.png", juce::Colours::red, 4, 4);
    Png("dark/led3.png", juce::Colours::red, 5, 6);
    Png("light/led1.png", juce::Colours::lime, 8, 8);
    Png("light/led3.png", juce::Colours::lime, 9, 10);
    images->SetSkin("dark");
    GuiTest::SmartComponent component("c");
    ASSERT_TRUE(component.LoadNamedImageStrip("strip", mRes + "__SKIN__/led.png"));
    int w = 0;
    int h = 0;
    ASSERT_TRUE(component.GetNumberedImageSize("strip", 3, w, h));
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 6);
    EXPECT_EQ(First(component.GetNamedStripImage("strip", 3)), 0xFFFF0000u);
    // Only the manager is told of the switch; the component's strip, loaded once by name, has to
    // deliver the light frames without being loaded again.
    images->SetSkin("light");
    ASSERT_TRUE(component.GetNumberedImageSize("strip", 3, w, h));
    EXPECT_EQ(w, 9);
    EXPECT_EQ(First(component.GetNamedStripImage("strip", 3)), 0xFF00FF00u);
}

TEST_F(ImageManagerTest, PredefinedImagesAndDrawables)
{
    // An id with no path gives null and one log message, not an exception.
    EXPECT_EQ(images->GetImage(15), nullptr);
    EXPECT_EQ(CountMessages("Predefined image path not found : 15"), 1);
    // Save and save as have icons of their own.
    EXPECT_EQ(images->GetPredefinedImagePath(6), "bitmap/predefined/Save.svg");
    EXPECT_EQ(images->GetPredefinedImagePath(7), "bitmap/predefined/SaveAs.svg");
    // Id 1 resolves to this file, so it has to be written before the first request for that id.
    Png("bitmap/predefined/CrossBtn_Hover.png", juce::Colours::red);
    const auto hover = images->GetImage(1);
    ASSERT_NE(hover, nullptr);
    EXPECT_EQ(First(*hover), 0xFFFF0000u);
    EXPECT_EQ(images->GetImage(1), hover); // cached entry reused

    EXPECT_EQ(images->GetDrawable("missing.svg"), nullptr);
    // Counted after the first miss, so only a second search could raise it.
    const int misses = CountMessages("[CONF] File not found on ");
    EXPECT_EQ(images->GetDrawable("missing.svg"), nullptr); // cached as null, not searched again
    EXPECT_EQ(CountMessages("[CONF] File not found on "), misses);
    BtTest::WriteFile(mRes + "icon.svg",
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect width=\"10\" "
                      "height=\"10\" fill=\"#ff0000\"/></svg>");
    EXPECT_NE(images->GetDrawable("icon.svg"), nullptr);
    EXPECT_TRUE(Velmora::JuceVelmoraLib::IsSvgPath("a/b.svg"));
    // The extension is compared with its case, so .SVG does not count as SVG.
    EXPECT_FALSE(Velmora::JuceVelmoraLib::IsSvgPath("a/b.SVG"));
    EXPECT_TRUE(Velmora::JuceVelmoraLib::IsImageTransparent(juce::Image(juce::Image::ARGB, 3, 3, true)));
    // An image without any pixels counts as transparent too, so callers need no validity check
    // first.
    EXPECT_TRUE(Velmora::JuceVelmoraLib::IsImageTransparent(juce::Image()));
}

// Takes ints because values above 0x7F, such as 0x89, would be a narrowing error in a list of
// signed chars. padTo is the total length to reach with zero bytes; a longer list is never cut.
std::string Bytes(std::initializer_list<int> values, std::size_t padTo = 0)
{
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    if (out.size() < padTo)
        out.resize(padTo, '\0');
    return out;
}

TEST_F(ImageManagerTest, HeaderProbeOnCraftedBytes)
{
    // These 16 bytes end with the IHDR tag; the cases append width and height as four bytes each,
    // highest first. For example 0, 0, 2, 0x80 is 2 * 256 + 128 = 640.
    const std::string png = Bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'});
    const std::string jpegStart = Bytes({0xFF, 0xD8});
    // An APP0 segment of length 16, then a start-of-frame window with height 0x0102, width 0x0304.
    const std::string app0 = Bytes({0xFF, 0xE0, 0x00, 0x10}, 16 + 2);
    // Height comes before width: 0x0102 is 258 and 0x0304 is 772. These 12 bytes are enough even
    // at the very end of a file, while the first 8 of them cut the width in two and must be
    // refused.
    const std::string sof = Bytes({0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01, 0x02, 0x03, 0x04, 0x03, 0x01, 0x22}, 12);
    struct Case
    {
        const char* mLabel;
        std::string mBytes;
        bool mOk;
        int mWidth;
        int mHeight;
    };
    // The malformed JPEG cases with 22 bytes after the two start bytes reach 24, the length at
    // which the PNG and GIF cases succeed, so they don't fail merely for being short. A width
    // starting with 0x80 is negative as a signed 32-bit number. Segments of length zero give no
    // valid step to the next marker, and the probe has to give up on them and not loop.
    const std::vector<Case> cases = {
        {"23 bytes", std::string(23, 'x'), false, 0, 0},
        {"png 1x1", png + Bytes({0, 0, 0, 1, 0, 0, 0, 1}), true, 1, 1},
        {"png 640x480", png + Bytes({0, 0, 2, 0x80, 0, 0, 1, 0xE0}), true, 640, 480},
        {"png negative width", png + Bytes({0x80, 0, 0, 0, 0, 0, 0, 1}), false, 0, 0},
        {"png zero height", png + Bytes({0, 0, 0, 1, 0, 0, 0, 0}), false, 0, 0},
        {"png without IHDR", Bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'D', 'A', 'T'}, 24),
         false, 0, 0},
        {"gif 3x5", Bytes({'G', 'I', 'F', '8', '9', 'a', 3, 0, 5, 0}, 24), true, 3, 5},
        {"jpeg sof0", jpegStart + app0 + sof + std::string(8, '\0'), true, 0x0304, 0x0102},
        {"jpeg sof right at the end", jpegStart + app0 + sof, true, 0x0304, 0x0102},
        {"jpeg truncated inside the frame", jpegStart + app0 + sof.substr(0, 8), false, 0, 0},
        {"jpeg first marker not FF", jpegStart + Bytes({0x00, 0xE0}, 22), false, 0, 0},
        {"jpeg segment past the end", jpegStart + Bytes({0xFF, 0xE0, 0xFF, 0xF0}, 22), false, 0, 0},
        {"jpeg window cut short", jpegStart + Bytes({0xFF, 0xE0, 0x00, 0x0E}, 22), false, 0, 0},
        {"jpeg second window not FF", jpegStart + app0 + Bytes({0x12, 0xC0}, 12), false, 0, 0},
        {"jpeg zero-length segments", jpegStart + Bytes({0xFF, 0xE0, 0, 0, 0xFF, 0xE1, 0, 0, 0xFF, 0xE2, 0, 0}, 22),
         false, 0, 0},
        {"unknown", std::string(64, 'z'), false, 0, 0},
    };
    for (const Case& c : cases)
    {
        // All cases rewrite the same file, so no FileMemo may be alive here: it would repeat the
        // first case's answer for the others.
        const std::string path = mDir / "probe.bin";
        BtTest::WriteFile(path, c.mBytes);
        // No case has a size of -7, so a probe that reports success without setting both values is
        // caught. After a failure the values are not checked.
        int w = -7;
        int h = -7;
        EXPECT_EQ(VelmoraImageManager::ReadImageFileSize(path, w, h), c.mOk) << c.mLabel;
        if (c.mOk)
        {
            EXPECT_EQ(w, c.mWidth) << c.mLabel;
            EXPECT_EQ(h, c.mHeight) << c.mLabel;
        }
    }
    int w = 0;
    int h = 0;
    // A missing file is reported by the return value, like an unreadable header, and not by an
    // exception.
    EXPECT_FALSE(VelmoraImageManager::ReadImageFileSize(mDir / "absent.png", w, h));
    Png("real.png", juce::Colours::red, 7, 9);
    ASSERT_TRUE(VelmoraImageManager::ReadImageFileSize(mRes + "real.png", w, h));
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 9);
}

TEST_F(ImageManagerTest, CaseCheckMessages)
{
    Png("bitmap/knob.png", juce::Colours::red);
    // Only the case of the folder differs from the disk. The error has to name the spelling found
    // there, which sets it apart from the message for a path that doesn't exist.
    const std::string wrongCase = mRes + "Bitmap/knob.png";
    try
    {
        images->CheckPathCase(wrongCase);
        FAIL() << "no exception";
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), testing::HasSubstr("Path " + wrongCase + " doesn't have the right case: expected bitmap"));
    }
    try
    {
        images->CheckPathCase(mRes + "bitmap/none.png");
        FAIL() << "no exception";
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), testing::HasSubstr("Internal error: path doesn't exist: " + mRes + "bitmap/none.png"));
    }
    EXPECT_NO_THROW(images->CheckPathCase(mRes + "bitmap/knob.png"));

    // A path passes once per enabled period.
    images->EnableCaseCheck(true);
    images->CheckPathCase(mRes + "bitmap/knob.png");
    // The rename makes the path wrong on disk, so the next check passes only because the path was
    // remembered. Switching the check off forgets it, and the same call then throws, which also
    // shows that a direct call to CheckPathCase works while the check is disabled.
    fs::rename(mRes + "bitmap", mRes + "Bitmap");
    EXPECT_NO_THROW(images->CheckPathCase(mRes + "bitmap/knob.png"));
    images->EnableCaseCheck(false);
    EXPECT_THROW(images->CheckPathCase(mRes + "bitmap/knob.png"), CException);

    // The lookup checks the found file while enabled.
    Png("skins/a.png", juce::Colours::red);
    std::string full;
    images->EnableCaseCheck(true);
    // The check throws on a wrong case, so a correctly spelled path has to come through the lookup
    // with its result intact.
    EXPECT_TRUE(images->FindImagePath("skins/a.png", full, false, 1));
    EXPECT_EQ(full, mRes + "skins/a.png");
}

} // namespace

#ifdef HALX_IMAGEGEN
namespace {

// Built only when HALX_IMAGEGEN is defined. The fixture is reachable because both unnamed
// namespaces belong to the same translation unit.
TEST_F(ImageManagerTest, GeneratedImagesCoverThePredefinedTableAndEverySkinAndSize)
{
    // HALX_IMAGEGEN has to expand to a string with the generator's path. Both paths are quoted so
    // that spaces survive the shell, and the output goes to mRes, the folder the manager already
    // searches.
    const std::string command = std::string("\"") + HALX_IMAGEGEN + "\" --out \"" + mRes + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (int id = 0; id <= 14; ++id)
    {
        const std::string path = images->GetPredefinedImagePath(id);
        // An id without a path is a gap in the table and not an error.
        if (path.empty())
            continue;
        if (Velmora::JuceVelmoraLib::IsSvgPath(path))
        {
            EXPECT_NE(images->GetDrawable(path), nullptr) << path;
            continue;
        }
        const auto image = images->GetImage(id);
        ASSERT_NE(image, nullptr) << path;
        EXPECT_TRUE(image->isValid()) << path;
        // A blank picture would still be valid, so its pixels are checked as well.
        EXPECT_FALSE(Velmora::JuceVelmoraLib::IsImageTransparent(*image)) << path;
    }
    std::string full;
    for (const char* skin : {"dark", "light"})
    {
        images->SetSkin(skin);
        // The number beside each size is the knob's expected edge in pixels, so a size switch that
        // isn't followed shows as 32 where 64 is expected.
        for (const auto& [size, pixels] : std::vector<std::pair<std::string, int>>{{"100", 32}, {"200", 64}})
        {
            images->SetSize(size);
            ASSERT_TRUE(images->FindImagePath("bitmap/__SKIN__/__SIZE__/knob.png", full, true, 1)) << skin << size;
            for (std::uint32_t frame : {1u, 16u})
            {
                const juce::Image image = images->GetImageFromStrip(full, frame);
                EXPECT_EQ(image.getWidth(), pixels) << skin << size << frame;
                int w = 0;
                int h = 0;
                // The width above comes from the decoded frame, the height here from the header of
                // the numbered file. For dark, 200 and frame 16 that is
                // bitmap/dark/200/knob16.png, so both ways of resolving a frame have to agree with
                // the expected size.
                EXPECT_TRUE(VelmoraImageManager::ReadImageFileSize(
                    images->GetImageFullPath("bitmap/__SKIN__/__SIZE__/knob" + std::to_string(frame) + ".png"), w, h));
                EXPECT_EQ(h, pixels);
            }
        }
    }
}

} // namespace
#endif
