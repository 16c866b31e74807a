#include "studystore/CRQ600BEventWaveSelectDao.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr std::array<std::string_view, 4> kDefaultRows = {
    "VALUES ('SpO2Event', 4, 'SpO2', 21, 1, 0, 1, 0, 1)",
    "VALUES ('RespirationEvent', 5, 'Flow', 6, 1, 0, 1, 0, 1)",
    "VALUES ('RespirationEvent', 5, 'Chest/Abdomen', 17, 1, 0, 1, 0, 1)",
    "VALUES ('SnoreEvent', 6, 'Snore', 18, 1, 0, 1, 0, 1)",
};

} // namespace

CRQ600BEventWaveSelectDao::CRQ600BEventWaveSelectDao(const std::filesystem::path& path)
    : CEventWaveSelectDao("RQ600BEventWaveSelectDao", path) {}

int CRQ600BEventWaveSelectDao::CreateTable() {
    return CreateWithDefaultRows(kDefaultRows);
}

} // namespace QEL::VY7::DAL
