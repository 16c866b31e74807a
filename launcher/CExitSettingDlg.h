#pragma once
// The exit-setting dialog: hide to the tray, close the panel only or close
// all, and "do not ask again". Each opening reloads the stored flag; OK
// stores it, Cancel does not.

#include "foundation/uitoolkit/CIUpdateUI.h"
#include "launcher/CExitFlag.h"
#include "launcher/launcherpanel_export.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace QEL::VY7::Launcher {

class LAUNCHERPANEL_EXPORT CExitSettingDlg : public QDialog, public QEL::Util::UI::CIUpdateUI {
    Q_OBJECT
public:
    static constexpr int kHideToTray = 1001;
    static constexpr int kClosePanel = 1002;
    static constexpr int kCloseAll = 1003;
    static constexpr int kDoNotAsk = 1005;

    explicit CExitSettingDlg(CIExitFlagStore& store, QWidget* parent = nullptr);

    // Reloads the stored flag into the controls (done on every opening).
    void Reload();
    int GetFlag() const { return m_model.GetFlag(); }
    QRadioButton* Radio(ExitChoice choice) const;
    QCheckBox* DoNotAskBox() const { return m_doNotAsk; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

    void UpdateUI() override;
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    CExitSettingModel m_model;
    QRadioButton* m_radios[3];
    QCheckBox* m_doNotAsk;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

} // namespace QEL::VY7::Launcher
