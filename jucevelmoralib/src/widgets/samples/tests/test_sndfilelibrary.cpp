// The libsndfile binding: where it looks, what it refuses, what it binds.

#include "jucevelmoralib/src/widgets/samples/sndfilelibrary.h"

#include "basictools/tests/testutil.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace {

using Velmora::JuceVelmoraLib::SndFileCloser;
using Velmora::JuceVelmoraLib::SndFileLibrary;
namespace fs = std::filesystem;

// The file of the system's libsndfile, to plant copies of it.
std::string SystemLibraryFile()
{
    // Lets the loader find the library by its bare name, then asks the link map which file that
    // was. An empty result means that it is not installed.
    void* handle = ::dlopen("libsndfile.so.1", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return {};
    link_map* map = nullptr;
    std::string path;
    // The name belongs to the loader's own record, so it is copied before dlclose. canonical
    // follows the versioned links to the real file.
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr)
        path = fs::canonical(map->l_name).string();
    ::dlclose(handle);
    return path;
}

// Runs in another working folder for the scope.
class WorkingFolder
{
public:
    // The working folder is shared by the whole process. The member initialiser saves the old one
    // before the body changes it, and the destructor restores it even when an assertion leaves the
    // test early.
    explicit WorkingFolder(const fs::path& folder) : mPrevious(fs::current_path()) { fs::current_path(folder); }
    ~WorkingFolder() { fs::current_path(mPrevious); }

private:
    fs::path mPrevious;
};

class SndFileLibraryTest : public ::testing::Test
{
protected:
    // A skip in SetUp keeps the test body from running, so the tests may rely on mSystemFile
    // naming a real file.
    void SetUp() override
    {
        mSystemFile = SystemLibraryFile();
        if (mSystemFile.empty())
            GTEST_SKIP() << "libsndfile1 is not installed";
    }
    BtTest::TempDir mDir;
    std::string mSystemFile;
};

TEST_F(SndFileLibraryTest, CandidatesFollowTheBundleAndNeverTheWorkingFolder)
{
    SndFileLibrary::Search search;
    search.resourcesFolder = "/opt/x/halcyonx_vst3.vst3/Contents/Resources/";
    search.modulePath = "/opt/x/halcyonx_vst3.vst3/Contents/x86_64-linux/halcyonx_vst3.so";
    search.dataFolder = "/home/u/.local/share";
    // The first path keeps its "..", as the candidates are joined as text and not normalised; just
    // the trailing slash is dropped. For the second, three steps up from the module file pass the
    // architecture folder and Contents and end at the bundle folder.
    EXPECT_EQ(SndFileLibrary::CandidateFiles(search),
              (std::vector<std::string>{"/opt/x/halcyonx_vst3.vst3/Contents/Resources/../Shared/libsndfile.so.1",
                                        "/opt/x/halcyonx_vst3.vst3/Shared/libsndfile.so.1",
                                        "/home/u/.local/share/Velmora/Shared/libsndfile.so.1"}));
    // Relative inputs would be read against the working folder: they give no candidate.
    EXPECT_TRUE(SndFileLibrary::CandidateFiles({"res/", "lib/x.so", "data", "libsndfile.so.1"}).empty());
}

TEST_F(SndFileLibraryTest, APlantedLibraryInTheWorkingFolderIsNotLoaded)
{
    const fs::path planted = mDir / "cwd";
    fs::create_directories(planted);
    for (const char* name : {"libsndfile.so.1", "libsndfile.dll", "libsndfile-1.dll"})
        fs::copy_file(mSystemFile, planted / name);
    WorkingFolder cwd(planted);
    SndFileLibrary::Search search;
    // This folder is never created, so its candidate is skipped and the search falls through to
    // the system name.
    search.resourcesFolder = mDir / "bundle/Contents/Resources/";
    SndFileLibrary library(search);
    // Equality with the bare name shows that no candidate path was loaded.
    EXPECT_EQ(library.GetLoadedPath(), "libsndfile.so.1") << "the system's library, found by the loader";
    EXPECT_EQ(library.GetLoadedPath().find(planted.string()), std::string::npos);
}

TEST_F(SndFileLibraryTest, TheBundlesSharedCopyComesFirst)
{
    const fs::path shared = mDir / "bundle/Contents/Shared";
    fs::create_directories(shared);
    // The candidate runs through "Resources/../Shared", and Linux walks each part of a path, so
    // Resources must exist even though it stays empty.
    fs::create_directories(mDir / "bundle/Contents/Resources");
    fs::copy_file(mSystemFile, shared / "libsndfile.so.1");
    SndFileLibrary::Search search;
    search.resourcesFolder = mDir / "bundle/Contents/Resources/";
    SndFileLibrary library(search);
    // The binding reports the resolved path, without the ".." of the candidate.
    EXPECT_EQ(library.GetLoadedPath(), fs::canonical(shared / "libsndfile.so.1").string());
}

TEST_F(SndFileLibraryTest, AMissingLibraryIsReportedWithWhatWasTried)
{
    SndFileLibrary::Search search;
    search.dataFolder = mDir / "data";
    // The fallback must fail as well, or an installed system library would hide the missing
    // candidate.
    search.systemName = "libsndfile-not-here.so.1";
    try
    {
        SndFileLibrary library(search);
        FAIL() << "loaded " << library.GetLoadedPath();
    }
    catch (const std::runtime_error& error)
    {
        const std::string text = error.what();
        // rfind with position 0 can match only at the start, so this tests a prefix without
        // searching the rest.
        EXPECT_EQ(text.rfind("ERROR : unable to find libsndfile (tried ", 0), 0u) << text;
        EXPECT_NE(text.find(mDir / "data" + "/Velmora/Shared/libsndfile.so.1"), std::string::npos) << text;
        EXPECT_NE(text.find("libsndfile-not-here.so.1"), std::string::npos) << text;
    }
}

TEST_F(SndFileLibraryTest, BindsTheElevenEntryPointsAndClosesAFile)
{
    SndFileLibrary& library = SndFileLibrary::GetInstance();
    EXPECT_TRUE(library.sf_open && library.sf_close && library.sf_readf_float && library.sf_seek &&
                library.sf_strerror && library.sf_write_sync && library.sf_writef_float &&
                library.sf_get_chunk_iterator && library.sf_get_chunk_size && library.sf_get_chunk_data);
    // Linux's libsndfile has no wide-character open: its holder stays empty.
    EXPECT_FALSE(library.sf_wchar_open);
    // An empty std::function throws when called, so a missing entry point shows up as an exception
    // and not as a jump to a null address.
    EXPECT_THROW(library.sf_wchar_open(L"x.wav", SFM_READ, nullptr), std::bad_function_call);

    const std::string path = mDir / "tone.wav";
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    {
        // The inner scope closes the file through SndFileCloser before it is opened again for
        // reading, so the header and data are complete by then.
        Velmora::JuceVelmoraLib::SndFilePtr file(library.sf_open(path.c_str(), SFM_WRITE, &info));
        // With a null file, sf_strerror describes the last failed open.
        ASSERT_NE(file, nullptr) << library.sf_strerror(nullptr);
        const std::vector<float> samples(441, 0.25f);
        EXPECT_EQ(library.sf_writef_float(file.get(), samples.data(), 441), 441);
    }
    // libsndfile expects a zeroed format when reading and fills in the structure itself. With one
    // channel, 441 samples are 441 frames.
    SF_INFO read{};
    Velmora::JuceVelmoraLib::SndFilePtr file(library.sf_open(path.c_str(), SFM_READ, &read));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(read.frames, 441);
    std::vector<float> back(441);
    EXPECT_EQ(library.sf_readf_float(file.get(), back.data(), 441), 441);
    EXPECT_FLOAT_EQ(back[100], 0.25f);
    // A failed open returns null and does not throw, so callers have to test the pointer.
    EXPECT_EQ(library.sf_open((mDir / "missing.wav").c_str(), SFM_READ, &read), nullptr);
}

} // namespace
