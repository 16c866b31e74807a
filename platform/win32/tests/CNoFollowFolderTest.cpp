/*
 * Checks which symbolic links CNoFollowFolder follows when it opens a path, and that emptying or
 * removing through it leaves link targets alone. Each test builds a fresh tree whose `elsewhere`
 * part stands for data outside the path asked for, and points links at it. Two of the tests
 * compare text snapshots of that part to show that nothing there changed. The first test runs a
 * table of folder modes and owners; the other two go through fixed trees step by step, each step
 * relying on what the earlier ones left.
 */
#include "platform/win32/CNoFollowFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace QEL::Win32 {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Every file below `folder` with its bytes, and every name: what a writer
// may have changed or made there.
std::string Tree(const fs::path& folder) {
    std::string text;
    // The iterator lists a link to a folder but does not descend into it, so the snapshot stays
    // within the tree.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        text += entry.path().lexically_relative(folder).string() + "\n";
        if (entry.is_regular_file())
            text += ReadAll(entry.path()) + "\n";
    }
    return text;
}

class CNoFollowFolderTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side apart. Names of parameterised
        // tests contain a slash, as in "Follows.../GroupWritableFolder", which would otherwise
        // make a nested folder.
        std::string name = std::string("win32-nofollow-") + std::to_string(::getpid()) + "-" +
                           testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        m_root = fs::temp_directory_path() / name;
        fs::remove_all(m_root);
        fs::create_directories(m_root / "elsewhere" / "Default");
        std::ofstream(m_root / "elsewhere" / "Default" / "Events.txt") << "another study's events";
        ::chmod(m_root.c_str(), 0755);
    }
    void TearDown() override { fs::remove_all(m_root); }

    fs::path m_root;
};

// Who may have put the link `records/{GUID}` where it is: the folder holding
// it (its mode and owner), the link's owner, the user opening the path.
struct LinkCase {
    const char* name;
    mode_t holderMode;
    bool holderOfAnotherUser;
    bool linkOfAnotherUser;
    bool followed;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of its raw bytes.
void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.name;
}

class CNoFollowFolderLink : public CNoFollowFolderTest, public testing::WithParamInterface<LinkCase> {};

TEST_P(CNoFollowFolderLink, FollowsALinkOnlyWhereNoOtherUserCouldHavePutIt) {
    const LinkCase& c = GetParam();
    if ((c.holderOfAnotherUser || c.linkOfAnotherUser) && ::geteuid() != 0)
        GTEST_SKIP() << "another user's files need root";
    const fs::path records = m_root / "records";
    fs::create_directory(records);
    const fs::path link = records / "{GUID}";
    fs::create_directory_symlink(m_root / "elsewhere", link);
    if (c.linkOfAnotherUser) {
        // lchown changes the owner of the link itself; chown would follow it and change
        // `elsewhere`.
        ASSERT_EQ(::lchown(link.c_str(), kNobody, kNobody), 0);
    }
    if (c.holderOfAnotherUser) {
        ASSERT_EQ(::chown(records.c_str(), kNobody, kNobody), 0);
    }
    // Set explicitly because the mode a new folder gets depends on the umask, which could drop the
    // group or world write bit the case is about.
    ASSERT_EQ(::chmod(records.c_str(), c.holderMode), 0);
    const std::string before = Tree(m_root / "elsewhere");

    for (const CNoFollowFolder::Missing missing :
         {CNoFollowFolder::Missing::Refuse, CNoFollowFolder::Missing::Create}) {
        CNoFollowFolder folder;
        std::string why;
        // With Refuse the path is the existing `Default`; with Create it goes on to `Trends/New`,
        // which does not exist yet, so a followed link must also lead to new folders being made
        // behind it.
        const fs::path wanted =
            link / "Default" / (missing == CNoFollowFolder::Missing::Create ? "Trends/New" : "");
        const bool opened = folder.Open(wanted, missing, why);
        EXPECT_EQ(opened, c.followed) << why;
        if (!opened) {
            EXPECT_EQ(errno, ELOOP);
            EXPECT_EQ(why,
                      link.string() +
                          " is a symbolic link in a folder other users may write, which is not followed");
            EXPECT_EQ(folder.Descriptor(), -1);
            // Matters most with Create: a refused open must not have made `Trends` behind the link
            // before giving up.
            EXPECT_EQ(Tree(m_root / "elsewhere"), before);
            continue;
        }
        // Created relative to the descriptor, so the file lands in whatever folder was really
        // opened. O_EXCL does not clash between the two passes, as they open different folders.
        const int file =
            ::openat(folder.Descriptor(), "probe", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0);
        ::close(file);
        // Replaces the link's part of the path by its target: `records/{GUID}/Default/Trends/New`
        // is looked for as `elsewhere/Default/Trends/New`.
        EXPECT_TRUE(fs::exists(m_root / "elsewhere" / wanted.lexically_relative(link) / "probe"));
    }
}

// Mode 0775 is refused even for this user's own link, since a group member could have replaced it.
// With 01777 the sticky bit stops others from replacing it, so the link's owner decides: own link
// followed, another user's refused.
INSTANTIATE_TEST_SUITE_P(
    Win32, CNoFollowFolderLink,
    testing::Values(LinkCase{"FolderOnlyItsOwnerWrites", 0755, false, false, true},
                    LinkCase{"AnotherUsersLinkInAFolderOnlyThisUserWrites", 0755, false, true, true},
                    LinkCase{"FolderOfAnotherUser", 0755, true, true, false},
                    LinkCase{"GroupWritableFolder", 0775, false, false, false},
                    LinkCase{"WorldWritableFolder", 0777, false, false, false},
                    LinkCase{"StickyFolderWithThisUsersLink", 01777, false, false, true},
                    LinkCase{"StickyFolderWithAnotherUsersLink", 01777, false, true, false},
                    LinkCase{"StickyFolderOfAnotherUserWithItsOwnersLink", 01777, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A link followed leads on through its own folders: a link there is judged
// by the folder holding it, relative links and ".." go from there, and a
// loop ends.
TEST_F(CNoFollowFolderTest, JudgesEveryLinkOnTheWayByTheFolderHoldingIt) {
    fs::create_directories(m_root / "home" / "user");
    fs::create_directories(m_root / "shared");
    ::chmod((m_root / "shared").c_str(), 0775);
    // The user's own link leads into the shared folder, where another link was put.
    fs::create_directory_symlink(fs::relative(m_root / "shared" / "Study", m_root / "home" / "user"),
                                 m_root / "home" / "user" / "Documents");
    // Must come after the `Documents` link: fs::relative resolves existing links, so with `Study`
    // already in place the stored target would be `../../elsewhere` and the shared folder would
    // never be crossed.
    fs::create_directory_symlink(m_root / "elsewhere", m_root / "shared" / "Study");
    CNoFollowFolder folder;
    std::string why;
    EXPECT_FALSE(folder.Open(m_root / "home" / "user" / "Documents" / "Default",
                             CNoFollowFolder::Missing::Create, why));
    // The message names the link where it really lies, not the path through `Documents` that was
    // asked for.
    EXPECT_EQ(why, (m_root / "shared" / "Study").string() +
                       " is a symbolic link in a folder other users may write, which is not followed");

    fs::remove(m_root / "shared" / "Study");
    // The shared folder stays group-writable; only the link has become a real folder, which is
    // enough for the same path to open.
    fs::create_directory(m_root / "shared" / "Study");
    ASSERT_TRUE(folder.Open(m_root / "home" / "user" / "Documents" / "Default",
                            CNoFollowFolder::Missing::Create, why))
        << why;
    EXPECT_TRUE(fs::is_directory(m_root / "shared" / "Study" / "Default"));
    // Path() keeps the path as it was asked for, although the folder made lies under
    // `shared/Study`.
    EXPECT_EQ(folder.Path(), m_root / "home" / "user" / "Documents" / "Default");

    // The relative target resolves to the link itself, so following it never arrives anywhere.
    // ELOOP is also what a refused link reports, so errno alone does not tell the two apart.
    fs::create_symlink("Loop", m_root / "home" / "Loop");
    EXPECT_FALSE(folder.Open(m_root / "home" / "Loop", CNoFollowFolder::Missing::Refuse, why));
    EXPECT_EQ(errno, ELOOP) << why;
    std::ofstream(m_root / "home" / "user" / "notes") << "x";
    EXPECT_FALSE(
        folder.Open(m_root / "home" / "user" / "notes" / "x", CNoFollowFolder::Missing::Create, why));
    EXPECT_EQ(errno, ENOTDIR);
    // The file in the way is named, not the missing `x` below it, and Create does not replace it.
    EXPECT_EQ(why, (m_root / "home" / "user" / "notes").string() + " is not a folder");
}

// What the folders hold goes, links themselves and never what they lead
// to; with KeepDotNames a name beginning with a dot stays, and so does the
// folder holding it.
TEST_F(CNoFollowFolderTest, RemovesWhatTheFolderHoldsWithoutFollowingALink) {
    const fs::path scratch = m_root / "scratch";
    fs::create_directories(scratch / "TrendGraphCatche" / "old");
    std::ofstream(scratch / "TrendGraphCatche" / "SpO2.bmp") << "x";
    std::ofstream(scratch / "TrendGraphCatche" / "old" / ".kept") << "x";
    // One link leads to a folder and one to a file, so both kinds are met while deleting.
    fs::create_directory_symlink(m_root / "elsewhere", scratch / "TrendGraphCatche" / "Linked");
    fs::create_symlink(m_root / "elsewhere" / "Default" / "Events.txt", scratch / "Events.txt");
    const std::string before = Tree(m_root / "elsewhere");
    CNoFollowFolder folder;
    std::string why;
    ASSERT_TRUE(folder.Open(scratch, CNoFollowFolder::Missing::Refuse, why)) << why;

    // Here the link is the very name to be emptied, which is refused; a link found inside a folder
    // being emptied is removed as an entry, as the call on "." below shows.
    EXPECT_FALSE(folder.Empty("Events.txt", CNoFollowFolder::Names::All, why));
    EXPECT_EQ(why, (scratch / "Events.txt").string() + " is a symbolic link, which is not followed");
    EXPECT_FALSE(folder.Remove("TrendGraphCatche", CNoFollowFolder::Names::KeepDotNames, why));
    // The folder reported is `old`, the one directly holding `.kept`, rather than
    // `TrendGraphCatche` above it.
    EXPECT_NE(why.find((scratch / "TrendGraphCatche" / "old").string()), std::string::npos) << why;
    EXPECT_TRUE(fs::exists(scratch / "TrendGraphCatche" / "old" / ".kept"));
    // Names::All takes `.kept` as well, which the call before had to leave. The opened folder
    // itself stays, only without contents.
    EXPECT_TRUE(folder.Empty(".", CNoFollowFolder::Names::All, why)) << why;
    EXPECT_TRUE(fs::is_empty(scratch));
    // A name that is not there counts as removed, so callers need not check for it first.
    EXPECT_TRUE(folder.Remove("missing", CNoFollowFolder::Names::All, why)) << why;
    EXPECT_EQ(Tree(m_root / "elsewhere"), before);
}

} // namespace
} // namespace QEL::Win32
