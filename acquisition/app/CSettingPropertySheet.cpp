/*
 * Lets the user edit the connection settings on one page and applies them to the running links and
 * the store. FillControls turns settings into control texts and ReadForm turns the controls back
 * into a form, which the model compares, validates and applies. The settings in force are reached
 * through the access pointers, and the page keeps a working copy beside them. Controls exist only
 * after OnInitPage, so methods that may run earlier test for null.
 */
#include "acquisition/app/CSettingPropertySheet.h"

#include "acquisition/app/CIpAddressEdit.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/log/CQelLog.h"
#include "platform/ui/CBalloonTip.h"
#include "platform/ui/CMessageBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace QEL::DAq {

using LANGPACK::Tr;

namespace {

QString Qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Both arguments are language keys, translated at the time of the call. The text does not follow a
// later language change and has to be built again.
std::string Balloon(const char* titleKey, const char* tipKey) {
    return "<h3>" + Tr(titleKey) + "</h3><br><hr color=blue><br>" + Tr(tipKey);
}

// Limits typing to five digits but not to a port range: 99999 and a blank field both get through,
// so the text counts as a port only after the model has validated the form.
QLineEdit* DigitsEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(5);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

} // namespace

CSettingConnPage::CSettingConnPage(ConnSettingsAccess access, QWidget* parent)
    : UI::CPropertyPage("setting_conn_title", parent), m_access(access) {
    // Without current settings the working copy keeps its defaults, and the page can still be
    // shown.
    if (m_access.current != nullptr)
        m_working = *m_access.current;
}

CSettingConnPage::~CSettingConnPage() = default;

void CSettingConnPage::OnInitPage() {
    // Two tips are used so that an error balloon has its own icon and does not replace the hover
    // texts.
    m_hoverTip = new UI::CBalloonTip(this, UI::BalloonIcon::Information);
    m_errorTip = new UI::CBalloonTip(this, UI::BalloonIcon::Error);
    auto* outer = new QVBoxLayout(this);
    m_group = new QGroupBox(this);
    auto* grid = new QGridLayout(m_group);
    // The row advances with the last widget placed in it: a label uses row, its edit row++, and a
    // check box spans both columns.
    int row = 0;
    m_j8PortLabel = new QLabel(m_group);
    m_j8Port = DigitsEdit(m_group, "j8Port");
    grid->addWidget(m_j8PortLabel, row, 0);
    grid->addWidget(m_j8Port, row++, 1);
    m_serial = new QCheckBox(m_group);
    m_serial->setObjectName(QStringLiteral("enableSerial"));
    grid->addWidget(m_serial, row++, 0, 1, 2);
    m_listenLabel = new QLabel(m_group);
    m_listenAddress = new CIpAddressEdit(true, m_group);
    m_listenAddress->setObjectName(QStringLiteral("listenAddress"));
    grid->addWidget(m_listenLabel, row, 0);
    grid->addWidget(m_listenAddress, row++, 1);
    m_titration = new QCheckBox(m_group);
    m_titration->setObjectName(QStringLiteral("enableTitration"));
    grid->addWidget(m_titration, row++, 0, 1, 2);
    m_titrationPortLabel = new QLabel(m_group);
    m_titrationPort = DigitsEdit(m_group, "titrationPort");
    grid->addWidget(m_titrationPortLabel, row, 0);
    grid->addWidget(m_titrationPort, row++, 1);
    m_peerLabel = new QLabel(m_group);
    m_ventilatorPeer = new CIpAddressEdit(true, m_group);
    m_ventilatorPeer->setObjectName(QStringLiteral("ventilatorPeer"));
    grid->addWidget(m_peerLabel, row, 0);
    grid->addWidget(m_ventilatorPeer, row++, 1);
    m_camera = new QCheckBox(m_group);
    m_camera->setObjectName(QStringLiteral("enableCamera"));
    grid->addWidget(m_camera, row++, 0, 1, 2);
    m_cameraIPLabel = new QLabel(m_group);
    m_cameraIP = new CIpAddressEdit(false, m_group);
    m_cameraIP->setObjectName(QStringLiteral("cameraIP"));
    grid->addWidget(m_cameraIPLabel, row, 0);
    grid->addWidget(m_cameraIP, row++, 1);
    m_cameraPortLabel = new QLabel(m_group);
    m_cameraPort = DigitsEdit(m_group, "cameraPort");
    grid->addWidget(m_cameraPortLabel, row, 0);
    grid->addWidget(m_cameraPort, row++, 1);
    m_cameraUserLabel = new QLabel(m_group);
    m_cameraUser = new QLineEdit(m_group);
    m_cameraUser->setObjectName(QStringLiteral("cameraUser"));
    m_cameraUser->setMaxLength(16);
    grid->addWidget(m_cameraUserLabel, row, 0);
    grid->addWidget(m_cameraUser, row++, 1);
    m_cameraPasswordLabel = new QLabel(m_group);
    m_cameraPassword = new QLineEdit(m_group);
    m_cameraPassword->setObjectName(QStringLiteral("cameraPassword"));
    m_cameraPassword->setMaxLength(16);
    m_cameraPassword->setEchoMode(QLineEdit::Password);
    grid->addWidget(m_cameraPasswordLabel, row, 0);
    grid->addWidget(m_cameraPassword, row++, 1);
    outer->addWidget(m_group);
    m_restore = new QPushButton(this);
    m_restore->setObjectName(QStringLiteral("restoreDefaults"));
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(m_restore);
    outer->addLayout(buttons);
    outer->addStretch(1);

    // Filled before the signals are connected, so the first values do not count as edits.
    FillControls(m_working);
    // textChanged also fires when code sets the text, which is why RefreshModified looks at
    // m_filling.
    for (QLineEdit* edit : {m_j8Port, m_titrationPort, m_cameraPort, m_cameraUser, m_cameraPassword})
        connect(edit, &QLineEdit::textChanged, this, [this] { RefreshModified(); });
    for (CIpAddressEdit* edit : {m_cameraIP, m_listenAddress, m_ventilatorPeer})
        connect(edit, &CIpAddressEdit::fieldChanged, this, [this] { RefreshModified(); });
    // clicked comes from the user and not from setChecked, so filling the controls does not run
    // the click handlers or their message box.
    connect(m_serial, &QCheckBox::clicked, this, [this] { RefreshModified(); });
    connect(m_titration, &QCheckBox::clicked, this, [this] { OnTitrationClicked(); });
    connect(m_camera, &QCheckBox::clicked, this, [this] { OnCameraClicked(); });
    connect(m_restore, &QPushButton::clicked, this, [this] { OnRestoreDefaults(); });
    // Comes last, since it writes to the labels, buttons and tips created above.
    UpdateUI();
}

void CSettingConnPage::FillControls(const ConnSettings& settings) {
    // Each setText below would otherwise trigger a comparison of a half filled form with the
    // current settings. The caller refreshes the modified state afterwards where it needs to.
    m_filling = true;
    const ConnForm form = CConnSettingModel::ToForm(settings);
    m_j8Port->setText(Qs(form.j8Port));
    m_serial->setChecked(form.serial);
    m_titration->setChecked(form.titration);
    m_titrationPort->setText(Qs(form.titrationPort));
    m_camera->setChecked(form.camera);
    m_cameraIP->SetAddress(form.cameraIP);
    m_cameraPort->setText(Qs(form.cameraPort));
    m_cameraUser->setText(Qs(form.cameraUser));
    m_cameraPassword->setText(Qs(form.cameraPassword));
    m_listenAddress->SetAddress(form.listenAddress);
    m_ventilatorPeer->SetAddress(form.ventilatorPeer);
    m_filling = false;
}

// Takes the controls as they stand, without trimming or checking the texts. Disabled controls are
// read too, so the camera fields keep their values in the form while the camera is off.
ConnForm CSettingConnPage::ReadForm() const {
    ConnForm form;
    form.j8Port = m_j8Port->text().toStdString();
    form.serial = m_serial->isChecked();
    form.titration = m_titration->isChecked();
    form.titrationPort = m_titrationPort->text().toStdString();
    form.camera = m_camera->isChecked();
    form.cameraIP = m_cameraIP->GetAddress();
    form.cameraPort = m_cameraPort->text().toStdString();
    form.cameraUser = m_cameraUser->text().toStdString();
    form.cameraPassword = m_cameraPassword->text().toStdString();
    form.listenAddress = m_listenAddress->GetAddress();
    form.ventilatorPeer = m_ventilatorPeer->GetAddress();
    return form;
}

bool CSettingConnPage::IsChanged() const {
    // Compares with the settings in force and not with the working copy, so typing an old value
    // back makes the page unmodified again. Without current settings nothing counts as changed.
    return m_access.current != nullptr && CConnSettingModel::IsChanged(ReadForm(), *m_access.current);
}

void CSettingConnPage::RefreshModified() {
    if (!m_filling)
        SetModified(IsChanged());
}

void CSettingConnPage::OnTitrationClicked() {
    // The port and the peer address matter only while titration is on; their contents stay when it
    // is switched off.
    m_titrationPort->setEnabled(m_titration->isChecked());
    m_ventilatorPeer->setEnabled(m_titration->isChecked());
    RefreshModified();
}

// Returns an empty string when there is no store or the defaults cannot be loaded (LoadDefaults
// returns 0). The caller takes empty as unknown and skips its comparison.
std::string CSettingConnPage::DefaultCameraPassword() const {
    ConnSettings defaults;
    if (m_access.store == nullptr || m_access.store->LoadDefaults(defaults) == 0)
        return {};
    return defaults.conn.CameraPassword;
}

void CSettingConnPage::OnCameraClicked() {
    const bool on = m_camera->isChecked();
    // The list type is spelled out because the controls have different classes, and a plain braced
    // list of them would not deduce a common pointer type.
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_cameraIP, m_cameraPort, m_cameraUser, m_cameraPassword})
        control->setEnabled(on);
    // The built-in account is known to everyone who has the program.
    if (on) {
        // Compared after trimming, so blanks around the typed password do not hide a match. The
        // message only informs: the check box stays on and the password is left as it is.
        const std::string builtIn = DefaultCameraPassword();
        if (!builtIn.empty() && CConnSettingModel::Trim(m_cameraPassword->text().toStdString()) == builtIn)
            UI::CMessageBox::Show(this, "setting_conn_camera_default_password", "", UI::MessageButtons::Ok,
                                  UI::MessageIcon::Warning);
    }
    RefreshModified();
}

// Finds the control an error belongs to. ConnField::None leaves the switch and gives null, which
// ShowError takes as nothing to point at.
QWidget* CSettingConnPage::ControlOf(ConnField field) const {
    switch (field) {
        case ConnField::J8Port:
            return m_j8Port;
        case ConnField::TitrationPort:
            return m_titrationPort;
        case ConnField::CameraIP:
            return m_cameraIP;
        case ConnField::CameraPort:
            return m_cameraPort;
        case ConnField::ListenAddress:
            return m_listenAddress;
        case ConnField::VentilatorPeer:
            return m_ventilatorPeer;
        case ConnField::None:
            break;
    }
    return nullptr;
}

void CSettingConnPage::ShowError(const ConnError& error) {
    QWidget* control = ControlOf(error.field);
    if (control == nullptr || m_errorTip == nullptr)
        return;
    // The centre is in the control's own coordinates and the tip wants screen ones. For a control
    // of 100 by 20 at screen position 300, 200 the centre is 49, 9 and the balloon points at 349,
    // 209.
    m_errorTip->ShowAt(control->mapToGlobal(control->rect().center()), Balloon(error.titleKey, error.tipKey));
}

bool CSettingConnPage::Validate() {
    ConnError error;
    // On failure the model names the field and the two text keys in error, and ShowError turns
    // them into a balloon at that control.
    if (!CConnSettingModel::Validate(ReadForm(), m_working, error)) {
        ShowError(error);
        return false;
    }
    return true;
}

bool CSettingConnPage::OnKillActive() {
    // The balloon is already showing when this returns false, so the caller need not report the
    // error again.
    return Validate();
}

bool CSettingConnPage::OnApply() {
    // Applying needs the settings, the links and the store together. If one is missing, nothing is
    // touched and the result is false without a message.
    if (m_access.current == nullptr || m_access.links == nullptr || m_access.store == nullptr)
        return false;
    ConnError error;
    // The wait cursor covers only the Apply call and is taken off before a balloon or message box
    // asks for the user's attention.
    setCursor(Qt::WaitCursor);
    const auto result =
        CConnSettingModel::Apply(ReadForm(), *m_access.current, *m_access.links, *m_access.store, error);
    unsetCursor();
    switch (result) {
        // An invalid form is shown at its field, while a failed store has no field and gets a
        // message box. Both return false.
        case CConnSettingModel::ApplyResult::Invalid:
            ShowError(error);
            return false;
        case CConnSettingModel::ApplyResult::StoreFailed:
            UI::CMessageBox::Show(this, "setting_conn_store_failed", "", UI::MessageButtons::Ok,
                                  UI::MessageIcon::Error);
            return false;
        // Applying an unchanged form is a success too, so it returns true like a real change.
        case CConnSettingModel::ApplyResult::Unchanged:
        case CConnSettingModel::ApplyResult::Applied:
            break;
    }
    // Brings the working copy back in line with the settings in force after a successful Apply.
    m_working = *m_access.current;
    return true;
}

void CSettingConnPage::OnRestoreDefaults() {
    // Any answer but Ok leaves the controls as they are.
    if (UI::CMessageBox::Show(this, "setting_conn_restore_confirm", "", UI::MessageButtons::OkCancel,
                              UI::MessageIcon::Question) != UI::MessageAnswer::Ok)
        return;
    ConnSettings defaults;
    // The defaults are loaded completely before a control is changed, so a failure keeps the
    // user's entries and is only logged.
    if (m_access.store == nullptr || m_access.store->LoadDefaults(defaults) == 0) {
        QEL_LOG_ERROR("GetDefaultConnSetting error");
        return;
    }
    // Restoring only fills the controls; the links and the store stay as they are until OnApply.
    // FillControls suppresses the change check, hence the refresh after it, which also clears the
    // modified state if the defaults equal the current settings.
    FillControls(defaults);
    RefreshModified();
}

void CSettingConnPage::UpdateUI() {
    // A language update may come before OnInitPage has run. The group stands for all the controls,
    // since they are created together with it.
    if (m_group == nullptr)
        return;
    m_group->setTitle(Qs(Tr("setting_conn_j8")));
    // The three port labels share one text; the hover tips below tell the ports apart.
    for (QLabel* label : {m_j8PortLabel, m_titrationPortLabel, m_cameraPortLabel})
        label->setText(Qs(Tr("setting_conn_port")));
    m_cameraIPLabel->setText(Qs(Tr("setting_conn_camera_ip")));
    m_cameraUserLabel->setText(Qs(Tr("setting_conn_camera_username")));
    m_cameraPasswordLabel->setText(Qs(Tr("setting_conn_camera_password")));
    m_listenLabel->setText(Qs(Tr("setting_conn_listen_address")));
    m_peerLabel->setText(Qs(Tr("setting_conn_ventilator_peer")));
    m_serial->setText(Qs(Tr("setting_conn_j8_enable_serial")));
    m_titration->setText(Qs(Tr("setting_conn_j8_enable_titration")));
    m_camera->setText(Qs(Tr("setting_conn_j8_enable_camera")));
    m_restore->setText(Qs(Tr("vy7_restore")));
    // The tips take finished text, so they are handed over again on each update to follow the
    // language.
    m_hoverTip->AddTool(m_j8Port, Balloon("setting_conn_port", "setting_conn_j8_port_tip"));
    m_hoverTip->AddTool(m_serial,
                        Balloon("setting_conn_j8_enable_serial", "setting_conn_j8_enable_serial_tip"));
    m_hoverTip->AddTool(m_titration,
                        Balloon("setting_conn_j8_enable_titration", "setting_conn_j8_enable_titration_tip"));
    m_hoverTip->AddTool(m_titrationPort, Balloon("setting_conn_port", "setting_conn_titration_port_tip"));
    m_hoverTip->AddTool(m_cameraPort, Balloon("setting_conn_port", "setting_conn_camera_port_tip"));
    m_hoverTip->AddTool(m_cameraUser,
                        Balloon("setting_conn_camera_username", "setting_conn_camera_username_tip"));
    m_hoverTip->AddTool(m_cameraPassword,
                        Balloon("setting_conn_camera_password", "setting_conn_camera_password_tip"));
    m_hoverTip->AddTool(m_listenAddress,
                        Balloon("setting_conn_listen_address", "setting_conn_listen_address_tip"));
    m_hoverTip->AddTool(m_ventilatorPeer,
                        Balloon("setting_conn_ventilator_peer", "setting_conn_ventilator_peer_tip"));
}

CSettingPropertySheet::CSettingPropertySheet(ConnSettingsAccess access, QWidget* parent)
    : UI::CPropertySheet("", UI::SheetLook::List, parent), m_page(new CSettingConnPage(access)) {
    setObjectName(QStringLiteral("connectionSettings"));
    SetNavigationWidth(100);
    // The page must be in the sheet before the first UpdateUI below.
    AddPage(m_page);
    UpdateUI();
}

void CSettingPropertySheet::UpdateUI() {
    // The base runs first, so the empty title and the button texts set here are the ones that
    // remain.
    UI::CPropertySheet::UpdateUI();
    setWindowTitle(QString());
    GetButton(UI::SheetButton::Cancel)->setText(Qs(Tr("vy7_cancel")));
    GetButton(UI::SheetButton::Apply)->setText(Qs(Tr("vy7_apply")));
}

} // namespace QEL::DAq
