/*
 * Supplies the default sleep staging channels of the J8 Pro, which CreateTable passes to the
 * inherited CreateWithDefaultRows.
 */
#include "studystore/CJ8ProSleepStageWaveSelectDao.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

// The last five values follow three patterns: C4-M1 has 1, 0, 1, 0, 1, the other five EEG channels
// have 1, 0, 0, 0, 0, and both EOG channels have 0, 1, 0, 1, 0.
constexpr std::array<std::string_view, 8> kDefaultRows = {
    "VALUES ('SleepStage', 2, 'C4-M1', 1025, 1, 0, 1, 0, 1)",
    "VALUES ('SleepStage', 2, 'C3-M2', 770, 1, 0, 0, 0, 0)",
    "VALUES ('SleepStage', 2, 'F3-M2', 1282, 1, 0, 0, 0, 0)",
    "VALUES ('SleepStage', 2, 'F4-M1', 1537, 1, 0, 0, 0, 0)",
    "VALUES ('SleepStage', 2, 'O1-M2', 1794, 1, 0, 0, 0, 0)",
    "VALUES ('SleepStage', 2, 'O2-M1', 2049, 1, 0, 0, 0, 0)",
    "VALUES ('SleepStage', 2, 'EOG1-M2', 2306, 0, 1, 0, 1, 0)",
    "VALUES ('SleepStage', 2, 'EOG2-M2', 2562, 0, 1, 0, 1, 0)",
};

} // namespace

CJ8ProSleepStageWaveSelectDao::CJ8ProSleepStageWaveSelectDao(const std::filesystem::path& path)
    : CSleepStageWaveSelectDao("J8ProSleepStageWaveSelectDao", path) {}

int CJ8ProSleepStageWaveSelectDao::CreateTable() {
    return CreateWithDefaultRows(kDefaultRows);
}

} // namespace QEL::VY7::DAL
