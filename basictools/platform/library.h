#pragma once

#include <string>

namespace Velmora::Platform {

// Library file name for this system: "sqlite3.dll" -> "libsqlite3.so.0",
// "libsndfile-1.dll" -> "libsndfile.so.1", any other "name.dll" -> "name.so"; other names unchanged.
std::string MapLibraryName(const std::string& name);

// A library loaded at run time (dlopen with RTLD_NOW | RTLD_LOCAL). Closed by its destructor.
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
    bool OpenSystemLibrary(const std::string& name, std::string& error);

    // Address of an exported symbol, or null (error receives the reason when given).
    void* GetSymbol(const char* name, std::string* error = nullptr) const;

    void Close();
    bool IsOpen() const { return mHandle != nullptr; }
    // The file that was opened (canonical path for product libraries).
    const std::string& GetPath() const { return mPath; }

private:
    bool OpenResolved(const std::string& file, std::string& error);

    void* mHandle = nullptr;
    std::string mPath;
};

} // namespace Velmora::Platform
