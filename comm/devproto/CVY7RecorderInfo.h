#pragma once
// What the connect chain has read of one VY7 recorder: state, model, battery
// type, channel configuration, electrode impedance, texts and set-up blocks.
//
// Written on the link's receiving thread and read by the owner after the
// message that announces a value. Scalars are atomic and texts are copied
// under a lock; a block or the channel array stays where it is once made, so
// a pointer handed out stays valid while the holder lives (its contents are
// overwritten by the next reply of the same kind).

#include "comm/devproto/CIVY7Client.h"
#include "comm/devproto/VY7DeviceBlocks.h"
#include "comm/devproto/devproto_export.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace QEL::Comm::VY7 {

class DEVPROTO_EXPORT CVY7RecorderInfo {
public:
    static constexpr int kImpedanceCount = 28;
    static constexpr int kChannelCount = 16;
    // Text lengths without the terminator.
    static constexpr std::size_t kSNLength = 24;
    static constexpr std::size_t kGUIDLength = 36;
    static constexpr std::size_t kSoftwareVersionLength = 32;
    // An EEG factor below this is missing: the EEG to ECG factors take kDefaultEegFactor.
    static constexpr float kMissingEegFactor = 0.000001f;
    static constexpr float kDefaultEegFactor = 0.0447f;

    CVY7RecorderInfo();
    CVY7RecorderInfo(const CVY7RecorderInfo&) = delete;
    CVY7RecorderInfo& operator=(const CVY7RecorderInfo&) = delete;
    ~CVY7RecorderInfo();

    PSG_STATE GetState() const { return m_state.load(); }
    void SetState(PSG_STATE value) { m_state.store(value); }
    // Device type code (kDeviceJ8 ... kDeviceJ8Pro), 0 while unknown.
    unsigned GetModel() const { return m_model.load(); }
    void SetModel(unsigned value) { m_model.store(value); }
    BATTERY_TYPE GetBatteryType() const { return m_batteryType.load(); }
    void SetBatteryType(BATTERY_TYPE value) { m_batteryType.store(value); }
    int GetUsageCount() const { return m_usageCount.load(); }
    void SetUsageCount(int value) { m_usageCount.store(value); }
    int GetUsageTime() const { return m_usageTime.load(); }
    void SetUsageTime(int value) { m_usageTime.store(value); }

    // The channel codes; null and count 0 before the configuration reply.
    unsigned short* GetChannelConfig(int& count);
    int HasChannelConfig() const { return m_channelCount.load() > 0 ? 1 : 0; }
    // Enlarges the array when `count` exceeds what is held, then copies `count` codes.
    void SetChannelConfig(const unsigned short* ids, int count);
    // The 28 impedance bytes; count is set to 28.
    unsigned char* GetElectrodeImpedance(int& count);
    void SetElectrodeImpedance(const unsigned char* values);

    // Texts are UTF-8; each byte the recorder sends is one Latin-1 character.
    std::string GetSN() const;
    std::string GetGUID() const;
    std::string GetSoftwareVersion() const;
    void SetSN(const std::string& latin1);
    void SetGUID(const std::string& latin1);
    void SetSoftwareVersion(const std::string& latin1);

    // Null until the recorder reported the block.
    const QEL::VY7::Device::_SysSetup* GetSetup() const { return m_setup.get(); }
    const QEL::VY7::Device::_SysFlag* GetFlag() const { return m_flag.get(); }
    const QEL::VY7::Device::_System_Config* GetConfig() const { return m_config.get(); }
    const QEL::VY7::Device::_IndexItemD* GetChannelKValue() const { return m_kValue.get(); }
    const QEL::VY7::Device::_PatientInfoB* GetPatientInfo() const { return m_patient.get(); }
    void SetSetup(const QEL::VY7::Device::_SysSetup* block);
    void SetFlag(const QEL::VY7::Device::_SysFlag* block);
    void SetConfig(const QEL::VY7::Device::_System_Config* block);
    // Applies the EEG factor rule: a missing EEG factor sets factors 6 to 10 to the default.
    void SetChannelKValue(const QEL::VY7::Device::_IndexItemD* block);
    void SetPatientInfo(const QEL::VY7::Device::_PatientInfoB* block);

private:
    mutable std::mutex m_textMutex;
    std::string m_serialNumber;
    std::string m_guid;
    std::string m_softwareVersion;
    std::atomic<int> m_usageCount{-1};
    std::atomic<int> m_usageTime{-1};
    std::unique_ptr<QEL::VY7::Device::_SysSetup> m_setup;
    std::unique_ptr<QEL::VY7::Device::_SysFlag> m_flag;
    std::unique_ptr<QEL::VY7::Device::_System_Config> m_config;
    std::unique_ptr<QEL::VY7::Device::_IndexItemD> m_kValue;
    std::unique_ptr<QEL::VY7::Device::_PatientInfoB> m_patient;
    std::atomic<BATTERY_TYPE> m_batteryType{0};
    std::atomic<PSG_STATE> m_state{-1};
    std::atomic<unsigned> m_model{0};
    std::vector<unsigned short> m_channels;
    std::atomic<int> m_channelCount{0};
    unsigned char m_impedance[kImpedanceCount] = {};
};

} // namespace QEL::Comm::VY7
