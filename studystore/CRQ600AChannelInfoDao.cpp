#include "studystore/CRQ600AChannelInfoDao.h"

#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr const char* kTableName = "RQ600AChannelInfoTable";

constexpr std::string_view kDefaultRows[] = {
    "VALUES ('Snore', 18, 'Snore', 12, 'AirflowTube', 25, 2326528, 6, '-', 0, 1, 1, '-', '-', '-', '-', 0, "
    "1, 12, 20, 1, -1, 0, 0)",
    "VALUES ('Flow', 6, 'Flow', 15, 'AirflowTube', 25, 0, 5, '-', 0, 1, 1, '-', '-', '-', '-', 0, 1, 15, "
    "200, 1, -1, 0, 0)",
    "VALUES ('SpO2', 21, 'SpO2', 20, 'OxygenFinger', 1, 128, 4, '%', 0, 1, 25670, '-', '-', '-', '-', 0, 1, "
    "20, -1, 1, -1, 0, 0)",
    "VALUES ('PR', 31, 'PR', 23, 'OxygenFinger', 1, 128, 0, 'Bpm', 0, 1, 38400, '-', '-', '-', '-', 0, 1, "
    "23, -1, 1, -1, 0, 0)",
    "VALUES ('CPAP', 16, 'CPAP', 14, 'AirflowTube', 1, 700, 0, 'hPa', 0, 1, 8960, '-', '-', '-', '-', 0, 1, "
    "14, -1, 1, -1, 0, 0)",
};

} // namespace

CRQ600AChannelInfoDao::CRQ600AChannelInfoDao(const std::filesystem::path& path)
    : CChannelInfoDao("RQ600AChannelInfoDao", path) {}

int CRQ600AChannelInfoDao::CreateTable() {
    return CreateModelTable(kTableName, kDefaultRows);
}

const char* CRQ600AChannelInfoDao::GetTableName() const {
    return kTableName;
}

} // namespace QEL::VY7::DAL
