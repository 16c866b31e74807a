#pragma once
// The list of the analyses of one recording ("AnalysisDataTable" of the
// personal database). Each analysis keeps its results in its own database.

#include "studystore/CBaseDao.h"
#include "studystore/entity/AnalysisData.h"
#include "studystore/studystore_export.h"

#include <string>
#include <vector>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CAnalysisDataDao : public CBaseDao {
public:
    explicit CAnalysisDataDao(const std::filesystem::path& path = {});

    // Version 1 over 0 rebuilds the table in place, in one transaction: either
    // rebuilt with every row or left exactly as it was (then 0). The path is
    // not used. 0 also when the table is missing.
    int Upgrade(std::uint64_t newVersion, std::uint64_t oldVersion,
                const std::filesystem::path& oldDatabasePath) override;
    int CreateTable() override;
    const char* GetTableName() const override;

    // No duplicate test: callers ask IsAnaNameExist first.
    int AddAnaData(const Entity::AnalysisData& data);
    // Readers append in table order; `out` is not emptied first.
    int GetAllAnaData(std::vector<Entity::AnalysisData>& out);
    // Only the analyses of cloud data (DataSource 65536..131071).
    int GetAllCloudAnaData(std::vector<Entity::AnalysisData>& out);
    // Deletes every row of that name; the analysis database is not touched.
    int DeleteAnaData(const std::string& name);
    int IsAnaNameExist(const std::string& name, int& count);
    int GetAnaCount(int& count);

    // 1 when a DataSource text names cloud data: read as a C integer (leading
    // blanks, sign, digits; 0 otherwise), its upper 16 bits are 1.
    static bool IsCloudDataSource(const std::string& dataSource);
};

} // namespace QEL::VY7::DAL
