// The program's notes: the voices they take, the released and held keys, the mono lists.
#include "program.h"

#include "engine/src/modules/voicecontrolmodule.h"
#include "modulepool.h"
#include "moduletypes.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace halcyonx {

namespace {

// Turns key events into voice states, gate edges and note starts. NoteOn picks free voices or
// takes over sounding ones, while the note-off methods release voices or, in modes 4 to 6, go back
// to a key still held. The lists heldNotes and releasedNotes drive these choices, and the program
// gate follows heldNotes: it rises before the first key is added and falls once the list is empty.
// Edges are written to output 0 of a type 1 record; a null or other record is ignored, so callers
// may pass a table entry unchecked.
void SetEdge(ModuleRecord* gate, std::uint32_t code) {
    if (gate == nullptr || gate->Type() != 1)
        return;
    if (ModuleOutput* out = GetModuleOutput(gate, 0))
        out->SetCode(code);
}

} // namespace

void Program::SetProgramGate(std::uint32_t code) {
    CatchUp();
    SetEdge(RecordOfSlot(20), code);
}

// With gate false the voice takes the new key and velocity but keeps its state and gets no rising
// edge, which is how a sounding voice changes note without starting afresh. A missing gate module
// does not stop the note from reaching the control module.
void Program::StartVoice(Voice& voice, int key, int velocity, bool gate) {
    voice.key = key;
    const int gatePos = connections.PositionOf(0);
    if (gate) {
        voice.SetState(kVoicePlaying);
        voice.releaseFlag = 0;
        if (gatePos != kNoPosition)
            SetEdge(voice.records[gatePos], kGateRising);
    }
    const int controlPos = connections.PositionOf(1);
    if (controlPos == kNoPosition || voice.records[controlPos] == nullptr)
        return;
    VoiceControlStartNote(voice.records[controlPos], key, velocity);
}

// This key when it waits in releasedNotes, else the first released key; that entry is removed.
int Program::PickReleasedTarget(int key) {
    const int target = releasedNotes.Contains(key) ? key : releasedNotes.FirstKey();
    releasedNotes.Remove(target);
    return target;
}

// Picks the key whose voice must give way, or -1 if there is room. The new note must already be in
// heldNotes. With 2 voices per note and 8 voices, 3 held and 1 released make 7, which fits; 4 held
// and 1 released make 9, so a released key goes first. The chosen key has left its list on return.
int Program::CapacityTarget(int key) {
    const int vpn = Assign().VoicesPerNote();
    if (heldNotes.count * vpn + releasedNotes.count <= Assign().voiceCount)
        return -1;
    if (releasedNotes.count > 0)
        return PickReleasedTarget(key);
    const int target = heldNotes.FirstKey();
    heldNotes.Remove(target);
    return target;
}

int Program::NoteOn(int key, int velocity) {
    CatchUp();
    const AssignBlock& a = Assign();
    const int mode = a.Mode();
    const int vpn = a.VoicesPerNote();
    const bool mono = a.voiceCount == 1;
    if (vpn == 0 || !built || voices == nullptr)
        return -1;
    // This test must come before the key is added, or the first note would never raise the program
    // gate.
    if (heldNotes.count == 0)
        SetProgramGate(kGateRising);

    int target = -1;
    if (!mono && (mode == 0 || mode == 1)) {
        if (mode == 1) {
            // In mode 1 a key that is still held takes over its own voices. It is removed first
            // because it is appended again below, which would otherwise list it twice.
            if (heldNotes.Contains(key)) {
                heldNotes.Remove(key);
                target = key;
            } else if (releasedNotes.count > 0) {
                target = PickReleasedTarget(key);
            }
        }
        if (heldNotes.count >= 32) {
            target = heldNotes.FirstKey();
            heldNotes.Append(key, velocity);
        } else {
            heldNotes.Append(key, velocity);
            if (const int t = CapacityTarget(key); t >= 0)
                target = t;
        }
    }

    int n = 0;
    bool reuse = false;
    int pending = -1;
    std::uint32_t started = 0;   // voices started by this note: never taken over again
    int restarts = 0;
    // The scan has two phases. While target is a key, it looks for a voice sounding that key and
    // frees it; while target is -1, it takes a free voice. With 2 voices per note and key 60 on
    // voices 3 and 5, voice 3 is freed and taken, pending puts 60 back into target, and voice 5
    // follows.
    for (int i = 0; i < kNumVoices; ++i) {
        Voice& v = voices[i];
        if (v.State() == kVoiceFree && target < 0 && (v.Owner() == kNoOwner || (reuse && v.Owner() == index))) {
            if (mono) {
                // A mono program only gathers its voices here, up to the number per note; they are
                // started in the mode 4 to 6 part below.
                if (OwnedVoices() >= vpn)
                    break;
                ++n;
                if (AssignVoice(v, key, index) != 0)
                    return -1;
                if (n == vpn)
                    break;
                continue;
            }
            ++n;
            bool restart = false;
            if (!reuse) {
                if (AssignVoice(v, key, index) != 0)
                    return -1;
            } else {
                // A voice just taken over already belongs to this program, so it skips AssignVoice
                // and only changes key.
                v.SetOwner(index);
                v.key = key;
                reuse = false;
                if (n < vpn) {
                    if (pending >= 0) {
                        target = pending;
                        pending = -1;
                    } else if (mode == 1 && releasedNotes.count > 0 && restarts < kNumVoices) {
                        target = releasedNotes.Contains(key) ? key : releasedNotes.FirstKey();
                        restart = true;
                        ++restarts;
                    }
                }
            }
            StartVoice(v, key, velocity, true);
            started |= 1u << i;
            if (n == vpn)
                break;
            // Voices of the released key may lie before this one, so the scan begins again at
            // voice 0. The restarts counter bounds this, and the started mask keeps the scan from
            // freeing voices this note has just begun, even when they have the target key.
            if (restart)
                i = -1;
        } else if (target >= 0 && v.Owner() == index && v.key == target && v.State() != kVoiceFree &&
                   (started & (1u << i)) == 0) {
            v.SetState(kVoiceFree);
            reuse = true;
            if (vpn > 1)
                pending = target;
            target = -1;
            --i;   // the same voice again: taken at once
        }
    }

    if (mode >= 4 && mode <= 6) {
        if (mode == 4) {
            heldNotes.Append(key, velocity);
            if (key > heldNotes.FirstKey())
                return 0;
        } else if (mode == 5) {
            if (heldNotes.count >= 32)
                heldNotes.Remove(heldNotes.FirstKey());
            // The key is stored even when it will not sound, so that NoteOffMono can go back to
            // it. With 64 as the last key, a new 62 is added to the list and the voices stay on
            // 64.
            heldNotes.InsertSorted(key, velocity);
            if (key < heldNotes.LastKey())
                return 0;
        } else {
            heldNotes.Append(key, velocity);
        }
        // The new key is already in the list, so a count above 1 means another key was down before
        // it.
        const bool legato = a.Legato() && heldNotes.count > 1;
        int m = 0;
        for (int i = 0; i < kNumVoices && m < vpn; ++i) {
            Voice& v = voices[i];
            if (v.Owner() != index)
                continue;
            StartVoice(v, key, velocity, !legato);
            ++m;
        }
    }
    return 0;
}

int Program::NoteOffPoly(int key) {
    const int vpn = Assign().VoicesPerNote();
    const int gatePos = connections.PositionOf(0);
    int released = 0;
    if (voices != nullptr)
        for (int i = 0; i < kNumVoices && released < vpn; ++i) {
            Voice& v = voices[i];
            if (v.Owner() != index || v.State() != kVoicePlaying || v.key != key)
                continue;
            // The voice keeps its owner and key while released, which lets NoteOn find it again by
            // key and take it over.
            v.SetState(kVoiceReleased);
            v.releaseFlag = 1;
            if (gatePos != kNoPosition)
                SetEdge(v.records[gatePos], kGateFalling);
            ++released;
        }
    // If no voice was released, both lists and the program gate stay as they are.
    if (released == 0)
        return 0;
    releasedNotes.Append(key, 0);
    heldNotes.Remove(key);
    if (heldNotes.count == 0)
        SetProgramGate(kGateFalling);
    return 0;
}

int Program::NoteOffMono(int key) {
    const AssignBlock& a = Assign();
    if (key < a.lowKey && key > a.highKey)
        return -1;
    const int mode = a.Mode();
    const int vpn = a.VoicesPerNote();
    const int gatePos = connections.PositionOf(0);
    if (mode >= 4 && mode <= 6 && voices != nullptr) {
        heldNotes.Remove(key);
        if (heldNotes.count > 0) {
            // The velocity is read from the same end of the list as the key, so the voices return
            // to that note as it was played.
            const int back = mode == 4 ? heldNotes.FirstKey() : heldNotes.LastKey();
            const int velocity = mode == 4 ? heldNotes.FirstVelocity() : heldNotes.LastVelocity();
            int m = 0;
            for (int i = 0; i < kNumVoices && m < vpn; ++i) {
                Voice& v = voices[i];
                if (v.Owner() != index || (v.State() != kVoicePlaying && v.State() != kVoiceReleased))
                    continue;
                StartVoice(v, back, velocity, false);
                ++m;
            }
        } else {
            for (int i = 0; i < kNumVoices; ++i) {
                Voice& v = voices[i];
                // In mode 6 a voice already released is passed over and gets no second falling
                // edge; in modes 4 and 5 it does.
                const bool sounding =
                    v.State() == kVoicePlaying || (mode != 6 && v.State() == kVoiceReleased);
                if (v.Owner() != index || !sounding)
                    continue;
                v.SetState(kVoiceReleased);
                v.releaseFlag = 1;
                if (gatePos != kNoPosition)
                    SetEdge(v.records[gatePos], kGateFalling);
            }
        }
    }
    if (heldNotes.count == 0)
        SetProgramGate(kGateFalling);
    return 0;
}

// Pressure is stored by voice number, so a key with several voices fills several entries, released
// voices included. The factor maps 127 to about 1.0 and 64 to about 0.504.
void Program::KeyPressure(int key, int pressure) {
    if (voices == nullptr || context == nullptr)
        return;
    for (int i = 0; i < kNumVoices; ++i)
        if (voices[i].Owner() == index && voices[i].key == key)
            context->voicePressure[i] = 0.007874016f * static_cast<float>(pressure);
}

} // namespace halcyonx
