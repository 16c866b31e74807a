#pragma once
// The decisions of the cloud dialogs as plain functions: the status of a data
// list row, its context-menu item and sync action, the size, duration and
// record-time texts, the device name of a cloud model code, the progress
// fraction of a transfer row and which unfinished transfers come back when
// the transfer dialog opens. The windows only show what these decide.

#include "cloudlink/CloudLink.h"
#include "studystore/entity/StudyDateTime.h"
#include "suitecommon/suitecommon_export.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace QEL::Cloud::Dialogs {

// Status keys of the data list (language keys).
namespace StatusKey {
inline constexpr const char* kUploading = "cloud_platform_data_list_dlg_status_uploading";
inline constexpr const char* kWillUpload = "cloud_platform_data_list_dlg_status_will_upload";
inline constexpr const char* kUploadingOnAnotherPc =
    "cloud_platform_data_list_dlg_status_uploading_on_another_pc";
inline constexpr const char* kCanDownloadOnNewPc =
    "cloud_platform_data_list_dlg_status_can_download_on_new_pc";
inline constexpr const char* kDownloadingOnNewPc =
    "cloud_platform_data_list_dlg_status_downloading_on_new_pc";
inline constexpr const char* kUploadDone = "cloud_platform_data_list_dlg_status_upload_done";
inline constexpr const char* kHasNewReport = "cloud_platform_data_list_dlg_status_has_new_report";
inline constexpr const char* kHasBeenAnalysised = "cloud_platform_data_list_dlg_status_has_been_analysised";
inline constexpr const char* kUnknown = "cloud_platform_data_list_dlg_status_unknown";
inline constexpr const char* kLocalFile = "cloud_platform_data_list_dlg_status_local_file";
inline constexpr const char* kUploadingOnPhysicianPc =
    "cloud_platform_data_list_dlg_status_uploading_on_physician_pc";
inline constexpr const char* kCanDownload = "cloud_platform_data_list_dlg_status_can_download";
inline constexpr const char* kDownloading = "cloud_platform_data_list_dlg_status_downloading";
inline constexpr const char* kHasReportToUpload = "cloud_platform_data_list_dlg_has_report_to_upload";
inline constexpr const char* kDownloadDone = "cloud_platform_data_list_dlg_status_download_done";
inline constexpr const char* kCloudReportFlagError =
    "cloud_platform_data_list_dlg_status_cloud_report_flag_error";
inline constexpr const char* kDownloadRecordLose = "cloud_platform_data_list_dlg_status_download_record_lose";
inline constexpr const char* kLocalReportFlagError =
    "cloud_platform_data_list_dlg_status_local_report_flag_error";
inline constexpr const char* kReportLose = "cloud_platform_data_list_dlg_status_report_lose";
inline constexpr const char* kHasUploadReport = "cloud_platform_data_list_dlg_status_has_upload_report";
inline constexpr const char* kFileHasBeenDeleted =
    "cloud_platform_data_list_dlg_status_file_has_been_deleted";
} // namespace StatusKey

// Row colours as 0xRRGGBB.
inline constexpr std::uint32_t kRed = 0xFF1414;
inline constexpr std::uint32_t kTeal = 0x008080;

// A bookkeeping row of the case's GUID, as far as the list needs it.
struct BookRow {
    int state = 0;
    std::string reportTime;
};

// What the data list knows of one case when it decides its row.
struct RowFacts {
    int role = 1;
    std::uint32_t status = 0;
    // A study of the local system database has the case's GUID.
    bool local = false;
    std::optional<BookRow> upload;
    std::optional<BookRow> download;
    // Creation dates of the study's cloud analyses (empty: none).
    std::vector<QEL::VY7::Entity::StudyDateTime> cloudAnalyses;
    // The case's report time.
    QEL::Win32::SYSTEMTIME reportTime{};
    // The server refused to register the case for its upload.
    bool registrationRefused = false;
};

struct RowStatus {
    // Empty: no status text.
    std::string key;
    // 0: no highlight.
    std::uint32_t colour = 0;
    bool counted = false;
};

SUITECOMMON_EXPORT RowStatus DecideRowStatus(const RowFacts& facts);
// The pending count sent with WM_CLOUD_PENDING_COUNT.
SUITECOMMON_EXPORT int PendingCount(const std::vector<RowStatus>& rows);

// The one context-menu item of a row's status, if any.
enum class MenuCommand {
    None = 0,
    UploadReport = 61030,
    DownloadReport = 61031,
    UploadFile = 61032,
    DownloadFile = 61033
};
struct MenuItem {
    MenuCommand command = MenuCommand::None;
    std::string key; // the item's language key
};
SUITECOMMON_EXPORT MenuItem MenuFor(int role, const std::string& statusKey);

// What sync does for a row: report download (role 1), report upload (role 2 only).
enum class SyncAction { None, DownloadReport, UploadReport };
SUITECOMMON_EXPORT SyncAction SyncFor(int role, const std::string& statusKey);

// "%dB" up to 1024 bytes, "%.1fKB" up to 1 MiB, "%.2fMB" up to 1 GiB, else "%.2fGB".
SUITECOMMON_EXPORT std::string TurnByteToStr(std::uint64_t bytes);
// The duration column: seconds less 2 (never below 0) as "%.2d:%.2d:%.2d"; hours not limited to 24.
SUITECOMMON_EXPORT std::string DurationText(std::uint32_t seconds);
// The record-time column: the time plus 2 seconds, "%Y-%m-%d %H:%M:%S"; empty for an invalid time.
SUITECOMMON_EXPORT std::string RecordTimeText(const QEL::Win32::SYSTEMTIME& time);
// "%Y-%m-%d %H:%M:%S" of a case time, empty when it is no valid date.
SUITECOMMON_EXPORT std::string CaseTimeText(const QEL::Win32::SYSTEMTIME& time);
// The suite's device name of a cloud model code (the client's one mapping).
SUITECOMMON_EXPORT std::string CloudDeviceName(std::uint32_t modelCode);
// Fraction 0..1 of a transfer row: 1 when sent exceeds total, 0 for a negative count or a total of 0.
SUITECOMMON_EXPORT float ProgressFraction(std::int64_t total, std::int64_t sent);

// Which unfinished transfer the transfer dialog brings back (paused) for a case.
enum class RestoredRow { None, Upload, Download };
SUITECOMMON_EXPORT RestoredRow RestoreRowFor(int role, std::uint32_t status, bool hasUploadRow, bool local,
                                             std::optional<int> downloadState);

// The first record with that case id or GUID (case-sensitive), or -1.
SUITECOMMON_EXPORT int FindRowByCaseId(const std::vector<_CloudPatientFile>& rows, std::uint64_t caseId);
SUITECOMMON_EXPORT int FindRowByGuid(const std::vector<_CloudPatientFile>& rows, const std::string& guid);

} // namespace QEL::Cloud::Dialogs
