/*
 * Exercises writing into folders where another user may have planted something at the target's
 * name or on the way to it. A streamed write goes through Begin, Write and Commit, with the bytes
 * kept in a fresh file beside the target until Commit puts it in place; Save and Copy do the same
 * job in one call. One parameterized suite plants different things at the target, a second
 * replaces a parent folder by a link, and single tests cover scratch folders, file mode,
 * descriptor access and leftovers of a killed writer. Each checks both the result and that files
 * elsewhere kept their bytes.
 */
#include "foundation/utility/CNoFollowFile.h"

#include "foundation/utility/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <tuple>
#include <vector>

using QEL::Util::CNoFollowFile;
namespace fs = std::filesystem;

namespace {

// Follows links, and gives an empty string for a file that cannot be opened, so a comparison with
// expected text also fails when the file is gone.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// What another user of the folder put where the writer is about to write.
enum class Planted { Nothing, LinkToFile, DanglingLink, HardLink, Fifo, Folder };

struct PlantCase {
    const char* name;
    Planted planted;
    // Whether a whole-file write puts a plain file in place (else it is refused).
    bool replaced;
};

// GoogleTest finds this by argument lookup and prints the case name in failures instead of the raw
// bytes of the struct.
void PrintTo(const PlantCase& c, std::ostream* os) {
    *os << c.name;
}

class CNoFollowFilePlanted : public testing::TestWithParam<PlantCase> {
protected:
    // The other user's file that no writer may change, the target and where a dangling link leads.
    void Plant() {
        // This also creates the elsewhere folder, so a writer that followed the dangling link
        // would really succeed in making a file there and be noticed.
        m_victim = m_temp.Write("elsewhere/precious.txt", "precious");
        m_target = m_temp.Folder("shared") / "Report.pdf";
        m_dangling = m_temp.Path() / "elsewhere" / "made.txt";
        switch (GetParam().planted) {
            case Planted::Nothing:
                break;
            case Planted::LinkToFile:
                fs::create_symlink(m_victim, m_target);
                break;
            case Planted::DanglingLink:
                fs::create_symlink(m_dangling, m_target);
                break;
            case Planted::HardLink:
                fs::create_hard_link(m_victim, m_target);
                break;
            case Planted::Fifo:
                // ASSERT_EQ leaves the function by a plain return, which is why the fixture does
                // its planting in a void method.
                ASSERT_EQ(::mkfifo(m_target.c_str(), 0666), 0);
                break;
            case Planted::Folder:
                fs::create_directory(m_target);
                m_temp.Write("shared/Report.pdf/inside", "kept");
                break;
        }
    }
    void ExpectNothingElsewhereChanged() const {
        EXPECT_EQ(ReadAll(m_victim), "precious");
        // Looks at the name itself without following it, so even a link made there would count as
        // a change.
        EXPECT_FALSE(fs::exists(fs::symlink_status(m_dangling)));
        if (GetParam().planted == Planted::Folder) {
            EXPECT_EQ(ReadAll(m_target / "inside"), "kept");
        }
        // No fresh file stays beside the target.
        int entries = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_target.parent_path()))
            ++entries;
        // One entry is right in every case: the file just written, or whatever was planted. A test
        // must therefore have finished its write, or had it refused, before calling this.
        EXPECT_EQ(entries, 1);
    }

    TempFolder m_temp;
    fs::path m_victim;
    fs::path m_target;
    fs::path m_dangling;
};

TEST_P(CNoFollowFilePlanted, WholeFileIsAPlainFileInPlaceOrRefusedAndNothingElseChanges) {
    Plant();
    std::string why;
    const bool written = CNoFollowFile::Save(m_target, "the report", CNoFollowFile::Existing::Replace, why);
    EXPECT_EQ(written, GetParam().replaced) << why;
    if (written) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(m_target)));
        EXPECT_EQ(ReadAll(m_target), "the report");
        // In the HardLink case a count of 1 shows that the target is a new file and no longer
        // shares its contents with the victim.
        EXPECT_EQ(fs::hard_link_count(m_target), 1u);
    } else {
        EXPECT_NE(why.find(m_target.string()), std::string::npos) << why;
    }
    ExpectNothingElsewhereChanged();
}

TEST_P(CNoFollowFilePlanted, OpenPlainTakesOnlyAPlainFileOfOneName) {
    Plant();
    std::string why;
    // The flags make mistakes visible. O_TRUNC would empty the victim through either kind of link,
    // O_CREAT would make the file a dangling link points to, and an ordinary open of the Fifo for
    // writing would wait for a reader.
    const int fd = CNoFollowFile::OpenPlain(m_target, O_WRONLY | O_CREAT | O_APPEND | O_TRUNC, 0644, why);
    const bool plain = GetParam().planted == Planted::Nothing;
    EXPECT_EQ(fd >= 0, plain) << why;
    if (fd >= 0) {
        EXPECT_EQ(::write(fd, "line\n", 5), 5);
        ::close(fd);
        EXPECT_EQ(ReadAll(m_target), "line\n");
    } else {
        EXPECT_NE(why.find(m_target.string()), std::string::npos) << why;
    }
    ExpectNothingElsewhereChanged();
}

TEST_P(CNoFollowFilePlanted, KeepingCommitNeverReplacesWhatIsThere) {
    Plant();
    CNoFollowFile file;
    std::string why;
    ASSERT_TRUE(file.Begin(m_target, why)) << why;
    ASSERT_TRUE(file.Write("new", why)) << why;
    // The object is still alive when the folder is counted below, so a refused commit has to
    // remove its own fresh file at once and not leave that to the destructor.
    const bool committed = file.Commit(CNoFollowFile::Existing::Keep, why);
    EXPECT_EQ(committed, GetParam().planted == Planted::Nothing) << why;
    if (GetParam().planted == Planted::LinkToFile || GetParam().planted == Planted::DanglingLink) {
        // Checks the link itself, because reading through it could not tell whether it had been
        // replaced by a copy.
        EXPECT_TRUE(fs::is_symlink(m_target));
    }
    ExpectNothingElsewhereChanged();
}

// Only Folder refuses a replacing write; the other planted things give way to the new file. The
// names become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Utility, CNoFollowFilePlanted,
                         testing::Values(PlantCase{"Nothing", Planted::Nothing, true},
                                         PlantCase{"LinkToFile", Planted::LinkToFile, true},
                                         PlantCase{"DanglingLink", Planted::DanglingLink, true},
                                         PlantCase{"HardLink", Planted::HardLink, true},
                                         PlantCase{"Fifo", Planted::Fifo, true},
                                         PlantCase{"Folder", Planted::Folder, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every name below `folder` with the bytes of each file: what a writer may
// have changed or made there.
std::string Tree(const fs::path& folder) {
    std::string text;
    // The iterator does not descend into linked folders, and its order is unspecified, so results
    // are compared only for the same folder before and after.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        text += entry.path().lexically_relative(folder).string() + "\n" +
                (entry.is_regular_file() ? ReadAll(entry.path()) + "\n" : std::string());
    return text;
}

// Another user of the group replaces a folder on the writer's way by a link to
// a folder of its choosing: the record folder in the group's records folder,
// or the analysis folder in a record folder the group may write. Every writer
// refuses, naming the link, and leaves the link's folder as it was, nothing
// made in it; a link in a folder only its owner may write (the user's own)
// is followed.
struct FolderLinkCase {
    const char* name;
    // The link, below the test folder; the folder holding it gets `holderMode`.
    const char* link;
    // Decides the outcome: if group or others may write the holder, they could have put the link
    // there.
    mode_t holderMode;
    // True when the writers are expected to go through the link and work in the folder behind it.
    bool followed;
};

void PrintTo(const FolderLinkCase& c, std::ostream* os) {
    *os << c.name;
}

class CNoFollowFileFolderLink : public testing::TestWithParam<FolderLinkCase> {};

TEST_P(CNoFollowFileFolderLink, EveryWriterRefusesALinkOthersMayHavePutOnTheWay) {
    const FolderLinkCase& c = GetParam();
    TempFolder temp;
    const fs::path elsewhere = temp.Folder("elsewhere");
    temp.Write("elsewhere/Events.txt", "another study's events");
    temp.Write("elsewhere/Trends/SpO2.bmp", "another study's picture");
    const fs::path from = temp.Write("template.docx", "template");
    const fs::path link = temp.Path() / c.link;
    fs::create_directories(link.parent_path());
    fs::create_directory_symlink(elsewhere, link);
    // Set with chmod because folder creation is subject to the umask, which could strip the group
    // or world write bit the case depends on.
    ASSERT_EQ(::chmod(link.parent_path().c_str(), c.holderMode), 0);
    const std::string before = Tree(elsewhere);

    std::string why;
    // Each writer with whether it wrote and why not.
    std::vector<std::tuple<const char*, bool, std::string>> writes;
    // The writer's call is an argument, so it has run and filled the shared reason before this
    // body stores it. Clearing it afterwards keeps one writer's reason from being credited to the
    // next.
    auto record = [&](const char* writer, bool written) {
        writes.emplace_back(writer, written, why);
        why.clear();
    };
    // The order matters when the link is followed: Save overwrites Events.txt, and Rename later
    // moves that same file to Events.bak, where its text is checked.
    record("Save",
           CNoFollowFile::Save(link / "Events.txt", "the events", CNoFollowFile::Existing::Replace, why));
    record("Copy", CNoFollowFile::Copy(from, link / "report.docx", CNoFollowFile::Existing::Keep, why));
    const int fd = CNoFollowFile::OpenPlain(link / "DeviceSys.log", O_WRONLY | O_CREAT | O_APPEND, 0644, why);
    record("OpenPlain", fd >= 0);
    if (fd >= 0)
        ::close(fd);
    {
        // The inner scope ends the stream before the next writer starts. If Begin fails, Commit is
        // skipped and the reason from Begin is the one recorded.
        CNoFollowFile stream;
        record("Begin",
               stream.Begin(link / "night.edf", why) && stream.Commit(CNoFollowFile::Existing::Keep, why));
    }
    record("MakeFolder", CNoFollowFile::MakeFolder(link / "Titration" / "WM5", why));
    record("EmptyFolder", CNoFollowFile::EmptyFolder(link / "Trends", why));
    record("Rename", CNoFollowFile::Rename(link / "Events.txt", link / "Events.bak", why));
    // When the link is followed, Rename has already taken Events.txt away, so Remove is tried at
    // the end on another name instead.
    if (!c.followed)
        record("Remove", CNoFollowFile::Remove(link / "Events.txt", why));
    // The message must name the link, not the file asked for: the same text is expected from each
    // writer although their targets differ.
    const std::string refused =
        link.string() + " is a symbolic link in a folder other users may write, which is not followed";
    for (const auto& [writer, written, reason] : writes) {
        EXPECT_EQ(written, c.followed) << writer << ": " << reason;
        if (!c.followed) {
            EXPECT_EQ(reason, refused) << writer;
        }
    }
    if (!c.followed) {
        // Compares names and bytes, so an added, removed, renamed or altered file behind the link
        // would show.
        EXPECT_EQ(Tree(elsewhere), before);
        return;
    }
    EXPECT_EQ(ReadAll(elsewhere / "Events.bak"), "the events");
    EXPECT_FALSE(fs::exists(elsewhere / "Events.txt"));
    EXPECT_EQ(ReadAll(elsewhere / "report.docx"), "template");
    EXPECT_TRUE(fs::is_regular_file(elsewhere / "DeviceSys.log"));
    EXPECT_TRUE(fs::is_regular_file(elsewhere / "night.edf"));
    EXPECT_TRUE(fs::is_directory(elsewhere / "Titration" / "WM5"));
    EXPECT_TRUE(fs::is_empty(elsewhere / "Trends"));
    // Titration still contains WM5, so this also shows that Remove takes a folder together with
    // its contents.
    EXPECT_TRUE(CNoFollowFile::Remove(link / "Titration", why)) << why;
    EXPECT_FALSE(fs::exists(elsewhere / "Titration"));
}

// The modes carry the rule. 02775 and 0775 let the group write and 0777 lets everyone, so those
// links are refused; 0755 leaves writing to the owner, and that link is followed.
INSTANTIATE_TEST_SUITE_P(
    Utility, CNoFollowFileFolderLink,
    testing::Values(FolderLinkCase{"RecordFolderInTheGroupsRecords", "records/{GUID}", 02775, false},
                    FolderLinkCase{"AnalysisFolderInARecordFolderOfTheGroup", "records/{GUID}/Default", 0775,
                                   false},
                    FolderLinkCase{"WorldWritableFolder", "tmp/Exports", 0777, false},
                    FolderLinkCase{"FolderOnlyItsOwnerWrites", "home/Documents", 0755, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A scratch folder (the report's pictures) is emptied or made, links in it
// removed themselves; a link or a file in its place is refused: nothing of the
// link's folder is removed.
TEST(CNoFollowFile, EmptyFolderEmptiesItOrMakesItAndRefusesALinkInItsPlace) {
    TempFolder temp;
    temp.Write("elsewhere/SpO2.bmp", "another study's picture");
    const std::string before = Tree(temp.Path() / "elsewhere");
    temp.Write("tmp/TrendGraphCatche/old/Curve-0.png");
    temp.Write("tmp/TrendGraphCatche/.hidden");
    // A link inside the folder to be emptied: the link has to go, while the folder it leads to
    // keeps its picture.
    fs::create_directory_symlink(temp.Path() / "elsewhere",
                                 temp.Path() / "tmp" / "TrendGraphCatche" / "Linked");
    fs::create_directory_symlink(temp.Path() / "elsewhere", temp.Path() / "tmp" / "Pictures");
    temp.Write("tmp/Charts", "a file in the folder's place");
    std::string why;
    // The first folder exists and has nested, hidden and linked content. The second does not
    // exist, lacks its parent too and ends in a slash, so it has to be made in full.
    for (const char* folder : {"tmp/TrendGraphCatche", "tmp/new/Trends/"}) {
        ASSERT_TRUE(CNoFollowFile::EmptyFolder(temp.Path() / folder, why)) << why;
        EXPECT_TRUE(fs::is_empty(temp.Path() / folder)) << folder;
    }
    // A link is refused here whatever the mode of the folder holding it, and the reason is worded
    // differently from that for a link on the way.
    EXPECT_FALSE(CNoFollowFile::EmptyFolder(temp.Path() / "tmp" / "Pictures", why));
    EXPECT_EQ(why,
              (temp.Path() / "tmp" / "Pictures").string() + " is a symbolic link, which is not followed");
    EXPECT_FALSE(CNoFollowFile::EmptyFolder(temp.Path() / "tmp" / "Charts", why));
    EXPECT_EQ(why, (temp.Path() / "tmp" / "Charts").string() + " is not a folder");
    EXPECT_EQ(Tree(temp.Path() / "elsewhere"), before);
}

// Libraries that write by name (EDFlib, Qt's printer) reach the fresh file,
// truncating it, through the descriptor's name even when a link has taken the
// fresh file's name meanwhile.
TEST(CNoFollowFile, DescriptorPathReachesTheFreshFileOnly) {
    TempFolder temp;
    const fs::path victim = temp.Write("precious.txt", "precious");
    const fs::path target = temp.Folder("shared") / "night.edf";
    CNoFollowFile file;
    std::string why;
    ASSERT_TRUE(file.Begin(target, why)) << why;
    // Nine bytes, longer than the three written next, so any part that survived the reopening
    // would show up after EDF.
    ASSERT_TRUE(file.Write("old bytes", why));
    std::FILE* out = std::fopen(CNoFollowFile::DescriptorPath(file.Descriptor()).c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("EDF", out);
    // Closing flushes the buffered bytes into the fresh file, so it must come before Commit puts
    // that file in place.
    ASSERT_EQ(std::fclose(out), 0);
    ASSERT_TRUE(file.Commit(CNoFollowFile::Existing::Keep, why)) << why;
    EXPECT_EQ(ReadAll(target), "EDF");
    EXPECT_EQ(ReadAll(victim), "precious");
}

TEST(CNoFollowFile, NewFileGetsTheModeOfAnOrdinaryFile) {
    TempFolder temp;
    // The umask belongs to the whole process. It is put back before the assertion, which could
    // otherwise leave the test with the changed value in force.
    const mode_t old = ::umask(027);
    std::string why;
    const bool written =
        CNoFollowFile::Save(temp.Path() / "Events.txt", "x", CNoFollowFile::Existing::Replace, why);
    ::umask(old);
    ASSERT_TRUE(written) << why;
    // An ordinary file asks for 0666; without the bits of 027 that leaves 0640, which is read and
    // write for the owner and read for the group.
    EXPECT_EQ(fs::status(temp.Path() / "Events.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(CNoFollowFile, CopyReplacesALinkAndDiscardLeavesNothing) {
    TempFolder temp;
    const fs::path victim = temp.Write("precious.txt", "precious");
    // Large enough that a copy stopping after a small first block would differ from its source.
    const fs::path from = temp.Write("template.docx", std::string(200000, 't'));
    const fs::path to = temp.Folder("shared") / "report.docx";
    fs::create_symlink(victim, to);
    std::string why;
    ASSERT_TRUE(CNoFollowFile::Copy(from, to, CNoFollowFile::Existing::Replace, why)) << why;
    EXPECT_EQ(ReadAll(to), ReadAll(from));
    EXPECT_EQ(ReadAll(victim), "precious");

    // With no source to read, the copy must fail, name the source in its reason and leave no file
    // behind.
    EXPECT_FALSE(CNoFollowFile::Copy(temp.Path() / "missing", temp.Path() / "shared" / "x",
                                     CNoFollowFile::Existing::Replace, why));
    EXPECT_NE(why.find("missing"), std::string::npos) << why;
    {
        CNoFollowFile file;
        // Never committed: leaving the block destroys the object, which has to take the
        // half-written file with it.
        ASSERT_TRUE(file.Begin(temp.Path() / "shared" / "left.pdf", why));
        ASSERT_TRUE(file.Write("half", why));
    }
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(temp.Path() / "shared"))
        ++entries;
    // Only report.docx remains, so neither the failed copy nor the abandoned stream left anything.
    EXPECT_EQ(entries, 1);
}

TEST(CNoFollowFile, ALaterWriteRemovesWhatAKilledWriterLeftAndNotWhatIsBeingWritten) {
    TempFolder temp;
    const fs::path target = temp.Folder("Default") / "night.edf";
    // A writer killed halfway: its partial file stays behind.
    const pid_t child = ::fork();
    if (child == 0) {
        CNoFollowFile file;
        std::string why;
        const bool begun = file.Begin(target, why) && file.Write(std::string(4096, 'e'), why);
        ::_exit(begun ? 0 : 1);
    }
    int status = 0;
    // Waiting ensures that the writer is dead before the next one looks at its leftover.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(target.parent_path()))
        left.push_back(entry.path().filename().string());
    ASSERT_EQ(left.size(), 1u);
    // The fresh file's name is hidden and derived from the target's, followed by a varying ending.
    EXPECT_EQ(left[0].rfind(".night.edf.partial-", 0), 0u) << left[0];

    std::string why;
    CNoFollowFile writing;
    ASSERT_TRUE(writing.Begin(target, why)) << why;
    EXPECT_FALSE(fs::exists(target.parent_path() / left[0])) << "the dead writer's file stays";
    // A complete write to the same target while another is still open. It must clear leftovers
    // without touching the open writer's fresh file, or the Commit below would fail.
    ASSERT_TRUE(CNoFollowFile::Save(target, "EDF", CNoFollowFile::Existing::Replace, why)) << why;
    ASSERT_TRUE(writing.Write("second", why));
    ASSERT_TRUE(writing.Commit(CNoFollowFile::Existing::Replace, why))
        << why << ": a running writer's file was taken";
    // Both writes replace, so the later commit wins over the EDF text saved in between.
    EXPECT_EQ(ReadAll(target), "second");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(target.parent_path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

} // namespace
