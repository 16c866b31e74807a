/*
 * Checks child processes, the single-instance lock and shared memory across real process
 * boundaries. Where a second process is needed, CChildProcess starts this same test program with
 * the arguments from TestHelper; the helper does one job and reports through its exit code, a file
 * or the shared bytes. The process tests share a temporary folder fixture, while the lock and
 * memory tests take names from UniqueName because those names are visible to other processes.
 */
#include "platform/win32/tests/HelperProcess.h"

#include "platform/win32/CChildProcess.h"
#include "platform/win32/CSharedMemory.h"
#include "platform/win32/CSingleInstanceLock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace QEL::Win32 {
namespace {

using namespace std::chrono_literals;

// Call it only while a test runs: current_test_info() is null outside one.
std::string UniqueName(const std::string& stem) {
    return stem + "-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Gone, or a zombie waiting for a parent that does not reap it.
bool ProcessEnded(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat)
        return true;
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The line reads "pid (name) state ...", and the name may itself hold blanks or parentheses,
    // so the search starts from the end. In "42 (sleep) Z 1" the last ")" is at index 9 and the
    // state letter at 11.
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() &&
           (text[close + 2] == 'Z' || text[close + 2] == 'X');
}

// Waits for the end, however loaded the machine; the deadline only ends a test that hangs.
bool EventuallyEnded(pid_t pid) {
    for (const auto end = std::chrono::steady_clock::now() + 60s;
         !ProcessEnded(pid) && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(10ms);
    // Asks once more, so a process that ends right at the deadline still counts as ended.
    return ProcessEnded(pid);
}

class ChildProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = std::filesystem::temp_directory_path() / UniqueName("win32-proc");
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    std::filesystem::path m_folder;
};

TEST_F(ChildProcessTest, ReportsTheExitCode) {
    CChildProcess child;
    ASSERT_TRUE(child.Start("/bin/sh", {"-c", "exit 3"}));
    EXPECT_TRUE(child.Wait(60s));
    EXPECT_FALSE(child.IsRunning());
    EXPECT_EQ(child.ExitCode(), 3);
    EXPECT_TRUE(child.Wait(0ms)) << "an ended child stays ended";
}

TEST_F(ChildProcessTest, PassesArgumentsLiterallyWithoutAShell) {
    const std::string tricky = "a b; touch injected $(touch injected2) \"q\" *";
    CChildProcess child;
    // The second "sh" becomes $0 of the script and `tricky` becomes $1. The program is given
    // without a path, so Start must look it up. The relative out.txt lands in the folder passed as
    // last argument, and so would the "injected" files if a shell ever expanded the text.
    ASSERT_TRUE(child.Start("sh", {"-c", "printf '%s' \"$1\" > out.txt", "sh", tricky}, m_folder));
    ASSERT_TRUE(child.Wait(60s));
    EXPECT_EQ(child.ExitCode(), 0);
    EXPECT_EQ(ReadText(m_folder / "out.txt"), tricky);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "injected"));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "injected2"));
}

TEST_F(ChildProcessTest, WaitTimesOutAndKillEndsTheChild) {
    CChildProcess child;
    ASSERT_TRUE(child.Start("/bin/sleep", {"30"}));
    EXPECT_FALSE(child.Wait(50ms));
    EXPECT_TRUE(child.IsRunning());
    // -1 stands for "no exit code yet" while the child runs.
    EXPECT_EQ(child.ExitCode(), -1);
    EXPECT_TRUE(child.Kill());
    EXPECT_TRUE(child.Wait(0ms));
    // Death by a signal is reported the way shells do it: 128 plus the signal number, so 128 + 9 =
    // 137 here.
    EXPECT_EQ(child.ExitCode(), 128 + SIGKILL);
    EXPECT_TRUE(ProcessEnded(child.Pid()));
}

TEST_F(ChildProcessTest, StartFailuresAreReported) {
    CChildProcess child;
    EXPECT_FALSE(child.Start(m_folder / "no-such-program", {}));
    EXPECT_EQ(child.LastError(), ENOENT);
    // The program exists this time; the ENOENT comes from the working folder, so a failure to
    // enter it must reach the caller as well.
    EXPECT_FALSE(child.Start("/bin/sh", {"-c", "exit 0"}, m_folder / "no-such-folder"));
    EXPECT_EQ(child.LastError(), ENOENT);
    EXPECT_FALSE(child.Start("", {}));
    EXPECT_FALSE(child.Kill()) << "nothing was started";

    // Earlier failures leave the object usable for a new Start.
    ASSERT_TRUE(child.Start("/bin/sleep", {"30"}));
    EXPECT_FALSE(child.Start("/bin/sleep", {"30"})) << "one child at a time";
    child.Kill();
}

TEST_F(ChildProcessTest, BoundChildDiesWithItsObject) {
    pid_t pid = -1;
    {
        CChildProcess child;
        ASSERT_TRUE(child.Start("/bin/sleep", {"30"}));
        pid = child.Pid();
    }
    // Checked once and without polling, so the destructor may return only after the child has
    // really ended.
    EXPECT_TRUE(ProcessEnded(pid));
}

TEST_F(ChildProcessTest, ChildThatOutlivesItsOwnerProcessIsKilled) {
    const auto pidFile = m_folder / "child.pid";
    CChildProcess owner;
    ASSERT_TRUE(owner.Start(TestHelper::TestProgram(), TestHelper::Arguments("owner", pidFile.string())));
    ASSERT_TRUE(owner.Wait(60s));
    EXPECT_EQ(owner.ExitCode(), 128 + SIGKILL) << "the owner died without cleaning up";
    const std::string pidText = ReadText(pidFile);
    ASSERT_FALSE(pidText.empty());
    // The pid belongs to the owner's child, which this process cannot wait for, so its end has to
    // be polled.
    EXPECT_TRUE(EventuallyEnded(static_cast<pid_t>(std::stol(pidText))));
}

TEST_F(ChildProcessTest, ChildStartedByAShortLivedThreadOutlivesThatThread) {
    CChildProcess child;
    // Linux sends a parent-death signal when the thread that created the child ends, not when the
    // whole process does. A child tied directly to this short thread would be killed at the join.
    std::thread([&child] { ASSERT_TRUE(child.Start("/bin/sleep", {"30"})); }).join();
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(child.IsRunning());
    child.Kill();
}

TEST(SingleInstanceLockTest, SecondHolderFailsUntilTheFirstReleases) {
    const std::string name = UniqueName("win32-lock");
    CSingleInstanceLock first(name);
    ASSERT_TRUE(first.Acquire());
    EXPECT_TRUE(first.Acquire()) << "holding it already";
    EXPECT_EQ(first.LockFile().parent_path(), CSingleInstanceLock::RuntimeFolder());

    CChildProcess other;
    ASSERT_TRUE(other.Start(TestHelper::TestProgram(), TestHelper::Arguments("lock", name)));
    ASSERT_TRUE(other.Wait(60s));
    EXPECT_EQ(other.ExitCode(), 1) << "another process cannot take it";
    // The lock also excludes a second object in the same process, although Acquire on the holder
    // itself succeeds again.
    CSingleInstanceLock second(name);
    EXPECT_FALSE(second.Acquire());

    first.Release();
    EXPECT_FALSE(first.IsHeld());
    ASSERT_TRUE(other.Start(TestHelper::TestProgram(), TestHelper::Arguments("lock", name)));
    ASSERT_TRUE(other.Wait(60s));
    EXPECT_EQ(other.ExitCode(), 0) << "free after release";
    std::filesystem::remove(first.LockFile());
}

TEST(SingleInstanceLockTest, NamesStayInsideTheRuntimeFolder) {
    CSingleInstanceLock lock("../../etc/x y");
    EXPECT_EQ(lock.LockFile().parent_path(), CSingleInstanceLock::RuntimeFolder());
    // Slashes and blanks become underscores while dots stay, which leaves one plain file name with
    // no way up the folder tree.
    EXPECT_EQ(lock.LockFile().filename(), ".._.._etc_x_y.lock");
}

TEST(SharedMemoryTest, AnotherProcessSeesAndChangesTheContent) {
    const std::string name = UniqueName("win32-shm");
    CSharedMemory memory;
    ASSERT_TRUE(memory.Create(name, 4096));
    EXPECT_FALSE(memory.AlreadyExisted());
    ASSERT_EQ(memory.Size(), 4096u);
    const auto* bytes = static_cast<const unsigned char*>(memory.Data());
    // A new object starts zeroed; the first and last byte stand for the whole range.
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[4095], 0);
    // The helper exits with 1 unless it finds these four bytes, so exit code 0 proves that it saw
    // them.
    std::memcpy(memory.Data(), "ping", 4);

    CChildProcess other;
    ASSERT_TRUE(other.Start(TestHelper::TestProgram(), TestHelper::Arguments("shm", name)));
    ASSERT_TRUE(other.Wait(60s));
    EXPECT_EQ(other.ExitCode(), 0);
    EXPECT_EQ(std::memcmp(memory.Data(), "pong", 4), 0);
}

TEST(SharedMemoryTest, CreateOpensAnExistingObjectAndTheCreatorRemovesTheName) {
    const std::string name = UniqueName("Local\\win32-shm");
    CSharedMemory creator;
    ASSERT_TRUE(creator.Create(name, 100));
    CSharedMemory second;
    ASSERT_TRUE(second.Create(name, 50));
    EXPECT_TRUE(second.AlreadyExisted());
    // The existing size wins: asking for 50 bytes gives the full 100, while asking for 200 fails.
    EXPECT_EQ(second.Size(), 100u);
    EXPECT_FALSE(CSharedMemory().Create(name, 200)) << "larger than the existing object";
    static_cast<char*>(creator.Data())[10] = 42;
    EXPECT_EQ(static_cast<char*>(second.Data())[10], 42);

    creator.Close();
    EXPECT_EQ(static_cast<char*>(second.Data())[10], 42) << "mapping outlives the name";
    CSharedMemory late;
    // The creator's Close removed the name, so nobody can open it any more and Unlink finds
    // nothing, though `second` keeps its mapping.
    EXPECT_FALSE(late.Open(name));
    EXPECT_FALSE(CSharedMemory::Unlink(name));
}

TEST(SharedMemoryTest, KeptNameSurvivesCloseUntilUnlinked) {
    const std::string name = UniqueName("win32-shm");
    {
        CSharedMemory creator;
        // With KeptAfterClose the name and content outlive their creator, so someone has to call
        // Unlink, as this test does below.
        ASSERT_TRUE(creator.Create(name, 64, SharedMemoryName::KeptAfterClose));
        std::memcpy(creator.Data(), "kept", 4);
    }
    CSharedMemory reader;
    ASSERT_TRUE(reader.Open(name));
    EXPECT_EQ(reader.Size(), 64u);
    EXPECT_EQ(std::memcmp(reader.Data(), "kept", 4), 0);
    EXPECT_TRUE(CSharedMemory::Unlink(name));
    EXPECT_FALSE(CSharedMemory().Open(name));
    EXPECT_FALSE(CSharedMemory().Create("", 10));
    EXPECT_FALSE(CSharedMemory().Create(name, 0));
}

} // namespace
} // namespace QEL::Win32
