/*
 * Answers the curve window's callbacks for the signal view. Selections and line moves become
 * notices to the panes, edits go to the event and marker commands, and menus, tips and measuring
 * texts are built from database rows and ViewRules. Selection and menu callbacks leave the current
 * curve, event, label and marker time in members. Curves, events and labels arrive as void
 * pointers and are cast by the callback's parameter, so the caller must pass the matching type.
 * Methods that read the database open and close it themselves, so one must close it before calling
 * another that reads.
 */
#include "analysis/view/CMyKXHandler.h"

#include "analysis/view/CMagnifierHandlers.h"
#include "analysis/view/CViewRules.h"

#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/AnalysisMessages.h"
#include "analysis/shell/CStudyDatabase.h"
#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"
#include "curve/CKXEvent.h"
#include "curve/CKXLabel.h"
#include "curve/CKXPoint.h"
#include "platform/langpack/CQelLangPack.h"

#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace QEL::VY7::Analysis::View {

using Curve::CKXCurve;
using Curve::Element::CKXEvent;
using Curve::Element::CKXLabel;

namespace {

// Opening and closing halves of the HTML title under a tip. They belong together: kTitleEnd closes
// the font and center tags that kTitleLine opens.
constexpr const char* kTitleLine = "<br><hr color=red><br><center><font color=red>";
constexpr const char* kTitleEnd = "</font></center>";

// Strips spaces only, unlike the helper of the same name in CMarkerCommands.cpp, which also strips
// tabs and line ends.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Empty or non-numeric text gives 0, so a study without a stored start time counts from 00:00:00.
int Number(const std::string& text) {
    return std::atoi(text.c_str());
}

ViewMenuItem Item(const std::string& text, int command) {
    ViewMenuItem item;
    item.text = text;
    item.command = command;
    return item;
}

ViewMenuItem Separator() {
    ViewMenuItem item;
    item.separator = true;
    return item;
}

// The stored label wins and the language key is used only when it is empty. Without trimming, a
// label made of spaces counts as text and is shown as it stands.
std::string SubtypeText(const EventSubtypeRow& row, bool trim) {
    std::string text = trim ? Trimmed(row.EventType_SubtypeLabel) : row.EventType_SubtypeLabel;
    if (text.empty())
        text = LANGPACK::Tr(row.EventType_SubtypeLabelIni);
    return text;
}

} // namespace

CMyKXHandler::CMyKXHandler(const EditSources& sources, CIViewHandlerHost& host)
    : m_sources(sources), m_host(host), m_events(sources), m_markers(sources) {}

CMyKXHandler::~CMyKXHandler() {
    // The magnifier's handler outlives this one; it must not call back here.
    if (m_magnifierCallipersSet)
        CMagnifierFill::Handler().SetCallipersText({});
}

// Maps a curve's id to its channel code. -1 stands for a null curve, a missing map or an id that
// is not in it, and callers test for a negative value.
int CMyKXHandler::ChannelOf(const CKXCurve* curve) const {
    if (curve == nullptr || m_sources.curveWave == nullptr)
        return -1;
    const auto it = m_sources.curveWave->find(curve->GetID());
    return it == m_sources.curveWave->end() ? -1 : it->second;
}

// Without a notice sink the message is dropped, so callers need not check for one.
void CMyKXHandler::Send(NoticeTarget target, Win32::UINT message, long long wParam, long long lParam) {
    if (m_sources.notices == nullptr)
        return;
    ViewNotice notice;
    notice.target = target;
    notice.message = message;
    notice.wParam = wParam;
    notice.lParam = lParam;
    m_sources.notices->Notify(notice);
}

// The column name only chooses between two fixed statements: anything but "WaveIndex" reads by
// WaveNumber. A WaveIndex must match exactly one row, while for a WaveNumber the first row is
// enough. With duplicate indexes `row` has already been filled when false comes back, so callers
// must go by the result.
bool CMyKXHandler::ReadChannelRow(std::string_view column, int value, ChannelInfoRow& row) const {
    AnalysisContext* context = m_sources.view.context;
    if (context == nullptr || !context->m_db.OpenAnalysisDb(AnalysisFolderOf(*context)))
        return false;
    std::vector<ChannelInfoRow> rows;
    const std::string sql = column == "WaveIndex" ? "SELECT * FROM ChannelInfoTable WHERE WaveIndex = ?1"
                                                  : "SELECT * FROM ChannelInfoTable WHERE WaveNumber = ?1";
    context->m_db.SelectChannelInfo(sql, {value}, rows);
    context->m_db.CloseAnalysisDb();
    if (rows.empty())
        return false;
    row = rows.front();
    return column != "WaveIndex" || rows.size() == 1;
}

// The copied id and type are reset along with the pointer, to -1 and 0, so no old number outlives
// the event.
void CMyKXHandler::ForgetEvent() {
    m_pSelEvent = nullptr;
    m_nSelEventID = -1;
    m_nSelEventType = 0;
}

void CMyKXHandler::ForgetLabel() {
    m_pSelLabel = nullptr;
}

// Clears the event, label and curve pointers together, leaving no remembered element behind.
void CMyKXHandler::ForgetAll() {
    ForgetEvent();
    ForgetLabel();
    m_pCurCurve = nullptr;
}

// The host decides and its answer is returned; a nonzero `remove` reaches it as 2. The property
// pane is told whatever the answer is.
int CMyKXHandler::RemoveCurve(void* curve, int remove) {
    auto* c = static_cast<CKXCurve*>(curve);
    if (c == nullptr)
        return 0;
    const int answer = m_host.CurveRemoved(c->GetID(), remove ? 2 : 0);
    Send(NoticeTarget::PropertyPane, UWM_PROPERTIES_CHANNELS_CHANGED, 0, 0);
    return answer;
}

void CMyKXHandler::SelectCurve(void* curve) {
    auto* c = static_cast<CKXCurve*>(curve);
    m_pCurCurve = c;
    const int channel = ChannelOf(c);
    // A null curve or one without a channel goes out as 0, not as the -1 that ZoomCurve sends with
    // the same message.
    Send(NoticeTarget::PropertyPane, UWM_SHOW_CURVE_PROPERTIES, 0, channel < 0 ? 0 : channel);
}

// A null event returns before anything changes, so the earlier selection stays.
void CMyKXHandler::SelectEvent(void* curve, void* event) {
    auto* e = static_cast<CKXEvent*>(event);
    auto* c = static_cast<CKXCurve*>(curve);
    if (e == nullptr)
        return;
    m_pSelEvent = e;
    // The remembered curve is the main one bound for the event's group, which need not be the
    // curve that was clicked.
    m_pCurCurve =
        c == nullptr ? nullptr : c->GetMainBindCurve(static_cast<CKXCurve::EventGroups>(e->GetGroup()));
    Send(NoticeTarget::EventPane, UWM_EVENT_LIST_SELECT, 0, e->GetID());
    m_nSelEventID = static_cast<int>(e->GetID());
    // The event type is the second byte of the packed type: 0x0402 gives 4.
    m_nSelEventType = static_cast<int>((e->GetType() >> 8) & 0xFF);
}

void CMyKXHandler::SelectLabel(void* label) {
    auto* l = static_cast<CKXLabel*>(label);
    if (l == nullptr)
        return;
    m_pSelLabel = l;
    Send(NoticeTarget::MarkerPane, UWM_MARKER_LIST_SELECT, 0, l->GetID());
}

// Passes the new time of the line on to the navigator, trend and video panes, which keeps the
// three at the same position.
void CMyKXHandler::RefreshLineChange(void* /*window*/, int /*oldTime*/, int newTime) {
    Send(NoticeTarget::NavigatorPane, UWM_STAGE_NAVIGATOR_REFRESH_LINE, 0, newTime);
    Send(NoticeTarget::TrendPane, UWM_TREND_REFRESH_LINE, 0, newTime);
    Send(NoticeTarget::VideoPane, UWM_VIDEO_SEEK, 0, newTime);
}

// The wheel is ignored while pages turn automatically, so the two do not both move the view.
void CMyKXHandler::MouseWheelOnCurve(void* curve, QPoint /*point*/, int notches) {
    if (curve == nullptr || m_host.IsAutoTurning())
        return;
    m_host.WheelScroll(notches);
    // The position is read after the scroll, so the video follows the new page. It seeks two
    // seconds past that position: 100 s gives 102000 ms. 2LL makes the arithmetic 64-bit before
    // the multiplication.
    Send(NoticeTarget::VideoPane, UWM_VIDEO_SEEK, 0, (m_host.PositionSeconds() + 2LL) * 1000);
}

// The curve becomes the current one even if the event command then refuses the change.
int CMyKXHandler::EventChange(void* curve, void* event, void* previous) {
    m_pCurCurve = static_cast<CKXCurve*>(curve);
    return m_events.EventChange(static_cast<CKXCurve*>(curve), static_cast<CKXEvent*>(event),
                                static_cast<const CKXEvent*>(previous));
}

int CMyKXHandler::LabelChange(void* window, void* label, void* previous) {
    (void)window;
    auto* l = static_cast<CKXLabel*>(label);
    auto* before = static_cast<const CKXLabel*>(previous);
    // Missing arguments give 0 here without a message, whereas CMarkerCommands::LabelChange would
    // tell the user about a null label.
    if (l == nullptr || before == nullptr)
        return 0;
    return m_markers.LabelChange(l, *before);
}

int CMyKXHandler::AddTag(void*, int, int, int, int) {
    return 1;
}

void CMyKXHandler::PreZoomCurve(void* curve, int notches, QPoint /*point*/, int vMin, int vMax, int& newMin,
                                int& newMax) {
    // The old range is the default answer, so each early return below leaves the curve as it was.
    newMin = vMin;
    newMax = vMax;
    auto* c = static_cast<CKXCurve*>(curve);
    ChannelInfoRow row;
    // The curve's id is used as the channel's WaveIndex. Success also proves that the context is
    // set, which the code further down relies on.
    if (c == nullptr || !ReadChannelRow("WaveIndex", static_cast<int>(c->GetID()), row))
        return;
    const ViewRules::ZoomStep step = ViewRules::WheelZoom(row, notches, vMin, vMax);
    if (!step.accepted)
        return;
    newMin = step.newMin;
    newMax = step.newMax;
    // Range and subtitle are updated before the database is opened, so the zoom shows even if it
    // cannot be stored.
    c->SetSubTitleText(step.subTitle);
    AnalysisContext* context = m_sources.view.context;
    if (context->m_db.OpenAnalysisDb(AnalysisFolderOf(*context))) {
        // The new zoom is stored under the row's WaveNumber, although the row was looked up by
        // WaveIndex.
        context->m_db.ExecuteSql(
            "UPDATE ChannelInfoTable SET Zoom = ?1, Sensitivity = ?2 WHERE WaveNumber = ?3",
            {step.zoomText, step.sensitivityText, row.WaveNumber});
        context->m_db.CloseAnalysisDb();
    }
}

void CMyKXHandler::ZoomCurve(void*, int, int, int, int) {
    Send(NoticeTarget::PropertyPane, UWM_SHOW_CURVE_PROPERTIES, 0, -1);
}

// Turns the event's Detail text into a translated line. A missing row or an empty Detail gives an
// empty string, and the tip then has no such line.
std::string CMyKXHandler::GetSpo2DetailText(unsigned eventId) const {
    AnalysisContext* context = m_sources.view.context;
    if (context == nullptr || !context->m_db.OpenAnalysisDb(AnalysisFolderOf(*context)))
        return {};
    std::vector<EventsLogRow> rows;
    context->m_db.SelectEventsLog("SELECT * FROM EventsLogTable WHERE ID = ?1", {eventId}, rows);
    context->m_db.CloseAnalysisDb();
    if (rows.empty() || rows.front().Detail.empty())
        return {};
    int initial = 0;
    int lowest = 0;
    int last = 0;
    char text[512];
    const std::string a = LANGPACK::Tr("DOCKPANEL_EVENT_LIST_Detail_InitialSpo2");
    const std::string b = LANGPACK::Tr("DOCKPANEL_EVENT_LIST_Detail_LowestSpo2");
    const std::string c = LANGPACK::Tr("DOCKPANEL_EVENT_LIST_Detail_DesatSpo2");
    // Three numbers split by bars are expected. "95|88|94" shows 95, 88 and the drop 95 - 88 = 7;
    // the third number must parse but is not shown. Any other form shows dashes. snprintf cuts a
    // long translation off at the size of the buffer.
    if (std::sscanf(rows.front().Detail.c_str(), "%d|%d|%d", &initial, &lowest, &last) == 3)
        std::snprintf(text, sizeof text, "%s: %d, %s: %d, %s: %d", a.c_str(), initial, b.c_str(), lowest,
                      c.c_str(), initial - lowest);
    else
        std::snprintf(text, sizeof text, "%s: -, %s: -, %s: -", a.c_str(), b.c_str(), c.c_str());
    return text;
}

std::string CMyKXHandler::EventTipText(CKXCurve* /*curve*/, CKXEvent* event) const {
    if (event == nullptr)
        return {};
    const AnalysisContext* context = m_sources.view.context;
    // Without a context the clock starts at 00:00:00, so the tip shows the time since the start of
    // the recording.
    const int h = context ? Number(context->m_strStartHour) : 0;
    const int m = context ? Number(context->m_strStartMinute) : 0;
    const int s = context ? Number(context->m_strStartSecond) : 0;
    std::string text = LANGPACK::Tr("DOCKPANEL_EVENT_LIST_StartTime") + " " +
                       ViewRules::ClockText(h, m, s, event->GetStart()) + " , " +
                       LANGPACK::Tr("DOCKPANEL_EVENT_LIST_DurationTime") + " " +
                       ViewRules::EventDurationText(event->GetEnd() - event->GetStart());
    // Only events of type 4 have the SpO2 detail, so the other types are spared the database read.
    if (((event->GetType() >> 8) & 0xFF) == 4) {
        const std::string detail = GetSpo2DetailText(event->GetID());
        if (!detail.empty())
            text += "\n" + detail;
    }
    std::string name;
    // The name comes from the container's attributes for the packed type. Without a container it
    // stays empty and the title markup is still added.
    if (m_sources.view.container != nullptr)
        name = m_sources.view.container->GetElementAttr(event->GetType()).name;
    return text + kTitleLine + name + kTitleEnd;
}

// What `subject` points to depends on `kind`: an event for 2, with its curve in `curve`, and the
// curve itself for 1. Other kinds, and a curve without a row or a sample, leave text and position
// untouched.
void CMyKXHandler::ToolTip(void* subject, int kind, void* curve, QPoint point, QPoint& tipPosition,
                           std::string& text) {
    if (kind == 2) {
        tipPosition = point;
        text = EventTipText(static_cast<CKXCurve*>(curve), static_cast<CKXEvent*>(subject));
        return;
    }
    if (kind != 1)
        return;
    auto* c = static_cast<CKXCurve*>(subject);
    ChannelInfoRow row;
    if (c == nullptr || !ReadChannelRow("WaveIndex", static_cast<int>(c->GetID()), row))
        return;
    QWidget* wnd = c->GetDrawWnd();
    // The mouse position is on the screen, while the curve's lookups work in its window. Without a
    // window the point is used unconverted.
    const QPoint client = wnd != nullptr ? wnd->mapFromGlobal(point) : point;
    Curve::Element::CKXPoint found;
    if (!c->GetUniqueVAxisValue(client.x(), found))
        return;
    const int v = found.GetVAxisValue();
    // Keeps the mouse's x but takes y from the sample's value, so the tip sits on the curve and
    // not at the pointer.
    const QPoint tipClient(client.x(), c->VAxisValueToPoint(v));
    tipPosition = wnd != nullptr ? wnd->mapToGlobal(tipClient) : tipClient;
    const AnalysisContext* context = m_sources.view.context;
    ViewRules::PointValue value = ViewRules::PointValueText(row, v, context->m_strDeviceModel);
    // ViewRules gives either finished text or a language key, and only a key may go through the
    // translation.
    const std::string valueText = value.isKey ? LANGPACK::Tr(value.text) : value.text;
    text = LANGPACK::Tr("ANALYSIS_CURRENT_WAVE_MOUSE_TIME") + " " +
           ViewRules::ClockText(Number(context->m_strStartHour), Number(context->m_strStartMinute),
                                Number(context->m_strStartSecond), found.GetHAxisValue()) +
           " , " + LANGPACK::Tr("ANALYSIS_CURRENT_WAVE_MOUSE_VALUE") + valueText + kTitleLine +
           c->GetMainTitleText() + kTitleEnd;
}

// Adds one entry per catalogue row of the marker type, in order of sub-type number. Each entry's
// command is the row's MessageID, the number by which CMarkerCommands::PlaceMarker finds the row
// again. If the database does not open, the list stays as it was.
void CMyKXHandler::AppendMarkerItems(std::vector<ViewMenuItem>& items, int markerType) const {
    AnalysisContext* context = m_sources.view.context;
    if (context == nullptr || !context->m_db.OpenAnalysisDb(AnalysisFolderOf(*context)))
        return;
    std::vector<TechnicianMarkerRow> rows;
    context->m_db.SelectTechnicianMarkers(StudyDb::Analysis,
                                          "SELECT * FROM TechnicianMarkerTable WHERE MarkerType = ?1 AND "
                                          "Property = 4 ORDER BY EventType_SubtypeNumber ASC",
                                          {markerType}, rows);
    context->m_db.CloseAnalysisDb();
    for (const TechnicianMarkerRow& row : rows) {
        std::string text = Trimmed(row.EventType_SubtypeLabel);
        if (text.empty())
            text = LANGPACK::Tr(row.EventType_SubtypeLabelIni);
        items.push_back(Item(text, Number(row.MessageID)));
    }
}

ViewMenu CMyKXHandler::MarkerMenu() const {
    ViewMenu menu;
    ViewMenuItem catalogue = Item(LANGPACK::Tr("TECHNICIAN_MARKER_TYPE_Marker"), 0);
    AppendMarkerItems(catalogue.submenu, 0);
    ViewMenuItem userDefined = Item(LANGPACK::Tr("TECHNICIAN_MARKER_TYPE_UserdefinedMarker"), 0);
    AppendMarkerItems(userDefined.submenu, 1);
    // The list copies the two entries, so their submenus must be filled before this point.
    menu.items = {catalogue, userDefined,
                  Item(LANGPACK::Tr("TECHNICIAN_MARKER_TYPE_UserMarker"), kCmdUserMarker)};
    return menu;
}

// Over the title the menu offers adding a wave, and deleting one only when there is a curve.
// Elsewhere it is the marker menu, or empty without a curve, in which case ContextMenuOnCurve
// shows nothing.
ViewMenu CMyKXHandler::CurveMenu(CKXCurve* curve, bool inTitle) const {
    ViewMenu menu;
    if (inTitle) {
        menu.items.push_back(Item(LANGPACK::Tr("ANALYSIS_MENU_ADD_WAVE"), kCmdAddWave));
        if (curve != nullptr)
            menu.items.push_back(Item(LANGPACK::Tr("ANALYSIS_MENU_DELETE_WAVE"), kCmdDeleteWave));
        return menu;
    }
    if (curve == nullptr)
        return menu;
    return MarkerMenu();
}

void CMyKXHandler::ContextMenuOnCurve(void* curve, QPoint point, int flags) {
    auto* c = static_cast<CKXCurve*>(curve);
    m_pCurCurve = c;
    const bool inTitle = flags != 0;
    // The curve menu and the label menu can list the same marker commands. m_bNewMarker records
    // which one was opened: 1 here, 0 in ContextMenuOnLabel. A click on the title leaves both the
    // flag and the time alone.
    if (c != nullptr && !inTitle) {
        m_bNewMarker = 1;
        // The position is stored before the menu runs, so its command sees it.
        QWidget* wnd = c->GetDrawWnd();
        const QPoint client = wnd != nullptr ? wnd->mapFromGlobal(point) : point;
        m_nMarkerTime = c->HAxisPointToValue(client.x());
    }
    const ViewMenu menu = CurveMenu(c, inTitle);
    if (!menu.items.empty())
        m_host.ShowMenu(menu, point);
}

// Lists the sub-types an event can be changed to, then the delete entry. An unknown channel, a
// null event, type 10, a database that does not open or a channel without a row gives an empty
// menu, and nothing is shown.
ViewMenu CMyKXHandler::EventMenu(CKXCurve* curve, CKXEvent* event) const {
    ViewMenu menu;
    const int channel = ChannelOf(curve);
    if (channel < 0 || event == nullptr)
        return menu;
    const int eventType = static_cast<int>((event->GetType() >> 8) & 0xFF);
    if (eventType == 10)
        return menu;
    AnalysisContext* context = m_sources.view.context;
    CStudyDatabase& db = context->m_db;
    if (!db.OpenAnalysisDb(AnalysisFolderOf(*context)))
        return menu;
    std::vector<EventSubtypeRow> builtIn;
    std::vector<EventSubtypeRow> user;
    // Type 1 events take their sub-types from type 1 whatever the channel is. For the others the
    // type comes from the channel's EventNumber, not from the event itself.
    if (eventType == 1) {
        db.SelectEventSubtypes(
            "SELECT * FROM EventTypeToEventSubtype WHERE EventType_Number = 1 AND MarkerType = 0", {},
            builtIn);
    } else {
        std::vector<ChannelInfoRow> rows;
        db.SelectChannelInfo("SELECT * FROM ChannelInfoTable WHERE WaveNumber = ?1", {channel}, rows);
        if (rows.empty()) {
            db.CloseAnalysisDb();
            return menu;
        }
        const int type = rows.front().EventNumber;
        // Two channels each leave out one sub-type: 3342 drops 2 and 3856 drops 1. For the rest,
        // -1 leaves in every sub-type with another number.
        std::string excluded = "-1";
        if (channel == 3342)
            excluded = "2";
        else if (channel == 3856)
            excluded = "1";
        db.SelectEventSubtypes("SELECT * FROM EventTypeToEventSubtype WHERE EventType_Number = ?1 AND "
                               "EventType_SubtypeNumber != ?2 AND MarkerType = 0",
                               {type, Number(excluded)}, builtIn);
        db.SelectEventSubtypes(
            "SELECT * FROM EventTypeToEventSubtype WHERE EventType_Number = ?1 AND MarkerType = 1", {type},
            user);
    }
    db.CloseAnalysisDb();
    for (const EventSubtypeRow& row : builtIn)
        menu.items.push_back(Item(SubtypeText(row, true), row.MessageID));
    // The extra separator appears only when there are user sub-types, so two separators do not
    // follow each other. User labels are shown untrimmed.
    if (!user.empty()) {
        menu.items.push_back(Separator());
        for (const EventSubtypeRow& row : user)
            menu.items.push_back(Item(SubtypeText(row, false), row.MessageID));
    }
    menu.items.push_back(Separator());
    menu.items.push_back(Item(LANGPACK::Tr("EVENTS_DELETE"), kCmdDeleteEvent));
    return menu;
}

// Event and curve are stored before the menu is shown, so a command chosen from it finds them set.
void CMyKXHandler::ContextMenuOnEvent(void* curve, void* event, QPoint point) {
    m_pSelEvent = static_cast<CKXEvent*>(event);
    m_pCurCurve = static_cast<CKXCurve*>(curve);
    const ViewMenu menu = EventMenu(m_pCurCurve, m_pSelEvent);
    if (!menu.items.empty())
        m_host.ShowMenu(menu, point);
}

ViewMenu CMyKXHandler::LabelMenu(CKXLabel* label) const {
    ViewMenu menu;
    if (label == nullptr)
        return menu;
    // 0 stays in force when the database does not open or the type does not match exactly one row,
    // and the label then gets the type 0 list.
    int markerType = 0;
    AnalysisContext* context = m_sources.view.context;
    if (context != nullptr && context->m_db.OpenAnalysisDb(AnalysisFolderOf(*context))) {
        std::vector<TechnicianMarkerRow> rows;
        context->m_db.SelectTechnicianMarkers(
            StudyDb::Analysis,
            "SELECT * FROM TechnicianMarkerTable WHERE EventType_Number = ?1 "
            "AND EventType_SubtypeNumber = ?2",
            {(label->GetType() >> 8) & 0xFF, label->GetType() & 0xFF}, rows);
        // Closed before the list is built, because AppendMarkerItems opens the database again.
        context->m_db.CloseAnalysisDb();
        if (rows.size() == 1)
            markerType = Number(rows.front().MarkerType);
    }
    // Only types 0 and 1 can be exchanged for another marker of the same type. Type 3, which
    // AddUserMarker stores, gets the delete entry alone.
    if (markerType == 0 || markerType == 1) {
        AppendMarkerItems(menu.items, markerType);
        menu.items.push_back(Separator());
    }
    menu.items.push_back(Item(LANGPACK::Tr("EVENTS_DELETE"), kCmdDeleteMarker));
    return menu;
}

void CMyKXHandler::ContextMenuOnLabel(void* /*window*/, void* label, QPoint point) {
    auto* l = static_cast<CKXLabel*>(label);
    if (l == nullptr)
        return;
    // Label and time are taken from the click before the menu is shown. The menu has at least the
    // delete entry, so there is no check for an empty one.
    m_bNewMarker = 0;
    m_pSelLabel = l;
    m_nMarkerTime = l->GetTime();
    m_host.ShowMenu(LabelMenu(l), point);
}

void CMyKXHandler::ContextMenuOnTag(void*, void*, QPoint) {}

// `height` is both input and output: the caller's value goes into the rule as its last argument,
// and a null curve leaves it unchanged.
void CMyKXHandler::StraightedgeHeight(void* curve, int& height) {
    auto* c = static_cast<CKXCurve*>(curve);
    if (c == nullptr)
        return;
    height = ViewRules::StraightedgeHeight(c->GetSubTitleText(), c->GetVAxisTitleMin(), c->GetVAxisTitleMax(),
                                           c->GetType(), height);
}

// Collects the curve's scale and the two measured points for ViewRules. An empty result leaves the
// caller's text in place, and a curve without a channel goes in with code -1.
void CMyKXHandler::Callipers(void* curve, int startTime, int startValue, int currentTime, int currentValue,
                             std::string& text) {
    auto* c = static_cast<CKXCurve*>(curve);
    if (c == nullptr)
        return;
    ViewRules::CallipersInput in;
    in.curveType = c->GetType();
    in.channelCode = ChannelOf(c);
    in.title = c->GetMainTitleText();
    in.subTitle = c->GetSubTitleText();
    in.valueRatio = c->GetValueRatio();
    in.vAxisMin = c->GetVAxisTitleMin();
    in.vAxisMax = c->GetVAxisTitleMax();
    in.firstTime = startTime;
    in.firstValue = startValue;
    in.secondTime = currentTime;
    in.secondValue = currentValue;
    const std::string result = ViewRules::CallipersText(in);
    if (!result.empty())
        text = result;
}

void CMyKXHandler::Magnifier(void* sourceCurve, void* magnifierCurve, int fromTime, int toTime) {
    if (m_sources.view.context == nullptr)
        return;
    // Routes the magnifier's measuring text through Callipers above, so both views word it alike.
    // It is set before the magnifier is filled. The handler is shared by the whole process, so the
    // last signal view to open a magnifier supplies the text.
    CMagnifierFill::Handler().SetCallipersText(
        [this](void* curve, int a, int b, int c, int d, std::string& text) {
            Callipers(curve, a, b, c, d, text);
        });
    CMagnifierFill::Magnifier(*m_sources.view.context, static_cast<CKXCurve*>(sourceCurve),
                              static_cast<CKXCurve*>(magnifierCurve), fromTime, toTime);
}

} // namespace QEL::VY7::Analysis::View
