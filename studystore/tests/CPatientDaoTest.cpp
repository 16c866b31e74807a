/*
 * Checks how CPatientDao turns patient records into rows of PatientBasicInfo and back, and how it
 * finds, updates and deletes them by GUID. SetUp creates the table with a temporary DAO, and each
 * test then opens its own DAO on the same path, except the last, which runs without one. Make
 * supplies a valid record to vary, while Column reads the stored text directly, so the written
 * form and the value read back are tested separately. GUIDs are stored with their braces and need
 * not be unique, so several tests work with two rows for one GUID.
 */
#include "studystore/CPatientDao.h"
#include "studystore/tests/CDatabaseTestFixture.h"

#include <gtest/gtest.h>

using QEL::VY7::DAL::CPatientDao;
using QEL::VY7::Entity::Patient;
using QEL::VY7::Entity::StudyDateTime;

namespace {

class CPatientDaoTest : public CDatabaseTestFixture {
protected:
    void SetUp() override {
        CDatabaseTestFixture::SetUp();
        m_db = DbPath("SysDB");
        CPatientDao dao(m_db);
        ASSERT_EQ(dao.CreateTable(), 1);
    }

    // The name contains an apostrophe on purpose, so every insert built from this record also
    // tests that text is passed without breaking the SQL.
    static Patient Make(const std::string& guid, const std::string& downloaded = "2024-01-15 10:00:00") {
        Patient p;
        p.GUID = guid;
        p.Name = "O'Brien";
        p.DownloadTime = StudyDateTime::FromText(downloaded);
        p.StartTime = StudyDateTime::FromText("2024-01-14 22:30:00");
        p.FilePath = "/data/Kestrov Files/RecordData";
        return p;
    }

    // Returns the first matching row, or a marker text when there is none, so a missing row cannot
    // be mistaken for an empty value. The column argument may be any SQL expression, which lets
    // one case check two columns at once.
    std::string Column(const std::string& column, const std::string& guid) {
        const auto rows =
            Query(m_db, "select " + column + " from PatientBasicInfo where GUID='" + guid + "'");
        return rows.empty() ? "<no row>" : rows.front();
    }

    std::filesystem::path m_db;
};

struct EncodingCase {
    const char* name;
    // Plain function pointers are enough because the lambdas in the table capture nothing.
    void (*set)(Patient&);
    const char* column;
    const char* stored;
    void (*check)(const Patient&);
};

const EncodingCase kEncodings[] = {
    {"AgeZero", [](Patient& p) { p.Age = 0; }, "Age", "", [](const Patient& p) { EXPECT_EQ(p.Age, -1); }},
    {"AgeNegative", [](Patient& p) { p.Age = -3; }, "Age", "-3",
     [](const Patient& p) { EXPECT_EQ(p.Age, -3); }},
    {"HeightZero", [](Patient& p) { p.Height = 0; }, "Height", "",
     [](const Patient& p) { EXPECT_EQ(p.Height, -1.0f); }},
    {"WeightNegative", [](Patient& p) { p.Weight = -1; }, "Weight", "",
     [](const Patient& p) { EXPECT_EQ(p.Weight, -1.0f); }},
    {"HeightDecimal", [](Patient& p) { p.Height = 172.5f; }, "Height", "172.500000",
     [](const Patient& p) { EXPECT_EQ(p.Height, 172.5f); }},
    {"NeckAndWaistKeepTheirColumns",
     [](Patient& p) {
         // The two values differ, so writing them to each other's columns would show as 90/40
         // instead of 40/90.
         p.NeckCircum = 40;
         p.WaistLine = 90;
     },
     "NeckCircum || '/' || WaistLine", "40.000000/90.000000",
     [](const Patient& p) {
         EXPECT_EQ(p.NeckCircum, 40.0f);
         EXPECT_EQ(p.WaistLine, 90.0f);
     }},
    {"DurationHours", [](Patient& p) { p.Duration = 3725; }, "Duration", "01:02:05",
     [](const Patient& p) { EXPECT_EQ(p.Duration, 3725u); }},
    {"DurationPastNinetyNineHours", [](Patient& p) { p.Duration = 360000; }, "Duration", "100:00:00",
     [](const Patient& p) { EXPECT_EQ(p.Duration, 360000u); }},
    {"GenderOtherThanOne", [](Patient& p) { p.Gender = 7; }, "Gender", "2",
     [](const Patient& p) { EXPECT_EQ(p.Gender, 2); }},
    {"ChildMarker", [](Patient& p) { p.AdultMarker = 0; }, "AdultMarker", "0",
     [](const Patient& p) { EXPECT_EQ(p.AdultMarker, 0); }},
    {"Birth", [](Patient& p) { p.Birth = StudyDateTime::FromParts(1985, 7, 3, 0, 0, 0); }, "Birth",
     "1985-07-03",
     [](const Patient& p) { EXPECT_EQ(p.Birth, StudyDateTime::FromParts(1985, 7, 3, 0, 0, 0)); }},
    {"NullStartTime", [](Patient& p) { p.StartTime.status = StudyDateTime::Status::Null; }, "StartTime", "",
     [](const Patient& p) { EXPECT_EQ(p.StartTime, StudyDateTime::FromParts(1900, 1, 1, 0, 0, 0)); }},
    {"TextWithApostrophe", [](Patient& p) { p.Remark = "it's 'quoted'; DROP TABLE x;--"; }, "Remark",
     "it's 'quoted'; DROP TABLE x;--",
     [](const Patient& p) { EXPECT_EQ(p.Remark, "it's 'quoted'; DROP TABLE x;--"); }},
};

class CPatientEncodingTest : public CPatientDaoTest, public ::testing::WithParamInterface<EncodingCase> {};

// Stored text and value read back can differ from what was set. Age 0 is stored as empty text and
// returns as -1, while -3 survives as it is; gender 7 becomes 2. A duration of 3725 seconds is 1
// hour, 2 minutes and 5 seconds, stored as 01:02:05, and 360000 seconds keeps its three-digit hour
// as 100:00:00. A null start time returns as 1900-01-01.
TEST_P(CPatientEncodingTest, StoresTheTextAndReadsBack) {
    const EncodingCase& c = GetParam();
    Patient p = Make("{A1}");
    c.set(p);
    CPatientDao dao(m_db);
    ASSERT_EQ(dao.AddPatient(p), 1);
    // Looks at the raw column before the DAO reads it, so two opposite mistakes in writing and
    // reading cannot cancel out.
    EXPECT_EQ(Column(c.column, "{A1}"), c.stored);
    std::vector<Patient> read;
    ASSERT_EQ(dao.GetAllPatient(read), 1);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].Name, "O'Brien");
    c.check(read[0]);
}

INSTANTIATE_TEST_SUITE_P(Encodings, CPatientEncodingTest, ::testing::ValuesIn(kEncodings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CPatientDaoTest, ReadsBirthTextsOfOtherWriters) {
    CPatientDao dao(m_db);
    ASSERT_EQ(dao.AddPatient(Make("{A}")), 1);
    ASSERT_EQ(dao.AddPatient(Make("{B}")), 1);
    // Written with plain SQL, since the DAO itself pads month and day when it stores a birth date.
    Exec(m_db, "update PatientBasicInfo set Birth='1985-7-3' where GUID='{A}'");
    Exec(m_db, "update PatientBasicInfo set Birth='07/03/1985', Duration='x' where GUID='{B}'");
    std::vector<Patient> read;
    ASSERT_EQ(dao.GetAllPatient(read), 1);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].Birth, StudyDateTime::FromParts(1985, 7, 3, 0, 0, 0));
    // Text in another format does not fail the read: the date falls back to 1900-01-01 and the
    // unreadable duration to 0, while the row is still returned.
    EXPECT_EQ(read[1].Birth, StudyDateTime::FromParts(1900, 1, 1, 0, 0, 0));
    EXPECT_EQ(read[1].Duration, 0u);
}

TEST_F(CPatientDaoTest, DateFilterIncludesBothEndsAndNeedsBothBounds) {
    CPatientDao dao(m_db);
    // The times lie exactly on each bound and one second outside it. Each GUID repeats its time,
    // so the checks can tell which rows came back.
    for (const char* when :
         {"2023-12-31 23:59:59", "2024-01-01 00:00:00", "2024-01-31 23:59:59", "2024-02-01 00:00:00"})
        ASSERT_EQ(dao.AddPatient(Make(std::string("{") + when + "}", when)), 1);
    const StudyDateTime from = StudyDateTime::FromText("2024-01-01 00:00:00");
    const StudyDateTime to = StudyDateTime::FromText("2024-01-31 23:59:59");
    std::vector<Patient> read;
    ASSERT_EQ(dao.GetAllPatient(read, &from, &to), 1);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].GUID, "{2024-01-01 00:00:00}");
    EXPECT_EQ(read[1].GUID, "{2024-01-31 23:59:59}");
    read.clear();
    // With only one bound the filter is dropped altogether, so all four rows return, including the
    // one before the start.
    ASSERT_EQ(dao.GetAllPatient(read, &from, nullptr), 1);
    EXPECT_EQ(read.size(), 4u);
}

TEST_F(CPatientDaoTest, UpdateRewritesEveryRowOfTheGuidButNotTheStatus) {
    CPatientDao dao(m_db);
    ASSERT_EQ(dao.AddPatient(Make("{G}")), 1);
    ASSERT_EQ(dao.AddPatient(Make("{G}")), 1);
    ASSERT_EQ(dao.AddPatient(Make("{OTHER}")), 1);
    // Set before the update, so the 1 that both rows still show afterwards proves that
    // UpdatePatient leaves the status column alone.
    ASSERT_EQ(dao.UpdateStatus("{G}", CPatientDao::kAnalysisStatus, 1), 1);
    Patient changed = Make("{G}");
    changed.Name = "New";
    ASSERT_EQ(dao.UpdatePatient(changed), 1);
    EXPECT_EQ(Query(m_db, "select Name, AnalysisStatus from PatientBasicInfo where GUID='{G}'"),
              (std::vector<std::string>{"New|1", "New|1"}));
    EXPECT_EQ(Column("Name", "{OTHER}"), "O'Brien");
    // Updating a GUID that has no row counts as success.
    EXPECT_EQ(dao.UpdatePatient(Make("{NONE}")), 1);
}

TEST_F(CPatientDaoTest, StatusKindsAndUnknownKind) {
    CPatientDao dao(m_db);
    ASSERT_EQ(dao.AddPatient(Make("{S}")), 1);
    EXPECT_EQ(dao.UpdateStatus("{S}", CPatientDao::kEDF, 1), 1);
    EXPECT_EQ(dao.UpdateStatus("S", CPatientDao::kVideoExist, 1), 1); // bare GUID matches nothing
    // An unknown status kind fails and logs the only error here; the unmatched GUID above does not
    // log one.
    EXPECT_EQ(dao.UpdateStatus("{S}", 4, 1), 0);
    EXPECT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors().at(0).file, "PatientDao");
    // In SQL, joining with NULL gives NULL, so the result 1/ shows that VideoExist holds empty
    // text rather than NULL. It is read back as 0.
    EXPECT_EQ(Column("EDF || '/' || VideoExist", "{S}"), "1/");
    std::vector<Patient> read;
    ASSERT_EQ(dao.GetAllPatient(read), 1);
    EXPECT_EQ(read.at(0).EDF, 1);
    EXPECT_EQ(read.at(0).VideoExist, 0);
}

TEST_F(CPatientDaoTest, FolderLookupAddsBracesAndDeleteNeedsARow) {
    CPatientDao dao(m_db);
    Patient p = Make("{ABC}");
    p.FilePath = "/data/it's here";
    ASSERT_EQ(dao.AddPatient(p), 1);
    ASSERT_EQ(dao.AddPatient(Make("{ABC}")), 1);
    std::string path;
    // The caller passes the GUID without braces and the lookup adds them, unlike UpdateStatus,
    // which takes its argument as given.
    EXPECT_EQ(dao.GetFileFolderByGuid(path, "ABC"), 1);
    EXPECT_EQ(path, "/data/Kestrov Files/RecordData"); // the last row wins
    std::string none;
    EXPECT_EQ(dao.GetFileFolderByGuid(none, ""), 0);

    // The whole argument has to be compared as one GUID value. If it were pasted into the
    // statement, the added condition would match every row.
    EXPECT_EQ(dao.IsDataExistByGUID("{ABC}' OR '1'='1"), 0);
    EXPECT_EQ(dao.DeletePatient("{ABC}' OR '1'='1"), 0);
    // One call removes both rows with this GUID, so the next delete finds nothing and returns 0,
    // whereas an update without a match returns 1.
    EXPECT_EQ(dao.DeletePatient("{ABC}"), 1);
    EXPECT_EQ(dao.IsDataExistByGUID("{ABC}"), 0);
    EXPECT_EQ(dao.DeletePatient("{ABC}"), 0);
}

TEST_F(CPatientDaoTest, FailsWithoutConnection) {
    CPatientDao dao;
    std::vector<Patient> read;
    EXPECT_EQ(dao.AddPatient(Make("{X}")), 0);
    EXPECT_EQ(dao.GetAllPatient(read), 0);
    // Here 0 stands for a failed call, but it is also the answer for a GUID that is not stored, so
    // the return value alone cannot tell the two apart.
    EXPECT_EQ(dao.IsDataExistByGUID("{X}"), 0);
}

} // namespace
