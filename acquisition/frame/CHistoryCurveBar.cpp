/*
 * Shows the recorded part of the running night in two windows, a hypnogram strip above the signal
 * curves, and steers both through the base controller. InitController connects them to the
 * recordings, SetStartTime sets the time axis, and RefreshLive then keeps the axis up with the
 * growing recording. Keys from either window arrive through one event filter and become moves,
 * auto-scrolls, deletions or stage commands. Changes to events and markers, and to the shown time,
 * are passed on through m_links, whose targets are optional.
 */
#include "acquisition/frame/CHistoryCurveBar.h"

#include "acquisition/CDeviceHub.h"
#include "acquisition/frame/CChannelVisibleDlg.h"
#include "acquisition/frame/FrameIds.h"
#include "acquisition/frame/FrameTables.h"
#include "curve/CKXCurve.h"
#include "curve/CKXCurveControl.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "platform/langpack/CQelLangPack.h"
#include "studystore/entity/EventsLog.h"
#include "studystore/entity/TechnMarkerLog.h"
#include "suitecommon/panes/CChannelPropBar.h"
#include "suitecommon/panes/CEventListBar.h"
#include "suitecommon/panes/CMarkerListBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>

namespace QEL::DAq::Frame {

using QEL::VY7::Curve::CKXContainer;
using QEL::VY7::Curve::CKXCurve;
using QEL::VY7::Curve::CKXCurveControl;

namespace {

// Translates Qt key codes into those of CHistoryKeys; keys it has no code for become KeyOther.
CHistoryKeys::Key KeyOf(int qtKey) {
    switch (qtKey) {
        case Qt::Key_PageUp:
            return CHistoryKeys::KeyPageUp;
        case Qt::Key_PageDown:
            return CHistoryKeys::KeyPageDown;
        case Qt::Key_Left:
            return CHistoryKeys::KeyLeft;
        case Qt::Key_Right:
            return CHistoryKeys::KeyRight;
        case Qt::Key_Up:
            return CHistoryKeys::KeyUp;
        case Qt::Key_Down:
            return CHistoryKeys::KeyDown;
        default:
            return CHistoryKeys::KeyOther;
    }
}

} // namespace

CHistoryCurveBar::CHistoryCurveBar(CDeviceHub& hub, QWidget* parent)
    : QWidget(parent), m_hub(hub), m_curveHandler(this), m_stageHandler(this) {
    setObjectName(QStringLiteral("historyPane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new QHBoxLayout;
    m_caption = new QLabel(this);
    header->addWidget(m_caption, 1);
    m_spanButton = new QToolButton(this);
    m_spanButton->setObjectName(QStringLiteral("spanButton"));
    connect(m_spanButton, &QToolButton::clicked, this, [this] { ShowSpanMenu(); });
    header->addWidget(m_spanButton);
    layout->addLayout(header);
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setHandleWidth(4);
    m_hypnogramWindow = new CKXCurveControl(m_splitter);
    m_hypnogramWindow->setObjectName(QStringLiteral("hypnogram"));
    m_signal = new CKXCurveControl(m_splitter);
    m_signal->setObjectName(QStringLiteral("historySignals"));
    m_splitter->addWidget(m_hypnogramWindow);
    m_splitter->addWidget(m_signal);
    m_splitter->setSizes({30, 400});
    layout->addWidget(m_splitter, 1);

    CKXCurveControl& h = *m_hypnogramWindow;
    h.SetBackgroundColor(0xFFFFFF);
    h.SetListenerWnd(this);
    h.SetDrawMode(CKXContainer::History);
    h.SetHandler(&m_stageHandler);
    h.EnableTitle(1);
    h.EnableLabel(0);
    h.EnableTooltip(0);
    h.EnableTrackLine(0);
    h.EnableRefreshLine(0);
    h.EnableMoveCurve(0);
    h.EnableEvent(0);
    h.EnableDrawTime(0);
    h.EnableDrawBackground(0);
    h.EnableDrawStage(0);
    h.SetHAxisBase(0.0);
    h.SetTitleWidth(75);
    CKXCurve* marker = h.AddCurve(0, CKXCurve::TypeStage, 1);
    // The event covers the strip's whole time axis as it is at construction.
    if (marker != nullptr)
        marker->AddEvent(CKXCurve::EventGroup0, 1, 255, h.GetHAxisMin(), h.GetHAxisMax());

    CKXCurveControl& s = *m_signal;
    s.SetBackgroundColor(0xFFFFFF);
    s.SetListenerWnd(this);
    s.SetDrawMode(CKXContainer::History);
    s.SetHandler(&m_curveHandler);
    s.EnableTitle(1);
    s.EnableLabel(1);
    s.EnableTooltip(1);
    s.EnableTrackLine(1);
    s.EnableEvent(1);
    s.EnableDrawStage(1);
    s.EnableRefreshLine(0);
    s.EnableDrawTime(0);
    s.SetHAxisBase(0.0);
    s.SetRefreshLine(0);
    s.SetTitleWidth(175);
    s.SetRefreshLineColorAndWidth(0x2B1EA0, 3);
    // A provisional range from zero; SetStartTime moves it to the real start.
    s.SetHAxisRange(0, m_pageSpan);
    // Both windows send their keys through this pane, so the shortcuts work whichever of them has
    // the focus.
    s.installEventFilter(this);
    h.installEventFilter(this);
    UpdateUI();
}

// The windows are child widgets, destroyed by the QWidget base after this class's members. Their
// handlers are such members, so they're detached here to keep the windows from calling a destroyed
// handler.
CHistoryCurveBar::~CHistoryCurveBar() {
    StopAutoScroll();
    m_signal->SetHandler(nullptr);
    m_hypnogramWindow->SetHandler(nullptr);
}

// Prepares the channel list in full before Init hands it to the controller: load for the model,
// cut down to the protocol, then set the K values. The ventilator's curves are added after Init,
// and just when a ventilator is already known.
void CHistoryCurveBar::InitController() {
    auto& recording = m_hub.GetListener().GetRecording();
    m_channels.LoadAllChannel(m_hub.GetModelCode());
    int count = 0;
    const std::uint32_t* ids = m_hub.GetProtocolIDs(count);
    m_channels.FilterChannelByProtocol(ids, count);
    m_channels.UpdateChannelKValue(m_hub.GetWnd().GetActiveKValue());
    // The ventilator's recording may open later (a ventilator that arrives
    // during the night); the controller reads it only while it is open.
    Init(1, &m_channels, m_signal, m_hypnogramWindow, &recording, &m_hub.GetVtltListener().GetRecording());
    if (IsVtlt(m_hub.GetVtltCode())) {
        AddVtlt();
        BindResCurveEvent(2);
        SetVtltCurveEvent();
    }
    // Set last, because RefreshLive does nothing until the controller is ready.
    m_initialised = true;
}

// Takes t as an offset in milliseconds from the device start time, which becomes the base of both
// axes. With t = 5000 and a 30-second page, the signals show 5000 to 35000.
void CHistoryCurveBar::SetStartTime(int t) {
    const double base = m_hub.GetListener().GetRecording().GetDeviceStartTime();
    m_signal->SetHAxisBase(base);
    m_signal->SetHAxisRange(t, t + m_pageSpan);
    m_hypnogramWindow->SetHAxisBase(base);
    m_hypnogramWindow->SetHAxisRange(t, t + 30000);
    // INT_MAX leaves the end of the review range open.
    SetReviewRange(t, INT_MAX);
    SetStageCursor(t);
}

void CHistoryCurveBar::RefreshLive() {
    if (!m_initialised)
        return;
    const int min = GetReviewMin();
    const int max = GetReviewMax();
    if (min < max) {
        // Widens the strip to whole 30-second epochs past the newest data: from 0 to 95000 gives
        // 95000 / 30000 + 1 = 4 epochs, so the axis ends at 120000. An end exactly on a boundary
        // gets one more epoch: 90000 also gives 120000.
        const long long n = (static_cast<long long>(max) - min) / 30000 + 1;
        m_hypnogramWindow->SetHAxisRange(min, static_cast<int>(min + n * 30000));
    } else {
        m_hypnogramWindow->SetHAxisRange(min, min + 30000);
    }
    m_hypnogramWindow->InvalRect();
    m_hypnogramWindow->update();
    // Follows the newest page just while no auto-scroll is active, so that a running scroll keeps
    // its position.
    if (m_signal->GetAutoScrollState() == 0 && CanJumpToLastPage()) {
        JumpToLastPage();
        TimeFieldsChanged();
    }
}

void CHistoryCurveBar::TimeFieldsChanged() {
    if (m_links.updateTimeFields)
        m_links.updateTimeFields();
}

// Returns 1 when the page moved, and 0 when MoveTarget finds no start time for this step within
// the review range.
int CHistoryCurveBar::MoveBy(int step) {
    int start = 0;
    if (!CHistoryKeys::MoveTarget(GetCurOffsetTime(), GetReviewMin(), GetReviewMax(), step, start))
        return 0;
    JumpToTime(start);
    TimeFieldsChanged();
    return 1;
}

// Hands the controller's last event or marker change to the list pane that shows it. The record is
// an untyped pointer, so kind must be tested before the cast: BoxEvent means an EventsLog,
// BoxMarker a TechnMarkerLog.
void CHistoryCurveBar::ForwardChange() {
    int kind = 0, action = 0;
    void* record = nullptr;
    GetEventorMarkerChange(kind, action, record);
    if (kind != 0 && action != 0 && record != nullptr) {
        if (kind == BoxEvent && m_links.events != nullptr) {
            const auto& e = *static_cast<QEL::VY7::Entity::EventsLog*>(record);
            if (action == BoxAdded)
                m_links.events->EventlistAdd(e);
            else if (action == BoxEdited)
                m_links.events->EventlistEdit(e);
            else if (action == BoxDeleted)
                m_links.events->EventlistDelete(e);
            else if (action == BoxSelected)
                m_links.events->EventlistSelected(e);
        } else if (kind == BoxMarker && m_links.markers != nullptr) {
            const auto& m = *static_cast<QEL::VY7::Entity::TechnMarkerLog*>(record);
            if (action == BoxAdded)
                m_links.markers->MarkerListAdd(m);
            else if (action == BoxEdited)
                m_links.markers->MarkerListEdit(m);
            else if (action == BoxDeleted)
                m_links.markers->MarkerListDelete(m);
            else if (action == BoxSelected)
                m_links.markers->MarkerListSelected(m);
        }
    }
    // Cleared in every case, even when no pane was linked, so the same change isn't forwarded
    // twice.
    SetEventorMarkerChange(0, 0, nullptr);
}

void CHistoryCurveBar::OnAutoScrollStep() {
    TimeFieldsChanged();
    // A key let go and pressed again between two steps ends the key scroll.
    // No key-state query here: a pane that lost the focus gets no key-up, so that ends it.
    if (m_keys.IsKeyScrolling() && !m_signal->hasFocus() && !hasFocus() && m_keys.OnAutoScrollStep(true))
        StopAutoScroll();
}

void CHistoryCurveBar::OnAutoScrollStop(int direction, int reason) {
    // The base class finishes the stop first, so the time fields are updated from the final
    // position.
    CHisCurveController::OnAutoScrollStop(direction, reason);
    TimeFieldsChanged();
}

std::string CHistoryCurveBar::GetSpanCaption() const {
    return m_spanButton->text().toStdString();
}

void CHistoryCurveBar::UpdateSpanCaption() {
    const std::string key = FrameTables::SpanLabelKey(m_pageSpan);
    // A span without a label keeps the previous caption.
    if (key.empty())
        return;
    m_spanButton->setText(QString::fromStdString(LANGPACK::Tr(key)));
}

void CHistoryCurveBar::ShowSpanMenu() {
    QMenu menu(this);
    // The tick follows the width really shown: an axis from 60000 to 90000 ticks the 30000 entry,
    // if there is one.
    const int current = m_signal->GetHAxisMax() - m_signal->GetHAxisMin();
    const auto entries = FrameTables::SpanMenu(current);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        QAction* action = menu.addAction(QString::fromStdString(LANGPACK::Tr(entries[i].labelKey)));
        action->setCheckable(true);
        action->setChecked(entries[i].checked);
        const unsigned id = ID_SPAN_FIRST + static_cast<unsigned>(i);
        connect(action, &QAction::triggered, this, [this, id] { OnSpan(id); });
    }
    m_spanButton->setDown(true);
    menu.exec(m_spanButton->mapToGlobal(QPoint(0, m_spanButton->height() + 2)));
    m_spanButton->setDown(false);
}

void CHistoryCurveBar::OnSpan(unsigned id) {
    const int span = FrameTables::SpanOfCommand(id, ID_SPAN_FIRST);
    if (span < 0)
        return;
    // Stored as well as applied, because the key steps, SetStartTime and the caption all work from
    // m_pageSpan.
    m_pageSpan = span;
    SetCurveSpan(span);
    m_signal->update();
    UpdateSpanCaption();
    TimeFieldsChanged();
}

void CHistoryCurveBar::OnAddCurve() {
    // The dialog shows and hides the curves itself on OK and updates the property pane, so its
    // result isn't needed here.
    CChannelVisibleDlg dialog(m_signal, m_links.properties, this);
    dialog.exec();
}

void CHistoryCurveBar::OnDeleteCurve() {
    // Acts on the curve the handler holds as its context curve, and does nothing without one. The
    // curve is hidden, not destroyed, which is why its pointer can still be given to the property
    // pane.
    CKXCurve* curve = m_curveHandler.GetContextCurve();
    if (curve == nullptr)
        return;
    m_signal->HideCurve(curve->GetID());
    if (m_links.properties != nullptr)
        m_links.properties->OnDelCurve(curve);
}

void CHistoryCurveBar::OnEventDisplayChange(unsigned code) {
    CHisCurveController::OnEventDisplayChange(code);
    // The bits above the low byte choose the list: 0x0903 >> 8 is 9 and goes to the markers,
    // 0x0203 >> 8 is 2 and goes to the events. A marker code isn't offered to the event list when
    // no marker pane is linked.
    if ((code >> 8) == 9) {
        if (m_links.markers != nullptr)
            m_links.markers->MarkerListChangeLabel();
    } else if (m_links.events != nullptr) {
        m_links.events->EventlistChangeLabel(code);
    }
}

bool CHistoryCurveBar::HandleKeyDown(int qtKey, bool) {
    if (qtKey == Qt::Key_Delete) {
        DeleteSelectedElement();
        // The deletion must reach the event or marker pane, or its list would still show the
        // entry.
        ForwardChange();
        return true;
    }
    int step = 0;
    // Also told whether a scroll is already running, and fills step for both actions below.
    const auto action = m_keys.OnKeyDown(KeyOf(qtKey), m_pageSpan, m_signal->GetAutoScrollState() != 0, step);
    if (action == CHistoryKeys::StartAutoScroll) {
        StartAutoScroll(CHistoryKeys::kAutoScrollPeriodMs, step);
        return true;
    }
    if (action == CHistoryKeys::Move) {
        MoveBy(step);
        return true;
    }
    // A key that gave a step but no action still counts as handled, so the window below doesn't
    // react to it as well.
    return step != 0;
}

bool CHistoryCurveBar::HandleKeyUp(int qtKey, bool autoRepeat) {
    // Without this test, holding a key down would end its own scroll at the first repeat.
    if (autoRepeat)
        return false; // X11 sends a release before every repeat
    if (m_keys.OnKeyUp(KeyOf(qtKey)) == CHistoryKeys::StopAutoScroll) {
        StopAutoScroll();
        return true;
    }
    return false;
}

// Turns a stage hot key into a command for the current device model and sends it through the link
// instead of scoring here. A character without a command returns false and goes on to normal key
// handling.
bool CHistoryCurveBar::HandleChar(char c) {
    int stage = 0;
    HotKeySleepStage(std::string(1, c), stage);
    const unsigned id = FrameTables::StageHotKeyCommand(stage, m_hub.GetModelCode());
    if (id == 0 || !m_links.sendCommand)
        return false;
    m_links.sendCommand(id);
    return true;
}

// Tries each key press as a navigation key first and as a stage hot key second. Returning true
// keeps a handled key from the watched window; the rest goes to the base class.
bool CHistoryCurveBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (HandleKeyDown(key->key(), key->isAutoRepeat()))
            return true;
        const QString text = key->text();
        // Restricted to one ASCII character, so the cast to char loses nothing.
        if (text.size() == 1 && text.at(0).unicode() < 128 &&
            HandleChar(static_cast<char>(text.at(0).unicode())))
            return true;
    } else if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (HandleKeyUp(key->key(), key->isAutoRepeat()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CHistoryCurveBar::UpdateUI() {
    m_caption->setText(QString::fromStdString(LANGPACK::Tr("daq_history_curve_title")));
    setWindowTitle(m_caption->text());
    UpdateSpanCaption();
    // The constructor calls this before InitController, so the curve elements are refreshed just
    // when the controller has a container.
    if (GetContainer() != nullptr) {
        UpdateElementAttr();
        m_signal->update();
    }
}

} // namespace QEL::DAq::Frame
