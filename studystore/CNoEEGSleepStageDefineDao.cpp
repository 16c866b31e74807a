/*
 * Supplies the sleep stage definitions for studies without EEG, which CreateTable passes to the
 * inherited CreateWithDefaultRows.
 */
#include "studystore/CNoEEGSleepStageDefineDao.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

// The tenth value numbers the rows 1 to 4 in list order, and the last is 1 only for BASE. The
// quoted '?' is plain text to SQLite, not a parameter.
constexpr std::array<std::string_view, 4> kDefaultRows = {
    "VALUES ('SleepStage', 2, 'S', 4, 'S', 0, 16711680, 7, 0, 1, 0)",
    "VALUES ('SleepStage', 2, 'BASE', 3, 'B', 0, 0, 7, 0, 2, 1)",
    "VALUES ('SleepStage', 2, 'W', 2, 'W', 0, 255, 0, 0, 3, 0)",
    "VALUES ('SleepStage', 2, '?', 1, '?', 0, 8388736, 6, 0, 4, 0)",
};

} // namespace

CNoEEGSleepStageDefineDao::CNoEEGSleepStageDefineDao(const std::filesystem::path& path)
    : CSleepStageDefineDao("NoEEGSleepStageDefineDao", path) {}

int CNoEEGSleepStageDefineDao::CreateTable() {
    return CreateWithDefaultRows(kDefaultRows);
}

} // namespace QEL::VY7::DAL
