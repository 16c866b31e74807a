#include "studystore/CRQ1000CWorkspaceInfoDao.h"

#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr const char* kTableName = "RQ1000CWorkspacePropertyTableDefault";

constexpr std::string_view kDefaultRows[] = {
    "VALUES ('Snore', 18, 'Snore', 12, 2326528, 0, 1, 1, '-', '-', '-', '-', 0, 1, 12, 20, 0)",
    "VALUES ('Flow', 6, 'Flow', 15, 0, 0, 1, 1, '-', '-', '-', '-', 0, 1, 15, 160, 0)",
    "VALUES ('SpO2', 21, 'SpO2', 20, 128, 0, 1, 25670, '-', '-', '-', '-', 0, 1, 20, -1, 0)",
    "VALUES ('PR', 31, 'PR', 23, 128, 0, 1, 38400, '-', '-', '-', '-', 0, 1, 23, -1, 0)",
    "VALUES ('CPAP', 16, 'CPAP', 14, 700, 0, 1, 8960, '-', '-', '-', '-', 0, 1, 14, -1, 0)",
    "VALUES ('Chest', 7, 'Chest', 17, 0, 0, 1, 1, '-', '-', '-', '-', 0, 1, 17, 160, 0)",
    "VALUES ('Abdomen', 8, 'Abdomen', 18, 0, 0, 1, 1, '-', '-', '-', '-', 0, 1, 18, 160, 0)",
    "VALUES ('Position', 19, 'Position', 21, 0, 0, 1, '-', '-', '-', '-', '-', 0, 1, 21, -1, 0)",
};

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
