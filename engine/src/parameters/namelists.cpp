#include "namelists.h"

namespace HalcyonLists {

namespace {
constexpr int kChorus[] = {250, 251, 252, 253, 254, 255, 256, 257, 258, 259, 318, 319, 320};
constexpr int kDistortion[] = {270, 271, 272, 273, 274, 275, 276, 277, 278, 279, 321};
constexpr int kParamEq[] = {290, 291, 292, 293, 294, 295, 296, 297, 298, 299, 323, 324, 325, 326, 327};
constexpr int kPhaser[] = {300, 301, 302, 303, 304, 305, 306, 307, 308, 309, 328, 329, 330, 331};
constexpr int kRingMod[] = {310, 311, 312, 313, 314, 315, 316, 317, 332};
} // namespace

std::span<const int> EffectOptionIds(int type) {
    switch (type) {
    case 1: return kChorus;
    case 2: return kDistortion;
    case 3: return kParamEq;
    case 4: return kPhaser;
    case 5: return kRingMod;
    default: return {};
    }
}

std::string KeyText(int key) {
    if (key < 0)
        key = 0;
    if (key > 127)
        key = 127;
    return std::string(kNoteNames[static_cast<std::size_t>(key % 12)]) + std::to_string(key / 12 - 1);
}

} // namespace HalcyonLists
