/*
 * Reads scored events from the analysis database and adds them to signal curves, along two paths.
 * The first opens the shared database, runs a catalogue join into m_shownEvents, closes the
 * database and then draws from that copy. The second, AddStoredWaves, reads whole event rows
 * through a data access object that is given the database path. Both skip events whose ID the
 * curve already holds, so a load can be repeated, and both count just the events newly drawn. The
 * builder hooks at the end forward to a short-lived CEventDisplay.
 */
#include "analysis/view/CEventDisplay.h"

#include "analysis/shell/AnalysisContext.h"
#include "curve/CKXCurve.h"
#include "studystore/CCharacteristicWaveSelectDao.h"
#include "studystore/CEventsLogDao.h"

#include <cstdlib>

namespace QEL::VY7::Analysis::View {

using Curve::CKXCurve;

namespace {

constexpr int kSpo2Channel = 21;
constexpr int kSpo2Type = 4;
constexpr int kLegType = 8;
constexpr int kStageType = 2;
constexpr int kCharacteristicType = 10;
constexpr int kEyeMoveType = 11;
constexpr int kFlowChannel = 6;
// Bounds both the array handed to GetAssistSubTypeByID and the loop that reads it back.
constexpr int kMaxCharacteristicSubtypes = 5;

bool IsEogChannel(int code) {
    return code == 2306 || code == 2562;
}

bool IsEegChannel(int code) {
    return code == 770 || code == 1025 || code == 1282 || code == 1537 || code == 1794 || code == 2049;
}

// Events whose (type, sub-type) pair is in the catalogue; the channel
// condition only where the events of each channel are kept apart.
std::string EventQuery(bool byChannel) {
    // The join drops an event whose type and sub-type have no catalogue row. Placeholder order is
    // type, then channel, and QueryEvents must fill its parameters in that order.
    return std::string("SELECT EventType_SubtypeLabel, EventType_SubtypeColor, EventsLog_EventSubtypeNum, "
                       "EventsLog_EventTypeNum, StartTime, Duration, ID FROM EventTypeToEventSubtype, "
                       "EventsLogTable WHERE EventsLog_EventTypeNum = ? AND EventsLog_EventSubtypeNum = "
                       "EventType_SubtypeNumber AND EventsLog_EventTypeNum = EventType_Number") +
           (byChannel ? " AND EventsLog_WaveNumber = ?" : "");
}

} // namespace

// After a result of 1 the caller has to call CloseAnalysisDb on each way out, early returns
// included.
int CEventDisplay::OpenDb() {
    AnalysisContext* context = m_sources.view.context;
    return context != nullptr && context->m_db.OpenAnalysisDb(AnalysisFolderOf(*context)) == 1 ? 1 : 0;
}

bool CEventDisplay::HasCharacteristicWaves() const {
    const std::string& model = m_sources.view.context->m_strDeviceModel;
    return model == "J8 Pro" || model == "J8 Elite";
}

// Needs the database open. The old rows are cleared first, so ShownEvents reflects the last query
// alone, even when that query finds nothing.
void CEventDisplay::QueryEvents(int type, int channelCode, bool byChannel) {
    m_shownEvents.clear();
    SqlParams params{type};
    if (byChannel)
        params.emplace_back(channelCode);
    m_sources.view.context->m_db.SelectEventDisplayRows(EventQuery(byChannel), params, m_shownEvents);
}

int CEventDisplay::AddShownEvents(CKXCurve* curve, bool characteristic) {
    int drawn = 0;
    for (const EventDisplayRow& row : m_shownEvents) {
        // A curve shown again still holds its events: never draw one twice.
        if (curve->GetEventByID(static_cast<unsigned>(row.ID)) != nullptr)
            continue;
        ++drawn;
        // Start and duration are stored as text, while the curve wants start and end: "60000" and
        // "12000" become 60000 to 72000.
        const long long start = std::atoll(row.StartTime.c_str());
        const long long end = start + std::atoll(row.Duration.c_str());
        // The curve keeps type and sub-type in one number, type in the high byte. Type 5 with
        // sub-type 2 gives 0x0502, which CEventEdits splits again when the event is edited.
        const unsigned code =
            ((row.EventsLog_EventTypeNum & 0xFF) << 8) | (row.EventsLog_EventSubtypeNum & 0xFF);
        if (characteristic) {
            curve->AddEvent(CKXCurve::EventGroup2, code, static_cast<unsigned>(row.ID),
                            static_cast<int>(start), static_cast<int>(end));
            curve->EnableChangeEvent(CKXCurve::EventGroup2, 0);
        } else {
            curve->AddEvent(CKXCurve::EventGroup0, code, static_cast<unsigned>(row.ID),
                            static_cast<int>(start), static_cast<int>(end));
        }
    }
    return drawn;
}

int CEventDisplay::LoadSpo2Events(CKXCurve* curve) {
    if (curve == nullptr || OpenDb() != 1)
        return 0;
    QueryEvents(kSpo2Type, kSpo2Channel, true);
    // The rows are already copied into m_shownEvents, so the database need not stay open while
    // drawing.
    m_sources.view.context->m_db.CloseAnalysisDb();
    return AddShownEvents(curve, false);
}

int CEventDisplay::LoadCurveEventsOfType(CKXCurve* curve, int channelCode, int type) {
    if (curve == nullptr || OpenDb() != 1)
        return 0;
    CStudyDatabase& db = m_sources.view.context->m_db;
    // The type picks the selection table: 2 the sleep stage table, 10 the characteristic wave
    // table, and any other the general one.
    const std::string table = type == kStageType            ? "SleepStageToWaveNumber"
                              : type == kCharacteristicType ? "CharacteristicWaveToWaveNumber"
                                                            : "EventTypeNumberToWaveNumberTable";
    // The respiratory main channel shows its types whatever channel is analysed.
    const std::string flag = channelCode == m_respirationWave ? "" : " AND CurrentAnalysedMainWaveFlag = 1";
    // Serves as a yes or no gate: the content of the rows is never read, and no row means the
    // channel does not show this type.
    std::vector<EventWaveSelectionRow> selection;
    db.SelectEventWaveSelection("SELECT * FROM " + table + " WHERE EventTypeNumber = ?" + flag +
                                    " AND WaveNameNumber = ?",
                                {type, channelCode}, selection);
    if (selection.empty()) {
        db.CloseAnalysisDb();
        return 0;
    }
    // Only leg movements are filtered by channel. For the other types, events stored under any
    // channel are drawn once the gate is passed.
    QueryEvents(type, channelCode, type == kLegType);
    db.CloseAnalysisDb();
    return AddShownEvents(curve, type == kCharacteristicType);
}

int CEventDisplay::LoadChannelEvents(CKXCurve* curve, int channelCode) {
    // Flow-T, chest and abdomen show the respiratory events through the binding.
    if (curve == nullptr || channelCode == 26 || channelCode == 7 || channelCode == 8)
        return 0;
    // Eye movements are the whole result for an EOG channel, so the selection table is not
    // consulted.
    if (IsEogChannel(channelCode))
        return AddStoredWaves(curve, kEyeMoveType, -1, channelCode);
    if (OpenDb() != 1)
        return 0;
    CStudyDatabase& db = m_sources.view.context->m_db;
    std::vector<EventWaveSelectionRow> selection;
    // The flow channel takes its selection rows whether or not they are flagged as currently
    // analysed. One unflagged row is therefore enough there, while other channels need the flag.
    db.SelectEventWaveSelection(
        channelCode == kFlowChannel
            ? "SELECT * FROM EventTypeNumberToWaveNumberTable WHERE WaveNameNumber = ?"
            : "SELECT * FROM EventTypeNumberToWaveNumberTable WHERE WaveNameNumber = ? "
              "AND CurrentAnalysedMainWaveFlag = 1",
        {channelCode}, selection);
    int drawn = 0;
    // A channel analysed for several types draws none of them.
    if (selection.size() == 1) {
        const int type = std::atoi(selection.front().EventTypeNumber.c_str());
        QueryEvents(type, channelCode, type == kLegType);
        db.CloseAnalysisDb();
        drawn = AddShownEvents(curve, type == kCharacteristicType);
    } else {
        db.CloseAnalysisDb();
    }
    // Characteristic waves come on top of the one analysed type, so an EEG channel of a suitable
    // model can show both and the counts add up.
    if (!HasCharacteristicWaves() || !IsEegChannel(channelCode))
        return drawn;
    DAL::CCharacteristicWaveSelectDao select(m_sources.view.context->m_strAnalysisDbPath);
    int subtypes[kMaxCharacteristicSubtypes] = {};
    int count = 0;
    if (select.GetAssistSubTypeByID(channelCode, subtypes, kMaxCharacteristicSubtypes, count) != 1)
        return drawn;
    // Tests the array size as well as the reported count, so a larger count cannot lead to a read
    // past the array. The channel is passed as -1 because the sub-type was already matched to this
    // channel, and the waves are taken whatever channel they were stored under.
    for (int i = 0; i < count && i < kMaxCharacteristicSubtypes; ++i)
        drawn += AddStoredWaves(curve, kCharacteristicType, subtypes[i], -1);
    return drawn;
}

int CEventDisplay::AddCharacteristicWaveEvents(int subtype, CKXCurve* curve) {
    if (curve == nullptr || !HasCharacteristicWaves())
        return 0;
    DAL::CCharacteristicWaveSelectDao select(m_sources.view.context->m_strAnalysisDbPath);
    int channel = -1;
    // The channel found is only a condition: a sub-type analysed on no channel draws nothing, but
    // the curve drawn on is the one the caller passed.
    if (select.GetCurrentAnalysedWave(subtype, channel) != 1 || channel < 0)
        return 0;
    return AddStoredWaves(curve, kCharacteristicType, subtype & 0xFF, -1);
}

// Characteristic waves (group 2, fixed on the curve) or eye movements of
// one channel (group 0, movable) as the events table holds them.
int CEventDisplay::AddStoredWaves(CKXCurve* curve, int type, int subtype, int channelCode) {
    DAL::CEventsLogDao events(m_sources.view.context->m_strAnalysisDbPath);
    std::vector<Entity::EventsLog> rows;
    if (events.GetAllEventLog(rows, type, subtype) != 1)
        return 0;
    int drawn = 0;
    for (const Entity::EventsLog& row : rows) {
        // A negative channelCode turns the channel filter off.
        if ((channelCode >= 0 && row.WaveNumber != channelCode) ||
            curve->GetEventByID(static_cast<unsigned>(row.ID)) != nullptr)
            continue;
        const unsigned code = static_cast<unsigned>((type & 0xFF) << 8 | (row.EventSubtypeNum & 0xFF));
        const auto group = type == kCharacteristicType ? CKXCurve::EventGroup2 : CKXCurve::EventGroup0;
        curve->AddEvent(group, code, static_cast<unsigned>(row.ID), row.StartTime,
                        row.StartTime + row.Duration);
        // Changing is switched per group, not per event, so it affects the other events of that
        // group on the curve too.
        curve->EnableChangeEvent(group, type == kCharacteristicType ? 0 : 1);
        ++drawn;
    }
    return drawn;
}

void CViewCurveBuilders::LoadSpo2Events(CKXCurve* curve) {
    // m_respirationWave is a reference in this class, so each call hands over the value current at
    // that moment. The integer it refers to must outlive the builders.
    CEventDisplay(m_sources, m_respirationWave).LoadSpo2Events(curve);
}

void CViewCurveBuilders::LoadChannelEvents(CKXCurve* curve, const ChannelInfoRow& row) {
    CEventDisplay(m_sources, m_respirationWave).LoadChannelEvents(curve, row.WaveNumber);
}

void CViewCurveBuilders::LoadCurveEventsOfType(CKXCurve* curve, const std::string& code,
                                               const std::string& type) {
    // Both codes arrive as text; atoi turns text that does not start with a number into 0.
    CEventDisplay(m_sources, m_respirationWave)
        .LoadCurveEventsOfType(curve, std::atoi(code.c_str()), std::atoi(type.c_str()));
}

} // namespace QEL::VY7::Analysis::View
