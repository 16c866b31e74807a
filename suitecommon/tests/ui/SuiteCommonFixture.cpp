/*
 * Builds a separate environment for each test and takes it down again: program folders, a database
 * with two empty tables, the English texts and a hook that answers message boxes. SetUp makes the
 * folders before the tables and then registers pointers to the fixture's own members, so TearDown
 * must withdraw them before the fixture is destroyed. Tests put rows in with AddPatients and read
 * the recorded boxes from m_messages.
 */
#include "SuiteCommonFixture.h"

#include "studystore/CConfigDao.h"
#include "studystore/CPatientDao.h"
#include "suitecommon/CommonModule.h"

#include <unistd.h>

namespace QEL::VY7::Common::Test {

namespace fs = std::filesystem;

void SuiteCommonFixture::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Process id and test name together keep tests that run at the same time out of each other's
    // folders.
    m_root = fs::path(::testing::TempDir()) /
             ("suitecommon-ui-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(m_root);
    fs::create_directories(m_root / "bin");
    fs::create_directories(DataDir());
    m_appPath =
        std::make_unique<CAppPath>(m_root / "bin", "Acquisition", m_root / "appdata", m_root / "docs", true);
    fs::create_directories(m_appPath->GetSysDBPath().parent_path());
    // The two tables the dialogs use (the whole system database takes a
    // second of disk syncs to create).
    ASSERT_EQ(DAL::CConfigDao(m_appPath->GetSysDBPath()).CreateTable(), 1);
    ASSERT_EQ(DAL::CPatientDao(m_appPath->GetSysDBPath()).CreateTable(), 1);
    ASSERT_EQ(m_english.LoadFile(fs::path(SUITE_SOURCE_DIR) / "resources" / "lang" / "English.lang"), 1);
    InitCommonModule(&m_english, m_appPath.get());
    // Each box is answered with Ok at once, so a test never waits for a user. The hook captures
    // this and must not outlive the fixture.
    UI::CMessageBox::SetAnswerHook([this](const UI::MessageBoxRequest& request) {
        m_messages.push_back(request);
        return UI::MessageAnswer::Ok;
    });
}

void SuiteCommonFixture::TearDown() {
    UI::CMessageBox::SetAnswerHook(nullptr);
    InitCommonModule(nullptr, nullptr);
    fs::remove_all(m_root);
}

Entity::Patient SuiteCommonFixture::SamplePatient(const std::string& name, const std::string& guid) {
    Entity::Patient p;
    p.Name = name;
    p.GUID = guid;
    p.Gender = 2;
    p.AdultMarker = 1;
    p.Birth = Entity::StudyDateTime::FromParts(1961, 4, 12, 0, 0, 0);
    p.Age = 63;
    p.PatientID = "P0042";
    p.NHS = "NHS42";
    p.SD = "SN-42";
    p.MedicalRecordNumber = "MRN-42";
    p.Phone = "555-0142";
    p.Address = "12 Harbour Road";
    p.Height = 170.0f;
    p.Weight = 70.0f;
    // Agrees with the height and weight above: 70 / (1.7 * 1.7) = 24.2214.
    p.BMI = 24.2214f;
    p.WaistLine = 88.5f;
    p.NeckCircum = 39.0f;
    p.HsDBP = 80.0f;
    p.HsSBP = 125.0f;
    p.WakeupDBP = 78.0f;
    p.WakeupSBP = 121.0f;
    p.Remark = "snores loudly";
    p.ProtocolName = "PSG full night";
    p.WatchKeeper = "R. Ito";
    p.FilePath = "/data";
    return p;
}

void SuiteCommonFixture::AddPatients(const std::vector<Entity::Patient>& patients) {
    DAL::CPatientDao dao(SysDB());
    // A failed ASSERT_EQ leaves only this helper: the remaining patients are not added, but the
    // calling test goes on.
    for (const Entity::Patient& p : patients)
        ASSERT_EQ(dao.AddPatient(p), 1);
}

} // namespace QEL::VY7::Common::Test
