// What a case deletion that stopped leaves (made here as a kill at each of
// its steps leaves it) and what the next case list makes of it: the case
// listed with every file, or gone with nothing of it left, never a case
// whose folder lies aside; a deletion still running is left alone. Whether
// a folder aside goes back or goes is decided by the case's row, and a
// folder is removed only when its mark proves that this user's deletion set
// that very folder aside: nothing is removed on the word of a note, a mark
// another user made, moved or holds, or a folder named like one set aside.

#include "analysis/shell/CCaseDeletion.h"
#include "analysis/shell/CCaseList.h"
#include "analysis/shell/internal/CDeletionMark.h"

#include "CaseRoot.h"
#include "ScriptedSink.h"
#include "StudyFiles.h"
#include "TextKeys.h"

#include "buffer/tests/AnotherUser.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <sys/file.h>
#include <unistd.h>

using namespace QEL::VY7::Analysis;
using QEL::VY7::Entity::Patient;
namespace fs = std::filesystem;

namespace {

constexpr const char* kMark = "Deletion.lock";

std::map<std::string, std::string> Tree(const fs::path& folder) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        tree[fs::relative(entry.path(), folder).string()] =
            entry.is_directory() ? "/" : std::to_string(entry.file_size());
    return tree;
}

// The mark a deletion makes in `folder`, signed for `guid`, left as a kill leaves it.
void MarkAsADeletionDoes(const fs::path& folder, const std::string& guid) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    internal::CDeletionMark mark;
    bool busy = false;
    std::string why;
    EXPECT_TRUE(mark.Make(fd, folder, guid, busy, why)) << why;
    ::close(fd);
}

// The stages a deletion goes through, each one step further than the last.
struct Stage {
    fs::path record;
    fs::path aside;
    CaseRoot& root;
    const Patient& p;

    void Mark() const { MarkAsADeletionDoes(record, p.GUID); }
    void MoveAside() const { fs::rename(record, aside); }
    void DeleteRows() const {
        StudyFiles::Exec(root.SysDb(), "DELETE FROM PatientBasicInfo WHERE GUID = '" + p.GUID + "'");
    }
    void Note(const fs::path& folder) const {
        StudyFiles::Exec(root.SysDb(),
                         "CREATE TABLE IF NOT EXISTS CaseDeletion (GUID TEXT NOT NULL, Folder TEXT "
                         "NOT NULL)");
        StudyFiles::Exec(root.SysDb(),
                         "INSERT INTO CaseDeletion VALUES ('" + p.GUID + "', '" + folder.string() + "')");
    }
    void Commit() const {
        DeleteRows();
        Note(aside);
    }
    // The mark held as a running deletion holds it; -1 when it cannot be.
    int MarkHeld() const {
        Mark();
        const int held = ::open((record / kMark).c_str(), O_RDONLY | O_CLOEXEC);
        if (held >= 0 && ::flock(held, LOCK_EX | LOCK_NB) != 0) {
            ::close(held);
            return -1;
        }
        return held;
    }
};

enum class Outcome {
    ListedWhole,     // listed, every file as before, nothing aside
    Gone,            // not listed, nothing of it on disk
    LeftAside,       // not listed, the folder aside untouched and told
    ListedBesideOne, // listed, every file as before, the folder aside untouched and told
};

struct StoppedLayout {
    const char* name;
    std::function<void(const Stage&)> make;
    Outcome outcome;
    // Needs root (another user's file).
    bool needsRoot = false;
    // What else must hold afterwards.
    std::function<void(const Stage&)> check = [](const Stage&) {};
};

class StoppedDeletion : public ::testing::TestWithParam<StoppedLayout> {};

} // namespace

TEST_P(StoppedDeletion, TheNextCaseListFinishesOrUndoesIt) {
    const StoppedLayout& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "another user's mark needs root";
    CaseRoot root;
    CaseSpec spec;
    spec.only = {21};
    const Patient p = root.AddCase(spec);
    const Patient other = root.AddCase(spec);
    const fs::path record = CaseRoot::RecordFolder(p);
    const auto before = Tree(record);
    const auto otherBefore = Tree(CaseRoot::RecordFolder(other));
    const Stage stage{record, root.DataRoot() / ("." + p.GUID + ".deleting-Ab12Cd"), root, p};
    c.make(stage);
    const bool wasAside = fs::exists(stage.aside);
    const auto asideBefore = wasAside ? Tree(stage.aside) : decltype(before){};

    ScriptedSink sink;
    CCaseList list(root.AppPath(), sink, Keys());
    ASSERT_EQ(list.Load(), 1);
    const bool listed = list.FindRow(p.GUID) >= 0;
    EXPECT_GE(list.FindRow(other.GUID), 0);
    EXPECT_EQ(Tree(CaseRoot::RecordFolder(other)), otherBefore) << "another case was touched";
    const bool told = !list.UnfinishedDeletions().empty();
    switch (c.outcome) {
        case Outcome::ListedWhole:
        case Outcome::ListedBesideOne:
            EXPECT_TRUE(listed);
            ASSERT_TRUE(fs::exists(record));
            EXPECT_EQ(Tree(record), before);
            EXPECT_EQ(fs::exists(stage.aside), c.outcome == Outcome::ListedBesideOne);
            EXPECT_EQ(told, c.outcome == Outcome::ListedBesideOne);
            if (wasAside && c.outcome == Outcome::ListedBesideOne) {
                EXPECT_EQ(Tree(stage.aside), asideBefore);
            }
            break;
        case Outcome::Gone:
            EXPECT_FALSE(listed);
            EXPECT_FALSE(fs::exists(record));
            EXPECT_FALSE(fs::exists(stage.aside));
            EXPECT_EQ(StudyFiles::Rows(root.SysDb(), "SELECT count(*) FROM CaseDeletion").at(0), "0");
            EXPECT_FALSE(told);
            break;
        case Outcome::LeftAside:
            EXPECT_FALSE(listed);
            ASSERT_TRUE(wasAside);
            EXPECT_EQ(Tree(stage.aside), asideBefore);
            EXPECT_TRUE(told);
            break;
    }
    if (told) {
        EXPECT_EQ(sink.Keys().back(), "ANALYSIS_CASE_DELETIONS_UNFINISHED");
        EXPECT_NE(list.UnfinishedDeletions().front().find(stage.aside.filename().string()), std::string::npos)
            << list.UnfinishedDeletions().front();
    }
    c.check(stage);
}

INSTANTIATE_TEST_SUITE_P(
    AtEachStep, StoppedDeletion,
    ::testing::Values(
        StoppedLayout{"MarkedButNotMoved", [](const Stage& s) { s.Mark(); }, Outcome::ListedWhole, false,
                      [](const Stage& s) { EXPECT_FALSE(fs::exists(s.record / kMark)); }},
        StoppedLayout{"MovedAsideBeforeTheCommit",
                      [](const Stage& s) {
                          s.Mark();
                          s.MoveAside();
                      },
                      Outcome::ListedWhole},
        // As an earlier version of the deletion left it: no mark.
        StoppedLayout{"MovedAsideWithoutAMark", [](const Stage& s) { s.MoveAside(); }, Outcome::ListedWhole},
        StoppedLayout{"CommittedBeforeTheRemoval",
                      [](const Stage& s) {
                          s.Mark();
                          s.MoveAside();
                          s.Commit();
                      },
                      Outcome::Gone},
        StoppedLayout{"StoppedPartWayThroughTheRemoval",
                      [](const Stage& s) {
                          s.Mark();
                          s.MoveAside();
                          s.Commit();
                          fs::remove_all(s.aside / "PC_RawData" / "Signal.time");
                          fs::remove_all(s.aside / "PersonalDB");
                      },
                      Outcome::Gone},
        StoppedLayout{"EmptiedButForTheFolder",
                      [](const Stage& s) {
                          s.MoveAside();
                          s.Commit();
                          for (const auto& entry : fs::directory_iterator(s.aside))
                              fs::remove_all(entry.path());
                      },
                      Outcome::Gone},
        // Rows gone (a note is no proof either) and no mark: nobody can tell
        // whose folder it is, so it stays, told.
        StoppedLayout{"CommittedWithoutAMark",
                      [](const Stage& s) {
                          s.MoveAside();
                          s.Commit();
                      },
                      Outcome::LeftAside},
        // A mark this user's program did not sign (as an earlier version
        // made them, or one of this user's files moved in by a member of
        // the data folder): no proof.
        StoppedLayout{"CommittedWithAnUnsignedMark",
                      [](const Stage& s) {
                          std::ofstream(s.record / kMark) << "";
                          s.MoveAside();
                          s.Commit();
                      },
                      Outcome::LeftAside},
        // The mark of a deletion of this user, moved into another folder
        // named as one set aside: it proves nothing of that folder.
        StoppedLayout{"AGenuineMarkMovedIntoAnotherFolder",
                      [](const Stage& s) {
                          const fs::path donor = s.root.DataRoot() / "donor";
                          fs::create_directories(donor);
                          MarkAsADeletionDoes(donor, s.p.GUID);
                          s.MoveAside();
                          fs::rename(donor / kMark, s.aside / kMark);
                          s.Commit();
                      },
                      Outcome::LeftAside},
        // Another user's deletion, or another user who renamed the case's
        // folder and noted it with the rows gone: only the mark's owner
        // removes it, so nobody makes this user's program remove a folder.
        StoppedLayout{"AnotherUsersDeletion",
                      [](const Stage& s) {
                          s.Mark();
                          (void)!::chown((s.record / kMark).c_str(), BufferTest::CAnotherUser::kNobody,
                                         BufferTest::CAnotherUser::kNobody);
                          s.MoveAside();
                          s.Commit();
                      },
                      Outcome::LeftAside, true},
        // A note naming the case's own folder, or one outside the data
        // folder, is no deletion's: dropped, nothing removed.
        StoppedLayout{"ANoteNamingTheCasesOwnFolder",
                      [](const Stage& s) {
                          s.Mark();
                          s.Note(s.record);
                      },
                      Outcome::ListedWhole},
        StoppedLayout{
            "ANoteNamingAFolderOutsideTheDataFolder",
            [](const Stage& s) {
                const fs::path outside = s.root.Root() / "elsewhere" / s.aside.filename();
                fs::create_directories(outside);
                MarkAsADeletionDoes(outside, s.p.GUID);
                s.Note(outside);
            },
            Outcome::ListedWhole, false,
            [](const Stage& s) {
                EXPECT_TRUE(fs::exists(s.root.Root() / "elsewhere" / s.aside.filename() / kMark));
                EXPECT_EQ(StudyFiles::Rows(s.root.SysDb(), "SELECT count(*) FROM CaseDeletion").at(0), "0");
            }},
        // A folder named as one set aside beside the case's own, its mark
        // held by another program: the case stays listed, the folder is
        // told and left as it is.
        StoppedLayout{"AFolderBesideTheCaseWhoseMarkIsHeld",
                      [](const Stage& s) {
                          fs::create_directories(s.aside / "PC_RawData");
                          std::ofstream(s.aside / "PC_RawData" / "Signal.time") << "not the case's";
                          std::ofstream(s.aside / kMark) << "";
                          const int held = ::open((s.aside / kMark).c_str(), O_RDONLY | O_CLOEXEC);
                          ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
                          // Kept for the test's life: another program holding it.
                          static std::vector<int> holders;
                          holders.push_back(held);
                      },
                      Outcome::ListedBesideOne}),
    [](const auto& info) { return std::string(info.param.name); });

// A deletion that is running (its mark held) after its commit: its case is
// not listed and its folder left alone; once it is gone the next list
// finishes it.
TEST(StoppedDeletionTest, ADeletionStillRunningIsLeftAlone) {
    CaseRoot root;
    CaseSpec spec;
    spec.only = {21};
    const Patient p = root.AddCase(spec);
    const Stage stage{CaseRoot::RecordFolder(p), root.DataRoot() / ("." + p.GUID + ".deleting-Zz99Yy"), root,
                      p};
    const int held = stage.MarkHeld();
    ASSERT_GE(held, 0);
    stage.MoveAside();
    stage.Commit();
    const auto aside = Tree(stage.aside);
    const CCaseDeletion::Stopped stopped = CCaseDeletion::FinishStopped(root.SysDb());
    ASSERT_EQ(stopped.beingDeleted.count(p.GUID), 1u);
    EXPECT_NE(stopped.beingDeleted.at(p.GUID).find("is held by process " + std::to_string(::getpid())),
              std::string::npos)
        << stopped.beingDeleted.at(p.GUID);
    ScriptedSink sink;
    CCaseList list(root.AppPath(), sink, Keys());
    ASSERT_EQ(list.Load(), 1);
    EXPECT_EQ(list.FindRow(p.GUID), -1);
    EXPECT_TRUE(list.UnfinishedDeletions().empty());
    EXPECT_EQ(Tree(stage.aside), aside);
    ::close(held);
    CCaseList next(root.AppPath(), sink, Keys());
    ASSERT_EQ(next.Load(), 1);
    EXPECT_EQ(next.FindRow(p.GUID), -1);
    EXPECT_FALSE(fs::exists(stage.aside));
    EXPECT_FALSE(fs::exists(stage.record));
}

// A data folder moved or copied elsewhere keeps the old paths in its rows: a
// deletion stopped between its move and its commit there is put back as in
// a data folder in place, decided by the row, not by where it points.
TEST(StoppedDeletionTest, AFolderAsideInAMovedDataFolderGoesBackByItsRow) {
    for (const bool originalStays : {false, true}) {
        SCOPED_TRACE(originalStays ? "copied" : "moved");
        CaseRoot root;
        CaseSpec spec;
        spec.only = {21};
        const Patient p = root.AddCase(spec);
        const fs::path record = CaseRoot::RecordFolder(p);
        const auto before = Tree(record);
        // The rows name another data folder: one that is gone, or the original still there.
        const fs::path elsewhere = root.Root() / "original" / "data";
        if (originalStays) {
            fs::create_directories(elsewhere / "RecordData" / p.GUID);
            StudyFiles::Exec((elsewhere / "SysDB").string(), "CREATE TABLE t (a)");
        }
        StudyFiles::Exec(root.SysDb(), "UPDATE PatientBasicInfo SET FilePath = '" +
                                           (elsewhere / "RecordData").string() + "'");
        MarkAsADeletionDoes(record, p.GUID);
        const fs::path aside = root.DataRoot() / ("." + p.GUID + ".deleting-Mv00Cp");
        fs::rename(record, aside);
        ScriptedSink sink;
        CCaseList list(root.AppPath(), sink, Keys());
        ASSERT_EQ(list.Load(), 1);
        EXPECT_GE(list.FindRow(p.GUID), 0);
        EXPECT_TRUE(list.UnfinishedDeletions().empty());
        EXPECT_FALSE(fs::exists(aside));
        ASSERT_TRUE(fs::exists(record));
        EXPECT_EQ(Tree(record), before);
    }
}

// A second deletion of a case whose first one stopped after the commit
// finishes it and says the case is deleted; a case whose deletion is still
// running is not deleted twice, and the refusal names the mark and its holder.
TEST(StoppedDeletionTest, TheNextDeletionFinishesTheStoppedOne) {
    CaseRoot root;
    CaseSpec spec;
    spec.only = {21};
    const Patient p = root.AddCase(spec);
    const Stage stage{CaseRoot::RecordFolder(p), root.DataRoot() / ("." + p.GUID + ".deleting-Qq11Ww"), root,
                      p};
    const int held = stage.MarkHeld();
    ASSERT_GE(held, 0);
    std::string reason;
    EXPECT_EQ(CCaseDeletion::Delete(root.SysDb(), p.GUID, reason), CCaseDeletion::Result::Failed);
    EXPECT_NE(reason.find("another program is deleting it: " + (stage.record / kMark).string() +
                          " is held by process " + std::to_string(::getpid())),
              std::string::npos)
        << reason;
    stage.MoveAside();
    stage.Commit();
    EXPECT_EQ(CCaseDeletion::Delete(root.SysDb(), p.GUID, reason), CCaseDeletion::Result::Failed);
    EXPECT_NE(reason.find((stage.aside / kMark).string()), std::string::npos) << reason;
    EXPECT_TRUE(fs::exists(stage.aside));
    ::close(held);
    EXPECT_EQ(CCaseDeletion::Delete(root.SysDb(), p.GUID, reason), CCaseDeletion::Result::Deleted) << reason;
    EXPECT_FALSE(fs::exists(stage.aside));
    EXPECT_EQ(StudyFiles::Rows(root.SysDb(), "SELECT count(*) FROM CaseDeletion").at(0), "0");
}
