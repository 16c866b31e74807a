// The rule sheets' page models on a J8 Pro analysis database: what each page
// accepts and writes, what it refuses (writing nothing), the sheets per
// recorder model and the limits shared with SuiteCommon's rule pages.

#include "ViewFixture.h"

#include "analysis/autoanalysis/sheets/RuleLimits.h"
#include "analysis/autoanalysis/sheets/RulePageModels.h"
#include "analysis/autoanalysis/sheets/RuleSheetTable.h"
#include "analysis/shell/AnalysisContext.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::Auto::Sheets;

namespace {

// Gives the page-model tests a fresh study with an analysis database, direct SQL access to it and
// a way to compare its rule tables before and after a save. The tests follow one path: SQL puts
// known rows in place, a model loads them, typed values go in through its setters, and Save either
// writes the rows or returns a refusal. The outcome is then checked against the database, and
// often against the texts the model shows afterwards. Rows have to be in place before Load,
// because the models are expected to show what was stored at that moment.
class SheetModelTest : public testing::Test {
protected:
    SheetModelTest() {
        // 28799 s is one second short of 960 periods of 30 s, so 959 whole epochs fit. The row
        // inserted below and the epoch tests use that same 959.
        Context().m_nDurationSeconds = 28799;
        Exec("DELETE FROM IniParametersTable");
        // The columns are range marker, start epoch, end epoch and a fourth value that the saves
        // in these tests leave at 959. Deleting first guarantees exactly one row, since the range
        // page behaves differently with two.
        Exec("INSERT INTO IniParametersTable VALUES (0, 1, 959, 959)");
    }
    // The reference points into m_study, so it is valid only as long as the fixture.
    AnalysisContext& Context() { return m_study.Context(); }
    std::vector<std::string> Rows(const std::string& sql) { return m_study.Rows(sql); }
    void Exec(const std::string& sql) { m_study.Exec(sql); }
    // Every rule, range and channel table of the analysis, to show that a
    // refused save wrote nothing.
    std::vector<std::string> Snapshot() {
        // Rows are kept as text with the table name in front, so equal rows in two tables stay
        // distinct. Two snapshots are equal only if no listed table gained, lost or changed a row.
        // RWaveTable is not in the list.
        std::vector<std::string> all;
        for (const char* table :
             {"IniParametersTable", "RuleECGTable", "RuleLegMovementTable", "RuleRespirationTable",
              "RuleSnoreTable", "RuleSpo2Table", "RuleBadDataTable", "RuleEcgSTTable",
              "EventTypeNumberToWaveNumberTable", "SleepStageToWaveNumber", "ChannelInfoTable"})
            for (const std::string& row : Rows(std::string("SELECT * FROM ") + table))
                all.push_back(std::string(table) + ":" + row);
        return all;
    }

    // Being a member, it is built before the constructor body runs, which is why that body can
    // already call Context() and Exec().
    ViewTest::ViewStudy m_study;
};

// A SaveResult holds a message when the save was refused and is empty when it went through.
// EXPECT_FALSE(model.Save()) in these tests therefore means that the save succeeded.
std::string KeyOf(const SaveResult& result) {
    return result ? result->Key() : "saved";
}

// --- Analysis range.

TEST_F(SheetModelTest, RangePageChecksEpochsAgainstTheRecording) {
    struct Case {
        const char* start;
        const char* end;
        const char* key;
        // The whole row expected after a save, or nullptr when the case must be refused. "007" is
        // stored as 7, so the number is written and not the typed text.
        const char* stored;
    } cases[] = {
        {"1", "959", "saved", "1|1|959|959"},
        {"5", "5", "saved", "1|5|5|959"},
        {"007", "10", "saved", "1|7|10|959"},
        {"1", "960", "ANALYSIS_END_FRAME_INDEX", nullptr},
        {"0", "10", "ANALYSIS_START_FRAME_INDEX", nullptr},
        {"", "10", "ANALYSIS_START_FRAME_INDEX", nullptr},
        {"12abc", "20", "ANALYSIS_START_FRAME_INDEX", nullptr},
        {"20", "10", "ANALYSIS_START_FRAME_INDEX_MUST_NO_MORE_THAN_END_FRAME_INDEX", nullptr},
    };
    for (const Case& c : cases) {
        // Puts 3 and 4 back before each case. Neither value appears in the typed texts, so finding
        // them after a refusal proves that they came from the database.
        Exec("UPDATE IniParametersTable SET AnalysisRangeMarker = 0, AnalysisRangeStartFrame = 3, "
             "AnalysisRangeEndFrame = 4");
        CAnalysisRangeModel model(Context());
        model.Load();
        // Marker 0 loads as the whole file, and the epoch edits stay disabled until the other
        // choice is made.
        EXPECT_EQ(model.GetChoice(), CAnalysisRangeModel::Choice::WholeFile);
        EXPECT_FALSE(model.EditsEnabled());
        EXPECT_EQ(model.EpochCount(), 959);
        const auto before = Snapshot();
        // The choice has to be switched first, because the typed epochs count only for an epoch
        // range; under the whole file they are ignored.
        model.SetChoice(CAnalysisRangeModel::Choice::EpochRange);
        model.SetTexts(c.start, c.end);
        const SaveResult result = model.Save();
        EXPECT_EQ(KeyOf(result), c.key) << c.start << ".." << c.end;
        if (c.stored) {
            EXPECT_EQ(Rows("SELECT * FROM IniParametersTable"), std::vector<std::string>{c.stored});
        } else {
            EXPECT_EQ(Snapshot(), before) << c.start << ".." << c.end;
            // A refusal also puts the stored epochs back on the page. With "1" and "960" typed,
            // the page shows 3 and 4 again, although the start alone was valid.
            EXPECT_EQ(model.Start(), "3");
            EXPECT_EQ(model.End(), "4");
        }
        if (std::string(c.key) == "ANALYSIS_END_FRAME_INDEX") {
            // The suffix carries the permitted interval, whose upper end is the epoch count. The
            // second key is the text that introduces it.
            EXPECT_EQ(result->suffix, "[ 1 , 959 ]");
            EXPECT_EQ(result->keys[1], "ANALYSIS_EFFECTIVE_INTERVAL");
        }
    }
}

TEST_F(SheetModelTest, RangePageWholeFileWritesOnlyTheMarker) {
    Exec("UPDATE IniParametersTable SET AnalysisRangeMarker = 1, AnalysisRangeStartFrame = 3, "
         "AnalysisRangeEndFrame = 9");
    CAnalysisRangeModel model(Context());
    model.Load();
    EXPECT_EQ(model.GetChoice(), CAnalysisRangeModel::Choice::EpochRange);
    EXPECT_EQ(model.Start(), "3");
    model.SetChoice(CAnalysisRangeModel::Choice::WholeFile);
    // 2000 lies far beyond epoch 959, yet the save goes through: with the whole file chosen the
    // texts are neither checked nor written. The row keeps 3 and 9, and just the marker goes from
    // 1 to 0.
    model.SetTexts("1", "2000");
    EXPECT_FALSE(model.Save());
    EXPECT_EQ(Rows("SELECT * FROM IniParametersTable"), std::vector<std::string>{"0|3|9|959"});

    // Two rows: nothing chosen, and a save without a choice writes nothing.
    Exec("INSERT INTO IniParametersTable VALUES (1, 5, 6, 959)");
    CAnalysisRangeModel two(Context());
    two.Load();
    EXPECT_EQ(two.GetChoice(), CAnalysisRangeModel::Choice::None);
    // With two rows there is no single range to show, so the edit stays empty instead of taking
    // the first row's values.
    EXPECT_TRUE(two.Start().empty());
    EXPECT_FALSE(two.Save());
    // Ordering by rowid keeps the rows in insertion order, so the comparison does not depend on
    // how the query is run.
    EXPECT_EQ(Rows("SELECT * FROM IniParametersTable ORDER BY rowid"),
              (std::vector<std::string>{"0|3|9|959", "1|5|6|959"}));
}

// --- Channel allocation.

TEST_F(SheetModelTest, ChannelListOffersRecordedChannelsAndSavesByCode) {
    // The recording lacks the arousal pass's current channel C4-M1 (1025).
    const ChannelFilter recorded = [](int code) { return code != 1025 && code != 1282; };
    CChannelListModel arousal(Context(), ChannelPage::Arousal);
    arousal.Load(recorded);
    ASSERT_FALSE(arousal.Entries().empty());
    EXPECT_EQ(arousal.Entries()[0].name, "C3-M2");
    // The stored main channel is not among the recorded ones, so the selection falls back to the
    // first entry. Saving without a further choice then makes C3-M2 the main channel.
    EXPECT_EQ(arousal.Selected(), 0);
    // Event type 3 has six rows, as the counts after the save show: one main and five others. The
    // filter rejects two codes, which leaves four.
    EXPECT_EQ(arousal.Entries().size(), 4u);
    // Taken before the save to show that the rows of the other event types keep their flags, even
    // where they share a channel name with type 3.
    const auto others = Rows("SELECT EventTypeNumber, WaveName, CurrentMainWaveFlag FROM "
                             "EventTypeNumberToWaveNumberTable WHERE EventTypeNumber != 3 ORDER BY rowid");
    EXPECT_FALSE(arousal.Save());
    EXPECT_EQ(Rows("SELECT WaveName FROM EventTypeNumberToWaveNumberTable WHERE EventTypeNumber = 3 AND "
                   "CurrentMainWaveFlag = '1'"),
              std::vector<std::string>{"C3-M2"});
    // The five remaining rows must be cleared, including the former main channel that the list did
    // not offer. Otherwise the type would end up with two main channels.
    EXPECT_EQ(Rows("SELECT count(*) FROM EventTypeNumberToWaveNumberTable WHERE EventTypeNumber = 3 AND "
                   "CurrentMainWaveFlag = '0'"),
              std::vector<std::string>{"5"});
    EXPECT_EQ(Rows("SELECT EventTypeNumber, WaveName, CurrentMainWaveFlag FROM "
                   "EventTypeNumberToWaveNumberTable WHERE EventTypeNumber != 3 ORDER BY rowid"),
              others);

    // Without a recording the filtered list is empty and saving is refused.
    CChannelListModel ecg(Context(), ChannelPage::Ecg);
    // An empty filter function stands for a missing recording. That differs from a filter that
    // rejects some codes: here no channel can be offered at all.
    ecg.Load({});
    EXPECT_TRUE(ecg.Entries().empty());
    const auto before = Snapshot();
    EXPECT_EQ(KeyOf(ecg.Save()), "ANALYSIS_PLEASE_SELECT_CHANNEL_NEEDED");
    EXPECT_EQ(Snapshot(), before);

    // Snore does not ask the recording.
    CChannelListModel snore(Context(), ChannelPage::Snore);
    snore.Load({});
    EXPECT_EQ(snore.Entries().size(), 2u);

    // Sleep stage: only the rows that may be main channels; a name with a
    // quote in it is a value like any other.
    Exec("UPDATE SleepStageToWaveNumber SET WaveName = 'O''1' WHERE WaveNameNumber = 1794");
    CChannelListModel stage(Context(), ChannelPage::SleepStage);
    // The filter accepts every code, so a name missing from the list was left out because of its
    // own row and not because of the recording.
    stage.Load([](int) { return true; });
    std::set<std::string> names;
    for (const auto& entry : stage.Entries())
        names.insert(entry.name);
    EXPECT_EQ(names.count("EOG1-M2"), 0u);
    ASSERT_TRUE(stage.SelectName("O'1"));
    EXPECT_FALSE(stage.Save());
    // No condition on the code is needed here: the query returns one row, so the former main
    // channel has lost its flag.
    EXPECT_EQ(Rows("SELECT WaveName FROM SleepStageToWaveNumber WHERE CurrentMainWaveFlag = '1'"),
              std::vector<std::string>{"O'1"});
}

TEST_F(SheetModelTest, RespirationChannelsChangeOnlyTheirOwnType) {
    CRespirationChannelModel model(Context());
    model.Load();
    ASSERT_EQ(model.Boxes().size(), 4u);
    // Another type sharing a channel name must not change.
    Exec("INSERT INTO EventTypeNumberToWaveNumberTable VALUES ('Other', 9, 'Flow', 6, 1, 0, 0, 0, 0)");
    // Several channels can be flagged together here, unlike on the single-choice lists. Boxes not
    // named are unticked, so Abdomen and Flow-T are stored as 0.
    ASSERT_TRUE(model.CheckOnly({"Flow", "Chest"}));
    EXPECT_FALSE(model.Save());
    EXPECT_EQ(
        Rows("SELECT EventTypeNumber, WaveName, CurrentMainWaveFlag FROM EventTypeNumberToWaveNumberTable "
             "WHERE EventTypeNumber IN (5, 9) ORDER BY 1, 2"),
        (std::vector<std::string>{"5|Abdomen|0", "5|Chest|1", "5|Flow|1", "5|Flow-T|0", "9|Flow|0"}));
    // A name without a box makes the call return false. The test uses this to tell a mistyped
    // channel from a box that was set.
    EXPECT_FALSE(model.CheckOnly({"Nasal"}));
    const auto before = Snapshot();
    // Unticks every box, since the page needs at least one ticked to save.
    model.CheckOnly({});
    EXPECT_EQ(KeyOf(model.Save()), "ANALYSIS_PLEASE_SELECT_AT_LEAST_NOE_CHANNEL");
    EXPECT_EQ(Snapshot(), before);
}

// --- Numeric pages: (page, typed values) -> stored row or refusal key.

struct FieldCase {
    const char* name;
    // Maps the field name to the typed text. Fields not listed keep what Load read, so a case
    // names just what it changes.
    std::map<std::string, std::string> typed;
    // "saved" or the first key of the refusal, as KeyOf returns it.
    const char* key;
    // Stored row after a save, or the shown texts after a refusal ("" to skip).
    const char* expected;
};

// Runs each case on a new model, so no text typed in one case reaches the next. The expected
// string is read in two ways: after a save it is the stored row, after a refusal it is the model's
// texts joined with "|". A failed ASSERT leaves this function and skips the remaining cases, but
// the calling test goes on.
template <typename Model>
void RunCases(AnalysisContext& context, const std::vector<FieldCase>& cases, const std::string& query,
              const std::function<std::vector<std::string>()>& snapshot, const std::function<void()>& reset) {
    for (const FieldCase& c : cases) {
        // Has to come before Load, because the previous case may have saved other values and the
        // model would start from them.
        reset();
        Model model(context);
        model.Load();
        // SetField returns false for a name the page does not have, so a misspelt field stops the
        // run instead of passing as an unchanged value.
        for (const auto& [field, text] : c.typed)
            ASSERT_TRUE(model.SetField(field, text)) << field;
        // Taken after the reset and right before Save, so any difference can come from the save
        // alone.
        const auto before = snapshot();
        const SaveResult result = model.Save();
        EXPECT_EQ(KeyOf(result), c.key) << c.name;
        if (result) {
            EXPECT_EQ(snapshot(), before) << c.name;
        }
        if (std::string(c.expected).empty())
            continue;
        if (result) {
            // Joins the texts in field order, for example "40|80|3|3|120|100". These are the texts
            // left after the refusal, so they show which fields went back to the stored value.
            std::string shown;
            for (std::size_t i = 0; i < model.Fields().size(); ++i)
                shown += (i ? "|" : "") + model.Text(i);
            EXPECT_EQ(shown, c.expected) << c.name;
        } else {
            // The comparison is with a vector of one element, so a save that added a second row
            // fails as well. The path comes from the context because this function lies outside
            // the fixture.
            EXPECT_EQ(StudyFiles::Rows(context.m_strAnalysisDbPath, query),
                      std::vector<std::string>{c.expected})
                << c.name;
        }
    }
}

TEST_F(SheetModelTest, EcgParameterPage) {
    const std::string query =
        "SELECT Bradycardia, Tachycardia, HeartPause, InsistBeat, WaveWidth, HeartRate FROM RuleECGTable";
    // In the "bradycardia 61" case the refused field returns to the stored 40, while the valid 80
    // typed beside it stays. A refusal therefore does not throw away the rest of the input.
    std::vector<FieldCase> cases = {
        {"bradycardia 60", {{"Bradycardia", "60"}}, "saved", "60|90|3|3|120|100"},
        {"bradycardia 61",
         {{"Bradycardia", "61"}, {"Tachycardia", "80"}},
         "RULE_ECG_EVENT_IDC_STATIC_BRADYCARDIA_THRESH",
         "40|80|3|3|120|100"},
        {"empty tachycardia", {{"Tachycardia", ""}}, "ANALYSIS_TACHYCARDIA_CANNOT_EMPTY", ""},
        {"pasted letters", {{"WaveWidth", "12abc"}}, "RULE_ECG_EVENT_IDC_STATIC_QRS_WIDTH_THRESH", ""},
        {"leading zero stored as the number", {{"HeartRate", "070"}}, "saved", "40|90|3|3|120|70"},
        {"all at their limits",
         {{"Bradycardia", "30"},
          {"Tachycardia", "300"},
          {"HeartPause", "2"},
          {"InsistBeat", "300"},
          {"WaveWidth", "10"},
          {"HeartRate", "300"}},
         "saved",
         "30|300|2|300|10|300"},
    };
    RunCases<CEcgParameterModel>(
        Context(), cases, query, [this] { return Snapshot(); },
        [this] {
            Exec("UPDATE RuleECGTable SET Bradycardia = 40, Tachycardia = 90, "
                 "HeartPause = 3, InsistBeat = 3, WaveWidth = 120, HeartRate = 100");
        });
    // A stored pause that only the other editor allows stays as stored while
    // it is not edited, and is refused once it is.
    Exec("UPDATE RuleECGTable SET Bradycardia = 40, HeartPause = 15");
    CEcgParameterModel wider(Context());
    wider.Load();
    // Just this field is edited, so the pause of 15 is not checked and must come through the save
    // unchanged.
    wider.SetField("Bradycardia", "50");
    EXPECT_FALSE(wider.Save());
    EXPECT_EQ(Rows("SELECT Bradycardia, HeartPause FROM RuleECGTable"), std::vector<std::string>{"50|15"});
    // Once edited, the field is checked against this page's own limits, and 16 is refused. The
    // text then returns to the stored 15 and is not moved to the nearest permitted value.
    wider.SetField("HeartPause", "16");
    EXPECT_EQ(KeyOf(wider.Save()), "RULE_ECG_EVENT_IDC_STATIC_HEART_PAUSE_THRESH");
    EXPECT_EQ(wider.Text(CEcgParameterModel::HeartPause), "15");

    // The message of the refusal names the interval.
    Exec("UPDATE RuleECGTable SET Bradycardia = 40");
    CEcgParameterModel model(Context());
    model.Load();
    model.SetField("Bradycardia", "61");
    const SaveResult result = model.Save();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->keys[1], "ANALYSIS_EFFECTIVE_INTERVAL");
    // 61 is one above the upper end. The interval is inclusive, as the cases that save 60 and 30
    // show.
    EXPECT_EQ(result->suffix, "[30,60]");
    EXPECT_EQ(model.Text(CEcgParameterModel::Bradycardia), "40");
}

TEST_F(SheetModelTest, RestoreDefaultsShowsTheSystemRowAndWritesNothing) {
    // The defaults come from the system database, so it has to be open before RestoreDefaults is
    // called. A return of 1 means that it was opened.
    ASSERT_EQ(Context().m_db.OpenSystemDb(m_study.Files().SysDb()), 1);
    // Moves the analysis row away from the defaults. Without this the restored texts would equal
    // the loaded ones and the test would prove nothing.
    Exec("UPDATE RuleECGTable SET Bradycardia = 55, Tachycardia = 120");
    CEcgParameterModel ecg(Context());
    ecg.Load();
    EXPECT_EQ(ecg.Text(CEcgParameterModel::Bradycardia), "55");
    const auto before = Snapshot();
    ASSERT_TRUE(ecg.RestoreDefaults());
    std::string shown;
    for (std::size_t i = 0; i < 6; ++i)
        shown += (i ? "|" : "") + ecg.Text(i);
    EXPECT_EQ(shown, "40|90|3|3|120|100");
    // Restoring changes the page's texts alone. The 55 and 120 stay in the analysis database until
    // the user saves.
    EXPECT_EQ(Snapshot(), before);

    CLegParameterModel leg(Context());
    leg.Load();
    ASSERT_TRUE(leg.RestoreDefaults());
    // The page shows seconds while the analysis table stores milliseconds, so a default of half a
    // second appears as 0.5.
    EXPECT_EQ(leg.Text(CLegParameterModel::SingleMin), "0.5");
    EXPECT_EQ(leg.Text(CLegParameterModel::PlmsMax), "90");
    EXPECT_EQ(Snapshot(), before);
    Context().m_db.CloseSystemDb();
}

TEST_F(SheetModelTest, LegParameterPage) {
    const std::string query = "SELECT Sensibility, SingleMinTime, SingleMaxTime, PLMSMinTime, PLMSMaxTime, "
                              "PLMSMinNumber FROM RuleLegMovementTable";
    // Times are typed in seconds and stored in milliseconds. 0.3 has no exact binary form, so the
    // expected 300 shows that no millisecond is lost in the conversion. The minimum has to lie
    // below the maximum: 2 and 2 is refused, 2 and 3 is saved as 2000 and 3000. After the refusal
    // of 2 and 2 both typed texts stay, whereas an out-of-range 0.05 goes back to 0.5.
    std::vector<FieldCase> cases = {
        {"minimum 0.1", {{"SingleMinTime", "0.1"}}, "saved", "50|100|10000|5000|90000|4"},
        {"0.3 s is 300 ms", {{"SingleMinTime", "0.3"}}, "saved", "50|300|10000|5000|90000|4"},
        {"minimum 0.05",
         {{"SingleMinTime", "0.05"}},
         "RULE_LEG_MOVEMENT_IDC_STATIC_MIN_DURATION",
         "50|0.5|10|5|90|4"},
        {"minimum 10.5", {{"SingleMinTime", "10.5"}}, "RULE_LEG_MOVEMENT_IDC_STATIC_MIN_DURATION", ""},
        {"two points", {{"SingleMinTime", "1.2.3"}}, "RULE_LEG_MOVEMENT_IDC_STATIC_MIN_DURATION", ""},
        {"empty minimum", {{"SingleMinTime", ""}}, "RULE_LEG_MOVEMENT_IDC_STATIC_MIN_DURATION", ""},
        {"2 and 2",
         {{"SingleMinTime", "2"}, {"SingleMaxTime", "2"}},
         "RULE_LEG_MOVEMENT_IDC_STATIC_MIN_DURATION",
         "50|2|2|5|90|4"},
        {"2 and 3", {{"SingleMinTime", "2"}, {"SingleMaxTime", "3"}}, "saved", "50|2000|3000|5000|90000|4"},
        {"0.5 and 1",
         {{"SingleMinTime", "0.5"}, {"SingleMaxTime", "1"}},
         "saved",
         "50|500|1000|5000|90000|4"},
        {"series 10 over 9",
         {{"PLMSMinTime", "10"}, {"PLMSMaxTime", "9"}},
         "RULE_LEG_MOVEMENT_IDC_STATIC_PLMS_MIN_DURATION",
         ""},
        {"count 1", {{"PLMSMinNumber", "1"}}, "RULE_LEG_MOVEMENT_IDC_STATIC_MIN_NUMBER", "50|0.5|10|5|90|4"},
        {"sensitivity 101", {{"Sensibility", "101"}}, "RULE_LEG_MOVEMENT_IDC_STATIC_LEG_SENSITIVITY", ""},
        {"sensitivity not a number", {{"Sensibility", "12abc"}}, "ANALYSIS_INPUT_ERROR", ""},
        {"empty count", {{"PLMSMinNumber", ""}}, "ANALYSIS_INPUT_ERROR", ""},
    };
    RunCases<CLegParameterModel>(
        Context(), cases, query, [this] { return Snapshot(); },
        [this] {
            Exec("UPDATE RuleLegMovementTable SET Sensibility = 50, SingleMinTime = "
                 "500, SingleMaxTime = 10000, PLMSMinTime = 5000, PLMSMaxTime = "
                 "90000, PLMSMinNumber = 4");
        });
    Exec("UPDATE RuleLegMovementTable SET SingleMinTime = 250");
    CLegParameterModel model(Context());
    model.Load();
    // 250 ms needs two decimals. Showing one would change the value, and a later save could then
    // store something else.
    EXPECT_EQ(model.Text(CLegParameterModel::SingleMin), "0.25");
}

TEST_F(SheetModelTest, RespirationAndSnorePages) {
    const std::string query =
        "SELECT APNDropThresh, HYPDropThresh, MinTime, MaxTime, IncludeSPO2Flag FROM RuleRespirationTable";
    // Equal durations are accepted here, unlike on the leg page, where the minimum must be
    // smaller. When the minimum of 20 exceeds the maximum of 10, both go back to the stored 10 and
    // 150. A valid value next to a refused one stays, such as the 12 typed beside the maximum of
    // 301.
    std::vector<FieldCase> cases = {
        {"10 and 70", {{"APNDropThresh", "10"}, {"HYPDropThresh", "70"}}, "saved", "10|70|10|150|1"},
        {"20 and 60", {{"APNDropThresh", "20"}, {"HYPDropThresh", "60"}}, "saved", "20|60|10|150|1"},
        {"apnea over hypopnea",
         {{"APNDropThresh", "80"}, {"HYPDropThresh", "70"}, {"MinTime", "12"}},
         "ANALYSIS_APN_DROP_VALUE_MUST_NO_MORE_THAN_HYP_DROP_VALUE",
         "10|70|12|150"},
        {"minimum over maximum",
         {{"MinTime", "20"}, {"MaxTime", "10"}},
         "ANALYSIS_MIN_DURATION_TIME_MUST_NO_MORE_THAN_MAX_DURATION_TIME",
         "10|70|10|150"},
        {"equal durations", {{"MinTime", "10"}, {"MaxTime", "10"}}, "saved", "10|70|10|10|1"},
        {"maximum 301",
         {{"MinTime", "12"}, {"MaxTime", "301"}},
         "RULE_RESPIRATION_IDC_STATIC_MAX_DURATION",
         "10|70|12|150"},
        {"empty apnea", {{"APNDropThresh", ""}}, "ANALYSIS_APN_DROP_CANNOT_EMPTY", ""},
        {"pasted letters", {{"HYPDropThresh", "12abc"}}, "RULE_RESPIRATION_IDC_STATIC_HYP_THRESH", ""},
    };
    RunCases<CRespirationParameterModel>(
        Context(), cases, query, [this] { return Snapshot(); },
        [this] {
            Exec("UPDATE RuleRespirationTable SET APNDropThresh = 10, "
                 "HYPDropThresh = 70, MinTime = 10, MaxTime = 150, "
                 "IncludeSPO2Flag = 1");
        });
    // The flag is a check box and not a text field, so RunCases cannot set it and it gets its own
    // load and save.
    CRespirationParameterModel flag(Context());
    flag.Load();
    EXPECT_TRUE(flag.Checked());
    flag.SetChecked(false);
    EXPECT_FALSE(flag.Save());
    EXPECT_EQ(Rows("SELECT IncludeSPO2Flag FROM RuleRespirationTable"), std::vector<std::string>{"0"});

    // 10 and 100 are saved and 9 is refused, after which the page shows the stored 50 again.
    std::vector<FieldCase> snore = {
        {"9", {{"Sensibility", "9"}}, "PublicText_Filter_Sensitivity", "50"},
        {"10", {{"Sensibility", "10"}}, "saved", "10"},
        {"100", {{"Sensibility", "100"}}, "saved", "100"},
        {"empty", {{"Sensibility", ""}}, "ANALYSIS_SENSITIVITY_CANNOT_EMPTY", ""},
    };
    RunCases<CSnoreParameterModel>(
        Context(), snore, "SELECT Sensibility FROM RuleSnoreTable", [this] { return Snapshot(); },
        [this] { Exec("UPDATE RuleSnoreTable SET Sensibility = 50"); });
}

TEST_F(SheetModelTest, SpO2RulePage) {
    const std::string query = "SELECT * FROM RuleSpo2Table";
    std::vector<FieldCase> cases;
    // The minimum is typed as 1 as well, because the stored 5 would exceed a maximum of 1 and the
    // case would be refused for the order and not for the limit.
    for (const char* ok : {"1", "300", "180"})
        cases.push_back({ok, {{"MaxODSecond", ok}, {"MinODSecond", "1"}}, "saved", ""});
    // This page refuses a leading zero: "05" is an error here, while the ECG page takes "070" and
    // stores 70.
    for (const char* bad : {"0", "301", "999", "05", ""})
        cases.push_back({bad, {{"MaxODSecond", bad}}, "RULE_SPO2_IDC_STATIC_SPO2MAXTIME", "180|5|4"});
    for (int percent = 1; percent <= 10; ++percent)
        cases.push_back({"percent", {{"ODPercent", std::to_string(percent)}}, "saved", ""});
    for (const char* bad : {"0", "11", "01", "12abc"})
        cases.push_back({bad, {{"ODPercent", bad}}, "RULE_SPO2_IDC_STATIC_SPO2PERCENTAGE", ""});
    // The minimum may equal the maximum. In the next case 6 exceeds 5, and both texts go back to
    // 180 and 5.
    cases.push_back({"5 and 5", {{"MaxODSecond", "5"}, {"MinODSecond", "5"}}, "saved", "5|5|4"});
    cases.push_back({"5 and 6",
                     {{"MaxODSecond", "5"}, {"MinODSecond", "6"}},
                     "ANALYSIS_MIN_SPO2_REDUCE_VALUE_MUST_NO_MORE_THAN_MAX_SPO2_REDUCE_VALUE",
                     "180|5|4"});
    RunCases<CSpO2RuleModel>(
        Context(), cases, query, [this] { return Snapshot(); },
        [this] {
            // Replaces the rows instead of updating them, so each case starts with exactly one row
            // whatever the table held before.
            Exec("DELETE FROM RuleSpo2Table");
            Exec("INSERT INTO RuleSpo2Table VALUES (180, 5, 4)");
        });

    // Two rows: shown as 0, saved into both.
    Exec("INSERT INTO RuleSpo2Table VALUES (120, 10, 3)");
    CSpO2RuleModel two(Context());
    two.Load();
    // Joins the three texts, each of which is "0", into one string. It is not a sum.
    EXPECT_EQ(two.Text(0) + two.Text(1) + two.Text(2), "000");
    two.SetField("MaxODSecond", "100");
    two.SetField("MinODSecond", "10");
    two.SetField("ODPercent", "1");
    EXPECT_FALSE(two.Save());
    // The save rewrites every row, so the two different rows become equal and the values 180|5|4
    // and 120|10|3 are gone.
    EXPECT_EQ(Rows(query), (std::vector<std::string>{"100|10|1", "100|10|1"}));
}

// --- Bad-data limits.

TEST_F(SheetModelTest, BadDataLimitsPerChannel) {
    using ViewTest::Row;
    auto row = [](const char* name, int number, int index, int showFlag) {
        Row r;
        r.name = name;
        r.number = number;
        r.index = index;
        r.showFlag = showFlag;
        return r;
    };
    // The rows are out of index order on purpose. The candidates are expected by index, from C3-M2
    // at 1 to O1-M2 at 4, and the row with show flag 2 is left out although its index is lowest.
    m_study.SetChannels({row("F4-M1", 1537, 3, 1), row("C3-M2", 770, 1, 1), row("Hidden", 99, 0, 2),
                         row("C4-M1", 1025, 2, 1), row("O1-M2", 1794, 4, 1)});
    CBadDataRuleModel model(Context());
    model.Refresh();
    EXPECT_TRUE(model.Rows().empty());
    auto candidates = model.AddCandidates();
    ASSERT_EQ(candidates.size(), 4u);
    EXPECT_EQ(candidates[0].WaveName + candidates[3].WaveName, "C3-M2O1-M2");
    // Captures the candidate list by reference, so after each reassignment it searches the current
    // list. It returns -1 for a channel that is no longer offered.
    auto indexOf = [&](const std::string& name) {
        for (std::size_t i = 0; i < candidates.size(); ++i)
            if (candidates[i].WaveName == name)
                return static_cast<int>(i);
        return -1;
    };
    const auto before = Snapshot();
    struct Refusal {
        // Position in the candidate list, where -1 stands for no selection. Each case has a single
        // error, so the expected key does not depend on the order of the checks. Equal limits of
        // 100 and 100 are refused, because the upper one must be greater.
        int candidate;
        const char* upper;
        const char* lower;
        const char* key;
    } refusals[] = {
        {-1, "100", "1", "RA_Dlg_MessageBox_Content_ChooseChannel"},
        {0, "", "1", "RA_Dlg_MessageBox_Content_InputUpperLimit"},
        {0, "100", "", "RA_Dlg_MessageBox_Content_InputLowerLimit"},
        {0, "100", "100", "ANALYSIS_UPPER_LIMIT_MUST_MORE_THAN_LOWER_LIMIT"},
        {0, "12abc", "1", "ANALYSIS_INPUT_ERROR"},
    };
    for (const Refusal& r : refusals)
        EXPECT_EQ(KeyOf(model.Add(candidates, r.candidate, r.upper, r.lower)), r.key) << r.key;
    EXPECT_EQ(Snapshot(), before);

    // The names are copied out because candidates is reassigned in the loop below, and a position
    // in the old list would then point to another channel.
    const std::string names[] = {candidates[0].WaveName, candidates[1].WaveName, candidates[2].WaveName};
    for (const std::string& name : names) {
        // An added channel drops out of the candidates and the positions behind it shift, so the
        // list is fetched again and the channel looked up by name.
        candidates = model.AddCandidates();
        EXPECT_FALSE(model.Add(candidates, indexOf(name), "100", "99")) << name;
    }
    ASSERT_EQ(model.Rows().size(), 3u);
    // The model lists the newest rule first, so the last channel added is row 0. The table itself
    // keeps insertion order, as the final query shows.
    EXPECT_EQ(model.Rows()[0].ChannelName, names[2]);
    EXPECT_EQ(model.Rows()[2].ChannelName, names[0]);
    candidates = model.AddCandidates();
    EXPECT_EQ(indexOf(names[0]), -1);
    EXPECT_EQ(indexOf(names[1]), -1);

    EXPECT_EQ(KeyOf(model.Modify(names[1], "50", "60")), "ANALYSIS_UPPER_LIMIT_MUST_MORE_THAN_LOWER_LIMIT");
    // "-0" is refused as malformed input although its value would be zero and lie below 500.
    EXPECT_EQ(KeyOf(model.Modify(names[1], "500", "-0")), "ANALYSIS_INPUT_ERROR");
    EXPECT_FALSE(model.Modify(names[1], "500", "7"));
    EXPECT_EQ(KeyOf(model.Delete("")), "ANALYSIS_PLEASE_SELECT_CHANNEL");
    EXPECT_FALSE(model.Delete(names[0]));
    candidates = model.AddCandidates();
    // Deleting a rule makes its channel available again, while the channel that was only modified
    // stays out of the list.
    EXPECT_NE(indexOf(names[0]), -1);
    EXPECT_EQ(indexOf(names[1]), -1);
    // The modified row keeps its place and the refused changes left no trace: 500 and 7 come from
    // the one accepted Modify.
    EXPECT_EQ(Rows("SELECT * FROM RuleBadDataTable ORDER BY rowid"),
              (std::vector<std::string>{names[1] + "|500|7", names[2] + "|100|99"}));
}

// --- The sheets.

TEST(RuleSheetTableTest, PagesPerModel) {
    // The expected pages are in display order. The recorder model decides both the optional pages
    // and, for command 32864, the title. Model names are compared with case: the lower-case
    // spelling does not get the respiration channel page that the properly written name gets. An
    // unknown command yields no pages and an empty title.
    struct Case {
        int command;
        const char* model;
        std::vector<PageKind> pages;
        const char* title;
    } cases[] = {
        {32864,
         "J8 Plus",
         {PageKind::SleepStageDisplay, PageKind::AnalysisRange},
         "MODEL_PROPERTY_SHEET_SleepWeek"},
        {32864,
         "J8 Pro",
         {PageKind::SleepStageDisplay, PageKind::AnalysisRange, PageKind::SleepStageChannel},
         "MODEL_PROPERTY_SHEET_SleepStage"},
        {32914,
         "J8 Plus",
         {PageKind::EventDisplay, PageKind::EcgParameter, PageKind::EcgChannel, PageKind::STRule},
         "MODEL_PROPERTY_SHEET_ECG"},
        {32914,
         "J8",
         {PageKind::EventDisplay, PageKind::EcgChannel, PageKind::STRule},
         "MODEL_PROPERTY_SHEET_ECG"},
        {32910,
         "J8 Plus",
         {PageKind::EventDisplay, PageKind::RespirationParameter, PageKind::RespirationChannel},
         "MODEL_PROPERTY_SHEET_Respiration"},
        {32910,
         "RQ-600A",
         {PageKind::EventDisplay, PageKind::RespirationParameter},
         "MODEL_PROPERTY_SHEET_Respiration"},
        {32910,
         "j8 plus",
         {PageKind::EventDisplay, PageKind::RespirationParameter},
         "MODEL_PROPERTY_SHEET_Respiration"},
        {32914,
         "RQ-600A",
         {PageKind::EventDisplay, PageKind::EcgChannel, PageKind::STRule},
         "MODEL_PROPERTY_SHEET_ECG"},
        {32864,
         "RQ-600A",
         {PageKind::SleepStageDisplay, PageKind::AnalysisRange},
         "MODEL_PROPERTY_SHEET_SleepWeek"},
        {32915, "J8", {PageKind::EventDisplay, PageKind::BadDataRule}, "MODEL_PROPERTY_SHEET_BadData"},
        {32916,
         "J8 Pro",
         {PageKind::CharacteristicWaveDisplay, PageKind::CharacteristicWaveChannel},
         "MODEL_PROPERTY_SHEET_JudgeK"},
        {32000, "J8 Pro", {}, ""},
    };
    for (const Case& c : cases) {
        std::vector<PageKind> kinds;
        for (const PageSpec& page : SheetPages(c.command, c.model))
            kinds.push_back(page.kind);
        EXPECT_EQ(kinds, c.pages) << c.command << " " << c.model;
        EXPECT_EQ(SheetTitleKey(c.command, c.model), c.title) << c.command;
    }
    EXPECT_EQ(RuleSheets().size(), 10u);
    for (const SheetSpec& sheet : RuleSheets()) {
        // A sheet's name must lead back to its own command, so two sheets sharing a name would
        // fail here for at least one of them.
        EXPECT_EQ(SheetCommandOf(SheetName(sheet.commandId)), sheet.commandId);
        const auto pages = SheetPages(sheet.commandId, "J8 Pro");
        // Has to stop the test when the list is empty, because the next line reads its first
        // element.
        ASSERT_FALSE(pages.empty());
        EXPECT_TRUE(IsDisplayPage(pages[0].kind)) << sheet.className;
    }
    EXPECT_EQ(SheetPages(32913, "J8")[0].eventType, 8);
    // The right side is a std::string so that the characters are compared and not two pointers.
    EXPECT_EQ(FindRuleSheet(32912)->subTypeKeyPrefix, std::string("SPO2_EVENT_SUBTYPE_"));
    EXPECT_EQ(FindRuleSheet(1), nullptr);
}

TEST(RuleLimitsTest, TheTwoEditorsDifferOnlyWhereTheirPagesDo) {
    // The columns where this program's pages take other limits than the
    // analysis rule sheet of SuiteCommon; every other column agrees.
    const std::set<RuleColumn> differ = {
        RuleColumn::ApneaDrop,    RuleColumn::HypopneaDrop,     RuleColumn::RespMinTime,
        RuleColumn::RespMaxTime,  RuleColumn::SnoreSensibility, RuleColumn::SpO2Drop,
        RuleColumn::Tachycardia,  RuleColumn::Bradycardia,      RuleColumn::HeartPause,
        RuleColumn::InsistBeat,   RuleColumn::HeartRate,        RuleColumn::WaveWidth,
        RuleColumn::LegSingleMin, RuleColumn::LegSingleMax,     RuleColumn::LegPlmsMin,
        RuleColumn::LegPlmsMax,   RuleColumn::LegPlmsCount};
    for (const RuleLimit& limit : RuleLimits()) {
        // Compares addresses, so LimitOf has to return the table's own entry and not a copy. A
        // column entered twice would fail too, since one lookup cannot return both entries.
        EXPECT_EQ(&LimitOf(limit.column), &limit);
        const bool same = limit.low == limit.otherLow && limit.high == limit.otherHigh;
        EXPECT_EQ(!same, differ.count(limit.column) == 1) << limit.table << "." << limit.name;
    }
    // The lower limit of 1 matches the SpO2 page test, where 1 percent is saved. The other editor
    // starts at 2.
    EXPECT_EQ(LimitOf(RuleColumn::SpO2Drop).low, 1);
    EXPECT_EQ(LimitOf(RuleColumn::SpO2Drop).otherLow, 2);
}

} // namespace

// --- ST rule.

class STRuleTest : public SheetModelTest {
protected:
    // Replaces the table with count R waves that are 1000 ms apart, the first at 500 ms. The sixth
    // one has i = 5 and lies at 500 + 5 * 1000 = 5500 ms.
    void RWaves(int count) {
        Exec("DELETE FROM RWaveTable");
        for (int i = 0; i < count; ++i)
            Exec("INSERT INTO RWaveTable VALUES (" + std::to_string(i + 1) + ", " +
                 std::to_string(500 + i * 1000) + ", 0, 0)");
    }
};

TEST_F(STRuleTest, BeatPreviewNeedsSixteenRWaves) {
    // Each sample encodes its own position: sample 1 of second 7 has the value 7001. The expected
    // points below can thus be read as places in the recording. The values fit into 16 bits up to
    // second 64.
    ViewTest::Channel ecg{
        4882, 250, [](int second, int sample) { return static_cast<std::uint16_t>(second * 1000 + sample); }};
    m_study.Record(0, 30, {ecg});
    struct Case {
        int rWaves;
        // The flag matters only when there are no R waves: it separates "not analysed" from "not
        // enough". With 15 waves the second warning appears although the flag is 0.
        int analysed;
        const char* warning;
    } cases[] = {
        {0, 0, "ANALYSIS_R_WAVE_NOT_ANALYSED"},
        {0, 1, "ANALYSIS_R_WAVE_NUMBER_IS_NOT_ENOUGH"},
        {15, 0, "ANALYSIS_R_WAVE_NUMBER_IS_NOT_ENOUGH"},
        {16, 0, nullptr},
    };
    for (const Case& c : cases) {
        RWaves(c.rWaves);
        Context().m_nRWaveAnalysed = c.analysed;
        CSTRuleModel model(Context());
        // Filled by ReadBeat when there is something to tell the user. A missing beat does not
        // imply a warning, as the last part of the test shows.
        std::optional<PageMessage> warning;
        const auto beat = model.ReadBeat(warning);
        if (c.warning) {
            ASSERT_TRUE(warning) << c.rWaves;
            EXPECT_EQ(warning->Key(), c.warning);
            EXPECT_FALSE(beat);
            continue;
        }
        EXPECT_FALSE(warning);
        ASSERT_TRUE(beat);
        // The sixth R wave lies at 5500 ms of the review axis, so the beat
        // starts at device second 7 and ends with the first sample of 8.
        ASSERT_EQ(beat->points.size(), 251u);
        // Points are pairs of milliseconds around the R wave and sample value. At 250 samples per
        // second the step is 4 ms, so 250 steps lead from -500 to 500 and give 251 points.
        EXPECT_EQ(beat->points.front(), std::make_pair(-500, 7000));
        EXPECT_EQ(beat->points[1], std::make_pair(-496, 7001));
        EXPECT_EQ(beat->points.back(), std::make_pair(500, 8000));
        // The samples run from 7000 to 8000, and the expected axis leaves 1000 free below and
        // above them.
        EXPECT_EQ(beat->low, 6000);
        EXPECT_EQ(beat->high, 9000);
    }
    // No recording: no beat and no warning.
    Context().m_strRawDataPath = m_study.Files().Root() / "missing";
    CSTRuleModel model(Context());
    std::optional<PageMessage> warning;
    EXPECT_FALSE(model.ReadBeat(warning));
    EXPECT_FALSE(warning);
}

TEST_F(STRuleTest, PointsAreCheckedAndSavedIntoEveryRow) {
    CSTRuleModel model(Context());
    model.Load();
    EXPECT_EQ(model.QrsIndex(), 0);
    EXPECT_EQ(model.Text(CSTRuleModel::I), "-75");
    // The cases share one model and build on each other: a refused entry leaves the last accepted
    // value, which is the 500 from the third case. Reordering them changes the expected texts.
    struct Case {
        const char* text;
        bool ok;
        const char* shown;
    } cases[] = {{"007", true, "7"},     {"-500", true, "-500"}, {"500", true, "500"},  {"501", false, "500"},
                 {"-501", false, "500"}, {"+5", false, "500"},   {"1.5", false, "500"}, {"", false, "500"}};
    for (const Case& c : cases) {
        PageMessage message;
        // TypePoint checks at once and reports through message. Signs other than a minus, decimals
        // and empty text are refused, and leading zeros are dropped.
        EXPECT_EQ(model.TypePoint(CSTRuleModel::J, c.text, message), c.ok) << c.text;
        EXPECT_EQ(model.Text(CSTRuleModel::J), c.shown) << c.text;
        if (!c.ok) {
            EXPECT_EQ(message.Key(), "ANALYSIS_INPUT_ERROR");
            EXPECT_EQ(message.suffix, "[-500 , 500]");
        }
    }
    // Added after Load, so the model has never seen this row. The save must still overwrite it.
    Exec("INSERT INTO RuleEcgSTTable VALUES (20, 1, 2, 3, 4)");
    const auto before = Snapshot();
    // SetText takes the text unchecked, so 501 is found by Save, which has to refuse before it
    // writes to either row.
    model.SetText(CSTRuleModel::ST, "501");
    EXPECT_EQ(KeyOf(model.Save()), "ANALYSIS_INPUT_ERROR");
    EXPECT_EQ(Snapshot(), before);
    model.SetText(CSTRuleModel::ST, "130");
    model.DragPoint(CSTRuleModel::K, 180);
    // Choice 2 stands for a count of 16, as the first column of the saved rows shows.
    model.SelectQrs(2);
    EXPECT_FALSE(model.Save());
    EXPECT_EQ(Rows("SELECT * FROM RuleEcgSTTable"),
              (std::vector<std::string>{"16|-75|500|130|180", "16|-75|500|130|180"}));

    // A stored count that is none of the choices selects nothing and stays.
    Exec("UPDATE RuleEcgSTTable SET QRS_Num = 10");
    CSTRuleModel odd(Context());
    odd.Load();
    // With index -1 the save succeeds but leaves the count out, so the stored 10 is not replaced
    // by one of the choices.
    EXPECT_EQ(odd.QrsIndex(), -1);
    EXPECT_FALSE(odd.Save());
    EXPECT_EQ(Rows("SELECT QRS_Num FROM RuleEcgSTTable"), (std::vector<std::string>{"10", "10"}));
}

TEST_F(SheetModelTest, CharacteristicWaveChannelsSkipAListWithoutChoice) {
    CCharacteristicWaveChannelModel model(Context());
    model.Load([](int) { return true; });
    ASSERT_FALSE(model.Lists(0).entries.empty());
    // The test selects entry 1 of this list, so it needs at least two entries.
    ASSERT_GE(model.Lists(1).entries.size(), 2u);
    const auto kcomplex =
        Rows("SELECT WaveName, CurrentMainWaveFlag FROM CharacteristicWaveToWaveNumber WHERE "
             "EventTypeSubNumber = 1 ORDER BY rowid");
    // No choice in one list does not block the save, unlike on the single-list channel pages,
    // which refuse. Its rows must stay as they were while the other list is written.
    model.Lists(0).selected = -1;
    model.Lists(1).selected = 1;
    EXPECT_FALSE(model.Save());
    EXPECT_EQ(Rows("SELECT WaveName, CurrentMainWaveFlag FROM CharacteristicWaveToWaveNumber WHERE "
                   "EventTypeSubNumber = 1 ORDER BY rowid"),
              kcomplex);
    // List 1 belongs to sub-number 2. The single row returned shows that the previous main channel
    // of that sub-number was cleared.
    EXPECT_EQ(Rows("SELECT WaveName FROM CharacteristicWaveToWaveNumber WHERE EventTypeSubNumber = 2 AND "
                   "CurrentMainWaveFlag = 1"),
              std::vector<std::string>{model.Lists(1).entries[1].name});
    // Without a recording both lists stay empty.
    CCharacteristicWaveChannelModel none(Context());
    none.Load({});
    EXPECT_TRUE(none.Lists(0).entries.empty());
}
