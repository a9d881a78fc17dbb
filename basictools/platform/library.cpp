/*
 * Loads shared libraries through dlopen and hands out their symbols. The open calls first close
 * what the object held, map a Windows-style file name to the local one and check the result:
 * product libraries by their canonical location, system libraries by having no folder part.
 * OpenResolved then loads the file and stores handle and path only on success, so a refused or
 * failed open leaves the object closed. The object owns its handle; moving transfers it and
 * KeepLoaded gives it up.
 */
#include "basictools/platform/library.h"

#include "basictools/platform/module.h"

#include <algorithm>
#include <cctype>
#include <dlfcn.h>
#include <utility>

namespace Velmora::Platform {

namespace {

std::string LowerCase(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// dlerror() keeps its text per thread.
std::string LastDlError()
{
    const char* text = ::dlerror();
    return text != nullptr ? std::string(text) : std::string("unknown error");
}

} // namespace

std::string MapLibraryName(const std::string& name)
{
    const size_t slash = name.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::string lower = LowerCase(file);
    if (lower == "sqlite3.dll")
        return folder + "libsqlite3.so.0";
    if (lower == "libsndfile-1.dll")
        return folder + "libsndfile.so.1";
    // The match ignores case but the stem keeps its own: "/x/Foo.DLL" becomes "/x/Foo.so". A file
    // named just ".dll" has no stem and stays unchanged.
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".dll") == 0)
        return folder + file.substr(0, file.size() - 4) + ".so";
    return name;
}

SharedLibrary::~SharedLibrary()
{
    Close();
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : mHandle(std::exchange(other.mHandle, nullptr))
    , mPath(std::move(other.mPath))
{
}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept
{
    if (this != &other)
    {
        Close();
        mHandle = std::exchange(other.mHandle, nullptr);
        mPath = std::move(other.mPath);
    }
    return *this;
}

bool SharedLibrary::OpenProductLibrary(const std::string& path, std::string& error)
{
    return OpenInside(path, GetInstallRoot(), error);
}

bool SharedLibrary::OpenInside(const std::string& path, const std::string& trustedFolder, std::string& error)
{
    Close();
    const std::string mapped = MapLibraryName(path);
    if (mapped.empty() || mapped.front() != '/')
    {
        error = "Library path is not absolute: " + path;
        return false;
    }
    // The check and the load both use this resolved path, so a link inside the folder is judged by
    // its target.
    const std::string canonical = CanonicalPath(mapped);
    if (canonical.empty() || !IsPathInside(canonical, trustedFolder))
    {
        error = "Library lies outside the install: " + path;
        return false;
    }
    return OpenResolved(canonical, error);
}

bool SharedLibrary::OpenSystemLibrary(const std::string& name, std::string& error, Binding binding)
{
    Close();
    const std::string mapped = MapLibraryName(name);
    // With a slash in the name dlopen would take it as a path instead of searching the system
    // folders.
    if (mapped.empty() || mapped.find_first_of("/\\") != std::string::npos || mapped == "." || mapped == "..")
    {
        error = "System library name must not name a folder: " + name;
        return false;
    }
    return OpenResolved(mapped, error, binding);
}

bool SharedLibrary::OpenResolved(const std::string& file, std::string& error, Binding binding)
{
    ::dlerror();
    void* handle = ::dlopen(file.c_str(), (binding == Binding::Lazy ? RTLD_LAZY : RTLD_NOW) | RTLD_LOCAL);
    if (handle == nullptr)
    {
        error = LastDlError();
        return false;
    }
    mHandle = handle;
    mPath = file;
    return true;
}

void* SharedLibrary::GetSymbol(const char* name, std::string* error) const
{
    if (mHandle == nullptr || name == nullptr)
    {
        if (error != nullptr)
            *error = "Library not open";
        return nullptr;
    }
    ::dlerror();
    void* symbol = ::dlsym(mHandle, name);
    if (symbol == nullptr && error != nullptr)
        *error = LastDlError();
    return symbol;
}

void SharedLibrary::Close()
{
    if (mHandle != nullptr)
    {
        ::dlclose(mHandle);
        mHandle = nullptr;
    }
    mPath.clear();
}

void SharedLibrary::KeepLoaded()
{
    // Dropping the handle without dlclose keeps its reference, so the destructor finds nothing to
    // close.
    mHandle = nullptr;
    mPath.clear();
}

} // namespace Velmora::Platform
