#include "foundation/utility/CCRC.h"

#include <array>
#include <cstdint>

namespace QEL::Util {

namespace {

constexpr std::array<std::uint16_t, 256> MakeTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t r = static_cast<std::uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            r = static_cast<std::uint16_t>((r & 0x8000) != 0 ? (r << 1) ^ 0x1021 : r << 1);
        table[i] = r;
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kTable = MakeTable();
static_assert(kTable[1] == 0x1021 && kTable[2] == 0x2042 && kTable[3] == 0x3063);

} // namespace

unsigned short CCRC::GetCRC1021H(const unsigned char* data, int length, unsigned short initial) {
    std::uint16_t r = initial;
    if (data == nullptr)
        return r;
    for (int i = 0; i < length; ++i)
        r = static_cast<std::uint16_t>((r << 8) ^ kTable[(data[i] ^ (r >> 8)) & 0xFF]);
    return r;
}

} // namespace QEL::Util
