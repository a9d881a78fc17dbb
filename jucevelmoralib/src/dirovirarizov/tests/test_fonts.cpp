/*
 * Follows a font request through its possible sources: an installed typeface by exact name, a file
 * in the resources, then the package folders, and finally an exception. The font loader is a
 * process-wide singleton with a cache, so the tests use file names of their own and judge its path
 * by the returned typeface and the logged messages.
 */
#include "guitestsupport.h"

#include "basictools/cexception.h"
#include "basictools/resources.h"
#include "jucevelmoralib/src/afont.h"

#include <filesystem>

namespace {

using Velmora::CException;
using Velmora::JuceVelmoraLib::AFont;
using ::testing::HasSubstr;

class Fonts : public GuiTest::LoggedTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, since the temporary directory and the log sink used
        // below belong to it.
        GuiTest::LoggedTest::SetUp();
        std::filesystem::create_directories(mDir / "resources/fonts");
        Velmora::Resources::GetInstance()->AddNewResourcesPath(mDir / "resources/");
        mSink.Clear(); // what the resource search itself reports
    }
    // A Debian font file copied into the test's resources as "fonts/<as>".
    bool Ship(const std::string& file, const std::string& as)
    {
        // Folder and file are joined as plain strings, so each folder must end with a separator.
        // The error_code overload turns a missing file into false instead of an exception, and the
        // next folder is tried.
        for (const std::string& folder : AFont::PackageFontFolders())
        {
            std::error_code error;
            if (std::filesystem::copy_file(folder + file, mDir / ("resources/fonts/" + as), error))
                return true;
        }
        return false;
    }
};

TEST_F(Fonts, SystemTypefaceByExactName)
{
    const juce::StringArray& names = AFont::GetInstance()->GetSystemTypefaceNames();
    ASSERT_FALSE(names.isEmpty());
    // Any installed name will do, so the test does not depend on Roboto being there.
    const std::string name = names.contains("Roboto") ? "Roboto" : names[0].toStdString();
    const juce::Font first = AFont::GetInstance()->LoadFont(name);
    const juce::Font second = AFont::GetInstance()->LoadFont(name);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.getTypefaceName().toStdString(), name);
    EXPECT_TRUE(mSink.Messages().empty());
}

TEST_F(Fonts, ShippedFileLoadedOnceFromMemory)
{
    ASSERT_TRUE(Ship("Roboto-Medium.ttf", "TestRobotoMedium.ttf"));
    const juce::Font font = AFont::GetInstance()->LoadFont("TestRobotoMedium.ttf");
    // The typeface reports the family stored in the font data, not the file name it was requested
    // by.
    EXPECT_EQ(font.getTypefacePtr()->getName(), "Roboto");
    EXPECT_GT(font.getStringWidthFloat("Halcyon"), 0.0f);
    EXPECT_EQ(CountMessages("Font TestRobotoMedium.ttf not available on the system"), 1);
    // Served from the cache: the file may go, nothing is logged again.
    std::filesystem::remove(mDir / "resources/fonts/TestRobotoMedium.ttf");
    const juce::Font again = AFont::GetInstance()->LoadFont("TestRobotoMedium.ttf");
    // Comparing typeface pointers shows that the same object is shared, not a second one built
    // from equal data.
    EXPECT_EQ(again.getTypefacePtr(), font.getTypefacePtr());
    EXPECT_EQ(CountMessages("not available on the system"), 1);
}

TEST_F(Fonts, PackageFolderIsTheFallbackOfTheResources)
{
    // Nothing is copied into the test's resources here, so the font can only be found through the
    // fallback.
    const juce::Font font = AFont::GetInstance()->LoadFont("fontawesome-webfont.ttf");
    EXPECT_EQ(font.getTypefacePtr()->getName(), "FontAwesome");
}

TEST_F(Fonts, UnknownNamesThrowEveryTime)
{
    const juce::StringArray& names = AFont::GetInstance()->GetSystemTypefaceNames();
    ASSERT_FALSE(names.isEmpty());
    // A system name with other capitals is not a system name.
    const std::string shouted = names[0].toUpperCase().toStdString();
    for (const std::string& name : {std::string("Nowhere.ttf"), std::string("Nowhere.ttf"), shouted})
    {
        // A name already in capitals, or one that matches another installed name exactly, would
        // load normally and is skipped.
        if (names.contains(juce::String(name), false))
            continue;
        try
        {
            AFont::GetInstance()->LoadFont(name);
            ADD_FAILURE() << name;
        }
        catch (const CException& error)
        {
            EXPECT_THAT(error.what(), HasSubstr("Font " + name + " not existing on folder fonts/"));
            // The expected text includes the place of the throw, so it has to follow when that
            // place changes.
            EXPECT_THAT(error.what(), HasSubstr("Velmora::JuceVelmoraLib::AFont::LoadFont::Line 91"));
        }
    }
    // The same name is requested twice and reported twice: a failed lookup is not cached.
    EXPECT_EQ(CountMessages("Font Nowhere.ttf not available on the system"), 2);
}

TEST_F(Fonts, UnreadableFileThrows)
{
    BtTest::WriteFile(mDir / "resources/fonts/Broken.ttf", "not a font");
    EXPECT_THROW(AFont::GetInstance()->LoadFont("Broken.ttf"), CException);
}

} // namespace
