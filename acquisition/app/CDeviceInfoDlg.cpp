/*
 * Shows the recorder's model name, serial number and software version. The constructor reads them
 * from the hub once and keeps no reference to it, so an open dialog does not follow later changes.
 * UpdateUI sets the title, the captions and the button text but leaves the values alone, so it can
 * run again at no cost to them.
 */
#include "acquisition/app/CDeviceInfoDlg.h"

#include "acquisition/CDeviceHub.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "platform/langpack/CQelLangPack.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace QEL::DAq {

using LANGPACK::Tr;

CDeviceInfoDlg::CDeviceInfoDlg(CDeviceHub& hub, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("deviceInfo"));
    auto* grid = new QGridLayout(this);
    m_typeLabel = new QLabel(this);
    m_snLabel = new QLabel(this);
    m_versionLabel = new QLabel(this);
    m_type = new QLabel(this);
    m_sn = new QLabel(this);
    m_version = new QLabel(this);
    m_ok = new QPushButton(this);
    grid->addWidget(m_typeLabel, 0, 0);
    grid->addWidget(m_type, 0, 1);
    grid->addWidget(m_snLabel, 1, 0);
    grid->addWidget(m_sn, 1, 1);
    grid->addWidget(m_versionLabel, 2, 0);
    grid->addWidget(m_version, 2, 1);
    grid->addWidget(m_ok, 3, 1, Qt::AlignRight);
    connect(m_ok, &QPushButton::clicked, this, [this] { accept(); });
    // For a model code outside the VY7 family the three value labels stay empty, and the client is
    // not asked.
    const unsigned model = hub.GetModelCode();
    if (IsVY7(model)) {
        const char* name = GetDeviceName(model);
        // A null name must not reach the label as a pointer, so it becomes an empty text. In the
        // same way a missing active client leaves serial number and version empty while the model
        // is still shown.
        m_type->setText(QString::fromUtf8(name != nullptr ? name : ""));
        Comm::VY7::CIVY7Client* client = hub.GetWnd().GetActiveClient();
        m_sn->setText(client != nullptr ? QString::fromStdString(client->GetSN()) : QString());
        m_version->setText(client != nullptr ? QString::fromStdString(client->GetSoftwareVersion())
                                             : QString());
    }
    UpdateUI();
}

// Like the two getters below, this returns the text on the label, not a fresh value from the
// recorder.
QString CDeviceInfoDlg::Model() const {
    return m_type->text();
}

QString CDeviceInfoDlg::SerialNumber() const {
    return m_sn->text();
}

QString CDeviceInfoDlg::SoftwareVersion() const {
    return m_version->text();
}

void CDeviceInfoDlg::UpdateUI() {
    setWindowTitle(QString::fromStdString(Tr("daq_deviceinfo_title")));
    m_typeLabel->setText(QString::fromStdString(Tr("daq_deviceinfo_type")));
    m_snLabel->setText(QString::fromStdString(Tr("daq_deviceinfo_sn")));
    m_versionLabel->setText(QString::fromStdString(Tr("daq_deviceinfo_software_version")));
    m_ok->setText(QString::fromStdString(Tr("daq_deviceinfo_confirm")));
}

} // namespace QEL::DAq
