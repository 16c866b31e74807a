#pragma once
// A message box the study choice asks for: the text and caption as language
// keys, the buttons and the icon. The dialogs show it through the suite's
// message box; tests and tools answer it through CIStudyMessageSink.

#include <string>

namespace QEL::VY7::Analysis {

enum class StudyMessageButtons { Ok, OkCancel };
enum class StudyMessageIcon { Information, Error };
enum class StudyMessageAnswer { Ok, Cancel };

struct StudyMessage {
    // The key of the main text; CStudyMessageText composes the whole text.
    std::string textKey;
    std::string captionKey;
    StudyMessageButtons buttons = StudyMessageButtons::Ok;
    StudyMessageIcon icon = StudyMessageIcon::Information;
    // The analysis name the text speaks of ("ANALYSIS_ANALYSIS_NAME"); else empty.
    std::string subject;
    // The language key of what the subject belongs to (a pass of the
    // automatic analysis), shown before it; else empty.
    std::string subjectKey{};
};

} // namespace QEL::VY7::Analysis
