// Play-mode settings and the arpeggiator that the kernel's block clock drives.
#pragma once

#include <cstdint>

namespace halcyonx {

struct KernelContext;

// Parameter numbers of the play-mode module (module data words and single sets).
enum PlayModeParameter : int {
    kPlayModeParameter3 = 3,
    kPlayModePart0 = 7,
    kPlayModePart1 = 8,
    kPlayModePattern = 10,
    kPlayModeOctave = 11,
    kPlayModeRate = 13,
    kPlayModeSync = 14,
};

struct PlayModeBlock {
    int partSwitch[2] = {0, 0};   // arpeggiator on for part 0 / part 1
    int pattern = 0;              // 0 up, 1 down, 2 up and down, 3 random
    int octave = 0;               // the pattern runs over octave + 1 octaves
    int syncSwitch = 0;
    int rawParameter3 = 0;
    float rateControl = 0.0f;     // parameter 13 / 16384
    float freeRate = 120.0f;      // steps per minute
    float syncDivision = 1.0f;
};

enum ArpPattern : int { kArpUp = 0, kArpDown = 1, kArpUpDown = 2, kArpRandom = 3 };

inline constexpr int kArpSlots = 32;

// Free rate (steps per minute) and sync division from the rate control.
void DerivePlayModeRate(PlayModeBlock& block);
// Decodes the play-mode module's parameter words (parameter p is data[p + 2]).
void LoadPlayMode(const std::uint16_t* data, int count, PlayModeBlock& block);
// Sets one parameter; true when it reports a display value and kind.
bool SetPlayModeParameter(PlayModeBlock& block, int parameter, std::int16_t value, float* display, int* kind);
// Samples per arpeggiator step (a whole number); 0 when the settings give no steps
// (tempo 0, no sample rate, nothing finite).
std::int64_t ArpStepPeriod(const PlayModeBlock& block, float tempo, float sampleRate);

class Arpeggiator {
public:
    // Forgets every held key and restarts the pattern; keeps the links.
    void Reset();
    // The clock runs while either part has the arpeggiator on.
    bool IsRunning() const {
        return playMode != nullptr && (playMode->partSwitch[0] != 0 || playMode->partSwitch[1] != 0);
    }
    // Feeds a note event (status 8 or 9, or a full status byte) of a part. Returns 0.
    int NoteInput(int part, int status, int key, int velocity);
    // Picks the next note; false when no key is held.
    bool Step(int& key, int& velocity);
    void DeriveRate(PlayModeBlock& block) { DerivePlayModeRate(block); }

    int Position() const { return position; }
    int OctaveIndex() const { return octaveIndex; }
    float StepPeriod() const { return stepPeriod; }

    // Links: the kernel's play-mode block; the context (sample rate and tempo) when known.
    const PlayModeBlock* playMode = nullptr;
    const KernelContext* context = nullptr;

    // Held slots in arrival order; an empty slot has velocity 0 (so key 0 can be held).
    std::uint8_t slotKeys[kArpSlots] = {};
    std::uint8_t slotVelocities[kArpSlots] = {};
    int heldCount = 0;
    // The held keys in slot order; heldKeys[0 .. heldCount - 1] are valid.
    std::uint8_t heldKeys[kArpSlots] = {};
    std::uint8_t heldVelocities[kArpSlots] = {};

    // Fields of the kernel's clock.
    int previousHeldCount = 0;
    int lastNote = -1;
    std::int64_t sampleAccumulator = 0;

private:
    void RestartPattern();
    void Rebuild();
    int OrderedIndexOfSlot(int slot) const;
    std::uint32_t NextRandom();

    int orderedCount = 0;
    int position = -1;
    int octaveIndex = 0;
    int direction = 1;
    bool firstStep = true;
    bool startPending = false;
    std::uint32_t randomState = 0;
    float stepPeriod = 0.0f;
};

} // namespace halcyonx
