/*
 * Checks the DAO that keeps cloud logins and the upload and download transfer rows in one SQLite
 * database. Each test starts with fresh tables and a private configuration directory, where the
 * key that seals remembered passwords is written. Transfer tests add a record, change it by GUID
 * or case id, and compare the stored rows through direct SQL. The parameterised tests repeat that
 * path for each pairing of bare and braced GUIDs, with rows of other cases planted alongside to
 * show that they stay unchanged.
 */
#include "studystore/CCloudPatientFileDao.h"
#include "studystore/tests/CDatabaseTestFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

using QEL::VY7::DAL::_CloudUpAndDownRecord;
using QEL::VY7::DAL::_ColodLoginUser;
using QEL::VY7::DAL::CCloudPatientFileDao;
using QEL::VY7::Entity::StudyDateTime;

namespace {

// The order in SetUp matters: the base fixture comes first because the paths depend on it, and the
// environment is set before a DAO is used, so the key file lands in the test's own directory and
// not in the user's configuration.
class CCloudPatientFileDaoTest : public CDatabaseTestFixture {
protected:
    void SetUp() override {
        CDatabaseTestFixture::SetUp();
        m_config = m_dir / "config";
        ::setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
        m_db = DbPath("SysDB");
        CCloudPatientFileDao dao(m_db);
        ASSERT_EQ(dao.CreateTable(), 1);
    }
    // The variable belongs to the whole process, so it is removed here or later tests would still
    // point at this test's directory.
    void TearDown() override {
        ::unsetenv("XDG_CONFIG_HOME");
        CDatabaseTestFixture::TearDown();
    }

    // The fixed values probe limits: the name holds a quote that would end an unescaped SQL
    // literal, patient_id does not fit in 32 bits, and size is the largest unsigned 32-bit number,
    // which a signed 32-bit read would turn into -1.
    static _CloudUpAndDownRecord Record(const std::string& guid, std::uint64_t caseId, int state) {
        _CloudUpAndDownRecord r;
        r.guid = guid;
        r.case_id = caseId;
        r.state = state;
        r.name = "Night of O'Neil";
        r.patient_id = 5000000000LL;
        r.user_id = 7;
        r.size = 4294967295u;
        return r;
    }

    std::filesystem::path m_config;
    std::filesystem::path m_db;
};

TEST_F(CCloudPatientFileDaoTest, LastLoginFollowsTheLatestAccount) {
    CCloudPatientFileDao dao(m_db);
    ASSERT_EQ(dao.LoginAnUser({"anna", "pw-a", 1, 0}), 1);
    ASSERT_EQ(dao.LoginAnUser({"bo'b", "pw-b", 1, 0}), 1);
    // The second login of anna reuses her row, replaces the password and takes last_login back
    // from bo'b, so there are two rows and one flag.
    ASSERT_EQ(dao.LoginAnUser({"anna", "pw-a2", 1, 0}), 1);
    EXPECT_EQ(Query(m_db, "select username, last_login from CloudUser order by id"),
              (std::vector<std::string>{"anna|1", "bo'b|0"}));
    std::vector<_ColodLoginUser> users;
    ASSERT_EQ(dao.GetLoginUserList(users), 1);
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0].password, "pw-a2");
    EXPECT_EQ(users[1].username, "bo'b");
    EXPECT_EQ(users[1].password, "pw-b");
}

TEST_F(CCloudPatientFileDaoTest, PasswordIsSealedAndKeptOnlyWhenRemembered) {
    CCloudPatientFileDao dao(m_db);
    ASSERT_EQ(dao.LoginAnUser({"anna", "secret-one", 1, 0}), 1);
    // The third field decides whether the password is kept: with 0 the account row is still
    // written, but with an empty password.
    ASSERT_EQ(dao.LoginAnUser({"carl", "secret-two", 0, 0}), 1);
    const auto stored = Query(m_db, "select password from CloudUser order by id");
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].find("secret-one"), std::string::npos);
    // rfind with position 0 can match only at the start, so this tests for the prefix.
    EXPECT_EQ(stored[0].rfind("v1:", 0), 0u);
    EXPECT_EQ(stored[1], "");

    struct stat info {};
    const auto keyFile = m_config / "kestrov" / "credentials.key";
    ASSERT_EQ(::stat(keyFile.c_str(), &info), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(std::filesystem::file_size(keyFile), 32u);

    std::vector<_ColodLoginUser> users;
    ASSERT_EQ(dao.GetLoginUserList(users), 1);
    EXPECT_EQ(users.at(0).password, "secret-one");
    EXPECT_EQ(users.at(1).password, "");

    // With the key gone the password reads as not remembered.
    std::filesystem::remove(keyFile);
    users.clear();
    // Losing the key is no failure of the call: the list is still read and the account stays in
    // it, with an empty password.
    ASSERT_EQ(dao.GetLoginUserList(users), 1);
    EXPECT_EQ(users.at(0).password, "");
}

TEST_F(CCloudPatientFileDaoTest, RepeatedUploadKeepsOneRowBackAtRequested) {
    CCloudPatientFileDao dao(m_db);
    ASSERT_EQ(dao.AddOneUploadRecord(Record("U", 0, -2)), 1);
    ASSERT_EQ(dao.UpdateUploadRecordIntColumn("state", "1", "U", 0), 1);
    ASSERT_EQ(dao.AddOneUploadRecord(Record("U", 0, -2)), 1);
    // The second column is the result of a comparison, 1 when endTime is filled in, so the check
    // does not depend on the clock.
    EXPECT_EQ(Query(m_db, "select state, endTime != '' from UploadPatientFile"),
              std::vector<std::string>{"-2|1"});
}

TEST_F(CCloudPatientFileDaoTest, LargeCaseIdRoundTripsAndZeroSelectsNothing) {
    CCloudPatientFileDao dao(m_db);
    // This is 4294967313; cut to 32 bits it would become 17, so a narrowing anywhere on the way
    // shows up.
    const std::uint64_t big = 4294967296ull + 17;
    ASSERT_EQ(dao.AddOneUploadRecord(Record("A", 0, -2)), 1);
    ASSERT_EQ(dao.AddOneUploadRecord(Record("B", 0, -2)), 1);
    ASSERT_EQ(dao.UpdateUploadRecordCaseId("A", big), 1);
    // An empty GUID with a non-zero case id selects by case id alone. The next call does the
    // reverse, selecting A by GUID with case id 0, which B also holds.
    ASSERT_EQ(dao.UpdateUploadRecordIntColumn("state", "0", "", big), 1);
    // Case id 0 means "none yet": it must not touch B.
    ASSERT_EQ(dao.UpdateUploadRecordIntColumn("state", "1", "A", 0), 1);
    EXPECT_EQ(Query(m_db, "select guid, case_id, state from UploadPatientFile order by id"),
              (std::vector<std::string>{"A|4294967313|1", "B|0|-2"}));

    _CloudUpAndDownRecord read;
    // Marks a field that the read is expected to leave as the caller set it, even when a row is
    // found.
    read.sub_user = "kept";
    ASSERT_EQ(dao.GetOneUploadRecordByCaseId(read, big), 1);
    EXPECT_EQ(read.guid, "A");
    EXPECT_EQ(read.case_id, big);
    EXPECT_EQ(read.patient_id, 5000000000LL);
    EXPECT_EQ(read.size, 4294967295u);
    EXPECT_EQ(read.name, "Night of O'Neil");
    EXPECT_EQ(read.sub_user, "kept");
    _CloudUpAndDownRecord untouched;
    untouched.name = "as before";
    // B does hold case id 0, yet the look-up finds nothing, because 0 never identifies a row. A
    // failed look-up also leaves the record as it was.
    EXPECT_EQ(dao.GetOneUploadRecordByCaseId(untouched, 0), 0);
    EXPECT_EQ(dao.GetOneUploadRecordByGuid(untouched, "NONE"), 0);
    EXPECT_EQ(untouched.name, "as before");
}

TEST_F(CCloudPatientFileDaoTest, RefusesColumnsAndValuesOutsideTheAllowList) {
    CCloudPatientFileDao dao(m_db);
    ASSERT_EQ(dao.AddOneUploadRecord(Record("A", 0, -2)), 1);
    // Three kinds of refusal, each returning 0 and logging one error: a column name carrying SQL,
    // a value that is not a number for an integer column, and a real column, guid, that may not be
    // changed this way.
    EXPECT_EQ(dao.UpdateUploadRecordIntColumn("state=0, guid", "1", "A", 0), 0);
    EXPECT_EQ(dao.UpdateUploadRecordIntColumn("state", "1; DROP TABLE CloudUser", "A", 0), 0);
    EXPECT_EQ(dao.UpdateUploadRecordStringColumn("guid", "x", "A", 0), 0);
    EXPECT_EQ(Errors().size(), 3u);
    ASSERT_EQ(dao.UpdateUploadRecordIntColumn("size", "123", "A", 0), 1);
    // A GUID is a bound value in each of its forms, never SQL.
    for (const char* guid : {"A' OR 'x'='x", "{A' OR 'x'='x}", "{A}') OR ('x'='x"})
        ASSERT_EQ(dao.UpdateUploadRecordStringColumn("report_time", "2024-02-01 08:00:00", guid, 0), 1);
    ASSERT_EQ(dao.DeleteOneUploadRecordByGuid("A' OR 'x'='x"), 1);
    ASSERT_EQ(dao.UpdateUploadRecordStringColumn("report_time", "it's 8 o'clock", "A", 0), 1);
    // One row left shows that the delete above matched nothing; the quotes in report_time show
    // that string values are stored unchanged.
    EXPECT_EQ(Query(m_db, "select size, report_time from UploadPatientFile"),
              std::vector<std::string>{"123|it's 8 o'clock"});
}

TEST_F(CCloudPatientFileDaoTest, ListsFilterByStateAndCreationNewestChangeFirst) {
    CCloudPatientFileDao dao(m_db);
    for (const char* guid : {"{1}", "{2}", "{3}"})
        ASSERT_EQ(dao.AddOneUploadRecord(Record(guid, 0, 1)), 1);
    // Ids run from 1 in a fresh table, so row {2} gets endTime 2024-01-02 00:00:00 and created
    // 2024-01-02 12:00:00. Fixed times give an order that does not depend on how fast the inserts
    // ran.
    Exec(m_db, "update UploadPatientFile set endTime='2024-01-0' || id || ' 00:00:00', "
               "created='2024-01-0' || id || ' 12:00:00'");
    Exec(m_db, "update UploadPatientFile set state=2 where guid='{2}'");
    std::vector<_CloudUpAndDownRecord> out;
    ASSERT_EQ(dao.GetUploadRecords(out, 1), 1);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].guid, "{3}");
    EXPECT_EQ(out[1].guid, "{1}");
    out.clear();
    const StudyDateTime from = StudyDateTime::FromText("2024-01-02 12:00:00");
    // State -1 means any state and a null bound is open. The lower bound includes its own instant:
    // {2} was created exactly then and is listed after {3}.
    ASSERT_EQ(dao.GetUploadRecords(out, -1, &from, nullptr), 1);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].guid, "{2}");
    out.clear();
    // Only {2} was created at that instant, and its state is 2, so the state filter leaves
    // nothing.
    ASSERT_EQ(dao.GetUploadRecords(out, 1, &from, &from), 1);
    EXPECT_TRUE(out.empty());
}

TEST_F(CCloudPatientFileDaoTest, RepeatedDownloadResetsTheRowsOfItsGuidOnly) {
    CCloudPatientFileDao dao(m_db);
    ASSERT_EQ(dao.AddOneDownloadRecord(Record("D", 11, 0)), 1);
    ASSERT_EQ(dao.AddOneDownloadRecord(Record("E", 22, 0)), 1);
    ASSERT_EQ(dao.UpdateDownloadRecordIntColumn("state", "2", "D", 0), 1);
    ASSERT_EQ(dao.UpdateDownloadRecordIntColumn("state", "2", "E", 0), 1);
    // D again, under the case id that E carries: only D starts over.
    ASSERT_EQ(dao.AddOneDownloadRecord(Record("D", 22, 0)), 1);
    EXPECT_EQ(Query(m_db, "select guid, state from DownloadPatientFile order by id"),
              (std::vector<std::string>{"D|0", "E|2"}));
    _CloudUpAndDownRecord read;
    ASSERT_EQ(dao.GetOneDownloadRecordByGuid(read, "E"), 1);
    EXPECT_EQ(read.case_id, 22u);
    ASSERT_EQ(dao.DeleteOneDownloadRecordByGuid("E"), 1);
    // Deleting a row that is already gone counts as success.
    EXPECT_EQ(dao.DeleteOneDownloadRecordByGuid("E"), 1);
    // E is gone, and D still has case id 11: the repeated download reset its state but did not
    // take over the new case id 22.
    EXPECT_EQ(dao.GetOneDownloadRecordByCaseId(read, 22), 0);
}

// A transfer row holds the GUID bare; an earlier version wrote it in braces.
// Whichever form a row holds and whichever form an operation is given, it is
// the same case: found, updated (and left bare) and deleted, while the rows
// of another case, in either form, stay as they were.
struct GuidFormCase {
    const char* name;
    const char* stored; // the row's guid as written
    const char* given;  // the GUID the operations are given
    // GoogleTest finds this by argument-dependent lookup and prints the case name in failures
    // instead of the raw bytes of the struct.
    friend void PrintTo(const GuidFormCase& c, std::ostream* os) { *os << c.name; }
};

constexpr const char* kBare = "0A1B2C3D-0000-4000-8000-000000000001";
constexpr const char* kBraced = "{0A1B2C3D-0000-4000-8000-000000000001}";

// Runs each test once per pairing of stored and given form, on top of the transfer fixture's
// database and key directory.
class GuidForms : public CCloudPatientFileDaoTest, public ::testing::WithParamInterface<GuidFormCase> {
protected:
    // This case's row and two rows of another case, one in each form.
    void PlantRows(const char* table, const char* stored) {
        // Written by direct SQL so that the row holds exactly the form under test. This case goes
        // in the middle, so it is second when ordered by id, as WithThisCase expects. The rows
        // start at state -1, which neither repeated request uses, so a reset is visible.
        for (const char* guid :
             {"0A1B2C3D-0000-4000-8000-000000000002", stored, "{0A1B2C3D-0000-4000-8000-000000000003}"})
            Exec(m_db, std::string("insert into ") + table + " (guid, case_id, state) values ('" + guid +
                           "', 0, -1)");
    }
    std::vector<std::string> Rows(const char* table) {
        return Query(m_db,
                     std::string("select guid, case_id, state, report_time from ") + table + " order by id");
    }
    // The planted neighbours must come back unchanged, one still bare and one still braced. Their
    // report_time was not set and reads as empty, hence the trailing bar.
    static std::vector<std::string> WithThisCase(const std::string& row) {
        return {"0A1B2C3D-0000-4000-8000-000000000002|0|-1|", row,
                "{0A1B2C3D-0000-4000-8000-000000000003}|0|-1|"};
    }
};

TEST_P(GuidForms, UploadRowIsFoundUpdatedAndDeleted) {
    const GuidFormCase& c = GetParam();
    PlantRows("UploadPatientFile", c.stored);
    CCloudPatientFileDao dao(m_db);
    _CloudUpAndDownRecord read;
    ASSERT_EQ(dao.GetOneUploadRecordByGuid(read, c.given), 1);
    // Reading does not rewrite the row: the GUID comes back in its stored form, whichever form was
    // asked for.
    EXPECT_EQ(read.guid, c.stored);
    // Packed again: no second row, the row back at -2.
    ASSERT_EQ(dao.AddOneUploadRecord(Record(c.given, 0, -2)), 1);
    // Repeating the request also turns a braced row bare, so from here on the expected GUID is the
    // bare one in all four cases.
    EXPECT_EQ(Rows("UploadPatientFile"), WithThisCase(std::string(kBare) + "|0|-2|"));
    ASSERT_EQ(dao.UpdateUploadRecordCaseId(c.given, 77), 1);
    ASSERT_EQ(dao.UpdateUploadRecordIntColumn("state", "1", c.given, 0), 1);
    ASSERT_EQ(dao.UpdateUploadRecordStringColumn("report_time", "2024-02-01 08:00:00", c.given, 0), 1);
    EXPECT_EQ(Rows("UploadPatientFile"), WithThisCase(std::string(kBare) + "|77|1|2024-02-01 08:00:00"));
    ASSERT_EQ(dao.GetOneUploadRecordByCaseId(read, 77), 1);
    EXPECT_EQ(read.guid, kBare);
    ASSERT_EQ(dao.DeleteOneUploadRecordByGuid(c.given), 1);
    // The two rows left are those of the other cases.
    EXPECT_EQ(Rows("UploadPatientFile").size(), 2u);
    EXPECT_EQ(dao.GetOneUploadRecordByGuid(read, c.given), 0);
}

TEST_P(GuidForms, DownloadRowIsFoundUpdatedAndDeleted) {
    const GuidFormCase& c = GetParam();
    PlantRows("DownloadPatientFile", c.stored);
    CCloudPatientFileDao dao(m_db);
    _CloudUpAndDownRecord read;
    ASSERT_EQ(dao.GetOneDownloadRecordByGuid(read, c.given), 1);
    EXPECT_EQ(read.guid, c.stored);
    // Asked for again: no second row, the row back at 0.
    ASSERT_EQ(dao.AddOneDownloadRecord(Record(c.given, 91, 0)), 1);
    // The record asked for case id 91, but the existing row keeps its 0: a repeated download
    // resets the state, not the case id.
    EXPECT_EQ(Rows("DownloadPatientFile"), WithThisCase(std::string(kBare) + "|0|0|"));
    ASSERT_EQ(dao.UpdateDownloadRecordIntColumn("state", "3", c.given, 0), 1);
    ASSERT_EQ(dao.UpdateDownloadRecordStringColumn("report_time", "2024-02-01 08:00:00", c.given, 0), 1);
    EXPECT_EQ(Rows("DownloadPatientFile"), WithThisCase(std::string(kBare) + "|0|3|2024-02-01 08:00:00"));
    ASSERT_EQ(dao.DeleteOneDownloadRecordByGuid(c.given), 1);
    EXPECT_EQ(Rows("DownloadPatientFile").size(), 2u);
    EXPECT_EQ(dao.GetOneDownloadRecordByGuid(read, c.given), 0);
}

INSTANTIATE_TEST_SUITE_P(CloudPatientFile, GuidForms,
                         ::testing::Values(GuidFormCase{"BareRowBareGuid", kBare, kBare},
                                           GuidFormCase{"BareRowBracedGuid", kBare, kBraced},
                                           GuidFormCase{"BracedRowBareGuid", kBraced, kBare},
                                           GuidFormCase{"BracedRowBracedGuid", kBraced, kBraced}),
                         [](const ::testing::TestParamInfo<GuidFormCase>& info) {
                             // Becomes part of the test name, so each name must be unique and hold
                             // only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

// Both forms of one case (a row an earlier version left beside today's): a
// delete removes both, a look-up reads the later row, and a row selected by
// case id alone keeps the GUID it holds.
TEST_F(CCloudPatientFileDaoTest, BothFormsOfOneCaseGoTogether) {
    CCloudPatientFileDao dao(m_db);
    ASSERT_EQ(dao.AddOneDownloadRecord(Record(kBraced, 5, 2)), 1);
    // Inserted by SQL because adding it through the DAO would find the braced row and reset it
    // instead of making a second one.
    Exec(m_db, std::string("insert into DownloadPatientFile (guid, case_id, state) values ('") + kBare +
                   "', 6, 0)");
    ASSERT_EQ(dao.AddOneDownloadRecord(Record("{0A1B2C3D-0000-4000-8000-000000000002}", 6, 0)), 1);
    _CloudUpAndDownRecord read;
    ASSERT_EQ(dao.GetOneDownloadRecordByGuid(read, kBraced), 1);
    // The given form matches the first row, with case id 5, yet the later bare row with 6 wins:
    // age decides, not the form.
    EXPECT_EQ(read.case_id, 6u);
    // Both rows with case id 6 change state although they belong to different cases, and the
    // braced one keeps its braces because no GUID was given.
    ASSERT_EQ(dao.UpdateDownloadRecordIntColumn("state", "1", "", 6), 1);
    EXPECT_EQ(
        Query(m_db, "select guid, state from DownloadPatientFile where case_id = 6 order by id"),
        (std::vector<std::string>{std::string(kBare) + "|1", "{0A1B2C3D-0000-4000-8000-000000000002}|1"}));
    // Removes the braced row with case id 5 and the bare one with 6; the other case stays,
    // although it shares case id 6.
    ASSERT_EQ(dao.DeleteOneDownloadRecordByGuid(kBare), 1);
    EXPECT_EQ(Query(m_db, "select guid from DownloadPatientFile"),
              std::vector<std::string>{"{0A1B2C3D-0000-4000-8000-000000000002}"});
}

} // namespace
