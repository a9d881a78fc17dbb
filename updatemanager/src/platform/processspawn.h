#pragma once

#include <string>
#include <vector>

namespace Velmora::UpdateManager
{
// Runs a program with the given argument vector (element 0 included) and waits
// for it. Returns its exit code, or -1 when it could not be started or did not
// end normally.
int SpawnAndWait(const std::string& program, const std::vector<std::string>& argv);
} // namespace Velmora::UpdateManager
