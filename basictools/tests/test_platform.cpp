/*
 * Checks the platform layer on Linux: known folders, clocks, thread ids, path containment, module
 * location and shared libraries. Tests that depend on the environment or on files arrange their
 * own with scoped variables, temporary folders and names holding the process id. System libraries
 * are opened by bare name, product libraries only when their resolved path lies inside the install
 * root. The last test loads a probe library from a copied bundle and calls its exported functions,
 * so that install root, resource lookup and log setup are observed from inside a bundle.
 */
#include "testutil.h"

#include "basictools/platform/clock.h"
#include "basictools/platform/knownfolders.h"
#include "basictools/platform/library.h"
#include "basictools/platform/module.h"
#include "basictools/platform/thread.h"

#include <gmock/gmock.h>

#include <cmath>
#include <thread>

#include <dlfcn.h>
#include <unistd.h>

using namespace BtTest;
using namespace Velmora::Platform;
using ::testing::HasSubstr;

namespace {

std::string Known(KnownFolder folder)
{
    // The old content shows that the path is replaced and not appended to.
    std::string path = "junk";
    EXPECT_TRUE(GetKnownFolder(folder, path)) << KnownFolderName(folder);
    return path;
}

std::string ProbeLibrary()
{
    return CanonicalPath(BT_PROBE_LIBRARY);
}

// A copy of the probe bundle inside the install, one per process, for a test that writes into
// its Resources folder: test processes of the same build run at once.
struct ProbeBundleCopy
{
    ProbeBundleCopy()
        : mPath(GetInstallRoot() + "/probe-" + std::to_string(::getpid()) + ".vst3")
    {
        // Process ids are reused, so a folder left by an earlier run may have this name, and
        // copy_file throws when its target exists.
        std::filesystem::remove_all(mPath);
        std::filesystem::create_directories(mPath + "/Contents/x86_64-linux");
        std::filesystem::create_directories(mPath + "/Contents/Resources");
        std::filesystem::copy_file(ProbeLibrary(), Library());
        mPath = CanonicalPath(mPath);
    }
    ~ProbeBundleCopy()
    {
        // With an error code, remove_all reports file errors instead of throwing; an exception
        // leaving a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    std::string Library() const { return mPath + "/Contents/x86_64-linux/btprobe.so"; }

    std::string mPath;
};

} // namespace

TEST(KnownFolders, DefaultsFollowXdgAndHome)
{
    TempDir home;
    ScopedEnv homeEnv("HOME", home.Path());
    ScopedEnv dataEnv("XDG_DATA_HOME", std::nullopt);
    ScopedEnv configEnv("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv tmpEnv("TMPDIR", std::nullopt);
    const char* overrides[] = {"VELMORA_PROGRAMDATA_DIR", "VELMORA_DESKTOP_DIR", "VELMORA_DOWNLOADS_DIR",
                               "VELMORA_PROFILE_DIR", "VELMORA_TEMP_DIR"};
    // Kept in a vector so that the variables stay unset until the test ends; a local in the loop
    // would restore each one at once.
    std::vector<std::unique_ptr<ScopedEnv>> cleared;
    for (const char* name : overrides)
        cleared.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));

    EXPECT_EQ(Known(KnownFolder::ProgramData), home.Path() + "/.local/share");
    EXPECT_EQ(Known(KnownFolder::Desktop), home.Path() + "/Desktop");
    EXPECT_EQ(Known(KnownFolder::Downloads), home.Path() + "/Downloads");
    EXPECT_EQ(Known(KnownFolder::Profile), home.Path());
    EXPECT_EQ(Known(KnownFolder::Temp), "/tmp");

    // Written after the first checks, so the new answers also show that the file is looked up
    // again on later calls. $HOME is expanded, while an absolute folder is taken as it stands.
    WriteFile(home / ".config/user-dirs.dirs", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
                                               "XDG_DOWNLOAD_DIR=\"/srv/dl\"\n");
    EXPECT_EQ(Known(KnownFolder::Desktop), home.Path() + "/Bureau");
    EXPECT_EQ(Known(KnownFolder::Downloads), "/srv/dl");

    // The trailing slash is dropped from the result.
    ScopedEnv data("XDG_DATA_HOME", "/xdg/data/");
    ScopedEnv tmp("TMPDIR", "/var/tmp");
    EXPECT_EQ(Known(KnownFolder::ProgramData), "/xdg/data");
    EXPECT_EQ(Known(KnownFolder::Temp), "/var/tmp");
}

TEST(KnownFolders, EnvironmentOverrides)
{
    const std::pair<KnownFolder, const char*> cases[] = {
        {KnownFolder::ProgramData, "VELMORA_PROGRAMDATA_DIR"}, {KnownFolder::Desktop, "VELMORA_DESKTOP_DIR"},
        {KnownFolder::Downloads, "VELMORA_DOWNLOADS_DIR"},     {KnownFolder::Profile, "VELMORA_PROFILE_DIR"},
        {KnownFolder::Temp, "VELMORA_TEMP_DIR"},
    };
    for (const auto& [folder, variable] : cases)
    {
        ScopedEnv env(variable, std::string("/override/") + KnownFolderName(folder) + "/");
        EXPECT_EQ(Known(folder), std::string("/override/") + KnownFolderName(folder)) << variable;
    }
}

TEST(KnownFolders, NoHomeMeansUnknown)
{
    ScopedEnv home("HOME", std::nullopt);
    ScopedEnv desktop("VELMORA_DESKTOP_DIR", std::nullopt);
    std::string path;
    // Without $HOME the password database answers; only fail when neither knows.
    const bool found = GetKnownFolder(KnownFolder::Desktop, path);
    // Whether a folder is found depends on the machine, so only agreement is checked: the path is
    // filled exactly when the call succeeds.
    EXPECT_EQ(found, !path.empty());
}

TEST(Clock, InjectedSourcesAndRestore)
{
    FakeClock::steady = 123;
    FakeClock::system = 456;
    FakeClock::Install();
    EXPECT_EQ(SteadyTicks(), 123);
    EXPECT_EQ(SystemTicks(), 456);
    FakeClock::Uninstall();
    const Ticks a = SteadyTicks();
    const Ticks b = SteadyTicks();
    // Two readings may fall into the same tick, so equality is allowed.
    EXPECT_LE(a, b);
    // The wall clock is in 100 ns ticks since 1970: after 2020 and before 2100.
    EXPECT_GT(SystemTicks(), 1577836800LL * kTicksPerSecond);
    EXPECT_LT(SystemTicks(), 4102444800LL * kTicksPerSecond);
}

TEST(Thread, IdsDifferBetweenThreadsAndStayStable)
{
    const std::uint32_t mine = CurrentThreadId();
    EXPECT_EQ(CurrentThreadId(), mine);
    // Starts equal to mine, so the comparison fails if the thread never stores its id.
    std::uint32_t other = mine;
    std::thread([&] { other = CurrentThreadId(); }).join();
    EXPECT_NE(other, mine);
    EXPECT_NE(mine, 0u);
}

TEST(Paths, CanonicalAndInside)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "root/sub");
    // "rootling" begins with "root", which catches a containment check that compares text without
    // regard to folder borders.
    std::filesystem::create_directories(dir / "rootling");
    std::filesystem::create_directory_symlink(dir / "rootling", dir / "root/escape");
    EXPECT_EQ(CanonicalPath(dir / "root/sub/../sub/./x.so"), dir / "root/sub/x.so");
    // A folder that does not exist is still cancelled by the ".." after it:
    // root/missing/../../rootling becomes rootling beside root.
    EXPECT_EQ(CanonicalPath(dir / "root/missing/../../rootling"), dir / "rootling");
    EXPECT_EQ(CanonicalPath("relative/x"), "");

    const std::string root = dir / "root";
    const std::pair<std::string, bool> cases[] = {
        {dir / "root/sub/x.so", true},
        {root, true},
        {dir / "root/../rootling/x.so", false},
        {dir / "rootling/x.so", false}, // shares the text prefix only
        {dir / "root/escape/x.so", false}, // link out of the folder
        {"sub/x.so", false},
    };
    for (const auto& [path, inside] : cases)
        EXPECT_EQ(IsPathInside(path, root), inside) << path;
    EXPECT_FALSE(IsPathInside(dir / "root/sub", ""));
}

TEST(Paths, InstallRootOfModule)
{
    // A module in Contents/<architecture> belongs to the bundle folder above Contents; elsewhere
    // the root is the module's own folder.
    EXPECT_EQ(InstallRootOfModule("/p/halcyonx_vst3.vst3/Contents/x86_64-linux/halcyonx_vst3.so"),
              "/p/halcyonx_vst3.vst3");
    EXPECT_EQ(InstallRootOfModule("/usr/lib/vst3/plugin.so"), "/usr/lib/vst3");
    EXPECT_EQ(InstallRootOfModule("relative/plugin.so"), "");
    EXPECT_EQ(InstallRootOfModule(""), "");
}

TEST(Module, OwnPathIsThisProgram)
{
    const std::string own = GetOwnModulePath();
    // The code under test is part of the test program, so its own module is the executable that
    // this link names.
    EXPECT_EQ(own, CanonicalPath("/proc/self/exe"));
    EXPECT_EQ(GetInstallRoot(), std::filesystem::path(own).parent_path().string());
}

TEST(Library, MapLibraryName)
{
    // Two names map to versioned system libraries, whatever their case in the sqlite3 rows;
    // another .dll only changes its suffix. ".dll" alone has no stem and stays as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"sqlite3.dll", "libsqlite3.so.0"},
        {"SQLite3.DLL", "libsqlite3.so.0"},
        {"libsndfile-1.dll", "libsndfile.so.1"},
        {"/opt/x/halcyonxProcessor.dll", "/opt/x/halcyonxProcessor.so"},
        {"engine.so", "engine.so"},
        {".dll", ".dll"},
    };
    for (const auto& [name, mapped] : cases)
        EXPECT_EQ(MapLibraryName(name), mapped) << name;
}

TEST(Library, SystemLibraryByNameOnly)
{
    SharedLibrary library;
    std::string error;
    ASSERT_TRUE(library.OpenSystemLibrary("libm.so.6", error)) << error;
    using CosFn = double (*)(double);
    auto cosine = reinterpret_cast<CosFn>(library.GetSymbol("cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    std::string symbolError;
    EXPECT_EQ(library.GetSymbol("no_such_symbol_here", &symbolError), nullptr);
    EXPECT_FALSE(symbolError.empty());

    // Bound at the first call: as usable, and by the same name rule.
    SharedLibrary lazy;
    ASSERT_TRUE(lazy.OpenSystemLibrary("libm.so.6", error, Binding::Lazy)) << error;
    const auto lazyCosine = lazy.GetFunction<CosFn>("cos");
    ASSERT_NE(lazyCosine, nullptr);
    EXPECT_DOUBLE_EQ(lazyCosine(0.0), 1.0);

    SharedLibrary refused;
    // A slash turns the name into a path, and that is refused whether or not the file exists, with
    // either binding.
    EXPECT_FALSE(refused.OpenSystemLibrary("./libm.so.6", error));
    EXPECT_FALSE(refused.OpenSystemLibrary("/lib/x86_64-linux-gnu/libm.so.6", error, Binding::Lazy));
    EXPECT_FALSE(refused.OpenSystemLibrary("/lib/x86_64-linux-gnu/libm.so.6", error));
    EXPECT_FALSE(refused.OpenSystemLibrary("libdoesnotexist.so.9", error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(refused.IsOpen());
}

TEST(Library, KeptLibraryStaysLoadedAfterItsObject)
{
    // A copy of its own: a kept library stays for the rest of the process.
    TempDir folder;
    const std::string probe = folder / "kept.so";
    std::filesystem::copy_file(ProbeLibrary(), probe);
    const auto isLoaded = [&probe] {
        // RTLD_NOLOAD gives a handle only if the library is already loaded, but that handle counts
        // as a reference. Without the dlclose the check itself would keep the library loaded.
        void* handle = ::dlopen(probe.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (handle != nullptr)
            ::dlclose(handle);
        return handle != nullptr;
    };
    std::string error;
    {
        SharedLibrary closed;
        ASSERT_TRUE(closed.OpenInside(probe, folder.Path(), error)) << error;
        ASSERT_TRUE(isLoaded());
    }
    // Shows that closing really unloads this library; only then does the check at the end say
    // something about KeepLoaded.
    ASSERT_FALSE(isLoaded()) << "a closed library is unloaded";
    {
        SharedLibrary kept;
        ASSERT_TRUE(kept.OpenInside(probe, folder.Path(), error)) << error;
        // The object gives up the library: it then counts as closed, has no path and finds no
        // symbols, and its destructor leaves the library loaded.
        kept.KeepLoaded();
        EXPECT_FALSE(kept.IsOpen());
        EXPECT_TRUE(kept.GetPath().empty());
        EXPECT_EQ(kept.GetSymbol("BtProbeFindFile"), nullptr);
    }
    EXPECT_TRUE(isLoaded());
}

TEST(Library, ProductLibraryOnlyFromInsideTheInstall)
{
    const std::string probe = ProbeLibrary();
    ASSERT_TRUE(std::filesystem::exists(probe));
    std::string error;
    {
        SharedLibrary library;
        ASSERT_TRUE(library.OpenProductLibrary(probe, error)) << error;
        EXPECT_NE(library.GetSymbol("BtProbeFindFile"), nullptr);
        EXPECT_EQ(library.GetPath(), probe);
    }

    TempDir outside;
    std::filesystem::copy_file(probe, outside / "btprobe.so");
    const std::string installRoot = GetInstallRoot();
    const std::string linkFolder = installRoot + "/linktest-" + std::to_string(::getpid());
    std::filesystem::create_directories(linkFolder);
    const std::string link = linkFolder + "/outside-link.so";
    std::filesystem::remove(link);
    std::filesystem::create_symlink(outside / "btprobe.so", link);

    const std::string cwdPrevious = std::filesystem::current_path().string();
    // The current directory now holds a real btprobe.so, so the relative names below would find a
    // file. They must fail because of the rule and not for want of one.
    std::filesystem::current_path(outside.Path());
    // The last entry starts with the install root as text but leaves it through the ".." parts of
    // the relative path, ending at the outside copy.
    const std::string refused[] = {
        outside / "btprobe.so", // a copy outside the install
        link,                   // a link inside pointing outside
        "btprobe.so",           // relative: would come from the current directory
        "./btprobe.so",
        installRoot + "/" + std::filesystem::relative(outside.Path(), installRoot).string() + "/btprobe.so",
    };
    for (const std::string& path : refused)
    {
        SharedLibrary library;
        // Cleared in each pass, so that a message left from the previous path cannot satisfy the
        // check.
        error.clear();
        EXPECT_FALSE(library.OpenProductLibrary(path, error)) << path;
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(library.IsOpen());
    }
    // Restored while the temporary folder still exists, as later tests should not run in a deleted
    // directory.
    std::filesystem::current_path(cwdPrevious);
    std::filesystem::remove_all(linkFolder);
}

TEST(Library, BundleFindsContentsResourcesAndTrustsItsLogConf)
{
    // Declared before the library, so it is destroyed after it, and the files are removed only
    // once the library object is gone.
    const ProbeBundleCopy copy;
    SharedLibrary library;
    std::string error;
    ASSERT_TRUE(library.OpenProductLibrary(copy.Library(), error)) << error;
    // GetSymbol returns an untyped pointer, so these casts must match the probe's exported
    // signatures; nothing checks them.
    auto findFile = reinterpret_cast<int (*)(const char*, char*, int)>(library.GetSymbol("BtProbeFindFile"));
    auto installRoot = reinterpret_cast<int (*)(char*, int)>(library.GetSymbol("BtProbeInstallRoot"));
    auto initLog = reinterpret_cast<int (*)()>(library.GetSymbol("BtProbeInitLog"));
    auto logLine = reinterpret_cast<void (*)(const char*)>(library.GetSymbol("BtProbeLog"));
    auto exitLog = reinterpret_cast<void (*)()>(library.GetSymbol("BtProbeExitLog"));
    ASSERT_TRUE(findFile && installRoot && initLog && logLine && exitLog);

    const std::string bundle = copy.mPath;
    char buffer[4096];
    ASSERT_TRUE(installRoot(buffer, sizeof(buffer)));
    EXPECT_EQ(std::string(buffer), bundle);

    TempDir data;
    TempDir logs;
    // Points the data folder at an empty one, so that files on the machine play no part in the
    // lookup.
    ScopedEnv programData("VELMORA_PROGRAMDATA_DIR", data.Path());
    const std::string resources = bundle + "/Contents/Resources/";
    WriteFile(resources + "probe-resource.xml", "<rootnode/>");
    WriteFile(resources + "log.conf", "OutputFile " + (logs / "bundle.log") + "\nExtendedFilename 0\n");

    ASSERT_TRUE(findFile("probe-resource.xml", buffer, sizeof(buffer)));
    // The lookup returns the folder with its trailing slash, not the full name of the file.
    EXPECT_EQ(std::string(buffer), resources);

    std::ostringstream console;
    // The buffer of std::cout is swapped for the logger run and must be put back before console is
    // destroyed, or std::cout would keep a dangling pointer.
    std::streambuf* original = std::cout.rdbuf(console.rdbuf());
    EXPECT_EQ(initLog(), 1);
    logLine("from the bundle");
    exitLog();
    std::cout.rdbuf(original);
    std::filesystem::remove(resources + "log.conf");
    std::filesystem::remove(resources + "probe-resource.xml");

    // The text reaches this file only if the log.conf in the bundle's Resources folder was
    // applied, since that is where the output name is set.
    EXPECT_THAT(ReadFile(logs / "bundle.log"), HasSubstr("| init            | error  | from the bundle\n"));
}
