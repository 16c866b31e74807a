/*
 * Writes and reads position runs as rows of four integers, each operation being one statement run
 * through ExecBound or ReadRows. The caller chooses the ID in AddInfo and uses it again in
 * UpdateInfo to find the row.
 */
#include "studystore/CBPIFragmentDao.h"

#include "studystore/sqlite/SQLiteStatement.h"

#include <string>

namespace QEL::VY7::DAL {

using Entity::BPIFragment;
using Kompex::SQLiteStatement;

namespace {

constexpr const char* kTableName = "PositionFragmentTable";

// AUTOINCREMENT would number a row only if its ID were left NULL; AddInfo binds an ID, so the
// given number is stored and a duplicate breaks the primary key.
constexpr const char* kCreateSql =
    "CREATE TABLE IF NOT EXISTS 'PositionFragmentTable' ('ID' INTEGER PRIMARY KEY AUTOINCREMENT,"
    "'PositionValue' INTEGER NOT NULL,'StartTime' LONG NOT NULL,'EndTime' LONG NOT NULL);";

} // namespace

CBPIFragmentDao::CBPIFragmentDao(const std::filesystem::path& path) : CBaseDao("BPIFragmentDao", path) {}

int CBPIFragmentDao::CreateTable() {
    return ExecBound(kCreateSql);
}

const char* CBPIFragmentDao::GetTableName() const {
    return kTableName;
}

int CBPIFragmentDao::AddInfo(const BPIFragment& run) {
    return ExecBound("INSERT INTO " + std::string(GetTableName()) +
                         " (ID, PositionValue, StartTime, EndTime) VALUES(?, ?, ?, ?);",
                     [&](SQLiteStatement& st) {
                         st.BindInt(1, run.ID);
                         st.BindInt(2, run.PositionValue);
                         st.BindInt(3, run.StartTime);
                         st.BindInt(4, run.EndTime);
                     });
}

int CBPIFragmentDao::UpdateInfo(const BPIFragment& run) {
    return ExecBound(
        "UPDATE " + std::string(GetTableName()) +
            " SET PositionValue=@PositionValue, StartTime=@StartTime, EndTime=@EndTime WHERE ID=@ID;",
        [&](SQLiteStatement& st) {
            // SQLite numbers named parameters by first appearance in the text, so ID is 4 here
            // although it is 1 in AddInfo.
            st.BindInt(1, run.PositionValue);
            st.BindInt(2, run.StartTime);
            st.BindInt(3, run.EndTime);
            st.BindInt(4, run.ID);
        });
}

int CBPIFragmentDao::GetAllInfo(std::vector<BPIFragment>& out) {
    return ReadRows("SELECT ID, PositionValue, StartTime, EndTime FROM " + std::string(GetTableName()) +
                        " ORDER BY ID;",
                    {}, [&](SQLiteStatement& st) {
                        // Columns are read by position, starting at 0, and fill the record in
                        // field order, so the SELECT list and the BPIFragment fields must change
                        // together.
                        out.push_back(BPIFragment{st.GetColumnInt(0), st.GetColumnInt(1), st.GetColumnInt(2),
                                                  st.GetColumnInt(3)});
                    });
}

} // namespace QEL::VY7::DAL
