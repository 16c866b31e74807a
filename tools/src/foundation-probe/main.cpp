// foundation-probe: prints results of the foundation libraries so that other
// tools can check them from outside (sha1sum, CRC calculators, the catalogue
// tables). A test aid; not shipped.

#include "foundation/devicemodels/DeviceModels.h"
#include "foundation/uitoolkit/CGUIDGenerator.h"
#include "foundation/uitoolkit/CSHA1.h"
#include "foundation/utility/CCRC.h"

#include <climits>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: foundation-probe crc16 [--init HEX] TEXT\n"
    "       foundation-probe sha1 FILE       (a regular file)\n"
    "       foundation-probe guid\n"
    "       foundation-probe label CODE      (channel label; CODE decimal or 0x-hex)\n"
    "       foundation-probe devname CODE    (device model name)\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

// Whole text as an unsigned number no larger than `maximum`.
std::optional<unsigned long> ParseNumber(std::string_view text, int base, unsigned long maximum) {
    // Without this test an empty text would skip the loop and come back as 0.
    if (text.empty()) {
        return std::nullopt;
    }
    unsigned long value = 0;
    for (char c : text) {
        // Stays -1 for a character that is no digit in this base, including a sign or a space, so
        // "-1" and " 1" are refused.
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0 || digit >= base) {
            return std::nullopt;
        }
        // For "1F" in base 16 the value goes 1, then 1 * 16 + 15 = 31.
        value = value * static_cast<unsigned long>(base) + static_cast<unsigned long>(digit);
        // Tested after each digit, not once at the end: the value is then at most `maximum` before
        // the next multiplication. With a 64-bit unsigned long and the largest limit used here,
        // 0xFFFFFFFF, the product cannot wrap, however long the text is.
        if (value > maximum) {
            return std::nullopt;
        }
    }
    return value;
}

// Asks for at least one character after the prefix. A bare "0x" is therefore read as decimal by
// ParseCode and refused at the 'x'.
bool HasHexPrefix(std::string_view text) {
    return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// Decimal, or hexadecimal after "0x".
std::optional<unsigned int> ParseCode(std::string_view text) {
    // The prefix decides the base: "10" is ten and "0x10" is sixteen. The limit of 32 bits makes
    // the cast below lossless.
    const auto value = HasHexPrefix(text) ? ParseNumber(text.substr(2), 16, 0xFFFFFFFFul)
                                          : ParseNumber(text, 10, 0xFFFFFFFFul);
    if (!value) {
        return std::nullopt;
    }
    return static_cast<unsigned int>(*value);
}

// `next` is the index of the first argument not yet used: 2 after the command, 4 once --init and
// its value are taken. The text must then be the last argument, so one with spaces has to be
// quoted in the shell.
int Crc16(int argc, char** argv) {
    unsigned short initial = 0;
    int next = 2;
    if (argc > next && std::string_view(argv[next]) == "--init") {
        if (argc <= next + 1) {
            return Usage();
        }
        std::string_view hex(argv[next + 1]);
        // The prefix is optional because --init is hexadecimal either way: "10" means 0x10 here,
        // while ParseCode would read it as ten.
        if (HasHexPrefix(hex)) {
            hex.remove_prefix(2);
        }
        const auto value = ParseNumber(hex, 16, 0xFFFF);
        if (!value) {
            std::fprintf(stderr, "foundation-probe: bad --init value '%s'\n", argv[next + 1]);
            return kExitUsage;
        }
        initial = static_cast<unsigned short>(*value);
        next += 2;
    }
    if (argc != next + 1) {
        return Usage();
    }
    const std::string_view text(argv[next]);
    // The CRC function takes its length as an int, so a longer text is refused before the cast
    // could change its size.
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        return Usage();
    }
    const unsigned short crc = QEL::Util::CCRC::GetCRC1021H(
        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()), initial);
    // Four digits with leading zeros, so a CRC of 0x1D prints as 001D and compares directly with
    // other tools' output.
    std::printf("%04X\n", crc);
    return 0;
}

int Sha1(int argc, char** argv) {
    if (argc != 3) {
        return Usage();
    }
    std::error_code error;
    // The overload with an error code does not throw; a missing path or a directory simply gives
    // false. This is a failure of the run (1), not bad usage (2).
    if (!std::filesystem::is_regular_file(argv[2], error)) {
        std::fprintf(stderr, "foundation-probe: '%s' is not a regular file\n", argv[2]);
        return kExitFailure;
    }
    const std::string digest = QEL::Util::CSHA1::GetFileSHA1String(argv[2]);
    // An empty digest is taken as a read failure, which can still happen for a regular file, for
    // example without read permission.
    if (digest.empty()) {
        std::fprintf(stderr, "foundation-probe: cannot read '%s'\n", argv[2]);
        return kExitFailure;
    }
    std::printf("%s\n", digest.c_str());
    return 0;
}

int Guid(int argc) {
    if (argc != 2) {
        return Usage();
    }
    const std::string guid = QEL::Util::CGUIDGenerator::GeneratorGUID();
    if (guid.empty()) {
        std::fputs("foundation-probe: no GUID could be made\n", stderr);
        return kExitFailure;
    }
    std::printf("%s\n", guid.c_str());
    return 0;
}

// Shared by label and devname, which differ only in the lookup function passed in by main. The
// code is parsed before the lookup is called, so a malformed number never reaches the tables.
int Catalogue(int argc, char** argv, const char* (*lookup)(unsigned int)) {
    if (argc != 3) {
        return Usage();
    }
    const auto code = ParseCode(argv[2]);
    if (!code) {
        std::fprintf(stderr, "foundation-probe: bad code '%s'\n", argv[2]);
        return kExitUsage;
    }
    std::printf("%s\n", lookup(*code));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return Usage();
    }
    const std::string_view command(argv[1]);
    if (command == "--help" || command == "-h") {
        std::fputs(kUsage, stdout);
        // Output to a file or pipe is buffered, so a write error may show only at the flush; a
        // full disk then gives 1 instead of a false success.
        return std::fflush(stdout) == 0 ? 0 : kExitFailure;
    }
    if (command == "crc16") {
        return Crc16(argc, argv);
    }
    if (command == "sha1") {
        return Sha1(argc, argv);
    }
    if (command == "guid") {
        return Guid(argc);
    }
    if (command == "label") {
        return Catalogue(argc, argv, GetChannelLabel);
    }
    if (command == "devname") {
        return Catalogue(argc, argv, GetDeviceName);
    }
    return Usage();
}
