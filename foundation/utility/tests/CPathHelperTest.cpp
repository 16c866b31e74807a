/*
 * Checks CPathHelper against the real file system: most tests build files, folders and links under
 * a TempFolder, compare the 1 or 0 result, then look at the disk to see what changed and what was
 * left alone. The getters that fill a char buffer share one signature, so Fill and the
 * CPathHelperBuffers suite call them through a function pointer. Three parameterized suites take
 * their rows from tables, and the PrintTo overloads make a failing row show its name. The test
 * that depends on HOME and the XDG variables changes them through ScopedEnv, which puts them back
 * at scope end.
 */
#include "foundation/utility/CPathHelper.h"

#include "foundation/utility/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using QEL::Util::CDriveTable;
using QEL::Util::CPathHelper;
namespace fs = std::filesystem;

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // The old value is copied into a string before the change, because setenv may invalidate the
    // pointer that getenv returned. A null value removes the variable for the scope instead of
    // setting it to empty text.
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Objects for the same variable must nest, since each restores what it found. In the XDG test
    // the XDG_DATA_HOME values unwind from the absolute path to the relative one, then to unset,
    // then to the value from before the test.
    ~ScopedEnv() {
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    // Empty when the variable was not set at all, which differs from being set to "": the first
    // case must end in unsetenv, the second in setenv.
    std::optional<std::string> m_old;
};

// The parameter type also selects the char buffer overload of getters such as GetAppPath that have
// an fs::path overload too. A failed call is reported without stopping the test, as ASSERT macros
// cannot be used in a function that returns a value.
std::string Fill(int (*fn)(char*, unsigned long)) {
    char buffer[4096] = {};
    EXPECT_EQ(fn(buffer, sizeof buffer), 1);
    return buffer;
}

struct BufferCase {
    const char* name;
    int (*fn)(char*, unsigned long);
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the same
// namespace as the struct. Without it a failure would print the raw bytes of the row.
void PrintTo(const BufferCase& c, std::ostream* os) {
    *os << c.name;
}

class CPathHelperBuffers : public ::testing::TestWithParam<BufferCase> {};

} // namespace

TEST_P(CPathHelperBuffers, RefusesABufferWithoutRoomForTheNul) {
    std::string full = Fill(GetParam().fn);
    ASSERT_FALSE(full.empty());
    // Eight spare bytes past the text let a write beyond the stated size show up in the '#' fill
    // instead of damaging other memory.
    std::string buffer(full.size() + 8, '#');
    // The size passed equals the text length, so the NUL has no place. For GetSystemPath, which
    // gives "/", size 1 is refused and size 2 is enough.
    EXPECT_EQ(GetParam().fn(buffer.data(), static_cast<unsigned long>(full.size())), 0);
    // A refusal must leave the buffer as it was, with no truncated text in it.
    EXPECT_EQ(buffer, std::string(full.size() + 8, '#'));
    EXPECT_EQ(GetParam().fn(buffer.data(), static_cast<unsigned long>(full.size() + 1)), 1);
    EXPECT_EQ(std::string(buffer.c_str()), full);
    EXPECT_EQ(GetParam().fn(nullptr, 4096), 0);
}

// The lambda turns the row name into the test name suffix, so names must be unique and hold just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Members, CPathHelperBuffers,
                         ::testing::Values(BufferCase{"AppPath", &CPathHelper::GetAppPath},
                                           BufferCase{"AppName", &CPathHelper::GetAppName},
                                           BufferCase{"AppNameWithoutExt",
                                                      &CPathHelper::GetAppNameWithoutExt},
                                           BufferCase{"MyDocumentPath", &CPathHelper::GetMyDocumentPath},
                                           BufferCase{"DesktopPath", &CPathHelper::GetDesktopPath},
                                           BufferCase{"AppDataPath", &CPathHelper::GetAppDataPath},
                                           BufferCase{"SystemPath", &CPathHelper::GetSystemPath}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CPathHelper, ProgramLocationIsTheRunningExecutable) {
    std::string folder = Fill(&CPathHelper::GetAppPath);
    ASSERT_FALSE(folder.empty());
    // The folder ends in a slash, so callers can append a file name directly, as the lang.ini
    // check below does.
    EXPECT_EQ(folder.back(), '/');
    // fs::equivalent compares the folders themselves and not their spelling, so a symbolic link in
    // the build path or the trailing slash makes no difference.
    EXPECT_TRUE(fs::equivalent(folder, fs::path(SUITE_BINARY_DIR) / "bin"));
    EXPECT_EQ(Fill(&CPathHelper::GetAppName), "UtilityTests");
    // The executable has no extension here, so both name getters must give the same text.
    EXPECT_EQ(Fill(&CPathHelper::GetAppNameWithoutExt), "UtilityTests");
    fs::path asPath;
    ASSERT_EQ(CPathHelper::GetAppPath(asPath), 1);
    EXPECT_EQ((asPath / "lang.ini").string(), folder + "lang.ini");
    EXPECT_EQ(Fill(&CPathHelper::GetSystemPath), "/");

    struct stat exe {};
    struct stat root {};
    ASSERT_EQ(stat((folder + "UtilityTests").c_str(), &exe), 0);
    ASSERT_EQ(stat("/", &root), 0);
    // The expected answer is worked out from the device numbers of the executable and of "/", so
    // the test holds whether or not the build folder is on the root file system.
    EXPECT_EQ(CPathHelper::IsAppOnSystemDrive(), exe.st_dev == root.st_dev ? 1 : 0);
}

TEST(CPathHelper, UserFoldersFollowTheXdgRules) {
    TempFolder temp;
    // Just a path at this point: the folder first appears when user-dirs.dirs is written below, so
    // the first checks run with a home that does not exist.
    const std::string home = (temp.Path() / "home").string();
    ScopedEnv homeEnv("HOME", home.c_str());
    // The XDG variables are cleared so that the settings of the user running the tests cannot
    // replace the defaults being checked.
    ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    ScopedEnv docsEnv("XDG_DOCUMENTS_DIR", nullptr);

    EXPECT_EQ(Fill(&CPathHelper::GetMyDocumentPath), home + "/Documents");
    EXPECT_EQ(Fill(&CPathHelper::GetDesktopPath), home + "/Desktop");
    EXPECT_EQ(Fill(&CPathHelper::GetAppDataPath), home + "/.local/share");
    EXPECT_FALSE(fs::exists(home + "/Documents")); // asked, not created

    // Three rules are covered by this file: a comment line is skipped, $HOME is replaced by the
    // current home, and the trailing slash of "/srv/desk/" is dropped.
    temp.Write("home/.config/user-dirs.dirs", "# written by xdg-user-dirs-update\n"
                                              "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                                              "XDG_DESKTOP_DIR=\"/srv/desk/\"\n");
    EXPECT_EQ(Fill(&CPathHelper::GetMyDocumentPath), home + "/Dokumente");
    EXPECT_EQ(Fill(&CPathHelper::GetDesktopPath), "/srv/desk");

    // A relative value is ignored, and the result falls back to the default under home.
    ScopedEnv relativeData("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(Fill(&CPathHelper::GetAppDataPath), home + "/.local/share");
    ScopedEnv absoluteData("XDG_DATA_HOME", "/var/tmp/data/");
    EXPECT_EQ(Fill(&CPathHelper::GetAppDataPath), "/var/tmp/data");

    // XDG_CONFIG_HOME moves the place where user-dirs.dirs is looked up. The earlier file still
    // says Dokumente, so getting Papers proves that the new one was read.
    const std::string altConfig = (temp.Path() / "cfg").string();
    temp.Write("cfg/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    ScopedEnv configHome("XDG_CONFIG_HOME", altConfig.c_str());
    fs::path documents;
    ASSERT_EQ(CPathHelper::GetMyDocumentPath(documents), 1);
    EXPECT_EQ(documents, fs::path(home) / "Papers");
}

namespace {

struct RemovableCase {
    const char* name;
    const char* extension;
    // A 0 in the table stands for the full 4096 bytes; the test body replaces it before the call.
    unsigned long size;
    const char* expectedDrive; // null: result 0
};

void PrintTo(const RemovableCase& c, std::ostream* os) {
    *os << c.name;
}

class CPathHelperRemovable : public ::testing::TestWithParam<RemovableCase> {};

} // namespace

TEST_P(CPathHelperRemovable, PicksTheFirstPassingRemovableDrive) {
    TempFolder temp;
    CDriveTable drives;
    // The order of the Add calls is the search order. For "dat", C is passed over because it is
    // fixed although it holds c.dat, E has just e.txt, and F wins with a.dat.
    drives.Add(temp.Folder("C"), CDriveTable::DriveKind::Fixed);
    drives.Add(temp.Folder("E"), CDriveTable::DriveKind::Removable);
    drives.Add(temp.Folder("F"), CDriveTable::DriveKind::Removable);
    temp.Write("C/c.dat");
    temp.Write("E/e.txt");
    temp.Write("F/a.dat");
    temp.Write("F/B.EDF");

    const RemovableCase& c = GetParam();
    unsigned long size = c.size != 0 ? c.size : 4096;
    std::string buffer(4096, '#');
    int result = CPathHelper::GetFirstRemovabelDevice(buffer.data(), size, c.extension, drives);
    if (c.expectedDrive == nullptr) {
        EXPECT_EQ(result, 0);
        // Both kinds of failure, no matching drive and a buffer too small for the path, must leave
        // the buffer untouched.
        EXPECT_EQ(buffer, std::string(4096, '#'));
    } else {
        EXPECT_EQ(result, 1);
        // The result is the drive's root with a slash added. Reading through c_str() stops at the
        // NUL and leaves out the '#' fill behind it.
        EXPECT_EQ(std::string(buffer.c_str()), (temp.Path() / c.expectedDrive).string() + "/");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CPathHelperRemovable,
                         ::testing::Values(RemovableCase{"ExtensionOnLaterDrive", "dat", 0, "F"},
                                           RemovableCase{"EmptyExtensionTakesFirst", "", 0, "E"},
                                           RemovableCase{"NullExtensionTakesFirst", nullptr, 0, "E"},
                                           RemovableCase{"ExtensionIgnoresCase", "edf", 0, "F"},
                                           RemovableCase{"NoDriveHoldsIt", "xml", 0, nullptr},
                                           RemovableCase{"TooSmallBuffer", "", 3, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

// A table with just a fixed drive and an empty table both end in 0, even with no extension to
// match.
TEST(CPathHelper, NoRemovableDriveGivesZero) {
    TempFolder temp;
    CDriveTable drives;
    drives.Add(temp.Path(), CDriveTable::DriveKind::Fixed);
    char buffer[64] = {};
    EXPECT_EQ(CPathHelper::GetFirstRemovabelDevice(buffer, sizeof buffer, nullptr, drives), 0);
    EXPECT_EQ(CPathHelper::GetFirstRemovabelDevice(buffer, sizeof buffer, nullptr, CDriveTable()), 0);
}

namespace {

// Both expected values may be 0: names starting with a dot, missing names and wildcards that match
// a folder count as neither file nor folder.
struct ExistCase {
    const char* name;
    const char* relative;
    int isFile;
    int isDirectory;
};

void PrintTo(const ExistCase& c, std::ostream* os) {
    *os << c.name;
}

class CPathHelperExists : public ::testing::TestWithParam<ExistCase> {};

} // namespace

TEST_P(CPathHelperExists, TellsFilesFromFolders) {
    TempFolder temp;
    temp.Write("x/report.txt");
    temp.Write("x/.hidden");
    temp.Folder("x/sub.d");
    temp.Write("y/.a.txt");
    temp.Write("y/b.txt");
    // A link is judged by its target, so link.lnk counts as a file.
    fs::create_symlink(temp.Path() / "x" / "report.txt", temp.Path() / "x" / "link.lnk");
    const ExistCase& c = GetParam();
    fs::path p = temp.Path() / c.relative;
    EXPECT_EQ(CPathHelper::IsFileExist(p), c.isFile);
    EXPECT_EQ(CPathHelper::IsDirectoryExist(p), c.isDirectory);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CPathHelperExists,
    ::testing::Values(ExistCase{"File", "x/report.txt", 1, 0}, ExistCase{"Folder", "x", 0, 1},
                      ExistCase{"Missing", "x/none.txt", 0, 0}, ExistCase{"DotName", "x/.hidden", 0, 0},
                      ExistCase{"LinkToFile", "x/link.lnk", 1, 0}, ExistCase{"WildcardFile", "x/*.txt", 1, 0},
                      ExistCase{"WildcardIgnoresCase", "x/REPORT.*", 1, 0},
                      ExistCase{"WildcardQuestionMark", "x/repor?.txt", 1, 0},
                      ExistCase{"WildcardOnlyFolder", "x/*.d", 0, 0},
                      ExistCase{"WildcardNoMatch", "x/*.pdf", 0, 0},
                      ExistCase{"WildcardFirstMatchIsDotName", "y/*.txt", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CPathHelper, EmptyPathExistsAsNothing) {
    EXPECT_EQ(CPathHelper::IsFileExist(""), 0);
    EXPECT_EQ(CPathHelper::IsDirectoryExist(""), 0);
}

TEST(CPathHelper, ClearPathEmptiesOrRemovesTheFolder) {
    TempFolder temp;
    temp.Write("data/a.bin");
    temp.Write("data/sub/b.bin");
    temp.Write("data/sub/deeper/c.bin");
    temp.Folder("data/empty");
    // The second argument decides what happens to the folder itself: 0 keeps it empty, 1 removes
    // it as well.
    EXPECT_EQ(CPathHelper::ClearPath(temp.Path() / "data", 0), 1);
    EXPECT_TRUE(fs::is_directory(temp.Path() / "data"));
    EXPECT_TRUE(fs::is_empty(temp.Path() / "data"));

    temp.Write("data/again.bin");
    // The folder gets new content first, so this call has to delete and not just remove an empty
    // folder. The trailing slash must make no difference for a real folder.
    EXPECT_EQ(CPathHelper::ClearPath((temp.Path() / "data").string() + "/", 1), 1);
    EXPECT_FALSE(fs::exists(temp.Path() / "data"));
    // The folder is gone by now, and clearing a missing folder is reported as a failure.
    EXPECT_EQ(CPathHelper::ClearPath(temp.Path() / "data", 0), 0);
    EXPECT_EQ(CPathHelper::ClearPath("", 0), 0);
}

TEST(CPathHelper, ClearPathKeepsDotNamesAndReportsTheFolderLeft) {
    TempFolder temp;
    temp.Write("data/a.bin");
    temp.Write("data/.keep");
    temp.Write("data/sub/b.bin");
    // The 0 reports that the folder could not be removed because .keep is still in it. It does not
    // mean that nothing happened: a.bin and the whole of sub are deleted all the same.
    EXPECT_EQ(CPathHelper::ClearPath(temp.Path() / "data", 1), 0);
    EXPECT_TRUE(fs::exists(temp.Path() / "data" / ".keep"));
    EXPECT_FALSE(fs::exists(temp.Path() / "data" / "a.bin"));
    EXPECT_FALSE(fs::exists(temp.Path() / "data" / "sub"));
}

TEST(CPathHelper, ClearPathNeverFollowsLinks) {
    TempFolder temp;
    fs::path precious = temp.Write("outside/precious.txt");
    temp.Write("data/a.bin");
    fs::create_directory_symlink(temp.Path() / "outside", temp.Path() / "data" / "linkdir");
    fs::create_symlink(precious, temp.Path() / "data" / "linkfile");
    fs::create_directory_symlink(temp.Path() / "outside", temp.Path() / "alias");

    EXPECT_EQ(CPathHelper::ClearPath(temp.Path() / "alias", 0), 0);
    // The slash matters because the system resolves "alias/" to the folder behind the link. Both
    // spellings must be refused, or the contents of outside would be deleted.
    EXPECT_EQ(CPathHelper::ClearPath(temp.Path() / "alias/", 1), 0);
    EXPECT_TRUE(fs::exists(precious));

    // Links inside the folder are removed as entries of their own, while their targets stay.
    EXPECT_EQ(CPathHelper::ClearPath(temp.Path() / "data", 1), 1);
    // symlink_status does not follow links, so the check looks at the name itself.
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp.Path() / "data")));
    EXPECT_TRUE(fs::exists(precious));
}

TEST(CPathHelper, CopyDirectoryLandsAsOrInsideTheTarget) {
    TempFolder temp;
    temp.Write("src/a.txt", "new");
    temp.Write("src/sub/b.txt", "bee");
    // The relative target lets the copied link point to the a.txt next to it. It must arrive as a
    // link, not as a second copy of the file.
    fs::create_symlink("a.txt", temp.Path() / "src" / "link");

    // The target does not exist yet, so it becomes the copy itself: fresh/sub, not fresh/src/sub.
    EXPECT_EQ(CPathHelper::CopyDirectory(temp.Path() / "src", temp.Path() / "fresh"), 1);
    EXPECT_TRUE(fs::exists(temp.Path() / "fresh" / "sub" / "b.txt"));
    EXPECT_TRUE(fs::is_symlink(temp.Path() / "fresh" / "link"));

    temp.Write("existing/src/a.txt", "old");
    EXPECT_EQ(CPathHelper::CopyDirectory(temp.Path() / "src", temp.Path() / "existing"), 1);
    std::ifstream in(temp.Path() / "existing" / "src" / "a.txt");
    std::string content;
    in >> content;
    EXPECT_EQ(content, "new");
    EXPECT_TRUE(fs::exists(temp.Path() / "existing" / "src" / "sub" / "b.txt"));
}

TEST(CPathHelper, CopyDirectoryRefusesBadRequests) {
    TempFolder temp;
    temp.Write("src/a.txt");
    EXPECT_EQ(CPathHelper::CopyDirectory("", temp.Path() / "t"), 0);
    EXPECT_EQ(CPathHelper::CopyDirectory(temp.Path() / "src", ""), 0);
    EXPECT_EQ(CPathHelper::CopyDirectory(temp.Path() / "missing", temp.Path() / "t"), 0);
    // Copying a folder into itself could find its own output again and never end, so the request
    // is refused before inner is created.
    EXPECT_EQ(CPathHelper::CopyDirectory(temp.Path() / "src", temp.Path() / "src" / "inner"), 0);
    EXPECT_EQ(CPathHelper::CopyDirectory(temp.Path() / "src", temp.Path() / "src"), 0);
    // The name alone has kMaxPath characters, so the full path is over the limit wherever the
    // temporary folder lies.
    std::string longName(CPathHelper::kMaxPath, 'n');
    EXPECT_EQ(CPathHelper::CopyDirectory(temp.Path() / "src", temp.Path() / longName), 0);
    EXPECT_FALSE(fs::exists(temp.Path() / "t"));
    EXPECT_FALSE(fs::exists(temp.Path() / "src" / "inner"));
}

TEST(CPathHelper, CreateDeepDirectoryMakesEveryMissingLevel) {
    TempFolder temp;
    fs::path deep = temp.Path() / "one" / "two" / "three";
    EXPECT_EQ(CPathHelper::CreateDeepDirectory(deep, nullptr), 1);
    EXPECT_TRUE(fs::is_directory(deep));
    // A folder that already exists counts as success, so callers need not check first.
    EXPECT_EQ(CPathHelper::CreateDeepDirectory(deep), 1);
    // A study's folders lie many levels below a fresh data root.
    const fs::path deeper = temp.Path() / "a/b/c/d/e/f/g/h/i/j/k/l";
    EXPECT_EQ(CPathHelper::CreateDeepDirectory(deeper), 1);
    EXPECT_TRUE(fs::is_directory(deeper));
    // A plain file cannot stand in for a folder, neither as the last level nor as one on the way.
    fs::path file = temp.Write("blocker");
    EXPECT_EQ(CPathHelper::CreateDeepDirectory(file), 0);
    EXPECT_EQ(CPathHelper::CreateDeepDirectory(file / "below"), 0);
    EXPECT_EQ(CPathHelper::CreateDeepDirectory(""), 0);
}

TEST(CPathHelper, FileLengthCoversSixtyFourBits) {
    TempFolder temp;
    // The 77 is a marker: a missing file and a folder both fail, and failure must not write to the
    // output.
    std::uint64_t length = 77;
    EXPECT_EQ(CPathHelper::GetFileLength(temp.Path() / "missing", length), 0);
    EXPECT_EQ(length, 77u);
    EXPECT_EQ(CPathHelper::GetFileLength(temp.Path(), length), 0);
    EXPECT_EQ(length, 77u);

    fs::path small = temp.Write("small.bin", "12345");
    ASSERT_EQ(CPathHelper::GetFileLength(small, length), 1);
    EXPECT_EQ(length, 5u);

    // Sparse, so it costs no disk space.
    fs::path big = temp.Write("big.bin", "");
    // Above 4294967296, the number of values 32 bits can hold. A length cut to 32 bits would come
    // out as 705032704.
    const std::uint64_t fiveGb = UINT64_C(5000000000);
    ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(fiveGb)), 0);
    ASSERT_EQ(CPathHelper::GetFileLength(big, length), 1);
    EXPECT_EQ(length, fiveGb);
}

TEST(CPathHelper, DiskSpaceOfTheFileSystemHoldingThePath) {
    TempFolder temp;
    std::uint64_t toCaller = 0;
    std::uint64_t total = 0;
    std::uint64_t free = 0;
    ASSERT_EQ(CPathHelper::GetDiskFreeSpaceW(temp.Path(), &toCaller, &total, &free), 1);
    EXPECT_GT(total, 0u);
    EXPECT_LE(free, total);
    // File systems may reserve blocks for the superuser, so the caller's share can be smaller than
    // the free space but not larger.
    EXPECT_LE(toCaller, free);

    std::uint64_t totalBelow = 0;
    // Neither folder exists, so the answer comes from the file system that would hold them. Null
    // outputs are skipped.
    ASSERT_EQ(CPathHelper::GetDiskFreeSpaceW(temp.Path() / "not" / "yet", nullptr, &totalBelow, nullptr), 1);
    EXPECT_EQ(totalBelow, total);
    EXPECT_EQ(CPathHelper::GetDiskFreeSpaceW("", nullptr, nullptr, nullptr), 1);

    // The block and the inodes of the same disk, as a folder not yet made finds them.
    CPathHelper::DiskRoom room;
    ASSERT_EQ(CPathHelper::GetDiskRoom(temp.Path() / "not" / "yet", room), 1);
    struct statvfs disk {};
    ASSERT_EQ(::statvfs(temp.Path().c_str(), &disk), 0);
    // The block counts of statvfs are in units of f_frsize, so that is the size to compare with,
    // not f_bsize.
    EXPECT_EQ(room.blockBytes, disk.f_frsize);
    EXPECT_GT(room.freeInodes, 0u);
    EXPECT_EQ(room.freeBytes % room.blockBytes, 0u);
    EXPECT_LE(room.freeBytes, free);
}
