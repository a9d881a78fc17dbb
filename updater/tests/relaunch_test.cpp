#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "updater/src/relaunch.h"

using namespace Velmora::Updater;
namespace fs = std::filesystem;

namespace
{
struct ScriptFolder
{
    fs::path mPath;
    ScriptFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "updrelaunch-XXXXXX").string();
        mPath = ::mkdtemp(pattern.data());
    }
    ~ScriptFolder()
    {
        std::error_code ec;
        fs::remove_all(mPath, ec);
    }
};

std::string Quoted(const std::string& text)
{
    std::string quoted(1, '"');
    quoted.append(text);
    quoted.push_back('"');
    return quoted;
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

TEST(RelaunchTest, BuildsTheCommandFromQuotedArguments)
{
    const RelaunchCommand command = BuildRelaunchCommand({"\"/opt/My Apps/prog\"", "\"a b\"", "\"\"", "\"\"\""});
    EXPECT_EQ(command.mProgramPath, "/opt/My Apps/prog");
    EXPECT_EQ(command.mArgv, (std::vector<std::string>{"/opt/My Apps/prog", "a b", "", "\""}));
    EXPECT_TRUE(BuildRelaunchCommand({}).mProgramPath.empty());
}

TEST(RelaunchTest, StartsTheProgramWithEachArgumentWhole)
{
    ScriptFolder folder;
    const fs::path dir = folder.mPath / "My Apps";
    fs::create_directories(dir);
    const fs::path script = dir / "relaunched.sh";
    const fs::path out = folder.mPath / "args.txt";
    {
        std::ofstream s(script);
        s << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > '" << out.string() << "'\n";
    }
    fs::permissions(script, fs::perms::owner_all);

    pid_t pid = 0;
    ASSERT_TRUE(StartRelaunch(BuildRelaunchCommand({Quoted(script.string()), "\"one arg\"", "\"two\""}), &pid));
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadText(out), "[one arg][two]");
}

TEST(RelaunchTest, MissingProgramDoesNotStart)
{
    ScriptFolder folder;
    EXPECT_FALSE(StartRelaunch(BuildRelaunchCommand({Quoted((folder.mPath / "nothing").string())})));
    EXPECT_FALSE(StartRelaunch(BuildRelaunchCommand({})));
    EXPECT_FALSE(StartRelaunch(BuildRelaunchCommand({"\"\""})));
}
