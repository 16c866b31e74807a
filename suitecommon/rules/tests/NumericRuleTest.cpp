// The numeric rule pages' logic (respiration, SpO2 desaturation, leg
// movement, ECG events) against analysis databases of each model.

#include "suitecommon/rules/CECGEventRuleLogic.h"
#include "suitecommon/rules/CPLMEventRuleLogic.h"
#include "suitecommon/rules/CRespiratoryRuleLogic.h"
#include "suitecommon/rules/CSpO2DesatRuleLogic.h"
#include "suitecommon/rules/tests/RuleTestSupport.h"

#include "foundation/devicemodels/DeviceModels.h"
#include "platform/langpack/CLangPackHelper.h"
#include "platform/langpack/CQelLangPack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace QEL::VY7::Common::Rules;
using RuleTest::HandlerCall;
using RuleTest::RuleStudy;

namespace {

// Builds the logic on the study's database, rules, handler and surface and loads it at once, so
// edits start from loaded values. The logic is given addresses inside the study, so the study has
// to be declared before the page and outlive it. A new page per table case also drops the edits of
// the case before.
template <typename Logic>
struct Page {
    // The default suits studies made for kDeviceJ8Pro. A study of another model has to be matched
    // by passing that model here too, as the kDeviceJ8 and kDeviceJ8Plus tests do.
    explicit Page(RuleStudy& study, unsigned model = kDeviceJ8Pro)
        : logic(model, study.Db(), &study.rules, &study.handler, &study.surface) {
        logic.Load();
    }
    Logic logic;
};

// What a check gives: accepted, or the balloon's control, key and interval.
struct Outcome {
    // The defaults describe an accepted check: no target and empty texts. Checked fills the other
    // three only when a balloon was shown.
    bool accepted = true;
    int target = 0;
    std::string key;
    std::string detail;
};

// Checks write nothing, so a table of cases shares one study.
void Forget(RuleStudy& study) {
    // Checked reads the last balloon in the list. Without this clearing, an accepted case would
    // carry the balloon of an earlier refused one, and the exact counts of titles would be off.
    study.surface.balloons.clear();
    study.surface.titles.clear();
}

// Callers pass page.logic.Check() as the second argument. It runs before this body does, so the
// balloon of a refusal is already in the surface when it is read here.
Outcome Checked(RuleStudy& study, bool accepted) {
    Outcome out;
    out.accepted = accepted;
    if (!study.surface.balloons.empty()) {
        out.target = study.surface.balloons.back().target;
        out.key = study.surface.balloons.back().key;
        out.detail = study.surface.balloons.back().detail;
    }
    return out;
}

// A null key stands for "accepted". Target and detail are then ignored, so a table may name an
// edit even for its accepted rows, as the ECG thresholds do.
void ExpectOutcome(const Outcome& got, int target, const char* key, const char* detail) {
    if (key == nullptr) {
        // The balloon's key and control go into the failure message, which tells which edit
        // refused a case that should have passed.
        EXPECT_TRUE(got.accepted) << got.key << " at " << got.target;
        return;
    }
    EXPECT_FALSE(got.accepted);
    EXPECT_EQ(got.target, target);
    EXPECT_EQ(got.key, key);
    EXPECT_EQ(got.detail, detail);
}

// The key shared by the refusals for a value out of range or unreadable. The bounds travel
// separately in the detail, as in "[1, 90]", and both ends belong to the range.
constexpr const char* kInterval = "ANALYSIS_EFFECTIVE_INTERVAL";

} // namespace

TEST(RespiratoryRulePage, ValuesOutsideTheirRangesAreRefusedAtTheirEdit) {
    using L = CRespiratoryRuleLogic;
    // Some rows break two rules and so pin the order of checks. "10" over "0" also has apnea above
    // hypopnea, yet the range of hypopnea is reported, so ranges come before the comparison. "1x"
    // with 9 over 8 is reported at the apnea edit, before the durations. Equal values pass, both
    // 10/10 and 300/300, while 11 over 10 is refused at the apnea edit.
    const struct {
        const char* apnea;
        const char* hypopnea;
        const char* min;
        const char* max;
        int target;
        const char* key;
        const char* detail;
    } cases[] = {
        {"10", "10", "10", "150", 0, nullptr, ""},
        {"11", "10", "10", "150", L::kApneaEdit, "ANALYSIS_APN_DROP_VALUE_MUST_NO_MORE_THAN_HYP_DROP_VALUE",
         ""},
        {"10", "0", "10", "150", L::kHypopneaEdit, kInterval, "[1, 90]"},
        {"10", "", "10", "150", L::kHypopneaEdit, kInterval, "[1, 90]"},
        {"10", " ", "10", "150", L::kHypopneaEdit, kInterval, "[1, 90]"},
        {"0", "10", "10", "150", L::kApneaEdit, kInterval, "[1, 90]"},
        {"10", "91", "10", "150", L::kHypopneaEdit, kInterval, "[1, 90]"},
        {"10", "90", "300", "300", 0, nullptr, ""},
        {"10", "90", "7", "300", L::kMinEdit, kInterval, "[8, 300]"},
        {"10", "90", "8", "301", L::kMaxEdit, kInterval, "[8, 300]"},
        {"10", "90", "9", "8", L::kMinEdit, "ANALYSIS_MIN_DURATION_TIME_MUST_NO_MORE_THAN_MAX_DURATION_TIME",
         ""},
        {"1x", "90", "9", "8", L::kApneaEdit, kInterval, "[1, 90]"},
    };
    RuleStudy study(kDeviceJ8);
    ASSERT_TRUE(study.IsReady());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.apnea) + "/" + c.hypopnea + "/" + c.min + "/" + c.max);
        Forget(study);
        Page<L> page(study, kDeviceJ8);
        // All four texts are set in every case, so the result doesn't depend on what the database
        // holds for this model.
        page.logic.SetText(L::Apnea, c.apnea);
        page.logic.SetText(L::Hypopnea, c.hypopnea);
        page.logic.SetText(L::MinTime, c.min);
        page.logic.SetText(L::MaxTime, c.max);
        ExpectOutcome(Checked(study, page.logic.Check()), c.target, c.key, c.detail);
    }
}

// The thresholds are the flow that remains, in % of its baseline (10 for an
// apnea, 70 for a hypopnea): a caption saying "drop" gets the textbook drops
// typed in and nearly everything scored as apnea. Every language file the
// suite ships says it in its own words.
TEST(RespiratoryRulePage, EveryShippedLanguageCallsBothThresholdsTheFlowRemaining) {
    using L = CRespiratoryRuleLogic;
    // Maps each language name to the word its captions must contain. A new language file makes the
    // test fail until its word is added here.
    const std::map<std::string, std::string> remaining = {{"English", "remaining"}};
    QEL::LANGPACK::CLangPackHelper languages;
    languages.LoadAllLang(std::filesystem::path(SUITE_SOURCE_DIR) / "resources" / "lang");
    // With no languages found, the loop below would run zero times and the test would pass without
    // looking at a caption.
    ASSERT_FALSE(languages.GetAllLang().empty());
    for (const QEL::LANGPACK::LangProp* language : languages.GetAllLang()) {
        const auto word = remaining.find(language->m_strLanguage);
        // This has to be an ASSERT, since word->second is read further down and the end iterator
        // can't be dereferenced.
        ASSERT_NE(word, remaining.end()) << language->m_strLanguage << " has no word for \"remaining\" here";
        QEL::LANGPACK::CQelLangPack texts;
        ASSERT_EQ(texts.LoadFile(language->m_filePath), 1);
        for (L::Field field : {L::Apnea, L::Hypopnea}) {
            // The text key comes from the field's own spec, so the test follows the spec if the
            // key is changed there.
            const std::string caption = texts[L::Spec(field).caption];
            // The search is case-sensitive: "Remaining" with a capital would not be found by
            // "remaining".
            EXPECT_NE(caption.find(word->second), std::string::npos)
                << language->m_strLanguage << ": " << caption;
            EXPECT_NE(caption.find('%'), std::string::npos) << language->m_strLanguage << ": " << caption;
        }
    }
}

TEST(RespiratoryRulePage, ApplyWritesOnlyTheRespirationRuleAndAgainNothing) {
    using L = CRespiratoryRuleLogic;
    RuleStudy study(kDeviceJ8Pro);
    // Flattens the rows of the five other rule tables into one list. Taken before and after Apply,
    // the two lists show a stray write in any of them, whichever column it hits.
    const auto untouched = [&] {
        std::vector<std::string> rows;
        for (const char* table : {"RuleSpo2Table", "EventTypeToEventSubtype",
                                  "EventTypeNumberToWaveNumberTable", "RuleLegMovementTable", "RuleECGTable"})
            for (auto& row : study.Query(std::string("SELECT * FROM ") + table))
                rows.push_back(std::move(row));
        return rows;
    };
    const auto before = untouched();
    // These columns share the table with the thresholds but are not set in this test. They are
    // read first, so that an update which resets them would be noticed.
    const auto filters = study.Query("SELECT FlowHighPassFilterFre, FlowLowPassFilterFre, "
                                     "AbdomenNotchFilterOpenFlag FROM RuleRespirationTable");
    study.CountWritesTo("RuleRespirationTable");
    Page<L> page(study);
    page.logic.SetText(L::Apnea, "20");
    page.logic.SetText(L::Hypopnea, "60");
    page.logic.SetText(L::MinTime, "12");
    page.logic.SetText(L::MaxTime, "120");
    // The flag is flipped from its loaded state rather than set to a fixed value, so it is a
    // change whatever the database holds. The next line reads the new state for the expected row.
    page.logic.SetIncludeSpO2(!page.logic.IncludeSpO2());
    const int spo2 = page.logic.IncludeSpO2() ? 1 : 0;
    EXPECT_TRUE(page.logic.HasChanged());
    ASSERT_TRUE(page.logic.Apply());
    // Query returns each row as one string with its columns joined by "|". With the flag on, the
    // expected row is "20|60|12|120|1".
    EXPECT_EQ(study.Query("SELECT APNDropThresh, HYPDropThresh, MinTime, MaxTime, IncludeSPO2Flag FROM "
                          "RuleRespirationTable"),
              std::vector<std::string>{"20|60|12|120|" + std::to_string(spo2)});
    EXPECT_EQ(study.Query("SELECT FlowHighPassFilterFre, FlowLowPassFilterFre, AbdomenNotchFilterOpenFlag "
                          "FROM RuleRespirationTable"),
              filters);
    EXPECT_EQ(untouched(), before);
    // Apply has to bring the rules in memory into line with the table as well, not just the
    // database.
    EXPECT_EQ(study.rules.m_ruleRes.MinTime, 12);
    EXPECT_EQ(study.rules.m_ruleRes.MaxTime, 120);
    // New respiration values are applied without a handler call.
    EXPECT_TRUE(study.handler.calls.empty());
    EXPECT_FALSE(page.logic.HasChanged());
    // Reading the count also starts it again: this gives 1 for the first Apply, and the same call
    // below gives 0 for the second alone.
    EXPECT_EQ(study.WritesTo("RuleRespirationTable"), 1);
    // An Apply with nothing to write still succeeds, so true doesn't mean that something was
    // written.
    ASSERT_TRUE(page.logic.Apply());
    EXPECT_EQ(study.WritesTo("RuleRespirationTable"), 0);
}

TEST(RespiratoryRulePage, ChannelBoxesLayOutByKindAndToggledBackAreUnchanged) {
    using L = CRespiratoryRuleLogic;
    RuleStudy study(kDeviceJ8Pro);
    // Flow, Flow-T and Chest: the two flows on the first line, Chest alone at
    // the start of the second.
    auto& list = study.rules.m_resWaveSelect;
    ASSERT_FALSE(list.empty());
    // A copy of a real row serves as the pattern, so the fields not set below keep plausible
    // values. It must be taken before clear(), which would leave a reference dangling.
    auto row = list.front();
    list.clear();
    // The list is replaced before the page is built, because the boxes are laid out from it when
    // the page loads.
    for (const auto& [name, wave] : {std::pair<const char*, int>{"Flow", 6}, {"Flow-T", 26}, {"Chest", 7}}) {
        row.WaveName = name;
        row.WaveNameNumber = wave;
        list.push_back(row);
    }
    Page<L> page(study);
    const auto& boxes = page.logic.Channels().Boxes();
    // An ASSERT, since the lines below index up to box 2.
    ASSERT_EQ(boxes.size(), 3u);
    // The columns start at x 10 and 210, and the lines are 20 apart from y 20 on.
    EXPECT_EQ(std::make_pair(boxes[0].x, boxes[0].y), std::make_pair(10, 20));
    EXPECT_EQ(std::make_pair(boxes[1].x, boxes[1].y), std::make_pair(210, 20));
    EXPECT_EQ(std::make_pair(boxes[2].x, boxes[2].y), std::make_pair(10, 40));

    // boxes refers to the live list, not a copy. The second SetChecked therefore reads the state
    // already toggled and puts the box back; with a copy, both calls would set the same state and
    // the change would remain.
    page.logic.Channels().SetChecked(2, !boxes[2].checked);
    EXPECT_TRUE(page.logic.HasChanged());
    page.logic.Channels().SetChecked(2, !boxes[2].checked);
    EXPECT_FALSE(page.logic.HasChanged());
}

TEST(RespiratoryRulePage, ChangingOnlyChannelBoxesWritesTheSelectionWithoutNotification) {
    using L = CRespiratoryRuleLogic;
    RuleStudy study(kDeviceJ8Pro);
    study.CountWritesTo("RuleRespirationTable");
    Page<L> page(study);
    ASSERT_GT(page.logic.Channels().Count(), 0);
    const bool was = page.logic.Channels().Boxes()[0].checked;
    // The wave number identifies the row in the database, so the query below looks at the row of
    // exactly the box that was toggled.
    const int wave = page.logic.Channels().Boxes()[0].wave;
    page.logic.Channels().SetChecked(0, !was);
    ASSERT_TRUE(page.logic.Apply());
    // The respiration channels are the rows with EventTypeNumber 5 in a table that leg movement
    // (8) and ECG (7) use too, so the type has to be part of the condition.
    EXPECT_EQ(study.Query("SELECT CurrentMainWaveFlag FROM EventTypeNumberToWaveNumberTable WHERE "
                          "EventTypeNumber=5 AND WaveNameNumber=" +
                          std::to_string(wave)),
              std::vector<std::string>{was ? "0" : "1"});
    EXPECT_EQ(study.rules.m_resWaveSelect[0].CurrentMainWaveFlag, was ? 0 : 1);
    // Only the part that changed is written: the thresholds were left alone, so their table sees
    // no write.
    EXPECT_EQ(study.WritesTo("RuleRespirationTable"), 0);
    EXPECT_TRUE(study.handler.calls.empty());
    EXPECT_FALSE(page.logic.HasChanged());
}

TEST(SpO2DesatRulePage, DropAndDurationsAreCheckedInOrder) {
    using L = CSpO2DesatRuleLogic;
    // The drop runs from 2 to 10 and the durations from 1 to 300, bounds included. An empty text
    // is refused with the range, like a number outside it. In the last row 11 and 10 are both in
    // range, so just their order is refused, at the minimum; 10 over 10 passes.
    const struct {
        const char* drop;
        const char* min;
        const char* max;
        int target;
        const char* key;
        const char* detail;
    } cases[] = {
        {"1", "5", "180", L::kDropEdit, kInterval, "[2, 10]"},
        {"11", "5", "180", L::kDropEdit, kInterval, "[2, 10]"},
        {"2", "5", "180", 0, nullptr, ""},
        {"10", "5", "180", 0, nullptr, ""},
        {"4", "0", "180", L::kMinEdit, kInterval, "[1, 300]"},
        {"4", "5", "", L::kMaxEdit, kInterval, "[1, 300]"},
        {"4", "10", "10", 0, nullptr, ""},
        {"4", "11", "10", L::kMinEdit,
         "ANALYSIS_MIN_SPO2_REDUCE_VALUE_MUST_NO_MORE_THAN_MAX_SPO2_REDUCE_VALUE", ""},
    };
    RuleStudy study(kDeviceJ8);
    ASSERT_TRUE(study.IsReady());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.drop) + "/" + c.min + "/" + c.max);
        Forget(study);
        Page<L> page(study, kDeviceJ8);
        page.logic.SetText(L::Drop, c.drop);
        page.logic.SetText(L::MinTime, c.min);
        page.logic.SetText(L::MaxTime, c.max);
        ExpectOutcome(Checked(study, page.logic.Check()), c.target, c.key, c.detail);
    }
}

TEST(SpO2DesatRulePage, RestoringTheLoadedValueIsNoChangeAndAColourAloneLeavesTheRule) {
    using L = CSpO2DesatRuleLogic;
    RuleStudy study(kDeviceJ8);
    study.CountWritesTo("RuleSpo2Table");
    Page<L> page(study, kDeviceJ8);
    // The original text is kept to be typed back later. The page must compare values with the
    // loaded ones; a flag set on the first edit would still report a change then. The "9" has to
    // differ from the loaded drop for the check in between to hold.
    const std::string loaded = page.logic.Text(L::Drop);
    page.logic.SetText(L::Drop, "9");
    EXPECT_TRUE(page.logic.HasChanged());
    page.logic.SetText(L::Drop, loaded);
    EXPECT_FALSE(page.logic.HasChanged());
    ASSERT_GT(page.logic.Grid().RowCount(), 0);
    page.logic.Grid().SetColour(0, 0x445566);
    ASSERT_TRUE(page.logic.Apply());
    // A colour change is announced once, as 'D' with 0x400. The drop is back at its loaded value,
    // so it adds nothing, and the rule's table stays unwritten.
    EXPECT_EQ(study.handler.calls, (std::vector<HandlerCall>{{'D', 0x400}}));
    EXPECT_EQ(study.WritesTo("RuleSpo2Table"), 0);
    EXPECT_EQ(study.rules.m_spo2SubTypes[0].EventType_SubtypeColor, 0x445566);
}

TEST(PLMEventRulePage, TheDefaultRuleShowsItsTexts) {
    using L = CPLMEventRuleLogic;
    RuleStudy study(kDeviceJ8Pro);
    Page<L> page(study);
    // The single movement bounds keep a decimal even when whole, as in "10.0", while the series
    // bounds show whole seconds as "5" and "90".
    const std::pair<L::Field, const char*> shown[] = {{L::Sensitivity, "50"}, {L::SingleMin, "0.5"},
                                                      {L::SingleMax, "10.0"}, {L::MinNumber, "4"},
                                                      {L::SeriesMin, "5"},    {L::SeriesMax, "90"}};
    for (const auto& [field, text] : shown)
        EXPECT_EQ(page.logic.Text(field), text);
    // Turning stored milliseconds into text must not count as an edit: "10.0" has to read back as
    // the same 10000.
    EXPECT_FALSE(page.logic.HasChanged());
}

TEST(PLMEventRulePage, DurationsAreReadFromTheDecimalTextToWholeMilliseconds) {
    // Half a millisecond rounds up: "1.2345" is 1234.5 ms and gives 1235, "0.0005" is 0.5 ms and
    // gives 1. A point may lack digits on one side but not on both, spaces around the number are
    // dropped, and signs, exponents and a second point are refused.
    const struct {
        const char* text;
        bool number;
        int ms;
    } cases[] = {{"0.5", true, 500},  {"2.3", true, 2300},  {"10", true, 10000},    {"10.0", true, 10000},
                 {".5", true, 500},   {"5.", true, 5000},   {"1.2345", true, 1235}, {"0.0005", true, 1},
                 {"1.2.3", false, 0}, {"", false, 0},       {".", false, 0},        {"-1", false, 0},
                 {"1e3", false, 0},   {" 2.3 ", true, 2300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int ms = -1;
        EXPECT_EQ(ParseMilliseconds(c.text, ms), c.number);
        // After a refusal the output value is left open, so callers must look at the result before
        // they use it.
        if (c.number) {
            EXPECT_EQ(ms, c.ms);
        }
    }
    // Formatting and parsing must cancel out for every stored value, or opening a page would look
    // like a change. 2350 needs two decimals and 1 needs three, so a fixed single decimal would
    // fail here.
    for (const int ms : {500, 2300, 10000, 2350, 1, 0})
        EXPECT_EQ(
            [&] {
                // -1 is none of the inputs, so a text that was never read can't pass for a match.
                int back = -1;
                ParseMilliseconds(FormatSeconds(ms), back);
                return back;
            }(),
            ms)
            << FormatSeconds(ms);
}

TEST(PLMEventRulePage, ValuesOutsideTheirRangesAreRefusedAtTheirEdit) {
    using L = CPLMEventRuleLogic;
    // Each row edits one field and leaves the others at their loaded defaults, which therefore
    // have to be valid together. A minimum of 90 against the default series maximum of 90 passes,
    // so equal series bounds are allowed. Malformed numbers such as "0.5.1" get the same range
    // refusal as "0.4".
    const struct {
        L::Field field;
        const char* text;
        int target;
        const char* key;
        const char* detail;
    } cases[] = {
        {L::Sensitivity, "0", 7143, kInterval, "[1, 100]"},
        {L::Sensitivity, "101", 7143, kInterval, "[1, 100]"},
        {L::Sensitivity, "100", 0, nullptr, ""},
        {L::SingleMin, "0.4", 7146, kInterval, "[0.5, 10.0]"},
        {L::SingleMin, "0.5.1", 7146, kInterval, "[0.5, 10.0]"},
        {L::SingleMin, "0.5", 0, nullptr, ""},
        {L::SingleMax, "10.1", 7148, kInterval, "[0.5, 10.0]"},
        {L::SingleMax, "1..5", 7148, kInterval, "[0.5, 10.0]"},
        {L::SingleMin, "10", 7146, "RULE_LEG_MOVEMENT_IDC_STATIC_MIN_DURATION",
         "ANALYSIS_RELATION_LESS+RULE_LEG_MOVEMENT_IDC_STATIC_MAX_DURATION"},
        {L::MinNumber, "3", 7151, kInterval, "[4, 9]"},
        {L::MinNumber, "10", 7151, kInterval, "[4, 9]"},
        {L::MinNumber, "9", 0, nullptr, ""},
        {L::SeriesMin, "4", 7153, kInterval, "[5, 90]"},
        {L::SeriesMax, "91", 7154, kInterval, "[5, 90]"},
        {L::SeriesMin, "90", 0, nullptr, ""},
    };
    RuleStudy study(kDeviceJ8Pro);
    ASSERT_TRUE(study.IsReady());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(L::Spec(c.field).edit));
        Forget(study);
        Page<L> page(study);
        // 10 is within [0.5, 10.0], so the case needs a smaller maximum to fail. Against 2.0 the
        // order is broken, and the detail names the relation and the maximum instead of an
        // interval.
        if (c.field == L::SingleMin && std::string(c.text) == "10")
            page.logic.SetText(L::SingleMax, "2.0");
        page.logic.SetText(c.field, c.text);
        ExpectOutcome(Checked(study, page.logic.Check()), c.target, c.key, c.detail);
    }
    // Minimum 2.0 over maximum 1.5: at the minimum, titled with the maximum.
    Forget(study);
    Page<L> page(study);
    page.logic.SetText(L::SingleMin, "2.0");
    page.logic.SetText(L::SingleMax, "1.5");
    EXPECT_FALSE(page.logic.Check());
    // Exactly one title is expected, which works only because the surface was cleared after the
    // table's cases. The ASSERT also guards the index 0 used below.
    ASSERT_EQ(study.surface.titles.size(), 1u);
    EXPECT_EQ(study.surface.balloons[0].target, 7146);
    EXPECT_EQ(study.surface.titles[0], "RULE_LEG_MOVEMENT_IDC_STATIC_MAX_DURATION");
}

TEST(PLMEventRulePage, DurationsAreStoredWithoutLosingAMillisecond) {
    using L = CPLMEventRuleLogic;
    RuleStudy study(kDeviceJ8Pro);
    Page<L> page(study);
    page.logic.SetText(L::SingleMin, "0.5");
    page.logic.SetText(L::SingleMax, "2.3");
    page.logic.SetText(L::SeriesMin, "5.5");
    page.logic.SetText(L::SeriesMax, "90");
    ASSERT_TRUE(page.logic.Apply());
    // The edits are in seconds and the columns in milliseconds: 5.5 becomes 5500 and 90 becomes
    // 90000. Rounding to whole or half seconds would spoil 2.3.
    EXPECT_EQ(study.Query("SELECT SingleMinTime, SingleMaxTime, PLMSMinTime, PLMSMaxTime FROM "
                          "RuleLegMovementTable"),
              std::vector<std::string>{"500|2300|5500|90000"});
    EXPECT_EQ(study.rules.m_ruleLM.SingleMaxTime, 2300);
    // Read back, the finer interval keeps its milliseconds and is no change.
    Page<L> again(study);
    EXPECT_EQ(again.logic.Text(L::SingleMax), "2.3");
    EXPECT_EQ(again.logic.Text(L::SeriesMin), "5.5");
    EXPECT_FALSE(again.logic.HasChanged());
}

TEST(PLMEventRulePage, ChannelBoxesStandInPairsAndAToggleSends0x800) {
    using L = CPLMEventRuleLogic;
    RuleStudy study(kDeviceJ8Pro);
    auto& list = study.rules.m_legWaveSelect;
    ASSERT_FALSE(list.empty());
    // The list is padded with copies of its last row, or cut, to exactly five. Repeated waves do
    // no harm here, as this part looks at positions and applies nothing.
    while (list.size() < 5)
        list.push_back(list.back());
    list.resize(5);
    Page<L> page(study);
    // Box i stands at x = 10 + 200 * (i % 2) and y = 20 + 20 * (i / 2), so the fifth, with i = 4,
    // starts a third line at (10, 60).
    const std::pair<int, int> expected[] = {{10, 20}, {210, 20}, {10, 40}, {210, 40}, {10, 60}};
    ASSERT_EQ(page.logic.Channels().Count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(std::make_pair(page.logic.Channels().Boxes()[i].x, page.logic.Channels().Boxes()[i].y),
                  expected[i]);

    // Apply is tried on a new study, because the list above may hold padded rows that don't match
    // its database.
    RuleStudy fresh(kDeviceJ8Pro);
    Page<L> leg(fresh);
    ASSERT_GT(leg.logic.Channels().Count(), 0);
    const bool was = leg.logic.Channels().Boxes()[0].checked;
    leg.logic.Channels().SetChecked(0, !was);
    ASSERT_TRUE(leg.logic.Apply());
    // A leg channel change is announced with 'W', unlike a respiration channel, which is written
    // without any call.
    EXPECT_EQ(fresh.handler.calls, (std::vector<HandlerCall>{{'W', 0x800}}));
    EXPECT_EQ(fresh.Query("SELECT CurrentMainWaveFlag FROM EventTypeNumberToWaveNumberTable WHERE "
                          "EventTypeNumber=8 AND WaveNameNumber=" +
                          std::to_string(leg.logic.Channels().Boxes()[0].wave)),
              std::vector<std::string>{was ? "0" : "1"});
}

TEST(ECGEventRulePage, EachThresholdHasItsRange) {
    using L = CECGEventRuleLogic;
    // For tachycardia both bounds are tried from inside and outside: 89 and 201 are refused, 90
    // and 200 pass. An empty text is refused with the range of its own field.
    const struct {
        L::Field field;
        const char* text;
        const char* detail;
        bool accepted;
    } cases[] = {
        {L::Tachycardia, "89", "[90, 200]", false}, {L::Tachycardia, "201", "[90, 200]", false},
        {L::Tachycardia, "90", "", true},           {L::Tachycardia, "200", "", true},
        {L::Bradycardia, "39", "[40, 60]", false},  {L::Bradycardia, "61", "[40, 60]", false},
        {L::Pause, "2", "[3, 20]", false},          {L::Pause, "20", "", true},
        {L::Beats, "201", "[3, 200]", false},       {L::HeartRate, "69", "[70, 200]", false},
        {L::QrsWidth, "49", "[50, 500]", false},    {L::QrsWidth, "500", "", true},
        {L::QrsWidth, "", "[50, 500]", false},
    };
    RuleStudy study(kDeviceJ8Plus);
    ASSERT_TRUE(study.IsReady());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(L::Spec(c.field).edit));
        Forget(study);
        // Just one threshold is edited, so an accepted case also relies on the other loaded values
        // being within their ranges.
        Page<L> page(study, kDeviceJ8Plus);
        page.logic.SetText(c.field, c.text);
        ExpectOutcome(Checked(study, page.logic.Check()), L::Spec(c.field).edit,
                      c.accepted ? nullptr : kInterval, c.detail);
    }
}

TEST(ECGEventRulePage, AChannelChangeWritesTheFlagsAndSends0x700) {
    using L = CECGEventRuleLogic;
    RuleStudy study(kDeviceJ8Pro);
    Page<L> page(study);
    auto& channel = page.logic.Channel();
    ASSERT_GE(channel.Items().size(), 2u);
    // Picks an index that differs from the loaded one; the ASSERT above makes sure that index 1
    // exists.
    const int other = channel.Saved() == 0 ? 1 : 0;
    // Back to the loaded channel before Apply: nothing changed.
    channel.Select(other);
    EXPECT_TRUE(page.logic.HasChanged());
    channel.Select(channel.Saved());
    EXPECT_FALSE(page.logic.HasChanged());

    channel.Select(other);
    // A colour is changed along with the channel to pin the calls and their order: 'D' for the
    // colour first, then 'W' for the channel, both with 0x700.
    page.logic.Grid().SetColour(0, 0x010203);
    ASSERT_TRUE(page.logic.Apply());
    const int wave = channel.Items()[static_cast<std::size_t>(other)].wave;
    EXPECT_EQ(study.handler.calls, (std::vector<HandlerCall>{{'D', 0x700}, {'W', 0x700}}));
    // The ECG has one main channel, so the query must return a single row. A flag left on at the
    // old channel would add a second one.
    EXPECT_EQ(
        study.Query("SELECT WaveNameNumber FROM EventTypeNumberToWaveNumberTable WHERE EventTypeNumber=7 "
                    "AND CurrentMainWaveFlag=1"),
        std::vector<std::string>{std::to_string(wave)});
    for (const auto& row : study.rules.m_ecgWaveSelect)
        EXPECT_EQ(row.CurrentMainWaveFlag, row.WaveNameNumber == wave ? 1 : 0);
    EXPECT_FALSE(page.logic.HasChanged());
}

TEST(ECGEventRulePage, WithoutACandidateChannelTheComboIsEmptyAndNoChannelIsWritten) {
    using L = CECGEventRuleLogic;
    RuleStudy study(kDeviceJ8Plus);
    // The combo takes its candidates from the rows with MainWaveFlag set. Clearing the flags in
    // memory has to happen before the page is built, since that is when they are read.
    for (auto& row : study.rules.m_ecgWaveSelect)
        row.MainWaveFlag = 0;
    study.CountWritesTo("EventTypeNumberToWaveNumberTable");
    Page<L> page(study, kDeviceJ8Plus);
    EXPECT_TRUE(page.logic.Channel().Items().empty());
    // 4 is within [3, 20] and gives Apply something to write, which shows that an empty combo
    // doesn't block the other values.
    page.logic.SetText(L::Pause, "4");
    ASSERT_TRUE(page.logic.Apply());
    EXPECT_EQ(study.WritesTo("EventTypeNumberToWaveNumberTable"), 0);
    EXPECT_EQ(study.rules.m_ruleEcgEvent.HeartPause, 4);
    EXPECT_TRUE(study.handler.calls.empty());
}

TEST(NumericRulePages, AFailedWriteAppliesNothingAndALaterFailureUndoesTheEarlierWrites) {
    using L = CPLMEventRuleLogic;
    RuleStudy study(kDeviceJ8Pro);
    Page<L> page(study);
    const auto rule = study.Query("SELECT * FROM RuleLegMovementTable");
    const auto colours =
        study.Query("SELECT EventType_SubtypeColor FROM EventTypeToEventSubtype WHERE EventType_Number=8");
    // Three kinds of change, a colour, a rule value and a channel, end up in three tables, so one
    // Apply has to treat them as a unit.
    page.logic.Grid().SetColour(0, 0x00FF00);
    page.logic.SetText(L::Sensitivity, "60");
    page.logic.Channels().SetChecked(0, !page.logic.Channels().Boxes()[0].checked);
    // Only writes to the channel table fail. Colour and sensitivity could be stored on their own,
    // so finding both unchanged afterwards shows that a partial Apply doesn't stay in the
    // database.
    study.FailWritesTo("EventTypeNumberToWaveNumberTable");
    EXPECT_FALSE(page.logic.Apply());
    EXPECT_EQ(study.surface.errors, std::vector<std::string>{kWriteFailedKey});
    EXPECT_EQ(study.Query("SELECT * FROM RuleLegMovementTable"), rule);
    EXPECT_EQ(
        study.Query("SELECT EventType_SubtypeColor FROM EventTypeToEventSubtype WHERE EventType_Number=8"),
        colours);
    // Memory must wait for the database: the sensitivity is still the default 50, not the 60 typed
    // in.
    EXPECT_EQ(study.rules.m_ruleLM.Sensibility, 50);
    EXPECT_TRUE(study.handler.calls.empty());
    // The edits survive the failure, so the user can press Apply again without retyping them.
    EXPECT_TRUE(page.logic.HasChanged());
}
