/*
 * Finds where this code is installed and decides whether a path lies inside a folder. The install
 * root starts from the address of a function in this module, which the dynamic linker turns into a
 * file path; InstallRootOfModule then derives the folder from it. CanonicalPath serves both the
 * module lookup and IsPathInside, so links and ".." are resolved before paths are compared.
 * Failure is passed on as an empty string, which IsPathInside answers with false.
 */
#include "basictools/platform/module.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>
#include <vector>

namespace Velmora::Platform {

namespace {

std::string ReadSelfExe()
{
    std::vector<char> buffer(PATH_MAX + 1);
    // readlink does not terminate its result, so the string is built from the returned size.
    const ssize_t size = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (size <= 0)
        return {};
    return std::string(buffer.data(), static_cast<size_t>(size));
}

std::string ParentOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Only its address is used. Internal linkage ties that address to the module this code is linked
// into.
void OwnModuleAnchor() {}

} // namespace

std::string GetModulePathOf(const void* address)
{
    Dl_info info{};
    link_map* map = nullptr;
    if (::dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0)
        return {};
    // The main program has an empty name in the link map.
    std::string path = (map != nullptr && map->l_name != nullptr && map->l_name[0] != '\0')
                           ? std::string(map->l_name)
                           : ReadSelfExe();
    if (path.empty() && info.dli_fname != nullptr)
        path = info.dli_fname;
    const std::string canonical = CanonicalPath(path);
    return canonical.empty() ? path : canonical;
}

std::string GetOwnModulePath()
{
    return GetModulePathOf(reinterpret_cast<const void*>(&OwnModuleAnchor));
}

std::string GetInstallRoot()
{
    return InstallRootOfModule(GetOwnModulePath());
}

std::string InstallRootOfModule(const std::string& modulePath)
{
    if (modulePath.empty() || modulePath.front() != '/')
        return {};
    const std::string folder = ParentOf(modulePath);
    const std::string contents = ParentOf(folder);
    // "/p/Foo/Contents/arch/Foo.so" gives "/p/Foo", while "/opt/app/Foo.so" gives "/opt/app".
    if (NameOf(contents) == "Contents")
    {
        const std::string bundle = ParentOf(contents);
        if (!bundle.empty() && bundle != "/")
            return bundle;
    }
    return folder;
}

std::string CanonicalPath(const std::string& path)
{
    if (path.empty() || path.front() != '/')
        return {};
    // Resolve the longest existing prefix, then append the remainder lexically.
    std::string existing = path;
    std::string rest;
    // Each failed realpath moves the last component of existing to the front of rest. If only "/a"
    // exists, "/a/b/../c" ends with existing "/a" and rest "b/../c", which is then applied part by
    // part to give "/a/c".
    while (true)
    {
        char resolved[PATH_MAX];
        if (::realpath(existing.c_str(), resolved) != nullptr)
        {
            std::string result = resolved;
            // Normalise the remainder's "." and ".." components.
            size_t pos = 0;
            while (pos <= rest.size() && !rest.empty())
            {
                size_t next = rest.find('/', pos);
                if (next == std::string::npos)
                    next = rest.size();
                const std::string part = rest.substr(pos, next - pos);
                if (part == "..")
                    result = ParentOf(result).empty() ? "/" : ParentOf(result);
                else if (!part.empty() && part != ".")
                    result += (result == "/" ? "" : "/") + part;
                pos = next + 1;
                if (next == rest.size())
                    break;
            }
            return result;
        }
        const size_t slash = existing.find_last_of('/');
        if (slash == std::string::npos || existing == "/")
            return {};
        rest = existing.substr(slash + 1) + (rest.empty() ? "" : "/" + rest);
        existing = slash == 0 ? "/" : existing.substr(0, slash);
    }
}

bool IsPathInside(const std::string& path, const std::string& folder)
{
    const std::string canonicalPath = CanonicalPath(path);
    const std::string canonicalFolder = CanonicalPath(folder);
    if (canonicalPath.empty() || canonicalFolder.empty())
        return false;
    // The root already ends in the slash that the boundary test below looks for, so it needs its
    // own case.
    if (canonicalFolder == "/")
        return true;
    if (canonicalPath.compare(0, canonicalFolder.size(), canonicalFolder) != 0)
        return false;
    // The prefix must end at a component boundary: "/opt/app2" is not inside "/opt/app". Equal
    // lengths mean the folder itself.
    return canonicalPath.size() == canonicalFolder.size() || canonicalPath[canonicalFolder.size()] == '/';
}

} // namespace Velmora::Platform
