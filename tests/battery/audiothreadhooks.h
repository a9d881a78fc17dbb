#pragma once

// Hooks of the battery's audio thread, linked into the test program (the plug-in module and
// its engine resolve these symbols to the program's own):
// - mutex locks taken by a thread inside a Scope are counted (try-locks are not: the audio
//   thread may try a lock and go on);
// - inside a Scope the steady clock stands still, so the oscillators' start phases, which the
//   engine takes from that clock, are the same in every render.

namespace AudioThreadHooks {

void Begin();
void End();
long Locks();

class Scope
{
public:
    Scope() { Begin(); }
    ~Scope() { End(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

} // namespace AudioThreadHooks
