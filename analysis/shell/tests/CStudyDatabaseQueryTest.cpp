// The accessor's queries over small study databases made by CInitDatabase.

#include "analysis/shell/CStudyDatabase.h"

#include "platform/log/testing/LogCapture.h"
#include "StudyFiles.h"

#include "studystore/CEventsLogDao.h"
#include "studystore/CRuleResEventDao.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <string>
#include <vector>

using namespace QEL::VY7::Analysis;
using QEL::VY7::DAL::CEventsLogDao;
using QEL::VY7::Entity::EventsLog;

namespace {

// Fixture for the accessor's reading side. StudyFiles supplies the database files and works on
// them by path, while m_db holds the connections under test, so what a test plants or checks does
// not pass through the code being tested. A test puts rows in with AddEvents, NumberColumns or
// plain SQL and then compares what m_db returns. The readers report success as 1 and deliver their
// data through the last argument; QueryInt and GetWaveSampleFrequency return the value itself and
// use -1 for no answer.
class CStudyDatabaseQueryTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no test runs on an accessor
    // with one of its three connections missing.
    void SetUp() override {
        ASSERT_EQ(m_db.OpenSystemDb(m_files.SysDb()), 1);
        ASSERT_EQ(m_db.OpenPersonalDb(m_files.RecordFolder()), 1);
        ASSERT_EQ(m_db.OpenAnalysisDb(m_files.AnalysisFolder()), 1);
    }

    // Writes through the data access class instead of m_db, so the accessor's readers are checked
    // against rows that another class stored. An event that is not stored is reported here and
    // ends the loop.
    void AddEvents(const std::vector<EventsLog>& events) {
        CEventsLogDao dao(m_files.AnalysisDb());
        for (const EventsLog& e : events)
            ASSERT_EQ(dao.AddOneEventLog(e), 1);
    }

    // Sets every column of the one row of `table` to 100, 101, ... in table order.
    static void NumberColumns(const std::filesystem::path& db, const std::string& table) {
        // The columns arrive in table order, so a value minus 100 tells the zero-based position of
        // its column. For columns a and b the loop builds "a" = 100, "b" = 101; the double quotes
        // keep a column name an identifier even if it is also an SQL keyword.
        const auto columns = StudyFiles::Rows(db, "SELECT name FROM pragma_table_info('" + table + "')");
        std::string set;
        for (std::size_t i = 0; i < columns.size(); ++i)
            set += (i ? ", \"" : "\"") + columns[i] + "\" = " + std::to_string(100 + i);
        // UPDATE changes nothing in an empty table, so a row of defaults has to exist first. The
        // UPDATE has no WHERE: if a table held several rows, they would all get the same numbers.
        if (StudyFiles::Rows(db, "SELECT COUNT(*) FROM " + table).front() == "0")
            StudyFiles::Exec(db, "INSERT INTO " + table + " DEFAULT VALUES");
        StudyFiles::Exec(db, "UPDATE " + table + " SET " + set);
    }

    // Declared before m_db because members are destroyed in reverse order: the accessor goes
    // first, and the files object outlives its connections.
    StudyFiles m_files;
    CStudyDatabase m_db;
};

// Builds a confirmed event whose start follows from its frame. Frames count from 1 and span 30000,
// and the event begins 1000 into its own, so frame 3 gives 2 * 30000 + 1000 = 61000. The default
// markerType of 0 is the one CountEventsPerEpoch counts.
EventsLog Event(int id, int frame, int type, int subtype, int markerType = 0) {
    EventsLog e;
    e.ID = id;
    e.ConfirmedFlag = 1;
    e.FrameIndex = frame;
    e.EventSubtypeNum = subtype;
    e.StartTime = (frame - 1) * 30000 + 1000;
    e.Duration = 12000;
    e.MarkerType = markerType;
    e.EventTypeNum = type;
    e.WaveNumber = 21;
    e.Detail = "94|88|93";
    return e;
}

// Expected texts for a record whose fields are not in table order: the offsets are zero-based
// column positions as NumberColumns numbers them, so {2, 0} gives "102", "100".
std::vector<std::string> Numbered(std::initializer_list<int> offsets) {
    std::vector<std::string> texts;
    for (int offset : offsets)
        texts.push_back(std::to_string(100 + offset));
    return texts;
}

// Expected texts for a record that follows the table from its first column: FirstN(3) equals
// Numbered({0, 1, 2}).
std::vector<std::string> FirstN(int count) {
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i)
        texts.push_back(std::to_string(100 + i));
    return texts;
}

} // namespace

// QueryInt has two different answers for "nothing": a row holding NULL gives 0, no row at all
// gives -1. A caller that adds 1 to a maximum relies on the 0, and one that looks up an ID relies
// on the -1.
TEST_F(CStudyDatabaseQueryTest, QueryIntReadsTheLastRowAndTellsNoRowFromNull) {
    struct Case {
        const char* name;
        const char* sql;
        SqlParams params;
        int expected;
    };
    const std::vector<Case> empty = {
        {"MAX over an empty table is one NULL row", "SELECT MAX(ID) FROM EventsLogTable", {}, 0},
        {"a query without a row", "SELECT ID FROM EventsLogTable WHERE ID = ?1", {5}, -1},
    };
    // These cases need the empty table, so they run before AddEvents.
    for (const Case& c : empty)
        EXPECT_EQ(m_db.QueryInt(c.sql, c.params), c.expected) << c.name;

    AddEvents({Event(3, 1, 5, 1), Event(7, 2, 5, 2)});
    // Descending order delivers 7 and then 3, so the expected 3 shows that later rows overwrite
    // earlier ones. A query for one value must therefore select a single row or sort the wanted
    // one to the end.
    const std::vector<Case> filled = {
        {"MAX of the stored IDs", "SELECT MAX(ID) FROM EventsLogTable", {}, 7},
        {"the last of several rows", "SELECT ID FROM EventsLogTable ORDER BY ID DESC", {}, 3},
        {"a bound value selects",
         "SELECT ID FROM EventsLogTable WHERE EventsLog_EventSubtypeNum = ?1",
         {2},
         7},
    };
    for (const Case& c : filled)
        EXPECT_EQ(m_db.QueryInt(c.sql, c.params), c.expected) << c.name;
}

// GetWaveSampleFrequency answers with a rate if exactly one row matches the wave number. None,
// two, or an unusable table name all give -1, so a caller can't tell these cases apart by the
// result.
TEST_F(CStudyDatabaseQueryTest, SampleRateIsFoundOnlyForExactlyOneRow) {
    const auto add = [this](int wave, int rate) {
        StudyFiles::Exec(
            m_files.AnalysisDb(),
            "INSERT INTO ChannelInfoTable (WaveName, WaveNumber, WaveIndex, WaveSampleFrequency) "
            "VALUES ('c', " +
                std::to_string(wave) + ", 1, " + std::to_string(rate) + ")");
    };
    add(21, 1);
    // The same wave number with 256 and 500: picking either rate would be a guess, so the lookup
    // has to report -1.
    add(770, 256);
    add(770, 500);
    StudyFiles::Exec(
        m_files.AnalysisDb(),
        "INSERT INTO TrendInfoTable (WaveName, WaveNumber, WaveSampleFrequency) VALUES ('t', 31, 4)");
    struct Case {
        const char* name;
        const char* table;
        int wave;
        int expected;
    };
    // SQLite can bind the wave number but not a table name, which has to become part of the
    // statement. The last case passes SQL text in its place and must end as not found.
    const Case cases[] = {
        {"one row", "ChannelInfoTable", 21, 1},
        {"a missing channel", "ChannelInfoTable", 4882, -1},
        {"a channel listed twice", "ChannelInfoTable", 770, -1},
        {"the trend table", "TrendInfoTable", 31, 4},
        {"a table name that is no identifier", "ChannelInfoTable WHERE 1=1 --", 21, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_db.GetWaveSampleFrequency(c.table, c.wave), c.expected) << c.name;
}

// Each column holds a different number, so a reader that swaps two fields or skips a column yields
// a list that differs from the expected one. A new column in one of these tables shifts the
// numbers after it, and the expected offsets must follow.
TEST_F(CStudyDatabaseQueryTest, RuleReadersReturnTheirFieldsInTheRecordsOrder) {
    using Fields = std::vector<std::string>;
    // One reader under test: systemDb picks the file that gets numbered, and read calls the
    // accessor and flattens the record into texts, so that records of different types can share
    // one comparison.
    struct Case {
        const char* table;
        bool systemDb;
        std::function<Fields(CStudyDatabase&)> read;
        Fields expected;
    };
    const std::vector<Case> cases = {
        {"RuleSnoreTable", false,
         [](CStudyDatabase& db) {
             RuleSnoreRow r;
             // EXPECT and not ASSERT, because a failed ASSERT returns without a value, which a
             // lambda returning Fields can't do.
             EXPECT_EQ(db.SelectRuleSnore(StudyDb::Analysis, r), 1);
             return Fields{r.HighPassFilterFre, r.LowPassFilterFre, r.NotchFilterOpenFlag,
                           r.Sensibility,       r.MaxVlaue,         r.MinVlaue};
         },
         FirstN(6)},
        {"RuleRespirationTable", false,
         [](CStudyDatabase& db) {
             RuleRespirationRow r;
             EXPECT_EQ(db.SelectRuleRespiration(StudyDb::Analysis, r), 1);
             return Fields{r.FlowHighPassFilterFre,
                           r.FlowLowPassFilterFre,
                           r.FlowNotchFilterOpenFlag,
                           r.FlowTHighPassFilterFre,
                           r.FlowTLowPassFilterFre,
                           r.FlowTNotchFilterOpenFlag,
                           r.ChestHighPassFilterFre,
                           r.ChestLowPassFilterFre,
                           r.ChestNotchFilterOpenFlag,
                           r.AbdomenHighPassFilterFre,
                           r.AbdomenLowPassFilterFre,
                           r.AbdomenNotchFilterOpenFlag,
                           r.HYPDropThresh,
                           r.APNDropThresh,
                           r.MaxTime,
                           r.MinTime,
                           r.IncludeSPO2Flag};
         },
         // MaxTime (the table's 16th column) comes before MinTime (its 15th).
         Numbered({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 14, 16})},
        {"RuleLegMovementTable", false,
         [](CStudyDatabase& db) {
             RuleLegMovementRow r;
             EXPECT_EQ(db.SelectRuleLegMovement(StudyDb::Analysis, r), 1);
             return Fields{r.LeftMovementHighPassFilterFre,
                           r.LeftMovementLowPassFilterFre,
                           r.LeftNotchFilterOpenFlag,
                           r.RightMovementHighPassFilterFre,
                           r.RightMovementLowPassFilterFre,
                           r.RightNotchFilterOpenFlag,
                           r.Sensibility,
                           r.SingleMinTime,
                           r.SingleMaxTime,
                           r.PLMSMinTime,
                           r.PLMSMaxTime,
                           r.PLMSMinNumber};
         },
         FirstN(12)},
        {"RuleECGTable", false,
         [](CStudyDatabase& db) {
             RuleEcgRow r;
             EXPECT_EQ(db.SelectRuleEcg(StudyDb::Analysis, r), 1);
             return Fields{r.LL_RAHighPassFilterFre,
                           r.LL_RALowPassFilterFre,
                           r.LL_RANotchFilterOpenFlag,
                           r.LA_RAHighPassFilterFre,
                           r.LA_RALowPassFilterFre,
                           r.LA_RANotchFilterOpenFlag,
                           r.Bradycardia,
                           r.Tachycardia,
                           r.HeartPause,
                           r.InsistBeat,
                           r.WaveWidth,
                           r.HeartRate};
         },
         FirstN(12)},
        {"RuleSpo2Table", true,
         [](CStudyDatabase& db) {
             std::vector<RuleSpo2Row> rows;
             EXPECT_EQ(db.SelectRuleSpo2(StudyDb::System, rows), 1);
             EXPECT_EQ(rows.size(), 1u);
             // The EXPECT above does not stop the lambda, and back() on an empty vector is
             // undefined. A default record lets the comparison fail in the normal way instead.
             const RuleSpo2Row r = rows.empty() ? RuleSpo2Row{} : rows.back();
             return Fields{std::to_string(r.MaxODSecond), std::to_string(r.MinODSecond),
                           std::to_string(r.ODPercent)};
         },
         FirstN(3)},
        {"IniParametersTable", false,
         [](CStudyDatabase& db) {
             std::vector<AnalysisRangeRow> rows;
             EXPECT_EQ(db.SelectAnalysisRange(rows), 1);
             const AnalysisRangeRow r = rows.empty() ? AnalysisRangeRow{} : rows.back();
             return Fields{r.AnalysisRangeMarker, r.AnalysisRangeStartFrame, r.AnalysisRangeEndFrame};
         },
         FirstN(3)},
        {"SysSettingTable", true,
         [](CStudyDatabase& db) {
             std::vector<SysSettingRow> rows;
             EXPECT_EQ(db.SelectSysSetting(rows), 1);
             const SysSettingRow r = rows.empty() ? SysSettingRow{} : rows.back();
             Fields f;
             // These fields are integers, so they are turned into text for the comparison.
             // SignalWndBkColor, second in this list, is expected as "100" because it is read from
             // the first column.
             for (int v : {r.SleepStageNavigatorWndBkColor, r.SignalWndBkColor, r.TrendNavigatorWndBkColor,
                           r.TrendWndBkColor, r.MouseWheelByScreenFlag, r.MouseWheelBySecondStep, r.PowerFre,
                           r.OpenVoltmeterFlag, r.AutoForwardByScreenFlag, r.AutoForwardBySecondStep,
                           r.AutoBackwardByScreenFlag, r.AutoBackwardBySecondStep})
                 f.push_back(std::to_string(v));
             return f;
         },
         // The colours are the table's third, first, fourth and second columns.
         Numbered({2, 0, 3, 1, 4, 5, 6, 7, 8, 9, 10, 11})},
    };
    for (const Case& c : cases) {
        // The numbers must be in the file before the reader runs. They are written by path, while
        // m_db keeps the connection opened in SetUp.
        NumberColumns(c.systemDb ? m_files.SysDb() : m_files.AnalysisDb(), c.table);
        EXPECT_EQ(c.read(m_db), c.expected) << c.table;
    }
}

// Checks the two ways to the same table against each other: the data access class writes the times
// and the accessor reads them. Two different values are needed, since equal ones would hide a swap
// of minimum and maximum.
TEST_F(CStudyDatabaseQueryTest, RespirationRuleOfTheDataAccessClassReadsBackWithMaxTimeBeforeMinTime) {
    QEL::VY7::Entity::RuleRes rule;
    QEL::VY7::DAL::CRuleResEventDao dao(m_files.AnalysisDb());
    // Reading the stored rule first means the update changes the two times and hands the other
    // fields back as they were.
    ASSERT_EQ(dao.GetAllInfo(rule), 1);
    rule.MinTime = 10;
    rule.MaxTime = 120;
    ASSERT_EQ(dao.UpdateInfo(rule), 1);
    RuleRespirationRow row;
    ASSERT_EQ(m_db.SelectRuleRespiration(StudyDb::Analysis, row), 1);
    EXPECT_EQ(row.MaxTime, "120");
    EXPECT_EQ(row.MinTime, "10");
}

// A result of 1 means that the query ran, not that a row was found. Without a row the record keeps
// what it held, so a caller has to set its defaults before the call.
TEST_F(CStudyDatabaseQueryTest, OneRowRuleReadersTakeTheLastRowAndKeepTheRecordWithoutOne) {
    StudyFiles::Exec(m_files.AnalysisDb(), "INSERT INTO RuleSnoreTable (Sensibility) VALUES (77)");
    RuleSnoreRow row;
    ASSERT_EQ(m_db.SelectRuleSnore(StudyDb::Analysis, row), 1);
    EXPECT_EQ(row.Sensibility, "77");
    // The INSERT gave no value for this column, and it reads back as an empty text.
    EXPECT_EQ(row.HighPassFilterFre, "");

    StudyFiles::Exec(m_files.AnalysisDb(), "DELETE FROM RuleSnoreTable");
    row.Sensibility = "kept";
    EXPECT_EQ(m_db.SelectRuleSnore(StudyDb::Analysis, row), 1);
    EXPECT_EQ(row.Sensibility, "kept");
}

// Guards the assignment of SELECT * columns to fields, which would go wrong if the table's column
// order and the record's drifted apart. The confirmed flag arrives as a bool and the other columns
// as text, the ID included.
TEST_F(CStudyDatabaseQueryTest, EventRowsCarryTheTableColumnsInOrder) {
    AddEvents({Event(5, 3, 4, 1)});
    std::vector<EventsLogRow> rows;
    ASSERT_EQ(
        m_db.SelectEventsLog("SELECT * FROM EventsLogTable WHERE EventsLog_EventTypeNum = ?1", {4}, rows), 1);
    ASSERT_EQ(rows.size(), 1u);
    const EventsLogRow& r = rows.front();
    EXPECT_EQ(r.ID, "5");
    EXPECT_TRUE(r.EventsLog_ConfirmedFlag);
    EXPECT_EQ(r.EventsLog_FrameIndex, "3");
    EXPECT_EQ(r.EventsLog_EventSubtypeNum, "1");
    EXPECT_EQ(r.StartTime, "61000");
    EXPECT_EQ(r.Duration, "12000");
    EXPECT_EQ(r.Detail, "94|88|93");
    EXPECT_EQ(r.EventsLog_MarkerType, "0");
    EXPECT_EQ(r.EventsLog_EventTypeNum, "4");
    EXPECT_EQ(r.EventsLog_WaveNumber, "21");
}

// The result has one entry per epoch that has matching events, in ascending order; epoch 2 has
// none and is left out instead of being listed with 0.
TEST_F(CStudyDatabaseQueryTest, EventsAreCountedPerEpochForCatalogueMarkersOnly) {
    // For type 5 and subtype 1, epoch 1 counts events 1 and 2. In epoch 3 event 3 counts, event 4
    // drops out for its marker type 1 and event 5 for its subtype 2, which leaves 1.
    AddEvents(
        {Event(1, 1, 5, 1), Event(2, 1, 5, 1), Event(3, 3, 5, 1), Event(4, 3, 5, 1, 1), Event(5, 3, 5, 2)});
    std::vector<EpochEventCount> counts;
    ASSERT_EQ(m_db.CountEventsPerEpoch(5, 1, counts), 1);
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[0].FrameIndex, 1);
    EXPECT_EQ(counts[0].EventCount, 2);
    EXPECT_EQ(counts[1].FrameIndex, 3);
    EXPECT_EQ(counts[1].EventCount, 1);
}

// Each vector starts with placeholder rows, so its final size tells the two behaviours apart. A
// caller that reuses a vector for an appending reader must clear it first, or old rows stay in
// front of the new ones.
TEST_F(CStudyDatabaseQueryTest, TwoReadersReplaceTheVectorAndTheOthersAppend) {
    StudyFiles::Exec(
        m_files.AnalysisDb(),
        "INSERT INTO PositionFragmentTable (PositionValue, StartTime, EndTime) VALUES (2, 0, 60000)");
    struct Case {
        const char* name;
        std::function<std::size_t(CStudyDatabase&)> run;
        std::size_t expected;
    };
    // The number of matching types comes from the database itself, so the test does not depend on
    // how many it holds. It must not be 0, because then 2 + 0 would look the same whether or not
    // anything was appended.
    const std::size_t n2Types =
        StudyFiles::Rows(m_files.AnalysisDb(),
                         "SELECT * FROM SleepStageTypeTable WHERE SleepType_SubtypeNumber = 7")
            .size();
    ASSERT_GT(n2Types, 0u);
    const std::vector<Case> cases = {
        {"SelectPositionFragments replaces",
         [](CStudyDatabase& db) {
             std::vector<PositionFragmentRow> rows(3);
             EXPECT_EQ(db.SelectPositionFragments("SELECT * FROM PositionFragmentTable", {}, rows), 1);
             return rows.size();
         },
         1},
        {"SelectTechnicianMarkers replaces",
         [](CStudyDatabase& db) {
             std::vector<TechnicianMarkerRow> rows(50);
             EXPECT_EQ(db.SelectTechnicianMarkers(
                           StudyDb::Analysis,
                           "SELECT * FROM TechnicianMarkerTable WHERE EventType_SubtypeNumber = ?1", {101},
                           rows),
                       1);
             return rows.size();
         },
         1},
        {"SelectSleepStageTypes appends",
         [](CStudyDatabase& db) {
             std::vector<SleepStageTypeRow> rows(2);
             EXPECT_EQ(db.SelectSleepStageTypes(
                           StudyDb::Analysis,
                           "SELECT * FROM SleepStageTypeTable WHERE SleepType_SubtypeNumber = ?1", {7}, rows),
                       1);
             return rows.size();
         },
         2 + n2Types},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.run(m_db), c.expected) << c.name;
}

// Written into the statement, the third name would close the quote and add a condition that is
// true for every row. Bound, it is compared as a plain text that no table is called. The last two
// lines show that the lookup stays within the database it is asked about.
TEST_F(CStudyDatabaseQueryTest, TableLookUpBindsTheNameInsteadOfWritingIt) {
    EXPECT_EQ(m_db.IsTableExist(StudyDb::Analysis, "EventsLogTable"), 1);
    EXPECT_EQ(m_db.IsTableExist(StudyDb::Analysis, "NoSuchTable"), 0);
    EXPECT_EQ(m_db.IsTableExist(StudyDb::Analysis, "x' OR '1'='1"), 0);
    EXPECT_EQ(m_db.IsTableExist(StudyDb::System, "PatientBasicInfo"), 1);
    EXPECT_EQ(m_db.IsTableExist(StudyDb::Analysis, "PatientBasicInfo"), 0);
}

TEST_F(CStudyDatabaseQueryTest, AnAnalysisConnectionFollowsTheFolderItIsOpenedWith) {
    // The open transaction is the probe: a reopened connection would have lost it, and the commit
    // below would then fail.
    ASSERT_EQ(m_db.BeginTransaction(), 1);
    // The same folder again keeps the connection (and its open transaction).
    ASSERT_EQ(m_db.OpenAnalysisDb(m_files.AnalysisFolder()), 1);
    EXPECT_EQ(m_db.CommitTransaction(), 1);

    // The folder has to exist first, because SQLite creates a missing database file but not its
    // directory. OnlyHere exists in this second file alone, so finding it proves that the
    // connection moved.
    const auto other = m_files.RecordFolder() / "Second";
    std::filesystem::create_directories(other);
    StudyFiles::Exec(other / "SingleAnalysis", "CREATE TABLE OnlyHere (x INTEGER)");
    ASSERT_EQ(m_db.OpenAnalysisDb(other), 1);
    EXPECT_EQ(m_db.GetAnalysisDbPath(), other / "SingleAnalysis");
    EXPECT_EQ(m_db.IsTableExist(StudyDb::Analysis, "OnlyHere"), 1);
    m_db.CloseAnalysisDb();
    // The second close finds nothing open and has to be accepted.
    m_db.CloseAnalysisDb();
    EXPECT_FALSE(m_db.IsOpen(StudyDb::Analysis));
}

// Opens a second accessor on the same file from a worker thread, created, used and destroyed
// there, so no connection is shared between threads.
TEST_F(CStudyDatabaseQueryTest, AnAccessorOnAnotherThreadWorksOnConnectionsOfItsOwn) {
    const auto countOnAnotherThread = [this] {
        // -2 is neither a count nor QueryInt's -1, so a worker that could not open the database is
        // recognisable in the result.
        int count = -2;
        std::thread worker([&] {
            CStudyDatabase own;
            if (own.OpenAnalysisDb(m_files.AnalysisFolder()))
                count = own.QueryInt("SELECT COUNT(*) FROM EventsLogTable");
        });
        // Joining before the return makes the worker's write to count visible here and keeps the
        // captured variable alive while the thread uses it.
        worker.join();
        return count;
    };
    ASSERT_EQ(m_db.BeginTransaction(), 1);
    ASSERT_EQ(m_db.ExecuteSql("INSERT INTO EventsLogTable (ID) VALUES (?1)", {1}), 1);
    // The worker's connection does not see what this one has not committed.
    EXPECT_EQ(countOnAnotherThread(), 0);
    ASSERT_EQ(m_db.CommitTransaction(), 1);
    EXPECT_EQ(countOnAnotherThread(), 1);
}
