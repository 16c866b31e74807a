#include "studystore/CJ8EliteEventWaveSelectDao.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr std::array<std::string_view, 13> kDefaultRows = {
    "VALUES ('ArousalEvent', 3, 'C4-M1', 1025, 1, 0, 1, 0, 1)",
    "VALUES ('ArousalEvent', 3, 'C3-M2', 770, 1, 0, 0, 0, 0)",
    "VALUES ('SpO2Event', 4, 'SpO2', 21, 1, 0, 1, 0, 1)",
    "VALUES ('RespirationEvent', 5, 'Flow', 6, 1, 0, 1, 0, 1)",
    "VALUES ('RespirationEvent', 5, 'Flow-T', 26, 1, 0, 1, 0, 1)",
    "VALUES ('RespirationEvent', 5, 'Chest', 7, 0, 0, 1, 0, 1)",
    "VALUES ('RespirationEvent', 5, 'Abdomen', 8, 0, 0, 1, 0, 1)",
    "VALUES ('ECGEvent', 7, 'LL-RA', 4882, 1, 0, 1, 0, 1)",
    "VALUES ('SnoreEvent', 6, 'Snore', 18, 1, 0, 1, 0, 1)",
    "VALUES ('SnoreEvent', 6, 'Sound', 27, 1, 0, 0, 0, 0)",
    "VALUES ('LegMoveEvent', 8, 'L1+ - L1-', 3342, 1, 0, 1, 0, 1)",
    "VALUES ('EyeMoveEvent', 11, 'EOG1-M2', 2306, 1, 0, 1, 0, 1)",
    "VALUES ('EyeMoveEvent', 11, 'EOG2-M2', 2562, 1, 0, 1, 0, 1)",
};

} // namespace

CJ8EliteEventWaveSelectDao::CJ8EliteEventWaveSelectDao(const std::filesystem::path& path)
    : CEventWaveSelectDao("J8EliteEventWaveSelectDao", path) {}

int CJ8EliteEventWaveSelectDao::CreateTable() {
    return CreateWithDefaultRows(kDefaultRows);
}

} // namespace QEL::VY7::DAL
