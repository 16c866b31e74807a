#include "studystore/CRQ1000CTrendInfoDao.h"

#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr const char* kTableName = "RQ1000CTrendTable";

constexpr std::string_view kDefaultRows[] = {
    "VALUES ('SleepStage', -1, 'SleepStage', 0, -1, -1, '-', '-', '-', 0, 0, 0, 1, 1, -1, 0, 0, 0)",
    "VALUES ('Position', -1, 'Position', 1, 1, 0, '-', '-', '-', 0, 0, 0, 1, 2, -1, 0, 0, 0)",
    "VALUES ('SpO2', -1, 'SpO2', 2, 1, 128, '-', '-', '%', 0, 0, 25670, 1, 3, -1, 0, 0, 0)",
    "VALUES ('SpO2Event', -1, 'SpO2Event', 3, -1, 128, 4, 1, '-', 0, 0, 0, 1, 4, -1, 0, 0, 0)",
    "VALUES ('Snore', -1, 'Snore', 4, -1, 255, 6, 1, '-', 0, 0, 0, 1, 5, -1, 0, 0, 0)",
    "VALUES ('OSA', -1, 'OSA', 5, -1, 255, 5, 1, '-', 0, 0, 0, 1, 6, -1, 0, 0, 0)",
    "VALUES ('CSA', -1, 'CSA', 6, -1, 255, 5, 2, '-', 0, 0, 0, 1, 7, -1, 0, 0, 0)",
    "VALUES ('MSA', -1, 'MSA', 7, -1, 255, 5, 3, '-', 0, 0, 0, 1, 8, -1, 0, 0, 0)",
    "VALUES ('HYP', -1, 'HYP', 8, -1, 255, 5, 4, '-', 0, 0, 0, 1, 9, -1, 0, 0, 0)",
    "VALUES ('APN', -1, 'APN', 18, -1, 255, 5, 8, '-', 0, 0, 0, 1, 19, -1, 0, 0, 0)",
};

} // namespace

CRQ1000CTrendInfoDao::CRQ1000CTrendInfoDao(const std::filesystem::path& path)
    : CTrendInfoDao("RQ1000CTrendInfoDao", path) {}

int CRQ1000CTrendInfoDao::CreateTable() {
    return CreateModelTable(kTableName, kDefaultRows);
}

const char* CRQ1000CTrendInfoDao::GetTableName() const {
    return kTableName;
}

} // namespace QEL::VY7::DAL
