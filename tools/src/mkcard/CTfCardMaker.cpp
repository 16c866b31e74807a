/*
 * Lays the records out in one ring of bytes that runs through all data files and back to the
 * first. MakeTfCard checks that they fit, creates the data files, then goes from the oldest record
 * to the newest: each gets a 512-byte index entry and one 256-byte frame a second, which put sends
 * to the right file. The truth values are read back from the finished frame and not from the
 * random numbers, so they match the bytes on the card. The index and truth.json go out last, so a
 * run that fails earlier writes neither.
 */
#include "tools/src/mkcard/CTfCardMaker.h"

#include "tools/src/mkcard/CCardWriter.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

namespace QEL::Tools::MkCard {

namespace {

constexpr int kFiles = 30;
constexpr std::uint64_t kFileSize = 0x1000000;
constexpr int kFrame = 256;
constexpr int kHeader = 2048;
constexpr int kRecord = 512;
constexpr int kLead = 512; // frames begin this far behind a record's start

// Keeps 0xAA, the byte that record and frame markers are made of, out of the payload bytes passed
// through here. The value is first cut to its low byte, then 0xAA becomes 0xAB, so 170 is stored
// as 171.
unsigned char NoMarker(int v) {
    const auto b = static_cast<unsigned char>(v);
    return b == 0xAA ? 0xAB : b;
}

struct TruthChannel {
    int code;
    int rate;
    // Holds one value for each second whatever the rate; at rate 25 it is the first of that
    // second's 25 samples.
    std::vector<int> first;
};

} // namespace

int MakeTfCard(const TfOptions& o) {
    namespace fs = std::filesystem;
    const std::uint64_t ring = kFiles * kFileSize;
    const std::uint64_t recordBytes = kLead + static_cast<std::uint64_t>(o.seconds) * kFrame;
    // With 120 seconds a record takes 512 + 120 * 256 = 31232 bytes. The 5 added to the number
    // leaves room for the frame of the overwritten case, whose number is firstNumber + records +
    // 5.
    if (o.records < 1 || o.seconds < 1 || recordBytes * o.records > ring || o.firstNumber < 0 ||
        o.firstNumber + o.records + 5 > 32767) {
        std::fprintf(stderr, "mkcard: the records do not fit the card\n");
        return 1;
    }
    std::error_code ec;
    fs::create_directories(o.out, ec);
    const std::string base = (fs::path(o.out) / "CARD").string();
    std::vector<std::unique_ptr<CSparseFile>> files;
    for (int n = 0; n < kFiles; ++n) {
        files.push_back(std::make_unique<CSparseFile>());
        if (!files.back()->Create(base + FileSuffix(n), kFileSize)) {
            std::fprintf(stderr, "mkcard: cannot write %s\n", (base + FileSuffix(n)).c_str());
            return 1;
        }
    }
    // Writes at a ring position, cutting the data where a file ends and going on in the next one,
    // or in file 0 after the last. Record starts, the lead and the frames are all multiples of
    // 256, so in practice each frame falls whole into one file.
    auto put = [&](std::uint64_t pos, const unsigned char* data, std::size_t length) {
        while (length > 0) {
            pos %= ring;
            const std::uint64_t offset = pos % kFileSize;
            const std::size_t here =
                static_cast<std::size_t>(std::min<std::uint64_t>(length, kFileSize - offset));
            if (!files[pos / kFileSize]->Put(offset, data, here))
                return false;
            pos += here;
            data += here;
            length -= here;
        }
        return true;
    };
    // Ring position as the card writes it: file << 24 | offset.
    auto encode = [](std::uint64_t pos) {
        // Position 0x1000200 is file 1, offset 0x200, and gives 0x01000200. The offset fits below
        // the file number only because a file is exactly 2^24 bytes.
        return static_cast<std::uint32_t>(((pos / kFileSize) << 24) | (pos % kFileSize));
    };
    std::uint64_t first = 0;
    if (o.wrap) {
        // Puts the end of the ring in the middle of the newest record's frames: with 120 seconds,
        // 60 frames lie before it and 60 go into file 0.
        const std::uint64_t newest = ring - kLead - (static_cast<std::uint64_t>(o.seconds) / 2) * kFrame;
        // Steps back from the newest record to the oldest. Adding whole rings first keeps the
        // unsigned subtraction from going below zero, and the remainder takes them out again.
        first = (newest + ring * o.records - recordBytes * (o.records - 1)) % ring;
    }
    const bool variantB = o.variant == 'B';
    std::vector<unsigned char> index(kHeader + static_cast<std::size_t>(kRecord) * o.records, 0);
    std::memcpy(index.data(), "RQ-600", 6);
    index[6] = static_cast<unsigned char>(o.variant);
    char text[33] = {};
    // Gives 16 characters, such as "RQ-600A SN000001" for seed 1; the zeros of text fill the rest
    // of the 32 bytes copied into the index.
    std::snprintf(text, sizeof text, "RQ-600%c SN%06llu", o.variant,
                  static_cast<unsigned long long>(o.seed % 1000000));
    std::memcpy(&index[52], text, 32);

    std::ostringstream truth;
    truth << "{\"kind\":\"tf\",\"variant\":\"" << o.variant << "\",\"records\":[";
    CSeededNumbers noise(o.seed);
    unsigned char frame[kFrame];
    std::vector<std::uint64_t> starts;
    for (int r = 0; r < o.records; ++r) {
        const int number = o.firstNumber + r;
        const std::uint64_t start = (first + recordBytes * r) % ring;
        starts.push_back(start);
        int year = 2026, month = 4, day = 2, hour = 21, minute = 30, second = 0;
        // Records lie exactly one day apart, so a later number always has a later date.
        AddSeconds(year, month, day, hour, minute, second, 86400LL * r);
        unsigned char* rec = &index[kHeader + static_cast<std::size_t>(kRecord) * r];
        PutU16(rec, 0xAAAA);
        PutU16(rec + 2, static_cast<std::uint16_t>(number));
        rec[4] = static_cast<unsigned char>(year - 2000);
        rec[5] = static_cast<unsigned char>(month);
        rec[6] = static_cast<unsigned char>(day);
        rec[7] = static_cast<unsigned char>(DayOfWeek(year, month, day));
        rec[8] = static_cast<unsigned char>(hour);
        rec[9] = static_cast<unsigned char>(minute);
        rec[10] = static_cast<unsigned char>(second);
        PutU32(rec + 12, encode(start));
        // The end is the start of the next record, taken round the ring; a record that ends with
        // the last file gets 0 here.
        PutU32(rec + 16, encode((start + recordBytes) % ring));
        PutU32(rec + 20, static_cast<std::uint32_t>(recordBytes));
        PutU32(rec + 60, static_cast<std::uint32_t>(o.seconds));

        // Built anew for each record, so the value lists start empty. The order here is the order
        // in truth.json, with code 17 placed before 30 for variant B.
        std::vector<TruthChannel> channels = {{21, 1, {}}, {31, 1, {}}, {16, 1, {}}, {19, 1, {}},
                                              {33, 1, {}}, {6, 25, {}}, {18, 25, {}}};
        if (variantB)
            channels.push_back({17, 25, {}});
        channels.push_back({30, 1, {}});
        std::vector<int> times;
        for (int s = 0; s < o.seconds; ++s) {
            std::memset(frame, 0, sizeof frame);
            PutU16(frame, 0xAAAA);
            PutU16(frame + 2, static_cast<std::uint16_t>(number)); // the byte and the one behind it
            const int counter = s;
            frame[4] = NoMarker(counter);
            frame[5] = NoMarker(counter >> 8);
            // Takes the stored counter and not s: second 170 is written as 171, so the times list
            // holds 171 twice.
            times.push_back(frame[4] | (frame[5] << 8));
            frame[6] = NoMarker(90 + noise.Below(10));
            frame[7] = NoMarker(50 + noise.Below(40));
            frame[8] = NoMarker(noise.Below(20));
            frame[9] = NoMarker(noise.Below(6) | (noise.Below(4) << 3));
            for (int j = 0; j < 25; ++j) {
                frame[10 + j] = NoMarker(100 + noise.Below(100));
                frame[35 + j] = NoMarker(noise.Below(256));
                if (variantB)
                    frame[60 + j] = NoMarker(20 + noise.Below(200));
            }
            // Variant B has 25 more samples at 60 to 84, which would cover offset 64, so its
            // two-byte value, low byte first, moves to 89.
            const int battery = variantB ? 89 : 64;
            frame[battery] = NoMarker(noise.Below(256));
            frame[battery + 1] = NoMarker(12 + noise.Below(4));
            for (TruthChannel& c : channels) {
                int v = 0;
                switch (c.code) {
                    case 21:
                        v = frame[6];
                        break;
                    case 31:
                        v = frame[7];
                        break;
                    case 16:
                        v = frame[8];
                        break;
                    case 19:
                        v = frame[9] & 7;
                        break;
                    case 33:
                        v = (frame[9] >> 3) & 3;
                        break;
                    case 6:
                        v = frame[10];
                        break;
                    case 18:
                        v = frame[35];
                        break;
                    case 17:
                        v = frame[60];
                        break;
                    case 30:
                        v = frame[battery] | (frame[battery + 1] << 8);
                        break;
                    default:
                        break;
                }
                c.first.push_back(v);
            }
            if (!put(start + kLead + static_cast<std::uint64_t>(s) * kFrame, frame, kFrame)) {
                std::fprintf(stderr, "mkcard: cannot write the data files\n");
                return 1;
            }
        }
        truth << (r == 0 ? "" : ",") << "{\"number\":" << number << ",\"seconds\":" << o.seconds
              << ",\"start\":" << encode(start) << ",\"channels\":[";
        for (std::size_t c = 0; c < channels.size(); ++c) {
            truth << (c == 0 ? "" : ",") << "{\"code\":" << channels[c].code
                  << ",\"rate\":" << channels[c].rate << ",\"first\":[";
            for (std::size_t k = 0; k < channels[c].first.size(); ++k)
                truth << (k == 0 ? "" : ",") << channels[c].first[k];
            truth << "]}";
        }
        truth << "],\"times\":[";
        for (std::size_t k = 0; k < times.size(); ++k)
            truth << (k == 0 ? "" : ",") << times[k];
        truth << "]}";
    }
    if (o.overwritten && o.records >= 2) {
        // A newer record's frame where the second-oldest record begins.
        std::memset(frame, 0, sizeof frame);
        PutU16(frame, 0xAAAA);
        // With 3 records from number 1 this is 9, above the newest number 3. The frame goes to the
        // record's start, inside the 512-byte lead, so the record's own frames and its entry in
        // truth.json stay as they were.
        PutU16(frame + 2, static_cast<std::uint16_t>(o.firstNumber + o.records + 5));
        if (!put(starts[1], frame, kFrame))
            return 1;
    }
    truth << "]}\n";
    if (!WriteWhole(base + ".idx", index) ||
        !WriteText((fs::path(o.out) / "truth.json").string(), truth.str())) {
        std::fprintf(stderr, "mkcard: cannot write the card files in %s\n", o.out.c_str());
        return 1;
    }
    return 0;
}

} // namespace QEL::Tools::MkCard
