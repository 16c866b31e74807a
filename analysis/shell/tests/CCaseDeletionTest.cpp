// Deleting a broken case: its system row, record folder and cloud transfer
// rows go together; a crafted GUID or a folder outside its data root deletes
// nothing, and a folder that cannot be removed completely, rows that cannot
// be deleted or a file still being written keep every file and row.

#include "analysis/shell/CCaseDeletion.h"
#include "analysis/shell/CCaseFolder.h"
#include "analysis/shell/internal/CDirectChildFolder.h"

#include "CaseRoot.h"
#include "FileFlags.h"
#include "platform/log/testing/LogCapture.h"
#include "StudyFiles.h"

#include "studystore/CCloudPatientFileDao.h"
#include "studystore/CPatientDao.h"
#include "studystore/sqlite/SQLiteDatabase.h"
#include "studystore/sqlite/SQLiteStatement.h"
#include "buffer/CRecordingLock.h"
#include "buffer/tests/AnotherUser.h"
#include "platform/win32/CPartialFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// This program's name as the kernel keeps it, and this user's name.
std::string TestProgram() {
    std::string name;
    std::getline(std::ifstream("/proc/self/comm"), name);
    return name;
}

std::string UserName() {
    const passwd* user = ::getpwuid(::geteuid());
    return user != nullptr ? user->pw_name : std::to_string(::geteuid());
}

} // namespace

TEST(CaseDeletionTest, RemovesTheSystemRowTheRecordFolderAndTheCloudRows) {
    CaseRoot root;
    CaseSpec spec;
    spec.only = {21};
    spec.timeFile = false;
    const Patient broken = root.AddCase(spec);
    const Patient other = root.AddCase(spec);
    // Transfer rows are kept bare; earlier versions wrote them in braces,
    // which the data-access class takes as the same case, so they are planted here.
    AddTransfers(root, broken.GUID.substr(1, 36));
    AddTransfers(root, other.GUID.substr(1, 36));
    for (const char* table : {"DownloadPatientFile", "UploadPatientFile"})
        StudyFiles::Exec(root.SysDb(), std::string("INSERT INTO ") + table +
                                           " (guid, name, state) VALUES ('" + broken.GUID + "', 'older', 2)");
    ASSERT_EQ(Count(root, "DownloadPatientFile"), "3");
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

// Every file and folder below `folder` with its size ("/" for a folder).
std::map<std::string, std::string> Tree(const fs::path& folder) {
    std::map<std::string, std::string> tree;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string path = fs::relative(it->path(), folder).string();
        tree[path] =
            it->is_directory(error) && !it->is_symlink(error) ? "/" : std::to_string(it->file_size(error));
    }
    return tree;
}

// The case's folders as a lab shares them: run as root, every folder and
// file of the first user (root) and writable by the group nogroup (65534),
// which the second user (CAnotherUser) is in.
void ShareWithTheGroup(const fs::path& root) {
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        (void)!::lchown(entry.path().c_str(), 0, BufferTest::CAnotherUser::kNobody);
        ::chmod(entry.path().c_str(), entry.is_directory() ? 0775 : 0664);
    }
    (void)!::lchown(root.c_str(), 0, BufferTest::CAnotherUser::kNobody);
    ::chmod(root.c_str(), 0775);
}

// What a test left unwritable becomes this user's to remove again.
void Writable(const fs::path& folder) {
    std::error_code error;
    ::chmod(folder.c_str(), 0755);
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_directory(error) && !it->is_symlink(error))
            ::chmod(it->path().c_str(), 0755);
}

void OwnedByRoot(const fs::path& path, mode_t mode) {
    (void)!::lchown(path.c_str(), 0, 0);
    ::chmod(path.c_str(), mode);
}

// How a layout of a shared data root is made; `record` the case's record
// folder, `dataRoot` the folder holding it. False when this machine cannot
// make it (the test then skips, saying why).
struct SharedLayout {
    const char* name;
    // Made as root with the folders shared with the group; else by this user with its own modes.
    bool needsRoot;
    bool (*make)(const fs::path& record, const fs::path& dataRoot);
    // Empty: the case goes whole. Else what the refusal names.
    const char* named;
    // A file of the record folder held open while it is deleted.
    const char* heldOpen = nullptr;
};

class CaseDeletionInASharedDataRoot : public ::testing::TestWithParam<SharedLayout> {};

// A data root shared by the users of a lab, deleted from by a second user:
// each case goes whole, or is refused before anything is removed, with every
// file and row kept and what stays named. Run as root, the second user is
// nobody of the folders' group (CAnotherUser); the layouts that need another
// user's files or the immutable flags skip otherwise.
TEST_P(CaseDeletionInASharedDataRoot, DeletesTheCaseWholeOrNothingOfIt) {
    const SharedLayout& c = GetParam();
    const bool asRoot = ::geteuid() == 0;
    if (c.needsRoot && !asRoot)
        GTEST_SKIP() << "another user's files and the immutable flag need root";
    CaseRoot root;
    const FileFlags::Cleared flagsCleared(root.Root());
    CaseSpec spec;
    spec.only = {21, 6};
    const Patient p = root.AddCase(spec);
    AddTransfers(root, p.GUID.substr(1, 36));
    const fs::path record = CaseRoot::RecordFolder(p);
    fs::create_directories(record / "Second");
    StudyFiles::Exec((record / "Second" / "SingleAnalysis").string(), "CREATE TABLE t (a)");
    if (asRoot)
        ShareWithTheGroup(root.Root());
    if (!c.make(record, root.DataRoot()))
        GTEST_SKIP() << "this machine cannot make the layout " << c.name
                     << " (the immutable flag needs a file system that keeps it)";
    const auto before = Tree(record);
    const int held = c.heldOpen != nullptr ? ::open((record / c.heldOpen).c_str(), O_RDONLY | O_CLOEXEC) : -1;
    std::string reason;
    CCaseDeletion::Result result;
    {
        BufferTest::CAnotherUser user;
        result = CCaseDeletion::Delete(root.SysDb(), p.GUID, reason);
    }
    if (held >= 0)
        ::close(held);
    Writable(root.Root());
    if (std::string(c.named).empty()) {
        EXPECT_EQ(result, CCaseDeletion::Result::Deleted) << reason;
        EXPECT_FALSE(fs::exists(record));
        EXPECT_EQ(Count(root, "PatientBasicInfo"), "0");
        EXPECT_EQ(Count(root, "DownloadPatientFile"), "0");
        return;
    }
    EXPECT_EQ(result, CCaseDeletion::Result::Failed);
    EXPECT_EQ(reason.rfind("its record folder cannot be removed completely, so nothing was deleted: ", 0), 0u)
        << reason;
    EXPECT_NE(reason.find(c.named), std::string::npos) << reason;
    EXPECT_EQ(Tree(record), before) << "a refused deletion removed files";
    EXPECT_EQ(StudyFiles::Rows(root.SysDb(), "SELECT GUID FROM PatientBasicInfo"),
              std::vector<std::string>{p.GUID});
    EXPECT_EQ(Count(root, "DownloadPatientFile"), "1");
    EXPECT_EQ(Count(root, "UploadPatientFile"), "1");
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, CaseDeletionInASharedDataRoot,
    ::testing::Values(
        SharedLayout{"EveryFolderSharedWithTheGroup", true,
                     [](const fs::path&, const fs::path&) { return true; }, ""},
        // A night's file may be held open by a viewer: it goes all the same.
        SharedLayout{"AFileHeldOpen", false, [](const fs::path&, const fs::path&) { return true; }, "",
                     "PC_RawData/Signal.time"},
        SharedLayout{"AnotherUsersAnalysisFolder", false,
                     [](const fs::path& record, const fs::path&) {
                         OwnedByRoot(record / "Second", ::geteuid() == 0 ? 0755 : 0555);
                         return true;
                     },
                     "what lies in Second cannot be removed (Permission denied)"},
        SharedLayout{"AnotherUsersFolderDeeperDown", true,
                     [](const fs::path& record, const fs::path&) {
                         fs::create_directories(record / "Second" / "Reports" / "Pictures");
                         std::ofstream(record / "Second" / "Reports" / "Pictures" / "trend.png") << "png";
                         OwnedByRoot(record / "Second" / "Reports" / "Pictures", 0755);
                         return true;
                     },
                     "what lies in Second/Reports/Pictures cannot be removed (Permission denied)"},
        SharedLayout{"AnotherUsersRecordFolder", false,
                     [](const fs::path& record, const fs::path&) {
                         OwnedByRoot(record, ::geteuid() == 0 ? 0755 : 0555);
                         return true;
                     },
                     "what lies in the folder cannot be removed (Permission denied)"},
        SharedLayout{"NameBeginningWithADot", false,
                     [](const fs::path& record, const fs::path&) {
                         std::ofstream(record / ".nfs0001") << "kept";
                         return true;
                     },
                     ".nfs0001 (a name beginning with a dot is kept)"},
        // The record folder root of a lab, 1775 and root's: the folders in it
        // are removed only by their owners.
        SharedLayout{
            "StickyDataRoot", true,
            [](const fs::path&, const fs::path& dataRoot) {
                ::chmod(dataRoot.c_str(), 01775);
                return true;
            },
            "the folder cannot be removed from its parent folder (another user's, in a folder with the "
            "sticky bit)"},
        SharedLayout{
            "StickyRecordingFolderWithAnotherUsersFile", true,
            [](const fs::path& record, const fs::path&) {
                // The recording is the second user's; a note in it is root's.
                for (const auto& entry : fs::directory_iterator(record / "PC_RawData"))
                    (void)!::lchown(entry.path().c_str(), BufferTest::CAnotherUser::kNobody,
                                    BufferTest::CAnotherUser::kNobody);
                OwnedByRoot(record / "PC_RawData", 01777);
                std::ofstream(record / "PC_RawData" / "Notes.txt") << "root's";
                OwnedByRoot(record / "PC_RawData" / "Notes.txt", 0666);
                return true;
            },
            "PC_RawData/Notes.txt cannot be removed (another user's, in a folder with the sticky bit)"},
        SharedLayout{"ImmutableFile", true,
                     [](const fs::path& record, const fs::path&) {
                         return FileFlags::Set(record / "PC_RawData" / "Signal.time", FS_IMMUTABLE_FL);
                     },
                     "PC_RawData/Signal.time cannot be removed (immutable)"},
        SharedLayout{"AppendOnlyAnalysisFolder", true,
                     [](const fs::path& record, const fs::path&) {
                         return FileFlags::Set(record / "Second", FS_APPEND_FL);
                     },
                     "Second cannot be removed (append-only)"},
        SharedLayout{"ImmutableDataRoot", true,
                     [](const fs::path&, const fs::path& dataRoot) {
                         return FileFlags::Set(dataRoot, FS_IMMUTABLE_FL);
                     },
                     "the folder cannot be removed from its parent folder (it is immutable)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Should a removal still stop part way (something changed after the check:
// here an analysis folder listed before the recording holds a file no one may
// remove), the recording and the personal database are the last to go, so
// they stay untried; the reason says truly what was removed, what could not
// be and why, and what was not tried.
TEST(CaseDeletionTest, ARemovalThatStopsPartWayKeepsTheRecordingAndThePersonalDatabase) {
    CaseRoot root;
    const FileFlags::Cleared flagsCleared(root.Root());
    CaseSpec spec;
    spec.only = {21};
    const Patient p = root.AddCase(spec);
    const fs::path record = CaseRoot::RecordFolder(p);
    for (const char* analysis : {"Default", "Second", "Zzz"}) {
        fs::create_directories(record / analysis);
        std::ofstream(record / analysis / "SingleAnalysis") << "analysis";
    }
    // As root an immutable file; else a folder this user may not remove from.
    const bool immutable =
        ::geteuid() == 0 && FileFlags::Set(record / "Second" / "SingleAnalysis", FS_IMMUTABLE_FL);
    if (!immutable)
        ::chmod((record / "Second").c_str(), 0555);
    const auto recording = Tree(CaseRoot::RecordingFolder(p));
    const auto before = Tree(record);
    std::string reason;
    EXPECT_EQ(internal::CDirectChildFolder::Remove(root.DataRoot(), p.GUID, reason,
                                                   {"SD_RawData", "PC_RawData", "PersonalDB"}),
              0);
    ::chmod((record / "Second").c_str(), 0755);
    EXPECT_EQ(Tree(CaseRoot::RecordingFolder(p)), recording);
    EXPECT_TRUE(fs::is_regular_file(record / "PersonalDB"));
    EXPECT_TRUE(fs::is_regular_file(record / "Second" / "SingleAnalysis"));
    const std::string stayed = immutable ? "Operation not permitted" : "Permission denied";
    EXPECT_NE(reason.find("; what could not be removed: Second/SingleAnalysis (" + stayed + ")"),
              std::string::npos)
        << reason;
    const std::size_t untriedAt = reason.find("; not tried, so that what stays still opens: ");
    ASSERT_NE(untriedAt, std::string::npos) << reason;
    const std::string untried = reason.substr(untriedAt);
    EXPECT_NE(untried.find("PC_RawData; PersonalDB"), std::string::npos) << reason;
    // What readdir listed before the folder that stayed went, and is counted;
    // what it listed after was not tried.
    std::size_t files = 0;
    std::size_t folders = 0;
    const auto after = Tree(record);
    for (const auto& [path, size] : before) {
        if (after.count(path) == 0)
            ++(size == "/" ? folders : files);
    }
    for (const char* analysis : {"Default", "Zzz"}) {
        EXPECT_EQ(untried.find(analysis) != std::string::npos, fs::exists(record / analysis)) << reason;
    }
    const std::string counted = files == 0 && folders == 0
                                    ? "nothing in it was removed"
                                    : std::to_string(files) + (files == 1 ? " file and " : " files and ") +
                                          std::to_string(folders) + (folders == 1 ? " folder" : " folders") +
                                          " in it were removed";
    EXPECT_EQ(reason.rfind("the folder cannot be removed completely: " + counted + ";", 0), 0u) << reason;
}

// The folder removed is the one held open, and every entry is removed
// relative to its folder held open: a name swapped for a link to a folder
// outside (the folder itself, or a folder in it) removes nothing there.
TEST(CaseDeletionTest, ANameSwappedForALinkRemovesNothingOutside) {
    CaseRoot root;
    CaseSpec spec;
    spec.only = {21};
    const Patient p = root.AddCase(spec);
    const fs::path record = CaseRoot::RecordFolder(p);
    const fs::path outside = root.Root() / "outside";
    fs::create_directories(outside / "inner");
    for (const char* name : {"PersonalDB", "notes1.txt", "inner/PersonalDB"})
        std::ofstream(outside / name) << "keep";
    const auto kept = Tree(outside);
    fs::create_directories(record / "Default");
    std::ofstream(record / "Default" / "notes1.txt") << "case";
    const int parent = ::open(root.DataRoot().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int folder = ::open(record.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(parent, 0);
    ASSERT_GE(folder, 0);
    // A folder in it becomes a link to the outside folder, then the folder
    // itself is moved away and a link put in its place.
    fs::rename(record / "Default", root.Root() / "moved-default");
    fs::create_directory_symlink(outside / "inner", record / "Default");
    const fs::path movedTo = root.Root() / "moved-record";
    fs::rename(record, movedTo);
    fs::create_directory_symlink(outside, record);
    std::string reason;
    EXPECT_EQ(internal::CDirectChildFolder::RemoveHeld(parent, p.GUID, folder, reason,
                                                       {"PC_RawData", "PersonalDB"}),
              1)
        << reason;
    ::close(folder);
    ::close(parent);
    EXPECT_EQ(Tree(outside), kept);
    EXPECT_TRUE(fs::is_symlink(record)) << "a link in the folder's place is no folder of the case";
    EXPECT_TRUE(fs::is_empty(movedTo)) << "the folder held open was emptied";
}

// An automatic analysis running on the case (its analysis folder's lock
// held) keeps the case whole, as a night being recorded does; the refusal
// names the lock and its holder. So does a lock file that is no plain file.
TEST(CaseDeletionTest, AnAnalysisRunningKeepsTheCaseWhole) {
    CaseRoot root;
    CaseSpec spec;
    spec.only = {21};
    const Patient p = root.AddCase(spec);
    const fs::path record = CaseRoot::RecordFolder(p);
    fs::create_directories(record / "Default");
    std::string reason;
    {
        QEL::VY7::Buffer::CRecordingLock running(CCaseFolder::kAnalysisLockName);
        ASSERT_TRUE(running.Acquire(record / "Default"));
        const auto before = Tree(record);
        EXPECT_EQ(CCaseDeletion::Delete(root.SysDb(), p.GUID, reason), CCaseDeletion::Result::Failed);
        EXPECT_EQ(reason,
                  "its automatic analysis runs: " + (record / "Default" / "AutoAnalysis.lock").string() +
                      " is held by process " + std::to_string(::getpid()) + " (" + TestProgram() +
                      ") of user " + UserName() + "; nothing deleted");
        EXPECT_EQ(Tree(record), before);
        EXPECT_EQ(Count(root, "PatientBasicInfo"), "1");
    }
    ASSERT_EQ(::mkfifo((record / "Default" / "AutoAnalysis.lock").c_str(), 0644), 0);
    EXPECT_EQ(CCaseDeletion::Delete(root.SysDb(), p.GUID, reason), CCaseDeletion::Result::Failed);
    EXPECT_NE(reason.find("AutoAnalysis.lock is a FIFO"), std::string::npos) << reason;
    EXPECT_EQ(Count(root, "PatientBasicInfo"), "1");
    fs::remove(record / "Default" / "AutoAnalysis.lock");
    EXPECT_EQ(CCaseDeletion::Delete(root.SysDb(), p.GUID, reason), CCaseDeletion::Result::Deleted) << reason;
    EXPECT_FALSE(fs::exists(record));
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

namespace {

// Another program holding the system database: a child process that opens it,
// runs the statements of `sql` and keeps its transaction until Release.
class DatabaseHolder {
public:
    DatabaseHolder(const fs::path& db, const std::string& sql) {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            char done = 'n';
            try {
                Kompex::SQLiteDatabase connection(db);
                Kompex::SQLiteStatement statement(&connection);
                // One statement at a time: a prepared text runs its first statement only.
                for (std::size_t at = 0; at < sql.size();) {
                    const std::size_t end = std::min(sql.find(';', at), sql.size());
                    if (sql.find_first_not_of(' ', at) < end)
                        statement.ExecuteSql(sql.substr(at, end - at));
                    at = end + 1;
                }
                done = 'y';
                (void)!::write(ready[1], &done, 1);
                char ignored = 0;
                (void)!::read(release[0], &ignored, 1);
            } catch (...) {
                (void)!::write(ready[1], &done, 1);
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char answer = 0;
        m_holding = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    ~DatabaseHolder() { Release(); }
    DatabaseHolder(const DatabaseHolder&) = delete;
    DatabaseHolder& operator=(const DatabaseHolder&) = delete;

    bool IsHolding() const { return m_holding; }
    void Release() {
        if (m_release >= 0)
            ::close(m_release);
        m_release = -1;
        if (m_child > 0)
            ::waitpid(m_child, nullptr, 0);
        m_child = -1;
    }

private:
    pid_t m_child = -1;
    int m_release = -1;
    bool m_holding = false;
};

// A busy time-out short enough for a test, the setting restored afterwards.
class ShortBusyTimeout {
public:
    ShortBusyTimeout() : m_kept(Kompex::SQLiteDatabase::GetBusyTimeoutSetting()) {
        Kompex::SQLiteDatabase::SetBusyTimeoutSetting(std::chrono::milliseconds(300));
    }
    ~ShortBusyTimeout() { Kompex::SQLiteDatabase::SetBusyTimeoutSetting(m_kept); }
    ShortBusyTimeout(const ShortBusyTimeout&) = delete;
    ShortBusyTimeout& operator=(const ShortBusyTimeout&) = delete;

private:
    std::chrono::milliseconds m_kept;
};

} // namespace

// What keeps the case's rows of the system database from going.
struct RowLayout {
    const char* name;
    // As the second user of a shared data root (needs root).
    bool asAnotherUser;
    // Makes the layout before the deletion; the SQL another program holds.
    void (*make)(const fs::path& sysDb);
    const char* held;
    // What the refusal names besides the database's path.
    const char* named;
};

class CaseDeletionOfRows : public ::testing::TestWithParam<RowLayout> {};

// The rows are asked before anything is removed: a system database this user
// may not change, or one another program keeps locked or keeps reading past
// the busy time-out (which lets the rows' deletion never become lasting),
// refuses the deletion whole: every file in its place, every row kept. Once
// the hold ends the case goes whole.
TEST_P(CaseDeletionOfRows, RefusesTheCaseWholeUntilItsRowsCanGo) {
    const RowLayout& c = GetParam();
    if (c.asAnotherUser && ::geteuid() != 0)
        GTEST_SKIP() << "another user's system database needs root";
    const ShortBusyTimeout shortWait;
    CaseRoot root;
    CaseSpec spec;
    spec.only = {21};
    const Patient p = root.AddCase(spec);
    AddTransfers(root, p.GUID.substr(1, 36));
    const fs::path record = CaseRoot::RecordFolder(p);
    if (c.asAnotherUser)
        ShareWithTheGroup(root.Root());
    if (c.make != nullptr)
        c.make(root.SysDb());
    const auto before = Tree(record);
    std::optional<DatabaseHolder> holder;
    if (c.held != nullptr) {
        holder.emplace(root.SysDb(), c.held);
        ASSERT_TRUE(holder->IsHolding());
    }
    std::string reason;
    CCaseDeletion::Result result;
    {
        std::optional<BufferTest::CAnotherUser> user;
        if (c.asAnotherUser)
            user.emplace();
        result = CCaseDeletion::Delete(root.SysDb(), p.GUID, reason);
    }
    if (holder)
        holder->Release();
    EXPECT_EQ(result, CCaseDeletion::Result::Failed);
    EXPECT_NE(reason.find("nothing"), std::string::npos) << reason;
    EXPECT_NE(reason.find(root.SysDb().string()), std::string::npos) << reason;
    EXPECT_NE(reason.find(c.named), std::string::npos) << reason;
    EXPECT_EQ(Tree(record), before) << "a refused deletion removed files";
    EXPECT_EQ(StudyFiles::Rows(root.SysDb(), "SELECT GUID FROM PatientBasicInfo"),
              std::vector<std::string>{p.GUID});
    EXPECT_EQ(Count(root, "DownloadPatientFile"), "1");
    EXPECT_EQ(Count(root, "UploadPatientFile"), "1");
    for (const auto& entry : fs::directory_iterator(root.DataRoot()))
        EXPECT_EQ(entry.path().filename(), p.GUID) << "left in the data root";

    ::chmod(root.SysDb().c_str(), 0666);
    ::chmod(root.SysDb().parent_path().c_str(), 0777);
    EXPECT_EQ(CCaseDeletion::Delete(root.SysDb(), p.GUID, reason), CCaseDeletion::Result::Deleted) << reason;
    EXPECT_FALSE(fs::exists(record));
    EXPECT_TRUE(fs::is_empty(root.DataRoot()));
    EXPECT_EQ(Count(root, "PatientBasicInfo"), "0");
    EXPECT_EQ(Count(root, "UploadPatientFile"), "0");
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, CaseDeletionOfRows,
    ::testing::Values(
        // A data root made with the usual umask: the second user may change
        // the folders but not the system database.
        RowLayout{"ReadOnlySystemDatabase", true, [](const fs::path& sysDb) { OwnedByRoot(sysDb, 0644); },
                  nullptr, "is read-only for you"},
        RowLayout{"SystemDatabaseFolderTakesNoJournal", true,
                  [](const fs::path& sysDb) { OwnedByRoot(sysDb.parent_path(), 0755); }, nullptr,
                  "takes no journal from you"},
        RowLayout{"LockedByAnotherProgram", false, nullptr, "BEGIN EXCLUSIVE;",
                  "is locked by another program"},
        // Its reader keeps the commit from taking the file: the folder,
        // already moved aside, goes back.
        RowLayout{"ReadByAnotherProgram", false, nullptr, "BEGIN; SELECT count(*) FROM PatientBasicInfo;",
                  "is locked by another program"}),
    [](const auto& info) { return std::string(info.param.name); });

// What a writer killed halfway left is removed with the case; a file a
// running writer still holds refuses the deletion, named, and the case stays.
TEST(CaseDeletionTest, AbandonedPartialFilesGoAndOneBeingWrittenKeepsTheCase) {
    CaseRoot root;
    CaseSpec spec;
    spec.only = {21};
    const Patient p = root.AddCase(spec);
    const fs::path record = CaseRoot::RecordFolder(p);
    fs::create_directories(record / "Default" / "Reports");
    // Returns the partial file's name, its descriptor kept open (its writer alive) or closed.
    const auto partial = [](const fs::path& folder, const char* target, bool alive, int& held) {
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        std::string name;
        const int descriptor = QEL::Win32::CPartialFile::Create(dir, target, 0644, name);
        ::close(dir);
        EXPECT_GE(descriptor, 0);
        (void)!::write(descriptor, "half", 4);
        if (alive)
            held = descriptor;
        else
            ::close(descriptor);
        return name;
    };
    int writer = -1;
    const std::string deadExport = partial(record / "Default", "night.edf", false, writer);
    const std::string deadReport = partial(record / "Default" / "Reports", "Report.pdf", false, writer);
    const std::string running = partial(record / "Default", "Events.txt", true, writer);
    std::string reason;
    EXPECT_EQ(CCaseDeletion::Delete(root.SysDb(), p.GUID, reason), CCaseDeletion::Result::Failed);
    EXPECT_NE(reason.find("being written by a running program"), std::string::npos) << reason;
    EXPECT_NE(reason.find("Default/" + running), std::string::npos) << reason;
    EXPECT_TRUE(fs::exists(record / "Default" / running));
    EXPECT_TRUE(fs::exists(record / "PersonalDB"));
    EXPECT_EQ(Count(root, "PatientBasicInfo"), "1");
    EXPECT_FALSE(fs::exists(record / "Default" / deadExport));
    EXPECT_FALSE(fs::exists(record / "Default" / "Reports" / deadReport));
    ::close(writer);
    EXPECT_EQ(CCaseDeletion::Delete(root.SysDb(), p.GUID, reason), CCaseDeletion::Result::Deleted) << reason;
    EXPECT_FALSE(fs::exists(record));
    EXPECT_EQ(Count(root, "PatientBasicInfo"), "0");
}
