/*
 * Holds the J8 Elite sleep staging rows and hands them to the inherited CreateWithDefaultRows.
 */
#include "studystore/CJ8EliteSleepStageWaveSelectDao.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

// The first two flags divide the channels: C4-M1 and C3-M2 carry 1, 0 and the two EOG rows 0, 1.
// Both EOG rows have identical flags.
constexpr std::array<std::string_view, 4> kDefaultRows = {
    "VALUES ('SleepStage', 2, 'C4-M1', 1025, 1, 0, 1, 0, 1)",
    "VALUES ('SleepStage', 2, 'C3-M2', 770, 1, 0, 0, 0, 0)",
    "VALUES ('SleepStage', 2, 'EOG1-M2', 2306, 0, 1, 0, 1, 0)",
    "VALUES ('SleepStage', 2, 'EOG2-M2', 2562, 0, 1, 0, 1, 0)",
};

} // namespace

CJ8EliteSleepStageWaveSelectDao::CJ8EliteSleepStageWaveSelectDao(const std::filesystem::path& path)
    : CSleepStageWaveSelectDao("J8EliteSleepStageWaveSelectDao", path) {}

int CJ8EliteSleepStageWaveSelectDao::CreateTable() {
    return CreateWithDefaultRows(kDefaultRows);
}

} // namespace QEL::VY7::DAL
