#include "studystore/CRQ600BWorkspaceInfoDao.h"

#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr const char* kTableName = "RQ600BWorkspacePropertyTableDefault";

constexpr std::string_view kDefaultRows[] = {
    "VALUES ('Snore', 18, 'Snore', 12, 2326528, 0, 1, 1, '-', '-', '-', '-', 0, 1, 12, 20, 0)",
    "VALUES ('Flow', 6, 'Flow', 15, 0, 0, 1, 1, '-', '-', '-', '-', 0, 1, 15, 200, 0)",
    "VALUES ('Chest/Abdomen', 17, 'Chest/Abdomen', 19, 0, 0, 1, 1, '-', '-', '-', '-', 0, 1, 19, 200, 0)",
    "VALUES ('SpO2', 21, 'SpO2', 20, 128, 0, 1, 25670, '-', '-', '-', '-', 0, 1, 20, -1, 0)",
    "VALUES ('Position', 19, 'Position', 21, 0, 0, 1, '-', '-', '-', '-', '-', 0, 1, 21, -1, 0)",
    "VALUES ('PR', 31, 'PR', 23, 128, 0, 1, 38400, '-', '-', '-', '-', 0, 1, 23, -1, 0)",
    "VALUES ('CPAP', 16, 'CPAP', 14, 700, 0, 1, 8960, '-', '-', '-', '-', 0, 1, 14, -1, 0)",
};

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
