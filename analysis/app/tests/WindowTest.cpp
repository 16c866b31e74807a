// The window over real studies of make-study (run from beside the tests),
// off screen; message boxes answered by a hook.

#include "analysis/app/CAnalysisApp.h"
#include "analysis/app/CChildFrame.h"
#include "analysis/app/CMainFrame.h"
#include "analysis/app/CPlaceholderPane.h"
#include "analysis/app/CStudyDialogs.h"
#include "analysis/shell/AnalysisMessages.h"
#include "analysis/shell/CAnalysisChoice.h"
#include "analysis/shell/CCaseList.h"
#include "platform/ui/CMessageBox.h"
#include "platform/ui/CRibbonBar.h"
#include "platform/win32/WindowFunctions.h"
#include "studystore/CSystemConfigDao.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QProcess>
#include <QTableWidget>

#include <filesystem>
#include <unistd.h>

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::App;
namespace fs = std::filesystem;

namespace {

const fs::path kBin = fs::path(SUITE_BINARY_DIR) / "bin";

// A data root with one case of the model; its guid.
std::string MakeStudy(const fs::path& root, const char* model) {
    QProcess process;
    process.start(QString::fromStdString((kBin / "make-study").string()),
                  {QStringLiteral("--root"), QString::fromStdString(root.string()), QStringLiteral("--model"),
                   QString::fromLatin1(model), QStringLiteral("--duration"), QStringLiteral("00:05:00"),
                   QStringLiteral("--seed"), QStringLiteral("2"), QStringLiteral("--default-analysis")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("guid=")))
            return line.mid(5).toStdString();
    return {};
}

class WindowTest : public testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (QApplication::instance() == nullptr)
            m_application = std::make_unique<QApplication>(m_argc, m_argv);
        m_root = fs::temp_directory_path() / ("app-window-" + std::to_string(::getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        QEL::UI::CMessageBox::SetAnswerHook([this](const QEL::UI::MessageBoxRequest& request) {
            m_messages.push_back(request.text);
            return m_answer;
        });
    }
    void TearDown() override {
        m_app.reset();
        QEL::UI::CMessageBox::SetAnswerHook({});
        fs::remove_all(m_root);
    }

    // The program started over a fresh root with one case of `model`.
    CAnalysisApp& Start(const char* model) {
        m_guid = MakeStudy(m_root, model);
        EXPECT_FALSE(m_guid.empty());
        m_app = std::make_unique<CAnalysisApp>(
            QEL::VY7::Common::CAppPath(kBin, "Analysis", m_root / "data", m_root / "documents", true),
            "AnalysisAppTests-" + std::to_string(::getpid()));
        std::string error;
        EXPECT_EQ(m_app->InitInstance(error), CAnalysisApp::Start::Run) << error;
        return *m_app;
    }
    CAnalysisApp& Open(const char* model) {
        CAnalysisApp& app = Start(model);
        std::string error;
        EXPECT_TRUE(app.OpenStudy(m_guid, "Default", error)) << error;
        return app;
    }

    int m_argc = 1;
    char m_name[20] = "AnalysisAppTests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_application;
    fs::path m_root;
    std::string m_guid;
    std::unique_ptr<CAnalysisApp> m_app;
    std::vector<std::string> m_messages;
    QEL::UI::MessageAnswer m_answer = QEL::UI::MessageAnswer::Cancel;
};

} // namespace

TEST_F(WindowTest, J8ProStudyBuildsItsRibbonPanesAndSendsTheJob) {
    CAnalysisApp& app = Open("J8Pro");
    CMainFrame* frame = app.MainFrame();
    EXPECT_EQ(frame->Ribbon()->FindCategoryByTag(TAG_START), nullptr);
    for (int tag = TAG_ANALYSIS; tag <= TAG_OUTPUT; ++tag)
        EXPECT_NE(frame->Ribbon()->FindCategoryByTag(tag), nullptr) << tag;
    EXPECT_NE(frame->Ribbon()->FindByID(ID_TOOL_STRAIGHTEDGE), nullptr);
    EXPECT_EQ(frame->NavigatorCaptionKey(), "Analysis_Dlg_DOCKPANEL_SleepStageNavigatorBar");
    CChildFrame* child = frame->ActiveChild();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->Panes().size(), 6u);
    EXPECT_NE(dynamic_cast<CPlaceholderPane*>(child->Pane(PANE_VIDEO)), nullptr);
    EXPECT_EQ(app.Context().m_openWindows.size(), 1u);

    EXPECT_FALSE(frame->IsCommandEnabled(ID_OPEN_STUDY));
    // Windows of later work are disabled, not crashing.
    EXPECT_FALSE(frame->IsCommandEnabled(ID_REPORT));
    EXPECT_FALSE(frame->Execute(ID_OUTPUT_EDF));
    EXPECT_FALSE(frame->IsCommandEnabled(ID_RULES_AROUSAL));

    // The event pane starts folded away; its toggle shows it.
    EXPECT_TRUE(child->PaneDock(PANE_EVENT)->isHidden());
    EXPECT_TRUE(frame->Execute(ID_PANE_EVENT));
    EXPECT_FALSE(child->PaneDock(PANE_EVENT)->isHidden());

    EXPECT_TRUE(frame->Execute(ID_CHECK_SNORE));
    EXPECT_TRUE(frame->Execute(ID_CHECK_SPINDLE));
    EXPECT_TRUE(frame->Execute(ID_START_AUTO_ANALYSIS));
    ASSERT_TRUE(child->View()->LastJob().has_value());
    EXPECT_EQ(child->View()->LastJob()->bSnore, 1);
    EXPECT_EQ(child->View()->LastJob()->bJudgeSpindle, 1);
    EXPECT_EQ(child->View()->LastJob()->bBadData, 0);

    EXPECT_TRUE(frame->Execute(ID_TOOL_MAGNIFIER));
    EXPECT_EQ(child->View()->Messages().back().message, UWM_TOOL_MAGNIFIER);
    EXPECT_EQ(child->View()->Messages().back().lParam, 1);
}

TEST_F(WindowTest, Rq600AGetsNoVideoOrHrvPane) {
    CAnalysisApp& app = Open("RQ600A");
    CMainFrame* frame = app.MainFrame();
    CChildFrame* child = frame->ActiveChild();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(app.Context().m_strDeviceModel, "RQ-600A");
    EXPECT_EQ(child->Pane(PANE_VIDEO), nullptr);
    EXPECT_EQ(child->Pane(PANE_HRV), nullptr);
    EXPECT_NE(child->Pane(PANE_PROPERTIES), nullptr);
    EXPECT_EQ(frame->Ribbon()->FindByID(ID_PANE_VIDEO), nullptr);
    EXPECT_EQ(frame->Ribbon()->FindByID(ID_PANE_HRV), nullptr);
    EXPECT_EQ(frame->Ribbon()->FindByID(ID_TOOL_CALLIPERS), nullptr);
    EXPECT_FALSE(frame->Execute(ID_PANE_VIDEO));
}

TEST_F(WindowTest, ForwardTurningStopsAtTheEndOfTheNight) {
    CAnalysisApp& app = Open("J8Pro");
    app.Context().m_nAutoForwardByScreen = 1;
    CMainFrame* frame = app.MainFrame();
    ASSERT_TRUE(frame->Execute(ID_AUTO_FORWARD));
    EXPECT_TRUE(frame->Commands().IsAutoForward());
    EXPECT_FALSE(frame->IsCommandEnabled(ID_NEXT_SCREEN));
    // Ticks of timer 1073 as the loop delivers them; 5 minutes at 30 s a page.
    for (int tick = 0; tick < 20 && frame->Commands().IsAutoForward(); ++tick)
        QEL::Win32::SendMessage(frame->Handle(), QEL::Win32::WM_TIMER, TIMER_AUTO_FORWARD, 0);
    EXPECT_FALSE(frame->Commands().IsAutoForward());
    EXPECT_FALSE(frame->IsCommandEnabled(ID_AUTO_FORWARD));
    EXPECT_TRUE(frame->IsCommandEnabled(ID_AUTO_BACKWARD));
    EXPECT_TRUE(frame->IsCommandEnabled(ID_NEXT_SCREEN));
    EXPECT_EQ(frame->ActiveChild()->View()->Page().position, 270);
}

TEST_F(WindowTest, ClosingAsksAndCancelKeepsEverything) {
    CAnalysisApp& app = Open("J8");
    CMainFrame* frame = app.MainFrame();
    const fs::path layout = m_root / "config" / "Analysis-layout.ini";
    frame->SetLayoutFile(layout);
    frame->show();
    m_answer = QEL::UI::MessageAnswer::Cancel;
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(m_messages.size(), 1u);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(fs::exists(layout));
    // The review window has no close: its caption and tab do nothing.
    CChildFrame* child = frame->ActiveChild();
    EXPECT_FALSE(child->close());
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 1);
    m_answer = QEL::UI::MessageAnswer::Ok;
    EXPECT_TRUE(frame->close());
    EXPECT_TRUE(fs::exists(layout));
}

TEST_F(WindowTest, LanguageFromAnotherProgramSwitchesWithoutStoring) {
    CAnalysisApp& app = Start("J8Pro");
    const std::string before = app.Context().m_strLanguage;
    std::string name = "NoSuchLanguage";
    QEL::Win32::COPYDATASTRUCT data;
    data.dwData = 2;
    data.cbData = static_cast<QEL::Win32::DWORD>(name.size() + 1);
    data.lpData = name.data();
    QEL::Win32::SendMessage(app.MainFrame()->Handle(), QEL::Win32::WM_COPYDATA, 0,
                            reinterpret_cast<QEL::Win32::LPARAM>(&data));
    EXPECT_EQ(app.Context().m_strLanguage, before);
    std::string stored;
    QEL::VY7::DAL::CSystemConfigDao(app.AppPath().GetSysDBPath()).GetDefaultLanguage(stored);
    EXPECT_NE(stored, "NoSuchLanguage");
}

TEST_F(WindowTest, NotchOutsideFiftyAndSixtyIsStoredAsFifty) {
    CAnalysisApp& app = Start("J8");
    const fs::path sysDb = app.AppPath().GetSysDBPath();
    for (int stored : {0, 55, 60}) {
        QEL::VY7::DAL::CSystemConfigDao(sysDb).SetDefaultNotchFre(stored);
        const int expected = stored == 60 ? 60 : 50;
        EXPECT_EQ(CAnalysisApp::RepairNotch(sysDb), expected);
        int now = 0;
        QEL::VY7::DAL::CSystemConfigDao(sysDb).GetDefaultNotchFre(now);
        EXPECT_EQ(now, expected);
    }
    EXPECT_EQ(app.Context().m_strNotchFrequency, "50");
}

TEST_F(WindowTest, StudyDialogsDriveTheChoice) {
    CAnalysisApp& app = Start("J8Pro");
    CMessageBoxSink sink(app.LangPack(), nullptr);
    CCaseList cases(app.AppPath(), sink, app.LangPack());
    CCaseSelectionDlg caseDialog(cases);
    EXPECT_EQ(caseDialog.List()->rowCount(), 1);
    // OK without a row: told, stays.
    caseDialog.accept();
    EXPECT_EQ(caseDialog.result(), 0);
    EXPECT_EQ(m_messages.size(), 1u);
    ASSERT_TRUE(caseDialog.SelectCase(m_guid));
    caseDialog.accept();
    EXPECT_EQ(caseDialog.result(), QDialog::Accepted);
    ASSERT_NE(cases.GetChosen(), nullptr);

    CAnalysisChoice choice(app.Context(), app.AppPath(), sink, app.LangPack(), *cases.GetChosen());
    ASSERT_TRUE(choice.Init());
    const fs::path folder = app.Context().m_strPatientFolder;
    // A typed name the check refuses: a message, the dialog stays, nothing is made.
    CNewAnalysisNameDlg nameDialog(sink, folder);
    nameDialog.Edit()->setText(QStringLiteral("bad/name"));
    nameDialog.accept();
    EXPECT_EQ(nameDialog.result(), 0);
    EXPECT_EQ(m_messages.size(), 2u);
    nameDialog.Edit()->setText(QStringLiteral("Default"));
    nameDialog.accept();
    EXPECT_EQ(nameDialog.result(), 0);
    EXPECT_EQ(nameDialog.Edit()->text(), QString());

    COpenAnalysisDlg analysisDialog(choice, [] { return std::optional<std::string>(); });
    ASSERT_EQ(analysisDialog.AnalysisList()->count(), 1);
    analysisDialog.NewAnalysisList()->setCurrentRow(0);
    analysisDialog.accept();
    EXPECT_EQ(analysisDialog.GetResult(), CAnalysisChoice::OkResult::Stay);
    EXPECT_FALSE(fs::exists(folder / "bad"));
    analysisDialog.AnalysisList()->setCurrentRow(0);
    analysisDialog.accept();
    EXPECT_EQ(analysisDialog.GetResult(), CAnalysisChoice::OkResult::Opened);
    EXPECT_EQ(app.Context().m_strAnalysisName, "Default");
}
