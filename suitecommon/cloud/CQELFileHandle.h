#pragma once
// The transfer orchestrator: packs a study's record folder before its upload,
// unpacks and registers a downloaded study, packs and merges reports, and
// keeps the bookkeeping rows ("UploadPatientFile", "DownloadPatientFile") of
// the system database, which hold the GUID without braces (rows of earlier
// versions, in braces, are read and updated as the same case). Lives on the
// user-interface thread; the packing and unpacking run as jobs
// (CQELCompressWnd) on worker threads.
//
// Every GUID from a case record is checked (8-4-4-4-12, taken in upper case)
// before it builds a path. One job per GUID at a time. A failed packing
// uploads nothing and leaves no archive; a downloaded archive is unpacked only
// when its SHA-1 and size are the case's, and the study is registered only
// when the archive held exactly its own folder "{GUID}" with its patient and
// no study of that GUID is registered here. A download that fails at any step
// (checking, unpacking, registering) leaves the data and download folders as
// they were: no archive, no staging folder, no record folder, no patient row;
// its row goes back to 0 (to be downloaded again), unless its study was found
// registered here already: then its row is done (2) and it is not downloaded
// again while the study stays registered; a done row whose study was deleted
// since does not stop a new download.
//
// The main window gets WM_CLOUD_COMPRESS_DONE / WM_CLOUD_FILE_DECOMPRESS_DONE /
// WM_CLOUD_REPORT_DECOMPRESS_DONE by SendMessage with wParam 0 on success and
// non-zero on failure, lParam a `const wchar_t*` GUID text without braces.

#include "cloudlink/CloudLink.h"
#include "suitecommon/cloud/CCloudStudyImport.h"
#include "suitecommon/cloud/CICloudTransferRequests.h"
#include "suitecommon/cloud/CQELCompressWnd.h"
#include "suitecommon/suitecommon_export.h"
#include "studystore/entity/AnalysisData.h"
#include "studystore/entity/Patient.h"

#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace QEL::Comm {

inline constexpr QEL::Win32::UINT WM_CLOUD_COMPRESS_DONE = 0xA78;
inline constexpr QEL::Win32::UINT WM_CLOUD_REPORT_COMPRESS_DONE = 0xA79;
inline constexpr QEL::Win32::UINT WM_CLOUD_FILE_DECOMPRESS_DONE = 0xA80;
inline constexpr QEL::Win32::UINT WM_CLOUD_REPORT_DECOMPRESS_DONE = 0xA81;

// What a request did; the failures are also logged. BeingRecorded: refused
// because the study's night is being recorded here.
enum class TransferResult { Started, Nothing, Refused, Failed, BeingRecorded };

struct CloudFolders {
    std::filesystem::path downloadDir;
    std::filesystem::path recordDataDir;
    std::filesystem::path sysDBPath;
    // Empty: the `7zz` beside the program or on PATH.
    std::filesystem::path sevenZip;
};

class SUITECOMMON_EXPORT CQELFileHandle {
public:
    CQELFileHandle(QEL::Win32::CIMessageLoop& loop, const _CloudUser* user, CICloudTransferRequests* client,
                   CloudFolders folders, QEL::Win32::HWND mainWnd = nullptr);
    ~CQELFileHandle();
    CQELFileHandle(const CQELFileHandle&) = delete;
    CQELFileHandle& operator=(const CQELFileHandle&) = delete;

    static void MakeCloudFileFromPatient(_CloudPatientFile& out, QEL::VY7::Entity::Patient patient,
                                         const _CloudUser* user);
    // The upper-case GUID of a case record, or nothing when it is no GUID.
    static std::optional<std::string> CheckedGuid(const char* guid);
    // One path component: not empty, no separator, not "." or "..", no control character.
    static bool IsPlainName(const std::string& name);

    void GetFilesVector(std::vector<_CloudPatientFile>& out) const { out = m_files; }
    void SetFilesVector(const _CloudPatientFile* files, int count);
    void AddFile(const _CloudPatientFile& file);

    TransferResult UploadFile(const _CloudPatientFile* file);
    void EndUploadFile(const _CloudPatientFile* file, int cancel);
    TransferResult DownloadFile(const _CloudPatientFile* file);
    void EndDownloadFile(const _CloudPatientFile* file, int cancel);
    TransferResult UploadReport(const _CloudPatientFile* file);
    TransferResult DownloadReport(const _CloudPatientFile* file);

    void OnGetCaseId(std::uint64_t caseId, const std::string& guid);
    // `result` is the transfer's code; only 200 moves the row on.
    void OnUploadFileResult(std::uint64_t caseId, int result = 200);
    void OnDownLoadFileResult(std::uint64_t caseId, int result = 200);
    void OnUploadReportResult(std::uint64_t caseId);
    void OnDownLoadReportResult(std::uint64_t caseId);

    // Ends every job (logout): packing and unpacking stopped, partial archives
    // removed, rows keep their states.
    void EndAllJobs();

    bool HasJob(const std::string& guid) const;
    std::filesystem::path ArchiveOf(const std::string& guid) const;
    // Whether a transfer's study is expected in this data folder: a download
    // is always of a study not registered here yet.
    enum class StudyHere { Expected, NotExpected };
    // The local record folder of a GUID, empty when the study is not known
    // (logged as a warning only when it was expected).
    std::filesystem::path RecordFolderOf(const std::string& guid, StudyHere here = StudyHere::Expected) const;
    // Problems of the last operations (skipped analyses, refused archives...).
    const std::vector<std::string>& GetProblems() const { return m_problems; }

private:
    using Job = CQELCompressWnd;
    QEL::Win32::LRESULT OnMessage(QEL::Win32::UINT message, QEL::Win32::WPARAM wParam,
                                  QEL::Win32::LPARAM lParam);
    void OnJobFinished(int jobId, bool succeeded);
    void OnRecordPacked(Job& job, bool succeeded);
    void OnRecordUnpacked(Job& job, bool succeeded);
    void OnReportPacked(Job& job, bool succeeded);
    void OnReportUnpacked(Job& job, bool succeeded);
    void MergeReport(const _CloudPatientFile& file, const std::string& guid,
                     const std::filesystem::path& merged);

    Job* FindJob(const std::string& guid) const;
    Job* FindJobById(int id) const;
    void RemoveJob(const Job* job);
    // Starts a job's worker, a record unpacking into an emptied staging folder.
    bool StartJob(Job& job);
    Job& AddJob(Job::Operation operation, std::vector<std::filesystem::path> paths,
                std::filesystem::path target, const _CloudPatientFile& file);
    bool RefuseWhenBusy(const std::string& guid);
    // A transfer's case: its checked GUID and a copy of the record carrying it.
    struct AcceptedCase {
        std::string guid;
        _CloudPatientFile copy;
        // The study's record folder in this data folder; empty when it has none.
        std::filesystem::path recordFolder;
    };
    // None when the request is refused (with `refusal`, the result to give):
    // no record, a bad GUID, a job of that GUID running, a night being recorded.
    std::optional<AcceptedCase> AcceptTransfer(const _CloudPatientFile* file, TransferResult& refusal,
                                               StudyHere here = StudyHere::Expected);
    void UpdateCurrent(const _CloudPatientFile& file);
    void NotifyMain(QEL::Win32::UINT message, const std::string& guid, bool failed) const;
    void Problem(std::string text);

    QEL::Win32::CIMessageLoop& m_loop;
    const _CloudUser* m_user;
    CICloudTransferRequests* m_client;
    CloudFolders m_folders;
    CCloudStudyImport m_import;
    QEL::Win32::HWND m_mainWnd;
    QEL::Win32::HWND m_hwnd = nullptr;
    std::list<std::unique_ptr<Job>> m_jobs;
    std::vector<_CloudPatientFile> m_files;
    std::vector<std::string> m_problems;
};

} // namespace QEL::Comm
