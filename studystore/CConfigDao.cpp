/*
 * Keeps named text values in one table and stores the schema version there when the table is
 * created. A write counts the key's rows first and then updates or inserts, so repeating the
 * creation step rewrites the version row. A failed statement makes the calling method return 0,
 * and a look-up also returns 0 when the key has no row.
 */
#include "studystore/CConfigDao.h"

#include "studystore/sqlite/SQLiteStatement.h"

namespace QEL::VY7::DAL {

using Kompex::SQLiteStatement;

namespace {

// Nothing here makes key unique, so one row per key depends on SetConfig looking before it
// inserts.
constexpr const char* kCreateSql = "CREATE TABLE IF NOT EXISTS Config ('id' INTEGER PRIMARY KEY, \t\t\t\t\t"
                                   "'key' VARCHAR(255), \t\t\t\t\t'value' VARCHAR(255), \t\t\t\t\t"
                                   "'time' TIMESTAMP);";
constexpr const char* kInsertSql =
    "INSERT INTO Config (key, value, time) VALUES (@key, @value, datetime('now','localtime'));";
constexpr const char* kVersionKey = "DBVersion";

} // namespace

CConfigDao::CConfigDao(const std::filesystem::path& path) : CBaseDao("ConfigDao", path) {}

const char* CConfigDao::GetTableName() const {
    return "Config";
}

int CConfigDao::CreateTable() {
    if (!ExecBound(kCreateSql))
        return 0;
    // A second call must not leave two version rows behind.
    return SetConfig(kVersionKey, std::to_string(GetDBVersion()));
}

int CConfigDao::GetConfig(std::string_view key, std::string& value) {
    // Tells a missing key from one stored with an empty text: read is empty in both cases, but
    // only the missing key gives 0.
    bool found = false;
    std::string read;
    const int ok = ReadRows(
        "SELECT value FROM Config WHERE key=@key limit 1;",
        [&](SQLiteStatement& st) { st.BindString(1, std::string(key)); },
        [&](SQLiteStatement& st) {
            read = st.GetColumnString(0);
            found = true;
        });
    if (!ok || !found)
        return 0;
    value = std::move(read);
    return 1;
}

int CConfigDao::SetConfig(std::string_view key, std::string_view value) {
    int count = 0;
    if (!ReadRows(
            "SELECT COUNT(*) FROM Config WHERE key=@key;",
            [&](SQLiteStatement& st) { st.BindString(1, std::string(key)); },
            [&](SQLiteStatement& st) { count = st.GetColumnInt(0); }))
        return 0;
    // A count above 1 also takes the UPDATE, which gives all rows of that key the same value.
    const char* sql = count > 0
                          ? "UPDATE Config SET value=@value, time=datetime('now','localtime') WHERE key=@key;"
                          : kInsertSql;
    return ExecBound(sql, [&](SQLiteStatement& st) {
        // UPDATE takes the value first, INSERT the key first.
        st.BindString(count > 0 ? 1 : 2, std::string(value));
        st.BindString(count > 0 ? 2 : 1, std::string(key));
    });
}

} // namespace QEL::VY7::DAL
