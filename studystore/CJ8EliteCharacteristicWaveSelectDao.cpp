/*
 * Holds the J8 Elite default rows and hands them to the inherited CreateWithDefaultRows.
 */
#include "studystore/CJ8EliteCharacteristicWaveSelectDao.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

// The same two channels are listed once under 10, 1 and once under 10, 2. In each pair C4-M1 ends
// in 1, 0, 1 and C3-M2 in 0, 0, 0.
constexpr std::array<std::string_view, 4> kDefaultRows = {
    "VALUES ('CharacteristicWave', 10, 1, 'C4-M1', 1025, 1, 0, 1, 0, 1)",
    "VALUES ('CharacteristicWave', 10, 1, 'C3-M2', 770, 1, 0, 0, 0, 0)",
    "VALUES ('CharacteristicWave', 10, 2, 'C4-M1', 1025, 1, 0, 1, 0, 1)",
    "VALUES ('CharacteristicWave', 10, 2, 'C3-M2', 770, 1, 0, 0, 0, 0)",
};

} // namespace

CJ8EliteCharacteristicWaveSelectDao::CJ8EliteCharacteristicWaveSelectDao(const std::filesystem::path& path)
    : CCharacteristicWaveSelectDao("J8EliteCharacteristicWaveSelectDao", path) {}

int CJ8EliteCharacteristicWaveSelectDao::CreateTable() {
    return CreateWithDefaultRows(kDefaultRows);
}

} // namespace QEL::VY7::DAL
