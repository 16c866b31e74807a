#include "acquisition/CNightRecord.h"

#include "acquisition/CDeviceHub.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "platform/log/CQelLog.h"
#include "studystore/CPatientDao.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CInitDatabase.h"
#include "suitecommon/CStudyFolder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace QEL::DAq {

CNightRecord::CNightRecord(CDeviceHub& hub, const VY7::Common::CAppPath& paths)
    : m_hub(hub), m_paths(paths) {}

namespace {

// The row of `guid` in a patient database, when it holds one.
bool ReadRow(const std::filesystem::path& database, const std::string& guid, VY7::Entity::Patient& out) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(database, error))
        return false;
    std::vector<VY7::Entity::Patient> rows;
    if (VY7::DAL::CPatientDao(database).GetAllPatient(rows) != 1)
        return false;
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& p) { return p.GUID == guid; });
    if (row == rows.end())
        return false;
    out = *row;
    return true;
}

} // namespace

int CNightRecord::Open(VY7::Entity::Patient& patient, double deviceStart) {
    CVY7Listener& listener = m_hub.GetListener();
    // The night lies where the listener recorded it: a record folder that
    // held another night was left as it was, and the night went beside it.
    const std::filesystem::path record = m_paths.GetUsrDataDir();
    if (const std::string name = record.filename().string();
        VY7::Common::CStudyFolder::IsValidGuid(name) && name != patient.GUID) {
        patient.GUID = name;
        patient.FilePath = record.parent_path().string();
    }
    if (patient.GUID.empty())
        patient.GUID = listener.GetRecorderGUID();
    // A continued night's rows were written when it started: they stay, with
    // the patient and the start that were entered then.
    VY7::Entity::Patient stored;
    const bool continued =
        listener.IsContinuedNight() && (ReadRow(m_paths.GetUsrDBPath(), patient.GUID, stored) ||
                                        ReadRow(m_paths.GetSysDBPath(), patient.GUID, stored));
    if (continued) {
        patient = stored;
    } else {
        // The owner, not whichever recorder was active when the patient was typed.
        patient.DeviceNumber = listener.GetRecorderSN();
        if (const char* model = GetDeviceName(m_hub.GetModelCode()); model != nullptr && *model != 0)
            patient.DeviceModel = model;
        patient.DataSource = kDataSourceLive;
        if (const auto start = VY7::Entity::StudyDateTime::FromOle(deviceStart); start.IsValid())
            patient.StartTime = patient.DownloadTime = start;
    }
    std::error_code error;
    if (!std::filesystem::exists(m_paths.GetUsrDBPath(), error))
        VY7::Common::CInitDatabase::InitPersonalDB(m_paths.GetUsrDBPath(), m_hub.GetModelCode());
    auto store = [&](const std::filesystem::path& database) {
        VY7::DAL::CPatientDao rows(database);
        return (continued && rows.IsDataExistByGUID(patient.GUID) == 1) || rows.AddPatient(patient) == 1;
    };
    const bool system = store(m_paths.GetSysDBPath());
    const bool personal = store(m_paths.GetUsrDBPath());
    if (!system || !personal)
        QEL_LOG_ERROR("the patient of the record was not stored (system %d, personal %d)", system ? 1 : 0,
                      personal ? 1 : 0);
    if (m_hub.GetVtltCode() != 0)
        StoreVentilator();
    return system && personal ? 1 : 0;
}

int CNightRecord::StoreVentilator() {
    return m_hub.GetVtltListener().StoreSnapshot();
}

int CNightRecord::Close(VY7::Entity::Patient& patient) {
    if (m_hub.GetVtltCode() != 0)
        StoreVentilator();
    m_hub.GetVtltListener().SettleRecording();
    auto& recording = m_hub.GetListener().GetRecording();
    if (recording.IsOpen() == 0)
        return 0;
    // What is still in the write buffers belongs to the night: on the disk
    // first, else the alignment cuts it away. A disk that refuses the rest
    // leaves the night as far as it took it.
    m_hub.GetListener().SettleRecording();
    const double end = recording.GetDeviceEndTime();
    double start = 0.0;
    if (!patient.DownloadTime.ToOle(start) || end < start) {
        QEL_LOG_ERROR("the duration of the record cannot be computed");
        return 0;
    }
    patient.Duration = static_cast<std::uint32_t>(std::llround((end - start) * 86400.0));
    const bool system = VY7::DAL::CPatientDao(m_paths.GetSysDBPath()).UpdatePatient(patient) == 1;
    const bool personal = VY7::DAL::CPatientDao(m_paths.GetUsrDBPath()).UpdatePatient(patient) == 1;
    if (!system || !personal) {
        QEL_LOG_ERROR("the duration of the record was not written");
        return 0;
    }
    return 1;
}

} // namespace QEL::DAq
