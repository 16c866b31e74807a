#pragma once
// The messages of the study choice, each written once: the case list, the
// analysis dialog and the name check take them from here, and the dialogs
// compose their texts here.

#include "analysis/shell/StudyMessage.h"
#include "analysis/shell/analysisshell_export.h"

#include <string>

namespace QEL::LANGPACK {
class CQelLangPack;
}

namespace QEL::VY7::Analysis {

class ANALYSISSHELL_EXPORT CStudyMessages {
public:
    // OK without a chosen case.
    static StudyMessage NoCaseSelected();
    // The chosen case's recording is damaged (`damage` says how): repair it,
    // moving damaged files aside? (OK, Cancel)
    static StudyMessage CaseRecordingRepairQuestion(const std::string& damage);
    // The repair failed; `reason` says why.
    static StudyMessage CaseRecordingNotRepaired(const std::string& reason);
    // The chosen case's files are missing or damaged beyond repair: delete the
    // study with its recording files, personal database and analyses? (OK, Cancel)
    static StudyMessage CaseDeleteQuestion();
    // The chosen case's night is being recorded: it is neither opened nor deleted.
    static StudyMessage CaseBeingRecorded();
    // The chosen case's lock file cannot be read by this user (`why` names it):
    // whether its night is being recorded cannot be told, so it is neither
    // opened nor deleted.
    static StudyMessage CaseLockUnreadable(const std::string& why);
    // The chosen case's folder lies in another data folder (`where` names it):
    // it is neither opened nor deleted.
    static StudyMessage CaseInAnotherDataFolder(const std::string& where);
    // Cases left out of the list because a database of theirs is no plain
    // file with one name (`cases`: one line each, the case and the file named).
    static StudyMessage CasesLeftOut(const std::string& cases);
    // The chosen case's personal database is no plain file with one name
    // (`why` names the file): it is neither opened nor deleted.
    static StudyMessage CaseDatabaseRefused(const std::string& why);
    // The chosen analysis's database is no plain file with one name (`why`
    // names the file): it is neither opened nor deleted.
    static StudyMessage AnalysisDatabaseRefused(const std::string& why);
    // OK in the analysis dialog without a chosen analysis.
    static StudyMessage NoAnalysisSelected();
    // The chosen analysis's database is missing: delete the analysis with its folder? (OK, Cancel)
    static StudyMessage AnalysisDataIsBad();
    // The chosen analysis's folder is no folder of the record (a link, a path
    // that cannot be followed): it is neither opened nor deleted.
    static StudyMessage AnalysisNotOpened();
    // What the recording of the opened study lacks (`shortfalls`, one line each),
    // told before the study opens with what is really there.
    static StudyMessage RecordingIncomplete(const std::string& shortfalls);
    // A new analysis without the recording chosen.
    static StudyMessage NoRecordingSelected();
    // Name refusals of the new-analysis name dialog.
    static StudyMessage NameHasIllegalCharacter();
    static StudyMessage NameIsBlank();
    static StudyMessage NameExists(const std::string& name);
    // Failures of the data access, never shown as success.
    static StudyMessage CaseListUnreadable();
    // The deletion failed (`reason` says what could not be removed); the case stays listed.
    static StudyMessage CaseNotDeleted(const std::string& reason);
    // The case is deleted from the list, but files of it could not be removed
    // yet (`reason` names them); they are removed again later.
    static StudyMessage CaseDeleteUnfinished(const std::string& reason);
    // Files of deleted cases that the case list could not remove (or folders
    // it could not put back), one line each.
    static StudyMessage DeletionsUnfinished(const std::string& lines);
    static StudyMessage AnalysisListUnreadable();
    // `reason`, when given, says what stays.
    static StudyMessage AnalysisNotDeleted(const std::string& reason = {});
    static StudyMessage AnalysisNotCreated();

    // The whole text of a message in the loaded language.
    static std::string Text(const StudyMessage& message, const QEL::LANGPACK::CQelLangPack& lang);
    static std::string Caption(const StudyMessage& message, const QEL::LANGPACK::CQelLangPack& lang);
};

} // namespace QEL::VY7::Analysis
