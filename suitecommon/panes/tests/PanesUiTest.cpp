// The four panes as windows, off screen: grids filled from a study, the
// filter box and toolbar, double-clicks to the host window, the export with
// its message boxes, and the channel property list's edits.

#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"
#include "platform/ui/CGrid.h"
#include "platform/ui/CModelGrid.h"
#include "platform/ui/CPropertyList.h"
#include "platform/ui/CQtMessageLoop.h"
#include "platform/win32/WindowFunctions.h"
#include "studystore/CEcgHRVDao.h"
#include "suitecommon/channels/CVY7ChannelHistory.h"
#include "suitecommon/panes/CChannelPropBar.h"
#include "suitecommon/panes/CChannelPropRules.h"
#include "suitecommon/panes/CCheckComboBox.h"
#include "suitecommon/panes/CEventListBar.h"
#include "suitecommon/panes/CEventlistToolBar.h"
#include "suitecommon/panes/CHrvListBar.h"
#include "suitecommon/panes/CMarkerListBar.h"
#include "suitecommon/panes/tests/PaneTestSupport.h"
#include "suitecommon/review/CCurveController.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include <fstream>
#include <iterator>

using namespace PaneTest;
using QEL::UI::CPropertyItem;
using QEL::VY7::Common::CCurveController;
using QEL::VY7::Curve::CKXContainer;
using QEL::VY7::Curve::CKXCurve;
namespace Win32 = QEL::Win32;

namespace {

struct Message {
    Win32::UINT id;
    Win32::WPARAM w;
    Win32::LPARAM l;
};

// A host window on the Qt loop that records what it is sent.
class HostWindow {
public:
    // The callback captures this object and fills m_messages, so a HostWindow has to stay where it
    // was built.
    HostWindow() {
        m_hwnd = Win32::CreateWindowHandle(
            m_loop, [this](Win32::HWND, Win32::UINT id, Win32::WPARAM w, Win32::LPARAM l) -> Win32::LRESULT {
                // Other window messages, such as those sent on creation, are left out so that
                // tests can compare exact counts.
                if (id >= 2000 && id < 3000)
                    m_messages.push_back({id, w, l});
                return 0;
            });
    }
    // The window goes first, while the loop and the message list its callback needs are still
    // alive.
    ~HostWindow() { Win32::DestroyWindow(m_hwnd); }
    Win32::HWND Handle() const { return m_hwnd; }
    std::vector<Message> m_messages;

private:
    QEL::UI::CQtMessageLoop m_loop;
    Win32::HWND m_hwnd = nullptr;
};

class EventPaneTest : public testing::Test {
protected:
    // The rows are stored and the rule is set before Init(), after which the tests expect the grid
    // to be filled.
    void SetUp() override {
        ASSERT_TRUE(m_english.IsReady());
        ASSERT_TRUE(m_study.IsReady());
        m_study.AddStages({{1, 1, 2, 0}, {1, 2, 7, 0}});
        // Event 1 lies in epoch 1, the other three in epoch 2: 31000 / 30000 + 1 = 2. Event 1 is
        // the unconfirmed one, and only event 2 has a detail to summarise.
        m_study.AddEvents({Event(1, 5, 1, kReviewOffset + 1000, 15300, 0),
                           Event(2, 4, 1, kReviewOffset + 31000, 9000, 1, "96|88|0"),
                           Event(3, 5, 4, kReviewOffset + 32000, 12000),
                           Event(4, 3, 1, kReviewOffset + 40000, 3000)});
        m_pane.SetRule(NightStart(), kReviewOffset, &m_study.Rules());
        ASSERT_EQ(m_pane.Init(), 1);
        // The header tests click at pixel positions, so the view needs a size and has to be shown.
        m_pane.resize(500, 400);
        m_pane.show();
    }
    // Each row carries its event's id as row data, so the result shows which events are listed and
    // in what order, whatever the cells say.
    std::vector<int> GridIds() const {
        std::vector<int> ids;
        for (int row = 0; row < m_pane.GetGrid().GetRowCount(); ++row)
            ids.push_back(static_cast<int>(m_pane.GetGrid().GetRowData(row)));
        return ids;
    }
    // Gives -1 when no entry has this text, so a caller should check the index before relying on
    // it.
    int FilterIndex(const std::string& text) const {
        return m_pane.GetFilterBox().findText(QString::fromStdString(text));
    }

    // The declaration order matters: the texts must be current before the study registers them,
    // and the pane, which was given a pointer to the study's rules, must be destroyed before the
    // study.
    English m_english;
    Study m_study;
    CEventListBar m_pane;
};

TEST_F(EventPaneTest, TheGridFilterAndToolbarShowTheStudy) {
    const QEL::UI::CModelGrid& grid = m_pane.GetGrid();
    EXPECT_EQ(GridIds(), (std::vector<int>{1, 2, 3, 4}));
    // The question mark stands for a confirmed flag of 0.
    EXPECT_EQ(grid.GetText(0, 0), "?");
    EXPECT_EQ(grid.GetInt(1, 1), 2);
    EXPECT_EQ(grid.GetText(1, 2), "N2");
    EXPECT_EQ(grid.GetText(1, 3), "Desaturation");
    EXPECT_EQ(grid.GetText(1, 6), "Initial SpO2: 96, Lowest SpO2: 88, Desaturation: 8");
    // The cell's colour is read from the view's model, here for the stage N2 in the second row.
    EXPECT_EQ(grid.GetView()->model()->index(1, 2).data(Qt::BackgroundRole).value<QColor>(),
              QColor(0, 255, 255));
    EXPECT_EQ(m_pane.windowTitle(), QStringLiteral("Events"));
    EXPECT_EQ(m_pane.GetFilterBox().count(), static_cast<int>(m_pane.GetList().GetMainTypes().size()));
    const int resp = FilterIndex("Respiratory Events");
    ASSERT_GE(resp, 0);
    // Unticking the respiratory type hides the apnea and the hypopnea, events 1 and 3. The toolbar
    // image is 0 while everything is ticked and 3 as soon as something is not.
    m_pane.GetFilterBox().ToggleItem(resp);
    EXPECT_EQ(GridIds(), (std::vector<int>{2, 4}));
    EXPECT_EQ(m_pane.GetToolBar().GetCheckAllImage(), 3);
    m_pane.GetFilterBox().ToggleItem(resp);
    EXPECT_EQ(GridIds(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(m_pane.GetToolBar().GetCheckAllImage(), 0);
    // With everything ticked the button clears all types; pressed again with nothing ticked it
    // restores them.
    m_pane.OnCheckAll();
    EXPECT_EQ(GridIds(), std::vector<int>{});
    EXPECT_FALSE(m_pane.GetFilterBox().GetCheck(resp));
    EXPECT_EQ(m_pane.GetToolBar().GetCheckAllImage(), 3);
    m_pane.OnCheckAll();
    EXPECT_EQ(GridIds(), (std::vector<int>{1, 2, 3, 4}));
    // The change box: added, edited, deleted, stage changed.
    m_pane.EventlistAdd(Event(9, 5, 2, kReviewOffset + 31500, 10000));
    // Event 9 starts at 31500, between event 2 at 31000 and event 3 at 32000, and its row becomes
    // the current one.
    EXPECT_EQ(GridIds(), (std::vector<int>{1, 2, 9, 3, 4}));
    EXPECT_EQ(grid.GetCurrentRow(), 2);
    // The row is found by the id. The question mark is expected to vanish after an edit although
    // the event passed in has a flag of 0.
    m_pane.EventlistEdit(Event(1, 5, 3, kReviewOffset + 2000, 20000, 0));
    EXPECT_EQ(grid.GetText(0, 0), "");
    EXPECT_EQ(grid.GetText(0, 3), "Mixed Apnea");
    EXPECT_EQ(grid.GetText(0, 5), "0:20.0");
    // The start and duration differ from those of the added event, so a deletion must not depend
    // on them.
    m_pane.EventlistDelete(Event(9, 5, 2, 0, 0));
    EXPECT_EQ(GridIds(), (std::vector<int>{1, 2, 3, 4}));
    // Only rows of epoch 2 take the new stage; the row in epoch 1 still reads W.
    m_pane.EventlistChangeSleepStage(2, 4);
    EXPECT_EQ(grid.GetText(1, 2), "R");
    EXPECT_EQ(grid.GetText(0, 2), "W");
}

// A click on a column's header sorts by it, a second click the other way
// round; the epoch column gives the rows' own order back. Rows keep their
// events: a double-click and the change box still find the right one.
TEST_F(EventPaneTest, HeaderClicksSortAndRowsKeepTheirEvents) {
    const QEL::UI::CModelGrid& grid = m_pane.GetGrid();
    QHeaderView* header = grid.GetView()->horizontalHeader();
    // Aims five pixels inside the section, away from the edge where a press would start resizing
    // the column. The position is asked for on each click, so it follows the current layout.
    const auto click = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    // Before any click the grid is already marked as sorted by the epoch column.
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    // Sub-types: Arousal (4), Desaturation (2), Hypopnea (3), Obstructive Apnea (1).
    click(3);
    EXPECT_EQ(GridIds(), (std::vector<int>{4, 2, 3, 1}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    click(3);
    EXPECT_EQ(GridIds(), (std::vector<int>{1, 3, 2, 4}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // Durations by their milliseconds: 3.0 s, 9.0 s, 12.0 s, 15.3 s.
    click(5);
    // A click on a different column starts in ascending order, although the column before was left
    // descending.
    EXPECT_EQ(GridIds(), (std::vector<int>{4, 2, 3, 1}));
    // Its 10.0 s fall between the 9.0 s of event 2 and the 12.0 s of event 3, hence row 2 under
    // the current sorting.
    m_pane.EventlistAdd(Event(9, 5, 2, kReviewOffset + 31500, 10000));
    EXPECT_EQ(GridIds(), (std::vector<int>{4, 2, 9, 3, 1})) << "a new row goes to its sorted place";
    EXPECT_EQ(grid.GetCurrentRow(), 2);
    HostWindow host;
    m_pane.SetHwnd(host.Handle());
    // Row 0 is event 4 while sorted by duration; a lookup by the unsorted position would report
    // event 1.
    m_pane.OnGridDoubleClicked(0);
    ASSERT_EQ(host.m_messages.size(), 1u);
    EXPECT_EQ(host.m_messages[0].l, 4) << "the row's own event";
    click(1);
    EXPECT_EQ(GridIds(), (std::vector<int>{1, 2, 9, 3, 4}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // Descending by epoch; within an epoch the rows' own order stays.
    click(1);
    EXPECT_EQ(GridIds(), (std::vector<int>{2, 9, 3, 4, 1}));
}

TEST_F(EventPaneTest, DoubleClicksReachTheHostOnlyOnceItIsSet) {
    HostWindow host;
    // No host has been set at this point, and the next call repeats the attempt with an explicit
    // null handle.
    m_pane.OnGridDoubleClicked(2);
    m_pane.SetHwnd(nullptr);
    m_pane.OnGridDoubleClicked(2);
    EXPECT_TRUE(host.m_messages.empty());
    m_pane.SetHwnd(host.Handle());
    // Emitting the grid's signal also tests its connection to the pane, which the direct calls
    // bypass. Nothing runs the loop afterwards, so the message has to arrive before the emit
    // returns.
    Q_EMIT m_pane.GetGrid().itemDoubleClicked(2, 4);
    // A row beyond the end is ignored, so the count below stays at one.
    m_pane.OnGridDoubleClicked(99);
    ASSERT_EQ(host.m_messages.size(), 1u);
    EXPECT_EQ(host.m_messages[0].id, 2024u);
    // The first parameter is the epoch, the second the event's id: row 2 holds event 3, which lies
    // in epoch 2.
    EXPECT_EQ(host.m_messages[0].w, 2u);
    EXPECT_EQ(host.m_messages[0].l, 3);
}

TEST_F(EventPaneTest, TheExportWritesTheListedRowsAndSaysWhere) {
    const fs::path file = m_study.Paths().GetAnalysisDir() / "Events.txt";
    // Removes the arousal, event 4, and leaves three of the four rows to export.
    m_pane.GetFilterBox().ToggleItem(FilterIndex("Arousals"));
    m_pane.OnOutputEvent();
    ASSERT_EQ(m_study.m_messages.size(), 1u);
    EXPECT_EQ(m_study.m_messages[0].text, "The listed events were exported to " + file.string());
    EXPECT_EQ(m_study.m_messages[0].icon, QEL::UI::MessageIcon::Information);
    std::ifstream in(file, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    // Mark, header and three rows; the unticked arousal is not exported.
    int lines = 0;
    // Counts line feeds as little-endian UTF-16 units, 0A 00, starting behind the two-byte mark.
    // The header and three rows make four.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        lines += bytes[i] == '\n' && bytes[i + 1] == 0;
    EXPECT_EQ(lines, 4);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    // A file that cannot be written: an error box and nothing left behind.
    fs::remove(file);
    // A folder with something in it now occupies the target's name, so the finished export cannot
    // take that place.
    fs::create_directories(file / "blocked");
    m_study.m_messages.clear();
    m_pane.OnOutputEvent();
    ASSERT_EQ(m_study.m_messages.size(), 1u);
    EXPECT_EQ(m_study.m_messages[0].icon, QEL::UI::MessageIcon::Error);
    EXPECT_NE(m_study.m_messages[0].text.find("could not be exported"), std::string::npos);
    // rfind with position 0 matches only at the very start, so this checks that no name begins
    // with .Events, as a leftover temporary file would.
    for (const auto& entry : fs::directory_iterator(m_study.Paths().GetAnalysisDir()))
        EXPECT_EQ(entry.path().filename().string().rfind(".Events", 0), std::string::npos) << entry.path();
}

TEST(MarkerPane, RowsFollowTheChangeBoxAndDoubleClicksReachTheHost) {
    // Declared before the study so that the study registers this pack and is destroyed before it.
    English english;
    Study study;
    ASSERT_TRUE(study.IsReady());
    // The two markers are one millisecond apart but on either side of an epoch boundary, so they
    // show epochs 1 and 2.
    study.AddMarkers({{1, kReviewOffset + 29999, 102, 0, -1}, {2, kReviewOffset + 30000, 101, 0, -1}});
    CMarkerListBar pane;
    pane.SetRule(NightStart(), kReviewOffset, &study.Rules());
    EXPECT_EQ(pane.Init(), 1);
    const QEL::UI::CModelGrid& grid = pane.GetGrid();
    ASSERT_EQ(grid.GetRowCount(), 2);
    EXPECT_EQ(grid.GetInt(0, 0), 1);
    // 7000 + 29999 = 36999 ms after 22:10:00, cut to 36 whole seconds.
    EXPECT_EQ(grid.GetText(0, 1), "22:10:36");
    EXPECT_EQ(grid.GetText(0, 2), "Lights Off");
    EXPECT_EQ(grid.GetInt(1, 0), 2);
    // Starts before both stored markers and so takes row 0, which also becomes current. Its type
    // has no name in the rules and leaves the text empty instead of dropping the row.
    pane.MarkerListAdd({5, kReviewOffset + 5000, 240, 0, -1});
    EXPECT_EQ(grid.GetRowData(0), 5u);
    EXPECT_EQ(grid.GetText(0, 2), "");
    EXPECT_EQ(grid.GetCurrentRow(), 0);
    // The id alone decides, since the other values do not match the added marker. The unknown id
    // 77 in the next call removes nothing.
    pane.MarkerListDelete({5, 0, 0, 0, -1});
    pane.MarkerListDelete({77, 0, 0, 0, -1});
    EXPECT_EQ(grid.GetRowCount(), 2);
    HostWindow host;
    // Without a host handle the double-click is dropped and not kept for later.
    pane.OnGridDoubleClicked(1);
    EXPECT_TRUE(host.m_messages.empty());
    pane.SetHwnd(host.Handle());
    pane.OnGridDoubleClicked(1);
    ASSERT_EQ(host.m_messages.size(), 1u);
    EXPECT_EQ(host.m_messages[0].id, 2025u);
    // As with events, the epoch comes first and the id second, under a message number of its own.
    EXPECT_EQ(host.m_messages[0].w, 2u);
    EXPECT_EQ(host.m_messages[0].l, 2);
    EXPECT_EQ(pane.windowTitle(), QStringLiteral("Technician Markers"));
    // A header click sorts: by name, "Lights Off" before "Lights On".
    QHeaderView* header = grid.GetView()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
    // Marker 1 is the Lights Off row; the second click reverses the order and brings marker 2 to
    // the top.
    EXPECT_EQ(grid.GetRowData(0), 1u);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
    EXPECT_EQ(grid.GetRowData(0), 2u);
    EXPECT_EQ(header->sortIndicatorSection(), 2);
}

TEST(HrvPane, ReadsTheTableWhenAsked) {
    English english;
    Study study;
    ASSERT_TRUE(study.IsReady());
    CHrvListBar pane;
    // An empty table is a valid state and leaves the grid without rows.
    pane.UpdateData();
    EXPECT_EQ(pane.GetGrid().GetRowCount(), 0);
    Entity::EcgHRVInfo rows[2];
    rows[0].Index = 1;
    rows[0].Time = Entity::StudyDateTime::FromParts(1900, 1, 1, 2, 15, 30);
    rows[0].MaxRR = 1210;
    rows[0].SDNN = 45.678;
    // Only the index is set here; a record with nothing else filled in still has to get its row.
    rows[1].Index = 2;
    ASSERT_EQ(QEL::VY7::DAL::CEcgHRVDao(study.Db()).AddInfo(rows, 2), 1);
    pane.UpdateData();
    ASSERT_EQ(pane.GetGrid().GetRowCount(), 2);
    EXPECT_EQ(pane.GetGrid().GetText(0, 1), "02:15:30");
    EXPECT_EQ(pane.GetGrid().GetText(0, 2), "1210");
    EXPECT_EQ(pane.GetGrid().GetText(0, 5), "45.68");
    EXPECT_EQ(pane.windowTitle(), QStringLiteral("HRV"));
}

// A live controller whose filter changes are recorded.
class RecordingController : public CCurveController {
public:
    // Records the call before handing it on, so the real filter change still takes place. A null
    // pointer is noted as -100, which cannot be confused with the -1 that a channel stores for a
    // filter that is off.
    void OnViewFilterChange(CKXCurve* curve, const double* lowPass, const double* highPass, int notch,
                            int mains) override {
        m_calls.push_back({lowPass ? *lowPass : -100, highPass ? *highPass : -100, notch, mains});
        CCurveController::OnViewFilterChange(curve, lowPass, highPass, notch, mains);
    }
    struct Call {
        double low;
        double high;
        int notch;
        int mains;
    };
    std::vector<Call> m_calls;
};

class ChannelPaneTest : public testing::Test {
protected:
    static constexpr std::uint32_t kEeg = 1025;
    static constexpr std::uint32_t kSpO2 = 21;
    static constexpr std::uint32_t kSlow = 19;

    // The steps build on each other: the channels are loaded and picked by the protocol, the
    // window gets its size, mode and time range, the controller creates the curves from both, and
    // only then can the pane list them.
    void SetUp() override {
        ASSERT_TRUE(m_english.IsReady());
        // 250 Hz puts the highest possible corner at 125. The low-pass is off and the high-pass
        // stands at 0.3.
        auto eeg = Definition(kEeg, 250, -1, 0.3);
        eeg.WaveLabel = "C3-M2";
        eeg.Sensitivity = 1000;
        eeg.LowPassFilterRecommend = 35;
        eeg.HighPassFilterRecommend = 0.3;
        auto spo2 = Definition(kSpO2, 1);
        spo2.WaveLabel = "SpO2";
        auto slow = Definition(kSlow, 10);
        slow.WaveLabel = "Position";
        m_set.LoadChannels({eeg, spo2, slow});
        const std::uint32_t protocol[] = {kEeg, kSpO2, kSlow};
        m_set.FilterChannelByProtocol(protocol, 3);
        const QEL::VY7::Curve::CKXRect rect(0, 0, 1160, 600);
        m_window.SetDrawRect(&rect);
        m_window.SetDrawMode(CKXContainer::History);
        m_window.SetHAxisRange(0, 30000);
        m_controller.InitCurve(&m_window, &m_set);
        m_pane.UpdateComboBox(&m_window);
        // There is no Study in this fixture to install a hook, so it keeps its own record.
        QEL::UI::CMessageBox::SetAnswerHook([this](const QEL::UI::MessageBoxRequest& request) {
            m_messages.push_back(request);
            return QEL::UI::MessageAnswer::Ok;
        });
    }
    // The hook captures the fixture, so it must not outlive it.
    void TearDown() override { QEL::UI::CMessageBox::SetAnswerHook(nullptr); }
    // A corner of -1 means that the filter is off; zoom and K of 1 leave the scale unchanged.
    static Entity::ChannelInfo Definition(int code, int rate, double lowPass = -1, double highPass = -1) {
        Entity::ChannelInfo info;
        info.WaveNumber = code;
        info.WaveSampleFrequency = rate;
        info.LowPassFrequencyCurrent = lowPass;
        info.HighPassFrequencyCurrent = highPass;
        info.Zoom = 1.0;
        info.K = 1.0;
        info.ShowFlag = 1;
        return info;
    }
    CKXCurve* Curve(int code) const { return m_controller.GetCurveByDataID(code); }
    // Looked up anew for each check; the result is null when the chosen curve does not offer the
    // property, which the tests use.
    CPropertyItem* Item(std::uintptr_t id) const { return m_pane.GetPropertyList().FindItemByData(id); }

    English m_english;
    // The pane is declared after the channels, the window and the controller, so it is destroyed
    // before the curves it refers to.
    CVY7ChannelHistory m_set;
    CKXContainer m_window;
    RecordingController m_controller;
    CChannelPropBar m_pane;
    std::vector<QEL::UI::MessageBoxRequest> m_messages;
};

TEST_F(ChannelPaneTest, TheBoxListsTheCurvesAndTheListShowsTheChosenOne) {
    EXPECT_EQ(m_pane.GetComboBox().count(), 3);
    // Filling the box chooses nothing, so the property list stays empty until a curve is selected.
    EXPECT_EQ(m_pane.GetComboBox().currentIndex(), -1);
    EXPECT_EQ(m_pane.GetPropertyList().GetPropertyCount(), 0);
    m_pane.OnSelectCurve(Curve(kEeg));
    // A fatal check, because the lines below use the items without testing them for null.
    ASSERT_NE(Item(CChannelPropBar::kZoom), nullptr);
    EXPECT_EQ(Item(CChannelPropBar::kUpperLimit), nullptr);
    EXPECT_EQ(Item(CChannelPropBar::kLabel)->GetText(), "C3-M2");
    EXPECT_EQ(Item(CChannelPropBar::kZoom)->GetText(), "1.0000");
    EXPECT_EQ(Item(CChannelPropBar::kLowPass)->GetText(), "vy7_close");
    EXPECT_EQ(Item(CChannelPropBar::kHighPass)->GetText(), "0.300");
    // The offers are the recommended corner with three decimals and the entry that turns the
    // filter off.
    EXPECT_EQ(Item(CChannelPropBar::kLowPass)->GetOptions(),
              (std::vector<std::string>{"35.000", "vy7_close"}));
    ASSERT_NE(Item(CChannelPropBar::kNotch), nullptr);
    EXPECT_EQ(m_pane.GetComboBox().currentText(), QStringLiteral("C3-M2"));
    // A 10 Hz channel without recommended filters has no filter group.
    m_pane.OnSelectCurve(Curve(kSlow));
    EXPECT_EQ(Item(CChannelPropBar::kFilter), nullptr);
    EXPECT_EQ(m_pane.GetPropertyList().GetPropertyCount(), 1);
    // The deleted curve is the one on show, so the pane has to drop its pointer and empty the list
    // along with the box entry.
    m_pane.OnDelCurve(Curve(kSlow));
    EXPECT_EQ(m_pane.GetComboBox().count(), 2);
    EXPECT_EQ(m_pane.GetCurrentCurve(), nullptr);
    EXPECT_EQ(m_pane.GetPropertyList().GetPropertyCount(), 0);
}

TEST_F(ChannelPaneTest, LabelAndZoomEditsAreCheckedBeforeTheyChangeTheCurve) {
    m_pane.OnSelectCurve(Curve(kEeg));
    // A refused edit returns false, and the checks below make sure that the item and the curve's
    // title keep the old label.
    EXPECT_FALSE(m_pane.ChangeProperty(CChannelPropBar::kLabel, QString(25, QLatin1Char('x'))));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, "A label has 1 to 24 characters.");
    EXPECT_EQ(m_messages[0].caption, "Label");
    EXPECT_EQ(m_messages[0].icon, QEL::UI::MessageIcon::Warning);
    EXPECT_FALSE(m_pane.ChangeProperty(CChannelPropBar::kLabel, QString()));
    EXPECT_EQ(Item(CChannelPropBar::kLabel)->GetText(), "C3-M2");
    EXPECT_EQ(Curve(kEeg)->GetMainTitleText(), "C3-M2");
    // The trimmed label has to reach the curve's title, the channel and the box entry alike.
    EXPECT_TRUE(m_pane.ChangeProperty(CChannelPropBar::kLabel, QStringLiteral(" C4-M1 ")));
    EXPECT_EQ(Curve(kEeg)->GetMainTitleText(), "C4-M1");
    EXPECT_EQ(CCurveController::ChannelOf(Curve(kEeg))->WaveLabel, "C4-M1");
    EXPECT_EQ(m_pane.GetComboBox().currentText(), QStringLiteral("C4-M1"));
    // Emptied so that the next check can tell a silent refusal from one with a message.
    m_messages.clear();
    EXPECT_FALSE(m_pane.ChangeProperty(CChannelPropBar::kZoom, QStringLiteral("0.00001")));
    EXPECT_TRUE(m_messages.empty());
    EXPECT_FALSE(m_pane.ChangeProperty(CChannelPropBar::kZoom, QStringLiteral("zero")));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, "The zoom must be a number above 0.");
    EXPECT_TRUE(m_pane.ChangeProperty(CChannelPropBar::kZoom, QStringLiteral("2")));
    EXPECT_EQ(CCurveController::ChannelOf(Curve(kEeg))->Zoom, 2.0);
    // The sensitivity of 1000 divided by the zoom of 2 gives a span of 500; the tolerance of 1
    // leaves room for rounding the limits.
    EXPECT_NEAR(Curve(kEeg)->GetVAxisTitleMax() - Curve(kEeg)->GetVAxisTitleMin(), 500, 1);
    EXPECT_EQ(Item(CChannelPropBar::kZoom)->GetText(), "2.0000");
}

TEST_F(ChannelPaneTest, FilterCornersAreCheckedAndPassedToTheController) {
    m_pane.OnSelectCurve(Curve(kEeg));
    // 0.2 lies below the channel's high-pass of 0.3.
    EXPECT_FALSE(m_pane.ChangeProperty(CChannelPropBar::kLowPass, QStringLiteral("0.2")));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text.rfind("The low-pass corner must lie above", 0), 0u);
    // A refused corner must not get as far as the controller.
    EXPECT_TRUE(m_controller.m_calls.empty());
    EXPECT_FALSE(m_pane.ChangeProperty(CChannelPropBar::kLowPass, QStringLiteral("125.5")));
    // Exactly half of 250 Hz is still allowed, while the 125.5 before it was not.
    EXPECT_TRUE(m_pane.ChangeProperty(CChannelPropBar::kLowPass, QStringLiteral("125")));
    ASSERT_EQ(m_controller.m_calls.size(), 1u);
    EXPECT_EQ(m_controller.m_calls[0].low, 125);
    // The controller receives both corners on each change, so the untouched high-pass has to come
    // along unchanged.
    EXPECT_EQ(m_controller.m_calls[0].high, 0.3);
    EXPECT_EQ(m_controller.m_calls[0].mains, 50);
    EXPECT_EQ(Item(CChannelPropBar::kLowPass)->GetText(), "125.000");
    // Closing the low-pass passes no corner for it and keeps the high-pass.
    EXPECT_TRUE(m_pane.ChangeProperty(CChannelPropBar::kLowPass, QStringLiteral("vy7_close")));
    ASSERT_EQ(m_controller.m_calls.size(), 2u);
    // -100 shows that a null pointer was passed for the low-pass; the channel itself then stores
    // -1, as checked below.
    EXPECT_EQ(m_controller.m_calls[1].low, -100);
    EXPECT_EQ(m_controller.m_calls[1].high, 0.3);
    EXPECT_EQ(CCurveController::ChannelOf(Curve(kEeg))->LowPassFrequencyCurrent, -1);
    EXPECT_TRUE(m_pane.ChangeProperty(CChannelPropBar::kNotch, QStringLiteral("vy7_open")));
    EXPECT_EQ(m_controller.m_calls.back().notch, 1);
    // After a language switch the recommended corners are offered with two decimals.
    m_pane.UpdateUI();
    EXPECT_EQ(Item(CChannelPropBar::kLowPass)->GetOptions(),
              (std::vector<std::string>{"35.00", "vy7_close"}));
    EXPECT_EQ(Item(CChannelPropBar::kHighPass)->GetOptions(),
              (std::vector<std::string>{"0.30", "vy7_close"}));
    // Rebuilding the offers must not disturb the chosen value.
    EXPECT_EQ(Item(CChannelPropBar::kLowPass)->GetText(), "vy7_close");
}

TEST_F(ChannelPaneTest, AnSpO2CurveShowsLimitsAndKeepsThemApart) {
    m_pane.OnSelectCurve(Curve(kSpO2));
    EXPECT_EQ(Item(CChannelPropBar::kZoom), nullptr);
    ASSERT_NE(Item(CChannelPropBar::kUpperLimit), nullptr);
    ASSERT_NE(Item(CChannelPropBar::kLowerLimit), nullptr);
    CKXCurve* curve = Curve(kSpO2);
    // The curve keeps raw limits; multiplied by the ratio they give the values the list shows and
    // accepts.
    const int upper = curve->GetVAxisTitleMax();
    const double ratio = curve->GetValueRatio();
    // Equal limits would leave the axis without a span, so the entry is refused.
    EXPECT_FALSE(m_pane.ChangeProperty(CChannelPropBar::kLowerLimit, QString::number(upper * ratio)));
    EXPECT_EQ(curve->GetVAxisTitleMax(), upper);
    // The expected raw value goes through the same conversion as the entry. With a ratio of 0.1
    // and a raw upper limit of 1000, shown as 100, the entry would be 99 and the raw result 990.
    const int lower =
        static_cast<int>(QEL::VY7::Common::CChannelPropRules::RawLimit(upper * ratio - 10 * ratio, ratio));
    EXPECT_TRUE(
        m_pane.ChangeProperty(CChannelPropBar::kLowerLimit, QString::number(upper * ratio - 10 * ratio)));
    EXPECT_EQ(curve->GetVAxisTitleMin(), lower);
    // The same rule from the other side, tested against the lower limit that was just accepted.
    EXPECT_FALSE(m_pane.ChangeProperty(CChannelPropBar::kUpperLimit, QString::number(lower * ratio)));
    EXPECT_EQ(curve->GetVAxisTitleMax(), upper);
}

} // namespace
