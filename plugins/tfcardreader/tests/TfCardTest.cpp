// The TF-card reader on images made by tools/mkcard: index limits, the
// listing's end, every variant converted and checked against the card's
// truth, the wrap, missing files, the rulings and the exported names.

#include "buffer/CKXBuffer.h"
#include "plugins/sdcardreader/tests/SdTestSupport.h"
#include "plugins/tfcardreader/core/CTfCard.h"

#include <cstdio>
#include <set>

namespace QEL::VY7::Plugins::Tf {
namespace {

using namespace QEL::VY7::Plugins::Sd::Test;

// This runs while the program's globals are being initialised, so the environment is registered
// before any test starts. The test framework owns the object from then on, and nothing here
// deletes it.
const auto* const g_cleanup = ::testing::AddGlobalTestEnvironment(new ScratchCleanup);

// One generated card for a test: its folder, the truth written beside it, the reader, and what the
// reader reports. The reader holds pointers into this object (the log sink captures `this`,
// ReadIndex gets `&reports`), so a Card has to stay at the address where it was built and is
// neither copied nor moved.
struct Card {
    fs::path dir;
    Json::Value truth;
    CTfCard card;
    Reports reports;
    LogLines log;
    std::vector<TF_IdxInfo> listing;

    Card(const std::string& name, const std::string& arguments) : dir(Scratch("tf-" + name)) {
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and does
        // not compile in a constructor.
        EXPECT_TRUE(MakeCard(dir / "card", "tf " + arguments));
        truth = Truth(dir / "card");
        card.SetLogSink([this](const std::string& m) { log.lines.push_back(m); });
    }
    std::string Index() const { return (dir / "card" / "CARD.idx").string(); }
    // Call this before Convert: Convert takes no callback of its own, and its reports arrive in
    // `reports` through the one handed over here.
    bool List() { return card.ReadIndex(Index(), &Reports::Callback, &reports, listing); }
};

std::vector<int> Ints(const Json::Value& array) {
    std::vector<int> v;
    for (const Json::Value& x : array)
        v.push_back(x.asInt());
    return v;
}

// Channel files in head order: (code, rate, samples).
struct Stored {
    std::uint32_t code;
    int rate;
    std::vector<int> samples;
};

// Reads Signal1.dat, Signal2.dat and so on until a number is missing, so a gap in the numbering
// hides the files after it. Code and rate are little-endian 16-bit values at bytes 96 and 100 of
// the head; samples follow from byte 512, two bytes each.
std::vector<Stored> ReadRecording(const fs::path& folder) {
    std::vector<Stored> channels;
    for (int n = 1; fs::exists(folder / ("Signal" + std::to_string(n) + ".dat")); ++n) {
        const std::vector<unsigned char> b = ReadFile(folder / ("Signal" + std::to_string(n) + ".dat"));
        Stored s{static_cast<std::uint32_t>(b[96] | (b[97] << 8)), b[100] | (b[101] << 8), {}};
        for (std::size_t i = 512; i + 1 < b.size(); i += 2)
            s.samples.push_back(b[i] | (b[i + 1] << 8));
        channels.push_back(s);
    }
    return channels;
}

// Entries start at byte 512 and take eight bytes each. The low four are read as a little-endian
// number and the other four are skipped; an incomplete entry at the end is not counted.
std::vector<int> Times(const fs::path& folder) {
    const std::vector<unsigned char> b = ReadFile(folder / "Signal.time");
    std::vector<int> t;
    for (std::size_t i = 512; i + 8 <= b.size(); i += 8)
        t.push_back(b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) | (b[i + 3] << 24));
    return t;
}

// The truth holds just the first sample of each second, so a channel is checked at every `rate`-th
// sample. At rate 4, second 3 is compared at sample 12. A fatal failure here leaves this helper
// only; the calling test goes on.
void ExpectRecordingMatchesTruth(const fs::path& folder, const Json::Value& record) {
    const std::vector<Stored> stored = ReadRecording(folder);
    const Json::Value& channels = record["channels"];
    ASSERT_EQ(stored.size(), channels.size());
    for (std::size_t c = 0; c < stored.size(); ++c) {
        const Json::Value& t = channels[static_cast<int>(c)];
        EXPECT_EQ(stored[c].code, t["code"].asUInt());
        EXPECT_EQ(stored[c].rate, t["rate"].asInt());
        const std::vector<int> first = Ints(t["first"]);
        // Checked before the loop, because this length is what keeps the index s * rate inside the
        // samples.
        ASSERT_EQ(stored[c].samples.size(), first.size() * stored[c].rate) << stored[c].code;
        for (std::size_t s = 0; s < first.size(); ++s)
            ASSERT_EQ(stored[c].samples[s * stored[c].rate], first[s]) << stored[c].code << " second " << s;
    }
    EXPECT_EQ(Times(folder), Ints(record["times"]));
}

TEST(TfFormat, BodyByteAndVariantTables) {
    unsigned char frame[kFrameSize] = {};
    // 0x1D is binary 11101: the low three bits are 5 and the bits above them are 3, so the one
    // byte serves both expectations below.
    frame[9] = 0x1D;
    std::uint16_t v = 0;
    DecodeChannel(frame, {19, 1, 9, Decode::BodyPosition}, &v);
    EXPECT_EQ(v, 5);
    DecodeChannel(frame, {33, 1, 9, Decode::WristWake}, &v);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(ChannelTable(0x30001).size(), 8u);
    EXPECT_EQ(ChannelTable(0x30000).size(), 8u);
    EXPECT_EQ(ChannelTable(0x30000).back().offset, 64);
    EXPECT_EQ(ChannelTable(0x30002).size(), 9u);
    EXPECT_EQ(ChannelTable(0x30002).back().offset, 89);
}

TEST(TfCardIndex, LimitsListingEndAndOverwrittenRecords) {
    REQUIRE_MKCARD();
    Card c("limits", "--variant A --records 1 --seconds 3");
    const std::vector<unsigned char> index = ReadFile(c.Index());
    // 2560 is the 2048-byte header plus one 512-byte record, the shortest index that is accepted.
    ASSERT_EQ(index.size(), 2560u);
    ASSERT_TRUE(c.List());
    ASSERT_EQ(c.listing.size(), 1u);
    EXPECT_EQ(c.listing[0].seconds, 3);
    EXPECT_EQ(c.listing[0].startStatus, 0);
    // One byte less, 2559, has to be refused as a whole, with report 1031 and code 2.
    WriteFile(c.Index(), std::vector<unsigned char>(index.begin(), index.end() - 1));
    Reports short_;
    std::vector<TF_IdxInfo> none;
    EXPECT_FALSE(c.card.ReadIndex(c.Index(), &Reports::Callback, &short_, none));
    EXPECT_EQ(short_.Last(), std::make_tuple(1031, 2, 0L));

    Card many("many", "--variant B --records 140 --seconds 1");
    ASSERT_TRUE(many.List());
    // The listing runs from the newest record down and stops at 129 entries: 140 down to 12 is 140
    // - 12 + 1 = 129.
    ASSERT_EQ(many.listing.size(), 129u);
    EXPECT_EQ(many.listing.front().number, 140);
    EXPECT_EQ(many.listing.back().number, 12);

    Card over("over", "--variant A --records 5 --seconds 4 --overwritten");
    ASSERT_TRUE(over.List());
    // Of five records three are left, ending at number 3, so records 1 and 2 must not be listed.
    ASSERT_EQ(over.listing.size(), 3u);
    EXPECT_EQ(over.listing.back().number, 3);
}

TEST(TfCardConvert, EveryVariantEqualsTheCardsTruth) {
    REQUIRE_MKCARD();
    struct Case {
        const char* arguments;
        int number;
        int deviceCode;
        std::size_t channels;
    };
    // Record number 300 is 0x12C; a reader that kept only the low byte would look for 44. The
    // wrapped case has to continue in file 0 after file 29, the last of the 30.
    const Case cases[] = {
        {"--variant A --records 2 --seconds 40", 2, 0x30001, 8},
        {"--variant B --records 2 --seconds 40 --wrap", 2, 0x30002, 9}, // across files 29 -> 0
        {"--variant C --records 1 --seconds 15", 1, 0x30000, 8},
        {"--variant B --records 2 --seconds 30 --first-number 299", 300, 0x30002, 9}, // above 255
    };
    int k = 0;
    for (const Case& t : cases) {
        Card c("variant" + std::to_string(k++), t.arguments);
        ASSERT_TRUE(c.List());
        EXPECT_EQ(c.card.DeviceCode(), t.deviceCode);
        const fs::path out = c.dir / "rec";
        c.card.Convert(out, t.number);
        EXPECT_EQ(c.reports.Last(), std::make_tuple(1030, 100, 100L)) << t.arguments;
        // Stays null if the truth has no record of this number. The channel count in
        // ExpectRecordingMatchesTruth then fails, so a wrong number cannot pass unnoticed.
        Json::Value record;
        for (const Json::Value& r : c.truth["records"])
            if (r["number"].asInt() == t.number)
                record = r;
        EXPECT_EQ(ReadRecording(out).size(), t.channels);
        ExpectRecordingMatchesTruth(out, record);
        // Opens the result with the buffer class as well, so the head fields are checked through a
        // second reader and not only through the byte offsets used in ReadRecording.
        QEL::VY7::Buffer::CKXBuffer rec(3600, 0, 0);
        ASSERT_EQ(rec.Open(out, 2, nullptr, 0), 1);
        const auto* head = rec.GetChannelFileHead(30);
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->deviceType, t.deviceCode);
        EXPECT_EQ(head->timeKind, 2);
        EXPECT_DOUBLE_EQ(head->convertCoef, 1.0);
        EXPECT_EQ(head->deviceStartTime.year, 2026);
    }
}

TEST(TfCardConvert, UnknownRecordMissingFileDamagedFrameAndStop) {
    REQUIRE_MKCARD();
    Card c("faults", "--variant A --records 2 --seconds 40");
    ASSERT_TRUE(c.List());
    // The card has records 1 and 2 only. An unknown number must fail before the output folder is
    // created.
    c.card.Convert(c.dir / "unknown", 9);
    EXPECT_EQ(c.reports.Last(), std::make_tuple(1031, 2, 0L));
    EXPECT_FALSE(fs::exists(c.dir / "unknown"));

    // A frame without its marker is dropped; the next is read 256 bytes on.
    const std::uint32_t start = c.truth["records"][1]["start"].asUInt();
    // The top byte of the start position is the file number, padded to three digits: 5 gives
    // CARD.005 and 12 gives CARD.012.
    const fs::path file =
        c.dir / "card" / ("CARD.0" + std::string(start >> 24 < 10 ? "0" : "") + std::to_string(start >> 24));
    std::vector<unsigned char> bytes = ReadFile(file);
    // The low 24 bits are the offset in the file. Frames begin 512 bytes further on, and 256 * 7
    // steps to the frame of second 7, whose first byte is cleared.
    bytes[(start & 0xFFFFFF) + 512 + 256 * 7] = 0;
    WriteFile(file, bytes);
    c.card.Convert(c.dir / "damaged", 2);
    EXPECT_EQ(c.reports.Last(), std::make_tuple(1030, 100, 100L));
    EXPECT_TRUE(c.log.Has("The 7 second data is incomplete"));
    // 40 seconds less the dropped one. The conversion itself still ends as a success.
    EXPECT_EQ(Times(c.dir / "damaged").size(), 39u);

    // `reports` keeps counting across conversions, so the stopping point is set relative to the
    // progress reports already received.
    c.reports.stopAt = c.reports.progress + 2;
    c.card.Convert(c.dir / "stopped", 2);
    EXPECT_EQ(c.reports.Last(), std::make_tuple(1031, 4, 0L));
    // A stopped conversion keeps the seconds it has written, unlike the failed one below, which
    // removes its output.
    EXPECT_EQ(Times(c.dir / "stopped").size(), 9u);

    // Comes last because the conversions above still need this file.
    fs::remove(file);
    c.card.Convert(c.dir / "missing", 2);
    EXPECT_EQ(c.reports.Last(), std::make_tuple(1031, 5, 0L));
    EXPECT_TRUE(Times(c.dir / "missing").empty());
    // The failed conversion leaves no partial folder, and in a folder that was
    // there before it takes away only what it wrote.
    EXPECT_FALSE(fs::exists(c.dir / "missing"));
    fs::create_directories(c.dir / "mine");
    WriteFile(c.dir / "mine" / "keep.txt", {'k'});
    c.card.Convert(c.dir / "mine", 2);
    EXPECT_EQ(c.reports.Last(), std::make_tuple(1031, 5, 0L));
    // Counts the directory entries: only keep.txt may remain.
    EXPECT_EQ(std::distance(fs::directory_iterator(c.dir / "mine"), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::exists(c.dir / "mine" / "keep.txt"));
}

TEST(TfCardLibrary, ExportsExactlyFiveNames) {
    // Lists the symbols the built library defines for the dynamic linker. Only global code and
    // data symbols (types T, D and B) are compared, so weak symbols do not disturb the result.
    FILE* nm =
        ::popen(("nm -D --defined-only '" + std::string(TF_CARD_READER_LIBRARY_FILE) + "'").c_str(), "r");
    ASSERT_NE(nm, nullptr);
    std::set<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, nm) != nullptr) {
        std::string text(line);
        std::string name = text.substr(text.find_last_of(' ') + 1);
        // fgets leaves the line break on the text, and with it no name would match.
        name.erase(name.find_last_not_of("\r\n") + 1);
        if (text.find(" T ") != std::string::npos || text.find(" D ") != std::string::npos ||
            text.find(" B ") != std::string::npos)
            names.insert(name);
    }
    ::pclose(nm);
    const std::set<std::string> expected = {"WM5_TF_Down_CreateObject", "WM5_TF_Down_FreeObject",
                                            "WM5_TF_Down_GetIdxInfo", "WM5_TF_Down_GetDeviceInfo",
                                            "WM5_TF_Down_DownLoadFile"};
    // Comparing whole sets makes an extra export fail just as a missing one does.
    EXPECT_EQ(names, expected);
}

} // namespace
} // namespace QEL::VY7::Plugins::Tf
