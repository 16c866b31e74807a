#pragma once
// The PC side of the VY7 recorder protocol (protocol number 1).
//
// A transport joins it to its own client class in a bridge that implements
// GetCommType, Connect, IsConnected, Send and Close. OnConnected starts the
// connect chain (stop upload, set clock, then state, model, serial number,
// GUID, software version, usage, flag, configuration, set-up, patient,
// calibration factors, channel configuration, start upload); every reply is
// stored (CVY7RecorderInfo) and announced to the owner window (VY7Messages.h),
// and every data frame afterwards becomes a pooled record posted to it.
//
// Threads: OnReceive and the replies it triggers run on the transport's
// receiving thread; commands run on the caller's thread; Send must be
// serialised by the transport. A refused upload command is retried after a
// delay on a worker thread, a bounded number of times. A bridge calls
// CancelPendingRetries() first thing in its destructor, so no retry reaches
// its Send while it goes away.

#include "comm/devproto/CIVY7Client.h"
#include "comm/devproto/CIVY7ParserHost.h"
#include "comm/devproto/CVY7Message.h"
#include "comm/devproto/CVY7Notifier.h"
#include "comm/devproto/CVY7RecorderInfo.h"
#include "comm/devproto/devproto_export.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

namespace QEL::Comm {
class CDelayedCall;
}

namespace QEL::Comm::VY7 {

class DEVPROTO_EXPORT CVY7Client : public CIVY7Client, private CIVY7ParserHost {
public:
    static constexpr int kImpedanceCount = CVY7RecorderInfo::kImpedanceCount;
    static constexpr int kChannelCount = CVY7RecorderInfo::kChannelCount;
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

    // CIVY7Client: the values come from the recorder's replies.
    PSG_STATE GetState() override { return m_info.GetState(); }
    unsigned GetModel() override { return m_info.GetModel(); }
    BATTERY_TYPE GetBatteryType() override { return m_info.GetBatteryType(); }
    unsigned short* GetChannelConfig(int& count) override { return m_info.GetChannelConfig(count); }
    std::string GetSN() override { return m_info.GetSN(); }
    std::string GetGUID() override { return m_info.GetGUID(); }
    std::string GetSoftwareVersion() override { return m_info.GetSoftwareVersion(); }
    int GetUsageCount() override { return m_info.GetUsageCount(); }
    int GetUsageTime() override { return m_info.GetUsageTime(); }
    const QEL::VY7::Device::_SysFlag* GetFlag() override { return m_info.GetFlag(); }
    const QEL::VY7::Device::_System_Config* GetConfig() override { return m_info.GetConfig(); }
    const QEL::VY7::Device::_SysSetup* GetSetup() override { return m_info.GetSetup(); }
    const QEL::VY7::Device::_IndexItemD* GetChannelKValue() override { return m_info.GetChannelKValue(); }
    const QEL::VY7::Device::_PatientInfoB* GetPatientInfo() override { return m_info.GetPatientInfo(); }
    unsigned char* GetElectrodeImpedance(int& count) override { return m_info.GetElectrodeImpedance(count); }
    void RegisterPatientInfo(const QEL::VY7::Device::_PatientInfoB* block) override;
    void Heartbeat(const void* data, int length) override;
    void ImpedanceDetection(int on) override;
    void RecordData(int on) override;
    void WaveformCalibration(int on) override;
    void BiologicalCalibration(unsigned char item, unsigned char phase) override;

    virtual void SetState(PSG_STATE value) { m_info.SetState(value); }
    virtual void SetModel(unsigned value) { m_info.SetModel(value); }
    virtual void SetBatteryType(BATTERY_TYPE value) { m_info.SetBatteryType(value); }
    virtual void SetChannelConfig(const unsigned short* ids, int count) {
        m_info.SetChannelConfig(ids, count);
    }
    // Copies 28 bytes whatever `count` says.
    virtual void SetElectrodeImpedance(const unsigned char* values, int count);
    virtual void SetSN(const std::string& text) { m_info.SetSN(text); }
    virtual void SetGUID(const std::string& text) { m_info.SetGUID(text); }
    virtual void SetSoftwareVersion(const std::string& text) { m_info.SetSoftwareVersion(text); }
    virtual void SetUsageCount(int value) { m_info.SetUsageCount(value); }
    virtual void SetUsageTime(int value) { m_info.SetUsageTime(value); }
    virtual void SetSetup(const QEL::VY7::Device::_SysSetup* block) { m_info.SetSetup(block); }
    virtual void SetFlag(const QEL::VY7::Device::_SysFlag* block) { m_info.SetFlag(block); }
    virtual void SetConfig(const QEL::VY7::Device::_System_Config* block) { m_info.SetConfig(block); }
    // Applies the EEG factor rule: an EEG factor below 0.000001 sets factors 6 to 10 to 0.0447.
    virtual void SetChannelKValue(const QEL::VY7::Device::_IndexItemD* block) {
        m_info.SetChannelKValue(block);
    }
    virtual void SetPatientInfo(const QEL::VY7::Device::_PatientInfoB* block) {
        m_info.SetPatientInfo(block);
    }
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

    CVY7Notifier& GetNotifier() override { return m_notifier; }
    int HasChannelConfig() const { return m_info.HasChannelConfig(); }

    // Refused upload commands: at most `tries` repeats per refusal run, `delay` apart.
    void SetUploadRetryPolicy(int tries, std::chrono::milliseconds delay);
    void CancelPendingRetries();

    // Frames dropped by the reassembly and the parser (counted on the receiving thread).
    std::uint32_t GetCrcFailureCount() const { return m_crcFailures.load(); }
    std::uint32_t GetBadHeaderCount() const { return m_badHeaders.load(); }
    std::uint32_t GetIgnoredFrameCount() const { return m_ignoredFrames.load(); }
    std::uint32_t GetParsedFrameCount() const { return m_parsedFrames.load(); }

protected:
    // Moves p to the next start flag within n bytes (keeps a lone trailing 0xA5).
    void FindMsgHead(const unsigned char*& p, int& n);
    // Frame assembly while the reassembly buffer holds a header.
    void PickupMessage(const unsigned char*& p, int& n);

private:
    // CIVY7ParserHost: what the parser reaches of the link.
    CIVY7Client* GetClientFace() override { return this; }
    CVY7RecorderInfo& GetRecorderInfo() override { return m_info; }
    void Request(std::uint16_t command, int argument) override;
    void OnUploadReply(int stop, int accepted) override;
    void CountIgnoredFrame() override;

    void SendRequest(std::uint16_t command, const unsigned char* content, int length);
    void Resynchronise();
    void HandleFrame(const unsigned char* data, int total);
    bool TakeWholeFrame(const unsigned char*& p, int& n);
    void Append(const unsigned char*& p, int& n, int count);

    CVY7RecorderInfo m_info;
    CVY7Notifier m_notifier;
    CVY7Message m_reassembly;

    std::mutex m_retryMutex;
    int m_uploadTries = kDefaultUploadTries;
    std::chrono::milliseconds m_uploadRetryDelay = kDefaultUploadRetryDelay;
    int m_startRefusals = 0;
    int m_stopRefusals = 0;
    std::unique_ptr<CDelayedCall> m_retry;

    std::atomic<std::uint32_t> m_crcFailures{0};
    std::atomic<std::uint32_t> m_badHeaders{0};
    std::atomic<std::uint32_t> m_ignoredFrames{0};
    std::atomic<std::uint32_t> m_parsedFrames{0};
};

} // namespace QEL::Comm::VY7
