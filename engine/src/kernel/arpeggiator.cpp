/*
 * Turns held keys into a sequence of single notes, one for each successful Step, and works out the
 * number of samples between steps. NoteInput keeps keys in fixed slots, where velocity 0 marks a
 * free slot, and Rebuild packs the used slots into the list that Step walks. The current position
 * is an index into that packed list, so NoteInput shifts it when a key before it comes or goes.
 * The play mode block supplies pattern, octaves and rate, and its two derived rates must be
 * refreshed whenever the rate control changes.
 */
#include "arpeggiator.h"

#include "dspfunctions.h"
#include "kernelcontext.h"
#include "moduletypes.h"

#include <cmath>

namespace halcyonx {

namespace {

// Steps per minute, as ArpStepPeriod uses them: 37.5 at 48000 Hz is 76800 samples.
constexpr float kFreeRateCurve[5] = {37.5f, 60.0f, 171.0f, 480.0f, 1225.0f};
// Stands for "play the first step in the next block" until Step resets the clock.
constexpr std::int64_t kStartNow = std::int64_t{1} << 60;

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// The C++ remainder keeps the sign of a: -1 % 4 is -1, which becomes 3 here.
int PositiveModulo(int a, int m) {
    const int r = a % m;
    return r < 0 ? r + m : r;
}

} // namespace

// Derives both rates whatever the sync switch says, so flipping the switch needs no new
// derivation.
void DerivePlayModeRate(PlayModeBlock& block) {
    block.freeRate = LookupCurve(block.rateControl, kFreeRateCurve);
    block.syncDivision = QuantiseSyncDivision(block.rateControl);
}

void LoadPlayMode(const std::uint16_t* data, int count, PlayModeBlock& block) {
    // Parameters start at the third word, so data must hold count + 2 words. Parameters beyond
    // count read as 0.
    auto word = [&](int p) { return p < count ? static_cast<std::int16_t>(data[p + 2]) : std::int16_t{0}; };
    block.partSwitch[0] = word(kPlayModePart0);
    block.partSwitch[1] = word(kPlayModePart1);
    block.pattern = word(kPlayModePattern);
    block.octave = word(kPlayModeOctave);
    block.syncSwitch = word(kPlayModeSync);
    // 16384 stands for 1.0, so a word of 8192 gives 0.5.
    block.rateControl = static_cast<float>(word(kPlayModeRate)) / 16384.0f;
    DerivePlayModeRate(block);
}

// Returns false for an unknown parameter and then leaves the block, display and kind untouched.
// Otherwise it writes both outputs, which must not be null.
bool SetPlayModeParameter(PlayModeBlock& block, int parameter, std::int16_t value, float* display, int* kind) {
    switch (parameter) {
    case kPlayModeParameter3: block.rawParameter3 = value; break;
    case kPlayModePart0: block.partSwitch[0] = value; break;
    case kPlayModePart1: block.partSwitch[1] = value; break;
    case kPlayModePattern: block.pattern = value; break;
    case kPlayModeOctave: block.octave = value; break;
    case kPlayModeRate:
        block.rateControl = static_cast<float>(value) / 16384.0f;
        DerivePlayModeRate(block);
        *display = block.syncSwitch != 0 ? block.syncDivision : block.freeRate;
        *kind = block.syncSwitch != 0 ? kDisplayTempoFactor : kDisplayBpm;
        return true;
    case kPlayModeSync:
        block.syncSwitch = value;
        *display = static_cast<float>(value);
        *kind = kDisplayNoText;
        return true;
    default:
        return false;
    }
    *display = static_cast<float>(value);
    *kind = kDisplayChoice;
    return true;
}

std::int64_t ArpStepPeriod(const PlayModeBlock& block, float tempo, float sampleRate) {
    const double sr = sampleRate;
    const double t = std::isfinite(tempo) && tempo > 0.0f ? tempo : 0.0;
    double samples = 0.0;
    if (block.syncSwitch != 0) {
        // A division of zero or more counts steps per beat, a negative one beats per step. At 120
        // BPM and 48000 Hz, 2 gives 12000 samples and -2 gives 48000.
        const double d = block.syncDivision;
        const double stepsPerSample = d >= 0.0 ? d * t / 60.0 / sr : (1.0 / 60.0) / -d * t / sr;
        if (stepsPerSample > 0.0)
            samples = 1.0 / stepsPerSample;
    } else if (block.freeRate > 0.0f) {
        samples = sr / block.freeRate * 60.0;
    }
    // Written as a negation so that NaN fails too. The upper limit keeps the integer conversion in
    // range; 0 means there is no usable period.
    if (!(samples >= 1.0) || !std::isfinite(samples) || samples > 9.0e15)
        return 0;
    return static_cast<std::int64_t>(samples);
}

void Arpeggiator::Reset() {
    for (int s = 0; s < kArpSlots; ++s) {
        slotKeys[s] = 0;
        slotVelocities[s] = 0;
    }
    heldCount = 0;
    previousHeldCount = 0;
    lastNote = -1;
    sampleAccumulator = 0;
    startPending = false;
    Rebuild();
    RestartPattern();
}

void Arpeggiator::RestartPattern() {
    octaveIndex = 0;
    direction = 1;
    // One before the first key, so the upward patterns start at 0 and the downward one wraps to
    // the last key.
    position = -1;
    firstStep = true;
}

// Packs by slot, not by pitch. With slots 60, free, 67 the list is 60, 67, and the next key goes
// between them.
void Arpeggiator::Rebuild() {
    int n = 0;
    for (int s = 0; s < kArpSlots; ++s) {
        if (slotVelocities[s] == 0)
            continue;
        heldKeys[n] = slotKeys[s];
        heldVelocities[n] = slotVelocities[s];
        ++n;
    }
    for (int k = n; k < kArpSlots; ++k) {
        heldKeys[k] = 0;
        heldVelocities[k] = 0;
    }
    orderedCount = n;
}

int Arpeggiator::OrderedIndexOfSlot(int slot) const {
    int index = 0;
    for (int s = 0; s < slot; ++s)
        if (slotVelocities[s] != 0)
            ++index;
    return index;
}

int Arpeggiator::NoteInput(int part, int status, int key, int velocity) {
    if (playMode == nullptr)
        return 0;
    // Part 0 is ignored when only the second part's switch is on.
    if (part == 0 && playMode->partSwitch[0] == 0 && playMode->partSwitch[1] != 0)
        return 0;
    // Accepts a full status byte or just its high nibble: 0x90 becomes 9.
    if (status > 0xF)
        status >>= 4;
    key &= 0xFF;
    velocity &= 0xFF;

    // The kernel clears the count on all-notes-off: the slots follow it.
    if (heldCount <= 0 && orderedCount > 0) {
        for (int s = 0; s < kArpSlots; ++s)
            slotKeys[s] = slotVelocities[s] = 0;
        heldCount = 0;
        RestartPattern();
    }

    if (status == 9 && velocity != 0) {
        bool held = false;
        int free = -1;
        for (int s = 0; s < kArpSlots; ++s) {
            if (slotVelocities[s] != 0 && slotKeys[s] == key)
                held = true;
            else if (slotVelocities[s] == 0 && free < 0)
                free = s;
        }
        // A key already held changes neither the count nor its velocity.
        if (held)
            return 0;
        if (free >= 0) {
            const int index = OrderedIndexOfSlot(free);
            slotKeys[free] = static_cast<std::uint8_t>(key);
            slotVelocities[free] = static_cast<std::uint8_t>(velocity);
            ++heldCount;
            // Keeps the same note current: at position 1, a key inserted at index 1 moves it to 2.
            if (index <= position)
                ++position;
            if (heldCount == 1) {
                if (context != nullptr)
                    stepPeriod = static_cast<float>(ArpStepPeriod(*playMode, context->tempo, context->sampleRate));
                // The first step of a new chord plays in the next block, not after an idle backlog.
                sampleAccumulator = kStartNow;
                startPending = true;
            }
        }
    } else if (status == 8 || velocity == 0) {
        for (int s = 0; s < kArpSlots; ++s) {
            if (slotVelocities[s] == 0 || slotKeys[s] != key)
                continue;
            const int index = OrderedIndexOfSlot(s);
            if (heldCount > 0)
                --heldCount;
            slotKeys[s] = 0;
            slotVelocities[s] = 0;
            // Stepping back lets an upward pattern continue with the key that followed the removed
            // one.
            if (index <= position)
                --position;
            if (heldCount == 0)
                RestartPattern();
            break;
        }
    }

    Rebuild();
    if (position >= heldCount)
        position = -1;
    return 0;
}

std::uint32_t Arpeggiator::NextRandom() {
    randomState = randomState * 196314165u + 907633515u;
    return randomState;
}

bool Arpeggiator::Step(int& key, int& velocity) {
    if (startPending) {
        startPending = false;
        sampleAccumulator = 0;
    }
    // The kernel may clear heldCount before the slots are emptied; the smaller count then silences
    // the pattern.
    const int n = heldCount < orderedCount ? heldCount : orderedCount;
    if (n <= 0 || playMode == nullptr)
        return false;
    const int octaves = Clamp(playMode->octave, 0, 3) + 1;
    const int pattern = Clamp(playMode->pattern, kArpUp, kArpRandom);
    octaveIndex = Clamp(octaveIndex, 0, octaves - 1);

    switch (pattern) {
    case kArpUp:
        ++position;
        if (position >= n) {
            position = 0;
            octaveIndex = (octaveIndex + 1) % octaves;
        }
        break;
    case kArpDown:
        if (!firstStep)
            --position;
        // On the first step this picks the last key of the top octave, as octaveIndex goes from 0
        // to -1 and wraps.
        if (position < 0) {
            --octaveIndex;
            position = n - 1;
            if (octaveIndex < 0)
                octaveIndex = octaves - 1;
        }
        break;
    case kArpUpDown:
        position += direction;
        if (position < 0 || position >= n) {
            // Turning at the top skips the end note, so it does not sound twice: three keys in one
            // octave play 0, 1, 2, 1, 0, 1.
            if (position >= n && octaveIndex == octaves - 1) {
                direction = -direction;
                position -= 2;
            }
            // With one key and one octave both turns happen in the same step, and the wrap below
            // returns to position 0.
            if (position < 0 && octaveIndex == 0) {
                direction = -direction;
                position += 2;
            }
            if (position >= n) {
                octaveIndex = (octaveIndex + 1) % octaves;
                position = 0;
            } else if (position < 0 && direction == -1) {
                octaveIndex = PositiveModulo(octaveIndex - 1, octaves);
                position = n - 1;
            }
        }
        break;
    default: {
        const auto r1 = static_cast<std::int32_t>(NextRandom());
        const auto r2 = static_cast<std::int32_t>(NextRandom());
        // The signed draw scales to -1 up to but not including 1, then to 0 up to n, so truncation
        // gives 0 to n - 1. A draw of 0 with four keys gives 2.
        position = static_cast<int>((static_cast<double>(r1) * 0x1p-31 + 1.0) * n * 0.5);
        octaveIndex = static_cast<int>((static_cast<double>(r2) * 0x1p-31 + 1.0) * 0.5 * octaves);
        break;
    }
    }
    position = Clamp(position, 0, n - 1);
    octaveIndex = Clamp(octaveIndex, 0, octaves - 1);

    key = heldKeys[position] + 12 * octaveIndex;
    velocity = heldVelocities[position];
    firstStep = false;
    return true;
}

} // namespace halcyonx
