#pragma once
// What the owner of an RQ1000 recorder link sees of the recorder: serial
// number, software version, the patient block and the recorded data of the
// current download, and the requests it may make.

#include "comm/devproto/CICommClient.h"
#include "comm/devproto/devproto_export.h"
#include "comm/devproto/rq/RQDeviceBlocks.h"

namespace QEL::Comm::RQ1000 {

class DEVPROTO_EXPORT CIRQ1000Client : public CICommClient {
public:
    CIRQ1000Client() = default;
    CIRQ1000Client(const CIRQ1000Client&) = default;
    ~CIRQ1000Client() override;

    // Empty before they are read; at most 127 characters.
    virtual const wchar_t* GetSN() = 0;
    virtual const wchar_t* GetVersion() = 0;
    // Null before the first patient reply.
    virtual const QEL::RQ1000::Device::PatientInfo* GetPatientInfo() = 0;
    // Writes the block's first 374 bytes in six pieces from address 64 on.
    virtual void RegisterPatientInfo(const QEL::RQ1000::Device::PatientInfo* block) = 0;
    // Reads the recorded data block by block until the end block.
    virtual void DownloadData() = 0;
    // The data of the current download; null and 0 when empty.
    virtual const unsigned char* GetData(int& length) = 0;
};

} // namespace QEL::Comm::RQ1000
