// The window over real studies of make-study (run from beside the tests),
// off screen; message boxes answered by a hook.

#include "analysis/app/CAnalysisApp.h"
#include "analysis/app/CChildFrame.h"
#include "analysis/app/CMainFrame.h"
#include "analysis/app/CPlaceholderPane.h"
#include "analysis/app/CStudyDialogs.h"
#include "analysis/panes/CDisplayPages.h"
#include "analysis/panes/CListWnds.h"
#include "analysis/panes/CSettingDialogs.h"
#include "analysis/panes/CSleepStageNavigationBar.h"
#include "analysis/shell/AnalysisMessages.h"
#include "analysis/view/window/CAnalysisView.h"
#include "analysis/view/window/CWorkspaceDialogs.h"
#include "analysis/shell/CAnalysisChoice.h"
#include "analysis/shell/CCaseList.h"
#include "analysis/shell/CStudyDatabase.h"
#include "buffer/CKXBuffer.h"
#include "curve/CKXContainer.h"
#include "curve/CKXCurveStage.h"
#include "platform/ui/CWidgetHandle.h"
#include "reportkit/dialogs/CReportKitDlg.h"
#include "platform/download/CDeviceDataDownloadDlg.h"
#include "platform/ui/CMessageBox.h"
#include "platform/ui/CPropertySheet.h"
#include "platform/ui/CRibbonBar.h"
#include "platform/win32/WindowFunctions.h"
#include "studystore/CSystemConfigDao.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::App;
namespace fs = std::filesystem;

namespace {

// SUITE_BINARY_DIR comes from the build as a macro. Its bin folder serves twice: make-study is
// started from it, and the program under test gets it as its own folder.
const fs::path kBin = fs::path(SUITE_BINARY_DIR) / "bin";

// A data root with one case of the model; its guid. With `scored` the
// night's own stages and events are its scoring.
std::string MakeStudy(const fs::path& root, const char* model, bool scored = false) {
    // The study comes from a separate program, so nothing it sets up in memory reaches the test
    // process. Five minutes at 30 s a page give ten pages, the number that the paging and report
    // tests count on, and the fixed seed makes the night repeatable.
    QProcess process;
    QStringList args = {QStringLiteral("--root"),
                        QString::fromStdString(root.string()),
                        QStringLiteral("--model"),
                        QString::fromLatin1(model),
                        QStringLiteral("--duration"),
                        QStringLiteral("00:05:00"),
                        QStringLiteral("--seed"),
                        QStringLiteral("2"),
                        QStringLiteral("--default-analysis")};
    if (scored)
        args << QStringLiteral("--import-truth");
    process.start(QString::fromStdString((kBin / "make-study").string()), args);
    // A timeout of 60 s, a failed start and a non-zero exit code all end in an empty guid, which
    // the callers test for.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    // The guid is read from the tool's output: the five characters "guid=" are cut off and the
    // rest of the line is the result. Output without such a line gives an empty string too.
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("guid=")))
            return line.mid(5).toStdString();
    return {};
}

// Fixture that gives a test its own data root, its own program object and scripted answers to
// message boxes. Tests call Start for a running program without a study, or Open to have the
// study's Default analysis opened as well.
class WindowTest : public testing::Test {
protected:
    void SetUp() override {
        // Qt reads this variable while QApplication is constructed, so it must be set first. A
        // platform chosen from outside is kept, which lets a developer watch the windows.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Qt allows one application object per process. If one exists already it is used and
        // m_application stays empty; otherwise the fixture owns it for this test.
        if (QApplication::instance() == nullptr)
            m_application = std::make_unique<QApplication>(m_argc, m_argv);
        // Process id and test name together keep tests that run at the same time, or one after
        // another, out of each other's folders.
        m_root = fs::temp_directory_path() / ("app-window-" + std::to_string(::getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed may have left a folder under the same name, since process ids are
        // reused.
        fs::remove_all(m_root);
        // The hook answers in place of a user, as a modal box would otherwise block the test. It
        // reads m_answer at the time of the call, so a test can change the answer between two
        // steps, and it keeps each text in m_messages for later checks.
        QEL::UI::CMessageBox::SetAnswerHook([this](const QEL::UI::MessageBoxRequest& request) {
            m_messages.push_back(request.text);
            return m_answer;
        });
    }
    void TearDown() override {
        // The order matters: the windows go while their files and the answer hook still exist,
        // then the hook goes because it points at this fixture, and last the folder.
        m_app.reset();
        QEL::UI::CMessageBox::SetAnswerHook({});
        fs::remove_all(m_root);
    }

    // The program started over a fresh root with one case of `model`.
    // `connect` fills window slots before the main frame is built.
    CAnalysisApp& Start(const char* model, const std::function<void(WindowHooks&)>& connect = {},
                        bool scored = false) {
        // The study must exist before the program starts, because the case list and the databases
        // are read from this root.
        m_guid = MakeStudy(m_root, model, scored);
        EXPECT_FALSE(m_guid.empty());
        // m_app is assigned before InitInstance runs, so slots called during the start can already
        // use it. The process id in the last argument keeps parallel test runs from sharing that
        // name.
        m_app = std::make_unique<CAnalysisApp>(
            QEL::VY7::Common::CAppPath(kBin, "Analysis", m_root / "data", m_root / "documents", true),
            "AnalysisAppTests-" + std::to_string(::getpid()));
        // The frame's own tests page the plain view; the signal view of the
        // program is kept for the tests that ask for it.
        m_signalView = m_app->Hooks().createView;
        // An empty slot makes the child frame build its plain CReviewView, whose page, messages
        // and last job the tests can read. The program's own factory was saved just before, so
        // that `connect` can put it back.
        m_app->Hooks().createView = {};
        if (connect)
            connect(m_app->Hooks());
        // The text is printed if the start does not end in Run, which names the cause in the test
        // log.
        std::string error;
        EXPECT_EQ(m_app->InitInstance(error), CAnalysisApp::Start::Run) << error;
        return *m_app;
    }
    // Uses the plain view, as no slots are connected. Tests that need slots call Start and then
    // OpenStudy themselves. The frame is not shown here; tests that depend on visibility or real
    // sizes call show() first.
    CAnalysisApp& Open(const char* model) {
        CAnalysisApp& app = Start(model);
        std::string error;
        EXPECT_TRUE(app.OpenStudy(m_guid, "Default", error)) << error;
        return app;
    }

    // QApplication keeps a reference to argc and uses argv for its whole life, so these are
    // members declared ahead of it and not locals of SetUp.
    int m_argc = 1;
    char m_name[20] = "AnalysisAppTests";
    // The closing null pointer follows the convention for argv and is not counted in m_argc.
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_application;
    fs::path m_root;
    // Case written by the last MakeStudy call; it is also the name of the case's folder below the
    // record data directory.
    std::string m_guid;
    // Owned here and not by the test body, so it outlives the locals of a test unless the test
    // resets it. Slots that capture such locals must be cleared, or the program reset, if they
    // could still be called.
    std::unique_ptr<CAnalysisApp> m_app;
    // The program's own createView slot, filled by Start before it calls `connect`.
    std::function<ViewWindow(const WindowServices&, QWidget*)> m_signalView;

    // Shared by the tests of the plain view and the signal view. The two have different classes,
    // so the caller passes a function that reads the position.
    void CheckRibbonPaging(CMainFrame* frame, const std::function<int()>& position);
    // Texts of the message boxes so far, in order. The list grows through the whole test, so
    // counts below are totals unless the test clears it.
    std::vector<std::string> m_messages;
    // Cancel is the default, so a question that a test did not expect is refused and not
    // confirmed.
    QEL::UI::MessageAnswer m_answer = QEL::UI::MessageAnswer::Cancel;
};

} // namespace

TEST_F(WindowTest, J8ProStudyBuildsItsRibbonPanesAndSendsTheJob) {
    CAnalysisApp& app = Open("J8Pro");
    CMainFrame* frame = app.MainFrame();
    EXPECT_EQ(frame->Ribbon()->FindCategoryByTag(TAG_START), nullptr);
    // The loop relies on the category tags running without a gap from TAG_ANALYSIS to TAG_OUTPUT.
    for (int tag = TAG_ANALYSIS; tag <= TAG_OUTPUT; ++tag)
        EXPECT_NE(frame->Ribbon()->FindCategoryByTag(tag), nullptr) << tag;
    EXPECT_NE(frame->Ribbon()->FindByID(ID_TOOL_STRAIGHTEDGE), nullptr);
    EXPECT_EQ(frame->NavigatorCaptionKey(), "Analysis_Dlg_DOCKPANEL_SleepStageNavigatorBar");
    CChildFrame* child = frame->ActiveChild();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->Panes().size(), 6u);
    for (const PaneSpec& spec : child->Panes())
        EXPECT_EQ(dynamic_cast<CPlaceholderPane*>(child->Pane(spec.paneId)), nullptr) << spec.paneId;
    EXPECT_NE(
        dynamic_cast<QEL::VY7::Analysis::Panes::CSleepStageNavigationBar*>(frame->Navigator()->widget()),
        nullptr);
    EXPECT_EQ(app.Context().m_openWindows.size(), 1u);

    // With a study open, the command to open one is off.
    EXPECT_FALSE(frame->IsCommandEnabled(ID_OPEN_STUDY));
    // The program's sheets and dialogs run modally over the open study; the
    // rule sheets open with the panes' display page first.
    namespace Panes = QEL::VY7::Analysis::Panes;
    // Command id to the kind of dialog it opened. A command that opens no dialog leaves its entry
    // out, and the comparison of the whole map then fails.
    std::map<UINT, std::string> ran;
    // The runModal slot gets the dialog but not the command, so the loop below notes the id here
    // before it executes it.
    UINT running = 0;
    // Stands in for the modal loop, which would wait for a user. The dialog is fully built when it
    // arrives, so its class and pages can be examined. The result 0 equals QDialog::Rejected, so
    // the caller sees a dialog that was not accepted.
    app.Hooks().runModal = [&](QDialog& dialog) {
        std::string kind = "other";
        if (dynamic_cast<QEL::Download::CDeviceDataDownloadDlg*>(&dialog) != nullptr)
            kind = "download";
        else if (dynamic_cast<Panes::CDisplayTechnicianMarkerDlg*>(&dialog) != nullptr)
            kind = "marker display";
        else if (dynamic_cast<Panes::CSettingGenralDlg*>(&dialog) != nullptr)
            kind = "general";
        else if (dynamic_cast<Panes::CSettingGeneralWIE*>(&dialog) != nullptr)
            kind = "colours";
        else if (dynamic_cast<Panes::CSettingSysDlg*>(&dialog) != nullptr)
            kind = "system";
        else if (dynamic_cast<QEL::VY7::Analysis::View::CLoadWorkspace*>(&dialog) != nullptr)
            kind = "load workspace";
        else if (dynamic_cast<QEL::VY7::Analysis::View::CSaveAsWorkspaceDlg*>(&dialog) != nullptr)
            kind = "save workspace";
        else if (auto* sheet = dynamic_cast<QEL::UI::CPropertySheet*>(&dialog); sheet != nullptr) {
            // Rule sheets share one class and are told apart by their first page. A sheet without
            // pages gives null here, every cast below gives null as well, and the kind stays the
            // plain "sheet".
            QEL::UI::CPropertyPage* first = sheet->GetPageCount() > 0 ? sheet->GetPage(0) : nullptr;
            kind = dynamic_cast<Panes::CDisSetSleepStagePropertyPage*>(first) != nullptr
                       ? "sheet, stage display"
                   : dynamic_cast<Panes::CEventDisSetPropertyPage*>(first) != nullptr ? "sheet, event display"
                   : dynamic_cast<Panes::CDisplayCharacteristicWavePropertyPage*>(first) != nullptr
                       ? "sheet, wave display"
                       : "sheet";
        }
        ran[running] = kind;
        return 0;
    };
    const std::map<UINT, std::string> expected = {
        {ID_OUTPUT_EDF, "download"},
        {ID_RULES_SLEEP, "sheet, stage display"},
        {ID_RULES_AROUSAL, "sheet, event display"},
        {ID_RULES_CHARWAVE, "sheet, wave display"},
        {ID_MARKER_DISPLAY, "marker display"},
        {ID_GENERAL_SETTING, "general"},
        {ID_WINDOW_COLOUR, "colours"},
        {ID_SYSTEM_SETTING, "system"},
        {ID_LOAD_WORKSPACE, "load workspace"},
        {ID_SAVE_WORKSPACE, "save workspace"},
    };
    // Each command is checked as enabled before it runs, so a disabled one is reported apart from
    // one that opens the wrong dialog.
    for (const auto& [id, kind] : expected) {
        EXPECT_TRUE(frame->IsCommandEnabled(id)) << id;
        running = id;
        EXPECT_TRUE(frame->Execute(id)) << id;
    }
    EXPECT_EQ(ran, expected);
    // The slot refers to locals of this test, while the program lives on until TearDown. Clearing
    // it keeps a later dialog from writing to variables that are gone.
    app.Hooks().runModal = {};
    EXPECT_TRUE(frame->IsCommandEnabled(ID_REPORT));

    // The event pane starts folded away; its toggle shows it.
    EXPECT_TRUE(child->PaneDock(PANE_EVENT)->isHidden());
    EXPECT_TRUE(frame->Execute(ID_PANE_EVENT));
    // isHidden reads the dock's own state, so the check does not depend on the frame itself being
    // on screen, as isVisible would.
    EXPECT_FALSE(child->PaneDock(PANE_EVENT)->isHidden());

    // The two box commands toggle their boxes, and the start command gathers the boxes into a job
    // for the view. Snore and spindle therefore arrive as 1, while bad data, left unticked,
    // arrives as 0.
    EXPECT_TRUE(frame->Execute(ID_CHECK_SNORE));
    EXPECT_TRUE(frame->Execute(ID_CHECK_SPINDLE));
    EXPECT_TRUE(frame->Execute(ID_START_AUTO_ANALYSIS));
    // Stops here if no job was sent, since the lines below read the optional's content.
    ASSERT_TRUE(child->View()->LastJob().has_value());
    EXPECT_EQ(child->View()->LastJob()->bSnore, 1);
    EXPECT_EQ(child->View()->LastJob()->bJudgeSpindle, 1);
    EXPECT_EQ(child->View()->LastJob()->bBadData, 0);

    EXPECT_TRUE(frame->Execute(ID_TOOL_MAGNIFIER));
    // The frame passes tools on to the view as messages, and the plain view records them in order.
    // The newest entry is therefore the one from the command just run, and this first press
    // carries 1.
    EXPECT_EQ(child->View()->Messages().back().message, UWM_TOOL_MAGNIFIER);
    EXPECT_EQ(child->View()->Messages().back().lParam, 1);
}

// A study opened through the main frame as the program does it: the signal
// view's load reaches the main frame's navigator (its scale and the night's
// stages), the panes start at their sizes, and every pane is either on
// screen or has its tab on the window's edge, which brings it back.
TEST_F(WindowTest, AStudyOpensWholeWithNavigatorPaneSizesAndEdgeTabs) {
    // The connect function puts the program's own view back after Start removed it. The last
    // argument imports the night's own stages and events as its scoring; the check on drawn stages
    // further down needs them.
    CAnalysisApp& app = Start(
        "J8Pro", [this](WindowHooks& hooks) { hooks.createView = m_signalView; }, true);
    CMainFrame* frame = app.MainFrame();
    // A fixed frame size, so that the pane sizes checked below are possible and do not depend on
    // the screen. The frame must be shown before isVisible can be true for anything in it.
    frame->resize(1600, 1000);
    frame->show();
    std::string error;
    ASSERT_TRUE(app.OpenStudy(m_guid, "Default", error)) << error;
    // The layout settles over a few turns of the event loop, the navigator
    // once its set-up message came.
    auto* bar =
        dynamic_cast<QEL::VY7::Analysis::Panes::CSleepStageNavigationBar*>(frame->Navigator()->widget());
    ASSERT_NE(bar, nullptr);
    (void)QTest::qWaitFor([&] { return !bar->Navigator().StageTypes().empty(); }, 60000);
    // The wait above ends as soon as the stage types arrive or after 60 s; its result is dropped
    // because the expectations below report a missing set-up with a clearer text. These 100 ms
    // more let the layout come to rest.
    QTest::qWait(100);
    EXPECT_TRUE(frame->Navigator()->isVisible());
    EXPECT_FALSE(bar->Navigator().StageTypes().empty()) << "the navigator got its set-up message";
    ASSERT_NE(bar->Navigator().StageCurve(), nullptr);
    EXPECT_GE(bar->Navigator().StageCurve()->GetScales().size(), 5u);
    const auto& stages = bar->Navigator().Container().GetStages();
    EXPECT_TRUE(std::any_of(stages.begin(), stages.end(), [](const auto& stage) {
        return stage.GetStage() >= 0x200;
    })) << "the night's stages are drawn";

    CChildFrame* child = frame->ActiveChild();
    ASSERT_NE(child, nullptr);
    const QWidget* video = child->Pane(PANE_VIDEO);
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(video->isVisible());
    // A little under the wanted 200, to leave room for frame and separator widths.
    EXPECT_GE(video->width(), 190);
    // The dock's 200 x 200 less its title bar.
    EXPECT_GE(video->height(), 160) << "the video pane starts 200 x 200, not as a bare title";
    EXPECT_LE(video->height(), 200);
    EXPECT_GE(child->Pane(PANE_PROPERTIES)->height(), 250);

    // Folded-away panes wait on the edge; none is lost.
    const auto lost = [&] {
        // Collects the panes that are not in exactly one place. A pane counts as shown with more
        // than 40 px of content height, so one squeezed to its title bar does not pass. Equal
        // flags mean neither place or both: a visible dock 10 px high without a tab gives false
        // and false and is reported, and so is a shown pane that still has its tab.
        std::vector<UINT> panes;
        const std::vector<QDockWidget*> tabbed = child->EdgeTabbedDocks();
        for (const PaneSpec& spec : child->Panes()) {
            QDockWidget* dock = child->PaneDock(spec.paneId);
            const bool shown = dock->isVisible() && dock->widget()->height() > 40;
            const bool onEdge = std::find(tabbed.begin(), tabbed.end(), dock) != tabbed.end();
            if (shown == onEdge)
                panes.push_back(spec.paneId);
        }
        return panes;
    };
    EXPECT_EQ(lost(), std::vector<UINT>{});
    // Four of the six panes start as tabs; the video and properties panes measured above are the
    // two on screen.
    EXPECT_EQ(child->EdgeTabbedDocks().size(), 4u) << "events, markers, trends and HRV start folded away";

    // The trend pane comes up 600 px high, as far as the window leaves the
    // view its room; not as a bare title bar.
    EXPECT_TRUE(frame->Execute(ID_PANE_TREND));
    // The dock's new size is applied by layout events, so they must run before the height is read.
    QApplication::processEvents();
    // The bound follows the window: with a child 900 px high it is min(550, 450) = 450, and from
    // 1100 px upwards it stays at 550.
    EXPECT_GE(child->Pane(PANE_TREND)->height(), std::min(550, child->height() / 2));
    EXPECT_EQ(lost(), std::vector<UINT>{});

    // A click on an edge tab shows its pane, and the tab goes.
    auto* right = child->findChild<QTabBar*>(QStringLiteral("edge-right"));
    // The tab bar is found by its object name, so renaming it in the child frame breaks this
    // lookup.
    ASSERT_NE(right, nullptr);
    ASSERT_GT(right->count(), 0);
    // Tab data holds the pointer to the dock. It is read before the click, because the click
    // removes the tab and index 0 may then belong to another pane.
    auto* first = qvariant_cast<QDockWidget*>(right->tabData(0));
    QTest::mouseClick(right, Qt::LeftButton, {}, right->tabRect(0).center());
    QApplication::processEvents();
    EXPECT_TRUE(first->isVisible());
    EXPECT_GE(first->widget()->width(), 200);
    EXPECT_EQ(lost(), std::vector<UINT>{});
    const std::vector<QDockWidget*> tabbed = child->EdgeTabbedDocks();
    // The list is fetched afresh after the click; the one taken inside `lost` describes an earlier
    // moment.
    EXPECT_EQ(std::find(tabbed.begin(), tabbed.end(), first), tabbed.end());
}

TEST_F(WindowTest, Rq600AGetsNoVideoOrHrvPane) {
    CAnalysisApp& app = Open("RQ600A");
    CMainFrame* frame = app.MainFrame();
    CChildFrame* child = frame->ActiveChild();
    ASSERT_NE(child, nullptr);
    // The study tool takes the name without a hyphen, while the context holds the spelling with
    // one, which is also the spelling that the ribbon layout uses.
    EXPECT_EQ(app.Context().m_strDeviceModel, "RQ-600A");
    EXPECT_EQ(child->Pane(PANE_VIDEO), nullptr);
    EXPECT_EQ(child->Pane(PANE_HRV), nullptr);
    EXPECT_NE(child->Pane(PANE_PROPERTIES), nullptr);
    EXPECT_EQ(frame->Ribbon()->FindByID(ID_PANE_VIDEO), nullptr);
    EXPECT_EQ(frame->Ribbon()->FindByID(ID_PANE_HRV), nullptr);
    EXPECT_EQ(frame->Ribbon()->FindByID(ID_TOOL_CALLIPERS), nullptr);
    // Execute reports false for this pane command, which the model's ribbon does not carry.
    EXPECT_FALSE(frame->Execute(ID_PANE_VIDEO));
}

TEST_F(WindowTest, ForwardTurningStopsAtTheEndOfTheNight) {
    CAnalysisApp& app = Open("J8Pro");
    // Set before the command that starts the turning, so that the pages turn by whole screens.
    app.Context().m_nAutoForwardByScreen = 1;
    CMainFrame* frame = app.MainFrame();
    ASSERT_TRUE(frame->Execute(ID_AUTO_FORWARD));
    EXPECT_TRUE(frame->Commands().IsAutoForward());
    EXPECT_FALSE(frame->IsCommandEnabled(ID_NEXT_SCREEN));
    // Ticks of timer 1073 as the loop delivers them; 5 minutes at 30 s a page.
    for (int tick = 0; tick < 20 && frame->Commands().IsAutoForward(); ++tick)
        QEL::Win32::SendMessage(frame->Handle(), QEL::Win32::WM_TIMER, TIMER_AUTO_FORWARD, 0);
    EXPECT_FALSE(frame->Commands().IsAutoForward());
    // At the last page there is nowhere further to turn, so forward turning is off while backward
    // turning is offered.
    EXPECT_FALSE(frame->IsCommandEnabled(ID_AUTO_FORWARD));
    EXPECT_TRUE(frame->IsCommandEnabled(ID_AUTO_BACKWARD));
    // The page command was locked by the turning and not by the position, so it comes back
    // although the last page is showing.
    EXPECT_TRUE(frame->IsCommandEnabled(ID_NEXT_SCREEN));
    // 300 s of night less one page of 30 s.
    EXPECT_EQ(frame->ActiveChild()->View()->Page().position, 270);
}

TEST_F(WindowTest, ClosingAsksAndCancelKeepsEverything) {
    CAnalysisApp& app = Open("J8");
    CMainFrame* frame = app.MainFrame();
    const fs::path layout = m_root / "config" / "Analysis-layout.ini";
    // The file lies below this test's root, so no layout of the developer's own is written over.
    // Its existence later tells whether the close went through.
    frame->SetLayoutFile(layout);
    frame->show();
    m_answer = QEL::UI::MessageAnswer::Cancel;
    // close() returns false when the window refuses. The one message proves that the user was
    // asked, and the missing file that the layout is saved after the answer and not before it.
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(m_messages.size(), 1u);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(fs::exists(layout));
    // The review window has no close: its caption and tab do nothing.
    CChildFrame* child = frame->ActiveChild();
    EXPECT_FALSE(child->close());
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 1);
    // The hook reads this member at the next question, so the same frame now gets the other
    // answer.
    m_answer = QEL::UI::MessageAnswer::Ok;
    EXPECT_TRUE(frame->close());
    EXPECT_TRUE(fs::exists(layout));
}

TEST_F(WindowTest, LanguageFromAnotherProgramSwitchesWithoutStoring) {
    CAnalysisApp& app = Start("J8Pro");
    // Taken after the start, so it is the language that the program really loaded, whatever that
    // is.
    const std::string before = app.Context().m_strLanguage;
    std::string name = "NoSuchLanguage";
    QEL::Win32::COPYDATASTRUCT data;
    data.dwData = 2;
    // The size counts the closing zero: 14 characters and 1 make 15 bytes.
    data.cbData = static_cast<QEL::Win32::DWORD>(name.size() + 1);
    data.lpData = name.data();
    // The message is handled before SendMessage returns. That is why a pointer to local data is
    // enough, and why the context can be checked on the next line.
    QEL::Win32::SendMessage(app.MainFrame()->Handle(), QEL::Win32::WM_COPYDATA, 0,
                            reinterpret_cast<QEL::Win32::LPARAM>(&data));
    EXPECT_EQ(app.Context().m_strLanguage, before);
    std::string stored;
    // Read from the system database through a new object, so the check sees what was stored and
    // not what the program holds in memory.
    QEL::VY7::DAL::CSystemConfigDao(app.AppPath().GetSysDBPath()).GetDefaultLanguage(stored);
    EXPECT_NE(stored, "NoSuchLanguage");
}

TEST_F(WindowTest, NotchOutsideFiftyAndSixtyIsStoredAsFifty) {
    CAnalysisApp& app = Start("J8");
    const fs::path sysDb = app.AppPath().GetSysDBPath();
    // 0 and 55 both become 50, while 60 is kept. The returned value and the stored one are checked
    // separately, as the function has to do both.
    for (int stored : {0, 55, 60}) {
        QEL::VY7::DAL::CSystemConfigDao(sysDb).SetDefaultNotchFre(stored);
        const int expected = stored == 60 ? 60 : 50;
        EXPECT_EQ(CAnalysisApp::RepairNotch(sysDb), expected);
        int now = 0;
        QEL::VY7::DAL::CSystemConfigDao(sysDb).GetDefaultNotchFre(now);
        EXPECT_EQ(now, expected);
    }
    // The context keeps what the start gave it: the last round left 60 in the database, and the
    // text here is still 50.
    EXPECT_EQ(app.Context().m_strNotchFrequency, "50");
}

TEST_F(WindowTest, StudyDialogsDriveTheChoice) {
    CAnalysisApp& app = Start("J8Pro");
    // Messages of the dialogs go through this sink to the answer hook, which is how m_messages can
    // count them.
    CMessageBoxSink sink(app.LangPack(), nullptr);
    // The dialog works on this list and leaves the chosen case in it; the analysis choice further
    // down is built from that case, so the list is declared first and outlives both.
    CCaseList cases(app.AppPath(), sink, app.LangPack());
    CCaseSelectionDlg caseDialog(cases);
    EXPECT_EQ(caseDialog.List()->rowCount(), 1);
    // The four status columns are headed by a picture, each named in its tooltip.
    const QAbstractItemModel* model = caseDialog.List()->model();
    const char* const tips[] = {"Analysed", "Report written", "Exported as EDF", "Video recorded"};
    for (int column = 0; column < 4; ++column) {
        const QIcon picture = model->headerData(column, Qt::Horizontal, Qt::DecorationRole).value<QIcon>();
        // An icon that could not be loaded gives a null pixmap, so this finds a missing picture
        // and not just a missing header.
        EXPECT_FALSE(picture.pixmap(16, 16).isNull()) << "column " << column;
        EXPECT_EQ(model->headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString(),
                  QString::fromLatin1(tips[column]));
    }
    // OK without a row: told, stays.
    caseDialog.accept();
    // A refused accept leaves the result at its starting value 0, while a dialog that closes with
    // OK gives QDialog::Accepted.
    EXPECT_EQ(caseDialog.result(), 0);
    EXPECT_EQ(m_messages.size(), 1u);
    ASSERT_TRUE(caseDialog.SelectCase(m_guid));
    caseDialog.accept();
    EXPECT_EQ(caseDialog.result(), QDialog::Accepted);
    ASSERT_NE(cases.GetChosen(), nullptr);

    // Built from the case accepted above, so the order is fixed: choose a case, initialise the
    // choice, then read the patient folder, which the context offers afterwards.
    CAnalysisChoice choice(app.Context(), app.AppPath(), sink, app.LangPack(), *cases.GetChosen());
    ASSERT_TRUE(choice.Init());
    const fs::path folder = app.Context().m_strPatientFolder;
    // A typed name the check refuses: a message, the dialog stays, nothing is made.
    CNewAnalysisNameDlg nameDialog(sink, folder);
    nameDialog.Edit()->setText(QStringLiteral("bad/name"));
    nameDialog.accept();
    EXPECT_EQ(nameDialog.result(), 0);
    EXPECT_EQ(m_messages.size(), 2u);
    // Default is the name of the analysis that the study already has. It is refused as well, and
    // the edit is emptied for another try.
    nameDialog.Edit()->setText(QStringLiteral("Default"));
    nameDialog.accept();
    EXPECT_EQ(nameDialog.result(), 0);
    EXPECT_EQ(nameDialog.Edit()->text(), QString());

    // The function passed here takes the place of asking for a name. It returns no name, as if the
    // user had cancelled.
    COpenAnalysisDlg analysisDialog(choice, [] { return std::optional<std::string>(); });
    ASSERT_EQ(analysisDialog.AnalysisList()->count(), 1);
    analysisDialog.NewAnalysisList()->setCurrentRow(0);
    analysisDialog.accept();
    // A row of the new-analysis list is selected and no name comes back, so OK changes nothing and
    // the dialog stays open.
    EXPECT_EQ(analysisDialog.GetResult(), CAnalysisChoice::OkResult::Stay);
    // Taken as a path, "bad/name" would create a folder "bad" inside the patient folder; its
    // absence shows that the refused name reached no file operation.
    EXPECT_FALSE(fs::exists(folder / "bad"));
    analysisDialog.AnalysisList()->setCurrentRow(0);
    analysisDialog.accept();
    EXPECT_EQ(analysisDialog.GetResult(), CAnalysisChoice::OkResult::Opened);
    EXPECT_EQ(app.Context().m_strAnalysisName, "Default");
}

// Databases another user of a shared data root replaced: the start names a
// FIFO as the system database's journal, the case dialog lists no case whose
// personal database is refused and says which, and opening a refused case or
// analysis fails at once naming the file, with no study opened.
TEST_F(WindowTest, ARefusedDatabaseIsNamedAndNothingOfItOpens) {
    // Start is not used here, because the FIFO must be in place between making the study and
    // starting the program.
    m_guid = MakeStudy(m_root, "J8");
    ASSERT_FALSE(m_guid.empty());
    const QEL::VY7::Common::CAppPath paths(kBin, "Analysis", m_root / "data", m_root / "documents", true);
    // Both program objects of this test use the same name, so the first must be gone before the
    // second starts.
    const std::string lock = "AnalysisAppTests-" + std::to_string(::getpid());
    const fs::path sysJournal = paths.GetSysDBPath().string() + "-journal";
    // Opening a FIFO for reading waits until someone writes to it. A program that opened the
    // journal without looking at its type first would hang here and not fail.
    ASSERT_EQ(::mkfifo(sysJournal.c_str(), 0666), 0);
    {
        // The inner block ends the life of the refused program before the next one is built.
        CAnalysisApp refused(paths, lock);
        std::string error;
        EXPECT_EQ(refused.InitInstance(error), CAnalysisApp::Start::Failed);
        EXPECT_NE(error.find(sysJournal.string() + " is not a plain file (a FIFO)"), std::string::npos)
            << error;
    }
    // Without the FIFO the same paths must start normally, which shows that the failed start left
    // nothing behind that blocks the next.
    fs::remove(sysJournal);

    m_app = std::make_unique<CAnalysisApp>(paths, lock);
    std::string error;
    ASSERT_EQ(m_app->InitInstance(error), CAnalysisApp::Start::Run) << error;
    // The case's folder carries its guid as its name.
    const fs::path record = m_app->AppPath().GetDefaultRecordDataDir() / m_guid;
    const fs::path journal = record / "PersonalDB-journal";
    // Made after the start, so the system database opens normally and the case's own database is
    // the one refused.
    ASSERT_EQ(::mkfifo(journal.c_str(), 0666), 0);
    const std::string fifo = journal.string() + " is not a plain file (a FIFO)";
    {
        CMessageBoxSink sink(m_app->LangPack(), nullptr);
        CCaseList cases(m_app->AppPath(), sink, m_app->LangPack());
        CCaseSelectionDlg caseDialog(cases);
        // The case is left out of the list and reported in a single message, which joins the guid
        // with the file and the reason.
        EXPECT_EQ(caseDialog.List()->rowCount(), 0);
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_NE(m_messages[0].find(m_guid + ": " + fifo), std::string::npos) << m_messages[0];
        EXPECT_NE(m_messages[0].find("These studies are not listed"), std::string::npos) << m_messages[0];
    }
    EXPECT_FALSE(m_app->OpenStudy(m_guid, "Default", error));
    // Opening the study directly, without the dialog, gives the same reason in the error text. The
    // FIFO is still there, so this also shows that the call returns and does not wait on it.
    EXPECT_EQ(error, "the case " + m_guid + " is not listed: " + fifo);
    fs::remove(journal);

    // Its own database under a second name.
    const fs::path analysis = record / "Default" / "SingleAnalysis";
    // A hard link raises the link count of the analysis file itself, so the file is refused under
    // its proper name although its content is unchanged.
    fs::create_hard_link(analysis, record / "Default" / "Second");
    // The steps above have left messages behind; the count below is for the linked analysis alone.
    m_messages.clear();
    EXPECT_FALSE(m_app->OpenStudy(m_guid, "Default", error));
    EXPECT_EQ(error, "the analysis Default was not opened: " + analysis.string() +
                         " has more than one name (a hard link)");
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].find("This analysis cannot be opened"), std::string::npos) << m_messages[0];
    // The refusal comes before any state is set: no analysis name in the context and no review
    // window in the frame.
    EXPECT_TRUE(m_app->Context().m_strAnalysisName.empty());
    EXPECT_TRUE(m_app->MainFrame()->MdiArea()->subWindowList().isEmpty());
    // Removing the second name brings the link count back to one, and the same call then succeeds
    // in the same running program.
    fs::remove(record / "Default" / "Second");
    EXPECT_TRUE(m_app->OpenStudy(m_guid, "Default", error)) << error;
}

namespace {

// One row of the report test: what the analysis database holds, and the time range in milliseconds
// that the report dialog must receive.
struct ReportCase {
    const char* name;
    const char* rangeRow; // flag, start epoch, end epoch; null: no row
    bool lightsMarkers;   // lights off and on at 95,500 ms
    std::uint32_t start;  // 0xFFFFFFFF: the recording's own start
    std::uint32_t end;    // 0xFFFFFFFF: the recording's own end
};

// Marks a bound that is known only once the recording has been read. Zero would not do, as it is a
// real start time in one of the cases.
constexpr std::uint32_t kOwn = 0xFFFFFFFFu;

} // namespace

TEST_F(WindowTest, ReportOpensOverTheAnalysedWindow) {
    CAnalysisApp& app = Open("J8Pro");
    CMainFrame* frame = app.MainFrame();
    AnalysisContext& context = app.Context();
    // The recording's own extent: its third and last stored second less 2 s.
    QEL::VY7::Buffer::CKXBuffer recording(10, 1, 0);
    ASSERT_EQ(recording.Open(context.m_strRawDataPath, QEL::VY7::Buffer::CKXBuffer::kModeRead, nullptr, 0),
              1);
    int count = 0;
    // The array belongs to the buffer, so the values needed are copied into ownStart and ownEnd
    // before the buffer is closed.
    const int* times = recording.GetDeviceTime(count);
    // The third entry is read below, so fewer than three stored times must end the test here.
    ASSERT_GE(count, 3);
    const auto ownStart = static_cast<std::uint32_t>(times[2] - 2000);
    const auto ownEnd = static_cast<std::uint32_t>(times[count - 1] - 2000);
    recording.Close();

    // One pair for each report dialog that opened, so the size of the list also shows whether a
    // dialog came at all.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> shown;
    std::string device;
    // The dialog is examined and not shown. Its range has been set by the time it reaches this
    // slot.
    app.Hooks().runModal = [&](QDialog& dialog) {
        auto* report = dynamic_cast<QEL::VY7::Report::CReportKitDlg*>(&dialog);
        EXPECT_NE(report, nullptr);
        if (report != nullptr)
            shown.emplace_back(report->GetStartTime(), report->GetEndTime());
        return 0;
    };
    // An epoch is 30,000 ms. Epochs 1 to 5 run from (1 - 1) x 30,000 = 0 to 5 x 30,000 = 150,000,
    // and a start at epoch 2 gives 30,000. Epoch 900 lies past the ten of this night, so the end
    // falls back to the recording's own. Lights markers at 95,500 widen to the epoch around them,
    // 90,000 to 120,000. They count only when a range row exists with its flag at 0: the first
    // case has markers but no row and gets the whole recording.
    const ReportCase cases[] = {
        {"no range row", nullptr, true, kOwn, kOwn},
        {"user epochs", "1, 1, 5", true, 0, 150000},
        {"user epochs past the end", "1, 2, 900", false, 30000, kOwn},
        {"lights markers", "0, 0, 0", true, 90000, 120000},
        {"no markers", "0, 0, 0", false, kOwn, kOwn},
    };
    const fs::path analysis = context.m_strPatientFolder / context.m_strAnalysisName;
    for (const ReportCase& c : cases) {
        {
            // The block closes the database before the report command runs, so the program reads
            // finished rows.
            CStudyDatabase db;
            ASSERT_EQ(db.OpenAnalysisDb(analysis), 1);
            // Both tables are emptied for each case, or the rows of the case before would decide
            // the range.
            ASSERT_EQ(db.ExecuteSql("DELETE FROM IniParametersTable"), 1);
            ASSERT_EQ(db.ExecuteSql("DELETE FROM TechnicianMarkerLogTable"), 1);
            if (c.rangeRow != nullptr) {
                ASSERT_EQ(db.ExecuteSql(std::string("INSERT INTO IniParametersTable VALUES (") + c.rangeRow +
                                        ", -1)"),
                          1);
            }
            if (c.lightsMarkers) {
                // Both markers carry the same time, so the start must be rounded down and the end
                // up for a range of one whole epoch to come out.
                ASSERT_EQ(db.ExecuteSql("INSERT INTO TechnicianMarkerLogTable VALUES (1, 95500, 102, 0, -1), "
                                        "(2, 95500, 101, 0, -1)"),
                          1);
            }
        }
        shown.clear();
        EXPECT_TRUE(frame->Execute(ID_REPORT)) << c.name;
        // Stops before shown[0] is read if no dialog came, and also catches a second one.
        ASSERT_EQ(shown.size(), 1u) << c.name;
        EXPECT_EQ(shown[0].first, c.start == kOwn ? ownStart : c.start) << c.name;
        EXPECT_EQ(shown[0].second, c.end == kOwn ? ownEnd : c.end) << c.name;
    }
    // None of the five cases raised a message; the count of one at the end of the test depends on
    // this.
    EXPECT_TRUE(m_messages.empty());
    // The report library works on this study from now on.
    EXPECT_EQ(app.AppPath().GetUsrDataDir(), context.m_strPatientFolder);

    // A recording that cannot be read: told, and no dialog.
    shown.clear();
    context.m_strRawDataPath = m_root / "no-such-recording";
    // The command still counts as handled although no report opens; the user learns of it through
    // the message.
    EXPECT_TRUE(frame->Execute(ID_REPORT));
    EXPECT_TRUE(shown.empty());
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], QEL::LANGPACK::Tr("REPORT_ID_TIP_ENABLE_GET_LIGHT"));
}

TEST_F(WindowTest, ConnectedWindowsAreReachedWithTheirArguments) {
    // The slots write to these locals, so they are declared ahead of the program's start and must
    // outlive its windows.
    std::vector<std::pair<UINT, std::string>> sheets;
    std::vector<UINT> dialogs;
    std::vector<std::string> calls;
    QEL::Win32::HWND loadView = nullptr;
    fs::path edfFolder;
    std::vector<UINT> viewMessages;
    // The slots are filled before the main frame is built, as Start calls this ahead of
    // InitInstance. Changing the order there would leave the program with its own windows.
    const auto connect = [&](WindowHooks& hooks) {
        hooks.openRuleSheet = [&](UINT id, const std::string& prefix, QWidget* owner) {
            // Rule sheets must have the main frame as their owner. m_app is already set whenever
            // this runs.
            EXPECT_EQ(owner, m_app->MainFrame());
            sheets.emplace_back(id, prefix);
            return 1;
        };
        hooks.openSettingsDialog = [&](UINT id, QWidget*) {
            dialogs.push_back(id);
            return 1;
        };
        hooks.loadWorkspace = [&](QWidget*, QEL::Win32::HWND view) { loadView = view; };
        hooks.saveWorkspace = [&](QWidget*) { calls.push_back("save"); };
        hooks.outputEdf = [&](const fs::path& folder, QWidget*) { edfFolder = folder; };
        // The event pane and the navigator from their library; a view of its own
        // that records what the frame sends it.
        hooks.createPane = [&](UINT paneId, const WindowServices& services, QWidget* parent) -> QWidget* {
            // Panes are created after the view, so each of them can be given its handle.
            EXPECT_NE(services.view, nullptr);
            // Null hands this pane back to the program, which then builds its own.
            if (paneId != PANE_EVENT)
                return nullptr;
            // Created with the given parent, so Qt deletes it together with the child frame.
            auto* pane = new QLabel(QStringLiteral("events"), parent);
            pane->setObjectName(QStringLiteral("connected-events"));
            return pane;
        };
        hooks.createNavigator = [&](const WindowServices&, QWidget* parent) -> QWidget* {
            auto* navigator = new QLabel(QStringLiteral("navigator"), parent);
            navigator->setObjectName(QStringLiteral("connected-navigator"));
            return navigator;
        };
        hooks.createView = [&](const WindowServices& services, QWidget* parent) {
            auto* view = new QWidget(parent);
            // Attaching gives the plain widget a window handle and a message function. That is
            // what lets the frame send messages to a view whose class it does not know.
            QEL::UI::CWidgetHandle::Attach(view, services.loop,
                                           [&](QEL::Win32::HWND, UINT message, QEL::Win32::WPARAM,
                                               QEL::Win32::LPARAM) -> QEL::Win32::LRESULT {
                                               viewMessages.push_back(message);
                                               return 0;
                                           });
            // The two empty members leave the frame without what it needs beyond the widget
            // itself, and the print commands checked further down stay off.
            return ViewWindow{view, {}, {}};
        };
    };
    CAnalysisApp& app = Start("J8Pro", connect);
    std::string error;
    ASSERT_TRUE(app.OpenStudy(m_guid, "Default", error)) << error;
    CMainFrame* frame = app.MainFrame();
    EXPECT_EQ(frame->Navigator()->widget()->objectName(), QStringLiteral("connected-navigator"));
    CChildFrame* child = frame->ActiveChild();
    ASSERT_NE(child, nullptr);
    // View() gives the plain CReviewView, so it is null for a view that came from a slot;
    // ViewHandle() still reaches that one.
    EXPECT_EQ(child->View(), nullptr);
    EXPECT_EQ(child->Pane(PANE_EVENT)->objectName(), QStringLiteral("connected-events"));
    // A pane the slot leaves alone is the program's own.
    EXPECT_NE(dynamic_cast<QEL::VY7::Analysis::Panes::CHRVWnd*>(child->Pane(PANE_HRV)), nullptr);

    for (UINT id : {ID_RULES_SLEEP, ID_RULES_RESP, ID_RULES_CHARWAVE, ID_RULES_BADDATA})
        EXPECT_TRUE(frame->Execute(id)) << id;
    // Comparing the whole list checks the commands, their order, the prefix passed with each and
    // that no sheet opened twice.
    EXPECT_EQ(sheets,
              (std::vector<std::pair<UINT, std::string>>{{ID_RULES_SLEEP, ""},
                                                         {ID_RULES_RESP, "RESPIRATION_EVENT_SUBTYPE_"},
                                                         {ID_RULES_CHARWAVE, ""},
                                                         {ID_RULES_BADDATA, "BADDATA_EVENT_SUBTYPE_"}}));
    for (UINT id : {ID_MARKER_DISPLAY, ID_GENERAL_SETTING, ID_WINDOW_COLOUR, ID_SYSTEM_SETTING})
        EXPECT_TRUE(frame->Execute(id)) << id;
    EXPECT_EQ(dialogs, (std::vector<UINT>{ID_MARKER_DISPLAY, ID_GENERAL_SETTING, ID_WINDOW_COLOUR,
                                          ID_SYSTEM_SETTING}));
    EXPECT_TRUE(frame->Execute(ID_LOAD_WORKSPACE));
    // The workspace is loaded into the view's window and not into the frame, so the handle must be
    // that of the child's view.
    EXPECT_EQ(loadView, child->ViewHandle());
    EXPECT_TRUE(frame->Execute(ID_SAVE_WORKSPACE));
    EXPECT_EQ(calls, std::vector<std::string>{"save"});
    EXPECT_TRUE(frame->Execute(ID_OUTPUT_EDF));
    // The export starts from the recording's path in the context.
    EXPECT_EQ(edfFolder, app.Context().m_strRawDataPath);

    // The frame's messages go to the connected view; it cannot print.
    EXPECT_TRUE(frame->Execute(ID_TOOL_CALLIPERS));
    ASSERT_FALSE(viewMessages.empty());
    // The newest message is the one from the command just run; earlier ones may have come from
    // opening the study.
    EXPECT_EQ(viewMessages.back(), UWM_TOOL_CALLIPERS);
    EXPECT_FALSE(frame->IsCommandEnabled(ID_PRINT));
    EXPECT_FALSE(frame->IsCommandEnabled(ID_PRINT_PREVIEW));

    // While pages turn, the rule sheets and the workspaces wait; the window
    // colours stay available.
    ASSERT_TRUE(frame->Execute(ID_AUTO_FORWARD));
    EXPECT_FALSE(frame->IsCommandEnabled(ID_RULES_RESP));
    EXPECT_FALSE(frame->IsCommandEnabled(ID_LOAD_WORKSPACE));
    EXPECT_TRUE(frame->IsCommandEnabled(ID_WINDOW_COLOUR));
    EXPECT_TRUE(frame->IsCommandEnabled(ID_OUTPUT_EDF));
    // The same command switches the turning off again, so no timer is running while the windows
    // are destroyed.
    ASSERT_TRUE(frame->Execute(ID_AUTO_FORWARD));
    // The windows go before the records their slots write to.
    m_app.reset();
}

TEST_F(WindowTest, DownloadLibraryIsSetUpBeforeTheReportLibrary) {
    // Start returns after the slot has run, so the pointers are kept here and compared afterwards.
    QEL::LANGPACK::CQelLangPack* givenTexts = nullptr;
    QEL::VY7::Common::CAppPath* givenPath = nullptr;
    CAnalysisApp& app = Start("J8", [&](WindowHooks& hooks) {
        hooks.initDownloadModule = [&](QEL::LANGPACK::CQelLangPack* texts, QEL::VY7::Common::CAppPath* path) {
            givenTexts = texts;
            givenPath = path;
            // The language is loaded by then.
            EXPECT_FALSE(m_app->Context().m_strLanguage.empty());
        };
    });
    // Addresses are compared, so the library must get the program's own objects and not copies of
    // them.
    EXPECT_EQ(givenTexts, &app.LangPack());
    EXPECT_EQ(givenPath, &app.AppPath());
}

TEST_F(WindowTest, PagePrintsAndPreviewsInLandscape) {
    CAnalysisApp& app = Open("J8Pro");
    CMainFrame* frame = app.MainFrame();
    frame->resize(1200, 800);
    frame->show();
    const fs::path pdf = m_root / "page.pdf";
    int asked = 0;
    // Takes the place of the printer dialog and directs the output to a file. The counter covers
    // three prints in this test: the first goes ahead, the second is cancelled and the third goes
    // ahead.
    app.Hooks().choosePrinter = [&](QPrinter& printer, QWidget*) {
        ++asked;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        return asked != 2; // the second time the user cancels
    };
    ASSERT_TRUE(frame->Execute(ID_PRINT));
    QFile file(QString::fromStdString(pdf.string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A PDF file starts with this mark, so the check tells real printer output from an empty or
    // partial file.
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));
    file.close();
    // Removed so that the file's existence can show later whether the cancelled print wrote
    // anything.
    fs::remove(pdf);

    // The preview replaces the review windows and brings its own category.
    EXPECT_EQ(frame->PrintPreview(), nullptr);
    // The preview's own commands are off while no preview is open.
    EXPECT_FALSE(frame->IsCommandEnabled(ID_PREVIEW_ZOOM_IN));
    ASSERT_TRUE(frame->Execute(ID_PRINT_PREVIEW));
    QPrintPreviewWidget* preview = frame->PrintPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->orientation(), QPageLayout::Landscape);
    EXPECT_EQ(frame->Ribbon()->GetActiveCategory()->GetTag(), TAG_PRINT_PREVIEW);
    EXPECT_EQ(frame->Ribbon()->FindByID(58113), nullptr);
    EXPECT_FALSE(frame->IsCommandEnabled(ID_PRINT_PREVIEW));
    // The starting zoom depends on the window size, so the test compares before and after and
    // expects no fixed value.
    const qreal zoom = preview->zoomFactor();
    EXPECT_TRUE(frame->Execute(ID_PREVIEW_ZOOM_IN));
    EXPECT_GT(preview->zoomFactor(), zoom);
    EXPECT_TRUE(frame->Execute(ID_PREVIEW_NEXT));
    // Pages count from 1, and the preview has a single page, so the next-page command leaves it
    // where it is.
    EXPECT_EQ(preview->currentPage(), 1);
    // Printing from the preview, cancelled: the preview stays.
    EXPECT_TRUE(frame->Execute(ID_PREVIEW_PRINT));
    EXPECT_EQ(frame->PrintPreview(), preview);
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_TRUE(frame->Execute(ID_PREVIEW_PRINT));
    // A print that went through closes the preview, unlike the cancelled one above, and the ribbon
    // returns to the analysis category.
    EXPECT_EQ(frame->PrintPreview(), nullptr);
    EXPECT_TRUE(fs::exists(pdf));
    EXPECT_EQ(frame->Ribbon()->GetActiveCategory()->GetTag(), TAG_ANALYSIS);
    // Open again and close: the review windows come back.
    ASSERT_TRUE(frame->Execute(ID_PRINT_PREVIEW));
    EXPECT_TRUE(frame->Execute(ID_PREVIEW_CLOSE));
    EXPECT_EQ(frame->PrintPreview(), nullptr);
    // Closing without printing must bring back the review area and the command that opens a
    // preview.
    EXPECT_TRUE(frame->MdiArea()->isVisible());
    EXPECT_TRUE(frame->IsCommandEnabled(ID_PRINT_PREVIEW));
}

// The ribbon's page commands and edits move the view of the review window
// and show where it stands; `position` reads the view's first second.
void WindowTest::CheckRibbonPaging(CMainFrame* frame, const std::function<int()>& position) {
    // Reads the edit's text from the ribbon at the moment of the call, so it shows what the last
    // command left there.
    const auto edit = [&](UINT id) { return frame->Ribbon()->FindByID(id)->GetEditText(); };
    // Sets the text alone. The page moves when the edit's own command is executed, as when the
    // user presses Enter.
    const auto type = [&](UINT id, const char* text) { frame->Ribbon()->FindByID(id)->SetEditText(text); };

    // Five minutes from 22:00:02 at 30 s a page.
    ASSERT_TRUE(frame->Execute(ID_NEXT_SCREEN));
    EXPECT_EQ(position(), 30);
    EXPECT_EQ(edit(ID_EPOCH_EDIT), "2");
    // The clock is the start plus the position: 22:00:02 and 30 s give 22:00:32, while the elapsed
    // time shows just the 30 s.
    EXPECT_EQ(edit(ID_CURRENT_MINUTE) + ":" + edit(ID_CURRENT_SECOND), "00:32");
    EXPECT_EQ(edit(ID_OFFSET_SECOND), "30");
    ASSERT_TRUE(frame->Execute(ID_LAST_SCREEN));
    // The last page starts one page before the end, 300 - 30 = 270.
    EXPECT_EQ(position(), 270);

    type(ID_EPOCH_EDIT, "3");
    ASSERT_TRUE(frame->Execute(ID_EPOCH_EDIT));
    // Epochs count from 1, so epoch 3 starts at (3 - 1) x 30 = 60 s.
    EXPECT_EQ(position(), 60);
    // An epoch past the night: told with the valid range, then the first page.
    type(ID_EPOCH_EDIT, "999");
    ASSERT_TRUE(frame->Execute(ID_EPOCH_EDIT));
    // Expects no message before this one, so callers must come here with an empty list. The range
    // ends at 10 because 300 s hold ten epochs of 30 s.
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].find("[ 1, 10 ]"), std::string::npos) << m_messages[0];
    EXPECT_EQ(position(), 0);
    EXPECT_EQ(edit(ID_EPOCH_EDIT), "1");

    // Typed elapsed and clock times move the page.
    type(ID_OFFSET_MINUTE, "02");
    ASSERT_TRUE(frame->Execute(ID_OFFSET_MINUTE));
    // The page stood at 0, so the other elapsed fields are zero and two minutes give 120 s.
    EXPECT_EQ(position(), 120);
    // Both fields are filled before one command is executed, and that command reads the whole
    // clock time. 22:03:32 less the start at 22:00:02 is 3 min 30 s, or 210 s.
    type(ID_CURRENT_MINUTE, "03");
    type(ID_CURRENT_SECOND, "32");
    ASSERT_TRUE(frame->Execute(ID_CURRENT_SECOND));
    EXPECT_EQ(position(), 210);
    EXPECT_EQ(edit(ID_OFFSET_MINUTE) + ":" + edit(ID_OFFSET_SECOND), "03:30");

    // While pages turn, the page commands wait.
    ASSERT_TRUE(frame->Execute(ID_AUTO_FORWARD));
    EXPECT_FALSE(frame->Execute(ID_PREVIOUS_SCREEN));
    // The refused command has not moved the page. No timer message is handled between the two
    // lines, so the turning has not moved it either.
    EXPECT_EQ(position(), 210);
}

TEST_F(WindowTest, RibbonPagesThePlainView) {
    CAnalysisApp& app = Open("J8Pro");
    CReviewView* view = app.MainFrame()->ActiveChild()->View();
    // Checked before the function below captures the pointer and reads through it.
    ASSERT_NE(view, nullptr);
    // The view belongs to the child frame, which stays open for the whole call, so the captured
    // pointer remains valid.
    CheckRibbonPaging(app.MainFrame(), [view]() { return view->Page().position; });
}

// The program's own view: the study loaded into curves, paged by the ribbon.
TEST_F(WindowTest, RibbonPagesTheSignalView) {
    // Start has saved the program's own view factory by the time this function runs, so
    // m_signalView is filled here.
    CAnalysisApp& app = Start("J8Pro", [this](WindowHooks& hooks) { hooks.createView = m_signalView; });
    std::string error;
    ASSERT_TRUE(app.OpenStudy(m_guid, "Default", error)) << error;
    CChildFrame* child = app.MainFrame()->ActiveChild();
    // The view is reached through its widget, because View() knows the plain class alone.
    auto* view = dynamic_cast<QEL::VY7::Analysis::View::CAnalysisView*>(child->ViewWidget());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(child->View(), nullptr);
    // Channels show that the recording was really loaded; paging by itself would not prove that.
    EXPECT_FALSE(view->Channels().empty());
    EXPECT_TRUE(child->CanPrint());
    // Positions, texts and the message must match those of the plain view, so a change in paging
    // has to be made in both.
    CheckRibbonPaging(app.MainFrame(), [view]() { return view->Page().position; });
}
