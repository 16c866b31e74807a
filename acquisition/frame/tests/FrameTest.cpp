// The main window off screen over a hub on a hand-pumped loop: ribbon and
// panes, the record control against a scripted recorder, the history review
// over a small recording, the realtime view's sweep, calibration marks and
// printing, and the calibration and impedance panes.

#include "acquisition/frame/CAcquisitionView.h"
#include "acquisition/frame/CCalibrationDlgBar.h"
#include "acquisition/frame/CHistoryCurveBar.h"
#include "acquisition/frame/CImpedanceDlgBar.h"
#include "acquisition/frame/CMainFrame.h"
#include "acquisition/frame/CRealtimeCurveHandler.h"
#include "acquisition/frame/FrameIds.h"
#include "acquisition/tests/AcqTestSupport.h"
#include "comm/devproto/CVY7Client.h"
#include "comm/devproto/VY7Messages.h"
#include "comm/devproto/vtlt/VtltDeviceBlocks.h"
#include "platform/win32/WindowFunctions.h"
#include "tools/src/vy7-recorder/CRecorderSimulator.h"
#include "curve/CKXCurve.h"
#include "curve/CKXCurveControl.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CGrid.h"
#include "platform/ui/CMessageBox.h"
#include "platform/ui/CRibbonBar.h"
#include "platform/ui/CRibbonStatusBar.h"
#include "studystore/entity/ChannelInfo.h"
#include "studystore/entity/StudyDateTime.h"
#include "suitecommon/CInitDatabase.h"
#include "suitecommon/controls/CRibbonStatusBarBattery.h"
#include "suitecommon/panes/CChannelPropBar.h"
#include "suitecommon/panes/CEventListBar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QImage>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

using namespace QEL::DAq::Frame;
using AcqTest::CFakeRecorder;
using AcqTest::CHubFixture;
using QEL::UI::MessageAnswer;
using QEL::VY7::Entity::StudyDateTime;

namespace {

namespace fs = std::filesystem;

// Takes the application object that must already exist when a test runs; none is created here.
QApplication& App() {
    return *static_cast<QApplication*>(QApplication::instance());
}

// A recorder whose state the test sets by hand. RecordData counts the commands but leaves the
// state alone, so a test that wants a running recording has to set state to 3 itself and then have
// the window update its button.
class CStateRecorder : public CFakeRecorder {
public:
    CStateRecorder() : CFakeRecorder("J8P-FRAME", kDeviceJ8Pro) { channels[0] = CHubFixture::kEeg; }
    QEL::Comm::VY7::PSG_STATE GetState() override { return state; }
    void RecordData(int on) override { (on != 0 ? starts : stops) += 1; }
    void BiologicalCalibration(unsigned char item, unsigned char phase) override {
        // Item and phase are packed into one decimal number, so item 5 with phase 2 is noted as
        // 52.
        calibrations.push_back(item * 10 + phase);
    }
    QEL::Comm::VY7::PSG_STATE state = 2;
    int starts = 0;
    int stops = 0;
    std::vector<int> calibrations;
};

// Runs a shell command and returns its output. Error output is folded in and the exit code
// dropped, so a failing tool shows up as unexpected text in the comparison rather than as an error
// of its own.
std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// Reads a database through the sqlite3 command line tool, from outside the program's own
// connection. The query stands inside double quotes for the shell, so it must use single quotes
// for its own text. Trailing line ends are cut so that a count compares equal to a plain "1".
std::string Sql(const fs::path& db, const std::string& query) {
    std::string out = RunCommand("sqlite3 '" + db.string() + "' \"" + query + "\"");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// Gives each test a hub with fresh databases, a scripted recorder and scripted answers to message
// boxes. A test configures the recorder and opens the window in the order it wants to examine,
// since the window reads model and state when it is made.
class FrameTest : public testing::Test {
protected:
    void SetUp() override {
        App();
        m_hub = std::make_unique<CHubFixture>(true);
        auto& paths = m_hub->Paths();
        fs::create_directories(paths.GetUsrDataDir());
        // The patient database must exist before the analysis directory and database are made, and
        // both before a window is opened: the tests later read markers and analysis rows from
        // them.
        ASSERT_EQ(QEL::VY7::Common::CInitDatabase::InitPersonalDB(paths.GetUsrDBPath(), kDeviceJ8Pro), 1);
        paths.SetAnalysisName("Default");
        fs::create_directories(paths.GetAnalysisDir());
        ASSERT_EQ(
            QEL::VY7::Common::CInitDatabase::InitSingleAnalysisDB(paths.GetAnalysisDBPath(), kDeviceJ8Pro),
            1);
        // Message boxes are answered at once with m_answer instead of waiting for a user, and
        // their texts are collected so that a test can count the questions asked.
        QEL::UI::CMessageBox::SetAnswerHook([this](const QEL::UI::MessageBoxRequest& request) {
            m_questions.push_back(request.text);
            return m_answer;
        });
    }
    void TearDown() override {
        // The window goes first because it works on the hub. The hook is removed before the
        // fixture ends because it refers to the fixture's members.
        m_frame.reset();
        QEL::UI::CMessageBox::SetAnswerHook({});
        m_hub.reset();
    }

    // Makes the window with a clock that runs m_ageSeconds behind the newest stored second unless
    // the test brings its own. The age is read at each call of the clock, so a test can change it
    // after opening: 0.2 s passes the one-second limit of the continuity test and 1.5 s does not.
    CMainFrame& Open(FrameOptions options = {}) {
        if (!options.now)
            options.now = [this] {
                return m_hub->Listener().GetRecording().GetLocalEndTime() + m_ageSeconds / 86400.0;
            };
        m_frame = CMainFrame::Make(m_hub->Hub(), std::move(options));
        EXPECT_NE(m_frame, nullptr);
        m_frame->resize(1400, 900);
        return *m_frame;
    }
    // A connected recorder (model J8 Pro) and a night of `seconds` stored seconds.
    void Night(int seconds) {
        // StartNight supplies second 0, so the loop begins at 1. Night(4) stores seconds 0 to 3,
        // and a test that goes on feeding data continues with second 4.
        m_hub->StartNight(m_recorder);
        for (int s = 1; s < seconds; ++s)
            m_hub->Second(s);
    }
    // The window over a 4-s night of channels that include the ventilator's.
    CMainFrame& OpenTitrationNight() {
        auto& hub = m_hub->Hub();
        hub.LoadChannels({AcqTest::Definition(30, 1, "Battery", "V"), AcqTest::Definition(21, 1, "SpO2", "%"),
                          AcqTest::Definition(31, 1, "Pulse Rate", "bpm"),
                          AcqTest::Definition(19, 1, "BPI", ""), AcqTest::Definition(16, 1, "Cpap", "hPa"),
                          AcqTest::Definition(6, 50, "Flow", "uV"),
                          AcqTest::Definition(static_cast<int>(CHubFixture::kEeg), 250, "EOG2-M2", "uV"),
                          AcqTest::Definition(65, 25, "Vtlt Flow", "L/min"),
                          AcqTest::Definition(66, 1, "Vtlt Leak", "L/min"),
                          AcqTest::Definition(67, 25, "Vtlt Press", "cmH2O")});
        // The ventilator's channels 65, 66 and 67 are loaded but left out of the protocol, so
        // their curves are absent until the ventilator reports its setup.
        const std::uint32_t protocol[] = {CHubFixture::kEeg, 21, 31, 19, 16, 6, 30};
        hub.FilterChannelByProtocol(protocol, 7);
        m_hub->Configure(m_recorder);
        // The window is opened before the night starts so that the live view gets the recording's
        // start and its data from the first second.
        CMainFrame& frame = Open();
        Night(4);
        return frame;
    }

    std::unique_ptr<CHubFixture> m_hub;
    CStateRecorder m_recorder;
    std::unique_ptr<CMainFrame> m_frame;
    std::vector<std::string> m_questions;
    // Cancel is the default, so a question a test did not expect is not confirmed by accident.
    MessageAnswer m_answer = MessageAnswer::Cancel;
    double m_ageSeconds = 0.2;
};

// Keeps the order of the elements, so the comparisons check the layout as well as the set of
// commands.
std::vector<unsigned> Ids(const QEL::UI::CRibbonCategory* category) {
    std::vector<unsigned> ids;
    for (const auto* e : category->GetElements())
        ids.push_back(e->GetID());
    return ids;
}

} // namespace

// Checks the window as first opened in the ready state, with no review: the history category, tag
// 6, is missing from the five tags, and the view category has no toggles for the history, event
// and marker panes.
TEST_F(FrameTest, RibbonCategoriesAndCommandsAsLaidOut) {
    m_hub->Configure(m_recorder);
    CMainFrame& frame = Open();
    auto& ribbon = frame.GetRibbon();
    ASSERT_EQ(ribbon.GetCategoryCount(), 5);
    const int tags[] = {1, 2, 3, 4, 7};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ribbon.GetCategory(i)->GetTag(), tags[i]);
    using V = std::vector<unsigned>;
    EXPECT_EQ(Ids(ribbon.FindCategoryByTag(kCatFile)), (V{32887, 32889, 32891, 32892}));
    EXPECT_EQ(Ids(ribbon.FindCategoryByTag(kCatDevice)), (V{32894, 32895, 32896, 32897}));
    EXPECT_EQ(Ids(ribbon.FindCategoryByTag(kCatTool)), (V{32901, 32902}));
    EXPECT_EQ(Ids(ribbon.FindCategoryByTag(kCatView)), (V{32848, 32849, 32847}));
    EXPECT_EQ(Ids(ribbon.FindCategoryByTag(kCatHelp)), (V{32903, 32904, 32905}));
    EXPECT_EQ(ribbon.FindByID(ID_RECORD)->GetCaptionKey(), "daq_ribbon_button_record_start");
    EXPECT_TRUE(ribbon.FindByID(ID_RECORD)->IsEnabled());
    // The battery pane on the right of the status bar.
    auto* battery = frame.GetStatusBar().GetPaneWidget(ID_BATTERY);
    ASSERT_NE(battery, nullptr);
    EXPECT_EQ(static_cast<QEL::VY7::Control::CRibbonStatusBarBattery*>(battery)->GetID(), 32855u);
    // Timer 1 waits for state 3 only; no camera, no video pane or toggle.
    EXPECT_FALSE(frame.IsHistoryTimerActive());
    EXPECT_EQ(frame.GetDock(ID_PANE_VIDEO), nullptr);
    // Passes either when the command is refused or when it is accepted without creating a pane.
    EXPECT_FALSE(frame.ExecuteCommand(ID_PANE_VIDEO) && frame.GetDock(ID_PANE_VIDEO) != nullptr);
    // Panes: properties shown, the rest hidden until asked for.
    EXPECT_FALSE(frame.GetDock(ID_PANE_PROPERTY)->isHidden());
    for (const unsigned id :
         {ID_PANE_HISTORY, ID_PANE_IMPEDANCE, ID_PANE_CALIBRATION, ID_PANE_EVENTS, ID_PANE_MARKERS})
        EXPECT_TRUE(frame.GetDock(id)->isHidden()) << id;
    frame.ExecuteCommand(ID_BIO_CALIBRATION);
    EXPECT_FALSE(frame.GetDock(ID_PANE_CALIBRATION)->isHidden());
}

TEST_F(FrameTest, CameraLanguageMenuAndLanguageRefresh) {
    m_hub->Configure(m_recorder);
    FrameOptions options;
    options.cameraEnabled = true;
    int made = 0;
    // The factory stands in for the real video pane and counts its calls, which shows that one
    // opening makes one pane.
    options.makeVideoBar = [&made](QWidget* parent) {
        ++made;
        return new QWidget(parent);
    };
    // 120 languages are offered to exceed the limit of 101 entries. The menu must end at order
    // 100, which is id 10100, the last one reserved for languages.
    for (int i = 0; i < 120; ++i)
        options.languages.emplace_back(i, "Language " + std::to_string(i));
    options.currentLanguage = 3;
    CMainFrame& frame = Open(std::move(options));
    EXPECT_EQ(made, 1);
    ASSERT_NE(frame.GetDock(ID_PANE_VIDEO), nullptr);
    EXPECT_FALSE(frame.GetDock(ID_PANE_VIDEO)->isHidden());
    EXPECT_NE(frame.GetRibbon().FindByID(ID_PANE_VIDEO), nullptr);
    // The pane starts visible when a camera is enabled, so the first toggle has to hide it.
    frame.ExecuteCommand(ID_PANE_VIDEO);
    EXPECT_TRUE(frame.GetDock(ID_PANE_VIDEO)->isHidden());

    auto* language = frame.GetRibbon().FindByID(ID_LANGUAGE);
    ASSERT_NE(language, nullptr);
    const auto entries = language->GetSubItemIDs();
    ASSERT_EQ(entries.size(), 101u);
    EXPECT_EQ(entries.back(), 10100u);
    frame.GetRibbon().UpdateCommands();
    // The current language is order 3, hence id 10003. Its neighbour is tested too, so that a menu
    // with more than one check mark would fail.
    EXPECT_TRUE(language->IsSubItemChecked(10003));
    EXPECT_FALSE(language->IsSubItemChecked(10004));

    // Another category is made active first, so that the help category found afterwards can be put
    // down to UpdateUI.
    frame.GetRibbon().SetActiveCategory(frame.GetRibbon().FindCategoryByTag(kCatDevice));
    frame.UpdateUI();
    EXPECT_EQ(frame.GetRibbon().GetActiveCategory()->GetTag(), kCatHelp);
}

TEST_F(FrameTest, OutsideTheFamilyNoFrameAndWithoutARecorderTheErrorText) {
    // A model outside the family makes Make return null. The model is then set back so that the
    // second part tests a different case: a known model with no recorder connected.
    m_hub->Hub().SetModelCode(0x12345);
    EXPECT_EQ(CMainFrame::Make(m_hub->Hub()), nullptr);
    m_hub->Hub().SetModelCode(kDeviceJ8Pro);
    CMainFrame& frame = Open();
    EXPECT_EQ(frame.GetRecorderState(), kStateNoClient);
    auto* record = frame.GetRibbon().FindByID(ID_RECORD);
    // State 4 matches neither ready nor recording, so ButtonKey falls through to the error text
    // and ButtonEnabled gives false.
    EXPECT_EQ(record->GetCaptionKey(), "daq_ribbon_button_record_error");
    frame.GetRibbon().UpdateCommands();
    EXPECT_FALSE(record->IsEnabled());
    EXPECT_EQ(frame.GetRecordButtonText(), QEL::LANGPACK::Tr("daq_ribbon_button_record_error"));
    // The record command with no recorder sends nothing.
    frame.OnRecord();
    EXPECT_EQ(m_recorder.starts + m_recorder.stops, 0);
}

TEST_F(FrameTest, RecordStartSendsTenTimesAndStopAsksFirst) {
    m_hub->Configure(m_recorder);
    CMainFrame& frame = Open();
    // Ready, but no continuous device time yet: the review waits for timer 1.
    frame.ExecuteCommand(ID_RECORD);
    // One press counts ten starts although the review could not open, because OnRecord sends the
    // command after the attempt whatever its result.
    EXPECT_EQ(m_recorder.starts, 10);
    EXPECT_TRUE(frame.IsHistoryTimerActive());
    // Timer 1 in state 2 kills itself.
    frame.OnTimer(kHistoryTimer);
    // The fake recorder is still in state 2, and OnTimer gives up the retry whenever the state is
    // not recording.
    EXPECT_FALSE(frame.IsHistoryTimerActive());

    // The commands above did not move the fake's state, so the test does it and asks the window to
    // follow.
    m_recorder.state = 3;
    frame.UpdateRecordButton();
    EXPECT_EQ(frame.GetRibbon().FindByID(ID_RECORD)->GetCaptionKey(), "daq_ribbon_button_record_stop");
    frame.show();
    m_answer = MessageAnswer::Cancel;
    frame.ExecuteCommand(ID_RECORD);
    EXPECT_EQ(m_recorder.stops, 0);
    EXPECT_TRUE(frame.isVisible());
    // On Cancel, OnRecord returns before it clears the confirm flag, so closing the window later
    // would still ask.
    EXPECT_EQ(frame.GetConfirmOnExit(), 1);
    m_answer = MessageAnswer::Ok;
    frame.ExecuteCommand(ID_RECORD);
    EXPECT_EQ(m_recorder.stops, 10);
    // The confirmed stop clears the flag, sends the commands and closes the window, in that order.
    // The two questions counted below are the cancelled one and the confirmed one.
    EXPECT_FALSE(frame.isVisible());
    // One question only: the close after the stop does not ask again.
    EXPECT_EQ(m_questions.size(), 2u);
}

TEST_F(FrameTest, OpenedInStateThreeTheTimerRunsAndACloseAsks) {
    // The state is set before the window is made: this covers a window opened while the recorder
    // is already recording, where no press of the record button arms the timer.
    m_recorder.state = 3;
    m_hub->Configure(m_recorder);
    CMainFrame& frame = Open();
    EXPECT_TRUE(frame.IsHistoryTimerActive());
    frame.show();
    m_answer = MessageAnswer::Cancel;
    frame.close();
    EXPECT_TRUE(frame.isVisible());
    // With the flag cleared the second close asks nothing, which is why one question is counted in
    // the end although close was called twice.
    frame.ClearConfirmOnExit();
    frame.close();
    EXPECT_FALSE(frame.isVisible());
    EXPECT_EQ(m_questions.size(), 1u);
}

TEST_F(FrameTest, HistoryOpensOnceWhenTheTimeIsContinuous) {
    m_hub->Configure(m_recorder);
    CMainFrame& frame = Open();
    // Forty stored seconds, 0 to 39, give the continuity test its three newest times and place the
    // last one at 39000 ms.
    Night(40);
    const auto usr = m_hub->Paths().GetUsrDBPath();
    // The newest second 1.5 s old: deferred, the record command still goes.
    m_ageSeconds = 1.5;
    // With an age of 1.5 s the continuity test fails, so OnRecord arms the timer instead of
    // showing the review.
    frame.ExecuteCommand(ID_RECORD);
    EXPECT_EQ(m_recorder.starts, 10);
    EXPECT_FALSE(frame.IsHistoryOpen());
    EXPECT_TRUE(frame.IsHistoryTimerActive());
    // Recording now; the timer's tick opens it.
    m_ageSeconds = 0.2;
    // Both conditions are needed before the tick: the state must be 3 or OnTimer would kill the
    // timer without trying, and the age must be back under one second for the review to open.
    m_recorder.state = 3;
    frame.UpdateRecordButton();
    frame.OnTimer(kHistoryTimer);
    ASSERT_TRUE(frame.IsHistoryOpen());
    EXPECT_FALSE(frame.IsHistoryTimerActive());
    EXPECT_EQ(frame.GetRibbon().GetActiveCategory()->GetTag(), kCatHistory);
    EXPECT_FALSE(frame.GetDock(ID_PANE_HISTORY)->isHidden());
    using V = std::vector<unsigned>;
    const auto* view = frame.GetRibbon().FindCategoryByTag(kCatView);
    // Opening the review appends the toggles of its three panes behind the existing ones, so the
    // earlier part of the category keeps its order.
    EXPECT_EQ(Ids(view), (V{32848, 32849, 32847, 32803, 32794, 33795}));
    EXPECT_EQ(Sql(usr, "select count(*) from AnalysisDataTable"), "1");
    // The study row starts at the recording's first second, not at the
    // newest second the review opened on (39 s later).
    const auto& recording = m_hub->Listener().GetRecording();
    const std::string firstSecond = StudyDateTime::FromOle(recording.GetDeviceStartTime()).ToText();
    // Makes sure that the two ends of the recording differ as text; otherwise the next comparison
    // could not tell them apart.
    ASSERT_NE(firstSecond, StudyDateTime::FromOle(recording.GetDeviceEndTime()).ToText());
    EXPECT_EQ(Sql(usr, "select StartTimeExceptAbandon from AnalysisDataTable"), firstSecond);
    // A second opening: no second category, toggle or analysis row.
    EXPECT_EQ(frame.OpenHistory(), 1);
    EXPECT_EQ(frame.GetRibbon().GetCategoryCount(), 6);
    EXPECT_EQ(Ids(view).size(), 6u);
    EXPECT_EQ(Sql(usr, "select count(*) from AnalysisDataTable"), "1");
    // The stage panel of a J8 Pro.
    const auto* stage = frame.GetHistoryCategory()->GetPanel(0);
    // W, N1, N2, N3, R and unscored make six buttons; the J8 and J8 Plus panel would have three.
    EXPECT_EQ(stage->GetCount(), 6);
    // The review never reaches beyond the stored times.
    auto& history = frame.GetHistory();
    EXPECT_LE(history.GetReviewMax(), 39000);
    EXPECT_GE(history.GetReviewMin(), 0);
}

TEST_F(FrameTest, StageScoringStoresMovesOnAndUpdatesTheList) {
    m_hub->Configure(m_recorder);
    CMainFrame& frame = Open();
    // The review opens a few seconds into the night and grows with it.
    Night(4);
    // Opened at four seconds and fed afterwards, so the scoring below works on epochs that did not
    // exist when the review was made.
    ASSERT_EQ(frame.OpenHistory(), 1);
    for (int s = 4; s < 420; ++s)
        m_hub->Second(s);
    auto& history = frame.GetHistory();
    history.RefreshLive();
    history.JumpToEpoch(11);
    ASSERT_EQ(history.GetCurEpoch(), 11);
    // Scoring applies to the current epoch and then moves on by one. Epochs count from 0 here but
    // from 1 in the database and in the page field: index 11 is stored as frame 12, and the view
    // then stands on index 12, shown as page 13.
    frame.ExecuteCommand(ID_STAGE_N2);
    EXPECT_EQ(history.GetCurEpoch(), 12);
    const auto analysis = m_hub->Paths().GetAnalysisDBPath();
    EXPECT_EQ(
        Sql(analysis, "select SleepLog_SleepStage from SleepStageLogTable where SleepLog_FrameIndex=12"),
        "7");
    // The page field shows the new page.
    EXPECT_EQ(frame.GetHistoryCategory()->FindByID(ID_PAGE_EDIT)->GetEditText(), "13");
    // A page number outside the night is refused and the field rewritten.
    frame.GetHistoryCategory()->FindByID(ID_PAGE_EDIT)->SetEditText("999");
    frame.ExecuteCommand(ID_PAGE_EDIT);
    // The refused page leaves the position alone, and the typed 999 is replaced by the page really
    // shown.
    EXPECT_EQ(history.GetCurEpoch(), 12);
    EXPECT_EQ(frame.GetHistoryCategory()->FindByID(ID_PAGE_EDIT)->GetEditText(), "13");
    // While the view auto-scrolls the stage commands are disabled.
    history.AutoBackward();
    frame.GetRibbon().UpdateCommands();
    EXPECT_FALSE(frame.GetRibbon().FindByID(ID_STAGE_N2)->IsEnabled());
    // The command given while the view is scrolling backward stops it instead of starting it
    // again.
    frame.ExecuteCommand(ID_AUTO_BACKWARD);
    EXPECT_EQ(history.GetAutoScrollState(), 0);
}

TEST_F(FrameTest, HistoryKeysPageAndTheViewFollowsTheLiveEndOnlyNearIt) {
    m_hub->Configure(m_recorder);
    CMainFrame& frame = Open();
    Night(4);
    ASSERT_EQ(frame.OpenHistory(), 1);
    for (int s = 4; s < 200; ++s)
        m_hub->Second(s);
    auto& history = frame.GetHistory();
    history.RefreshLive();
    history.JumpToFirstPage();
    const int first = history.GetSignalWindow().GetHAxisMin();
    // A single press moves the view by 1000 ms. The same key with the second argument true starts
    // continuous scrolling, which lasts until the key is released.
    EXPECT_TRUE(history.HandleKeyDown(Qt::Key_Right, false));
    EXPECT_EQ(history.GetSignalWindow().GetHAxisMin(), first + 1000);
    EXPECT_TRUE(history.HandleKeyDown(Qt::Key_Right, true));
    EXPECT_TRUE(history.IsKeyScrolling());
    EXPECT_NE(history.GetAutoScrollState(), 0);
    EXPECT_TRUE(history.HandleKeyUp(Qt::Key_Right, false));
    EXPECT_EQ(history.GetAutoScrollState(), 0);
    // A step before the start does nothing.
    history.JumpToFirstPage();
    // The view already stands at the first page, so there is nothing to move and the result is 0.
    EXPECT_EQ(history.MoveBy(-1000), 0);

    // Paged back, the view stays while data arrives.
    for (int s = 200; s < 230; ++s)
        m_hub->Second(s);
    history.RefreshLive();
    // Thirty more seconds have arrived, yet the left edge has not moved: a reader who has paged
    // back is not pulled to the live end.
    EXPECT_EQ(history.GetSignalWindow().GetHAxisMin(), first);
    // At the live end it follows, moved on by the recorded seconds themselves.
    history.JumpToLastPage();
    for (int s = 230; s < 260; ++s)
        m_hub->Second(s);
    // RefreshLive is not called after these seconds, so the view must have been moved by the
    // arriving data. It may lag the end of the recording by at most kFollowLiveMs.
    EXPECT_GE(history.GetSignalWindow().GetHAxisMax(),
              history.GetReviewMax() - CHistoryCurveBar::kFollowLiveMs);

    // The span menu's choice redraws and labels the caption button.
    history.OnSpan(ID_SPAN_FIRST + 7);
    // Offset 7 selects the one-minute span. Offset 40 further down lies beyond the 17 spans of the
    // table, so the setting has to stay at 60000.
    EXPECT_EQ(history.GetPageSpanSetting(), 60000);
    EXPECT_EQ(history.GetSpanCaption(), QEL::LANGPACK::Tr("daq_timespan_1m"));
    history.OnSpan(ID_SPAN_FIRST + 40);
    EXPECT_EQ(history.GetPageSpanSetting(), 60000);
}

TEST_F(FrameTest, VentilatorCurvesComeAndGoInTheLiveViewTheHistoryAndThePropertyList) {
    auto& hub = m_hub->Hub();
    CMainFrame& frame = OpenTitrationNight();
    ASSERT_EQ(frame.OpenHistory(), 1);
    auto& view = frame.GetView();
    auto& history = frame.GetHistory();
    auto& properties = frame.GetProperties();
    using Controller = QEL::VY7::Common::CCurveController;
    const std::vector<int> ventilator = {65, 66, 67};
    // Returns the ventilator codes whose curves exist and are visible. A hidden curve counts as
    // absent, since a ventilator that leaves may keep its curves for later.
    const auto shown = [&](Controller& controller) {
        std::vector<int> codes;
        for (const int code : ventilator) {
            const auto* curve = controller.GetCurveByDataID(code);
            if (curve != nullptr && curve->IsVisible())
                codes.push_back(code);
        }
        return codes;
    };
    // Looks for the curve's id in the property pane's list, which is a different question from
    // visibility: the list must be updated along with the curves.
    const auto listed = [&](Controller& controller) {
        std::vector<int> codes;
        for (const int code : ventilator) {
            const auto* curve = controller.GetCurveByDataID(code);
            if (curve != nullptr && properties.GetComboBox().findData(curve->GetID()) >= 0)
                codes.push_back(code);
        }
        return codes;
    };
    // The ventilator's flow joins the respiratory channels of the history's events once.
    const auto flowRows = [&] {
        const auto& rows = history.GetRules().m_resWaveSelect;
        return std::count_if(rows.begin(), rows.end(),
                             [](const auto& row) { return row.WaveNameNumber == 65; });
    };
    // The counts before the first setup are the base for the reuse check at the end of the test.
    const int liveBefore = view.GetCurveWindow().GetCurveCount();
    const int historyBefore = history.GetSignalWindow().GetCurveCount();
    EXPECT_TRUE(shown(view).empty());
    EXPECT_TRUE(shown(history).empty());
    // The list shows the live view's curves first, then the history's.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The pane lists one controller's curves at a time, so the first round checks the list
        // with the live view and the second with the history. The second round is also the
        // ventilator's return.
        Controller& listing = round == 0 ? static_cast<Controller&>(view) : history;
        properties.UpdateComboBox(listing.GetContainer());
        hub.GetVtltListener().OnGetSetup();
        hub.GetVtltListener().OnGetSetup(); // a setup that comes again adds nothing
        EXPECT_EQ(shown(view), ventilator);
        EXPECT_EQ(shown(history), ventilator);
        EXPECT_EQ(listed(listing), ventilator);
        EXPECT_EQ(flowRows(), 1);
        hub.GetVtltListener().OnDisconnected();
        EXPECT_TRUE(shown(view).empty());
        EXPECT_TRUE(shown(history).empty());
        EXPECT_TRUE(listed(listing).empty());
        EXPECT_EQ(flowRows(), 0);
    }
    // After two arrivals the count has grown by three, not six. The same holds for the history
    // below.
    EXPECT_EQ(view.GetCurveWindow().GetCurveCount(), liveBefore + 3)
        << "a returning ventilator reuses its curves";
    EXPECT_EQ(history.GetSignalWindow().GetCurveCount(), historyBefore + 3);
}

// A titration as the technician watches it: a patient's flow of +-58 L/min
// and the pressure stepped up over the device's range, live and in the
// history pane; each curve lies in its own row, the flow below zero too.
TEST_F(FrameTest, VentilatorCurvesLieInsideTheirRowsLiveAndInTheHistory) {
    auto& hub = m_hub->Hub();
    CMainFrame& frame = OpenTitrationNight();
    ASSERT_EQ(frame.OpenHistory(), 1);
    auto& vent = hub.GetVtltListener();
    // A fixed tick value keeps the listener's timing independent of how fast the test runs.
    vent.SetTickSource([] { return 1000u; });
    vent.OnGetSetup();
    // Packet n in 0.1 steps: flow 58 L/min swinging with a 4-s breath, the
    // pressure 4 cmH2O and 0.4 more every second.
    for (int s = 4; s < 64; ++s) {
        QEL::Vtlt::Device::VtltRealtimeData data{};
        auto* bytes = reinterpret_cast<unsigned char*>(&data);
        // The first four bytes of the packet hold its number, lowest byte first, so second 4 gives
        // 4, 0, 0, 0.
        for (int b = 0; b < 4; ++b)
            bytes[b] = static_cast<unsigned char>(s >> (8 * b));
        // Writes one signed 16-bit sample, low byte first. The detour through the unsigned type
        // keeps the bit pattern of negative values: -580 becomes 0xFDBC and is stored as BC, FD.
        const auto put = [&](const QEL::Vtlt::Device::VtltSeries& series, int i, int value) {
            const auto raw = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
            bytes[series.offset + 2 * i] = static_cast<unsigned char>(raw);
            bytes[series.offset + 2 * i + 1] = static_cast<unsigned char>(raw >> 8);
        };
        for (int i = 0; i < 25; ++i) {
            // Twenty-five samples 0.04 s apart fill one second. The amplitude of 580 stands for
            // 58.0 L/min, and the division by 4 sets the length of a breath to 4 s.
            put(QEL::Vtlt::Device::kVtltFlow, i,
                static_cast<int>(std::lround(580 * std::sin(2 * 3.14159265358979 * (s + i * 0.04) / 4))));
            // In the last packet, s = 63, this gives 276, that is 27.6 cmH2O.
            put(QEL::Vtlt::Device::kVtltPressure, i, 40 + 4 * (s - 4));
        }
        put(QEL::Vtlt::Device::kVtltLeak, 0, 12);
        vent.OnGetRealTimingData(&data, AcqTest::NightArrival(s));
        m_hub->Second(s);
    }
    ASSERT_GT(vent.GetPackets(), 50);
    // The ventilator's data is flushed before the history is refreshed, so that the review can
    // read the seconds just fed.
    vent.GetRecording().Flush(1);
    auto& history = frame.GetHistory();
    history.RefreshLive();
    history.JumpToLastPage();

    using Controller = QEL::VY7::Common::CCurveController;
    for (Controller* view :
         {static_cast<Controller*>(&frame.GetView()), static_cast<Controller*>(&history)}) {
        for (const int code : {65, 67}) {
            SCOPED_TRACE((view == &history ? "history " : "live ") + std::to_string(code));
            const auto* curve = view->GetCurveByDataID(code);
            ASSERT_NE(curve, nullptr);
            const int low = curve->GetVAxisTitleMin();
            const int high = curve->GetVAxisTitleMax();
            // Demands at least 20 s of samples at 25 per second, so that the share computed below
            // is not met by a nearly empty curve.
            ASSERT_GE(curve->GetPointCount(), 25 * 20);
            int inside = 0;
            int lowest = high;
            // Counts the points within the row's own axis limits and tracks the lowest one,
            // starting from the upper limit.
            for (const auto& point : curve->GetPoints()) {
                inside += point.GetVAxisValue() >= low && point.GetVAxisValue() <= high;
                lowest = std::min(lowest, point.GetVAxisValue());
            }
            // Compared as whole numbers to avoid a division: of 500 points, at least 495 must lie
            // inside.
            EXPECT_GE(inside * 100, curve->GetPointCount() * 99)
                << inside << " of " << curve->GetPointCount() << " in " << low << ".." << high;
            if (code == 65) {
                // The flow swings down to -580, so a curve cut off at zero or read as unsigned
                // would not get below -500.
                EXPECT_LT(lowest, -500) << "breathing out is drawn below zero";
            }
        }
    }
}

TEST_F(FrameTest, RealtimeSweepCalibrationMarksAndZoomLimits) {
    m_hub->Configure(m_recorder);
    CMainFrame& frame = Open();
    m_hub->StartNight(m_recorder);
    auto& view = frame.GetView();
    auto& curves = view.GetCurveWindow();
    const double start = m_hub->Listener().GetDeviceStartTime();
    // The listener handed the start time on: the sweep waits 1500 ms.
    EXPECT_TRUE(view.IsSweepPending());
    EXPECT_EQ(curves.GetDrawMode(), QEL::VY7::Curve::CKXContainer::History);
    EXPECT_DOUBLE_EQ(curves.GetHAxisBase(), start);
    // The test calls the timer's handler itself instead of waiting out the delay. Before the call
    // the window is still in history mode; after it the axis runs over one 30 s sweep.
    view.OnSweepTimer();
    EXPECT_EQ(curves.GetDrawMode(), QEL::VY7::Curve::CKXContainer::Realtime);
    EXPECT_EQ(curves.GetHAxisMin(), 0);
    EXPECT_EQ(curves.GetHAxisMax(), 30000);

    // Each item takes three consecutive labels, for start, status 1 and status 0, so item 5 begins
    // at 0x901 + 15 = 0x910.
    const struct {
        unsigned char item;
        int status; // -1 start
        unsigned label;
    } marks[] = {{0, -1, 0x901}, {0, 1, 0x902}, {0, 0, 0x903}, {5, -1, 0x910}, {5, 1, 0x911}, {5, 0, 0x912}};
    for (const auto& m : marks) {
        const unsigned label = m.status < 0 ? view.StartBiologicalCalibration(m.item)
                                            : view.EndBiologicalCalibration(m.item, m.status);
        EXPECT_EQ(label, m.label);
    }
    // The recorder gets phase 0 for a start, 1 for status 1 and 2 for status 0. The database keeps
    // the same phases but counts items from 1, so item 5 appears there as 6.
    EXPECT_EQ(m_recorder.calibrations, (std::vector<int>{0, 1, 2, 50, 51, 52}));
    EXPECT_EQ(Sql(m_hub->Paths().GetUsrDBPath(),
                  "select group_concat(TechnicianMarkerLogSubtypeNum || ':' || BioCalibrationStatus, ',') "
                  "from TechnicianMarkerLogTable"),
              "1:0,1:1,1:2,6:0,6:1,6:2");
    EXPECT_EQ(curves.GetLabels().size(), 6u);

    // Zoom: a status channel has no range; halving stops above 0.00005.
    auto* spo2 = view.GetCurveByDataID(21);
    auto* eeg = view.GetCurveByDataID(static_cast<int>(CHubFixture::kEeg));
    ASSERT_NE(spo2, nullptr);
    ASSERT_NE(eeg, nullptr);
    int low = 0, high = 0;
    EXPECT_FALSE(CRealtimeCurveHandler::ZoomChannel(m_hub->Hub(), spo2, 1, low, high));
    EXPECT_FALSE(CRealtimeCurveHandler::ZoomChannel(m_hub->Hub(), spo2, -1, low, high));
    auto* info = QEL::VY7::Common::CCurveController::ChannelOf(eeg);
    // Half of 0.0001 is 0.00005, which is not above the limit, so the zoom is refused and the
    // stored value must stay as it was.
    info->Zoom = 0.0001;
    EXPECT_FALSE(CRealtimeCurveHandler::ZoomChannel(m_hub->Hub(), eeg, -1, low, high));
    EXPECT_DOUBLE_EQ(info->Zoom, 0.0001);
    // Doubling keeps the zoom exactly when the channel set gives a range for it.
    int l2 = 0, h2 = 0;
    // Asks the channel set directly whether it has a range for the doubled zoom. The expected
    // result follows from that answer, so the test does not depend on the range table itself.
    const bool ranged = m_hub->Hub().GetDigitalRange(info, 0.0002, l2, h2) != 0;
    EXPECT_EQ(CRealtimeCurveHandler::ZoomChannel(m_hub->Hub(), eeg, 1, low, high), ranged);
    EXPECT_DOUBLE_EQ(info->Zoom, ranged ? 0.0002 : 0.0001);

    // Tooltip names are escaped.
    EXPECT_NE(CRealtimeCurveHandler::EventTip(1, 2, "a<b>&c").find("a&lt;b&gt;&amp;c"), std::string::npos);
    EXPECT_EQ(CRealtimeCurveHandler::CurveTip("00:00:01", "5", "<x>").find("<x>"), std::string::npos);
}

TEST_F(FrameTest, CalibrationOutsideTheFamilyDoesNothing) {
    m_hub->Configure(m_recorder);
    CMainFrame& frame = Open();
    // The model is changed after the window is open, since Make would refuse to build one. A
    // calibration then returns label 0 and leaves neither a recorder command nor a marker row.
    m_hub->Hub().SetModelCode(0x12345);
    EXPECT_EQ(frame.GetView().StartBiologicalCalibration(0), 0u);
    EXPECT_TRUE(m_recorder.calibrations.empty());
    EXPECT_EQ(Sql(m_hub->Paths().GetUsrDBPath(), "select count(*) from TechnicianMarkerLogTable"), "0");
}

TEST_F(FrameTest, PrintingGivesAnA4LandscapePdf) {
    m_hub->Configure(m_recorder);
    CMainFrame& frame = Open();
    m_hub->StartNight(m_recorder);
    // Puts the view into its running sweep before data arrives, so the page is printed from live
    // curves.
    frame.GetView().OnSweepTimer();
    for (int s = 1; s < 5; ++s)
        m_hub->Second(s);
    const fs::path pdf = m_hub->Root() / "live.pdf";
    ASSERT_EQ(frame.GetView().PrintToPdf(pdf), 1);
    // The page is examined by the pdfinfo tool, so the test needs it installed. Its output is
    // attached to the checks because RunCommand reports a failure as text.
    const std::string info = RunCommand("pdfinfo '" + pdf.string() + "'");
    EXPECT_NE(info.find("Pages:"), std::string::npos) << info;
    EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
    int w = 0, h = 0;
    const auto at = info.find("Page size:");
    ASSERT_NE(at, std::string::npos);
    double fw = 0, fh = 0;
    std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &fw, &fh);
    w = static_cast<int>(fw);
    h = static_cast<int>(fh);
    // Landscape is recognised by the width being larger than the height; A4 alone would also fit a
    // portrait page.
    EXPECT_GT(w, h) << info;
}

TEST_F(FrameTest, CalibrationPaneRowsStatesAndButtons) {
    m_hub->Configure(m_recorder);
    CMainFrame& frame = Open();
    auto& pane = frame.GetCalibration();
    auto& grid = pane.GetGrid();
    ASSERT_GT(grid.GetRowCount(), 2);
    // No selection: nothing.
    grid.SetCurrentRow(-1);
    pane.OnStart();
    EXPECT_FALSE(pane.IsStepRunning());
    EXPECT_TRUE(m_recorder.calibrations.empty());
    grid.SetCurrentRow(0);
    frame.ExecuteCommand(ID_CAL_START);
    EXPECT_TRUE(pane.IsStepRunning());
    EXPECT_FALSE(pane.GetButton(ID_CAL_START)->isEnabled());
    EXPECT_TRUE(pane.GetButton(ID_CAL_PASS)->isEnabled());
    // The grid is locked while a step runs, so the result cannot land on a row other than the one
    // started.
    EXPECT_FALSE(grid.isEnabled());
    frame.ExecuteCommand(ID_CAL_PASS);
    EXPECT_EQ(grid.GetTable()->item(0, 0)->foreground().color(), QColor(0, 255, 0));
    EXPECT_EQ(grid.GetText(0, 0), QEL::LANGPACK::Tr("daq_biological_calibration_pass"));
    // A pass moves the selection to the next row, which is why the next OnStart needs no new
    // selection and its failure is read from row 1.
    EXPECT_EQ(grid.GetCurrentRow(), 1);
    pane.OnStart();
    pane.OnFail();
    EXPECT_EQ(grid.GetTable()->item(1, 0)->foreground().color(), QColor(255, 0, 0));
    // Pass on the last row selects the first.
    const int last = grid.GetRowCount() - 1;
    grid.SetCurrentRow(last);
    pane.OnStart();
    pane.OnPass();
    EXPECT_EQ(grid.GetCurrentRow(), 0);
    // Each end wrote its marker through the view.
    EXPECT_EQ(Sql(m_hub->Paths().GetUsrDBPath(), "select count(*) from TechnicianMarkerLogTable"), "6");
}

TEST_F(FrameTest, ImpedancePaneDrawsBarsByValue) {
    App();
    CImpedanceDlgBar pane(kDeviceJ8Pro);
    // The height is a 20-pixel head, 28 rows of 26 pixels and 40 pixels below them, so the rows
    // tested are fully drawn.
    pane.resize(360, 20 + 26 * 28 + 40);
    unsigned char values[28] = {};
    values[0] = 255;
    values[1] = 5;
    pane.SetValues(values, 28);
    QImage picture(pane.size(), QImage::Format_RGB32);
    pane.render(&picture);
    // Row 1 (electrode 1): full red bar up to its right end; row 2: a short green start.
    const auto count = [&picture](int y, bool red) {
        int n = 0;
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // Counts the pixels of one line that are clearly red or clearly green. The wide
            // thresholds leave out text and grey frames.
            n += red ? (c.red() > 200 && c.green() < 60 && c.blue() < 60) : (c.green() > 200 && c.red() < 60);
        }
        return n;
    };
    // The centre of the first row: 20 pixels of head and half a row. Adding 26 gives the centre of
    // the next.
    const int rowCentre = 20 + 13;
    // 255 kOhm: a full red bar; 5 kOhm: a short green one (5 % of the bar).
    const int full = count(rowCentre, true);
    EXPECT_GT(full, 100);
    const int shortBar = count(rowCentre + 26, false);
    EXPECT_GT(shortBar, 0);
    // 5 % is a twentieth of the full bar; two pixels are allowed for rounding and the bar's edge.
    EXPECT_LE(shortBar, full / 20 + 2);
    EXPECT_EQ(count(rowCentre + 26, true), 0);
    // Too narrow for values and bars: labels only.
    pane.resize(90, pane.height());
    QImage narrow(pane.size(), QImage::Format_RGB32);
    pane.render(&narrow);
    int coloured = 0;
    for (int x = 0; x < narrow.width(); ++x)
        coloured +=
            narrow.pixelColor(x, rowCentre).red() > 200 && narrow.pixelColor(x, rowCentre).green() < 60;
    EXPECT_EQ(coloured, 0);
    EXPECT_FALSE(pane.GetSaveButton()->isVisible());

    // A model without an electrode layout gives an empty mask.
    CImpedanceDlgBar none(0x60001);
    EXPECT_EQ(none.GetMask(), 0u);
}

namespace {

// The recorder simulator behind a client: what the client sends is what the
// simulated recorder receives.
class CSimulatedRecorderLink : public QEL::Comm::VY7::CVY7Client {
public:
    // Retries are cancelled in this destructor because Send and the simulator still exist here;
    // once it has finished, both are gone.
    ~CSimulatedRecorderLink() override { CancelPendingRetries(); }
    QEL::Comm::COMM_TYPE GetCommType() override { return QEL::Comm::COMM_TYPE_TCP; }
    int Connect(QEL::Comm::CICommParameter*) override { return 1; }
    int IsConnected() override { return 1; }
    // Hands the bytes to the simulator within the call, so a command can be counted as soon as the
    // window has sent it.
    int Send(const void* data, int length) override {
        sim.OnReceive(static_cast<const std::uint8_t*>(data), length);
        return 1;
    }
    void Close() override {}
    // Counts how often a command number occurs in the simulator's log of received requests, which
    // proves arrival and not merely sending.
    int Count(std::uint16_t command) const {
        const auto& log = sim.GetRequestLog();
        return static_cast<int>(std::count(log.begin(), log.end(), command));
    }
    QEL::Tools::Vy7Sim::CRecorderSimulator sim{QEL::Tools::Vy7Sim::SimConfig{}};
};

} // namespace

TEST_F(FrameTest, TheSimulatedRecorderReceivesTheRecordCommandsTenTimes) {
    CSimulatedRecorderLink link;
    link.SetModel(kDeviceJ8Pro);
    link.SetSN("J8P-SIM");
    std::array<std::uint16_t, 16> pairs{};
    pairs[0] = static_cast<std::uint16_t>(CHubFixture::kEeg);
    link.SetChannelConfig(pairs.data(), 16);
    link.SetState(2);
    auto& wnd = m_hub->Hub().GetWnd();
    link.GetNotifier().SetHwnd(wnd.GetSafeHwnd());
    wnd.AcceptClient(&link);
    // The channel configuration is announced by a posted message, as for a real connection. It
    // waits in the queue until the loop is pumped, and the client is checked as active only after
    // that.
    QEL::Win32::PostMessage(
        wnd.GetSafeHwnd(), QEL::Comm::VY7::WM_VY7_GET_CHANNEL_CONFIG, 0,
        reinterpret_cast<QEL::Win32::LPARAM>(static_cast<QEL::Comm::VY7::CIVY7Client*>(&link)));
    m_hub->Loop().PumpAll();
    ASSERT_EQ(wnd.GetActiveClient(), &link);
    CMainFrame& frame = Open();
    EXPECT_EQ(frame.GetRecorderState(), 2);
    frame.ExecuteCommand(ID_RECORD);
    // Command 0x0342 is the start and 0x0341 the stop; both are counted so that a start sent as a
    // stop would be noticed.
    EXPECT_EQ(link.Count(0x0342), 10);
    EXPECT_EQ(link.Count(0x0341), 0);
    // Recording: a cancelled stop sends nothing, a confirmed one ten stops.
    link.SetState(3);
    frame.UpdateRecordButton();
    m_answer = MessageAnswer::Cancel;
    frame.ExecuteCommand(ID_RECORD);
    EXPECT_EQ(link.Count(0x0341), 0);
    m_answer = MessageAnswer::Ok;
    frame.ExecuteCommand(ID_RECORD);
    EXPECT_EQ(link.Count(0x0341), 10);
    // The link is a local object and ends before the fixture's hub does. So the window goes first,
    // then the link is detached and the hub's window closed, and the last pump clears what is
    // still queued.
    m_frame.reset();
    link.GetNotifier().SetHwnd(nullptr);
    wnd.Close();
    m_hub->Loop().PumpAll();
}

TEST_F(FrameTest, FreezeAndSaveImageOfTheLiveCurves) {
    m_hub->Configure(m_recorder);
    FrameOptions options;
    const fs::path png = m_hub->Root() / "live.png";
    // Supplies the file name in place of a save dialog. The path is captured by value, so the
    // function does not depend on the local variable.
    options.askImagePath = [png](CMainFrame&) { return png.string(); };
    CMainFrame& frame = Open(std::move(options));
    auto& curves = frame.GetView().GetCurveWindow();
    // The same command freezes and releases the curves; the button's caption changes to name the
    // next action.
    frame.ExecuteCommand(ID_FREEZE);
    EXPECT_NE(curves.IsFrozen(), 0);
    EXPECT_EQ(frame.GetRibbon().FindByID(ID_FREEZE)->GetCaption(),
              QEL::LANGPACK::Tr("daq_ribbon_button_unfreeze"));
    frame.ExecuteCommand(ID_FREEZE);
    EXPECT_EQ(curves.IsFrozen(), 0);
    frame.ExecuteCommand(ID_SAVE_IMAGE);
    ASSERT_TRUE(fs::exists(png));
    // Loading the file back shows that it holds a readable picture, which its existence alone
    // would not.
    EXPECT_TRUE(QImage(QString::fromStdString(png.string())).format() != QImage::Format_Invalid);
}
