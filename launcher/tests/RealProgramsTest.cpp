// The Launcher's control over the suite's real programs (bin/Acquisition,
// bin/Analysis, bin/StudyDesk), off screen in a private home: open starts
// one copy, a second open only raises it (and the program says it did), a
// copy started by hand beside it ends at once where the program refuses a
// second instance, a language the program lacks is not "handled", close
// ends it without a question and a stop signal ends it too, each time with
// the exit line in its log.

#include "launcher/CModuleControl.h"
#include "launcher/CProcessFinder.h"
#include "launcher/LauncherServices.h"
#include "launcher/tests/ScopedEnvironment.h"

#include "acquisition/app/tests/ProgramHome.h"
#include "cmake/testmain/ThreadStacks.h"
#include "platform/ui/CMessageBox.h"
#include "platform/win32/CChildProcess.h"
#include "suitecommon/CVY7ProcessComm.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace QEL::VY7::Launcher::Test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using QEL::UI::CMessageBox;
using QEL::UI::MessageAnswer;
using QEL::UI::MessageBoxRequest;
using QEL::VY7::Common::CVY7ProcessComm;
using QEL::Win32::CChildProcess;

struct ProgramCase {
    const char* name;
    std::size_t module; // index in Modules()
    const char* startLine;
    const char* exitLine;
    bool singleInstance;
};

const ProgramCase kPrograms[] = {
    {"Acquisition", 0, "Application start", "Application exit", false},
    {"Analysis", 1, "Analysis start", "*******************Application Quit", true},
    {"StudyDesk", 2, "StudyDesk start", "StudyDesk exit", true},
};

// Waits for what a program does; the bound only ends a test whose program
// never does it, so it is far beyond what a loaded machine takes.
constexpr std::chrono::milliseconds kProgramBound = 180s;

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds within = kProgramBound) {
    const auto end = std::chrono::steady_clock::now() + within;
    while (!done() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(50ms);
    return done();
}

// What the copies that did not do what was waited for were doing.
void PrintStacks(const char* program, const std::vector<pid_t>& pids, const std::string& waitedFor) {
    for (pid_t pid : pids) {
        std::fprintf(stderr, "%s (process %d) has not %s; every thread:\n", program, static_cast<int>(pid),
                     waitedFor.c_str());
        QEL::Test::PrintThreadStacks(pid);
    }
}

class RealProgram : public ::testing::TestWithParam<ProgramCase> {
protected:
    void SetUp() override {
        m_root = fs::path("/tmp") / ("launcher-road-" + std::to_string(::getpid()) + "-" + GetParam().name);
        m_environment.UsePrivateHome(m_root);
        m_documents = m_root / "home" / "Documents" / "Kestrov Files";
        fs::create_directories(m_documents);
        if (std::string(GetParam().name) == "Acquisition")
            PrepareAcquisition();
        // The only question is whether to end copies still running after the
        // close request: what they were doing is shown first.
        CMessageBox::SetAnswerHook([this](const MessageBoxRequest& request) {
            m_questions.push_back(request.text);
            PrintStacks(GetParam().name, Running(), "ended after the close request");
            return MessageAnswer::Yes;
        });
        // A program that took the close request is waited for until it ended:
        // a loaded machine may take longer than the Launcher's own wait.
        m_control.SetCloseWait(kProgramBound);
    }
    void TearDown() override {
        CMessageBox::SetAnswerHook({});
        for (pid_t pid : m_control.Running(Module()))
            CProcessFinder::SignalIfOurs(pid, SIGKILL, m_control.ProgramPath(Module()), ::getuid());
        WaitFor([&] { return m_control.Running(Module()).empty(); }, 5s);
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    // The recorder port free and the start-up's update check on a loopback
    // port nobody serves, in the private system database.
    void PrepareAcquisition() {
        ASSERT_NE(AcqAppTest::PrepareProgramSettings(m_documents / "SysDB", fs::path(SUITE_OUTPUT_DIR)), 0);
    }

    const ModuleInfo& Module() const { return Modules()[GetParam().module]; }

    std::string Log() const {
        std::ifstream in(m_documents / "Log" / (std::string(GetParam().name) + ".log"));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool Logged(const std::string& line) const { return Log().find(line) != std::string::npos; }

    std::vector<pid_t> Running() { return m_control.Running(Module()); }

    // Started, and up far enough to take the raise request (its window, or
    // the dialog it starts with, comes to the front). A program that ended
    // meanwhile is not waited for (the log above says how it ended).
    bool StartAndWait() {
        if (m_control.Open(Module()) != OpenResult::Started)
            return false;
        bool ended = false;
        const bool up = WaitForProgram(
            [&] {
                const std::vector<pid_t> running = Running();
                ended = running.empty();
                return ended || (Logged(GetParam().startLine) &&
                                 m_messenger.Raise(Module().windowClass, running) == 1);
            },
            "answered the raise request");
        if (ended)
            ADD_FAILURE() << GetParam().name << " ended before it answered the raise request";
        return up && !ended;
    }

    // WaitFor, and on time-out every thread's stack of the copies running
    // before the test fails.
    bool WaitForProgram(const std::function<bool()>& done, const std::string& waitedFor) {
        if (WaitFor(done))
            return true;
        PrintStacks(GetParam().name, Running(), waitedFor);
        return false;
    }

    fs::path m_root;
    fs::path m_documents;
    CScopedEnvironment m_environment;
    CProcessCommMessenger m_messenger;
    CMessageBoxUser m_user;
    CModuleControl m_control{fs::path(SUITE_OUTPUT_DIR), m_messenger, m_user};
    std::vector<std::string> m_questions;
};

TEST_P(RealProgram, OpensOnceRaisesAndClosesInOrderWithoutAQuestion) {
    ASSERT_TRUE(StartAndWait()) << Log();
    ASSERT_EQ(Running().size(), 1U);
    EXPECT_EQ(m_control.Open(Module()), OpenResult::Raised);
    EXPECT_EQ(Running().size(), 1U) << "open raised the running copy";

    // A language is "handled" only when the program has it.
    EXPECT_EQ(CVY7ProcessComm::ChangeLanguage(Module().windowClass, "English"), 1);
    EXPECT_EQ(CVY7ProcessComm::ChangeLanguage(Module().windowClass, "Klingon"), 0);

    if (GetParam().singleInstance) {
        // A copy started by hand ends at once, quietly, and the first runs on.
        CChildProcess second;
        ASSERT_TRUE(second.Start(m_control.ProgramPath(Module()), {}));
        const bool ended = WaitFor([&] { return !second.IsRunning(); });
        if (!ended)
            PrintStacks(GetParam().name, {second.Pid()}, "ended as a second copy");
        EXPECT_TRUE(ended);
        EXPECT_EQ(second.ExitCode(), 0);
        EXPECT_EQ(Running().size(), 1U);
    }

    EXPECT_EQ(m_control.Close(Module()), 0U);
    EXPECT_TRUE(m_questions.empty()) << "it closed when asked: no question, no signal";
    EXPECT_TRUE(Running().empty());
    EXPECT_TRUE(Logged(GetParam().exitLine)) << Log();
}

TEST_P(RealProgram, AStopSignalEndsItInOrder) {
    ASSERT_TRUE(StartAndWait()) << Log();
    const std::vector<pid_t> running = Running();
    ASSERT_EQ(running.size(), 1U);
    ASSERT_TRUE(
        CProcessFinder::SignalIfOurs(running.front(), SIGTERM, m_control.ProgramPath(Module()), ::getuid()));
    EXPECT_TRUE(WaitForProgram([&] { return Running().empty(); }, "ended on the stop signal"));
    EXPECT_TRUE(Logged(GetParam().exitLine)) << Log();
}

INSTANTIATE_TEST_SUITE_P(Suite, RealProgram, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<ProgramCase>& info) { return info.param.name; });

} // namespace
} // namespace QEL::VY7::Launcher::Test
