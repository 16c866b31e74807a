/*
 * Checks the channel sets from their definitions outward: raw ranges, value texts, K factors,
 * default loading and view filters. The table-driven tests build a ChannelInfo by hand and compare
 * one call's result with numbers worked out beforehand. The loading tests go through the
 * program-wide folders and language pack instead, so they swap these shared pointers in and put
 * the earlier ones back before their own objects die. Filter tests design the expected
 * coefficients again and compare them with those held by the channel's handler.
 */
#include "foundation/devicemodels/DeviceModels.h"
#include "suitecommon/channels/CVY7ChannelHistory.h"
#include "suitecommon/channels/CVY7ChannelRealtime.h"

#include "comm/devproto/VY7DeviceBlocks.h"
#include "platform/langpack/CQelLangPack.h"
#include "signalprep/SignalPrep.h"
#include "studystore/CJ8ProChannelInfoDao.h"
#include "suitecommon/channels/tests/ChannelTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace ChannelTest;

namespace {

// A marker outside the ranges expected below; finding it again proves that GetDigitalRange left
// its outputs alone.
constexpr int kUntouched = -424242;

// The rate of 250 is only a filler here, as the range and text cases vary the scaling fields and
// the code, not the rate.
ChannelInfo Scaled(int code, int sensitivity, double k, int base, double zoom = 1.0, const char* unit = "-") {
    ChannelInfo info = Definition(code, 250);
    info.Sensitivity = sensitivity;
    info.K = k;
    info.BaseValue = base;
    info.Zoom = zoom;
    info.DataUnit = unit;
    return info;
}

// A result of 0 does not by itself mean failure: the channels with fixed ranges return 0 and still
// fill in low and high. Only kUntouched in both fields says that no range was given.
struct RangeCase {
    const char* name;
    ChannelInfo info;
    double zoom;
    int result;
    int low;
    int high;
};

class DigitalRangeTest : public testing::TestWithParam<RangeCase> {};

} // namespace

TEST_P(DigitalRangeTest, GivesTheRawRangeAChannelShowsAtAZoom) {
    const RangeCase& c = GetParam();
    CVY7ChannelRealtime set;
    int low = kUntouched;
    int high = kUntouched;
    // Both outputs are checked whatever the result, because a call returning 0 may or may not have
    // written them.
    EXPECT_EQ(set.GetDigitalRange(&c.info, c.zoom, low, high), c.result);
    EXPECT_EQ(low, c.low);
    EXPECT_EQ(high, c.high);
}

// Sensitivity 100 at K 0.5 spans 200 raw units at zoom 1, 2 at zoom 100 and 1 at zoom 200, where
// half the span truncates to 0 and no range is left. With base 32768 and K 1 the span of 100 lies
// evenly around the base, from 32718 to 32818. The fixed channels ignore their sensitivity, base
// and zoom, as the odd values in their rows show.
INSTANTIATE_TEST_SUITE_P(
    Channels, DigitalRangeTest,
    testing::Values(
        RangeCase{"EegAtZoom1", Scaled(1025, 100, 0.5, 0), 1, 1, -99, 100},
        RangeCase{"EegAtZoom100", Scaled(1025, 100, 0.5, 0), 100, 1, 0, 1},
        RangeCase{"EegAtZoom200", Scaled(1025, 100, 0.5, 0), 200, 0, kUntouched, kUntouched},
        RangeCase{"AroundTheBaseValue", Scaled(1025, 100, 1.0, 32768), 1, 1, 32718, 32818},
        RangeCase{"SpO2IsFixed", Scaled(21, -1, 1.0, 0), 7, 0, 70, 100},
        RangeCase{"VentilatorLeakIsFixed", Scaled(66, 500, 1.0, 52), 1, 0, -10, 50},
        // Signed flow whatever an unsigned flow's row says.
        RangeCase{"VentilatorFlowIsCentredOnZero", Scaled(65, 200, 1.0, 532), 1, 0, -600, 600},
        RangeCase{"VentilatorPressureHoldsTheDevicesRange", Scaled(67, -1, 1.0, 168), 1, 0, 40, 300},
        RangeCase{"NoKFactor", Scaled(1025, 100, 0.0, 0), 1, 0, kUntouched, kUntouched},
        RangeCase{"BeyondThe24BitPoints", Scaled(1025, 100000000, 1.0, 0), 1, 0, kUntouched, kUntouched},
        RangeCase{"ZoomOfZero", Scaled(1025, 100, 0.5, 0), 0, 0, kUntouched, kUntouched}),
    [](const testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

namespace {

enum class TextOf { Caption, Value, Difference };

// Value uses only a, Difference uses both a and b, and Caption uses neither, so the unused numbers
// are left at 0.
struct TextCase {
    const char* name;
    ChannelInfo info;
    TextOf what;
    int a;
    int b;
    const char* expected; // a language key when it starts with "daq_"
};

class PhysicalValueTest : public testing::TestWithParam<TextCase> {};

} // namespace

TEST_P(PhysicalValueTest, TurnsStoredValuesIntoTexts) {
    const TextCase& c = GetParam();
    QEL::LANGPACK::CQelLangPack lang;
    ASSERT_EQ(lang.LoadFile(fs::path(SUITE_SOURCE_DIR) / "resources/lang/English.lang"), 1);
    // Both pointers are read before the module is set up anew, since afterwards the earlier pack
    // could no longer be asked for.
    QEL::VY7::Common::CAppPath* previous = QEL::VY7::Common::GetCommonAppPath();
    QEL::LANGPACK::CQelLangPack* previousLang = QEL::VY7::Common::GetCommonLangPack();
    QEL::VY7::Common::InitCommonModule(&lang, previous);

    CVY7ChannelRealtime set;
    // Starts non-empty so that the cases expecting an empty text pass only if the call really
    // clears the string.
    std::string text = "old";
    switch (c.what) {
        case TextOf::Caption:
            EXPECT_EQ(set.GetPhysicalValue(&c.info, text), 1);
            break;
        case TextOf::Value:
            EXPECT_EQ(set.GetPhysicalValue(&c.info, c.a, text), 1);
            break;
        case TextOf::Difference:
            EXPECT_EQ(set.GetPhysicalValue(&c.info, c.a, c.b, text), 1);
            break;
    }
    // rfind with position 0 looks at the start of the string only, which makes it a prefix test.
    // Keys are looked up in the loaded pack, so a reworded translation does not break the case.
    const std::string expected =
        std::string(c.expected).rfind("daq_", 0) == 0 ? lang[c.expected] : c.expected;
    EXPECT_EQ(text, expected);
    // Had the lookup handed back the key itself on both sides, the comparison above would still
    // hold; this check rules that out.
    EXPECT_NE(text.rfind("daq_", 0), 0u) << "the English text exists";
    // The pack is a local object, so the module must stop pointing to it before the test returns.
    QEL::VY7::Common::InitCommonModule(previousLang, previous);
}

INSTANTIATE_TEST_SUITE_P(
    Channels, PhysicalValueTest,
    testing::Values(
        TextCase{"EegSampleInMicrovolts", Scaled(1025, 100, 0.25, 100), TextOf::Value, 150, 0, "12.50 uV"},
        TextCase{"EegSampleInMillivolts", Scaled(1025, 100, 30, 100), TextOf::Value, 150, 0, "1.50 mV"},
        TextCase{"PositionThreeIsUnsure", Scaled(19, -1, 1, 0), TextOf::Value, 3, 0,
                 "daq_curve_position_unsure"},
        TextCase{"PositionTwoIsSupine", Scaled(19, -1, 1, 0), TextOf::Value, 2, 0,
                 "daq_curve_position_supine"},
        TextCase{"SpO2SampleIsWhole", Scaled(21, -1, 1, 0, 1, "%"), TextOf::Value, 95, 0, "95"},
        TextCase{"CpapSampleInTenths", Scaled(16, -1, 1, 0, 1, "hPa"), TextOf::Value, 123, 0, "12.3hPa"},
        TextCase{"FlowSampleHasNoText", Scaled(6, 1280, 1, 0), TextOf::Value, 123, 0, ""},
        TextCase{"BatteryValueIsElectrical", Scaled(30, 1, 10, 0, 1, "%"), TextOf::Value, 5, 0, "50.00 uV"},
        TextCase{"EegDifference", Scaled(1025, 100, 2, 0), TextOf::Difference, 10, -30, "80.00 uV"},
        TextCase{"SpO2DifferenceWithUnit", Scaled(21, -1, 1, 0, 1, "%"), TextOf::Difference, 90, 95, "5%"},
        TextCase{"PositionDifferenceHasNoText", Scaled(19, -1, 1, 0), TextOf::Difference, 1, 2, ""},
        TextCase{"EegCaption", Scaled(1025, 100, 1, 0, 2), TextOf::Caption, 0, 0, "50.00 uV"},
        TextCase{"EcgCaptionInMillivolts", Scaled(4370, 1600, 1, 0), TextOf::Caption, 0, 0, "1.60 mV"},
        TextCase{"FlowCaptionIsWhole", Scaled(6, 1280, 1, 0, 3), TextOf::Caption, 0, 0, "426"},
        TextCase{"SpO2CaptionIsTheUnit", Scaled(21, -1, 1, 0, 25670, "%"), TextOf::Caption, 0, 0, "%"}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// A mask of 0 is a proper expectation for one model here, and two models share the same mask, so
// neither case points to a slip in the table.
TEST(ChannelModelTest, ImpedanceElectrodesFollowTheModel) {
    const std::vector<std::pair<unsigned, std::uint64_t>> models = {{kDeviceJ8, 0},
                                                                    {kDeviceJ8Plus, 0x370000},
                                                                    {kDeviceJ8Elite, 0xE3F0F},
                                                                    {kDeviceJ8Pro, 0x5CFFFFF},
                                                                    {kDeviceRQ600A, 0x5CFFFFF}};
    for (const auto& [model, mask] : models)
        EXPECT_EQ(CVY7Channel::GetImpedanceElectrodesFlag(model), mask) << std::hex << model;
}

TEST(ChannelModelTest, KValuesComeFromTheRecordersFactorsTimesTheZoomGroup) {
    CVY7ChannelRealtime set;
    std::vector<ChannelInfo> definitions;
    // Code 21 is included as a channel that no factor reaches; its K has to stay at 1.0.
    for (int code : {16, 18, 6, 7, 8, 27, 26, 1025, 2306, 3083, 3342, 4370, 12, 21})
        definitions.push_back(Definition(code, 50));
    set.LoadChannels(definitions);
    QEL::VY7::Device::_IndexItemD record;
    // Each factor differs, so a channel reading the wrong slot is noticed, and halves are exact in
    // float, which lets the products be compared without tolerance.
    for (int i = 0; i < QEL::VY7::Device::_IndexItemD::kCount; ++i)
        record.factors[i] = 0.5f + static_cast<float>(i);
    set.UpdateChannelKValue(nullptr);
    EXPECT_DOUBLE_EQ(set.GetChannelInfo(16)->K, 1.0) << "no record changes nothing";
    set.UpdateChannelKValue(&record);
    // The whole part of an expected K tells the slot: 6.5 for 1025 means factors[6]. Codes 7 and 8
    // share slot 3, and 4370 takes slot 10 with a further multiplier of 8, giving 84.
    const std::vector<std::pair<int, double>> expected = {
        {16, 0.5},   {18, 1.5},   {6, 2.5},    {7, 3.5},    {8, 3.5},         {27, 4.5},  {26, 5.5},
        {1025, 6.5}, {2306, 7.5}, {3083, 8.5}, {3342, 9.5}, {4370, 10.5 * 8}, {12, 12.5}, {21, 1.0}};
    for (const auto& [code, k] : expected)
        EXPECT_DOUBLE_EQ(set.GetChannelInfo(static_cast<std::uint32_t>(code))->K, k) << "channel " << code;
}

TEST(ChannelModelTest, LoadsTheModelsDefaultChannelsFromTheSystemDatabase) {
    Scratch scratch;
    // Has to exist before the sets load, because it creates the tables and registers the folders
    // through which they are found.
    SystemDatabase database(scratch.Root());
    ASSERT_TRUE(database.IsReady());
    QEL::VY7::DAL::CJ8ProChannelInfoDao dao(scratch.Root() / "documents" / "Kestrov Files" / "SysDB");
    QEL::VY7::Entity::ChannelInfoMap rows;
    // These rows, read directly through the dao, are the yardstick for what both sets load on
    // their own.
    ASSERT_TRUE(dao.GetAllChnnelInfo(rows));

    CVY7ChannelRealtime live;
    EXPECT_EQ(live.LoadAllChannel(kDeviceJ8Pro), 1);
    CVY7ChannelHistory recorded;
    EXPECT_EQ(recorded.LoadAllChannel(kDeviceJ8Pro), 1);
    for (const auto& [code, row] : rows) {
        const auto c = static_cast<std::uint32_t>(code);
        ASSERT_NE(live.GetChannelInfo(c), nullptr) << code;
        EXPECT_EQ(live.GetChannelInfo(c)->WaveSampleFrequency, row->WaveSampleFrequency);
        const auto* buffer = live.GetChannelByID(c);
        ASSERT_NE(buffer, nullptr) << code;
        const int rate = row->WaveSampleFrequency;
        // A 250 Hz channel gets 65569 places and batches of 150 samples, a 50 Hz channel 65536 and
        // 30, and slower ones handle a single sample at a time.
        EXPECT_EQ(buffer->capacity, rate > 50 ? 65569 : rate == 50 ? 65536 : 1) << code;
        EXPECT_EQ(buffer->batch, rate > 50 ? rate * 6 / 10 : rate == 50 ? 30 : 1) << code;
        EXPECT_EQ(buffer->handler.IsNotchOn(), rate >= 50 && row->NotchFilterFlagCurrent == 1) << code;
        // A negative cutoff counts as not set, so one edge of 0 or more is enough to turn the
        // filter on, provided the channel reaches 50 Hz.
        EXPECT_EQ(buffer->handler.IsDisplayFilterOn(),
                  rate >= 50 && (row->LowPassFrequencyCurrent >= 0 || row->HighPassFrequencyCurrent >= 0))
            << code;
        const auto* page = recorded.GetChannelByID(c);
        ASSERT_NE(page, nullptr) << code;
        // Recorded pages are sized in time, 1803 seconds at the channel's own rate, so 250 Hz
        // needs 450750 places.
        EXPECT_EQ(page->capacity, rate * 1803) << code;
        EXPECT_EQ(page->ready, 1);
        EXPECT_FALSE(page->handler.IsCompensationOn()) << code << ": stored samples come at their times";
        EXPECT_EQ(live.GetStoredSampleShift(c), rate > 50 ? 16 : 0) << code;
        EXPECT_FALSE(page->handler.IsConversionOn());
    }
    // Asked twice on purpose: a lookup that inserted an empty entry would answer null the first
    // time and find that entry the second.
    EXPECT_EQ(live.GetChannelInfo(4), nullptr) << "a lookup adds nothing";
    EXPECT_EQ(live.GetChannelInfo(4), nullptr);

    CVY7ChannelRealtime other;
    EXPECT_EQ(other.LoadAllChannel(kDeviceRQ1000C), 1);
    EXPECT_EQ(other.GetChannelByID(static_cast<std::uint32_t>(rows.begin()->first)), nullptr)
        << "models outside the J8 family have no channels here";
}

// LoadAllChannel returns 1 here too, so its result cannot tell a caller whether channels were
// found; that takes a lookup. The database path must still not exist afterwards, since merely
// opening a database can create its file.
TEST(ChannelModelTest, WithoutTheSystemDatabaseNothingIsLoadedAndNoFileIsMade) {
    Scratch scratch;
    QEL::VY7::Common::CAppPath appPath(scratch.Root() / "app", "Analysis", scratch.Root() / "data",
                                       scratch.Root() / "documents", true);
    QEL::VY7::Common::CAppPath* previous = QEL::VY7::Common::GetCommonAppPath();
    QEL::VY7::Common::InitCommonModule(QEL::VY7::Common::GetCommonLangPack(), &appPath);
    CVY7ChannelRealtime set;
    EXPECT_EQ(set.LoadAllChannel(kDeviceJ8Pro), 1);
    EXPECT_EQ(set.GetChannelInfo(1025), nullptr);
    EXPECT_FALSE(fs::exists(appPath.GetSysDBPath()));
    // appPath is local to this test, so the earlier folders go back in before it is destroyed.
    QEL::VY7::Common::InitCommonModule(QEL::VY7::Common::GetCommonLangPack(), previous);
}

namespace {

// The first group of fields is what the user picks, the second what the handler should then hold.
// Edges are given as fractions of half the rate, and kinds are the design numbers 9 and 10 for the
// notches, 0 for low-pass and 2 for band-pass.
struct ViewFilterCase {
    const char* name;
    int rate;
    std::optional<double> lowPass;
    std::optional<double> highPass;
    int notch;
    int mains;
    int notchKind;   // 0: notch off
    int displayKind; // -1: display filter off
    double lowEdge;
    double highEdge;
    int order;
};

class ViewFilterTest : public testing::TestWithParam<ViewFilterCase> {};

} // namespace

TEST_P(ViewFilterTest, RebuildsTheChannelsNotchAndDisplayFilter) {
    const ViewFilterCase& c = GetParam();
    CVY7ChannelHistory set;
    set.LoadChannels({Definition(1025, c.rate)});
    // An empty optional becomes a null pointer, which stands for a cutoff the user has not chosen.
    set.OnViewFilterChange(1025, c.lowPass ? &*c.lowPass : nullptr, c.highPass ? &*c.highPass : nullptr,
                           c.notch, c.mains);
    const auto& handler = set.GetChannelByID(1025)->handler;
    ASSERT_EQ(handler.IsNotchOn(), c.notchKind != 0);
    if (c.notchKind != 0) {
        std::vector<double> notch(71);
        int order = 0;
        // Designing the same notch kind afresh gives the 71 coefficients the handler should hold,
        // so a wrong mains choice shows up even though the notch is on.
        DataPrep_FirCoeDesign(0, 0, notch.data(), &order, c.notchKind);
        EXPECT_TRUE(std::equal(notch.begin(), notch.end(), handler.GetNotch().GetCoefficients()));
    }
    ASSERT_EQ(handler.IsDisplayFilterOn(), c.displayKind >= 0);
    if (c.displayKind < 0)
        return;
    // Checked before the coefficients, because std::equal reads as many values from the handler as
    // the expected design has.
    ASSERT_EQ(handler.GetDisplayFilter().GetOrder(), c.order);
    std::vector<double> expected(static_cast<std::size_t>(c.order));
    int order = c.order;
    ASSERT_TRUE(DataPrep_FirCoeDesign(c.lowEdge, c.highEdge, expected.data(), &order, c.displayKind));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), handler.GetDisplayFilter().GetCoefficients()));
}

// At 250 Hz half the rate is 125, so 0.3 Hz becomes 0.0024 and 35 Hz becomes 0.28. The tap count
// is 101 at 250 Hz and 25 at 50 Hz; other rates use half the rate, plus one if that is even, so
// 200 Hz gives 101 and 100 Hz gives 51.
INSTANTIATE_TEST_SUITE_P(
    Channels, ViewFilterTest,
    testing::Values(
        ViewFilterCase{"HighPassOnlyAt250Hz", 250, std::nullopt, 0.3, 0, 50, 0, 2, 0.3 / 125, 1.0, 101},
        ViewFilterCase{"BandPassWith60HzNotch", 250, 35.0, 0.3, 1, 60, 10, 2, 0.3 / 125, 35.0 / 125, 101},
        ViewFilterCase{"LowPassAt50Hz", 50, 15.0, std::nullopt, 1, 50, 9, 0, 0.0, 15.0 / 25, 25},
        ViewFilterCase{"OddHalfRate", 200, 35.0, std::nullopt, 0, 50, 0, 0, 0.0, 35.0 / 100, 101},
        ViewFilterCase{"EvenHalfRateAddsATap", 100, 35.0, std::nullopt, 0, 50, 0, 0, 0.0, 35.0 / 50, 51},
        ViewFilterCase{"NotchOnly", 250, std::nullopt, std::nullopt, 1, 50, 9, -1, 0, 0, 0},
        ViewFilterCase{"OtherMainsSwitchTheNotchOff", 250, std::nullopt, std::nullopt, 1, 55, 0, -1, 0, 0,
                       0}),
    [](const testing::TestParamInfo<ViewFilterCase>& info) { return std::string(info.param.name); });
