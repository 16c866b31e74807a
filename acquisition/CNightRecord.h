#pragma once
// The rows of one night around its recording, one piece for the acquisition
// program and the headless recorder alike: when the recording starts, the
// patient row takes the recorder that owns the night and joins the system and
// personal databases; when the night ends, both recordings are brought to
// their time index, the ventilator's setup is stored and the duration is
// written. UI thread only, like the hub.

#include "acquisition/acquisition_export.h"
#include "studystore/entity/Patient.h"

namespace QEL::VY7::Common {
class CAppPath;
}

namespace QEL::DAq {

class CDeviceHub;

class ACQUISITION_EXPORT CNightRecord {
public:
    // A live recording: its samples lie in "PC_RawData".
    static constexpr int kDataSourceLive = 1;

    CNightRecord(CDeviceHub& hub, const VY7::Common::CAppPath& paths);

    // The recording was created (device start as an OLE date). The patient
    // takes the GUID and data folder of the record folder the night lies in
    // (the recorder's GUID when there is none), the night's owner
    // (DeviceNumber = its serial number), the model, DataSource 1, the start
    // as StartTime and DownloadTime; then it is added to the system and the
    // personal database (made when missing), and a ventilator already there
    // is stored. A night continued after the acquisition was killed keeps the
    // rows it has: the patient becomes the stored one. 1 when both rows are
    // there.
    int Open(VY7::Entity::Patient& patient, double deviceStart);

    // The end of the night, after the links closed: both recordings flushed
    // and aligned to their time index, the ventilator's setup stored, and
    // Duration (whole seconds from DownloadTime to the last stored second)
    // written to both rows. 1 when the rows were updated.
    int Close(VY7::Entity::Patient& patient);

    // The ventilator's device row and current setup in the night's titration
    // database (see CVtltListener::StoreSnapshot). 1 when stored.
    int StoreVentilator();

private:
    CDeviceHub& m_hub;
    const VY7::Common::CAppPath& m_paths;
};

} // namespace QEL::DAq
