#pragma once
// Shared pieces of the acquisition tests: a scratch record folder registered
// as the suite's paths, a hub on a hand-pumped message loop with a small
// channel set, a scripted recorder client and packet makers.

#include "acquisition/CDeviceHub.h"
#include "acquisition/CIAcquisitionOwner.h"
#include "comm/devproto/CIVY7Client.h"
#include "comm/devproto/CVY7EEGECGData24.h"
#include "comm/devproto/CVY7OtherData1Hz.h"
#include "comm/devproto/CVY7OtherData50Hz.h"
#include "comm/devproto/VY7DeviceBlocks.h"
#include "foundation/utility/CReferenceCounted.h"
#include "platform/win32/CQueueMessageLoop.h"
#include "studystore/entity/ChannelInfo.h"
#include "suitecommon/CAppPath.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace AcqTest {

namespace fs = std::filesystem;

// A recorder client the tests script: model, serial, GUID and channel
// configuration; Close() is only noted.
class CFakeRecorder : public QEL::Comm::VY7::CIVY7Client, public QEL::Util::CReferenceCounted {
public:
    CFakeRecorder(std::string serial, unsigned model, QEL::Comm::COMM_TYPE type = QEL::Comm::COMM_TYPE_TCP);

    QEL::Comm::COMM_TYPE GetCommType() override { return m_type; }
    int Connect(QEL::Comm::CICommParameter*) override { return 1; }
    int IsConnected() override { return closed ? 0 : 1; }
    void OnConnected() override {}
    void OnReceive(QEL::Util::CByteBuf&) override {}
    int Send(const void*, int) override { return 1; }
    void Close() override { closed = true; }
    void OnClosed() override {}
    QEL::Comm::VY7::PSG_STATE GetState() override { return 2; }
    unsigned GetModel() override { return model; }
    QEL::Comm::VY7::BATTERY_TYPE GetBatteryType() override { return 0; }
    unsigned short* GetChannelConfig(int& count) override {
        count = 16;
        return channels.data();
    }
    std::string GetSN() override { return serial; }
    std::string GetGUID() override { return guid; }
    std::string GetSoftwareVersion() override { return "V1"; }
    int GetUsageCount() override { return 0; }
    int GetUsageTime() override { return 0; }
    const QEL::VY7::Device::_SysFlag* GetFlag() override { return nullptr; }
    const QEL::VY7::Device::_System_Config* GetConfig() override { return nullptr; }
    const QEL::VY7::Device::_SysSetup* GetSetup() override { return nullptr; }
    const QEL::VY7::Device::_IndexItemD* GetChannelKValue() override { return kValues.get(); }
    const QEL::VY7::Device::_PatientInfoB* GetPatientInfo() override { return nullptr; }
    void RegisterPatientInfo(const QEL::VY7::Device::_PatientInfoB*) override {}
    void Heartbeat(const void*, int) override {}
    unsigned char* GetElectrodeImpedance(int& count) override {
        count = 28;
        return impedance.data();
    }
    void ImpedanceDetection(int) override {}
    void RecordData(int) override { ++recordCommands; }
    void WaveformCalibration(int) override {}
    void BiologicalCalibration(unsigned char, unsigned char) override {}

    std::string serial;
    std::string guid = "{GUID-A}";
    unsigned model;
    std::array<unsigned short, 16> channels{};
    std::array<unsigned char, 28> impedance{};
    // The calibration factors it reports (none: the channel table's K stays).
    std::unique_ptr<QEL::VY7::Device::_IndexItemD> kValues;
    bool closed = false;
    int recordCommands = 0;

protected:
    void Deallocate() override {}

private:
    QEL::Comm::COMM_TYPE m_type;
};

// Notes what the core asks of its program.
class COwnerLog : public QEL::DAq::CIAcquisitionOwner {
public:
    void OnRecordAlarm(const std::string& text) override { alarms.push_back(text); }
    void OnRecordingCreated(double deviceStart) override { created.push_back(deviceStart); }
    void UpdateRecordButton() override { ++recordButton; }
    void ShowBatteryTime(double, double remaining) override { battery.push_back(remaining); }
    void OnElectrodeImpedance(const unsigned char*, int count) override { impedance = count; }
    void OnVentilatorArrived() override { ++ventilators; }
    void OnVentilatorLeft() override { --ventilators; }
    void ShowTitrationMode(int) override {}
    void SyncTherapyButton() override {}

    std::vector<std::string> alarms;
    std::vector<double> created;
    std::vector<double> battery;
    int recordButton = 0;
    int impedance = 0;
    int ventilators = 0;
};

QEL::VY7::Entity::ChannelInfo Definition(int code, int rate, const std::string& name = "ch",
                                         const std::string& unit = "uV");

// A scratch folder with the suite's paths in it (record folder "record"),
// registered for the test's life, and a hub on a hand-pumped loop.
class CHubFixture {
public:
    // Status channels 30, 21, 31, 19, 16 at 1 Hz, flow (6) at 50 Hz and the
    // electrode pair 0x0A02 at 250 Hz.
    // The system database (settings such as the battery type) only on request.
    explicit CHubFixture(bool withSystemDatabase = false);
    ~CHubFixture();
    CHubFixture(const CHubFixture&) = delete;
    CHubFixture& operator=(const CHubFixture&) = delete;

    const fs::path& Root() const { return m_root; }
    QEL::VY7::Common::CAppPath& Paths() { return *m_paths; }
    QEL::DAq::CDeviceHub& Hub() { return *m_hub; }
    QEL::DAq::CVY7Listener& Listener() { return m_hub->GetListener(); }
    QEL::Win32::CQueueMessageLoop& Loop() { return m_loop; }
    COwnerLog& Owner() { return m_owner; }

    // Posts the channel configuration of `recorder` to the link window and pumps.
    void Configure(CFakeRecorder& recorder);
    // Device time T0 + second (the arrival time follows the same clock).
    void Status(int second, int spo2 = 97, int position = 1, int battery = 700);
    // From now on the recorder's clock stands `seconds` ahead of `second`.
    void SetRecorderAhead(int seconds) { m_recorderAhead = seconds; }
    // The PC's milliseconds per second of the recorder (1000 in real time).
    void SetPcMsPerSecond(int ms) { m_pcMsPerSecond = ms; }
    void Status(const QEL::Comm::VY7::CVY7OtherData1Hz& record);
    void StatusRecord(QEL::Comm::VY7::CVY7OtherData1Hz& record, int second, int spo2 = 97, int position = 1,
                      int battery = 700) const;
    void Slow(int counter, int value = 100);
    void Eeg(int counter, std::array<unsigned char, 3> bytes = {0, 0, 0});
    // Feeds a status packet at second -1 and 50 Hz and 24-bit packets until
    // every channel is ready.
    void MakeReady();
    // Waveform packets without a status packet: `eegPackets` 24-bit packets
    // and a slow one with every fifth.
    void Samples(int eegPackets);
    // One second of data: 250 24-bit and 50 slow packets, then the status packet.
    void Second(int second);
    // A connected recorder and the recording started at device second 0.
    void StartNight(CFakeRecorder& recorder);

    static constexpr int kBaseYear = 2026;
    static constexpr std::uint32_t kEeg = 0x0A02;

private:
    fs::path m_root;
    std::unique_ptr<QEL::VY7::Common::CAppPath> m_paths;
    QEL::VY7::Common::CAppPath* m_previousPaths;
    QEL::Win32::CQueueMessageLoop m_loop;
    COwnerLog m_owner;
    std::unique_ptr<QEL::DAq::CDeviceHub> m_hub;
    int m_slowCounter = 0;
    int m_eegCounter = 0;
    int m_recorderAhead = 0;
    int m_pcMsPerSecond = 1000;
};

// The arrival of a ventilator packet on the fixture's night: `ms` into the
// night's second s (its status packets arrive 250 ms into each second from
// 2026-01-10 12:00:00).
QEL::Win32::SYSTEMTIME NightArrival(int second, int ms = 500);

// The seconds each channel file of a recording holds, by channel code (after a flush).
std::map<std::uint32_t, double> HeldSeconds(QEL::VY7::Buffer::CKXBuffer& recording);

// Runs python3 with a script on the command line; its standard output.
std::string RunPython(const std::string& script, int& exitCode);

// The device seconds of the listener's recording's time index.
std::vector<int> DeviceIndex(QEL::DAq::CVY7Listener& listener);
// The whole numbers from `from` to `to`.
std::vector<int> Range(int from, int to);

} // namespace AcqTest
