/*
 * Supplies six sleep stage rows as ready-made VALUES clauses and hands them to
 * CreateWithDefaultRows, which does the rest.
 */
#include "studystore/CAASMSleepStageInfoDao.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

// The size is spelled out, so removing a clause without lowering it would leave an empty view at
// the end.
constexpr std::array<std::string_view, 6> kDefaultRows = {
    "VALUES ('SleepStage', 2, 'N3', 8, 'N3', 0, 32768, 3, 0)",
    "VALUES ('SleepStage', 2, 'N2', 7, 'N2', 0, 16776960, 2, 0)",
    "VALUES ('SleepStage', 2, 'N1', 6, 'N1', 0, 8388608, 1, 0)",
    "VALUES ('SleepStage', 2, 'W', 2, 'W', 0, 255, 0, 0)",
    "VALUES ('SleepStage', 2, 'R', 4, 'R', 0, 65535, 5, 0)",
    "VALUES ('SleepStage', 2, '?', 1, '?', 0, 8388736, 6, 0)",
};

} // namespace

CAASMSleepStageInfoDao::CAASMSleepStageInfoDao(const std::filesystem::path& path)
    : CSleepStageInfoDao("AASMSleepStageInfoDao", path) {}

int CAASMSleepStageInfoDao::CreateTable() {
    return CreateWithDefaultRows(kDefaultRows);
}

} // namespace QEL::VY7::DAL
