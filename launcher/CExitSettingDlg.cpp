/*
 * Shows the stored quit setting as three radio buttons and a check box, and edits it through the
 * model. Showing the dialog reloads the model and copies it to the controls; a click goes straight
 * to the model, so the held flag is already up to date when OK saves it.
 */
#include "launcher/CExitSettingDlg.h"

#include "launcher/LauncherText.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace QEL::VY7::Launcher {

CExitSettingDlg::CExitSettingDlg(CIExitFlagStore& store, QWidget* parent) : QDialog(parent), m_model(store) {
    auto* column = new QVBoxLayout(this);
    // In the order of the enum's values: Radio uses the value as an index, and UpdateUI sets the
    // texts by position.
    const ExitChoice choices[3] = {ExitChoice::HideToTray, ExitChoice::ClosePanel, ExitChoice::CloseAll};
    for (int i = 0; i < 3; ++i) {
        m_radios[i] = new QRadioButton(this);
        column->addWidget(m_radios[i]);
        const ExitChoice choice = choices[i];
        // The clicked signal comes from the user and not from setChecked, so Reload does not write
        // back into the model.
        connect(m_radios[i], &QRadioButton::clicked, this, [this, choice] { m_model.Choose(choice); });
    }
    column->addSpacing(8);
    m_doNotAsk = new QCheckBox(this);
    column->addWidget(m_doNotAsk);
    connect(m_doNotAsk, &QCheckBox::clicked, this, [this](bool checked) { m_model.SetDoNotAsk(checked); });
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    m_ok = new QPushButton(this);
    m_cancel = new QPushButton(this);
    m_ok->setDefault(true);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    column->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(320);
    UpdateUI();
}

QRadioButton* CExitSettingDlg::Radio(ExitChoice choice) const {
    return m_radios[static_cast<int>(choice)];
}

void CExitSettingDlg::Reload() {
    m_model.Open();
    // Radio buttons with one parent exclude each other, so checking one clears the rest. A stored
    // 0x10002 checks the third button and the box.
    Radio(m_model.GetChoice())->setChecked(true);
    m_doNotAsk->setChecked(m_model.IsDoNotAsk());
}

void CExitSettingDlg::showEvent(QShowEvent* event) {
    Reload();
    UpdateUI();
    QDialog::showEvent(event);
}

void CExitSettingDlg::UpdateUI() {
    setWindowTitle(LauncherText("launcher_exit_flag_setting_dlg_title"));
    m_ok->setText(LauncherText("launcher_exit_flag_setting_button_ok"));
    m_cancel->setText(LauncherText("launcher_exit_flag_setting_button_cancel"));
    m_radios[0]->setText(LauncherText("launcher_exit_flag_setting_minsize_to_tray"));
    m_radios[1]->setText(LauncherText("launcher_exit_flag_setting_quit_launcher_only"));
    m_radios[2]->setText(LauncherText("launcher_tray_menu_exit_all"));
    m_doNotAsk->setText(LauncherText("launcher_exit_flag_setting_no_popup_anymore"));
}

void CExitSettingDlg::accept() {
    // Saved before the dialog closes; Cancel goes through reject, which skips this.
    m_model.Ok();
    QDialog::accept();
}

} // namespace QEL::VY7::Launcher
