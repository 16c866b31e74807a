#pragma once
// What the owner of an RQ600 recorder link sees of the recorder: the flag and
// patient blocks, the record index and the detailed data read so far, and the
// requests it may make. Getters return pointers into the client, valid until
// the next read of the same kind.

#include "comm/devproto/CICommClient.h"
#include "comm/devproto/devproto_export.h"
#include "comm/devproto/rq/RQDeviceBlocks.h"

namespace QEL::Comm::RQ600 {

class DEVPROTO_EXPORT CIRQ600Client : public CICommClient {
public:
    CIRQ600Client() = default;
    CIRQ600Client(const CIRQ600Client&) = default;
    ~CIRQ600Client() override;

    // Null before the first patient read.
    virtual const QEL::RQ1000::Device::PatientInfo* GetPatientInfo() = 0;
    // Writes the block's first 512 bytes to the patient sector.
    virtual void RegisterPatientInfo(const QEL::RQ1000::Device::PatientInfo* block) = 0;
    // Null before the first flag read.
    virtual const QEL::RQ600::Device::_SysFlag* GetFlag() = 0;
    // The entries in use, ordered by serial number; null and 0 when none.
    virtual const QEL::RQ600::Device::_UserRecordIndex* GetIndex(int& count) = 0;
    // Every detailed byte read since the client was made; null and 0 when none.
    virtual const unsigned char* GetDetailed(int& length) = 0;
    // Reads the record with this serial number; nothing when it is not in the index.
    virtual void DownloadDetailed(int serial) = 0;
    // 4 to 28 bytes per second by the entry's channel flags.
    virtual int GetDataSizePerSecond(const QEL::RQ600::Device::_UserRecordIndex& entry) = 0;
};

} // namespace QEL::Comm::RQ600
