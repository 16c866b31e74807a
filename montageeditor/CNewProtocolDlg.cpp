#include "montageeditor/CNewProtocolDlg.h"

#include "montageeditor/CProtocolEditor.h"
#include "montageeditor/internal/DialogUnits.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace QEL::VY7::Montage {

CNewProtocolDlg::CNewProtocolDlg(CProtocolEditor& editor, std::string modelName, QWidget* parent)
    : QDialog(parent), m_editor(editor), m_modelName(std::move(modelName)) {
    setObjectName(QStringLiteral("newProtocolDialog"));
    setWindowTitle(QStringLiteral("新建采集协议"));
    setFixedSize(DluX(302), DluY(97));

    auto* label = new QLabel(QStringLiteral("采集协议名称"), this);
    label->setGeometry(DluRect(19, 33, 49, 8));
    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName(QStringLiteral("nameEdit"));
    m_nameEdit->setGeometry(DluRect(85, 31, 181, 14));
    m_nameEdit->setPlaceholderText(QStringLiteral("Enter a protocol name here"));
    m_okButton = new QPushButton(QStringLiteral("确定"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setGeometry(DluRect(72, 76, 50, 14));
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(QStringLiteral("取消"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setGeometry(DluRect(175, 76, 50, 14));
    connect(m_okButton, &QPushButton::clicked, this, &CNewProtocolDlg::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &CNewProtocolDlg::reject);
}

void CNewProtocolDlg::accept() {
    switch (m_editor.CreateProtocol(m_modelName, m_nameEdit->text().toStdString())) {
        case NewProtocolResult::Added:
        case NewProtocolResult::NoDevice:
            QDialog::accept();
            return;
        default:
            // The editor has told the user why; the dialog stays open.
            return;
    }
}

} // namespace QEL::VY7::Montage
