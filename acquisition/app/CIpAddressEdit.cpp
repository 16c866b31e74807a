/*
 * Edits an IPv4 address in four line edits and converts it from and to dotted text. SetAddress
 * checks the whole text before it touches a field, so a bad address blanks all four and never
 * fills just some of them.
 */
#include "acquisition/app/CIpAddressEdit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>

#include <sstream>

namespace QEL::DAq {

CIpAddressEdit::CIpAddressEdit(bool allowBlank, QWidget* parent) : QWidget(parent), m_allowBlank(allowBlank) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (i > 0)
            layout->addWidget(new QLabel(QStringLiteral("."), this));
        auto* field = new QLineEdit(this);
        field->setMaxLength(3);
        field->setValidator(new QIntValidator(0, 255, field));
        field->setAlignment(Qt::AlignCenter);
        field->setFixedWidth(34);
        field->setObjectName(QStringLiteral("ipField%1").arg(i));
        // textEdited comes from typing only, not from setText, so SetAddress emits no
        // fieldChanged.
        connect(field, &QLineEdit::textEdited, this, [this] { Q_EMIT fieldChanged(); });
        layout->addWidget(field);
        m_fields[i] = field;
    }
    layout->addStretch(1);
}

std::string CIpAddressEdit::GetAddress() const {
    bool blank = true;
    for (const QLineEdit* field : m_fields)
        blank = blank && field->text().trimmed().isEmpty();
    if (blank && m_allowBlank)
        return {};
    std::string address;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (i > 0)
            address += '.';
        address += std::to_string(m_fields[i]->text().trimmed().toUInt());
    }
    return address;
}

void CIpAddressEdit::SetAddress(const std::string& address) {
    std::array<QString, 4> parts;
    std::istringstream in(address);
    std::string part;
    std::size_t n = 0;
    bool ok = !address.empty();
    while (ok && std::getline(in, part, '.')) {
        if (n >= parts.size() || part.empty() || part.size() > 3 ||
            part.find_first_not_of("0123456789") != std::string::npos || std::stoi(part) > 255) {
            ok = false;
            break;
        }
        parts[n++] = QString::number(std::stoi(part));
    }
    ok = ok && n == parts.size();
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        m_fields[i]->setText(ok ? parts[i] : QString());
}

void CIpAddressEdit::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // Set in both directions, because a child disabled by its own setEnabled(false) does not
        // come back with its parent.
        for (QLineEdit* field : m_fields)
            field->setEnabled(isEnabled());
    }
}

} // namespace QEL::DAq
