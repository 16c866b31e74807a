/*
 * Follows blocks of samples through CDataHandler: compensation, DC removal and conversion, notch,
 * display filter, and finally curve points or a file. Raw int handlers keep state between blocks,
 * so the tests watch the display buffer's fill, the outputs still to be skipped and the time of
 * the next point from call to call. Expected values come from running the signalprep functions
 * directly on the same input. Handlers of stored samples are also tested on whole pages, where a
 * block goes in and a shorter one comes out.
 */
#include "suitecommon/channels/CDataHandler.h"
#include "suitecommon/channels/DataFilter.h"

#include "buffer/CKXBufferFile.h"
#include "signalprep/CDealParaHandle.h"
#include "signalprep/SignalPrep.h"
#include "suitecommon/channels/tests/ChannelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

using namespace ChannelTest;
using QEL::VY7::Common::Filter::CDataHandler;
using QEL::VY7::Common::Filter::CRemoveDCFilter;

namespace {

constexpr int kEegCode = 1025;
constexpr int kNotch50 = 9;
constexpr int kLowPass = 0;
constexpr int kBandPass = 2;

// An EEG-like raw signal: a drifting offset, a 10 Hz wave and mains hum.
std::vector<int> RawSignal(int count, int rate = 250) {
    std::vector<int> raw(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        // The offset climbs by 300 a second, 84000 over the 70000 samples of the longest test, so
        // DC removal has real work to do. The 10 Hz wave lies inside the 0.3 to 35 Hz band, and
        // the 50 Hz part is what the notch takes out.
        raw[static_cast<std::size_t>(i)] = static_cast<int>(
            2000000 + 300 * t + 400 * std::sin(2 * M_PI * 10 * t) + 150 * std::sin(2 * M_PI * 50 * t));
    }
    return raw;
}

// Swings by at most 3800 around 32768, which keeps the values well within 16 bits, so the cast
// cannot wrap.
std::vector<unsigned short> StoredSignal(int count) {
    std::vector<unsigned short> stored(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        stored[static_cast<std::size_t>(i)] =
            static_cast<unsigned short>(32768 + 3000 * std::sin(i * 0.07) + 800 * std::sin(i * 1.25));
    return stored;
}

// What the stored-sample filters give for a whole array at once.
std::vector<unsigned short> FilterAtOnce(const std::vector<unsigned short>& in, const double* coefficients,
                                         int order) {
    // Sized for the input and cut afterwards, as the filter gives fewer values than it takes: 1000
    // in with 71 taps leaves 929. A negative count is treated as 0 before it turns into a huge
    // size.
    std::vector<unsigned short> out(in.size());
    int produced = 0;
    DataPrep_Filter_UnShortFine(in.data(), static_cast<int>(in.size()), coefficients, order, out.data(),
                                &produced, 1, 32768);
    out.resize(static_cast<std::size_t>(std::max(produced, 0)));
    return out;
}

std::vector<int> PointValues(const CKXCurve* curve) {
    std::vector<int> values;
    for (const auto& p : curve->GetPoints())
        values.push_back(p.GetVAxisValue());
    return values;
}

// displayTaps 0 means no display filter; expected is the time of the next point after
// SetTime(60000).
struct SetTimeCase {
    const char* name;
    int rate;
    bool compensation;
    bool notch;
    int displayTaps;
    int expected;
};

class SetTimeTest : public testing::TestWithParam<SetTimeCase> {};

} // namespace

// The half orders are 16 for compensation, 35 for the 71-tap notch and 50 for 101 display taps.
// Together that is 101 samples, or 404 ms at 250 Hz, so the next point moves from 60000 to 59596.
TEST_P(SetTimeTest, MovesTheNextPointBackByTheActiveFiltersHalfOrders) {
    const SetTimeCase& c = GetParam();
    CDataHandler<int> handler;
    handler.SetRate(c.rate);
    if (c.compensation) {
        ASSERT_TRUE(handler.DesignCompensation());
        handler.SetCompensation(1);
    }
    if (c.notch) {
        ASSERT_TRUE(handler.SwitchNotchOn(kNotch50));
    }
    if (c.displayTaps > 0) {
        ASSERT_TRUE(handler.SwitchDisplayFilterOn(0.0, 0.28, c.displayTaps, kLowPass));
    }
    // Called only once the filters are on, because they decide how far the time moves back.
    handler.SetTime(60000);
    EXPECT_EQ(handler.GetTime(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, SetTimeTest,
    testing::Values(SetTimeCase{"CompensationNotchAndDisplayAt4Ms", 250, true, true, 101, 59596},
                    SetTimeCase{"NoFilter", 250, false, false, 0, 60000},
                    SetTimeCase{"CompensationOnly", 250, true, false, 0, 60000 - 16 * 4},
                    SetTimeCase{"DisplayOf25TapsAt50Hz", 50, false, false, 25, 60000 - 12 * 20},
                    // 101 half-order samples at 300 Hz are 336.7 ms: the point falls on 59663.
                    SetTimeCase{"RateNotDividing1000", 300, true, true, 101, 59663},
                    // A truncated step of 1000 / 2000 = 0 ms would not move the point at all.
                    SetTimeCase{"RateAbove1000Hz", 2000, true, false, 0, 59992}),
    [](const testing::TestParamInfo<SetTimeCase>& info) { return std::string(info.param.name); });

// The block is split at 100 to show that the time line also holds across calls. Adding up
// truncated steps of 3 ms would put the last point at 897 instead of 299 * 1000 / 300 = 996, and
// the next block would start at 900 instead of 1000.
TEST(FilterChainTest, PointTimesAtARateNotDividing1000NeverDrift) {
    Curves curves;
    CKXCurve* curve = curves.Add(nullptr);
    CDataHandler<unsigned short> handler;
    handler.SetRate(300);
    handler.SetTime(0);
    handler.SetCurve(curve);
    handler.EnableDisplay(1);
    const std::vector<unsigned short> second = StoredSignal(300);
    ASSERT_EQ(handler.Handle(second.data(), 100), 1);
    ASSERT_EQ(handler.Handle(second.data() + 100, 200), 1);
    const auto& points = curve->GetPoints();
    ASSERT_EQ(points.size(), 300u);
    EXPECT_EQ(points[1].GetHAxisValue(), 3);
    EXPECT_EQ(points[3].GetHAxisValue(), 10);
    EXPECT_EQ(points[299].GetHAxisValue(), 996);
    EXPECT_EQ(handler.GetTime(), 1000);
}

// With a half order of 16 the filter has more than 20 taps, so 20 values cannot yield one output.
// Handle answers 0 and passes nothing on, which the empty display buffer and curve confirm.
TEST(FilterChainTest, ABlockNotLongerThanTheCompensationFilterGivesNothing) {
    Curves curves;
    CKXCurve* curve = curves.Add(nullptr);
    CDataHandler<int> handler;
    handler.SetRate(250);
    handler.DesignCompensation();
    handler.SetCompensation(1);
    handler.SetConversion(1, kEegCode);
    handler.SetCurve(curve);
    handler.EnableDisplay(1);
    const std::vector<int> raw = RawSignal(20);
    EXPECT_EQ(handler.Handle(raw.data(), 20), 0);
    EXPECT_EQ(handler.GetDisplayFill(), 0);
    EXPECT_FALSE(curve->HasPoints());
}

// 172 is the sum of both lengths, 71 + 101. Up to that fill the values are only kept as history,
// and Handle returns 0 although it has taken them in.
TEST(FilterChainTest, NotchAndDisplayFilterFirstFillTheDisplayBufferWith172Values) {
    Curves curves;
    CKXCurve* curve = curves.Add(nullptr);
    CDataHandler<int> handler;
    handler.SetRate(250);
    handler.SetConversion(1, kEegCode);
    ASSERT_TRUE(handler.SwitchNotchOn(kNotch50));
    ASSERT_TRUE(handler.SwitchDisplayFilterOn(0.3 / 125, 35.0 / 125, 101, kBandPass));
    handler.SetCurve(curve);
    handler.EnableDisplay(1);
    const std::vector<int> raw = RawSignal(400);

    EXPECT_EQ(handler.Handle(raw.data(), 172), 0);
    EXPECT_EQ(handler.GetDisplayFill(), 172);
    EXPECT_FALSE(curve->HasPoints());

    // The next block is drawn; the first 50 outputs are dropped after the switch-on.
    EXPECT_EQ(handler.Handle(raw.data() + 172, 10), 1);
    // The 10 new values give 10 outputs, all used up by the skip of 50. Of the next 100 outputs 40
    // more are dropped, which leaves 60 points.
    EXPECT_EQ(handler.GetSkip(), 40);
    EXPECT_EQ(handler.Handle(raw.data() + 182, 100), 1);
    EXPECT_EQ(curve->GetPointCount(), 60);
}

// Blocks through DC removal and conversion, then both display filters: the
// drawn values are those of filtering the whole converted stream at once,
// across the display buffer starting over with its last 500 values.
TEST(FilterChainTest, BlocksDrawWhatFilteringTheWholeStreamGivesAcrossTheDisplayBufferRestart) {
    constexpr int kBlock = 1000;
    constexpr int kBlocks = 70;
    const std::vector<int> raw = RawSignal(kBlock * kBlocks);

    // The converted stream, block by block as the chain's DC stage sees it.
    std::vector<unsigned short> converted(raw.size());
    {
        // One state serves all blocks, since the DC stage carries on from the previous block; a
        // new state per block would start the offset tracking again and give other values.
        QEL::SignalPrep::CDealParaHandle state;
        std::vector<int> work(kBlock);
        for (int b = 0; b < kBlocks; ++b) {
            DataPrep_RemoveDCNew(kEegCode, raw.data() + b * kBlock, work.data(), kBlock, state.get());
            DataPrep_IntConvertUnShort(kEegCode, work.data(), converted.data() + b * kBlock, kBlock);
        }
    }

    Curves curves;
    CKXCurve* curve = curves.Add(nullptr);
    CDataHandler<int> handler;
    handler.SetRate(250);
    handler.SetConversion(1, kEegCode);
    ASSERT_TRUE(handler.SwitchNotchOn(kNotch50));
    ASSERT_TRUE(handler.SwitchDisplayFilterOn(0.3 / 125, 35.0 / 125, 101, kBandPass));
    handler.SetCurve(curve);
    handler.EnableDisplay(1);
    bool restarted = false;
    for (int b = 0; b < kBlocks; ++b) {
        const int fillBefore = handler.GetDisplayFill();
        handler.Handle(raw.data() + b * kBlock, kBlock);
        // The fill otherwise only grows, so a drop between two blocks can only mean that the
        // buffer started over.
        restarted = restarted || handler.GetDisplayFill() < fillBefore;
    }
    EXPECT_TRUE(restarted);
    // 65 blocks fit, and the 66th makes the buffer start over with 500 kept values. The last five
    // blocks then bring it to 500 + 5 * 1000 = 5500.
    EXPECT_EQ(handler.GetDisplayFill(), 500 + (kBlocks - 65) * kBlock);

    // The notch runs first and the display filter works on its output, in the same order as in the
    // handler.
    const auto notched = FilterAtOnce(converted, handler.GetNotch().GetCoefficients(), 71);
    const auto reference = FilterAtOnce(notched, handler.GetDisplayFilter().GetCoefficients(), 101);
    // The second block is the first drawn; it starts 172 values back, and 50 are skipped.
    const std::size_t first = kBlock - 172 + 50;
    const std::vector<int> drawn = PointValues(curve);
    ASSERT_EQ(drawn.size(), static_cast<std::size_t>(kBlock * (kBlocks - 1) - 50));
    // 878 + 68950 = 69828, which is also 70000 - 172, so the drawn values run up to the very last
    // reference output. The check also keeps std::equal within the reference.
    ASSERT_LE(first + drawn.size(), reference.size());
    EXPECT_TRUE(
        std::equal(drawn.begin(), drawn.end(), reference.begin() + static_cast<std::ptrdiff_t>(first)));
}

// The first 300 values only fill the history. The second block gives 300 outputs, of which 50 are
// skipped, hence 250 points.
TEST(FilterChainTest, SwitchingTheDisplayFilterOffDrawsWhatItHeldBackAndKeepsTheTimeLine) {
    Curves curves;
    CKXCurve* curve = curves.Add(nullptr);
    CDataHandler<int> handler;
    handler.SetRate(250);
    handler.SetConversion(1, kEegCode);
    ASSERT_TRUE(handler.SwitchDisplayFilterOn(0.0, 35.0 / 125, 101, kLowPass));
    EXPECT_EQ(handler.GetSkip(), 50);
    handler.SetCurve(curve);
    handler.EnableDisplay(1);
    const std::vector<int> raw = RawSignal(900);
    EXPECT_EQ(handler.Handle(raw.data(), 300), 0);
    EXPECT_EQ(handler.Handle(raw.data() + 300, 300), 1);
    EXPECT_EQ(curve->GetPointCount(), 250);

    // The filter's output trails its input by half its order, so 50 values have not been drawn
    // yet; switching off adds them and brings the curve to 300 points.
    handler.SwitchDisplayFilterOff();
    EXPECT_EQ(curve->GetPointCount(), 300);
    handler.SwitchDisplayFilterOff(); // already off: nothing more
    EXPECT_EQ(curve->GetPointCount(), 300);

    EXPECT_EQ(handler.Handle(raw.data() + 600, 300), 1);
    const auto& points = curve->GetPoints();
    ASSERT_EQ(points.size(), 600u);
    // A lost or doubled sample at the switch would show up as a step other than 4 ms, the spacing
    // at 250 Hz.
    for (std::size_t i = 1; i < points.size(); ++i)
        ASSERT_EQ(points[i].GetHAxisValue() - points[i - 1].GetHAxisValue(), 4) << "at point " << i;
}

TEST(FilterChainTest, ASlowChannelStoresTheLowHalfOfEachRawValueAndDrawsTheRawValue) {
    Scratch scratch;
    const fs::path path = scratch.Root() / "slow.dat";
    QEL::VY7::Buffer::CKXBufferFile file(0, 4096, 0);
    ASSERT_TRUE(file.Open(path, 0x1021));
    Curves curves;
    CKXCurve* curve = curves.Add(nullptr);
    CDataHandler<int> handler;
    handler.SetRate(1);
    handler.SetFile(&file);
    handler.SetCurve(curve);
    handler.EnableRecord(1);
    handler.EnableDisplay(1);
    // The file keeps the low 16 bits, low byte first: 3 * 65536 + 1000 leaves 1000, stored as E8
    // 03, -5 becomes FB FF, and 70000 leaves 4464, stored as 70 11.
    const std::vector<int> raw = {3 * 65536 + 1000, -5, 70000, 123};
    // At a rate of 1 each value is a block of its own, and it is stored and drawn at once, with
    // nothing held back.
    for (const int& value : raw)
        EXPECT_EQ(handler.Handle(&value, 1), 1);
    // Closed before it is read back, so that bytes still waiting in the writer cannot be missing
    // from the comparison.
    file.Close();

    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    const std::vector<unsigned char> expected = {0xE8, 0x03, 0xFB, 0xFF, 0x70, 0x11, 0x7B, 0x00};
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(PointValues(curve), raw);
    // The first point has nothing to connect to and starts a new line; the following ones continue
    // it.
    EXPECT_EQ(curve->GetPoints()[0].IsContinuous(), 0);
    EXPECT_EQ(curve->GetPoints()[1].IsContinuous(), 1);
}

struct PageFilterCase {
    const char* name;
    bool notch;
    bool display;
    int outputs;
};

class PageFilterTest : public testing::TestWithParam<PageFilterCase> {};

// count goes in as the number of samples and comes back as the number of outputs, so the caller
// must use the returned value. The call takes the whole page at once and has no skipped start.
TEST_P(PageFilterTest, StoredSamplesRunTheActiveDisplayFiltersOnly) {
    const PageFilterCase& c = GetParam();
    CDataHandler<unsigned short> handler;
    handler.SetRate(250);
    if (c.notch) {
        ASSERT_TRUE(handler.SwitchNotchOn(kNotch50));
    }
    if (c.display) {
        ASSERT_TRUE(handler.SwitchDisplayFilterOn(0.3 / 125, 35.0 / 125, 101, kBandPass));
    }
    const std::vector<unsigned short> in = StoredSignal(1000);
    // Filled with 7, a value StoredSignal never produces, so that any write to the output can be
    // seen.
    std::vector<unsigned short> out(in.size(), 7);
    int count = static_cast<int>(in.size());
    EXPECT_EQ(handler.Handle(in.data(), out.data(), count), 1);
    EXPECT_EQ(count, c.outputs);

    std::vector<unsigned short> expected = in;
    if (c.notch)
        expected = FilterAtOnce(expected, handler.GetNotch().GetCoefficients(), 71);
    if (c.display)
        expected = FilterAtOnce(expected, handler.GetDisplayFilter().GetCoefficients(), 101);
    if (c.notch || c.display) {
        out.resize(static_cast<std::size_t>(count));
        EXPECT_EQ(out, expected);
    } else {
        // Even then Handle returns 1 and count stays at 1000, so a caller without active filters
        // has to go on using its input.
        EXPECT_EQ(out, std::vector<unsigned short>(in.size(), 7)) << "no filter leaves the output untouched";
    }
}

// Each filter shortens the page by its number of taps, giving 929, 899 and, with both, 828
// outputs.
INSTANTIATE_TEST_SUITE_P(Filters, PageFilterTest,
                         testing::Values(PageFilterCase{"NoFilter", false, false, 1000},
                                         PageFilterCase{"NotchOnly", true, false, 1000 - 71},
                                         PageFilterCase{"DisplayOnly", false, true, 1000 - 101},
                                         PageFilterCase{"NotchAndDisplay", true, true, 1000 - 172}),
                         [](const testing::TestParamInfo<PageFilterCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(FilterChainTest, RawHandlersDoNotFilterPagesAndStoredSamplesAreNeverDcFiltered) {
    CDataHandler<int> raw;
    std::vector<int> in(300, 5), out(300, 0);
    int count = 300;
    // The page form of Handle returns 0 for raw int samples.
    EXPECT_EQ(raw.Handle(in.data(), out.data(), count), 0);

    CRemoveDCFilter<unsigned short, unsigned short> storedDc;
    const std::vector<unsigned short> stored = StoredSignal(50);
    count = 50;
    // For stored samples the DC stage gives a null pointer and sets count to 0, so a caller must
    // check before reading the result.
    EXPECT_EQ(storedDc.Filter(stored.data(), count), nullptr);
    EXPECT_EQ(count, 0);
}

// The same 500 raw values go through the DC stage and through the free functions, which need a
// second buffer between removal and conversion. Both must agree value for value.
TEST(FilterChainTest, TheDcStageAndTheFreeFunctionsGiveWhatSignalPrepGives) {
    const std::vector<int> raw = RawSignal(500);
    CRemoveDCFilter<int, unsigned short> dc;
    dc.SetChannelCode(kEegCode);
    std::vector<unsigned short> chain(500);
    int count = 500;
    ASSERT_EQ(dc.Filter(raw.data(), chain.data(), count), 1);
    EXPECT_EQ(count, 500);

    using namespace QEL::VY7::Common::Filter;
    // Separate from the state inside dc, so both ways start from the same blank history.
    QEL::SignalPrep::CDealParaHandle state;
    std::vector<int> baseFree(500);
    std::vector<unsigned short> viaFunctions(500);
    EXPECT_TRUE(DataRemoveDC(kEegCode, raw.data(), baseFree.data(), 500, state.get()));
    EXPECT_TRUE(DataConvert(kEegCode, baseFree.data(), viaFunctions.data(), 500));
    EXPECT_EQ(chain, viaFunctions);

    std::vector<double> notch(71);
    int order = 0;
    ASSERT_EQ(DataPrep_FirCoeDesign(0, 0, notch.data(), &order, kNotch50), 1);
    std::vector<unsigned short> filtered(500);
    int outputs = 0;
    // outputs receives the number of values produced, and the buffer is cut to it before the
    // comparison because its tail holds no results.
    EXPECT_TRUE(DataFilter(chain.data(), 500, notch.data(), 71, filtered.data(), outputs));
    filtered.resize(static_cast<std::size_t>(outputs));
    EXPECT_EQ(filtered, FilterAtOnce(chain, notch.data(), 71));
}
