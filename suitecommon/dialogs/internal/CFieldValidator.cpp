/*
 * Answers Invalid or Acceptable and never Intermediate, so a line edit refuses the offending
 * keystroke outright. Length counts UTF-16 units, and empty input is acceptable.
 */
#include "suitecommon/dialogs/internal/CFieldValidator.h"

namespace QEL::VY7::Common {

CFieldValidator::CFieldValidator(int maxLength, const QString& accepted, QObject* parent)
    : QValidator(parent), m_maxLength(maxLength), m_accepted(accepted) {}

QValidator::State CFieldValidator::validate(QString& input, int&) const {
    if (input.size() > m_maxLength)
        return Invalid;
    if (!m_accepted.isEmpty()) {
        for (const QChar c : input) {
            if (!m_accepted.contains(c))
                return Invalid;
        }
    }
    return Acceptable;
}

} // namespace QEL::VY7::Common
