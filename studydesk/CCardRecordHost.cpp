/*
 * Makes, registers and removes the record folders of card downloads. PrepareRecord hands out the
 * recording folder inside a new record folder; RegisterRecord and DiscardRecord get that path back
 * and work on its parent. The set m_made, guarded by m_mutex, ties them together: a record folder
 * is entered as soon as it exists, and the other two turn away a folder that is not in it.
 */
#include "studydesk/CCardRecordHost.h"

#include "foundation/devicemodels/DeviceModels.h"
#include "foundation/uitoolkit/CGUIDGenerator.h"
#include "foundation/utility/CNoFollowFile.h"
#include "foundation/utility/COleDate.h"
#include "platform/log/CQelLog.h"
#include "platform/win32/CNoFollowFolder.h"
#include "studystore/CPatientDao.h"
#include "studystore/entity/Patient.h"
#include "suitecommon/CInitDatabase.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>

namespace fs = std::filesystem;

namespace QEL::VY7::StudyDesk {

namespace {

constexpr const char* kRecordingFolder = "SD_RawData";

// An invalid start, or one that ToFields cannot convert, gives a default StudyDateTime instead of
// a made-up date.
Entity::StudyDateTime DateOf(const Download::CardRecord& record) {
    Util::COleDate::Fields f;
    if (record.startValid && Util::COleDate::ToFields(record.startDate, f) == 1) {
        return Entity::StudyDateTime::FromParts(f.year, f.month, f.day, f.hour, f.minute, f.second);
    }
    return {};
}

Entity::StudyDateTime Now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The tm fields count years from 1900 and months from 0: 124 and 2 become 2024 and 3.
    return Entity::StudyDateTime::FromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                            local.tm_hour, local.tm_min, local.tm_sec);
}

// The card's patient text when it is plain printable text, else a name from the record.
std::string PatientName(const Download::CardRecord& record) {
    // One byte outside 0x20 to 0x7E rejects the whole text, and so does an empty one. Record 7
    // with a line break in its text is named "Card record 7".
    bool plain = !record.patientText.empty();
    for (const char c : record.patientText) {
        plain = plain && static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
    }
    return plain ? record.patientText : "Card record " + std::to_string(record.number);
}

} // namespace

CCardRecordHost::CCardRecordHost(fs::path recordDataDir, fs::path sysDB)
    : m_recordDataDir(std::move(recordDataDir)), m_sysDB(std::move(sysDB)) {}

// Returns an empty path with `error` set on failure. From the moment the record folder exists,
// each failure discards it again, so no half-made record stays listed in m_made.
fs::path CCardRecordHost::PrepareRecord(const Download::CardRecord&, const Download::CardIdentity& identity,
                                        std::string& error) {
    // Reached and made without following a link another user of a shared
    // data root may have put on the way: the record folder and its recording
    // folder are made new, relative to the record-data folder held open.
    Win32::CNoFollowFolder data;
    std::string why;
    if (!data.Open(m_recordDataDir, Win32::CNoFollowFolder::Missing::Create, why)) {
        error = "cannot make a record folder: " + why;
        return {};
    }
    std::string guid;
    fs::path record;
    // Only a name that is already taken (EEXIST) is worth another GUID, up to eight in all; a
    // different error would come back each time and ends the loop.
    for (int attempt = 0; attempt < 8; ++attempt) {
        guid = Util::CGUIDGenerator::GeneratorGUID();
        if (guid.empty()) {
            error = "no random source for a record name";
            return {};
        }
        // The generator's text gets braces if it has none, so the folder name has one form.
        // RegisterRecord later uses that name as the patient's GUID.
        if (guid.front() != '{') {
            guid = "{" + guid + "}";
        }
        // A new folder only: never one that exists already, nor what stands in its place.
        if (::mkdirat(data.Descriptor(), guid.c_str(), 0777) == 0) {
            record = m_recordDataDir / guid;
            break;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    if (record.empty()) {
        error = "cannot make a record folder in " + m_recordDataDir.string() + ": " + std::strerror(errno);
        return {};
    }
    {
        // Entered before the next steps, because DiscardRecord ignores a folder it does not find
        // here.
        std::lock_guard lock(m_mutex);
        m_made.insert(record);
    }
    Win32::CNoFollowFolder made;
    if (!made.Open(record, Win32::CNoFollowFolder::Missing::Refuse, why) ||
        ::mkdirat(made.Descriptor(), kRecordingFolder, 0777) != 0) {
        // DiscardRecord goes from the path to its parent, so the recording folder is named even
        // though it may not exist.
        DiscardRecord(record / kRecordingFolder);
        error = "cannot make the recording folder of " + record.string() + (why.empty() ? "" : ": " + why);
        return {};
    }
    if (Common::CInitDatabase::InitPersonalDB(record / "PersonalDB",
                                              static_cast<unsigned>(identity.deviceCode)) != 1) {
        DiscardRecord(record / kRecordingFolder);
        error = "cannot make the personal database of " + record.string();
        return {};
    }
    return record / kRecordingFolder;
}

// Writes the patient into the record's own database first and registers the record after that. A
// failure removes nothing here: the folder stays in m_made, so DiscardRecord can still take it
// away.
bool CCardRecordHost::RegisterRecord(const fs::path& recordingFolder, const Download::CardRecord& card,
                                     const Download::CardIdentity& identity, std::string& error) {
    const fs::path record = recordingFolder.parent_path();
    {
        // The lock covers the lookup only, so the database work below does not hold up other
        // threads.
        std::lock_guard lock(m_mutex);
        if (m_made.count(record) == 0) {
            error = record.string() + " was not made here";
            return false;
        }
    }
    Entity::Patient patient;
    patient.Name = PatientName(card);
    // Taken from the folder name, braces included, so the row and the folder agree.
    patient.GUID = record.filename().string();
    patient.DeviceModel = GetDeviceName(static_cast<unsigned>(identity.deviceCode));
    patient.DeviceNumber = identity.deviceText;
    // This is the folder that holds the records, not the record's own; together with GUID it leads
    // to the record.
    patient.FilePath = m_recordDataDir.string();
    patient.StartTime = DateOf(card);
    patient.DownloadTime = Now();
    // A negative length becomes 0. Cast directly, -5 would turn into 4294967291 seconds.
    patient.Duration = static_cast<std::uint32_t>(card.seconds < 0 ? 0 : card.seconds);
    patient.DataSource = kCardDataSource;
    DAL::CPatientDao personal(record / "PersonalDB");
    if (!personal.AddPatient(patient)) {
        error = "cannot write the patient of " + record.string();
        return false;
    }
    if (Common::CInitDatabase::ImportSingleRecord(record, {}, m_sysDB) != 1) {
        error = "cannot register " + record.string() + " in " + m_sysDB.string();
        return false;
    }
    QEL_LOG_INFO("card record %d registered as %s", card.number, record.string().c_str());
    return true;
}

void CCardRecordHost::DiscardRecord(const fs::path& recordingFolder) {
    const fs::path record = recordingFolder.parent_path();
    {
        std::lock_guard lock(m_mutex);
        // The erase is check and claim in one: of two calls for the same folder, only the first
        // goes on to remove it. The entry is gone even if the removal then fails, so that is
        // logged and not tried again.
        if (m_made.erase(record) == 0) {
            return;
        }
    }
    // Whatever took its place since is removed itself, never followed.
    std::string why;
    if (!Util::CNoFollowFile::Remove(record, why)) {
        QEL_LOG_WARN("%s could not be removed: %s", record.string().c_str(), why.c_str());
    }
}

} // namespace QEL::VY7::StudyDesk
