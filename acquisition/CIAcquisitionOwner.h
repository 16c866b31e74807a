#pragma once
// What the acquisition core asks of the program around it (the main window,
// or a headless runner): alarms, the record button, the battery gauge, the
// realtime view and the titration controls. Every call comes on the
// user-interface thread; a hub without an owner simply skips them.

#include "acquisition/acquisition_export.h"

#include <string>

namespace QEL::DAq {

class ACQUISITION_EXPORT CIAcquisitionOwner {
public:
    virtual ~CIAcquisitionOwner();
    // Something the user must see at once: the night is not being recorded.
    virtual void OnRecordAlarm(const std::string& text) = 0;
    // The night is about to start with the active recorder's status packet,
    // before its recording is made: a program whose record folder follows
    // the connected recorder names it now (that packet may come before the
    // program has seen the recorder).
    virtual void OnNightStarting() {}
    // The recording was created (device start as an OLE date); the program
    // stores the patient and starts its history view.
    virtual void OnRecordingCreated(double deviceStart) = 0;
    // The record state or the recorder's own state changed.
    virtual void UpdateRecordButton() = 0;
    virtual void ShowBatteryTime(double maxHours, double remainingHours) = 0;
    virtual void OnElectrodeImpedance(const unsigned char* values, int count) = 0;
    // The ventilator delivered its setup, or left.
    virtual void OnVentilatorArrived() = 0;
    virtual void OnVentilatorLeft() = 0;
    // The ventilator answered an update; `mode` is the model's current mode.
    virtual void ShowTitrationMode(int mode) = 0;
    virtual void SyncTherapyButton() = 0;
    // A second of the night was written to the time index (device seconds
    // from the start); the main window follows the live end with it.
    virtual void OnRecordedSecond(long long /*deviceSecond*/) {}
};

} // namespace QEL::DAq
