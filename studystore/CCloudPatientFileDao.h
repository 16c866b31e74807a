#pragma once
// Local bookkeeping of the exchanges with the cloud service, in the system
// database: the accounts that logged in here ("CloudUser"), and one row per
// recording sent ("UploadPatientFile") or fetched ("DownloadPatientFile").
//
// Upload states: -2 requested and packing, -1 packed (size set), 0 case id
// given, 1 uploaded, 2 the cloud's report received (report_time set), 3 a
// report uploaded. Download states: 0 requested, 1 archive received, 2
// unpacked and imported, 3 a report uploaded (report_time set).
//
// Rows are found by GUID or by the server's case id (64-bit). An empty GUID
// means "not given", and a case id of 0 never selects rows. A row is written
// with the GUID it is given (the transfer code gives it bare, 36 characters);
// a GUID given to a look-up, update or delete selects the rows holding it bare
// or in braces, as earlier versions wrote it, and an update selecting a row by
// its GUID leaves it bare. Passwords are kept
// only when the user asked to remember them, and then only enciphered under
// a per-user key outside the data folders; they are never logged.

#include "studystore/CBaseDao.h"
#include "studystore/entity/StudyDateTime.h"
#include "studystore/entity/_CloudUpAndDownRecord.h"
#include "studystore/entity/_ColodLoginUser.h"
#include "studystore/studystore_export.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CCloudPatientFileDao : public CBaseDao {
public:
    explicit CCloudPatientFileDao(const std::filesystem::path& path = {});

    // Creates the three tables; 0 at the first failure (earlier ones stay).
    int CreateTable() override;
    // "CloudUser"
    const char* GetTableName() const override;

    // Appends every account; the password is filled in only for accounts that
    // remember it.
    int GetLoginUserList(std::vector<_ColodLoginUser>& out);
    // Records a login: this account becomes the only one with last_login 1;
    // a known account gets the new password and state.
    int LoginAnUser(_ColodLoginUser user);

    // Adds a row with the record's values; a GUID already listed gets no
    // second row, its rows go back to state -2 instead.
    int AddOneUploadRecord(_CloudUpAndDownRecord record);
    // `column` is "state" or "size"; `value` the decimal text of the number.
    // Also stamps endTime with now.
    int UpdateUploadRecordIntColumn(std::string_view column, std::string_view value, std::string_view guid,
                                    std::uint64_t caseId);
    // `column` is "report_time".
    int UpdateUploadRecordStringColumn(std::string_view column, std::string_view text, std::string_view guid,
                                       std::uint64_t caseId);
    int UpdateUploadRecordCaseId(std::string_view guid, std::uint64_t caseId);
    // Rows of `state` (-1: any) created in [from, to] (each bound optional),
    // most recent state change first.
    int GetUploadRecords(std::vector<_CloudUpAndDownRecord>& out, int state,
                         const Entity::StudyDateTime* from = nullptr,
                         const Entity::StudyDateTime* to = nullptr);
    // 1 when a row was read (the last match wins); 0 leaves `record` untouched.
    int GetOneUploadRecordByGuid(_CloudUpAndDownRecord& record, std::string_view guid);
    int GetOneUploadRecordByCaseId(_CloudUpAndDownRecord& record, std::uint64_t caseId);
    int DeleteOneUploadRecordByGuid(std::string_view guid);

    // A GUID already listed gets no second row; its rows go back to state 0
    // (the rows of the record's case id when the record has no GUID).
    int AddOneDownloadRecord(_CloudUpAndDownRecord record);
    int UpdateDownloadRecordIntColumn(std::string_view column, std::string_view value, std::string_view guid,
                                      std::uint64_t caseId);
    int UpdateDownloadRecordStringColumn(std::string_view column, std::string_view text,
                                         std::string_view guid, std::uint64_t caseId);
    int GetDownloadRecords(std::vector<_CloudUpAndDownRecord>& out, int state,
                           const Entity::StudyDateTime* from = nullptr,
                           const Entity::StudyDateTime* to = nullptr);
    int GetOneDownloadRecordByGuid(_CloudUpAndDownRecord& record, std::string_view guid);
    int GetOneDownloadRecordByCaseId(_CloudUpAndDownRecord& record, std::uint64_t caseId);
    int DeleteOneDownloadRecordByGuid(std::string_view guid);

private:
    enum class Transfer { Upload, Download };
    static const char* TableOf(Transfer transfer);

    int CountByGuid(Transfer transfer, std::string_view guid, int& count);
    int UpdateIntColumn(Transfer transfer, std::string_view column, std::string_view value,
                        std::string_view guid, std::uint64_t caseId);
    int UpdateStringColumn(Transfer transfer, std::string_view column, std::string_view text,
                           std::string_view guid, std::uint64_t caseId);
    int GetRecords(Transfer transfer, std::vector<_CloudUpAndDownRecord>& out, int state,
                   const Entity::StudyDateTime* from, const Entity::StudyDateTime* to);
    int GetOneRecord(Transfer transfer, _CloudUpAndDownRecord& record, const std::string* guid,
                     std::uint64_t caseId);
    int DeleteByGuid(Transfer transfer, std::string_view guid);
};

} // namespace QEL::VY7::DAL
