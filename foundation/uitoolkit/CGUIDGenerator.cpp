/*
 * Draws 16 bytes from the kernel, fixes the version and variant bits, and formats the result as a
 * braced GUID. Failure at either end gives an empty string, so callers must check for it.
 */
#include "foundation/uitoolkit/CGUIDGenerator.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sys/random.h>

namespace QEL::Util {

namespace {

bool FillRandom(std::uint8_t* bytes, std::size_t count) {
    std::size_t filled = 0;
    while (filled < count) {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // continues from what is filled.
        const ssize_t got = ::getrandom(bytes + filled, count - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace

std::string CGUIDGenerator::GeneratorGUID() {
    std::uint8_t bytes[16];
    if (!FillRandom(bytes, sizeof(bytes))) {
        return {};
    }
    // RFC 4122 version 4 and variant bits, in the 16-bit third field and the
    // first of the eight trailing bytes.
    const std::uint32_t data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                                (std::uint32_t{bytes[2]} << 8) | bytes[3];
    const unsigned data2 = (unsigned{bytes[4]} << 8) | bytes[5];
    // 0xABCD becomes 0x4BCD: the top digit is the version.
    const unsigned data3 = (((unsigned{bytes[6]} << 8) | bytes[7]) & 0x0FFFu) | 0x4000u;
    std::uint8_t* data4 = bytes + 8;
    // 0xFF becomes 0xBF, so the leading digit is 8, 9, A or B.
    data4[0] = static_cast<std::uint8_t>((data4[0] & 0x3F) | 0x80);

    char text[40];
    const int written =
        std::snprintf(text, sizeof(text), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                      static_cast<unsigned>(data1), data2, data3, data4[0], data4[1], data4[2], data4[3],
                      data4[4], data4[5], data4[6], data4[7]);
    // 32 digits, 4 dashes and 2 braces.
    if (written != 38) {
        return {};
    }
    return std::string(text, 38);
}

} // namespace QEL::Util
