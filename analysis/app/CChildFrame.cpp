/*
 * Builds the window of one study: a central view with docked panes around it, all held by an inner
 * QMainWindow, and adds the study's entry to the context's list of open windows. Construction only
 * prepares the view and docks; LoadStudy then sizes the panes and runs the view's stored first
 * update, so it must come after the window is placed in the main frame. Ribbon commands reach a
 * pane through the pane list and the dock map. The plain view receives window messages, hands page
 * commands to its page mover and paints from the page state it shares with it.
 */
#include "analysis/app/CChildFrame.h"

#include "analysis/app/CEdgeTabs.h"
#include "analysis/app/CPlaceholderPane.h"
#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/AnalysisMessages.h"
#include "analysis/shell/OpenStudyWindowInfo.h"
#include "analysis/shell/ReportWindow.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/log/CQelLog.h"
#include "platform/ui/CMessageBox.h"
#include "platform/ui/CWidgetHandle.h"
#include "platform/win32/WindowFunctions.h"
#include "reportkit/CReportInfo.h"
#include "reportkit/ReportModule.h"
#include "reportkit/dialogs/CReportKitDlg.h"
#include "suitecommon/CAppPath.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QDockWidget>
#include <QMainWindow>
#include <QPainter>
#include <QPrinter>

#include <string>
#include <utility>

namespace QEL::VY7::Analysis::App {

namespace {

QString Text(const std::string& key) {
    return QString::fromStdString(LANGPACK::Tr(key));
}

// Both left kinds map to the same area; the constructor separates them by splitting the column.
// The return after the switch serves a value that is none of the enumerators.
Qt::DockWidgetArea AreaOf(PaneDock dock) {
    switch (dock) {
        case PaneDock::Left:
        case PaneDock::LeftBelow:
            return Qt::LeftDockWidgetArea;
        case PaneDock::Right:
            return Qt::RightDockWidgetArea;
        case PaneDock::Bottom:
            return Qt::BottomDockWidgetArea;
    }
    return Qt::LeftDockWidgetArea;
}

} // namespace

// The order matters: the view comes first because its handle is passed to the pane slots, then the
// edge tabs, then the docks, which the edge tabs watch, and last the entry in the open window
// list. The context and the hooks are kept by reference, so both must outlive this window; Report
// still uses them long after construction.
CChildFrame::CChildFrame(AnalysisContext& context, UI::CQtMessageLoop& loop, Win32::HWND mainWindow,
                         const WindowHooks& hooks, FramePageTexts pageTexts, QWidget* parent)
    : QMdiSubWindow(parent), m_context(context), m_mainWindow(mainWindow), m_hooks(hooks) {
    QEL_LOG_INFO("Create Docking Windows start");
    // No close box: a review window stays while the program runs.
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QString::fromStdString(context.m_strPatientInfo));
    m_inner = new QMainWindow(this);
    // A QMainWindow is a top-level window by default even when it has a parent; this flag makes it
    // an ordinary child that can be embedded.
    m_inner->setWindowFlags(Qt::Widget);
    m_inner->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
    // The trend pictures wait for the report in the suite's temporary folder,
    // where the report reads them.
    WindowServices services{
        context, loop, mainWindow, nullptr, Report::GetReportTmpDir(), std::move(pageTexts)};
    std::function<void()> initialUpdate;
    if (hooks.createView) {
        ViewWindow view = hooks.createView(services, m_inner);
        // A view from the slot counts only when its widget already has a handle, since messages to
        // the view and the open window entry go by that handle. Otherwise the widget is deleted
        // and the plain view below takes its place; with a null widget the delete does nothing.
        if (view.widget != nullptr && UI::CWidgetHandle::Of(view.widget) != nullptr) {
            m_viewWidget = view.widget;
            m_print = std::move(view.print);
            initialUpdate = std::move(view.initialUpdate);
        } else {
            delete view.widget;
        }
    }
    if (m_viewWidget == nullptr) {
        // The texts are passed without a move, so that services still holds them for the pane
        // slots called later.
        m_view = new CReviewView(context, loop, mainWindow, services.pageTexts, m_inner);
        m_viewWidget = m_view;
        m_print = [view = m_view](QPrinter& printer) { view->Print(printer); };
    }
    m_viewHandle = UI::CWidgetHandle::Of(m_viewWidget);
    // Set before the loop below, so each pane slot finds the view's handle in services.
    services.view = m_viewHandle;
    m_edgeTabs = new CEdgeTabs(*m_inner, m_viewWidget, m_inner);
    m_inner->setCentralWidget(m_edgeTabs);
    setWidget(m_inner);
    connect(m_edgeTabs, &CEdgeTabs::showRequested, this, [this](QDockWidget* dock) { ShowPane(dock); });

    // The order of this list counts: a LeftBelow pane is put under the last Left pane that came
    // before it.
    m_panes = PanesOfModel(context.m_strDeviceModel);
    QDockWidget* leftTop = nullptr;
    for (const PaneSpec& spec : m_panes) {
        if (spec.paneId == PANE_HRV)
            QEL_LOG_INFO("Create HRV wnd start");
        auto* dock = new QDockWidget(Text(spec.captionKey), m_inner);
        dock->setObjectName(QStringLiteral("dock-%1").arg(spec.paneId));
        // The dock is offered as the pane's parent. A missing slot, or a slot that returns null,
        // leads to the program's own pane.
        QWidget* pane = hooks.createPane ? hooks.createPane(spec.paneId, services, dock) : nullptr;
        if (pane == nullptr)
            pane = CreatePane(spec.paneId, loop, dock, context, m_viewHandle, services.tmpDir);
        dock->setWidget(pane);
        // The left column is as wide as the panes' rectangles; a right pane's
        // content needs its width.
        if (spec.dock == PaneDock::Left || spec.dock == PaneDock::LeftBelow)
            dock->widget()->setMinimumWidth(StartingSize(spec.paneId).width());
        else if (spec.dock == PaneDock::Right)
            dock->widget()->setMinimumWidth(StartingSize(spec.paneId).width());
        // Without an earlier Left pane there is nothing to split, and the dock goes into the left
        // area by itself.
        if (spec.dock == PaneDock::LeftBelow && leftTop != nullptr)
            m_inner->splitDockWidget(leftTop, dock, Qt::Vertical);
        else
            m_inner->addDockWidget(AreaOf(spec.dock), dock);
        if (spec.dock == PaneDock::Left)
            leftTop = dock;
        // The auto-hide panes start folded away; the ribbon brings them up.
        dock->setVisible(!spec.autoHide);
        m_docks[spec.paneId] = dock;
        m_edgeTabs->Watch(dock);
        if (spec.paneId == PANE_HRV)
            QEL_LOG_INFO("Create HRV wnd end");
    }

    auto info = std::make_unique<OpenStudyWindowInfo>();
    info->m_strPatientFolder = context.m_strPatientFolder.string();
    info->m_strAnalysisName = context.m_strAnalysisName;
    // This is the view's handle, not that of the subwindow; Activated finds the entry again by
    // comparing with the same handle.
    info->m_hFrameWnd = m_viewHandle;
    info->m_strStartTime = context.m_strStartTime;
    info->m_strDuration = context.m_strDuration;
    context.m_openWindows.push_back(std::move(info));
    QEL_LOG_INFO("Create Docking Windows end");
    // Only stored here; LoadStudy runs it. It stays empty when the plain view is used or the slot
    // gave no update.
    m_initialUpdate = std::move(initialUpdate);
}

CChildFrame::~CChildFrame() = default;

// Only one side of the rectangle is used in most cases: ApplyStartingSize takes the height for a
// pane at the top or bottom and the width for one at the sides. Ids without a case of their own
// get 200 by 200.
QSize CChildFrame::StartingSize(Win32::UINT paneId) {
    switch (paneId) {
        case PANE_PROPERTIES:
            return {200, 600};
        case PANE_VIDEO:
            return {200, 200};
        case PANE_EVENT:
            return {300, 600};
        case PANE_MARKER:
            return {250, 600};
        case PANE_TREND:
            return {0, 600};
        case PANE_HRV:
            return {300, 600};
        default:
            return {200, 200};
    }
}

void CChildFrame::LoadStudy() {
    // The view's load tells the main frame's navigator, so it runs only once
    // this window lies in the main frame.
    m_loaded = true;
    // The sizes are given at once, and again after the event loop has let the layout settle.
    ApplyStartingSizes();
    ReapplyStartingSizesLater();
    // A change of the window's size scales the panes: until the user first
    // takes a separator or a pane with the mouse, each change gives them
    // their starting sizes again.
    m_inner->installEventFilter(this);
    for (const auto& [paneId, dock] : m_docks)
        dock->installEventFilter(this);
    // The exchange empties the member before the call, so a second LoadStudy does not run the
    // update again.
    if (auto initialUpdate = std::exchange(m_initialUpdate, {}))
        initialUpdate();
}

// Watches the inner window and the docks for the first mouse press. From then on the sizes belong
// to the user: the flag stops later resizes and a timer already queued from setting them back, and
// the filters are removed because they have no more work.
bool CChildFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && !m_sizesSettled) {
        m_sizesSettled = true;
        m_inner->removeEventFilter(this);
        for (const auto& [paneId, dock] : m_docks)
            dock->removeEventFilter(this);
    }
    // The press is passed on and not consumed, so the separator or pane still reacts to it.
    return QMdiSubWindow::eventFilter(watched, event);
}

void CChildFrame::resizeEvent(QResizeEvent* event) {
    QMdiSubWindow::resizeEvent(event);
    // Resizes before LoadStudy are ignored, as LoadStudy gives the sizes itself.
    if (m_loaded)
        ReapplyStartingSizesLater();
}

// Joins several resizes into one pass: while a timer is pending, further calls return at once.
void CChildFrame::ReapplyStartingSizesLater() {
    if (m_sizesSettled || m_sizesPending)
        return;
    // Once the layout has taken the window's size: sizes given before are
    // scaled when it does.
    m_sizesPending = true;
    // A delay of zero runs the lambda from the event loop, after the current event. With this as
    // the context object, Qt drops the call if the window is destroyed first.
    QTimer::singleShot(0, this, [this] {
        m_sizesPending = false;
        // The user may have pressed the mouse between the queuing and this call.
        if (m_sizesSettled)
            return;
        // With the set emptied, every shown pane is sized again. A hidden pane is left out of it,
        // so it takes its starting size the next time ShowPane brings it up.
        m_sized.clear();
        ApplyStartingSizes();
    });
}

// Does nothing while the inner window is no higher than twice the video pane's 200, so at 400 it
// returns and at 401 it sizes. The early return marks no pane as sized, which leaves the work to a
// later, larger resize.
void CChildFrame::ApplyStartingSizes() {
    if (m_inner->height() <= 2 * StartingSize(PANE_VIDEO).height())
        return;
    for (const auto& [paneId, dock] : m_docks) {
        // The hidden test comes first so that a hidden pane is not entered in the set and can
        // still get its size on its first showing.
        if (!dock->isHidden() && m_sized.insert(paneId).second)
            ApplyStartingSize(paneId, dock);
    }
}

// Works from the area where the dock lies now, not from the one in its PaneSpec, so a pane moved
// to another edge is sized along the right direction.
void CChildFrame::ApplyStartingSize(Win32::UINT paneId, QDockWidget* dock) {
    const QSize size = StartingSize(paneId);
    const Qt::DockWidgetArea area = m_inner->dockWidgetArea(dock);
    if (area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea) {
        m_inner->resizeDocks({dock}, {size.height()}, Qt::Vertical);
        return;
    }
    m_inner->resizeDocks({dock}, {size.width()}, Qt::Horizontal);
    // A pane that shares its column (the video under the properties) gets
    // its own height; one alone fills the column.
    if (paneId != PANE_VIDEO)
        return;
    // Both panes of the column get their heights: given one alone, the
    // layout shares what the other's content asks for as it pleases.
    QDockWidget* above = PaneDock(PANE_PROPERTIES);
    if (above != nullptr && !above->isHidden() && m_inner->dockWidgetArea(above) == area) {
        // With a column of 800 the properties get 600 and the video 200. At 400 or less the
        // properties would get no more than the video, so only the video's height is asked for
        // below.
        const int column = above->height() + dock->height();
        if (column > 2 * size.height()) {
            m_inner->resizeDocks({above, dock}, {column - size.height(), size.height()}, Qt::Vertical);
            return;
        }
    }
    m_inner->resizeDocks({dock}, {size.height()}, Qt::Vertical);
}

// Sizes are given after show, because a hidden dock has no place in the layout to resize. The map
// is searched by value to find the pane's id; a dock that is not in it is shown but not sized.
void CChildFrame::ShowPane(QDockWidget* dock) {
    if (dock == nullptr || !dock->isHidden())
        return;
    dock->show();
    // Brings the pane to the front when it shares its place with others as tabs.
    dock->raise();
    for (const auto& [paneId, known] : m_docks) {
        if (known == dock && m_sized.insert(paneId).second)
            ApplyStartingSize(paneId, dock);
    }
}

std::vector<QDockWidget*> CChildFrame::EdgeTabbedDocks() const {
    return m_edgeTabs->TabbedDocks();
}

QWidget* CChildFrame::Pane(Win32::UINT paneId) const {
    const auto it = m_docks.find(paneId);
    return it == m_docks.end() ? nullptr : it->second->widget();
}

QDockWidget* CChildFrame::PaneDock(Win32::UINT paneId) const {
    const auto it = m_docks.find(paneId);
    return it == m_docks.end() ? nullptr : it->second;
}

// Goes from the command to the pane id by the model's list, then to the dock by the map. Null
// means that the model has no such pane, and the three command methods below rely on that.
QDockWidget* CChildFrame::DockOfCommand(Win32::UINT commandId) const {
    for (const PaneSpec& spec : m_panes)
        if (spec.commandId == commandId)
            return PaneDock(spec.paneId);
    return nullptr;
}

bool CChildFrame::HasPaneCommand(Win32::UINT commandId) const {
    return DockOfCommand(commandId) != nullptr;
}

bool CChildFrame::IsPaneCommandTicked(Win32::UINT commandId) const {
    const QDockWidget* dock = DockOfCommand(commandId);
    // isHidden tells whether the dock itself was hidden, so the tick stays correct while the whole
    // study window is not on screen; isVisible would also depend on the parents.
    return dock != nullptr && !dock->isHidden();
}

void CChildFrame::TogglePane(Win32::UINT commandId) {
    QDockWidget* dock = DockOfCommand(commandId);
    if (dock == nullptr)
        return;
    if (dock->isHidden())
        ShowPane(dock);
    else
        dock->hide();
}

// Looks up this window's entry by the view handle stored at construction. The message carries a
// bare pointer; the entry remains owned by the context's list, so the receiver must not delete it.
void CChildFrame::Activated() {
    const std::size_t count = m_context.m_openWindows.size();
    for (std::size_t i = 0; i < count; ++i) {
        OpenStudyWindowInfo* info = m_context.m_openWindows[i].get();
        if (info->m_hFrameWnd == m_viewHandle)
            Win32::SendMessage(m_mainWindow, UWM_FRAME_ACTIVATED, 0, reinterpret_cast<Win32::LPARAM>(info));
    }
}

// An ignored close event makes Qt keep the window open, whichever way the close was asked for.
void CChildFrame::closeEvent(QCloseEvent* event) {
    event->ignore();
}

void CChildFrame::PrintPage(QPrinter& printer) const {
    if (m_print)
        m_print(printer);
}

// Finds the span of time first, so that a failure leaves the report's paths untouched. Then the
// paths and the study's details are filled in from the context, and the dialog runs modally on
// them.
void CChildFrame::Report() {
    const std::optional<ReportWindowSpan> span = DetermineReportWindow(m_context);
    if (!span) {
        UI::CMessageBox::Show(this, "REPORT_ID_TIP_ENABLE_GET_LIGHT", "AnalysisModule",
                              UI::MessageButtons::Ok, UI::MessageIcon::None);
        return;
    }
    // Before the two colons the compiler looks only for namespaces and types, so the method of the
    // same name does not hide the Report namespace.
    if (Common::CAppPath* path = Report::GetReportAppPath()) {
        path->SetUsrDataDir(m_context.m_strPatientFolder);
        path->SetAnalysisName(m_context.m_strAnalysisName);
    }
    // Declared before the dialog, which gets its address, and so destroyed after it.
    Report::CReportInfo info;
    info.SetDeviceType(m_context.m_strDeviceModel);
    info.SetLang(m_context.m_strLanguage);
    info.SetGuidPath(m_context.m_strPatientFolder.string());
    info.SetRawDataPath(m_context.m_strRawDataPath.string());
    info.SetAnalysisName(m_context.m_strAnalysisName);
    info.SetSDStartTime(m_context.m_strStartTime);
    // The report has a duration text of its own, apart from the m_strDuration put into the open
    // window entry.
    info.SetDuration(m_context.m_strReportDuration);
    Report::CReportKitDlg dialog(span->startMs, span->endMs, 20, &info, this);
    // A model without a trend pane leaves the dialog without a trend handle.
    if (const QWidget* trend = Pane(PANE_TREND))
        dialog.SetTrendHwnd(UI::CWidgetHandle::Of(trend));
    RunModal(m_hooks, dialog);
}

// The mover is given the view as its host and the view's own page state; m_page is declared before
// m_mover, so it already exists at that point. The window handle is attached last, when the page
// is filled in and WindowProc can work with it.
CReviewView::CReviewView(AnalysisContext& context, UI::CQtMessageLoop& loop, Win32::HWND mainWindow,
                         FramePageTexts pageTexts, QWidget* parent)
    : QWidget(parent), m_context(context), m_mainWindow(mainWindow), m_texts(std::move(pageTexts)),
      m_mover(*this, m_page) {
    setObjectName(QStringLiteral("review-view"));
    setMinimumSize(200, 150);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    setPalette(colours);
    // A time base of zero or less becomes 30 seconds; a setting of 60 is kept.
    m_page.screenSeconds = context.m_nSecondsPerScreen > 0 ? context.m_nSecondsPerScreen : 30;
    m_page.durationSeconds = context.m_nDurationSeconds;
    m_page.epochCount = context.m_fEpochCount;
    m_handle = UI::CWidgetHandle::Attach(
        this, loop, [this](Win32::HWND, Win32::UINT message, Win32::WPARAM wParam, Win32::LPARAM lParam) {
            return WindowProc(message, wParam, lParam);
        });
}

// Each message is recorded before it is handled, so Messages also lists those without an effect
// here. The result is 0 in every case.
Win32::LRESULT CReviewView::WindowProc(Win32::UINT message, Win32::WPARAM wParam, Win32::LPARAM lParam) {
    m_messages.push_back({message, wParam, lParam});
    if (message == UWM_START_AUTO_ANALYSIS) {
        // The passes run in the view library's window; this one keeps the job.
        auto* job = reinterpret_cast<Auto::AutoAnalysisJob*>(wParam);
        // The sender gives the job away: it must come from new and not be used by the sender
        // afterwards. A null job leaves the last one in place.
        if (job != nullptr) {
            m_lastJob = *job;
            delete job;
        }
    } else if (message == WM_COMMAND) {
        // The whole value is taken as the id, so a sender that put a notification code into the
        // high word would match no command.
        OnCommand(static_cast<Win32::UINT>(wParam));
    } else if (message == UWM_AUTO_PAGE_TURN) {
        // The four settings are read from the context on each message, so a change takes effect at
        // the next turn.
        m_mover.AutoPageTurn(wParam, m_context.m_nAutoForwardByScreen, m_context.m_nAutoForwardSecondStep,
                             m_context.m_nAutoBackwardByScreen, m_context.m_nAutoBackwardSecondStep);
    }
    return 0;
}

// The handle goes first, while the members its handler uses still live.
CReviewView::~CReviewView() {
    Win32::DestroyWindow(m_handle);
}

void CReviewView::GoTo(int seconds, int screenSeconds) {
    if (screenSeconds > 0)
        m_page.screenSeconds = screenSeconds;
    // The page position is in seconds and the mover is given milliseconds, so second 90 is passed
    // as 90000. A negative target becomes 0; the upper end is not checked here.
    m_mover.GotoPosition(m_page.position * 1000, std::max(0, seconds) * 1000);
    update();
}

void CReviewView::Print(QPrinter& printer) {
    printer.setPageOrientation(QPageLayout::Landscape);
    // The page as the screen shows it, at half size, fitted to the paper.
    const QImage image = grab().toImage().scaled(std::max(1, width() / 2), std::max(1, height() / 2),
                                                 Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter;
    // If the printer cannot be started, nothing is drawn and the caller is not told.
    if (!painter.begin(&printer))
        return;
    const QRect page = painter.viewport();
    const QSize size = image.size().scaled(page.size(), Qt::KeepAspectRatio);
    // The viewport is cut to the image's proportions and the window set to its pixels, so drawing
    // at the origin fills the fitted area. An image of 1000 by 500 on a page of 3000 by 2000 gets
    // 3000 by 1500, three times its size without distortion.
    painter.setViewport(page.x(), page.y(), size.width(), size.height());
    painter.setWindow(image.rect());
    painter.drawImage(0, 0, image);
    painter.end();
}

// Turns ribbon ids into calls of the mover. A handled id ends in a repaint; any other returns
// before it.
void CReviewView::OnCommand(Win32::UINT id) {
    using View::PagePosition::TimeTexts;
    switch (id) {
        case ID_FIRST_SCREEN:
            m_mover.FirstPage();
            break;
        case ID_PREVIOUS_SCREEN:
            m_mover.PreviousPage();
            break;
        case ID_NEXT_SCREEN:
            m_mover.NextPage();
            break;
        case ID_LAST_SCREEN:
            m_mover.LastPage();
            break;
        case ID_EPOCH_EDIT:
            m_mover.GotoEpochText(Shown(ID_EPOCH_EDIT));
            break;
        case ID_CURRENT_HOUR:
        case ID_CURRENT_MINUTE:
        case ID_CURRENT_SECOND: {
            // The mover gets two sets: typed holds what the edits show now, and shown, despite its
            // name, is filled from the stored texts. Without a stored callback the second set
            // stays empty.
            const TimeTexts typed{Shown(ID_CURRENT_HOUR), Shown(ID_CURRENT_MINUTE), Shown(ID_CURRENT_SECOND)};
            TimeTexts shown;
            if (m_texts.stored)
                shown = {m_texts.stored(ID_CURRENT_HOUR), m_texts.stored(ID_CURRENT_MINUTE),
                         m_texts.stored(ID_CURRENT_SECOND)};
            m_mover.ClockEdit(static_cast<int>(id), typed, shown);
            break;
        }
        case ID_OFFSET_HOUR:
        case ID_OFFSET_MINUTE:
        case ID_OFFSET_SECOND:
            m_mover.ElapsedEdit({Shown(ID_OFFSET_HOUR), Shown(ID_OFFSET_MINUTE), Shown(ID_OFFSET_SECOND)});
            break;
        default:
            // Scoring belongs to the signal view's own window.
            return;
    }
    update();
}

// The page text callbacks are optional: a missing one reads as an empty text here and makes
// SetText do nothing, so the view also works without a ribbon.
std::string CReviewView::Shown(Win32::UINT id) const {
    return m_texts.shown ? m_texts.shown(id) : std::string();
}

void CReviewView::SetText(Win32::UINT id, const std::string& text) {
    if (m_texts.set)
        m_texts.set(id, text);
}

void CReviewView::SetEpochText(const std::string& text) {
    // Kept even when there is no callback to set the edit, so EpochText has the current text
    // either way.
    m_epochText = text;
    SetText(ID_EPOCH_EDIT, text);
}

// The clock edits are worked out from the study's start time and the position, the elapsed edits
// from the position alone. The start time is held as text and is converted to numbers first.
void CReviewView::RefreshTimeEdits(int positionSeconds) {
    namespace Page = View::PagePosition;
    const Page::TimeTexts clock = Page::ClockTextsAt(
        Page::EditNumber(m_context.m_strStartHour), Page::EditNumber(m_context.m_strStartMinute),
        Page::EditNumber(m_context.m_strStartSecond), positionSeconds);
    const Page::TimeTexts elapsed = Page::ElapsedTextsAt(positionSeconds);
    SetText(ID_CURRENT_HOUR, clock.hour);
    SetText(ID_CURRENT_MINUTE, clock.minute);
    SetText(ID_CURRENT_SECOND, clock.second);
    SetText(ID_OFFSET_HOUR, elapsed.hour);
    SetText(ID_OFFSET_MINUTE, elapsed.minute);
    SetText(ID_OFFSET_SECOND, elapsed.second);
}

void CReviewView::RestoreTimeEdits() {
    if (!m_texts.stored)
        return;
    // Relies on the six edit ids being consecutive, from the current hour to the offset second; an
    // id put between them would be written too.
    for (Win32::UINT id = ID_CURRENT_HOUR; id <= ID_OFFSET_SECOND; ++id)
        SetText(id, m_texts.stored(id));
}

void CReviewView::ShowEpochRangeWarning(int epochCount) {
    // For 960 epochs the text ends in "[ 1, 960 ]". It is assembled from parts already translated,
    // hence ShowText and not Show with a key.
    const std::string text = LANGPACK::Tr("ANALYSIS_Ribbon_Category1_ArbitraryFrame") +
                             LANGPACK::Tr("ANALYSIS_EFFECTIVE_INTERVAL") + "[ 1, " +
                             std::to_string(epochCount) + " ]";
    UI::CMessageBox::ShowText(this, text, "MD_Dlg_MessageBox_Title_Tips", UI::MessageButtons::Ok,
                              UI::MessageIcon::Warning);
}

void CReviewView::SendToMainWindow(Win32::UINT message) {
    Win32::SendMessage(m_mainWindow, message, 0, 0);
}

// The arguments are not needed: paintEvent reads the page state itself, so a repaint is enough.
void CReviewView::LoadPage(int, int) {
    update();
}

void CReviewView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QColor(200, 200, 200));
    // The epoch grid of the page, one line per 5 seconds.
    const int seconds = std::max(1, m_page.screenSeconds);
    // The lower limit of 1 above keeps the division valid. At a width of 601 and 30 seconds the
    // lines are 100 pixels apart, and the last falls on pixel 600, the right edge.
    for (int s = 0; s <= seconds; s += 5) {
        const int x = s * (width() - 1) / seconds;
        painter.drawLine(x, 0, x, height());
    }
    painter.setPen(Qt::darkGray);
    const int position = m_page.position;
    // The position is split into hours, minutes and seconds: 3725 gives 01:02:05.
    const QString text = QStringLiteral("%1  —  %2  %3:%4:%5 + %6 s")
                             .arg(QString::fromStdString(m_context.m_strAnalysisName),
                                  QString::fromStdString(m_context.m_strDeviceModel))
                             .arg(position / 3600, 2, 10, QLatin1Char('0'))
                             .arg(position / 60 % 60, 2, 10, QLatin1Char('0'))
                             .arg(position % 60, 2, 10, QLatin1Char('0'))
                             .arg(seconds);
    painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignLeft | Qt::AlignTop, text);
}

} // namespace QEL::VY7::Analysis::App
