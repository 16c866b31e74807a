#pragma once
// A multi-line box that refuses typing or pasting past a number of
// characters. Text set with SetText is kept whole, so a stored value that is
// too long shows as it is and the dialog's check refuses it.

#include <QPlainTextEdit>

namespace QEL::VY7::Common {

class CLimitedTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    CLimitedTextEdit(int maxLength, QWidget* parent);

    void SetText(const QString& text);
    QString GetText() const { return toPlainText(); }

private:
    void OnTextChanged();

    int m_maxLength;
    QString m_accepted;
    bool m_setting = false;
};

} // namespace QEL::VY7::Common
