/*
 * Turns each parsed reply or data record into one window message: an On... method picks the
 * message number and passes its arguments to Post. The pointer travels as lParam, which is the
 * client for replies and the record for streamed data. The wParam carries the result of a command
 * and is 0 for the rest. The window handle is the only state and is atomic, so one thread can
 * change it while another posts.
 */
#pragma once
// Posts the VY7 client's window messages to its owner window. Nothing is
// posted while no window is set. Each On... returns 1 when the message was
// queued; a caller that handed over a record takes it back on 0.

#include "comm/devproto/VY7Messages.h"
#include "comm/devproto/devproto_export.h"
#include "platform/win32/Win32Types.h"

#include <atomic>

namespace QEL::Comm::VY7 {

class DEVPROTO_EXPORT CVY7Notifier {
public:
    // Storing null stops later posts, but it withdraws no message that is already queued.
    void SetHwnd(QEL::Win32::HWND hwnd) { m_window.store(hwnd); }
    QEL::Win32::HWND GetHwnd() const { return m_window.load(); }

    int OnGetState(void* client) { return Post(WM_VY7_GET_STATE, 0, client); }
    int OnGetModel(void* client) { return Post(WM_VY7_GET_MODEL, 0, client); }
    int OnGetChannelConfig(void* client) { return Post(WM_VY7_GET_CHANNEL_CONFIG, 0, client); }
    // The message carries the record's address, not a copy. After a return of 1 the receiver may
    // already have released the record, so the sender must not touch it again.
    int OnEEGECGData(void* record) { return Post(WM_VY7_EEG_ECG_DATA, 0, record); }
    int OnEEGECGData24(void* record) { return Post(WM_VY7_EEG_ECG_DATA24, 0, record); }
    int OnOtherData(void* record) { return Post(WM_VY7_OTHER_DATA, 0, record); }
    int OnOtherData1Hz(void* record) { return Post(WM_VY7_OTHER_DATA_1HZ, 0, record); }
    int OnOtherData50Hz(void* record) { return Post(WM_VY7_OTHER_DATA_50HZ, 0, record); }
    int OnGetFlag(void* client) { return Post(WM_VY7_GET_FLAG, 0, client); }
    int OnGetConfig(void* client) { return Post(WM_VY7_GET_CONFIG, 0, client); }
    int OnGetSetup(void* client) { return Post(WM_VY7_GET_SETUP, 0, client); }
    int OnGetUsage(void* client) { return Post(WM_VY7_GET_USAGE, 0, client); }
    int OnGetSN(void* client) { return Post(WM_VY7_GET_SN, 0, client); }
    int OnGetGUID(void* client) { return Post(WM_VY7_GET_GUID, 0, client); }
    int OnGetSoftwareVersion(void* client) { return Post(WM_VY7_GET_SOFTWARE_VERSION, 0, client); }
    int OnGetChannelKValue(void* client) { return Post(WM_VY7_GET_CHANNEL_KVALUE, 0, client); }
    int OnStopRecordData(void* client, int result) { return Post(WM_VY7_STOP_RECORD_DATA, result, client); }
    int OnStartRecordData(void* client, int result) { return Post(WM_VY7_START_RECORD_DATA, result, client); }
    // The parser passes the recorder's status byte, 0 to 255, unchanged here, while the other
    // result methods get a 1 or 0 from it.
    int OnImpedanceDetection(void* client, int result) {
        return Post(WM_VY7_IMPEDANCE_DETECTION, result, client);
    }
    int OnWaveformCalibration(void* client, int result) {
        return Post(WM_VY7_WAVEFORM_CALIBRATION, result, client);
    }
    int OnBiologicalCalibration(void* client, int result) {
        return Post(WM_VY7_BIOLOGICAL_CALIBRATION, result, client);
    }
    int OnGetElectrodeImpedance(void* client) { return Post(WM_VY7_GET_ELECTRODE_IMPEDANCE, 0, client); }
    int OnStartAutoUpload(void* client, int result) { return Post(WM_VY7_START_AUTO_UPLOAD, result, client); }
    int OnStopAutoUpload(void* client, int result) { return Post(WM_VY7_STOP_AUTO_UPLOAD, result, client); }
    int OnGetPatient(void* client) { return Post(WM_VY7_GET_PATIENT, 0, client); }
    int OnSetPatient(void* client, int result) { return Post(WM_VY7_SET_PATIENT, result, client); }
    int OnMsgCheckFail(void* client) { return Post(WM_VY7_MSG_CHECK_FAIL, 0, client); }

private:
    // The pointer loses its type here, so the receiver has to tell a client from a record by the
    // message number alone.
    int Post(QEL::Win32::UINT message, int wParam, void* lParam);

    std::atomic<QEL::Win32::HWND> m_window{nullptr};
};

} // namespace QEL::Comm::VY7
