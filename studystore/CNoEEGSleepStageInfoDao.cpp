/*
 * Supplies the stage types for studies without EEG, which CreateTable passes to the inherited
 * CreateWithDefaultRows.
 */
#include "studystore/CNoEEGSleepStageInfoDao.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

// Each row equals the first nine values of its namesake in the no-EEG define list, which also has
// BASE; keep the two in step.
constexpr std::array<std::string_view, 3> kDefaultRows = {
    "VALUES ('SleepStage', 2, 'S', 4, 'S', 0, 16711680, 7, 0)",
    "VALUES ('SleepStage', 2, 'W', 2, 'W', 0, 255, 0, 0)",
    "VALUES ('SleepStage', 2, '?', 1, '?', 0, 8388736, 6, 0)",
};

} // namespace

CNoEEGSleepStageInfoDao::CNoEEGSleepStageInfoDao(const std::filesystem::path& path)
    : CSleepStageInfoDao("NoEEGSleepStageInfoDao", path) {}

int CNoEEGSleepStageInfoDao::CreateTable() {
    return CreateWithDefaultRows(kDefaultRows);
}

} // namespace QEL::VY7::DAL
