#pragma once
// Where the study choice's logic asks its questions and shows its messages:
// the dialogs answer through the suite's message box, tests and tools answer
// directly. Called on the thread that runs the logic.

#include "analysis/shell/StudyMessage.h"

namespace QEL::VY7::Analysis {

class CIStudyMessageSink {
public:
    virtual ~CIStudyMessageSink() = default;
    // Shows the message and returns the button pressed (Ok for an Ok-only box).
    virtual StudyMessageAnswer Ask(const StudyMessage& message) = 0;
};

} // namespace QEL::VY7::Analysis
