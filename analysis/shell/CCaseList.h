#pragma once
// The logic behind the case dialog: every recorded case of the system
// database, repaired and trimmed once, listed by whether it has been
// analysed, and the OK that chooses a case whose recording and personal
// database are there. A case whose recording lacks its time index is offered
// the recording store's repair first (files moved aside, nothing deleted);
// only when the repair is declined or fails, or cannot help, is the user asked
// whether to delete the study with its files. A case whose night is being
// recorded is listed but neither chosen nor deleted (the user is told), and
// its length is not repaired from the part recorded so far; so is a case
// whose row leads into another data folder (a copy's original, see
// CStudyFolder), which is not touched at all. A case whose personal database
// (or its journal, write-ahead log, shared memory) is no plain file with one
// name is left out of the list, and the user is told which and why: another
// user of a shared data root may have put a FIFO or a link there.
//
// The dialog shows Rows() and forwards its check boxes and OK; questions and
// failures go to the message sink. A failed read or deletion is reported to
// the user, never passed off as an empty list or a success.

#include "analysis/shell/CIStudyMessageSink.h"
#include "analysis/shell/analysisshell_export.h"

#include "studystore/entity/Patient.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace QEL::LANGPACK {
class CQelLangPack;
}

namespace QEL::VY7::Common {
class CAppPath;
}

namespace QEL::VY7::Analysis {

// One listed case: its status marks and the texts of the text columns.
struct CaseListRow {
    // Index into CCaseList::Cases().
    std::size_t caseIndex = 0;
    bool analysed = false;
    bool reported = false;
    bool edf = false;
    bool video = false;
    std::string name;
    std::string gender;
    std::string startTime;
    std::string duration;
    std::string medicalRecordNumber;
    std::string watchKeeper;
    std::string protocolName;
    std::string deviceModel;
    std::string dataSource;
    std::string downloadTime;
};

class ANALYSISSHELL_EXPORT CCaseList {
public:
    enum class ChooseResult {
        Chosen,          // the case's files are there (or were repaired); close with OK
        NoSelection,     // told so; stay open
        Kept,            // files missing, the user kept the case
        Deleted,         // files missing, the case is deleted and no longer listed (files that
                         // could not go yet are told, and removed again later)
        DeleteFailed,    // files missing, the deletion failed (told so); still listed
        BeingRecorded,   // its night is being recorded (told so); still listed
        OtherDataFolder, // its folder lies in another data folder (told so); still listed
        DatabaseRefused, // its personal database is no plain file with one name (told so)
    };
    // A case left out of the list, and why.
    struct LeftOutCase {
        std::string guid;
        std::string name;
        // The file named and why it is not taken.
        std::string why;
    };

    // The objects must outlive the list.
    CCaseList(const Common::CAppPath& appPath, CIStudyMessageSink& sink,
              const QEL::LANGPACK::CQelLangPack& lang);

    // Reads, repairs and trims every case once, then lists them. 0 when the
    // cases cannot be read (the user is told); a second call does nothing.
    int Load();
    // The two check boxes: not evaluated, evaluated. Both are ticked at first.
    void SetFilter(bool notEvaluated, bool evaluated);
    const std::vector<CaseListRow>& Rows() const { return m_rows; }
    const std::vector<Entity::Patient>& Cases() const { return m_cases; }
    // The row of a case by GUID; -1 when it is not listed.
    int FindRow(const std::string& guid) const;
    // OK (or a double click) on a row; -1 for none.
    ChooseResult Choose(int row);
    // The chosen case after Chosen; null before. Valid while the list lives.
    const Entity::Patient* GetChosen() const;
    // After BeingRecorded: why, in words (a night being recorded, or a lock
    // file this user cannot read, named).
    const std::string& GetLockProblem() const { return m_lockProblem; }
    // The cases Load left out because a database of theirs cannot be taken.
    const std::vector<LeftOutCase>& LeftOut() const { return m_leftOut; }
    // What deletions that stopped left and Load could not remove or put
    // back, a line each ("{GUID}: the folder and why").
    const std::vector<std::string>& UnfinishedDeletions() const { return m_unfinished; }
    // After DatabaseRefused: the file named and why.
    const std::string& GetDatabaseProblem() const { return m_databaseProblem; }
    // Why the personal database of a record folder cannot be taken (the file
    // named, see Kompex::SQLiteDatabase::WhyNotPlainFiles); empty when it can.
    static std::string RefusedPersonalDb(const std::filesystem::path& recordFolder);

    // A patient row as the program lists and opens its case: its first 2 s
    // left out of start and duration, the start of a recording made here
    // being its download time. The report test aids take it too.
    static void Trim(Entity::Patient& patient);

private:
    void MarkAnalysed(Entity::Patient& patient);
    void RepairDuration(Entity::Patient& patient);
    // Tells the user why a case counted as being recorded is not opened
    // (m_lockProblem holds the lock's words when it cannot be read).
    void TellBeingRecorded(const Entity::Patient& patient, bool lockUnreadable);
    // Offers the repair of the recording; true when it was repaired.
    bool Repair(const Entity::Patient& patient, const std::filesystem::path& recording);
    void List();
    CaseListRow RowOf(std::size_t index) const;
    // The case's personal database; empty when its folder is refused.
    std::filesystem::path PersonalDbOf(const Entity::Patient& patient) const;

    const Common::CAppPath& m_appPath;
    CIStudyMessageSink& m_sink;
    const QEL::LANGPACK::CQelLangPack& m_lang;
    std::vector<Entity::Patient> m_cases;
    std::vector<CaseListRow> m_rows;
    bool m_loaded = false;
    bool m_notEvaluated = true;
    bool m_evaluated = true;
    int m_chosen = -1;
    std::string m_lockProblem;
    std::vector<LeftOutCase> m_leftOut;
    std::vector<std::string> m_unfinished;
    std::string m_databaseProblem;
};

} // namespace QEL::VY7::Analysis
