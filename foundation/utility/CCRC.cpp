#include "foundation/utility/CCRC.h"

#include <array>
#include <cstdint>

namespace QEL::Util {

namespace {

using Tables = std::array<std::array<std::uint16_t, 256>, 8>;

// tables[0] is the byte table of the polynomial; tables[k][x] is the register
// after byte x followed by k zero bytes, so eight bytes fold in one step
// (slicing-by-8). The live stream of a night checks every frame it receives.
constexpr Tables MakeTables() {
    Tables tables{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t r = static_cast<std::uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            r = static_cast<std::uint16_t>((r & 0x8000) != 0 ? (r << 1) ^ 0x1021 : r << 1);
        tables[0][i] = r;
    }
    for (int k = 1; k < 8; ++k) {
        for (unsigned i = 0; i < 256; ++i) {
            const std::uint16_t prev = tables[k - 1][i];
            tables[k][i] = static_cast<std::uint16_t>((prev << 8) ^ tables[0][prev >> 8]);
        }
    }
    return tables;
}

constexpr Tables kTables = MakeTables();
static_assert(kTables[0][1] == 0x1021 && kTables[0][2] == 0x2042 && kTables[0][3] == 0x3063);

} // namespace

unsigned short CCRC::GetCRC1021H(const unsigned char* data, int length, unsigned short initial) {
    std::uint16_t r = initial;
    if (data == nullptr || length <= 0)
        return r;
    int i = 0;
    for (; i + 8 <= length; i += 8) {
        const unsigned char* d = data + i;
        r = static_cast<std::uint16_t>(kTables[7][(d[0] ^ (r >> 8)) & 0xFF] ^ kTables[6][(d[1] ^ r) & 0xFF] ^
                                       kTables[5][d[2]] ^ kTables[4][d[3]] ^ kTables[3][d[4]] ^
                                       kTables[2][d[5]] ^ kTables[1][d[6]] ^ kTables[0][d[7]]);
    }
    for (; i < length; ++i)
        r = static_cast<std::uint16_t>((r << 8) ^ kTables[0][(data[i] ^ (r >> 8)) & 0xFF]);
    return r;
}

} // namespace QEL::Util
