/*
 * Fills StudyMessage records with language pack keys, buttons, an icon and an optional subject,
 * and later turns such a record into the text and caption of a dialog. Small helpers fix the look
 * of each kind: a tip has OK and the information icon, a failure OK and the error icon, a question
 * OK and Cancel with the error icon. No text is looked up while a message is built; Text and
 * Caption do that with the language pack handed to them. Three messages have a layout of their own
 * in Text, which knows them by their text key.
 */
#include "analysis/shell/CStudyMessages.h"

#include "platform/langpack/CQelLangPack.h"

namespace QEL::VY7::Analysis {

namespace {

constexpr const char* kTipsCaption = "RA_Dlg_MessageBox_Title_Tips";
constexpr const char* kErrorCaption = "PublicText_Error";
// NameHasIllegalCharacter and NameExists store these two keys, and Text tests for the same
// constants to choose their layouts. A key changed in only one of the places would fall through to
// the general layout.
constexpr const char* kNameHasIllegalCharacter = "ANALYSIS_ANALYSIS_NAME_HAS_ILLEGAL_CHARACTER";
constexpr const char* kNameExists = "ANALYSIS_ALREADY_EXIST";
// The characters a folder name may not hold, as the message lists them.
constexpr const char* kForbiddenCharacters = "\\ / : * ? \" < > | ";

// Leaves subject and subjectKey at their defaults; a caller that has something to name sets
// subject on the returned message.
StudyMessage Make(const char* textKey, const char* captionKey, StudyMessageButtons buttons,
                  StudyMessageIcon icon) {
    StudyMessage message;
    message.textKey = textKey;
    message.captionKey = captionKey;
    message.buttons = buttons;
    message.icon = icon;
    return message;
}

StudyMessage Tip(const char* textKey) {
    return Make(textKey, kTipsCaption, StudyMessageButtons::Ok, StudyMessageIcon::Information);
}

StudyMessage Failure(const char* textKey) {
    return Make(textKey, kErrorCaption, StudyMessageButtons::Ok, StudyMessageIcon::Error);
}

// A failure whose text names what failed and why.
StudyMessage Failure(const char* textKey, const std::string& subject) {
    StudyMessage message = Failure(textKey);
    message.subject = subject;
    return message;
}

constexpr const char* kRepairQuestion = "ANALYSIS_RECORDING_REPAIR_QUESTION";
constexpr const char* kNotRepaired = "ANALYSIS_RECORDING_NOT_REPAIRED";
constexpr const char* kIncomplete = "ANALYSIS_RECORDING_INCOMPLETE";

// Differs from Failure only in the added Cancel button; caption and icon are those of an error.
StudyMessage Question(const char* textKey) {
    return Make(textKey, kErrorCaption, StudyMessageButtons::OkCancel, StudyMessageIcon::Error);
}

} // namespace

StudyMessage CStudyMessages::NoCaseSelected() {
    return Tip("RA_Dlg_MessageBox_Content_NoSelection");
}

StudyMessage CStudyMessages::CaseRecordingRepairQuestion(const std::string& damage) {
    StudyMessage message = Question(kRepairQuestion);
    message.subject = damage;
    return message;
}

StudyMessage CStudyMessages::CaseRecordingNotRepaired(const std::string& reason) {
    return Failure(kNotRepaired, reason);
}

StudyMessage CStudyMessages::CaseDeleteQuestion() {
    return Question("ANALYSIS_CASE_DELETE_QUESTION");
}

StudyMessage CStudyMessages::CaseBeingRecorded() {
    return Tip("ANALYSIS_CASE_BEING_RECORDED");
}

StudyMessage CStudyMessages::CaseLockUnreadable(const std::string& why) {
    return Failure("ANALYSIS_CASE_LOCK_UNREADABLE", why);
}

StudyMessage CStudyMessages::CaseInAnotherDataFolder(const std::string& where) {
    // Tip has no variant with a subject, so the folder is put in afterwards; Text then shows it on
    // a line of its own.
    StudyMessage message = Tip("ANALYSIS_CASE_IN_ANOTHER_DATA_FOLDER");
    message.subject = where;
    return message;
}

StudyMessage CStudyMessages::CasesLeftOut(const std::string& cases) {
    return Failure("ANALYSIS_CASES_LEFT_OUT", cases);
}

StudyMessage CStudyMessages::CaseDatabaseRefused(const std::string& why) {
    return Failure("ANALYSIS_CASE_DATABASE_REFUSED", why);
}

StudyMessage CStudyMessages::AnalysisDatabaseRefused(const std::string& why) {
    return Failure("ANALYSIS_ANALYSIS_DATABASE_REFUSED", why);
}

StudyMessage CStudyMessages::NoAnalysisSelected() {
    // Calls Make directly because this caption has a key other than the one Tip puts in.
    return Make("ANALYSIS_SELECT_DATA_NEED_TO_ANALYZE", "MD_Dlg_MessageBox_Title_Tips",
                StudyMessageButtons::Ok, StudyMessageIcon::Information);
}

StudyMessage CStudyMessages::AnalysisDataIsBad() {
    return Question("ANALYSIS_ANALYSIS_DELETE_QUESTION");
}

StudyMessage CStudyMessages::RecordingIncomplete(const std::string& shortfalls) {
    StudyMessage message =
        Make(kIncomplete, kTipsCaption, StudyMessageButtons::Ok, StudyMessageIcon::Information);
    message.subject = shortfalls;
    return message;
}

StudyMessage CStudyMessages::NoRecordingSelected() {
    return Tip("ANALYSIS_PLEASE_CHOOSED_RAW_DATA");
}

StudyMessage CStudyMessages::NameHasIllegalCharacter() {
    return Tip(kNameHasIllegalCharacter);
}

StudyMessage CStudyMessages::NameIsBlank() {
    return Tip("ANALYSIS_ANALYSIS_NAME_CAN_NOT_BE_SPACE");
}

StudyMessage CStudyMessages::NameExists(const std::string& name) {
    StudyMessage message = Tip(kNameExists);
    message.subject = name;
    return message;
}

StudyMessage CStudyMessages::CaseListUnreadable() {
    return Failure("ANALYSIS_CASE_LIST_READ_FAILED");
}

StudyMessage CStudyMessages::CaseNotDeleted(const std::string& reason) {
    return Failure("ANALYSIS_CASE_DELETE_FAILED", reason);
}

StudyMessage CStudyMessages::CaseDeleteUnfinished(const std::string& reason) {
    return Failure("ANALYSIS_CASE_DELETE_UNFINISHED", reason);
}

StudyMessage CStudyMessages::DeletionsUnfinished(const std::string& lines) {
    return Failure("ANALYSIS_CASE_DELETIONS_UNFINISHED", lines);
}

StudyMessage CStudyMessages::AnalysisListUnreadable() {
    return Failure("ANALYSIS_ANALYSIS_LIST_READ_FAILED");
}

// With the default empty reason the subject stays empty, and Text gives the failure line alone.
StudyMessage CStudyMessages::AnalysisNotDeleted(const std::string& reason) {
    return Failure("ANALYSIS_ANALYSIS_DELETE_FAILED", reason);
}

StudyMessage CStudyMessages::AnalysisNotOpened() {
    return Failure("ANALYSIS_ANALYSIS_NOT_OPENED");
}

StudyMessage CStudyMessages::AnalysisNotCreated() {
    return Failure("ANALYSIS_NEW_ANALYSIS_FAILED");
}

// The layouts for single messages are tested first. A name clash or a repair question has a
// subject too, so the general subject branch would otherwise take it and merely put the subject
// below the text.
std::string CStudyMessages::Text(const StudyMessage& message, const QEL::LANGPACK::CQelLangPack& lang) {
    // The list of characters stands between the refusal and the request for another name; it comes
    // from this code, not from the language pack.
    if (message.textKey == kNameHasIllegalCharacter)
        return lang["ANALYSIS_ANALYSIS_NAME_HAS_ILLEGAL_CHARACTER"] + ":" + "\n\r" + kForbiddenCharacters +
               "\n\r" + lang["ANALYSIS_ANALYSIS_NAME_REENTER"];
    // The name goes inside the sentence: for Night1 the result is the label, a blank, Night1, a
    // blank and the words of kNameExists.
    if (message.textKey == kNameExists)
        return lang["ANALYSIS_ANALYSIS_NAME"] + " " + message.subject + " " + lang["ANALYSIS_ALREADY_EXIST"];
    // Here the message's own text comes last: first the damage heading, then the subject, a blank
    // line and the question.
    if (message.textKey == kRepairQuestion)
        return lang["ANALYSIS_RECORDING_DAMAGED"] + "\n" + message.subject + "\n\n" + lang[kRepairQuestion];
    // What the message speaks of (a reason, a channel) on the line below.
    if (!message.subjectKey.empty())
        return lang[message.textKey] + "\n" + lang[message.subjectKey] +
               (message.subject.empty() ? "" : ": " + message.subject);
    if (!message.subject.empty())
        return lang[message.textKey] + "\n" + message.subject;
    return lang[message.textKey];
}

std::string CStudyMessages::Caption(const StudyMessage& message, const QEL::LANGPACK::CQelLangPack& lang) {
    return lang[message.captionKey];
}

} // namespace QEL::VY7::Analysis
