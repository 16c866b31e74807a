// Opening and closing the programs against a stand-in program copied under
// their names into a scratch program folder: never a second copy, an orderly
// exit request first, termination only on the user's yes, and never a
// process outside the folder; a program that ends by itself is collected at once.

#include "launcher/CChildReaper.h"
#include "launcher/CModuleControl.h"
#include "launcher/CProcessFinder.h"
#include "launcher/LauncherServices.h"
#include "launcher/tests/ScopedEnvironment.h"

#include "platform/ui/CMessageBox.h"
#include "platform/win32/CChildProcess.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace QEL::VY7::Launcher::Test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using QEL::UI::CMessageBox;
using QEL::UI::MessageAnswer;
using QEL::UI::MessageBoxRequest;
using QEL::Win32::CChildProcess;

const ModuleInfo& Acquisition() {
    return Modules()[0];
}
const ModuleInfo& Analysis() {
    return Modules()[1];
}
// SetUp makes no copy of this one, so it serves as the program whose file is missing.
const ModuleInfo& StudyDesk() {
    return Modules()[2];
}

// The log is found by program name, not by folder, so a copy placed elsewhere under the same name
// adds to the same counts.
void CopyStandIn(const fs::path& folder, const char* name) {
    fs::create_directories(folder);
    fs::copy_file(LAUNCHER_STANDIN, folder / name, fs::copy_options::overwrite_existing);
    fs::permissions(folder / name, fs::perms::owner_all);
}

class ModuleControl : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number keeps test runs side by side apart. The path must match the one
        // m_control is built with below.
        m_root = fs::path(::testing::TempDir()) / ("launcher-" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "runtime");
        ::chmod((m_root / "runtime").c_str(), 0700);
        fs::create_directories(m_root / "log");
        CopyStandIn(m_root / "bin", "Acquisition");
        CopyStandIn(m_root / "bin", "Analysis");
        Keep("XDG_RUNTIME_DIR", (m_root / "runtime").string());
        Keep("LAUNCHER_STANDIN_LOG", (m_root / "log").string());
        Keep("QT_QPA_PLATFORM", "offscreen");
        // An empty value removes the variable, so copies obey the exit request unless a test sets
        // it before opening them.
        Keep("LAUNCHER_STANDIN_IGNORE_EXIT", "");
        m_control.SetCloseWait(kCloseWait);
        m_control.SetTerminateGrace(2s);
        // The answer starts as No, so an unexpected question terminates nothing and still shows in
        // m_questions.
        CMessageBox::SetAnswerHook([this](const MessageBoxRequest& request) {
            m_questions.push_back(request.text);
            return m_answer;
        });
    }
    void TearDown() override {
        // The hook holds a pointer to this fixture, so it must go before the fixture does.
        CMessageBox::SetAnswerHook({});
        // Ends copies a failed test left behind, while their program files still exist, since they
        // are found by path. The signal is sent only if the process still matches that path and
        // user.
        for (const ModuleInfo& module : Modules())
            for (pid_t pid : m_control.Running(module))
                CProcessFinder::SignalIfOurs(pid, SIGKILL, m_control.ProgramPath(module), ::getuid());
        m_outside.reset();
        m_extra.reset();
        fs::remove_all(m_root);
    }
    // Every call saves the previous value and the restore runs backwards, so setting a variable
    // twice is fine: "" and then "1" goes back to "" and then to the value before the test.
    void Keep(const std::string& name, const std::string& value) { m_environment.Set(name, value); }
    // Lines "<pid> <what>" the copies of `name` wrote.
    int CountLog(const char* name, const std::string& what) const {
        std::ifstream log(m_root / "log" / (std::string(name) + ".log"));
        int n = 0;
        std::string pid, word;
        // Reads pairs of words, so "10 ready", "10 raise", "11 ready" gives 2 for "ready". A log
        // not yet written gives 0, which lets callers poll from the start.
        while (log >> pid >> word)
            n += word == what ? 1 : 0;
        return n;
    }
    // A copy asked to close ends within this however loaded the machine (the
    // program's own wait is shorter).
    static constexpr std::chrono::milliseconds kCloseWait{120000};
    static bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds within = 120s) {
        const auto end = std::chrono::steady_clock::now() + within;
        while (!done() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(20ms);
        // Asks once more after the time is up, so a condition met during the last sleep still
        // counts. The condition may run again after it was true, so it must not change anything.
        return done();
    }
    // Goes past the module control, which would only raise a running copy. This is how a test gets
    // a second copy or one outside the program folder; the caller keeps the returned object.
    std::unique_ptr<CChildProcess> StartDirectly(const fs::path& program) {
        auto child = std::make_unique<CChildProcess>();
        EXPECT_TRUE(child->Start(program, {}));
        return child;
    }

    fs::path m_root;
    CScopedEnvironment m_environment;
    CProcessCommMessenger m_messenger;
    CMessageBoxUser m_user;
    // Built before SetUp runs, when m_root is still empty, so the path is spelled out again. The
    // messenger and user are declared above it because it is constructed with them.
    CModuleControl m_control{fs::path(::testing::TempDir()) / ("launcher-" + std::to_string(::getpid())) /
                                 "bin",
                             m_messenger, m_user};
    MessageAnswer m_answer = MessageAnswer::No;
    std::vector<std::string> m_questions;
    std::unique_ptr<CChildProcess> m_outside;
    std::unique_ptr<CChildProcess> m_extra;
};

TEST_F(ModuleControl, AMissingProgramFileIsNotThere) {
    EXPECT_TRUE(m_control.Exists(Acquisition()));
    EXPECT_TRUE(m_control.Exists(Analysis()));
    EXPECT_FALSE(m_control.Exists(StudyDesk()));
    EXPECT_EQ(m_control.Open(StudyDesk()), OpenResult::Failed);
    ASSERT_EQ(m_questions.size(), 1U);
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the rest of the text free.
    EXPECT_EQ(m_questions[0].rfind("CreateProcess failed: ", 0), 0U) << m_questions[0];
}

TEST_F(ModuleControl, OpenStartsOneCopyAndThenOnlyRaisesIt) {
    ASSERT_EQ(m_control.Open(Analysis()), OpenResult::Started);
    // A copy still starting up might not take a raise request, so the later opens wait for this
    // line.
    ASSERT_TRUE(WaitFor([&] { return CountLog("Analysis", "ready") == 1; }));
    ASSERT_EQ(m_control.Running(Analysis()).size(), 1U);
    EXPECT_EQ(m_control.Open(Analysis()), OpenResult::Raised);
    EXPECT_EQ(m_control.Open(Analysis()), OpenResult::Raised);
    // Two opens after the first make two lines. They are counted without waiting, so the copy must
    // have logged the raise by the time Open returns.
    EXPECT_EQ(CountLog("Analysis", "raise"), 2) << "each open raised the running copy";
    EXPECT_EQ(m_control.Running(Analysis()).size(), 1U) << "no second copy";
    EXPECT_EQ(CountLog("Analysis", "ready"), 1);
    EXPECT_TRUE(m_control.Running(Acquisition()).empty());
}

TEST_F(ModuleControl, CloseAsksEveryCopyAndBothEnd) {
    ASSERT_EQ(m_control.Open(Acquisition()), OpenResult::Started);
    m_extra = StartDirectly(m_control.ProgramPath(Acquisition()));
    ASSERT_TRUE(WaitFor([&] { return CountLog("Acquisition", "ready") == 2; }));
    ASSERT_EQ(m_control.Running(Acquisition()).size(), 2U);
    // Close returns how many copies are still running, so 0 means both have ended.
    EXPECT_EQ(m_control.Close(Acquisition()), 0U);
    EXPECT_EQ(CountLog("Acquisition", "exit"), 2);
    EXPECT_TRUE(m_control.Running(Acquisition()).empty());
    EXPECT_TRUE(m_questions.empty()) << "they closed when asked; nobody was terminated";
}

TEST_F(ModuleControl, ACopyThatIgnoresTheExitRequestEndsOnlyOnYes) {
    Keep("LAUNCHER_STANDIN_IGNORE_EXIT", "1");
    ASSERT_EQ(m_control.Open(Analysis()), OpenResult::Started);
    ASSERT_TRUE(WaitFor([&] { return CountLog("Analysis", "ready") == 1; }));

    m_answer = MessageAnswer::No;
    // It says it did not take the request, so the user is asked without the wait.
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(m_control.Close(Analysis()), 1U);
    // Half of the 120 seconds is 60, far below the full wait but ample for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, kCloseWait / 2);
    EXPECT_EQ(CountLog("Analysis", "exit"), 1);
    ASSERT_EQ(m_questions.size(), 1U);
    EXPECT_EQ(m_control.Running(Analysis()).size(), 1U) << "no: it stays";

    m_answer = MessageAnswer::Yes;
    EXPECT_EQ(m_control.Close(Analysis()), 0U);
    // The list is not cleared between the two closes, so the second question makes it 2.
    EXPECT_EQ(m_questions.size(), 2U);
    EXPECT_TRUE(m_control.Running(Analysis()).empty()) << "yes: terminated";
}

TEST_F(ModuleControl, AProgramOfTheSameNameElsewhereIsNeverTouched) {
    CopyStandIn(m_root / "elsewhere", "Acquisition");
    m_outside = StartDirectly(m_root / "elsewhere" / "Acquisition");
    ASSERT_TRUE(WaitFor([&] { return CountLog("Acquisition", "ready") == 1; }));
    EXPECT_TRUE(m_control.Running(Acquisition()).empty());
    EXPECT_EQ(m_control.Close(Acquisition()), 0U);
    EXPECT_EQ(CountLog("Acquisition", "exit"), 0) << "no exit request while none of ours runs";
    // Even when handed the outside process directly, the signal is refused because its program
    // path differs.
    EXPECT_FALSE(CProcessFinder::SignalIfOurs(m_outside->Pid(), SIGTERM, m_control.ProgramPath(Acquisition()),
                                              ::getuid()));
    EXPECT_TRUE(m_outside->IsRunning());
    // Opening ours starts our own copy beside it.
    EXPECT_EQ(m_control.Open(Acquisition()), OpenResult::Started);
    ASSERT_TRUE(WaitFor([&] { return CountLog("Acquisition", "ready") == 2; }));
    EXPECT_EQ(m_control.Running(Acquisition()).size(), 1U);
    EXPECT_TRUE(m_outside->IsRunning());
    // The path is right and the copy is running, so only the user number can keep it out of the
    // result.
    EXPECT_EQ(CProcessFinder::Find(m_root / "elsewhere" / "Acquisition", ::getuid() + 1).size(), 0U)
        << "another user's view finds nothing of ours";
    // Closing ours asks ours only, though both listen under the same class.
    EXPECT_EQ(m_control.Close(Acquisition()), 0U);
    // Had the outside copy been asked as well, the shared log would show 2.
    EXPECT_EQ(CountLog("Acquisition", "exit"), 1);
    EXPECT_TRUE(m_control.Running(Acquisition()).empty());
    EXPECT_TRUE(m_outside->IsRunning());
}

// A program that ends by itself (the user closed it) is collected at once,
// not left a zombie until the next open or close.
TEST_F(ModuleControl, AProgramThatEndsByItselfIsCollectedAtOnce) {
    const CChildReaper reaper(m_control);
    ASSERT_EQ(m_control.Open(Analysis()), OpenResult::Started);
    ASSERT_TRUE(WaitFor([&] { return CountLog("Analysis", "ready") == 1; }));
    const std::vector<pid_t> running = m_control.Running(Analysis());
    ASSERT_EQ(running.size(), 1U);
    EXPECT_EQ(reaper.Watched(), 1U);
    // Sent through the messenger and not through Close, so that the control gets no chance to
    // collect the process itself.
    ASSERT_EQ(m_messenger.Exit(Analysis().windowClass, running), 1);
    const fs::path proc = fs::path("/proc") / std::to_string(running.front());
    const auto end = std::chrono::steady_clock::now() + 15s;
    // A process that ended keeps its /proc entry until its parent collects it. The loop only runs
    // Qt events, so the entry can go without another open or close.
    while (fs::exists(proc) && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_FALSE(fs::exists(proc)) << "still in the process table (a zombie)";
    EXPECT_EQ(reaper.Watched(), 0U);
}

TEST_F(ModuleControl, AnUnreadableProcessListIsReported) {
    CProcessFinder::SetProcRoot(m_root / "no-proc");
    EXPECT_EQ(m_control.Open(Acquisition()), OpenResult::Failed);
    // The root is shared by the whole process, so it is put back before any check can leave the
    // test; TearDown and the check below need the real list.
    CProcessFinder::SetProcRoot("/proc");
    ASSERT_EQ(m_questions.size(), 1U);
    EXPECT_EQ(m_questions[0].rfind("create snap error: ", 0), 0U) << m_questions[0];
    EXPECT_TRUE(m_control.Running(Acquisition()).empty()) << "nothing was started blindly";
}

} // namespace
} // namespace QEL::VY7::Launcher::Test
