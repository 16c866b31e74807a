/*
 * Supplies the default channel choice for characteristic waves on the J8 Pro. CreateTable passes
 * only the rows to the inherited CreateWithDefaultRows, so the table name comes from the base
 * class.
 */
#include "studystore/CJ8ProCharacteristicWaveSelectDao.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

// The same six channels are listed twice, once with third value 1 and once with 2. Each group has
// one row whose eighth and tenth values are 1: F4-M1 in the first, C4-M1 in the second. A new
// channel therefore needs a row in both groups.
constexpr std::array<std::string_view, 12> kDefaultRows = {
    "VALUES ('CharacteristicWave', 10, 1, 'C4-M1', 1025, 1, 0, 0, 0, 0)",
    "VALUES ('CharacteristicWave', 10, 1, 'C3-M2', 770, 1, 0, 0, 0, 0)",
    "VALUES ('CharacteristicWave', 10, 1, 'F3-M2', 1282, 1, 0, 0, 0, 0)",
    "VALUES ('CharacteristicWave', 10, 1, 'F4-M1', 1537, 1, 0, 1, 0, 1)",
    "VALUES ('CharacteristicWave', 10, 1, 'O1-M2', 1794, 1, 0, 0, 0, 0)",
    "VALUES ('CharacteristicWave', 10, 1, 'O2-M1', 2049, 1, 0, 0, 0, 0)",
    "VALUES ('CharacteristicWave', 10, 2, 'C4-M1', 1025, 1, 0, 1, 0, 1)",
    "VALUES ('CharacteristicWave', 10, 2, 'C3-M2', 770, 1, 0, 0, 0, 0)",
    "VALUES ('CharacteristicWave', 10, 2, 'F3-M2', 1282, 1, 0, 0, 0, 0)",
    "VALUES ('CharacteristicWave', 10, 2, 'F4-M1', 1537, 1, 0, 0, 0, 0)",
    "VALUES ('CharacteristicWave', 10, 2, 'O1-M2', 1794, 1, 0, 0, 0, 0)",
    "VALUES ('CharacteristicWave', 10, 2, 'O2-M1', 2049, 1, 0, 0, 0, 0)",
};

} // namespace

CJ8ProCharacteristicWaveSelectDao::CJ8ProCharacteristicWaveSelectDao(const std::filesystem::path& path)
    : CCharacteristicWaveSelectDao("J8ProCharacteristicWaveSelectDao", path) {}

int CJ8ProCharacteristicWaveSelectDao::CreateTable() {
    return CreateWithDefaultRows(kDefaultRows);
}

} // namespace QEL::VY7::DAL
