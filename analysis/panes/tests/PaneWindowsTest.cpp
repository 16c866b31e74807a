// The panes' and dialogs' windows off screen: they mirror their models,
// route the toolbar, grid and button actions, and keep a dialog open when
// a store fails.

#include "PaneListFixture.h"

#include "analysis/panes/CDisplayPages.h"
#include "analysis/panes/CEventWnd.h"
#include "analysis/panes/CListWnds.h"
#include "analysis/panes/CSettingDialogs.h"
#include "analysis/panes/CSleepStageNavigationBar.h"
#include "analysis/panes/CVideoWnd.h"
#include "analysis/panes/ReviewPanes.h"
#include "analysis/shell/AnalysisMessages.h"

#include "curve/CKXCurveControl.h"
#include "foundation/uitoolkit/CUpdateUIManager.h"
#include "studystore/CEcgHRVDao.h"
#include "curve/CKXCurveStage.h"
#include "platform/ui/CColorButton.h"
#include "platform/ui/CGrid.h"
#include "platform/ui/CModelGrid.h"
#include "platform/ui/CMessageBox.h"
#include "suitecommon/panes/CCheckComboBox.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QToolBar>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::Panes;
namespace UI = QEL::UI;
using PanesTest::Event;

// Message boxes answered OK and written down.
class Boxes {
public:
    // The hook captures this, so the object has to stay in place for as long as boxes may open.
    // Declare it before the step that is expected to fail: the box is then answered at once and
    // its text can be counted.
    Boxes() {
        UI::CMessageBox::SetAnswerHook([this](const UI::MessageBoxRequest& r) {
            texts.push_back(r.text);
            return UI::MessageAnswer::Ok;
        });
    }
    // Takes the hook out again, since it would otherwise go on writing into a destroyed vector.
    ~Boxes() { UI::CMessageBox::SetAnswerHook({}); }
    std::vector<std::string> texts;
};

// Hands the key straight to the widget, so focus plays no part. sendEvent returns after the event
// has been handled, which lets the caller check the dialog's state on the next line.
void PressEnter(QWidget* widget) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

// List changes go in as window messages, toolbar and row actions as direct calls. One pane lives
// through the whole test, so each step starts from the rows, checks and order the step before it
// left behind.
TEST(EventWnd, GridFollowsTheModelAndTheToolbar) {
    PanesTest::ListStudy study;
    PanesTest::SentLog sent;
    study.Score(1, 7);
    study.AddEvents({Event(1, 5, 1, 1000, 3723456, "95|88|4"), Event(2, 6, 1, 40000, 500)});
    std::vector<std::string> boxes;
    // The last argument stands in for message boxes. Errors get the prefix "error ", so one vector
    // shows both the text and the kind of box.
    CEventWnd pane(study.Context(), sent.Links(), nullptr,
                   [&](const std::string& text, const std::string&, bool error) {
                       boxes.push_back((error ? "error " : "") + text);
                   });
    UI::CModelGrid* grid = pane.Grid();
    ASSERT_EQ(grid->GetRowCount(), 2);
    EXPECT_EQ(grid->GetText(0, 2), "N2");
    // The duration 3723456 ms is 1 h (3600000) + 2 min (120000) + 3 s (3000) + 456 ms. The tenths
    // are cut, not rounded: 456 ms gives .4.
    EXPECT_EQ(grid->GetText(0, 5), "1:2:3.4");
    EXPECT_EQ(grid->GetView()->model()->index(0, 2).data(Qt::BackgroundRole).value<QColor>(),
              QColor(0x00, 0xFF, 0xFF));
    EXPECT_EQ(pane.Filter()->count(), 9);

    // Event 3 reaches the pane through the message alone and is not written to the study's
    // database; the reload further down relies on that. The record is a named local, so it lives
    // through the call.
    const auto added = PanesTest::RowOf(Event(3, 5, 2, 20000, 1000));
    pane.WndProc(nullptr, UWM_EVENT_LIST_ADD, 0, MessageRecordParam<UWM_EVENT_LIST_ADD>(added));
    ASSERT_EQ(grid->GetRowCount(), 3);
    // The new event becomes the current row. It is found by its id, so the check does not depend
    // on where the row was put.
    EXPECT_EQ(grid->GetRowData(grid->GetCurrentRow()), 3u);

    // Row by row the grid stays what the model holds.
    const auto sameAsModel = [&] {
        // A failed ASSERT inside a lambda leaves just the lambda, and the test body runs on. It
        // still guards the loop below from reading past the model's rows.
        ASSERT_EQ(grid->GetRowCount(), static_cast<int>(pane.Model().Rows().size()));
        for (int r = 0; r < grid->GetRowCount(); ++r) {
            const auto& row = pane.Model().Rows()[static_cast<std::size_t>(r)];
            EXPECT_EQ(grid->GetRowData(r), static_cast<std::uintptr_t>(row.id));
            // Column 1 is left out of the comparison; the other columns must match the model's
            // texts exactly.
            for (int c : {0, 2, 3, 4, 5, 6})
                EXPECT_EQ(grid->GetText(r, c), row.texts[static_cast<std::size_t>(c)]) << r << "," << c;
        }
    };
    sameAsModel();
    // Same id with new values: the start goes from 20000 to 21000, which is still between event 1
    // at 1000 and event 2 at 40000.
    const auto changed = PanesTest::RowOf(Event(3, 5, 4, 21000, 7000, "95|88|4"));
    pane.WndProc(nullptr, UWM_EVENT_LIST_UPDATE, 0, MessageRecordParam<UWM_EVENT_LIST_UPDATE>(changed));
    sameAsModel();
    // Now the start jumps to 95000, past event 2. Whatever order the model then holds, the grid
    // has to show the same ids in the same rows.
    const auto moved = PanesTest::RowOf(Event(3, 5, 4, 95000, 7000));
    pane.WndProc(nullptr, UWM_EVENT_LIST_UPDATE, 0, MessageRecordParam<UWM_EVENT_LIST_UPDATE>(moved));
    sameAsModel();
    QEL::VY7::Entity::EventsLog gone;
    // The id is all that this test fills in for a removal.
    gone.ID = 1;
    pane.WndProc(nullptr, UWM_EVENT_LIST_REMOVE, 0, MessageRecordParam<UWM_EVENT_LIST_REMOVE>(gone));
    sameAsModel();
    // The last parameter is an event id, not a row number.
    pane.WndProc(nullptr, UWM_EVENT_LIST_SELECT, 0, 2);
    EXPECT_EQ(grid->GetRowData(grid->GetCurrentRow()), 2u);
    // A reload drops what came by messages: event 3 disappears and the removed event 1 is back.
    pane.WndProc(nullptr, UWM_RELOAD_EVENT_LISTS, 0, 0);
    sameAsModel();
    ASSERT_EQ(grid->GetRowCount(), 2); // the database's two events again

    // The same action works both ways. With everything checked it clears the checks and empties
    // the grid; called again it brings both rows back.
    pane.OnCheckAll();
    EXPECT_EQ(grid->GetRowCount(), 0);
    EXPECT_FALSE(pane.Filter()->GetCheck(0));
    pane.OnCheckAll();
    EXPECT_EQ(grid->GetRowCount(), 2);

    // A header click sorts: by duration the 0.5-s event comes first, then
    // the other way round; the rows keep their events.
    QHeaderView* header = grid->GetView()->horizontalHeader();
    // sectionViewportPosition counts in the header's viewport, so the click is sent to the
    // viewport too. Five pixels in keeps it inside the title of column 5.
    const QPoint durationTitle(header->sectionViewportPosition(5) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, durationTitle);
    EXPECT_EQ(grid->GetRowData(0), 2u);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, durationTitle);
    EXPECT_EQ(grid->GetRowData(0), 1u);

    // The sort has moved the rows, so the row is looked up by event id. A total of two messages
    // also shows that the list steps above sent nothing through the links, and the view's message
    // comes before the video's.
    pane.OnRowDoubleClicked(grid->FindRowByData(2));
    ASSERT_EQ(sent.messages.size(), 2u);
    EXPECT_EQ(sent.messages[0].message, UWM_VIEW_GOTO_EVENT);
    EXPECT_EQ(sent.messages[1].message, UWM_VIDEO_SEEK);

    pane.OnExport();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "ANALYSIS_CURRENT_EVENTS_HAS_OUTPUT" + pane.Model().ExportPath().string());
    // With this name the export fails. The box must then be marked as an error, and rfind from
    // position 0 accepts the key at the very start of the text only.
    study.Context().m_strAnalysisName = "Gone";
    pane.OnExport();
    EXPECT_EQ(boxes[1].rfind("error ANALYSIS_OUTPUT_EVENTS_FAILED", 0), 0u);
}

TEST(ListWnds, HrvRowsMarkerSelectionAndTheUserMarkerDialog) {
    PanesTest::ListStudy study;
    PanesTest::SentLog sent;
    CHRVWnd hrv(study.Context());
    EXPECT_EQ(hrv.Grid()->GetRowCount(), 0);
    EXPECT_EQ(hrv.WndProc(nullptr, UWM_RELOAD_EVENT_LISTS, 0, 0), 1);

    // The markers are stored before the window is made, because the window fills its grid on
    // construction.
    study.AddMarker(1, 0, 101);
    study.AddMarker(2, 30000, 102);
    CTechnicianMarkerWnd markers(study.Context(), sent.Links());
    ASSERT_EQ(markers.Grid()->GetRowCount(), 2);
    markers.WndProc(nullptr, UWM_MARKER_LIST_SELECT, 0, 2);
    EXPECT_EQ(markers.Grid()->GetRowData(markers.Grid()->GetCurrentRow()), 2u);
    // No marker has the id 42, so the selection stays on marker 2.
    markers.WndProc(nullptr, UWM_MARKER_LIST_SELECT, 0, 42);
    EXPECT_EQ(markers.Grid()->GetRowData(markers.Grid()->GetCurrentRow()), 2u);

    CTechnicianMarkerUserMarker dialog;
    // One character more than the field takes: 41 go in, 40 stay, and Name() later returns those
    // 40.
    dialog.Edit()->setText(QString(41, QLatin1Char('m')));
    EXPECT_EQ(dialog.Edit()->text().size(), 40);
    dialog.show();
    // Enter must neither accept nor close the dialog. Its result stays 0 until OnOk is called.
    PressEnter(&dialog);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    dialog.OnOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Name(), std::string(40, 'm'));
}

TEST(NavigationBar, CurveWindowTakesTheMessages) {
    PanesTest::ListStudy study;
    PanesTest::SentLog sent;
    study.Score(1, 7);
    CSleepStageNavigationBar bar(study.Context(), sent.Links());
    bar.resize(800, 120);
    EXPECT_EQ(bar.CurveWindow()->GetCurveCount(), 1);
    // The scales and the end of the axis are read after this message, which the bar answers with
    // 0.
    EXPECT_EQ(bar.WndProc(nullptr, UWM_INIT_STAGE_NAVIGATOR, 0, 0), 0);
    EXPECT_EQ(bar.Navigator().StageCurve()->GetScales().size(), 7u);
    EXPECT_EQ(bar.CurveWindow()->GetHAxisMax(), 3600000);
}

// Writes each call down as text in the order it comes. The step sizes and the flags are not
// recorded, so a test cannot tell from the log which ones were passed.
class FakePlayer : public CIVideoPlayerControl {
public:
    bool StartPlayVideoFile(const std::string&) override { return Log("start"); }
    bool PausePlayVideoFile() override { return Log("pause"); }
    bool SetPlayedTimeByView(std::uint32_t ms, bool) override { return Log("seek " + std::to_string(ms)); }
    int PlayFastByStep(int) override { return Log("fast"); }
    int PlaySlowByStep(int) override { return Log("slow"); }
    std::vector<std::string> calls;

private:
    // Reports success for every call; the two step methods turn the true into 1.
    bool Log(std::string call) {
        calls.push_back(std::move(call));
        return true;
    }
};

TEST(VideoWnd, ToolbarAndSeekGoToThePlayer) {
    PanesTest::ListStudy study;
    PanesTest::SentLog sent;
    FakePlayer player;
    CVideoWnd pane(study.Context(), sent.Links(), nullptr, &player);
    // The vectors are compared in order: the file is started, paused and then placed at 2000 while
    // the pane is being constructed. The log is cleared afterwards so that the next check sees new
    // calls only.
    EXPECT_EQ(player.calls, (std::vector<std::string>{"start", "pause", "seek 2000"}));
    player.calls.clear();
    // The action is picked by position, and QToolBar counts separators as actions too. Inserting
    // anything before it changes which button is pressed here.
    pane.ToolBar()->actions().at(3)->trigger();
    pane.WndProc(nullptr, UWM_VIDEO_SEEK, 0, 272000);
    EXPECT_EQ(player.calls, (std::vector<std::string>{"fast", "pause", "seek 272000"}));
}

TEST(DisplayPages, FactoryPagesBuildAndApply) {
    PanesTest::TestLanguage language;
    PanesTest::ListStudy study;
    PanesTest::SentLog sent;
    // An unknown number gives a null page. For a known one the caller owns the result, hence the
    // unique_ptrs.
    EXPECT_EQ(CreateDisplayPage(9, study.Context(), sent.Links()), nullptr);
    std::unique_ptr<UI::CPropertyPage> stages(CreateDisplayPage(2, study.Context(), sent.Links()));
    EXPECT_NE(dynamic_cast<CDisSetSleepStagePropertyPage*>(stages.get()), nullptr);
    std::unique_ptr<UI::CPropertyPage> waves(CreateDisplayPage(10, study.Context(), sent.Links()));
    EXPECT_NE(dynamic_cast<CDisplayCharacteristicWavePropertyPage*>(waves.get()), nullptr);

    std::unique_ptr<UI::CPropertyPage> page(CreateDisplayPage(6, study.Context(), sent.Links()));
    auto* snore = dynamic_cast<CEventDisSetPropertyPage*>(page.get());
    ASSERT_NE(snore, nullptr);
    EXPECT_EQ(snore->GetCaptionKey(), "DisplaySetting");
    // No property sheet hosts the page, so the test makes the call itself before it reads the
    // rows.
    snore->OnInitPage();
    const auto& rows = snore->Rows().Controls();
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[2].name->text().toStdString(), "Own 2");
    // Row 0 belongs to subtype 1 of event type 6. Black is stored as 0 here, unlike in the window
    // colour dialog tested below, where it becomes 1.
    rows[0].label->setText(QStringLiteral("Loud"));
    rows[0].color->SetColor(QColor(0, 0, 0));
    EXPECT_TRUE(snore->OnApply());
    EXPECT_EQ(study.Study().Rows(
                  "SELECT EventType_SubtypeLabel, EventType_SubtypeColor FROM "
                  "EventTypeToEventSubtype WHERE EventType_Number = 6 AND EventType_SubtypeNumber = 1"),
              std::vector<std::string>{"Loud|0"});

    Boxes boxes;
    // Without its table the page cannot store anything: OnApply returns false and shows one box.
    study.Study().Exec("DROP TABLE EventTypeToEventSubtype");
    EXPECT_FALSE(snore->OnApply());
    EXPECT_EQ(boxes.texts.size(), 1u);
}

TEST(DisplayPages, MarkerDialogStaysOpenWhenTheStoreFails) {
    PanesTest::ListStudy study;
    PanesTest::SentLog sent;
    Boxes boxes;
    CDisplayTechnicianMarkerDlg dialog(study.Context(), sent.Links());
    EXPECT_EQ(dialog.Rows().Controls().size(), 21u);
    dialog.show();
    PressEnter(&dialog);
    EXPECT_TRUE(dialog.isVisible());
    // The same OK now fails in the store. One box appears and the dialog stays open, so the
    // entries are not lost.
    study.Study().Exec("DROP TABLE TechnicianMarkerTable");
    dialog.OnOk();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(boxes.texts.size(), 1u);
}

TEST(SettingDialogs, ColoursStoredAtOnceBlackAsOne) {
    PanesTest::ListStudy study;
    PanesTest::SentLog sent;
    // The colours live in the system database, which has to be open before the dialog stores one.
    study.Context().m_db.OpenSystemDb(study.Study().Files().SysDb());
    CSettingGeneralWIE dialog(study.Context(), sent.Links());
    // Black is replaced by (1, 0, 0). With red in the lowest byte that is the number 1, found
    // again in the table and in the message to the view.
    dialog.OnColor(CWindowColorSettings::Signal, QColor(0, 0, 0));
    EXPECT_EQ(dialog.ColorButton(CWindowColorSettings::Signal)->GetColor(), QColor(1, 0, 0));
    dialog.reject(); // nothing undone
    EXPECT_EQ(PanesTest::StudyFilesRows(study.Study().Files().SysDb(),
                                        "SELECT SignalWndBkColor FROM SysSettingTable"),
              std::vector<std::string>{"1"});
    EXPECT_EQ(sent.messages, (std::vector<PanesTest::SentMessage>{{"view", UWM_SIGNAL_BKCOLOR, 0, 1}}));
}

TEST(SettingDialogs, GeneralDisplayKeepsTheDialogOpen) {
    PanesTest::ListStudy study;
    PanesTest::SentLog sent;
    Boxes boxes;
    study.Context().m_db.OpenSystemDb(study.Study().Files().SysDb());
    CSettingGenralDlg dialog(study.Context(), sent.Links());
    // A child counts as visible only while its window is shown, so the checks on the seconds field
    // need this.
    dialog.show();
    dialog.List(0)->setCurrentIndex(1);
    EXPECT_TRUE(dialog.Seconds(0)->isVisible());
    dialog.Seconds(0)->setText(QString());
    dialog.OnOk();
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"ANALYSIS_Dlg_SettingGeneral_TIME_NOT_EMPTY"});
    EXPECT_TRUE(dialog.isVisible());
    // The field keeps three characters, so "1234" becomes "123". That is also a filled-in value,
    // which lets the next OnOk get past the empty check and reach the store.
    dialog.Seconds(0)->setText(QStringLiteral("1234"));
    EXPECT_EQ(dialog.Seconds(0)->text().toStdString(), "123");

    study.Context().m_db.ExecuteSql(StudyDb::System, "DROP TABLE SysSettingTable", {});
    dialog.OnOk();
    // One box from the empty field plus one from the failed store.
    EXPECT_EQ(boxes.texts.size(), 2u);
    EXPECT_TRUE(dialog.isVisible());
    dialog.List(0)->setCurrentIndex(0);
    EXPECT_FALSE(dialog.Seconds(0)->isVisible());
}

TEST(SettingDialogs, NotchChoosesSixty) {
    PanesTest::ListStudy study;
    const auto sys = study.Study().Files().SysDb();
    // Set before the dialog is made, since the dialog picks its list entry from the context. OK
    // then writes the choice to both the context and the INI table.
    study.Context().m_strNotchFrequency = "50";
    CSettingSysDlg dialog(study.Context(), sys);
    EXPECT_EQ(dialog.List()->currentText().toStdString(), "50");
    dialog.List()->setCurrentIndex(1);
    dialog.OnOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(study.Context().m_strNotchFrequency, "60");
    EXPECT_EQ(PanesTest::StudyFilesRows(sys, "SELECT NotchFilterFre FROM INI"),
              std::vector<std::string>{"60"});
}

} // namespace

namespace {

TEST(ReviewPanes, MadeByPaneId) {
    PanesTest::ListStudy study;
    PanesTest::SentLog sent;
    for (QEL::Win32::UINT id : {1028u, 1031u, 1075u}) {
        const ReviewPane made = CreateReviewPane(id, study.Context(), sent.Links(), nullptr);
        ASSERT_NE(made.widget, nullptr) << id;
        EXPECT_NE(made.handler, nullptr);
        // The caller owns the widget, and it is deleted before the study it was made with goes
        // away.
        delete made.widget;
    }
    EXPECT_EQ(CreateReviewPane(1030, study.Context(), sent.Links(), nullptr).widget, nullptr);
}

} // namespace

namespace {

// A language switch renames the HRV headers and keeps the rows.
TEST(ListWnds, HrvLanguageSwitchKeepsTheRows) {
    PanesTest::ListStudy study;
    QEL::VY7::Entity::EcgHRVInfo info;
    info.Index = 1;
    info.SDNN = 41.5;
    // The row must be stored before the window is made, because the window reads its rows on
    // construction.
    ASSERT_EQ(QEL::VY7::DAL::CEcgHRVDao(study.Study().Files().AnalysisDb()).AddInfo(&info, 1), 1);
    CHRVWnd hrv(study.Context());
    ASSERT_EQ(hrv.Grid()->GetRowCount(), 1);
    // Installed after the window exists, so the new header text can only come from the update call
    // below. The cell keeps its value, 41.5 shown with two decimals.
    PanesTest::TestLanguage language("DOCKPANEL_HRV_LIST_SDNN=Std dev NN\n");
    QEL::Util::UI::CUpdateUIManager::GetInstance()->UpdateUI();
    EXPECT_EQ(hrv.Grid()->GetTable()->horizontalHeaderItem(5)->text().toStdString(), "Std dev NN");
    ASSERT_EQ(hrv.Grid()->GetRowCount(), 1);
    EXPECT_EQ(hrv.Grid()->GetText(0, 5), "41.50");
}

} // namespace
