/*
 * Moves studies and their reports between the local data folder and the cloud, one job per case
 * GUID. A request passes AcceptTransfer, then packs first and sends when the job reports, or
 * registers a waiting unpack job and asks the client for the archive. The client's results come in
 * through the On... methods, and finished jobs through the hidden window, which leads to one
 * handler per operation. The state column of the upload and download rows carries progress across
 * restarts, so handlers write it at each stage. Jobs, the case list and the problems are shared
 * without a lock.
 */
#include "suitecommon/cloud/CQELFileHandle.h"

#include "foundation/devicemodels/DeviceModels.h"
#include "foundation/uitoolkit/CQelRegex.h"
#include "platform/log/CQelLog.h"
#include "platform/win32/WindowFunctions.h"
#include "studystore/CAnalysisDataDao.h"
#include "studystore/CCloudPatientFileDao.h"
#include "studystore/CPatientDao.h"
#include "buffer/CRecordingLock.h"
#include "suitecommon/CStudyFolder.h"
#include "suitecommon/cloud/CloudDevice.h"
#include "suitecommon/cloud/internal/CloudFiles.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <system_error>

namespace fs = std::filesystem;
using namespace QEL::Win32;
using QEL::VY7::DAL::_CloudUpAndDownRecord;
using QEL::VY7::DAL::CAnalysisDataDao;
using QEL::VY7::DAL::CCloudPatientFileDao;
using QEL::VY7::DAL::CPatientDao;
using QEL::VY7::Entity::AnalysisData;
using QEL::VY7::Entity::Patient;

namespace QEL::Comm {

using namespace CloudFiles;

namespace {

// " failed", with the reason when the packing or unpacking was refused.
std::string Failed(const CQELCompressWnd& job) {
    const std::string& refusal = job.GetRefusal();
    return refusal.empty() ? " failed" : " failed (" + refusal + ")";
}

// Cuts the text to N - 1 characters and ends it with a zero: 40 characters into an array of 32
// keep the first 31. What lies behind the zero is left as it was.
template <std::size_t N>
void CopyWide(wchar_t (&to)[N], const std::string& text) {
    const std::wstring wide = ToWide(text);
    const std::size_t count = std::min(wide.size(), N - 1);
    std::copy_n(wide.begin(), count, to);
    to[count] = 0;
}

// The same cut as CopyWide, counted in bytes.
template <std::size_t N>
void CopyNarrow(char (&to)[N], const std::string& text) {
    const std::size_t count = std::min(text.size(), N - 1);
    std::memcpy(to, text.data(), count);
    to[count] = 0;
}

std::string Now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// Builds a transfer row from the case; user_id is 0 when nobody is logged in. The GUID is passed
// apart from the file so that the row gets the checked form.
_CloudUpAndDownRecord RecordOf(const _CloudPatientFile& file, const _CloudUser* user, const std::string& guid,
                               int state) {
    _CloudUpAndDownRecord row;
    row.patient_id = static_cast<std::int64_t>(file.patient.patientId);
    row.user_id = user != nullptr ? static_cast<std::int64_t>(user->doctorId) : 0;
    row.guid = guid; // bare, as a transfer row keeps it
    row.case_id = file.caseId;
    row.sub_user = ToUtf8(file.communityName);
    row.sub_org = ToUtf8(file.communityHospitalName);
    row.sup_user = ToUtf8(file.expertName);
    row.sup_org = ToUtf8(file.expertHospitalName);
    row.size = file.size;
    row.name = ToUtf8(file.patient.name);
    row.state = state;
    return row;
}

// Lets two hash texts match when one has upper-case and the other lower-case digits. The casts are
// needed because toupper is undefined for negative char values.
bool SameTextNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

} // namespace

// m_import is built from m_folders and not from the moved-from parameter, so m_folders has to stay
// declared ahead of m_import in the class.
CQELFileHandle::CQELFileHandle(CIMessageLoop& loop, const _CloudUser* user, CICloudTransferRequests* client,
                               CloudFolders folders, HWND mainWnd)
    : m_loop(loop), m_user(user), m_client(client), m_folders(std::move(folders)),
      m_import(m_folders.recordDataDir, m_folders.sysDBPath,
               [this](std::string text) { Problem(std::move(text)); }),
      m_mainWnd(mainWnd) {
    m_hwnd = CreateWindowHandle(loop, [this](HWND, UINT message, WPARAM wParam, LPARAM lParam) {
        return OnMessage(message, wParam, lParam);
    });
}

// The jobs end while their owner window still exists, since a worker's result is posted to it.
CQELFileHandle::~CQELFileHandle() {
    EndAllJobs();
    DestroyWindow(m_hwnd);
}

// Returns the GUID in upper case, or nothing unless it is 36 characters long and well formed. This
// is the form that job lookups and archive names rely on.
std::optional<std::string> CQELFileHandle::CheckedGuid(const char* guid) {
    if (guid == nullptr)
        return std::nullopt;
    // Reading stops after 37 bytes, so a field without a terminator is not overrun. A longer text,
    // such as a braced GUID of 38 characters, comes out as 37 and fails the length check below.
    std::string text(guid, strnlen(guid, 37));
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    const QEL::Util::CQelRegex regex;
    if (text.size() != 36 || regex.IsGUID(text, 0) == 0)
        return std::nullopt;
    return text;
}

// Accepts a name only if it stays a single path component: no separators of either style, no dot
// entries and no control characters. UploadReport joins such names to the record folder.
bool CQELFileHandle::IsPlainName(const std::string& name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || u < 0x20 || u == 0x7F;
    });
}

// Fills a case for a local study that the cloud does not know yet, hence caseId 0, which makes the
// client register it first. The patient is taken by value because an empty device number is filled
// in below.
void CQELFileHandle::MakeCloudFileFromPatient(_CloudPatientFile& out, Patient patient,
                                              const _CloudUser* user) {
    out = _CloudPatientFile{};
    // A study without a device number gets one derived from its model: model ABC gives ABC-set.
    if (patient.DeviceNumber.empty())
        patient.DeviceNumber = patient.DeviceModel + "-set";
    CopyWide(out.deviceSerial, patient.DeviceNumber);
    CopyNarrow(out.guid, patient.GUID);
    out.status = 101;
    out.modelCode =
        QEL::Cloud::DeviceLocalToCloud(static_cast<unsigned int>(GetDeviceType(patient.DeviceModel.c_str())));
    out.size = 0;
    out.save = 0;
    out.duration = patient.Duration;
    if (patient.StartTime.IsValid()) {
        out.recordTime.wYear = static_cast<std::uint16_t>(patient.StartTime.Year);
        out.recordTime.wMonth = static_cast<std::uint16_t>(patient.StartTime.Month);
        out.recordTime.wDay = static_cast<std::uint16_t>(patient.StartTime.Day);
        out.recordTime.wHour = static_cast<std::uint16_t>(patient.StartTime.Hour);
        out.recordTime.wMinute = static_cast<std::uint16_t>(patient.StartTime.Minute);
        out.recordTime.wSecond = static_cast<std::uint16_t>(patient.StartTime.Second);
    }
    CopyWide(out.patient.name, patient.Name);
    out.patient.gender = patient.Gender;
    out.patient.age = static_cast<std::uint8_t>(patient.Age);
    if (patient.Birth.IsValid()) {
        out.patient.birthYear = static_cast<std::uint16_t>(patient.Birth.Year);
        out.patient.birthMonth = static_cast<std::uint8_t>(patient.Birth.Month);
        out.patient.birthDay = static_cast<std::uint8_t>(patient.Birth.Day);
    } else {
        // An invalid birth date is written as the largest value of each field, which no calendar
        // date uses. An invalid start time, in contrast, keeps what the reset at the top gave it.
        out.patient.birthYear = 0xFFFF;
        out.patient.birthMonth = 255;
        out.patient.birthDay = 255;
    }
    out.patient.height = patient.Height;
    out.patient.weight = patient.Weight;
    CopyWide(out.patient.mobile, patient.Phone);
    CopyWide(out.patient.idCard, patient.PatientID);
    CopyWide(out.patient.remark, patient.Remark);
    out.caseId = 0;
    if (user != nullptr)
        std::copy(std::begin(user->hospitalName), std::end(user->hospitalName), out.communityHospitalName);
    // The hospital name is copied as a whole array, which may bring no terminator along, so the
    // last place is forced to zero.
    out.communityHospitalName[31] = 0;
}

void CQELFileHandle::SetFilesVector(const _CloudPatientFile* files, int count) {
    // A negative count is taken as 0 and empties the list.
    m_files.assign(files, files + std::max(count, 0));
}

void CQELFileHandle::AddFile(const _CloudPatientFile& file) {
    for (auto& current : m_files) {
        if (current.caseId == file.caseId) {
            current = file;
            return;
        }
    }
    m_files.push_back(file);
}

void CQELFileHandle::UpdateCurrent(const _CloudPatientFile& file) {
    for (auto& current : m_files) {
        // Matched by GUID and not by caseId, because a freshly packed case may still have caseId
        // 0. The comparison is case sensitive.
        if (std::strncmp(current.guid, file.guid, sizeof current.guid) == 0) {
            std::memcpy(current.sha1, file.sha1, sizeof current.sha1);
            current.size = file.size;
            current.status = file.status;
            current.caseId = file.caseId;
        }
    }
}

// Uploads, downloads and reports of a case share this one path. Two jobs for the same GUID would
// therefore overwrite each other's archive, which RefuseWhenBusy prevents.
fs::path CQELFileHandle::ArchiveOf(const std::string& guid) const {
    return m_folders.downloadDir / (Braced(guid) + ".7z");
}

fs::path CQELFileHandle::RecordFolderOf(const std::string& guid, StudyHere here) const {
    // Only this data folder's own study: a copied folder's rows name the original's.
    const QEL::VY7::Common::CStudyFolder::Place place =
        QEL::VY7::Common::CStudyFolder::LocateByGuid(m_folders.sysDBPath, Braced(guid));
    // A download asks about a study that is normally not here yet, so the reason is logged only
    // for callers that count on finding it.
    if (!place.IsFound() && !place.refusal.empty() && here == StudyHere::Expected)
        QEL_LOG_WARN("Cloud: %s", place.refusal.c_str());
    return place.recordFolder;
}

void CQELFileHandle::Problem(std::string text) {
    QEL_LOG_WARN("%s", text.c_str());
    m_problems.push_back(std::move(text));
}

// An exact comparison is enough because AcceptTransfer writes the checked upper-case GUID into the
// job's copy. The pointer is valid until RemoveJob.
CQELFileHandle::Job* CQELFileHandle::FindJob(const std::string& guid) const {
    for (const auto& job : m_jobs)
        if (job->GetGuid() == guid)
            return job.get();
    return nullptr;
}

CQELFileHandle::Job* CQELFileHandle::FindJobById(int id) const {
    for (const auto& job : m_jobs)
        if (job->GetId() == id)
            return job.get();
    return nullptr;
}

bool CQELFileHandle::HasJob(const std::string& guid) const {
    return FindJob(guid) != nullptr;
}

bool CQELFileHandle::StartJob(Job& job) {
    // What a crash left in a record's staging folder would mix with this unpacking.
    if (job.GetOperation() == Job::Operation::UnpackRecord && !job.GetPaths().empty())
        RemoveQuietly(job.GetPaths().front());
    return job.Start();
}

// Destroys the job, so pointers and references to it are dead afterwards and callers copy what
// they still need beforehand. If its worker runs, this call blocks until the worker has stopped.
void CQELFileHandle::RemoveJob(const Job* job) {
    m_jobs.remove_if([job](const std::unique_ptr<Job>& item) { return item.get() == job; });
}

// Only queues the job; the caller decides whether to start it now or leave it waiting for the
// client. For a record unpacking, paths holds the staging folder and target the archive; for a
// report unpacking it is the other way round.
CQELFileHandle::Job& CQELFileHandle::AddJob(Job::Operation operation, std::vector<fs::path> paths,
                                            fs::path target, const _CloudPatientFile& file) {
    m_jobs.push_back(std::make_unique<Job>(m_loop, operation, std::move(paths), std::move(target), file,
                                           m_hwnd, m_folders.sevenZip));
    return *m_jobs.back();
}

// Besides answering, this clears the way: a job that is not running is removed, and with it the
// wait for its download. Only a running worker makes the new request fail.
bool CQELFileHandle::RefuseWhenBusy(const std::string& guid) {
    Job* job = FindJob(guid);
    if (job == nullptr)
        return false;
    if (job->IsRunning()) {
        Problem("A transfer of " + guid + " runs already; the new one is refused");
        return true;
    }
    // A job that waits for its transfer (or has ended) gives way to the new one.
    RemoveJob(job);
    return false;
}

void CQELFileHandle::NotifyMain(UINT message, const std::string& guid, bool failed) const {
    const std::wstring wide = ToWide(guid);
    // Sent, not posted: the text lives in a local string, and SendMessage returns only after the
    // receiver has handled it. A receiver that wants to keep the GUID has to copy it.
    SendMessage(m_mainWnd, message, failed ? 1 : 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

// The common gate of the four transfers. On refusal it returns nothing and puts the reason in
// refusal, which is Refused unless the study is being recorded. On success the caller gets its own
// copy of the case, independent of the pointer passed in.
std::optional<CQELFileHandle::AcceptedCase>
CQELFileHandle::AcceptTransfer(const _CloudPatientFile* file, TransferResult& refusal, StudyHere here) {
    refusal = TransferResult::Refused;
    if (file == nullptr)
        return std::nullopt;
    auto guid = CheckedGuid(file->guid);
    if (!guid) {
        Problem("A case with an invalid GUID is refused");
        return std::nullopt;
    }
    if (RefuseWhenBusy(*guid))
        return std::nullopt;
    // A night being recorded here is neither sent in part nor replaced.
    fs::path recordFolder = RecordFolderOf(*guid, here);
    if (QEL::VY7::Buffer::CRecordingLock::IsBeingRecorded(recordFolder)) {
        Problem("The study " + *guid + " is being recorded; its transfer is refused");
        refusal = TransferResult::BeingRecorded;
        return std::nullopt;
    }
    AcceptedCase accepted{std::move(*guid), *file, std::move(recordFolder)};
    // The job later carries this copy, so its GUID has to be in the checked form for FindJob to
    // match it.
    CopyNarrow(accepted.copy.guid, accepted.guid);
    return accepted;
}

// The upload row's state runs from -2 (packing not finished) through -1 (archive packed) and 0
// (case has its id) to 1 (sent). A new call picks up where the row stands.
TransferResult CQELFileHandle::UploadFile(const _CloudPatientFile* file) {
    TransferResult refusal = TransferResult::Refused;
    auto accepted = AcceptTransfer(file, refusal);
    if (!accepted)
        return refusal;
    const std::string& guid = accepted->guid;
    _CloudPatientFile& copy = accepted->copy;
    const fs::path archive = ArchiveOf(guid);
    std::error_code error;

    CCloudPatientFileDao rows;
    if (!rows.Open(m_folders.sysDBPath))
        return TransferResult::Failed;
    _CloudUpAndDownRecord row;
    if (rows.GetOneUploadRecordByGuid(row, guid)) {
        if (row.state > 0)
            return TransferResult::Nothing;
        // From -1 on the archive is complete, so it is sent again without packing and without a
        // job; hash, size and caseId are then those the caller passed. A row at -2 may have only
        // part of an archive, which is deleted below and packed anew.
        if (row.state >= -1 && fs::is_regular_file(archive, error)) {
            if (m_client != nullptr)
                m_client->UploadFile(archive, copy);
            return TransferResult::Started;
        }
        RemoveQuietly(archive);
    }
    const fs::path& folder = accepted->recordFolder;
    if (folder.empty() || !fs::is_directory(folder, error)) {
        Problem("The record folder of " + guid + " is not known");
        return TransferResult::Failed;
    }
    // The row is written at -2 before packing begins, so a packing cut short by an exit is
    // repeated by the next call.
    if (!rows.AddOneUploadRecord(RecordOf(copy, m_user, guid, -2)))
        return TransferResult::Failed;
    fs::create_directories(m_folders.downloadDir, error);
    Job& job = AddJob(Job::Operation::PackRecord, {folder}, archive, copy);
    if (!job.Start()) {
        RemoveJob(&job);
        return TransferResult::Failed;
    }
    return TransferResult::Started;
}

// With cancel 0 the row and the archive stay, so a later UploadFile can use them. A non-zero
// cancel clears the job, the archive and the row. An upload that is already done is left alone
// either way.
void CQELFileHandle::EndUploadFile(const _CloudPatientFile* file, int cancel) {
    if (file == nullptr)
        return;
    const auto guid = CheckedGuid(file->guid);
    if (!guid)
        return;
    CCloudPatientFileDao rows;
    _CloudUpAndDownRecord row;
    if (rows.Open(m_folders.sysDBPath) && rows.GetOneUploadRecordByGuid(row, *guid)) {
        if (row.state > 0)
            return;
        // Only at 0 has the case received its id, and the client needs that id to find the
        // transfer.
        if (row.state == 0 && m_client != nullptr)
            m_client->CancelTransfer(file->caseId, cancel);
        if (cancel != 0) {
            // The job goes first, because its worker could still be writing the archive that is
            // deleted next.
            if (Job* job = FindJob(*guid))
                RemoveJob(job);
            RemoveQuietly(ArchiveOf(*guid));
            rows.DeleteOneUploadRecordByGuid(*guid);
        }
        return;
    }
    // Reached when there is no upload row or the database did not open; then only a job can be
    // ended.
    if (Job* job = FindJob(*guid))
        RemoveJob(job);
}

// The download row's state is 0 while the archive is awaited, 1 once it has arrived, 2 when the
// study is dealt with and 3 after its report was uploaded. Normally the unpack job is only queued
// here and started by OnDownLoadFileResult.
TransferResult CQELFileHandle::DownloadFile(const _CloudPatientFile* file) {
    TransferResult refusal = TransferResult::Refused;
    auto accepted = AcceptTransfer(file, refusal, StudyHere::NotExpected);
    if (!accepted)
        return refusal;
    const std::string& guid = accepted->guid;
    _CloudPatientFile& copy = accepted->copy;
    const fs::path archive = ArchiveOf(guid);
    // Unpacked beside the record data first; the study moves into place once checked.
    const std::vector<fs::path> into{m_folders.recordDataDir / (".incoming-" + guid)};
    std::error_code error;

    CCloudPatientFileDao rows;
    if (!rows.Open(m_folders.sysDBPath))
        return TransferResult::Failed;
    _CloudUpAndDownRecord row;
    const bool hasRow = rows.GetOneDownloadRecordByGuid(row, guid) != 0;
    CPatientDao patients;
    const bool registered =
        patients.Open(m_folders.sysDBPath) && patients.IsDataExistByGUID(Braced(guid)) != 0;
    // A done row stops the download only while its study is here: one deleted
    // since, by a version that left the row behind, is downloaded again.
    if (hasRow && row.state > 1 && registered)
        return TransferResult::Nothing;
    // The archive arrived earlier but was not unpacked, for instance because the program ended in
    // between. If its hash still matches the case, unpacking starts at once without a new
    // download.
    if (hasRow && row.state == 1 && fs::is_regular_file(archive, error) &&
        SameTextNoCase(FileSha1(archive), copy.sha1)) {
        Job& job = AddJob(Job::Operation::UnpackRecord, into, archive, copy);
        return StartJob(job) ? TransferResult::Started : TransferResult::Failed;
    }
    // A row at 0 is an unfinished download and goes on with that row. Otherwise the study must not
    // be registered here: a row at 2 whose study was deleted passes this check and gets a new row
    // at 0.
    if (!(hasRow && row.state == 0)) {
        if (registered)
            return TransferResult::Nothing;
        if (!rows.AddOneDownloadRecord(RecordOf(copy, m_user, guid, 0)))
            return TransferResult::Failed;
    }
    fs::create_directories(m_folders.downloadDir, error);
    // Queued before the client is asked, because OnDownLoadFileResult gives up when it finds no
    // job for the case.
    AddJob(Job::Operation::UnpackRecord, into, archive, copy);
    if (m_client != nullptr)
        m_client->DownloadFile(archive, copy);
    return TransferResult::Started;
}

// The job ends whatever cancel says. With cancel 0 the partial archive and the row at 0 stay, and
// the next DownloadFile resumes from the archive's length; non-zero removes both.
void CQELFileHandle::EndDownloadFile(const _CloudPatientFile* file, int cancel) {
    if (file == nullptr)
        return;
    const auto guid = CheckedGuid(file->guid);
    if (!guid)
        return;
    CCloudPatientFileDao rows;
    _CloudUpAndDownRecord row;
    const bool open = rows.Open(m_folders.sysDBPath) != 0;
    if (open && rows.GetOneDownloadRecordByGuid(row, *guid) && row.state == 0 && m_client != nullptr)
        m_client->CancelDownload(file->caseId);
    // Removed ahead of the archive, which a running unpacking may still be reading.
    if (Job* job = FindJob(*guid))
        RemoveJob(job);
    if (cancel != 0) {
        RemoveQuietly(ArchiveOf(*guid));
        if (open)
            rows.DeleteOneDownloadRecordByGuid(*guid);
    }
}

// Packs the study's own database together with one folder per analysis. No transfer row is written
// here; OnUploadReportResult updates the download row the case already has.
TransferResult CQELFileHandle::UploadReport(const _CloudPatientFile* file) {
    TransferResult refusal = TransferResult::Refused;
    auto accepted = AcceptTransfer(file, refusal);
    if (!accepted)
        return refusal;
    const std::string& guid = accepted->guid;
    _CloudPatientFile& copy = accepted->copy;
    const fs::path& folder = accepted->recordFolder;
    if (folder.empty())
        return TransferResult::Failed;
    std::vector<AnalysisData> analyses;
    {
        // The block ends the database access before the packer reads the same file.
        CAnalysisDataDao dao;
        if (!dao.Open(folder / kPersonalDB))
            return TransferResult::Failed;
        dao.GetAllAnaData(analyses);
    }
    std::vector<fs::path> paths{folder / kPersonalDB};
    for (const auto& analysis : analyses) {
        if (!IsPlainName(analysis.AnalysisName)) {
            Problem("The analysis \"" + analysis.AnalysisName +
                    "\" is not packed: its name is no folder name");
            continue;
        }
        paths.push_back(folder / analysis.AnalysisName);
    }
    // The database is in the list from the start, so a size of 1 means there is no analysis to
    // send. With two analyses of which one has an unusable name the size is 2, and the report goes
    // out with the other one.
    if (paths.size() == 1)
        return TransferResult::Nothing;
    std::error_code error;
    fs::create_directories(m_folders.downloadDir, error);
    Job& job = AddJob(Job::Operation::PackReport, std::move(paths), ArchiveOf(guid), copy);
    return job.Start() ? TransferResult::Started : TransferResult::Failed;
}

TransferResult CQELFileHandle::DownloadReport(const _CloudPatientFile* file) {
    TransferResult refusal = TransferResult::Refused;
    auto accepted = AcceptTransfer(file, refusal);
    if (!accepted)
        return refusal;
    const std::string& guid = accepted->guid;
    _CloudPatientFile& copy = accepted->copy;
    std::error_code error;
    fs::create_directories(m_folders.downloadDir, error);
    const fs::path archive = ArchiveOf(guid);
    // The job waits for OnDownLoadReportResult. It unpacks into a folder of its own under the
    // download folder, from where MergeReport takes the data into the study.
    AddJob(Job::Operation::UnpackReport, {archive}, m_folders.downloadDir / Braced(guid), copy);
    if (m_client != nullptr)
        m_client->DownloadReport(copy.caseId, archive);
    return TransferResult::Started;
}

// Stores the id the cloud gave the case in the row, in the case list and in the waiting job, since
// each holds its own copy. Later results name the case by this id alone.
void CQELFileHandle::OnGetCaseId(std::uint64_t caseId, const std::string& guid) {
    if (caseId == 0)
        return; // a refused registration: the row stays at -1
    const auto checked = CheckedGuid(guid.c_str());
    if (!checked)
        return;
    CCloudPatientFileDao rows;
    if (!rows.Open(m_folders.sysDBPath))
        return;
    // The id is stored first, because the state update that follows already passes it together
    // with the GUID.
    rows.UpdateUploadRecordCaseId(*checked, caseId);
    rows.UpdateUploadRecordIntColumn("state", "0", *checked, caseId);
    for (auto& current : m_files)
        if (*checked == current.guid)
            current.caseId = caseId;
    if (Job* job = FindJob(*checked))
        job->GetFile().caseId = caseId;
}

// A result other than 200 changes nothing: row and archive stay, and the next UploadFile sends the
// archive without packing again.
void CQELFileHandle::OnUploadFileResult(std::uint64_t caseId, int result) {
    if (result != 200)
        return;
    CCloudPatientFileDao rows;
    _CloudUpAndDownRecord row;
    if (!rows.Open(m_folders.sysDBPath) || !rows.GetOneUploadRecordByCaseId(row, caseId))
        return;
    rows.UpdateUploadRecordIntColumn("state", "1", row.guid, caseId);
    // The row's GUID is used as stored for updating the row, but jobs and archives go by the bare,
    // checked form.
    const auto guid = CheckedGuid(Unbraced(row.guid).c_str());
    if (!guid)
        return;
    if (Job* job = FindJob(*guid))
        RemoveJob(job);
    RemoveQuietly(ArchiveOf(*guid));
}

void CQELFileHandle::OnDownLoadFileResult(std::uint64_t caseId, int result) {
    if (result != 200)
        return;
    CCloudPatientFileDao rows;
    _CloudUpAndDownRecord row;
    if (!rows.Open(m_folders.sysDBPath) || !rows.GetOneDownloadRecordByCaseId(row, caseId))
        return;
    const auto guid = CheckedGuid(Unbraced(row.guid).c_str());
    if (!guid)
        return;
    rows.UpdateDownloadRecordIntColumn("state", "1", row.guid, caseId);
    Job* job = FindJob(*guid);
    // Without a waiting job the row stays at 1, and the next DownloadFile unpacks the archive if
    // it is intact.
    if (job == nullptr || job->IsStarted())
        return;
    const fs::path archive = ArchiveOf(*guid);
    std::error_code error;
    const auto size = fs::file_size(archive, error);
    // The cheap length check comes first: an archive of 5000 bytes for a case of 6000 is rejected
    // without hashing it. An unreadable file fails here as well.
    const bool whole =
        !error && size == job->GetFile().size && SameTextNoCase(FileSha1(archive), job->GetFile().sha1);
    if (!whole) {
        Problem("The archive of " + *guid + " is not the one the case describes; it is removed");
        // The file has to go along with the state, because the client would otherwise resume from
        // its length and keep the wrong content.
        RemoveQuietly(archive);
        rows.UpdateDownloadRecordIntColumn("state", "0", row.guid, caseId);
        RemoveJob(job);
        NotifyMain(WM_CLOUD_FILE_DECOMPRESS_DONE, *guid, true);
        return;
    }
    StartJob(*job);
}

// The download row is looked up, since a report is uploaded for a case that was downloaded here.
// The stages of the two directions cross over in the same way in OnDownLoadReportResult, which
// looks for the upload row.
void CQELFileHandle::OnUploadReportResult(std::uint64_t caseId) {
    CCloudPatientFileDao rows;
    _CloudUpAndDownRecord row;
    if (!rows.Open(m_folders.sysDBPath) || !rows.GetOneDownloadRecordByCaseId(row, caseId))
        return;
    rows.UpdateDownloadRecordIntColumn("state", "3", row.guid, caseId);
    rows.UpdateDownloadRecordStringColumn("report_time", Now(), row.guid, caseId);
    const auto guid = CheckedGuid(Unbraced(row.guid).c_str());
    if (!guid)
        return;
    if (Job* job = FindJob(*guid))
        RemoveJob(job);
    RemoveQuietly(ArchiveOf(*guid));
}

void CQELFileHandle::OnDownLoadReportResult(std::uint64_t caseId) {
    CCloudPatientFileDao rows;
    _CloudUpAndDownRecord row;
    if (!rows.Open(m_folders.sysDBPath) || !rows.GetOneUploadRecordByCaseId(row, caseId))
        return;
    const auto guid = CheckedGuid(Unbraced(row.guid).c_str());
    if (!guid)
        return;
    // A job already started is left alone, so a repeated result does not unpack twice.
    if (Job* job = FindJob(*guid); job != nullptr && !job->IsStarted())
        job->Start();
}

// Blocks until the workers have stopped. Finished messages still in the queue find no job
// afterwards and are ignored.
void CQELFileHandle::EndAllJobs() {
    for (auto& job : m_jobs)
        job->End();
    m_jobs.clear();
}

LRESULT CQELFileHandle::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOUD_JOB_FINISHED)
        OnJobFinished(static_cast<int>(lParam), wParam == 0);
    return 0;
}

// The message carries an id and not a pointer because the job may be destroyed while it is queued.
// The handlers may destroy the job too, so nothing touches it after the switch.
void CQELFileHandle::OnJobFinished(int jobId, bool succeeded) {
    Job* job = FindJobById(jobId);
    if (job == nullptr)
        return; // removed meanwhile
    switch (job->GetOperation()) {
        case Job::Operation::PackRecord:
            OnRecordPacked(*job, succeeded);
            break;
        case Job::Operation::UnpackRecord:
            OnRecordUnpacked(*job, succeeded);
            break;
        case Job::Operation::PackReport:
            OnReportPacked(*job, succeeded);
            break;
        case Job::Operation::UnpackReport:
            OnReportUnpacked(*job, succeeded);
            break;
    }
}

void CQELFileHandle::OnRecordPacked(Job& job, bool succeeded) {
    // Both are copied, since the failure path uses them after the job is gone.
    const std::string guid = job.GetGuid();
    const fs::path archive = job.GetTarget();
    if (!succeeded) {
        // The row stays at -2: the next start packs again.
        Problem("Packing " + guid + Failed(job) + "; nothing is uploaded");
        RemoveQuietly(archive);
        RemoveJob(&job);
        NotifyMain(WM_CLOUD_COMPRESS_DONE, guid, true);
        return;
    }
    _CloudPatientFile& file = job.GetFile();
    std::error_code error;
    const auto size = fs::file_size(archive, error);
    file.status = 0;
    CopyNarrow(file.sha1, FileSha1(archive));
    // A size that cannot be read is recorded as 0.
    file.size = error ? 0 : static_cast<std::uint32_t>(size);
    CCloudPatientFileDao rows;
    if (rows.Open(m_folders.sysDBPath)) {
        // Written before the client is called, so an upload that breaks off resumes from the
        // packed archive. The job itself stays listed until OnUploadFileResult, and OnGetCaseId
        // can still reach it.
        rows.UpdateUploadRecordIntColumn("state", "-1", guid, 0);
        rows.UpdateUploadRecordIntColumn("size", std::to_string(file.size), guid, 0);
    }
    UpdateCurrent(file);
    const _CloudPatientFile copy = file;
    if (m_client != nullptr)
        m_client->UploadFile(archive, copy);
    NotifyMain(WM_CLOUD_COMPRESS_DONE, guid, false);
}

void CQELFileHandle::OnRecordUnpacked(Job& job, bool succeeded) {
    const std::string guid = job.GetGuid();
    const _CloudPatientFile file = job.GetFile();
    const fs::path archive = job.GetTarget();
    const fs::path staging = job.GetPaths().empty() ? fs::path() : job.GetPaths().front();
    const std::string failed = Failed(job);
    // The job has done its work; what the rest needs, including the failure text, was copied out
    // above.
    RemoveJob(&job);
    using Registration = CCloudStudyImport::Registration;
    Registration registration = Registration::Failed;
    if (succeeded)
        registration = m_import.RegisterRecord(file, guid);
    else
        Problem("Unpacking " + guid + failed + "; the study is not registered");
    const bool registered = registration == Registration::Registered;
    // Either way the archive has served: a failed download leaves the folders
    // as they were, and its row asks for it to be downloaded again; a study
    // registered here already has no need of it, and its row is done.
    RemoveQuietly(archive);
    // A registered study has left the staging folder for its final place; in the other cases what
    // was unpacked there is discarded.
    if (!registered)
        RemoveQuietly(staging);
    CCloudPatientFileDao rows;
    if (rows.Open(m_folders.sysDBPath)) {
        rows.UpdateDownloadRecordIntColumn("state", registration == Registration::Failed ? "0" : "2", guid,
                                           0);
        // For this user type the downloaded study also gets an upload row at 1. UploadFile then
        // answers Nothing instead of sending the study back, and OnDownLoadReportResult can find
        // the case by its id.
        if (registered && m_user != nullptr && m_user->type == 1) {
            _CloudUpAndDownRecord row = RecordOf(file, m_user, guid, 1);
            row.endTime = FormatTime(file.createTime);
            rows.AddOneUploadRecord(row);
            rows.UpdateUploadRecordIntColumn("state", "1", guid, 0);
        }
    }
    NotifyMain(WM_CLOUD_FILE_DECOMPRESS_DONE, guid, !registered);
}

void CQELFileHandle::OnReportPacked(Job& job, bool succeeded) {
    const std::string guid = job.GetGuid();
    const fs::path archive = job.GetTarget();
    if (!succeeded) {
        Problem("Packing the report of " + guid + Failed(job) + "; nothing is uploaded");
        RemoveQuietly(archive);
        RemoveJob(&job);
        NotifyMain(WM_CLOUD_REPORT_COMPRESS_DONE, guid, true);
        return;
    }
    // On success the job and the archive stay until OnUploadReportResult clears them. The main
    // window hears from this handler only when packing failed.
    if (m_client != nullptr)
        m_client->UploadReport(job.GetFile().caseId, archive);
}

void CQELFileHandle::OnReportUnpacked(Job& job, bool succeeded) {
    const std::string guid = job.GetGuid();
    const _CloudPatientFile file = job.GetFile();
    const fs::path merged = job.GetTarget();
    const std::string failed = Failed(job);
    // For a report the first path is the archive, which is no longer needed whether unpacking
    // worked or not. It must be read before the job is removed.
    RemoveQuietly(job.GetPaths().empty() ? fs::path() : job.GetPaths().front());
    RemoveJob(&job);
    if (!succeeded) {
        Problem("Unpacking the report of " + guid + failed + "; nothing is merged");
        NotifyMain(WM_CLOUD_REPORT_DECOMPRESS_DONE, guid, true);
        return;
    }
    MergeReport(file, guid, merged);
}

void CQELFileHandle::MergeReport(const _CloudPatientFile& file, const std::string& guid,
                                 const fs::path& merged) {
    // The record folder is looked up now and not kept from DownloadReport, so the merge goes to
    // where the study is at this moment.
    if (m_import.MergeReport(file, guid, merged, RecordFolderOf(guid)))
        NotifyMain(WM_CLOUD_REPORT_DECOMPRESS_DONE, guid, false);
}

} // namespace QEL::Comm
