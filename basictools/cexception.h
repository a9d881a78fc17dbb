#pragma once

#include <exception>
#include <string>

namespace Velmora {

// Exception of the plug-in library. what() reads:
//   message + "(" + location + "::Line " + line + ")"
class CException : public std::exception
{
public:
    CException(const std::string& message, const char* location, int line);
    CException(const std::string& message, const std::string& location, int line);
    ~CException() override = default;

    const char* what() const noexcept override;

private:
    std::string mText;
};

} // namespace Velmora

// Raises a CException located at the current source file and line.
#define VTHROW(message) throw ::Velmora::CException((message), __FILE__, __LINE__)
