/*
 * Fills the RQ-1000C's event channel selection from shared row groups joined at compile time; the
 * table name is left to the base class.
 */
#include "studystore/CRQ1000CEventWaveSelectDao.h"

#include "studystore/internal/EventWaveRows.h"
#include "studystore/internal/JoinRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

// The chest and abdomen group is what the RQ-600A list lacks; it brings 5 rows instead of 3.
constexpr auto kDefaultRows = JoinRows(EventWaveRows::kSpO2SpO2ToRespirationFlow,
                                       EventWaveRows::kRespirationChestToAbdomen, EventWaveRows::kSnoreSnore);

} // namespace

CRQ1000CEventWaveSelectDao::CRQ1000CEventWaveSelectDao(const std::filesystem::path& path)
    : CEventWaveSelectDao("RQ1000CEventWaveSelectDao", path) {}

int CRQ1000CEventWaveSelectDao::CreateTable() {
    return CreateWithDefaultRows(kDefaultRows);
}

} // namespace QEL::VY7::DAL
