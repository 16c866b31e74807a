#pragma once
// What the owner of a VY7 recorder link sees of the recorder: the values read
// by the connect chain and the commands it may send.
//
// Texts are UTF-8 (each byte the recorder sends is one Latin-1 character).
// Block getters return null until the recorder has reported the block; the
// pointers stay valid while the client lives and are overwritten by the next
// reply of the same kind.

#include "comm/devproto/CICommClient.h"
#include "comm/devproto/VY7DeviceBlocks.h"
#include "comm/devproto/devproto_export.h"

#include <string>

namespace QEL::Comm::VY7 {

// The recorder's state byte (0 to 255); -1 until the recorder reported it.
using PSG_STATE = int;
// The battery-type byte of the set-up reply.
using BATTERY_TYPE = int;

class DEVPROTO_EXPORT CIVY7Client : public CICommClient {
public:
    CIVY7Client() = default;
    CIVY7Client(const CIVY7Client&) = default;
    ~CIVY7Client() override;

    virtual PSG_STATE GetState() = 0;
    // Device type code (kDeviceJ8 to kDeviceJ8Pro of DeviceModels.h), 0 while unknown.
    virtual unsigned GetModel() = 0;
    virtual BATTERY_TYPE GetBatteryType() = 0;
    // The 16 channel codes; null and count 0 before the configuration reply.
    virtual unsigned short* GetChannelConfig(int& count) = 0;
    virtual std::string GetSN() = 0;
    virtual std::string GetGUID() = 0;
    virtual std::string GetSoftwareVersion() = 0;
    virtual int GetUsageCount() = 0;
    virtual int GetUsageTime() = 0;
    virtual const QEL::VY7::Device::_SysFlag* GetFlag() = 0;
    virtual const QEL::VY7::Device::_System_Config* GetConfig() = 0;
    virtual const QEL::VY7::Device::_SysSetup* GetSetup() = 0;
    virtual const QEL::VY7::Device::_IndexItemD* GetChannelKValue() = 0;
    virtual const QEL::VY7::Device::_PatientInfoB* GetPatientInfo() = 0;
    virtual void RegisterPatientInfo(const QEL::VY7::Device::_PatientInfoB* block) = 0;
    // Asks for the state; the arguments are not used.
    virtual void Heartbeat(const void* data, int length) = 0;
    // The 28 impedance bytes; count is set to 28.
    virtual unsigned char* GetElectrodeImpedance(int& count) = 0;
    virtual void ImpedanceDetection(int on) = 0;
    virtual void RecordData(int on) = 0;
    virtual void WaveformCalibration(int on) = 0;
    virtual void BiologicalCalibration(unsigned char item, unsigned char phase) = 0;
};

} // namespace QEL::Comm::VY7
