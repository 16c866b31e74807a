/*
 * Drops wave selection rows whose channel is not in the set given to the constructor, then marks a
 * remaining row as current where its event type needs one. The three checks share RunCheck, which
 * opens the database, starts the transaction and calls the check's lambda; the lambda's result
 * decides between commit and rollback. Inside a lambda the rows are read first, then the deletes
 * run, then the update sets the flags, because the update picks from what the deletes left. The
 * checks work on separate tables and can run in any order.
 */
#include "analysis/shell/CSelectionChecks.h"

#include "analysis/shell/CNumericText.h"
#include "analysis/shell/CStudyDatabase.h"

#include "platform/log/CQelLog.h"
#include "studystore/CCharacteristicWaveSelectDao.h"
#include "studystore/CEventWaveSelectDao.h"

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace QEL::VY7::Analysis {

namespace fs = std::filesystem;
using Entity::CharacteristicWaveSelect;

namespace {

// Bound as EventTypeNumber in each sleep staging statement, so rows of other event types in that
// table stay as they are.
constexpr int kSleepStageEvent = 2;
// The two EventTypeSubNumber values the characteristic wave check handles; rows with another value
// are skipped there.
constexpr int kKComplex = 1;
constexpr int kSpindle = 2;

// Opens the analysis database, runs `body` in one transaction when `table`
// exists, and closes the database again.
int RunCheck(CStudyDatabase& db, const fs::path& folder, const char* table, const char* purpose,
             const std::function<bool()>& body) {
    if (!db.OpenAnalysisDb(folder)) {
        QEL_LOG_ERROR("%s: the analysis database cannot be opened", purpose);
        return 0;
    }
    // Starts as success because a missing table means there is nothing to fit: the function then
    // reports 1 without beginning a transaction.
    int result = 1;
    if (db.IsTableExist(StudyDb::Analysis, table)) {
        // The short circuit keeps the body from running outside a transaction. A body that returns
        // false after some of its deletes has them undone by the rollback.
        if (!db.BeginTransaction() || !body()) {
            db.RollbackTransaction();
            QEL_LOG_ERROR("%s failed; the selection is unchanged", purpose);
            result = 0;
        } else if (!db.CommitTransaction()) {
            QEL_LOG_ERROR("%s could not be committed; the selection is unchanged", purpose);
            result = 0;
        }
    }
    // Reached after success, failure and a missing table alike, so no path leaves the database
    // open once it was opened above.
    db.CloseAnalysisDb();
    return result;
}

} // namespace

CSelectionChecks::CSelectionChecks(CStudyDatabase& db, fs::path analysisFolder,
                                   std::set<std::uint32_t> present, bool recordingOpen)
    : m_db(db), m_analysisFolder(std::move(analysisFolder)), m_present(std::move(present)),
      m_recordingOpen(recordingOpen) {}

bool CSelectionChecks::IsPresent(int channel) const {
    // The sign is tested before the cast, since -1 would otherwise turn into 4294967295 and be
    // looked up as a channel code.
    return channel >= 0 && m_present.count(static_cast<std::uint32_t>(channel)) != 0;
}

// The current main channel of sleep staging stays when the recording has it;
// else the main channels the recording lacks go and the smallest remaining
// main channel becomes current.
int CSelectionChecks::CheckSleepStageWaveSelection() {
    // Without a readable recording the channel set does not tell what was recorded, so going on
    // could delete rows of channels that do exist.
    if (!m_recordingOpen)
        return 1;
    return RunCheck(m_db, m_analysisFolder, "SleepStageToWaveNumber", "CheckSleepStageWaveSelection", [&] {
        std::vector<EventWaveSelectionRow> rows;
        if (!m_db.SelectEventWaveSelection("SELECT * FROM SleepStageToWaveNumber WHERE EventTypeNumber = ?1 "
                                           "AND MainWaveFlag = 1 ORDER BY CurrentMainWaveFlag DESC",
                                           {kSleepStageEvent}, rows))
            return false;
        // The descending order brings rows flagged current first. Example: channel 5 is current
        // but missing, 7 and 9 are present with flag 0. Row 5 is deleted, 7 and 9 are passed over,
        // and the update below makes 7 current. Had 5 been present, the first pass would have
        // returned true with nothing changed.
        for (const EventWaveSelectionRow& row : rows) {
            const int channel = CNumericText::LeadingInt(row.WaveNameNumber);
            if (IsPresent(channel)) {
                if (CNumericText::LeadingInt(row.CurrentMainWaveFlag) == 1)
                    return true;
                continue;
            }
            if (!m_db.ExecuteSql("DELETE FROM SleepStageToWaveNumber WHERE EventTypeNumber = ?1 "
                                 "AND WaveNameNumber = ?2",
                                 {kSleepStageEvent, channel}))
                return false;
        }
        // Reached only when no present main channel had its flag at 1, so there is no older
        // current flag to clear. If no main row is left, MIN gives NULL, which equals nothing, and
        // the update matches no row.
        return m_db.ExecuteSql(
                   "UPDATE SleepStageToWaveNumber SET CurrentMainWaveFlag = 1, CurrentAnalysedMainWaveFlag = "
                   "1 "
                   "WHERE EventTypeNumber = ?1 AND WaveNameNumber = (SELECT MIN(WaveNameNumber) FROM "
                   "SleepStageToWaveNumber WHERE EventTypeNumber = ?1 AND MainWaveFlag = 1)",
                   {kSleepStageEvent}) == 1;
    });
}

// Per sub-type (K-complex, spindle): rows of missing channels go; a sub-type
// left without a current channel gets its smallest main channel.
int CSelectionChecks::CheckCharacteristicWaveSelection() {
    if (!m_recordingOpen)
        return 1;
    const fs::path file = m_analysisFolder / "SingleAnalysis";
    return RunCheck(
        m_db, m_analysisFolder, "CharacteristicWaveToWaveNumber", "CheckCharacteristicWaveSelection", [&] {
            std::vector<CharacteristicWaveSelect> rows;
            {
                // The braces destroy the DAO, which was given the file path and not m_db, before
                // the first delete runs on m_db.
                DAL::CCharacteristicWaveSelectDao selection(file);
                if (!selection.GetAllChnnelInfo(rows, -1))
                    return false;
            }
            // (event type, sub-type) -> a current row of a present channel was seen
            std::map<std::pair<int, int>, bool> current;
            for (const CharacteristicWaveSelect& row : rows) {
                const int subtype = row.EventTypeSubNumber;
                if (subtype != kKComplex && subtype != kSpindle)
                    continue;
                // The entry is created as false before the channel is tested, so a sub-type whose
                // current row is deleted still gets its turn in the loop below. Example: a missing
                // channel with flag 1 and a present one with flag 0 leave the entry false, and the
                // present one can be promoted.
                bool& seen = current[{row.EventTypeNumber, subtype}];
                if (IsPresent(row.WaveNameNumber)) {
                    seen = seen || row.CurrentMainWaveFlag == 1;
                    continue;
                }
                if (!m_db.ExecuteSql("DELETE FROM CharacteristicWaveToWaveNumber WHERE EventTypeNumber = "
                                     "?1 AND EventTypeSubNumber = ?2 AND WaveNameNumber = ?3",
                                     {row.EventTypeNumber, subtype, row.WaveNameNumber}))
                    return false;
            }
            for (const auto& [key, seen] : current) {
                if (seen)
                    continue;
                // The inner SELECT runs after the deletes, so it chooses among the channels that
                // are left; a sub-type without a main row changes nothing.
                if (!m_db.ExecuteSql(
                        "UPDATE CharacteristicWaveToWaveNumber SET CurrentMainWaveFlag = 1, "
                        "CurrentAnalysedMainWaveFlag = 1 WHERE EventTypeNumber = ?1 AND "
                        "EventTypeSubNumber = ?2 AND WaveNameNumber = (SELECT MIN(WaveNameNumber) "
                        "FROM CharacteristicWaveToWaveNumber WHERE EventTypeNumber = ?1 AND "
                        "EventTypeSubNumber = ?2 AND MainWaveFlag = 1)",
                        {key.first, key.second}))
                    return false;
            }
            return true;
        });
}

// Rows of missing channels go; then, for every event type, the channel of
// its current main row (the last one of the table when several are
// current), or of its last row when none is, gets both current flags.
int CSelectionChecks::CheckEventWaveSelection() {
    if (!m_recordingOpen)
        return 1;
    const fs::path file = m_analysisFolder / "SingleAnalysis";
    return RunCheck(
        m_db, m_analysisFolder, "EventTypeNumberToWaveNumberTable", "CheckEventWaveSelection", [&] {
            std::vector<CharacteristicWaveSelect> rows;
            {
                DAL::CEventWaveSelectDao selection(file);
                if (!selection.GetWaveSelectInfo(-1, rows))
                    return false;
            }
            for (const CharacteristicWaveSelect& row : rows) {
                if (IsPresent(row.WaveNameNumber))
                    continue;
                if (!m_db.ExecuteSql(
                        "DELETE FROM EventTypeNumberToWaveNumberTable WHERE EventTypeNumber = ?1 AND "
                        "WaveNameNumber = ?2",
                        {row.EventTypeNumber, row.WaveNameNumber}))
                    return false;
            }
            std::vector<EventWaveSelectionRow> chosen;
            // Runs on m_db, the connection that did the deletes, and so sees their result before
            // the commit. The inner query picks one rowid per event type. Example: rowids 10 and
            // 11 flagged 1 and 12 flagged 0 give 11; with none flagged, 12 is taken. A type whose
            // rows are all gone yields nothing.
            if (!m_db.SelectEventWaveSelection(
                    "SELECT a.* FROM EventTypeNumberToWaveNumberTable AS a WHERE a.rowid = (SELECT b.rowid "
                    "FROM "
                    "EventTypeNumberToWaveNumberTable AS b WHERE b.EventTypeNumber = a.EventTypeNumber "
                    "ORDER BY b.CurrentMainWaveFlag DESC, b.rowid DESC LIMIT 1)",
                    {}, chosen))
                return false;
            for (const EventWaveSelectionRow& row : chosen) {
                // The row structure is read with LeadingInt so that both keys are bound as
                // integers.
                if (!m_db.ExecuteSql(
                        "UPDATE EventTypeNumberToWaveNumberTable SET CurrentMainWaveFlag = 1, "
                        "CurrentAnalysedMainWaveFlag = 1 WHERE EventTypeNumber = ?1 AND WaveNameNumber = ?2",
                        {CNumericText::LeadingInt(row.EventTypeNumber),
                         CNumericText::LeadingInt(row.WaveNameNumber)}))
                    return false;
            }
            return true;
        });
}

} // namespace QEL::VY7::Analysis
