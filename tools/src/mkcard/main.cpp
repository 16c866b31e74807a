// mkcard: synthetic recorder card images with known content, for tests.
//   mkcard sd --out DIR [--model J8|J8Plus|J8Elite|J8Pro] [--records N] [--seconds S]
//             [--files F --file-size BYTES] [--wrap] [--open-last] [--damage SECOND]
//             [--jump SECOND:DELTA] [--back SECOND] [--erase-entry NUMBER] [--seed N]
//   mkcard tf --variant A|B|C --out DIR [--records N] [--seconds S] [--first-number K] [--wrap]
//             [--overwritten] [--seed N]
//   mkcard old --out FILE [--duration S] [--types LIST] [--seed N]
// Exit codes: 0 written, 1 not written, 2 usage.

#include "tools/src/mkcard/COldFileMaker.h"
#include "tools/src/mkcard/CSdCardMaker.h"
#include "tools/src/mkcard/CTfCardMaker.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace QEL::Tools::MkCard;

namespace {

// Serves both --help and wrong calls. The option names are spelled out again in RunSd, RunTf and
// RunOld, so a new option has to be added in both places.
const char* kUsage =
    "usage: mkcard sd --out DIR [--model J8|J8Plus|J8Elite|J8Pro] [--records N] [--seconds S]\n"
    "                 [--files F --file-size BYTES] [--wrap] [--open-last] [--damage SECOND]\n"
    "                 [--jump SECOND:DELTA] [--back SECOND] [--erase-entry NUMBER] [--seed N]\n"
    "       mkcard tf --variant A|B|C --out DIR [--records N] [--seconds S] [--first-number K]\n"
    "                 [--wrap] [--overwritten] [--seed N]\n"
    "       mkcard old --out FILE [--duration S] [--types LIST] [--seed N]\n"
    "                 (a description of an old-format file for the fake older-format reader;\n"
    "                 LIST: old channel types, a repeated type gives the next index)\n"
    "\n"
    "Writes a synthetic card image with known content and truth.json beside it.\n"
    "Faults apply to the newest record; --erase-entry overwrites the index entry of\n"
    "record NUMBER with 0xFF.\n";

// Takes a decimal number only if strtoll used up the whole text: "12x" and an empty text fail, and
// errno catches numbers too large for a long long. The limits are inclusive. value is set even
// when the result is false, so callers use it only after true.
bool Number(const char* text, long long minimum, long long maximum, long long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && value >= minimum && value <= maximum;
}

// Returns the exit code, so that a caller can print the help and leave in one statement.
int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// Reads the options from argv[2] on, flags first and then those with a value. Where Number refuses
// a value, the remaining names in the chain do not match either, so the last else turns it into a
// usage error. An option given twice keeps its later value.
int RunSd(int argc, char** argv) {
    SdOptions o;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        long long v = 0;
        if (arg == "--wrap") {
            o.wrap = true;
        } else if (arg == "--open-last") {
            o.openLast = true;
        } else if (!hasValue) {
            // Every option below reads argv[++i], so a last argument without a value has to stop
            // here. An unknown word in last place ends here too.
            return Usage();
        } else if (arg == "--out") {
            o.out = argv[++i];
        } else if (arg == "--model") {
            o.model = argv[++i];
        } else if (arg == "--records" && Number(argv[++i], 1, 65535, v)) {
            o.records = static_cast<int>(v);
        } else if (arg == "--seconds" && Number(argv[++i], 1, 1000000, v)) {
            o.seconds = static_cast<int>(v);
        } else if (arg == "--files" && Number(argv[++i], 1, 999, v)) {
            o.files = static_cast<int>(v);
        } else if (arg == "--file-size" && Number(argv[++i], 12800, 0xFFFFFFFFLL, v)) {
            o.fileSize = static_cast<std::uint64_t>(v);
        } else if (arg == "--damage" && Number(argv[++i], 0, 1000000, v)) {
            o.damage = static_cast<int>(v);
        } else if (arg == "--back" && Number(argv[++i], 2, 1000000, v)) {
            o.back = static_cast<int>(v);
        } else if (arg == "--erase-entry" && Number(argv[++i], 1, 65535, v)) {
            o.eraseEntry = static_cast<int>(v);
        } else if (arg == "--seed" && Number(argv[++i], 0, 1LL << 62, v)) {
            o.seed = static_cast<std::uint64_t>(v);
        } else if (arg == "--jump") {
            // "300:-5" gives second 300 and a change of -5. The text is cut at the first colon, so
            // "1:2:3" is refused because ":3" is left over after the second number.
            const std::string value = argv[++i];
            const std::size_t colon = value.find(':');
            long long at = 0;
            long long by = 0;
            if (colon == std::string::npos || !Number(value.substr(0, colon).c_str(), 1, 1000000, at) ||
                !Number(value.substr(colon + 1).c_str(), -100000, 100000, by))
                return Usage();
            o.jumpAt = static_cast<int>(at);
            o.jumpBy = static_cast<int>(by);
        } else {
            return Usage();
        }
    }
    // Only --out is required; the other options keep the defaults of SdOptions.
    if (o.out.empty())
        return Usage();
    return MakeSdCard(o);
}

// Works like RunSd, but also insists on --variant: TfOptions has a default letter, so the local
// flag records whether one was really given.
int RunTf(int argc, char** argv) {
    TfOptions o;
    bool variant = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        long long v = 0;
        if (arg == "--wrap") {
            o.wrap = true;
        } else if (arg == "--overwritten") {
            o.overwritten = true;
        } else if (!hasValue) {
            return Usage();
        } else if (arg == "--out") {
            o.out = argv[++i];
        } else if (arg == "--variant") {
            const std::string value = argv[++i];
            // Compares the whole text, so "AB" or a small "a" is refused before the first
            // character is taken.
            if (value != "A" && value != "B" && value != "C")
                return Usage();
            o.variant = value[0];
            variant = true;
        } else if (arg == "--records" && Number(argv[++i], 1, 10000, v)) {
            o.records = static_cast<int>(v);
        } else if (arg == "--seconds" && Number(argv[++i], 1, 1000000, v)) {
            o.seconds = static_cast<int>(v);
        } else if (arg == "--first-number" && Number(argv[++i], 0, 30000, v)) {
            // Each limit holds for its option alone. --first-number 30000 with --records 10000
            // passes here, and MakeTfCard then refuses the sum, which gives exit code 1 and not 2.
            o.firstNumber = static_cast<int>(v);
        } else if (arg == "--seed" && Number(argv[++i], 0, 1LL << 62, v)) {
            o.seed = static_cast<std::uint64_t>(v);
        } else {
            return Usage();
        }
    }
    if (o.out.empty() || !variant)
        return Usage();
    return MakeTfCard(o);
}

// Has no flags without a value, so one test ahead of the chain covers a missing value for every
// option.
int RunOld(int argc, char** argv) {
    OldOptions o;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        long long v = 0;
        if (i + 1 >= argc)
            return Usage();
        if (arg == "--out") {
            o.out = argv[++i];
        } else if (arg == "--duration" && Number(argv[++i], 1, 10000000, v)) {
            o.duration = static_cast<int>(v);
        } else if (arg == "--seed" && Number(argv[++i], 0, 1LL << 62, v)) {
            o.seed = static_cast<std::uint64_t>(v);
        } else if (arg == "--types") {
            // A list on the command line replaces what was there, and a second --types replaces
            // the first.
            o.types.clear();
            std::string list = argv[++i];
            std::size_t start = 0;
            // Cuts the list at its commas and keeps order and repeats: "1,4,4" gives 1, 4 and 4.
            // The test allows start to equal the size, so an empty list or a comma at the end
            // gives an empty item, which Number refuses.
            while (start <= list.size()) {
                const std::size_t comma = list.find(',', start);
                const std::string item =
                    list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                if (!Number(item.c_str(), 1, 255, v))
                    return Usage();
                o.types.push_back(static_cast<int>(v));
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
        } else {
            return Usage();
        }
    }
    if (o.out.empty())
        return Usage();
    return MakeOldFile(o);
}

} // namespace

// The first word picks the command and its function gives the exit code. Help is recognised only
// in this place; it goes to standard output with code 0, while wrong calls print the same text to
// standard error.
int main(int argc, char** argv) {
    if (argc < 2)
        return Usage();
    const std::string kind = argv[1];
    if (kind == "--help" || kind == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (kind == "sd")
        return RunSd(argc, argv);
    if (kind == "tf")
        return RunTf(argc, argv);
    if (kind == "old")
        return RunOld(argc, argv);
    return Usage();
}
