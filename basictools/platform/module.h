#pragma once

#include <string>

namespace Velmora::Platform {

// Absolute path of the loaded module (shared library or program) that contains address;
// empty when it cannot be determined.
std::string GetModulePathOf(const void* address);

// Absolute path of the module that contains this library's code.
std::string GetOwnModulePath();

// Root folder of the product's install, derived from the own module's folder L:
// the bundle folder when L lies in ".../<bundle>/Contents/<arch>", otherwise L itself.
std::string GetInstallRoot();
// The same rule for a given module path (empty for a relative path).
std::string InstallRootOfModule(const std::string& modulePath);

// Resolves "." and ".." and symbolic links of the existing part of path (the rest is
// appended lexically). Empty for a relative path.
std::string CanonicalPath(const std::string& path);

// True when path, once canonical, is folder or lies below it. Relative paths and an empty
// folder never qualify.
bool IsPathInside(const std::string& path, const std::string& folder);

} // namespace Velmora::Platform
