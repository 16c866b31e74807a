#include "studystore/CJ8WorkspaceInfoDao.h"

#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr const char* kTableName = "J8WorkspacePropertyTableDefault";

constexpr std::string_view kDefaultRows[] = {
    "VALUES ('Snore', 18, 'Snore', 12, 2326528, 0, 1, 1, 25, 25, 10, 10, 0, 1, 12, 200, 0)",
    "VALUES ('Sound', 27, 'Sound', 13, 20000, 0, 1, 1, 25, 25, 10, 10, 0, 1, 13, 200, 0)",
    "VALUES ('CPAP', 16, 'CPAP', 14, 700, 0, 1, 8960, '-', '-', '-', '-', 0, 1, 14, -1, 0)",
    "VALUES ('Flow', 6, 'Flow', 15, 0, 0, 1, 1, 15, 15, 0.1, 0.1, 0, 1, 15, 1280, 0)",
    "VALUES ('Flow-T', 26, 'Flow-T', 16, 0, 0, 1, 1, 15, 15, 0.1, 0.1, 0, 1, 16, 80, 0)",
    "VALUES ('Chest', 7, 'Chest', 17, 0, 0, 1, 1, 15, 15, 0.1, 0.1, 0, 1, 17, 2560, 0)",
    "VALUES ('Abdomen', 8, 'Abdomen', 18, 0, 0, 1, 1, 15, 15, 0.1, 0.1, 0, 1, 18, 2560, 0)",
    "VALUES ('SpO2', 21, 'SpO2', 20, 128, 0, 1, 25670, '-', '-', '-', '-', 0, 1, 20, -1, 0)",
    "VALUES ('Position', 19, 'Position', 21, 0, 0, 1, '-', '-', '-', '-', '-', 0, 1, 21, -1, 0)",
    "VALUES ('Pulse', 12, 'Pulse', 22, 128, 0, 1, 1, '-', '-', '-', '-', 0, 1, 22, 200, 0)",
    "VALUES ('PR', 31, 'PR', 23, 128, 0, 1, 38400, '-', '-', '-', '-', 0, 1, 23, -1, 0)",
};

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
