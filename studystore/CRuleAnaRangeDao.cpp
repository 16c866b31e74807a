/*
 * Stores and reads a study's analysis range and can take ranges over from an older database file.
 * Plain reads and writes go through the base class's statement helpers with values bound by
 * position. Upgrade and CopyTableColumn share one copy routine that attaches the other file to
 * this connection, copies inside a transaction and detaches it again; the table must already exist
 * here before either is called.
 */
#include "studystore/CRuleAnaRangeDao.h"

#include "studystore/sqlite/SQLiteStatement.h"

#include <string>
#include <system_error>

namespace QEL::VY7::DAL {

using Entity::RuleAnaRangeInfo;
using Kompex::SQLiteStatement;

namespace {

// The create and copy statements spell this name out again, so a rename has to reach them too.
constexpr const char* kTableName = "IniParametersTable";

// A second run succeeds and keeps the rows. The -1 default is what copied rows get for
// RecordTotalFrame.
constexpr const char* kCreateSql =
    "CREATE TABLE IF NOT EXISTS 'IniParametersTable' ('AnalysisRangeMarker' INTEGER DEFAULT(null),"
    "'AnalysisRangeStartFrame' INTEGER DEFAULT(null),\t\t\t\t\t\t\t'AnalysisRangeEndFrame' INTEGER "
    "DEFAULT(null), 'RecordTotalFrame' INTEGER DEFAULT(-1));";

// Columns are looked up by name, so their order in SELECT * does not matter.
RuleAnaRangeInfo ReadInfo(SQLiteStatement& st) {
    RuleAnaRangeInfo info;
    info.AnalysisRangeMarker = st.GetColumnInt("AnalysisRangeMarker");
    info.AnalysisRangeStartFrame = st.GetColumnInt("AnalysisRangeStartFrame");
    info.AnalysisRangeEndFrame = st.GetColumnInt("AnalysisRangeEndFrame");
    info.RecordTotalFrame = st.GetColumnInt("RecordTotalFrame");
    return info;
}

} // namespace

CRuleAnaRangeDao::CRuleAnaRangeDao(const std::filesystem::path& path) : CBaseDao("RuleAnaRangeDao", path) {}

int CRuleAnaRangeDao::Upgrade(std::uint64_t newVersion, std::uint64_t oldVersion,
                              const std::filesystem::path& oldDatabasePath) {
    // Any other version pair counts as success with nothing copied.
    if (newVersion != 1 || oldVersion != 0)
        return 1;
    // Emptying the table first keeps a repeated upgrade from doubling the rows.
    return CopyColumns(oldDatabasePath, true);
}

int CRuleAnaRangeDao::CreateTable() {
    return ExecBound(kCreateSql);
}

const char* CRuleAnaRangeDao::GetTableName() const {
    return kTableName;
}

int CRuleAnaRangeDao::AddInfo(const RuleAnaRangeInfo& info) {
    return ExecBound(
        "INSERT INTO " + std::string(GetTableName()) +
            " (AnalysisRangeMarker, AnalysisRangeStartFrame, AnalysisRangeEndFrame, RecordTotalFrame) "
            "VALUES(?, ?, ?, ?);",
        [&](SQLiteStatement& st) {
            st.BindInt(1, info.AnalysisRangeMarker);
            st.BindInt(2, info.AnalysisRangeStartFrame);
            st.BindInt(3, info.AnalysisRangeEndFrame);
            st.BindInt(4, info.RecordTotalFrame);
        });
}

int CRuleAnaRangeDao::GetAllInfo(std::vector<RuleAnaRangeInfo>& out) {
    return ReadRows("SELECT * FROM " + std::string(GetTableName()), {},
                    [&](SQLiteStatement& st) { out.push_back(ReadInfo(st)); });
}

int CRuleAnaRangeDao::GetAllInfo(RuleAnaRangeInfo& info) {
    // Each row overwrites `info`, and without ORDER BY the last one is whichever SQLite returns
    // last.
    return ReadRows("SELECT * FROM " + std::string(GetTableName()), {},
                    [&](SQLiteStatement& st) { info = ReadInfo(st); });
}

int CRuleAnaRangeDao::UpdateInfo(const RuleAnaRangeInfo& info) {
    // SQLite numbers named parameters by first appearance, so the bind indexes below follow the
    // SET list; reordering it means renumbering them.
    return ExecBound("UPDATE " + std::string(GetTableName()) +
                         " SET AnalysisRangeMarker=@AnalysisRangeMarker, "
                         "AnalysisRangeStartFrame=@AnalysisRangeStartFrame, "
                         "AnalysisRangeEndFrame=@AnalysisRangeEndFrame;",
                     [&](SQLiteStatement& st) {
                         st.BindInt(1, info.AnalysisRangeMarker);
                         st.BindInt(2, info.AnalysisRangeStartFrame);
                         st.BindInt(3, info.AnalysisRangeEndFrame);
                     });
}

int CRuleAnaRangeDao::CopyTableColumn(const std::filesystem::path& sourceDatabasePath) {
    // Existing rows stay, so copying the same file twice stores its rows twice.
    return CopyColumns(sourceDatabasePath, false);
}

int CRuleAnaRangeDao::CopyColumns(const std::filesystem::path& sourceDatabasePath, bool replace) {
    if (!IsTableExist(kTableName))
        return 0;
    // With the error code, a path that cannot be examined counts as missing instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(sourceDatabasePath, ec)) {
        // ATTACH would create an empty file at a mistyped path.
        LogFailure("old database missing", std::source_location::current());
        return 0;
    }
    // Binding the path keeps a quote in a folder name from ending the SQL text early. On failure
    // nothing is attached, so there is nothing to detach.
    if (!ExecBound("ATTACH DATABASE ?1 AS SRCDB;",
                   [&](SQLiteStatement& st) { st.BindString(1, sourceDatabasePath.string()); }))
        return 0;
    // Delete and insert share the transaction, so a failed insert also brings the deleted rows
    // back. SELECT * fills the three named columns by position: an old row (1, 100, 900) becomes
    // (1, 100, 900, -1), while a source with four columns makes the insert fail.
    const int copied = RunInTransaction([&](SQLiteStatement& st) {
        if (replace)
            st.ExecuteSql(std::string("DELETE FROM IniParametersTable;"));
        // The version-0 table has the three range columns; RecordTotalFrame takes its default.
        st.ExecuteSql(
            std::string("INSERT INTO IniParametersTable (AnalysisRangeMarker, AnalysisRangeStartFrame, "
                        "AnalysisRangeEndFrame) SELECT * FROM SRCDB.IniParametersTable;"));
    });
    // Detached also after a failed copy, so that the connection can attach again.
    const int detached = ExecBound("DETACH DATABASE SRCDB;");
    // The result is 1 only when both steps worked, so a 0 can also come from the detach after a
    // successful copy.
    return copied && detached ? 1 : 0;
}

} // namespace QEL::VY7::DAL
