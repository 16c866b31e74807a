/*
 * Looks up the sleep stage of a shortcut key and changes the sub-type of a respiratory event. Both
 * methods return a neutral result without a study context, then open the analysis database for
 * their own statements and close it before they judge the outcome. Retyping stores the change
 * first; the event in memory and the notice sink follow only after the update succeeded, so the
 * screen does not run ahead of the table.
 */
#include "analysis/view/CViewKeys.h"

#include "analysis/view/CViewRules.h"

#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/AnalysisMessages.h"
#include "analysis/shell/CStudyDatabase.h"
#include "curve/CKXEvent.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace QEL::VY7::Analysis::View {

using Curve::Element::CKXEvent;

StageShortcut CViewKeys::StageOfKey(const std::string& key) {
    StageShortcut found;
    AnalysisContext* context = m_sources.view.context;
    if (context == nullptr || key.empty())
        return found;
    std::string lower = key;
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    CStudyDatabase& db = context->m_db;
    if (!db.OpenAnalysisDb(AnalysisFolderOf(*context)))
        return found;
    std::vector<SleepStageTypeRow> rows;
    if (context->m_nAdultMarker == 0)
        db.SelectSleepStageTypes(StudyDb::Analysis,
                                 "SELECT * FROM SleepStageTypeTable WHERE SleepType_SubtypeShortCutKey = ?1 "
                                 "AND AdultMarker = 0",
                                 {lower}, rows);
    else
        db.SelectSleepStageTypes(StudyDb::Analysis,
                                 "SELECT * FROM SleepStageTypeTable WHERE SleepType_SubtypeShortCutKey = ?1",
                                 {lower}, rows);
    db.CloseAnalysisDb();
    if (rows.size() == 1) {
        found.stageCode = std::atoi(rows.front().SleepType_SubtypeNumber.c_str());
        found.markerType = std::atoi(rows.front().MarkerType.c_str());
    }
    return found;
}

int CViewKeys::RetypeByKey(CKXEvent* event, char key) {
    AnalysisContext* context = m_sources.view.context;
    if (event == nullptr || context == nullptr)
        return 0;
    // The main type sits in bits 8 to 15 and the sub-type in the low byte, so 0x0502 is main type
    // 5, sub-type 2.
    if (static_cast<int>((event->GetType() >> 8) & 0xFF) != kRespiratoryType)
        return 0;
    const int subtype = ViewRules::RespiratorySubtypeOfKey(key);
    if (subtype < 0)
        return 0;
    CStudyDatabase& db = context->m_db;
    if (!db.OpenAnalysisDb(AnalysisFolderOf(*context)))
        return 0;
    // A count of 0 makes ok 0, which skips the update and ends in the return below with the event
    // untouched.
    int ok = db.QueryInt("SELECT COUNT(*) FROM EventTypeToEventSubtype WHERE EventType_Number = ?1 AND "
                         "EventType_SubtypeNumber = ?2",
                         {kRespiratoryType, subtype}) > 0;
    if (ok)
        ok = db.ExecuteSql("UPDATE EventsLogTable SET EventsLog_EventSubtypeNum = ?1 WHERE ID = ?2",
                           {subtype, event->GetID()});
    // Closed before the result is tested, so the failing path does not leave the database open.
    db.CloseAnalysisDb();
    if (!ok)
        return 0;
    // The shift binds tighter than the or: for C this is 5 << 8 | 2, which is 0x0502.
    event->SetType(static_cast<unsigned>(kRespiratoryType << 8 | subtype));
    // Without a sink the change still counts as made and 1 is returned.
    if (m_sources.notices != nullptr) {
        ViewNotice notice;
        notice.target = NoticeTarget::EventPane;
        notice.message = UWM_RELOAD_EVENT_LISTS;
        m_sources.notices->Notify(notice);
    }
    return 1;
}

} // namespace QEL::VY7::Analysis::View
