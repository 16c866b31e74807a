// The eye-movement pass with the EOG library itself on planted saccades
// (mirrored on the two channels) of an EDF whose EOG runs at 256 Hz, brought
// in by the EDF import: the stored movements lie at the planted times,
// whatever microvolts one stored step of the EOG stands for.
#include "AutoTestFixture.h"

#include "analysis/autoanalysis/DetectorApis.h"
#include "analysis/autoanalysis/EyeMovePass.h"
#include "analysis/shell/CStudyDatabase.h"
#include "buffer/CKXBuffer.h"
#include "eogdetect/tests/CSyntheticEog.h"
#include "plugins/edf/core/CEdfImportRules.h"
#include "plugins/edf/core/CImportSession.h"

#include <edflib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::Auto;
using QEL::EogDetect::Test::CSyntheticEog;
using QEL::VY7::Buffer::CKXBuffer;
namespace fs = std::filesystem;

constexpr std::uint32_t kEog1 = 2306;
constexpr std::uint32_t kEog2 = 2562;

ViewTest::Channel Samples(std::uint32_t code, int rate, const std::vector<std::uint16_t>& values) {
    return {code, rate, [&values, rate](int second, int sample) {
                return values[static_cast<std::size_t>(second) * rate + sample];
            }};
}

// The microvolts one stored EOG step stands for (the channel row's K).
struct EogScale {
    const char* name;
    double microvoltsPerStep;
};

class EyeMovePassTest : public testing::TestWithParam<EogScale> {
protected:
    PassContext Context() {
        PassContext context = m_auto.Context();
        context.detectors.eeg = LibraryDetectors().eeg;
        return context;
    }

    // Every planted onset (device s) has a stored eye movement starting within
    // 0.2 s of it, and every stored one starts in the second after a planted
    // onset: no movement lost, none in the wrong place.
    void ExpectAtPlantedTimes(const std::vector<double>& onsets) {
        std::vector<int> starts;
        for (const std::string& row : m_auto.study.Rows(
                 "SELECT StartTime FROM EventsLogTable WHERE EventsLog_EventTypeNum = 11 ORDER BY StartTime"))
            starts.push_back(std::stoi(row) + 2000); // the review axis counts from device 2 s
        ASSERT_FALSE(starts.empty());
        for (const double onset : onsets) {
            const int ms = static_cast<int>(onset * 1000.0);
            EXPECT_TRUE(
                std::any_of(starts.begin(), starts.end(), [ms](int s) { return std::abs(s - ms) <= 200; }))
                << "no eye movement at " << onset << " s";
        }
        for (const int s : starts)
            EXPECT_TRUE(std::any_of(
                onsets.begin(), onsets.end(),
                [s](double onset) { return s >= onset * 1000 - 200 && s <= onset * 1000 + 1000; }))
                << "an eye movement at " << s << " ms where none was planted";
    }

    AutoTest::AutoStudy m_auto;
    CStudyDatabase m_db;
};

// 12 minutes at 256 Hz, written as EDF+ and imported: at 250 samples a second
// the last movements would come 17 s late. The saccades are 134 uV (3000 steps
// of the recorder's 0.0447 uV): stored at 1 uV a step they are 134 steps, far
// below the library's peak thresholds unless the pass scales them by K.
TEST_P(EyeMovePassTest, EogOfAnEdfAt256HzGivesTheMovementsAtTheirTimes) {
    constexpr int kRate = 256;
    constexpr int kSeconds = 720;
    constexpr double kRecorderMicrovoltsPerStep = 0.0447;
    const double k = GetParam().microvoltsPerStep;
    CSyntheticEog night(kRate * kSeconds, kRate);
    std::vector<double> onsets;
    // Half a second into the library's 2-s windows (from device 2 s on): a
    // movement across a window's end is reported from the window's start.
    // The rest after the last whole 30-s piece is not analysed.
    for (double t = 20.5; t < kSeconds - 30; t += 36.0) {
        night.AddRapid(static_cast<int>(t * kRate));
        onsets.push_back(static_cast<int>(t * kRate) / static_cast<double>(kRate));
    }
    const fs::path folder = m_auto.study.Files().RecordFolder();
    const fs::path edf = folder / "eog256.edf";
    const int handle = edfopen_file_writeonly(edf.c_str(), EDFLIB_FILETYPE_EDFPLUS, 2);
    ASSERT_GE(handle, 0);
    const std::vector<double>* values[2] = {&night.Eog1(), &night.Eog2()};
    for (int s = 0; s < 2; ++s) {
        ASSERT_EQ(edf_set_samplefrequency(handle, s, kRate), 0);
        edf_set_physical_maximum(handle, s, 32767);
        edf_set_physical_minimum(handle, s, -32768);
        edf_set_digital_maximum(handle, s, 32767);
        edf_set_digital_minimum(handle, s, -32768);
        edf_set_physical_dimension(handle, s, "uV");
        edf_set_label(handle, s, s == 0 ? "EOG1-M2" : "EOG2-M2");
    }
    std::vector<short> second(kRate);
    for (int t = 0; t < kSeconds; ++t)
        for (int s = 0; s < 2; ++s) {
            for (int i = 0; i < kRate; ++i)
                second[i] = static_cast<short>(
                    std::lround((*values[s])[t * kRate + i] * kRecorderMicrovoltsPerStep / k));
            ASSERT_EQ(edfwrite_digital_short_samples(handle, second.data()), 0);
        }
    ASSERT_EQ(edfclose_file(handle), 0);

    // The import keeps the rate; its channels are the study's EOG channels.
    const fs::path imported = folder / "imported";
    QEL::VY7::EDF::CImportSession import(edf);
    ASSERT_NE(import.GetEDFInfo(nullptr, nullptr), nullptr);
    ASSERT_EQ(import.ImportFile(imported, 0, nullptr, 0), 1);
    std::vector<std::uint16_t> eog[2];
    {
        CKXBuffer recording(3600, 1, 0);
        ASSERT_EQ(recording.Open(imported, CKXBuffer::kModeRead, nullptr, 0), 1);
        int seconds = 0;
        const int* times = recording.GetDeviceTime(0, seconds);
        ASSERT_EQ(seconds, kSeconds);
        for (std::uint32_t c = 0; c < 2; ++c) {
            const std::uint32_t code = QEL::VY7::EDF::CEdfImportRules::kFirstChannelCode + c;
            ASSERT_EQ(recording.GetChannelDataBytesPerSecond(code), 2 * kRate);
            int count = 0;
            const std::uint16_t* samples =
                recording.GetData(code, times[0], times[seconds - 1] + 1000, count);
            ASSERT_EQ(count, kRate * (kSeconds - 1)); // every second before the last entry
            eog[c].assign(samples, samples + count);
        }
    }
    ViewTest::Row row1 = AutoTest::Channel("EOG1-M2", kEog1, 1, kRate);
    ViewTest::Row row2 = AutoTest::Channel("EOG2-M2", kEog2, 2, kRate);
    for (ViewTest::Row* row : {&row1, &row2}) {
        row->lowPass = "35";
        row->highPass = "0.3";
        row->k = k;
    }
    m_auto.study.SetChannels({row1, row2});
    m_auto.study.Record(0, kSeconds - 1, {Samples(kEog1, kRate, eog[0]), Samples(kEog2, kRate, eog[1])});

    EyeMoveAutoAnalysis({2000, (kSeconds - 1) * 1000}, m_auto.study.Signals(), m_db, Context());
    ExpectAtPlantedTimes(onsets);
}

INSTANTIATE_TEST_SUITE_P(StoredScales, EyeMovePassTest,
                         testing::Values(EogScale{"RecorderSteps", 0.0447},
                                         EogScale{"OneMicrovoltSteps", 1.0}),
                         [](const testing::TestParamInfo<EogScale>& info) { return info.param.name; });

} // namespace
