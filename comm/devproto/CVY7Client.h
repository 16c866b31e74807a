#pragma once
// The PC side of the VY7 recorder protocol (protocol number 1).
//
// A transport joins it to its own client class in a bridge that implements
// GetCommType, Connect, IsConnected, Send and Close. OnConnected starts the
// connect chain (stop upload, set clock, then state, model, serial number,
// GUID, software version, usage, flag, configuration, set-up, patient,
// calibration factors, channel configuration, start upload); every reply is
// stored and announced to the owner window (VY7Messages.h), and every data
// frame afterwards becomes a pooled record posted to it.
//
// Threads: OnReceive and the replies it triggers run on the transport's
// receiving thread; commands run on the caller's thread; Send must be
// serialised by the transport. A refused upload command is retried after a
// delay on a worker thread, a bounded number of times. A bridge calls
// CancelPendingRetries() first thing in its destructor, so no retry reaches
// its Send while it goes away.

#include "comm/devproto/CIVY7Client.h"
#include "comm/devproto/CVY7Message.h"
#include "comm/devproto/CVY7Notifier.h"
#include "comm/devproto/devproto_export.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace QEL::Comm {
class CDelayedCall;
}

namespace QEL::Comm::VY7 {

class DEVPROTO_EXPORT CVY7Client : public CIVY7Client {
public:
    static constexpr int kImpedanceCount = 28;
    static constexpr int kChannelCount = 16;
    static constexpr int kDefaultUploadTries = 5;
    static constexpr std::chrono::milliseconds kDefaultUploadRetryDelay{500};

    CVY7Client();
    CVY7Client(const CVY7Client&) = delete;
    CVY7Client& operator=(const CVY7Client&) = delete;
    ~CVY7Client() override;

    // CICommClient (protocol face)
    void OnConnected() override;
    void OnReceive(QEL::Util::CByteBuf& block) override;
    void OnClosed() override;

    // CIVY7Client
    PSG_STATE GetState() override { return state.load(); }
    unsigned GetModel() override { return model.load(); }
    BATTERY_TYPE GetBatteryType() override { return batteryType.load(); }
    unsigned short* GetChannelConfig(int& count) override;
    std::string GetSN() override;
    std::string GetGUID() override;
    std::string GetSoftwareVersion() override;
    int GetUsageCount() override { return usageCount.load(); }
    int GetUsageTime() override { return usageTime.load(); }
    const QEL::VY7::Device::_SysFlag* GetFlag() override { return flag.get(); }
    const QEL::VY7::Device::_System_Config* GetConfig() override { return config.get(); }
    const QEL::VY7::Device::_SysSetup* GetSetup() override { return setup.get(); }
    const QEL::VY7::Device::_IndexItemD* GetChannelKValue() override { return kValue.get(); }
    const QEL::VY7::Device::_PatientInfoB* GetPatientInfo() override { return patient.get(); }
    void RegisterPatientInfo(const QEL::VY7::Device::_PatientInfoB* block) override;
    void Heartbeat(const void* data, int length) override;
    unsigned char* GetElectrodeImpedance(int& count) override;
    void ImpedanceDetection(int on) override;
    void RecordData(int on) override;
    void WaveformCalibration(int on) override;
    void BiologicalCalibration(unsigned char item, unsigned char phase) override;

    virtual void SetState(PSG_STATE value) { state.store(value); }
    virtual void SetModel(unsigned value) { model.store(value); }
    virtual void SetBatteryType(BATTERY_TYPE value) { batteryType.store(value); }
    virtual void SetChannelConfig(const unsigned short* ids, int count);
    virtual void SetElectrodeImpedance(const unsigned char* values, int count);
    virtual void SetSN(const std::string& text);
    virtual void SetGUID(const std::string& text);
    virtual void SetSoftwareVersion(const std::string& text);
    virtual void SetUsageCount(int value) { usageCount.store(value); }
    virtual void SetUsageTime(int value) { usageTime.store(value); }
    virtual void SetSetup(const QEL::VY7::Device::_SysSetup* block);
    virtual void SetFlag(const QEL::VY7::Device::_SysFlag* block);
    virtual void SetConfig(const QEL::VY7::Device::_System_Config* block);
    // Applies the EEG factor rule: an EEG factor below 0.000001 sets factors 6 to 10 to 0.0447.
    virtual void SetChannelKValue(const QEL::VY7::Device::_IndexItemD* block);
    virtual void SetPatientInfo(const QEL::VY7::Device::_PatientInfoB* block);
    virtual void RequestState();
    virtual void RequestModel();
    virtual void RequestChannelConfig();
    virtual void RequestUsage();
    virtual void RequestSN();
    virtual void RequestGUID();
    virtual void RequestSoftwareVersion();
    virtual void RequestFlag();
    virtual void RequestConfig();
    virtual void RequestSetup();
    virtual void RequestKValue();
    virtual void RequestPatientInfo();
    // Content byte `a` when a >= 1, else no content.
    virtual void StartAutoUpload(int a);
    virtual void StopAutoUpload(int a);
    virtual void SynchronizeTime();
    virtual void SetTime(int year, int month, int day, int hour, int minute, int second);
    // Appends the CRC to the frame's readable bytes and sends them.
    virtual void SendMessage(CVY7Message* message);

    CVY7Notifier& GetNotifier() { return notifier; }
    int HasChannelConfig() const { return channelCount.load() > 0 ? 1 : 0; }

    // Refused upload commands: at most `tries` repeats per refusal run, `delay` apart.
    void SetUploadRetryPolicy(int tries, std::chrono::milliseconds delay);
    void CancelPendingRetries();
    // Called by the parser on a start (stop == 0) or stop upload reply.
    void OnUploadReply(int stop, int accepted);

    // Frames dropped by the reassembly and the parser.
    std::uint32_t GetCrcFailureCount() const { return crcFailures.load(); }
    std::uint32_t GetBadHeaderCount() const { return badHeaders.load(); }
    std::uint32_t GetIgnoredFrameCount() const { return ignoredFrames.load(); }
    std::uint32_t GetParsedFrameCount() const { return parsedFrames.load(); }
    void CountIgnoredFrame() { ignoredFrames.fetch_add(1); }

protected:
    // Moves p to the next start flag within n bytes (keeps a lone trailing 0xA5).
    void FindMsgHead(const unsigned char*& p, int& n);
    // Frame assembly while the reassembly buffer holds a header.
    void PickupMessage(const unsigned char*& p, int& n);
    // Completes and handles at most one frame; 1 when one was handled.
    int PickupAMessage(const unsigned char*& p, int& n);

private:
    void SendRequest(std::uint16_t command, const unsigned char* content, int length);
    void Resynchronise();
    void HandleFrame(const unsigned char* data, int total);
    bool TakeWholeFrame(const unsigned char*& p, int& n);
    void Append(const unsigned char*& p, int& n, int count);

    mutable std::mutex textMutex;
    std::string serialNumber;
    std::string guid;
    std::string softwareVersion;
    std::atomic<int> usageCount{-1};
    std::atomic<int> usageTime{-1};
    std::unique_ptr<QEL::VY7::Device::_SysSetup> setup;
    std::unique_ptr<QEL::VY7::Device::_SysFlag> flag;
    std::unique_ptr<QEL::VY7::Device::_System_Config> config;
    std::unique_ptr<QEL::VY7::Device::_IndexItemD> kValue;
    std::unique_ptr<QEL::VY7::Device::_PatientInfoB> patient;
    std::atomic<BATTERY_TYPE> batteryType{0};
    std::atomic<PSG_STATE> state{-1};
    std::atomic<unsigned> model{0};
    std::vector<unsigned short> channels;
    std::atomic<int> channelCount{0};
    unsigned char impedance[kImpedanceCount] = {};
    CVY7Notifier notifier;
    CVY7Message reassembly;

    std::mutex retryMutex;
    int uploadTries = kDefaultUploadTries;
    std::chrono::milliseconds uploadRetryDelay = kDefaultUploadRetryDelay;
    int startRefusals = 0;
    int stopRefusals = 0;
    std::unique_ptr<CDelayedCall> retry;

    std::atomic<std::uint32_t> crcFailures{0};
    std::atomic<std::uint32_t> badHeaders{0};
    std::atomic<std::uint32_t> ignoredFrames{0};
    std::atomic<std::uint32_t> parsedFrames{0};
};

} // namespace QEL::Comm::VY7
