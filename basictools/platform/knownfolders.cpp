/*
 * Finds a user's folders from the environment and configuration, without creating them or checking
 * that they exist. A VELMORA_<name>_DIR variable wins; after it come TMPDIR or the XDG settings,
 * and last a default, which for all but the temporary folder lies under the home folder. A
 * variable that is set but empty counts as absent.
 */
#include "basictools/platform/knownfolders.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace Velmora::Platform {

namespace {

std::string GetEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// Stops at one character so that the root "/" survives.
void StripTrailingSlashes(std::string& path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
}

std::string HomeFolder()
{
    std::string home = GetEnv("HOME");
    if (!home.empty())
        return home;
    // sysconf may return -1 when there is no fixed limit, hence the fallback size. pw_dir points
    // into buffer, so it must be copied into the returned string before the buffer goes away.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr)
        return result->pw_dir;
    return {};
}

// Reads XDG_<key>_DIR from the user-dirs.dirs file; empty when absent.
std::string UserDir(const std::string& key, const std::string& home)
{
    std::string configHome = GetEnv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored in favour of the default under home.
    if (configHome.empty() || configHome.front() != '/')
        configHome = home + "/.config";
    std::ifstream file(configHome + "/user-dirs.dirs");
    const std::string prefix = "XDG_" + key + "_DIR=";
    std::string line;
    // A file that cannot be opened ends the loop at once and gives an empty result. A matching
    // line whose value is not absolute is passed over and the search goes on.
    while (std::getline(file, line))
    {
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string value = line.substr(prefix.size());
        // With home "/home/u", the value "$HOME/Desk" in quotes loses the quotes first, since
        // $HOME is recognised at the very start, and becomes /home/u/Desk.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.compare(0, 5, "$HOME") == 0)
            value = home + value.substr(5);
        if (!value.empty() && value.front() == '/')
            return value;
    }
    return {};
}

} // namespace

const char* KnownFolderName(KnownFolder folder)
{
    switch (folder)
    {
    case KnownFolder::ProgramData: return "PROGRAMDATA";
    case KnownFolder::Desktop: return "DESKTOP";
    case KnownFolder::Downloads: return "DOWNLOADS";
    case KnownFolder::Profile: return "PROFILE";
    case KnownFolder::Temp: return "TEMP";
    }
    return "";
}

bool GetKnownFolder(KnownFolder folder, std::string& path)
{
    // Cleared first, so the caller gets an empty path whenever the result is false.
    path.clear();
    std::string result = GetEnv((std::string("VELMORA_") + KnownFolderName(folder) + "_DIR").c_str());
    if (result.empty())
    {
        // The temporary folder and an absolute XDG_DATA_HOME are settled before the home folder is
        // looked up, so they work for a user without one.
        if (folder == KnownFolder::Temp)
        {
            result = GetEnv("TMPDIR");
            if (result.empty() || result.front() != '/')
                result = "/tmp";
        }
        else if (folder == KnownFolder::ProgramData && !GetEnv("XDG_DATA_HOME").empty() &&
                 GetEnv("XDG_DATA_HOME").front() == '/')
        {
            result = GetEnv("XDG_DATA_HOME");
        }
        else
        {
            const std::string home = HomeFolder();
            if (home.empty())
                return false;
            switch (folder)
            {
            case KnownFolder::ProgramData: result = home + "/.local/share"; break;
            case KnownFolder::Desktop:
                result = UserDir("DESKTOP", home);
                if (result.empty())
                    result = home + "/Desktop";
                break;
            case KnownFolder::Downloads:
                // The key in user-dirs.dirs is singular, unlike the DOWNLOADS used in the override
                // variable.
                result = UserDir("DOWNLOAD", home);
                if (result.empty())
                    result = home + "/Downloads";
                break;
            case KnownFolder::Profile: result = home; break;
            case KnownFolder::Temp: break;
            }
        }
    }
    StripTrailingSlashes(result);
    path = result;
    return !path.empty();
}

} // namespace Velmora::Platform
