// Loading a page into the curves: the one-second channels by kind, the
// waveforms through the chain, the ventilator channels from their own
// recording where the computer's clock puts it, and the pages that find
// nothing.

#include "platform/log/testing/LogCapture.h"
#include "ViewFixture.h"

#include "analysis/view/CPageLoader.h"
#include "analysis/view/CWaveFill.h"
#include "buffer/tests/VentilatorParts.h"
#include "curve/CKXCurve.h"
#include "curve/CKXCurveHeart.h"

#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <algorithm>

using namespace QEL::VY7::Analysis::View;
using QEL::VY7::Curve::CKXCurve;
using ViewTest::PointTexts;
using ViewTest::Row;

namespace {

// A ventilator channel's row: 25 samples a second, no filters.
Row VentilatorRow(int number, int index) {
    Row row;
    row.number = number;
    row.index = index;
    row.rate = 25;
    row.highPass = "-";
    row.lowPass = "-";
    return row;
}

class PageLoadTest : public testing::Test {
protected:
    CKXCurve* Curve(unsigned id, CKXCurve::CurveTypes type = CKXCurve::TypeWaveform) {
        CKXCurve* curve = m_study.Container().GetCurveByID(id);
        return curve ? curve : m_study.Container().AddCurve(id, type, 1);
    }

    ViewTest::ViewStudy m_study;
};

TEST_F(PageLoadTest, Spo2AboveHundredLeavesAGapWithOneInfoEntry) {
    // Device seconds 2..11: the page of p = 0 starts at the first of them.
    m_study.Record(2, 10, {ViewTest::SecondValues(21, {98, 101, 97, 97, 97, 97, 97, 97, 97, 97})});
    Row spo2;
    spo2.number = 21;
    spo2.index = 4;
    spo2.rate = 1;
    m_study.SetChannels({spo2});
    CKXCurve* curve = Curve(4);
    LogCapture log;
    CPageLoader(m_study.Sources(2)).UpdateWaveData(2, 2);
    // 98 at 0 ms, nothing for 101, 97 starting a new segment, the closing point.
    EXPECT_EQ(PointTexts(*curve), (std::vector<std::string>{"0:98:1", "2000:97:0", "3000:97:1"}));
    EXPECT_EQ(log.Count(log4cplus::INFO_LOG_LEVEL), 1) << log.Dump();
    EXPECT_NE(log.Dump().find("Abnormal SPO2 Value:101, Occur：3000 ms   Solution: Blank."),
              std::string::npos);
    EXPECT_EQ(m_study.Container().GetHAxisMin(), 0);
    EXPECT_EQ(m_study.Container().GetHAxisMax(), 2000);
}

TEST_F(PageLoadTest, BodyPositionOutsideTheNamedValuesIsDrawnAsUnsure) {
    m_study.Record(2, 6, {ViewTest::SecondValues(19, {2, 7, 3, 5, 5, 5})});
    Row position;
    position.number = 19;
    position.index = 3;
    position.rate = 1;
    m_study.SetChannels({position});
    // A plain curve shows the points as they are added (a level curve adds its steps).
    CKXCurve* curve = Curve(3);
    CPageLoader(m_study.Sources(4)).UpdateWaveData(2, 3);
    EXPECT_EQ(PointTexts(*curve),
              (std::vector<std::string>{"0:2:1", "1000:0:1", "2000:0:1", "3000:5:1", "4000:5:1"}));
}

TEST_F(PageLoadTest, WaveformChannelsAreFilteredAndChannelsTheRecordingLacksKeepTheirCurves) {
    m_study.Record(
        0, 40, {{770, 250, [](int, int k) { return static_cast<std::uint16_t>(32768 + (k % 50) * 20); }}});
    Row eeg;
    Row absent;
    absent.number = 1282;
    absent.index = 1;
    m_study.SetChannels({eeg, absent});
    CKXCurve* eegCurve = Curve(0);
    CKXCurve* absentCurve = Curve(1);
    absentCurve->AddPoint(5, 6, 1);
    CPageLoader(m_study.Sources(30)).UpdateWaveData(2, 30);
    EXPECT_EQ(eegCurve->GetPointCount(), 30 * 250 + 1);
    EXPECT_EQ(eegCurve->GetPoints().front().GetHAxisValue(), 0);
    EXPECT_EQ(PointTexts(*absentCurve), std::vector<std::string>{"5:6:1"});
}

TEST_F(PageLoadTest, TooLongLeadInEmptiesOnlyThatChannel) {
    m_study.Record(0, 40,
                   {{770, 250, [](int, int k) { return static_cast<std::uint16_t>(32768 + k); }},
                    {2, 25, [](int, int k) { return static_cast<std::uint16_t>(32768 + k); }}});
    Row eeg;
    eeg.notch = 1;
    Row slow;
    slow.number = 2;
    slow.index = 1;
    slow.rate = 25;
    slow.notch = 1;
    m_study.SetChannels({eeg, slow});
    CKXCurve* eegCurve = Curve(0);
    CKXCurve* slowCurve = Curve(1);
    slowCurve->AddPoint(5, 6, 1);
    LogCapture log;
    CPageLoader(m_study.Sources(30)).UpdateWaveData(12, 10);
    EXPECT_EQ(slowCurve->GetPointCount(), 0);
    EXPECT_GT(eegCurve->GetPointCount(), 0);
    EXPECT_EQ(log.Count(log4cplus::FATAL_LOG_LEVEL), 1) << log.Dump();
}

TEST_F(PageLoadTest, VentilatorChannelsAreLookedForInTheVentilatorRecording) {
    // The main recording has no flow channel; the ventilator recording has.
    m_study.Record(0, 40, {{770, 250, [](int, int) { return std::uint16_t{32768}; }}});
    m_study.RecordVentilator(0, 40,
                             {{65, 25, [](int, int k) { return static_cast<std::uint16_t>(1000 + k); }}});
    m_study.SetChannels({VentilatorRow(65, 20)});
    CKXCurve* curve = Curve(20);
    m_study.Context().m_nVtltDataView = 1;
    CPageLoader(m_study.Sources(30)).UpdateWaveData(2, 30);
    EXPECT_EQ(curve->GetPointCount(), 30 * 25 + 1);

    m_study.Context().m_nVtltDataView = 0;
    curve->RemoveAllPoints();
    curve->AddPoint(1, 2, 1);
    CPageLoader(m_study.Sources(30)).UpdateWaveData(2, 30);
    EXPECT_EQ(PointTexts(*curve), std::vector<std::string>{"1:2:1"})
        << "left as it is without the ventilator view";
}

TEST_F(PageLoadTest, VentilatorIsDrawnWhereTheComputersClockPutsItWithItsSigns) {
    // The night from 23:00:00; the ventilator joined at 23:00:40 for 30 s,
    // its own device time starting at 0. Its flow runs below zero breathing
    // out (two's complement), its pressure is 8 cmH2O (80 steps).
    const auto flowAt = [](int s, int k) { return (k < 12 ? -1 : 1) * (100 + 25 * s + k); };
    m_study.Record(0, 120, {{770, 250, [](int, int) { return std::uint16_t{32768}; }}});
    m_study.RecordVentilator(
        0, 30,
        {{65, 25,
          [&](int s, int k) { return static_cast<std::uint16_t>(static_cast<std::int16_t>(flowAt(s, k))); }},
         {67, 25, [](int, int) { return std::uint16_t{80}; }}},
        40);
    m_study.SetChannels({VentilatorRow(65, 20), VentilatorRow(67, 21)});
    m_study.Context().m_nVtltDataView = 1;
    CKXCurve* flowCurve = Curve(20);
    CKXCurve* pressureCurve = Curve(21);

    // The page of 0:30 (device 32-62 s): the ventilator from 40 s of the night on.
    CPageLoader(m_study.Sources(30, 100000)).UpdateWaveData(32, 30);
    ASSERT_GT(flowCurve->GetPointCount(), 0);
    const auto& first = flowCurve->GetPoints().front();
    EXPECT_EQ(first.GetHAxisValue(), 40000 - kReviewAxisShiftMs) << "at 0:38 on the review axis";
    EXPECT_EQ(first.GetVAxisValue(), -100);
    int lowest = 0;
    for (const auto& point : flowCurve->GetPoints())
        lowest = std::min(lowest, point.GetVAxisValue());
    EXPECT_EQ(lowest, -(100 + 25 * 21 + 11)) << "breathing out stays below zero";
    ASSERT_GT(pressureCurve->GetPointCount(), 0);
    EXPECT_EQ(pressureCurve->GetPoints().front().GetHAxisValue(), 40000 - kReviewAxisShiftMs);
    for (const auto& point : pressureCurve->GetPoints())
        ASSERT_EQ(point.GetVAxisValue(), 80);

    // Before it joined the page holds none of it.
    CPageLoader(m_study.Sources(30, 100000)).UpdateWaveData(2, 30);
    EXPECT_EQ(flowCurve->GetPointCount(), 0);
    EXPECT_EQ(pressureCurve->GetPointCount(), 0);
}

namespace {

class VentilatorPageEnds : public testing::TestWithParam<bool> {
protected:
    ViewTest::ViewStudy m_study;
};

} // namespace

// Every stored second of each part of a ventilator's recording is drawn, at
// the time it arrived, in every page that holds it: those that end in,
// start in and span the last second of a part, the recording's last one
// among them.
TEST_P(VentilatorPageEnds, EveryStoredSecondOfAPartIsDrawnInEveryPageThatHoldsIt) {
    const BufferTest::VentilatorParts parts = BufferTest::VentilatorParts::Make(GetParam());
    // On its own clock, which starts 10 s after the night's.
    std::vector<ViewTest::StoredSecond> stored;
    for (std::size_t p = 0; p < parts.seconds.size(); ++p)
        stored.push_back({parts.seconds[p], parts.arrival[p] - 10000});
    m_study.Record(0, 320, {{770, 250, [](int, int) { return std::uint16_t{32768}; }}});
    m_study.RecordVentilator(
        stored, {{65, 25, [](int s, int k) { return static_cast<std::uint16_t>(25 * s + k); }}}, 10);
    m_study.SetChannels({VentilatorRow(65, 20)});
    m_study.Context().m_nVtltDataView = 1;
    CKXCurve* flow = m_study.Container().AddCurve(20, CKXCurve::TypeWaveform, 1);
    struct Page {
        const char* what;
        int fromSecond; // the page on the night's device time line
    };
    for (const int last : parts.lastOfPart) {
        // The first whole second after the part's last second began.
        const int in = static_cast<int>(parts.arrival[static_cast<std::size_t>(last)] / 1000) + 1;
        for (const Page page :
             {Page{"ending in", in - 20}, Page{"starting in", in}, Page{"spanning", in - 10}}) {
            CPageLoader(m_study.Sources(20)).UpdateWaveData(page.fromSecond, 20);
            std::vector<std::pair<std::int64_t, int>> points;
            for (const auto& point : flow->GetPoints())
                points.emplace_back(point.GetHAxisValue() + kReviewAxisShiftMs, point.GetVAxisValue());
            EXPECT_EQ(parts.DrawnWrongly(points, page.fromSecond * 1000LL, (page.fromSecond + 20) * 1000LL),
                      "")
                << "the page " << page.what << " the last second of a part (" << last << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PageLoadTest, VentilatorPageEnds, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "NumberedWhileAway"
                                                           : "NumberingPausedWhileAway");
                         });

TEST_F(PageLoadTest, PageBeyondTheRecordingOnlyMovesTheRange) {
    m_study.Record(0, 40, {{770, 250, [](int, int) { return std::uint16_t{32768}; }}});
    m_study.SetChannels({Row{}});
    CKXCurve* curve = Curve(0);
    curve->AddPoint(1, 2, 1);
    CPageLoader(m_study.Sources(30)).UpdateWaveData(602, 30);
    EXPECT_EQ(curve->GetPointCount(), 1);
    EXPECT_EQ(m_study.Container().GetHAxisMin(), 600000);
    EXPECT_EQ(m_study.Container().GetHAxisMax(), 630000);
}

TEST_F(PageLoadTest, AnalysedEcgGetsTheBeatTagsOfThePage) {
    m_study.Record(0, 40, {{4882, 250, [](int, int) { return std::uint16_t{32768}; }}});
    Row ecg;
    ecg.number = 4882;
    ecg.index = 10;
    m_study.SetChannels({ecg});
    m_study.Exec("DELETE FROM EventTypeNumberToWaveNumberTable WHERE EventTypeNumber = 7");
    m_study.Exec(
        "INSERT INTO EventTypeNumberToWaveNumberTable VALUES ('ECG', 7, 'LL-RA', 4882, 1, 0, 1, 0, 1)");
    m_study.Exec("DELETE FROM RWaveTable");
    m_study.Exec(
        "INSERT INTO RWaveTable VALUES (1, 500, 1, 0), (2, 1300, 0, 0), (3, 2100, 2, 0), (4, 2900, 0x85, 0), "
        "(5, 40000, 1, 0)");
    auto* heart = dynamic_cast<QEL::VY7::Curve::CKXCurveHeart*>(Curve(10, CKXCurve::TypeHeart));
    ASSERT_NE(heart, nullptr);
    CPageLoader(m_study.Sources(30)).UpdateWaveData(2, 30);
    std::string tags;
    for (const auto& tag : heart->GetTags())
        tags += std::to_string(tag.GetHAxisValue()) + static_cast<char>(tag.GetTag()) + " ";
    EXPECT_EQ(tags, "500S 2100V 2900O ");
}

} // namespace
