/*
 * Stores technician marker edits in the study's analysis database and mirrors them on the curve
 * window. A writing command clears the last refusal, opens the database, checks its rules, writes
 * in a transaction that Commit ends, closes the database, and touches labels and the marker pane
 * only after success. Storage failures go through Refuse, which supplies the 0 the command
 * returns. AddUserMarker takes its numbers from NextUserMarkerIds, which opens and closes the
 * database itself, so the two openings do not nest. A label's id is the TechnicianMarkerLogID of
 * its row, which is how a later move, retype or delete finds that row.
 */
#include "analysis/view/CMarkerCommands.h"

#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/AnalysisMessages.h"
#include "analysis/shell/CIStudyMessageSink.h"
#include "curve/CKXContainer.h"
#include "curve/CKXLabel.h"

#include "platform/log/CQelLog.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace QEL::VY7::Analysis::View {

using Curve::Element::CKXLabel;

namespace {

// Marker type and main type stored for markers the user typed in. DeleteMarker filters on type 3,
// so catalogue rows of other marker types stay.
constexpr int kUserMarkerType = 3;
constexpr int kUserMarkerMainType = 9;
constexpr int kFirstUserSubtype = 156;
constexpr int kFirstUserCommand = 2880;
constexpr const char* kWarning = "MD_Dlg_MessageBox_Title_Warning";
constexpr const char* kTips = "RA_Dlg_MessageBox_Title_Tips";

// atoi gives 0 for empty or non-numeric text, so such a catalogue value cannot raise a maximum
// that starts at 0.
int Number(const std::string& text) {
    return std::atoi(text.c_str());
}

// Text made of blanks, tabs and line ends alone becomes empty, which AddUserMarker refuses.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Takes the outcome of the caller's last statement. Anything but 1, a failed BeginTransaction
// included, rolls back and gives 0, so one failed step undoes the steps before it.
int Commit(CStudyDatabase& db, int ok) {
    if (ok == 1)
        return db.CommitTransaction() == 1 ? 1 : 0;
    db.RollbackTransaction();
    return 0;
}

} // namespace

// Gives 0 for a missing context too, so after a 1 the callers use the context without checking it
// again.
int CMarkerCommands::OpenDb() {
    AnalysisContext* context = m_sources.view.context;
    return context != nullptr && context->m_db.OpenAnalysisDb(AnalysisFolderOf(*context)) == 1 ? 1 : 0;
}

// The key is kept for LastRefusal even when no message sink is set. Callers have no database open
// at this point, and the fixed 0 lets them end with this call.
int CMarkerCommands::Refuse(const std::string& key, const std::string& caption, const std::string& subject) {
    m_refusal = key;
    if (m_sources.messages != nullptr)
        m_sources.messages->Ask(
            {key, caption, StudyMessageButtons::Ok, StudyMessageIcon::Information, subject});
    return 0;
}

// Called after the commit and with the database closed, so a pane that reloads finds the new rows.
void CMarkerCommands::MarkersChanged() {
    if (m_sources.notices != nullptr)
        m_sources.notices->Notify({NoticeTarget::MarkerPane, UWM_RELOAD_MARKERS, 0, 0, std::nullopt});
}

// Takes one more than the highest number in use, so gaps lower down are not filled. The outputs
// are assigned only on success.
int CMarkerCommands::NextUserMarkerIds(int& subtype, int& messageId) {
    m_refusal.clear();
    if (OpenDb() != 1)
        return Refuse("ANALYSIS_EDIT_NOT_STORED", kWarning);
    std::vector<TechnicianMarkerRow> rows;
    const int read = m_sources.view.context->m_db.SelectTechnicianMarkers(
        StudyDb::Analysis, "SELECT * FROM TechnicianMarkerTable", {}, rows);
    m_sources.view.context->m_db.CloseAnalysisDb();
    if (read != 1)
        return Refuse("ANALYSIS_EDIT_NOT_STORED", kWarning);
    int u = 0;
    int q = 0;
    // Numbers inside the reserved blocks do not count towards the maximum: sub-types 120 and 153
    // give 120, so the next is 121, while 120, 153 and 160 give 161.
    for (const TechnicianMarkerRow& row : rows) {
        const int s = Number(row.EventType_SubtypeNumber);
        if (s < 151 || s > 155)
            u = std::max(u, s);
        const int m = Number(row.MessageID);
        if (m < 2875 || m > 2879)
            q = std::max(q, m);
    }
    // 151-155 and 2875-2879 stay reserved; an empty catalogue starts after them.
    u = rows.empty() ? kFirstUserSubtype : u + 1;
    // Counting on from 150 would enter the reserved block, so 151 becomes 156.
    if (u == 151)
        u = kFirstUserSubtype;
    // 256 is the last number given out: a highest sub-type of 255 still passes, one of 256 is
    // refused.
    if (u > kMaxUserSubtype)
        return Refuse("ANALYSIS_TECHNICIAN_MARKER_SUBTYPE_CAN_NOT_MORE_THAN", {},
                      std::to_string(kMaxUserSubtype));
    q = rows.empty() ? kFirstUserCommand : q + 1;
    if (q == 2875)
        q = kFirstUserCommand;
    // The new-marker command is not a marker's own.
    if (q == kNewUserMarkerCommand)
        ++q;
    subtype = u;
    messageId = q;
    return 1;
}

// Resolves the menu command to a catalogue row, applies the lights rules, then inserts a log row
// or rewrites the one behind `selected`. The database stays open from the lookup to the commit.
int CMarkerCommands::PlaceMarker(int messageId, int timeMs, CKXLabel* selected) {
    m_refusal.clear();
    if (OpenDb() != 1)
        return Refuse("ANALYSIS_EDIT_NOT_STORED", kWarning);
    CStudyDatabase& db = m_sources.view.context->m_db;
    std::vector<TechnicianMarkerRow> catalogue;
    db.SelectTechnicianMarkers(StudyDb::Analysis, "SELECT * FROM TechnicianMarkerTable WHERE MessageID = ?",
                               {messageId}, catalogue);
    // An unknown command is only logged; the user gets no message and LastRefusal stays empty.
    if (catalogue.empty()) {
        db.CloseAnalysisDb();
        QEL_LOG_INFO("No technician marker has the menu command %d", messageId);
        return 0;
    }
    const int mainType = Number(catalogue.front().EventType_Number);
    const int subtype = Number(catalogue.front().EventType_SubtypeNumber);
    const int markerType = Number(catalogue.front().MarkerType);

    // Gives the log row with the lowest id for a sub-type and leaves `found` untouched when there
    // is none.
    auto firstOf = [&db](int s, TechnicianMarkerLogRow& found) {
        std::vector<TechnicianMarkerLogRow> rows;
        db.SelectTechnicianMarkerLog(
            "SELECT * FROM TechnicianMarkerLogTable WHERE TechnicianMarkerLogSubtypeNum = ? "
            "ORDER BY TechnicianMarkerLogID",
            {s}, rows);
        if (rows.empty())
            return false;
        found = rows.front();
        return true;
    };
    TechnicianMarkerLogRow other;
    std::string refusal;
    // One lights-on at most, and not before lights-off. With lights-off at 60000 ms, a lights-on
    // at 59999 is refused and one at 60000 passes.
    if (subtype == kLightsOn) {
        if (firstOf(kLightsOn, other))
            refusal = "ANALYSIS_LIGHT_ON_EXIST";
        else if (firstOf(kLightsOff, other) && timeMs < other.TechnicianMarkerLogTime)
            refusal = "ANALYSIS_LIGHT_OFF_MUST_BEFORE_LIGHT_ON";
    } else if (subtype == kLightsOff) {
        // The same rule from the other side: with lights-on at 60000 ms, a lights-off at 60001 is
        // refused and one at 60000 passes.
        if (firstOf(kLightsOff, other))
            refusal = "ANALYSIS_LIGHT_OFF_EXIST";
        else if (firstOf(kLightsOn, other) && other.TechnicianMarkerLogTime < timeMs)
            refusal = "ANALYSIS_LIGHT_OFF_MUST_BEFORE_LIGHT_ON";
    }
    if (!refusal.empty()) {
        db.CloseAnalysisDb();
        return Refuse(refusal, kTips);
    }

    int ok = db.BeginTransaction();
    long long id = 0;
    // The new id is the highest one plus 1, read inside the transaction. A transaction that did
    // not begin leaves maxId at -1, which skips the insert and sets ok to 0. 1LL makes the sum
    // 64-bit, so it cannot overflow an int.
    if (selected == nullptr) {
        const int maxId =
            ok == 1 ? db.QueryInt("SELECT MAX(TechnicianMarkerLogID) FROM TechnicianMarkerLogTable") : -1;
        id = maxId + 1LL;
        ok = maxId >= 0 ? db.ExecuteSql(
                              "INSERT INTO TechnicianMarkerLogTable (TechnicianMarkerLogID, "
                              "TechnicianMarkerLogTime, TechnicianMarkerLogSubtypeNum, "
                              "TechnicianMarkerLogMarkerType, BioCalibrationStatus) VALUES (?, ?, ?, ?, -1)",
                              {id, timeMs, subtype, markerType})
                        : 0;
    } else if (ok == 1) {
        id = selected->GetID();
        ok = db.ExecuteSql("UPDATE TechnicianMarkerLogTable SET TechnicianMarkerLogTime = ?, "
                           "TechnicianMarkerLogSubtypeNum = ?, TechnicianMarkerLogMarkerType = ?, "
                           "BioCalibrationStatus = -1 WHERE TechnicianMarkerLogID = ?",
                           {timeMs, subtype, markerType, id});
    }
    ok = Commit(db, ok);
    db.CloseAnalysisDb();
    if (ok != 1)
        return Refuse("ANALYSIS_EDIT_NOT_STORED", kWarning);

    // Main type above the low byte, sub-type in it: 9 and 101 give 2304 + 101 = 2405.
    // CMyKXHandler::LabelMenu splits a label's type the same way.
    const auto type = static_cast<unsigned>((mainType << 8) | (subtype & 0xFF));
    if (Curve::CKXContainer* container = m_sources.view.container) {
        if (selected == nullptr) {
            container->EnableLabel(1);
            container->AddLabel(timeMs, type, static_cast<unsigned>(id));
        } else {
            selected->SetType(type);
        }
    }
    MarkersChanged();
    return 1;
}

// Writes the new catalogue row and its first log row in one transaction, so neither is kept
// without the other.
int CMarkerCommands::AddUserMarker(const std::string& text, int timeMs) {
    m_refusal.clear();
    const std::string name = Trimmed(text);
    if (name.empty())
        return Refuse("ANALYSIS_TECHNICIAN_MARKER_CAN_NOT_BE_EMPTY", kWarning);
    int subtype = -1;
    int command = -1;
    if (NextUserMarkerIds(subtype, command) != 1)
        return 0;
    if (OpenDb() != 1)
        return Refuse("ANALYSIS_EDIT_NOT_STORED", kWarning);
    CStudyDatabase& db = m_sources.view.context->m_db;
    int ok = db.BeginTransaction();
    if (ok == 1)
        ok = db.ExecuteSql(
            "INSERT INTO TechnicianMarkerTable (EventType_Type, EventType_Number, EventType_Subtype, "
            "EventType_SubtypeNumber, EventType_SubtypeLabelIni, EventType_SubtypeLabel, MessageID, "
            "MarkerType, EventType_SubtypeColor, Property) "
            "VALUES ('TechnicianMarkerEvent', ?, 'Usermarker', ?, '', ?, ?, ?, 500, 4)",
            {kUserMarkerMainType, subtype, name, command, kUserMarkerType});
    // A failed catalogue insert leaves maxId at -1, so the log insert is skipped and Commit rolls
    // back.
    const int maxId =
        ok == 1 ? db.QueryInt("SELECT MAX(TechnicianMarkerLogID) FROM TechnicianMarkerLogTable") : -1;
    const long long id = maxId + 1LL;
    ok = maxId >= 0
             ? db.ExecuteSql("INSERT INTO TechnicianMarkerLogTable (TechnicianMarkerLogID, "
                             "TechnicianMarkerLogTime, TechnicianMarkerLogSubtypeNum, "
                             "TechnicianMarkerLogMarkerType, BioCalibrationStatus) VALUES (?, ?, ?, ?, -1)",
                             {id, timeMs, subtype, kUserMarkerType})
             : 0;
    ok = Commit(db, ok);
    db.CloseAnalysisDb();
    if (ok != 1)
        return Refuse("ANALYSIS_EDIT_NOT_STORED", kWarning);
    // Sub-type 156 gives 2304 | 156 = 2460. The name is set for this type before the label that
    // uses it is added.
    const auto type = static_cast<unsigned>((kUserMarkerMainType << 8) | subtype);
    if (Curve::CKXContainer* container = m_sources.view.container) {
        container->SetElementAttr(type, 255, name);
        container->AddLabel(timeMs, type, static_cast<unsigned>(id));
    }
    MarkersChanged();
    return 1;
}

int CMarkerCommands::DeleteMarker(CKXLabel* selected) {
    m_refusal.clear();
    if (selected == nullptr)
        return 0;
    if (OpenDb() != 1)
        return Refuse("ANALYSIS_EDIT_NOT_STORED", kWarning);
    CStudyDatabase& db = m_sources.view.context->m_db;
    // Id and type are copied first, so nothing is read from `selected` once RemoveLabel has run.
    const unsigned id = selected->GetID();
    const unsigned type = selected->GetType();
    int ok = db.BeginTransaction();
    if (ok == 1)
        ok = db.ExecuteSql("DELETE FROM TechnicianMarkerLogTable WHERE TechnicianMarkerLogID = ?", {id});
    // For a marker of another type this matches no row, which SQL does not treat as an error, so
    // just the log row goes.
    if (ok == 1)
        ok = db.ExecuteSql("DELETE FROM TechnicianMarkerTable WHERE EventType_Number = ? AND "
                           "EventType_SubtypeNumber = ? AND MarkerType = ?",
                           {type >> 8, type & 0xFF, kUserMarkerType});
    ok = Commit(db, ok);
    db.CloseAnalysisDb();
    if (ok != 1)
        return Refuse("ANALYSIS_EDIT_NOT_STORED", kWarning);
    if (m_sources.view.container != nullptr)
        m_sources.view.container->RemoveLabel(id);
    MarkersChanged();
    return 1;
}

int CMarkerCommands::LabelChange(CKXLabel* label, const CKXLabel& before) {
    m_refusal.clear();
    if (label == nullptr || OpenDb() != 1)
        return Refuse("ANALYSIS_EDIT_NOT_STORED", kWarning);
    CStudyDatabase& db = m_sources.view.context->m_db;
    int ok = db.BeginTransaction();
    // An UPDATE that matches no row still succeeds in SQL, so the row is counted first and any
    // count but 1 becomes a refusal. The row is found by the id from before the move; only the
    // time comes from the moved label.
    const int rows = ok == 1 ? db.QueryInt("SELECT COUNT(*) FROM TechnicianMarkerLogTable WHERE "
                                           "TechnicianMarkerLogID = ?",
                                           {before.GetID()})
                             : -1;
    ok = rows == 1 ? db.ExecuteSql("UPDATE TechnicianMarkerLogTable SET TechnicianMarkerLogTime = ? WHERE "
                                   "TechnicianMarkerLogID = ?",
                                   {label->GetTime(), before.GetID()})
                   : 0;
    ok = Commit(db, ok);
    db.CloseAnalysisDb();
    if (ok != 1)
        return Refuse("ANALYSIS_EDIT_NOT_STORED", kWarning);
    MarkersChanged();
    return 1;
}

} // namespace QEL::VY7::Analysis::View
