/*
 * Finds a free name by asking the caller's predicate about one candidate after another; nothing is
 * reserved, so the answer holds only until the set of names changes.
 */
#include "jucevelmoralib/src/preset/uniquename.h"

#include "basictools/numbertools.h"

#include <stdexcept>

namespace Velmora::JuceVelmoraLib {

namespace {

bool ReadsAsInteger(const std::string& text)
{
    // std::logic_error is the base of std::invalid_argument and std::out_of_range; other
    // exceptions pass through to the caller.
    try
    {
        Stoi(text);
        return true;
    }
    catch (const std::logic_error&)
    {
        return false;
    }
}

} // namespace

std::string MakeUniqueName(const std::string& name, const std::function<bool(const std::string&)>& exists)
{
    std::string candidate = name;
    const size_t underscore = name.rfind('_');
    if (underscore != std::string::npos && ReadsAsInteger(name.substr(underscore + 1)))
        candidate = name.substr(0, underscore);
    for (unsigned long long i = 1; exists && exists(candidate); ++i)
        candidate = name + "_" + std::to_string(i);
    return candidate;
}

} // namespace Velmora::JuceVelmoraLib
