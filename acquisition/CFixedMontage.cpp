/*
 * Builds a model's channel list from its own block, if it has one, followed by the tail that all
 * four indexes share. Table order becomes list order, and entries already in `ids` stay in front.
 */
#include "acquisition/CFixedMontage.h"

#include <array>

namespace QEL::DAq {

namespace {

// SpO2, Pulse Rate, BPI, Cpap, Flow, Flow-T, Snore, Chest, Abdomen, Pulse, Sound.
constexpr std::array<std::uint32_t, 11> kCommonTail = {21, 31, 19, 16, 6, 26, 18, 7, 8, 12, 27};
constexpr std::array<std::uint32_t, 3> kJ8Plus = {0x1312, 0x1112, 0x1612};
constexpr std::array<std::uint32_t, 7> kJ8Elite = {0x0A02, 0x0902, 0x0302, 0x0401, 0x0C0B, 0x0D0E, 0x1312};
constexpr std::array<std::uint32_t, 16> kJ8Pro = {0x0A02, 0x0902, 0x0302, 0x0702, 0x0502, 0x0401,
                                                  0x0801, 0x0601, 0x0C0B, 0x1902, 0x1B01, 0x1718,
                                                  0x0F10, 0x0D0E, 0x1312, 0x1112};

template <std::size_t N>
void Add(const std::array<std::uint32_t, N>& codes, std::vector<std::uint32_t>& ids) {
    ids.insert(ids.end(), codes.begin(), codes.end());
}

} // namespace

int GetFixedMontage(int index, std::vector<std::uint32_t>& ids) {
    switch (index) {
        case 0:
            break;
        case 1:
            Add(kJ8Plus, ids);
            break;
        case 2:
            Add(kJ8Elite, ids);
            break;
        case 3:
            Add(kJ8Pro, ids);
            break;
        default:
            return 0;
    }
    // Index 0 gets just these 11 ids; index 1 gets 3 + 11 = 14, index 2 gets 18 and index 3 gets
    // 27.
    Add(kCommonTail, ids);
    return 1;
}

} // namespace QEL::DAq
