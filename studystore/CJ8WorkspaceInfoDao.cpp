/*
 * Supplies the J8 workspace defaults by passing a table name and one shared row block to the
 * inherited CreateModelTable.
 */
#include "studystore/CJ8WorkspaceInfoDao.h"

#include "studystore/internal/WorkspaceRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr const char* kTableName = "J8WorkspacePropertyTableDefault";

// The J8 Plus and J8 Pro lists end with this same block, so an edit to it changes all three
// models.
constexpr auto kDefaultRows = WorkspaceRows::kJ8Sensors;

} // namespace

CJ8WorkspaceInfoDao::CJ8WorkspaceInfoDao(const std::filesystem::path& path)
    : CWorkspaceInfoDao("J8WorkspaceInfoDao", path) {}

int CJ8WorkspaceInfoDao::CreateTable() {
    return CreateModelTable(kTableName, kDefaultRows);
}

const char* CJ8WorkspaceInfoDao::GetTableName() const {
    return kTableName;
}

} // namespace QEL::VY7::DAL
