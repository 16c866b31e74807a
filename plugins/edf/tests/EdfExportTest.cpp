// The EDF export through the library's class, read back by EDFlib: offered
// channels, scaling, ranges, blocks and progress, the start time, gaps of the
// time index, one export after another on one object, stops and failures.

#include "plugins/edf/CEDFExport.h"
#include "plugins/edf/tests/CEdfTestSupport.h"

#include "buffer/CRecordingLock.h"
#include "buffer/tests/AnotherUser.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "platform/log/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace QEL::VY7::EDF::Test {
namespace {

// Stored samples carry the device second they belong to, so placement shows.
std::uint16_t SecondMarker(std::uint32_t, int position, int) {
    return static_cast<std::uint16_t>(position);
}

class EdfExport : public ScratchFolder {
protected:
    fs::path Folder() const { return m_dir / "rec"; }
    fs::path Out() const { return m_dir / "out.edf"; }

    // Offers the channels and writes the listed codes (all offered ones when `codes` is empty).
    int Export(CEDFExport& job, std::vector<int> codes, const fs::path& out) {
        int count = 0;
        const EDF_ChannelInfo* offered = job.Export_GetAllChnInfo(count, &HostCallbacks::Callback, &m_host);
        if (offered == nullptr)
            return 0;
        const bool all = codes.empty();
        for (int i = 0; all && i < count; ++i)
            codes.push_back(offered[i].code);
        return job.Export_EDFFile(out.wstring().c_str(), all ? 0 : 1, codes.data(),
                                  static_cast<int>(codes.size()));
    }
    int Export(std::vector<int> codes = {}) {
        CEDFExport job(Folder().wstring().c_str());
        return Export(job, std::move(codes), Out());
    }

    HostCallbacks m_host;
};

TEST_F(EdfExport, OffersEveryChannelButBatteryAndImpedance) {
    ASSERT_TRUE(MakeRecording(
        Folder(), kDeviceJ8Pro,
        {{770, 8, 1, 1, "C3-M2", "uV"}, {30, 1}, {6, 4, 1, 1, "Flow", "ml/s"}, {32, 1}, {21, 1}},
        SecondsFromTo(0, 5), SecondMarker));
    CEDFExport job(Folder().wstring().c_str());
    int count = -1;
    const EDF_ChannelInfo* offered = job.Export_GetAllChnInfo(count, &HostCallbacks::Callback, &m_host);
    ASSERT_NE(offered, nullptr);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(offered[0].code, 770);
    EXPECT_EQ(offered[0].rate, 8);
    EXPECT_EQ(std::wstring(offered[0].label), L"C3-M2");
    EXPECT_EQ(std::wstring(offered[0].unit), L"uV");
    EXPECT_EQ(offered[1].code, 6);
    EXPECT_EQ(offered[2].code, 21);
    EXPECT_TRUE(m_host.calls.empty());
}

TEST_F(EdfExport, RecordingThatCannotBeOpenedReportsCannotOpen) {
    for (const wchar_t* folder : {static_cast<const wchar_t*>(nullptr), L"/nonexistent/recording"}) {
        CEDFExport job(folder);
        int count = -1;
        EXPECT_EQ(job.Export_GetAllChnInfo(count, &HostCallbacks::Callback, &m_host), nullptr);
        EXPECT_EQ(count, 0);
        const int codes[] = {21};
        EXPECT_EQ(job.Export_EDFFile(Out().wstring().c_str(), 1, codes, 1), 0);
    }
    EXPECT_EQ(m_host.calls,
              (std::vector<HostCallbacks::Call>{{1031, 2, 0}, {1031, 5, 0}, {1031, 2, 0}, {1031, 5, 0}}));
    EXPECT_FALSE(fs::exists(Out()));
}

// A night whose recording still runs is not exported (its end is not settled
// yet), neither the recorder's recording nor the ventilator's beside it; once
// the night ended it is.
TEST_F(EdfExport, ANightBeingRecordedIsRefusedUntilItEnded) {
    const fs::path ventilator = Folder() / "Vtlt_RawData";
    ASSERT_TRUE(MakeRecording(Folder(), kDeviceJ8Pro, {{21, 1}}, SecondsFromTo(0, 10), SecondMarker));
    ASSERT_TRUE(MakeRecording(ventilator, kDeviceJ8Pro, {{21, 1}}, SecondsFromTo(0, 10), SecondMarker));
    QEL::VY7::Buffer::CRecordingLock recording;
    ASSERT_TRUE(recording.Acquire(m_dir));
    for (const fs::path& folder : {Folder(), ventilator}) {
        LogCapture log;
        CEDFExport job(folder.wstring().c_str());
        int count = -1;
        EXPECT_EQ(job.Export_GetAllChnInfo(count, &HostCallbacks::Callback, &m_host), nullptr) << folder;
        EXPECT_EQ(count, 0);
        EXPECT_NE(log.Dump().find("is being recorded"), std::string::npos) << log.Dump();
    }
    EXPECT_EQ(m_host.calls, (std::vector<HostCallbacks::Call>{{1031, 2, 0}, {1031, 2, 0}}));
    recording.Release();
    m_host.calls.clear();
    EXPECT_EQ(Export(), 1);
    EXPECT_TRUE(fs::exists(Out()));
}

// A lock file another user left that this user cannot read: refused, and told
// as a lock that cannot be read, not as a night the acquisition records.
TEST_F(EdfExport, AnUnreadableLockIsToldAsSuch) {
    ASSERT_TRUE(MakeRecording(Folder(), kDeviceJ8Pro, {{21, 1}}, SecondsFromTo(0, 10), SecondMarker));
    const fs::path lock = m_dir / QEL::VY7::Buffer::CRecordingLock::kFileName;
    std::ofstream(lock) << "";
    BufferTest::CAnotherUser::Own(m_dir);
    BufferTest::CAnotherUser::LeaveUnreadable(lock);
    LogCapture log;
    {
        BufferTest::CAnotherUser user;
        CEDFExport job(Folder().wstring().c_str());
        int count = -1;
        EXPECT_EQ(job.Export_GetAllChnInfo(count, &HostCallbacks::Callback, &m_host), nullptr);
    }
    ::chmod(lock.c_str(), 0644);
    EXPECT_EQ(m_host.calls, (std::vector<HostCallbacks::Call>{{1031, 2, 0}}));
    EXPECT_NE(log.Dump().find(lock.string() +
                              " cannot be read (Permission denied): whether the night is being "
                              "recorded cannot be told"),
              std::string::npos)
        << log.Dump();
    EXPECT_EQ(log.Dump().find("locked by the acquisition"), std::string::npos) << log.Dump();
}

TEST_F(EdfExport, HourLongRecordingIsWrittenInMinuteBlocksFromItsThirdSecond) {
    // 3,600 stored seconds: device seconds 2 to 3599, the last one included, are 3,598 s.
    ASSERT_TRUE(MakeRecording(Folder(), kDeviceJ8Pro, {{6, 1}}, SecondsFromTo(0, 3599), SecondMarker));
    ASSERT_EQ(Export(), 1);

    std::vector<HostCallbacks::Call> expected;
    for (long k = 0; k < 60; ++k)
        expected.emplace_back(1030, 3598, std::min(60 * k, 3598L * 98 / 100));
    expected.emplace_back(1030, 100, 100);
    EXPECT_EQ(m_host.calls, expected);

    auto edf = ReadEdf(Out());
    ASSERT_NE(edf, nullptr);
    EXPECT_EQ(edf->header.filetype, EDFLIB_FILETYPE_EDFPLUS);
    EXPECT_EQ(edf->header.datarecords_in_file, 3598);
    EXPECT_EQ(edf->header.datarecord_duration, EDFLIB_TIME_DIMENSION);
    EXPECT_EQ(edf->header.starttime_hour, 22);
    EXPECT_EQ(edf->header.starttime_minute, 0);
    EXPECT_EQ(edf->header.starttime_second, 2);
    ASSERT_EQ(edf->digital[0].size(), 3598u);
    for (int j = 0; j < 3598; ++j)
        ASSERT_NEAR(edf->Physical(0, edf->digital[0][static_cast<std::size_t>(j)]), j + 2,
                    edf->Step(0) / 2 + 1e-9)
            << "second " << j;
    EXPECT_TRUE(edf->annotations.empty());
}

TEST_F(EdfExport, Vy7ChannelIsScaledBackToPhysicalValues) {
    // Zoom 2 and convertCoef 0.5: factor 1.0, physical range -32768..32767, 32768 + x read back as x exactly.
    auto sample = [](std::uint32_t, int position, int i) {
        return static_cast<std::uint16_t>(32768 + (position * 16 + i) * 97 % 20001 - 10000);
    };
    ASSERT_TRUE(MakeRecording(Folder(), kDeviceJ8Pro, {{770, 16, 2.0, 0.5}}, SecondsFromTo(0, 10), sample));
    ASSERT_EQ(Export(), 1);
    auto edf = ReadEdf(Out());
    ASSERT_NE(edf, nullptr);
    const edf_param_struct& p = edf->header.signalparam[0];
    EXPECT_EQ(p.dig_min, -32768);
    EXPECT_EQ(p.dig_max, 32767);
    EXPECT_DOUBLE_EQ(p.phys_min, -32768);
    EXPECT_DOUBLE_EQ(p.phys_max, 32767);
    EXPECT_EQ(Trimmed(p.label), "C3-M2");
    EXPECT_EQ(Trimmed(p.physdimension), "uV");
    ASSERT_EQ(edf->digital[0].size(), 9u * 16);
    for (int j = 0; j < 9; ++j)
        for (int i = 0; i < 16; ++i) {
            const double x = sample(770, j + 2, i) - 32768.0;
            ASSERT_NEAR(edf->Physical(0, edf->digital[0][static_cast<std::size_t>(j * 16 + i)]), x, 1e-9);
        }
}

TEST_F(EdfExport, Rq600ChannelIsWrittenUnscaled) {
    auto sample = [](std::uint32_t, int position, int i) {
        return static_cast<std::uint16_t>((position * 7 + i) % 256);
    };
    ASSERT_TRUE(MakeRecording(Folder(), kDeviceRQ600A, {{770, 16, 2.0, 0.5}}, SecondsFromTo(0, 10), sample));
    ASSERT_EQ(Export(), 1);
    auto edf = ReadEdf(Out());
    ASSERT_NE(edf, nullptr);
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 16; ++i)
            ASSERT_NEAR(edf->Physical(0, edf->digital[0][static_cast<std::size_t>(j * 16 + i)]),
                        sample(770, j + 2, i), edf->Step(0) / 2 + 1e-9);
}

TEST_F(EdfExport, VentilatorSeriesAreSignedInStepsOfTheirUnit) {
    // The ventilator's recording: pressure 8 cmH2O swinging, a flow below
    // zero breathing out, a leak a sensor puts below zero, as its record holds them.
    auto value = [](std::uint32_t code, int position, int i) {
        const int breath = (position * 25 + i) % 50 - 25;
        return code == 67 ? 80 + breath / 5 : code == 65 ? 12 * breath : position % 3 - 1;
    };
    auto sample = [&](std::uint32_t code, int position, int i) {
        return static_cast<std::uint16_t>(static_cast<std::int16_t>(value(code, position, i)));
    };
    ASSERT_TRUE(MakeRecording(Folder(), 0x10000,
                              {{67, 25, 1, 1, "CPAP-Press", "cmH2O"},
                               {65, 25, 1, 1, "CPAP-Flow", "L/min"},
                               {66, 1, 1, 1, "CPAP-Leak", "L/min"}},
                              SecondsFromTo(0, 10), sample));
    ASSERT_EQ(Export(), 1);
    auto edf = ReadEdf(Out());
    ASSERT_NE(edf, nullptr);
    const struct {
        std::uint32_t code;
        const char* label;
        const char* unit;
        int rate;
    } signals[] = {
        {67, "CPAP-Press", "cmH2O", 25}, {65, "CPAP-Flow", "L/min", 25}, {66, "CPAP-Leak", "L/min", 1}};
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(signals[s].label);
        const edf_param_struct& p = edf->header.signalparam[s];
        EXPECT_EQ(Trimmed(p.label), signals[s].label);
        EXPECT_EQ(Trimmed(p.physdimension), signals[s].unit);
        EXPECT_NEAR(edf->Step(s), 0.1, 1e-6) << "one step of the record, one digital step";
        const int rate = signals[s].rate;
        ASSERT_EQ(edf->digital[static_cast<std::size_t>(s)].size(), static_cast<std::size_t>(9 * rate));
        for (int j = 0; j < 9; ++j)
            for (int i = 0; i < rate; ++i)
                ASSERT_NEAR(
                    edf->Physical(
                        s, edf->digital[static_cast<std::size_t>(s)][static_cast<std::size_t>(j * rate + i)]),
                    0.1 * value(signals[s].code, j + 2, i), 1e-6)
                    << "second " << j << " sample " << i;
    }
}

namespace {

// A ventilator's recording as the acquisition writes it: on its own packet
// clock (from 2000-01-01 00:00:07), its local start `localSecond` s into
// the night's, each packet `arrivalMs` after the second of its arrival, and
// the link's time offset in its head.
// A ventilator's recording whose stored seconds are `entries` (device second,
// local ms on its clock, which starts at second `localSecond` of the night);
// each second's pressure holds its device second in cmH2O.
int MakeVentilator(const fs::path& folder, int localSecond, int alignOffset,
                   const std::vector<std::pair<int, int>>& entries) {
    using QEL::VY7::Buffer::CKXBuffer;
    using QEL::VY7::Buffer::FileDataHead;
    std::vector<FileDataHead> heads;
    for (const auto& [code, rate] : {std::pair{67u, 25}, std::pair{65u, 25}, std::pair{66u, 1}}) {
        FileDataHead h;
        h.version = 2;
        h.timeKind = 3;
        h.deviceType = 0x10000;
        h.dataID = code;
        h.frequency = static_cast<std::uint16_t>(rate);
        h.bytesPerSample = 2;
        h.deviceStartTime = {2000, 1, 1, 0, 0, 7, 6};
        h.localStartTime = kTestStart;
        h.localStartTime.second = static_cast<std::uint8_t>(localSecond % 60);
        h.localStartTime.minute = static_cast<std::uint8_t>(localSecond / 60);
        h.alignOffset = static_cast<std::uint16_t>(alignOffset);
        heads.push_back(h);
    }
    CKXBuffer recording(0, 60, 0);
    if (!recording.Open(folder, CKXBuffer::kModeCreate, heads.data(), static_cast<unsigned>(heads.size())))
        return 0;
    std::vector<unsigned char> pressure(50, 0);
    const std::vector<unsigned char> zeros(50, 0);
    for (const auto& [second, localMs] : entries) {
        recording.WriteTime(second, localMs);
        for (int i = 0; i < 25; ++i) {
            pressure[2 * static_cast<std::size_t>(i)] = static_cast<unsigned char>((second * 10) & 0xFF);
            pressure[2 * static_cast<std::size_t>(i) + 1] = static_cast<unsigned char>((second * 10) >> 8);
        }
        if (!recording.WriteData(67, pressure.data(), 50) || !recording.WriteData(65, zeros.data(), 50) ||
            !recording.WriteData(66, zeros.data(), 2))
            return 0;
    }
    recording.Close();
    return 1;
}

// `count` seconds from device second `first`, the first arriving at `localMs`, one a second.
std::vector<std::pair<int, int>> Arrivals(int first, int count, int localMs) {
    std::vector<std::pair<int, int>> entries;
    for (int i = 0; i < count; ++i)
        entries.emplace_back(first + i, localMs + i * 1000);
    return entries;
}

struct VentilatorDateCase {
    const char* name;
    bool besideItsNight;
    int localSecond; // of its local start in the night
    int arrivalMs;
    int alignOffset;
    const char* start; // of the file, as EDFlib reads it
};

class VentilatorExportDate : public EdfExport, public ::testing::WithParamInterface<VentilatorDateCase> {};

} // namespace

// A ventilator's recording exported alone starts where the review draws its
// first exported second on the night's clock: where it arrived by the
// computers' clock, which the night's recording beside it turns into the
// night's time. Without its night it has only its own clock.
TEST_P(VentilatorExportDate, StartsWhereTheNightPlacesItsFirstExportedSecond) {
    const VentilatorDateCase& c = GetParam();
    ASSERT_TRUE(MakeRecording(Folder(), kDeviceJ8Pro, {{770, 16, 1, 1, "C3-M2", "uV"}}, SecondsFromTo(0, 119),
                              SecondMarker));
    const fs::path vent = c.besideItsNight ? Folder() / "Vtlt_RawData" : m_dir / "Vtlt_RawData";
    ASSERT_TRUE(MakeVentilator(vent, c.localSecond, c.alignOffset, Arrivals(0, 30, c.arrivalMs)));
    CEDFExport job(vent.wstring().c_str());
    ASSERT_EQ(Export(job, {}, Out()), 1);
    auto edf = ReadEdf(Out());
    ASSERT_NE(edf, nullptr);
    const edf_hdr_struct& h = edf->header;
    char start[40];
    std::snprintf(start, sizeof start, "%04d-%02d-%02d %02d:%02d:%02d.%03lld", h.startdate_year,
                  h.startdate_month, h.startdate_day, h.starttime_hour, h.starttime_minute,
                  h.starttime_second, static_cast<long long>(h.starttime_subsecond / 10000));
    EXPECT_STREQ(start, c.start);
    EXPECT_EQ(h.datarecords_in_file, 28) << "the same seconds, from the third";
}

INSTANTIATE_TEST_SUITE_P(
    EdfExport, VentilatorExportDate,
    ::testing::Values(
        // Arrived 40.7 s into the night (300 ms before the night's second, as
        // the link's offset says); its third second 2 s on.
        VentilatorDateCase{"BesideItsNight", true, 40, 700, 300, "2024-03-01 22:00:42.700"},
        VentilatorDateCase{"ArrivedWithTheNightsSecond", true, 75, 0, 0, "2024-03-01 22:01:17.000"},
        // Its arrivals are what count, not the link's offset at its first connection.
        VentilatorDateCase{"ArrivedBetweenTheNightsSeconds", true, 40, 200, 0, "2024-03-01 22:00:42.200"},
        VentilatorDateCase{"WithoutItsNight", false, 40, 200, 300, "2000-01-01 00:00:09.000"}),
    [](const ::testing::TestParamInfo<VentilatorDateCase>& info) { return std::string(info.param.name); });

// A ventilator that numbered nothing while the acquisition was killed and
// started again: its index goes on three packets after the kill, but its
// packets arrived 58.3 s after the last ones. The part after the restart
// lies in the file where it arrived, to the nearest second, the seconds
// between a "Data gap"; so does the part after a second restart.
TEST_F(EdfExport, AVentilatorsPartAfterARestartLiesWhereItArrived) {
    ASSERT_TRUE(MakeRecording(Folder(), kDeviceJ8Pro, {{770, 16, 1, 1, "C3-M2", "uV"}}, SecondsFromTo(0, 399),
                              SecondMarker));
    std::vector<std::pair<int, int>> entries = Arrivals(0, 60, 300); // night 40.3 s on
    for (const auto& e : Arrivals(63, 80, 120600))                   // night 160.6 s on
        entries.push_back(e);
    for (const auto& e : Arrivals(146, 50, 240200)) // night 280.2 s on
        entries.push_back(e);
    const fs::path vent = Folder() / "Vtlt_RawData";
    ASSERT_TRUE(MakeVentilator(vent, 40, 0, entries));
    CEDFExport job(vent.wstring().c_str());
    ASSERT_EQ(Export(job, {}, Out()), 1);
    auto edf = ReadEdf(Out());
    ASSERT_NE(edf, nullptr);
    const edf_hdr_struct& h = edf->header;
    EXPECT_EQ(h.starttime_second + 60 * h.starttime_minute, 42)
        << "its third second, 40.3 s + 2 s into the night";
    EXPECT_EQ(h.starttime_subsecond / 10000, 300);
    // File second j lies at night 42.3 s + j: the part after the restart
    // from 118 (160.3 s), the one after the second restart from 238 (280.3 s).
    ASSERT_EQ(h.datarecords_in_file, 238 + 50);
    const int pressure = 0;
    ASSERT_EQ(Trimmed(h.signalparam[pressure].label), "CPAP-Press");
    const auto secondAt = [&](int j) {
        return edf->Physical(pressure, edf->digital[pressure][static_cast<std::size_t>(j) * 25]);
    };
    for (int j = 0; j < h.datarecords_in_file; ++j) {
        const double expected = j < 58    ? j + 2
                                : j < 118 ? 0
                                : j < 198 ? 63 + (j - 118)
                                : j < 238 ? 0
                                          : 146 + (j - 238);
        ASSERT_NEAR(secondAt(j), expected, 0.05) << "file second " << j;
    }
    ASSERT_EQ(edf->annotations.size(), 2u);
    EXPECT_STREQ(edf->annotations[0].annotation, "Data gap");
    EXPECT_EQ(edf->annotations[0].onset, 58 * EDFLIB_TIME_DIMENSION);
    EXPECT_EQ(edf->annotations[0].duration_l, 60 * EDFLIB_TIME_DIMENSION);
    EXPECT_EQ(edf->annotations[1].onset, 198 * EDFLIB_TIME_DIMENSION);
    EXPECT_EQ(edf->annotations[1].duration_l, 40 * EDFLIB_TIME_DIMENSION);
}

// Whatever rate the store wrote a channel at, the export reads it back whole:
// no channel of the recording becomes a data gap for its rate.
TEST_F(EdfExport, EveryRateTheStoreWritesIsExportedWhole) {
    const std::vector<int> rates = {1, 256, 4096, 4097, 5000, 8192, 65535};
    std::vector<TestChannel> channels;
    for (std::size_t k = 0; k < rates.size(); ++k)
        channels.push_back({static_cast<std::uint32_t>(770 + k), static_cast<std::uint16_t>(rates[k]), 1, 1,
                            "R" + std::to_string(rates[k]), "uV"});
    auto sample = [](std::uint32_t code, int position, int i) {
        return static_cast<std::uint16_t>((code * 31 + position * 131 + i * 7) % 256);
    };
    ASSERT_TRUE(MakeRecording(Folder(), kDeviceRQ600A, channels, SecondsFromTo(0, 5), sample)); // 4 s out
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(Export(), 1);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("no channel file"), std::string::npos) << log;
    auto edf = ReadEdf(Out());
    ASSERT_NE(edf, nullptr);
    ASSERT_EQ(edf->header.edfsignals, static_cast<int>(rates.size()));
    EXPECT_TRUE(edf->annotations.empty()) << edf->annotations.front().annotation;
    for (std::size_t k = 0; k < rates.size(); ++k) {
        const int s = static_cast<int>(k);
        const int rate = rates[k];
        EXPECT_EQ(edf->header.signalparam[s].smp_in_datarecord, rate);
        ASSERT_EQ(edf->digital[k].size(), 4u * static_cast<std::size_t>(rate)) << rate << " Hz";
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < rate; ++i)
                ASSERT_NEAR(edf->Physical(s, edf->digital[k][static_cast<std::size_t>(j * rate + i)]),
                            sample(770 + static_cast<std::uint32_t>(k), j + 2, i), edf->Step(s) / 2 + 1e-9)
                    << rate << " Hz, second " << j << ", sample " << i;
    }
}

TEST_F(EdfExport, ListedCodesChooseTheirChannelsAndUnknownCodesAreIgnored) {
    ASSERT_TRUE(MakeRecording(Folder(), kDeviceJ8Pro, {{770, 4}, {21, 1}, {6, 2}}, SecondsFromTo(0, 10),
                              SecondMarker));
    ASSERT_EQ(Export({999, 21}), 1);
    auto edf = ReadEdf(Out());
    ASSERT_NE(edf, nullptr);
    ASSERT_EQ(edf->header.edfsignals, 1);
    const edf_param_struct& p = edf->header.signalparam[0];
    EXPECT_EQ(Trimmed(p.label), "SpO2");
    EXPECT_EQ(Trimmed(p.physdimension), "%");
    EXPECT_EQ(p.dig_min, 0);
    EXPECT_EQ(p.dig_max, 100);
    EXPECT_DOUBLE_EQ(p.phys_min, 0);
    EXPECT_DOUBLE_EQ(p.phys_max, 100);
}

TEST_F(EdfExport, SecondExportOnTheSameObjectWritesOnlyItsOwnChannels) {
    ASSERT_TRUE(MakeRecording(Folder(), kDeviceJ8Pro, {{770, 4}, {21, 1}, {6, 2}}, SecondsFromTo(0, 10),
                              SecondMarker));
    CEDFExport job(Folder().wstring().c_str());
    ASSERT_EQ(Export(job, {770, 21}, m_dir / "first.edf"), 1);
    const int flow[] = {6};
    ASSERT_EQ(job.Export_EDFFile((m_dir / "second.edf").wstring().c_str(), 1, flow, 1), 1);
    auto first = ReadEdf(m_dir / "first.edf");
    auto second = ReadEdf(m_dir / "second.edf");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->header.edfsignals, 2);
    ASSERT_EQ(second->header.edfsignals, 1);
    EXPECT_EQ(Trimmed(second->header.signalparam[0].label), "Flow");
    // The data of the second file is the recording's (device second 2 onwards), not zeros.
    ASSERT_EQ(second->digital[0].size(), 9u * 2);
    EXPECT_NEAR(second->Physical(0, second->digital[0][0]), 2 - 32768, second->Step(0) / 2 + 1e-9);
    EXPECT_NEAR(second->Physical(0, second->digital[0][17]), 10 - 32768, second->Step(0) / 2 + 1e-9);
}

TEST_F(EdfExport, HoleInTheTimeIndexBecomesOneDataGapAndLaterSamplesKeepTheirSecond) {
    std::vector<int> seconds = SecondsFromTo(0, 59);
    const std::vector<int> after = SecondsFromTo(70, 130);
    seconds.insert(seconds.end(), after.begin(), after.end());
    // Each stored second carries its device second.
    auto sample = [&](std::uint32_t, int position, int) {
        return static_cast<std::uint16_t>(seconds[static_cast<std::size_t>(position)]);
    };
    ASSERT_TRUE(MakeRecording(Folder(), kDeviceJ8Pro, {{6, 1}}, seconds, sample));
    ASSERT_EQ(Export(), 1);
    auto edf = ReadEdf(Out());
    ASSERT_NE(edf, nullptr);
    EXPECT_EQ(edf->header.filetype, EDFLIB_FILETYPE_EDFPLUS); // continuous: EDFlib refuses EDF+D
    ASSERT_EQ(edf->digital[0].size(), 129u);
    for (int j = 0; j < 129; ++j) {
        const int device = j + 2;
        const int expected = device >= 60 && device < 70 ? 0 : device;
        ASSERT_NEAR(edf->Physical(0, edf->digital[0][static_cast<std::size_t>(j)]), expected,
                    edf->Step(0) / 2 + 1e-9)
            << "second " << j;
    }
    ASSERT_EQ(edf->annotations.size(), 1u);
    EXPECT_STREQ(edf->annotations[0].annotation, "Data gap");
    EXPECT_EQ(edf->annotations[0].onset, 58 * EDFLIB_TIME_DIMENSION);
    EXPECT_EQ(edf->annotations[0].duration_l, 10 * EDFLIB_TIME_DIMENSION);
}

TEST_F(EdfExport, SecondsFilledWhileTheLinkWasDownAreOneDataGapAndKeepTheirPlace) {
    const std::vector<int> seconds = SecondsFromTo(0, 130);
    auto sample = [&](std::uint32_t, int position, int) {
        return static_cast<std::uint16_t>(seconds[static_cast<std::size_t>(position)]);
    };
    ASSERT_TRUE(MakeRecording(Folder(), kDeviceJ8Pro, {{6, 1}}, seconds, sample));
    std::ofstream(Folder() / QEL::VY7::Buffer::CKXBuffer::kFillFileName) << "60 10\n";
    ASSERT_EQ(Export(), 1);
    auto edf = ReadEdf(Out());
    ASSERT_NE(edf, nullptr);
    ASSERT_EQ(edf->digital[0].size(), 129u);
    for (const int j : {0, 57, 58, 67, 68, 128})
        EXPECT_NEAR(edf->Physical(0, edf->digital[0][static_cast<std::size_t>(j)]), j + 2,
                    edf->Step(0) / 2 + 1e-9)
            << "second " << j << ": the filled seconds are written as stored, nothing moves";
    ASSERT_EQ(edf->annotations.size(), 1u);
    EXPECT_STREQ(edf->annotations[0].annotation, "Data gap");
    EXPECT_EQ(edf->annotations[0].onset, 58 * EDFLIB_TIME_DIMENSION);
    EXPECT_EQ(edf->annotations[0].duration_l, 10 * EDFLIB_TIME_DIMENSION);
}

// Name and bytes of every file in a folder.
std::map<std::string, std::string> FolderBytes(const fs::path& folder) {
    std::map<std::string, std::string> bytes;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        bytes[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return bytes;
}

TEST_F(EdfExport, SourceWithoutTimeIndexOrChannelListIsExportedAndLeftByteForByte) {
    ASSERT_TRUE(MakeRecording(Folder(), kDeviceJ8Pro, {{6, 4}, {21, 1}}, SecondsFromTo(0, 20), SecondMarker));
    fs::remove(Folder() / "Signal.time");
    fs::remove(Folder() / "SignalCfg.kxft");
    const auto before = FolderBytes(Folder());
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(Export(), 1);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(FolderBytes(Folder()), before) << "the export wrote into the folder it read";
    EXPECT_NE(log.find("Signal.time is missing"), std::string::npos) << log;
    auto edf = ReadEdf(Out());
    ASSERT_NE(edf, nullptr);
    // Rebuilt in memory from the channels: 21 s indexed, exported from the third.
    EXPECT_EQ(edf->header.datarecords_in_file, 19);
    ASSERT_EQ(edf->digital[1].size(), 19u);
    EXPECT_NEAR(edf->Physical(1, edf->digital[1][5]), 7, 1e-9);
}

// A channel file that lost its end, all of it, or its head: its signal stays
// in the file, physical 0 where it holds nothing readable, under "Data gap:
// <label>", and the log names the file. A head a crash left as zero bytes is
// rebuilt from the channel list: the signal keeps its values and scale.
enum class HeadDamage { kNone, kRandom, kZeroed };
// What stands in the file's place instead: nothing of it is ever read.
enum class NotAFile { kNone, kLinkToDevZero, kLinkToAnotherChannel, kFolder, kFifo };

struct ShortChannelCase {
    const char* name;
    const char* file;
    std::uintmax_t bytes; // what is left of it (sparse beyond its end when larger)
    HeadDamage head;
    int signal;             // 0 C3-M2 (4 Hz, 2 uV per step), 1 SpO2 (1 Hz)
    int heldSeconds;        // stored seconds it still holds
    const char* annotation; // null: none
    const char* logLine;
    NotAFile instead = NotAFile::kNone;
};

class ShortChannelFile : public EdfExport, public ::testing::WithParamInterface<ShortChannelCase> {};

TEST_P(ShortChannelFile, KeepsWhatItHoldsAnnotatesWhatItLacksAndIsNamedInTheLog) {
    const ShortChannelCase& c = GetParam();
    ASSERT_TRUE(MakeRecording(Folder(), kDeviceJ8Pro, {{770, 4, 4, 0.5, "C3-M2", "uV"}, {21, 1}},
                              SecondsFromTo(0, 40), SecondMarker));
    const fs::path file = Folder() / c.file;
    fs::resize_file(file, c.bytes);
    if (c.instead != NotAFile::kNone)
        fs::remove(file);
    switch (c.instead) {
        case NotAFile::kNone:
            break;
        case NotAFile::kLinkToDevZero:
            fs::create_symlink("/dev/zero", file);
            break;
        case NotAFile::kLinkToAnotherChannel:
            fs::create_symlink(c.signal == 0 ? "Signal2.dat" : "Signal1.dat", file);
            break;
        case NotAFile::kFolder:
            fs::create_directory(file);
            break;
        case NotAFile::kFifo:
            ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
            break;
    }
    if (c.head != HeadDamage::kNone) {
        std::fstream file(Folder() / c.file, std::ios::in | std::ios::out | std::ios::binary);
        std::uint32_t x = 11;
        for (int i = 0; i < 512; ++i) {
            x = x * 1664525u + 1013904223u;
            file.put(c.head == HeadDamage::kRandom ? static_cast<char>(x >> 24) : '\0');
        }
    }
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(Export(), 1);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
    auto edf = ReadEdf(Out());
    ASSERT_NE(edf, nullptr);
    ASSERT_EQ(edf->header.edfsignals, 2);
    // Seconds 2 to 40, the last stored second included.
    ASSERT_EQ(edf->header.datarecords_in_file, 39);
    EXPECT_EQ(Trimmed(edf->header.signalparam[1].label), "SpO2");
    // Stored seconds it lacks are physical 0; the other signal goes on.
    const int rates[] = {4, 1};
    const double zeros[] = {32768, 0};
    const double factors[] = {2, 1};
    for (int j = 0; j < 39; ++j) {
        for (int s = 0; s < 2; ++s) {
            const auto n = static_cast<std::size_t>(rates[s] * j);
            const bool held = s != c.signal || j + 2 < c.heldSeconds;
            EXPECT_NEAR(edf->Physical(s, edf->digital[static_cast<std::size_t>(s)][n]),
                        held ? (j + 2 - zeros[s]) * factors[s] : 0, 1e-9)
                << "signal " << s << ", second " << j;
        }
    }
    if (c.annotation == nullptr) {
        EXPECT_TRUE(edf->annotations.empty());
        return;
    }
    ASSERT_EQ(edf->annotations.size(), 1u);
    EXPECT_STREQ(edf->annotations[0].annotation, c.annotation);
    const int gapStart = std::max(c.heldSeconds - 2, 0);
    EXPECT_EQ(edf->annotations[0].onset, gapStart * EDFLIB_TIME_DIMENSION);
    EXPECT_EQ(edf->annotations[0].duration_l, (39 - gapStart) * EDFLIB_TIME_DIMENSION);
}

INSTANTIATE_TEST_SUITE_P(
    EdfExport, ShortChannelFile,
    ::testing::Values(
        ShortChannelCase{
            "CutFile", "Signal1.dat", 512 + 25 * 4 * 2, HeadDamage::kNone, 0, 25, "Data gap: C3-M2",
            "Signal1.dat (channel 770) holds 25 s of the 41 s the time index covers: 16 s missing"},
        ShortChannelCase{
            "EmptyFile", "Signal2.dat", 0, HeadDamage::kNone, 1, 0, "Data gap: SpO2",
            "Signal2.dat (channel 21) holds 0 s of the 41 s the time index covers: 41 s missing"},
        ShortChannelCase{"RandomHead", "Signal2.dat", 512 + 41 * 2, HeadDamage::kRandom, 1, 0,
                         "Data gap: SpO2",
                         "Signal2.dat (channel 21) is no channel file of this recording (no recording mark)"},
        // The first channel: the export takes the recording's device from it.
        ShortChannelCase{"ZeroedHead", "Signal1.dat", 512 + 41 * 4 * 2, HeadDamage::kZeroed, 0, 41, nullptr,
                         "Signal1.dat (channel 770) lost its head: it was rebuilt from the channel list"},
        // Files no store wrote, and what is no file: named, never read, a gap over the night.
        ShortChannelCase{"SparseFileOf100Gigabytes", "Signal1.dat", std::uintmax_t{100} << 30,
                         HeadDamage::kNone, 0, 0, "Data gap: C3-M2",
                         "Signal1.dat (channel 770) holds 107374182400 bytes, more than a channel file can"},
        ShortChannelCase{"SparseFileOfMoreSecondsThanAnIndexHolds", "Signal2.dat", std::uintmax_t{1} << 30,
                         HeadDamage::kZeroed, 1, 0, "Data gap: SpO2",
                         "Signal2.dat (channel 21) holds 1073741824 bytes, more seconds at 1 Hz than"},
        ShortChannelCase{"LinkToDevZero", "Signal2.dat", 0, HeadDamage::kNone, 1, 0, "Data gap: SpO2",
                         "Signal2.dat (channel 21) is a symbolic link, which is never followed",
                         NotAFile::kLinkToDevZero},
        ShortChannelCase{"LinkToAnotherChannel", "Signal1.dat", 0, HeadDamage::kNone, 0, 0, "Data gap: C3-M2",
                         "Signal1.dat (channel 770) is a symbolic link, which is never followed",
                         NotAFile::kLinkToAnotherChannel},
        ShortChannelCase{"Folder", "Signal2.dat", 0, HeadDamage::kNone, 1, 0, "Data gap: SpO2",
                         "Signal2.dat (channel 21) is a folder", NotAFile::kFolder},
        ShortChannelCase{"Fifo", "Signal1.dat", 0, HeadDamage::kNone, 0, 0, "Data gap: C3-M2",
                         "Signal1.dat (channel 770) is a FIFO (named pipe)", NotAFile::kFifo}),
    [](const ::testing::TestParamInfo<ShortChannelCase>& info) { return std::string(info.param.name); });

TEST_F(EdfExport, StopAtTheFirstProgressReportLeavesNoFile) {
    ASSERT_TRUE(MakeRecording(Folder(), kDeviceJ8Pro, {{21, 1}}, SecondsFromTo(0, 300), SecondMarker));
    m_host.stopAt = 1;
    EXPECT_EQ(Export(), 0);
    EXPECT_EQ(m_host.calls, (std::vector<HostCallbacks::Call>{{1030, 299, 0}, {1031, 4, 0}}));
    EXPECT_FALSE(fs::exists(Out()));
}

TEST_F(EdfExport, RequestsWithoutChannelsOrPlaceAreRefused) {
    ASSERT_TRUE(MakeRecording(Folder(), kDeviceJ8Pro, {{21, 1}}, SecondsFromTo(0, 10), SecondMarker));
    CEDFExport job(Folder().wstring().c_str());
    int count = 0;
    ASSERT_NE(job.Export_GetAllChnInfo(count, &HostCallbacks::Callback, &m_host), nullptr);
    const int unknown[] = {999};
    const int spo2[] = {21};
    EXPECT_EQ(job.Export_EDFFile(Out().wstring().c_str(), 1, nullptr, 1), 0);
    EXPECT_EQ(job.Export_EDFFile(Out().wstring().c_str(), 1, spo2, 0), 0);
    EXPECT_TRUE(m_host.calls.empty()); // null and empty lists return at once
    EXPECT_EQ(job.Export_EDFFile(Out().wstring().c_str(), 1, unknown, 1), 0);
    EXPECT_EQ(m_host.Last(), (HostCallbacks::Call{1031, 5, 0}));
    EXPECT_EQ(job.Export_EDFFile((m_dir / "missing" / "out.edf").wstring().c_str(), 1, spo2, 1), 0);
    EXPECT_EQ(m_host.Last(), (HostCallbacks::Call{1031, 2, 0}));
    EXPECT_FALSE(fs::exists(Out()));
}

TEST_F(EdfExport, HeaderCarriesTheEquipmentAndKeepsIdentificationEmpty) {
    ASSERT_TRUE(MakeRecording(Folder(), kDeviceJ8Pro, {{770, 4}, {16, 1}, {19, 1}, {31, 1}},
                              SecondsFromTo(0, 4), SecondMarker));
    ASSERT_EQ(Export(), 1);
    auto edf = ReadEdf(Out());
    ASSERT_NE(edf, nullptr);
    EXPECT_STREQ(edf->header.equipment, "QEL Record Convert EDF"); // EDF+ blanks are underscores in the file
    EXPECT_EQ(edf->header.startdate_year, 2024);
    EXPECT_EQ(edf->header.startdate_month, 3);
    EXPECT_EQ(edf->header.startdate_day, 1);
    const char* labels[] = {"C3-M2", "Cpap", "BPI", "Pulse Rate"};
    const char* units[] = {"uV", "cmH2O", "", "bpm"};
    const int maxima[] = {32767, 100, 10, 250};
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(Trimmed(edf->header.signalparam[s].label), labels[s]);
        EXPECT_EQ(Trimmed(edf->header.signalparam[s].physdimension), units[s]);
        EXPECT_EQ(edf->header.signalparam[s].dig_max, maxima[s]);
    }
    // The raw recording field, as any EDF+ reader sees it.
    std::ifstream in(Out(), std::ios::binary);
    std::string head(256, '\0');
    in.read(head.data(), 256);
    EXPECT_EQ(head.substr(88, 80).rfind("Startdate 01-MAR-2024 X X QEL_Record_Convert_EDF", 0), 0u)
        << head.substr(88, 80);
    EXPECT_EQ(head.substr(192, 5), "EDF+C");
}

} // namespace
} // namespace QEL::VY7::EDF::Test
