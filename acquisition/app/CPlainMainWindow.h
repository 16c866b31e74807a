#pragma once
// The main window that stands at the start-up's frame step until the
// program's own frame is plugged in: it owns the hub's calls (storing the
// patient when the recording starts), shows the record state and asks before
// it closes.

#include "acquisition/CIAcquisitionOwner.h"
#include "acquisition/app/acquisitionapp_export.h"
#include "foundation/uitoolkit/CIUpdateUI.h"

#include <QMainWindow>

class QLabel;

namespace QEL::DAq {

class CAcquisitionApp;
class CDeviceHub;

class ACQUISITIONAPP_EXPORT CPlainMainWindow : public QMainWindow,
                                               public CIAcquisitionOwner,
                                               public Util::UI::CIUpdateUI {
    Q_OBJECT
public:
    CPlainMainWindow(CDeviceHub& hub, CAcquisitionApp& app);
    ~CPlainMainWindow() override;

    void OnRecordAlarm(const std::string& text) override;
    void OnRecordingCreated(double deviceStart) override;
    void UpdateRecordButton() override;
    void ShowBatteryTime(double maxHours, double remainingHours) override;
    void OnElectrodeImpedance(const unsigned char*, int) override {}
    void OnVentilatorArrived() override { UpdateRecordButton(); }
    void OnVentilatorLeft() override { UpdateRecordButton(); }
    void ShowTitrationMode(int) override {}
    void SyncTherapyButton() override {}
    void UpdateUI() override;

    QString StatusText() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CDeviceHub& m_hub;
    CAcquisitionApp& m_app;
    QLabel* m_status = nullptr;
    QString m_alarm;
};

} // namespace QEL::DAq
