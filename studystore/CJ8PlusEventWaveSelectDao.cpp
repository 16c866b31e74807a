#include "studystore/CJ8PlusEventWaveSelectDao.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr std::array<std::string_view, 10> kDefaultRows = {
    "VALUES ('SpO2Event', 4, 'SpO2', 21, 1, 0, 1, 0, 1)",
    "VALUES ('RespirationEvent', 5, 'Flow', 6, 1, 0, 1, 0, 1)",
    "VALUES ('RespirationEvent', 5, 'Flow-T', 26, 1, 0, 1, 0, 1)",
    "VALUES ('RespirationEvent', 5, 'Chest', 7, 1, 0, 1, 0, 1)",
    "VALUES ('RespirationEvent', 5, 'Abdomen', 8, 1, 0, 1, 0, 1)",
    "VALUES ('ECGEvent', 7, 'LL-RA', 4882, 1, 0, 1, 0, 1)",
    "VALUES ('ECGEvent', 7, 'LA-RA', 4370, 1, 0, 0, 0, 0)",
    "VALUES ('ECGEvent', 7, 'V-RA', 5650, 1, 0, 0, 0, 0)",
    "VALUES ('SnoreEvent', 6, 'Snore', 18, 1, 0, 1, 0, 1)",
    "VALUES ('SnoreEvent', 6, 'Sound', 27, 1, 0, 0, 0, 0)",
};

} // namespace

CJ8PlusEventWaveSelectDao::CJ8PlusEventWaveSelectDao(const std::filesystem::path& path)
    : CEventWaveSelectDao("J8PlusEventWaveSelectDao", path) {}

int CJ8PlusEventWaveSelectDao::CreateTable() {
    return CreateWithDefaultRows(kDefaultRows);
}

} // namespace QEL::VY7::DAL
