/*
 * Exercises the folder lock that marks a recording in progress, from acquiring it to a clean
 * release, a killed holder, or a lock path that was moved or replaced. A lock file that nobody
 * holds reads as an interrupted recording, while a clean release removes the file. The first
 * fixture gets rival holders from a forked process, a raw flock or a second lock object. The
 * parameterised one lays out a state at the lock's path, then compares the static queries, Acquire
 * and the refusal text with the expected row.
 */
#include "buffer/CRecordingLock.h"

#include "buffer/tests/AnotherUser.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using BufferTest::CAnotherUser;
using QEL::VY7::Buffer::CRecordingLock;
using Refusal = QEL::VY7::Buffer::CRecordingLock::Refusal;
namespace fs = std::filesystem;

namespace {

class RecordingLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run side by side in separate folders; clearing
        // the folder first removes what an earlier process with the same id may have left.
        m_folder = fs::temp_directory_path() / ("recording-lock-" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // A program that records into the folder: holds the lock until it is killed.
    pid_t StartRecorder() {
        // The pipe carries one byte from the child once its Acquire has returned, so the parent
        // cannot test the folder before the lock is taken.
        int ready[2];
        if (::pipe(ready) != 0)
            return -1;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            // Lives in the child's copy of the process and is never destroyed there, since the
            // loop below does not end. A kill therefore leaves no chance for a clean release.
            CRecordingLock lock;
            const char held = lock.Acquire(m_folder) ? 1 : 0;
            (void)!::write(ready[1], &held, 1);
            // pause returns after a handled signal, hence the loop; it also keeps the child from
            // running on into the rest of the test program.
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char held = 0;
        // The parent has closed its own write end, so a child that dies before writing gives end
        // of file here instead of a read that blocks for good.
        const bool told = ::read(ready[0], &held, 1) == 1 && held == 1;
        ::close(ready[0]);
        return told ? pid : -1;
    }

    fs::path m_folder;
};

TEST_F(RecordingLockTest, ANightHeldByAnotherProgramIsBeingRecordedUntilThatProgramDiesEvenByAKill) {
    EXPECT_FALSE(CRecordingLock::IsBeingRecorded(m_folder));
    const pid_t recorder = StartRecorder();
    ASSERT_GT(recorder, 0) << "the recorder did not take the lock";
    EXPECT_TRUE(CRecordingLock::IsBeingRecorded(m_folder));
    CRecordingLock second;
    EXPECT_FALSE(second.Acquire(m_folder)) << "a second recording into the same folder";

    ::kill(recorder, SIGKILL);
    int status = 0;
    // kill only sends the signal. Once waitpid has returned, the child's descriptors are closed
    // and the kernel has dropped its lock, so the checks below do not race with its death.
    ASSERT_EQ(::waitpid(recorder, &status, 0), recorder);
    EXPECT_FALSE(CRecordingLock::IsBeingRecorded(m_folder)) << "a crashed recording still counts";
    EXPECT_TRUE(CRecordingLock::WasInterrupted(m_folder)) << "the kill leaves its trace";
    // The object refused above is used again: a failed Acquire does not spoil it. Taking over the
    // leftover file also ends the interrupted state, and Release then removes the trace.
    EXPECT_TRUE(second.Acquire(m_folder));
    EXPECT_FALSE(CRecordingLock::WasInterrupted(m_folder)) << "held again: being recorded";
    second.Release();
    EXPECT_FALSE(CRecordingLock::WasInterrupted(m_folder)) << "a clean end";
}

TEST_F(RecordingLockTest, ANightThatEndsCleanlyLeavesNoLockFileBehind) {
    CRecordingLock lock;
    ASSERT_TRUE(lock.Acquire(m_folder));
    EXPECT_TRUE(CRecordingLock::IsBeingRecorded(m_folder)) << "this program's own recording counts too";
    EXPECT_FALSE(CRecordingLock::WasInterrupted(m_folder));
    lock.Release();
    EXPECT_FALSE(CRecordingLock::IsBeingRecorded(m_folder));
    EXPECT_FALSE(CRecordingLock::WasInterrupted(m_folder));
    EXPECT_FALSE(fs::exists(m_folder / CRecordingLock::kFileName));
    EXPECT_FALSE(lock.Acquire(m_folder / "missing")) << "a lock in a folder that is not there";
}

// Another file name guards other work on the folder: the lock is its own,
// and a refused Acquire says whether someone holds it.
TEST_F(RecordingLockTest, ALockOfAnotherNameIsItsOwnAndARefusalSaysWhetherItIsHeld) {
    CRecordingLock analysis("Other.lock");
    ASSERT_TRUE(analysis.Acquire(m_folder));
    EXPECT_FALSE(CRecordingLock::IsBeingRecorded(m_folder)) << "no night is recorded";
    EXPECT_TRUE(fs::exists(m_folder / "Other.lock"));
    CRecordingLock second("Other.lock");
    EXPECT_FALSE(second.Acquire(m_folder));
    EXPECT_EQ(second.GetRefusal(), CRecordingLock::Refusal::Busy);
    // The second failure replaces the first one's reason: Busy from the held lock becomes
    // CannotCreate for the absent folder.
    EXPECT_FALSE(second.Acquire(m_folder / "missing"));
    EXPECT_EQ(second.GetRefusal(), CRecordingLock::Refusal::CannotCreate) << "no lock file, nobody holds it";
    EXPECT_NE(second.GetProblem().find((m_folder / "missing").string()), std::string::npos)
        << second.GetProblem();
    CRecordingLock recording;
    EXPECT_TRUE(recording.Acquire(m_folder)) << "the night's lock is another";
    analysis.Release();
    EXPECT_FALSE(fs::exists(m_folder / "Other.lock"));
    EXPECT_TRUE(second.Acquire(m_folder));
}

// A lock another program holds, under a shared lock (which no recording
// takes) or not, is refused as busy, and the refusal says which it found.
TEST_F(RecordingLockTest, ALockHeldSharedIsRefusedAsHeldAndSaidToBeShared) {
    const fs::path file = m_folder / CRecordingLock::kFileName;
    for (const bool shared : {true, false}) {
        std::ofstream{file}; // the last holder's clean end removed it
        const int other = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(other, 0);
        // flock belongs to the open file description, so this separate open conflicts with the
        // lock object even inside one process and can play the other program. Closing the
        // descriptor, which has no duplicate, lets the lock go.
        ASSERT_EQ(::flock(other, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB), 0);
        CRecordingLock lock;
        EXPECT_FALSE(lock.Acquire(m_folder)) << "shared " << shared;
        EXPECT_EQ(lock.GetRefusal(), Refusal::Busy);
        EXPECT_EQ(lock.GetProblem(),
                  file.string() + (shared ? " is held by another program under a shared lock"
                                          : " is held by another program"));
        ::close(other);
        EXPECT_TRUE(lock.Acquire(m_folder)) << "free once the other lets go";
    }
}

// The lock's path under a recording that holds it: moved away, the lock is
// taken again on the path; replaced by what can hold no lock, it counts as
// held for the others, and the holder says it lost it without removing what
// stands there.
TEST_F(RecordingLockTest, ALockFileMovedOrReplacedWhileHeldIsTakenAgainOrTold) {
    CRecordingLock lock;
    ASSERT_TRUE(lock.Acquire(m_folder));
    EXPECT_EQ(lock.Keep(), CRecordingLock::Hold::Kept);
    const fs::path file = m_folder / CRecordingLock::kFileName;
    // A rename takes the held lock along with the file and leaves the path empty, so another
    // program could create and lock a new file there. Keep has to notice this and take the lock on
    // the path anew.
    fs::rename(file, m_folder / "moved.lock");
    EXPECT_EQ(lock.Keep(), CRecordingLock::Hold::TakenAgain);
    EXPECT_TRUE(CRecordingLock::IsBeingRecorded(m_folder));
    CRecordingLock other;
    EXPECT_FALSE(other.Acquire(m_folder));
    EXPECT_EQ(other.GetRefusal(), Refusal::Busy) << "held again, on the file the path names";
    EXPECT_EQ(lock.Keep(), CRecordingLock::Hold::Kept);

    fs::remove(file);
    // The link's target is a real file that could be locked, so the loss reported below comes from
    // the link itself, not from a dangling target.
    fs::create_symlink(m_folder / "moved.lock", file);
    EXPECT_TRUE(CRecordingLock::IsBeingRecorded(m_folder)) << "a link counts as held";
    EXPECT_EQ(lock.Keep(), CRecordingLock::Hold::Lost);
    EXPECT_EQ(lock.GetRefusal(), Refusal::CannotOpen);
    EXPECT_NE(lock.GetProblem().find("is no plain file"), std::string::npos) << lock.GetProblem();
    lock.Release();
    EXPECT_TRUE(fs::is_symlink(file)) << "what took the file's place is not the lock's to remove";
    EXPECT_TRUE(fs::exists(m_folder / "moved.lock"));
}

struct LockPathCase {
    // Becomes the last part of the test's name, so it must be unique in the table and use only
    // characters that GoogleTest accepts there.
    const char* name;
    // Puts what the case leaves at the lock's path (the folder's own user makes it).
    std::function<void(const fs::path& folder, const fs::path& lockFile)> leave;
    // No row sets both this and interrupted: a path counts as held, or as left behind by a dead
    // holder, or as neither.
    bool beingRecorded;
    bool interrupted;
    Refusal refusal;       // of an Acquire as another user of the folder; None: it holds the lock
    const char* says = ""; // what stands there, in the refusal and in what the holder check tells
};

class LockPath : public ::testing::TestWithParam<LockPathCase> {
protected:
    void SetUp() override {
        m_folder = fs::temp_directory_path() / ("lock-path-" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        CAnotherUser::Own(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }
    fs::path m_folder;
};

// What another user of a shared folder meets at the lock's path: a lock
// nobody holds never stands in the way, whoever left it and whatever its
// mode; what cannot be asked counts as held and is refused by what it is.
TEST_P(LockPath, IsHeldOnlyWhereSomeoneMayHoldItAndARefusalSaysWhatItIs) {
    const LockPathCase& c = GetParam();
    const fs::path file = m_folder / CRecordingLock::kFileName;
    c.leave(m_folder, file);
    // symlink_status looks at the path itself. A plain exists would follow the link and report a
    // dangling one as absent.
    const bool existed = fs::symlink_status(file).type() != fs::file_type::not_found;
    // Created after the case is laid out and alive until the test body ends, so the queries and
    // lock attempts below run while it exists, and it is gone before TearDown removes the folder.
    CAnotherUser user;
    EXPECT_EQ(CRecordingLock::IsBeingRecorded(m_folder), c.beingRecorded);
    EXPECT_EQ(CRecordingLock::WasInterrupted(m_folder), c.interrupted);
    CRecordingLock lock;
    EXPECT_EQ(lock.Acquire(m_folder), c.refusal == Refusal::None) << lock.GetProblem();
    EXPECT_EQ(lock.GetRefusal(), c.refusal) << lock.GetProblem();
    if (c.refusal == Refusal::None) {
        EXPECT_TRUE(CRecordingLock::IsBeingRecorded(m_folder));
        CRecordingLock second;
        EXPECT_FALSE(second.Acquire(m_folder)) << "held through a descriptor that only reads";
        EXPECT_EQ(second.GetRefusal(), Refusal::Busy);
        lock.Release();
        EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << "the lock's end removes its file";
    } else {
        // A lock file that could not be created is reported by its folder, any other refusal by
        // the file's own path.
        EXPECT_NE(
            lock.GetProblem().find(c.refusal == Refusal::CannotCreate ? m_folder.string() : file.string()),
            std::string::npos)
            << lock.GetProblem();
        EXPECT_EQ(fs::symlink_status(file).type() != fs::file_type::not_found, existed) << "left as it was";
    }
    std::string why;
    // Called for the text it puts into why; its result is not used. It runs after the release or
    // the refusal, so this test's own lock is not what it describes.
    CRecordingLock::HolderOf(m_folder, &why);
    EXPECT_NE(lock.GetProblem().find(c.says), std::string::npos) << lock.GetProblem();
    EXPECT_NE(why.find(c.says), std::string::npos) << why;
}

// A file the folder's user made.
void Touch(const fs::path& file) {
    // The temporary stream creates an empty file and closes it within this statement, so the file
    // exists before it is handed over.
    std::ofstream{file};
    CAnotherUser::Own(file);
}

// Rows where the path cannot be opened as a plain file expect beingRecorded true and interrupted
// false: a lock that cannot be asked is taken as held. The Fifo row also needs an open that does
// not wait, because a blocking read-only open of a FIFO without a writer hangs.
INSTANTIATE_TEST_SUITE_P(
    RecordingLock, LockPath,
    ::testing::Values(
        LockPathCase{"Nothing", [](const fs::path&, const fs::path&) {}, false, false, Refusal::None},
        LockPathCase{"LeftByAKill", [](const fs::path&, const fs::path& file) { Touch(file); }, false, true,
                     Refusal::None},
        LockPathCase{"LeftByAnotherUserOrReadOnly",
                     [](const fs::path&, const fs::path& file) {
                         Touch(file);
                         // Missing write permission does not matter for the lock, as flock also
                         // works on a descriptor opened for reading. This row therefore ends in a
                         // successful Acquire, unlike the unreadable one.
                         CAnotherUser::LeaveUnwritable(file);
                     },
                     false, true, Refusal::None},
        LockPathCase{"Unreadable",
                     [](const fs::path&, const fs::path& file) {
                         Touch(file);
                         CAnotherUser::LeaveUnreadable(file);
                     },
                     true, false, Refusal::CannotOpen},
        LockPathCase{"LinkToAFile",
                     [](const fs::path& folder, const fs::path& file) {
                         // The target is an ordinary file, so this row shows that a link is
                         // refused even where following it would lead to something lockable.
                         Touch(folder / "elsewhere");
                         fs::create_symlink(folder / "elsewhere", file);
                     },
                     true, false, Refusal::CannotOpen, "is no plain file (a symbolic link"},
        LockPathCase{"LinkToNothing",
                     [](const fs::path& folder, const fs::path& file) {
                         fs::create_symlink(folder / "nowhere", file);
                     },
                     true, false, Refusal::CannotOpen, "is no plain file (a symbolic link"},
        LockPathCase{"Folder", [](const fs::path&, const fs::path& file) { fs::create_directory(file); },
                     true, false, Refusal::CannotOpen, "is no plain file (a folder)"},
        LockPathCase{"Fifo", [](const fs::path&, const fs::path& file) { ::mkfifo(file.c_str(), 0644); },
                     true, false, Refusal::CannotOpen, "is no plain file (a FIFO)"},
        LockPathCase{"FolderThatTakesNoFile",
                     [](const fs::path& folder, const fs::path&) {
                         ::chmod(folder.c_str(), 0555);
                         // Only root may give the folder to uid 0, hence the check; otherwise mode
                         // 0555 alone denies creating a file in it.
                         if (::geteuid() == 0)
                             (void)!::chown(folder.c_str(), 0, 0);
                     },
                     false, false, Refusal::CannotCreate}),
    [](const ::testing::TestParamInfo<LockPathCase>& info) { return std::string(info.param.name); });

} // namespace
