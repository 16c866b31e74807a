/*
 * Turns what the user does on the review curves into stored changes, and supplies the tooltips,
 * menus and measurement texts shown there. Callbacks remember the curve, event, label and marker
 * time they concern; a menu command chosen afterwards acts on these through the controller. Drawn
 * or dragged elements are checked, written to the analysis database and then announced in the
 * controller's change box. EventChange and LabelChange return 0 when a change cannot be kept. An
 * arousal drawn on another channel moves to the main one after the callback has returned.
 */
#include "suitecommon/review/CHisCurveHandler.h"

#include "buffer/CKXBuffer.h"
#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"
#include "curve/CKXEvent.h"
#include "curve/CKXLabel.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/log/CQelLog.h"
#include "platform/ui/CMessageBox.h"
#include "platform/win32/WindowFunctions.h"
#include "studystore/CEventsLogDao.h"
#include "studystore/CTechnicianMarkerLogDao.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CommonModule.h"
#include "suitecommon/channels/CVY7Channel.h"
#include "suitecommon/channels/internal/CChannelCodes.h"
#include "suitecommon/review/CHisCurveController.h"
#include "suitecommon/review/CHisMagnifierHandler.h"

#include <QCoreApplication>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace QEL::VY7::Common {

namespace fs = std::filesystem;
using internal::CChannelCodes;
using QEL::VY7::Curve::CKXContainer;
using QEL::VY7::Curve::Element::CKXPoint;

namespace {

// Main types as found in the high byte of a type code. A heart pause is therefore 0x707: main type
// 7, sub-type 7.
constexpr int kArousal = 3;
constexpr int kSpO2Type = 4;
constexpr int kRespiration = 5;
constexpr int kEcg = 7;
constexpr int kLeg = 8;
constexpr int kHeartPauseSubType = 7;
constexpr double kMsPerDay = 86400000.0;

fs::path HandlerDb() {
    CAppPath* appPath = GetCommonAppPath();
    std::error_code error;
    if (appPath == nullptr || appPath->GetAnalysisDBPath().empty() ||
        !fs::exists(appPath->GetAnalysisDBPath(), error))
        return {};
    return appPath->GetAnalysisDBPath();
}

// Tooltips are HTML, so a title or value such as "<5" would otherwise be read as markup.
std::string Escaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped().toStdString();
}

// "%H:%M:%S" of a position after the containers' base date.
std::string ClockText(double baseDate, long long ms) {
    // The fraction of the base date is the time of day: 0.5 is 43200000 ms, and a position of
    // 3661000 ms after it gives 13:01:01. Rounding keeps a fraction that is slightly too small in
    // binary from losing a second.
    const double dayMs = baseDate > 0 ? std::fmod(baseDate, 1.0) * kMsPerDay : 0.0;
    long long seconds = (static_cast<long long>(std::llround(dayMs)) + ms) / 1000;
    // Wraps past midnight in both directions. The remainder of a negative number is negative in
    // C++, so a day is added before the second modulo: -1 becomes 86399, or 23:59:59.
    seconds = ((seconds % 86400) + 86400) % 86400;
    char text[16];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

// Leaves the font and center tags open; ToolTip appends the caption and closes them.
const char* kTipTail = "<br><hr color=red><br><center><font color=red>";

} // namespace

CHisCurveHandler::CHisCurveHandler(CHisCurveController* controller)
    : m_controller(controller), m_magnifierHandler(new CHisMagnifierHandler(controller)) {}

CHisCurveHandler::~CHisCurveHandler() {
    // The handler is owned here, although Magnifier hands it to containers, so none of them may
    // call it after this point.
    delete m_magnifierHandler;
}

// A null event clears the remembered selection and announces nothing. Otherwise the change box
// gets a row in which just the ID is filled in.
void CHisCurveHandler::SelectEvent(void* curve, void* event) {
    m_curve = static_cast<CKXCurve*>(curve);
    m_event = static_cast<CKXEvent*>(event);
    if (m_event == nullptr || m_controller == nullptr)
        return;
    Entity::EventsLog row;
    row.ID = static_cast<int>(m_event->GetID());
    m_controller->SetEventorMarkerChange(CHisCurveController::BoxEvent, CHisCurveController::BoxSelected,
                                         &row);
}

void CHisCurveHandler::SelectLabel(void* label) {
    m_label = static_cast<CKXLabel*>(label);
    if (m_label == nullptr || m_controller == nullptr)
        return;
    // Kept beside the label because the marker commands take the time as a separate argument.
    m_labelTime = m_label->GetTime();
    Entity::TechnMarkerLog row{static_cast<int>(m_label->GetID()), 0, 0, 0, 0};
    m_controller->SetEventorMarkerChange(CHisCurveController::BoxMarker, CHisCurveController::BoxSelected,
                                         &row);
}

// Checks a duration against the limits of its type and tells the user when it is outside. Types
// without a rule of their own may last from 0 to kMaxEventMs; both ends of the range are allowed.
int CHisCurveHandler::CheckEventDur(unsigned type, int durationMs) {
    if (m_controller == nullptr)
        return 0;
    const CAnalysisRules& rules = m_controller->GetRules();
    long long low = 0;
    long long high = kMaxEventMs;
    switch (static_cast<int>(type >> 8)) {
        case kRespiration:
            // Respiratory and SpO2 limits are in seconds, so 10 becomes 10000 ms. The long long
            // factor makes the multiplication 64 bits wide. The leg limits further down are
            // compared as they stand, in milliseconds.
            low = rules.m_ruleRes.MinTime * 1000LL;
            high = rules.m_ruleRes.MaxTime * 1000LL;
            break;
        case kSpO2Type:
            low = rules.m_ruleSpO2.MinODSecond * 1000LL;
            high = rules.m_ruleSpO2.MaxODSecond * 1000LL;
            break;
        case kLeg:
            low = rules.m_ruleLM.SingleMinTime;
            high = rules.m_ruleLM.SingleMaxTime;
            break;
        case kEcg:
            // A heart pause has a minimum length but no maximum of its own; other ECG events keep
            // the general range.
            if ((type & 0xFF) == kHeartPauseSubType)
                low = rules.m_ruleEcgEvent.HeartPause * 1000LL;
            break;
        default:
            break;
    }
    if (durationMs >= low && durationMs <= high)
        return 1;
    UI::CMessageBox::Show(nullptr, "common_event_time_out_range", {}, UI::MessageButtons::Ok,
                          UI::MessageIcon::Warning);
    // The message box has taken the keyboard focus away from the curve window.
    m_controller->FocusListener();
    return 0;
}

// Finds the starting, lowest and final saturation of an event. On a return of 0 the three results
// are left untouched.
int CHisCurveHandler::DetectSpO2Reduce(int start, int end, int& initial, int& lowest, int& last) {
    if (m_controller == nullptr || m_controller->GetRecording() == nullptr)
        return 0;
    int count = 0;
    // Widens the span to whole seconds: 12345 to 15001 is read as 12000 to 16000. The 999LL makes
    // the sum 64 bits wide, so an end near the int limit cannot overflow.
    const std::uint16_t* samples = m_controller->GetRecording()->GetData(
        kSpO2Channel, start / 1000 * 1000, static_cast<int>((end + 999LL) / 1000 * 1000), count);
    if (samples == nullptr || count <= 0)
        return 0;
    // The values are percentages. One above 100 makes the whole span unusable, since it could
    // distort the starting value.
    if (std::any_of(samples, samples + count, [](std::uint16_t v) { return v > 100; }))
        return 0;
    lowest = 100;
    int position = -1;
    // The strict comparison keeps the first of several equal minima. For 96, 97, 93, 93, 95 the
    // lowest is 93 at index 2.
    for (int i = 0; i < count; ++i)
        if (samples[i] < lowest) {
            lowest = samples[i];
            position = i;
        }
    initial = samples[0];
    // The starting value is the highest one before the minimum, 97 in that example; a recovery
    // after the minimum does not count. If all samples are 100, position stays -1 and the loop
    // does not run.
    for (int i = 1; i < position; ++i)
        initial = std::max<int>(initial, samples[i]);
    last = samples[count - 1];
    return 1;
}

// Stores an event that was drawn or changed. previous is null for a new event; otherwise it holds
// the state before the change, and the existing row is updated. Checks come before the first
// write, so a refused event leaves no row behind.
int CHisCurveHandler::EventChange(void* curvePtr, void* eventPtr, void* previous) {
    m_curve = static_cast<CKXCurve*>(curvePtr);
    m_event = static_cast<CKXEvent*>(eventPtr);
    const auto* old = static_cast<const CKXEvent*>(previous);
    if (m_curve == nullptr || m_event == nullptr || m_controller == nullptr)
        return 0;
    const int start = m_event->GetStart();
    const int end = m_event->GetEnd();
    const unsigned type = m_event->GetType();
    if (start == end)
        return 0;
    // Neither edge moved, so there is nothing to store and the element is accepted as it is.
    if (old != nullptr && old->GetStart() == start && old->GetEnd() == end)
        return 1;
    if (!CheckEventDur(type, end - start))
        return 0;
    const fs::path database = HandlerDb();
    if (database.empty())
        return 0;
    const CCurveController::ChannelInfo* info = CCurveController::ChannelOf(m_curve);
    Entity::EventsLog row;
    row.ConfirmedFlag = 1;
    // Epochs are counted from 1: an event that starts within the first epoch gets index 1.
    row.FrameIndex = start / CHisCurveController::kEpochMs + 1;
    row.EventSubtypeNum = static_cast<int>(type & 0xFF);
    row.StartTime = start;
    row.Duration = end - start;
    row.MarkerType = row.EventSubtypeNum >= 51 && row.EventSubtypeNum <= 55 ? 1 : 0;
    row.EventTypeNum = static_cast<int>(type >> 8);
    row.WaveNumber = info ? info->WaveNumber : 0;
    // The detail has the form GetSpO2Detail reads back, for example "97|93|95" for starting,
    // lowest and final value. Dashes stand for values that could not be determined.
    if (row.WaveNumber == kSpO2Channel) {
        int initial = 0;
        int lowest = 0;
        int last = 0;
        row.Detail = DetectSpO2Reduce(start, end, initial, lowest, last)
                         ? std::to_string(initial) + "|" + std::to_string(lowest) + "|" + std::to_string(last)
                         : "-|-|-";
    }
    DAL::CEventsLogDao dao(database);
    if (old != nullptr) {
        row.ID = static_cast<int>(old->GetID());
        if (dao.UpdateEventLogByID(row) != 1) {
            QEL_LOG_ERROR("Event %d not changed: the analysis database refused", row.ID);
            return 0;
        }
        m_controller->SetEventorMarkerChange(CHisCurveController::BoxEvent, CHisCurveController::BoxEdited,
                                             &row);
        return 1;
    }
    int maxId = 0;
    if (dao.GetMaxID(maxId) != 1)
        return 0;
    row.ID = maxId + 1;
    int mainCode = row.WaveNumber;
    // Arousals belong to the main channel of their list, wherever they were drawn. The row is
    // stored under that channel, and the drawn element follows later.
    if (row.EventTypeNum == kArousal) {
        for (const auto& select : m_controller->GetRules().m_arousalWaveSelect)
            if (select.CurrentMainWaveFlag == 1)
                mainCode = select.WaveNameNumber;
        if (mainCode != row.WaveNumber) {
            CKXCurve* main = m_controller->GetCurveByDataID(mainCode);
            // The event will end up on the main curve, so it must not collide with one there. This
            // is tested before storing, while the drawing can still be refused.
            if (main != nullptr && main->IsEventConflict(CKXCurve::EventGroup0, start, end))
                return 0;
            row.WaveNumber = mainCode;
        }
    }
    if (dao.AddOneEventLog(row) != 1) {
        QEL_LOG_ERROR("Event at %d ms not stored: the analysis database refused", start);
        return 0;
    }
    // The element takes the ID of its row, by which later changes find the row and MoveToMainCurve
    // finds the element.
    m_event->SetID(static_cast<unsigned>(row.ID));
    // Read from the channel again because row.WaveNumber may have been replaced by the main
    // channel above.
    const int drawnCode = info ? info->WaveNumber : 0;
    if (mainCode != drawnCode)
        MoveToMainCurve(drawnCode, mainCode, static_cast<unsigned>(row.ID));
    m_controller->SetEventorMarkerChange(CHisCurveController::BoxEvent, CHisCurveController::BoxAdded, &row);
    return 1;
}

void CHisCurveHandler::MoveToMainCurve(int drawnCode, int mainCode, unsigned id) {
    // The curve library still holds the drawn element until this callback
    // returns, so the move waits for the event loop.
    std::weak_ptr<int> alive = m_alive;
    CHisCurveController* controller = m_controller;
    // Captures channel codes and the event ID instead of pointers, because curves and events may
    // have changed by the time this runs; both are looked up again. The expired check stops the
    // move when the handler has been destroyed meanwhile.
    QTimer::singleShot(0, QCoreApplication::instance(), [alive, controller, drawnCode, mainCode, id] {
        if (alive.expired())
            return;
        CKXCurve* drawn = controller->GetCurveByDataID(drawnCode);
        CKXCurve* main = controller->GetCurveByDataID(mainCode);
        if (drawn == nullptr || main == nullptr)
            return;
        const CKXEvent* event = drawn->GetEventByID(id);
        if (event == nullptr)
            return;
        // The event belongs to the drawn curve, so its values are copied before RemoveEvent makes
        // the pointer unusable.
        const CKXEvent copy = *event;
        drawn->RemoveEvent(id);
        // Type and ID stay the same, so the element still matches the row EventChange stored.
        main->AddEvent(CKXCurve::EventGroup0, static_cast<int>(copy.GetType()), id, copy.GetStart(),
                       copy.GetEnd());
        if (controller->GetContainer() != nullptr)
            controller->GetContainer()->DrawDynamic();
    });
}

// Stores the new time of a moved marker. The other fields are not changed.
int CHisCurveHandler::LabelChange(void*, void* label, void*) {
    m_label = static_cast<CKXLabel*>(label);
    if (m_label == nullptr || m_controller == nullptr)
        return 0;
    m_labelTime = m_label->GetTime();
    const fs::path database = HandlerDb();
    if (database.empty())
        return 0;
    DAL::CTechnicianMarkerLogDao dao(database);
    const int id = static_cast<int>(m_label->GetID());
    Entity::TechnMarkerLog row;
    // The row is read back after the update because the change box carries the complete marker,
    // while the label supplies just its ID and time. The read is skipped when the update fails.
    if (dao.UpdateMarkerLogTimeByID(id, m_labelTime) != 1 || dao.GetMarkerLogByID(id, row) != 1) {
        QEL_LOG_ERROR("Marker %d not moved: the analysis database refused", id);
        return 0;
    }
    m_controller->SetEventorMarkerChange(CHisCurveController::BoxMarker, CHisCurveController::BoxEdited,
                                         &row);
    return 1;
}

// Writes the channel's current scale as the curve's subtitle. It redraws the container the curve
// belongs to, which need not be the controller's main one.
void CHisCurveHandler::SetScaleText(CHisCurveController* controller, CKXCurve* curve) {
    if (controller == nullptr || curve == nullptr || controller->GetVY7Channel() == nullptr)
        return;
    std::string text;
    controller->GetVY7Channel()->GetPhysicalValue(CCurveController::ChannelOf(curve), text);
    curve->SetSubTitleText(text);
    if (curve->GetContainer() != nullptr)
        curve->GetContainer()->DrawDynamic();
}

void CHisCurveHandler::ZoomCurve(void* curve, int, int, int, int) {
    SetScaleText(m_controller, static_cast<CKXCurve*>(curve));
}

// Turns the stored detail into tooltip text: "97|93|95" shows 97 as initial, 93 as lowest and 4 as
// the drop. The final value is parsed but not shown. Without a readable row or detail the result
// is empty.
std::string CHisCurveHandler::GetSpO2Detail(int id) {
    Entity::EventsLog row;
    const fs::path database = HandlerDb();
    if (database.empty() || DAL::CEventsLogDao(database).GetEventLogByID(id, row) != 1 || row.Detail.empty())
        return {};
    int initial = 0;
    int lowest = 0;
    int last = 0;
    char text[256];
    // A detail of "-|-|-" yields no number, so the count differs from 3 and dashes are shown.
    // snprintf cuts captions that are too long for the buffer.
    if (std::sscanf(row.Detail.c_str(), "%d|%d|%d", &initial, &lowest, &last) == 3)
        std::snprintf(text, sizeof text, "%s: %d, %s: %d, %s: %d",
                      LANGPACK::Tr("DOCKPANEL_EVENT_LIST_Detail_InitialSpo2").c_str(), initial,
                      LANGPACK::Tr("DOCKPANEL_EVENT_LIST_Detail_LowestSpo2").c_str(), lowest,
                      LANGPACK::Tr("DOCKPANEL_EVENT_LIST_Detail_DesatSpo2").c_str(), initial - lowest);
    else
        std::snprintf(text, sizeof text, "%s: -, %s: -, %s: -",
                      LANGPACK::Tr("DOCKPANEL_EVENT_LIST_Detail_InitialSpo2").c_str(),
                      LANGPACK::Tr("DOCKPANEL_EVENT_LIST_Detail_LowestSpo2").c_str(),
                      LANGPACK::Tr("DOCKPANEL_EVENT_LIST_Detail_DesatSpo2").c_str());
    return text;
}

// Builds the text for a curve (kind 1) or an event (kind 2). text is cleared first, so an early
// return leaves it empty. While the curves scroll by themselves no text is produced.
void CHisCurveHandler::ToolTip(void* subject, int kind, void* curvePtr, QPoint point, QPoint& tipPosition,
                               std::string& text) {
    text.clear();
    if (m_controller == nullptr || m_controller->GetContainer() == nullptr ||
        m_controller->GetContainer()->GetAutoScrollState() != 0)
        return;
    CKXContainer* container = m_controller->GetContainer();
    const double base = container->GetHAxisBase();
    if (kind == 1) {
        auto* curve = static_cast<CKXCurve*>(subject);
        QPoint client = point;
        // The pointer position arrives in screen coordinates, but the curve is asked in those of
        // the container's window.
        if (auto* window = qobject_cast<QWidget*>(container->GetListenerWnd()))
            client = window->mapFromGlobal(point);
        CKXPoint value;
        if (curve == nullptr || !curve->GetUniqueVAxisValue(client.x(), value) ||
            m_controller->GetVY7Channel() == nullptr)
            return;
        // Puts the tip on the curve instead of at the pointer. Screen y minus window y is the top
        // of the window: with 500, 200 and a curve point at 150, the tip goes to 450.
        tipPosition =
            QPoint(point.x(), point.y() - client.y() + curve->VAxisValueToPoint(value.GetVAxisValue()));
        std::string valueText;
        m_controller->GetVY7Channel()->GetPhysicalValue(CCurveController::ChannelOf(curve),
                                                        value.GetVAxisValue(), valueText);
        if (valueText.empty())
            return;
        // The integer division drops the milliseconds, 12345 becoming 12000, before the base time
        // is added.
        text = LANGPACK::Tr("ANALYSIS_CURRENT_WAVE_MOUSE_TIME") + ": " +
               ClockText(base, value.GetHAxisValue() / 1000 * 1000LL) + ", " +
               LANGPACK::Tr("ANALYSIS_CURRENT_WAVE_MOUSE_VALUE") + ": " + Escaped(valueText) + kTipTail +
               Escaped(curve->GetMainTitleText()) + "</font></center>";
    } else if (kind == 2) {
        auto* event = static_cast<CKXEvent*>(subject);
        if (event == nullptr || curvePtr == nullptr)
            return;
        tipPosition = point;
        const long long d = static_cast<long long>(event->GetEnd()) - event->GetStart();
        char duration[64];
        // Hours, minutes, seconds and tenths without padding; the tenths are cut, not rounded.
        // 12345 ms reads 0:0:12.3.
        std::snprintf(duration, sizeof duration, "%lld:%lld:%lld.%lld", d / 3600000, d / 60000 % 60,
                      d / 1000 % 60, (d % 1000) / 100);
        text = LANGPACK::Tr("DOCKPANEL_EVENT_LIST_StartTime") + ": " +
               ClockText(base, event->GetStart() / 1000 * 1000LL) + ", " +
               LANGPACK::Tr("DOCKPANEL_EVENT_LIST_DurationTime") + ": " + duration;
        if ((event->GetType() >> 8) == static_cast<unsigned>(kSpO2Type))
            text += "<br>" + Escaped(GetSpO2Detail(static_cast<int>(event->GetID())));
        // The caption comes from the container's attributes, which the controller's
        // UpdateElementAttr fills by type code.
        text += kTipTail + Escaped(container->GetElementAttr(event->GetType()).name) + "</font></center>";
    }
}

unsigned CHisCurveHandler::ShowMenu(const ReviewMenu& menu, QPoint screenPoint) {
    return CReviewMenu::Track(menu, screenPoint);
}

// Sends a menu choice to the host window when one is set, otherwise straight to the controller.
// Command 0 means nothing was chosen.
void CHisCurveHandler::RouteCommand(unsigned command) {
    if (m_controller == nullptr || command == 0)
        return;
    if (m_commandWindow != nullptr) {
        // Posting returns at once, so the command is handled after the menu callback has finished.
        Win32::PostMessage(m_commandWindow, WM_COMMAND, command, 0);
        return;
    }
    // The command number decides the target: 2244 to 3124 act on the remembered event, 3624 to
    // 4124 on the remembered marker. Other numbers are dropped.
    if (command >= 2244 && command <= 3124)
        m_controller->OnMenuEventChange(m_curve, m_event, command);
    else if (command >= 3624 && command <= 4124)
        m_controller->OnMenuLabelChange(m_label, m_labelTime, command);
}

// The menu is kept in m_lastMenu after it closes. An empty one is stored but not shown.
void CHisCurveHandler::OpenMenu(ReviewMenu menu, QPoint point) {
    m_lastMenu = std::move(menu);
    if (!m_lastMenu.empty())
        RouteCommand(ShowMenu(m_lastMenu, point));
}

void CHisCurveHandler::ContextMenuOnCurve(void* curve, QPoint point, int) {
    if (m_controller == nullptr || m_controller->GetContainer() == nullptr)
        return;
    CKXContainer* container = m_controller->GetContainer();
    m_curve = static_cast<CKXCurve*>(curve);
    // A click on the background, not on a marker.
    m_label = nullptr;
    QPoint client = point;
    if (auto* window = qobject_cast<QWidget*>(container->GetListenerWnd()))
        client = window->mapFromGlobal(point);
    // The time under the pointer becomes the marker time, so a marker chosen from this menu is
    // placed where the user clicked.
    m_labelTime = container->HAxisPointToValue(client.x());
    OpenMenu(CReviewMenu::CurveMenu(m_controller->GetRules()), point);
}

void CHisCurveHandler::ContextMenuOnEvent(void* curve, void* event, QPoint point) {
    m_curve = static_cast<CKXCurve*>(curve);
    m_event = static_cast<CKXEvent*>(event);
    if (m_event == nullptr || m_controller == nullptr) {
        // Drops the menu of an earlier click, so m_lastMenu does not describe an element that was
        // not hit.
        m_lastMenu.clear();
        return;
    }
    OpenMenu(CReviewMenu::EventMenu(m_controller->GetRules(), m_event->GetType()), point);
}

// Fills its table from the rules on first use; for a repeated sub-type the first row counts. An
// unknown sub-type gives -1.
int CHisCurveHandler::MarkerTypeOf(int subType) {
    if (m_markerTypes.empty() && m_controller != nullptr)
        for (const auto& row : m_controller->GetRules().m_technMarkers)
            m_markerTypes.emplace(row.EventType_SubtypeNumber, row.MarkerType);
    const auto found = m_markerTypes.find(subType);
    return found == m_markerTypes.end() ? -1 : found->second;
}

void CHisCurveHandler::ContextMenuOnLabel(void*, void* label, QPoint point) {
    m_label = static_cast<CKXLabel*>(label);
    if (m_label == nullptr || m_controller == nullptr) {
        m_lastMenu.clear();
        return;
    }
    // Must be the marker's own time: OnMenuLabelChange compares the two and re-types the marker
    // when they are equal, otherwise it places a new one.
    m_labelTime = m_label->GetTime();
    OpenMenu(CReviewMenu::LabelMenu(m_controller->GetRules(),
                                    MarkerTypeOf(static_cast<int>(m_label->GetType() & 0xFF))),
             point);
}

void CHisCurveHandler::AutoScroll(void*, int newMin, int) {
    // The stage cursor follows the left edge of the visible range.
    if (m_controller != nullptr)
        m_controller->SetStageCursor(newMin);
}

// Calculates the straightedge height for electrical channels; for others, or without a usable
// scale, it stays 0.
void CHisCurveHandler::StraightedgeHeight(void* curvePtr, int& height) {
    height = 0;
    auto* curve = static_cast<CKXCurve*>(curvePtr);
    const CCurveController::ChannelInfo* info = CCurveController::ChannelOf(curve);
    if (info == nullptr || CChannelCodes::TextKind(static_cast<std::uint32_t>(info->WaveNumber)) !=
                               CChannelCodes::kTextElectrical)
        return;
    // Microvolts per scale step as a floating value: below 1 uV the caption's
    // leading integer would be 0.
    const double microvolts = info->Zoom != 0.0 ? info->Sensitivity / info->Zoom : 0.0;
    // Written as a negation so that NaN is rejected along with zero and negative values.
    if (!(microvolts > 0.0) || !std::isfinite(microvolts))
        return;
    const double range = static_cast<double>(curve->GetVAxisTitleMax()) - curve->GetVAxisTitleMin();
    // The title range stands for one scale step, and 75 microvolts take 75 / microvolts steps. A
    // range of 1000 with sensitivity 100 and zoom 2 is 50 microvolts per step, which gives 1500.
    height = static_cast<int>(range * 75.0 / microvolts);
}

std::string CHisCurveHandler::CalliperText(CHisCurveController* controller, CKXCurve* curve, int startTime,
                                           int startValue, int currentTime, int currentValue) {
    if (controller == nullptr || curve == nullptr)
        return {};
    std::string difference;
    if (controller->GetVY7Channel() != nullptr)
        controller->GetVY7Channel()->GetPhysicalValue(CCurveController::ChannelOf(curve), startValue,
                                                      currentValue, difference);
    char seconds[64];
    // The absolute value lets the user measure leftwards too: from 5000 to 3750 ms reads 1.25s.
    // Converting to double before subtracting avoids integer overflow.
    std::snprintf(seconds, sizeof seconds, "%.02lfs",
                  std::abs(static_cast<double>(currentTime) - static_cast<double>(startTime)) / 1000.0);
    std::string text = curve->GetMainTitleText() + " " + seconds + " " + difference;
    // An empty title or difference leaves a space at that end of the text, which is trimmed here.
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

void CHisCurveHandler::Callipers(void* curve, int startTime, int startValue, int currentTime,
                                 int currentValue, std::string& text) {
    text = CalliperText(m_controller, static_cast<CKXCurve*>(curve), startTime, startValue, currentTime,
                        currentValue);
}

void CHisCurveHandler::Magnifier(void*, void* magnifierCurve, int fromTime, int toTime) {
    auto* curve = static_cast<CKXCurve*>(magnifierCurve);
    if (curve == nullptr || m_controller == nullptr)
        return;
    // The magnifier's container gets its own handler, so its callbacks do not replace the curve
    // and event remembered here for the main window.
    if (curve->GetContainer() != nullptr)
        curve->GetContainer()->SetHandler(m_magnifierHandler);
    // Loads a margin beyond the visible end, but not past the end of the review range.
    const int end = std::min(m_controller->GetReviewMax(), toTime + CHisCurveController::kLoadMarginMs);
    m_controller->FillData(fromTime, end, curve, 1, 0);
}

} // namespace QEL::VY7::Common
