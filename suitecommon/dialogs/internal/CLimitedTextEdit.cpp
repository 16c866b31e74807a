/*
 * Enforces the limit after the edit has happened: each textChanged either records the new text in
 * m_accepted or puts the last accepted text back.
 */
#include "suitecommon/dialogs/internal/CLimitedTextEdit.h"

#include <QSignalBlocker>
#include <QTextCursor>

#include <algorithm>

namespace QEL::VY7::Common {

CLimitedTextEdit::CLimitedTextEdit(int maxLength, QWidget* parent)
    : QPlainTextEdit(parent), m_maxLength(maxLength) {
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, &CLimitedTextEdit::OnTextChanged);
}

void CLimitedTextEdit::SetText(const QString& text) {
    // Keeps OnTextChanged from judging the text that setPlainText reports while m_accepted still
    // holds the old one.
    m_setting = true;
    setPlainText(text);
    m_accepted = text;
    m_setting = false;
}

void CLimitedTextEdit::OnTextChanged() {
    if (m_setting)
        return;
    const QString text = toPlainText();
    // Shortening is always allowed, also below a stored over-long text.
    if (text.size() <= m_maxLength || text.size() <= m_accepted.size()) {
        m_accepted = text;
        return;
    }
    const int position =
        std::min(static_cast<int>(textCursor().position()), static_cast<int>(m_accepted.size()));
    const int added = static_cast<int>(text.size() - m_accepted.size());
    const QSignalBlocker blocker(this);
    m_setting = true;
    setPlainText(m_accepted);
    m_setting = false;
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::max(0, std::min(position - added, static_cast<int>(m_accepted.size()))));
    setTextCursor(cursor);
}

} // namespace QEL::VY7::Common
