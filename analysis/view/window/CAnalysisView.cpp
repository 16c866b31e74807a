/*
 * Runs the curve page of a study: it loads settings, recordings and channels, builds the curves,
 * and turns keys, menus, the wheel and window messages into page moves and edits. OnInitialUpdate
 * comes first and opens what paging and editing read. User choices meet in OnCommand and pane
 * messages in WindowProc; both pass the work to helpers made from Sources(), which hands out
 * pointers to this view's members. The helpers share m_maps (channel code to curve id and back),
 * m_page (position and screen length) and the bound wave in m_state. Results leave through m_sinks
 * and m_hooks.
 */
#include "analysis/view/window/CAnalysisView.h"

#include "analysis/view/window/CNewAddWaveDlg.h"

#include "analysis/autoanalysis/DetectorApis.h"
#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/AnalysisMessages.h"
#include "analysis/shell/CIStudyMessageSink.h"
#include "analysis/shell/CStudyDatabase.h"
#include "analysis/shell/ReportWindow.h"
#include "analysis/view/CChannelProperties.h"
#include "analysis/view/CEventEdits.h"
#include "analysis/view/CMarkerCommands.h"
#include "analysis/view/CPageLoader.h"
#include "analysis/view/CStageScoring.h"
#include "analysis/view/CStageTables.h"
#include "analysis/view/CViewKeys.h"
#include "analysis/view/CViewRules.h"
#include "buffer/CKXBuffer.h"
#include "curve/CKXCurve.h"
#include "curve/CKXCurveControl.h"
#include "curve/CKXEvent.h"
#include "curve/CKXLabel.h"
#include "foundation/utility/CNoFollowFile.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/log/CQelLog.h"
#include "platform/ui/CMessageBox.h"

#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <cstdlib>

namespace QEL::VY7::Analysis::View {

using Buffer::CKXBuffer;
using Curve::CKXContainer;
using Curve::CKXCurve;
using Curve::Element::CKXEvent;
using Curve::Element::CKXLabel;

namespace {

constexpr int kLabelHeight = 14;
// Given to both signal buffers; 5 more than the longest time base below, 3600.
constexpr int kReadCacheSeconds = 3605;
constexpr int kCmdPrint = 26367;
constexpr int kCmdPrintPreview = 26368;
constexpr int kCmdPrintDirect = 57608;
// The first and last of seven consecutive commands; OnCommand treats both ends as part of the
// range.
constexpr int kCmdScoreFirst = 32866;
constexpr int kCmdScoreSleep = 32872;
// Entry i belongs to command kCmdTimeBaseFirst + i, so the order matters: 30 is entry 6. The loops
// that build and relabel the menu count to 17, which must stay the length of this table.
constexpr int kFirstTimeBases[] = {1,   2,   5,   10,  15,  20,   30,   60,  120,
                                   180, 240, 300, 600, 900, 1200, 1800, 3600};

// Text that is empty or does not start with a number gives 0, so a missing start time counts as
// midnight.
int Number(const std::string& text) {
    return std::atoi(text.c_str());
}

// These three codes are read from the separate ventilator recording, and BuildCurve has its own
// cases for them.
bool IsVentilator(int code) {
    return code >= 65 && code <= 67;
}

// The text key ends in the number of seconds, so 30 asks for ..._SECOND_30; each length in
// kFirstTimeBases needs such a text in the language pack.
QString TimeBaseText(int seconds) {
    return QString::fromStdString(
        LANGPACK::Tr("ANALYSIS_MENU_EEG_WAVE_VIEW_SECOND_" + std::to_string(seconds)));
}

} // namespace

// Pane notices and message boxes reach whatever the frame connected last.
class CAnalysisViewSinks : public CIViewNoticeSink, public CIStudyMessageSink {
public:
    // Without a connected sink the notice is dropped, so the view can work before the frame is
    // attached.
    void Notify(const ViewNotice& notice) override {
        if (notices != nullptr)
            notices->Notify(notice);
    }
    // The message is logged whether or not someone is connected. With no sink the answer is Ok, so
    // code that asks a question goes on as if the user had agreed.
    StudyMessageAnswer Ask(const StudyMessage& message) override {
        QEL_LOG_WARN("AnalysisView message %s %s", message.textKey.c_str(), message.subject.c_str());
        return messages != nullptr ? messages->Ask(message) : StudyMessageAnswer::Ok;
    }
    // Neither pointer is owned. Helpers hold the address of this object instead of the frame's
    // sinks, so the frame can connect or replace its sinks later without the helpers being
    // rebuilt.
    CIViewNoticeSink* notices = nullptr;
    CIStudyMessageSink* messages = nullptr;
};

// The order matters: the sinks, the curve control and both buffers must exist before the handler
// is made, because Sources() passes their raw pointers to it. The mover gets this view and m_page,
// so page moves work directly on the view's own position.
CAnalysisView::CAnalysisView(AnalysisContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_mover(*this, m_page) {
    m_sinks = std::make_unique<CAnalysisViewSinks>();
    m_wndCurve = new Curve::CKXCurveControl(this);
    // Key presses land on the curve control when it has the focus; the filter brings them back to
    // HandleKey.
    m_wndCurve->installEventFilter(this);
    m_wndTimeBaseLabel = new QLabel(this);
    m_wndTimeBaseLabel->setAlignment(Qt::AlignCenter);
    m_wndTimeBaseLabel->installEventFilter(this);
    SetTimeBaseLabel(PagePosition::kDefaultTimeBase);
    m_signals = std::make_unique<CKXBuffer>(kReadCacheSeconds, 1, 0);
    m_vtltSignals = std::make_unique<CKXBuffer>(kReadCacheSeconds, 1, 0);
    // A stored screen length of zero or less falls back to 30 seconds; OnInitialUpdate reads it
    // again because the context may have changed by then.
    m_page.screenSeconds = context.m_nSecondsPerScreen > 0 ? context.m_nSecondsPerScreen : 30;
    m_handler = std::make_unique<CMyKXHandler>(Sources(), static_cast<CIViewHandlerHost&>(*this));
    // The view can take the focus by click and by Tab, which it needs to receive key presses
    // itself.
    setFocusPolicy(Qt::StrongFocus);
}

// Deleting a child widget also takes it out of its parent's child list, so QWidget's own
// destructor does not delete the control a second time.
CAnalysisView::~CAnalysisView() {
    // The curves go before the handler they call.
    delete m_wndCurve;
    m_wndCurve = nullptr;
}

void CAnalysisView::SetNoticeSink(CIViewNoticeSink* sink) {
    m_sinks->notices = sink;
}

void CAnalysisView::SetMessageSink(CIStudyMessageSink* sink) {
    m_sinks->messages = sink;
}

// Collects what the helpers need. The pointers lead to live members, but the screen length and
// width are copies from the moment of the call, so a helper that is kept, such as m_builders, must
// be made anew to see a new screen length.
EditSources CAnalysisView::Sources() {
    EditSources s;
    s.view.context = &m_context;
    s.view.signals = m_signals.get();
    // Null unless the ventilator view is on, which tells the helpers that there is no second
    // recording to read.
    s.view.vtltSignals = m_context.m_nVtltDataView == 1 ? m_vtltSignals.get() : nullptr;
    s.view.container = m_wndCurve;
    s.view.screenSeconds = m_page.screenSeconds;
    // Before the first layout the widget may have no width, so 1920 stands in for it.
    s.view.screenWidth = width() > 0 ? width() : 1920;
    s.curveWave = &m_maps.curveWave;
    s.notices = m_sinks.get();
    s.messages = m_sinks.get();
    return s;
}

// Sends one notice through the sinks; the meaning of wParam and lParam depends on the message.
void CAnalysisView::Notify(NoticeTarget target, Win32::UINT message, long long wParam, long long lParam) {
    ViewNotice notice;
    notice.target = target;
    notice.message = message;
    notice.wParam = wParam;
    notice.lParam = lParam;
    m_sinks->Notify(notice);
}

// For plain messages that need no decision: only the text key is set, and the answer is ignored.
void CAnalysisView::Tell(const std::string& key) {
    StudyMessage message;
    message.textKey = key;
    m_sinks->Ask(message);
}

void CAnalysisView::SetTimeBaseLabel(int seconds) {
    m_wndTimeBaseLabel->setText(TimeBaseText(seconds));
}

// Loads the study into the view. It returns 0 when a needed recording cannot be opened, and 1
// otherwise, even for a recording without a span, where no curve is built. The early exits leave
// m_builders unset, which is why the later commands create it when they need it.
int CAnalysisView::OnInitialUpdate() {
    QEL_LOG_INFO("AnalysisView initial start;");
    CKXContainer& container = *m_wndCurve;
    m_page.screenSeconds = m_context.m_nSecondsPerScreen > 0 ? m_context.m_nSecondsPerScreen : 30;
    m_page.durationSeconds = m_context.m_nDurationSeconds;
    m_page.epochCount = m_context.m_fEpochCount;

    // Review-window settings.
    m_vecDisplaySettings.clear();
    // Only the first settings row counts. With no row the view uses a white background with the
    // tooltip on, and the wheel and paging steps in the context stay as they are.
    m_context.m_db.SelectSysSetting(m_vecDisplaySettings);
    if (!m_vecDisplaySettings.empty()) {
        const SysSettingRow& s = m_vecDisplaySettings.front();
        container.SetBackgroundColor(static_cast<Curve::COLORREF>(s.SignalWndBkColor));
        container.EnableTooltip(s.OpenVoltmeterFlag);
        m_context.m_nMouseWheelByScreen = s.MouseWheelByScreenFlag;
        m_context.m_nMouseWheelSecondStep = s.MouseWheelBySecondStep;
        m_context.m_nAutoForwardByScreen = s.AutoForwardByScreenFlag;
        m_context.m_nAutoForwardSecondStep = s.AutoForwardBySecondStep;
        m_context.m_nAutoBackwardByScreen = s.AutoBackwardByScreenFlag;
        m_context.m_nAutoBackwardSecondStep = s.AutoBackwardBySecondStep;
    } else {
        container.SetBackgroundColor(0xFFFFFF);
        container.EnableTooltip(1);
    }
    container.SetListenerWnd(this);
    container.SetHandler(m_handler.get());
    CDisplayAttributes attributes(Sources().view);
    attributes.LoadStageDisplay();
    attributes.LoadEventDisplay();
    attributes.LoadMarkerDisplayAttributes();
    // The axis base is the start time as a fraction of a day: 22:30:00 gives 22/24 + 30/1440 =
    // 0.9375.
    container.SetHAxisBase(Number(m_context.m_strStartHour) / 24.0 +
                           Number(m_context.m_strStartMinute) / 1440.0 +
                           Number(m_context.m_strStartSecond) / 86400.0);

    if (!m_signals->Open(m_context.m_strRawDataPath, CKXBuffer::kModeRead, nullptr, 0)) {
        QEL_LOG_ERROR("The recording of the study could not be opened: %s",
                      m_signals->GetErrorText().c_str());
        Tell("ANALYSIS_RECORDING_NOT_OPENED");
        return 0;
    }
    // No span means there is nothing to draw, so the load ends here as a success and no stages,
    // curves or markers are prepared.
    const std::optional<LoadSpan> span = CStageTables::SpanOf(*m_signals);
    if (!span) {
        QEL_LOG_INFO("AnalysisView initial end;");
        m_loaded = true;
        return 1;
    }
    const int first = span->first;
    const int last = span->last;
    m_context.m_strReportDuration = ReportDurationText(first, last);
    CStageTables stages(Sources().view, m_sinks.get());
    stages.PrepareAtLoad(*span);
    // Only the first screen is read while building: with a first of 2000 ms and 30 seconds per
    // screen the curves cover 2000 to 32000.
    const int end = m_page.screenSeconds * 1000 + first;

    m_vecChannels.clear();
    {
        // Rows with ShowFlag 2 are left out, while hidden ones with 0 are read as well. If the
        // database does not open, the list stays empty and the load goes on without curves.
        CStudyDatabase db;
        if (db.OpenAnalysisDb(AnalysisFolderOf(m_context)))
            db.ReadChannelInfoRows(
                StudyDb::Analysis,
                "SELECT * FROM ChannelInfoTable WHERE ShowFlag != 2 ORDER BY WaveIndex ASC", {},
                m_vecChannels);
        db.CloseAnalysisDb();
    }
    // The second recording is opened only for the ventilator view, and before the loop below,
    // because BuildCurve asks it which channels it has.
    if (m_context.m_nVtltDataView == 1 &&
        !m_vtltSignals->Open(m_context.m_strRawDataPath / "Vtlt_RawData", CKXBuffer::kModeRead, nullptr, 0)) {
        QEL_LOG_ERROR("The ventilator recording of the study could not be opened");
        Tell("ANALYSIS_RECORDING_NOT_OPENED");
        return 0;
    }

    m_builders = std::make_unique<CViewCurveBuilders>(Sources(), m_state.respirationWave);
    // Taken by reference because the base value found here goes into the row that BuildCurve gets.
    for (ChannelInfoRow& row : m_vecChannels) {
        // A BaseValue of -1 means it has not been worked out yet. It is calculated from the signal
        // and stored, so the next load can take it from the table; codes 71 to 100 keep the -1.
        if (row.BaseValue == -1 && !(row.WaveNumber >= 71 && row.WaveNumber <= 100)) {
            row.BaseValue = m_builders->GetChannelBaseValue(0, row.WaveNumber, 30, 0);
            // If the database does not open, the value still serves this load and is worked out
            // again next time.
            if (m_context.m_db.OpenAnalysisDb(AnalysisFolderOf(m_context))) {
                m_context.m_db.ExecuteSql("UPDATE ChannelInfoTable SET BaseValue = ?1 WHERE WaveIndex = ?2",
                                          {row.BaseValue, row.WaveIndex});
                m_context.m_db.CloseAnalysisDb();
            }
        }
        BuildCurve(row, first, end, true);
    }

    container.SetDrawMode(CKXContainer::History);
    container.SetHandler(m_handler.get());
    container.SetRefreshLineColorAndWidth(Curve::CKXColor::Rgb(160, 30, 43), 1);
    container.SetRefreshLine(0);
    container.EnableRefreshLine(1);
    container.HypodispersionCurves();
    container.RecalculateCurves();
    // The axis counts from page position 0, while the signals are read from 2 seconds further into
    // the recording; LoadPage gets position + 2 for the same reason.
    container.SetHAxisRange(0, m_page.screenSeconds * 1000);
    container.EnableDrawBackground(1);
    container.SetTitleWidth(165);
    m_wndCurve->update();

    CEventEdits edits(Sources());
    // Binding works on the curves in the container, so it has to follow the loop that builds them.
    m_state.respirationWave = edits.BindRespiratoryCurves(m_state.respirationWave);
    // PlaceMarkers opens and closes the context's analysis connection itself. It therefore comes
    // before the stage display, which needs that connection open.
    PlaceMarkers();
    m_wndCurve->setFocus();
    // The stage display reads through the context's analysis connection.
    m_context.m_db.OpenAnalysisDb(AnalysisFolderOf(m_context));
    stages.LoadSleepStages();
    m_context.m_db.CloseAnalysisDb();
    // lParam carries the address of the device model string, not a copy, so the receiver can use
    // it only as long as the context lives.
    Notify(NoticeTarget::NavigatorPane, UWM_INIT_STAGE_NAVIGATOR, 0,
           static_cast<long long>(reinterpret_cast<std::intptr_t>(&m_context.m_strDeviceModel)));
    // The first page as paging shows it (filters, point budget).
    LoadPage(m_page.position + 2, m_page.screenSeconds);
    UpdateClockEdits();
    UpdateOffsetEdits();
    // Set only once everything is in place; the exits for an unopened recording return before it.
    m_loaded = true;
    QEL_LOG_INFO("AnalysisView initial end;");
    return 1;
}

// Registers one channel in both maps and has the matching builder draw it for startMs to endMs.
// With presenceTest a channel missing from its recording is skipped, as at first load; a reload
// passes false and builds every row it read. A skipped channel leaves no entry in the maps.
void CAnalysisView::BuildCurve(const ChannelInfoRow& row, int startMs, int endMs, bool presenceTest) {
    const int code = row.WaveNumber;
    if (IsVentilator(code)) {
        // This holds with or without the presence test, as the ventilator recording is opened only
        // for that view.
        if (m_context.m_nVtltDataView != 1)
            return;
        // The ventilator channels come from the ventilator recording.
        if (presenceTest && !m_vtltSignals->HasChannel(static_cast<std::uint32_t>(code)))
            return;
    } else if (presenceTest && !m_signals->HasChannel(static_cast<std::uint32_t>(code))) {
        return;
    }
    // Both directions are written together and before the builder runs, since the builders reach
    // curveWave through their sources.
    m_maps.waveCurve[code] = static_cast<unsigned>(row.WaveIndex);
    m_maps.curveWave[static_cast<unsigned>(row.WaveIndex)] = code;
    // Codes with a display of their own have a case; every other channel takes the common builder.
    // Of the ventilator channels, 65 and 66 share one builder and 67 has its own.
    switch (code) {
        case 21:
            m_builders->AddCurveSpo2(row, startMs, endMs);
            break;
        case 31:
            m_builders->AddCurvePR(row, startMs, endMs);
            break;
        case 19:
            m_builders->AddCurvePosition(row, startMs, endMs);
            break;
        case 16:
            m_builders->AddCurveCPAP(row, startMs, endMs);
            break;
        case 67:
            m_builders->AddCurveVtltPress(row, startMs, endMs);
            break;
        case 65:
        case 66:
            m_builders->AddCurveVtlt(row, startMs, endMs);
            break;
        default:
            m_builders->AddCurveCommon(row, startMs, endMs);
            break;
    }
}

// Reads the stored markers and puts a label on the curve window for each. The label takes the
// marker's database ID, which is how SelectLabelById finds it from a marker list. Labels already
// present are not cleared first, and without the database none are added.
void CAnalysisView::PlaceMarkers() {
    m_vecMarkers.clear();
    if (!m_context.m_db.OpenAnalysisDb(AnalysisFolderOf(m_context)))
        return;
    m_context.m_db.SelectTechnicianMarkerLog("SELECT * FROM TechnicianMarkerLogTable", {}, m_vecMarkers);
    m_context.m_db.CloseAnalysisDb();
    for (const TechnicianMarkerLogRow& row : m_vecMarkers)
        m_wndCurve->AddLabel(
            row.TechnicianMarkerLogTime,
            ViewRules::MarkerLabelType(row.TechnicianMarkerLogSubtypeNum, row.BioCalibrationStatus),
            static_cast<unsigned>(row.TechnicianMarkerLogID));
    m_wndCurve->InvalRect();
}

// Works out the clock texts from the study's start time plus the page position. The hook always
// receives both pairs of texts, so the elapsed ones go along as last calculated.
void CAnalysisView::UpdateClockEdits() {
    m_clock = PagePosition::ClockTextsAt(Number(m_context.m_strStartHour), Number(m_context.m_strStartMinute),
                                         Number(m_context.m_strStartSecond), m_page.position);
    if (m_hooks.timeEdits)
        m_hooks.timeEdits(m_clock, m_elapsed);
}

// The counterpart for elapsed time: m_elapsed is new, and m_clock goes along unchanged.
void CAnalysisView::UpdateOffsetEdits() {
    m_elapsed = PagePosition::ElapsedTextsAt(m_page.position);
    if (m_hooks.timeEdits)
        m_hooks.timeEdits(m_clock, m_elapsed);
}

// --- CIPageHost

void CAnalysisView::SendToMainWindow(Win32::UINT message) {
    // Each hook is optional, and an unset one simply means the request goes nowhere.
    if (m_hooks.toMainWindow)
        m_hooks.toMainWindow(message);
}

void CAnalysisView::SeekVideo(int deviceMs) {
    Notify(NoticeTarget::VideoPane, UWM_VIDEO_SEEK, 0, deviceMs);
}

// The container and the handler each remember a selection, and the event and marker commands act
// only when the two agree. Both are therefore cleared together, so the handler keeps no pointer to
// an element that is no longer selected.
void CAnalysisView::ClearCurveSelection() {
    m_wndCurve->ClearSelection();
    m_handler->ForgetEvent();
    m_handler->ForgetLabel();
}

// Moves the line and also tells the handler, which SetContainerRefreshLine below does not do.
void CAnalysisView::MoveRefreshLine(int ms) {
    m_wndCurve->SetRefreshLine(ms);
    m_handler->RefreshLineChange(m_wndCurve, ms, ms);
}

// startSecond counts within the recording, so callers add 2 to the page position: position 60 is
// loaded from second 62. Nothing happens while no recording is open.
void CAnalysisView::LoadPage(int startSecond, int lengthSeconds) {
    if (!m_signals->IsOpen())
        return;
    CPageLoader(Sources().view).UpdateWaveData(startSecond, lengthSeconds);
    m_wndCurve->update();
}

void CAnalysisView::SetEpochText(const std::string& text) {
    if (m_hooks.epochText)
        m_hooks.epochText(text);
}

// The position has to be stored first because both updates calculate from it. The hook runs twice:
// the first call still carries the old elapsed texts, the second has both new.
void CAnalysisView::RefreshTimeEdits(int positionSeconds) {
    m_page.position = positionSeconds;
    UpdateClockEdits();
    UpdateOffsetEdits();
}

// Sends the last calculated texts again without calculating, which puts back what the edits showed
// before the user typed something unusable.
void CAnalysisView::RestoreTimeEdits() {
    if (m_hooks.timeEdits)
        m_hooks.timeEdits(m_clock, m_elapsed);
}

void CAnalysisView::ShowEpochRangeWarning(int epochCount) {
    // The valid range goes with the text, so the user sees what to type.
    const std::string text = LANGPACK::Tr("ANALYSIS_Ribbon_Category1_ArbitraryFrame") +
                             LANGPACK::Tr("ANALYSIS_EFFECTIVE_INTERVAL") + "[ 1, " +
                             std::to_string(epochCount) + " ]";
    UI::CMessageBox::ShowText(this, text, "MD_Dlg_MessageBox_Title_Tips", UI::MessageButtons::Ok,
                              UI::MessageIcon::Warning);
}

void CAnalysisView::SelectEventById(int id) {
    m_wndCurve->SelectEventByID(static_cast<unsigned>(id));
}

void CAnalysisView::SelectLabelById(int id) {
    m_wndCurve->SelectLabelByID(static_cast<unsigned>(id));
}

// Marks the container's content as changed and then asks Qt for a repaint.
void CAnalysisView::InvalidateCurveWindow() {
    m_wndCurve->InvalRect();
    m_wndCurve->update();
}

void CAnalysisView::SetContainerRefreshLine(int ms) {
    m_wndCurve->SetRefreshLine(ms);
}

// Keeps the new length in the context, where UpdateUI and the next load look for it. Only the
// context and the label change here, not m_page.
void CAnalysisView::TimeBaseChanged(int seconds) {
    m_context.m_nSecondsPerScreen = seconds;
    SetTimeBaseLabel(seconds);
}

// --- CIViewHandlerHost

int CAnalysisView::CurveRemoved(unsigned curveId, int showFlag) {
    return OnCurveRemoved(curveId, showFlag);
}

// The count may be negative, so it is widened as a signed value before it becomes the unsigned
// WPARAM; -1 keeps its sign when it is cast back.
void CAnalysisView::WheelScroll(int notches) {
    m_mover.Wheel(static_cast<Win32::WPARAM>(static_cast<std::intptr_t>(notches)),
                  m_context.m_nMouseWheelByScreen, WheelStep());
}

int CAnalysisView::WheelStep() const {
    // Without a stored step a notch moves one epoch.
    return m_context.m_nMouseWheelSecondStep > 0 ? m_context.m_nMouseWheelSecondStep
                                                 : PagePosition::kEpochSeconds;
}

// With no hook connected the view counts as not turning pages.
bool CAnalysisView::IsAutoTurning() const {
    return m_hooks.autoTurning && m_hooks.autoTurning();
}

// Shows a menu and runs the chosen command through OnCommand. A connected hook replaces the popup
// and returns the command itself; 0 means that nothing was chosen.
void CAnalysisView::ShowMenu(const ViewMenu& menu, QPoint screenPoint) {
    int command = 0;
    if (m_hooks.menu) {
        command = m_hooks.menu(menu, screenPoint);
    } else {
        QMenu popup(this);
        // A std::function rather than auto, because the lambda calls itself for submenus and needs
        // a name it can capture.
        std::function<void(QMenu&, const std::vector<ViewMenuItem>&)> fill =
            [&](QMenu& m, const std::vector<ViewMenuItem>& items) {
                for (const ViewMenuItem& item : items) {
                    // The order of the tests matters: a separator comes first, then an item with a
                    // submenu or without a command becomes a submenu, possibly an empty one. Only
                    // the remaining items are actions that can be chosen.
                    if (item.separator) {
                        m.addSeparator();
                    } else if (!item.submenu.empty() || item.command == 0) {
                        QMenu* sub = m.addMenu(QString::fromStdString(item.text));
                        fill(*sub, item.submenu);
                    } else {
                        m.addAction(QString::fromStdString(item.text))->setData(item.command);
                    }
                }
            };
        fill(popup, menu.items);
        // exec returns null when the menu is closed without a choice, and the command then stays
        // 0.
        if (QAction* chosen = popup.exec(screenPoint))
            command = chosen->data().toInt();
    }
    if (command != 0)
        OnCommand(command);
}

// --- Commands and messages

bool CAnalysisView::OnCommand(int command) {
    // The return value tells whether the command belongs to this view, not whether it changed
    // anything: deleting with nothing selected still returns true. The numbered ranges are tested
    // around the switch, so a new single command must not fall into one of them.
    if (command >= PagePosition::kCmdTimeBaseFirst && command <= PagePosition::kCmdTimeBaseLast) {
        m_mover.SetTimeBase(command);
        return true;
    }
    switch (command) {
        case PagePosition::kCmdFirstPage:
            m_mover.FirstPage();
            return true;
        case PagePosition::kCmdPreviousPage:
            m_mover.PreviousPage();
            return true;
        case PagePosition::kCmdNextPage:
            m_mover.NextPage();
            return true;
        case PagePosition::kCmdLastPage:
            m_mover.LastPage();
            return true;
        case kCmdPrint: {
            QPrinter printer(QPrinter::HighResolution);
            printer.setPageOrientation(QPageLayout::Landscape);
            QPrintDialog dialog(&printer, this);
            if (dialog.exec() == QDialog::Accepted)
                Print(printer);
            return true;
        }
        // Prints without asking: a newly made QPrinter stands for the system's default printer.
        case kCmdPrintDirect: {
            QPrinter printer(QPrinter::HighResolution);
            Print(printer);
            return true;
        }
        case kCmdPrintPreview:
            PrintPreview();
            return true;
        case CMyKXHandler::kCmdAddWave:
            AddWave();
            return true;
        case CMyKXHandler::kCmdDeleteWave:
            if (CKXCurve* curve = m_handler->CurrentCurve(); curve != nullptr && m_builders) {
                // When the removal succeeds the handler drops all it remembers, since its current
                // curve may be gone. The property pane is told in either case.
                if (CWaveCommands(Sources(), m_maps, *m_builders).RemoveWave(curve->GetID()) == 1)
                    m_handler->ForgetAll();
                Notify(NoticeTarget::PropertyPane, UWM_PROPERTIES_CHANNELS_CHANGED);
            }
            return true;
        case CMyKXHandler::kCmdDeleteEvent:
            // The selected event is deleted only if the handler holds the same one, so a pointer
            // left from an earlier selection is not used.
            if (CKXEvent* event = m_wndCurve->GetSelectedEvent();
                event != nullptr && event == m_handler->SelectedEvent()) {
                m_handler->Events().DeleteEvent(m_wndCurve->GetSelectedEventCurve(), event);
                m_handler->ForgetEvent();
            }
            return true;
        case CMyKXHandler::kCmdDeleteMarker:
            if (CKXLabel* label = m_handler->SelectedLabel(); label != nullptr) {
                if (m_handler->Markers().DeleteMarker(label) == 1)
                    m_handler->ForgetLabel();
            }
            return true;
        case CMyKXHandler::kCmdUserMarker: {
            // Cancelling leaves ok false. Text of blanks only is treated like a cancel, and the
            // marker gets the text without its outer blanks.
            bool ok = false;
            const QString text = QInputDialog::getText(
                this, QString::fromStdString(LANGPACK::Tr("TECHNICIAN_MARKER_TYPE_UserMarker")), QString(),
                QLineEdit::Normal, QString(), &ok);
            if (ok && !text.trimmed().isEmpty())
                m_handler->Markers().AddUserMarker(text.trimmed().toStdString(), m_handler->MarkerTime());
            return true;
        }
        default:
            break;
    }
    // A negative code means the command stands for no stage; it still counts as handled.
    if (command >= kCmdScoreFirst && command <= kCmdScoreSleep) {
        const int code = CStageScoring::StageCodeOfCommand(command);
        if (code >= 0)
            ScoreStage(code, 0);
        return true;
    }
    // Retypes the selected event, with the same agreement between container and handler as for
    // deleting. The whole range counts as handled even when no event is selected.
    if (command >= 1225 && command <= 2124) {
        CKXEvent* event = m_wndCurve->GetSelectedEvent();
        if (event != nullptr && event == m_handler->SelectedEvent())
            m_handler->Events().RetypeEvent(m_handler->CurrentCurve(), event, command, m_badDataDisplay);
        return true;
    }
    if (command >= 2825 && command <= 3024) {
        // When the menu was opened for a new marker, a label that happens to be selected is left
        // out, so PlaceMarker is not handed it.
        CKXLabel* selected = m_handler->NewMarker() ? nullptr : m_handler->SelectedLabel();
        m_handler->Markers().PlaceMarker(command, m_handler->MarkerTime(), selected);
        return true;
    }
    return false;
}

// Entry for messages from the other panes. The parameters are integers that may hold pointers, and
// each case casts them to what its sender packed. A case that reads a pointer checks it for null
// first, and an unknown message returns 0.
Win32::LRESULT CAnalysisView::WindowProc(Win32::UINT message, Win32::WPARAM wParam, Win32::LPARAM lParam) {
    switch (message) {
        case UWM_CURVE_REMOVED:
            return OnCurveRemoved(static_cast<unsigned>(wParam), static_cast<int>(lParam));
        case UWM_RELOAD_ALL_CURVES: {
            // The wide table name is narrowed character by character, with '?' for anything
            // outside ASCII. A null pointer gives an empty name.
            const auto* name = reinterpret_cast<const wchar_t*>(lParam);
            std::string table;
            for (const wchar_t* p = name; p != nullptr && *p != 0; ++p)
                table += static_cast<char>(*p < 128 ? *p : '?');
            OnReloadAllCurves(table);
            return 0;
        }
        case UWM_VIEW_GOTO_EVENT:
            // lParam: the event's integers, element 0 its ID, element 2 its epoch.
            if (const auto* event = reinterpret_cast<const int*>(lParam); event != nullptr)
                m_mover.GotoEvent(event[0], event[2]);
            return 0;
        case UWM_VIEW_GOTO_MARKER:
            // lParam: the marker's integers, element 0 its ID, element 1 its time in ms.
            if (const auto* marker = reinterpret_cast<const int*>(lParam); marker != nullptr)
                m_mover.GotoMarker(marker[0], marker[1]);
            return 0;
        case UWM_UPDATE_CURVE: {
            // Returns what ApplyPaneText reports. The page is read again only when the change was
            // stored and affects the filters, because other changes need no new signal data.
            const auto* text = reinterpret_cast<const wchar_t*>(lParam);
            if (text == nullptr)
                return 0;
            CChannelProperties properties(Sources());
            properties.SetPage(m_page.position, m_page.screenSeconds);
            const int stored = properties.ApplyPaneText(static_cast<int>(wParam),
                                                        QString::fromWCharArray(text).toStdString());
            if (stored == 1 && properties.NeedsRefilter())
                LoadPage(m_page.position + 2, m_page.screenSeconds);
            return stored;
        }
        case UWM_START_AUTO_ANALYSIS: {
            // The message hands over ownership of the job. It is copied and deleted before the
            // analysis starts, so it is freed even when there is no message loop and nothing is
            // run.
            auto* job = reinterpret_cast<Auto::AutoAnalysisJob*>(wParam);
            if (job == nullptr)
                return 0;
            const Auto::AutoAnalysisJob copy = *job;
            delete job;
            if (m_loop != nullptr)
                OnStartAutoAnalysis(copy, *m_loop);
            return 0;
        }
        case UWM_SHOW_BAD_DATA:
            OnShowBadData(wParam != 0);
            return 0;
        case UWM_RELOAD_MARKER_DISPLAY:
            OnReloadMarkerDisplay();
            return 0;
        case UWM_RELOAD_STAGE_DISPLAY:
            CDisplayAttributes(Sources().view).LoadStageDisplay();
            return 0;
        case UWM_RELOAD_EVENT_DISPLAY:
            CDisplayAttributes(Sources().view).LoadEventDisplay();
            return 0;
        // The three tools carry their on/off state in lParam, whereas the bad-data switch above
        // uses wParam.
        case UWM_TOOL_STRAIGHTEDGE:
            OnToolStraightedge(lParam != 0);
            return 0;
        case UWM_TOOL_CALLIPERS:
            OnToolCallipers(lParam != 0);
            return 0;
        case UWM_TOOL_MAGNIFIER:
            OnToolMagnifier(lParam != 0);
            return 0;
        case UWM_SELECT_CURVE:
            OnSelectCurveMessage(static_cast<int>(lParam));
            return 0;
        case UWM_WHEEL_SCROLL:
            m_mover.Wheel(wParam, m_context.m_nMouseWheelByScreen, WheelStep());
            return 0;
        case UWM_AUTO_PAGE_TURN:
            m_mover.AutoPageTurn(wParam, m_context.m_nAutoForwardByScreen, m_context.m_nAutoForwardSecondStep,
                                 m_context.m_nAutoBackwardByScreen, m_context.m_nAutoBackwardSecondStep);
            return 0;
        case UWM_VIEW_GOTO_POSITION:
            m_mover.GotoPosition(static_cast<int>(wParam), static_cast<int>(lParam));
            return 0;
        // Only the context is changed; both wheel paths read it at the next notch, so the setting
        // takes effect without a reload.
        case UWM_WHEEL_SETTINGS:
            m_context.m_nMouseWheelByScreen = static_cast<int>(wParam);
            m_context.m_nMouseWheelSecondStep = static_cast<int>(lParam);
            return 0;
        case UWM_SET_VOLTMETER:
            m_wndCurve->EnableTooltip(static_cast<int>(lParam));
            m_wndCurve->update();
            return 0;
        case UWM_SIGNAL_BKCOLOR:
            m_wndCurve->SetBackgroundColor(static_cast<Curve::COLORREF>(lParam));
            m_wndCurve->update();
            return 0;
        default:
            return 0;
    }
}

// Stores a removal or hiding made in the curve window. The builders are missing if the load ended
// early, so they are made here when needed. The result is 1 whatever the store reports.
int CAnalysisView::OnCurveRemoved(unsigned curveId, int showFlag) {
    if (!m_builders)
        m_builders = std::make_unique<CViewCurveBuilders>(Sources(), m_state.respirationWave);
    CWaveCommands(Sources(), m_maps, *m_builders).SetChannelShowFlag(showFlag, curveId);
    return 1;
}

// Rebuilds the display for a workspace: settings first, then all curves out, the channel table
// read again, the curves built for the current page, and last the binding and the page data. The
// position is kept, but the screen length may change.
void CAnalysisView::OnReloadAllCurves(const std::string& propertyTable) {
    m_vecWorkspaces.clear();
    m_context.m_db.SelectWorkspaces("SELECT * FROM WorkspaceDataTable WHERE WorkspacePropertyTableName = ?1",
                                    {propertyTable}, m_vecWorkspaces);
    // If several rows match, the last one decides. A width of zero or less keeps the present
    // screen length.
    for (const WorkspaceRow& row : m_vecWorkspaces) {
        m_wndCurve->SetBackgroundColor(static_cast<Curve::COLORREF>(row.WorkspaceBackground));
        if (row.WorkspaceWidth > 0) {
            m_page.screenSeconds = row.WorkspaceWidth;
            m_context.m_nSecondsPerScreen = row.WorkspaceWidth;
            SetTimeBaseLabel(row.WorkspaceWidth);
        }
    }
    int count = 0;
    CKXCurve* const* curves = m_wndCurve->GetAllCurves(count);
    // The ids are copied first because removing a curve changes the list that GetAllCurves points
    // to.
    std::vector<unsigned> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(curves[i]->GetID());
    for (auto it = ids.rbegin(); it != ids.rend(); ++it)
        m_wndCurve->RemoveCurve(*it);
    // The handler's remembered curve, event and label went with the removed curves, so they must
    // be dropped before anything uses them.
    m_handler->ForgetAll();
    // Emptied in place: the map keeps its address, so the curveWave pointers already handed out by
    // Sources() still lead to it.
    m_maps = {};
    m_vecChannels.clear();
    if (m_context.m_db.OpenAnalysisDb(AnalysisFolderOf(m_context)))
        m_context.m_db.ReadChannelInfoRows(
            StudyDb::Analysis, "SELECT * FROM ChannelInfoTable WHERE ShowFlag != 2 ORDER BY WaveIndex ASC",
            {}, m_vecChannels);
    m_context.m_db.CloseAnalysisDb();
    // Same 2-second offset as at load, in milliseconds: position 60 with a 30-second screen covers
    // 62000 to 92000.
    const int start = m_page.position * 1000 + 2000;
    const int end = m_page.screenSeconds * 1000 + start;
    // Made anew because the screen length held by the old builders may no longer match the
    // workspace.
    m_builders = std::make_unique<CViewCurveBuilders>(Sources(), m_state.respirationWave);
    for (const ChannelInfoRow& row : m_vecChannels)
        BuildCurve(row, start, end, false);
    m_wndCurve->HypodispersionCurves();
    m_wndCurve->RecalculateCurves();
    // The axis follows the workspace's screen length at once.
    m_wndCurve->SetHAxisRange(m_page.position * 1000, m_page.position * 1000 + m_page.screenSeconds * 1000);
    m_state.respirationWave = CEventEdits(Sources()).BindRespiratoryCurves(m_state.respirationWave);
    LoadPage(m_page.position + 2, m_page.screenSeconds);
    Notify(NoticeTarget::PropertyPane, UWM_SHOW_CURVE_PROPERTIES, 0, -1);
}

// The state is kept as well as applied, because retyping an event and adding waves later need to
// know it.
void CAnalysisView::OnShowBadData(bool on) {
    m_badDataDisplay = on;
    if (!m_builders)
        m_builders = std::make_unique<CViewCurveBuilders>(Sources(), m_state.respirationWave);
    CWaveCommands(Sources(), m_maps, *m_builders).OnShowBadData(on);
}

int CAnalysisView::OnReloadMarkerDisplay() {
    CDisplayAttributes(Sources().view).LoadMarkerDisplayAttributes();
    m_wndCurve->update();
    return 0;
}

// The container has one current tool, so switching a tool on replaces another one, and switching
// any of the three off leaves none.
void CAnalysisView::OnToolStraightedge(bool on) {
    m_wndCurve->SetTool(on ? CKXContainer::Straightedge : CKXContainer::None);
}

void CAnalysisView::OnToolCallipers(bool on) {
    m_wndCurve->SetTool(on ? CKXContainer::Callipers : CKXContainer::None);
}

void CAnalysisView::OnToolMagnifier(bool on) {
    m_wndCurve->SetTool(on ? CKXContainer::Magnifier : CKXContainer::None);
}

// Two lookups, channel code to curve id and id to curve. A code that was never built or a curve no
// longer in the container leaves the selection as it is.
void CAnalysisView::OnSelectCurveMessage(int waveNumber) {
    const auto it = m_maps.waveCurve.find(waveNumber);
    if (it == m_maps.waveCurve.end())
        return;
    if (CKXCurve* curve = m_wndCurve->GetCurveByID(it->second))
        m_wndCurve->SelectCurve(curve);
}

// The runner and the detector table live only for this call. The runner gets the channel map and
// m_state by address or reference, so it works on the view's own state, and the curves are
// repainted once it returns.
int CAnalysisView::OnStartAutoAnalysis(const Auto::AutoAnalysisJob& job, UI::CQtMessageLoop& loop) {
    const Auto::DetectorApis detectors = Auto::LibraryDetectors();
    Auto::CAutoAnalysisRunner runner(m_context, Sources(), &m_maps.waveCurve, m_state);
    runner.OnStartAutoAnalysis(job, this, loop, detectors);
    m_wndCurve->update();
    return 0;
}

void CAnalysisView::ScoreStage(int stageCode, int markerType) {
    CStageScoring(Sources()).ScoreCurrentPage(stageCode, markerType, m_page, m_mover);
}

// One key has two uses: with an event selected it changes that event's type, otherwise it scores
// the current page. It never does both, so a key that fits no event type does not score a stage by
// accident.
void CAnalysisView::OnChar(char key) {
    CKXEvent* event = m_wndCurve->GetSelectedEvent();
    if (event == nullptr || event != m_handler->SelectedEvent()) {
        const StageShortcut stage = CViewKeys(Sources()).StageOfKey(std::string(1, key));
        if (stage.stageCode >= 0)
            ScoreStage(stage.stageCode, stage.markerType);
        return;
    }
    if (CViewKeys(Sources()).RetypeByKey(event, key))
        m_wndCurve->update();
}

// Deletes the selected event and the selected label, each only if the handler agrees on it, and
// forgets it only when the deletion reports 1. The marker pane is told to reload even if nothing
// was deleted.
void CAnalysisView::DeleteSelected() {
    CKXEvent* event = m_wndCurve->GetSelectedEvent();
    if (event != nullptr && event == m_handler->SelectedEvent()) {
        if (m_handler->Events().DeleteEvent(m_wndCurve->GetSelectedEventCurve(), event) == 1)
            m_handler->ForgetEvent();
    }
    CKXLabel* label = m_wndCurve->GetSelectedLabel();
    if (label != nullptr && label == m_handler->SelectedLabel()) {
        if (m_handler->Markers().DeleteMarker(label) == 1)
            m_handler->ForgetLabel();
    }
    Notify(NoticeTarget::MarkerPane, UWM_RELOAD_MARKERS);
}

// Left and right move by one second, up and down by 30, and the page keys by the current screen
// length, so they follow the time base.
void CAnalysisView::OnKeyDown(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Left:
            m_mover.MoveBySeconds(-1);
            break;
        case Qt::Key_Right:
            m_mover.MoveBySeconds(1);
            break;
        case Qt::Key_Up:
            m_mover.MoveBySeconds(-30);
            break;
        case Qt::Key_Down:
            m_mover.MoveBySeconds(30);
            break;
        case Qt::Key_PageUp:
            m_mover.MoveBySeconds(-m_page.screenSeconds);
            break;
        case Qt::Key_PageDown:
            m_mover.MoveBySeconds(m_page.screenSeconds);
            break;
        case Qt::Key_Delete:
            DeleteSelected();
            break;
        default:
            break;
    }
}

// The key code is tried first, then the character. A letter passes through OnKeyDown without
// effect and reaches OnChar, while an arrow key has no text and stops after the move. Only
// printable ASCII gets through, so the cast to char loses nothing.
void CAnalysisView::HandleKey(const QKeyEvent& event) {
    OnKeyDown(event.key());
    if (event.text().size() == 1 && event.text().at(0).unicode() < 128 && event.text().at(0).isPrint())
        OnChar(static_cast<char>(event.text().at(0).unicode()));
}

// Serves keys that reach the view itself; those typed on the curve control are handled and stopped
// in eventFilter, so no key press is handled twice.
void CAnalysisView::keyPressEvent(QKeyEvent* event) {
    HandleKey(*event);
    QWidget::keyPressEvent(event);
}

bool CAnalysisView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_wndCurve && event->type() == QEvent::KeyPress) {
        // Handled once here; accepted so it does not travel on to the view.
        HandleKey(*static_cast<QKeyEvent*>(event));
        event->accept();
        return true;
    }
    if (watched == m_wndTimeBaseLabel && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The menu is built at the first click and then kept. Each action carries
        // kCmdTimeBaseFirst plus its index, which OnCommand passes to the mover.
        if (!m_pTimeBaseMenu) {
            m_pTimeBaseMenu = std::make_unique<QMenu>();
            for (int i = 0; i < 17; ++i) {
                QAction* action = m_pTimeBaseMenu->addAction(TimeBaseText(kFirstTimeBases[i]));
                action->setData(PagePosition::kCmdTimeBaseFirst + i);
            }
            SetTimeBaseLabel(PagePosition::kDefaultTimeBase);
        }
        // A menu closed without a choice returns null and changes nothing.
        if (QAction* chosen = m_pTimeBaseMenu->exec(mouse->globalPosition().toPoint()))
            OnCommand(chosen->data().toInt());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CAnalysisView::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
}

void CAnalysisView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The curves fill everything below the label strip: a view of 1000 x 600 gives them 586 pixels
    // of height. The lower limit of 0 covers a view that is shorter than the strip.
    m_wndCurve->setGeometry(0, kLabelHeight, width(), std::max(0, height() - kLabelHeight));
    m_wndTimeBaseLabel->setGeometry(width() - 150, 0, 100, kLabelHeight);
}

// Lets the user pick channels, through the hook if one is connected and through the dialog
// otherwise. Without an accepted choice it ends before any curve, row or binding is touched.
void CAnalysisView::AddWave() {
    CAddWaveModel model(CAddWaveModel::LoadChannels(m_context));
    AddWaveChoice choice;
    if (m_hooks.addWaveDialog) {
        choice = m_hooks.addWaveDialog(model);
    } else {
        CNewAddWaveDlg dialog(model, m_context.m_strDeviceModel, this);
        if (dialog.exec() == QDialog::Accepted)
            choice = model.Accept();
    }
    if (!choice.accepted)
        return;
    if (!m_builders)
        m_builders = std::make_unique<CViewCurveBuilders>(Sources(), m_state.respirationWave);
    // The bound wave is passed so that the command can change it, since adding or removing a
    // respiratory channel may bind a different one.
    CWaveCommands(Sources(), m_maps, *m_builders)
        .AddWaves(choice, m_page.position, m_badDataDisplay, m_state.respirationWave);
    Notify(NoticeTarget::PropertyPane, UWM_PROPERTIES_CHANNELS_CHANGED);
    m_wndCurve->update();
}

// Draws the curve window onto one A4 landscape page and returns 1, or 0 if the printer cannot be
// started or the page has no area. Orientation and size are set here whatever the caller chose.
int CAnalysisView::Print(QPrinter& printer) {
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter;
    if (!painter.begin(&printer))
        return 0;
    const QRect page = painter.viewport();
    const int w = page.width() / 2;
    // Keeps the page's proportions: 3500 x 2400 gives a picture of 1750 x 1200. The width is
    // tested before it is divided by.
    const int h = page.width() > 0 ? page.height() * w / page.width() : 0;
    if (w <= 0 || h <= 0)
        return 0;
    // The curve window drawn at half the page's size, then scaled onto the page.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    CKXContainer& container = *m_wndCurve;
    const QSize own = m_wndCurve->size();
    // Paired with Reset below, which must run only after the window has its own size back.
    container.Mark();
    {
        // The inner block ends this painter before the picture is used as a source for the page.
        QPainter into(&image);
        m_wndCurve->resize(w, h);
        // Called directly because Qt can hold back the resize event of a hidden widget, and the
        // container must know the new size before it paints.
        container.OnSizeEvent(0, w, h);
        container.PaintWindow(&into, QRect(0, 0, w, h));
    }
    m_wndCurve->resize(own);
    container.OnSizeEvent(0, own.width(), own.height());
    container.Reset();
    m_wndCurve->update();
    painter.drawImage(page, image);
    painter.end();
    return 1;
}

// For callers that need only the result; the reason for a failure is still written to the log by
// the other overload where it comes from the file.
int CAnalysisView::PrintToPdf(const std::filesystem::path& file) {
    std::string why;
    return PrintToPdf(file, why);
}

int CAnalysisView::PrintToPdf(const std::filesystem::path& file, std::string& why) {
    // Printed into a fresh file beside the target, renamed into place once
    // complete: a link put where the file goes is never written through.
    QEL::Util::CNoFollowFile output;
    // When the file cannot be started, the reason is already in why, and nothing has been printed.
    if (!output.Begin(file, why)) {
        QEL_LOG_ERROR("Printing to %s: %s", file.c_str(), why.c_str());
        return 0;
    }
    // The inner block destroys the printer before Commit, so it has let go of the file by the time
    // that is moved to its final name.
    int printed = 0;
    {
        // 300 dpi: a half-page picture of about 1750 x 1240 pixels.
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setResolution(300);
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The printer is given a path that leads to the descriptor already open, so it writes into
        // the file that Begin created rather than opening the target by name.
        printer.setOutputFileName(
            QString::fromStdString(QEL::Util::CNoFollowFile::DescriptorPath(output.Descriptor()).string()));
        printed = Print(printer);
    }
    // Commit is tried only after a successful print, so a page that could not be printed does not
    // replace an existing file. The reason then comes from here, since Print gives none.
    if (printed != 1 || !output.Commit(QEL::Util::CNoFollowFile::Existing::Replace, why)) {
        if (printed == 1)
            QEL_LOG_ERROR("Printing to %s: %s", file.c_str(), why.c_str());
        else
            why = "the page could not be printed";
        return 0;
    }
    return 1;
}

void CAnalysisView::PrintPreview() {
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    // The preview asks for the page whenever it needs drawing, so Print may run several times
    // while the dialog is open and must leave the curve window as it found it.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { Print(*p); });
    preview.exec();
}

// Reads the display attributes and the translated texts again, as after a change of language. The
// time-base menu is relabelled only if a click has already built it; its actions are in the order
// of kFirstTimeBases, so the index finds the length.
void CAnalysisView::UpdateUI() {
    CDisplayAttributes attributes(Sources().view);
    attributes.LoadStageDisplay();
    attributes.LoadEventDisplay();
    attributes.LoadMarkerDisplayAttributes();
    if (m_pTimeBaseMenu) {
        const auto actions = m_pTimeBaseMenu->actions();
        for (int i = 0; i < actions.size() && i < 17; ++i)
            actions[i]->setText(TimeBaseText(kFirstTimeBases[i]));
    }
    SetTimeBaseLabel(m_context.m_nSecondsPerScreen);
}

} // namespace QEL::VY7::Analysis::View
