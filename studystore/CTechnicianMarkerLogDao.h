#pragma once
// The technician markers placed in a study ("TechnicianMarkerLogTable" of a
// personal or an analysis database). The table gained "BioCalibrationStatus"
// after schema version 0, so the upgrade copies the four old columns.

#include "studystore/CBaseDao.h"
#include "studystore/entity/TechnMarkerLog.h"
#include "studystore/studystore_export.h"

#include <vector>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CTechnicianMarkerLogDao : public CBaseDao {
public:
    explicit CTechnicianMarkerLogDao(const std::filesystem::path& path = {});

    // Version 1 over 0: the table is replaced by the old file's four-column
    // rows (BioCalibrationStatus -1) in one transaction; 0 when the copy
    // failed, the table then left as it was.
    int Upgrade(std::uint64_t newVersion, std::uint64_t oldVersion,
                const std::filesystem::path& oldDatabasePath) override;
    int CreateTable() override;
    const char* GetTableName() const override;

    // The database numbers the marker (largest ID + 1, 1 on an empty table);
    // the record's ID is ignored.
    int AddOneMarkerLog(const Entity::TechnMarkerLog& marker);
    // Stores the records' own IDs, in one transaction: all or nothing.
    int AddManyMarkerLog(const Entity::TechnMarkerLog* markers, int count);
    // Readers append in table order; `out` is not emptied first.
    int GetAllMarkerLog(std::vector<Entity::TechnMarkerLog>& out);
    int GetMarkerBySubType(int subtype, std::vector<Entity::TechnMarkerLog>& out);
    // The last matching row wins; `out` is untouched when none matches.
    int GetMarkerLogByID(int id, Entity::TechnMarkerLog& out);
    // 0 on an empty table.
    int GetMaxID(int& id);
    int UpdateMarkerLog(const Entity::TechnMarkerLog& marker);
    int UpdateMarkerLogTimeByID(int id, int time);
    int DeleteMarkerLog(int id);
    // Appends the rows of a version-0 table (four columns) of another file.
    int CopyTableColumn(const std::filesystem::path& oldDatabasePath);

private:
    int CopyColumns(const std::filesystem::path& oldDatabasePath, bool replace);
};

} // namespace QEL::VY7::DAL
