#pragma once
// What the acquisition hears from its recorder link: one call per window
// message of the link and of the active recorder client, in the order the
// messages arrive, all on the user-interface thread.
//
// Two different "states" meet here: PSG_STATE is the state the recorder
// reports of itself (2 ready, 3 recording, 4 no client); the record state of
// CVY7Listener is the acquisition's own (0 idle ... 4 link back).
// The pooled records are only read during the call; the caller releases them.

#include "acquisition/acquisition_export.h"
#include "comm/devproto/CIVY7Client.h"
#include "comm/devproto/CommTypes.h"

namespace QEL::Comm::VY7 {
class CVY7OtherData1Hz;
class CVY7OtherData50Hz;
class CVY7EEGECGData24;
} // namespace QEL::Comm::VY7

namespace QEL::DAq {

using QEL::Comm::COMM_TYPE;
using QEL::Comm::VY7::PSG_STATE;

class ACQUISITION_EXPORT CIVY7Listener {
public:
    virtual ~CIVY7Listener();
    virtual void OnSerialOpen() = 0;
    virtual void OnSerialOpenFail() = 0;
    virtual void OnTcpBindFail(unsigned port) = 0;
    virtual void OnConnected(COMM_TYPE type) = 0;
    virtual void OnDisconnected(COMM_TYPE type) = 0;
    virtual void OnCommError(COMM_TYPE type) = 0;
    virtual void OnCommTimeout(COMM_TYPE type) = 0;
    virtual void OnCrcCheckFail(COMM_TYPE type) = 0;
    virtual void OnStateChanged(PSG_STATE state) = 0;
    virtual void OnSetPatient(int result) = 0;
    virtual void OnStartAutoUpload() = 0;
    virtual void OnStopAutoUpload() = 0;
    virtual void OnOtherData1(QEL::Comm::VY7::CVY7OtherData1Hz* record) = 0;
    virtual void OnOtherData2(QEL::Comm::VY7::CVY7OtherData50Hz* record) = 0;
    virtual void OnEEGECGData24(QEL::Comm::VY7::CVY7EEGECGData24* record) = 0;
    virtual void OnElectrodeImpedance(const unsigned char* values, int count) = 0;
    virtual void OnImpedanceDetection(int result) = 0;
    virtual void OnWaveformCalibration() = 0;
    virtual void OnBiologicalCalibration() = 0;
    virtual void OnStartRecordData(bool ok) = 0;
    virtual void OnStopRecordData(bool ok) = 0;
    // A recorder other than the night's owner was refused and its link closed.
    virtual void OnRecorderRefused(const std::string& /*serial*/, const std::string& /*guid*/) {}
};

} // namespace QEL::DAq
