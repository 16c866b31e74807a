// recording-probe: makes and reads recording folders so that outside tools
// (xxd, xmllint) can check them.
//   create DIR --channel CODE:RATE ... --seconds N
//   append DIR --seconds N
//   info DIR
// Every result is checked: the first failure ends the run with its reason.
// Exit codes: 0 done, 1 the recording failed, 2 usage (nothing written).

#include "buffer/CFileErrorReporter.h"
#include "buffer/CKXBuffer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using QEL::VY7::Buffer::CFileErrorReporter;
using QEL::VY7::Buffer::CKXBuffer;
using QEL::VY7::Buffer::FileDataHead;

namespace {

// Command line front end over CKXBuffer. main picks the command; Create and Append collect one
// head per channel, open the store in their own mode and pass it to Record, which has WriteSeconds
// generate the samples, then flushes and closes. Info only opens for reading and prints. File
// errors arrive apart from return values, through a handler that sets g_fileFailed, so the handler
// must be installed before a store is opened and the writing code tests the flag as well. Each
// command returns the exit code of the program.
constexpr long kMaxSeconds = 10L * 24 * 3600;

const char kUsage[] = "usage: recording-probe create DIR --channel CODE:RATE ... --seconds N\n"
                      "       recording-probe append DIR --seconds N\n"
                      "       recording-probe info DIR\n"
                      "CODE 1 to 65535, RATE 1 to 65535 samples per second, N up to 864000.\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

int Failed(const std::string& what) {
    std::fprintf(stderr, "recording-probe: %s\n", what.c_str());
    return 1;
}

// File errors of the store end the run; the first of each kind is shown.
bool g_fileFailed = false;

// The flag is never cleared in this program, so one error is enough to stop a later step. An error
// number of 0 has no system text and is shown as a short transfer; repeats is 0 for the first
// report of a kind and a count afterwards.
void ShowFileError(const std::filesystem::path& file, const char* operation, int error, int repeats) {
    g_fileFailed = true;
    const char* reason = error != 0 ? std::strerror(error) : "short transfer";
    if (repeats == 0)
        std::fprintf(stderr, "recording-probe: %s: %s failed: %s\n", file.c_str(), operation, reason);
    else
        std::fprintf(stderr, "recording-probe: %s: %s failed %d more times: %s\n", file.c_str(), operation,
                     repeats, reason);
}

// The end pointer must reach the terminator, so "12x" fails, and the length test rejects "", for
// which strtol would give 0. Numbers too large for long are clamped by strtol and then fall
// outside the range. value is overwritten even when the result is false.
bool ParseInt(const std::string& text, long minimum, long maximum, long& value) {
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && end != nullptr && *end == '\0' && value >= minimum && value <= maximum;
}

// A sawtooth per channel so that every second's samples differ. Empty when all
// seconds were taken, else the reason the store refused one.
std::string WriteSeconds(CKXBuffer& rec, int firstSecond, int seconds) {
    int count = 0;
    const std::uint32_t* config = rec.GetChannelConfig(count);
    // The entries are copied, so the loop does not depend on the store's own array while it
    // writes.
    std::vector<std::uint32_t> channels(config, config + count);
    for (int s = firstSecond; s < firstSecond + seconds; ++s) {
        // The cast comes before the multiplication; in a 32-bit int the product would run out
        // after second 2147483.
        rec.WriteTime(s, static_cast<std::int64_t>(s) * 1000);
        for (std::uint32_t entry : channels) {
            // An entry holds the rate in its upper 16 bits and the channel code in its lower 16:
            // 0x00C80003 is channel 3 at 200 samples per second.
            const int rate = static_cast<int>(entry >> 16);
            std::vector<unsigned char> bytes;
            for (int i = 0; i < rate; ++i) {
                // The count runs on across seconds: at rate 200, sample 5 of second 2 is 405
                // (0x0195), stored low byte first as 95 01. After 65535 the value starts again at
                // 0.
                const int v = (s * rate + i) & 0xFFFF;
                bytes.push_back(static_cast<unsigned char>(v & 0xFF));
                bytes.push_back(static_cast<unsigned char>(v >> 8));
            }
            if (!rec.WriteData(entry & 0xFFFF, bytes.data(), static_cast<int>(bytes.size())))
                return "channel " + std::to_string(entry & 0xFFFF) + " refused second " + std::to_string(s);
        }
        // File errors reach this loop only through the handler, so the flag is tested once per
        // second, after its channels. The message names the second in progress when the flag was
        // seen.
        if (g_fileFailed)
            return "the recording files refused second " + std::to_string(s);
    }
    return {};
}

// Writes, flushes to the disk and closes; the first failure is the result.
int Record(CKXBuffer& rec, const std::string& dir, int firstSecond, int seconds) {
    std::string failure = WriteSeconds(rec, firstSecond, seconds);
    // A failed write skips the flush, which keeps the first reason. The flag is tested after Flush
    // has run, so errors reported during the flush count too. With 0 seconds nothing is written,
    // but the flush still happens.
    if (failure.empty() && (!rec.Flush(1) || g_fileFailed))
        failure = "the recording could not be flushed to the disk";
    rec.Close();
    return failure.empty() ? 0 : Failed(dir + ": " + failure);
}

// All arguments are parsed before the store is opened, which is what lets a usage error leave the
// disk untouched. Channels add up in the order given, while a repeated --seconds replaces the
// earlier one.
int Create(const std::string& dir, int argc, char** argv) {
    std::vector<FileDataHead> heads;
    // -1 marks a missing --seconds, because 0 is a valid length.
    long seconds = -1;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--channel" && i + 1 < argc) {
            const std::string spec = argv[++i];
            const auto colon = spec.find(':');
            long code = 0;
            long rate = 0;
            // The colon test must come first: without a colon, colon + 1 wraps to 0 and the whole
            // text would be read as the rate. "3:200" gives code 3 and rate 200; "3:200:1" fails
            // on the text after 200.
            if (colon == std::string::npos || !ParseInt(spec.substr(0, colon), 1, 0xFFFF, code) ||
                !ParseInt(spec.substr(colon + 1), 1, 0xFFFF, rate))
                return Usage();
            FileDataHead h;
            h.version = 2;
            h.timeKind = 3;
            h.deviceType = 1;
            h.dataID = static_cast<std::uint32_t>(code);
            h.frequency = static_cast<std::uint16_t>(rate);
            // Must agree with WriteSeconds, which pushes two bytes per sample.
            h.bytesPerSample = 2;
            h.convertCoef = 1.0;
            h.zoom = 1.0;
            h.digitalMax = h.digitalMin = h.physicalMax = h.physicalMin = -1;
            h.SetLabel("CH" + std::to_string(code));
            // A constant instead of the clock, so this part of the head is the same in every run.
            h.deviceStartTime = {2024, 3, 1, 22, 0, 0, 5};
            h.localStartTime = h.deviceStartTime;
            heads.push_back(h);
        } else if (arg == "--seconds" && i + 1 < argc) {
            if (!ParseInt(argv[++i], 0, kMaxSeconds, seconds))
                return Usage();
        } else {
            return Usage();
        }
    }
    if (heads.empty() || seconds < 0)
        return Usage();
    CKXBuffer rec(0, 60, 0);
    if (!rec.Open(dir, CKXBuffer::kModeCreate, heads.data(), static_cast<unsigned>(heads.size())))
        return Failed("cannot create " + dir + ": " + rec.GetErrorText());
    return Record(rec, dir, 0, static_cast<int>(seconds));
}

// Appending needs the stored heads; a read-only pass collects them first.
int Append(const std::string& dir, int argc, char** argv) {
    long seconds = -1;
    // The argument count is tested first, since argv[3] and argv[4] are read right after it.
    if (argc != 5 || std::string(argv[3]) != "--seconds" || !ParseInt(argv[4], 0, kMaxSeconds, seconds))
        return Usage();
    std::vector<FileDataHead> heads;
    int stored = 0;
    {
        // The block ends the reader's life before the same folder is opened for appending. Heads
        // are copied by value, so none of them refers to the reader afterwards.
        CKXBuffer reader(0, 0, 0);
        if (!reader.Open(dir, CKXBuffer::kModeRead, nullptr, 0))
            return Failed("cannot read " + dir + ": " + reader.GetErrorText());
        int count = 0;
        const std::uint32_t* config = reader.GetChannelConfig(count);
        for (int i = 0; i < count; ++i) {
            const FileDataHead* h = reader.GetChannelFileHead(config[i] & 0xFFFF);
            if (h == nullptr)
                return Failed("cannot read the head of channel " + std::to_string(config[i] & 0xFFFF) +
                              " in " + dir);
            heads.push_back(*h);
        }
        if (heads.empty())
            return Failed(dir + " holds no channel to append to");
    }
    CKXBuffer rec(0, 60, 0);
    if (!rec.Open(dir, CKXBuffer::kModeAppend, heads.data(), static_cast<unsigned>(heads.size())))
        return Failed("cannot append to " + dir + ": " + rec.GetErrorText());
    // The stored length is also the number of the first new second: with 120 stored, appending 30
    // writes seconds 120 to 149.
    rec.GetDeviceTime(stored); // after the alignment of the append
    return Record(rec, dir, stored, static_cast<int>(seconds));
}

int Info(const std::string& dir) {
    CKXBuffer rec(0, 0, 0);
    if (!rec.Open(dir, CKXBuffer::kModeRead, nullptr, 0))
        return Failed("cannot read " + dir + ": " + rec.GetErrorText());
    int seconds = 0;
    rec.GetDeviceTime(seconds);
    int count = 0;
    const std::uint32_t* config = rec.GetChannelConfig(count);
    std::printf("seconds %d\nchannels %d\n", seconds, count);
    for (int i = 0; i < count; ++i) {
        const std::uint32_t code = config[i] & 0xFFFF;
        const FileDataHead* h = rec.GetChannelFileHead(code);
        std::printf("channel %u rate %u bytes-per-second %d label %s\n", code, config[i] >> 16,
                    rec.GetChannelDataBytesPerSecond(code), h != nullptr ? h->GetLabel().c_str() : "");
    }
    // printf output may still sit in the buffer, so a full disk or closed pipe can show only here;
    // it then gives exit code 1.
    return std::fflush(stdout) == 0 ? 0 : Failed("cannot write the report");
}

} // namespace

int main(int argc, char** argv) {
    // Help is looked for in every position before anything else, so "create DIR --help" prints the
    // usage and creates nothing.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    if (argc < 3)
        return Usage();
    const std::string command = argv[1];
    const std::string dir = argv[2];
    // A leading dash means DIR was left out; otherwise "create --channel 1:200" would take the
    // option as the folder name.
    if (dir.empty() || dir[0] == '-')
        return Usage();
    CFileErrorReporter::SetHandler(ShowFileError);
    if (command == "create")
        return Create(dir, argc, argv);
    if (command == "append")
        return Append(dir, argc, argv);
    if (command == "info" && argc == 3)
        return Info(dir);
    return Usage();
}
