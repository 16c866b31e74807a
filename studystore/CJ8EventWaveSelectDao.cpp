#include "studystore/CJ8EventWaveSelectDao.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr std::array<std::string_view, 7> kDefaultRows = {
    "VALUES ('SpO2Event', 4, 'SpO2', 21, 1, 0, 1, 0, 1)",
    "VALUES ('RespirationEvent', 5, 'Flow', 6, 1, 0, 1, 0, 1)",
    "VALUES ('RespirationEvent', 5, 'Flow-T', 26, 1, 0, 1, 0, 1)",
    "VALUES ('RespirationEvent', 5, 'Chest', 7, 1, 0, 1, 0, 1)",
    "VALUES ('RespirationEvent', 5, 'Abdomen', 8, 1, 0, 1, 0, 1)",
    "VALUES ('SnoreEvent', 6, 'Snore', 18, 1, 0, 1, 0, 1)",
    "VALUES ('SnoreEvent', 6, 'Sound', 27, 1, 0, 0, 0, 0)",
};

} // namespace

CJ8EventWaveSelectDao::CJ8EventWaveSelectDao(const std::filesystem::path& path)
    : CEventWaveSelectDao("J8EventWaveSelectDao", path) {}

int CJ8EventWaveSelectDao::CreateTable() {
    return CreateWithDefaultRows(kDefaultRows);
}

} // namespace QEL::VY7::DAL
