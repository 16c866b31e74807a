#pragma once
// The recordings the suite knows, with their patients ("PatientBasicInfo"):
// every recording in the system database, and the one recording of a record
// folder in its personal database. Callers keep the two copies alike.
//
// Rows are keyed by the recording's GUID text, compared exactly (only
// GetFileFolderByGuid adds missing braces). Numbers, dates and durations are
// stored as texts (see the .cpp for the encodings); every value is bound.

#include "studystore/CBaseDao.h"
#include "studystore/entity/Patient.h"
#include "studystore/studystore_export.h"

#include <string>
#include <string_view>
#include <vector>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CPatientDao : public CBaseDao {
public:
    // Which status column UpdateStatus writes.
    enum StatusKind { kAnalysisStatus = 0, kReportStatus = 1, kEDF = 2, kVideoExist = 3 };

    explicit CPatientDao(const std::filesystem::path& path = {});

    int CreateTable() override;
    const char* GetTableName() const override;

    // Adds one row; a GUID already stored gets a second row.
    int AddPatient(const Entity::Patient& p);
    // Appends one record per row; with both `from` and `to` given only rows
    // whose DownloadTime lies in [from, to].
    int GetAllPatient(std::vector<Entity::Patient>& out, const Entity::StudyDateTime* from = nullptr,
                      const Entity::StudyDateTime* to = nullptr);
    // Rewrites every row of p.GUID (the status columns stay); 1 also when none.
    int UpdatePatient(const Entity::Patient& p);
    // The data root (FilePath) of the recording; braces are added to a bare
    // GUID. 1 when `path` is non-empty afterwards.
    int GetFileFolderByGuid(std::string& path, std::string_view guid);
    // Writes the decimal text of `value` into the status column of `kind`
    // (StatusKind); any other kind fails with 0.
    int UpdateStatus(std::string_view guid, int kind, int value);
    // Deletes every row of the GUID; 0 when there is none.
    int DeletePatient(std::string_view guid);
    // 1 when a row holds the GUID.
    int IsDataExistByGUID(std::string_view guid);
};

} // namespace QEL::VY7::DAL
