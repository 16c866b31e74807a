/*
 * Fills a grid with the devices that report themselves and turns the user's choice into a recorder
 * model code on the hub. Rows arrive through the interface the dialog registers with the hub, and
 * each change goes to the model first and then to the grid, so one index means the same device in
 * both. OK and a double click both ask the model's Select, and Decide carries out the answer. The
 * destructor withdraws the registration.
 */
#include "acquisition/app/CDeviceListDlg.h"

#include "acquisition/CDeviceHub.h"
#include "acquisition/app/CDialogRunner.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CGrid.h"
#include "platform/ui/CMessageBox.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>

namespace QEL::DAq {

using LANGPACK::Tr;

namespace {

// Keeps ASCII and puts '?' for each other wide character, so the result has one char for each
// wchar_t. A null pointer gives an empty string.
std::string Narrow(const wchar_t* text) {
    std::string out;
    for (const wchar_t* p = text; p != nullptr && *p != 0; ++p)
        out += *p < 0x80 ? static_cast<char>(*p) : '?';
    return out;
}

} // namespace

CDeviceListDlg::CDeviceListDlg(CDeviceHub& hub, ConnSettingsAccess settings, QWidget* parent)
    : QDialog(parent), m_hub(hub), m_access(settings) {
    setObjectName(QStringLiteral("deviceList"));
    auto* layout = new QVBoxLayout(this);
    m_grid = new UI::CGrid(this);
    m_grid->setObjectName(QStringLiteral("deviceGrid"));
    // Select takes a grid row as an index into the model's rows. Sorting by header would move the
    // grid rows alone and make a click choose another device.
    m_grid->EnableHeaderSort(false);
    const Qt::Alignment centre = Qt::AlignCenter;
    m_grid->AddColumn({"daq_devicelist_sn", 92, centre});
    m_grid->AddColumn({"daq_devicelist_name", 92, centre});
    m_grid->AddColumn({"daq_devicelist_type", 92, centre});
    m_grid->AddColumn({"daq_devicelist_software_version", 106, centre});
    layout->addWidget(m_grid, 1);
    auto* buttons = new QHBoxLayout();
    m_settings = new QPushButton(this);
    m_settings->setObjectName(QStringLiteral("settingsButton"));
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    buttons->addStretch(1);
    buttons->addWidget(m_settings);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    resize(410, 460);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_settings, &QPushButton::clicked, this, [this] { OnSettings(); });
    connect(m_grid, &UI::CGrid::itemDoubleClicked, this, [this](int row, int) { OnGridDoubleClick(row); });
    UpdateUI();
    // Registered before the links start, so a device that reports while they open already finds
    // the list. The grid must exist by now, because a new row writes to it.
    m_hub.SetDeviceList(this);
    if (m_access.current != nullptr && m_access.links != nullptr)
        CConnSettingModel::StartLinks(*m_access.current, *m_access.links);
}

CDeviceListDlg::~CDeviceListDlg() {
    // Another list may have registered in the meantime; only this dialog's own entry is cleared.
    if (m_hub.GetDeviceList() == this)
        m_hub.SetDeviceList(nullptr);
}

void CDeviceListDlg::AddRecorderRow(CWndVY7* linkWindow) {
    // Without a link window or an active client the row still appears, with model code 0 and empty
    // texts.
    Comm::VY7::CIVY7Client* client = linkWindow != nullptr ? linkWindow->GetActiveClient() : nullptr;
    DeviceRow row = client != nullptr
                        ? CDeviceListModel::RecorderRow(linkWindow, client->GetModel(), client->GetSN(),
                                                        client->GetSoftwareVersion())
                        : CDeviceListModel::RecorderRow(linkWindow, 0, "", "");
    const int index = m_model.AddRow(row);
    m_grid->AddRow(reinterpret_cast<std::uintptr_t>(linkWindow));
    for (int column = 0; column < 4; ++column)
        m_grid->SetText(index, column, row.cells[static_cast<std::size_t>(column)]);
}

void CDeviceListDlg::AddVentilatorRow(Titration::CQelVtlt* vtlt) {
    // A null ventilator gives a row with an empty serial number and a null key.
    DeviceRow row =
        CDeviceListModel::VentilatorRow(vtlt, vtlt != nullptr ? Narrow(vtlt->GetMacSerial()) : "");
    const int index = m_model.AddRow(row);
    m_grid->AddRow(reinterpret_cast<std::uintptr_t>(vtlt));
    for (int column = 0; column < 4; ++column)
        m_grid->SetText(index, column, row.cells[static_cast<std::size_t>(column)]);
}

void CDeviceListDlg::RemoveRow(const void* key) {
    // The model finds the index and the grid then drops the same one. With keys A, B, C, removing
    // B gives 1 in both, and C moves up to 1. An unknown key gives -1 and leaves the grid alone.
    const int index = m_model.RemoveRow(key);
    if (index >= 0)
        m_grid->RemoveRow(index);
}

void CDeviceListDlg::ShowAlarm(const std::string& text) {
    UI::CMessageBox::ShowText(this, text, "", UI::MessageButtons::Ok, UI::MessageIcon::Error);
}

void CDeviceListDlg::Decide(const CDeviceListModel::Decision& decision) {
    using Kind = CDeviceListModel::Decision::Kind;
    if (decision.kind == Kind::Accept) {
        // Set before accept(), so the hub already has the code when the caller sees the dialog
        // accepted.
        m_hub.SetModelCode(decision.modelCode);
        accept();
    } else if (decision.kind == Kind::Message) {
        UI::CMessageBox::Show(this, decision.messageKey, "", UI::MessageButtons::Ok,
                              UI::MessageIcon::Warning);
    }
}

void CDeviceListDlg::OnOk() {
    Decide(m_model.Select(m_grid->GetCurrentRow(), true));
}

void CDeviceListDlg::OnGridDoubleClick(int row) {
    Decide(m_model.Select(row, false));
}

void CDeviceListDlg::OnSettings() {
    // The sheet gets the same access as this dialog, so what it applies changes the settings the
    // links were started from.
    CSettingPropertySheet sheet(m_access, this);
    CDialogRunner::Exec(sheet);
}

void CDeviceListDlg::UpdateUI() {
    setWindowTitle(QString::fromStdString(Tr("daq_devicelist_title")));
    m_grid->UpdateUI();
    m_ok->setText(QString::fromStdString(Tr("vy7_ok")));
    m_cancel->setText(QString::fromStdString(Tr("vy7_cancel")));
    m_settings->setText(QString::fromStdString(Tr("daq_devicelist_setting")));
}

} // namespace QEL::DAq
