#pragma once

#include <exception>
#include <string>

namespace Velmora
{
class CException : public std::exception
{
public:
    CException(const std::string& message, const char* file, int line);
    ~CException() override = default;

    const char* what() const noexcept override { return mText.c_str(); }

private:
    std::string mText;
};
} // namespace Velmora
