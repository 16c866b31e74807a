/*
 * Supplies the RQ-1000C's default channel rows: a table name and a list of row texts, both fixed
 * at compile time, go to the base class, which creates and fills the table.
 */
#include "studystore/CRQ1000CChannelInfoDao.h"

#include "studystore/internal/ChannelRows.h"
#include "studystore/internal/JoinRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr const char* kTableName = "RQ1000CChannelInfoTable";

// Each text starts at VALUES, so the INSERT part has to come from the code that runs it. The array
// size is explicit: a forgotten comma between two rows would merge them into one text and leave an
// empty last element, with no compile error.
constexpr auto kDefaultRows = JoinRows(
    std::array<std::string_view, 4>{
        "VALUES ('Snore', 18, 'Snore', 12, 'Micphone', 25, 2326528, 6, '-', 0, 1, 1, '-', '-', '-', '-', 0, "
        "1, 12, 20, 1, -1, 0, 0)",
        "VALUES ('Flow', 6, 'Flow', 15, 'AirflowTube', 25, 0, 5, '-', 0, 1, 1, '-', '-', '-', '-', 0, 1, 15, "
        "160, 1, -1, 0, 0)",
        "VALUES ('Chest', 7, 'Chest', 17, 'ChestBandage', 25, 0, 5, '-', 0, 1, 1, '-', '-', '-', '-', 0, 1, "
        "17, 160, 1, -1, 0, 0)",
        "VALUES ('Abdomen', 8, 'Abdomen', 18, 'AbdomenBandage', 25, 0, 5, '-', 0, 1, 1, '-', '-', '-', '-', "
        "0, 1, 18, 160, 1, -1, 0, 0)",
    },
    ChannelRows::kSpO2, ChannelRows::kPosition, ChannelRows::kPRToCPAP);

} // namespace

CRQ1000CChannelInfoDao::CRQ1000CChannelInfoDao(const std::filesystem::path& path)
    : CChannelInfoDao("RQ1000CChannelInfoDao", path) {}

int CRQ1000CChannelInfoDao::CreateTable() {
    return CreateModelTable(kTableName, kDefaultRows);
}

const char* CRQ1000CChannelInfoDao::GetTableName() const {
    return kTableName;
}

} // namespace QEL::VY7::DAL
