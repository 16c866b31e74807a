/*
 * Checks creation, upgrade and import of the suite's SQLite databases on real files in a temporary
 * folder. The fixture prepares a system database and can build a version 0 record by creating
 * current files and then altering them with SQL text. Tests run an operation on such a record and
 * inspect the results with direct SQL, which keeps the checks independent of the code under test.
 * Failure tests also confirm that a refused upgrade or import leaves no traces in the record, the
 * data folder or the system database.
 */
#include "suitecommon/CInitDatabase.h"

#include "foundation/devicemodels/DeviceModels.h"
#include "studystore/CAnalysisDataDao.h"
#include "studystore/CConfigDao.h"
#include "studystore/CPatientDao.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <unistd.h>

using QEL::VY7::Common::CInitDatabase;
using namespace QEL::VY7;
namespace fs = std::filesystem;

namespace {

constexpr const char* kGuid = "{0123ABCD-4567-89EF-0123-456789ABCDEF}";

// Runs SQL text on a file with the plain SQLite API and returns the first
// column of the first row as text ("" when none).
std::string Sql(const fs::path& db, const std::string& sql) {
    sqlite3* handle = nullptr;
    std::string result;
    // Opening creates a missing file once something is written to it, so a wrong path does not
    // necessarily fail here; it can simply give an empty result.
    if (sqlite3_open(db.c_str(), &handle) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        const char* tail = sql.c_str();
        // Each prepare compiles one statement and moves the tail past it, so a text with several
        // statements runs in order. The loop ends at the end of the text, at the first statement
        // that does not compile, or when only blanks or comments remain.
        while (tail && *tail && sqlite3_prepare_v2(handle, tail, -1, &statement, &tail) == SQLITE_OK &&
               statement) {
            // One step is enough because changes complete in a single step and queries need only
            // their first row. The check for an empty result keeps the first text found when
            // several statements run.
            if (sqlite3_step(statement) == SQLITE_ROW && result.empty() && sqlite3_column_text(statement, 0))
                result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            sqlite3_finalize(statement);
        }
    }
    // SQLite usually hands out a handle even when opening fails, so closing happens on both paths.
    // Closing a null handle does nothing.
    sqlite3_close(handle);
    return result;
}

bool HasTable(const fs::path& db, const std::string& table) {
    return Sql(db, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='" + table + "'") == "1";
}

// Leaves out the file named exactly like the prefix, so the count covers only extra files beside
// the original. With PersonalDB and one backup whose name begins with PersonalDB, the result is 1.
int CountFilesStartingWith(const fs::path& folder, const std::string& prefix) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        count += entry.path().filename().string().rfind(prefix, 0) == 0 && entry.path().filename() != prefix;
    return count;
}

class CInitDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = fs::path(::testing::TempDir()) / ("initdb-" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        m_sysDB = m_root / "SysDB";
        // This is the first initialization of the system database; tests that call InitSysDB again
        // are checking a repeated run.
        ASSERT_EQ(CInitDatabase::InitSysDB(m_sysDB), 1);
    }
    void TearDown() override { fs::remove_all(m_root); }

    // A record folder of schema version 0 with one analysis "Night1", built
    // by taking the version marks out of fresh files with SQL text.
    fs::path MakeVersion0Record(const fs::path& parent, const std::string& analysisName = "Night1",
                                int patients = 1, const std::string& guid = kGuid) {
        const fs::path record = parent / guid;
        // The folder is named Night1 whatever analysisName says. The name goes only into the table
        // row, which lets a test plant a hostile name while the files on disk stay ordinary.
        fs::create_directories(record / "Night1");
        const fs::path personal = record / "PersonalDB";
        EXPECT_EQ(CInitDatabase::InitPersonalDB(personal, kDeviceJ8Pro), 1);
        // Patients differ in name but share the GUID, so a count of 2 gives a record that does not
        // identify a single patient.
        for (int i = 0; i < patients; ++i) {
            Entity::Patient patient;
            patient.GUID = guid;
            patient.Name = "Patient " + std::to_string(i);
            patient.DeviceModel = "J8 Pro";
            DAL::CPatientDao dao(personal);
            EXPECT_EQ(dao.AddPatient(patient), 1);
        }
        // Removing the version row is what marks the file as version 0. The inserted row lists the
        // analysis that an upgrade has to find.
        Sql(personal, "DELETE FROM Config WHERE key='DBVersion';"
                      "INSERT INTO AnalysisDataTable VALUES('0','" +
                          analysisName + "','2024-01-31 22:00:00','22:00:00',0);");
        const fs::path analysis = record / "Night1" / "SingleAnalysis";
        EXPECT_EQ(CInitDatabase::InitSingleAnalysisDB(analysis, kDeviceJ8Pro), 1);
        // The value 7 is a marker that lets a test tell kept settings from fresh defaults. The
        // renames and dropped tables give the file a table layout that differs from a newly
        // created one.
        Sql(analysis, "DELETE FROM Config WHERE key='DBVersion'; UPDATE RuleSpo2Table SET ODPercent = 7;"
                      "ALTER TABLE ChannelInfoTable RENAME TO J8ProWaveNumberToWaveIndexTable;"
                      "ALTER TABLE TrendInfoTable RENAME TO J8ProTrendTable;"
                      "DROP TABLE TechnicianMarkerLogTable; DROP TABLE IniParametersTable;");
        return record;
    }

    fs::path m_root;
    fs::path m_sysDB;
};

} // namespace

TEST_F(CInitDatabaseTest, SystemDatabaseTwiceKeepsOneVersionRowAndOneSetOfDefaults) {
    const std::string channels = Sql(m_sysDB, "SELECT count(*) FROM J8ProChannelInfoTable");
    ASSERT_EQ(CInitDatabase::InitSysDB(m_sysDB), 1);
    EXPECT_EQ(Sql(m_sysDB, "SELECT count(*) FROM Config WHERE key='DBVersion'"), "1");
    EXPECT_EQ(Sql(m_sysDB, "SELECT value FROM Config WHERE key='DBVersion'"), "1");
    EXPECT_EQ(Sql(m_sysDB, "SELECT count(*) FROM J8ProChannelInfoTable"), channels);
    // Without this check the comparison above would also pass if no default channels had ever been
    // written.
    EXPECT_NE(channels, "0");
    EXPECT_TRUE(HasTable(m_sysDB, "PatientBasicInfo"));
    EXPECT_TRUE(HasTable(m_sysDB, "RuleLegMovementTable"));
}

TEST_F(CInitDatabaseTest, AnalysisTablesFollowTheDeviceModel) {
    struct Case {
        unsigned deviceType;
        bool ecg;
        bool legMovement;
    };
    // The cases run from no optional tables, through ECG only, to ECG and leg movement. Both
    // directions are checked, so a table that appears for the wrong model fails as well.
    for (const Case c : {Case{kDeviceRQ2000A, false, false}, Case{kDeviceJ8, false, false},
                         Case{kDeviceJ8Plus, true, false}, Case{kDeviceJ8Pro, true, true}}) {
        const fs::path db = m_root / ("analysis-" + std::to_string(c.deviceType));
        ASSERT_EQ(CInitDatabase::InitSingleAnalysisDB(db, c.deviceType), 1);
        EXPECT_TRUE(HasTable(db, "EventsLogTable")) << c.deviceType;
        EXPECT_TRUE(HasTable(db, "RuleSpo2Table")) << c.deviceType;
        EXPECT_EQ(HasTable(db, "RWaveTable"), c.ecg) << c.deviceType;
        EXPECT_EQ(HasTable(db, "RuleECGTable"), c.ecg) << c.deviceType;
        EXPECT_EQ(HasTable(db, "RuleLegMovementTable"), c.legMovement) << c.deviceType;
    }
    // Reuses the files created in the loop above. RQ2000A and J8 have the same flags there, yet J8
    // must have more tables in total.
    const std::string common = Sql(m_root / ("analysis-" + std::to_string(kDeviceRQ2000A)),
                                   "SELECT count(*) FROM sqlite_master WHERE type='table'");
    EXPECT_LT(std::stoi(common), std::stoi(Sql(m_root / ("analysis-" + std::to_string(kDeviceJ8)),
                                               "SELECT count(*) FROM sqlite_master WHERE type='table'")));
}

TEST_F(CInitDatabaseTest, PersonalAndTitrationDatabasesAreCreated) {
    ASSERT_EQ(CInitDatabase::InitPersonalDB(m_root / "p2", kDeviceJ8Plus), 1);
    EXPECT_TRUE(HasTable(m_root / "p2", "AnalysisDataTable"));
    EXPECT_TRUE(HasTable(m_root / "p2", "PatientBasicInfo"));
    ASSERT_EQ(CInitDatabase::InitTitrationDB(m_root / "VtltDB"), 1);
    EXPECT_TRUE(HasTable(m_root / "VtltDB", "VtltSysSetupTable"));
    // SQLite creates a missing file but not a missing folder, so initialization has to report 0.
    EXPECT_EQ(CInitDatabase::InitSysDB(m_root / "no-such-folder" / "SysDB"), 0);
}

TEST_F(CInitDatabaseTest, UpgradingAVersion0RecordLeavesOneBackupAndAWorkingAnalysis) {
    const fs::path record = MakeVersion0Record(m_root);
    ASSERT_EQ(CInitDatabase::Upgrade(record, m_sysDB), 1);
    const fs::path analysis = record / "Night1" / "SingleAnalysis";
    // The count excludes the original, so exactly one backup must exist beside each database.
    EXPECT_EQ(CountFilesStartingWith(record, "PersonalDB"), 1);
    EXPECT_EQ(CountFilesStartingWith(record / "Night1", "SingleAnalysis"), 1);
    EXPECT_EQ(Sql(analysis, "SELECT value FROM Config WHERE key='DBVersion'"), "1");
    // The marker from the version 0 file must survive: an upgrade keeps the user's rule values and
    // does not reset them to defaults.
    EXPECT_EQ(Sql(analysis, "SELECT ODPercent FROM RuleSpo2Table"), "7");
    EXPECT_TRUE(HasTable(analysis, "RuleLegMovementTable"));
    EXPECT_EQ(Sql(record / "PersonalDB", "SELECT value FROM Config WHERE key='DBVersion'"), "1");
    // Upgrading also enters the record's patient into the system database, which had no such
    // patient before.
    DAL::CPatientDao system(m_sysDB);
    EXPECT_EQ(system.IsDataExistByGUID(kGuid), 1);

    // Done once: a second run makes no further backups.
    ASSERT_EQ(CInitDatabase::Upgrade(record, m_sysDB), 1);
    EXPECT_EQ(CountFilesStartingWith(record, "PersonalDB"), 1);
    EXPECT_EQ(CountFilesStartingWith(record / "Night1", "SingleAnalysis"), 1);
}

TEST_F(CInitDatabaseTest, AnAnalysisNameLeavingTheRecordIsRefusedAndNothingChanges) {
    // The first three names contain a parent step or a separator. PC_RawData would stay inside the
    // record but is a reserved folder name, so it is refused too.
    for (const char* name : {"../x", "..", "a/b", "PC_RawData"}) {
        const fs::path parent = m_root / "crafted";
        fs::remove_all(parent);
        fs::create_directories(parent / "x");
        // A decoy at the place "../x" leads to: from the record folder, that name resolves to the
        // sibling folder x. Its text and the number of entries beside it show whether anything was
        // touched.
        std::ofstream(parent / "x" / "SingleAnalysis") << "outside";
        const fs::path record = MakeVersion0Record(parent, name);
        // Taken before the upgrade, because a version row added by a half-finished run would
        // change this count.
        const std::string personalBefore = Sql(record / "PersonalDB", "SELECT count(*) FROM Config");

        EXPECT_EQ(CInitDatabase::Upgrade(record, m_sysDB), 0) << name;
        std::ifstream outside(parent / "x" / "SingleAnalysis");
        std::string text;
        outside >> text;
        EXPECT_EQ(text, "outside") << name;
        EXPECT_EQ(std::distance(fs::directory_iterator(parent / "x"), fs::directory_iterator()), 1) << name;
        EXPECT_EQ(CountFilesStartingWith(record, "PersonalDB"), 0) << name;
        EXPECT_EQ(Sql(record / "PersonalDB", "SELECT count(*) FROM Config"), personalBefore) << name;
        // The system database is shared by all rounds of the loop, so a patient registered by one
        // refused name would also fail the later rounds.
        DAL::CPatientDao system(m_sysDB);
        EXPECT_EQ(system.IsDataExistByGUID(kGuid), 0) << name;
    }
}

TEST_F(CInitDatabaseTest, ImportCopiesWithoutLinksUpgradesAndIsDoneOnce) {
    const fs::path source = m_root / "source";
    const fs::path record = MakeVersion0Record(source);
    // A link out of the record; following it during the copy would pull a foreign folder into the
    // data root.
    fs::create_directory_symlink("/etc", record / "link");
    const fs::path dataRoot = m_root / "data";
    fs::create_directories(dataRoot);

    ASSERT_EQ(CInitDatabase::ImportData(source, dataRoot, m_sysDB), 1);
    const fs::path copy = dataRoot / kGuid;
    ASSERT_TRUE(fs::exists(copy / "PersonalDB"));
    // Looks at the link itself and not at its target, so a copied link would be noticed even if it
    // pointed nowhere.
    EXPECT_FALSE(fs::exists(fs::symlink_status(copy / "link")));
    EXPECT_EQ(Sql(copy / "PersonalDB", "SELECT value FROM Config WHERE key='DBVersion'"), "1");
    std::string folder;
    DAL::CPatientDao system(m_sysDB);
    ASSERT_EQ(system.GetFileFolderByGuid(folder, kGuid), 1);
    // The system database stores the parent data root, not the record folder; the GUID has to be
    // appended to reach the record.
    EXPECT_EQ(folder, dataRoot.string());
    // The source stays as it was.
    EXPECT_EQ(CountFilesStartingWith(record, "PersonalDB"), 0);

    // Importing again must report success without rewriting the copy, which the unchanged write
    // time demonstrates.
    const auto stamp = fs::last_write_time(copy / "PersonalDB");
    EXPECT_EQ(CInitDatabase::ImportSingleRecord(record, dataRoot, m_sysDB), 1);
    EXPECT_EQ(fs::last_write_time(copy / "PersonalDB"), stamp);
}

TEST_F(CInitDatabaseTest, ImportOfARecordWithTwoPatientsFailsAndLeavesNoCopy) {
    const fs::path record = MakeVersion0Record(m_root / "two", "Night1", 2);
    const fs::path dataRoot = m_root / "data2";
    fs::create_directories(dataRoot);
    EXPECT_EQ(CInitDatabase::ImportSingleRecord(record, dataRoot, m_sysDB), 0);
    // The failed import must not leave a folder behind, since a leftover copy could be taken for
    // an imported record.
    EXPECT_FALSE(fs::exists(dataRoot / kGuid));
}

TEST_F(CInitDatabaseTest, ImportOfThreeRecordsWithOneDamagedImportsTheOthersAndNamesTheDamagedOne) {
    const fs::path source = m_root / "batch";
    const std::string good1 = "{11111111-2222-3333-4444-555555555555}";
    const std::string damaged = "{66666666-7777-8888-9999-AAAAAAAAAAAA}";
    const std::string good2 = "{BBBBBBBB-CCCC-DDDD-EEEE-FFFFFFFFFFFF}";
    for (const std::string& guid : {good1, damaged, good2})
        MakeVersion0Record(source, "Night1", 1, guid);
    // Truncating replaces a valid database with text that SQLite cannot read, while the folder and
    // its name remain those of a normal record.
    std::ofstream(source / damaged / "PersonalDB", std::ios::trunc) << "not a database";
    const fs::path dataRoot = m_root / "data3";
    fs::create_directories(dataRoot);

    std::vector<CInitDatabase::ImportFailure> failures;
    // The overall result is 0 as soon as one record fails, even though the other two are imported.
    // Callers need the failure list to tell a partial import from a complete failure.
    EXPECT_EQ(CInitDatabase::ImportData(source, dataRoot, m_sysDB, &failures), 0);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].recordFolder.filename(), damaged);
    EXPECT_EQ(failures[0].problem, CInitDatabase::ImportProblem::PatientUnreadable);
    EXPECT_STRNE(CInitDatabase::DescribeImportProblem(failures[0].problem), "");
    DAL::CPatientDao system(m_sysDB);
    for (const std::string& guid : {good1, good2}) {
        EXPECT_EQ(Sql(dataRoot / guid / "PersonalDB", "SELECT value FROM Config WHERE key='DBVersion'"), "1");
        EXPECT_EQ(system.IsDataExistByGUID(guid), 1) << guid;
    }
    // The damaged record must leave neither a folder in the data root nor a patient row.
    EXPECT_FALSE(fs::exists(dataRoot / damaged));
    EXPECT_EQ(system.IsDataExistByGUID(damaged), 0);
}
