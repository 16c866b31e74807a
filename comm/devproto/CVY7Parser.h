#pragma once
// Handles one VY7 frame that passed its CRC: a reply of the connect chain or
// of a command, or a streamed data frame. A frame whose length does not fit
// its command is ignored (and counted by the host). Built afresh per frame
// on the receiving thread; every handler returns null (nothing is answered).
// It reaches its link only through CIVY7ParserHost.

#include "comm/devproto/CIVY7ParserHost.h"
#include "comm/devproto/CVY7Message.h"
#include "comm/devproto/devproto_export.h"

#include <string>

namespace QEL::Comm::VY7 {

class DEVPROTO_EXPORT CVY7Parser {
public:
    explicit CVY7Parser(CIVY7ParserHost& host) : m_host(host) {}

    // `frame` holds exactly one frame from its reader index.
    CVY7Message* Parse(CVY7Message* frame);

protected:
    CVY7Message* GetStateReply(CVY7Message& frame);
    CVY7Message* GetModelReply(CVY7Message& frame);
    CVY7Message* GetChannelConfigReply(CVY7Message& frame);
    CVY7Message* GetSNReply(CVY7Message& frame);
    CVY7Message* GetGUIDReply(CVY7Message& frame);
    CVY7Message* GetUsageReply(CVY7Message& frame);
    CVY7Message* GetSoftwareVersionReply(CVY7Message& frame);
    CVY7Message* GetFlagReply(CVY7Message& frame);
    CVY7Message* GetConfigReply(CVY7Message& frame);
    CVY7Message* GetSetupReply(CVY7Message& frame);
    CVY7Message* GetChannelKValueReply(CVY7Message& frame);
    CVY7Message* GetPatientReply(CVY7Message& frame);
    CVY7Message* SetPatientReply(CVY7Message& frame);
    CVY7Message* SetTimeReply(CVY7Message& frame);
    CVY7Message* StartAutoUploadReply(CVY7Message& frame);
    CVY7Message* StopAutoUploadReply(CVY7Message& frame);
    CVY7Message* GetElectrodeImpedanceReply(CVY7Message& frame);
    CVY7Message* ImpedanceDetectionReply(CVY7Message& frame);
    CVY7Message* StartRecordDataReply(CVY7Message& frame);
    CVY7Message* StopRecordDataReply(CVY7Message& frame);
    CVY7Message* WaveformCalibrationReply(CVY7Message& frame);
    CVY7Message* BiologicalCalibrationReply(CVY7Message& frame);
    CVY7Message* OtherData1HzReply(CVY7Message& frame);
    CVY7Message* OtherData50HzReply(CVY7Message& frame);
    CVY7Message* EEGECGData24Reply(CVY7Message& frame);
    CVY7Message* EEGECGDataReply(CVY7Message& frame);
    CVY7Message* OtherDataReply(CVY7Message& frame);

private:
    // Positions the reader at the content when the frame is exactly `length`
    // bytes long (and counts the frame as ignored otherwise).
    bool HasLength(CVY7Message& frame, int length);
    // Status byte of a 9-byte command reply; -1 when the length does not fit.
    int Status(CVY7Message& frame);
    std::string ContentText(CVY7Message& frame);
    // The link as its owner sees it, for messages and records.
    CIVY7Client* Face() { return m_host.GetClientFace(); }

    CIVY7ParserHost& m_host;
};

} // namespace QEL::Comm::VY7
