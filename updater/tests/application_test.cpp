#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "updater/tests/processrunner.h"

namespace fs = std::filesystem;
using Velmora::Test::RunProcess;

namespace
{
const char* const kUsage =
    "Usage: updater --product-sku SKU [-- RELAUNCH_ARG [RELAUNCH_ARG ...]]\n"
    "Example: updater --product-sku myproduct -- \"/Application/Velmora/My Product.app\" myarg1 myarg2\n";

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits (bounded) for a file written by a detached process; the bound is wide because a
// loaded machine may start that process late.
std::string WaitForFile(const fs::path& path)
{
    for (int i = 0; i < 3000 && !fs::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return ReadText(path);
}

class ApplicationTest : public ::testing::Test
{
protected:
    ApplicationTest()
    {
        std::string pattern = (fs::temp_directory_path() / "updapp-XXXXXX").string();
        mDir = ::mkdtemp(pattern.data());
        fs::create_directories(mDir / "My Apps");
        mScript = mDir / "My Apps" / "relaunched.sh";
        mRelaunchOut = mDir / "relaunch.txt";
        std::ofstream s(mScript);
        // Written aside then renamed, so the file is seen only once complete.
        s << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > '" << mRelaunchOut.string()
          << ".part' && mv '" << mRelaunchOut.string() << ".part' '" << mRelaunchOut.string() << "'\n";
        s.close();
        fs::permissions(mScript, fs::perms::owner_all);
    }
    ~ApplicationTest() override
    {
        std::error_code ec;
        fs::remove_all(mDir, ec);
    }

    int Harness(const std::string& mode, const std::vector<std::string>& args)
    {
        return RunProcess(HARNESS_EXE, args, (mDir / "stdout.txt").string(),
                          {"UPDATER_HARNESS_MODE=" + mode, "UPDATER_HARNESS_OUT=" + (mDir / "window.txt").string()});
    }
    std::string Stdout() const { return ReadText(mDir / "stdout.txt"); }
    std::string Window() const { return ReadText(mDir / "window.txt"); }

    fs::path mDir;
    fs::path mScript;
    fs::path mRelaunchOut;
};
} // namespace

TEST_F(ApplicationTest, MissingSkuPrintsUsageAndEndsWithOne)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--product-sku"},
        {"--product-sku", ""},
        {"--", "--product-sku", "halx"},
        {"--server", "127.0.0.1:1"},
    };
    for (const auto& args : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(args));
        EXPECT_EQ(RunProcess(UPDATER_EXE, args, (mDir / "stdout.txt").string()), 1);
        EXPECT_EQ(Stdout(), kUsage); // nothing else: no window, nothing logged
    }
}

TEST_F(ApplicationTest, ClosedWindowEndsWithZeroAndStopsTheLogger)
{
    EXPECT_EQ(Harness("close", {"--product-sku", "halx", "--server", "http://127.0.0.1:9", "--",
                                mScript.string(), "x"}),
              0);
    EXPECT_EQ(Window(), "sku=halx\nserver=http://127.0.0.1:9\nlook=ours\n");
    const std::string out = Stdout();
    const size_t init = out.find("#### Log engine initialization.\n");
    const size_t start = out.find("LOG - START THREAD ");
    const size_t stop = out.find("LOG - STOP THREAD asked ");
    const size_t flush = out.find("LOG FLUSH DONE ");
    const size_t destruction = out.find("#### Log engine destruction.\n");
    ASSERT_NE(destruction, std::string::npos) << out;
    EXPECT_LT(init, start);
    EXPECT_LT(start, stop);
    EXPECT_LT(stop, flush);
    EXPECT_LT(flush, destruction);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(mRelaunchOut)); // no relaunch without "install complete"
}

TEST_F(ApplicationTest, InstalledProductRelaunchesTheProgram)
{
    EXPECT_EQ(Harness("install", {"--product-sku", "halx", "--", mScript.string(), "arg one", "two"}), 0);
    EXPECT_EQ(WaitForFile(mRelaunchOut), "[arg one][two]");
    EXPECT_EQ(Stdout().find("#### Log engine destruction."), std::string::npos); // ended at once
}

TEST_F(ApplicationTest, InstalledProductWithoutRelaunchProgramEndsWithZero)
{
    EXPECT_EQ(Harness("install", {"--product-sku", "halx"}), 0);
    EXPECT_NE(Stdout().find("#### Log engine destruction."), std::string::npos);
}

TEST_F(ApplicationTest, RelaunchThatCannotStartEndsWithOne)
{
    EXPECT_EQ(Harness("install", {"--product-sku", "halx", "--", (mDir / "missing-program").string()}), 1);
}

TEST_F(ApplicationTest, RefusedStartEndsWithOneAndNeverRelaunches)
{
    EXPECT_EQ(Harness("refuse", {"--product-sku", "halx", "--", mScript.string()}), 1);
    EXPECT_EQ(Window(), "sku=halx\nserver=\nlook=ours\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(mRelaunchOut));
}
