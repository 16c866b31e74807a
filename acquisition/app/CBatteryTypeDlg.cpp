/*
 * Lets the user pick alkaline or NiMH with two radio buttons and hands the choice to the hub. The
 * constructor builds the widgets, ticks the type the hub holds and ends with UpdateUI, which sets
 * every visible text and can be called again to relabel an open dialog. The hub is changed in OnOK
 * alone; Cancel just rejects.
 */
#include "acquisition/app/CBatteryTypeDlg.h"

#include "acquisition/CDeviceHub.h"
#include "platform/langpack/CQelLangPack.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace QEL::DAq {

using LANGPACK::Tr;

CBatteryTypeDlg::CBatteryTypeDlg(CDeviceHub& hub, QWidget* parent) : QDialog(parent), m_hub(hub) {
    setObjectName(QStringLiteral("batteryType"));
    auto* layout = new QVBoxLayout(this);
    m_group = new QGroupBox(this);
    auto* radios = new QVBoxLayout(m_group);
    // Both buttons have the group box as parent, which makes Qt treat them as exclusive: ticking
    // one clears the other.
    m_alkaline = new QRadioButton(m_group);
    m_alkaline->setObjectName(QStringLiteral("alkaline"));
    m_nimh = new QRadioButton(m_group);
    m_nimh->setObjectName(QStringLiteral("nimh"));
    radios->addWidget(m_alkaline);
    radios->addWidget(m_nimh);
    layout->addWidget(m_group);
    auto* buttons = new QHBoxLayout();
    m_ok = new QPushButton(this);
    m_cancel = new QPushButton(this);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    // Type 0 is alkaline and 1 is NiMH, the same codes OnOK hands back. For another value neither
    // button is ticked, and OK then closes without a call to the hub.
    m_alkaline->setChecked(m_hub.GetBatteryType() == 0);
    m_nimh->setChecked(m_hub.GetBatteryType() == 1);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    UpdateUI();
}

void CBatteryTypeDlg::OnOK() {
    if (m_alkaline->isChecked())
        m_hub.ChooseBatteryType(0);
    else if (m_nimh->isChecked())
        m_hub.ChooseBatteryType(1);
    accept();
}

void CBatteryTypeDlg::UpdateUI() {
    setWindowTitle(QString::fromStdString(Tr("daq_battery_type_title")));
    m_group->setTitle(QString::fromStdString(Tr("daq_battery_type_select")));
    m_alkaline->setText(QString::fromStdString(Tr("daq_battery_type_alkaline")));
    m_nimh->setText(QString::fromStdString(Tr("daq_battery_type_nimh")));
    m_ok->setText(QString::fromStdString(Tr("vy7_ok")));
    m_cancel->setText(QString::fromStdString(Tr("vy7_cancel")));
}

} // namespace QEL::DAq
