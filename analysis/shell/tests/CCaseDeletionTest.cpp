// Deleting a broken case: its system row, record folder and cloud transfer
// rows go together; a crafted GUID or a folder outside its data root deletes
// nothing, and a folder that cannot be removed completely keeps the rows.

#include "analysis/shell/CCaseDeletion.h"

#include "CaseRoot.h"
#include "platform/log/testing/LogCapture.h"
#include "StudyFiles.h"

#include "studystore/CCloudPatientFileDao.h"
#include "studystore/CPatientDao.h"
#include "buffer/CRecordingLock.h"
#include "buffer/tests/AnotherUser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace QEL::VY7::Analysis;
using QEL::VY7::Entity::Patient;
namespace fs = std::filesystem;

namespace {

void AddTransfers(CaseRoot& root, const std::string& bareGuid) {
    QEL::VY7::DAL::CCloudPatientFileDao transfers(root.SysDb());
    QEL::VY7::DAL::_CloudUpAndDownRecord record;
    record.guid = bareGuid;
    record.name = "transfer";
    EXPECT_EQ(transfers.AddOneDownloadRecord(record), 1);
    EXPECT_EQ(transfers.AddOneUploadRecord(record), 1);
}

std::string Count(CaseRoot& root, const std::string& table) {
    return StudyFiles::Rows(root.SysDb(), "SELECT COUNT(*) FROM " + table).at(0);
}

} // namespace

TEST(CaseDeletionTest, RemovesTheSystemRowTheRecordFolderAndTheCloudRows) {
    CaseRoot root;
    CaseSpec spec;
    spec.only = {21};
    spec.timeFile = false;
    const Patient broken = root.AddCase(spec);
    const Patient other = root.AddCase(spec);
    AddTransfers(root, broken.GUID.substr(1, 36));
    AddTransfers(root, other.GUID.substr(1, 36));
    LogCapture log;
    std::string reason;
    EXPECT_EQ(CCaseDeletion::Delete(root.SysDb(), broken.GUID, reason), CCaseDeletion::Result::Deleted)
        << reason;
    EXPECT_FALSE(fs::exists(CaseRoot::RecordFolder(broken)));
    EXPECT_TRUE(fs::exists(CaseRoot::RecordFolder(other)));
    EXPECT_EQ(StudyFiles::Rows(root.SysDb(), "SELECT GUID FROM PatientBasicInfo"),
              std::vector<std::string>{other.GUID});
    EXPECT_EQ(StudyFiles::Rows(root.SysDb(), "SELECT guid FROM DownloadPatientFile"),
              std::vector<std::string>{other.GUID.substr(1, 36)});
    EXPECT_EQ(StudyFiles::Rows(root.SysDb(), "SELECT guid FROM UploadPatientFile"),
              std::vector<std::string>{other.GUID.substr(1, 36)});
    // The log names the case by GUID, never by its patient or its folder.
    const std::string entries = log.Dump();
    EXPECT_NE(entries.find(broken.GUID), std::string::npos) << entries;
    EXPECT_EQ(entries.find(broken.Name), std::string::npos) << entries;
    EXPECT_EQ(entries.find(root.DataRoot().string()), std::string::npos) << entries;
}

TEST(CaseDeletionTest, ANightBeingRecordedIsKeptWholeAndDeletedOnceItsRecordingEnded) {
    CaseRoot root;
    CaseSpec spec;
    spec.only = {21};
    const Patient p = root.AddCase(spec);
    QEL::VY7::Buffer::CRecordingLock recording;
    ASSERT_TRUE(recording.Acquire(CaseRoot::RecordFolder(p)));
    std::string reason;
    EXPECT_EQ(CCaseDeletion::Delete(root.SysDb(), p.GUID, reason), CCaseDeletion::Result::BeingRecorded);
    EXPECT_NE(reason.find("being recorded"), std::string::npos) << reason;
    EXPECT_EQ(Count(root, "PatientBasicInfo"), "1");
    EXPECT_TRUE(fs::exists(CaseRoot::RecordFolder(p) / "PersonalDB"));
    EXPECT_TRUE(fs::exists(CaseRoot::RecordFolder(p) / "PC_RawData" / "Signal.time"));
    // Its lock file moved away while the night is recorded: the recording
    // takes it again. A link put in its place counts as held.
    const fs::path lockFile = CaseRoot::RecordFolder(p) / QEL::VY7::Buffer::CRecordingLock::kFileName;
    fs::rename(lockFile, root.Root() / "moved.lock");
    ASSERT_EQ(recording.Keep(), QEL::VY7::Buffer::CRecordingLock::Hold::TakenAgain);
    EXPECT_EQ(CCaseDeletion::Delete(root.SysDb(), p.GUID, reason), CCaseDeletion::Result::BeingRecorded);
    recording.Release();
    fs::create_symlink(root.Root() / "moved.lock", lockFile);
    EXPECT_EQ(CCaseDeletion::Delete(root.SysDb(), p.GUID, reason), CCaseDeletion::Result::BeingRecorded);
    EXPECT_EQ(Count(root, "PatientBasicInfo"), "1");
    fs::remove(lockFile);
    EXPECT_EQ(CCaseDeletion::Delete(root.SysDb(), p.GUID, reason), CCaseDeletion::Result::Deleted) << reason;
    EXPECT_FALSE(fs::exists(CaseRoot::RecordFolder(p)));
}

TEST(CaseDeletionTest, ACaseWhoseDataRootIsGoneLosesItsRows) {
    CaseRoot root;
    CaseSpec spec;
    spec.only = {21};
    const Patient p = root.AddCase(spec);
    StudyFiles::Exec(root.SysDb(), "UPDATE PatientBasicInfo SET FilePath = '" +
                                       (root.Root() / "unplugged-drive").string() + "'");
    std::string reason;
    EXPECT_EQ(CCaseDeletion::Delete(root.SysDb(), p.GUID, reason), CCaseDeletion::Result::Deleted) << reason;
    EXPECT_EQ(Count(root, "PatientBasicInfo"), "0");
    EXPECT_TRUE(fs::exists(CaseRoot::RecordFolder(p)));
}

struct CraftedCase {
    const char* name;
    // The GUID asked for; the row is stored under it.
    const char* guid;
    // How the row and the folders are set up.
    enum class Setup { RowOnly, RelativeDataRoot, FolderLinkedOutside } setup;
};

class CaseDeletionRefusal : public ::testing::TestWithParam<CraftedCase> {};

TEST_P(CaseDeletionRefusal, DeletesNothing) {
    const CraftedCase& c = GetParam();
    CaseRoot root;
    CaseSpec spec;
    spec.only = {21};
    const Patient real = root.AddCase(spec);
    const fs::path outside = root.Root() / "outside";
    fs::create_directories(outside);
    StudyFiles::Exec(outside.string() + "/keep.db", "CREATE TABLE t (a)");
    Patient crafted = real;
    crafted.GUID = c.guid;
    if (c.setup == CraftedCase::Setup::RelativeDataRoot)
        crafted.FilePath = "data";
    QEL::VY7::DAL::CPatientDao system(root.SysDb());
    if (crafted.GUID != real.GUID) {
        ASSERT_EQ(system.AddPatient(crafted), 1);
    }
    if (c.setup == CraftedCase::Setup::RelativeDataRoot)
        StudyFiles::Exec(root.SysDb(), "UPDATE PatientBasicInfo SET FilePath = 'data'");
    if (c.setup == CraftedCase::Setup::FolderLinkedOutside) {
        fs::remove_all(CaseRoot::RecordFolder(real));
        fs::create_directory_symlink(outside, CaseRoot::RecordFolder(real));
    }
    const std::string rowsBefore = Count(root, "PatientBasicInfo");
    std::string reason;
    EXPECT_EQ(CCaseDeletion::Delete(root.SysDb(), c.guid, reason), CCaseDeletion::Result::Refused);
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(Count(root, "PatientBasicInfo"), rowsBefore);
    EXPECT_TRUE(fs::exists(outside / "keep.db"));
    EXPECT_TRUE(fs::exists(root.DataRoot()));
    if (c.setup != CraftedCase::Setup::FolderLinkedOutside) {
        EXPECT_TRUE(fs::exists(CaseRoot::RecordFolder(real) / "PersonalDB"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Crafted, CaseDeletionRefusal,
    ::testing::Values(CraftedCase{"EmptyGuid", "", CraftedCase::Setup::RowOnly},
                      CraftedCase{"ParentFolder", "..", CraftedCase::Setup::RowOnly},
                      CraftedCase{"BracedParentPath", "{../x}", CraftedCase::Setup::RowOnly},
                      CraftedCase{"GuidWithSeparator", "{5EED0001-0000-4000-8000-000000/../01}",
                                  CraftedCase::Setup::RowOnly},
                      CraftedCase{"RelativeDataRoot", "{5EED0001-0000-4000-8000-000000000001}",
                                  CraftedCase::Setup::RelativeDataRoot},
                      CraftedCase{"RecordFolderLinkedOutsideTheDataRoot",
                                  "{5EED0001-0000-4000-8000-000000000001}",
                                  CraftedCase::Setup::FolderLinkedOutside}),
    [](const auto& info) { return std::string(info.param.name); });

// A data folder copied whole keeps the original's paths in its rows: the copy
// deletes its own record folder, never the original's, and a study it lacks is
// refused; nothing outside the data folder is deleted.
TEST(CaseDeletionTest, ACopiedDataFolderDeletesOnlyItsOwnFolders) {
    CaseRoot root;
    const fs::path original = root.Root() / "original" / "Kestrov Files";
    fs::create_directories(original / "RecordData");
    StudyFiles::Exec((original / "SysDB").string(), "CREATE TABLE t (a)");
    const fs::path chosen = root.Root() / "chosen-data";
    struct Study {
        const char* guid;
        fs::path dataRoot; // stored in the row
        bool inOriginal;   // a folder in the original data folder
        bool inCopy;       // a folder of its own in this (copied) data folder
        CCaseDeletion::Result result;
    };
    const Study studies[] = {
        {"{5EED00A1-0000-4000-8000-0000000000A1}", original / "RecordData", true, true,
         CCaseDeletion::Result::Deleted},
        {"{5EED00A2-0000-4000-8000-0000000000A2}", original / "RecordData", true, false,
         CCaseDeletion::Result::Refused},
        {"{5EED00A3-0000-4000-8000-0000000000A3}", chosen, false, false, CCaseDeletion::Result::Refused},
    };
    QEL::VY7::DAL::CPatientDao system(root.SysDb());
    for (const Study& s : studies) {
        Patient row;
        row.GUID = s.guid;
        row.FilePath = s.dataRoot.string();
        ASSERT_EQ(system.AddPatient(row), 1);
        const fs::path own = s.inOriginal ? original / "RecordData" / s.guid : chosen / s.guid;
        fs::create_directories(own);
        StudyFiles::Exec((own / "PersonalDB").string(), "CREATE TABLE t (a)");
        if (s.inCopy) {
            fs::create_directories(root.DataRoot() / s.guid);
            StudyFiles::Exec((root.DataRoot() / s.guid / "PersonalDB").string(), "CREATE TABLE t (a)");
        }
    }
    for (const Study& s : studies) {
        SCOPED_TRACE(s.guid);
        std::string reason;
        EXPECT_EQ(CCaseDeletion::Delete(root.SysDb(), s.guid, reason), s.result) << reason;
        const fs::path own = s.inOriginal ? original / "RecordData" / s.guid : chosen / s.guid;
        EXPECT_TRUE(fs::exists(own / "PersonalDB")) << "a folder of another data folder was deleted";
        EXPECT_FALSE(fs::exists(root.DataRoot() / s.guid)) << "the copy's own folder stayed";
        if (s.result == CCaseDeletion::Result::Refused) {
            EXPECT_NE(reason.find(s.dataRoot.string()), std::string::npos) << "named: " << reason;
        }
    }
    EXPECT_EQ(Count(root, "PatientBasicInfo"), "2") << "the refused studies keep their rows";
}

// A data root shared by the users of a lab: a case whose record folder holds
// what this user cannot remove stays listed with every file and row, and the
// reason names what stays. Run as root, this user is nobody (CAnotherUser);
// else the folders are made read-only.
struct KeptFolderCase {
    const char* name;
    enum class Setup { AnotherUsersAnalysisFolder, AnotherUsersRecordFolder, NameBeginningWithADot } setup;
    const char* named;
};

class CaseDeletionOfAFolderThatStays : public ::testing::TestWithParam<KeptFolderCase> {};

TEST_P(CaseDeletionOfAFolderThatStays, KeepsTheCaseListedWithItsFilesAndRows) {
    const KeptFolderCase& c = GetParam();
    CaseRoot root;
    CaseSpec spec;
    spec.only = {21};
    const Patient p = root.AddCase(spec);
    AddTransfers(root, p.GUID.substr(1, 36));
    const fs::path record = CaseRoot::RecordFolder(p);
    BufferTest::CAnotherUser::Own(root.Root());
    const bool asRoot = ::geteuid() == 0;
    fs::path unwritable;
    if (c.setup == KeptFolderCase::Setup::AnotherUsersAnalysisFolder) {
        // The first user's second analysis: its folder is that user's, 0755.
        fs::create_directories(record / "Second");
        StudyFiles::Exec((record / "Second" / "SingleAnalysis").string(), "CREATE TABLE t (a)");
        unwritable = record / "Second";
    } else if (c.setup == KeptFolderCase::Setup::AnotherUsersRecordFolder) {
        unwritable = record;
    } else {
        std::ofstream(record / ".nfs0001") << "kept";
    }
    if (!unwritable.empty()) {
        if (asRoot) {
            ASSERT_EQ(::chown(unwritable.c_str(), 0, 0), 0);
        }
        ::chmod(unwritable.c_str(), asRoot ? 0755 : 0555);
    }
    std::string reason;
    CCaseDeletion::Result result;
    {
        BufferTest::CAnotherUser user;
        result = CCaseDeletion::Delete(root.SysDb(), p.GUID, reason);
    }
    if (!unwritable.empty())
        ::chmod(unwritable.c_str(), 0755);
    EXPECT_EQ(result, CCaseDeletion::Result::Failed);
    EXPECT_EQ(reason.rfind("its record folder cannot be removed completely, so nothing was deleted: ", 0), 0u)
        << reason;
    EXPECT_NE(reason.find(c.named), std::string::npos) << reason;
    EXPECT_EQ(StudyFiles::Rows(root.SysDb(), "SELECT GUID FROM PatientBasicInfo"),
              std::vector<std::string>{p.GUID});
    EXPECT_EQ(Count(root, "DownloadPatientFile"), "1");
    EXPECT_EQ(Count(root, "UploadPatientFile"), "1");
    EXPECT_TRUE(fs::exists(record / "PersonalDB"));
    EXPECT_TRUE(fs::exists(CaseRoot::RecordingFolder(p) / "Signal.time"));
}

INSTANTIATE_TEST_SUITE_P(
    SharedDataRoot, CaseDeletionOfAFolderThatStays,
    ::testing::Values(KeptFolderCase{"AnotherUsersAnalysisFolder",
                                     KeptFolderCase::Setup::AnotherUsersAnalysisFolder,
                                     "what lies in Second cannot be removed (Permission denied)"},
                      KeptFolderCase{"AnotherUsersRecordFolder",
                                     KeptFolderCase::Setup::AnotherUsersRecordFolder,
                                     "what lies in the folder cannot be removed (Permission denied)"},
                      KeptFolderCase{"NameBeginningWithADot", KeptFolderCase::Setup::NameBeginningWithADot,
                                     ".nfs0001 (a name beginning with a dot is kept)"}),
    [](const auto& info) { return std::string(info.param.name); });

// What the modes do not tell: a folder every user may write, with the sticky
// bit, holding another user's file. The removal stops part way; the case keeps
// its rows and the reason names what stayed.
TEST(CaseDeletionTest, ARemovalThatStopsPartWayKeepsTheRowsAndNamesWhatStayed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's file needs root to be made";
    CaseRoot root;
    CaseSpec spec;
    spec.only = {21};
    const Patient p = root.AddCase(spec);
    const fs::path record = CaseRoot::RecordFolder(p);
    BufferTest::CAnotherUser::Own(root.Root());
    fs::create_directories(record / "Exchange");
    std::ofstream(record / "Exchange" / "root.txt") << "root's";
    ::chmod((record / "Exchange").c_str(), 01777);
    std::string reason;
    CCaseDeletion::Result result;
    {
        BufferTest::CAnotherUser user;
        result = CCaseDeletion::Delete(root.SysDb(), p.GUID, reason);
    }
    EXPECT_EQ(result, CCaseDeletion::Result::Failed);
    EXPECT_NE(reason.find("what stayed in it: "), std::string::npos) << reason;
    EXPECT_NE(reason.find("Exchange"), std::string::npos) << reason;
    EXPECT_NE(reason.find("the case stays listed"), std::string::npos) << reason;
    EXPECT_EQ(StudyFiles::Rows(root.SysDb(), "SELECT GUID FROM PatientBasicInfo"),
              std::vector<std::string>{p.GUID});
    EXPECT_TRUE(fs::exists(record / "Exchange" / "root.txt"));
}

// A lock file this user cannot read (another user's, 0600): whether the night
// is being recorded cannot be told, so nothing is deleted, and the reason says
// so rather than that the night is being recorded.
TEST(CaseDeletionTest, AnUnreadableLockIsToldAsSuchAndDeletesNothing) {
    CaseRoot root;
    CaseSpec spec;
    spec.only = {21};
    const Patient p = root.AddCase(spec);
    const fs::path lock = CaseRoot::RecordFolder(p) / QEL::VY7::Buffer::CRecordingLock::kFileName;
    std::ofstream(lock) << "";
    BufferTest::CAnotherUser::Own(root.Root());
    BufferTest::CAnotherUser::LeaveUnreadable(lock);
    std::string reason;
    CCaseDeletion::Result result;
    {
        BufferTest::CAnotherUser user;
        result = CCaseDeletion::Delete(root.SysDb(), p.GUID, reason);
    }
    ::chmod(lock.c_str(), 0644);
    EXPECT_EQ(result, CCaseDeletion::Result::BeingRecorded);
    EXPECT_EQ(reason,
              "its Recording.lock cannot be read, so whether its night is being recorded cannot be told; "
              "nothing deleted");
    EXPECT_EQ(Count(root, "PatientBasicInfo"), "1");
    EXPECT_TRUE(fs::exists(CaseRoot::RecordFolder(p) / "PersonalDB"));
}
