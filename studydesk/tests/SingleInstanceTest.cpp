// The program itself: a second start ends by itself with status 0 while the
// first keeps running.

#include "studydesk/tests/DeskFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace QEL::VY7::StudyDesk;

namespace {

// Starts bin/StudyDesk with private XDG folders; the child's pid.
pid_t Start(const fs::path& home) {
    // The variables are set in the child alone, so the test's own environment stays as it was. If
    // the program cannot be started, the child ends with 127, the shell's code for that.
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        ::setenv("XDG_DOCUMENTS_DIR", (home / "documents").c_str(), 1);
        const std::string program = (DeskTest::BinDir() / "StudyDesk").string();
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return child;
}

// The child's status once it ended within `seconds`, else nothing.
std::optional<int> WaitFor(pid_t child, int seconds) {
    // Looks 20 times a second, so 120 seconds are up to 2400 looks.
    for (int i = 0; i < seconds * 20; ++i) {
        int status = 0;
        // WNOHANG makes waitpid return 0 while the child runs. Once it returns the pid the child
        // is reaped, and its status cannot be fetched again.
        if (::waitpid(child, &status, WNOHANG) == child) {
            // A child ended by a signal has no exit status and gives -1, which differs from every
            // real one.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

} // namespace

TEST(SingleInstance, ASecondStartEndsByItselfAndTheFirstKeepsRunning) {
    DeskTest::CScratch scratch("instance");
    const fs::path home = scratch.Root();
    for (const char* folder : {"runtime", "config", "data", "documents"}) {
        fs::create_directories(home / folder);
    }
    // The runtime folder must be its owner's alone, as XDG asks.
    fs::permissions(home / "runtime", fs::perms::owner_all);
    const pid_t first = Start(home);
    // The first holds the lock once its log says it started.
    bool started = false;
    // About two minutes in steps of 100 ms. The log is searched for by name below the whole home
    // folder, so the test does not depend on where the program puts it.
    for (int i = 0; i < 1200 && !started; ++i) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(home)) {
            if (entry.path().filename() == "StudyDesk.log") {
                std::ifstream in(entry.path());
                std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                started = text.find("StudyDesk start") != std::string::npos;
            }
        }
        if (!started) {
            ASSERT_FALSE(WaitFor(first, 0).has_value()) << "the first instance ended";
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ASSERT_TRUE(started);

    // The same home as the first, so both instances meet at the same lock.
    const pid_t second = Start(home);
    const std::optional<int> status = WaitFor(second, 120);
    ASSERT_TRUE(status.has_value()) << "the second instance keeps running";
    EXPECT_EQ(*status, 0);
    EXPECT_FALSE(WaitFor(first, 0).has_value()) << "the first instance ended";

    ::kill(first, SIGTERM);
    // Asks the program to end and gives it 20 seconds before killing it; the second wait then
    // collects the killed child.
    if (!WaitFor(first, 20)) {
        ::kill(first, SIGKILL);
        WaitFor(first, 10);
    }
}
