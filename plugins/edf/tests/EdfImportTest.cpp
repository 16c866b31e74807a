// The EDF import through the library's class, on files made by a Python
// generator (struct only, not our writer) and on public sample files: signals
// to channels, rates, stored values, heads, time index, refusals and stops.

#include "plugins/edf/CEDFExport.h"
#include "plugins/edf/CEDFImport.h"
#include "plugins/edf/core/CEdfImportRules.h"
#include "plugins/edf/tests/CEdfTestSupport.h"

#include "buffer/CSmallDisk.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "foundation/utility/COleDate.h"
#include "platform/log/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

namespace QEL::VY7::EDF::Test {
namespace {

using QEL::VY7::Buffer::CKXBuffer;

// The public samples the checkout carries, with their sources and licences.
const fs::path kPublic = fs::path(SUITE_TESTDATA_DIR) / "edf";

// A public sample's path; the test fails with a clear message when the checkout lacks it.
fs::path SampleFile(const std::string& name) {
    const fs::path sample = kPublic / name;
    EXPECT_TRUE(fs::is_regular_file(sample)) << "missing test sample " << sample << " (testdata/edf)";
    return sample;
}

// Sample n of the generator's EEG signal.
int EegValue(int n) {
    if (n < 3)
        return n == 0 ? -32768 : n == 1 ? 0 : 32767;
    return (n * 37) % 4001 - 2000;
}

class EdfImport : public ScratchFolder {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/edf-fixtures-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        s_fixtures = pattern;
        const std::string command = EDF_TEST_PYTHON " " SUITE_SOURCE_DIR
                                                    "/plugins/edf/tests/fixtures/make_edf_fixtures.py " +
                                    s_fixtures.string();
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(s_fixtures, ec);
    }

    fs::path Folder() const { return m_dir / "rec"; }

    // Imports the file: the chosen indexes, or every signal when `indexes` is empty.
    int Import(const fs::path& file, std::vector<unsigned long> indexes = {}) {
        CEDFImport job(file.wstring().c_str());
        if (job.Import_GetEDFInfo(&HostCallbacks::Callback, &m_host) == nullptr)
            return -1;
        return job.Import_EDFFile(Folder().wstring().c_str(), indexes.empty() ? 0 : 1, indexes.data(),
                                  static_cast<int>(indexes.size()));
    }

    // Exports every channel of the imported recording; 1 when written.
    int ExportAll(const fs::path& out) {
        CEDFExport job(Folder().wstring().c_str());
        int count = 0;
        const EDF_ChannelInfo* offered = job.Export_GetAllChnInfo(count, &HostCallbacks::Callback, &m_host);
        if (offered == nullptr)
            return 0;
        std::vector<int> codes;
        for (int i = 0; i < count; ++i)
            codes.push_back(offered[i].code);
        return job.Export_EDFFile(out.wstring().c_str(), 1, codes.data(), count);
    }

    static inline fs::path s_fixtures;
    HostCallbacks m_host;
};

TEST_F(EdfImport, HeaderIsOfferedWithLabelsWithoutBlanks) {
    CEDFImport job((s_fixtures / "edfplus-2sig.edf").wstring().c_str());
    const EDF_BasicInfo* info = job.Import_GetEDFInfo(&HostCallbacks::Callback, &m_host);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->fileType, 1);
    EXPECT_EQ(info->start.status, 0);
    QEL::Util::COleDate::Fields start;
    ASSERT_EQ(QEL::Util::COleDate::ToFields(info->start.date, start), 1);
    EXPECT_EQ(start, (QEL::Util::COleDate::Fields{2023, 11, 5, 22, 15, 30, 0, start.dayOfWeek}));
    EXPECT_EQ(info->duration, 30);
    ASSERT_EQ(info->signalCount, 2); // the annotation signal is not counted
    EXPECT_EQ(info->signals[0].code, 0);
    EXPECT_EQ(std::wstring(info->signals[0].label), L"EEG C3-M2");
    EXPECT_EQ(info->signals[0].rate, 256);
    EXPECT_EQ(std::wstring(info->signals[0].unit), L"uV");
    EXPECT_EQ(std::wstring(info->signals[1].label), L"SpO2");
    EXPECT_EQ(std::wstring(info->patientName), L"Jane Doe");

    CEDFImport plain((s_fixtures / "plain-5sig.edf").wstring().c_str());
    info = plain.Import_GetEDFInfo(&HostCallbacks::Callback, &m_host);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->fileType, 0);
    EXPECT_EQ(std::wstring(info->patientName), L"Anonymous patient");
    EXPECT_TRUE(m_host.calls.empty());
}

TEST_F(EdfImport, EachSignalBecomesAChannelWithItsRateHeadAndTimeIndex) {
    ASSERT_EQ(Import(s_fixtures / "edfplus-2sig.edf"), 1);
    EXPECT_EQ(m_host.calls, (std::vector<HostCallbacks::Call>{{1030, 100, 0}, {1030, 100, 100}}));

    CKXBuffer recording(60, 0, 0);
    ASSERT_EQ(recording.Open(Folder(), CKXBuffer::kModeRead, nullptr, 0), 1);
    int channels = 0;
    const std::uint32_t* config = recording.GetChannelConfig(channels);
    ASSERT_EQ(channels, 2);
    EXPECT_EQ(config[0], (256u << 16) | 60000u);
    EXPECT_EQ(config[1], (1u << 16) | 60001u);
    int seconds = 0;
    const int* index = recording.GetDeviceTime(seconds);
    ASSERT_EQ(seconds, 30);
    for (int s = 0; s < 30; ++s)
        EXPECT_EQ(index[s], s * 1000);

    const auto* head = recording.GetChannelFileHead(60000);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->version, 1);
    EXPECT_EQ(head->timeKind, 5);
    EXPECT_EQ(head->deviceType, 0);
    EXPECT_EQ(head->frequency, 256);
    EXPECT_EQ(head->GetLabel(), "EEG C3-M2");
    EXPECT_EQ(head->GetUnit(), "uV");
    EXPECT_NEAR(head->convertCoef, 65535.0 / 6553.5, 1e-9);
    EXPECT_DOUBLE_EQ(head->zoom, 1.0);
    EXPECT_EQ(head->digitalMax, 32767);
    EXPECT_EQ(head->digitalMin, -32768);
    EXPECT_EQ(head->physicalMax, 3276);
    EXPECT_EQ(head->physicalMin, -3276);
    // The whole-number fields cut the limits; the file's own are kept beside them.
    EXPECT_DOUBLE_EQ(head->edfPhysicalMax, 3276.7);
    EXPECT_DOUBLE_EQ(head->edfPhysicalMin, -3276.8);
    EXPECT_EQ(head->deviceStartTime, (QEL::VY7::Buffer::_DateTime{2023, 11, 5, 22, 15, 30, 0}));
    EXPECT_EQ(recording.GetChannelFileHead(60001)->GetUnit(), "%");
}

TEST_F(EdfImport, DigitalValuesAreStoredWithTheOffset) {
    ASSERT_EQ(Import(s_fixtures / "edfplus-2sig.edf"), 1);
    CKXBuffer recording(60, 0, 0);
    ASSERT_EQ(recording.Open(Folder(), CKXBuffer::kModeRead, nullptr, 0), 1);
    int count = 0;
    const std::uint16_t* eeg = recording.GetData(60000, 0, 29000, count);
    ASSERT_EQ(count, 29 * 256);
    EXPECT_EQ(eeg[0], 0);     // -32768
    EXPECT_EQ(eeg[1], 32768); // 0
    EXPECT_EQ(eeg[2], 65535); // 32767
    for (int n = 0; n < count; ++n)
        ASSERT_EQ(eeg[n], EegValue(n) + 32768) << "sample " << n;
    const std::uint16_t* spo2 = recording.GetData(60001, 0, 29000, count);
    ASSERT_EQ(count, 29);
    EXPECT_EQ(spo2[12], 92 + 32768);
}

TEST_F(EdfImport, ListedIndexesBeyondTheSignalsAreIgnored) {
    ASSERT_EQ(Import(s_fixtures / "plain-5sig.edf", {1, 7}), 1);
    CKXBuffer recording(60, 0, 0);
    ASSERT_EQ(recording.Open(Folder(), CKXBuffer::kModeRead, nullptr, 0), 1);
    int channels = 0;
    const std::uint32_t* config = recording.GetChannelConfig(channels);
    ASSERT_EQ(channels, 1);
    EXPECT_EQ(config[0] & 0xFFFF, 60001u);
    int count = 0;
    const std::uint16_t* samples = recording.GetData(60001, 0, 3000, count);
    ASSERT_EQ(count, 30);
    for (int n = 0; n < count; ++n)
        ASSERT_EQ(samples[n], 1000 + n + 32768);
}

struct RateCase {
    const char* name;
    const char* file;
    bool isPublic;
    std::vector<int> rates;
    int seconds;
};

class EdfImportRate : public EdfImport, public ::testing::WithParamInterface<RateCase> {};

TEST_P(EdfImportRate, SignalsImportAtTheirTrueRate) {
    const RateCase& c = GetParam();
    ASSERT_EQ(Import(c.isPublic ? SampleFile(c.file) : s_fixtures / c.file), 1);
    CKXBuffer recording(60, 0, 0);
    ASSERT_EQ(recording.Open(Folder(), CKXBuffer::kModeRead, nullptr, 0), 1);
    int channels = 0;
    const std::uint32_t* config = recording.GetChannelConfig(channels);
    ASSERT_EQ(channels, static_cast<int>(c.rates.size()));
    for (int i = 0; i < channels; ++i)
        EXPECT_EQ(static_cast<int>(config[i] >> 16), c.rates[static_cast<std::size_t>(i)]) << "signal " << i;
    int seconds = 0;
    recording.GetDeviceTime(seconds);
    EXPECT_EQ(seconds, c.seconds);
    EXPECT_EQ(recording.Align(), c.seconds); // every channel holds exactly the indexed seconds
}

INSTANTIATE_TEST_SUITE_P(
    EdfImport, EdfImportRate,
    ::testing::Values(RateCase{"HalfSecondRecords", "half-second.edf", false, {128}, 4},
                      RateCase{"ThirtySecondRecords", "thirty-second.edf", false, {100, 1}, 60},
                      RateCase{"PublicThirtySecondRecords",
                               "sleep-edf-SC4001-first5min.edf",
                               true,
                               {100, 100, 100, 1, 1, 1, 1},
                               300},
                      RateCase{"FastSignals", "fast-512.edf", false, {512, 512}, 5},
                      RateCase{"FasterThanARecorderChannel", "emg-8192.edf", false, {256, 8192}, 4}),
    [](const ::testing::TestParamInfo<RateCase>& info) { return std::string(info.param.name); });

TEST_F(EdfImport, ReExportOfAnImported512HzFileIsWellFormed) {
    ASSERT_EQ(Import(s_fixtures / "fast-512.edf"), 1);
    CEDFExport job(Folder().wstring().c_str());
    int count = 0;
    const EDF_ChannelInfo* offered = job.Export_GetAllChnInfo(count, &HostCallbacks::Callback, &m_host);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(offered[0].rate, 512);
    const int codes[] = {60000, 60001};
    const fs::path out = m_dir / "again.edf";
    ASSERT_EQ(job.Export_EDFFile(out.wstring().c_str(), 1, codes, 2), 1);
    auto edf = ReadEdf(out);
    ASSERT_NE(edf, nullptr);
    ASSERT_EQ(edf->header.edfsignals, 2);
    // 5 s imported: index 0..4, so seconds 2 to 4 are exported.
    EXPECT_EQ(edf->header.datarecords_in_file, 3);
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(edf->header.signalparam[s].smp_in_datarecord, 512);
        EXPECT_EQ(edf->digital[static_cast<std::size_t>(s)].size(), 1536u);
    }
}

struct RoundTripCase {
    const char* name;
    const char* file;
    // The imported heads' bytes 226-241 zeroed before the export.
    bool zeroedHeads;
};

class EdfImportRoundTrip : public EdfImport, public ::testing::WithParamInterface<RoundTripCase> {};

// Imported and exported again, a file reads as it did: labels, units,
// physical limits and every sample within half a digital step, whatever its
// physical range (fractions and exponent forms that whole-number limits would
// cut), and whatever the heads hold where the import keeps the exact limits.
TEST_P(EdfImportRoundTrip, ReExportReadsAsTheOriginalWithinHalfADigitalStep) {
    const RoundTripCase& c = GetParam();
    const fs::path file = s_fixtures / c.file;
    ASSERT_EQ(Import(file), 1);
    if (c.zeroedHeads) {
        ASSERT_GT(ZeroKeptLimits(Folder()), 0);
    }
    const fs::path out = m_dir / "again.edf";
    ASSERT_EQ(ExportAll(out), 1);
    auto original = ReadEdf(file);
    auto again = ReadEdf(out);
    ASSERT_NE(original, nullptr);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->header.edfsignals, original->header.edfsignals);
    for (int s = 0; s < again->header.edfsignals; ++s) {
        const edf_param_struct& before = original->header.signalparam[s];
        const edf_param_struct& after = again->header.signalparam[s];
        const double step = std::abs(original->Step(s));
        EXPECT_EQ(Trimmed(after.label), Trimmed(before.label));
        EXPECT_EQ(Trimmed(after.physdimension), Trimmed(before.physdimension));
        EXPECT_NEAR(after.phys_min, before.phys_min, step) << Trimmed(before.label);
        EXPECT_NEAR(after.phys_max, before.phys_max, step) << Trimmed(before.label);
        // The export starts 2 s in.
        const auto skipped = 2u * static_cast<std::size_t>(before.smp_in_datarecord);
        const std::vector<int>& was = original->digital[static_cast<std::size_t>(s)];
        const std::vector<int>& is = again->digital[static_cast<std::size_t>(s)];
        ASSERT_GE(was.size(), is.size() + skipped);
        ASSERT_FALSE(is.empty());
        for (std::size_t i = 0; i < is.size(); ++i)
            ASSERT_NEAR(again->Physical(s, is[i]), original->Physical(s, was[i + skipped]), step / 2)
                << Trimmed(before.label) << " sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    EdfImport, EdfImportRoundTrip,
    ::testing::Values(RoundTripCase{"TwoSignals", "edfplus-2sig.edf", false},
                      RoundTripCase{"FractionalRanges", "fractional-ranges.edf", false},
                      RoundTripCase{"MillivoltSine", "millivolt-sine.edf", false},
                      RoundTripCase{"TwoSignalsZeroedHeads", "edfplus-2sig.edf", true},
                      RoundTripCase{"MillivoltSineZeroedHeads", "millivolt-sine.edf", true}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

TEST_F(EdfImport, HalfSecondRecordsKeepTheirSamplesInOrder) {
    ASSERT_EQ(Import(s_fixtures / "half-second.edf"), 1);
    CKXBuffer recording(60, 0, 0);
    ASSERT_EQ(recording.Open(Folder(), CKXBuffer::kModeRead, nullptr, 0), 1);
    int count = 0;
    const std::uint16_t* samples = recording.GetData(60000, 0, 3000, count);
    ASSERT_EQ(count, 3 * 128);
    for (int n = 0; n < count; ++n)
        ASSERT_EQ(samples[n], n + 32768);
}

struct RefusalCase {
    const char* name;
    const char* file;
    bool isPublic;
    bool headerRead;
    HostCallbacks::Call report;
    const char* logText = "EDF import"; // what the log line names
};

class EdfImportRefusal : public EdfImport, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(EdfImportRefusal, CreatesNothingAndSaysWhy) {
    const RefusalCase& c = GetParam();
    CEDFImport job((c.isPublic ? SampleFile(c.file) : s_fixtures / c.file).wstring().c_str());
    ::testing::internal::CaptureStderr();
    const EDF_BasicInfo* info = job.Import_GetEDFInfo(&HostCallbacks::Callback, &m_host);
    const int result = info == nullptr ? 0 : job.Import_EDFFile(Folder().wstring().c_str(), 0, nullptr, 0);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(info != nullptr, c.headerRead);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(m_host.calls, (std::vector<HostCallbacks::Call>{c.report}));
    EXPECT_FALSE(fs::exists(Folder()));
    EXPECT_NE(log.find(c.logText), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    EdfImport, EdfImportRefusal,
    ::testing::Values(
        RefusalCase{"Bdf", "bdf-1sig.bdf", false, true, {1031, 2, 0}},
        RefusalCase{"RateNotWhole", "odd-rate.edf", false, true, {1031, 2, 0}},
        RefusalCase{"NonAsciiHeader", "clinical-psg-90ch-2min-nonascii.edf", true, false, {1031, 2, 0}},
        RefusalCase{"Missing", "no-such-file.edf", false, false, {1031, 2, 0}},
        RefusalCase{"CutShort", "cut-5sig.edf", false, false, {1031, 2, 0}},
        RefusalCase{"AnnotationsOnly", "sleep-edf-SC4001-hypnogram.edf", true, true, {1031, 5, 0}},
        RefusalCase{"EverySecondAGap",
                    "all-gap.edf",
                    false,
                    true,
                    {1031, 5, 0},
                    "all of its 10 s lie under \"Data gap\" annotations"},
        // The store's time index keeps milliseconds in 32 bits: one second more than it reaches.
        RefusalCase{"LongerThanARecordingHolds",
                    "longer-than-a-recording.edf",
                    false,
                    true,
                    {1031, 2, 0},
                    "it lasts 2147484 s, more than the 2147483 s (24 days 20:31:23) a recording holds"},
        RefusalCase{"LongerThanARecordingHoldsInOneRecord",
                    "longer-than-a-recording-one-record.edf",
                    false,
                    true,
                    {1031, 2, 0},
                    "it lasts 2147484 s, more than the 2147483 s"},
        RefusalCase{
            "PhysicalRangeWithoutWidth", "tiny-range.edf", false, true, {1031, 2, 0}, "signal 0 (\"Tiny\")"},
        // Header fields not written as EDF writes them are refused by name, before a
        // library reads "1e0" as 630 s; more signals than EDFlib reads, with the limit.
        RefusalCase{"DurationWithAnExponent",
                    "duration-1e0.edf",
                    false,
                    false,
                    {1031, 2, 0},
                    "the data record duration \"1e0\" is no plain decimal number"},
        RefusalCase{"DigitalLimitWithAnExponent",
                    "digital-exponent.edf",
                    false,
                    false,
                    {1031, 2, 0},
                    "signal 0 (\"Wave\"): its digital minimum \"0e0\" is no plain whole number"},
        RefusalCase{"MoreSignalsThanEdflibReads",
                    "signals-641.edf",
                    false,
                    false,
                    {1031, 2, 0},
                    "declares 641 signals (annotation signals included); at most 640 are read"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

struct LeftOutCase {
    const char* name;
    const char* file;
    std::uint32_t kept; // the channel of the signal imported
    int keptRate;
    const char* refused; // what the log names
    const char* because;
};

class EdfImportLeavesOut : public EdfImport, public ::testing::WithParamInterface<LeftOutCase> {};

// A signal the store cannot keep is named and left out; the file's other
// signal is imported whole, under its own index.
TEST_P(EdfImportLeavesOut, TheSignalTheStoreCannotKeepAndImportsTheRest) {
    const LeftOutCase& c = GetParam();
    ::testing::internal::CaptureStderr();
    const int result = Import(s_fixtures / c.file);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(result, 1) << log;
    EXPECT_EQ(m_host.Last(), (HostCallbacks::Call{1030, 100, 100}));
    EXPECT_NE(log.find(c.refused), std::string::npos) << log;
    EXPECT_NE(log.find(c.because), std::string::npos) << log;

    CKXBuffer recording(60, 0, 0);
    ASSERT_EQ(recording.Open(Folder(), CKXBuffer::kModeRead, nullptr, 0), 1);
    int channels = 0;
    const std::uint32_t* config = recording.GetChannelConfig(channels);
    ASSERT_EQ(channels, 1);
    EXPECT_EQ(config[0], static_cast<std::uint32_t>(c.keptRate) << 16 | c.kept);
    auto original = ReadEdf(s_fixtures / c.file);
    ASSERT_NE(original, nullptr);
    const std::vector<int>& was = original->digital[c.kept - 60000];
    int count = 0;
    const std::uint16_t* samples = recording.GetData(c.kept, 0, 3000, count);
    ASSERT_EQ(count, c.keptRate * 3);
    ASSERT_LE(static_cast<std::size_t>(count), was.size());
    for (int n = 0; n < count; ++n)
        ASSERT_EQ(samples[n], CEdfImportRules::ToStored(was[static_cast<std::size_t>(n)])) << "sample " << n;
}

INSTANTIATE_TEST_SUITE_P(
    EdfImport, EdfImportLeavesOut,
    ::testing::Values(LeftOutCase{"RateAboveAChannels", "emg-70000.edf", 60001, 256, "signal 0 (\"EMG\")",
                                  "70000 samples per second, more than the 65535 a channel holds"},
                      LeftOutCase{"PhysicalRangeBeyondTheHeader", "huge-range.edf", 60000, 8,
                                  "signal 1 (\"Huge\")", "beyond what the header's 8 characters hold"}),
    [](const ::testing::TestParamInfo<LeftOutCase>& info) { return std::string(info.param.name); });

struct ExactCase {
    const char* name;
    const char* file;
    bool isPublic;
};

class EdfImportExactly : public EdfImport, public ::testing::WithParamInterface<ExactCase> {};

// Files at the edges import exactly: exported again, every signal holds the
// file's digital values and reads the same physical values, from the third
// second (where the review's time axis begins) to the file's last, or whole
// when the file ends before its third second; no second is marked a gap.
TEST_P(EdfImportExactly, AndReadBackThroughTheExportAsTheFileDid) {
    const ExactCase& c = GetParam();
    const fs::path file = c.isPublic ? SampleFile(c.file) : s_fixtures / c.file;
    ::testing::internal::CaptureStderr();
    const int imported = Import(file);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(imported, 1) << log;
    const fs::path out = m_dir / "again.edf";
    ASSERT_EQ(ExportAll(out), 1);
    // EDFlib reads the file's header; its samples come raw, as EDFlib keeps them in the declared range.
    auto original = ReadEdf(file, EDFLIB_DO_NOT_READ_ANNOTATIONS);
    auto again = ReadEdf(out);
    ASSERT_NE(original, nullptr);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->header.edfsignals, original->header.edfsignals);
    original->digital = RawDigital(file);
    ASSERT_EQ(original->digital.size(), static_cast<std::size_t>(original->header.edfsignals));
    const long long seconds = original->header.file_duration / EDFLIB_TIME_DIMENSION;
    const long long skipped = seconds > 2 ? 2 : 0;
    EXPECT_EQ(again->header.file_duration, (seconds - skipped) * EDFLIB_TIME_DIMENSION);
    for (int s = 0; s < again->header.edfsignals; ++s) {
        const auto from =
            static_cast<std::size_t>(skipped * original->header.signalparam[s].smp_in_datarecord);
        const std::vector<int>& was = original->digital[static_cast<std::size_t>(s)];
        const std::vector<int>& is = again->digital[static_cast<std::size_t>(s)];
        ASSERT_EQ(is.size() + from, was.size()) << "signal " << s;
        for (std::size_t i = 0; i < is.size(); ++i) {
            ASSERT_EQ(is[i], was[i + from]) << "signal " << s << " sample " << i;
            ASSERT_NEAR(again->Physical(s, is[i]), original->Physical(s, was[i + from]),
                        original->Step(s) * 1e-3)
                << "signal " << s << " sample " << i;
        }
    }
    for (const edf_annotation_struct& a : again->annotations)
        EXPECT_EQ(std::string(a.annotation).rfind("Data gap", 0), std::string::npos) << a.annotation;
}

INSTANTIATE_TEST_SUITE_P(
    EdfImport, EdfImportExactly,
    ::testing::Values(ExactCase{"GapAnnotationsNoSecondCanHold", "gap-beyond-numbers.edf", false},
                      ExactCase{"SamplesBeyondTheDigitalRange", "beyond-digital-range.edf", false},
                      ExactCase{"PublicSampleWithSamplesBeyondItsDigitalRange", "many-channels-139.edf",
                                true},
                      ExactCase{"OneSecond", "short-1s.edf", false},
                      ExactCase{"TwoSeconds", "short-2s.edf", false},
                      ExactCase{"ThreeSeconds", "short-3s.edf", false},
                      ExactCase{"TheMostSignalsAnExportCarries", "signals-639.edf", false}),
    [](const ::testing::TestParamInfo<ExactCase>& info) { return std::string(info.param.name); });

TEST_F(EdfImport, RefusedHeaderNamesEdflibsReason) {
    CEDFImport job(SampleFile("clinical-psg-90ch-2min-nonascii.edf").wstring().c_str());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(job.Import_GetEDFInfo(&HostCallbacks::Callback, &m_host), nullptr);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("does not follow the EDF/EDF+ format"), std::string::npos) << log;
}

TEST_F(EdfImport, CutFileIsRefusedAsCutNotAsAMalformedHeader) {
    CEDFImport job((s_fixtures / "cut-5sig.edf").wstring().c_str());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(job.Import_GetEDFInfo(&HostCallbacks::Callback, &m_host), nullptr);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("shorter than its header declares: 4 data records of 100 bytes"), std::string::npos)
        << log;
    EXPECT_NE(log.find("(2 whole records)"), std::string::npos) << log;
    EXPECT_EQ(log.find("does not follow the EDF/EDF+ format"), std::string::npos) << log;
}

TEST_F(EdfImport, DataGapAnnotationsBecomeGapsOfTheTimeIndexAgain) {
    ASSERT_EQ(Import(s_fixtures / "data-gap.edf"), 1);
    CKXBuffer recording(60, 0, 0);
    ASSERT_EQ(recording.Open(Folder(), CKXBuffer::kModeRead, nullptr, 0), 1);
    int seconds = 0;
    const int* index = recording.GetDeviceTime(seconds);
    // Seconds 5 to 7 are no data: neither indexed nor stored. Half a second under a
    // gap, and a gap of one signal only, leave their seconds as data.
    std::vector<int> expected;
    for (int s = 0; s < 20; ++s)
        if (s < 5 || s > 7)
            expected.push_back(s * 1000);
    ASSERT_EQ(std::vector<int>(index, index + seconds), expected);
    EXPECT_EQ(recording.Align(), 17);
    int count = 0;
    const std::uint16_t* spo2 = recording.GetData(60000, 0, 19000, count);
    ASSERT_EQ(count, 16);
    for (int p = 0; p < count; ++p) {
        const int second = expected[static_cast<std::size_t>(p)] / 1000;
        EXPECT_EQ(spo2[p], 90 + second % 10 + 32768) << "second " << second << ": no SpO2 of 0";
    }
    const std::uint16_t* wave = recording.GetData(60001, 8000, 9000, count);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(wave[0], 100 + 32 + 32768);
}

TEST_F(EdfImport, ExportedHoleComesBackAsTheSameHole) {
    std::vector<int> seconds = SecondsFromTo(0, 29);
    const std::vector<int> after = SecondsFromTo(36, 60);
    seconds.insert(seconds.end(), after.begin(), after.end());
    const fs::path source = m_dir / "source";
    ASSERT_TRUE(MakeRecording(
        source, kDeviceJ8Pro, {{21, 1}, {6, 4}}, seconds, [&](std::uint32_t code, int position, int) {
            const int device = seconds[static_cast<std::size_t>(position)];
            return static_cast<std::uint16_t>(code == 21 ? 90 + device % 10 : 32768 + device);
        }));
    CEDFExport exporter(source.wstring().c_str());
    int offered = 0;
    ASSERT_NE(exporter.Export_GetAllChnInfo(offered, &HostCallbacks::Callback, &m_host), nullptr);
    const int codes[] = {21, 6};
    const fs::path edf = m_dir / "night.edf";
    ASSERT_EQ(exporter.Export_EDFFile(edf.wstring().c_str(), 1, codes, 2), 1);
    ASSERT_EQ(Import(edf), 1);

    CKXBuffer recording(60, 0, 0);
    ASSERT_EQ(recording.Open(Folder(), CKXBuffer::kModeRead, nullptr, 0), 1);
    int indexed = 0;
    const int* index = recording.GetDeviceTime(indexed);
    // The file starts at device second 2 and ends with device second 60: its
    // seconds 28 to 33 were the hole.
    std::vector<int> expected;
    for (int s = 0; s < 59; ++s)
        if (s < 28 || s > 33)
            expected.push_back(s * 1000);
    ASSERT_EQ(std::vector<int>(index, index + indexed), expected);
    int count = 0;
    const std::uint16_t* spo2 = recording.GetData(60000, 0, 58000, count);
    ASSERT_EQ(count, static_cast<int>(expected.size()) - 1);
    for (int p = 0; p < count; ++p)
        EXPECT_NE(spo2[p], 32768) << "position " << p << ": a gap read as SpO2 0";
}

TEST_F(EdfImport, ProgressIsReportedAfterEachMinuteOfTheFile) {
    ASSERT_EQ(Import(s_fixtures / "long-150s.edf"), 1);
    EXPECT_EQ(m_host.calls, (std::vector<HostCallbacks::Call>{
                                {1030, 100, 0}, {1030, 100, 25}, {1030, 100, 50}, {1030, 100, 100}}));
}

TEST_F(EdfImport, StopAtTheFirstProgressReportLeavesAConsistentRecordingOfTheFirstMinute) {
    m_host.stopAt = 1;
    EXPECT_EQ(Import(s_fixtures / "long-150s.edf"), 0);
    EXPECT_EQ(m_host.calls, (std::vector<HostCallbacks::Call>{{1030, 100, 0}, {1031, 4, 0}}));
    CKXBuffer recording(60, 0, 0);
    ASSERT_EQ(recording.Open(Folder(), CKXBuffer::kModeRead, nullptr, 0), 1);
    int seconds = 0;
    recording.GetDeviceTime(seconds);
    EXPECT_EQ(seconds, 60);
    EXPECT_EQ(recording.Align(), 60); // channel and index agree
    int count = 0;
    const std::uint16_t* samples = recording.GetData(60000, 0, 59000, count);
    ASSERT_EQ(count, 590);
    EXPECT_EQ(samples[589], 589 + 32768);
}

TEST_F(EdfImport, FolderHoldingARecordingIsNotOverwritten) {
    ASSERT_EQ(Import(s_fixtures / "plain-5sig.edf", {2}), 1);
    m_host.calls.clear();
    EXPECT_EQ(Import(s_fixtures / "edfplus-2sig.edf"), 0);
    EXPECT_EQ(m_host.calls, (std::vector<HostCallbacks::Call>{{1031, 2, 0}}));
    CKXBuffer recording(60, 0, 0);
    ASSERT_EQ(recording.Open(Folder(), CKXBuffer::kModeRead, nullptr, 0), 1);
    EXPECT_EQ(recording.HasChannel(60002), 1);
    EXPECT_EQ(recording.HasChannel(60000), 0);
}

// A record folder another user of a shared data root replaced by a link (the
// folder holding the link is group-writable) is not followed: the import is
// refused naming the link, and nothing is made behind it.
TEST_F(EdfImport, ALinkAnotherUserPutInTheFoldersPlaceIsNotFollowed) {
    const fs::path shared = Folder().parent_path() / "shared";
    const fs::path behind = Folder().parent_path() / "behind";
    fs::create_directories(shared);
    fs::create_directories(behind);
    fs::permissions(shared, fs::perms::group_write, fs::perm_options::add);
    fs::create_directory_symlink(behind, shared / "{GUID}");
    CEDFImport job((s_fixtures / "plain-5sig.edf").wstring().c_str());
    ASSERT_NE(job.Import_GetEDFInfo(&HostCallbacks::Callback, &m_host), nullptr);
    ::testing::internal::CaptureStderr();
    const int result =
        job.Import_EDFFile((shared / "{GUID}" / "SD_RawData").wstring().c_str(), 0, nullptr, 0);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(m_host.Last(), (HostCallbacks::Call{1031, 3, 0}));
    EXPECT_NE(log.find((shared / "{GUID}").string() + " is a symbolic link"), std::string::npos) << log;
    EXPECT_TRUE(fs::is_empty(behind)) << "nothing made behind the link";
    EXPECT_TRUE(fs::is_symlink(shared / "{GUID}"));
}

// A disk without room for the recording: refused before anything is written.
// A disk that fills while the file is copied (another program took the room):
// the import fails and leaves nothing of the recording, neither the folders it
// made nor the files it added to a folder that was there.
struct FullDiskCase {
    const char* name;
    bool folderThere;       // the target folder was there, holding a file of the user's
    bool fillsWhileCopying; // room for the recording at the start, none after its first minute
};

class EdfImportOntoAFullDisk : public EdfImport, public ::testing::WithParamInterface<FullDiskCase> {
protected:
    // Takes the disk's room away at the first progress report.
    static int FillingDisk(void* user, int code, int sub, long value) {
        if (code == 1030 && sub == 100 && value < 100)
            QEL::VY7::Buffer::CSmallDisk::Limit(0);
        return HostCallbacks::Callback(user, code, sub, value);
    }
};

TEST_P(EdfImportOntoAFullDisk, FailsAndLeavesNothing) {
    const FullDiskCase& c = GetParam();
    const fs::path target = c.folderThere ? Folder() : m_dir / "made" / "rec";
    if (c.folderThere) {
        fs::create_directories(target);
        std::ofstream(target / "notes.txt") << "the user's";
    }
    // long-150s.edf takes about 77 kB as a recording (its 3 kB of samples and the store's files).
    QEL::VY7::Buffer::CSmallDisk::Scope disk(c.fillsWhileCopying ? 1 << 20 : 40000);
    CEDFImport job((s_fixtures / "long-150s.edf").wstring().c_str());
    ASSERT_NE(job.Import_GetEDFInfo(c.fillsWhileCopying ? &FillingDisk : &HostCallbacks::Callback, &m_host),
              nullptr);
    LogCapture log;
    EXPECT_EQ(job.Import_EDFFile(target.wstring().c_str(), 0, nullptr, 0), 0);
    EXPECT_EQ(m_host.Last(), (HostCallbacks::Call{1031, 3, 0}));
    if (c.fillsWhileCopying) {
        EXPECT_TRUE(m_host.Has(1030, 100, 0)) << "the copy did not start";
        EXPECT_NE(log.Dump().find("is removed"), std::string::npos) << log.Dump();
    } else {
        EXPECT_EQ(m_host.calls.size(), 1u);
        EXPECT_NE(log.Dump().find("the disk has 40000 bytes (0.0 MB) free"), std::string::npos) << log.Dump();
    }
    if (c.folderThere) {
        std::vector<std::string> left;
        for (const fs::directory_entry& entry : fs::directory_iterator(target))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"notes.txt"});
    } else {
        EXPECT_FALSE(fs::exists(m_dir / "made")) << "a folder of the failed import is left";
    }
}

INSTANTIATE_TEST_SUITE_P(Import, EdfImportOntoAFullDisk,
                         ::testing::Values(FullDiskCase{"NoRoomForANewFolder", false, false},
                                           FullDiskCase{"NoRoomInAFolderThatWasThere", true, false},
                                           FullDiskCase{"DiskFillsInANewFolder", false, true},
                                           FullDiskCase{"DiskFillsInAFolderThatWasThere", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EdfImport, ImportWithoutReadHeaderIsRefused) {
    CEDFImport job((s_fixtures / "plain-5sig.edf").wstring().c_str());
    EXPECT_EQ(job.Import_EDFFile(Folder().wstring().c_str(), 0, nullptr, 0), 0);
    CEDFImport nothing(nullptr);
    EXPECT_EQ(nothing.Import_GetEDFInfo(&HostCallbacks::Callback, &m_host), nullptr);
    EXPECT_EQ(m_host.calls, (std::vector<HostCallbacks::Call>{{1031, 2, 0}}));
    EXPECT_FALSE(fs::exists(Folder()));
}

} // namespace
} // namespace QEL::VY7::EDF::Test
