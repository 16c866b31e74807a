/*
 * Asks for the name of a new montage and hands it to the editor. The constructor builds the
 * controls at fixed places given in dialog units and connects the two buttons to accept and
 * reject. CreateProtocol's result then decides whether the dialog ends or stays open for another
 * try. The editor is held by reference and must outlive the dialog.
 */
#include "montageeditor/CNewProtocolDlg.h"

#include "montageeditor/CProtocolEditor.h"
#include "montageeditor/internal/DialogUnits.h"
#include "platform/langpack/CQelLangPack.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace QEL::VY7::Montage {

namespace {

QString Tr(const char* key) {
    return QString::fromStdString(QEL::LANGPACK::Tr(key));
}

} // namespace

CNewProtocolDlg::CNewProtocolDlg(CProtocolEditor& editor, std::string modelName, QWidget* parent)
    : QDialog(parent), m_editor(editor), m_modelName(std::move(modelName)) {
    setObjectName(QStringLiteral("newProtocolDialog"));
    setWindowTitle(Tr("montageeditor_new_title"));
    setFixedSize(DluX(302), DluY(97));

    auto* label = new QLabel(Tr("montageeditor_new_name"), this);
    // The whole room left of the edit: the words are longer in some languages.
    label->setGeometry(DluRect(19, 33, 64, 8));
    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName(QStringLiteral("nameEdit"));
    m_nameEdit->setGeometry(DluRect(85, 31, 181, 14));
    m_nameEdit->setPlaceholderText(Tr("montageeditor_new_name_prompt"));
    m_okButton = new QPushButton(Tr("vy7_ok"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setGeometry(DluRect(72, 76, 50, 14));
    // Enter in the name field presses this button and so takes the same path as a click.
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(Tr("vy7_cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setGeometry(DluRect(175, 76, 50, 14));
    connect(m_okButton, &QPushButton::clicked, this, &CNewProtocolDlg::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &CNewProtocolDlg::reject);
}

// The text goes to the editor as typed, untrimmed and possibly empty.
void CNewProtocolDlg::accept() {
    switch (m_editor.CreateProtocol(m_modelName, m_nameEdit->text().toStdString())) {
        case NewProtocolResult::Added:
        case NewProtocolResult::NoDevice:
            // The qualified call is needed: a plain accept() would enter this method again and ask
            // for the montage a second time.
            QDialog::accept();
            return;
        default:
            // The editor has told the user why; the dialog stays open.
            return;
    }
}

} // namespace QEL::VY7::Montage
