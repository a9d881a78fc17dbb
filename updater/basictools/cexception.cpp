#include "updater/basictools/cexception.h"

namespace Velmora
{
CException::CException(const std::string& message, const char* file, int line)
    : mText(message + "(" + (file != nullptr ? file : "") + "::Line " + std::to_string(line) + ")")
{
}
} // namespace Velmora
