#include "studystore/CRQ1000CEventWaveSelectDao.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr std::array<std::string_view, 5> kDefaultRows = {
    "VALUES ('SpO2Event', 4, 'SpO2', 21, 1, 0, 1, 0, 1)",
    "VALUES ('RespirationEvent', 5, 'Flow', 6, 1, 0, 1, 0, 1)",
    "VALUES ('RespirationEvent', 5, 'Chest', 7, 1, 0, 1, 0, 1)",
    "VALUES ('RespirationEvent', 5, 'Abdomen', 8, 1, 0, 1, 0, 1)",
    "VALUES ('SnoreEvent', 6, 'Snore', 18, 1, 0, 1, 0, 1)",
};

} // namespace

CRQ1000CEventWaveSelectDao::CRQ1000CEventWaveSelectDao(const std::filesystem::path& path)
    : CEventWaveSelectDao("RQ1000CEventWaveSelectDao", path) {}

int CRQ1000CEventWaveSelectDao::CreateTable() {
    return CreateWithDefaultRows(kDefaultRows);
}

} // namespace QEL::VY7::DAL
