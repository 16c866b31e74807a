/*
 * Supplies the AASM sleep stages as ready-made SQL rows, which CreateTable hands to
 * CreateWithDefaultRows of the base class.
 */
#include "studystore/CAASMSleepStageDefineDao.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

// Every clause lists the same eleven values in the same order. A further row needs a larger array
// size, and a size too large would leave empty clauses at the end.
constexpr std::array<std::string_view, 7> kDefaultRows = {
    "VALUES ('SleepStage', 2, 'N3', 8, 'N3', 0, 32768, 3, 0, 1, 0)",
    "VALUES ('SleepStage', 2, 'N2', 7, 'N2', 0, 16776960, 2, 0, 2, 0)",
    "VALUES ('SleepStage', 2, 'N1', 6, 'N1', 0, 8388608, 1, 0, 3, 0)",
    "VALUES ('SleepStage', 2, 'R', 4, 'R', 0, 65535, 5, 0, 4, 0)",
    "VALUES ('SleepStage', 2, 'BASE', 3, 'B', 0, 0, 7, 0, 5, 1)",
    "VALUES ('SleepStage', 2, 'W', 2, 'W', 0, 255, 0, 0, 6, 0)",
    "VALUES ('SleepStage', 2, '?', 1, '?', 0, 8388736, 6, 0, 7, 0)",
};

} // namespace

CAASMSleepStageDefineDao::CAASMSleepStageDefineDao(const std::filesystem::path& path)
    : CSleepStageDefineDao("AASMSleepStageDefineDao", path) {}

int CAASMSleepStageDefineDao::CreateTable() {
    return CreateWithDefaultRows(kDefaultRows);
}

} // namespace QEL::VY7::DAL
