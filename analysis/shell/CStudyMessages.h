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
    // The chosen case's recording or personal database is missing: delete it? (OK, Cancel)
    static StudyMessage CaseDataIsBad();
    // OK in the analysis dialog without a chosen analysis.
    static StudyMessage NoAnalysisSelected();
    // The chosen analysis's database is missing: delete it? (OK, Cancel)
    static StudyMessage AnalysisDataIsBad();
    // A new analysis without the recording chosen.
    static StudyMessage NoRecordingSelected();
    // Name refusals of the new-analysis name dialog.
    static StudyMessage NameHasIllegalCharacter();
    static StudyMessage NameIsBlank();
    static StudyMessage NameExists(const std::string& name);
    // Failures of the data access, never shown as success.
    static StudyMessage CaseListUnreadable();
    static StudyMessage CaseNotDeleted();
    static StudyMessage AnalysisListUnreadable();
    static StudyMessage AnalysisNotDeleted();
    static StudyMessage AnalysisNotCreated();

    // The whole text of a message in the loaded language.
    static std::string Text(const StudyMessage& message, const QEL::LANGPACK::CQelLangPack& lang);
    static std::string Caption(const StudyMessage& message, const QEL::LANGPACK::CQelLangPack& lang);
};

} // namespace QEL::VY7::Analysis
