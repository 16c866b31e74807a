#pragma once
// The new-montage dialog: one name for a new, empty montage of the editor's
// current model. OK runs the editor's new-montage step and closes only when
// the file took the name (or the model has no device element to take it).

#include "montageeditor/montageeditor_export.h"

#include <QDialog>

#include <string>

class QLineEdit;
class QPushButton;

namespace QEL::VY7::Montage {

class CProtocolEditor;

class MONTAGEEDITOR_EXPORT CNewProtocolDlg : public QDialog {
    Q_OBJECT
public:
    CNewProtocolDlg(CProtocolEditor& editor, std::string modelName, QWidget* parent = nullptr);

    const std::string& GetModelName() const { return m_modelName; }
    QLineEdit* GetNameEdit() const { return m_nameEdit; }

public Q_SLOTS:
    void accept() override;

private:
    CProtocolEditor& m_editor;
    std::string m_modelName;
    QLineEdit* m_nameEdit = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

} // namespace QEL::VY7::Montage
