/*
 * Moves the connection settings between the system database, the page's texts and the running
 * links. CConnSettingStore reads and writes them through two data access objects, while
 * CConnSettingModel keeps no state and works on the objects passed in. Apply is the main path: it
 * validates the form into a copy, tests for a change, saves, acts on the links and takes the copy
 * over last. StartLinks opens the same links from settings that are already in memory.
 */
#include "acquisition/app/CConnSettingModel.h"

#include "foundation/uitoolkit/CQelRegex.h"
#include "platform/log/CQelLog.h"
#include "studystore/CConfigDao.h"
#include "studystore/CConnSettingDao.h"

namespace QEL::DAq {

CILinkControl::~CILinkControl() = default;
CIConnStore::~CIConnStore() = default;

// The row is compared field by field, so a field added to it must be added here and in IsChanged,
// or a difference in it goes unnoticed.
bool ConnSettings::operator==(const ConnSettings& other) const {
    const auto& a = conn;
    const auto& b = other.conn;
    return a.J8Port == b.J8Port && a.J8SerialEnabled == b.J8SerialEnabled &&
           a.TitrationEnabled == b.TitrationEnabled && a.TitrationPort == b.TitrationPort &&
           a.CameraEnabled == b.CameraEnabled && a.CameraIP == b.CameraIP && a.CameraPort == b.CameraPort &&
           a.CameraUsername == b.CameraUsername && a.CameraPassword == b.CameraPassword &&
           listenAddress == other.listenAddress && ventilatorPeer == other.ventilatorPeer;
}

CConnSettingStore::CConnSettingStore(std::filesystem::path sysDB, std::filesystem::path settingsFolder)
    : m_sysDB(std::move(sysDB)), m_settingsFolder(std::move(settingsFolder)) {}

int CConnSettingStore::Load(ConnSettings& settings) {
    VY7::DAL::CConnSettingDao dao(m_sysDB, m_settingsFolder);
    if (dao.GetConnSetting(settings.conn) == 0)
        return 0;
    VY7::DAL::CConfigDao config(m_sysDB);
    std::string value;
    // A key that cannot be read is no failure: each result other than 1 gives an empty address,
    // and Load still returns 1. Only a failed read of the settings row makes it return 0, and then
    // both addresses keep their old values.
    settings.listenAddress = config.GetConfig(kListenAddressKey, value) == 1 ? value : std::string();
    value.clear();
    settings.ventilatorPeer = config.GetConfig(kVentilatorPeerKey, value) == 1 ? value : std::string();
    return 1;
}

int CConnSettingStore::LoadDefaults(ConnSettings& settings) {
    VY7::DAL::CConnSettingDao dao(m_sysDB, m_settingsFolder);
    if (dao.GetDefaultConnSetting(settings.conn) == 0)
        return 0;
    // The two addresses have no stored default; clearing them drops whatever the caller's object
    // held before.
    settings.listenAddress.clear();
    settings.ventilatorPeer.clear();
    return 1;
}

int CConnSettingStore::Save(const ConnSettings& settings) {
    VY7::DAL::CConnSettingDao dao(m_sysDB, m_settingsFolder);
    if (dao.SetConnSetting(settings.conn) == 0)
        return 0;
    VY7::DAL::CConfigDao config(m_sysDB);
    // The first failed write ends the chain, so the peer is not written once the listen address
    // has failed. The result must stay 0 in that case, because Apply touches the links and the
    // settings in memory only after a successful save.
    if (config.SetConfig(kListenAddressKey, settings.listenAddress) == 0 ||
        config.SetConfig(kVentilatorPeerKey, settings.ventilatorPeer) == 0)
        return 0;
    return 1;
}

std::string CConnSettingModel::Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    // For an empty or blank text there is no first character to keep, and substr would throw when
    // given npos as its start.
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    // For "  80 " first is 2 and last is 3, so the length is 3 - 2 + 1 = 2 and the result is "80".
    return text.substr(first, last - first + 1);
}

int CConnSettingModel::ParsePort(const std::string& text) {
    const std::string trimmed = Trim(text);
    // Five digits at most: longer texts are out of range and must not overflow.
    if (trimmed.size() > 5 || Util::CQelRegex().IsNumber(trimmed) == 0)
        return -1;
    // Five digits always fit an int, so the range test below does the rest: "70000" is converted
    // and then refused, "0" is refused as well, and "00080" gives 80.
    const int port = std::stoi(trimmed);
    return port >= 1 && port <= 65535 ? port : -1;
}

bool CConnSettingModel::IsOptionalAddress(const std::string& text) {
    const std::string trimmed = Trim(text);
    return trimmed.empty() || Util::CQelRegex().IsIPAddress(trimmed) == 1;
}

ConnForm CConnSettingModel::ToForm(const ConnSettings& settings) {
    const auto& c = settings.conn;
    ConnForm form;
    form.j8Port = std::to_string(c.J8Port);
    form.serial = c.J8SerialEnabled;
    form.titration = c.TitrationEnabled;
    form.titrationPort = std::to_string(c.TitrationPort);
    form.camera = c.CameraEnabled;
    form.cameraIP = c.CameraIP;
    form.cameraPort = std::to_string(c.CameraPort);
    form.cameraUser = c.CameraUsername;
    form.cameraPassword = c.CameraPassword;
    form.listenAddress = settings.listenAddress;
    form.ventilatorPeer = settings.ventilatorPeer;
    return form;
}

// Fills the settings while it checks, so after a failure they mix new and old values. Pass a copy,
// as Apply does, and drop it when the result is false.
bool CConnSettingModel::Validate(const ConnForm& form, ConnSettings& working, ConnError& error) {
    auto fail = [&error](ConnField field, const char* title, const char* tip) {
        error = ConnError{field, title, tip};
        return false;
    };
    auto& c = working.conn;
    const int j8Port = ParsePort(form.j8Port);
    if (j8Port < 0)
        return fail(ConnField::J8Port, "setting_conn_port", "setting_conn_j8_port_tip");
    c.J8Port = j8Port;
    c.J8SerialEnabled = form.serial;
    c.TitrationEnabled = form.titration;
    // The ventilator's port may not be the recorder's, also while titration is off.
    const int titrationPort = ParsePort(form.titrationPort);
    // With 5000 typed for both ports, the recorder's port passes and the error lands on the
    // titration field.
    if (titrationPort < 0 || titrationPort == j8Port)
        return fail(ConnField::TitrationPort, "setting_conn_port", "setting_conn_titration_port_tip");
    c.TitrationPort = titrationPort;
    c.CameraEnabled = form.camera;
    const std::string ip = Trim(form.cameraIP);
    // Checked whether or not the camera is ticked, and without the way out for an empty text that
    // IsOptionalAddress gives the two link addresses.
    if (Util::CQelRegex().IsIPAddress(ip) == 0)
        return fail(ConnField::CameraIP, "setting_conn_camera_ip", "setting_conn_camera_ip_tip");
    c.CameraIP = ip;
    const int cameraPort = ParsePort(form.cameraPort);
    if (cameraPort < 0)
        return fail(ConnField::CameraPort, "setting_conn_port", "setting_conn_camera_port_tip");
    c.CameraPort = cameraPort;
    c.CameraUsername = Trim(form.cameraUser);
    c.CameraPassword = Trim(form.cameraPassword);
    if (!IsOptionalAddress(form.listenAddress))
        return fail(ConnField::ListenAddress, "setting_conn_listen_address",
                    "setting_conn_listen_address_tip");
    working.listenAddress = Trim(form.listenAddress);
    if (!IsOptionalAddress(form.ventilatorPeer))
        return fail(ConnField::VentilatorPeer, "setting_conn_ventilator_peer",
                    "setting_conn_ventilator_peer_tip");
    working.ventilatorPeer = Trim(form.ventilatorPeer);
    return true;
}

// Trims the texts just as Validate does, so blanks typed around a value do not count as a change.
bool CConnSettingModel::IsChanged(const ConnForm& form, const ConnSettings& current) {
    const auto& c = current.conn;
    auto portDiffers = [](const std::string& text, int value) {
        const std::string trimmed = Trim(text);
        // A text that stoi could not take safely counts as changed. The others are compared as
        // numbers, so "080" equals a stored 80.
        if (trimmed.size() > 5 || Util::CQelRegex().IsNumber(trimmed) == 0)
            return true;
        return std::stoi(trimmed) != value;
    };
    return portDiffers(form.j8Port, c.J8Port) || form.serial != c.J8SerialEnabled ||
           form.titration != c.TitrationEnabled || portDiffers(form.titrationPort, c.TitrationPort) ||
           form.camera != c.CameraEnabled || Trim(form.cameraIP) != c.CameraIP ||
           portDiffers(form.cameraPort, c.CameraPort) || Trim(form.cameraUser) != c.CameraUsername ||
           Trim(form.cameraPassword) != c.CameraPassword ||
           Trim(form.listenAddress) != current.listenAddress ||
           Trim(form.ventilatorPeer) != current.ventilatorPeer;
}

CConnSettingModel::ApplyResult CConnSettingModel::Apply(const ConnForm& form, ConnSettings& current,
                                                        CILinkControl& links, CIConnStore& store,
                                                        ConnError& error) {
    // The checks write into this copy, which keeps the current settings whole when validation or
    // the save fails.
    ConnSettings working = current;
    if (!Validate(form, working, error))
        return ApplyResult::Invalid;
    if (!IsChanged(form, current))
        return ApplyResult::Unchanged;
    if (store.Save(working) == 0) {
        QEL_LOG_ERROR("SetConnSetting error");
        return ApplyResult::StoreFailed;
    }
    const auto& now = working.conn;
    const auto& before = current.conn;
    // The recorder and the ventilator listen on the same address, so a new one reopens both links
    // even when their ports stay the same.
    const bool addressChanged = working.listenAddress != current.listenAddress;
    if (now.J8Port != before.J8Port || addressChanged) {
        // The old listener goes first, also when only the address changed and the port is to be
        // used again. If the new one cannot listen, that is logged and the result is still
        // Applied, since the settings are already stored.
        links.CloseRecorderTcp();
        if (now.J8Port > 0 &&
            links.ListenRecorder(static_cast<unsigned>(now.J8Port), working.listenAddress) != 1)
            QEL_LOG_ERROR("cannot listen for the recorder on port %d", now.J8Port);
    }
    if (now.J8SerialEnabled != before.J8SerialEnabled) {
        if (now.J8SerialEnabled)
            links.StartSerialDiscovery();
        else
            links.StopSerial();
    }
    // Switching titration on or off opens or closes the link once. The second branch is for a link
    // that stays on with a new port, address or peer, for example port 5000 changed to 5001: it is
    // closed and opened again. While titration stays off, such changes are just stored.
    if (now.TitrationEnabled != before.TitrationEnabled) {
        if (now.TitrationEnabled)
            links.OpenVentilator(now.TitrationPort, working.listenAddress, working.ventilatorPeer);
        else
            links.CloseVentilator();
    } else if (now.TitrationEnabled && (now.TitrationPort != before.TitrationPort || addressChanged ||
                                        working.ventilatorPeer != current.ventilatorPeer)) {
        links.CloseVentilator();
        links.OpenVentilator(now.TitrationPort, working.listenAddress, working.ventilatorPeer);
    }
    // The camera settings are read when the camera connects.
    current = working;
    return ApplyResult::Applied;
}

// Nothing is validated here, so a port of 0 or less simply means that no listener is opened. A
// failed listen is logged and the ventilator link is still tried.
void CConnSettingModel::StartLinks(const ConnSettings& settings, CILinkControl& links) {
    const auto& c = settings.conn;
    if (c.J8SerialEnabled)
        links.StartSerialDiscovery();
    if (c.J8Port > 0 && links.ListenRecorder(static_cast<unsigned>(c.J8Port), settings.listenAddress) != 1)
        QEL_LOG_ERROR("cannot listen for the recorder on port %d", c.J8Port);
    if (c.TitrationEnabled)
        links.OpenVentilator(c.TitrationPort, settings.listenAddress, settings.ventilatorPeer);
}

} // namespace QEL::DAq
