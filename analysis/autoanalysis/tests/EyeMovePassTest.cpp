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
#include <random>
#include <sstream>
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

// Both EOG channels' rows with the display band of the recorder's table and
// `k` microvolts a stored step.
std::vector<ViewTest::Row> EogRows(int rate, double k) {
    std::vector<ViewTest::Row> rows{AutoTest::Channel("EOG1-M2", kEog1, 1, rate),
                                    AutoTest::Channel("EOG2-M2", kEog2, 2, rate)};
    for (ViewTest::Row& row : rows) {
        row.lowPass = "35";
        row.highPass = "0.3";
        row.k = k;
    }
    return rows;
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
    m_auto.study.SetChannels(EogRows(kRate, k));
    m_auto.study.Record(0, kSeconds - 1, {Samples(kEog1, kRate, eog[0]), Samples(kEog2, kRate, eog[1])});

    EyeMoveAutoAnalysis({2000, (kSeconds - 1) * 1000}, m_auto.study.Signals(), m_db, Context());
    ExpectAtPlantedTimes(onsets);
}

// An offset or a slow drift of the EOG, as electrodes and a recorded night
// bring it, leaves the eye movements as they were: the library measures its
// peaks from zero, and the pass takes the level off before it.
struct EogShift {
    const char* name;
    double microvolts;
    double driftPerTenMinutes;
};

class EyeMoveShiftTest : public testing::TestWithParam<EogShift> {
protected:
    // "channel start" of each stored eye movement of the night shifted by
    // `shift`, on a background of 5 uV of noise of each channel's own,
    // stored as the recorder stores the EOG (0.0447 uV a step).
    std::vector<std::string> EyeMovements(const CSyntheticEog& night, const EogShift& shift) {
        constexpr double kMicrovoltsPerStep = 0.0447;
        std::mt19937 random(5);
        std::normal_distribution<double> background(0.0, 5.0 / kMicrovoltsPerStep);
        std::vector<std::uint16_t> stored[2];
        const std::vector<double>* values[2] = {&night.Eog1(), &night.Eog2()};
        for (int c = 0; c < 2; ++c)
            for (std::size_t i = 0; i < values[c]->size(); ++i) {
                const double seconds = static_cast<double>(i) / kRate;
                const double microvolts = shift.microvolts + shift.driftPerTenMinutes * seconds / 600.0;
                stored[c].push_back(static_cast<std::uint16_t>(std::lround(
                    32768.0 + (*values[c])[i] + background(random) + microvolts / kMicrovoltsPerStep)));
            }
        AutoTest::AutoStudy study;
        study.study.SetChannels(EogRows(kRate, kMicrovoltsPerStep));
        study.study.Record(0, kSeconds, {Samples(kEog1, kRate, stored[0]), Samples(kEog2, kRate, stored[1])});
        PassContext context = study.Context();
        context.detectors.eeg = LibraryDetectors().eeg;
        CStudyDatabase db;
        EyeMoveAutoAnalysis({2000, kSeconds * 1000}, study.study.Signals(), db, context);
        return study.study.Rows("SELECT EventsLog_WaveNumber || ' ' || StartTime FROM EventsLogTable WHERE "
                                "EventsLog_EventTypeNum = 11 ORDER BY StartTime");
    }

    static constexpr int kRate = 250;
    static constexpr int kSeconds = 1440;
};

// Stored in whole steps, a shifted night rounds a step this way or that
// where the plain one did not: the same movements within 0.2 s on the same
// channel, 98 % of them, and no more than 2 % others.
TEST_P(EyeMoveShiftTest, LeavesTheEyeMovementsOfTheNightWithoutIt) {
    // Saccades and slow movements, each in a 2-s window of its own from device 2 s on.
    CSyntheticEog night(kRate * kSeconds, kRate);
    for (double t = 20.5; t < kSeconds - 40; t += 36.0) {
        night.AddRapid(static_cast<int>(t * kRate));
        night.AddSlow(static_cast<int>((t + 16.0) * kRate), kRate, 2500.0);
    }
    const std::vector<std::string> plain = EyeMovements(night, {"None", 0.0, 0.0});
    ASSERT_GE(plain.size(), 2u * 38u) << "the saccades and slow movements at least";
    const std::vector<std::string> shifted = EyeMovements(night, GetParam());
    std::vector<bool> used(shifted.size(), false);
    int matched = 0;
    for (const std::string& p : plain) {
        std::istringstream a(p);
        int channel = 0, start = 0;
        a >> channel >> start;
        for (std::size_t i = 0; i < shifted.size(); ++i) {
            std::istringstream b(shifted[i]);
            int c = 0, s = 0;
            b >> c >> s;
            if (!used[i] && c == channel && std::abs(s - start) <= 200) {
                used[i] = true;
                ++matched;
                break;
            }
        }
    }
    const double all = static_cast<double>(plain.size());
    EXPECT_GE(matched, 0.98 * all) << matched << " of " << all << " matched";
    EXPECT_LE(static_cast<double>(shifted.size()) - matched, 0.02 * all) << shifted.size() << " found";
}

INSTANTIATE_TEST_SUITE_P(Shifts, EyeMoveShiftTest,
                         testing::Values(EogShift{"Minus50uV", -50.0, 0.0}, EogShift{"Minus15uV", -15.0, 0.0},
                                         EogShift{"Plus15uV", 15.0, 0.0}, EogShift{"Plus50uV", 50.0, 0.0},
                                         EogShift{"Drift20uVIn10Minutes", 0.0, 20.0}),
                         [](const testing::TestParamInfo<EogShift>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(StoredScales, EyeMovePassTest,
                         testing::Values(EogScale{"RecorderSteps", 0.0447},
                                         EogScale{"OneMicrovoltSteps", 1.0}),
                         [](const testing::TestParamInfo<EogScale>& info) { return info.param.name; });

} // namespace
