#include "basictools/cexception.h"

#include <cstring>

namespace Velmora {

namespace {

// Locations are repository paths ("basictools/xmltools.cpp"). A compiler cache with a base
// folder hands the compiler source paths relative to the build folder ("../basictools/..."),
// which the prefix map of the build does not see: the leading steps are dropped here.
const char* RepositoryPath(const char* location)
{
    if (location == nullptr)
        return "";
    for (;;)
    {
        if (std::strncmp(location, "../", 3) == 0)
            location += 3;
        else if (std::strncmp(location, "./", 2) == 0)
            location += 2;
        else
            return location;
    }
}

} // namespace

CException::CException(const std::string& message, const char* location, int line)
    : mText(message + "(" + RepositoryPath(location) + "::Line " + std::to_string(line) + ")")
{
}

CException::CException(const std::string& message, const std::string& location, int line)
    : CException(message, location.c_str(), line)
{
}

const char* CException::what() const noexcept
{
    return mText.c_str();
}

} // namespace Velmora
