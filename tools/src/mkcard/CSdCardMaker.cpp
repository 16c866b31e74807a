/*
 * Builds a card image whose content is known exactly: data files that together form one ring of
 * one-second frames, an index with a slot per record, an event file, a log and a truth file. The
 * options are checked before anything is created, then the data files are made at full size and
 * the records are laid into the ring one after another. While frames are generated, the values
 * their bytes decode to are collected for the truth. Index, events, log and truth are held in
 * memory and written after the last frame. One random stream feeds the samples in a fixed order,
 * so equal options give equal cards.
 */
#include "tools/src/mkcard/CSdCardMaker.h"

#include "tools/src/mkcard/CCardWriter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <memory>
#include <sstream>
#include <vector>

namespace QEL::Tools::MkCard {

namespace {

// A frame holds one second of a record: marker and record number in bytes 0 to 3, slow channels
// from 4, 250-Hz channels from 742 and the clock from 12742.
constexpr int kFrame = 12800;
constexpr int kHeader = 2048;
constexpr int kRecord = 1024;
constexpr int kEvent = 64;
constexpr int kEventsPerRecord = 3;

struct Channel {
    int code;
    int rate;
    int offset;
};

// Byte position of a channel inside the frame. A 50-Hz channel takes 100 bytes, hence the steps
// from 42 to 142 and 242. A type added to a model needs a case here, since -1 would place its
// samples outside the frame.
int SlowOffset(int type) {
    switch (type) {
        case 21:
            return 4;
        case 31:
            return 6;
        case 19:
            return 8;
        case 16:
            return 10;
        case 30:
            return 12;
        case 32:
            return 14;
        case 6:
            return 42;
        case 18:
            return 142;
        case 7:
            return 242;
        case 8:
            return 342;
        case 12:
            return 442;
        case 26:
            return 542;
        case 27:
            return 642;
        default:
            return -1;
    }
}

// Channel table 1 (type, rate) and the 250-Hz codes of a model.
bool ModelChannels(const std::string& model, int& modelByte, std::vector<std::pair<int, int>>& slow,
                   std::vector<int>& fast) {
    // These channels are common to the four models; the order here is also the order of the index
    // table and of the truth.
    slow = {{21, 1}, {31, 1}, {19, 1}, {30, 1}, {6, 50}, {18, 50}, {7, 50}, {8, 50}, {12, 28}};
    if (model == "J8") {
        modelByte = 0;
        fast = {};
    } else if (model == "J8Plus") {
        modelByte = 1;
        fast = {4370, 3342};
    } else if (model == "J8Elite") {
        modelByte = 2;
        fast = {1025, 770, 2306, 2562, 3083, 4370};
    } else if (model == "J8Pro") {
        modelByte = 3;
        slow.push_back({16, 1});
        slow.push_back({32, 1});
        slow.push_back({26, 50});
        slow.push_back({27, 50});
        fast = {1025, 770, 1282, 1537, 2306, 2562, 3083, 4370, 4882, 3342, 3856};
    } else {
        return false;
    }
    return true;
}

// Two 0xAA bytes mark the start of a frame, so sample bytes avoid that value and it cannot appear
// by chance inside the signal.
unsigned char NoMarkerByte(unsigned char b) {
    return b == 0xAA ? 0xAB : b;
}

// Writes one sample and returns the value a reader decodes from its bytes.
int PutSample(unsigned char* p, int rate, long value) {
    if (rate == 250) {
        // The value is stored as 24-bit two's complement, and flipping the top bit when decoding
        // shifts it by 0x800000: 0 decodes to 8388608 and -1 to 8388607. A value of 170 has its
        // low byte changed to 0xAB and so decodes to 8388779.
        const auto v = static_cast<std::uint32_t>(value) & 0xFFFFFF;
        p[0] = NoMarkerByte(static_cast<unsigned char>(v));
        p[1] = NoMarkerByte(static_cast<unsigned char>(v >> 8));
        p[2] = NoMarkerByte(static_cast<unsigned char>(v >> 16));
        return ((p[2] ^ 0x80) << 16) | (p[1] << 8) | p[0];
    }
    if (rate == 28) {
        p[0] = NoMarkerByte(static_cast<unsigned char>(value));
        return p[0];
    }
    p[0] = NoMarkerByte(static_cast<unsigned char>(value));
    p[1] = NoMarkerByte(static_cast<unsigned char>(value >> 8));
    return p[0] | (p[1] << 8);
}

// A sine plus noise per channel, kept inside the range of its sample width. The 1-Hz channels draw
// no noise and stay between 50 and 99: code 21 at second 0 gives 50 + 147 % 50 = 97.
long SampleValue(CSeededNumbers& noise, const Channel& c, long second, int j) {
    const double t = second + static_cast<double>(j) / c.rate;
    const double phase = 0.1 * (c.code % 13);
    if (c.rate == 250)
        return std::lround(20000.0 * std::sin(2.0 * M_PI * 1.3 * t + phase)) + noise.Below(401) - 200;
    if (c.rate == 50)
        return 32768 + std::lround(8000.0 * std::sin(2.0 * M_PI * 0.25 * t + phase)) + noise.Below(101) - 50;
    if (c.rate == 28)
        return 128 + std::lround(60.0 * std::sin(2.0 * M_PI * 1.1 * t)) + noise.Below(5);
    return 50 + (c.code * 7 + second) % 50;
}

} // namespace

int MakeSdCard(const SdOptions& o) {
    namespace fs = std::filesystem;
    int modelByte = 0;
    std::vector<std::pair<int, int>> slow;
    std::vector<int> fast;
    if (!ModelChannels(o.model, modelByte, slow, fast)) {
        std::fprintf(stderr, "mkcard: unknown model %s\n", o.model.c_str());
        return 1;
    }
    const std::uint64_t ring = static_cast<std::uint64_t>(o.files) * o.fileSize;
    const std::uint64_t recordBytes = static_cast<std::uint64_t>(o.seconds) * kFrame;
    // Records are numbered from 1, so the default 0 erases nothing.
    if (o.eraseEntry > o.records) {
        std::fprintf(stderr, "mkcard: --erase-entry names no record of the card\n");
        return 1;
    }
    // Positions and file size are stored as 32-bit fields, which limits the ring, and the records
    // together must fit into it or the newest would overwrite the oldest.
    if (o.records < 1 || o.seconds < 1 || o.files < 1 || o.fileSize < static_cast<std::uint64_t>(kFrame) ||
        o.fileSize > 0xFFFFFFFFull || ring > 0xFFFFFFFFull || recordBytes * o.records > ring) {
        std::fprintf(stderr, "mkcard: the records do not fit the ring of %d files of %llu bytes\n", o.files,
                     static_cast<unsigned long long>(o.fileSize));
        return 1;
    }
    std::error_code ec;
    fs::create_directories(o.out, ec);
    const std::string base = (fs::path(o.out) / "CARD").string();
    std::vector<Channel> channels;
    for (const auto& [type, rate] : slow)
        channels.push_back({type, rate, SlowOffset(type)});
    // 250 samples of 3 bytes make 750 bytes per channel; 16 such channels would end exactly at the
    // clock at 12742.
    for (std::size_t i = 0; i < fast.size(); ++i)
        channels.push_back({fast[i], 250, 742 + 750 * static_cast<int>(i)});

    std::vector<std::unique_ptr<CSparseFile>> files;
    for (int n = 0; n < o.files; ++n) {
        files.push_back(std::make_unique<CSparseFile>());
        if (!files.back()->Create(base + FileSuffix(n), o.fileSize)) {
            std::fprintf(stderr, "mkcard: cannot write %s\n", (base + FileSuffix(n)).c_str());
            return 1;
        }
    }
    // Splits a write at file borders and wraps at the end of the ring. This is needed because a
    // file need not hold whole frames: with files of 67108864 bytes, the frame at 67097600 puts
    // 11264 bytes into one file and 1536 into the next.
    auto putRing = [&](std::uint64_t pos, const unsigned char* data, std::size_t length) {
        while (length > 0) {
            pos %= ring;
            const int n = static_cast<int>(pos / o.fileSize);
            const std::uint64_t offset = pos % o.fileSize;
            const std::size_t here =
                static_cast<std::size_t>(std::min<std::uint64_t>(length, o.fileSize - offset));
            if (!files[n]->Put(offset, data, here))
                return false;
            pos += here;
            data += here;
            length -= here;
        }
        return true;
    };

    // Oldest record first; --wrap lays the newest across the last and first file.
    std::uint64_t first = 0;
    if (o.wrap) {
        // The newest record starts half its frames, plus half a frame, before the end of the ring,
        // so that one frame is itself cut by the seam. With 200 seconds that is 1286400 bytes
        // before the end.
        const std::uint64_t newest = ring - (static_cast<std::uint64_t>(o.seconds) / 2) * kFrame - kFrame / 2;
        // Goes back by the length of the older records; ring * records is added first because the
        // unsigned subtraction must not fall below zero.
        first = (newest + ring * o.records - recordBytes * (o.records - 1)) % ring;
    }
    std::vector<unsigned char> index(kHeader + static_cast<std::size_t>(kRecord) * o.records, 0);
    std::memcpy(index.data(), "QEL-VY7", 7);
    PutU16(&index[38], 201);
    PutU16(&index[46], static_cast<std::uint16_t>(o.files));
    PutU32(&index[48], static_cast<std::uint32_t>(o.fileSize));
    char text[33] = {};
    // Cut to 32 characters if longer; the 33rd byte holds the terminator, which is not copied. The
    // rest of the field stays zero.
    std::snprintf(text, sizeof text, "VY7 %s SN%06llu", o.model.c_str(),
                  static_cast<unsigned long long>(o.seed % 1000000));
    std::memcpy(&index[52], text, 32);
    PutU16(&index[84], 6);
    PutU16(&index[86], static_cast<std::uint16_t>(modelByte + 1));

    std::vector<unsigned char> events;
    std::ostringstream truth;
    truth << "{\"kind\":\"sd\",\"model\":\"" << o.model << "\",\"deviceCode\":" << (0x60001 + modelByte)
          << ",\"fileCount\":" << o.files << ",\"fileSize\":" << o.fileSize << ",\"records\":[";
    CSeededNumbers noise(o.seed);
    std::vector<unsigned char> frame(kFrame);
    for (int r = 0; r < o.records; ++r) {
        const bool newest = r == o.records - 1;
        const int number = r + 1;
        int year = 2026, month = 3, day = 1, hour = 22, minute = 0, second = 0;
        // Records start a day and 37 seconds apart: 2026-03-01 22:00:00, then 2026-03-02 22:00:37.
        AddSeconds(year, month, day, hour, minute, second, 86400LL * r + 37LL * r);
        const std::uint64_t start = (first + recordBytes * r) % ring;
        unsigned char* rec = &index[kHeader + static_cast<std::size_t>(kRecord) * r];
        rec[0] = rec[1] = 0xAA;
        PutU16(rec + 2, static_cast<std::uint16_t>(number));
        rec[4] = static_cast<unsigned char>(year - 2000);
        rec[5] = static_cast<unsigned char>(month);
        rec[6] = static_cast<unsigned char>(day);
        rec[7] = static_cast<unsigned char>(DayOfWeek(year, month, day));
        rec[8] = static_cast<unsigned char>(hour);
        rec[9] = static_cast<unsigned char>(minute);
        rec[10] = static_cast<unsigned char>(second);
        rec[11] = static_cast<unsigned char>(modelByte);
        PutU32(rec + 12, static_cast<std::uint32_t>(start));
        // An open record gets no end: end position and length are 0xFFFFFFFF, its event range is
        // empty and its seconds are 0. Its frames and events are written all the same.
        const bool open = newest && o.openLast;
        // Taken modulo the ring, so the end of a record that wraps is smaller than its start.
        PutU32(rec + 16, open ? 0xFFFFFFFFu : static_cast<std::uint32_t>((start + recordBytes) % ring));
        PutU32(rec + 20, open ? 0xFFFFFFFFu : static_cast<std::uint32_t>(recordBytes));
        const auto eventStart = static_cast<std::uint32_t>(events.size());
        // Event positions are byte offsets into the event file; with 3 events of 64 bytes, the
        // second record covers 192 to 384.
        PutU32(rec + 24, eventStart);
        PutU32(rec + 28, open ? eventStart : eventStart + kEventsPerRecord * kEvent);
        PutU32(rec + 44, open ? 0u : static_cast<std::uint32_t>(o.seconds));
        int slot = 0;
        for (const auto& [type, rate] : slow)
            PutU32(rec + 64 + 4 * slot++,
                   (static_cast<std::uint32_t>(rate) << 16) | static_cast<std::uint32_t>(type));
        for (std::size_t i = 0; i < fast.size(); ++i)
            PutU16(rec + 320 + 2 * i, static_cast<std::uint16_t>(fast[i]));
        // Sixteen different factors from 1.0 to 2.875, all exact in binary, so they can be
        // compared without rounding.
        for (int k = 0; k < 16; ++k)
            PutF32(rec + 384 + 4 * k, 1.0f + 0.125f * k);
        std::snprintf(reinterpret_cast<char*>(rec + 512), 48, "Patient %d", number);
        for (int e = 0; e < kEventsPerRecord; ++e) {
            unsigned char ev[kEvent] = {};
            ev[0] = ev[1] = 0xAA;
            PutU16(ev + 2, static_cast<std::uint16_t>(number));
            PutU16(ev + 4, static_cast<std::uint16_t>(96 + e));
            PutU16(ev + 6, static_cast<std::uint16_t>(e));
            PutU32(ev + 8, static_cast<std::uint32_t>(1000 * (10 + e + number)));
            PutU32(ev + 12, 30);
            events.insert(events.end(), ev, ev + kEvent);
        }

        // For the truth: the decoded first sample of each second per channel, and the clock of
        // each second. Both leave out the damaged frame, so their lengths stay equal.
        std::vector<std::vector<int>> firsts(channels.size());
        std::vector<long> times;
        for (int s = 0; s < o.seconds; ++s) {
            std::fill(frame.begin(), frame.end(), 0);
            frame[0] = frame[1] = 0xAA;
            PutU16(&frame[2], static_cast<std::uint16_t>(number));
            // Seconds since the start of the record as the frame's clock will show them. The
            // signal is computed from s, so it runs on evenly when the clock jumps.
            long clock = s;
            // With a jump of 10 at second 50, frame 49 shows 49 and frame 50 shows 59; the 1 taken
            // off is the ordinary step between frames.
            if (newest && o.jumpAt >= 0 && s >= o.jumpAt)
                clock += o.jumpBy - 1; // the clock is DELTA ahead of its predecessor
            // Going back at second 60 makes frame 60 show 58 after frame 59 showed 59. This adds
            // to a jump when both are set.
            if (newest && o.back >= 0 && s >= o.back)
                clock -= 2;
            for (std::size_t c = 0; c < channels.size(); ++c) {
                const Channel& ch = channels[c];
                const int width = ch.rate == 250 ? 3 : ch.rate == 28 ? 1 : 2;
                for (int j = 0; j < ch.rate; ++j) {
                    // The returned value is recorded rather than the computed one, because
                    // avoiding the marker byte may have changed it.
                    const int decoded =
                        PutSample(&frame[ch.offset + width * j], ch.rate, SampleValue(noise, ch, s, j));
                    if (j == 0)
                        firsts[c].push_back(decoded);
                }
            }
            // AddSeconds changes its arguments, so copies are used and the record's start stays
            // intact for the next frame and the truth.
            int y = year, mo = month, d = day, h = hour, mi = minute, se = second;
            AddSeconds(y, mo, d, h, mi, se, clock);
            PutU16(&frame[12742], static_cast<std::uint16_t>(y));
            frame[12744] = static_cast<unsigned char>(mo);
            frame[12745] = static_cast<unsigned char>(d);
            frame[12746] = static_cast<unsigned char>(h);
            frame[12747] = static_cast<unsigned char>(mi);
            frame[12748] = static_cast<unsigned char>(se);
            if (newest && s == o.damage) {
                // A torn write: the head and a stretch of samples are lost.
                frame[0] = 0x00;
                frame[1] = 0x55;
                std::fill(frame.begin() + 2, frame.begin() + 600, 0x11);
                // The sample loop has already added this second for every channel, so it is taken
                // back. The noise was drawn as usual, and the later frames are the same as without
                // damage.
                for (auto& f : firsts)
                    f.pop_back();
            } else {
                times.push_back(clock);
            }
            if (!putRing(start + static_cast<std::uint64_t>(s) * kFrame, frame.data(), frame.size())) {
                std::fprintf(stderr, "mkcard: cannot write the data files\n");
                return 1;
            }
        }
        // Done last, once the slot has been filled; the truth below takes its values from local
        // variables and still describes the erased record in full.
        if (number == o.eraseEntry)
            std::fill(rec, rec + kRecord, 0xFF);
        // The seconds given here are the frames written, also for an open record whose index entry
        // says 0.
        truth << (r == 0 ? "" : ",") << "{\"number\":" << number
              << ",\"erased\":" << (number == o.eraseEntry ? "true" : "false") << ",\"start\":\""
              << DateText(year, month, day, hour, minute, second) << "\",\"seconds\":" << o.seconds
              << ",\"startPos\":" << start << ",\"open\":" << (open ? "true" : "false") << ",\"channels\":[";
        for (std::size_t c = 0; c < channels.size(); ++c) {
            truth << (c == 0 ? "" : ",") << "{\"code\":" << channels[c].code
                  << ",\"rate\":" << channels[c].rate << ",\"first\":[";
            for (std::size_t k = 0; k < firsts[c].size(); ++k)
                truth << (k == 0 ? "" : ",") << firsts[c][k];
            truth << "]}";
        }
        truth << "],\"times\":[";
        for (std::size_t k = 0; k < times.size(); ++k)
            truth << (k == 0 ? "" : ",") << times[k];
        truth << "]}";
    }
    truth << "]}\n";
    // The conditions stop at the first failure, so files written before it stay on disk.
    if (!WriteWhole(base + ".idx", index) || !WriteWhole(base + ".evt", events) ||
        !WriteText(base + ".log", "VY7 card log\nrecords " + std::to_string(o.records) + "\n") ||
        !WriteText((fs::path(o.out) / "truth.json").string(), truth.str())) {
        std::fprintf(stderr, "mkcard: cannot write the card files in %s\n", o.out.c_str());
        return 1;
    }
    return 0;
}

} // namespace QEL::Tools::MkCard
