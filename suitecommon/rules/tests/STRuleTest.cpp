// The ST-segment page's logic: the measuring points, the QRS count, and the
// beat preview's request, indexes and samples against a small recording.

#include "suitecommon/rules/CECGSTRuleLogic.h"
#include "suitecommon/rules/tests/RuleTestSupport.h"

#include "buffer/CKXBuffer.h"
#include "foundation/devicemodels/DeviceModels.h"

#include <gtest/gtest.h>

using namespace QEL::VY7::Common::Rules;
using QEL::VY7::Buffer::CKXBuffer;
using RuleTest::RuleStudy;

namespace {

using L = CECGSTRuleLogic;

// The logic is handed the addresses of the study's rules, handler and surface, so the study must
// outlive the page. Load runs in the constructor; whatever the page should start from has to be in
// the rules before.
struct Page {
    explicit Page(RuleStudy& study)
        : logic(kDeviceJ8Pro, study.Db(), &study.rules, &study.handler, &study.surface) {
        logic.Load();
    }
    L logic;
};

} // namespace

TEST(ECGSTRulePage, TheRuleSelectsItsQrsEntryAndShowsItsPoints) {
    // For counts from 8 to 23 the expected index equals qrs / 4 - 2 in whole numbers: 10 gives 0,
    // 16 gives 2 and 23 gives 3. The counts 4 and 24 lie outside and select no entry.
    const struct {
        int qrs;
        int index;
    } cases[] = {{8, 0}, {10, 0}, {12, 1}, {16, 2}, {20, 3}, {23, 3}, {24, -1}, {4, -1}};
    // Nothing is written, so the cases share one study.
    RuleStudy shared(kDeviceJ8Pro);
    ASSERT_TRUE(shared.IsReady());
    shared.CountWritesTo("RuleEcgSTTable");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qrs);
        RuleStudy& study = shared;
        // Changed in memory only and before the page is built, because the page takes the count
        // from the loaded rules. The row in the table keeps its 8, which the query at the end
        // confirms.
        study.rules.m_ruleEcgST.QRS_Num = c.qrs;
        Page page(study);
        EXPECT_EQ(page.logic.QrsIndex(), c.index);
        EXPECT_FALSE(page.logic.HasChanged());
        // Not rewritten unless the user changes something.
        ASSERT_TRUE(page.logic.Apply());
        EXPECT_EQ(study.WritesTo("RuleEcgSTTable"), 0);
        // A count between two entries, such as 10, must not be rounded to its entry's value by an
        // Apply without changes.
        EXPECT_EQ(study.rules.m_ruleEcgST.QRS_Num, c.qrs);
    }
    shared.rules.m_ruleEcgST.QRS_Num = 8;
    Page page(shared);
    const std::pair<L::Point, const char*> points[] = {
        {L::I, "-75"}, {L::J, "69"}, {L::ST, "132"}, {L::K, "171"}};
    for (const auto& [point, text] : points)
        EXPECT_EQ(page.logic.Text(point), text);
    EXPECT_EQ(shared.Query("SELECT QRS_Num FROM RuleEcgSTTable"), std::vector<std::string>{"8"});
}

TEST(ECGSTRulePage, PointsMustBeWholeMillisecondsWithinHalfASecond) {
    // Accepted are digits with an optional leading minus, from -500 to 500. "+5", "5-" and "1.5"
    // fail by their form and "501" by its size, while "-0" and "007" pass although they are
    // unusual spellings.
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {{"600", false}, {"-501", false}, {"501", false}, {"", false}, {"5-", false}, {"+5", false},
                 {"1.5", false}, {"-500", true},  {"500", true},  {"0", true}, {"-0", true},  {"007", true}};
    RuleStudy study(kDeviceJ8Pro);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // One study serves all cases, so what the previous case showed has to go before index 0 is
        // looked at again.
        study.surface.balloons.clear();
        study.surface.titles.clear();
        Page page(study);
        page.logic.SetText(L::ST, c.text);
        int value = 0;
        // CheckPoint and Check may each show a balloon for the same text, which is why the test
        // looks at the first one and does not count them.
        EXPECT_EQ(page.logic.CheckPoint(L::ST, value), c.accepted);
        EXPECT_EQ(page.logic.Check(), c.accepted);
        if (!c.accepted) {
            ASSERT_FALSE(study.surface.balloons.empty());
            // The edits follow the order I, J, ST, K, so ST is two after the first.
            EXPECT_EQ(study.surface.balloons[0].target, L::kFirstPointEdit + 2);
            EXPECT_EQ(study.surface.balloons[0].key, "ANALYSIS_EFFECTIVE_INTERVAL");
            EXPECT_EQ(study.surface.balloons[0].detail, "[-500, 500]");
            EXPECT_EQ(study.surface.titles[0], "");
        }
    }
}

TEST(ECGSTRulePage, ADraggedLabelWritesItsEditAndApplyStoresIt) {
    RuleStudy study(kDeviceJ8Pro);
    Page page(study);
    // Labels count from 1, unlike the edits: 4 is K, while 0 and 5 belong to no point and must be
    // turned down.
    EXPECT_FALSE(page.logic.OnLabelMoved(5, 10));
    EXPECT_FALSE(page.logic.OnLabelMoved(0, 10));
    ASSERT_TRUE(page.logic.OnLabelMoved(4, 200));
    EXPECT_EQ(page.logic.Text(L::K), "200");
    EXPECT_EQ(page.logic.Text(L::I), "-75");
    EXPECT_TRUE(page.logic.HasChanged());
    // Entry 3 stands for a count of 20, the first number in the stored row below.
    page.logic.SelectQrs(3);
    ASSERT_TRUE(page.logic.Apply());
    EXPECT_EQ(study.Query("SELECT QRS_Num, ST_I, ST_J, ST_ST, ST_K FROM RuleEcgSTTable"),
              std::vector<std::string>{"20|-75|69|132|200"});
    EXPECT_EQ(study.rules.m_ruleEcgST.ST_K, 200);
    // Changed measuring points send neither a display nor a wave event.
    EXPECT_TRUE(study.handler.calls.empty());
    EXPECT_FALSE(page.logic.HasChanged());
}

// The limit lies at 16 R waves: 15 are still too few, and a study with none gets a warning of its
// own.
TEST(ECGSTRulePage, TooFewRWavesAreReportedOnce) {
    const struct {
        int count;
        const char* warning;
    } cases[] = {{0, "ANALYSIS_R_WAVE_NOT_ANALYSED"},
                 {12, "ANALYSIS_R_WAVE_NUMBER_IS_NOT_ENOUGH"},
                 {15, "ANALYSIS_R_WAVE_NUMBER_IS_NOT_ENOUGH"},
                 {16, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        RuleStudy study(kDeviceJ8Pro);
        if (c.count > 0)
            study.AddRWaves(c.count, 250, 1000);
        Page page(study);
        int r = 0;
        EXPECT_EQ(page.logic.PreviewRWave(r), c.warning == nullptr);
        // The second request gives the same answer, but the list of warnings below may still hold
        // only one entry.
        EXPECT_EQ(page.logic.PreviewRWave(r), c.warning == nullptr);
        if (c.warning != nullptr) {
            EXPECT_EQ(study.surface.warnings, std::vector<std::string>{c.warning});
        } else {
            EXPECT_TRUE(study.surface.warnings.empty());
            // The preview takes the sixth wave: 250 + 5 * 1000 = 5250 ms.
            EXPECT_EQ(r, 5250);
        }
        // The edits still work.
        page.logic.SetText(L::J, "80");
        EXPECT_TRUE(page.logic.Check());
    }
}

TEST(ECGSTRulePage, ThePreviewStepsByTheChannelRateWithinTheReturnedSamples) {
    // With R at 1250 ms the curve runs from 750 to 1750 ms. That is widened to whole seconds, 0 to
    // 2000, and requested two seconds later, 2000 to 4000. The first index is 750 ms into the
    // block: at 250 Hz that is 187.5, cut to 187. With R at 1750 ms the block starts at 1000, so
    // 250 ms remain and 62.5 becomes 62.
    const struct {
        int r;
        int frequency;
        int s, e, requestStart, requestEnd, first;
        std::size_t points;
        int step;
    } cases[] = {
        {1250, 250, 0, 2000, 2000, 4000, 187, 251, 4}, {1750, 250, 1000, 3000, 3000, 5000, 62, 251, 4},
        {1250, 500, 0, 2000, 2000, 4000, 375, 501, 2}, {1250, 200, 0, 2000, 2000, 4000, 150, 201, 5},
        {300, 250, 0, 1000, 2000, 3000, -50, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.r) + " at " + std::to_string(c.frequency));
        const STPreviewPlan plan = L::PlanPreview(c.r, c.frequency);
        EXPECT_EQ(plan.s, c.s);
        EXPECT_EQ(plan.e, c.e);
        EXPECT_EQ(plan.requestStart, c.requestStart);
        EXPECT_EQ(plan.requestEnd, c.requestEnd);
        EXPECT_EQ(plan.first, c.first);
        std::vector<std::uint16_t> data(static_cast<std::size_t>(c.frequency) * 2);
        // Each sample is 1000 plus its index, so a value on the curve tells which sample it came
        // from.
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint16_t>(1000 + i);
        const STPreviewCurve curve = L::BuildPreview(plan, data.data(), static_cast<int>(data.size()));
        // Both ends count: one second in steps of 4 ms is 250 intervals and 251 points.
        ASSERT_EQ(curve.points.size(), c.points);
        // With R at 300 ms the curve would begin 200 ms before the block, at index -50. It stays
        // empty, and front and back must not be called on it.
        if (c.points == 0)
            continue;
        EXPECT_EQ(curve.points.front(), std::make_pair(-500, 1000 + c.first));
        EXPECT_EQ(curve.points.back().first, 500);
        EXPECT_EQ(curve.points[1].first - curve.points[0].first, c.step);
        // The scale leaves 1000 on either side of the curve. For first = 187 at 250 Hz the samples
        // run from 1187 to 1437, which gives 187 to 2437.
        EXPECT_EQ(curve.low, 1000 + c.first - 1000);
        EXPECT_EQ(curve.high, curve.points.back().second + 1000);
        // Fewer samples than the second needs: the curve stops at the last one.
        const int short_count = c.first + 10;
        EXPECT_EQ(L::BuildPreview(plan, data.data(), short_count).points.size(), 10u);
    }
    // A flat beat gets the whole range.
    const std::vector<std::uint16_t> flat(600, 7);
    const STPreviewCurve curve = L::BuildPreview(L::PlanPreview(1250, 250), flat.data(), 600);
    EXPECT_EQ(curve.low, 0);
    // The full range of an unsigned 16-bit sample.
    EXPECT_EQ(curve.high, 65535);
}

TEST(ECGSTRulePage, ThePreviewReadsTheEcgOfTheRecordingTwoSecondsOnFromTheRWaves) {
    RuleStudy study(kDeviceJ8Pro);
    // A first page is needed only to learn the channel and its rate, since the recording has to be
    // written to match before the preview can read it.
    Page probe(study);
    const int wave = probe.logic.PreviewChannel();
    ASSERT_GE(wave, 0);
    const int frequency = probe.logic.ChannelFrequency(wave, nullptr);
    ASSERT_GT(frequency, 0);
    // R waves every second from 250 ms: the sixth lies at 5250 ms (review axis).
    study.AddRWaves(16, 250, 1000);

    // Twelve seconds are enough: with R at 5250 ms the request covers device time 6000 to 8000 ms.
    const auto folder = study.WriteRecording(wave, frequency, 12);
    CKXBuffer recording(60, 0, 0);
    ASSERT_EQ(recording.Open(folder, CKXBuffer::kModeRead, nullptr, 0), 1);
    Page page(study);
    STPreviewCurve curve;
    ASSERT_TRUE(page.logic.LoadPreview(&recording, curve));
    ASSERT_EQ(curve.points.size(), static_cast<std::size_t>(frequency) + 1);
    // 500 ms before R = 4750 ms review axis = 6750 ms device time.
    EXPECT_EQ(curve.points.front(), std::make_pair(-500, 6000 + 750 * frequency / 1000));
    // 500 ms after R is 7750 ms of device time, so second 7. At 250 Hz that would be sample 187
    // with the value 7187.
    EXPECT_EQ(curve.points.back(), std::make_pair(500, 7000 + 750 * frequency / 1000));
    EXPECT_TRUE(study.surface.warnings.empty());
}
