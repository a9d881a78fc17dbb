#include "updater/basictools/platform.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <iostream>
#include <cstdlib>

#include <dlfcn.h>
#include <pwd.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace Velmora
{
namespace
{
std::string GetEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string HomeFolder()
{
    std::string home = GetEnv("HOME");
    if (home.empty())
    {
        if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr)
            home = pw->pw_dir;
    }
    return home;
}

bool IsValidUtf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size())
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int extra = 0;
        if (c < 0x80)
            extra = 0;
        else if ((c & 0xE0) == 0xC0 && c >= 0xC2)
            extra = 1;
        else if ((c & 0xF0) == 0xE0)
            extra = 2;
        else if ((c & 0xF8) == 0xF0 && c <= 0xF4)
            extra = 3;
        else
            return false;
        if (i + static_cast<size_t>(extra) >= text.size())
            return false;
        for (int k = 1; k <= extra; ++k)
        {
            if ((static_cast<unsigned char>(text[i + static_cast<size_t>(k)]) & 0xC0) != 0x80)
                return false;
        }
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

std::string DefaultFolder(KnownFolder folder)
{
    const std::string home = HomeFolder();
    switch (folder)
    {
    case KnownFolder::ProgramData:
    {
        const std::string xdg = GetEnv("XDG_DATA_HOME");
        if (!xdg.empty())
            return xdg;
        return home.empty() ? std::string() : home + "/.local/share";
    }
    case KnownFolder::Desktop:
    {
        const std::string xdg = GetEnv("XDG_DESKTOP_DIR");
        if (!xdg.empty())
            return xdg;
        return home.empty() ? std::string() : home + "/Desktop";
    }
    case KnownFolder::Downloads:
    {
        const std::string xdg = GetEnv("XDG_DOWNLOAD_DIR");
        if (!xdg.empty())
            return xdg;
        return home.empty() ? std::string() : home + "/Downloads";
    }
    case KnownFolder::Profile:
        return home;
    case KnownFolder::Temp:
    {
        const std::string tmp = GetEnv("TMPDIR");
        return tmp.empty() ? std::string("/tmp") : tmp;
    }
    case KnownFolder::ProgramFilesX86:
    case KnownFolder::ProgramFilesX64:
        return "/opt";
    }
    return {};
}

const char* OverrideName(KnownFolder folder)
{
    switch (folder)
    {
    case KnownFolder::ProgramData: return "VELMORA_PROGRAMDATA_DIR";
    case KnownFolder::Desktop: return "VELMORA_DESKTOP_DIR";
    case KnownFolder::Downloads: return "VELMORA_DOWNLOADS_DIR";
    case KnownFolder::Profile: return "VELMORA_PROFILE_DIR";
    case KnownFolder::Temp: return "VELMORA_TEMP_DIR";
    case KnownFolder::ProgramFilesX86: return "VELMORA_PROGRAMFILESX86_DIR";
    case KnownFolder::ProgramFilesX64: return "VELMORA_PROGRAMFILESX64_DIR";
    }
    return "";
}

void ModuleAnchor() {}
} // namespace

bool GetKnownFolderPath(KnownFolder folder, std::string& out)
{
    std::string path = GetEnv(OverrideName(folder));
    if (path.empty())
        path = DefaultFolder(folder);
    if (path.empty())
        return false;
    if (!IsValidUtf8(path))
    {
        std::cout << "GetLastError after WideCharToMultiByte returned " << static_cast<unsigned>(EILSEQ) << std::endl;
        return false;
    }
    out = path;
    return true;
}

std::string GetModulePath()
{
    std::string path;
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&ModuleAnchor), &info) == 0 || info.dli_fname == nullptr)
        std::cerr << "GetModuleHandle returned " << errno << std::endl;
    else
        path = info.dli_fname;

    if (path.empty() || path.front() != '/')
    {
        char buffer[PATH_MAX] = {};
        const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
        path = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    }
    std::transform(path.begin(), path.end(), path.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return path;
}

bool SpawnProgram(const std::string& path, const std::vector<std::string>& arguments, pid_t* pid)
{
    if (path.empty())
        return false;
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& arg : arguments)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    pid_t child = 0;
    if (::posix_spawn(&child, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    if (pid != nullptr)
        *pid = child;
    return true;
}
} // namespace Velmora
