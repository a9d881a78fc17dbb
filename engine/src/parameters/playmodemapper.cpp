/*
 * Keeps the play mode in the kernel program's fields and turns changes to it into key ranges for
 * the two parts. A new multi mode, or a new split key in split mode, switches both programs off,
 * rewrites the ranges in the part table, sends the table and switches programs back on. Poly and
 * arpeggiator mode can clear one another, so a write to one ends by telling the table's listener
 * about the other. Host writes come in through ApplyWrite, which drops repeats of a poly or
 * arpeggiator mode already held.
 */
#include "playmodemapper.h"

#include "engine/src/kernel/kernelprogram.h"
#include "parametertable.h"

#include <cmath>
#include <cstdint>

using halcyonx::HalcyonKernelProgram;

namespace {

constexpr int kPartTableSlot = 33;
// Words of the part table array holding each part's lowest and highest key.
constexpr int kLowKeyWord[2] = {15, 25};
// The higher index of each part, so SetKeyRange checks only this one against the array's size.
constexpr int kHighKeyWord[2] = {16, 26};

constexpr const char* kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// Drops the fraction and keeps the low 16 bits: 60.9 gives 60, 40000 gives -25536. NaN fails both
// comparisons and gives 0, as does a value outside the 32-bit range.
std::int16_t TruncToInt16(float value) {
    const double t = std::trunc(static_cast<double>(value));
    if (!(t > -2147483648.0 && t < 2147483648.0))
        return 0;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::int64_t>(t) & 0xFFFF));
}

} // namespace

PlayModeMapper::PlayModeMapper(HalcyonParameters* table, HalcyonKernelProgram* kernelProgram)
    : mTable(table), mKernelProgram(kernelProgram) {}

void PlayModeMapper::SetKeyRange(int part, int lowest, int highest) {
    int count = 0;
    std::uint16_t* words = mKernelProgram->GetModuleParameters(0, kPartTableSlot, &count);
    if (words == nullptr || count <= kHighKeyWord[part])
        return;
    words[kLowKeyWord[part]] = static_cast<std::uint16_t>(lowest);
    words[kHighKeyWord[part]] = static_cast<std::uint16_t>(highest);
}

// Program 1 from the split key up, program 2 below it. The kernel keeps key
// ranges as bytes, so a split key at or beyond an end of the keyboard (the
// processor hands over -1 to 96) gives the other part an empty range (1..0)
// rather than a wrapped one that would cover every key.
void PlayModeMapper::SplitRanges() {
    const int split = mKernelProgram->splitKey;
    if (split <= 0) {
        SetKeyRange(0, 0, 127);
        SetKeyRange(1, 1, 0);
    } else if (split > 127) {
        SetKeyRange(0, 1, 0);
        SetKeyRange(1, 0, 127);
    } else {
        // Split key 60 gives part 0 the keys 60 to 127 and part 1 the keys 0 to 59. The key is at
        // least 1 here, so split - 1 cannot fall below 0.
        SetKeyRange(0, split, 127);
        SetKeyRange(1, 0, split - 1);
    }
}

void PlayModeMapper::SendPartTable() {
    mKernelProgram->SendModuleData(0, kPartTableSlot);
}

void PlayModeMapper::Notify(int id) {
    // -1 fails the table's value >= 0 test, so the stored value stays while the listener is still
    // called.
    if (mTable != nullptr)
        mTable->SetParameterValue(id, -1.0f);
}

void PlayModeMapper::Apply(int id, float value) {
    HalcyonKernelProgram& kp = *mKernelProgram;
    if (id == kMultiMode) {
        const int m = Nearest(2.0 * static_cast<double>(value));
        kp.multiMode = m;
        if (m == 0 || m == 1) {
            if (kp.splitKey > 127 || kp.splitKey < 0)
                kp.splitKey = 60;
            // Both programs go off before the ranges change. In single mode program 2 then stays
            // off and its range is left as it was.
            kp.ProgramOff(1);
            kp.ProgramOff(2);
            SetKeyRange(0, 0, 127);
            if (m == 1)
                SetKeyRange(1, 0, 127);
            SendPartTable();
            kp.ProgramOn(1);
            if (m == 1)
                kp.ProgramOn(2);
        } else if (m == 2) {
            kp.ProgramOff(1);
            kp.ProgramOff(2);
            SplitRanges();
            SendPartTable();
            kp.ProgramOn(1);
            kp.ProgramOn(2);
            if (kp.polyMode == 0)
                kp.polyMode = 3;
        }
        // Outside split mode a running arpeggiator clears poly mode; split mode lets both stand.
        if (kp.arpMode > 0 && kp.multiMode != 2)
            kp.polyMode = 0;
        kp.ApplyPlayMode();
        kp.UpdateKeyColors();
        Notify(kPolyMode);
        Notify(kArpMode);
        return;
    }
    if (id == kSplitKey) {
        // The key is stored in every mode but moves the ranges only in split mode; a later switch
        // to split reads it from here.
        kp.splitKey = TruncToInt16(value);
        if (kp.multiMode == 2) {
            kp.ProgramOff(1);
            kp.ProgramOff(2);
            SplitRanges();
            SendPartTable();
            kp.ProgramOn(1);
            kp.ProgramOn(2);
            kp.UpdateKeyColors();
        }
        return;
    }
    if (id == kArpMode) {
        const int n = Nearest(4.0 * static_cast<double>(value));
        kp.arpMode = n;
        if (n > 0 && kp.multiMode != 2)
            kp.polyMode = 0;
        kp.ApplyPlayMode();
        Notify(kPolyMode);
        return;
    }
    // Poly mode (and any other id).
    const int n = Nearest(4.0 * static_cast<double>(value));
    kp.polyMode = n;
    if (n > 0)
        kp.arpMode = 0;
    kp.ApplyPlayMode();
    Notify(kArpMode);
}

void PlayModeMapper::ApplyWrite(int id, float value, float previous) {
    const HalcyonKernelProgram& kp = *mKernelProgram;
    const int n = Nearest(4.0 * static_cast<double>(value));
    // In split mode poly 3 and arpeggiator 2 can stand together. A host resending 0.75 for poly
    // gives 3 again and stops here, whereas Apply would set the arpeggiator to 0.
    if ((id == kPolyMode && n == kp.polyMode) || (id == kArpMode && n == kp.arpMode))
        return;
    ParameterMapper::ApplyWrite(id, value, previous);
}

float PlayModeMapper::GetValue(int id) {
    const HalcyonKernelProgram& kp = *mKernelProgram;
    switch (id) {
    case kMultiMode:
        return static_cast<float>(kp.multiMode) * 0.5f;
    case kSplitKey:
        return static_cast<float>(kp.splitKey);
    case kPolyMode:
        return static_cast<float>(kp.polyMode) * 0.25f;
    case kArpMode:
        return static_cast<float>(kp.arpMode) * 0.25f;
    default:
        return kNoValue;
    }
}

std::string PlayModeMapper::GetKey(int id) const {
    switch (id) {
    case kMultiMode:
        return "MultiMod";
    case kSplitKey:
        return "SplitKey";
    case kPolyMode:
        return "PolyMod";
    case kArpMode:
        return "ArpegMod";
    default:
        return ParameterMapper::GetKey(id);
    }
}

std::string PlayModeMapper::NoteName(int key) {
    key = key < 0 ? 0 : (key > 127 ? 127 : key);
    return std::string(kNoteNames[key % 12]) + std::to_string(key / 12 - 1);
}

std::string PlayModeMapper::ValueToText(int id, float value) const {
    if (id == kSplitKey) {
        const double t = std::trunc(static_cast<double>(value));
        // Limited before the cast, since casting NaN or a value too large for int is undefined.
        // 59.9 becomes key 59, shown as B3.
        const int key = std::isnan(t) ? 0 : (t < 0.0 ? 0 : (t > 127.0 ? 127 : static_cast<int>(t)));
        return NoteName(key);
    }
    return FormatFixed(value, 3);
}
