/*
 * Declares a page of Qt controls for editing connection settings and the sheet that carries it.
 * The page reaches the outside through the three pointers of ConnSettingsAccess and holds a second
 * ConnSettings by value as its own working set. Settings go into the controls through
 * FillControls, and the controls come back as a ConnForm from ReadForm.
 */
#pragma once
// The connection settings sheet opened from the device list: one page, whose
// Apply stores the settings and acts on the running links at once. A failed
// store is shown and keeps the sheet open.

#include "acquisition/app/CConnSettingModel.h"
#include "acquisition/app/acquisitionapp_export.h"
#include "platform/ui/CPropertyPage.h"
#include "platform/ui/CPropertySheet.h"

#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace QEL::UI {
class CBalloonTip;
}

namespace QEL::DAq {

class CIpAddressEdit;

// What the sheet works on: the settings in memory, the links, the store.
struct ConnSettingsAccess {
    // These are plain pointers and the struct deletes nothing: the objects belong to someone else
    // and have to outlive the page, which keeps this struct in m_access.
    ConnSettings* current = nullptr;
    CILinkControl* links = nullptr;
    CIConnStore* store = nullptr;
};

class ACQUISITIONAPP_EXPORT CSettingConnPage : public UI::CPropertyPage {
    Q_OBJECT
public:
    // The struct is passed by value, which copies the pointers only; settings, links and store
    // stay shared with the caller.
    explicit CSettingConnPage(ConnSettingsAccess access, QWidget* parent = nullptr);
    ~CSettingConnPage() override;

    void OnInitPage() override;
    bool OnKillActive() override;
    bool OnApply() override;
    void UpdateUI() override;

    // The controls as the checks read them.
    ConnForm ReadForm() const;
    void FillControls(const ConnSettings& settings);
    bool Validate();
    bool IsChanged() const;
    void OnRestoreDefaults();

    QLineEdit* J8PortEdit() const { return m_j8Port; }
    QCheckBox* SerialCheck() const { return m_serial; }
    QCheckBox* TitrationCheck() const { return m_titration; }
    QLineEdit* TitrationPortEdit() const { return m_titrationPort; }
    QCheckBox* CameraCheck() const { return m_camera; }
    CIpAddressEdit* CameraIPEdit() const { return m_cameraIP; }
    QLineEdit* CameraPortEdit() const { return m_cameraPort; }
    QLineEdit* CameraUserEdit() const { return m_cameraUser; }
    QLineEdit* CameraPasswordEdit() const { return m_cameraPassword; }
    CIpAddressEdit* ListenAddressEdit() const { return m_listenAddress; }
    CIpAddressEdit* VentilatorPeerEdit() const { return m_ventilatorPeer; }
    QPushButton* RestoreButton() const { return m_restore; }
    // Both tip getters dereference their pointer, which starts as null, so they may be called only
    // once the tips have been created.
    const UI::CBalloonTip& ErrorTip() const { return *m_errorTip; }
    const UI::CBalloonTip& HoverTip() const { return *m_hoverTip; }

private:
    void RefreshModified();
    void OnTitrationClicked();
    void OnCameraClicked();
    void ShowError(const ConnError& error);
    // The return type is the common base because the fields are shown by different controls: line
    // edits, check boxes and address edits.
    QWidget* ControlOf(ConnField field) const;
    std::string DefaultCameraPassword() const;

    ConnSettingsAccess m_access;
    // Held by value, so it can differ from the settings behind m_access.current.
    ConnSettings m_working;
    UI::CBalloonTip* m_hoverTip = nullptr;
    UI::CBalloonTip* m_errorTip = nullptr;
    QGroupBox* m_group = nullptr;
    QLabel* m_j8PortLabel = nullptr;
    QLabel* m_titrationPortLabel = nullptr;
    QLabel* m_cameraIPLabel = nullptr;
    QLabel* m_cameraPortLabel = nullptr;
    QLabel* m_cameraUserLabel = nullptr;
    QLabel* m_cameraPasswordLabel = nullptr;
    QLabel* m_listenLabel = nullptr;
    QLabel* m_peerLabel = nullptr;
    QLineEdit* m_j8Port = nullptr;
    QCheckBox* m_serial = nullptr;
    QCheckBox* m_titration = nullptr;
    QLineEdit* m_titrationPort = nullptr;
    QCheckBox* m_camera = nullptr;
    CIpAddressEdit* m_cameraIP = nullptr;
    QLineEdit* m_cameraPort = nullptr;
    QLineEdit* m_cameraUser = nullptr;
    QLineEdit* m_cameraPassword = nullptr;
    CIpAddressEdit* m_listenAddress = nullptr;
    CIpAddressEdit* m_ventilatorPeer = nullptr;
    QPushButton* m_restore = nullptr;
    bool m_filling = false;
};

class ACQUISITIONAPP_EXPORT CSettingPropertySheet : public UI::CPropertySheet {
    Q_OBJECT
public:
    explicit CSettingPropertySheet(ConnSettingsAccess access, QWidget* parent = nullptr);
    CSettingConnPage& Page() const { return *m_page; }
    void UpdateUI() override;

private:
    // Unlike the page's pointers this one has no initial value: the constructor must set it before
    // Page() dereferences it.
    CSettingConnPage* m_page;
};

} // namespace QEL::DAq
