// A newcomer's first start, off screen in a fresh home: the demo block of
// scripts/run (scripts/demo-study) registers its night as a study and
// analyses it once; the Launcher's open starts the real review program,
// which lists the study; opened as the study dialogs open it, the study is
// analysed (stages in the navigator, events in the event list).

#include "launcher/CModuleControl.h"
#include "launcher/LauncherServices.h"
#include "launcher/tests/ScopedEnvironment.h"

#include "analysis/app/AppCommands.h"
#include "analysis/app/CAnalysisApp.h"
#include "analysis/app/CChildFrame.h"
#include "analysis/app/CMainFrame.h"
#include "analysis/panes/CEventWnd.h"
#include "analysis/panes/CSleepStageNavigationBar.h"
#include "cmake/testmain/ThreadStacks.h"
#include "curve/CKXContainer.h"
#include "curve/CKXStage.h"
#include "platform/ui/CMessageBox.h"
#include "platform/ui/CModelGrid.h"
#include "platform/win32/CChildProcess.h"
#include "suitecommon/CAppPath.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

namespace QEL::VY7::Launcher::Test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using QEL::Win32::CChildProcess;

class Newcomer : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = fs::path("/tmp") / ("launcher-newcomer-" + std::to_string(::getpid()));
        m_environment.UsePrivateHome(m_root);
        QEL::UI::CMessageBox::SetAnswerHook(
            [](const QEL::UI::MessageBoxRequest&) { return QEL::UI::MessageAnswer::Cancel; });
    }
    void TearDown() override {
        QEL::UI::CMessageBox::SetAnswerHook({});
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    // scripts/demo-study with a short night; its exit status.
    static int RunDemoStudy() {
        CChildProcess script;
        if (!script.Start(fs::path(SUITE_SOURCE_DIR) / "scripts" / "demo-study",
                          {SUITE_OUTPUT_DIR, "--hours", "0.3"}))
            return -1;
        if (!script.Wait(std::chrono::milliseconds(600000))) {
            script.Kill();
            return -2;
        }
        return script.ExitCode();
    }
    std::string AnalysisLog() const {
        std::ifstream in(m_root / "home" / "Documents" / "Kestrov Files" / "Log" / "Analysis.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path m_root;
    CScopedEnvironment m_environment;
};

TEST_F(Newcomer, TheDemoStudyIsListedByTheProgramTheLauncherOpensAndOpensAnalysed) {
    ASSERT_EQ(RunDemoStudy(), 0);
    const fs::path marker = m_root / "home" / ".local" / "share" / "Kestrov Files" / "demo-study";
    std::string guid;
    std::ifstream(marker) >> guid;
    ASSERT_FALSE(guid.empty()) << "the demo study is marked as made";
    const auto marked = fs::last_write_time(marker);
    EXPECT_EQ(RunDemoStudy(), 0);
    // A second run does nothing: the marker stays as it was, and the program
    // below lists one study.
    EXPECT_EQ(fs::last_write_time(marker), marked);

    // The Launcher's open: the real review program lists the one study.
    CProcessCommMessenger messenger;
    CMessageBoxUser user;
    CModuleControl control(fs::path(SUITE_OUTPUT_DIR), messenger, user);
    // Waits for the program's end once it took the close request, as long as
    // a loaded machine takes; the bounds only end a test whose program hangs.
    control.SetCloseWait(180s);
    const ModuleInfo& analysis = Modules()[1];
    ASSERT_EQ(control.Open(analysis), OpenResult::Started);
    const auto end = std::chrono::steady_clock::now() + 180s;
    while (AnalysisLog().find("Case list: 1 cases") == std::string::npos &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(100ms);
    if (AnalysisLog().find("Case list: 1 cases") == std::string::npos) {
        for (pid_t pid : control.Running(analysis)) {
            std::fprintf(stderr, "Analysis (process %d) has not listed the study; every thread:\n",
                         static_cast<int>(pid));
            QEL::Test::PrintThreadStacks(pid);
        }
    }
    EXPECT_NE(AnalysisLog().find("Case list: 1 cases"), std::string::npos) << AnalysisLog();
    EXPECT_EQ(control.Close(analysis), 0U);

    // The study as the study dialogs open it, in the folders the program read.
    const fs::path home = m_root / "home";
    Analysis::App::CAnalysisApp app(QEL::VY7::Common::CAppPath(SUITE_OUTPUT_DIR, "Analysis",
                                                               home / ".local" / "share", home / "Documents",
                                                               true),
                                    "Newcomer-" + std::to_string(::getpid()));
    std::string error;
    ASSERT_EQ(app.InitInstance(error), Analysis::App::CAnalysisApp::Start::Run) << error;
    app.MainFrame()->resize(1600, 1000);
    app.MainFrame()->show();
    ASSERT_TRUE(app.OpenStudy(guid, "Default", error)) << error;
    QApplication::processEvents();
    auto* navigator =
        dynamic_cast<Analysis::Panes::CSleepStageNavigationBar*>(app.MainFrame()->Navigator()->widget());
    ASSERT_NE(navigator, nullptr);
    const auto& stages = navigator->Navigator().Container().GetStages();
    EXPECT_TRUE(std::any_of(stages.begin(), stages.end(), [](const auto& stage) {
        return stage.GetStage() >= 0x200;
    })) << "the night's stages are scored";
    auto* events = dynamic_cast<Analysis::Panes::CEventWnd*>(
        app.MainFrame()->ActiveChild()->Pane(Analysis::App::PANE_EVENT));
    ASSERT_NE(events, nullptr);
    EXPECT_GT(events->Grid()->GetRowCount(), 5) << "the automatic analysis found the night's events";
    app.ExitInstance();
}

} // namespace
} // namespace QEL::VY7::Launcher::Test
