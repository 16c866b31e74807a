// The plug-ins as the outside host drives them (dlopen, dlsym) through
// tools/plugin-host, checked by readers that are not ours: a synthetic night
// exported and imported back sample for sample, the exported file read by
// EDFlib, by biosig's save2gdf, by MNE-Python and by a Python reader, the
// public sample files listed, stops and usage errors.

#include "buffer/CKXBuffer.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "tools/src/synth-night/CSynthChannelSet.h"
#include "tools/src/plugin-host/tests/PluginHostFixture.h"

#include <edflib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace QEL::Tools::PluginHost::Test {
namespace {

namespace fs = std::filesystem;
using QEL::VY7::Buffer::CKXBuffer;

// The public samples the checkout carries, with their sources and licences.
const fs::path kPublic = fs::path(SUITE_TESTDATA_DIR) / "edf";

// A public sample's path; the test fails with a clear message when the checkout lacks it.
fs::path SampleFile(const std::string& name) {
    const fs::path sample = kPublic / name;
    // EXPECT does not stop the test and the path is returned either way, so a caller that goes on
    // to open the file itself asserts again.
    EXPECT_TRUE(fs::is_regular_file(sample)) << "missing test sample " << sample << " (testdata/edf)";
    return sample;
}

// EDF header texts are padded with spaces to a fixed width. Trailing spaces are cut and leading
// ones stay, so a label compares equal to its unpadded name.
std::string Trimmed(const char* text) {
    std::string s(text);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Compares two independent views of one night: the exported EDF as EDFlib reads it, and the
// recording that edf-import makes from that EDF. 0.2 hours is 720 s; the export leaves out the
// first 2 s, so both views hold 718 s.
TEST_F(PluginHost, SyntheticNightExportsAndImportsBackSampleForSample) {
    const fs::path night = Night("0.2");
    const fs::path edf = m_dir / "night.edf";
    const fs::path back = m_dir / "back";
    const RunResult exported = Host("edf-export " + Quoted(night) + " " + Quoted(edf));
    ASSERT_EQ(exported.status, 0) << exported.out;
    EXPECT_EQ(exported.LastLine(), "1030 100 100");
    const RunResult imported = Host("edf-import " + Quoted(edf) + " " + Quoted(back));
    ASSERT_EQ(imported.status, 0) << imported.out;
    EXPECT_EQ(imported.LastLine(), "1030 100 100");

    auto file = ReadEdf(edf);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->header.datarecords_in_file, 718); // 720 stored seconds, less the first 2 s
    CKXBuffer recording(3600, 0, 0);
    ASSERT_EQ(recording.Open(back, CKXBuffer::kModeRead, nullptr, 0), 1);
    int seconds = 0;
    recording.GetDeviceTime(seconds);
    ASSERT_EQ(seconds, 718);
    ASSERT_EQ(file->header.edfsignals, 27);
    for (int s = 0; s < file->header.edfsignals; ++s) {
        // The import numbers its channels from 60000 in the order of the EDF signals, so signal 3
        // becomes channel 60003 whatever code it had in the night.
        const std::uint32_t code = 60000 + static_cast<std::uint32_t>(s);
        const int rate = file->header.signalparam[s].smp_in_datarecord;
        // A stored sample takes two bytes, hence twice the EDF rate: a signal of 256 samples per
        // record gives 512 bytes per second.
        ASSERT_EQ(recording.GetChannelDataBytesPerSecond(code), 2 * rate) << "signal " << s;
        // Every second but the last is readable through the index; the last one from the file itself.
        int count = 0;
        // The range is in milliseconds, so 717000 asks for 717 of the 718 seconds. The count is
        // asserted before the samples are compared, because a short answer would otherwise shrink
        // the loop and pass.
        const std::uint16_t* stored = recording.GetData(code, 0, 717000, count);
        ASSERT_EQ(count, 717 * rate);
        const std::vector<int>& digital = file->digital[static_cast<std::size_t>(s)];
        // The recording keeps unsigned 16-bit values while EDF digital values are signed, so the
        // two differ by 32768: digital 0 is stored as 32768 and digital -32768 as 0.
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(stored[i], digital[static_cast<std::size_t>(i)] + 32768)
                << "signal " << s << " sample " << i;
    }
}

// Takes the channel list the export printed as the expectation, then asks EDFlib, save2gdf and a
// Python script whether the file says the same. Signal s of the file must be the channel on the
// s-th "channel" line, so codes and rates are indexed by signal number below.
TEST_F(PluginHost, ExportedFileReadsTheSameInOutsideReaders) {
    const fs::path night = Night("0.05"); // 180 s
    const fs::path edf = m_dir / "night.edf";
    const RunResult exported = Host("edf-export " + Quoted(night) + " " + Quoted(edf));
    ASSERT_EQ(exported.status, 0) << exported.out;
    std::vector<std::uint32_t> codes;
    std::vector<int> rates;
    for (const std::string& line : exported.Lines()) {
        std::istringstream in(line); // channel CODE RATE "LABEL" "UNIT"
        std::string word;
        std::uint32_t code = 0;
        int rate = 0;
        // The word has to be tested as well as the parse: a progress line such as "1030 100 100"
        // also reads as a word and two numbers, and would be taken for a channel with code 100 and
        // rate 100.
        if (in >> word >> code >> rate && word == "channel") {
            codes.push_back(code);
            rates.push_back(rate);
        }
    }
    // Stops here on a wrong count, since the loops below index both vectors up to 26.
    ASSERT_EQ(codes.size(), 27u);

    // EDFlib: EDF+C, records, labels, units, ranges, start time and equipment.
    auto file = ReadEdf(edf);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->header.filetype, EDFLIB_FILETYPE_EDFPLUS);
    EXPECT_EQ(file->header.datarecords_in_file, 178);
    // The start time moves with the 2 s the export leaves out, so the samples keep their clock
    // time.
    EXPECT_EQ(file->header.starttime_second, 2);
    EXPECT_STREQ(file->header.equipment, "QEL Record Convert EDF");
    ASSERT_EQ(file->header.edfsignals, 27);
    for (int s = 0; s < 27; ++s) {
        const edf_param_struct& p = file->header.signalparam[s];
        const std::uint32_t code = codes[static_cast<std::size_t>(s)];
        // An EDF label field holds 16 characters, so a longer channel label is compared by its
        // first 16.
        EXPECT_EQ(Trimmed(p.label), std::string(GetChannelLabel(code)).substr(0, 16)) << code;
        EXPECT_EQ(p.smp_in_datarecord, rates[static_cast<std::size_t>(s)]) << code;
        // Codes below 256 include sensors with other units, such as 21 in % and 6 in ml/s, so
        // microvolts are expected from 256 up. The units test below checks those two.
        if (code >= 256) {
            EXPECT_EQ(Trimmed(p.physdimension), "uV") << code;
        }
        EXPECT_LT(p.phys_min, p.phys_max) << code;
    }

    // biosig's save2gdf: the same record count, rates and labels.
    ASSERT_TRUE(fs::exists(SAVE2GDF_PROGRAM))
        << "save2gdf (biosig-tools) is missing: run scripts/install-deps";
    const RunResult json =
        RunCommand(std::string(SAVE2GDF_PROGRAM) + " -JSON " + Quoted(edf) + " 2>/dev/null");
    ASSERT_EQ(json.status, 0);
    EXPECT_NE(json.out.find("\"NumberOfRecords\"\t: 178"), std::string::npos) << json.out.substr(0, 400);
    // Each channel object: "Label"\t: "...", then "Samplingrate"\t: N.
    std::vector<std::pair<std::string, int>> listed;
    // The keys are matched as raw text, with the tab that save2gdf puts between a key and its
    // colon; without the tab nothing would be found and the size check below would fail.
    const std::string labelKey = "\"Label\"\t: \"";
    const std::string rateKey = "\"Samplingrate\"\t: ";
    for (std::size_t at = json.out.find(labelKey); at != std::string::npos;
         at = json.out.find(labelKey, at)) {
        // Moving past the key does two things: the label text starts here, and the search in the
        // loop header, which starts from this position, finds the next channel instead of this one
        // again.
        at += labelKey.size();
        const std::size_t end = json.out.find('"', at);
        // The search starts at the label's closing quote, so it finds the rate that follows this
        // label. With no closing quote or no later rate the loop ends, and the list is left short
        // for the size check to catch.
        const std::size_t rateAt = json.out.find(rateKey, end);
        if (end == std::string::npos || rateAt == std::string::npos)
            break;
        // strtod reads a rate written with or without decimals, and the cast gives the whole
        // number that the printed rates are compared with.
        listed.emplace_back(
            json.out.substr(at, end - at),
            static_cast<int>(std::strtod(json.out.c_str() + rateAt + rateKey.size(), nullptr)));
    }
    ASSERT_GE(listed.size(), 27u); // the annotation channel may be listed too
    for (int s = 0; s < 27; ++s) {
        EXPECT_EQ(listed[static_cast<std::size_t>(s)].first, Trimmed(file->header.signalparam[s].label));
        EXPECT_EQ(listed[static_cast<std::size_t>(s)].second, rates[static_cast<std::size_t>(s)]);
    }

    // A reader of our own in Python (struct only): every sample against the recording.
    const RunResult compared =
        RunCommand(std::string(PLUGIN_HOST_TEST_PYTHON) +
                   " " SUITE_SOURCE_DIR "/tools/src/plugin-host/tests/read_edf_against_recording.py " +
                   Quoted(edf) + " " + Quoted(night));
    EXPECT_EQ(compared.status, 0) << compared.out;
    EXPECT_EQ(compared.Lines().size(), 27u) << compared.out;
}

// The synthetic night's own truth of a channel in its physical unit: the
// generator's definition of a stored step (electrodes one step per microvolt
// over their zoom, SpO2 its percent, other sensors one unit around 32768),
// taken from the generator, not from the heads the writers read.
struct TruthChannel {
    std::uint32_t code;
    // Compared as text with the trimmed unit field of the EDF header, so the spelling must match
    // exactly, "ml/s" and not "mL/s".
    const char* unit;
};

// Joins two sources: the stored steps come from the recording, and their scale and zero from the
// generator's channel set. Times are given in whole seconds and asked for in milliseconds: first
// second 2 and 178 seconds become the range 2000 to 180000. Returns an empty vector for a code the
// generator does not have.
std::vector<double> Truth(const fs::path& night, std::uint32_t code, int firstSecond, int seconds) {
    std::vector<QEL::Tools::SynthNight::SynthChannel> channels;
    EXPECT_EQ(QEL::Tools::SynthNight::CSynthChannelSet::Load(kDeviceJ8Pro, channels), 1);
    const auto it =
        std::find_if(channels.begin(), channels.end(), [&](const auto& c) { return c.code == code; });
    EXPECT_NE(it, channels.end()) << code;
    // EXPECT_NE above records the failure but goes on, so this return keeps the end iterator from
    // being dereferenced below.
    if (it == channels.end())
        return {};
    CKXBuffer recording(3600, 0, 0);
    EXPECT_EQ(recording.Open(night, CKXBuffer::kModeRead, nullptr, 0), 1);
    int count = 0;
    const std::uint16_t* stored =
        recording.GetData(code, firstSecond * 1000, (firstSecond + seconds) * 1000, count);
    // A level channel counts from 0, another channel from its base value. With a base of 32768 and
    // k of 0.5, a stored 32778 is (32778 - 32768) * 0.5 = 5 units.
    const double zero = it->IsLevelChannel() ? 0.0 : it->baseValue;
    std::vector<double> truth;
    for (int i = 0; stored != nullptr && i < count; ++i)
        truth.push_back((stored[i] - zero) * it->k);
    return truth;
}

// The RMS of the difference as a fraction of the truth's RMS: half a step
// off on every sample shows here long before it shows in the worst value.
double RmsDifference(const std::vector<double>& got, const std::vector<double>& truth) {
    // A reader may return more samples than the truth has, and the surplus is ignored. Fewer is a
    // failure, since the loop would otherwise compare just the part that is there.
    EXPECT_GE(got.size(), truth.size());
    double error = 0.0, power = 0.0;
    for (std::size_t i = 0; i < truth.size() && i < got.size(); ++i) {
        error += (got[i] - truth[i]) * (got[i] - truth[i]);
        power += truth[i] * truth[i];
    }
    // A truth that is zero throughout gives no scale to divide by. Returning 1.0 makes such a
    // channel fail the limit instead of passing it unmeasured.
    return power > 0.0 ? std::sqrt(error / power) : 1.0;
}

// Every value within 1 % of the truth's span; the worst difference as a fraction of that span.
double WorstDifference(const std::vector<double>& got, const std::vector<double>& truth) {
    EXPECT_GE(got.size(), truth.size());
    const auto [lo, hi] = std::minmax_element(truth.begin(), truth.end());
    // The floor of 1.0 covers a channel that hardly moves. A flat 97 % has a span of 0; with the
    // floor, a difference of 0.02 counts as 0.02 instead of being divided by zero.
    const double span = std::max(*hi - *lo, 1.0);
    double worst = 0.0;
    for (std::size_t i = 0; i < truth.size() && i < got.size(); ++i)
        worst = std::max(worst, std::abs(got[i] - truth[i]) / span);
    return worst;
}

// Reads numbers separated by white space up to the first text that is not one. A file that cannot
// be opened gives an empty vector, which the two difference functions report as too short.
std::vector<double> NumbersOf(const fs::path& path) {
    std::ifstream in(path);
    std::vector<double> values;
    for (double value = 0; in >> value;)
        values.push_back(value);
    return values;
}

// Little-endian doubles, as mne_physical.py writes them.
std::vector<double> DoublesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<double> values;
    unsigned char bytes[8];
    // A read that gets fewer than 8 bytes fails, so an incomplete value at the end is dropped and
    // the result comes out one short.
    while (in.read(reinterpret_cast<char*>(bytes), 8)) {
        std::uint64_t bits = 0;
        // Going from the last byte to the first puts byte 0 in the lowest bits whatever the byte
        // order of the machine. The bytes 00 00 00 00 00 00 F0 3F give 0x3FF0000000000000, which
        // memcpy then turns into 1.0.
        for (int i = 7; i >= 0; --i)
            bits = bits << 8 | bytes[i];
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof(value));
        values.push_back(value);
    }
    return values;
}

// One way of producing an EDF from a synthetic night. The writer makes the night itself, because
// one of the cases has the generator write night and EDF in a single run.
struct EdfWriterCase {
    const char* name;
    // Writes `edf` from the night in `night`; the first stored second the file holds.
    std::function<RunResult(const fs::path& night, const fs::path& edf)> write;
    // 2 for edf-export, which leaves out the first two seconds, and 0 for the two writers that
    // start with the night. A wrong value shifts the truth against the samples and fails both
    // limits on a channel that changes.
    int firstSecond;
};

class SyntheticNightUnits : public PluginHost, public ::testing::WithParamInterface<EdfWriterCase> {};

// Has the case write the EDF, lets save2gdf and MNE-Python convert it to files, then compares four
// channels as three readers see them with the truth from the generator. An error in scale, zero or
// start second that a writer also put into the header would show here, because the truth does not
// come from that header.
TEST_P(SyntheticNightUnits, EegEcgSpo2AndFlowReadAsTheTruthInTheirDeclaredUnits) {
    const EdfWriterCase& c = GetParam();
    const fs::path night = m_dir / "night";
    const fs::path edf = m_dir / "night.edf";
    const RunResult written = c.write(night, edf);
    ASSERT_EQ(written.status, 0) << written.out;
    edf_hdr_struct header{};
    // The file is opened here and not through ReadEdf, because the physical samples are read in
    // the loop below and need the handle open until the end.
    ASSERT_EQ(edfopen_file_readonly(edf.c_str(), &header, EDFLIB_DO_NOT_READ_ANNOTATIONS), 0);
    ASSERT_TRUE(fs::exists(SAVE2GDF_PROGRAM))
        << "save2gdf (biosig-tools) is missing: run scripts/install-deps";
    // save2gdf writes a file per signal beside the name it is given, so the output gets a folder
    // of its own, which has to exist first.
    const fs::path ascii = m_dir / "ascii" / "night.txt";
    fs::create_directories(ascii.parent_path());
    ASSERT_EQ(RunCommand(std::string(SAVE2GDF_PROGRAM) + " -f=ASCII " + Quoted(edf) + " " + Quoted(ascii) +
                         " >/dev/null 2>&1")
                  .status,
              0);
    // One less than the record count, and the call to Truth adds the one back: an export with 178
    // records gives 177 here and asks for 178 seconds from second 2.
    const int seconds = static_cast<int>(header.datarecords_in_file) - 1;
    const std::vector<TruthChannel> channels = {TruthChannel{1025, "uV"}, TruthChannel{4882, "uV"},
                                                TruthChannel{21, "%"}, TruthChannel{6, "ml/s"}};
    // MNE-Python, a third reader: each signal's physical samples in its declared unit.
    std::string mneArguments;
    // The script takes pairs of arguments, a signal's label and the file for its values. The label
    // is cut to 16 characters because that is how the EDF header holds it.
    for (const TruthChannel& channel : channels)
        mneArguments += " " + Quoted(std::string(GetChannelLabel(channel.code)).substr(0, 16)) + " " +
                        Quoted(m_dir / ("mne-" + std::to_string(channel.code)));
    // Standard error is joined to the output so that a Python error, such as a missing module,
    // shows in the failure message below.
    const RunResult mne = RunCommand(std::string(PLUGIN_HOST_TEST_PYTHON) +
                                     " " SUITE_SOURCE_DIR "/tools/src/plugin-host/tests/mne_physical.py " +
                                     Quoted(edf) + mneArguments + " 2>&1");
    ASSERT_EQ(mne.status, 0) << "MNE-Python (python3-mne) cannot read the file: " << mne.out;
    for (const TruthChannel& channel : channels) {
        int signal = -1;
        // Looks the signal up by label, since its place in the file differs between the writers:
        // the converter is given a list of codes and the others are not. Channel 4882 may also be
        // labelled "LL-RA". No match leaves -1, which the assertion below catches before it is
        // used as an index.
        for (int s = 0; s < header.edfsignals; ++s)
            if (Trimmed(header.signalparam[s].label) ==
                    std::string(GetChannelLabel(channel.code)).substr(0, 16) ||
                (channel.code == 4882 && Trimmed(header.signalparam[s].label) == "LL-RA"))
                signal = s;
        ASSERT_GE(signal, 0) << channel.code;
        EXPECT_EQ(Trimmed(header.signalparam[signal].physdimension), channel.unit) << channel.code;
        const std::vector<double> truth = Truth(night, channel.code, c.firstSecond, seconds + 1);
        ASSERT_FALSE(truth.empty());
        // Sized by what Truth returned and not by the record count, so the readers are compared
        // over just the samples the recording gave out.
        std::vector<double> physical(truth.size());
        // EDFlib keeps a read position for each signal; the rewind puts this one at its first
        // sample, where the truth starts.
        edfrewind(header.handle, signal);
        ASSERT_EQ(edfread_physical_samples(header.handle, signal, static_cast<int>(physical.size()),
                                           physical.data()),
                  static_cast<int>(physical.size()));
        char suffix[16];
        // save2gdf numbers its files from 1 and the signals here count from 0, so signal 4 is read
        // from "night.a05".
        std::snprintf(suffix, sizeof(suffix), ".a%02d", signal + 1);
        const std::pair<const char*, std::vector<double>> readers[] = {
            {"EDFlib", physical},
            {"save2gdf", NumbersOf(m_dir / "ascii" / ("night" + std::string(suffix)))},
            {"MNE", DoublesOf(m_dir / ("mne-" + std::to_string(channel.code)))}};
        for (const auto& [reader, values] : readers) {
            // Two limits for two kinds of error: the first catches a single sample that is far
            // off, the second a small shift that runs through all of them.
            EXPECT_LE(WorstDifference(values, truth), 0.01) << reader << ", channel " << channel.code;
            EXPECT_LE(RmsDifference(values, truth), 0.005) << reader << ", channel " << channel.code;
        }
    }
    edfclose_file(header.handle);
}

// The options go into the shell command as they are, so a path among them must already be quoted.
// 0.05 hours is 180 s.
RunResult SynthNight(const fs::path& night, const std::string& options) {
    return RunCommand(std::string(SYNTH_NIGHT_TOOL) + " --model J8Pro --hours 0.05 --seed 4 " + options +
                      " " + Quoted(night));
}

INSTANTIATE_TEST_SUITE_P(
    PluginHost, SyntheticNightUnits,
    ::testing::Values(EdfWriterCase{"Export",
                                    [](const fs::path& night, const fs::path& edf) {
                                        // If the night cannot be made, the generator's own result
                                        // is returned, and the status check in the test then shows
                                        // its output instead of a later error from the host.
                                        const RunResult made = SynthNight(night, "");
                                        return made.status != 0
                                                   ? made
                                                   : Host("edf-export " + Quoted(night) + " " + Quoted(edf));
                                    },
                                    2},
                      EdfWriterCase{"Converter",
                                    [](const fs::path& night, const fs::path& edf) {
                                        // Channel 12 is converted along with the four that are
                                        // compared, so the file also holds a signal the test does
                                        // not look up.
                                        const RunResult made = SynthNight(night, "");
                                        return made.status != 0
                                                   ? made
                                                   : Host("edf-convert " + Quoted(night) + " " + Quoted(edf) +
                                                          " --codes 1025,4882,21,6,12");
                                    },
                                    0},
                      EdfWriterCase{"SyntheticNightsOwnFile",
                                    [](const fs::path& night, const fs::path& edf) {
                                        // No plug-in takes part: the generator writes the EDF in
                                        // the same run as the night, which puts its own writer to
                                        // the same limits.
                                        return SynthNight(night, "--edf " + Quoted(edf));
                                    },
                                    0}),
    [](const auto& info) { return std::string(info.param.name); });

// Names listed here become separate tests. A name must end in a four-character extension such as
// ".edf" and stay distinct once its punctuation is replaced, because the test names are made from
// it below.
const std::vector<std::string> kPublicSampleFiles = {"clinical-psg-90ch-2min-nonascii.edf",
                                                     "generator-11-signals.edf",
                                                     "many-channels-139.edf",
                                                     "sleep-edf-SC4001-first5min.edf",
                                                     "sleep-edf-SC4001-hypnogram.edf",
                                                     "subsecond-start.edf",
                                                     "utf8-annotations.edf"};

class PublicSample : public ::testing::TestWithParam<std::string> {};

// EDFlib's header is the reference for the number of signals and for the first signal's rate and
// label. The sample with the non-ASCII header is the exception: the whole output must be the one
// refusal line, with no signal listed before it.
TEST_P(PublicSample, IsListedWithItsSignalsOrRefusedForItsNonAsciiHeader) {
    const fs::path file = SampleFile(GetParam());
    ASSERT_TRUE(fs::is_regular_file(file));
    const RunResult info = Host("edf-info " + Quoted(file));
    if (GetParam() == "clinical-psg-90ch-2min-nonascii.edf") {
        EXPECT_NE(info.status, 0);
        EXPECT_EQ(info.out, "1031 2 0\n");
        return;
    }
    ASSERT_EQ(info.status, 0) << info.out;
    edf_hdr_struct header{};
    ASSERT_EQ(edfopen_file_readonly(file.c_str(), &header, EDFLIB_DO_NOT_READ_ANNOTATIONS), 0);
    // The header is the test's own struct, so its fields stay readable after the handle is closed.
    edfclose_file(header.handle);
    int signalLines = 0;
    // The space after "signal" matters: the total is printed as "signals N", and without the space
    // it would be counted as one more signal.
    for (const std::string& line : info.Lines())
        signalLines += line.rfind("signal ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(signalLines, header.edfsignals);
    EXPECT_NE(info.out.find("signals " + std::to_string(header.edfsignals) + "\n"), std::string::npos);
    // A file that holds just annotations has no signal 0 to compare, so the check is left out for
    // it.
    if (header.edfsignals > 0) {
        EXPECT_NE(info.out.find("signal 0 " + std::to_string(header.signalparam[0].smp_in_datarecord) +
                                " \"" + Trimmed(header.signalparam[0].label) + "\""),
                  std::string::npos)
            << info.out;
    }
}

INSTANTIATE_TEST_SUITE_P(PluginHost, PublicSample, ::testing::ValuesIn(kPublicSampleFiles),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // Cuts the four characters of ".edf". GoogleTest wants letters,
                             // digits and underscores in a parameter name, so
                             // "subsecond-start.edf" becomes "subsecond_start".
                             std::string name = info.param.substr(0, info.param.size() - 4);
                             for (char& c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// The whole output is compared and not just its last line, so a progress report before the refusal
// would fail the test. The target folder must not appear either.
TEST_F(PluginHost, AnnotationOnlyFileImportsNothing) {
    const RunResult result = Host("edf-import " + Quoted(SampleFile("sleep-edf-SC4001-hypnogram.edf")) + " " +
                                  Quoted(m_dir / "rec"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "1031 5 0\n");
    EXPECT_FALSE(fs::exists(m_dir / "rec"));
}

// A file whose "Data gap" annotation covers every second holds as little to
// import as an annotation-only file, and is answered the same way.
TEST_F(PluginHost, AFileThatIsGapThroughoutImportsNothingAsAnAnnotationOnlyFileDoes) {
    const fs::path source = m_dir / "gap.edf";
    const int handle = edfopen_file_writeonly(source.c_str(), EDFLIB_FILETYPE_EDFPLUS, 1);
    ASSERT_GE(handle, 0);
    // One signal of 4 samples per second with one-second records, so the 20 writes below make 20
    // s. The digital and physical limits together make one step 0.1: 6553.5 / 65535.
    ASSERT_EQ(edf_set_samplefrequency(handle, 0, 4), 0);
    ASSERT_EQ(edf_set_digital_maximum(handle, 0, 32767), 0);
    ASSERT_EQ(edf_set_digital_minimum(handle, 0, -32768), 0);
    ASSERT_EQ(edf_set_physical_maximum(handle, 0, 3276.7), 0);
    ASSERT_EQ(edf_set_physical_minimum(handle, 0, -3276.8), 0);
    ASSERT_EQ(edf_set_label(handle, 0, "Wave"), 0);
    std::vector<int> zeros(4, 0);
    for (int r = 0; r < 20; ++r)
        ASSERT_EQ(edfwrite_digital_samples(handle, zeros.data()), 0);
    // Onset and duration in units of 100 us: the whole 20 s.
    ASSERT_EQ(edfwrite_annotation_latin1(handle, 0, 200000, "Data gap"), 0);
    ASSERT_EQ(edfclose_file(handle), 0);
    // The file does have a signal, so the answer cannot come from counting signals alone; the
    // expected output is still the same line as for an annotation-only file.
    const RunResult result =
        Host("edf-import " + Quoted(source) + " " + Quoted(m_dir / "rec") + " 2>/dev/null");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "1031 5 0\n");
    EXPECT_FALSE(fs::exists(m_dir / "rec"));
}

// An EEG, an EMG faster than a recorder channel and a signal faster than any
// channel: the import keeps the first two and names the third, and the export
// of that recording gives the EMG back sample for sample at its own rate.
TEST_F(PluginHost, AFastSignalGoesInAndOutWholeAndOneTooFastIsLeftOutByName) {
    struct Signal {
        const char* label;
        int rate;
    };
    // The order matters: the signal to be left out comes last, so the two that are kept have the
    // same numbers, 0 and 1, in the source, the recording and the exported file.
    const Signal signals[] = {{"C3-M2", 256}, {"EMG", 8192}, {"Ultra", 70000}};
    constexpr int kRecords = 6;
    const fs::path source = m_dir / "fast.edf";
    const int handle = edfopen_file_writeonly(source.c_str(), EDFLIB_FILETYPE_EDFPLUS, 3);
    ASSERT_GE(handle, 0);
    for (int s = 0; s < 3; ++s) {
        ASSERT_EQ(edf_set_samplefrequency(handle, s, signals[s].rate), 0);
        ASSERT_EQ(edf_set_digital_maximum(handle, s, 32767), 0);
        ASSERT_EQ(edf_set_digital_minimum(handle, s, -32768), 0);
        ASSERT_EQ(edf_set_physical_maximum(handle, s, 3276.7), 0);
        ASSERT_EQ(edf_set_physical_minimum(handle, s, -3276.8), 0);
        ASSERT_EQ(edf_set_physical_dimension(handle, s, "uV"), 0);
        ASSERT_EQ(edf_set_label(handle, s, signals[s].label), 0);
    }
    // A sawtooth from -30000 to 30000, which stays inside the 16-bit limits set above. Slope and
    // offset depend on the signal, so a mixed-up signal or a shift by one sample changes the
    // values: signal 1 starts at 977 - 30000 = -29023 and rises by 14 a sample.
    const auto value = [](int s, int n) { return (n * (13 + s) + s * 977) % 60001 - 30000; };
    // EDFlib takes one record's samples per call and moves on to the next signal by itself, so the
    // signals have to be the inner loop, in order. The sample number runs on across records, which
    // lets the check at the end find its place in the source.
    for (int r = 0; r < kRecords; ++r)
        for (int s = 0; s < 3; ++s) {
            std::vector<int> record(static_cast<std::size_t>(signals[s].rate));
            for (int i = 0; i < signals[s].rate; ++i)
                record[static_cast<std::size_t>(i)] = value(s, r * signals[s].rate + i);
            ASSERT_EQ(edfwrite_digital_samples(handle, record.data()), 0);
        }
    ASSERT_EQ(edfclose_file(handle), 0);

    const fs::path log = m_dir / "import.log";
    // Standard error goes to a file because the signal left out is named there and not in the
    // job's output.
    const RunResult imported =
        Host("edf-import " + Quoted(source) + " " + Quoted(m_dir / "rec") + " 2>" + Quoted(log));
    std::ifstream logFile(log);
    const std::string logText((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    ASSERT_EQ(imported.status, 0) << imported.out << logText;
    EXPECT_EQ(imported.LastLine(), "1030 100 100");
    EXPECT_NE(logText.find("signal 2 (\"Ultra\")"), std::string::npos) << logText;
    EXPECT_NE(logText.find("70000 samples per second"), std::string::npos) << logText;
    {
        // The block closes this view of the recording before the host opens the same folder for
        // the export.
        CKXBuffer recording(60, 0, 0);
        ASSERT_EQ(recording.Open(m_dir / "rec", CKXBuffer::kModeRead, nullptr, 0), 1);
        int channels = 0;
        recording.GetChannelConfig(channels);
        EXPECT_EQ(channels, 2);
        // Code 60001 is signal 1, the EMG: 8192 samples of two bytes make 16384 bytes per second,
        // so it was stored at its full rate.
        EXPECT_EQ(recording.GetChannelDataBytesPerSecond(60001), 2 * 8192);
    }

    const fs::path out = m_dir / "out.edf";
    const RunResult exported = Host("edf-export " + Quoted(m_dir / "rec") + " " + Quoted(out));
    ASSERT_EQ(exported.status, 0) << exported.out;
    auto file = ReadEdf(out);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->header.edfsignals, 2);
    const int records = static_cast<int>(file->header.datarecords_in_file);
    ASSERT_GE(records, 1);
    // With 6 records in and 2 s left out, at most 4 can come back. The bound also keeps the sample
    // numbers used below inside the source.
    ASSERT_LE(records, kRecords - 2); // the export starts 2 s into the recording
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(Trimmed(file->header.signalparam[s].label), signals[s].label);
        const int rate = file->header.signalparam[s].smp_in_datarecord;
        ASSERT_EQ(rate, signals[s].rate);
        const std::vector<int>& digital = file->digital[static_cast<std::size_t>(s)];
        ASSERT_EQ(digital.size(), static_cast<std::size_t>(records * rate));
        // Sample n of the export is sample 2 * rate + n of the source. For the EMG, n = 0 is
        // source sample 16384: (16384 * 14 + 977) % 60001 - 30000 = 20350.
        for (int n = 0; n < records * rate; ++n)
            ASSERT_EQ(digital[static_cast<std::size_t>(n)], value(s, 2 * rate + n))
                << signals[s].label << " " << n;
    }
}

// The night is long enough for a progress report before the export is done. A stopped job must end
// with status 1 and a line of its own, and leave no file under the target name.
TEST_F(PluginHost, StopAtTheFirstProgressReportIsNoSuccess) {
    const fs::path night = Night("0.05");
    const RunResult exported =
        Host("--stop-at 1 edf-export " + Quoted(night) + " " + Quoted(m_dir / "x.edf"));
    EXPECT_EQ(exported.status, 1);
    EXPECT_EQ(exported.LastLine(), "1031 4 0");
    EXPECT_FALSE(fs::exists(m_dir / "x.edf"));
}

TEST_F(PluginHost, JobsWhoseFilesCannotReachTheDiskAreNoSuccess) {
    // A file size limit makes the writes fail part way (EFBIG, the signal ignored).
    const fs::path night = Night("0.05");
    // Opens a double quote that the callers close after their arguments; the single quotes from
    // Quoted then reach the inner bash. An ignored signal stays ignored across exec, so the host
    // sees its writes fail instead of being killed. bash counts this limit in units of 1024 bytes,
    // so 40 allows 40 KiB per file. exec also makes the host's exit status that of the command.
    const std::string limited = "bash -c \"trap '' XFSZ; ulimit -f 40; exec " PLUGIN_HOST_TOOL " ";
    const RunResult exported = RunCommand(limited + "edf-export " + Quoted(night) + " " +
                                          Quoted(m_dir / "x.edf") + "\" 2>/dev/null");
    EXPECT_EQ(exported.status, 1);
    EXPECT_EQ(exported.LastLine(), "1031 3 0");
    EXPECT_FALSE(fs::exists(m_dir / "x.edf"));
    // The sample is an input the import can read, so the failure comes from writing the recording.
    // The answer is the same line as for the export.
    const RunResult imported =
        RunCommand(limited + "edf-import " + Quoted(SampleFile("sleep-edf-SC4001-first5min.edf")) + " " +
                   Quoted(m_dir / "rec") + "\" 2>/dev/null");
    EXPECT_EQ(imported.status, 1);
    EXPECT_EQ(imported.LastLine(), "1031 3 0");
    EXPECT_FALSE(fs::exists(m_dir / "rec")) << "the failed import left a part of a recording";
}

// The disk a lab imports onto: an EDF larger than its free space is refused
// before anything is written and leaves no folder. A memory disk of 1 MB in a
// mount namespace of its own (where the system lets this user mount one).
TEST_F(PluginHost, AnEdfLargerThanTheFreeSpaceIsRefusedAndLeavesNoFolder) {
    const fs::path disk = m_dir / "disk";
    fs::create_directories(disk);
    // $1 the disk's folder, $2 the host, $3 the EDF file.
    const std::string mounted = "unshare -m sh -c 'mount -t tmpfs -o size=1m tmpfs \"$1\" 2>/dev/null && ";
    // A trial run that mounts the disk and prints one word. Any other output means that the mount
    // failed, and the test is skipped instead of importing onto the ordinary disk.
    if (RunCommand(mounted + "echo mounted' sh " + Quoted(disk)).out != "mounted\n")
        GTEST_SKIP() << "no memory disk can be mounted here (a mount namespace needs CAP_SYS_ADMIN)";
    const fs::path edf = SampleFile("generator-11-signals.edf"); // 2.7 MB
    // The host, its status and the count of what is left all have to run inside one shell, because
    // the disk cannot be seen from outside it. The status is printed since the shell's own exit
    // status would be that of the last echo.
    const RunResult result =
        RunCommand(mounted + "{ \"$2\" edf-import \"$3\" \"$1/rec\" 2>/dev/null; echo \"status $?\"; " +
                   "echo \"left $(ls -A \"$1\" | wc -l)\"; }' sh " + Quoted(disk) + " " + PLUGIN_HOST_TOOL +
                   " " + Quoted(edf));
    const std::vector<std::string> lines = result.Lines();
    // The last three lines are the host's final line, "status N" and "left N", so at least three
    // are needed before they are indexed from the end.
    ASSERT_GE(lines.size(), 3u) << result.out;
    EXPECT_EQ(lines[lines.size() - 3], "1031 3 0");
    EXPECT_EQ(lines[lines.size() - 2], "status 1");
    EXPECT_EQ(lines.back(), "left 0") << "the refused import left something on the disk";
    // No progress line at all may appear, which shows that the refusal came before copying and not
    // part way through it.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("1030 ", 0) == 0; }),
              0)
        << "the import started copying: " << result.out;
}

// The converter keeps the night from its first second, so 180 s give 180 records where edf-export
// gives 178.
TEST_F(PluginHost, ConverterWritesTheWholeNightThroughItsOwnCallback) {
    const fs::path night = Night("0.05");
    const RunResult converted =
        Host("edf-convert " + Quoted(night) + " " + Quoted(m_dir / "c.edf") + " --codes 6,12,21");
    ASSERT_EQ(converted.status, 0) << converted.out;
    std::vector<std::string> progress;
    for (const std::string& line : converted.Lines())
        if (line.rfind("1030 ", 0) == 0)
            progress.push_back(line);
    // Progress comes in steps of 60 s, given as the total and the second reached. The last report
    // is at 120: the end of the job shows in the exit status and not in a line with 180.
    EXPECT_EQ(progress, (std::vector<std::string>{"1030 180 0", "1030 180 60", "1030 180 120"}));
    auto file = ReadEdf(m_dir / "c.edf");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->header.datarecords_in_file, 180);
    EXPECT_EQ(file->header.edfsignals, 3);
}

// The night is never made here, so these lines have to be refused for their wording alone, with
// status 2 and not the 1 of a failed job.
TEST_F(PluginHost, WrongCommandLinesPrintUsageAndWriteNothing) {
    const fs::path out = m_dir / "out.edf";
    const std::string night = Quoted(m_dir / "night");
    // The cases cover no command at all, a missing output, options that belong to another command,
    // a code that is not a number, a stop count of 0, one argument too many, and an unknown
    // command and option. --stop-at is refused with edf-convert, which main runs without the
    // callback that does the stopping.
    const std::string wrong[] = {"",
                                 "edf-export " + night,
                                 "edf-export " + night + " " + Quoted(out) + " --signals 1",
                                 "edf-import " + night + " " + Quoted(out) + " --codes 1",
                                 "edf-export " + night + " " + Quoted(out) + " --codes 6,x",
                                 "--stop-at 0 edf-export " + night + " " + Quoted(out),
                                 "--stop-at 1 edf-convert " + night + " " + Quoted(out),
                                 "edf-info a b",
                                 "edf-frobnicate " + night,
                                 "--bogus edf-info " + night};
    for (const std::string& arguments : wrong) {
        const RunResult result = Host(arguments + " 2>/dev/null");
        EXPECT_EQ(result.status, 2) << arguments;
        // Usage goes to standard error when the line is wrong and to standard output when it is
        // asked for, so the output is empty here but holds the text for --help below.
        EXPECT_TRUE(result.out.empty()) << arguments;
    }
    EXPECT_FALSE(fs::exists(out));
    const RunResult help = Host("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: plugin-host", 0), 0u);
}

#ifdef MKCARD_TOOL
// SdCardReader driven through its exported names on cards made by mkcard.
TEST_F(PluginHost, SdCardListsConvertsCopiesAndPrintsEvents) {
    // Makes a card in a folder of its own and returns the path of its index file, which the sd-
    // commands take as their input.
    auto mkcard = [this](const std::string& name, const std::string& arguments) {
        const fs::path dir = m_dir / name;
        EXPECT_EQ(RunCommand(std::string(MKCARD_TOOL) + " sd " + arguments + " --out " + Quoted(dir)).status,
                  0);
        return dir / "CARD.idx";
    };
    const fs::path many = mkcard("many", "--records 150 --seconds 2 --files 30 --file-size 128000");
    const RunResult list = Host("sd-list " + Quoted(many));
    EXPECT_EQ(list.status, 0);
    const auto lines = list.Lines();
    // Of 150 records the list shows 101, with the highest number first: from 150 down to 50. The 2
    // near the end of the first line is the length in seconds given to mkcard.
    ASSERT_EQ(lines.size(), 101u);
    EXPECT_EQ(lines.front().rfind("150 2026-", 0), 0u) << lines.front();
    EXPECT_EQ(lines.front().substr(lines.front().size() - 4), " 2 1");
    EXPECT_EQ(lines.back().rfind("50 ", 0), 0u) << lines.back();

    const fs::path one = mkcard("one", "--records 1 --seconds 200 --model J8");
    const fs::path out = m_dir / "R";
    const RunResult converted = Host("sd-convert " + Quoted(one) + " --record 1 --to " + Quoted(out));
    EXPECT_EQ(converted.status, 0);
    EXPECT_EQ(converted.LastLine(), "1030 100 100");
    // A head of 512 bytes and 8 bytes for each recorded second: 512 + 1600 = 2112 bytes for 200 s.
    EXPECT_EQ(fs::file_size(out / "Signal.time"), 512u + 8u * 200u);
    // The head of the first channel (SpO2): magic and rate as xxd shows them.
    const RunResult head = RunCommand("xxd -p -s 0 -l 4 " + Quoted(out / "Signal1.dat") +
                                      "; xxd -p -s 100 -l 2 " + Quoted(out / "Signal1.dat"));
    EXPECT_EQ(head.out, "38741035\n0100\n");

    const fs::path some = m_dir / "S";
    EXPECT_EQ(Host("sd-convert " + Quoted(one) + " --record 1 --to " + Quoted(some) + " --codes 6,21").status,
              0);
    // The files are numbered over the chosen channels, so two codes give two files. The first has
    // 50 two-byte samples per second, 512 + 20000 = 20512 bytes, and the second has one, 512 + 400
    // = 912 bytes.
    EXPECT_EQ(fs::file_size(some / "Signal1.dat"), 512u + 200u * 50u * 2u);
    EXPECT_EQ(fs::file_size(some / "Signal2.dat"), 512u + 200u * 2u);
    EXPECT_FALSE(fs::exists(some / "Signal3.dat"));

    const RunResult events = Host("sd-events " + Quoted(one) + " --record 1");
    // The whole output is compared, so an extra, missing or reordered event fails.
    EXPECT_EQ(events.out, "1 96 0 11000 30\n2 97 1 12000 30\n3 98 2 13000 30\n");
    // For sd-backup the target is a prefix and not a folder: "bk-" is put straight before the
    // card's file name, which gives "bk-Data.000".
    const RunResult backup = Host("sd-backup " + Quoted(one) + " --record 1 --to " + Quoted(m_dir / "bk-"));
    EXPECT_EQ(backup.status, 0);
    EXPECT_EQ(backup.LastLine(), "1030 100 20");
    // The copy keeps the card's raw form of 12800 bytes per second, 2560000 bytes in all, with no
    // head added.
    EXPECT_EQ(fs::file_size(m_dir / "bk-Data.000"), 200u * 12800u);

    // A missing record, a stop and wrong command lines.
    EXPECT_EQ(Host("sd-convert " + Quoted(one) + " --record 7 --to " + Quoted(m_dir / "X")).status, 1);
    const RunResult stopped =
        Host("--stop-at 3 sd-convert " + Quoted(one) + " --record 1 --to " + Quoted(m_dir / "T"));
    EXPECT_EQ(stopped.status, 1);
    EXPECT_EQ(stopped.LastLine(), "1031 4 0");
    // Status 2 and not 1: sd-convert without a target and sd-list with a record number are wrong
    // command lines, while the missing record above is a valid line whose job fails.
    EXPECT_EQ(Host("sd-convert " + Quoted(one) + " --record 1").status, 2);
    EXPECT_EQ(Host("sd-list " + Quoted(one) + " --record 1").status, 2);

    // A damaged index entry is listed in its place; a record without a readable
    // second fails and leaves no folder behind.
    const fs::path damaged = mkcard("damaged", "--records 3 --seconds 2 --model J8 --erase-entry 2");
    const auto entries = Host("sd-list " + Quoted(damaged)).Lines();
    ASSERT_EQ(entries.size(), 3u);
    // The second line is record 2 of three, the one whose entry was erased. Its number is lost and
    // shows as -1, but the line stays, so its neighbours keep their places.
    EXPECT_EQ(entries[1], "-1 1899-12-30 00:00:00 0 0"); // no start, as any invalid date prints
    const fs::path torn = mkcard("torn", "--records 1 --seconds 2 --model J8 --open-last --damage 0");
    const RunResult failed = Host("sd-convert " + Quoted(torn) + " --record 1 --to " + Quoted(m_dir / "U"));
    EXPECT_EQ(failed.status, 1);
    // The same line as for an EDF import that finds nothing to import.
    EXPECT_EQ(failed.LastLine(), "1031 5 0");
    EXPECT_FALSE(fs::exists(m_dir / "U"));
}

// TfCardReader: a variant-B card across files 29 -> 0 writes nine channel files.
TEST_F(PluginHost, TfCardListsAndConverts) {
    const fs::path card = m_dir / "tf";
    ASSERT_EQ(RunCommand(std::string(MKCARD_TOOL) + " tf --variant B --wrap --records 2 --seconds 30 --out " +
                         Quoted(card))
                  .status,
              0);
    const RunResult list = Host("tf-list " + Quoted(card / "CARD.idx"));
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.Lines().size(), 2u);
    // The record with the highest number comes first here too, and 30 is the length given to
    // mkcard.
    EXPECT_EQ(list.Lines().front().rfind("2 2026-04-03 21:30:00 30 1", 0), 0u) << list.out;
    const RunResult converted =
        Host("tf-convert " + Quoted(card / "CARD.idx") + " --record 2 --to " + Quoted(m_dir / "T"));
    EXPECT_EQ(converted.status, 0);
    EXPECT_EQ(converted.LastLine(), "1030 100 100");
    EXPECT_TRUE(fs::exists(m_dir / "T" / "Signal9.dat"));
    // Both sides of the limit are checked: the ninth file exists and the tenth does not, so the
    // count is exactly nine if the files are numbered without a break.
    EXPECT_FALSE(fs::exists(m_dir / "T" / "Signal10.dat"));
    EXPECT_EQ(fs::file_size(m_dir / "T" / "Signal9.dat"), 512u + 30u * 2u);
    const RunResult unknown =
        Host("tf-convert " + Quoted(card / "CARD.idx") + " --record 5 --to " + Quoted(m_dir / "U"));
    EXPECT_EQ(unknown.status, 1);
    // The card holds records 1 and 2, so number 5 names nothing that could be converted.
    EXPECT_EQ(unknown.LastLine(), "1031 2 0");
}

#ifdef DEVICEBRIDGE_FAKE_LIBRARY
// LegacyImport through the fake older-format reader, checked with sqlite3.
TEST_F(PluginHost, LegacyImportWritesTheRecordingStagesAndEvents) {
    const fs::path old = m_dir / "old.txt";
    fs::create_directories(m_dir / "study");
    ASSERT_EQ(RunCommand(std::string(MKCARD_TOOL) + " old --duration 3000 --types 1,2,7,8,13,13 --out " +
                         Quoted(old))
                  .status,
              0);
    // The import writes stages and events into the study's personal database, so the database is
    // made first, in the folder that will also hold the recording.
    ASSERT_EQ(RunCommand(std::string(STUDYSTORE_PROBE_TOOL) + " create-personal " +
                         Quoted(m_dir / "study" / "PersonalDB"))
                  .status,
              0);
    const RunResult imported =
        Host("legacy-import " + Quoted(old) + " --to " + Quoted(m_dir / "study" / "rec") + " --bridge " +
             Quoted(DEVICEBRIDGE_FAKE_LIBRARY));
    EXPECT_EQ(imported.status, 0);
    EXPECT_EQ(imported.LastLine(), "1030 100 100");
    EXPECT_EQ(fs::file_size(m_dir / "study" / "rec" / "Signal.time"), 512u + 8u * 3000u);
    const std::string db = Quoted(m_dir / "study" / "PersonalDB");
    // One sleep stage for every 30 s: 3000 / 30 = 100 rows.
    EXPECT_EQ(
        RunCommand(std::string(SQLITE3_PROGRAM) + " " + db + " 'SELECT COUNT(*) FROM SleepStageLogTable'")
            .out,
        "100\n");
    // No event may be left with frame index 0. An empty table would meet this as well, so the
    // query after it requires that events were written.
    EXPECT_EQ(RunCommand(std::string(SQLITE3_PROGRAM) + " " + db +
                         " 'SELECT COUNT(*) FROM EventsLogTable WHERE EventsLog_FrameIndex = 0'")
                  .out,
              "0\n");
    EXPECT_NE(
        RunCommand(std::string(SQLITE3_PROGRAM) + " " + db + " 'SELECT COUNT(*) FROM EventsLogTable'").out,
        "0\n");

    // Without a reader library the file cannot be opened.
    const RunResult noReader =
        Host("legacy-import " + Quoted(old) + " --to " + Quoted(m_dir / "study" / "r2") + " --bridge " +
             Quoted(m_dir / "none.so"));
    EXPECT_EQ(noReader.status, 1);
    EXPECT_EQ(noReader.LastLine(), "1031 2 0");
    EXPECT_EQ(Host("legacy-import " + Quoted(old) + " --to " + Quoted(m_dir / "r3")).status, 2);
}
#endif
#endif

} // namespace
} // namespace QEL::Tools::PluginHost::Test
