/*
 * Turns event edits made on the curves into rows of the analysis database and tells the event,
 * trend and property panes about them. An edit clears the last refusal, checks its input, opens
 * the database, writes in one transaction and closes it again. Only after a successful commit are
 * the event, curve or container changed and the notices sent, so a failed write leaves the view as
 * it was. Refusals go through Refuse, which keeps the key, shows the message and yields the 0 that
 * callers return. Binding the respiratory curves works on the container alone, and drawing stored
 * events is passed to CEventDisplay.
 */
#include "analysis/view/CEventEdits.h"

#include "analysis/view/CEventDisplay.h"

#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/AnalysisMessages.h"
#include "analysis/shell/CIStudyMessageSink.h"
#include "buffer/CKXBuffer.h"
#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"

#include "platform/log/CQelLog.h"

#include <cstdio>
#include <cstdlib>

namespace QEL::VY7::Analysis::View {

using Curve::CKXCurve;
using Curve::Element::CKXEvent;

namespace {

constexpr int kSpo2Channel = 21;
constexpr int kRespiratoryType = 5;
constexpr int kDefaultMinTimeSeconds = 10;
// Curve ids of the respiratory binding, in binding order.
constexpr unsigned kRespiratoryCurves[] = {15, 16, 17, 18, 19, 31};

// Needs the database open. The default applies only when the rule has no text; a stored "0" is
// used as it is and lets a respiratory event of any length pass this rule.
int MinTimeSeconds(CStudyDatabase& db) {
    RuleRespirationRow rule;
    db.SelectRuleRespiration(StudyDb::Analysis, rule);
    if (rule.MinTime.empty())
        return kDefaultMinTimeSeconds;
    return std::atoi(rule.MinTime.c_str());
}

std::string Text(long long value) {
    return std::to_string(value);
}

} // namespace

int CEventEdits::OpenDb() {
    AnalysisContext* context = m_sources.view.context;
    return context != nullptr && context->m_db.OpenAnalysisDb(AnalysisFolderOf(*context)) == 1 ? 1 : 0;
}

// Returns -1 for a missing curve, a missing map or an unmapped curve. EventChange treats that
// differently for new and for existing events.
int CEventEdits::ChannelOf(const CKXCurve* curve) const {
    if (curve == nullptr || m_sources.curveWave == nullptr)
        return -1;
    const auto it = m_sources.curveWave->find(curve->GetID());
    return it == m_sources.curveWave->end() ? -1 : it->second;
}

// Returns 0 so that a caller can refuse and return in one statement. The database is closed before
// each call here, so it is not held open while the message is shown. Without a message sink the
// key is still kept for LastRefusal.
int CEventEdits::Refuse(const std::string& key, const std::string& subject) {
    m_refusal = key;
    if (!key.empty() && m_sources.messages != nullptr)
        m_sources.messages->Ask({key, "MD_Dlg_MessageBox_Title_Warning", StudyMessageButtons::Ok,
                                 StudyMessageIcon::Information, subject});
    return 0;
}

void CEventEdits::Send(NoticeTarget target, Win32::UINT message, long long wParam, long long lParam,
                       std::optional<EventsLogRow> row) {
    if (m_sources.notices != nullptr)
        m_sources.notices->Notify({target, message, wParam, lParam, std::move(row)});
}

// For 95, 97, 90, 93, 90 the lowest is 90, first met at index 2, the initial value is 97 as the
// highest before it, and the last is 90. One value above 100 rejects the whole series, and the
// outputs are then left untouched.
int CEventEdits::Spo2Values(const std::vector<std::uint16_t>& values, int& initial, int& lowest, int& last) {
    if (values.empty())
        return 0;
    int low = 100;
    // Stays at the size when no value is below 100. The loop that raises the initial value then
    // covers the whole series, and initial and lowest are both 100.
    std::size_t nadir = values.size();
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] > 100)
            return 0;
        // The strict comparison keeps the first of several equal low values, so a recovery between
        // two equal lows does not count towards the initial value.
        if (values[i] < low) {
            low = values[i];
            nadir = i;
        }
    }
    int first = values.front();
    for (std::size_t i = 0; i < nadir && i < values.size(); ++i)
        first = std::max(first, static_cast<int>(values[i]));
    initial = first;
    lowest = low;
    last = values.back();
    return 1;
}

std::string CEventEdits::Spo2DetailText(int startMs, int endMs) {
    Buffer::CKXBuffer* reader = m_sources.view.signals;
    std::vector<std::uint16_t> values;
    if (reader != nullptr && reader->IsOpen()) {
        // Whole seconds around the event, on the device axis (review + 2 s).
        const int from = (startMs / 1000) * 1000 + 2000;
        const int to = ((endMs + 999) / 1000) * 1000 + 2000;
        int count = 0;
        const std::uint16_t* samples = reader->GetData(kSpo2Channel, from, to, count);
        if (samples != nullptr && count > 0)
            values.assign(samples, samples + count);
    }
    int initial = 0;
    int lowest = 0;
    int last = 0;
    // Also reached when the reader is missing, closed or returns no samples, since the list is
    // then empty; the placeholder text keeps the three-part form.
    if (Spo2Values(values, initial, lowest, last) != 1)
        return "-|-|-";
    char text[48];
    std::snprintf(text, sizeof text, "%d|%d|%d", initial, lowest, last);
    return text;
}

// The checks run from cheap to costly: null cases, unchanged span, channel, click, and only then
// those that need the database. From OpenDb on, each early return has to close the database first.
int CEventEdits::EventChange(CKXCurve* curve, CKXEvent* event, const CKXEvent* before) {
    m_refusal.clear();
    // With neither event given there is nothing to store; the trend pane is merely told to
    // refresh, with zero for type and sub-type.
    if (event == nullptr && before == nullptr) {
        Send(NoticeTarget::TrendPane, UWM_TREND_EVENTS_CHANGED, 0, 0);
        return 1;
    }
    if (event == nullptr)
        return 0;
    const int start = event->GetStart();
    const int end = event->GetEnd();
    const int duration = end - start;
    // Undoes the packing used when events are added: 0x0502 gives type 5 and sub-type 2.
    const int type = static_cast<int>((event->GetType() >> 8) & 0xFF);
    const int subtype = static_cast<int>(event->GetType() & 0xFF);
    // Frames are 30 seconds long and counted from 1, so a start of 65000 ms falls in frame 3.
    const int frame = start / 1000 / 30 + 1;

    // An event put back exactly where it was is accepted without a write or a notice.
    if (before != nullptr && start == before->GetStart() && end == before->GetEnd())
        return 1;
    int channel = ChannelOf(curve);
    // An existing event on an unmapped curve is refused, whereas a new one is stored further down
    // under channel 0.
    if (before != nullptr && channel < 0)
        return Refuse("ANALYSIS_EDIT_NOT_STORED");
    if (before == nullptr && duration <= 0)
        return 0; // a click: the handler moves the position line
    if (OpenDb() != 1)
        return Refuse("ANALYSIS_EDIT_NOT_STORED");
    CStudyDatabase& db = m_sources.view.context->m_db;
    const int minTime = MinTimeSeconds(db);

    // A new event of up to 20 ms is dropped without a message, as a slip of the mouse would be.
    // From 21 to 100 ms the user is told that it is too short.
    if (before == nullptr && duration <= 20) {
        db.CloseAnalysisDb();
        return 0;
    }
    if (before == nullptr && duration <= 100) {
        QEL_LOG_INFO("Invalid event!Duration time must be more than : %d MSecond", 100);
        db.CloseAnalysisDb();
        return Refuse("ANALYSIS_RESPIRATION_EVENTS_DURATION_TIME_IS_SHORT");
    }
    // Applies to moved and resized events as well as new ones. With the default of 10 seconds,
    // 9999 ms is refused and 10000 ms passes.
    if (type == kRespiratoryType && duration < minTime * 1000) {
        QEL_LOG_INFO("Invalid respiration event!Duration time must be more than : %d MSecond",
                     minTime * 1000);
        db.CloseAnalysisDb();
        return Refuse("ANALYSIS_RESPIRATION_EVENTS_DURATION_LESS_THAN", Text(minTime));
    }
    const std::string detail = channel == kSpo2Channel ? Spo2DetailText(start, end) : std::string();

    // Mirrors the stored values as text for the event pane, so the pane gets them with the notice.
    EventsLogRow row;
    row.EventsLog_ConfirmedFlag = true;
    row.EventsLog_FrameIndex = Text(frame);
    row.EventsLog_EventSubtypeNum = Text(subtype);
    row.StartTime = Text(start);
    row.Duration = Text(duration);
    row.Detail = detail;
    row.EventsLog_EventTypeNum = Text(type);

    int ok = 0;
    long long id = 0;
    if (before == nullptr) {
        std::vector<EventSubtypeRow> catalogue;
        db.SelectEventSubtypes("SELECT * FROM EventTypeToEventSubtype WHERE EventType_Number = ? AND "
                               "EventType_SubtypeNumber = ?",
                               {type, subtype}, catalogue);
        // Exactly one catalogue row is required. An event whose type has none would be stored but
        // then left out by the join CEventDisplay uses to draw events.
        if (catalogue.size() != 1) {
            QEL_LOG_INFO("Event type %d sub-type %d is in the catalogue %d times; not stored", type, subtype,
                         static_cast<int>(catalogue.size()));
            db.CloseAnalysisDb();
            return Refuse("ANALYSIS_EVENT_TYPE_NOT_IN_CATALOGUE");
        }
        const std::string markerType =
            catalogue.front().MarkerType.empty() ? "0" : catalogue.front().MarkerType;
        if (channel < 0)
            channel = 0;
        ok = db.BeginTransaction();
        // The highest ID is read inside the same transaction as the insert that uses it. The value
        // -1 marks a transaction that did not start and leads to the rollback below.
        const int maxId = ok == 1 ? db.QueryInt("SELECT MAX(ID) FROM EventsLogTable") : -1;
        if (maxId >= 0) {
            // Adding 1LL makes the sum 64 bits wide, so the largest int does not overflow.
            id = maxId + 1LL;
            ok = db.ExecuteSql(
                "INSERT INTO EventsLogTable (ID, EventsLog_ConfirmedFlag, EventsLog_FrameIndex, "
                "StartTime, EventsLog_EventSubtypeNum, Duration, EventsLog_MarkerType, "
                "EventsLog_EventTypeNum, Detail, EventsLog_WaveNumber) "
                "VALUES (?, 1, ?, ?, ?, ?, ?, ?, ?, ?)",
                {id, frame, start, subtype, duration, std::atoi(markerType.c_str()), type, detail, channel});
        } else {
            ok = 0;
        }
        row.EventsLog_MarkerType = markerType;
    } else {
        id = before->GetID();
        ok = db.BeginTransaction();
        if (ok == 1)
            ok = db.ExecuteSql(
                "UPDATE EventsLogTable SET EventsLog_ConfirmedFlag = 1, EventsLog_FrameIndex = ?, "
                "StartTime = ?, Duration = ?, Detail = ? WHERE ID = ?",
                {frame, start, duration, detail, id});
    }
    if (ok == 1)
        ok = db.CommitTransaction();
    else
        db.RollbackTransaction();
    db.CloseAnalysisDb();
    if (ok != 1)
        return Refuse("ANALYSIS_EDIT_NOT_STORED");

    row.ID = Text(id);
    if (before == nullptr) {
        // The new event gets its ID only once the row exists. Later moves, retyping and deletion
        // find the row by this ID, and CEventDisplay uses it to avoid drawing the event twice.
        event->SetID(static_cast<unsigned>(id));
        Send(NoticeTarget::EventPane, UWM_EVENT_LIST_ADD, 0, 0, row);
    } else {
        Send(NoticeTarget::EventPane, UWM_EVENT_LIST_UPDATE, 0, 0, row);
    }
    Send(NoticeTarget::TrendPane, UWM_TREND_EVENTS_CHANGED, type, subtype);
    return 1;
}

// The command is looked up as a MessageID in the catalogue, which supplies type, sub-type and
// marker. The span is written again from the event on the curve.
int CEventEdits::RetypeEvent(CKXCurve* curve, CKXEvent* event, int command, bool badDataDisplay) {
    m_refusal.clear();
    if (event == nullptr || OpenDb() != 1)
        return 0;
    CStudyDatabase& db = m_sources.view.context->m_db;
    std::vector<EventSubtypeRow> rows;
    db.SelectEventSubtypes("SELECT * FROM EventTypeToEventSubtype WHERE MessageID = ?", {command}, rows);
    // An unknown command ends silently with 0, while an ambiguous one shows a refusal. In both
    // cases the trend pane is told to refresh.
    if (rows.size() != 1) {
        db.CloseAnalysisDb();
        Send(NoticeTarget::TrendPane, UWM_TREND_EVENTS_CHANGED, 0, 0);
        return rows.empty() ? 0 : Refuse("ANALYSIS_EVENT_TYPE_NOT_IN_CATALOGUE");
    }
    const int type = std::atoi(rows.front().EventType_Number.c_str());
    const int subtype = std::atoi(rows.front().EventType_SubtypeNumber.c_str());
    const int markerType = std::atoi(rows.front().MarkerType.c_str());
    const int start = event->GetStart();
    const int duration = event->GetEnd() - start;
    int ok = db.BeginTransaction();
    if (ok == 1)
        ok = db.ExecuteSql("UPDATE EventsLogTable SET EventsLog_ConfirmedFlag = 1, StartTime = ?, "
                           "EventsLog_FrameIndex = ?, EventsLog_EventSubtypeNum = ?, Duration = ?, "
                           "EventsLog_MarkerType = ?, EventsLog_EventTypeNum = ? WHERE ID = ?",
                           {start, start / 30000 + 1, subtype, duration, markerType, type, event->GetID()});
    // The comma expression rolls back and then yields 0, so ok is 1 only after a successful
    // commit.
    ok = ok == 1 ? db.CommitTransaction() : (db.RollbackTransaction(), 0);
    db.CloseAnalysisDb();
    if (ok != 1)
        return Refuse("ANALYSIS_EDIT_NOT_STORED");
    event->SetType(static_cast<unsigned>((type << 8) | (subtype & 0xFF)));
    // Makes the chosen type the curve's default for group 0, except while bad data is displayed or
    // when the type is 1.
    if (!badDataDisplay && type != 1 && curve != nullptr)
        curve->SetDefaultEvent(CKXCurve::EventGroup0, static_cast<unsigned>((type << 8) | (subtype & 0xFF)));
    EventsLogRow row;
    row.ID = Text(event->GetID());
    row.EventsLog_ConfirmedFlag = true;
    row.EventsLog_FrameIndex = Text(start / 30000 + 1);
    row.EventsLog_EventSubtypeNum = Text(subtype);
    row.StartTime = Text(start);
    row.Duration = Text(duration);
    row.EventsLog_EventTypeNum = Text(type);
    Send(NoticeTarget::EventPane, UWM_EVENT_LIST_UPDATE, 0, 0, row);
    Send(NoticeTarget::TrendPane, UWM_TREND_EVENTS_CHANGED, type, subtype);
    return 1;
}

int CEventEdits::DeleteEvent(CKXCurve* curve, CKXEvent* event) {
    m_refusal.clear();
    if (curve == nullptr || event == nullptr || OpenDb() != 1)
        return 0;
    // ID and type are copied first, so nothing reads the event after RemoveEvent has taken it off
    // the curve.
    const unsigned id = event->GetID();
    const int type = static_cast<int>((event->GetType() >> 8) & 0xFF);
    const int subtype = static_cast<int>(event->GetType() & 0xFF);
    CStudyDatabase& db = m_sources.view.context->m_db;
    int ok = db.BeginTransaction();
    if (ok == 1)
        ok = db.ExecuteSql("DELETE FROM EventsLogTable WHERE ID = ?", {id});
    ok = ok == 1 ? db.CommitTransaction() : (db.RollbackTransaction(), 0);
    db.CloseAnalysisDb();
    if (ok != 1)
        return Refuse("ANALYSIS_EDIT_NOT_STORED");
    curve->RemoveEvent(id);
    EventsLogRow row;
    row.ID = Text(id);
    Send(NoticeTarget::EventPane, UWM_EVENT_LIST_REMOVE, 0, 0, row);
    Send(NoticeTarget::TrendPane, UWM_TREND_EVENTS_CHANGED, type, subtype);
    return 1;
}

int CEventEdits::BindRespiratoryCurves(int respirationWave) {
    Curve::CKXContainer* container = m_sources.view.container;
    if (container == nullptr)
        return respirationWave;
    // Undoes earlier bindings so that curves shown or removed since then are taken into account.
    // Curve 31 is left out because it comes last in the binding order and a binding needs two
    // curves, so it never heads one made here.
    for (unsigned id : {15u, 16u, 17u, 18u, 19u}) {
        CKXCurve* curve = container->GetCurveByID(id);
        if (curve != nullptr && curve->IsMainBindCurve() == 1)
            container->UnbindCurveEvent(CKXCurve::EventGroup0, id, 1);
    }
    std::vector<unsigned> present;
    for (unsigned id : kRespiratoryCurves)
        if (container->GetCurveByID(id) != nullptr)
            present.push_back(id);
    // A single curve has nothing to be bound to, but its channel is still returned below. With 16,
    // 18 and 31 present, 16 becomes the main curve.
    if (present.size() >= 2)
        container->BindCurveEvent(CKXCurve::EventGroup0, present.data(), static_cast<int>(present.size()));
    if (present.empty() || m_sources.curveWave == nullptr)
        return respirationWave;
    const auto it = m_sources.curveWave->find(present.front());
    return it == m_sources.curveWave->end() ? respirationWave : it->second;
}

int CEventEdits::LoadEventsOfType(CKXCurve* curve, int channelCode, int type) {
    // Passing -1 means no channel is treated as the respiratory main channel, so the channel must
    // be flagged as currently analysed for the type.
    return CEventDisplay(m_sources, -1).LoadCurveEventsOfType(curve, channelCode, type);
}

int CEventEdits::RemoveWave(unsigned curveId) {
    m_refusal.clear();
    Curve::CKXContainer* container = m_sources.view.container;
    CKXCurve* curve = container != nullptr ? container->GetCurveByID(curveId) : nullptr;
    if (curve == nullptr || OpenDb() != 1)
        return 0;
    // Read once and used for both the stored flag and the container call, so that the table and
    // the view agree on hidden or removed.
    const bool heads = curve->IsMainBindCurve() == 1;
    CStudyDatabase& db = m_sources.view.context->m_db;
    int ok = db.BeginTransaction();
    if (ok == 1)
        ok = heads ? db.ExecuteSql("UPDATE ChannelInfoTable SET ShowFlag = 0 WHERE WaveIndex = ?", {curveId})
                   : db.ExecuteSql(
                         "UPDATE ChannelInfoTable SET ShowFlag = 2, WaveOrder = -1 WHERE WaveIndex = ?",
                         {curveId});
    ok = ok == 1 ? db.CommitTransaction() : (db.RollbackTransaction(), 0);
    db.CloseAnalysisDb();
    if (ok != 1)
        return Refuse("ANALYSIS_EDIT_NOT_STORED");
    if (heads)
        container->HideCurve(curveId);
    else
        container->RemoveCurve(curveId);
    Send(NoticeTarget::PropertyPane, UWM_PROPERTIES_CHANNELS_CHANGED, 0, 0);
    return 1;
}

} // namespace QEL::VY7::Analysis::View
