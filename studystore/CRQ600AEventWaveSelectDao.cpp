#include "studystore/CRQ600AEventWaveSelectDao.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr std::array<std::string_view, 3> kDefaultRows = {
    "VALUES ('SpO2Event', 4, 'SpO2', 21, 1, 0, 1, 0, 1)",
    "VALUES ('RespirationEvent', 5, 'Flow', 6, 1, 0, 1, 0, 1)",
    "VALUES ('SnoreEvent', 6, 'Snore', 18, 1, 0, 1, 0, 1)",
};

} // namespace

CRQ600AEventWaveSelectDao::CRQ600AEventWaveSelectDao(const std::filesystem::path& path)
    : CEventWaveSelectDao("RQ600AEventWaveSelectDao", path) {}

int CRQ600AEventWaveSelectDao::CreateTable() {
    return CreateWithDefaultRows(kDefaultRows);
}

} // namespace QEL::VY7::DAL
