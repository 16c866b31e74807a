#include "suitecommon/channels/CVY7ChannelHistory.h"

#include "signalprep/SignalPrep.h"
#include "suitecommon/channels/tests/ChannelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace ChannelTest;

namespace {

std::uint16_t Wave(std::int64_t i) {
    return static_cast<std::uint16_t>(32768 + 4000 * std::sin(i * 0.05) + 900 * std::sin(i * 1.2566));
}

std::vector<unsigned short> FilterAtOnce(const std::vector<unsigned short>& in, const double* coefficients,
                                         int order) {
    std::vector<unsigned short> out(in.size());
    int produced = 0;
    DataPrep_Filter_UnShortFine(in.data(), static_cast<int>(in.size()), coefficients, order, out.data(),
                                &produced, 1, 32768);
    out.resize(static_cast<std::size_t>(std::max(produced, 0)));
    return out;
}

std::vector<int> Values(const CKXCurve* curve) {
    std::vector<int> values;
    for (const auto& p : curve->GetPoints())
        values.push_back(p.GetVAxisValue());
    return values;
}

void ExpectEvenTimes(const CKXCurve* curve, int firstMs, int stepMs) {
    const auto& points = curve->GetPoints();
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points.front().GetHAxisValue(), firstMs);
    for (std::size_t i = 1; i < points.size(); ++i) {
        ASSERT_EQ(points[i].GetHAxisValue() - points[i - 1].GetHAxisValue(), stepMs) << "at point " << i;
        ASSERT_TRUE(points[i].IsJoined()) << "at point " << i;
    }
}

// A 120-s recording of channel 1 at 250 Hz and a set with compensation,
// 50 Hz notch and a 0.3-35 Hz band-pass on it.
class RecordedPageTest : public testing::Test {
protected:
    void SetUp() override {
        MakeRecording(m_scratch.Root() / "rec", 1, 250, SecondsFrom(0, 120), Wave);
        ASSERT_TRUE(m_recording.Open(m_scratch.Root() / "rec", CKXBuffer::kModeRead, nullptr, 0));
        ASSERT_EQ(m_set.LoadChannels({Definition(1, 250, 35, 0.3, 1)}), 1);
        m_curve = m_curves.Add(m_set.GetChannelInfo(1));
    }
    Scratch m_scratch;
    CKXBuffer m_recording{1806, 0, 0};
    CVY7ChannelHistory m_set;
    Curves m_curves;
    CKXCurve* m_curve = nullptr;
};

} // namespace

TEST_F(RecordedPageTest, APageIsReadWithItsMarginsFilteredAndDrawnShiftedByTheFilterDelays) {
    m_set.FillData(60000, 90000, nullptr, m_curve, &m_recording, nullptr, 1);
    ASSERT_EQ(m_set.GetLastFill().size(), 1u);
    const auto& piece = m_set.GetLastFill()[0];
    EXPECT_EQ(piece.readFrom, 58000);
    EXPECT_EQ(piece.readTo, 91000);
    EXPECT_EQ(piece.got, 8250);
    EXPECT_EQ(piece.passed, 7672);
    EXPECT_EQ(piece.drawn, 7500);
    EXPECT_EQ(piece.firstMs, 59584);
    ExpectEvenTimes(m_curve, 59584, 4);

    // Stored samples 14500 (58 s) + 413 on, through the notch and the band-pass.
    std::vector<unsigned short> stored;
    for (int i = 0; i < 7672; ++i)
        stored.push_back(Wave(14500 + 413 + i));
    const auto& handler = m_set.GetChannelByID(1)->handler;
    const auto expected = FilterAtOnce(FilterAtOnce(stored, handler.GetNotch().GetCoefficients(), 71),
                                       handler.GetDisplayFilter().GetCoefficients(), 101);
    EXPECT_EQ(Values(m_curve), std::vector<int>(expected.begin(), expected.end()));
}

TEST_F(RecordedPageTest, TheNextPageContinuesTheLineAndAnEarlierPageClearsTheCurve) {
    m_set.FillData(60000, 90000, nullptr, m_curve, &m_recording, nullptr, 1);
    m_set.FillData(90000, 100000, nullptr, m_curve, &m_recording, nullptr, 1);
    EXPECT_EQ(m_curve->GetPointCount(), 7500 + 2500);
    ExpectEvenTimes(m_curve, 59584, 4);

    m_set.FillData(30000, 40000, nullptr, m_curve, &m_recording, nullptr, 1);
    EXPECT_EQ(m_curve->GetPointCount(), 2500);
    EXPECT_EQ(m_curve->GetPoints().front().GetHAxisValue(), 29584);
}

TEST_F(RecordedPageTest, AChannelTheRecordingLacksOrStoresAtAnotherRateDrawsNothing) {
    CVY7ChannelHistory set;
    set.LoadChannels({Definition(2, 250), Definition(1, 256)});
    Curves curves;
    CKXCurve* missing = curves.Add(set.GetChannelInfo(2));
    CKXCurve* otherRate = curves.Add(set.GetChannelInfo(1));
    set.FillData(60000, 90000, &curves.Window(), nullptr, &m_recording, nullptr, 1);
    EXPECT_FALSE(missing->HasPoints());
    EXPECT_FALSE(otherRate->HasPoints());
    EXPECT_TRUE(set.GetLastFill().empty());
}

namespace {

// A 50-Hz channel without filters over a long night.
class LongPageTest : public testing::Test {
protected:
    void SetUp() override {
        MakeRecording(m_scratch.Root() / "rec", 6, 50, SecondsFrom(0, 3700), Wave);
        m_set.LoadChannels({Definition(6, 50)});
    }
    Scratch m_scratch;
    CVY7ChannelHistory m_set;
};

} // namespace

TEST_F(LongPageTest, AnHourIsReadInTwoPiecesThatJoin) {
    CKXBuffer recording(1806, 0, 0);
    ASSERT_TRUE(recording.Open(m_scratch.Root() / "rec", CKXBuffer::kModeRead, nullptr, 0));
    Curves curves(3600000);
    CKXCurve* curve = curves.Add(m_set.GetChannelInfo(6));
    m_set.FillData(10000, 3610000, &curves.Window(), nullptr, &recording, nullptr, 1);
    const auto& pieces = m_set.GetLastFill();
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].drawn, 1803 * 50);
    EXPECT_EQ(pieces[0].join, 0);
    EXPECT_EQ(pieces[1].drawn, 1797 * 50);
    EXPECT_EQ(pieces[1].join, 1);
    EXPECT_EQ(curve->GetPointCount(), 3600 * 50);
    ExpectEvenTimes(curve, 10000, 20);
}

TEST_F(LongPageTest, ARecordingOpenedWithASmallReadCacheDrawsTheSameInMorePieces) {
    CKXBuffer wide(1806, 0, 0);
    CKXBuffer narrow(600, 0, 0);
    ASSERT_TRUE(wide.Open(m_scratch.Root() / "rec", CKXBuffer::kModeRead, nullptr, 0));
    ASSERT_TRUE(narrow.Open(m_scratch.Root() / "rec", CKXBuffer::kModeRead, nullptr, 0));
    Curves curves(3600000);
    CKXCurve* fromWide = curves.Add(m_set.GetChannelInfo(6));
    CKXCurve* fromNarrow = curves.Add(m_set.GetChannelInfo(6));
    m_set.FillData(10000, 3610000, nullptr, fromWide, &wide, nullptr, 1);
    m_set.FillData(10000, 3610000, nullptr, fromNarrow, &narrow, nullptr, 1);
    EXPECT_EQ(m_set.GetLastFill().size(), 7u) << "pieces of 597 s";
    ASSERT_EQ(fromNarrow->GetPointCount(), 3600 * 50);
    EXPECT_EQ(Values(fromNarrow), Values(fromWide));
    ExpectEvenTimes(fromNarrow, 10000, 20);
}

TEST(RecordedChannelsTest, EachStretchLosesItsFirstTwoAndLastSecondAndShortStretchesDrawNothing) {
    Scratch scratch;
    std::vector<int> seconds = SecondsFrom(0, 10);
    for (int s : SecondsFrom(20, 20))
        seconds.push_back(s);
    seconds.push_back(50);
    seconds.push_back(51);
    MakeRecording(scratch.Root() / "rec", 6, 50, seconds, Wave);
    CKXBuffer recording(1806, 0, 0);
    ASSERT_TRUE(recording.Open(scratch.Root() / "rec", CKXBuffer::kModeRead, nullptr, 0));
    CVY7ChannelHistory set;
    set.LoadChannels({Definition(6, 50)});
    Curves curves(60000);
    CKXCurve* curve = curves.Add(set.GetChannelInfo(6));
    set.FillData(0, 60000, nullptr, curve, &recording, nullptr, 1);

    ASSERT_EQ(set.GetLastFill().size(), 2u);
    EXPECT_EQ(set.GetLastFill()[0].firstMs, 2000);
    EXPECT_EQ(set.GetLastFill()[0].drawn, 6 * 50);
    EXPECT_EQ(set.GetLastFill()[1].firstMs, 22000);
    EXPECT_EQ(set.GetLastFill()[1].drawn, 16 * 50);
    const auto& points = curve->GetPoints();
    ASSERT_EQ(points.size(), 22u * 50);
    EXPECT_FALSE(points[300].IsJoined()) << "a new stretch starts a new line";
    EXPECT_EQ(points[300].GetHAxisValue(), 22000);
    EXPECT_EQ(points[300].GetVAxisValue(), Wave(10 * 50 + 2 * 50))
        << "the index, not the sample count, places it";
}

TEST(RecordedChannelsTest, LongPagesKeepTheSmallestAndLargestOfEachGroupInTimeOrder) {
    Scratch scratch;
    // From 2 s on: 20 falling ramps of 30 samples, then a flat run.
    const auto sample = [](std::int64_t i) {
        return static_cast<std::uint16_t>(i >= 100 && i < 700 ? 2000 - (i - 100) % 30 : 1000);
    };
    MakeRecording(scratch.Root() / "rec", 6, 50, SecondsFrom(0, 30), sample);
    CKXBuffer recording(1806, 0, 0);
    ASSERT_TRUE(recording.Open(scratch.Root() / "rec", CKXBuffer::kModeRead, nullptr, 0));
    CVY7ChannelHistory set;
    set.LoadChannels({Definition(6, 50)});
    set.SetScreenWidth(10); // 2 x 30 s x 50 Hz / (10 x 10 px) = 30 samples per group
    Curves curves(30000);
    CKXCurve* curve = curves.Add(set.GetChannelInfo(6));
    set.FillData(2000, 18000, nullptr, curve, &recording, nullptr, 0);

    // 800 samples: 26 groups of 30 and one of 20, two points each.
    const auto& points = curve->GetPoints();
    ASSERT_EQ(points.size(), 54u);
    // In a falling group the largest comes first.
    EXPECT_EQ(points[0].GetHAxisValue(), 2000);
    EXPECT_EQ(points[0].GetVAxisValue(), 2000);
    EXPECT_EQ(points[1].GetHAxisValue(), 2000 + 29 * 20);
    EXPECT_EQ(points[1].GetVAxisValue(), 1971);
    EXPECT_FALSE(points[0].IsJoined());
    EXPECT_TRUE(points[1].IsJoined());
    // In a flat group the first sample is the smallest and the last the largest.
    EXPECT_EQ(points[40].GetHAxisValue(), 2000 + 600 * 20);
    EXPECT_EQ(points[41].GetHAxisValue(), 2000 + 629 * 20);
    EXPECT_EQ(points[53].GetHAxisValue(), 2000 + 799 * 20);
    for (std::size_t i = 1; i < points.size(); ++i)
        EXPECT_LT(points[i - 1].GetHAxisValue(), points[i].GetHAxisValue());
}

TEST(RecordedChannelsTest, TheSecondRecordingIsDrawnOnTheComputersClockLessItsTimeOffset) {
    Scratch scratch;
    MakeRecording(scratch.Root() / "main", 1, 250, SecondsFrom(0, 120), Wave);
    MakeRecording(scratch.Root() / "vent", 65, 25, SecondsFrom(0, 100), Wave, [](FileDataHead& head) {
        head.localStartTime = {2024, 3, 1, 22, 0, 10, 5};
        head.alignOffset = 250;
    });
    CKXBuffer main(1806, 0, 0);
    CKXBuffer vent(1806, 0, 0);
    ASSERT_TRUE(main.Open(scratch.Root() / "main", CKXBuffer::kModeRead, nullptr, 0));
    ASSERT_TRUE(vent.Open(scratch.Root() / "vent", CKXBuffer::kModeRead, nullptr, 0));
    CVY7ChannelHistory set;
    set.LoadChannels({Definition(1, 250), Definition(65, 25)});
    Curves curves;
    CKXCurve* signal = curves.Add(set.GetChannelInfo(1));
    CKXCurve* ventFlow = curves.Add(set.GetChannelInfo(65));
    set.FillData(60000, 90000, &curves.Window(), nullptr, &main, &vent, 1);

    EXPECT_EQ(signal->GetPointCount(), 7500);
    // The ventilator started 10 s later: its device range [49000, 80000) is
    // drawn from the page start less its 250-ms offset.
    ASSERT_EQ(ventFlow->GetPointCount(), 31 * 25);
    ExpectEvenTimes(ventFlow, 60000 - 250, 40);
    EXPECT_EQ(ventFlow->GetPoints().front().GetVAxisValue(), Wave(49 * 25));
}
