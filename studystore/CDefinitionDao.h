#pragma once
// Common ground of the definition tables (channels, trends, workspace
// channels): a generic table family whose recorder-model variants create
// their own default table with fixed rows, and whose study table is carried
// over from a version-0 file in which it had another name.

#include "studystore/CBaseDao.h"
#include "studystore/studystore_export.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <source_location>
#include <span>
#include <string_view>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CDefinitionDao : public CBaseDao {
public:
    ~CDefinitionDao() override;

    // A stored decimal text as a number: leading blanks skipped, the longest
    // number prefix taken, 0 when there is none.
    static double TextToDouble(std::string_view text);

    // A recorder model and the name its table had in a version-0 file.
    struct ModelTable {
        unsigned int deviceType;
        const char* tableName;
    };

protected:
    CDefinitionDao(const char* logName, const std::filesystem::path& path);
    CDefinitionDao(const CDefinitionDao&);
    CDefinitionDao& operator=(const CDefinitionDao&);

    // Creates the own table with `columnDefinitions` when it is missing.
    int CreateStudyTable(std::string_view columnDefinitions,
                         std::source_location where = std::source_location::current());

    // Counts the own table's rows, hands the count to `reserve`, then calls
    // `read` for every row. 0 when either query fails.
    int ReadAllRows(const std::function<void(std::size_t)>& reserve, const RowReader& read,
                    std::source_location where = std::source_location::current());

    // Version 1 over 0 of a model listed in `oldTables`: ReplaceFromOldTable
    // with the model's old table. 1 when there is nothing to do.
    int UpgradeFromModelTable(std::uint64_t newVersion, std::uint64_t oldVersion,
                              const std::filesystem::path& oldDatabasePath, unsigned int deviceType,
                              std::span<const ModelTable> oldTables,
                              std::source_location where = std::source_location::current());

    // Creates `tableName` with `columnDefinitions` (no IF NOT EXISTS: a default
    // table is only made when it is missing) and writes the default rows
    // ("INSERT INTO <table> (<columnNames>)" + each VALUES clause), all in one
    // transaction.
    int CreateDefaultTable(std::string_view tableName, std::string_view columnDefinitions,
                           std::string_view columnNames, std::span<const std::string_view> valuesClauses,
                           std::source_location where = std::source_location::current());

    // Replaces every row of the own table by the rows of `sourceTable` of the
    // file `oldDatabasePath`, copied by column position, in one transaction.
    // 0 with the table unchanged when the file, the table or a row is unusable.
    int ReplaceFromOldTable(std::string_view sourceTable, const std::filesystem::path& oldDatabasePath,
                            std::source_location where = std::source_location::current());
};

} // namespace QEL::VY7::DAL
