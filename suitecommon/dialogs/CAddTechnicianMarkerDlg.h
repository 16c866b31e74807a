#pragma once
// Asks for the text of a new user-defined technician marker type: one line
// of at most 40 characters, stored trimmed. An entry of only blanks is
// refused with a warning and the dialog stays open. The check is the plain
// CMarkerTextRule, tested without a window.

#include "suitecommon/suitecommon_export.h"

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace QEL::VY7::Common {

class SUITECOMMON_EXPORT CMarkerTextRule {
public:
    static constexpr int kMaxLength = 40;
    // The entry trimmed at both ends; empty means refused.
    static std::string Accept(const std::string& entry);
};

class SUITECOMMON_EXPORT CAddTechnicianMarkerDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAddTechnicianMarkerDlg(QWidget* parent = nullptr);
    ~CAddTechnicianMarkerDlg() override;

    void UpdateUI();
    // The trimmed entry after OK; empty before.
    const std::string& GetText() const { return m_text; }
    QLineEdit* GetEdit() const { return m_edit; }
    QPushButton* GetOkButton() const { return m_ok; }

    void accept() override;

private:
    QLabel* m_prompt = nullptr;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_ok = nullptr;
    std::string m_text;
};

} // namespace QEL::VY7::Common
