#pragma once
// The first window of the acquisition: starts the links from the connection
// settings, lists every recorder and ventilator that reports itself while it
// is open, and lets the user accept the recorder to record from. The links
// stay open whatever the dialog's result; they close with the hub.

#include "acquisition/CIDeviceListRows.h"
#include "acquisition/app/CDeviceListModel.h"
#include "acquisition/app/CSettingPropertySheet.h"
#include "acquisition/app/acquisitionapp_export.h"
#include "foundation/uitoolkit/CIUpdateUI.h"

#include <QDialog>

#include <functional>

class QPushButton;

namespace QEL::UI {
class CGrid;
}

namespace QEL::DAq {

class CDeviceHub;

class ACQUISITIONAPP_EXPORT CDeviceListDlg : public QDialog,
                                             public CIDeviceListRows,
                                             public Util::UI::CIUpdateUI {
    Q_OBJECT
public:
    // Registers with the hub's listeners and starts the links.
    CDeviceListDlg(CDeviceHub& hub, ConnSettingsAccess settings, QWidget* parent = nullptr);
    ~CDeviceListDlg() override;

    void AddRecorderRow(CWndVY7* linkWindow) override;
    void AddVentilatorRow(Titration::CQelVtlt* vtlt) override;
    void RemoveRow(const void* key) override;
    void ShowAlarm(const std::string& text) override;
    void UpdateUI() override;

    void OnOk();
    void OnGridDoubleClick(int row);
    // Opens the connection settings sheet (through CDialogRunner).
    void OnSettings();

    UI::CGrid& Grid() const { return *m_grid; }
    const CDeviceListModel& Model() const { return m_model; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }
    QPushButton* SettingsButton() const { return m_settings; }

private:
    void Decide(const CDeviceListModel::Decision& decision);

    CDeviceHub& m_hub;
    ConnSettingsAccess m_access;
    CDeviceListModel m_model;
    UI::CGrid* m_grid = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_settings = nullptr;
};

} // namespace QEL::DAq
