#pragma once
// A message sink that answers from a script and remembers every message
// asked, as the dialogs' message boxes would be answered by a user.

#include "analysis/shell/CIStudyMessageSink.h"

#include <deque>
#include <string>
#include <vector>

class ScriptedSink : public QEL::VY7::Analysis::CIStudyMessageSink {
public:
    using Answer = QEL::VY7::Analysis::StudyMessageAnswer;

    // Answers given in turn; Cancel once the script is used up.
    explicit ScriptedSink(std::deque<Answer> answers = {}) : m_answers(std::move(answers)) {}

    Answer Ask(const QEL::VY7::Analysis::StudyMessage& message) override {
        m_asked.push_back(message);
        if (m_answers.empty())
            return Answer::Cancel;
        const Answer answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }

    const std::vector<QEL::VY7::Analysis::StudyMessage>& Asked() const { return m_asked; }
    // The text keys asked, in order.
    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        for (const auto& message : m_asked)
            keys.push_back(message.textKey);
        return keys;
    }

private:
    std::deque<Answer> m_answers;
    std::vector<QEL::VY7::Analysis::StudyMessage> m_asked;
};
