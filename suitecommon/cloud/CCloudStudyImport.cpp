/*
 * Turns unpacked cloud downloads into data of this site, in two separate ways. RegisterRecord
 * checks the staging folder, updates the patient in the study's personal database, moves the
 * folder into place and adds the system database row last, so no row is written before its folder
 * is there. MergeReport works on a record that is already here: it matches downloaded analyses to
 * local ones by name, then adds each one, refreshes an earlier cloud copy, or stores it beside a
 * local analysis of the same name.
 */
#include "suitecommon/cloud/CCloudStudyImport.h"

#include "foundation/devicemodels/DeviceModels.h"
#include "foundation/utility/CNoFollowFile.h"
#include "foundation/utility/CPathHelper.h"
#include "platform/win32/CNoFollowFolder.h"
#include "studystore/CAnalysisDataDao.h"
#include "studystore/CCloudPatientFileDao.h"
#include "studystore/CPatientDao.h"
#include "suitecommon/cloud/CQELFileHandle.h"
#include "suitecommon/cloud/CloudDevice.h"
#include "suitecommon/cloud/internal/CloudFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
using QEL::VY7::DAL::CAnalysisDataDao;
using QEL::VY7::DAL::CCloudPatientFileDao;
using QEL::VY7::DAL::CPatientDao;
using QEL::VY7::Entity::AnalysisData;
using QEL::VY7::Entity::Patient;
using QEL::VY7::Entity::StudyDateTime;

namespace QEL::Comm {

using namespace CloudFiles;

namespace {

// The target folder becomes a copy of `from` (CopyDirectory copies into an existing folder).
void ReplaceFolder(const fs::path& from, const fs::path& to) {
    // Without a source folder the target stays untouched. Otherwise the old target goes first,
    // because copying into it would leave files the new version no longer has.
    std::error_code error;
    if (!fs::is_directory(from, error))
        return;
    fs::remove_all(to, error);
    QEL::Util::CPathHelper::CopyDirectory(from, to);
}

// Makes room for a study `name` in the record-data folder, reached without
// following another user's link: a folder of root's or of this user left by
// an earlier, unregistered import is removed; a link, anything that is no
// folder, and another user's folder are left as they are, and false with `why`.
bool ClearStudyPlace(const fs::path& recordDataDir, const std::string& name, std::string& why) {
    QEL::Win32::CNoFollowFolder data;
    if (!data.Open(recordDataDir, QEL::Win32::CNoFollowFolder::Missing::Refuse, why))
        return false;
    QEL::Win32::CNoFollowFolder place;
    // ENOENT means the place is already free, which counts as success. errno has to be read
    // directly after the failed open, before another call can change it.
    if (!data.OpenOwnFolder(name, QEL::Win32::CNoFollowFolder::Missing::Refuse, place, why)) {
        if (errno != ENOENT)
            return false;
        why.clear();
        return true;
    }
    place.Close();
    return data.Remove(name, QEL::Win32::CNoFollowFolder::Names::All, why);
}

// The text is a decimal number whose upper bits hold the mark: "65539" is 0x10003, and shifted by
// 16 gives 1, so true; "3" gives 0, so false. Text without a leading number parses as 0 and counts
// as local.
bool IsFromCloud(const std::string& dataSource) {
    const long value = std::strtol(dataSource.c_str(), nullptr, 10);
    return (value >> 16) == 1;
}

// The system database's row of a downloaded study: the case's patient, the
// personal database's own patient `p0` for what the case does not carry.
Patient RegisteredPatient(const _CloudPatientFile& file, const std::string& guid, const Patient& p0,
                          const fs::path& recordDataDir) {
    Patient p;
    p.Name = ToUtf8(file.patient.name);
    p.GUID = Braced(guid);
    p.Gender = file.patient.gender;
    p.AdultMarker = 1;
    p.Birth = StudyDateTime::FromParts(file.patient.birthYear, file.patient.birthMonth, file.patient.birthDay,
                                       0, 0, 0);
    // A plain difference of years: born in 1980 and seen in 2024 gives 44 in any month. An invalid
    // birth date gives -1.
    p.Age = p.Birth.IsValid() ? NowAsDate().Year - p.Birth.Year : -1;
    p.PatientID = ToUtf8(file.patient.idCard);
    p.Phone = ToUtf8(file.patient.mobile);
    p.Remark = ToUtf8(file.patient.remark);
    p.Height = file.patient.height;
    p.Weight = file.patient.weight;
    // The factor 10000 fits a height in centimetres and a weight in kilograms: 70 and 175 give
    // 700000 / 30625, about 22.9. A height of 0 gives -1 instead of a division by zero.
    p.BMI = file.patient.height > 0
                ? file.patient.weight * 10000.0f / (file.patient.height * file.patient.height)
                : -1.0f;
    p.NHS = p0.NHS;
    p.SD = p0.SD;
    p.MedicalRecordNumber = p0.MedicalRecordNumber;
    p.Address = p0.Address;
    p.WaistLine = p0.WaistLine;
    p.NeckCircum = p0.NeckCircum;
    p.HsDBP = p0.HsDBP;
    p.HsSBP = p0.HsSBP;
    p.WakeupDBP = p0.WakeupDBP;
    p.WakeupSBP = p0.WakeupSBP;
    p.ProtocolName = p0.ProtocolName;
    p.WatchKeeper = p0.WatchKeeper;
    const char* model = GetDeviceName(QEL::Cloud::DeviceCloudToLocal(file.modelCode));
    p.DeviceModel = model != nullptr ? model : "";
    p.DeviceNumber = ToUtf8(file.deviceSerial);
    // Holds the folder that contains the records, not the record's own. Trailing slashes are cut,
    // "/data/rec//" becoming "/data/rec", but a lone "/" is kept.
    p.FilePath = recordDataDir.string();
    while (p.FilePath.size() > 1 && p.FilePath.back() == '/')
        p.FilePath.pop_back();
    p.StartTime =
        StudyDateTime::FromParts(file.recordTime.wYear, file.recordTime.wMonth, file.recordTime.wDay,
                                 file.recordTime.wHour, file.recordTime.wMinute, file.recordTime.wSecond);
    p.DownloadTime = NowAsDate();
    p.Duration = file.duration;
    // Sets the cloud mark above the low 16 bits: a source of 3 becomes 65539.
    p.DataSource = p0.DataSource + 0x10000;
    p.AnalysisStatus = 0;
    p.ReportStatus = 0;
    p.EDF = 0;
    p.VideoExist = 0;
    return p;
}

} // namespace

CCloudStudyImport::Registration CCloudStudyImport::RegisterRecord(const _CloudPatientFile& file,
                                                                  const std::string& guid) {
    const fs::path staging = m_recordDataDir / (".incoming-" + guid);
    const fs::path record = m_recordDataDir / Braced(guid);
    // Whatever is refused, nothing of the download stays in the data folder.
    auto refuse = [&](const std::string& why, Registration registration = Registration::Failed) {
        m_problem(why);
        RemoveQuietly(staging);
        return registration;
    };
    std::error_code error;
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(staging, error))
        entries.push_back(entry.path());
    // One stray file beside the record folder makes the size 2 and refuses the archive.
    // symlink_status does not follow links, so a link to a folder is refused as well.
    if (error || entries.size() != 1 || entries.front().filename() != Braced(guid) ||
        !fs::is_directory(fs::symlink_status(entries.front(), error)))
        return refuse("The archive of " + guid +
                      " does not hold exactly its own record folder; not registered");
    const fs::path unpacked = entries.front();
    {
        // A study of this GUID registered here keeps its folder.
        CPatientDao system;
        if (!system.Open(m_sysDBPath))
            return refuse("The downloaded study " + guid + " cannot be added to the system database");
        // Must come before ClearStudyPlace, which would otherwise remove the folder of the study
        // registered here. Only the staging folder is removed on this path.
        if (system.IsDataExistByGUID(Braced(guid)))
            return refuse("The downloaded study " + guid +
                              " is registered here already; not registered again, and its download is done",
                          Registration::RegisteredAlready);
    }

    Patient p;
    {
        CPatientDao personal;
        std::vector<Patient> own;
        if (!personal.Open(unpacked / kPersonalDB) || !personal.GetAllPatient(own) || own.empty())
            return refuse("The downloaded study " + guid +
                          " has no patient in its personal database; not registered");
        p = RegisteredPatient(file, guid, own.front(), m_recordDataDir);
        // Done while the folder is still in staging, so the database is already updated when the
        // study appears in its place.
        personal.UpdatePatient(p);
    }
    // A folder left by an earlier, unregistered import is replaced as a whole;
    // what another user put in the study's place is left as it is.
    if (std::string why; !ClearStudyPlace(m_recordDataDir, Braced(guid), why))
        return refuse("The downloaded study " + guid + " is not put in place: " + why + "; not registered");
    std::string why;
    const bool placed = QEL::Util::CNoFollowFile::Rename(unpacked, record, why);
    RemoveQuietly(staging);
    if (!placed) {
        m_problem("The record folder of " + guid + " cannot be put in place: " + why);
        RemoveQuietly(record);
        return Registration::Failed;
    }
    // The last step. If the row cannot be added, the folder just moved is removed again, so the
    // study can be imported anew and leaves no folder without a row.
    CPatientDao system;
    if (!system.Open(m_sysDBPath) || !system.AddPatient(p)) {
        m_problem("The downloaded study " + guid + " cannot be added to the system database");
        RemoveQuietly(record);
        return Registration::Failed;
    }
    return Registration::Registered;
}

bool CCloudStudyImport::MergeReport(const _CloudPatientFile& file, const std::string& guid,
                                    const fs::path& merged, const fs::path& local) {
    std::vector<AnalysisData> downloaded;
    {
        CAnalysisDataDao dao;
        if (dao.Open(merged / kPersonalDB))
            dao.GetAllCloudAnaData(downloaded);
    }
    std::error_code error;
    if (local.empty() || !fs::is_regular_file(local / kPersonalDB, error))
        return false;
    CAnalysisDataDao dao;
    if (!dao.Open(local / kPersonalDB))
        return false;
    // Read once before the loop, so downloaded names are compared with what the record held before
    // this merge.
    std::vector<AnalysisData> existing;
    dao.GetAllAnaData(existing);
    for (const AnalysisData& a : downloaded) {
        // The name comes from the download and becomes part of both paths, so it is tested before
        // its first use. Appending an absolute path with "/" would drop the folder in front of it.
        if (!CQELFileHandle::IsPlainName(a.AnalysisName)) {
            m_problem("The downloaded analysis \"" + a.AnalysisName +
                      "\" is skipped: its name is no folder name");
            continue;
        }
        const auto b = std::find_if(existing.begin(), existing.end(), [&a](const AnalysisData& item) {
            return item.AnalysisName == a.AnalysisName;
        });
        const fs::path from = merged / a.AnalysisName;
        // For a downloaded "Night1": if the name is new here, row and folder are added; if the
        // local row came from the cloud, its row stays and only the folder is replaced.
        if (b == existing.end()) {
            dao.AddAnaData(a);
            ReplaceFolder(from, local / a.AnalysisName);
        } else if (IsFromCloud(b->DataSource)) {
            ReplaceFolder(from, local / b->AnalysisName);
        } else {
            const std::string name = a.AnalysisName + "-cloud";
            int count = 0;
            // A local analysis keeps its name and folder, and the download goes to "Night1-cloud".
            // Merging the same report again finds that name, so count is not 0 and only the folder
            // is refreshed.
            if (dao.IsAnaNameExist(name, count) && count == 0) {
                AnalysisData renamed = a;
                renamed.AnalysisName = name;
                dao.AddAnaData(renamed);
            }
            ReplaceFolder(from, local / name);
        }
    }
    CCloudPatientFileDao rows;
    // Reached only after the local database has opened, so a record that is not here leaves the
    // row for this guid as it was.
    if (rows.Open(m_sysDBPath)) {
        rows.UpdateUploadRecordIntColumn("state", "2", guid, 0);
        rows.UpdateUploadRecordStringColumn("report_time", FormatTime(file.reportTime), guid, 0);
    }
    return true;
}

} // namespace QEL::Comm
