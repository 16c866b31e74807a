// The SD-card reader on images made by tools/mkcard: listing, selection,
// events, conversion with its time index, filters and faults, the raw copy,
// the rulings on crafted cards, and the library's exported names.

#include "buffer/CKXBuffer.h"
#include "plugins/sdcardreader/core/CSdBlockConverter.h"
#include "plugins/sdcardreader/core/CSdCard.h"
#include "plugins/sdcardreader/tests/SdTestSupport.h"
#include "signalprep/CDealParaHandle.h"
#include "signalprep/SignalPrep.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <set>

namespace QEL::VY7::Plugins::Sd {
namespace {

using namespace Test;
using QEL::VY7::Buffer::CKXBuffer;

// AddGlobalTestEnvironment takes ownership of the object, so nothing here deletes it. The constant
// exists only so that the registration runs during static initialisation, before the tests start.
const auto* const g_cleanup = ::testing::AddGlobalTestEnvironment(new ScratchCleanup);

// One generated card with the reader under test. The constructor builds the image, `truth` keeps
// what the generator says it wrote, and `reports` and `log` collect what the reader tells its
// host. The log sink holds `this`, so a Card must stay where it was built and must not be copied
// or moved.
struct Card {
    fs::path dir;
    Json::Value truth;
    CSdCard card;
    Reports reports;
    LogLines log;
    std::vector<SD_IdxInfo> listing;

    Card(const std::string& name, const std::string& arguments) : dir(Scratch(name)) {
        // EXPECT and not ASSERT, because a fatal GoogleTest assertion returns from its function
        // and cannot be used in a constructor. After a failed build the test runs on, and its own
        // ASSERT on List() stops it.
        EXPECT_TRUE(MakeCard(dir / "card", "sd " + arguments));
        truth = Truth(dir / "card");
        card.SetLogSink([this](const std::string& m) { log.lines.push_back(m); });
        card.SetProgramFolder(dir / "program");
        // The program folder starts without a Filter.ini, so a conversion runs with the settings
        // used for a missing file unless the test writes one first.
        fs::create_directories(dir / "program");
    }
    std::string Index() const { return (dir / "card" / "CARD.idx").string(); }
    // The callback given here also serves later calls: Convert and RawCopy take none, yet their
    // reports arrive in `reports`. List() therefore has to come before either of them.
    bool List() { return card.ReadIndex(Index(), &Reports::Callback, &reports, listing); }
    Json::Value Record(int number) const {
        for (const Json::Value& r : truth["records"])
            if (r["number"].asInt() == number)
                return r;
        // An unknown number gives a null value. Ints() turns a missing array into an empty vector,
        // so a wrong number shows up as a size mismatch and not as a crash.
        return {};
    }
    std::vector<int> Codes(int number) {
        std::vector<int> codes;
        card.ChannelCodes(number, codes);
        return codes;
    }
    // Converts every channel the record offers. Select comes first because Convert takes no record
    // number and works on the current selection. Both results are dropped on purpose: the tests
    // judge by the last report and by the files, and after a failure the returned folder may not
    // exist.
    fs::path Convert(int number, const std::string& name = "rec") {
        const std::vector<int> codes = Codes(number);
        card.Select(number);
        card.Convert(dir / name, codes.data(), static_cast<int>(codes.size()));
        return dir / name;
    }
};

// The device seconds of the time file's records, as written.
std::vector<int> DeviceSeconds(CKXBuffer& rec) {
    const std::vector<unsigned char> bytes = ReadFile(rec.GetFolder() / "Signal.time");
    std::vector<int> s;
    // Behind the 512-byte head each record takes 8 bytes, with the second in the first four. A
    // file of 2,112 bytes gives (2112 - 512) / 8 = 200 entries; an incomplete record at the end is
    // left out.
    for (std::size_t i = 512; i + 8 <= bytes.size(); i += 8)
        s.push_back(static_cast<int>(ReadU32(&bytes[i])));
    return s;
}

// Every stored sample of a channel, read from its file behind the 512-byte head.
std::vector<std::uint16_t> Samples(CKXBuffer& rec, std::uint32_t code) {
    // The files are tried as Signal1.dat, Signal2.dat and so on until a number is missing, so the
    // search relies on numbering without gaps. A channel that was not recorded gives an empty
    // vector.
    for (int n = 1;; ++n) {
        const fs::path file = rec.GetFolder() / ("Signal" + std::to_string(n) + ".dat");
        if (!fs::exists(file))
            return {};
        const std::vector<unsigned char> bytes = ReadFile(file);
        // The channel code sits at byte 96 of the head. The size is tested first so that a file
        // shorter than its head is passed over and never read beyond its end.
        if (bytes.size() < 512 || ReadU32(&bytes[96]) != code)
            continue;
        std::vector<std::uint16_t> samples;
        // Samples are 16 bits, low byte first. The bound `i + 1` keeps an odd last byte from being
        // read as half a sample.
        for (std::size_t i = 512; i + 1 < bytes.size(); i += 2)
            samples.push_back(static_cast<std::uint16_t>(bytes[i] | (bytes[i + 1] << 8)));
        return samples;
    }
}

std::vector<int> Ints(const Json::Value& array) {
    std::vector<int> v;
    for (const Json::Value& x : array)
        v.push_back(x.asInt());
    return v;
}

// Stored samples of the slow channels equal the card's values second by second.
void ExpectSlowChannelsMatchTruth(CKXBuffer& rec, const Json::Value& record) {
    for (const Json::Value& ch : record["channels"]) {
        const int rate = ch["rate"].asInt();
        // Channels of 250 and 50 samples a second are left out of this comparison; the 250-Hz ones
        // pass through the filter chain and no longer equal the card's raw values.
        if (rate == 250 || rate == 50)
            continue;
        const std::vector<std::uint16_t> stored = Samples(rec, ch["code"].asUInt());
        const std::vector<int> first = Ints(ch["first"]);
        // The exact size is settled before the loop, which makes every index `s * rate` below
        // valid. A fatal failure here leaves only this helper; the calling test goes on.
        ASSERT_EQ(stored.size(), first.size() * rate) << ch["code"].asInt();
        // The card's truth holds the first sample of each second, so second s is compared at index
        // s * rate. At 28 samples a second, second 3 is found at index 84.
        for (std::size_t s = 0; s < first.size(); ++s)
            ASSERT_EQ(stored[s * rate], first[s]) << "code " << ch["code"].asInt() << " second " << s;
    }
}

TEST(SdCardIndex, LengthLimitsSignatureAndMissingFile) {
    REQUIRE_MKCARD();
    Card c("limits", "--records 1 --seconds 3 --files 2 --file-size 128000");
    const std::vector<unsigned char> index = ReadFile(c.Index());
    // The header and one record fill exactly 3,072 bytes, which is the shortest index that still
    // lists a record. The first bad case below cuts one byte from it.
    ASSERT_EQ(index.size(), 3072u);
    ASSERT_TRUE(c.List());
    ASSERT_EQ(c.listing.size(), 1u);
    EXPECT_EQ(c.listing[0].seconds, 3);
    EXPECT_EQ(c.listing[0].available, 1);
    EXPECT_STREQ(c.listing[0].patient, "Patient 1");

    struct Case {
        std::vector<unsigned char> bytes;
        int sub;
    };
    std::vector<unsigned char> wrong = index;
    wrong[0] = 'X';
    // An index that is one byte short must report sub-code 3, and one with a changed first byte
    // sub-code 2. The missing file further down shares sub-code 2 with the wrong signature.
    const Case cases[] = {{std::vector<unsigned char>(index.begin(), index.end() - 1), 3}, {wrong, 2}};
    for (const Case& k : cases) {
        WriteFile(c.Index(), k.bytes);
        Reports r;
        std::vector<SD_IdxInfo> listing;
        // Each case gets a new reader, so that nothing kept from the good listing above can
        // influence the answer.
        CSdCard fresh;
        fresh.SetLogSink([](const std::string&) {});
        EXPECT_FALSE(fresh.ReadIndex(c.Index(), &Reports::Callback, &r, listing));
        EXPECT_EQ(r.Last(), std::make_tuple(1031, k.sub, 0L));
    }
    Reports missing;
    std::vector<SD_IdxInfo> listing;
    EXPECT_FALSE(c.card.ReadIndex((c.dir / "none.idx").string(), &Reports::Callback, &missing, listing));
    EXPECT_EQ(missing.Last(), std::make_tuple(1031, 2, 0L));
}

TEST(SdCardIndex, ListsTheNewest101AndStopsAtAnOverwrittenRecord) {
    REQUIRE_MKCARD();
    Card c("list150", "--records 150 --seconds 2 --files 30 --file-size 128000");
    ASSERT_TRUE(c.List());
    ASSERT_EQ(c.listing.size(), 101u);
    // The listing runs from newest to oldest: index 0 is record 150 and index 100 is record 50.
    // The 49 older ones are cut off by the limit of 101.
    for (std::size_t i = 0; i < c.listing.size(); ++i)
        EXPECT_EQ(c.listing[i].number, 150 - static_cast<int>(i));
    EXPECT_EQ(c.card.DeviceCode(), 0x60004);

    // Record 140's first frame carries another number: 140 and older are gone.
    const Json::Value rec = c.Record(140);
    // A ring position counts bytes over all data files laid end to end. Divided by the file size
    // it names the file, and the remainder is the offset in that file.
    const std::uint64_t pos = rec["startPos"].asUInt64();
    const fs::path file = c.dir / "card" / ("CARD" + DataFileSuffix(static_cast<int>(pos / 128000)));
    std::vector<unsigned char> bytes = ReadFile(file);
    // Byte 2 of a frame holds the low byte of its record number. Changing 140 to 200 makes the
    // frame look like part of another record, as if the ring had been written over.
    bytes[pos % 128000 + 2] = 200;
    WriteFile(file, bytes);
    ASSERT_TRUE(c.List());
    // Records 150 to 141 remain, which makes 10. The same reader and vector are used again, so
    // this also shows that a second listing replaces the first and does not append to it.
    ASSERT_EQ(c.listing.size(), 10u);
    EXPECT_EQ(c.listing.back().number, 141);
}

// An index entry overwritten with 0xFF is listed as damaged in its place, not
// left out: the records around it stay listed and convertible.
TEST(SdCardIndex, DamagedEntryIsListedInItsPlace) {
    REQUIRE_MKCARD();
    // Entry 2 is the middle one of three, so the listing must carry on past the damage in order to
    // reach record 1.
    Card c("damaged-entry", "--records 3 --seconds 2 --files 2 --file-size 128000 --erase-entry 2");
    ASSERT_TRUE(c.List());
    ASSERT_EQ(c.listing.size(), 3u);
    EXPECT_EQ(c.listing[0].number, 3);
    EXPECT_EQ(c.listing[0].available, 1);
    EXPECT_EQ(c.listing[1].number, kDamagedEntryNumber);
    EXPECT_EQ(c.listing[1].start.status, 1);
    EXPECT_EQ(c.listing[1].seconds, 0);
    EXPECT_EQ(c.listing[1].available, 0);
    EXPECT_EQ(c.listing[1].patient[0], 0);
    EXPECT_EQ(c.listing[2].number, 1);
    EXPECT_EQ(c.listing[2].available, 1);
    EXPECT_TRUE(c.log.Has("index entry at byte 3072 holds no record marker: damaged"));
    // The marker number must never select anything, although it appears in the listing. The
    // conversion of record 1 afterwards shows that the refusal leaves the reader usable.
    EXPECT_FALSE(c.card.Select(kDamagedEntryNumber));
    EXPECT_EQ(c.card.DeviceCode(), 0x60004);
    c.Convert(1);
    EXPECT_EQ(c.reports.Last(), std::make_tuple(1030, 100, 100L));
}

TEST(SdCardIndex, OpenRecordGetsItsLengthFromTheEndSearch) {
    REQUIRE_MKCARD();
    // A file of 200,000 bytes holds 15.625 frames of 12,800 bytes, so frames can lie across two
    // files while the end is searched for. The index does not hold the end of the last record.
    Card c("open", "--records 2 --seconds 30 --files 4 --file-size 200000 --open-last");
    ASSERT_TRUE(c.List());
    ASSERT_EQ(c.listing.size(), 2u);
    EXPECT_EQ(c.listing[0].number, 2);
    EXPECT_EQ(c.listing[0].seconds, 30);
    EXPECT_EQ(c.listing[0].available, 1);
    CKXBuffer rec(3600, 0, 0);
    ASSERT_EQ(rec.Open(c.Convert(2), CKXBuffer::kModeRead, nullptr, 0), 1);
    // The length found must hold for the conversion as well as for the listing: 30 seconds listed,
    // 30 time records written.
    EXPECT_EQ(DeviceSeconds(rec).size(), 30u);
    EXPECT_EQ(c.reports.Last(), std::make_tuple(1030, 100, 100L));
}

TEST(SdCardConvert, TwoHundredSecondsWithHeadsTimeIndexAndValues) {
    REQUIRE_MKCARD();
    Card c("convert", "--records 1 --seconds 200");
    ASSERT_TRUE(c.List());
    const fs::path out = c.Convert(1);
    EXPECT_EQ(c.reports.Last(), std::make_tuple(1030, 100, 100L));
    // The time file is its 512-byte head plus 8 bytes for each second, 512 + 8 x 200 = 2,112
    // bytes.
    EXPECT_EQ(fs::file_size(out / "Signal.time"), 512u + 8u * 200u);
    EXPECT_TRUE(fs::exists(out / "DeviceSys.log"));
    // Progress every tenth second: (1030, 200, i).
    std::vector<long> progress;
    for (const auto& [code, sub, value] : c.reports.calls)
        if (code == 1030 && sub == 200)
            progress.push_back(value);
    // The seconds 0, 10, 20 up to 190 give 20 reports. Second 200 is not among them because
    // counting starts at 0 and the last second is 199.
    ASSERT_EQ(progress.size(), 20u);
    EXPECT_EQ(progress[0], 0);
    EXPECT_EQ(progress[19], 190);

    CKXBuffer rec(3600, 0, 0);
    ASSERT_EQ(rec.Open(out, CKXBuffer::kModeRead, nullptr, 0), 1);
    EXPECT_EQ(DeviceSeconds(rec), Ints(c.Record(1)["times"]));
    ExpectSlowChannelsMatchTruth(rec, c.Record(1));
    int channels = 0;
    rec.GetChannelConfig(channels);
    EXPECT_EQ(channels, static_cast<int>(c.Record(1)["channels"].size()));

    struct HeadCase {
        std::uint32_t code;
        int rate;
        double coef;
    };
    // Each line names a code, its samples per second and its scale factor. Together they cover the
    // one-per-second, 28, 50 and 250-Hz rates, and two 250-Hz codes with different factors.
    const HeadCase heads[] = {
        {21, 1, 1.0}, {6, 50, 1.25}, {12, 28, 2.5}, {4370, 250, 2.125}, {1025, 250, 1.75}};
    for (const HeadCase& h : heads) {
        const auto* head = rec.GetChannelFileHead(h.code);
        // The head must be known to exist before the checks below read through the pointer.
        ASSERT_NE(head, nullptr) << h.code;
        EXPECT_EQ(head->magic, 0x35107438u);
        EXPECT_EQ(head->version, 1);
        EXPECT_EQ(head->timeKind, 2);
        EXPECT_EQ(head->frequency, h.rate);
        EXPECT_EQ(head->bytesPerSample, 2);
        EXPECT_EQ(head->deviceType, 0x60004);
        EXPECT_DOUBLE_EQ(head->convertCoef, h.coef) << h.code;
        EXPECT_DOUBLE_EQ(head->zoom, DataPrep_Convert_GetZoomVal(static_cast<int>(h.code)));
        EXPECT_EQ(head->deviceStartTime.year, 2026);
        EXPECT_EQ(head->deviceStartTime.hour, 22);
        EXPECT_EQ(std::string(head->deviceId, 7), "VY7 J8P");
    }
}

// Drives the ring reader and the block converter directly, without CSdCard::Convert, because only
// here can the count of written seconds be watched after each frame. The frames are decoded a
// second time on the side, so a wrong value can be told apart from a wrong block division.
TEST(SdCardConvert, BlocksOf81SecondsAndTruthOfEveryChannel) {
    REQUIRE_MKCARD();
    Card c("blocks", "--records 1 --seconds 200 --model J8Elite --files 30 --file-size 1000000 --wrap");
    ASSERT_TRUE(c.List());
    const std::array<unsigned char, kRecordSize> raw = c.card.Records()[0].bytes;
    const IndexRecord r = ParseIndexRecord(raw);
    const RingGeometry ring{30, 1000000};
    // The start lies in a higher file than the end only when the record ran past the last file and
    // went on in file 0. This makes sure the image really exercises the wrap before the rest
    // relies on it.
    EXPECT_GT(r.startPos / ring.fileSize, r.endPos / ring.fileSize); // across file 29 -> 0
    const ChannelTable table = BuildChannelTable(raw);
    CCardDataFiles files((c.dir / "card" / "CARD").string());
    CSdRingReader reader(files, ring, nullptr);

    CKXBuffer rec(0, 600, 0);
    std::vector<QEL::VY7::Buffer::FileDataHead> heads;
    // One head for each table entry. The recording has to be opened with every channel the
    // converter will write, since both are given the same table.
    for (const ChannelEntry& e : table.entries) {
        QEL::VY7::Buffer::FileDataHead h;
        h.dataID = e.code;
        h.frequency = e.rate;
        h.bytesPerSample = 2;
        heads.push_back(h);
    }
    ASSERT_EQ(rec.Open(c.dir / "direct", 1, heads.data(), static_cast<unsigned>(heads.size())), 1);
    CSdBlockConverter converter(rec, table.entries, FilterSettings{}, nullptr);
    std::vector<int> written;
    std::vector<std::vector<int>> decoded(table.entries.size());
    // The decoder fills one value per sample, so this buffer must be at least as long as the
    // highest rate in the table.
    std::vector<int> one(250);
    const auto result = reader.Read({r.number, r.startPos, r.endPos, r.dataLength, r.seconds},
                                    [&](const unsigned char* frame, int) {
                                        for (std::size_t p = 0; p < table.entries.size(); ++p) {
                                            DecodeSamples(frame, table.entries[p], one.data());
                                            decoded[p].push_back(one[0]);
                                        }
                                        converter.Add(frame);
                                        // Taken after Add, so written[n] is the count once n + 1
                                        // frames have gone in.
                                        written.push_back(converter.SecondsWritten());
                                        return true;
                                    });
    // Finish writes the seconds that do not fill a block. Of 200 seconds, two blocks of 81 are
    // written while reading and the remaining 38 only here, so the final checks must come after
    // it.
    converter.Finish();
    EXPECT_EQ(result.outcome, CSdRingReader::Outcome::Complete);
    ASSERT_EQ(written.size(), 200u);
    // After 80 frames nothing is written yet, the 81st releases the first block, and the 162nd
    // brings the total to 162.
    EXPECT_EQ(written[79], 0);
    EXPECT_EQ(written[80], 81);
    EXPECT_EQ(written[161], 162);
    EXPECT_EQ(converter.SecondsWritten(), 200);
    EXPECT_EQ(converter.BlocksConverted(), 3);
    // The decoded value of every channel equals the card's, second by second.
    const Json::Value truthChannels = c.Record(1)["channels"];
    ASSERT_EQ(truthChannels.size(), table.entries.size());
    for (std::size_t p = 0; p < table.entries.size(); ++p) {
        EXPECT_EQ(truthChannels[static_cast<int>(p)]["code"].asUInt(), table.entries[p].code);
        EXPECT_EQ(decoded[p], Ints(truthChannels[static_cast<int>(p)]["first"])) << table.entries[p].code;
    }
    rec.Close();
}

TEST(SdCardConvert, ClockFaultsAndDamagedFramesAreLoggedAndKept) {
    REQUIRE_MKCARD();
    struct Case {
        const char* arguments;
        const char* line;
    };
    // Each option is paired with the log line it must cause. The jump of 5 leaves out 4 seconds,
    // 100 to 103, so its line names second 104 and a total of 4.
    const Case cases[] = {
        {"--damage 50", "The 50 second data is incomplete"},
        {"--jump 100:5", "Download data time interval at 104 second total 4 second "},
        {"--back 100", "Download data time turn back at 98 second and last time is 99 second"},
    };
    int k = 0;
    for (const Case& f : cases) {
        Card c("fault" + std::to_string(k++),
               std::string("--records 2 --seconds 120 --files 4 --file-size 1000000 ") + f.arguments);
        ASSERT_TRUE(c.List());
        const fs::path out = c.Convert(2);
        EXPECT_TRUE(c.log.Has(f.line)) << f.arguments;
        // A fault in the card's data is logged but does not fail the conversion: all three cases
        // must still end with the success report.
        EXPECT_EQ(c.reports.Last(), std::make_tuple(1030, 100, 100L)) << f.arguments;
        CKXBuffer rec(3600, 0, 0);
        ASSERT_EQ(rec.Open(out, CKXBuffer::kModeRead, nullptr, 0), 1);
        const std::vector<int> got = DeviceSeconds(rec);
        // The expected times include the fault itself. A jump or a step back must reach the time
        // file as the card has it, neither smoothed nor sorted.
        const std::vector<int> want = Ints(c.Record(2)["times"]);
        ASSERT_EQ(got.size(), want.size()) << f.arguments;
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], want[i]) << f.arguments << " at " << i;
        ExpectSlowChannelsMatchTruth(rec, c.Record(2));
    }
}

// The stored 250-Hz samples against the filter chain run over the whole
// record in one pass (continuity across blocks), DC removal and conversion
// in the blocks of 81 seconds.
std::vector<std::uint16_t> Reference(const std::vector<int>& x, bool compensation, bool notch, int code) {
    // Filters a whole signal without losing samples at its start. The first `order` samples are
    // fed twice to prime the filter, and that output fills the first `order` places; the full
    // signal then fills the rest. The layout needs each call to give `order` samples fewer than it
    // gets, and the input must hold at least `order` samples.
    auto filter = [](const std::vector<int>& in, int kind) {
        std::vector<double> coefficients(100);
        int order = 0;
        DataPrep_FirCoeDesign(0, 0, coefficients.data(), &order, kind);
        std::vector<int> start(in.begin(), in.begin() + order);
        start.insert(start.end(), in.begin(), in.begin() + order);
        std::vector<int> out(in.size());
        int n = 0;
        DataPrep_Filter_Int(start.data(), 2 * order, coefficients.data(), order, out.data(), &n);
        DataPrep_Filter_Int(in.data(), static_cast<int>(in.size()), coefficients.data(), order,
                            out.data() + order, &n);
        return out;
    };
    // Compensation runs before the notch. Both work on integers, so each stage rounds and swapping
    // them could change the exact values compared.
    std::vector<int> y = x;
    if (compensation)
        y = filter(y, 8);
    if (notch)
        y = filter(y, 9);
    // One handle serves all blocks and is created outside the loop, as DC removal must go on from
    // block to block and not start anew.
    QEL::SignalPrep::CDealParaHandle dc;
    std::vector<int> work(y.size());
    std::vector<std::uint16_t> out(y.size());
    // A block is 81 x 250 = 20,250 samples. For 170 seconds, 42,500 samples, the loop takes
    // 20,250, again 20,250 and then the last 2,000.
    for (std::size_t at = 0; at < y.size(); at += 81 * 250) {
        const int n = static_cast<int>(std::min<std::size_t>(81 * 250, y.size() - at));
        DataPrep_RemoveDCNew(code, y.data() + at, work.data() + at, n, dc.get());
        DataPrep_IntConvertUnShort(code, work.data() + at, out.data() + at, n);
    }
    return out;
}

// The lag (samples of `b` after `a`) at which the steps of two signals agree best.
int BestLag(const std::vector<int>& a, const std::vector<int>& b, int reach) {
    // Compares differences between neighbouring samples and not the samples themselves, so a
    // constant offset between the two signals, such as the one DC removal takes away, has no
    // influence.
    const std::size_t n = std::min(a.size(), b.size());
    int best = 0;
    double bestScore = -1e300;
    for (int lag = -reach; lag <= reach; ++lag) {
        double score = 0;
        // The margins keep b[j - 1] and b[j] inside the data for every lag. With a reach of 80, i
        // starts at 81, and lag -80 gives j = 1. Signals of 161 samples or fewer leave the loop
        // empty and the answer is -80, so they cannot pass as aligned.
        for (std::size_t i = static_cast<std::size_t>(reach) + 1; i + static_cast<std::size_t>(reach) < n;
             ++i) {
            // A negative lag wraps when converted to the unsigned type, and the addition wraps
            // back: 81 with lag -80 gives 1.
            const std::size_t j = i + static_cast<std::size_t>(lag);
            score += static_cast<double>(a[i] - a[i - 1]) * static_cast<double>(b[j] - b[j - 1]);
        }
        if (score > bestScore) {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

TEST(SdCardConvert, FiltersByFilterIni) {
    REQUIRE_MKCARD();
    struct Case {
        const char* ini; // null: no file
        bool compensation;
        bool notch;
    };
    // A missing file and a missing key mean different things. Without the file compensation is on
    // and the notch off; once the file exists, a switch it does not name is off.
    const Case cases[] = {
        {nullptr, true, false},
        {"[Filter_Info]\nNotch_Enable=1\nCompens_Enable=1\nNotch_Frequency=50\n", true, true},
        {"[Filter_Info]\nNotch_Enable=1\n", false, true},
        {"[Filter_Info]\n", false, false},
    };
    int k = 0;
    for (const Case& f : cases) {
        // 170 seconds are two full blocks and 8 seconds more, so the filters have to carry on
        // across two block borders.
        Card c("filter" + std::to_string(k++), "--records 1 --seconds 170 --model J8Plus");
        if (f.ini != nullptr) {
            // The stream lives only in this block, so the file is flushed and closed before the
            // conversion reads it.
            std::ofstream ini(c.dir / "program" / "Filter.ini");
            ini << f.ini;
        }
        ASSERT_TRUE(c.List());
        const fs::path out = c.Convert(1);
        // The card's samples of channel 4370, all of them.
        const std::array<unsigned char, kRecordSize> raw = c.card.Records()[0].bytes;
        const IndexRecord r = ParseIndexRecord(raw);
        CCardDataFiles files((c.dir / "card" / "CARD").string());
        // The card was made without ring options, so the default geometry applies here. With any
        // other geometry the positions would lead to the wrong files.
        CSdRingReader reader(files, RingGeometry{}, nullptr);
        std::vector<int> x;
        std::vector<int> one(250);
        reader.Read({r.number, r.startPos, r.endPos, r.dataLength, r.seconds},
                    [&](const unsigned char* frame, int) {
                        DecodeSamples(frame, {4370, 250, 742}, one.data());
                        x.insert(x.end(), one.begin(), one.end());
                        return true;
                    });
        // The result of Read is not used; this count is what proves that all 170 frames were
        // delivered.
        ASSERT_EQ(x.size(), 170u * 250u);
        CKXBuffer rec(3600, 0, 0);
        ASSERT_EQ(rec.Open(out, CKXBuffer::kModeRead, nullptr, 0), 1);
        EXPECT_EQ(Samples(rec, 4370), Reference(x, f.compensation, f.notch, 4370))
            << (f.ini ? f.ini : "no file");
        // Read back, every sample lies at the time the card took it: the
        // noise on the card's samples lines up with the recording's at lag 0.
        int count = 0;
        const std::uint16_t* read = rec.GetData(4370, 0, 170000, count);
        ASSERT_NE(read, nullptr);
        // An FIR filter delays its output, and a delay left in the recording would show as a
        // positive lag. The reach of 80 samples covers 320 ms either way at 250 Hz.
        EXPECT_EQ(BestLag(x, std::vector<int>(read, read + count), 80), 0) << (f.ini ? f.ini : "no file");
    }
}

TEST(SdCardConvert, StopOnRequestEndsConsistentAndIsNoSuccess) {
    REQUIRE_MKCARD();
    Card c("stop", "--records 1 --seconds 200 --model J8");
    ASSERT_TRUE(c.List());
    c.reports.stopAt = 10; // at second 90, within the second block
    const fs::path out = c.Convert(1);
    EXPECT_EQ(c.reports.Last(), std::make_tuple(1031, 4, 0L));
    CKXBuffer rec(3600, 0, 0);
    ASSERT_EQ(rec.Open(out, CKXBuffer::kModeRead, nullptr, 0), 1);
    // The seconds 0 to 90 are kept, 91 in all: the full block of 81 and the 10 seconds begun after
    // it. The time file and the samples must stop at the same second for the recording to stay
    // consistent.
    EXPECT_EQ(DeviceSeconds(rec).size(), 91u);
    EXPECT_EQ(Samples(rec, 6).size(), 91u * 50u);
}

// A conversion that fails leaves no partial recording: a folder it made is
// removed, and in a folder that was there only what it wrote goes.
TEST(SdCardConvert, FailureRemovesWhatItWrote) {
    REQUIRE_MKCARD();
    // An open record whose first frame is torn: listed, but no second can be read.
    Card c("unreadable", "--records 1 --seconds 2 --model J8 --open-last --damage 0");
    ASSERT_TRUE(c.List());
    const fs::path made = c.Convert(1);
    EXPECT_EQ(c.reports.Last(), std::make_tuple(1031, 5, 0L));
    EXPECT_TRUE(c.log.Has("no readable second"));
    EXPECT_FALSE(fs::exists(made));

    // The second run goes into a folder that already holds a file and a subfolder. Neither may be
    // touched, and the folder itself must stay.
    const fs::path mine = c.dir / "mine";
    fs::create_directories(mine / "notes");
    WriteFile(mine / "keep.txt", {'k'});
    c.Convert(1, "mine");
    EXPECT_EQ(c.reports.Last(), std::make_tuple(1031, 5, 0L));
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(mine))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"keep.txt", "notes"}));
}

TEST(SdCardRulings, CraftedChannelTableConvertsWhatFits) {
    REQUIRE_MKCARD();
    Card c("crafted", "--records 1 --seconds 5 --model J8Pro");
    std::vector<unsigned char> index = ReadFile(c.Index());
    // Points into the vector at the first record, behind the header, so the vector must not be
    // resized while `rec` is in use.
    unsigned char* rec = &index[kHeaderSize];
    const int types[] = {21, 31, 19, 16, 30, 32, 6, 18, 7, 8, 12, 26, 27};
    for (int i = 0; i < 64; ++i)
        WriteU32(rec + 64 + 4 * i, (250u << 16) | static_cast<unsigned>(types[i % 13]));
    // Slot 0 would have supplied type 21, but its rate is now impossible. Type 21 comes round
    // again in slot 13, since 13 % 13 = 0, and is taken from there.
    WriteU32(rec + 64, (7000u << 16) | 21u); // overruns the frame
    // The changed index must be on disk before List(), which reads the file and not this vector.
    WriteFile(c.Index(), index);
    ASSERT_TRUE(c.List());
    const std::vector<int> codes = c.Codes(1);
    EXPECT_EQ(codes.size(), 13u + 11u); // every type once (SpO2 from a later slot) and the 250-Hz list
    EXPECT_TRUE(c.log.Has("do not fit the frame"));
    const fs::path out = c.Convert(1);
    EXPECT_EQ(c.reports.Last(), std::make_tuple(1030, 100, 100L));
    CKXBuffer recording(3600, 0, 0);
    ASSERT_EQ(recording.Open(out, CKXBuffer::kModeRead, nullptr, 0), 1);
    EXPECT_EQ(Samples(recording, 27).size(), 5u * 250u);
    EXPECT_EQ(Samples(recording, 4370).size(), 5u * 250u);
}

TEST(SdCardRulings, EverySelectionSelectsTheRecordAskedFor) {
    REQUIRE_MKCARD();
    Card c("select", "--records 6 --seconds 3 --files 2 --file-size 256000");
    ASSERT_TRUE(c.List());
    std::vector<SD_EventInfo> events;
    ASSERT_TRUE(c.card.Events(3, events));
    // Record 5 is asked for directly after record 3, without a Select between them. The checks
    // below must see only record 5's events, so the vector has to be refilled and not extended.
    ASSERT_TRUE(c.card.Events(5, events));
    ASSERT_EQ(events.size(), 3u);
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].sequence, static_cast<int>(i) + 1);
        EXPECT_EQ(events[i].a, 96 + static_cast<int>(i));
        // The value depends on the record number: for record 5 the first event gives 1000 x (10 +
        // 0 + 5) = 15,000. Events of another record would fail here.
        EXPECT_EQ(events[i].c, 1000 * (10 + static_cast<int>(i) + 5));
    }
    EXPECT_FALSE(c.card.Events(77, events));
    // The patient block is record 4's, and never more than 512 bytes go out.
    std::vector<char> patient(600, 'x');
    ASSERT_TRUE(c.card.PatientBlock(4, patient.data(), 600));
    EXPECT_STREQ(patient.data(), "Patient 4");
    // 600 bytes are offered and filled with 'x' beforehand. Byte 512 is the first beyond the
    // limit, so it must still hold its 'x'.
    EXPECT_EQ(patient[512], 'x');
    // Asking for a patient block also moves the selection, so record 4 is now the selected one;
    // byte 2 holds the low byte of its number.
    EXPECT_EQ(c.card.Selected()->bytes[2], 4);
}

TEST(SdCardRawCopy, CopiesTheRecordAcrossTheWrapAndScalesTheNextConversion) {
    REQUIRE_MKCARD();
    Card c("raw", "--records 1 --seconds 25 --files 3 --file-size 128000 --wrap");
    ASSERT_TRUE(c.List());
    const std::string prefix = (c.dir / "bk-").string();
    ASSERT_TRUE(c.card.RawCopy(prefix, 1));
    std::vector<long> percents;
    for (const auto& [code, sub, value] : c.reports.calls)
        if (code == 1030 && sub == 100)
            percents.push_back(value);
    // Each file visited adds 5 percent. File 1 counts twice because the record begins in it and,
    // after the wrap, ends in it.
    EXPECT_EQ(percents, (std::vector<long>{5, 10, 15, 20})); // files 1, 2, 0 and 1 again
    EXPECT_EQ(fs::file_size(prefix + "Data.idx"), 3072u);
    // The copied bytes are the record's frames in ring order.
    std::vector<unsigned char> copied;
    for (const char* name : {"Data.000", "Data.001", "Data.002"}) {
        const std::vector<unsigned char> part = ReadFile(prefix + name);
        copied.insert(copied.end(), part.begin(), part.end());
    }
    // The copy is divided anew and does not follow the card's file borders. The record takes 25 x
    // 12,800 = 320,000 bytes, starting partway into a card file, yet the first output file is
    // full.
    EXPECT_EQ(fs::file_size(prefix + "Data.000"), 128000u);
    ASSERT_EQ(copied.size(), 25u * kFrameSize);
    for (int s = 0; s < 25; ++s) {
        EXPECT_EQ(copied[static_cast<std::size_t>(s) * kFrameSize], 0xAA);
        EXPECT_EQ(copied[static_cast<std::size_t>(s) * kFrameSize + 2], 1);
    }
    EXPECT_FALSE(c.card.RawCopy(prefix, 9));

    // Cleared so that front() below is the first report of the conversion and not one left from
    // the copy.
    c.reports.calls.clear();
    c.Convert(1);
    ASSERT_FALSE(c.reports.calls.empty());
    // After a raw copy the conversion counts as the rest of a longer job: 25 x 1.2 = 30 in all, of
    // which a fifth, 6, is already done.
    EXPECT_EQ(c.reports.calls.front(), std::make_tuple(1030, 30, 6L)); // a fifth of 25 x 1.2
    EXPECT_EQ(c.reports.Last(), std::make_tuple(1030, 100, 100L));
}

TEST(SdCardLibrary, ExportsExactlyNineNamesAndRefusesNullObjects) {
    // Lists the library's dynamic symbols as the loader sees them. The path is quoted for the
    // shell because it may contain spaces.
    FILE* nm =
        ::popen(("nm -D --defined-only '" + std::string(SD_CARD_READER_LIBRARY_FILE) + "'").c_str(), "r");
    ASSERT_NE(nm, nullptr);
    std::set<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, nm) != nullptr) {
        std::string text(line);
        const std::size_t space = text.find_last_of(' ');
        std::string name = text.substr(space + 1);
        name.erase(name.find_last_not_of("\r\n") + 1);
        // Only global code, data and zero-initialised data count as exports here. Other kinds,
        // such as weak symbols, are passed over.
        if (text.find(" T ") != std::string::npos || text.find(" D ") != std::string::npos ||
            text.find(" B ") != std::string::npos)
            names.insert(name);
    }
    ::pclose(nm);
    const std::set<std::string> expected = {
        "VY7_SD_Down_CreateObject",  "VY7_SD_Down_FreeObject",        "VY7_SD_Down_GetIdxInfo",
        "VY7_SD_Down_GetEvent",      "VY7_SD_Down_GetOnePatientInfo", "VY7_SD_Down_GetIdxChannelInfo",
        "VY7_SD_Down_GetDeviceInfo", "VY7_SD_Down_DownLoadFile",      "VY7_SD_Down_DownLoadFileBK"};
    EXPECT_EQ(names, expected);

    // RTLD_NOW resolves every symbol at load time, so an unresolved one fails here and not in a
    // later call. RTLD_LOCAL keeps the library's names out of the test program's own lookups.
    void* library = ::dlopen(SD_CARD_READER_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr);
    using GetIdx = bool (*)(void*, const wchar_t*, void**, int*, void*, void*);
    using Load = bool (*)(void*, const wchar_t*, void*, const int*, int);
    using Free = void (*)(void*);
    // dlsym returns an untyped pointer, so the signatures above must be kept equal to the
    // library's by hand; the compiler cannot notice a difference.
    auto getIdx = reinterpret_cast<GetIdx>(::dlsym(library, "VY7_SD_Down_GetIdxInfo"));
    auto load = reinterpret_cast<Load>(::dlsym(library, "VY7_SD_Down_DownLoadFile"));
    auto release = reinterpret_cast<Free>(::dlsym(library, "VY7_SD_Down_FreeObject"));
    ASSERT_TRUE(getIdx && load && release);
    int count = 0;
    EXPECT_FALSE(getIdx(nullptr, L"/none", nullptr, &count, nullptr, nullptr));
    const int codes[] = {21};
    EXPECT_FALSE(load(nullptr, L"/none", nullptr, codes, 1));
    // Releasing a null object must simply return, as there is no result to check.
    release(nullptr);
    ::dlclose(library);
}

} // namespace
} // namespace QEL::VY7::Plugins::Sd
