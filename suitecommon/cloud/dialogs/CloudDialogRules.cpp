/*
 * Turns what is known of one case into a status and derives from that status what the user may do
 * next. DecideRowStatus picks one of two decision trees by role, and MenuFor and SyncFor then work
 * from the key it returned, so a changed key has to be changed in them as well. The remaining
 * functions format times, sizes and durations, measure progress or search a record list. None of
 * them keeps state between calls.
 */
#include "suitecommon/cloud/dialogs/CloudDialogRules.h"

#include "foundation/devicemodels/DeviceModels.h"
#include "suitecommon/cloud/CloudDevice.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace QEL::Cloud::Dialogs {

using QEL::VY7::Entity::StudyDateTime;
using QEL::Win32::SYSTEMTIME;
namespace Key = StatusKey;

namespace {

// Milliseconds and the day of the week are dropped. The result may be no valid date, so callers
// test IsValid before they use it.
StudyDateTime DateOf(const SYSTEMTIME& time) {
    return StudyDateTime::FromParts(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute,
                                    time.wSecond);
}

std::string Text(const StudyDateTime& value) {
    char text[32];
    // The fixed zero-padded form matters: RecorderRow compares this text with the stored report
    // time character by character, so another format would make known reports look new.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", value.Year, value.Month, value.Day,
                  value.Hour, value.Minute, value.Second);
    return text;
}

// Seconds since an arbitrary origin, for ordering and adding seconds.
std::int64_t Seconds(const StudyDateTime& value) {
    // timegm reads the fields as UTC, so no daylight-saving jump can distort the order of two
    // times or an added second. tm counts years from 1900 and months from 0, hence the two
    // subtractions.
    std::tm parts{};
    parts.tm_year = value.Year - 1900;
    parts.tm_mon = value.Month - 1;
    parts.tm_mday = value.Day;
    parts.tm_hour = value.Hour;
    parts.tm_min = value.Minute;
    parts.tm_sec = value.Second;
    return static_cast<std::int64_t>(timegm(&parts));
}

RowStatus RecorderRow(const RowFacts& f) {
    const std::uint32_t s = f.status;
    if (s == 101) {
        // A refused registration left its row behind: the study still waits for its upload.
        if (f.upload && !f.registrationRefused)
            return {Key::kUploading};
        return {Key::kWillUpload};
    }
    // Has to come after the test for 101, which would otherwise end here with a blank status.
    if (s >= 10)
        return {};
    // Without a local study the statuses 1 to 9 are not told apart: only the presence of a
    // download row decides, whatever its state.
    if (!f.local) {
        if (s == 0)
            return {Key::kUploadingOnAnotherPc};
        return {f.download ? Key::kDownloadingOnNewPc : Key::kCanDownloadOnNewPc};
    }
    switch (s) {
        case 0:
            return {Key::kUploading};
        case 1:
            return {Key::kUploadDone};
        case 3: {
            // A report time that is no date never equals a stored text.
            const std::string caseTime = CaseTimeText(f.reportTime);
            // Without an upload row there is nothing to compare, and the case counts as analysed.
            // The test for an empty caseTime is needed because an invalid time and an empty stored
            // text would otherwise compare equal and hide the report.
            const bool newReport = f.upload && (caseTime.empty() || f.upload->reportTime != caseTime);
            if (newReport)
                return {Key::kHasNewReport, kRed, true};
            return {Key::kHasBeenAnalysised};
        }
        default:
            return {Key::kUnknown};
    }
}

// Combines the case status with the state of the download row; local, upload and
// registrationRefused play no part for this role.
RowStatus ReaderRow(const RowFacts& f) {
    const bool analysed = !f.cloudAnalyses.empty();
    switch (f.status) {
        case 101:
            return {Key::kLocalFile};
        case 0:
            return {Key::kUploadingOnPhysicianPc};
        case 1:
            if (!f.download)
                return {Key::kCanDownload, kRed, true};
            // RestoreRowFor treats the same two states as an unfinished download, so keep both
            // places in step.
            if (f.download->state == 0 || f.download->state == 1)
                return {Key::kDownloading};
            if (f.download->state == 2)
                return analysed ? RowStatus{Key::kHasReportToUpload, kTeal, true}
                                : RowStatus{Key::kDownloadDone, kRed, true};
            // Reached when the row's state does not fit a case still at status 1, for example
            // state 3.
            return {Key::kCloudReportFlagError};
        case 3: {
            if (!f.download)
                return {Key::kDownloadRecordLose};
            if (f.download->state != 3)
                return {Key::kLocalReportFlagError};
            if (!analysed)
                return {Key::kReportLose};
            // A download row in state 3 with no report time still counts as waiting for its report
            // upload.
            if (f.download->reportTime.empty())
                return {Key::kHasReportToUpload, kTeal, true};
            // An analysis made after the last report sent is a new report to upload.
            const StudyDateTime sent = StudyDateTime::FromText(f.download->reportTime);
            if (sent.IsValid()) {
                // Only a strictly later analysis counts: with a report sent at 10:00:00, one made
                // at 10:00:00 changes nothing and one made at 10:00:01 asks for an upload. Invalid
                // dates are skipped.
                for (const StudyDateTime& made : f.cloudAnalyses)
                    if (made.IsValid() && Seconds(made) > Seconds(sent))
                        return {Key::kHasReportToUpload, kTeal, true};
            }
            return {Key::kHasUploadReport};
        }
        default:
            return {Key::kFileHasBeenDeleted};
    }
}

} // namespace

RowStatus DecideRowStatus(const RowFacts& facts) {
    return facts.role == 1 ? RecorderRow(facts) : ReaderRow(facts);
}

// The decision trees set counted exactly where they set a colour, so the count equals the number
// of highlighted rows.
int PendingCount(const std::vector<RowStatus>& rows) {
    int count = 0;
    for (const RowStatus& row : rows)
        count += row.counted ? 1 : 0;
    return count;
}

// Every role other than 1 gets the second set of items, whereas SyncFor asks for role 2 exactly. A
// key without a match returns the default item, whose command is None.
MenuItem MenuFor(int role, const std::string& key) {
    if (role == 1) {
        if (key == Key::kWillUpload)
            return {MenuCommand::UploadFile, "cloud_platform_data_list_dlg_menu_upload"};
        if (key == Key::kCanDownloadOnNewPc)
            return {MenuCommand::DownloadFile, "cloud_platform_data_list_dlg_menu_download"};
        if (key == Key::kHasNewReport)
            return {MenuCommand::DownloadReport, "cloud_platform_data_list_dlg_menu_download_report"};
        return {};
    }
    if (key == Key::kCanDownload)
        return {MenuCommand::DownloadFile, "cloud_platform_data_list_dlg_menu_download"};
    if (key == Key::kHasReportToUpload)
        return {MenuCommand::UploadReport, "cloud_platform_data_list_dlg_menu_upload"};
    return {};
}

SyncAction SyncFor(int role, const std::string& key) {
    if (role == 1 && key == Key::kHasNewReport)
        return SyncAction::DownloadReport;
    if (role == 2 && key == Key::kHasReportToUpload)
        return SyncAction::UploadReport;
    return SyncAction::None;
}

std::string TurnByteToStr(std::uint64_t bytes) {
    char text[48];
    const double value = static_cast<double>(bytes);
    // The upper bounds are inclusive: 1024 gives "1024B", 1025 gives "1.0KB" and 1048576 gives
    // "1024.0KB".
    if (bytes <= 1024)
        std::snprintf(text, sizeof text, "%lluB", static_cast<unsigned long long>(bytes));
    else if (bytes <= 1048576)
        std::snprintf(text, sizeof text, "%.1fKB", value / 1024.0);
    else if (bytes <= 1073741824)
        std::snprintf(text, sizeof text, "%.2fMB", value / 1048576.0);
    else
        std::snprintf(text, sizeof text, "%.2fGB", value / 1073741824.0);
    return text;
}

std::string DurationText(std::uint32_t seconds) {
    // The comparison comes first because the unsigned subtraction would wrap for 0 or 1. For
    // example, 3663 becomes 3661 and shows as "01:01:01".
    const std::uint32_t shown = seconds > 2 ? seconds - 2 : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%.2u:%.2u:%.2u", shown / 3600, shown / 60 % 60, shown % 60);
    return text;
}

std::string CaseTimeText(const SYSTEMTIME& time) {
    const StudyDateTime value = DateOf(time);
    return value.IsValid() ? Text(value) : std::string();
}

std::string RecordTimeText(const SYSTEMTIME& time) {
    const StudyDateTime value = DateOf(time);
    if (!value.IsValid())
        return {};
    // Adding to the second count lets the carry run through the date: 23:59:59 on 31 December
    // becomes 00:00:01 on 1 January. gmtime_r reverses timegm, so the local time zone never
    // enters.
    const std::time_t later = static_cast<std::time_t>(Seconds(value) + 2);
    std::tm parts{};
    gmtime_r(&later, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

std::string CloudDeviceName(std::uint32_t modelCode) {
    // GetDeviceName's result is tested because building a std::string from a null pointer is
    // undefined.
    const char* name = GetDeviceName(DeviceCloudToLocal(modelCode));
    return name != nullptr ? name : "";
}

float ProgressFraction(std::int64_t total, std::int64_t sent) {
    // Keeps a zero or negative total away from the division. With a total of 0, 5 sent gives 1 and
    // 0 sent gives 0.
    if (sent < 0 || total <= 0)
        return sent > 0 && total < sent ? 1.0f : 0.0f;
    if (total < sent)
        return 1.0f;
    return static_cast<float>(static_cast<double>(sent) / static_cast<double>(total));
}

RestoredRow RestoreRowFor(int role, std::uint32_t status, bool hasUploadRow, bool local,
                          std::optional<int> downloadState) {
    // For role 1, status 101 needs an upload row, while status 0 needs only the local study. Other
    // roles need status 1 and a download in state 0 or 1.
    if (role == 1) {
        if (status == 101)
            return hasUploadRow ? RestoredRow::Upload : RestoredRow::None;
        return status == 0 && local ? RestoredRow::Upload : RestoredRow::None;
    }
    return status == 1 && downloadState && (*downloadState == 0 || *downloadState == 1)
               ? RestoredRow::Download
               : RestoredRow::None;
}

int FindRowByCaseId(const std::vector<_CloudPatientFile>& rows, std::uint64_t caseId) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].caseId == caseId)
            return static_cast<int>(i);
    return -1;
}

int FindRowByGuid(const std::vector<_CloudPatientFile>& rows, const std::string& guid) {
    // The comparison stops at the size of the guid field, so a field filled without a terminator
    // is not read past its end.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (std::strncmp(rows[i].guid, guid.c_str(), sizeof rows[i].guid) == 0)
            return static_cast<int>(i);
    return -1;
}

} // namespace QEL::Cloud::Dialogs
