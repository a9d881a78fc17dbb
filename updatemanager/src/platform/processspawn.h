#pragma once

#include <string>
#include <vector>

namespace Velmora::UpdateManager
{
// Runs a program with the given argument vector (element 0 included) and waits
// for it. Returns its exit code, or -1 when it could not be started or did not
// end normally.
int SpawnAndWait(const std::string& program, const std::vector<std::string>& argv);

// The same for the program behind an open file descriptor: the very file that
// was opened runs, whatever the path names by now. A script's interpreter reads
// it through /dev/fd.
int SpawnFileAndWait(int fd, const std::vector<std::string>& argv);
} // namespace Velmora::UpdateManager
