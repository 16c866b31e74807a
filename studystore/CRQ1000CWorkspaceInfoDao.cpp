/*
 * Supplies the RQ-1000C's default workspace rows, a mix of shared groups and rows spelled out
 * here, and passes them with the model's table name to the base class.
 */
#include "studystore/CRQ1000CWorkspaceInfoDao.h"

#include "studystore/internal/JoinRows.h"
#include "studystore/internal/WorkspaceRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr const char* kTableName = "RQ1000CWorkspacePropertyTableDefault";

// The numbers 7, 17 and 160 of Chest also stand in the model's channel row, as do 6, 15 and 160 of
// Flow. Editing one copy alone makes the two default tables disagree.
constexpr auto kDefaultRows =
    JoinRows(WorkspaceRows::kSnore,
             std::array<std::string_view, 1>{
                 "VALUES ('Flow', 6, 'Flow', 15, 0, 0, 1, 1, '-', '-', '-', '-', 0, 1, 15, 160, 0)",
             },
             WorkspaceRows::kSpO2, WorkspaceRows::kPR, WorkspaceRows::kCPAP,
             std::array<std::string_view, 2>{
                 "VALUES ('Chest', 7, 'Chest', 17, 0, 0, 1, 1, '-', '-', '-', '-', 0, 1, 17, 160, 0)",
                 "VALUES ('Abdomen', 8, 'Abdomen', 18, 0, 0, 1, 1, '-', '-', '-', '-', 0, 1, 18, 160, 0)",
             },
             WorkspaceRows::kPosition);

} // namespace

CRQ1000CWorkspaceInfoDao::CRQ1000CWorkspaceInfoDao(const std::filesystem::path& path)
    : CWorkspaceInfoDao("RQ1000CWorkspaceInfoDao", path) {}

int CRQ1000CWorkspaceInfoDao::CreateTable() {
    return CreateModelTable(kTableName, kDefaultRows);
}

const char* CRQ1000CWorkspaceInfoDao::GetTableName() const {
    return kTableName;
}

} // namespace QEL::VY7::DAL
