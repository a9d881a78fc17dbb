#pragma once

// Who wrote the preset database's "update under way" mark: an id naming the machine, its boot,
// the process and the browser controller, and whether that writer is known to be gone.

#include <string>

#include <sys/types.h>

namespace Velmora::JuceVelmoraLib {

// A new id for one writer of this process; it counts as running until released.
std::string NewUpdateMarkWriter();
void ReleaseUpdateMarkWriter(const std::string& writer);

// True only when the writer is known to be gone: its process (on this machine, since its last
// boot, in this process namespace) no longer runs, or it was a writer of this process that has
// been released. A writer of another machine or namespace is never known to be gone.
bool UpdateMarkWriterGone(const std::string& writer);

// True while the process runs on this machine (a zombie does not run).
bool ProcessRuns(pid_t pid);

} // namespace Velmora::JuceVelmoraLib
