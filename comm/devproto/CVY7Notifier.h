#pragma once
// Posts the VY7 client's window messages to its owner window. Nothing is
// posted while no window is set. Each On... returns 1 when the message was
// queued; a caller that handed over a record takes it back on 0.

#include "comm/devproto/devproto_export.h"
#include "platform/win32/Win32Types.h"

#include <atomic>

namespace QEL::Comm::VY7 {

class DEVPROTO_EXPORT CVY7Notifier {
public:
    void SetHwnd(QEL::Win32::HWND hwnd) { window.store(hwnd); }
    QEL::Win32::HWND GetHwnd() const { return window.load(); }

    int OnGetState(void* client) { return Post(6225, 0, client); }
    int OnGetModel(void* client) { return Post(6226, 0, client); }
    int OnGetChannelConfig(void* client) { return Post(6227, 0, client); }
    int OnEEGECGData(void* record) { return Post(6228, 0, record); }
    int OnEEGECGData24(void* record) { return Post(6229, 0, record); }
    int OnOtherData(void* record) { return Post(6230, 0, record); }
    int OnOtherData1Hz(void* record) { return Post(6231, 0, record); }
    int OnOtherData50Hz(void* record) { return Post(6232, 0, record); }
    int OnGetFlag(void* client) { return Post(6325, 0, client); }
    int OnGetConfig(void* client) { return Post(6326, 0, client); }
    int OnGetSetup(void* client) { return Post(6327, 0, client); }
    int OnGetUsage(void* client) { return Post(6328, 0, client); }
    int OnGetSN(void* client) { return Post(6329, 0, client); }
    int OnGetGUID(void* client) { return Post(6330, 0, client); }
    int OnGetSoftwareVersion(void* client) { return Post(6331, 0, client); }
    int OnGetChannelKValue(void* client) { return Post(6332, 0, client); }
    int OnStopRecordData(void* client, int result) { return Post(6333, result, client); }
    int OnStartRecordData(void* client, int result) { return Post(6334, result, client); }
    int OnImpedanceDetection(void* client, int result) { return Post(6335, result, client); }
    int OnWaveformCalibration(void* client, int result) { return Post(6336, result, client); }
    int OnBiologicalCalibration(void* client, int result) { return Post(6337, result, client); }
    int OnGetElectrodeImpedance(void* client) { return Post(6338, 0, client); }
    int OnStartAutoUpload(void* client, int result) { return Post(6339, result, client); }
    int OnStopAutoUpload(void* client, int result) { return Post(6340, result, client); }
    int OnGetPatient(void* client) { return Post(6341, 0, client); }
    int OnSetPatient(void* client, int result) { return Post(6342, result, client); }
    int OnMsgCheckFail(void* client) { return Post(6423, 0, client); }

private:
    int Post(QEL::Win32::UINT message, int wParam, void* lParam);

    std::atomic<QEL::Win32::HWND> window{nullptr};
};

} // namespace QEL::Comm::VY7
