/*
 * Keeps the remembered cloud logins and the records of studies uploaded and downloaded, in three
 * tables. Passwords pass through CCredentialCipher on their way in and out. The two transfer
 * tables share one layout, so the public upload and download methods mostly forward to private
 * ones that take a Transfer value. Rows are found by GUID, by case id or by both, and the helpers
 * that build such a condition and those that bind it must be given the same arguments. Adding a
 * transfer whose GUID is already known updates the existing rows instead of inserting one.
 */
#include "studystore/CCloudPatientFileDao.h"

#include "studystore/internal/CCredentialCipher.h"
#include "studystore/sqlite/SQLiteException.h"
#include "studystore/sqlite/SQLiteStatement.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <source_location>
#include <string>

namespace QEL::VY7::DAL {

using Entity::StudyDateTime;
using Kompex::SQLiteStatement;

namespace {

// Ends with the bracket and semicolon that close the CREATE TABLE, so the caller supplies just the
// opening part. ReadRecord depends on this order: counted from 0, patient_id is 1, state is 11 and
// report_time is 14.
constexpr const char* kTransferColumns =
    "'id' INTEGER PRIMARY KEY AUTOINCREMENT, 'patient_id' INTEGER DEFAULT (0), 'user_id' INTEGER DEFAULT "
    "(0), "
    "'size' INTEGER DEFAULT (0), 'name' TEXT DEFAULT (''), 'guid' TEXT DEFAULT (''), 'case_id' INTEGER "
    "DEFAULT "
    "(0), 'sub_user' TEXT DEFAULT (''), 'sub_org' TEXT DEFAULT (''), 'sup_user' TEXT DEFAULT (''), 'sup_org' "
    "TEXT DEFAULT (''), 'state' INTEGER DEFAULT (0), created datetime DEFAULT (datetime('now','localtime')), "
    "endTime TEXT DEFAULT (''), report_time TEXT DEFAULT (''));";

// Columns the callers may name; anything else is refused before SQL is built.
constexpr std::array<std::string_view, 2> kIntColumns = {"state", "size"};
// Of the text columns just report_time can be changed this way; GUID and case id have their own
// method.
constexpr std::array<std::string_view, 1> kStringColumns = {"report_time"};

// The comparison is exact and case-sensitive: "State" is refused although SQLite would accept it
// as a column name.
template <std::size_t N>
bool IsAllowed(const std::array<std::string_view, N>& allowed, std::string_view column) {
    for (std::string_view name : allowed)
        if (name == column)
            return true;
    return false;
}

// Local time in the layout that SQLite's datetime() gives to `created`. With fixed-width fields,
// largest unit first, text order is time order, which the sort on endTime in GetRecords needs.
std::string Now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// Case ids are unsigned 64-bit; SQLite keeps them as the same 64 bits.
std::int64_t CaseIdValue(std::uint64_t caseId) {
    // The top half of the range turns negative: 18446744073709551615 is stored as -1, and the cast
    // in ReadRecord restores it. Comparing for equality works on such values; ordering by case_id
    // would not follow the unsigned order.
    return static_cast<std::int64_t>(caseId);
}

// A transfer row keeps the GUID bare (36 characters); earlier versions wrote
// it in braces, and such rows name the same case. Every look-up, update and
// delete matches both forms; an update rewrites a braced row to the bare form.
struct GuidForms {
    std::string bare;
    std::string braced;
};

// Accepts either form: "{AB}" and "AB" both give bare "AB" and braced "{AB}". The text is copied,
// so the result does not depend on the caller's buffer.
GuidForms FormsOf(std::string_view guid) {
    // The length test comes first because front() and back() must not be called on an empty view.
    if (guid.size() >= 2 && guid.front() == '{' && guid.back() == '}')
        guid = guid.substr(1, guid.size() - 2);
    GuidForms forms{std::string(guid), std::string()};
    // An empty GUID stays empty: "{}" is no form of it.
    forms.braced = forms.bare.empty() ? forms.bare : "{" + forms.bare + "}";
    return forms;
}

// "guid IN (?n, ?n+1)"; bound by BindGuid.
std::string GuidMatch(int first) {
    // With first = 3 this gives "guid IN (?3, ?4)". The bare form belongs to the lower number,
    // which BareRewrite also relies on.
    return "guid IN (?" + std::to_string(first) + ", ?" + std::to_string(first + 1) + ")";
}

void BindGuid(SQLiteStatement& st, const GuidForms& forms, int first) {
    st.BindString(first, forms.bare);
    st.BindString(first + 1, forms.braced);
}

// Rows selected by GUID when it is given, by case id only when it is non-zero;
// `first` is the parameter number of the first of them (the GUID takes two).
struct Selector {
    std::string where;
    bool empty = true;
};

// With a GUID, case id 7 and first = 3 the condition is "guid IN (?3, ?4) OR case_id=?5"; without
// the GUID it is "case_id=?3". Since the parts are joined by OR, giving both can select rows of
// another GUID that share the case id. Callers must check `empty` before using `where`.
Selector SelectRows(std::string_view guid, std::uint64_t caseId, int first) {
    Selector s;
    int n = first;
    if (!guid.empty()) {
        s.where = GuidMatch(n);
        n += 2;
        s.empty = false;
    }
    if (caseId != 0) {
        s.where += (s.empty ? "" : " OR ") + std::string("case_id=?") + std::to_string(n);
        s.empty = false;
    }
    return s;
}

// Repeats the tests of SelectRows in the same order, so the numbers agree. A change in one of the
// two must be made in the other.
void BindSelector(SQLiteStatement& st, std::string_view guid, std::uint64_t caseId, int first) {
    int n = first;
    if (!guid.empty()) {
        BindGuid(st, FormsOf(guid), n);
        n += 2;
    }
    if (caseId != 0)
        st.BindInt64(n, CaseIdValue(caseId));
}

// ", guid=CASE ..." turning the braced form of the GUID bound at `first` into
// its bare one; rows selected by case id alone keep their GUID.
std::string BareRewrite(std::string_view guid, int first) {
    // For first = 3 the text is ", guid=CASE WHEN guid=?4 THEN ?3 ELSE guid END". It reuses the
    // parameters of the WHERE condition, so it needs no binding of its own.
    if (guid.empty())
        return {};
    return ", guid=CASE WHEN guid=?" + std::to_string(first + 1) + " THEN ?" + std::to_string(first) +
           " ELSE guid END";
}

// Accepts a whole decimal number such as "-2"; "12a", empty text and a number beyond 64 bits give
// false. `value` may have been overwritten even then.
bool ParseInteger(std::string_view text, std::int64_t& value) {
    // strtoll needs a terminated string, which a string_view does not promise.
    const std::string copy(text);
    if (copy.empty())
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // otherwise count as a failure.
    errno = 0;
    value = std::strtoll(copy.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0';
}

// Reads by position, so the query must be SELECT * on a table made from kTransferColumns. The id,
// the four sub_ and sup_ columns and `created` are not read, and the matching fields of `r` keep
// what they held.
_CloudUpAndDownRecord& ReadRecord(SQLiteStatement& st, _CloudUpAndDownRecord& r) {
    r.patient_id = st.GetColumnInt64(1);
    r.user_id = st.GetColumnInt64(2);
    r.size = static_cast<std::uint32_t>(st.GetColumnInt64(3));
    r.name = st.GetColumnString(4);
    r.guid = st.GetColumnString(5);
    r.case_id = static_cast<std::uint64_t>(st.GetColumnInt64(6));
    r.state = st.GetColumnInt(11);
    r.endTime = st.GetColumnString(13);
    r.report_time = st.GetColumnString(14);
    return r;
}

// The eleven columns both transfer tables have, in their order.
void BindRecord(SQLiteStatement& st, const _CloudUpAndDownRecord& record) {
    st.BindInt64(1, record.patient_id);
    st.BindInt64(2, record.user_id);
    // Name comes before size here, as in the two INSERT lists, while the table and ReadRecord have
    // size first.
    st.BindString(3, record.name);
    // Bound as 64 bits so that a size above 2147483647 is not stored as a negative number.
    st.BindInt64(4, static_cast<std::int64_t>(record.size));
    st.BindString(5, record.guid);
    st.BindInt64(6, CaseIdValue(record.case_id));
    st.BindString(7, record.sub_user);
    st.BindString(8, record.sub_org);
    st.BindString(9, record.sup_user);
    st.BindString(10, record.sup_org);
    st.BindInt(11, record.state);
}

} // namespace

CCloudPatientFileDao::CCloudPatientFileDao(const std::filesystem::path& path)
    : CBaseDao("CloudPatientFileDao", path) {}

// Names the login table; the transfer methods get theirs from TableOf.
const char* CCloudPatientFileDao::GetTableName() const {
    return "CloudUser";
}

// Stops at the first statement that fails, so a later table is not tried. Existing tables and
// their rows are left alone, which lets the call be repeated.
int CCloudPatientFileDao::CreateTable() {
    // SQLite does not enforce the length in varchar(24), so a sealed password longer than that is
    // stored whole.
    return ExecBound("CREATE TABLE IF NOT EXISTS 'CloudUser' ('id' INTEGER PRIMARY KEY AUTOINCREMENT, "
                     "'username' varchar(24) NOT NULL, 'password' varchar(24) NOT NULL, 'state' INTEGER "
                     "DEFAULT (1), 'last_login' INTEGER DEFAULT (1), first_login datetime DEFAULT "
                     "(datetime('now','localtime')));") &&
                   ExecBound(std::string("CREATE TABLE IF NOT EXISTS 'UploadPatientFile' (") +
                             kTransferColumns) &&
                   ExecBound(std::string("CREATE TABLE IF NOT EXISTS 'DownloadPatientFile' (") +
                             kTransferColumns)
               ? 1
               : 0;
}

// Appends to `out`. A user with state 0 is listed with an empty password, without trying to open
// the stored text.
int CCloudPatientFileDao::GetLoginUserList(std::vector<_ColodLoginUser>& out) {
    const CCredentialCipher cipher;
    return ReadRows("SELECT username, password, state, last_login FROM CloudUser", {},
                    [&](SQLiteStatement& st) {
                        _ColodLoginUser user;
                        user.username = st.GetColumnString(0);
                        const std::string stored = st.GetColumnString(1);
                        user.state = st.GetColumnInt(2);
                        user.last_login = st.GetColumnInt(3);
                        // A text that does not open (lost key) reads as not remembered.
                        if (user.state != 0 && !cipher.Unseal(stored, user.password))
                            user.password.clear();
                        out.push_back(std::move(user));
                    });
}

// Seals the password, takes the last-login mark from the other users, then updates the known user
// or inserts a new one. With state 0 the stored text stays empty, so an earlier remembered
// password is overwritten with nothing.
int CCloudPatientFileDao::LoginAnUser(_ColodLoginUser user) {
    // Seal before touching any row, so that a missing key changes nothing.
    std::string stored;
    if (user.state != 0 && !CCredentialCipher().Seal(user.password, stored)) {
        LogFailure("cannot read or make the credential key", std::source_location::current());
        return 0;
    }
    // Clears the mark for every user first, so that it ends up on the one written below.
    if (!ExecBound("UPDATE CloudUser SET last_login='0'"))
        return 0;
    // The table has no unique key on username, so this count decides between update and insert.
    // SQLite compares text case-sensitively by default: "Admin" and "admin" are two users.
    int known = 0;
    if (!ReadRows(
            "SELECT count(*) FROM CloudUser WHERE username = ?1",
            [&](SQLiteStatement& st) { st.BindString(1, user.username); },
            [&](SQLiteStatement& st) { known = st.GetColumnInt(0); }))
        return 0;
    if (known > 0)
        return ExecBound("UPDATE CloudUser SET password=?1, state=?2, last_login='1' WHERE username=?3",
                         [&](SQLiteStatement& st) {
                             st.BindString(1, stored);
                             st.BindInt(2, user.state);
                             st.BindString(3, user.username);
                         });
    // last_login is not named because its column default of 1 marks the new user as the last one.
    return ExecBound("INSERT INTO CloudUser (username, password, state) VALUES (?1, ?2, ?3)",
                     [&](SQLiteStatement& st) {
                         st.BindString(1, user.username);
                         st.BindString(2, stored);
                         st.BindInt(3, user.state);
                     });
}

// Yields one of two literals, so the table name joined into the statements contains no caller
// text.
const char* CCloudPatientFileDao::TableOf(Transfer transfer) {
    return transfer == Transfer::Upload ? "UploadPatientFile" : "DownloadPatientFile";
}

// Matches both forms, so a row stored as "{AB}" is counted for "AB" and does not lead to a second
// row. `count` is written when the query delivers its row, so callers set it beforehand.
int CCloudPatientFileDao::CountByGuid(Transfer transfer, std::string_view guid, int& count) {
    const std::string table = TableOf(transfer);
    return ReadRows(
        "SELECT count(*) FROM " + table + " WHERE " + GuidMatch(1),
        [&](SQLiteStatement& st) { BindGuid(st, FormsOf(guid), 1); },
        [&](SQLiteStatement& st) { count = st.GetColumnInt(0); });
}

int CCloudPatientFileDao::AddOneUploadRecord(_CloudUpAndDownRecord record) {
    int count = 0;
    if (!CountByGuid(Transfer::Upload, record.guid, count))
        return 0;
    // A known GUID gets no new row. Its rows, and those with the same non-zero case id, go to
    // state -2 with a fresh endTime; the other fields of `record` are not stored.
    if (count != 0) {
        UpdateIntColumn(Transfer::Upload, "state", "-2", record.guid, record.case_id);
        return 1;
    }
    return ExecBound(
        "INSERT INTO UploadPatientFile (patient_id, user_id, name, size, guid, case_id, sub_user, "
        "sub_org, sup_user, sup_org, state, endTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);",
        [&](SQLiteStatement& st) {
            BindRecord(st, record);
            // The upload insert has one column more than BindRecord covers, so endTime is bound
            // here as parameter 12.
            st.BindString(12, record.endTime);
        });
}

// Unlike the upload, a known GUID is reset without the case id. A new row gets the default empty
// endTime, which puts it last in GetRecords until UpdateIntColumn stamps it.
int CCloudPatientFileDao::AddOneDownloadRecord(_CloudUpAndDownRecord record) {
    int count = 0;
    if (!CountByGuid(Transfer::Download, record.guid, count))
        return 0;
    if (count != 0) {
        // The known GUID's own rows go back to state 0: another study may
        // share the case id. Without a GUID only the case id can tell.
        UpdateIntColumn(Transfer::Download, "state", "0", record.guid,
                        record.guid.empty() ? record.case_id : 0);
        return 1;
    }
    return ExecBound(
        "INSERT INTO DownloadPatientFile (patient_id, user_id, name, size, guid, case_id, sub_user, "
        "sub_org, sup_user, sup_org, state) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);",
        [&](SQLiteStatement& st) { BindRecord(st, record); });
}

// Parameters 1 and 2 are the number and the time, so the selection starts at 3. For state "0" and
// GUID "AB" with case id 0 the statement sets state=?1, endTime=?2 and the bare GUID WHERE guid IN
// (?3, ?4). Changing either permitted column also renews endTime, and with it the row's place in
// GetRecords.
int CCloudPatientFileDao::UpdateIntColumn(Transfer transfer, std::string_view column, std::string_view value,
                                          std::string_view guid, std::uint64_t caseId) {
    std::int64_t number = 0;
    // The column name is joined into the SQL text, so it must pass the list first. The value is
    // parsed here, which keeps non-numeric text out of an INTEGER column.
    if (!IsAllowed(kIntColumns, column) || !ParseInteger(value, number)) {
        LogFailure("column or value refused: " + std::string(column), std::source_location::current());
        return 0;
    }
    const Selector rows = SelectRows(guid, caseId, 3);
    // Neither key given: there is no row to update, which counts as success and runs no statement.
    if (rows.empty)
        return 1;
    const std::string table = TableOf(transfer);
    return ExecBound("UPDATE " + table + " SET " + std::string(column) + "=?1, endTime=?2" +
                         BareRewrite(guid, 3) + " WHERE " + rows.where,
                     [&](SQLiteStatement& st) {
                         st.BindInt64(1, number);
                         st.BindString(2, Now());
                         BindSelector(st, guid, caseId, 3);
                     });
}

// The selection starts at parameter 2 because endTime is not written here; setting a report time
// leaves the order in GetRecords unchanged. The text itself is bound, so its content needs no
// check.
int CCloudPatientFileDao::UpdateStringColumn(Transfer transfer, std::string_view column,
                                             std::string_view text, std::string_view guid,
                                             std::uint64_t caseId) {
    if (!IsAllowed(kStringColumns, column)) {
        LogFailure("column refused: " + std::string(column), std::source_location::current());
        return 0;
    }
    const Selector rows = SelectRows(guid, caseId, 2);
    if (rows.empty)
        return 1;
    const std::string table = TableOf(transfer);
    return ExecBound("UPDATE " + table + " SET " + std::string(column) + "=?1" + BareRewrite(guid, 2) +
                         " WHERE " + rows.where,
                     [&](SQLiteStatement& st) {
                         st.BindString(1, std::string(text));
                         BindSelector(st, guid, caseId, 2);
                     });
}

int CCloudPatientFileDao::UpdateUploadRecordIntColumn(std::string_view column, std::string_view value,
                                                      std::string_view guid, std::uint64_t caseId) {
    return UpdateIntColumn(Transfer::Upload, column, value, guid, caseId);
}

int CCloudPatientFileDao::UpdateUploadRecordStringColumn(std::string_view column, std::string_view text,
                                                         std::string_view guid, std::uint64_t caseId) {
    return UpdateStringColumn(Transfer::Upload, column, text, guid, caseId);
}

int CCloudPatientFileDao::UpdateDownloadRecordIntColumn(std::string_view column, std::string_view value,
                                                        std::string_view guid, std::uint64_t caseId) {
    return UpdateIntColumn(Transfer::Download, column, value, guid, caseId);
}

int CCloudPatientFileDao::UpdateDownloadRecordStringColumn(std::string_view column, std::string_view text,
                                                           std::string_view guid, std::uint64_t caseId) {
    return UpdateStringColumn(Transfer::Download, column, text, guid, caseId);
}

// Parameter 2 is both the new GUID and half of the match: for "AB", a row stored as "{AB}"
// receives the case id and becomes "AB". The case id is written as given, 0 included.
int CCloudPatientFileDao::UpdateUploadRecordCaseId(std::string_view guid, std::uint64_t caseId) {
    return ExecBound("UPDATE UploadPatientFile SET case_id=?1, guid=?2 WHERE " + GuidMatch(2),
                     [&](SQLiteStatement& st) {
                         st.BindInt64(1, CaseIdValue(caseId));
                         BindGuid(st, FormsOf(guid), 2);
                     });
}

// A state of -1 means any state, and a null bound leaves that end open; both bounds are inclusive.
// The range applies to `created`, while the order follows endTime, newest first. The comparison is
// between texts, so it relies on ToText giving the layout of `created`.
int CCloudPatientFileDao::GetRecords(Transfer transfer, std::vector<_CloudUpAndDownRecord>& out, int state,
                                     const StudyDateTime* from, const StudyDateTime* to) {
    std::string sql = transfer == Transfer::Upload ? "SELECT * FROM UploadPatientFile"
                                                   : "SELECT * FROM DownloadPatientFile";
    std::string conditions;
    // The numbers are fixed per condition. With just the two dates the text holds ?2 and ?3, and
    // the binds below need not know which conditions are present.
    if (state != -1)
        conditions = "state=?1";
    if (from)
        conditions += (conditions.empty() ? "" : " AND ") + std::string("created >= ?2");
    if (to)
        conditions += (conditions.empty() ? "" : " AND ") + std::string("created <= ?3");
    if (!conditions.empty())
        sql += " WHERE " + conditions;
    sql += " ORDER BY endTime DESC";
    return ReadRows(
        sql,
        [&](SQLiteStatement& st) {
            if (state != -1)
                st.BindInt(1, state);
            if (from)
                st.BindString(2, from->ToText());
            if (to)
                st.BindString(3, to->ToText());
        },
        [&](SQLiteStatement& st) {
            // A new record per row, so the fields that ReadRecord skips do not carry over from the
            // row before.
            _CloudUpAndDownRecord record;
            out.push_back(ReadRecord(st, record));
        });
}

// A non-null `guid` decides the look-up and the case id is then ignored. The result is 0 both when
// the query fails and when no row matches.
int CCloudPatientFileDao::GetOneRecord(Transfer transfer, _CloudUpAndDownRecord& record,
                                       const std::string* guid, std::uint64_t caseId) {
    if (!guid && caseId == 0)
        return 0; // 0 is "no case id yet", never a key
    std::string sql = transfer == Transfer::Upload ? "SELECT * FROM UploadPatientFile"
                                                   : "SELECT * FROM DownloadPatientFile";
    // Rows in table order: the last match wins.
    sql += guid ? " WHERE " + GuidMatch(1) : std::string(" WHERE case_id = ?1");
    sql += " ORDER BY id";
    // Rows are read into a copy, so `record` stays untouched unless a match was read. Fields that
    // ReadRecord skips keep the caller's values.
    _CloudUpAndDownRecord read = record;
    bool found = false;
    const int ok = ReadRows(
        sql,
        [&](SQLiteStatement& st) {
            if (guid)
                BindGuid(st, FormsOf(*guid), 1);
            else
                st.BindInt64(1, CaseIdValue(caseId));
        },
        [&](SQLiteStatement& st) {
            ReadRecord(st, read);
            found = true;
        });
    if (!ok || !found)
        return 0;
    record = std::move(read);
    return 1;
}

// Removes each row stored under either form of the GUID. An empty GUID makes both parameters empty
// and so matches the rows stored without one.
int CCloudPatientFileDao::DeleteByGuid(Transfer transfer, std::string_view guid) {
    const std::string table = TableOf(transfer);
    return ExecBound("DELETE FROM " + table + " WHERE " + GuidMatch(1),
                     [&](SQLiteStatement& st) { BindGuid(st, FormsOf(guid), 1); });
}

int CCloudPatientFileDao::GetUploadRecords(std::vector<_CloudUpAndDownRecord>& out, int state,
                                           const StudyDateTime* from, const StudyDateTime* to) {
    return GetRecords(Transfer::Upload, out, state, from, to);
}

int CCloudPatientFileDao::GetDownloadRecords(std::vector<_CloudUpAndDownRecord>& out, int state,
                                             const StudyDateTime* from, const StudyDateTime* to) {
    return GetRecords(Transfer::Download, out, state, from, to);
}

int CCloudPatientFileDao::GetOneUploadRecordByGuid(_CloudUpAndDownRecord& record, std::string_view guid) {
    // GetOneRecord takes a pointer to a string, and this copy outlives the call. Passing it even
    // when empty keeps the look-up by GUID.
    const std::string key(guid);
    return GetOneRecord(Transfer::Upload, record, &key, 0);
}

// Case id 0 returns 0 without a query.
int CCloudPatientFileDao::GetOneUploadRecordByCaseId(_CloudUpAndDownRecord& record, std::uint64_t caseId) {
    return GetOneRecord(Transfer::Upload, record, nullptr, caseId);
}

int CCloudPatientFileDao::GetOneDownloadRecordByGuid(_CloudUpAndDownRecord& record, std::string_view guid) {
    const std::string key(guid);
    return GetOneRecord(Transfer::Download, record, &key, 0);
}

int CCloudPatientFileDao::GetOneDownloadRecordByCaseId(_CloudUpAndDownRecord& record, std::uint64_t caseId) {
    return GetOneRecord(Transfer::Download, record, nullptr, caseId);
}

// Affects the upload table alone; a download row with the same GUID remains.
int CCloudPatientFileDao::DeleteOneUploadRecordByGuid(std::string_view guid) {
    return DeleteByGuid(Transfer::Upload, guid);
}

int CCloudPatientFileDao::DeleteOneDownloadRecordByGuid(std::string_view guid) {
    return DeleteByGuid(Transfer::Download, guid);
}

} // namespace QEL::VY7::DAL
