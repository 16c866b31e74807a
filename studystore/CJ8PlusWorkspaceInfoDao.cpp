/*
 * Supplies the J8 Plus workspace defaults: a table name and a compile-time row list, which
 * CreateTable passes to the inherited CreateModelTable.
 */
#include "studystore/CJ8PlusWorkspaceInfoDao.h"

#include "studystore/internal/JoinRows.h"
#include "studystore/internal/WorkspaceRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr const char* kTableName = "J8PlusWorkspacePropertyTableDefault";

// Only V-RA is spelled out; the other rows come from shared blocks. A literal row needs 17 values,
// and here the fourth, 11, is repeated as the fifteenth.
constexpr auto kDefaultRows =
    JoinRows(WorkspaceRows::kLARA, WorkspaceRows::kLLRA,
             std::array<std::string_view, 1>{
                 "VALUES ('V-RA', 5650, 'V-RA', 11, 192, 0, 1, 1, 70, 70, 0.3, 0.3, 0, 1, 11, 1600, 0)",
             },
             WorkspaceRows::kJ8Sensors);

} // namespace

CJ8PlusWorkspaceInfoDao::CJ8PlusWorkspaceInfoDao(const std::filesystem::path& path)
    : CWorkspaceInfoDao("J8PlusWorkspaceInfoDao", path) {}

int CJ8PlusWorkspaceInfoDao::CreateTable() {
    return CreateModelTable(kTableName, kDefaultRows);
}

const char* CJ8PlusWorkspaceInfoDao::GetTableName() const {
    return kTableName;
}

} // namespace QEL::VY7::DAL
