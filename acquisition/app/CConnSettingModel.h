#pragma once
// The connection settings without a window: the settings in memory, the
// page's texts, the checks of Validate, the change test of IsChanged, the
// store (checked: nothing counts as stored that was not written) and what a
// change does to the running links.
//
// Beside the row of "ConnSetting" the settings hold the listen address of
// the links and the ventilator's peer address ("Config" rows of the system
// database); both empty mean "all interfaces" and "any peer".

#include "acquisition/app/acquisitionapp_export.h"
#include "studystore/entity/ConnSetting.h"

#include <filesystem>
#include <string>

namespace QEL::DAq {

struct ACQUISITIONAPP_EXPORT ConnSettings {
    VY7::Entity::ConnSetting conn;
    std::string listenAddress;
    std::string ventilatorPeer;
    bool operator==(const ConnSettings& other) const;
};

// The page's controls as texts and ticks.
struct ConnForm {
    std::string j8Port;
    bool serial = false;
    bool titration = false;
    std::string titrationPort;
    bool camera = false;
    std::string cameraIP;
    std::string cameraPort;
    std::string cameraUser;
    std::string cameraPassword;
    std::string listenAddress;
    std::string ventilatorPeer;
};

enum class ConnField { None, J8Port, TitrationPort, CameraIP, CameraPort, ListenAddress, VentilatorPeer };

struct ConnError {
    ConnField field = ConnField::None;
    const char* titleKey = "";
    const char* tipKey = "";
};

// What a change acts on. The hub's links in the program (CHubLinks), a spy in tests.
class ACQUISITIONAPP_EXPORT CILinkControl {
public:
    virtual ~CILinkControl();
    // Listen for the recorder on all interfaces or the given address; 1 when listening.
    virtual int ListenRecorder(unsigned port, const std::string& address) = 0;
    virtual void CloseRecorderTcp() = 0;
    virtual void StartSerialDiscovery() = 0;
    // Stops the discovery and closes the serial link.
    virtual void StopSerial() = 0;
    virtual void OpenVentilator(int port, const std::string& address, const std::string& peer) = 0;
    virtual void CloseVentilator() = 0;
};

// Where the settings live.
class ACQUISITIONAPP_EXPORT CIConnStore {
public:
    virtual ~CIConnStore();
    // 1 with the stored settings.
    virtual int Load(ConnSettings& settings) = 0;
    virtual int LoadDefaults(ConnSettings& settings) = 0;
    // 1 only when everything was written.
    virtual int Save(const ConnSettings& settings) = 0;
};

// The system database's row and Config rows; the built-in camera account from
// "defaults/ConnSetting.ini" of the settings folder (empty: the program folder).
class ACQUISITIONAPP_EXPORT CConnSettingStore : public CIConnStore {
public:
    static constexpr const char* kListenAddressKey = "AcqListenAddress";
    static constexpr const char* kVentilatorPeerKey = "AcqVentilatorPeer";

    explicit CConnSettingStore(std::filesystem::path sysDB, std::filesystem::path settingsFolder = {});
    int Load(ConnSettings& settings) override;
    int LoadDefaults(ConnSettings& settings) override;
    int Save(const ConnSettings& settings) override;

private:
    std::filesystem::path m_sysDB;
    std::filesystem::path m_settingsFolder;
};

class ACQUISITIONAPP_EXPORT CConnSettingModel {
public:
    enum class ApplyResult { Invalid, Unchanged, StoreFailed, Applied };

    static ConnForm ToForm(const ConnSettings& settings);
    // A port text: blanks around it allowed, digits only, 1 to 65535; -1 otherwise.
    static int ParsePort(const std::string& text);
    // An address text that may be empty (meaning "any").
    static bool IsOptionalAddress(const std::string& text);
    // The checks in the page's order; the first failure fills `error`.
    // `working` takes every value checked before the failure.
    static bool Validate(const ConnForm& form, ConnSettings& working, ConnError& error);
    // The controls differ from the settings in memory.
    static bool IsChanged(const ConnForm& form, const ConnSettings& current);
    // Validate, then (when changed) store the settings and, only once they are
    // stored, act on the links and take them into `current`. A failed store
    // changes nothing and is reported as StoreFailed.
    static ApplyResult Apply(const ConnForm& form, ConnSettings& current, CILinkControl& links,
                             CIConnStore& store, ConnError& error);
    // The links as the start-up opens them.
    static void StartLinks(const ConnSettings& settings, CILinkControl& links);

    static std::string Trim(const std::string& text);
};

} // namespace QEL::DAq
