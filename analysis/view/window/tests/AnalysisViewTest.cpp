// The signal view's window off screen: the study load into curves, an
// unopenable recording, the clock and elapsed edits, a wheel notch over a
// title, removed curves, Delete on one of two markers at one millisecond,
// a workspace rebuild, the add-wave command and a page printed to PDF.

#include "EditFixture.h"

#include "analysis/shell/AnalysisMessages.h"
#include "analysis/shell/CWorkspaces.h"
#include "analysis/view/window/CAnalysisView.h"
#include "analysis/view/window/CNewAddWaveDlg.h"
#include "curve/CKXCurve.h"
#include "curve/CKXCurveControl.h"
#include "curve/CKXLabel.h"
#include "foundation/uitoolkit/CUpdateUIManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::View;
using QEL::VY7::Curve::CKXCurve;

namespace {

// Builds one ChannelInfoTable row. Rate is in samples per second; callers that pass no rate get
// 100, so the slow SpO2 row has to pass its 1.
ViewTest::Row Channel(const std::string& name, int number, int index, int showFlag, int rate = 100) {
    ViewTest::Row row;
    row.name = name;
    row.number = number;
    row.index = index;
    row.showFlag = showFlag;
    row.rate = rate;
    return row;
}

// Runs a shell command and returns what it wrote to standard output. A line longer than the buffer
// arrives in pieces that are joined again; a pipe that cannot be opened gives an empty string,
// just like a command that prints nothing.
std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            out += buffer;
        ::pclose(pipe);
    }
    return out;
}

// Prepares a study of five channel rows, a recording that holds four of them, and a view that is
// not loaded yet. Each test calls OnInitialUpdate itself, so it can still change the tables or the
// context that the load reads.
class AnalysisViewTest : public testing::Test {
protected:
    void SetUp() override {
        auto& study = m_edit.study;
        // The rows cover the cases of the load: C3-M2 and SpO2 are shown, O2-M1 is hidden
        // (ShowFlag 0), C4-M1 is listed but never recorded, and Leg is recorded but has ShowFlag
        // 2.
        study.SetChannels({Channel("C3-M2", 770, 0, 1), Channel("O2-M1", 1026, 1, 0),
                           Channel("C4-M1", 1025, 2, 1), Channel("SpO2", 21, 3, 1, 1),
                           Channel("Leg", 3342, 4, 2)});
        // The load test later checks that this -1 was replaced by a computed value.
        study.Exec("UPDATE ChannelInfoTable SET BaseValue = -1 WHERE WaveNumber = 770");
        study.Exec("DELETE FROM TechnicianMarkerLogTable");
        study.Exec("DELETE FROM SleepStageLogTable");
        // The one scored epoch. The load test finds it as 519 (512 + 7) from 30000 ms, with -1
        // following at 60000 ms.
        study.Exec("INSERT INTO SleepStageLogTable VALUES (1, 2, 7, 0)");
        // Both markers stand at 5000 ms on purpose: whatever selects or deletes one of them has to
        // go by its ID, as the time cannot tell them apart.
        study.Exec(
            "INSERT INTO TechnicianMarkerLogTable (TechnicianMarkerLogID, TechnicianMarkerLogTime, "
            "TechnicianMarkerLogSubtypeNum, TechnicianMarkerLogMarkerType, BioCalibrationStatus) VALUES "
            "(1, 5000, 101, 0, 0), (2, 5000, 102, 0, 0)");
        // A ramp of 50 samples from 32768 up to 32768 + 49 * 20 = 33748. At 100 samples a second
        // it repeats twice a second and runs on without a jump from one second to the next.
        const auto wave = [](int s, int k) {
            return static_cast<std::uint16_t>(32768 + ((s * 100 + k) % 50) * 20);
        };
        // Code 1025 is left out here, which is what makes C4-M1 a row without data.
        study.Record(2, 120,
                     {{770, 100, wave},
                      {1026, 100, wave},
                      {3342, 100, wave},
                      ViewTest::SecondValues(21, {97, 96, 95})});
        // Closed once written, so that the load under test opens the recording itself from the
        // path in the context.
        study.Signals().Close();
        auto& context = study.Context();
        // Starting ten seconds before midnight lets the paging test see the clock edits wrap to 00
        // while the elapsed time goes on counting.
        context.m_strStartHour = "23";
        context.m_strStartMinute = "59";
        context.m_strStartSecond = "50";
        context.m_nDurationSeconds = 120;
        // 120 s in epochs of 30 s make 4.
        context.m_fEpochCount = 4;
        context.m_nSecondsPerScreen = 30;
        // A failed assertion in SetUp keeps the test body from running, so no test meets a null
        // m_view.
        ASSERT_EQ(context.m_db.OpenSystemDb(study.Files().SysDb()), 1);
        m_view = std::make_unique<CAnalysisView>(context);
        // The sinks record instead of showing anything, which lets the tests read notices and
        // message keys back from m_edit.
        m_view->SetNoticeSink(&m_edit.notices);
        m_view->SetMessageSink(&m_edit.messages);
        m_view->resize(1200, 700);
    }
    // Curves are looked up by the row's WaveIndex, not by the channel code: 0 is C3-M2 with code
    // 770. Null means the load made no curve for that row.
    CKXCurve* Curve(unsigned id) { return m_view->CurveWindow().GetCurveByID(id); }
    // Tells whether a notice was sent at any time since the list was last cleared. Tests that care
    // about one action clear the list just before it.
    bool Sent(QEL::Win32::UINT message) const {
        for (const auto& n : m_edit.notices.notices)
            if (n.message == message)
                return true;
        return false;
    }

    // Declared ahead of m_view because members are destroyed in reverse order: the view goes
    // first, while the study and the sinks it points to still exist.
    ViewTest::EditStudy m_edit;
    std::unique_ptr<CAnalysisView> m_view;
};

} // namespace

// Walks through the whole result of a load: curves, base value, marker labels, stages, duration
// and time base, and no message to the user.
TEST_F(AnalysisViewTest, TheLoadBuildsOneCurvePerPresentRow) {
    ASSERT_EQ(m_view->OnInitialUpdate(), 1);
    ASSERT_NE(Curve(0), nullptr);
    EXPECT_TRUE(Curve(0)->IsVisible());
    // A hidden channel still gets its curve, merely invisible, so showing it later has something
    // to switch on.
    ASSERT_NE(Curve(1), nullptr);
    EXPECT_FALSE(Curve(1)->IsVisible());
    EXPECT_EQ(Curve(2), nullptr); // not in the recording
    ASSERT_NE(Curve(3), nullptr);
    EXPECT_EQ(Curve(4), nullptr); // ShowFlag 2
    // Four of the five rows are kept although only three became curves, so the channel list must
    // not be taken for the list of curves.
    EXPECT_EQ(m_view->Channels().size(), 4u);
    EXPECT_EQ(m_view->Maps().curveWave.at(0), 770);
    EXPECT_GT(Curve(0)->GetPointCount(), 0);

    const auto base = m_edit.study.Rows("SELECT BaseValue FROM ChannelInfoTable WHERE WaveNumber = 770");
    ASSERT_EQ(base.size(), 1u);
    EXPECT_NE(base.front(), "-1");
    EXPECT_EQ(m_view->CurveWindow().GetLabels().size(), 2u);
    // A label's type is 0x900 plus the marker's subtype, here 101 for the first of the two
    // markers.
    EXPECT_EQ(m_view->CurveWindow().GetLabels().front().GetType(), 0x900u + 101);
    EXPECT_TRUE(Sent(UWM_INIT_STAGE_NAVIGATOR));
    // The stages are flattened to "time:stage " pairs, so one search checks two neighbours and
    // their order while other entries may stand around them.
    std::string stages;
    for (const auto& stage : m_view->CurveWindow().GetStages())
        stages += std::to_string(stage.GetTime()) + ":" + std::to_string(stage.GetStage()) + " ";
    EXPECT_NE(stages.find("30000:519 60000:-1"), std::string::npos) << stages;
    // One second less than the 120 recorded: counted from zero, the last second starts at 119 s.
    EXPECT_EQ(m_edit.study.Context().m_strReportDuration, "00:01:59");
    // The test sees the text's key, not a translation; the number at its end is the seconds per
    // screen.
    EXPECT_EQ(m_view->TimeBaseLabel().text().toStdString(), "ANALYSIS_MENU_EEG_WAVE_VIEW_SECOND_30");
    EXPECT_TRUE(m_edit.messages.keys.empty());
}

// A channel missing from the main recording is looked for in the ventilator recording, but only
// while the context asks for ventilator data.
TEST_F(AnalysisViewTest, VentilatorChannelsComeFromTheVentilatorRecording) {
    auto& study = m_edit.study;
    // Replacing the rows after SetUp works because the view reads them in OnInitialUpdate, not
    // when it is constructed.
    study.SetChannels(
        {Channel("C3-M2", 770, 0, 1), Channel("Vt flow", 65, 5, 1, 25), Channel("Vt leak", 66, 6, 1, 25)});
    const auto flow = [](int, int k) { return static_cast<std::uint16_t>(500 + k); };
    study.RecordVentilator(2, 120, {{65, 25, flow}});
    study.Context().m_nVtltDataView = 1;
    ASSERT_EQ(m_view->OnInitialUpdate(), 1);
    EXPECT_NE(Curve(5), nullptr); // held by the ventilator recording
    EXPECT_EQ(Curve(6), nullptr); // held by neither
    EXPECT_NE(Curve(0), nullptr);

    // This view is built while the flag is still 1 and loaded after it went to 0; the missing
    // curve shows that the flag is read at the load.
    CAnalysisView without(study.Context());
    study.Context().m_nVtltDataView = 0;
    ASSERT_EQ(without.OnInitialUpdate(), 1);
    EXPECT_EQ(without.CurveWindow().GetCurveByID(5), nullptr);
}

// Neither change below is announced to the view. UpdateUI is what makes it read the context and
// the marker table again.
TEST_F(AnalysisViewTest, ALanguageChangeRenewsTheLabelAndTheMarkerNames) {
    ASSERT_EQ(m_view->OnInitialUpdate(), 1);
    m_edit.study.Context().m_nSecondsPerScreen = 120;
    m_edit.study.Exec("UPDATE TechnicianMarkerTable SET EventType_SubtypeLabel = 'Renamed' WHERE "
                      "EventType_SubtypeNumber = 101");
    QEL::Util::UI::CUpdateUIManager::GetInstance()->UpdateUI();
    EXPECT_EQ(m_view->TimeBaseLabel().text().toStdString(), "ANALYSIS_MENU_EEG_WAVE_VIEW_SECOND_120");
    EXPECT_EQ(m_view->CurveWindow().GetElementAttr(0x900u + 101).name, "Renamed");
}

// The load returns 0 before any curve is made, and the navigator is not told to start. The user
// gets exactly one message.
TEST_F(AnalysisViewTest, AnUnopenableRecordingStopsWithoutCurvesAndWithAMessage) {
    m_edit.study.Context().m_strRawDataPath = m_edit.study.Files().Root() / "missing";
    EXPECT_EQ(m_view->OnInitialUpdate(), 0);
    EXPECT_EQ(m_view->CurveWindow().GetCurveCount(), 0);
    EXPECT_FALSE(Sent(UWM_INIT_STAGE_NAVIGATOR));
    EXPECT_EQ(m_edit.messages.keys, std::vector<std::string>{"ANALYSIS_RECORDING_NOT_OPENED"});
}

// Follows the page position, in seconds from the start, through keys and pane messages, with the
// time edits observed through a hook.
TEST_F(AnalysisViewTest, KeysMoveThePageAndTheEditsFollow) {
    ASSERT_EQ(m_view->OnInitialUpdate(), 1);
    PagePosition::TimeTexts clock;
    PagePosition::TimeTexts elapsed;
    CAnalysisView::Hooks hooks;
    hooks.timeEdits = [&](const PagePosition::TimeTexts& c, const PagePosition::TimeTexts& e) {
        clock = c;
        elapsed = e;
    };
    m_view->SetHooks(hooks);
    // Fifteen steps of one second: the clock goes from 23:59:50 past midnight to 00:00:05, the
    // elapsed time to 00:00:15.
    for (int i = 0; i < 15; ++i)
        m_view->OnKeyDown(Qt::Key_Right);
    EXPECT_EQ(m_view->Page().position, 15);
    EXPECT_EQ(clock.hour + ":" + clock.minute + ":" + clock.second, "00:00:05");
    EXPECT_EQ(elapsed.hour + ":" + elapsed.minute + ":" + elapsed.second, "00:00:15");
    m_view->OnKeyDown(Qt::Key_Left);
    EXPECT_EQ(m_view->Page().position, 14);
    // Up from second 14 ends at 0 and not before the start of the recording; Page Down then moves
    // by one screen of 30 s.
    m_view->OnKeyDown(Qt::Key_Up);
    EXPECT_EQ(m_view->Page().position, 0);
    m_view->OnKeyDown(Qt::Key_PageDown);
    EXPECT_EQ(m_view->Page().position, 30);

    // The panes' jumps: an event's epoch, a marker's epoch with the marker selected.
    const int event[] = {99, 0, 3};
    // The message carries a pointer to the array. Its last value is an epoch counted from one, so
    // epoch 3 starts at (3 - 1) * 30 = 60 s.
    m_view->WindowProc(UWM_VIEW_GOTO_EVENT, 0, reinterpret_cast<QEL::Win32::LPARAM>(event));
    EXPECT_EQ(m_view->Page().position, 60);
    // The marker's ID and its time in milliseconds: 5000 lies in the first epoch, hence position
    // 0, and the ID picks the second of the two markers there.
    const int marker[] = {2, 5000};
    m_view->WindowProc(UWM_VIEW_GOTO_MARKER, 0, reinterpret_cast<QEL::Win32::LPARAM>(marker));
    EXPECT_EQ(m_view->Page().position, 0);
    ASSERT_NE(m_view->CurveWindow().GetSelectedLabel(), nullptr);
    EXPECT_EQ(m_view->CurveWindow().GetSelectedLabel()->GetID(), 2u);

    // A property from the channel pane: the label's name (here its key), '*', the value.
    const wchar_t* label = L"ANALYSIS_Properties_ChannelLabel*C3 left";
    // The channel code travels in wParam and the wide text in lParam. The part behind the star is
    // what ends up in the table.
    EXPECT_EQ(m_view->WindowProc(UWM_UPDATE_CURVE, 770, reinterpret_cast<QEL::Win32::LPARAM>(label)), 1);
    EXPECT_EQ(m_edit.study.Rows("SELECT WaveLabel FROM ChannelInfoTable WHERE WaveNumber = 770"),
              std::vector<std::string>{"C3 left"});
}

// Covers both uses of the wheel: over a title it changes and stores the channel's scale, over the
// plot it turns pages.
TEST_F(AnalysisViewTest, AWheelNotchOverAnEegTitleIsStored) {
    ASSERT_EQ(m_view->OnInitialUpdate(), 1);
    // The window is shown and its events processed first, so that the title has a rectangle to aim
    // at.
    m_view->show();
    QApplication::processEvents();
    auto& window = m_view->CurveWindow();
    const auto* rect = Curve(0)->GetTitleRect();
    ASSERT_NE(rect, nullptr);
    const QPointF at((rect->left + rect->right) / 2.0, (rect->top + rect->bottom) / 2.0);
    ASSERT_TRUE(Curve(0)->IsPointInTitle(at.toPoint()));
    // An angle of 120 is one notch of a standard wheel; positive turns away from the user.
    QWheelEvent wheel(at, window.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&window, &wheel);
    EXPECT_EQ(m_edit.study.Rows("SELECT Zoom, Sensitivity FROM ChannelInfoTable WHERE WaveNumber = 770"),
              std::vector<std::string>{"2.0000|75.0"});
    EXPECT_EQ(Curve(0)->GetSubTitleText(), "75.000uV");

    // Over the plot a notch down pages forward, but not while pages turn by themselves.
    bool turning = false;
    CAnalysisView::Hooks hooks;
    // The hook reads the variable by reference, so setting it further down takes effect without
    // installing the hooks again.
    hooks.autoTurning = [&turning] { return turning; };
    m_view->SetHooks(hooks);
    // 200 pixels right of the title, at the same height, lies over the plot.
    const QPointF plot(rect->right + 200, at.y());
    const auto notchDown = [&] {
        QWheelEvent down(plot, window.mapToGlobal(plot), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&window, &down);
    };
    notchDown();
    // The size of the step is left open; the second notch only has to leave this position
    // unchanged.
    const int moved = m_view->Page().position;
    EXPECT_GT(moved, 0);
    turning = true;
    notchDown();
    EXPECT_EQ(m_view->Page().position, moved);
}

// Each tool message switches its tool on with lParam 1 and back to none with 0, so a tool does not
// stay on behind the next one.
TEST_F(AnalysisViewTest, ToolsAndCurveSelectionFollowTheirMessages) {
    ASSERT_EQ(m_view->OnInitialUpdate(), 1);
    auto& window = m_view->CurveWindow();
    using Tools = QEL::VY7::Curve::CKXContainer::Tools;
    for (auto [message, tool] :
         {std::pair{UWM_TOOL_STRAIGHTEDGE, Tools::Straightedge},
          std::pair{UWM_TOOL_CALLIPERS, Tools::Callipers}, std::pair{UWM_TOOL_MAGNIFIER, Tools::Magnifier}}) {
        m_view->WindowProc(message, 0, 1);
        EXPECT_EQ(window.GetTool(), tool);
        m_view->WindowProc(message, 0, 0);
        EXPECT_EQ(window.GetTool(), Tools::None);
    }
    // The message names the channel by its code: 21 is SpO2, whose curve has the ID 3.
    m_view->WindowProc(UWM_SELECT_CURVE, 0, 21);
    EXPECT_EQ(window.GetSelectedCurve(), Curve(3));
    m_view->WindowProc(UWM_SELECT_CURVE, 0, 1025); // no curve: nothing changes
    EXPECT_EQ(window.GetSelectedCurve(), Curve(3));
}

TEST_F(AnalysisViewTest, MouseClicksReachTheHandlerThroughTheCurveWindow) {
    ASSERT_EQ(m_view->OnInitialUpdate(), 1);
    std::vector<std::vector<int>> menus;
    CAnalysisView::Hooks hooks;
    // The hook takes the place of the popup menu, which would wait for a user. Returning 0 means
    // that no command was chosen.
    hooks.menu = [&](const ViewMenu& menu, QPoint) {
        std::vector<int> commands;
        for (const ViewMenuItem& item : menu.items)
            commands.push_back(item.command);
        menus.push_back(commands);
        return 0;
    };
    m_view->SetHooks(hooks);
    m_view->show();
    QApplication::processEvents();
    auto& window = m_view->CurveWindow();
    const auto* rect = Curve(0)->GetTitleRect();
    const QPointF at((rect->left + rect->right) / 2.0, (rect->top + rect->bottom) / 2.0);
    // Sends a full click to the curve window itself, so the path from there to the handler is
    // tested too. The release reports no button as still held.
    const auto click = [&](Qt::MouseButton button) {
        QMouseEvent press(QEvent::MouseButtonPress, at, window.mapToGlobal(at), button, button,
                          Qt::NoModifier);
        QApplication::sendEvent(&window, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, window.mapToGlobal(at), button, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&window, &release);
    };
    // The load has sent notices of its own; without clearing them, front() would not be the one
    // from this click.
    m_edit.notices.notices.clear();
    click(Qt::LeftButton);
    ASSERT_TRUE(Sent(UWM_SHOW_CURVE_PROPERTIES));
    EXPECT_EQ(m_edit.notices.notices.front().lParam, 770);
    click(Qt::RightButton);
    // One entry in the list also proves that the left click opened no menu.
    EXPECT_EQ(menus, (std::vector<std::vector<int>>{{3025, 3026}}));
}

// The same keyboard input means two things: with no event selected a key scores the epoch on the
// page, with one selected it changes the event's type.
TEST_F(AnalysisViewTest, TypedKeysScoreThePageOrRetypeTheSelectedEvent) {
    m_edit.study.Exec("DELETE FROM EventsLogTable");
    // The event with ID 4 starts at 40000 ms and lasts 20000 ms, so it matches the curve event
    // from 40000 to 60000 added further down.
    m_edit.study.Exec("INSERT INTO EventsLogTable VALUES (4, 1, 1, 1, 40000, 20000, '', 0, 5, 770)");
    m_edit.study.Exec("UPDATE ChannelInfoTable SET EventNumber = 5 WHERE WaveNumber = 770");
    ASSERT_EQ(m_view->OnInitialUpdate(), 1);
    auto& window = m_view->CurveWindow();
    const auto type = [&](char key) {
        // The key code is 0 and only the text is set, so the view has to go by the typed
        // character.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QLatin1Char(key)));
        QApplication::sendEvent(&window, &press);
    };
    // The stage number behind key '2' is looked up in the study's table, so the test does not
    // depend on how that table is numbered.
    const auto stage = m_edit.study.Rows("SELECT SleepType_SubtypeNumber FROM SleepStageTypeTable WHERE "
                                         "SleepType_SubtypeShortCutKey = '2' AND "
                                         "AdultMarker = 0");
    ASSERT_EQ(stage.size(), 1u);
    m_edit.study.Context().m_nAdultMarker = 0;
    // Scores the first epoch, stored as confirmed, and then turns to the next page at 30 s.
    type('2');
    EXPECT_EQ(
        m_edit.study.Rows("SELECT SleepLog_SleepStage, SleepLog_ConfirmedFlag FROM SleepStageLogTable WHERE "
                          "SleepLog_FrameIndex = 1"),
        std::vector<std::string>{stage.front() + "|1"});
    EXPECT_EQ(m_view->Page().position, 30);

    CKXCurve* curve = Curve(0);
    auto* event = curve->AddEvent(CKXCurve::EventGroup0, 0x501, 4, 40000, 60000);
    // The selection is set both in the window and in the handler, standing in for the click that
    // would do it.
    window.SelectEvent(curve, event);
    m_view->Handler().SelectEvent(curve, event);
    // The type goes from 0x501 to 0x502 on the curve, while the table stores only the subtype, 2.
    type('c');
    EXPECT_EQ(event->GetType(), 0x502u);
    EXPECT_EQ(m_edit.study.Rows("SELECT EventsLog_EventSubtypeNum FROM EventsLogTable WHERE ID = 4"),
              std::vector<std::string>{"2"});
    EXPECT_EQ(m_view->Page().position, 30); // a letter on an event does not score
}

// Both actions must reach the right database row: a removed curve by its index, a deleted marker
// by its ID.
TEST_F(AnalysisViewTest, RemovedCurvesAndDeletedMarkersAreStoredByTheirIds) {
    ASSERT_EQ(m_view->OnInitialUpdate(), 1);
    // wParam is the row's WaveIndex and lParam the new ShowFlag. With 2 the row also loses its
    // place (WaveOrder -1); with 0 it keeps one.
    EXPECT_EQ(m_view->WindowProc(UWM_CURVE_REMOVED, 0, 2), 1);
    EXPECT_EQ(m_view->WindowProc(UWM_CURVE_REMOVED, 1, 0), 1);
    EXPECT_EQ(
        m_edit.study.Rows("SELECT WaveIndex, ShowFlag, WaveOrder FROM ChannelInfoTable WHERE WaveIndex < 2 "
                          "ORDER BY WaveIndex"),
        (std::vector<std::string>{"0|2|-1", "1|0|1"}));

    auto& window = m_view->CurveWindow();
    window.SelectLabelByID(2);
    auto* label = window.GetSelectedLabel();
    ASSERT_NE(label, nullptr);
    m_view->Handler().SelectLabel(label);
    m_edit.notices.notices.clear();
    // Only marker 2 may go. Marker 1 at the same millisecond has to survive in the table and among
    // the labels.
    m_view->OnKeyDown(Qt::Key_Delete);
    EXPECT_EQ(m_edit.study.Rows("SELECT TechnicianMarkerLogID FROM TechnicianMarkerLogTable"),
              std::vector<std::string>{"1"});
    EXPECT_EQ(window.GetLabels().size(), 1u);
    EXPECT_TRUE(Sent(UWM_RELOAD_MARKERS));
    // Nothing selected: Delete still tells the marker pane, and changes nothing.
    m_edit.notices.notices.clear();
    m_view->OnKeyDown(Qt::Key_Delete);
    EXPECT_TRUE(Sent(UWM_RELOAD_MARKERS));
    EXPECT_EQ(window.GetLabels().size(), 1u);
}

// Saves a layout, spoils it in the table, loads it again and checks that the view is rebuilt from
// it.
TEST_F(AnalysisViewTest, AWorkspaceLoadRebuildsTheCurves) {
    ASSERT_EQ(m_view->OnInitialUpdate(), 1);
    auto& context = m_edit.study.Context();
    // The page was loaded with 30 s per screen, so finding 60 at the end shows that the reload
    // renewed the page and its label.
    context.m_nSecondsPerScreen = 60;
    CWorkspaces workspaces(context);
    const int id = workspaces.Save("Layout");
    ASSERT_GT(id, 0) << workspaces.LastRefusal();
    // Takes the channel out of the layout after the save, so that only the workspace can bring it
    // back.
    m_edit.study.Exec("UPDATE ChannelInfoTable SET ShowFlag = 2, WaveOrder = -1 WHERE WaveNumber = 770");
    WorkspaceRow row;
    for (const WorkspaceRow& r : workspaces.List())
        if (r.WorkspaceID == id)
            row = r;
    ASSERT_EQ(workspaces.Load(row), 1);
    EXPECT_EQ(m_edit.study.Rows("SELECT ShowFlag FROM ChannelInfoTable WHERE WaveNumber = 770"),
              std::vector<std::string>{"1"});
    // Load has only changed the database; the curves follow with this call.
    m_view->OnReloadAllCurves(row.WorkspacePropertyTableName);
    ASSERT_NE(Curve(0), nullptr);
    EXPECT_TRUE(Curve(0)->IsVisible());
    EXPECT_EQ(m_view->Page().screenSeconds, 60);
    EXPECT_EQ(m_view->TimeBaseLabel().text().toStdString(), "ANALYSIS_MENU_EEG_WAVE_VIEW_SECOND_60");
    EXPECT_EQ(m_edit.notices.notices.back().message, UWM_SHOW_CURVE_PROPERTIES);
}

TEST_F(AnalysisViewTest, TheAddWaveDialogShowsAHiddenCurveAgain) {
    ASSERT_EQ(m_view->OnInitialUpdate(), 1);
    CAnalysisView::Hooks hooks;
    // The hook stands in for running the dialog modally: it clicks the boxes in code and then
    // accepts the model.
    hooks.addWaveDialog = [](CAddWaveModel& model) {
        CNewAddWaveDlg dialog(model, "J8 Pro");
        // Some ticked: the box starts mixed; the list keeps WaveIndex order.
        EXPECT_EQ(dialog.CheckAllBox().checkState(), Qt::PartiallyChecked);
        EXPECT_EQ(dialog.List().item(0)->text().toStdString(), "C3-M2");
        // From the mixed state a click clears all ticks, and the next one sets them all.
        dialog.CheckAllBox().click();
        EXPECT_EQ(dialog.CheckAllBox().checkState(), Qt::Unchecked);
        dialog.CheckAllBox().click();
        EXPECT_EQ(dialog.CheckAllBox().checkState(), Qt::Checked);
        // The list follows WaveIndex, so item 4 is Leg; it stays out while O2-M1 stays ticked.
        dialog.List().item(4)->setCheckState(Qt::Unchecked);
        EXPECT_EQ(dialog.CheckAllBox().checkState(), Qt::PartiallyChecked);
        return model.Accept();
    };
    m_view->SetHooks(hooks);
    ASSERT_TRUE(m_view->OnCommand(3025));
    ASSERT_NE(Curve(1), nullptr);
    EXPECT_TRUE(Curve(1)->IsVisible());
    EXPECT_EQ(m_edit.study.Rows("SELECT ShowFlag FROM ChannelInfoTable WHERE WaveNumber = 1026"),
              std::vector<std::string>{"1"});
    EXPECT_TRUE(Sent(UWM_PROPERTIES_CHANNELS_CHANGED));
}

// Prints the current page and checks the file from outside, by its first bytes and with the
// pdfinfo tool.
TEST_F(AnalysisViewTest, APagePrintsAsOneLandscapeA4PdfPage) {
    ASSERT_EQ(m_view->OnInitialUpdate(), 1);
    const auto pdf = m_edit.study.Files().Root() / "page.pdf";
    const QSize before = m_view->CurveWindow().size();
    ASSERT_EQ(m_view->PrintToPdf(pdf), 1);
    // Printing must leave the window on screen at its old size.
    EXPECT_EQ(m_view->CurveWindow().size(), before);
    std::ifstream in(pdf, std::ios::binary);
    std::string head(4, '\0');
    in.read(head.data(), 4);
    EXPECT_EQ(head, "%PDF");
    // Error output is dropped, so a missing tool gives an empty string and the next assertion
    // names the package to install.
    const std::string info = Capture("pdfinfo '" + pdf.string() + "' 2>/dev/null");
    ASSERT_FALSE(info.empty()) << "pdfinfo read nothing (scripts/install-deps installs poppler-utils)";
    const auto pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    // Skips the six characters of "Pages:"; stoi passes over the blanks before the number.
    EXPECT_EQ(std::stoi(info.substr(pages + 6)), 1) << info;
    // A4 is 210 by 297 mm, or 595 by 842 points, so the larger number in front means landscape.
    EXPECT_NE(info.find("842 x 595 pts (A4)"), std::string::npos) << info;
}
