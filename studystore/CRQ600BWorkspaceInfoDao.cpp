/*
 * Supplies the RQ-600B's default workspace rows and table name to the base class, which creates
 * and fills the table.
 */
#include "studystore/CRQ600BWorkspaceInfoDao.h"

#include "studystore/internal/JoinRows.h"
#include "studystore/internal/WorkspaceRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr const char* kTableName = "RQ600BWorkspacePropertyTableDefault";

// The combined row repeats 17, 19 and 200 from the model's channel table, so the two must be
// edited together. Each group holds one row, 7 in all.
constexpr auto kDefaultRows = JoinRows(
    WorkspaceRows::kSnore, WorkspaceRows::kFlow,
    std::array<std::string_view, 1>{
        "VALUES ('Chest/Abdomen', 17, 'Chest/Abdomen', 19, 0, 0, 1, 1, '-', '-', '-', '-', 0, 1, 19, 200, 0)",
    },
    WorkspaceRows::kSpO2, WorkspaceRows::kPosition, WorkspaceRows::kPR, WorkspaceRows::kCPAP);

} // namespace

CRQ600BWorkspaceInfoDao::CRQ600BWorkspaceInfoDao(const std::filesystem::path& path)
    : CWorkspaceInfoDao("RQ600BWorkspaceInfoDao", path) {}

int CRQ600BWorkspaceInfoDao::CreateTable() {
    return CreateModelTable(kTableName, kDefaultRows);
}

const char* CRQ600BWorkspaceInfoDao::GetTableName() const {
    return kTableName;
}

} // namespace QEL::VY7::DAL
