#pragma once
// Which batteries are in the recorder (alkaline or NiMH): the remaining
// recording time is read from a different discharge table for each. Opened
// by the main window from the status bar's battery pane.

#include "acquisition/app/acquisitionapp_export.h"
#include "foundation/uitoolkit/CIUpdateUI.h"

#include <QDialog>

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace QEL::DAq {

class CDeviceHub;

class ACQUISITIONAPP_EXPORT CBatteryTypeDlg : public QDialog, public Util::UI::CIUpdateUI {
    Q_OBJECT
public:
    explicit CBatteryTypeDlg(CDeviceHub& hub, QWidget* parent = nullptr);

    // Takes the ticked type into the hub (stored and shown only when it
    // changed) and closes with OK.
    void OnOK();
    void UpdateUI() override;

    QRadioButton* AlkalineButton() const { return m_alkaline; }
    QRadioButton* NiMHButton() const { return m_nimh; }

private:
    CDeviceHub& m_hub;
    QGroupBox* m_group = nullptr;
    QRadioButton* m_alkaline = nullptr;
    QRadioButton* m_nimh = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace QEL::DAq
