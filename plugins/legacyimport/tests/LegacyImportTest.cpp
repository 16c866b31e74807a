// The old-format import over the fake older-format reader and descriptions
// made by tools/mkcard: device probing, the channel list and its codes, the
// samples at their seconds, requests by the hour, stages and events in the
// personal database, the rulings and the exported names.

#include "buffer/CKXBuffer.h"
#include "plugins/legacyimport/core/CLegacyImport.h"
#include "studystore/CEventsLogDao.h"
#include "studystore/CSleepStageLogDao.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>
#include <unistd.h>

namespace QEL::VY7::Plugins::Legacy {
namespace {

namespace fs = std::filesystem;
namespace DB = QEL::DeviceBridge;

// The process id in the name gives each test process a tree of its own, so runs side by side do
// not mix or delete each other's files.
fs::path Root() {
    return fs::temp_directory_path() / ("legacy-test-" + std::to_string(::getpid()));
}

struct Cleanup : ::testing::Environment {
    void TearDown() override { fs::remove_all(Root()); }
};
// Registered during static initialisation, before any test runs; GoogleTest takes ownership of the
// object and calls TearDown once after the last test.
const auto* const g_cleanup = ::testing::AddGlobalTestEnvironment(new Cleanup);

// The fake reader, with every data request noted.
class CNotingBridge : public DB::CIDeviceBridge {
public:
    CNotingBridge() {
        std::string why;
        m_loaded = m_library.Load(DEVICEBRIDGE_FAKE_LIBRARY, why);
    }
    bool Loaded() const { return m_loaded; }
    void* Open(int mode, const char* path) override { return m_library.Open(mode, path); }
    // The argument of a data request is the address of a DataRequest passed as an integer. Its
    // fields are copied before the call is forwarded, so a request is noted even when the reader
    // has no answer.
    std::intptr_t Query(void* handle, int id, std::intptr_t argument, int reserved) override {
        if (id == DB::kQueryData && argument != 0) {
            const auto* r = reinterpret_cast<const DB::DataRequest*>(argument);
            requests->emplace_back(r->type, r->index, r->startMs, r->lengthMs);
        }
        return m_library.Query(handle, id, argument, reserved);
    }
    int Read(void* handle, int id, std::intptr_t argument, int reserved) override {
        return m_library.Read(handle, id, argument, reserved);
    }
    void Close(void* handle) override { m_library.Close(handle); }

    // Shared, because the import takes ownership of the bridge: OldFile keeps a second pointer and
    // can still read and clear the list.
    std::shared_ptr<std::vector<std::tuple<int, int, int, int>>> requests =
        std::make_shared<std::vector<std::tuple<int, int, int, int>>>();

private:
    DB::CDeviceBridgeLibrary m_library;
    bool m_loaded = false;
};

struct Reports {
    std::vector<std::tuple<int, int, long>> calls;
    int stopAt = 0;
    int progress = 0;
    static int Callback(void* user, int code, int sub, long value) {
        auto* self = static_cast<Reports*>(user);
        self->calls.emplace_back(code, sub, value);
        // Only code 1030 advances the counter, since && skips the increment for other codes. With
        // stopAt 1 the first progress report returns 0, the request to stop; with stopAt 0 none
        // does, as the counter is already 1 at the first comparison.
        return !(code == 1030 && ++self->progress == self->stopAt);
    }
    std::tuple<int, int, long> Last() const {
        return calls.empty() ? std::tuple<int, int, long>{} : calls.back();
    }
};

// One generated old file, its expected contents and an import wired to it. The object must stay
// where it is: the log sink captures this and the callback gets the address of reports. The import
// is declared after reports and log, so it is destroyed before them.
struct OldFile {
    fs::path dir;
    fs::path file;
    std::vector<int> stages;
    std::vector<std::tuple<int, int, int>> events; // start ms, seconds, kind
    Reports reports;
    std::vector<std::string> log;
    CLegacyImport import;
    std::shared_ptr<std::vector<std::tuple<int, int, int, int>>> requests;

    // Starts from an empty folder, generates the file with the mkcard tool and reads that same
    // text back, so the expected stages and events come from the input and not from the import.
    OldFile(const std::string& name, const std::string& arguments, bool withDatabase = true)
        : dir(Root() / name), file(dir / "old.txt") {
        fs::remove_all(dir);
        fs::create_directories(dir / "study");
        const std::string command =
            std::string(MKCARD_TOOL) + " old " + arguments + " --out '" + file.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string key;
            words >> key;
            if (key == "stages")
                for (int v = 0; words >> v;)
                    stages.push_back(v);
            if (key == "event") {
                int s = 0, d = 0, k = 0;
                words >> s >> d >> k;
                events.emplace_back(s, d, k);
            }
        }
        // The tables must exist before Go, which reports a missing database as a failure. The
        // local DAOs hide the members events and stages and are gone at the end of the block.
        if (withDatabase) {
            DAL::CEventsLogDao events(dir / "study" / "PersonalDB");
            events.CreateTable();
            DAL::CSleepStageLogDao stages(dir / "study" / "PersonalDB");
            stages.CreateTable();
        }
        auto bridge = std::make_unique<CNotingBridge>();
        EXPECT_TRUE(bridge->Loaded());
        // Taken before the move, after which bridge is null.
        requests = bridge->requests;
        import.SetBridge(std::move(bridge));
        import.SetLogSink([this](const std::string& m) { log.push_back(m);
    });
} bool Open() {
    return import.Open(file.string(), &Reports::Callback, &reports);
}
fs::path Go() {
    import.Go(dir / "study" / "rec");
    return dir / "study" / "rec";
}
bool Logged(const std::string& text) const {
    for (const std::string& l : log)
        if (l.find(text) != std::string::npos)
            return true;
    return false;
}
}; // namespace

// Skips the 512-byte file head and joins each pair of bytes, low one first: 0x34 0x12 becomes
// 0x1234. A missing file gives an empty vector, which the callers' size checks catch.
std::vector<std::uint16_t> Stored(const fs::path& folder, int n) {
    std::ifstream in(folder / ("Signal" + std::to_string(n) + ".dat"), std::ios::binary);
    std::vector<unsigned char> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::uint16_t> s;
    for (std::size_t i = 512; i + 1 < b.size(); i += 2)
        s.push_back(static_cast<std::uint16_t>(b[i] | (b[i + 1] << 8)));
    return s;
}

// Type 7 gives 17 with the rq600 flag and 7 without it. The rows 1/5, 2/6 and 11/3 show indexes
// without a code of their own, which fall back to the bare type number.
TEST(LegacyImportRules, CodesStagesAndEventKinds) {
    const std::tuple<int, int, bool, int> codes[] = {
        {1, 1, false, 4370},  {1, 3, false, 5650},  {1, 5, false, 1},   {2, 2, false, 770},
        {2, 6, false, 2},     {11, 2, false, 2562}, {11, 3, false, 11}, {13, 4, false, 3083},
        {20, 2, false, 3856}, {7, 1, true, 17},     {7, 1, false, 7},   {22, 3, false, 31},
        {21, 1, false, 21}};
    for (const auto& [type, index, rq600, code] : codes)
        EXPECT_EQ(CLegacyImport::ChannelCode(type, index, rq600), code) << type << "/" << index;
    // The same old stage can depend on the device: 1 becomes 6 on 0x50000 but 4 on 0x40000.
    const std::tuple<int, int, int> stages[] = {{0, 0x30001, 2}, {1, 0x50000, 6}, {1, 0x40000, 4},
                                                {2, 0, 7},       {3, 0, 8},       {4, 0, 8},
                                                {5, 0, 1},       {6, 0, 4},       {9, 0, 1}};
    for (const auto& [old, device, stage] : stages)
        EXPECT_EQ(CLegacyImport::StageNumber(old, device), stage) << old;
    const std::pair<int, int> kinds[] = {{1, 4}, {2, 1}, {3, 2}, {4, 3}, {0, 55}, {9, 55}};
    for (const auto& [kind, subtype] : kinds)
        EXPECT_EQ(CLegacyImport::EventSubtype(kind), subtype);
}

// No bridge is set, the environment names no reader and the program folder does not exist, so
// there is nothing to load. The host must get 1031 with sub-code 2, and the log exactly one line.
TEST(LegacyImportOpen, WithoutAReaderOpeningFails) {
    ::unsetenv("DEVICEBRIDGE_READER");
    CLegacyImport import;
    import.SetProgramFolder(Root() / "no-program");
    std::vector<std::string> log;
    import.SetLogSink([&log](const std::string& m) { log.push_back(m);
});
Reports reports;
EXPECT_FALSE(import.Open("/nowhere/old.txt", &Reports::Callback, &reports));
EXPECT_EQ(reports.Last(), std::make_tuple(1031, 2, 0L));
ASSERT_EQ(log.size(), 1u);
EXPECT_NE(log[0].find("no reader of the older format is installed"), std::string::npos);
} // namespace QEL::VY7::Plugins::Legacy

TEST(LegacyImportOpen, DeviceTypeByProbing) {
    // The types present decide the device, and some outrank others: 17 alone gives 0x30002, but
    // together with type 1 the result is 0x50000.
    const std::pair<const char*, int> cases[] = {
        {"1,7,8,17", 0x50000}, {"2", 0x50000},   {"7,8,21", 0x40000},
        {"17", 0x30002},       {"8,6", 0x30002}, {"21,22", 0x30001},
    };
    int k = 0;
    for (const auto& [types, code] : cases) {
        OldFile f("probe" + std::to_string(k++), std::string("--duration 60 --types ") + types, false);
        ASSERT_TRUE(f.Open()) << types;
        EXPECT_EQ(f.import.DeviceType(), code) << types;
    }
    OldFile f("missing", "--duration 60", false);
    Reports r;
    EXPECT_FALSE(f.import.Open((f.dir / "none.txt").string(), &Reports::Callback, &r));
    EXPECT_EQ(r.Last(), std::make_tuple(1031, 2, 0L));
}

TEST(LegacyImportGo, SevenThousandSecondsByTheHourWithStagesAndEvents) {
    OldFile f("night", "--duration 7250 --types 1,2,7,8,13,21 --seed 3");
    ASSERT_TRUE(f.Open());
    // The buffer is longer than the 644-byte patient block and filled with x, so an untouched byte
    // 644 shows that the copy stops at the block's end.
    char patient[700];
    std::memset(patient, 'x', sizeof patient);
    f.import.PatientInfo(patient, sizeof patient);
    EXPECT_STREQ(patient, "Old File Patient 3");
    EXPECT_EQ(patient[644], 'x');
    // Drops what was noted while opening, so the checks below see only the requests of Go.
    f.requests->clear();
    const fs::path rec = f.Go();
    EXPECT_EQ(f.reports.Last(), std::make_tuple(1030, 100, 100L));
    const std::vector<OldFile_ChannelItem>& channels = f.import.Channels();
    ASSERT_EQ(channels.size(), 6u);
    const int expectedCodes[] = {4370, 1025, 7, 8, 3083, 21};
    for (std::size_t c = 0; c < channels.size(); ++c)
        EXPECT_EQ(channels[c].code, expectedCodes[c]);
    // Three requests per channel: two hours and the 50 s left.
    for (const OldFile_ChannelItem& c : channels) {
        std::vector<std::pair<int, int>> hours;
        // One-second requests are left out, so only the long ones are compared, in the order they
        // were made.
        for (const auto& [type, index, start, length] : *f.requests)
            if (type == c.type && index == c.index && length != 1000)
                hours.emplace_back(start, length);
        EXPECT_EQ(hours,
                  (std::vector<std::pair<int, int>>{{0, 3600000}, {3600000, 3600000}, {7200000, 50000}}))
            << c.code;
    }
    // Every sample at its second.
    for (std::size_t c = 0; c < channels.size(); ++c) {
        const std::vector<std::uint16_t> samples = Stored(rec, static_cast<int>(c) + 1);
        ASSERT_EQ(samples.size(), 7250u * channels[c].rate);
        // The expected value rises by one per sample, so data shifted by one sample fails. For
        // type 13, index 1, sample 997 it is 13000 + 100 + 997 = 14097; type 21 wraps to 0 at
        // sample 8900.
        for (std::size_t n = 0; n < samples.size(); n += 997)
            ASSERT_EQ(samples[n], (channels[c].type * 1000 + channels[c].index * 100 + n) % 30000) << n;
    }
    // A 512-byte head and 8 bytes for each second: 512 + 58000 = 58512.
    EXPECT_EQ(fs::file_size(rec / "Signal.time"), 512u + 8u * 7250u);
    QEL::VY7::Buffer::CKXBuffer recording(3600, 0, 0);
    ASSERT_EQ(recording.Open(rec, 2, nullptr, 0), 1);
    const auto* ecg = recording.GetChannelFileHead(4370);
    ASSERT_NE(ecg, nullptr);
    EXPECT_EQ(ecg->timeKind, 4);
    EXPECT_DOUBLE_EQ(ecg->convertCoef, 0.07659);
    EXPECT_EQ(ecg->deviceType, 0x50000);
    EXPECT_EQ(ecg->deviceStartTime.year, 2026);
    EXPECT_EQ(ecg->deviceStartTime.hour, 22);
    EXPECT_DOUBLE_EQ(recording.GetChannelFileHead(3083)->convertCoef, 0.1225);

    DAL::CSleepStageLogDao stageDao(f.dir / "study" / "PersonalDB");
    std::vector<Entity::SleepStageLog> stages;
    stageDao.GetAllEventLog(stages);
    // 7250 / 30 is 241.67: the 241 whole epochs are stored and the last 20 s get none.
    ASSERT_EQ(stages.size(), 241u);
    for (std::size_t e = 0; e < stages.size(); ++e) {
        EXPECT_EQ(stages[e].FrameIndex, static_cast<int>(e) + 1);
        EXPECT_EQ(stages[e].SleepStage, CLegacyImport::StageNumber(f.stages[e], 0x50000));
    }
    DAL::CEventsLogDao eventDao(f.dir / "study" / "PersonalDB");
    std::vector<Entity::EventsLog> events;
    eventDao.GetAllEventLog(events);
    ASSERT_EQ(events.size(), f.events.size());
    // Starts are in ms in both places, while durations are converted from seconds. The frame is
    // the 30 s epoch of the start, counted from 1: an event at 45000 ms lies in frame 2.
    for (std::size_t j = 0; j < events.size(); ++j) {
        const auto& [start, seconds, kind] = f.events[j];
        EXPECT_EQ(events[j].StartTime, start);
        EXPECT_EQ(events[j].Duration, seconds * 1000);
        EXPECT_EQ(events[j].FrameIndex, start / 30000 + 1);
        EXPECT_GE(events[j].FrameIndex, 1);
        EXPECT_EQ(events[j].EventSubtypeNum, CLegacyImport::EventSubtype(kind));
        EXPECT_EQ(events[j].EventTypeNum, 5);
        EXPECT_EQ(events[j].WaveNumber, 6);
    }
}

TEST(LegacyImportRulings, OneChannelPerCodeWristWakeAndMissingDatabase) {
    // Both type 13 channels map to code 3083 and a recording takes one channel per code: the
    // first, index 1, stays and the second is only logged.
    OldFile emg("emg", "--duration 90 --types 13,13,21");
    ASSERT_TRUE(emg.Open());
    emg.Go();
    EXPECT_EQ(emg.reports.Last(), std::make_tuple(1030, 100, 100L));
    int emgChannels = 0;
    for (const OldFile_ChannelItem& c : emg.import.Channels())
        emgChannels += c.code == 3083 ? 1 : 0;
    EXPECT_EQ(emgChannels, 1);
    EXPECT_EQ(emg.import.Channels()[0].index, 1);
    EXPECT_TRUE(emg.Logged("Channel of type 13 index 2 skipped"));

    OldFile rq("rq600", "--duration 90 --types 17,21");
    ASSERT_TRUE(rq.Open());
    EXPECT_EQ(rq.import.DeviceType(), 0x30002);
    const fs::path out = rq.Go();
    const auto& list = rq.import.Channels();
    // Two channels come from the file; the third, code 33 at one sample per second, is appended by
    // the import.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.back().code, 33);
    EXPECT_EQ(list.back().rate, 1);
    const std::vector<std::uint16_t> wake = Stored(out, 3);
    ASSERT_EQ(wake.size(), 90u);
    EXPECT_EQ(wake[7], 3);

    // Without a database the import ends with sub-code 3 and must not create one itself.
    OldFile nodb("nodb", "--duration 90 --types 21", false);
    ASSERT_TRUE(nodb.Open());
    nodb.Go();
    EXPECT_EQ(nodb.reports.Last(), std::make_tuple(1031, 3, 0L));
    EXPECT_FALSE(fs::exists(nodb.dir / "study" / "PersonalDB"));

    // A file without any known channel still has the wrist-wake channel of an RQ-600A.
    OldFile none("none", "--duration 90 --types 40");
    ASSERT_TRUE(none.Open());
    EXPECT_EQ(none.import.DeviceType(), 0x30001);
    none.Go();
    ASSERT_EQ(none.import.Channels().size(), 1u);
    EXPECT_EQ(none.import.Channels()[0].code, 33);

    OldFile stop("stop", "--duration 120 --types 1,2,21");
    // The first progress report asks for the stop, which ends the import with sub-code 4.
    stop.reports.stopAt = 1;
    ASSERT_TRUE(stop.Open());
    const fs::path stopped = stop.Go();
    EXPECT_EQ(stop.reports.Last(), std::make_tuple(1031, 4, 0L));
    // A stopped conversion must still leave a recording that can be opened.
    QEL::VY7::Buffer::CKXBuffer recording(3600, 0, 0);
    EXPECT_EQ(recording.Open(stopped, 2, nullptr, 0), 1);
}

TEST(LegacyImportLibrary, ExportsExactlySixNames) {
    FILE* nm =
        ::popen(("nm -D --defined-only '" + std::string(LEGACY_IMPORT_LIBRARY_FILE) + "'").c_str(), "r");
    ASSERT_NE(nm, nullptr);
    std::set<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, nm) != nullptr) {
        std::string text(line);
        std::string name = text.substr(text.find_last_of(' ') + 1);
        name.erase(name.find_last_not_of("\r\n") + 1);
        // T, D and B mark global symbols in code, initialised data and zeroed data. Weak symbols,
        // such as those of inline and template functions, carry other letters and are not counted.
        if (text.find(" T ") != std::string::npos || text.find(" D ") != std::string::npos ||
            text.find(" B ") != std::string::npos)
            names.insert(name);
    }
    ::pclose(nm);
    const std::set<std::string> expected = {"OldFile_Convert_CreateObject", "OldFile_Convert_FreeObject",
                                            "OldFile_Convert_Open",         "OldFile_Convert_GetPatientInfo",
                                            "OldFile_Convert_Go",           "OldFile_Convert_GetDeviceType"};
    EXPECT_EQ(names, expected);
}

} // namespace
} // namespace QEL::VY7::Plugins::Legacy
