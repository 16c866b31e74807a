/*
 * Stores and loads heart-rate variability records, one table row per EcgHRVInfo. AddInfo binds
 * each record by position into one prepared INSERT run through RunBatch, while GetAllInfo reads
 * the columns back by name. The start time makes the round trip as text: TimeOfDayText writes it
 * and ReadTimeOfDay parses it, which drops the date. CreateTable has to have run before either of
 * them can work.
 */
#include "studystore/CEcgHRVDao.h"

#include "studystore/sqlite/SQLiteStatement.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace QEL::VY7::DAL {

using Entity::EcgHRVInfo;
using Entity::StudyDateTime;
using Kompex::SQLiteStatement;

namespace {

constexpr const char* kTableName = "HRVLogTable";

// SQLite derives a column's affinity from its type name, and INTERGER contains INT, so those
// columns still behave as integers. 'Index' is neither a key nor unique, so repeated values are
// accepted. An existing table is kept as it is, whatever its columns.
constexpr const char* kCreateSql =
    "CREATE TABLE IF NOT EXISTS 'HRVLogTable' ('Index' INTEGER NOT NULL,'Time' TEXT DEFAULT (null),"
    "\t\t\t\t\t\t\t'MaxRR' INTERGER DEFAULT (null),'AvgRR' INTERGER DEFAULT (null),'MinRR' INTERGER DEFAULT "
    "(null),\t\t\t\t\t\t\t'SDNN' TEXT DEFAULT (null),'CV' TEXT DEFAULT (null),'rMSSd' TEXT DEFAULT (null),"
    "\t\t\t\t\t\t\t'VLF' DOUBLE DEFAULT (null),'LF' DOUBLE DEFAULT (null),'HF' DOUBLE DEFAULT (null),'L/H' "
    "DOUBLE "
    "DEFAULT (null),'SleepStage' TEXT DEFAULT (null));";

// 'Index' is an SQL keyword and 'L/H' holds a slash: every column is quoted.
constexpr const char* kInsertColumns =
    " ('Index','Time','MaxRR','AvgRR','MinRR','SDNN','CV','rMSSd','VLF','LF','HF','L/H','SleepStage') "
    "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";

// The time of day as stored: "%2d : %2d : %2d".
std::string TimeOfDayText(const StudyDateTime& time) {
    char text[32];
    // %2d pads with a blank, not a zero: 7:05:09 is stored as " 7 :  5 :  9".
    std::snprintf(text, sizeof text, "%2d : %2d : %2d", time.Hour, time.Minute, time.Second);
    return text;
}

// Blanks are ignored; the time of day lands on 1900-01-01. Anything that is no
// time of day (NULL, empty, a date) reads as invalid.
StudyDateTime ReadTimeOfDay(SQLiteStatement& st) {
    StudyDateTime invalid;
    invalid.status = StudyDateTime::Status::Invalid;
    // A NULL column is sorted out before its text is fetched as a string.
    if (!st.GetColumnString16("Time"))
        return invalid;
    std::string text = st.GetColumnString("Time");
    // Removing the blanks turns " 7 :  5 :  9" into "7:5:9", so padded and unpadded texts parse
    // alike.
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    int hour = 0, minute = 0, second = 0;
    char rest = 0;
    // The trailing %c catches leftovers: "7:5:9" converts three fields and passes, "7:5:9x"
    // converts four and "7:5" only two, and both are refused.
    if (std::sscanf(text.c_str(), "%d:%d:%d%c", &hour, &minute, &second, &rest) != 3)
        return invalid;
    return StudyDateTime::FromParts(1900, 1, 1, hour, minute, second);
}

} // namespace

CEcgHRVDao::CEcgHRVDao(const std::filesystem::path& path) : CBaseDao("EcgHRVDao", path) {}

int CEcgHRVDao::Upgrade(std::uint64_t newVersion, std::uint64_t oldVersion,
                        const std::filesystem::path& oldDatabasePath) {
    return UpgradeByCopy(newVersion, oldVersion, oldDatabasePath);
}

int CEcgHRVDao::CreateTable() {
    return ExecBound(kCreateSql);
}

const char* CEcgHRVDao::GetTableName() const {
    return kTableName;
}

// A null array is accepted when count is zero or negative, since no record is then read.
int CEcgHRVDao::AddInfo(const EcgHRVInfo* records, int count) {
    if (count > 0 && !records) {
        LogFailure("invalid record array", std::source_location::current());
        return 0;
    }
    // A negative count becomes 0 before the cast; converted directly, -1 would turn into the
    // largest std::size_t.
    return RunBatch("INSERT INTO " + std::string(GetTableName()) + kInsertColumns,
                    count > 0 ? static_cast<std::size_t>(count) : 0, [&](SQLiteStatement& st, std::size_t i) {
                        const EcgHRVInfo& info = records[i];
                        // The numbers 1 to 13 follow the column order in kInsertColumns, so a
                        // column added or moved there has to be renumbered here.
                        st.BindInt(1, info.Index);
                        // A time without a valid value has no time of day to write.
                        if (info.Time.IsValid())
                            st.BindString(2, TimeOfDayText(info.Time));
                        else
                            st.BindNull(2);
                        st.BindInt(3, info.MaxRR);
                        st.BindInt(4, info.AvgRR);
                        st.BindInt(5, info.MinRR);
                        // SDNN, CV and rMSSd are bound as doubles, but their columns have TEXT
                        // affinity, so SQLite stores them as text.
                        st.BindDouble(6, info.SDNN);
                        st.BindDouble(7, info.CV);
                        st.BindDouble(8, info.rMSSd);
                        st.BindDouble(9, info.VLF);
                        st.BindDouble(10, info.LF);
                        st.BindDouble(11, info.HF);
                        st.BindDouble(12, info.LH);
                        st.BindString(13, info.SleepStage);
                        return true;
                    });
}

int CEcgHRVDao::GetAllInfo(std::vector<EcgHRVInfo>& out) {
    // Columns are looked up by name, so their order in the table does not matter to this reader.
    return ReadRows("SELECT * FROM " + std::string(GetTableName()), {}, [&](SQLiteStatement& st) {
        EcgHRVInfo info;
        info.Index = st.GetColumnInt("Index");
        info.Time = ReadTimeOfDay(st);
        info.MaxRR = st.GetColumnInt("MaxRR");
        info.AvgRR = st.GetColumnInt("AvgRR");
        info.MinRR = st.GetColumnInt("MinRR");
        // Text columns read as numbers: "-" (no R-R intervals) gives 0.
        info.SDNN = st.GetColumnDouble("SDNN");
        info.CV = st.GetColumnDouble("CV");
        info.rMSSd = st.GetColumnDouble("rMSSd");
        info.VLF = st.GetColumnDouble("VLF");
        info.LF = st.GetColumnDouble("LF");
        info.HF = st.GetColumnDouble("HF");
        // This is a lookup name and not SQL, so the slash needs no quoting here.
        info.LH = st.GetColumnDouble("L/H");
        info.SleepStage = st.GetColumnString("SleepStage");
        out.push_back(std::move(info));
    });
}

} // namespace QEL::VY7::DAL
