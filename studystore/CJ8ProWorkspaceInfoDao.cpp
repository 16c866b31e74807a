/*
 * Supplies the J8 Pro workspace defaults, a table name and compile-time row list that CreateTable
 * passes to the inherited CreateModelTable.
 */
#include "studystore/CJ8ProWorkspaceInfoDao.h"

#include "studystore/internal/JoinRows.h"
#include "studystore/internal/WorkspaceRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr const char* kTableName = "J8ProWorkspacePropertyTableDefault";

// The blocks follow the same channel order as the J8 Pro channel list, but a row here has 17
// values instead of 24, so rows cannot be copied between the two. The fourth value usually returns
// as the fifteenth, as with 25 for L2. X1, X2 and X3 differ: they hold -1 there, while their
// channel rows repeat 27, 28 and 29.
constexpr auto kDefaultRows = JoinRows(
    WorkspaceRows::kEOG1M2ToEOG2M2,
    std::array<std::string_view, 2>{
        "VALUES ('F3-M2', 1282, 'F3-M2', 2, 7895160, 1, 1, 1, 35, 35, 0.3, 0.3, 0, 1, 2, 150, 0)",
        "VALUES ('F4-M1', 1537, 'F4-M1', 3, 7895160, 1, 1, 1, 35, 35, 0.3, 0.3, 0, 1, 3, 150, 0)",
    },
    WorkspaceRows::kC3M2ToC4M1,
    std::array<std::string_view, 2>{
        "VALUES ('O1-M2', 1794, 'O1-M2', 6, 7895160, 1, 1, 1, 35, 35, 0.3, 0.3, 0, 1, 6, 150, 0)",
        "VALUES ('O2-M1', 2049, 'O2-M1', 7, 7895160, 1, 1, 1, 35, 35, 0.3, 0.3, 0, 1, 7, 150, 0)",
    },
    WorkspaceRows::kEMG, WorkspaceRows::kLARA, WorkspaceRows::kLLRA, WorkspaceRows::kL1,
    std::array<std::string_view, 4>{
        "VALUES ('L2+ - L2-', 3856, 'L2+ - L2-', 25, 7895160, 0, 1, 1, 100, 100, 10, 10, 0, 1, 25, 200, 0)",
        "VALUES ('X1-M2', 6402, 'X1-M2', 27, 7895160, 0, 1, 1, 35, 35, 0.3, 0.3, 0, 2, -1, 150, 0)",
        "VALUES ('X2-M1', 6913, 'X2-M1', 28, 7895160, 0, 1, 1, 35, 35, 0.3, 0.3, 0, 2, -1, 150, 0)",
        "VALUES ('X3+ - X3-', 5912, 'X3+ - X3-', 29, 7895160, 0, 1, 1, 35, 35, 0.3, 0.3, 0, 2, -1, 200, 0)",
    },
    WorkspaceRows::kJ8Sensors);

} // namespace

CJ8ProWorkspaceInfoDao::CJ8ProWorkspaceInfoDao(const std::filesystem::path& path)
    : CWorkspaceInfoDao("J8ProWorkspaceInfoDao", path) {}

int CJ8ProWorkspaceInfoDao::CreateTable() {
    return CreateModelTable(kTableName, kDefaultRows);
}

const char* CJ8ProWorkspaceInfoDao::GetTableName() const {
    return kTableName;
}

} // namespace QEL::VY7::DAL
