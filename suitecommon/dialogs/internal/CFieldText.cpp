/*
 * Tries the known box types in turn with qobject_cast, which gives null for a null pointer or
 * another type, so such a control reads as empty text and is left alone by Set.
 */
#include "suitecommon/dialogs/internal/CFieldText.h"

#include "suitecommon/dialogs/internal/CLimitedTextEdit.h"

#include <QComboBox>
#include <QLineEdit>

namespace QEL::VY7::Common {

std::string CFieldText::Get(const QWidget* control) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text().toStdString();
    if (const auto* box = qobject_cast<const CLimitedTextEdit*>(control))
        return box->GetText().toStdString();
    if (const auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentText().toStdString();
    return {};
}

void CFieldText::Set(QWidget* control, const std::string& text) {
    // On a combo box that is not editable, setCurrentText only selects an entry with that text.
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(Qs(text));
    else if (auto* box = qobject_cast<CLimitedTextEdit*>(control))
        box->SetText(Qs(text));
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        combo->setCurrentText(Qs(text));
}

} // namespace QEL::VY7::Common
