// The tool's files: a recording folder the recording store opens and checks,
// truth files, EDF+ read back by EDFlib (and by biosig's save2gdf when it is
// installed), byte-identical output for the same seed, and usage errors.

#include "buffer/CKXBuffer.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "tools/src/synth-night/CEdfWriter.h"
#include "tools/src/synth-night/CSynthChannelSet.h"
#include "tools/src/synth-night/tests/CSynthNightTestFixture.h"

#include <edflib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace QEL::Tools::SynthNight::Test {
namespace {

namespace fs = std::filesystem;
using QEL::VY7::Buffer::CKXBuffer;

// Reads in binary mode so that the bytes compare exactly. A file that cannot be opened gives an
// empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A newline at the end of the file adds no extra line, so the size of the result is the header
// plus the rows.
std::vector<std::string> Lines(const fs::path& path) {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(path));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The first two codes are in the J8 Pro's channel list; 5650 is not, which is why the EDF test
// finds two ECG signals and not three.
bool IsEcg(std::uint32_t code) {
    return code == 4370 || code == 4882 || code == 5650;
}

// Smallest and largest value of a column of numbers (one per line).
std::pair<double, double> RangeOfFile(const fs::path& path) {
    std::ifstream in(path);
    double lowest = 1e300;
    double highest = -1e300;
    // Stops at the end of the file or at the first text that is not a number. The start values are
    // reversed so that the first number replaces both. With no number at all they come back as
    // they are, and a comparison with a real range fails.
    for (double value = 0; in >> value;) {
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    return {lowest, highest};
}

// Gives each test its own temporary folder and runs the real tool as a child process, so the tests
// see what a user would see: exit codes and files.
class OutputFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // made.
        char pattern[] = "/tmp/synth-night-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Runs the tool; the exit code, or -1 when it did not exit normally.
    static int RunTool(const std::string& arguments) {
        // The arguments go to the shell as they are, so a path has to pass through Quoted first.
        const std::string command =
            std::string("'") + SYNTH_NIGHT_TOOL + "' " + arguments + " >/dev/null 2>&1";
        // system returns a wait status and not the exit code, so the code must be taken out with
        // the macros.
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Single quotes keep the shell from splitting or expanding the path. The path itself must not
    // contain a single quote.
    std::string Quoted(const fs::path& p) const { return "'" + p.string() + "'"; }

    fs::path m_dir;
};

TEST_F(OutputFiles, RecordingFolderPassesTheRecordingStoreAndListsTheTruth) {
    const fs::path out = m_dir / "night";
    // 0.1 hours is 360 seconds, or 12 epochs. The numbers below follow from that.
    ASSERT_EQ(RunTool("--model J8Pro --hours 0.1 --seed 1 --ahi 20 --plmi 15 " + Quoted(out)), 0);
    std::vector<SynthChannel> channels;
    ASSERT_EQ(CSynthChannelSet::Load(kDeviceJ8Pro, channels), 1);

    CKXBuffer rec(20, 0, 0);
    ASSERT_EQ(rec.Open(out, CKXBuffer::kModeRead, nullptr, 0), 1);
    int seconds = 0;
    ASSERT_NE(rec.GetDeviceTime(seconds), nullptr);
    EXPECT_EQ(seconds, 360);
    int count = 0;
    rec.GetChannelConfig(count);
    // One stored channel per row of the table. The loop below takes the same table as its
    // expectation.
    EXPECT_EQ(count, static_cast<int>(channels.size()));
    for (std::size_t c = 0; c < channels.size(); ++c) {
        const SynthChannel& ch = channels[c];
        const auto* head = rec.GetChannelFileHead(ch.code);
        ASSERT_NE(head, nullptr) << ch.code;
        EXPECT_EQ(head->HasMagic(), 1);
        EXPECT_EQ(head->frequency, ch.rateHz);
        EXPECT_EQ(head->deviceType, kDeviceJ8Pro);
        EXPECT_EQ(head->GetLabel(), ch.name);
        // Two bytes per sample, the size of the 16-bit values that GetData returns.
        EXPECT_EQ(rec.GetChannelDataBytesPerSecond(ch.code), 2 * ch.rateHz);
        // Files are numbered from 1 in table order, so channel 0 is Signal1.dat. The size is a
        // head of 512 bytes plus the samples: at 250 Hz, 512 + 360 * 2 * 250 = 180512.
        EXPECT_EQ(fs::file_size(out / ("Signal" + std::to_string(c + 1) + ".dat")),
                  512u + 360u * 2u * static_cast<unsigned>(ch.rateHz));
        int samples = 0;
        // The range is in milliseconds, so 0 to 10000 gives ten seconds: 2500 samples at 250 Hz.
        EXPECT_NE(rec.GetData(ch.code, 0, 10000, samples), nullptr);
        EXPECT_EQ(samples, 10 * ch.rateHz);
        // The zoom of SignalPrep's zoom groups (ECG 8); zoom times coefficient is the channel's K.
        EXPECT_EQ(head->zoom, IsEcg(ch.code) ? 8.0 : 1.0) << ch.code;
        EXPECT_DOUBLE_EQ(head->zoom * head->convertCoef, ch.k) << ch.code;
    }
    const std::string list = ReadFile(out / "SignalCfg.kxft");
    // The list file must agree with the channel heads: LL-RA is there under its code, and a zoom
    // of 8 is written with six decimals.
    EXPECT_NE(list.find("dataID=\"4882\""), std::string::npos);
    EXPECT_NE(list.find("zoom=\"8.000000\""), std::string::npos) << list;
    // SpO2 is stored as the percentage itself.
    int n = 0;
    const std::uint16_t* spo2 = rec.GetData(21, 0, 10000, n);
    ASSERT_NE(spo2, nullptr);
    EXPECT_GE(spo2[0], 90);
    EXPECT_LE(spo2[0], 100);
    rec.Close();

    const auto hypnogram = Lines(out / "hypnogram.csv");
    // One header line and 12 epochs of 30 seconds.
    ASSERT_EQ(hypnogram.size(), 13u);
    EXPECT_EQ(hypnogram[0], "epoch,start_ms,stage,stage_code,position");
    // Epochs count from 1 while their start times count from 0, and the night begins awake.
    EXPECT_EQ(hypnogram[1], "1,0,W,514,2");
    const auto events = Lines(out / "events.csv");
    // Only the header is required, so a night this short may go without any event.
    ASSERT_GE(events.size(), 1u);
    EXPECT_EQ(events[0], "type,subtype,event_code,channel,start_ms,duration_ms,name,detail");
}

TEST_F(OutputFiles, SameSeedGivesByteIdenticalFiles) {
    // Bad data and EDF output are switched on so that their content has to repeat as well.
    ASSERT_EQ(RunTool("--hours 0.1 --seed 3 --ahi 30 --bad-data --edf " + Quoted(m_dir / "a.edf") + " " +
                      Quoted(m_dir / "a")),
              0);
    ASSERT_EQ(RunTool("--hours 0.1 --seed 3 --ahi 30 --bad-data --edf " + Quoted(m_dir / "b.edf") + " " +
                      Quoted(m_dir / "b")),
              0);
    EXPECT_EQ(ReadFile(m_dir / "a.edf"), ReadFile(m_dir / "b.edf"));
    int files = 0;
    for (const auto& entry : fs::directory_iterator(m_dir / "a")) {
        // Files are paired by name. One that is absent from the second folder reads as an empty
        // string and so differs from a file with content.
        EXPECT_EQ(ReadFile(entry.path()), ReadFile(m_dir / "b" / entry.path().filename())) << entry.path();
        ++files;
    }
    // One signal file for each of the 27 channels and at least four others. This also keeps the
    // loop from passing on an empty folder.
    EXPECT_GE(files, 27 + 4);
}

TEST(NightHash, SameSeedSameSamplesOtherSeedOtherSamples) {
    auto hashOf = [](std::uint64_t seed) {
        SynthOptions options;
        options.hours = 0.25;
        options.seed = seed;
        options.ahi = 40;
        options.badData = true;
        // A new generator for each call, so equal hashes cannot come from state kept between runs.
        CNightGenerator generator(options);
        EXPECT_EQ(generator.Prepare(), 1);
        return HashNight(generator);
    };
    const std::uint64_t first = hashOf(9);
    EXPECT_EQ(first, hashOf(9));
    EXPECT_NE(first, hashOf(10));
}

TEST_F(OutputFiles, EdfPlusReadsBackWithEdflibAndBiosig) {
    const fs::path edf = m_dir / "night.edf";
    ASSERT_EQ(
        RunTool("--hours 0.1 --seed 2 --ahi 30 --plmi 20 --edf " + Quoted(edf) + " " + Quoted(m_dir / "rec")),
        0);
    edf_hdr_struct header{};
    // All annotations are asked for because their number is checked below.
    ASSERT_EQ(edfopen_file_readonly(edf.c_str(), &header, EDFLIB_READ_ALL_ANNOTATIONS), 0);
    std::vector<SynthChannel> channels;
    ASSERT_EQ(CSynthChannelSet::Load(kDeviceJ8Pro, channels), 1);
    EXPECT_EQ(header.filetype, EDFLIB_FILETYPE_EDFPLUS);
    // The signals follow the order of the channel table, so one index serves both. ASSERT, because
    // the loops below rely on equal lengths.
    ASSERT_EQ(header.edfsignals, static_cast<int>(channels.size()));
    for (int s = 0; s < header.edfsignals; ++s) {
        // Samples per data record equal the rate in Hz, so a record spans one second.
        EXPECT_EQ(header.signalparam[s].smp_in_datarecord, channels[s].rateHz) << s;
        // EDF pads labels with spaces to a fixed width, so only the leading part is compared.
        EXPECT_EQ(std::string(header.signalparam[s].label).substr(0, channels[s].name.size()),
                  channels[s].name);
    }
    // EDFlib counts time in units of 100 ns. 360 seconds are 3600000000 units, too many for a
    // 32-bit int, hence the LL.
    EXPECT_EQ(header.file_duration, 360LL * EDFLIB_TIME_DIMENSION);
    const auto events = Lines(m_dir / "rec" / "events.csv");
    // Each row of events.csv and each of the 12 epochs becomes one annotation. The 1 taken off is
    // the header line.
    const long long expected = static_cast<long long>(events.size() - 1) + 12; // events and epochs
    EXPECT_EQ(header.annotations_in_file, expected);

    // The samples are those of the recording folder.
    CKXBuffer rec(20, 0, 0);
    ASSERT_EQ(rec.Open(m_dir / "rec", CKXBuffer::kModeRead, nullptr, 0), 1);
    int n = 0;
    // 3000 ms at 250 Hz are the 750 samples compared below.
    const std::uint16_t* stored = rec.GetData(1025, 0, 3000, n);
    ASSERT_EQ(n, 750);
    const int index = static_cast<int>(
        std::find_if(channels.begin(), channels.end(), [](const SynthChannel& c) { return c.code == 1025; }) -
        channels.begin());
    std::vector<int> digital(750);
    ASSERT_EQ(edfread_digital_samples(header.handle, index, 750, digital.data()), 750);
    // The recording stores unsigned values around 32768 and EDF signed ones around 0, so a stored
    // 32868 must read as digital 100.
    for (int i = 0; i < 750; ++i)
        ASSERT_EQ(digital[i] + 32768, stored[i]) << i;

    // Every channel declares a unit; the ECG leads are electrode pairs in microvolts, as the
    // suite's EDF export writes them, with a plausible ECG in them.
    for (int s = 0; s < header.edfsignals; ++s)
        EXPECT_NE(std::string(header.signalparam[s].physdimension).find_first_not_of(' '), std::string::npos)
            << channels[s].name << " has no unit";
    std::map<int, std::pair<double, double>> ecgRanges; // by signal number
    for (int s = 0; s < header.edfsignals; ++s) {
        if (!IsEcg(channels[s].code))
            continue;
        EXPECT_EQ(std::string(header.signalparam[s].physdimension).substr(0, 2), "uV");
        // Room for the whole signal, so the range covers the full night: 360 * 250 = 90000 values
        // for LL-RA.
        std::vector<double> physical(360 * static_cast<std::size_t>(channels[s].rateHz));
        // EDFlib keeps a read position per signal. Rewinding makes the read start at the first
        // sample whatever was read before.
        edfrewind(header.handle, s);
        ASSERT_EQ(
            edfread_physical_samples(header.handle, s, static_cast<int>(physical.size()), physical.data()),
            static_cast<int>(physical.size()));
        const auto [lo, hi] = std::minmax_element(physical.begin(), physical.end());
        // The limits catch a wrong scale in either direction: a factor too large breaks the 5000
        // uV bounds, one too small keeps the peak under 300 uV.
        EXPECT_GT(*lo, -5000.0) << channels[s].name;
        EXPECT_LT(*hi, 5000.0) << channels[s].name;
        EXPECT_GT(*hi, 300.0) << channels[s].name << ": R waves of a few hundred microvolts at least";
        ecgRanges[s] = {*lo, *hi};
    }
    EXPECT_EQ(ecgRanges.size(), 2u); // LL-RA and LA-RA of the J8 Pro
    edfclose_file(header.handle);

    // Without save2gdf on the path the test fails and stops here.
    ASSERT_EQ(std::system("command -v save2gdf >/dev/null 2>&1"), 0)
        << "scripts/install-deps installs biosig-tools";
    const fs::path json = m_dir / "night.json";
    const std::string command = "save2gdf -JSON " + Quoted(edf) + " > " + Quoted(json) + " 2>/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string text = ReadFile(json);
    // On failure only the first 400 characters are shown, to keep the log readable.
    EXPECT_NE(text.find("\"NumberOfChannels\""), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(text.find("C4-M1"), std::string::npos);

    // biosig's own reading of the ECG samples, in physical units, agrees.
    const fs::path ascii = m_dir / "ascii" / "night.txt";
    fs::create_directories(ascii.parent_path());
    const std::string dump = "save2gdf -f=ASCII " + Quoted(edf) + " " + Quoted(ascii) + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(dump.c_str()), 0);
    for (const auto& [signal, range] : ecgRanges) {
        char suffix[16];
        // The dump has one file per signal with a number that starts at 1, so signal 0 is read
        // from night.a01.
        std::snprintf(suffix, sizeof(suffix), ".a%02d", signal + 1);
        const auto [lo, hi] = RangeOfFile(m_dir / "ascii" / ("night" + std::string(suffix)));
        // One stored step of LL-RA is 8 uV, so a tolerance of 1 uV lets rounding pass but not an
        // error of a single step.
        EXPECT_NEAR(lo, range.first, 1.0) << channels[signal].name;
        EXPECT_NEAR(hi, range.second, 1.0) << channels[signal].name;
    }
}

// The EEG and EOG at 40 digital steps per microvolt read as the same signal
// in microvolts (as the stored steps of one microvolt give it); the other
// channels keep their step.
TEST_F(OutputFiles, EdfAtAnotherStepReadsAsTheSameSignal) {
    const fs::path edf = m_dir / "fine.edf";
    ASSERT_EQ(RunTool("--hours 0.05 --seed 2 --edf-steps-per-uv 40 --edf " + Quoted(edf) + " " +
                      Quoted(m_dir / "rec")),
              0);
    std::vector<SynthChannel> channels;
    ASSERT_EQ(CSynthChannelSet::Load(kDeviceJ8Pro, channels), 1);
    edf_hdr_struct header{};
    ASSERT_EQ(edfopen_file_readonly(edf.c_str(), &header, EDFLIB_DO_NOT_READ_ANNOTATIONS), 0);
    CKXBuffer rec(20, 0, 0);
    ASSERT_EQ(rec.Open(m_dir / "rec", CKXBuffer::kModeRead, nullptr, 0), 1);
    // C4-M1 and EOG1-M2 at 40 steps per uV; the ECG at its own step of 8 uV.
    for (const auto& [code, stepsPerStored] : {std::pair{1025u, 40.0}, {2306u, 40.0}, {4882u, 1.0}}) {
        const auto it = std::find_if(channels.begin(), channels.end(),
                                     [code = code](const SynthChannel& c) { return c.code == code; });
        ASSERT_NE(it, channels.end()) << code;
        const int s = static_cast<int>(it - channels.begin());
        // The physical maximum shrinks as the steps get finer: C4-M1 gives 32767 * 1 / 40 =
        // 819.175 uV, while LL-RA at its own step gives 32767 * 8 = 262136 uV.
        EXPECT_NEAR(header.signalparam[s].phys_max, 32767.0 * it->k / stepsPerStored, 1e-3) << it->name;
        int n = 0;
        const std::uint16_t* stored = rec.GetData(code, 0, 3000, n);
        ASSERT_EQ(n, 3 * it->rateHz);
        std::vector<int> digital(static_cast<std::size_t>(n));
        std::vector<double> physical(static_cast<std::size_t>(n));
        ASSERT_EQ(edfread_digital_samples(header.handle, s, n, digital.data()), n);
        // The digital read above moved this signal's position, so without the rewind the physical
        // values would come from the following three seconds.
        edfrewind(header.handle, s);
        ASSERT_EQ(edfread_physical_samples(header.handle, s, n, physical.data()), n);
        for (int i = 0; i < n; ++i) {
            // For C4-M1 a stored 32778 is 10 steps above zero. It becomes digital 10 * 40 = 400
            // and still reads as 10 uV below.
            ASSERT_EQ(digital[i], std::lround((stored[i] - 32768) * stepsPerStored)) << it->name << " " << i;
            ASSERT_NEAR(physical[i], (stored[i] - 32768) * it->k, 1e-3) << it->name << " " << i;
        }
    }
    edfclose_file(header.handle);
}

// The same night lost as a live recording loses it: seconds 20 to 29 of a
// dropped link filled (a wave with the stored zero from halfway through
// second 20 on, SpO2 held at its last value) and marked, seconds 60 to 64 of
// a recorder away skipped by the index; every other second as the whole
// night has it.
TEST_F(OutputFiles, LostSecondsAreStoredAsTheAcquisitionStoresThem) {
    const fs::path whole = m_dir / "whole";
    const fs::path lossy = m_dir / "lossy";
    // Both runs share the seed and the length of 180 seconds, so any difference comes from the
    // losses.
    ASSERT_EQ(RunTool("--hours 0.05 --seed 3 " + Quoted(whole)), 0);
    ASSERT_EQ(RunTool("--hours 0.05 --seed 3 --lose 20+10 --hole 60+5 " + Quoted(lossy)), 0);
    CKXBuffer a(200, 0, 0);
    CKXBuffer b(200, 0, 0);
    ASSERT_EQ(a.Open(whole, CKXBuffer::kModeRead, nullptr, 0), 1);
    ASSERT_EQ(b.Open(lossy, CKXBuffer::kModeRead, nullptr, 0), 1);
    // Start and length in seconds. Only the filled stretch is listed; the hole shows up in the
    // device times instead.
    EXPECT_EQ(b.GetFilledStretches(), (std::vector<CKXBuffer::FilledStretch>{{20, 10}}));
    int seconds = 0;
    const int* times = b.GetDeviceTime(seconds);
    // Filled seconds keep their entry in the index, while the five seconds of the hole have none.
    ASSERT_EQ(seconds, 180 - 5);
    EXPECT_EQ(times[59], 59000);
    EXPECT_EQ(times[60], 65000) << "seconds 60 to 64 are a hole";
    // Copies the samples out, so that results of several GetData calls can be held and compared
    // side by side.
    const auto samples = [](CKXBuffer& recording, std::uint32_t code, int fromMs, int toMs) {
        int count = 0;
        const std::uint16_t* p = recording.GetData(code, fromMs, toMs, count);
        return std::vector<std::uint16_t>(p, p + count);
    };
    // C4-M1 at 250 Hz and SpO2 at 1 Hz.
    const auto eeg = samples(a, 1025, 0, 59000);
    // Ends at 59 s, before the hole, so the same index means the same moment in both recordings.
    const auto eegLossy = samples(b, 1025, 0, 59000);
    ASSERT_EQ(eeg.size(), 59u * 250);
    ASSERT_EQ(eegLossy.size(), eeg.size());
    // The link drops halfway through second 20: 20 * 250 + 125 = 5125 samples are still the real
    // ones, and the zeros run from there up to sample 7500.
    EXPECT_TRUE(std::equal(eeg.begin(), eeg.begin() + 20 * 250 + 125, eegLossy.begin()));
    EXPECT_TRUE(std::all_of(eegLossy.begin() + 20 * 250 + 125, eegLossy.begin() + 30 * 250,
                            [](std::uint16_t v) { return v == 32768; }));
    EXPECT_TRUE(std::equal(eeg.begin() + 30 * 250, eeg.end(), eegLossy.begin() + 30 * 250));
    const auto spo2 = samples(a, 21, 0, 59000);
    const auto spo2Lossy = samples(b, 21, 0, 59000);
    // At 1 Hz the index is the second. The expected value is that of second 19 in the whole night,
    // the last one before the loss.
    for (int s = 20; s < 30; ++s)
        EXPECT_EQ(spo2Lossy[static_cast<std::size_t>(s)], spo2[19]) << s;
    // The range is given in device time, so both recordings return the same samples although the
    // lossy one holds five seconds fewer before it.
    EXPECT_EQ(samples(a, 21, 65000, 180000), samples(b, 21, 65000, 180000));
}

TEST_F(OutputFiles, RefusesBadUsageAndAnExistingRecording) {
    struct Case {
        const char* arguments;
        int exitCode;
    };
    // Exit code 2 stands for arguments that are wrong in themselves, such as a malformed value or
    // one out of range. Code 1 is for those that read well but do not fit this night: a channel it
    // lacks, a loss from second 0, one that reaches the end (170 + 10 = 180 s), or two that touch
    // (10 to 14 and 15 to 19).
    const Case cases[] = {{"--model X9 out", 2},
                          {"--hours 0 out", 2},
                          {"--hours abc out", 2},
                          {"--ahi -1 out", 2},
                          {"--mains-hz 55 out", 2},
                          {"", 2},
                          {"--unknown out", 2},
                          {"--rate LL-RA out", 2},
                          {"--rate =250 out", 2},
                          {"--rate LL-RA=5000 out", 2},
                          {"--edf-steps-per-uv 0 --edf x.edf", 2},
                          {"--edf-steps-per-uv 1000 --edf x.edf", 2},
                          {"--rate XX=250 out", 1},
                          {"--hours 0.05 --lose 10 out", 2},
                          {"--hours 0.05 --hole 10+0 out", 2},
                          {"--hours 0.05 --lose 0+5 out", 1},
                          {"--hours 0.05 --lose 170+10 out", 1},
                          {"--hours 0.05 --lose 10+5 --hole 15+5 out", 1},
                          {"--help", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(RunTool(std::string(c.arguments)), c.exitCode) << c.arguments;
    const fs::path out = m_dir / "night";
    ASSERT_EQ(RunTool("--hours 0.05 " + Quoted(out)), 0);
    const auto before = fs::file_size(out / "Signal1.dat");
    // A different seed into the same folder. The tool must refuse it and leave the recording that
    // is there.
    EXPECT_EQ(RunTool("--hours 0.05 --seed 5 " + Quoted(out)), 1);
    EXPECT_EQ(fs::file_size(out / "Signal1.dat"), before);
}

} // namespace
} // namespace QEL::Tools::SynthNight::Test
