#pragma once
// What a patient dialog's single-line box accepts while the user types: at
// most `maxLength` characters, and only the characters listed (any when the
// list is empty). Texts the dialog sets itself are not cut, so a stored value
// that breaks a limit is shown whole and refused by the check.

#include <QString>
#include <QValidator>

namespace QEL::VY7::Common {

class CFieldValidator : public QValidator {
    Q_OBJECT
public:
    CFieldValidator(int maxLength, const QString& accepted, QObject* parent);

    State validate(QString& input, int& position) const override;

private:
    int m_maxLength;
    QString m_accepted;
};

} // namespace QEL::VY7::Common
