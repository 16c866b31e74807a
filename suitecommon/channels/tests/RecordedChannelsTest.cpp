#include "suitecommon/channels/CVY7ChannelHistory.h"

#include "signalprep/SignalPrep.h"
#include "suitecommon/channels/CVY7ChannelRealtime.h"
#include "buffer/tests/VentilatorParts.h"
#include "suitecommon/channels/tests/ChannelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <utility>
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

// A 120-s recording of channel 1 at 250 Hz and a set with a 50 Hz notch
// and a 0.3-35 Hz band-pass on it.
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

TEST_F(RecordedPageTest, APageIsReadWithItsMarginsFilteredAndEachOutputDrawnAtTheSampleItIsCentredOn) {
    m_set.FillData(60000, 90000, nullptr, m_curve, &m_recording, nullptr, 1);
    ASSERT_EQ(m_set.GetLastFill().size(), 1u);
    const auto& piece = m_set.GetLastFill()[0];
    EXPECT_EQ(piece.readFrom, 58000);
    EXPECT_EQ(piece.readTo, 91000);
    EXPECT_EQ(piece.got, 8250);
    EXPECT_EQ(piece.passed, 7672);
    EXPECT_EQ(piece.drawn, 7500);
    // The first output is centred on stored sample 14500 (58 s) + 413 + 35 + 50.
    EXPECT_EQ(piece.firstMs, 59992);
    ExpectEvenTimes(m_curve, 59992, 4);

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
    ExpectEvenTimes(m_curve, 59992, 4);

    m_set.FillData(30000, 40000, nullptr, m_curve, &m_recording, nullptr, 1);
    EXPECT_EQ(m_curve->GetPointCount(), 2500);
    EXPECT_EQ(m_curve->GetPoints().front().GetHAxisValue(), 29992);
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

// The ventilator's flow as its record holds it: two's complement, below zero breathing out.
int VentFlow(std::int64_t i) {
    return static_cast<int>(std::lround(300 * std::sin(i * 0.05)));
}

namespace {

// A night (channel 1 at 250 Hz, `nightSeconds` long) and beside it a
// ventilator's flow recording whose stored second p arrived at night ms
// arrival(p), its clock starting 10 s after the night's; sample i of it
// holds i, so it says which second it came with.
class VentilatorBeside {
public:
    VentilatorBeside(int nightSeconds, const std::vector<int>& seconds,
                     const std::function<std::int64_t(std::size_t)>& arrival) {
        MakeRecording(m_scratch.Root() / "main", 1, 250, SecondsFrom(0, nightSeconds), Wave);
        MakeRecording(
            m_scratch.Root() / "vent", 65, 25, seconds,
            [](std::int64_t i) { return static_cast<std::uint16_t>(i); },
            [](FileDataHead& head) { head.localStartTime = {2024, 3, 1, 22, 0, 10, 5}; },
            [&](std::size_t p) { return arrival(p) - 10000; });
        open = m_main.Open(m_scratch.Root() / "main", CKXBuffer::kModeRead, nullptr, 0) != 0 &&
               m_vent.Open(m_scratch.Root() / "vent", CKXBuffer::kModeRead, nullptr, 0) != 0;
    }
    CKXBuffer* Main() const { return &m_main; }
    CKXBuffer* Vent() const { return &m_vent; }
    bool open = false;

private:
    Scratch m_scratch;
    mutable CKXBuffer m_main{1806, 0, 0};
    mutable CKXBuffer m_vent{1806, 0, 0};
};

} // namespace

TEST(RecordedChannelsTest, TheSecondRecordingIsDrawnWhereItArrivedOnTheComputersClockWithItsSigns) {
    Scratch scratch;
    MakeRecording(scratch.Root() / "main", 1, 250, SecondsFrom(0, 120), Wave);
    // Each of its seconds arrived 250 ms before the night's second of that time.
    MakeRecording(
        scratch.Root() / "vent", 65, 25, SecondsFrom(0, 100),
        [](std::int64_t i) { return static_cast<std::uint16_t>(static_cast<std::int16_t>(VentFlow(i))); },
        [](FileDataHead& head) {
            head.localStartTime = {2024, 3, 1, 22, 0, 10, 5};
            head.alignOffset = 250;
        },
        [](std::size_t i) { return static_cast<std::int64_t>(i) * 1000 - 250; });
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
    // The ventilator started 10 s later: its device range [50000, 80250) is
    // drawn from where it arrived, 250 ms before the page start, up to the
    // page's end.
    ASSERT_EQ(ventFlow->GetPointCount(), (30250 + 39) / 40);
    ExpectEvenTimes(ventFlow, 60000 - 250, 40);
    const std::vector<int> drawn = Values(ventFlow);
    for (std::size_t i = 0; i < drawn.size(); ++i)
        ASSERT_EQ(drawn[i], VentFlow(50 * 25 + static_cast<std::int64_t>(i))) << "sample " << i;
    EXPECT_EQ(*std::min_element(drawn.begin(), drawn.end()), -300) << "breathing out stays below zero";

    // Reduced to the extremes of each group, the order of signed values holds.
    Curves wide(1800000);
    CKXCurve* reduced = wide.Add(set.GetChannelInfo(65));
    set.FillData(20000, 110000, &wide.Window(), nullptr, &main, &vent, 0);
    const std::vector<int> extremes = Values(reduced);
    ASSERT_FALSE(extremes.empty());
    EXPECT_EQ(*std::min_element(extremes.begin(), extremes.end()), -300);
    EXPECT_EQ(*std::max_element(extremes.begin(), extremes.end()), 300);

    // Nothing of the ventilator lies on a page before it started.
    EXPECT_TRUE(CVY7ChannelHistory::MapSecond(main, vent, 0, 8000).empty());
    const std::vector<CVY7ChannelHistory::SecondSpan> spans =
        CVY7ChannelHistory::MapSecond(main, vent, 0, 30000);
    ASSERT_EQ(spans.size(), 1u);
    const CVY7ChannelHistory::SecondSpan& span = spans.front();
    EXPECT_EQ(span.from, 0);
    EXPECT_EQ(span.startMs, 10000 - 250) << "its first second where it arrived";

    // The page it joined on starts with its first sample, not one from two seconds on.
    Curves joined;
    CKXCurve* joinedFlow = joined.Add(set.GetChannelInfo(65));
    set.FillData(0, 30000, &joined.Window(), nullptr, &main, &vent, 1);
    ASSERT_GT(joinedFlow->GetPointCount(), 0);
    EXPECT_EQ(joinedFlow->GetPoints().front().GetHAxisValue(), span.startMs);
    EXPECT_EQ(joinedFlow->GetPoints().front().GetVAxisValue(), VentFlow(0));
}

// A ventilator that numbered nothing while the acquisition was killed and
// started again: its index goes on three packets after the kill, its
// packets arrive 46.5 s later than its numbers say. Each sample of it is
// drawn where its second arrived, in a page that starts before the restart,
// in one that starts after it and over the whole night.
TEST(RecordedChannelsTest, TheVentilatorAfterARestartIsDrawnWhereItArrivedWhateverThePage) {
    std::vector<int> seconds = SecondsFrom(0, 60);
    for (const int s : SecondsFrom(63, 80))
        seconds.push_back(s);
    // Its second at position p arrived at night ms arrival(p).
    const auto arrival = [](std::size_t p) {
        return p < 60 ? 20300 + static_cast<std::int64_t>(p) * 1000
                      : 140500 + static_cast<std::int64_t>(p - 60) * 1000;
    };
    const VentilatorBeside beside(300, seconds, arrival);
    ASSERT_TRUE(beside.open);
    CVY7ChannelHistory set;
    set.LoadChannels({Definition(65, 25)});
    struct Page {
        int from;
        int to;
    };
    for (const Page page : {Page{60000, 160000}, Page{145000, 205000}, Page{0, 300000}}) {
        Curves curves(page.to - page.from);
        CKXCurve* flow = curves.Add(set.GetChannelInfo(65));
        set.FillData(page.from, page.to, &curves.Window(), nullptr, beside.Main(), beside.Vent(), 1);
        ASSERT_GT(flow->GetPointCount(), 0) << page.from;
        int afterRestart = 0;
        int lastTime = -1;
        for (const auto& point : flow->GetPoints()) {
            const auto p = static_cast<std::size_t>(point.GetVAxisValue() / 25);
            const int i = point.GetVAxisValue() % 25;
            ASSERT_EQ(point.GetHAxisValue(), arrival(p) + 40 * i)
                << "sample " << point.GetVAxisValue() << " of the page from " << page.from;
            if (p >= 60 && lastTime < arrival(60)) {
                EXPECT_FALSE(point.IsJoined()) << "no line across the restart";
                ++afterRestart;
            }
            lastTime = point.GetHAxisValue();
        }
        EXPECT_EQ(afterRestart, 1) << "the part after the restart is drawn in the page from " << page.from;
    }
}

namespace {

// The windows that end in, start in and span the last second of a part (at `last` ms).
struct Window {
    const char* what;
    int from;
    int to;
};

std::vector<Window> AroundTheLastSecond(std::int64_t last) {
    const int at = static_cast<int>(last) + 500;
    return {
        {"ending in", at - 20000, at}, {"starting in", at, at + 20000}, {"spanning", at - 10000, at + 10000}};
}

class VentilatorPartEnds : public testing::TestWithParam<bool> {};

} // namespace

// Every stored second of each part of a ventilator's recording is drawn, at
// the time it arrived, in every window that holds it: those that end in,
// start in and span the last second of a part, the recording's last one
// among them.
TEST_P(VentilatorPartEnds, EveryStoredSecondOfAPartIsDrawnInEveryWindowThatHoldsIt) {
    const BufferTest::VentilatorParts night = BufferTest::VentilatorParts::Make(GetParam());
    const VentilatorBeside beside(320, night.seconds, [&](std::size_t p) { return night.arrival[p]; });
    ASSERT_TRUE(beside.open);
    CVY7ChannelHistory set;
    set.LoadChannels({Definition(65, 25)});
    for (const int last : night.lastOfPart) {
        for (const Window& window : AroundTheLastSecond(night.arrival[static_cast<std::size_t>(last)])) {
            Curves curves(window.to - window.from);
            CKXCurve* flow = curves.Add(set.GetChannelInfo(65));
            set.FillData(window.from, window.to, &curves.Window(), nullptr, beside.Main(), beside.Vent(), 1);
            std::vector<std::pair<std::int64_t, int>> points;
            for (const auto& point : flow->GetPoints())
                points.emplace_back(point.GetHAxisValue(), point.GetVAxisValue());
            EXPECT_EQ(night.DrawnWrongly(points, window.from, window.to), "")
                << "the window " << window.what << " the last second of a part (" << last << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RecordedChannelsTest, VentilatorPartEnds, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "NumberedWhileAway"
                                                           : "NumberingPausedWhileAway");
                         });

namespace {

// One played night of a 250-Hz EEG channel: sharp peaks 0.8 s apart at
// known samples on the stored zero line.
constexpr std::uint32_t kEeg = 1025;
constexpr int kRate = 250;
constexpr int kPeakEvery = 200;
constexpr int kFirstPeak = 37;

std::uint16_t Played(std::int64_t i) {
    const std::int64_t from = (i - kFirstPeak) % kPeakEvery;
    const std::int64_t d = std::min(std::abs(from), kPeakEvery - std::abs(from));
    return static_cast<std::uint16_t>(32768 + std::max<std::int64_t>(0, 3000 - 1000 * d));
}

// The night recorded as the acquisition records it: the recorder sends each
// stored value less the zero line times the channel's zoom (offset to 2^23
// by the listener), the live channel buffer compensates, removes the DC,
// converts and writes, and the head says what its filter did.
void RecordLive(const fs::path& folder, int seconds) {
    CVY7ChannelRealtime live;
    ASSERT_EQ(live.LoadChannels({Definition(kEeg, kRate)}), 1);
    FileDataHead head = Head(kEeg, kRate);
    head.StateSampleShift(live.GetStoredSampleShift(kEeg));
    CKXBuffer recording(0, 60, 0);
    ASSERT_TRUE(recording.Open(folder, CKXBuffer::kModeCreate, &head, 1));
    auto* buffer = live.GetChannelByID(kEeg);
    buffer->handler.SetFile(recording.GetChannelByID(kEeg));
    live.Reset();
    live.EnableRecord(1);
    const int zoom = DataPrep_Convert_GetZoomVal(static_cast<int>(kEeg));
    unsigned short sequence = 0;
    for (int second = 0; second < seconds; ++second) {
        recording.WriteTime(second, second * 1000LL);
        for (int i = 0; i < kRate; ++i) {
            const std::int64_t k = std::int64_t{second} * kRate + i;
            buffer->AppendWithSequence(sequence++, (Played(k) - 32768) * zoom + 8388608);
        }
    }
    live.Reset();
    recording.Close();
}

// Each planted peak of [fromMs, toMs) with the time at which the curve
// peaks within 100 ms of it (-1: nowhere).
std::vector<std::pair<int, int>> PeakTimes(const CKXCurve* curve, int fromMs, int toMs) {
    std::vector<std::pair<int, int>> peaks;
    const auto& points = curve->GetPoints();
    for (std::int64_t k = kFirstPeak; k * 1000 / kRate < toMs; k += kPeakEvery) {
        const auto planted = static_cast<int>(k * 1000 / kRate);
        if (planted < fromMs)
            continue;
        const QEL::VY7::Curve::Element::CKXPoint* best = nullptr;
        for (const auto& p : points)
            if (std::abs(p.GetHAxisValue() - planted) <= 100 &&
                (best == nullptr || p.GetVAxisValue() > best->GetVAxisValue()))
                best = &p;
        peaks.emplace_back(planted, best != nullptr ? best->GetHAxisValue() : -1);
    }
    return peaks;
}

struct ViewCase {
    const char* name;
    double lowPass;
    double highPass;
    int notch;
};

class MadeAndRecordedTest : public testing::TestWithParam<ViewCase> {};

} // namespace

// The same played night, written directly (as make-study writes it) and
// recorded live, is drawn with its peaks at the same times, the planted ones.
TEST_P(MadeAndRecordedTest, ANightMadeDirectlyAndRecordedLiveIsDrawnAtTheSameTimes) {
    const ViewCase& c = GetParam();
    Scratch scratch;
    MakeRecording(scratch.Root() / "made", kEeg, kRate, SecondsFrom(0, 40), Played);
    RecordLive(scratch.Root() / "recorded", 40);
    CKXBuffer made(1806, 0, 0);
    CKXBuffer recorded(1806, 0, 0);
    ASSERT_TRUE(made.Open(scratch.Root() / "made", CKXBuffer::kModeRead, nullptr, 0));
    ASSERT_TRUE(recorded.Open(scratch.Root() / "recorded", CKXBuffer::kModeRead, nullptr, 0));
    EXPECT_EQ(recorded.GetChannelSampleShift(kEeg), 16);
    EXPECT_EQ(made.GetChannelSampleShift(kEeg), 0);

    CVY7ChannelHistory set;
    set.LoadChannels({Definition(static_cast<int>(kEeg), kRate, c.lowPass, c.highPass, c.notch)});
    Curves curves(20000);
    CKXCurve* fromMade = curves.Add(set.GetChannelInfo(kEeg));
    CKXCurve* fromRecorded = curves.Add(set.GetChannelInfo(kEeg));
    set.FillData(10000, 30000, nullptr, fromMade, &made, nullptr, 1);
    set.FillData(10000, 30000, nullptr, fromRecorded, &recorded, nullptr, 1);

    const auto madePeaks = PeakTimes(fromMade, 12000, 28000);
    const auto recordedPeaks = PeakTimes(fromRecorded, 12000, 28000);
    ASSERT_EQ(madePeaks.size(), 20u);
    ASSERT_EQ(recordedPeaks.size(), madePeaks.size());
    const int step = 1000 / kRate;
    for (std::size_t j = 0; j < madePeaks.size(); ++j) {
        const auto [planted, madeAt] = madePeaks[j];
        EXPECT_NEAR(madeAt, planted, step) << "peak at " << planted << " ms";
        EXPECT_NEAR(recordedPeaks[j].second, madeAt, step) << "peak at " << planted << " ms";
    }
}

INSTANTIATE_TEST_SUITE_P(Views, MadeAndRecordedTest,
                         testing::Values(ViewCase{"Unfiltered", -1, -1, 0},
                                         ViewCase{"NotchAndBandPass", 35, 0.3, 1}),
                         [](const auto& info) { return std::string(info.param.name); });
