// The program itself (bin/Acquisition, where the Launcher looks for it) in a
// private home: it starts up to its device list (which opens the ventilator
// link) and a stop signal ends it the ordinary way, with the exit line in its
// log.

#include "AppFixture.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <thread>

using namespace AcqAppTest;

namespace {

// A file that can't be opened gives an empty list, which the test checks before it uses the last
// line.
std::vector<std::string> ReadLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool Contains(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

TEST(AcquisitionProgram, StartsToTheDeviceListAndAStopSignalEndsItWithTheExitLine) {
    const fs::path program(ACQ_PROGRAM_FILE);
    EXPECT_EQ(program.filename(), "Acquisition");
    // The process id in both names keeps runs side by side out of each other's folders.
    const fs::path home = fs::path(::testing::TempDir()) / ("acq-program-" + std::to_string(::getpid()));
    const fs::path runtime = fs::path("/tmp") / ("acq-prt-" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::remove_all(runtime);
    fs::create_directories(runtime);
    // The XDG rules ask for a runtime folder that only its owner can access.
    fs::permissions(runtime, fs::perms::owner_all);
    // The links in the private system database: the ventilator's on a port
    // the system picks.
    const fs::path docs = home / "Documents" / "Kestrov Files";
    fs::create_directories(docs);
    ASSERT_TRUE(PrepareProgramSettings(docs / "SysDB", program.parent_path()));

    // This is the program's whole environment: nothing is inherited from the test, and HOME points
    // at the private home.
    const std::vector<std::string> env = {"HOME=" + home.string(), "PATH=/usr/bin:/bin",
                                          "QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + runtime.string(),
                                          "LANG=C.UTF-8"};
    std::vector<char*> envp;
    // envp only borrows the characters, so env must stay unchanged until the spawn has returned.
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, envp.data()), 0);

    const fs::path log = docs / "Log" / "Acquisition.log";
    std::set<std::uint16_t> listening;
    // The program opens its port some time after the spawn, so an empty set means try again until
    // kLong has passed.
    for (const auto end = std::chrono::steady_clock::now() + kLong;
         listening.empty() && std::chrono::steady_clock::now() < end;) {
        std::this_thread::sleep_for(50ms);
        listening = ListeningPorts(pid);
    }
    EXPECT_EQ(listening.size(), 1u) << "the device list listens for the ventilator: " << ListeningSockets();
    ::kill(pid, SIGTERM);
    int status = 0;
    // waitpid returns 0 while the program runs. Once it has ended, this call collects it and fills
    // status.
    for (const auto end = std::chrono::steady_clock::now() + kLong;
         ::waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(50ms);
    // After a collected exit this second call returns -1 and leaves status alone, so only a
    // program still running at the deadline gives 0 and is killed.
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "the program did not end on SIGTERM";
    }
    // Death by a signal, the SIGKILL above included, fails here.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const auto lines = ReadLines(log);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(Contains(lines, "Application start"));
    EXPECT_NE(lines.back().find("Application exit"), std::string::npos) << lines.back();
    std::error_code error;
    fs::remove_all(home, error);
    fs::remove_all(runtime, error);
}

} // namespace
