/*
 * Holds the table of queries that the sql command can run, with a small function for each. Such a
 * function converts its text arguments, calls one accessor method with a fixed statement or none,
 * and appends the result to the output as lines. Print does this for row types and Filtered
 * chooses between two statements by whether an optional number was given. The functions return 0
 * when done, 1 when the accessor reports failure and 2 for an argument that is no whole number.
 * They rely on the caller to have checked the argument count and the database bit beforehand.
 */
#include "tools/src/analysis-cli/CSqlQueries.h"

#include "tools/src/analysis-cli/CRowFields.h"

#include <cerrno>
#include <cstdlib>

namespace QEL::Tools::AnalysisCli {

using namespace VY7::Analysis;

// Needs i to be below the argument count, as args[i] is not checked. On failure the error text is
// set and value keeps what it had, so callers return 2 without running a statement.
bool QueryCall::Int(std::size_t i, int& value) const {
    const std::string& text = args[i];
    char* end = nullptr;
    errno = 0;
    // Base 0 lets the prefix choose the base: "0x10" is 16 and "010" is 8, not 10.
    const long parsed = std::strtol(text.c_str(), &end, 0);
    // An empty text would parse as 0 without an error, so it is tested on its own. For "12a"
    // parsing stops at the "a" and *end is not the terminator. The explicit bounds matter where
    // long is wider than int: 3000000000 fits a 64-bit long, leaves errno at 0, and would be
    // changed by the cast.
    if (text.empty() || *end != '\0' || errno != 0 || parsed < -2147483648L || parsed > 2147483647L) {
        error = "\"" + text + "\" is no whole number";
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

namespace {

// Callers pass the accessor call as done and the vector it fills as rows. That works because rows
// is a reference and both arguments are evaluated before the body reads it. Rows fetched before a
// failure are still printed, and the result is then 1.
template <typename Row>
int Print(QueryCall& call, int done, const std::vector<Row>& rows) {
    for (const Row& r : rows)
        call.out += CRowFields::Line(CRowFields::Of(r));
    return done ? 0 : 1;
}

// An optional whole-number filter: the statement with it, or without.
int Filtered(QueryCall& c, const char* all, const char* filtered,
             const std::function<int(const char*, const SqlParams&)>& f) {
    // With no argument the unfiltered statement runs with no bound values, so it must not contain
    // ?1.
    if (c.args.empty())
        return f(all, {});
    int value = 0;
    if (!c.Int(0, value))
        return 2;
    // The number is bound as ?1 and does not become part of the statement text.
    return f(filtered, {value});
}

} // namespace

// An entry gives the name, the argument text for the help, the databases as bits, the least and
// greatest argument count, and the function. The argument text may be empty but not null, because
// the help reads its first character. The counts must agree with what the function indexes: one
// that reads args[0] without a test needs a minimum of 1.
const std::vector<SqlQuery>& CSqlQueries::All() {
    static const std::vector<SqlQuery> queries = {
        {"SelectEventsLog", "[TYPE]", kAnalysis, 0, 1,
         [](QueryCall& c) {
             // Declared outside the inner function, which captures it by reference; Filtered calls
             // that function before this one returns, so the reference holds.
             std::vector<EventsLogRow> rows;
             return Filtered(c, "SELECT * FROM EventsLogTable ORDER BY ID",
                             "SELECT * FROM EventsLogTable WHERE EventsLog_EventTypeNum = ?1 ORDER BY ID",
                             [&](const char* sql, const SqlParams& p) {
                                 return Print(c, c.db.SelectEventsLog(sql, p, rows), rows);
                             });
         }},
        {"SelectEventDisplayRows", "TYPE", kAnalysis, 1, 1,
         [](QueryCall& c) {
             // The statement uses ?1 twice, so the single bound type limits both tables. Without
             // the second condition an event would also be joined to the same subtype number of
             // other types. Events whose subtype has no row for the type do not appear.
             int type = 0;
             if (!c.Int(0, type))
                 return 2;
             std::vector<EventDisplayRow> rows;
             return Print(
                 c,
                 c.db.SelectEventDisplayRows(
                     "SELECT EventType_SubtypeLabel, EventType_SubtypeColor, EventsLog_EventSubtypeNum, "
                     "EventsLog_EventTypeNum, StartTime, Duration, ID FROM EventTypeToEventSubtype, "
                     "EventsLogTable WHERE EventsLogTable.EventsLog_EventTypeNum = ?1 AND "
                     "EventsLogTable.EventsLog_EventSubtypeNum = "
                     "EventTypeToEventSubtype.EventType_SubtypeNumber "
                     "AND EventTypeToEventSubtype.EventType_Number = ?1 ORDER BY StartTime",
                     {type}, rows),
                 rows);
         }},
        {"CountEventsPerEpoch", "TYPE SUBTYPE", kAnalysis, 2, 2,
         [](QueryCall& c) {
             int type = 0, subtype = 0;
             // The || stops at the first bad number, so the error names TYPE when both are wrong.
             if (!c.Int(0, type) || !c.Int(1, subtype))
                 return 2;
             std::vector<EpochEventCount> rows;
             return Print(c, c.db.CountEventsPerEpoch(type, subtype, rows), rows);
         }},
        {"QueryInt", "", kAnalysis, 0, 0,
         [](QueryCall& c) {
             // The accessor returns the value itself and no separate success flag, so it is
             // printed as it comes and the result is 0.
             c.out += std::to_string(c.db.QueryInt("SELECT MAX(ID) FROM EventsLogTable")) + "\n";
             return 0;
         }},
        {"SelectIntColumnAsStrings", "TYPE", kAnalysis, 1, 1,
         [](QueryCall& c) {
             int type = 0;
             if (!c.Int(0, type))
                 return 2;
             // The accessor delivers plain strings here, not rows, so they are written one to a
             // line without CRowFields.
             std::vector<std::string> texts;
             const int done =
                 c.db.SelectIntColumnAsStrings("SELECT EventType_SubtypeNumber FROM EventTypeToEventSubtype "
                                               "WHERE EventType_Number = ?1 AND "
                                               "MarkerType = 0",
                                               {type}, texts);
             for (const std::string& t : texts)
                 c.out += t + "\n";
             return done ? 0 : 1;
         }},
        {"SelectEventSubtypes", "[TYPE]", kAnalysis, 0, 1,
         [](QueryCall& c) {
             // Neither statement has an ORDER BY, so the order of the lines is whatever SQLite
             // yields and should not be relied on.
             std::vector<EventSubtypeRow> rows;
             return Filtered(c, "SELECT * FROM EventTypeToEventSubtype",
                             "SELECT * FROM EventTypeToEventSubtype WHERE EventType_Number = ?1",
                             [&](const char* sql, const SqlParams& p) {
                                 return Print(c, c.db.SelectEventSubtypes(sql, p, rows), rows);
                             });
         }},
        {"SelectTechnicianMarkers", "", kAny, 0, 0,
         [](QueryCall& c) {
             // This query may run on each of the three databases, so c.which goes along to tell
             // the accessor which one to read.
             std::vector<TechnicianMarkerRow> rows;
             return Print(
                 c, c.db.SelectTechnicianMarkers(c.which, "SELECT * FROM TechnicianMarkerTable", {}, rows),
                 rows);
         }},
        {"SelectTechnicianMarkerLog", "[SUBTYPE]", kAnalysis, 0, 1,
         [](QueryCall& c) {
             // The filter does more than pick the subtype: it also demands marker type 0. Without
             // an argument rows of other marker types are printed as well, so the two outputs do
             // not simply differ by subtype.
             std::vector<TechnicianMarkerLogRow> rows;
             return Filtered(
                 c, "SELECT * FROM TechnicianMarkerLogTable",
                 "SELECT * FROM TechnicianMarkerLogTable WHERE TechnicianMarkerLogSubtypeNum = ?1 AND "
                 "TechnicianMarkerLogMarkerType = 0",
                 [&](const char* sql, const SqlParams& p) {
                     return Print(c, c.db.SelectTechnicianMarkerLog(sql, p, rows), rows);
                 });
         }},
        {"SelectSleepStageTypes", "[ADULT]", kAny, 0, 1,
         [](QueryCall& c) {
             // Only the filtered statement sorts by subtype number. ADULT is compared as a number
             // with AdultMarker; a value that no row has gives no lines and still counts as done.
             std::vector<SleepStageTypeRow> rows;
             return Filtered(c, "SELECT * FROM SleepStageTypeTable",
                             "SELECT * FROM SleepStageTypeTable WHERE AdultMarker = ?1 ORDER BY "
                             "SleepType_SubtypeNumber ASC",
                             [&](const char* sql, const SqlParams& p) {
                                 return Print(c, c.db.SelectSleepStageTypes(c.which, sql, p, rows), rows);
                             });
         }},
        {"SelectSleepStageLog", "[FRAME]", kPatient | kAnalysis, 0, 1,
         [](QueryCall& c) {
             // The entry leaves out the system bit, so c.which is either the patient or the
             // analysis database here.
             std::vector<SleepStageLogRow> rows;
             return Filtered(c, "SELECT * FROM SleepStageLogTable ORDER BY SleepLog_FrameIndex ASC",
                             "SELECT * FROM SleepStageLogTable WHERE SleepLog_FrameIndex = ?1",
                             [&](const char* sql, const SqlParams& p) {
                                 return Print(c, c.db.SelectSleepStageLog(c.which, sql, p, rows), rows);
                             });
         }},
        {"ReadChannelInfoRows", "", kAny, 0, 0,
         [](QueryCall& c) {
             // ShowFlag != 2 keeps rows with 0 as well as 1, which makes this list wider than the
             // one of SelectChannelInfo. A NULL flag is left out by both, since a comparison with
             // NULL is not true in SQL.
             std::vector<ChannelInfoRow> rows;
             return Print(c,
                          c.db.ReadChannelInfoRows(
                              c.which,
                              "SELECT * FROM ChannelInfoTable WHERE ShowFlag != 2 ORDER BY WaveIndex ASC", {},
                              rows),
                          rows);
         }},
        {"SelectChannelInfo", "", kAnalysis, 0, 0,
         [](QueryCall& c) {
             std::vector<ChannelInfoRow> rows;
             return Print(
                 c,
                 c.db.SelectChannelInfo(
                     "SELECT * FROM ChannelInfoTable WHERE ShowFlag = 1 ORDER BY WaveIndex ASC", {}, rows),
                 rows);
         }},
        {"GetWaveSampleFrequency", "WAVE [TABLE]", kAnalysis, 1, 2,
         [](QueryCall& c) {
             // The wave comes first on the command line although the accessor takes the table
             // first; that way the table can be left off, with ChannelInfoTable given as the
             // fallback.
             int wave = 0;
             if (!c.Int(0, wave))
                 return 2;
             c.out += std::to_string(c.db.GetWaveSampleFrequency(c.Text(1, "ChannelInfoTable"), wave)) + "\n";
             return 0;
         }},
        {"SelectTrendInfo", "", kAny, 0, 0,
         [](QueryCall& c) {
             // The rows are held by unique_ptr, which Print cannot pass to CRowFields::Of, so this
             // loop dereferences them and repeats Print's rule for the result.
             std::vector<std::unique_ptr<TrendInfoRow>> rows;
             const int done = c.db.SelectTrendInfo(
                 c.which, "SELECT * FROM TrendInfoTable WHERE ShowFlag = 1 ORDER BY WaveIndex ASC", {}, rows);
             for (const auto& r : rows)
                 c.out += CRowFields::Line(CRowFields::Of(*r));
             return done ? 0 : 1;
         }},
        {"SelectEventWaveSelection", "[TYPE]", kAnalysis, 0, 1,
         [](QueryCall& c) {
             // The optional type is matched against EventTypeNumber; with no argument the whole
             // table is listed.
             std::vector<EventWaveSelectionRow> rows;
             return Filtered(c, "SELECT * FROM EventTypeNumberToWaveNumberTable",
                             "SELECT * FROM EventTypeNumberToWaveNumberTable WHERE EventTypeNumber = ?1",
                             [&](const char* sql, const SqlParams& p) {
                                 return Print(c, c.db.SelectEventWaveSelection(sql, p, rows), rows);
                             });
         }},
        {"SelectPositionFragments", "", kAnalysis, 0, 0,
         [](QueryCall& c) {
             std::vector<PositionFragmentRow> rows;
             return Print(c, c.db.SelectPositionFragments("SELECT * FROM PositionFragmentTable", {}, rows),
                          rows);
         }},
        {"SelectRWaves", "", kAnalysis, 0, 0,
         [](QueryCall& c) {
             // INDEX is an SQL keyword, so the column name needs the double quotes, escaped here
             // for C++. The PTT and ST statements below quote it for the same reason.
             std::vector<RWaveRow> rows;
             return Print(c, c.db.SelectRWaves("SELECT * FROM RWaveTable ORDER BY \"Index\" ASC", {}, rows),
                          rows);
         }},
        {"SelectPttInfo", "", kAnalysis, 0, 0,
         [](QueryCall& c) {
             std::vector<PttInfoRow> rows;
             return Print(
                 c, c.db.SelectPttInfo("SELECT * FROM PTTInfoTable ORDER BY \"Index\" ASC", {}, rows), rows);
         }},
        {"SelectStInfo", "", kAnalysis, 0, 0,
         [](QueryCall& c) {
             std::vector<StInfoRow> rows;
             return Print(c, c.db.SelectStInfo("SELECT * FROM STInfoTable ORDER BY \"Index\" ASC", {}, rows),
                          rows);
         }},
        {"SelectAnalysisRange", "", kAnalysis, 0, 0,
         [](QueryCall& c) {
             // This accessor method takes no statement or values from here, only the vector to
             // fill; SelectRuleBadData below works the same way.
             std::vector<AnalysisRangeRow> rows;
             return Print(c, c.db.SelectAnalysisRange(rows), rows);
         }},
        {"SelectRuleBadData", "", kAnalysis, 0, 0,
         [](QueryCall& c) {
             std::vector<RuleBadDataRow> rows;
             return Print(c, c.db.SelectRuleBadData(rows), rows);
         }},
        {"SelectRuleSpo2", "", kSystem | kAnalysis, 0, 0,
         [](QueryCall& c) {
             // The rule tables can be read from the system or the analysis database, so c.which is
             // passed on. This one fills a vector, while the four rule queries after it fill a
             // single row.
             std::vector<RuleSpo2Row> rows;
             return Print(c, c.db.SelectRuleSpo2(c.which, rows), rows);
         }},
        {"SelectRuleSnore", "", kSystem | kAnalysis, 0, 0,
         [](QueryCall& c) {
             RuleSnoreRow row;
             // The call stands in its own statement because the vector below copies row. Inside
             // one argument list the order of evaluation is not fixed, and the copy could be made
             // before the row is filled. The next three queries keep the same two steps.
             const int done = c.db.SelectRuleSnore(c.which, row);
             return Print(c, done, std::vector<RuleSnoreRow>{row});
         }},
        {"SelectRuleRespiration", "", kSystem | kAnalysis, 0, 0,
         [](QueryCall& c) {
             RuleRespirationRow row;
             const int done = c.db.SelectRuleRespiration(c.which, row);
             return Print(c, done, std::vector<RuleRespirationRow>{row});
         }},
        {"SelectRuleLegMovement", "", kSystem | kAnalysis, 0, 0,
         [](QueryCall& c) {
             RuleLegMovementRow row;
             const int done = c.db.SelectRuleLegMovement(c.which, row);
             return Print(c, done, std::vector<RuleLegMovementRow>{row});
         }},
        {"SelectRuleEcg", "", kSystem | kAnalysis, 0, 0,
         [](QueryCall& c) {
             RuleEcgRow row;
             const int done = c.db.SelectRuleEcg(c.which, row);
             return Print(c, done, std::vector<RuleEcgRow>{row});
         }},
        {"IsTableExist", "TABLE", kAny, 1, 1,
         [](QueryCall& c) {
             // The answer is the printed number, not the exit code: a table that does not exist
             // still gives 0 as the result of the command. The minimum of one argument is what
             // makes args[0] valid.
             c.out += std::to_string(c.db.IsTableExist(c.which, c.args[0])) + "\n";
             return 0;
         }},
        {"SelectSysSetting", "", kSystem, 0, 0,
         [](QueryCall& c) {
             std::vector<SysSettingRow> rows;
             return Print(c, c.db.SelectSysSetting(rows), rows);
         }},
        {"SelectWorkspaces", "[MODEL]", kSystem, 0, 1,
         [](QueryCall& c) {
             // MODEL is text, so Filtered cannot be used: it would turn down a model name as no
             // whole number. The same choice between two statements is written out here and the
             // name is bound as a string.
             std::vector<WorkspaceRow> rows;
             const int done = c.args.empty()
                                  ? c.db.SelectWorkspaces(
                                        "SELECT * FROM WorkspaceDataTable ORDER BY WorkspaceID ASC", {}, rows)
                                  : c.db.SelectWorkspaces(
                                        "SELECT * FROM WorkspaceDataTable WHERE WorkspaceDeviceModel = ?1 "
                                        "ORDER BY WorkspaceID ASC",
                                        {c.args[0]}, rows);
             return Print(c, done, rows);
         }},
        {"SelectWorkspaceProperties", "TABLE", kSystem, 1, 1,
         [](QueryCall& c) {
             // TABLE is handed to the accessor as typed, with no fallback name, so the entry
             // requires exactly one argument.
             std::vector<WorkspacePropertyRow> rows;
             return Print(c, c.db.SelectWorkspaceProperties(c.args[0], rows), rows);
         }},
        {"GetMaxWorkspaceId", "", kSystem, 0, 0,
         [](QueryCall& c) {
             // As with QueryInt, the returned number is the whole answer and the result is 0
             // whatever it is.
             c.out += std::to_string(c.db.GetMaxWorkspaceId()) + "\n";
             return 0;
         }},
    };
    return queries;
}

} // namespace QEL::Tools::AnalysisCli
