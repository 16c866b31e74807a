/*
 * Lets the user type a marker text and keeps it only if something is left after trimming. The OK
 * button leads to accept, which runs the entry through CMarkerTextRule and either warns and
 * returns or stores the result and closes.
 */
#include "suitecommon/dialogs/CAddTechnicianMarkerDlg.h"

#include "platform/ui/CMessageBox.h"
#include "suitecommon/dialogs/internal/CommonText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace QEL::VY7::Common {

std::string CMarkerTextRule::Accept(const std::string& entry) {
    const char* blanks = " \t\r\n\v\f";
    const auto first = entry.find_first_not_of(blanks);
    // Covers both an empty entry and one of blanks only; past this point first and last are real
    // positions.
    if (first == std::string::npos)
        return {};
    const auto last = entry.find_last_not_of(blanks);
    // For two spaces, "R2" and a tab, first is 2 and last is 3, so substr(2, 2) gives "R2". Blanks
    // inside the text stay.
    return entry.substr(first, last - first + 1);
}

CAddTechnicianMarkerDlg::CAddTechnicianMarkerDlg(QWidget* parent) : QDialog(parent) {
    m_prompt = new QLabel(this);
    m_edit = new QLineEdit(this);
    // The edit itself cuts typed and pasted text to the limit.
    m_edit->setMaxLength(CMarkerTextRule::kMaxLength);
    m_ok = new QPushButton(this);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &CAddTechnicianMarkerDlg::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_edit);
    layout->addLayout(buttons);
    setFixedWidth(380);
    UpdateUI();
}

CAddTechnicianMarkerDlg::~CAddTechnicianMarkerDlg() = default;

void CAddTechnicianMarkerDlg::UpdateUI() {
    setWindowTitle(QTr("ANALYSIS_Dlg_IDD_TECHNICIAN_MARKER_USER_MARKER"));
    m_prompt->setText(QTr("ANALYSIS_Dlg_IDD_TECHNICIAN_MARKER_USER_MARKER_INPUT_TEXT"));
    m_ok->setText(QTr("RULE_IDOK"));
}

void CAddTechnicianMarkerDlg::accept() {
    // The length limit counts UTF-16 units, but this string is UTF-8: 40 letters "é" become 80
    // bytes.
    const std::string text = CMarkerTextRule::Accept(m_edit->text().toStdString());
    if (text.empty()) {
        UI::CMessageBox::Show(this, "ANALYSIS_TECHNICIAN_MARKER_CAN_NOT_BE_EMPTY",
                              "MD_Dlg_MessageBox_Title_Warning", UI::MessageButtons::Ok,
                              UI::MessageIcon::Warning);
        return;
    }
    // Stored before the dialog closes, so that slots on the accepted signal can already read it.
    m_text = text;
    QDialog::accept();
}

} // namespace QEL::VY7::Common
