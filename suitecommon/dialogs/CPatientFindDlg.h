#pragma once
// The patient search: every recording of the system database in a grid of
// 23 columns that sorts by a header click and filters with a filter row
// ("<all>"). OK or a double-click hands back the patient of the chosen row
// (each row keeps its index into the loaded list, so sorting and filtering
// never change which patient a row stands for). The window is resizable and
// reopens where it was closed.

#include "foundation/uitoolkit/CIUpdateUI.h"
#include "studystore/entity/Patient.h"
#include "suitecommon/suitecommon_export.h"

#include <QDialog>
#include <QRect>

#include <vector>

class QPushButton;

namespace QEL::VY7::Common {

class CPatientFindGridCtrl;

class SUITECOMMON_EXPORT CPatientFindDlg : public QDialog, public Util::UI::CIUpdateUI {
    Q_OBJECT
public:
    // Where the buttons and the grid go in a client area of `client` with
    // buttons of `button` size.
    struct Layout {
        QRect ok;
        QRect cancel;
        QRect grid;
    };
    static Layout ComputeLayout(const QSize& client, const QSize& button);

    explicit CPatientFindDlg(QWidget* parent = nullptr);
    ~CPatientFindDlg() override;

    // Valid after the dialog was accepted.
    const Entity::Patient& GetSelectedPatient() const { return m_selPatient; }
    const std::vector<Entity::Patient>& GetPatients() const { return m_patients; }
    CPatientFindGridCtrl& GetGrid() { return *m_grid; }

    void UpdateUI() override;
    void done(int result) override;

public Q_SLOTS:
    void OnBnClickedOk();
    void OnGridItemDoubleClicked(int row, int column);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void LoadPatients();
    void Choose(int row);
    void LayoutControls();

    Entity::Patient m_selPatient;
    std::vector<Entity::Patient> m_patients;
    CPatientFindGridCtrl* m_grid = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

} // namespace QEL::VY7::Common
