// recording-probe: makes and reads recording folders so that outside tools
// (xxd, xmllint) can check them.
//   create DIR --channel CODE:RATE ... --seconds N
//   append DIR --seconds N
//   info DIR
// Exit codes: 0 done, 1 the recording failed, 2 usage.

#include "buffer/CKXBuffer.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using QEL::VY7::Buffer::CKXBuffer;
using QEL::VY7::Buffer::FileDataHead;

namespace {

int Usage() {
    std::fprintf(stderr, "usage: recording-probe create DIR --channel CODE:RATE ... --seconds N\n"
                         "       recording-probe append DIR --seconds N\n"
                         "       recording-probe info DIR\n");
    return 2;
}

bool ParseInt(const std::string& text, long minimum, long maximum, long& value) {
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && end != nullptr && *end == '\0' && value >= minimum && value <= maximum;
}

// A sawtooth per channel so that every second's samples differ.
void WriteSeconds(CKXBuffer& rec, int firstSecond, int seconds) {
    int count = 0;
    const std::uint32_t* config = rec.GetChannelConfig(count);
    std::vector<std::uint32_t> channels(config, config + count);
    for (int s = firstSecond; s < firstSecond + seconds; ++s) {
        rec.WriteTime(s, static_cast<std::int64_t>(s) * 1000);
        for (std::uint32_t entry : channels) {
            const int rate = static_cast<int>(entry >> 16);
            std::vector<unsigned char> bytes;
            for (int i = 0; i < rate; ++i) {
                const int v = (s * rate + i) & 0xFFFF;
                bytes.push_back(static_cast<unsigned char>(v & 0xFF));
                bytes.push_back(static_cast<unsigned char>(v >> 8));
            }
            rec.WriteData(entry & 0xFFFF, bytes.data(), static_cast<int>(bytes.size()));
        }
    }
}

int Create(const std::string& dir, int argc, char** argv) {
    std::vector<FileDataHead> heads;
    long seconds = -1;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--channel" && i + 1 < argc) {
            const std::string spec = argv[++i];
            const auto colon = spec.find(':');
            long code = 0;
            long rate = 0;
            if (colon == std::string::npos || !ParseInt(spec.substr(0, colon), 1, 0xFFFF, code) ||
                !ParseInt(spec.substr(colon + 1), 1, 0xFFFF, rate))
                return Usage();
            FileDataHead h;
            h.version = 2;
            h.timeKind = 3;
            h.deviceType = 1;
            h.dataID = static_cast<std::uint32_t>(code);
            h.frequency = static_cast<std::uint16_t>(rate);
            h.bytesPerSample = 2;
            h.convertCoef = 1.0;
            h.zoom = 1.0;
            h.digitalMax = h.digitalMin = h.physicalMax = h.physicalMin = -1;
            h.SetLabel("CH" + std::to_string(code));
            h.deviceStartTime = {2024, 3, 1, 22, 0, 0, 5};
            h.localStartTime = h.deviceStartTime;
            heads.push_back(h);
        } else if (arg == "--seconds" && i + 1 < argc) {
            if (!ParseInt(argv[++i], 0, 10 * 24 * 3600, seconds))
                return Usage();
        } else {
            return Usage();
        }
    }
    if (heads.empty() || seconds < 0)
        return Usage();
    CKXBuffer rec(0, 60, 0);
    if (!rec.Open(dir, CKXBuffer::kModeCreate, heads.data(), static_cast<unsigned>(heads.size()))) {
        std::fprintf(stderr, "recording-probe: cannot create %s\n", dir.c_str());
        return 1;
    }
    WriteSeconds(rec, 0, static_cast<int>(seconds));
    rec.Close();
    return 0;
}

// Appending needs the stored heads; a read-only pass collects them first.
int Append(const std::string& dir, int argc, char** argv) {
    long seconds = -1;
    if (argc != 5 || std::string(argv[3]) != "--seconds" || !ParseInt(argv[4], 0, 10 * 24 * 3600, seconds))
        return Usage();
    std::vector<FileDataHead> heads;
    int stored = 0;
    {
        CKXBuffer reader(0, 0, 0);
        if (!reader.Open(dir, CKXBuffer::kModeRead, nullptr, 0)) {
            std::fprintf(stderr, "recording-probe: cannot read %s\n", dir.c_str());
            return 1;
        }
        int count = 0;
        const std::uint32_t* config = reader.GetChannelConfig(count);
        for (int i = 0; i < count; ++i)
            if (const FileDataHead* h = reader.GetChannelFileHead(config[i] & 0xFFFF))
                heads.push_back(*h);
        reader.GetDeviceTime(stored);
    }
    CKXBuffer rec(0, 60, 0);
    if (heads.empty() ||
        !rec.Open(dir, CKXBuffer::kModeAppend, heads.data(), static_cast<unsigned>(heads.size()))) {
        std::fprintf(stderr, "recording-probe: cannot append to %s\n", dir.c_str());
        return 1;
    }
    WriteSeconds(rec, stored, static_cast<int>(seconds));
    rec.Close();
    return 0;
}

int Info(const std::string& dir) {
    CKXBuffer rec(0, 0, 0);
    if (!rec.Open(dir, CKXBuffer::kModeRead, nullptr, 0)) {
        std::fprintf(stderr, "recording-probe: cannot read %s\n", dir.c_str());
        return 1;
    }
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
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return Usage();
    const std::string command = argv[1];
    const std::string dir = argv[2];
    if (command == "create")
        return Create(dir, argc, argv);
    if (command == "append")
        return Append(dir, argc, argv);
    if (command == "info" && argc == 3)
        return Info(dir);
    return Usage();
}
