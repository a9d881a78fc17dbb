// The bundle passes the plug-in scanners of a real Linux host (Ardour 7), when installed.
#include <gtest/gtest.h>

#include "ardourtesthost.h"

#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

using ArdourTest::kArdourLibs;
using ArdourTest::RunCommand;

// Runs one scanner on one target and returns the text it printed; the exit status goes out through
// status, so the caller can tell a failed run from a missing line.
std::string Scan(const std::string& scanner, const std::string& target, int& status)
{
    // The scanner writes its cache under the home folder: a private one per run.
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("halx_ardour_scan_" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    std::string output;
    // LD_LIBRARY_PATH lets the scanner find the libraries it was installed with, and timeout ends
    // a run that hangs after 120 seconds, which then shows as a status other than 0. The single
    // quotes keep a path with spaces as one word of the command.
    status = RunCommand("env HOME='" + home.string() + "' XDG_CACHE_HOME='" + home.string() +
                            "/cache' LD_LIBRARY_PATH='" + kArdourLibs + "' timeout 120 '" + kArdourLibs + "/" +
                            scanner + "' -f -v '" + target + "'",
                        output);
    std::filesystem::remove_all(home);
    return output;
}

struct ScanCase
{
    const char* scanner;
    std::string target;
    const char* found;
    // Must appear in the output word for word, so a new version number or vendor name in the
    // bundle has to be changed here too.
    const char* record;
};

TEST(ArdourScanner, BundlePassesTheVst3AndVst2Scanners)
{
    // Only the VST3 scanner decides whether the test is skipped; the other one is looked for again
    // in the loop.
    if (!std::filesystem::exists(kArdourLibs + "/ardour-vst3-scanner"))
        GTEST_SKIP() << "Ardour 7 is not installed";
#ifdef HALX_SANITIZED
    GTEST_SKIP() << "Ardour's scanners cannot load a module built with sanitizers";
#endif
    const std::string bundle = std::filesystem::absolute(HALX_BUNDLE_DIR).string();
    const ScanCase cases[] = {
        {"ardour-vst3-scanner", bundle, "Found Plugin: Halx V3",
         "uid=\"6B717A564C4D5248414C583350726F63\" name=\"Halx V3\" vendor=\"Velmora\" category=\"Instrument|Synth\" "
         "version=\"3.3.1.1782\" sdk-version=\"VST 3.5.2\""},
        {"ardour-vst-scanner", bundle + "/Contents/x86_64-linux/halcyonx_vst3.so", "Halx V3",
         "id=\"1212962867\" name=\"Halx V3\" creator=\"Velmora\" category=\"Instrument\""},
    };
    for (const ScanCase& c : cases)
    {
        SCOPED_TRACE(c.scanner);
        // An installation may lack the second scanner; its case is then passed over without a
        // failure.
        if (!std::filesystem::exists(kArdourLibs + "/" + c.scanner))
            continue;
        int status = 0;
        const std::string output = Scan(c.scanner, c.target, status);
        EXPECT_EQ(status, 0) << output;
        EXPECT_NE(output.find(c.found), std::string::npos) << output;
        EXPECT_NE(output.find(c.record), std::string::npos) << output;
        // A run that exits with 0 and prints the right record still fails if it also reports an
        // error.
        EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
    }
}

} // namespace
