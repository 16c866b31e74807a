#include "analysis/panes/TrendRules.h"

#include "analysis/shell/AnalysisMessages.h"

#include <gtest/gtest.h>

#include <set>

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::Panes;

namespace {

TrendInfoRow Row(std::string name, std::string index, std::string type = "-", std::string sub = "-") {
    TrendInfoRow r;
    r.WaveName = r.WaveLabel = std::move(name);
    r.WaveIndex = std::move(index);
    r.EventTypeNumber = std::move(type);
    r.EventSubtypeNumber = std::move(sub);
    r.WaveNumber = "-1";
    return r;
}

TrendSources Channels(std::set<int> main, std::set<int> vtlt, bool vtltOpen = true) {
    TrendSources s;
    s.hasChannel = [main](int c) { return main.count(c) != 0; };
    if (vtltOpen)
        s.hasVtltChannel = [vtlt](int c) { return vtlt.count(c) != 0; };
    return s;
}

} // namespace

TEST(TrendRules, KindOfEachRowFollowsTheFirstMatchingRule) {
    const TrendSources full = Channels({12, 19, 21, 4370}, {66, 67});
    const TrendSources bare = Channels({}, {}, false);
    struct Case {
        TrendInfoRow row;
        const TrendSources* sources;
        TrendKind kind;
    };
    const Case cases[] = {
        {Row("SleepStage", "0"), &bare, TrendKind::SleepStage},
        {Row("Position", "1"), &full, TrendKind::Position},
        {Row("Position", "1"), &bare, TrendKind::EventCount}, // falls through; builder skips "-"
        {Row("SpO2", "2"), &full, TrendKind::Spo2},
        {Row("SpO2", "2"), &bare, TrendKind::EventCount},
        {Row("OSA", "5", "5", "1"), &full, TrendKind::EventCount},
        {Row("PTT", "14"), &full, TrendKind::Ptt},
        {Row("BloodPressure", "15"), &full, TrendKind::BloodPressure},
        {Row("PTT", "14"), &bare, TrendKind::EventCount},
        {Row("STRatio", "16"), &full, TrendKind::StRatio},
        {Row("STValue", "17"), &full, TrendKind::StValue},
        {Row("Vtlt Press", "19"), &full, TrendKind::VtltPressure},
        {Row("Vtlt Press", "19"), &bare, TrendKind::None},
        {Row("Vtlt Leak", "21"), &full, TrendKind::VtltLeak},
        {Row("Vtlt Leak", "21"), &bare, TrendKind::None},
        {Row("Anything", "20", "5", "1"), &full, TrendKind::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseTrendKind(c.row, *c.sources), c.kind) << c.row.WaveName << " " << c.row.WaveIndex;
}

TEST(TrendRules, WholeNumbersOnly) {
    EXPECT_EQ(ParseWholeNumber("12"), 12);
    EXPECT_EQ(ParseWholeNumber(" -1 "), -1);
    EXPECT_FALSE(ParseWholeNumber("-"));
    EXPECT_FALSE(ParseWholeNumber(""));
    EXPECT_FALSE(ParseWholeNumber("3x"));
    EXPECT_FALSE(ParseWholeNumber("1; DROP TABLE x"));
}

TEST(TrendRules, ValueRangesOfTheKinds) {
    EXPECT_EQ(Spo2Range(25670), (ValueRange{70, 100}));
    EXPECT_EQ(PressureRange(7684), (ValueRange{40, 300}));

    struct LeakCase {
        std::string autoAdjust, sensitivity, k, base;
        ValueRange range;
        bool collapsed;
    };
    const LeakCase leaks[] = {
        {"0", "500", "1", "52", {-10, 302}, false},
        {"0", "500", "0", "52", {-10, 302}, false}, // K 0 read as 1
        {"1", "500", "1", "52", {-250, 250}, false},
        {"1", "0", "1", "52", {-1, 1}, true}, // lower reached upper
        {"0", "-40", "1", "0", {-21, -19}, true},
    };
    for (const LeakCase& c : leaks) {
        TrendInfoRow row;
        row.AutoAdjust = c.autoAdjust;
        row.Sensitivity = c.sensitivity;
        row.K = c.k;
        row.BaseValue = c.base;
        bool collapsed = false;
        EXPECT_EQ(LeakRange(row, &collapsed), c.range) << c.autoAdjust << " " << c.sensitivity << " " << c.k;
        EXPECT_EQ(collapsed, c.collapsed);
    }

    EXPECT_EQ(CountRange({}), (ValueRange{0, 5}));
    EXPECT_EQ(CountRange({{1, 3}, {2, 9}, {3, 12}}), (ValueRange{0, 14}));
    EXPECT_EQ(CountRange({{1, 5}}), (ValueRange{0, 5}));
}

TEST(TrendRules, OnePositionFunctionForStagesAndBars) {
    // A recording whose first stored second is device second 0.
    const TrendTimeBase time(0);
    EXPECT_EQ(time.EpochBar(1), 28000);
    EXPECT_EQ(time.EpochBar(7), 30000 * 7 - 2000);
    EXPECT_EQ(time.EpochStart(1), -2000);
    EXPECT_EQ(time.EpochStart(2), time.EpochBar(1)); // epoch n ends where its bar stands
    EXPECT_EQ(time.DeviceToX(5000), 3000);
    const TrendTimeBase later(10000);
    EXPECT_EQ(later.EpochBar(1), 38000);
}

TEST(TrendRules, MessagesReloadTheirTrendsInOrder) {
    using T = std::vector<ReloadTarget>;
    struct Case {
        unsigned message;
        long long w, l;
        T targets;
    };
    const T resp = {{5, 1, 5}, {5, 2, 6}, {5, 3, 7}, {5, 4, 8}, {5, 8, 18}};
    const Case cases[] = {
        {UWM_TREND_EVENTS_CHANGED, 5, 3, resp},
        {UWM_TREND_UPDATE_RESPIRATION, 0, 0, resp},
        {UWM_TREND_EVENTS_CHANGED, 8, 3, {}},
        {UWM_TREND_EVENTS_CHANGED, 8, 1, {{8, 1, 10}}},
        {UWM_TREND_EVENTS_CHANGED, 8, 2, {{8, 2, 11}}},
        {UWM_TREND_EVENTS_CHANGED, 8, -1, {{8, 1, 10}, {8, 2, 11}}},
        {UWM_TREND_UPDATE_LEG, -1, 2, {{8, 2, 11}}},
        {UWM_TREND_UPDATE_LEG, 1, -1, {{8, 1, 10}}},
        {UWM_TREND_UPDATE_LEG, 1, 2, {{8, 1, 10}, {8, 2, 11}}},
        {UWM_TREND_UPDATE_SPO2, 0, 0, {{4, 1, 3}}},
        {UWM_TREND_UPDATE_SNORE, 0, 0, {{6, 1, 4}}},
        {UWM_TREND_UPDATE_AROUSAL, 0, 0, {{3, 1, 9}}},
        {UWM_TREND_UPDATE_ECG, 0, 0, {{7, 1, 13}, {7, 2, 12}}},
        {UWM_TREND_EVENTS_CHANGED, 7, 99, {{7, 1, 13}, {7, 2, 12}}},
        {UWM_TREND_EVENTS_CHANGED, 1, 0, {}},
        {UWM_TREND_EVENTS_CHANGED, 10, 0, {}},
        {UWM_TREND_BKCOLOR, 5, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReloadTargets(c.message, c.w, c.l), c.targets)
            << std::hex << c.message << std::dec << " " << c.w << " " << c.l;
}

TEST(TrendRules, PictureNamesAreOneSafeComponent) {
    const std::pair<std::string, std::string> cases[] = {
        {"SpO2Event", "SpO2Event"},
        {"Vtlt Press", "Vtlt Press"},
        {"../x", "___x"},
        {"..", "__"},
        {"a/b\\c", "a_b_c"},
        {"a:b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h"},
        {std::string("tab\there\x01", 9), "tab_here_"},
        {"", "_"},
        {".", "_"},
        {"name.", "name_"},
    };
    for (const auto& [label, name] : cases)
        EXPECT_EQ(SafePictureName(label), name) << label;
    const std::string longName = SafePictureName(std::string(1000, 'a'));
    EXPECT_LE(longName.size(), 200u);
    // Cut on a character boundary: "é" is two bytes.
    std::string accents;
    for (int i = 0; i < 150; ++i)
        accents += "\xC3\xA9";
    const std::string cut = SafePictureName(accents);
    EXPECT_EQ(cut.size() % 2, 0u);
    EXPECT_LE(cut.size(), 200u);
}
