#pragma once

// Ardour 7 as a test host: its tools, a throw-away home of its own (user config, cache and the
// bundle in "~/.vst3", the bundle's module folder on its VST2 path), the bundle scanned into its
// plug-in cache as a VST3 or a VST2 plug-in, and commands run there.

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include <unistd.h>

namespace ArdourTest {

namespace fs = std::filesystem;

inline const std::string kArdourLibs = "/usr/lib/ardour7";
inline const std::string kLua = "/usr/bin/ardour7-lua";
inline const std::string kGui = "/usr/bin/ardour";
inline const std::string kScanner = kArdourLibs + "/ardour-vst3-scanner";
inline const std::string kVst2Scanner = kArdourLibs + "/ardour-vst-scanner";
inline const std::string kModuleFolder = std::string(HALX_BUNDLE_DIR) + "/Contents/x86_64-linux";

// The command's exit status as system() gives it; stdout and stderr in output.
inline int RunCommand(const std::string& command, std::string& output)
{
    output.clear();
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buffer[4096];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
        output += buffer;
    return pclose(pipe);
}

// The word at index after a "key" word on the line that starts with it.
inline std::string Field(const std::string& output, const std::string& key, int index)
{
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind(key + " ", 0) != 0)
            continue;
        std::istringstream words(line.substr(key.size() + 1));
        std::string word;
        for (int i = 0; i <= index && (words >> word); ++i)
        {
        }
        return word;
    }
    return {};
}

// A folder of its own under the temporary folder, removed with the object.
class ArdourHome
{
public:
    explicit ArdourHome(const std::string& prefix)
        : mRoot(fs::temp_directory_path() / (prefix + std::to_string(::getpid())))
    {
        fs::remove_all(mRoot);
        fs::create_directories(Home() / ".vst3");
        fs::create_directory_symlink(HALX_BUNDLE_DIR, BundleLink());
    }
    ~ArdourHome()
    {
        std::error_code ignored;
        fs::remove_all(mRoot, ignored);
    }
    ArdourHome(const ArdourHome&) = delete;
    ArdourHome& operator=(const ArdourHome&) = delete;

    const fs::path& Root() const { return mRoot; }
    fs::path Home() const { return mRoot / "home"; }
    fs::path BundleLink() const { return Home() / ".vst3" / "halcyonx_vst3.vst3"; }
    fs::path ConfigDir() const { return Home() / "config" / "ardour7"; }

    // The command prefix that runs in the root with this home.
    std::string Env() const
    {
        return "cd '" + mRoot.string() + "' && env HOME='" + Home().string() + "' XDG_CACHE_HOME='" +
               Home().string() + "/cache' XDG_CONFIG_HOME='" + Home().string() + "/config' LD_LIBRARY_PATH='" +
               kArdourLibs + "' LXVST_PATH='" + kModuleFolder + "' ";
    }

    // Writes the bundle into the home's plug-in cache; false (with the scanner's words) when
    // the scanner does not find the plug-in.
    bool ScanBundle(std::string& output) const
    {
        const int status =
            RunCommand(Env() + "timeout 180 '" + kScanner + "' -f '" + BundleLink().string() + "'", output);
        return status == 0 && output.find("Found Plugin: Halx V3") != std::string::npos;
    }

    // The same through Ardour's VST2 scanner, the module in the bundle (where it finds the engine
    // and its resources).
    bool ScanVst2Module(std::string& output) const
    {
        const int status = RunCommand(
            Env() + "timeout 180 '" + kVst2Scanner + "' -f '" + kModuleFolder + "/halcyonx_vst3.so'", output);
        return status == 0 && output.find("Found Plugin: '3XLH' Halx V3") != std::string::npos;
    }

private:
    fs::path mRoot;
};

} // namespace ArdourTest
