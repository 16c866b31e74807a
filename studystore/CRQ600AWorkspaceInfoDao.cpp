#include "studystore/CRQ600AWorkspaceInfoDao.h"

#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr const char* kTableName = "RQ600AWorkspacePropertyTableDefault";

constexpr std::string_view kDefaultRows[] = {
    "VALUES ('Snore', 18, 'Snore', 12, 2326528, 0, 1, 1, '-', '-', '-', '-', 0, 1, 12, 20, 0)",
    "VALUES ('Flow', 6, 'Flow', 15, 0, 0, 1, 1, '-', '-', '-', '-', 0, 1, 15, 200, 0)",
    "VALUES ('SpO2', 21, 'SpO2', 20, 128, 0, 1, 25670, '-', '-', '-', '-', 0, 1, 20, -1, 0)",
    "VALUES ('PR', 31, 'PR', 23, 128, 0, 1, 38400, '-', '-', '-', '-', 0, 1, 23, -1, 0)",
    "VALUES ('CPAP', 16, 'CPAP', 14, 700, 0, 1, 8960, '-', '-', '-', '-', 0, 1, 14, -1, 0)",
};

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
