#include "studystore/CRQ600ATrendInfoDao.h"

#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr const char* kTableName = "RQ600ATrendTable";

constexpr std::string_view kDefaultRows[] = {
    "VALUES ('SleepStage', -1, 'SleepStage', 0, -1, -1, '-', '-', '-', 0, 0, 0, 1, 1, -1, 0, 0, 0)",
    "VALUES ('SpO2', -1, 'SpO2', 2, 1, 128, '-', '-', '%', 0, 0, 25670, 1, 3, -1, 0, 0, 0)",
    "VALUES ('SpO2Event', -1, 'SpO2Event', 3, -1, 128, 4, 1, '-', 0, 0, 0, 1, 4, -1, 0, 0, 0)",
    "VALUES ('Snore', -1, 'Snore', 4, -1, 255, 6, 1, '-', 0, 0, 0, 1, 5, -1, 0, 0, 0)",
    "VALUES ('HYP', -1, 'HYP', 8, -1, 255, 5, 4, '-', 0, 0, 0, 1, 9, -1, 0, 0, 0)",
    "VALUES ('APN', -1, 'APN', 18, -1, 255, 5, 8, '-', 0, 0, 0, 1, 19, -1, 0, 0, 0)",
};

} // namespace

CRQ600ATrendInfoDao::CRQ600ATrendInfoDao(const std::filesystem::path& path)
    : CTrendInfoDao("RQ600ATrendInfoDao", path) {}

int CRQ600ATrendInfoDao::CreateTable() {
    return CreateModelTable(kTableName, kDefaultRows);
}

const char* CRQ600ATrendInfoDao::GetTableName() const {
    return kTableName;
}

} // namespace QEL::VY7::DAL
