#pragma once
// Model, serial number and software version of the active recorder, opened
// from the main window.

#include "acquisition/app/acquisitionapp_export.h"
#include "foundation/uitoolkit/CIUpdateUI.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace QEL::DAq {

class CDeviceHub;

class ACQUISITIONAPP_EXPORT CDeviceInfoDlg : public QDialog, public Util::UI::CIUpdateUI {
    Q_OBJECT
public:
    explicit CDeviceInfoDlg(CDeviceHub& hub, QWidget* parent = nullptr);
    void UpdateUI() override;

    QString Model() const;
    QString SerialNumber() const;
    QString SoftwareVersion() const;

private:
    QLabel* m_typeLabel = nullptr;
    QLabel* m_snLabel = nullptr;
    QLabel* m_versionLabel = nullptr;
    QLabel* m_type = nullptr;
    QLabel* m_sn = nullptr;
    QLabel* m_version = nullptr;
    QPushButton* m_ok = nullptr;
};

} // namespace QEL::DAq
