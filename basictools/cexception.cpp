#include "basictools/cexception.h"

namespace Velmora {

CException::CException(const std::string& message, const char* location, int line)
    : mText(message + "(" + (location != nullptr ? location : "") + "::Line " + std::to_string(line) + ")")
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
