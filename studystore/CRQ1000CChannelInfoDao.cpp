#include "studystore/CRQ1000CChannelInfoDao.h"

#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr const char* kTableName = "RQ1000CChannelInfoTable";

constexpr std::string_view kDefaultRows[] = {
    "VALUES ('Snore', 18, 'Snore', 12, 'Micphone', 25, 2326528, 6, '-', 0, 1, 1, '-', '-', '-', '-', 0, 1, "
    "12, 20, 1, -1, 0, 0)",
    "VALUES ('Flow', 6, 'Flow', 15, 'AirflowTube', 25, 0, 5, '-', 0, 1, 1, '-', '-', '-', '-', 0, 1, 15, "
    "160, 1, -1, 0, 0)",
    "VALUES ('Chest', 7, 'Chest', 17, 'ChestBandage', 25, 0, 5, '-', 0, 1, 1, '-', '-', '-', '-', 0, 1, 17, "
    "160, 1, -1, 0, 0)",
    "VALUES ('Abdomen', 8, 'Abdomen', 18, 'AbdomenBandage', 25, 0, 5, '-', 0, 1, 1, '-', '-', '-', '-', 0, "
    "1, 18, 160, 1, -1, 0, 0)",
    "VALUES ('SpO2', 21, 'SpO2', 20, 'OxygenFinger', 1, 128, 4, '%', 0, 1, 25670, '-', '-', '-', '-', 0, 1, "
    "20, -1, 1, -1, 0, 0)",
    "VALUES ('Position', 19, 'Position', 21, 'Host', 1, 0, 0, '-', 0, 1, 1, '-', '-', '-', '-', 0, 1, 21, "
    "-1, 1, -1, 0, 0)",
    "VALUES ('PR', 31, 'PR', 23, 'OxygenFinger', 1, 128, 0, 'Bpm', 0, 1, 38400, '-', '-', '-', '-', 0, 1, "
    "23, -1, 1, -1, 0, 0)",
    "VALUES ('CPAP', 16, 'CPAP', 14, 'AirflowTube', 1, 700, 0, 'hPa', 0, 1, 8960, '-', '-', '-', '-', 0, 1, "
    "14, -1, 1, -1, 0, 0)",
};

} // namespace

CRQ1000CChannelInfoDao::CRQ1000CChannelInfoDao(const std::filesystem::path& path)
    : CChannelInfoDao("RQ1000CChannelInfoDao", path) {}

int CRQ1000CChannelInfoDao::CreateTable() {
    return CreateModelTable(kTableName, kDefaultRows);
}

const char* CRQ1000CChannelInfoDao::GetTableName() const {
    return kTableName;
}

} // namespace QEL::VY7::DAL
