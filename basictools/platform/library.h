#pragma once

#include <string>

namespace Velmora::Platform {

// Library file name for this system: "sqlite3.dll" -> "libsqlite3.so.0",
// "libsndfile-1.dll" -> "libsndfile.so.1", any other "name.dll" -> "name.so"; other names unchanged.
std::string MapLibraryName(const std::string& name);

// When a library's functions are bound: all at its loading, or each at its first call.
enum class Binding
{
    Now,
    Lazy
};

// A library loaded at run time (dlopen with RTLD_LOCAL, RTLD_NOW unless asked otherwise). Closed
// by its destructor unless kept loaded.
class SharedLibrary
{
public:
    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Loads a library of the product. The path must be absolute and, with its links resolved,
    // lie inside the product's install (GetInstallRoot()); a relative path (which would be
    // taken from the current directory) or one outside is refused.
    bool OpenProductLibrary(const std::string& path, std::string& error);

    // As OpenProductLibrary, with an explicit trusted folder instead of the install root.
    bool OpenInside(const std::string& path, const std::string& trustedFolder, std::string& error);

    // Loads a system library by file name only ("libsqlite3.so.0"), found by the dynamic
    // linker's system search. Names with a folder part are refused.
    bool OpenSystemLibrary(const std::string& name, std::string& error, Binding binding = Binding::Now);

    // Address of an exported symbol, or null (error receives the reason when given).
    void* GetSymbol(const char* name, std::string* error = nullptr) const;
    // The same address as a function of the given type.
    template <typename Function>
    Function GetFunction(const char* name, std::string* error = nullptr) const
    {
        return reinterpret_cast<Function>(GetSymbol(name, error));
    }

    void Close();
    // Leaves the library loaded for the rest of the process (for one whose threads or
    // callbacks outlive its user); this object lets it go and is closed.
    void KeepLoaded();
    bool IsOpen() const { return mHandle != nullptr; }
    // The file that was opened (canonical path for product libraries).
    const std::string& GetPath() const { return mPath; }

private:
    bool OpenResolved(const std::string& file, std::string& error, Binding binding = Binding::Now);

    void* mHandle = nullptr;
    std::string mPath;
};

} // namespace Velmora::Platform
