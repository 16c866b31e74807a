#include "buffer/CRecordingLock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using QEL::VY7::Buffer::CRecordingLock;
namespace fs = std::filesystem;

namespace {

class RecordingLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = fs::temp_directory_path() / ("recording-lock-" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // A program that records into the folder: holds the lock until it is killed.
    pid_t StartRecorder() {
        int ready[2];
        if (::pipe(ready) != 0)
            return -1;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            CRecordingLock lock;
            const char held = lock.Acquire(m_folder) ? 1 : 0;
            (void)!::write(ready[1], &held, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char held = 0;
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
    ASSERT_EQ(::waitpid(recorder, &status, 0), recorder);
    EXPECT_FALSE(CRecordingLock::IsBeingRecorded(m_folder)) << "a crashed recording still counts";
    EXPECT_TRUE(CRecordingLock::WasInterrupted(m_folder)) << "the kill leaves its trace";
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
    EXPECT_TRUE(second.WasBusy());
    EXPECT_FALSE(second.Acquire(m_folder / "missing"));
    EXPECT_FALSE(second.WasBusy()) << "no lock file, nobody holds it";
    CRecordingLock recording;
    EXPECT_TRUE(recording.Acquire(m_folder)) << "the night's lock is another";
    analysis.Release();
    EXPECT_FALSE(fs::exists(m_folder / "Other.lock"));
    EXPECT_TRUE(second.Acquire(m_folder));
}

} // namespace
