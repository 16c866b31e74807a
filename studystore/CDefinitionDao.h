#pragma once
// Common ground of the definition tables (channels, trends, workspace
// channels): a generic table family whose recorder-model variants create
// their own default table with fixed rows, and whose study table is carried
// over from a version-0 file in which it had another name.

#include "studystore/CBaseDao.h"
#include "studystore/studystore_export.h"

#include <filesystem>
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

protected:
    CDefinitionDao(const char* logName, const std::filesystem::path& path);
    CDefinitionDao(const CDefinitionDao&);
    CDefinitionDao& operator=(const CDefinitionDao&);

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
