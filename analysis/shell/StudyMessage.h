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
};

} // namespace QEL::VY7::Analysis
