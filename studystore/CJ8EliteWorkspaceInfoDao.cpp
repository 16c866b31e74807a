/*
 * Supplies the table name and default rows from which the inherited CreateModelTable builds the J8
 * Elite workspace table.
 */
#include "studystore/CJ8EliteWorkspaceInfoDao.h"

#include "studystore/internal/JoinRows.h"
#include "studystore/internal/WorkspaceRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr const char* kTableName = "J8EliteWorkspacePropertyTableDefault";

// The first five blocks bear the same names, in the same order, as those in
// CJ8EliteChannelInfoDao, but come from WorkspaceRows and are edited separately.
constexpr auto kDefaultRows =
    JoinRows(WorkspaceRows::kEOG1M2ToEOG2M2, WorkspaceRows::kC3M2ToC4M1, WorkspaceRows::kEMG,
             WorkspaceRows::kLLRA, WorkspaceRows::kL1, WorkspaceRows::kJ8Sensors);

} // namespace

CJ8EliteWorkspaceInfoDao::CJ8EliteWorkspaceInfoDao(const std::filesystem::path& path)
    : CWorkspaceInfoDao("J8EliteWorkspaceInfoDao", path) {}

int CJ8EliteWorkspaceInfoDao::CreateTable() {
    return CreateModelTable(kTableName, kDefaultRows);
}

const char* CJ8EliteWorkspaceInfoDao::GetTableName() const {
    return kTableName;
}

} // namespace QEL::VY7::DAL
