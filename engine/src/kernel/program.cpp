#include "program.h"

namespace halcyonx {

void NoteList::Reset() {
    for (int i = 0; i < 32; ++i)
        entries[i] = {static_cast<std::uint8_t>(i + 1 < 32 ? i + 1 : 0xFF), 0xFF, 0, 0};
    freeHead = 0;
    first = 0xFF;
    last = 0xFF;
    count = 0;
}

bool NoteList::Contains(int key) const {
    int guard = 0;
    for (int e = first; e != 0xFF && guard < 32; e = entries[e].next, ++guard)
        if (entries[e].key == key)
            return true;
    return false;
}

Program::Program() {
    connections.SetRecordArray(reinterpret_cast<ConnectionRecord*>(blocks[28].data));
    heldNotes.Reset();
    releasedNotes.Reset();
    AssignBlock& a = Assign();
    a.lowKey = 0;
    a.highKey = 127;
    a.voiceCount = 32;
}

int Program::NoteOn(int /*key*/, int /*velocity*/) {
    // No voice can be given modules until voice building exists.
    return -1;
}

int Program::NoteOffPoly(int /*key*/) { return 0; }

int Program::NoteOffMono(int /*key*/) { return 0; }

void Program::FreeVoice(Voice& voice) {
    voice.SetState(kVoiceFree);
    voice.SetOwner(kNoOwner);
}

void Program::Reset() {
    enabled = 0;
    built = 0;
    if (voices != nullptr)
        for (int i = 0; i < kNumVoices; ++i)
            if (voices[i].Owner() == index)
                FreeVoice(voices[i]);
    heldNotes.Reset();
    releasedNotes.Reset();
}

void Program::KeyPressure(int /*key*/, int /*pressure*/) {}

void Program::SetProgramGate(std::uint32_t /*code*/) {}

void Program::RenderModules(int /*phase*/) {}

void Program::RenderVoice(Voice& /*voice*/, float* const* /*buses*/) {}

int Program::Build(ModuleRecord* gate) {
    externalGate = gate;
    built = 1;
    return 0;
}

int Program::AddConnectionAt(int position, const ConnectionRecord& record) {
    if (connections.Count() >= kMaxConnections || position < 0 || position > connections.Count())
        return -1;
    std::uint8_t map[kPositionMapSize];
    connections.InsertAt(position, record, map);
    return 0;
}

int Program::RemoveConnectionAt(int position) {
    if (position < 0 || position >= connections.Count())
        return -1;
    std::uint8_t map[kPositionMapSize];
    connections.RemoveAt(position, map);
    return 0;
}

void Program::RelinkVoiceInput(int /*index*/) {}

} // namespace halcyonx
