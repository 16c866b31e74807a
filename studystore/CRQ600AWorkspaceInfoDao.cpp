/*
 * Supplies the RQ-600A's default workspace rows, all from shared groups, and the model's table
 * name to the base class, which creates and fills the table.
 */
#include "studystore/CRQ600AWorkspaceInfoDao.h"

#include "studystore/internal/JoinRows.h"
#include "studystore/internal/WorkspaceRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr const char* kTableName = "RQ600AWorkspacePropertyTableDefault";

// Five groups for 5 default channels, so each group holds one row; adding a channel means adding a
// group here.
constexpr auto kDefaultRows = JoinRows(WorkspaceRows::kSnore, WorkspaceRows::kFlow, WorkspaceRows::kSpO2,
                                       WorkspaceRows::kPR, WorkspaceRows::kCPAP);

} // namespace

CRQ600AWorkspaceInfoDao::CRQ600AWorkspaceInfoDao(const std::filesystem::path& path)
    : CWorkspaceInfoDao("RQ600AWorkspaceInfoDao", path) {}

int CRQ600AWorkspaceInfoDao::CreateTable() {
    return CreateModelTable(kTableName, kDefaultRows);
}

const char* CRQ600AWorkspaceInfoDao::GetTableName() const {
    return kTableName;
}

} // namespace QEL::VY7::DAL
