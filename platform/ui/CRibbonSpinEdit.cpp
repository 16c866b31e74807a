/*
 * Holds the value of a spin element as the text of a read-only line edit, with no numeric copy
 * beside it. Arrow keys call stepBy directly; it parses the text, moves the number by the rules of
 * the kind, formats it and writes it back. valueStepped is emitted from there, so a caller of
 * SetEditText does not set it off.
 */
#include "platform/ui/CRibbonSpinEdit.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace QEL::UI {

CRibbonSpinEdit::CRibbonSpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setKeyboardTracking(false);
    // Typed keys fall through to keyPressEvent, which keeps only the arrows.
    lineEdit()->setReadOnly(true);
    lineEdit()->setText(QStringLiteral("0"));
}

void CRibbonSpinEdit::SetRange(SpinKind kind, double minimum, double maximum, double step) {
    m_kind = kind;
    // Limits given in reverse are swapped, because std::clamp in stepBy needs minimum <= maximum.
    m_minimum = std::min(minimum, maximum);
    m_maximum = std::max(minimum, maximum);
    // A zero or negative step becomes 1, so stepping up can't move the value down.
    m_step = step > 0.0 ? step : 1.0;
}

void CRibbonSpinEdit::SetEditText(const std::string& text) {
    const QString value = QString::fromStdString(text);
    if (lineEdit()->text() == value)
        return;
    lineEdit()->setText(value);
}

std::string CRibbonSpinEdit::GetEditText() const {
    return lineEdit()->text().toStdString();
}

void CRibbonSpinEdit::stepBy(int steps) {
    if (steps == 0)
        return;
    const bool up = steps > 0;
    // Text that doesn't start with a number counts as 0.
    const double value = std::strtod(GetEditText().c_str(), nullptr);
    double next = 0.0;
    if (m_kind == SpinKind::Integer) {
        // With step 5, the text "7.9" and two steps up give 7 + 10 = 17, then the limits apply.
        next = std::clamp(std::trunc(value) + steps * m_step, m_minimum, m_maximum);
    } else if (value <= m_minimum && !up) {
        next = m_minimum;
    } else if (value >= m_maximum && up) {
        next = m_maximum;
    } else {
        // Only the direction of `steps` counts here. With maximum 2.0 and step 0.5, 1.8 goes up to
        // 2.3, and the next step up returns 2.0.
        next = value + (up ? m_step : -m_step);
    }
    const std::string text = Format(next);
    if (text == GetEditText())
        return;
    SetEditText(text);
    Q_EMIT valueStepped();
}

QAbstractSpinBox::StepEnabled CRibbonSpinEdit::stepEnabled() const {
    return QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
}

void CRibbonSpinEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Up:
            stepBy(1);
            break;
        case Qt::Key_Down:
            stepBy(-1);
            break;
        default:
            break; // typing never changes the value
    }
    event->accept();
}

void CRibbonSpinEdit::inputMethodEvent(QInputMethodEvent* event) {
    event->accept();
}

std::string CRibbonSpinEdit::Format(double value) const {
    char buffer[64];
    if (m_kind == SpinKind::Integer || m_step > 1.0)
        std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(value));
    else
        std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}

} // namespace QEL::UI
